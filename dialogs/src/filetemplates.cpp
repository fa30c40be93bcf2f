// The templates of the file, directory, file-information and
// import-resolution dialogs. Texts come from the text table when a dialog
// opens; the option controls start hidden.
#include "family.h"

#include <vector>

namespace yxdlg {
namespace {

// Builds ten dialog templates as vectors of control records and passes each to RegisterTemplate
// through Add. Small makers based on It produce one control each, and group builders append whole
// blocks of them. The save and open dialogs each come as complete templates and as a child
// template, and both kinds share one option builder that takes a top edge and an x position. A
// changed offset in such a builder therefore moves controls in several templates, whose sizes must
// still hold them.
constexpr DWORD kVis = WS_VISIBLE;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;

YxDialogItem It(int id, const char *cls, DWORD style, short x, short y, short cx, short cy) {
    return {style, 0, x, y, cx, cy, id, cls, "", nullptr};
}
YxDialogItem Lbl(int id, short x, short y, short cx = 60, DWORD vis = kVis) {
    return It(id, "STATIC", vis | SS_LEFT, x, y, cx, 10);
}
// The last argument replaces kTab instead of adding to it, so a hidden control that should keep
// its tab stop is made with WS_TABSTOP, not 0.
YxDialogItem Edt(int id, short x, short y, short cx, DWORD vis = kTab) {
    return It(id, "EDIT", vis | WS_BORDER | ES_AUTOHSCROLL, x, y, cx, 12);
}
YxDialogItem Lst(int id, short x, short y, short cx, short cy, DWORD extra = 0) {
    return It(id, "LISTBOX", kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | extra, x, y, cx, cy);
}
YxDialogItem Cmb(int id, short x, short y, short cx, DWORD vis = kTab) {
    return It(id, "COMBOBOX", vis | CBS_DROPDOWNLIST | WS_VSCROLL, x, y, cx, 80);
}
// Takes the full style, so a caller that adds BS_DEFPUSHBUTTON must repeat kTab or the button is
// hidden.
YxDialogItem Btn(int id, short x, short y, short cx = 50, DWORD style = kTab) {
    return It(id, "BUTTON", style, x, y, cx, 14);
}
YxDialogItem Chk(int id, short x, short y, short cx, DWORD vis = 0) {
    return It(id, "BUTTON", vis | WS_TABSTOP | BS_AUTOCHECKBOX, x, y, cx, 10);
}

void Add(HINSTANCE m, int id, short cx, short cy, const std::vector<YxDialogItem> &items, bool child) {
    RegisterTemplate(m, id, cx, cy, items, child);
}

// The standard controls of an old-style file dialog.
void Standard(std::vector<YxDialogItem> &v, bool multi) {
    v.push_back(Lbl(1090, 6, 6, 90));
    v.push_back(Edt(1152, 6, 16, 90));
    v.push_back(Lst(1120, 6, 30, 90, 64, multi ? LBS_EXTENDEDSEL : 0));
    v.push_back(Lbl(1092, 104, 6, 92));
    v.push_back(Lbl(1088, 104, 16, 92));
    v.push_back(Lst(1121, 104, 30, 92, 64));
    v.push_back(Lbl(1089, 6, 98, 90));
    v.push_back(Cmb(1136, 6, 108, 90));
    v.push_back(Lbl(1091, 104, 98, 92));
    v.push_back(Cmb(1137, 104, 108, 92));
    v.push_back(Btn(IDOK, 202, 6, 50, kTab | BS_DEFPUSHBUTTON));
    v.push_back(Btn(IDCANCEL, 202, 24));
}

void DirectoryTemplates(HINSTANCE m) {
    Add(m, 21101, 260, 134,
        {Lbl(21105, 6, 6, 100), Lst(1121, 6, 16, 100, 70), Lbl(1090, 112, 6, 90, 0), Edt(1152, 112, 16, 90, WS_TABSTOP),
         Lst(1120, 112, 30, 90, 56), Lbl(21106, 6, 90, 100), Cmb(1136, 6, 100, 100), Lbl(21107, 112, 90, 90),
         Cmb(1137, 112, 100, 90), Lbl(21104, 6, 120, 40), Lbl(1088, 50, 120, 150),
         Btn(IDOK, 206, 6, 50, kTab | BS_DEFPUSHBUTTON), Btn(IDCANCEL, 206, 24), Btn(21103, 206, 42, 50, WS_TABSTOP)},
        false);
    Add(m, 21100, 262, 180,
        {It(1119, "STATIC", 0, 0, 0, 262, 164), Lbl(21104, 6, 166, 40), Lbl(21102, 50, 166, 206)}, true);
}


// The option rows of the save dialog from a top edge, the stamp group at x.
void SaveOptions(std::vector<YxDialogItem> &v, short top, short x) {
    // Labels sit 2 below their row's top to line up with the taller boxes. The rows start at top,
    // top + 16 and top + 32; with top 130 the last edit ends at 130 + 32 + 12 = 174, inside the
    // height of 182.
    v.push_back(Lbl(22208, 6, top + 2, 60));
    v.push_back(Cmb(22209, 70, top, 120));
    v.push_back(Lbl(22206, 196, top + 2, 40, 0));
    v.push_back(Edt(22207, 240, top, 30, WS_TABSTOP));
    v.push_back(Lbl(22218, 6, top + 18, 80, 0));
    v.push_back(Cmb(22219, 90, top + 16, 100, WS_TABSTOP));
    v.push_back(Lbl(22202, 196, top + 18, 40, 0));
    v.push_back(Cmb(22203, 240, top + 16, 70, WS_TABSTOP));
    v.push_back(Lbl(22204, 6, top + 34, 40, 0));
    v.push_back(Edt(22205, 50, top + 32, 30, WS_TABSTOP));
    v.push_back(It(22210, "BUTTON", BS_GROUPBOX, x, 4, 90, 100));
    v.push_back(Chk(22211, x + 6, 16, 80));
    // WS_GROUP on the first radio button only puts both into one group, so checking one clears the
    // other.
    v.push_back(It(22212, "BUTTON", WS_TABSTOP | BS_AUTORADIOBUTTON | WS_GROUP, x + 6, 30, 40, 10));
    v.push_back(It(22213, "BUTTON", BS_AUTORADIOBUTTON, x + 48, 30, 40, 10));
    v.push_back(Lbl(22214, x + 6, 46, 50, 0));
    v.push_back(Edt(22216, x + 58, 44, 28, WS_TABSTOP));
    v.push_back(Lbl(22215, x + 6, 62, 50, 0));
    v.push_back(Edt(22217, x + 58, 60, 28, WS_TABSTOP));
}

void SaveTemplates(HINSTANCE m) {
    std::vector<YxDialogItem> old;
    Standard(old, false);
    old.push_back(Btn(22220, 202, 42, 50, WS_TABSTOP));
    SaveOptions(old, 130, 262);
    Add(m, 22200, 356, 182, old, false);
    // This static has no WS_VISIBLE and only reserves 262 x 164 at the top left; the options start
    // at 168 and 266 to stay clear of it.
    std::vector<YxDialogItem> child{It(1119, "STATIC", 0, 0, 0, 262, 164)};
    SaveOptions(child, 168, 266);
    Add(m, 22201, 360, 216, child, true);
}

// The open dialog's option row from a top edge; the preview area at x.
void OpenOptions(std::vector<YxDialogItem> &v, short top, short x) {
    v.push_back(It(21004, "BUTTON", BS_OWNERDRAW, x, 4, 120, 110));
    v.push_back(Chk(21012, x, 118, 100));
    v.push_back(Chk(21007, 6, top, 70));
    v.push_back(Chk(21008, 80, top, 80));
    v.push_back(Lbl(21010, 164, top, 50, 0));
    // This combo box reaches x 276, under the preview column that starts at 262 in the old-style
    // dialog. With top 130 it begins at 128, just where check box 21012 ends (118 + 10), so a
    // smaller top would make them overlap.
    v.push_back(Cmb(21009, 216, top - 2, 60, WS_TABSTOP));
    v.push_back(Lbl(21006, 6, top + 16, 40, 0));
    v.push_back(Edt(21005, 50, top + 14, 30, WS_TABSTOP));
    v.push_back(Btn(21013, 90, top + 14, 60, WS_TABSTOP));
}

void OpenTemplates(HINSTANCE m) {
    // Two templates are needed because the file list's selection style is part of the template:
    // 21001 selects one file, 21002 several.
    for (int multi = 0; multi < 2; ++multi) {
        std::vector<YxDialogItem> old;
        Standard(old, multi != 0);
        old.push_back(Btn(21011, 202, 42, 50, WS_TABSTOP));
        old.push_back(Btn(21003, 202, 60, 50, WS_TABSTOP));
        OpenOptions(old, 130, 262);
        Add(m, multi ? 21002 : 21001, 388, 162, old, false);
    }
    std::vector<YxDialogItem> child{It(1119, "STATIC", 0, 0, 0, 262, 164), Btn(21003, 0, 0, 50, WS_TABSTOP)};
    OpenOptions(child, 168, 266);
    Add(m, 21000, 392, 200, child, true);
}

// Label and value rows of the file-information dialogs.
void InfoRow(std::vector<YxDialogItem> &v, int label, int value, short y) {
    v.push_back(Lbl(label, 6, y, 80));
    v.push_back(Lbl(value, 90, y, 150));
}

void InfoTemplates(HINSTANCE m) {
    // Labels and values pair up by index, so both arrays need nine entries in the same order; the
    // last pair, 22342 with 22341, breaks the numbering.
    const int labels[] = {22302, 22303, 22304, 22305, 22306, 22307, 22308, 22309, 22342};
    const int values[] = {22333, 22334, 22335, 22336, 22337, 22338, 22339, 22340, 22341};
    for (int dicom = 0; dicom < 2; ++dicom) {
        std::vector<YxDialogItem> v{Btn(IDOK, 250, 6, 50, kTab | BS_DEFPUSHBUTTON)};
        short y = 6;
        for (int i = 0; i < 9; ++i, y += 11) InfoRow(v, labels[i], values[i], y);
        if (dicom) {
            for (int i = 0; i < 11; ++i, y += 11) InfoRow(v, 22310 + i, 22343 + i, y);
        } else {
            InfoRow(v, 22321, 22354, y), y += 11;
            InfoRow(v, 22322, 22355, y), y += 11;
            for (int i = 0; i < 10; ++i, y += 11) InfoRow(v, 22323 + i, 22356 + i, y);
        }
        // The height follows from the rows: y is 6 + 9 * 11 = 105 after the common ones, then 11
        // more rows give 226 + 4 = 230, and 12 more give 237 + 4 = 241.
        Add(m, dicom ? 22300 : 22301, 306, static_cast<short>(y + 4), v, false);
    }
    // Edit 21202 and combo box 21203 share the position 60, 6 and both start hidden, so only one
    // of them should be shown at a time.
    Add(m, 21200, 216, 62,
        {Lbl(21201, 6, 8, 50), Edt(21202, 60, 6, 60, WS_TABSTOP), Cmb(21203, 60, 6, 90, WS_TABSTOP),
         Lbl(21205, 6, 26, 50, 0), Edt(21206, 60, 24, 60, WS_TABSTOP), Lbl(21207, 6, 44, 50, 0),
         Edt(21208, 60, 42, 60, WS_TABSTOP), Btn(IDOK, 160, 6, 50, kTab | BS_DEFPUSHBUTTON), Btn(IDCANCEL, 160, 24),
         Btn(21204, 160, 42, 50, WS_TABSTOP)},
        false);
}

} // namespace

void RegisterFileTemplates(HINSTANCE hModule) {
    DirectoryTemplates(hModule);
    SaveTemplates(hModule);
    OpenTemplates(hModule);
    InfoTemplates(hModule);
}

} // namespace yxdlg
