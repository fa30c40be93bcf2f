// Reading a DICOM file into the element tree: meta detection, the encoding
// candidates, element headers, transfer syntax mapping and the VR rule.
// Nothing in the file is trusted: every length is checked against the file
// before it is sought past, copied or parsed, and nesting is bounded.
#include "dicom_classes.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kItemDelimitation = 0xFFFEE00Du;
constexpr uint32_t kSequenceDelimitation = 0xFFFEE0DDu;
constexpr uint32_t kPixelData = 0x7FE00010u;
constexpr uint32_t kTransferSyntax = 0x00020010u;
constexpr int kMaxDepth = 128; // levels of ReadSequence: 64 sequences with their items
// Stands for a header that carried no VR, as in implicit VR; ReadSequence replaces it with the
// answer of GetDefaultVR before the element is stored.
constexpr uint16_t kNoVR = 0xFFFF;
// ReadSequence refuses a file with this UID. MapSyntax does not list it, so without the separate
// test it would pass as an unknown syntax and its compressed bytes would be parsed as elements.
const char kDeflated[] = "1.2.840.10008.1.2.1.99";

// These helpers build numbers from single bytes, so the result does not depend on the byte order
// of the host.
uint16_t Le16(const uint8_t *b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
uint16_t Be16(const uint8_t *b) { return static_cast<uint16_t>(b[0] << 8 | b[1]); }
// The top byte is widened to unsigned before the shift; as a promoted int, a byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t Le32(const uint8_t *b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24; }
uint32_t Be32(const uint8_t *b) { return uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]; }

// Tags whose first four value bytes ReadSequence copies into nKey, the same field in which an item
// keeps the file position of its own header.
bool IsDirectoryOffset(uint32_t t) {
    return t == 0x00041200 || t == 0x00041202 || t == 0x00041400 || t == 0x00041420 || t == 0x00041504;
}

// The listed syntaxes: encoding flags and compression; false for others.
bool MapSyntax(const std::string &uid, uint16_t &flags, uint16_t &comp) {
    static const std::string base = "1.2.840.10008.1.2";
    comp = DICOM_IMAGE_COMPRESSION_NONE;
    // 0x14 means little endian with implicit VR, 0x24 little endian with explicit VR and 0x28 big
    // endian with explicit VR, the same three values LoadDS tries as candidates.
    if (uid == base || uid == "1.2.840.10008.1.20") { flags = 0x14; return true; }
    if (uid == base + ".1") { flags = 0x24; return true; }
    if (uid == base + ".2") { flags = 0x28; return true; }
    // The compressed syntaxes below share explicit VR little endian. The value also remains when
    // the function returns false, so a caller must not take flags as an answer then; GetTS
    // overwrites it.
    flags = 0x24;
    if (uid == base + ".5") { comp = DICOM_IMAGE_COMPRESSION_RLE; return true; }
    if (uid == base + ".4.80") { comp = DICOM_IMAGE_COMPRESSION_JPEGLS_LOSSLESS; return true; }
    if (uid == base + ".4.81") { comp = DICOM_IMAGE_COMPRESSION_JPEGLS_NEAR_LOSSLESS; return true; }
    const std::string jpeg = base + ".4.";
    // Exactly two digits must follow the prefix, so a UID ending in .4.100 is not mistaken for a
    // shorter number.
    if (uid.size() == jpeg.size() + 2 && uid.compare(0, jpeg.size(), jpeg) == 0 &&
        uid[jpeg.size()] >= '0' && uid[jpeg.size()] <= '9' && uid[jpeg.size() + 1] >= '0' && uid[jpeg.size() + 1] <= '9') {
        // For a UID ending in .4.57 the digits give 5 * 10 + 7 = 57, which the next line maps to
        // lossless JPEG. A number in neither list, such as 90, falls through to false and GetTS
        // reports it as DICOM_IMAGE_COMPRESSION_OTHER.
        int n = (uid[jpeg.size()] - '0') * 10 + (uid[jpeg.size() + 1] - '0');
        if (n == 57 || n == 58 || n == 65 || n == 66 || n == 70) { comp = DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS; return true; }
        if ((n >= 50 && n <= 56) || (n >= 59 && n <= 64)) { comp = DICOM_IMAGE_COMPRESSION_JPEG_LOSSY; return true; }
    }
    return false;
}

