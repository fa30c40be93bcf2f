// The window-level dialog with its slider and scale: the low and high level
// of a 12- or 16-bit gray bitmap and the colours of the display table.
#include "family.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>
#include <yx/yximgproc.h>

#include <algorithm>
#include <cstdlib>

namespace yxdlg {

constexpr int kWlLowEdit = 22401, kWlHighEdit = 22402, kWlHelp = 22404, kWlInside = 22405, kWlOutside = 22406,
              kWlStartSwatch = 22407, kWlEndSwatch = 22408, kWlStartButton = 22409, kWlEndButton = 22410,
              kWlPreview = 22411, kWlHighBar = 22412, kWlLowBar = 22413, kWlCursor = 22415, kWlMarker = 22417,
              kWlGroup = 22418;
constexpr const char *kSliderClass = "UVO_SLIDER_32";
constexpr const char *kScaleClass = "UVO_SCALE_32";

// The state of one dialog run. It lives on the stack of Y_DlgWindowLevel, and both child windows
// reach it through a pointer in their extra bytes. Marker positions are not kept here: the two
// scroll bars hold them in pixels of the scale, while low and high hold the exact levels. A change
// sets the level, then the bar, then calls Refresh; painting the scale fills the colour table
// again, and the preview and the final processing work from that table.
struct WindowLevel : Common {
    // Borrowed from the caller, not owned. The table is filled whenever the scale paints, so the
    // caller's array is worked on before OK is pressed.
    RGBQUAD *lut = nullptr;
    uint32_t lutLength = 0;
    COLORREF start = 0, end = 0;
    int lowBit = 0, highBit = 0;
    uint32_t low = 0, high = 0, minimum = 0, maximum = 0;
    int inside = 1;
    HWND scale = nullptr, slider = nullptr;
    // H is the scale's height in pixels and so the highest marker position. topOffset is the
    // distance from the slider's top edge down to the scale's top edge; adding it makes a marker
    // in the slider line up with its level on the scale.
    int sliderWidth = 0, sliderHeight = 0, topOffset = 0, markerWidth = 0, H = 0;
    bool dragLow = false, dragHigh = false, dragBand = false;
    // Distances in pixels from the grabbed point up to the high marker and down to the low one,
    // taken at button down and used while dragBand is set.
    int grabAbove = 0, grabBelow = 0;
    bool ready = false; // the edits' notifications wait for the slider and scale
};

namespace {

// ChooseColor needs room for 16 colours. Being static, the array carries the user's custom colours
// from one call to the next.
COLORREF g_custom[16];

// A level's position on the scale (0 at the bottom, H at the top); with no
// span between minimum and maximum every level lies at 0.
int PositionOf(const WindowLevel &r, uint32_t v) {
    // With v at or below the minimum the unsigned subtraction in the next step would give 0 or
    // wrap, so such levels end here.
    if (r.maximum <= r.minimum || r.H <= 0 || v <= r.minimum) return 0;
    // The product is formed in 64 bits because span times height can pass 32 bits. With levels 0
    // to 4095 and H = 200, level 1000 gives 200000 / 4095 = 48.
    return static_cast<int>(static_cast<uint64_t>(v - r.minimum) * static_cast<uint64_t>(r.H) / (r.maximum - r.minimum));
}

// The reverse of PositionOf, for p from 0 to H, which the callers ensure. Both directions round
// down, so a round trip can lose levels: position 48 of 200 on 0 to 4095 gives 982, although level
// 1000 also lies at 48. Position H gives the maximum exactly.
uint32_t LevelAt(const WindowLevel &r, int p) {
    if (r.H <= 0 || r.maximum <= r.minimum) return r.minimum;
    return r.minimum + static_cast<uint32_t>(static_cast<uint64_t>(r.maximum - r.minimum) * static_cast<uint64_t>(p) / r.H);
}

HWND Dlg(HWND child) { return GetParent(child); }
// The hidden state of the markers is the bar's scroll position, so painting and mouse handling
// read it from there and the bar must be set before either window is redrawn.
int LowPos(HWND dlg) { return GetScrollPos(GetDlgItem(dlg, kWlLowBar), SB_CTL); }
int HighPos(HWND dlg) { return GetScrollPos(GetDlgItem(dlg, kWlHighBar), SB_CTL); }

// Null until WM_CREATE has stored the pointer. Windows sends some messages before that one, so the
// window procedures must cope with null.
WindowLevel *Stored(HWND h) { return reinterpret_cast<WindowLevel *>(GetWindowLongPtrA(h, 0)); }

// Repaints at once, so that the picture follows a drag. It does more than draw: the scale's paint
// fills the colour table from the current levels and colours and then has the preview redrawn. The
// handles are null before WlInit makes the windows and after WM_DESTROY.
void Refresh(WindowLevel &r) {
    if (r.slider) {
        InvalidateRect(r.slider, nullptr, TRUE);
        UpdateWindow(r.slider);
    }
    if (r.scale) {
        InvalidateRect(r.scale, nullptr, FALSE);
        UpdateWindow(r.scale);
    }
}

void ShowLevel(HWND dlg, int edit, uint32_t v) {
    SetDlgItemInt(dlg, edit, v, FALSE);
    UpdateWindow(GetDlgItem(dlg, edit));
}

void Line(HDC dc, int x, int y0, int y1, COLORREF c) {
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(pen));
    MoveToEx(dc, x, y0, nullptr);
    LineTo(dc, x, y1);
    // The pen must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
}

void PaintSlider(HWND h, HDC dc, const WindowLevel &r) {
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    // The groove leaves topOffset free at both ends, where the markers at the extreme positions
    // still need room.
    const int mid = c.right / 2, top = c.top + r.topOffset, bottom = c.bottom - r.topOffset;
    Line(dc, mid - 1, top, bottom, RGB(0x5C, 0x5C, 0x5C));
    Line(dc, mid, top, bottom, RGB(0, 0, 0));
    Line(dc, mid + 1, top, bottom, RGB(0x80, 0x80, 0x80));
    Line(dc, mid + 2, top, bottom, RGB(0xFF, 0xFF, 0xFF));
    HBITMAP marker = LoadBitmapA(Module(), MAKEINTRESOURCEA(kWlMarker));
    if (!marker) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(marker));
    HWND dlg = Dlg(h);
    // The marker picture is 35 by 9 pixels, so 17 to the left and 4 up put its centre on the
    // groove at the marker's position. Positions count upwards and window rows downwards, hence H
    // - pos.
    for (int pos : {LowPos(dlg), HighPos(dlg)}) BitBlt(dc, mid - 17, r.H - pos + r.topOffset - 4, 35, 9, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(reinterpret_cast<HGDIOBJ>(marker));
}

// Moves the markers to new positions: levels, edits, bars, then the slider
// and the scale drawn again.
void MoveMarkers(HWND dlg, WindowLevel &r, int lowPos, int highPos) {
    // Positions are compared, not levels. A marker that stays where it is keeps its exact typed
    // level, which a trip through LevelAt would round.
    const bool lowMoved = lowPos != LowPos(dlg), highMoved = highPos != HighPos(dlg);
    if (!lowMoved && !highMoved) return;
    if (highMoved) {
        r.high = LevelAt(r, highPos);
        SetScrollPos(GetDlgItem(dlg, kWlHighBar), SB_CTL, highPos, FALSE);
    }
    if (lowMoved) {
        r.low = LevelAt(r, lowPos);
        SetScrollPos(GetDlgItem(dlg, kWlLowBar), SB_CTL, lowPos, FALSE);
    }
    // Both levels are already stored at this point. Setting an edit's text sends EN_CHANGE, which
    // leads to OnLevelEdit; there the value equals the stored level and nothing more happens. With
    // the old low level still in place, a band moved far down would show a high level that fails
    // the range check.
    if (highMoved) ShowLevel(dlg, kWlHighEdit, r.high);
    if (lowMoved) ShowLevel(dlg, kWlLowEdit, r.low);
    Refresh(r);
}

// Handles button down, button up and move for the slider. y is counted from the top of the scale,
// so a position is H - y. A move without a drag merely chooses the cursor: up-down arrows within 3
// pixels of a marker, the band cursor between the markers, otherwise the arrow.
void SliderMouse(HWND h, WindowLevel &r, UINT m, int px, int py) {
    HWND dlg = Dlg(h);
    const int H = r.H;
    const int lowPos = LowPos(dlg), highPos = HighPos(dlg);
    const int yLow = H - lowPos, yHigh = H - highPos;
    int y = py - r.topOffset;
    if (m == WM_LBUTTONDOWN) {
        // The capture keeps moves and the button release coming here when the pointer leaves the
        // narrow slider.
        SetCapture(h);
        // The high marker is tested first, so it is the one taken when both lie at the same place.
        if (std::abs(y - yHigh) <= 3) r.dragHigh = true;
        else if (std::abs(y - yLow) <= 3) r.dragLow = true;
        else if (y >= yHigh && y <= yLow) {
            r.dragBand = true;
            r.grabAbove = y - yHigh;
            r.grabBelow = yLow - y;
        }
        return;
    }
    if (m == WM_LBUTTONUP) {
        ReleaseCapture();
        r.dragLow = r.dragHigh = r.dragBand = false;
        return;
    }
    // WM_MOUSEMOVE
    const bool outside = px < 0 || py < 0 || px >= r.sliderWidth || py >= r.sliderHeight;
    // Under capture the coordinates can be negative or past the edges. A band drag ignores such
    // moves, while a marker drag goes on with y limited, so pulling out over the top takes the
    // marker to position H.
    if (outside) {
        if (r.dragBand) return;
        y = std::clamp(y, 0, std::max(0, r.sliderHeight - 1));
    }
    if (y < 0) return;
    if (r.dragHigh && y > H + 11) return;
    if (r.dragHigh || (!r.dragBand && std::abs(y - yHigh) <= 3)) {
        SetCursor(LoadCursorA(nullptr, IDC_SIZENS));
        if (!r.dragHigh) return;
        const int nh = std::clamp(H - y, 0, H);
        // A high marker pulled below the low one takes it along, which keeps low at or below high.
        // With H = 200 and low at 50, y = 160 gives 40 for both.
        MoveMarkers(dlg, r, std::min(lowPos, nh), nh);
    } else if (r.dragLow || (!r.dragBand && std::abs(y - yLow) <= 3)) {
        SetCursor(LoadCursorA(nullptr, IDC_SIZENS));
        if (!r.dragLow) return;
        const int nl = std::clamp(H - y, 0, H);
        MoveMarkers(dlg, r, nl, std::max(highPos, nl));
    } else if (r.dragBand || (y >= yHigh && y <= yLow)) {
        SetCursor(LoadCursorA(Module(), MAKEINTRESOURCEA(kWlCursor)));
        if (!r.dragBand) return;
        // Both ends keep their distance from the pointer. With H = 200 and markers at 50 and 120,
        // a grab at y = 100 stores 20 above and 50 below; a move to y = 90 gives 130 and 60. At
        // the ends of the scale the band is squeezed, and it widens again on the way back because
        // the stored distances do not change.
        const int nh = std::clamp(H - (y - r.grabAbove), 0, H);
        const int nl = std::max(0, H - (y + r.grabBelow));
        MoveMarkers(dlg, r, nl, nh);
    } else {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    }
}

} // namespace

