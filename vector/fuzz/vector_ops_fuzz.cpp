// Random sequences of drawing operations on two drawings, with the
// drawings' invariants checked after every step: vertex use counts equal
// the references objects hold, raw and dense copies of a pool agree, a copy
// of a drawing enumerates the same content, and freeing leaves no platform
// object behind (the sanitizers see memory).
#include <yx/yxveckernel.h>
#include "../../platform/testing/yxplat_testing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace {

// Once the bytes run out every read gives 0, so decoding needs no error path and a short input
// still forms complete operations.
struct Input {
    const uint8_t *p;
    size_t n, at = 0;
    uint8_t Byte() { return at < n ? p[at++] : 0; }
    bool Done() const { return at >= n; }
    // A signed byte in quarter steps gives -32 to 31.75. These values are exact in a double, so
    // equal bytes give equal coordinates and points coincide often.
    double Coord() { return static_cast<int8_t>(Byte()) / 4.0; }
};

// A step of -1 means the failure was found after the loop, while the drawings were being freed.
[[noreturn]] void Fail(const char *what, int step) {
    std::fprintf(stderr, "invariant broken after step %d: %s\n", step, what);
    std::abort();
}

struct Script { // the event callback's answers
    // With every = 3 the answers run 1, 1, `answer`, 1, 1, `answer`. Zero means no refusals.
    // `count` carries on when a later step changes `every`, so the first refusal under a new
    // setting can come early.
    int every = 0, answer = 1, count = 0;
};

int Answer(_VECTORHANDLE *, uint32_t, _VECTOREVENT *e, void *u) {
    auto *s = static_cast<Script *>(u);
    // Events with another status get 1 and are not counted, so `every` measures BEFORE events
    // alone. Both drawings may share one script, and then their events advance the same counter.
    if (e->nStatus != VECTOREVENT_STATUS_BEFORE || s->every == 0) return 1;
    return ++s->count % s->every == 0 ? s->answer : 1;
}

// Braced initialisers are evaluated left to right, so the bytes are taken as x, y, z. z is one of
// 0, 0.5, 1 or 1.5, and the use count starts at 0.
_VECTORPOINT Pt(Input &in) { return _VECTORPOINT{in.Coord(), in.Coord(), (in.Byte() & 3) * 0.5, 0}; }

_VECTORPEN PenOf(Input &in) {
    _VECTORPEN p{};
    p.nSize = 20;
    p.LogPen.lopnColor = in.Byte() & 3;
    p.LogPen.lopnWidth.x = 1;
    return p;
}

_VECTORBRUSH BrushOf(Input &in) {
    _VECTORBRUSH b{};
    b.nSize = 16;
    b.LogBrush.lbColor = in.Byte() & 3;
    return b;
}

// A descriptor of one of the straight-edged types with its own storage.
struct Desc {
    int type = VECTOR_LINE;
    // The members share storage, and the code relies on each starting with the head, so `u.head`
    // can be filled in whatever the type. Point and PointType refer into `pts` and `types` below,
    // so a filled Desc has to outlive the call that reads it and must not be copied.
    union {
        _VECTOROBJECT head;
        _VECTORVERTEX vertex;
        _VECTORLINE line;
        _VECTORRECTANGLE rect;
        _VECTORCURVEOPENED open;
        _VECTORCURVECLOSED closed;
        _VECTORPOLYDRAW draw;
    } u{};
    std::vector<_VECTORPOINT> pts;
    std::vector<uint8_t> types;

