// The view's paint properties, the paint itself (through the view core),
// ForceRepaint and RepaintRect.
#include "view.h"

#include <algorithm>
#include <cmath>

namespace yxrasterview {

namespace {

// Holds the paint, frame, effect and transition settings in st and passes painting itself to the
// core. Most setters go through PutShort, PutBool, PutColor or PutFrameWidth, which store the
// value, announce its dispatch id and queue the kind of work the flags name; some background
// settings only mark a request on the core. Render draws onto a caller's device context and keeps
// a record of it, which attached objects read back through GetRasterViewParam, directly or by way
// of Invoke.
VARIANT_BOOL Norm(VARIANT_BOOL v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }

// If the system refuses the value, its low 24 bits are used, so a refused 0x12345678 would become
// 0x345678. The paint colours therefore accept any value, unlike put_RgnFrameColor, which rejects
// such a one.
COLORREF Translated(OLE_COLOR ole) {
    COLORREF c = 0;
    if (FAILED(OleTranslateColor(ole, nullptr, &c))) c = static_cast<COLORREF>(ole) & 0xFFFFFF;
    return c;
}

} // namespace

void CYorlRasterView::OnDraw(HDC hdc, const RECT &bounds, const RECT &invalid) {
    // The device context belongs to the caller and is valid just for this paint; m_paintDC is
    // cleared afterwards so that nothing later draws on a stale handle.
    m_paintDC = hdc;
    m_core.Paint(hdc, bounds, invalid);
    m_paintDC = nullptr;
}

// A region that cannot be made is reported with the force flag; the paint goes on without it.
HRGN CYorlRasterView::ViewRegionClip() {
    int status = 1;
    // status starts as 1, so a Report follows only if PaintRegion writes something else.
    HRGN h = m_core.PaintRegion(&status);
    if (status != 1) Report(status, nullptr, true);
    return h;
}

// ---- setters ----------------------------------------------------------------------------------------
HRESULT CYorlRasterView::PutShort(SHORT *slot, SHORT v, bool ok, bool ifChanged, uint32_t flags, DISPID id) {
    // The caller works out ok, and a bad value changes nothing. With ifChanged false, assigning
    // the current value still announces and queues work. Flags of 0 mean that the change is
    // announced but nothing is queued. The value is stored before Stored and Pending run, so
    // whatever they reach sees the new one.
    if (!ok) return Reject();
    if (ifChanged && *slot == v) return S_OK;
    *slot = v;
    Stored(id);
    if (flags) Pending(flags);
    return S_OK;
}

HRESULT CYorlRasterView::PutBool(VARIANT_BOOL *slot, VARIANT_BOOL v, bool ifChanged, uint32_t flags, DISPID id) {
    // Normalised first, so that any non-zero input equals a stored VARIANT_TRUE in the comparison
    // below.
    v = Norm(v);
    if (ifChanged && *slot == v) return S_OK;
    *slot = v;
    Stored(id);
    if (flags) Pending(flags);
    return S_OK;
}

HRESULT CYorlRasterView::PutColor(LONG *slot, OLE_COLOR v, bool pending, uint32_t flags, DISPID id) {
    *slot = static_cast<LONG>(Translated(v));
    Stored(id);
    // pending tells whether the colour is in use at the moment, for example whether its frame has
    // a width. An unused colour is stored and announced, but queues no work.
    if (pending && flags) Pending(flags);
    return S_OK;
}

HRESULT CYorlRasterView::PutFrameWidth(SHORT *slot, FLOAT v, DISPID id) {
    const int px = m_core.ScaleToPixels(v, false, false);
    // The width is checked as an int because the slot is a SHORT: 40000 pixels would wrap to a
    // negative width if it were stored unchecked.
    if (px < 0 || px > 32767) return Reject();
    *slot = static_cast<SHORT>(px);
    // slot is one of these three widths, so the total is summed after the write: 2, 3 and 4 give
    // 9. The mouse and point conversions subtract this total, which must therefore never lag
    // behind the parts.
    m_core.frameWidth = st.FrameThickness + st.FrameInnerThickness + st.FrameOuterThickness;
    Stored(id);
    Pending(yxview::kDim);
    return S_OK;
}

#define YX_GET(T, N, V)                                                                                          \
    HRESULT CYorlRasterView::get_##N(T *p) {                                                                   \
        if (!p) return E_POINTER;                                                                              \
        *p = static_cast<T>(V);                                                                                \
        return S_OK;                                                                                           \
    }

