// Scale units: coordinates and sizes that clients give in the unit their
// ScaleMode chooses, converted to bitmap pixels and back against a small
// record of scale settings (the Raster object's, or a control's own).
#pragma once

#include <yx/yxcom.h>

namespace yxcom {

enum ScaleModeValue : LONG {
    kScaleUser = 0,
    kScaleTwip = 1,
    kScalePoint = 2,
    kScalePixel = 3,
    kScaleChar = 4,
    kScaleInch = 5,
    kScaleMm = 6,
    kScaleCm = 7,
};

struct ScaleSettings {
    LONG scaleMode = kScalePixel;
    float scaleLeft = 0, scaleTop = 0, scaleWidth = 0, scaleHeight = 0;
    LONG clientX = 100, clientY = 100; // pixels that ScaleWidth and ScaleHeight describe
};

enum class Axis { X, Y };

// Without a device context the screen's is taken around the conversion;
// pixel mode consults none.
double PixelsToScale(const ScaleSettings &s, double pixels, HDC dc, bool size, Axis axis);
float PixelsToScaleLeft(const ScaleSettings &s, LONG pixels, HDC dc = nullptr);
float PixelsToScaleTop(const ScaleSettings &s, LONG pixels, HDC dc = nullptr);
float PixelsToScaleWidth(const ScaleSettings &s, LONG pixels, HDC dc = nullptr);
float PixelsToScaleHeight(const ScaleSettings &s, LONG pixels, HDC dc = nullptr);

double ScaleToPixelsFloat(const ScaleSettings &s, double value, HDC dc, bool size, Axis axis);

// Where a conversion overflows: the COM error information it sets names
// this class as its source.
struct ScaleErrorSource {
    const CLSID *clsid;
    const IID *iid;
};
// Truncated toward zero. A value beyond the 32-bit range once rounded to
// single precision (a zero ScaleWidth or ScaleHeight among them) sets the
// overflow error information, tells *overflow (may be null) and gives 0;
// the member goes on.
LONG ScaleToPixelsConverted(const ScaleSettings &s, float value, bool size, Axis axis, HDC dc,
                            const ScaleErrorSource &err, bool *overflow);
// Pixels, the common case, truncate at once when they fit.
inline LONG ScaleToPixels(const ScaleSettings &s, float value, bool size, Axis axis, HDC dc,
                          const ScaleErrorSource &err, bool *overflow = nullptr) {
    if (s.scaleMode == kScalePixel && value > -2147483648.0f && value < 2147483648.0f) {
        if (overflow) *overflow = false;
        return static_cast<LONG>(value);
    }
    return ScaleToPixelsConverted(s, value, size, axis, dc, err, overflow);
}
// Left and top as positions, right and bottom as the positions of the
// ceilings of left + width and top + height; normalised.
RECT ScaleRectToPixels(const ScaleSettings &s, float left, float top, float width, float height, HDC dc,
                       const ScaleErrorSource &err, bool *overflow = nullptr);

// A Raster's scale settings, read before an object converts in its units
// (Raster: anything with IYorlRaster's getters; Mode: its ScaleMode type).
// A getter that fails leaves its field as it was.
template <class Mode, class Raster> void ReadRasterScale(Raster *r, ScaleSettings *s) {
    Mode mode{};
    if (SUCCEEDED(r->get_ScaleMode(&mode))) s->scaleMode = mode;
    r->get_ScaleLeft(&s->scaleLeft);
    r->get_ScaleTop(&s->scaleTop);
    r->get_ScaleWidth(&s->scaleWidth);
    r->get_ScaleHeight(&s->scaleHeight);
    r->get_ClientX(&s->clientX);
    r->get_ClientY(&s->clientY);
}

} // namespace yxcom
