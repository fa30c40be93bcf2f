// Kinds of YxComPointerToken for what the vector controls hand out as
// longs: a token of another kind, or none, names nothing.
#pragma once

#include <yx/yxcom.h>

namespace yxcom {

enum : DWORD {
    kTokenDrawing = 0x59564430,    // a _VECTORHANDLE (the vector control's Vector)
    kTokenVecObject = 0x59564F30,  // an object descriptor
    kTokenContainer = 0x59564330,  // a container handle
    kTokenToolbar = 0x59565430,    // a tool bar handle
    kTokenVecControl = 0x59564B30, // the vector control itself, for its wrappers
};

} // namespace yxcom