YX_GET(VARIANT_BOOL, BackErase, st.BackErase)
HRESULT CYorlRasterView::put_BackErase(VARIANT_BOOL v) { return PutBool(&st.BackErase, v, false, yxview::kData, 2); }
YX_GET(VARIANT_BOOL, Transparent, st.Transparent)
// AutoRepaint is held off while the window changes; a transparent control
// has no scroll bars, border or 3D edge.
HRESULT CYorlRasterView::put_Transparent(VARIANT_BOOL v) {
    // Saved here and restored before Stored and Pending, so the nested setters run with repainting
    // off while the final Pending acts under the caller's own setting.
    const VARIANT_BOOL repaint = st.AutoRepaint;
    st.AutoRepaint = VARIANT_FALSE;
    st.Transparent = Norm(v);
    if (HWND w = Window()) {
        if (st.Transparent) {
            // These go through the ordinary setters, so each also announces its own property.
            // Turning Transparent off later does not bring the old values back.
            put_AutoScroll(VARIANT_FALSE);
            put_BorderStyle(0);
            put_Appearance(APPEARANCE_FLAT);
        }
        const LONG_PTR ex = GetWindowLongPtrA(w, GWL_EXSTYLE);
        SetWindowLongPtrA(w, GWL_EXSTYLE, st.Transparent ? (ex | WS_EX_TRANSPARENT) : (ex & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT)));
        // A style changed with SetWindowLongPtr may stay cached until SetWindowPos is called with
        // SWP_FRAMECHANGED; the other flags keep size, position, order and activation as they are.
        SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    st.AutoRepaint = repaint;
    Stored(3);
    Pending(yxview::kDim);
    return S_OK;
}
YX_GET(VARIANT_BOOL, AutoRepaint, st.AutoRepaint)
HRESULT CYorlRasterView::put_AutoRepaint(VARIANT_BOOL v) {
    st.AutoRepaint = Norm(v);
    Stored(10);
    // Switching it on repaints at once, to catch up with changes made while it was off. Without a
    // window there is nothing to repaint.
    if (st.AutoRepaint && Window()) m_core.Repaint(false);
    return S_OK;
}
YX_GET(VARIANT_BOOL, ForePalette, st.ForePalette)
HRESULT CYorlRasterView::put_ForePalette(VARIANT_BOOL v) { return PutBool(&st.ForePalette, v, false, yxview::kPalette, 29); }
YX_GET(VARIANT_BOOL, EnablePaint, st.EnablePaint)
HRESULT CYorlRasterView::put_EnablePaint(VARIANT_BOOL v) { return PutBool(&st.EnablePaint, v, false, 0, 30); }
HRESULT CYorlRasterView::get_PaintROP3(LONG *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = st.PaintROP3;
    return S_OK;
}
HRESULT CYorlRasterView::put_PaintROP3(LONG v) {
    st.PaintROP3 = v;
    // Unlike most setters here, this one repaints directly and does not announce the property.
    if (st.AutoRepaint && Window()) m_core.Repaint(false);
    return S_OK;
}
YX_GET(PaintDitherConstants, PaintDither, st.PaintDither)
HRESULT CYorlRasterView::put_PaintDither(PaintDitherConstants v) {
    // The range test uses the full enum value and not the narrowed one: 65536 cast to SHORT would
    // be 0 and would wrongly look valid.
    return PutShort(&st.PaintDither, static_cast<SHORT>(v), v >= 0 && v <= 1, true, yxview::kData, 32);
}
YX_GET(BitonalScalingConstants, BitonalScaling, st.BitonalScaling)
HRESULT CYorlRasterView::put_BitonalScaling(BitonalScalingConstants v) {
    return PutShort(&st.BitonalScaling, static_cast<SHORT>(v), v >= 0 && v <= 2, false, yxview::kPalette, 33);
}
YX_GET(PaintPaletteConstants, PaintPalette, st.PaintPalette)
HRESULT CYorlRasterView::put_PaintPalette(PaintPaletteConstants v) {
    return PutShort(&st.PaintPalette, static_cast<SHORT>(v), v >= 0 && v <= 3, true, yxview::kPalette, 34);
}
YX_GET(VARIANT_BOOL, PaintRgnOnly, st.PaintRgnOnly)
HRESULT CYorlRasterView::put_PaintRgnOnly(VARIANT_BOOL v) { return PutBool(&st.PaintRgnOnly, v, true, yxview::kData, 38); }
YX_GET(SHORT, PaintContrast, st.PaintContrast)
HRESULT CYorlRasterView::put_PaintContrast(SHORT v) {
    return PutShort(&st.PaintContrast, v, v >= -1000 && v <= 1000, true, yxview::kPalette, 39);
}
YX_GET(SHORT, PaintGamma, st.PaintGamma)
HRESULT CYorlRasterView::put_PaintGamma(SHORT v) { return PutShort(&st.PaintGamma, v, v != 0, true, yxview::kPalette, 40); }
YX_GET(SHORT, PaintIntensity, st.PaintIntensity)
HRESULT CYorlRasterView::put_PaintIntensity(SHORT v) {
    return PutShort(&st.PaintIntensity, v, v >= -1000 && v <= 1000, true, yxview::kPalette, 41);
}
YX_GET(PaintScalingConstants, PaintScaling, st.PaintScaling)
HRESULT CYorlRasterView::put_PaintScaling(PaintScalingConstants v) {
    return PutShort(&st.PaintScaling, static_cast<SHORT>(v), v >= 0 && v <= 2, true, yxview::kPalette, 42);
}

