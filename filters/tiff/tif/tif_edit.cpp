// In-place editing of one page's directory: the caller's tags (fltSetTag)
// and text comments (fltSetComment) merged into its entries. Nothing already
// in the file moves. The order keeps the chain whole whatever fails: new
// values are appended first, values that fit where the old ones stood are
// overwritten next, and the directory comes last; a directory that grows is
// written at the end of the file and only then linked in place of the old.
#include "tif_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace yx::tif {
namespace {

// One value to merge: its data in the machine's order.
struct NewValue {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    const void *pData;
};

// A value written over the old one where it stands.
struct Overwrite {
    uint32_t uPos;
    NewValue v;
};

int OpenForEdit(const char *pszFile, const _SAVEFILEOPTION &so, TiffFileCursor &c) {
    c.hFile = Y_RedirectedOpen(pszFile, flt::kOpenEdit, 0x100);
    if (c.hFile < 0) return YX_ERR_OPEN;
    const uint32_t start = (so.Flags & SAVEFILEOPTION_IFD) ? so.IFD : 0;
    return FindPage(c, start, so.PageNumber);
}

// Where the old value may be overwritten: it must lie in the file, clear of
// the header and of the directory being rewritten.
bool FitsOldPlace(const TiffFileCursor &c, uint32_t off, uint64_t n, uint64_t dirEnd) {
    if (off < 8 || uint64_t{off} + n > c.uFileSize) return false;
    return uint64_t{off} + n <= c.uIfd || off >= dirEnd;
}

int WriteOver(const TiffFileCursor &c, const Overwrite &o) {
    const uint64_t n = ValueBytes(o.v.type, o.v.count);
    std::vector<uint8_t> buf(static_cast<size_t>(n));
    std::memcpy(buf.data(), o.v.pData, buf.size());
    SwapValues(c.cOrder, o.v.type, o.v.count, buf.data());
    return WriteAt(c, o.uPos, buf.data(), static_cast<uint32_t>(buf.size()));
}

// Merges the values into the page's directory and writes it: 1, -1, -4, -5,
// -7, -9.
int MergeAndWrite(TiffFileCursor &c, const std::vector<NewValue> &values) {
    std::vector<IfdEntry> entries;
    uint32_t next = 0;
    int st = ReadIfd(c, c.uIfd, entries, next);
    if (st != YX_OK) return st;
    const size_t oldCount = entries.size();
    const uint64_t dirEnd = uint64_t{c.uIfd} + 2 + 12ull * oldCount + 4;

    // decide where every value goes before anything is written
    std::vector<Overwrite> overwrites;
    struct Pending {
        uint16_t tag;
        const NewValue *v;
    };
    std::vector<Pending> toAppend;
    for (const NewValue &v : values) {
        const uint64_t n = ValueBytes(v.type, v.count);
        auto it = std::find_if(entries.begin(), entries.end(), [&](const IfdEntry &e) { return e.tag >= v.tag; });
        IfdEntry e;
        e.tag = v.tag;
        e.type = v.type;
        e.count = v.count;
        bool placed = n <= 4;
        if (placed) {
            uint32_t unused = 0;
            PutValues(c, e, v.pData, unused); // fills the value field only
        } else if (it != entries.end() && it->tag == v.tag) {
            const uint64_t old = ValueBytes(it->type, it->count);
            const uint32_t off = EntryOffset(c, *it);
            if (old > 4 && old >= n && FitsOldPlace(c, off, n, dirEnd)) {
                overwrites.push_back({off, v});
                std::memcpy(e.value, it->value, 4);
                placed = true;
            }
        }
        if (it != entries.end() && it->tag == v.tag) *it = e;
        else it = entries.insert(it, e);
        if (!placed) toAppend.push_back({v.tag, &v});
    }
    if (entries.size() > static_cast<size_t>(kMaxEntries)) return YX_ERR_FORMAT;

    // the link of a directory that moves is found before the file changes
    const bool grows = entries.size() != oldCount;
    uint32_t link = 0;
    if (grows) {
        if (c.nPointerPos > 0) {
            link = static_cast<uint32_t>(c.nPointerPos);
        } else {
            int index = 0;
            st = FindLink(c, c.uIfd, link, index);
            if (st != YX_OK) return st;
        }
    }

    // 1. new values at the end of the file
    const int32_t end = Y_RedirectedSeek(c.hFile, 0, 2);
    if (end < 0) return YX_ERR_SEEK;
    uint32_t pos = static_cast<uint32_t>(end);
    c.uFileSize = std::max(c.uFileSize, pos);
    for (const Pending &p : toAppend) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const IfdEntry &e) { return e.tag == p.tag; });
        st = PutValues(c, *it, p.v->pData, pos);
        if (st != YX_OK) return st;
    }
    // 2. values over the old ones
    for (const Overwrite &o : overwrites) {
        st = WriteOver(c, o);
        if (st != YX_OK) return st;
    }
    // 3. the directory
    std::vector<uint8_t> dir(2 + 12 * entries.size() + 4);
    const uint32_t n = static_cast<uint32_t>(entries.size());
    if (c.Big()) dir[0] = static_cast<uint8_t>(n >> 8), dir[1] = static_cast<uint8_t>(n);
    else flt::PutLe16(dir.data(), n);
    for (size_t i = 0; i < entries.size(); ++i) PutEntry(c, entries[i], dir.data() + 2 + 12 * i);
    uint8_t *nextField = dir.data() + 2 + 12 * entries.size();
    if (c.Big()) nextField[0] = next >> 24, nextField[1] = next >> 16 & 0xFF, nextField[2] = next >> 8 & 0xFF,
                 nextField[3] = next & 0xFF;
    else flt::PutLe32(nextField, next);
    if (!grows) return WriteAt(c, c.uIfd, dir.data(), static_cast<uint32_t>(dir.size()));
    if (pos & 1) {
        st = WriteAt(c, pos, "", 1);
        if (st != YX_OK) return st;
        ++pos;
    }
    st = WriteAt(c, pos, dir.data(), static_cast<uint32_t>(dir.size()));
    if (st != YX_OK) return st;
    // 4. the link, last
    uint8_t b[4];
    if (c.Big()) b[0] = pos >> 24, b[1] = pos >> 16 & 0xFF, b[2] = pos >> 8 & 0xFF, b[3] = pos & 0xFF;
    else flt::PutLe32(b, pos);
    return WriteAt(c, link, b, 4);
}

