// The vector plug-ins' shared frame (see vec_frame.h).
#include "vec_frame.h"

#include <flt_io.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace yx::vflt {

namespace {

// Gives the vector plug-ins their common path from file to drawing to pixels. ParsedInfo parses
// into a temporary drawing to measure it; LoadDrawing parses into the caller's drawing, or into a
// temporary one that RenderRows turns into rows for the read callback. A DrawingCache kept in the
// load context can spare a second parse. While a WorkBudget is alive, AddObject and
// AddObjectToGroup charge a per-thread allowance, so that a file cannot ask for endless objects.
// TextOut serves the writers of text formats and holds on to its first error until Close.
constexpr uint64_t kDefaultWork = uint64_t{1} << 24;

// An unset, empty or malformed value gives the default: "12x" is refused because of what follows
// the digits. An explicit 0 lifts the limit, expressed as UINT64_MAX.
uint64_t WorkLimit() {
    const char *env = std::getenv("YX_MAX_VECTOR_WORK");
    if (!env || !*env) return kDefaultWork;
    char *end = nullptr;
    const unsigned long long v = std::strtoull(env, &end, 10);
    if (end == env || *end) return kDefaultWork;
    return v ? static_cast<uint64_t>(v) : UINT64_MAX;
}

// depth counts the nested WorkBudget objects of this thread, and left is what they share.
// UINT64_MAX means unlimited and is never counted down, which is also the state outside any
// budget.
struct Budget {
    int depth = 0;
    uint64_t left = UINT64_MAX;
};
thread_local Budget t_budget;

// An object weighs as much as this many vertices (its record against a point's).
constexpr uint64_t kObjectWork = 8;

// Objects with vertices of their own count them too.
uint64_t WorkOf(int type, const void *desc) {
    // A polyline of 100 points weighs 108, a line or a circle 8. The record is read according to
    // type, so the two must match; a negative point count weighs nothing.
    int32_t points = 0;
    switch (type) {
    case VECTOR_POLYLINE: case VECTOR_POLYBEZIER: points = static_cast<const _VECTORCURVEOPENED *>(desc)->PointCount; break;
    case VECTOR_POLYGON: points = static_cast<const _VECTORCURVECLOSED *>(desc)->PointCount; break;
    case VECTOR_POLYDRAW: points = static_cast<const _VECTORPOLYDRAW *>(desc)->PointCount; break;
    default: break;
    }
    return kObjectWork + static_cast<uint64_t>(std::max(0, points));
}

int Spend(int type, const void *desc) {
    const uint64_t n = desc ? WorkOf(type, desc) : kObjectWork;
    // A refused object costs nothing, so a smaller one may still fit afterwards. Running out is
    // reported as lack of memory.
    if (n > t_budget.left) return YX_ERR_NO_MEMORY;
    if (t_budget.left != UINT64_MAX) t_budget.left -= n;
    return YX_OK;
}

} // namespace

WorkBudget::WorkBudget() {
    // Only the outermost budget reads the limit. One opened inside it goes on with what is left,
    // so nesting cannot refill the allowance.
    if (t_budget.depth++ == 0) t_budget.left = WorkLimit();
}

WorkBudget::~WorkBudget() {
    // Leaving the outermost scope makes the thread unlimited again, and code outside a load is not
    // held to a used-up budget.
    if (--t_budget.depth == 0) t_budget.left = UINT64_MAX;
}

// Tests a count announced by a file before anything is added, and spends nothing. Dividing the
// allowance avoids the overflow that multiplying a huge n could cause: with 80 left, 10 objects
// pass and 11 do not.
int CheckObjects(uint64_t n) { return n <= t_budget.left / kObjectWork ? YX_OK : YX_ERR_NO_MEMORY; }

int AddObject(_VECTORHANDLE *d, const _VECTORLAYER *layer, int type, void *desc, _VECTOROBJECT *made) {
    // The charge comes before the kernel call and is not given back if that call fails.
    const int s = Spend(type, desc);
    return s == YX_OK ? Y_VecAddObject(d, layer, type, desc, made) : s;
}

int AddObjectToGroup(_VECTORHANDLE *d, const _VECTORGROUP *group, int type, void *desc, _VECTOROBJECT *made) {
    const int s = Spend(type, desc);
    return s == YX_OK ? Y_VecAddObjectToGroup(d, group, type, desc, made) : s;
}

