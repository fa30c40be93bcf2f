// The DXF plug-in's entry points (format 58; the TIFF plug-in calls them
// for DXF pages too).
#include "dxf_internal.h"

#include <flt_io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace yx::flt;
using namespace yx::vflt;
using namespace yx::dxf;

namespace {

constexpr RenderStyle kStyle{8, 640, 480, false};

// The colour index palette and its white background.
int Prepare(_VECTORHANDLE *d) {
    int s = Y_VecEmpty(d);
    if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
    HPALETTE pal = MakePalette();
    if (!pal) return YX_ERR_NO_MEMORY;
    s = Y_VecSetPalette(d, pal);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal)); // the drawing keeps its own copy
    if (s != YX_OK) return s;
    return Y_VecSetBackgroundColor(d, ColorOf(0));
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    int s = Signature(p->hFile);
    if (s != YX_OK) return s;
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    if (Y_RedirectedSeek(p->hFile, 0, SEEK_SET) < 0) return YX_ERR_READ;
    s = ReadDxf(p->hFile, d.h, true);
    Y_RedirectedSeek(p->hFile, 0, SEEK_SET);
    if (s != YX_OK) return s;
    if (p->nSourceKind != 1) ResetView(d.h);
    uint32_t w = 0, h = 0;
    if ((s = MeasureSize(p, d.h, kStyle, &w, &h)) != YX_OK) return s;
    struct_file_information *fi = p->pFileInfo;
    char keep[sizeof fi->Compression];
    std::memcpy(keep, fi->Compression, sizeof keep);
    DescribePicture(fi, FILE_DXF, w, h, kStyle, p->LoadOptions);
    std::memcpy(fi->Compression, keep, sizeof keep); // left as the engine preset it
    fi->Order = 0;
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    int s = CheckLoadKind(p);
    if (s != YX_OK) return s;
    YFILE f = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (f < 0) return YX_ERR_NO_MEMORY; // as this plug-in has always answered
    FileCloser closer{f};
    if (p->nSourceKind == 1) {
        auto *d = static_cast<_VECTORHANDLE *>(p->pVector);
        if ((s = Prepare(d)) != YX_OK) return s;
        return ReadDxf(f, d, false);
    }
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    if ((s = Prepare(d.h)) != YX_OK) return s;
    if ((s = ReadDxf(f, d.h, false)) != YX_OK) return s;
    ResetView(d.h);
    Y_RedirectedClose(f);
    closer.h = -1;
    return RenderRows(p, d.h, kStyle);
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (p->nSourceKind != 1) return YX_ERR_FORMAT;
    if (!p->pVector) return YX_ERR_PARAMETER;
    return WriteDxf(p->pszFile, static_cast<_VECTORHANDLE *>(p->pVector));
}
