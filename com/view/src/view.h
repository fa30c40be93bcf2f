// The raster view control: it shows the current bitmap of a Raster object it
// aggregates, painted, placed and scrolled by the view core the main control
// shares.
#pragma once

#include "yxcomview_unbuilt.h"
#include "yxcomraster.h"

#include <yx/yxcomctl.h>
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>

#include "handover.h"
#include "viewcore.h"
#include "devices.h"
#include "drop.h"
#include "floater.h"
#include "playback.h"
#include "marking.h"
#include "panmag.h"
#include "screenzoom.h"

namespace yxrasterview {

HRESULT CreateView(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateSink(IUnknown *outer, const IID &iid, void **ppv);

// Needed ahead of its definition because the sink below holds a pointer to the control.
class CYorlRasterView;

// The sink the inner Raster reports its changes to; it holds no reference
// on the control.
class CRasterSink final : public YxComObjectRoot, public YxComDispatchImpl<IIYorlRasterSink> {
public:
    static constexpr bool kAggregatable = false;
    explicit CRasterSink(IUnknown *outer) : YxComObjectRoot(outer) {}
    YX_COM_IUNKNOWN
    HRESULT Change(LONG nChange, LONG nReserved1, LONG nReserved2) override;
    HRESULT RgnChange() override;
    // A plain back pointer, null until the control sets it. Other holders can keep the sink alive
    // longer than the control, so the pointer has to be cleared before the control goes, and code
    // in the sink must allow for null.
    CYorlRasterView *view = nullptr;

protected:
    void *QueryItf(const IID &iid) override;
};

// The control is its own host for the helpers below. The view core, marking, screen zoom, playback
// and drop target call back through the yxview host interfaces, and the answers come from the
// settings in st, m_pan and m_mag. Client calls arrive through IYorlRasterViewUnbuilt, store a
// setting and pass the work to a helper.
class CYorlRasterView final : public YxComControl,
                              public IYorlRasterViewUnbuilt,
                              public yxview::ViewHost,
                              public yxview::DropHost,
                              public yxview::MarkHost,
                              public yxview::ZoomHost,
                              public yxview::PlaybackHost {
public:
    static constexpr bool kAggregatable = false;
    // A constructor cannot return an HRESULT, so the outcome is kept in m_constructed, and whoever
    // creates the control has to ask Constructed before using it.
    explicit CYorlRasterView(IUnknown *outer);
    YX_COM_IUNKNOWN
    // the construction's result: the Raster's creation
    HRESULT Constructed() const { return m_constructed; }

    HRESULT Unbuilt(bool property, SHORT *code) override;
    HRESULT AboutBox() override;
    // GetRasterViewParam through Invoke takes an array of at least 14 longs
    HRESULT Invoke(DISPID id, const IID &riid, LCID lcid, WORD flags, DISPPARAMS *dp, VARIANT *result, EXCEPINFO *ei,
                   UINT *argErr) override;
    // Takes the same three values as CRasterSink::Change. It is public because the sink is a
    // separate class and not a friend.
    void OnRasterChange(LONG nChange, LONG r1, LONG r2);
    void OnRasterRgnChange();

    // ---- the Raster, stock and scale members ----
    HRESULT get_BackColor(OLE_COLOR *p) override { return GetBackColor(p); }
    HRESULT put_BackColor(OLE_COLOR v) override;
    HRESULT get_BorderStyle(LONG *p) override;
    HRESULT put_BorderStyle(LONG v) override;
    HRESULT get_Enabled(VARIANT_BOOL *p) override { return GetEnabled(p); }
    HRESULT put_Enabled(VARIANT_BOOL v) override;
    HRESULT get_Window(LONG *p) override;
    HRESULT get_MousePointer(LONG *p) override;
    HRESULT put_MousePointer(LONG v) override;
    HRESULT get_MouseIcon(IDispatch **p) override;
    HRESULT put_MouseIcon(IDispatch *v) override;
    HRESULT get_Appearance(RasterViewAppearanceConstants *p) override;
    HRESULT put_Appearance(RasterViewAppearanceConstants v) override;
    HRESULT get_Raster(IYorlRaster **p) override;
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override;
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override;
    HRESULT get_ScaleMode(LONG *p) override;
    HRESULT put_ScaleMode(LONG v) override;
    HRESULT get_ScaleTop(FLOAT *p) override;
    HRESULT put_ScaleTop(FLOAT v) override;
    HRESULT get_ScaleLeft(FLOAT *p) override;
    HRESULT put_ScaleLeft(FLOAT v) override;
    HRESULT get_ScaleHeight(FLOAT *p) override;
    HRESULT put_ScaleHeight(FLOAT v) override;
    HRESULT get_ScaleWidth(FLOAT *p) override;
    HRESULT put_ScaleWidth(FLOAT v) override;

    // ---- painting ----
#define YX_VIEW_PROP(T, N)                                                                                       \
    HRESULT get_##N(T *p) override;                                                                             \
    HRESULT put_##N(T v) override;
    // Each row declares a getter and a setter. The type must match the interface exactly, because
    // both are marked override and a mismatch stops the build.
    YX_VIEW_PROP(VARIANT_BOOL, BackErase)
    YX_VIEW_PROP(VARIANT_BOOL, Transparent)
    YX_VIEW_PROP(VARIANT_BOOL, AutoRepaint)
    YX_VIEW_PROP(VARIANT_BOOL, ForePalette)
    YX_VIEW_PROP(VARIANT_BOOL, EnablePaint)
    YX_VIEW_PROP(LONG, PaintROP3)
    YX_VIEW_PROP(PaintDitherConstants, PaintDither)
    YX_VIEW_PROP(BitonalScalingConstants, BitonalScaling)
    YX_VIEW_PROP(PaintPaletteConstants, PaintPalette)
    YX_VIEW_PROP(VARIANT_BOOL, PaintRgnOnly)
    YX_VIEW_PROP(SHORT, PaintContrast)
    YX_VIEW_PROP(SHORT, PaintGamma)
    YX_VIEW_PROP(SHORT, PaintIntensity)
    YX_VIEW_PROP(PaintScalingConstants, PaintScaling)
    YX_VIEW_PROP(FLOAT, FrameThickness)
    YX_VIEW_PROP(FLOAT, FrameInnerThickness)
    YX_VIEW_PROP(FLOAT, FrameOuterThickness)
    YX_VIEW_PROP(OLE_COLOR, FrameColor)
    YX_VIEW_PROP(EfxFrameStyleConstants, FrameInnerStyle)
    YX_VIEW_PROP(EfxFrameStyleConstants, FrameOuterStyle)
    YX_VIEW_PROP(OLE_COLOR, FrameInnerHiliteColor)
    YX_VIEW_PROP(OLE_COLOR, FrameInnerShadowColor)
    YX_VIEW_PROP(OLE_COLOR, FrameOuterHiliteColor)
    YX_VIEW_PROP(OLE_COLOR, FrameOuterShadowColor)
    YX_VIEW_PROP(SHORT, PaintEffect)
    YX_VIEW_PROP(TransitionStyleConstants, TransitionStyle)
    YX_VIEW_PROP(SHORT, TransitionEffect)
    YX_VIEW_PROP(SHORT, GradientStyle)
    YX_VIEW_PROP(OLE_COLOR, GradientStartColor)
    YX_VIEW_PROP(OLE_COLOR, GradientEndColor)
    YX_VIEW_PROP(SHORT, GradientSteps)
    YX_VIEW_PROP(PatternStyleConstants, PatternStyle)
    YX_VIEW_PROP(OLE_COLOR, PatternForeColor)
    YX_VIEW_PROP(OLE_COLOR, PatternBackColor)
    YX_VIEW_PROP(SHORT, PaintEffectPass)
    YX_VIEW_PROP(SHORT, PaintEffectMaxPasses)
    YX_VIEW_PROP(SHORT, EffectGrain)
    YX_VIEW_PROP(SHORT, EffectDelay)
    YX_VIEW_PROP(SHORT, WandSize)
    YX_VIEW_PROP(OLE_COLOR, WandColor)
    YX_VIEW_PROP(SHORT, PaintNotificationDelay)
    YX_VIEW_PROP(VARIANT_BOOL, EnableProgressStatus)
    YX_VIEW_PROP(SHORT, TransitionDelay)
    YX_VIEW_PROP(SHORT, PaintTransitionPass)
    YX_VIEW_PROP(SHORT, PaintTransitionMaxPasses)
    HRESULT ForceRepaint(SHORT *pRet) override;
    // The device context comes in as a LONG, as automation has no handle type. The facts of the
    // last call are kept in m_render.
    HRESULT Render(LONG hDC, FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override;
    HRESULT GetRasterViewParam(LONG dispid, LONG *param, LONG *pRet) override;
    HRESULT RepaintRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, VARIANT_BOOL erase, SHORT *pRet) override;

    // ---- geometry, scrolling and zoom ----
    YX_VIEW_PROP(VARIANT_BOOL, AutoScroll)
    YX_VIEW_PROP(VARIANT_BOOL, AutoSetRects)
    YX_VIEW_PROP(PaintSizeModeConstants, PaintSizeMode)
    YX_VIEW_PROP(FLOAT, PaintZoomFactor)
    YX_VIEW_PROP(VARIANT_BOOL, PaintSizeUseDPI)
    YX_VIEW_PROP(VARIANT_BOOL, AutoSize)
    YX_VIEW_PROP(VARIANT_BOOL, AutoPan)
#define YX_VIEW_RECT(N)                                                                                          \
    YX_VIEW_PROP(FLOAT, N##Left) YX_VIEW_PROP(FLOAT, N##Top) YX_VIEW_PROP(FLOAT, N##Width) YX_VIEW_PROP(FLOAT, N##Height)
    YX_VIEW_RECT(Dst)
    YX_VIEW_RECT(DstClip)
    YX_VIEW_RECT(Src)
    YX_VIEW_RECT(SrcClip)
#undef YX_VIEW_RECT
#undef YX_VIEW_PROP
    HRESULT SetDstRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override;
    // These calls give all four edges at once and put a status in pRet, while the single edge
    // properties have only their HRESULT to report with.
    HRESULT SetDstClipRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override;
    HRESULT SetSrcRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override;
    HRESULT SetSrcClipRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override;
    HRESULT ZoomToRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override;
    HRESULT get_ConvertX(FLOAT *p) override;
    HRESULT get_ConvertY(FLOAT *p) override;
    HRESULT ClientToBitmap(FLOAT x, FLOAT y, SHORT *pRet) override;
    HRESULT BitmapToClient(FLOAT x, FLOAT y, SHORT *pRet) override;

    // ---- the pan window and the magnifier ----
#define YX_VIEW_PAN(T, N)                                                                                        \
    HRESULT get_##N(T *p) override;                                                                            \
    HRESULT put_##N(T v) override;
    // The same pattern as YX_VIEW_PROP, which is undefined by this point. MagGlassMask is declared
    // by hand below because its accessors take an index as well.
    YX_VIEW_PAN(FLOAT, PanWinX)
    YX_VIEW_PAN(FLOAT, PanWinY)
    YX_VIEW_PAN(FLOAT, PanWinWidth)
    YX_VIEW_PAN(FLOAT, PanWinHeight)
    YX_VIEW_PAN(OLE_COLOR, PanWinRectColor)
    YX_VIEW_PAN(BSTR, PanWinTitle)
    YX_VIEW_PAN(VARIANT_BOOL, PanWinSysMenu)
    YX_VIEW_PAN(PaintPaletteConstants, PanWinPaintPalette)
    YX_VIEW_PAN(BitonalScalingConstants, PanWinBitonalScaling)
    YX_VIEW_PAN(PaintDitherConstants, PanWinPaintDither)
    YX_VIEW_PAN(PaintScalingConstants, PanWinPaintScaling)
    YX_VIEW_PAN(IDispatch *, PanWinIcon)
    YX_VIEW_PAN(IDispatch *, PanWinCursor)
    YX_VIEW_PAN(LONG, PanWinPointer)
    YX_VIEW_PAN(SHORT, MagGlassMaskCount)
    YX_VIEW_PAN(SHORT, MagGlassFlags)
    YX_VIEW_PAN(VARIANT_BOOL, EnableMagGlassEvent)
#undef YX_VIEW_PAN
    HRESULT ShowPanWin(VARIANT_BOOL bShow, SHORT *pRet) override;
    HRESULT get_MagGlassMask(SHORT iIndex, OLE_COLOR *p) override;
    HRESULT put_MagGlassMask(SHORT iIndex, OLE_COLOR v) override;
    HRESULT StartMagGlass(FLOAT fWidth, FLOAT fHeight, SHORT nZoom, OLE_COLOR clrPen, OLE_COLOR clrBack,
                          VARIANT_BOOL bEllipse, FLOAT fBorderSize, VARIANT_BOOL b3D, CrosshairConstants Crosshair,
                          VARIANT_BOOL bIgnoreRgn, VARIANT_BOOL bCenter, SHORT *pRet) override;
    HRESULT StopMagGlass(SHORT *pRet) override;
    HRESULT UpdateMagGlassShape(MagGlassShapeFlags shape, LONG hRgn, SHORT *pRet) override;
    HRESULT UpdateMagGlassExt(VARIANT vColorBuffer, VARIANT vMaskPlane, LONG nMaskPlaneStart, LONG nMaskPlaneEnd,
                              VARIANT_BOOL bUpdateBitmap, SHORT *pRet) override;
    // the display library's reports, through the exported callbacks
    LRESULT OnPanWindow(HWND pan, uint32_t code, const RECT *rc);
    // Public because the exported callbacks are free functions. Returns 1 while the client's event
    // is on, -100 while it is off, and 0 when the array for the client could not be made.
    int OnMagGlassBlocks(int first, int last, const uint8_t *plane, int size);
    bool MagRunning() const { return m_mag.running; }
    // Null while the pan window is closed.
    HWND PanWindow() const { return m_pan.wnd; }

    // ---- the view core's host ----
    HWND ViewWindow() const override { return Window(); }
    SIZE ViewExtent() const override { return ControlSize(); }
    // a load's page while its rows are painted, else the Raster's bitmap
    // (while an animation plays, its target)
    struct_YORL_Bitmap *ViewBitmap() const override { return m_loading ? m_loading : m_target ? m_target : m_bitmap; }
    OLE_COLOR ViewBackColor() const override { return BackColor(); }
    bool ViewInPlaceActive() const override { return InPlaceActive(); }
    void ViewOverflow() override;
    void ViewPaintNotification(SHORT pass, SHORT kind) override;
    void ViewPainted() override;
    // Empty on purpose: the core requires an answer to scrolling and resizing, and this control
    // has nothing to add to either.
    void ViewScrolled() override {}
    void ViewResized() override {}
    // Begin and end belong together around one operation, and the end receives that operation's
    // status.
    void ViewBeginProgress() override;
    void ViewEndProgress(int status) override;
    void ViewApplyExtent(SIZE size) override;
    int ViewBorderPixels() const override;
    HRGN ViewRegionClip() override;
    void ViewPaintNoBitmap(HDC hdc, const RECT &dst) override;
    void ViewDstSettled() override;
    // Sends a running glass the current PanFlags, so changed paint settings reach it without a new
    // start.
    void ViewRepainted() override;
    // Unlike ViewPassUpdate, this refreshes the pan window without looking at the follow flag.
    // ViewFramePainted does the same for animation frames.
    void ViewUpdated() override { RefreshPan(false); }
    void ViewPassUpdate() override;
    void ViewFramePainted() override { RefreshPan(false); }

    // ---- files dropped on the window ----
    HRESULT get_OleDropAllowed(VARIANT_BOOL *p) override;
    HRESULT put_OleDropAllowed(VARIANT_BOOL v) override;
    HRESULT get_OleDropAutoLoad(VARIANT_BOOL *p) override;
    HRESULT put_OleDropAutoLoad(VARIANT_BOOL v) override;
    // Several bases of this class can lead to IUnknown, so the cast names one path to keep the
    // conversion unambiguous. No reference is added: the receiver must take its own if it keeps
    // the pointer.
    IUnknown *DropOwner() override { return static_cast<IYorlRasterView *>(this); }
    bool DropAllowed() const override { return m_dropAllowed != VARIANT_FALSE; }
    bool DroppedFile(const std::string &name, bool readable) override;

    // ---- marking and the rubber band ----
    HRESULT get_RgnFrameType(RgnFrameTypeConstants *p) override;
    HRESULT put_RgnFrameType(RgnFrameTypeConstants v) override;
    HRESULT get_RgnFrameColor(OLE_COLOR *p) override;
    HRESULT put_RgnFrameColor(OLE_COLOR v) override;
    HRESULT get_RgnMarkingMode(RgnMarkingModeConstants *p) override;
    HRESULT put_RgnMarkingMode(RgnMarkingModeConstants v) override;
    HRESULT get_AutoRubberBand(VARIANT_BOOL *p) override;
    HRESULT put_AutoRubberBand(VARIANT_BOOL v) override;
    HRESULT get_RubberBandVisible(VARIANT_BOOL *p) override;
    HRESULT put_RubberBandVisible(VARIANT_BOOL v) override;
    HRESULT get_RubberBandLeft(FLOAT *p) override;
    HRESULT put_RubberBandLeft(FLOAT v) override;
    HRESULT get_RubberBandTop(FLOAT *p) override;
    HRESULT put_RubberBandTop(FLOAT v) override;
    HRESULT get_RubberBandWidth(FLOAT *p) override;
    HRESULT put_RubberBandWidth(FLOAT v) override;
    HRESULT get_RubberBandHeight(FLOAT *p) override;
    HRESULT put_RubberBandHeight(FLOAT v) override;
    HRESULT SetRubberBandRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override;
    COLORREF MarkFrameColor() const override { return m_rgnFrameColor; }
    void MarkFreeRegion() override;
    void MarkRegionChanged() override;
    void MarkRubberBandDone() override;
    void ViewBeforePaint(HDC hdc, const RECT &invalid) override;
    void ViewAfterPaint(HDC hdc, const RECT &area) override;

    // ---- the floater ----
    HRESULT get_Floater(LONG *p) override;
    // The floater is passed as a LONG because automation has no handle type.
    HRESULT put_Floater(LONG v) override;
    HRESULT get_FloaterVisible(VARIANT_BOOL *p) override;
    HRESULT put_FloaterVisible(VARIANT_BOOL v) override;
// The names passed in are complete edges such as DstLeft or DstClipLeft. That makes eight
// properties, four for the placement and four for its clip, and FloaterGet tells the two groups
// apart by its clip argument.
#define YX_VIEW_FLOATER_EDGE(N)                                                                                  \
    HRESULT get_Floater##N(FLOAT *p) override;                                                                 \
    HRESULT put_Floater##N(FLOAT v) override;
    YX_VIEW_FLOATER_EDGE(DstLeft)
    YX_VIEW_FLOATER_EDGE(DstTop)
    YX_VIEW_FLOATER_EDGE(DstWidth)
    YX_VIEW_FLOATER_EDGE(DstHeight)
    YX_VIEW_FLOATER_EDGE(DstClipLeft)
    YX_VIEW_FLOATER_EDGE(DstClipTop)
    YX_VIEW_FLOATER_EDGE(DstClipWidth)
    YX_VIEW_FLOATER_EDGE(DstClipHeight)
#undef YX_VIEW_FLOATER_EDGE
    HRESULT get_FloaterWidth(FLOAT *p) override;
    // Width and height have no setter, since they describe the floater itself. Its size on screen
    // is set through the Dst properties above.
    HRESULT get_FloaterHeight(FLOAT *p) override;
    HRESULT SetFloaterDstRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override;
    HRESULT SetFloaterDstClipRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) override;
    // The result here is a yes or no in a VARIANT_BOOL, not the SHORT status most neighbouring
    // methods return.
    HRESULT IsPtInFloater(FLOAT fx, FLOAT fy, VARIANT_BOOL *pRet) override;
    HRESULT GetFloaterHandle(LONG *pRet) override;

    // ---- animation playback ----
    HRESULT get_AnimationPalette(SHORT iIndex, OLE_COLOR *p) override;
    HRESULT put_AnimationPalette(SHORT iIndex, OLE_COLOR v) override;
    HRESULT get_AnimationBitmap(LONG *p) override;
    HRESULT put_AnimationBitmap(LONG v) override;
    HRESULT get_AnimationWidth(FLOAT *p) override;
    HRESULT put_AnimationWidth(FLOAT v) override;
    HRESULT get_AnimationHeight(FLOAT *p) override;
    HRESULT put_AnimationHeight(FLOAT v) override;
    HRESULT get_AnimationBackColor(OLE_COLOR *p) override;
    HRESULT put_AnimationBackColor(OLE_COLOR v) override;
    HRESULT get_AnimationBitsPerPixel(SHORT *p) override;
    HRESULT put_AnimationBitsPerPixel(SHORT v) override;
    HRESULT get_AnimationEnable(VARIANT_BOOL *p) override;
    HRESULT put_AnimationEnable(VARIANT_BOOL v) override;
    HRESULT get_AutoAnimate(VARIANT_BOOL *p) override;
    HRESULT put_AutoAnimate(VARIANT_BOOL v) override;
    HRESULT get_AnimationLoop(VARIANT_BOOL *p) override;
    HRESULT put_AnimationLoop(VARIANT_BOOL v) override;
    HRESULT get_AutoAnimationLoop(AutoAnimationLoopConstants *p) override;
    HRESULT put_AutoAnimationLoop(AutoAnimationLoopConstants v) override;
    void PlaybackFrame(const RECT &changed) override { yxview::PaintPlaybackFrame(m_core, changed); }
    // When the playback ends by itself it goes through the same StopAnimation as a stop asked for
    // by the control, so cleanup has one path.
    void PlaybackEnded() override { StopAnimation(); }

    // ---- painting while loading ----
    HRESULT BitmapLoadCallback(LONG pFileInfo, LONG pBitmap, LONG pBuffer, LONG uFlags, LONG nRow, LONG nRows,
                               LONG *pRet) override;
    HRESULT get_PaintWhileLoad(VARIANT_BOOL *p) override;
    HRESULT put_PaintWhileLoad(VARIANT_BOOL v) override;

    // ---- the screen zoom ----
    HRESULT get_EnableZoomInRect(VARIANT_BOOL *p) override;
    HRESULT put_EnableZoomInRect(VARIANT_BOOL v) override;
    HRESULT ZoomIn(SHORT *pRet) override;
    void ZoomStarted() override;
    void ZoomEnded(LONG x, LONG y) override;
    bool ZoomMayCapture(bool first) override;
    void ZoomTake(struct_YORL_Bitmap &shot, int status, bool first) override;
    // The factor is a percentage, with 100 as the default. The screen zoom reads it straight from
    // st and changes it through ZoomSetFactor.
    float ZoomFactor() const override { return st.PaintZoomFactor; }
    void ZoomSetFactor(float z) override;
    void ZoomAutoRepaint(bool on) override;
    // Read from the setting on each call, so a change of EnableZoomInRect takes effect at the next
    // question without any further notice.
    bool ZoomOutlined() const override { return st.EnableZoomInRect != VARIANT_FALSE; }
    HCURSOR ZoomCursor(bool atLeast100) override;

    // ---- printing, device contexts, palettes ----
    HRESULT get_PrinterScaleWidth(FLOAT *p) override;
    HRESULT get_PrinterScaleHeight(FLOAT *p) override;
    HRESULT PrintStart(LONG *pRet) override;
    // The device context that identifies the job is passed back in by the client to both this call
    // and PrintEnd.
    HRESULT PrintNewPage(LONG hDC) override;
    HRESULT PrintEnd(LONG hDC) override;
    HRESULT GetClientDC(LONG *pRet) override;
    HRESULT ReleaseClientDC(SHORT *pRet) override;
    HRESULT GetPalette(LONG hDC, LONG *pRet) override;
    HRESULT WindowLevel(SHORT *pRet) override;
    HRESULT PicturizeCallBack(LONG pBitmap, LONG x, LONG y, LONG *pRet) override;

protected:
    // Protected because the control's life is governed by its reference count. Code outside cannot
    // delete it or place it on the stack.
    ~CYorlRasterView() override;
    void *QueryItf(const IID &iid) override;
    void DoPropExchange(YxPropExchange &px) override;
    void OnActivated() override;
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &invalid) override;
    // Returns true when the message was taken, and the answer for Windows is then in result.
    bool OnWindowMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT *result) override;
    bool OnGetDisplayString(DISPID id, std::u16string *out) override;
    bool OnMapPropertyToPage(DISPID id, CLSID *clsid) override;
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) override;
    bool OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override;
    void OnSizeChanged() override;

