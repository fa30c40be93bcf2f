// Internals of the TGA plug-in.
#pragma once

#include "flt_io.h"

#include <cstdint>

namespace yx::tga {

constexpr uint32_t kHeaderBytes = 18;

// The 18-byte header, checked.
struct Header {
    uint32_t uIdLength = 0;
    int nMapType = 0;   // 1 when the map length makes a type 0 colour-mapped
    int nImageType = 0;
    uint32_t uMapFirst = 0, uMapLength = 0;
    int nMapEntryBits = 0;
    uint32_t uWidth = 0, uHeight = 0;
    int nDepth = 0;
    bool bTopDown = false;    // descriptor bit 5
    bool bRightToLeft = false; // descriptor bit 4: each row stored from its right end
    bool bColourMapped() const { return nImageType == 1 || nImageType == 9; }
    // 8-bit gray with 8-bit alpha (gray types at 16 bits), delivered as
    // 32-bit blue, green, red and alpha
    bool bGrayAlpha() const { return (nImageType == 3 || nImageType == 11) && nDepth == 16; }
    int OutBits() const { return bGrayAlpha() ? 32 : nDepth; }
    bool bRunLength() const { return nImageType > 8; }
    uint32_t MapBytes() const { return uMapLength * ((static_cast<uint32_t>(nMapEntryBits) + 7) / 8); }
    int64_t DataOffset() const { return kHeaderBytes + int64_t{uIdLength} + MapBytes(); }
    int Order() const { return nMapType == 1 && uMapLength > 0 && nDepth <= 8 ? ORDER_RGB : ORDER_BGR; }
};

// 1; 0 for an unreadable header, an unsupported depth or a width over the
// depth's limit; -9 for a header that is not acceptable; -7 when the file is
// too short for the pixels it declares, even at the best run-length ratio.
int ReadHeader(YFILE h, Header &hd);

// The per-thread run-length reader (its record lives in a kernel virtual
// thread slot).
struct RleRecord {
    uint8_t *pBuffer;
    uint8_t *pEnd;
    uint8_t *pPos;
    uint32_t uSize;
    int nBytesPerPixel;
    YFILE hFile;
    int nRun;      // bit 7 of the current packet header; -1 while no buffer is held
    uint32_t uLeft; // pixels left in the packet
    uint8_t Value[4];
};

// The calling thread's record (made on first use; the shared one when it
// cannot be made); null when the slot could not be had at load.
RleRecord *ThreadRecord();
// 1; 0 when not even 128 bytes of buffer can be had.
int StartRle(RleRecord *r, YFILE h, int nBytesPerPixel, int32_t nRequestedSize);
// n pixels into out: 1, or -7 when the data end first.
int ReadRlePixels(RleRecord *r, uint8_t *out, uint32_t n);
void EndRle(RleRecord *r);

} // namespace yx::tga
