// The view machinery both imaging controls share: the four rectangles and
// their masks, scale units and conversions, the pending request flags and the
// update step, the paint palette with its snapshot, the paint (frame,
// background, transition and effect passes, region clip, neighbourhood
// redraws), the size and scroll-bar steps, AutoSize and point conversions.
// A control keeps the properties where it always kept them and hands the
// core references to them; what differs between the controls goes through
// the host interface.
#pragma once

#include <yx/yxcom.h>
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>

#include <cstdint>

namespace yxview {

// The effects library's calls the paint and the drawing methods make; the
// default table names the library itself. Tests put a recording table in.
struct EffectCalls {
    int (*paintBitmap)(HDC, struct_YORL_Bitmap *, const RECT *, const RECT *, const RECT *, const RECT *, uint32_t,
                       uint32_t, uint32_t, int, uint32_t, BOOL, COLORREF, uint32_t, COLORREF, uint32_t);
    int (*paintTransition)(HDC, uint32_t, COLORREF, COLORREF, uint32_t, const RECT *, uint32_t, uint32_t, uint32_t, int,
                           uint32_t, BOOL, COLORREF, uint32_t, COLORREF, uint32_t);
    int (*drawFrame)(HDC, RECT *, uint32_t, uint32_t, COLORREF, uint32_t, COLORREF, COLORREF, uint32_t, COLORREF,
                     COLORREF);
    int (*gradientFill)(HDC, const RECT *, uint32_t, COLORREF, COLORREF, uint32_t);
    int (*drawRotatedText)(HDC, const char *, const RECT *, int32_t, uint32_t, int32_t, int32_t, COLORREF, COLORREF,
                           COLORREF, HFONT, HDC);
    int (*drawShape)(HDC, uint32_t, const RECT *, COLORREF, HDC, const RECT *, uint32_t, COLORREF, uint32_t, COLORREF,
                     uint32_t, uint32_t, COLORREF, COLORREF, uint32_t, uint32_t, COLORREF, COLORREF, uint32_t, uint32_t,
                     int32_t, int32_t, COLORREF, HRGN);
    // optional: lets the passes of one paint paint the picture once
    BOOL (*holdPicture)(BOOL);
};
const EffectCalls &LibraryEffectCalls();

// The transition type handed to the effects library for a transition style
// (1 gradient, 2 pattern) and its gradient or pattern style.
uint32_t TransitionType(int transitionStyle, int gradientStyle, int patternStyle);

// Whether a paint-effect code, or a gradient style, is one the controls accept.
bool ValidEffectCode(int code);
bool ValidGradientStyle(int style);

// Pending request bits. Both controls' words agree on these five; a control
// may keep bits of its own above them.
enum : uint32_t {
    kDim = 0x01,
    kData = 0x02,
    kPalette = 0x04,
    kBackground = 0x08,
    kZoom = 0x10,
};

enum RectKind { kDst = 0, kDstClip, kSrc, kSrcClip };

// Where the control keeps the properties the core reads (and the few it
// writes: the scale values, the zoom factor and the effect pass).
struct ViewFields {
    SHORT &ScaleMode;
    FLOAT &ScaleLeft, &ScaleTop, &ScaleWidth, &ScaleHeight;
    VARIANT_BOOL &AutoScroll, &AutoSetRects, &AutoRepaint, &AutoSize;
    SHORT &PaintSizeMode;
    FLOAT &PaintZoomFactor;
    VARIANT_BOOL &PaintSizeUseDPI;
    SHORT &PaintPalette, &BitonalScaling, &PaintScaling, &PaintDither, &PaintContrast, &PaintIntensity, &PaintGamma;
    VARIANT_BOOL &ForePalette, &Transparent, &BackErase, &PaintRgnOnly, &EnablePaint;
    LONG &PaintROP3;
    SHORT &FrameThickness, &FrameInnerStyle, &FrameInnerThickness, &FrameOuterStyle, &FrameOuterThickness;
    LONG &FrameColor, &FrameInnerHiliteColor, &FrameInnerShadowColor, &FrameOuterHiliteColor, &FrameOuterShadowColor;
    SHORT &TransitionStyle, &TransitionEffect, &GradientStyle, &GradientSteps, &PatternStyle;
    LONG &GradientStartColor, &GradientEndColor, &PatternForeColor, &PatternBackColor;
    SHORT &PaintEffect, &PaintPass, &PaintMaxPasses, &EffectGrain, &EffectDelay, &WandSize, &PaintNotificationDelay;
    LONG &WandColor;
    // the transition's passes and delay (the main control shares the image's)
    SHORT &TransitionPass, &TransitionMaxPasses, &TransitionDelay;
};

// What the core asks of its control. The hooks with bodies are the main
// control's additions (annotations, the pan window, the magnifier, overlays);
// a control without them leaves them.
class ViewHost {
public:
    virtual HWND ViewWindow() const = 0;
    // the control's extent in pixels while it has no window
    virtual SIZE ViewExtent() const = 0;
    // the bitmap shown (the control's own list item, or the aggregated Raster's)
    virtual struct_YORL_Bitmap *ViewBitmap() const = 0;
    virtual OLE_COLOR ViewBackColor() const = 0;
    virtual bool ViewInPlaceActive() const = 0;
    // a conversion overflowed or divided by zero (the result is 0 and goes on)
    virtual void ViewOverflow() = 0;
    // events
    virtual void ViewPaintNotification(SHORT pass, SHORT kind) = 0;
    virtual void ViewPainted() = 0;
    virtual void ViewScrolled() = 0;
    virtual void ViewResized() = 0;
    // the progress of multi-pass paints
    virtual void ViewBeginProgress() = 0;
    virtual void ViewEndProgress(int status) = 0;
    // the extent AutoSize computed, in pixels
    virtual void ViewApplyExtent(SIZE size) = 0;
    // the border each side of the extent has (AutoSize)
    virtual int ViewBorderPixels() const = 0;

