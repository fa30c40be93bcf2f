// Inside the Photo CD stand-in: the image pack on disk and the pictures made
// from its planes.
#pragma once

#include "pcdlib.h"

#include <cstdint>
#include <string>
#include <vector>

namespace yx::pcd {

// Fixed layout of an image pack: 2048-byte sectors, three header sectors
// (the pack information "PCD_IPI" in the second), then each resolution's
// planes where the format puts them.
constexpr uint32_t kSector = 0x800;
constexpr uint32_t kHeaderBytes = 3 * kSector;
constexpr uint32_t kAttributeOffset = 0xE02; // low two bits: the turn to show the picture upright

// The luma plane at full size, the two chroma planes at half size in both
// directions.
struct Planes {
    int w = 0, h = 0;
    std::vector<uint8_t> y, c1, c2;
};

class Pack {
public:
    ~Pack();
    // PCD_OK, PCD_ERR_OPEN or PCD_ERR_NOT_PCD.
    int Open(const char *pszFile);
    // PCD_OK when the file holds every byte of the resolution's planes.
    int Offers(int n) const;
    int Read(int n, Planes &out) const;
    // Quarter turns counter-clockwise that show the stored picture upright.
    int Turns() const { return m_attr & 3; }

private:
    int ReadStored(int n, Planes &out) const;
    int m_fd = -1;
    uint64_t m_size = 0;
    uint8_t m_attr = 0;
};

// A decoded picture: rows top first, tightly packed, 1 or 3 bytes a pixel.
struct Picture {
    int w = 0, h = 0, bytes = 0;
    std::vector<uint8_t> px;
};

// The planes converted to the format and turned by the orientation code.
// PCD_OK or PCD_ERR_MEMORY.
int Render(const Planes &p, int nFormat, int nOrientation, Picture &out);

inline int Width(int n) { return 96 << n; }
inline int Height(int n) { return 64 << n; }

} // namespace yx::pcd
