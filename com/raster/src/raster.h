// The raster server's classes: the Raster object, which holds a list of
// bitmaps and offers its current one, and the object factory.
#pragma once

#include "yxcomraster.h"

#include <yx/yxcom.h>

namespace yxraster {

HRESULT CreateRaster(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateFactory(IUnknown *outer, const IID &iid, void **ppv);

} // namespace yxraster

// Hands the display library's region table to the kernel when it has none.
YX_EXTERN_C YX_EXPORT int SetDisplayDispatch(void);
