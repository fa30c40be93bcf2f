// fltSave: one bitmap as one TIFF page, uncompressed, LZW or PackBits strips
// (with the CMYK, YCbCr and Exif forms); fax-coded pages go to
// tif_save_fax.cpp. Rows come converted from the engine's row procedures.
#include "tif_save.h"
#include "tif_save_pages.h"

#include "bit_reverse.h"
#include "packbits.h"
#include "save_session.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace yx::tif {
namespace {

// Bytes of one converted row at a depth.
uint64_t RowBytes(uint64_t w, int depth) { return (w * static_cast<uint64_t>(depth) + 7) / 8; }

// Two pixels in three bytes as the engine hands them (low 12 bits first) to
// TIFF's most significant bits first.
void Repack12(const uint8_t *src, uint8_t *dst, uint32_t w) {
    uint32_t x = 0;
    for (; x + 1 < w; x += 2, src += 3, dst += 3) {
        // Bytes BC FA DE load as 0xDEFABC, so a is 0xABC and b is 0xDEF, and the output is AB CD
        // EF.
        const uint32_t v = src[0] | (src[1] << 8) | (src[2] << 16);
        const uint32_t a = v & 0xFFF, b = v >> 12;
        dst[0] = static_cast<uint8_t>(a >> 4);
        dst[1] = static_cast<uint8_t>(((a & 0xF) << 4) | (b >> 8));
        dst[2] = static_cast<uint8_t>(b);
    }
    // An odd last pixel takes two bytes, as RowBytes counts it: width 3 at 12 bits gives 43 / 8 =
    // 5, three bytes for the pair and two here. The low four bits of the second byte stay 0.
    if (x < w) {
        const uint32_t a = (src[0] | (src[1] << 8)) & 0xFFF;
        dst[0] = static_cast<uint8_t>(a >> 4);
        dst[1] = static_cast<uint8_t>((a & 0xF) << 4);
    }
}

// Blue, green, red (and a fourth sample) to C, M, Y, K (and the fourth).
void BgrToCmyk8(const uint8_t *src, uint8_t *dst, uint32_t w, bool four) {
    const int in = four ? 4 : 3;
    for (uint32_t x = 0; x < w; ++x, src += in) {
        const int c = 255 - src[2], m = 255 - src[1], y = 255 - src[0];
        // The gray part shared by the three inks moves into K. Blue 10, green 20, red 200 gives c
        // 55, m 235, y 245, so k is 55 and the output is 0, 180, 190, 55.
        const int k = std::min({c, m, y});
        *dst++ = static_cast<uint8_t>(c - k);
        *dst++ = static_cast<uint8_t>(m - k);
        *dst++ = static_cast<uint8_t>(y - k);
        *dst++ = static_cast<uint8_t>(k);
        // The fourth sample passes through uninverted behind K, which makes a 32-bit pixel five
        // bytes long.
        if (four) *dst++ = src[3];
    }
}

// The same per 16-bit sample; samples leave in the file's byte order.
void BgrToCmyk16(const uint8_t *src, uint8_t *dst, uint32_t w, bool four, const TiffWriteCursor &wc) {
    const int in = four ? 8 : 6;
    for (uint32_t x = 0; x < w; ++x, src += in) {
        const int c = 65535 - flt::Le16(src + 4), m = 65535 - flt::Le16(src + 2), y = 65535 - flt::Le16(src);
        const int k = std::min({c, m, y});
        // Put16 applies the file's byte order here, which is why SaveStrips leaves CMYK rows out
        // of its later Swap16 pass.
        wc.Put16(dst, static_cast<uint32_t>(c - k));
        wc.Put16(dst + 2, static_cast<uint32_t>(m - k));
        wc.Put16(dst + 4, static_cast<uint32_t>(y - k));
        wc.Put16(dst + 6, static_cast<uint32_t>(k));
        dst += 8;
        if (four) {
            wc.Put16(dst, flt::Le16(src + 6));
            dst += 2;
        }
    }
}

struct Ycc {
    int y, cb, cr;
};
inline Ycc ToYcc(const uint8_t *bgr) {
    const int b = bgr[0], g = bgr[1], r = bgr[2];
    // Each term is truncated on its own, so white gives 76 + 149 + 29 = 254 rather than 255.
    const int y = static_cast<int>(0.299 * r) + static_cast<int>(0.587 * g) + static_cast<int>(0.114 * b);
    // The low end needs no clamp: the most negative difference, 0 - 225 for full red and green,
    // gives 128 - 126 = 2.
    const int cb = std::min(255, 128 + static_cast<int>((b - y) / 1.772));
    const int cr = std::min(255, 128 + static_cast<int>((r - y) / 1.402));
    return {y, cb, cr};
}

// Pairs of blue, green, red pixels to Y, Y, Cb, Cr units; an odd last pixel
// gives its Y, a Y of 0 and its own chroma.
void BgrToYcc(const uint8_t *src, uint8_t *dst, uint32_t w) {
    uint32_t x = 0;
    for (; x + 1 < w; x += 2, src += 6, dst += 4) {
        const Ycc a = ToYcc(src), b = ToYcc(src + 3);
        dst[0] = static_cast<uint8_t>(a.y);
        dst[1] = static_cast<uint8_t>(b.y);
        // Halving before adding keeps the sum within a byte, but two odd values lose one: 129 and
        // 129 give 64 + 64 = 128.
        dst[2] = static_cast<uint8_t>((a.cb >> 1) + (b.cb >> 1));
        dst[3] = static_cast<uint8_t>((a.cr >> 1) + (b.cr >> 1));
    }
    if (x < w) {
        const Ycc a = ToYcc(src);
        dst[0] = static_cast<uint8_t>(a.y);
        dst[1] = 0;
        dst[2] = static_cast<uint8_t>(a.cb);
        dst[3] = static_cast<uint8_t>(a.cr);
    }
}

// Swaps the two bytes of each 16-bit sample in place; an odd trailing byte stays as it is.
void Swap16(uint8_t *p, size_t n) {
    for (size_t i = 0; i + 1 < n; i += 2) std::swap(p[i], p[i + 1]);
}

// The gray window a gray bitmap is read through, set where it is unset for
// the save and put back afterwards.
struct GrayWindow {
    struct_YORL_Bitmap *bmp = nullptr;
    int32_t low = 0, high = 0;
    void Set(struct_YORL_Bitmap *b, int bits) {
        bmp = b;
        low = b->nLowBit;
        high = b->nHighBit;
        // Only a bound of -1 counts as unset. A 12-bit bitmap with both unset is read through bits
        // 0 to 11, while a bound chosen by the caller stays.
        if (b->nLowBit == -1) b->nLowBit = 0;
        if (b->nHighBit == -1) b->nHighBit = bits - 1;
    }
    ~GrayWindow() {
        if (bmp) {
            bmp->nLowBit = low;
            bmp->nHighBit = high;
        }
    }
};

// Uncompressed, LZW and PackBits strips (format 3, 17 or 87 after the CMYK,
// YCbCr and Exif numbers were folded in).
int SaveStrips(FLTSAVEPARAMS *p, int format, uint32_t wflags) {
    const uint32_t opt = p->SaveOptions.Flags;
    const int depth = p->nBitsPerPixel;
    const bool cmyk = wflags & kWriteCmyk, ycc = wflags & kWriteYcc;
    struct_YORL_Bitmap *bmp = p->pBitmap;

    PlaceRequest rq;
    rq.pszFile = p->pszFile;
    rq.nPage = p->SaveOptions.PageNumber;
    rq.uOptFlags = opt;
    rq.uIfd = p->SaveOptions.IFD;
    rq.uReqFlags = p->uFlags;
    TiffWriteCursor w;
    int st = OpenPageForWriting(rq, w);
    if (st != YX_OK) return st;
    flt::FileCloser closer{w.hFile};

    flt::SaveSession ss(p);
    uint32_t f = p->uFlags;
    // The CMYK and YCbCr converters read blue first, so the session has to deliver that order.
    if (depth == 16 || cmyk || ycc) f |= SAVE_ORDER_BGR;
    GrayWindow gray;
    // kWriteGray matters above 8 bits: without it WriteDirectory would call a 12 or 16-bit gray
    // page RGB. The window and the flags are set before Start, so that the session begins with
    // them.
    if (bmp->nOrder == ORDER_GRAY && !cmyk && !ycc && depth <= 16) {
        f = (f & ~SAVE_ORDER_BGR) | SAVE_ORDER_GRAY;
        wflags |= kWriteGray;
        gray.Set(bmp, bmp->nBitsPerPixel);
    }
    ss.Flags() = f;
    st = ss.Start(depth);
    if (st <= 0) return st;

    const uint32_t width = static_cast<uint32_t>(ss.Width());
    const uint32_t height = static_cast<uint32_t>(ss.Height());
    uint64_t R = RowBytes(width, depth);
    // K adds one sample per pixel: one byte at 24 and 32 bits, two at 48 and 64. A 24-bit row of
    // 100 pixels grows from 300 to 400 bytes.
    if (cmyk) R += depth > 47 ? 2ull * width : width;
    // Two pixels share one four-byte unit and an odd last pixel takes a whole one: width 5 gives 3
    // units, 12 bytes.
    if (ycc) R = ((uint64_t{width} + 1) / 2) * 4;
    if (R > 0x10000000ull) return YX_ERR_NO_MEMORY;
    // Worst case of a PackBits row: one header byte for every 128 bytes begun. R = 300 gives 3
    // groups, 387 bytes.
    const uint64_t S = ((R + 127) / 128) * 129;
    uint64_t rps;
    const bool oneStrip = format == FILE_TIFLZW || format == FILE_TIF_JBIG;
    if (oneStrip) rps = height;
    else if (format == FILE_TIF_PACKBITS) rps = std::max<uint64_t>(1, 8192 / S);
    else rps = std::max<uint64_t>(1, 8192 / R);
    // Strips aim at about 8192 bytes, but hold at least one row and no more rows than the page. R
    // = 300 and height 100 give 27 rows per strip and 126 / 27 = 4 strips, the last with 19 rows.
    rps = std::min<uint64_t>(rps, std::max<uint32_t>(height, 1));
    uint64_t strips = (height + rps - 1) / rps;
    // A page that would fit into a single strip is cut into one-row strips instead: 20 rows of 300
    // bytes become 20 strips. LZW and JBIG keep their one strip.
    if (strips == 1 && !oneStrip) {
        rps = 1;
        strips = height;
    }
    if (strips == 0) strips = 1;
    std::vector<uint32_t> sizes(strips);
    // These sizes lay out the strip table before a row is coded. They are exact for uncompressed
    // pages, an upper bound for PackBits and the uncoded size for LZW and JBIG.
    const uint64_t unit = format == FILE_TIF_PACKBITS ? S : R;
    for (uint64_t i = 0; i < strips; ++i) {
        const uint64_t rows = std::min<uint64_t>(rps, height - i * rps);
        sizes[i] = static_cast<uint32_t>(std::min<uint64_t>(rows * unit, 0xFFFFFFFFu));
    }
    // Strip offsets and counts are 32-bit fields, so an uncompressed page has to stay below 4 GB.
    if (format == FILE_TIF && uint64_t{height} * R > 0xFFFFFFF0ull) return YX_ERR_NO_MEMORY;

    uint8_t triplets[3 * 256] = {};
    const uint8_t *palette = nullptr;
    if (depth <= 8) {
        // Without a palette WriteDirectory marks the page as black is zero and writes no colour
        // map. Depth 1 keeps its palette even with the option, because the photometric value is
        // derived from its two entries.
        const bool noMap = (opt & kOptGrayNoMap) && depth >= 2 && Y_IsGrayScaleBitmap(ss.Rows()) == GRAY_ORDEREDNORMAL;
        if (!noMap) {
            RGBQUAD pal[256];
            ss.Palette(pal, ss.Colors(depth));
            for (int i = 0; i < (1 << depth); ++i) {
                triplets[3 * i] = pal[i].rgbRed;
                triplets[3 * i + 1] = pal[i].rgbGreen;
                triplets[3 * i + 2] = pal[i].rgbBlue;
            }
            palette = triplets;
        }
    }
    // the JBIG plug-in codes a set bit as black whatever the palette says
    static const uint8_t kWhiteBlack[6] = {255, 255, 255, 0, 0, 0};
    if (format == FILE_TIF_JBIG && depth == 1) palette = kWhiteBlack;
    // Added to the flags rather than assigned, since the cursor comes back from OpenPageForWriting
    // with flags of its own, such as the one for a new file.
    w.uFlags |= wflags;
    DirectoryLayout d;
    d.nWidth = static_cast<int32_t>(width);
    d.nHeight = static_cast<int32_t>(height);
    d.nBits = depth;
    d.pPalette = palette;
    d.nStrips = static_cast<int32_t>(strips);
    d.pExpected = sizes.data();
    d.nRowsPerStrip = static_cast<int32_t>(rps);
    d.nCompression = format == FILE_TIFLZW         ? kLzw
                     : format == FILE_TIF_PACKBITS ? kPackBits
                     : format == FILE_TIF_JBIG     ? kJbig
                                                   : kNone;
    d.nViewPerspective = bmp->nViewPerspective;
    d.nXRes = ss.Rows()->nXResolution;
    d.nYRes = ss.Rows()->nYResolution;
    d.pComments = p->pThreadData;
    d.uOptFlags = opt;
    d.pTags = p->pTags;
    // On success the file stands at the first byte of image data, so the strips can follow without
    // a seek.
    st = WriteDirectory(w, d);
    if (st != YX_OK) return st;

    if (format == FILE_TIF_JBIG) {
        // the JBIG plug-in writes the strip itself, pulling the rows through the same request
        st = SiblingSave(p, w.hFile, false, sizes[0]);
        if (st != YX_OK) return st;
        st = FinishStripTable(w.hFile, w.cOrder, w.uIfd, sizes.data(), 1);
        if (st != YX_OK) return st;
        return CommitPage(w, opt);
    }
    LzwEncoder lzw;
    std::vector<uint8_t> strip, work;
    if (format == FILE_TIFLZW) {
        st = lzw.Start(w.hFile);
        if (st != YX_OK) return st;
    } else {
        // Room for a full strip at its worst-case size, with one more coded row on top.
        strip.resize(static_cast<size_t>(std::max<uint64_t>(rps * unit, 8192) + flt::PackBitsBound(R)));
    }
    const bool convert = depth == 12 || cmyk || ycc;
    // Conversion needs a buffer of its own: a CMYK row is longer than the session's row it is made
    // from.
    if (convert) work.resize(static_cast<size_t>(R) + 8);
    // 12-bit rows are left out because Repack12 already wrote them as a most significant bit first
    // stream, which has no byte order.
    const bool swap = w.Big() && !cmyk && (depth == 16 || depth == 48 || depth == 64);
    // This has to agree with the test for tag 266 in WriteDirectory; otherwise readers would take
    // the bits in the wrong order.
    const bool reverse = depth == 1 && format == FILE_TIF && (opt & kOptFillOrder2);

    size_t fill = 0;
    uint32_t stripIndex = 0, rowsIn = 0;
    for (uint32_t i = 0; i < height; ++i) {
        st = ss.Row(ss.TopDown(static_cast<int>(i)));
        if (st != YX_OK) return st;
        uint8_t *row = ss.Buffer();
        if (depth == 12) Repack12(row, work.data(), width);
        else if (cmyk && depth > 47) BgrToCmyk16(row, work.data(), width, depth == 64, w);
        else if (cmyk) BgrToCmyk8(row, work.data(), width, depth == 32);
        else if (ycc) BgrToYcc(row, work.data(), width);
        if (convert) row = work.data();
        if (swap) Swap16(row, static_cast<size_t>(R));
        if (reverse) flt::ReverseBits(row, static_cast<size_t>(R));
        // LZW output goes to the file through the encoder's own buffer, so the strip bookkeeping
        // below is skipped.
        if (format == FILE_TIFLZW) {
            if (lzw.Encode(row, static_cast<size_t>(R)) != YX_OK) return YX_ERR_WRITE;
            continue;
        }
        if (format == FILE_TIF_PACKBITS) {
            // Each row is coded by a separate call, so no run crosses a row boundary, as TIFF asks
            // of PackBits.
            fill += flt::PackBitsEncode(row, static_cast<size_t>(R), strip.data() + fill);
        } else {
            std::memcpy(strip.data() + fill, row, static_cast<size_t>(R));
            fill += static_cast<size_t>(R);
        }
        // The second test writes out a last strip with fewer rows than the others. Its real size
        // replaces the expected one, so sizes is ready for FinishStripTable.
        if (++rowsIn == rps || i + 1 == height) {
            if (WriteAll(w.hFile, strip.data(), fill) != YX_OK) return YX_ERR_WRITE;
            sizes[stripIndex++] = static_cast<uint32_t>(fill);
            fill = 0;
            rowsIn = 0;
        }
    }
    if (format == FILE_TIFLZW) {
        // Finish has to come before Total, as codes still pending in the encoder belong to the
        // strip.
        if (lzw.Finish() != YX_OK) return YX_ERR_WRITE;
        sizes[0] = lzw.Total();
    }
    // Uncompressed strips came out exactly as planned, so the table written by WriteDirectory
    // already holds.
    if (format != FILE_TIF) {
        st = FinishStripTable(w.hFile, w.cOrder, w.uIfd, sizes.data(), static_cast<int32_t>(strips));
        if (st != YX_OK) return st;
    }
    return CommitPage(w, opt);
}

bool DepthListed(int b) { return (b >= 1 && b <= 8) || b == 12 || b == 16 || b == 24 || b == 32 || b == 48 || b == 64; }

bool IsCmyk(int f) { return f == FILE_TIF_CMYK || f == FILE_TIFLZW_CMYK || f == FILE_TIF_PACKBITS_CMYK; }
bool IsYcc(int f) {
    return f == FILE_TIF_YCC || f == FILE_TIFLZW_YCC || f == FILE_TIF_PACKBITS_YCC || f == FILE_EXIF_YCC;
}
// Folds a colour form into its plain coding. SavePage has to ask IsCmyk and IsYcc first, since
// afterwards the colour form lives on only in the writer flags.
int BaseFormat(int f) {
    switch (f) {
    case FILE_TIF_CMYK: case FILE_TIF_YCC: return FILE_TIF;
    case FILE_TIFLZW_CMYK: case FILE_TIFLZW_YCC: return FILE_TIFLZW;
    case FILE_TIF_PACKBITS_CMYK: case FILE_TIF_PACKBITS_YCC: return FILE_TIF_PACKBITS;
    case FILE_EXIF_YCC: return FILE_EXIF;
    default: return f;
    }
}

// Checks format and depth, turns the format into a base coding plus writer flags, and picks the
// routine that writes the page. The DXF form leaves before the depth check, so its depth is not
// looked at.
int SavePage(FLTSAVEPARAMS *p) {
    int format = p->nFormat;
    const int depth = p->nBitsPerPixel;
    if (format == FILE_TIF_DXF) return SaveDxfPage(p);
    if (!DepthListed(depth)) return YX_ERR_BPP;
    const bool cmyk = IsCmyk(format), ycc = IsYcc(format);
    // The converters read three or four whole samples per pixel, and the YCbCr one exactly three
    // bytes, hence the narrower depth lists.
    if (cmyk && depth != 24 && depth != 32 && depth != 48 && depth != 64) return YX_ERR_BPP;
    if (ycc && depth != 24) return YX_ERR_BPP;
    format = BaseFormat(format);
    if (!p->pBitmap) return YX_ERR_BITMAP;
    uint32_t wflags = (cmyk ? kWriteCmyk : 0) | (ycc ? kWriteYcc : 0);
    // An Exif page is an uncompressed page with an extra flag. The four views that swap rows and
    // columns are refused, and the check runs before a file is opened.
    if (format == FILE_EXIF) {
        const int vp = p->pBitmap->nViewPerspective;
        if (vp == RIGHT_TOP || vp == LEFT_TOP || vp == RIGHT_BOTTOM || vp == LEFT_BOTTOM) return YX_ERR_PARAMETER;
        wflags |= kWriteExif;
        format = FILE_TIF;
    }
    if (p->pBitmap->nWidth == 0) return YX_ERR_RANGE;
    switch (format) {
    case FILE_TIF: case FILE_TIFLZW: case FILE_TIF_PACKBITS: case FILE_TIF_JBIG: return SaveStrips(p, format, wflags);
    case FILE_CCITT: case FILE_CCITT_GROUP3_1DIM: case FILE_CCITT_GROUP3_2DIM: case FILE_CCITT_GROUP4:
    case FILE_CALS3:
        if (depth != 1) return YX_ERR_BPP;
        return SaveFaxPage(p, format);
    default: return YX_ERR_NOT_AVAILABLE; // FILE_KDC and anything else has no page layout here
    }
}

// Exif pages come in two passes: the picture as a new file, then its
// thumbnail behind it.
int SaveExif(FLTSAVEPARAMS *p) {
    FLTSAVEPARAMS q;
    // Works on a copy, so the changed page number, options and bitmap do not reach the caller's
    // request.
    std::memcpy(&q, p, sizeof(q));
    q.SaveOptions.PageNumber = 1;
    // The append flag would add even page 1 to an existing file, so it is cleared along with
    // replace and insert.
    q.uFlags &= ~SAVE_APPEND_PAGE;
    q.SaveOptions.Flags = (q.SaveOptions.Flags | kOptNoSubfileType | kOptNoPageNumber) & ~(kOptReplace | kOptInsert);
    int st = SavePage(&q);
    if (st != YX_OK || !p->pStamp) return st;
    q.pBitmap = p->pStamp;
    q.SaveOptions.PageNumber = 2;
    // The caller's tags and callback serve the picture only. The plain format also keeps the
    // thumbnail page free of Exif and GPS entries.
    q.pTags = nullptr;
    q.nFormat = (q.SaveOptions.Flags & kOptThumbYcc) ? FILE_TIF_YCC : FILE_TIF;
    // SavePage accepts YCbCr at 24 bits only; otherwise the thumbnail keeps its own depth.
    q.nBitsPerPixel = q.nFormat == FILE_TIF_YCC ? 24 : p->pStamp->nBitsPerPixel;
    q.pfnSaveCallback = nullptr;
    q.pUserData = nullptr;
    return SavePage(&q);
}

} // namespace
} // namespace yx::tif

using namespace yx::tif;

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    try {
        if (p->nFormat == FILE_EXIF || p->nFormat == FILE_EXIF_YCC) return SaveExif(p);
        // The vectors of the save throw when memory runs out, and the exception must not cross the
        // C interface. Unwinding closes the file and restores the gray window on its way here.
        return SavePage(p);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}