// the frame: widths in pixels, read back as horizontal positions
#define YX_FRAME_WIDTH(N, ID)                                                                                    \
    HRESULT CYorlRasterView::get_##N(FLOAT *p) {                                                               \
        if (!p) return E_POINTER;                                                                              \
        *p = static_cast<FLOAT>(m_core.PixelsToScale(st.N, false, false));                                    \
        return S_OK;                                                                                           \
    }                                                                                                          \
    HRESULT CYorlRasterView::put_##N(FLOAT v) { return PutFrameWidth(&st.N, v, ID); }
// The value passes through whole pixels, so a width that is a fraction of a pixel in the
// container's scale may read back slightly different from what was put.
YX_FRAME_WIDTH(FrameThickness, 44)
YX_FRAME_WIDTH(FrameInnerThickness, 47)
YX_FRAME_WIDTH(FrameOuterThickness, 51)
#undef YX_FRAME_WIDTH
YX_GET(OLE_COLOR, FrameColor, st.FrameColor)
HRESULT CYorlRasterView::put_FrameColor(OLE_COLOR v) { return PutColor(&st.FrameColor, v, st.FrameThickness > 0, yxview::kDim, 45); }
YX_GET(EfxFrameStyleConstants, FrameInnerStyle, st.FrameInnerStyle)
HRESULT CYorlRasterView::put_FrameInnerStyle(EfxFrameStyleConstants v) {
    return PutShort(&st.FrameInnerStyle, static_cast<SHORT>(v), v == 0 || v == 1, false,
                    st.FrameInnerThickness > 0 ? uint32_t{yxview::kDim} : 0u, 46);
}
YX_GET(EfxFrameStyleConstants, FrameOuterStyle, st.FrameOuterStyle)
HRESULT CYorlRasterView::put_FrameOuterStyle(EfxFrameStyleConstants v) {
    return PutShort(&st.FrameOuterStyle, static_cast<SHORT>(v), v == 0 || v == 1, false,
                    st.FrameOuterThickness > 0 ? uint32_t{yxview::kDim} : 0u, 50);
}
// W names the width that makes the colour visible: while it is 0, a new colour queues no work. The
// inner and outer colours each depend on their own width.
#define YX_FRAME_COLOR(N, W, ID)                                                                                 \
    YX_GET(OLE_COLOR, N, st.N)                                                                                 \
    HRESULT CYorlRasterView::put_##N(OLE_COLOR v) { return PutColor(&st.N, v, st.W > 0, yxview::kDim, ID); }
YX_FRAME_COLOR(FrameInnerHiliteColor, FrameInnerThickness, 48)
YX_FRAME_COLOR(FrameInnerShadowColor, FrameInnerThickness, 49)
YX_FRAME_COLOR(FrameOuterHiliteColor, FrameOuterThickness, 52)
YX_FRAME_COLOR(FrameOuterShadowColor, FrameOuterThickness, 53)
#undef YX_FRAME_COLOR

