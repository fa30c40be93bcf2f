// BMP, ICO and CUR: saving, run-length coding, pages of icon and cursor files.
#include "bmp_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::bmp {

using namespace yx::flt;

// Encodes one row of n bytes into out and returns the number of bytes written, ending with the
// end-of-line pair 0 0. Literal stretches and runs alternate until the row is used up. Example:
// the row 1 2 3 7 7 7 7 gives 0 3 1 2 3 0 (a literal of three with its pad byte), 4 7 (the run),
// then 0 0. The caller provides out; 2 * n + 2 bytes cover the worst case, since no literal or run
// takes more than twice its input.
size_t EncodeRle8(const uint8_t *row, size_t n, uint8_t *out) {
    size_t o = 0, i = 0;
    while (i < n) {
        // the literal stretch ends where four equal bytes begin
        size_t run = i;
        while (run + 3 < n && !(row[run] == row[run + 1] && row[run] == row[run + 2] && row[run] == row[run + 3]))
            ++run;
        // Fewer than four bytes are left, so no run can start any more and the rest of the row
        // becomes literal. A row of 5 5 5 is therefore stored as 0 3 5 5 5 0.
        if (run + 3 >= n) run = n;
        size_t lit = run - i;
        // After a zero byte the counts 0, 1 and 2 mean end of line, end of bitmap and delta, so a
        // literal block needs at least three bytes.
        while (lit >= 3) {
            // The count has to fit one byte. 254 rather than 255 keeps full blocks even, so that
            // only the last block of a stretch can need a pad byte: 300 literals split into 254
            // and 46.
            const size_t k = std::min<size_t>(lit, 254);
            out[o++] = 0;
            out[o++] = static_cast<uint8_t>(k);
            std::memcpy(out + o, row + i, k);
            o += k;
            // Literal blocks are padded to an even length; a reader skips this byte, and leaving
            // it out would shift all the codes after it.
            if (k & 1) out[o++] = 0;
            i += k;
            lit -= k;
        }
        // One or two leftover bytes are too short for a literal block and go out as runs of length
        // one, two bytes of output for each.
        while (lit > 0) {
            out[o++] = 1;
            out[o++] = row[i++];
            --lit;
        }
        if (i >= n) break;
        // The scan above stopped at four equal bytes, so the run starts from that length and is
        // only extended here.
        size_t len = 4;
        while (i + len < n && row[i + len] == row[i]) ++len;
        const uint8_t v = row[i];
        i += len;
        // Runs longer than the one-byte count are split: 600 equal bytes become 255, 255 and 90.
        while (len > 0) {
            const size_t k = std::min<size_t>(len, 255);
            out[o++] = static_cast<uint8_t>(k);
            out[o++] = v;
            len -= k;
        }
    }
    out[o++] = 0;
    out[o++] = 0;
    return o;
}

// The same scheme for 4-bit rows, where a byte of row holds two pixels and n counts bytes. Counts
// in the stream are pixels, hence the doubling. Two equal bytes, four pixels, are enough to end a
// literal here. Example: 12 12 12 34 in hex becomes 6 12 (six pixels), 2 34 (two pixels), then 0
// 0.
size_t EncodeRle4(const uint8_t *row, size_t n, uint8_t *out) {
    size_t o = 0, i = 0;
    while (i < n) {
        size_t run = i;
        while (run + 1 < n && row[run] != row[run + 1]) ++run;
        if (run + 1 >= n) run = n;
        size_t lit = run - i;
        while (lit >= 2) {
            // 127 bytes are 254 pixels, the largest even number the one-byte count can hold.
            const size_t k = std::min<size_t>(lit, 127);
            out[o++] = 0;
            out[o++] = static_cast<uint8_t>(2 * k);
            std::memcpy(out + o, row + i, k);
            o += k;
            // The pad depends on the number of bytes stored, not of pixels: three bytes are six
            // pixels and still need one.
            if (k & 1) out[o++] = 0;
            i += k;
            lit -= k;
        }
        // A single byte would be a literal of two pixels, and 0 2 is the delta code. A run of two
        // pixels writes the same pair, because a 4-bit run alternates between the two halves of
        // its byte.
        if (lit == 1) {
            out[o++] = 2;
            out[o++] = row[i++];
        }
        if (i >= n) break;
        size_t len = 2;
        while (i + len < n && row[i + len] == row[i]) ++len;
        const uint8_t v = row[i];
        i += len;
        while (len > 0) {
            const size_t k = std::min<size_t>(len, 127);
            out[o++] = static_cast<uint8_t>(2 * k);
            out[o++] = v;
            len -= k;
        }
    }
    out[o++] = 0;
    out[o++] = 0;
    return o;
}

