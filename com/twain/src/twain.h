// The TWAIN server's class: the sources, the acquisition properties, pages
// into a Raster and pages into files, over the TWAIN library.
#pragma once

// the generated headers before the library headers, whose macros share their enumerators
#include "yxcomraster.h"
#include "yxcomtwain.h"

#include <yx/yxcom.h>
#include <yx/yxkernel.h>

namespace yxtwaincom {

HRESULT CreateTwain(IUnknown *outer, const IID &iid, void **ppv);

} // namespace yxtwaincom

// The library's callbacks, each with the object as its last argument.
YX_EXTERN_C YX_EXPORT int TwainCB(struct_YORL_Bitmap *pBitmap, void *pObject);
YX_EXTERN_C YX_EXPORT int TwainEnumSourceCB(const char *pszName, int nLength, void *pObject);
YX_EXTERN_C YX_EXPORT int TwainFileCB(const char *pszFile, void *pObject);
YX_EXTERN_C YX_EXPORT int TwainFileFormatCB(int nFormat, int bLast, void *pObject);
