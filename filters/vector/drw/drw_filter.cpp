// The DRW plug-in's entry points (format 136).
#include "drw_internal.h"

#include <flt_io.h>

#include <cstdio>

using namespace yx::flt;
using namespace yx::vflt;

namespace {

constexpr RenderStyle kStyle{24, 400, 400, true};

// Rewinds before and after the test, so the parse starts at offset 0. A file shorter than two
// bytes is a read error, not a format error.
int Signature(YFILE f) {
    if (Y_RedirectedSeek(f, 0, SEEK_SET) < 0) return YX_ERR_READ;
    uint8_t b[2];
    if (Y_RedirectedRead(f, b, 2) != 2) return YX_ERR_READ;
    if (b[0] != 0x01 || b[1] != 0xFF) return YX_ERR_FORMAT;
    return Y_RedirectedSeek(f, 0, SEEK_SET) < 0 ? YX_ERR_READ : YX_OK;
}

int Empty(_VECTORHANDLE *d) {
    const int s = Y_VecEmpty(d);
    return s == YX_VEC_SKIPPED ? YX_OK : s;
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    int s = Signature(p->hFile);
    if (s != YX_OK) return s;
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    s = yx::drw::ReadDrw(p->hFile, d.h);
    // The handle is the caller's, so it is rewound before the parse status is looked at, on
    // failure too.
    Y_RedirectedSeek(p->hFile, 0, SEEK_SET);
    if (s != YX_OK) return s;
    uint32_t w = 0, h = 0;
    if ((s = MeasureSize(p, d.h, kStyle, &w, &h)) != YX_OK) return s;
    DescribePicture(p->pFileInfo, FILE_DRW, w, h, kStyle, p->LoadOptions);
    return YX_OK;
}

// The kind check guarantees a drawing for kind 1. The file is opened before that drawing is
// emptied, so a name that cannot be opened leaves it untouched.
extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    int s = CheckLoadKind(p);
    if (s != YX_OK) return s;
    YFILE f = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (f < 0) return kErrCreate;
    FileCloser closer{f};
    if (p->nSourceKind == 1) {
        auto *d = static_cast<_VECTORHANDLE *>(p->pVector);
        if ((s = Empty(d)) != YX_OK) return s;
        return yx::drw::ReadDrw(f, d);
    }
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    if ((s = yx::drw::ReadDrw(f, d.h)) != YX_OK) return s;
    Y_RedirectedClose(f);
    // The file is closed ahead of rendering; clearing the handle keeps the closer from closing it
    // again.
    closer.h = -1;
    return RenderRows(p, d.h, kStyle);
}

// The kind is tested first, so a raster save gets YX_ERR_FORMAT even without a drawing.
extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (p->nSourceKind != 1) return YX_ERR_FORMAT;
    if (!p->pVector) return YX_ERR_PARAMETER;
    return yx::drw::WriteDrw(p->pszFile, static_cast<_VECTORHANDLE *>(p->pVector));
}