int SetTags(FLTSETTAGPARAMS *p) {
    TiffFileCursor c;
    int st = OpenForEdit(p->pszFile, p->SaveOptions, c);
    flt::FileCloser closer{c.hFile};
    if (st != YX_OK) return st;
    // the list is newest first; it is merged in its own order
    std::vector<NewValue> values;
    for (const YorlTagNode *t = p->pTags; t; t = t->pNext) {
        if (TypeSize(t->uType) == 0 || t->uCount == 0 || !t->pData) continue;
        values.push_back({t->uTag, t->uType, t->uCount, t->pData});
        if (values.size() > static_cast<size_t>(kMaxEntries)) return YX_ERR_PARAMETER;
    }
    if (values.empty()) return YX_OK;
    return MergeAndWrite(c, values);
}

int SetComments(FLTSETCOMMENTPARAMS *p) {
    TiffFileCursor c;
    int st = OpenForEdit(p->pszFile, p->SaveOptions, c);
    flt::FileCloser closer{c.hFile};
    if (st != YX_OK) return st;
    std::vector<NewValue> values;
    std::vector<std::vector<uint8_t>> texts(10);
    const YorlCommentTable *t = p->pCommentTable;
    for (int slot = 0; t && slot < 10; ++slot)
        if (t->pComments[slot] && t->nCommentSizes[slot]) {
            std::vector<uint8_t> &text = texts[static_cast<size_t>(slot)];
            text = flt::AsciiValue(t->pComments[slot], t->nCommentSizes[slot]);
            values.push_back({CommentTag(slot), kAscii, static_cast<uint32_t>(text.size()), text.data()});
        }
    if (values.empty()) return YX_OK;
    return MergeAndWrite(c, values);
}

} // namespace
} // namespace yx::tif

using namespace yx::tif;

extern "C" YX_EXPORT int fltSetTag(FLTSETTAGPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile || !*p->pszFile) return -8;
    try {
        return SetTags(p);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}

extern "C" YX_EXPORT int fltSetComment(FLTSETCOMMENTPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile || !*p->pszFile) return -8;
    try {
        return SetComments(p);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}