// Returns null if either the memory or the kernel's initialisation fails. The handle comes from
// calloc, so it has to go back through FreeDrawing, which ends in the matching free.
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
    // Unlocked first, so that Y_VecFree never meets a drawing that is still marked as locked.
    h->bLocked = 0;
    Y_VecFree(h);
    std::free(h);
}

// Allocation may fail and leave h null, so users test ok() before they parse.
TempDrawing::TempDrawing() : h(NewDrawing()) {}

TempDrawing::~TempDrawing() { FreeDrawing(h); }

// owned decides whether FreeCache also frees the drawing; a borrowed one stays with its owner.
// When null comes back, nothing has taken over the drawing and the caller still has to release it.
DrawingCache *NewCache(_VECTORHANDLE *d, bool owned, uint32_t tag) {
    auto *c = static_cast<DrawingCache *>(Y_OsAllocInit(sizeof(DrawingCache), 1));
    if (c) *c = DrawingCache{d, owned ? 1 : 0, tag};
    return c;
}

void FreeCache(DrawingCache *c) {
    if (!c) return;
    if (c->owned) FreeDrawing(c->drawing);
    c->tag = 0;
    Y_OsFree(c);
}

DrawingCache *CacheOf(FLTLOADCONTEXT *ctx, uint32_t tag) {
    if (!ctx || !ctx->pFilterData) return nullptr;
    auto *c = static_cast<DrawingCache *>(ctx->pFilterData);
    // pFilterData is untyped, and the tag tells one plug-in's record from another's. The tag is
    // read through DrawingCache, so whatever is stored there must begin as such a record does.
    return c->tag == tag ? c : nullptr;
}

// Takes over c in every case: without a context to hold it, the record is freed at once, together
// with a drawing it owns. c must not be null, nor be the record the context already holds.
void KeepCache(FLTLOADCONTEXT *ctx, DrawingCache *c) {
    if (!ctx) {
        FreeCache(c);
        return;
    }
    // a record left from an earlier page of the same file
    if (DrawingCache *old = CacheOf(ctx, c->tag)) FreeCache(old);
    ctx->pFilterData = c;
}

int FreeCacheData(void *pData, int nKeep, uint32_t tag) {
    // nKeep leaves the record in place for a later call. Data under another tag is not touched.
    if (nKeep || !pData) return YX_OK;
    auto *c = static_cast<DrawingCache *>(pData);
    if (c->tag == tag) FreeCache(c);
    return YX_OK;
}

int LoadDrawing(FLTLOADPARAMS *p, uint32_t tag, const RenderStyle &st,
                const std::function<int(YFILE, _VECTORHANDLE *)> &parse, int openFailure) {
    if (!p) return YX_ERR_PARAMETER;
    WorkBudget budget;
    int s = CheckLoadKind(p);
    if (s != YX_OK) return s;
    // A tag of 0 turns the cache off. A vector load is finished already if the cached drawing is
    // the very one to be filled; a raster load renders a cached drawing only if the cache owns it.
    if (DrawingCache *cache = tag ? CacheOf(p->pLoadContext, tag) : nullptr) {
        if (p->nSourceKind == 1 && cache->drawing == p->pVector) return YX_OK;
        if (p->nSourceKind == 0 && cache->owned) return RenderRows(p, cache->drawing, st);
    }
    YFILE f = Y_RedirectedOpen(p->pszFile, yx::flt::kOpenRead, Y_S_IREAD);
    if (f < 0) return openFailure;
    yx::flt::FileCloser closer{f};
    // The caller's drawing is filled directly and nothing is rendered; closer shuts the file on
    // the way out.
    if (p->nSourceKind == 1) return parse(f, static_cast<_VECTORHANDLE *>(p->pVector));
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    if ((s = parse(f, d.h)) != YX_OK) return s;
    // Parsing is over, so the file need not stay open through a long render. The handle in closer
    // is set to -1 to keep it from being closed a second time.
    Y_RedirectedClose(f);
    closer.h = -1;
    return RenderRows(p, d.h, st);
}

int AddActiveLayer(_VECTORHANDLE *d, const char *name, _VECTORLAYER *layer) {
    _VECTORLAYERDESC desc{};
    desc.nSize = sizeof desc;
    // The descriptor starts zeroed and the copy stops one short of the array, so a name that is
    // too long is cut but still terminated.
    std::strncpy(desc.szName, name, sizeof desc.szName - 1);
    desc.bVisible = 1;
    const int s = Y_VecAddLayer(d, &desc, layer, 0);
    return s != YX_OK ? s : Y_VecSetActiveLayer(d, layer);
}

