// Drawing lines, rectangles, ellipses and text onto the bitmap or only onto
// the window, with the control's pen, brush, mix mode and font.
#include "ocx.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace yxocx {
namespace {

// Draws figures and text between OpenDrawing and CloseDrawing, which share the DrawFx record
// returned by Fx(). OpenDrawing chooses a context on the bitmap or the window by DrawPersistence,
// saves its state, selects pen and brush or the font, and sets a mapping that lets the drawing
// methods work in client pixels inside the frame for both targets. CloseDrawing restores the
// context and arranges the repaint. A successful open needs one close, and as the record holds one
// current context, pen and brush, a drawing must be closed before the next is opened.
RECT Normalised(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

} // namespace

DrawFx &CYorlCtrl::Fx() {
    // The record is made on first use, so a control that does no drawing, effects or scanning does
    // not carry it.
    if (!m_fx) {
        m_fx.reset(new DrawFx);
        // the scanning record starts at the library's markers
        tagTWAINPROPERTIES &t = m_fx->twain;
        t.uStructSize = 220;
        t.nMaxPages = t.nPixelType = t.nBits = t.nRes = -1;
        t.nFrameLeft = t.nFrameTop = t.nFrameWidth = t.nFrameHeight = -1;
        t.nIntensity = t.nContrast = 2000;
        t.nOrientation = -1;
        t.nEnableFeeder = t.nEnableAutoFeed = 2;
        t.nDuplex = t.nEnableDuplex = 2000;
        m_fx->twainFlags = 3;
        m_fx->twainFormatStatus = 2;
        m_fx->progressivePasses = 0;
    }
    return *m_fx;
}

void CYorlCtrl::SetEffectCalls(const EffectCalls *calls) { m_core.SetEffectCalls(calls); }

// ---- opening and closing a drawing context ---------------------------------------------
HDC CYorlCtrl::OpenDrawing(bool text, HRESULT *hr) {
    // A null return means nothing was opened and CloseDrawing is not needed. The caller then
    // returns the HRESULT left in hr.
    DrawFx &fx = Fx();
    *hr = S_OK;
    SHORT code = 0;
    HDC dc = nullptr;
    const bool persistent = st.DrawPersistence != VARIANT_FALSE;
    if (persistent) {
        int status = CheckBitmap(false);
        // The bitmap context is counted: the first open creates it, a further one reuses it, and
        // CloseDrawing deletes it when the count is back at zero.
        if (status == 1 && !fx.bitmapOpen) {
            fx.bitmapDC = Y_CreateYorlDC(m_bitmap);
            if (fx.bitmapDC) {
                ++fx.bitmapOpen;
            } else {
                const int bits = m_bitmap->nBitsPerPixel;
                // The library gives no reason for a refused context, so one is derived from the
                // bitmap. Order 2 gives -16, an odd depth such as 5 bits gives -27, and a 24-bit
                // bitmap of another order gives 0.
                status = m_bitmap->nOrder == 2 ? -16 : (bits == 2 || bits == 3 || bits == 5 || bits == 6 || bits == 7) ? -27 : 0;
            }
        } else if (status == 1) {
            ++fx.bitmapOpen;
        }
        if (status != 1) {
            *hr = ReportStatus(status, true, false, &code);
            return nullptr;
        }
        dc = fx.bitmapDC;
    } else {
        // The window context is fetched when no use is counted yet. Without a window it stays
        // null, and the open fails with status 0.
        if (!fx.windowUses && Window()) fx.windowDC = GetDC(Window());
        if (fx.windowDC) ++fx.windowUses;
        if (!fx.windowDC) {
            *hr = ReportStatus(0, false, false, &code);
            return nullptr;
        }
        dc = fx.windowDC;
    }
    fx.dc = dc;
    fx.persistent = persistent;
    fx.text = text;
    // everything set below goes back with the saved state
    fx.saved = SaveDC(dc);
    SetROP2(dc, st.DrawMode);
    // Gaps in hatches and broken pens, and the background behind text, let the image show through.
    SetBkMode(dc, TRANSPARENT);
    if (text) {
        // The font is not deleted by CloseDrawing, unlike the pen and brush made below. RestoreDC
        // merely takes it out of the context.
        if (HFONT font = FontHandle()) SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
        SetTextAlign(dc, 0);
        SetTextColor(dc, static_cast<COLORREF>(st.DrawFontColor));
    } else {
        fx.pen = CreatePen(st.DrawPenStyle, st.DrawPenWidth, ColourOf(static_cast<OLE_COLOR>(st.DrawPenColor)));
        LOGBRUSH lb{};
        // Styles 2 to 7 are the six Windows hatches. Style 5 becomes BS_HATCHED with hatch 5 - 2 =
        // 3, which is HS_BDIAGONAL, while 0 is solid and 1 leaves figures unfilled.
        const int style = std::min<int>(st.DrawFillStyle, 2);
        lb.lbStyle = style == 0 ? BS_SOLID : style == 1 ? BS_HOLLOW : BS_HATCHED;
        lb.lbColor = ColourOf(static_cast<OLE_COLOR>(st.DrawFillColor));
        lb.lbHatch = style == 2 ? static_cast<ULONG_PTR>(st.DrawFillStyle - 2) : 0;
        fx.brush = CreateBrushIndirect(&lb);
        if (fx.pen) SelectObject(dc, reinterpret_cast<HGDIOBJ>(fx.pen));
        if (fx.brush) SelectObject(dc, reinterpret_cast<HGDIOBJ>(fx.brush));
    }
    const int f = FrameWidth();
    if (!persistent) {
        // only the area where the image shows, in client coordinates inside the frame
        const SIZE in = InnerClientSize();
        RECT area{f, f, f + in.cx, f + in.cy};
        RECT clip = m_core.rect[kDstClip];
        OffsetRect(&clip, f, f);
        IntersectRect(&clip, &clip, &area);
        // The clip must be set before the origin moves, because it is given in logical coordinates
        // and already includes the frame offset. Afterwards it would be shifted twice.
        IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
        // Moves logical zero to the inner corner of the frame: with a frame of 3 pixels, x = 10 is
        // drawn at window x = 13.
        SetWindowOrgEx(dc, -f, -f, nullptr);
    } else {
        // client coordinates land on the bitmap pixels shown there
        const RECT &d = m_core.rect[kDst], &s = m_core.rect[kSrc];
        // The extents below are ignored in the default mapping mode, so this call has to come
        // first. If the destination is 0 to 200 and the source 50 to 150, client x = 100 lands on
        // 50 + 100 * 100 / 200 = 100.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, d.left, d.top, nullptr);
        // GDI refuses an extent of zero, so an empty rectangle counts as one unit.
        SetWindowExtEx(dc, std::max<LONG>(1, YxSatWidth(&d)), std::max<LONG>(1, YxSatHeight(&d)), nullptr);
        SetViewportOrgEx(dc, s.left, s.top, nullptr);
        SetViewportExtEx(dc, std::max<LONG>(1, YxSatWidth(&s)), std::max<LONG>(1, YxSatHeight(&s)), nullptr);
    }
    return dc;
}

void CYorlCtrl::CloseDrawing(const RECT *client, bool inflate) {
    DrawFx &fx = Fx();
    if (!fx.dc) return;
    // Restoring first takes the pen and brush out of the context; GDI does not delete an object
    // properly while it is selected.
    RestoreDC(fx.dc, fx.saved);
    if (fx.pen) DeleteObject(reinterpret_cast<HGDIOBJ>(fx.pen));
    if (fx.brush) DeleteObject(reinterpret_cast<HGDIOBJ>(fx.brush));
    fx.pen = nullptr, fx.brush = nullptr;
    fx.dc = nullptr;
    // The target noted at opening decides, so the matching context is released even if
    // DrawPersistence has changed since.
    if (fx.persistent) {
        if (fx.bitmapOpen && --fx.bitmapOpen == 0) {
            Y_DeleteYorlDC(fx.bitmapDC);
            fx.bitmapDC = nullptr;
        }
        // A null rectangle means nothing was drawn, as in MeasureText, and no repaint is
        // requested.
        if (client && st.AutoRepaint && Window()) {
            RECT r = Normalised(*client);
            if (inflate) {
                // An outline reaches beyond its rectangle, so the repaint area grows by the pen
                // width on all sides, and by one pixel for pen width 0.
                const int w = std::max<int>(st.DrawPenWidth, 1);
                InflateRect(&r, w, w);
            }
            OffsetRect(&r, FrameWidth(), FrameWidth());
            InvalidateRect(Window(), &r, FALSE);
            UpdateWindow(Window());
        }
    } else {
        if (fx.windowUses && --fx.windowUses == 0) {
            ReleaseDC(Window(), fx.windowDC);
            fx.windowDC = nullptr;
        }
        // no pending repaint may wipe out what was drawn
        if (Window()) ValidateRect(Window(), nullptr);
    }
}

// ---- the drawing methods --------------------------------------------------------------------
HRESULT CYorlCtrl::DrawFigure(int kind, FLOAT a, FLOAT b, FLOAT c, FLOAT d, SHORT *r) {
    HRESULT hr = S_OK;
    HDC dc = OpenDrawing(false, &hr);
    if (!dc) {
        if (r) *r = 20001;
        return hr;
    }
    RECT rc;
    bool inflate = true;
    // Kind 2 is a line and takes c and d as its end point. Kinds 0 and 1, ellipse and rectangle,
    // take them as width and height.
    if (kind == 2) {
        POINT pts[2] = {{ScaleToPixels(a, false, false), ScaleToPixels(b, false, true)},
                        {ScaleToPixels(c, false, false), ScaleToPixels(d, false, true)}};
        Polyline(dc, pts, 2);
        rc = Normalised(RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y});
    } else {
        rc.left = ScaleToPixels(a, false, false);
        rc.top = ScaleToPixels(b, false, true);
        // The far edge is converted as a position after the sum is rounded up to a whole scale
        // unit: left 10.2 and width 5.5 give 15.7, hence 16.
        rc.right = ScaleToPixels(std::ceil(static_cast<float>(a + c)), false, false);
        rc.bottom = ScaleToPixels(std::ceil(static_cast<float>(b + d)), false, true);
        rc = Normalised(rc);
        if (kind == 0) Ellipse(dc, rc.left, rc.top, rc.right, rc.bottom);
        else Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
        // A PS_INSIDEFRAME pen keeps the outline within the rectangle, so no larger repaint is
        // needed.
        inflate = st.DrawPenStyle != PS_INSIDEFRAME;
    }
    const bool persistent = Fx().persistent;
    CloseDrawing(&rc, inflate);
    // what was drawn belongs to the image: into its list item, and bound data is told
    if (persistent) MarkChanged(0x02, false);
    return ReportStatus(1, false, false, r);
}

