// The five attribute pools of a drawing (vertices, pens, brushes, fonts,
// bitmaps) and the rules by which objects share their entries. Equal
// entries are found through an index by value kept beside the pools; it
// answers what a scan in slot order would (the first equal live entry), so
// adding objects stays linear in the size of the drawing.
#include "veckernel_internal.h"
#include "array_grow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace yx::vec {
namespace {

enum Pool { kVertices, kPens, kBrushes, kFonts, kIndexedPools };

constexpr uint32_t kIndexMagic = 0x56495831; // "VIX1"

thread_local const _VECTORHANDLE *g_tearingDown = nullptr;

// Open addressing over (hash, slot) pairs: one probe sequence per hash,
// equal entries each with their own pair, freed pairs left as tombstones
// until the table is rebuilt.
class FlatIndex {
public:
    static constexpr int32_t kEmpty = -1, kTomb = -2;
    void clear() {
        keys_.clear();
        slots_.clear();
        used_ = live_ = 0;
    }
    void Insert(uint64_t key, int32_t slot) {
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        size_t i = key & (slots_.size() - 1);
        while (slots_[i] >= 0) i = (i + 1) & (slots_.size() - 1);
        if (slots_[i] == kEmpty) ++used_;
        keys_[i] = key;
        slots_[i] = slot;
        ++live_;
    }
    void Erase(uint64_t key, int32_t slot) {
        if (slots_.empty()) return;
        for (size_t i = key & (slots_.size() - 1); slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i] == slot && keys_[i] == key) {
                slots_[i] = kTomb;
                --live_;
                return;
            }
    }
    // The smallest slot with this key that the test accepts, or -1.
    template <class F> int32_t FindFirst(uint64_t key, F &&accept) const {
        if (slots_.empty()) return -1;
        int32_t best = -1;
        for (size_t i = key & (slots_.size() - 1); slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i] >= 0 && keys_[i] == key && (best < 0 || slots_[i] < best) && accept(slots_[i]))
                best = slots_[i];
        return best;
    }

private:
    void Grow() {
        std::vector<uint64_t> keys;
        std::vector<int32_t> slots;
        keys.swap(keys_);
        slots.swap(slots_);
        size_t n = 64;
        while (n < (live_ + 1) * 4) n *= 2;
        keys_.assign(n, 0);
        slots_.assign(n, kEmpty);
        used_ = live_ = 0;
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i] >= 0) Insert(keys[i], slots[i]);
    }
    std::vector<uint64_t> keys_;
    std::vector<int32_t> slots_;
    size_t used_ = 0, live_ = 0;
};

struct PoolIndex {
    FlatIndex map;
    const uint8_t *data = nullptr; // fingerprint of the array when last in step
    int32_t count = -1, live = -1, elem = -1;
    bool valid = false;
};

struct IndexSet {
    uint32_t magic = kIndexMagic;
    _VECTORHANDLE *owner = nullptr;
    PoolIndex pools[kIndexedPools];
};

_VECTORARRAY &ArrayOf(_VECTORHANDLE *h, int pool) {
    switch (pool) {
    case kVertices: return h->Geometry.Vertices;
    case kPens: return h->Geometry.Pens;
    case kBrushes: return h->Geometry.Brushes;
    default: return h->Geometry.Fonts;
    }
}

// The compared bytes of an entry: x, y, z of a vertex (compared as
// doubles), the LOGPEN, LOGBRUSH or LOGFONTA after the size field.
size_t KeyBytes(int pool) {
    switch (pool) {
    case kPens: return sizeof(LOGPEN);
    case kBrushes: return sizeof(LOGBRUSH);
    case kFonts: return sizeof(LOGFONTA);
    default: return 24;
    }
}

uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