void ResetView(_VECTORHANDLE *d) {
    Y_VecSetParallelogram(d, nullptr, nullptr);
    Y_VecSetOrigin(d, nullptr);
    Y_VecSetCamera(d, nullptr);
}

// Replaces clones by the objects they stand for, except those that keep accepts; a null keep
// accepts none.
int ExplodeClones(_VECTORHANDLE *d, bool (*keep)(const _VECTORCLONE &)) {
    auto cb = [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
        static_cast<std::vector<_VECTOROBJECT> *>(u)->push_back(*o);
        return 1;
    };
    // an exploded clone's objects may be clones again: walk until none is left
    for (int pass = 0; pass < 100000; ++pass) {
        // The heads are copied out before anything changes, since exploding an object alters the
        // lists being walked. For the same reason a pass explodes one clone at most and the next
        // pass collects everything afresh.
        std::vector<_VECTOROBJECT> all;
        const int layers = Y_VecGetLayerCount(d);
        for (int i = 0; i < layers; ++i) {
            _VECTORLAYER l{};
            if (Y_VecGetLayerByIndex(d, i, &l) == YX_OK) Y_VecEnumObjectsInLayer(d, &l, cb, &all, 0);
        }
        bool found = false;
        for (const _VECTOROBJECT &o : all) {
            if (o.nType != VECTOR_CLONE) continue;
            _VECTORCLONE c{};
            if (Y_VecGetObject(d, &o, VECTOR_CLONE, &c) != YX_OK) continue;
            if (keep && keep(c)) continue;
            _VECTOROBJECT ref = o;
            const int s = Y_VecExplodeObject(d, &ref, 0);
            if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
            found = true;
            break;
        }
        if (!found) return YX_OK;
    }
    // Reached only when the pass limit runs out, which ends a drawing whose clones keep yielding
    // new ones.
    return YX_OK;
}

void ObjectExtent(_VECTORHANDLE *d, _VECTORPOINT *lo, _VECTORPOINT *hi) {
    // plain doubles: the point records are packed
    struct Acc {
        double lo[3], hi[3];
        bool any;
    } a{{}, {}, false};
    Y_VecEnumObjects(
        d,
        [](_VECTORHANDLE *h, _VECTOROBJECT *o, void *u) {
            auto *a = static_cast<Acc *>(u);
            _VECTORPOINT p{}, q{};
            if (Y_VecGetObjectParallelogram(h, o, &p, &q, 0) != YX_OK) return 1;
            const double pv[3] = {p.x, p.y, p.z}, qv[3] = {q.x, q.y, q.z};
            // One infinite or NaN corner would spoil the whole extent, so such an object is passed
            // over. Returning 1 goes on to the next.
            if (!std::isfinite(pv[0]) || !std::isfinite(pv[1]) || !std::isfinite(qv[0]) || !std::isfinite(qv[1])) return 1;
            for (int i = 0; i < 3; ++i) {
                // The first usable object sets the box and later ones widen it: (0,0)-(10,5) and
                // (4,-2)-(6,9) together give (0,-2)-(10,9).
                a->lo[i] = a->any ? std::min(a->lo[i], pv[i]) : pv[i];
                a->hi[i] = a->any ? std::max(a->hi[i], qv[i]) : qv[i];
            }
            a->any = true;
            return 1;
        },
        &a, 0);
    if (a.any) {
        *lo = _VECTORPOINT{a.lo[0], a.lo[1], a.lo[2], 0};
        *hi = _VECTORPOINT{a.hi[0], a.hi[1], a.hi[2], 0};
    } else {
        // No object had a usable box, so the drawing's own extent has to do.
        Y_VecGetParallelogram(d, lo, hi);
    }
}

