// Element values: raw bytes in the load file or the value file, edits of
// byte ranges, parsing by kind on demand and the bytes of typed values.
#include "dicom_classes.h"
#include "dicom_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads, edits and parses the values of elements. Raw bytes lie in the file that pValueFile names,
// at nValuePosition. Every edit goes through EditValue, which writes to m_ValueFile, changing the
// value in place or moving it to another block, and then drops the parsed copy. The typed getters
// check the VR, have Parse build that copy on demand and return pointers into it; the typed
// setters turn values into little-endian bytes or text and hand them to SetBinaryValue. Byte order
// is changed only on the way to or from the file.
constexpr uint32_t kCopyPiece = 51200;
enum { kOpSet, kOpInsert, kOpDelete, kOpReplace };

// This length is a marker, not a size: such an element holds child elements and has no bytes to
// read, edit or parse.
bool HasChildren(const DICOMELEMENT *e) { return e->nLength == ELEMENT_LENGTH_MAX; }

// Strings have no fixed unit and give 0, so GetTypeValue handles them apart from the size
// arithmetic.
size_t KindUnit(int nKind) {
    switch (nKind) {
    case VALUE_KIND_CHAR: return 1;
    case VALUE_KIND_SHORT: return 2;
    case VALUE_KIND_LONG: return 4;
    case VALUE_KIND_FLOAT: return 4;
    case VALUE_KIND_DOUBLE: return 8;
    case VALUE_KIND_AGE: return sizeof(VALUEAGE);
    case VALUE_KIND_DATE: return sizeof(VALUEDATE);
    case VALUE_KIND_TIME: return sizeof(VALUETIME);
    case VALUE_KIND_DATETIME: return sizeof(VALUEDATETIME);
    default: return 0;
    }
}

// Reads a base-10 number from exactly n characters (fewer when the text ends).
uint32_t Digits(const char *&p, int n) {
    uint32_t v = 0;
    // A character that is not a digit still uses up one of the n places but adds nothing, so 1a
    // read with n of 2 gives 1.
    for (int i = 0; i < n && *p; ++i, ++p)
        if (*p >= '0' && *p <= '9') v = v * 10 + static_cast<uint32_t>(*p - '0');
    return v;
}

// Stops at the terminator, so a short string is not read past its end.
bool HasChars(const char *p, int n) {
    for (int i = 0; i < n; ++i)
        if (!p[i]) return false;
    return true;
}

void Skip(const char *&p, char c) {
    if (*p == c) ++p;
}

// Takes 20240131 as well as 2024.01.31. Parts that are missing or cut short stay 0, so 2024 sets
// only the year.
void ParseDate(const char *p, VALUEDATE &d) {
    d = VALUEDATE{};
    if (!HasChars(p, 4)) return;
    d.nYear = static_cast<uint16_t>(Digits(p, 4));
    Skip(p, '.');
    if (!HasChars(p, 2)) return;
    d.nMonth = static_cast<uint16_t>(Digits(p, 2));
    Skip(p, '.');
    if (!HasChars(p, 2)) return;
    d.nDay = static_cast<uint16_t>(Digits(p, 2));
}

// Digits stops at the end of the text, so missing parts become 0: 1230 gives 12 hours, 30 minutes
// and 0 seconds.
void ParseTime(const char *p, VALUETIME &t) {
    t = VALUETIME{};
    t.nHours = static_cast<uint16_t>(Digits(p, 2));
    Skip(p, ':');
    t.nMinutes = static_cast<uint16_t>(Digits(p, 2));
    Skip(p, ':');
    t.nSeconds = static_cast<uint16_t>(Digits(p, 2));
    Skip(p, '.');
    // The fraction is kept as the plain number its digits spell: .25 gives 25.
    if (*p) t.nFractions = static_cast<uint32_t>(std::strtoul(p, nullptr, 10));
}

void ParseDateTime(const char *p, VALUEDATETIME &t) {
    t = VALUEDATETIME{};
    t.nYear = static_cast<uint16_t>(Digits(p, 4));
    t.nMonth = static_cast<uint16_t>(Digits(p, 2));
    Skip(p, '.');
    t.nDay = static_cast<uint16_t>(Digits(p, 2));
    Skip(p, '.');
    t.nHours = static_cast<uint16_t>(Digits(p, 2));
    Skip(p, ':');
    t.nMinutes = static_cast<uint16_t>(Digits(p, 2));
    Skip(p, ':');
    t.nSeconds = static_cast<uint16_t>(Digits(p, 2));
    if (*p == '.') {
        ++p;
        uint32_t f = 0;
        while (*p >= '0' && *p <= '9') f = f * 10 + static_cast<uint32_t>(*p++ - '0');
        t.nFractions = f;
    }
    // The offset is kept as a signed decimal number, not as minutes: +0200 gives 200 and -0530
    // gives -530.
    if (*p == '+' || *p == '-') t.nOffset = static_cast<int32_t>(std::strtol(p, nullptr, 10));
}

// strtol leaves end on the first character after the number, which is taken as the unit: 045Y
// gives 45 and Y. Without a unit it is the terminator, so nUnit becomes 0.
void ParseAge(const char *p, VALUEAGE &a) {
    char *end = nullptr;
    long n = std::strtol(p, &end, 10);
    a.nNumber = static_cast<uint16_t>(n);
    a.nUnit = static_cast<uint8_t>(end ? *end : 0);
}

} // namespace

// ---- helpers ---------------------------------------------------------------

namespace {
constexpr size_t kValuesHead = 16; // keeps the values 16-byte aligned
} // namespace

// Returns a zeroed block whose 16-byte head lies just before the returned pointer: the byte count
// in bytes 0 to 7, the layout in byte 8 and the parse signature in bytes 12 to 15. nBytes counts
// value bytes only and may be less than nAlloc, as when Parse adds room for a terminator. The
// block must be released with DicomFreeValues, since the pointer is not the one calloc gave.
void *DicomNewValues(size_t nAlloc, size_t nBytes, DicomValuesLayout nLayout) {
    // The first test keeps the sum with the head from wrapping to a small allocation.
    if (nAlloc > SIZE_MAX - kValuesHead || nBytes > nAlloc) return nullptr;
    auto *p = static_cast<uint8_t *>(std::calloc(1, kValuesHead + nAlloc));
    if (!p) return nullptr;
    const uint64_t n = nBytes;
    std::memcpy(p, &n, sizeof n);
    p[8] = static_cast<uint8_t>(nLayout);
    return p + kValuesHead;
}