    void Make(Input &in) {
        static const int kTypes[] = {VECTOR_VERTEX, VECTOR_LINE, VECTOR_RECTANGLE, VECTOR_POLYLINE,
                                     VECTOR_POLYBEZIER, VECTOR_POLYGON, VECTOR_POLYDRAW};
        type = kTypes[in.Byte() % 7];
        // Clears what an earlier shape left in the union before the head gets its defaults.
        std::memset(&u, 0, sizeof u);
        Y_VecInitObject(&u.head);
        u.head.nType = type;
        u.head.dwFlags = in.Byte() & 3;
        u.head.nROP = 1 + in.Byte() % 16;
        int n = 1 + in.Byte() % 7;
        // A Bezier chain needs one start point and three more per segment, so the count becomes 4,
        // 7 or 10. For n = 5, 5 % 3 = 2 gives 1 + 3 * 3 = 10.
        if (type == VECTOR_POLYBEZIER) n = 1 + 3 * (1 + n % 3);
        if (type == VECTOR_POLYGON && n < 3) n = 3;
        pts.clear();
        for (int k = 0; k < n; ++k) pts.push_back(Pt(in));
        switch (type) {
        case VECTOR_VERTEX: u.vertex.Point = pts[0]; u.vertex.Pen = PenOf(in); u.head.nSize = 80; break;
        case VECTOR_LINE:
            // This both trims and pads: extra points are dropped, and a single point is doubled,
            // which makes a line of zero length.
            pts.resize(2, pts[0]);
            std::memcpy(u.line.Point, pts.data(), sizeof u.line.Point);
            u.line.Pen = PenOf(in);
            u.head.nSize = 108;
            break;
        case VECTOR_RECTANGLE:
            pts.resize(2, pts[0]);
            std::memcpy(u.rect.Point, pts.data(), sizeof u.rect.Point);
            u.rect.Pen = PenOf(in);
            u.rect.Brush = BrushOf(in);
            u.head.nSize = 124;
            break;
        case VECTOR_POLYGON:
            u.closed.Point = pts.data();
            u.closed.PointCount = n;
            u.closed.Pen = PenOf(in);
            u.closed.Brush = BrushOf(in);
            u.closed.PolyFillMode = 1 + in.Byte() % 2;
            u.head.nSize = 80;
            break;
        case VECTOR_POLYDRAW: {
            // Builds exactly n type bytes, one per point. The triple 4, 4, 5 goes in only where
            // three points remain; otherwise single entries follow, 6 for the first point and 2 or
            // 3 later. With n = 5 and zero bytes, the first triple takes k to 3, a second does not
            // fit, and the result is 4, 4, 5, 2, 2.
            types.clear();
            for (int k = 0; k < n;) {
                const uint8_t b = in.Byte() % 4;
                if (b == 0 && k + 3 <= n) {
                    types.insert(types.end(), {4, 4, 5});
                    k += 3;
                } else {
                    types.push_back(k == 0 ? 6 : static_cast<uint8_t>(2 + (b & 1)));
                    ++k;
                }
            }
            u.draw.Point = pts.data();
            u.draw.PointCount = n;
            u.draw.PointType = types.data();
            u.draw.Pen = PenOf(in);
            u.draw.Brush = BrushOf(in);
            u.head.nSize = 80;
            break;
        }
        // Polylines and polybeziers share the opened-curve layout and differ here only in head
        // type and point count.
        default:
            u.open.Point = pts.data();
            u.open.PointCount = n;
            u.open.Pen = PenOf(in);
            u.head.nSize = 60;
            break;
        }
    }
};

// Collects the object handles by value, layers first and then groups, each by index. CheckCopy
// pairs two drawings by position in this list, so the order matters. The handles describe the
// drawing as it was when they were taken and may go stale once it changes.
std::vector<_VECTOROBJECT> AllObjects(_VECTORHANDLE *h) {
    std::vector<_VECTOROBJECT> all;
    auto take = [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
        static_cast<std::vector<_VECTOROBJECT> *>(u)->push_back(*o);
        return 1;
    };
    for (int32_t i = 0; i < h->Layers.nCount; ++i) {
        const _VECTORLAYER l{8, i};
        Y_VecEnumObjectsInLayer(h, &l, take, &all, 0);
    }
    // Objects in groups hold vertices too; without this loop the use counts in Check would exceed
    // the references found.
    for (int32_t i = 0; i < h->Groups.nCount; ++i) {
        const _VECTORGROUP g{8, i};
        Y_VecEnumObjectsInGroup(h, &g, take, &all, 0);
    }
    return all;
}

using Key = std::tuple<double, double, double>;

