// The ruler, nodes and protractor property dialogs: what they show, which
// controls follow their check boxes, what they accept and what they set.
#include "propdlg.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace yx::ann {
namespace {

#define ITEM(style, x, y, cx, cy, id, cls, text) YxDialogItem{style, 0, x, y, cx, cy, id, cls, text, nullptr}
constexpr DWORD kGroupStyle = WS_VISIBLE | BS_GROUPBOX;

const char *const kUnitAbbrev[10] = {"in", "ft", "yd", "\xB5m", "mm", "cm", "m", "twips", "pt", "pixels"};
const char *const kAngleAbbrev[2] = {"\xB0", " rad"};

bool IsChecked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

void EnableAll(HWND dlg, std::initializer_list<int> ids, bool on) {
    for (int id : ids) EnableWindow(GetDlgItem(dlg, id), on);
}

// Rounded half away from zero, as the labels show lengths.
void ShowRounded(HWND dlg, int id, double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", std::round(v));
    SetDlgItemTextA(dlg, id, buf);
}

// The precision edit: an unsigned number of at most 200.
bool ReadPrecision(HWND dlg, unsigned *value) { return ReadUnsigned(dlg, kPropEdit3, value) && *value <= 200; }

// ---- ruler ----

constexpr PropText kRulerTexts[] = {{kPropLabel1, 156}, {kPropLabel2, 157}, {kPropLabel3, 158},
                                    {kPropLabel4, 159}, {kPropCheck1, 173}, {kPropCheck2, 174},
                                    {IDOK, 160},        {IDCANCEL, 161},    {kPropApply, 162}};

void RulerFollowChecks(HWND dlg) {
    EnableAll(dlg, {kPropLabel1, kPropCombo1, kPropLabel2, kPropEdit2, kPropLabel3, kPropEdit3},
              IsChecked(dlg, kPropCheck1));
    EnableAll(dlg, {kPropLabel4, kPropEdit4}, IsChecked(dlg, kPropCheck2));
}

void RulerFill(const PropContext &ctx) {
    HWND dlg = ctx.dlg;
    uint32_t unit = 0, precision = 0, len = 0;
    char abbrev[256] = "";
    const bool known = Y_AnnGetUnitLen(ctx.T(), &len) == 1 && len < sizeof abbrev &&
                       Y_AnnGetUnit(ctx.T(), &unit, abbrev, &precision) == 1;
    FillList(ctx, kPropCombo1, 163, 10, known && unit <= 9 ? static_cast<int>(unit) : -1);
    if (known) {
        SetDlgItemTextA(dlg, kPropEdit2, abbrev);
        SetDlgItemInt(dlg, kPropEdit3, precision, FALSE);
    }
    double gauge = 0;
    if (Y_AnnGetGaugeLength(ctx.T(), &gauge) == 1) ShowRounded(dlg, kPropEdit4, gauge);
    uint32_t show = 0;
    Y_AnnGetShowFlags(ctx.T(), &show);
    CheckDlgButton(dlg, kPropCheck1, show & ANN_SHOW_LENGTH ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, kPropCheck2, show & ANN_SHOW_GAUGE ? BST_CHECKED : BST_UNCHECKED);
    RulerFollowChecks(dlg);
}

bool RulerChanged(const PropContext &ctx, int control, int code) {
    if ((control == kPropCheck1 || control == kPropCheck2) && code == BN_CLICKED) {
        RulerFollowChecks(ctx.dlg);
        return true;
    }
    if (control == kPropCombo1 && code == CBN_SELENDOK) {
        const int unit = ListSelection(ctx.dlg, kPropCombo1);
        if (unit >= 0 && unit <= 9) SetDlgItemTextA(ctx.dlg, kPropEdit2, kUnitAbbrev[unit]);
        return true;
    }
    return code == EN_CHANGE && (control == kPropEdit2 || control == kPropEdit3 || control == kPropEdit4);
}

bool RulerApply(const PropContext &ctx) {
    HWND dlg = ctx.dlg;
    unsigned precision = 0;
    double gauge = 0;
    if (!ReadPrecision(dlg, &precision)) return Reject(ctx, kPropEdit3);
    if (!ReadNonNegative(dlg, kPropEdit4, &gauge)) return Reject(ctx, kPropEdit4);
    char abbrev[32] = "";
    GetDlgItemTextA(dlg, kPropEdit2, abbrev, sizeof abbrev);
    const int unit = ListSelection(dlg, kPropCombo1);
    const uint32_t show = (IsChecked(dlg, kPropCheck1) ? ANN_SHOW_LENGTH : 0u) |
                          (IsChecked(dlg, kPropCheck2) ? ANN_SHOW_GAUGE : 0u);
    RecordUndo(ctx);
    auto set = [&](ANNHANDLE h, uint32_t f) {
        Y_AnnSetShowFlags(h, show, f);
        Y_AnnSetGaugeLength(h, gauge, f);
        if (unit >= 0 && unit <= 9) Y_AnnSetUnit(h, static_cast<uint32_t>(unit), abbrev, precision, f);
    };
    if (ctx.targetIsAuto()) {
        SetOnTargetAndDefaults(ctx, set);
        return true;
    }
    set(ctx.T(), ANN_FLAG_CHECKMENU);
    // the next object drawn measures like this one; a protractor's show
    // flags are kept apart from every other kind's
    if (ctx.target->kind == ANN_OBJECT_PROTRACTOR)
        ctx.ad.protractorShowFlags = show;
    else
        Y_AnnSetShowFlags(ctx.A(), show, 0);
    Y_AnnSetGaugeLength(ctx.A(), gauge, 0);
    if (unit >= 0 && unit <= 9) Y_AnnSetUnit(ctx.A(), static_cast<uint32_t>(unit), abbrev, precision, 0);
    return true;
}

const PropDialog kRuler{155, kRulerTexts, 9, RulerFill, RulerChanged, RulerApply};

// ---- nodes ----

constexpr PropText kNodesTexts[] = {{kPropCheck1, 176}, {kPropLabel1, 177}, {IDOK, 178}, {IDCANCEL, 179},
                                    {kPropApply, 180}};

void NodesFollowCheck(HWND dlg) { EnableAll(dlg, {kPropLabel1, kPropEdit1}, IsChecked(dlg, kPropCheck1)); }

void NodesFill(const PropContext &ctx) {
    int show = 1;
    uint32_t gap = 0;
    if (Y_AnnGetNodes(ctx.T(), &show, &gap) != 1) show = 1, gap = 0;
    CheckDlgButton(ctx.dlg, kPropCheck1, show ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(ctx.dlg, kPropEdit1, gap, FALSE);
    NodesFollowCheck(ctx.dlg);
}

bool NodesChanged(const PropContext &ctx, int control, int code) {
    if (control == kPropCheck1 && code == BN_CLICKED) {
        NodesFollowCheck(ctx.dlg);
        return true;
    }
    return control == kPropEdit1 && code == EN_CHANGE;
}

bool NodesApply(const PropContext &ctx) {
    const int show = IsChecked(ctx.dlg, kPropCheck1);
    unsigned gap = 0;
    // without the box the gap is neither read nor set
    if (show && !ReadUnsigned(ctx.dlg, kPropEdit1, &gap)) return Reject(ctx, kPropEdit1);
    RecordUndo(ctx);
    SetOnTargetAndDefaults(ctx, [&](ANNHANDLE h, uint32_t f) { Y_AnnSetNodes(h, show, gap, f); });
    return true;
}

const PropDialog kNodes{175, kNodesTexts, 5, NodesFill, NodesChanged, NodesApply};

// ---- protractor ----

constexpr PropText kProtractorTexts[] = {{kPropCheck1, 182}, {kPropLabel1, 183}, {kPropLabel2, 184},
                                         {kPropLabel3, 185}, {kPropLabel4, 186}, {IDOK, 187},
                                         {IDCANCEL, 188},    {kPropApply, 189}};

void ProtractorFill(const PropContext &ctx) {
    HWND dlg = ctx.dlg;
    int acute = 1;
    uint32_t unit = ANN_ANGLE_DEGREES, len = 0, precision = 2;
    double radius = 30;
    char abbrev[256] = "";
    if (Y_AnnGetProtractorOptions(ctx.T(), nullptr, nullptr, &len, nullptr, nullptr, nullptr) != 1 ||
        len >= sizeof abbrev ||
        Y_AnnGetProtractorOptions(ctx.T(), &acute, &unit, &len, abbrev, &precision, &radius) != 1) {
        acute = 1, unit = ANN_ANGLE_DEGREES, precision = 2, radius = 30, abbrev[0] = '\0';
    }
    CheckDlgButton(dlg, kPropCheck1, acute ? BST_CHECKED : BST_UNCHECKED);
    FillList(ctx, kPropCombo1, 190, 2, unit <= 1 ? static_cast<int>(unit) : -1);
    // without an abbreviation of its own the unit's is shown
    if (!abbrev[0] && unit <= 1) std::strcpy(abbrev, kAngleAbbrev[unit]);
    SetDlgItemTextA(dlg, kPropEdit2, abbrev);
    SetDlgItemInt(dlg, kPropEdit3, precision, FALSE);
    ShowRounded(dlg, kPropEdit4, radius);
}

bool ProtractorChanged(const PropContext &ctx, int control, int code) {
    if (control == kPropCombo1 && code == CBN_SELENDOK) {
        const int unit = ListSelection(ctx.dlg, kPropCombo1);
        if (unit == 0 || unit == 1) SetDlgItemTextA(ctx.dlg, kPropEdit2, kAngleAbbrev[unit]);
        return true;
    }
    return (control == kPropCombo1 && code == CBN_SELCHANGE) || (control == kPropCheck1 && code == BN_CLICKED) ||
           (code == EN_CHANGE && (control == kPropEdit2 || control == kPropEdit3 || control == kPropEdit4));
}

bool ProtractorApply(const PropContext &ctx) {
    HWND dlg = ctx.dlg;
    unsigned precision = 0;
    double radius = 0;
    if (!ReadPrecision(dlg, &precision)) return Reject(ctx, kPropEdit3);
    if (!ReadNonNegative(dlg, kPropEdit4, &radius)) return Reject(ctx, kPropEdit4);
    char abbrev[32] = "";
    GetDlgItemTextA(dlg, kPropEdit2, abbrev, sizeof abbrev);
    const int acute = IsChecked(dlg, kPropCheck1);
    const int unit = ListSelection(dlg, kPropCombo1);
    RecordUndo(ctx);
    if (unit != 0 && unit != 1) return true;
    auto set = [&](ANNHANDLE h, uint32_t f) {
        Y_AnnSetProtractorOptions(h, acute, static_cast<uint32_t>(unit), abbrev, precision, radius, f);
    };
    // the automation's own options stay when another object is edited
    set(ctx.T(), ANN_FLAG_CHECKMENU);
    if (ctx.targetIsAuto() && ctx.container) set(ctx.C(), ANN_FLAG_SELECTED | ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU);
    return true;
}

const PropDialog kProtractor{181, kProtractorTexts, 8, ProtractorFill, ProtractorChanged, ProtractorApply};

} // namespace

INT_PTR CALLBACK RulerDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) { return RunPropDialog(kRuler, dlg, msg, w, l); }
INT_PTR CALLBACK NodesDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) { return RunPropDialog(kNodes, dlg, msg, w, l); }
INT_PTR CALLBACK ProtractorDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
    return RunPropDialog(kProtractor, dlg, msg, w, l);
}

