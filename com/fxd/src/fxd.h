// The 3D draw-effect server's class.
#pragma once

// the generated headers before the library headers, whose macros share their enumerators
#include "yxcomraster.h"
#include "yxcomfxd.h"

#include <yx/yxcom.h>

namespace yxfxd {

HRESULT CreateFXD(IUnknown *outer, const IID &iid, void **ppv);

} // namespace yxfxd
