// The kernel's own dump formats: a whole drawing ("VECDUMP1") and a whole
// bitmap ("RASDUMP1"). Both are streams of two items, data (bytes copied to
// the destination) and block (a pointer slot whose owned bytes follow as
// items). The bytes are those of the records' 32-bit little-endian layout
// whatever this machine's pointer size: records are written and read field
// by field, never copied from memory. Dumps are outside input, so the
// reader builds a tree of the items first and then checks every count,
// index and size before a record is made of it.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace yx::vec {
namespace {

// An item starts with one of these tags and a four-byte length. A data item covers as many
// destination bytes as its length says. A block item covers only a four-byte pointer slot, and its
// length counts the bytes of the block, whose own items follow at once.
constexpr uint8_t kDataItem = 0x33, kBlockItem = 0x55;
constexpr int kMaxNesting = 8; // handle > layer > objects > path > points is 5
constexpr char kVecSig[] = "VECDUMP1", kRasSig[] = "RASDUMP1";

// Documented element sizes of the arrays as they appear in a dump.
constexpr int32_t kDocArray = 32, kDocPen = 24, kDocBrush = 20, kDocFont = 68, kDocBitmap = 164,
                  kDocBitmapShort = 160, kDocOwner = 185, kDocSlot = 192, kDocPending = 185;
// These are the bytes of an owner before its object array. With the 32-byte array head and the
// 4-byte storage pointer they make up the 185 of kDocOwner.
constexpr int32_t kDocOwnerHead = 149;

// ---- little-endian helpers ------------------------------------------------
void Put32(std::vector<uint8_t> &b, uint32_t v) {
    // Shifting instead of copying keeps the order fixed on any machine: 0x01020304 goes out as 04
    // 03 02 01.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutBytes(std::vector<uint8_t> &b, const void *p, size_t n) {
    const auto *s = static_cast<const uint8_t *>(p);
    b.insert(b.end(), s, s + n);
}
// The top byte is made unsigned before the shift, because a value of 0x80 or more shifted by 24
// would not fit a signed int.
uint32_t Get32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int32_t GetI32(const uint8_t *p) { return static_cast<int32_t>(Get32(p)); }

// ---- writing -----------------------------------------------------------
struct Out {
    YFILE f;
    // items are small and many: they go out in large writes
    std::vector<uint8_t> buf;
    // The first write error sticks: later calls return it without writing, so a long chain of
    // items needs no retry logic.
    int failed = YX_OK;
    explicit Out(YFILE file) : f(file) { buf.reserve(1 << 16); }
    int Flush() {
        if (failed == YX_OK && !buf.empty() &&
            Y_RedirectedWrite(f, buf.data(), static_cast<uint32_t>(buf.size())) != static_cast<int>(buf.size()))
            failed = YX_ERR_WRITE;
        buf.clear();
        return failed;
    }
    // A run that would push the buffer past 64 KiB flushes it first. A run of 64 KiB or more then
    // goes straight to the file, and stays in order because the buffer is empty by that point.
    int Raw(const void *p, uint32_t n) {
        if (failed != YX_OK) return failed;
        if (buf.size() + n > (1u << 16) && Flush() != YX_OK) return failed;
        if (n >= (1u << 16)) {
            if (Y_RedirectedWrite(f, p, n) != static_cast<int>(n)) failed = YX_ERR_WRITE;
            return failed;
        }
        PutBytes(buf, p, n);
        return YX_OK;
    }
    int Head(uint8_t kind, uint32_t n) {
        uint8_t h[5] = {kind, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                        static_cast<uint8_t>(n >> 24)};
        return Raw(h, 5);
    }
    int Data(const void *p, uint32_t n) {
        int s = Head(kDataItem, n);
        return s == YX_OK ? Raw(p, n) : s;
    }
    int Data(const std::vector<uint8_t> &b) { return Data(b.data(), static_cast<uint32_t>(b.size())); }
    // Only the head is written. The caller must follow it with items that cover exactly n bytes,
    // or with nothing when n is 0, which stands for a null pointer.
    int Block(uint32_t n) { return Head(kBlockItem, n); }
    // One data item of n zero bytes, sent in pieces of at most 4096. Zeros(4) over a pointer slot
    // reads back as null, just as Block(0) does.
    int Zeros(uint32_t n) {
        static const uint8_t zero[4096] = {};
        int s = Head(kDataItem, n);
        while (s == YX_OK && n > 0) {
            const uint32_t k = std::min<uint32_t>(n, sizeof zero);
            s = Raw(zero, k);
            n -= k;
        }
        return s;
    }
    // A free slot: the guard, then zeros.
    int Placeholder(int32_t elem) {
        std::vector<uint8_t> b;
        Put32(b, kGuard);
        b.resize(static_cast<size_t>(elem), 0);
        return Data(b);
    }
};

// The 32-byte head of an array record (without the storage pointer) as
// written, with the documented element size.
std::vector<uint8_t> ArrayHead(const _VECTORARRAY &a, int32_t docElem) {
    // The size written is 36 although only 32 bytes follow here: the storage pointer's four bytes
    // are the block item that ArrayOpen adds.
    std::vector<uint8_t> b;
    Put32(b, 36);
    Put32(b, static_cast<uint32_t>(a.nCount));
    Put32(b, static_cast<uint32_t>(a.nLive));
    Put32(b, static_cast<uint32_t>(a.nCapacity));
    Put32(b, static_cast<uint32_t>(a.nFreeHint));
    Put32(b, a.dwGuard);
    Put32(b, static_cast<uint32_t>(docElem));
    Put32(b, static_cast<uint32_t>(a.nGrowStep));
    return b;
}

// Array mode 1 (head and block item) with the documented element size.
int ArrayOpen(Out &o, const _VECTORARRAY &a, int32_t docElem) {
    // The block is sized for the full capacity, not the count. Ten slots of 24 bytes with three in
    // use still promise 240 bytes, so slots and tail together have to fill all ten.
    int s = o.Data(ArrayHead(a, docElem));
    if (s == YX_OK) s = o.Block(static_cast<uint32_t>(docElem) * static_cast<uint32_t>(a.nCapacity));
    return s;
}
// Array mode 3: the unused tail.
int ArrayTail(Out &o, const _VECTORARRAY &a, int32_t docElem) {
    int s = YX_OK;
    // Each unused slot goes out as its own data item that starts with the guard, so it reads as
    // free.
    for (int32_t i = a.nCount; s == YX_OK && i < a.nCapacity; ++i) s = o.Placeholder(docElem);
    return s;
}
// Array mode 0 over slots converted to their documented bytes.
template <class F> int ArrayWhole(Out &o, const _VECTORARRAY &a, int32_t docElem, F &&convert) {
    int s = ArrayOpen(o, a, docElem);
    // With no capacity the block item was a null pointer, and a data item after it would be taken
    // for the next field of the parent.
    if (s != YX_OK || a.nCapacity == 0) return s;
    std::vector<uint8_t> b;
    b.reserve(static_cast<size_t>(docElem) * a.nCapacity);
    for (int32_t i = 0; i < a.nCapacity; ++i) {
        const size_t at = b.size();
        // Three cases share one buffer: live slots are converted, freed ones get the guard, and
        // those past the count stay zero. Readers test for the guard only below the count, so the
        // zeros are never mistaken for live elements.
        if (i < a.nCount && SlotLive(a, i)) {
            convert(SlotAt(a, i), b);
        } else if (i < a.nCount) {
            Put32(b, a.dwGuard);
        }
        // Pads to the documented size, so a converter may append fewer bytes than docElem but must
        // not append more.
        b.resize(at + static_cast<size_t>(docElem), 0);
    }
    return o.Data(b);
}

void PutLogBrush(std::vector<uint8_t> &b, LOGBRUSH lb) { // by value: the records are packed
    Put32(b, lb.lbStyle);
    Put32(b, lb.lbColor);
    Put32(b, static_cast<uint32_t>(lb.lbHatch));
}

// ---- the per-type layout of stored records -------------------------------
// Each type's record as a list of fields: plain bytes at a documented and an
// in-memory offset, or an owned pointer.
enum FieldKind : uint8_t { kPlain, kIndexList, kTypeBytes, kPath, kText };
// The two offsets part company after the first pointer, which takes four bytes in the dump and a
// full machine pointer in memory.
struct Field {
    FieldKind kind;
    uint16_t doc, mem, len; // len: plain bytes
};
// Fields stand in documented order and leave no gaps up to the last one, because DumpStored writes
// them one after another and never looks at the documented offset. A new field must keep to that.
struct Layout {
    std::vector<Field> fields;
    // Zero means that the type has no counted list.
    uint16_t countMem = 0; // in-memory offset of PointCount for the lists
};

#define MOFF(T, f) static_cast<uint16_t>(offsetof(T, f))
// The tables are built once and shared. An unknown type gets an empty field list, which saving and
// loading both turn into an error and FreeStored takes as nothing to free.
const Layout *LayoutOf(int type) {
    static const Layout none{};
    static const Layout vertex{{{kPlain, 0, 0, 124}}};
    static const Layout line{{{kPlain, 0, 0, 128}}};
    static const Layout rect{{{kPlain, 0, 0, 132}}};
    // In the dump the list pointer sits at 116 and the count at 120. The count's place in memory
    // comes from offsetof, since the pointer before it is wider there.
    static const Layout poly{{{kPlain, 0, 0, 116},
                              {kIndexList, 116, MOFF(StoredPoly, VertexIndex), 0},
                              {kPlain, 120, MOFF(StoredPoly, PointCount), 8}},
                             MOFF(StoredPoly, PointCount)};
    static const Layout polygon{{{kPlain, 0, 0, 116},
                                 {kIndexList, 116, MOFF(StoredPolygon, VertexIndex), 0},
                                 {kPlain, 120, MOFF(StoredPolygon, PointCount), 16}},
                                MOFF(StoredPolygon, PointCount)};
    static const Layout polydraw{{{kPlain, 0, 0, 116},
                                  {kIndexList, 116, MOFF(StoredPolyDraw, VertexIndex), 0},
                                  {kPlain, 120, MOFF(StoredPolyDraw, PointCount), 4},
                                  {kTypeBytes, 124, MOFF(StoredPolyDraw, PointType), 0},
                                  {kPlain, 128, MOFF(StoredPolyDraw, PenIndex), 8}},
                                 MOFF(StoredPolyDraw, PointCount)};
    static const Layout ellipse{{{kPlain, 0, 0, 144}, {kPath, 144, MOFF(StoredEllipse, Path), 0}}};
    static const Layout circle{{{kPlain, 0, 0, 136}, {kPath, 136, MOFF(StoredCircle, Path), 0}}};
    static const Layout arc{{{kPlain, 0, 0, 148}, {kPath, 148, MOFF(StoredArc, Path), 0}}};
    static const Layout earc{{{kPlain, 0, 0, 156}, {kPath, 156, MOFF(StoredEllipticalArc, Path), 0}}};
    static const Layout pie{{{kPlain, 0, 0, 152}, {kPath, 152, MOFF(StoredPie, Path), 0}}};
    static const Layout text{{{kPlain, 0, 0, 120},
                              {kText, 120, MOFF(StoredText, Text), 0},
                              {kPlain, 124, MOFF(StoredText, Flags), 32},
                              {kPath, 156, MOFF(StoredText, Path), 0}}};
    static const Layout raster{{{kPlain, 0, 0, 128}}};
    static const Layout clone{{{kPlain, 0, 0, 192}}};
    switch (type) {
    case VECTOR_VERTEX: return &vertex;
    case VECTOR_LINE: return &line;
    case VECTOR_RECTANGLE: return &rect;
    case VECTOR_POLYLINE: case VECTOR_POLYBEZIER: return &poly;
    case VECTOR_POLYGON: return &polygon;
    case VECTOR_POLYDRAW: return &polydraw;
    case VECTOR_ELLIPSE: return &ellipse;
    case VECTOR_CIRCLE: return &circle;
    case VECTOR_ARC: return &arc;
    case VECTOR_ELLIPTICALARC: return &earc;
    case VECTOR_PIE: case VECTOR_CHORD: return &pie;
    case VECTOR_TEXT: return &text;
    case VECTOR_RASTER: return &raster;
    case VECTOR_CLONE: return &clone;
    default: return &none;
    }
}
#undef MOFF
// Holds only for packed records with 8-byte pointers: 116 + 8 = 124 and 120 + 8 = 128. Their
// documented places are 120 and 124.
static_assert(offsetof(StoredPoly, PointCount) == 124 && offsetof(StoredText, Flags) == 128);

// Copied out bytewise because the records are packed, and an offset such as 116 is not aligned for
// an 8-byte pointer.
template <class T> T *MemPtr(const StoredObject *rec, uint16_t off) {
    T *p;
    std::memcpy(&p, rec->raw + off, sizeof p);
    return p;
}
int32_t MemI32(const StoredObject *rec, uint16_t off) {
    int32_t v;
    std::memcpy(&v, rec->raw + off, 4);
    return v;
}

// Writes one stored record (the dump slot of every type).
int DumpStored(Out &o, const StoredObject *rec) {
    const int type = TypeOfStored(rec);
    const Layout *lay = LayoutOf(type);
    if (lay->fields.empty()) return YX_ERR_VEC_BAD_TYPE;
    // Plain fields gather here and go out as one item, which must happen before any pointer so
    // that the items keep the order of the fields.
    std::vector<uint8_t> run;
    uint32_t written = 0; // documented bytes of the record covered so far
    int s = YX_OK;
    auto flush = [&] {
        if (run.empty() || s != YX_OK) return;
        s = o.Data(run);
        written += static_cast<uint32_t>(run.size());
        run.clear();
    };
    const int32_t count = lay->countMem ? MemI32(rec, lay->countMem) : 0;
    for (const Field &f : lay->fields) {
        if (f.kind == kPlain) {
            PutBytes(run, rec->raw + f.mem, f.len);
            continue;
        }
        flush();
        if (s != YX_OK) return s;
        // A pointer slot counts as four bytes however it is written below, as zeros, as an empty
        // block or as a full one.
        written += 4;
        switch (f.kind) {
        case kIndexList: case kTypeBytes: {
            // A negative count is treated as an empty list, so it never becomes a huge unsigned
            // length.
            const uint32_t n = count > 0 ? static_cast<uint32_t>(count) * (f.kind == kIndexList ? 4 : 1) : 0;
            const void *p = MemPtr<void>(rec, f.mem);
            if (!p || n == 0) {
                s = o.Zeros(4);
            } else {
                s = o.Block(n);
                if (s == YX_OK) s = o.Data(p, n);
            }
            break;
        }
        case kText: {
            const char *t = MemPtr<const char>(rec, f.mem);
            if (!t) {
                s = o.Zeros(4);
            } else {
                // The terminating zero is part of the block, and LoadStored insists on it: "abc"
                // makes a block of 4.
                const uint32_t n = static_cast<uint32_t>(std::strlen(t)) + 1;
                s = o.Block(n);
                if (s == YX_OK) s = o.Data(t, n);
            }
            break;
        }
        case kPath: {
            const _VECTORPOLYPOINT *path = MemPtr<const _VECTORPOLYPOINT>(rec, f.mem);
            if (!path) {
                s = o.Block(0);
                break;
            }
            const int32_t n = path->PointCount > 0 ? path->PointCount : 0;
            std::vector<uint8_t> c;
            Put32(c, static_cast<uint32_t>(n));
            // A path is a 12-byte record: the count, then one slot for the points and one for
            // their types. With three points the items are block 12, data 4, block 84 with its
            // data, and block 3 with its data.
            s = o.Block(12);
            if (s == YX_OK) s = o.Data(c);
            if (s == YX_OK) {
                if (n > 0 && path->Point) {
                    s = o.Block(static_cast<uint32_t>(n) * 28);
                    if (s == YX_OK) s = o.Data(path->Point, static_cast<uint32_t>(n) * 28);
                } else {
                    s = o.Zeros(4);
                }
            }
            if (s == YX_OK) {
                if (n > 0 && path->PointType) {
                    s = o.Block(static_cast<uint32_t>(n));
                    if (s == YX_OK) s = o.Data(path->PointType, static_cast<uint32_t>(n));
                } else {
                    s = o.Zeros(4);
                }
            }
            break;
        }
        default: break;
        }
        if (s != YX_OK) return s;
    }
    flush();
    // Fills the slot up to its fixed size. A line covers 128 bytes and gets 64 zeros, while a
    // clone covers all 192 and gets none.
    if (s == YX_OK && written < static_cast<uint32_t>(kDocSlot)) s = o.Zeros(kDocSlot - written);
    return s;
}

// The palette lies outside the item scheme: a bare count, then four bytes an entry, with no item
// head. A count of 0 means no palette.
int WritePalette(Out &o, HPALETTE pal) {
    std::vector<uint8_t> b;
    if (!pal) {
        Put32(b, 0);
        return o.Raw(b.data(), 4);
    }
    // All 256 entries are written whatever the palette holds, and the array starts as zeros for
    // those the call does not fill.
    RGBQUAD q[256] = {};
    Y_GetPaletteEntries(pal, 0, 256, q);
    Put32(b, 256);
    for (const RGBQUAD &e : q) {
        b.push_back(e.rgbBlue);
        b.push_back(e.rgbGreen);
        b.push_back(e.rgbRed);
        b.push_back(e.rgbReserved);
    }
    return o.Raw(b.data(), static_cast<uint32_t>(b.size()));
}

int WriteSignature(Out &o, const char *sig) {
    // The eight letters are padded with zeros to 16 bytes, and the number 1 follows in four more,
    // which ReadSignature compares as well.
    uint8_t b[20] = {};
    std::memcpy(b, sig, 8);
    b[16] = 1;
    return o.Raw(b, 20);
}

// The raster dump of one bitmap, from its signature on.
int WriteRaster(Out &o, const struct_YORL_Bitmap *src) {
    // Access and release work on this local copy, so the caller's record keeps its own state.
    struct_YORL_Bitmap b = *src;
    int s = WriteSignature(o, kRasSig);
    if (s == YX_OK) s = WritePalette(o, b.hPalette);
    if (s != YX_OK) return s;
    uint8_t img[YORL_BITMAP_IMAGE_SIZE];
    Y_PackBitmapRecord(&b, img);
    // The items from here on cover the packed record in order: 4 + 4 + 100 + 4 + 36 + 4 + 4 = 156
    // bytes. Those with a block stand at 4 for pixels, 108 for the LUT and 148 for the paint LUT,
    // where ReadRasterBody looks for them.
    s = o.Block(0);
    const bool hasData = (b.uFlags & BITMAP_ALLOCATED) && b.nHeight > 0 && b.nBytesPerLine > 0;
    const uint64_t n64 = hasData ? static_cast<uint64_t>(b.nBytesPerLine) * static_cast<uint32_t>(b.nHeight) : 0;
    // An item's length has only 32 bits, so larger pixel data cannot be written in this format.
    if (n64 > UINT32_MAX) return YX_ERR_RANGE;
    const uint32_t n = static_cast<uint32_t>(n64);
    if (s == YX_OK) s = o.Block(n);
    if (s == YX_OK && n > 0) {
        // Rows are gathered one by one in index order, nBytesPerLine apart, so the dump is the
        // same however the bitmap keeps its pixels.
        std::vector<uint8_t> data(n);
        Y_AccessBitmap(&b);
        for (int32_t r = 0; r < b.nHeight; ++r)
            Y_GetBitmapRow(&b, data.data() + static_cast<size_t>(r) * b.nBytesPerLine, r,
                           static_cast<uint32_t>(b.nBytesPerLine));
        Y_ReleaseBitmap(&b);
        s = o.Data(data.data(), n);
    }
    if (s == YX_OK) s = o.Data(img + 8, 100);
    const uint32_t lut = b.pLUT && b.nLUTLength > 0 ? static_cast<uint32_t>(b.nLUTLength) * 4 : 0;
    if (s == YX_OK) s = o.Block(lut);
    if (s == YX_OK && lut > 0) s = o.Data(b.pLUT, lut);
    if (s == YX_OK) {
        // the LUT length travels with the table that is written
        uint8_t mid[36];
        std::memcpy(mid, img + 112, 36);
        // Taken from the bytes really written, so a bitmap with a length but no table records 0
        // and passes the reader's check.
        const uint32_t count = lut / 4;
        std::memcpy(mid, &count, 4);
        s = o.Data(mid, 36);
    }
    if (s == YX_OK) s = o.Block(b.pPaintLUT ? 256 : 0);
    if (s == YX_OK && b.pPaintLUT) s = o.Data(b.pPaintLUT, 256);
    if (s == YX_OK) s = o.Data(img + 152, 4);
    return s;
}

// The first 333 bytes of the handle record.
std::vector<uint8_t> HandleHead(const _VECTORHANDLE *h) {
    // The pieces add up to 333: 196 before the marker, 8 for its size and flags, 20 for the pen, 4
    // + 12 for the brush, 61 for the unit, 12 for the hit test, 16 for the modes and 4 for the
    // palette. ReadDrawing uses the same offsets as plain numbers, so both must change together.
    std::vector<uint8_t> b;
    PutBytes(b, h, offsetof(_VECTORHANDLE, Marker)); // 0-195: no pointers
    const _VECTORMARKER &m = h->Marker;
    Put32(b, static_cast<uint32_t>(m.nSize));
    Put32(b, m.dwFlags);
    PutBytes(b, &m.Pen, sizeof m.Pen);
    Put32(b, static_cast<uint32_t>(m.Brush.nSize));
    PutLogBrush(b, m.Brush.LogBrush);
    PutBytes(b, &h->Unit, sizeof h->Unit);
    PutBytes(b, &h->HitTest, sizeof h->HitTest);
    PutBytes(b, &h->nPolygonMode, 16); // polygon mode, view mode, lights, ambient
    Put32(b, 0);                       // the palette handle means nothing in a file
    return b;
}
// The bytes before the marker are copied whole on both sides, which is right only while they take
// up exactly the documented 196.
static_assert(offsetof(_VECTORHANDLE, Marker) == 196);

// Arrays nest here: each owner's head is followed by its object array and all of that array's
// items before the next owner starts. The reader depends on this order, since a block's contents
// come directly after its head.
int WriteOwners(Out &o, const _VECTORARRAY &owners) {
    int s = ArrayOpen(o, owners, kDocOwner);
    for (int32_t i = 0; s == YX_OK && i < owners.nCount; ++i) {
        if (!SlotLive(owners, i)) {
            s = o.Placeholder(kDocOwner);
            continue;
        }
        const auto *rec = reinterpret_cast<const OwnerRecord *>(SlotAt(owners, i));
        // the name's bytes after its end are whatever memory held: zeros
        OwnerRecord head;
        std::memcpy(&head, rec, kDocOwnerHead);
        // The length is bounded because a name that fills its buffer may have no terminating zero.
        const size_t len = strnlen(head.szName, sizeof head.szName);
        std::memset(head.szName + len, 0, sizeof head.szName - len);
        s = o.Data(&head, kDocOwnerHead);
        const _VECTORARRAY &objs = rec->Objects;
        if (s == YX_OK) s = ArrayOpen(o, objs, kDocSlot);
        for (int32_t k = 0; s == YX_OK && k < objs.nCount; ++k)
            s = SlotLive(objs, k) ? DumpStored(o, reinterpret_cast<const StoredObject *>(SlotAt(objs, k)))
                                  : o.Placeholder(kDocSlot);
        if (s == YX_OK) s = ArrayTail(o, objs, kDocSlot);
    }
    if (s == YX_OK) s = ArrayTail(o, owners, kDocOwner);
    return s;
}

// ---- reading: the item tree ----------------------------------------------
struct Node {
    std::vector<uint8_t> b;                             // documented bytes, pointer slots 0
    std::map<uint32_t, std::unique_ptr<Node>> kids;     // blocks by their pointer slot
    // Gives nullptr for a pointer slot that was null in the dump, so callers test for presence and
    // for size in one step.
    const Node *Kid(uint32_t at) const {
        auto it = kids.find(at);
        return it == kids.end() ? nullptr : it->second.get();
    }
};

struct In {
    YFILE f;
    // Stays at the maximum when the stream cannot be measured, and is then neither counted down
    // nor any real limit.
    int64_t left = INT64_MAX; // bytes the stream still holds, when known
    std::vector<uint8_t> buf; // read ahead; given back by Finish
    size_t at = 0;
    explicit In(YFILE file) : f(file) {}
    int Raw(void *p, uint32_t n) {
        if (n == 0) return YX_OK;
        // Refused before anything is taken, so a length larger than the rest of the stream fails
        // at once.
        if (static_cast<int64_t>(n) > left) return YX_ERR_READ;
        auto *d = static_cast<uint8_t *>(p);
        while (n > 0) {
            if (at == buf.size()) {
                // Reads at least 64 KiB ahead where the stream has that much, which spares a file
                // call for every five-byte item head. It never asks for more than is known to be
                // left.
                const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(std::max<uint32_t>(n, 1u << 16), left));
                buf.resize(want);
                at = 0;
                const int r = Y_RedirectedRead(f, buf.data(), want);
                // A short read is accepted and the loop goes on for the rest. Only nothing at all,
                // or an error, ends it.
                buf.resize(r > 0 ? static_cast<size_t>(r) : 0);
                if (buf.empty()) return YX_ERR_READ;
            }
            const size_t k = std::min<size_t>(n, buf.size() - at);
            std::memcpy(d, buf.data() + at, k);
            at += k;
            d += k;
            n -= static_cast<uint32_t>(k);
            if (left != INT64_MAX) left -= static_cast<int64_t>(k);
        }
        return YX_OK;
    }
    // The stream is left just after what was taken.
    void Finish() {
        // Steps back over what was read ahead but not used: after 65536 bytes read and 20 taken,
        // by 65516. Another dump or the caller's own data may follow in the same stream.
        if (at < buf.size()) Y_RedirectedSeek(f, -static_cast<int32_t>(buf.size() - at), SEEK_CUR);
        buf.clear();
        at = 0;
    }
    // Has to run before the first Raw, as it takes the current position for the start and would
    // not know of bytes already buffered. If a seek fails, left keeps its maximum.
    void Measure() {
        const int32_t here = Y_RedirectedSeek(f, 0, SEEK_CUR);
        const int32_t end = here < 0 ? -1 : Y_RedirectedSeek(f, 0, SEEK_END);
        if (here >= 0 && end >= here && Y_RedirectedSeek(f, here, SEEK_SET) == here) left = end - here;
    }
    // Items into n until len bytes are covered.
    int Items(Node &n, uint32_t len, int depth) {
        // The recursion follows nesting given by the stream, so its depth needs a bound of its
        // own.
        if (depth > kMaxNesting) return YX_ERR_PARAMETER;
        uint32_t pos = 0;
        while (pos < len) {
            uint8_t h[5];
            int s = Raw(h, 5);
            if (s != YX_OK) return s;
            const uint32_t m = Get32(h + 1);
            if (h[0] == kDataItem) {
                // A data item may not run past the block it belongs to. This keeps the items
                // aligned with the record: with 4 bytes of room, an item of 5 is an error.
                if (m > len - pos || static_cast<int64_t>(m) > left) return YX_ERR_PARAMETER;
                // grown as the bytes arrive, so a lying length costs nothing
                uint32_t done = 0;
                while (done < m) {
                    const uint32_t k = std::min<uint32_t>(m - done, 1u << 20);
                    n.b.resize(pos + done + k);
                    s = Raw(n.b.data() + pos + done, k);
                    if (s != YX_OK) return s;
                    done += k;
                }
                pos += m;
            } else if (h[0] == kBlockItem) {
                // The pointer slot must fit into what is left of this block, while the length is
                // measured against the stream, where the block's contents have yet to come.
                if (len - pos < 4 || static_cast<int64_t>(m) > left) return YX_ERR_PARAMETER;
                n.b.resize(pos + 4, 0);
                if (m > 0) {
                    auto kid = std::make_unique<Node>();
                    // The child's items follow directly in the stream, so they are read now,
                    // before the parent continues.
                    s = Items(*kid, m, depth + 1);
                    if (s != YX_OK) return s;
                    // The key is the offset of the pointer slot within this block. It cannot occur
                    // twice, because pos moves on by four after each block.
                    n.kids[pos] = std::move(kid);
                }
                pos += 4;
            } else {
                return YX_ERR_PARAMETER;
            }
        }
        n.b.resize(len);
        return YX_OK;
    }
};

