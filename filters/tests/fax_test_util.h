// Test helpers for the plug-ins that frame fax-coded data: bit reversal and
// a minimal one-strip Group 4 TIFF around coded bytes, so that libtiff can
// check them, and the strip of a TIFF that libtiff wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace faxtest {

inline std::vector<uint8_t> Reversed(std::vector<uint8_t> b) {
    for (auto &c : b) {
        uint8_t r = 0;
        for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | (((c >> i) & 1) << (7 - i)));
        c = r;
    }
    return b;
}

inline void PutLe16(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    PutLe16(b, at, v & 0xFFFF);
    PutLe16(b, at + 2, v >> 16);
}
inline uint32_t GetLe32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A one-strip Group 4 TIFF around most-significant-bit-first data.
inline std::vector<uint8_t> G4Tiff(const std::vector<uint8_t> &msbData, int w, int h) {
    const uint16_t tags[][3] = {{256, 4, 0}, {257, 4, 0}, {258, 3, 1}, {259, 3, 4}, {262, 3, 0},
                                {273, 4, 0}, {277, 3, 1}, {278, 4, 0}, {279, 4, 0}};
    const size_t n = sizeof tags / sizeof tags[0], dataAt = 8 + 2 + n * 12 + 4;
    std::vector<uint8_t> t(dataAt, 0);
    t[0] = 'I';
    t[1] = 'I';
    t[2] = 42;
    PutLe32(t, 4, 8);
    PutLe16(t, 8, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const size_t e = 10 + i * 12;
        PutLe16(t, e, tags[i][0]);
        PutLe16(t, e + 2, tags[i][1]);
        PutLe32(t, e + 4, 1);
        uint32_t v = tags[i][2];
        if (tags[i][0] == 256) v = static_cast<uint32_t>(w);
        if (tags[i][0] == 257 || tags[i][0] == 278) v = static_cast<uint32_t>(h);
        if (tags[i][0] == 273) v = static_cast<uint32_t>(dataAt);
        if (tags[i][0] == 279) v = static_cast<uint32_t>(msbData.size());
        if (tags[i][1] == 3) PutLe16(t, e + 8, v);
        else PutLe32(t, e + 8, v);
    }
    t.insert(t.end(), msbData.begin(), msbData.end());
    return t;
}

// The single strip of a little-endian TIFF that libtiff wrote.
inline std::vector<uint8_t> StripOf(const std::vector<uint8_t> &t) {
    const uint32_t ifd = GetLe32(t, 4);
    const uint32_t n = t[ifd] | t[ifd + 1] << 8;
    uint32_t off = 0, len = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + i * 12;
        const uint32_t tag = t[e] | t[e + 1] << 8, count = GetLe32(t, e + 4);
        if (count != 1) continue;
        if (tag == 273) off = GetLe32(t, e + 8);
        if (tag == 279) len = GetLe32(t, e + 8);
    }
    if (!off || off + len > t.size()) return {};
    return std::vector<uint8_t>(t.begin() + off, t.begin() + off + len);
}

} // namespace faxtest
