// YVectorWindow's tools: pan, rubber-band and click selection, rotation by
// dragging, the keyboard map and the scroll bars that follow the drawing.
#include "notify_internal.h"
#include "vector_internal.h"

#include <yx/classlib/vectorwindow.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

using namespace yx::classlib;

namespace {

// Turns mouse, key and scroll messages into changes of pan, selection, rotation and scroll
// position. OnToolMouse drives the drags: a press captures the mouse and stores the anchor
// m_ptLast, moves work from that anchor, and the button's release ends the capture. A finished
// rubber band goes through SelectAllObjects, which leaves its wishes in members for
// EnumObjectsCallBack to read. The scroll part keeps three things in step: the Windows scroll
// bars, the m_n...Pos and m_n...Max members, and the drawing's pan. IsAutoScrollEnabled gates the
// scroll keys and AdjustScrollBars.
constexpr double kPi = 3.1415926535;
// Recorded by EnableAutoScroll when a loaded drawing uses an engine other than VECTOR_ENGINE_GDI.
constexpr int kReserved1 = -1068;

double Radians(double degrees) { return degrees * kPi / 180.0; }
double Degrees(double radians) { return radians * 180.0 / kPi; }

using Matrix = double[3][3];

// The product is built in t and copied out last, so out may be the same matrix as a or b.
// ComposeXYZ and the rotation tools rely on this with calls such as Multiply(turn, r, r).
void Multiply(const Matrix a, const Matrix b, Matrix out) {
    Matrix t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    // The size is taken from t, a real array of nine doubles. As a parameter, out is a pointer and
    // its sizeof would be that of a pointer.
    memcpy(out, t, sizeof t);
}

// These matrices act on column vectors: a positive angle here carries the y axis towards z, RotY
// carries z towards x, and RotZ carries x towards y.
void RotX(double a, Matrix m) {
    const double c = std::cos(a), s = std::sin(a);
    const Matrix r = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
    memcpy(m, r, sizeof r);
}
void RotY(double a, Matrix m) {
    const double c = std::cos(a), s = std::sin(a);
    const Matrix r = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    memcpy(m, r, sizeof r);
}
void RotZ(double a, Matrix m) {
    const double c = std::cos(a), s = std::sin(a);
    const Matrix r = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    memcpy(m, r, sizeof r);
}

// R = Rx(x) Ry(y) Rz(z), angles in radians.
void ComposeXYZ(double x, double y, double z, Matrix out) {
    Matrix a, b, c;
    RotX(x, a), RotY(y, b), RotZ(z, c);
    Multiply(a, b, out);
    Multiply(out, c, out);
}

// The angles in degrees of an XYZ rotation.
_VECTORPOINT AnglesXYZ(const Matrix r) {
    // In Rx Ry Rz the element [0][2] is sin y. Rounding in the products can push it slightly past
    // 1, where asin would give NaN, hence the clamp. The result lies within -90 to 90, so an input
    // of (0, 100, 0) comes back as y = 80 with x and z half a turn away.
    const double y = std::asin(std::clamp(r[0][2], -1.0, 1.0));
    return _VECTORPOINT{Degrees(std::atan2(-r[1][2], r[2][2])), Degrees(y), Degrees(std::atan2(-r[0][1], r[0][0])), 0};
}

// R = Rz(z) Ry(y) Rx(x), angles in radians.
void ComposeZYX(double x, double y, double z, Matrix out) {
    Matrix a, b, c;
    RotZ(z, a), RotY(y, b), RotX(x, c);
    Multiply(a, b, out);
    Multiply(out, c, out);
}

// The angles (radians) of a ZYX rotation; wide is |cos y| of the angle
// before the product not below a thousandth.
void AnglesZYX(const Matrix r, bool wide, double &x, double &y, double &z) {
    // In Rz Ry Rx the element [2][0] is -sin y; the clamp keeps rounding from taking asin out of
    // its range.
    y = std::asin(std::clamp(-r[2][0], -1.0, 1.0));
    // Both atan2 calls of this branch use elements that carry the factor cos y. Close to zero they
    // would be little more than rounding noise, so the caller's flag decides whether they are
    // used.
    if (wide) {
        x = std::atan2(r[2][1], r[2][2]);
        z = std::atan2(r[1][0], r[0][0]);
    } else {
        x = std::atan2(r[0][1], r[0][2]);
        z = 0;
    }
}

// The halves are read as signed 16-bit values because a captured mouse reports negative
// coordinates left of or above the client area: 0xFFFB becomes -5, not 65531.
POINT Unpack(LPARAM l) { return POINT{int16_t(LOWORD(l)), int16_t(HIWORD(l))}; }

} // namespace

