// The RasterOLEDB control's server: one data-bound control.
#pragma once

#include <yx/yxcom.h>

namespace yxoledb {

HRESULT CreateRasterOLEDB(IUnknown *outer, const IID &iid, void **ppv);

} // namespace yxoledb