// False for values never equal to anything (NaN coordinates).
bool Hash(int pool, const uint8_t *entry, uint64_t *out) {
    if (pool == kVertices) {
        double v[3];
        std::memcpy(v, entry, 24);
        uint64_t h = 0x9E3779B97F4A7C15ULL;
        for (double d : v) {
            if (std::isnan(d)) return false;
            if (d == 0) d = 0; // -0 equals 0
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            h = Mix(h ^ bits);
        }
        *out = h;
        return true;
    }
    // eight bytes at a time, the tail padded with zeros
    uint64_t h = 0xcbf29ce484222325ULL;
    const uint8_t *p = entry + 4;
    const size_t n = KeyBytes(pool);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = Mix(h ^ w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, n - i);
    *out = Mix(h ^ tail ^ static_cast<uint64_t>(n) << 56);
    return true;
}

bool Equal(int pool, const uint8_t *a, const uint8_t *b) {
    if (pool == kVertices) {
        double x[3], y[3];
        std::memcpy(x, a, 24);
        std::memcpy(y, b, 24);
        return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
    }
    return std::memcmp(a + 4, b + 4, KeyBytes(pool)) == 0;
}

IndexSet *Indexes(_VECTORHANDLE *h, bool create) {
    auto *s = static_cast<IndexSet *>(h->pReserved);
    if (s && s->magic == kIndexMagic && s->owner == h) return s;
    // a record moved or copied byte for byte: the index belongs elsewhere
    if (!create) return nullptr;
    s = new (std::nothrow) IndexSet;
    if (!s) return nullptr;
    s->owner = h;
    h->pReserved = s;
    return s;
}

void Fingerprint(PoolIndex &ix, const _VECTORARRAY &a) {
    ix.data = a.pData;
    ix.count = a.nCount;
    ix.live = a.nLive;
    ix.elem = a.nElementSize;
}

bool InStep(const PoolIndex &ix, const _VECTORARRAY &a) {
    return ix.valid && ix.data == a.pData && ix.count == a.nCount && ix.live == a.nLive && ix.elem == a.nElementSize;
}

void Insert(PoolIndex &ix, int pool, const _VECTORARRAY &a, int32_t slot) {
    uint64_t key;
    if (Hash(pool, SlotAt(a, slot), &key)) ix.map.Insert(key, slot);
}

void Erase(PoolIndex &ix, int pool, const _VECTORARRAY &, int32_t slot, const uint8_t *entryBytes) {
    uint64_t key;
    if (Hash(pool, entryBytes, &key)) ix.map.Erase(key, slot);
}

// The pool's index in step with its array, rebuilt when something outside
// the pool code changed the array; null when it cannot be had.
PoolIndex *IndexFor(_VECTORHANDLE *h, int pool) {
    IndexSet *s = Indexes(h, true);
    if (!s) return nullptr;
    PoolIndex &ix = s->pools[pool];
    const _VECTORARRAY &a = ArrayOf(h, pool);
    if (InStep(ix, a)) return &ix;
    try {
        ix.map.clear();
        for (int32_t i = 0; i < a.nCount; ++i)
            if (SlotLive(a, i)) Insert(ix, pool, a, i);
    } catch (...) {
        ix.map.clear();
        ix.valid = false;
        return nullptr;
    }
    ix.valid = true;
    Fingerprint(ix, a);
    return &ix;
}

// Vertices are looked up only in bind mode; in the other mode their index
// is dropped and rebuilt when the mode comes back.
PoolIndex *MaintainedIndex(_VECTORHANDLE *h, int pool) {
    if (pool == kVertices && h->nBindVertices != VECTOR_BIND_VERTICES) {
        if (IndexSet *s = Indexes(h, false)) {
            s->pools[kVertices].map.clear();
            s->pools[kVertices].valid = false;
        }
        return nullptr;
    }
    return IndexFor(h, pool);
}

int32_t FindEqual(_VECTORHANDLE *h, int pool, const uint8_t *entry) {
    const _VECTORARRAY &a = ArrayOf(h, pool);
    PoolIndex *ix = IndexFor(h, pool);
    uint64_t key;
    if (!Hash(pool, entry, &key)) return -1;
    if (!ix) { // no memory for the index: the plain scan
        for (int32_t i = 0; i < a.nCount; ++i)
            if (SlotLive(a, i) && Equal(pool, SlotAt(a, i), entry)) return i;
        return -1;
    }
    return ix->map.FindFirst(key, [&](int32_t slot) { return SlotLive(a, slot) && Equal(pool, SlotAt(a, slot), entry); });
}

