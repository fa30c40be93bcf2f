// The annotation server's class: the annotation engine over the bitmap a
// raster view shows, attached through the view's events.
#pragma once

#include "yxcomannotate.h"

#include <yx/yxcom.h>

namespace yxann {

// A property of a late-bound object (the view), converted to vt; false
// when it cannot be read.
bool GetProperty(IDispatch *d, DISPID id, VARTYPE vt, VARIANT *out);
LONG LongProperty(IDispatch *d, DISPID id, LONG fallback = 0);

HRESULT CreateAnnotation(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateAnnMenu(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateAnnToolBar(IUnknown *outer, const IID &iid, void **ppv);

} // namespace yxann