void DicomSetValuesLayout(void *p, DicomValuesLayout nLayout) {
    // The cast keeps the subtraction signed: 8 - 16 is -8, the layout byte in front of the values.
    static_cast<uint8_t *>(p)[8 - static_cast<int>(kValuesHead)] = static_cast<uint8_t>(nLayout);
}

DicomValuesLayout DicomValuesLayoutOf(const void *p) {
    return p ? static_cast<DicomValuesLayout>(static_cast<const uint8_t *>(p)[8 - static_cast<int>(kValuesHead)])
             : kValuesRaw;
}

namespace {
// What the VR's row said when the values were parsed: a parse made under
// another row (or none) is made again.
uint32_t LayoutSignature(uint16_t nVR) {
    const DICOMVR *row = YDicomVR::Find(nVR);
    // The top bit marks that a row was found, so the result differs from the 0 of a missing row
    // even if the row's fields are 0. A unit size of 2 gives 0x80000200 plus the kind byte.
    return row ? 0x80000000u | uint32_t(row->nUnitSize) << 8 | (row->nRestrict >> 8 & 0xFF) : 0;
}
void SetSignature(void *p, uint32_t sig) { std::memcpy(static_cast<uint8_t *>(p) + 12 - kValuesHead, &sig, 4); }
uint32_t SignatureOf(const void *p) {
    uint32_t sig;
    std::memcpy(&sig, static_cast<const uint8_t *>(p) + 12 - kValuesHead, 4);
    return sig;
}
} // namespace

void DicomFreeValues(void *p) {
    // Steps back over the head to the address that calloc returned; null is accepted.
    if (p) std::free(static_cast<uint8_t *>(p) - kValuesHead);
}

// Gives the nBytes passed to DicomNewValues, without the head or any spare room.
size_t DicomValuesBytes(const void *p) {
    if (!p) return 0;
    uint64_t n;
    std::memcpy(&n, static_cast<const uint8_t *>(p) - kValuesHead, sizeof n);
    return static_cast<size_t>(n);
}

// A missing row or a unit size of 0 counts as 1, so the result can be used as a factor or divisor.
uint16_t YDicomDS::GetSizeVR(uint16_t nVR) {
    DICOMVR *r = YDicomVR::Find(nVR);
    return r && r->nUnitSize ? r->nUnitSize : 1;
}

namespace {
// The bytes of one unit that a big-endian value swaps.
uint32_t SwapUnit(uint16_t nVR) {
    // A tag is two 16-bit numbers, group and element, so its halves are swapped separately
    // although the value takes 4 bytes. Without a row it is not swapped at all.
    return nVR == VR_AT ? (YDicomVR::Find(VR_AT) ? 2 : 1) : YDicomDS::GetSizeVR(nVR);
}
} // namespace

// Reverses whole units only. With a unit of 2 and 5 bytes, two pairs are swapped and the fifth
// byte stays as it is.
void DicomSwapUnits(void *p, uint32_t nSize, uint16_t nVR) {
    const uint32_t u = SwapUnit(nVR);
    if (u <= 1) return;
    auto *b = static_cast<uint8_t *>(p);
    for (uint32_t i = 0; i + u <= nSize; i += u) std::reverse(b + i, b + i + u);
}

// Decides which VRs each kind may access, for both the typed getters and setters. IS counts as a
// long and DS as a double, although both are stored as text, because Parse and SetTypeValue
// convert them.
int YDicomDS::VerifyVR(const DICOMELEMENT *e, int nKind) {
    // a VR whose row left the table has no known layout: no typed access
    if (!e || !YDicomVR::Find(e->nVR)) return 0;
    switch (nKind) {
    case VALUE_KIND_CHAR: return e->nVR == VR_OB || e->nVR == VR_SQ || e->nVR == VR_UN;
    case VALUE_KIND_SHORT: return e->nVR == VR_OW || e->nVR == VR_SS || e->nVR == VR_US;
    case VALUE_KIND_LONG:
        return e->nVR == VR_AT || e->nVR == VR_IS || e->nVR == VR_SL || e->nVR == VR_UL || e->nVR == VR_OL;
    case VALUE_KIND_FLOAT: return e->nVR == VR_FL || e->nVR == VR_OF;
    case VALUE_KIND_DOUBLE: return e->nVR == VR_DS || e->nVR == VR_FD || e->nVR == VR_OD;
    case VALUE_KIND_STRING:
        switch (e->nVR) {
        case VR_AE: case VR_CS: case VR_LO: case VR_LT: case VR_PN: case VR_SH: case VR_ST: case VR_UI:
        case VR_UT: case VR_UC: case VR_UR:
            return 1;
        default:
            return 0;
        }
    case VALUE_KIND_AGE: return e->nVR == VR_AS;
    case VALUE_KIND_DATE: return e->nVR == VR_DA;
    case VALUE_KIND_TIME: return e->nVR == VR_TM;
    case VALUE_KIND_DATETIME: return e->nVR == VR_DT;
    default: return 0;
    }
}

// Writes a terminator at p[nLength], so the buffer needs nLength + 1 bytes. Two spaces, AB and one
// space with length 5 first lose the last space, then AB and its terminator move to the front.
void YDicomDS::DelSpaces(char *p, uint32_t nLength) {
    if (!p) return;
    p[nLength] = '\0';
    size_t n = std::strlen(p);
    while (n && p[n - 1] == ' ') p[--n] = '\0';
    size_t s = 0;
    while (p[s] == ' ') ++s;
    if (s) std::memmove(p, p + s, n - s + 1);
}

// Group 0002, the file meta information, is little endian in DICOM even when the data set after it
// is big endian.
bool YDicomDS::BigEndianFor(const DICOMELEMENT *e) const {
    return (m_nFlags & DS_BIG_ENDIAN) && (e->nTag >> 16) != 0x0002;
}

// ---- raw bytes ---------------------------------------------------------------

