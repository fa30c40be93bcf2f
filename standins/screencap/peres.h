// The resource directory of a PE32 or PE32+ file and the bitmaps, icons and
// cursors in it. Every offset and size is checked against the bytes given;
// a damaged file gives -333, never a read outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace yx::scr {

constexpr uint16_t kRtCursor = 1, kRtBitmap = 2, kRtIcon = 3, kRtGroupCursor = 12, kRtGroupIcon = 14;

struct PeEntry {
    bool named = false;
    uint16_t id = 0;
    std::string name;     // as stored, narrowed (characters above 0xFF become '?')
    uint32_t offset = 0;  // file offset of the data (first language)
    uint32_t size = 0;
};

struct PeType {
    uint16_t id = 0;
    std::vector<PeEntry> entries; // directory order: names, then identifiers
};

// Answers 1 and the types with identifiers, or -333. Named types are skipped.
int ReadPeResources(const uint8_t *p, size_t n, std::vector<PeType> &types);

// A decoded picture: w x h pixels, 0x00RRGGBB, rows top-down; transparent[i]
// when the AND mask (or a zero alpha) leaves pixel i out.
struct PePicture {
    int w = 0, h = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint32_t> px;
    std::vector<uint8_t> transparent;
};

// A bitmap resource (a DIB without file header). 1 or -333.
int DecodeBitmapResource(const uint8_t *p, size_t n, PePicture &out);
// An icon or cursor image (bCursor: a hot spot first) with its AND mask.
int DecodeIconResource(const uint8_t *p, size_t n, bool bCursor, PePicture &out);
// The identifier of the best image of an icon or cursor group (the largest,
// then the deepest), or -333.
int PickGroupImage(const uint8_t *p, size_t n, bool bCursor, uint16_t &id);

} // namespace yx::scr
