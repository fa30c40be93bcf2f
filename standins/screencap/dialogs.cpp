// The option dialogs (numbers and switches of the records) and the resource
// browser, as platform dialogs.
#include "screen.h"

#include <string>
#include <vector>

namespace yx::scr {
namespace {

// Field i of a dialog has the edit control kFirstField + i, so the nine fields of AreaDialog take
// 100 to 108. RunFields hands out these numbers and FieldProc reaches the controls by the same
// sum; the two have to change together.
constexpr int kFirstField = 100, kList = 200;

// The value pointer is borrowed: FieldProc reads it when the dialog opens and writes it on an
// accepted OK, so the variable has to outlive RunFields.
struct Field {
    const char *label;
    int32_t *value;
    // Both bounds are allowed values.
    int32_t min, max;
};

// It lives on RunFields' stack while the window property points to it, which holds because the
// dialog is modal.
struct FieldDialog {
    std::vector<Field> fields;
};

INT_PTR FieldProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages can arrive before WM_INITDIALOG sets the property, and after its removal; d is null
    // then, hence the test in the OK branch.
    auto *d = reinterpret_cast<FieldDialog *>(GetPropA(h, "YxScrDialog"));
    switch (msg) {
    case WM_INITDIALOG:
        d = reinterpret_cast<FieldDialog *>(lp);
        SetPropA(h, "YxScrDialog", reinterpret_cast<HANDLE>(d));
        for (size_t i = 0; i < d->fields.size(); ++i)
            SetDlgItemInt(h, kFirstField + static_cast<int>(i), static_cast<UINT>(*d->fields[i].value), TRUE);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK && d) {
            // The numbers are collected first and stored after the last one has passed. If the
            // third of six is out of range, the first two variables keep their old values as well.
            std::vector<int32_t> got(d->fields.size());
            for (size_t i = 0; i < d->fields.size(); ++i) {
                BOOL ok = FALSE;
                // ok tells a typed 0 from text that is empty or no number, for which the call also
                // returns 0.
                got[i] = static_cast<int32_t>(GetDlgItemInt(h, kFirstField + static_cast<int>(i), &ok, TRUE));
                // a value out of range keeps the dialog open on that field
                if (!ok || got[i] < d->fields[i].min || got[i] > d->fields[i].max) {
                    SetFocus(GetDlgItem(h, kFirstField + static_cast<int>(i)));
                    return TRUE;
                }
            }
            for (size_t i = 0; i < d->fields.size(); ++i) *d->fields[i].value = got[i];
            // The property is taken off while the window still exists, as Windows asks of whoever
            // set it.
            RemovePropA(h, "YxScrDialog");
            EndDialog(h, 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            RemovePropA(h, "YxScrDialog");
            EndDialog(h, 2);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// Builds the template in memory, one label and one edit control per field, and runs it modally.
// Answers 1 after OK with the values stored, otherwise 2 with the values untouched.
int RunFields(HWND hParent, const char *title, std::vector<Field> fields) {
    std::vector<YxDialogItem> items;
    const short rows = static_cast<short>(fields.size());
    for (short i = 0; i < rows; ++i) {
        // Rows are 16 dialog units apart, the label two units lower than its edit box to line up
        // with the text. Row 2 has its label at 41 and its box at 39.
        items.push_back({SS_LEFT | WS_VISIBLE, 0, 7, static_cast<short>(9 + i * 16), 90, 10, -1, "STATIC",
                         fields[static_cast<size_t>(i)].label, nullptr});
        items.push_back({WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 100, static_cast<short>(7 + i * 16), 50,
                         12, kFirstField + i, "EDIT", nullptr, nullptr});
    }
    // The buttons follow the last row: six fields give y = 108 and a dialog height of 129.
    const short y = static_cast<short>(12 + rows * 16);
    items.push_back({WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 40, y, 50, 14, IDOK, "BUTTON", "OK", nullptr});
    items.push_back({WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 100, y, 50, 14, IDCANCEL, "BUTTON", "Cancel", nullptr});
    YxDialogTemplate t{};
    t.style = DS_MODALFRAME | WS_CAPTION | WS_POPUP | WS_VISIBLE;
    t.cx = 160, t.cy = static_cast<short>(y + 21);
    t.pszTitle = title;
    t.nItems = static_cast<int>(items.size());
    t.pItems = items.data();
    FieldDialog d{std::move(fields)};
    const INT_PTR rc = DialogBoxIndirectParamA(nullptr, &t, hParent, FieldProc, reinterpret_cast<LPARAM>(&d));
    // A dialog that could not be created returns 0 or -1 and so counts as cancelled.
    return rc == 1 ? 1 : 2;
}

// a flag shown as 0/1 while the dialog runs
struct Flag {
    // A reference, so Back changes the caller's word, which has to outlive the Flag.
    uint32_t &flags;
    uint32_t bit;
    int32_t v;
    Flag(uint32_t &f, uint32_t b) : flags(f), bit(b), v((f & b) ? 1 : 0) {}
    // To be called after OK. It rewrites its own bit in the current word, so several Flags on one
    // word can be put back in turn.
    void Back() { flags = v ? (flags | bit) : (flags & ~bit); }
};

} // namespace

int OptionDialog(HWND hParent, YORLCAPTUREOPTION &o) {
    // The dialog edits a copy, so a cancel leaves o as it was.
    YORLCAPTUREOPTION e = o;
    // Field points to signed numbers, so the unsigned modifiers go through a local and are copied
    // back after OK.
    int32_t mods = static_cast<int32_t>(e.uHotKeyModifiers);
    const int rc = RunFields(hParent, "Capture Options",
                             {{"Hot key", &e.nHotKey, 0, 255},
                              {"Modifiers", &mods, 0, 7},
                              {"Cancel key", &e.nCancelKey, 0, 255},
                              {"Delay (ms)", &e.nDelay, 0, 60999},
                              {"Count", &e.nCount, 0, 120},
                              {"Interval (ms)", &e.nInterval, 0, 60999}});
    if (rc != 1) return rc;
    e.uHotKeyModifiers = static_cast<uint32_t>(mods);
    o = e;
    return 1;
}

int AreaDialog(HWND hParent, YORLCAPTUREAREAOPTION &a) {
    YORLCAPTUREAREAOPTION e = a;
    // The zoom is shown as a plain number, shifted down from its place in the flags. A stored 0
    // appears as 0, and OK then waits for a number from 1 to 15.
    int32_t zoom = static_cast<int32_t>((e.uFlags & CAPTURE_AREA_ZOOM_MASK) >> CAPTURE_AREA_ZOOM_SHIFT);
    Flag region(e.uFlags, CAPTURE_AREA_BITMAP_WITH_REGION), info(e.uFlags, CAPTURE_AREA_SHOW_INFOWINDOW);
    int32_t cross = e.hDrawCursor == CAPTURE_AREA_CROSSLINES_CURSOR ? 1 : 0;
    const int rc = RunFields(hParent, "Capture Area Options",
                             {{"Area type", &e.nAreaType, 1, 6},
                              {"Fill pattern", &e.nFillPattern, 0, 6},
                              {"Line style", &e.nLineStyle, 0, 4},
                              {"Ellipse width", &e.nEllipseWidth, 0, 10000},
                              {"Ellipse height", &e.nEllipseHeight, 0, 10000},
                              {"Zoom factor", &zoom, 1, 15},
                              {"With region", &region.v, 0, 1},
                              {"Info window", &info.v, 0, 1},
                              {"Cross lines", &cross, 0, 1}});
    if (rc != 1) return rc;
    region.Back(), info.Back();
    // The old zoom bits are cleared first, otherwise they would mix with the new number.
    e.uFlags = (e.uFlags & ~CAPTURE_AREA_ZOOM_MASK) | static_cast<uint32_t>(zoom) << CAPTURE_AREA_ZOOM_SHIFT;
    // With the switch at 0 just the cross lines marker is removed; another cursor set by the
    // caller stays.
    if (cross) e.hDrawCursor = CAPTURE_AREA_CROSSLINES_CURSOR;
    else if (e.hDrawCursor == CAPTURE_AREA_CROSSLINES_CURSOR) e.hDrawCursor = nullptr;
    a = e;
    return 1;
}

int ObjectDialog(HWND hParent, YORLCAPTUREOBJECTOPTION &o) {
    YORLCAPTUREOBJECTOPTION e = o;
    Flag invert(e.uFlags, CAPTURE_OBJECT_INVERT), keys(e.uFlags, CAPTURE_OBJECT_ENABLE_KEYBOARD);
    const int rc = RunFields(hParent, "Capture Object Options",
                             {{"Invert", &invert.v, 0, 1}, {"Keyboard", &keys.v, 0, 1}, {"Border width", &e.nBorderWidth, 0, 100}});
    if (rc != 1) return rc;
    invert.Back(), keys.Back();
    o = e;
    return 1;
}

namespace {
// The list is borrowed from the caller of ResourceDialog; chosen is an index into it and stays -1
// until OK.
struct ListDialog {
    const std::vector<ResourceChoice> *all;
    int chosen = -1;
};

INT_PTR ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto *d = reinterpret_cast<ListDialog *>(GetPropA(h, "YxScrDialog"));
    switch (msg) {
    case WM_INITDIALOG: {
        d = reinterpret_cast<ListDialog *>(lp);
        SetPropA(h, "YxScrDialog", reinterpret_cast<HANDLE>(d));
        // Indexed by the resource type, so type 2 is shown as "Bitmap"; c.type has to lie within 0
        // to 4.
        static const char *const kind[] = {"", "Bitmap", "Icon", "", "Cursor"};
        for (const ResourceChoice &c : *d->all) {
            const std::string text = std::string(kind[c.type]) + " " + c.label;
            // The list box has no sort style, so row numbers equal indices into all. With
            // LBS_SORT, chosen would name the wrong resource.
            SendDlgItemMessageA(h, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        if (!d->all->empty()) SendDlgItemMessageA(h, kList, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK && d) {
            const LRESULT sel = SendDlgItemMessageA(h, kList, LB_GETCURSEL, 0, 0);
            // LB_GETCURSEL gives -1 when no row is selected, as in an empty list; the dialog then
            // stays open.
            if (sel < 0 || static_cast<size_t>(sel) >= d->all->size()) return TRUE;
            d->chosen = static_cast<int>(sel);
            RemovePropA(h, "YxScrDialog");
            EndDialog(h, 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            RemovePropA(h, "YxScrDialog");
            EndDialog(h, 2);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}
} // namespace

int ResourceDialog(const std::vector<ResourceChoice> &all, int, COLORREF &, int &chosen) {
    const YxDialogItem items[] = {
        {WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 7, 146, 100, kList, "LISTBOX", nullptr, nullptr},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 40, 112, 50, 14, IDOK, "BUTTON", "OK", nullptr},
        {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 100, 112, 50, 14, IDCANCEL, "BUTTON", "Cancel", nullptr},
    };
    YxDialogTemplate t{};
    t.style = DS_MODALFRAME | WS_CAPTION | WS_POPUP | WS_VISIBLE;
    t.cx = 160, t.cy = 133;
    t.pszTitle = "Capture From File";
    t.nItems = 3;
    t.pItems = items;
    ListDialog d{&all};
    const INT_PTR rc = DialogBoxIndirectParamA(nullptr, &t, nullptr, ListProc, reinterpret_cast<LPARAM>(&d));
    // chosen is written on success alone, so a cancel leaves the caller's index as it was.
    if (rc != 1 || d.chosen < 0) return 2;
    chosen = d.chosen;
    return 1;
}

} // namespace yx::scr
