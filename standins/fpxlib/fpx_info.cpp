/*
 * Converts groups of image information between flat C records and the properties of a property set
 * stream, driven by tables that tie a property id to a value kind and two offsets in the record.
 * ReadInfoGroup zeroes a record, looks up each table row among the stored properties and lets
 * Decode fill the field; WriteInfoGroup runs the same rows through Encode and merges the result
 * with the properties of other groups. Encode and Decode mirror each other kind by kind, so a
 * change of layout in one needs the same change in the other. Texts and arrays that were read live
 * in the caller's Keep, and the record only points at them.
 */
#include "fpx_info.h"

#include "fpxlib.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace yx::fpx {

const CLSID kImageInfoFmtid = {0x56616500, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}};
const char16_t kImageInfoStream[] = u"\005Image Info";

// Sizes are counted in units of 8 bytes, rounded up, plus one spare: 10 bytes give 3 units and 0
// bytes give 1, so an empty text or array still gets a block of its own. The fill with zeros
// matters to GetList, whose items stay empty until they are read.
void *Keep::Alloc(uint64_t bytes) {
    m_blocks.emplace_back(static_cast<size_t>((bytes + 7) / 8 + 1), 0);
    return m_blocks.back().data();
}

namespace {

constexpr uint32_t kVtUi2 = 18, kVtUi1 = 17, kVtDate = 7, kVtVariant = 12;

// Value kinds: the comment record's type codes, and the film size's three parts.
enum Kind : int {
    // The number picks the branch in both Encode and Decode. A kind without a case makes both
    // return false, which fails a write and leaves the flag clear on a read.
    kShort = 1, kShorts = 2, kLong = 3, kLongs = 4, kFloat = 5, kFloats = 6, kWide = 9, kWideList = 10,
    kSpatial = 12, kOecf = 13, kCfa = 14, kScanSize = 15, kDate8 = 16, kTime = 17, kFilmSize = 18
};

// One table row. Both offsets count from the start of the group's record: flag is that of a 4-byte
// integer, non-zero when the value is present, and value that of the field itself. Encode and
// Decode cast the field by kind alone, so the kind has to match the field's declared type.
struct Entry {
    uint32_t id;
    Kind kind;
    size_t flag, value;
};

// Builds a row from member names, so offsets follow the struct when its layout changes. Nothing
// here checks the kind against the member.
#define E(T, id, kind, f, v) {id, kind, offsetof(T, f), offsetof(T, v)}
const Entry kFileSource[] = {
    E(FpxFileSourceGroup, 0x21000000, kLong, bFileSource, nFileSource),
    E(FpxFileSourceGroup, 0x21000001, kLong, bSceneType, nSceneType),
    E(FpxFileSourceGroup, 0x21000002, kLongs, bCreationPath, CreationPath),
    E(FpxFileSourceGroup, 0x21000003, kWide, bNameManRelease, NameManRelease),
    E(FpxFileSourceGroup, 0x21000004, kWide, bUserDefinedId, UserDefinedId),
    E(FpxFileSourceGroup, 0x21000005, kFloat, bSharpness, fSharpness)};
const Entry kIntellectual[] = {
    E(FpxIntellectualPropertyGroup, 0x22000000, kWide, bCopyright, Copyright),
    E(FpxIntellectualPropertyGroup, 0x22000001, kWide, bOriginalBroker, OriginalBroker),
    E(FpxIntellectualPropertyGroup, 0x22000002, kWide, bDigitalBroker, DigitalBroker),
    E(FpxIntellectualPropertyGroup, 0x22000003, kWide, bAuthorship, Authorship),
    E(FpxIntellectualPropertyGroup, 0x22000004, kWide, bNotes, Notes)};
// Ids missing from the sequence, such as 0x23000001, are not known to this table: a read passes
// over them and a write carries them along unchanged, like properties of another group.
const Entry kContent[] = {
    E(FpxContentDescriptionGroup, 0x23000000, kLong, bTestTarget, nTestTarget),
    E(FpxContentDescriptionGroup, 0x23000002, kWide, bGroupCaption, GroupCaption),
    E(FpxContentDescriptionGroup, 0x23000003, kWide, bCaptionText, CaptionText),
    E(FpxContentDescriptionGroup, 0x23000004, kWideList, bPeople, People),
    E(FpxContentDescriptionGroup, 0x23000007, kWideList, bThings, Things),
    E(FpxContentDescriptionGroup, 0x2300000A, kTime, bDateOfOriginal, DateOfOriginal),
    E(FpxContentDescriptionGroup, 0x2300000B, kWideList, bEvents, Events),
    E(FpxContentDescriptionGroup, 0x2300000C, kWideList, bPlaces, Places),
    E(FpxContentDescriptionGroup, 0x2300000F, kWide, bNotes, Notes)};
const Entry kCamera[] = {
    E(FpxCameraInfoGroup, 0x24000000, kWide, bMake, Make),
    E(FpxCameraInfoGroup, 0x24000001, kWide, bModel, Model),
    E(FpxCameraInfoGroup, 0x24000002, kWide, bSerialNumber, SerialNumber)};
const Entry kPerPicture[] = {
    E(FpxPerPictureGroup, 0x25000000, kTime, bCaptureDate, CaptureDate),
    E(FpxPerPictureGroup, 0x25000001, kFloat, bExposureTime, fExposureTime),
    E(FpxPerPictureGroup, 0x25000002, kFloat, bFNumber, fFNumber),
    E(FpxPerPictureGroup, 0x25000003, kLong, bExposureProgram, nExposureProgram),
    E(FpxPerPictureGroup, 0x25000004, kFloats, bBrightness, Brightness),
    E(FpxPerPictureGroup, 0x25000005, kFloat, bExposureBias, fExposureBias),
    E(FpxPerPictureGroup, 0x25000006, kFloats, bSubjectDistance, SubjectDistance),
    E(FpxPerPictureGroup, 0x25000007, kLong, bMeteringMode, nMeteringMode),
    E(FpxPerPictureGroup, 0x25000008, kLong, bSceneIlluminant, nSceneIlluminant),
    E(FpxPerPictureGroup, 0x25000009, kFloat, bFocalLength, fFocalLength),
    E(FpxPerPictureGroup, 0x2500000A, kFloat, bMaxAperture, fMaxAperture),
    E(FpxPerPictureGroup, 0x2500000B, kLong, bFlash, nFlash),
    E(FpxPerPictureGroup, 0x2500000C, kFloat, bFlashEnergy, fFlashEnergy),
    E(FpxPerPictureGroup, 0x2500000D, kLong, bFlashReturn, nFlashReturn),
    E(FpxPerPictureGroup, 0x2500000E, kLong, bBackLight, nBackLight),
    E(FpxPerPictureGroup, 0x2500000F, kFloats, bSubjectLocation, SubjectLocation),
    E(FpxPerPictureGroup, 0x25000010, kFloat, bExposureIndex, fExposureIndex),
    E(FpxPerPictureGroup, 0x25000011, kLongs, bOpticalFilter, OpticalFilter),
    E(FpxPerPictureGroup, 0x25000012, kWide, bNotes, Notes)};
const Entry kDigital[] = {
    E(FpxDigitalCameraGroup, 0x26000000, kLong, bSensingMethod, nSensingMethod),
    E(FpxDigitalCameraGroup, 0x26000001, kFloat, bFocalPlaneX, fFocalPlaneX),
    E(FpxDigitalCameraGroup, 0x26000002, kFloat, bFocalPlaneY, fFocalPlaneY),
    E(FpxDigitalCameraGroup, 0x26000003, kLong, bFocalPlaneUnit, nFocalPlaneUnit),
    E(FpxDigitalCameraGroup, 0x26000004, kSpatial, bSpatialFrequency, SpatialFrequency),
    E(FpxDigitalCameraGroup, 0x26000005, kCfa, bCfaPattern, CfaPattern),
    E(FpxDigitalCameraGroup, 0x26000006, kWide, bSpectralSensitivity, SpectralSensitivity),
    E(FpxDigitalCameraGroup, 0x26000007, kShorts, bIsoSpeed, IsoSpeed),
    E(FpxDigitalCameraGroup, 0x26000008, kOecf, bOecf, Oecf)};
// The film size is one property but three members. Its row names fSizeX only as an anchor; the
// kFilmSize branches reach fSizeX, fSizeY and nSizeUnit through the whole record.
const Entry kFilm[] = {
    E(FpxFilmGroup, 0x27000000, kWide, bBrand, Brand),
    E(FpxFilmGroup, 0x27000001, kLong, bCategory, nCategory),
    E(FpxFilmGroup, 0x27000002, kFilmSize, bSize, fSizeX),
    E(FpxFilmGroup, 0x27000003, kShort, bRollNumber, nRollNumber),
    E(FpxFilmGroup, 0x27000004, kShort, bFrameNumber, nFrameNumber)};
const Entry kDocument[] = {
    E(FpxDocumentScanGroup, 0x29000000, kScanSize, bScannedSize, ScannedSize),
    E(FpxDocumentScanGroup, 0x29000001, kScanSize, bDocumentSize, DocumentSize),
    E(FpxDocumentScanGroup, 0x29000002, kLong, bMedium, nMedium),
    E(FpxDocumentScanGroup, 0x29000003, kLong, bReflection, nReflection)};
const Entry kScanner[] = {
    E(FpxScanDeviceGroup, 0x28000000, kWide, bMake, Make),
    E(FpxScanDeviceGroup, 0x28000001, kWide, bModel, Model),
    E(FpxScanDeviceGroup, 0x28000002, kWide, bSerialNumber, SerialNumber),
    E(FpxScanDeviceGroup, 0x28000003, kWide, bSoftware, Software),
    E(FpxScanDeviceGroup, 0x28000004, kDate8, bSoftwareDate, SoftwareDate),
    E(FpxScanDeviceGroup, 0x28000005, kWide, bServiceBureau, ServiceBureau),
    E(FpxScanDeviceGroup, 0x28000006, kWide, bOperatorId, OperatorId),
    E(FpxScanDeviceGroup, 0x28000008, kTime, bScanDate, ScanDate),
    E(FpxScanDeviceGroup, 0x28000009, kTime, bLastModified, LastModified),
    E(FpxScanDeviceGroup, 0x2800000A, kFloat, bPixelSize, fPixelSize)};
#undef E

// The size is that of the whole record, which ReadInfoGroup clears before it decodes.
struct Group {
    const Entry *entries;
    size_t count, size;
};
// Takes the row count from the array type, so a row added to a table is picked up without a second
// number to maintain.
template <size_t N> constexpr Group G(const Entry (&e)[N], size_t size) { return {e, N, size}; }
const Group kGroups[9] = {G(kFileSource, sizeof(FpxFileSourceGroup)),
                          G(kIntellectual, sizeof(FpxIntellectualPropertyGroup)),
                          G(kContent, sizeof(FpxContentDescriptionGroup)),
                          G(kCamera, sizeof(FpxCameraInfoGroup)),
                          G(kPerPicture, sizeof(FpxPerPictureGroup)),
                          G(kDigital, sizeof(FpxDigitalCameraGroup)),
                          G(kFilm, sizeof(FpxFilmGroup)),
                          G(kDocument, sizeof(FpxDocumentScanGroup)),
                          G(kScanner, sizeof(FpxScanDeviceGroup))};

// ---- writing ---------------------------------------------------------------

void Put(std::string &o, uint64_t v, int bytes) {
    // Lowest byte first, whatever the machine's own order: 0x1234 in 2 bytes is stored as 34 12.
    // Bits above the asked width are dropped.
    for (int i = 0; i < bytes; ++i) o.push_back(static_cast<char>(v >> (8 * i)));
}
// Rounds the whole buffer up to a multiple of 4: 6 bytes gain 2, 8 gain none. This aligns parts
// within a value because the buffer starts out empty for each property.
void Pad(std::string &o) { o.append((4 - o.size() % 4) % 4, '\0'); }
// Copies the bit pattern; a cast to an integer would convert the number instead.
uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// A UTF-16 text as stored: its count with a terminating zero, the characters, padding.
bool PutWide(std::string &o, const FpxWideText &t) {
    // A count without characters is refused, but an empty text may have a null pointer.
    if (t.uLength && !t.pChars) return false;
    // A zero already counted by the caller is not doubled. "ab" given with length 2 is stored as
    // count 3, 6 bytes of characters and 2 of padding, and so is "ab" given with length 3
    // including its zero. An empty text becomes count 1 and a single zero character.
    const bool zero = t.uLength && t.pChars[t.uLength - 1] == 0;
    Put(o, uint64_t{t.uLength} + (zero ? 0 : 1), 4);
    for (uint32_t i = 0; i < t.uLength; ++i) Put(o, t.pChars[i], 2);
    if (!zero) Put(o, 0, 2);
    Pad(o);
    return true;
}
// As a plain vector the list starts with its own count and the texts carry no type. Inside a table
// each text is a variant with its type in front, and the count is left out because the table's
// leading count covers it.
bool PutList(std::string &o, const FpxWideTextList &l, bool variants) {
    if (l.uLength && !l.pItems) return false;
    if (!variants) Put(o, l.uLength, 4);
    for (uint32_t i = 0; i < l.uLength; ++i) {
        if (variants) Put(o, kVtLpwstr, 4);
        if (!PutWide(o, l.pItems[i])) return false;
    }
    return true;
}
// The width in bytes must fit the element type: 4 for longs and floats, 2 for shorts.
template <class A> bool PutArray(std::string &o, const A &a, int bytes) {
    if (a.uLength && !a.pValues) return false;
    Put(o, a.uLength, 4);
    for (uint32_t i = 0; i < a.uLength; ++i) {
        uint32_t v;
        // Copying 4-byte elements bit for bit lets floats and longs share one path. Shorts go
        // through uint16_t so that a negative value keeps its 16 bits: -1 is stored as FF FF.
        if constexpr (sizeof(a.pValues[0]) == 4) std::memcpy(&v, &a.pValues[i], 4);
        else v = static_cast<uint16_t>(a.pValues[i]);
        Put(o, v, bytes);
    }
    return true;
}
// Writes a vector of variants: columns, rows, then all the texts, then all the numbers. GetTable
// finds the border between texts and numbers by type alone, so this order must hold.
bool PutTable(std::string &o, uint32_t cols, uint32_t rows, const FpxWideTextList &names, const FpxFloatArray &values,
              uint32_t countType) {
    if ((names.uLength && !names.pItems) || (values.uLength && !values.pValues)) return false;
    // The count includes the two variants for columns and rows: 2 names and 6 values give 10.
    Put(o, uint64_t{2} + names.uLength + values.uLength, 4);
    for (uint32_t v : {cols, rows}) {
        // Both counts take 4 bytes even when countType is the 16-bit type, since a variant's value
        // is padded to 4.
        Put(o, countType, 4);
        Put(o, v, 4);
    }
    if (!PutList(o, names, true)) return false;
    for (uint32_t i = 0; i < values.uLength; ++i) {
        Put(o, kVtR4, 4);
        Put(o, Bits(values.pValues[i]), 4);
    }
    return true;
}
// Three variants of 8 bytes behind their count, 28 bytes in all; GetTriple expects exactly these
// types in this order.
void PutTriple(std::string &o, float a, float b, int32_t c) {
    Put(o, 3, 4);
    Put(o, kVtR4, 4);
    Put(o, Bits(a), 4);
    Put(o, kVtR4, 4);
    Put(o, Bits(b), 4);
    Put(o, kVtI4, 4);
    Put(o, static_cast<uint32_t>(c), 4);
}

// One present value as a stored property; false for counts without data.
bool Encode(const Entry &e, const uint8_t *rec, Property *p) {
    // The bytes are appended, so p must come in with an empty string. After a false return p may
    // hold half a value and has to be dropped.
    const void *v = rec + e.value;
    std::string &o = p->bytes;
    p->id = e.id;
    switch (e.kind) {
    case kShort:
        p->type = kVtI2;
        Put(o, static_cast<uint16_t>(*static_cast<const int16_t *>(v)), 2);
        return true;
    case kShorts: p->type = kVtVector | kVtI2; return PutArray(o, *static_cast<const FpxShortArray *>(v), 2);
    case kLong:
        p->type = kVtI4;
        Put(o, static_cast<uint32_t>(*static_cast<const int32_t *>(v)), 4);
        return true;
    case kLongs: p->type = kVtVector | kVtI4; return PutArray(o, *static_cast<const FpxLongArray *>(v), 4);
    case kFloat:
        p->type = kVtR4;
        Put(o, Bits(*static_cast<const float *>(v)), 4);
        return true;
    case kFloats: p->type = kVtVector | kVtR4; return PutArray(o, *static_cast<const FpxFloatArray *>(v), 4);
    case kWide: p->type = kVtLpwstr; return PutWide(o, *static_cast<const FpxWideText *>(v));
    case kWideList: p->type = kVtVector | kVtLpwstr; return PutList(o, *static_cast<const FpxWideTextList *>(v), false);
    case kSpatial: {
        const auto &t = *static_cast<const FpxSpatialFrequency *>(v);
        p->type = kVtVector | kVtVariant;
        return PutTable(o, t.uColumns, t.uRows, t.Names, t.Values, kVtUi4);
    }
    case kOecf: {
        const auto &t = *static_cast<const FpxConversionTable *>(v);
        p->type = kVtVector | kVtVariant;
        return PutTable(o, t.uColumns, t.uRows, t.Names, t.Values, kVtUi2);
    }
    case kCfa: {
        const auto &t = *static_cast<const FpxCfaPattern *>(v);
        if (t.Pattern.uLength && !t.Pattern.pBytes) return false;
        p->type = kVtVector | kVtVariant;
        Put(o, 3, 4);
        for (uint32_t n : {uint32_t{t.uColumns}, uint32_t{t.uRows}}) {
            Put(o, kVtUi2, 4);
            Put(o, n, 4);
        }
        Put(o, kVtVector | kVtUi1, 4);
        Put(o, t.Pattern.uLength, 4);
        o.append(reinterpret_cast<const char *>(t.Pattern.pBytes), t.Pattern.uLength);
        return true;
    }
    case kScanSize: {
        const auto &s = *static_cast<const FpxScannedSize *>(v);
        p->type = kVtVector | kVtVariant;
        PutTriple(o, s.fWidth, s.fHeight, s.nUnit);
        return true;
    }
    case kFilmSize: {
        // Goes back to the start of the record, since the size and its unit are separate members
        // and not one struct at e.value.
        const auto *f = reinterpret_cast<const FpxFilmGroup *>(rec);
        p->type = kVtVector | kVtVariant;
        PutTriple(o, f->fSizeX, f->fSizeY, f->nSizeUnit);
        return true;
    }
    case kDate8:
        p->type = kVtDate;
        // The 8 bytes are taken as they lie in memory, with no reordering; Decode copies them back
        // the same way.
        o.assign(static_cast<const char *>(v), 8);
        return true;
    case kTime:
        p->type = kVtFiletime;
        o.assign(static_cast<const char *>(v), 8);
        return true;
    }
    return false;
}

// ---- reading ---------------------------------------------------------------

// The bytes of one stored value, read within their bounds.
struct Reader {
    // p and left move together; left is what remains of this one property, so a wrong count inside
    // it cannot lead into another.
    const uint8_t *p;
    uint64_t left;
    // On failure nothing moves. The pointer handed out leads into the property's own bytes, so
    // whatever has to outlast them must be copied. With n in 64 bits, callers can multiply a
    // 32-bit count by the element size without wrapping.
    bool Take(uint64_t n, const uint8_t **at) {
        if (n > left) return false;
        *at = p;
        p += n;
        left -= n;
        return true;
    }
    bool U32(uint32_t *v) {
        const uint8_t *q;
        if (!Take(4, &q)) return false;
        *v = q[0] | q[1] << 8 | q[2] << 16 | static_cast<uint32_t>(q[3]) << 24;
        return true;
    }
    // a 16-bit value padded to 4 bytes, as inside variants
    bool U16Padded(uint16_t *v) {
        uint32_t w;
        if (!U32(&w)) return false;
        *v = static_cast<uint16_t>(w);
        return true;
    }
    // Takes the length of the characters just read: 6 bytes skip 2. Padding cut off at the end of
    // the value is no error, so a last text without it still reads.
    void SkipPad(uint64_t consumed) {
        const uint64_t pad = (4 - consumed % 4) % 4;
        if (pad <= left) p += pad, left -= pad;
    }
};

bool GetWide(Reader &r, FpxWideText *t, Keep *keep) {
    uint32_t n;
    const uint8_t *q;
    // Take checks the count against the bytes really there before Alloc sees it, so an oversized
    // count fails without a large allocation.
    if (!r.U32(&n) || !r.Take(uint64_t{n} * 2, &q)) return false;
    // The count is kept as stored, terminating zero included when there is one, and none is added.
    // PutWide recognises that zero, so a text read and written again does not grow.
    t->uLength = n;
    t->pChars = static_cast<uint16_t *>(keep->Alloc(uint64_t{n} * 2));
    for (uint32_t i = 0; i < n; ++i) t->pChars[i] = static_cast<uint16_t>(q[2 * i] | q[2 * i + 1] << 8);
    r.SkipPad(uint64_t{n} * 2);
    return true;
}
// n texts, each a variant of type VT_LPWSTR when variants
bool GetList(Reader &r, uint32_t n, FpxWideTextList *l, Keep *keep, bool variants) {
    // Each text needs at least its 4-byte count, so with 40 bytes left more than 10 texts cannot
    // fit. Checking first keeps a wrong n from sizing the allocation.
    if (n > r.left / 4) return false;
    l->uLength = n;
    l->pItems = static_cast<FpxWideText *>(keep->Alloc(uint64_t{n} * sizeof(FpxWideText)));
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t type;
        if (variants && (!r.U32(&type) || type != kVtLpwstr)) return false;
        if (!GetWide(r, &l->pItems[i], keep)) return false;
    }
    return true;
}
// bytes is the stored width, T the element in memory; for widths other than 2, T must be 4 bytes
// long because the bits are copied straight in.
template <class A, class T> bool GetArray(Reader &r, A *a, Keep *keep, int bytes) {
    uint32_t n;
    const uint8_t *q;
    if (!r.U32(&n) || !r.Take(uint64_t{n} * static_cast<uint64_t>(bytes), &q)) return false;
    a->uLength = n;
    a->pValues = static_cast<T *>(keep->Alloc(uint64_t{n} * sizeof(T)));
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t *e = q + static_cast<size_t>(i) * static_cast<size_t>(bytes);
        // The step through int16_t keeps the sign: FF FF becomes -1.
        if (bytes == 2) a->pValues[i] = static_cast<T>(static_cast<int16_t>(e[0] | e[1] << 8));
        else {
            const uint32_t w = e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24;
            std::memcpy(&a->pValues[i], &w, 4);
        }
    }
    return true;
}
// columns, rows, names, values as variants (the count first)
bool GetTable(Reader &r, uint32_t *cols, uint32_t *rows, FpxWideTextList *names, FpxFloatArray *values, Keep *keep,
              uint32_t countType) {
    uint32_t n, type;
    // The first two variants are columns and rows; a count below 2 is refused, which also keeps n
    // - 2 from wrapping around.
    if (!r.U32(&n) || n < 2) return false;
    for (uint32_t *v : {cols, rows})
        if (!r.U32(&type) || type != countType || !r.U32(v)) return false;
    // the texts run up to the first value
    Reader look = r;
    // Counts the texts on a copy of the reader, so r still stands at the first one when GetList
    // reads them for good with the number it needs for its allocation.
    uint32_t texts = 0;
    while (texts < n - 2) {
        uint32_t chars;
        const uint8_t *q;
        // Another type, or the end of the bytes, only ends the count; the checks below decide
        // whether what follows is valid.
        if (!look.U32(&type) || type != kVtLpwstr) break;
        if (!look.U32(&chars) || !look.Take(uint64_t{chars} * 2, &q)) return false;
        look.SkipPad(uint64_t{chars} * 2);
        ++texts;
    }
    if (!GetList(r, texts, names, keep, true)) return false;
    // What is not a text must be a number: a count of 10 with 2 texts leaves 6.
    const uint32_t count = n - 2 - texts;
    // Each number takes 8 bytes, type and bits, so this bounds the allocation by what is stored.
    if (count > r.left / 8) return false;
    values->uLength = count;
    values->pValues = static_cast<float *>(keep->Alloc(uint64_t{count} * 4));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t bits;
        if (!r.U32(&type) || type != kVtR4 || !r.U32(&bits)) return false;
        std::memcpy(&values->pValues[i], &bits, 4);
    }
    return true;
}
bool GetTriple(Reader &r, float *a, float *b, int32_t *c) {
    uint32_t n, type, v[3];
    const uint32_t want[3] = {kVtR4, kVtR4, kVtI4};
    if (!r.U32(&n) || n != 3) return false;
    for (int i = 0; i < 3; ++i)
        if (!r.U32(&type) || type != want[i] || !r.U32(&v[i])) return false;
    // The outputs are set only after all three variants have matched, so a failure leaves the
    // record's fields as they were.
    std::memcpy(a, &v[0], 4);
    std::memcpy(b, &v[1], 4);
    *c = static_cast<int32_t>(v[2]);
    return true;
}

