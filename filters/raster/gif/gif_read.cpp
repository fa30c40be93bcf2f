// GIF: describing a page, loading image and plain-text pages, reading the
// comment.
#include "gif_internal.h"
#include "gif_lzw.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace yx::gif {

using namespace yx::flt;

// Packs n index bytes at 1 to 8 bits per pixel, highest bit first. dst must hold PackedRowBytes(n,
// bits) bytes, because that many are cleared before the pixels are OR-ed in. At 8 bits the row is
// a plain copy and nothing behind byte n is touched.
void PackIndices(const uint8_t *src, uint8_t *dst, uint32_t n, int bits) {
    if (bits == 8) {
        std::memcpy(dst, src, n);
        return;
    }
    std::memset(dst, 0, static_cast<size_t>(PackedRowBytes(n, static_cast<uint64_t>(bits))));
    const uint32_t mask = (1u << bits) - 1;
    uint64_t bit = 0;
    for (uint32_t x = 0; x < n; ++x, bit += static_cast<uint64_t>(bits)) {
        // a pixel may straddle two bytes at 3, 5, 6 and 7 bits
        const uint32_t v = (src[x] & mask) << (16 - bits - (bit & 7));
        // v is a 16-bit window over two neighbouring bytes. At 3 bits the third pixel starts at
        // bit 6, so the value 5 is shifted left by 7 to 0x280: this byte takes 0x02 and the next
        // one 0x80.
        dst[bit >> 3] |= static_cast<uint8_t>(v >> 8);
        // The next byte is touched just when the pixel spills into it. At 4 bits a pixel starting
        // at bit 4 ends exactly at 8, so the last pixel of a row does not write behind dst.
        if ((bit & 7) + static_cast<uint64_t>(bits) > 8) dst[(bit >> 3) + 1] |= static_cast<uint8_t>(v);
    }
}

