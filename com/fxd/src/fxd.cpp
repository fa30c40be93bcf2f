// The 3D draw-effect object: drawing settings kept as properties, and eight
// members that draw with them onto a device context or, permanently, onto a
// Raster's bitmap through the context the Raster lends. Plain figures and
// text are the graphics layer's; 3D shapes, gradients and 3D text are the
// effects library's.
#include "fxd.h"

#include "handover.h"
#include "levels.h"
#include "status.h"

#include <yx/yxcomctl.h>
#include <yx/yxeffects.h>
#include <yx/yxkernel.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace yxfxd {
namespace {

// Widens without sign extension: on a 64-bit build the LONG -2 becomes 0xFFFFFFFE, not
// 0xFFFFFFFFFFFFFFFE.
template <class T> T HandleOf(LONG v) { return reinterpret_cast<T>(static_cast<uintptr_t>(static_cast<uint32_t>(v))); }

// A measure as stored: truncated toward zero, the low 16 bits kept.
int16_t Measure(float f) {
    // Infinities and NaN have no integer value and are stored as 0.
    if (!std::isfinite(f)) return 0;
    const double t = std::trunc(static_cast<double>(f));
    // The clamp keeps the conversion to int64_t in range, since converting a larger double is
    // undefined.
    const double c = t < -9.0e18 ? -9.0e18 : t > 9.0e18 ? 9.0e18 : t;
    // 40000.7 is cut to 40000 and stored as -25536; 70000 is stored as 4464. The setters test the
    // sign of this stored value, so a ShapeWidth of 40000 is refused while a ShapeLeft of 40000 is
    // accepted.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(static_cast<int64_t>(c)) & 0xFFFFu));
}
// Truncates toward zero like Measure but saturates instead of wrapping: -1.9 gives -1 and 3e9
// gives INT32_MAX.
int32_t Long(float f) {
    if (!std::isfinite(f)) return 0;
    const double t = std::trunc(static_cast<double>(f));
    return t < INT32_MIN ? INT32_MIN : t > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t);
}
// As Long, but rounded up: 10.2 gives 11 and -1.9 gives -1. Box uses it for the far edges.
int32_t Ceil(float f) {
    if (!std::isfinite(f)) return 0;
    const double t = std::ceil(static_cast<double>(f));
    return t < INT32_MIN ? INT32_MIN : t > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t);
}

// The accepted styles lie in six separate ranges with gaps between them: 15 and 1000 pass, 16 and
// 3002 do not.
bool GradientStyleValid(long v) {
    return (v >= 0 && v <= 15) || (v >= 1000 && v <= 1015) || (v >= 2000 && v <= 2007) || (v >= 3000 && v <= 3001) ||
           (v >= 4000 && v <= 4001) || (v >= 5000 && v <= 5007);
}

// The settings kept as 16-bit values, by their DISPIDs.
enum Setting : int {
    // An enumerator without a number follows the one before it, so kDrawPenStyle is 7. The numbers
    // index m_v, and the property macros build these names as k plus the property name, so the two
    // must stay in step.
    kEnableMethodErrors = 1, kDrawPersistence = 3, kDrawMode, kDrawPenWidth = 6, kDrawPenStyle, kDrawFillStyle = 9,
    kGradientStyle = 11, kGradientSteps = 14, kPatternStyle, kShapeLeft = 18, kShapeTop, kShapeWidth, kShapeHeight,
    kShapeBorderThickness, kShapeInnerBandStyle = 24, kShapeInnerBandThickness, kShapeOuterBandStyle = 28,
    kShapeOuterBandThickness, kShapeBorderStyle = 32, kShapeBackgroundStyle, kBackgroundImageLeft,
    kBackgroundImageTop, kBackgroundImageWidth, kBackgroundImageHeight, kShadowXDepth, kShadowYDepth,
    kTextLeft = 42, kTextTop, kTextWidth, kTextHeight, kTextAngle, kTextStyle, kTextAlign, kTextWordWrap,
    // The array length of both m_v and m_c; it must stay above the highest DISPID in either enum,
    // now kTextWordWrap at 49.
    kSettings = 50
};
// The colours, by their DISPIDs.
enum Colour : int {
    // These index m_c. No number here is also a Setting, so the matching slots of m_v stay unused.
    kDrawPenColor = 5, kDrawFillColor = 8, kDrawFontColor = 10, kGradientStartColor = 12, kGradientEndColor,
    kPatternForeColor = 16, kPatternBackColor, kShapeBorderColor = 23, kShapeInnerBandHiliteColor = 26,
    kShapeInnerBandShadowColor, kShapeOuterBandHiliteColor = 30, kShapeOuterBandShadowColor, kShadowColor = 40,
    kTextHiliteColor
};

