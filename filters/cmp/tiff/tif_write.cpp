// Saving JPEG and CMP pages into TIFF files: placing the page in a new or an
// existing file, the directory and its data ahead of the stream, and after
// the last strip the tile tables and, last of all, the pointer that makes
// the new directory part of the chain. A save that fails before its end
// leaves an existing file's chain as it was.
#include "tif_edit.h"

#include "flt_io.h"
#include "page_files.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {
namespace {

// What a page save carries from placing the page to linking it.
struct PageSave {
    TifDirCursor c;
    uint32_t uLink = 0;      // pointer to redirect to the new directory; 0 new file
    bool bInsert = false;
    uint32_t uFound = 0;     // the page the new one goes before (insert)
    bool bRenumber = false;
    uint32_t uDir = 0;       // the new directory
    int32_t nIfdEntry = -1;  // entry index of JPEGInterchangeFormatLength
    int32_t nOffsetsEntry = -1, nCountsEntry = -1;
    uint32_t uOffsetsArray = 0, uCountsArray = 0;
    uint32_t uJif = 0;
    bool bPlaced = false;    // set by the page placement of fltSave, taken by the start
};
thread_local PageSave g_page;

// Tags the writer makes itself or that would break the file.
bool Excluded(uint16_t tag) {
    static const uint16_t kTags[] = {254, 255, 256, 257, 258, 259, 262, 266, 269, 270, 271, 272, 273, 274, 277,
                                     278, 279, 282, 283, 284, 285, 292, 293, 296, 305, 306, 315, 316, 317, 320,
                                     322, 323, 324, 325, 338, 529, 530, 531, 532, 33432, 34665, 34853};
    for (uint16_t t : kTags)
        if (t == tag) return true;
    return false;
}

int SamplesOf(int kind) {
    switch (kind) {
    case 0: case 6: case 7: return 1;
    case 3: case 5: return 4;
    default: return 3;
    }
}

struct Item {
    TifEntry e;
    std::vector<uint8_t> data; // file order, written at the data position when longer than 4 bytes
};

void Short(const TifDirCursor &c, std::vector<Item> &v, uint16_t tag, uint32_t value) {
    Item it;
    it.e.uTag = tag;
    it.e.uType = 3;
    it.e.uCount = 1;
    TifPut16(c, it.e.aValue, value);
    v.push_back(it);
}
void Long(const TifDirCursor &c, std::vector<Item> &v, uint16_t tag, uint32_t value) {
    Item it;
    it.e.uTag = tag;
    it.e.uType = 4;
    it.e.uCount = 1;
    TifPut32(c, it.e.aValue, value);
    v.push_back(it);
}
void Data(std::vector<Item> &v, uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> d) {
    Item it;
    it.e.uTag = tag;
    it.e.uType = type;
    it.e.uCount = count;
    if (d.size() <= 4) std::memcpy(it.e.aValue, d.data(), d.size());
    else it.data = std::move(d);
    v.push_back(it);
}
std::vector<uint8_t> Values32(const TifDirCursor &c, std::initializer_list<uint32_t> vals) {
    std::vector<uint8_t> d(vals.size() * 4);
    size_t i = 0;
    for (uint32_t x : vals) TifPut32(c, d.data() + 4 * i++, x);
    return d;
}

} // namespace

