// BMP, ICO and CUR: recognising files and loading one image.
#include "bmp_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::bmp {

using namespace yx::flt;

YorlDispatchTable FetchDisplayTable() {
    YorlDispatchTable t{};
    // A failed call may leave the table partly filled, so it is cleared again; users then only
    // need to test a slot for null.
    if (Y_GetDisDispatch(&t) != YX_OK) std::memset(&t, 0, sizeof(t));
    return t;
}

namespace {

bool AcceptedBits(int b) { return b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32; }

// Masks of bit fields: 5-5-5, 5-6-5 (16 bits) and 8-8-8 (32 bits) only.
int CheckMasks(Image &img, const uint8_t *m) {
    // m points to 12 bytes, the masks in the order red, green, blue. The b565 mark set below makes
    // LoadRows convert each row, so the bitmap gets 5-5-5 pixels either way.
    const uint32_t r = Le32(m), g = Le32(m + 4), b = Le32(m + 8);
    if (img.nBits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F) return YX_OK;
    if (img.nBits == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F) {
        img.b565 = true;
        return YX_OK;
    }
    if (img.nBits == 32 && r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF) return YX_OK;
    return YX_ERR_FORMAT;
}

// Compression by depth: run-length codes follow the depth, bit fields need
// their masks, anything else is not read.
int NormaliseCompression(Image &img, uint32_t code) {
    if (code == kRgb) {
        img.uCompression = kRgb;
    } else if (code == kBitFields) {
        if (img.nBits != 16 && img.nBits != 32) return YX_ERR_FORMAT;
        img.uCompression = kBitFields;
    } else if (code == kRle8 || code == kRle4) {
        // The depth decides, not the code: a file that says kRle4 at 8 bits is decoded as kRle8.
        // Run-length codes at other depths are refused.
        if (img.nBits == 8) img.uCompression = kRle8;
        else if (img.nBits == 4) img.uCompression = kRle4;
        else return -15;
    } else {
        return -15;
    }
    return YX_OK;
}

// At 4 bits, 0 or 20 used colours give 16 entries and 10 give 10. The cap at the full table bounds
// the palette at 256 entries of 4 bytes, exactly the 1024 bytes of fltLoad's raw buffer.
int PaletteCount(int bits, uint32_t used) {
    if (bits > 8) return 0;
    const int full = 1 << bits;
    return (used == 0 || used > static_cast<uint32_t>(full)) ? full : static_cast<int>(used);
}

int ParseIcon(Reader &r, int nPage, Image &img, const uint8_t *dir) {
    img.bIcon = true;
    img.nFormat = Le16(dir + 2) == 1 ? FILE_WIN_ICO : FILE_WIN_CUR;
    img.nPages = Le16(dir + 4);
    // ParseImage lets only a count above zero through, which clamp needs for a valid range. A page
    // outside the range becomes the nearest existing one.
    img.nPage = std::clamp(nPage, 1, img.nPages);
    uint8_t entry[16];
    // The directory has a 6-byte header and 16-byte entries, so entry n starts at 6 + 16 * (n -
    // 1): page 1 at 6, page 3 at 38.
    int status = r.Seek(16 * int64_t{img.nPage} - 10);
    if (status == YX_OK) status = r.Read(entry, 16);
    if (status != YX_OK) return status;
    const int64_t at = Le32(entry + 12);
    uint8_t h[40];
    status = r.Seek(at);
    if (status == YX_OK) status = r.Read(h, 40);
    if (status != YX_OK) return status;
    // Only images with a 40-byte header are read; an entry holding a PNG fails here, as its
    // signature is not 40.
    if (Le32(h) != 40) return YX_ERR_FORMAT;
    img.nWidth = Le32s(h + 4);
    // The stored height counts the colour rows and the AND mask together, so 64 means an image of
    // 32 rows.
    img.nHeight = Le32s(h + 8) / 2;
    if (img.nHeight < 0) return YX_ERR_FORMAT;
    img.nBits = Le16(h + 14);
    if (!AcceptedBits(img.nBits)) return YX_ERR_FORMAT;
    status = NormaliseCompression(img, Le32(h + 16));
    if (status != YX_OK) return status;
    if (Le32s(h + 24) != 0) {
        img.bHasXRes = true;
        img.nXRes = PpmToDpi(Le32s(h + 24));
    }
    if (Le32s(h + 28) != 0) {
        img.bHasYRes = true;
        img.nYRes = PpmToDpi(Le32s(h + 28));
    }
    int64_t next = at + 40;
    if (img.uCompression == kBitFields) {
        uint8_t m[12];
        status = r.Seek(next);
        if (status == YX_OK) status = r.Read(m, 12);
        if (status != YX_OK) return status;
        if (CheckMasks(img, m) != YX_OK) return YX_ERR_FORMAT;
        next += 12;
    }
    img.nPaletteOffset = next;
    img.nPaletteEntries = PaletteCount(img.nBits, Le32(h + 32));
    img.nPaletteEntrySize = 4;
    // There is no file header to give the offset of the pixels, so it follows from the layout. An
    // image at 22 with 4 bits and a full palette has its palette at 62 and its pixels at 62 + 64 =
    // 126.
    img.nDataOffset = next + 4 * int64_t{img.nPaletteEntries};
    return YX_OK;
}

// base is where the "BM" header stands: 0 in a plain file, 14 behind the header of a "BA" file, of
// which only this first image is read. The data offset is taken from the start of the file,
// without adding base.
int ParseBitmap(Reader &r, Image &img, int64_t base) {
    uint8_t fh[14];
    int status = r.Seek(base);
    if (status == YX_OK) status = r.Read(fh, 14);
    if (status != YX_OK) return YX_ERR_FORMAT;
    if (fh[0] != 'B' || fh[1] != 'M') return YX_ERR_FORMAT;
    img.nDataOffset = Le32(fh + 10);
    uint8_t h[64] = {};
    // Twelve bytes are the shortest header accepted and enough to learn its real size; a longer
    // header is read again from its start below.
    if (r.Read(h, 12) != YX_OK) return YX_ERR_FORMAT;
    const uint32_t size = Le32(h);
    const int64_t headerAt = base + 14;
    if (size < 12) return YX_ERR_FORMAT;
    // The 12-byte header has 16-bit unsigned sizes, no compression or resolution fields, and a
    // full palette of 3-byte entries.
    if (size == 12) {
        img.nFormat = FILE_OS2;
        img.nWidth = Le16(h + 4);
        img.nHeight = Le16(h + 6);
        img.nBits = Le16(h + 10);
        if (!AcceptedBits(img.nBits)) return YX_ERR_FORMAT;
        img.uCompression = kRgb;
        img.nPaletteEntrySize = 3;
        img.nPaletteEntries = img.nBits <= 8 ? 1 << img.nBits : 0;
        img.nPaletteOffset = headerAt + 12;
        return YX_OK;
    }
    // The depth field ends at byte 16, so a shorter header can't hold it.
    if (size < 16) return YX_ERR_FORMAT;
    // At most 64 bytes are kept. Fields that a short header may lack are read only behind a test
    // of size, while next still moves on by the full size.
    const uint32_t keep = std::min<uint32_t>(size, 64);
    status = r.Seek(headerAt);
    if (status != YX_OK) return status;
    if (r.Read(h, keep) != YX_OK) return YX_ERR_FORMAT;
    img.nFormat = size == 40 ? FILE_BMP : FILE_OS2_2;
    img.nWidth = Le32s(h + 4);
    int64_t height = Le32s(h + 8);
    if (height < 0) {
        img.bTopDown = true;
        // Negated as a 64-bit value, so even the lowest 32-bit height doesn't overflow.
        height = -height;
    }
    img.nHeight = height;
    img.nBits = Le16(h + 14);
    if (!AcceptedBits(img.nBits)) return YX_ERR_FORMAT;
    const uint32_t code = size >= 20 ? Le32(h + 16) : kRgb;
    if (size == 40 && code != kRgb) img.nFormat = FILE_BMP_RLE;
    status = NormaliseCompression(img, code);
    if (status != YX_OK) return status;
    if (size == 40) {
        if (Le32s(h + 24) != 0) {
            img.bHasXRes = true;
            img.nXRes = PpmToDpi(Le32s(h + 24));
            if (Le32s(h + 28) != 0) {
                img.bHasYRes = true;
                img.nYRes = PpmToDpi(Le32s(h + 28));
            }
        }
    } else if (size >= 32) {
        img.bHasXRes = img.bHasYRes = true;
        img.nXRes = PpmToDpi(Le32s(h + 24));
        img.nYRes = PpmToDpi(Le32s(h + 28));
    }
    int64_t next = headerAt + size;
    if (img.uCompression == kBitFields) {
        // masks inside the longer headers, else right behind the header
        uint8_t m[12];
        // Masks at offset 40 take 12 bytes, so a header needs 52 to contain them. Otherwise they
        // follow the header and push the palette back by 12.
        if (size >= 52) {
            std::memcpy(m, h + 40, 12);
        } else {
            status = r.Seek(next);
            if (status == YX_OK) status = r.Read(m, 12);
            if (status != YX_OK) return status;
            next += 12;
        }
        if (CheckMasks(img, m) != YX_OK) return YX_ERR_FORMAT;
    }
    img.nPaletteOffset = next;
    img.nPaletteEntrySize = 4;
    img.nPaletteEntries = PaletteCount(img.nBits, size >= 36 ? Le32(h + 32) : 0);
    return YX_OK;
}

} // namespace

