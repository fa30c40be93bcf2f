// The screen capture control's four property pages.
#pragma once

#include <yx/yxcom.h>

// The pages' classes (not in the type library).
extern const CLSID CLSID_YxSCRPROP, CLSID_AreaOptionProp1, CLSID_AreaOptionProp2, CLSID_ObjectOptionProp;

namespace yxscr {

HRESULT CreateGeneralPage(IUnknown *outer, const IID &iid, void **ppv); // YxSCRPROP
HRESULT CreateAreaPage(IUnknown *outer, const IID &iid, void **ppv);    // AreaOptionProp1
HRESULT CreateInfoPage(IUnknown *outer, const IID &iid, void **ppv);    // AreaOptionProp2
HRESULT CreateObjectPage(IUnknown *outer, const IID &iid, void **ppv);  // ObjectOptionProp

} // namespace yxscr