// False means a different type or too few bytes. Some branches may have filled part of the field
// by then, so only the flag set by ReadInfoGroup tells whether the value counts.
bool Decode(const Entry &e, const Property &p, uint8_t *rec, Keep *keep) {
    void *v = rec + e.value;
    Reader r{reinterpret_cast<const uint8_t *>(p.bytes.data()), p.bytes.size()};
    const uint8_t *q;
    uint32_t w;
    switch (e.kind) {
    case kShort:
        if (p.type != kVtI2 || !r.Take(2, &q)) return false;
        *static_cast<int16_t *>(v) = static_cast<int16_t>(q[0] | q[1] << 8);
        return true;
    case kShorts:
        return p.type == (kVtVector | kVtI2) && GetArray<FpxShortArray, int16_t>(r, static_cast<FpxShortArray *>(v), keep, 2);
    case kLong:
        // Signed and unsigned are both accepted, with the bits kept. Encode writes the signed
        // type, so an unsigned property changes its type when it is written again.
        if ((p.type != kVtI4 && p.type != kVtUi4) || !r.U32(&w)) return false;
        *static_cast<int32_t *>(v) = static_cast<int32_t>(w);
        return true;
    case kLongs:
        return (p.type == (kVtVector | kVtI4) || p.type == (kVtVector | kVtUi4)) &&
               GetArray<FpxLongArray, int32_t>(r, static_cast<FpxLongArray *>(v), keep, 4);
    case kFloat:
        if (p.type != kVtR4 || !r.U32(&w)) return false;
        std::memcpy(v, &w, 4);
        return true;
    case kFloats:
        return p.type == (kVtVector | kVtR4) && GetArray<FpxFloatArray, float>(r, static_cast<FpxFloatArray *>(v), keep, 4);
    case kWide: return p.type == kVtLpwstr && GetWide(r, static_cast<FpxWideText *>(v), keep);
    case kWideList:
        return p.type == (kVtVector | kVtLpwstr) && r.U32(&w) &&
               GetList(r, w, static_cast<FpxWideTextList *>(v), keep, false);
    case kSpatial: {
        auto *t = static_cast<FpxSpatialFrequency *>(v);
        return p.type == (kVtVector | kVtVariant) && GetTable(r, &t->uColumns, &t->uRows, &t->Names, &t->Values, keep, kVtUi4);
    }
    case kOecf: {
        auto *t = static_cast<FpxConversionTable *>(v);
        // GetTable delivers 32-bit counts while this record holds 16-bit ones, hence the detour.
        // Only the low half counts; the rest is padding.
        uint32_t c, n;
        if (p.type != (kVtVector | kVtVariant) || !GetTable(r, &c, &n, &t->Names, &t->Values, keep, kVtUi2)) return false;
        t->uColumns = static_cast<uint16_t>(c);
        t->uRows = static_cast<uint16_t>(n);
        return true;
    }
    case kCfa: {
        auto *t = static_cast<FpxCfaPattern *>(v);
        uint32_t n, type, c, rows, len;
        // The sequence is fixed: count 3, two 16-bit variants for columns and rows, then a byte
        // vector with its own length. The fields are set only once all of it has been read.
        if (p.type != (kVtVector | kVtVariant) || !r.U32(&n) || n != 3 || !r.U32(&type) || type != kVtUi2 ||
            !r.U32(&c) || !r.U32(&type) || type != kVtUi2 || !r.U32(&rows) || !r.U32(&type) ||
            type != (kVtVector | kVtUi1) || !r.U32(&len) || !r.Take(len, &q))
            return false;
        t->uColumns = static_cast<uint16_t>(c);
        t->uRows = static_cast<uint16_t>(rows);
        t->Pattern.uLength = len;
        t->Pattern.pBytes = static_cast<uint8_t *>(keep->Alloc(len));
        // An empty pattern still gets a block from Alloc, with nothing to copy into it.
        if (len) std::memcpy(t->Pattern.pBytes, q, len);
        return true;
    }
    case kScanSize: {
        auto *s = static_cast<FpxScannedSize *>(v);
        return p.type == (kVtVector | kVtVariant) && GetTriple(r, &s->fWidth, &s->fHeight, &s->nUnit);
    }
    case kFilmSize: {
        auto *f = reinterpret_cast<FpxFilmGroup *>(rec);
        return p.type == (kVtVector | kVtVariant) && GetTriple(r, &f->fSizeX, &f->fSizeY, &f->nSizeUnit);
    }
    case kDate8:
        if (p.type != kVtDate || !r.Take(8, &q)) return false;
        std::memcpy(v, q, 8);
        return true;
    case kTime:
        if (p.type != kVtFiletime || !r.Take(8, &q)) return false;
        std::memcpy(v, q, 8);
        return true;
    }
    return false;
}

} // namespace

