// Internals of the ANI plug-in: the RIFF layout of an animated cursor and its
// frames, each a cursor or icon resource.
#pragma once

#include "flt_io.h"

#include <cstdint>
#include <cstring>

namespace yx::ani {

// Where the chunks of a file are, as found by ParseLayout.
struct Layout {
    int64_t nAnih = 0;        // the "anih" chunk header
    uint32_t Anih[9] = {};    // header size, frames, steps, width, height, bits, planes, rate, flags
    int64_t nRate = -1;       // the "rate" chunk header, -1 without one
    uint32_t nRateSize = 0;
    int64_t nFram = 0;        // the "LIST" "fram" header, right behind "seq " or what precedes it
    int Frames() const { return static_cast<int>(Anih[1] < 1 ? 1 : Anih[1]); }
};

inline bool Is(const uint8_t *p, const char *id) { return std::memcmp(p, id, 4) == 0; }

// Reads the layout: 1, -7 or -9 (*pbNoAnih set when "anih" could not be
// read).
int ParseLayout(flt::Reader &r, Layout &lay, bool *pbNoAnih = nullptr);

// The chunk of frame page (1-based): frames that are not icon resources end
// the walk early, at the list's first chunk. Answers its position.
int64_t FindFrame(flt::Reader &r, const Layout &lay, int page);

} // namespace yx::ani
