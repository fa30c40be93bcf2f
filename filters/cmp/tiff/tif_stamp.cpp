// Stamps: the thumbnails of JPEG, Exif, Photoshop, CMP and TIFF-wrapped
// files, read without decoding the main image. Uncompressed stamps are taken
// while the stream's headers are parsed; a JPEG-coded one ends the parse and
// is decoded afterwards, so that the coder state of the parse is never
// shared with the decode.
#include "tif_edit.h"
#include "tif_memfile.h"

#include "flt_io.h"

#include <cstring>

// Loads a file's embedded thumbnail into the caller's bitmap. fltGetStamp parses the headers with
// StampSegment as segment callback, which either fills the bitmap at once or copies JPEG data into
// a StampScan and stops the parse. After the main stream is closed, DecodeJpeg runs such a copy
// through fltInfo and fltLoad, with a TifMemoryFile standing in for the file. Success is judged by
// StampScan's bHasImage rather than by the helpers' return values.
extern "C" int fltInfo(FLTINFOPARAMS *);
extern "C" int fltLoad(FLTLOADPARAMS *);

namespace yx::cmp {
namespace {

constexpr int kStopForJpeg = 2;

// State of one stamp read. pBitmap is the caller's bitmap; bHasImage records that it holds an
// allocation made here, which Forget has to free before another stamp takes its place.
struct StampScan {
    struct_YORL_Bitmap *pBitmap = nullptr;
    bool bHasImage = false;
    std::vector<uint8_t> jpeg;   // a JPEG-coded stamp waiting for its decode
    int32_t nJpegPage = 1;
    int nJpegOrder = ORDER_BGR;
};
// The segment callback has no user argument, so it finds its scan here. The pointer refers to a
// local of fltGetStamp and is set just around the parse.
thread_local StampScan *g_stamp = nullptr;

void Forget(StampScan &s) {
    if (s.bHasImage) Y_FreeBitmap(s.pBitmap);
    s.bHasImage = false;
}

// The uncompressed payload: width, height, bits (8 or 24), a palette of 256
// triples for 8 bits, the rows top first.
int LoadRaw(StampScan &s, const uint8_t *d, int32_t n, bool bBlueFirst) {
    if (!d || n < 3) return 0;
    const int w = d[0], h = d[1], bits = d[2];
    if (!w || !h || (bits != 8 && bits != 24)) return 0;
    // Width and height are single bytes, so a side is at most 255. A 160 x 120 stamp needs 3 + 768
    // + 19200 = 19971 bytes at 8 bits and 3 + 57600 = 57603 at 24.
    const int64_t need = 3 + (bits == 8 ? 768 : 0) + static_cast<int64_t>(bits / 8) * w * h;
    if (need > n) return 0;
    // Freed only after the payload has passed its checks, so a malformed one leaves an earlier
    // stamp in place.
    Forget(s);
    struct_YORL_Bitmap *b = s.pBitmap;
    Y_InitBitmap(b, w, h, bits);
    b->nOrder = bBlueFirst ? ORDER_BGR : ORDER_RGB;
    b->nViewPerspective = TOP_LEFT;
    const int status = Y_AllocateBitmap(b, ALLOC_MAPPED);
    if (status != YX_OK) return status;
    s.bHasImage = true;
    const uint8_t *px = d + 3;
    if (bits == 8) {
        RGBQUAD pal[256];
        for (int i = 0; i < 256; ++i) {
            const uint8_t *e = d + 3 + 3 * i;
            pal[i].rgbRed = bBlueFirst ? e[2] : e[0];
            pal[i].rgbGreen = e[1];
            pal[i].rgbBlue = bBlueFirst ? e[0] : e[2];
            pal[i].rgbReserved = 0;
        }
        yx::flt::SetBitmapPalette(b, pal, 256);
        px += 768;
    }
    // Payload rows are packed without padding: 160 pixels at 24 bits take 480 bytes.
    const uint32_t row = static_cast<uint32_t>(bits / 8 * w);
    Y_AccessBitmap(b);
    for (int y = 0; y < h; ++y) Y_PutBitmapRow(b, px + static_cast<size_t>(y) * row, y, row);
    Y_ReleaseBitmap(b);
    return 0;
}

// Receives decoded rows from fltLoad and stores them. Rows of one batch lie nBytesPerLine apart,
// and the first belongs at nRow.
int RowSink(struct_file_information *, struct_YORL_Bitmap *pBitmap, void *pRows, uint32_t, int nRow, int nRows, void *) {
    const uint32_t bpl = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    for (int i = 0; i < nRows; ++i)
        Y_PutBitmapRow(pBitmap, static_cast<uint8_t *>(pRows) + static_cast<size_t>(i) * bpl, nRow + i, bpl);
    return 1;
}

// Decodes a JPEG stream (or a TIFF-wrapped one, at a page) held in memory.
int DecodeJpeg(StampScan &s, const std::vector<uint8_t> &data, int32_t nPage, int nOrder) {
    // Has to outlive both calls below. The block answers to whatever name is opened, so fltInfo by
    // handle and fltLoad by name reach the same bytes.
    TifMemoryFile mem(data.data(), static_cast<uint32_t>(data.size()));
    struct_file_information fi{};
    FLTINFOPARAMS ip{};
    ip.pszFile = "LOADSTAMP";
    ip.hFile = Y_RedirectedOpen("LOADSTAMP", yx::flt::kOpenRead, Y_S_IREAD);
    ip.pFileInfo = &fi;
    ip.LoadOptions.PageNumber = nPage;
    int status = fltInfo(&ip);
    Y_RedirectedClose(ip.hFile);
    if (status != YX_OK) return status;
    // The TIFF reader stops on the last directory when the chain is shorter than the page asked
    // for. A different page number therefore means the thumbnail's directory does not exist, and
    // the bitmap is still untouched here.
    if (fi.PageNumber != nPage) return -65;
    Forget(s);
    struct_YORL_Bitmap *b = s.pBitmap;
    const int bits = fi.BitsPerPixel == 8 ? 8 : 24;
    Y_InitBitmap(b, 0, 0, 0);
    status = Y_CreateBitmap(b, ALLOC_MAPPED, fi.Width, fi.Height, bits, nOrder, nullptr, TOP_LEFT, nullptr, 0);
    if (status != YX_OK) return kErrNoMemory;
    // Set before the decode so that Forget can release the bitmap if fltLoad fails.
    s.bHasImage = true;
    FLTLOADPARAMS lp{};
    lp.pszFile = "LOADSTAMP";
    lp.pBitmap = b;
    lp.pfnReadCallback = RowSink;
    lp.LoadOptions.PageNumber = nPage;
    lp.nReadBufferSize = 4096;
    lp.pFileInfo = &fi;
    Y_AccessBitmap(b);
    status = fltLoad(&lp);
    Y_ReleaseBitmap(b);
    b->nOrder = nOrder;
    b->nViewPerspective = TOP_LEFT;
    if (status != YX_OK && status != 2) Forget(s);
    return 2;
}

// ---- uncompressed Exif thumbnails ------------------------------------------------------------

struct ThumbInfo {
    // The starting values stand for absent tags. Zero bitsTotal makes LoadTiffThumb refuse a
    // directory without tag 258, and the 2, 2 in sub does the same for a YCbCr thumbnail without
    // tag 530.
    uint32_t w = 0, h = 0, bitsTotal = 0, samples = 3, compression = 1, photometric = 2, planar = 1;
    uint32_t rowsPerStrip = 0xFFFFFFFFu, orientation = 1;
    uint32_t sub[2] = {2, 2};
    // Low and high reference values in pairs for Y, Cb and Cr; coef below holds the red, green and
    // blue luma weights in thousandths.
    int32_t rbw[6] = {0, 255, 128, 255, 128, 255};
    int32_t coef[3] = {299, 587, 114};
    std::vector<uint32_t> offsets, counts;
    int32_t xres = 0, yres = 0;
};

int ReadLongs(const TifDirCursor &c, const TifEntry &e, std::vector<uint32_t> &out) {
    // Each value takes at least 2 bytes, so a count above the file size cannot be real; it is
    // refused before the buffer is sized from it.
    if ((e.uType != 3 && e.uType != 4) || e.uCount == 0 || e.uCount > c.uFileSize) return -142;
    std::vector<uint8_t> raw(static_cast<size_t>(TifEntryBytes(e)));
    if (TifReadEntryData(c, e, raw.data(), static_cast<uint32_t>(raw.size())) != 1) return -142;
    out.resize(e.uCount);
    for (uint32_t i = 0; i < e.uCount; ++i) {
        if (e.uType == 3) {
            uint16_t v;
            std::memcpy(&v, raw.data() + 2 * i, 2);
            out[i] = v;
        } else {
            std::memcpy(&out[i], raw.data() + 4 * i, 4);
        }
    }
    return 1;
}

// Collects the thumbnail directory's tags in one pass. Most values are just stored for
// LoadTiffThumb to judge; arrays or rationals that cannot be read, and layouts the converter has
// no path for, end it with -142.
int ParseThumb(const TifDirCursor &c, ThumbInfo &ti) {
    std::vector<TifEntry> entries;
    if (TifReadEntries(c, entries, nullptr) != 1) return -142;
    for (const TifEntry &e : entries) {
        const uint32_t v = TifEntryValue(c, e);
        std::vector<uint32_t> a;
        switch (e.uTag) {
        case 256: ti.w = v; break;
        case 257: ti.h = v; break;
        case 258:
            if (ReadLongs(c, e, a) != 1) return -142;
            ti.bitsTotal = 0;
            for (uint32_t b : a) ti.bitsTotal += b ? b : 8;
            // A single value counts for three samples, so a lone 8 gives 24 just as 8, 8, 8 does.
            // A zero is taken as 8.
            if (a.size() == 1) ti.bitsTotal = (a[0] ? a[0] : 8) * 3;
            break;
        case 259: ti.compression = v; break;
        case 262: ti.photometric = v; break;
        case 273: if (ReadLongs(c, e, ti.offsets) != 1) return -142; break;
        case 274: ti.orientation = v; break;
        case 277: if (v > 5) return -142; ti.samples = v; break;
        case 278: ti.rowsPerStrip = v; break;
        case 279: if (ReadLongs(c, e, ti.counts) != 1) return -142; break;
        case 282: case 283: {
            if (e.uType != 5) break;
            uint32_t r[2];
            if (TifReadEntryData(c, e, r, 8) != 1) return -142;
            if (r[1]) (e.uTag == 282 ? ti.xres : ti.yres) = static_cast<int32_t>(r[0] / r[1]);
            break;
        }
        case 284: ti.planar = v; break;
        case 529: {
            if (e.uType != 5 || e.uCount != 3) break;
            uint32_t r[6];
            if (TifReadEntryData(c, e, r, 24) != 1) return -142;
            if (!r[1] || !r[3] || !r[5]) break;
            // Weights are rounded to thousandths and must add up to exactly 1000. Three weights of
            // 1/3 become 333 each, sum to 999 and fall back to the defaults. A zero green weight
            // falls back too, because the conversion divides by it.
            for (int i = 0; i < 3; ++i) ti.coef[i] = static_cast<int32_t>((uint64_t{r[2 * i]} * 1000 + r[2 * i + 1] / 2) / r[2 * i + 1]);
            if (ti.coef[0] + ti.coef[1] + ti.coef[2] != 1000 || ti.coef[1] == 0) {
                ti.coef[0] = 299;
                ti.coef[1] = 587;
                ti.coef[2] = 114;
            }
            break;
        }
        case 530:
            if (e.uType != 3 || e.uCount != 2) return -142;
            ti.sub[0] = TifGet16(c, e.aValue);
            ti.sub[1] = TifGet16(c, e.aValue + 2);
            // The conversion reads groups of two Y, one Cb and one Cr, so 2 x 1 is the one
            // subsampling accepted.
            if (ti.sub[0] != 2 || ti.sub[1] != 1) return -142;
            break;
        case 532: {
            if (e.uType != 5 || e.uCount != 6) break;
            uint32_t r[12];
            if (TifReadEntryData(c, e, r, 48) != 1) return -142;
            for (int i = 0; i < 3; ++i) {
                if (!r[4 * i + 1] || !r[4 * i + 3]) break;
                const int32_t lo = static_cast<int32_t>(r[4 * i] / r[4 * i + 1]), hi = static_cast<int32_t>(r[4 * i + 2] / r[4 * i + 3]);
                // This leaves the loop, not just the pair: pairs already stored stay, and this one
                // and those after it keep their defaults. lo must be below hi because
                // LoadTiffThumb divides by their difference.
                if (!(lo < hi && hi <= 255)) break;
                ti.rbw[2 * i] = lo;
                ti.rbw[2 * i + 1] = hi;
            }
            break;
        }
        default: break;
        }
    }
    return 1;
}

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

int LoadTiffThumb(StampScan &s, const uint8_t *d, int32_t n) {
    // This runs in the middle of the main file's parse, so the redirection has to end with this
    // function. Being declared before the closer, the block is destroyed after it, and the handle
    // is closed while these callbacks are still in place.
    TifMemoryFile mem(d, static_cast<uint32_t>(n));
    TifDirCursor c;
    c.hFile = Y_RedirectedOpen("DUMMY", yx::flt::kOpenRead, Y_S_IREAD);
    yx::flt::FileCloser closer{c.hFile};
    if (TifOpenHeader(c, 0) != 1) return kErrFormat;
    if (TifNextIfd(c, static_cast<uint32_t>(n)) != 1) return -65;
    ThumbInfo ti;
    if (ParseThumb(c, ti) != 1) return -142;
    const bool ycc = ti.photometric == 6;
    if (ti.bitsTotal != 24 || (ti.photometric != 2 && !ycc) || ti.planar != 1 || ti.orientation != 1 ||
        ti.compression != 1 || ti.w == 0 || ti.h == 0 || ti.w > 65535 || ti.h > 65535 || ti.offsets.empty())
        return -142;
    if (ycc && (ti.sub[0] != 2 || ti.sub[1] != 1)) return -142;
    // Two YCbCr pixels share 4 bytes and an odd width rounds up: 5 pixels take 12 bytes, against
    // 15 as RGB.
    const uint64_t rowBytes = ycc ? (ti.w + 1) / 2 * 4 : ti.w * 3ull;
    const uint64_t total = rowBytes * ti.h;
    // Uncompressed pixels cannot outgrow the block that holds them; checking this first also
    // bounds the allocation below.
    if (total > static_cast<uint64_t>(n)) return -142;
    // the strips one after another
    std::vector<uint8_t> pix(static_cast<size_t>(total));
    uint64_t got = 0;
    for (size_t i = 0; i < ti.offsets.size() && got < total; ++i) {
        // A strip without a byte count takes all that is still needed, and one longer than that is
        // cut. The end is then checked against the block in 64 bits, so a large offset cannot
        // wrap.
        uint64_t len = i < ti.counts.size() ? ti.counts[i] : total - got;
        if (len > total - got) len = total - got;
        if (static_cast<uint64_t>(ti.offsets[i]) + len > static_cast<uint64_t>(n)) return -142;
        std::memcpy(pix.data() + got, d + ti.offsets[i], static_cast<size_t>(len));
        got += len;
    }
    if (got < total) return -142;
    // From here on an earlier stamp is given up; the refusals above leave it alone.
    Forget(s);
    struct_YORL_Bitmap *b = s.pBitmap;
    Y_InitBitmap(b, static_cast<int>(ti.w), static_cast<int>(ti.h), 24);
    b->nOrder = ORDER_RGB;
    b->nViewPerspective = TOP_LEFT;
    b->nXResolution = ti.xres;
    b->nYResolution = ti.yres;
    if (Y_AllocateBitmap(b, ALLOC_MAPPED) != YX_OK) return kErrNoMemory;
    s.bHasImage = true;
    std::vector<uint8_t> row(static_cast<size_t>(ti.w) * 3 + 3);
    const int32_t *rb = ti.rbw, LR = ti.coef[0], LG = ti.coef[1], LB = ti.coef[2], S = LR + LG + LB;
    Y_AccessBitmap(b);
    for (uint32_t y = 0; y < ti.h; ++y) {
        const uint8_t *src = pix.data() + y * rowBytes;
        if (!ycc) {
            std::memcpy(row.data(), src, static_cast<size_t>(rowBytes));
        } else {
            for (uint32_t x = 0; x < ti.w; x += 2) {
                const uint8_t *g = src + x / 2 * 4;
                // Cb is scaled to a span of 127 either side of zero, then by twice one minus the
                // blue weight, which gives B - Y. With the defaults, a Cb byte of 255 gives 127 *
                // 886 * 2 / 1000 = 225.
                const int32_t cb = (g[2] - rb[2]) * 127 / (rb[3] - rb[2]) * (LR + LG) * 2 / S;
                const int32_t cr = (g[3] - rb[4]) * 127 / (rb[5] - rb[4]) * (LG + LB) * 2 / S;
                for (uint32_t k = 0; k < 2 && x + k < ti.w; ++k) {
                    const int32_t Y = (g[k] - rb[0]) * 255 / (rb[1] - rb[0]);
                    const int32_t R = Y + cr, B = Y + cb;
                    // Solves the luma equation for green, using red and blue before clamping. With
                    // Y = 100, Cr = 255 and Cb = 128, R is 278 and B is 100, so G = (100000 -
                    // 11400 - 83122) / 587 = 9; R is then stored as 255.
                    const int32_t G = (S * Y - B * LB - R * LR) / LG;
                    uint8_t *px = row.data() + 3 * (x + k);
                    px[0] = Clamp(R);
                    px[1] = Clamp(G);
                    px[2] = Clamp(B);
                }
            }
        }
        Y_PutBitmapRow(b, row.data(), static_cast<int>(y), ti.w * 3);
    }
    Y_ReleaseBitmap(b);
    return 1;
}

// ---- the segment callback of a stamp read ---------------------------------------------------

int StampSegment(int nCode, int32_t nLength, uint8_t **ppData) {
    StampScan *s = g_stamp;
    if (!s || nLength <= 0 || !ppData || !*ppData) return 0;
    const uint8_t *d = *ppData;
    switch (nCode & 0xFF) {
    case 0x0E:
        // Copied because the decode happens after the parse, outside this callback.
        s->jpeg.assign(d, d + nLength);
        s->nJpegPage = 1;
        s->nJpegOrder = ORDER_BGR;
        return kStopForJpeg;
    // The two raw payloads share a layout and differ in colour order: red first here, blue first
    // for 0x1E.
    case 0xE0: return LoadRaw(*s, d, nLength, false);
    case 0x1E: return LoadRaw(*s, d, nLength, true);
    case 0xE1: {
        if (nLength <= 2 || !((d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M'))) return 0;
        // Exif facts go into a scratch structure, so the main image's parameters are not
        // disturbed.
        CmpCodecParams facts{};
        if (CmpReadExifInfo(d, nLength, 2, facts) != kCmpOk || !(facts.uFlags & kFlagStamp)) return 0;
        if (facts.uFlags & kFlagExifJpegStamp) {
            // The whole TIFF block is kept, not just the JPEG bytes, because its offsets count
            // from the block's start. Exif puts the thumbnail in the second directory, hence page
            // 2.
            s->jpeg.assign(d, d + nLength);
            s->nJpegPage = 2;
            s->nJpegOrder = ORDER_BGR;
            return kStopForJpeg;
        }
        LoadTiffThumb(*s, d, nLength); // a thumbnail that does not load leaves no stamp
        return 0;
    }
    default: return 0;
    }
}

} // namespace

} // namespace yx::cmp

using namespace yx::cmp;

// Returns 1 with the bitmap filled, or an error. A file without a stamp and one whose stamp does
// not load both give -65.
extern "C" YX_EXPORT int fltGetStamp(FLTGETSTAMPPARAMS *r) {
    if (!r || !r->pBitmap) return YX_ERR_PARAMETER;
    if (!r->pszFile) return -8;
    const YFILE h = Y_RedirectedOpen(r->pszFile, yx::flt::kOpenRead, Y_S_IREAD);
    if (h < 0) return kErrOpen;
    YorlCmpThreadData *t = CmpThread();
    if (!t) {
        Y_RedirectedClose(h);
        return kErrNoMemory;
    }
    // The codec state belongs to the thread, so a read is refused while another operation is using
    // it.
    if (t->nMode != 0) {
        Y_RedirectedClose(h);
        return kErrBusy;
    }
    StampScan scan;
    scan.pBitmap = r->pBitmap;
    t->hFile = h;
    t->pSourceBlock = nullptr;
    t->nChunkSize = 32768;
    CmpCodecParams p{};
    if (CmpOpenStreamOn(*t, p) == kCmpOk) {
        const _LOADFILEOPTION lo = r->LoadOptions;
        p.pfnSegment = StampSegment;
        if (lo.PageNumber > 0) p.nPage = lo.PageNumber;
        if (lo.Flags & LOADFILEOPTION_IFD) p.uIfdOffset = lo.IFD;
        g_stamp = &scan;
        CmpParseHeader(*t, p); // a JPEG-coded stamp stops it; what it read stays in the thread's params
        g_stamp = nullptr;
        // Taken before the operation ends, because the main image's resolution is needed after the
        // decode.
        p = t->params;
        CmpEndOperation(*t);
        CmpCloseStream(*t);
    }
    Y_RedirectedClose(h);
    CmpCodecParams main = p;
    if (!scan.jpeg.empty()) {
        const std::vector<uint8_t> jpeg = std::move(scan.jpeg);
        // If fltInfo rejects the data, a raw stamp loaded earlier in the parse survives, since
        // DecodeJpeg frees it only after that check.
        DecodeJpeg(scan, jpeg, scan.nJpegPage, scan.nJpegOrder);
    }
    if (!scan.bHasImage) return -65;
    // the stamp takes the main image's resolution
    if (main.nDensityUnit == 1) {
        r->pBitmap->nXResolution = main.nXDensity;
        r->pBitmap->nYResolution = main.nYDensity;
    } else if (main.nDensityUnit == 2) {
        // Dots per centimetre become dots per inch, rounded: 118 gives (29972 + 50) / 100 = 300.
        // With a unit other than 1 or 2 the bitmap's own resolution stays.
        r->pBitmap->nXResolution = (main.nXDensity * 254 + 50) / 100;
        r->pBitmap->nYResolution = (main.nYDensity * 254 + 50) / 100;
    }
    return 1;
}