    virtual void ViewBeforePaint(HDC, const RECT & /*invalid*/) {}
    virtual void ViewAfterPaint(HDC, const RECT & /*area*/) {}
    virtual HRGN ViewRegionClip() { return nullptr; }
    // the paint without a bitmap, after the background (dst: the destination)
    virtual void ViewPaintNoBitmap(HDC, const RECT & /*dst*/) {}
    // before every image paint and after each pass
    virtual void ViewPassUpdate() {}
    // a composed animation frame was painted into the window
    virtual void ViewFramePainted() {}
    virtual void ViewDimensionsChanged() {}
    virtual void ViewScrollBarsSet(LONG /*dstWidth*/, LONG /*dstHeight*/) {}
    // Dst moved by a scroll (at once) and settled (the step's end)
    virtual void ViewOffsetsMoved() {}
    virtual void ViewDstSettled() {}
    virtual void ViewScaleRecomputed() {}
    // the end of a forced repaint and of every update step
    virtual void ViewRepainted() {}
    virtual void ViewUpdated() {}

protected:
    ~ViewHost() = default;
};

// A redraw request over the window and its neighbours, keeping transparent
// controls right: 0x01 the window, 0x02 the overlapping higher siblings, 0x04
// the lower ones, 0x08 validate instead, 0x10 erase too, 0x20 the overlapping
// children with the same request, 0x40 the parent with 0x01 added and 0x24
// removed. rc is in the window's client coordinates; null is the whole window.
void RedrawRequest(HWND w, uint32_t req, const RECT *rc, int depth = 0);
RECT ToScreen(HWND w, const RECT &rc);

class ViewCore {
public:
    ViewCore(ViewHost &host, const ViewFields &fields) : m_host(host), f(fields) {}
    ViewCore(const ViewCore &) = delete;
    ViewHost &Host() const { return m_host; }
    ViewCore &operator=(const ViewCore &) = delete;
    ~ViewCore();

    struct_YORL_Bitmap *Bitmap() const { return m_host.ViewBitmap(); }
    bool Allocated() const {
        struct_YORL_Bitmap *b = Bitmap();
        return b && (b->uFlags & 1);
    }
    const EffectCalls &Efx() const { return *efx; }
    void SetEffectCalls(const EffectCalls *calls) { efx = calls ? calls : &LibraryEffectCalls(); }