// ---- the mouse -------------------------------------------------------------------------

void YVectorWindow::OnToolMouse(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const POINT pt = Unpack(lParam);
    const UINT keys = UINT(wParam);
    // Windows sends a double-click message in place of the second button-down, so it has to count
    // as a press here.
    const bool press = uMsg == WM_LBUTTONDOWN || uMsg == WM_RBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK ||
                       uMsg == WM_RBUTTONDBLCLK;
    if (press) {
        const bool left = uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK;
        const bool dbl = uMsg == WM_LBUTTONDBLCLK || uMsg == WM_RBUTTONDBLCLK;
        switch (m_nToolType) {
        case VW_TOOL_PAN:
            m_ptLast = pt;
            m_bPanning = 1;
            SetCapture(m_hWnd);
            break;
        case VW_TOOL_SELECT:
            // A double click selects all objects with the left button and deselects them with the
            // right. No band is opened, so the move and the release that follow find m_bSelecting
            // at 0 and do nothing.
            if (dbl) SelectAllObjects(left ? 1 : 0, nullptr);
            else StartToolSelect(keys, left ? 1 : 0, pt);
            break;
        case VW_TOOL_ROTATE:
            if (dbl) break;
            // For a rotation the anchor stays where the press was until the release. Each move
            // recomputes the angles from it and from m_vpStartRotation, so rounding does not build
            // up over a long drag.
            m_ptLast = pt;
            m_nRotateButton = left ? 1 : 2;
            SetCurrentCursor();
            YVectorBase::GetRotation(&m_vpStartRotation);
            SetCapture(m_hWnd);
            // Rotation events stay off while the drag calls SetRotation again and again; the
            // release turns them on before its last repaint.
            EventOff(VECTOREVENT_ROTATION, 1);
            break;
        default: break;
        }
        // the press counts as a move to its point too
        uMsg = WM_MOUSEMOVE;
    }
    if (uMsg == WM_MOUSEMOVE) {
        switch (m_nToolType) {
        case VW_TOOL_PAN:
            if (m_bPanning) {
                POINT pan{0, 0};
                YVectorBase::GetPan(&pan);
                // The pan moves against the pointer: from an anchor at x = 100 to a pointer at
                // 110, pan.x drops by 10. The current pan is read afresh each time, so the anchor
                // must then advance to pt, or the same distance would be counted again on the next
                // move.
                pan.x += m_ptLast.x - pt.x;
                pan.y += m_ptLast.y - pt.y;
                SetPan(&pan);
                m_ptLast = pt;
            }
            break;
        case VW_TOOL_SELECT: ContinueToolSelect(keys, pt); break;
        case VW_TOOL_ROTATE:
            if (m_nRotateButton) {
                VectorToolRotateXYZ(LONG(lParam));
                Repaint(nullptr);
            }
            break;
        default: break;
        }
        return;
    }
    if (uMsg != WM_LBUTTONUP && uMsg != WM_RBUTTONUP) return;
    switch (m_nToolType) {
    case VW_TOOL_PAN:
        if (m_bPanning) {
            m_bPanning = 0;
            ReleaseCapture();
        }
        break;
    case VW_TOOL_SELECT: EndToolSelect(keys, uMsg == WM_LBUTTONUP ? 1 : 0, pt); break;
    case VW_TOOL_ROTATE:
        // A release without a rotation under way is ignored, which keeps ReleaseCapture and
        // EventOn paired with a press.
        if (m_nRotateButton) {
            m_nRotateButton = 0;
            ReleaseCapture();
            EventOn(VECTOREVENT_ROTATION, 1);
            Repaint(nullptr);
        }
        break;
    default: break;
    }
}

// ---- the rubber band and the selection pass ------------------------------------------

