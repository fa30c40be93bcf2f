// YPaintEffect: the effects library's drawing with the object's parameter
// records, band settings and colours, into the YDraw device context.
#include "bitmap_internal.h"

#include <yx/classlib/painteffect.h>
#include <yx/yxeffects.h>

#include <cstring>
#include <optional>

using namespace yx::classlib;

namespace {

// The records' sizes as the dialogs give them (the text record holds a
// pointer and a font handle, which are wider here).
constexpr uint32_t kGradientSize = 20, kShapeSize = 80, kTextSize = 56, kTransitionSize = 52, kEffectSize = 36;

template <class Record> int CopyIn(Record &field, const Record *pRecord, uint32_t uSize) {
    if (!pRecord) return Recorded(kInvalidParameters);
    field = *pRecord;
    field.uStructSize = uSize;
    return Recorded(1);
}

template <class Record> int CopyOut(const Record &field, Record *pRecord) {
    if (!pRecord) return Recorded(kInvalidParameters);
    *pRecord = field;
    return Recorded(1);
}

} // namespace

void YPaintEffect::InitializeClass() {
    m_hSavedBitmap = nullptr;
    m_pFillBitmap = nullptr;
    m_rcFill = RECT{0, 0, 0, 0};
    m_uMiddleBandWidth = m_uInnerBandWidth = m_uOuterBandWidth = 0;
    m_crMiddleBand = m_crInnerBandShadow = m_crInnerBandHilite = m_crOuterBandShadow = m_crOuterBandHilite = 0;
    m_crForeground = 255;
    m_crBackground = 0xFF0000;
    m_Gradient = _GRADDLGPARM{kGradientSize, 1000, 0, 0xFFFFFF, 2};
    m_Shape = _SHAPEDLGPARM{kShapeSize, 2000, 0, 0, 0xFFFFFF, 0, 255, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // padding and all: the record is compared and copied whole
    memset(&m_Text, 0, sizeof m_Text);
    m_Text.uStructSize = kTextSize;
    m_Text.uSampleTextLen = 1;
    m_Text.crText = 0xFFFFFF;
    m_Text.crBorder = 255;
    m_Transition = _TRANSDLGPARM{kTransitionSize, 0, 0, 0xFFFFFF, 2, 1000, 5, 20, 1, 0, 0, 2, 255};
    m_Effect = _EFXDLGPARM{kEffectSize, 1000, 1, 20, 1, 0, 0, 2, 255};
}

YPaintEffect::YPaintEffect() { InitializeClass(); }
YPaintEffect::YPaintEffect(_GRADDLGPARM *p) {
    InitializeClass();
    SetGradientParameters(p);
}
YPaintEffect::YPaintEffect(_SHAPEDLGPARM *p) {
    InitializeClass();
    SetShapeParameters(p);
}
YPaintEffect::YPaintEffect(_TEXTDLGPARM *p) {
    InitializeClass();
    SetTextParameters(p);
}
YPaintEffect::YPaintEffect(_TRANSDLGPARM *p) {
    InitializeClass();
    SetTransitionParameters(p);
}
YPaintEffect::YPaintEffect(_EFXDLGPARM *p) {
    InitializeClass();
    SetEffectParameters(p);
}
YPaintEffect::~YPaintEffect() {}
YPaintEffect *YPaintEffect::Yorl_CreateYPaintEffect() { return new YPaintEffect; }

int YPaintEffect::SetGradientParameters(_GRADDLGPARM *p) { return CopyIn(m_Gradient, p, kGradientSize); }
int YPaintEffect::SetShapeParameters(_SHAPEDLGPARM *p) { return CopyIn(m_Shape, p, kShapeSize); }
int YPaintEffect::SetTextParameters(_TEXTDLGPARM *p) { return CopyIn(m_Text, p, kTextSize); }
int YPaintEffect::SetTransitionParameters(_TRANSDLGPARM *p) { return CopyIn(m_Transition, p, kTransitionSize); }
int YPaintEffect::SetEffectParameters(_EFXDLGPARM *p) { return CopyIn(m_Effect, p, kEffectSize); }
int YPaintEffect::GetGradientParameters(_GRADDLGPARM *p) { return CopyOut(m_Gradient, p); }
int YPaintEffect::GetShapeParameters(_SHAPEDLGPARM *p) { return CopyOut(m_Shape, p); }
int YPaintEffect::GetTextParameters(_TEXTDLGPARM *p) { return CopyOut(m_Text, p); }
int YPaintEffect::GetTransitionParameters(_TRANSDLGPARM *p) { return CopyOut(m_Transition, p); }
int YPaintEffect::GetEffectParameters(_EFXDLGPARM *p) { return CopyOut(m_Effect, p); }

#define YX_BAND(Name, Type, field)                                                                                     \
    int YPaintEffect::Set##Name(Type value) {                                                                          \
        field = decltype(field)(value);                                                                                \
        return Recorded(1);                                                                                            \
    }                                                                                                                  \
    Type YPaintEffect::Get##Name() { return field; }