// Elements whose VR is US or SS as Pixel Representation says.
bool IsUsOrSs(uint32_t t) {
    static const uint32_t kTags[] = {0x00189810, 0x00221452, 0x00280104, 0x00280105, 0x00280106, 0x00280107, 0x00280108,
                                     0x00280109, 0x00280110, 0x00280111, 0x00280120, 0x00280121, 0x00281101, 0x00281102,
                                     0x00281103, 0x00283002, 0x00409211, 0x00409216, 0x00603004, 0x00603006};
    for (uint32_t k : kTags)
        if (k == t) return true;
    return false;
}

// Takes the text up to the first NUL or n characters, so the buffer needs no terminator, and
// strips blanks at both ends. A text of blanks alone becomes empty.
std::string TrimUID(const char *p, size_t n) {
    std::string s(p, strnlen(p, n));
    // The explicit count of 2 makes the NUL a member of the set; without it the literal would end
    // at the blank.
    size_t b = s.find_last_not_of(" \0", std::string::npos, 2);
    s.erase(b == std::string::npos ? 0 : b + 1);
    size_t a = s.find_first_not_of(' ');
    s.erase(0, a == std::string::npos ? s.size() : a);
    return s;
}

} // namespace

// What the levels of one read share. ReadSequence passes it down by copy, so a nested level can
// switch to another encoding without changing the level around it.
struct YDicomDS::LoadState {
    YDicomFile *f;
    uint16_t nFlags; // the candidate: byte order and VR bits
    bool bLoadClose;
};

// ---- transfer syntaxes -------------------------------------------------------------

int YDicomDS::GetTS(uint16_t *pnFlags, uint16_t *pnCompression, const char *pszText) {
    // With pszText the given UID is looked up, otherwise the one stored in the data set. The
    // return value is 0 only if no text was passed and the data set holds no UID; implicit VR
    // little endian without compression is then reported.
    std::string uid;
    int answer = 1;
    if (pszText) {
        uid = TrimUID(pszText, std::strlen(pszText));
    } else {
        char buf[256] = {};
        if (FindGetValue(nullptr, kTransferSyntax, buf, 0, sizeof buf, VALUE_KIND_CHAR) == 0) answer = 0;
        else uid = TrimUID(buf, sizeof buf);
    }
    uint16_t flags = 0x14, comp = DICOM_IMAGE_COMPRESSION_NONE;
    if (answer && !MapSyntax(uid, flags, comp)) {
        // a syntax not listed: the encoding is what reading found; its
        // frames are never taken as native
        flags = (m_nFlags & 0x3C) ? (m_nFlags & 0x3C) : 0x24;
        comp = DICOM_IMAGE_COMPRESSION_OTHER;
    }
    if (pnFlags) *pnFlags = flags;
    if (pnCompression) *pnCompression = comp;
    return answer;
}

int YDicomDS::SetTS(uint16_t nFlags, uint16_t nCompression) {
    // One UID is written per compression, so the exact syntax does not survive a round trip: .4.57
    // is read by GetTS as lossless JPEG and written here as .4.70. nFlags matters only without
    // compression, and an unlisted compression returns 0 with nothing changed.
    const char *uid;
    switch (nCompression) {
    case DICOM_IMAGE_COMPRESSION_NONE:
        uid = !(nFlags & DS_LITTLE_ENDIAN) ? "1.2.840.10008.1.2.2"
              : (nFlags & DS_IMPLICIT_VR)  ? "1.2.840.10008.1.2"
                                           : "1.2.840.10008.1.2.1";
        break;
    case DICOM_IMAGE_COMPRESSION_RLE: uid = "1.2.840.10008.1.2.5"; break;
    case DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS: uid = "1.2.840.10008.1.2.4.70"; break;
    case DICOM_IMAGE_COMPRESSION_JPEG_LOSSY: uid = "1.2.840.10008.1.2.4.50"; break;
    case DICOM_IMAGE_COMPRESSION_JPEGLS_LOSSLESS: uid = "1.2.840.10008.1.2.4.80"; break;
    case DICOM_IMAGE_COMPRESSION_JPEGLS_NEAR_LOSSLESS: uid = "1.2.840.10008.1.2.4.81"; break;
    default: return 0;
    }
    return FindSetValue(nullptr, kTransferSyntax, uid, static_cast<uint32_t>(std::strlen(uid)), VALUE_KIND_CHAR) ? 1 : 0;
}