// img is reset first, so nothing from an earlier call survives. The first bytes choose the parser,
// and got is tested because a very short file may not fill sig.
int ParseImage(Reader &r, int nPage, Image &img) {
    img = Image{};
    uint8_t sig[6] = {};
    if (r.Seek(0) != YX_OK) return YX_ERR_FORMAT;
    const size_t got = r.ReadSome(sig, 6);
    int status;
    if (got == 6 && Le16(sig) == 0 && (Le16(sig + 2) == 1 || Le16(sig + 2) == 2) && Le16(sig + 4) > 0) {
        status = ParseIcon(r, nPage, img, sig);
    } else if (got >= 2 && sig[0] == 'B' && sig[1] == 'A') {
        status = ParseBitmap(r, img, 14);
    } else if (got >= 2 && sig[0] == 'B' && sig[1] == 'M') {
        status = ParseBitmap(r, img, 0);
    } else {
        return YX_ERR_FORMAT;
    }
    if (status != YX_OK) return status;
    status = CheckImageSize(img.nWidth, img.nHeight, img.nBits);
    if (status != YX_OK) return status;
    // plain rows must be in the file: a header that promises more is refused
    // before anything is sized from it
    const int64_t fileSize = r.FileSize();
    if (img.nDataOffset > fileSize) return YX_ERR_READ;
    if (img.uCompression == kRgb || img.uCompression == kBitFields) {
        // The last row is counted without its padding. At 3 pixels, 24 bits and 2 rows that is 12
        // + 9 = 21 bytes, not 24. Run-length data isn't checked, since its length can't be told
        // from the headers.
        const uint64_t rows = PaddedRowBytes(static_cast<uint64_t>(img.nWidth), static_cast<uint64_t>(img.nBits)) *
                                  static_cast<uint64_t>(img.nHeight - 1) +
                              PackedRowBytes(static_cast<uint64_t>(img.nWidth), static_cast<uint64_t>(img.nBits));
        if (static_cast<uint64_t>(img.nDataOffset) + rows > static_cast<uint64_t>(fileSize)) return YX_ERR_READ;
    }
    return YX_OK;
}

