// The marker segments in front of the entropy-coded data of a JPEG stream,
// in the codec's fixed order, the headers of CMP streams (file, TIFF page and
// raw frame forms) and the end of a CMP stream, and the payload provider of
// fltSave (stamp and Exif body).
#include "cmp_internal.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {
namespace {

// The 28 characters and the closing NUL fill the array exactly, and the NUL goes into the stream
// too. CmpWriteJpegHeader uses the literal lengths 29 and 31 for it, so a longer or shorter text
// needs all three numbers changed.
constexpr char kSignature[29] = "Yorl Vexamir Labs Inc. V1.01";

// High byte first, the order of JPEG segments. Bits above the low 16 are dropped, so 0x12345 is
// stored as 23 45; callers check the range where it matters.
void Be16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
// Low byte first, as the CMP headers store their numbers.
void Le16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Le32(uint8_t *p, uint32_t v) {
    Le16(p, v);
    Le16(p + 2, v >> 16);
}

// Writes the marker and the length field only. nLength counts its own two bytes but not the
// marker, so the caller must follow with exactly nLength - 2 bytes: the restart segment passes 4
// and then writes 2.
int Segment(YorlCmpThreadData &t, int nMarker, int32_t nLength) {
    uint8_t h[4] = {0xFF, static_cast<uint8_t>(nMarker), 0, 0};
    Be16(h + 2, static_cast<uint32_t>(nLength));
    return CmpOutWrite(t, h, 4);
}

// Component count of a sampling row for the header writers; 0 for others.
int ComponentsOfRow(int nRow) {
    // Rows 6, 7, 13 and negative numbers fall through to 0, which the header writers turn into
    // kErrFormatNumber.
    if (nRow == 0 || (nRow >= 8 && nRow <= 11)) return 1;
    if ((nRow >= 1 && nRow <= 5) || nRow == 12) return 3;
    return 0;
}

const YorlCommentTable *Comments(const CmpCodecParams &p) { return static_cast<const YorlCommentTable *>(p.pComments); }

// Densities in dots per inch for the CMP headers.
void DensitiesDpi(const CmpCodecParams &p, int32_t *pX, int32_t *pY) {
    *pX = *pY = 0;
    // Unit 1 is already per inch. Unit 2 is per centimetre and is multiplied by 2.54 with
    // rounding: 118 gives (29972 + 50) / 100 = 300. Other units leave both densities at 0.
    if (p.nDensityUnit == 1) {
        *pX = p.nXDensity;
        *pY = p.nYDensity;
    } else if (p.nDensityUnit == 2) {
        *pX = (p.nXDensity * 254 + 50) / 100;
        *pY = (p.nYDensity * 254 + 50) / 100;
    }
}

// The sampling row picks the low bits and line halving adds the top bit independently, so row 2
// gives 0x20 and, when halved, 0xA0. File, page and raw headers get the same byte for the same
// parameters.
uint8_t ColourByte(const CmpCodecParams &p, bool bPage) {
    uint8_t c;
    switch (p.nSamplingRow) {
    case 0: c = 0x60; break;
    case 2: c = 0x20; break;
    case 3: c = 0x10; break;
    default: c = 0x00; break;
    }
    (void)bPage;
    if (p.bLineHalved) c |= 0x80;
    return c;
}

// Asks the provider for a stamp block; length 0 when there is none.
int StampPayload(const CmpCodecParams &p, uint8_t **ppData, int32_t *pnLength) {
    *ppData = nullptr;
    *pnLength = 0;
    // On success with a nonzero length the caller owns *ppData and must release it with free. A
    // stream without a provider simply has no stamp.
    if (!p.pfnPayload) return kCmpOk;
    // 224 is 0xE0, the marker code by which CmpSavePayload recognises a stamp request.
    const int status = p.pfnPayload(224, pnLength, ppData);
    // A block begins with width, height and bits per pixel, one byte each, so fewer than 3 bytes
    // cannot describe a stamp. Such a block is dropped here, which lets callers test the length
    // alone.
    if (status != kCmpOk || *pnLength < 3 || !*ppData) {
        std::free(*ppData);
        *ppData = nullptr;
        *pnLength = 0;
    }
    // A provider error still reaches the caller, while a merely unusable block comes back as
    // kCmpOk with length 0.
    return status;
}

} // namespace

