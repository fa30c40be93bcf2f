// The JPEG marker reader: finds the start of the image and walks the
// segments up to the first scan, filling the parameter record. Every length
// and count comes from the file and is checked before it is used.
#include "cmp_internal.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {
namespace {

// Reads the two-byte big-endian segment length, which counts itself, and returns only what
// follows. Bytes 00 43 give 67, so *pn becomes 65, the size of one 8-bit quantization table with
// its selector byte.
int ReadLength(YorlCmpThreadData &t, int32_t *pn) {
    uint8_t b[2];
    int status = CmpReaderRead(t, b, 2);
    if (status != kCmpOk) return status;
    const int32_t N = b[0] << 8 | b[1];
    // Refusing values below 2 keeps *pn from going negative, which the callers rely on when they
    // allocate or skip by it.
    if (N < 2) return kErrFormat;
    *pn = N - 2;
    return kCmpOk;
}

// Scans from the current position for 0xFF followed by a byte in first..last
// within nLimit bytes; leaves the reader on the 0xFF.
int ScanFor(YorlCmpThreadData &t, int first, int last, int32_t nLimit) {
    // The start position is kept because the match is noticed one byte late. At index i the reader
    // stands at start + i + 1 while the 0xFF lies at start + i - 1. If the reader is already on a
    // marker, the match comes at i = 1 and the seek returns to start itself.
    const int32_t start = CmpReaderPosition(t);
    // No byte equals -1, so the first byte read can open a marker but not complete one.
    int prev = -1;
    for (int32_t i = 0; i < nLimit; ++i) {
        uint8_t b;
        if (CmpReaderRead(t, &b, 1) != kCmpOk) return kErrFormat;
        if (prev == 0xFF && b >= first && b <= last) return CmpReaderSeek(t, start + i - 1, 0);
        prev = b;
    }
    return kErrFormat;
}

// Resynchronises on the next marker. The range leaves out FF 00, which is a stuffed data byte, and
// FF FF, which is fill. A zero or negative search limit falls back to 4000 bytes here, since a
// negative one has a meaning only for the backward search in FindSoi.
int NextMarker(YorlCmpThreadData &t, const CmpCodecParams &p) {
    return ScanFor(t, 0xC0, 0xFE, p.nSearchLimit > 0 ? p.nSearchLimit : 4000);
}

// Only the file's bytes are folded to upper case, so s has to be passed in capitals. The caller
// must have at least n bytes at b.
bool SameLetters(const uint8_t *b, const char *s, int n) {
    for (int i = 0; i < n; ++i) {
        int c = b[i];
        if (c >= 'a' && c <= 'z') c -= 32;
        if (c != s[i]) return false;
    }
    return true;
}

int CallSegment(const CmpCodecParams &p, int nCode, int32_t nLength, uint8_t *pData) {
    // The callback gets the address of this local copy. If it moves the pointer, the caller's own
    // pointer stays valid for the free that follows.
    uint8_t *d = pData;
    return p.pfnSegment(nCode, nLength, &d);
}

// ---- application segments ------------------------------------------------------------
int ReadJfif(YorlCmpThreadData &t, CmpCodecParams &p) {
    // Handles several APP0 layouts told apart by their five-byte identifier. left counts the
    // payload bytes not yet read, and each branch lowers it by what it takes, so that the skip at
    // the end lands on the next marker whatever was recognised.
    int32_t n;
    int status = ReadLength(t, &n);
    if (status != kCmpOk) return status;
    if (n < 5) return CmpReaderSkip(t, n);
    uint8_t id[5];
    status = CmpReaderRead(t, id, 5);
    if (status != kCmpOk) return status;
    int32_t left = n - 5;
    int stampW = 0, stampH = 0, bits = 24, version = 0;
    bool stamp = false;
    // Five bytes are compared so that the terminating zero is part of the match. Only the first
    // JFIF segment counts, and a JFXX extension is accepted only after one has been seen.
    if (std::memcmp(id, "JFIF", 5) == 0 && left >= 9 && !t.marker.bJfifSeen) {
        t.marker.bJfifSeen = 1;
        uint8_t b[9];
        status = CmpReaderRead(t, b, 9);
        if (status != kCmpOk) return status;
        left -= 9;
        version = b[0] << 8 | b[1];
        // Unit 0 gives only a pixel aspect ratio, so it does not replace a density that is already
        // set, for example by the caller. With a real unit the file wins: unit 1 with bytes 01 2C
        // sets 300.
        if (b[2] != 0 || (p.nXDensity == 0 && p.nYDensity == 0)) {
            p.nDensityUnit = b[2];
            p.nXDensity = b[3] << 8 | b[4];
            p.nYDensity = b[5] << 8 | b[6];
        }
        stampW = b[7];
        stampH = b[8];
        stamp = true;
    } else if (std::memcmp(id, "JFXX", 5) == 0 && left >= 3 && t.marker.bJfifSeen) {
        uint8_t b[3];
        status = CmpReaderRead(t, b, 3);
        if (status != kCmpOk) return status;
        left -= 3;
        // In this form the thumbnail is a JPEG stream of its own, so b[1] and b[2] are its first
        // two bytes and not a width and height. They are put back in front of the rest before the
        // block goes to the callback.
        if (b[0] == 0x10) {
            p.uFlags |= kFlagStamp;
            if (p.pfnSegment && left > 0) {
                auto *blk = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(left) + 2));
                if (!blk) return kErrNoMemory;
                blk[0] = b[1];
                blk[1] = b[2];
                status = CmpReaderRead(t, blk + 2, left);
                if (status == kCmpOk) status = CallSegment(p, 14, left + 2, blk);
                std::free(blk);
                // The whole payload has been consumed at this point, so the skip at the end is not
                // needed.
                return status;
            }
        } else if (b[0] == 0x11 || b[0] == 0x13) {
            bits = b[0] == 0x11 ? 8 : 24;
            stampW = b[1];
            stampH = b[2];
            stamp = true;
        }
    } else if (std::memcmp(id, "AVI1", 4) == 0) {
        // Here the fifth identifier byte is data, which is why only four bytes were compared.
        // Values 0, 1 and 2 each select their own flag bits, and other values add none.
        const uint32_t f = id[4] == 1 ? 0x280000u : id[4] == 2 ? 0x300000u : id[4] == 0 ? 0x200000u : 0u;
        p.uFlags |= f;
        if (left >= 9) {
            uint8_t b[9];
            status = CmpReaderRead(t, b, 9);
            if (status != kCmpOk) return status;
            left -= 9;
            // The two sizes are big-endian 32-bit numbers that start at b[1]. The top byte is
            // widened to unsigned before the shift because shifting it into the sign bit of an int
            // would overflow.
            p.nFieldSize = static_cast<int32_t>(static_cast<uint32_t>(b[1]) << 24 | b[2] << 16 | b[3] << 8 | b[4]);
            p.nFieldSizeLessPadding =
                static_cast<int32_t>(static_cast<uint32_t>(b[5]) << 24 | b[6] << 16 | b[7] << 8 | b[8]);
        } else {
            p.nFieldSize = p.nFieldSizeLessPadding = 0;
        }
    } else if (std::memcmp(id, "YJIF", 4) == 0 && left >= 8) {
        uint8_t b[8];
        status = CmpReaderRead(t, b, 8);
        if (status != kCmpOk) return status;
        left -= 8;
        if (b[7] == 2) p.uFlags |= kFlagJfif2;
    }
    // The stamp flag is raised even when no callback is set or the pixels do not fit in the
    // segment. Delivery is decided separately below.
    if (stamp && stampW && stampH) {
        p.uFlags |= kFlagStamp;
        // Three header bytes, a 768-byte palette for 8-bit stamps, then the pixels. An 80 by 60
        // stamp of 8 bits gives 3 + 768 + 4800 = 5571. The header bytes are made here and not read
        // from the file, so only size - 3 bytes are required of left.
        const int32_t size = 3 + (bits == 8 ? 768 : 0) + bits / 8 * stampW * stampH;
        if (p.pfnSegment && left >= size - 3) {
            auto *blk = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(size)));
            if (!blk) return kErrNoMemory;
            blk[0] = static_cast<uint8_t>(stampW);
            blk[1] = static_cast<uint8_t>(stampH);
            blk[2] = static_cast<uint8_t>(bits);
            status = CmpReaderRead(t, blk + 3, size - 3);
            // version is set only by the JFIF branch, so a JFXX stamp goes out under code 224.
            if (status == kCmpOk) status = CallSegment(p, version == 0x0101 ? 30 : 224, size, blk);
            std::free(blk);
            if (status != kCmpOk) return status;
            left -= size - 3;
        }
    }
    return CmpReaderSkip(t, left);
}