// effects and transitions
YX_GET(SHORT, PaintEffect, st.PaintEffect)
HRESULT CYorlRasterView::put_PaintEffect(SHORT v) { return PutShort(&st.PaintEffect, v, yxview::ValidEffectCode(v), true, yxview::kData, 96); }
YX_GET(TransitionStyleConstants, TransitionStyle, st.TransitionStyle)
HRESULT CYorlRasterView::put_TransitionStyle(TransitionStyleConstants v) {
    // a background change alone repaints nothing
    if (v < 0 || v > 2) return Reject();
    st.TransitionStyle = static_cast<SHORT>(v);
    // Sets the request bit directly instead of calling Pending, so the background is marked for
    // renewal without a repaint being started. Style 0 requests nothing.
    if (v) m_core.request |= yxview::kBackground;
    Stored(97);
    return S_OK;
}
YX_GET(SHORT, TransitionEffect, st.TransitionEffect)
HRESULT CYorlRasterView::put_TransitionEffect(SHORT v) {
    return PutShort(&st.TransitionEffect, v, yxview::ValidEffectCode(v), false, yxview::kData, 98);
}
YX_GET(SHORT, GradientStyle, st.GradientStyle)
HRESULT CYorlRasterView::put_GradientStyle(SHORT v) {
    if (!yxview::ValidGradientStyle(v)) return Reject();
    st.GradientStyle = v;
    // The gradient is in use under transition style 1 only, so under other styles the value is
    // just stored and announced. The pattern setters test for style 2 in the same way.
    if (st.TransitionStyle == 1) m_core.request |= yxview::kBackground;
    Stored(99);
    return S_OK;
}
YX_GET(OLE_COLOR, GradientStartColor, st.GradientStartColor)
HRESULT CYorlRasterView::put_GradientStartColor(OLE_COLOR v) {
    return PutColor(&st.GradientStartColor, v, st.TransitionStyle == 1, yxview::kData, 100);
}
YX_GET(OLE_COLOR, GradientEndColor, st.GradientEndColor)
HRESULT CYorlRasterView::put_GradientEndColor(OLE_COLOR v) {
    return PutColor(&st.GradientEndColor, v, st.TransitionStyle == 1, yxview::kData, 101);
}
YX_GET(SHORT, GradientSteps, st.GradientSteps)
HRESULT CYorlRasterView::put_GradientSteps(SHORT v) {
    if (v < 0 || v > 256) return Reject();
    st.GradientSteps = v;
    if (st.TransitionStyle == 1) m_core.request |= yxview::kBackground;
    Stored(102);
    return S_OK;
}
YX_GET(PatternStyleConstants, PatternStyle, st.PatternStyle)
HRESULT CYorlRasterView::put_PatternStyle(PatternStyleConstants v) {
    if (v < 0 || v > 7) return Reject();
    st.PatternStyle = static_cast<SHORT>(v);
    if (st.TransitionStyle == 2) m_core.request |= yxview::kBackground;
    Stored(103);
    return S_OK;
}
YX_GET(OLE_COLOR, PatternForeColor, st.PatternForeColor)
HRESULT CYorlRasterView::put_PatternForeColor(OLE_COLOR v) {
    return PutColor(&st.PatternForeColor, v, st.TransitionStyle == 2, yxview::kData, 104);
}
YX_GET(OLE_COLOR, PatternBackColor, st.PatternBackColor)
HRESULT CYorlRasterView::put_PatternBackColor(OLE_COLOR v) {
    return PutColor(&st.PatternBackColor, v, st.TransitionStyle == 2, yxview::kData, 105);
}
YX_GET(SHORT, PaintEffectPass, st.PaintEffectPass)
HRESULT CYorlRasterView::put_PaintEffectPass(SHORT v) {
    // The upper limit is the current PaintEffectMaxPasses, so the order of calls matters: to reach
    // pass 10 of 20, the maximum has to be raised first.
    return PutShort(&st.PaintEffectPass, v, v >= 1 && v <= st.PaintEffectMaxPasses, true, yxview::kData, 106);
}
YX_GET(SHORT, PaintEffectMaxPasses, st.PaintEffectMaxPasses)
HRESULT CYorlRasterView::put_PaintEffectMaxPasses(SHORT v) {
    if (v < 1 || v > 64) return Reject();
    if (v == st.PaintEffectMaxPasses) return S_OK;
    st.PaintEffectMaxPasses = v;
    // Back to pass 1, so the pass can never exceed the new maximum: at pass 10 of 20, a maximum of
    // 5 would otherwise leave an invalid pass. Both properties are announced, as both may have
    // changed, and one Pending covers them.
    st.PaintEffectPass = 1;
    Stored(106);
    Stored(107);
    Pending(yxview::kData);
    return S_OK;
}
YX_GET(SHORT, EffectGrain, st.EffectGrain)
HRESULT CYorlRasterView::put_EffectGrain(SHORT v) { return PutShort(&st.EffectGrain, v, v >= 1 && v <= 256, false, 0, 108); }
YX_GET(SHORT, EffectDelay, st.EffectDelay)
HRESULT CYorlRasterView::put_EffectDelay(SHORT v) { return PutShort(&st.EffectDelay, v, v >= 0, false, 0, 109); }
YX_GET(SHORT, WandSize, st.WandSize)
HRESULT CYorlRasterView::put_WandSize(SHORT v) { return PutShort(&st.WandSize, v, v >= 0, false, 0, 110); }
YX_GET(OLE_COLOR, WandColor, st.WandColor)
HRESULT CYorlRasterView::put_WandColor(OLE_COLOR v) { return PutColor(&st.WandColor, v, false, 0, 111); }
YX_GET(SHORT, PaintNotificationDelay, st.PaintNotificationDelay)
HRESULT CYorlRasterView::put_PaintNotificationDelay(SHORT v) {
    return PutShort(&st.PaintNotificationDelay, v, v >= 0, false, 0, 112);
}
YX_GET(VARIANT_BOOL, EnableProgressStatus, st.EnableProgressStatus)
HRESULT CYorlRasterView::put_EnableProgressStatus(VARIANT_BOOL v) { return PutBool(&st.EnableProgressStatus, v, false, 0, 113); }
YX_GET(SHORT, TransitionDelay, st.TransitionDelay)
HRESULT CYorlRasterView::put_TransitionDelay(SHORT v) { return PutShort(&st.TransitionDelay, v, v >= 0, true, 0, 170); }
YX_GET(SHORT, PaintTransitionPass, st.PaintTransitionPass)
HRESULT CYorlRasterView::put_PaintTransitionPass(SHORT v) {
    return PutShort(&st.PaintTransitionPass, v, v >= 1 && v <= st.PaintTransitionMaxPasses, true, yxview::kData, 171);
}
YX_GET(SHORT, PaintTransitionMaxPasses, st.PaintTransitionMaxPasses)
HRESULT CYorlRasterView::put_PaintTransitionMaxPasses(SHORT v) {
    if (v < 1 || v > 64) return Reject();
    if (v == st.PaintTransitionMaxPasses) return S_OK;
    st.PaintTransitionMaxPasses = v;
    // Keeps the same rule as the effect passes: 1 is within every allowed maximum, so the current
    // pass stays valid when the maximum shrinks.
    st.PaintTransitionPass = 1;
    Stored(171);
    Stored(172);
    Pending(yxview::kData);
    return S_OK;
}
#undef YX_GET