HRESULT CYorlCtrl::DrawEllipse(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) { return DrawFigure(0, l, t, w, h, r); }
HRESULT CYorlCtrl::DrawRectangle(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) { return DrawFigure(1, l, t, w, h, r); }
HRESULT CYorlCtrl::DrawLine(FLOAT x1, FLOAT y1, FLOAT x2, FLOAT y2, SHORT *r) { return DrawFigure(2, x1, y1, x2, y2, r); }

HRESULT CYorlCtrl::DrawTextOut(FLOAT x, FLOAT y, BSTR text, SHORT *r) {
    HRESULT hr = S_OK;
    HDC dc = OpenDrawing(true, &hr);
    if (!dc) {
        if (r) *r = 20001;
        return hr;
    }
    const std::string s = NarrowText(text);
    const int px = ScaleToPixels(x, false, false), py = ScaleToPixels(y, false, true);
    TextOutA(dc, px, py, s.c_str(), static_cast<int>(s.size()));
    SIZE ext{0, 0};
    GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &ext);
    // OpenDrawing sets text alignment 0, left and top, so the text extends right and down from the
    // given point.
    const RECT rc{px, py, YxSatAdd(px, ext.cx), YxSatAdd(py, ext.cy)};
    const bool persistent = Fx().persistent;
    CloseDrawing(&rc, false);
    if (persistent) MarkChanged(0x02, false);
    return ReportStatus(1, false, false, r);
}

