// View geometry: scale units, the automatic rectangles, the centring rule and
// point conversions.
#include "viewcore.h"

#include "fileio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace yxview {
namespace {

// Pixels per unit of the unit modes as the reciprocals single precision gives.
double UnitFactor(int mode, bool vertical) {
    // The values are units per inch: ScaleToPixels divides by them and PixelsToScale multiplies.
    // At 96 ppi, 1440 units of mode 1 are 96 pixels. Callers handle mode 3 themselves and pass 1
    // to 7 otherwise, so the 0 of the default is not used as a divisor.
    switch (mode) {
    case 1: return 1440.0;
    case 2: return 72.0;
    case 4: return vertical ? 6.0 : 12.0;
    case 5: return 1.0;
    // 25.4 and 2.54 rounded to single precision, as the comment above says; the exact decimals
    // would shift results slightly.
    case 6: return 25.399999618530273;
    case 7: return 2.5399999618530273;
    default: return 0.0;
    }
}

bool SameRect(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int ClampToInt(double v) { return YxSatFromDouble(v, nullptr); }

void Normalise(RECT &r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
}

// Takes the computed rectangle z but keeps what the mask marks in r: 1 left, 2 top, 4 width, 8
// height. With mask 5, r from 10 to 60 across and z from 0 to 200, z is first shifted to 10 to
// 210, then cut to the old width of 50: 10 to 60.
void Honour(RECT &r, int &mask, const RECT &z) {
    if (!mask) {
        r = z;
        return;
    }
    const RECT old = r;
    r = z;
    // The position comes before the sizes, because right and bottom are counted from the final
    // left and top.
    if (mask & 1) YxSatOffsetRect(&r, YxSatSub(old.left, r.left), 0);
    if (mask & 2) YxSatOffsetRect(&r, 0, YxSatSub(old.top, r.top));
    if (mask & 4) r.right = YxSatAdd(r.left, YxSatWidth(&old));
    if (mask & 8) r.bottom = YxSatAdd(r.top, YxSatLong(std::llabs(static_cast<long long>(old.bottom) - old.top)));
    // A kept edge counts for one computation; the next one takes z whole unless the mask is set
    // again.
    mask = 0;
}

} // namespace

ViewCore::~ViewCore() {
    if (palette) DeleteObject(reinterpret_cast<HGDIOBJ>(palette));
}

int ViewCore::ScreenPpi(bool vertical) const {
    HDC screen = GetDC(nullptr);
    // 96 also stands in for a resolution of 0 or less, so the result can be used as a divisor.
    if (!screen) return 96;
    const int d = GetDeviceCaps(screen, vertical ? LOGPIXELSY : LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return d > 0 ? d : 96;
}

// Mode 3 is pixels already, the other modes from 1 to 7 go through the screen's resolution, and
// the rest use the user's own scale, where refW or refH pixels match ScaleWidth or ScaleHeight
// units.
int ViewCore::ScaleToPixels(double v, bool size, bool vertical) {
    double r;
    const int mode = f.ScaleMode;
    if (mode == 3) {
        r = v;
    } else if (mode >= 1 && mode <= 7) {
        r = ScreenPpi(vertical) * v * (1.0 / UnitFactor(mode, vertical));
    } else {
        const double R = vertical ? refH : refW;
        const double S = vertical ? f.ScaleHeight : f.ScaleWidth;
        // A scale without extent has no pixels per unit; the host is told and 0 returned instead
        // of dividing.
        if (S == 0) {
            m_host.ViewOverflow();
            return 0;
        }
        // A size is rounded up and ignores the origin, a position is taken from it. With refW 200,
        // ScaleWidth 100 and ScaleLeft 10, position 30 is (30 - 10) * 200 / 100 = 40 pixels.
        r = size ? std::ceil(R / S * v) : (v - (vertical ? f.ScaleTop : f.ScaleLeft)) * R / S;
    }
    if (!std::isfinite(r)) {
        m_host.ViewOverflow();
        return 0;
    }
    // A value that is too large is reported, but unlike the cases above it is still converted and
    // not replaced by 0.
    if (r > 2147483648.0 || r < -2147483648.0) m_host.ViewOverflow();
    return YxSatFromSingle(r, nullptr);
}

double ViewCore::PixelsToScale(double p, bool size, bool vertical) {
    const int mode = f.ScaleMode;
    double r;
    if (mode == 3) {
        r = p;
    } else if (mode >= 1 && mode <= 7) {
        r = p * UnitFactor(mode, vertical) / ScreenPpi(vertical);
    } else {
        const double R = vertical ? refH : refW;
        const double S = vertical ? f.ScaleHeight : f.ScaleWidth;
        if (R == 0) {
            m_host.ViewOverflow();
            return 0;
        }
        // The reverse of ScaleToPixels: pixel 40 with refW 200, ScaleWidth 100 and ScaleLeft 10 is
        // 100 / 200 * 40 + 10 = 30.
        r = S / R * p + (size ? 0.0 : (vertical ? f.ScaleTop : f.ScaleLeft));
    }
    if (!std::isfinite(r)) {
        m_host.ViewOverflow();
        return 0;
    }
    // a huge user scale can put the value beyond single precision: infinity
    return YxSatToSingle(r);
}

SIZE ViewCore::ClientSizeWithBars() const {
    if (HWND h = m_host.ViewWindow()) {
        RECT rc{};
        GetClientRect(h, &rc);
        SIZE s{YxSatWidth(&rc), YxSatHeight(&rc)};
        const LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
        // GetClientRect leaves the scroll bars out. Their size is added back so that the result
        // does not change when a bar appears or goes.
        if (style & WS_VSCROLL) s.cx += GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL) s.cy += GetSystemMetrics(SM_CYHSCROLL);
        return s;
    }
    return m_host.ViewExtent();
}

SIZE ViewCore::InnerClientSize() const {
    SIZE s;
    if (HWND w = m_host.ViewWindow()) {
        RECT rc{};
        GetClientRect(w, &rc);
        s = SIZE{rc.right, rc.bottom};
    } else {
        s = m_host.ViewExtent(); // the size of a control without a window has no bars
    }
    // Here the bars stay excluded and the frame is taken off both sides; a control smaller than
    // its frame gives 0, not a negative size.
    return SIZE{std::max<LONG>(0, s.cx - 2 * frameWidth), std::max<LONG>(0, s.cy - 2 * frameWidth)};
}

void ViewCore::RecomputeScale() {
    const SIZE c = ClientSizeWithBars();
    // The first call has no reference size yet; without one PixelsToScale would report an overflow
    // in a user scale.
    if (refW == 0) refW = c.cx;
    if (refH == 0) refH = c.cy;
    f.ScaleLeft = static_cast<FLOAT>(PixelsToScale(0, false, false));
    f.ScaleTop = static_cast<FLOAT>(PixelsToScale(0, false, true));
    // refW and refH still hold the old size here and must be replaced after the four conversions.
    // In a user scale of 100 units on 200 pixels, growing to 300 gives 100 / 200 * 300 = 150
    // units, so a unit keeps its pixels.
    f.ScaleWidth = static_cast<FLOAT>(PixelsToScale(c.cx, true, false));
    f.ScaleHeight = static_cast<FLOAT>(PixelsToScale(c.cy, true, true));
    refW = c.cx;
    refH = c.cy;
    m_host.ViewScaleRecomputed();
}

SIZE ViewCore::BitmapViewSize(bool useDpi) const {
    if (!Allocated()) return SIZE{0, 0};
    const struct_YORL_Bitmap *b = Bitmap();
    const bool turned = yxcom::TurnedPerspective(b->nViewPerspective);
    SIZE s{turned ? b->nHeight : b->nWidth, turned ? b->nWidth : b->nHeight};
    if (useDpi) {
        // 600 pixels at 300 dpi are 192 on a 96 ppi screen. A missing resolution counts as 1, as
        // MulDiv cannot divide by 0.
        s.cx = MulDiv(s.cx, ScreenPpi(false), std::max(b->nXResolution, 1));
        s.cy = MulDiv(s.cy, ScreenPpi(true), std::max(b->nYResolution, 1));
    }
    return s;
}

void ViewCore::KeepCentre(RECT &z) {
    // the old rectangle may hold any edges a script gave it
    const RECT old = rect[kDst];
    const LONG ow = YxSatWidth(&old), oh = YxSatHeight(&old);
    // An empty old rectangle has no centre to keep, so z stays as the caller made it.
    if (ow <= 0 || oh <= 0) return;
    const int fw = frameWidth;
    const SIZE c = ClientSizeWithBars();
    LONG cw = c.cx - 2 * fw, ch = c.cy - 2 * fw;
    const LONG zw = YxSatWidth(&z), zh = YxSatHeight(&z);
    if (f.AutoScroll) {
        // Room for the bars is taken off before the centre is computed. The second test sees the
        // height already cut by the first, so one bar can bring on the other.
        if (zw > cw) ch -= GetSystemMetrics(SM_CYHSCROLL);
        if (zh > ch) cw -= GetSystemMetrics(SM_CXVSCROLL);
    }
    const LONG cx = (cw + fw) / 2, cy = (ch + fw) / 2;
    // The centre's distance from the old left edge is scaled by new width over old. With centre
    // 200, old left -100 and the width going from 800 to 1600, that is 200 - 300 * 1600 / 800 =
    // -400.
    LONG left = YxSatSub(cx, YxSatMulDiv(YxSatSub(cx, old.left), zw, ow));
    LONG top = YxSatSub(cy, YxSatMulDiv(YxSatSub(cy, old.top), zh, oh));
    // Closes gaps at the sides without pushing the near edge past 0. With room 400, frame 0, edge
    // -300 and size 600 the far side ends at 300, so the edge moves by min(300, 100) to -200.
    auto clamp = [](LONG &edge, LONG size, LONG room, LONG frame) {
        const LONG far = YxSatAdd(edge, size);
        if (edge > 0) edge = 0;
        else if (edge < 0 && far < room - frame) edge = YxSatAdd(edge, std::min(YxSatNeg(edge), YxSatSub(room - frame, far)));
    };
    clamp(left, zw, cw, fw);
    clamp(top, zh, ch, fw);
    z = RECT{left, top, YxSatAdd(left, zw), YxSatAdd(top, zh)};
}

void ViewCore::AutoRects(bool resized, const RECT *client, bool keepCentre) {
    if (!f.AutoSetRects) return;
    if (!Allocated()) {
        // Without a bitmap there is nothing to place; the masks are left alone and apply once one
        // is there.
        for (RECT &r : rect) r = RECT{0, 0, 0, 0};
        return;
    }
    const SIZE b = BitmapViewSize(f.PaintSizeUseDPI != 0);
    // Both serve as divisors below, so a side scaled down to 0 counts as 1.
    const LONG bw = std::max<LONG>(b.cx, 1), bh = std::max<LONG>(b.cy, 1);
    RECT C;
    if (client) {
        C = *client;
    } else {
        const SIZE s = ClientSizeWithBars();
        C = RECT{0, 0, s.cx, s.cy};
    }
    const LONG cw = YxSatWidth(&C), ch = YxSatHeight(&C);
    RECT z{0, 0, 0, 0};
    bool setDst = true;
    double zoom = f.PaintZoomFactor;
    switch (f.PaintSizeMode) {
    case 0:
        if (resized) {
            // In this mode a resize changes nothing about the destination, so it and its clip keep
            // their place, and their masks stay pending.
            setDst = false;
        } else {
            z = RECT{0, 0, bw, bh};
            if (keepCentre) KeepCentre(z);
            YxSatOffsetRect(&z, C.left, C.top);
        }
        zoom = 100;
        break;
    case 1:
        z = C;
        // The picture is stretched to the client area, so no single zoom is right; the smaller of
        // the two is reported. A bitmap of 800 by 400 in 400 by 300 gives 50.
        zoom = cw < MulDiv(ch, bw, bh) ? 100.0 * cw / bw : 100.0 * ch / bh;
        break;
    case 2: {
        z = C;
        z.bottom = z.top + MulDiv(cw, bh, bw);
        const int sbw = GetSystemMetrics(SM_CXVSCROLL);
        // A picture taller than the client area will need a vertical bar, so the width is fitted
        // again without the bar's part.
        if (YxSatHeight(&z) > ch && f.AutoScroll && sbw < cw) {
            z = RECT{0, 0, cw - sbw, MulDiv(cw - sbw, bh, bw)};
            // The narrower picture may now be too low to need a bar, so it is fitted to the
            // height. A bitmap of 400 by 310 in 400 by 300 with a bar of 17 becomes 383 by 297,
            // then 387 by 300.
            if (z.bottom < ch) z = RECT{0, 0, MulDiv(ch, bw, bh), ch};
            YxSatOffsetRect(&z, C.left, C.top);
        }
        zoom = 100.0 * (YxSatWidth(&z)) / bw;
        break;
    }
    case 3:
        // The width limits when the client area is narrower than the bitmap would be at full
        // height; otherwise the height does. Either way the whole bitmap fits.
        if (cw < MulDiv(ch, bw, bh)) {
            z = RECT{0, 0, cw, MulDiv(cw, bh, bw)};
            zoom = 100.0 * cw / bw;
        } else {
            z = RECT{0, 0, MulDiv(ch, bw, bh), ch};
            zoom = 100.0 * ch / bh;
        }
        YxSatOffsetRect(&z, C.left, C.top);
        break;
    default: {
        const double zf = f.PaintZoomFactor;
        z = RECT{0, 0, ClampToInt(zf * bw * 0.01 + 0.5), ClampToInt(zf * bh * 0.01 + 0.5)};
        // Centred before the client offset is added, since KeepCentre works from the origin.
        if (keepCentre) KeepCentre(z);
        YxSatOffsetRect(&z, C.left, C.top);
        break;
    }
    }
    // Mode 4 takes the factor as its input. The others write back what they arrived at, so a later
    // switch to mode 4 starts from the size last shown.
    if (f.PaintSizeMode != 4) f.PaintZoomFactor = static_cast<FLOAT>(zoom);
    if (setDst) {
        Honour(rect[kDst], mask[kDst], z);
        Honour(rect[kDstClip], mask[kDstClip], z);
    }
    // The source rectangles count bitmap pixels, so the resolution correction used for the
    // destination must stay out.
    const SIZE plain = BitmapViewSize(false);
    const RECT s{0, 0, plain.cx, plain.cy};
    Honour(rect[kSrc], mask[kSrc], s);
    Honour(rect[kSrcClip], mask[kSrcClip], s);
}

FLOAT ViewCore::RectEdge(int kind, int edge) {
    const RECT &r = rect[kind];
    switch (edge) {
    case 0: return static_cast<FLOAT>(PixelsToScale(r.left, false, false));
    case 1: return static_cast<FLOAT>(PixelsToScale(r.top, false, true));
    case 2: return static_cast<FLOAT>(PixelsToScale(static_cast<double>(r.right) - r.left, true, false));
    default: return static_cast<FLOAT>(PixelsToScale(static_cast<double>(r.bottom) - r.top, true, true));
    }
}

void ViewCore::PutRectEdge(RECT &r, int edge, FLOAT v) {
    switch (edge) {
    case 0: {
        // The size is saved before the edge changes, so putting left moves the rectangle: 10 to 60
        // with left put to 30 becomes 30 to 80. Width and height move the far edge alone.
        const LONG w = YxSatWidth(&r);
        r.left = ScaleToPixels(v, false, false);
        r.right = YxSatAdd(r.left, w);
        break;
    }
    case 1: {
        const LONG h = YxSatHeight(&r);
        r.top = ScaleToPixels(v, false, true);
        r.bottom = YxSatAdd(r.top, h);
        break;
    }
    case 2: r.right = YxSatAdd(r.left, ScaleToPixels(v, true, false)); break;
    default: r.bottom = YxSatAdd(r.top, ScaleToPixels(v, true, true)); break;
    }
}

RECT ViewCore::ScaledRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h) {
    RECT rc;
    rc.left = ScaleToPixels(l, false, false);
    rc.top = ScaleToPixels(t, false, true);
    // The far edge is rounded up in scale units and converted as a position, not a size. In mode
    // 3, left 1.25 and width 2.5 add up to 3.75 and end at 4.
    rc.right = ScaleToPixels(std::ceil(static_cast<float>(l + w)), false, false);
    rc.bottom = ScaleToPixels(std::ceil(static_cast<float>(t + h)), false, true);
    // A negative width or height puts the edges in reverse order; they are swapped here.
    Normalise(rc);
    return rc;
}

