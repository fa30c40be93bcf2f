// yxfjbg: the JBIG file-format plug-in and its buffer entry points.
#include "jbg_internal.h"

#include "bit_reverse.h"
#include "flt_io.h"
#include "save_session.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace yx::jbg {
namespace {

// Status for a null or empty file name.
constexpr int kNoName = -8;
// Bytes that Load reads from the file and feeds to the decoder at a time.
constexpr uint32_t kPiece = 1024;

// The last two bytes and the header of an open file: 1, -7, -9.
int ReadChecked(YFILE h, uint8_t bih[20]) {
    uint8_t e[2];
    // The file must end with the marker of a finished SDE, so a cut-off file is turned down here.
    // Load does not make this test and can still deliver the rows such a file holds.
    if (Y_RedirectedSeek(h, -2, 2) < 0 || Y_RedirectedRead(h, e, 2) != 2) return YX_ERR_READ;
    if (e[0] != kEsc || (e[1] != kSdNorm && e[1] != kSdRst)) return YX_ERR_FORMAT;
    // On success the position is left just behind the header; Info relies on this when it reads
    // the comment that may follow.
    if (Y_RedirectedSeek(h, 0, 0) != 0 || Y_RedirectedRead(h, bih, 20) != 20) return YX_ERR_READ;
    return CheckBih(bih);
}

bool IsPaletteComment(const uint8_t c[10]) {
    // Layout of the ten bytes: ESC, COMMENT, a four-byte length with the high byte first, the
    // colour order, then the letters JBG. Palette entries of four bytes each follow.
    return c[0] == kEsc && c[1] == kComment && c[7] == 'J' && c[8] == 'B' && c[9] == 'G';
}

// Rows to the engine's row callback, padded to the bitmap's row size.
class CallbackRows : public RowSink {
public:
    CallbackRows(FLTLOADPARAMS *p, uint32_t planes) : m_p(p), m_planes(planes) {}
    int Row(const uint8_t *row, uint32_t y, uint32_t w, uint32_t flags, bool first, bool last) override {
        struct_YORL_Bitmap *rb = m_p->pBitmap;
        // Rows below the bitmap are dropped with a success status, because any other value would
        // stop the decoder.
        if (static_cast<int64_t>(y) >= rb->nHeight) return YX_OK;
        // the decoder's row holds P x ceil(w / 8) bytes (ceil(w / 8) at one plane)
        const size_t have = static_cast<size_t>(m_planes) * ((w + 7) / 8);
        // Taking the larger of the two sizes keeps the copy below inside m_buf even when the
        // bitmap's row is shorter than the decoder's, or its size is negative.
        const size_t room = std::max<size_t>(static_cast<size_t>(std::max(rb->nBytesPerLine, 0)), have);
        // The buffer is zeroed only when it grows. The padding behind the pixels stays zero as
        // long as rows keep one width, since the copy touches just the first have bytes.
        if (m_buf.size() < room) m_buf.assign(room, 0);
        std::memcpy(m_buf.data(), row, have);
        if (first) flags |= READ_FIRST_ROW;
        if (last) flags |= READ_LAST_ROW;
        // The callback's result goes straight back to the decoder, so anything but 1 ends the load
        // and becomes its status.
        return m_p->pfnReadCallback(m_p->pFileInfo, rb, m_buf.data(), flags, static_cast<int>(y), 1, m_p->pUserData);
    }

private:
    FLTLOADPARAMS *m_p;
    uint32_t m_planes;
    std::vector<uint8_t> m_buf;
};

// Rows into caller memory, P x ceil(width / 8) bytes each, within a capacity.
// A stream that may end early (VLENGTH) can deliver rows past its final
// height: those are dropped, and only rows within it must fit.
class BufferRows : public RowSink {
public:
    BufferRows(uint8_t *dst, uint64_t cap, uint32_t p, bool lenient) : m_dst(dst), m_cap(cap), m_p(p), m_lenient(lenient) {}
    int Row(const uint8_t *row, uint32_t y, uint32_t w, uint32_t, bool, bool) override {
        // Offsets are computed in 64 bits, so a large row number cannot wrap round and pass the
        // capacity test.
        const uint64_t b = uint64_t{m_p} * ((w + 7) / 8);
        const uint64_t at = uint64_t{y} * b;
        if (at + b > m_cap) {
            if (!m_lenient) return YX_ERR_BUFFER_TOO_SMALL;
            // Keeps the lowest row that did not fit. Whether that matters is known only once the
            // final height is, so fltLoadBuffer compares the two after decoding.
            m_firstOver = std::min(m_firstOver, y);
            return YX_OK;
        }
        std::memcpy(m_dst + at, row, static_cast<size_t>(b));
        return YX_OK;
    }
    uint32_t FirstOver() const { return m_firstOver; }

private:
    uint8_t *m_dst;
    uint64_t m_cap;
    uint32_t m_p;
    bool m_lenient;
    // The largest value stands for "no row dropped", as it is below no possible height.
    uint32_t m_firstOver = ~0u;
};

// Describes the layer that best matches the wanted size, not necessarily the full image. Without a
// wanted size it reports the full one.
int Info(FLTINFOPARAMS *p) {
    uint8_t bih[20];
    int st = ReadChecked(p->hFile, bih);
    if (st != YX_OK) return st;
    Bih h;
    ParseBih(bih, h);
    // The wanted size is cut to the image size in the caller's own structure, so the caller sees
    // the change.
    if (p->nLoadResWidth > static_cast<int32_t>(h.xd)) p->nLoadResWidth = static_cast<int32_t>(h.xd);
    if (p->nLoadResHeight > static_cast<int32_t>(h.yd)) p->nLoadResHeight = static_cast<int32_t>(h.yd);
    uint32_t w = h.xd, ht = h.yd;
    if (p->nLoadResWidth > 0 || p->nLoadResHeight > 0) {
        // A wanted width takes precedence; the height decides only when no width is given.
        int n = p->nLoadResWidth > 0 ? HalvingCount(h.xd, static_cast<uint32_t>(p->nLoadResWidth))
                                     : HalvingCount(h.yd, static_cast<uint32_t>(p->nLoadResHeight));
        // The file holds just h.d halvings, so no smaller layer can be reported. With n = 2 a
        // width of 1001 becomes 251, as halvings round up.
        n = std::min<int>(n, h.d);
        w = CeilHalf(h.xd, n);
        ht = CeilHalf(h.yd, n);
    }
    struct_file_information *fi = p->pFileInfo;
    fi->Format = FILE_JBIG;
    fi->Width = static_cast<int32_t>(w);
    fi->Height = static_cast<int32_t>(ht);
    fi->BitsPerPixel = h.p;
    fi->ViewPerspective = TOP_LEFT;
    fi->Order = ORDER_RGB;
    if (h.p == 16) {
        uint8_t c[10];
        // Continues directly behind the header that ReadChecked consumed. At 16 bits the comment
        // serves only to carry the colour order.
        if (Y_RedirectedRead(p->hFile, c, 10) != 10) return YX_ERR_READ;
        if (c[7] == 'J' && c[8] == 'B' && c[9] == 'G') fi->Order = c[6];
    } else if (h.p == 12) {
        fi->Order = ORDER_GRAY;
    }
    // The size is capped at the largest int32_t, since a big image would otherwise turn it
    // negative.
    fi->SizeMem = static_cast<int32_t>(
        std::min<uint64_t>(flt::PaddedRowBytes(w, h.p) * ht, 0x7FFFFFFF));
    std::memset(fi->Compression, 0, sizeof fi->Compression);
    // The field was cleared and its last byte is left out of the copy, so the text is always
    // terminated.
    std::strncpy(fi->Compression, "JBIG", sizeof fi->Compression - 1);
    return YX_OK;
}

int Load(FLTLOADPARAMS *p, YFILE h) {
    struct_YORL_Bitmap *rb = p->pBitmap;
    // For a TIFF page the bitmap's palette, order and view perspective are left untouched; every
    // block under !inTiff below follows this rule.
    const bool inTiff = p->pFileInfo && p->pFileInfo->Format == FILE_TIF_JBIG;
    // a TIFF page stored with fill order 2 keeps every byte bit-reversed
    const bool reversed = inTiff && (p->LoadOptions.Flags & 1);
    // All reads in Load go through this helper, so header, palette and coded data get the same bit
    // order. It reverses only the bytes actually read.
    auto read = [&](void *buf, uint32_t n) {
        const int got = Y_RedirectedRead(h, buf, n);
        if (reversed && got > 0) flt::ReverseBits(static_cast<uint8_t *>(buf), static_cast<size_t>(got));
        return got;
    };
    uint8_t bih[20];
    if (read(bih, 20) != 20) return YX_ERR_READ;
    if (CheckBih(bih) != YX_OK) {
        // The read above moved 20 bytes past the start of the data, so going back 40 lands on the
        // 20 bytes in front of it.
        if (!inTiff) return YX_ERR_FORMAT;
        // a TIFF page may keep the header just before its data
        if (Y_RedirectedSeek(h, -40, 1) == -1 || read(bih, 20) != 20 || CheckBih(bih) != YX_OK)
            return YX_ERR_FORMAT;
        if (Y_RedirectedSeek(h, 0, 0) != 0) return YX_ERR_FORMAT;
    }
    JbigDecoder dec;
    // The bitmap's size is the wanted size that picks the layer; negative values are passed as 0.
    int st = dec.Setup(bih, static_cast<uint32_t>(std::max(rb->nWidth, 0)),
                       static_cast<uint32_t>(std::max(rb->nHeight, 0)), p->LoadOptions.Passes, true);
    if (st != YX_OK) return st;
    const int P = dec.Header().p;
    // Up to 8 planes the pixels are palette indices, so a palette comment is looked for before
    // decoding starts.
    if (P <= 8) {
        uint8_t c[10];
        if (read(c, 10) != 10) return YX_ERR_READ;
        if (IsPaletteComment(c)) {
            const uint32_t len = (static_cast<uint32_t>(c[4]) << 8 | c[5]);
            // The length also counts the order byte and the three letters, which are already in c.
            // A length of 1028 therefore leaves 1024 bytes, or 256 entries.
            if (len < 4) return YX_ERR_FORMAT;
            std::vector<uint8_t> pal(len - 4);
            // The entries are read for a TIFF page too, though not used there, because the decoder
            // must start behind them.
            if (!pal.empty() && read(pal.data(), len - 4) != static_cast<int>(len - 4))
                return YX_ERR_READ;
            if (!inTiff) {
                RGBQUAD entries[256] = {};
                const int colors = 1 << P;
                // A short palette fills the first entries and leaves the others black; surplus
                // bytes are ignored.
                const int have = std::min<int>(colors, static_cast<int>(pal.size() / 4));
                std::memcpy(entries, pal.data(), static_cast<size_t>(have) * 4);
                st = flt::SetBitmapPalette(rb, entries, colors);
                if (st != YX_OK) return st;
                rb->nOrder = c[6];
            }
        } else {
            // Without a palette comment the planes are taken as gray levels, and the palette made
            // below matches that.
            dec.SetGray(true);
            // The ten bytes belong to the coded stream, so they are handed back for the decoder to
            // see.
            if (Y_RedirectedSeek(h, -10, 1) == -1) return YX_ERR_SEEK;
            if (!inTiff) {
                RGBQUAD entries[256];
                const int colors = 1 << P;
                if (P == 1) {
                    // One plane is the exception to the rising ramp below: in JBIG 0 is white and
                    // 1 is black.
                    entries[0] = {255, 255, 255, 0};
                    entries[1] = {0, 0, 0, 0};
                } else {
                    for (int i = 0; i < colors; ++i) {
                        // Spreads the levels evenly from black to white: P = 2 gives 0, 85, 170
                        // and 255.
                        const uint8_t v = static_cast<uint8_t>(i * 255 / (colors - 1));
                        entries[i] = {v, v, v, 0};
                    }
                }
                st = flt::SetBitmapPalette(rb, entries, colors);
                if (st != YX_OK) return st;
                rb->nOrder = ORDER_RGB;
            }
        }
    } else if (!inTiff) {
        rb->nOrder = ORDER_RGB;
    }
    if (!inTiff) rb->nViewPerspective = TOP_LEFT;

    CallbackRows rows(p, static_cast<uint32_t>(P));
    std::vector<uint8_t> piece(kPiece);
    for (;;) {
        const int n = read(piece.data(), kPiece);
        if (n < 0) return YX_ERR_FORMAT;
        // the file ends while stripes are still owed: the rows so far are
        // out, and the load says the data ended early
        if (n == 0) return YX_ERR_READ;
        // The decoder keeps its state between calls, so a piece may end anywhere, even inside a
        // marker.
        st = dec.Feed(piece.data(), static_cast<size_t>(n), rows);
        if (st == kMoreData) continue;
        // An aborted stream counts as loaded, with the rows delivered up to that point.
        if (st == YX_OK || st == kAborted) return YX_OK;
        return st;
    }
}

// Rows of the engine's converted bitmap, top row first.
class SessionRows : public RowSource {
public:
    explicit SessionRows(flt::SaveSession &s) : m_s(s) {}
    int Row(uint32_t r, const uint8_t *&row) override {
        const int st = m_s.Row(m_s.TopDown(static_cast<int>(r)));
        if (st != YX_OK) return st;
        // This is the session's own buffer, not a copy, so the encoder has to use a row before it
        // asks for the next.
        row = m_s.Buffer();
        return YX_OK;
    }

private:
    flt::SaveSession &m_s;
};

class MemoryRows : public RowSource {
public:
    MemoryRows(const uint8_t *p, uint64_t stride) : m_p(p), m_stride(stride) {}
    int Row(uint32_t r, const uint8_t *&row) override {
        // Points straight into the caller's pixels; the first row in memory is taken as the top
        // one. The 64-bit stride keeps the product from wrapping.
        row = m_p + m_stride * r;
        return YX_OK;
    }

private:
    const uint8_t *m_p;
    uint64_t m_stride;
};

// Everything that can refuse the picture runs before the target file is opened: the encoder's
// setup, the turning, and the start of the session.
int Save(FLTSAVEPARAMS *p) {
    struct_YORL_Bitmap *bmp = p->pBitmap;
    const int bits = p->nBitsPerPixel;
    EncodeSettings es;
    // From RIGHT_TOP on, the views are turned by a quarter, so width and height change places. The
    // encoder is set up with the upright size before the bitmap is turned.
    es.width = static_cast<uint32_t>(std::max(bmp->nViewPerspective >= RIGHT_TOP ? bmp->nHeight : bmp->nWidth, 0));
    es.height = static_cast<uint32_t>(std::max(bmp->nViewPerspective >= RIGHT_TOP ? bmp->nWidth : bmp->nHeight, 0));
    es.p = bits;
    es.nSaveRes = p->nSaveResCount;
    es.pSaveRes = static_cast<DIMENSION *>(p->pSaveResList);
    JbigEncoder enc;
    int st = enc.Setup(es);
    if (st != YX_OK) return st;

    // rows are read top row first; turned pictures are turned upright first
    if (bmp->nViewPerspective != TOP_LEFT && bmp->nViewPerspective != BOTTOM_LEFT) {
        // Done after Setup, so a size the encoder refuses leaves the bitmap as it was.
        st = Y_ChangeBitmapViewPerspective(nullptr, bmp, TOP_LEFT);
        if (st != YX_OK) return st;
    }
    flt::SaveSession session(p);
    st = session.Start(bits);
    // Only a positive result is success; 0 has no error code of its own and is reported as a
    // bitmap error.
    if (st <= 0) return st == 0 ? YX_ERR_BITMAP : st;
    // The header and the encoder's buffers are based on es, so rows of another size must not reach
    // them.
    if (static_cast<uint32_t>(session.Width()) != es.width || static_cast<uint32_t>(session.Height()) != es.height)
        return YX_ERR_BITMAP;

    JbigSink sink;
    st = sink.OpenFile(p->pszFile);
    if (st != YX_OK) return st;
    uint8_t bih[20];
    WriteBih(enc.Header(), bih);
    // Written past the sink, straight to its file. This must come before the first sink.Write, or
    // the header would not be sure to lead the file.
    if (Y_RedirectedWrite(sink.hFile, bih, 20) != 20) return YX_ERR_WRITE;
    if (bits <= 8) {
        RGBQUAD pal[256];
        const int colors = 1 << bits;
        session.Palette(pal, colors);
        // JBIG's 1 is black: a palette that starts dark is stored inverted
        if (bits == 1 && (pal[0].rgbBlue + pal[0].rgbGreen + pal[0].rgbRed) / 3 < 127) {
            // Pixels and palette have to change together. With black as entry 0, black pixels are
            // coded as 1 and the stored palette becomes white, black, so the picture looks the
            // same.
            enc.SetInvert(true);
            pal[0] = {255, 255, 255, 0};
            pal[1] = {0, 0, 0, 0};
        }
        // Four bytes for the order and the letters plus four per colour: 12 for 1 bit, 1028 for 8
        // bits. Load subtracts the same four again.
        const uint32_t len = 4u * (static_cast<uint32_t>(colors) + 1);
        uint8_t head[10] = {kEsc, kComment, static_cast<uint8_t>(len >> 24), static_cast<uint8_t>(len >> 16),
                            static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len),
                            static_cast<uint8_t>(bmp->nOrder), 'J', 'B', 'G'};
        sink.Write(head, sizeof head);
        sink.Write(reinterpret_cast<const uint8_t *>(pal), static_cast<size_t>(colors) * 4);
    }
    SessionRows rows(session);
    st = enc.Encode(rows, sink);
    // The sink is closed even when encoding failed, but the encoder's status then takes precedence
    // over that of closing.
    const int closed = sink.Close();
    return st != YX_OK ? st : closed;
}