YX_BAND(InnerBandHilite, unsigned long, m_crInnerBandHilite)
YX_BAND(InnerBandShadowColor, unsigned long, m_crInnerBandShadow)
YX_BAND(InnerBandWidth, UINT, m_uInnerBandWidth)
YX_BAND(OuterBandHilite, unsigned long, m_crOuterBandHilite)
YX_BAND(OuterBandShadowColor, unsigned long, m_crOuterBandShadow)
YX_BAND(OuterBandWidth, UINT, m_uOuterBandWidth)
YX_BAND(MiddleBandWidth, UINT, m_uMiddleBandWidth)
YX_BAND(MiddleBandColor, unsigned long, m_crMiddleBand)
YX_BAND(BackgroundColor, unsigned long, m_crBackground)
YX_BAND(ForegroundColor, unsigned long, m_crForeground)
#undef YX_BAND

int YPaintEffect::SetFillBitmap(YBitmapBase *pBitmap, RECT *pRect) {
    m_pFillBitmap = pBitmap;
    m_rcFill = pRect ? *pRect : RECT{0, 0, 0, 0};
    return 1;
}

YBitmapBase *YPaintEffect::GetFillBitmap() { return m_pFillBitmap; }

HDC YPaintEffect::GetBackDC() {
    if (!m_pFillBitmap || !IsLiveBitmap(m_pFillBitmap)) return nullptr;
    HDC memory = CreateCompatibleDC(m_hDC);
    if (!memory) return nullptr;
    const bool whole = IsRectEmpty(&m_rcFill);
    const int w = whole ? m_pFillBitmap->GetWidth() : m_rcFill.right - m_rcFill.left;
    const int h = whole ? m_pFillBitmap->GetHeight() : m_rcFill.bottom - m_rcFill.top;
    HBITMAP made = CreateCompatibleBitmap(m_hDC, w, h);
    if (!made) {
        DeleteDC(memory);
        return nullptr;
    }
    m_hSavedBitmap = reinterpret_cast<HBITMAP>(SelectObject(memory, reinterpret_cast<HGDIOBJ>(made)));
    YPaint fill(m_pFillBitmap, memory);
    fill.PaintDC(0xCC0020);
    return memory;
}

void YPaintEffect::ReleaseBackDC(HDC hBack) {
    if (!hBack) return;
    HGDIOBJ made = SelectObject(hBack, reinterpret_cast<HGDIOBJ>(m_hSavedBitmap));
    DeleteObject(made);
    DeleteDC(hBack);
    m_hSavedBitmap = nullptr;
}

template <class Call> int YPaintEffect::Around(bool bBackground, Call call) {
    HDC back = bBackground ? GetBackDC() : nullptr;
    int status;
    if (IsLiveBitmap(m_pBitmap)) {
        PaintScope scope(m_pBitmap, m_hDC);
        status = call(back, &scope);
    } else {
        status = call(back, static_cast<PaintScope *>(nullptr));
    }
    ReleaseBackDC(back);
    return status;
}