// ---- the VR rule ------------------------------------------------------------------------

uint16_t YDicomDS::GetDefaultVR(DICOMELEMENT *pContext, uint32_t nTag, int bContextIsParent) {
    // The tests run from special cases to the general table, so their order matters. pContext is
    // the new element's parent if bContextIsParent is set, otherwise a sibling; the lookups below
    // start at the level of pContext and climb from there.
    if ((nTag & 0xFFFF) == 0) return VR_UL;
    if (nTag == kItem) {
        DICOMELEMENT *parent = bContextIsParent ? pContext : (pContext ? Elem(pContext->Link.pParent) : nullptr);
        if (!parent) return VR_OB; // an item with no element above it
        // Items of a sequence are OB, while a fragment of encapsulated pixel data takes the VR of
        // the pixel data element above it.
        return parent->nVR == VR_SQ || parent->nVR == 0 ? VR_OB : parent->nVR;
    }
    const uint32_t group = nTag >> 16;
    // encapsulated frames are OB whatever their depth
    if (nTag == kPixelData && !bContextIsParent && pContext && pContext->nTag == kPixelData &&
        pContext->nLength == ELEMENT_LENGTH_MAX)
        return VR_OB;
    // The mask accepts groups 0x5000 to 0x50FF, and the deciding value is looked up in the same
    // group: 0x5002200C asks 0x50022002. A value of 8 gives OB, 16 gives OW, and a missing one OW.
    if (nTag == kPixelData || ((group & 0xFF00) == 0x5000 && (nTag & 0xFFFF) == 0x200C)) {
        uint32_t bits = 0;
        const uint32_t ref = nTag == kPixelData ? 0x00280100u : (group << 16 | 0x2002);
        if (FindGetValue(pContext, ref, &bits, 0, 1, VALUE_KIND_LONG) != 1) return VR_OW;
        return bits < 9 ? VR_OB : VR_OW;
    }
    if ((group & 0xFF00) == 0x5000 && (nTag & 0xFFFF) == 0x3000) {
        uint32_t rep = 0;
        if (FindGetValue(pContext, group << 16 | 0x0103, &rep, 0, 1, VALUE_KIND_LONG) != 1) return VR_US;
        switch (rep) {
        case 1: return VR_SS;
        case 2: return VR_FL;
        case 3: return VR_FD;
        case 4: return VR_SL;
        default: return VR_US;
        }
    }
    // private creators are LO whatever the vendor rows say
    if ((group & 1) && (nTag & 0xFFFF) >= 0x0010 && (nTag & 0xFFFF) <= 0x00FF) return VR_LO;
    // Signed needs a Pixel Representation of exactly 1; a missing one means US. During a load the
    // lookup finds just what is already in the tree, at this level or one above.
    if (IsUsOrSs(nTag)) {
        uint32_t rep = 0;
        return FindGetValue(pContext, 0x00280103, &rep, 0, 1, VALUE_KIND_LONG) == 1 && rep == 1 ? VR_SS : VR_US;
    }
    // A tag without a table row, or with a row that names no VR, becomes UN.
    DICOMTAG *row = YDicomTag::Find(nTag);
    return row && row->nVR ? row->nVR : VR_UN;
}

// ---- element headers -----------------------------------------------------------------------

