// PICT drawings through the vector kernel, bound by name per request.
#pragma once

#include "flt_io.h"

#include <yx/yxplugin.h>

namespace yx::pct {

// The drawing's size as the engine's view would show it.
int VectorInfo(FLTINFOPARAMS *p);
// The picture's drawing opcodes as objects of the caller's drawing.
int VectorLoad(FLTLOADPARAMS *p);
// The caller's drawing as a picture of drawing opcodes.
int VectorSave(FLTSAVEPARAMS *p);

} // namespace yx::pct
