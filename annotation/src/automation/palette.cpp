// The palette picker: a grid of a bitmap's palette entries to choose the
// transparent colour from (template 26140).
#include "autoedit.h"

#include <algorithm>
#include <vector>

namespace yx::ann {
namespace {

// kGrid and kSample are owner-drawn buttons, and WM_DRAWITEM tells them apart by these ids.
constexpr int kGrid = 26370, kGroupColors = 26371, kRed = 26374, kGreen = 26375, kBlue = 26376, kSample = 26377,
              kGroupCurrent = 26378, kColorLabel = 26379, kRedLabel = 26380, kGreenLabel = 26381, kBlueLabel = 26382;
constexpr int kTemplate = 26140;
// CellRect, CellAt and Layout must agree on the spacing of one cell plus this gap, or clicks would
// land on other cells than the ones drawn.
constexpr int kGap = 4;

// Lives on PickPaletteColour's stack while the modal dialog runs, and is reached through the
// dialog's DWLP_USER slot. Clicks move current; result takes its value only on OK.
struct Picker {
    // Equals entries.size() and lies between 1 and 256 by the time the dialog opens.
    int count;
    std::vector<PALETTEENTRY> entries;
    int start, result;
    HPALETTE palette;
    AnnObject *automation;
    int current;
    WNDPROC gridProc;
    // grid layout in the grid button's pixels
    int columns, rows, cellW, cellH, left, top;
};

// Gives null until WM_INITDIALOG has stored the pointer, so callers that can run earlier test for
// it.
Picker *Of(HWND dlg) { return reinterpret_cast<Picker *>(GetWindowLongPtrA(dlg, DWLP_USER)); }

// Cells run row by row. With left 0, cellW 14 and 16 columns, entry 18 is column 2 of row 1 and
// starts at x = 2 * 18 = 36. Layout must have set columns first, since it is the divisor.
RECT CellRect(const Picker &p, int i) {
    const int col = i % p.columns, row = i / p.columns;
    const int x = p.left + col * (p.cellW + kGap), y = p.top + row * (p.cellH + kGap);
    return RECT{x, y, x + p.cellW, y + p.cellH};
}

// The inverse of CellRect, giving -1 for the gaps and the empty end of the last row. With cellW
// 14, an offset of 37 is column 2 (37 % 18 = 1), while 33 falls in a gap (33 % 18 = 15).
int CellAt(const Picker &p, POINT pt) {
    // Integer division rounds towards zero, so without this test a point just left of or above the
    // grid would count as column or row 0.
    if (pt.x < p.left || pt.y < p.top || p.cellW <= 0 || p.cellH <= 0) return -1;
    const int col = (pt.x - p.left) / (p.cellW + kGap), row = (pt.y - p.top) / (p.cellH + kGap);
    // A column past the last must be refused here, or row * columns + col would name a cell of the
    // next row.
    if (col >= p.columns || (pt.x - p.left) % (p.cellW + kGap) >= p.cellW) return -1;
    if ((pt.y - p.top) % (p.cellH + kGap) >= p.cellH) return -1;
    const int i = row * p.columns + col;
    return i < p.count ? i : -1;
}

void ShowValues(HWND dlg, const Picker &p) {
    const PALETTEENTRY &e = p.entries[p.current];
    SetDlgItemInt(dlg, kRed, e.peRed, FALSE);
    SetDlgItemInt(dlg, kGreen, e.peGreen, FALSE);
    SetDlgItemInt(dlg, kBlue, e.peBlue, FALSE);
}

// A rectangle of one entry inside a 3-pixel black frame, the palette realised.
void PaintEntry(HDC dc, const Picker &p, int index, const RECT &r) {
    // PALETTEINDEX colours are looked up in the palette selected into the DC, so this comes before
    // any drawing.
    HPALETTE oldPal = SelectPalette(dc, p.palette, FALSE);
    RealizePalette(dc);
    // PS_INSIDEFRAME keeps the whole pen width within r, so a frame does not spill into the gap or
    // the next cell.
    HPEN pen = CreatePen(PS_INSIDEFRAME, 3, 0x000000);
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(index));
    HGDIOBJ oldPen = SelectObject(dc, reinterpret_cast<HGDIOBJ>(pen));
    HGDIOBJ oldBrush = SelectObject(dc, reinterpret_cast<HGDIOBJ>(brush));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The old objects go back first because a pen or brush still selected into a DC must not be
    // deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
    SelectPalette(dc, oldPal, FALSE);
}

// DrawFocusRect inverts pixels, so a second call with the same current removes the rectangle. Each
// change of current therefore needs one call before it and one after.
void FocusCell(HDC dc, const Picker &p) {
    RECT r = CellRect(p, p.current);
    InflateRect(&r, -1, -1);
    SetBkColor(dc, 0xFFFFFF);
    DrawFocusRect(dc, &r);
}

// Subclasses the grid button because its click notification carries no mouse position. After a
// click is handled here, the message still goes on to the button's own procedure.
LRESULT CALLBACK GridProc(HWND grid, UINT msg, WPARAM wp, LPARAM lp) {
    HWND dlg = GetParent(grid);
    Picker *p = Of(dlg);
    if (!p) return DefWindowProcA(grid, msg, wp, lp);
    switch (msg) {
    case WM_LBUTTONDOWN: {
        // The casts keep the sign: a coordinate word of 0xFFFF is -1, not 65535.
        const POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        const int cell = CellAt(*p, pt);
        if (cell >= 0) {
            HDC dc = GetDC(grid);
            FocusCell(dc, *p); // the old rectangle drawn again goes away
            p->current = cell;
            FocusCell(dc, *p);
            ReleaseDC(grid, dc);
            InvalidateRect(GetDlgItem(dlg, kSample), nullptr, TRUE);
            ShowValues(dlg, *p);
        }
        break;
    }
    case WM_QUERYNEWPALETTE: return 1;
    case WM_PALETTECHANGED:
        // wp is the window that realised its palette. Repainting for the grid's own change would
        // realise again and could go round in circles.
        if (reinterpret_cast<HWND>(wp) != grid) InvalidateRect(grid, nullptr, TRUE);
        return 0;
    default: break;
    }
    return CallWindowProcA(p->gridProc, grid, msg, wp, lp);
}

// GetWindowRect answers in screen coordinates but MoveWindow wants the dialog's client
// coordinates, hence the conversion. Ids without a control are skipped.
void MoveBy(HWND dlg, int id, int dy, int grow) {
    HWND w = GetDlgItem(dlg, id);
    if (!w) return;
    RECT r;
    GetWindowRect(w, &r);
    POINT tl{r.left, r.top};
    ScreenToClient(dlg, &tl);
    MoveWindow(w, tl.x, tl.y + dy, r.right - r.left, r.bottom - r.top + grow, TRUE);
}

// Fits the grid's height to the number of rows and shifts everything below it. For h = 340, cellH
// is (340 - 64) / 16 = 17; 16 entries need one row of 21 pixels, so diff is -319, the lower
// controls rise by 314 and the dialog shrinks by as much.
void Layout(HWND dlg, Picker &p) {
    HWND grid = GetDlgItem(dlg, kGrid);
    RECT r;
    GetClientRect(grid, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    p.columns = p.count <= 16 ? std::max(p.count, 1) : 16;
    p.rows = (p.count + 15) / 16;
    // Sixteen gaps of 4 make the 64. The divisor stays 16 for smaller palettes too, so cells keep
    // their size and a short row is centred instead of stretched.
    p.cellW = (w - 64) / 16;
    p.cellH = (h - 64) / 16;
    const int gridW = p.columns * p.cellW + (p.columns - 1) * kGap;
    p.left = (w - gridW) / 2;
    p.top = 0;
    const int need = p.rows * (p.cellH + kGap);
    const int diff = need - h;
    if (diff == 0) return;
    MoveBy(dlg, kGrid, 0, diff);
    MoveBy(dlg, kGroupColors, 0, diff);
    for (int id : {kRed, kGreen, kBlue, kSample, kGroupCurrent, kColorLabel, kRedLabel, kGreenLabel, kBlueLabel, IDOK,
                   IDCANCEL})
        MoveBy(dlg, id, diff + 5, 0);
    RECT wr;
    GetWindowRect(dlg, &wr);
    MoveWindow(dlg, wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top + diff + 5, TRUE);
}

INT_PTR CALLBACK PickerProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        auto *p = reinterpret_cast<Picker *>(lp);
        // Stored before the grid is subclassed, because GridProc finds its data, and the procedure
        // to forward to, through this slot.
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        ShowValues(dlg, *p);
        SetChildrenFont(dlg, p->automation->kindData.automation->dialogFont);
        // Must run before the first WM_DRAWITEM that finds the Picker: until then columns is 0 and
        // CellRect would divide by it.
        Layout(dlg, *p);
        HWND grid = GetDlgItem(dlg, kGrid);
        p->gridProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GridProc)));
        SetWindowTextA(dlg, AutoText(p->automation, 239));
        const int labels[][2] = {{kGroupColors, 240}, {kGroupCurrent, 241}, {kColorLabel, 242}, {kRedLabel, 243},
                                 {kGreenLabel, 244}, {kBlueLabel, 245}, {IDOK, 246}, {IDCANCEL, 247}};
        for (const auto &l : labels) SetDlgItemTextA(dlg, l[0], AutoText(p->automation, l[1]));
        return TRUE;
    }
    case WM_DRAWITEM: {
        Picker *p = Of(dlg);
        const auto *di = reinterpret_cast<const DRAWITEMSTRUCT *>(lp);
        if (!p || !di) return FALSE;
        if (di->CtlID == static_cast<UINT>(kSample)) {
            PaintEntry(di->hDC, *p, p->current, di->rcItem);
        } else if (di->CtlID == static_cast<UINT>(kGrid)) {
            // The focus rectangle comes after all cells, since painting the current cell would
            // cover it.
            for (int i = 0; i < p->count; ++i) PaintEntry(di->hDC, *p, i, CellRect(*p, i));
            FocusCell(di->hDC, *p);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id != IDOK && id != IDCANCEL) return FALSE;
        Picker *p = Of(dlg);
        if (p) {
            if (id == IDOK) p->result = p->current;
            // The grid gets its own procedure back before the dialog ends, as the Picker holding
            // gridProc goes away with the caller's stack frame.
            SetWindowLongPtrA(GetDlgItem(dlg, kGrid), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(p->gridProc));
        }
        EndDialog(dlg, id);
        return TRUE;
    }
    default: return FALSE;
    }
}

