// Blobs of every bound-image layout around one image file, for the readers'
// tests: what each holds and what a reader must make of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bound_cases {

inline std::string Le32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
inline std::string Record(uint32_t io, uint32_t il, uint32_t ao, uint32_t al) {
    return "DoDODOVA" + Le32(io) + Le32(il) + Le32(ao) + Le32(al);
}

struct Case {
    const char *name;
    std::string blob;
    // 1: the image loads; 0: there is no image; -7: the record does not fit
    int expect;
    uint32_t imageOffset = 0, imageLength = 0;
};

// image: a whole image file (24 bytes or more).
inline std::vector<Case> Layouts(const std::string &image) {
    const uint32_t n = static_cast<uint32_t>(image.size());
    const std::string front = Record(24, n, 0, 0) + image;
    return {
        {"plain", image, 1, 0, n},
        {"trailing, no annotations", image + Record(0, n, n, 0), 1, 0, n},
        {"front (the other writer's)", front, 1, 24, n},
        {"tag at both ends: front wins", front + Record(0, 5, 0, 0), 1, 24, n},
        {"the record alone", Record(0, 0, 0, 0), 0},
        {"image past the end", image + Record(0, n + 1, 0, 0), -7},
        {"annotations past the end", image + Record(0, n, n, 1), -7},
        {"front image inside its record", Record(8, n, 0, 0) + image, -7},
        {"offset and length wrap 32 bits", image + Record(0xFFFFFFF0u, 0x20, 0, 0), -7},
    };
}

} // namespace bound_cases

namespace bound_cases {

// A whole 1 x 1 PBM of 8 bytes: an image shorter than any record.
inline std::string TinyPbm() { return std::string("P4\n1 1\n\x80", 8); }

} // namespace bound_cases