int ReadSignature(In &in, const char *sig) {
    uint8_t b[16], v[4];
    int s = in.Raw(b, 16);
    if (s == YX_OK) s = in.Raw(v, 4);
    if (s != YX_OK) return YX_ERR_READ;
    // The search for a zero comes first, since strcmp would otherwise run past the 16 bytes when
    // none of them ends the string.
    if (std::memchr(b, 0, 16) == nullptr || std::strcmp(reinterpret_cast<const char *>(b), sig) != 0 || Get32(v) != 1)
        return YX_ERR_FORMAT;
    return YX_OK;
}

int ReadPalette(In &in, HPALETTE *out) {
    *out = nullptr;
    uint8_t c[4];
    int s = in.Raw(c, 4);
    if (s != YX_OK) return s;
    const int32_t n = GetI32(c);
    // No entries, or a negative count, means no palette and is not an error. The caller then gets
    // a null handle together with YX_OK.
    if (n <= 0) return YX_OK;
    if (n > 256) return YX_ERR_FORMAT;
    uint8_t e[256 * 4];
    s = in.Raw(e, static_cast<uint32_t>(n) * 4);
    if (s != YX_OK) return s;
    RGBQUAD q[256];
    for (int i = 0; i < n; ++i) q[i] = RGBQUAD{e[4 * i], e[4 * i + 1], e[4 * i + 2], e[4 * i + 3]};
    *out = Y_CreatePalette(q, n);
    return *out ? YX_OK : YX_ERR_NO_MEMORY;
}