namespace {

// The run-length decoders: one row per call, state kept across rows.
struct RleState {
    // bEnd leaves all further rows blank. The two pending values carry a position jump over to
    // later calls: rows still to skip, then the column to start at.
    bool bEnd = false;
    int64_t nPendingColumn = 0;
    int64_t nPendingRows = 0;
};

inline int NextByte(Reader &r) {
    const int b = r.Byte();
    // Two zeros also read as the end-of-row code, so a file that breaks off gives blank rows
    // instead of an endless loop.
    return b < 0 ? 0 : b; // past the end every byte reads as 0
}

void DecodeRleRow(Reader &r, RleState &st, uint8_t *row, size_t rowBytes, int64_t width, bool four) {
    // Pixels that the codes skip or never reach keep index 0.
    std::memset(row, 0, rowBytes);
    if (st.bEnd) return;
    if (st.nPendingRows > 0) {
        --st.nPendingRows;
        return;
    }
    int64_t col = st.nPendingColumn;
    st.nPendingColumn = 0;
    auto put = [&](int64_t x, int v) {
        if (x < 0 || x >= width) return;
        if (four) PutPackedPixel(row, static_cast<uint32_t>(x), 4, static_cast<uint32_t>(v));
        else row[x] = static_cast<uint8_t>(v);
    };
    for (;;) {
        const int count = NextByte(r);
        const int value = NextByte(r);
        if (count > 0) {
            // A run is cut at the row's width. At 4 bits the two halves of value alternate, high
            // half first: count 5 with 0x3A gives 3, A, 3, A, 3.
            for (int i = 0; i < count && col < width; ++i, ++col)
                put(col, four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        // Only an escape code ends the row; reaching the width does not, so the codes up to the
        // row's end are still consumed and the next call starts in the right place.
        if (value == 0) return;
        if (value == 1) {
            st.bEnd = true;
            return;
        }
        if (value == 2) {
            const int dx = NextByte(r), dy = NextByte(r);
            if (dy == 0) {
                col += dx;
                continue;
            }
            // A jump of dx 5 and dy 3 from column 10 stores column 15 and 2 rows: the next two
            // calls give blank rows and the third goes on at column 15.
            st.nPendingColumn = col + dx;
            st.nPendingRows = dy - 1;
            return;
        }
        // absolute run of value pixels, padded to a 16-bit boundary
        const int bytes = four ? (value + 1) / 2 : value;
        int b = 0;
        // Pixels beyond the width are read but not stored, so the reader stays in step. Five 4-bit
        // pixels take 3 bytes, and the odd count means one padding byte follows.
        for (int i = 0; i < value; ++i) {
            if (!four || !(i & 1)) b = NextByte(r);
            const int v = four ? ((i & 1) ? b & 0x0F : b >> 4) : b;
            if (col < width) put(col, v);
            if (col < width) ++col;
        }
        if (bytes & 1) NextByte(r);
    }
}

// 5-6-5 to 5-5-5: the lowest green bit is dropped.
void Convert565(uint8_t *row, int64_t width) {
    for (int64_t i = 0; i < width; ++i) {
        const uint32_t v = Le16(row + 2 * i);
        // Red and green move down one bit while blue stays: 0x07E0, full green, becomes 0x03E0,
        // and 0xFFFF becomes 0x7FFF. The row is changed in place.
        PutLe16(row + 2 * i, ((v & 0xFFC1u) >> 1) | (v & 0x1Fu));
    }
}

// The AND mask of an icon or cursor becomes the row bitmap's region.
void LoadMask(Reader &r, const Image &img, struct_YORL_Bitmap *rb, SetRgnFromMaskProc setRgn) {
    struct_YORL_Bitmap mask;
    if (Y_InitBitmap(&mask, static_cast<int>(img.nWidth), static_cast<int>(img.nHeight), 1) != YX_OK) return;
    if (Y_AllocateBitmap(&mask, ALLOC_MAPPED) != YX_OK) return;
    RGBQUAD bw[2];
    Y_GetFixedPalette(bw, 1);
    SetBitmapPalette(&mask, bw, 2);
    const uint32_t bytes = static_cast<uint32_t>(PaddedRowBytes(static_cast<uint64_t>(img.nWidth), 1));
    auto *row = static_cast<uint8_t *>(Y_OsAllocInit(bytes, 1));
    bool ok = row != nullptr;
    if (ok) {
        Y_AccessBitmap(&mask);
        for (int64_t y = 0; y < img.nHeight && ok; ++y) {
            ok = r.Read(row, bytes) == YX_OK;
            if (ok) Y_PutBitmapRow(&mask, row, static_cast<int>(y), bytes);
        }
        Y_ReleaseBitmap(&mask);
    }
    Y_OsFree(row);
    if (ok) setRgn(rb, nullptr, &mask, kRgnSetNot);
    Y_FreeBitmap(&mask);
}

int LoadRows(FLTLOADPARAMS *p, Reader &r, const Image &img, const YorlDispatchTable &disp) {
    struct_YORL_Bitmap *rb = p->pBitmap;
    const uint64_t fileRow = PaddedRowBytes(static_cast<uint64_t>(img.nWidth), static_cast<uint64_t>(img.nBits));
    // The row buffer covers the longer of the file's row and the bitmap's row, since the same
    // buffer goes to the read callback. A negative line size counts as 0 before the cast.
    const uint64_t bufBytes = std::max<uint64_t>(fileRow, static_cast<uint64_t>(std::max(rb->nBytesPerLine, 0))) + 8;
    auto *row = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(bufBytes), 1));
    if (!row) return YX_ERR_NO_MEMORY;
    // Frees the row on each of the returns below.
    struct FreeRow {
        uint8_t *p;
        ~FreeRow() { Y_OsFree(p); }
    } freeRow{row};
    const bool rle = img.uCompression == kRle8 || img.uCompression == kRle4;
    // Buffer() is called for each image, but its failure matters only to the run-length decoder,
    // which reads byte by byte; the other rows are read whole.
    if (!r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u) && rle)
        return YX_ERR_NO_MEMORY;
    int status = r.Seek(img.nDataOffset);
    if (status != YX_OK) return status;