int ReadExif(YorlCmpThreadData &t, CmpCodecParams &p) {
    int32_t n;
    int status = ReadLength(t, &n);
    if (status != kCmpOk) return status;
    // 14 is the six-byte identifier plus the eight-byte TIFF header. Anything shorter is skipped,
    // and len below is then at least 8.
    if (n < 14) return CmpReaderSkip(t, n);
    uint8_t id[6];
    status = CmpReaderRead(t, id, 6);
    if (status != kCmpOk) return status;
    if (std::memcmp(id, "Exif\0\0", 6) != 0) {
        status = CmpReaderSkip(t, n - 6);
        // An APP1 segment of another kind is skipped by its length and followed by a marker
        // search, so a few stray bytes after it do not stop the walk.
        return status != kCmpOk ? status : NextMarker(t, p);
    }
    // The block starts after the identifier because offsets inside Exif data count from the TIFF
    // header.
    const int32_t len = n - 6;
    auto *blk = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(len)));
    if (!blk) return kErrNoMemory;
    status = CmpReaderRead(t, blk, len);
    if (status == kCmpOk) {
        p.uFlags |= kFlagExif;
        // With a callback the block is only handed over. The density and stamp fields are filled
        // from it here only when there is none.
        if (p.pfnSegment) status = CallSegment(p, 225, len, blk);
        else CmpReadExifInfo(blk, len, 3, p); // its errors are not passed on
    }
    std::free(blk);
    return status;
}

int ReadGenericApp(YorlCmpThreadData &t, CmpCodecParams &p, int nMarker) {
    int32_t n;
    int status = ReadLength(t, &n);
    if (status != kCmpOk) return status;
    // The payload is taken in pieces through CmpReaderRequest, which updates got and mode. The
    // loop ends when mode comes back as 1. A reply without bytes in another mode is reported as
    // kErrDry, and an empty segment skips the loop and succeeds.
    int32_t mode = 4, got = n;
    bool first = true;
    while (mode != 1 && n > 0) {
        uint8_t *piece = nullptr;
        status = CmpReaderRequest(t, &piece, -1, &got, &mode);
        if (status != kCmpOk) return status;
        if (got <= 0) {
            if (mode != 1) return kErrDry;
            break;
        }
        // Only the first piece can hold the identifier. The transform is the byte at index 11:
        // five letters, two version bytes and four flag bytes come before it. A transform other
        // than 2, or a piece too short to hold it, clears an earlier YCCK flag.
        if (first && nMarker == 0xEE && n >= 5 && got >= 5 && SameLetters(piece, "ADOBE", 5)) {
            p.uFlags |= kFlagAdobe;
            // "Adobe", version, two flag words, then the colour transform
            if (got >= 12 && piece[11] == 2) p.uFlags |= kFlagAdobeYcck;
            else p.uFlags &= ~kFlagAdobeYcck;
        }
        first = false;
        if (p.pfnSegment) {
            uint8_t *d = piece;
            status = p.pfnSegment(nMarker, n, &d);
            if (status != 0) return status;
        }
        got = 0;
    }
    if (mode != 1 && n > 0) return kErrDry;
    // After APP13 the next marker is searched for instead of being expected right at the end of
    // the data. With a correct length the search stops at once and costs two reads and a seek.
    return nMarker == 0xED ? NextMarker(t, p) : kCmpOk;
}