// An array record in the tree, checked against itself and its storage.
struct DocArray {
    int32_t count = 0, live = 0, cap = 0, hint = -1, elem = 0;
    const Node *storage = nullptr;
    bool Live(int32_t i) const { return Get32(storage->b.data() + static_cast<size_t>(i) * elem) != kGuard; }
    const uint8_t *Slot(int32_t i) const { return storage->b.data() + static_cast<size_t>(i) * elem; }
};

// Takes the 36-byte array record at offset at, whose storage pointer is its last field, at + 32.
// The element size must be one of elems, because later code reads fixed offsets within each slot.
int ReadArray(const Node &n, uint32_t at, std::initializer_list<int32_t> elems, DocArray *a) {
    if (n.b.size() < at + 36u) return YX_ERR_FORMAT;
    const uint8_t *p = n.b.data() + at;
    a->count = GetI32(p + 4);
    a->live = GetI32(p + 8);
    a->cap = GetI32(p + 12);
    a->hint = GetI32(p + 16);
    a->elem = GetI32(p + 24);
    a->storage = n.Kid(at + 32);
    if (GetI32(p) != 36 || Get32(p + 20) != kGuard) return YX_ERR_FORMAT;
    if (std::find(elems.begin(), elems.end(), a->elem) == elems.end()) return YX_ERR_FORMAT;
    if (a->count < 0 || a->cap < a->count || a->live < 0 || a->live > a->count) return YX_ERR_FORMAT;
    // Multiplied in 64 bits, so a large capacity cannot wrap round to a small size that happens to
    // match the storage.
    const uint64_t bytes = static_cast<uint64_t>(a->cap) * static_cast<uint32_t>(a->elem);
    // Storage must be present exactly when there are bytes to hold, and have exactly that size:
    // 1000 slots of 28 bytes need 28000. The liveness count below reads from it without further
    // checks.
    if ((bytes == 0) != (a->storage == nullptr) || (a->storage && a->storage->b.size() != bytes))
        return YX_ERR_FORMAT;
    // The live count is recounted from the guards, since Y_VecArrayAdd concludes from nLive and
    // nCount whether a free slot exists.
    int32_t live = 0;
    for (int32_t i = 0; i < a->count; ++i) live += a->Live(i) ? 1 : 0;
    if (live != a->live) return YX_ERR_FORMAT;
    // A wrong hint is dropped instead of refused: it only shortens the search for a free slot, and
    // -1 makes that search start at the beginning.
    if (a->hint < -1 || a->hint >= a->count || (a->hint >= 0 && a->Live(a->hint))) a->hint = -1;
    return YX_OK;
}

