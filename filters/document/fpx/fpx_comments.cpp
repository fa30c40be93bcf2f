/*
 * Translates numbered comments between the FPX library's property groups and flat little-endian
 * records that begin with a size and a type word. One table gives the type and the place in
 * GroupRecords for each comment number, and both directions work from it. Towards the caller,
 * ReadGroup fills a group, Present tests a comment's flag, ReplySize gives the length and
 * WriteRecord lays out the bytes. Towards the library, SetFromTable checks and converts one record
 * at a time, then WriteGroup passes the group on. Converted values point into memory held by
 * GroupBuild, so its Release must wait until WriteGroup is done.
 */
#include "fpx_comments.h"

#include <cstddef>
#include <cstring>

namespace yx::fpxplugin {

namespace {

// Type codes of the comment records.
enum Type : int {
    // These values are stored in the second word of a record and compared when one comes in, so
    // renumbering them changes the record format.
    kI16 = 1, kI16s = 2, kI32 = 3, kI32s = 4, kF32 = 5, kF32s = 6, kText = 7, kWide = 9, kWideList = 10,
    kClip = 11, kSpatial = 12, kOecf = 13, kCfa = 14, kSize3 = 15, kEight = 16, kTime = 17
};

// Describes where one comment lives. The flag is accessed as an int32_t; the type decides how the
// bytes at the value offset are interpreted, so it has to match the field's real type.
struct Prop {
    int type;
    size_t flag, value; // offsets in GroupRecords
};

#define P(t, g, f, v) {t, offsetof(GroupRecords, g.f), offsetof(GroupRecords, g.v)}
// The position in this table is the comment number less kFirstComment, so the order must not
// change: comment 86 is entry 18, the first one of g2.
const Prop kProps[kLastComment - kFirstComment + 1] = {
    // 68-85 summary information
    P(kText, g1, bTitle, Title), P(kText, g1, bSubject, Subject), P(kText, g1, bAuthor, Author),
    P(kText, g1, bKeywords, Keywords), P(kText, g1, bComments, Comments), P(kText, g1, bTemplate, Template),
    P(kText, g1, bLastAuthor, LastAuthor), P(kText, g1, bRevision, Revision), P(kTime, g1, bEditTime, EditTime),
    P(kTime, g1, bLastPrinted, LastPrinted), P(kTime, g1, bCreated, Created), P(kTime, g1, bLastSaved, LastSaved),
    P(kI32, g1, bPageCount, nPageCount), P(kI32, g1, bWordCount, nWordCount), P(kI32, g1, bCharCount, nCharCount),
    P(kClip, g1, bThumbnail, Thumbnail), P(kText, g1, bAppName, AppName), P(kI32, g1, bSecurity, nSecurity),
    // 86-91 file source
    P(kI32, g2, bFileSource, nFileSource), P(kI32, g2, bSceneType, nSceneType),
    P(kI32s, g2, bCreationPath, CreationPath), P(kWide, g2, bNameManRelease, NameManRelease),
    P(kWide, g2, bUserDefinedId, UserDefinedId), P(kF32, g2, bSharpness, fSharpness),
    // 92-96 intellectual property
    P(kWide, g3, bCopyright, Copyright), P(kWide, g3, bOriginalBroker, OriginalBroker),
    P(kWide, g3, bDigitalBroker, DigitalBroker), P(kWide, g3, bAuthorship, Authorship), P(kWide, g3, bNotes, Notes),
    // 97-105 content description
    P(kI32, g4, bTestTarget, nTestTarget), P(kWide, g4, bGroupCaption, GroupCaption),
    P(kWide, g4, bCaptionText, CaptionText), P(kWideList, g4, bPeople, People), P(kWideList, g4, bThings, Things),
    P(kTime, g4, bDateOfOriginal, DateOfOriginal), P(kWideList, g4, bEvents, Events),
    P(kWideList, g4, bPlaces, Places), P(kWide, g4, bNotes, Notes),
    // 106-108 camera information
    P(kWide, g5, bMake, Make), P(kWide, g5, bModel, Model), P(kWide, g5, bSerialNumber, SerialNumber),
    // 109-127 per-picture camera settings
    P(kTime, g6, bCaptureDate, CaptureDate), P(kF32, g6, bExposureTime, fExposureTime), P(kF32, g6, bFNumber, fFNumber),
    P(kI32, g6, bExposureProgram, nExposureProgram), P(kF32s, g6, bBrightness, Brightness),
    P(kF32, g6, bExposureBias, fExposureBias), P(kF32s, g6, bSubjectDistance, SubjectDistance),
    P(kI32, g6, bMeteringMode, nMeteringMode), P(kI32, g6, bSceneIlluminant, nSceneIlluminant),
    P(kF32, g6, bFocalLength, fFocalLength), P(kF32, g6, bMaxAperture, fMaxAperture), P(kI32, g6, bFlash, nFlash),
    P(kF32, g6, bFlashEnergy, fFlashEnergy), P(kI32, g6, bFlashReturn, nFlashReturn),
    P(kI32, g6, bBackLight, nBackLight), P(kF32s, g6, bSubjectLocation, SubjectLocation),
    P(kF32, g6, bExposureIndex, fExposureIndex), P(kI32s, g6, bOpticalFilter, OpticalFilter),
    P(kWide, g6, bNotes, Notes),
    // 128-136 digital camera
    P(kI32, g7, bSensingMethod, nSensingMethod), P(kF32, g7, bFocalPlaneX, fFocalPlaneX),
    P(kF32, g7, bFocalPlaneY, fFocalPlaneY), P(kI32, g7, bFocalPlaneUnit, nFocalPlaneUnit),
    P(kSpatial, g7, bSpatialFrequency, SpatialFrequency), P(kCfa, g7, bCfaPattern, CfaPattern),
    P(kWide, g7, bSpectralSensitivity, SpectralSensitivity), P(kI16s, g7, bIsoSpeed, IsoSpeed),
    P(kOecf, g7, bOecf, Oecf),
    // 137-143 film description; 139-141 share the film size's flag
    P(kWide, g8, bBrand, Brand), P(kI32, g8, bCategory, nCategory), P(kF32, g8, bSize, fSizeX),
    P(kF32, g8, bSize, fSizeY), P(kI32, g8, bSize, nSizeUnit), P(kI16, g8, bRollNumber, nRollNumber),
    P(kI16, g8, bFrameNumber, nFrameNumber),
    // 144-147 original document scan
    P(kSize3, g9, bScannedSize, ScannedSize), P(kSize3, g9, bDocumentSize, DocumentSize),
    P(kI32, g9, bMedium, nMedium), P(kI32, g9, bReflection, nReflection),
    // 148-157 scan device
    P(kWide, g10, bMake, Make), P(kWide, g10, bModel, Model), P(kWide, g10, bSerialNumber, SerialNumber),
    P(kWide, g10, bSoftware, Software), P(kEight, g10, bSoftwareDate, SoftwareDate),
    P(kWide, g10, bServiceBureau, ServiceBureau), P(kWide, g10, bOperatorId, OperatorId),
    P(kTime, g10, bScanDate, ScanDate), P(kTime, g10, bLastModified, LastModified), P(kF32, g10, bPixelSize, fPixelSize)};
#undef P

// First comment of each group, indexed by group number; entry 0 is a filler because groups count
// from 1. The numbers must ascend, since LastOf takes the end of a group from the start of the
// next one and GroupOf searches downwards.
constexpr int kFirst[kGroups + 1] = {0, 68, 86, 92, 97, 106, 109, 128, 137, 144, 148};

// Does no range check: c must lie within kFirstComment..kLastComment.
const Prop &PropOf(int c) { return kProps[c - kFirstComment]; }
// Reaches a field by its byte offset. The compiler can't check T against the field, so the type
// code in kProps is all that ties them together.
template <class T> T &At(GroupRecords &r, size_t off) { return *reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(&r) + off); }
template <class T> const T &At(const GroupRecords &r, size_t off) {
    return *reinterpret_cast<const T *>(reinterpret_cast<const uint8_t *>(&r) + off);
}

// Reading byte by byte needs no alignment of the record. The top byte is widened to unsigned first
// because shifting a value of 128 or more by 24 would not fit an int.
uint32_t Get32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Caps instead of wrapping: 0x100000004 becomes 0xFFFFFFFF, where a plain cast would announce a
// record of 4 bytes.
uint32_t Size32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// ---- library value to record ------------------------------------------------

uint64_t ListSize(const FpxWideTextList &l) {
    // The list has its own head of size, type and count, 12 bytes, and a text has the same before
    // its two-byte characters. Two texts of 3 and 5 characters make 12 + 18 + 22 = 52.
    uint64_t n = 12;
    if (!l.pItems) return n;
    for (uint32_t i = 0; i < l.uLength; ++i) n += l.pItems[i].pChars ? 12 + 2 * uint64_t{l.pItems[i].uLength} : 12;
    return n;
}
// Without data the 12 bytes of the head are still counted; PutCounted marks such a value by its
// size word.
uint64_t FloatsSize(const FpxFloatArray &a) { return a.pValues ? 12 + 4 * uint64_t{a.uLength} : 12; }

// A counted value: size, type, count, the elements' bytes; a size word of 0
// without data.
void PutCounted(uint8_t *to, int type, uint32_t n, const void *data, uint64_t elementBytes) {
    // Only a null pointer means no data; a count of 0 with a valid pointer gives a regular 12-byte
    // record.
    if (!data) {
        Put32(to, 0);
        return;
    }
    Put32(to, Size32(12 + n * elementBytes));
    Put32(to + 4, static_cast<uint32_t>(type));
    Put32(to + 8, n);
    std::memcpy(to + 12, data, static_cast<size_t>(n * elementBytes));
}
void PutList(uint8_t *to, const FpxWideTextList &l) {
    if (!l.pItems) {
        Put32(to, 0);
        return;
    }
    // The size word covers the elements too, so a reader can step over the whole list to what
    // follows it.
    Put32(to, Size32(ListSize(l)));
    Put32(to + 4, kWideList);
    Put32(to + 8, l.uLength);
    uint8_t *at = to + 12;
    for (uint32_t i = 0; i < l.uLength; ++i) {
        const FpxWideText &t = l.pItems[i];
        PutCounted(at, kWide, t.uLength, t.pChars, 2);
        if (t.pChars) at += 12 + 2 * size_t{t.uLength};
    }
}

// Gives the length of the record that PutValue lays out for the same type and value. The two
// switches must change together, as ReplySize reports this number for a record that WriteRecord
// then fills. A type without a case gives 0.
uint64_t ValueSize(int type, const void *v) {
    switch (type) {
    // Two words of head and a 16-bit value, with no padding to 12.
    case kI16: return 10;
    case kI32:
    case kF32: return 12;
    case kI16s: {
        const auto *a = static_cast<const FpxShortArray *>(v);
        return a->pValues ? 12 + 2 * uint64_t{a->uLength} : 12;
    }
    case kWide: {
        const auto *t = static_cast<const FpxWideText *>(v);
        return t->pChars ? 12 + 2 * uint64_t{t->uLength} : 12;
    }
    case kI32s: {
        const auto *a = static_cast<const FpxLongArray *>(v);
        return a->pValues ? 12 + 4 * uint64_t{a->uLength} : 12;
    }
    case kF32s: return FloatsSize(*static_cast<const FpxFloatArray *>(v));
    case kText: {
        const auto *t = static_cast<const FpxText *>(v);
        return t->pBytes ? 12 + uint64_t{t->uLength} : 12;
    }
    case kWideList: return ListSize(*static_cast<const FpxWideTextList *>(v));
    case kClip: {
        const auto *t = static_cast<const FpxThumbnail *>(v);
        // The library's length includes the 4-byte format, which the record keeps in its head. A
        // uLength of 104 means 100 data bytes behind a 16-byte head, 116 in all, the same as 12 +
        // 104.
        return t->pData && t->uLength >= 4 ? 12 + uint64_t{t->uLength} : 16;
    }
    case kSpatial: {
        const auto *s = static_cast<const FpxSpatialFrequency *>(v);
        // The 16 bytes are size, type, columns and rows in 32 bits each; the conversion table
        // below has 16-bit columns and rows and so starts its names at 12.
        return 16 + ListSize(s->Names) + FloatsSize(s->Values);
    }
    case kOecf: {
        const auto *s = static_cast<const FpxConversionTable *>(v);
        return 12 + ListSize(s->Names) + FloatsSize(s->Values);
    }
    case kCfa: {
        const auto *c = static_cast<const FpxCfaPattern *>(v);
        // Size, type and two 16-bit dimensions take 12 bytes, and the head of the nested text
        // record another 12.
        return c->Pattern.pBytes ? 24 + uint64_t{c->Pattern.uLength} : 24;
    }
    case kSize3: return 20;
    case kEight: return 16;
    // The head is followed by eight 16-bit date and time parts.
    case kTime: return 24;
    }
    return 0;
}

void PutValue(int type, const void *v, uint8_t *to) {
    const uint64_t size = ValueSize(type, v);
    // Size and type are written for all types here. The counted cases write them once more through
    // PutCounted or PutList, which replace the size with 0 when the value has no data.
    Put32(to, Size32(size));
    Put32(to + 4, static_cast<uint32_t>(type));
    switch (type) {
    case kI16: Put16(to + 8, static_cast<uint16_t>(*static_cast<const int16_t *>(v))); break;
    case kI32:
    case kF32: std::memcpy(to + 8, v, 4); break;
    case kI16s: {
        const auto *a = static_cast<const FpxShortArray *>(v);
        PutCounted(to, type, a->uLength, a->pValues, 2);
        break;
    }
    case kI32s: {
        const auto *a = static_cast<const FpxLongArray *>(v);
        PutCounted(to, type, a->uLength, a->pValues, 4);
        break;
    }
    case kF32s: {
        const auto *a = static_cast<const FpxFloatArray *>(v);
        PutCounted(to, type, a->uLength, a->pValues, 4);
        break;
    }
    case kText: {
        const auto *t = static_cast<const FpxText *>(v);
        PutCounted(to, type, t->uLength, t->pBytes, 1);
        break;
    }
    case kWide: {
        const auto *t = static_cast<const FpxWideText *>(v);
        PutCounted(to, type, t->uLength, t->pChars, 2);
        break;
    }
    case kWideList: PutList(to, *static_cast<const FpxWideTextList *>(v)); break;
    case kClip: {
        const auto *t = static_cast<const FpxThumbnail *>(v);
        // Fewer than 4 bytes cannot include the format, and the subtraction below would wrap round
        // to a huge count.
        if (!t->pData || t->uLength < 4) {
            Put32(to, 0);
            break;
        }
        Put32(to + 8, t->uLength - 4);
        Put32(to + 12, t->uFormat);
        std::memcpy(to + 16, t->pData, t->uLength - 4);
        break;
    }
    case kSpatial: {
        const auto *s = static_cast<const FpxSpatialFrequency *>(v);
        Put32(to + 8, s->uColumns);
        Put32(to + 12, s->uRows);
        PutList(to + 16, s->Names);
        // The numbers start behind the full ListSize of the names, the same sum ValueSize uses.
        // Names of 52 bytes put them at offset 68.
        PutCounted(to + 16 + ListSize(s->Names), kF32s, s->Values.uLength, s->Values.pValues, 4);
        break;
    }
    case kOecf: {
        const auto *s = static_cast<const FpxConversionTable *>(v);
        Put16(to + 8, s->uColumns);
        Put16(to + 10, s->uRows);
        PutList(to + 12, s->Names);
        PutCounted(to + 12 + ListSize(s->Names), kF32s, s->Values.uLength, s->Values.pValues, 4);
        break;
    }
    case kCfa: {
        const auto *c = static_cast<const FpxCfaPattern *>(v);
        Put16(to + 8, c->uColumns);
        Put16(to + 10, c->uRows);
        PutCounted(to + 12, kText, c->Pattern.uLength, c->Pattern.pBytes, 1);
        break;
    }
    case kSize3: std::memcpy(to + 8, v, 12); break;
    case kEight: std::memcpy(to + 8, v, 8); break;
    case kTime: {
        SYSTEMTIME st{};
        // A file time that cannot be converted is delivered as eight zero words.
        if (!FileTimeToSystemTime(static_cast<const FILETIME *>(v), &st)) st = SYSTEMTIME{};
        const WORD w[8] = {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
        for (int i = 0; i < 8; ++i) Put16(to + 8 + 2 * i, w[i]);
        break;
    }
    }
}

// ---- caller's record to library value ---------------------------------------

// A type-10 record of `avail` bytes at p: at least one element, each a type-9
// record walked by its size word within what remains.
bool CheckList(const uint8_t *p, uint64_t avail) {
    if (avail < 12) return false;
    // Taken into 64 bits so that 12 + 12 * n cannot wrap for any 32-bit count. Each element needs
    // at least its head, so three texts require a size of 48 or more.
    const uint64_t size = Get32(p), n = Get32(p + 8);
    if (Get32(p + 4) != kWideList || size > avail || n < 1 || size < 12 + 12 * n) return false;
    uint64_t at = 12, left = size - 12;
    for (uint64_t i = 0; i < n; ++i) {
        if (left < 12) return false;
        const uint64_t es = Get32(p + at), count = Get32(p + at + 8);
        if (Get32(p + at + 4) != kWide || es > left || 12 + 2 * count > left) return false;
        // ConvertList steps by the same size words, so it finds each element at the offset tested
        // here.
        at += es;
        left -= es;
    }
    return true;
}
// The type-6 record of a table at p within avail bytes.
bool CheckFloats(const uint8_t *p, uint64_t avail) {
    if (avail < 12) return false;
    // The count is multiplied in 64 bits; in 32 bits a count of 0x40000000 would come out as 0
    // bytes.
    return Get32(p + 4) == kF32s && Get32(p) <= avail && 12 + 4 * uint64_t{Get32(p + 8)} <= avail;
}

bool Check(int type, const uint8_t *p, uint64_t size) {
    // The count is read only when the record reaches that far; a 10-byte kI16 record has none.
    const uint64_t n = size >= 12 ? Get32(p + 8) : 0;
    switch (type) {
    case kI16: return size >= 10;
    case kI32:
    case kF32: return size >= 12;
    // A record may be longer than its count needs, but not shorter: 5 wide characters need at
    // least 22 bytes.
    case kI16s:
    case kWide: return size >= 12 && size >= 12 + 2 * n;
    case kI32s:
    case kF32s: return size >= 12 && size >= 12 + 4 * n;
    case kText: return size >= 12 && size >= 12 + n;
    case kWideList: return CheckList(p, size);
    case kClip: return size >= 16 && size >= 16 + n;
    case kSpatial:
    case kOecf: {
        const uint64_t names = type == kSpatial ? 16 : 12;
        // The names must pass first: only then is their size word known to stay within the record,
        // which keeps size - after from going below zero.
        if (size < names || !CheckList(p + names, size - names)) return false;
        const uint64_t after = names + Get32(p + names);
        return CheckFloats(p + after, size - after);
    }
    // The nested text record begins at offset 12, so its size, type and count are at 12, 16 and
    // 20. Testing for 24 bytes first makes these reads and size - 12 valid.
    case kCfa: return size >= 24 && Get32(p + 16) == kText && Get32(p + 12) <= size - 12 &&
                      12 + uint64_t{Get32(p + 20)} <= size - 12;
    case kSize3: return size >= 20;
    case kEight: return size >= 16;
    case kTime: return size >= 24;
    }
    return false;
}

// Expects a record that CheckList accepted and does no bounds checks of its own. The item array
// comes from the library through List, while the characters are copies held by b.
bool ConvertList(const uint8_t *p, FpxWideTextList *l, GroupBuild *b) {
    const uint32_t n = Get32(p + 8);
    if (!b->List(n, l)) return false;
    uint64_t at = 12;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t count = Get32(p + at + 8);
        l->pItems[i].uLength = count;
        // The characters are copied without a terminator; uLength alone tells where they end.
        l->pItems[i].pChars = static_cast<uint16_t *>(b->Copy(p + at + 12, 2 * uint64_t{count}));
        at += Get32(p + at);
    }
    return true;
}
void ConvertFloats(const uint8_t *p, FpxFloatArray *a, GroupBuild *b) {
    a->uLength = Get32(p + 8);
    a->pValues = static_cast<float *>(b->Copy(p + 12, 4 * uint64_t{a->uLength}));
}

// The record's value into v (checked before); false when the conversion fails.
bool Convert(int type, const uint8_t *p, void *v, GroupBuild *b) {
    // (a type-1 record has no count: 10 bytes)
    const uint32_t n = type == kI16 ? 0 : Get32(p + 8);
    // The array cases leave v pointing at copies owned by b, not into the caller's record, so the
    // record is no longer needed afterwards but b is.
    switch (type) {
    case kI16: *static_cast<int16_t *>(v) = static_cast<int16_t>(Get16(p + 8)); return true;
    case kI32:
    case kF32: std::memcpy(v, p + 8, 4); return true;
    case kI16s: {
        auto *a = static_cast<FpxShortArray *>(v);
        a->uLength = n;
        a->pValues = static_cast<int16_t *>(b->Copy(p + 12, 2 * uint64_t{n}));
        return true;
    }
    case kI32s: {
        auto *a = static_cast<FpxLongArray *>(v);
        a->uLength = n;
        a->pValues = static_cast<int32_t *>(b->Copy(p + 12, 4 * uint64_t{n}));
        return true;
    }
    case kF32s: ConvertFloats(p, static_cast<FpxFloatArray *>(v), b); return true;
    case kText: {
        auto *t = static_cast<FpxText *>(v);
        t->uLength = n;
        t->pBytes = static_cast<uint8_t *>(b->Copy(p + 12, n));
        return true;
    }
    case kWide: {
        auto *t = static_cast<FpxWideText *>(v);
        t->uLength = n;
        t->pChars = static_cast<uint16_t *>(b->Copy(p + 12, 2 * uint64_t{n}));
        return true;
    }
    case kWideList: return ConvertList(p, static_cast<FpxWideTextList *>(v), b);
    case kClip: {
        auto *t = static_cast<FpxThumbnail *>(v);
        // The library's length counts the format as well, and adding its 4 bytes must not wrap.
        if (n > 0xFFFFFFFFu - 4) return false;
        t->uLength = n + 4;
        t->uFormat = Get32(p + 12);
        t->pData = static_cast<uint8_t *>(b->Copy(p + 16, n));
        return true;
    }
    case kSpatial: {
        auto *s = static_cast<FpxSpatialFrequency *>(v);
        s->uColumns = Get32(p + 8);
        s->uRows = Get32(p + 12);
        if (!ConvertList(p + 16, &s->Names, b)) return false;
        // The numbers are found through the names' own size word, the same way Check located them.
        ConvertFloats(p + 16 + Get32(p + 16), &s->Values, b);
        return true;
    }
    case kOecf: {
        auto *s = static_cast<FpxConversionTable *>(v);
        s->uColumns = Get16(p + 8);
        s->uRows = Get16(p + 10);
        if (!ConvertList(p + 12, &s->Names, b)) return false;
        ConvertFloats(p + 12 + Get32(p + 12), &s->Values, b);
        return true;
    }
    case kCfa: {
        auto *c = static_cast<FpxCfaPattern *>(v);
        c->uColumns = Get16(p + 8);
        c->uRows = Get16(p + 10);
        c->Pattern.uLength = Get32(p + 20);
        c->Pattern.pBytes = static_cast<uint8_t *>(b->Copy(p + 24, c->Pattern.uLength));
        return true;
    }
    case kSize3: std::memcpy(v, p + 8, 12); return true;
    case kEight: std::memcpy(v, p + 8, 8); return true;
    case kTime: {
        SYSTEMTIME st;
        // The pointers follow the order in which PutValue writes the parts, and together they set
        // every field of st.
        WORD *w[8] = {&st.wYear, &st.wMonth, &st.wDayOfWeek, &st.wDay, &st.wHour, &st.wMinute, &st.wSecond, &st.wMilliseconds};
        for (int i = 0; i < 8; ++i) *w[i] = Get16(p + 8 + 2 * i);
        // The system refuses impossible dates such as month 13. The all-zero time that PutValue
        // writes for an unconvertible value is refused too, as month 0 does not exist.
        return SystemTimeToFileTime(&st, static_cast<FILETIME *>(v)) != 0;
    }
    }
    return false;
}

} // namespace