namespace {

enum Kind { kWindows, kWindowsRle, kOs2, kOs2v2, kIcon };

// Everything one save holds; released on every path.
struct Save {
    // Borrowed from the caller; the destructor still uses it to end the rows, so it must outlive
    // this object.
    FLTSAVEPARAMS *p;
    // A working copy, taken in the constructor and passed by address to the row functions. Changes
    // to p->uFlags made after construction are not seen here.
    uint32_t flags;
    struct_YORL_Bitmap *rows = nullptr;
    uint8_t *buffer = nullptr;
    void *state = nullptr;
    bool started = false;
    struct_YORL_Bitmap mask{};
    bool haveMask = false;
    uint8_t *work = nullptr;

    explicit Save(FLTSAVEPARAMS *pp) : p(pp), flags(pp->uFlags) {}
    ~Save() {
        if (haveMask) Y_FreeBitmap(&mask);
        Y_OsFree(work);
        if (started) p->pfnEndRows(p->pBitmap, &rows, &flags, &buffer, &state);
    }
    int Start() {
        // Set before the call, so the destructor calls pfnEndRows even when starting the rows
        // failed part of the way.
        started = true;
        const int status = p->pfnStartRows(p->pBitmap, &rows, p->nBitsPerPixel, &flags, &buffer, 1,
                                           p->pfnSaveCallback, p->pUserData, &state);
        if (status < 1) return status == 0 ? 0 : status;
        return YX_OK;
    }
    int Row(int y) {
        return p->pfnGetRows(p->pBitmap, rows, buffer, y, 1, flags, p->pfnSaveCallback, p->pUserData, state);
    }
    // The converted palette: entries and their count (2^bits).
    int Palette(RGBQUAD *pal) {
        const int n = p->nBitsPerPixel <= 8 ? 1 << p->nBitsPerPixel : 0;
        // pal must have room for 256 entries, whatever the bit depth. Clearing them first leaves
        // black entries when neither a palette handle nor a row state supplies colours.
        std::memset(pal, 0, sizeof(RGBQUAD) * 256);
        if (n == 0) return 0;
        if (rows->hPalette) Y_GetPaletteEntries(rows->hPalette, 0, n, pal);
        else if (state) std::memcpy(pal, static_cast<YorlSaveRowState *>(state)->Palette, sizeof(RGBQUAD) * n);
        return n;
    }
    // Fills mask for an icon: first from the display library's region, when the table has that
    // entry and the call succeeds, otherwise as a uniform 1-bit bitmap of the source's size and
    // orientation. haveMask is set on both ways out, which hands the bitmap to the destructor.
    int MakeMask(const YorlDispatchTable &disp) {
        auto create = reinterpret_cast<CreateMaskProc>(reinterpret_cast<void *>(disp.pfnCreateMaskFromBitmapRgn));
        struct_YORL_Bitmap *src = p->pBitmap;
        if (create && create(src, &mask) == YX_OK) {
            haveMask = true;
            return YX_OK;
        }
        RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        if (Y_CreateBitmap(&mask, ALLOC_MAPPED, src->nWidth, src->nHeight, 1, ORDER_RGB, bw,
                           src->nViewPerspective, nullptr, 0) != YX_OK)
            return YX_ERR_NO_MEMORY;
        haveMask = true;
        Y_FillBitmap(&mask, 0x01000001u);
        return YX_OK;
    }
};

bool BottomUpSource(const struct_YORL_Bitmap *b) { return b->nViewPerspective == BOTTOM_LEFT; }

// The 40-byte header of an icon image and of Windows files.
void InfoHeader40(uint8_t *h, int32_t w, int32_t hgt, int bits, uint32_t comp, uint32_t imageSize, uint32_t xr,
                  uint32_t yr) {
    // The fields not set below stay zero. Among them is the count of colours used, where zero
    // stands for the full 2^bits palette, the number of entries Palette returns.
    std::memset(h, 0, 40);
    PutLe32(h, 40);
    PutLe32(h + 4, static_cast<uint32_t>(w));
    PutLe32(h + 8, static_cast<uint32_t>(hgt));
    PutLe16(h + 12, 1);
    PutLe16(h + 14, static_cast<uint32_t>(bits));
    PutLe32(h + 16, comp);
    PutLe32(h + 20, imageSize);
    PutLe32(h + 24, xr);
    PutLe32(h + 28, yr);
}

int WritePalette(Writer &w, const RGBQUAD *pal, int n, bool three) {
    // Room for 256 entries of four bytes, so n must not exceed 256. With n of 0, above 8 bits,
    // nothing is added to the file.
    uint8_t raw[1024];
    const int size = three ? 3 : 4;
    for (int i = 0; i < n; ++i) {
        raw[i * size] = pal[i].rgbBlue;
        raw[i * size + 1] = pal[i].rgbGreen;
        raw[i * size + 2] = pal[i].rgbRed;
        if (!three) raw[i * size + 3] = 0;
    }
    return w.Write(raw, static_cast<size_t>(n) * size);
}

// Colour rows then the inverted mask rows of one icon image, bottom-up.
int WriteIconRows(Save &s, Writer &w) {
    const int h = s.rows->nHeight;
    const bool up = BottomUpSource(s.p->pBitmap);
    const uint32_t bpl = static_cast<uint32_t>(s.rows->nBytesPerLine);
    for (int i = 0; i < h; ++i) {
        // The file wants the bottom row first. A bottom-up source already has it as row 0; for a
        // top-down one of three rows the order is 2, 1, 0. SaveNew uses the same rule.
        int status = s.Row(up ? i : h - 1 - i);
        if (status != YX_OK) return status;
        status = w.Write(s.buffer, bpl);
        if (status != YX_OK) return status;
    }
    const uint32_t mbpl = static_cast<uint32_t>(PaddedRowBytes(static_cast<uint64_t>(s.mask.nWidth), 1));
    s.work = static_cast<uint8_t *>(Y_OsAllocInit(mbpl + 8, 1));
    if (!s.work) return YX_ERR_NO_MEMORY;
    const bool maskUp = BottomUpSource(&s.mask);
    Y_AccessBitmap(&s.mask);
    int status = YX_OK;
    // A failed write ends the loop through its condition instead of returning, so that
    // Y_ReleaseBitmap still matches the Y_AccessBitmap above.
    for (int i = 0; i < h && status == YX_OK; ++i) {
        std::memset(s.work, 0, mbpl);
        Y_GetBitmapRow(&s.mask, s.work, maskUp ? i : h - 1 - i, mbpl);
        // In the file a set mask bit means transparent, the opposite of the mask held in memory.
        InvertBytes(s.work, mbpl);
        status = w.Write(s.work, mbpl);
    }
    Y_ReleaseBitmap(&s.mask);
    return status;
}

// Size of header, palette, colour rows and mask rows together, as the directory entry states it. A
// 32 x 32 image at 24 bits has (4 + 96) * 32 + 40 = 3240 bytes. It has to agree with what
// WriteIconImage writes.
int IconImageBytes(const Save &s, int nPal) {
    const uint32_t mbpl = static_cast<uint32_t>(PaddedRowBytes(static_cast<uint64_t>(s.rows->nWidth), 1));
    return static_cast<int>((mbpl + static_cast<uint32_t>(s.rows->nBytesPerLine)) * s.rows->nHeight + 40 + 4 * nPal);
}

// Fills a 16-byte directory entry. Width and height are single bytes, which works because fltSave
// refuses sizes above 255. Bytes 4 to 7 stay zero, so a cursor's hot spot is its top left corner.
void IconEntry(uint8_t *e, const Save &s, int nPal, uint32_t offset) {
    std::memset(e, 0, 16);
    e[0] = static_cast<uint8_t>(s.rows->nWidth);
    e[1] = static_cast<uint8_t>(s.rows->nHeight);
    // The colour count is 2 at 1 bit and 16 at 4 bits; 256 does not fit the byte, so deeper images
    // store 0.
    e[2] = static_cast<uint8_t>(s.p->nBitsPerPixel >= 8 ? 0 : 1 << s.p->nBitsPerPixel);
    PutLe32(e + 8, static_cast<uint32_t>(IconImageBytes(s, nPal)));
    PutLe32(e + 12, offset);
}

int WriteIconImage(Save &s, Writer &w, const RGBQUAD *pal, int nPal) {
    uint8_t h[40];
    // Icon headers give twice the real height because they count the colour rows and the mask
    // rows; the image size passed here covers the colour rows alone.
    InfoHeader40(h, s.rows->nWidth, 2 * s.rows->nHeight, s.p->nBitsPerPixel, 0,
                 static_cast<uint32_t>(s.rows->nBytesPerLine) * static_cast<uint32_t>(s.rows->nHeight), 0, 0);
    int status = w.Write(h, 40);
    if (status == YX_OK) status = WritePalette(w, pal, nPal, false);
    if (status == YX_OK) status = WriteIconRows(s, w);
    return status;
}

// Offers the page to an existing icon or cursor file: -14 when there is none.
int AddIconPage(Save &s, const YorlDispatchTable &disp, int type) {
    FLTSAVEPARAMS *p = s.p;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenEdit, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    uint8_t dir[6];
    if (ReadAt(fh, 0, dir, 6) != YX_OK || Le16(dir) != 0 || Le16(dir + 2) != static_cast<uint32_t>(type) ||
        Le16(dir + 4) == 0)
        return -14; // not an icon file of this kind: written anew
    const int count = Le16(dir + 4);
    const uint32_t opt = p->SaveOptions.Flags;
    int page = p->SaveOptions.PageNumber;
    // The page is inserted when appending, when the insert option is set, or when neither option
    // is set and a page above 1 is asked for. In the remaining cases an existing page is replaced.
    const bool insert = (p->uFlags & SAVE_APPEND_PAGE) ||
                        (!(opt & (SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE)) && page > 1) ||
                        (opt & SAVEFILEOPTION_INSERTPAGE);
    if (p->uFlags & SAVE_APPEND_PAGE) page = count + 1; // appending adds at the end, whatever the page
    else if (page != -1 && count >= page) page = page < 1 ? 1 : page;
    else page = insert ? count + 1 : count;
    // The directory keeps the number of pages in 16 bits, so a full one cannot take another entry.
    if (insert && count >= 0xFFFF) return YX_ERR_RANGE;

    // The rows are started only after the file has proved to be a matching icon file; every -14
    // above leaves before this, with nothing converted yet.
    int status = s.Start();
    if (status != YX_OK) return status;
    if (s.MakeMask(disp) != YX_OK) return YX_ERR_NO_MEMORY;
    RGBQUAD pal[256];
    const int nPal = s.Palette(pal);

    // Six bytes of directory header plus 16 for each earlier entry: page 1 is at 6, page 3 at 38.
    const int32_t entryAt = 16 * page - 10;
    if (insert) {
        // Opens a 16-byte gap for the new entry by moving the later entries and all image data
        // towards the end.
        status = ShiftFileData(fh, entryAt, entryAt + 16);
        if (status != YX_OK) return status == YX_ERR_WRITE ? YX_ERR_WRITE : status;
        // All images now lie 16 bytes further on, so every old entry's offset grows by 16,
        // including entries in front of the gap. The new entry's place is skipped, as it is filled
        // below.
        for (int i = 1; i <= count + 1; ++i) {
            if (i == page) continue;
            uint8_t off[4];
            const int64_t at = 16 * int64_t{i} - 10 + 12;
            if (ReadAt(fh, at, off, 4) != YX_OK) return YX_ERR_READ;
            PutLe32(off, Le32(off) + 16);
            if (Y_RedirectedSeek(fh, static_cast<int32_t>(at), 0) != at || Y_RedirectedWrite(fh, off, 4) != 4)
                return YX_ERR_WRITE;
        }
        PutLe16(dir + 4, static_cast<uint32_t>(count + 1));
        if (Y_RedirectedSeek(fh, 0, 0) != 0 || Y_RedirectedWrite(fh, dir, 6) != 6) return YX_ERR_WRITE;
    }
    // Measured after the shift, since the new image goes behind everything else. When a page is
    // replaced its entry is pointed here too, and the old image's bytes stay in the file.
    const int32_t end = Y_RedirectedSeek(fh, 0, 2);
    if (end < 0) return YX_ERR_SEEK;
    uint8_t entry[16];
    IconEntry(entry, s, nPal, static_cast<uint32_t>(end));
    if (Y_RedirectedSeek(fh, entryAt, 0) != entryAt || Y_RedirectedWrite(fh, entry, 16) != 16) return YX_ERR_WRITE;
    // Writing the entry moved the file position into the directory; the image must start at the
    // offset just recorded.
    if (Y_RedirectedSeek(fh, end, 0) != end) return YX_ERR_SEEK;
    Writer w(fh);
    if (w.Start() != YX_OK) return YX_ERR_NO_MEMORY;
    status = WriteIconImage(s, w, pal, nPal);
    if (status == YX_OK) status = w.Flush();
    return status;
}

int SaveNew(Save &s, const YorlDispatchTable &disp, Kind kind, int format) {
    FLTSAVEPARAMS *p = s.p;
    const int bits = p->nBitsPerPixel;
    // Starting the rows and checking the total size come before the file is opened, so a failure
    // in either leaves the target file alone.
    int status = s.Start();
    if (status != YX_OK) return status;
    if (kind == kIcon && s.MakeMask(disp) != YX_OK) return YX_ERR_NO_MEMORY;
    RGBQUAD pal[256];
    const int nPal = s.Palette(pal);
    const int32_t w = s.rows->nWidth, h = s.rows->nHeight;
    const uint32_t bpl = static_cast<uint32_t>(s.rows->nBytesPerLine);
    const uint64_t image64 = uint64_t{bpl} * static_cast<uint32_t>(h);
    // The 2048 bytes leave room for the largest headers and palette, 14 + 64 + 1024 = 1102, so the
    // file size stays within a signed 32-bit number.
    if (image64 > 0x7FFFFFFFu - 2048) return YX_ERR_RANGE;
    const uint32_t image = static_cast<uint32_t>(image64);
    const uint32_t xr = s.rows->nXResolution > 0 ? DpiToPpm(s.rows->nXResolution) : 0;
    const uint32_t yr = s.rows->nYResolution > 0 ? DpiToPpm(s.rows->nYResolution) : 0;

    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    Writer out(fh);
    if (out.Start() != YX_OK) return YX_ERR_NO_MEMORY;

    uint8_t hd[14 + 64] = {};
    if (kind == kIcon) {
        PutLe16(hd + 2, format == FILE_WIN_ICO ? 1 : 2);
        PutLe16(hd + 4, 1);
        // The only image starts right after the 6-byte directory header and its one 16-byte entry,
        // at 22.
        IconEntry(hd + 6, s, nPal, 22);
        status = out.Write(hd, 22);
        if (status == YX_OK) status = WriteIconImage(s, out, pal, nPal);
        if (status == YX_OK) status = out.Flush();
        return status;
    }
    const uint32_t headerSize = kind == kOs2 ? 12 : kind == kOs2v2 ? 64 : 40;
    const uint32_t palBytes = static_cast<uint32_t>(nPal) * (kind == kOs2 ? 3 : 4);
    // Where the pixels start: 14 + 40 + 1024 = 1078 for a Windows file at 8 bits, 14 + 12 + 768 =
    // 794 for the 12-byte OS/2 header with its three-byte entries.
    const uint32_t offset = 14 + headerSize + palBytes;
    hd[0] = 'B';
    hd[1] = 'M';
    PutLe32(hd + 2, offset + image);
    PutLe32(hd + 10, offset);
    uint8_t *ih = hd + 14;
    if (kind == kOs2) {
        if (w > 0xFFFF || h > 0xFFFF) return YX_ERR_RANGE;
        PutLe32(ih, 12);
        PutLe16(ih + 4, static_cast<uint32_t>(w));
        PutLe16(ih + 6, static_cast<uint32_t>(h));
        PutLe16(ih + 8, 1);
        PutLe16(ih + 10, static_cast<uint32_t>(bits));
    } else {
        const uint32_t comp = kind == kWindowsRle ? (bits == 8 ? kRle8 : kRle4) : kRgb;
        InfoHeader40(ih, w, h, bits, comp, image, xr, yr);
        // The 64-byte header begins with the same fields as the 40-byte one; only its size
        // differs, and the 24 extra bytes are already zero.
        if (kind == kOs2v2) PutLe32(ih, 64);
    }
    status = out.Write(hd, 14 + headerSize);
    if (status == YX_OK) status = WritePalette(out, pal, nPal, kind == kOs2);
    if (status != YX_OK) return status;

    const bool up = BottomUpSource(p->pBitmap);
    if (kind == kWindowsRle) {
        // Twice the row plus 64 covers the worst row of either encoder, 2 * n + 2 bytes.
        s.work = static_cast<uint8_t *>(Y_OsAlloc(2 * bpl + 64));
        if (!s.work) return YX_ERR_NO_MEMORY;
    }
    // The encoders get the row without its alignment padding, which they would otherwise store as
    // extra pixels. Plain rows are written with it.
    const size_t rowBytes = kind == kWindowsRle ? PackedRowBytes(static_cast<uint64_t>(w), static_cast<uint64_t>(bits))
                                                : bpl;
    for (int i = 0; i < h; ++i) {
        status = s.Row(up ? i : h - 1 - i);
        if (status != YX_OK) return status;
        if (kind == kWindowsRle) {
            const size_t n = bits == 8 ? EncodeRle8(s.buffer, rowBytes, s.work) : EncodeRle4(s.buffer, rowBytes, s.work);
            status = out.Write(s.work, n);
        } else {
            status = out.Write(s.buffer, bpl);
        }
        if (status != YX_OK) return status;
    }
    if (kind == kWindowsRle) {
        const uint8_t eob[2] = {0, 1};
        status = out.Write(eob, 2);
        if (status != YX_OK) return status;
        // The length of the coded data is known only now. The file size at 2 and the image size at
        // 34 were first written for uncompressed rows and are replaced here; the second leaves out
        // the 54 header bytes and the four-byte palette entries.
        const int64_t size = out.Tell();
        uint8_t v[4];
        PutLe32(v, static_cast<uint32_t>(size));
        status = out.WriteAt(2, v, 4);
        PutLe32(v, static_cast<uint32_t>(size - 54 - 4 * (1 << bits)));
        if (status == YX_OK) status = out.WriteAt(34, v, 4);
        if (status != YX_OK) return status;
    }
    return out.Flush();
}

} // namespace

} // namespace yx::bmp

