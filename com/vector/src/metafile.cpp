// The vector control's drawing out to and in from metafiles (handles and
// OLE pictures), the clipboard, the default printer, device contexts and
// bitmaps of the other COM objects.
#include "vector.h"

#include "handover.h"

#include <algorithm>
#include <cstring>

namespace yxvector {

namespace {

template <class H> H HandleOf(LONG v) { return reinterpret_cast<H>(static_cast<intptr_t>(v)); }
template <class H> LONG LongOf(H h) { return static_cast<LONG>(reinterpret_cast<intptr_t>(h)); }

// Four zeros mean none: the kernel then takes the drawing's viewport.
const RECT *RectOrNone(const RECT &r) { return r.left || r.top || r.right || r.bottom ? &r : nullptr; }

// The metafile handle of a picture of the wanted type, or null.
OLE_HANDLE PictureHandle(IDispatch *pic, SHORT wanted) {
    if (!pic) return 0;
    IPicture *p = nullptr;
    if (FAILED(pic->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&p))) || !p) return 0;
    SHORT type = 0;
    OLE_HANDLE h = 0;
    if (FAILED(p->get_Type(&type)) || type != wanted || FAILED(p->get_Handle(&h))) h = 0;
    p->Release();
    return h;
}

// An OLE picture that owns the metafile; without one the metafile goes.
bool MakePicture(PICTDESC &pd, IDispatch **out) {
    pd.cbSizeofstruct = 20;
    if (SUCCEEDED(OleCreatePictureIndirect(&pd, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(out))) && *out)
        return true;
    *out = nullptr;
    if (pd.picType == PICTYPE_ENHMETAFILE) DeleteEnhMetaFile(pd.emf.hemf);
    else DeleteMetaFile(pd.wmf.hmeta);
    return false;
}

} // namespace

HDC CYorlVector::RefDC() { return GetDC(Window()); }
void CYorlVector::ReleaseRefDC(HDC dc) { ReleaseDC(Window(), dc); }

HRESULT CYorlVector::ConvertToEMFHandle(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, LONG *pRet) {
    if (!pRet) return E_POINTER;
    const RECT r{lLeft, lTop, lRight, lBottom};
    HDC dc = RefDC();
    *pRet = LongOf(Y_VecConvertToEMF(dc, &m_vec, RectOrNone(r)));
    ReleaseRefDC(dc);
    return S_OK;
}

HRESULT CYorlVector::ConvertToEMFPicture(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, IDispatch **pRet) {
    if (!pRet) return E_POINTER;
    *pRet = nullptr;
    const RECT r{lLeft, lTop, lRight, lBottom};
    HDC dc = RefDC();
    HENHMETAFILE emf = Y_VecConvertToEMF(dc, &m_vec, RectOrNone(r));
    ReleaseRefDC(dc);
    if (!emf) return Report(0, nullptr);
    PICTDESC pd{};
    pd.picType = PICTYPE_ENHMETAFILE;
    pd.emf.hemf = emf;
    return MakePicture(pd, pRet) ? S_OK : Report(0, nullptr);
}

HRESULT CYorlVector::ConvertFromEMFHandle(LONG hEMF, SHORT *pRet) {
    HDC dc = RefDC();
    const int status = Y_VecConvertFromEMF(dc, &m_vec, HandleOf<HENHMETAFILE>(hEMF));
    ReleaseRefDC(dc);
    return Report(status, pRet);
}

HRESULT CYorlVector::ConvertFromEMFPicture(IDispatch *pic, SHORT *pRet) {
    const OLE_HANDLE h = PictureHandle(pic, PICTYPE_ENHMETAFILE);
    if (!h) return Reject(pRet);
    return ConvertFromEMFHandle(static_cast<LONG>(h), pRet);
}

HRESULT CYorlVector::ConvertToWMFHandle(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, LONG *pRet) {
    if (!pRet) return E_POINTER;
    const RECT r{lLeft, lTop, lRight, lBottom};
    HDC dc = RefDC();
    *pRet = LongOf(Y_VecConvertToWMF(dc, &m_vec, RectOrNone(r)));
    ReleaseRefDC(dc);
    return S_OK;
}

// A picture needs extents: four zeros take the viewport, which the kernel
// then gets too.
HRESULT CYorlVector::ConvertToWMFPicture(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, IDispatch **pRet) {
    if (!pRet) return E_POINTER;
    *pRet = nullptr;
    RECT r{lLeft, lTop, lRight, lBottom};
    if (!RectOrNone(r)) Y_VecGetViewport(&m_vec, &r);
    HDC dc = RefDC();
    HMETAFILE wmf = Y_VecConvertToWMF(dc, &m_vec, &r);
    ReleaseRefDC(dc);
    if (!wmf) return Report(0, nullptr);
    PICTDESC pd{};
    pd.picType = PICTYPE_METAFILE;
    pd.wmf.hmeta = wmf;
    pd.wmf.xExt = YxSatWidth(&r);
    pd.wmf.yExt = YxSatLong(std::abs(int64_t(r.bottom) - r.top));
    return MakePicture(pd, pRet) ? S_OK : Report(0, nullptr);
}