void RegisterMeasurePropDialogs(HINSTANCE module) {
    // the units at the left, the gauge at the right
    RegisterPropTemplates(module, "Ruler", {26135, 319, 90}, {26147, 265, 90},
                          {ITEM(kGroupStyle, 4, 2, 162, 84, -1, "BUTTON", nullptr),
                           ITEM(kPropCheckStyle, 10, 12, 100, 10, kPropCheck1, "BUTTON", "&Show Length"),
                           ITEM(kPropLabelStyle, 10, 30, 70, 8, kPropLabel1, "STATIC", "&Measurement Units"),
                           ITEM(kPropListStyle, 84, 28, 76, 90, kPropCombo1, "COMBOBOX", nullptr),
                           ITEM(kPropLabelStyle, 10, 48, 70, 8, kPropLabel2, "STATIC", "&Unit Abbreviation"),
                           ITEM(kPropEditStyle, 84, 46, 76, 12, kPropEdit2, "EDIT", nullptr),
                           ITEM(kPropLabelStyle, 10, 66, 70, 8, kPropLabel3, "STATIC", "&Precision"),
                           ITEM(kPropEditStyle, 84, 64, 30, 12, kPropEdit3, "EDIT", nullptr),
                           ITEM(kGroupStyle, 170, 2, 90, 84, -1, "BUTTON", nullptr),
                           ITEM(kPropCheckStyle, 176, 12, 80, 10, kPropCheck2, "BUTTON", "S&how Gauge"),
                           ITEM(kPropLabelStyle, 176, 30, 78, 8, kPropLabel4, "STATIC", "Gauge &Length"),
                           ITEM(kPropEditStyle, 176, 46, 40, 12, kPropEdit4, "EDIT", nullptr)});
    RegisterPropTemplates(module, "Nodes", {26136, 186, 58}, {26146, 117, 58},
                          {ITEM(kPropCheckStyle, 7, 8, 100, 10, kPropCheck1, "BUTTON", "&Display Nodes"),
                           ITEM(kPropLabelStyle, 7, 26, 72, 8, kPropLabel1, "STATIC", "&Gap between nodes:"),
                           ITEM(kPropEditStyle, 80, 24, 32, 12, kPropEdit1, "EDIT", nullptr)});
    RegisterPropTemplates(module, "Protractor", {26137, 249, 87}, {26500, 187, 86},
                          {ITEM(kPropCheckStyle, 7, 6, 100, 10, kPropCheck1, "BUTTON", "&Acute"),
                           ITEM(kPropLabelStyle, 7, 24, 70, 8, kPropLabel1, "STATIC", "&Measurement Units"),
                           ITEM(kPropListStyle, 80, 22, 70, 40, kPropCombo1, "COMBOBOX", nullptr),
                           ITEM(kPropLabelStyle, 7, 41, 70, 8, kPropLabel2, "STATIC", "&Unit Abbreviation"),
                           ITEM(kPropEditStyle, 80, 39, 50, 12, kPropEdit2, "EDIT", nullptr),
                           ITEM(kPropLabelStyle, 7, 57, 70, 8, kPropLabel3, "STATIC", "&Precision"),
                           ITEM(kPropEditStyle, 80, 55, 30, 12, kPropEdit3, "EDIT", nullptr),
                           ITEM(kPropLabelStyle, 7, 73, 70, 8, kPropLabel4, "STATIC", "Arc &radius"),
                           ITEM(kPropEditStyle, 80, 71, 30, 12, kPropEdit4, "EDIT", nullptr)});
}
#undef ITEM

} // namespace yx::ann
