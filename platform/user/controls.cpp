// The static and button controls, and what every control shares: fonts,
// colours asked of the parent, notifications.
#include "controls.h"

#include <yx/yxcommctl.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace yx::plat {
namespace {

// Window property that holds the font handle given by WM_SETFONT. With no property set,
// ControlFont yields null and drawing keeps whatever font the device context already has.
constexpr const char *kFontProp = "YxCtlFont";
// Used by static controls only; a button keeps its image in its Button record instead.
constexpr const char *kImageProp = "YxCtlImage";

template <class T>
HGDIOBJ Obj(T h) {
    return reinterpret_cast<HGDIOBJ>(h);
}

// The reported length only sizes the buffer. The final resize cuts at the first NUL, so the string
// ends where the copied text really ends, even if that is shorter than announced.
std::string TextOf(HWND h) {
    const int n = static_cast<int>(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0));
    std::string s(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    GetWindowTextA(h, s.data(), n + 1);
    s.resize(strlen(s.c_str()));
    return s;
}

// Draws a bitmap centred in r.
void DrawImage(HDC dc, HBITMAP bm, const RECT &r, int shift) {
    BITMAP info{};
    if (!bm) return;
    // The handle's kind is not passed in: GetObjectA failing on it as a bitmap is what sends it
    // down the icon path.
    if (!GetObjectA(Obj(bm), sizeof info, &info)) {
        // an icon (IMAGE_ICON): centred at its own size
        ICONINFO ii{};
        if (!GetIconInfo(reinterpret_cast<HICON>(bm), &ii)) return;
        GetObjectA(Obj(ii.hbmMask), sizeof info, &info);
        // An icon without a colour bitmap stacks its two masks in one bitmap, so a mask 64 high
        // means an icon 32 high. GetIconInfo hands over fresh bitmaps, which have to be deleted
        // here or they leak at each paint.
        if (ii.hbmColor) DeleteObject(Obj(ii.hbmColor));
        else info.bmHeight /= 2;
        DeleteObject(Obj(ii.hbmMask));
        DrawIconEx(dc, r.left + (r.right - r.left - info.bmWidth) / 2 + shift,
                   r.top + (r.bottom - r.top - info.bmHeight) / 2 + shift, reinterpret_cast<HICON>(bm), 0, 0, 0, nullptr,
                   DI_NORMAL);
        return;
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, Obj(bm));
    // A 32 wide bitmap in a rectangle from 0 to 100 starts at 34, or at 35 with the shift of 1
    // that a pressed button uses. An image larger than r gets a negative offset and overhangs both
    // sides.
    const int x = r.left + (r.right - r.left - info.bmWidth) / 2 + shift;
    const int y = r.top + (r.bottom - r.top - info.bmHeight) / 2 + shift;
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory context before that is deleted. It still belongs to
    // whoever set it, so it is not deleted here.
    SelectObject(mem, old);
    DeleteDC(mem);
}

// Text of a control in its font and the colour its state gives.
void DrawLabel(HWND h, HDC dc, const std::string &text, RECT r, UINT fmt) {
    HFONT f = ControlFont(h);
    HGDIOBJ oldFont = f ? SelectObject(dc, Obj(f)) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // Only the disabled colour is set here. An enabled control keeps the text colour left in dc by
    // ControlBrush or by the parent's answer, so ControlBrush has to run before this.
    if (!Enabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, fmt);
    if (oldFont) SelectObject(dc, oldFont);
}

// Measures in the control's own font and puts the previous one back. The zeroed tm makes the
// result 0 if the metrics can't be read.
int TextHeight(HWND h, HDC dc) {
    HFONT f = ControlFont(h);
    HGDIOBJ old = f ? SelectObject(dc, Obj(f)) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    return tm.tmHeight;
}

// ---- static ------------------------------------------------------------------

void PaintStatic(HWND h, HDC dc) {
    RECT c;
    GetClientRect(h, &c);
    const DWORD style = StyleOf(h);
    const DWORD type = style & SS_TYPEMASK;
    // Asked before the type is looked at, so the parent gets WM_CTLCOLORSTATIC even for the frames
    // and rectangles that don't use the brush. The call also sets the text colour DrawLabel relies
    // on.
    HBRUSH br = ControlBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    switch (type) {
    case SS_BLACKRECT: FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: FillRect(dc, &c, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: FrameRect(dc, &c, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_ETCHEDHORZ: DrawEdge(dc, &c, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &c, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &c, EDGE_ETCHED, BF_RECT); return;
    case SS_OWNERDRAW: {
        // The parent draws the whole control: nothing is filled beforehand, and it receives the
        // live device context and the full client rectangle.
        DRAWITEMSTRUCT dis{ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(h)), 0, ODA_DRAWENTIRE,
                           Enabled(h) ? 0u : static_cast<UINT>(ODS_DISABLED), h, dc, c, 0};
        SendMessageA(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    default: break;
    }
    FillRect(dc, &c, br);
    // BF_ADJUST shrinks c to the inside of the edge, so the image or text that follows can't cover
    // it.
    if (style & SS_SUNKEN) DrawEdge(dc, &c, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    if (type == SS_BITMAP || type == SS_ICON) {
        DrawImage(dc, reinterpret_cast<HBITMAP>(GetPropA(h, kImageProp)), c, 0);
        return;
    }
    UINT fmt = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    // Only the three plain alignments wrap. Any other type that reaches this point is drawn
    // left-aligned without word breaks.
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) fmt |= DT_WORDBREAK;
    if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
    // DT_VCENTER has an effect only together with DT_SINGLELINE, so centring vertically gives up
    // the wrapping chosen above.
    if (style & SS_CENTERIMAGE) fmt |= DT_SINGLELINE | DT_VCENTER;
    DrawLabel(h, dc, TextOf(h), c, fmt);
}

LRESULT StaticProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            PaintStatic(h, dc);
            EndPaint(h, &ps);
        }
        return 0;
    }
    // Claims the erase as done; the background is painted during WM_PAINT, which avoids a flash
    // between the two.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        // The default procedure stores the text first, because the repaint reads it back through
        // TextOf.
        const LRESULT r = DefWindowProcA(h, m, w, l);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        SetControlFont(h, reinterpret_cast<HFONT>(w));
        if (l) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(h));
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETIMAGE: {
        // The previous handle goes back to the sender, who may want to free it; the control itself
        // never deletes an image. A null l just clears the property.
        HANDLE old = RemovePropA(h, kImageProp);
        if (l) SetPropA(h, kImageProp, reinterpret_cast<HANDLE>(l));
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(GetPropA(h, kImageProp));
    case WM_LBUTTONDOWN:
        if (StyleOf(h) & SS_NOTIFY) NotifyParent(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (StyleOf(h) & SS_NOTIFY) NotifyParent(h, STN_DBLCLK);
        return 0;
    default: return DefWindowProcA(h, m, w, l);
    }
}

// ---- buttons -----------------------------------------------------------------

struct Button {
    // One of 0, 1 or 2 (unchecked, checked, indeterminate), which fits the two low bits that
    // StateBits leaves for it.
    UINT check = BST_UNCHECKED;
    bool pushed = false;   // shown pressed
    // Set by the mouse only. The space key and BM_SETSTATE set pushed alone, so mouse moves and
    // button releases don't disturb a press made that way.
    bool tracking = false; // the left button went down on it
    bool focus = false;
    // Borrowed from the sender of BM_SETIMAGE and never deleted here.
    HANDLE image = nullptr;
};
StateMap<Button> &Buttons() {
    // Allocated once and never freed, so windows torn down while the process exits still find a
    // live map. In this code a record from Make is used directly, while one from Get is tested for
    // null first.
    static auto *m = new StateMap<Button>;
    return *m;
}

// The type is a number within the mask, not a set of flags, so it has to be compared with ==
// rather than tested bit by bit.
DWORD TypeOf(HWND h) { return StyleOf(h) & BS_TYPEMASK; }

bool IsPush(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON; }
bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

UINT StateBits(const Button &b) {
    // The parts don't overlap: a checked, pressed and focused button gives 1 + 4 + 8 = 13.
    return b.check | (b.pushed ? BST_PUSHED : 0u) | (b.focus ? BST_FOCUS : 0u);
}

void Redraw(HWND h) { InvalidateRect(h, nullptr, TRUE); }

// The auto radio buttons of h's group: the siblings from the nearest one
// with WS_GROUP at or before h up to the next WS_GROUP.
void ClearGroup(HWND h) {
    HWND parent = GetParent(h);
    std::vector<HWND> kids;
    EnumChildWindows(parent, [](HWND c, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND> *>(p)->push_back(c);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&kids));
    // EnumChildWindows also visits grandchildren. They have to go, or a WS_GROUP inside a nested
    // window would split the group in the wrong place.
    kids.erase(std::remove_if(kids.begin(), kids.end(), [&](HWND c) { return GetParent(c) != parent; }), kids.end());
    auto at = std::find(kids.begin(), kids.end(), h);
    if (at == kids.end()) return;
    // With siblings A (WS_GROUP), B, C, D (WS_GROUP) and h = C, first walks from 2 back to 0, and
    // the loop below clears A and B and stops at D. If no sibling before h has WS_GROUP, the group
    // starts at the first child.
    size_t first = static_cast<size_t>(at - kids.begin());
    while (first > 0 && !(StyleOf(kids[first]) & WS_GROUP)) --first;
    for (size_t i = first; i < kids.size(); ++i) {
        // The first entry is exempt, since it normally carries the WS_GROUP that opens this very
        // group.
        if (i > first && (StyleOf(kids[i]) & WS_GROUP)) break;
        if (kids[i] == h) continue;
        char cls[16] = {};
        GetClassNameA(kids[i], cls, sizeof cls);
        // Class names ignore case, hence strcasecmp. BM_SETCHECK only changes the mark and sends
        // no BN_CLICKED, so clearing siblings neither notifies the parent nor comes back into
        // Click.
        if (strcasecmp(cls, "BUTTON") == 0 && TypeOf(kids[i]) == BS_AUTORADIOBUTTON)
            SendMessageA(kids[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Shared end of a mouse click, the space key and BM_CLICK. The mark changes before BN_CLICKED goes
// out, so a parent that asks for the check state in its handler sees the new value. Types without
// an automatic mark only notify.
void Click(HWND h) {
    std::shared_ptr<Button> b = Buttons().Make(h);
    switch (TypeOf(h)) {
    case BS_AUTOCHECKBOX: b->check = b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
    // Cycles 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: b->check = (b->check + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
        b->check = BST_CHECKED;
        ClearGroup(h);
        break;
    default: break;
    }
    Redraw(h);
    // Kept last: the parent's handler runs inside this call and may destroy the button, so h is
    // not used afterwards.
    NotifyParent(h, BN_CLICKED);
}

void PaintBox(HDC dc, const RECT &box, DWORD type, UINT check) {
    if (IsRadio(type)) {
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        if (check == BST_CHECKED) {
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            // The inset of 4 on each side leaves a dot 5 across in the box of 13 that PaintButton
            // passes.
            Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
        }
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        return;
    }
    // DrawEdge takes a rectangle it may modify, so it gets a copy of the const box.
    RECT r = box;
    FillRect(dc, &r, GetSysColorBrush(check == BST_INDETERMINATE ? COLOR_BTNFACE : COLOR_WINDOW));
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    if (check != BST_UNCHECKED) {
        HPEN pen = CreatePen(PS_SOLID, 1, check == BST_CHECKED ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
        HGDIOBJ old = SelectObject(dc, Obj(pen));
        // a tick of three rows, down from the left and up to the right
        for (int t = 0; t < 3; ++t) {
            // For a box at 0,0 the first row runs from (3,5) through (5,7) towards (10,2); the
            // next two repeat it one and two pixels lower to thicken the tick.
            MoveToEx(dc, box.left + 3, box.top + 5 + t, nullptr);
            LineTo(dc, box.left + 5, box.top + 7 + t);
            LineTo(dc, box.left + 10, box.top + 2 + t);
        }
        // The pen must be out of the device context before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(Obj(pen));
    }
}

void PaintButton(HWND h, HDC dc) {
    std::shared_ptr<Button> b = Buttons().Make(h);
    RECT c;
    GetClientRect(h, &c);
    const DWORD style = StyleOf(h), type = style & BS_TYPEMASK;
    const std::string text = TextOf(h);
    if (type == BS_OWNERDRAW) {
        UINT state = 0;
        if (b->pushed) state |= ODS_SELECTED;
        if (b->focus) state |= ODS_FOCUS;
        if (!Enabled(h)) state |= ODS_DISABLED;
        DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(h)), 0, ODA_DRAWENTIRE, state, h, dc, c, 0};
        SendMessageA(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (type == BS_GROUPBOX) {
        FillRect(dc, &c, ControlBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
        const int th = TextHeight(h, dc);
        // The frame starts at half the caption's height, so its top line runs level with the
        // middle of the text: for a height of 16, at 8.
        RECT frame{c.left, c.top + th / 2, c.right, c.bottom};
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            RECT t{c.left + 8, c.top, c.right - 8, c.top + th};
            RECT calc = t;
            DrawTextA(dc, text.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT);
            t.right = std::min(t.right, calc.right + 2);
            // The background fill starts 2 pixels further left than the text, to leave a gap in
            // the frame line. The step is undone before the caption is drawn.
            t.left -= 2;
            FillRect(dc, &t, ControlBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
            t.left += 2;
            DrawLabel(h, dc, text, t, DT_SINGLELINE | DT_LEFT);
        }
        return;
    }
    // Check boxes and radio buttons with BS_PUSHLIKE are drawn as push buttons as well.
    const bool pushLike = IsPush(type) || (style & BS_PUSHLIKE);
    if (pushLike) {
        FillRect(dc, &c, ControlBrush(h, dc, WM_CTLCOLORBTN, COLOR_BTNFACE));
        RECT r = c;
        if (type == BS_DEFPUSHBUTTON) {
            // The default button's dark frame takes the outermost pixel, and the raised edge moves
            // in by one to leave it visible.
            FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&r, -1, -1);
        }
        // A push-like check box or radio button stays sunken for as long as it is checked, not
        // only while it is held down.
        const bool down = b->pushed || (!IsPush(type) && b->check == BST_CHECKED);
        DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
        const int shift = down ? 1 : 0;
        // Needs both the style bit and an image; with either missing the button shows its text.
        if ((style & (BS_BITMAP | BS_ICON)) && b->image) {
            DrawImage(dc, reinterpret_cast<HBITMAP>(b->image), r, shift);
        } else {
            RECT t = r;
            OffsetRect(&t, shift, shift);
            DrawLabel(h, dc, text, t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        }
        if (b->focus) {
            RECT f = c;
            // Measured from c rather than r, so the focus rectangle stays in place when the button
            // goes down or becomes the default.
            InflateRect(&f, -4, -4);
            DrawFocusRect(dc, &f);
        }
        return;
    }
    // check boxes and radio buttons: the box, then the text beside it
    FillRect(dc, &c, ControlBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
    constexpr int kBox = 13;
    const int top = c.top + (c.bottom - c.top - kBox) / 2;
    const bool right = (style & BS_LEFTTEXT) != 0;
    // In a client area 100 wide and 20 high, the box spans 0 to 13 across, starting at height 3,
    // and the text runs from 17 to 100. With BS_LEFTTEXT the box spans 87 to 100 and the text 0 to
    // 83.
    RECT box{right ? c.right - kBox : c.left, top, right ? c.right : c.left + kBox, top + kBox};
    PaintBox(dc, box, type, b->check);
    RECT t{right ? c.left : c.left + kBox + 4, c.top, right ? c.right - kBox - 4 : c.right, c.bottom};
    DrawLabel(h, dc, text, t, DT_SINGLELINE | DT_VCENTER | (right ? DT_RIGHT : DT_LEFT));
    if (b->focus) {
        RECT f = t;
        DrawTextA(dc, text.c_str(), -1, &f, DT_SINGLELINE | DT_CALCRECT);
        f.top = t.top + (t.bottom - t.top - (f.bottom - f.top)) / 2 - 1;
        f.bottom = f.top + TextHeight(h, dc) + 2;
        f.left -= 1, f.right += 1;
        DrawFocusRect(dc, &f);
    }
}

bool Inside(HWND h, LPARAM l) {
    RECT c;
    GetClientRect(h, &c);
    // The signed macros matter: while the mouse is captured, a pointer left of or above the button
    // gives negative coordinates. The right and bottom edges count as outside.
    POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    return PtInRect(&c, p) != FALSE;
}

LRESULT ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    const DWORD type = TypeOf(h);
    switch (m) {
    // The last message a window gets, so no later one can create the record again.
    case WM_NCDESTROY: Buttons().Drop(h); return DefWindowProcA(h, m, w, l);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            PaintButton(h, dc);
            EndPaint(h, &ps);
        }
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        const LRESULT r = DefWindowProcA(h, m, w, l);
        Redraw(h);
        return r;
    }
    case WM_SETFONT:
        SetControlFont(h, reinterpret_cast<HFONT>(w));
        if (l) Redraw(h);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(h));
    case WM_ENABLE: Redraw(h); return 0;
    case WM_GETDLGCODE:
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second press of a quick pair arrives as a double click. It has to count
    // as a press too, or every other fast click would be lost.
    case WM_LBUTTONDBLCLK: {
        if (type == BS_GROUPBOX || !Enabled(h)) return 0;
        std::shared_ptr<Button> b = Buttons().Make(h);
        SetFocus(h);
        // Capture brings the moves and the release here even when the pointer has left the button.
        SetCapture(h);
        b->tracking = b->pushed = true;
        Redraw(h);
        if (StyleOf(h) & BS_NOTIFY) NotifyParent(h, m == WM_LBUTTONDBLCLK ? BN_DOUBLECLICKED : BN_PUSHED);
        return 0;
    }
    case WM_MOUSEMOVE: {
        std::shared_ptr<Button> b = Buttons().Get(h);
        // The pressed look follows the pointer: it goes up when dragged off and down again on
        // return, and only a change causes a redraw.
        if (b && b->tracking && b->pushed != Inside(h, l)) {
            b->pushed = !b->pushed;
            Redraw(h);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        std::shared_ptr<Button> b = Buttons().Get(h);
        if (!b || !b->tracking) return 0;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this procedure;
        // that case then finds no press to cancel.
        b->tracking = false;
        b->pushed = false;
        ReleaseCapture();
        Redraw(h);
        // A release outside the button abandons the press without any BN_CLICKED.
        if (Inside(h, l)) Click(h);
        return 0;
    }
    case WM_CAPTURECHANGED: {
        std::shared_ptr<Button> b = Buttons().Get(h);
        // Another window taking the capture cancels the press without a click. Capture passing to
        // h itself is ignored.
        if (b && b->tracking && reinterpret_cast<HWND>(l) != h) {
            b->tracking = b->pushed = false;
            Redraw(h);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (w == VK_SPACE && Enabled(h)) {
            Buttons().Make(h)->pushed = true;
            Redraw(h);
        }
        return 0;
    case WM_KEYUP:
        if (w == VK_SPACE) {
            std::shared_ptr<Button> b = Buttons().Make(h);
            // Clicks only if the button is still shown pressed, so a space key that went down in
            // another window does nothing on release here.
            if (b->pushed) {
                b->pushed = false;
                Click(h);
            }
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Buttons().Make(h)->focus = m == WM_SETFOCUS;
        Redraw(h);
        if (StyleOf(h) & BS_NOTIFY) NotifyParent(h, m == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
        return 0;
    case BM_GETCHECK: return Buttons().Make(h)->check;
    case BM_SETCHECK: {
        std::shared_ptr<Button> b = Buttons().Make(h);
        const UINT v = static_cast<UINT>(w) & 3;
        if (IsCheck(type) || IsRadio(type) || (StyleOf(h) & BS_PUSHLIKE)) {
            // Three-state types accept 0 to 2, with 3 lowered to 2; the others turn any nonzero
            // value into 1, so 2 becomes checked. Plain push buttons never get this far. Radio
            // siblings are left alone, as only Click clears the group.
            b->check = (type == BS_3STATE || type == BS_AUTO3STATE) ? std::min(v, 2u) : (v ? BST_CHECKED : 0u);
            Redraw(h);
        }
        return 0;
    }
    case BM_GETSTATE: return StateBits(*Buttons().Make(h));
    case BM_SETSTATE: {
        std::shared_ptr<Button> b = Buttons().Make(h);
        b->pushed = w != 0;
        Redraw(h);
        return 0;
    }
    case BM_SETSTYLE:
        // The low 16 bits hold the button's own styles and are replaced whole; the high 16 are
        // window styles and stay. For example 0x50010001 with w = 0 becomes 0x50010000, turning a
        // default button into a plain one.
        SetWindowLongPtrA(h, GWL_STYLE, static_cast<LONG_PTR>((StyleOf(h) & ~0xFFFFu) | (w & 0xFFFF)));
        if (l) Redraw(h);
        return 0;
    case BM_CLICK:
        // Goes straight to Click, without the pressed look, focus or capture of a real mouse
        // click.
        if (Enabled(h) && type != BS_GROUPBOX) Click(h);
        return 0;
    case BM_SETIMAGE: {
        std::shared_ptr<Button> b = Buttons().Make(h);
        HANDLE old = b->image;
        b->image = reinterpret_cast<HANDLE>(l);
        Redraw(h);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(Buttons().Make(h)->image);
    default: return DefWindowProcA(h, m, w, l);
    }
}

ATOM Register(const char *name, WNDPROC proc, HCURSOR cursor = nullptr) {
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets other modules create these windows under their own instance handle.
    // CS_DBLCLKS is what makes the double-click cases of both procedures reachable.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = PlatformModule();
    wc.lpszClassName = name;
    wc.hCursor = cursor;
    return RegisterClassA(&wc);
}

} // namespace

// found once: every class the platform registers asks for it, and dladdr
// walks the library's symbols each time
HINSTANCE PlatformModule() {
    // StaticProc serves only as an address known to lie inside this library.
    static const HINSTANCE module = YxModuleFromAddress(reinterpret_cast<const void *>(&StaticProc));
    return module;
}

void RegisterButtonClasses() {
    Register("STATIC", StaticProc);
    Register("BUTTON", ButtonProc);
}

void EnsureControlClasses() {
    static std::once_flag once;
    // Later calls return at once, and a thread arriving during the first call waits until every
    // class is registered.
    std::call_once(once, [] {
        RegisterButtonClasses();
        RegisterEditClass();
        RegisterRichEditClass();
        RegisterListClasses();
        RegisterDialogClass();
        RegisterCommonControlClasses();
        RegisterListViewClass();
        RegisterTreeViewClass();
        RegisterTooltipClass();
        RegisterScrollBarClass();
    });
}

void NotifyParent(HWND ctl, UINT code) {
    HWND parent = GetParent(ctl);
    if (!parent) return;
    // The control id goes in the low word and the code in the high one: id 100 with
    // BN_DOUBLECLICKED (5) gives 0x00050064. The send is synchronous, so the parent has handled it
    // by the time this returns.
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(ctl), code), reinterpret_cast<LPARAM>(ctl));
}

HFONT ControlFont(HWND ctl) { return reinterpret_cast<HFONT>(GetPropA(ctl, kFontProp)); }

LRESULT NotifyParentHdr(HWND ctl, UINT code, NMHDR *hdr) {
    // Fills in the common header only. A caller whose notification carries more data can pass the
    // header at the start of a larger structure, with the rest set beforehand, and read the
    // parent's changes afterwards.
    hdr->hwndFrom = ctl;
    hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(ctl));
    hdr->code = code;
    HWND parent = GetParent(ctl);
    return parent ? SendMessageA(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

TEXTMETRICA ControlTextMetrics(HWND ctl) {
    HDC dc = GetDC(ctl);
    HFONT f = ControlFont(ctl);
    HGDIOBJ old = f ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(f)) : nullptr;
    TEXTMETRICA tm{};
    // tm starts zeroed, so a failed query gives zero metrics rather than random ones.
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(ctl, dc);
    return tm;
}

int ControlTextWidth(HWND ctl, const std::string &s) {
    HDC dc = GetDC(ctl);
    HFONT f = ControlFont(ctl);
    HGDIOBJ old = f ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(f)) : nullptr;
    SIZE sz{0, 0};
    // Measures the string as one line with every character counted, so an & that DrawTextA would
    // take as a prefix adds to the width here.
    GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &sz);
    if (old) SelectObject(dc, old);
    ReleaseDC(ctl, dc);
    return sz.cx;
}

void ControlFocusChanged(HWND ctl, UINT msg, bool *pFocus) {
    *pFocus = msg == WM_SETFOCUS;
    // The flag is written before the repaint is requested and the parent told, so both see the new
    // focus state.
    InvalidateRect(ctl, nullptr, TRUE);
    NMHDR hdr{};
    NotifyParentHdr(ctl, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &hdr);
}

void SetControlFont(HWND ctl, HFONT font) {
    // Only the handle is stored. The font stays the sender's and has to outlive its use by the
    // control.
    if (font) SetPropA(ctl, kFontProp, reinterpret_cast<HANDLE>(font));
    else RemovePropA(ctl, kFontProp);
}

HBRUSH ControlBrush(HWND ctl, HDC dc, UINT msg, int sysColour) {
    // Defaults go in first so the parent can override them while it handles the message. If it
    // returns no brush, any colours it set still stand, with the system brush as background.
    // Callers must not delete the result, which belongs to the parent or the system.
    SetTextColor(dc, GetSysColor(sysColour == COLOR_WINDOW ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(sysColour));
    if (HWND parent = GetParent(ctl)) {
        const LRESULT r = SendMessageA(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(ctl));
        if (r) return reinterpret_cast<HBRUSH>(r);
    }
    return GetSysColorBrush(sysColour);
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE)); }

bool Enabled(HWND h) {
    for (HWND w = h; w; w = GetParent(w)) {
        if (StyleOf(w) & WS_DISABLED) return false;
        // The walk ends at the first window that isn't a child, because GetParent on a popup
        // returns its owner, and a disabled owner should not grey the popup's controls. A control
        // in a disabled dialog does count as disabled.
        if (!(StyleOf(w) & WS_CHILD)) break;
    }
    return IsWindow(h) != FALSE;
}

// The classes are there before any caller's code runs.
__attribute__((constructor)) static void RegisterAtLoad() { EnsureControlClasses(); }

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return FALSE;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // Already in the requested state, so no WM_ENABLE is sent. Like the other exit, this returns
    // whether the window was disabled before, not whether the call succeeded.
    if (wasDisabled == !bEnable) return wasDisabled;
    // as the system does: the bit changes without the style messages
    w->style = bEnable ? w->style & ~WS_DISABLED : w->style | WS_DISABLED;
    // Ends a press in progress: a button losing capture drops its pressed state through
    // WM_CAPTURECHANGED. The style bit is already changed by now, so the handlers of this and of
    // WM_ENABLE see the new state.
    if (!bEnable && GetCapture() == hWnd) ReleaseCapture();
    SendMessageA(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled;
}

YXPLAT_API BOOL IsWindowEnabled(HWND hWnd) {
    // Looks at the window's own bit only, unlike Enabled, which also takes the parents into
    // account.
    return IsWindow(hWnd) && !(StyleOf(hWnd) & WS_DISABLED) ? TRUE : FALSE;
}