namespace {

// The state of this call: the page context's, or one of its own.
class StateHolder {
public:
    // Takes the state an earlier call left in the context, or allocates one and puts it there for
    // later calls. Get() returns null when the allocation failed, so callers test it before use.
    explicit StateHolder(FLTLOADCONTEXT *ctx) : m_ctx(ctx) {
        if (ctx && ctx->pFilterData) {
            m_st = static_cast<ParseState *>(ctx->pFilterData);
            return;
        }
        m_st = static_cast<ParseState *>(Y_OsAllocInit(sizeof(ParseState), 1));
        if (m_st && ctx) ctx->pFilterData = m_st;
    }
    // A state held by a context outlives this call. Without a context no other owner exists, so it
    // is freed here.
    ~StateHolder() {
        if (!m_ctx) Y_OsFree(m_st);
    }
    ParseState *Get() const { return m_st; }
    // A failed parse frees the state and clears the slot.
    void Drop() {
        // The slot is cleared along with the free, so that a later call with this context parses
        // again instead of picking up a dead pointer.
        if (m_ctx && m_ctx->pFilterData == m_st) m_ctx->pFilterData = nullptr;
        Y_OsFree(m_st);
        m_st = nullptr;
    }

private:
    FLTLOADCONTEXT *m_ctx;
    ParseState *m_st = nullptr;
};

// The depth is the larger of the two 3-bit table size fields, local and global, plus one. Fields
// of 2 and 7 give 8 bits, so indices into the bigger table fit.
int Bits(const ParseState &st) { return std::max(st.Descriptor[8] & 7, st.Header[10] & 7) + 1; }

void Fill(struct_file_information *fi, const ParseState &st, int total) {
    const uint32_t w = Le16(st.Descriptor + 4), h = Le16(st.Descriptor + 6);
    const int bits = Bits(st);
    fi->Format = FILE_GIF;
    fi->Width = static_cast<int32_t>(w);
    fi->Height = static_cast<int32_t>(h);
    fi->BitsPerPixel = bits;
    fi->ViewPerspective = TOP_LEFT;
    fi->Order = ORDER_RGB;
    fi->SizeMem = ImageBytes32(w, h, bits);
    std::memset(fi->Compression, 0, sizeof(fi->Compression));
    std::strcpy(fi->Compression, st.nPageKind == 1 ? "None" : "LZW");
    fi->PageNumber = st.nPage;
    if (total > 0) fi->TotalPages = total;
    fi->AnimationWidth = Le16(st.Header + 6);
    fi->AnimationHeight = Le16(st.Header + 8);
    if (st.bLooping) {
        fi->Flags |= FILEINFO_ANIMATION;
        fi->AnimationValue = Le16(st.Loop + 1);
    }
    if (st.Header[10] & 0x80) {
        fi->Flags |= kInfoBackground | kInfoGlobalPalette;
        std::memcpy(fi->Palette, st.Global, sizeof(fi->Palette));
        // The top byte 1 marks an index colour: background entry 5 becomes 0x1000005, not an RGB
        // value.
        fi->BackgroundColor = 0x1000000u | st.Header[11];
    }
    if (st.nPageKind == 0 && (st.Descriptor[8] & 0x40)) fi->Flags |= kInfoInterlaced;
}

// Sizes from the descriptor are checked before anything is sized from them.
// A text grid carries no pixel data, so a few bytes could ask for a page of
// any size: it must lie within the logical screen, as the format requires.
int CheckPage(const ParseState &st) {
    const uint32_t w = Le16(st.Descriptor + 4), h = Le16(st.Descriptor + 6);
    if (st.nPageKind == 1 && (w > Le16(st.Header + 6) || h > Le16(st.Header + 8))) return YX_ERR_FORMAT;
    return CheckImageSize(w, h, Bits(st));
}

// The image and text loaders both produce one byte per pixel; Deliver repacks that to the bitmap's
// depth for the read callback. Load must size packed before the first row, since Deliver does not
// grow it. The callback's result is passed back unchanged, and it is the loaders that decide
// whether to stop.
struct Delivery {
    FLTLOADPARAMS *p;
    std::vector<uint8_t> packed;
    // Packs one row of indices and hands it over with its flags.
    int Deliver(const uint8_t *indices, uint32_t w, int y, bool first, bool last) {
        struct_YORL_Bitmap *rb = p->pBitmap;
        const uint32_t n = std::min<uint32_t>(w, static_cast<uint32_t>(rb->nWidth));
        // When the page is narrower than the bitmap, PackIndices fills just the front of the row.
        // The clearing leaves index 0 in the rest instead of remains of the row before.
        std::fill(packed.begin(), packed.end(), 0);
        PackIndices(indices, packed.data(), n, rb->nBitsPerPixel);
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (first) flags |= READ_FIRST_ROW;
        if (last) flags |= READ_LAST_ROW;
        return p->pfnReadCallback(p->pFileInfo, rb, packed.data(), flags, y, 1, p->pUserData);
    }
};

// Stored row order of an interlaced image: four passes.
template <class F>
int ForPassRows(uint32_t h, F f) {
    // With 10 rows the passes visit 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
    static constexpr uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (uint32_t y = kStart[pass]; y < h; y += kStep[pass]) {
            const int status = f(y);
            if (status != YX_OK) return status;
        }
    return YX_OK;
}

// Decodes the LZW data and delivers it in one of three ways: directly when the rows are stored top
// to bottom, in pass order when bInterlacedRows is set, or gathered in memory and then sent top to
// bottom. The reader must stand behind the local colour table, where Load leaves it, because the
// decoder starts at that position.
int LoadImage(FLTLOADPARAMS *p, Reader &r, const ParseState &st, Delivery &d) {
    const uint32_t w = Le16(st.Descriptor + 4), h = std::min<uint32_t>(Le16(st.Descriptor + 6), static_cast<uint32_t>(p->pBitmap->nHeight));
    std::unique_ptr<LzwDecoder> dec(new (std::nothrow) LzwDecoder);
    std::vector<uint8_t> idx;
    try {
        idx.assign(4 * std::max<size_t>(w, static_cast<size_t>(p->pBitmap->nWidth)) + 4, 0);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    if (!dec) return YX_ERR_NO_MEMORY;
    int status = dec->Start(r);
    if (status != YX_OK) return status;
    const bool interlaced = (st.Descriptor[8] & 0x40) != 0;
    if (!interlaced) {
        for (uint32_t y = 0; y < h; ++y) {
            status = dec->Row(idx.data(), w);
            if (status != YX_OK) return status;
            status = d.Deliver(idx.data(), w, static_cast<int>(y), y == 0, y == h - 1);
            if (status != YX_OK) return status;
        }
    } else if (p->bInterlacedRows) {
        // rows go out in pass order
        uint32_t lastRow = 0;
        // A dry run finds the row that will arrive last, which has to carry READ_LAST_ROW. With 5
        // rows the order is 0, 4, 2, 1, 3, so that is row 3 and not row 4.
        ForPassRows(h, [&](uint32_t y) {
            lastRow = y;
            return YX_OK;
        });
        status = ForPassRows(h, [&](uint32_t y) {
            int s = dec->Row(idx.data(), w);
            if (s != YX_OK) return s;
            s = d.Deliver(idx.data(), w, static_cast<int>(y), y == 0, y == lastRow);
            // A callback result of 2 does not end the image here; passed on as it is, it would
            // make ForPassRows stop.
            return s == 2 ? YX_OK : s;
        });
        if (status != YX_OK) return status;
    } else {
        // collected, then delivered top to bottom
        std::vector<uint8_t> all;
        if (static_cast<uint64_t>(w) * h > kMaxImageBytes) return YX_ERR_NO_MEMORY;
        try {
            all.assign(static_cast<size_t>(w) * h, 0);
        } catch (const std::bad_alloc &) {
            return YX_ERR_NO_MEMORY;
        }
        // Rows are decoded in stored order but written at their final place, so the loop below can
        // read the buffer from front to back.
        status = ForPassRows(h, [&](uint32_t y) { return dec->Row(all.data() + static_cast<size_t>(y) * w, w); });
        if (status != YX_OK) return status;
        for (uint32_t y = 0; y < h; ++y) {
            status = d.Deliver(all.data() + static_cast<size_t>(y) * w, w, static_cast<int>(y), y == 0, y == h - 1);
            if (status != YX_OK) return status;
        }
    }
    return dec->Finish();
}

// GDI objects of one drawing, released on every path.
struct TextSurface {
    HBITMAP bm = nullptr;
    HDC dc = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldBm = nullptr, oldFont = nullptr;
    ~TextSurface() {
        // The former objects go back into the DC first, because a bitmap still selected into a DC
        // cannot be deleted.
        if (dc) {
            if (oldFont) SelectObject(dc, oldFont);
            if (oldBm) SelectObject(dc, oldBm);
            DeleteDC(dc);
        }
        if (font) DeleteObject(reinterpret_cast<HGDIOBJ>(font));
        if (bm) DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    }
};

// Joins the text sub-blocks, draws the characters white on black into a 1-bit bitmap of the grid's
// size, and maps set bits to the foreground index and clear bits to the background index. The
// sub-blocks are read through their zero-length end, which leaves the reader behind the page as
// Load expects.
int LoadText(FLTLOADPARAMS *p, Reader &r, const ParseState &st, Delivery &d) {
    std::string text;
    for (;;) {
        const int len = r.Byte();
        if (len < 0) return YX_ERR_READ;
        if (len == 0) break;
        const size_t at = text.size();
        text.resize(at + static_cast<size_t>(len));
        if (r.Read(&text[at], static_cast<size_t>(len)) != YX_OK) return YX_ERR_READ;
    }
    const uint8_t *th = st.TextHeader;
    const int gw = Le16(th + 4), gh = Le16(th + 6), cw = th[8], ch = th[9];
    const uint8_t fg = th[10], bg = th[11];
    TextSurface s;
    s.bm = CreateBitmap(gw, gh, 1, 1, nullptr); // cleared: black
    s.dc = CreateCompatibleDC(nullptr);
    s.font = CreateFontA(ch, cw, 0, 0, FW_NORMAL, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH, nullptr);
    // A missing font is accepted when a cell side is 0: nothing is drawn then and the page comes
    // out as plain background.
    if (!s.bm || !s.dc || (!s.font && cw > 0 && ch > 0)) return YX_ERR_NO_MEMORY;
    s.oldBm = SelectObject(s.dc, reinterpret_cast<HGDIOBJ>(s.bm));
    if (s.font) s.oldFont = SelectObject(s.dc, reinterpret_cast<HGDIOBJ>(s.font));
    if (!s.oldBm || (s.font && !s.oldFont)) return YX_ERR_NO_MEMORY;
    SetTextColor(s.dc, RGB(255, 255, 255));
    SetBkMode(s.dc, TRANSPARENT);
    if (cw > 0 && ch > 0) {
        const int cols = gw / cw, rows = gh / ch;
        size_t i = 0;
        for (int row = 0; row < rows && i < text.size(); ++row)
            for (int col = 0; col < cols && i < text.size(); ++col) {
                char c = text[i++];
                const auto u = static_cast<unsigned char>(c);
                if (u < 0x20 || u > 0xF7) c = ' ';
                // Characters are placed one by one so that each starts at its own cell, whatever
                // advance width the chosen font has.
                TextOutA(s.dc, col * cw, row * ch, &c, 1);
            }
    }
    // GetBitmapBits returns rows padded to 16 bits: a width of 17 gives 32 / 16 * 2 = 4 bytes.
    const size_t stride = static_cast<size_t>(gw + 15) / 16 * 2;
    std::vector<uint8_t> bits(stride * static_cast<size_t>(gh)), idx(static_cast<size_t>(gw));
    if (GetBitmapBits(s.bm, static_cast<LONG>(bits.size()), bits.data()) != static_cast<LONG>(bits.size()))
        return YX_ERR_NO_MEMORY;
    const int h = std::min(gh, p->pBitmap->nHeight);
    for (int y = 0; y < h; ++y) {
        const uint8_t *b = bits.data() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < gw; ++x) idx[static_cast<size_t>(x)] = ((b[x >> 3] >> (7 - (x & 7))) & 1) ? fg : bg;
        const int status = d.Deliver(idx.data(), static_cast<uint32_t>(gw), y, y == 0, y == h - 1);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}

// Playback fields from the page's graphic control block.
int ReadControl(Reader &r, const ParseState &st, struct_YORL_Bitmap *rb, int *pTransparent) {
    *pTransparent = -1;
    // An offset of 0 stands for a page without a control block; the bitmap then keeps the playback
    // fields it came with, and the transparent index stays -1.
    if (st.nControl == 0) return YX_OK;
    if (r.Seek(st.nControl) != YX_OK) return YX_ERR_READ;
    const int size = r.Byte();
    if (size < 0) return YX_ERR_READ;
    if (size != 4) return YX_ERR_FORMAT;
    uint8_t b[4];
    if (r.Read(b, 4) != YX_OK) return YX_ERR_READ;
    rb->uFlags = (b[0] & 1) ? (rb->uFlags | BITMAP_TRANSPARENCY) : (rb->uFlags & ~BITMAP_TRANSPARENCY);
    rb->uFlags = (b[0] & 2) ? (rb->uFlags | BITMAP_WAITUSERINPUT) : (rb->uFlags & ~BITMAP_WAITUSERINPUT);
    rb->crTransparency = 0x1000000u | b[3];
    rb->nDelay = 10 * Le16(b + 1);
    // A flag byte of 0x09 gives disposal method 2 with transparency on and no wait for input.
    rb->nDisposalMethod = (b[0] >> 2) & 7;
    if (b[0] & 1) *pTransparent = b[3];
    return YX_OK;
}

// Sets playback fields, position and palette on the bitmap before the first row goes out, then
// runs the loader for the page kind. The palette is the local table of an image page, else the
// global table, else a grey ramp over the bitmap's depth.
int Load(FLTLOADPARAMS *p, Reader &r, ParseState &st) {
    struct_YORL_Bitmap *rb = p->pBitmap;
    int transparent = -1;
    int status = ReadControl(r, st, rb, &transparent);
    if (status != YX_OK) return status;
    // ReadControl may have moved the reader to the control block, so it is set back to the data
    // behind the descriptor.
    if (r.Seek(st.nAfterDescriptor) != YX_OK) return YX_ERR_READ;
    RGBQUAD pal[256] = {};
    int n = 0;
    if (st.nPageKind == 0 && (st.Descriptor[8] & 0x80)) {
        n = 2 << (st.Descriptor[8] & 7);
        uint8_t rgb[768];
        if (r.Read(rgb, static_cast<size_t>(3 * n)) != YX_OK) return YX_ERR_READ;
        for (int i = 0; i < n; ++i) pal[i] = RGBQUAD{rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
    } else if (st.Header[10] & 0x80) {
        n = GlobalEntries(st.Header);
        std::memcpy(pal, st.Global, sizeof(RGBQUAD) * static_cast<size_t>(n));
    } else {
        n = 1 << rb->nBitsPerPixel;
        for (int i = 0; i < n; ++i) {
            const auto v = static_cast<uint8_t>(n > 1 ? i * 255 / (n - 1) : 0);
            pal[i] = RGBQUAD{v, v, v, 0};
        }
    }
    // The bitmap may be shallower than the table: at 4 bits a table of 256 entries is cut to 16. A
    // transparent index behind the cut is replaced by index 0; the -1 for no transparency does not
    // trigger this.
    n = std::min(n, 1 << rb->nBitsPerPixel);
    if (transparent >= n) rb->crTransparency = 0x1000000u;
    rb->nLeft = Le16(st.Descriptor);
    rb->nTop = Le16(st.Descriptor + 2);
    status = SetBitmapPalette(rb, pal, n);
    if (status != YX_OK) return status;
    rb->nViewPerspective = TOP_LEFT;
    rb->nOrder = ORDER_RGB;
    Delivery d{p, {}};
    try {
        d.packed.assign(static_cast<size_t>(std::max(rb->nBytesPerLine, 0)) + 8, 0);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    status = st.nPageKind == 1 ? LoadText(p, r, st, d) : LoadImage(p, r, st, d);
    if (status != YX_OK) return status;
    // Reached after a full load, when the reader stands where the page's data ended. fltInfo sets
    // this back to 0.
    st.nAfterPage = r.Tell();
    return YX_OK;
}

} // namespace

} // namespace yx::gif

using namespace yx::gif;
using namespace yx::flt;

// Returns 1 on success, 0 for unusable parameters and an error code otherwise. On success with a
// context the parsed state stays there, and fltLoad can use it without walking the file again. The
// file handle is the caller's and is not closed here.
extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    Reader r(p->hFile);
    r.Buffer(0x4000);
    FLTLOADCONTEXT *ctx = p->pLoadContext;
    int total = 0;
    if (ctx && (ctx->uContextFlags & LOADCONTEXT_COUNT_PAGES)) {
        // The count runs on a state of its own, so the walk to the end does not disturb the one
        // kept for the requested page.
        ParseState counting{};
        // every page is counted: a walk that stopped at some page number
        // would leave the total unknown
        const int status = FindPage(r, counting, INT_MAX, &total);
        if (status != YX_OK) return status;
    }
    StateHolder holder(ctx);
    ParseState *st = holder.Get();
    if (!st) return YX_ERR_NO_MEMORY;
    int status = FindPage(r, *st, p->LoadOptions.PageNumber, &total);
    if (status == YX_OK) status = CheckPage(*st);
    if (status != YX_OK) {
        holder.Drop();
        return status;
    }
    if (ctx && total > 0) ctx->nPageLimit = total;
    Fill(p->pFileInfo, *st, total);
    st->nAfterPage = 0;
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    const int target = p->pBitmap->nBitsPerPixel;
    if (target < 1 || target > 8) return YX_ERR_BPP;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Reader r(h);
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u);
    FLTLOADCONTEXT *ctx = p->pLoadContext;
    // This must be read before StateHolder is built, because its constructor fills an empty slot
    // and the state would look parsed. With a known state FindPage is skipped, so the page loaded
    // is the one the context describes, not the one in LoadOptions.
    const bool known = ctx && ctx->pFilterData;
    StateHolder holder(ctx);
    ParseState *st = holder.Get();
    if (!st) return YX_ERR_NO_MEMORY;
    int status = known ? YX_OK : FindPage(r, *st, p->LoadOptions.PageNumber, nullptr);
    if (status == YX_OK) status = CheckPage(*st);
    if (status != YX_OK) {
        holder.Drop();
        return status;
    }
    return Load(p, r, *st);
}

