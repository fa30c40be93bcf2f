// The design-file plug-in's reader.
#pragma once

#include <vec_frame.h>

#include <cstdint>

namespace yx::dgn {

// Reads the elements of a design file from the handle's current position
// into the drawing (which the caller has emptied): 1 or a status.
int ReadDgn(YFILE h, _VECTORHANDLE *d);

// The value of a VAX F-float held in the first four bytes of p.
double VaxFloat(const uint8_t *p);

} // namespace yx::dgn