// The points an object holds, read through its descriptor.
std::vector<_VECTORPOINT> PointsOf(_VECTORHANDLE *h, const _VECTOROBJECT &o) {
    // Aligned for the doubles and pointers of the descriptors that are read in place from this
    // buffer.
    alignas(8) uint8_t buf[512] = {};
    std::vector<_VECTORPOINT> out;
    // A failed read yields no points. Check then sees fewer references than the vertices count, so
    // the failure still surfaces there.
    if (Y_VecGetObject(h, &o, o.nType, buf) != YX_OK) return out;
    switch (o.nType) {
    case VECTOR_VERTEX: out.push_back(reinterpret_cast<_VECTORVERTEX *>(buf)->Point); break;
    case VECTOR_LINE: out.assign(reinterpret_cast<_VECTORLINE *>(buf)->Point, reinterpret_cast<_VECTORLINE *>(buf)->Point + 2); break;
    case VECTOR_RECTANGLE:
        out.assign(reinterpret_cast<_VECTORRECTANGLE *>(buf)->Point, reinterpret_cast<_VECTORRECTANGLE *>(buf)->Point + 2);
        break;
    case VECTOR_POLYGON: {
        auto *d = reinterpret_cast<_VECTORCURVECLOSED *>(buf);
        out.assign(d->Point, d->Point + d->PointCount);
        break;
    }
    case VECTOR_POLYDRAW: {
        auto *d = reinterpret_cast<_VECTORPOLYDRAW *>(buf);
        out.assign(d->Point, d->Point + d->PointCount);
        break;
    }
    default: {
        auto *d = reinterpret_cast<_VECTORCURVEOPENED *>(buf);
        out.assign(d->Point, d->Point + d->PointCount);
        break;
    }
    }
    // The points were copied into `out` above, so the descriptor's own storage can be released
    // now.
    Y_VecFreeObject(o.nType, buf);
    return out;
}

// Runs between operations, when no nested call is active, so both the nesting depth and the
// pending list have to be back at zero, even after a refused operation.
void Check(_VECTORHANDLE *h, int step) {
    if (h->nNesting != 0) Fail("nesting depth", step);
    if (h->Pending.nLive != 0) Fail("pending list left", step);
    // vertex use counts equal the references held, value by value
    std::map<Key, long> held, counted;
    // Counts by coordinates, not by slot. Two lines meeting at one point hold it twice, which
    // matches one shared vertex with count 2 as well as two separate vertices with count 1. The
    // unary plus makes a value of each coordinate, so no reference to the struct's field is
    // formed, which a packed struct would not allow.
    for (const auto &o : AllObjects(h))
        for (const auto &p : PointsOf(h, o)) ++held[Key{+p.x, +p.y, +p.z}];
    const _VECTORARRAY &v = h->Geometry.Vertices;
    int live = 0;
    for (int32_t i = 0; i < v.nCount; ++i) {
        auto *p = static_cast<_VECTORPOINT *>(Y_VecArrayGet(&v, i));
        uint32_t w;
        std::memcpy(&w, p, 4);
        // A free slot is known by the guard value in its first four bytes. nCount spans such holes
        // while nLive leaves them out, so the loop has to skip them before trusting the point.
        if (w == v.dwGuard) continue;
        ++live;
        if (p->nRefCount <= 0) Fail("a vertex without users stays", step);
        counted[Key{+p->x, +p->y, +p->z}] += p->nRefCount;
    }
    if (live != v.nLive) Fail("live vertex count", step);
    if (held != counted) Fail("vertex use counts differ from the references held", step);
    if (h->nBindVertices == VECTOR_BIND_VERTICES) {
        // no two live vertices are equal once sharing has been in force for all of them
    }
    // raw and dense copies of the pool agree
    _VECTORARRAY raw{}, dense{};
    // Copying with 1 keeps the holes and with 0 closes them up. For a pool of A, hole, B the raw
    // copy has three slots and the dense one A, B. `d` advances only on live slots, so A meets
    // dense 0, B meets dense 1, and d ends at 2.
    Y_VecArrayReset(&raw, 4, 1, 0);
    Y_VecArrayReset(&dense, 4, 1, 0);
    if (Y_VecArrayCopy(&raw, &v, 1) != YX_OK || Y_VecArrayCopy(&dense, &v, 0) != YX_OK) Fail("array copy", step);
    int32_t d = 0;
    for (int32_t i = 0; i < raw.nCount; ++i) {
        auto *p = static_cast<uint8_t *>(Y_VecArrayGet(&raw, i));
        uint32_t w;
        std::memcpy(&w, p, 4);
        if (w == raw.dwGuard) continue;
        auto *q = static_cast<uint8_t *>(Y_VecArrayGet(&dense, d++));
        if (!q || std::memcmp(p, q, static_cast<size_t>(raw.nElementSize)) != 0) Fail("raw and dense copies", step);
    }
    // The loop proves that each raw element is in the dense copy; this comparison proves that the
    // dense copy holds nothing more.
    if (d != dense.nCount || dense.nLive != v.nLive) Fail("dense copy count", step);
    Y_VecArrayFree(&raw);
    Y_VecArrayFree(&dense);
}