// The context one drawing uses, and what it put back afterwards.
struct Drawing {
    // BeginDraw fills this and EndDraw undoes it, so one Drawing serves one such pair.
    HDC dc = nullptr;
    // Borrowed from the caller without a reference; null when the client gave the context itself.
    IYorlRaster *raster = nullptr; // the Raster that lent dc
    // Tells EndDraw which group was changed: font, alignment and text colour when true, pen and
    // brush when false.
    bool text = false;
    // The previous drawing and background modes; 0 means the setting call failed and there is
    // nothing to put back.
    int rop = 0, bk = 0;
    HGDIOBJ oldFont = nullptr, oldPen = nullptr, oldBrush = nullptr;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    UINT align = 0;
    COLORREF textColour = 0;
    // Set when the mapping mode was changed; the four values below are then the ones to restore.
    bool mapped = false;
    int mapMode = 0;
    POINT winOrg{}, vpOrg{};
    SIZE winExt{}, vpExt{};
};

// Properties only store values in m_v, m_c and a few plain members; nothing is drawn or checked
// against a target until a drawing member runs. Each drawing brackets its output with BeginDraw
// and EndDraw, and results go through Ret or Fail.
class RasterFXD final : public YxComDispatchImpl<IYorlRasterFXD>, public YxComObjectRoot {
public:
    static constexpr bool kAggregatable = true;

    explicit RasterFXD(IUnknown *outer) : YxComObjectRoot(outer) {
        // The arrays are already zeroed by their member initialisers, so only the settings that do
        // not start at 0 appear here.
        m_v[kEnableMethodErrors] = VARIANT_TRUE;
        m_v[kDrawPenWidth] = 1;
        m_v[kDrawFillStyle] = 1;
        m_v[kGradientSteps] = 16;
        // A COLORREF is laid out 0x00BBGGRR, so this is pure blue.
        m_c[kGradientStartColor] = 0xFF0000;
        for (int c : {kShapeInnerBandHiliteColor, kShapeOuterBandHiliteColor, kTextHiliteColor}) m_c[c] = 0xFFFFFF;
        for (int c : {kShapeInnerBandShadowColor, kShapeOuterBandShadowColor}) m_c[c] = 0x808080;
        // A writable array, since lpstrName is not const; it needs to live only until
        // OleCreateFontIndirect returns.
        char16_t face[] = u"Helv";
        FONTDESC fd{};
        fd.cbSizeofstruct = sizeof fd;
        fd.lpstrName = face;
        // A CY counts ten-thousandths, so this is 12 points.
        fd.cySize.int64 = 12 * 10000;
        fd.sWeight = 400;
        fd.sCharset = 1;
        // Without a font the object still works: get_Font hands out null, text output keeps the
        // context's own font and DrawText returns -1.
        if (FAILED(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void **>(&m_font)))) m_font = nullptr;
    }
    ~RasterFXD() override {
        if (m_font) m_font->Release();
        if (m_polygon) GlobalFree(m_polygon);
    }
    YX_COM_IUNKNOWN

    // ---- the settings ------------------------------------------------------------------
#define YXFXD_BOOL(Name)                                                                                     \
    HRESULT get_##Name(VARIANT_BOOL *p) override { return Get16(p, k##Name); }                              \
    HRESULT put_##Name(VARIANT_BOOL v) override { return Put16(k##Name, v, true); }
#define YXFXD_RANGE(Name, Type, lo, hi)                                                                      \
    HRESULT get_##Name(Type *p) override { return Get16(p, k##Name); }                                      \
    HRESULT put_##Name(Type v) override { return Put16(k##Name, v, v >= (lo) && v <= (hi)); }
#define YXFXD_COLOUR(Name)                                                                                   \
    HRESULT get_##Name(OLE_COLOR *p) override {                                                             \
        if (!p) return E_POINTER;                                                                            \
        *p = m_c[k##Name];                                                                                   \
        return S_OK;                                                                                         \
    }                                                                                                        \
    HRESULT put_##Name(OLE_COLOR v) override { return PutColour(k##Name, v); }
