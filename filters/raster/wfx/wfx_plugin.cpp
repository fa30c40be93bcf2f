// WinFax plug-in: pages of a 128-byte header, fax-coded image data and a
// one-bit-per-16x16-block thumbnail, laid end to end. The coding is the fax
// codec's; this file walks, writes and deletes pages.
#include "flt_io.h"
#include "page_files.h"

#include <yx/yxfax.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace yx::flt;

namespace {

constexpr int kHeader = 128;
// Larger than the page numbers expected in a file, so WalkPages runs on until no valid header
// follows.
constexpr int kAllPages = 0x7FFF;

// Only the first three bytes are looked at. fltDeletePage relies on this when it removes the last
// page by zeroing one byte.
bool Valid(const uint8_t *b) { return b[0] == 0x0B && b[1] == 0x23 && (b[2] == 0x64 || b[2] == 0xC8); }

// Summed in 64 bits, as two of the parts are full 32-bit fields. With 1000 data bytes, 0 at offset
// 105 and a thumbnail of 14 x 8 the page takes 128 + 1000 + 112 = 1240 bytes. The result is at
// least 128, so the walks always move forward.
uint64_t PageLength(const uint8_t *b) {
    return kHeader + uint64_t{Le32(b + 116)} + Le32(b + 105) + uint64_t{b[113]} * b[114];
}

// Where a walk stopped: the number, position and length of that page, with a copy of its header.
struct Walk {
    int nNumber = 0;
    int64_t nStart = 0, nLength = 0, nPrevStart = -1, nPrevLength = 0;
    uint8_t Header[kHeader];
};

// Walks from offset 0 to page nWanted (or the last valid page before it).
int WalkPages(YFILE h, int nWanted, Walk &w) {
    if (ReadAt(h, 0, w.Header, kHeader) != 1 || !Valid(w.Header)) return YX_ERR_FORMAT;
    // The length is worked out from the old header before the assignment clears it, which is why
    // the header is read again on the next line.
    w = Walk{1, 0, static_cast<int64_t>(PageLength(w.Header)), -1, 0, {}};
    ReadAt(h, 0, w.Header, kHeader);
    uint8_t next[kHeader];
    while (w.nNumber < nWanted) {
        const int64_t at = w.nStart + w.nLength;
        // Running out of pages is no error: the walk stays on the last good one, and a caller that
        // needs the exact page must compare nNumber. Offsets are held within 31 bits because the
        // seek takes an int32_t.
        if (at > INT32_MAX - kHeader || ReadAt(h, at, next, kHeader) != 1 || !Valid(next)) break;
        w.nPrevStart = w.nStart;
        w.nPrevLength = w.nLength;
        w.nStart = at;
        w.nLength = static_cast<int64_t>(PageLength(next));
        std::memcpy(w.Header, next, kHeader);
        ++w.nNumber;
    }
    return YX_OK;
}

// The position is cut to 32 bits for the seek, so callers keep it in range. A short write counts
// as a failure.
int WriteAtPos(YFILE h, int64_t pos, const void *p, uint32_t n) {
    if (Y_RedirectedSeek(h, static_cast<int32_t>(pos), 0) != pos) return YX_ERR_SEEK;
    return Y_RedirectedWrite(h, p, n) == static_cast<int>(n) ? YX_OK : YX_ERR_WRITE;
}

// Adds nDelta to the page-count field of every header before nEnd (all when -1).
int AdjustPageCounts(YFILE h, int64_t nEnd, int nSet, int nDelta) {
    uint8_t b[kHeader];
    for (int64_t at = 0; (nEnd < 0 || at < nEnd) && at <= INT32_MAX - kHeader;) {
        if (ReadAt(h, at, b, kHeader) != 1 || !Valid(b)) break;
        // A nonzero nSet wins over nDelta: fltSave passes 3 and 0 to write 3 everywhere,
        // fltDeletePage passes 0 and -1 to turn 3 into 2.
        PutLe16(b + 101, static_cast<uint32_t>(nSet ? nSet : Le16(b + 101) + nDelta));
        if (int st = WriteAtPos(h, at, b, kHeader); st != YX_OK) return st;
        // The count is not part of the length, so the changed header still leads to the next page.
        at += static_cast<int64_t>(PageLength(b));
    }
    return YX_OK;
}

int RequestedPage(int n) { return n > 0 ? n : 1; }

// The thumbnail: Floyd-Steinberg diffusion of the black counts of 16x16 blocks.
struct Thumb {
    int nCols = 0, nRows = 0, nRowBytes = 0, nRowsSeen = 0, nMade = 0;
    // Error[k + 1] gathers, in sixteenths, what the row above passes down to block k. The extra
    // cells at both ends take the shares that fall outside the row, so the loop needs no edge
    // tests.
    std::vector<int> Count, Error;
    std::vector<uint8_t> Bits;