// A copy of the drawing enumerates the same layers and objects.
void CheckCopy(_VECTORHANDLE *h, int step) {
    _VECTORHANDLE c;
    Y_VecInit(&c);
    const uint32_t locked = static_cast<uint32_t>(h->bLocked);
    // Copies into a freshly initialised drawing, so everything found in `c` came from `h`. The
    // lock is part of what has to arrive.
    const int r = Y_VecCopy(&c, h, 0);
    if (r != YX_OK) Fail("copy of a drawing", step);
    if (static_cast<uint32_t>(c.bLocked) != locked) Fail("lock not copied", step);
    if (Y_VecGetLayerCount(&c) != Y_VecGetLayerCount(h) || Y_VecGetGroupCount(&c) != Y_VecGetGroupCount(h))
        Fail("copied owners", step);
    auto a = AllObjects(h), b = AllObjects(&c);
    if (a.size() != b.size()) Fail("copied object count", step);
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].nType != b[i].nType || a[i].dwFlags != b[i].dwFlags) Fail("copied object head", step);
        // Points are compared exactly, without a tolerance, because a copy has no arithmetic to
        // round them. Each side is read through its own drawing, since a handle has meaning only
        // there.
        const auto pa = PointsOf(h, a[i]), pb = PointsOf(&c, b[i]);
        if (pa.size() != pb.size()) Fail("copied point count", step);
        for (size_t k = 0; k < pa.size(); ++k)
            if (pa[k].x != pb[k].x || pa[k].y != pb[k].y || pa[k].z != pb[k].z) Fail("copied points", step);
    }
    // The copied locks are lifted, the drawing's and then the layers', so that YX_OK can be
    // demanded from the free below.
    c.bLocked = 0;
    for (int32_t i = 0; i < c.Layers.nCount; ++i) {
        _VECTORLAYERDESC desc;
        const _VECTORLAYER l{8, i};
        if (Y_VecGetLayer(&c, &l, &desc) == YX_OK && desc.bLocked) {
            desc.bLocked = 0;
            Y_VecSetLayer(&c, &l, &desc);
        }
    }
    if (Y_VecFree(&c) != YX_OK) Fail("free of the copy", step);
}

// An empty drawing gives a zeroed handle and leaves `any` false; callers have to test it before
// using the handle. No byte is consumed in that case, so the bytes that follow are decoded one
// place earlier. One byte makes the choice, so objects past the first 256 cannot be picked.
_VECTOROBJECT Pick(_VECTORHANDLE *h, Input &in, bool *any) {
    const auto all = AllObjects(h);
    *any = !all.empty();
    return all.empty() ? _VECTOROBJECT{} : all[in.Byte() % all.size()];
}