int CmpTiffOpenPage(YorlCmpThreadData &t, FLTSAVEPARAMS *r, CmpCodecParams &p, YFILE *ph) {
    g_page = PageSave{};
    PageSave &ps = g_page;
    uint32_t so = r->SaveOptions.Flags;
    const uint32_t reqFlags = r->uFlags;
    const int32_t page = r->SaveOptions.PageNumber;
    if (reqFlags & SAVE_APPEND_PAGE) so &= ~(SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE);
    const bool edit = (so & (SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE)) != 0;
    bool existing = page > 1 || (reqFlags & SAVE_APPEND_PAGE) || edit;
    // a file that is there is never replaced by a page meant for it; only a
    // missing or empty file is created
    if (existing && yx::flt::ExistingFileSize(r->pszFile) <= 0) existing = false;
    TifDirCursor &c = ps.c;
    if (existing) {
        const YFILE h = Y_RedirectedOpen(r->pszFile, yx::flt::kOpenEdit, Y_S_IWRITE);
        if (h < 0) return -14;
        c.hFile = h;
        auto fail = [&](int s) {
            Y_RedirectedClose(h);
            return s;
        };
        const bool byOffset = (so & SAVEFILEOPTION_IFD) != 0;
        int s = TifOpenHeader(c, byOffset ? r->SaveOptions.IFD : 0);
        if (s != 1) return fail(s == kErrFormat ? kErrFormat : kErrRead);
        // a directory given by offset: its link and index come from the header
        uint32_t base = 0, link0 = c.uLink;
        if (link0 == 0) {
            s = TifFindLink(c, c.uIfd, &link0, &base);
            if (s != 1) return fail(s);
        }
        int32_t reached = edit ? page : -1;
        if (reached < 1 && reached != -1) reached = 1;
        const int32_t wanted = reached;
        s = TifWalkToPage(c, &reached);
        if (s != 1) return fail(s == kErrFormat ? kErrFormat : kErrRead);
        if (c.uLink == 0) c.uLink = link0;
        uint32_t next;
        s = TifReadNextPointer(c, &next);
        if (s != 1) return fail(s);
        if (edit && reached >= wanted) {
            // replace or insert at the page found
            ps.uLink = c.uLink;
            c.uPageIndex = base + static_cast<uint32_t>(reached) - 1;
            if (so & SAVEFILEOPTION_REPLACEPAGE) {
                c.uNext = next; // the old page drops out of the chain
            } else {
                c.uNext = c.uIfd; // the old page follows the new one
                ps.bInsert = true;
                ps.uFound = c.uIfd;
                ps.bRenumber = !(so & SAVEFILEOPTION_NOPAGENUMBER);
            }
        } else {
            // append (also a replace or insert past the last page)
            ps.uLink = c.uIfd + 2 + 12u * c.uCount;
            c.uPageIndex = base + static_cast<uint32_t>(reached);
            c.uNext = 0;
        }
        // the new directory goes at the even end of the file
        const int32_t end = Y_RedirectedSeek(h, 0, 2);
        if (end < 0) return fail(-4);
        uint32_t e = static_cast<uint32_t>(end);
        if (e & 1) {
            const uint8_t pad = 0;
            if (Y_RedirectedWrite(h, &pad, 1) != 1) return fail(kErrWrite);
            ++e;
        }
        c.uFileSize = e;
        c.bNewFile = 0;
        p.nByteOrder = c.cOrder == 'M' ? 0x4D4D : 0x4949;
        *ph = h;
    } else {
        const YFILE h = Y_RedirectedOpen(r->pszFile, yx::flt::kOpenCreate, Y_S_IWRITE);
        if (h < 0) return -14;
        c.hFile = h;
        c.bNewFile = 1;
        c.uFileSize = 0;
        c.uPageIndex = 0;
        c.uNext = 0;
        c.cOrder = (so & 0x40000) ? 'M' : 'I';
        p.nByteOrder = c.cOrder == 'M' ? 0x4D4D : 0x4949;
        *ph = h;
    }
    c.uVersion = 42;
    ps.bPlaced = true;
    p.nIfdPosition = static_cast<int32_t>(c.uFileSize);
    p.uNextIfd = c.uNext;
    t.nStreamPosition = static_cast<int32_t>(c.uFileSize);
    if (Y_RedirectedSeek(*ph, static_cast<int32_t>(c.uFileSize), 0) != static_cast<int32_t>(c.uFileSize)) {
        Y_RedirectedClose(*ph);
        return -4;
    }
    return kCmpOk;
}