namespace {

// Status reports go to the bound bitmap when it asks for its companions'.
YBase *StatusTarget(YBase *self, YBitmapBase *pBitmap) {
    return IsLiveBitmap(pBitmap) && pBitmap->IsRedirectStatusCallBackEnabled() ? static_cast<YBase *>(pBitmap) : self;
}

} // namespace

int YPaintEffect::DrawFrame(RECT *pRect, UINT uFlags) {
    if (!m_hDC) return Recorded(kClassNotReady);
    return Recorded(Around(false, [&](HDC, PaintScope *) {
        return CallCell(_pY_EfxDrawFrame, kEffectsNotLoaded, m_hDC, pRect, uint32_t(uFlags), uint32_t(m_uMiddleBandWidth),
                        m_crMiddleBand, uint32_t(m_uInnerBandWidth), m_crInnerBandShadow, m_crInnerBandHilite,
                        uint32_t(m_uOuterBandWidth), m_crOuterBandShadow, m_crOuterBandHilite);
    }));
}

int YPaintEffect::DrawGradient(RECT *pRect, UINT uStyle) {
    if (!m_hDC) return Recorded(kClassNotReady);
    return Recorded(Around(false, [&](HDC, PaintScope *) {
        return CallCell(_pY_EfxGradientFillRect, kEffectsNotLoaded, m_hDC, static_cast<const RECT *>(pRect),
                        uint32_t(uStyle), m_Gradient.crStart, m_Gradient.crEnd, m_Gradient.uSteps);
    }));
}

int YPaintEffect::DrawPattern(RECT *pRect, UINT uStyle) {
    if (!m_hDC) return Recorded(kClassNotReady);
    return Recorded(Around(false, [&](HDC, PaintScope *) {
        return CallCell(_pY_EfxPatternFillRect, kEffectsNotLoaded, m_hDC, static_cast<const RECT *>(pRect),
                        uint32_t(uStyle), m_crBackground, m_crForeground);
    }));
}

int YPaintEffect::Shape(RECT *pRect, UINT uShape, HRGN hRgn) {
    if (!m_hDC) return kClassNotReady;
    return Around(true, [&](HDC back, PaintScope *) {
        const _SHAPEDLGPARM &s = m_Shape;
        return CallCell(_pY_EfxDraw3dShape, kEffectsNotLoaded, m_hDC, uint32_t(uShape), static_cast<const RECT *>(pRect),
                        s.crBack, back, PaintRect(m_rcFill), s.uBackStyle, s.crFill, s.uFillStyle, s.crBorder,
                        s.uBorderStyle, s.uBorderWidth, s.crInnerHilite, s.crInnerShadow, s.uInnerStyle,
                        s.uInnerWidth, s.crOuterHilite, s.crOuterShadow, s.uOuterStyle, s.uOuterWidth, s.nShadowX,
                        s.nShadowY, s.crShadow, hRgn);
    });
}

int YPaintEffect::Draw3dShape(RECT *pRect, UINT uShape) { return Recorded(Shape(pRect, uShape, nullptr)); }
int YPaintEffect::Draw3dShape(RECT *pRect, HRGN hRgn) { return Recorded(Shape(pRect, EFX_SHAPE_REGION, hRgn)); }

int YPaintEffect::Draw3dText(RECT *pRect, char *pszText, int nAngle) {
    if (!m_hDC) return Recorded(kClassNotReady);
    const _TEXTDLGPARM &t = m_Text;
    const uint32_t style = t.uStyle | t.uAlign | (t.bWordWrap ? 0x1000u : 0u);
    return Recorded(Around(true, [&](HDC back, PaintScope *) {
        if (nAngle == 0)
            return CallCell(_pY_EfxDraw3dText, kEffectsNotLoaded, m_hDC, static_cast<const char *>(pszText),
                            static_cast<const RECT *>(pRect), style, t.nShadowX, t.nShadowY, t.crText, t.crShadow,
                            t.crBorder, t.hFont, back);
        return CallCell(_pY_EfxDrawRotated3dText, kEffectsNotLoaded, m_hDC, static_cast<const char *>(pszText),
                        static_cast<const RECT *>(pRect), int32_t(nAngle), style, t.nShadowX, t.nShadowY, t.crText,
                        t.crShadow, t.crBorder, t.hFont, back);
    }));
}

