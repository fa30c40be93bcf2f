// The automation object (the built-in interactive editor): finding its
// record, its defaults, and the services that the automated window, the
// context menu, its commands and the undo levels share.
//
// The record itself is AutomationData in ann_internal.h (held out of line
// by every automation object). New fields go at its end; none is renamed.
#pragma once

#include "ann_internal.h"

namespace yx::ann {

// Bits of AutomationData::autoFlags.
constexpr uint32_t kAutoBusy = 1;      // a mouse operation is under way
constexpr uint32_t kAutoTabbed = 2;    // property dialogs as pages of one tabbed dialog
constexpr uint32_t kAutoCreating = 4;  // a tool inserts a new object: the insert event applies the defaults
constexpr uint32_t kAutoMenu = 8;      // context menu enabled
constexpr uint32_t kAutoDraw = 16;     // editing by mouse enabled
constexpr uint32_t kAutoUndo = 32;     // automatic undo recording

// The automation record behind a handle: kind 16 with its data, else null.
AnnObject *AutomationRecord(ANNHANDLE h);
inline AutomationData &AutoData(AnnObject *a) { return *a->kindData.automation; }
// The automation object that subclassed this window (through the window
// property named by the library's atom), or null.
AnnObject *AutomationOfWindow(HWND w);
// The container the automation edits, or null when unset or stale.
AnnObject *AutoContainerOf(AnnObject *a);
// Whether the automation's window procedure is installed.
inline bool AutoActive(const AnnObject *a) { return a->activeState != 0; }

// Applies the automation's defaults to one object (the step of
// Y_AnnSetAutoDefaults, also run on every object a tool creates).
void ApplyAutoDefaults(AnnObject *automation, ANNHANDLE object);
// Sends ANN_EVENT_AUTOITEMCHANGED for each object the flags choose
// (ANN_FLAG_SELECTED, NOTCONTAINER, NOTTHIS, RECURSE) that has a window.
// 1, or -13 for a null handle.
int NotifyItemChanged(ANNHANDLE object, uint32_t flags);
// Whether two records differ in the properties an undo reports (not
// visibility, tag, user mode, active state or the geometry caches).
bool ObjectsDiffer(const AnnObject *a, const AnnObject *b);
// The object of the tree (root included) with that serial, or null.
AnnObject *FindBySerial(AnnObject *root, uint32_t serial);
// Pushes a copy of the container as the newest undo level when the
// automation keeps undo levels and recording is on; a failed copy is ignored.
void TakeSnapshot(AnnObject *automation);

// ---- pieces the automated window calls on the menu, command and undo code.
// Each has a do-nothing default (weak definition in automation.cpp) until
// the code that owns it is linked in; the owner defines it plainly.

// Pushes one undo level (a copy of the container); 1 or a failure status.
int PushUndoLevel(AnnObject *automation);
// Keyboard forms of the edit commands (WM_KEYDOWN shortcuts).
enum class AutoKey { Undo, Paste, Copy, Delete, Cut };
void RunKeyCommand(AnnObject *automation, HWND window, AutoKey key);
// WM_COMMAND while the context menu exists (commands 100-136, 256-511).
void RunMenuCommand(AnnObject *automation, HWND window, WPARAM wParam, LPARAM lParam);
// Opens the context menu at a client point; passes the triggering message
// (msg, wParam, lParam) on itself before showing it, also when the menu
// comes out empty. false only when the menu is disabled (the caller then
// passes the message on).
bool OpenContextMenu(AnnObject *automation, HWND window, POINT pt, UINT msg, WPARAM wParam, LPARAM lParam);
// Whether the context menu offers an item (AnnAutoTextConstants) for a target.
bool MenuItemOffered(AnnObject *automation, AnnObject *target, int item);
// Automation text number n (the automation's own, else the built-in one,
// else ""); never null.
const char *AutoText(AnnObject *automation, int n);
// Follows an object's hyperlink (run mode clicks).
void FollowHyperlink(AnnObject *automation, AnnObject *object);

} // namespace yx::ann
