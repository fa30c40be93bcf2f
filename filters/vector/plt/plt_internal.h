// The HP-GL plug-in's interpreter and writer.
#pragma once

#include <vec_frame.h>

#include <cstdint>

namespace yx::plt {

// What one interpretation is asked to do.
struct Job {
    const PLTOPTIONS *pens = nullptr; // the caller's pen widths and colours
    int page = 1;                     // 1 = first
    bool countPages = false;          // stop once drawing starts, then count the pages
    int pageCount = 0;                // out: the page separators from the start of the file
    // The drawing is only painted, never handed to a caller: solid pen-down
    // strokes that go on where the last ended are joined into one polyline
    // (the same picture, a fraction of the objects).
    bool joinStrokes = false;
    // Only whether the file starts a drawing, read without one (the drawing
    // may be null): -9 where a real run would answer -9 for want of a
    // drawing command, 1 where it draws (or may).
    bool probe = false;
};

// Interprets the open file from its start into the drawing: 1, or the
// first failure (the drawing keeps what was made before it).
int Interpret(YFILE f, _VECTORHANDLE *d, Job &job);

// The page separators ("NR;") from the start of the file: 1, or -7.
int CountPages(YFILE f, int *count);

// Writes the drawing as HP-GL; bit 0x00800000 of the flags keeps Bezier
// curves as BZ commands.
int WritePlt(const char *pszFile, _VECTORHANDLE *d, uint32_t uFlags);

constexpr uint32_t kSaveBezier = 0x00800000u;

// Default colours of pens 0 to 7.
extern const COLORREF kDefaultPenColors[8];

} // namespace yx::plt