    const int64_t h = img.nHeight;
    int64_t first = 0, last = h - 1;
    // Run-length rows have no fixed length to skip by, so a tile request is ignored for them and
    // all rows are delivered.
    if (p->bTile && !rle) {
        const int64_t top = p->nTileTop, count = p->nTileHeight;
        if (top < 0 || count < 1 || top + count > h) return YX_ERR_TILE_RANGE;
        // Tile rows count from the top, file rows from the bottom unless bTopDown is set. With h =
        // 100, top 10 and count 20, the file rows are 70 to 89.
        first = img.bTopDown ? top : h - top - count;
        last = first + count - 1;
        status = r.Skip(static_cast<int64_t>(fileRow) * first);
        if (status != YX_OK) return status;
    }
    auto setRgn = reinterpret_cast<SetRgnFromMaskProc>(reinterpret_cast<void *>(disp.pfnSetBitmapRgnFromMask));
    RleState rs;
    status = YX_OK;
    for (int64_t y = first; y <= last; ++y) {
        if (rle) {
            DecodeRleRow(r, rs, row, static_cast<size_t>(fileRow), img.nWidth, img.uCompression == kRle4);
        } else {
            status = r.Read(row, static_cast<size_t>(fileRow));
            if (status != YX_OK) return status;
            if (img.b565) Convert565(row, img.nWidth);
        }
        // The mask lies directly behind the last colour row, so it is loaded only when that row
        // has just been read; a tile that stops earlier gets none.
        if (y == h - 1 && img.bIcon && setRgn) LoadMask(r, img, rb, setRgn);
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == last) flags |= READ_LAST_ROW;
        if (!rle) flags |= READ_TILE_ROWS;
        // Row numbers given to the callback start at 0 for the first row read, also within a tile.
        status = p->pfnReadCallback(p->pFileInfo, rb, row, flags, static_cast<int>(y - first), 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return status;
}

} // namespace

} // namespace yx::bmp