int YPaintEffect::EffectBlt(int nX, int nY, int nWidth, int nHeight, HDC hSource, int nSourceX, int nSourceY,
                            UINT uEffect, UINT uPass, UINT uMaxPass, unsigned long ulROP) {
    if (!m_hDC) return Recorded(kClassNotReady);
    const _EFXDLGPARM &e = m_Effect;
    return Recorded(Around(false, [&](HDC, PaintScope *) {
        return CallCell(_pY_EfxEffectBlt, kEffectsNotLoaded, m_hDC, nX, nY, nWidth, nHeight, hSource, nSourceX,
                        nSourceY, uint32_t(uEffect), e.uGrain, e.uDelay, int(uPass), uint32_t(uMaxPass),
                        e.bTransparent, e.crTransparent, e.uWandWidth, e.crWand, uint32_t(ulROP));
    }));
}

int YPaintEffect::PaintTransition(RECT *pRect, UINT uTransition, UINT uEffect, UINT uPass, UINT uMaxPass,
                                  unsigned long ulROP) {
    if (!m_hDC) return Recorded(kClassNotReady);
    ProgressScope progress(this, StatusTarget(this, m_pBitmap));
    const _TRANSDLGPARM &t = m_Transition;
    return Recorded(Around(false, [&](HDC, PaintScope *) {
        return CallCell(_pY_EfxPaintTransition, kEffectsNotLoaded, m_hDC, uint32_t(uTransition), t.crBack, t.crFore,
                        t.uGradientSteps, static_cast<const RECT *>(pRect), uint32_t(uEffect), t.uGrain, t.uDelay,
                        int(uPass), uint32_t(uMaxPass), t.bTransparent, t.crTransparent, t.uWandWidth, t.crWand,
                        uint32_t(ulROP));
    }));
}

int YPaintEffect::PaintBitmap(UINT uEffect, UINT uPass, UINT uMaxPass, unsigned long ulROP) {
    if (!m_hDC || !IsLiveBitmap(m_pBitmap)) return Recorded(kClassNotReady);
    ProgressScope progress(this, StatusTarget(this, m_pBitmap));
    const _EFXDLGPARM &e = m_Effect;
    return Recorded(Around(false, [&](HDC, PaintScope *scope) {
        return CallCell(_pY_EfxPaintBitmap, kEffectsNotLoaded, m_hDC, m_pBitmap->GetHandle(),
                        PaintRect(scope->m_rcSrc), PaintRect(scope->m_rcClipSrc),
                        static_cast<const RECT *>(&scope->m_rcDst), PaintRect(scope->m_rcClipDst), uint32_t(uEffect),
                        e.uGrain, e.uDelay, int(uPass), uint32_t(uMaxPass), e.bTransparent, e.crTransparent,
                        e.uWandWidth, e.crWand, uint32_t(ulROP));
    }));
}

int YPaintEffect::PaintRgnDCEffect(UINT uEffect, unsigned long ulROP) {
    if (!m_hDC || !IsLiveBitmap(m_pBitmap)) return Recorded(kClassNotReady);
    ProgressScope progress(this, StatusTarget(this, m_pBitmap));
    return Recorded(Around(false, [&](HDC, PaintScope *scope) {
        return CallCell(_pY_PaintRgnDCEffect, kEffectsNotLoaded, m_hDC, m_pBitmap->GetHandle(),
                        PaintRect(scope->m_rcSrc), PaintRect(scope->m_rcClipSrc),
                        static_cast<const RECT *>(&scope->m_rcDst), PaintRect(scope->m_rcClipDst), uint32_t(ulROP),
                        uint32_t(uEffect));
    }));
}