// The viewport, or the style's default size where a side is not positive, goes into w and h first.
// Snap mode keeps it as it is; otherwise the same variables go to Y_VecGetSize as the box to fit
// and come back as the picture's size.
int MeasureSize(const FLTINFOPARAMS *p, _VECTORHANDLE *d, const RenderStyle &st, uint32_t *w, uint32_t *h) {
    const int32_t vw = p->nViewportWidth, vh = p->nViewportHeight;
    *w = static_cast<uint32_t>(vw > 0 ? vw : st.nDefaultWidth);
    *h = static_cast<uint32_t>(vh > 0 ? vh : st.nDefaultHeight);
    if (p->nViewMode == VECTOR_VIEWMODE_SNAP) return YX_OK;
    const int s = Y_VecGetSize(d, VECTOR_VIEWMODE_FIT, w, h);
    return s == YX_OK ? YX_OK : s;
}

void DescribePicture(struct_file_information *fi, int nFormat, uint32_t w, uint32_t h, const RenderStyle &st,
                     const _LOADFILEOPTION &lo) {
    fi->Format = nFormat;
    fi->Width = static_cast<int32_t>(w);
    fi->Height = static_cast<int32_t>(h);
    fi->BitsPerPixel = st.nBits;
    fi->SizeMem = yx::flt::ImageBytes32(w, h, st.nBits);
    fi->ViewPerspective = TOP_LEFT;
    // The order announced here has to agree with the one RenderRows gives its bitmap.
    fi->Order = st.nBits == 24 ? ORDER_BGR : ORDER_RGB;
    fi->XResolution = lo.XResolution;
    fi->YResolution = lo.YResolution;
    std::strcpy(fi->Compression, "None");
}

int CheckLoadKind(const FLTLOADPARAMS *p) {
    // Kind 0 asks for pixels and kind 1 for a drawing. Only the second needs pVector, so it is
    // tested for that kind alone.
    if (p->nSourceKind != 0 && p->nSourceKind != 1) return YX_ERR_FORMAT;
    if (p->nSourceKind == 1 && !p->pVector) return YX_ERR_PARAMETER;
    return YX_OK;
}

int CheckSaveKind(const FLTSAVEPARAMS *p) {
    if (p->nSourceKind != 1) return YX_ERR_FORMAT;
    return p->pVector ? YX_OK : YX_ERR_PARAMETER;
}

int EmptyDrawing(_VECTORHANDLE *d) {
    // YX_VEC_SKIPPED is no failure here: the drawing can be filled either way.
    const int s = Y_VecEmpty(d);
    return s == YX_VEC_SKIPPED ? YX_OK : s;
}

_VECTOROBJECT ObjectHead(int type, int size) {
    _VECTOROBJECT o;
    Y_VecInitObject(&o);
    o.nType = type;
    o.nSize = size;
    return o;
}

const uint8_t kAciColors[256][3] = {
#include "aci_colors.inc"
};

COLORREF AciColor(int n) {
    // Numbers outside the table give 0, which is black.
    if (n < 0 || n > 255) return 0;
    return RGB(kAciColors[n][0], kAciColors[n][1], kAciColors[n][2]);
}

HPALETTE AciPalette() {
    RGBQUAD q[256];
    // RGBQUAD starts with blue while the table starts with red, hence the reversed indexes. The
    // caller owns the palette that is returned.
    for (int i = 0; i < 256; ++i) q[i] = RGBQUAD{kAciColors[i][2], kAciColors[i][1], kAciColors[i][0], 0};
    return Y_CreatePalette(q, 256);
}

int SetAciPalette(_VECTORHANDLE *d) {
    HPALETTE pal = AciPalette();
    if (!pal) return YX_ERR_NO_MEMORY;
    const int s = Y_VecSetPalette(d, pal);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal)); // the drawing keeps its own copy
    return s;
}

namespace {

int Magic(YFILE h, const Parser &pp) {
    char b[16];
    // At most 16 bytes are compared, even if the magic is longer. Reading starts at the file's
    // current position, so ParsedInfo rewinds first. A file too short for the magic gives a read
    // error, not a format error.
    const uint32_t n = static_cast<uint32_t>(pp.magicLength < sizeof b ? pp.magicLength : sizeof b);
    if (Y_RedirectedRead(h, b, n) != static_cast<int>(n)) return YX_ERR_READ;
    return std::memcmp(b, pp.magic, n) == 0 ? YX_OK : YX_ERR_FORMAT;
}

} // namespace

