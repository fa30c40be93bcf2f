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
void FollowHyperlink(AnnObject *automation, AnnObject *object);

// ---- automation texts and menu states (autotexts.cpp) ----------------------
// Text i of the automation object (null: the built-in table): its own, else
// the built-in one, else "".
const char *AutoText(AnnObject *automation, int index);
// The test of whether menu item i is offered for x under the automation a.
bool MenuItemOffered(AnnObject *a, AnnObject *x, int item);

// ---- context menu (automenu.cpp) ---------------------------------------------
// One page of the tabbed property dialog, collected while the menu is built.
struct AnnTabPage {
    uint32_t templateId;
    void *dialogProc; // filled in by the dialogs' own code, by command
    int32_t captionIndex;
    uint32_t command;
    HWND page;
};
// A right click or the context-menu key: 0 when the automation's menus are
// off (the caller passes the message on), else 1.
bool OpenContextMenu(AnnObject *automation, HWND window, POINT pt, UINT msg, WPARAM wParam, LPARAM lParam);
// Builds the menu into contextMenu (left null when it would be empty).
void BuildContextMenu(AnnObject *automation);
// Some selected object of the container's tree (the container first) is
// offered the item.
bool SelectionOffered(AnnObject *automation, AnnObject *container, int item);
// The index of the first point of the segment under pt (window pixels), the
// closing segment counting for polygons and freehand hotspots; -1 for none.
int SegmentAt(const AnnObject *p, POINT pt);

// ---- commands (autocmd.cpp) ------------------------------------------------
// One command; WM_COMMAND while the context menu exists goes to RunMenuCommand.
int AutoCommand(HWND window, AnnObject *automation, UINT command);
void RunMenuCommand(AnnObject *automation, HWND window, WPARAM wParam, LPARAM lParam);
// The keyboard's cut, copy and delete act on the selected objects when
// their item is offered for the selection; paste and undo are the commands.
enum class AutoKey { Undo, Paste, Copy, Delete, Cut };
void RunKeyCommand(AnnObject *automation, HWND window, AutoKey key);
// The palette picker (template 26140) over the bitmap's palette, starting at
// the entry of colour; IDOK with the chosen entry, else IDCANCEL (or -1).
INT_PTR PickPaletteColour(HWND owner, AnnObject *automation, struct_YORL_Bitmap *bitmap, COLORREF colour,
                          int *chosen);

// ---- clipboard (export.cpp) -------------------------------------------------
int AnnClipboardCopy(AnnObject *p, uint32_t format, bool selectedOnly, bool emptyFirst, bool checkMenu,
                     int menuItem);

} // namespace yx::ann
