// The stamp of an Exif TIFF file: its second page (the thumbnail directory
// that follows the image's), loaded through the engine's own functions.
#include "tif_internal.h"

#include <cstring>

extern "C" YX_EXPORT int fltGetStamp(FLTGETSTAMPPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnFileInfo || !p->pfnLoadBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile || !*p->pszFile) return -8;
    // page 2 with the request's options (a copy: the request is packed)
    _LOADFILEOPTION lo = p->LoadOptions;
    lo.PageNumber = 2;
    struct_file_information fi;
    std::memset(&fi, 0, sizeof fi);
    int st = p->pfnFileInfo(p->pszFile, &fi, 0, &lo);
    if (st != YX_OK || fi.PageNumber != 2) st = -65;
    else st = p->pfnLoadBitmap(p->pszFile, p->pBitmap, 0, ORDER_BGR, &lo, &fi);
    return st;
}
