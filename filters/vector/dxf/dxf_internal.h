// The DXF plug-in's reader and writer.
#pragma once

#include <vec_frame.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yx::dxf {

// A colour number's Windows colour; black outside 0-255.
inline COLORREF ColorOf(int n) { return yx::vflt::AciColor(n); }
// The colour index palette (256 entries) as a new palette.
inline HPALETTE MakePalette() { return yx::vflt::AciPalette(); }

// Reads a DXF file from the handle into the drawing. Information mode stops
// after a header with a valid extent or limits and skips the layer steps.
int ReadDxf(YFILE h, _VECTORHANDLE *d, bool infoMode);
// The information step of a vector load, whose size nobody uses: a header
// with valid limits (the paper) ends it too, as the limits size no picture.
int ReadDxfHeaderInfo(YFILE h, _VECTORHANDLE *d, bool infoMode);
// Whether the first bytes look like a text DXF file: 1, -9, or -7.
int Signature(YFILE h);

// Writes the drawing as an R12 text DXF file.
int WriteDxf(const char *pszFile, _VECTORHANDLE *d);

// The text rewriting of single- and multi-line texts (also used by
// tolerance frames): the result and whether underlining was switched on.
std::string RewriteText(const std::string &s, bool *underline);
std::string RewriteMText(const std::string &s, bool *underline);

} // namespace yx::dxf
