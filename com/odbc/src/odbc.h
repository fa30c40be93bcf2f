// The ODBC server's class: one binary column of an ODBC record set bound to
// a Raster object, with the annotations stored beside the image.
#pragma once

#include "yxcomodbc.h"

#include <yx/yxcom.h>

namespace yxodbc {

HRESULT CreateODBC(IUnknown *outer, const IID &iid, void **ppv);

} // namespace yxodbc