// The in-memory array for a checked one: every slot below the count
// converted (live) or marked free.
template <class F> int MakeArray(_VECTORARRAY *out, const DocArray &d, int32_t memElem, int32_t grow, F &&convert) {
    Y_VecArrayReset(out, memElem, grow, kGuard);
    if (d.cap == 0) return YX_OK;
    // The element size here is the one in memory, which may differ from the documented one. Zeroed
    // memory means a converter need only set the fields it has.
    out->pData = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(d.cap), static_cast<size_t>(memElem)));
    if (!out->pData) return YX_ERR_NO_MEMORY;
    out->nCapacity = d.cap;
    out->nCount = d.count;
    out->nLive = d.live;
    out->nFreeHint = d.hint;
    for (int32_t i = 0; i < d.count; ++i) {
        uint8_t *slot = SlotAt(*out, i);
        if (!d.Live(i)) {
            std::memcpy(slot, &kGuard, 4);
            continue;
        }
        const int s = convert(i, d.Slot(i), slot);
        if (s != YX_OK) {
            // the rest reads as free, so freeing the array stays sound
            for (int32_t k = i; k < d.count; ++k) std::memcpy(SlotAt(*out, k), &kGuard, 4);
            return s;
        }
    }
    return YX_OK;
}

// Type bytes of a path or poly-draw object as the walkers need them: Bézier
// triples inside the array.
bool TypesSound(const uint8_t *t, int32_t n, bool strict) {
    for (int32_t i = 0; i < n;) {
        const uint8_t b = t[i];
        // A 4 or 5 takes two more entries with it, which are not looked at themselves. So 6 4 4 4
        // passes with 1 + 3 = 4 entries, while 6 4 4 fails because the triple would end at 4 of 3.
        if (b == 4 || b == 5) {
            if (i + 3 > n) return false;
            i += 3;
        } else if (b == 2 || b == 3 || b == 6 || (!strict && (b == 7 || b == 1))) {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// Builds one stored record from its node; pointer fields get fresh copies.
int LoadStored(const uint8_t *doc, const Node *storage, uint32_t base, StoredObject *rec) {
    const int type = GetI32(doc + 4);
    const Layout *lay = LayoutOf(type);
    if (lay->fields.empty()) return YX_ERR_PARAMETER;
    // Pointers not yet loaded have to be null, so that FreeStored can be called whichever field
    // fails.
    std::memset(rec, 0, sizeof *rec);
    // All plain fields come first, because the point count among them decides how long the lists
    // must be.
    for (const Field &f : lay->fields)
        if (f.kind == kPlain) std::memcpy(rec->raw + f.mem, doc + f.doc, f.len);
    const int32_t count = lay->countMem ? MemI32(rec, lay->countMem) : 0;
    if (count < 0) return YX_ERR_FORMAT;
    for (const Field &f : lay->fields) {
        if (f.kind == kPlain) continue;
        const Node *k = storage->Kid(base + f.doc);
        void *made = nullptr;
        switch (f.kind) {
        case kIndexList: case kTypeBytes: {
            const size_t want = static_cast<size_t>(count) * (f.kind == kIndexList ? 4 : 1);
            // The block must match the count exactly, so a missing list is accepted only with a
            // count of 0.
            if ((k ? k->b.size() : 0) != want) return YX_ERR_FORMAT;
            if (want && !(made = std::malloc(want))) return YX_ERR_NO_MEMORY;
            if (want) std::memcpy(made, k->b.data(), want);
            break;
        }
        case kText:
            if (k) {
                // Once the last byte is known to be zero, strlen cannot leave the block. It may
                // stop earlier: five bytes holding "ab", a zero, "c" and a zero give a copy of
                // three.
                if (k->b.empty() || k->b.back() != 0) return YX_ERR_FORMAT;
                const size_t len = std::strlen(reinterpret_cast<const char *>(k->b.data())) + 1;
                if (!(made = std::malloc(len))) return YX_ERR_NO_MEMORY;
                std::memcpy(made, k->b.data(), len);
            }
            break;
        case kPath:
            if (k) {
                if (k->b.size() != 12) return YX_ERR_FORMAT;
                const int32_t pc = GetI32(k->b.data());
                const Node *pts = k->Kid(4), *types = k->Kid(8);
                // Both lists are held to the same count, 28 bytes a point and one byte a type.
                // With pc above 0 this also proves that both nodes exist, so they are used below
                // without a null test.
                if (pc < 0 || (pts ? pts->b.size() : 0) != static_cast<size_t>(pc) * 28 ||
                    (types ? types->b.size() : 0) != static_cast<size_t>(pc))
                    return YX_ERR_FORMAT;
                if (pc > 0 && !TypesSound(types->b.data(), pc, false)) return YX_ERR_FORMAT;
                _VECTORPOLYPOINT *path = NewPath(pc);
                if (!path) return YX_ERR_NO_MEMORY;
                if (pc > 0) {
                    std::memcpy(path->Point, pts->b.data(), pts->b.size());
                    std::memcpy(path->PointType, types->b.data(), types->b.size());
                }
                made = path;
            }
            break;
        default: break;
        }
        // The record owns each block as soon as it is stored, so an error in a later field does
        // not lose it.
        std::memcpy(rec->raw + f.mem, &made, sizeof made);
    }
    return YX_OK;
}

// Frees what a record built by LoadStored owns.
void FreeStored(StoredObject *rec) {
    const Layout *lay = LayoutOf(TypeOfStored(rec));
    for (const Field &f : lay->fields) {
        if (f.kind == kPlain) continue;
        void *p = MemPtr<void>(rec, f.mem);
        if (f.kind == kPath) FreePath(static_cast<_VECTORPOLYPOINT *>(p));
        else std::free(p);
        std::memset(rec->raw + f.mem, 0, sizeof p);
    }
}

// Pool and group references of a stored record.
struct Refs {
    std::vector<int32_t> vertices;
    // A value of -1 means that the object does not refer to that pool.
    int32_t pen = -1, brush = -1, font = -1, bitmap = -1, group = -1;
};
void RefsOf(const StoredObject *rec, Refs *r) {
    // The caller hands in the same Refs for one object after another, so whatever the last one
    // left has to go first.
    r->vertices.clear();
    r->pen = r->brush = r->font = r->bitmap = r->group = -1;
    // Copies a list of vertex indices. The null test covers objects with no points, whose list
    // pointer is null.
    auto lst = [&](const int32_t *p, int32_t n) {
        if (p) r->vertices.insert(r->vertices.end(), p, p + n);
    };
    switch (TypeOfStored(rec)) {
    case VECTOR_VERTEX: r->vertices = {rec->vertex.VertexIndex}; r->pen = rec->vertex.PenIndex; break;
    case VECTOR_LINE: lst(rec->line.VertexIndex, 2); r->pen = rec->line.PenIndex; break;
    case VECTOR_RECTANGLE:
        lst(rec->rect.VertexIndex, 2);
        r->pen = rec->rect.PenIndex;
        r->brush = rec->rect.BrushIndex;
        break;
    case VECTOR_POLYLINE: case VECTOR_POLYBEZIER:
        lst(rec->poly.VertexIndex, rec->poly.PointCount);
        r->pen = rec->poly.PenIndex;
        break;
    case VECTOR_POLYGON:
        lst(rec->polygon.VertexIndex, rec->polygon.PointCount);
        r->pen = rec->polygon.PenIndex;
        r->brush = rec->polygon.BrushIndex;
        break;
    case VECTOR_POLYDRAW:
        lst(rec->polydraw.VertexIndex, rec->polydraw.PointCount);
        r->pen = rec->polydraw.PenIndex;
        r->brush = rec->polydraw.BrushIndex;
        break;
    case VECTOR_ELLIPSE:
        r->vertices = {rec->ellipse.VertexIndex};
        r->pen = rec->ellipse.PenIndex;
        r->brush = rec->ellipse.BrushIndex;
        break;
    case VECTOR_CIRCLE:
        r->vertices = {rec->circle.VertexIndex};
        r->pen = rec->circle.PenIndex;
        r->brush = rec->circle.BrushIndex;
        break;
    case VECTOR_ARC: r->vertices = {rec->arc.VertexIndex}; r->pen = rec->arc.PenIndex; break;
    case VECTOR_ELLIPTICALARC: r->vertices = {rec->earc.VertexIndex}; r->pen = rec->earc.PenIndex; break;
    case VECTOR_PIE: case VECTOR_CHORD:
        r->vertices = {rec->pie.VertexIndex};
        r->pen = rec->pie.PenIndex;
        r->brush = rec->pie.BrushIndex;
        break;
    case VECTOR_TEXT:
        r->vertices = {rec->text.VertexIndex};
        r->pen = rec->text.PenIndex;
        r->brush = rec->text.BrushIndex;
        r->font = rec->text.FontIndex;
        break;
    // A raster has neither pen nor brush, but it does need its bitmap, which CheckReferences does
    // not treat as optional.
    case VECTOR_RASTER: lst(rec->raster.VertexIndex, 2); r->bitmap = rec->raster.BitmapIndex; break;
    case VECTOR_CLONE:
        r->vertices = {rec->clone.VertexIndex};
        r->pen = rec->clone.PenIndex;
        r->brush = rec->clone.BrushIndex;
        r->group = rec->clone.GroupIndex;
        break;
    default: break;
    }
}

// What a stored record needs of its type beyond its pointers.
bool ShapeSound(const StoredObject *rec) {
    switch (TypeOfStored(rec)) {
    case VECTOR_POLYBEZIER: {
        const int32_t n = rec->poly.PointCount;
        // A chain of curves has one starting point and three more for each curve, so 4, 7 and 10
        // points pass and 5 or 6 do not. No points at all is accepted too.
        return n == 0 || (n >= 4 && (n - 1) % 3 == 0);
    }
    case VECTOR_POLYGON: return rec->polygon.PointCount > 2;
    case VECTOR_POLYDRAW:
        // The count is tested first because the type list is null when it is 0. The strict test
        // also turns away types 1 and 7, which a path may contain.
        return rec->polydraw.PointCount == 0 || TypesSound(rec->polydraw.PointType, rec->polydraw.PointCount, true);
    default: return true;
    }
}

// Reads one raster dump (after its signature) into a fresh bitmap record.
int ReadRasterBody(In &in, struct_YORL_Bitmap *out) {
    HPALETTE pal = nullptr;
    int s = ReadPalette(in, &pal);
    if (s != YX_OK) return s;
    Node n;
    s = in.Items(n, YORL_BITMAP_IMAGE_SIZE, 1);
    struct_YORL_Bitmap b{};
    if (s == YX_OK) {
        Y_UnpackBitmapRecord(&b, n.b.data());
        // These are the offsets of the three pointer slots that WriteRaster fills with blocks:
        // pixels, LUT and paint LUT.
        const Node *data = n.Kid(4), *lut = n.Kid(108), *paint = n.Kid(148);
        const bool known = b.nBitsPerPixel == 1 || b.nBitsPerPixel == 2 || b.nBitsPerPixel == 4 ||
                           b.nBitsPerPixel == 8 || b.nBitsPerPixel == 12 || b.nBitsPerPixel == 16 ||
                           b.nBitsPerPixel == 24 || b.nBitsPerPixel == 32 || b.nBitsPerPixel == 48 ||
                           b.nBitsPerPixel == 64;
        // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) /
        // 32 = 8 words, 32 bytes. Computed in 64 bits, so a large width cannot wrap.
        const uint64_t line = b.nWidth > 0 ? (static_cast<uint64_t>(b.nWidth) * (known ? b.nBitsPerPixel : 0) + 31) / 32 * 4 : 0;
        if (!data) {
            // a record without pixels: geometry kept, nothing allocated
            s = (b.uFlags & BITMAP_ALLOCATED) ? YX_ERR_FORMAT : YX_OK;
        } else if (!known || b.nWidth <= 0 || b.nHeight <= 0 || static_cast<uint64_t>(b.nBytesPerLine) != line ||
                   data->b.size() != line * static_cast<uint64_t>(b.nHeight)) {
            s = YX_ERR_FORMAT;
        }
        if (s == YX_OK && lut && (b.nLUTLength <= 0 || lut->b.size() != static_cast<uint64_t>(b.nLUTLength) * 4))
            s = YX_ERR_FORMAT;
        if (s == YX_OK && paint && paint->b.size() != 256) s = YX_ERR_FORMAT;
        if (s == YX_OK && data) {
            struct_YORL_Bitmap fresh = b;
            // These flags describe how the saved bitmap held its memory. They are cleared so that
            // Y_AllocateBitmap starts from the geometry alone.
            fresh.uFlags &= ~(BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_INFILE | BITMAP_LOCKED | BITMAP_COMPRESSED |
                              BITMAP_CALLERMEMORY | BITMAP_GLOBALMEMORY | BITMAP_TILED);
            fresh.uDataSize = static_cast<uint32_t>(data->b.size());
            s = Y_AllocateBitmap(&fresh, ALLOC_NOTILES);
            if (s == YX_OK) {
                Y_AccessBitmap(&fresh);
                for (int32_t r = 0; s == YX_OK && r < fresh.nHeight; ++r) {
                    // Rows go in one at a time, the counterpart of the gathering in WriteRaster,
                    // and a negative result ends the loop.
                    const int w = Y_PutBitmapRow(&fresh, data->b.data() + static_cast<size_t>(r) * line, r,
                                                 static_cast<uint32_t>(line));
                    if (w < 0) s = w;
                }
                Y_ReleaseBitmap(&fresh);
                if (s == YX_OK && paint && fresh.pPaintLUT) std::memcpy(fresh.pPaintLUT, paint->b.data(), 256);
                if (s == YX_OK && lut) {
                    fresh.pLUT = static_cast<RGBQUAD *>(Y_OsAlloc(static_cast<uint32_t>(lut->b.size())));
                    if (!fresh.pLUT) s = YX_ERR_NO_MEMORY;
                    else std::memcpy(fresh.pLUT, lut->b.data(), lut->b.size());
                }
                // Covers failures after the allocation, so that the pixels are not left behind
                // when the record is thrown away.
                if (s != YX_OK) Y_FreeBitmap(&fresh);
            }
            b = fresh;
        } else if (s == YX_OK) {
            // Without pixels no table is attached either, so the length must not claim one.
            b.nLUTLength = 0;
        }
        if (s == YX_OK && !lut) b.nLUTLength = 0;
    }
    if (s != YX_OK) {
        if (pal) DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
        // A size or depth that the allocator turns down comes from the dump, so it is reported as
        // a format error.
        return s == YX_ERR_RANGE || s == YX_ERR_BPP ? YX_ERR_FORMAT : s;
    }
    // A dump carries no dither session or region, so the record starts without either.
    b.pDitherSession = nullptr;
    b.pRgn = nullptr;
    b.hPalette = pal;
    *out = b;
    return YX_OK;
}

// Checks an array record held in a slot of a parent array (doc bytes) with
// its storage node.
int CheckInnerArray(const uint8_t *p, const Node *storage, int32_t elem, DocArray *a) {
    a->count = GetI32(p + 4);
    a->live = GetI32(p + 8);
    a->cap = GetI32(p + 12);
    a->hint = GetI32(p + 16);
    a->elem = GetI32(p + 24);
    a->storage = storage;
    if (GetI32(p) != 36 || Get32(p + 20) != kGuard || a->elem != elem || a->count < 0 || a->cap < a->count ||
        a->live < 0 || a->live > a->count)
        return YX_ERR_FORMAT;
    const uint64_t bytes = static_cast<uint64_t>(a->cap) * static_cast<uint32_t>(elem);
    if ((bytes == 0) != (storage == nullptr) || (storage && storage->b.size() != bytes)) return YX_ERR_FORMAT;
    int32_t live = 0;
    for (int32_t k = 0; k < a->count; ++k) live += a->Live(k) ? 1 : 0;
    if (live != a->live) return YX_ERR_FORMAT;
    if (a->hint < -1 || a->hint >= a->count || (a->hint >= 0 && a->Live(a->hint))) a->hint = -1;
    return YX_OK;
}

// Each live object owns lists, text or a path, and these have to go before the slots that point to
// them.
void FreeObjects(_VECTORARRAY *objs) {
    for (int32_t k = 0; k < objs->nCount; ++k)
        if (SlotLive(*objs, k)) FreeStored(reinterpret_cast<StoredObject *>(SlotAt(*objs, k)));
    Y_VecArrayFree(objs);
}

// Two conversions nest here, owners outside and their objects inside. Kind decides the grow step
// and whether the objects are tagged with a layer or a group index.
int LoadOwners(const Node &root, uint32_t at, int kind, _VECTORARRAY *out) {
    DocArray d;
    int s = ReadArray(root, at, {kDocOwner}, &d);
    if (s != YX_OK) return s;
    const int32_t grow = kind == kKindLayer ? kLayerGrow : kGroupGrow;
    return MakeArray(out, d, sizeof(OwnerRecord), kOwnerArrayGrow, [&](int32_t i, const uint8_t *doc, uint8_t *mem) {
        auto *o = reinterpret_cast<OwnerRecord *>(mem);
        std::memcpy(o, doc, kDocOwnerHead);
        // The bytes copied stop short of the object array, so it is set up as empty before any
        // check can fail.
        Y_VecArrayReset(&o->Objects, kSlotSize, grow, kGuard);
        o->nSize = kOwnerDocSize;
        // The index comes from the slot's position, not from the dump, so a record cannot claim to
        // be another owner.
        o->nIndex = i;
        o->nKind = kind;
        const size_t len = strnlen(o->szName, 40);
        std::memset(o->szName + len, 0, sizeof o->szName - len);
        const uint32_t base = static_cast<uint32_t>(i) * kDocOwner;
        // The object storage hangs from the owner's last pointer slot: for owner 2 that is 2 * 185
        // + 149 + 32 = 551.
        const Node *storage = d.storage->Kid(base + kDocOwnerHead + kDocArray);
        DocArray od;
        int st = CheckInnerArray(doc + kDocOwnerHead, storage, kDocSlot, &od);
        if (st != YX_OK) return st;
        st = MakeArray(&o->Objects, od, kSlotSize, grow, [&](int32_t k, const uint8_t *slot, uint8_t *m) {
            auto *rec = reinterpret_cast<StoredObject *>(m);
            int r = LoadStored(slot, storage, static_cast<uint32_t>(k) * kDocSlot, rec);
            if (r == YX_OK && !ShapeSound(rec)) r = YX_ERR_FORMAT;
            if (r != YX_OK) {
                // Must happen here, because MakeArray marks the slot free after a failure and
                // FreeObjects then passes it by.
                FreeStored(rec);
                return r;
            }
            rec->c.Head.nIndex = k;
            // An object belongs either to a layer or to a group, and the other index is -1.
            rec->c.Head.nLayerIndex = kind == kKindLayer ? i : -1;
            rec->c.Head.nGroupIndex = kind == kKindLayer ? -1 : i;
            return YX_OK;
        });
        // The owner's slot is about to be marked free, so the destructor of Loaded would no longer
        // reach the objects loaded so far.
        if (st != YX_OK) FreeObjects(&o->Objects);
        return st;
    });
}

// Every reference of every object must name a live entry; the use counts
// are taken from the objects, not from the file.
int CheckReferences(_VECTORHANDLE *h) {
    _VECTORGEOMETRY &g = h->Geometry;
    auto zero = [](_VECTORARRAY &a, size_t countAt) {
        for (int32_t i = 0; i < a.nCount; ++i)
            if (SlotLive(a, i)) std::memset(SlotAt(a, i) + countAt, 0, 4);
    };
    zero(g.Vertices, offsetof(_VECTORPOINT, nRefCount));
    zero(g.Pens, offsetof(PenEntry, nRefCount));
    zero(g.Brushes, offsetof(BrushEntry, nRefCount));
    zero(g.Fonts, offsetof(FontEntry, nRefCount));
    zero(g.Bitmaps, offsetof(BitmapEntry, nRefCount));
    // Adds one use to a live entry and reports false for any other. Where a reference is optional,
    // -1 stands for none and passes without counting. The count is copied in and out because pool
    // records are packed.
    auto bump = [](_VECTORARRAY &a, int32_t i, size_t countAt, bool optional) {
        if (optional && i == -1) return true;
        if (!SlotLive(a, i)) return false;
        int32_t c;
        std::memcpy(&c, SlotAt(a, i) + countAt, 4);
        ++c;
        std::memcpy(SlotAt(a, i) + countAt, &c, 4);
        return true;
    };
    Refs r;
    for (_VECTORARRAY *owners : {&h->Layers, &h->Groups}) {
        for (int32_t i = 0; i < owners->nCount; ++i) {
            if (!SlotLive(*owners, i)) continue;
            auto *o = reinterpret_cast<OwnerRecord *>(SlotAt(*owners, i));
            for (int32_t k = 0; k < o->Objects.nCount; ++k) {
                const StoredObject *rec = ObjectAt(o, k);
                if (!rec) continue;
                RefsOf(rec, &r);
                for (int32_t v : r.vertices)
                    if (!bump(g.Vertices, v, offsetof(_VECTORPOINT, nRefCount), false)) return YX_ERR_FORMAT;
                if (!bump(g.Pens, r.pen, offsetof(PenEntry, nRefCount), true) ||
                    !bump(g.Brushes, r.brush, offsetof(BrushEntry, nRefCount), true) ||
                    !bump(g.Fonts, r.font, offsetof(FontEntry, nRefCount), true))
                    return YX_ERR_FORMAT;
                if (TypeOfStored(rec) == VECTOR_RASTER &&
                    !bump(g.Bitmaps, r.bitmap, offsetof(BitmapEntry, nRefCount), false))
                    return YX_ERR_FORMAT;
                // A clone must name a live group, and must not lead back to the owner that holds
                // it, as following such a chain would never end.
                if (TypeOfStored(rec) == VECTOR_CLONE && (!GroupAt(h, r.group) || CloneMakesCycle(h, r.group, o)))
                    return YX_ERR_FORMAT;
            }
        }
    }
    // No active layer is allowed, but an index has to name a layer that exists.
    if (h->nActiveLayer != -1 && !LayerAt(h, h->nActiveLayer)) return YX_ERR_FORMAT;
    return YX_OK;
}

// Everything a loaded drawing gets, built aside and moved in only when it
// all checks out.
struct Loaded {
    _VECTORHANDLE h{};
    // Tells the destructor whether the arrays are its business: false until they are all set up,
    // and false again once their storage has moved to the caller's drawing.
    bool arraysMade = false;
    ~Loaded() {
        if (!arraysMade) return;
        // The objects go first, then the array of owners that leads to them.
        auto freeOwners = [](_VECTORARRAY &a) {
            for (int32_t i = 0; i < a.nCount; ++i)
                if (SlotLive(a, i)) FreeObjects(&reinterpret_cast<OwnerRecord *>(SlotAt(a, i))->Objects);
            Y_VecArrayFree(&a);
        };
        freeOwners(h.Layers);
        freeOwners(h.Groups);
        Y_VecArrayFree(&h.Pending);
        h.pReserved = nullptr;
        FreePools(&h);
    }
};

// The record, its pools, owners and bitmaps from the stream into l.
int ReadDrawing(In &in, Loaded &l) {
    Node root;
    int s = in.Items(root, VECTORHANDLE_SIZE, 0);
    if (s != YX_OK) return s;
    const uint8_t *p = root.b.data();
    _VECTORHANDLE &h = l.h;
    // the settings, field by field
    std::memcpy(&h, p, offsetof(_VECTORHANDLE, Marker));
    // The plain numbers from here on are offsets in the documented record, the same sequence that
    // HandleHead writes.
    h.Marker.nSize = GetI32(p + 196);
    h.Marker.dwFlags = Get32(p + 200);
    std::memcpy(&h.Marker.Pen, p + 204, 20);
    h.Marker.Brush.nSize = GetI32(p + 224);
    h.Marker.Brush.LogBrush.lbStyle = Get32(p + 228);
    h.Marker.Brush.LogBrush.lbColor = Get32(p + 232);
    h.Marker.Brush.LogBrush.lbHatch = Get32(p + 236);
    std::memcpy(&h.Unit, p + 240, 61);
    // The name is ended by force, since the bytes come from the dump and need not contain a zero.
    h.Unit.Name[40] = 0;
    std::memcpy(&h.HitTest, p + 301, 12);
    std::memcpy(&h.nPolygonMode, p + 313, 16);
    h.hPalette = nullptr;
    // Size and signature are set to the values in force here instead of being taken from the dump.
    h.nSize = VECTORHANDLE_SIZE;
    h.dwSignature = VECTOR_SIGNATURE;
    // The geometry starts at 333 and takes 268 bytes, 88 of settings and five arrays of 36, so
    // this field is at 601 and the layers begin at 605.
    std::memcpy(&h.dwRepaint, p + 601, 4);
    // empty arrays first, so that freeing is sound whatever fails
    ResetPools(&h);
    std::memcpy(&h.Geometry, p + 333, 88); // size, extent, origin
    h.Geometry.nSize = 268;
    ResetOwnerArrays(&h);
    Y_VecArrayReset(&h.Pending, kPendingElement, kPendingGrow, kGuard);
    // Only now is every array in a state that the destructor can free.
    l.arraysMade = true;

    DocArray d;
    _VECTORGEOMETRY &g = h.Geometry;
    // For pools whose records start with the same bytes in memory as in the dump. Anything beyond
    // n bytes stays zero.
    const auto copy = [](size_t n) {
        return [n](int32_t, const uint8_t *doc, uint8_t *mem) {
            std::memcpy(mem, doc, n);
            return YX_OK;
        };
    };
    if ((s = ReadArray(root, 333 + 88, {28}, &d)) != YX_OK) return s;
    if ((s = MakeArray(&g.Vertices, d, sizeof(_VECTORPOINT), 1000, copy(28))) != YX_OK) return s;
    if ((s = ReadArray(root, 333 + 124, {kDocPen}, &d)) != YX_OK) return s;
    if ((s = MakeArray(&g.Pens, d, sizeof(PenEntry), 100, copy(24))) != YX_OK) return s;
    if ((s = ReadArray(root, 333 + 160, {kDocBrush}, &d)) != YX_OK) return s;
    // Built field by field, because the brush record in memory need not match the 20 documented
    // bytes. The use count stays 0 until CheckReferences sets it.
    s = MakeArray(&g.Brushes, d, sizeof(BrushEntry), 100, [](int32_t, const uint8_t *doc, uint8_t *mem) {
        BrushEntry e{};
        e.nSize = kDocBrushEntry;
        e.LogBrush.lbStyle = Get32(doc + 4);
        e.LogBrush.lbColor = Get32(doc + 8);
        e.LogBrush.lbHatch = Get32(doc + 12);
        std::memcpy(mem, &e, sizeof e);
        return YX_OK;
    });
    if (s != YX_OK) return s;
    if ((s = ReadArray(root, 333 + 196, {kDocFont}, &d)) != YX_OK) return s;
    s = MakeArray(&g.Fonts, d, sizeof(FontEntry), 100, [](int32_t, const uint8_t *doc, uint8_t *mem) {
        std::memcpy(mem, doc, 68);
        // Ends the face name whatever the dump holds, so it can be used as a string.
        reinterpret_cast<FontEntry *>(mem)->LogFont.lfFaceName[LF_FACESIZE - 1] = 0;
        return YX_OK;
    });
    if (s != YX_OK) return s;
    // Slots of 164 and 160 bytes are both accepted. Their contents are not used, only whether each
    // is live, so the difference has no further effect.
    if ((s = ReadArray(root, 333 + 232, {kDocBitmap, kDocBitmapShort}, &d)) != YX_OK) return s;
    s = MakeArray(&g.Bitmaps, d, sizeof(BitmapEntry), 100, [](int32_t, const uint8_t *, uint8_t *mem) {
        reinterpret_cast<BitmapEntry *>(mem)->nSize = kDocBitmapEntry; // the bitmap follows the record
        return YX_OK;
    });
    if (s != YX_OK) return s;
    // Layers are at 605, groups 36 bytes on at 641, and the pending list at 677.
    if ((s = LoadOwners(root, 605, kKindLayer, &h.Layers)) != YX_OK) return s;
    if ((s = LoadOwners(root, 641, kKindGroup, &h.Groups)) != YX_OK) return s;
    // deferred operations never outlive the operation that queued them
    if ((s = ReadArray(root, 677, {kDocPending}, &d)) != YX_OK) return s;
    if ((s = CheckReferences(&h)) != YX_OK) return s;
    // One raster dump follows for each live slot, in slot order and with nothing for freed ones,
    // just as Y_VecDumpSaveVector writes them. A different order would attach pixels to the wrong
    // index.
    for (int32_t i = 0; i < g.Bitmaps.nCount; ++i) {
        if (!SlotLive(g.Bitmaps, i)) continue;
        if ((s = ReadSignature(in, kRasSig)) != YX_OK) return s;
        struct_YORL_Bitmap b{};
        if ((s = ReadRasterBody(in, &b)) != YX_OK) return s;
        auto *e = reinterpret_cast<BitmapEntry *>(SlotAt(g.Bitmaps, i));
        std::memcpy(&e->Bitmap, &b, sizeof b);
    }
    return YX_OK;
}

} // namespace

int Done(Out &o, int s);
int DumpObjectRecord(HANDLE stream, StoredObject *rec) {
    Out o{reinterpret_cast<YFILE>(stream)};
    return Done(o, DumpStored(o, rec));
}

// Flushes even after an error, and the earlier error wins over the result of the flush.
int Done(Out &o, int s) {
    const int w = o.Flush();
    return s != YX_OK ? s : w;
}

} // namespace yx::vec

using namespace yx::vec;

YX_API int Y_VecDumpSave(YFILE hStream, int nItem, uint32_t uLength, const void *pData) try {
    Out o{hStream};
    if (nItem == kDataItem) {
        if (uLength && !pData) return YX_ERR_PARAMETER;
        return Done(o, o.Data(pData, uLength));
    }
    // Writes just the head. The caller then owes the items that fill uLength bytes, through
    // further calls.
    if (nItem == kBlockItem) return Done(o, o.Block(uLength));
    return YX_ERR_PARAMETER;
} YX_CATCH(-1)

YX_API int Y_VecArrayDumpSave(YFILE hStream, const _VECTORARRAY *pArray, int nMode) try {
    if (!pArray) return YX_ERR_PARAMETER;
    Out o{hStream};
    const _VECTORARRAY &a = *pArray;
    switch (nMode) {
    case 0:
        // Slots go out at their in-memory size and unconverted, so any pointer inside an element
        // is written as a plain value.
        return Done(o, ArrayWhole(o, a, a.nElementSize, [&](const uint8_t *slot, std::vector<uint8_t> &b) {
                        PutBytes(b, slot, static_cast<size_t>(a.nElementSize));
                    }));
    // Modes 1 to 3 let a caller write an array in pieces: the head, then its own items or a mode 2
    // placeholder for each slot below the count, then the tail.
    case 1: return Done(o, ArrayOpen(o, a, a.nElementSize));
    case 2: return Done(o, o.Placeholder(a.nElementSize));
    case 3: return Done(o, ArrayTail(o, a, a.nElementSize));
    default: return YX_OK;
    }
} YX_CATCH(-1)

// Reads items into a memory destination: a block's pointer takes a
// pointer-sized slot here. Blocks come from the C heap (mode 1) or Y_OsAlloc.
YX_API int Y_VecDumpLoad(YFILE hStream, void *pDest, uint32_t uLength, int nAllocMode) try {
    if (uLength == 0) return YX_OK;
    if (!pDest) return YX_ERR_PARAMETER;
    In in{hStream};
    in.Measure();
    // Remembers every block at any depth, so a failure can release them all without walking a
    // half-filled destination. That destination must then not be used, as pointers already stored
    // in it are gone.
    std::vector<void *> made;
    auto alloc = [&](uint32_t n) { return nAllocMode == 1 ? std::malloc(n) : Y_OsAlloc(n); };
    auto release = [&](void *q) {
        if (nAllocMode == 1) std::free(q);
        else Y_OsFree(q);
    };
    // A std::function because the lambda calls itself for nested blocks, which a plain auto lambda
    // cannot do by name.
    std::function<int(uint8_t *, uint32_t, int)> fill = [&](uint8_t *dst, uint32_t len, int depth) -> int {
        if (depth > kMaxNesting) return YX_ERR_PARAMETER;
        uint32_t pos = 0;
        while (pos < len) {
            uint8_t hd[5];
            int s = in.Raw(hd, 5);
            if (s != YX_OK) return s;
            const uint32_t m = Get32(hd + 1);
            if (hd[0] == kDataItem) {
                if (m > len - pos) return YX_ERR_PARAMETER;
                if ((s = in.Raw(dst + pos, m)) != YX_OK) return s;
                pos += m;
            } else if (hd[0] == kBlockItem) {
                // A slot here has the machine's pointer size, eight bytes where Items counts four.
                // So uLength must be the size of the record in memory.
                if (len - pos < sizeof(void *) || static_cast<int64_t>(m) > in.left) return YX_ERR_PARAMETER;
                void *blk = nullptr;
                if (m > 0) {
                    if (!(blk = alloc(m))) return YX_ERR_NO_MEMORY;
                    // Noted before it is filled, so that an error inside the block releases it
                    // too.
                    made.push_back(blk);
                    if ((s = fill(static_cast<uint8_t *>(blk), m, depth + 1)) != YX_OK) return s;
                }
                std::memcpy(dst + pos, &blk, sizeof blk);
                pos += sizeof(void *);
            } else {
                return YX_ERR_PARAMETER;
            }
        }
        return YX_OK;
    };
    const int s = fill(static_cast<uint8_t *>(pDest), uLength, 0);
    in.Finish();
    if (s != YX_OK)
        for (void *q : made) release(q);
    return s;
} YX_CATCH(-1)

YX_API int Y_VecDumpSaveRaster(YFILE hStream, struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap) return YX_ERR_PARAMETER;
    Out o{hStream};
    return Done(o, WriteRaster(o, pBitmap));
} YX_CATCH(-1)