// ---- repaint members ---------------------------------------------------------------------------------
HRESULT CYorlRasterView::ForceRepaint(SHORT *pRet) {
    // Without a bitmap there are no facts to compare, but the repaint still goes ahead and the
    // call reports success.
    if (m_core.Allocated()) m_core.NoteChangedFacts();
    m_core.Repaint(true);
    return Report(1, pRet);
}

HRESULT CYorlRasterView::RepaintRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, VARIANT_BOOL erase, SHORT *pRet) {
    m_core.RepaintRect(m_core.ScaledRect(l, t, w, h), erase != VARIANT_FALSE);
    return Report(1, pRet);
}

HRESULT CYorlRasterView::Render(LONG hDC, FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) {
    // A null device context is answered with -13 before the bitmap is looked at, so with both
    // missing the caller gets -13 and not -2. Neither case touches the record of the last
    // rendering.
    if (!hDC) return Report(-13, pRet);
    const RECT dst = m_core.ScaledRect(l, t, w, h);
    if (!m_core.Allocated()) return Report(-2, pRet);
    // The handle arrives as a signed 32-bit long. Going through uint32_t fills the upper half of a
    // 64-bit handle with zeros, where a direct cast would extend the sign bit.
    HDC dc = reinterpret_cast<HDC>(static_cast<uintptr_t>(static_cast<uint32_t>(hDC)));
    RECT src{}, srcClip{};
    const int status = m_core.RenderOnto(dc, dst, &src, &srcClip);
    // Stored before PropertyChanged, because a listener may ask for these values while the
    // notification is still running. It is written whatever status RenderOnto gave.
    m_render = RenderRecord{hDC, src, srcClip, dst};
    // an attached object draws onto the same device context now (GetRasterViewParam 87)
    PropertyChanged(87);
    return Report(status, pRet);
}