    void Init(int w, int h) {
        nCols = w / 16;
        nRows = h / 16;
        nRowBytes = (nCols + 7) / 8;
        Count.assign(static_cast<size_t>(nCols), 0);
        Error.assign(static_cast<size_t>(nCols) + 2, 0);
        // A set bit is a white block, so the picture starts out white and AddRow clears the dark
        // ones.
        Bits.assign(static_cast<size_t>(nRows) * static_cast<size_t>(nRowBytes), 0xFF);
    }
    // Width and height must each fit one header byte, and the width is kept even. 18 blocks need 3
    // bytes, of which 2 are stored.
    int StoredRowBytes() const { return std::min(nRowBytes & ~1, 254); }
    int StoredRows() const { return std::min(nRows, 255); }

    void AddRow(const uint8_t *row) {
        const uint8_t *ones = Y_Get1BitOnTable();
        // A block is 16 pixels wide, so it takes two bytes of each row.
        for (int i = 0; i < nCols; ++i) Count[static_cast<size_t>(i)] += ones[row[2 * i]] + ones[row[2 * i + 1]];
        // Work is done on every 16th row only. A remainder of fewer than 16 rows makes no
        // thumbnail row, and rows beyond nRows must not write past Bits.
        if (++nRowsSeen % 16 || nMade >= nRows) return;
        uint8_t *out = Bits.data() + static_cast<size_t>(nMade++) * static_cast<size_t>(nRowBytes);
        int e = Error[1] / 16;
        Error[1] = 0;
        for (int i = 0; i < nCols; ++i) {
            int v = std::clamp(Count[static_cast<size_t>(i)] + e, 0, 256);
            // A block turns dark from 16 of its 256 pixels, and the error is then measured from
            // full black. Three blocks of 10 with nothing from above give 10 (carry 4), 14 (carry
            // 6) and 16, so the third is marked.
            if (v >= 16) {
                out[i >> 3] &= static_cast<uint8_t>(~(0x80 >> (i & 7)));
                v -= 256;
            }
            // The next block's share from above has to be saved before its cell is reused for the
            // row below. The error v goes 7/16 to the right, 3/16, 5/16 and 1/16 to the three
            // blocks beneath.
            const int prev = Error[static_cast<size_t>(i) + 2];
            Error[static_cast<size_t>(i) + 2] = v;
            Error[static_cast<size_t>(i) + 1] += 5 * v;
            Error[static_cast<size_t>(i)] += 3 * v;
            e = (7 * v + prev) / 16;
        }
        std::fill(Count.begin(), Count.end(), 0);
    }
};

// pUser is the Thumb that fltSave hands to Y_SaveRawFax together with this function.
int ThumbRow(struct_YORL_Bitmap *, uint8_t *pRow, void *pUser) {
    static_cast<Thumb *>(pUser)->AddRow(pRow);
    return 1;
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    struct_file_information *fi = p->pFileInfo;
    Walk w;
    if (p->pLoadContext && (p->pLoadContext->uContextFlags & LOADCONTEXT_COUNT_PAGES)) {
        // The walk to the end leaves w on the last page, so a second walk is needed for the page
        // asked for.
        if (WalkPages(p->hFile, kAllPages, w) == YX_OK) fi->TotalPages = w.nNumber;
    }
    if (WalkPages(p->hFile, RequestedPage(p->LoadOptions.PageNumber), w) != YX_OK) return YX_ERR_FORMAT;
    const uint8_t *b = w.Header;
    const bool g4 = b[7] != 0;
    fi->Format = g4 ? FILE_WFX_G4 : FILE_WFX_G3_1D;
    std::strncpy(fi->Compression, g4 ? "CCITT Group 4 Fax" : "CCITT Group 3 Fax", sizeof fi->Compression - 1);
    // The page actually reached, which is the last one when the request lies beyond the end.
    fi->PageNumber = w.nNumber;
    DescribeImage(fi, fi->Format, Le16(b + 3), Le16(b + 5), 1);
    fi->ViewPerspective = TOP_LEFT;
    fi->Order = 1;
    fi->XResolution = 204;
    // Byte 115 chooses between fine and standard line spacing; fltSave sets it from the bitmap's
    // resolutions.
    fi->YResolution = b[115] ? 196 : 98;
    fi->Flags |= FILEINFO_COMPRESSED_ROWS;
    return YX_OK;
}

// Finds the page and describes its data; the decoding and the delivery of rows are left to
// Y_LoadRawFax. As in fltInfo, a number past the end loads the last page.
extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pszFile) return p && !p->pszFile ? -8 : YX_ERR_PARAMETER;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (fh < 0) return -10;
    FileCloser closer{fh};
    Walk w;
    if (WalkPages(fh, RequestedPage(p->LoadOptions.PageNumber), w) != YX_OK) return YX_ERR_FORMAT;
    const uint8_t *b = w.Header;
    _LOADINFO info{};
    info.Format = b[7] ? FILE_FAX_G4 : FILE_FAX_G3_1D;
    info.Width = Le16(b + 3);
    info.Height = Le16(b + 5);
    info.BitsPerPixel = 1;
    info.XResolution = 204;
    info.YResolution = b[115] ? 196 : 98;
    // This offset counts from the start of the file, not of the page, so whoever moves a page must
    // correct it.
    info.Offset = static_cast<int32_t>(Le32(b + 89));
    info.Flags = LOADINFO_TOPLEFT | LOADINFO_LSB;
    return Y_LoadRawFax(p, fh, &info, p->pFileInfo, p->pBitmap, p->pfnReadCallback, p->pBitmap->nBitsPerPixel,
                        p->pUserData);
}

