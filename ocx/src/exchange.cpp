// The bitmap and Windows objects: the clipboard, DIBs and DDBs, pictures,
// screen capture, rendering on a caller's DC with the annotations, device
// contexts on the bitmap and the window, and small print jobs.
#include "ocx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace yxocx {
namespace {

template <class T> T FromHandle(OLE_HANDLE h) { return reinterpret_cast<T>(static_cast<uintptr_t>(static_cast<uint32_t>(h))); }
template <class T> OLE_HANDLE ToHandle(T h) { return static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(h)); }

bool Turned(int vp) { return vp == 4 || vp == 5 || vp == 7 || vp == 8; }

// the object kinds of metafile device contexts

} // namespace

// Scale units to pixels of a DC: the physical units follow its resolution.
static int ToDevice(CYorlCtrl *c, HDC hdc, double v, bool size, bool vertical) {
    const int px = c->ScaleToPixels(v, size, vertical);
    const int mode = c->st.ScaleMode;
    if (!hdc || mode < 1 || mode > 7 || mode == 3) return px;
    const int dpi = GetDeviceCaps(hdc, vertical ? LOGPIXELSY : LOGPIXELSX);
    const int screen = c->ScreenPpi(vertical);
    return dpi > 0 && screen > 0 ? MulDiv(px, dpi, screen) : px;
}