// g runs from 2 to 10 and picks kGroups[g - 2], so 9 is the document scan and 10 the scan device.
// The record must be the struct of that group, and its pointers hold only as long as keep does. A
// missing or malformed property is not an error: its flag stays 0 and the result is still kOk.
int ReadInfoGroup(int g, const std::vector<Property> &stored, void *record, Keep *keep) try {
    const Group &grp = kGroups[g - 2];
    auto *rec = static_cast<uint8_t *>(record);
    // Clears the flags too, so a row without a stored property reads as absent.
    std::memset(rec, 0, grp.size);
    for (size_t i = 0; i < grp.count; ++i) {
        const Entry &e = grp.entries[i];
        for (const Property &p : stored) {
            if (p.id != e.id) continue;
            int32_t present = Decode(e, p, rec, keep) ? 1 : 0;
            std::memcpy(rec + e.flag, &present, 4);
            // The first property with the id decides, even when it fails to decode; a later
            // duplicate is not tried.
            break;
        }
    }
    return kOk;
} catch (const std::bad_alloc &) {
    // The record may be partly filled here, and blocks already allocated stay with keep.
    return kMemory;
}

// Replaces the group as a whole: a property of this group whose flag is 0 in the record disappears
// from the list, while ids not in the group's table are kept. g has the same range as in
// ReadInfoGroup.
int WriteInfoGroup(int g, const void *record, std::vector<Property> *stored) try {
    const Group &grp = kGroups[g - 2];
    const auto *rec = static_cast<const uint8_t *>(record);
    // The new list is built aside and moved over at the end, so a failure on the way leaves
    // *stored untouched.
    std::vector<Property> out;
    for (const Property &p : *stored) {
        bool ours = false;
        for (size_t i = 0; i < grp.count; ++i) ours = ours || grp.entries[i].id == p.id;
        if (!ours) out.push_back(p);
    }
    for (size_t i = 0; i < grp.count; ++i) {
        const Entry &e = grp.entries[i];
        int32_t present;
        // The flag is at a computed offset, so it is copied out as bytes; a value other than 0
        // counts as present.
        std::memcpy(&present, rec + e.flag, 4);
        if (!present) continue;
        Property p{};
        // One value with a count but no data fails the whole group, not just that property.
        if (!Encode(e, rec, &p)) return 5;
        out.push_back(std::move(p));
    }
    // Kept and new properties are mixed at this point; sorting puts them in ascending order of id,
    // whichever group was written last.
    std::sort(out.begin(), out.end(), [](const Property &a, const Property &b) { return a.id < b.id; });
    *stored = std::move(out);
    return kOk;
} catch (const std::bad_alloc &) {
    return kMemory;
}

} // namespace yx::fpx