void *GroupBuild::Copy(const uint8_t *from, uint64_t bytes) {
    // The extra element rounds up and keeps the pointer non-null even for 0 bytes, so an empty
    // value stays distinct from a missing one: 0 bytes take 1 element, 12 take 2.
    m_copies.emplace_back(static_cast<size_t>(bytes / 8 + 1), 0);
    if (bytes) std::memcpy(m_copies.back().data(), from, static_cast<size_t>(bytes));
    return m_copies.back().data();
}

bool GroupBuild::List(uint32_t n, FpxWideTextList *list) {
    *list = FpxWideTextList{};
    if (FPX_AllocWideTextList(list, n) != FPX_OK) return false;
    // The remembered copy shares the item array with the caller's list, so items filled in later
    // are reached through both, and Release can free the array without the caller's structure.
    m_lists.push_back(*list);
    return true;
}

void GroupBuild::Release() {
    // Lists go back to the library before the copies are dropped, because their items point into
    // those copies.
    for (FpxWideTextList &l : m_lists) FPX_FreeWideTextList(&l);
    m_lists.clear();
    m_copies.clear();
}

int FirstOf(int g) { return kFirst[g]; }
// The last group has no successor in kFirst and ends at kLastComment; group 4 ends at 106 - 1 =
// 105.
int LastOf(int g) { return g == kGroups ? kLastComment : kFirst[g + 1] - 1; }
int GroupOf(int c) {
    // Searches down from the last group for the first start not above c: 100 is below 106 but not
    // below 97, which gives group 4. Numbers before the first group give 1 and numbers past the
    // end give the last group, so the range has to be tested elsewhere.
    int g = kGroups;
    while (g > 1 && c < kFirst[g]) --g;
    return g;
}

