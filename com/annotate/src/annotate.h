// The annotation server's class: the annotation engine over the bitmap a
// raster view shows, attached through the view's events.
#pragma once

#include "yxcomannotate.h"

#include <yx/yxcom.h>

namespace yxann {

HRESULT CreateAnnotation(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateAnnMenu(IUnknown *outer, const IID &iid, void **ppv);

} // namespace yxann
