// The function cells: one exported pointer per C function the classes call,
// named _pY_ + the function's name without Y_, null while its library is not
// bound (YBase::LoadLibraries). Application code may call through them.
#ifndef YX_CLASSLIB_CELLS_H
#define YX_CLASSLIB_CELLS_H

#include <yx/classlib/cells_gen.h>

#endif
