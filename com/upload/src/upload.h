// The upload server's class: the upload object of a server page. The form,
// file collection and file objects are made by the server only.
#pragma once

#include "yxcomupload.h"

#include <yx/yxcom.h>

namespace yxupload {

HRESULT CreateUpload(IUnknown *outer, const IID &iid, void **ppv);

} // namespace yxupload
