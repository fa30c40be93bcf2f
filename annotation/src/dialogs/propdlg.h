// The property dialogs that the automation's context menu opens (line, fill,
// text, ROP2, ruler, nodes, protractor, name): one family sharing its start,
// change tracking, OK / Apply / Cancel, input checks and template layout, and
// the tabbed host that shows them as pages.
//
// How a dialog plugs in:
//  1. Describe it with a PropDialog: the automation text of its caption, the
//     texts of its labels, checks and buttons (PropText rows), and three
//     callbacks: fill (lists and values from ctx.target), changed (which
//     notifications count as a change; side effects such as enabling
//     controls go there too) and apply (read and check the fields, answer
//     Reject(ctx, id) on a bad one; else RecordUndo(ctx), then set the
//     values, usually through SetOnTargetAndDefaults).
//  2. Its dialog procedure answers `RunPropDialog(kMine, dlg, msg, w, l)`
//     (messages of its own may be handled before).
//  3. Its templates: RegisterPropTemplates(module, modalId, pageId, ...) with
//     the dialog's own controls (OK, Cancel and Apply are added: at the right
//     of the modal form, hidden on the page), called at start-up from a
//     function of its own listed in RegisterPropertyDialogs (propdlg.cpp).
//  4. Its procedure goes into autocmd.cpp's kDialogs row of its command; the
//     tabbed host finds page procedures there (PropertyDialogProc).
#pragma once

#include "ann_internal.h"
#include "automation.h"

#include <initializer_list>

namespace yx::ann {

// Control numbers shared by the templates.
constexpr int kPropEdit1 = 26250, kPropEdit2 = 26252, kPropEdit3 = 26253, kPropEdit4 = 26254;
constexpr int kPropCombo1 = 26255, kPropCombo2 = 26256, kPropCombo3 = 26257;
constexpr int kPropLabel1 = 26258, kPropLabel2 = 26259, kPropLabel3 = 26260, kPropLabel4 = 26261;
constexpr int kPropCheck1 = 26269, kPropCheck2 = 26270;
constexpr int kPropTab = 26271;
constexpr int kPropApply = 26100;

// What a dialog works on; rebuilt for every message.
struct PropContext {
    HWND dlg;
    AnnObject *automation;
    AutomationData &ad;
    AnnObject *target;    // menuTarget, or the automation itself when that does not resolve
    AnnObject *container; // autoContainer; may be null
    bool page;            // a page of the tabbed host (a child window)

    bool targetIsAuto() const { return target == automation; }
    ANNHANDLE A() const { return HandleOf(automation); }
    ANNHANDLE T() const { return HandleOf(target); }
    ANNHANDLE C() const { return container ? HandleOf(container) : nullptr; }
    const char *Text(int n) const { return AutoText(automation, n); }
};

struct PropText {
    int control;
    int text; // automation text number
};

struct PropDialog {
    int caption;
    const PropText *texts;
    int textCount;
    void (*fill)(const PropContext &ctx);
    bool (*changed)(const PropContext &ctx, int control, int code);
    bool (*apply)(const PropContext &ctx);
    // OK and Apply act only when something changed (the tabbed host's
    // selected page on the defaults included)
    bool onlyWhenChanged = false;
};

// The dialog procedure of a family member.
INT_PTR RunPropDialog(const PropDialog &d, HWND dlg, UINT msg, WPARAM w, LPARAM l);

// A rejected field: a beep, the focus there, dialogStatus -13; answers false.
bool Reject(const PropContext &ctx, int control);
// One undo level, as Y_AnnAddUndoNode records it when recording is on; a
// failed copy lets the change go ahead.
void RecordUndo(const PropContext &ctx);

// A value set on the target with ANN_FLAG_CHECKMENU, then on the selected
// objects of the container (target: the automation object) or as the
// automation's own default (flags 0).
template <class Set> void SetOnTargetAndDefaults(const PropContext &ctx, Set set) {
    set(ctx.T(), ANN_FLAG_CHECKMENU);
    if (ctx.targetIsAuto()) {
        if (ctx.container) set(ctx.C(), ANN_FLAG_SELECTED | ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU);
    } else {
        set(ctx.A(), 0u);
    }
}

// A number typed in an edit: at most 31 characters, used up entirely by
// strtod (blanks in front allowed), finite and not negative.
bool ReadNonNegative(HWND dlg, int control, double *value);
// An unsigned decimal integer (blanks around it allowed).
bool ReadUnsigned(HWND dlg, int control, unsigned *value);
// Fills a drop-down list with count automation texts from firstText on
// and selects one (-1: none).
void FillList(const PropContext &ctx, int control, int firstText, int count, int select);
int ListSelection(HWND dlg, int control);
// Marks the dialog changed: its Apply enabled, and the host's on a page.
void MarkChanged(HWND dlg);

// ---- templates ----
// Modal form: a captioned popup with OK, Cancel and Apply at its right;
// page form: a child without caption whose OK, Cancel and Apply are hidden.
// Both "MS Sans Serif" 8; sizes in dialog units.
struct PropForm {
    int id;
    short cx, cy;
};
// applyEnabled: the modal form's Apply starts enabled (Init disables it).
void RegisterPropTemplates(HINSTANCE module, const char *title, PropForm modal, PropForm page,
                           std::initializer_list<YxDialogItem> controls, bool applyEnabled = false);
// Styles of the usual controls.
constexpr DWORD kPropLabelStyle = WS_VISIBLE;                                  // STATIC, left
constexpr DWORD kPropEditStyle = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kPropListStyle = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kPropCheckStyle = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

// Registers every family template and the tabbed host's (start-up).
void RegisterPropertyDialogs(HINSTANCE module);

// ---- the tabbed host ----
// What the host is handed.
struct TabHostParam {
    AnnObject *automation;
    UINT command; // the menu command chosen: its page is shown first
    HWND shown;   // the page shown
};
INT_PTR CALLBACK TabHostProc(HWND dlg, UINT msg, WPARAM w, LPARAM l);
// The page a tabbed host shows now; null when host is no such host.
HWND TabHostShownPage(HWND host);
// The page procedure of a properties command (autocmd.cpp's table), or null.
DLGPROC PropertyDialogProc(UINT command);
void RegisterTabHostTemplate(HINSTANCE module);
void RegisterBasicPropDialogs(HINSTANCE module);

// ---- ruler, nodes, protractor (propdlg_measure.cpp) and name (propdlg_name.cpp)
INT_PTR CALLBACK RulerDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l);
INT_PTR CALLBACK NodesDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l);
INT_PTR CALLBACK ProtractorDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l);
INT_PTR CALLBACK NameDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l);
void RegisterMeasurePropDialogs(HINSTANCE module);
void RegisterNamePropDialog(HINSTANCE module);

} // namespace yx::ann
