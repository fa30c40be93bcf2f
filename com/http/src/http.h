// The HTTP server's classes: one HTTP connection of the internet helpers,
// and the item that reaches one entry of its form list.
#pragma once

#include "yxcomhttp.h"

#include <yx/yxcom.h>

namespace yxhttp {

HRESULT CreateHTTP(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateNameValueItem(IUnknown *outer, const IID &iid, void **ppv);

} // namespace yxhttp