int ReadComment(YorlCmpThreadData &t, CmpCodecParams &p, bool bWangRule) {
    int32_t n;
    int status = ReadLength(t, &n);
    if (status != kCmpOk) return status;
    // Remembered so that a comment with a wrong length can be scanned again from its first byte.
    const int32_t textStart = CmpReaderPosition(t);
    static const char kSignature100[29] = "Yorl Vexamir Labs Inc. V1.00";
    // Only lengths 6 and 29 are looked at for known texts, so the 29-byte stack buffer is enough.
    // The signature is 28 characters plus its terminating zero, and all 29 are compared.
    if ((n == 6 && bWangRule) || n == 29) {
        uint8_t b[29];
        status = CmpReaderRead(t, b, n);
        if (status != kCmpOk) return status;
        // nWang is a countdown run by CmpReadJpegHeader. For a one-component image the frame takes
        // 2 and each Huffman segment takes 1, so a frame and two such segments bring 4 to 0.
        if (n == 6 && std::memcmp(b, "WANG", 4) == 0) t.marker.nWang = 4;
        if (n == 29 && std::memcmp(b, kSignature100, 29) == 0) p.nViewPerspective = 2;
        if (p.pfnSegment) {
            status = CallSegment(p, 254, n, b);
            if (status != 0) return status;
        }
    } else if (p.pfnSegment) {
        // The extra byte keeps the request above zero for an empty comment, where a null result
        // could otherwise be taken for lack of memory.
        auto *blk = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n) + 1));
        if (!blk) return kErrNoMemory;
        status = CmpReaderRead(t, blk, n);
        if (status == kCmpOk) status = CallSegment(p, 254, n, blk);
        std::free(blk);
        if (status != 0) return status;
    } else {
        status = CmpReaderSkip(t, n);
        if (status != kCmpOk) return status;
    }
    // Looks at the two bytes after the comment to test its length. If they start with 0xFF they
    // are given back, because the caller's loop reads the marker itself.
    uint8_t m[2];
    status = CmpReaderRead(t, m, 2);
    if (status != kCmpOk) return status;
    if (m[0] != 0xFF) {
        // the length was wrong: resume at the marker that ends the text
        status = CmpReaderSeek(t, textStart, 0);
        return status != kCmpOk ? status : NextMarker(t, p);
    }
    return CmpReaderSkip(t, -2);
}

// ---- frame and tables ---------------------------------------------------------------
int ReadFrame(YorlCmpThreadData &t, CmpCodecParams &p) {
    int32_t n;
    int status = ReadLength(t, &n);
    if (status != kCmpOk) return status;
    // A frame header has six fixed bytes and three for each component, so four components need 18,
    // the size of b.
    if (n > 18 || n < 6) return kErrFormat;
    uint8_t b[18];
    status = CmpReaderRead(t, b, n);
    if (status != kCmpOk) return status;
    int P = b[0];
    // The process flag has to be set by the caller before this point, since it decides which
    // precisions are valid. Lossless accepts 2 to 16 bits, while the other processes end up with 8
    // or 12, a stated 16 being read as 8.
    if (p.uFlags & kFlagLossless) {
        if (P < 2 || P > 16) return kErrFormat;
        if (P == 12 && (p.uFlags & kFlag16BitLossless)) P = 16;
    } else {
        if (P == 16) P = 8;
        if (P != 8 && P != 12) return kErrFormat;
    }
    const int32_t h = b[1] << 8 | b[2];
    const int32_t w = b[3] << 8 | b[4];
    const int nf = b[5];
    // Two components are refused. The second test makes sure that the component entries were
    // really read: three components need 6 + 9 = 15 bytes.
    if ((nf != 1 && nf != 3 && nf != 4) || n < 6 + 3 * nf) return kErrFormat;
    // For a table section with halved lines the heights already in the record are kept.
    if (!((p.uFlags & kFlagTableSection) && p.bLineHalved)) {
        if (p.uFlags & (kFlagField1 | kFlagField2)) {
            // A field may state the height of the full frame. If so it is halved and rounded up,
            // 481 giving 241. Any other value is taken as the height of the field, and nFullHeight
            // stays as it was.
            p.nHeight = (h == p.nFullHeight && h > 0) ? (h + 1) / 2 : h;
        } else {
            p.nHeight = h;
            p.nFullHeight = h;
        }
    }
    p.nWidth = w;
    CmpMarkerState &m = t.marker;
    m.nFrameComponents = nf;
    m.nPrecision = P;
    for (int i = 0; i < 4; ++i) {
        p.nHFactor[i] = p.nVFactor[i] = 0;
        // 255 marks an unused entry. CmpReadScan tests aId[0] for it to tell that no component ids
        // are known.
        m.aId[i] = 255;
    }
    for (int i = 0; i < nf; ++i) {
        const uint8_t *c = b + 6 + 3 * i;
        // The selector indexes four table pointers in CmpBindTables, so a larger one is refused
        // here.
        if (c[2] > 3) return kErrFormat;
        m.aId[i] = c[0];
        p.nHFactor[i] = c[1] >> 4;
        p.nVFactor[i] = c[1] & 15;
        m.aQuantSel[i] = c[2];
    }
    if (nf == 3 && m.aId[0] == 'R' && m.aId[1] == 'G' && m.aId[2] == 'B') p.uFlags |= kFlagRgb;
    // A single component is not interleaved, so the sampling factors in the file have no effect on
    // its block order and are replaced by 1 by 1.
    if (nf == 1) p.nHFactor[0] = p.nVFactor[0] = 1;
    p.nComponents = nf;
    p.nBitsPerSample = P;
    // the colour kind the frame implies
    p.nColourKind = nf == 1 ? (P == 12 ? 6 : (P == 16 ? 7 : 0)) : nf == 3 ? 2 : 5;
    std::memcpy(p.nPixelDesc, kColourKinds[p.nColourKind].desc, sizeof(p.nPixelDesc));
    // 0xFF means that no scan has delivered the coefficient yet. CmpReadScan replaces it with the
    // scan's low bit position.
    std::memset(t.aHistory, 0xFF, sizeof(t.aHistory));
    return kCmpOk;
}