int ParsedInfo(FLTINFOPARAMS *p, const Parser &pp) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    WorkBudget budget;
    if (Y_RedirectedSeek(p->hFile, 0, SEEK_SET) < 0) return YX_ERR_READ;
    int s;
    if (pp.magic || pp.signature) {
        // The magic bytes win if a parser supplies both tests. Either one moves the file position,
        // so the file is rewound before parsing.
        if ((s = pp.magic ? Magic(p->hFile, pp) : pp.signature(p->hFile)) != YX_OK) return s;
        if (Y_RedirectedSeek(p->hFile, 0, SEEK_SET) < 0) return YX_ERR_READ;
    }
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    s = pp.parse(p->hFile, d.h, true);
    // Rewound before the result is tested, so the caller finds the file at its start even after a
    // failed parse.
    Y_RedirectedSeek(p->hFile, 0, SEEK_SET);
    if (s != YX_OK) return s;
    if (pp.resetViewInInfo && p->nSourceKind != 1) ResetView(d.h);
    uint32_t w = 0, h = 0;
    if ((s = MeasureSize(p, d.h, pp.style, &w, &h)) != YX_OK) return s;
    struct_file_information *fi = p->pFileInfo;
    char keep[sizeof fi->Compression];
    // DescribePicture always writes "None" here; a compression name set earlier, for instance by
    // the parser's signature test, survives through this copy.
    std::memcpy(keep, fi->Compression, sizeof keep);
    DescribePicture(fi, pp.nFormat, w, h, pp.style, p->LoadOptions);
    if (pp.keepCompression) std::memcpy(fi->Compression, keep, sizeof keep);
    return YX_OK;
}

int ParsedLoad(FLTLOADPARAMS *p, const Parser &pp) {
    return LoadDrawing(
        p, 0, pp.style,
        [&](YFILE f, _VECTORHANDLE *d) {
            // The drawing is emptied before prepare, so what prepare sets up is still there when
            // parse runs.
            int s = EmptyDrawing(d);
            if (s == YX_OK && pp.prepare) s = pp.prepare(d);
            if (s == YX_OK) s = pp.parse(f, d, false);
            // Only the temporary drawing made for rendering loses its view. One the caller passed
            // in keeps the view that the file gave it.
            if (s == YX_OK && pp.resetViewToRender && d != p->pVector) ResetView(d);
            return s;
        },
        pp.openFailure);
}