static RECT DeviceRect(CYorlCtrl *c, HDC hdc, FLOAT l, FLOAT t, FLOAT w, FLOAT h) {
    RECT r{ToDevice(c, hdc, l, false, false), ToDevice(c, hdc, t, false, true),
           ToDevice(c, hdc, std::ceil(double(l) + w), false, false), ToDevice(c, hdc, std::ceil(double(t) + h), false, true)};
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// ---- replacing the bitmap ------------------------------------------------------------------------
template <class F> HRESULT ReplaceBitmap(CYorlCtrl *c, SHORT *pResult, F convert) {
    int status = c->LoadGuard();
    if (status == 1) {
        c->EmptyBitmap();
        status = convert();
        c->AfterNewBitmap(false);
    }
    return c->ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::Copy(SHORT iFlags, SHORT *pResult) {
    int status = CheckBitmap(false);
    // an owner window: emptying the clipboard with none would leave it unwritable
    if (status == 1)
        status = Y_CopyToClipboardExt(Window() ? Window() : HiddenWindow(), m_bitmap, static_cast<unsigned>(iFlags));
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::Paste(SHORT iFlags, SHORT *pResult) {
    if (iFlags & 16384) {
        if (pResult) *pResult = static_cast<SHORT>(Y_ClipboardReady());
        return S_OK;
    }
    return ReplaceBitmap(this, pResult,
                         [&] { return Y_CopyFromClipboard(Window() ? Window() : HiddenWindow(), m_bitmap); });
}

HRESULT CYorlCtrl::SetDIB(OLE_HANDLE hDIB, SHORT *pResult) {
    return ReplaceBitmap(this, pResult, [&] { return DibToBitmap(m_bitmap, FromHandle<HGLOBAL>(hDIB)); });
}

HRESULT CYorlCtrl::GetDIB(OLE_HANDLE *pResult) { return GetDIB2(-1, pResult); }

HRESULT CYorlCtrl::GetDIB2(LONG nType, OLE_HANDLE *pResult) {
    if (!pResult) return E_POINTER;
    *pResult = 0;
    int status = CheckBitmap(false);
    if (status == 1) {
        HGLOBAL dib = nType < 0 ? Y_ConvertToDIB(m_bitmap) : Y_ConvertToDIB2(m_bitmap, nType);
        if (!dib) status = -1;
        else *pResult = ToHandle(dib);
    }
    SHORT code = 0;
    return ReportStatus(status, true, false, &code);
}

HRESULT CYorlCtrl::SetDDB(OLE_HANDLE hDC, OLE_HANDLE hBitmap, OLE_HANDLE hPalette, SHORT *pResult) {
    return ReplaceBitmap(this, pResult, [&] {
        HDC dc = FromHandle<HDC>(hDC);
        HPALETTE pal = FromHandle<HPALETTE>(hPalette), made = nullptr;
        if (!pal && dc && (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) {
            // the screen's system palette stands in for the one not given
            struct {
                LOGPALETTE head;
                PALETTEENTRY more[255];
            } lp{};
            lp.head.palVersion = 0x300;
            lp.head.palNumEntries = static_cast<WORD>(GetSystemPaletteEntries(dc, 0, 256, lp.head.palPalEntry));
            if (lp.head.palNumEntries) made = pal = CreatePalette(&lp.head);
        }
        const int status = Y_ConvertFromDDB(dc, m_bitmap, FromHandle<HBITMAP>(hBitmap), pal);
        if (made) DeleteObject(reinterpret_cast<HGDIOBJ>(made));
        return status;
    });
}

HRESULT CYorlCtrl::GetDDB(OLE_HANDLE hDC, OLE_HANDLE *pResult) {
    if (!pResult) return E_POINTER;
    *pResult = 0;
    int status = CheckBitmap(false);
    if (status == 1) {
        ApplyPaintSettings();
        HBITMAP bmp = Y_ConvertToDDB(FromHandle<HDC>(hDC), m_bitmap);
        RestorePaintSettings();
        if (!bmp) status = -1;
        else *pResult = ToHandle(bmp);
    }
    SHORT code = 0;
    return ReportStatus(status, true, false, &code);
}

HRESULT CYorlCtrl::GetPicture(IDispatch **pResult) {
    if (!pResult) return E_POINTER;
    *pResult = nullptr;
    PICTDESC pd{};
    pd.cbSizeofstruct = sizeof pd;
    pd.picType = PICTYPE_NONE;
    int status = CheckBitmap(false);
    if (status == 1) {
        ApplyPaintSettings();
        HDC screen = GetDC(Window());
        HPALETTE pal = screen ? Y_CreatePaintPalette(screen, m_bitmap) : nullptr;
        HBITMAP bmp = Y_ConvertToDDB(screen, m_bitmap);
        if (screen) ReleaseDC(Window(), screen);
        RestorePaintSettings();
        if (!bmp) {
            status = -1;
            if (pal) DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
        } else {
            pd.picType = PICTYPE_BITMAP;
            pd.bmp.hbitmap = bmp;
            pd.bmp.hpal = pal;
        }
    }
    IDispatch *pic = nullptr;
    if (FAILED(OleCreatePictureIndirect(&pd, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(&pic)))) {
        if (pd.picType == PICTYPE_BITMAP) {
            DeleteObject(reinterpret_cast<HGDIOBJ>(pd.bmp.hbitmap));
            if (pd.bmp.hpal) DeleteObject(reinterpret_cast<HGDIOBJ>(pd.bmp.hpal));
        }
        status = -1;
    }
    SHORT code = 0;
    const HRESULT hr = ReportStatus(status, true, false, &code);
    if (FAILED(hr)) {
        if (pic) pic->Release();
        return hr;
    }
    *pResult = pic;
    return S_OK;
}

HRESULT CYorlCtrl::SetPicture(IDispatch *pPicture, SHORT *pResult) {
    if (!pPicture) return ReportStatus(-13, false, false, pResult);
    int status = LoadGuard();
    if (status != 1) return ReportStatus(status, false, false, pResult);
    EmptyBitmap();
    IPicture *pic = nullptr;
    if (pPicture->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)) != S_OK || !pic)
        return ReportStatus(-13, false, false, pResult);
    SHORT type = 0;
    pic->get_Type(&type);
    HDC client = GetDC(Window());
    if (type == PICTYPE_BITMAP) {
        OLE_HANDLE hb = 0, hp = 0;
        if (pic->get_Handle(&hb) != S_OK) status = -13;
        else if (pic->get_hPal(&hp) != S_OK) status = -13;
        if (status == 1) status = Y_ConvertFromDDB(client, m_bitmap, FromHandle<HBITMAP>(hb), FromHandle<HPALETTE>(hp));
        else {
            if (client) ReleaseDC(Window(), client);
            pic->Release();
            return ReportStatus(status, false, false, pResult);
        }
    } else {
        const LONG hw = PictureWidth(pic), hh = PictureHeight(pic);
        const int w = HimetricToPixelsX(client, hw), h = HimetricToPixelsY(client, hh);
        HDC mem = CreateCompatibleDC(client);
        HBITMAP bmp = mem && w > 0 && h > 0 ? CreateCompatibleBitmap(client, w, h) : nullptr;
        if (!bmp) {
            status = -1;
        } else {
            HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
            HPALETTE pal = PicturePalette(pic);
            HPALETTE oldPal = pal ? SelectPalette(mem, pal, TRUE) : nullptr;
            if (pal) RealizePalette(mem);
            COLORREF back = 0;
            OleTranslateColor(BackColor(), AmbientPalette(), &back);
            HBRUSH brush = CreateSolidBrush(back);
            RECT all{0, 0, w, h};
            FillRect(mem, &all, brush);
            DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
            pic->Render(mem, 0, 0, w, h, 0, hh, hw, -hh, nullptr);
            if (pal) SelectPalette(mem, oldPal, TRUE);
            SelectObject(mem, old);
            status = Y_ConvertFromDDB(client, m_bitmap, bmp, pal);
            DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
        }
        if (mem) DeleteDC(mem);
    }
    if (client) ReleaseDC(Window(), client);
    pic->Release();
    AfterNewBitmap(false);
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::Capture(OLE_HANDLE hDC, FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight, SHORT *pResult) {
    return ReplaceBitmap(this, pResult, [&] {
        HDC dc = FromHandle<HDC>(hDC);
        const bool screen = !dc;
        if (screen) dc = GetDC(nullptr);
        const RECT r = DeviceRect(this, nullptr, fLeft, fTop, fWidth, fHeight);
        const int status = Y_ScreenCaptureBitmap(dc, m_bitmap, &r);
        if (screen && dc) ReleaseDC(nullptr, dc);
        return status;
    });
}

HRESULT CYorlCtrl::Render(OLE_HANDLE hDC, FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight, SHORT *pResult) {
    HDC dc = FromHandle<HDC>(hDC);
    const RECT dst = DeviceRect(this, dc, fLeft, fTop, fWidth, fHeight);
    int status = CheckBitmap(false);
    if (status != 1) return ReportStatus(status, false, false, pResult);
    status = m_core.RenderOnto(dc, dst, nullptr, nullptr);
    auto print = Ann<int (*)(HDC, const RECT *, ANNHANDLE)>("Y_AnnPrint");
    if (EngineLoaded() && m_annContainer && print) {
        const RECT view = Rect(kSrc);
        const int sw = YxSatWidth(&view), sh = YxSatHeight(&view);
        const int dw = YxSatWidth(&dst), dh = YxSatHeight(&dst);
        if (sw && sh) {
            const int saved = SaveDC(dc);
            const RECT visible = VisibleDestination(m_bitmap, &Rect(kSrc), &Rect(kSrcClip), dst, nullptr);
            IntersectClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
            SIZE b{m_bitmap->nWidth, m_bitmap->nHeight};
            if (Turned(m_bitmap->nViewPerspective)) std::swap(b.cx, b.cy);
            RECT ann;
            ann.left = YxSatSub(dst.left, YxSatMulDiv(view.left, dw, sw));
            ann.right = YxSatAdd(ann.left, YxSatMulDiv(b.cx, dw, sw));
            ann.top = YxSatSub(dst.top, YxSatMulDiv(view.top, dh, sh));
            ann.bottom = YxSatAdd(ann.top, YxSatMulDiv(b.cy, dh, sh));
            print(dc, &ann, m_annContainer);
            RestoreDC(dc, saved);
        }
    }
    return ReportStatus(status, false, false, pResult);
}

// ---- device contexts -------------------------------------------------------------------------
HRESULT CYorlCtrl::GetBitmapDC(OLE_HANDLE *pResult) {
    if (!pResult) return E_POINTER;
    *pResult = 0;
    int status = CheckBitmap(false);
    if (status == 1) {
        if (m_getBitmapDCs == 0 || !io.bitmapDC) {
            if (io.bitmapDC) Y_DeleteYorlDC(io.bitmapDC);
            io.bitmapDC = Y_CreateYorlDC(m_bitmap);
            m_getBitmapDCs = 0;
        }
        if (io.bitmapDC) {
            ++m_getBitmapDCs;
            *pResult = ToHandle(io.bitmapDC);
        } else {
            const int b = m_bitmap->nBitsPerPixel;
            status = (b == 2 || b == 3 || (b >= 5 && b <= 7)) ? -27 : 0;
        }
    } else if (io.bitmapDC) {
        *pResult = ToHandle(io.bitmapDC); // the context already out
    }
    SHORT code = 0;
    return ReportStatus(status, true, false, &code);
}

HRESULT CYorlCtrl::ReleaseBitmapDC(SHORT *pResult) {
    if (m_getBitmapDCs > 0 && --m_getBitmapDCs == 0 && io.bitmapDC) {
        Y_DeleteYorlDC(io.bitmapDC);
        io.bitmapDC = nullptr;
    }
    if (pResult) *pResult = 0;
    return S_OK;
}

HRESULT CYorlCtrl::GetClientDC(OLE_HANDLE *pResult) {
    if (!pResult) return E_POINTER;
    *pResult = 0;
    HDC dc = io.client.Get(Window());
    if (!dc) {
        SHORT code = 0;
        return ReportStatus(0, false, false, &code);
    }
    *pResult = ToHandle(dc);
    return S_OK;
}

HRESULT CYorlCtrl::ReleaseClientDC(SHORT *pResult) {
    io.client.Release(Window());
    if (pResult) *pResult = 0;
    return S_OK;
}

// ---- printing -------------------------------------------------------------------------------------
HRESULT CYorlCtrl::PrintStart(OLE_HANDLE *pResult) {
    if (!pResult) return E_POINTER;
    *pResult = 0;
    if (HDC dc = io.printJobs.Start()) *pResult = ToHandle(dc);
    return S_OK;
}

// Only a job this control started and has not ended is touched.
HRESULT CYorlCtrl::PrintNewPage(OLE_HANDLE hDC) {
    io.printJobs.NewPage(FromHandle<HDC>(hDC));
    return S_OK;
}

HRESULT CYorlCtrl::PrintEnd(OLE_HANDLE hDC) {
    io.printJobs.End(FromHandle<HDC>(hDC));
    return S_OK;
}

static HRESULT PrinterScale(CYorlCtrl *c, bool vertical, FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = c->RunTimeOnly(); FAILED(hr)) return hr;
    double v = 0;
    if (!yxview::PrinterScale(c->Core(), c->st.ScaleMode, vertical, &v)) return S_OK;
    *p = static_cast<FLOAT>(v);
    return S_OK;
}
HRESULT CYorlCtrl::get_PrinterScaleWidth(FLOAT *p) { return PrinterScale(this, false, p); }
HRESULT CYorlCtrl::get_PrinterScaleHeight(FLOAT *p) { return PrinterScale(this, true, p); }

} // namespace yxocx
