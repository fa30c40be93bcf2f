// The vector plug-ins' shared frame (see vec_frame.h).
#include "vec_frame.h"

#include <flt_io.h>
#include <yx/yxplatform.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace yx::vflt {

TempDrawing::TempDrawing() {
    h = static_cast<_VECTORHANDLE *>(std::calloc(1, sizeof(_VECTORHANDLE)));
    if (h && Y_VecInit(h) != YX_OK) {
        std::free(h);
        h = nullptr;
    }
}

TempDrawing::~TempDrawing() {
    if (!h) return;
    h->bLocked = 0;
    Y_VecFree(h);
    std::free(h);
}

void ResetView(_VECTORHANDLE *d) {
    Y_VecSetParallelogram(d, nullptr, nullptr);
    Y_VecSetOrigin(d, nullptr);
    Y_VecSetCamera(d, nullptr);
}

int MeasureSize(const FLTINFOPARAMS *p, _VECTORHANDLE *d, const RenderStyle &st, uint32_t *w, uint32_t *h) {
    const int32_t vw = p->nViewportWidth, vh = p->nViewportHeight;
    *w = static_cast<uint32_t>(vw > 0 ? vw : st.nDefaultWidth);
    *h = static_cast<uint32_t>(vh > 0 ? vh : st.nDefaultHeight);
    if (p->nViewMode == VECTOR_VIEWMODE_SNAP) return YX_OK;
    const int s = Y_VecGetSize(d, VECTOR_VIEWMODE_FIT, w, h);
    return s == YX_OK ? YX_OK : s;
}

void DescribePicture(struct_file_information *fi, int nFormat, uint32_t w, uint32_t h, const RenderStyle &st,
                     const _LOADFILEOPTION &lo) {
    fi->Format = nFormat;
    fi->Width = static_cast<int32_t>(w);
    fi->Height = static_cast<int32_t>(h);
    fi->BitsPerPixel = st.nBits;
    fi->SizeMem = yx::flt::ImageBytes32(w, h, st.nBits);
    fi->ViewPerspective = TOP_LEFT;
    fi->Order = st.nBits == 24 ? ORDER_BGR : ORDER_RGB;
    fi->XResolution = lo.XResolution;
    fi->YResolution = lo.YResolution;
    std::strcpy(fi->Compression, "None");
}

int CheckLoadKind(const FLTLOADPARAMS *p) {
    if (p->nSourceKind != 0 && p->nSourceKind != 1) return YX_ERR_FORMAT;
    if (p->nSourceKind == 1 && !p->pVector) return YX_ERR_PARAMETER;
    return YX_OK;
}