private:
    // Turns a library status into the HRESULT of the member, where 1 is success. Property
    // accessors have no status argument and pass null for pRet, so the body has to accept null.
    HRESULT Report(int status, SHORT *pRet, bool force = false);
    // a property through the control's own dispatch, as a script reaches it
    HRESULT OwnGet(DISPID id, VARIANT *out);
    HRESULT OwnPut(DISPID id, VARIANT value);
    // For a property value that is refused. The setters call it before they store anything, so the
    // former value stays in force.
    HRESULT Reject() { return Report(-13, nullptr); }
    // a run-time-only getter in design mode: the error whatever EnableMethodErrors says
    HRESULT RunTime() {
        // The code has its top bit set, so FAILED is true for it and callers return at once. They
        // set their output to zero before asking, which leaves the client a defined value even on
        // this path.
        return AmbientUserMode() ? S_OK : ThrowError(static_cast<HRESULT>(0x8000FEBF), u"Get not supported in design mode");
    }
    // the inner Raster's interface, or null (the caller releases it)
    IYorlRaster *RasterItf();
    void ReadBitmap();
    // a change made pending; the update step when AutoRepaint says so
    void Pending(uint32_t flags);
    // Announces a property by its dispatch id. Call it after the field has been assigned, so that
    // a listener who reads the property back gets the new value.
    void Stored(DISPID id);
    // The sixteen edge properties of Dst, DstClip, Src and SrcClip reduce to a kind and an edge,
    // four kinds times four edges, so the accessors need no code of their own.
    HRESULT RectGet(int kind, int edge, FLOAT *p);
    HRESULT RectPut(int kind, int edge, FLOAT v, DISPID notify);
    HRESULT SetRectMember(int kind, FLOAT l, FLOAT t, FLOAT w, FLOAT h, DISPID notify, SHORT *pRet);
    // Frame widths are FLOAT for the client but SHORT in st, so they need a conversion and cannot
    // go through PutShort.
    HRESULT PutFrameWidth(SHORT *slot, FLOAT v, DISPID id);
    // This and the next two setters share one shape: the slot to write, the new value, the flags
    // for a pending change and the dispatch id to announce.
    HRESULT PutColor(LONG *slot, OLE_COLOR v, bool pending, uint32_t flags, DISPID id);
    HRESULT PutShort(SHORT *slot, SHORT v, bool ok, bool ifChanged, uint32_t flags, DISPID id);
    HRESULT PutBool(VARIANT_BOOL *slot, VARIANT_BOOL v, bool ifChanged, uint32_t flags, DISPID id);
    // The last argument is a pointer to the matching setter of the Raster's interface, so one body
    // can serve every scale value and still reach the right member there.
    HRESULT PutScaleValue(FLOAT *slot, FLOAT v, DISPID id, HRESULT (IYorlRaster::*put)(FLOAT));
    void RecomputeScale();
    void PushScale(IYorlRaster *r);
    // Static because the library wants a plain function pointer. The user value has to carry the
    // control.
    static int ProgressCallback(int percent, void *user);

    HRESULT m_constructed = S_OK;
    // The aggregated Raster's own IUnknown, the one interface of it that may be held. References
    // on its other interfaces are counted on this control, so keeping one would keep the control
    // alive for ever.
    IUnknown *m_inner = nullptr;
    CRasterSink *m_sink = nullptr;
    IConnectionPoint *m_point = nullptr; // its references are the Raster's (ours): none kept
    // The key from the connection to m_sink, needed to break that connection again.
    DWORD m_cookie = 0;
    yxcom::HandOverView m_handed;
    // The ordinary picture, null when there is none. Drawing code should ask ViewBitmap instead,
    // because a load or an animation can stand in front of this one.
    struct_YORL_Bitmap *m_bitmap = nullptr;
    // the last Render: its device context, source, source clip and target
    struct RenderRecord {
        // One device context and three rectangles of four edges make 1 + 3 * 4 = 13 values. They
        // go into elements 1 to 13, which is why the caller's array needs 14 longs, element 0
        // included.
        LONG dc = 0;
        RECT src{}, srcClip{}, dst{};
    } m_render;
    HDC m_paintDC = nullptr;
    // Comes first in ViewBitmap, so the pan window and the glass show the page too. It must be
    // null again when the load is over, or all of them keep using a page that may be gone.
    struct_YORL_Bitmap *m_loading = nullptr; // the page a load callback paints
    LONG m_mousePointer = 0;
    // AutoPan dragging: the flag and the last mouse point
    bool m_panning = false;
    POINT m_panAt{};
    // Ends a drag begun with AutoPan on. m_panAt has a meaning only while m_panning is true.
    void EndPanning();
    IDispatch *m_mouseIcon = nullptr;
    HCURSOR m_cursor = nullptr; // the device context of the paint that runs
    // the drop target, made on first use, and whether the window is registered with it
    IDropTarget *m_drop = nullptr;
    // OLE accepts one registration per window and refuses a second. The flag lets RegisterDrop be
    // called freely and shows whether there is a registration to revoke.
    bool m_dropRegistered = false;
    VARIANT_BOOL m_dropAllowed = VARIANT_FALSE;
    void RegisterDrop(bool on);
    // the mouse, the keys and the annotation messages; true when taken
    bool OnInputMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT *result);
    // A mouse message packs two 16-bit coordinates into lp. With the mouse captured they can be
    // negative: 0xFFFF is -1 when read as signed, but 65535 when read as unsigned.
    bool ImagePoint(LPARAM lp, bool signedPoint, int *x, int *y) const;
    void FireMouse(int kind, SHORT button, int x, int y);
    HRESULT RubberGet(int edge, FLOAT *p);
    HRESULT FloaterGet(int edge, bool clip, FLOAT *p);
    HRESULT FloaterSize(bool vertical, FLOAT *p);
    void NotifyRegionChanged();
    // A COLORREF holds red in its lowest byte, so this is red and not blue.
    COLORREF m_rgnFrameColor = 0x0000FF;
    yxview::PrintJobs m_printJobs;
    // Keeps what GetClientDC hands out so that ReleaseClientDC, which takes no handle, knows what
    // to give back.
    yxview::ClientDC m_client;
    HRESULT PrinterScale(bool vertical, FLOAT *p);
    // the record of the last Render into elements 1 to 13: 1, or 0 for another dispid
    LONG RenderParams(LONG dispid, LONG *record) const;
    // The callback and its user value are saved and restored as a pair. Putting back only one
    // would call a function with a pointer meant for another.
    STATUSCALLBACK m_savedCallback = nullptr;
    void *m_savedUser = nullptr;

    // Animation: the playback and its target record (global memory), the
    // background bitmap's record, and the facts a start composes with.
    int StartAnimation(struct_YORL_Bitmap *given);
    // Also the reaction to PlaybackEnded. After it m_target must be null, so that ViewBitmap falls
    // back to the Raster's bitmap.
    void StopAnimation();
    void AnimationTick();
    void NoteAnimationFacts();
    HPLAYBACK m_playback = nullptr;
    // The memory block behind m_target. The two are made and dropped together: a pointer left
    // behind after the block is freed would be handed out by ViewBitmap.
    HGLOBAL m_targetMem = nullptr;
    struct_YORL_Bitmap *m_target = nullptr;
    // The same pairing as above, with m_animBitmap pointing into this block.
    HGLOBAL m_animMem = nullptr;
    struct_YORL_Bitmap *m_animBitmap = nullptr;
    struct AnimationFacts {
        SHORT width = 0, height = 0, bits = 0;
        COLORREF back = 0;
        // 256 entries cover every index an 8-bit pixel can hold, and all of them start as zero.
        RGBQUAD palette[256] = {};
    } m_anim;
    VARIANT_BOOL m_animLoop = VARIANT_FALSE;
    bool m_inLoadCallback = false;
    // a load whose frames play as they come, and a frame of it given to the playback
    bool m_animatedLoad = false, m_frameAppended = false;
    void NoteLoadedPage(const struct_file_information &fi, const struct_YORL_Bitmap &page);
    void PaintLoadedRows(struct_YORL_Bitmap *page, void *rows, LONG uFlags, LONG nRow, LONG nRows);
    int AppendLoadedFrame(struct_YORL_Bitmap *page);

    // The pan window: its settings, window and follow flag; the magnifier:
    // the settings of its start, the AutoPan it saved and its mask table.
    struct PanState {
        // In the client's scale units, not pixels. ShowPanWin converts them when it creates the
        // window, so a change of scale changes how large 150 turns out.
        FLOAT x = 0, y = 0, width = 150, height = 150;
        COLORREF rect = 0x0000FF;
        // Owned by the control and freed with SysFreeString. While it is null, the getter and
        // RefreshPan use "PanWindow" instead.
        BSTR title = nullptr;
        VARIANT_BOOL sysMenu = VARIANT_TRUE;
        // PutPanShort keeps these within 0 to 3, 0 to 2, 0 to 1 and 0 to 2, in this order.
        SHORT palette = 0, bitonal = 0, dither = 0, scaling = 0;
        // From 0 to 99. A put of 16 is stored as 99.
        LONG pointer = 0;
        // Each pointer holds one reference that belongs to the control. A new put releases the old
        // picture only after the new copy exists.
        IDispatch *icon = nullptr, *cursorPicture = nullptr;
        HCURSOR cursor = nullptr; // made from cursorPicture
        // Set from the library's reports, not from the creation call, and cleared by DestroyPan or
        // the destroyed report. Null is the test for a closed window throughout.
        HWND wnd = nullptr;
        // False for one paint pass after the user moved the view rectangle, so the pass does not
        // write the position back to the window it came from.
        bool follow = false;
    } m_pan;
    // Derived from MagSettings so that RestartMag can hand the whole object to the library's
    // start, with the control's own bookkeeping kept beside the settings.
    struct MagState : yxview::MagSettings {
        // True only after a start that returned 1. The updates during painting test it first.
        bool running = false;
        // Meaningful only while running is true, since it is written after a successful start and
        // read when that glass stops.
        VARIANT_BOOL savedAutoPan = VARIANT_FALSE;
        SHORT flags = 0;
        VARIANT_BOOL event = VARIANT_FALSE;
    } m_mag;
    // Can be filled before a glass exists, as each start passes the table along.
    yxview::MagMask m_magMask;
    uint32_t PanFlags() const;
    void RefreshPan(bool bitmapChanged);
    // The slot must point into m_pan, because a successful put is followed by a refresh of the pan
    // window.
    HRESULT PutPanShort(SHORT *slot, LONG v, LONG hi, DISPID id);
    HCURSOR PanCursor();
    void DestroyPan();
    // Returns the library's status, 1 for success, and leaves it to the caller to set running.
    int RestartMag();
    void EndMag();
    void EndPanAndMag();
    // Must run after the new bitmap is in place, because both the pan window and the restarted
    // glass fetch it through ViewBitmap.
    void BitmapSwitched();

    // The settings under their property names, each with the value a new control starts with.
    // Enumerations are kept as SHORT whatever type their property has, so accessors cast in both
    // directions.
    struct Props {
        SHORT ScaleMode = 3;
        FLOAT ScaleLeft = 0, ScaleTop = 0, ScaleWidth = 0, ScaleHeight = 0;
        VARIANT_BOOL EnableMethodErrors = VARIANT_TRUE;
        VARIANT_BOOL AutoScroll = VARIANT_TRUE, AutoSetRects = VARIANT_TRUE, AutoRepaint = VARIANT_TRUE,
                     AutoSize = VARIANT_FALSE;
        SHORT PaintSizeMode = 0;
        // In percent, so 100 shows one image pixel per screen pixel and 50 halves the size.
        FLOAT PaintZoomFactor = 100;
        VARIANT_BOOL PaintSizeUseDPI = VARIANT_FALSE;
        SHORT PaintPalette = 0, BitonalScaling = 0, PaintScaling = 0, PaintDither = 0, PaintContrast = 0,
              PaintIntensity = 0, PaintGamma = 100;
        VARIANT_BOOL ForePalette = VARIANT_FALSE, Transparent = VARIANT_FALSE, BackErase = VARIANT_TRUE,
                     PaintRgnOnly = VARIANT_FALSE, EnablePaint = VARIANT_TRUE;
        LONG PaintROP3 = 0xCC0020;
        SHORT FrameThickness = 0, FrameInnerStyle = 0, FrameInnerThickness = 0, FrameOuterStyle = 0,
              FrameOuterThickness = 0;
        // These are in COLORREF order, with blue in the high byte. White and the grey have three
        // equal bytes, so the order makes no difference to them.
        LONG FrameColor = 0, FrameInnerHiliteColor = 0xFFFFFF, FrameInnerShadowColor = 0x808080,
             FrameOuterHiliteColor = 0xFFFFFF, FrameOuterShadowColor = 0x808080;
        SHORT TransitionStyle = 0, TransitionEffect = 0, GradientStyle = 0, GradientSteps = 0, PatternStyle = 0;
        LONG GradientStartColor = 0, GradientEndColor = 0, PatternForeColor = 0, PatternBackColor = 0;
        SHORT PaintEffect = 0, PaintEffectPass = 1, PaintEffectMaxPasses = 1, EffectGrain = 5, EffectDelay = 0,
              WandSize = 0, PaintNotificationDelay = 0;
        LONG WandColor = 0;
        SHORT PaintTransitionPass = 1, PaintTransitionMaxPasses = 1, TransitionDelay = 0;
        VARIANT_BOOL EnableProgressStatus = VARIANT_TRUE;
        LONG BorderStyle = 1, Appearance = 1;
        // Forced to VARIANT_FALSE while a glass runs. The value the client chose is in
        // m_mag.savedAutoPan during that time.
        VARIANT_BOOL AutoPan = VARIANT_FALSE;
        VARIANT_BOOL OleDropAutoLoad = VARIANT_FALSE;
        VARIANT_BOOL EnableZoomInRect = VARIANT_TRUE;
        VARIANT_BOOL PaintWhileLoad = VARIANT_FALSE;
        VARIANT_BOOL AutoAnimate = VARIANT_FALSE;
        SHORT AutoAnimationLoop = 0;
    } st;
    yxview::ViewCore m_core;
    // Marking, the floater and the zoom keep a reference to m_core, so it has to stay declared
    // before them: members are built in this order and destroyed in reverse. The control is still
    // under construction when it is passed as host, so the helpers may keep the reference but must
    // not call through it yet.
    yxview::Marking m_mark{m_core, *this};
    yxview::Floater m_floater{m_core};
    yxview::ScreenZoom m_zoom{m_core, *this};
    struct ZoomSaved {
        // The settings the screen zoom changes for its own run, put aside so that they can be
        // restored when it ends. They hold nothing useful outside a zoom.
        VARIANT_BOOL autoScroll, autoRepaint, backErase;
        SHORT paintEffect, maxPasses;
    } m_zoomSaved{};
};

} // namespace yxrasterview