SIZE TurnedExtent(SIZE e, int angle, int shadowX, int shadowY) {
    if (angle == 0) return e;
    // Angles are tenths of a degree. The result is the box around the turned text: 100 by 20 at
    // 300, or 30 degrees, gives 86.6 + 10 = 96 wide and 17.3 + 50 = 67 high, before the shadow
    // depths are added.
    const double a = angle * 3.14159265358979323846 / 1800.0;
    const double s = std::fabs(std::sin(a)), c = std::fabs(std::cos(a));
    SIZE out;
    out.cx = static_cast<LONG>(e.cx * c + e.cy * s) + std::abs(shadowX);
    out.cy = static_cast<LONG>(e.cy * c + e.cx * s) + std::abs(shadowY);
    return out;
}

HRESULT CYorlCtrl::MeasureText(BSTR text, bool height, SHORT *r) {
    if (r) *r = 0;
    HRESULT hr = S_OK;
    // Measuring opens a real drawing context so that the font and mapping are those DrawTextOut
    // would use. If that fails, the result stays 0.
    HDC dc = OpenDrawing(true, &hr);
    if (!dc) return hr;
    const std::string s = NarrowText(text);
    SIZE ext{0, 0};
    GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &ext);
    CloseDrawing(nullptr, false);
    ext = TurnedExtent(ext, st.TextAngle, st.ShadowXDepth, st.ShadowYDepth);
    const double v = PixelsToScale(height ? ext.cy : ext.cx, true, height);
    if (r) *r = static_cast<SHORT>(std::clamp(v, -32768.0, 32767.0));
    return S_OK;
}

