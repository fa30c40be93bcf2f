// The DRW plug-in's record format, reader and writer.
#pragma once

#include <vec_frame.h>

#include <cstdint>
#include <vector>

namespace yx::drw {

// Shape record lengths by object kind (index 1 to 5).
constexpr int kShapeLength[6] = {0, 55, 81, 68, 81, 83};

// The longest points record a 16-bit record length can carry.
constexpr int kMaxPoints = 65535 / 4;

// Reads a drawing from the handle's current position into the caller's
// (emptied) drawing: 1 or a status.
int ReadDrw(YFILE h, _VECTORHANDLE *d);

// Writes the drawing into a created file: 1 or a status.
int WriteDrw(const char *pszFile, _VECTORHANDLE *d);

// One record: length, type and the run-length coded data.
void EncodeRecord(int type, const uint8_t *data, size_t n, std::vector<uint8_t> &out);

} // namespace yx::drw