int YDicomDS::ReadRaw(DICOMELEMENT *e, void *pBuffer, uint32_t nOffset, uint32_t nSize) {
    YDicomFile *f = e->pValueFile;
    if (!f || e->nValuePosition < 0) return 0;
    // The sum is made in 64 bits, so a large offset cannot wrap and pass the range test below.
    const uint64_t at = static_cast<uint64_t>(e->nValuePosition) + nOffset;
    if (at + nSize > f->GetSize() || static_cast<uint64_t>(nOffset) + nSize > e->nLength) return 0;
    if (nSize == 0) return 1; // the value file of an empty value may not be made yet
    const uint32_t u = BigEndianFor(e) ? SwapUnit(e->nVR) : 1u;
    // lead is the distance back to the start of the unit, span the length in whole units. With a
    // unit of 2, offset 3 and size 2, lead is 1 and span 4: bytes 2 to 5 are read and swapped, and
    // the middle two are returned.
    const uint32_t lead = nOffset % u, span = (lead + nSize + u - 1) / u * u;
    // The range is widened only while the whole units stay inside both the value and the file.
    if (u > 1 && (lead || span != nSize) && uint64_t(nOffset - lead) + span <= e->nLength &&
        uint64_t(e->nValuePosition) + (nOffset - lead) + span <= f->GetSize()) {
        // a range that cuts a unit: the whole units are read and swapped, so
        // the odd last byte of 8-bit pixels in big-endian words is its pixel
        std::vector<uint8_t> units(span);
        if (!f->Seek(static_cast<int32_t>(at - lead), 0) || !f->Read(units.data(), span)) return 0;
        DicomSwapUnits(units.data(), span, e->nVR);
        std::memcpy(pBuffer, units.data() + lead, nSize);
        return 1;
    }
    if (!f->Seek(static_cast<int32_t>(at), 0) || !f->Read(pBuffer, nSize)) return 0;
    if (u > 1) DicomSwapUnits(pBuffer, nSize, e->nVR);
    return 1;
}

// A request longer than the value is cut to its length and still returns 1, leaving the rest of
// the buffer untouched. An empty value returns 0.
int YDicomDS::GetBinaryValue(DICOMELEMENT *e, void *pBuffer, uint32_t nSize) {
    if (!e || Foreign(e) || HasChildren(e) || e->nLength == 0 || nSize == 0xFFFFFFFFu || !pBuffer) return 0;
    if (nSize == 0) return 1;
    return ReadRaw(e, pBuffer, 0, std::min(nSize, e->nLength));
}

int YDicomDS::GetBinaryValue(DICOMELEMENT *e, void *pBuffer, uint32_t nOffset, uint32_t nSize) {
    if (!e || Foreign(e) || HasChildren(e) || e->nLength == 0 || nSize == 0xFFFFFFFFu || !pBuffer) return 0;
    if (nOffset >= e->nLength) return 0;
    if (nSize == 0) return 1;
    // Cut to what remains after the offset: 8 bytes asked at offset 6 of a 10-byte value copy 4.
    return ReadRaw(e, pBuffer, nOffset, std::min(nSize, e->nLength - nOffset));
}

// Writes bytes given little endian at a position, in the stored order.
int YDicomDS::WriteValue(YDicomFile *f, uint32_t nPosition, const void *pBytes, uint32_t nSize, uint16_t nVR,
                         bool bBig) {
    if (!f->Seek(static_cast<int32_t>(nPosition), 0)) return 0;
    // Null bytes stand for zeros; ReachValueFile uses this to lengthen the file.
    if (!pBytes) {
        uint8_t zero[1024] = {};
        while (nSize) {
            uint32_t n = std::min<uint32_t>(nSize, sizeof zero);
            if (!f->Write(zero, n)) return 0;
            nSize -= n;
        }
        return 1;
    }
    // Bytes already in stored order go out in one write. The others are swapped in a copy, since
    // the caller's buffer must not change.
    if (!bBig) return nSize ? f->Write(pBytes, nSize) : 1;
    std::vector<uint8_t> copy;
    const auto *p = static_cast<const uint8_t *>(pBytes);
    while (nSize) {
        // The piece size is a multiple of 2, 4 and 8, so units of those sizes are not cut between
        // two pieces.
        uint32_t n = std::min(nSize, kCopyPiece);
        copy.assign(p, p + n);
        DicomSwapUnits(copy.data(), n, nVR);
        if (!f->Write(copy.data(), n)) return 0;
        p += n;
        nSize -= n;
    }
    return 1;
}

// Copies raw bytes between (or inside) files in pieces.
int YDicomDS::CopyRange(YDicomFile *src, uint32_t nSrcPos, uint32_t nSize, YDicomFile *dst, uint32_t nDstPos) {
    if (static_cast<uint64_t>(nSrcPos) + nSize > src->GetSize()) return 0;
    uint8_t local[1024];
    uint8_t *buf = local;
    uint32_t piece = sizeof local;
    std::vector<uint8_t> heap;
    // Larger copies try a heap buffer. If that allocation throws, the copy goes on with the small
    // stack buffer in more steps.
    if (nSize >= sizeof local) {
        try {
            heap.resize(kCopyPiece);
            buf = heap.data();
            piece = kCopyPiece;
        } catch (...) {
        }
    }
    // Works from front to back. Overlapping ranges inside one file are therefore correct only when
    // the target lies below the source; the other direction needs MoveUp.
    while (nSize) {
        uint32_t n = std::min(nSize, piece);
        if (!src->Seek(static_cast<int32_t>(nSrcPos), 0) || !src->Read(buf, n)) return 0;
        if (!dst->Seek(static_cast<int32_t>(nDstPos), 0) || !dst->Write(buf, n)) return 0;
        nSrcPos += n;
        nDstPos += n;
        nSize -= n;
    }
    return 1;
}

// ---- room in the value file ---------------------------------------------------
// Values that change length do not stay where they are when they no longer
// fit: they move to a block of their own. Blocks of values that grow get half
// as much again, the block that ends the file grows in place, and released
// blocks (merged with free neighbours) are handed out again by best fit, so
// appending frame after frame costs linear time and space.

uint32_t YDicomDS::RoomOf(const DICOMELEMENT *e) const {
    // Zero means the element owns no block in the value file: its bytes lie elsewhere, it is empty
    // or it has children.
    if (e->pValueFile != &m_ValueFile || e->nValuePosition < 0 || e->nLength == 0 || HasChildren(e)) return 0;
    auto it = m_Room.find(static_cast<uint32_t>(e->nValuePosition));
    // A value without a usable entry in m_Room owns just its own length.
    return it != m_Room.end() && it->second >= e->nLength ? it->second : e->nLength;
}

