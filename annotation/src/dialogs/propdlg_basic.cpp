// The line, fill, text and ROP2 property dialogs.
#include "propdlg.h"
#include "export_guard.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace yx::ann {
namespace {

// ---- line ----

// The resolution line widths are shown in points at. A new automation holds
// 0 until the host sets one: values below 1 count as 150, the resolution
// the setters assume too.
double LineDpi(const AutomationData &ad) {
    const double x = ad.autoDpiX < 1 ? 150.0 : ad.autoDpiX;
    const double y = ad.autoDpiY < 1 ? 150.0 : ad.autoDpiY;
    return std::sqrt(x * y);
}

constexpr PropText kLineTexts[] = {{kPropLabel1, 92}, {kPropLabel2, 93}, {IDOK, 94}, {IDCANCEL, 95}, {kPropApply, 96}};

void LineFill(const PropContext &ctx) {
    double width = 0;
    if (Y_AnnGetLineWidth(ctx.T(), &width) == 1) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.9G", width * 72.0 / LineDpi(ctx.ad));
        SetDlgItemTextA(ctx.dlg, kPropEdit1, buf);
    }
    uint32_t style = 0;
    const bool known = Y_AnnGetLineStyle(ctx.T(), &style) == 1;
    FillList(ctx, kPropCombo1, 97, 6, known && style <= 5 ? static_cast<int>(style) : -1);
}

bool LineChanged(const PropContext &, int control, int code) {
    return (control == kPropEdit1 && code == EN_CHANGE) || (control == kPropCombo1 && code == CBN_SELCHANGE);
}

bool LineApply(const PropContext &ctx) {
    double points = 0;
    if (!ReadNonNegative(ctx.dlg, kPropEdit1, &points)) return Reject(ctx, kPropEdit1);
    const int style = ListSelection(ctx.dlg, kPropCombo1);
    RecordUndo(ctx);
    const double width = LineDpi(ctx.ad) * points / 72.0;
    SetOnTargetAndDefaults(ctx, [&](ANNHANDLE h, uint32_t f) { Y_AnnSetLineWidth(h, width, f); });
    if (style >= 0 && style <= 5)
        SetOnTargetAndDefaults(ctx, [&](ANNHANDLE h, uint32_t f) { Y_AnnSetLineStyle(h, static_cast<uint32_t>(style), f); });
    return true;
}

const PropDialog kLine{91, kLineTexts, 5, LineFill, LineChanged, LineApply};

// ---- fill ----

constexpr PropText kFillTexts[] = {{kPropLabel1, 104}, {kPropLabel2, 105}, {kPropLabel3, 106},
                                   {IDOK, 107},        {IDCANCEL, 108},    {kPropApply, 109}};

bool HasPattern(uint32_t kind) {
    switch (kind) {
    case ANN_OBJECT_CONTAINER:
    case ANN_OBJECT_ELLIPSE:
    case ANN_OBJECT_POLYGON:
    case ANN_OBJECT_RECT:
    case ANN_OBJECT_STAMP:
    case ANN_OBJECT_AUTOMATION: return true;
    default: return false;
    }
}

bool HasPolyFill(uint32_t kind) { return kind == ANN_OBJECT_POLYGON || kind == ANN_OBJECT_AUTOMATION; }

void FillFill(const PropContext &ctx) {
    const bool text = ctx.target->kind == ANN_OBJECT_TEXT;
    uint32_t mode = 0, pattern = 0, poly = 0;
    const bool hasMode = Y_AnnGetFillMode(ctx.T(), &mode) == 1 && mode <= 2;
    HWND modes = GetDlgItem(ctx.dlg, kPropCombo1);
    SendMessageA(modes, CB_RESETCONTENT, 0, 0);
    if (text) {
        // a text object is never translucent: two modes, the second opaque
        SendMessageA(modes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ctx.Text(110)));
        SendMessageA(modes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ctx.Text(112)));
        SendMessageA(modes, CB_SETCURSEL, hasMode ? (mode == ANN_MODE_TRANSPARENT ? 0 : 1) : static_cast<WPARAM>(-1), 0);
    } else {
        FillList(ctx, kPropCombo1, 110, 3, hasMode ? static_cast<int>(mode) : -1);
    }
    const bool hasPattern = Y_AnnGetFillPattern(ctx.T(), &pattern) == 1 && pattern <= 6;
    FillList(ctx, kPropCombo2, 113, 7, hasPattern ? static_cast<int>(pattern) : -1);
    EnableWindow(GetDlgItem(ctx.dlg, kPropCombo2), HasPattern(ctx.target->kind));
    const bool hasPoly = Y_AnnGetPolyFillMode(ctx.T(), &poly) == 1 && poly <= 1;
    FillList(ctx, kPropCombo3, 120, 2, hasPoly ? static_cast<int>(poly) : -1);
    EnableWindow(GetDlgItem(ctx.dlg, kPropCombo3), HasPolyFill(ctx.target->kind));
}