using namespace yx::bmp;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    Reader r(p->hFile);
    Image img;
    // A file that fails any check answers 0; the exact error code is reported only by fltLoad.
    if (ParseImage(r, p->LoadOptions.PageNumber, img) != YX_OK) return 0;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = img.nFormat;
    fi->Width = static_cast<int32_t>(img.nWidth);
    fi->Height = static_cast<int32_t>(img.nHeight);
    fi->BitsPerPixel = img.nBits;
    fi->ViewPerspective = img.bTopDown ? TOP_LEFT : BOTTOM_LEFT;
    fi->Order = img.nBits > 8 ? ORDER_BGR : ORDER_RGB;
    fi->SizeMem = ImageBytes32(img.nWidth, img.nHeight, img.nBits);
    if (img.bHasXRes) fi->XResolution = img.nXRes;
    if (img.bHasYRes) fi->YResolution = img.nYRes;
    if (img.uCompression == kRle8 || img.uCompression == kRle4) {
        std::memset(fi->Compression, 0, sizeof(fi->Compression));
        std::strcpy(fi->Compression, "Run Length");
    }
    if (img.bIcon) {
        fi->PageNumber = img.nPage;
        fi->TotalPages = img.nPages;
        // The clamped page is written back, so the caller's options name the page that was
        // described.
        p->LoadOptions.PageNumber = img.nPage;
    }
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    const YorlDispatchTable disp = FetchDisplayTable();
    struct_YORL_Bitmap *rb = p->pBitmap;
    const int target = rb->nBitsPerPixel;
    if (target != 1 && target != 4 && target != 8 && target != 16 && target != 24 && target != 32) return YX_ERR_BPP;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Reader r(h);
    Image img;
    int status = ParseImage(r, p->LoadOptions.PageNumber, img);
    if (status != YX_OK) return status;
    // Rows are passed on at the file's own depth and size, so the bitmap must have been set up to
    // match exactly.
    if (img.nBits != target || img.nWidth != rb->nWidth || img.nHeight != rb->nHeight) return YX_ERR_FORMAT;

    RGBQUAD pal[256] = {};
    if (img.nPaletteEntries > 0) {
        uint8_t raw[1024];
        const size_t bytes = static_cast<size_t>(img.nPaletteEntries) * img.nPaletteEntrySize;
        status = r.Seek(img.nPaletteOffset);
        if (status == YX_OK) status = r.Read(raw, bytes);
        if (status != YX_OK) return YX_ERR_READ;
        for (int i = 0; i < img.nPaletteEntries; ++i) {
            const uint8_t *e = raw + i * img.nPaletteEntrySize;
            // Entries are stored blue, green, red, the order of RGBQUAD. The fourth byte of a
            // 4-byte entry is dropped and set to 0.
            pal[i] = {e[0], e[1], e[2], 0};
        }
    }
    if (img.nBits <= 8) {
        // The full table is set even when the file has fewer entries; the rest stay black from the
        // initialisation of pal.
        status = SetBitmapPalette(rb, pal, 1 << img.nBits);
        if (status != YX_OK) return status;
    } else {
        rb->nColors = 0;
    }
    if (img.bHasXRes) {
        rb->nXResolution = img.nXRes;
        if (img.bHasYRes) rb->nYResolution = img.nYRes;
    }
    rb->nViewPerspective = img.bTopDown ? TOP_LEFT : BOTTOM_LEFT;
    rb->nOrder = img.nBits > 8 ? ORDER_BGR : ORDER_RGB;
    return LoadRows(p, r, img, disp);
}
