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

struct Cache {
    _VECTORHANDLE *drawing;
    int32_t owned;
    uint32_t tag;
};

_VECTORHANDLE *NewDrawing() {
    auto *h = static_cast<_VECTORHANDLE *>(std::calloc(1, sizeof(_VECTORHANDLE)));
    if (h && Y_VecInit(h) != YX_OK) {
        std::free(h);
        h = nullptr;
    }
    return h;
}

void FreeDrawing(_VECTORHANDLE *h) {
    if (!h) return;
    h->bLocked = 0;
    Y_VecFree(h);
    std::free(h);
}

void FreeCache(Cache *c) {
    if (!c) return;
    if (c->owned) FreeDrawing(c->drawing);
    c->tag = 0;
    Y_OsFree(c);
}

Cache *CacheOf(FLTLOADCONTEXT *ctx) {
    if (!ctx || !ctx->pFilterData) return nullptr;
    auto *c = static_cast<Cache *>(ctx->pFilterData);
    return c->tag == kCacheTag ? c : nullptr;
}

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

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    struct_file_information *fi = p->pFileInfo;
    Job job;
    job.pens = &p->PltOptions;
    if (p->pLoadContext && (p->pLoadContext->uContextFlags & LOADCONTEXT_COUNT_PAGES)) {
        TempDrawing d;
        if (!d.ok()) return YX_ERR_NO_MEMORY;
        job.countPages = true;
        const int s = Interpret(p->hFile, d.h, job);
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
    _VECTORHANDLE *d = vector ? static_cast<_VECTORHANDLE *>(p->pVector) : NewDrawing();
    if (!d) return YX_ERR_NO_MEMORY;
    auto *cache = static_cast<Cache *>(Y_OsAllocInit(sizeof(Cache), 1));
    if (!cache) {
        if (!vector) FreeDrawing(d);
        return YX_ERR_NO_MEMORY;
    }
    *cache = Cache{d, vector ? 0 : 1, kCacheTag};
    s = Interpret(p->hFile, d, job);
    Y_RedirectedSeek(p->hFile, 0, SEEK_SET);
    uint32_t w = static_cast<uint32_t>(p->nViewportWidth > 0 ? p->nViewportWidth : kStyle.nDefaultWidth);
    uint32_t h = static_cast<uint32_t>(p->nViewportHeight > 0 ? p->nViewportHeight : kStyle.nDefaultHeight);
    if (s == YX_OK) s = Y_VecGetSize(d, p->nViewMode, &w, &h);
    if (s != YX_OK) {
        FreeCache(cache);
        return s;
    }
    if (p->pLoadContext) {
        // a cache left from an earlier page of the same file
        if (Cache *old = CacheOf(p->pLoadContext)) FreeCache(old);
        p->pLoadContext->pFilterData = cache;
    } else {
        FreeCache(cache);
    }
    DescribePicture(fi, FILE_PLT, w, h, kStyle, p->LoadOptions);
    fi->Order = 0;
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    int s = CheckLoadKind(p);
    if (s != YX_OK) return s;
    Cache *cache = CacheOf(p->pLoadContext);
    if (p->nSourceKind == 1 && cache && cache->drawing == p->pVector) return YX_OK;
    if (p->nSourceKind == 0 && cache && cache->owned) return RenderRows(p, cache->drawing, kStyle);
    YFILE f = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (f < 0) return kErrCreate;
    FileCloser closer{f};
    Job job;
    job.pens = &p->PltOptions;
    int count = 0;
    if ((s = ChoosePage(f, p->LoadOptions, &job.page, &count)) != YX_OK) return s;
    if (p->nSourceKind == 1) return Interpret(f, static_cast<_VECTORHANDLE *>(p->pVector), job);
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    if ((s = Interpret(f, d.h, job)) != YX_OK) return s;
    Y_RedirectedClose(f);
    closer.h = -1;
    return RenderRows(p, d.h, kStyle);
}

extern "C" YX_EXPORT int fltFreeData(void *pData, int nKeep) {
    if (nKeep || !pData) return YX_OK;
    auto *c = static_cast<Cache *>(pData);
    if (c->tag == kCacheTag) FreeCache(c);
    return YX_OK;
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (p->nSourceKind != 1) return YX_ERR_FORMAT;
    if (!p->pVector) return YX_ERR_PARAMETER;
    const uint32_t flags = p->SaveOptions.Flags;
    return WritePlt(p->pszFile, static_cast<_VECTORHANDLE *>(p->pVector), flags);
}