// Optional content that is absent, such as an Exif body or a description, writes nothing and
// counts as success, as does a marker code not handled here. Settings are read from t.params, not
// from the p that the header writers receive.
int CmpWriteAppSegment(YorlCmpThreadData &t, int nMarker) {
    CmpCodecParams &p = t.params;
    if (nMarker == 0xE0 && (p.uFlags & kFlagMotion)) {
        int status = Segment(t, 0xE0, 16);
        if (status != kCmpOk) return status;
        // Taken between the segment header and its body, so it addresses b[6]: behind the four tag
        // letters, the field byte and one zero byte. The eight bytes from there on go out as
        // zeros.
        t.enc.nFieldSizePosition = CmpOutPosition(t) + 6;
        uint8_t b[14] = {'A', 'V', 'I', '1', 0, 0};
        // 1 and 2 name the field and 0 means neither; if both flags are set, field 1 wins.
        b[4] = (p.uFlags & kFlagField1) ? 1 : (p.uFlags & kFlagField2) ? 2 : 0;
        return CmpOutWrite(t, b, 14);
    }
    if (nMarker == 0xE0) {
        uint8_t *stamp = nullptr;
        int32_t n = 0;
        // The stamp is fetched before anything is written, so a provider error leaves no
        // half-finished segment behind.
        int status = StampPayload(p, &stamp, &n);
        if (status != kCmpOk) return status;
        // The defaults stand for JFIF version 1.0 at 72 by 72 dots per inch, with no thumbnail
        // inside this segment.
        uint8_t b[14] = {'J', 'F', 'I', 'F', 0, 1, 0, 1, 0, 72, 0, 72, 0, 0};
        // Unit and densities are replaced together or not at all, so a density that is zero,
        // negative or too big for 16 bits cannot leave its unit next to the default 72.
        if (p.nDensityUnit >= 0 && p.nDensityUnit <= 2 && p.nXDensity > 0 && p.nYDensity > 0 &&
            p.nXDensity <= 0xFFFF && p.nYDensity <= 0xFFFF) {
            b[7] = static_cast<uint8_t>(p.nDensityUnit);
            Be16(b + 8, static_cast<uint32_t>(p.nXDensity));
            Be16(b + 10, static_cast<uint32_t>(p.nYDensity));
        }
        status = Segment(t, 0xE0, 16);
        if (status == kCmpOk) status = CmpOutWrite(t, b, 14);
        // The first three stamp bytes move into the extension header, so n - 3 bytes of palette
        // and pixels remain; 10 adds the length field and the 8 bytes of x. An 8-bit stamp of 64
        // by 48 has n = 3 + 768 + 3072 = 3843 and a segment length of 3850. A stamp that would
        // exceed 65535 is left out without an error.
        if (status == kCmpOk && n > 3 && n - 3 + 10 <= 0xFFFF) {
            // JFXX code 0x13 announces three bytes per pixel and 0x11 a 768-byte palette followed
            // by one byte per pixel, which is the layout the stamp block already has behind its
            // first three bytes.
            const uint8_t x[8] = {'J', 'F', 'X', 'X', 0, static_cast<uint8_t>(stamp[2] == 24 ? 0x13 : 0x11), stamp[0],
                                  stamp[1]};
            status = Segment(t, 0xE0, n - 3 + 10);
            if (status == kCmpOk) status = CmpOutWrite(t, x, 8);
            if (status == kCmpOk) status = CmpOutWrite(t, stamp + 3, n - 3);
        }
        // Reached with or without an error, as the writes above only pass their status along.
        std::free(stamp);
        return status;
    }
    if (nMarker == 0xE1) {
        uint8_t *body = nullptr;
        int32_t n = 0;
        int status = p.pfnPayload ? p.pfnPayload(225, &n, &body) : kCmpOk;
        if (status == kCmpOk && body && n > 0) {
            // The 8 extra bytes are the length field and the 6-byte identifier, so a body of up to
            // 65527 bytes fits. CmpSavePayload refuses longer ones with the same status.
            if (n + 8 > 0xFFFF) status = -141;
            if (status == kCmpOk) status = Segment(t, 0xE1, n + 8);
            const uint8_t id[6] = {'E', 'x', 'i', 'f', 0, 0};
            if (status == kCmpOk) status = CmpOutWrite(t, id, 6);
            if (status == kCmpOk) status = CmpOutWrite(t, body, n);
        }
        // The body belongs to this function once the provider returns, even when it was too long
        // or a write failed.
        std::free(body);
        return status;
    }
    if (nMarker == 0xFE) {
        const YorlCommentTable *c = Comments(p);
        // A missing table, a missing text and a text of size 0 all mean that no comment segment is
        // written.
        if (!c || !c->pComments[CMNT_SZDESC] || c->nCommentSizes[CMNT_SZDESC] == 0) return kCmpOk;
        uint32_t m = c->nCommentSizes[CMNT_SZDESC];
        // The length field counts itself, so 65535 - 2 bytes of text are the most one segment can
        // hold. A longer description is cut, not refused.
        if (m > 65533) m = 65533;
        const int status = Segment(t, 0xFE, static_cast<int32_t>(m) + 2);
        return status != kCmpOk ? status : CmpOutWrite(t, c->pComments[CMNT_SZDESC], static_cast<int32_t>(m));
    }
    return kCmpOk;
}