#define YXFXD_MEASURE(Name, nonNegative)                                                                     \
    HRESULT get_##Name(FLOAT *p) override {                                                                 \
        if (!p) return E_POINTER;                                                                            \
        *p = m_v[k##Name];                                                                                   \
        return S_OK;                                                                                         \
    }                                                                                                        \
    HRESULT put_##Name(FLOAT v) override { return Put16(k##Name, Measure(v), !(nonNegative) || Measure(v) >= 0); }

    YXFXD_BOOL(EnableMethodErrors)
    YXFXD_BOOL(DrawPersistence)
    YXFXD_RANGE(DrawMode, DrawModeConstants, 1, 16)
    YXFXD_COLOUR(DrawPenColor)
    YXFXD_RANGE(DrawPenWidth, SHORT, 0, 32767)
    YXFXD_RANGE(DrawPenStyle, DrawPenStyleConstants, 0, 6)
    YXFXD_COLOUR(DrawFillColor)
    YXFXD_RANGE(DrawFillStyle, DrawFillStyleConstants, 0, 7)
    YXFXD_COLOUR(DrawFontColor)
    HRESULT get_GradientStyle(FxdGradientStyleConstants *p) override { return Get16(p, kGradientStyle); }
    // Written out because the valid styles are not one range that YXFXD_RANGE could test.
    HRESULT put_GradientStyle(FxdGradientStyleConstants v) override {
        return Put16(kGradientStyle, v, GradientStyleValid(v));
    }
    // The colour setters can fail too: PutColour refuses a value that does not translate to an RGB
    // colour.
    YXFXD_COLOUR(GradientStartColor)
    YXFXD_COLOUR(GradientEndColor)
    YXFXD_RANGE(GradientSteps, SHORT, 0, 256)
    YXFXD_RANGE(PatternStyle, FxdPatternStyleConstants, 0, 7)
    YXFXD_COLOUR(PatternForeColor)
    YXFXD_COLOUR(PatternBackColor)
    YXFXD_MEASURE(ShapeLeft, false)
    YXFXD_MEASURE(ShapeTop, false)
    YXFXD_MEASURE(ShapeWidth, true)
    YXFXD_MEASURE(ShapeHeight, true)
    YXFXD_MEASURE(ShapeBorderThickness, true)
    YXFXD_COLOUR(ShapeBorderColor)
    YXFXD_RANGE(ShapeInnerBandStyle, FxdShapeInnerBandStyleConstants, 0, 2)
    YXFXD_MEASURE(ShapeInnerBandThickness, true)
    YXFXD_COLOUR(ShapeInnerBandHiliteColor)
    YXFXD_COLOUR(ShapeInnerBandShadowColor)
    YXFXD_RANGE(ShapeOuterBandStyle, FxdShapeOuterBandStyleConstants, 0, 2)
    YXFXD_MEASURE(ShapeOuterBandThickness, false)
    YXFXD_COLOUR(ShapeOuterBandHiliteColor)
    YXFXD_COLOUR(ShapeOuterBandShadowColor)
    YXFXD_RANGE(ShapeBorderStyle, FxdBorderStyleConstants, 0, 5)
    YXFXD_RANGE(ShapeBackgroundStyle, FxdBackStyleConstantsIDL, 0, 6)
    YXFXD_MEASURE(BackgroundImageLeft, false)
    YXFXD_MEASURE(BackgroundImageTop, false)
    YXFXD_MEASURE(BackgroundImageWidth, true)
    YXFXD_MEASURE(BackgroundImageHeight, true)
    YXFXD_MEASURE(ShadowXDepth, false)
    YXFXD_MEASURE(ShadowYDepth, false)
    YXFXD_COLOUR(ShadowColor)
    YXFXD_COLOUR(TextHiliteColor)
    YXFXD_MEASURE(TextLeft, false)
    YXFXD_MEASURE(TextTop, false)
    YXFXD_MEASURE(TextWidth, true)
    YXFXD_MEASURE(TextHeight, true)
    YXFXD_RANGE(TextAngle, SHORT, -32768, 32767)
    YXFXD_RANGE(TextStyle, FxdTextStyleConstants, 0, 11)
    YXFXD_RANGE(TextAlign, FxdTextAlignConstants, 0, 8)
    YXFXD_BOOL(TextWordWrap)