LONG CYorlRasterView::RenderParams(LONG dispid, LONG *param) const {
    // 87 is the one id with a record, the same id that Render announces. Any other id, or a null
    // array, gives 0 and writes nothing.
    if (!param || dispid != 87) return 0;
    const RenderRecord &r = m_render;
    const LONG values[13] = {r.dc,           r.src.left,       r.src.top,       r.src.right,        r.src.bottom,
                             r.srcClip.left, r.srcClip.top,    r.srcClip.right, r.srcClip.bottom,   r.dst.left,
                             r.dst.top,      r.dst.right,      r.dst.bottom};
    // The values land in param[1] to param[13] and param[0] is left alone, so the caller must
    // supply room for 14 longs.
    for (int i = 0; i < 13; ++i) param[i + 1] = values[i];
    return 1;
}

HRESULT CYorlRasterView::GetRasterViewParam(LONG dispid, LONG *param, LONG *pRet) {
    if (!pRet) return E_POINTER;
    // through the generic Invoke the argument is one long, not the record of 14
    if (IYorlRasterViewUnbuilt::ReachedByInvoke(174)) {
        SHORT code = 0;
        const HRESULT hr = Report(-13, &code);
        *pRet = code;
        return hr;
    }
    *pRet = RenderParams(dispid, param);
    return S_OK;
}

HRESULT CYorlRasterView::Invoke(DISPID id, const IID &riid, LCID lcid, WORD flags, DISPPARAMS *dp, VARIANT *result,
                                EXCEPINFO *ei, UINT *argErr) {
    // Member 174 is handled here because its second argument is an array that the generic dispatch
    // would pass as a single long. Calls with named arguments or another argument count go
    // straight to the base class.
    if (id == 174 && riid == IID_NULL && dp && dp->cArgs == 2 && dp->cNamedArgs == 0 && (flags & DISPATCH_METHOD)) {
        // Dispatch arguments are stored last to first: rgvarg[0] is the array and rgvarg[1] the
        // id. The array may come directly or by reference.
        const VARIANT &a = dp->rgvarg[0];
        SAFEARRAY *sa = a.vt == (VT_ARRAY | VT_I4)                          ? a.parray
                        : a.vt == (VT_BYREF | VT_ARRAY | VT_I4) && a.pparray ? *a.pparray
                                                                            : nullptr;
        LONG lo = 0, hi = -1;
        VARIANT code;
        VariantInit(&code);
        // Only the length counts, not the lower bound: 1 to 14 is accepted and 0 to 12, with 13
        // elements, is not. The difference is taken in 64 bits because extreme bounds would
        // overflow a LONG.
        if (sa && SafeArrayGetDim(sa) == 1 && SafeArrayGetLBound(sa, 1, &lo) == S_OK &&
            SafeArrayGetUBound(sa, 1, &hi) == S_OK && static_cast<int64_t>(hi) - lo + 1 >= 14 &&
            SUCCEEDED(VariantChangeType(&code, &dp->rgvarg[1], 0, VT_I4))) {
            void *data = nullptr;
            // Access locks the array, so it has to be undone before returning. data points at the
            // first element whatever the lower bound is, which is the slot RenderParams leaves
            // alone.
            if (SafeArrayAccessData(sa, &data) == S_OK && data) {
                const LONG ret = RenderParams(code.lVal, static_cast<LONG *>(data));
                SafeArrayUnaccessData(sa);
                // result is null when the caller does not want the return value; the array has
                // been filled all the same.
                if (result) {
                    VariantInit(result);
                    result->vt = VT_I4;
                    result->lVal = ret;
                }
                return S_OK;
            }
        }
        // a short array or anything else: as one by-reference long, refused with -13
        if (sa) {
            // Stands in for the array so that the base class can convert the arguments.
            // GetRasterViewParam then sees that it was reached by Invoke and answers -13 without
            // writing to this long.
            LONG ignored = 0;
            VARIANT args[2];
            args[1] = dp->rgvarg[1];
            VariantInit(&args[0]);
            args[0].vt = VT_BYREF | VT_I4;
            args[0].plVal = &ignored;
            DISPPARAMS one{args, nullptr, 2, 0};
            return IYorlRasterViewUnbuilt::Invoke(id, riid, lcid, flags, &one, result, ei, argErr);
        }
    }
    return IYorlRasterViewUnbuilt::Invoke(id, riid, lcid, flags, dp, result, ei, argErr);
}

} // namespace yxrasterview
