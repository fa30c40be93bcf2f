// The binary CGM plug-in's reader and writer.
#pragma once

#include <vec_frame.h>

#include <cstdint>

namespace yx::cgm {

// Reads the metafile from the open handle into the drawing. Information
// mode stops at the first VDC extent and puts it into the drawing's corners.
int ReadCgm(YFILE f, _VECTORHANDLE *d, bool infoMode);

// Writes the drawing as a single-picture binary metafile.
int WriteCgm(const char *pszFile, _VECTORHANDLE *d);

// Parameters one element may carry in one piece.
constexpr int kMaxParams = 32767;

} // namespace yx::cgm
