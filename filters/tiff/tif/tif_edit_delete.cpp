// Deleting a page: the link that points to it is redirected past it; its
// directory and data stay in the file without a link. The whole chain is
// checked first, so that a broken or looping chain is refused before anything
// is written, and the link is written last: the PageNumber values of the
// pages behind are lowered before it and put back when the link cannot be
// written.
#include "tif_save.h"

#include <algorithm>
#include <new>

namespace yx::tif {
namespace {

// The chain from the header: every directory's offset and the position of
// its next-offset field. 1, -7, or -9 for a directory outside the file, a
// loop, or more than kMaxPages pages.
struct ChainLink {
    uint32_t uIfd;
    uint32_t uNextField;
};
int ReadChain(const TiffFileCursor &c, std::vector<ChainLink> &chain) {
    uint8_t b[4];
    if (!ReadAt(c, 4, b, 4)) return YX_ERR_READ;
    uint32_t off = c.U32(b);
    while (off >= 8) {
        if (chain.size() >= static_cast<size_t>(kMaxPages)) return YX_ERR_FORMAT;
        if (std::any_of(chain.begin(), chain.end(), [&](const ChainLink &l) { return l.uIfd == off; }))
            return YX_ERR_FORMAT;
        uint8_t n[2];
        if (!ReadAt(c, off, n, 2)) return YX_ERR_FORMAT;
        const uint32_t count = c.U16(n);
        if (count > kMaxEntries || uint64_t{off} + 2 + 12ull * count + 4 > c.uFileSize) return YX_ERR_FORMAT;
        const uint32_t field = off + 2 + 12 * count;
        chain.push_back({off, field});
        if (!ReadAt(c, field, b, 4)) return YX_ERR_READ;
        off = c.U32(b);
    }
    return YX_OK;
}

// The 4 bytes of a directory's PageNumber value field, to put back.
struct SavedNumber {
    uint32_t uPos;
    uint8_t value[4];
};
bool SavePageNumber(const TiffFileCursor &c, uint32_t uIfd, SavedNumber &s) {
    std::vector<IfdEntry> entries;
    uint32_t next = 0;
    if (ReadIfd(c, uIfd, entries, next) != YX_OK) return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].tag != 297) continue;
        s.uPos = static_cast<uint32_t>(uIfd + 2 + 12 * i + 8);
        std::copy(entries[i].value, entries[i].value + 4, s.value);
        return true;
    }
    return false;
}

int DeletePage(FLTDELETEPAGEPARAMS *p) {
    TiffFileCursor c;
    c.hFile = Y_RedirectedOpen(p->pszFile, flt::kOpenEdit, 0x80);
    if (c.hFile < 0) return YX_ERR_OPEN;
    flt::FileCloser closer{c.hFile};
    const _SAVEFILEOPTION &so = p->SaveOptions;
    const uint32_t start = (so.Flags & SAVEFILEOPTION_IFD) ? so.IFD : 0;
    int st = FindPage(c, start, p->nPage);
    if (st != YX_OK) return st;

    std::vector<ChainLink> chain;
    st = ReadChain(c, chain);
    if (st != YX_OK) return st;
    const auto at = std::find_if(chain.begin(), chain.end(), [&](const ChainLink &l) { return l.uIfd == c.uIfd; });
    // a page outside the header's chain has no link that could be redirected
    if (at == chain.end()) return YX_ERR_FORMAT;
    const size_t k = static_cast<size_t>(at - chain.begin());
    if (chain.size() == 1) return kErrOnlyPage;
    const uint32_t link = k == 0 ? 4 : chain[k - 1].uNextField;
    uint8_t next[4];
    if (!ReadAt(c, chain[k].uNextField, next, 4)) return YX_ERR_READ;

    std::vector<SavedNumber> saved;
    if (!(so.Flags & SAVEFILEOPTION_NOPAGENUMBER)) {
        for (size_t i = k + 1; i < chain.size(); ++i) {
            SavedNumber s;
            if (!SavePageNumber(c, chain[i].uIfd, s)) continue;
            const int r = UpdatePageNumber(c.hFile, c.cOrder, chain[i].uIfd, -1);
            if (r == kErrNoPageNumber) continue;
            if (r != YX_OK) break;
            saved.push_back(s);
        }
    }
    st = WriteAt(c, link, next, 4);
    if (st != YX_OK)
        for (const SavedNumber &s : saved) WriteAt(c, s.uPos, s.value, 4);
    return st;
}

} // namespace
} // namespace yx::tif

using namespace yx::tif;

extern "C" YX_EXPORT int fltDeletePage(FLTDELETEPAGEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile || !*p->pszFile) return -8;
    try {
        return DeletePage(p);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}
