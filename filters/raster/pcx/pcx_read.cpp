// PCX and DCX: recognising pages and loading one.
#include "pcx_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::pcx {
namespace {

using namespace yx::flt;

// The palette of the page (colour count 0 for 24 bits): 1, or -4 when the
// 256-colour palette cannot be reached.
int BuildPalette(YFILE h, const Header &hd, const Page &page, RGBQUAD *pal, int &n) {
    // One-bit images with three planes also get 16 entries, because their nDepth is 4 although
    // nRawDepth is 3.
    n = hd.nDepth <= 8 ? 1 << hd.nDepth : 0;
    auto entry = [&](int i) { return RGBQUAD{hd.Palette16[3 * i + 2], hd.Palette16[3 * i + 1], hd.Palette16[3 * i], 0}; };
    if (n == 0) return YX_OK;
    // Version 3 comes before every other case, so palettes in the header or behind the data are
    // ignored for it. The colours become an even grey ramp: four entries give 0, 85, 170 and 255.
    if (hd.nVersion == 3) {
        for (int i = 0; i < n; ++i) {
            const auto v = static_cast<uint8_t>(i * 255 / (n - 1));
            pal[i] = {v, v, v, 0};
        }
        return YX_OK;
    }
    if (n == 256) {
        // The palette is the last 769 bytes of the page, a marker byte and 256 triples, so its
        // place depends on the nEnd that FindPage worked out.
        const int64_t at = page.nEnd - 769;
        if (at < 0 || Y_RedirectedSeek(h, static_cast<int32_t>(at), 0) != at) return YX_ERR_SEEK;
        uint8_t raw[769];
        // A short read or a wrong marker is no failure: the page then loads with a grey ramp. Only
        // a place that cannot be reached ends the load.
        const bool ok = Y_RedirectedRead(h, raw, 769) == 769 && raw[0] == 12;
        for (int i = 0; i < 256; ++i)
            pal[i] = ok ? RGBQUAD{raw[1 + 3 * i + 2], raw[1 + 3 * i + 1], raw[1 + 3 * i], 0}
                        : RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
        return YX_OK;
    }
    // Three planes make eight colours, taken straight from the index bits: bit 0 is blue, bit 1
    // green, bit 2 red, so index 5 is magenta. Entries 8 to 15 repeat the first eight.
    if (n == 16 && hd.nRawDepth == 3 && hd.nVersion == 4) {
        for (int i = 0; i < 16; ++i)
            pal[i] = {static_cast<uint8_t>(i & 1 ? 255 : 0), static_cast<uint8_t>(i & 2 ? 255 : 0),
                      static_cast<uint8_t>(i & 4 ? 255 : 0), 0};
        return YX_OK;
    }
    if (n == 2) {
        const RGBQUAD a = entry(0), b = entry(1);
        const bool differ = a.rgbRed != b.rgbRed || a.rgbGreen != b.rgbGreen || a.rgbBlue != b.rgbBlue;
        // The header colours count only if the palette field is 1 or 2 and the two entries differ.
        // Otherwise the page is black and white, since two equal colours would hide the picture.
        if ((hd.nPaletteInfo == 1 || hd.nPaletteInfo == 2) && differ) {
            // A component of 1 is taken as full intensity, so a palette written with 0 and 1 still
            // gives black and white.
            auto widen = [](uint8_t c) { return static_cast<uint8_t>(c == 1 ? 255 : c); };
            for (int i = 0; i < 2; ++i) {
                const RGBQUAD e = entry(i);
                pal[i] = {widen(e.rgbBlue), widen(e.rgbGreen), widen(e.rgbRed), 0};
            }
        } else {
            pal[0] = {0, 0, 0, 0};
            pal[1] = {255, 255, 255, 0};
        }
        return YX_OK;
    }
    for (int i = 0; i < n; ++i) pal[i] = entry(i);
    return YX_OK;
}

// Run-length state: a run may go on into the next plane line.
struct Runs {
    // Bytes of the current run still to be delivered. It must outlive a DecodeLine call, or the
    // rest of a run that crosses a line end would be lost.
    uint32_t nLeft = 0;
    uint8_t uValue = 0;
};

// One plane line of n bytes: false when the data end first (the rest of the
// line is 0).
bool DecodeLine(Reader &r, Runs &s, uint8_t *out, size_t n) {
    size_t i = 0;
    while (i < n) {
        if (s.nLeft > 0) {
            // The run is cut at the line end. With lines of 100 bytes and two runs of 63, the
            // second gives 37 bytes here and keeps 26 for the next line.
            const size_t k = std::min<size_t>(s.nLeft, n - i);
            std::memset(out + i, s.uValue, k);
            i += k;
            s.nLeft -= static_cast<uint32_t>(k);
            continue;
        }
        const int b = r.Byte();
        if (b < 0) break;
        if (b < 192) {
            out[i++] = static_cast<uint8_t>(b);
            continue;
        }
        const int v = r.Byte();
        if (v < 0) break;
        s.uValue = static_cast<uint8_t>(v);
        // The low six bits are the count: 197 & 63 = 5. A count of 0 uses up its pair and delivers
        // nothing, and the loop goes on with the next byte.
        s.nLeft = static_cast<uint32_t>(b & 63);
    }
    if (i < n) std::memset(out + i, 0, n - i);
    return i == n;
}

// 1-bit planes into packed pixels of outBits (2 or 4): pixel = sum of plane
// bit k times 2^k.
void CombineBitPlanes(const uint8_t *planes, uint32_t bpl, int nPlanes, uint8_t *row, uint32_t width, int outBits) {
    std::memset(row, 0, (static_cast<size_t>(width) * outBits + 7) / 8);
    for (uint32_t x = 0; x < width; ++x) {
        // The highest bit is the leftmost pixel: x = 10 is byte 1 with mask 0x20. If planes 0 and
        // 2 have that bit set, the pixel value is 1 + 4 = 5.
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        uint32_t v = 0;
        for (int k = 0; k < nPlanes; ++k)
            if (planes[static_cast<size_t>(k) * bpl + (x >> 3)] & mask) v |= 1u << k;
        PutPackedPixel(row, x, outBits, v);
    }
}

// Red, green and blue plane lines into RGB pixels.
void CombineColourPlanes(const uint8_t *planes, uint32_t bpl, uint8_t *row, uint32_t width) {
    const uint8_t *r = planes, *g = planes + bpl, *b = planes + 2 * static_cast<size_t>(bpl);
    for (uint32_t x = 0; x < width; ++x) {
        row[3 * x] = r[x];
        row[3 * x + 1] = g[x];
        row[3 * x + 2] = b[x];
    }
}

int LoadRows(FLTLOADPARAMS *p, Reader &r, const Header &hd) {
    struct_YORL_Bitmap *rb = p->pBitmap;
    const uint32_t bpl = hd.uBytesPerLine;
    const size_t planeBytes = static_cast<size_t>(bpl) * static_cast<size_t>(hd.nPlanes);
    const size_t rowBytes =
        std::max<size_t>(PaddedRowBytes(static_cast<uint64_t>(hd.nWidth), static_cast<uint64_t>(hd.nDepth)),
                         static_cast<size_t>(std::max(rb->nBytesPerLine, 0)));
    // With a single plane this buffer is itself the row given to the callback, so it must be as
    // large as the bitmap's row and not just as the plane line.
    auto *lines = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(std::max(planeBytes, rowBytes) + 20), 1));
    auto *row = hd.nPlanes > 1 ? static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(rowBytes + 20), 1)) : lines;
    struct Free {
        uint8_t *a, *b;
        ~Free() {
            // For a single plane both pointers are the same buffer, which must be freed only once.
            if (b != a) Y_OsFree(b);
            Y_OsFree(a);
        }
    } freeBuffers{lines, row};
    if (!lines || !row) return YX_ERR_NO_MEMORY;
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u);

    const uint32_t width = static_cast<uint32_t>(hd.nWidth);
    const int64_t height = hd.nHeight;
    // Declared outside both loops because a run may cross from one plane to the next and from one
    // row to the next.
    Runs runs;
    int status = YX_OK;
    for (int64_t y = 0; y < height; ++y) {
        // a file cut short ends the load at the first line it does not hold
        for (int k = 0; k < hd.nPlanes; ++k)
            if (!DecodeLine(r, runs, lines + static_cast<size_t>(k) * bpl, bpl)) return YX_ERR_READ;
        if (hd.nPlanes == 3 && hd.nBitsPerPlane == 8) CombineColourPlanes(lines, bpl, row, width);
        else if (hd.nPlanes > 1) CombineBitPlanes(lines, bpl, hd.nPlanes, row, width, hd.nDepth);
        // Rows are delivered one at a time and finished, so each is first and last pass at once.
        // An image of height 1 gets both row flags.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == height - 1) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row, flags, static_cast<int>(y), 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return status;
}

} // namespace
} // namespace yx::pcx