#undef YXFXD_BOOL
#undef YXFXD_RANGE
#undef YXFXD_COLOUR
#undef YXFXD_MEASURE

    HRESULT get_Font(IDispatch **p) override {
        if (!p) return E_POINTER;
        *p = m_font;
        // The caller receives its own reference to the live font, so changes it makes to that font
        // affect later drawing. No font gives null with S_OK.
        if (m_font) m_font->AddRef();
        return S_OK;
    }
    HRESULT put_Font(IDispatch *v) override {
        // The old font goes first, so passing null or an object without IFont leaves no font at
        // all, and the call still returns S_OK.
        if (m_font) m_font->Release();
        m_font = nullptr;
        IFont *f = nullptr;
        if (v && SUCCEEDED(v->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f))) && f) {
            IFont *c = nullptr;
            // A clone is kept, so later changes to the caller's font object do not reach this one.
            if (SUCCEEDED(f->Clone(&c)) && c) {
                // The reference from this query is the one m_font keeps; the clone's own IFont
                // reference is released next.
                if (FAILED(c->QueryInterface(IID_IFontDisp, reinterpret_cast<void **>(&m_font)))) m_font = nullptr;
                c->Release();
            }
            f->Release();
        }
        return S_OK;
    }

    // ---- the polygon: points of two 32-bit integers in moveable memory -----------------
    HRESULT get_PolygonSize(LONG *p) override {
        if (!p) return E_POINTER;
        *p = m_points;
        return S_OK;
    }
    HRESULT put_PolygonSize(LONG v) override {
        // A refused size leaves the present points untouched.
        if (v < 0) return Fail(-13);
        if (v == 0) {
            // Zero frees the block, which keeps m_polygon null exactly when m_points is 0.
            if (m_polygon) GlobalFree(m_polygon);
            m_polygon = nullptr;
            m_points = 0;
            return S_OK;
        }
        // no block for more points than a polygon can be drawn with
        if (v > (1 << 24)) return Fail(-1);
        // Eight bytes hold one x and y pair, so 3 points take 24 bytes. The limit above caps the
        // block at 128 MB.
        const size_t bytes = static_cast<size_t>(v) * 8;
        // Resizing keeps the points that still fit, and added ones start at 0,0 through
        // GMEM_ZEROINIT.
        HGLOBAL h = m_polygon ? GlobalReAlloc(m_polygon, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT)
                              : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        // A failed reallocation leaves the old block valid, so the members are changed only after
        // this test.
        if (!h) return Fail(-1);
        m_polygon = h;
        m_points = v;
        return S_OK;
    }
    // The second argument selects the half of the pair: 0 for x, 1 for y.
    HRESULT get_PolygonX(SHORT i, FLOAT *p) override { return GetPoint(i, 0, p); }
    HRESULT put_PolygonX(SHORT i, FLOAT v) override { return PutPoint(i, 0, v); }
    HRESULT get_PolygonY(SHORT i, FLOAT *p) override { return GetPoint(i, 1, p); }
    HRESULT put_PolygonY(SHORT i, FLOAT v) override { return PutPoint(i, 1, v); }

    // ---- rectangles and the client's own values ------------------------------------------
    HRESULT put_DstLeft(LONG v) override { return Set(&m_dst.left, v); }
    HRESULT put_DstTop(LONG v) override { return Set(&m_dst.top, v); }
    HRESULT put_DstRight(LONG v) override { return Set(&m_dst.right, v); }
    HRESULT put_DstBottom(LONG v) override { return Set(&m_dst.bottom, v); }
    HRESULT put_SrcLeft(LONG v) override { return Set(&m_src.left, v); }
    HRESULT put_SrcTop(LONG v) override { return Set(&m_src.top, v); }
    HRESULT put_SrcRight(LONG v) override { return Set(&m_src.right, v); }
    HRESULT put_SrcBottom(LONG v) override { return Set(&m_src.bottom, v); }
    // The client size and the scale mode are kept for the client; no drawing here reads them.
    HRESULT get_ClientSizeX(LONG *p) override { return Get(p, m_clientX); }
    HRESULT put_ClientSizeX(LONG v) override { return Set(&m_clientX, v); }
    HRESULT get_ClientSizeY(LONG *p) override { return Get(p, m_clientY); }
    HRESULT put_ClientSizeY(LONG v) override { return Set(&m_clientY, v); }
    HRESULT get_ScaleMode(LONG *p) override { return Get(p, m_scaleMode); }
    HRESULT put_ScaleMode(LONG v) override {
        if (v < 0 || v > 7) return Fail(-13);
        m_scaleMode = v;
        return S_OK;
    }

    // ---- the figures and plain text ------------------------------------------------------
    HRESULT DrawEllipse(IYorlRaster *raster, LONG hDC, FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override {
        // The box is worked out once, so both targets receive the same coordinates.
        const RECT r = Box(l, t, w, h);
        return TwoTargets(raster, hDC, false, pRet, [&](HDC dc) { Ellipse(dc, r.left, r.top, r.right, r.bottom); });
    }
    HRESULT DrawRectangle(IYorlRaster *raster, LONG hDC, FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override {
        const RECT r = Box(l, t, w, h);
        return TwoTargets(raster, hDC, false, pRet,
                          [&](HDC dc) { Rectangle(dc, r.left, r.top, r.right, r.bottom); });
    }
    HRESULT DrawLine(IYorlRaster *raster, LONG hDC, FLOAT x1, FLOAT y1, FLOAT x2, FLOAT y2, SHORT *pRet) override {
        // Polyline neither uses nor moves the context's current position, so there is none to
        // save.
        const POINT pts[2] = {{Long(x1), Long(y1)}, {Long(x2), Long(y2)}};
        return TwoTargets(raster, hDC, false, pRet, [&](HDC dc) { Polyline(dc, pts, 2); });
    }
    HRESULT DrawTextOut(IYorlRaster *raster, LONG hDC, FLOAT x, FLOAT y, BSTR text, SHORT *pRet) override {
        // Only a null string is refused; an empty BSTR goes on and draws nothing.
        if (!text) return Ret(-13, pRet);
        const std::string s = YxComAnsi(text, SysStringLen(text));
        const int n = static_cast<int>(s.size());
        const POINT at{Long(x), Long(y)};
        // Passing true asks BeginDraw for the font, alignment and text colour instead of pen and
        // brush.
        return TwoTargets(raster, hDC, true, pRet, [&](HDC dc) { TextOutA(dc, at.x, at.y, s.c_str(), n); });
    }
    HRESULT DrawTextWidth(LONG hDC, BSTR text, FLOAT *pRet) override { return MeasureText(hDC, text, pRet, true); }
    HRESULT DrawTextHeight(LONG hDC, BSTR text, FLOAT *pRet) override { return MeasureText(hDC, text, pRet, false); }

    // ---- 3D shapes and 3D text -----------------------------------------------------------
    HRESULT DrawShape(IYorlRaster *raster, LONG hDC, FxdShapeConstants shape, LONG image, SHORT *pRet) override {
        // Unlike the plain figures this draws on one target, picked by DrawPersistence. One
        // argument is enough to pass this test, but BeginDraw still fails with -1 when it is not
        // the one picked.
        if (!raster && !hDC) return Ret(-13, pRet);
        Drawing d;
        // The shape's colours are arguments of the effects library, so the text set-up is used and
        // no pen or brush is created.
        if (!BeginDraw(raster, hDC, true, &d)) return Ret(-1, pRet);
        const int16_t w = m_v[kShapeWidth], h = m_v[kShapeHeight];
        // The 16-bit values are added as int: a left of 30000 and a width of 30000 give 60000
        // without wrapping.
        const RECT shapeRect{m_v[kShapeLeft], m_v[kShapeTop], m_v[kShapeLeft] + w, m_v[kShapeTop] + h};
        RECT imageRect{m_v[kBackgroundImageLeft], m_v[kBackgroundImageTop],
                       m_v[kBackgroundImageLeft] + m_v[kBackgroundImageWidth],
                       m_v[kBackgroundImageTop] + m_v[kBackgroundImageHeight]};
        uint32_t backStyle = static_cast<uint16_t>(m_v[kShapeBackgroundStyle]);
        HDC imageDc = nullptr, gradientDc = nullptr;
        HBITMAP gradient = nullptr;
        HGDIOBJ oldGradient = nullptr;
        int st = 1;
        bool raise = false; // a status that reaches the client only as a raised error
        // For styles 5 and 6 the gradient is painted into a temporary bitmap, which then serves as
        // the background image. The image argument is not looked at.
        if (backStyle == 5 || backStyle == 6) {
            gradientDc = CreateCompatibleDC(d.dc);
            // Made compatible with the target and not with gradientDc, because a new memory
            // context holds a monochrome bitmap and would give a monochrome one.
            gradient = gradientDc ? CreateCompatibleBitmap(d.dc, w, h) : nullptr;
            // Catches a failed context as well as a failed bitmap; the clean-up below tests the
            // two separately.
            if (!gradient) {
                st = -1;
                raise = true;
            } else {
                // The original bitmap is kept because it has to be selected again before the new
                // one can be deleted.
                oldGradient = SelectObject(gradientDc, reinterpret_cast<HGDIOBJ>(gradient));
                const RECT all{0, 0, w, h};
                Y_EfxGradientFillRect(gradientDc, &all, static_cast<uint16_t>(m_v[kGradientStyle]),
                                      m_c[kGradientStartColor], m_c[kGradientEndColor],
                                      static_cast<uint16_t>(m_v[kGradientSteps]));
                // The gradient fills its bitmap from 0,0 to w,h, so this replaces the rectangle
                // built from the BackgroundImage properties.
                imageRect = all;
                // The library gets the image style that matches: 5 becomes 3 and 6 becomes 4.
                backStyle = backStyle == 5 ? 3 : 4;
                imageDc = gradientDc;
            }
        } else if (image) {
            st = OpenImage(image, &imageDc, &raise);
        }
        // A failed preparation skips the drawing but still runs the clean-up and EndDraw below.
        if (st == 1)
            st = Y_EfxDraw3dShape(d.dc, static_cast<uint32_t>(shape), &shapeRect, m_c[kPatternBackColor], imageDc,
                                  &imageRect, backStyle, m_c[kPatternForeColor],
                                  static_cast<uint16_t>(m_v[kPatternStyle]), m_c[kShapeBorderColor],
                                  static_cast<uint16_t>(m_v[kShapeBorderStyle]), U(kShapeBorderThickness),
                                  m_c[kShapeInnerBandHiliteColor], m_c[kShapeInnerBandShadowColor],
                                  static_cast<uint16_t>(m_v[kShapeInnerBandStyle]), U(kShapeInnerBandThickness),
                                  m_c[kShapeOuterBandHiliteColor], m_c[kShapeOuterBandShadowColor],
                                  static_cast<uint16_t>(m_v[kShapeOuterBandStyle]), U(kShapeOuterBandThickness),
                                  m_v[kShadowXDepth], m_v[kShadowYDepth], m_c[kShadowColor], nullptr);
        // In the gradient case imageDc is the same handle as gradientDc, so the else keeps it from
        // being deleted twice. The bitmap is deselected, then deleted, then its context goes.
        if (gradientDc) {
            if (oldGradient) SelectObject(gradientDc, oldGradient);
            if (gradient) DeleteObject(reinterpret_cast<HGDIOBJ>(gradient));
            DeleteDC(gradientDc);
        } else if (imageDc) {
            Y_DeleteYorlDC(imageDc);
        }
        // EndDraw stands first so that it runs whatever the status; its failure replaces only a
        // success and never hides an earlier error.
        if (!EndDraw(&d) && st == 1) st = -1;
        // With raise set, pRet is not passed on and stays unwritten.
        return raise ? Ret(st, nullptr) : Ret(st, pRet);
    }
    HRESULT DrawText(IYorlRaster *raster, LONG hDC, BSTR text, LONG image, SHORT *pRet) override {
        if (!raster && !hDC) return Ret(-13, pRet);
        // Fetched before BeginDraw, so a missing font returns with nothing to undo.
        HFONT font = FontHandle();
        if (!font) return Ret(-1, pRet);
        const RECT textRect{m_v[kTextLeft], m_v[kTextTop], m_v[kTextLeft] + m_v[kTextWidth],
                            m_v[kTextTop] + m_v[kTextHeight]};
        Drawing d;
        if (!BeginDraw(raster, hDC, true, &d)) return Ret(-1, pRet);
        HDC imageDc = nullptr;
        bool raise = false; // DrawText reports even a failed image context in pRet
        // No image counts as success and leaves imageDc null for the text call.
        int st = image ? OpenImage(image, &imageDc, &raise) : 1;
        if (st == 1) {
            // The string is a named local so that its c_str() stays valid during the call. A null
            // text is passed on as a null pointer, not as an empty string.
            const std::string s = text ? YxComAnsi(text, SysStringLen(text)) : std::string();
            const int align = static_cast<uint16_t>(m_v[kTextAlign]);
            // Style (0 to 11), row, column and word wrap occupy separate bits. Style 2 with
            // alignment 5 and wrapping gives 2 + 16 + 512 + 4096 = 4626, as 5 / 3 is 1 and 5 % 3
            // is 2.
            const uint32_t flags = static_cast<uint16_t>(m_v[kTextStyle]) + 16u * (align / 3) + 256u * (align % 3) +
                                   (m_v[kTextWordWrap] ? 4096u : 0u);
            st = Y_EfxDrawRotated3dText(d.dc, text ? s.c_str() : nullptr, &textRect, m_v[kTextAngle], flags,
                                        m_v[kShadowXDepth], m_v[kShadowYDepth], m_c[kDrawFontColor],
                                        m_c[kShadowColor], m_c[kTextHiliteColor], font, imageDc);
        }
        if (!EndDraw(&d) && st == 1) st = -1;
        if (imageDc) Y_DeleteYorlDC(imageDc);
        return Ret(st, pRet);
    }

protected:
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IYorlRasterFXD || iid == IID_IDispatch) return static_cast<IYorlRasterFXD *>(this);
        return nullptr;
    }

