// The encoder's bit writer, its headers and Test Model 5 rate control.
#include "mpeg_encode.h"

#include "mpg_dsp.h"

#include <cmath>
#include <cstring>

namespace yx::mpg::enc {

namespace {
Work *WorkOf(_MPEGENCODER *e) { return static_cast<Work *>(e->pWork); }
} // namespace

void FlushBits(_MPEGENCODER *e) {
    Work *w = WorkOf(e);
    // With no work area or an empty buffer there is nothing to hand over, so a flush may come at
    // any point of the stream.
    if (!w || !w->outLen) return;
    // once a write failed nothing more is written
    if (e->nWriteStatus == YX_OK && Y_RedirectedWrite(e->hFile, w->out, static_cast<uint32_t>(w->outLen)) != w->outLen)
        e->nWriteStatus = YX_ERR_WRITE;
    // The buffer is emptied after a failed write too: EmitByte goes on storing bytes and needs the
    // room, while nWriteStatus keeps the error.
    w->outLen = 0;
}

namespace {
inline void EmitByte(_MPEGENCODER *e) {
    Work *w = WorkOf(e);
    w->out[w->outLen++] = static_cast<uint8_t>(e->nPendingByte);
    ++e->nBytesWritten;
    e->nPendingByte = 0;
    e->nFreeBits = 8;
    // Flushing the moment the buffer fills keeps outLen below kWriteBuffer whenever the next byte
    // is stored.
    if (w->outLen == kWriteBuffer) FlushBits(e);
}
} // namespace

// Writes the low n bits of value, highest first, in pieces that fit the pending byte; between
// calls nFreeBits stays within 1..8. With 3 bits free, the five bits 11011 add 110 and emit the
// byte, then leave 11 pending with 6 free.
void PutBits(_MPEGENCODER *e, uint32_t value, int n) {
    while (n > 0) {
        const int k = n < e->nFreeBits ? n : e->nFreeBits;
        const uint32_t part = (value >> (n - k)) & ((1u << k) - 1);
        e->nPendingByte = static_cast<int32_t>((static_cast<uint32_t>(e->nPendingByte) << k) | part);
        e->nFreeBits -= k;
        n -= k;
        if (e->nFreeBits == 0) EmitByte(e);
    }
}

void AlignBits(_MPEGENCODER *e) {
    if (e->nFreeBits != 8) PutBits(e, 0, e->nFreeBits);
}

// Includes the bits of the pending byte: 3 bytes written and 5 bits free give 24 - 5 + 8 = 27.
double BitCount(const _MPEGENCODER *e) { return 8.0 * e->nBytesWritten - e->nFreeBits + 8; }

namespace {
// Units of 400 bit/s, rounded up: 1150000 gives 2875. The sequence header carries the low 18 bits,
// since PutBits drops what lies above, and the sequence extension the 12 bits over them.
inline uint32_t BitRateValue(const _MPEGENCODER *e) {
    return static_cast<uint32_t>(std::ceil(e->nBitRate / 400.0));
}
} // namespace

void PutSequenceHeader(_MPEGENCODER *e) {
    AlignBits(e);
    PutBits(e, 0x1B3, 32);
    PutBits(e, static_cast<uint32_t>(e->nHorizontalSize), 12);
    PutBits(e, static_cast<uint32_t>(e->nVerticalSize), 12);
    PutBits(e, static_cast<uint32_t>(e->nAspectRatio), 4);
    PutBits(e, static_cast<uint32_t>(e->nFrameRateCode), 4);
    PutBits(e, BitRateValue(e), 18);
    PutBits(e, 1, 1);
    PutBits(e, static_cast<uint32_t>(e->nVbvBufferSize), 10);
    PutBits(e, static_cast<uint32_t>(e->nConstrainedParameters), 1);
    PutBits(e, e->bLoadIntraMatrix ? 1 : 0, 1);
    // The record holds its matrices in raster order, the stream wants them in zigzag order.
    if (e->bLoadIntraMatrix)
        for (int i = 0; i < 64; ++i) PutBits(e, e->aIntraMatrix[kZigZag[i]], 8);
    PutBits(e, e->bLoadNonIntraMatrix ? 1 : 0, 1);
    if (e->bLoadNonIntraMatrix)
        for (int i = 0; i < 64; ++i) PutBits(e, e->aNonIntraMatrix[kZigZag[i]], 8);
}

void PutSequenceExtension(_MPEGENCODER *e) {
    AlignBits(e);
    PutBits(e, 0x1B5, 32);
    PutBits(e, 1, 4);
    PutBits(e, static_cast<uint32_t>(e->nProfile * 16 + e->nLevel), 8);
    PutBits(e, static_cast<uint32_t>(e->nProgressiveSequence), 1);
    PutBits(e, static_cast<uint32_t>(e->nChromaFormat), 2);
    PutBits(e, static_cast<uint32_t>(e->nHorizontalSize >> 12), 2);
    PutBits(e, static_cast<uint32_t>(e->nVerticalSize >> 12), 2);
    PutBits(e, BitRateValue(e) >> 18, 12);
    PutBits(e, 1, 1);
    PutBits(e, static_cast<uint32_t>(e->nVbvBufferSize >> 10), 8);
    PutBits(e, 0, 1);
    PutBits(e, 0, 2);
    PutBits(e, 0, 5);
}

void PutSequenceDisplayExtension(_MPEGENCODER *e) {
    AlignBits(e);
    PutBits(e, 0x1B5, 32);
    PutBits(e, 2, 4);
    PutBits(e, static_cast<uint32_t>(e->nVideoFormat), 3);
    PutBits(e, 1, 1);
    PutBits(e, static_cast<uint32_t>(e->nColourPrimaries), 8);
    PutBits(e, static_cast<uint32_t>(e->nTransferCharacteristics), 8);
    PutBits(e, static_cast<uint32_t>(e->nMatrixCoefficients), 8);
    PutBits(e, static_cast<uint32_t>(e->nDisplayHorizontalSize), 14);
    PutBits(e, 1, 1);
    PutBits(e, static_cast<uint32_t>(e->nDisplayVerticalSize), 14);
}

void PutUserData(_MPEGENCODER *e, const char *psz) {
    AlignBits(e);
    PutBits(e, 0x1B2, 32);
    for (; *psz; ++psz) PutBits(e, static_cast<uint8_t>(*psz), 8);
}

uint32_t TimeCode(const _MPEGENCODER *e, int nFrame) {
    // The rate is rounded to whole pictures a second. At 25 with a zero start, frame 3760 has 10
    // pictures over 150 seconds, so 0:02:30 and picture 10; bit 12 is the marker between minutes
    // and seconds.
    const int n = nFrame + e->nTimeCodeStart;
    int fps = static_cast<int>(e->dFrameRate + 0.5);
    if (fps < 1) fps = 1;
    const int pictures = n % fps, s = n / fps;
    const int seconds = s % 60, minutes = (s / 60) % 60, hours = (s / 3600) % 24;
    return static_cast<uint32_t>(hours << 19 | minutes << 13 | 1 << 12 | seconds << 6 | pictures);
}

void PutGopHeader(_MPEGENCODER *e, int nFrame, bool bClosed) {
    AlignBits(e);
    PutBits(e, 0x1B8, 32);
    PutBits(e, TimeCode(e, nFrame), 25);
    PutBits(e, bClosed ? 1 : 0, 1);
    PutBits(e, 0, 1);
}

void PutSequenceEnd(_MPEGENCODER *e) {
    AlignBits(e);
    PutBits(e, 0x1B7, 32);
    // Without this flush a last, partly filled buffer would never reach the file.
    FlushBits(e);
}

void RcInitSequence(_MPEGENCODER *e) {
    const double br = e->nBitRate, fr = e->dFrameRate;
    // Only values still at zero get a default, so those set beforehand survive. A start fullness
    // of 10 * r / 31 makes RcFirstQuant begin at 31 * d / r = 10, an mquant of 20 on the linear
    // scale.
    if (e->nRcR == 0) e->nRcR = static_cast<int32_t>(std::floor(2.0 * br / fr + 0.5));
    e->dAvgAct = 400.0;
    e->dRemaining = 0;
    if (e->dXi == 0) e->dXi = std::floor(160.0 * br / 115.0 + 0.5);
    if (e->dXp == 0) e->dXp = std::floor(60.0 * br / 115.0 + 0.5);
    if (e->dXb == 0) e->dXb = std::floor(42.0 * br / 115.0 + 0.5);
    if (e->dD0i == 0) e->dD0i = std::floor(10.0 * e->nRcR / 31.0 + 0.5);
    if (e->dD0p == 0) e->dD0p = std::floor(10.0 * e->nRcR / 31.0 + 0.5);
    if (e->dD0b == 0) e->dD0b = std::floor(14.0 * e->nRcR / 31.0 + 0.5);
}

void RcInitGop(_MPEGENCODER *e, int np, int nb) {
    // Added rather than assigned, so bits saved or overspent by the group before carry over. With
    // np 4 and nb 10 at 1150000 bit/s and 25 frames a second it adds 690000.
    e->dRemaining += std::floor((1 + np + nb) * static_cast<double>(e->nBitRate) / e->dFrameRate + 0.5);
    e->nNp = e->bFieldPictures ? 2 * np + 1 : np;
    e->nNb = e->bFieldPictures ? 2 * nb : nb;
}

} // namespace yx::mpg::enc