using namespace yx::pcx;
using namespace yx::flt;

// Works on the handle it is given and leaves it open. A result of 0 means the bytes are not PCX,
// while negative values report a page that was recognised but cannot be read.
extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    Directory d;
    Page page;
    Header hd;
    const int status = ReadPage(p->hFile, p->LoadOptions.PageNumber, d, page, hd);
    if (status != 1) return status;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = FILE_PCX;
    fi->Width = static_cast<int32_t>(hd.nWidth);
    fi->Height = static_cast<int32_t>(hd.nHeight);
    fi->BitsPerPixel = hd.nDepth;
    fi->SizeMem = ImageBytes32(hd.nWidth, hd.nHeight, hd.nDepth);
    fi->XResolution = hd.nXRes;
    fi->YResolution = hd.nYRes;
    fi->ViewPerspective = TOP_LEFT;
    fi->Order = ORDER_RGB;
    std::memset(fi->Compression, 0, sizeof(fi->Compression));
    std::strcpy(fi->Compression, "Run Length");
    // The number of the page really found goes back to the caller: asking for page 9 of a
    // three-page file reports 3.
    fi->PageNumber = page.nNumber;
    p->LoadOptions.PageNumber = page.nNumber;
    FLTLOADCONTEXT *ctx = p->pLoadContext;
    if (ctx && (ctx->uContextFlags & LOADCONTEXT_COUNT_PAGES)) {
        fi->TotalPages = d.bDcx ? d.nCount : 1;
        ctx->nPageLimit = fi->TotalPages;
    }
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *rb = p->pBitmap;
    const int target = rb->nBitsPerPixel;
    if (target != 1 && target != 2 && target != 4 && target != 8 && target != 16 && target != 24 && target != 32)
        return YX_ERR_BPP;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Directory d;
    Page page;
    Header hd;
    int status = ReadPage(h, p->LoadOptions.PageNumber, d, page, hd);
    // ReadPage uses 0 for bytes that are no PCX header. Loading has to fail there, so 0 becomes an
    // error code.
    if (status != 1) return status == 0 ? YX_ERR_FORMAT : status;
    // LoadRows neither scales nor converts depth, so the bitmap must have been set up with exactly
    // the size and depth of this page.
    if (hd.nDepth != target || hd.nWidth != rb->nWidth || hd.nHeight != rb->nHeight) return YX_ERR_FORMAT;
    if (hd.nXRes > 0) rb->nXResolution = hd.nXRes;
    if (hd.nYRes > 0) rb->nYResolution = hd.nYRes;
    rb->nViewPerspective = TOP_LEFT;
    if (rb->nOrder != ORDER_RGB && rb->nOrder != ORDER_BGR) rb->nOrder = ORDER_RGB;
    RGBQUAD pal[256] = {};
    int n = 0;
    status = BuildPalette(h, hd, page, pal, n);
    if (status != YX_OK) return status;
    if (n > 0) {
        status = SetBitmapPalette(rb, pal, n);
        if (status != YX_OK) return status;
    } else {
        rb->nColors = 0;
    }
    Reader r(h);
    // BuildPalette may have moved the file position to the end of the page, so the reader is set
    // to the first byte behind the header only now.
    status = r.Seek(page.nOffset + kHeaderBytes);
    if (status != YX_OK) return status;
    return LoadRows(p, r, hd);
}
