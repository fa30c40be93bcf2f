// Tags of the TIFF-wrapped pages: fltGetTag reads one, fltSetTag and
// fltSetComment merge the caller's entries into a page's directory in place.
#include "tif_chain.h"
#include "tif_edit.h"

#include "flt_io.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {

// The tags of comments 0-9, in comment order.
const uint16_t kDirectoryCommentTags[10] = {315, 33432, 306, 270, 316, 271, 272, 269, 285, 305};

int TifOpenPage(TifDirCursor &c, bool bByOffset, uint32_t uIfd, int32_t nPage) {
    int s = TifOpenHeader(c, bByOffset ? uIfd : 0);
    if (s != 1) return s;
    int32_t page = nPage;
    s = TifWalkToPage(c, &page);
    if (s != 1) return s;
    if (nPage != -1 && page != nPage) return -310;
    return 1;
}

namespace {

// The end of the file made even: a pad byte is written when its length is odd.
int EvenEnd(TifDirCursor &c, uint32_t *puEnd) {
    const int32_t end = Y_RedirectedSeek(c.hFile, 0, 2);
    if (end < 0) return -4;
    uint32_t e = static_cast<uint32_t>(end);
    if (e & 1) {
        const uint8_t pad = 0;
        if (Y_RedirectedWrite(c.hFile, &pad, 1) != 1) return kErrWrite;
        ++e;
    }
    if (e > c.uFileSize) c.uFileSize = e;
    *puEnd = e;
    return 1;
}

} // namespace

int TifWriteEntryData(TifDirCursor &c, TifEntry &e, const YorlTagNode &tag, int64_t nPos) {
    e.uTag = tag.uTag;
    e.uType = tag.uType;
    e.uCount = tag.uCount;
    std::memset(e.aValue, 0, 4);
    const uint64_t size = TifEntryBytes(e);
    if (size > 0x7FFFFFF0u) return YX_ERR_PARAMETER;
    std::vector<uint8_t> d(static_cast<size_t>(size) + 1, 0);
    if (size) std::memcpy(d.data(), tag.pData, static_cast<size_t>(size));
    // the caller's data stays as it is: the copy is converted
    TifSwapData(c, d.data(), e.uType, e.uCount);
    if (size <= 4) {
        std::memcpy(e.aValue, d.data(), static_cast<size_t>(size));
        return 1;
    }
    uint32_t at;
    if (nPos >= 0) at = static_cast<uint32_t>(nPos);
    else {
        const int s = EvenEnd(c, &at);
        if (s != 1) return s;
    }
    const uint32_t n = static_cast<uint32_t>((size + 1) & ~uint64_t{1});
    const int s = TifWriteAt(c, at, d.data(), n);
    if (s != 1) return s;
    if (at + n > c.uFileSize) c.uFileSize = at + n;
    TifPut32(c, e.aValue, at);
    return 1;
}

int TifMergeEntry(TifDirCursor &c, std::vector<TifEntry> &entries, const YorlTagNode &tag) {
    size_t i = 0;
    while (i < entries.size() && entries[i].uTag < tag.uTag) ++i;
    TifEntry probe;
    probe.uType = tag.uType;
    probe.uCount = tag.uCount;
    const uint64_t newSize = TifEntryBytes(probe);
    if (i < entries.size() && entries[i].uTag == tag.uTag) {
        TifEntry &old = entries[i];
        const uint64_t oldSize = TifEntryBytes(old);
        int64_t pos = -1;
        if (newSize > 4 && oldSize >= newSize) {
            pos = TifGet32(c, old.aValue);
            if (static_cast<uint64_t>(pos) + newSize > c.uFileSize) pos = -1; // a lying offset is not written to
        }
        return TifWriteEntryData(c, old, tag, pos);
    }
    if (entries.size() >= 0xFFFF) return kErrFormat;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i), TifEntry{});
    return TifWriteEntryData(c, entries[i], tag, -1);
}

int TifWriteDirectory(TifDirCursor &c, const std::vector<TifEntry> &entries, uint32_t uNext) {
    std::vector<uint8_t> body;
    TifPackEntries(c, entries, body);
    std::vector<uint8_t> b(2 + body.size() + 4);
    TifPut16(c, b.data(), static_cast<uint32_t>(entries.size()));
    std::memcpy(b.data() + 2, body.data(), body.size());
    TifPut32(c, b.data() + 2 + body.size(), uNext);
    if (entries.size() <= c.uCount) return TifWriteAt(c, c.uIfd, b.data(), static_cast<uint32_t>(b.size()));
    // a directory that grew moves to the end; its link is found first, so
    // that a directory nothing points to is never written
    uint32_t link = c.uLink, index = 0;
    if (link == 0) {
        const int s = TifFindLink(c, c.uIfd, &link, &index);
        if (s != 1) return s == -4 || s == kErrRead ? s : kErrFormat;
    }
    uint32_t at;
    int s = EvenEnd(c, &at);
    if (s == 1) s = TifWriteAt(c, at, b.data(), static_cast<uint32_t>(b.size()));
    if (s != 1) return s;
    // the link is written last: until then the old directory stays in force
    uint8_t v[4];
    TifPut32(c, v, at);
    s = TifWriteAt(c, link, v, 4);
    if (s != 1) return s;
    c.uIfd = at;
    c.uCount = static_cast<uint16_t>(entries.size());
    return 1;
}

