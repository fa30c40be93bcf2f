// ANI: describing a frame and loading it, its AND mask becoming the bitmap's
// region.
#include "ani_internal.h"
#include "icon_mask.h"

#include <algorithm>
#include <vector>

namespace yx::ani {

using namespace yx::flt;

namespace {

// Pages outside the range select the last frame: page 0 or 9 of a five-frame file gives 5.
int ClampPage(int page, const Layout &lay) { return (page >= 1 && page <= lay.Frames()) ? page : lay.Frames(); }

// One image of a frame's resource.
struct FrameImage {
    // An absolute file position; the palette, or the rows without one, start 40 bytes behind it.
    int64_t nHeader = 0; // the 40-byte header
    uint8_t h[40] = {};
    // Lets fltInfo answer 0 for a header of another size, where fltLoad passes on the status.
    bool bBadSize = false;
    int Width() const { return Le32s(h + 4); }
    // The stored height counts the colour rows and the mask rows together, so a stored 64 means 32
    // rows.
    int Height() const { return Le32s(h + 8) / 2; }
    int Bits() const { return Le16(h + 14); }
};

// Reads the image of the resource at pos (the "icon" chunk header) whose bit
// count is wanted, else the last one tried (wanted 0: the first image).
int ReadImage(Reader &r, int64_t chunk, int wanted, FrameImage &img) {
    uint8_t c[8], dir[6];
    if (r.Seek(chunk) != YX_OK || r.Read(c, 8) != YX_OK || r.Read(dir, 6) != YX_OK) return YX_ERR_READ;
    if (!Is(c, "icon")) return YX_ERR_FORMAT;
    // Offsets in the directory count from here, behind the chunk header.
    const int64_t res = chunk + 8;
    const int n = Le16(dir + 4);
    if (n < 1) return YX_ERR_FORMAT;
    // Each try overwrites img, which is how the last image is left in it when no depth matches.
    for (int i = 0; i < n; ++i) {
        uint8_t e[16];
        if (r.Seek(res + 6 + 16 * int64_t{i}) != YX_OK || r.Read(e, 16) != YX_OK) return YX_ERR_READ;
        // A lone image is taken to follow the 6-byte directory and its single 16-byte entry, hence
        // 22, and the offset in that entry is not consulted.
        img.nHeader = n == 1 ? res + 22 : res + int64_t{Le32(e + 12)};
        if (r.Seek(img.nHeader) != YX_OK || r.Read(img.h, 40) != YX_OK) return YX_ERR_READ;
        if (Le32(img.h) != 40) {
            img.bBadSize = true;
            return YX_ERR_FORMAT;
        }
        if (wanted == 0 || img.Bits() == wanted) break;
    }
    return YX_OK;
}

// Both entry points test this before the depth is used for row sizes or, in fltLoad, for the shift
// that sizes the palette.
bool LoadableBits(int b) { return b == 1 || b == 4 || b == 8 || b == 16 || b == 24; }

} // namespace

} // namespace yx::ani

using namespace yx::ani;
using namespace yx::flt;

// Answers 1 once the frame is described. The page and animation fields are filled in before the
// image is read, so they may be set even when a later check fails. The clamped page is also
// written back to LoadOptions.
extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    Reader r(p->hFile);
    Layout lay;
    bool noAnih = false;
    int status = ParseLayout(r, lay, &noAnih);
    if (status != YX_OK) return noAnih ? 0 : status;
    struct_file_information *fi = p->pFileInfo;
    const int page = ClampPage(p->LoadOptions.PageNumber, lay);
    p->LoadOptions.PageNumber = page;
    fi->PageNumber = page;
    fi->TotalPages = lay.Frames();
    fi->Flags |= FILEINFO_ANIMATION;
    fi->AnimationValue = 0;
    fi->AnimationWidth = static_cast<int32_t>(lay.Anih[3]);
    fi->AnimationHeight = static_cast<int32_t>(lay.Anih[4]);
    FrameImage img;
    // Depth 0 takes the first image of the resource, whereas fltLoad asks for the depth of its
    // bitmap.
    status = ReadImage(r, FindFrame(r, lay, page), 0, img);
    if (img.bBadSize) return 0;
    if (status != YX_OK) return status;
    if (!LoadableBits(img.Bits())) return YX_ERR_FORMAT;
    status = CheckImageSize(img.Width(), img.Height(), img.Bits());
    if (status != YX_OK) return status;
    fi->Format = FILE_ANI;
    fi->Width = img.Width();
    fi->Height = img.Height();
    fi->BitsPerPixel = img.Bits();
    fi->Order = img.Bits() > 8 ? ORDER_BGR : ORDER_RGB;
    fi->ViewPerspective = BOTTOM_LEFT;
    fi->SizeMem = ImageBytes32(img.Width(), img.Height(), img.Bits());
    // A resolution of zero in the header leaves the value already in the structure.
    if (Le32s(img.h + 24)) fi->XResolution = PpmToDpi(Le32s(img.h + 24));
    if (Le32s(img.h + 28)) fi->YResolution = PpmToDpi(Le32s(img.h + 28));
    return 1;
}

