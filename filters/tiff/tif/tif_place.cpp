// Where a new page goes: a new file, behind the last page, in front of a
// page or in place of one. Existing bytes never move; the page is written at
// the end of the file and one 32-bit link is redirected to it, once the page
// is complete.
#include "tif_save.h"

#include "page_files.h"

#include <climits>

namespace yx::tif {

void TiffWriteCursor::Put16(uint8_t *p, uint32_t v) const {
    if (Big()) {
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
    } else {
        flt::PutLe16(p, v);
    }
}

void TiffWriteCursor::Put32(uint8_t *p, uint32_t v) const {
    if (Big()) {
        Put16(p, v >> 16);
        Put16(p + 2, v);
    } else {
        flt::PutLe32(p, v);
    }
}

int WriteAll(YFILE h, const void *p, size_t n) {
    const auto *b = static_cast<const uint8_t *>(p);
    while (n > 0) {
        const uint32_t part = static_cast<uint32_t>(std::min<size_t>(n, 0x40000000));
        if (Y_RedirectedWrite(h, b, part) != static_cast<int>(part)) return YX_ERR_WRITE;
        b += part;
        n -= part;
    }
    return YX_OK;
}

namespace {

bool SeekTo(YFILE h, uint32_t pos) {
    return pos <= INT32_MAX && Y_RedirectedSeek(h, static_cast<int32_t>(pos), 0) == static_cast<int32_t>(pos);
}

// Reads n bytes at pos: 1, -4, -7.
int ReadBytes(YFILE h, uint32_t pos, void *p, uint32_t n) {
    if (!SeekTo(h, pos)) return YX_ERR_SEEK;
    return Y_RedirectedRead(h, p, n) == static_cast<int>(n) ? YX_OK : YX_ERR_READ;
}

int WriteBytes(YFILE h, uint32_t pos, const void *p, uint32_t n) {
    if (!SeekTo(h, pos)) return YX_ERR_SEEK;
    return WriteAll(h, p, n);
}

int CreateNew(const PlaceRequest &rq, TiffWriteCursor &w) {
    const YFILE h = Y_RedirectedOpen(rq.pszFile, flt::kOpenCreate, 0x80);
    if (h < 0) return kErrCreate;
    w.hFile = h;
    w.cOrder = (rq.uOptFlags & kOptBigEndian) ? 'M' : 'I';
    w.uMagic = rq.uMagic;
    w.uFlags = kWriteNewFile;
    w.uNext = 0;
    w.uAppend = 0;
    w.uIfd = 8;
    w.uLinkPos = 4;
    w.uPageIndex = 0;
    w.bRenumber = false;
    if (Y_RedirectedSeek(h, 0, 0) != 0) {
        Y_RedirectedClose(h);
        w.hFile = -1;
        return YX_ERR_SEEK;
    }
    return YX_OK;
}

// Raises the PageNumber of every page behind the inserted one. Failures end
// it quietly: the page itself is in place already.
void Renumber(const TiffWriteCursor &w) {
    uint8_t b[4];
    if (ReadBytes(w.hFile, 4, b, 4) != YX_OK) return;
    uint32_t off = w.U32(b);
    int amount = 0;
    for (int guard = 0; off >= 8 && guard < kMaxPages; ++guard) {
        if (off == w.uIfd) {
            off = w.uNext;
            amount = 1;
            continue;
        }
        if (w.uAppend < 6 || off >= w.uAppend - 6) return;
        if (amount != 0) {
            const int st = UpdatePageNumber(w.hFile, w.cOrder, off, amount);
            if (st != YX_OK && st != kErrNoPageNumber) return;
        }
        uint8_t n[2];
        if (ReadBytes(w.hFile, off, n, 2) != YX_OK) return;
        if (ReadBytes(w.hFile, off + 2 + 12u * w.U16(n), b, 4) != YX_OK) return;
        off = w.U32(b);
    }
}

} // namespace

int OpenPageForWriting(const PlaceRequest &rq, TiffWriteCursor &w) {
    w = TiffWriteCursor{};
    uint32_t opt = rq.uOptFlags;
    if (rq.uReqFlags & SAVE_APPEND_PAGE) opt &= ~(kOptReplace | kOptInsert);
    const bool add = rq.nPage > 1 || (rq.uReqFlags & SAVE_APPEND_PAGE) || (opt & (kOptReplace | kOptInsert));
    // a page added to a file that is not there (or empty) starts a new file
    if (!add || flt::ExistingFileSize(rq.pszFile) <= 0) return CreateNew(rq, w);
    // a file that is there but cannot be opened for writing is never truncated instead
    const YFILE h = Y_RedirectedOpen(rq.pszFile, flt::kOpenEdit, 0x80);
    if (h < 0) return kErrCreate;
    w.hFile = h;
    auto fail = [&](int st) {
        Y_RedirectedClose(h);
        w.hFile = -1;
        return st;
    };

    const uint32_t startIfd = (opt & kOptIfd) ? rq.uIfd : 0;
    bool replace = opt & kOptReplace, insert = opt & kOptInsert;
    const int target = (replace || insert) ? std::max(rq.nPage, 1) : INT_MAX;
    TiffFileCursor c;
    c.hFile = h;
    // a file that is there but is no TIFF file, or whose chain is broken,
    // is never replaced by a page added to it
    if (ReadHeader(c, startIfd) != YX_OK) return fail(YX_ERR_FORMAT);
    int page = target;
    int64_t pos = 0;
    int st = WalkToPage(c, page, pos);
    if (st == YX_ERR_FORMAT) return fail(st);
    if (st != YX_OK) return fail(YX_ERR_READ);
    w.cOrder = c.cOrder;
    w.uMagic = c.uMagic;
    const uint32_t fileSize = c.uFileSize;
    const uint32_t lastNext = c.uIfd + 2 + 12u * static_cast<uint32_t>(c.nEntries);

    bool findIndex = startIfd != 0;
    if (replace || insert) {
        if (target > page) {
            // beyond the last page: appended
            w.uLinkPos = lastNext;
            w.uPageIndex = static_cast<uint32_t>(page);
            replace = insert = false;
        } else if (c.nPointerPos != 0) {
            w.uLinkPos = static_cast<uint32_t>(c.nPointerPos);
            w.uPageIndex = static_cast<uint32_t>(page - 1);
        } else {
            int index = 0;
            st = FindLink(c, c.uIfd, w.uLinkPos, index);
            if (st != YX_OK) return fail(st);
            w.uPageIndex = static_cast<uint32_t>(index);
            findIndex = false;
        }
    } else {
        w.uLinkPos = lastNext;
        w.uPageIndex = static_cast<uint32_t>(page);
    }
    if (findIndex) {
        // a directory named by offset: the page's number counts from the header
        uint32_t field = 0;
        int index = 0;
        st = FindLink(c, c.uIfd, field, index);
        if (st != YX_OK) return fail(st);
        w.uPageIndex = static_cast<uint32_t>(index) + (w.uLinkPos == lastNext ? 1 : 0);
    }
    if (replace) {
        uint8_t b[4];
        st = ReadBytes(h, lastNext, b, 4);
        if (st != YX_OK) return fail(st);
        w.uNext = w.U32(b);
    } else if (insert) {
        w.uNext = c.uIfd;
    }
    w.bRenumber = insert && !(opt & kOptNoPageNumber);

    // the new directory starts on an even offset
    w.uAppend = fileSize;
    if (w.uAppend & 1) {
        const uint8_t pad = 0;
        st = WriteBytes(h, w.uAppend, &pad, 1);
        if (st != YX_OK) return fail(st);
        ++w.uAppend;
    }
    if (!SeekTo(h, w.uAppend)) return fail(YX_ERR_SEEK);
    w.uIfd = w.uAppend;
    w.uFlags = 0;
    return YX_OK;
}

int CommitPage(TiffWriteCursor &w, uint32_t uOptFlags) {
    uint8_t b[4];
    w.Put32(b, w.uIfd);
    const int st = WriteBytes(w.hFile, w.uLinkPos, b, 4);
    if (st != YX_OK) return st;
    if (w.bRenumber && !(uOptFlags & kOptNoPageNumber)) Renumber(w);
    return YX_OK;
}

int UpdatePageNumber(YFILE hFile, char cOrder, uint32_t uIfd, int nAmount) {
    TiffWriteCursor w;
    w.hFile = hFile;
    w.cOrder = cOrder;
    const int32_t end = Y_RedirectedSeek(hFile, 0, 2);
    if (end < 0) return YX_ERR_SEEK;
    uint8_t n[2];
    int st = ReadBytes(hFile, uIfd, n, 2);
    if (st != YX_OK) return st;
    const uint32_t count = w.U16(n);
    if (static_cast<int64_t>(end) - uIfd - 6 < 12ll * count) return YX_ERR_FORMAT;
    std::vector<uint8_t> e(12u * count);
    if (count > 0 && Y_RedirectedRead(hFile, e.data(), 12u * count) != static_cast<int>(12u * count))
        return YX_ERR_READ;
    const uint32_t nextField = uIfd + 2 + 12u * count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *p = e.data() + 12 * i;
        if (w.U16(p) != 297) continue;
        if (w.U16(p + 2) == kShort && w.U32(p + 4) == 2) {
            const int64_t v = std::clamp<int64_t>(int64_t{w.U16(p + 8)} + nAmount, 0, 0xFFFF);
            uint8_t field[4];
            w.Put16(field, static_cast<uint32_t>(v));
            std::copy(p + 10, p + 12, field + 2);
            st = WriteBytes(hFile, uIfd + 2 + 12 * i + 8, field, 4);
            if (st != YX_OK) return st;
        }
        return SeekTo(hFile, nextField) ? YX_OK : YX_ERR_SEEK;
    }
    SeekTo(hFile, nextField);
    return kErrNoPageNumber;
}

} // namespace yx::tif