// Adds an entry; the index follows.
int AddEntry(_VECTORHANDLE *h, int pool, const void *entry, int32_t len) {
    _VECTORARRAY &a = ArrayOf(h, pool);
    PoolIndex *ix = MaintainedIndex(h, pool);
    const int r = Y_VecArrayAdd(&a, entry, len);
    if (r < 0) return r;
    if (ix) {
        try {
            Insert(*ix, pool, a, r);
            Fingerprint(*ix, a);
        } catch (...) {
            ix->valid = false;
        }
    }
    return r;
}

void RemoveEntry(_VECTORHANDLE *h, int pool, int32_t i) {
    _VECTORARRAY &a = ArrayOf(h, pool);
    PoolIndex *ix = MaintainedIndex(h, pool);
    uint8_t copy[sizeof(FontEntry)];
    std::memcpy(copy, SlotAt(a, i), std::min<size_t>(sizeof copy, static_cast<size_t>(a.nElementSize)));
    Y_VecArrayRemove(&a, i);
    if (ix) {
        Erase(*ix, pool, a, i, copy);
        Fingerprint(*ix, a);
    }
}

// Pen, brush and font entries count their users, but an unused one stays
// in its pool (count 0) until the pools are freed with the drawing, so that
// the next object with the same attribute finds it again.
template <class Entry> void AddToCount(_VECTORARRAY &a, int32_t i, int32_t delta) {
    int32_t n;
    std::memcpy(&n, SlotAt(a, i) + offsetof(Entry, nRefCount), 4);
    n = n + delta < 0 ? 0 : n + delta;
    std::memcpy(SlotAt(a, i) + offsetof(Entry, nRefCount), &n, 4);
}

template <class Entry> int ReleaseCounted(_VECTORHANDLE *h, int pool, int32_t i, int err) {
    if (i == -1 || h == g_tearingDown) return YX_OK;
    _VECTORARRAY &a = ArrayOf(h, pool);
    if (!SlotLive(a, i)) return err;
    AddToCount<Entry>(a, i, -1);
    return YX_OK;
}

// The attribute comes as bytes: in the packed records it is not aligned.
template <class Entry>
int AcquireShared(_VECTORHANDLE *h, int pool, int32_t docSize, const void *value, size_t bytes, int32_t *out) {
    Entry e;
    std::memset(&e, 0, sizeof e);
    e.nSize = docSize;
    std::memcpy(reinterpret_cast<uint8_t *>(&e) + 4, value, bytes);
    e.nRefCount = 0;
    int32_t slot = FindEqual(h, pool, reinterpret_cast<const uint8_t *>(&e));
    if (slot < 0) {
        slot = AddEntry(h, pool, &e, sizeof e);
        if (slot < 0) return slot;
    }
    AddToCount<Entry>(ArrayOf(h, pool), slot, 1);
    *out = slot;
    return YX_OK;
}

// Each pool's array with its element size and growth step.
struct PoolShape {
    int id; // its index, or -1 for the unindexed bitmaps
    _VECTORARRAY &a;
    int32_t elem, grow;
};
std::array<PoolShape, 5> Shapes(_VECTORGEOMETRY &g) {
    return {{{kVertices, g.Vertices, static_cast<int32_t>(sizeof(_VECTORPOINT)), 1000},
             {kPens, g.Pens, static_cast<int32_t>(sizeof(PenEntry)), 100},
             {kBrushes, g.Brushes, static_cast<int32_t>(sizeof(BrushEntry)), 100},
             {kFonts, g.Fonts, static_cast<int32_t>(sizeof(FontEntry)), 100},
             {-1, g.Bitmaps, static_cast<int32_t>(sizeof(BitmapEntry)), 100}}};
}

void InitArrays(_VECTORGEOMETRY &g) {
    for (PoolShape &p : Shapes(g)) Y_VecArrayReset(&p.a, p.elem, p.grow, kGuard);
}

bool Allocated(const struct_YORL_Bitmap &b) { return (b.uFlags & 1) != 0; }