// The records of owned blocks, free blocks and the reserved end describe one layout of the value
// file, so they are dropped together.
void YDicomDS::ClearRoom() {
    m_Room.clear();
    m_FreeRoom.clear();
    m_FreeBySize.clear();
    m_nValueEnd = 0;
}

// Fills the file with zeros up to nEnd. TakeRoom may hand out a position beyond the bytes written
// so far, and a write there needs the gap filled first.
bool YDicomDS::ReachValueFile(uint32_t nEnd) {
    if (!ValueFileReady()) return false;
    YDicomFile *vf = &m_ValueFile;
    const uint32_t size = vf->GetSize();
    if (size >= nEnd) return true;
    return WriteValue(vf, size, nullptr, nEnd - size, VR_OB, false) != 0;
}

// m_FreeRoom finds neighbours by position and m_FreeBySize finds a fitting size; both must hold
// the same blocks. Releasing 20 bytes at 150 between free blocks 100+50 and 170+30 leaves one
// block of 100 bytes at 100.
void YDicomDS::AddFreeRoom(uint32_t nPosition, uint32_t nSize) {
    if (!nSize) return;
    auto next = m_FreeRoom.lower_bound(nPosition);
    if (next != m_FreeRoom.begin()) {
        auto prev = std::prev(next);
        // The previous block ends exactly where this one starts, so it is removed from both
        // indexes under its old key before the sizes are joined.
        if (prev->first + prev->second == nPosition) {
            nPosition = prev->first;
            nSize += prev->second;
            m_FreeBySize.erase({prev->second, prev->first});
            m_FreeRoom.erase(prev);
        }
    }
    if (next != m_FreeRoom.end() && nPosition + nSize == next->first) {
        nSize += next->second;
        m_FreeBySize.erase({next->second, next->first});
        m_FreeRoom.erase(next);
    }
    // A reserved block may not have been written yet, so the end is the larger of the reserved end
    // and the file size.
    const uint32_t end = std::max(m_nValueEnd, m_ValueFile.GetSize());
    if (nPosition + nSize >= end) {
        // the end of the file is free: cut it off
        m_nValueEnd = nPosition;
        // A block that was reserved but not written may begin at or past the end of the file; then
        // only m_nValueEnd moves back.
        if (m_ValueFile.GetSize() > nPosition && m_ValueFile.Seek(static_cast<int32_t>(nPosition), 0))
            m_ValueFile.Write(nullptr, 0);
        return;
    }
    m_FreeRoom[nPosition] = nSize;
    m_FreeBySize.insert({nSize, nPosition});
}

// Must run while the element's position and length still describe the block, and after any bytes
// still needed were copied, since freeing the last block cuts the file. The caller then points the
// element elsewhere.
void YDicomDS::ReleaseRoom(DICOMELEMENT *e) {
    const uint32_t room = RoomOf(e);
    if (!room) return;
    const auto pos = static_cast<uint32_t>(e->nValuePosition);
    m_Room.erase(pos);
    AddFreeRoom(pos, room);
}

// Only reserves a range and records it in m_Room; nothing is written. The caller gives the range
// back if its writes fail.
bool YDicomDS::TakeRoom(uint32_t nSize, uint32_t &nPosition) {
    // The pairs sort by size and then by position, so this finds the smallest block that is large
    // enough, the lowest one among equals.
    auto it = m_FreeBySize.lower_bound({nSize, 0});
    if (it != m_FreeBySize.end()) {
        // Copied out first, because erasing the entry ends the life of the iterator.
        const uint32_t size = it->first, pos = it->second;
        m_FreeBySize.erase(it);
        m_FreeRoom.erase(pos);
        // The unused rest becomes free again: 30 bytes taken from a block of 50 at 100 leave 20 at
        // 130.
        if (size > nSize) AddFreeRoom(pos + nSize, size - nSize);
        nPosition = pos;
        m_Room[pos] = nSize;
        return true;
    }
    const uint32_t end = std::max(m_nValueEnd, m_ValueFile.GetSize());
    // Positions are kept and sought as signed 32-bit numbers, so no block may reach beyond that
    // range.
    if (uint64_t(end) + nSize > 0x7FFFFFFE) return false;
    nPosition = end;
    m_nValueEnd = end + nSize;
    m_Room[end] = nSize;
    return true;
}

// Moves bytes inside the value file towards its end (the ranges may overlap).
int YDicomDS::MoveUp(uint32_t nFrom, uint32_t nSize, uint32_t nTo) {
    YDicomFile *vf = &m_ValueFile;
    std::vector<uint8_t> buf(std::min(nSize, kCopyPiece));
    while (nSize) {
        const uint32_t n = std::min<uint32_t>(nSize, static_cast<uint32_t>(buf.size()));
        // The last piece moves first. Going from the front would overwrite source bytes not read
        // yet, as the target lies above the source.
        nSize -= n;
        // The target may start beyond the end of the file, so the gap is filled before this piece
        // is written.
        if (!ReachValueFile(nTo + nSize)) return 0;
        if (!vf->Seek(static_cast<int32_t>(nFrom + nSize), 0) || !vf->Read(buf.data(), n)) return 0;
        if (!vf->Seek(static_cast<int32_t>(nTo + nSize), 0) || !vf->Write(buf.data(), n)) return 0;
    }
    return 1;
}