int EnumDimensions(FLTENUMDIMENSIONSPARAMS *p) {
    if (!p->pszFile || !*p->pszFile) return kNoName;
    YFILE h = Y_RedirectedOpen(p->pszFile, flt::kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    flt::FileCloser closer{h};
    uint8_t bih[20];
    const int st = ReadChecked(h, bih);
    if (st != YX_OK) return st;
    Bih b;
    ParseBih(bih, b);
    // One size per layer: d differential layers and the lowest one.
    const uint32_t count = static_cast<uint32_t>(b.d) + 1;
    if (p->pDimensions) {
        // the caller's array holds as many entries as its count said
        const uint32_t room = *p->pCount;
        *p->pCount = count;
        // The needed count has been stored by now, so the caller can come back with a larger
        // array.
        if (room < count) return YX_ERR_BUFFER_TOO_SMALL;
        for (uint32_t i = 0; i < count; ++i) {
            // Sizes run from the smallest to the full one: xd = 1000 with d = 2 gives 250, 500 and
            // 1000.
            p->pDimensions[i].nWidth = static_cast<int32_t>(CeilHalf(b.xd, b.d - static_cast<int>(i)));
            p->pDimensions[i].nHeight = static_cast<int32_t>(CeilHalf(b.yd, b.d - static_cast<int>(i)));
        }
        return YX_OK;
    }
    *p->pCount = count;
    return YX_OK;
}

} // namespace
} // namespace yx::jbg