// Needs t.enc.nFrameComponents and t.enc.aQuantSlot, so the quantisation tables must have been
// numbered before this call.
int CmpWriteFrameHeader(YorlCmpThreadData &t) {
    const CmpCodecParams &p = t.params;
    const int precision = p.nColourKind == 6 ? 12 : p.nColourKind == 7 ? 16 : 8;
    // A single field of a motion picture is a frame of its own with the height of that field;
    // otherwise the frame states the full picture height.
    const int32_t height = (p.uFlags & kFlagMotion) && (p.uFlags & (kFlagField1 | kFlagField2)) ? p.nHeight
                                                                                                 : p.nFullHeight;
    const int n = t.enc.nFrameComponents;
    if (8 + 3 * n > 92) return kErrFormat;
    uint8_t b[92];
    b[0] = static_cast<uint8_t>(precision);
    Be16(b + 1, static_cast<uint32_t>(height));
    Be16(b + 3, static_cast<uint32_t>(p.nWidth));
    b[5] = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i) {
        // Component numbers start at 1. CmpWriteScanHeader writes s.c[k] + 1 for the same
        // component, and a decoder matches the two, so both must change together.
        b[6 + 3 * i] = static_cast<uint8_t>(i + 1);
        // Horizontal factor in the high four bits, vertical in the low four: 2 by 1 becomes 0x21.
        b[7 + 3 * i] = static_cast<uint8_t>(p.nHFactor[i] << 4 | p.nVFactor[i]);
        b[8 + 3 * i] = static_cast<uint8_t>(t.enc.aQuantSlot[i]);
    }
    // The order of the tests decides. Progressive comes first unless the multi-scan flag is set
    // too, and lossless is tested before the sample depth, so a 16-bit lossless frame gets 0xC3
    // and not 0xC1. Plain 8-bit frames keep 0xC0.
    int marker = 0xC0;
    if ((p.uFlags & kFlagProgressive) && !(p.uFlags & kFlagMultiScan)) marker = 0xC2;
    else if (p.uFlags & kFlagLossless) marker = 0xC3;
    else if (precision > 8) marker = 0xC1;
    // For three components the length field says 17 and 15 bytes follow, since two of the 17 are
    // the field itself.
    const int status = Segment(t, marker, 8 + 3 * n);
    return status != kCmpOk ? status : CmpOutWrite(t, b, 6 + 3 * n);
}