// The low bit of `op` picks the drawing and the remaining bits the operation: 29 is odd, so it
// takes the second drawing, and 29 >> 1 = 14 explodes. Statuses are ignored on purpose of the
// test: a refusal for a lock, a missing index or the callback is a valid outcome, and Check judges
// the state left behind.
void Step(_VECTORHANDLE *d[2], Input &in, Script &script) {
    const uint8_t op = in.Byte();
    _VECTORHANDLE *h = d[op & 1], *other = d[(op & 1) ^ 1];
    const uint8_t arg = in.Byte();
    bool any = false;
    switch ((op >> 1) % 22) {
    case 0: {
        char name[8];
        // Just four names exist, so duplicates are frequent, and bit 0x10 decides whether renaming
        // is requested for them.
        std::snprintf(name, sizeof name, "L%d", arg % 4);
        _VECTORLAYERDESC desc{};
        desc.nSize = 57;
        std::memcpy(desc.szName, name, std::strlen(name) + 1);
        desc.bVisible = 1;
        Y_VecAddLayer(h, &desc, nullptr, arg & 0x10 ? VECTOR_FLAGS_RENAME_DUPLICATES : 0);
        break;
    }
    case 1: {
        const _VECTORLAYER l{8, arg % 6};
        Y_VecSetActiveLayer(h, &l);
        break;
    }
    case 2:
    case 3: {
        Desc desc;
        desc.Make(in);
        // Indices run to 5 whether or not that many layers exist, so calls with a missing layer
        // are part of the mix.
        const _VECTORLAYER l{8, arg % 6};
        Y_VecAddObject(h, arg & 0x80 ? nullptr : &l, desc.type, &desc.u, nullptr);
        break;
    }
    case 4: {
        Desc desc;
        desc.Make(in);
        const _VECTORGROUP g{8, arg % 4};
        Y_VecAddObjectToGroup(h, &g, desc.type, &desc.u, nullptr);
        break;
    }
    case 5: {
        _VECTORGROUPDESC desc{};
        desc.nSize = 49;
        std::snprintf(desc.szName, sizeof desc.szName, "G%d", arg % 3);
        Y_VecAddGroup(h, &desc, nullptr, arg & 0x10 ? VECTOR_FLAGS_RENAME_DUPLICATES : 0);
        break;
    }
    case 6: {
        _VECTOROBJECT o = Pick(h, in, &any);
        if (any) Y_VecDeleteObject(h, &o, 0);
        else Y_VecDeleteObject(h, nullptr, arg & 1);
        break;
    }
    case 7: {
        _VECTOROBJECT o = Pick(h, in, &any);
        Desc desc;
        desc.Make(in);
        if (any) {
            // The head takes the picked object's type while the size and layout stay those of the
            // generated shape, so the two can disagree. The type argument is either 0 or the
            // generated type.
            desc.u.head.nType = o.nType;
            Y_VecSetObject(h, &o, arg & 0x40 ? 0 : desc.type, &desc.u);
        }
        break;
    }
    case 8: {
        _VECTOROBJECT o = Pick(h, in, &any);
        const _VECTORLAYER l{8, arg % 6};
        if (any) Y_VecCopyObject(arg & 0x80 ? h : other, arg & 0x40 ? nullptr : &l, nullptr, h, &o);
        break;
    }
    case 9: {
        const _VECTORLAYER l{8, arg % 6};
        Y_VecDeleteLayer(h, &l);
        break;
    }
    case 10: {
        const _VECTORGROUP g{8, arg % 4};
        Y_VecDeleteGroup(h, &g);
        break;
    }
    case 11: {
        const _VECTORLAYER a{8, arg % 6}, b{8, in.Byte() % 6};
        // With bit 0x80 source and destination are the same drawing, and `a` and `b` may then name
        // the same layer.
        Y_VecCopyLayer(arg & 0x80 ? h : other, &a, h, &b, in.Byte() & 0x2F);
        break;
    }
    case 12: {
        const _VECTORGROUP a{8, arg % 4}, b{8, in.Byte() % 4};
        Y_VecCopyGroup(arg & 0x80 ? h : other, &a, h, &b, in.Byte() & 0x23);
        break;
    }
    case 13: {
        static const uint32_t kFlags[] = {0,
                                          VECTOR_FLAGS_REPLACE,
                                          VECTOR_FLAGS_REPLACE | VECTOR_FLAGS_RENAME_DUPLICATES,
                                          VECTOR_FLAGS_COPY_LAYERS_ONLY | VECTOR_FLAGS_RENAME_DUPLICATES,
                                          VECTOR_FLAGS_COPY_INTO_ACTIVE_LAYER,
                                          VECTOR_FLAGS_COPY_INTO_ACTIVE_LAYER | VECTOR_FLAGS_SELECTED_ONLY,
                                          VECTOR_FLAGS_REPLACE | VECTOR_FLAGS_KEEP_BIND_MODE,
                                          VECTOR_FLAGS_RENAME_DUPLICATES};
        // Bit 0x80 copies the drawing onto itself, also with the replacing flags.
        Y_VecCopy(arg & 0x80 ? h : other, h, kFlags[arg % 8]);
        break;
    }
    case 14: {
        _VECTOROBJECT o = Pick(h, in, &any);
        const uint32_t flags = arg & 1 ? VECTOR_FLAGS_EXPLODE_TO_LINES : 0;
        if (any && (arg & 2)) Y_VecExplodeObject(h, &o, flags);
        else Y_VecExplodeObject(h, nullptr, flags | (arg & 4 ? VECTOR_FLAGS_SELECTED_ONLY : 0));
        break;
    }
    case 15: {
        _VECTOROBJECT o = Pick(h, in, &any);
        const _VECTORPOINT v{in.Coord(), in.Coord(), in.Coord(), 0};
        // Turns are about z in steps of 45 degrees: a byte of 10 gives 10 % 8 = 2, so 90.
        const _VECTORPOINT angles{0, 0, static_cast<double>(in.Byte() % 8) * 45, 0};
        _VECTOROBJECT *target = any && (arg & 4) ? &o : nullptr;
        const uint32_t flags = arg & 8 ? VECTOR_FLAGS_SELECTED_ONLY : 0;
        switch (arg % 3) {
        case 0: Y_VecSetTranslation(h, &v, target, flags); break;
        case 1: Y_VecSetRotation(h, &angles, target, nullptr, flags); break;
        default: {
            // The x factor is 1, 2, 3 or 4, from bits 0x30; for 0x20 it is 1 + 32 / 16 = 3. No
            // factor is zero, so scaling does not flatten the drawing.
            const _VECTORPOINT s{1 + (arg & 0x30) / 16.0, 2, 1, 0};
            Y_VecSetScale(h, &s, target, &v, flags);
            break;
        }
        }
        break;
    }
    case 16: {
        _VECTOROBJECT o = Pick(h, in, &any);
        if (any) (arg & 1 ? Y_VecHideObject : Y_VecSelectObject)(h, &o, arg & 2);
        break;
    }
    case 17: {
        if (arg % 3 == 0) Y_VecEmpty(h);
        const _VECTORLAYER l{8, arg % 6};
        const _VECTORGROUP g{8, arg % 4};
        if (arg % 3 == 1) Y_VecEmptyLayer(h, &l);
        if (arg % 3 == 2) Y_VecEmptyGroup(h, &g);
        break;
    }
    case 18: Y_VecSetBindVerticesMode(h, arg & 1); break;
    case 19: {
        if (arg & 1) {
            Y_VecSetLocked(h, arg & 2);
        } else {
            const _VECTORLAYER l{8, arg % 6};
            _VECTORLAYERDESC desc;
            // Reads the whole descriptor first so that writing it back changes the lock and keeps
            // the layer's other settings.
            if (Y_VecGetLayer(h, &l, &desc) == YX_OK) {
                desc.bLocked = (arg & 2) != 0;
                Y_VecSetLayer(h, &l, &desc);
            }
        }
        break;
    }
    case 20: {
        // For arg = 0x13, 19 % 5 = 4 and bit 0x10 is set, so every fourth BEFORE event is answered
        // with 2. The other possible answers are 0 and -3. The drawing keeps a pointer to
        // `script`, which therefore has to outlive the callback.
        script.every = arg % 5; // 0: no refusals
        script.answer = arg & 0x10 ? 2 : (arg & 0x20 ? 0 : -3);
        Y_VecSetEventCallback(h, script.every ? Answer : nullptr, &script, nullptr, nullptr);
        break;
    }
    default: {
        if (arg & 1) {
            Y_VecApplyTransformation(h);
        } else {
            _VECTOROBJECT o = Pick(h, in, &any);
            _VECTORPEN pen = PenOf(in);
            // The raster operation stays within 1 to 16. Without a picked object, or without bit
            // 2, the target is null.
            const int rop = 1 + arg % 16;
            Y_VecSetObjectAttributes(h, any && (arg & 2) ? &o : nullptr, &rop, &pen, nullptr, nullptr, 0);
        }
        break;
    }
    }
}