int ReadQuant(YorlCmpThreadData &t, CmpCodecParams &p) {
    int32_t n;
    int status = ReadLength(t, &n);
    if (status != kCmpOk) return status;
    // 516 is four 16-bit tables of 1 + 128 bytes, the largest payload that b can hold.
    if (n > 516) return kErrQuantTable;
    uint8_t b[516];
    status = CmpReaderRead(t, b, n);
    if (status != kCmpOk) return status;
    int32_t i = 0;
    // One segment may carry several tables, each with a selector byte whose low half is the table
    // number and whose high half is the precision. The remaining length is checked before each
    // table is copied.
    while (i < n) {
        const int num = b[i] & 15, prec = b[i] >> 4;
        ++i;
        if (num > 3) return kErrQuantTable;
        const int32_t need = prec == 0 ? 64 : 128;
        if (n - i < need) return kErrFormat;
        // Values go through the record's pointer when one is set and into the thread's own table
        // otherwise. They are stored in the order of the file.
        int32_t *q = p.pQuant[num] ? p.pQuant[num] : t.aQuant[num];
        for (int k = 0; k < 64; ++k) q[k] = prec == 0 ? b[i + k] : (b[i + 2 * k] << 8 | b[i + 2 * k + 1]);
        i += need;
    }
    return kCmpOk;
}

int ReadDri(YorlCmpThreadData &t, CmpCodecParams &p) {
    int32_t n;
    int status = ReadLength(t, &n);
    if (status != kCmpOk) return status;
    if (n > 32) return kErrCorrupt;
    uint8_t b[32];
    // The whole payload is read, so extra bytes after the interval are consumed and the reader
    // stays at the next marker.
    if (n < 2 || CmpReaderRead(t, b, n) != kCmpOk) return kErrShortSegment;
    p.nRestartInterval = b[0] << 8 | b[1];
    return kCmpOk;
}

int ReadDnl(YorlCmpThreadData &t, CmpCodecParams &p) {
    int32_t n;
    int status = ReadLength(t, &n);
    if (status != kCmpOk) return status;
    if (n > 32) return kErrDry;
    uint8_t b[32];
    if (n < 2 || CmpReaderRead(t, b, n) != kCmpOk) return kErrShortSegment;
    // This segment supplies the line count after the frame header, so it replaces both heights.
    p.nHeight = p.nFullHeight = b[0] << 8 | b[1];
    return kCmpOk;
}

} // namespace

// Loads the tables of one DHT payload of n bytes; the caller has already read the length. Each
// table is stored as 16 code counts followed by the values. Classes 0 to 3 go to the DC tables and
// 16 to 19 to the AC tables.
int CmpReadHuffman(YorlCmpThreadData &t, int32_t n) {
    if (n > 455) return kErrFormat;
    const int32_t start = CmpReaderPosition(t);
    int32_t done = 0;
    while (done < n) {
        uint8_t head[17];
        if (n - done < 17) return kErrFormat;
        int status = CmpReaderRead(t, head, 17);
        if (status != kCmpOk) return status;
        done += 17;
        const int cls = head[0];
        if (!(cls <= 3 || (cls >= 16 && cls <= 19))) return kErrFormat;
        int32_t sum = 0;
        for (int i = 1; i <= 16; ++i) sum += head[i];
        const bool dc = cls <= 3;
        // These limits match the storage: 16 counts plus 17 values fill the 33 bytes of a DC
        // table, and 16 plus 256 fill the 272 of an AC table.
        if (dc && sum > 17) return kErrDcTable;
        if (!dc && sum > 256) return kErrAcTable;
        if (sum > n - done) return kErrFormat;
        uint8_t *table = dc ? t.aDc[cls] : t.aAc[cls - 16];
        std::memset(table, 0, dc ? 33 : 272);
        std::memcpy(table, head + 1, 16);
        status = CmpReaderRead(t, table + 16, sum);
        if (status != kCmpOk) return status;
        // A 0xFF before the last value is taken as the start of the next marker. done already
        // includes the 17 header bytes, so with start = 100 and a hit at i = 10 in the first
        // table, the reader goes back to 100 + 17 + 10 = 127.
        for (int32_t i = 0; i + 1 < sum; ++i)
            if (table[16 + i] == 0xFF) {
                // cut short: the next segment starts at that byte
                std::memset(table + 16 + i, 0, static_cast<size_t>(sum - i));
                return CmpReaderSeek(t, start + done + i, 0);
            }
        done += sum;
    }
    return kCmpOk;
}

// Does the work of ReadDri for a caller that has already read the length, and stores the interval
// in the thread's own record.
int CmpReadRestart(YorlCmpThreadData &t, int32_t n) {
    if (n > 32) return kErrCorrupt;
    uint8_t b[32];
    if (n < 2 || CmpReaderRead(t, b, n) != kCmpOk) return kErrShortSegment;
    t.params.nRestartInterval = b[0] << 8 | b[1];
    return kCmpOk;
}