using namespace yx::jbg;

extern "C" {

YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    // Works on a file the caller has opened; the handle is not closed here.
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_PARAMETER;
    try {
        return Info(p);
    } catch (const std::bad_alloc &) {
        // No allocation failure may leave through the C interface as an exception, so it becomes a
        // status here and in the other entry points that catch it.
        return YX_ERR_NO_MEMORY;
    }
}

YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile || !*p->pszFile) return kNoName;
    YFILE h = Y_RedirectedOpen(p->pszFile, yx::flt::kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    yx::flt::FileCloser closer{h};
    try {
        return Load(p, h);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}

YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    // All three row callbacks are required, because the save session fetches its rows from the
    // caller.
    if (!p || !p->pBitmap || !p->pfnStartRows || !p->pfnGetRows || !p->pfnEndRows) return YX_ERR_PARAMETER;
    if (!p->pszFile || !*p->pszFile) return kNoName;
    try {
        return Save(p);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}

YX_EXPORT int fltEnumDimensions(FLTENUMDIMENSIONSPARAMS *p) {
    // Only the count is mandatory; a null pDimensions asks for the number of sizes alone.
    if (!p || !p->pCount) return YX_ERR_PARAMETER;
    return EnumDimensions(p);
}

// pixels: rows of ((P x width + 31) / 32) x 4 bytes; output: the BIH and the
// coded data within *puSize bytes, which then holds the bytes written.
YX_EXPORT int fltSaveBuffer(const void *pPixels, BITMAPINFOHEADER *pInfo, void *pOutput, uint32_t *puSize, void *,
                            void *, void *, void *, void *) {
    if (!pPixels || !pInfo || !pOutput || !puSize) return YX_ERR_PARAMETER;
    try {
        // The sign is dropped in the caller's header as well. It does not alter the row order, as
        // rows are read as they lie in memory.
        if (pInfo->biHeight < 0) pInfo->biHeight = -pInfo->biHeight;
        if (pInfo->biWidth <= 0 || pInfo->biHeight <= 0) return YX_ERR_PARAMETER;
        EncodeSettings es;
        es.width = static_cast<uint32_t>(pInfo->biWidth);
        es.height = static_cast<uint32_t>(pInfo->biHeight);
        es.p = pInfo->biBitCount;
        es.bBuffer = true;
        JbigEncoder enc;
        int st = enc.Setup(es);
        if (st != YX_OK) return st;
        // Makes room for the header and also keeps the unsigned subtraction below from wrapping:
        // 100 bytes leave 80 for coded data.
        if (*puSize < 20) return YX_ERR_BUFFER_TOO_SMALL;
        uint8_t *out = static_cast<uint8_t *>(pOutput);
        WriteBih(enc.Header(), out);
        JbigSink sink;
        st = sink.OpenMemory(out + 20, *puSize - 20);
        if (st != YX_OK) return st;
        // Source rows are padded to four bytes, so 10 pixels of 1 bit still take 4 bytes.
        MemoryRows rows(static_cast<const uint8_t *>(pPixels), yx::flt::PaddedRowBytes(es.width, es.p));
        st = enc.Encode(rows, sink);
        // Closing comes before uCopied is read, and its failure counts only if encoding went well.
        const int closed = sink.Close();
        if (st == YX_OK) st = closed;
        // On failure *puSize keeps the caller's value.
        if (st != YX_OK) return st;
        *puSize = 20 + sink.uCopied;
        return YX_OK;
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}

// Decodes an entity held in memory into rows of P x ceil(width / 8) bytes
// within uCapacity bytes: 1, 105 (data ended early), 106 (aborted) or a
// negative status.
YX_EXPORT int fltLoadBuffer(const void *pData, uint32_t uLength, void *pDest, uint32_t uCapacity, int32_t nWidth,
                            int32_t nHeight, void *, void *, void *) {
    if (!pData || !pDest) return YX_ERR_PARAMETER;
    if (uLength < 20) return YX_ERR_PARAMETER;
    const uint8_t *d = static_cast<const uint8_t *>(pData);
    if (CheckBih(d) != YX_OK) return YX_ERR_FORMAT;
    try {
        JbigDecoder dec;
        // The subtraction is done unsigned so that even the most negative height has a defined
        // magnitude; -200 becomes 200.
        const uint32_t wantH = nHeight < 0 ? 0u - static_cast<uint32_t>(nHeight) : static_cast<uint32_t>(nHeight);
        int st = dec.Setup(d, nWidth > 0 ? static_cast<uint32_t>(nWidth) : 0, wantH, 0, false);
        if (st != YX_OK) return st;
        dec.SetGray(false);
        // The first factor makes the whole product 64-bit. Four planes of 100 x 50 need 4 x 13 x
        // 50 = 2600 bytes.
        const uint64_t need = uint64_t{dec.Header().p} * ((dec.TargetWidth() + 7) / 8) * dec.TargetHeight();
        // a stream that may shorten itself (NEWLEN) is held to its rows one by one
        if (!(dec.Header().options & kVLength) && need > uCapacity) return YX_ERR_BUFFER_TOO_SMALL;
        const bool vlength = (dec.Header().options & kVLength) != 0;
        BufferRows rows(static_cast<uint8_t *>(pDest), uCapacity, dec.Header().p, vlength);
        // All the data goes in at once, so a result of 105 here means that it ended early.
        st = dec.Feed(d + 20, uLength - 20, rows);
        // The height is asked for again because NEWLEN may have lowered it during Feed. With room
        // for 100 rows, a dropped row 100 is harmless at a final height of 100 but an error at
        // 101, and that error replaces the decoder's status.
        if (vlength && rows.FirstOver() < dec.TargetHeight()) return YX_ERR_BUFFER_TOO_SMALL;
        return st;
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}

} // extern "C"