// Hands the rows to the callback in file order, bottom row first, after the bitmap has its size,
// palette and delay. The closer releases the file on every return from here on.
extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    const YorlDispatchTable disp = DisplayTable();
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (fh < 0) return YX_ERR_OPEN;
    FileCloser closer{fh};
    Reader r(fh);
    Layout lay;
    bool noAnih = false;
    int status = ParseLayout(r, lay, &noAnih);
    if (status != YX_OK) return noAnih ? 0 : status;
    const int page = ClampPage(p->LoadOptions.PageNumber, lay);
    // the frame's delay from "rate", else the display rate
    uint32_t rate = lay.Anih[7];
    // The table must reach as far as this page: page 3 needs 12 bytes of rates and reads the value
    // 8 bytes into them. A short table or a failed read keeps the rate from "anih".
    if (lay.nRate >= 0 && uint64_t{lay.nRateSize} >= 4 * uint64_t(page)) {
        uint8_t v[4];
        if (ReadAt(fh, lay.nRate + 8 + 4 * int64_t(page - 1), v, 4) == YX_OK) rate = Le32(v);
    }
    struct_YORL_Bitmap *rb = p->pBitmap;
    FrameImage img;
    status = ReadImage(r, FindFrame(r, lay, page), rb->nBitsPerPixel, img);
    if (status != YX_OK) return status;
    const int w = img.Width(), h = img.Height(), bits = img.Bits();
    if (!LoadableBits(bits)) return YX_ERR_FORMAT;
    status = CheckImageSize(w, h, bits);
    if (status != YX_OK) return status;
    // Only a bitmap without allocated pixels is set up anew to match the image. An allocated one
    // keeps its size, but its depth must equal the image's or the load is refused below.
    if (!(rb->uFlags & BITMAP_ALLOCATED) && (rb->nWidth != w || rb->nHeight != h || rb->nBitsPerPixel != bits)) {
        status = Y_InitBitmap(rb, w, h, bits);
        if (status != YX_OK) return status;
    }
    if (rb->nBitsPerPixel != bits) return YX_ERR_FORMAT;
    int64_t pos = img.nHeader + 40;
    if (bits <= 8) {
        const uint32_t used = Le32(img.h + 32);
        // A count of zero or beyond the depth means a full palette: at 4 bits, 0 and 20 both give
        // 16 while 10 stays 10. This also caps the read at 256 entries of 4 bytes, the size of
        // raw.
        const int n = (used == 0 || used > (1u << bits)) ? 1 << bits : static_cast<int>(used);
        uint8_t raw[1024];
        if (r.Seek(pos) != YX_OK || r.Read(raw, static_cast<size_t>(4 * n)) != YX_OK) return YX_ERR_READ;
        RGBQUAD pal[256] = {};
        for (int i = 0; i < n; ++i) pal[i] = RGBQUAD{raw[4 * i], raw[4 * i + 1], raw[4 * i + 2], 0};
        // The full palette is set even if fewer colours were stored; the remaining entries are
        // black.
        status = SetBitmapPalette(rb, pal, 1 << bits);
        if (status != YX_OK) return status;
        pos += 4 * n;
    }
    if (Le32s(img.h + 24)) rb->nXResolution = PpmToDpi(Le32s(img.h + 24));
    if (Le32s(img.h + 28)) rb->nYResolution = PpmToDpi(Le32s(img.h + 28));
    rb->nViewPerspective = BOTTOM_LEFT;
    if (rb->nOrder != ORDER_RGB && rb->nOrder != ORDER_BGR) rb->nOrder = bits > 8 ? ORDER_BGR : ORDER_RGB;
    // Multiplied in 64 bits and capped, so a huge rate cannot turn into a negative delay. A rate
    // of 10 gives 160.
    rb->nDelay = static_cast<int32_t>(std::min<uint64_t>(16 * uint64_t{rate}, INT32_MAX));
    // rows are padded to 32 bits at every depth, 16 bits included
    const uint64_t rowBytes = PaddedRowBytes(static_cast<uint64_t>(w), static_cast<uint64_t>(bits));
    // Sized for the longer of the file's row and the bitmap's row, since an allocated bitmap may
    // have wider lines than the image.
    std::vector<uint8_t> row(std::max<uint64_t>(rowBytes, static_cast<uint64_t>(std::max(rb->nBytesPerLine, 0))) + 8);
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u);
    if (r.Seek(pos) != YX_OK) return YX_ERR_READ;
    for (int y = 0; y < h; ++y) {
        status = r.Read(row.data(), static_cast<size_t>(rowBytes));
        if (status != YX_OK) return status;
        // With the last colour row read, the reader stands at the mask. It is loaded before that
        // row is handed over, so the region has been dealt with when the callback sees
        // READ_LAST_ROW.
        if (y == h - 1) {
            // the mask follows the colour rows; its absence changes nothing
            const int64_t at = r.Tell();
            LoadAndMask(r, w, h, rb, disp);
            if (r.Seek(at) != YX_OK) return YX_ERR_READ;
        }
        // The image comes in a single pass, so each row carries both pass flags; an image of one
        // row gets both row flags too.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == h - 1) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row.data(), flags, y, 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
