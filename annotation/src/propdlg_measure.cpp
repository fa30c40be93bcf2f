// The ruler, nodes and protractor property dialogs: their templates, what
// they show, which controls follow their check boxes, what they accept and
// what they set.
#include "propdlg.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace yx::ann {
namespace {

// ---- templates -------------------------------------------------------------

constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
// An automatic check box changes its state before it sends BN_CLICKED, so the command handlers
// read the new state.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// The style does not limit the edits to digits; what was typed is checked when the values are
// applied.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// A drop-down list takes no typed text, and without a sorting style it keeps the order in which
// entries were added. The code relies on that, using the list index as the unit number.
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

#define ITEM(style, x, y, cx, cy, id, cls, text) {style, 0, x, y, cx, cy, id, cls, text, nullptr}

// Both forms of a dialog share its controls; the modal form adds its buttons
// at the right, the page form carries them hidden.
const YxDialogItem kRulerItems[] = {
    ITEM(kGroup, 4, 2, 162, 84, -1, "BUTTON", nullptr),
    ITEM(kCheck, 10, 12, 100, 10, kCheck1, "BUTTON", "&Show Length"),
    ITEM(kLabel, 10, 30, 70, 8, kLabel1, "STATIC", "&Measurement Units"),
    ITEM(kList, 84, 28, 76, 90, kCombo1, "COMBOBOX", nullptr),
    ITEM(kLabel, 10, 48, 70, 8, kLabel2, "STATIC", "&Unit Abbreviation"),
    ITEM(kEdit, 84, 46, 76, 12, kEdit2, "EDIT", nullptr),
    ITEM(kLabel, 10, 66, 70, 8, kLabel3, "STATIC", "&Precision"),
    ITEM(kEdit, 84, 64, 30, 12, kEdit3, "EDIT", nullptr),
    ITEM(kGroup, 170, 2, 90, 84, -1, "BUTTON", nullptr),
    ITEM(kCheck, 176, 12, 80, 10, kCheck2, "BUTTON", "S&how Gauge"),
    ITEM(kLabel, 176, 30, 78, 8, kLabel4, "STATIC", "Gauge &Length"),
    ITEM(kEdit, 176, 46, 40, 12, kEdit4, "EDIT", nullptr),
};

// A label stands directly before the control it names: the key marked with an ampersand in a
// static text moves the focus to the next control that can take it. Keep these pairs together when
// adding items.
const YxDialogItem kNodesItems[] = {
    ITEM(kCheck, 7, 8, 100, 10, kCheck1, "BUTTON", "&Display Nodes"),
    ITEM(kLabel, 7, 26, 72, 8, kLabel1, "STATIC", "&Gap between nodes:"),
    ITEM(kEdit, 80, 24, 32, 12, kEdit1, "EDIT", nullptr),
};

// The height of a drop-down list includes its opened part, which is why the combo box is 40 high
// although the next row starts 17 units below it.
const YxDialogItem kProtractorItems[] = {
    ITEM(kCheck, 7, 6, 100, 10, kCheck1, "BUTTON", "&Acute"),
    ITEM(kLabel, 7, 24, 70, 8, kLabel1, "STATIC", "&Measurement Units"),
    ITEM(kList, 80, 22, 70, 40, kCombo1, "COMBOBOX", nullptr),
    ITEM(kLabel, 7, 41, 70, 8, kLabel2, "STATIC", "&Unit Abbreviation"),
    ITEM(kEdit, 80, 39, 50, 12, kEdit2, "EDIT", nullptr),
    ITEM(kLabel, 7, 57, 70, 8, kLabel3, "STATIC", "&Precision"),
    ITEM(kEdit, 80, 55, 30, 12, kEdit3, "EDIT", nullptr),
    ITEM(kLabel, 7, 73, 70, 8, kLabel4, "STATIC", "Arc &radius"),
    ITEM(kEdit, 80, 71, 30, 12, kEdit4, "EDIT", nullptr),
};

#undef ITEM

// ---- what the dialogs know of units ------------------------------------------

constexpr int kUnitTexts = 163, kUnitCount = 10;
// Indexed by unit number, so the order must match both the texts added by FillUnits and the values
// Y_AnnSetUnit takes. The escape is a single byte, as the ANSI text calls expect.
const char *const kUnitAbbrev[kUnitCount] = {"in", "ft", "yd", "\xB5m", "mm", "cm", "m", "twips", "pt", "pixels"};
constexpr int kAngleTexts = 190;
// Indexed by angle unit, degrees first. The space before "rad" is part of the abbreviation.
const char *const kAngleAbbrev[2] = {"\xB0", " rad"};

// Rounded half away from zero, as the measurements show it.
void ShowRounded(HWND dlg, int id, double v) {
    char buf[32];
    // Rounding comes first because the format alone may round a half to the even neighbour: 2.5 is
    // shown as 3, where "%.0f" by itself would typically give 2.
    std::snprintf(buf, sizeof buf, "%.0f", std::round(v));
    SetDlgItemTextA(dlg, id, buf);
}

void EnableAll(HWND dlg, std::initializer_list<int> ids, bool on) {
    for (int id : ids) EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE);
}