int RenderRows(FLTLOADPARAMS *p, _VECTORHANDLE *d, const RenderStyle &st) {
    if (!p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    // A requested size wins over the bitmap's own, side by side, so one may be given without the
    // other.
    const int32_t w = p->nImageWidth > 0 ? p->nImageWidth : p->pBitmap->nWidth;
    const int32_t h = p->nImageHeight > 0 ? p->nImageHeight : p->pBitmap->nHeight;
    int s = yx::flt::CheckImageSize(w, h, st.nBits);
    if (s != YX_OK) return s;
    // The kernel maps the extent onto w by h pixel edges: its right and
    // bottom edges land on column w and row h, one past the raster. The
    // drawing is rendered into one more column and row at the same scale and
    // place, and what lands there is laid onto the last column and row.
    const int32_t tw = w + 1, th = h + 1;
    // Tested again because a size that just passes can fail once it is a column and a row larger.
    if ((s = yx::flt::CheckImageSize(tw, th, st.nBits)) != YX_OK) return s;
    struct_YORL_Bitmap tmp{};
    if ((s = Y_InitBitmap(&tmp, tw, th, st.nBits)) != YX_OK) return s;
    tmp.nOrder = st.nBits == 24 ? ORDER_BGR : ORDER_RGB;
    if (st.nBits == 24) tmp.nViewPerspective = TOP_LEFT;
    if ((s = Y_AllocateBitmap(&tmp, ALLOC_NOTILES)) != YX_OK) return s;
    HPALETTE pal = st.nBits <= 8 ? Y_VecGetPalette(d) : nullptr;
    int nPal = 256; // the drawing's palette may hold fewer (plotter pens)
    if (pal) {
        RGBQUAD q[256];
        const int n = Y_GetPaletteEntries(pal, 0, 256, q);
        if (n > 0 && n < nPal) nPal = n;
        // A palette cannot hold more colours than the depth can index: 16 at 4 bits, 2 at 1 bit.
        if (nPal > (1 << st.nBits)) nPal = 1 << st.nBits;
        tmp.nColors = nPal;
        tmp.hPalette = Y_DupPalette(pal);
    }
    HDC dc = Y_CreateYorlDC(&tmp);
    if (!dc) {
        Y_FreeBitmap(&tmp);
        return YX_ERR_NO_MEMORY;
    }
    Y_FillBitmap(&tmp, 0);
    d->rcViewport = RECT{0, 0, tw, th};
    // the scale of w by h (a hair above, so that an edge at a whole pixel
    // stays on it), and the centre of w by h through the pan
    // (the handle is packed: its fields are copied, not referred to)
    const _VECTORPOINT keepMin = d->Geometry.ExtentMin, keepMax = d->Geometry.ExtentMax;
    const POINT keepPan = d->ptPan;
    auto widen = [](double &lo, double &hi, int32_t pixels) {
        const double span = hi - lo;
        // An empty or NaN span is left alone, as there is no scale to keep.
        if (!(span > 0)) return;
        // A span of 100 over 50 pixels grows to about 102 over 51, so a unit still covers half a
        // pixel. Both ends move out by half the growth, which keeps the centre in place.
        const double grow = span * (pixels + 1) / pixels * (1 - 1e-12) - span;
        lo -= grow / 2;
        hi += grow / 2;
    };
    _VECTORPOINT lo = keepMin, hi = keepMax;
    // widen needs references to doubles, which packed fields cannot give, so the values pass
    // through locals.
    double lx = lo.x, hx = hi.x, ly = lo.y, hy = hi.y;
    widen(lx, hx, w);
    widen(ly, hy, h);
    lo.x = lx, lo.y = ly, hi.x = hx, hi.y = hy;
    d->Geometry.ExtentMin = lo;
    d->Geometry.ExtentMax = hi;
    if (st.bResetCamera) {
        Y_VecSetCamera(d, nullptr);
        const POINT none{0, 0};
        Y_VecSetPan(d, &none);
    }
    // Whole-number halves make this shift depend on parity: a width of 100 gives 50 - 50 = 0, a
    // width of 101 gives 51 - 50 = 1. It comes after the pan has been cleared, so that it is not
    // lost.
    d->ptPan.x += tw / 2 - w / 2;
    d->ptPan.y += th / 2 - h / 2;
    HPALETTE old = tmp.hPalette ? SelectPalette(dc, tmp.hPalette, FALSE) : nullptr;
    if (tmp.hPalette) RealizePalette(dc);
    if (p->nViewMode == VECTOR_VIEWMODE_SNAP) d->nViewMode = VECTOR_VIEWMODE_SNAP;
    s = Y_VecRenderDC(dc, d, 1);
    // The extent is put back before s is looked at, so a failed render does not leave the drawing
    // widened.
    d->Geometry.ExtentMin = keepMin;
    d->Geometry.ExtentMax = keepMax;
    d->ptPan = keepPan;
    if (st.bResetCamera) {
        const POINT none{0, 0};
        // After a camera reset the pan ends at zero, not at the value restored just above.
        d->ptPan = none;
    }
    if (old) SelectPalette(dc, old, FALSE);
    Y_DeleteYorlDC(dc);
    if (s == YX_VEC_SKIPPED) s = YX_OK;
    struct_YORL_Bitmap *target = p->pBitmap;
    if (s == YX_OK) {
        target->nXResolution = p->LoadOptions.XResolution;
        target->nYResolution = p->LoadOptions.YResolution;
        target->nViewPerspective = TOP_LEFT;
        target->nOrder = tmp.nOrder;
        if (tmp.hPalette) {
            RGBQUAD q[256] = {};
            Y_GetPaletteEntries(tmp.hPalette, 0, nPal, q);
            s = yx::flt::SetBitmapPalette(target, q, nPal);
        } else {
            target->nColors = 0;
        }
    }
    if (s == YX_OK) {
        std::vector<uint8_t> line(static_cast<size_t>(tmp.nBytesPerLine)), edge(line.size());
        Y_AccessBitmap(&tmp);
        // the background as the rows hold it
        const COLORREF bg = d->crBackground;
        const int px = st.nBits / 8;
        // Blue, green, red, the byte order of a 24-bit row. With a palette, one index is compared
        // instead, the entry nearest to the background colour.
        uint8_t back[3] = {GetBValue(bg), GetGValue(bg), GetRValue(bg)};
        if (st.nBits <= 8) back[0] = tmp.hPalette ? static_cast<uint8_t>(GetNearestPaletteIndex(tmp.hPalette, bg)) : 0;
        auto ink = [&](const uint8_t *at) { return std::memcmp(at, back, static_cast<size_t>(px)) != 0; };
        auto rowOf = [&](int32_t r, std::vector<uint8_t> &into) {
            // Rows are asked for from the top. In a bitmap stored bottom up with th = 11, row 0 is
            // stored row 10.
            const int stored = tmp.nViewPerspective == TOP_LEFT ? r : th - 1 - r;
            Y_GetBitmapRow(&tmp, into.data(), stored, static_cast<uint32_t>(into.size()));
            // the column past the raster onto the last one
            if (ink(&into[size_t(w) * px])) std::memcpy(&into[size_t(w - 1) * px], &into[size_t(w) * px], size_t(px));
        };
        for (int32_t r = 0; r < h && s == YX_OK; ++r) {
            rowOf(r, line);
            if (r == h - 1) {
                // the row past the raster onto the last one
                rowOf(h, edge);
                for (int32_t x = 0; x < w; ++x)
                    if (ink(&edge[size_t(x) * px])) std::memcpy(&line[size_t(x) * px], &edge[size_t(x) * px], size_t(px));
            }
            // Rows come in one pass, so each carries both pass flags. A picture one row high gets
            // the first and the last row flag together.
            uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
            if (r == 0) flags |= READ_FIRST_ROW;
            if (r == h - 1) flags |= READ_LAST_ROW;
            // Anything but YX_OK from the callback ends the loop and becomes the result; the
            // bitmap is still released below.
            s = p->pfnReadCallback(p->pFileInfo, target, line.data(), flags, r, 1, p->pUserData);
        }
        Y_ReleaseBitmap(&tmp);
    }
    Y_FreeBitmap(&tmp);
    return s;
}

// Closes what is still open but cannot report an error. A writer that needs the outcome calls
// Close itself.
TextOut::~TextOut() { Close(); }

// The writer's callback, with the TextOut as its user data. A short write counts as a failure; it
// is noted in m_status and the callback still returns 0, so the error shows up through the next
// Add or Close.
int TextOut::Output(uint8_t *pBuffer, int32_t nBytes, void *pUserData) {
    auto *t = static_cast<TextOut *>(pUserData);
    if (t->m_status == YX_OK && nBytes > 0 &&
        Y_RedirectedWrite(t->m_f, pBuffer, static_cast<uint32_t>(nBytes)) != nBytes)
        t->m_status = YX_ERR_WRITE;
    return 0;
}

int TextOut::Open(const char *pszFile) {
    m_f = Y_RedirectedOpen(pszFile, yx::flt::kOpenCreate, Y_S_IWRITE);
    if (m_f < 0) return m_status = kErrCreate;
    // If this fails the file is already open; m_f keeps it, and Close or the destructor shuts it.
    if (Y_VecWriterOpen(&m_w, 2048, Output, this) != YX_OK) return m_status = YX_ERR_NO_MEMORY;
    m_open = true;
    return YX_OK;
}

int TextOut::AddRaw(const char *s, size_t n) {
    while (m_status == YX_OK && n > 0) {
        // Long text goes in portions: 2500 bytes are added as 1024, 1024 and 452. An error ends
        // the loop and is returned by later calls too.
        const int32_t k = static_cast<int32_t>(n > 1024 ? 1024 : n);
        const int r = Y_VecWriterAdd(&m_w, s, k);
        if (r != YX_OK) m_status = r;
        s += k;
        n -= static_cast<size_t>(k);
    }
    return m_status;
}

int TextOut::Add(const char *fmt, ...) {
    if (m_status != YX_OK) return m_status;
    char buf[1100];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return m_status = YX_ERR_PARAMETER;
    // vsnprintf returns the full length even when the text did not fit, so the count is held to
    // the 1099 characters that buf contains. Longer text has to go through AddRaw.
    return AddRaw(buf, static_cast<size_t>(n < static_cast<int>(sizeof buf) ? n : sizeof buf - 1));
}

int TextOut::Close() {
    if (m_open) {
        // The writer closes before the file, because its Output callback writes through m_f.
        // Clearing m_open and m_f makes a second Close harmless.
        Y_VecWriterClose(&m_w);
        m_open = false;
    }
    if (m_f >= 0) {
        Y_RedirectedClose(m_f);
        m_f = -1;
    }
    return m_status;
}

} // namespace yx::vflt
