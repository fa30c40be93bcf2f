// The binary CGM plug-in's entry points (format 62).
#include "cgm_internal.h"

#include <flt_io.h>

#include <cstdio>

using namespace yx::flt;
using namespace yx::vflt;
using namespace yx::cgm;

namespace {

// fltInfo measures and fltLoad renders with this one style, so both work from the same settings.
constexpr RenderStyle kStyle{24, 400, 400, true};

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    if (Y_RedirectedSeek(p->hFile, 0, SEEK_SET) < 0) return YX_ERR_READ;
    int s = Y_VecEmpty(d.h);
    if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
    s = ReadCgm(p->hFile, d.h, true);
    // The caller's handle goes back to the start before the status is looked at, so a failed read
    // is rewound too.
    Y_RedirectedSeek(p->hFile, 0, SEEK_SET);
    if (s != YX_OK) return s;
    uint32_t w = 0, h = 0;
    if ((s = MeasureSize(p, d.h, kStyle, &w, &h)) != YX_OK) return s;
    DescribePicture(p->pFileInfo, FILE_CGM, w, h, kStyle, p->LoadOptions);
    p->pFileInfo->Order = ORDER_BGR;
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    int s = CheckLoadKind(p);
    if (s != YX_OK) return s;
    YFILE f = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (f < 0) return kErrCreate;
    FileCloser closer{f};
    // Kind 1 fills the caller's drawing, emptied first; when the read fails, the objects read so
    // far stay in it. Other kinds that pass CheckLoadKind read into a temporary drawing and render
    // it.
    if (p->nSourceKind == 1) {
        auto *d = static_cast<_VECTORHANDLE *>(p->pVector);
        s = Y_VecEmpty(d);
        if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
        return ReadCgm(f, d, false);
    }
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    if ((s = ReadCgm(f, d.h, false)) != YX_OK) return s;
    Y_RedirectedClose(f);
    // The file is closed before rendering; -1 keeps closer from closing the handle a second time.
    closer.h = -1;
    return RenderRows(p, d.h, kStyle);
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (p->nSourceKind != 1) return YX_ERR_FORMAT;
    if (!p->pVector) return YX_ERR_PARAMETER;
    return WriteCgm(p->pszFile, static_cast<_VECTORHANDLE *>(p->pVector));
}
