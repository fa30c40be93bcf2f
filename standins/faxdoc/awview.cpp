// Viewer stand-in: the pages of one document stream, handed out in bands.
#include "faxdoc.h"
#include "pages.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr WORD kLinesPerBand = 64;

// The pages are decoded in full on opening; page and row mark where the next band starts. pInfo is
// the caller's record, not a copy.
struct Viewer {
    std::vector<yx::faxdoc::Page> pages;
    AWD_PAGEINFO *pInfo = nullptr;
    size_t page = 0;
    uint32_t row = 0;
};

} // namespace

extern "C" YX_EXPORT BOOL ViewerOpen(IStream *pStream, DWORD, HANDLE *phViewer, AWD_BANDSIZE *pBand,
                                     AWD_PAGEINFO *pPage) {
    if (!pStream || !phViewer) return FALSE;
    *phViewer = nullptr;
    STATSTG st;
    // The size is checked before the buffer is allocated; 1 GiB is the most accepted.
    if (pStream->Stat(&st, STATFLAG_NONAME) != S_OK || st.cbSize.QuadPart > (1u << 30)) return FALSE;
    std::vector<uint8_t> bytes(st.cbSize.QuadPart);
    LARGE_INTEGER zero{0};
    ULONG got = 0;
    // The stream may arrive at any position, so it is rewound first. A short read counts as
    // failure.
    if (pStream->Seek(zero, STREAM_SEEK_SET, nullptr) != S_OK ||
        pStream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got) != S_OK || got != bytes.size())
        return FALSE;
    auto *v = new (std::nothrow) Viewer;
    if (!v) return FALSE;
    // At least one page must exist, since the code below reads pages[0] and ViewerGetBand indexes
    // without a check. The upper bound keeps the count within wPages, a WORD.
    if (!yx::faxdoc::DecodePages(bytes, v->pages) || v->pages.empty() || v->pages.size() > 0xFFFF) {
        delete v;
        return FALSE;
    }
    // ViewerSetPage writes through this pointer, so the caller's record must outlive the viewer.
    v->pInfo = pPage;
    if (pBand) pBand->wLinesPerBand = kLinesPerBand;
    if (pPage) {
        pPage->wPages = static_cast<WORD>(v->pages.size());
        pPage->wXRes = static_cast<WORD>(v->pages[0].xres);
        pPage->wYRes = static_cast<WORD>(v->pages[0].yres);
        pPage->wHeight = static_cast<WORD>(v->pages[0].height);
    }
    *phViewer = v;
    return TRUE;
}

extern "C" YX_EXPORT BOOL ViewerSetPage(HANDLE hViewer, UINT uPage) {
    auto *v = static_cast<Viewer *>(hViewer);
    if (!v || uPage >= v->pages.size()) return FALSE;
    v->page = uPage;
    v->row = 0;
    if (v->pInfo) {
        const auto &p = v->pages[uPage];
        v->pInfo->wXRes = static_cast<WORD>(p.xres);
        v->pInfo->wYRes = static_cast<WORD>(p.yres);
        v->pInfo->wHeight = static_cast<WORD>(p.height);
    }
    return TRUE;
}

// The caller's buffer must hold kLinesPerBand padded rows; its size is not passed in. At width 100
// a row has 13 bytes of pixels and 3 of zero padding, 16 in total.
extern "C" YX_EXPORT BOOL ViewerGetBand(HANDLE hViewer, AWD_BAND *pBand) {
    auto *v = static_cast<Viewer *>(hViewer);
    if (!v || !pBand || !pBand->pData) return FALSE;
    const auto &p = v->pages[v->page];
    const uint32_t stride = (p.width + 7) / 8, padded = (p.width + 31) / 32 * 4;
    // A page of 100 rows comes out as bands of 64 and 36, then 0 lines, which tells the caller
    // that the page is done. ViewerSetPage rewinds it.
    const uint32_t lines = std::min<uint32_t>(kLinesPerBand, p.height - v->row);
    pBand->dwWidth = p.width;
    pBand->dwLines = lines;
    pBand->dwBytesPerRow = padded;
    for (uint32_t i = 0; i < lines; ++i) {
        BYTE *dst = pBand->pData + static_cast<size_t>(i) * padded;
        std::memcpy(dst, p.rows.data() + static_cast<size_t>(v->row + i) * stride, stride);
        std::memset(dst + stride, 0, padded - stride);
    }
    v->row += lines;
    return TRUE;
}

extern "C" YX_EXPORT BOOL ViewerClose(HANDLE hViewer) {
    delete static_cast<Viewer *>(hViewer);
    return TRUE;
}