YX_API int Y_VecDumpLoadRaster(YFILE hStream, struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap) return YX_ERR_PARAMETER;
    In in{hStream};
    in.Measure();
    int s = ReadSignature(in, kRasSig);
    struct_YORL_Bitmap b{};
    if (s == YX_OK) s = ReadRasterBody(in, &b);
    in.Finish();
    // Written only on success. The old contents are overwritten, not freed, so a bitmap that still
    // owns pixels must be freed by the caller first.
    if (s == YX_OK) *pBitmap = b;
    return s;
} YX_CATCH(-1)

YX_API int Y_VecDumpSaveVector(YFILE hStream, _VECTORHANDLE *pVector) try {
    if (!pVector) return YX_ERR_PARAMETER;
    const _VECTORHANDLE *h = pVector;
    Out o{hStream};
    int s = WriteSignature(o, kVecSig);
    if (s == YX_OK) s = WritePalette(o, h->hPalette);
    // Head and geometry settings take 333 + 88 = 421 bytes, which is where the first pool array
    // starts. The statements below follow the documented record exactly, and each one moves the
    // offset of all that come after it.
    if (s == YX_OK) s = o.Data(HandleHead(h));
    if (s == YX_OK) s = o.Data(&h->Geometry, 88);
    const _VECTORGEOMETRY &g = h->Geometry;
    if (s == YX_OK)
        s = ArrayWhole(o, g.Vertices, 28, [](const uint8_t *slot, std::vector<uint8_t> &b) { PutBytes(b, slot, 28); });
    if (s == YX_OK)
        s = ArrayWhole(o, g.Pens, kDocPen, [](const uint8_t *slot, std::vector<uint8_t> &b) { PutBytes(b, slot, 24); });
    if (s == YX_OK)
        s = ArrayWhole(o, g.Brushes, kDocBrush, [](const uint8_t *slot, std::vector<uint8_t> &b) {
            // Copied to a local because the slot is packed. The three parts, 4 + 12 + 4 bytes,
            // make the documented 20.
            BrushEntry e;
            std::memcpy(&e, slot, sizeof e);
            Put32(b, static_cast<uint32_t>(kDocBrushEntry));
            PutLogBrush(b, e.LogBrush);
            Put32(b, static_cast<uint32_t>(e.nRefCount));
        });
    if (s == YX_OK)
        s = ArrayWhole(o, g.Fonts, kDocFont, [](const uint8_t *slot, std::vector<uint8_t> &b) { PutBytes(b, slot, 68); });
    if (s == YX_OK) s = ArrayOpen(o, g.Bitmaps, kDocBitmap);
    for (int32_t i = 0; s == YX_OK && i < g.Bitmaps.nCount; ++i) {
        if (!SlotLive(g.Bitmaps, i)) {
            s = o.Placeholder(kDocBitmap);
        } else {
            // Holds only the size and zeros: the bitmap has pointers that mean nothing in a file,
            // so its contents come after the record as a raster dump.
            std::vector<uint8_t> b;
            Put32(b, kDocBitmap);
            b.resize(kDocBitmap, 0);
            s = o.Data(b);
        }
    }
    if (s == YX_OK) s = ArrayTail(o, g.Bitmaps, kDocBitmap);
    if (s == YX_OK) s = o.Data(&h->dwRepaint, 4);
    if (s == YX_OK) s = WriteOwners(o, h->Layers);
    if (s == YX_OK) s = WriteOwners(o, h->Groups);
    if (s == YX_OK) {
        // the pending list is empty between operations
        _VECTORARRAY pending = h->Pending;
        // Only the local copy is emptied. Its capacity remains, so the storage goes out as zeroed
        // slots and the converter is never called.
        pending.nCount = pending.nLive = 0;
        pending.nFreeHint = -1;
        s = ArrayWhole(o, pending, kDocPending, [](const uint8_t *, std::vector<uint8_t> &) {});
    }
    // These last six items cover 24 bytes, from 713 to 737. The pointers are null, and the loader
    // takes nothing from this part, as it keeps the engine of the drawing it loads into.
    if (s == YX_OK) s = o.Block(0);
    const int32_t engine = h->nEngine, zero = 0;
    if (s == YX_OK) s = o.Data(&engine, 4);
    if (s == YX_OK) s = o.Block(0);
    if (s == YX_OK) s = o.Data(&zero, 4);
    if (s == YX_OK) s = o.Block(0);
    if (s == YX_OK) s = o.Block(0);
    // Runs through the same slots in the same order as the placeholders above, so the reader can
    // match each dump to its index.
    for (int32_t i = 0; s == YX_OK && i < g.Bitmaps.nCount; ++i) {
        if (!SlotLive(g.Bitmaps, i)) continue;
        struct_YORL_Bitmap b;
        std::memcpy(&b, &reinterpret_cast<const BitmapEntry *>(SlotAt(g.Bitmaps, i))->Bitmap, sizeof b);
        s = WriteRaster(o, &b);
    }
    return Done(o, s);
} YX_CATCH(-1)