namespace {

// fltSetTag and fltSetComment: merge a list of tags into a page.
int MergeTags(const char *pszFile, const _SAVEFILEOPTION &so, const std::vector<YorlTagNode> &tags) {
    if (!pszFile) return -8;
    const YFILE h = Y_RedirectedOpen(pszFile, yx::flt::kOpenEdit, Y_S_IREAD);
    if (h < 0) return kErrOpen;
    yx::flt::FileCloser closer{h};
    TifDirCursor c;
    c.hFile = h;
    const uint32_t flags = so.Flags, ifd = so.IFD;
    const int32_t page = so.PageNumber;
    int s = TifOpenPage(c, (flags & SAVEFILEOPTION_IFD) != 0, ifd, page < 1 && page != -1 ? 1 : page);
    if (s != 1) return s;
    std::vector<TifEntry> entries;
    uint32_t next = 0;
    s = TifReadEntries(c, entries, &next);
    if (s != 1) return s;
    for (const YorlTagNode &t : tags) {
        s = TifMergeEntry(c, entries, t);
        if (s != 1) return s;
    }
    return TifWriteDirectory(c, entries, next);
}

} // namespace

} // namespace yx::cmp

using namespace yx::cmp;

extern "C" YX_EXPORT int fltGetTag(FLTGETTAGPARAMS *r) {
    if (!r || !r->pszFile) return -8;
    const YFILE h = Y_RedirectedOpen(r->pszFile, yx::flt::kOpenRead, Y_S_IREAD);
    if (h < 0) return kErrOpen;
    yx::flt::FileCloser closer{h};
    // only the TIFF-wrapped formats carry tags; the others begin otherwise
    uint8_t head[2] = {};
    if (Y_RedirectedRead(h, head, 2) != 2 || !((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M')))
        return 0;
    TifDirCursor c;
    c.hFile = h;
    const _LOADFILEOPTION lo = r->LoadOptions;
    int s = TifOpenPage(c, (lo.Flags & LOADFILEOPTION_IFD) != 0, lo.IFD, lo.PageNumber < 1 && lo.PageNumber != -1 ? 1 : lo.PageNumber);
    if (s != 1) return s;
    TifEntry e;
    s = TifFindEntry(c, r->uTag, &e);
    if (s < 0) return s;
    if (s == 0) return -404;
    if (r->pType) *r->pType = e.uType;
    if (r->pCount) *r->pCount = e.uCount;
    if (r->pData) {
        const uint64_t size = TifEntryBytes(e);
        if (size > 0x7FFFFFF0u) return kErrFormat;
        s = TifReadEntryData(c, e, r->pData, static_cast<uint32_t>(size));
        if (s != 1) return s;
    }
    return 1;
}

extern "C" YX_EXPORT int fltSetTag(FLTSETTAGPARAMS *r) {
    if (!r) return YX_ERR_PARAMETER;
    std::vector<YorlTagNode> tags;
    int n = 0;
    for (const YorlTagNode *t = r->pTags; t && n < 0x10000; t = t->pNext, ++n) {
        // a tag without a type size or data has nothing to write
        if (!TifTypeSize(t->uType) || !t->uCount || !t->pData) continue;
        tags.push_back(*t);
    }
    _SAVEFILEOPTION so;
    std::memcpy(static_cast<void *>(&so), &r->SaveOptions, sizeof so);
    return MergeTags(r->pszFile, so, tags);
}

extern "C" YX_EXPORT int fltSetComment(FLTSETCOMMENTPARAMS *r) {
    if (!r) return YX_ERR_PARAMETER;
    std::vector<YorlTagNode> tags;
    std::vector<std::vector<uint8_t>> texts(10);
    const YorlCommentTable *ct = r->pCommentTable;
    // directory order of the comments' tags (Artist first)
    for (int i = 0; ct && i < 10; ++i) {
        if (!ct->pComments[i] || !ct->nCommentSizes[i]) continue;
        texts[static_cast<size_t>(i)] = yx::flt::AsciiValue(ct->pComments[i], ct->nCommentSizes[i]);
        YorlTagNode t{};
        t.uTag = kDirectoryCommentTags[i];
        t.uType = TAG_ASCII;
        t.uCount = static_cast<uint32_t>(texts[static_cast<size_t>(i)].size());
        t.pData = texts[static_cast<size_t>(i)].data();
        tags.push_back(t);
    }
    _SAVEFILEOPTION so;
    std::memcpy(static_cast<void *>(&so), &r->SaveOptions, sizeof so);
    return MergeTags(r->pszFile, so, tags);
}