// Fills rc with n bands from the top colour to the bottom colour.
int Ramp(HDC dc, const RECT &rc, COLORREF top, COLORREF bottom, int n) {
    const int h = rc.bottom - rc.top;
    // Two bands are the least possible, as the mixing divides by n - 1.
    if (n < 2 || n > 256 || rc.right <= rc.left || h <= 0) return YX_ERR_PARAMETER;
    for (int i = 0; i < n; ++i) {
        // Runs from b at i = 0 to a at i = n - 1. From 255 to 0 in 256 bands, i = 1 gives 254.
        auto mix = [&](int b, int a) { return b + (a - b) * i / (n - 1); };
        const COLORREF c = RGB(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
                               mix(GetBValue(top), GetBValue(bottom)));
        // A band's bottom is worked out by the same formula as the next one's top, so rounding
        // leaves no gaps.
        const RECT band{rc.left, rc.top + h * i / n, rc.right, rc.top + h * (i + 1) / n};
        // With fewer rows than bands some bands are empty. For h = 100 and n = 256, bands 0 and 1
        // have no height and band 2 covers the first row.
        if (band.bottom <= band.top) continue;
        HBRUSH brush = CreateSolidBrush(c);
        if (!brush) return YX_ERR_NO_MEMORY;
        FillRect(dc, &band, brush);
        DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    }
    return YX_OK;
}