// Writes data, then thumbnail, then the header, because the header holds lengths known only
// afterwards. Until it is there, a walk stops before the new page, so a failed append leaves the
// earlier pages readable.
extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap || !p->pszFile) return YX_ERR_PARAMETER;
    if (p->nBitsPerPixel != 1) return -27;
    const struct_YORL_Bitmap *bmp = p->pBitmap;
    const bool append = p->SaveOptions.PageNumber > 1 || (p->uFlags & 0x04) ||
                        (p->SaveOptions.Flags & (SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE));
    YFILE fh = -1;
    Walk w;
    int pages = 0;
    int64_t start = 0;
    // A missing or empty file has no pages to keep and takes the creating branch, whatever page
    // was asked for.
    if (append && ExistingFileSize(p->pszFile) > 0) {
        // an existing file that is not WinFax is never replaced
        fh = Y_RedirectedOpen(p->pszFile, kOpenEdit, Y_S_IWRITE);
        if (fh < 0) return -14;
        if (WalkPages(fh, kAllPages, w) != YX_OK) {
            // FileCloser takes over only after this block, so the early returns have to close the
            // file themselves.
            Y_RedirectedClose(fh);
            return YX_ERR_FORMAT;
        }
        pages = w.nNumber;
        // The place of the new page comes from the walk, not from PageNumber: it goes right behind
        // the last valid page.
        start = w.nStart + w.nLength;
        if (start > INT32_MAX - kHeader) {
            Y_RedirectedClose(fh);
            return YX_ERR_FORMAT;
        }
    } else {
        fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
        if (fh < 0) return -14;
    }
    FileCloser closer{fh};
    const int number = pages + 1;
    const int width = bmp->nWidth, height = bmp->nHeight;
    uint8_t hd[kHeader] = {};
    hd[0] = 0x0B;
    hd[1] = 0x23;
    hd[2] = 0x64;
    // Rounded down to whole 16-pixel blocks, as the thumbnail is: 1730 is stored as 1728.
    PutLe16(hd + 3, static_cast<uint32_t>(width) & ~15u);
    PutLe16(hd + 5, static_cast<uint32_t>(height));
    hd[7] = p->nFormat == FILE_WFX_G4 ? 1 : 0;
    const int64_t data = start + kHeader;
    PutLe32(hd + 89, static_cast<uint32_t>(data));
    PutLe16(hd + 101, static_cast<uint32_t>(number));
    // Fine when the vertical resolution is over half the horizontal: 204 by 196 gives 392 > 204,
    // so 1; 204 by 98 gives 196, so 0.
    hd[115] = 2 * bmp->nYResolution > bmp->nXResolution ? 1 : 0;
    hd[122] = 1;

    Thumb thumb;
    // A failed allocation is turned into a code here, so that no exception leaves this C function.
    try {
        thumb.Init(width, height);
    } catch (...) {
        return -1;
    }
    // Skips the room for the header, which is filled in last.
    if (Y_RedirectedSeek(fh, static_cast<int32_t>(data), 0) != data) return YX_ERR_SEEK;
    uint32_t coded = 0;
    // The thumbnail is gathered in the same pass through ThumbRow, and coded receives the length
    // of the data, which places everything after it.
    int st = Y_SaveRawFax(p, fh, p->pBitmap, 1, p->nFormat == FILE_WFX_G4 ? FILE_FAX_G4 : FILE_FAX_G3_1D, p->uFlags,
                          p->pfnSaveCallback, p->pUserData, &coded, 3, ThumbRow, &thumb);
    if (st != 1) return st;
    PutLe32(hd + 116, coded);
    const int64_t thumbAt = data + coded;
    PutLe32(hd + 97, static_cast<uint32_t>(thumbAt));
    hd[113] = static_cast<uint8_t>(thumb.StoredRowBytes());
    hd[114] = static_cast<uint8_t>(thumb.StoredRows());
    if (Y_RedirectedSeek(fh, static_cast<int32_t>(thumbAt), 0) != thumbAt) return YX_ERR_SEEK;
    for (int r = 0; r < thumb.StoredRows(); ++r) {
        const uint32_t n = static_cast<uint32_t>(thumb.StoredRowBytes());
        // Rows lie nRowBytes apart in memory but are written at the stored, even width. Below 144
        // pixels that width is 0 and nothing is written.
        if (n && Y_RedirectedWrite(fh, thumb.Bits.data() + static_cast<size_t>(r) * static_cast<size_t>(thumb.nRowBytes),
                                   n) != static_cast<int>(n))
            return YX_ERR_WRITE;
    }
    if ((st = WriteAtPos(fh, start, hd, kHeader)) != YX_OK) return st;
    // Each header carries the total, so the older pages must learn of the new one. A first page
    // already says 1.
    if (number > 1 && (st = AdjustPageCounts(fh, -1, number, 0)) != YX_OK) return st;
    return 1;
}