// The unsigned precision of at most 200.
bool ReadPrecision(HWND dlg, uint32_t *out) {
    BOOL ok = FALSE;
    // Zero is a valid precision, so only the ok flag tells it from input that is no number. Empty
    // text and a minus sign are refused, and the output is then left untouched.
    const UINT v = GetDlgItemInt(dlg, kEdit3, &ok, FALSE);
    if (!ok || v > 200) return false;
    *out = v;
    return true;
}

// The selection of a combo box, or a value past every list (none chosen).
uint32_t Chosen(HWND dlg, int id) {
    const LRESULT i = SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
    // CB_ERR is negative. The large value returned for it fails the callers' range checks, so it
    // never becomes a table index.
    return i < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(i);
}

// ---- ruler -----------------------------------------------------------------------

void RulerFollowChecks(HWND dlg) {
    // Labels are switched together with their controls. The unit, abbreviation and precision
    // follow Show Length, and the gauge length follows Show Gauge.
    EnableAll(dlg, {kLabel1, kCombo1, kLabel2, kEdit2, kLabel3, kEdit3}, IsDlgButtonChecked(dlg, kCheck1) == BST_CHECKED);
    EnableAll(dlg, {kLabel4, kEdit4}, IsDlgButtonChecked(dlg, kCheck2) == BST_CHECKED);
}

void RulerFill(PropDialog &d) {
    HWND dlg = d.dialog;
    ANNHANDLE t = d.Target();
    uint32_t unit = 0, precision = 0;
    char abbrev[256] = "";
    uint32_t len = 0;
    // The length is asked for first, so the text is fetched only when it fits the buffer. If
    // either call fails, the unit, abbreviation and precision controls are not filled.
    if (Y_AnnGetUnitLen(t, &len) == 1 && len < sizeof abbrev && Y_AnnGetUnit(t, &unit, abbrev, &precision) == 1) {
        SendDlgItemMessageA(dlg, kCombo1, CB_SETCURSEL, unit, 0);
        // Selecting a combo entry from code sends no notification, so the abbreviation has to be
        // set here. It comes from the object and not from the table, as it may have been edited.
        SetDlgItemTextA(dlg, kEdit2, abbrev);
        SetDlgItemInt(dlg, kEdit3, precision, FALSE);
    }
    double gauge = 0;
    if (Y_AnnGetGaugeLength(t, &gauge) == 1) ShowRounded(dlg, kEdit4, gauge);
    uint32_t show = 0;
    Y_AnnGetShowFlags(t, &show);
    CheckDlgButton(dlg, kCheck1, show & ANN_SHOW_LENGTH ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, kCheck2, show & ANN_SHOW_GAUGE ? BST_CHECKED : BST_UNCHECKED);
    // CheckDlgButton sends no BN_CLICKED either, so the dependent controls must be brought in line
    // by hand.
    RulerFollowChecks(dlg);
}