int BandFill(HDC dc, const RECT &rc, COLORREF c) {
    if (!dc) return YX_ERR_PARAMETER;
    HBRUSH brush = CreateSolidBrush(c);
    if (!brush) return YX_ERR_NO_MEMORY;
    FillRect(dc, &rc, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    return YX_OK;
}

namespace {

void PaintScale(HWND h, HDC dc, WindowLevel &r) {
    HWND dlg = Dlg(h);
    const int lowPos = LowPos(dlg), highPos = HighPos(dlg);
    // The table comes first, since the preview asked for at the end is drawn through it.
    Y_WindowLevelFillLUT(r.lut, r.lutLength, r.start, r.end, r.low, r.high, static_cast<uint32_t>(r.lowBit),
                         static_cast<uint32_t>(r.highBit), r.minimum, r.maximum, static_cast<uint32_t>(r.inside));
    RECT c;
    GetClientRect(h, &c);
    // The three rectangles share their edges and together cover rows 0 to H, the whole window.
    // When both markers coincide the middle one is empty and Ramp returns without drawing.
    const RECT above{0, 0, c.right, r.H - highPos}, window{0, r.H - highPos, c.right, r.H - lowPos},
        below{0, r.H - lowPos, c.right, r.H};
    // With inside set, the chosen colours fill the window between the levels and white and black
    // lie outside it. Otherwise the chosen colours lie outside and the gray ramp fills the window.
    if (r.inside) {
        BandFill(dc, above, RGB(255, 255, 255));
        Ramp(dc, window, r.end, r.start, 256);
        BandFill(dc, below, RGB(0, 0, 0));
    } else {
        BandFill(dc, above, r.end);
        Ramp(dc, window, RGB(255, 255, 255), RGB(0, 0, 0), 256);
        BandFill(dc, below, r.start);
    }
    Redraw(dlg, kWlPreview);
}

LRESULT CALLBACK ScaleProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CREATE) {
        auto *cs = reinterpret_cast<const CREATESTRUCTA *>(l);
        // Returning -1 makes CreateWindowEx fail, which WlInit sees as a null handle.
        if (!cs || !cs->lpCreateParams) return -1;
        SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return 0;
    }
    WindowLevel *r = Stored(h);
    if (m == WM_PAINT && r) {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            PaintScale(h, dc, *r);
            EndPaint(h, &ps);
        }
        return 0;
    }
    // PaintScale covers the whole client area, so erasing first would only cause flicker.
    if (m == WM_ERASEBKGND) return 1;
    return DefWindowProcA(h, m, w, l);
}

} // namespace

} // namespace yxdlg