// Fills only the member that belongs to g and returns the library's status unchanged. Any number
// outside 1..9 is handled as group 10.
int ReadGroup(FPXImage *im, int g, GroupRecords *r) {
    switch (g) {
    case 1: return FPX_GetSummaryInformation(im, &r->g1);
    case 2: return FPX_GetFileSourceGroup(im, &r->g2);
    case 3: return FPX_GetIntellectualPropGroup(im, &r->g3);
    case 4: return FPX_GetContentDescriptionGroup(im, &r->g4);
    case 5: return FPX_GetCameraInformationGroup(im, &r->g5);
    case 6: return FPX_GetPerPictureGroup(im, &r->g6);
    case 7: return FPX_GetDigitalCameraGroup(im, &r->g7);
    case 8: return FPX_GetFilmDescriptionGroup(im, &r->g8);
    case 9: return FPX_GetOriginalDocScanGroup(im, &r->g9);
    default: return FPX_GetScanDevicePropGroup(im, &r->g10);
    }
}

int WriteGroup(FPXImage *im, int g, const GroupRecords *r) {
    switch (g) {
    case 1: return FPX_SetSummaryInformation(im, &r->g1);
    case 2: return FPX_SetFileSourceGroup(im, &r->g2);
    case 3: return FPX_SetIntellectualPropGroup(im, &r->g3);
    case 4: return FPX_SetContentDescriptionGroup(im, &r->g4);
    case 5: return FPX_SetCameraInformationGroup(im, &r->g5);
    case 6: return FPX_SetPerPictureGroup(im, &r->g6);
    case 7: return FPX_SetDigitalCameraGroup(im, &r->g7);
    case 8: return FPX_SetFilmDescriptionGroup(im, &r->g8);
    case 9: return FPX_SetOriginalDocScanGroup(im, &r->g9);
    default: return FPX_SetScanDevicePropGroup(im, &r->g10);
    }
}