// Turns the selectors from the frame and scan headers into table pointers in component order. The
// AC and DC pointers are taken from the thread's arrays, but the quantization pointers are
// rearranged within one array.
void CmpBindTables(YorlCmpThreadData &t, CmpCodecParams &p) {
    int32_t *quant[4];
    // The old pointers are saved first because the loop overwrites its own source. With selectors
    // 1 and 0, entry 0 becomes table 1, and without the copy entry 1 would then pick up table 1 as
    // well.
    for (int i = 0; i < 4; ++i) quant[i] = p.pQuant[i];
    const CmpMarkerState &m = t.marker;
    for (int i = 0; i < m.nFrameComponents && i < 4; ++i) {
        if (quant[m.aQuantSel[i] & 3]) p.pQuant[i] = quant[m.aQuantSel[i] & 3];
        p.pDcTable[i] = t.aDc[m.aDcSel[i] & 3];
        p.pAcTable[i] = t.aAc[m.aAcSel[i] & 3];
    }
    // the pointers now follow the component order
    for (int i = 0; i < m.nFrameComponents && i < 4; ++i) t.marker.aQuantSel[i] = i;
}

int CmpReadScan(YorlCmpThreadData &t, int32_t n) {
    // The record comes from the marker state, so pParams must be set before a scan header is read.
    CmpCodecParams &p = *t.marker.pParams;
    CmpMarkerState &m = t.marker;
    // The largest scan header is 1 + 2 * 4 + 3 = 12 bytes, the size of b.
    if (n > 12) return kErrFormat;
    uint8_t b[12];
    if (CmpReaderRead(t, b, n) != kCmpOk) return kErrShortSegment;
    const int ns = n >= 1 ? b[0] : 0;
    if (ns < 1 || ns > 4 || n < 1 + 2 * ns + 3) return kErrFormat;
    const bool progressive = (p.uFlags & kFlagProgressive) != 0;
    // Fewer components than the frame has means that the image is spread over several scans. It is
    // then handled like a progressive one, and kFlagMultiScan records the reason.
    if (ns < m.nFrameComponents && !progressive) p.uFlags |= kFlagProgressive | kFlagMultiScan;
    if (ns != m.nFrameComponents && !(p.uFlags & kFlagProgressive)) return kErrFormat;
    for (int k = 0; k < ns; ++k) {
        const int id = b[1 + 2 * k];
        int idx = -1;
        for (int i = 0; i < m.nFrameComponents; ++i)
            if (m.aId[i] == id) {
                idx = i;
                break;
            }
        // Without recorded ids the components are taken to be numbered from 1, so id 1 becomes
        // index 0. The range check after it still applies.
        if (idx < 0 && m.aId[0] == 255) idx = id - 1;
        if (idx < 0 || idx >= m.nFrameComponents) return kErrFormat;
        m.aScanIndex[k] = idx;
        m.aDcSel[idx] = b[2 + 2 * k] >> 4;
        m.aAcSel[idx] = b[2 + 2 * k] & 15;
        if (m.aDcSel[idx] > 3 || m.aAcSel[idx] > 3) return kErrFormat;
    }
    m.nScanComponents = ns;
    const uint8_t *s = b + 1 + 2 * ns;
    // Other scans get the full range 0 to 63 with no bit shifts, whatever the file says in these
    // three bytes.
    if (p.uFlags & (kFlagProgressive | kFlagLossless)) {
        m.nSs = s[0];
        m.nSe = s[1];
        m.nAh = s[2] >> 4;
        m.nAl = s[2] & 15;
    } else {
        m.nSs = 0;
        m.nSe = 63;
        m.nAh = m.nAl = 0;
    }
    CmpBindTables(t, p);
    // the output decision
    if (p.uFlags & kFlagLossless) {
        p.bPassDecision = 1;
        p.uRowFlags |= 3;
        return kCmpOk;
    }
    // Both ends can be any byte value from the file and index a row of 64, so they are limited to
    // 63. If the start lies above the end, nothing is marked.
    const int ss = m.nSs < 64 ? m.nSs : 63, se = m.nSe < 64 ? m.nSe : 63;
    for (int k = 0; k < ns; ++k)
        for (int c = ss; c <= se; ++c) t.aHistory[m.aScanIndex[k]][c] = static_cast<uint8_t>(m.nAl);
    // The image is complete when each coefficient of each frame component has arrived down to bit
    // 0. One baseline scan with all components does this at once, while a first progressive scan
    // with nAl = 1 leaves ones and 0xFF behind.
    bool full = true;
    for (int i = 0; i < m.nFrameComponents && full; ++i)
        for (int c = 0; c < 64; ++c)
            if (t.aHistory[i][c] != 0) {
                full = false;
                break;
            }
    if (full) {
        p.bPassDecision = 1;
        p.uRowFlags |= 2;
        return kCmpOk;
    }
    p.uRowFlags &= ~2u;
    // From here nPasses decides whether an incomplete image is put out after this scan. -2 puts
    // out each scan. 3 allows two early passes, counting down to 1, after which nothing is shown
    // until the image is complete.
    if (p.nPasses == -1 && (p.uFlags & kFlagMultiScan)) p.nPasses = -2;
    if (p.nPasses == 0) p.nPasses = 1;
    if (p.nPasses == -2) {
        p.bPassDecision = 1;
    } else if (p.nPasses >= 2) {
        p.bPassDecision = 1;
        --p.nPasses;
    } else if (p.nPasses == 1) {
        p.bPassDecision = 0;
    } else {
        // For other negative values a pass is made on a first DC scan, or on a first AC scan of
        // component 0, and refinement scans are passed over.
        p.bPassDecision = (m.nSs == 0 && m.nAh == 0) || (m.nSe != 0 && m.nAh == 0 && m.aScanIndex[0] == 0);
    }
    return kCmpOk;
}