int CmpTiffStartPage(YorlCmpThreadData &t, CmpCodecParams &a) {
    PageSave &ps = g_page;
    if (!ps.bPlaced) {
        // a stream without a placed page (a buffer save) is a new file of its own
        ps = PageSave{};
        ps.c.bNewFile = 1;
        ps.c.cOrder = a.nByteOrder == 0x4D4D ? 'M' : 'I';
    }
    ps.bPlaced = false;
    TifDirCursor &c = ps.c;
    const bool cmp = a.nStreamKind == kKindCmpTiff;
    const bool lossless = (a.uFlags & kFlagLossless) != 0;
    if (cmp || lossless) a.uFlags &= ~kFlagTiffCompression6;
    const int spp = SamplesOf(a.nColourKind);
    const int row = a.nSamplingRow;
    const uint32_t bits = row == 8 || row == 10 ? 12 : row == 11 ? 16 : 8;
    uint32_t photometric;
    if (spp == 1) photometric = 1; // one sample is gray, whatever the stream
    else if (cmp) photometric = 2;
    else photometric = row == 6 || row == 12 ? 2 : row == 7 ? 5 : 6;
    const bool ycc = !cmp && row >= 1 && row <= 3;
    // tiles: one across the image unless the params ask for smaller ones
    const int32_t tw = a.nTileWidth > 0 && a.nTileWidth < a.nWidth ? a.nTileWidth : a.nWidth;
    const int32_t tl = a.nTileLength > 0 && a.nTileLength < a.nHeight ? a.nTileLength : a.nHeight;
    const bool strips = tw == a.nWidth;
    const int64_t tiles = static_cast<int64_t>((a.nWidth + tw - 1) / tw) * ((a.nHeight + tl - 1) / tl);
    if (tiles < 1 || tiles > (1 << 20)) return kErrTileSize;
    std::free(t.plan.pTileOffsets);
    std::free(t.plan.pTileCounts);
    t.plan.pTileOffsets = static_cast<uint32_t *>(std::calloc(static_cast<size_t>(tiles), 4));
    t.plan.pTileCounts = static_cast<uint32_t *>(std::calloc(static_cast<size_t>(tiles), 4));
    if (!t.plan.pTileOffsets || !t.plan.pTileCounts) return kErrNoMemory;
    a.pTileOffsets = t.plan.pTileOffsets;
    a.pTileByteCounts = t.plan.pTileCounts;
    a.nTileCount = static_cast<int32_t>(tiles);
    a.nTileWidth = tw;
    a.nTileLength = tl;

    std::vector<Item> v;
    Long(c, v, 254, 0);
    Short(c, v, 256, static_cast<uint32_t>(a.nWidth));
    Short(c, v, 257, static_cast<uint32_t>(a.nHeight));
    if (spp > 2) {
        std::vector<uint8_t> d(2u * spp);
        for (int i = 0; i < spp; ++i) TifPut16(c, d.data() + 2 * i, bits);
        Data(v, 258, 3, static_cast<uint32_t>(spp), d);
    } else {
        Short(c, v, 258, bits);
    }
    Short(c, v, 259, cmp ? 34709 : (a.uFlags & kFlagTiffCompression6) ? 6 : 7);
    Short(c, v, 262, photometric);
    static const uint32_t kOrientation[9] = {1, 2, 1, 3, 6, 5, 1, 7, 8};
    const int32_t vp = a.nViewPerspective == 2 ? 0 : a.nViewPerspective;
    Short(c, v, 274, vp >= 0 && vp <= 8 ? kOrientation[vp] : 1);
    Short(c, v, 277, static_cast<uint32_t>(spp));
    Data(v, 282, 5, 1, Values32(c, {static_cast<uint32_t>(a.nXDensity), 1}));
    Data(v, 283, 5, 1, Values32(c, {static_cast<uint32_t>(a.nYDensity), 1}));
    Short(c, v, 284, 1);
    Short(c, v, 296, a.nDensityUnit == 0 ? 1 : a.nDensityUnit == 1 ? 2 : a.nDensityUnit == 2 ? 3 : 1);
    {
        Item it;
        it.e.uTag = 297;
        it.e.uType = 3;
        it.e.uCount = 2;
        TifPut16(c, it.e.aValue, c.uPageIndex);
        v.push_back(it);
    }
    // strips when one tile spans the width (what TIFF readers expect of a
    // single-strip page), tiles otherwise
    if (strips) {
        Short(c, v, 278, static_cast<uint32_t>(tl));
    } else {
        Short(c, v, 322, static_cast<uint32_t>(tw));
        Short(c, v, 323, static_cast<uint32_t>(tl));
    }
    {
        Item o, n;
        o.e.uTag = strips ? 273 : 324;
        n.e.uTag = strips ? 279 : 325;
        o.e.uType = n.e.uType = 4;
        o.e.uCount = n.e.uCount = static_cast<uint32_t>(tiles);
        if (tiles > 1) {
            o.data.assign(static_cast<size_t>(tiles) * 4, 0);
            n.data.assign(static_cast<size_t>(tiles) * 4, 0);
        }
        v.push_back(o);
        v.push_back(n);
    }
    // libtiff and the TIFF note on JPEG know these only for compression 6
    // and lossless streams; a compression 7 strip holds the whole stream
    if (!cmp && (lossless || (a.uFlags & kFlagTiffCompression6))) {
        Short(c, v, 512, 1);
        Long(c, v, 513, 0);
        Long(c, v, 514, 0);
        Short(c, v, 515, static_cast<uint32_t>(a.nRestartInterval));
        if (lossless) {
            Short(c, v, 517, 1);
            Short(c, v, 518, 0);
        }
    }
    if (ycc) {
        Item s;
        s.e.uTag = 530;
        s.e.uType = 3;
        s.e.uCount = 2;
        TifPut16(c, s.e.aValue, static_cast<uint32_t>(a.nHFactor[0]));
        TifPut16(c, s.e.aValue + 2, static_cast<uint32_t>(a.nVFactor[0]));
        v.push_back(s);
        Short(c, v, 531, 2);
        Data(v, 532, 5, 6, Values32(c, {0, 1, 255, 1, 128, 1, 255, 1, 128, 1, 255, 1}));
    }
    // comments 0-9 of the save
    const auto *ct = static_cast<const YorlCommentTable *>(a.pComments);
    for (int i = 0; ct && i < 10; ++i) {
        if (!ct->pComments[i] || !ct->nCommentSizes[i] || ct->nCommentSizes[i] > 0x1000000) continue;
        std::vector<uint8_t> text = yx::flt::AsciiValue(ct->pComments[i], ct->nCommentSizes[i]);
        const auto count = static_cast<uint32_t>(text.size());
        Data(v, kDirectoryCommentTags[i], 2, count, std::move(text));
    }
    // the caller's tags
    const FLTSAVEPARAMS *req = t.pSaveRequest;
    int guard = 0;
    for (const YorlTagNode *n = req ? req->pTags : nullptr; n && guard < 0x10000; n = n->pNext, ++guard) {
        if (n->uType < 1 || n->uType > 12 || !n->uCount || !n->pData || Excluded(n->uTag)) continue;
        bool dup = false;
        for (const Item &it : v) dup = dup || it.e.uTag == n->uTag;
        if (dup) continue;
        const uint64_t size = static_cast<uint64_t>(n->uCount) * TifTypeSize(n->uType);
        if (size > 0x1000000) continue;
        std::vector<uint8_t> d(static_cast<const uint8_t *>(n->pData), static_cast<const uint8_t *>(n->pData) + size);
        if (n->uType == 2) d = yx::flt::AsciiValue(d.data(), d.size());
        TifSwapData(c, d.data(), n->uType, n->uCount);
        const auto count = n->uType == 2 ? static_cast<uint32_t>(d.size()) : n->uCount;
        Data(v, n->uTag, n->uType, count, d);
    }
    if (v.size() > 0xFFFF) return kErrFormat;
    std::stable_sort(v.begin(), v.end(), [](const Item &x, const Item &y) { return x.e.uTag < y.e.uTag; });

    // the data area follows the directory; each item at an even position
    const uint32_t P = c.bNewFile ? 8 : c.uFileSize;
    ps.uDir = P;
    uint32_t at = P + 2 + 12u * static_cast<uint32_t>(v.size()) + 4;
    for (size_t i = 0; i < v.size(); ++i) {
        Item &it = v[i];
        if (!it.data.empty()) {
            TifPut32(c, it.e.aValue, at);
            if (it.e.uTag == 273 || it.e.uTag == 324) ps.uOffsetsArray = at;
            if (it.e.uTag == 279 || it.e.uTag == 325) ps.uCountsArray = at;
            at += static_cast<uint32_t>((it.data.size() + 1) & ~size_t{1});
        }
        if (it.e.uTag == 273 || it.e.uTag == 324) ps.nOffsetsEntry = static_cast<int32_t>(i);
        if (it.e.uTag == 279 || it.e.uTag == 325) ps.nCountsEntry = static_cast<int32_t>(i);
        if (it.e.uTag == 514) ps.nIfdEntry = static_cast<int32_t>(i);
    }
    ps.uJif = at;
    for (Item &it : v)
        if (it.e.uTag == 513) TifPut32(c, it.e.aValue, at);
    a.nJifPosition = static_cast<int32_t>(at);
    a.nJifLengthEntry = ps.nIfdEntry;
    a.nTileOffsetsEntry = ps.nOffsetsEntry;
    a.nTileByteCountsEntry = ps.nCountsEntry;

    std::vector<uint8_t> out;
    if (c.bNewFile) {
        out = {static_cast<uint8_t>(c.cOrder), static_cast<uint8_t>(c.cOrder), 0, 0, 0, 0, 0, 0};
        TifPut16(c, out.data() + 2, 42);
        TifPut32(c, out.data() + 4, 8);
    }
    std::vector<TifEntry> entries;
    for (const Item &it : v) entries.push_back(it.e);
    std::vector<uint8_t> body;
    TifPackEntries(c, entries, body);
    const size_t dirAt = out.size();
    out.resize(dirAt + 2);
    TifPut16(c, out.data() + dirAt, static_cast<uint32_t>(v.size()));
    out.insert(out.end(), body.begin(), body.end());
    out.resize(out.size() + 4);
    TifPut32(c, out.data() + out.size() - 4, c.uNext);
    for (const Item &it : v) {
        if (it.data.empty()) continue;
        out.insert(out.end(), it.data.begin(), it.data.end());
        if (out.size() & 1) out.push_back(0);
    }
    int s = CmpOutWrite(t, out.data(), static_cast<int32_t>(out.size()));
    if (s != kCmpOk) return s;
    return cmp ? CmpWritePageHeader(t, a) : CmpWriteJpegHeader(t, a);
}

