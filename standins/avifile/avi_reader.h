// The RIFF AVI reader behind AVIFile: one stream of a file, its format and
// the samples its index lists. Every size and count in the file is checked
// against the file and the enclosing chunk before it is used.
#pragma once

#include <yx/yxavifile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yx::avi {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

struct Sample {
    uint64_t offset = 0; // of the data, behind the chunk header
    uint32_t size = 0;
    bool key = false;
};

// A palette change that takes effect at a sample.
struct PaletteChange {
    uint32_t sample = 0;
    uint32_t first = 0;
    std::vector<RGBQUAD> entries;
};

struct Stream {
    uint32_t type = 0, handler = 0;
    uint32_t scale = 0, rate = 0, start = 0, headerLength = 0;
    std::vector<uint8_t> format;    // strf as stored (never shorter than 40 bytes for video)
    std::vector<Sample> samples;    // in stream order
    std::vector<PaletteChange> palettes;
};

// HRESULT-style answers: AVIERR_OK, AVIERR_FILEOPEN, AVIERR_BADFORMAT,
// AVIERR_NODATA (no such stream), AVIERR_MEMORY.
HRESULT OpenStream(const char *path, uint32_t type, int32_t which, int &fd, uint64_t &fileSize, Stream &out);

// Exactly size bytes at offset, or false.
bool ReadAt(int fd, uint64_t offset, void *buffer, size_t size);

// The frame size a video format decodes to, 0 for a format it refuses.
struct VideoFormat {
    int32_t width = 0, height = 0; // height as stored: negative is top-down
    uint32_t bits = 0, compression = 0, colors = 0;
    uint64_t stride = 0, frameBytes = 0;
};
bool ParseVideoFormat(const std::vector<uint8_t> &format, VideoFormat &out);

// Largest decoded frame accepted, whatever the file claims.
constexpr uint64_t kMaxFrameBytes = uint64_t{1} << 28;

} // namespace yx::avi
