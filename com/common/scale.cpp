// Scale units to pixels and back.
#include "scale.h"

#include "status.h"

#include <algorithm>
#include <cmath>

namespace yxcom {
namespace {

// The device's logical pixels per inch on the axis.
int DevicePpi(HDC dc, Axis axis) {
    const int index = axis == Axis::Y ? LOGPIXELSY : LOGPIXELSX;
    // The caller's device wins, so a printer DC gives the printer's resolution. Without one the
    // screen's DC is borrowed and released again, and 0 comes back when there is none to be had.
    if (dc) return GetDeviceCaps(dc, index);
    HDC screen = GetDC(nullptr);
    const int d = screen ? GetDeviceCaps(screen, index) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return d;
}

// Units per inch, pixels to scale.
double UnitsPerInch(LONG mode, Axis axis) {
    switch (mode) {
    case kScaleTwip: return 1440.0;
    case kScalePoint: return 72.0;
    // Characters are 12 to the inch across and 6 down: at 96 pixels per inch a cell is 8 wide and
    // 16 high.
    case kScaleChar: return axis == Axis::Y ? 6.0 : 12.0;
    case kScaleInch: return 1.0;
    case kScaleMm: return 25.4;
    case kScaleCm: return 2.54;
    default: return 0.0;
    }
}

// Inches per unit, scale to pixels: the single-precision constants.
double InchesPerUnit(LONG mode, Axis axis) {
    // Reciprocals of the table above, rounded to single and then widened: 1440 twips at 96 pixels
    // per inch give just over 96, so a round trip need not be exact.
    switch (mode) {
    case kScaleTwip: return 0.00069444446f;
    case kScalePoint: return 0.013888889f;
    case kScaleChar: return axis == Axis::Y ? 0.16666667f : 0.083333336f;
    case kScaleInch: return 1.0f;
    case kScaleMm: return 0.03937008f;
    case kScaleCm: return 0.39370078f;
    default: return 0.0;
    }
}

// Relies on the order of the constants. Both tables answer 0 outside these modes, so the
// conversions test this before they use them.
bool UnitMode(LONG mode) { return mode >= kScaleTwip && mode <= kScaleCm && mode != kScalePixel; }

} // namespace

double PixelsToScale(const ScaleSettings &s, double v, HDC dc, bool size, Axis axis) {
    if (s.scaleMode == kScalePixel) return v;
    if (UnitMode(s.scaleMode)) return v * UnitsPerInch(s.scaleMode, axis) / DevicePpi(dc, axis);
    const LONG c = axis == Axis::Y ? s.clientY : s.clientX;
    // A client area of no size has no ratio: the answer is 0, even for a position, without the
    // origin.
    if (c == 0) return 0;
    const double extent = axis == Axis::Y ? s.scaleHeight : s.scaleWidth;
    const double origin = axis == Axis::Y ? s.scaleTop : s.scaleLeft;
    // With extent 200, client 400 and origin 10, pixel 100 is 60 as a position and 50 as a size.
    return v * extent / c + (size ? 0.0 : origin);
}

float PixelsToScaleLeft(const ScaleSettings &s, LONG p, HDC dc) {
    return static_cast<float>(YxSatToSingle(PixelsToScale(s, p, dc, false, Axis::X)));
}
float PixelsToScaleTop(const ScaleSettings &s, LONG p, HDC dc) {
    return static_cast<float>(YxSatToSingle(PixelsToScale(s, p, dc, false, Axis::Y)));
}
float PixelsToScaleWidth(const ScaleSettings &s, LONG p, HDC dc) {
    return static_cast<float>(YxSatToSingle(PixelsToScale(s, p, dc, true, Axis::X)));
}
float PixelsToScaleHeight(const ScaleSettings &s, LONG p, HDC dc) {
    return static_cast<float>(YxSatToSingle(PixelsToScale(s, p, dc, true, Axis::Y)));
}

double ScaleToPixelsFloat(const ScaleSettings &s, double x, HDC dc, bool size, Axis axis) {
    if (s.scaleMode == kScalePixel) return x;
    if (UnitMode(s.scaleMode)) return x * DevicePpi(dc, axis) * InchesPerUnit(s.scaleMode, axis);
    const double c = axis == Axis::Y ? s.clientY : s.clientX;
    const double extent = axis == Axis::Y ? s.scaleHeight : s.scaleWidth;
    const double origin = axis == Axis::Y ? s.scaleTop : s.scaleLeft;
    // The way back: position 60 gives (60 - 10) * 400 / 200 = 100. Only a size is rounded up, so
    // 33.3 gives 67.
    return size ? std::ceil(x * c / extent) : (x - origin) * c / extent;
}

LONG ScaleToPixelsConverted(const ScaleSettings &s, float value, bool size, Axis axis, HDC dc,
                            const ScaleErrorSource &err, bool *overflow) {
    const double r = YxSatToSingle(ScaleToPixelsFloat(s, value, dc, size, axis));
    // The second test is negated so that NaN, which fails every ordered comparison, counts as
    // overflow too.
    const bool out = r > 2147483648.0 || !(r >= -2147483648.0);
    if (overflow) *overflow = out;
    if (out) {
        const std::u16string source = RegisteredProgID(err.clsid);
        YxComRaiseFor(static_cast<HRESULT>(0x800A0006u), err.iid, source.c_str(),
                      u"Overflow in converting float to long/int");
        // 0 is also a valid coordinate, so a caller needs the overflow flag to tell the two apart.
        return 0;
    }
    return YxSatFromDouble(r, nullptr);
}

RECT ScaleRectToPixels(const ScaleSettings &s, float left, float top, float width, float height, HDC dc,
                       const ScaleErrorSource &err, bool *overflow) {
    // One flag per edge, since a shared one would be overwritten by the next conversion.
    bool o[4] = {};
    RECT r;
    r.left = ScaleToPixels(s, left, false, Axis::X, dc, err, &o[0]);
    r.top = ScaleToPixels(s, top, false, Axis::Y, dc, err, &o[1]);
    // The far edge is converted as a position, so the origin is taken off once. The sum is rounded
    // up in scale units first: 1.5 + 2.25 becomes 4.
    r.right = ScaleToPixels(s, std::ceil(left + width), false, Axis::X, dc, err, &o[2]);
    r.bottom = ScaleToPixels(s, std::ceil(top + height), false, Axis::Y, dc, err, &o[3]);
    if (overflow) *overflow = o[0] || o[1] || o[2] || o[3];
    // A negative width puts right before left; the swap restores the order.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

} // namespace yxcom
