// The FlashPix image layout inside one page storage: "Data Object Store
// 000001" with its "\005Image Contents" property set and one "Resolution
// nnnn" storage per resolution (0000 the smallest), each holding a tile
// header and a tile data stream of 64 x 64 tiles.
#pragma once

#include <yx/yxplatform.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yx::fpx {

// Error numbers of the library (0 for success).
enum Error : int { kOk = 0, kMemory = 7, kFailure = 19, kNotCreated = 31 };

// Tile compression as kept in the tile table.
enum Compression : uint32_t { kUncompressed = 0, kSingleColour = 1, kJpeg = 2 };

constexpr uint32_t kTile = 64;

// Pixels of one resolution: rows top-down, channels interleaved (1 grey or
// 3 red, green, blue).
struct Pixels {
    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<uint8_t> data;
};

struct TileEntry {
    uint32_t offset, length, compression, data;
};

// What the image contents and tile headers describe.
struct Layout {
    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<std::pair<uint32_t, uint32_t>> levels; // sizes, smallest first
};

// Sizes of the resolutions of a w x h image, smallest first: halved (rounded
// up) until the longer side is at most 64.
std::vector<std::pair<uint32_t, uint32_t>> LevelSizes(uint32_t w, uint32_t h);
// One resolution down: 2 x 2 box averages (edge boxes over what lies inside).
Pixels Halve(const Pixels &p);

// Writes the image, every resolution computed from it, into the page
// storage (which gets the image class). Tiles of one colour are kept as
// single-colour tiles with kSingleColour; kJpeg makes every tile a JPEG
// stream of that quality (1..100).
int WriteImage(IStorage *page, const Pixels &full, Compression compression, int quality = 90);

// Reads the layout of an image; kFailure for anything missing, short or
// out of its bounds.
int ReadLayout(IStorage *page, Layout *out);
// Reads one resolution (0 the smallest) whole.
int ReadLevel(IStorage *page, int level, Pixels *out);

// Property set streams: values by property id.
struct Property {
    uint32_t id;
    uint32_t type;      // VT_ code
    std::string bytes;  // the value as stored after the type
};
std::string PropertySetBytes(const CLSID &fmtid, const std::vector<Property> &props);
// The properties of the first section; false when the stream is not one.
bool ParsePropertySet(const std::string &bytes, std::vector<Property> *out);

} // namespace yx::fpx