HRESULT CYorlCtrl::DrawTextWidth(BSTR text, SHORT *r) { return MeasureText(text, false, r); }
HRESULT CYorlCtrl::DrawTextHeight(BSTR text, SHORT *r) { return MeasureText(text, true, r); }

// ---- the drawing properties -------------------------------------------------------------------
YX_OCX_GET(VARIANT_BOOL, DrawPersistence, st.DrawPersistence)
YX_OCX_GET(SHORT, DrawMode, st.DrawMode)
YX_OCX_GET(OLE_COLOR, DrawPenColor, static_cast<OLE_COLOR>(st.DrawPenColor))
YX_OCX_GET(SHORT, DrawPenWidth, st.DrawPenWidth)
YX_OCX_GET(SHORT, DrawPenStyle, st.DrawPenStyle)
YX_OCX_GET(OLE_COLOR, DrawFillColor, static_cast<OLE_COLOR>(st.DrawFillColor))
YX_OCX_GET(SHORT, DrawFillStyle, st.DrawFillStyle)
YX_OCX_GET(OLE_COLOR, DrawFontColor, static_cast<OLE_COLOR>(st.DrawFontColor))

HRESULT CYorlCtrl::put_DrawPersistence(VARIANT_BOOL v) {
    st.DrawPersistence = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::put_DrawMode(SHORT v) { return PutFxShort(&st.DrawMode, v, v >= 1 && v <= 16, 0, false, true); }
HRESULT CYorlCtrl::put_DrawPenWidth(SHORT v) { return PutFxShort(&st.DrawPenWidth, v, v >= 0, 0, false, true); }
HRESULT CYorlCtrl::put_DrawPenStyle(SHORT v) { return PutFxShort(&st.DrawPenStyle, v, v >= 0 && v <= 6, 0, false, true); }
HRESULT CYorlCtrl::put_DrawFillStyle(SHORT v) { return PutFxShort(&st.DrawFillStyle, v, v >= 0 && v <= 7, 0, false, true); }
HRESULT CYorlCtrl::put_DrawPenColor(OLE_COLOR v) {
    // Stored as given and translated when the pen is made, so a system colour follows the current
    // Windows setting.
    st.DrawPenColor = static_cast<LONG>(v);
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::put_DrawFillColor(OLE_COLOR v) {
    st.DrawFillColor = static_cast<LONG>(v);
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::put_DrawFontColor(OLE_COLOR v) {
    // Translated here because OpenDrawing and DrawText use the stored value directly as RGB.
    st.DrawFontColor = static_cast<LONG>(ColourOf(v));
    SetModified();
    return S_OK;
}

} // namespace yxocx