// Meaningful only after the comment's group has been read into r.
bool Present(int c, const GroupRecords &r) { return At<int32_t>(r, PropOf(c).flag) != 0; }

// Does not look at the flag, so ask Present first. The value's address is passed on untyped, and
// the type code tells ValueSize what it points to.
uint64_t ReplySize(int c, const GroupRecords &r) {
    const Prop &p = PropOf(c);
    return ValueSize(p.type, &At<uint8_t>(r, p.value));
}

// The buffer must hold ReplySize(c, r) bytes for the same, unchanged r.
void WriteRecord(int c, const GroupRecords &r, uint8_t *to) {
    const Prop &p = PropOf(c);
    PutValue(p.type, &At<uint8_t>(r, p.value), to);
}

// Sets or clears one comment of r. Whatever goes wrong, from a missing table to a failed
// conversion, ends as a cleared flag and not as an error status.
void SetFromTable(int c, const YorlCommentTable *table, GroupRecords *r, GroupBuild *b) {
    const Prop &p = PropOf(c);
    bool ok = false;
    const auto *rec = table ? static_cast<const uint8_t *>(table->pComments[c]) : nullptr;
    // A size entry of 0 means that none was given. Entries of 1 to 7 are turned down because they
    // cannot cover the size and type words read next.
    const uint64_t room = table ? table->nCommentSizes[c] : 0;
    // a size entry, where the table has one, bounds the record
    if (rec && (room == 0 || room >= 8)) {
        const uint64_t size = Get32(rec);
        // The order matters: the type must match before Check can pick its layout, and Convert
        // relies on the lengths Check has verified.
        ok = (room == 0 || size <= room) && Get32(rec + 4) == static_cast<uint32_t>(p.type) && Check(p.type, rec, size) &&
             Convert(p.type, rec, &At<uint8_t>(*r, p.value), b);
    }
    // Written in both cases, so a flag left from reading the group does not survive a refused
    // record. Convert may have changed part of the value by then; the cleared flag marks it as
    // absent.
    At<int32_t>(*r, p.flag) = ok ? 1 : 0;
}

} // namespace yx::fpxplugin