void RegisterTemplate(HINSTANCE module) {
    const DWORD label = WS_VISIBLE | SS_LEFT, edit = WS_VISIBLE | WS_BORDER | ES_READONLY,
                group = WS_VISIBLE | BS_GROUPBOX;
    // Positions are in dialog units. The English texts are placeholders that WM_INITDIALOG
    // replaces with the automation object's texts.
    static const YxDialogItem items[] = {
        {group, 0, 7, 4, 301, 205, kGroupColors, "BUTTON", "Bitmap colors", nullptr},
        {WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 14, 16, 287, 185, kGrid, "BUTTON", nullptr, nullptr},
        {group, 0, 7, 214, 230, 74, kGroupCurrent, "BUTTON", "Current color", nullptr},
        {label, 0, 14, 228, 40, 9, kColorLabel, "STATIC", "Color:", nullptr},
        {WS_VISIBLE | BS_OWNERDRAW, 0, 14, 240, 60, 40, kSample, "BUTTON", nullptr, nullptr},
        {label, 0, 90, 230, 40, 9, kRedLabel, "STATIC", "Red:", nullptr},
        {edit, 0, 140, 228, 40, 12, kRed, "EDIT", nullptr, nullptr},
        {label, 0, 90, 248, 40, 9, kGreenLabel, "STATIC", "Green:", nullptr},
        {edit, 0, 140, 246, 40, 12, kGreen, "EDIT", nullptr, nullptr},
        {label, 0, 90, 266, 40, 9, kBlueLabel, "STATIC", "Blue:", nullptr},
        {edit, 0, 140, 264, 40, 12, kBlue, "EDIT", nullptr, nullptr},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 250, 220, 55, 14, IDOK, "BUTTON", "OK", nullptr},
        {WS_VISIBLE | WS_TABSTOP, 0, 250, 240, 55, 14, IDCANCEL, "BUTTON", "Cancel", nullptr},
    };
    static const YxDialogTemplate t = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                       0,
                                       0,
                                       0,
                                       315,
                                       293,
                                       "Choose color",
                                       8,
                                       400,
                                       "MS Sans Serif",
                                       static_cast<int>(sizeof items / sizeof items[0]),
                                       items};
    YxRegisterDialogTemplate(module, MAKEINTRESOURCEA(kTemplate), &t);
}

} // namespace