void YVectorWindow::StartToolSelect(UINT, UINT, POINT pt) {
    // a band left open is abandoned
    if (m_bSelecting) ReleaseCapture();
    m_bSelecting = 1;
    m_rcSelect = RECT{pt.x, pt.y, pt.x, pt.y};
    // Puts the first outline on the screen. ContinueToolSelect and EndToolSelect begin by drawing
    // the same rectangle again to erase it, so without this call their first erase would leave a
    // stray outline instead.
    DrawCaptureRect();
    SetCapture(m_hWnd);
}

// Erase, change, draw: the first call must still see the old corner, because drawing the same
// rectangle twice restores the pixels. The moving corner may lie left of or above the start;
// EndToolSelect puts the edges in order.
void YVectorWindow::ContinueToolSelect(UINT, POINT pt) {
    if (!m_bSelecting) return;
    DrawCaptureRect();
    m_rcSelect.right = pt.x;
    m_rcSelect.bottom = pt.y;
    DrawCaptureRect();
}

void YVectorWindow::EndToolSelect(UINT, UINT bLeft, POINT) {
    if (!m_bSelecting) return;
    DrawCaptureRect();
    m_bSelecting = 0;
    ReleaseCapture();
    // Works on a copy with ordered edges. A drag from (80, 60) to (30, 90) leaves m_rcSelect as
    // 80, 60, 30, 90 and gives the band 30, 60, 80, 90.
    RECT band = m_rcSelect;
    if (band.left > band.right) std::swap(band.left, band.right);
    if (band.top > band.bottom) std::swap(band.top, band.bottom);
    // A band without any size is a click and affects the single object hit. If nothing is hit,
    // control falls through to the pass below with the empty rectangle.
    if (band.left == band.right && band.top == band.bottom) {
        const POINT at{band.left, band.top};
        YVectorObject hit;
        if (HitTest(&at, &hit) == 1) {
            hit.SelectObject(bLeft);
            if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
            return;
        }
    }
    SelectAllObjects(bLeft, &band);
}

// Draws the band in XOR mode straight onto the window, so a second call with an unchanged
// m_rcSelect removes it. The null brush leaves the inside untouched. The callers must keep the
// calls in pairs.
void YVectorWindow::DrawCaptureRect() {
    if (!m_hWnd) return;
    HDC dc = GetDC(m_hWnd);
    if (!dc) return;
    HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, reinterpret_cast<HGDIOBJ>(pen));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int oldRop = SetROP2(dc, R2_XORPEN);
    Rectangle(dc, m_rcSelect.left, m_rcSelect.top, m_rcSelect.right, m_rcSelect.bottom);
    SetROP2(dc, oldRop);
    // The old brush and pen go back first, since GDI objects should not be deleted while selected
    // into a device context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
    ReleaseDC(m_hWnd, dc);
}

// Stores the wanted state and the optional rectangle in members, as the callback's signature has
// no room for them, then runs the enumeration. A null pInside means every enumerated object
// qualifies. The former callback setting is put back afterwards, and selection events are held off
// during the pass.
int YVectorWindow::SelectAllObjects(UINT uSelect, RECT *pInside) {
    m_bSelectValue = uSelect ? 1 : 0;
    m_bSelectInRect = pInside ? 1 : 0;
    m_rcSelectIn = pInside ? *pInside : RECT{0, 0, 0, 0};
    const UINT previous = EnableCallBack(1);
    EventOff(VECTOREVENT_SELECTOBJECT, 1);
    EnumObjects(0);
    EnableCallBack(previous);
    EventOn(VECTOREVENT_SELECTOBJECT, 1);
    return 1;
}

// Brings one object to the state wanted by SelectAllObjects. It returns 1 on every path, also for
// a null object and for one outside the rectangle.
int YVectorWindow::EnumObjectsCallBack(_VECTORHANDLE *, _VECTOROBJECT *pObject) {
    if (!pObject) return 1;
    YVectorObject object(pObject, this);
    if (m_bSelectInRect) {
        // Starts at 0, so an object is skipped if the call below leaves the value unset.
        unsigned int inside = 0;
        object.IsObjectInsideRect(&m_rcSelectIn, &inside);
        if (!inside) return 1;
    }
    unsigned int selected = 0;
    object.IsObjectSelected(&selected);
    // The reported state is reduced to 0 or 1 before the comparison, and SelectObject is called
    // just for objects whose state really differs.
    if ((selected ? 1 : 0) != m_bSelectValue) object.SelectObject(UINT(m_bSelectValue));
    return 1;
}

