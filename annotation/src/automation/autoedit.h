// What the automated window uses of locks, hyperlinks, texts, the context
// menu and its commands.
#pragma once

#include "ann_internal.h"
#include "automation.h"

namespace yx::ann {

// ---- locks and hyperlinks (locks.cpp) --------------------------------------
// The lock and unlock walks; with a window, each object locked or unlocked
// is reported to it with ANN_EVENT_LOCKED / ANN_EVENT_UNLOCKED.
int LockWalk(AnnObject *start, const char *key, uint32_t flags, HWND notify);
int UnlockWalk(AnnObject *start, const char *key, uint32_t flags, HWND notify);
// How many objects the same walk would lock (unlock = false) or unlock,
// changing nothing; *wrongKey tells whether a locked object had another key.
int CountLockChanges(AnnObject *start, const char *key, uint32_t flags, bool unlock, bool *wrongKey);
// FollowHyperlink (automation.h): types 3 and 4 go to the application's
// callback only: the engine starts no program.

// AutoText and MenuItemOffered (automation.h) are in autotexts.cpp: a null
// automation object reads the built-in table.

// ---- context menu (automenu.cpp) ---------------------------------------------
// One page of the tabbed property dialog, collected while the menu is built.
struct AnnTabPage {
    uint32_t templateId;
    void *dialogProc; // filled in by the dialogs' own code, by command
    int32_t captionIndex;
    uint32_t command;
    HWND page;
};
// OpenContextMenu (automation.h) answers false only when the automation's
// menus are off; it passes the triggering message on itself otherwise.
// Builds the menu into contextMenu (left null when it would be empty).
void BuildContextMenu(AnnObject *automation);
// Some selected object of the container's tree (the container first) is
// offered the item.
bool SelectionOffered(AnnObject *automation, AnnObject *container, int item);
// The index of the first point of the segment under pt (window pixels), the
// closing segment counting for polygons and freehand hotspots; -1 for none.
int SegmentAt(const AnnObject *p, POINT pt);

// ---- commands (autocmd.cpp) ------------------------------------------------
// One command (RunMenuCommand in automation.h hands WM_COMMAND here). The
// keyboard's cut, copy and delete (RunKeyCommand) act on the selected objects
// when their item is offered for the selection.
int AutoCommand(HWND window, AnnObject *automation, UINT command);
// The palette picker (template 26140) over the bitmap's palette, starting at
// the entry of colour; IDOK with the chosen entry, else IDCANCEL (or -1).
INT_PTR PickPaletteColour(HWND owner, AnnObject *automation, struct_YORL_Bitmap *bitmap, COLORREF colour,
                          int *chosen);

// ---- clipboard (export.cpp) -------------------------------------------------
int AnnClipboardCopy(AnnObject *p, uint32_t format, bool selectedOnly, bool emptyFirst, bool checkMenu,
                     int menuItem);

} // namespace yx::ann