void FreeEntryImage(BitmapEntry *e) {
    struct_YORL_Bitmap b = e->Bitmap;
    if (!Allocated(b)) return;
    Y_FreeBitmap(&b);
    e->Bitmap = b;
}

} // namespace

void ResetPools(_VECTORHANDLE *h) {
    std::memset(&h->Geometry, 0, sizeof h->Geometry);
    h->Geometry.nSize = 268;
    InitArrays(h->Geometry);
}

void SetPoolsTearingDown(const _VECTORHANDLE *h) { g_tearingDown = h; }
bool PoolsTearingDown(const _VECTORHANDLE *h) { return h && h == g_tearingDown; }

void DropPoolIndex(_VECTORHANDLE *h) {
    if (IndexSet *s = Indexes(h, false)) delete s;
    h->pReserved = nullptr;
}

void ResetIdlePools(_VECTORHANDLE *h) {
    IndexSet *s = Indexes(h, false);
    for (PoolShape &p : Shapes(h->Geometry)) {
        if (p.a.nLive != 0 || p.a.nCount == 0) continue;
        Y_VecArrayFree(&p.a);
        Y_VecArrayReset(&p.a, p.elem, p.grow, kGuard);
        if (s && p.id >= 0) {
            s->pools[p.id].map.clear();
            s->pools[p.id].valid = false;
        }
    }
}

void FreePools(_VECTORHANDLE *h) {
    _VECTORGEOMETRY &g = h->Geometry;
    Y_VecArrayFree(&g.Vertices);
    Y_VecArrayFree(&g.Pens);
    Y_VecArrayFree(&g.Brushes);
    Y_VecArrayFree(&g.Fonts);
    for (int32_t i = 0; i < g.Bitmaps.nCount; ++i)
        if (SlotLive(g.Bitmaps, i)) FreeEntryImage(reinterpret_cast<BitmapEntry *>(SlotAt(g.Bitmaps, i)));
    Y_VecArrayFree(&g.Bitmaps);
    DropPoolIndex(h);
    ResetPools(h);
}

int AcquireVertices(_VECTORHANDLE *h, const _VECTORPOINT *pts, int n, int32_t *out) {
    _VECTORARRAY &a = h->Geometry.Vertices;
    const bool bind = h->nBindVertices == VECTOR_BIND_VERTICES;
    if (!bind && n > 1 && a.nLive == a.nCount && a.nElementSize == static_cast<int32_t>(sizeof(_VECTORPOINT))) {
        // unbound vertices are new entries each: with no freed slot to
        // reuse they go to the end in one step, as one by one they would
        MaintainedIndex(h, kVertices);
        const int first = AppendSlots(&a, n);
        if (first >= 0) {
            auto *p = reinterpret_cast<_VECTORPOINT *>(SlotAt(a, first));
            for (int k = 0; k < n; ++k) {
                p[k] = pts[k];
                p[k].nRefCount = 1;
                out[k] = first + k;
            }
            return YX_OK;
        }
        if (first != YX_ERR_PARAMETER) return first;
    }
    for (int k = 0; k < n; ++k) {
        _VECTORPOINT v = pts[k];
        v.nRefCount = 0;
        int32_t idx = bind ? FindEqual(h, kVertices, reinterpret_cast<const uint8_t *>(&v)) : -1;
        if (idx < 0) idx = AddEntry(h, kVertices, &v, sizeof v);
        if (idx < 0) {
            ReleaseVertices(h, out, k);
            return idx;
        }
        auto *p = reinterpret_cast<_VECTORPOINT *>(SlotAt(a, idx));
        ++p->nRefCount;
        out[k] = idx;
    }
    return YX_OK;
}

int ReleaseVertices(_VECTORHANDLE *h, const int32_t *idx, int n) {
    if (h == g_tearingDown) return YX_OK;
    _VECTORARRAY &a = h->Geometry.Vertices;
    int status = YX_OK;
    for (int k = 0; k < n; ++k) {
        const int32_t i = idx[k];
        if (!SlotLive(a, i)) {
            status = YX_ERR_VEC_VERTEX;
            continue;
        }
        auto *p = reinterpret_cast<_VECTORPOINT *>(SlotAt(a, i));
        const int32_t before = p->nRefCount;
        p->nRefCount = before - 1;
        if (before == 1) RemoveEntry(h, kVertices, i);
    }
    return status;
}