// Reads fields from a TIFF block: bit 2 of nWhat asks for the kind of thumbnail, bit 1 for the
// density. The thumbnail comes first, so an error there returns before the density is touched.
int CmpReadExifInfo(const uint8_t *pBlock, int32_t nLength, int nWhat, CmpCodecParams &p) {
    if (!pBlock || nLength <= 10) return kErrRead;
    const bool le = pBlock[0] == 'I' && pBlock[1] == 'I';
    if (!le && !(pBlock[0] == 'M' && pBlock[1] == 'M')) return kErrExif;
    // Offsets are kept in 64 bits so that a 32-bit offset near its maximum plus a directory size
    // cannot wrap round and pass the comparisons with len. The two read helpers check nothing
    // themselves, so each offset has to be tested before use.
    const uint64_t len = static_cast<uint64_t>(nLength);
    auto u16 = [&](uint64_t o) -> uint32_t {
        return le ? (pBlock[o] | pBlock[o + 1] << 8) : (pBlock[o] << 8 | pBlock[o + 1]);
    };
    auto u32 = [&](uint64_t o) -> uint32_t {
        return le ? (pBlock[o] | pBlock[o + 1] << 8 | pBlock[o + 2] << 16 | static_cast<uint32_t>(pBlock[o + 3]) << 24)
                  : (static_cast<uint32_t>(pBlock[o]) << 24 | pBlock[o + 1] << 16 | pBlock[o + 2] << 8 | pBlock[o + 3]);
    };
    const uint64_t ifd0 = u32(4);
    if (ifd0 + 2 > len) return kErrRead;
    const uint64_t count = u16(ifd0);
    if (ifd0 + 2 + count * 12 > len) return kErrRead;
    if (nWhat & 2) {
        const uint64_t nextAt = ifd0 + 2 + count * 12;
        if (nextAt + 4 <= len) {
            const uint64_t ifd1 = u32(nextAt);
            // A missing, zero or out-of-range link to the second directory means no thumbnail and
            // is not an error.
            if (ifd1 != 0 && ifd1 + 2 <= len) {
                const uint64_t n1 = u16(ifd1);
                if (ifd1 + 2 + n1 * 12 > len) return kErrRead;
                bool found = false;
                for (uint64_t e = 0; e < n1; ++e) {
                    const uint64_t o = ifd1 + 2 + e * 12;
                    // Tag 259 is the compression and must be one 16-bit value. 6 and 7 mean JPEG
                    // and 1 means uncompressed. A second directory without this tag is an error.
                    if (u16(o) != 259) continue;
                    if (u16(o + 2) != 3 || u32(o + 4) != 1) return kErrExif;
                    const uint32_t v = u16(o + 8);
                    if (v == 6 || v == 7) p.uFlags |= kFlagExifJpegStamp | kFlagStamp;
                    else if (v == 1) p.uFlags |= kFlagStamp;
                    else return kErrExif;
                    found = true;
                    break;
                }
                if (!found) return kErrExif;
            }
        }
    }
    if (nWhat & 1) {
        for (uint64_t e = 0; e < count; ++e) {
            const uint64_t o = ifd0 + 2 + e * 12;
            const uint32_t tag = u16(o), type = u16(o + 2);
            // A rational does not fit in the entry, which holds the offset of a numerator and a
            // denominator instead. 3000 over 10 gives 300, and a fraction is cut off. Entries with
            // a bad offset or a zero denominator are passed over.
            if ((tag == 282 || tag == 283) && type == 5) {
                const uint64_t at = u32(o + 8);
                if (at + 8 > len) continue;
                const uint32_t num = u32(at), den = u32(at + 4);
                if (den == 0) continue;
                const int32_t v = static_cast<int32_t>(num / den);
                if (tag == 282) p.nXDensity = v;
                else p.nYDensity = v;
            } else if (tag == 296) {
                // TIFF numbers centimetres as 3 and JFIF as 2, so the unit is translated. Any
                // other value is taken as inches.
                p.nDensityUnit = u16(o + 8) == 3 ? 2 : 1;
            }
        }
    }
    return kCmpOk;
}

namespace {

// Positions the reader at a start-of-image marker.
int FindSoi(YorlCmpThreadData &t, int nExpected, int32_t nLimit, bool bReread) {
    // The caller has already consumed bytes, so start lies behind the beginning of the file.
    const int32_t start = CmpReaderPosition(t);
    uint8_t first;
    if (CmpReaderRead(t, &first, 1) != kCmpOk) return kErrFormat;
    if (nExpected >= 0 && first != nExpected) return kErrFormat;
    // A positive limit searches from the beginning of the stream to start + nLimit. A negative one
    // searches only the bytes just before start: with start = 500 and limit -200 the range is 300
    // to 499.
    int32_t from = 0, to = start + (nLimit > 0 ? nLimit : 0);
    if (nLimit < 0) {
        from = start + nLimit > 0 ? start + nLimit : 0;
        to = start;
    }
    int status = CmpReaderSeek(t, from, 0);
    if (status != kCmpOk) return kErrFormat;
    int32_t found = -1;
    int prev = -1;
    for (int32_t pos = from; pos < to; ++pos) {
        uint8_t b;
        if (CmpReaderRead(t, &b, 1) != kCmpOk) break;
        if (prev == 0xFF && b == 0xD8) {
            found = pos - 1;
            if (nLimit > 0) break; // forwards: the first; backwards: the last
        }
        prev = b;
    }
    if (found < 0) return kErrFormat;
    // With bReread the reader is left behind the two marker bytes, ready for the first segment.
    status = CmpReaderSeek(t, bReread ? found + 2 : found, 0);
    return status != kCmpOk ? kErrFormat : kCmpOk;
}

} // namespace