UINT YVectorWindow::SetSelectedOnly(UINT uSelectedOnly) {
    const UINT previous = UINT(m_bSelectedOnly);
    // The scale goes back to 1 on the change from off to on; setting the mode again while it is on
    // leaves the scale alone.
    if (uSelectedOnly && !previous) {
        const _VECTORPOINT one{1, 1, 1, 0};
        YVectorBase::SetScale(&one, nullptr, 0);
    }
    m_bSelectedOnly = int(uSelectedOnly);
    return previous;
}

UINT YVectorWindow::GetSelectedOnly() { return UINT(m_bSelectedOnly); }

// ---- rotation ------------------------------------------------------------------------------

void YVectorWindow::VectorToolRotateXYZ(LONG lPoint) {
    const POINT pt = Unpack(LPARAM(lPoint));
    _VECTORPOINT scale{1, 1, 1, 0};
    YVectorBase::GetScale(&scale);
    // One pixel is one degree divided by the scale, so a drawing shown twice as large turns half
    // as fast: 30 pixels at scale 2 give 15 degrees. The floor of 0.001 prevents a division by
    // zero.
    const double sx = scale.x > 0.001 ? scale.x : 0.001, sy = scale.y > 0.001 ? scale.y : 0.001;
    const int dx = pt.x - m_ptLast.x, dy = pt.y - m_ptLast.y;
    _VECTORPOINT angles = m_vpStartRotation;
    Matrix r, turn;
    if (m_nRotateButton == 1) {
        // Rx is the outermost factor of the XYZ order, so adding to x equals multiplying by a
        // further x turn from the left. The y turn below has no such shortcut and needs the
        // matrices.
        if (dy != 0) angles.x += dy / sx;
        if (dx != 0) {
            ComposeXYZ(Radians(angles.x), Radians(angles.y), Radians(angles.z), r);
            RotY(Radians(dx / sy), turn);
            // Multiplying from the left turns about the fixed y axis, not about the drawing's own,
            // already rotated one.
            Multiply(turn, r, r);
            angles = AnglesXYZ(r);
        }
        if (dx == 0 && dy == 0) YVectorBase::GetRotation(&angles);
    } else {
        const double cx = (m_rcViewport.right - m_rcViewport.left) / 2, cy = (m_rcViewport.bottom - m_rcViewport.top) / 2;
        // The angle swept around the centre. Screen y grows downwards, so start minus current is
        // positive anticlockwise: with the centre at (100, 100), going from (200, 100) to (100, 0)
        // gives 0 - (-90) = 90 degrees. A jump of 360 where atan2 wraps does not alter the matrix.
        const double t = std::atan2(m_ptLast.y - cy, m_ptLast.x - cx) - std::atan2(pt.y - cy, pt.x - cx);
        ComposeXYZ(Radians(angles.x), Radians(angles.y), Radians(angles.z), r);
        RotZ(t, turn);
        Multiply(turn, r, r);
        angles = AnglesXYZ(r);
    }
    angles.nRefCount = 0;
    SetRotation(&angles, nullptr, static_cast<unsigned long>(m_bSelectedOnly));
}