// Walks the blocks up to the wanted page and returns the last comment met before it. The position
// is not reset between pages, so page 2 without a comment of its own gets the one in front of page
// 1. A page number beyond the end yields the last comment in the file, and a file without comments
// gives 0.
extern "C" YX_EXPORT int fltComment(FLTCOMMENTPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (p->nIndex != CMNT_SZDESC) return 0;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Reader r(h);
    r.Buffer(0x4000);
    uint8_t header[13];
    if (r.Read(header, 13) != YX_OK) return YX_ERR_READ;
    if (std::memcmp(header, "GIF", 3) != 0) return YX_ERR_FORMAT;
    if (r.Skip(3 * GlobalEntries(header)) != YX_OK) return YX_ERR_READ;
    const int wanted = std::max(1, static_cast<int>(p->LoadOptions.PageNumber));
    int64_t comment = 0;
    int pages = 0;
    for (bool done = false; !done;) {
        const int intro = r.Byte();
        if (intro < 0) return YX_ERR_READ;
        if (intro == kTrailer || intro == 0) {
            if (pages == 0) return YX_ERR_FORMAT;
            break;
        }
        if (intro == kImage) {
            uint8_t d[9];
            if (r.Read(d, 9) != YX_OK) return YX_ERR_READ;
            if (++pages == wanted) break;
            const int local = (d[8] & 0x80) ? 2 << (d[8] & 7) : 0;
            // The extra byte is the LZW code size in front of the sub-blocks: a flag byte of 0x81
            // means 4 local entries, so 13 bytes are skipped.
            if (r.Skip(3 * local + 1) != YX_OK || SkipSubBlocks(r) != YX_OK) return YX_ERR_READ;
            continue;
        }
        if (intro != kExtension) return YX_ERR_FORMAT;
        const int label = r.Byte();
        if (label < 0) return YX_ERR_READ;
        // Remembers the first sub-block and reads it after the walk. Offset 0 can mean "none"
        // because the header lies there.
        if (label == kLabelComment) comment = r.Tell();
        if (label == kLabelText) {
            const int size = r.Byte();
            if (size < 0) return YX_ERR_READ;
            if (size != 12) return YX_ERR_FORMAT;
            if (r.Skip(12) != YX_OK) return YX_ERR_READ;
            if (++pages == wanted) break;
        }
        if (SkipSubBlocks(r) != YX_OK) return YX_ERR_READ;
    }
    if (comment == 0) return 0;
    if (r.Seek(comment) != YX_OK) return YX_ERR_READ;
    std::string text;
    for (;;) {
        const int len = r.Byte();
        if (len < 0) return YX_ERR_READ;
        if (len == 0) break;
        const size_t at = text.size();
        text.resize(at + static_cast<size_t>(len));
        if (r.Read(&text[at], static_cast<size_t>(len)) != YX_OK) return YX_ERR_READ;
    }
    if (p->pBuffer && p->nBufferSize > 0)
        std::memcpy(p->pBuffer, text.data(), std::min<size_t>(static_cast<size_t>(p->nBufferSize), text.size()));
    // The full length is returned even when the copy was cut or no buffer was given, so a caller
    // can ask for the size first. No terminating zero is added or counted.
    return static_cast<int>(std::min<size_t>(text.size(), INT32_MAX));
}