// Besides writing the tables this fills t.enc.aDcSlot and t.enc.aAcSlot, which CmpWriteScanHeader
// puts into the stream, so it has to run before the scan header of the same scan.
int CmpWriteHuffmanTables(YorlCmpThreadData &t, const CmpScanEntry &s) {
    const CmpCodecParams &p = t.params;
    // Such a scan sends plain correction bits and uses no table. Lossless scans have nSe 0 as
    // well, hence the extra test that keeps them out of this exit.
    if (s.nSe == 0 && s.nAh != 0 && !(p.uFlags & kFlagLossless)) return kCmpOk; // DC refinement
    const bool progressive = (p.uFlags & kFlagProgressive) != 0;
    const bool lossless = (p.uFlags & kFlagLossless) != 0;
    // A progressive scan starting at coefficient 0 needs DC tables, and one with a nonzero nSe
    // needs AC tables; a band from 1 to 5 takes only AC. Sequential scans take both kinds, and
    // lossless scans code differences with DC tables alone.
    const bool takeDc = !progressive || s.nSs == 0;
    const bool takeAc = !lossless && (!progressive || s.nSe != 0);
    void *dc[4] = {}, *ac[4] = {};
    int32_t dcSlot[4] = {}, acSlot[4] = {};
    int32_t nDc = 0, nAc = 0;
    const int ns = s.nComponents;
    for (int k = 0; k < ns; ++k) {
        // From here on the arrays are indexed by position in the scan, not by component number;
        // s.c[k] translates between the two.
        dc[k] = p.pDcTable[s.c[k]];
        ac[k] = p.pAcTable[s.c[k]];
    }
    if (takeDc) {
        nDc = ns;
        // The count goes in as the number of components and comes back as the number of different
        // tables. dcSlot[k] is the position of the first component with the same table, so
        // dcSlot[k] == k marks a first use.
        const int status = CmpDistinctTables(&nDc, 1, dc, dcSlot);
        if (status != kCmpOk) return status;
    }
    if (takeAc) {
        nAc = ns;
        const int status = CmpDistinctTables(&nAc, 2, ac, acSlot);
        if (status != kCmpOk) return status;
    }
    // JPEG has four table numbers for each of the two classes.
    if (nDc > 4) return kErrDcTable;
    if (nAc > 4) return kErrAcTable;
    // numbers in order of first use; every component gets its table's number
    int32_t number[4] = {};
    int32_t next = 0;
    for (int k = 0; k < ns && takeDc; ++k) {
        // A shared table refers back to an earlier position whose number is already set. Slots 0,
        // 1, 1 give numbers 0, 1, 1, and slots 0, 0, 2 give 0, 0, 1, so the numbers have no gaps.
        number[k] = dcSlot[k] == k ? next++ : number[dcSlot[k]];
        t.enc.aDcSlot[s.c[k]] = number[k];
    }
    int32_t acNumber[4] = {};
    next = 0;
    for (int k = 0; k < ns && takeAc; ++k) {
        acNumber[k] = acSlot[k] == k ? next++ : acNumber[acSlot[k]];
        t.enc.aAcSlot[s.c[k]] = acNumber[k];
    }
    // This exit comes after the numbering on purpose: the scan header still needs the table
    // numbers when the tables themselves are left out.
    if (p.uFlags & kFlagNoHuffman) return kCmpOk;
    if (nDc + nAc == 0) return kCmpOk;
    // Starts with the length field; each distinct table adds one byte for class and number plus
    // its own size. Two DC tables of 28 bytes and two AC tables of 178 make 2 + 2 * 29 + 2 * 179 =
    // 418.
    int32_t length = 2;
    for (int k = 0; k < ns; ++k) {
        int32_t size;
        if (takeDc && dcSlot[k] == k && CmpTableSize(1, dc[k], &size) == kCmpOk) length += 1 + size;
        if (takeAc && acSlot[k] == k && CmpTableSize(2, ac[k], &size) == kCmpOk) length += 1 + size;
    }
    int status = Segment(t, 0xC4, length);
    // Pass 0 writes the DC tables and pass 1 the AC tables, all inside the one segment whose
    // length was summed above. Both loops must select the same tables, or the length field would
    // not match the bytes.
    for (int pass = 0; pass < 2 && status == kCmpOk; ++pass) {
        if (pass == 0 ? !takeDc : !takeAc) continue;
        for (int k = 0; k < ns && status == kCmpOk; ++k) {
            if ((pass == 0 ? dcSlot[k] : acSlot[k]) != k) continue;
            const uint8_t *table = static_cast<const uint8_t *>(pass == 0 ? dc[k] : ac[k]);
            int32_t size;
            CmpTableSize(pass + 1, table, &size);
            // The high four bits hold the class, 0 for DC and 1 for AC, so AC table 1 is announced
            // as 0x11.
            const uint8_t head = static_cast<uint8_t>(pass == 0 ? number[k] : 16 + acNumber[k]);
            status = CmpOutWrite(t, &head, 1);
            if (status == kCmpOk) status = CmpOutWrite(t, table, size);
        }
    }
    return status;
}

