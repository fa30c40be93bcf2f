// The effect properties, the frame, transition and effect passes of the
// paint, 3D shapes and turned 3D text, window transparency and the alpha
// channel.
#include "ocx.h"

#include <yx/yxeffects.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace yxocx {
namespace {

// Win32's value; the window layer has no owners to keep in order
constexpr UINT kNoOwnerZOrder = 0x0200;

// Goes through an unsigned 32-bit value so that a handle with its top bit set is widened with
// zeros, not with its sign.
HGLOBAL HandleOf(OLE_HANDLE v) { return reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(v))); }

} // namespace

std::string NarrowText(BSTR s) {
    std::string out;
    if (!s) return out;
    // Stops at the first zero character, so text behind an embedded zero in the BSTR is dropped.
    // The letter U+00E9 becomes the byte 0xE9, while U+20AC is past Latin-1 and becomes a question
    // mark.
    for (const OLECHAR *c = s; *c; ++c) out += static_cast<char>(*c < 256 ? *c : '?');
    return out;
}

COLORREF ColourOf(OLE_COLOR ole) {
    COLORREF c = 0;
    // If the translation fails, the low 24 bits are taken as the colour, so callers always get
    // some RGB value.
    if (FAILED(OleTranslateColor(ole, nullptr, &c))) c = static_cast<COLORREF>(ole) & 0xFFFFFF;
    return c;
}

uint32_t TextOptionWord(int style, int align, bool wordWrap) {
    // The alignment 0 to 8 is a three by three grid: its row is counted in 16s, its column in
    // 256s. Style 3 with alignment 5 and word wrap gives 3 + 16 + 512 + 4096 = 4627. The parts do
    // not overlap as long as the style stays below 16, which put_TextStyle ensures with its limit
    // of 11.
    return static_cast<uint32_t>(style + (align / 3) * 16 + (align % 3) * 256 + (wordWrap ? 4096 : 0));
}

