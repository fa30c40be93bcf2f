// Reading R13/R14 DWG files: the file header and its locators, the header
// variables, the class list, the object map and every object into records.
// Sizes, offsets and counts from the file are checked against the bytes
// that are actually there before anything is sized by them.
#include "dwg_internal.h"

#include <flt_io.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace yx::dwg {

// ---- bits -------------------------------------------------------------------------
// A read past the end gives 0 besides its status: no caller's value is ever
// left as it was, whether or not the caller looks at the status.
int BitReader::Bits(int n, uint32_t *v) {
    *v = 0;
    // The whole width is checked before the first bit is taken, so a failed read does not move the
    // position.
    if (static_cast<uint64_t>(n) > Left()) return YX_ERR_READ;
    uint32_t r = 0;
    // The byte is m_pos / 8 and the bit within it counts down from 7. The bits 1, 0, 1 build up as
    // 1, 2, 5.
    for (int i = 0; i < n; ++i, ++m_pos) r = (r << 1) | ((m_p[m_pos >> 3] >> (7 - (m_pos & 7))) & 1);
    *v = r;
    return YX_OK;
}
int BitReader::Skip(uint64_t bits) {
    if (bits > Left()) return YX_ERR_READ;
    m_pos += bits;
    return YX_OK;
}
int BitReader::B(int32_t *v) {
    uint32_t b = 0;
    const int s = Bits(1, &b);
    *v = static_cast<int32_t>(b);
    return s;
}
int BitReader::BB(uint8_t *v) {
    uint32_t b = 0;
    const int s = Bits(2, &b);
    *v = static_cast<uint8_t>(b);
    return s;
}
int BitReader::RC(uint8_t *v) {
    uint32_t b = 0;
    const int s = Bits(8, &b);
    *v = static_cast<uint8_t>(b);
    return s;
}
// Two bytes, low one first, at any bit position: 0x34 then 0x12 give 0x1234. RL joins two of these
// the same way, low half first.
int BitReader::RS(int16_t *v) {
    uint8_t a = 0, b = 0;
    int s = RC(&a);
    if (s == YX_OK) s = RC(&b);
    *v = static_cast<int16_t>(a | (b << 8));
    return s;
}
int BitReader::RL(int32_t *v) {
    int16_t a = 0, b = 0;
    int s = RS(&a);
    if (s == YX_OK) s = RS(&b);
    *v = static_cast<int32_t>(static_cast<uint16_t>(a) | (static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
    return s;
}
// The eight bytes are gathered one by one because the value may start in the middle of a byte;
// memcpy then takes them as a double in the machine's own byte order.
int BitReader::RD(double *v) {
    uint8_t b[8] = {};
    for (uint8_t &x : b)
        if (RC(&x) != YX_OK) return YX_ERR_READ;
    std::memcpy(v, b, 8);
    return YX_OK;
}
// A two-bit prefix picks the form: 0 is a full 16-bit value, 1 a single unsigned byte, 2 the value
// 0 and 3 the value 256. The bits 01 and a byte of 7 give 7 in ten bits, and 256 costs just two.
int BitReader::BS(int16_t *v) {
    uint8_t p = 0;
    if (BB(&p) != YX_OK) return YX_ERR_READ;
    switch (p) {
    case 0: return RS(v);
    case 1: {
        uint8_t c = 0;
        const int s = RC(&c);
        *v = c;
        return s;
    }
    case 2: *v = 0; return YX_OK;
    default: *v = 256; return YX_OK;
    }
}
// Prefixed like BS, but with no short form for 256: prefix 0 is a full 32-bit value, 1 an unsigned
// byte, and both 2 and 3 give 0.
int BitReader::BL(int32_t *v) {
    uint8_t p = 0;
    if (BB(&p) != YX_OK) return YX_ERR_READ;
    switch (p) {
    case 0: return RL(v);
    case 1: {
        uint8_t c = 0;
        const int s = RC(&c);
        *v = c;
        return s;
    }
    default: *v = 0; return YX_OK;
    }
}
// Prefix 0 is followed by a full double, 1 means 1.0 and the rest 0.0. A value therefore takes at
// least two bits, which is the minimum that the Holds checks on knots and points build on.
int BitReader::BD(double *v) {
    uint8_t p = 0;
    if (BB(&p) != YX_OK) return YX_ERR_READ;
    switch (p) {
    case 0: return RD(v);
    case 1: *v = 1.0; return YX_OK;
    default: *v = 0.0; return YX_OK;
    }
}
// Points are packed records: their doubles are read into locals first.
int BitReader::P2BD(_VECTORPOINT *p) {
    double x = 0, y = 0;
    int s = BD(&x);
    if (s == YX_OK) s = BD(&y);
    *p = _VECTORPOINT{x, y, 0, 0};
    return s;
}
int BitReader::P3BD(_VECTORPOINT *p) {
    double x = 0, y = 0, z = 0;
    int s = BD(&x);
    if (s == YX_OK) s = BD(&y);
    if (s == YX_OK) s = BD(&z);
    *p = _VECTORPOINT{x, y, z, 0};
    return s;
}
int BitReader::P2RD(_VECTORPOINT *p) {
    double x = 0, y = 0;
    int s = RD(&x);
    if (s == YX_OK) s = RD(&y);
    *p = _VECTORPOINT{x, y, 0, 0};
    return s;
}
int BitReader::P3RD(_VECTORPOINT *p) {
    double x = 0, y = 0, z = 0;
    int s = RD(&x);
    if (s == YX_OK) s = RD(&y);
    if (s == YX_OK) s = RD(&z);
    *p = _VECTORPOINT{x, y, z, 0};
    return s;
}
int BitReader::H(HandleRef *h) {
    uint8_t b = 0;
    if (RC(&b) != YX_OK) return YX_ERR_READ;
    // The high half of the first byte is the code, the low half the number of value bytes that
    // follow, highest first. 0x52 0x01 0x2F gives code 5, count 2 and value 0x12F. With a count
    // above four the earlier bytes are shifted out and the last four remain.
    h->code = b >> 4;
    h->count = b & 15;
    h->value = 0;
    for (int i = 0; i < h->count; ++i) {
        if (RC(&b) != YX_OK) return YX_ERR_READ;
        h->value = (h->value << 8) | b;
    }
    return YX_OK;
}
int BitReader::T(std::string *s) {
    int16_t n = 0;
    if (BS(&n) != YX_OK) return YX_ERR_READ;
    // The length is taken as unsigned, so a stored 0x8000 is 32768 characters and not a negative
    // count. It must fit in the remaining bits before a character is read.
    const uint32_t len = static_cast<uint16_t>(n);
    if (uint64_t{len} * 8 > Left()) return YX_ERR_READ;
    s->clear();
    for (uint32_t i = 0; i < len; ++i) {
        uint8_t c = 0;
        if (RC(&c) != YX_OK) return YX_ERR_READ;
        // No more than 255 characters are kept, but all of them are read, so that the next field
        // starts at the right bit.
        if (i < 255) s->push_back(static_cast<char>(c));
    }
    // The text ends at its first zero byte, even when the stored length goes on past it.
    const size_t z = s->find('\0');
    if (z != std::string::npos) s->resize(z);
    return YX_OK;
}

// Needs byHandle filled and sorted, which ReadDwg does after the object map is complete. The
// pointer leads into objs, so it is good only while that vector does not grow.
Obj *State::Find(uint32_t handle) {
    // INT32_MIN sorts before any index, so the search lands on the first entry of the handle. With
    // the stable sort, a handle that occurs twice gives the object that came first in the map.
    auto it = std::lower_bound(byHandle.begin(), byHandle.end(), std::make_pair(handle, INT32_MIN));
    if (it == byHandle.end() || it->first != handle) return nullptr;
    return &objs[static_cast<size_t>(it->second)];
}

namespace {

using yx::flt::Le32;

// One field of the generic list: read and dropped; points land in *pt.
int Field(BitReader &r, int code, _VECTORPOINT *pt) {
    int32_t i = 0;
    uint8_t c = 0;
    int16_t s = 0;
    double v = 0;
    HandleRef h;
    std::string t;
    _VECTORPOINT p{};
    // The value itself is mostly unwanted; what counts is that the reader moves on by the field's
    // exact width, since the fields after it have no positions of their own.
    switch (code) {
    case kB: return r.B(&i);
    case kBB: return r.BB(&c);
    case kBS: return r.BS(&s);
    case kBL: return r.BL(&i);
    case kBD: return r.BD(&v);
    case k2BD: return r.P2BD(pt ? pt : &p);
    case k3BD: return r.P3BD(pt ? pt : &p);
    case kRC: return r.RC(&c);
    case kRS: return r.RS(&s);
    case kRD: return r.RD(&v);
    case kRL: return r.RL(&i);
    case k2RD: return r.P2RD(pt ? pt : &p);
    case k3RD: return r.P3RD(pt ? pt : &p);
    case kH: return r.H(&h);
    case kT: return r.T(&t);
    default: return YX_ERR_PARAMETER;
    }
}

// The header variables as (count, code) runs.
constexpr struct {
    int count, code;
} kHeaderFields[] = {{4, kBD},  {4, kT},   {2, kBL},  {1, kBS},  {1, kH},   {26, kB},  {31, kBS}, {21, kBD},
                     {1, kT},   {8, kBL},  {1, kBS},  {6, kH},   {3, k3BD}, {2, k2RD}, {1, kBD},  {3, k3BD},
                     {1, kH},   {3, k3BD}, {2, k2RD}, {1, kBD},  {3, k3BD}, {1, kH},   {11, kB},  {1, kRC},
                     {1, kRC},  {1, kB},   {1, kB},   {1, kRC},  {1, kRC},  {1, kRC},  {1, kB},   {1, kRC},
                     {1, kRC},  {1, kRC},  {1, kRC},  {6, kBS},  {1, kH},   {17, kBD}, {5, kT},   {3, kBS},
                     {18, kH}};

// All reads of file content here pass through this check. Comparing n with the bytes left after
// `at` avoids a sum that could overflow, and any failure comes back as YX_ERR_READ.
int ReadExact(State &st, int64_t at, void *p, uint32_t n) {
    if (at < 0 || at > st.fileSize || n > st.fileSize - at) return YX_ERR_READ;
    return yx::flt::ReadAt(st.f, at, p, n) == YX_OK ? YX_OK : YX_ERR_READ;
}

// A section of sentinel, size, data, check value and sentinel into st.buf.
int Section(State &st, uint32_t offset) {
    // The first 16 bytes are the sentinel and the next four the data size. Once these 20 are read,
    // the subtraction in the size check below cannot go negative.
    uint8_t head[20];
    int s = ReadExact(st, offset, head, 20);
    if (s != YX_OK) return s;
    const uint32_t size = Le32(head + 16);
    // the size sizes nothing before the file is known to hold it
    if (size > st.fileSize - (int64_t{offset} + 20)) return YX_ERR_READ;
    st.buf.resize(size);
    if ((s = ReadExact(st, int64_t{offset} + 20, st.buf.data(), size)) != YX_OK) return s;
    // The check value takes 2 bytes and the closing sentinel 16. Reading them makes a section fail
    // when the file ends inside its tail.
    uint8_t tail[18];
    return ReadExact(st, int64_t{offset} + 20 + size, tail, 18);
}

int FileHeader(State &st) {
    uint8_t h[25];
    // Six bytes come first, so that a short file with an unknown tag is answered as a wrong format
    // and not as a read error.
    if (ReadExact(st, 0, h, 6) != YX_OK) return YX_ERR_READ;
    if (std::memcmp(h, "AC1012", 6) == 0) st.version = 12;
    else if (std::memcmp(h, "AC1013", 6) == 0) st.version = 13;
    else if (std::memcmp(h, "AC1014", 6) == 0) st.version = 14;
    else return YX_ERR_FORMAT;
    if (ReadExact(st, 0, h, 25) != YX_OK) return YX_ERR_READ;
    const uint32_t count = Le32(h + 21);
    // The count is limited before it is used: loc has room for six records of 9 bytes and the 18
    // bytes after them, and the three sections read here need at least three records.
    if (count < 3 || count > 6) return YX_ERR_FORMAT;
    uint8_t loc[6 * 9 + 18];
    if (ReadExact(st, 25, loc, count * 9 + 18) != YX_OK) return YX_ERR_READ;
    for (int i = 0; i < 3; ++i) {
        // A record is one number byte, a 4-byte offset and a 4-byte size. Record 1 starts at byte
        // 9, so its offset is at 10 and its size at 14. The records are taken by position; their
        // number byte is not consulted.
        st.loc[i][0] = Le32(loc + 9 * i + 1);
        st.loc[i][1] = Le32(loc + 9 * i + 5);
    }
    // Read again in the type 45 case of Own, where it decides whether one more point is present.
    st.fourLocators = count >= 4;
    return YX_OK;
}

// Walks the variables in file order only to reach the two corners of the drawing's extents.
// Nothing else is kept, but a wrong count or code in kHeaderFields would shift all the fields
// after it.
int HeaderVariables(State &st) {
    int s = Section(st, st.loc[0][0]);
    if (s != YX_OK) return s;
    BitReader r(st.buf.data(), st.buf.size());
    int n = 0;
    for (const auto &run : kHeaderFields)
        for (int i = 0; i < run.count; ++i) {
            ++n;
            // The runs up to the handle before the fourth group of three 3BD points add up to 116
            // fields. That group is therefore fields 117 to 119, and its second and third points
            // are the low and high corner.
            _VECTORPOINT *pt = n == 118 ? &st.ext.lo : n == 119 ? &st.ext.hi : nullptr;
            if ((s = Field(r, run.code, pt)) != YX_OK) return s;
        }
    // The condition is written as a negated range so that a NaN, which fails both comparisons, is
    // also set to 0.
    for (_VECTORPOINT *p : {&st.ext.lo, &st.ext.hi})
        if (!(p->z >= -100000 && p->z <= 100000)) p->z = 0;
    return YX_OK;
}

// Keeps the DXF name of each class in list order. Objects looks a type up by position, with type
// 500 meaning the first entry, so no complete record may be left out here.
int Classes(State &st) {
    int s = Section(st, st.loc[1][0]);
    if (s != YX_OK) return s;
    BitReader r(st.buf.data(), st.buf.size());
    for (;;) {
        int16_t num, ver, id;
        std::string app, name, dxf;
        int32_t proxy = 0;
        if (r.BS(&num) != YX_OK || r.BS(&ver) != YX_OK || r.T(&app) != YX_OK || r.T(&name) != YX_OK ||
            r.T(&dxf) != YX_OK || r.B(&proxy) != YX_OK || r.BS(&id) != YX_OK)
            break; // the end of the data ends the list
        st.classDxf.push_back(dxf);
    }
    return YX_OK;
}

// A modular char: 7 bits a byte, low group first; signed ones carry the
// sign in bit 0x40 of the last byte.
bool ModularChar(const uint8_t *&p, const uint8_t *end, bool isSigned, int64_t *v) {
    // Each byte with the top bit set is followed by another, up to five in all; a fifth that still
    // asks for more is an error, as is the end of the data. Signed 0x85 0x41 gives 5 from the
    // first byte, then a minus sign and 1 << 7 from the second: -133.
    int64_t value = 0;
    for (int shift = 0; shift <= 28; shift += 7) {
        if (p == end) return false;
        uint8_t b = *p++;
        if (b & 0x80) {
            value |= static_cast<int64_t>(b & 0x7F) << shift;
            continue;
        }
        bool neg = false;
        if (isSigned && (b & 0x40)) {
            neg = true;
            // The sign bit is cleared before the byte is added, or it would count as part of the
            // size.
            b &= 0xBF;
        }
        value |= static_cast<int64_t>(b) << shift;
        *v = neg ? -value : value;
        return true;
    }
    return false;
}

// Goes through the blocks of the map and adds one record per pair of handle and offset. Types and
// contents stay empty until Objects follows the offsets.
int ObjectMap(State &st) {
    int64_t at = st.loc[2][0];
    std::vector<uint8_t> data;
    for (;;) {
        uint8_t b[2];
        if (ReadExact(st, at, b, 2) != YX_OK) return YX_ERR_READ;
        // This size is stored high byte first, unlike the other sizes in the file, and counts its
        // own two bytes: 0x00 0x0A means 8 bytes of pairs.
        const uint32_t size = static_cast<uint32_t>(b[0] << 8 | b[1]);
        at += 2;
        // A block with nothing but its size ends the map; its check value must still be there.
        if (size == 2) return ReadExact(st, at, b, 2);
        if (size < 2) return YX_ERR_FORMAT;
        data.resize(size - 2);
        if (ReadExact(st, at, data.data(), size - 2) != YX_OK) return YX_ERR_READ;
        at += size - 2;
        const uint8_t *p = data.data(), *end = p + data.size();
        // Both running values start again at 0 in each block, so the first pair of a block is
        // absolute and the later ones are differences.
        int64_t handle = 0, offset = 0;
        while (p < end) {
            int64_t dh, dl;
            // The handle difference is unsigned and the offset difference signed, because objects
            // need not lie in the file in handle order. Pairs (5, 100) and (2, -40) give handle 5
            // at 100 and handle 7 at 60.
            if (!ModularChar(p, end, false, &dh) || !ModularChar(p, end, true, &dl)) return YX_ERR_FORMAT;
            handle += dh;
            offset += dl;
            Obj o;
            o.index = static_cast<int32_t>(st.objs.size());
            o.handle = static_cast<uint32_t>(handle);
            o.offset = static_cast<uint32_t>(offset);
            st.objs.push_back(std::move(o));
        }
        if (ReadExact(st, at, b, 2) != YX_OK) return YX_ERR_READ;
        at += 2;
    }
}

// Skips the extended data of an object.
int SkipEed(BitReader &r) {
    for (;;) {
        int16_t len = 0;
        if (r.BS(&len) != YX_OK) return YX_ERR_READ;
        if (len <= 0) return YX_OK;
        HandleRef app;
        if (r.H(&app) != YX_OK) return YX_ERR_READ;
        int64_t left = len;
        while (left > 0) {
            uint8_t code, n = 0;
            if (r.RC(&code) != YX_OK) return YX_ERR_READ;
            uint64_t bytes;
            switch (code) {
            case 0:
            case 1:
                if (r.RC(&n) != YX_OK) return YX_ERR_READ;
                // The length byte is followed by two more bytes and then the characters. For n = 5
                // that is 7 bytes skipped, and 9 taken from `left` with the code and the length
                // byte.
                bytes = n + 2u;
                left -= 1;
                break;
            case 2: bytes = 1; break;
            case 3: case 5: case 40: case 41: case 42: bytes = 8; break;
            case 4:
                if (r.RC(&n) != YX_OK) return YX_ERR_READ;
                bytes = n;
                left -= 1;
                break;
            case 10: case 11: case 12: case 13: bytes = 24; break;
            case 70: bytes = 2; break;
            case 71: bytes = 4; break;
            // An unknown code has no known width, so the position of what follows is lost and the
            // object cannot be read on.
            default: return YX_ERR_FORMAT;
            }
            if (r.Skip(bytes * 8) != YX_OK) return YX_ERR_READ;
            // The 1 is the code byte; codes 0, 1 and 4 have already taken off their length byte
            // above. Each round lowers `left`, so the loop comes to an end.
            left -= 1 + static_cast<int64_t>(bytes);
        }
    }
}

// Reads `count` items of at least `minBits` each, only when the data can
// hold them: a count sizes nothing before that.
bool Holds(const BitReader &r, int64_t count, uint64_t minBits) {
    // Dividing the bits left avoids the overflow that multiplying a large count could give. With
    // 128 bits left and 6 per item, 21 items pass and 22 do not. A negative count is refused.
    return count >= 0 && static_cast<uint64_t>(count) <= r.Left() / minBits;
}

// Runs the expression once and returns its status from the enclosing function unless it is YX_OK.
// It fits only functions that return an int status and own nothing that needs releasing by hand.
#define RD_(x)                                                                                                         \
    do {                                                                                                               \
        const int s_ = (x);                                                                                            \
        if (s_ != YX_OK) return s_;                                                                                    \
    } while (0)

// Takes one object from the bit stream into its record. Objects calls either Table or Entity once,
// with the reader already past the type, the object's handle and the extended data. The fields are
// read strictly in stored order, so a value that is not needed must still be read to keep the
// later ones in place.
class ObjectReader {
public:
    ObjectReader(State &st, BitReader &r, Obj &o) : m_st(st), r(r), o(o) {}

    // Reads in four steps: the common fields, the type's own fields (Own), the common handles, and
    // the type's own handles (OwnHandles). Flags from the first step decide which handles exist in
    // the third.
    int Entity() {
        int32_t b, rl, reactors, byLayerLt, noLinks;
        RD_(r.B(&b));
        if (b) {
            RD_(r.RL(&rl));
            // A block of bytes may come before the common fields and is passed over. The cast
            // through uint32_t keeps a negative length from being widened to a huge 64-bit number;
            // Skip refuses a length beyond the data.
            RD_(r.Skip(static_cast<uint64_t>(static_cast<uint32_t>(rl)) * 8));
        }
        // This value is read but not used to find the handles. They are reached by reading on, so
        // Own has to consume the type's fields to the last bit.
        RD_(r.RL(&rl));
        RD_(r.BB(&o.mode));
        RD_(r.BL(&reactors));
        RD_(r.B(&byLayerLt));
        RD_(r.B(&noLinks));
        RD_(r.BS(&o.color));
        double ltScale;
        RD_(r.BD(&ltScale));
        int16_t invisible = 0;
        RD_(r.BS(&invisible));
        RD_(Own());
        // the common handle part
        HandleRef h;
        // Only mode 0 stores this extra handle; reading it in other modes would move the layer
        // handle off by one.
        if (o.mode == 0) RD_(r.H(&h));
        RD_(Handles(reactors));
        RD_(r.H(&h)); // extension dictionary
        RD_(r.H(&h));
        o.layerH = h.value;
        // A set flag means that no line type handle is stored. The same goes for the two neighbour
        // links below: without them nextH keeps its 0.
        if (!byLayerLt) RD_(r.H(&h));
        if (!noLinks) {
            RD_(r.H(&h));
            RD_(r.H(&h));
            o.nextH = h.value;
        }
        RD_(OwnHandles());
        // Set last, so a record marked as read has all its fields and handles.
        o.read = true;
        return YX_OK;
    }

    // Reads the objects of types 48 to 51: the two control objects with their entry lists, block
    // headers and layers. A layer is also added to the drawing at once.
    int Table() {
        int32_t rl, reactors, flag;
        RD_(r.RL(&rl));
        RD_(r.BL(&reactors));
        HandleRef h;
        int16_t count, s16;
        switch (o.type) {
        case 48:
        case 50:
            RD_(r.BS(&count));
            RD_(r.H(&h));
            RD_(r.H(&h));
            // A negative count is treated as an empty list.
            RD_(Entries(count < 0 ? 0 : count));
            if (o.type == 48) {
                // model and paper space: their entities are drawn at top level, not as blocks
                RD_(r.H(&h));
                RD_(r.H(&h));
            }
            return YX_OK;
        case 49: {
            RD_(r.T(&o.text));
            RD_(r.B(&flag));
            RD_(r.BS(&s16));
            int32_t dep, anon, attrs, xref, overlaid;
            RD_(r.B(&dep));
            RD_(r.B(&anon));
            RD_(r.B(&attrs));
            RD_(r.B(&xref));
            RD_(r.B(&overlaid));
            RD_(r.P3BD(&o.p[0])); // base point
            std::string path;
            RD_(r.T(&path));
            RD_(r.H(&h));
            RD_(Handles(reactors));
            RD_(r.H(&h));
            RD_(r.H(&h));
            RD_(r.H(&h));
            o.h[0] = h.value; // block entity
            // A block header marked by either flag has no entity handles. n[0] = 1 records that
            // h[1] and h[2] were filled.
            if (!xref && !overlaid) {
                RD_(r.H(&h));
                o.h[1] = h.value; // first entity
                RD_(r.H(&h));
                o.h[2] = h.value; // last entity
                o.n[0] = 1;
            }
            RD_(r.H(&h));
            return YX_OK;
        }
        case 51: {
            RD_(r.T(&o.text));
            RD_(r.B(&flag));
            RD_(r.BS(&s16));
            int32_t dep, frozen, on, frozenNew, locked;
            RD_(r.B(&dep));
            RD_(r.B(&frozen));
            RD_(r.B(&on));
            RD_(r.B(&frozenNew));
            RD_(r.B(&locked));
            RD_(r.BS(&o.color));
            RD_(r.H(&h));
            RD_(Handles(reactors));
            RD_(r.H(&h));
            RD_(r.H(&h));
            RD_(r.H(&h));
            // The layer must exist in the drawing before BuildDwg runs; by then its handle is kept
            // in the record.
            return MakeLayer();
        }
        default: return YX_OK;
        }
    }

private:
    int Handles(int32_t count) {
        HandleRef h;
        for (int32_t i = 0; i < count; ++i) RD_(r.H(&h)); // each at least a byte: the data ends a lying count
        return YX_OK;
    }
    int Entries(int32_t count) {
        HandleRef h;
        for (int32_t i = 0; i < count; ++i) {
            RD_(r.H(&h));
            o.entries.push_back(h.value);
        }
        return YX_OK;
    }
    int Pts3(int32_t count, bool weighted = false) {
        // The least size of a point is three doubles of 2 bits each, so 6; a weight is a raw
        // double and adds 64, which makes 70. The check comes before reserve, so a count the data
        // cannot hold allocates nothing.
        if (!Holds(r, count, weighted ? 70 : 6)) return YX_ERR_READ;
        o.pts.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            _VECTORPOINT p;
            RD_(r.P3BD(&p));
            if (weighted) {
                double w = 0;
                RD_(r.RD(&w));
            }
            o.pts.push_back(p);
        }
        return YX_OK;
    }

    int MakeLayer() {
        _VECTORLAYERDESC desc{};
        desc.nSize = 57;
        std::strncpy(desc.szName, o.text.c_str(), 40);
        int color = o.color;
        // The sign of the colour number carries the visibility and its size the colour: -7 gives a
        // hidden layer with tag 7.
        desc.bVisible = color < 0 ? 0 : 1;
        if (color < 0) color = -color;
        desc.nUserTag = color;
        int s = Y_VecAddLayer(m_st.d, &desc, &o.layer, 0);
        if (s != YX_OK) return s;
        o.hasLayer = true;
        // The layer named "0" becomes the active one as soon as it is added. A skipped status is
        // accepted here, while adding a layer must return YX_OK.
        if (strcasecmp(o.text.c_str(), "0") == 0) {
            s = Y_VecSetActiveLayer(m_st.d, &o.layer);
            if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
        }
        return YX_OK;
    }

    // Reads the fields that belong to the type alone. What the drawing needs goes into the
    // record's p, d, n, text and pts, whose meaning differs by type; the rest lands in locals and
    // is dropped.
    int Own() {
        int16_t s16;
        int32_t b = 0;
        uint8_t c = 0;
        double v = 0;
        _VECTORPOINT p;
        std::string t;
        switch (o.type) {
        case 1:
            RD_(r.BD(&o.d[0]));  // elevation
            RD_(r.P2RD(&o.p[0])); // insertion
            RD_(r.P2RD(&o.p[1])); // alignment
            RD_(r.P3BD(&p));
            RD_(r.BD(&v));
            RD_(r.BD(&v));
            RD_(r.BD(&o.d[1])); // rotation
            RD_(r.BD(&o.d[2])); // height
            RD_(r.BD(&v));
            RD_(r.T(&o.text));
            RD_(r.BS(&s16));
            RD_(r.BS(&s16));
            return r.BS(&s16);
        case 4: return r.T(&o.text);
        case 7:
        case 8:
            RD_(r.P3BD(&o.p[0]));
            RD_(r.BD(&o.d[0]));
            RD_(r.BD(&o.d[1]));
            RD_(r.BD(&o.d[2]));
            RD_(r.BD(&o.d[3]));
            RD_(r.P3BD(&p));
            RD_(r.B(&o.n[0]));
            // Type 7 stores no rows and columns, so it counts as a grid of 1 by 1. Type 8 replaces
            // both counts and adds the two spacings in d[4] and d[5].
            o.n[1] = o.n[2] = 1;
            if (o.type == 8) {
                RD_(r.BS(&s16));
                o.n[1] = s16;
                RD_(r.BS(&s16));
                o.n[2] = s16;
                RD_(r.BD(&o.d[4]));
                RD_(r.BD(&o.d[5]));
            }
            return YX_OK;
        case 10:
            RD_(r.RC(&c));
            o.n[0] = c;
            RD_(r.P3BD(&o.p[0]));
            RD_(r.BD(&v));
            // A negative first width stands for both ends, and then no second width is stored.
            // Reading one anyway would take the next field in its place.
            if (v >= 0) RD_(r.BD(&v));
            RD_(r.BD(&v));
            return r.BD(&v);
        case 11:
        case 12:
        case 13:
            RD_(r.RC(&c));
            o.n[0] = c;
            return r.P3BD(&o.p[0]);
        case 14:
            for (int i = 0; i < 4; ++i) RD_(r.BS(&s16));
            return YX_OK;
        case 15:
            RD_(r.BS(&s16));
            // Going through uint16_t keeps the flags from turning negative when the top bit is
            // set.
            o.n[0] = static_cast<uint16_t>(s16);
            RD_(r.BS(&s16));
            RD_(r.BD(&v));
            RD_(r.BD(&v));
            RD_(r.BD(&v));
            RD_(r.BD(&o.d[0])); // elevation
            return r.P3BD(&p);
        case 16: {
            uint8_t lo, hi;
            RD_(r.RC(&lo));
            RD_(r.RC(&hi));
            // The two flag bytes are joined with the second one as the high byte: 0x01 and 0x02
            // give 0x0201.
            o.n[0] = lo | hi << 8;
            return YX_OK;
        }
        case 17:
            RD_(r.P3BD(&o.p[0]));
            RD_(r.BD(&o.d[0]));
            RD_(r.BD(&v));
            RD_(r.P3BD(&p));
            RD_(r.BD(&o.d[1]));
            return r.BD(&o.d[2]);
        case 18:
            RD_(r.P3BD(&o.p[0]));
            RD_(r.BD(&o.d[0]));
            RD_(r.BD(&v));
            return r.P3BD(&p);
        case 19:
            RD_(r.P3BD(&o.p[0]));
            RD_(r.P3BD(&o.p[1]));
            RD_(r.BD(&v));
            return r.P3BD(&p);
        // The seven dimension types share a start and differ in their number of points and in
        // their tail. Of all this just the insertion point is kept; the block handle that goes
        // with it is taken in OwnHandles.
        case 20: case 21: case 22: case 23: case 24: case 25: case 26: {
            RD_(r.P3BD(&p));
            RD_(r.P2RD(&p));
            RD_(r.BD(&v));
            RD_(r.RC(&c));
            RD_(r.T(&t));
            for (int i = 0; i < 6; ++i) RD_(r.BD(&v));
            RD_(r.P2RD(&o.p[0])); // insertion point (the first of two for 24)
            // Types 23 and 24 have four points, 25 and 26 two, and 20 to 22 three.
            int points = o.type == 23 || o.type == 24 ? 4 : o.type >= 25 ? 2 : 3;
            if (o.type == 24) RD_(r.P2RD(&p));
            for (int i = 0; i < points; ++i) RD_(r.P3BD(&p));
            if (o.type == 20) return r.RC(&c);
            if (o.type == 21) {
                RD_(r.BD(&v));
                return r.BD(&v);
            }
            if (o.type == 22 || o.type >= 25) return r.BD(&v);
            return YX_OK;
        }
        case 27:
            RD_(r.P3BD(&o.p[0]));
            RD_(r.BD(&v));
            RD_(r.P3BD(&p));
            return r.BD(&v);
        case 28:
            for (int i = 0; i < 4; ++i) RD_(r.P3BD(&o.p[i]));
            return r.BS(&s16);
        case 29:
            RD_(r.BS(&s16));
            return r.BS(&s16);
        case 30:
            RD_(r.BS(&s16));
            o.n[0] = static_cast<uint16_t>(s16);
            RD_(r.BS(&s16));
            RD_(r.BS(&s16));
            o.n[1] = s16;
            RD_(r.BS(&s16));
            o.n[2] = s16;
            RD_(r.BS(&s16));
            return r.BS(&s16);
        case 31:
        case 32:
            // The four corners are stored flat, with their common height once in d[0].
            RD_(r.BD(&v));
            RD_(r.BD(&o.d[0]));
            for (int i = 0; i < 4; ++i) RD_(r.P2RD(&o.p[i]));
            return r.P3BD(&p);
        case 35:
            RD_(r.P3BD(&o.p[0]));
            RD_(r.P3BD(&o.p[1]));
            RD_(r.P3BD(&p));
            RD_(r.BD(&o.d[0]));
            RD_(r.BD(&o.d[1]));
            return r.BD(&o.d[2]);
        // n[0] tells which of two forms follows: 2 has a list of points the curve passes through,
        // 1 has knots and control points. Both end up in pts, so later code needs n[0] to tell
        // them apart.
        case 36: {
            RD_(r.BS(&s16));
            o.n[0] = s16;
            RD_(r.BS(&s16));
            if (o.n[0] == 2) {
                RD_(r.BD(&v));
                RD_(r.P3BD(&p));
                RD_(r.P3BD(&p));
                RD_(r.BS(&s16));
                return Pts3(s16);
            }
            if (o.n[0] != 1) return YX_OK;
            int32_t rational, periodic, knots, ctrl, weighted;
            RD_(r.B(&rational));
            RD_(r.B(&o.n[1])); // closed
            RD_(r.B(&periodic));
            RD_(r.BD(&v));
            RD_(r.BD(&v));
            RD_(r.BL(&knots));
            RD_(r.BL(&ctrl));
            RD_(r.B(&weighted));
            // A knot takes at least 2 bits, so a count above half of the bits left cannot be true
            // and is refused before the loop.
            if (!Holds(r, knots, 2)) return YX_ERR_READ;
            for (int32_t i = 0; i < knots; ++i) RD_(r.BD(&v));
            return Pts3(ctrl, weighted != 0);
        }
        case 44:
            RD_(r.P3BD(&o.p[0]));
            RD_(r.P3BD(&p));
            RD_(r.P3BD(&p));
            RD_(r.BD(&v));
            RD_(r.BD(&o.d[0])); // height
            RD_(r.BS(&s16));
            o.n[0] = s16;
            RD_(r.BS(&s16));
            RD_(r.BD(&v));
            RD_(r.BD(&v));
            return r.T(&o.text);
        case 45: {
            RD_(r.B(&b));
            RD_(r.BS(&s16));
            RD_(r.BS(&s16));
            RD_(r.BS(&s16));
            // A negative count gives an empty outline here, where the curves of type 36 fail on
            // it.
            RD_(Pts3(s16 < 0 ? 0 : s16));
            for (int i = 0; i < 4; ++i) RD_(r.P3BD(&p));
            // The extra point depends on the file's locator count as well as its version: a
            // version 14 file with three locators does not have it.
            if (m_st.version >= 13 && m_st.fourLocators) RD_(r.P3BD(&p));
            for (int i = 0; i < 3; ++i) RD_(r.BD(&v));
            RD_(r.B(&b));
            RD_(r.B(&b));
            RD_(r.BS(&s16));
            RD_(r.BD(&v));
            RD_(r.B(&b));
            RD_(r.B(&b));
            RD_(r.BS(&s16));
            RD_(r.BS(&s16));
            RD_(r.B(&b));
            return r.B(&b);
        }
        case 1500: {
            RD_(r.BS(&s16));
            const int flags = static_cast<uint16_t>(s16);
            o.n[0] = flags;
            // The flags say which optional fields are stored, in the order 4, 8, 2, 1 and not by
            // rising value. Flags of 24 (8 + 16) mean an elevation, the point count, a bulge
            // count, the points and then the bulges.
            if (flags & 4) RD_(r.BD(&v));
            if (flags & 8) RD_(r.BD(&o.d[0]));
            if (flags & 2) RD_(r.BD(&v));
            if (flags & 1) RD_(r.P3BD(&p));
            int32_t count, bulges = 0, widths = 0;
            // All the counts come before the lists, so each list is checked just before it is
            // read, against what is then left: 128 bits for a raw point, 2 for a bulge, 4 for a
            // pair of widths.
            RD_(r.BL(&count));
            if (flags & 16) RD_(r.BL(&bulges));
            if (flags & 32) RD_(r.BL(&widths));
            if (!Holds(r, count, 128)) return YX_ERR_READ;
            o.pts.reserve(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) {
                RD_(r.P2RD(&p));
                o.pts.push_back(p);
            }
            if (!Holds(r, bulges, 2)) return YX_ERR_READ;
            for (int32_t i = 0; i < bulges; ++i) RD_(r.BD(&v));
            if (!Holds(r, widths, 4)) return YX_ERR_READ;
            for (int32_t i = 0; i < widths; ++i) RD_(r.P2BD(&p));
            return YX_OK;
        }
        default: return YX_OK;
        }
    }

    // Runs after the common handles and follows the order in which they are stored. Types without
    // a case have no handle here that is needed.
    int OwnHandles() {
        HandleRef h;
        switch (o.type) {
        case 1:
        case 44: return r.H(&h); // style
        case 7:
        case 8:
            RD_(r.H(&h));
            o.h[0] = h.value; // block header
            // n[0] was set in Own: when it is nonzero, three more handles follow the block header.
            if (o.n[0]) {
                RD_(r.H(&h));
                RD_(r.H(&h));
                RD_(r.H(&h));
            }
            return YX_OK;
        case 15:
        case 16:
        case 29:
        case 30:
            RD_(r.H(&h));
            o.h[0] = h.value; // first vertex
            RD_(r.H(&h));
            o.h[1] = h.value; // last vertex
            return r.H(&h);
        // The first handle is read just to reach the second, which names the block that holds the
        // dimension's drawn parts.
        case 20: case 21: case 22: case 23: case 24: case 25: case 26:
            RD_(r.H(&h));
            RD_(r.H(&h));
            o.h[0] = h.value; // block header of the anonymous block
            return YX_OK;
        case 45:
            RD_(r.H(&h));
            return r.H(&h);
        default: return YX_OK;
        }
    }

    State &m_st;
    BitReader &r;
    Obj &o;
};

// Has to match the cases of Own. A type let through here without a case there would have its own
// fields taken for handles.
bool IsReadEntity(int type) {
    switch (type) {
    case 1: case 4: case 7: case 8: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18:
    case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 30:
    case 31: case 32: case 35: case 36: case 44: case 45: case 1500:
        return true;
    default: return false;
    }
}

int MakeGroup(State &st, Obj &o) {
    _VECTORGROUPDESC desc{};
    desc.nSize = 49;
    std::strncpy(desc.szName, o.text.c_str(), 40);
    const int s = Y_VecAddGroup(st.d, &desc, &o.group, VECTOR_FLAGS_RENAME_DUPLICATES);
    if (s == YX_OK) o.hasGroup = true;
    // A skipped group does not stop the load, but hasGroup stays false, so the group member must
    // not be used then.
    return s == YX_OK || s == YX_VEC_SKIPPED ? YX_OK : s;
}

// Visits the records in map order and fills them from the file. An error in one object ends the
// whole load, while types that are not handled are passed over and stay in the list with their
// handle.
int Objects(State &st) {
    for (Obj &o : st.objs) {
        uint8_t sz[4];
        int s = ReadExact(st, o.offset, sz, 2);
        if (s != YX_OK) return s;
        int64_t at = int64_t{o.offset} + 2;
        uint32_t size = static_cast<uint32_t>(sz[0] | sz[1] << 8);
        // The size is stored low byte first, and its top bit says that two more bytes of size
        // follow. 0x34 0x12 is an object of 4660 bytes.
        if (size & 0x8000) {
            if ((s = ReadExact(st, at, sz + 2, 2)) != YX_OK) return s;
            o.size = -1; // 32 KB and more: passed over
            continue;
        }
        o.size = static_cast<int32_t>(size);
        // The buffer is shared by all objects and only grows in this loop. The bit reader is
        // therefore given `size`, or it could run on into bytes left from an earlier, larger
        // object.
        if (st.buf.size() < size) st.buf.resize(size);
        if ((s = ReadExact(st, at, st.buf.data(), size)) != YX_OK) return s;
        BitReader r(st.buf.data(), size);
        int16_t type = 0;
        HandleRef own;
        RD_(r.BS(&type));
        RD_(r.H(&own));
        o.type = static_cast<uint16_t>(type);
        if (o.type >= 500) {
            // Types from 500 on are positions in the class list: 502 is classDxf[2]. A class named
            // LWPOLYLINE gets the internal number 1500, and the others, or a position past the
            // list, become 0 and are passed over.
            const size_t k = static_cast<size_t>(o.type - 500);
            o.type = k < st.classDxf.size() && strcasecmp(st.classDxf[k].c_str(), "LWPOLYLINE") == 0 ? 1500 : 0;
        }
        // 1500 lies above the limit of 74 and has to be let through by name.
        if (o.type == 0 || (o.type >= 74 && o.type != 1500)) continue;
        RD_(SkipEed(r));
        ObjectReader rd(st, r, o);
        if (o.type >= 48 && o.type <= 51) {
            RD_(rd.Table());
            if (o.type == 48) st.blockControl = o.index;
            if (o.type == 50) st.layerControl = o.index;
        } else if (IsReadEntity(o.type)) {
            RD_(rd.Entity());
            // Type 4 carries the block's name, which Entity has just put into o.text, so the group
            // is made after that.
            if (o.type == 4) RD_(MakeGroup(st, o));
        }
        uint8_t check[2];
        // Two check bytes follow the data; an object whose end is cut off in the file fails here.
        RD_(ReadExact(st, at + size, check, 2));
    }
    return YX_OK;
}

// Replaces unusable extents with the square from (0, 0) to (1, 1). A high corner of 3 below a low
// one of 5 does this, and so does an axis with both ends at 0. The negated comparisons catch NaN,
// which the plain ones let pass.
void CheckExtents(Extents &e) {
    if (e.hi.x < e.lo.x || e.hi.y < e.lo.y || (e.lo.x == 0 && e.hi.x == 0) || (e.lo.y == 0 && e.hi.y == 0) ||
        !(e.hi.x >= e.lo.x) || !(e.hi.y >= e.lo.y)) {
        e.lo = _VECTORPOINT{0, 0, 0, 0};
        e.hi = _VECTORPOINT{1, 1, 0, 0};
    }
}

} // namespace

// The order matters: the file size comes first because ReadExact measures against it, and the
// header gives the section offsets. Classes must precede Objects, which looks up type numbers in
// the list, and the map must be complete before its handles are indexed.
int ReadDwg(State &st) {
    yx::flt::Reader probe(st.f);
    st.fileSize = probe.FileSize();
    int s = FileHeader(st);
    if (s != YX_OK) return s;
    if ((s = HeaderVariables(st)) != YX_OK) return s;
    // Info mode needs just the bounds, so it stops before the classes, the map and the objects are
    // read.
    if (st.info) {
        CheckExtents(st.ext);
        _VECTORPOINT lo = st.ext.lo, hi = st.ext.hi;
        Y_VecSetParallelogram(st.d, &lo, &hi);
        Y_VecSetOrigin(st.d, nullptr);
        Y_VecSetCamera(st.d, nullptr);
        return YX_OK;
    }
    if ((s = Classes(st)) != YX_OK) return s;
    if ((s = ObjectMap(st)) != YX_OK) return s;
    st.byHandle.reserve(st.objs.size());
    for (const Obj &o : st.objs) st.byHandle.emplace_back(o.handle, o.index);
    // Sorted for the binary search in Find. A stable sort on the handle alone keeps equal handles
    // in map order.
    std::stable_sort(st.byHandle.begin(), st.byHandle.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    if ((s = Objects(st)) != YX_OK) return s;
    // The same check as in info mode, so a full load also hands BuildDwg extents that are not
    // reversed or NaN in x and y.
    CheckExtents(st.ext);
    return YX_OK;
}

} // namespace yx::dwg
