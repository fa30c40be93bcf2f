// The OCR control's property page: the recognition language.
#pragma once

#include <yx/yxcom.h>

namespace yxocr {

extern const CLSID CLSID_YorlOcrPropPage;
HRESULT CreateOcrPropPage(IUnknown *outer, const IID &iid, void **ppv);
// The page class's registration script.
extern const char kOcrPropPageScript[];

}  // namespace yxocr