int CmpReadJpegHeader(YorlCmpThreadData &t, CmpCodecParams &p) {
    CmpMarkerState &m = t.marker;
    // The count of tables supplied by CmpReadTileHeader is taken and cleared, so it holds for this
    // one call.
    const int32_t given = m.nTablesGiven;
    m.nTablesGiven = 0;
    for (int i = 0; i < 4; ++i) m.aQuantSel[i] = m.aDcSel[i] = m.aAcSel[i] = 0;
    m.bJfifSeen = 0;
    m.bCallback = p.pfnSegment != nullptr;
    m.pParams = &p;
    m.nTableSegments = 0;
    m.nWang = 0;
    m.nFrameComponents = 0;
    if (!p.pfnSource) return kErrNoSource;
    uint8_t b[2];
    int status = CmpReaderRead(t, b, 2);
    if (status != kCmpOk) return status;
    // D0 CF 11 E0 opens a compound document and not a JPEG stream, so it is refused. With other
    // bytes after D0 CF the reader steps back and the search for an image start goes on.
    if (b[0] == 0xD0 && b[1] == 0xCF) {
        uint8_t c[2];
        status = CmpReaderRead(t, c, 2);
        if (status != kCmpOk) return status;
        if (c[0] == 0x11 && c[1] == 0xE0) return kErrFormat;
        status = CmpReaderSkip(t, -2);
        if (status != kCmpOk) return status;
    }
    const bool soi = b[0] == 0xFF && b[1] == 0xD8;
    const bool com = b[0] == 0xFF && b[1] == 0xFE;
    // A stream may also open directly with a comment. In that case b already holds the first
    // marker, and the loop starts without another read.
    if (b[0] == 0x18 || (!soi && !com)) {
        status = FindSoi(t, b[0] == 0x18 ? 0x9C : -1, p.nSearchLimit, true);
        if (status != kCmpOk) return status;
        status = CmpReaderRead(t, b, 2);
        if (status != kCmpOk) return status;
    } else if (soi) {
        status = CmpReaderRead(t, b, 2);
        if (status != kCmpOk) return status;
    }
    for (;;) {
        // A single zero before a marker is tolerated: the 0xFF moves to the front and only the
        // marker code is read.
        if (b[0] == 0x00 && b[1] == 0xFF) {
            b[0] = 0xFF;
            status = CmpReaderRead(t, b + 1, 1);
            if (status != kCmpOk) return status;
        }
        if (b[0] != 0xFF) return kErrFormat;
        const int mk = b[1];
        bool done = false;
        if (mk == 0xE0) status = ReadJfif(t, p);
        else if (mk == 0xE1) status = ReadExif(t, p);
        else if (mk >= 0xE2 && mk <= 0xEF) status = ReadGenericApp(t, p, mk);
        else if (mk >= 0xF0 && mk <= 0xFD) status = NextMarker(t, p);
        else if (mk >= 0xC0 && mk <= 0xC3) {
            // The process flags must be set before ReadFrame, which chooses its precision rules by
            // them.
            if (mk == 0xC2) p.uFlags |= kFlagProgressive;
            if (mk == 0xC3) p.uFlags |= kFlagLossless;
            status = ReadFrame(t, p);
            if (status == kCmpOk && m.nWang > 0 && m.nFrameComponents == 1) m.nWang -= 2;
        } else if (mk == 0xC4) {
            int32_t n;
            status = ReadLength(t, &n);
            if (status == kCmpOk) status = CmpReadHuffman(t, n);
            ++m.nTableSegments;
            if (status == kCmpOk && m.nWang > 0 && m.nFrameComponents == 1) --m.nWang;
        } else if ((mk >= 0xC5 && mk <= 0xCF) || mk == 0xDE || mk == 0xDF) return kErrFormat;
        else if (mk >= 0xD0 && mk <= 0xD7) status = NextMarker(t, p);
        else if (mk == 0xD8) status = kCmpOk;
        else if (mk == 0xD9) return kCmpOk;
        else if (mk == 0xDA) {
            int32_t n;
            status = ReadLength(t, &n);
            if (status == kCmpOk) status = CmpReadScan(t, n);
            done = true;
        } else if (mk == 0xDB) {
            status = ReadQuant(t, p);
            ++m.nTableSegments;
        } else if (mk == 0xDC) status = ReadDnl(t, p);
        else if (mk == 0xDD) status = ReadDri(t, p);
        else if (mk == 0xFE) status = ReadComment(t, p, true);
        else if (mk == 0xFF) {
            // The second 0xFF may itself begin the marker, so it is given back before the search.
            status = CmpReaderSkip(t, -1);
            if (status == kCmpOk) status = NextMarker(t, p);
        } else return kErrFormat;
        if (status != kCmpOk) return status;
        // The frame step takes 2 even when only 1 is left, so the countdown is held at zero.
        if (m.nWang < 0) m.nWang = 0;
        if (done) break;
        status = CmpReaderRead(t, b, 2);
        if (status != kCmpOk) return status;
    }
    if ((p.uFlags & kFlagMotion) && !(p.uFlags & kFlagLossless) && m.nTableSegments < 2) {
        // motion-JPEG frames leave out the standard Huffman tables
        const uint8_t *s = kStdHuffmanSegment;
        // Each table in the standard segment is preceded by its class byte, which the offsets step
        // over. A DC table is 16 + 12 = 28 bytes and an AC table 16 + 162 = 178, so the class
        // bytes lie at 0, 29, 208 and 237.
        std::memcpy(t.aDc[0], s + 1, 28);
        std::memcpy(t.aAc[0], s + 30, 178);
        std::memcpy(t.aDc[1], s + 209, 28);
        std::memcpy(t.aAc[1], s + 238, 178);
        ++m.nTableSegments;
        CmpBindTables(t, p);
    }
    // Lossless images need only Huffman tables, while the others need quantization tables too,
    // hence one segment or two. Tables already given by the page count towards this.
    if (m.nTableSegments + given < ((p.uFlags & kFlagLossless) ? 1 : 2)) return kErrFormat;
    CmpBindTables(t, p);
    p.nPage = 1;
    return kCmpOk;
}

