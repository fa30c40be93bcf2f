// Internals of the FLC and FLI plug-in: the file header, the kept decoded
// frame, the frame decoder and the chunk encoders.
#pragma once

#include "flt_io.h"

#include <cstdint>
#include <vector>

namespace yx::flc {

constexpr uint16_t kMagicFlc = 0xAF12, kMagicFli = 0xAF11;
constexpr uint16_t kFrameType = 0xF1FA, kPrefixType = 0xF100;
enum Chunk : uint16_t {
    kColor256 = 4, kWordDelta = 7, kColor64 = 11, kByteDelta = 12, kBlack = 13, kByteRun = 15, kCopy = 16,
    kStamp = 18
};

struct Header {
    uint8_t raw[128];
    uint32_t Size() const { return flt::Le32(raw); }
    uint16_t Magic() const { return flt::Le16(raw + 4); }
    uint16_t Frames() const { return flt::Le16(raw + 6); }
    uint16_t Width() const { return flt::Le16(raw + 8); }
    uint16_t Height() const { return flt::Le16(raw + 10); }
    uint16_t Depth() const { return flt::Le16(raw + 12); }
    uint32_t Speed() const { return flt::Le32(raw + 16); }
    uint32_t FirstOffset() const { return flt::Le32(raw + 80) ? flt::Le32(raw + 80) : 128; }
    // magic, frame count, depth and the FLI size limit
    bool Valid() const;
};

// Reads the 128-byte header at offset 0: 1 or -7.
int ReadHeader(flt::Reader &r, Header &h);

// The image after a number of frames, top row first, with its colour map.
// Made with Y_OsAllocInit and kept in the page context (freed by fltFreeData).
struct FrameState {
    uint8_t *pPixels; // width x height, Y_OsAlloc'd
    uint32_t nWidth, nHeight;
    uint8_t ColorMap[768];
    uint16_t nFrames;
};

FrameState *NewFrameState(uint32_t w, uint32_t h);
void FreeFrameState(FrameState *st);

// Decodes count frames from frame first (0-based) into the state: 1 or a
// status (-7 short data, -9 a chunk type not known or a broken word delta).
int DecodeFrames(flt::Reader &r, const Header &h, FrameState &st, int first, int count);

// Byte-run rows (a count byte, then packets) into w x h pixels.
void DecodeByteRun(const uint8_t *data, size_t n, uint8_t *pixels, uint32_t w, uint32_t h);

// Offset and size of every frame chunk from the first on, up to nMax or the
// end of the file (the ring frame included when present): 1 or -7.
struct FrameSpan {
    int64_t nStart;
    uint32_t nSize;
};
int ListFrames(flt::Reader &r, const Header &h, int nMax, std::vector<FrameSpan> &out);

// ---- encoders ----------------------------------------------------------------
// One row of byte-run data (packet count byte and packets).
void EncodeByteRunRow(const uint8_t *row, uint32_t w, std::vector<uint8_t> &out);
// A word-delta chunk of img against old (both w x h, top first); false when
// it would grow beyond w x h bytes and bLimit is set.
bool EncodeWordDelta(const uint8_t *img, const uint8_t *old, uint32_t w, uint32_t h, bool bLimit,
                     std::vector<uint8_t> &out);
// Frame chunks: a full frame (colour chunk and copy chunk, or byte-run chunk),
// a delta frame (colour chunk and word delta, or copy when too large) and the
// ring frame (one word-delta chunk, behind the first image's colour chunk
// when cmap is given: frames with colour maps of their own would otherwise
// loop back in the last frame's colours).
// The postage stamp sub-chunk (an image on the 6 x 6 x 6 colour cube).
struct Stamp {
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> px; // top row first
};
std::vector<uint8_t> FullFrame(const uint8_t *img, const uint8_t *cmap, uint32_t w, uint32_t h, bool bByteRun,
                               const Stamp *pStamp = nullptr);
// Entry 36 r + 6 g + b of the stamp palette: (256 r / 6, 256 g / 6, 256 b / 6).
void CubePalette(RGBQUAD *pal);
std::vector<uint8_t> DeltaFrame(const uint8_t *img, const uint8_t *old, const uint8_t *cmap, uint32_t w, uint32_t h);
std::vector<uint8_t> RingFrame(const uint8_t *first, const uint8_t *last, uint32_t w, uint32_t h,
                               const uint8_t *cmap = nullptr);

} // namespace yx::flc