int CmpTiffFinishPage(YorlCmpThreadData &t, CmpCodecParams &a) {
    PageSave &ps = g_page;
    TifDirCursor &c = ps.c;
    const uint32_t tiles = static_cast<uint32_t>(a.nTileCount);
    if (!a.pTileOffsets || !a.pTileByteCounts || tiles < 1) return kErrFormat;
    uint8_t b[4];
    int s = kCmpOk;
    const uint32_t entry0 = ps.uDir + 2 + 8; // value field of entry 0
    if (tiles == 1) {
        // One strip holds the whole stream from its first byte: what TIFF
        // readers of compression 7 expect, and the CMP page header for
        // compression 34709.
        const int32_t end = CmpOutPosition(t);
        if (end < static_cast<int32_t>(ps.uJif)) return kErrWrite;
        a.pTileOffsets[0] = ps.uJif;
        a.pTileByteCounts[0] = static_cast<uint32_t>(end) - ps.uJif;
        TifPut32(c, b, a.pTileOffsets[0]);
        s = CmpOutWriteAt(t, static_cast<int32_t>(entry0 + 12u * ps.nOffsetsEntry), b, 4);
        TifPut32(c, b, a.pTileByteCounts[0]);
        if (s == kCmpOk) s = CmpOutWriteAt(t, static_cast<int32_t>(entry0 + 12u * ps.nCountsEntry), b, 4);
    } else {
        std::vector<uint8_t> o(4u * tiles), n(4u * tiles);
        for (uint32_t i = 0; i < tiles; ++i) {
            TifPut32(c, o.data() + 4 * i, a.pTileOffsets[i]);
            TifPut32(c, n.data() + 4 * i, a.pTileByteCounts[i]);
        }
        s = CmpOutWriteAt(t, static_cast<int32_t>(ps.uOffsetsArray), o.data(), static_cast<int32_t>(o.size()));
        if (s == kCmpOk)
            s = CmpOutWriteAt(t, static_cast<int32_t>(ps.uCountsArray), n.data(), static_cast<int32_t>(n.size()));
    }
    if (s == kCmpOk && ps.nIfdEntry >= 0) {
        uint64_t len = static_cast<uint64_t>(a.pTileOffsets[0]) - ps.uJif;
        for (uint32_t i = 0; i < tiles; ++i) len += a.pTileByteCounts[i];
        TifPut32(c, b, static_cast<uint32_t>(len));
        s = CmpOutWriteAt(t, static_cast<int32_t>(entry0 + 12u * ps.nIfdEntry), b, 4);
    }
    if (s == kCmpOk) s = CmpOutCommit(t);
    if (s != kCmpOk || c.bNewFile) return s;
    // everything of the page is in the file: now it joins the chain
    const int32_t here = Y_RedirectedSeek(c.hFile, 0, 1);
    TifPut32(c, b, ps.uDir);
    s = TifWriteAt(c, ps.uLink, b, 4);
    if (s != 1) return s == -4 ? -4 : kErrWrite;
    if (ps.bRenumber) {
        c.uFileSize = static_cast<uint32_t>(Y_RedirectedSeek(c.hFile, 0, 2));
        TifRenumberChain(c, ps.uDir, ps.uFound, 1);
    }
    if (here >= 0) Y_RedirectedSeek(c.hFile, here, 0);
    return kCmpOk;
}

} // namespace yx::cmp