YX_API int Y_VecDumpLoadVector(YFILE hStream, _VECTORHANDLE *pVector) try {
    if (!pVector) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    In in{hStream};
    in.Measure();
    // Checked before the event is raised, so a stream that is no drawing dump changes nothing and
    // tells no listener.
    int s = ReadSignature(in, kVecSig);
    if (s != YX_OK) {
        in.Finish();
        return s;
    }
    Event ev(h, VECTOREVENT_DUMPLOADVECTOR);
    s = ev.Before();
    if (s != YX_OK) {
        in.Finish();
        return s;
    }
    HPALETTE pal = nullptr;
    // The palette too is read before the drawing is emptied, so an error here still leaves the old
    // contents in place.
    s = ReadPalette(in, &pal);
    if (s == YX_OK) {
        // kept aside, so that emptying and reading raise no events
        void *engine = h->pEngine;
        const int32_t engineIndex = h->nEngine, depth = h->nNesting;
        const VECTOREVENTCALLBACK cb = h->pfnCallback;
        void *user = h->pUserData;
        h->pfnCallback = nullptr;
        h->pUserData = nullptr;
        // Emptying runs as if no other operation were under way, and the depth comes back with the
        // other saved values further down.
        h->nNesting = 0;
        s = Y_VecEmpty(h);
        if (s == YX_VEC_SKIPPED) s = YX_OK;
        if (s == YX_OK) {
            if (h->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(h->hPalette));
            h->hPalette = nullptr;
            FreePools(h);
            // From here on the old contents are gone. The new ones are built in a separate object,
            // so a bad dump leaves an empty drawing and not a mixture.
            auto l = std::make_unique<Loaded>();
            s = ReadDrawing(in, *l);
            if (s == YX_OK) {
                // Emptying may leave the arrays their storage, and the copy below overwrites the
                // pointers to it.
                Y_VecArrayFree(&h->Layers);
                Y_VecArrayFree(&h->Groups);
                Y_VecArrayFree(&h->Pending);
                DropPoolIndex(h);
                // Moves everything by copying the record, so for a moment both drawings point to
                // the same blocks. Clearing arraysMade right after leaves this one as the only
                // owner.
                std::memcpy(static_cast<void *>(h), &l->h, sizeof *h);
                l->arraysMade = false;
                h->hPalette = pal;
                // The drawing owns the palette now, so the deletion near the end must not see it.
                pal = nullptr;
            } else {
                // an empty, initialised drawing
                Y_VecArrayFree(&h->Layers);
                Y_VecArrayFree(&h->Groups);
                Y_VecArrayFree(&h->Pending);
                FillDrawing(h);
            }
        }
        h->pReserved = nullptr;
        h->pEngine = engine;
        // The engine index that came with the dump is dropped, since it belongs to the program
        // that saved it. Pointer and index are restored together.
        h->nEngine = engineIndex;
        h->nNesting = depth;
        h->pfnCallback = cb;
        h->pUserData = user;
        // Set after a failed load as well, because the drawing was emptied and no longer looks the
        // same.
        h->dwRepaint |= 1;
    }
    // Still set only when the palette did not reach the drawing.
    if (pal) DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    in.Finish();
    return ev.After(s);
} YX_CATCH(-1)