bool FillChanged(const PropContext &, int control, int code) {
    return code == CBN_SELCHANGE && control >= kPropCombo1 && control <= kPropCombo3;
}

bool FillApply(const PropContext &ctx) {
    const bool text = ctx.target->kind == ANN_OBJECT_TEXT;
    int mode = ListSelection(ctx.dlg, kPropCombo1);
    if (text && mode == 1) mode = ANN_MODE_OPAQUE;
    const int pattern = ListSelection(ctx.dlg, kPropCombo2);
    const int poly = ListSelection(ctx.dlg, kPropCombo3);
    RecordUndo(ctx);
    if (mode >= 0 && mode <= 2)
        SetOnTargetAndDefaults(ctx, [&](ANNHANDLE h, uint32_t f) { Y_AnnSetFillMode(h, static_cast<uint32_t>(mode), f); });
    if (!text && pattern >= 0 && pattern <= 6)
        SetOnTargetAndDefaults(ctx,
                               [&](ANNHANDLE h, uint32_t f) { Y_AnnSetFillPattern(h, static_cast<uint32_t>(pattern), f); });
    if (HasPolyFill(ctx.target->kind) && (poly == 0 || poly == 1))
        SetOnTargetAndDefaults(ctx,
                               [&](ANNHANDLE h, uint32_t f) { Y_AnnSetPolyFillMode(h, static_cast<uint32_t>(poly), f); });
    return true;
}

const PropDialog kFill{103, kFillTexts, 6, FillFill, FillChanged, FillApply};

// ---- text ----

constexpr PropText kTextTexts[] = {{IDOK, 123}, {IDCANCEL, 124}, {kPropApply, 125}};

void TextFill(const PropContext &ctx) {
    SendDlgItemMessageA(ctx.dlg, kPropEdit1, EM_LIMITTEXT, 0, 0); // no limit
    const AnnObject *t = ctx.target;
    const char *s = t->text;
    // a ruler shows its length label
    if (t->kind == ANN_OBJECT_RULER) s = t->kindData.measure ? t->kindData.measure->length1.text : nullptr;
    SetDlgItemTextA(ctx.dlg, kPropEdit1, s ? s : "");
}

bool TextChanged(const PropContext &, int control, int code) { return control == kPropEdit1 && code == EN_CHANGE; }

bool TextApply(const PropContext &ctx) {
    HWND edit = GetDlgItem(ctx.dlg, kPropEdit1);
    const int n = static_cast<int>(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0));
    char *buf = static_cast<char *>(std::malloc(static_cast<size_t>(n < 0 ? 0 : n) + 1));
    if (!buf) return Reject(ctx, kPropEdit1);
    buf[0] = 0;
    GetWindowTextA(edit, buf, n + 1);
    // the ruler's label is measured, not typed: it keeps its text
    if (ctx.target->kind != ANN_OBJECT_RULER) {
        RecordUndo(ctx);
        Y_AnnSetText(ctx.T(), buf, 0);
    }
    std::free(buf);
    return true;
}

const PropDialog kText{122, kTextTexts, 3, TextFill, TextChanged, TextApply, true};

// ---- ROP2 ----

constexpr PropText kRop2Texts[] = {{kPropLabel1, 140}, {IDOK, 141}, {IDCANCEL, 142}, {kPropApply, 143}};

