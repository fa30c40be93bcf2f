// Windows and enhanced metafiles: what the plug-in reads of their headers.
#pragma once

#include <yx/yxplugin.h>

#include <cstddef>
#include <cstdint>

namespace yx::wmf {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;

// Flags of a Windows metafile's first records and header.
constexpr int kFlagMmText = 1;    // a SETMAPMODE sets MM_TEXT
constexpr int kFlagFixedMode = 2; // a SETMAPMODE sets a fixed mode other than MM_TEXT
constexpr int kFlagViewport = 4;  // a SETVIEWPORTEXT was seen
constexpr int kFlagPlaceable = 8; // the placeable header is there

struct Header {
    bool emf = false;
    uint64_t length = 0; // bytes of the metafile's data
    // enhanced
    int64_t width = 0, height = 0;
    int xres = 96, yres = 96;
    // Windows
    bool placeable = false;
    int64_t orgX = 0, orgY = 0, winW = 0, winH = 0, vpW = 0, vpH = 0;
    int upi = 96;
    int flags = 0;
    int32_t start = 0; // where the standard header is
};

// Reads the headers from the file's start: 1, -7 (unreadable) or -9 (neither
// kind). `wanted` is the application's metafile resolution (0: the file's).
int ReadHeader(YFILE f, int wanted, Header &h);

// MM_TEXT mapping records of Windows metafile data (from its standard header)
// become MM_ANISOTROPIC.
void PatchTextMode(uint8_t *data, size_t n);

} // namespace yx::wmf