// Returns true for a notification it has dealt with. Input is not checked at this point; that
// waits for RulerApply.
bool RulerCommand(PropDialog &d, int id, int code) {
    HWND dlg = d.dialog;
    if ((id == kCheck1 || id == kCheck2) && code == BN_CLICKED) {
        RulerFollowChecks(dlg);
        d.Changed();
        return true;
    }
    if (id == kCombo1 && code == CBN_SELENDOK) {
        const uint32_t unit = Chosen(dlg, kCombo1);
        // Picking a unit replaces whatever abbreviation was typed: entry 4 puts "mm" into the
        // edit. With nothing chosen the text stays.
        if (unit < kUnitCount) SetDlgItemTextA(dlg, kEdit2, kUnitAbbrev[unit]);
        d.Changed();
        return true;
    }
    if ((id == kEdit2 || id == kEdit3 || id == kEdit4) && code == EN_CHANGE) {
        d.Changed();
        return true;
    }
    return false;
}

// Collects the input before anything is changed. The abbreviation has room for 31 characters and
// the terminator, and GetDlgItemTextA cuts longer text to fit.
struct RulerValues {
    uint32_t show, unit, precision;
    double gauge;
    char abbrev[32];
};

// Returns 0 when the values were applied, or the id of the edit whose content was refused. Both
// numbers are checked even while their check boxes have them disabled.
int RulerApply(PropDialog &d) {
    HWND dlg = d.dialog;
    RulerValues v{};
    if (!ReadPrecision(dlg, &v.precision)) return kEdit3;
    if (!ReadNonNegative(dlg, kEdit4, &v.gauge)) return kEdit4;
    GetDlgItemTextA(dlg, kEdit2, v.abbrev, sizeof v.abbrev);
    v.unit = Chosen(dlg, kCombo1);
    v.show = (IsDlgButtonChecked(dlg, kCheck1) == BST_CHECKED ? ANN_SHOW_LENGTH : 0u) |
             (IsDlgButtonChecked(dlg, kCheck2) == BST_CHECKED ? ANN_SHOW_GAUGE : 0u);

    // Recorded after the last check that can refuse the input, so a refused dialog leaves no undo
    // step, and before Apply, so the step holds the old state.
    d.RecordUndo();
    // TargetIsAuto is tested first, so the kind of the target is looked at only when an object is
    // being edited.
    const bool toProtractor = !d.TargetIsAuto() && d.target->kind == ANN_OBJECT_PROTRACTOR;
    d.Apply([&](ANNHANDLE h, uint32_t flags) {
        Y_AnnSetShowFlags(h, v.show, flags);
        Y_AnnSetGaugeLength(h, v.gauge, flags);
        // Without a chosen unit the abbreviation and precision are left alone too, since the three
        // are set by one call.
        if (v.unit < kUnitCount) Y_AnnSetUnit(h, v.unit, v.abbrev, v.precision, flags);
    }, [&](ANNHANDLE a) {
        // the next ruler drawn measures like this one; a protractor's
        // flags are kept apart from the others'
        if (toProtractor)
            d.data().protractorShowFlags = v.show;
        else
            Y_AnnSetShowFlags(a, v.show, 0);
        Y_AnnSetGaugeLength(a, v.gauge, 0);
        if (v.unit < kUnitCount) Y_AnnSetUnit(a, v.unit, v.abbrev, v.precision, 0);
    });
    return 0;
}

// ---- nodes -----------------------------------------------------------------------

void NodesFollowCheck(HWND dlg) {
    EnableAll(dlg, {kLabel1, kEdit1}, IsDlgButtonChecked(dlg, kCheck1) == BST_CHECKED);
}

