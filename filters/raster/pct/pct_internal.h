// Shared by the PICT reader and writer.
#pragma once

#include "flt_io.h"

#include <cstdint>
#include <vector>

namespace yx::pct {

struct Rect {
    int16_t top = 0, left = 0, bottom = 0, right = 0;
};

struct Picture {
    int version = 0;
    int64_t streamStart = 0;
    Rect frame;
    int xres = 0, yres = 0;
};

// The image opcode found by the scanner and its current block.
struct Image {
    uint32_t opcode = 0;
    bool packed = false;
    int depth = 0;
    uint32_t rowBytesField = 0; // the bitmap's own row bytes, which decide how rows are stored
    int64_t rowsLeft = 0;
    std::vector<RGBQUAD> palette;
};

// Version, frame and resolutions from the header: 1 or -7.
int Recognise(yx::flt::Reader &r, Picture &pic);
// Skips drawing opcodes to the next image opcode: 1, -2 at the end of the
// picture, -12 for compressed QuickTime pictures, -7 otherwise.
int Scan(yx::flt::Reader &r, Picture &pic, Image &img);
// Reads the image opcode's colour table and rectangles up to its rows.
int SetUpBlock(yx::flt::Reader &r, const Picture &pic, Image &img);
uint64_t RowBytes(int64_t width, int depth);


} // namespace yx::pct