void Rop2Fill(const PropContext &ctx) {
    uint32_t rop = 0;
    const bool known = Y_AnnGetROP2(ctx.T(), &rop) == 1 && rop <= 2;
    FillList(ctx, kPropCombo1, 144, 3, known ? static_cast<int>(rop) : -1);
}

bool Rop2Changed(const PropContext &, int control, int code) { return control == kPropCombo1 && code == CBN_SELCHANGE; }

bool Rop2Apply(const PropContext &ctx) {
    const int rop = ListSelection(ctx.dlg, kPropCombo1);
    RecordUndo(ctx);
    const uint32_t kind = ctx.target->kind;
    // these kinds draw with a fixed raster operation
    if (kind == ANN_OBJECT_HILITE || kind == ANN_OBJECT_REDACT || kind == ANN_OBJECT_TEXT) return true;
    if (rop >= 0 && rop <= 2)
        SetOnTargetAndDefaults(ctx, [&](ANNHANDLE h, uint32_t f) { Y_AnnSetROP2(h, static_cast<uint32_t>(rop), f); });
    return true;
}

const PropDialog kRop2{139, kRop2Texts, 4, Rop2Fill, Rop2Changed, Rop2Apply};

constexpr DWORD kLabel = kPropLabelStyle;
#define CTRL(style, x, y, cx, cy, id, cls, text) YxDialogItem{style, 0, x, y, cx, cy, id, cls, text, nullptr}

} // namespace

void RegisterBasicPropDialogs(HINSTANCE module) {
    RegisterPropTemplates(module, "Line", {26130, 174, 71}, {26144, 97, 70},
                          {CTRL(kLabel, 7, 7, 85, 8, kPropLabel1, "STATIC", "&Width (points)"),
                           CTRL(kPropEditStyle, 7, 17, 83, 12, kPropEdit1, "EDIT", nullptr),
                           CTRL(kLabel, 7, 36, 85, 8, kPropLabel2, "STATIC", "&Style"),
                           CTRL(kPropListStyle, 7, 46, 83, 70, kPropCombo1, "COMBOBOX", nullptr)});
    RegisterPropTemplates(module, "Fill", {26131, 171, 122}, {26148, 101, 100},
                          {CTRL(kLabel, 7, 7, 87, 8, kPropLabel1, "STATIC", "&Mode"),
                           CTRL(kPropListStyle, 7, 17, 87, 50, kPropCombo1, "COMBOBOX", nullptr),
                           CTRL(kLabel, 7, 37, 87, 8, kPropLabel2, "STATIC", "&Patterns"),
                           CTRL(kPropListStyle, 7, 47, 87, 80, kPropCombo2, "COMBOBOX", nullptr),
                           CTRL(kLabel, 7, 67, 87, 8, kPropLabel3, "STATIC", "Pol&ygon"),
                           CTRL(kPropListStyle, 7, 77, 87, 40, kPropCombo3, "COMBOBOX", nullptr)});
    RegisterPropTemplates(module, "Text", {26132, 187, 97}, {26149, 132, 97},
                          {CTRL(kPropEditStyle | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, 7, 7,
                                118, 83, kPropEdit1, "EDIT", nullptr)});
    RegisterPropTemplates(module, "ROP2", {26133, 174, 60}, {26145, 95, 60},
                          {CTRL(kLabel, 7, 7, 81, 8, kPropLabel1, "STATIC", "&ROP2"),
                           CTRL(kPropListStyle, 7, 17, 81, 50, kPropCombo1, "COMBOBOX", nullptr)});
}

} // namespace yx::ann

using namespace yx::ann;

YX_API INT_PTR Y_AnnLineDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) try {
    return RunPropDialog(kLine, dlg, msg, w, l);
} YX_CATCH(0)
YX_API INT_PTR Y_AnnFillDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) try {
    return RunPropDialog(kFill, dlg, msg, w, l);
} YX_CATCH(0)
YX_API INT_PTR Y_AnnTextDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) try {
    return RunPropDialog(kText, dlg, msg, w, l);
} YX_CATCH(0)
YX_API INT_PTR Y_AnnROP2DlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) try {
    return RunPropDialog(kRop2, dlg, msg, w, l);
} YX_CATCH(0)