uint16_t YDicomDS::ReadElement(LoadState &s, uint32_t &nTag, uint16_t &nVR, uint32_t &nLength, uint32_t &nHeader,
                               bool bFragment) {
    // On success the file stands at the first byte of the value, and nHeader tells how many bytes
    // the header took, which ReadSequence needs to count the length of its level.
    YDicomFile *f = s.f;
    uint8_t b[4];
    // Failing on the first two bytes is the one normal way to run out of data, so it has its own
    // code; a failure later in the header is a read error.
    if (!f->Read(b, 2)) return DICOM_ERROR_END;
    bool little = (s.nFlags & DS_LITTLE_ENDIAN) != 0;
    bool expl = (s.nFlags & DS_EXPLICIT_VR) != 0;
    uint16_t group = little ? Le16(b) : Be16(b);
    // Group 0002 is stored as the bytes 02 00, which read as 0x0200 in big endian.
    if (!little && group == 0x0200) { // group 0002 stays little endian
        group = 2;
        little = true;
    }
    if (!f->Read(b, 2)) return DICOM_ERROR_READ;
    const uint16_t element = little ? Le16(b) : Be16(b);
    nTag = uint32_t(group) << 16 | element;
    if (group == 2) {
        // The two bytes after the tag are peeked at and given back. A known VR code there makes
        // this element explicit whatever the candidate says, so the meta group can be parsed under
        // each candidate, implicit VR included.
        if (!f->Read(b, 2) || !f->Seek(-2, 1)) return DICOM_ERROR_READ;
        expl = DicomKnownVRCode(Be16(b));
    }
    // Items and delimiters carry no VR in either form: 4 bytes of tag and 4 of length. A
    // delimiter's length is read but reported as 0, so nothing is skipped after it.
    if (nTag == kItem || nTag == kItemDelimitation || nTag == kSequenceDelimitation) {
        if (!f->Read(b, 4)) return DICOM_ERROR_READ;
        nLength = nTag == kItem ? (little ? Le32(b) : Be32(b)) : 0;
        nVR = VR_OB;
        nHeader = 8;
    } else if (expl) {
        if (!f->Read(b, 2)) return DICOM_ERROR_READ;
        // A VR is two characters and not a number, so it is read first byte high in both byte
        // orders.
        nVR = Be16(b);
        if (DicomLongFormVR(nVR)) {
            if (!f->Read(b, 4)) return DICOM_ERROR_READ; // two reserved bytes, then the length's first half
            uint8_t c[2];
            if (!f->Read(c, 2)) return DICOM_ERROR_READ;
            // The length's four bytes straddle the two reads. The header adds up to 4 for the tag,
            // 2 for the VR, 2 reserved and 4 for the length, 12 in all.
            uint8_t l[4] = {b[2], b[3], c[0], c[1]};
            nLength = little ? Le32(l) : Be32(l);
            nHeader = 12;
        } else {
            if (!f->Read(b, 2)) return DICOM_ERROR_READ;
            // A 16-bit length cannot reach ELEMENT_LENGTH_MAX, so an element in short form never
            // has undefined length.
            nLength = little ? Le16(b) : Be16(b);
            nHeader = 8;
        }
    } else {
        if (!f->Read(b, 4)) return DICOM_ERROR_READ;
        nLength = little ? Le32(b) : Be32(b);
        nVR = kNoVR;
        nHeader = 8;
    }
    // odd lengths are refused, but for a frame's fragment, whose bytes are kept whole
    if (nLength != ELEMENT_LENGTH_MAX && (nLength & 1) && !(bFragment && nTag == kItem)) return DICOM_ERROR_FORMAT;
    return DICOM_SUCCESS;
}

// ---- one level of elements ---------------------------------------------------------------------

