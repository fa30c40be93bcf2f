// YPaintEffect: frames, fills, 3D text and shapes, effect blits, transitions
// and effect paints of the bound bitmap through the effects library, with
// one parameter record of each kind that the effect dialogs fill.
#ifndef YX_CLASSLIB_PAINTEFFECT_H
#define YX_CLASSLIB_PAINTEFFECT_H

#include <yx/classlib/paint.h>
#include <yx/yxdialogs.h>

class YXCL_API YPaintEffect : public YDraw {
public:
    YPaintEffect();
    explicit YPaintEffect(_GRADDLGPARM *pParameters);
    explicit YPaintEffect(_SHAPEDLGPARM *pParameters);
    explicit YPaintEffect(_TEXTDLGPARM *pParameters);
    explicit YPaintEffect(_TRANSDLGPARM *pParameters);
    explicit YPaintEffect(_EFXDLGPARM *pParameters);
    virtual ~YPaintEffect();
    static YPaintEffect *Yorl_CreateYPaintEffect();

    virtual int Draw3dShape(RECT *pRect, UINT uShape);
    // Shape 6005 filling the region.
    virtual int Draw3dShape(RECT *pRect, HRGN hRgn);
    // Angle in tenths of a degree; 0 draws level.
    virtual int Draw3dText(RECT *pRect, char *pszText, int nAngle);
    virtual int DrawFrame(RECT *pRect, UINT uFlags);
    virtual int DrawGradient(RECT *pRect, UINT uStyle);
    virtual int DrawPattern(RECT *pRect, UINT uStyle);
    virtual int PaintTransition(RECT *pRect, UINT uTransition, UINT uEffect, UINT uPass, UINT uMaxPass,
                                unsigned long ulROP);
    virtual int EffectBlt(int nX, int nY, int nWidth, int nHeight, HDC hSource, int nSourceX, int nSourceY,
                          UINT uEffect, UINT uPass, UINT uMaxPass, unsigned long ulROP);
    virtual int PaintBitmap(UINT uEffect, UINT uPass, UINT uMaxPass, unsigned long ulROP);
    virtual int PaintRgnDCEffect(UINT uEffect, unsigned long ulROP);

    // The whole record is copied; the stored size is the record's own.
    int SetGradientParameters(_GRADDLGPARM *pParameters);
    int SetShapeParameters(_SHAPEDLGPARM *pParameters);
    int SetTextParameters(_TEXTDLGPARM *pParameters);
    int SetTransitionParameters(_TRANSDLGPARM *pParameters);
    int SetEffectParameters(_EFXDLGPARM *pParameters);
    int GetGradientParameters(_GRADDLGPARM *pParameters);
    int GetShapeParameters(_SHAPEDLGPARM *pParameters);
    int GetTextParameters(_TEXTDLGPARM *pParameters);
    int GetTransitionParameters(_TRANSDLGPARM *pParameters);
    int GetEffectParameters(_EFXDLGPARM *pParameters);

    int SetInnerBandHilite(unsigned long ulColor);
    unsigned long GetInnerBandHilite();
    int SetInnerBandShadowColor(unsigned long ulColor);
    unsigned long GetInnerBandShadowColor();
    int SetInnerBandWidth(UINT uWidth);
    UINT GetInnerBandWidth();
    int SetOuterBandHilite(unsigned long ulColor);
    unsigned long GetOuterBandHilite();
    int SetOuterBandShadowColor(unsigned long ulColor);
    unsigned long GetOuterBandShadowColor();
    int SetOuterBandWidth(UINT uWidth);
    UINT GetOuterBandWidth();
    int SetMiddleBandWidth(UINT uWidth);
    UINT GetMiddleBandWidth();
    int SetMiddleBandColor(unsigned long ulColor);
    unsigned long GetMiddleBandColor();
    int SetBackgroundColor(unsigned long ulColor);
    unsigned long GetBackgroundColor();
    int SetForegroundColor(unsigned long ulColor);
    unsigned long GetForegroundColor();

    // The background of 3D shapes and foreground of 3D text (not owned);
    // an empty rectangle means the whole bitmap.
    int SetFillBitmap(YBitmapBase *pBitmap, RECT *pRect);
    YBitmapBase *GetFillBitmap();

protected:
    HBITMAP m_hSavedBitmap;
    YBitmapBase *m_pFillBitmap;
    RECT m_rcFill;
    UINT m_uMiddleBandWidth;
    UINT m_uInnerBandWidth;
    UINT m_uOuterBandWidth;
    COLORREF m_crMiddleBand;
    COLORREF m_crInnerBandShadow;
    COLORREF m_crInnerBandHilite;
    COLORREF m_crOuterBandShadow;
    COLORREF m_crOuterBandHilite;
    COLORREF m_crForeground;
    COLORREF m_crBackground;
    _GRADDLGPARM m_Gradient;
    _SHAPEDLGPARM m_Shape;
    _TEXTDLGPARM m_Text;
    _TRANSDLGPARM m_Transition;
    _EFXDLGPARM m_Effect;

    void InitializeClass();
    // A memory device context holding the fill bitmap, or null.
    HDC GetBackDC();
    void ReleaseBackDC(HDC hBack);

private:
    int Shape(RECT *pRect, UINT uShape, HRGN hRgn);
    // Steps 4 to 6 of every drawing call around the effects call.
    template <class Call> int Around(bool bBackground, Call call);
};

#endif