void YVectorWindow::VectorToolRotateZYX(LONG lPoint) {
    const POINT pt = Unpack(LPARAM(lPoint));
    const int dx = pt.x - m_ptLast.x, dy = pt.y - m_ptLast.y;
    _VECTORPOINT angles = m_vpStartRotation;
    if (m_nRotateButton == 1) {
        if (dx == 0 && dy == 0) {
            YVectorBase::GetRotation(&angles);
        } else {
            double x = Radians(angles.x), y = Radians(angles.y), z = Radians(angles.z);
            Matrix r, turn;
            ComposeZYX(x, y, z, r);
            // each turn multiplies the product so far
            auto step = [&](void (*rot)(double, Matrix), int pixels) {
                // Taken from y before the new turn. Since step writes x, y and z back, a second
                // step tests the y left by the first.
                const bool wide = std::fabs(std::cos(y)) >= 0.001;
                rot(Radians(pixels), turn);
                Multiply(turn, r, r);
                AnglesZYX(r, wide, x, y, z);
            };
            // The order matters because rotations do not commute: the vertical movement is applied
            // first, the horizontal one to its result.
            if (dy != 0) step(RotX, dy);
            if (dx != 0) step(RotY, dx);
            angles.x = Degrees(x), angles.y = Degrees(y), angles.z = Degrees(z);
        }
    } else {
        _VECTORPOINT now = m_vpStartRotation;
        YVectorBase::GetRotation(&now);
        const double cx = (m_rcViewport.right - m_rcViewport.left) / 2, cy = (m_rcViewport.bottom - m_rcViewport.top) / 2;
        const double t = std::atan2(m_ptLast.y - cy, m_ptLast.x - cx) - std::atan2(pt.y - cy, pt.x - cx);
        angles.x = now.x;
        angles.y = now.y;
        // Rz is the outermost factor of the ZYX order, so the swept angle can be added to the
        // starting z directly, with x and y taken as they now stand.
        angles.z = m_vpStartRotation.z + Degrees(t);
    }
    SetRotation(&angles, nullptr, static_cast<unsigned long>(m_bSelectedOnly));
}

void YVectorWindow::ZoomIn() {}
void YVectorWindow::ZoomOut() {}

// ---- the keyboard ----------------------------------------------------------------------------

void YVectorWindow::OnKeyDown(UINT uKey, int, UINT) {
    // GetKeyState sets the high bit while the key is held, which makes the SHORT negative.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool vert = uKey == VK_PRIOR || uKey == VK_UP || uKey == VK_NEXT || uKey == VK_DOWN;
    const bool horz = uKey == VK_HOME || uKey == VK_LEFT || uKey == VK_END || uKey == VK_RIGHT;
    // Without automatic scrolling the eight scroll keys do nothing; Delete and the two scale keys
    // still work.
    if ((vert || horz) && !IsAutoScrollEnabled()) return;
    switch (uKey) {
    case VK_PRIOR:
    case VK_UP:
        if (m_nVScrollMax != 0 && m_nVScrollPos != 0)
            OnVScroll(nullptr, uKey == VK_UP ? SB_LINEUP : ctrl ? SB_TOP : SB_PAGEUP, m_nVScrollPos);
        break;
    case VK_NEXT:
    case VK_DOWN:
        // A maximum of 0 means there is nothing to scroll, and equality means the bar is already
        // at its end.
        if (m_nVScrollMax != 0 && m_nVScrollMax != m_nVScrollPos)
            OnVScroll(nullptr, uKey == VK_DOWN ? SB_LINEDOWN : ctrl ? SB_BOTTOM : SB_PAGEDOWN, m_nVScrollPos);
        break;
    case VK_HOME:
    case VK_LEFT:
        // Home alone goes to the far left, Ctrl+Home one page
        if (m_nHScrollMax != 0 && m_nHScrollPos != 0)
            OnHScroll(nullptr, uKey == VK_LEFT ? SB_LINELEFT : ctrl ? SB_PAGELEFT : SB_LEFT, m_nHScrollPos);
        break;
    case VK_END:
    case VK_RIGHT:
        if (m_nHScrollMax != 0 && m_nHScrollMax != m_nHScrollPos)
            OnHScroll(nullptr, uKey == VK_RIGHT ? SB_LINERIGHT : ctrl ? SB_PAGERIGHT : SB_RIGHT, m_nHScrollPos);
        break;
    case VK_DELETE: {
        unsigned int selected = 0;
        // The delete call is made just when the selection query succeeds and reports a selection.
        if (IsAllocated() && YVectorBase::IsObjectSelected(&selected) == 1 && selected)
            YVectorBase::DeleteObject(VECTOR_FLAGS_SELECTED_ONLY);
        break;
    }
    case VK_ADD: ScaleIn(); break;
    case VK_SUBTRACT: ScaleOut(); break;
    default: break;
    }
}

// ---- the scroll bars ----------------------------------------------------------------------