uint16_t YDicomDS::ReadSequence(LoadState &s, DICOMELEMENT *pParent, uint32_t nParentTag, bool bDiscard,
                                uint32_t &nExpected, int nDepth) {
    // nExpected goes in as the length of this level, ELEMENT_LENGTH_MAX if undefined. On success
    // it comes out as the bytes really taken, headers and closing delimiter included, which the
    // caller adds to its own count.
    if (nDepth > kMaxDepth) return DICOM_ERROR_FORMAT;
    // An empty level must return before a header is read, since the next bytes belong to the level
    // above.
    if (nExpected == 0) return DICOM_SUCCESS;
    YDicomFile *f = s.f;
    // a discarded level has no node: the caller tells what it sits in
    const bool inPixelData = nParentTag == kPixelData;
    uint32_t consumed = 0;
    // The newest stored sibling is the context for GetDefaultVR; until there is one, the parent
    // serves.
    DICOMELEMENT *lastStored = nullptr;
    for (;;) {
        const uint32_t start = f->Tell();
        uint32_t tag = 0, length = 0, header = 0;
        uint16_t vr = 0;
        uint16_t r = ReadElement(s, tag, vr, length, header, inPixelData);
        if (r) {
            if (r != DICOM_ERROR_END) return r;
            nExpected = consumed; // the level ends at the end of the file
            return DICOM_SUCCESS;
        }
        // ReadSequence passes this code up as a failure, unlike the same code from ReadElement,
        // which ends a level normally.
        if (inPixelData && tag != kItem && tag != kSequenceDelimitation) return DICOM_ERROR_END;
        // pixel data keep the VR the file gives when encapsulated, and under
        // big endian, where 8-bit pixels stored as OW words swap back by it
        const bool fileVR = tag == kPixelData && (vr == VR_OB || vr == VR_OW) &&
                            (length == ELEMENT_LENGTH_MAX || (vr == VR_OW && !(s.nFlags & DS_LITTLE_ENDIAN)));
        if ((vr == kNoVR || tag == kItem || tag == kPixelData) && !fileVR) {
            // GetDefaultVR may read other values from this same file, so the position is kept and
            // restored; otherwise the next read would start at the wrong byte.
            const uint32_t here = f->Tell();
            vr = GetDefaultVR(lastStored ? lastStored : pParent, tag, lastStored ? 0 : 1);
            if (!f->Seek(static_cast<int32_t>(here), 0)) return DICOM_ERROR_SEEK;
        }
        if (tag == kPixelData && length == ELEMENT_LENGTH_MAX && !fileVR) vr = VR_OB; // encapsulated, implicit VR
        // The header counts before the delimiter test, so the delimiter's own 8 bytes are part of
        // what the level took.
        consumed += header;
        if (tag == kItemDelimitation || tag == kSequenceDelimitation) {
            nExpected = consumed;
            return DICOM_SUCCESS;
        }
        // an undefined-length UN is a sequence written in implicit VR little endian
        bool implicitContent = false;
        if (vr == VR_UN && length == ELEMENT_LENGTH_MAX && (s.nFlags & DS_EXPLICIT_VR)) {
            vr = VR_SQ;
            implicitContent = true;
        }
        // A node holds further elements instead of a value. Items are nodes, except items of
        // defined length inside pixel data, which are the frame fragments and keep their bytes as
        // a value.
        const bool node = vr == VR_SQ || length == ELEMENT_LENGTH_MAX || (tag == kItem && !inPixelData);
        DICOMELEMENT *el = bDiscard ? nullptr : InsertElement(pParent, 1, tag, vr, node, ELEMENT_INDEX_MAX);
        if (el && tag == kItem) el->nKey = start;
        if (node) {
            const bool discard = bDiscard || !el;
            uint32_t inner = length;
            // A defined length can be jumped over. With an undefined length the content must still
            // be parsed, without storing nodes, because only its delimiter shows where it ends.
            if (discard && length != ELEMENT_LENGTH_MAX) {
                // nothing of it is kept: step over it
                if (length > f->GetSize() - f->Tell()) return DICOM_ERROR_SEEK;
                if (!f->Seek(static_cast<int32_t>(length), 1)) return DICOM_ERROR_SEEK;
            } else {
                LoadState inside = s;
                if (implicitContent) inside.nFlags = DS_LITTLE_ENDIAN | DS_IMPLICIT_VR;
                r = ReadSequence(inside, discard ? nullptr : el, tag, discard, inner, nDepth + 1);
                if (r) return r;
            }
            consumed += inner;
        } else {
            const uint32_t at = f->Tell();
            // The length is compared with the bytes left, because the 32-bit sum of at and length
            // could wrap round for a huge length. The element is kept in the tree, so the rescue
            // rule in LoadDS can count it, while FindGetValue refuses to read its value.
            if (length > f->GetSize() - at) {
                if (el) { // the value runs past the end of the file
                    el->nLength = length;
                    el->nValuePosition = static_cast<int32_t>(at);
                    el->pValueFile = f;
                }
                return DICOM_ERROR_SEEK;
            }
            if (el) {
                el->nLength = length;
                el->nValuePosition = static_cast<int32_t>(at);
                el->pValueFile = f;
                // The file's own UID checks the candidate. If it names explicit VR little endian,
                // 0x24, while 0x14 is being tried, reading stops here and LoadDS goes on to the
                // next candidate. A syntax that is not listed passes.
                if (!pParent && tag == kTransferSyntax && length) {
                    char text[256] = {};
                    const uint32_t n = length < sizeof text - 1 ? length : sizeof text - 1;
                    if (!f->Read(text, n)) return DICOM_ERROR_READ;
                    std::string uid = TrimUID(text, n);
                    uint16_t flags, comp;
                    if (uid == kDeflated) return DICOM_ERROR_FORMAT;
                    if (MapSyntax(uid, flags, comp) && (flags & 0x3C) != (s.nFlags & 0x3C)) return DICOM_ERROR_FORMAT;
                    // The position goes back to the start of the value because the copy below
                    // reads it from there.
                    if (!f->Seek(static_cast<int32_t>(at), 0)) return DICOM_ERROR_SEEK;
                } else if (IsDirectoryOffset(tag) && length >= 4) {
                    uint8_t b[4];
                    if (!f->Read(b, 4)) return DICOM_ERROR_READ;
                    el->nKey = (m_nFlags & DS_BIG_ENDIAN) ? Be32(b) : Le32(b);
                    if (!f->Seek(static_cast<int32_t>(at), 0)) return DICOM_ERROR_SEEK;
                }
                // LoadDS closes the load file after reading in this mode, so values that are not
                // empty move to m_ValueFile in pieces: 2500 bytes go as 1024, 1024 and 452.
                if (s.bLoadClose && length) {
                    YDicomFile *vf = &m_ValueFile;
                    uint32_t to;
                    if (!TakeRoom(length, to) || !ReachValueFile(to)) return DICOM_ERROR_WRITE;
                    uint8_t piece[1024];
                    uint32_t left = length;
                    if (!vf->Seek(static_cast<int32_t>(to), 0)) return DICOM_ERROR_SEEK;
                    while (left) {
                        uint32_t n = left < sizeof piece ? left : sizeof piece;
                        if (!f->Read(piece, n)) return DICOM_ERROR_READ;
                        if (!vf->Write(piece, n)) return DICOM_ERROR_WRITE;
                        left -= n;
                    }
                    el->nValuePosition = static_cast<int32_t>(to);
                    el->pValueFile = vf;
                }
            }
            // Whichever branch ran, even for an element that was not stored, the file must stand
            // just behind the value before the next header is read.
            if (f->Tell() != at + length && !f->Seek(static_cast<int32_t>(at + length), 0)) return DICOM_ERROR_SEEK;
            consumed += length;
        }
        if (el) lastStored = el;
        // For a sequence of length 20 with one item of length 12, the item header adds 8 and the
        // inner level 12, so 20 is reached and the level ends. The test is >= because an element
        // may overrun the length its level declares.
        if (nExpected != ELEMENT_LENGTH_MAX && consumed >= nExpected) {
            nExpected = consumed;
            return DICOM_SUCCESS;
        }
    }
}