// Carries out all four edits. It works out the new length and the tail behind the edit, then
// changes the value inside its own block if it has one with enough room, or can enlarge it there;
// otherwise it builds the new value in another block. Last it drops the parsed copy and updates
// position and length. The caller has already tested Foreign.
int YDicomDS::EditValue(DICOMELEMENT *e, int nOp, const void *pBytes, uint32_t nOffset, uint32_t nSize) {
    if (!e || HasChildren(e)) return 0;
    if (nOp != kOpDelete && nSize == 0xFFFFFFFFu) return 0;
    const uint32_t len = e->nLength;
    if (nOp == kOpInsert && nSize == 0) return 1;
    if (nOp == kOpDelete) {
        // Deleting nothing, or starting at or past the end, changes nothing and succeeds.
        if (nSize == 0 || nOffset >= len) return 1;
        // The offset is below the length here, so the subtraction cannot wrap. A size of
        // 0xFFFFFFFF deletes up to the end.
        nSize = std::min(nSize, len - nOffset);
    }
    YDicomFile *vf = &m_ValueFile;
    // A set or replace without bytes empties the whole value, whatever the offset. The room is
    // released before the length becomes 0, because RoomOf reports none for an empty value.
    if ((nOp == kOpSet || nOp == kOpReplace) && nSize == 0) {
        ReleaseRoom(e);
        FreeValue(e);
        e->nLength = 0;
        e->pValueFile = vf;
        e->nValuePosition = 0;
        return 1;
    }
    if (nOp == kOpReplace) nOffset = 0;
    // An offset past the end is pulled back to it, so no gap arises: offset 50 in a 10-byte value
    // writes at 10.
    nOffset = std::min(nOffset, len);
    const bool big = BigEndianFor(e);
    if (!ValueFileReady()) return 0;
    uint64_t wanted;
    switch (nOp) {
    // Overwriting may lengthen the value but not shorten it: 8 bytes at offset 6 of 10 give 14, at
    // offset 0 the length stays 10.
    case kOpSet: wanted = std::max<uint64_t>(len, uint64_t(nOffset) + nSize); break;
    case kOpInsert: wanted = uint64_t(len) + nSize; break;
    case kOpReplace: wanted = nSize; break;
    default: wanted = len - nSize; break;
    }
    if (wanted > 0x7FFFFFFE) return 0;
    const auto newLen = static_cast<uint32_t>(wanted);
    // DICOM values have an even length, so room for the pad byte is counted from the start.
    const uint32_t stored = newLen + (newLen & 1);
    // The bytes behind the edit that must move: inserting at 6 in a 10-byte value moves 4,
    // deleting 2 there moves 2.
    const uint32_t tail = nOp == kOpInsert ? len - nOffset : nOp == kOpDelete ? len - nOffset - nSize : 0;

    const bool mine = RoomOf(e) != 0;
    uint32_t pos = mine ? static_cast<uint32_t>(e->nValuePosition) : 0;
    uint32_t room = mine ? RoomOf(e) : 0;
    if (mine && stored > room) {
        const uint32_t end = std::max(m_nValueEnd, vf->GetSize());
        auto next = m_FreeRoom.find(pos + room);
        // The reserved end counts too, so a block reserved behind this one but not yet written is
        // not overrun.
        if (pos + room >= end) {
            // nothing lies behind it: it grows in place
            room = stored;
            m_nValueEnd = pos + stored;
            m_Room[pos] = room;
        } else if (next != m_FreeRoom.end() && uint64_t(room) + next->second >= stored) {
            // the free block behind it is taken, as much as needed
            const uint32_t size = next->second, at = next->first;
            m_FreeBySize.erase({size, at});
            m_FreeRoom.erase(next);
            // With room 20, stored 32 and a free block of 40 behind it, 12 bytes are used and 28
            // go back as free.
            const uint32_t used = stored - room;
            if (size > used) AddFreeRoom(at + used, size - used);
            room = stored;
            m_Room[pos] = room;
        }
    }
    if (mine && stored <= room) {
        switch (nOp) {
        case kOpSet:
        case kOpReplace:
            if (!ReachValueFile(pos + nOffset) || !WriteValue(vf, pos + nOffset, pBytes, nSize, e->nVR, big)) return 0;
            break;
        case kOpInsert:
            // The tail moves up before the new bytes are written over its old place.
            if (tail && !MoveUp(pos + nOffset, tail, pos + nOffset + nSize)) return 0;
            if (!ReachValueFile(pos + nOffset) || !WriteValue(vf, pos + nOffset, pBytes, nSize, e->nVR, big)) return 0;
            break;
        default:
            // Closing the gap moves the tail down, which the front-to-back copy handles even when
            // the ranges overlap.
            if (tail && !CopyRange(vf, pos + nOffset + nSize, tail, vf, pos + nOffset)) return 0;
            break;
        }
        // a value that shrank far below its room gives the rest back
        if (room > 2 * uint64_t(stored) + 4096) {
            // For 1000 stored bytes the room must exceed 6096 before it is cut, so small changes
            // of length do not keep splitting blocks.
            m_Room[pos] = stored;
            AddFreeRoom(pos + stored, room - stored);
        }
    } else {
        YDicomFile *old = e->pValueFile;
        // Except for a replace, a value with content needs a source to copy its kept bytes from.
        if (len && nOp != kOpReplace && (!old || e->nValuePosition < 0)) return 0;
        // A negative position becomes 0. It is not read from then, as an empty or replaced value
        // has no bytes to keep.
        const uint32_t from = static_cast<uint32_t>(std::max<int32_t>(e->nValuePosition, 0));
        // a value that grows gets room to grow further
        uint32_t want = stored;
        if (len && nOp != kOpReplace && newLen > len) {
            // Half as much again plus 64: 1000 stored bytes ask for 1564. The mask keeps the size
            // even.
            const uint64_t more = uint64_t(stored) + stored / 2 + 64;
            want = static_cast<uint32_t>(std::min<uint64_t>(more & ~uint64_t(1), 0x7FFFFFFE));
        }
        uint32_t at;
        // When the generous size does not fit, the exact size is tried before giving up.
        if (!TakeRoom(want, at) && (want == stored || !TakeRoom(stored, at))) return 0;
        bool ok = ReachValueFile(at);
        uint32_t w = at;
        // The part before the edit, the new bytes and the tail are written one after another. The
        // old block is still held, so a failure leaves the old value readable.
        if (ok && nOp != kOpReplace && nOffset) ok = CopyRange(old, from, nOffset, vf, w);
        w += nOffset;
        if (ok && nOp != kOpDelete) {
            ok = WriteValue(vf, w, pBytes, nSize, e->nVR, big);
            w += nSize;
        }
        if (ok && tail) ok = CopyRange(old, from + len - tail, tail, vf, w);
        if (!ok) {
            // The size recorded by TakeRoom is given back, since either the generous or the exact
            // request may have succeeded.
            const uint32_t given = m_Room[at];
            m_Room.erase(at);
            AddFreeRoom(at, given);
            return 0;
        }
        // The old block is freed only once the new one is complete, as freeing may cut the file. A
        // value that came from another file owns no room, and nothing happens.
        ReleaseRoom(e);
        pos = at;
    }
    // The parsed copy describes the old bytes, so pointers given out by the typed getters end
    // here.
    FreeValue(e);
    e->pValueFile = vf;
    e->nValuePosition = static_cast<int32_t>(pos);
    e->nLength = newLen;
    if (newLen & 1) {
        // UI and OB are padded with a 0 byte, the rest with a space. The pad counts in the length,
        // so 5 bytes become 6.
        uint8_t pad = (e->nVR == VR_UI || e->nVR == VR_OB) ? 0 : ' ';
        if (!vf->Seek(static_cast<int32_t>(pos + newLen), 0) || !vf->Write(&pad, 1)) return 0;
        e->nLength = newLen + 1;
    }
    return 1;
}