int ViewCore::ConvertPoint(bool toBitmap, FLOAT x, FLOAT y, int bitmapStatus) {
    const int px = ScaleToPixels(x, false, false), py = ScaleToPixels(y, false, true);
    // Cleared before the checks, so a failed call leaves (0, 0) and not the previous point. The
    // conversions above run first and report an overflow even when the bitmap status is bad.
    convX = convY = 0;
    if (bitmapStatus != 1) return bitmapStatus;
    const RECT &d = rect[kDst], &s = rect[kSrc];
    const double dw = static_cast<double>(d.right) - d.left, sw = static_cast<double>(s.right) - s.left;
    const double dh = std::fabs(static_cast<double>(d.bottom) - d.top);
    const double sh = std::fabs(static_cast<double>(s.bottom) - s.top);
    if (dw == 0 || sw == 0 || dh == 0 || sh == 0) return -13;
    if (toBitmap) {
        // With a destination from 10, 200 wide, and a source from 0, 100 wide, pixel 60 is (60 -
        // 10) / 2 = column 25. The other direction gives 2 * 25 + 10 = 60.
        convX = ClampToInt(std::trunc((static_cast<double>(px) - d.left) / (dw / sw) + s.left));
        convY = ClampToInt(std::trunc((static_cast<double>(py) - d.top) / (dh / sh) + s.top));
    } else {
        convX = ClampToInt(std::trunc(dw / sw * (static_cast<double>(px) - s.left) + d.left));
        convY = ClampToInt(std::trunc(dh / sh * (static_cast<double>(py) - s.top) + d.top));
    }
    return 1;
}

