// The bit reader of the entropy-coded segments: a 64-bit left-aligned bit
// buffer filled with stuffing removed, markers between segments
// (restart, scan header, tables, restart interval, end of image), and the
// decoding of one block of a sequential scan.
#include "cmp_bitread.h"

#include <cstring>

namespace yx::cmp {
namespace {

// Hands the bytes behind the bit reader's cursor back to the byte reader.
void SyncToReader(YorlCmpThreadData &t) {
    t.reader.pCursor = const_cast<uint8_t *>(t.in.pCursor);
    t.reader.nLeft = static_cast<int32_t>(t.in.pEnd - t.in.pCursor);
}

void SyncFromReader(YorlCmpThreadData &t) {
    t.in.pStart = t.reader.pBlock;
    t.in.pCursor = t.reader.pCursor;
    t.in.pEnd = t.reader.pCursor ? t.reader.pCursor + t.reader.nLeft : nullptr;
}

// The next chunk of input: 0 with bytes, 0 with the end flag set when the
// source is dry, or an error of the source.
int NextChunk(YorlCmpThreadData &t) {
    if (t.in.bEndOfInput) return kCmpOk;
    SyncToReader(t);
    const int status = CmpReaderNextBlock(t);
    if (status == kErrDry) {
        t.in.bEndOfInput = 1;
        t.in.pCursor = t.in.pEnd;
        return kCmpOk;
    }
    if (status != kCmpOk) return status;
    SyncFromReader(t);
    return kCmpOk;
}

// One byte at the cursor, crossing chunks: the byte, -1 at the end, or an error below -1.
int PeekByte(YorlCmpThreadData &t) {
    if (t.in.pCursor >= t.in.pEnd) {
        const int status = NextChunk(t);
        if (status != kCmpOk) return status < -1 ? status : kErrRead;
        if (t.in.pCursor >= t.in.pEnd) return -1;
    }
    return *t.in.pCursor;
}

} // namespace

int CmpFillSlow(YorlCmpThreadData &t) {
    CmpBitInput &b = t.in;
    while (b.nValid <= 56 && b.nValid >= 0 && !b.bMarker) {
        int x = PeekByte(t);
        if (x < -1) return x;
        if (x < 0) break;
        ++b.pCursor;
        if (x == 0xFF) {
            int y = PeekByte(t);
            if (y < -1) return y;
            if (y < 0) break;
            if (y == 0x00) {
                ++b.pCursor;
            } else if (y != 0xFF) {
                b.bMarker = 1; // the cursor stays on the marker code
                break;
            }
        }
        b.uBits |= static_cast<uint64_t>(x) << (56 - b.nValid);
        b.nValid += 8;
    }
    return kCmpOk;
}

void CmpResetPredictors(YorlCmpThreadData &t) {
    int32_t v = 0;
    if (t.params.uFlags & kFlagLossless) {
        const int row = t.params.nSamplingRow;
        v = (row == 8 || row == 10) ? 2048 : row == 11 ? 32768 : 128;
    }
    for (int32_t &p : t.dec.aPredictor) p = v;
    t.dec.nEobRun = 0; // a run never reaches past a restart marker
}

int CmpRestartReader(YorlCmpThreadData &t) {
    for (int guard = 0;; ++guard) {
        CmpBitInput &b = t.in;
        b.bMarker = 0;
        b.uBits = 0;
        b.nValid = 0;
        int x = PeekByte(t);
        if (x < -1) return x;
        if (x == 0xFF) {
            ++b.pCursor;
            int y = PeekByte(t);
            if (y < -1) return y;
            if (y < 0) return kErrCorrupt; // a lone 0xFF at the end
            if (y != 0x00) {
                const int status = CmpProcessMarker(t);
                if (status != kCmpOk) return status;
                if (t.dec.bEndOfImage || t.dec.bNewScan) return kCmpOk;
                continue;
            }
            ++b.pCursor;
            b.uBits = uint64_t{0xFF} << 56;
            b.nValid = 8;
        }
        return Fill(t, b);
    }
}

int CmpProcessMarker(YorlCmpThreadData &t) {
    for (;;) {
        int code;
        do {
            code = PeekByte(t);
            if (code < -1) return code;
            if (code < 0) {
                t.dec.bEndOfImage = 1;
                return kCmpOk;
            }
            ++t.in.pCursor;
        } while (code == 0xFF);
        bool again = false;
        int status = kCmpOk;
        if (code == 0xC4 || code == 0xDA || code == 0xDD) {
            SyncToReader(t);
            uint8_t lb[2];
            status = CmpReaderRead(t, lb, 2);
            const int32_t n = (lb[0] << 8 | lb[1]) - 2;
            if (status == kCmpOk && n < 0) status = kErrFormat;
            if (status == kCmpOk) {
                if (code == 0xC4) {
                    status = CmpReadHuffman(t, n);
                    again = true;
                } else if (code == 0xDD) {
                    status = CmpReadRestart(t, n);
                    t.dec.nRestart = t.params.nRestartInterval;
                    again = true;
                } else {
                    t.marker.pParams = &t.params;
                    status = CmpReadScan(t, n);
                    if (status == kCmpOk && (t.params.uFlags & kFlagProgressive) &&
                        !(t.params.uFlags & kFlagLossless))
                        status = CmpPrepareProgressiveScan(t);
                    t.dec.bNewScan = 1;
                }
            }
            if (status == kErrDry) {
                t.dec.bEndOfImage = 1;
                return kCmpOk;
            }
            if (status != kCmpOk) return status;
            SyncFromReader(t);
            if (t.in.pCursor >= t.in.pEnd) {
                status = NextChunk(t);
                if (status != kCmpOk) return status;
                if (t.in.bEndOfInput) {
                    t.dec.bEndOfImage = 1;
                    return kCmpOk;
                }
            }
            if (!again) return kCmpOk;
            continue;
        }
        if (code >= 0xD0 && code <= 0xD7) t.dec.nMcuCounter = 0;
        else if (code == 0xD9) t.dec.bEndOfImage = 1;
        return kCmpOk;
    }
}

int CmpSkipToMarker(YorlCmpThreadData &t) {
    CmpBitInput &b = t.in;
    while (!b.bMarker) {
        b.uBits = 0;
        b.nValid = 0;
        const int status = Fill(t, b);
        if (status != kCmpOk) return status;
        if (!b.bMarker && b.nValid == 0) {
            // the input ended without a marker
            t.dec.bEndOfImage = 1;
            return kCmpOk;
        }
    }
    b.uBits = 0;
    b.nValid = 0;
    return kCmpOk;
}

int CmpStartScan(YorlCmpThreadData &t) {
    SyncFromReader(t);
    t.in.bEndOfInput = 0;
    if (!t.in.pCursor || t.in.pCursor >= t.in.pEnd) {
        const int status = NextChunk(t);
        if (status != kCmpOk) return status;
        if (t.in.bEndOfInput) return kErrCorrupt;
    }
    const int status = CmpRestartReader(t);
    if (status != kCmpOk) return status;
    CmpResetPredictors(t);
    t.dec.nMcuCounter = 0;
    t.dec.nRestart = t.params.nRestartInterval;
    t.dec.bScanStart = 1;
    return kCmpOk;
}

int CmpRestartStep(YorlCmpThreadData &t, bool bFirstOfRow) {
    CmpBitInput &b = t.in;
    int status = Refill(t, b);
    if (status != kCmpOk) return status;
    if (!MarkerDue(b)) {
        while ((b.uBits >> 52) == 0xFFF && b.nValid >= 12) {
            Drop(b, 12);
            status = Fill(t, b);
            if (status != kCmpOk) return status;
            if (MarkerDue(b)) break;
        }
    }
    if (MarkerDue(b)) {
        const int32_t interval = t.dec.nRestart;
        // the counter is 0 also before the first MCU of a scan, where the
        // reader may already stand at the marker that ends a short interval
        const bool now = interval == 0 ? (b.nValid <= (bFirstOfRow ? 7 : 0))
                                       : (t.dec.nMcuCounter % interval == 0 && !t.dec.bScanStart);
        if (now) {
            status = CmpProcessMarker(t);
            if (status != kCmpOk) return status;
            if (t.dec.bEndOfImage || t.dec.bNewScan) return kCmpOk;
            status = CmpRestartReader(t);
            if (status != kCmpOk) return status;
            if (t.dec.bEndOfImage || t.dec.bNewScan) return kCmpOk;
            CmpResetPredictors(t);
        }
    }
    ++t.dec.nMcuCounter;
    if (t.dec.nRestart) t.dec.nMcuCounter %= t.dec.nRestart;
    t.dec.bScanStart = 0;
    return kCmpOk;
}

namespace {

typedef int16_t Lanes __attribute__((vector_size(16), aligned(2)));

template <bool Natural>
int DecodeBlock(YorlCmpThreadData &t, int c, int16_t *pBlock) {
    const auto *dcLook = static_cast<const uint32_t *>(t.apDerived[1][c]);
    const auto *acLook = static_cast<const uint32_t *>(t.apDerived[2][c]);
    const uint32_t *dcFast = t.apFast[1][c], *acFast = t.apFast[2][c];
    CmpBitInput b = t.in; // locals while the block decodes
    // plain vector stores: a string store of 128 bytes starts too slowly
    const Lanes zero = {};
    Lanes *lanes = reinterpret_cast<Lanes *>(pBlock);
    lanes[0] = zero, lanes[1] = zero, lanes[2] = zero, lanes[3] = zero;
    lanes[4] = zero, lanes[5] = zero, lanes[6] = zero, lanes[7] = zero;
    int status = Refill(t, b);
    if (status != kCmpOk) {
        t.in = b;
        return status;
    }
    int n;
    int32_t v;
    DcDifference(dcFast, dcLook, b, &n, &v);
    Drop(b, n);
    int32_t &pred = t.dec.aPredictor[c];
    pred = static_cast<int32_t>(static_cast<uint32_t>(pred) + static_cast<uint32_t>(v));
    pBlock[0] = static_cast<int16_t>(pred);
    // k: the next position; a step is the run plus one. A look-up gives one
    // or two symbols; the second belongs to the block only while the first
    // leaves a position for it.
    const uint64_t *acPair = CmpPairTable(acFast);
    for (int k = 1; k <= 63;) {
        status = Refill(t, b);
        if (status != kCmpOk) break;
        uint64_t e = acPair[FastIndex(b)];
        if (e & kFastSlow) {
            const uint32_t e2 = LookAc(acLook, Top32(b));
            const int len = static_cast<int>(e2 >> 8), rs = static_cast<int>(e2 & 0xFF), s = rs & 15;
            uint64_t n = static_cast<uint64_t>(len), step = kPairEnd, v = 0; // EOB
            if (rs != 0 && s == 0) step = 16; // ZRL and its like
            else if (rs != 0) {
                n += static_cast<uint64_t>(s);
                step = static_cast<uint64_t>((rs >> 4) + 1);
                v = static_cast<uint16_t>(Extend(BitsAfter(b, len, s), s));
            }
            e = n | n << 8 | step << 16 | v << 32 | v << 48;
        }
        // The second symbol is taken only where a symbol at a time would not
        // have refilled between the two: the reads of the input, and with
        // them where a cut or failing source stops the image, stay the same.
        const int k1 = k + static_cast<int>((e >> 16) & 127);
        const int n1 = static_cast<int>((e >> 8) & 63);
        const bool two = k1 <= 63 && b.nValid - n1 >= 32;
        Drop(b, two ? static_cast<int>(e & 63) : n1);
        if (k1 > 64) break;
        pBlock[Natural ? kZigZag[k1 - 1] : k1 - 1] = static_cast<int16_t>(e >> 32);
        // no second symbol: the first is stored again at its place
        const int k2 = two ? k1 + static_cast<int>((e >> 24) & 127) : k1;
        if (k2 > 64) break;
        pBlock[Natural ? kZigZag[k2 - 1] : k2 - 1] = static_cast<int16_t>(two ? e >> 48 : e >> 32);
        k = k2;
    }
    t.in = b;
    return status;
}

} // namespace

int CmpDecodeBlock(YorlCmpThreadData &t, int c, int16_t *pBlock, bool bNatural) {
    return bNatural ? DecodeBlock<true>(t, c, pBlock) : DecodeBlock<false>(t, c, pBlock);
}

} // namespace yx::cmp