int YDicomDS::SetBinaryValue(DICOMELEMENT *e, const void *pBytes, uint32_t nSize) {
    if (!e || Foreign(e) || HasChildren(e)) return 0;
    // written over the old value when it fits its room
    return EditValue(e, kOpReplace, pBytes, 0, nSize);
}

// Overwrites from the offset on and keeps the bytes before it, and those behind the written range.
int YDicomDS::SetBinaryValue(DICOMELEMENT *e, const void *pBytes, uint32_t nOffset, uint32_t nSize) {
    if (!e || Foreign(e)) return 0;
    return EditValue(e, kOpSet, pBytes, nOffset, nSize);
}

int YDicomDS::InsertBinaryValue(DICOMELEMENT *e, const void *pBytes, uint32_t nOffset, uint32_t nSize) {
    if (!e || Foreign(e)) return 0;
    return EditValue(e, kOpInsert, pBytes, nOffset, nSize);
}

// The range is cut at the end of the value, and bytes behind it close up.
int YDicomDS::DeleteBinaryValue(DICOMELEMENT *e, uint32_t nOffset, uint32_t nSize) {
    if (!e || Foreign(e)) return 0;
    return EditValue(e, kOpDelete, nullptr, nOffset, nSize);
}

// ---- parsing ---------------------------------------------------------------------

void YDicomDS::FreeValue(DICOMELEMENT *e) {
    if (!e || Foreign(e)) return;
    DicomFreeValues(e->pValue);
    e->pValue = nullptr;
    // This count means not parsed yet; 0 would mean parsed and empty.
    e->nValueCount = 0xFFFFFFFFu;
}

// Fills pValue and nValueCount and keeps them until an edit or a changed VR row makes them stale.
// The new values are attached only at the end, so a failed read or conversion leaves the element
// unparsed.
bool YDicomDS::Parse(DICOMELEMENT *e) {
    if (HasChildren(e)) return false;
    if (e->nValueCount != 0xFFFFFFFFu) {
        // A null pValue with a count set is an empty value, which is right under any row.
        if (!e->pValue || SignatureOf(e->pValue) == LayoutSignature(e->nVR)) return true;
        FreeValue(e);
    }
    if (e->nLength == 0) {
        e->nValueCount = 0;
        return true;
    }
    YDicomFile *f = e->pValueFile;
    if (!f || e->nValuePosition < 0 || uint64_t(e->nValuePosition) + e->nLength > f->GetSize()) return false;
    // The extra byte holds the terminator and is left out of the recorded size, so numeric checks
    // see only real bytes.
    auto *raw = static_cast<char *>(DicomNewValues(size_t(e->nLength) + 1, e->nLength, kValuesRaw));
    if (!raw) return false;
    if (!ReadRaw(e, raw, 0, e->nLength)) {
        DicomFreeValues(raw);
        return false;
    }
    raw[e->nLength] = '\0';
    DICOMVR *row = YDicomVR::Find(e->nVR);
    // Without a row the kind is 0 and the value is counted in single bytes further down.
    const uint16_t kind = row ? (row->nRestrict & 0xFF00) : 0;
    uint32_t count = 0;
    void *values = raw;
    // The whole value is one text here: backslashes are content, and spaces are kept.
    if (kind == DICOM_VR_TEXT) {
        count = 1;
        DicomSetValuesLayout(raw, kValuesTexts);
    } else if (kind == DICOM_VR_STRING) {
        DicomSetValuesLayout(raw, kValuesTexts);
        // split at backslashes, trim each piece, pack them with a 0 after each
        const size_t n = std::strlen(raw);
        size_t w = 0, start = 0;
        // The step at i equal to n treats the end as a last separator, so the final piece is
        // stored too. Empty pieces count as values.
        for (size_t i = 0; i <= n; ++i) {
            if (i < n && raw[i] != '\\') continue;
            size_t a = start, b = i;
            while (a < b && raw[a] == ' ') ++a;
            while (b > a && raw[b - 1] == ' ') --b;
            std::memmove(raw + w, raw + a, b - a);
            w += b - a;
            raw[w++] = '\0';
            ++count;
            start = i + 1;
        }
        // typed conversions of the pieces
        auto convert = [&](size_t unit, auto fn) -> bool {
            if (count > SIZE_MAX / unit) return false;
            auto *out = static_cast<uint8_t *>(DicomNewValues((count ? count : 1) * unit, count * unit, kValuesConverted));
            if (!out) return false;
            const char *p = raw;
            for (uint32_t i = 0; i < count; ++i) {
                fn(p, out + i * unit);
                p += std::strlen(p) + 1;
            }
            DicomFreeValues(raw);
            values = out;
            return true;
        };
        bool ok = true;
        switch (e->nVR) {
        case VR_AS: ok = convert(sizeof(VALUEAGE), [](const char *p, uint8_t *o) { ParseAge(p, *reinterpret_cast<VALUEAGE *>(o)); }); break;
        case VR_DA: ok = convert(sizeof(VALUEDATE), [](const char *p, uint8_t *o) { ParseDate(p, *reinterpret_cast<VALUEDATE *>(o)); }); break;
        case VR_TM: ok = convert(sizeof(VALUETIME), [](const char *p, uint8_t *o) { ParseTime(p, *reinterpret_cast<VALUETIME *>(o)); }); break;
        case VR_DT: ok = convert(sizeof(VALUEDATETIME), [](const char *p, uint8_t *o) { ParseDateTime(p, *reinterpret_cast<VALUEDATETIME *>(o)); }); break;
        case VR_DS: ok = convert(sizeof(double), [](const char *p, uint8_t *o) { double d = std::strtod(p, nullptr); std::memcpy(o, &d, 8); }); break;
        case VR_IS: ok = convert(sizeof(int32_t), [](const char *p, uint8_t *o) { int32_t v = static_cast<int32_t>(std::strtoll(p, nullptr, 10)); std::memcpy(o, &v, 4); }); break;
        // The other string VRs keep the packed texts.
        default: break;
        }
        if (!ok) {
            DicomFreeValues(raw);
            return false;
        }
    } else {
        const uint32_t unit = row && row->nUnitSize ? row->nUnitSize : 1;
        // Bytes left over after the last whole unit are not counted: 10 bytes with a unit of 4
        // give 2 values.
        count = e->nLength / unit;
        if (e->nVR == VR_AT && row) {
            auto *t = reinterpret_cast<uint8_t *>(raw);
            // Joins the two little-endian halves into one number with the group on top: bytes 10
            // 00 20 00 become 0x00100020. ReadRaw has already swapped big-endian data.
            for (uint32_t i = 0; i + 4 <= e->nLength; i += 4) {
                uint32_t g = t[i] | t[i + 1] << 8, el = t[i + 2] | t[i + 3] << 8;
                uint32_t tag = g << 16 | el;
                std::memcpy(t + i, &tag, 4);
            }
        }
    }
    // Stored with the values so that a later call notices when the VR's row has changed.
    if (values) SetSignature(values, LayoutSignature(e->nVR));
    DicomFreeValues(e->pValue);
    e->pValue = values;
    e->nValueCount = count;
    return true;
}