// Returns IDOK with the entry's index in *chosen. On IDCANCEL, which is also the answer for a
// palette without entries, *chosen is left alone.
INT_PTR PickPaletteColour(HWND owner, AnnObject *automation, struct_YORL_Bitmap *bitmap, COLORREF colour,
                          int *chosen) {
    Picker p{};
    p.palette = bitmap->hPalette;
    // Without a colour count the bit depth decides: 4 bits give 16 entries, and 24 bits are cut to
    // 256.
    p.count = std::min(bitmap->nColors > 0 ? bitmap->nColors : 1 << bitmap->nBitsPerPixel, 256);
    p.entries.resize(p.count);
    // The palette may hold fewer entries than asked for, so count shrinks to what was really
    // copied.
    p.count = static_cast<int>(GetPaletteEntries(p.palette, 0, p.count, p.entries.data()));
    if (p.count <= 0) return IDCANCEL;
    p.entries.resize(p.count);
    // A non-zero top byte means the low 24 bits are already an index: 0x01000005 starts at entry
    // 5. Otherwise the value is an RGB colour and the nearest entry is looked up.
    int start = (colour >> 24) ? static_cast<int>(colour & 0xFFFFFF)
                               : static_cast<int>(GetNearestPaletteIndex(p.palette, colour & 0xFFFFFF));
    // Keeps current usable as an index into entries; a failed lookup arrives as -1 and becomes 0.
    p.start = p.current = std::clamp(start, 0, p.count - 1);
    p.result = p.start;
    p.automation = automation;
    const HINSTANCE module = YxModuleFromAddress(reinterpret_cast<const void *>(&PickPaletteColour));
    RegisterTemplate(module);
    const INT_PTR r = DialogBoxParamA(module, MAKEINTRESOURCEA(kTemplate), owner, PickerProc,
                                      reinterpret_cast<LPARAM>(&p));
    if (r == IDOK) *chosen = p.result;
    return r;
}

} // namespace yx::ann