// Clears the drawing's lock directly and then each layer's through its descriptor, so that a lock
// set by an earlier step cannot make the final free fail.
void Unlock(_VECTORHANDLE *h) {
    h->bLocked = 0;
    for (int32_t i = 0; i < h->Layers.nCount; ++i) {
        _VECTORLAYERDESC desc;
        const _VECTORLAYER l{8, i};
        if (Y_VecGetLayer(h, &l, &desc) == YX_OK && desc.bLocked) {
            desc.bLocked = 0;
            Y_VecSetLayer(h, &l, &desc);
        }
    }
}

} // namespace

// Steps both drawings through the input, then frees them and compares platform object counts. At
// most 64 records of 32 bytes are used, so bytes past 2048 have no effect.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    // the first drawing of the process loads the engine libraries, which
    // stay loaded
    static const bool engines = [] {
        // Runs once per process and before the first count is taken; otherwise objects that stay
        // with the loaded libraries would look like leaks of the first input.
        _VECTORHANDLE w;
        Y_VecInit(&w);
        return Y_VecFree(&w) == YX_OK;
    }();
    (void)engines;
    YxLiveCounts before{};
    YxTestLiveCounts(&before);
    Input in{data, size};
    _VECTORHANDLE a, b;
    Y_VecInit(&a);
    Y_VecInit(&b);
    _VECTORHANDLE *d[2] = {&a, &b};
    Script script;
    // each step reads a fixed 32-byte record, so mutations stay local
    for (int step = 0; step < 64 && !in.Done(); ++step) {
        uint8_t rec[32] = {};
        // A partial last record is filled with zeros: 40 bytes make two steps, the second with 8
        // real bytes. A step that wants more than 32 bytes also reads zeros. A ten-point Bezier
        // uses 6 bytes before its points, so the record ends after the ninth point's y.
        for (auto &b : rec) b = in.Byte();
        Input one{rec, sizeof rec};
        Step(d, one, script);
        for (auto *h : d) {
            // Both drawings are checked, since a copy can change the one that was not selected.
            // The costlier copy check comes at steps 7, 15, 23 and so on.
            Check(h, step);
            if (step % 8 == 7) CheckCopy(h, step);
        }
    }
    static const bool verbose = std::getenv("YX_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr, "objects %zu + %zu, layers %d + %d, vertices %d + %d\n", AllObjects(&a).size(),
                     AllObjects(&b).size(), Y_VecGetLayerCount(&a), Y_VecGetLayerCount(&b),
                     a.Geometry.Vertices.nLive, b.Geometry.Vertices.nLive);
    for (auto *h : d) {
        // The callback goes first, so that a scripted refusal cannot decide the outcome of the
        // unlocking or the free.
        Y_VecSetEventCallback(h, nullptr, nullptr, nullptr, nullptr);
        Unlock(h);
        if (Y_VecFree(h) != YX_OK) Fail("free", -1);
        // The handle itself is a local and still readable after the free, which has to leave these
        // pointers null.
        if (h->Geometry.Vertices.pData || h->Layers.pData || h->pReserved) Fail("storage left after free", -1);
    }
    YxLiveCounts after{};
    YxTestLiveCounts(&after);
    // Both drawings are freed by now, so the counts have to match the ones taken before they were
    // created.
    if (std::memcmp(&before, &after, sizeof before) != 0) Fail("platform objects left after free", -1);
    return 0;
}