// Takes the table numbers from t.enc as CmpWriteHuffmanTables left them for this scan.
int CmpWriteScanHeader(YorlCmpThreadData &t, const CmpScanEntry &s) {
    const int ns = s.nComponents;
    if (6 + 2 * ns > 92) return kErrFormat;
    uint8_t b[16];
    b[0] = static_cast<uint8_t>(ns);
    for (int k = 0; k < ns; ++k) {
        b[1 + 2 * k] = static_cast<uint8_t>(s.c[k] + 1);
        b[2 + 2 * k] = static_cast<uint8_t>(t.enc.aDcSlot[s.c[k]] << 4 | t.enc.aAcSlot[s.c[k]]);
    }
    // In a lossless scan this byte carries the predictor number instead of a first coefficient;
    // FirstScan stores it in nSs for that reason.
    b[1 + 2 * ns] = static_cast<uint8_t>(s.nSs);
    b[2 + 2 * ns] = static_cast<uint8_t>(s.nSe);
    b[3 + 2 * ns] = static_cast<uint8_t>(s.nAh << 4 | s.nAl);
    const int status = Segment(t, 0xDA, 6 + 2 * ns);
    return status != kCmpOk ? status : CmpOutWrite(t, b, 4 + 2 * ns);
}

namespace {

// The quantisation segment: one table per distinct stored table, 16-bit
// entries only where a 12-bit frame needs them.
int WriteQuantTables(YorlCmpThreadData &t) {
    const CmpCodecParams &p = t.params;
    const int n = t.enc.nFrameComponents;
    void *tables[4] = {};
    // The table pointers are copied so that they can be compared; components may share one.
    for (int i = 0; i < n; ++i) tables[i] = p.pQuant[i];
    int32_t count = n, slots[4];
    int status = CmpDistinctTables(&count, 0, tables, slots);
    if (status != kCmpOk) return status;
    int32_t number[4], next = 0, length = 2;
    bool wide[4] = {};
    for (int i = 0; i < n; ++i) {
        // A component whose table was seen before takes over that number and adds nothing to the
        // segment length.
        if (slots[i] != i) {
            number[i] = number[slots[i]];
            continue;
        }
        number[i] = next++;
        const int32_t *q = p.pQuant[i];
        // One entry above 255 makes the whole table 16-bit, because the format states the width
        // once per table. That is 1 + 128 bytes instead of 1 + 64, and two narrow tables give a
        // length of 2 + 65 + 65 = 132.
        for (int k = 0; k < 64; ++k) wide[i] = wide[i] || q[k] > 255;
        length += wide[i] ? 129 : 65;
    }
    // Kept for CmpWriteFrameHeader, which names the table of each component.
    for (int i = 0; i < n; ++i) t.enc.aQuantSlot[i] = number[i];
    status = Segment(t, 0xDB, length);
    for (int i = 0; i < n && status == kCmpOk; ++i) {
        if (slots[i] != i) continue;
        uint8_t b[129];
        const int32_t *q = p.pQuant[i];
        // High four bits give the entry width, 1 for 16-bit, and the low four the table number.
        b[0] = static_cast<uint8_t>((wide[i] ? 0x10 : 0) | number[i]);
        for (int k = 0; k < 64; ++k) {
            // Entries beyond 16 bits are limited to 65535 so that they do not wrap to a small
            // step.
            const uint32_t v = static_cast<uint32_t>(q[k] > 65535 ? 65535 : q[k]);
            if (wide[i]) Be16(b + 1 + 2 * k, v);
            else b[1 + k] = static_cast<uint8_t>(v);
        }
        status = CmpOutWrite(t, b, wide[i] ? 129 : 65);
    }
    return status;
}

// A scan script supplies its first entry. Without one, a single scan over all components is made
// up, which is why nFrameComponents must be set before this call; the shift fields nAh and nAl
// stay 0.
CmpScanEntry FirstScan(const YorlCmpThreadData &t) {
    if (t.enc.nScans > 0) return t.enc.aScript[0];
    CmpScanEntry s{};
    s.nComponents = t.enc.nFrameComponents;
    for (int i = 0; i < s.nComponents; ++i) s.c[i] = i;
    if (t.params.uFlags & kFlagLossless) {
        s.nSs = t.enc.nPredictor;
        s.nSe = 0;
    } else {
        s.nSe = 63;
    }
    return s;
}

} // namespace