void NodesFill(PropDialog &d) {
    HWND dlg = d.dialog;
    int show = 1;
    uint32_t gap = 0;
    // Both values go back to their defaults together, so a failed read shows checked nodes with a
    // gap of 0.
    if (Y_AnnGetNodes(d.Target(), &show, &gap) != 1) show = 1, gap = 0;
    CheckDlgButton(dlg, kCheck1, show ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(dlg, kEdit1, gap, FALSE);
    NodesFollowCheck(dlg);
}

bool NodesCommand(PropDialog &d, int id, int code) {
    if (id == kCheck1 && code == BN_CLICKED) {
        NodesFollowCheck(d.dialog);
        d.Changed();
        return true;
    }
    if (id == kEdit1 && code == EN_CHANGE) {
        d.Changed();
        return true;
    }
    return false;
}

int NodesApply(PropDialog &d) {
    HWND dlg = d.dialog;
    const int show = IsDlgButtonChecked(dlg, kCheck1) == BST_CHECKED;
    uint32_t gap = 0;
    // The gap is read only while nodes are shown. Text left in the disabled edit therefore cannot
    // make the dialog refuse.
    if (show) {
        BOOL ok = FALSE;
        gap = GetDlgItemInt(dlg, kEdit1, &ok, FALSE);
        if (!ok) return kEdit1;
    }
    d.RecordUndo();
    // without the box the gap is left as it was (the setter keeps it)
    d.Apply([&](ANNHANDLE h, uint32_t flags) { Y_AnnSetNodes(h, show, gap, flags); });
    return 0;
}

// ---- protractor ------------------------------------------------------------------

void ProtractorFill(PropDialog &d) {
    HWND dlg = d.dialog;
    int acute = 1;
    uint32_t unit = ANN_ANGLE_DEGREES, len = 0, precision = 2;
    double radius = 30;
    char abbrev[256] = "";
    ANNHANDLE t = d.Target();
    // The first call fetches only the length and the second the values. The chain stops at the
    // first failure, so a text too long for the buffer is never requested, and all the defaults
    // are then put back.
    if (Y_AnnGetProtractorOptions(t, nullptr, nullptr, &len, nullptr, nullptr, nullptr) != 1 ||
        len >= sizeof abbrev ||
        Y_AnnGetProtractorOptions(t, &acute, &unit, &len, abbrev, &precision, &radius) != 1) {
        acute = 1, unit = ANN_ANGLE_DEGREES, precision = 2, radius = 30, abbrev[0] = '\0';
    }
    CheckDlgButton(dlg, kCheck1, acute ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(dlg, kCombo1, CB_SETCURSEL, unit, 0);
    // An empty abbreviation is shown as the unit's usual one. The range check keeps the index
    // inside the table of two.
    if (!abbrev[0] && unit < 2) std::strcpy(abbrev, kAngleAbbrev[unit]);
    SetDlgItemTextA(dlg, kEdit2, abbrev);
    SetDlgItemInt(dlg, kEdit3, precision, FALSE);
    ShowRounded(dlg, kEdit4, radius);
}

bool ProtractorCommand(PropDialog &d, int id, int code) {
    HWND dlg = d.dialog;
    // Ending the selection with a choice also replaces the abbreviation; CBN_SELCHANGE below only
    // marks the dialog as changed.
    if (id == kCombo1 && code == CBN_SELENDOK) {
        const uint32_t unit = Chosen(dlg, kCombo1);
        if (unit < 2) SetDlgItemTextA(dlg, kEdit2, kAngleAbbrev[unit]);
        d.Changed();
        return true;
    }
    if ((id == kCombo1 && code == CBN_SELCHANGE) || (id == kCheck1 && code == BN_CLICKED) ||
        ((id == kEdit2 || id == kEdit3 || id == kEdit4) && code == EN_CHANGE)) {
        d.Changed();
        return true;
    }
    return false;
}

// Follows the same convention as RulerApply: 0, or the id of the refused edit. Both numbers are
// checked before anything is recorded or set.
int ProtractorApply(PropDialog &d) {
    HWND dlg = d.dialog;
    uint32_t precision = 0;
    double radius = 0;
    if (!ReadPrecision(dlg, &precision)) return kEdit3;
    if (!ReadNonNegative(dlg, kEdit4, &radius)) return kEdit4;
    char abbrev[32] = "";
    GetDlgItemTextA(dlg, kEdit2, abbrev, sizeof abbrev);
    const int acute = IsDlgButtonChecked(dlg, kCheck1) == BST_CHECKED;
    const uint32_t unit = Chosen(dlg, kCombo1);
    d.RecordUndo();
    if (unit > 1) return 0;
    // the automation's own options stay when another object is edited
    d.Apply([&](ANNHANDLE h, uint32_t flags) {
        Y_AnnSetProtractorOptions(h, acute, unit, abbrev, precision, radius, flags);
    }, [](ANNHANDLE) {});
    return 0;
}

// Adds texts 163 to 172 in unit order, so the list index equals the unit number. Text 173 already
// belongs to the Show Length box, so a further unit would need another range.
void FillUnits(PropDialog &d) {
    for (int i = 0; i < kUnitCount; ++i)
        SendDlgItemMessageA(d.dialog, kCombo1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.Text(kUnitTexts + i)));
}

// Adds texts 190 and 191 in the order of kAngleAbbrev.
void FillAngles(PropDialog &d) {
    for (int i = 0; i < 2; ++i)
        SendDlgItemMessageA(d.dialog, kCombo1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.Text(kAngleTexts + i)));
}

