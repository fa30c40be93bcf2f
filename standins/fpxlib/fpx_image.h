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

// One resolution read tile by tile: its tile table is checked whole when
// opened, each tile's bytes when read.
class LevelReader {
public:
    ~LevelReader();
    int Open(IStorage *page, const Layout &layout, int level);
    uint32_t Width() const { return m_w; }
    uint32_t Height() const { return m_h; }
    uint32_t TilesAcross() const { return m_tx; }
    // Tile t (row by row) as 64 x 64 pixels of the layout's channels.
    int ReadTile(uint32_t t, uint8_t *tile);

private:
    IStorage *m_store = nullptr, *m_res = nullptr;
    IStream *m_data = nullptr;
    uint64_t m_dataSize = 0, m_tableAt = 0, m_entry = 0;
    uint32_t m_w = 0, m_h = 0, m_tx = 0, m_ty = 0;
    int m_channels = 0;
    std::string m_header, m_jpeg;
};

// Property value types kept in the property sets here.
enum VarType : uint32_t {
    kVtI2 = 2, kVtI4 = 3, kVtR4 = 4, kVtUi4 = 19, kVtLpstr = 30, kVtLpwstr = 31, kVtFiletime = 64, kVtBlob = 65,
    kVtCf = 71, kVtVector = 0x1000
};

// Whole streams of a storage: a write creates (or empties) the stream; a read
// refuses streams longer than limit.
bool WriteStream(IStorage *stg, const char16_t *name, const std::string &bytes);
bool ReadStream(IStorage *stg, const char16_t *name, uint64_t limit, std::string *out);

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