// Zero stands for an empty value as well as for one that cannot be read.
uint32_t YDicomDS::GetCountValue(DICOMELEMENT *e) {
    if (!e || Foreign(e) || HasChildren(e)) return 0;
    return Parse(e) ? e->nValueCount : 0;
}

// Returns a pointer into the element's parsed values, not a copy, so it ends with the next edit or
// new parse. nCount is only checked against what is there; nothing limits the caller to it
// afterwards.
void *YDicomDS::GetTypeValue(DICOMELEMENT *e, int nKind, uint32_t nIndex, uint32_t nCount) {
    if (!e || Foreign(e) || !VerifyVR(e, nKind) || !Parse(e)) return nullptr;
    const uint32_t total = e->nValueCount;
    // This count asks for everything from nIndex on, so only the start is checked.
    if (nCount == ELEMENT_LENGTH_MAX) {
        if (nIndex >= total) return nullptr;
    } else if (uint64_t(nIndex) + nCount > total || (nCount == 0 && nIndex >= total)) {
        return nullptr;
    }
    if (!e->pValue) return nullptr;
    // the values parsed must fill what the count claims at this kind's size
    if (nKind != VALUE_KIND_STRING && uint64_t(total) * KindUnit(nKind) > DicomValuesBytes(e->pValue)) return nullptr;
    if (nKind == VALUE_KIND_STRING) {
        if (DicomValuesLayoutOf(e->pValue) != kValuesTexts) return nullptr;
        char *p = static_cast<char *>(e->pValue);
        // Packed texts differ in length, so the wanted one is reached by stepping over each
        // terminator before it.
        for (uint32_t i = 0; i < nIndex; ++i) p += std::strlen(p) + 1;
        return p;
    }
    return static_cast<uint8_t *>(e->pValue) + size_t(nIndex) * KindUnit(nKind);
}

// These getters only add the type. The cast matches the data because GetTypeValue returns null
// unless the VR belongs to the kind.
uint8_t *YDicomDS::GetCharValue(DICOMELEMENT *e, uint32_t i, uint32_t n) { return static_cast<uint8_t *>(GetTypeValue(e, VALUE_KIND_CHAR, i, n)); }
uint16_t *YDicomDS::GetShortValue(DICOMELEMENT *e, uint32_t i, uint32_t n) { return static_cast<uint16_t *>(GetTypeValue(e, VALUE_KIND_SHORT, i, n)); }
uint32_t *YDicomDS::GetLongValue(DICOMELEMENT *e, uint32_t i, uint32_t n) { return static_cast<uint32_t *>(GetTypeValue(e, VALUE_KIND_LONG, i, n)); }
float *YDicomDS::GetFloatValue(DICOMELEMENT *e, uint32_t i, uint32_t n) { return static_cast<float *>(GetTypeValue(e, VALUE_KIND_FLOAT, i, n)); }
double *YDicomDS::GetDoubleValue(DICOMELEMENT *e, uint32_t i, uint32_t n) { return static_cast<double *>(GetTypeValue(e, VALUE_KIND_DOUBLE, i, n)); }
char *YDicomDS::GetStringValue(DICOMELEMENT *e, uint32_t i, uint32_t n) { return static_cast<char *>(GetTypeValue(e, VALUE_KIND_STRING, i, n)); }
VALUEAGE *YDicomDS::GetAgeValue(DICOMELEMENT *e, uint32_t i, uint32_t n) { return static_cast<VALUEAGE *>(GetTypeValue(e, VALUE_KIND_AGE, i, n)); }
VALUEDATE *YDicomDS::GetDateValue(DICOMELEMENT *e, uint32_t i, uint32_t n) { return static_cast<VALUEDATE *>(GetTypeValue(e, VALUE_KIND_DATE, i, n)); }
VALUETIME *YDicomDS::GetTimeValue(DICOMELEMENT *e, uint32_t i, uint32_t n) { return static_cast<VALUETIME *>(GetTypeValue(e, VALUE_KIND_TIME, i, n)); }
VALUEDATETIME *YDicomDS::GetDateTimeValue(DICOMELEMENT *e, uint32_t i, uint32_t n) { return static_cast<VALUEDATETIME *>(GetTypeValue(e, VALUE_KIND_DATETIME, i, n)); }

// ---- the bytes of typed values ---------------------------------------------------

std::string DicomFormatDS(double d) {
    char buf[64];
    // The # flag keeps the point and trailing zeros, so the trimming below stops at the point: 1.5
    // ends as 1.5 and 2 as 2. with the point kept.
    std::snprintf(buf, sizeof buf, "%#.15G", d);
    std::string s = buf;
    size_t e = s.find('E');
    // The exponent is set aside so that its own zeros survive: 1E+20 becomes 1.E+20.
    std::string mant = e == std::string::npos ? s : s.substr(0, e);
    std::string exp = e == std::string::npos ? std::string() : s.substr(e);
    if (mant.find('.') != std::string::npos)
        while (!mant.empty() && mant.back() == '0') mant.pop_back();
    return mant + exp;
}