// ---- loading ------------------------------------------------------------------------------------

uint16_t YDicomDS::LoadDS(const char *pszName, uint16_t nFlags) {
    if (m_bBusy) return DICOM_ERROR_PARAMETER; // a conformance check walks the tree
    Reset(1);
    if (!pszName || !m_LoadFile.Open(pszName, DICOM_FILE_READ | DICOM_FILE_REDIRECTED | DICOM_FILE_OWNER))
        return DICOM_ERROR_OPEN;
    return LoadDS(&m_LoadFile, nFlags, 0);
}

uint16_t YDicomDS::LoadDS(YDicomFile *pFile, uint16_t nFlags, int bRequireImage) {
    // Candidate encodings are tried in turn until one reads through. With bRequireImage set, a
    // complete read is not enough: the data set must also hold pixel data and at least 11
    // elements.
    if (!pFile || m_bBusy) return DICOM_ERROR_PARAMETER;
    if (pFile != m_pLoadFile) Reset(1);
    m_pLoadFile = pFile;
    // Failures from here on leave through this, so that m_pLoadFile does not keep pointing at the
    // caller's file. Only the object's own file is closed; a caller's file stays open.
    auto fail = [&](uint16_t code) {
        Reset(0);
        if (pFile == &m_LoadFile) m_LoadFile.Close(0);
        m_pLoadFile = &m_LoadFile;
        return code;
    };

    uint8_t head[132];
    uint32_t start = 0;
    uint16_t meta;
    bool preambleRead = false;
    if (nFlags & DS_METAHEADER_PRESENT) {
        if (!pFile->Read(head, 128) || !pFile->Read(head + 128, 4)) return fail(DICOM_ERROR_READ);
        if (std::memcmp(head + 128, "DICM", 4) != 0) return fail(DICOM_ERROR_FORMAT);
        start = 132;
        meta = DS_METAHEADER_PRESENT;
        preambleRead = true;
    } else if (nFlags & DS_METAHEADER_ABSENT) {
        meta = DS_METAHEADER_ABSENT;
    } else {
        meta = DS_METAHEADER_ABSENT;
        // Without a flag the start is detected: the mark after 128 bytes puts the elements at 132,
        // a mark at the very beginning puts them at 4, and otherwise they start at 0.
        if (pFile->GetSize() - pFile->Tell() >= 132 && pFile->Read(head, 132)) {
            if (std::memcmp(head + 128, "DICM", 4) == 0) {
                meta = DS_METAHEADER_PRESENT;
                start = 132;
                std::memcpy(m_Preamble, head, DS_PREAMBLE_LENGTH);
            } else if (std::memcmp(head, "DICM", 4) == 0) {
                start = 4;
            }
        }
    }

    uint16_t candidates[3];
    int count = 0;
    if (nFlags & DS_LITTLE_ENDIAN) {
        if (nFlags & DS_IMPLICIT_VR) candidates[count++] = 0x14;
        else if (nFlags & DS_EXPLICIT_VR) candidates[count++] = 0x24;
        else candidates[count++] = 0x14, candidates[count++] = 0x24;
    } else if (nFlags & DS_BIG_ENDIAN) {
        candidates[count++] = 0x28;
    } else if (nFlags & DS_IMPLICIT_VR) {
        candidates[count++] = 0x14;
    } else if (nFlags & DS_EXPLICIT_VR) {
        candidates[count++] = 0x24, candidates[count++] = 0x28;
    } else {
        // Trying implicit VR first works because explicit headers seldom parse that way: the VR
        // "US" with length 2 is the bytes 55 53 02 00, which read as the length 0x00025355, odd
        // and therefore refused.
        candidates[count++] = 0x14, candidates[count++] = 0x24, candidates[count++] = 0x28;
    }

    const bool loadClose = (nFlags & DS_LOAD_CLOSE) != 0;
    bool accepted = false;
    for (int i = 0; i < count && !accepted; ++i) {
        Reset(0);
        // The flags must be set before reading, since ReadSequence takes the byte order of
        // directory offsets from m_nFlags.
        m_nFlags = static_cast<uint16_t>(candidates[i] | meta | (loadClose ? DS_LOAD_CLOSE : 0));
        if (!pFile->Seek(static_cast<int32_t>(start), 0)) continue;
        LoadState s{pFile, candidates[i], loadClose};
        // The outermost level has no length of its own and runs to the end of the file.
        uint32_t expected = ELEMENT_LENGTH_MAX;
        uint16_t r = ReadSequence(s, nullptr, 0, false, expected, 0);
        if (r == DICOM_SUCCESS && !bRequireImage) {
            accepted = true;
            break;
        }
        // the rescue rule: pixel data and at least 11 elements
        bool pixel = false;
        uint32_t n = 0;
        // This lets a truncated image load: pixel data running past the end make ReadSequence
        // fail, yet the elements stored so far are accepted. The walk stops once both conditions
        // are met.
        for (DICOMLINK *l = m_Tree.m_pFirst; l && !(pixel && n >= 11); l = m_Tree.GetNext(l, 0)) {
            ++n;
            if (Elem(l)->nTag == kPixelData) pixel = true;
        }
        accepted = pixel && n >= 11;
    }
    if (!accepted) return fail(DICOM_ERROR_FORMAT);
    if (meta == DS_METAHEADER_PRESENT && preambleRead) std::memcpy(m_Preamble, head, DS_PREAMBLE_LENGTH);
    // The file is closed whoever opened it, and m_pLoadFile returns to the object's own file so
    // that it does not refer to the caller's.
    if (loadClose) {
        pFile->Close(0);
        m_pLoadFile = &m_LoadFile;
    }
    RefreshKeys();
    return DICOM_SUCCESS;
}