// ---- records given out by handle, and handles taken in -------------------------------------
bool OwnedRecord::Make() {
    // Calling this again is harmless and keeps the handle already given out.
    if (bitmap) return true;
    // GHND memory starts zeroed, so the new record counts as not allocated until an image is put
    // into it. It stays locked until Release, which keeps the bitmap pointer valid.
    mem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    bitmap = mem ? static_cast<struct_YORL_Bitmap *>(GlobalLock(mem)) : nullptr;
    if (!bitmap) {
        if (mem) GlobalFree(mem);
        mem = nullptr;
        return false;
    }
    // Registers the handle so that OpenHandOver can recognise it when a caller passes it back to
    // the control.
    YxHandOverRecord(mem, YXHANDOVER_RECORD);
    return true;
}
void OwnedRecord::Free() {
    // The record and its handle survive this, so the same handle can later name another image.
    if (bitmap && (bitmap->uFlags & 1)) Y_FreeBitmap(bitmap);
}
void OwnedRecord::Release() {
    // The image goes first because its record lies in the memory freed below. The table entry is
    // removed before that memory is freed, so it does not name a block that is gone.
    Free();
    if (mem) {
        YxHandOverForget(mem);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
    mem = nullptr, bitmap = nullptr;
}

ResolvedBitmap::ResolvedBitmap(OLE_HANDLE value) {
    // A zero or unknown handle leaves get() returning null, which users of this class must test.
    if (value && yxcom::OpenHandOver(static_cast<LONG>(value), &m_view) == 1) m_bitmap = m_view.Bitmap();
}
// The destructor of the m_view member ends the lock, so the pointer from get() must not be used
// beyond this object unless the caller holds its own lock, as ImageDC does.
ResolvedBitmap::~ResolvedBitmap() = default;

// ---- setting the properties -------------------------------------------------------------------
HRESULT CYorlCtrl::PutFxShort(SHORT *slot, SHORT v, bool ok, uint32_t flags, bool sameNothing, bool modified) {
    // The range test comes first, so a refused value changes nothing. With sameNothing set,
    // storing the present value has no effect; without it, a repeated assignment still marks the
    // change.
    if (!ok) return InvalidValue();
    if (sameNothing && *slot == v) return S_OK;
    *slot = v;
    if (modified) SetModified();
    if (flags) MarkChanged(flags, false);
    return S_OK;
}

HRESULT CYorlCtrl::PutFxColor(LONG *slot, OLE_COLOR v, bool refresh, uint32_t flags, bool modified) {
    *slot = static_cast<LONG>(ColourOf(v));
    if (modified) SetModified();
    // The flags take effect when refresh is true. Callers pass the condition under which the
    // colour shows, so a hidden colour is stored quietly.
    if (refresh && flags) MarkChanged(flags, false);
    return S_OK;
}

HRESULT CYorlCtrl::PutFxPos(SHORT *slot, SHORT v, bool vertical, bool allowNegative) {
    // The sign is tested on the caller's value, before scaling. Unlike the width of the frame, a
    // result outside the SHORT range is clamped and not refused.
    if (!allowNegative && v < 0) return InvalidValue();
    const int px = ScaleToPixels(v, false, vertical);
    *slot = static_cast<SHORT>(std::clamp(px, -32768, 32767));
    return S_OK;
}

HRESULT CYorlCtrl::GetFxPos(SHORT slot, bool vertical, SHORT *p) {
    if (!p) return E_POINTER;
    // Properties set through PutFxPos are kept in pixels, so a value that was not a whole number
    // of pixels can read back slightly different.
    const double v = std::round(PixelsToScale(slot, false, vertical));
    *p = static_cast<SHORT>(std::clamp(v, -32768.0, 32767.0));
    return S_OK;
}

HRESULT CYorlCtrl::PutFrameWidth(SHORT *slot, SHORT v) {
    const int px = ScaleToPixels(v, false, false);
    // Tested after the conversion because the limit applies to pixels: a value that fits a SHORT
    // in the control's scale may not fit as pixels.
    if (px < 0 || px > 32767) return InvalidValue();
    *slot = static_cast<SHORT>(px);
    // The view core works with the total, so it is summed again after the slot is stored:
    // thicknesses 2, 3 and 1 give 6. The slot passed in must therefore be one of these three.
    m_core.frameWidth = st.FrameThickness + st.FrameInnerThickness + st.FrameOuterThickness;
    MarkChanged(0x01, false);
    return S_OK;
}

#define YX_GETC(N) YX_OCX_GET(OLE_COLOR, N, static_cast<OLE_COLOR>(st.N))
// Defines the getter and setter of a position kept in pixels. V selects the vertical scale and NEG
// admits negative values.
#define YX_POS(N, V, NEG)                                                                                        \
    HRESULT CYorlCtrl::get_##N(SHORT *p) { return GetFxPos(st.N, V, p); }                                     \
    HRESULT CYorlCtrl::put_##N(SHORT v) { return PutFxPos(&st.N, v, V, NEG); }

YX_OCX_GET(SHORT, PaintEffect, st.PaintEffect)
HRESULT CYorlCtrl::put_PaintEffect(SHORT v) { return PutFxShort(&st.PaintEffect, v, ValidEffectCode(v), 0x02, true, true); }
YX_OCX_GET(SHORT, TransitionStyle, st.TransitionStyle)
HRESULT CYorlCtrl::put_TransitionStyle(SHORT v) {
    // Style 1 is the gradient and 2 the pattern, as the conditions in the setters below show.
    // Switching to 0 stores the value without marking a change.
    return PutFxShort(&st.TransitionStyle, v, v >= 0 && v <= 2, v ? 0x08 : 0, false, false);
}
YX_OCX_GET(SHORT, TransitionEffect, st.TransitionEffect)
HRESULT CYorlCtrl::put_TransitionEffect(SHORT v) {
    return PutFxShort(&st.TransitionEffect, v, ValidEffectCode(v), 0x02, false, false);
}
YX_OCX_GET(SHORT, GradientStyle, st.GradientStyle)
HRESULT CYorlCtrl::put_GradientStyle(SHORT v) {
    // The gradient settings mark a change while the gradient transition is chosen, and the pattern
    // settings do the same for style 2. Otherwise the value is kept for later.
    return PutFxShort(&st.GradientStyle, v, ValidGradientStyle(v), st.TransitionStyle == 1 ? 0x08 : 0, false, false);
}
YX_GETC(GradientStartColor)
HRESULT CYorlCtrl::put_GradientStartColor(OLE_COLOR v) {
    return PutFxColor(&st.GradientStartColor, v, st.TransitionStyle == 1, 0x02, true);
}
YX_GETC(GradientEndColor)
HRESULT CYorlCtrl::put_GradientEndColor(OLE_COLOR v) {
    return PutFxColor(&st.GradientEndColor, v, st.TransitionStyle == 1, 0x08, false);
}
YX_OCX_GET(SHORT, GradientSteps, st.GradientSteps)
HRESULT CYorlCtrl::put_GradientSteps(SHORT v) {
    return PutFxShort(&st.GradientSteps, v, v >= 0 && v <= 256, st.TransitionStyle == 1 ? 0x08 : 0, false, false);
}
YX_OCX_GET(SHORT, PatternStyle, st.PatternStyle)
HRESULT CYorlCtrl::put_PatternStyle(SHORT v) {
    return PutFxShort(&st.PatternStyle, v, v >= 0 && v <= 7, st.TransitionStyle == 2 ? 0x08 : 0, false, false);
}
YX_GETC(PatternForeColor)
HRESULT CYorlCtrl::put_PatternForeColor(OLE_COLOR v) {
    return PutFxColor(&st.PatternForeColor, v, st.TransitionStyle == 2, 0x02, false);
}
YX_GETC(PatternBackColor)
HRESULT CYorlCtrl::put_PatternBackColor(OLE_COLOR v) {
    return PutFxColor(&st.PatternBackColor, v, st.TransitionStyle == 2, 0x08, false);
}
YX_OCX_GET(SHORT, PaintPass, st.PaintPass)
HRESULT CYorlCtrl::put_PaintPass(SHORT v) {
    // The upper limit is the current PaintMaxPasses, so a caller that wants more passes must raise
    // that first.
    return PutFxShort(&st.PaintPass, v, v >= 1 && v <= st.PaintMaxPasses, 0x02, true, true);
}
YX_OCX_GET(SHORT, PaintMaxPasses, st.PaintMaxPasses)
HRESULT CYorlCtrl::put_PaintMaxPasses(SHORT v) {
    if (v < 1 || v > 64) return InvalidValue();
    // Leaves early on an equal value, which keeps the current pass from being reset below.
    if (v == st.PaintMaxPasses) return S_OK;
    st.PaintMaxPasses = v;
    // Going back to the first pass keeps PaintPass within the new limit: at pass 5 of 8, a new
    // maximum of 3 would otherwise leave it out of range.
    st.PaintPass = 1;
    SetModified();
    MarkChanged(0x02, false);
    return S_OK;
}
YX_OCX_GET(SHORT, EffectGrain, st.EffectGrain)
HRESULT CYorlCtrl::put_EffectGrain(SHORT v) { return PutFxShort(&st.EffectGrain, v, v >= 1 && v <= 256, 0, false, true); }
YX_OCX_GET(SHORT, EffectDelay, st.EffectDelay)
HRESULT CYorlCtrl::put_EffectDelay(SHORT v) { return PutFxShort(&st.EffectDelay, v, v >= 0, 0, false, true); }
YX_OCX_GET(SHORT, WandSize, st.WandSize)
HRESULT CYorlCtrl::put_WandSize(SHORT v) { return PutFxShort(&st.WandSize, v, v >= 0, 0, false, true); }
YX_GETC(WandColor)
HRESULT CYorlCtrl::put_WandColor(OLE_COLOR v) { return PutFxColor(&st.WandColor, v, false, 0, true); }

// Offsets and shadow depths may be negative, widths and heights may not; of the three shape
// thicknesses the outer band alone admits negative values. The drawing methods use the stored
// pixels without converting them again.
YX_POS(ShapeTop, true, true)
YX_POS(ShapeLeft, false, true)
YX_POS(ShapeWidth, false, false)
YX_POS(ShapeHeight, true, false)
YX_POS(ShapeBorderThickness, false, false)
YX_POS(ShapeInnerBandThickness, false, false)
YX_POS(ShapeOuterBandThickness, false, true)
YX_POS(BackgroundImageTop, true, true)
YX_POS(BackgroundImageLeft, false, true)
YX_POS(BackgroundImageWidth, false, false)
YX_POS(BackgroundImageHeight, true, false)
YX_POS(ShadowXDepth, false, true)
YX_POS(ShadowYDepth, true, true)
YX_POS(TextLeft, false, true)
YX_POS(TextTop, true, true)
YX_POS(TextWidth, false, false)
YX_POS(TextHeight, true, false)

#define YX_COLOR_STORED(N)                                                                                       \
    YX_GETC(N)                                                                                                 \
    HRESULT CYorlCtrl::put_##N(OLE_COLOR v) { return PutFxColor(&st.N, v, false, 0, false); }
YX_COLOR_STORED(ShapeBorderColor)
YX_COLOR_STORED(ShapeInnerBandHiliteColor)
YX_COLOR_STORED(ShapeInnerBandShadowColor)
YX_COLOR_STORED(ShapeOuterBandHiliteColor)
YX_COLOR_STORED(ShapeOuterBandShadowColor)
YX_COLOR_STORED(ShadowColor)
YX_COLOR_STORED(TextHiliteColor)

#define YX_STYLE(N, LO, HI)                                                                                      \
    YX_OCX_GET(SHORT, N, st.N)                                                                                     \
    HRESULT CYorlCtrl::put_##N(SHORT v) { return PutFxShort(&st.N, v, v >= LO && v <= HI, 0, false, false); }
YX_STYLE(ShapeInnerBandStyle, 0, 2)
YX_STYLE(ShapeOuterBandStyle, 0, 2)
YX_STYLE(ShapeBackgroundStyle, 0, 6)
YX_STYLE(ShapeBorderStyle, 0, 5)
YX_STYLE(TextStyle, 0, 11)
YX_STYLE(TextAlign, 0, 8)
YX_STYLE(TextAngle, -32768, 32767)
YX_STYLE(PaintNotificationDelay, 0, 32767)

YX_OCX_GET(VARIANT_BOOL, TextWordWrap, st.TextWordWrap)
HRESULT CYorlCtrl::put_TextWordWrap(VARIANT_BOOL v) {
    // Stores VARIANT_TRUE for whatever nonzero value comes in, so the getter returns one of the
    // two standard values.
    st.TextWordWrap = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// the frame: widths in pixels, read back through the position conversion
HRESULT CYorlCtrl::get_FrameThickness(SHORT *p) { return GetFxPos(st.FrameThickness, false, p); }
HRESULT CYorlCtrl::put_FrameThickness(SHORT v) { return PutFrameWidth(&st.FrameThickness, v); }
HRESULT CYorlCtrl::get_FrameInnerThickness(SHORT *p) { return GetFxPos(st.FrameInnerThickness, false, p); }
HRESULT CYorlCtrl::put_FrameInnerThickness(SHORT v) { return PutFrameWidth(&st.FrameInnerThickness, v); }
HRESULT CYorlCtrl::get_FrameOuterThickness(SHORT *p) { return GetFxPos(st.FrameOuterThickness, false, p); }
HRESULT CYorlCtrl::put_FrameOuterThickness(SHORT v) { return PutFrameWidth(&st.FrameOuterThickness, v); }
YX_GETC(FrameColor)
HRESULT CYorlCtrl::put_FrameColor(OLE_COLOR v) { return PutFxColor(&st.FrameColor, v, st.FrameThickness > 0, 0x01, false); }
YX_OCX_GET(SHORT, FrameInnerStyle, st.FrameInnerStyle)
HRESULT CYorlCtrl::put_FrameInnerStyle(SHORT v) {
    // A band of zero thickness is not visible, so its style is stored without marking a change.
    return PutFxShort(&st.FrameInnerStyle, v, v == 0 || v == 1, st.FrameInnerThickness > 0 ? 0x01 : 0, false, false);
}
YX_OCX_GET(SHORT, FrameOuterStyle, st.FrameOuterStyle)
HRESULT CYorlCtrl::put_FrameOuterStyle(SHORT v) {
    return PutFxShort(&st.FrameOuterStyle, v, v == 0 || v == 1, st.FrameOuterThickness > 0 ? 0x01 : 0, false, false);
}
// W names the thickness that decides whether the colour shows and a change has to be marked.
#define YX_FRAME_COLOR(N, W)                                                                                     \
    YX_GETC(N)                                                                                                 \
    HRESULT CYorlCtrl::put_##N(OLE_COLOR v) { return PutFxColor(&st.N, v, st.W > 0, 0x01, false); }
YX_FRAME_COLOR(FrameInnerHiliteColor, FrameInnerThickness)
YX_FRAME_COLOR(FrameInnerShadowColor, FrameInnerThickness)
YX_FRAME_COLOR(FrameOuterHiliteColor, FrameOuterThickness)
YX_FRAME_COLOR(FrameOuterShadowColor, FrameOuterThickness)

// ---- the pan window between paint passes -------------------------------------
void CYorlCtrl::PassPanUpdate() {
    if (!m_panWnd) return;
    // The first call after the flag is set just clears it; updates of the pan window start with
    // the second.
    if (m_panFirstUpdate) m_panFirstUpdate = false;
    else UpdatePanWindow();
}

// ---- 3D shapes and text -----------------------------------------------------------------------
// A device context over the bitmap a handle names: status -13 when it names
// none, -16 / -27 / 0 when the bitmap takes no device context.
HDC CYorlCtrl::ImageDC(OLE_HANDLE value, int *status, struct_YORL_Bitmap **bitmap, HGLOBAL *mem) {
    *status = 1;
    *bitmap = nullptr;
    *mem = nullptr;
    ResolvedBitmap r(value);
    // On failure the bitmap and memory outputs stay null, which lets the callers run their
    // clean-up without asking how far this got.
    if (!r.get()) {
        *status = -13;
        return nullptr;
    }
    HDC dc = Y_CreateYorlDC(r.get());
    if (!dc) {
        const int bits = r.get()->nBitsPerPixel;
        *status = r.get()->nOrder == 2 ? -16 : (bits == 2 || bits == 3 || bits == 5 || bits == 6 || bits == 7) ? -27 : 0;
        return nullptr;
    }
    // held locked while the context draws from it
    *mem = HandleOf(value);
    // The lock held by r ends when this function returns, so another is taken for the caller, who
    // must delete the context first and unlock the memory afterwards.
    GlobalLock(*mem);
    *bitmap = r.get();
    return dc;
}

HRESULT CYorlCtrl::DrawShape(SHORT shape, OLE_HANDLE background, SHORT *r) {
    HRESULT hr = S_OK;
    HDC dc = OpenDrawing(false, &hr);
    if (!dc) {
        if (r) *r = 20001;
        return hr;
    }
    RECT back{st.BackgroundImageLeft, st.BackgroundImageTop, st.BackgroundImageLeft + st.BackgroundImageWidth,
              st.BackgroundImageTop + st.BackgroundImageHeight};
    const RECT shapeRc{st.ShapeLeft, st.ShapeTop, st.ShapeLeft + st.ShapeWidth, st.ShapeTop + st.ShapeHeight};
    uint32_t backStyle = static_cast<uint32_t>(st.ShapeBackgroundStyle);
    int status = 1;
    HDC backDC = nullptr, memDC = nullptr;
    HBITMAP memBitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HGLOBAL locked = nullptr;
    struct_YORL_Bitmap *image = nullptr;
    // The two gradient styles are turned into an image: the gradient is painted into a bitmap of
    // the shape's size and handed on as the background, with style 5 becoming 3 and 6 becoming 4.
    // A background handle passed by the caller is not used then.
    if (backStyle == 5 || backStyle == 6) {
        const int w = st.ShapeWidth, h = st.ShapeHeight;
        // A shape without width or height gets no memory context and ends with status -1.
        memDC = w > 0 && h > 0 ? CreateCompatibleDC(dc) : nullptr;
        // Made to match the target context and not memDC, because a new memory context holds a
        // monochrome bitmap and would give a gradient in two colours.
        memBitmap = memDC ? CreateCompatibleBitmap(dc, w, h) : nullptr;
        if (!memBitmap) {
            status = -1;
        } else {
            oldBitmap = SelectObject(memDC, reinterpret_cast<HGDIOBJ>(memBitmap));
            // The gradient bitmap covers just the shape, so the background rectangle now starts at
            // its own corner and not at the BackgroundImage position.
            back = RECT{0, 0, w, h};
            m_core.Efx().gradientFill(memDC, &back, static_cast<uint32_t>(st.GradientStyle),
                                   static_cast<COLORREF>(st.GradientStartColor),
                                   static_cast<COLORREF>(st.GradientEndColor), static_cast<uint32_t>(st.GradientSteps));
            backDC = memDC;
            backStyle = backStyle == 5 ? 3 : 4;
        }
    } else if (background) {
        backDC = ImageDC(background, &status, &image, &locked);
    }
    // A failure above skips the drawing but not the clean-up below, since the target context is
    // open by now and must be closed.
    if (status == 1) {
        status = m_core.Efx().drawShape(dc, static_cast<uint32_t>(static_cast<USHORT>(shape)), &shapeRc,
                         static_cast<COLORREF>(st.PatternBackColor), backDC, &back, backStyle,
                         static_cast<COLORREF>(st.PatternForeColor), static_cast<uint32_t>(st.PatternStyle),
                         static_cast<COLORREF>(st.ShapeBorderColor), static_cast<uint32_t>(st.ShapeBorderStyle),
                         static_cast<uint32_t>(st.ShapeBorderThickness),
                         static_cast<COLORREF>(st.ShapeInnerBandHiliteColor),
                         static_cast<COLORREF>(st.ShapeInnerBandShadowColor),
                         static_cast<uint32_t>(st.ShapeInnerBandStyle), static_cast<uint32_t>(st.ShapeInnerBandThickness),
                         static_cast<COLORREF>(st.ShapeOuterBandHiliteColor),
                         static_cast<COLORREF>(st.ShapeOuterBandShadowColor),
                         static_cast<uint32_t>(st.ShapeOuterBandStyle), static_cast<uint32_t>(st.ShapeOuterBandThickness),
                         st.ShadowXDepth, st.ShadowYDepth, static_cast<COLORREF>(st.ShadowColor), nullptr);
    }
    if (memDC) {
        // The original bitmap goes back in first, so that memBitmap is no longer selected when it
        // is deleted.
        if (oldBitmap) SelectObject(memDC, oldBitmap);
        DeleteDC(memDC);
    }
    if (memBitmap) DeleteObject(reinterpret_cast<HGDIOBJ>(memBitmap));
    // image is set by ImageDC alone, so this tells a library context from the memory context of
    // the gradient, which was deleted above.
    if (image) Y_DeleteYorlDC(backDC);
    if (locked) GlobalUnlock(locked);
    const bool persistent = Fx().persistent;
    CloseDrawing(&shapeRc, false);
    if (persistent && status == 1) MarkChanged(0x02, false);
    return ReportStatus(status, false, false, r);
}

HRESULT CYorlCtrl::DrawText(BSTR text, OLE_HANDLE foreground, SHORT *r) {
    HRESULT hr = S_OK;
    HDC dc = OpenDrawing(true, &hr);
    if (!dc) {
        if (r) *r = 20001;
        return hr;
    }
    int status = 1;
    HGLOBAL locked = nullptr;
    struct_YORL_Bitmap *image = nullptr;
    // The foreground image is optional. Without a handle the status stays 1 and the text is drawn
    // with a null image context.
    HDC foreDC = foreground ? ImageDC(foreground, &status, &image, &locked) : nullptr;
    const RECT rc{st.TextLeft, st.TextTop, st.TextLeft + st.TextWidth, st.TextTop + st.TextHeight};
    if (status == 1) {
        const std::string s = NarrowText(text);
        // The angle is passed on as stored, while style, alignment and word wrap travel packed in
        // one word.
        status = m_core.Efx().drawRotatedText(dc, s.c_str(), &rc, st.TextAngle,
                                           TextOptionWord(st.TextStyle, st.TextAlign, st.TextWordWrap != 0),
                                           st.ShadowXDepth, st.ShadowYDepth, static_cast<COLORREF>(st.DrawFontColor),
                                           static_cast<COLORREF>(st.ShadowColor),
                                           static_cast<COLORREF>(st.TextHiliteColor), FontHandle(), foreDC);
    }
    if (image) Y_DeleteYorlDC(foreDC);
    if (locked) GlobalUnlock(locked);
    const bool persistent = Fx().persistent;
    CloseDrawing(&rc, false);
    if (persistent && status == 1) MarkChanged(0x02, false);
    return ReportStatus(status, false, false, r);
}

// ---- transparency and the alpha channel --------------------------------------------------
YX_OCX_GET(VARIANT_BOOL, Transparent, st.Transparent)
HRESULT CYorlCtrl::put_Transparent(VARIANT_BOOL v) {
    const bool on = v != VARIANT_FALSE;
    // This test is needed for more than speed: the window style is toggled below with an exclusive
    // or, so a repeated assignment would switch it back.
    if (on == (st.Transparent != VARIANT_FALSE)) return S_OK;
    st.Transparent = on ? VARIANT_TRUE : VARIANT_FALSE;
    const VARIANT_BOOL repaint = st.AutoRepaint;
    // Automatic repainting is held off during the intermediate steps and restored just before the
    // final MarkChanged.
    st.AutoRepaint = VARIANT_FALSE;
    if (on) {
        // Scrolling is given up when transparency goes on, and switching transparency off does not
        // bring it back.
        st.AutoScroll = VARIANT_FALSE;
        MarkChanged(0x01, false);
        SetModified();
        PutFrame(0, true);
        PutFrame(0, false);
    }
    if (HWND w = Window()) {
        SetWindowLongPtrA(w, GWL_EXSTYLE, GetWindowLongPtrA(w, GWL_EXSTYLE) ^ static_cast<LONG_PTR>(WS_EX_TRANSPARENT));
        // SWP_FRAMECHANGED makes Windows take up the changed style. The other flags keep position,
        // size, stacking order and activation as they are.
        SetWindowPos(w, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | kNoOwnerZOrder);
    }
    st.AutoRepaint = repaint;
    MarkChanged(0x01, false);
    return S_OK;
}

HRESULT CYorlCtrl::get_BitmapAlpha(OLE_HANDLE *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    OwnedRecord &a = Fx().alpha;
    if (!a.Make()) return S_OK;
    // One record serves all reads, so the image from the previous read is freed here and the
    // handle given out then now names the new content.
    a.Free();
    Y_InitBitmap(a.bitmap, 0, 0, 0);
    if (Allocated()) Y_GetBitmapAlpha(m_bitmap, a.bitmap);
    // Zero with S_OK is the answer when the read produced no alpha image, for instance because no
    // bitmap is loaded.
    if (a.Allocated()) *p = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(a.mem));
    return S_OK;
}

HRESULT CYorlCtrl::put_BitmapAlpha(OLE_HANDLE v) {
    int status = 1;
    // The alpha channel is not replaced while m_getBitmapDCs is nonzero; the call reports -2
    // instead.
    if (m_getBitmapDCs) {
        status = -2;
    } else if (v) {
        ResolvedBitmap r(v);
        status = r.get() ? Y_SetBitmapAlpha(m_bitmap, r.get()) : -13;
    }
    // A copy read out earlier no longer matches once the channel is replaced, so its image is
    // dropped. A zero handle also ends here with status 1 and frees the copy without touching the
    // bitmap.
    if (status == 1) Fx().alpha.Free();
    SHORT code = 0;
    return ReportStatus(status, false, false, &code);
}

#undef YX_FRAME_COLOR
#undef YX_STYLE
#undef YX_COLOR_STORED
#undef YX_POS
#undef YX_GETC

} // namespace yxocx
