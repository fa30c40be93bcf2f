// What the automated window uses of locks, hyperlinks, texts, the context
// menu and its commands.
#pragma once

#include "ann_internal.h"

namespace yx::ann {

// ---- locks and hyperlinks (locks.cpp) --------------------------------------
// The lock and unlock walks; with a window, each object locked or unlocked
// (or, with an empty key, deselected) is reported to it with
// ANN_EVENT_LOCKED / ANN_EVENT_UNLOCKED.
int LockWalk(AnnObject *start, const char *key, uint32_t flags, HWND notify);
int UnlockWalk(AnnObject *start, const char *key, uint32_t flags, HWND notify);
// A run-mode click on an object with a hyperlink. Types 3 and 4 go to the
// application's callback only: the engine starts no program.
void FollowHyperlink(HWND window, AnnObject *object);

// ---- automation texts and menu states (autotexts.cpp) ----------------------
// Text i of the automation object (null: the built-in table): its own, else
// the built-in one, else "".
const char *AutoText(const AnnObject *automation, int index);
// The test of whether menu item i is offered for x under the automation a.
bool ItemOffered(const AnnObject *a, AnnObject *x, int item);

// ---- clipboard (export.cpp) -------------------------------------------------
int AnnClipboardCopy(AnnObject *p, uint32_t format, bool selectedOnly, bool emptyFirst, bool checkMenu,
                     int menuItem);

} // namespace yx::ann