using namespace yxdlg;

YX_API LRESULT CALLBACK SliderWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CREATE) {
        auto *cs = reinterpret_cast<const CREATESTRUCTA *>(lParam);
        if (!cs || !cs->lpCreateParams) return -1;
        auto *r = static_cast<WindowLevel *>(cs->lpCreateParams);
        SetWindowLongPtrA(hWnd, 0, reinterpret_cast<LONG_PTR>(r));
        r->dragLow = r->dragHigh = r->dragBand = false;
        return 0;
    }
    WindowLevel *r = Stored(hWnd);
    if (!r) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(hWnd, &ps)) {
            PaintSlider(hWnd, dc, *r);
            EndPaint(hWnd, &ps);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
        SliderMouse(hWnd, *r, uMsg, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    default: return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

namespace yxdlg {
namespace {

// Gives a control's rectangle in the dialog's client coordinates, the ones in which CreateWindowEx
// places a child.
RECT ChildRect(HWND dlg, int id) {
    RECT r{};
    HWND c = GetDlgItem(dlg, id);
    GetWindowRect(c, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dlg, &a);
    ScreenToClient(dlg, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

bool RegisterClasses() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = SliderWndProc;
    // Room for the WindowLevel pointer that WM_CREATE stores; the scale's class keeps this setting
    // because the same structure is used again.
    wc.cbWndExtra = sizeof(void *);
    wc.hInstance = Module();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = kSliderClass;
    const bool a = RegisterClassA(&wc) != 0;
    wc.lpfnWndProc = ScaleProc;
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kScaleClass;
    const bool b = RegisterClassA(&wc) != 0;
    return a && b;
}

void UnregisterClasses() {
    UnregisterClassA(kSliderClass, Module());
    UnregisterClassA(kScaleClass, Module());
}

void WlInit(HWND h, WindowLevel &r) {
    const Label labels[] = {{kWlGroup, 37},   {22419, 38}, {kWlInside, 39},      {kWlOutside, 40},
                            {22420, 41},      {kWlEndButton, 42}, {kWlStartButton, 43}};
    InitDialog(h, &r, 36, labels, 7, kWlHelp, r.help != nullptr, kWlPreview, (r.flags & DLG_WL_SHOWPREVIEW) != 0);
    if (r.flags & DLG_WL_95CONTEXTHELP) AddContextHelp(h);
    CheckRadioButton(h, kWlInside, kWlOutside, kWlInside);
    // Setting the two edits sends EN_CHANGE, which must not reach OnLevelEdit yet.
    r.ready = false;
    SetDlgItemInt(h, kWlLowEdit, r.low, FALSE);
    SetDlgItemInt(h, kWlHighEdit, r.high, FALSE);
    RegisterClasses();
    const RECT hi = ChildRect(h, kWlHighEdit), lo = ChildRect(h, kWlLowEdit), group = ChildRect(h, kWlGroup);
    // The scale fills the gap between the two edits. With the high edit at 20 to 40 and the low
    // edit at 246 to 266 it starts at 42 and is 200 high; the slider runs between the edits'
    // middles, from 30 to 256, and topOffset is 12.
    const int scaleTop = hi.bottom + 2, scaleHeight = lo.top - 4 - scaleTop;
    r.scale = CreateWindowExA(0, kScaleClass, "UVO_SCALE", WS_CHILD | WS_VISIBLE, hi.left, scaleTop, hi.right - hi.left,
                              scaleHeight, h, nullptr, Module(), &r);
    r.H = scaleHeight;
    const int sliderTop = hi.top + (hi.bottom - hi.top) / 2;
    const int sliderBottom = lo.top + (lo.bottom - lo.top) / 2;
    r.sliderWidth = group.right - hi.right - (hi.left - group.left) - 2;
    r.sliderHeight = sliderBottom - sliderTop;
    r.markerWidth = hi.right - hi.left;
    r.topOffset = scaleTop - sliderTop;
    // the bars hold the positions before the slider and the scale first paint
    for (int bar : {kWlLowBar, kWlHighBar}) SetScrollRange(GetDlgItem(h, bar), SB_CTL, 0, std::max(r.H, 0), FALSE);
    // The ranges had to be set before this, as a scroll bar limits its position to its range.
    SetScrollPos(GetDlgItem(h, kWlLowBar), SB_CTL, PositionOf(r, r.low), FALSE);
    SetScrollPos(GetDlgItem(h, kWlHighBar), SB_CTL, PositionOf(r, r.high), FALSE);
    r.slider = CreateWindowExA(0, kSliderClass, "UVO_SLIDER", WS_CHILD | WS_VISIBLE, hi.right + 4, sliderTop,
                               r.sliderWidth, r.sliderHeight, h, nullptr, Module(), &r);
    // Checked after both attempts; WM_DESTROY then removes whichever window was made.
    if (!r.scale || !r.slider || r.H <= 0) {
        Fail(h, r, YX_ERR_DLG_CREATE);
        return;
    }
    r.ready = true;
    if (r.flags & DLG_WL_SHOWPREVIEW) StartPreview(h, r, kWlPreview, 400, true);
}

// Takes a typed level at once if it is a number within its limits: low from the minimum to high,
// high from low to the maximum. Otherwise the old level stays in force and the text is left alone,
// so the user can pass through unfinished values such as an empty box.
void OnLevelEdit(HWND h, WindowLevel &r, bool isLow) {
    BOOL ok = FALSE;
    const uint32_t v = GetDlgItemInt(h, isLow ? kWlLowEdit : kWlHighEdit, &ok, FALSE);
    const uint32_t lo = isLow ? r.minimum : r.low, hi = isLow ? r.high : r.maximum;
    if (!ok || v < lo || v > hi) {
        SetFocus(GetDlgItem(h, isLow ? kWlLowEdit : kWlHighEdit));
        return;
    }
    uint32_t &level = isLow ? r.low : r.high;
    if (v == level) return;
    level = v;
    SetScrollPos(GetDlgItem(h, isLow ? kWlLowBar : kWlHighBar), SB_CTL, PositionOf(r, v), TRUE);
    Refresh(r);
}

void ChooseColour(HWND h, WindowLevel &r, bool start) {
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = h;
    cc.rgbResult = start ? r.start : r.end;
    cc.lpCustColors = g_custom;
    cc.Flags = CC_RGBINIT;
    if (!ChooseColorA(&cc)) return;
    (start ? r.start : r.end) = cc.rgbResult;
    Refresh(r);
    Redraw(h, start ? kWlStartSwatch : kWlEndSwatch);
}

void WlOk(HWND h, WindowLevel &r) {
    BOOL ok = FALSE;
    const uint32_t low = GetDlgItemInt(h, kWlLowEdit, &ok, FALSE);
    // The boxes are read again because one may still show a value that OnLevelEdit did not take.
    if (!ok || low < r.minimum || low > r.high) return Refuse(h, kWlLowEdit);
    const uint32_t high = GetDlgItemInt(h, kWlHighEdit, &ok, FALSE);
    if (!ok || high < low || high > r.maximum) return Refuse(h, kWlHighEdit);
    r.low = low, r.high = high;
    r.result = YX_OK;
    if (r.flags & DLG_WL_AUTOPROCESS)
        r.result = Waiting([&] { return Y_WindowLevel(r.bitmap, r.lowBit, r.highBit, r.lut, r.lutLength, 1); });
    EndDialog(h, IDOK);
}

INT_PTR WindowLevelMessage(HWND h, WindowLevel *r, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        switch (id) {
        case IDOK: WlOk(h, *r); break;
        case IDCANCEL:
            Cancel(h, *r);
            break;
        case kWlHelp: OnHelpButton(*r); break;
        case kWlLowEdit:
        case kWlHighEdit:
            if (code == EN_CHANGE && r->ready) OnLevelEdit(h, *r, id == kWlLowEdit);
            break;
        case kWlInside:
        case kWlOutside:
            if (code != BN_CLICKED) break;
            CheckRadioButton(h, kWlInside, kWlOutside, id);
            r->inside = id == kWlInside ? 1 : 0;
            // The markers do not depend on this choice, so the scale alone is painted, which also
            // fills the table and redraws the preview.
            if (r->scale) {
                InvalidateRect(r->scale, nullptr, FALSE);
                UpdateWindow(r->scale);
            }
            break;
        case kWlStartSwatch:
        case kWlStartButton:
            if (code == BN_CLICKED) ChooseColour(h, *r, true);
            break;
        case kWlEndSwatch:
        case kWlEndButton:
            if (code == BN_CLICKED) ChooseColour(h, *r, false);
            break;
        default: break;
        }
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto *d = reinterpret_cast<const DRAWITEMSTRUCT *>(l);
        if (r->cancelled || !d) return TRUE;
        const int id = static_cast<int>(w);
        if (id == kWlStartSwatch || id == kWlEndSwatch) {
            ColorSwatch(d->hDC, d->rcItem, id == kWlStartSwatch ? r->start : r->end);
            if (d->itemState & ODS_FOCUS) FocusFrame(d->hDC, d->rcItem);
        } else if (id == kWlPreview) {
            // The preview goes through the same bits and table as the real picture in WlOk.
            PaintPreview(h, *r, d, [r](struct_YORL_Bitmap *b) {
                return Y_WindowLevel(b, r->lowBit, r->highBit, r->lut, r->lutLength, 0);
            });
        }
        return TRUE;
    }
    case WM_DESTROY:
        // The children go first, since a window class cannot be unregistered while a window of it
        // exists.
        if (r->slider) DestroyWindow(r->slider);
        if (r->scale) DestroyWindow(r->scale);
        r->slider = r->scale = nullptr;
        UnregisterClasses();
        return FALSE;
    default: return FALSE;
    }
}

} // namespace
} // namespace yxdlg

YX_API int Y_DlgWindowLevel(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, RGBQUAD *pLUT, uint32_t uLUTLength,
                            int nLowBit, int nHighBit, uint32_t *puLowLevel, uint32_t *puHighLevel, COLORREF *pcrStart,
                            COLORREF *pcrEnd, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!pLUT || !puLowLevel || !puHighLevel || !pcrStart || !pcrEnd) return YX_ERR_PARAMETER;
    if (!pBitmap) return YX_ERR_BITMAP;
    const int bpp = pBitmap->nBitsPerPixel;
    if (bpp != 12 && bpp != 16) return YX_ERR_BPP;
    if (pBitmap->nOrder != ORDER_GRAY) return YX_ERR_PARAMETER;
    if (nLowBit < 0) nLowBit = 0;
    if (nHighBit > bpp - 1) return YX_ERR_PARAMETER;
    // -1 stands for the topmost bit, 11 or 15 by the bitmap's depth.
    if (nHighBit == -1) nHighBit = bpp - 1;
    uint32_t mn = 0, mx = 0;
    if (Allocated(pBitmap)) Y_GetMinMaxVal(pBitmap, &mn, &mx);
    // Limits noted in the bitmap, when not zero, take precedence over those found in its pixels.
    if (pBitmap->nMinVal) mn = static_cast<uint32_t>(pBitmap->nMinVal);
    if (pBitmap->nMaxVal) mx = static_cast<uint32_t>(pBitmap->nMaxVal);
    // Keeps the limits within the table: a maximum of 5000 with 4096 entries becomes 4095. An
    // empty table gives 0 rather than a wrapped value.
    const uint32_t top = uLUTLength ? uLUTLength - 1 : 0;
    if (mn >= uLUTLength) mn = top;
    if (mx >= uLUTLength) mx = top;
    uint32_t high = *puHighLevel, low = *puLowLevel;
    if (high > mx) high = mx;
    // A high level of at least 1 lets high - 1 below stay clear of wrapping. With limits 100 and
    // 4000, low 5000 and high 9000 become 3999 and 4000, while low 50 and high 60 both become 100.
    if (high == 0) high = 1;
    if (low > high) low = high - 1;
    else if (low < mn) low = mn;
    if (high < low) high = low;
    *puLowLevel = low, *puHighLevel = high;
    // These checks come after the levels were written back, so a call refused here has already
    // adjusted the caller's values.
    if ((uFlags & DLG_WL_AUTOPROCESS) && !Allocated(pBitmap)) return YX_ERR_BITMAP;
    if ((uFlags & DLG_WL_SHOWPREVIEW) && !Allocated(pBitmap)) return YX_ERR_BITMAP;
    WindowLevel r;
    r.bitmap = pBitmap;
    r.flags = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.helpCode = DLG_HELP_WINDOWLEVEL;
    r.lut = pLUT;
    r.lutLength = uLUTLength;
    r.start = *pcrStart, r.end = *pcrEnd;
    r.lowBit = nLowBit, r.highBit = nHighBit;
    r.low = low, r.high = high;
    r.minimum = mn, r.maximum = mx;
    // Levels and colours are copied back whatever status the dialog ends with.
    const int st = RunDialog(hWndOwner, 22400, DialogProc<WindowLevel, WlInit, WindowLevelMessage>, r);
    *puLowLevel = r.low, *puHighLevel = r.high;
    *pcrStart = r.start, *pcrEnd = r.end;
    return st;
} YX_CATCH(-1)
