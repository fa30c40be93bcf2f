// IFF: saving ILBM forms (alone, or as pages of a CAT) and deleting pages.
#include "iff_internal.h"
#include "save_session.h"

#include <cstring>
#include <algorithm>
#include <numeric>

namespace yx::iff {

using namespace yx::flt;

// Walks the row with e as the next byte to code, choosing at each turn a run (two equal bytes
// ahead) or a literal. Two equal bytes are enough for a run, except where they close the row and
// fit into the literal before them. Packets hold at most 128 bytes.
size_t EncodeRow(const uint8_t *s, size_t n, uint8_t *out) {
    size_t o = 0, e = 0;
    while (n > 1 && e < n - 1) {
        const size_t start = e;
        if (s[e] == s[e + 1]) {
            size_t k = 1;
            while (k < 128 && e + k < n && s[e + k] == s[e]) ++k;
            e += k;
            // a last byte left alone joins the run when it can
            if (e == n - 1 && s[e] == s[start] && k < 128) {
                ++k;
                ++e;
            }
            // A run of 2 is coded 0xFF, one of 128 is 0x81; k stays between 2 and 128, so the code
            // cannot become 0x80.
            out[o++] = static_cast<uint8_t>(257 - k);
            out[o++] = s[start];
            continue;
        }
        size_t len = 0;
        // Takes at least one byte, since equal neighbours went to the run branch. It stops at 127
        // to leave room for the row's last byte: 1, 2, 3, 4 gives len 3, then 4, coded 0x03.
        while (e < n - 1 && len < 127 && s[e] != s[e + 1]) {
            ++e;
            ++len;
        }
        // the row's last byte, or a closing pair, joins the literal
        if (e == n - 1 && len < 128) {
            ++e;
            ++len;
        } else if (e == n - 2 && len + 2 <= 128) {
            e += 2;
            len += 2;
        }
        out[o++] = static_cast<uint8_t>(len - 1);
        std::memcpy(out + o, s + start, len);
        o += len;
    }
    // A byte is left here after a run or when n is 1: 1, 1, 1, 2 gives 0xFE 1 and then 0x00 2.
    if (e == n - 1) {
        out[o++] = 0;
        out[o++] = s[e];
    }
    return o;
}

namespace {

void PutBe16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void PutBe32(uint8_t *p, uint32_t v) {
    PutBe16(p, v >> 16);
    PutBe16(p + 2, v);
}

// Leaves the file position behind the field. An offset that does not fit a signed 32-bit value
// differs from what the seek answers and ends as a seek error.
int WriteBe32At(YFILE h, int64_t at, uint32_t v) {
    uint8_t b[4];
    PutBe32(b, v);
    if (Y_RedirectedSeek(h, static_cast<int32_t>(at), 0) != at) return YX_ERR_SEEK;
    return Y_RedirectedWrite(h, b, 4) == 4 ? YX_OK : YX_ERR_WRITE;
}

// Ends the file at a position.
int Truncate(YFILE h, int64_t at) {
    if (Y_RedirectedSeek(h, static_cast<int32_t>(at), 0) != at) return YX_ERR_SEEK;
    Y_RedirectedWrite(h, nullptr, 0);
    return YX_OK;
}

// The CAT's size from the file's end.
int UpdateCatSize(YFILE h) {
    // The stored size leaves out the id and the size field itself: a file of 12 bytes stores 4. An
    // end below 12 cannot hold the header and is refused before anything is written.
    const int32_t end = Y_RedirectedSeek(h, 0, 2);
    if (end < 12) return YX_ERR_SEEK;
    return WriteBe32At(h, 4, static_cast<uint32_t>(end - 8));
}

// Removes the form of a span: what follows moves down and the file ends behind it.
int RemoveForm(YFILE h, const FormSpan &f, int64_t fileSize) {
    // The last form is cut off; otherwise, with a form of 100 bytes at 12, the data from 112 on
    // move to 12. The CAT's size is not touched here, so callers have to bring it up to date.
    if (f.nOffset + f.nSize >= fileSize) return Truncate(h, f.nOffset);
    return ShiftFileData(h, static_cast<int32_t>(f.nOffset + f.nSize), static_cast<int32_t>(f.nOffset));
}

// A file's forms, allocated: the count (spans in *pp) or a status.
int Forms(YFILE h, FormSpan **pp, int64_t *pSize) {
    *pp = nullptr;
    // The first pass just counts, the second fills an array of that size. With no forms or an
    // error *pp stays null; otherwise the caller owns the array and holds it in a SpanList.
    const int count = ListForms(h, nullptr, 0, pSize);
    if (count <= 0) return count;
    *pp = static_cast<FormSpan *>(Y_OsAlloc(static_cast<uint32_t>(sizeof(FormSpan)) * static_cast<uint32_t>(count)));
    if (!*pp) return YX_ERR_NO_MEMORY;
    return ListForms(h, *pp, count, pSize);
}

struct SpanList {
    FormSpan *p = nullptr;
    ~SpanList() { Y_OsFree(p); }
};

// Moves the form appended at the end to page `page` (1-based, within the
// existing forms), replacing that page's form when asked.
int PlacePage(YFILE h, int page, bool replace) {
    SpanList list;
    int64_t size = 0;
    int count = Forms(h, &list.p, &size);
    if (count < 0) return count;
    if (count < 2) return YX_OK;
    FormSpan added = list.p[count - 1];
    int k = page < 1 ? 1 : page;
    if (replace) {
        if (k > count - 1) k = count - 1;
        const FormSpan old = list.p[k - 1];
        const int status = RemoveForm(h, old, size);
        if (status != YX_OK) return status;
        added.nOffset -= old.nSize;
        --count;
        if (k == count) return UpdateCatSize(h); // the new form already sits there
    } else if (k >= count) {
        return YX_OK;
    }
    // After a replacement this offset, taken before the removal, is where the form behind the old
    // one now starts, so the list need not be read again.
    const int64_t target = list.p[k - 1].nOffset;
    // open a gap there, copy the form into it and drop the appended copy
    int status = ShiftFileData(h, static_cast<int32_t>(target), static_cast<int32_t>(target + added.nSize));
    if (status != YX_OK) return status;
    // The gap moved the appended copy up by its own size. With forms at 12 (100 bytes) and 112
    // (60) and the new one at 172 (40), inserting at page 1 reads from 212, fills 12 to 51 and
    // then cuts the file at 212.
    const int64_t from = added.nOffset + added.nSize;
    uint8_t piece[1024];
    for (int64_t done = 0; done < added.nSize;) {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(sizeof(piece), added.nSize - done));
        status = ReadAt(h, from + done, piece, n);
        if (status != YX_OK) return status;
        // The read was made elsewhere in the file, so the position has to be set anew before each
        // write.
        if (Y_RedirectedSeek(h, static_cast<int32_t>(target + done), 0) != target + done) return YX_ERR_SEEK;
        if (Y_RedirectedWrite(h, piece, n) != static_cast<int>(n)) return YX_ERR_WRITE;
        done += n;
    }
    status = Truncate(h, from);
    return status == YX_OK ? UpdateCatSize(h) : status;
}

// Reads pixel x of a row of `bits` bits per pixel (any of 1 to 8).
inline uint32_t Pixel(const uint8_t *row, int x, int bits) {
    if (bits == 8) return row[x];
    // Bits run on across bytes, most significant first: at 5 bits pixel 1 takes the last three
    // bits of byte 0 and the first two of byte 1.
    uint32_t v = 0;
    const uint64_t bit = static_cast<uint64_t>(x) * static_cast<uint64_t>(bits);
    for (int i = 0; i < bits; ++i) {
        const uint64_t at = bit + static_cast<uint64_t>(i);
        v = (v << 1) | ((row[at >> 3] >> (7 - (at & 7))) & 1u);
    }
    return v;
}

// The reverse of PlanesToPixels: bit k of a pixel goes to plane k. All planes are cleared first,
// since just the set bits are written, and that also zeroes the padding.
void PixelsToPlanes(const uint8_t *row, int width, int bits, size_t planeRow, uint8_t *out) {
    std::memset(out, 0, planeRow * static_cast<size_t>(bits));
    for (int x = 0; x < width; ++x) {
        uint32_t v;
        // Red forms the low 8 bits and so planes 0 to 7. This relies on rows in blue, green, red
        // order, for which fltSave sets SAVE_ORDER_BGR.
        if (bits == 24) v = row[3 * x + 2] | (row[3 * x + 1] << 8) | (static_cast<uint32_t>(row[3 * x]) << 16);
        else v = Pixel(row, x, bits);
        const size_t byte = static_cast<size_t>(x) >> 3;
        const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
        for (int k = 0; v; ++k, v >>= 1)
            if (v & 1) out[k * planeRow + byte] |= mask;
    }
}

} // namespace
} // namespace yx::iff