int CmpReadTileHeader(YorlCmpThreadData &t) {
    CmpCodecParams &a = t.params;
    CmpMarkerState &m = t.marker;
    // the header is read into a copy: only its tables and restart interval
    // are taken, once the frame is known to be the page's
    CmpCodecParams q = a;
    // The page's pointers follow component order after binding. Pointing the copy at the thread's
    // storage restores table-number order, which the selectors in the tile's own headers expect.
    for (int i = 0; i < 4; ++i) {
        q.pQuant[i] = t.aQuant[i];
        q.pDcTable[i] = t.aDc[i];
        q.pAcTable[i] = t.aAc[i];
    }
    q.pfnSegment = nullptr;
    // CmpReadJpegHeader overwrites the marker state, so the page's values are saved for the
    // comparison below.
    const int32_t nf = m.nFrameComponents, precision = m.nPrecision;
    int32_t ids[4];
    std::memcpy(ids, m.aId, sizeof ids);
    // A tile header that ends without a scan leaves this at zero and so fails the comparison.
    m.nScanComponents = 0;
    m.nTablesGiven = 2; // the page's tables stay in force
    int status = CmpReadJpegHeader(t, q);
    // q is local, so the pointer to it must be replaced before any return, including those on
    // error.
    m.pParams = &a;
    if (status == kErrDry) status = kErrFormat;
    if (status != kCmpOk) return status;
    // A page narrower than its tile is expected to have tiles coded at the page width.
    const int32_t width = a.nTileWidth < a.nWidth ? a.nTileWidth : a.nWidth;
    bool same = m.nScanComponents == nf && m.nFrameComponents == nf && m.nPrecision == precision &&
                ((q.uFlags ^ a.uFlags) & (kFlagProgressive | kFlagLossless)) == 0 && q.nWidth == width && q.nHeight > 0;
    for (int i = 0; i < nf && same; ++i)
        same = q.nHFactor[i] == a.nHFactor[i] && q.nVFactor[i] == a.nVFactor[i] && m.aId[i] == ids[i];
    if (!same) return kErrFormat;
    // The page's record receives pointers only after all the checks have passed.
    for (int i = 0; i < 4; ++i) {
        a.pQuant[i] = q.pQuant[i];
        a.pDcTable[i] = q.pDcTable[i];
        a.pAcTable[i] = q.pAcTable[i];
    }
    a.nRestartInterval = q.nRestartInterval;
    // Derived tables are rebuilt only when the tile brought tables of its own, and building stops
    // at the first failure.
    if (m.nTableSegments > 0) {
        for (int kind = 0; kind < 3 && status == kCmpOk; ++kind) status = CmpBuildDerived(t, 2, kind);
    }
    return status;
}

// Reads a stream that may hold only tables. The reader must already stand on a marker after the
// start of image, because FF D8 is refused here. nFrameComponents is not reset, so a scan without
// a frame header relies on the value from before.
int CmpReadTableSection(YorlCmpThreadData &t, CmpCodecParams &p) {
    CmpMarkerState &m = t.marker;
    for (int i = 0; i < 4; ++i) {
        m.aId[i] = 255;
        m.aQuantSel[i] = m.aDcSel[i] = m.aAcSel[i] = 0;
    }
    std::memset(t.aHistory, 0xFF, sizeof(t.aHistory));
    m.pParams = &p;
    m.bJfifSeen = 0;
    m.nTableSegments = 0;
    if (!p.pfnSource) return kErrNoSource;
    uint8_t b[2];
    int status = CmpReaderRead(t, b, 2);
    if (status != kCmpOk) return status;
    for (;;) {
        if (b[0] != 0xFF) return kErrFormat;
        const int mk = b[1];
        bool done = false;
        if (mk == 0xC0 || mk == 0xC1 || mk == 0xC2) {
            if (mk == 0xC2) p.uFlags |= kFlagProgressive;
            status = ReadFrame(t, p);
        } else if (mk == 0xC4) {
            int32_t n;
            status = ReadLength(t, &n);
            if (status == kCmpOk) status = CmpReadHuffman(t, n);
            ++m.nTableSegments;
        } else if (mk == 0xDB) {
            status = ReadQuant(t, p);
            ++m.nTableSegments;
        } else if (mk == 0xDD) status = ReadDri(t, p);
        else if (mk == 0xDC) status = ReadDnl(t, p);
        else if (mk == 0xFE) status = ReadComment(t, p, false);
        else if (mk == 0xD9) done = true;
        else if (mk == 0xDA) {
            int32_t n;
            status = ReadLength(t, &n);
            if (status == kCmpOk) status = CmpReadScan(t, n);
            done = true;
        } else if (mk == 0xFF) {
            // Only one byte is given back, so a run of fill bytes is passed one at a time by the
            // loop.
            status = CmpReaderSkip(t, -1);
        } else return kErrFormat;
        if (status != kCmpOk) return status;
        if (done) break;
        status = CmpReaderRead(t, b, 2);
        if (status != kCmpOk) return status;
    }
    // An end-of-image marker or a scan header finishes the walk, but at least one quantization or
    // Huffman segment must have come before it.
    if (m.nTableSegments == 0) return kErrFormat;
    CmpBindTables(t, p);
    p.nPage = 1;
    return kCmpOk;
}

} // namespace yx::cmp