// The flags tested here come from p, while the segment writers read t.params, so both must hold
// the same settings on entry. After the first error nothing more is written.
int CmpWriteJpegHeader(YorlCmpThreadData &t, CmpCodecParams &p) {
    const int n = ComponentsOfRow(p.nSamplingRow);
    if (!n) return kErrFormatNumber;
    // WriteQuantTables, FirstScan and CmpWriteFrameHeader all take the component count from here.
    t.enc.nFrameComponents = n;
    const uint8_t soi[2] = {0xFF, 0xD8};
    int status = CmpOutWrite(t, soi, 2);
    // The flag suppresses the application segments and the signature comment only; tables and the
    // user's description still follow.
    if (status == kCmpOk && !(p.uFlags & kFlagNoSegments)) {
        if (p.uFlags & kFlagExif) {
            status = CmpWriteAppSegment(t, 0xE1);
        } else {
            status = CmpWriteAppSegment(t, 0xE0);
            if (status == kCmpOk && !(p.uFlags & kFlagMotion)) {
                status = Segment(t, 0xFE, 31);
                if (status == kCmpOk) status = CmpOutWrite(t, kSignature, 29);
            }
        }
    }
    // Field streams get the restart segment even when no interval was requested. The value written
    // is the encoder's nRestart, not p.nRestartInterval.
    if (status == kCmpOk && (p.nRestartInterval || (p.uFlags & (kFlagField1 | kFlagField2)))) {
        uint8_t b[2];
        Be16(b, static_cast<uint32_t>(t.enc.nRestart));
        status = Segment(t, 0xDD, 4);
        if (status == kCmpOk) status = CmpOutWrite(t, b, 2);
    }
    // Lossless frames have no quantisation, so they carry no such tables.
    if (status == kCmpOk && !(p.uFlags & kFlagLossless)) status = WriteQuantTables(t);
    if (status == kCmpOk && !(p.uFlags & kFlagExif)) status = CmpWriteAppSegment(t, 0xFE);
    const CmpScanEntry s = FirstScan(t);
    if (status == kCmpOk) status = CmpWriteHuffmanTables(t, s);
    if (status == kCmpOk) status = CmpWriteFrameHeader(t);
    if (status == kCmpOk) status = CmpWriteScanHeader(t, s);
    return status;
}

// Writes the JPEG segments that go inside a progressive CMP stream: description, Huffman tables,
// frame and scan header, without a start marker or quantisation tables. CmpFinishStream closes the
// section with an end marker.
int CmpWriteTableSection(YorlCmpThreadData &t, CmpCodecParams &p) {
    // Narrower than ComponentsOfRow, which also accepts rows 8 to 12.
    if (p.nSamplingRow < 0 || p.nSamplingRow > 5) return kErrFormatNumber;
    const int n = ComponentsOfRow(p.nSamplingRow);
    if (!n) return kErrFormatNumber;
    t.enc.nFrameComponents = n;
    // No quantisation segment assigns numbers here, so each component simply names its own index.
    for (int i = 0; i < n; ++i) t.enc.aQuantSlot[i] = i;
    int status = CmpWriteAppSegment(t, 0xFE);
    const CmpScanEntry s = FirstScan(t);
    if (status == kCmpOk) status = CmpWriteHuffmanTables(t, s);
    if (status == kCmpOk) status = CmpWriteFrameHeader(t);
    if (status == kCmpOk) status = CmpWriteScanHeader(t, s);
    return status;
}

int CmpWriteEndOfImage(YorlCmpThreadData &t) {
    // The last partial byte of coded bits has to be out before the end marker, or it would land
    // behind it.
    int status = CmpBitFlush(t);
    const uint8_t eoi[2] = {0xFF, 0xD9};
    if (status == kCmpOk) status = CmpOutWrite(t, eoi, 2);
    if (status == kCmpOk) status = CmpOutCommit(t);
    return status;
}