// Page -1 stands for the last page, which is only marked invalid. Otherwise the later pages are
// moved down over the deleted one and the freed end is zeroed; the file keeps its length.
extern "C" YX_EXPORT int fltDeletePage(FLTDELETEPAGEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenEdit, Y_S_IWRITE);
    if (fh < 0) return -10;
    FileCloser closer{fh};
    const int page = p->nPage;
    if (page == 0 || page < -1) return -310;
    Walk w;
    if (WalkPages(fh, page == -1 ? kAllPages : page, w) != YX_OK) return YX_ERR_FORMAT;
    if (page == -1) {
        if (w.nNumber == 1) return -311;
        const uint8_t zero = 0;
        // Without its first byte the header fails Valid, and walks end at the page before it.
        return WriteAtPos(fh, w.nStart, &zero, 1) == YX_OK ? 1 : YX_ERR_WRITE;
    }
    // WalkPages stops quietly at the last page, so a lower number means that the wanted page does
    // not exist.
    if (w.nNumber < page) return -310;
    Walk all;
    // The first walk ended at the wanted page; a full one is needed to know whether it is the only
    // page.
    WalkPages(fh, kAllPages, all);
    if (all.nNumber == 1) return -311;

    int64_t dst = w.nStart;
    const int64_t gap = w.nLength;
    // With a gap of at least one header, writing the header at dst cannot touch the bytes at src
    // that are still to be copied.
    if (gap < kHeader) return YX_ERR_PARAMETER;
    std::vector<uint8_t> buf;
    // When memory is short, a buffer smaller by 1024 bytes is tried each time, down to 1024.
    for (size_t size = 32768; size >= 1024 && buf.empty(); size -= 1024) {
        try {
            buf.resize(size);
        } catch (...) {
        }
    }
    if (buf.empty()) return -1;
    uint8_t hd[kHeader];
    // Pages are moved front to back and always downwards, so even where source and target overlap,
    // bytes are read before they are overwritten.
    for (int64_t src = dst + gap; src <= INT32_MAX - kHeader;) {
        if (ReadAt(fh, src, hd, kHeader) != 1 || !Valid(hd)) break;
        const int64_t len = static_cast<int64_t>(PageLength(hd));
        PutLe16(hd + 101, Le16(hd + 101) - 1u);
        // Both offsets count from the start of the file and follow the page: after a deleted page
        // of 1240 bytes, a data offset of 1368 becomes 128.
        PutLe32(hd + 89, Le32(hd + 89) - static_cast<uint32_t>(gap));
        PutLe32(hd + 97, Le32(hd + 97) - static_cast<uint32_t>(gap));
        if (int st = WriteAtPos(fh, dst, hd, kHeader); st != YX_OK) return st;
        for (int64_t done = kHeader; done < len;) {
            const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(len - done, static_cast<int64_t>(buf.size())));
            if (int st = ReadAt(fh, src + done, buf.data(), n); st != 1) return st == -4 ? YX_ERR_SEEK : -7;
            if (int st = WriteAtPos(fh, dst + done, buf.data(), n); st != YX_OK) return st;
            done += n;
        }
        dst += len;
        src += len;
    }
    // the old tail must no longer read as a page
    std::fill(buf.begin(), buf.end(), 0);
    // dst is now the end of the moved pages, and gap bytes reach from there to the old end. When
    // the last page was deleted by number, nothing moved and this clears that page itself.
    for (int64_t done = 0; done < gap;) {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(gap - done, static_cast<int64_t>(buf.size())));
        if (int st = WriteAtPos(fh, dst + done, buf.data(), n); st != YX_OK) return st;
        done += n;
    }
    // Pages before the deleted one did not move, so only their counts change. For page 1 the end
    // is 0 and the loop does nothing.
    if (int st = AdjustPageCounts(fh, w.nStart, 0, -1); st != YX_OK) return st;
    return 1;
}
