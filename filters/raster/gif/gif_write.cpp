// GIF: writing a new file or a page added to an existing one, in-place page
// insert and replace, and deleting a page.
#include "gif_internal.h"
#include "gif_lzw.h"
#include "save_session.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace yx::gif {

using namespace yx::flt;

namespace {

// Bits of SaveOptions.Flags. Save looks at the background, palette and loop bits just when it
// starts a new file; the interlace bit also applies to a page added to an existing one.
constexpr uint32_t kOptBackground = 0x4, kOptPalette = 0x8, kOptInterlace = 0x10, kOptLoop = 0x20;

// Unpacks n pixels of bits (1..8) per pixel into one byte each.
void UnpackIndices(const uint8_t *src, uint8_t *dst, uint32_t n, int bits) {
    if (bits == 8) {
        std::memcpy(dst, src, n);
        return;
    }
    const uint32_t mask = (1u << bits) - 1;
    uint64_t bit = 0;
    for (uint32_t x = 0; x < n; ++x, bit += static_cast<uint64_t>(bits)) {
        const size_t at = static_cast<size_t>(bit >> 3);
        uint32_t v = static_cast<uint32_t>(src[at]) << 8;
        // The second byte is read just when the pixel spills into it, so the last pixel of a row
        // does not read behind src. At 6 bits the second pixel starts at bit 6 and takes 2 bits
        // from the first byte and 4 from the next.
        if ((bit & 7) + static_cast<uint64_t>(bits) > 8) v |= src[at + 1];
        dst[x] = static_cast<uint8_t>((v >> (16 - bits - (bit & 7))) & mask);
    }
}

void PutTable(Writer &w, const RGBQUAD *pal, int n) {
    uint8_t rgb[768];
    for (int i = 0; i < n; ++i) {
        rgb[3 * i] = pal[i].rgbRed;
        rgb[3 * i + 1] = pal[i].rgbGreen;
        rgb[3 * i + 2] = pal[i].rgbBlue;
    }
    w.Write(rgb, static_cast<size_t>(3 * n));
}

// A palette index from a colour: the low byte of an index colour (top byte
// 1), else the nearest entry.
int IndexOf(COLORREF c, const RGBQUAD *pal, int n) {
    if ((c >> 24) == 1) return static_cast<int>(c & 0xFF);
    const int i = Y_FindPaletteIndex(pal, n, GetRValue(c), GetGValue(c), GetBValue(c));
    return i < 0 ? 0 : i;
}

// Cuts the data into length-prefixed pieces of up to 255 bytes and closes with a zero length. 600
// bytes become pieces of 255, 255 and 90; empty data leaves just the closing zero.
void PutSubBlocks(Writer &w, const uint8_t *p, size_t n) {
    while (n > 0) {
        const uint8_t k = static_cast<uint8_t>(std::min<size_t>(n, 255));
        w.Write(&k, 1);
        w.Write(p, k);
        p += k;
        n -= k;
    }
    const uint8_t zero = 0;
    w.Write(&zero, 1);
}

// Moves the last page (just appended) to the place of page n, after removing
// the old page n when replacing; the trailer follows the moved file's last
// page and the file ends behind it.
int MovePage(YFILE h, int n, bool replace) {
    PageSpan last, at;
    bool found = false;
    int count = 0;
    int64_t trailer = 0;
    {
        Reader r(h);
        int status = WalkForEdit(r, -1, &last, &found, &count, &trailer);
        if (status != YX_OK || !found) return status == YX_OK ? YX_ERR_FORMAT : status;
    }
    // count includes the appended page. When replacing the last old page, n is count - 1, so the
    // call goes on and removes that page.
    if (n >= count) return YX_OK; // the page is already there
    if (replace) {
        Reader r(h);
        int status = WalkForEdit(r, n, &at, &found, &count, &trailer);
        if (status != YX_OK) return status;
        status = ShiftFileData(h, static_cast<int32_t>(at.nEnd), static_cast<int32_t>(at.nStart));
        if (status != YX_OK) return status;
        const int64_t removed = at.nEnd - at.nStart;
        // The appended page lies behind the removed one and has moved down with it. If page 2 was
        // at 200 to 350 and the new page at 400 to 460, the new page is now at 250 to 310.
        last.nStart -= removed;
        last.nEnd -= removed;
    }
    {
        Reader r(h);
        int status = WalkForEdit(r, n, &at, &found, &count, &trailer);
        if (status != YX_OK) return status;
        // The walk is repeated because page n is now a different block. If it is the appended page
        // itself, removing the old one has already put it in place.
        if (!found || at.nStart >= last.nStart) return YX_OK;
    }
    const int64_t size = last.nEnd - last.nStart;
    // Opens a gap of the page's size at its target, which also pushes the page itself up by size.
    // In the example the gap is 200 to 260 and the page is read from 310 on, so source and target
    // do not overlap.
    int status = ShiftFileData(h, static_cast<int32_t>(at.nStart), static_cast<int32_t>(at.nStart + size));
    if (status != YX_OK) return status;
    std::vector<uint8_t> piece(10240);
    for (int64_t done = 0; done < size;) {
        const uint32_t k = static_cast<uint32_t>(std::min<int64_t>(size - done, 10240));
        status = ReadAt(h, last.nStart + size + done, piece.data(), k);
        if (status != YX_OK) return status;
        if (Y_RedirectedSeek(h, static_cast<int32_t>(at.nStart + done), 0) != at.nStart + done) return YX_ERR_SEEK;
        if (Y_RedirectedWrite(h, piece.data(), k) != static_cast<int>(k)) return YX_ERR_WRITE;
        done += k;
    }
    // The last of the moved pages ends where the appended page ended before the gap was opened,
    // 310 in the example. The trailer goes there, over the start of the leftover copy.
    const int64_t end = last.nStart + size;
    if (Y_RedirectedSeek(h, static_cast<int32_t>(end), 0) != end) return YX_ERR_SEEK;
    const uint8_t t = kTrailer;
    if (Y_RedirectedWrite(h, &t, 1) != 1) return YX_ERR_WRITE;
    // A write of zero bytes ends the file at the current position and cuts off the leftover copy.
    Y_RedirectedWrite(h, &t, 0);
    return YX_OK;
}

// What Inspect learned about the target file. Header, Global and nTrailer are meaningful just when
// bUse is set; Global is filled up to the number of entries the header declares.
struct Existing {
    bool bUse = false;
    uint8_t Header[13];
    RGBQUAD Global[256];
    int64_t nTrailer = 0;
};

// An existing file offered a page: it is used when it is a GIF whose blocks
// walk to the trailer; an empty file is written afresh; anything else is
// refused (-9) and left as it is.
int Inspect(YFILE h, Existing &e) {
    const int32_t size = Y_RedirectedSeek(h, 0, 2);
    if (size < 0) return YX_ERR_SEEK;
    if (size == 0) return YX_OK;
    Reader r(h);
    r.Buffer(0x4000);
    PageSpan span;
    bool found = false;
    int count = 0;
    // The span and count are not used here. The walk shows that the blocks lead to a trailer and
    // gives its offset, where Save will put the new page.
    int status = WalkForEdit(r, 0, &span, &found, &count, &e.nTrailer);
    if (status != YX_OK) return YX_ERR_FORMAT;
    if (r.Seek(0) != YX_OK || r.Read(e.Header, 13) != YX_OK) return YX_ERR_FORMAT;
    const int n = GlobalEntries(e.Header);
    uint8_t rgb[768];
    if (n > 0 && r.Read(rgb, static_cast<size_t>(3 * n)) != YX_OK) return YX_ERR_FORMAT;
    for (int i = 0; i < n; ++i) e.Global[i] = RGBQUAD{rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
    e.bUse = true;
    return YX_OK;
}

// Writes one page: for a new file after a header, global table and optional loop block, for an
// existing one from the old trailer on. Then follow the comment, graphic control, descriptor,
// local table if needed, image data and a new trailer. This order matters, because a control block
// applies to the image behind it. An added page ends up last; moving it is MovePage's work.
int Save(FLTSAVEPARAMS *p, SaveSession &s, YFILE h, const Existing &e) {
    const int bits = p->nBitsPerPixel;
    const int entries = 1 << bits;
    const uint32_t optFlags = p->SaveOptions.Flags;
    RGBQUAD pal[256];
    s.Palette(pal, entries);
    const uint32_t width = static_cast<uint32_t>(s.Width()), height = static_cast<uint32_t>(s.Height());
    if (width > 0xFFFF || height > 0xFFFF) return YX_ERR_RANGE;

    Writer w(h);
    if (w.Start() != YX_OK) return YX_ERR_NO_MEMORY;
    RGBQUAD global[256] = {};
    int globalEntries = 0;
    if (!e.bUse) {
        uint8_t hd[13] = {'G', 'I', 'F', '8', '9', 'a'};
        const int32_t lw = p->SaveOptions.LogicalWidth, lh = p->SaveOptions.LogicalHeight;
        const bool logical = lw > 0 && lh > 0 && lw <= 0xFFFF && lh <= 0xFFFF;
        PutLe16(hd + 6, logical ? static_cast<uint32_t>(lw) : width);
        PutLe16(hd + 8, logical ? static_cast<uint32_t>(lh) : height);
        // At 4 bits this gives 0xB3: table present, colour resolution 4 bits and a table of 16
        // entries.
        hd[10] = static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1));
        if (optFlags & kOptPalette) {
            std::memcpy(global, p->SaveOptions.Palette, sizeof(RGBQUAD) * static_cast<size_t>(entries));
        } else {
            std::memcpy(global, pal, sizeof(RGBQUAD) * static_cast<size_t>(entries));
        }
        globalEntries = entries;
        hd[11] = (optFlags & kOptBackground)
                     ? static_cast<uint8_t>(IndexOf(p->SaveOptions.BackgroundColor, global, entries))
                     : 0;
        w.Write(hd, 13);
        PutTable(w, global, entries);
        if (optFlags & kOptLoop) {
            uint8_t loop[19] = {kExtension, kLabelApp, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1};
            PutLe16(loop + 16, static_cast<uint32_t>(p->SaveOptions.LoopCount));
            loop[18] = 0;
            w.Write(loop, 19);
        }
    } else {
        globalEntries = GlobalEntries(e.Header);
        std::memcpy(global, e.Global, sizeof(RGBQUAD) * static_cast<size_t>(globalEntries));
        // a larger page widens the logical screen
        uint8_t screen[4];
        std::memcpy(screen, e.Header + 6, 4);
        PutLe16(screen, std::max<uint32_t>(Le16(screen), width));
        PutLe16(screen + 2, std::max<uint32_t>(Le16(screen + 2), height));
        if (std::memcmp(screen, e.Header + 6, 4) != 0) {
            // This goes to the file directly, past the Writer, and has to happen before the seek
            // below sets the position for the page.
            if (Y_RedirectedSeek(h, 6, 0) != 6 || Y_RedirectedWrite(h, screen, 4) != 4) return YX_ERR_WRITE;
        }
        if (Y_RedirectedSeek(h, static_cast<int32_t>(e.nTrailer), 0) != e.nTrailer) return YX_ERR_SEEK;
    }
    // the description
    const YorlCommentTable *ct = p->pThreadData;
    if (ct && ct->pComments[CMNT_SZDESC] && ct->nCommentSizes[CMNT_SZDESC] > 0) {
        const auto *text = static_cast<const uint8_t *>(ct->pComments[CMNT_SZDESC]);
        size_t n = ct->nCommentSizes[CMNT_SZDESC];
        while (n > 0 && text[n - 1] == 0) --n; // the terminating zero stays out
        const uint8_t intro[2] = {kExtension, kLabelComment};
        w.Write(intro, 2);
        PutSubBlocks(w, text, n);
    }
    // graphic control
    const struct_YORL_Bitmap *src = p->pBitmap;
    uint8_t gce[8] = {kExtension, kLabelControl, 4, 0, 0, 0, 0, 0};
    // the playback fields are the source's: the converted description
    // carries its size, depth and palette only
    const uint32_t pf = src->uFlags;
    const int32_t disposal = src->nDisposalMethod;
    // Disposal method 2 with transparency and no wait for input gives 0x09, the same layout
    // ReadControl takes apart.
    gce[3] = static_cast<uint8_t>(((disposal & 7) << 2) | ((pf & BITMAP_WAITUSERINPUT) ? 2 : 0) |
                                  ((pf & BITMAP_TRANSPARENCY) ? 1 : 0));
    PutLe16(gce + 4, static_cast<uint32_t>(std::clamp(src->nDelay / 10, 0, 0xFFFF)));
    gce[6] = static_cast<uint8_t>(IndexOf(src->crTransparency, pal, entries));
    w.Write(gce, 8);
    // descriptor and, when the palette differs from the global table, a local one
    uint8_t d[10] = {kImage};
    PutLe16(d + 1, static_cast<uint32_t>(std::clamp(src->nLeft, 0, 0xFFFF)));
    PutLe16(d + 3, static_cast<uint32_t>(std::clamp(src->nTop, 0, 0xFFFF)));
    PutLe16(d + 5, width);
    PutLe16(d + 7, height);
    const bool interlace = (optFlags & kOptInterlace) != 0;
    // A 16-colour page added to a file with 256 global entries gets its own table, as does a page
    // with equal size but other colours. In a new file this happens when the caller's palette
    // option made the global table differ from the page's.
    const bool local = globalEntries != entries || std::memcmp(global, pal, sizeof(RGBQUAD) * entries) != 0;
    d[9] = static_cast<uint8_t>((interlace ? 0x40 : 0) | (local ? 0x80 | (bits - 1) : 0));
    w.Write(d, 10);
    if (local) PutTable(w, pal, entries);
    // the image data, top row first
    std::unique_ptr<LzwEncoder> enc(new (std::nothrow) LzwEncoder(w, bits));
    if (!enc) return YX_ERR_NO_MEMORY;
    std::vector<uint8_t> idx;
    try {
        idx.assign(static_cast<size_t>(width) + 8, 0);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    auto row = [&](uint32_t y) {
        // TopDown turns the file's row number into the source's, so the loops below can count from
        // the top for either source orientation.
        const int status = s.Row(s.TopDown(static_cast<int>(y)));
        if (status != YX_OK) return status;
        UnpackIndices(s.Buffer(), idx.data(), width, bits);
        enc->Add(idx.data(), width);
        return YX_OK;
    };
    int status = YX_OK;
    if (interlace) {
        static constexpr uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4 && status == YX_OK; ++pass)
            for (uint32_t y = kStart[pass]; y < height && status == YX_OK; y += kStep[pass]) status = row(y);
    } else {
        for (uint32_t y = 0; y < height && status == YX_OK; ++y) status = row(y);
    }
    if (status != YX_OK) return status;
    enc->Finish();
    const uint8_t tail[2] = {0, kTrailer};
    w.Write(tail, 2);
    // The flush must come before the zero-length write, which cuts at the file position and not at
    // what is still buffered.
    if (w.Flush() != YX_OK) return YX_ERR_WRITE;
    Y_RedirectedWrite(h, tail, 0); // ends the file behind the trailer
    return YX_OK;
}

} // namespace

} // namespace yx::gif