    // ---- geometry ----
    int ScreenPpi(bool vertical) const;
    // Scale units to pixels, as a position or a size on one axis; an
    // overflow, a division by 0 or a result that is not finite is reported.
    int ScaleToPixels(double v, bool size, bool vertical);
    double PixelsToScale(double p, bool size, bool vertical);
    void RecomputeScale();
    // The client size, with the width of each shown scroll bar added back.
    SIZE ClientSizeWithBars() const;
    // The client size less the frame on each side.
    SIZE InnerClientSize() const;
    // The bitmap's display size (swapped for the turned view perspectives).
    SIZE BitmapViewSize(bool useDpi) const;
    void AutoRects(bool resized, const RECT *client, bool keepCentre);
    // a scale-unit edge put into a pixel rectangle: left and top move it, width and height size it
    void PutRectEdge(RECT &r, int edge, FLOAT v);
    // An edge of a rectangle in scale units.
    FLOAT RectEdge(int kind, int edge);
    // A rectangle in scale units into pixels (normalised).
    RECT ScaledRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h);
    // Client to bitmap (or back) into the stored point: 1, the control's
    // status of its bitmap when that is not 1, -13 for an empty rectangle.
    int ConvertPoint(bool toBitmap, FLOAT x, FLOAT y, int bitmapStatus);

    // ---- painting ----
    void CacheFacts();
    void ApplyPaintSettings();
    void RestorePaintSettings();
    void RebuildPalette();
    // The request flags the bitmap's changed facts call for, made pending.
    void NoteChangedFacts();
    void Repaint(bool force);
    // WM_QUERYNEWPALETTE: the paint palette realized in the foreground; 1
    // when entries changed (the window, and with neighbours the windows above
    // it, are then redrawn). WM_PALETTECHANGED from another window: realized
    // in the background, the window redrawn when entries changed or it is
    // transparent.
    LRESULT QueryNewPalette(bool neighbours);
    void PaletteChanged(HWND changer);
    // A previous (higher) sibling of the window overlapping the screen area
    // (the whole window when null) has the transparent extended style.
    bool TransparentAbove(const RECT *screenArea) const;
    // With PaintRgnOnly, the bitmap's region as the paint's clip in client
    // pixels (the caller deletes it); null without one, or with *status
    // other than 1 when the region could not be made.
    HRGN PaintRegion(int *status);
    enum PaintResult { kPainted, kNotDisplay };
    PaintResult Paint(HDC hdc, const RECT &bounds, const RECT &invalid);
    void PaintFrame(HDC hdc, const RECT &client);
    void PaintBehindImage(HDC hdc, const RECT &area, const RECT &clip, HBRUSH back);
    void PaintImage(HDC hdc, const RECT &src, const RECT &srcClip, const RECT &dst, const RECT &clip);
    void RepaintRect(RECT rc, bool erase);
    // The bitmap onto any device context at dst (no destination clip), with
    // the paint settings and a palette of the device's own; src and srcClip
    // receive the rectangles painted from. The paint's status.
    int RenderOnto(HDC dc, const RECT &dst, RECT *src, RECT *srcClip);

    // ---- window, scrolling ----
    void RecomputeScrollBars();
    // The AutoSize extent for the bitmap, or false when AutoSize does not apply.
    bool AutoSizeExtent(SIZE *out) const;
    void ApplyAutoSize();
    void ScrollBy(int dx, int dy, int code);
    void OnScrollMessage(bool vertical, int code, int pos);
    void SizeStep();
    // Shows the pixel rectangle R centred and as large as the view allows: 1,
    // or -13 for an empty rectangle or one too far off.
    int ZoomToRect(const RECT &R);

    // ---- state ----
    RECT rect[4] = {};
    int mask[4] = {};
    LONG refW = 0, refH = 0;
    LONG convX = 0, convY = 0;
    uint32_t request = 0;
    HPALETTE palette = nullptr;
    uint32_t savedMode = 0;
    int paintNesting = 0;
    int screenDepth = 0, frameWidth = 0;
    bool noErase = false, lastTransparent = false;
    RECT lastBounds{0, 0, 0, 0};
    struct Facts {
        bool allocated = false;
        int width = 0, height = 0, xres = 0, yres = 0, bits = 0, colors = 0, order = 0;
        bool hasPalette = false;
        RGBQUAD palette[256] = {};
    } facts;
    // scrolling: view size, line steps, ranges and shift counts per axis
    int view[2] = {0, 0}, line[2] = {1, 1}, range[2] = {0, 0}, shift[2] = {0, 0};
    bool inScrollUpdate = false, inSizing = false;
    RECT rubber{0, 0, 0, 0};
    // effects: the last image paint showed no picture (erase first), and a
    // count of the changes that may have changed the picture's pixels: a
    // pass loop keeps its picture while it stands
    bool noPicture = false;
    uint32_t pictureStamp = 0;

private:
    void KeepCentre(RECT &z);
    ViewHost &m_host;
    const EffectCalls *efx = &LibraryEffectCalls();

public:
    ViewFields f;
};

} // namespace yxview
