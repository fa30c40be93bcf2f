// The HP-GL plug-in's entry points (format 137). The drawing parsed for the
// information request is kept in the engine's load context for the load
// that follows, and released through fltFreeData.
#include "plt_internal.h"

#include <flt_io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace yx::flt;
using namespace yx::vflt;
using namespace yx::plt;

namespace {

constexpr RenderStyle kStyle{4, 400, 400, true};
constexpr uint32_t kCacheTag = 0x544C5059; // marks our own cache records


// The page to read: a wanted page above the page count is lowered to it.
int ChoosePage(YFILE f, _LOADFILEOPTION &lo, int *page, int *count) {
    *page = lo.PageNumber > 1 ? lo.PageNumber : 1;
    *count = 0;
    if (*page == 1) return YX_OK;
    const int s = CountPages(f, count);
    if (s != YX_OK) return s;
    if (*page > *count) {
        *page = *count;
        lo.PageNumber = *count;
    }
    if (*page < 1) *page = 1; // no separator: the file's start
    return YX_OK;
}

// A file that draws nothing is refused before a drawing (and with it the
// vector kernel) is needed: 1 when a real run is to decide.
int Probe(YFILE f, const Job &job) {
    Job probe = job;
    probe.probe = true;
    probe.countPages = false;
    const int s = Interpret(f, nullptr, probe);
    Y_RedirectedSeek(f, 0, SEEK_SET);
    return s;
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    struct_file_information *fi = p->pFileInfo;
    WorkBudget budget;
    Job job;
    job.pens = &p->PltOptions;
    if (p->pLoadContext && (p->pLoadContext->uContextFlags & LOADCONTEXT_COUNT_PAGES)) {
        int s = Probe(p->hFile, job);
        if (s != YX_OK) return s;
        TempDrawing d;
        if (!d.ok()) return YX_ERR_NO_MEMORY;
        job.countPages = true;
        s = Interpret(p->hFile, d.h, job);
        if (s != YX_OK) return s;
        fi->Format = FILE_PLT;
        fi->BitsPerPixel = kStyle.nBits;
        fi->Width = fi->Height = fi->SizeMem = 0;
        fi->TotalPages = job.pageCount > 0 ? job.pageCount : 1;
        return YX_OK;
    }
    int count = 0;
    int s = ChoosePage(p->hFile, p->LoadOptions, &job.page, &count);
    if (s != YX_OK) return s;
    if (p->LoadOptions.PageNumber > 1 || count > 0) {
        fi->TotalPages = count;
        fi->PageNumber = job.page;
    }
    const bool vector = p->nSourceKind == 1 && p->pVector;
    if (!vector && (s = Probe(p->hFile, job)) != YX_OK) return s;
    _VECTORHANDLE *d = vector ? static_cast<_VECTORHANDLE *>(p->pVector) : NewDrawing();
    if (!d) return YX_ERR_NO_MEMORY;
    job.joinStrokes = !vector;
    DrawingCache *cache = NewCache(d, !vector, kCacheTag);
    if (!cache) {
        if (!vector) FreeDrawing(d);
        return YX_ERR_NO_MEMORY;
    }
    s = Interpret(p->hFile, d, job);
    Y_RedirectedSeek(p->hFile, 0, SEEK_SET);
    uint32_t w = static_cast<uint32_t>(p->nViewportWidth > 0 ? p->nViewportWidth : kStyle.nDefaultWidth);
    uint32_t h = static_cast<uint32_t>(p->nViewportHeight > 0 ? p->nViewportHeight : kStyle.nDefaultHeight);
    if (s == YX_OK) s = Y_VecGetSize(d, p->nViewMode, &w, &h);
    if (s != YX_OK) {
        FreeCache(cache);
        return s;
    }
    KeepCache(p->pLoadContext, cache);
    DescribePicture(fi, FILE_PLT, w, h, kStyle, p->LoadOptions);
    fi->Order = 0;
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    return LoadDrawing(p, kCacheTag, kStyle, [p](YFILE f, _VECTORHANDLE *d) {
        Job job;
        job.pens = &p->PltOptions;
        job.joinStrokes = p->nSourceKind == 0;
        int count = 0;
        const int s = ChoosePage(f, p->LoadOptions, &job.page, &count);
        return s != YX_OK ? s : Interpret(f, d, job);
    });
}

extern "C" YX_EXPORT int fltFreeData(void *pData, int nKeep) { return FreeCacheData(pData, nKeep, kCacheTag); }

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    const int s = CheckSaveKind(p);
    if (s != YX_OK) return s;
    const uint32_t flags = p->SaveOptions.Flags;
    return WritePlt(p->pszFile, static_cast<_VECTORHANDLE *>(p->pVector), flags);
}