using namespace yx::gif;
using namespace yx::flt;

// The source session is started before the file is opened, so a source that cannot be delivered
// leaves the target untouched. An existing file is kept for a page above 1 or for append, replace
// or insert; otherwise, or when it cannot be opened for editing, a file is created.
extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnStartRows || !p->pfnGetRows || !p->pfnEndRows) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    const int bits = p->nBitsPerPixel;
    if (bits < 1 || bits > 8) return YX_ERR_BPP;
    SaveSession s(p);
    int status = s.Start(bits);
    if (status < 1) return status;
    const uint32_t optFlags = p->SaveOptions.Flags;
    const int page = p->SaveOptions.PageNumber;
    const bool append = (p->uFlags & SAVE_APPEND_PAGE) != 0;
    const bool replace = (optFlags & SAVEFILEOPTION_REPLACEPAGE) != 0;
    const bool insert = (optFlags & SAVEFILEOPTION_INSERTPAGE) != 0;
    Existing e;
    YFILE h = -1;
    if (page > 1 || append || replace || insert) {
        h = Y_RedirectedOpen(p->pszFile, kOpenEdit, Y_S_IREAD | Y_S_IWRITE);
        if (h >= 0) {
            status = Inspect(h, e);
            if (status != YX_OK) {
                // Closed by hand, since the FileCloser is set up further down.
                Y_RedirectedClose(h);
                return status;
            }
        }
    }
    if (h < 0) h = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IREAD | Y_S_IWRITE);
    if (h < 0) return -14;
    FileCloser closer{h};
    // An empty existing file comes back from Inspect positioned by its size check; the new header
    // has to start at 0.
    if (!e.bUse && Y_RedirectedSeek(h, 0, 0) != 0) return YX_ERR_SEEK;
    status = Save(p, s, h, e);
    // Append wins over replace and insert. A page above 1 with none of these flags also stays at
    // the end, where Save put it. Page numbers below 1 count as 1.
    if (status == YX_OK && e.bUse && !append && (replace || insert))
        status = MovePage(h, std::max(page, 1), replace);
    return status;
}

extern "C" YX_EXPORT int fltDeletePage(FLTDELETEPAGEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenEdit, Y_S_IREAD | Y_S_IWRITE);
    if (h < 0) return -14;
    FileCloser closer{h};
    Reader r(h);
    r.Buffer(0x4000);
    PageSpan span;
    bool found = false;
    int count = 0;
    int64_t trailer = 0;
    const int status = WalkForEdit(r, p->nPage, &span, &found, &count, &trailer);
    if (status != YX_OK) return status;
    if (!found) return YX_ERR_PAGE_NOT_FOUND;
    // Everything behind the page, trailer included, moves down over it. A page at 200 to 350 is
    // overwritten by the data from 350 on. The header and global table lie in front and do not
    // change.
    return ShiftFileData(h, static_cast<int32_t>(span.nEnd), static_cast<int32_t>(span.nStart));
}