using namespace yx::bmp;

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    const YorlDispatchTable disp = FetchDisplayTable();
    int format = p->nFormat;
    const int bits = p->nBitsPerPixel;
    const bool icon = format == FILE_WIN_ICO || format == FILE_WIN_CUR;
    if (icon) {
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return YX_ERR_BPP;
        if (p->pBitmap->nWidth > 255 || p->pBitmap->nHeight > 255 || p->pBitmap->nWidth < 1 ||
            p->pBitmap->nHeight < 1)
            return YX_ERR_RANGE;
    } else {
        const bool ok = bits == 1 || bits == 4 || bits == 8 || bits == 24 ||
                        ((bits == 16 || bits == 32) && format == FILE_BMP);
        if (!ok) return YX_ERR_BPP;
    }
    // Must follow the depth check. Run-length at 1 or 24 bits turns into a plain file, while 16
    // and 32 bits have already been refused because the format was not FILE_BMP.
    if (format == FILE_BMP_RLE && bits != 4 && bits != 8) format = FILE_BMP;
    // Must come before a Save is constructed, because its constructor copies these flags.
    if (bits > 8) p->uFlags |= SAVE_ORDER_BGR;
    const Kind kind = format == FILE_BMP         ? kWindows
                      : format == FILE_BMP_RLE   ? kWindowsRle
                      : format == FILE_OS2       ? kOs2
                      : icon                     ? kIcon
                                                 : kOs2v2;
    // The inner block ends the first Save before a second one is made for the same parameters. -14
    // means there was no icon file to extend, and the image is then written as a new file; other
    // results are final.
    if (icon) {
        Save s(p);
        const int status = AddIconPage(s, disp, format == FILE_WIN_ICO ? 1 : 2);
        if (status != -14) return status;
    }
    Save s(p);
    return SaveNew(s, disp, kind, format);
}