void VertexMoved(_VECTORHANDLE *h, int32_t i, const _VECTORPOINT &before) {
    IndexSet *s = Indexes(h, false);
    if (!s) return;
    PoolIndex &ix = s->pools[kVertices];
    const _VECTORARRAY &a = h->Geometry.Vertices;
    if (!InStep(ix, a)) return;
    Erase(ix, kVertices, a, i, reinterpret_cast<const uint8_t *>(&before));
    try {
        Insert(ix, kVertices, a, i);
    } catch (...) {
        ix.valid = false;
    }
}

int AcquirePen(_VECTORHANDLE *h, const _VECTORPEN *pen, int32_t *out) {
    return AcquireShared<PenEntry>(h, kPens, kDocPenEntry, reinterpret_cast<const uint8_t *>(pen) + 4, sizeof(LOGPEN), out);
}
int AcquireBrush(_VECTORHANDLE *h, const _VECTORBRUSH *brush, int32_t *out) {
    return AcquireShared<BrushEntry>(h, kBrushes, kDocBrushEntry, reinterpret_cast<const uint8_t *>(brush) + 4,
                                     sizeof(LOGBRUSH), out);
}
int AcquireFont(_VECTORHANDLE *h, const _VECTORFONT *font, int32_t *out) {
    return AcquireShared<FontEntry>(h, kFonts, kDocFontEntry, reinterpret_cast<const uint8_t *>(font) + 4, sizeof(LOGFONTA), out);
}

// Bitmap entries are never shared; each is counted once so that releasing
// it frees the image.
int AcquireBitmap(_VECTORHANDLE *h, const _VECTORBITMAP *bmp, int32_t *out) {
    BitmapEntry e;
    std::memset(&e, 0, sizeof e);
    e.nSize = kDocBitmapEntry;
    // the records are packed: the kernel gets aligned copies
    struct_YORL_Bitmap copy{};
    if (bmp && (bmp->Bitmap.uFlags & 1)) {
        struct_YORL_Bitmap src = bmp->Bitmap;
        const int r = Y_CopyBitmap(&copy, &src);
        if (r != YX_OK) return r;
    }
    e.Bitmap = copy;
    e.nRefCount = 1;
    const int r = Y_VecArrayAdd(&h->Geometry.Bitmaps, &e, sizeof e);
    if (r < 0) {
        if (Allocated(copy)) Y_FreeBitmap(&copy);
        return r;
    }
    *out = r;
    return YX_OK;
}

int ReleasePen(_VECTORHANDLE *h, int32_t i) { return ReleaseCounted<PenEntry>(h, kPens, i, YX_ERR_VEC_PEN); }
int ReleaseBrush(_VECTORHANDLE *h, int32_t i) { return ReleaseCounted<BrushEntry>(h, kBrushes, i, YX_ERR_VEC_BRUSH); }
int ReleaseFont(_VECTORHANDLE *h, int32_t i) { return ReleaseCounted<FontEntry>(h, kFonts, i, YX_ERR_VEC_FONT); }

int ReleaseBitmap(_VECTORHANDLE *h, int32_t i) {
    if (i == -1) return YX_OK;
    _VECTORARRAY &a = h->Geometry.Bitmaps;
    if (!SlotLive(a, i)) return YX_ERR_VEC_BITMAP;
    auto *e = reinterpret_cast<BitmapEntry *>(SlotAt(a, i));
    const int32_t before = e->nRefCount;
    e->nRefCount = before - 1;
    if (before == 1) {
        FreeEntryImage(e);
        Y_VecArrayRemove(&a, i);
    }
    return YX_OK;
}

_VECTORPOINT *VertexAt(_VECTORHANDLE *h, int32_t i) {
    const _VECTORARRAY &a = h->Geometry.Vertices;
    return SlotLive(a, i) ? reinterpret_cast<_VECTORPOINT *>(SlotAt(a, i)) : nullptr;
}