// Gathers the new value in out, as text or as little-endian bytes, and stores it with a single
// replace. Until that call the element is untouched, so an early return keeps the old value.
int YDicomDS::SetTypeValue(DICOMELEMENT *e, int nKind, const void *pValues, uint32_t nCount) {
    if (!e || Foreign(e) || !VerifyVR(e, nKind) || HasChildren(e)) return 0;
    if (nCount == 0) return SetBinaryValue(e, nullptr, 0);
    if (!pValues) return 0;
    std::string out;
    char buf[96];
    switch (e->nVR) {
    case VR_AT: {
        const auto *t = static_cast<const uint32_t *>(pValues);
        out.resize(size_t(nCount) * 4);
        for (uint32_t i = 0; i < nCount; ++i) {
            // The reverse of the step in Parse: 0x00100020 is written as bytes 10 00 20 00, group
            // first.
            uint32_t g = t[i] >> 16, el = t[i] & 0xFFFF;
            out[i * 4] = char(g), out[i * 4 + 1] = char(g >> 8), out[i * 4 + 2] = char(el), out[i * 4 + 3] = char(el >> 8);
        }
        break;
    }
    case VR_IS:
    case VR_DS:
    case VR_AS:
    case VR_DA:
    case VR_TM:
    case VR_DT:
        for (uint32_t i = 0; i < nCount; ++i) {
            if (i) out += '\\';
            switch (e->nVR) {
            case VR_IS: std::snprintf(buf, sizeof buf, "%d", static_cast<const int32_t *>(pValues)[i]); break;
            // The text is appended directly, so continue skips the shared append of buf, which
            // would add a stale text.
            case VR_DS: out += DicomFormatDS(static_cast<const double *>(pValues)[i]); continue;
            case VR_AS: {
                const VALUEAGE &a = static_cast<const VALUEAGE *>(pValues)[i];
                // The number is filled to three digits: 45 with unit Y gives 045Y.
                std::snprintf(buf, sizeof buf, "%03d%c", a.nNumber, a.nUnit);
                break;
            }
            case VR_DA: {
                const VALUEDATE &d = static_cast<const VALUEDATE *>(pValues)[i];
                // Zeros fill each part to its fixed width, so ParseDate finds them by position: 5
                // January 2024 gives 20240105.
                std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.nYear, d.nMonth, d.nDay);
                break;
            }
            case VR_TM: {
                const VALUETIME &t = static_cast<const VALUETIME *>(pValues)[i];
                // The fraction is written as a plain number, as ParseTime reads it: 12:30:05 with
                // 25 gives 123005.25.
                std::snprintf(buf, sizeof buf, "%02d%02d%02d.%d", t.nHours, t.nMinutes, t.nSeconds,
                              static_cast<int32_t>(t.nFractions));
                break;
            }
            default: {
                const VALUEDATETIME &t = static_cast<const VALUEDATETIME *>(pValues)[i];
                std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d.%d%+d", t.nYear, t.nMonth, t.nDay, t.nHours,
                              t.nMinutes, t.nSeconds, static_cast<int32_t>(t.nFractions), t.nOffset);
                break;
            }
            }
            out += buf;
        }
        break;
    default:
        if (nKind == VALUE_KIND_STRING) {
            DICOMVR *row = YDicomVR::Find(e->nVR);
            // Text VRs keep their spaces, since Parse does not trim them either.
            const bool trim = !row || (row->nRestrict & 0xFF00) != DICOM_VR_TEXT;
            // The strings must lie one after another, each with its terminator, which is also how
            // GetStringValue returns them.
            const char *p = static_cast<const char *>(pValues);
            for (uint32_t i = 0; i < nCount; ++i) {
                if (i) out += '\\';
                out += p;
                p += std::strlen(p) + 1;
                if (trim) {
                    // Trimming works on all text gathered so far: it removes spaces after the
                    // newest piece and before the first. Spaces that lead a later piece stay, and
                    // Parse drops them when it splits the value.
                    size_t b = out.find_last_not_of(' ');
                    out.erase(b == std::string::npos ? 0 : b + 1);
                    size_t a = out.find_first_not_of(' ');
                    out.erase(0, a == std::string::npos ? out.size() : a);
                }
            }
        } else {
            // The count is in values, so it is multiplied by the VR's unit size; the bytes are
            // then taken as they lie in memory.
            const size_t n = size_t(nCount) * GetSizeVR(e->nVR);
            if (n > 0x7FFFFFFF) return 0;
            out.assign(static_cast<const char *>(pValues), n);
        }
        break;
    }
    // The largest length EditValue accepts; checking here also keeps the cast to 32 bits exact.
    if (out.size() > 0x7FFFFFFE) return 0;
    return SetBinaryValue(e, out.data(), static_cast<uint32_t>(out.size()));
}

// In these setters n counts values, not bytes, and 0 empties the element. SetTypeValue returns 0
// when the element's VR does not belong to the kind.
int YDicomDS::SetCharValue(DICOMELEMENT *e, const uint8_t *p, uint32_t n) { return SetTypeValue(e, VALUE_KIND_CHAR, p, n); }
int YDicomDS::SetShortValue(DICOMELEMENT *e, const uint16_t *p, uint32_t n) { return SetTypeValue(e, VALUE_KIND_SHORT, p, n); }
int YDicomDS::SetLongValue(DICOMELEMENT *e, const uint32_t *p, uint32_t n) { return SetTypeValue(e, VALUE_KIND_LONG, p, n); }
int YDicomDS::SetFloatValue(DICOMELEMENT *e, const float *p, uint32_t n) { return SetTypeValue(e, VALUE_KIND_FLOAT, p, n); }
int YDicomDS::SetDoubleValue(DICOMELEMENT *e, const double *p, uint32_t n) { return SetTypeValue(e, VALUE_KIND_DOUBLE, p, n); }
int YDicomDS::SetStringValue(DICOMELEMENT *e, const char *p, uint32_t n) { return SetTypeValue(e, VALUE_KIND_STRING, p, n); }
int YDicomDS::SetAgeValue(DICOMELEMENT *e, const VALUEAGE *p, uint32_t n) { return SetTypeValue(e, VALUE_KIND_AGE, p, n); }
int YDicomDS::SetDateValue(DICOMELEMENT *e, const VALUEDATE *p, uint32_t n) { return SetTypeValue(e, VALUE_KIND_DATE, p, n); }
int YDicomDS::SetTimeValue(DICOMELEMENT *e, const VALUETIME *p, uint32_t n) { return SetTypeValue(e, VALUE_KIND_TIME, p, n); }
int YDicomDS::SetDateTimeValue(DICOMELEMENT *e, const VALUEDATETIME *p, uint32_t n) { return SetTypeValue(e, VALUE_KIND_DATETIME, p, n); }