// Enlarges or shrinks the destination so that R, given in the same coordinates, fills the view as
// far as its proportions allow and sits in the middle. The clip is scaled and shifted along with
// it.
int ViewCore::ZoomToRect(const RECT &R) {
    const LONG rw = YxSatWidth(&R), rh = YxSatHeight(&R);
    if (rw <= 0 || rh <= 0) return -13;
    const int fw = frameWidth;
    const SIZE c = ClientSizeWithBars();
    LONG w = c.cx - 2 * fw, h = c.cy - 2 * fw;
    const RECT dst = rect[kDst], clip = rect[kDstClip];
    const LONG dw = YxSatWidth(&dst), dh = YxSatHeight(&dst);
    LONG fitW = 0, fitH = 0, nw = 0, nh = 0;
    bool cutH = false, cutW = false;
    // A scroll bar takes room, which changes the fit and may call for the other bar. The cut flags
    // let each bar be taken off once, so the loop ends after three passes at the latest.
    for (;;) {
        fitW = MulDiv(h, rw, rh), fitH = h;
        if (w < fitW) fitW = w, fitH = MulDiv(w, rh, rw);
        nw = MulDiv(dw, fitW, rw), nh = MulDiv(dh, fitH, rh);
        bool again = false;
        if (f.AutoScroll) {
            if (!cutH && nw > w) h -= GetSystemMetrics(SM_CYHSCROLL), cutH = again = true;
            if (!cutW && nh > h) w -= GetSystemMetrics(SM_CXVSCROLL), cutW = again = true;
        }
        if (!again) break;
    }
    // Checked in double before the integer steps. Nothing has been stored yet, so a refusal leaves
    // the rectangles and the zoom as they were.
    const double lim = 2147483647.5;
    for (double v : {(static_cast<double>(R.left) - dst.left) * fitW / rw, (static_cast<double>(R.top) - dst.top) * fitH / rh,
                     (static_cast<double>(R.left) - clip.left) * fitW / rw, (static_cast<double>(R.top) - clip.top) * fitH / rh})
        if (v > lim || v < -lim) return -13;
    // the edges are a script's: the differences may not fit before scaling
    auto at = [&](LONG room, LONG fit, LONG from, LONG edge, LONG size) {
        // Half the spare room, less the scaled distance from the edge to R. With room and fit 400,
        // R from 100, 200 wide, and the destination at 0, the new left is 0 - 100 * 400 / 200 =
        // -200, which puts R's left side at 0.
        return YxSatSub((room - fit) / 2, YxSatMulDiv(YxSatSub(from, edge), fit, size));
    };
    RECT nd{0, 0, nw, nh};
    YxSatOffsetRect(&nd, at(w, fitW, R.left, dst.left, rw), at(h, fitH, R.top, dst.top, rh));
    RECT nc{0, 0, MulDiv(YxSatWidth(&clip), fitW, rw), MulDiv(YxSatHeight(&clip), fitH, rh)};
    YxSatOffsetRect(&nc, at(w, fitW, R.left, clip.left, rw), at(h, fitH, R.top, clip.top, rh));
    rect[kDst] = nd;
    rect[kDstClip] = nc;
    const SIZE b = BitmapViewSize(false);
    const RECT &s = rect[kSrc];
    // One zoom factor describes the result just when the source and its clip are the whole bitmap.
    // Then mode 4 takes over, 1600 pixels for 800 columns giving 200; otherwise mode and factor
    // stay.
    if (Allocated() && YxSatWidth(&s) == b.cx && YxSatHeight(&s) == b.cy && SameRect(s, rect[kSrcClip])) {
        f.PaintSizeMode = 4;
        f.PaintZoomFactor = static_cast<FLOAT>(static_cast<double>(nw) / (YxSatWidth(&s)) * 100.0);
    }
    return 1;
}

} // namespace yxview
