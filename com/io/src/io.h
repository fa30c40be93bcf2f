// The I/O server's class: loads files, memory blocks and byte arrays into a
// Raster object page by page, reads file facts, and saves a Raster's
// bitmap or list with pages.
#pragma once

#include "yxcomio.h"

#include <yx/yxcom.h>
#include <yx/yxfile.h>

namespace yxio {

HRESULT CreateIO(IUnknown *outer, const IID &iid, void **ppv);

} // namespace yxio

// The engine's callbacks, each with the object as user data.
YX_EXTERN_C YX_EXPORT int StatusCallBack(int iPercent, void *user);
YX_EXTERN_C YX_EXPORT int LoadInfoCallBack(YFILE file, _LOADINFO *info, void *user);
YX_EXTERN_C YX_EXPORT int BitmapLoadCallBack(struct_file_information *fi, struct_YORL_Bitmap *bitmap, void *rows,
                                             uint32_t flags, int row, int lines, void *user);
YX_EXTERN_C YX_EXPORT int FileSaveCallBack(struct_YORL_Bitmap *bitmap, void *buffer, uint32_t row, uint32_t lines,
                                           void *user);