// Layout: 24 fixed bytes, 22 more for progressive streams, then the stamp, then the coded data.
int CmpWriteFileHeader(YorlCmpThreadData &t, CmpCodecParams &p) {
    const bool progressive = (p.uFlags & kFlagProgressive) != 0;
    uint8_t h[24] = {};
    std::memcpy(h, progressive ? "Yorl" : "YORL", 4);
    // A line-halved picture of 101 rows has an nHeight of 51. The progressive form states 101, the
    // other form states the 51 rows that are coded.
    const int32_t height = progressive && p.bLineHalved ? p.nFullHeight : p.nHeight;
    Le16(h + 16, static_cast<uint32_t>(p.nWidth));
    Le16(h + 18, static_cast<uint32_t>(height));
    h[6] = ColourByte(p, false);
    h[20] = p.nSamplingRow == 0 ? 8 : 24;
    h[21] = 0x20;
    Le16(h + 22, static_cast<uint32_t>(p.nQuality));
    int32_t xd, yd;
    DensitiesDpi(p, &xd, &yd);
    Le16(h + 7, static_cast<uint32_t>(xd));
    Le16(h + 9, static_cast<uint32_t>(yd));
    uint8_t *stamp = nullptr;
    int32_t n = 0;
    int status = StampPayload(p, &stamp, &n);
    if (status != kCmpOk) return status;
    if (n) h[5] |= 0x10;
    status = CmpOutWrite(t, h, 24);
    uint8_t e[22] = {};
    if (status == kCmpOk && progressive) {
        if (p.nPasses != 0) {
            e[0] |= 0x08;
            // Set in both places because the segment writers read t.params while CmpFinishStream
            // tests the parameters it is given.
            p.uFlags |= kFlagTableSection;
            t.params.uFlags |= kFlagTableSection;
        }
        if (p.nPasses != 1) e[0] |= 0x04;
        // Where the coded data begins: 24 + 22 = 46 header bytes plus the stamp, so a stamp of
        // 3843 bytes gives 3889.
        Le32(e + 10, static_cast<uint32_t>(46 + n));
        status = CmpOutWrite(t, e, 22);
    }
    if (status == kCmpOk && n) status = CmpOutWrite(t, stamp, n);
    std::free(stamp);
    if (status != kCmpOk) return status;
    // The headers go to the sink while no scramble range is set; the position read next is then
    // the first byte behind them.
    status = CmpOutCommit(t);
    if (status != kCmpOk) return status;
    // everything from here on is stored scrambled
    t.nScrambleStart = CmpOutPosition(t);
    // The length is not known yet, so the range stays open towards the end.
    t.nScrambleLength = -1;
    // Comes after the range is opened, so the section is scrambled together with the coded data.
    if (progressive && (e[0] & 0x08)) status = CmpWriteTableSection(t, p);
    return status;
}

int CmpWritePageHeader(YorlCmpThreadData &t, CmpCodecParams &p) {
    uint8_t *stamp = nullptr;
    int32_t n = 0;
    int status = StampPayload(p, &stamp, &n);
    if (status != kCmpOk) return status;
    uint8_t h[14] = {};
    // The page header starts with its own size, 14, and ends with the distance from its start to
    // the coded data, which is 14 plus the stamp.
    Le32(h, 14);
    if (n) h[4] = 0x10;
    h[5] = ColourByte(p, true);
    if (p.uFlags & kFlagProgressive) {
        // The same two bits as in the progressive extension of the file header, stored here in
        // h[6], which stays 0 for other pages.
        if (p.nPasses != 0) {
            h[6] |= 0x08;
            p.uFlags |= kFlagTableSection;
            t.params.uFlags |= kFlagTableSection;
        }
        if (p.nPasses != 1) h[6] |= 0x04;
    }
    Le16(h + 8, static_cast<uint32_t>(p.nQuality));
    Le32(h + 10, static_cast<uint32_t>(14 + n));
    status = CmpOutWrite(t, h, 14);
    if (status == kCmpOk && n) status = CmpOutWrite(t, stamp, n);
    std::free(stamp);
    if (status == kCmpOk) status = CmpOutCommit(t);
    if (status != kCmpOk) return status;
    t.nScrambleStart = CmpOutPosition(t);
    t.nScrambleLength = -1;
    if (h[6] & 0x08) status = CmpWriteTableSection(t, p);
    return status;
}

// The first four bytes stay zero here; for motion streams CmpFinishStream later puts the stream
// length there.
int CmpWriteRawHeader(YorlCmpThreadData &t, CmpCodecParams &p) {
    uint8_t h[8] = {};
    h[4] = static_cast<uint8_t>(p.nFieldOrder + ((p.uFlags & kFlagField1) ? 0x02 : 0) +
                                ((p.uFlags & kFlagField2) ? 0x04 : 0));
    h[5] = ColourByte(p, false);
    Le16(h + 6, static_cast<uint32_t>(p.nQuality));
    int status = CmpOutWrite(t, h, 8);
    if (status == kCmpOk) status = CmpOutCommit(t);
    t.nScrambleStart = CmpOutPosition(t);
    t.nScrambleLength = -1;
    return status;
}