int ReadVertex(_VECTORHANDLE *h, int32_t i, _VECTORPOINT *p) {
    const _VECTORPOINT *v = VertexAt(h, i);
    if (!v) return YX_ERR_VEC_VERTEX;
    *p = *v;
    return YX_OK;
}

int ReadPen(_VECTORHANDLE *h, int32_t i, _VECTORPEN *pen) {
    const _VECTORARRAY &a = h->Geometry.Pens;
    if (!SlotLive(a, i)) return YX_ERR_VEC_PEN;
    std::memcpy(pen, SlotAt(a, i), sizeof *pen);
    return YX_OK;
}
int ReadBrush(_VECTORHANDLE *h, int32_t i, _VECTORBRUSH *brush) {
    const _VECTORARRAY &a = h->Geometry.Brushes;
    if (!SlotLive(a, i)) return YX_ERR_VEC_BRUSH;
    std::memcpy(brush, SlotAt(a, i), sizeof *brush);
    return YX_OK;
}
int ReadFont(_VECTORHANDLE *h, int32_t i, _VECTORFONT *font) {
    const _VECTORARRAY &a = h->Geometry.Fonts;
    if (!SlotLive(a, i)) return YX_ERR_VEC_FONT;
    std::memcpy(font, SlotAt(a, i), sizeof *font);
    return YX_OK;
}

// A bitmap handed out is a fresh copy, owned by the caller's record.
int ReadBitmap(_VECTORHANDLE *h, int32_t i, _VECTORBITMAP *bmp) {
    const _VECTORARRAY &a = h->Geometry.Bitmaps;
    if (!SlotLive(a, i)) return YX_ERR_VEC_BITMAP;
    std::memset(bmp, 0, sizeof *bmp);
    bmp->nSize = 160;
    auto *e = reinterpret_cast<BitmapEntry *>(SlotAt(a, i));
    if (e->Bitmap.uFlags & 1) {
        struct_YORL_Bitmap copy{}, src = e->Bitmap;
        const int r = Y_CopyBitmap(&copy, &src);
        if (r != YX_OK) return r;
        bmp->Bitmap = copy;
    }
    return YX_OK;
}

int ReplacePen(_VECTORHANDLE *h, int32_t *index, const _VECTORPEN *pen) {
    _VECTORPEN cur;
    if (ReadPen(h, *index, &cur) == YX_OK && std::memcmp(&cur.LogPen, &pen->LogPen, sizeof(LOGPEN)) == 0)
        return YX_OK;
    int32_t n;
    const int r = AcquirePen(h, pen, &n);
    if (r != YX_OK) return r;
    ReleasePen(h, *index);
    *index = n;
    return YX_OK;
}

int ReplaceBrush(_VECTORHANDLE *h, int32_t *index, const _VECTORBRUSH *brush) {
    _VECTORBRUSH cur;
    if (ReadBrush(h, *index, &cur) == YX_OK && std::memcmp(&cur.LogBrush, &brush->LogBrush, sizeof(LOGBRUSH)) == 0)
        return YX_OK;
    int32_t n;
    const int r = AcquireBrush(h, brush, &n);
    if (r != YX_OK) return r;
    ReleaseBrush(h, *index);
    *index = n;
    return YX_OK;
}

int ReplaceFont(_VECTORHANDLE *h, int32_t *index, const _VECTORFONT *font, bool *changed) {
    if (changed) *changed = false;
    _VECTORFONT cur;
    if (ReadFont(h, *index, &cur) == YX_OK && std::memcmp(&cur.LogFont, &font->LogFont, sizeof(LOGFONTA)) == 0)
        return YX_OK;
    int32_t n;
    const int r = AcquireFont(h, font, &n);
    if (r != YX_OK) return r;
    ReleaseFont(h, *index);
    *index = n;
    if (changed) *changed = true;
    return YX_OK;
}

int ReplaceBitmap(_VECTORHANDLE *h, int32_t *index, const _VECTORBITMAP *bmp) {
    int32_t n;
    const int r = AcquireBitmap(h, bmp, &n);
    if (r != YX_OK) return r;
    ReleaseBitmap(h, *index);
    *index = n;
    return YX_OK;
}

} // namespace yx::vec