using namespace yx::iff;
using namespace yx::flt;

// Writes the form at the end of a CAT or as a file of its own, with the sizes left 0 until the
// rows are coded and their length is known. A page to insert or replace is appended first and
// moved afterwards by PlacePage.
extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    const int bits = p->nBitsPerPixel;
    if (!((bits >= 1 && bits <= 8) || bits == 24)) return YX_ERR_BPP;
    const int format = p->nFormat;
    if (format != FILE_IFF_ILBM && format != FILE_IFF_CAT) return YX_ERR_NOT_AVAILABLE;
    const int w = p->pBitmap->nWidth, h = p->pBitmap->nHeight;
    // the header's fields are 16-bit
    if (w < 1 || h < 1 || w > kMaxWriteSize || h > kMaxWriteSize) return YX_ERR_RANGE;

    SaveSession s(p);
    if (bits == 24) s.Flags() |= SAVE_ORDER_BGR;
    int status = s.Start(bits);
    if (status < 1) return status;

    YFILE fh = -1;
    if (format == FILE_IFF_CAT) {
        fh = Y_RedirectedOpen(p->pszFile, kOpenEdit, Y_S_IWRITE);
        if (fh >= 0) {
            uint8_t id[4];
            const int32_t end = Y_RedirectedSeek(fh, 0, 2);
            if (end != 0 && (ReadAt(fh, 0, id, 4) != YX_OK || !Is(id, "CAT "))) {
                Y_RedirectedClose(fh);
                return YX_ERR_FORMAT;
            }
            if (end == 0) {
                Y_RedirectedClose(fh);
                fh = -1;
            }
        }
    }
    const bool fresh = fh < 0;
    if (fresh) fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    int64_t base = 0;
    if (format == FILE_IFF_CAT) {
        if (fresh) {
            const uint8_t cat[12] = {'C', 'A', 'T', ' ', 0, 0, 0, 0, 'I', 'L', 'B', 'M'};
            if (Y_RedirectedWrite(fh, cat, 12) != 12) return YX_ERR_WRITE;
        }
        base = Y_RedirectedSeek(fh, 0, 2);
        if (base < 12) return YX_ERR_SEEK;
    }

    const size_t planeRow = ((static_cast<size_t>(w) + 15) / 16) * 2;
    const size_t rowBytes = planeRow * static_cast<size_t>(bits);
    auto *planes = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(rowBytes + 16)));
    // A plane row has at least 2 bytes, so EncodeRow's bound of n + n / 127 + 2 does not pass 2 *
    // n: 2 bytes need at most 4.
    auto *coded = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(2 * rowBytes + 16)));
    struct Free {
        uint8_t *a, *b;
        ~Free() {
            Y_OsFree(a);
            Y_OsFree(b);
        }
    } release{planes, coded};
    if (!planes || !coded) return YX_ERR_NO_MEMORY;

    Writer out(fh);
    if (out.Start() != YX_OK) return YX_ERR_NO_MEMORY;
    uint8_t head[12 + 8 + 20];
    std::memcpy(head, "FORM\0\0\0\0ILBMBMHD", 16);
    PutBe32(head + 16, 20);
    uint8_t *bmhd = head + 20;
    std::memset(bmhd, 0, 20);
    PutBe16(bmhd, static_cast<uint32_t>(w));
    PutBe16(bmhd + 2, static_cast<uint32_t>(h));
    bmhd[8] = static_cast<uint8_t>(bits);
    bmhd[10] = 1;
    const int g = std::gcd(w, h);
    bmhd[14] = static_cast<uint8_t>(w / g);
    bmhd[15] = static_cast<uint8_t>(h / g);
    PutBe16(bmhd + 16, static_cast<uint32_t>(w));
    PutBe16(bmhd + 18, static_cast<uint32_t>(h));
    status = out.Write(head, sizeof(head));
    if (bits <= 8 && status == YX_OK) {
        RGBQUAD pal[256];
        const int n = 1 << bits;
        s.Palette(pal, n);
        uint8_t cmap[8 + 768];
        std::memcpy(cmap, "CMAP", 4);
        PutBe32(cmap + 4, static_cast<uint32_t>(3 * n));
        for (int i = 0; i < n; ++i) {
            cmap[8 + 3 * i] = pal[i].rgbRed;
            cmap[9 + 3 * i] = pal[i].rgbGreen;
            cmap[10 + 3 * i] = pal[i].rgbBlue;
        }
        status = out.Write(cmap, 8 + 3 * static_cast<size_t>(n));
    }
    // Tell() counts from the writer's start, so base makes it a file offset; the size field to
    // fill in later is 4 bytes further on.
    const int64_t bodyAt = base + out.Tell();
    if (status == YX_OK) status = out.Write("BODY\0\0\0\0", 8);
    for (int i = 0; i < h && status == YX_OK; ++i) {
        status = s.Row(s.TopDown(i));
        if (status != YX_OK) return status;
        PixelsToPlanes(s.Buffer(), w, bits, planeRow, planes);
        // each plane's row on its own: readers decode plane by plane
        size_t n = 0;
        for (int k = 0; k < bits; ++k) n += EncodeRow(planes + k * planeRow, planeRow, coded + n);
        status = out.Write(coded, n);
    }
    int64_t bodySize = base + out.Tell() - (bodyAt + 8);
    if (status == YX_OK && (bodySize & 1)) {
        status = out.Write("", 1);
        ++bodySize;
    }
    const int64_t formEnd = base + out.Tell();
    // Flushed before the sizes are patched, because WriteBe32At goes to the handle directly, past
    // the writer.
    if (status == YX_OK) status = out.Flush();
    if (status != YX_OK) return status;
    if (formEnd > INT32_MAX) return YX_ERR_RANGE;
    status = WriteBe32At(fh, bodyAt + 4, static_cast<uint32_t>(bodySize));
    if (status == YX_OK) status = WriteBe32At(fh, base + 4, static_cast<uint32_t>(formEnd - base - 8));
    if (status != YX_OK || format != FILE_IFF_CAT) return status;
    // Needed even when PlacePage follows, as that returns without touching the size when the form
    // may stay at the end.
    status = UpdateCatSize(fh);
    if (status != YX_OK) return status;

    const uint32_t opt = p->SaveOptions.Flags;
    // Appending wins over both options, and insert wins when replace is set too.
    if (!(p->uFlags & SAVE_APPEND_PAGE) && (opt & (SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE)))
        status = PlacePage(fh, p->SaveOptions.PageNumber, (opt & SAVEFILEOPTION_INSERTPAGE) == 0);
    return status;
}

extern "C" YX_EXPORT int fltDeletePage(FLTDELETEPAGEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenEdit, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    SpanList list;
    int64_t size = 0;
    const int count = Forms(fh, &list.p, &size);
    if (count < 0) return count == YX_ERR_NO_MEMORY ? count : YX_ERR_FORMAT;
    int page = p->nPage;
    // Tested before the single-page case, so page 2 of a one-page file is not found rather than
    // -311.
    if (page == 0 || page > count) return YX_ERR_PAGE_NOT_FOUND;
    if (count == 1) return -311;
    if (page < 0) page = count;
    const int status = RemoveForm(fh, list.p[page - 1], size);
    return status == YX_OK ? UpdateCatSize(fh) : status;
}
