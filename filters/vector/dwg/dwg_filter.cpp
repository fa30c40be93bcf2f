// The DWG plug-in's entry points (format 124, load only).
#include "dwg_internal.h"

#include <flt_io.h>

#include <cstdio>
#include <cstring>

using namespace yx::flt;
using namespace yx::vflt;
using namespace yx::dwg;

namespace {

// The same style goes to MeasureSize in fltInfo and to RenderRows in fltLoad, so the reported size
// and the drawn picture rest on the same settings.
constexpr RenderStyle kStyle{8, 400, 400, false};

// Leaves the file at its start on success. fltInfo runs this before it makes a drawing; fltLoad
// relies on the same tag check in FileHeader.
int Signature(YFILE f) {
    if (Y_RedirectedSeek(f, 0, SEEK_SET) < 0) return YX_ERR_READ;
    char b[6];
    if (Y_RedirectedRead(f, b, 6) != 6) return YX_ERR_READ;
    if (std::memcmp(b, "AC1012", 6) != 0 && std::memcmp(b, "AC1013", 6) != 0 && std::memcmp(b, "AC1014", 6) != 0)
        return YX_ERR_FORMAT;
    return Y_RedirectedSeek(f, 0, SEEK_SET) < 0 ? YX_ERR_READ : YX_OK;
}

// Emptied, with the colour index palette.
int Prepare(_VECTORHANDLE *d) {
    int s = Y_VecEmpty(d);
    if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
    HPALETTE pal = MakePalette();
    if (!pal) return YX_ERR_NO_MEMORY;
    s = Y_VecSetPalette(d, pal);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal)); // the drawing keeps its own copy
    return s;
}

// Info mode ends with ReadDwg, which sets the drawing's bounds from the header variables. A full
// load goes on to BuildDwg, and only when all records were read without error.
int Read(YFILE f, _VECTORHANDLE *d, bool info) {
    State st;
    st.f = f;
    st.d = d;
    st.info = info;
    int s = ReadDwg(st);
    if (s == YX_OK && !info) s = BuildDwg(st);
    return s;
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    int s = Signature(p->hFile);
    if (s != YX_OK) return s;
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    s = Read(p->hFile, d.h, true);
    // The caller's handle is rewound before the status is looked at, so a failed read leaves it at
    // the start too.
    Y_RedirectedSeek(p->hFile, 0, SEEK_SET);
    if (s != YX_OK) return s;
    if (p->nSourceKind != 1) ResetView(d.h);
    uint32_t w = 0, h = 0;
    if ((s = MeasureSize(p, d.h, kStyle, &w, &h)) != YX_OK) return s;
    DescribePicture(p->pFileInfo, FILE_DWG, w, h, kStyle, p->LoadOptions);
    p->pFileInfo->Order = 0;
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    int s = CheckLoadKind(p);
    if (s != YX_OK) return s;
    YFILE f = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (f < 0) return YX_ERR_NO_MEMORY; // as the plug-in answers a failed open
    FileCloser closer{f};
    // Kind 1 fills the caller's own drawing and renders nothing; the other kinds build a temporary
    // drawing and render it to rows.
    if (p->nSourceKind == 1) {
        auto *d = static_cast<_VECTORHANDLE *>(p->pVector);
        if ((s = Prepare(d)) != YX_OK) return s;
        return Read(f, d, false);
    }
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    if ((s = Prepare(d.h)) != YX_OK) return s;
    if ((s = Read(f, d.h, false)) != YX_OK) return s;
    ResetView(d.h);
    Y_RedirectedClose(f);
    // The file is already closed before the rendering; -1 keeps the closer from closing the same
    // handle again.
    closer.h = -1;
    return RenderRows(p, d.h, kStyle);
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *) { return YX_ERR_FORMAT; }