UINT YVectorWindow::EnableAutoScroll(UINT uEnable) {
    if (!m_hWnd) {
        RecordError(kWindowNotCreated);
        return 0;
    }
    // With no drawing loaded the engine is not tested here; IsAutoScrollEnabled looks at it again
    // once there is one. The 0 returned on failure equals the answer "was off", so the recorded
    // error tells them apart.
    if (uEnable && IsAllocated() && GetEngine() != VECTOR_ENGINE_GDI) {
        RecordError(kReserved1);
        return 0;
    }
    const UINT previous = UINT(m_bAutoScroll);
    if ((uEnable ? 1u : 0u) == (previous ? 1u : 0u)) return previous;
    m_bAutoScroll = uEnable ? 1 : 0;
    if (m_bAutoScroll) AdjustScrollBars();
    else ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
    Repaint(nullptr);
    return previous;
}

// This query also changes state: finding an OpenGL or DirectX drawing clears m_bAutoScroll, and it
// stays cleared until EnableAutoScroll sets it again.
UINT YVectorWindow::IsAutoScrollEnabled() {
    int on = m_bAutoScroll;
    if (on && IsAllocated()) {
        const int engine = GetEngine();
        if (engine == VECTOR_ENGINE_OPENGL || engine == VECTOR_ENGINE_DIRECTX) on = 0;
    }
    m_bAutoScroll = on ? 1 : 0;
    return UINT(m_bAutoScroll);
}

void YVectorWindow::AdjustScrollBars() {
    if (!m_hWnd) return;
    if (!IsAutoScrollEnabled()) {
        ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
        return;
    }
    // The scroll calls below can resize the client area and so lead back here before they return;
    // the flag stops that recursion.
    if (m_bAdjustingScrollBars) return;
    m_bAdjustingScrollBars = 1;
    if (!IsAllocated()) {
        for (int bar : {SB_HORZ, SB_VERT}) {
            // An empty window gets disabled bars with the thumb in the middle, 1 of 0 to 2. When a
            // drawing arrives, the proportional rule below turns that into the centre of its
            // range: an extent of 600 gives 600 * 1 / 2 = 300.
            SetScrollRange(m_hWnd, bar, 0, 2, TRUE);
            SetScrollPos(m_hWnd, bar, 1, TRUE);
        }
        m_nHScrollMax = m_nVScrollMax = 2;
        m_nHScrollPos = m_nVScrollPos = 1;
        ShowScrollBar(m_hWnd, SB_BOTH, TRUE);
        EnableScrollBar(m_hWnd, SB_BOTH, ESB_DISABLE_BOTH);
    } else {
        EnableScrollBar(m_hWnd, SB_BOTH, ESB_ENABLE_BOTH);
        // the old position kept in proportion to the new range
        auto bar = [&](int nBar, int extent, int &pos, int &max) {
            int lo = 0, hi = 0;
            GetScrollRange(m_hWnd, nBar, &lo, &hi);
            const int p = GetScrollPos(m_hWnd, nBar);
            // With the thumb at 100 of 400 and a new extent of 800, the position becomes 200. The
            // product is taken in 64 bits so that it cannot overflow, and a bar without a range
            // starts in the middle.
            pos = hi != 0 ? int(int64_t(extent) * p / hi) : extent / 2;
            max = extent;
            SetScrollRange(m_hWnd, nBar, 0, extent, TRUE);
            SetScrollPos(m_hWnd, nBar, pos, TRUE);
        };
        // a bar that comes or goes changes the client and with it the
        // drawing's extent (the nested WM_SIZE finds the guard set): the
        // ranges are taken again for the new client, a few times at most
        for (int pass = 0; pass < 3; ++pass) {
            RECT before{0, 0, 0, 0}, after{0, 0, 0, 0};
            GetClientRect(m_hWnd, &before);
            RECT all{0, 0, 0, 0};
            YVectorBase::EnableChangeNotification(0);
            YVectorBase::GetObjectRect(&all, 0);
            YVectorBase::EnableChangeNotification(1);
            bar(SB_HORZ, int(all.right - all.left), m_nHScrollPos, m_nHScrollMax);
            bar(SB_VERT, int(all.bottom - all.top), m_nVScrollPos, m_nVScrollMax);
            GetClientRect(m_hWnd, &after);
            if (after.right == before.right && after.bottom == before.bottom) break;
        }
    }
    m_bAdjustingScrollBars = 0;
}

