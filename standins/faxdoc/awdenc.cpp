// Encoder stand-in: pages arrive in bands and collect in an image file; a
// document gathers image files as streams of its "Documents" storage.
#include "faxdoc.h"
#include "pages.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

namespace {

// Rows gather in current until a zero-line band or ImageClose moves that page to pages; the two
// resolutions are copied into a page as its bands arrive.
struct Image {
    std::string file;
    uint32_t xres, yres;
    std::vector<yx::faxdoc::Page> pages;
    yx::faxdoc::Page current;
};

struct Document {
    IStorage *root = nullptr, *docs = nullptr;
    int streams = 0;
    bool ok = true;
};

// Bytes map one to one to UTF-16 units, so 0xE9 becomes U+00E9; without the unsigned cast a signed
// char would give U+FFE9. Null yields an empty string.
std::u16string Wide(LPCSTR s) {
    std::u16string w;
    for (; s && *s; ++s) w.push_back(static_cast<unsigned char>(*s));
    return w;
}

} // namespace

extern "C" YX_EXPORT HANDLE ImageCreate(LPCSTR pszFile, const AWD_IMAGEINFO *pInfo) {
    if (!pszFile || !pInfo) return nullptr;
    // Creating the file here makes an unusable path fail at once; it then stays empty until
    // ImageClose writes it.
    std::ofstream probe(pszFile, std::ios::binary | std::ios::trunc);
    if (!probe) return nullptr;
    auto *im = new (std::nothrow) Image{pszFile, pInfo->wXRes, pInfo->wYRes, {}, {}};
    return im;
}

extern "C" YX_EXPORT BOOL ImageSetBand(HANDLE hImage, const AWD_BAND *pBand) {
    auto *im = static_cast<Image *>(hImage);
    if (!im || !pBand) return FALSE;
    auto &page = im->current;
    if (pBand->dwLines == 0) { // the end of a page
        // An end mark with no rows before it adds no page, so repeated marks do no harm.
        if (page.height) im->pages.push_back(std::move(page));
        page = {};
        return TRUE;
    }
    if (!pBand->pData || !pBand->dwWidth || pBand->dwWidth > 65500) return FALSE;
    // The first band fixes the page's width, as the rows are stored back to back with one stride.
    if (page.height && page.width != pBand->dwWidth) return FALSE;
    // Only the bytes that hold pixels are kept: 100 pixels need 13 bytes, even if the caller's
    // rows are padded to 16.
    const uint32_t stride = (pBand->dwWidth + 7) / 8;
    if (pBand->dwBytesPerRow < stride || page.height + pBand->dwLines > 65500) return FALSE;
    page.width = pBand->dwWidth;
    page.xres = im->xres;
    page.yres = im->yres;
    for (uint32_t i = 0; i < pBand->dwLines; ++i) {
        const BYTE *row = pBand->pData + static_cast<size_t>(i) * pBand->dwBytesPerRow;
        page.rows.insert(page.rows.end(), row, row + stride);
    }
    page.height += pBand->dwLines;
    return TRUE;
}

extern "C" YX_EXPORT BOOL ImageClose(HANDLE hImage) {
    auto *im = static_cast<Image *>(hImage);
    if (!im) return FALSE;
    // A last page without its end mark still counts.
    if (im->current.height) im->pages.push_back(std::move(im->current));
    const std::vector<uint8_t> bytes = yx::faxdoc::EncodePages(im->pages);
    std::ofstream f(im->file, std::ios::binary | std::ios::trunc);
    const bool ok = f && f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));
    // The handle is dead after this call, whether or not the write succeeded.
    delete im;
    return ok ? TRUE : FALSE;
}

extern "C" YX_EXPORT HANDLE AWDCreate(LPCSTR pszFile, DWORD) {
    auto *d = new (std::nothrow) Document;
    if (!d) return nullptr;
    // The storage is created only once root exists, so on failure docs holds nothing and root
    // alone may need releasing.
    if (StgCreateDocfile(Wide(pszFile).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &d->root) !=
            S_OK ||
        d->root->CreateStorage(AWD_DOCUMENTS_STORAGE, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &d->docs) != S_OK) {
        if (d->root) d->root->Release();
        delete d;
        return nullptr;
    }
    return d;
}

extern "C" YX_EXPORT BOOL AWDAddImage(HANDLE hDocument, LPCSTR pszImageFile) {
    auto *d = static_cast<Document *>(hDocument);
    if (!d || !pszImageFile) return FALSE;
    std::ifstream f(pszImageFile, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<yx::faxdoc::Page> pages;
    if (!f.good() && !f.eof()) return FALSE;
    // Decoding serves only as a check: the stream receives the file's bytes unchanged. A file with
    // zero pages passes here, though ViewerOpen refuses such a stream.
    if (!yx::faxdoc::DecodePages(bytes, pages)) return FALSE;
    char name[16];
    // The counter moves before the stream is created, so names start at Page0001 and a failed
    // creation leaves a gap.
    std::snprintf(name, sizeof name, "Page%04d", ++d->streams);
    IStream *s = nullptr;
    if (d->docs->CreateStream(Wide(name).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s) != S_OK) return FALSE;
    ULONG written = 0;
    const bool ok = s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written) == S_OK && written == bytes.size();
    s->Release();
    return ok ? TRUE : FALSE;
}

extern "C" YX_EXPORT BOOL AWDClose(HANDLE hDocument) {
    auto *d = static_cast<Document *>(hDocument);
    if (!d) return FALSE;
    // The child storage goes before its root; the result is that of the root's commit, and the
    // document is freed either way.
    d->docs->Release();
    const bool ok = d->root->Commit(0) == S_OK;
    d->root->Release();
    delete d;
    return ok ? TRUE : FALSE;
}
