// The output window of the encoders (a buffer lent by the stream's byte sink,
// handed back when full and repositioned to patch earlier bytes) and the bit
// writer on it: codes packed most significant bit first, 0x00 after every
// 0xFF of entropy-coded data, scans padded with 1-bits, markers unstuffed.
#include "cmp_internal.h"

#include <cstring>

namespace yx::cmp {
namespace {

int32_t Room(const CmpBitOutput &o) { return static_cast<int32_t>(o.pEnd - o.pCursor); }

// Hands the written part of the window to the sink (or only repositions it
// when nOffset is given) and takes the buffer it lends next.
int SinkCall(YorlCmpThreadData &t, int32_t nOffset) {
    CmpBitOutput &o = t.out;
    if (!t.params.pfnSink) return kErrNoSource;
    uint8_t *buf = o.pStart;
    const int32_t written = o.pStart ? static_cast<int32_t>(o.pCursor - o.pStart) : 0;
    int32_t count = nOffset >= 0 ? 0 : written;
    int32_t end = 0;
    if (nOffset >= 0 && written > 0) {
        const int status = SinkCall(t, -1); // what waits goes first
        if (status != kCmpOk) return status;
        buf = o.pStart;
    }
    const int status = t.params.pfnSink(&buf, nOffset, &count, &end);
    if (status != kCmpOk) return status;
    o.nStreamPosition = nOffset >= 0 ? nOffset : o.nStreamPosition + written;
    if (!buf || count <= 0) {
        o.pStart = o.pCursor = o.pEnd = nullptr;
    } else {
        o.pStart = o.pCursor = buf;
        o.pEnd = buf + count;
    }
    return kCmpOk;
}

int WriteRaw(YorlCmpThreadData &t, const uint8_t *p, int32_t n) {
    CmpBitOutput &o = t.out;
    while (n > 0) {
        if (Room(o) <= 0 || !o.pCursor) {
            const int status = SinkCall(t, -1);
            if (status != kCmpOk) return status;
            if (!o.pCursor || Room(o) <= 0) return kErrDry;
        }
        const int32_t k = Room(o) < n ? Room(o) : n;
        std::memcpy(o.pCursor, p, static_cast<size_t>(k));
        o.pCursor += k;
        p += k;
        n -= k;
    }
    return kCmpOk;
}

// Moves what the stage holds into the window.
int Unstage(YorlCmpThreadData &t) {
    CmpBitOutput &o = t.out;
    if (!o.bStaged) return kCmpOk;
    const int32_t n = static_cast<int32_t>(o.pCursor - o.aStage);
    o.pCursor = o.pSavedCursor;
    o.pStart = o.pSavedStart;
    o.pEnd = o.pSavedEnd;
    o.bStaged = 0;
    uint8_t copy[sizeof(o.aStage)];
    std::memcpy(copy, o.aStage, static_cast<size_t>(n));
    return WriteRaw(t, copy, n);
}

} // namespace

int32_t CmpOutPosition(YorlCmpThreadData &t) {
    const CmpBitOutput &o = t.out;
    if (o.bStaged)
        return o.nStreamPosition + static_cast<int32_t>(o.pSavedCursor - o.pSavedStart) +
               static_cast<int32_t>(o.pCursor - o.aStage);
    return o.nStreamPosition + (o.pStart ? static_cast<int32_t>(o.pCursor - o.pStart) : 0);
}

int CmpOutStart(YorlCmpThreadData &t) {
    CmpBitOutput &o = t.out;
    o.uBits = 0;
    o.nBits = 0;
    o.bStuffing = 1;
    if (o.pStart && Room(o) > 0) return kCmpOk;
    return Unstage(t) == kCmpOk ? SinkCall(t, -1) : kErrDry;
}

int CmpOutCommit(YorlCmpThreadData &t) {
    const int status = Unstage(t);
    return status != kCmpOk ? status : SinkCall(t, -1);
}

int CmpOutWrite(YorlCmpThreadData &t, const void *p, int32_t n) {
    const int status = Unstage(t);
    return status != kCmpOk ? status : WriteRaw(t, static_cast<const uint8_t *>(p), n);
}

int CmpOutWriteAt(YorlCmpThreadData &t, int32_t nOffset, const void *p, int32_t n) {
    int status = Unstage(t);
    if (status != kCmpOk) return status;
    CmpBitOutput &o = t.out;
    const int32_t here = CmpOutPosition(t);
    if (o.pStart && nOffset >= o.nStreamPosition && nOffset + n <= here) {
        std::memcpy(o.pStart + (nOffset - o.nStreamPosition), p, static_cast<size_t>(n));
        return kCmpOk;
    }
    status = SinkCall(t, nOffset);
    if (status == kCmpOk) status = WriteRaw(t, static_cast<const uint8_t *>(p), n);
    if (status == kCmpOk) status = SinkCall(t, here);
    return status;
}

int CmpOutEnsure(YorlCmpThreadData &t, int32_t n) {
    CmpBitOutput &o = t.out;
    if (o.pCursor && Room(o) >= n) return kCmpOk;
    int status = Unstage(t);
    if (status != kCmpOk) return status;
    if (o.pCursor && Room(o) >= n) return kCmpOk;
    status = SinkCall(t, -1);
    if (status != kCmpOk) return status;
    if (!o.pCursor) return kErrDry;
    if (Room(o) >= n) return kCmpOk;
    // the sink lends less than one block needs: collect in the stage
    o.pSavedCursor = o.pCursor;
    o.pSavedStart = o.pStart;
    o.pSavedEnd = o.pEnd;
    o.bStaged = 1;
    o.pCursor = o.pStart = o.aStage;
    o.pEnd = o.aStage + sizeof(o.aStage);
    return n <= static_cast<int32_t>(sizeof(o.aStage)) ? kCmpOk : kErrDry;
}

int CmpBitFlush(YorlCmpThreadData &t) {
    CmpBitOutput &o = t.out;
    const int status = CmpOutEnsure(t, 16);
    if (status != kCmpOk) return status;
    if (o.nBits & 7) {
        const int pad = 8 - (o.nBits & 7);
        o.uBits = (o.uBits << pad) | ((1u << pad) - 1);
        o.nBits += pad;
    }
    while (o.nBits >= 8) {
        o.nBits -= 8;
        const uint8_t b = static_cast<uint8_t>(o.uBits >> o.nBits);
        *o.pCursor++ = b;
        if (b == 0xFF && o.bStuffing) *o.pCursor++ = 0;
    }
    o.uBits = 0;
    return kCmpOk;
}

int CmpBitMarker(YorlCmpThreadData &t, int nCode) {
    int status = CmpBitFlush(t);
    if (status == kCmpOk) status = CmpOutEnsure(t, 2);
    if (status != kCmpOk) return status;
    t.out.pCursor[0] = 0xFF;
    t.out.pCursor[1] = static_cast<uint8_t>(nCode);
    t.out.pCursor += 2;
    return kCmpOk;
}

int CmpOutFinish(YorlCmpThreadData &t) { return CmpOutCommit(t); }

} // namespace yx::cmp