void YVectorWindow::OnScroll(int nBar, UINT uCode, int nPosition) {
    if (!m_hWnd) return;
    int lo = 0, hi = 0;
    GetScrollRange(m_hWnd, nBar, &lo, &hi);
    const int cur = GetScrollPos(m_hWnd, nBar);
    RECT client{0, 0, 0, 0};
    GetClientRect(m_hWnd, &client);
    // Line and page steps come from the client size, not from the drawing: a client 500 pixels
    // high gives 50 for a line and 125 for a page.
    const int extent = nBar == SB_VERT ? client.bottom - client.top : client.right - client.left;
    int next = cur;
    // The horizontal codes have the same values as the vertical ones (SB_LINELEFT is SB_LINEUP,
    // SB_LEFT is SB_TOP), so one switch serves both bars. nPosition counts for the two thumb codes
    // alone.
    switch (uCode) {
    case SB_LINEUP: next = cur - extent / 10; break;
    case SB_LINEDOWN: next = cur + extent / 10; break;
    case SB_PAGEUP: next = cur - extent / 4; break;
    case SB_PAGEDOWN: next = cur + extent / 4; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = nPosition; break;
    case SB_TOP: next = lo; break;
    case SB_BOTTOM: next = hi; break;
    default: break;
    }
    YVectorBase::EnableChangeNotification(0);
    POINT pan{0, 0};
    YVectorBase::GetPan(&pan);
    if (next != cur) {
        SetScrollPos(m_hWnd, nBar, next, TRUE);
        (nBar == SB_VERT ? m_nVScrollPos : m_nHScrollPos) = GetScrollPos(m_hWnd, nBar);
        (nBar == SB_VERT ? pan.y : pan.x) += next - cur;
        SetPan(&pan);
        InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    YVectorBase::EnableChangeNotification(1);
}

void YVectorWindow::OnHScroll(HWND, UINT uCode, int nPosition) { OnScroll(SB_HORZ, uCode, nPosition); }
void YVectorWindow::OnVScroll(HWND, UINT uCode, int nPosition) { OnScroll(SB_VERT, uCode, nPosition); }

// Moves both bars to a position and returns the distance really covered, which can be less than
// was asked for.
POINT YVectorWindow::ScrollTo(int nX, int nY) {
    POINT moved{0, 0};
    if (!m_hWnd) {
        RecordError(kWindowNotCreated);
        return moved;
    }
    auto bar = [&](int nBar, int to, int &pos, int max, LONG &delta) {
        // The target is held within the bar's range: from 550 with a maximum of 600, a request for
        // 700 moves by 50. The inner max keeps the upper bound from falling below the lower, which
        // std::clamp requires.
        to = std::clamp(to, 0, std::max(max, 0));
        if (to == pos || max <= 0) return;
        delta = to - pos;
        pos += delta;
        SetScrollPos(m_hWnd, nBar, pos, TRUE);
    };
    bar(SB_HORZ, nX, m_nHScrollPos, m_nHScrollMax, moved.x);
    bar(SB_VERT, nY, m_nVScrollPos, m_nVScrollMax, moved.y);
    if (moved.x || moved.y) {
        YVectorBase::EnableChangeNotification(0);
        POINT pan{0, 0};
        YVectorBase::GetPan(&pan);
        pan.x += moved.x;
        pan.y += moved.y;
        YVectorBase::SetPan(&pan);
        YVectorBase::EnableChangeNotification(1);
        if (m_bAutoPaint) {
            RECT uncovered{0, 0, 0, 0};
            // The visible pixels are shifted against the pan, so just the strip laid bare has to
            // be drawn. With flags of 0 the call does not invalidate that strip itself; its
            // rectangle is passed to Repaint.
            ScrollWindowEx(m_hWnd, -moved.x, -moved.y, nullptr, nullptr, nullptr, &uncovered, 0);
            Repaint(&uncovered);
        }
    }
    return moved;
}

POINT YVectorWindow::ScrollBy(int nDX, int nDY) {
    // A zero move returns before ScrollTo, so it records no error even without a window.
    if (nDX == 0 && nDY == 0) return POINT{0, 0};
    return ScrollTo(m_nHScrollPos + nDX, m_nVScrollPos + nDY);
}