private:
    yxcom::MethodErrorSource ErrSource() const {
        return {m_v[kEnableMethodErrors], &CLSID_YorlRasterFXD, &IID_IYorlRasterFXD};
    }
    HRESULT Ret(int st, SHORT *pRet) { return yxcom::ReturnMethodError(ErrSource(), st, pRet, false); }
    // For members that have no SHORT result to fill, such as the property setters.
    HRESULT Fail(int st) { return Ret(st, nullptr); }

    template <class T> HRESULT Get16(T *p, int at) {
        if (!p) return E_POINTER;
        *p = static_cast<T>(m_v[at]);
        return S_OK;
    }
    HRESULT Put16(int at, long v, bool accepted) {
        // A refused value returns status -13 and the old one stays in force.
        if (!accepted) return Fail(-13);
        // Nothing is lost in the cast: the ranges the setters accept fit 16 bits, and measures
        // were already reduced by Measure.
        m_v[at] = static_cast<int16_t>(v);
        return S_OK;
    }
    HRESULT PutColour(int at, OLE_COLOR v) {
        COLORREF c = 0;
        // A system colour is resolved to its RGB value now, so reading the property returns that
        // RGB and a later change of the system colours is not followed.
        if (FAILED(OleTranslateColor(v, nullptr, &c))) return Fail(-13);
        m_c[at] = c;
        return S_OK;
    }
    template <class T> static HRESULT Get(T *p, T v) {
        if (!p) return E_POINTER;
        *p = v;
        return S_OK;
    }
    template <class T> static HRESULT Set(T *slot, LONG v) {
        *slot = v;
        return S_OK;
    }
    // Widens the stored bits without a sign: -1 gives 65535.
    uint32_t U(int at) const { return static_cast<uint16_t>(m_v[at]); }

    HRESULT GetPoint(SHORT i, int half, FLOAT *p) {
        if (!p) return E_POINTER;
        // With no polygon m_points is 0, so every index is refused.
        if (i < 0 || i >= m_points || !m_polygon) return Fail(-13);
        // The block is moveable, so the pointer holds only until GlobalUnlock and is fetched again
        // on each access.
        const auto *pts = static_cast<const int32_t *>(GlobalLock(m_polygon));
        if (!pts) return Fail(-1);
        *p = static_cast<FLOAT>(pts[2 * i + half]);
        GlobalUnlock(m_polygon);
        return S_OK;
    }
    HRESULT PutPoint(SHORT i, int half, FLOAT v) {
        if (i < 0 || i >= m_points || !m_polygon) return Fail(-13);
        auto *pts = static_cast<int32_t *>(GlobalLock(m_polygon));
        if (!pts) return Fail(-1);
        // Point 3 has its x at index 6 and its y at index 7. The fraction is dropped, so 2.7 reads
        // back as 2.
        pts[2 * i + half] = Long(v);
        GlobalUnlock(m_polygon);
        return S_OK;
    }

    // Swaps the edges where needed, so a negative width or height still gives a rectangle with
    // left before right and top before bottom.
    static RECT Ordered(LONG x1, LONG y1, LONG x2, LONG y2) {
        return {x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
    }
    // Grows outward for positive coordinates: left 1.5 and width 3 give 1 to 5. Left 10 and width
    // -4 give 6 to 10.
    static RECT Box(FLOAT l, FLOAT t, FLOAT w, FLOAT h) {
        return Ordered(Long(l), Long(t), Ceil(l + w), Ceil(t + h));
    }

    HFONT FontHandle() {
        if (!m_font) return nullptr;
        IFont *f = nullptr;
        HFONT h = nullptr;
        if (SUCCEEDED(m_font->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f))) && f) {
            // The handle belongs to the font object, which m_font keeps alive, so callers select
            // it but must not delete it.
            if (FAILED(f->get_hFont(&h))) h = nullptr;
            f->Release();
        }
        return h;
    }

    // The target by DrawPersistence: the Raster's bitmap, or the given context.
    bool BeginDraw(IYorlRaster *raster, LONG hDC, bool text, Drawing *d) {
        // Every false return comes before the context is changed and, for a Raster, before one was
        // lent, so the caller must not call EndDraw then.
        d->text = text;
        if (m_v[kDrawPersistence]) {
            if (!raster) return false;
            LONG dc = 0;
            // Borrowed from the Raster; EndDraw must hand it back through ReleaseBitmapDC.
            if (FAILED(raster->GetBitmapDC(&dc)) || !dc) return false;
            d->dc = HandleOf<HDC>(dc);
            d->raster = raster;
        } else {
            if (!hDC) return false;
            d->dc = HandleOf<HDC>(hDC);
        }
        // SetROP2 returns 0 when it refuses a mode, as it does for the initial DrawMode of 0. The
        // context then keeps its own mode and EndDraw restores nothing.
        d->rop = SetROP2(d->dc, m_v[kDrawMode]);
        d->bk = SetBkMode(d->dc, TRANSPARENT);
        if (text) {
            // Without a font the context keeps the one it has, and oldFont stays null so that
            // EndDraw skips it.
            if (HFONT f = FontHandle()) d->oldFont = SelectObject(d->dc, reinterpret_cast<HGDIOBJ>(f));
            // Makes the position given to TextOutA the top left corner of the text, whatever
            // alignment the context came with.
            d->align = SetTextAlign(d->dc, TA_LEFT | TA_TOP);
            d->textColour = SetTextColor(d->dc, m_c[kDrawFontColor]);
        } else {
            d->pen = CreatePen(m_v[kDrawPenStyle], m_v[kDrawPenWidth], m_c[kDrawPenColor]);
            const int fill = m_v[kDrawFillStyle];
            // Styles 2 to 7 become GDI hatches 0 to 5, so style 7 is hatch 5, the diagonal cross.
            // The hollow brush of style 1 is a stock object that nobody here owns.
            d->brush = fill == 0   ? CreateSolidBrush(m_c[kDrawFillColor])
                       : fill == 1 ? reinterpret_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH))
                                   : CreateHatchBrush(fill - 2, m_c[kDrawFillColor]);
            if (d->pen) d->oldPen = SelectObject(d->dc, reinterpret_cast<HGDIOBJ>(d->pen));
            if (d->brush) d->oldBrush = SelectObject(d->dc, reinterpret_cast<HGDIOBJ>(d->brush));
        }
        if (m_v[kDrawPersistence]) {
            d->mapped = true;
            // The mode must be set before the extents, because GDI ignores extent calls in the
            // fixed mapping modes.
            d->mapMode = SetMapMode(d->dc, MM_ANISOTROPIC);
            if (d->raster) {
                // Dst is the window and Src the viewport, so coordinates are scaled from Dst to
                // Src. With Dst 0 to 100 and Src 0 to 400 across, x 25 lands on 100.
                SetWindowOrgEx(d->dc, m_dst.left, m_dst.top, &d->winOrg);
                // edges a script set: their extents clamp instead of wrapping
                SetWindowExtEx(d->dc, YxSatWidth(&m_dst), YxSatHeight(&m_dst), &d->winExt);
                SetViewportOrgEx(d->dc, m_src.left, m_src.top, &d->vpOrg);
                SetViewportExtEx(d->dc, YxSatWidth(&m_src), YxSatHeight(&m_src), &d->vpExt);
            }
        }
        return true;
    }
    // Everything put back; a Raster that lent its context gets it back and
    // hears what changed, so that its views repaint. False when the Raster
    // could not take its context back.
    bool EndDraw(Drawing *d) {
        // The mapping is undone in reverse: extents and origins while the anisotropic mode still
        // lets them change, the old mode last.
        if (d->mapped) {
            if (d->raster) {
                SetViewportExtEx(d->dc, d->vpExt.cx, d->vpExt.cy, nullptr);
                SetViewportOrgEx(d->dc, d->vpOrg.x, d->vpOrg.y, nullptr);
                SetWindowExtEx(d->dc, d->winExt.cx, d->winExt.cy, nullptr);
                SetWindowOrgEx(d->dc, d->winOrg.x, d->winOrg.y, nullptr);
            }
            SetMapMode(d->dc, d->mapMode);
        }
        if (d->text) {
            if (d->oldFont) SelectObject(d->dc, d->oldFont);
            SetTextAlign(d->dc, d->align);
            SetTextColor(d->dc, d->textColour);
        } else {
            // The old objects are selected again first, because GDI does not delete a pen or brush
            // that is still selected.
            if (d->oldPen) SelectObject(d->dc, d->oldPen);
            if (d->oldBrush) SelectObject(d->dc, d->oldBrush);
            if (d->pen) DeleteObject(reinterpret_cast<HGDIOBJ>(d->pen));
            // Style 1 used the stock brush, which is not deleted. The setting is read again here,
            // so it must not change between BeginDraw and EndDraw.
            if (d->brush && m_v[kDrawFillStyle] != 1) DeleteObject(reinterpret_cast<HGDIOBJ>(d->brush));
        }
        if (d->rop) SetROP2(d->dc, d->rop);
        if (d->bk) SetBkMode(d->dc, d->bk);
        d->dc = nullptr;
        // A context the client passed in stays the client's, so nothing is left to do.
        if (!d->raster) return true;
        SHORT s = 0;
        // The Raster gets its context back only after every setting above is restored, and is
        // notified only if it took it.
        if (FAILED(d->raster->ReleaseBitmapDC(&s))) return false;
        d->raster->NotifyChange(3, 2, 0, 0);
        return true;
    }

    // The two-target members: the Raster branch, then the context branch.
    template <class Draw> HRESULT TwoTargets(IYorlRaster *raster, LONG hDC, bool text, SHORT *pRet, Draw draw) {
        // Each branch gives BeginDraw just its own target, so one that does not match
        // DrawPersistence ends in -1.
        if (raster) {
            Drawing d;
            if (!BeginDraw(raster, 0, text, &d)) return Ret(-1, pRet);
            draw(d.dc);
            if (!EndDraw(&d)) return Ret(-1, pRet);
        }
        if (hDC) {
            Drawing d;
            // A failure on the context is returned without writing pRet, unlike one on the Raster.
            if (!BeginDraw(nullptr, hDC, text, &d)) return Ret(-1, nullptr);
            draw(d.dc);
            EndDraw(&d);
        }
        // Also reached with neither target given: nothing is drawn and the status is 1.
        return Ret(1, pRet);
    }

    // A hand-over block's bitmap with a context over it: only values the
    // hand-over table knows are opened.
    int OpenImage(LONG value, HDC *dc, bool *raise) {
        yxcom::HandOverView view;
        // A value that does not open, or opens without a bitmap, gives -13 and leaves raise false.
        if (yxcom::OpenHandOver(value, &view) != 1 || !view.Bitmap()) return -13;
        struct_YORL_Bitmap *b = view.Bitmap();
        *dc = Y_CreateYorlDC(b);
        if (*dc) return 1;
        *raise = true;
        const int bits = b->nBitsPerPixel;
        // Picks the status for a bitmap no context could be made over: -16 in gray order, -27 at
        // depths such as 5 bits, and 0 otherwise, for example at 24 bits.
        return yxcom::GrayOrder(b) ? -16 : (bits == 2 || bits == 3 || bits == 5 || bits == 6 || bits == 7) ? -27 : 0;
    }

    HRESULT MeasureText(LONG hDC, BSTR text, FLOAT *pRet, bool width) {
        if (!text) return Fail(-13);
        if (!hDC) return Fail(0);
        Drawing d;
        // No Raster is passed, so measuring fails with -1 while DrawPersistence is on.
        if (!BeginDraw(nullptr, hDC, true, &d)) return Fail(-1);
        const std::string s = YxComAnsi(text, SysStringLen(text));
        SIZE e{};
        // The outcome is kept so that EndDraw restores the client's context before a failure
        // returns.
        const bool ok = GetTextExtentPoint32A(d.dc, s.c_str(), static_cast<int>(s.size()), &e);
        EndDraw(&d);
        if (!ok) return Fail(-1);
        double cx = e.cx, cy = e.cy;
        if (m_v[kTextAngle] != 0) {
            // The angle is stored in tenths of a degree: 900 is 90 degrees.
            const double a = m_v[kTextAngle] / 10.0 * 3.14159265358979323846 / 180.0;
            const double c = std::fabs(std::cos(a)), s2 = std::fabs(std::sin(a));
            // The box around the rotated text, with absolute sine and cosine so that every
            // quadrant gives positive sizes. Text of 100 by 20 at 30 degrees gives 96 wide (86.6 +
            // 10) and 67 high (50 + 17.3).
            const double w = std::trunc(c * cx + s2 * cy), h = std::trunc(s2 * cx + c * cy);
            // The shadow widens the box on either side, so a depth of -3 adds 3. Unrotated text is
            // returned without it.
            cx = w + std::abs(static_cast<int>(m_v[kShadowXDepth]));
            cy = h + std::abs(static_cast<int>(m_v[kShadowYDepth]));
        }
        if (pRet) *pRet = static_cast<FLOAT>(width ? cx : cy);
        // Status 1 is the success value here, sent through the same path as the errors.
        return Fail(1);
    }

    int16_t m_v[kSettings] = {};
    // Held as translated RGB values, never as system colour indexes.
    COLORREF m_c[kSettings] = {};
    IDispatch *m_font = nullptr; // an IFontDisp
    // Moveable memory owned by this object, with m_points pairs of x and y.
    HGLOBAL m_polygon = nullptr;
    LONG m_points = 0;
    // The window and viewport rectangles that BeginDraw maps between when it draws on a Raster.
    RECT m_dst{}, m_src{};
    LONG m_clientX = 0, m_clientY = 0, m_scaleMode = 3;
};

} // namespace

HRESULT CreateFXD(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<RasterFXD>(outer, iid, ppv); }

} // namespace yxfxd