int RenderRows(FLTLOADPARAMS *p, _VECTORHANDLE *d, const RenderStyle &st) {
    if (!p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    const int32_t w = p->nImageWidth > 0 ? p->nImageWidth : p->pBitmap->nWidth;
    const int32_t h = p->nImageHeight > 0 ? p->nImageHeight : p->pBitmap->nHeight;
    int s = yx::flt::CheckImageSize(w, h, st.nBits);
    if (s != YX_OK) return s;
    struct_YORL_Bitmap tmp{};
    if ((s = Y_InitBitmap(&tmp, w, h, st.nBits)) != YX_OK) return s;
    tmp.nOrder = st.nBits == 24 ? ORDER_BGR : ORDER_RGB;
    if (st.nBits == 24) tmp.nViewPerspective = TOP_LEFT;
    if ((s = Y_AllocateBitmap(&tmp, ALLOC_NOTILES)) != YX_OK) return s;
    HPALETTE pal = st.nBits <= 8 ? Y_VecGetPalette(d) : nullptr;
    int nPal = 256; // the drawing's palette may hold fewer (plotter pens)
    if (pal) {
        RGBQUAD q[256];
        const int n = Y_GetPaletteEntries(pal, 0, 256, q);
        if (n > 0 && n < nPal) nPal = n;
        if (nPal > (1 << st.nBits)) nPal = 1 << st.nBits;
        tmp.nColors = nPal;
        tmp.hPalette = Y_DupPalette(pal);
    }
    HDC dc = Y_CreateYorlDC(&tmp);
    if (!dc) {
        Y_FreeBitmap(&tmp);
        return YX_ERR_NO_MEMORY;
    }
    Y_FillBitmap(&tmp, 0);
    d->rcViewport = RECT{0, 0, w, h};
    if (st.bResetCamera) {
        Y_VecSetCamera(d, nullptr);
        const POINT none{0, 0};
        Y_VecSetPan(d, &none);
    }
    HPALETTE old = tmp.hPalette ? SelectPalette(dc, tmp.hPalette, FALSE) : nullptr;
    if (tmp.hPalette) RealizePalette(dc);
    if (p->nViewMode == VECTOR_VIEWMODE_SNAP) d->nViewMode = VECTOR_VIEWMODE_SNAP;
    s = Y_VecRenderDC(dc, d, 1);
    if (old) SelectPalette(dc, old, FALSE);
    Y_DeleteYorlDC(dc);
    if (s == YX_VEC_SKIPPED) s = YX_OK;
    struct_YORL_Bitmap *target = p->pBitmap;
    if (s == YX_OK) {
        target->nXResolution = p->LoadOptions.XResolution;
        target->nYResolution = p->LoadOptions.YResolution;
        target->nViewPerspective = TOP_LEFT;
        target->nOrder = tmp.nOrder;
        if (tmp.hPalette) {
            RGBQUAD q[256] = {};
            Y_GetPaletteEntries(tmp.hPalette, 0, nPal, q);
            s = yx::flt::SetBitmapPalette(target, q, nPal);
        } else {
            target->nColors = 0;
        }
    }
    if (s == YX_OK) {
        std::vector<uint8_t> line(static_cast<size_t>(tmp.nBytesPerLine));
        Y_AccessBitmap(&tmp);
        for (int32_t r = 0; r < h && s == YX_OK; ++r) {
            const int stored = tmp.nViewPerspective == TOP_LEFT ? r : h - 1 - r;
            Y_GetBitmapRow(&tmp, line.data(), stored, static_cast<uint32_t>(line.size()));
            uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
            if (r == 0) flags |= READ_FIRST_ROW;
            if (r == h - 1) flags |= READ_LAST_ROW;
            s = p->pfnReadCallback(p->pFileInfo, target, line.data(), flags, r, 1, p->pUserData);
        }
        Y_ReleaseBitmap(&tmp);
    }
    Y_FreeBitmap(&tmp);
    return s;
}

TextOut::~TextOut() { Close(); }

int TextOut::Output(uint8_t *pBuffer, int32_t nBytes, void *pUserData) {
    auto *t = static_cast<TextOut *>(pUserData);
    if (t->m_status == YX_OK && nBytes > 0 &&
        Y_RedirectedWrite(t->m_f, pBuffer, static_cast<uint32_t>(nBytes)) != nBytes)
        t->m_status = YX_ERR_WRITE;
    return 0;
}

int TextOut::Open(const char *pszFile) {
    m_f = Y_RedirectedOpen(pszFile, yx::flt::kOpenCreate, Y_S_IWRITE);
    if (m_f < 0) return m_status = kErrCreate;
    if (Y_VecWriterOpen(&m_w, 2048, Output, this) != YX_OK) return m_status = YX_ERR_NO_MEMORY;
    m_open = true;
    return YX_OK;
}

int TextOut::AddRaw(const char *s, size_t n) {
    while (m_status == YX_OK && n > 0) {
        const int32_t k = static_cast<int32_t>(n > 1024 ? 1024 : n);
        const int r = Y_VecWriterAdd(&m_w, s, k);
        if (r != YX_OK) m_status = r;
        s += k;
        n -= static_cast<size_t>(k);
    }
    return m_status;
}

int TextOut::Add(const char *fmt, ...) {
    if (m_status != YX_OK) return m_status;
    char buf[1100];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return m_status = YX_ERR_PARAMETER;
    return AddRaw(buf, static_cast<size_t>(n < static_cast<int>(sizeof buf) ? n : sizeof buf - 1));
}

int TextOut::Close() {
    if (m_open) {
        Y_VecWriterClose(&m_w);
        m_open = false;
    }
    if (m_f >= 0) {
        Y_RedirectedClose(m_f);
        m_f = -1;
    }
    return m_status;
}

} // namespace yx::vflt