int CmpFinishStream(YorlCmpThreadData &t, CmpCodecParams &p) {
    int status = kCmpOk;
    if (p.uFlags & kFlagTableSection) status = CmpWriteEndOfImage(t);
    // Does the flushing for streams without a table section, whose end CmpWriteEndOfImage did not
    // handle.
    if (status == kCmpOk) status = CmpBitFlush(t);
    if (status == kCmpOk) status = CmpOutCommit(t);
    if (status == kCmpOk && (p.uFlags & kFlagMotion)) {
        uint8_t b[4];
        // Must come after the commit, when the position equals the total length. It replaces the
        // zeros that CmpWriteRawHeader left at offset 0.
        Le32(b, static_cast<uint32_t>(CmpOutPosition(t)));
        status = CmpOutWriteAt(t, 0, b, 4);
    }
    return status;
}

// Weak: the Exif body comes with the Exif writer; without it no segment.
__attribute__((weak)) int CmpExifBody(YorlCmpThreadData &, uint8_t **ppData, int32_t *pnLength) {
    *ppData = nullptr;
    *pnLength = 0;
    return kCmpOk;
}

// Hands out a malloc block that the segment and header writers free. Length 0 with kCmpOk means
// there is nothing to write, also for codes other than the two known here.
int CmpSavePayload(int nCode, int32_t *pnLength, uint8_t **ppData) {
    *pnLength = 0;
    *ppData = nullptr;
    YorlCmpThreadData *t = CmpThread();
    if (!t) return kErrNoMemory;
    if ((nCode & 0xFF) == 0xE1) {
        int status = CmpExifBody(*t, ppData, pnLength);
        // The identifier and length field need 8 bytes, so 65527 is the longest body that fits a
        // segment.
        if (status == kCmpOk && *pnLength >= 65528) status = -141;
        if (status != kCmpOk) {
            std::free(*ppData);
            *ppData = nullptr;
            *pnLength = 0;
        }
        return status;
    }
    if ((nCode & 0xFF) != 0xE0) return kCmpOk;
    struct_YORL_Bitmap *b = t->pStampBitmap;
    if (!b || b->nWidth <= 0 || b->nHeight <= 0 || (b->nBitsPerPixel != 8 && b->nBitsPerPixel != 24)) return kCmpOk;
    const int32_t w = b->nWidth, h = b->nHeight, bits = b->nBitsPerPixel;
    // A 24-bit stamp of 100 by 80 takes 3 + 24000 = 24003 bytes. The limit of 65000 leaves room
    // for the extension header within one segment.
    const int64_t size = 3 + (bits == 8 ? 768 : 0) + static_cast<int64_t>(bits / 8) * w * h;
    if (w > 255 || h > 255 || size > 65000) return kCmpOk; // a stamp's sides are one byte each
    auto *blk = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(size)));
    if (!blk) return kErrNoMemory;
    blk[0] = static_cast<uint8_t>(w);
    blk[1] = static_cast<uint8_t>(h);
    blk[2] = static_cast<uint8_t>(bits);
    uint8_t *d = blk + 3;
    if (bits == 8) {
        RGBQUAD pal[256] = {};
        // Without a palette, or for entries it does not supply, the zeroed colours stand, which is
        // black.
        if (b->hPalette) Y_GetPaletteEntries(b->hPalette, 0, 256, pal);
        for (int i = 0; i < 256; ++i) {
            *d++ = pal[i].rgbRed;
            *d++ = pal[i].rgbGreen;
            *d++ = pal[i].rgbBlue;
        }
    }
    Y_AccessBitmap(b);
    int status = YX_OK;
    const int32_t rowBytes = bits / 8 * w;
    for (int32_t y = 0; y < h && status == YX_OK; ++y) {
        // The block holds rows from the top down, so a bottom-left bitmap of 48 rows is read from
        // stored row 47 to 0.
        const int32_t stored = b->nViewPerspective == BOTTOM_LEFT ? h - 1 - y : y;
        const int got = Y_GetBitmapRow(b, d + static_cast<size_t>(y) * rowBytes, stored, static_cast<uint32_t>(rowBytes));
        if (got < 0) status = got;
    }
    Y_ReleaseBitmap(b);
    if (status < 0) {
        std::free(blk);
        return kCmpOk; // no stamp rather than a failed save
    }
    *ppData = blk;
    *pnLength = static_cast<int32_t>(size);
    return kCmpOk;
}

} // namespace yx::cmp