// Texts: the caption, then control and automation text pairs.
const PropText kRulerTexts[] = {{kLabel1, 156}, {kLabel2, 157}, {kLabel3, 158}, {kLabel4, 159}, {kCheck1, 173},
                                {kCheck2, 174}, {IDOK, 160},    {IDCANCEL, 161}, {kApply, 162}};
const PropText kNodesTexts[] = {{kCheck1, 176}, {kLabel1, 177}, {IDOK, 178}, {IDCANCEL, 179}, {kApply, 180}};
const PropText kProtractorTexts[] = {{kCheck1, 182}, {kLabel1, 183}, {kLabel2, 184}, {kLabel3, 185},
                                     {kLabel4, 186}, {IDOK, 187},    {IDCANCEL, 188}, {kApply, 189}};

// The lists must be filled before RulerFill runs, because a selection can only be set on entries
// that exist.
const PropDialogKind kRuler = {155, kRulerTexts, std::size(kRulerTexts), FillUnits, RulerFill, RulerCommand, RulerApply};
// There is no list to fill, as this dialog has no combo box.
const PropDialogKind kNodes = {175, kNodesTexts, std::size(kNodesTexts), nullptr, NodesFill, NodesCommand, NodesApply};
const PropDialogKind kProtractor = {181, kProtractorTexts, std::size(kProtractorTexts), FillAngles, ProtractorFill,
                                    ProtractorCommand, ProtractorApply};

} // namespace

// Windows calls a dialog procedure through a plain function pointer, so each dialog has its own
// small procedure that adds its description and shares the rest.
INT_PTR CALLBACK RulerDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PropDialogProc(kRuler, dlg, msg, wParam, lParam);
}
INT_PTR CALLBACK NodesDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PropDialogProc(kNodes, dlg, msg, wParam, lParam);
}
INT_PTR CALLBACK ProtractorDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PropDialogProc(kProtractor, dlg, msg, wParam, lParam);
}

// Each call registers both forms over one item table. The wider size leaves room for the buttons
// at the right; the narrower one just encloses the shared controls, as with the ruler, whose right
// group ends at 170 + 90 = 260 within 265.
void RegisterMeasureDialogs(HINSTANCE module) {
    RegisterPropTemplates(module, 26135, 319, 90, 26147, 265, 90, "Ruler", kRulerItems, std::size(kRulerItems));
    RegisterPropTemplates(module, 26136, 186, 58, 26146, 117, 58, "Nodes", kNodesItems, std::size(kNodesItems));
    RegisterPropTemplates(module, 26137, 249, 87, 26500, 187, 86, "Protractor", kProtractorItems,
                          std::size(kProtractorItems));
}

} // namespace yx::ann