HRESULT CYorlVector::ConvertFromWMFHandle(LONG hWMF, SHORT *pRet) {
    HDC dc = RefDC();
    const int status = Y_VecConvertFromWMF(dc, &m_vec, HandleOf<HMETAFILE>(hWMF));
    ReleaseRefDC(dc);
    return Report(status, pRet);
}

HRESULT CYorlVector::ConvertFromWMFPicture(IDispatch *pic, SHORT *pRet) {
    const OLE_HANDLE h = PictureHandle(pic, PICTYPE_METAFILE);
    if (!h) return Reject(pRet);
    return ConvertFromWMFHandle(static_cast<LONG>(h), pRet);
}

// ---- clipboard -----------------------------------------------------------------

HRESULT CYorlVector::ClipboardReady(VARIANT_BOOL *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = Y_VecClipboardReady() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlVector::Copy(LONG nFlags, SHORT *pRet) {
    return Report(Y_VecCopyToClipboard(Window(), &m_vec, static_cast<uint32_t>(nFlags)), pRet);
}

HRESULT CYorlVector::Paste(LONG nFlags, SHORT *pRet) {
    return Report(Y_VecCopyFromClipboard(Window(), &m_vec, static_cast<uint32_t>(nFlags)), pRet);
}

// ---- printing and rendering --------------------------------------------------

HRESULT CYorlVector::PrintStart(LONG *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    // "device" reads device name, driver and port
    char device[256] = {};
    GetProfileStringA("windows", "device", "", device, sizeof device);
    char *driver = std::strchr(device, ',');
    char *port = driver ? std::strchr(driver + 1, ',') : nullptr;
    HDC dc = nullptr;
    if (port) {
        *driver++ = 0;
        *port++ = 0;
        dc = CreateDCA(driver, device, port, nullptr);
    }
    DOCINFOA doc{};
    doc.cbSize = 20;
    doc.lpszDocName = "YORL VECTOR";
    if (!dc || StartDocA(dc, &doc) <= 0) {
        if (dc) DeleteDC(dc);
        return Report(0, nullptr);
    }
    StartPage(dc);
    m_printing.push_back(dc);
    *pRet = LongOf(dc);
    return S_OK;
}

// Only a device context PrintStart handed out and not yet ended: another
// one is the caller's and stays alone.
HRESULT CYorlVector::PrintEnd(LONG hDC) {
    HDC dc = HandleOf<HDC>(hDC);
    auto it = std::find(m_printing.begin(), m_printing.end(), dc);
    if (!dc || it == m_printing.end()) return Reject(nullptr);
    m_printing.erase(it);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    return S_OK;
}

HRESULT CYorlVector::Render(LONG hDC, LONG nLeft, LONG nTop, LONG nWidth, LONG nHeight, SHORT *pRet) {
    HDC dc = HandleOf<HDC>(hDC);
    if (!dc) return Reject(pRet);
    // edges from a script's values saturate rather than wrap
    const RECT r{nLeft, nTop, YxSatAdd(nLeft, nWidth), YxSatAdd(nTop, nHeight)};
    HENHMETAFILE emf = Y_VecConvertToEMF(dc, &m_vec, &r);
    if (!emf) return Report(-1, pRet);
    PlayEnhMetaFile(dc, emf, &r);
    DeleteEnhMetaFile(emf);
    return Report(1, pRet);
}

// The owner of a block hears of the change in place (3, flags 7); a bare
// record has no owner to tell.
HRESULT CYorlVector::Realize(LONG Bitmap, VARIANT_BOOL bEraseBkgnd, SHORT *pRet) {
    if (!Bitmap) return Reject(pRet);
    yxcom::HandOverView view;
    if (yxcom::OpenHandOver(Bitmap, &view) != 1 || !view.Bitmap() || !(view.Bitmap()->uFlags & 1))
        return Report(-2, pRet);
    const int status = Y_VecRealize(view.Bitmap(), &m_vec, bEraseBkgnd ? 1 : 0);
    BITMAPHANDOVER *block = view.Block();
    if (status == 1 && block) {
        block->uFlags = 7;
        if (block->pfnCallback) block->pfnCallback(3, block, block->pOwner);
    }
    return Report(status, pRet);
}

} // namespace yxvector
