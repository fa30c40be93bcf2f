// Object records at the descriptor level: initialise, validate, duplicate
// and free descriptors, and the attributes each type carries.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <climits>
#include <cstdlib>
#include <utility>

namespace yx::vec {
namespace {

struct Layout {
    int descSize, memSize;
    int pen = -1, brush = -1, font = -1; // offsets in the descriptor, -1 none
};

Layout LayoutOf(int type) {
    switch (type) {
    case VECTOR_VERTEX: return {80, sizeof(_VECTORVERTEX), offsetof(_VECTORVERTEX, Pen)};
    case VECTOR_LINE: return {108, sizeof(_VECTORLINE), offsetof(_VECTORLINE, Pen)};
    case VECTOR_RECTANGLE:
        return {124, sizeof(_VECTORRECTANGLE), offsetof(_VECTORRECTANGLE, Pen), offsetof(_VECTORRECTANGLE, Brush)};
    case VECTOR_POLYLINE:
    case VECTOR_POLYBEZIER: return {60, sizeof(_VECTORCURVEOPENED), offsetof(_VECTORCURVEOPENED, Pen)};
    case VECTOR_POLYGON:
        return {80, sizeof(_VECTORCURVECLOSED), offsetof(_VECTORCURVECLOSED, Pen), offsetof(_VECTORCURVECLOSED, Brush)};
    case VECTOR_ELLIPSE:
        return {112, sizeof(_VECTORELLIPSE), offsetof(_VECTORELLIPSE, Pen), offsetof(_VECTORELLIPSE, Brush)};
    case VECTOR_CIRCLE: return {104, sizeof(_VECTORCIRCLE), offsetof(_VECTORCIRCLE, Pen), offsetof(_VECTORCIRCLE, Brush)};
    case VECTOR_ARC: return {104, sizeof(_VECTORARC), offsetof(_VECTORARC, Pen)};
    case VECTOR_ELLIPTICALARC: return {112, sizeof(_VECTORELLIPTICALARC), offsetof(_VECTORELLIPTICALARC, Pen)};
    case VECTOR_PIE:
    case VECTOR_CHORD: return {120, sizeof(_VECTORPIE), offsetof(_VECTORPIE, Pen), offsetof(_VECTORPIE, Brush)};
    case VECTOR_POLYDRAW:
        return {80, sizeof(_VECTORPOLYDRAW), offsetof(_VECTORPOLYDRAW, Pen), offsetof(_VECTORPOLYDRAW, Brush)};
    case VECTOR_TEXT:
        return {184, sizeof(_VECTORTEXT), offsetof(_VECTORTEXT, Pen), offsetof(_VECTORTEXT, Brush),
                offsetof(_VECTORTEXT, Font)};
    case VECTOR_RASTER: return {248, sizeof(_VECTORRASTER)};
    case VECTOR_STOCK: return {136, sizeof(_VECTORSTOCK), offsetof(_VECTORSTOCK, Pen), offsetof(_VECTORSTOCK, Brush)};
    case VECTOR_CLONE: return {164, sizeof(_VECTORCLONE), offsetof(_VECTORCLONE, Pen), offsetof(_VECTORCLONE, Brush)};
    default: return {32, sizeof(_VECTOROBJECT)};
    }
}

// The point array, count and type bytes of the poly descriptors.
struct PolyView {
    _VECTORPOINT **points = nullptr;
    int32_t *count = nullptr;
    uint8_t **types = nullptr;
};

PolyView PolyOf(int type, void *desc) {
    PolyView v;
    switch (type) {
    case VECTOR_POLYLINE:
    case VECTOR_POLYBEZIER: {
        auto *d = static_cast<_VECTORCURVEOPENED *>(desc);
        v.points = &d->Point;
        v.count = &d->PointCount;
        break;
    }
    case VECTOR_POLYGON: {
        auto *d = static_cast<_VECTORCURVECLOSED *>(desc);
        v.points = &d->Point;
        v.count = &d->PointCount;
        break;
    }
    case VECTOR_POLYDRAW: {
        auto *d = static_cast<_VECTORPOLYDRAW *>(desc);
        v.points = &d->Point;
        v.count = &d->PointCount;
        v.types = &d->PointType;
        break;
    }
    default: break;
    }
    return v;
}

int PolyDrawTypesValid(const uint8_t *types, int32_t count) {
    if (count > 0 && !types) return YX_ERR_PARAMETER;
    for (int32_t i = 0; i < count;) {
        switch (types[i]) {
        case 2: case 3: case 6: ++i; break;
        case 4: case 5:
            if (static_cast<int64_t>(i) + 3 > count) return YX_ERR_PARAMETER;
            i += 3;
            break;
        default: return YX_ERR_PARAMETER;
        }
    }
    return YX_OK;
}

template <int T> int Validate(const void *desc) {
    const PolyView v = PolyOf(T, const_cast<void *>(desc));
    if (v.count) {
        int32_t n;
        std::memcpy(&n, v.count, 4);
        _VECTORPOINT *p;
        std::memcpy(&p, v.points, sizeof p);
        if (n < 0 || n > INT32_MAX / static_cast<int32_t>(sizeof(_VECTORPOINT)) || (n > 0 && !p))
            return YX_ERR_PARAMETER;
        if (T == VECTOR_POLYBEZIER && (n < 4 || (n - 1) % 3 != 0)) return YX_ERR_PARAMETER;
        if (T == VECTOR_POLYGON && n <= 2) return YX_ERR_VEC_BAD_TYPE;
        if (T == VECTOR_POLYDRAW) {
            uint8_t *t;
            std::memcpy(&t, v.types, sizeof t);
            return PolyDrawTypesValid(t, n);
        }
    }
    return YX_OK;
}

template <int T> int FreeDesc(void *desc) {
    const PolyView v = PolyOf(T, desc);
    if (v.count) {
        int32_t n;
        std::memcpy(&n, v.count, 4);
        _VECTORPOINT *p;
        std::memcpy(&p, v.points, sizeof p);
        if (n > 0) std::free(p);
        p = nullptr;
        std::memcpy(v.points, &p, sizeof p);
        if (v.types) {
            uint8_t *t;
            std::memcpy(&t, v.types, sizeof t);
            std::free(t);
            t = nullptr;
            std::memcpy(v.types, &t, sizeof t);
        }
    }
    if (T == VECTOR_TEXT) {
        auto *d = static_cast<_VECTORTEXT *>(desc);
        std::free(d->Text);
        d->Text = nullptr;
    }
    if (T == VECTOR_RASTER) {
        auto *d = static_cast<_VECTORRASTER *>(desc);
        if (d->Bitmap.Bitmap.uFlags & 1) {
            struct_YORL_Bitmap b = d->Bitmap.Bitmap;
            Y_FreeBitmap(&b);
            d->Bitmap.Bitmap = b;
        }
    }
    return YX_OK;
}

template <int T> int Duplicate(const void *src, void *dst) {
    const Layout l = LayoutOf(T);
    std::memcpy(dst, src, static_cast<size_t>(l.memSize));
    const PolyView v = PolyOf(T, dst);
    if (v.count) {
        int32_t n;
        std::memcpy(&n, v.count, 4);
        _VECTORPOINT *p;
        std::memcpy(&p, v.points, sizeof p);
        uint8_t *t = nullptr;
        if (v.types) std::memcpy(&t, v.types, sizeof t);
        _VECTORPOINT *np = nullptr;
        uint8_t *nt = nullptr;
        // the copy owns nothing until its own arrays are made
        std::memcpy(v.points, &np, sizeof np);
        if (v.types) std::memcpy(v.types, &nt, sizeof nt);
        if (n > 0 && p) {
            if (n > INT32_MAX / static_cast<int32_t>(sizeof(_VECTORPOINT))) return YX_ERR_PARAMETER;
            np = static_cast<_VECTORPOINT *>(std::malloc(static_cast<size_t>(n) * sizeof(_VECTORPOINT)));
            if (!np) return YX_ERR_NO_MEMORY;
            std::memcpy(np, p, static_cast<size_t>(n) * sizeof(_VECTORPOINT));
            if (v.types && t) {
                nt = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n)));
                if (!nt) {
                    std::free(np);
                    return YX_ERR_NO_MEMORY;
                }
                std::memcpy(nt, t, static_cast<size_t>(n));
            }
        }
        std::memcpy(v.points, &np, sizeof np);
        if (v.types) std::memcpy(v.types, &nt, sizeof nt);
    }
    if (T == VECTOR_TEXT) {
        auto *d = static_cast<_VECTORTEXT *>(dst);
        const char *s = static_cast<const _VECTORTEXT *>(src)->Text;
        d->Text = nullptr;
        if (s && *s) {
            const size_t n = std::strlen(s) + 1;
            d->Text = static_cast<char *>(std::malloc(n));
            if (!d->Text) return YX_ERR_NO_MEMORY;
            std::memcpy(d->Text, s, n);
        }
    }
    if (T == VECTOR_RASTER) {
        auto *d = static_cast<_VECTORRASTER *>(dst);
        const auto *s = static_cast<const _VECTORRASTER *>(src);
        std::memset(&d->Bitmap.Bitmap, 0, sizeof d->Bitmap.Bitmap);
        if (s->Bitmap.Bitmap.uFlags & 1) {
            struct_YORL_Bitmap from = s->Bitmap.Bitmap, to{};
            const int r = Y_CopyBitmap(&to, &from);
            if (r != YX_OK) return r;
            d->Bitmap.Bitmap = to;
        }
    }
    return YX_OK;
}

template <int T> int PutAttributes(void *desc, const _VECTORPEN *pen, const _VECTORBRUSH *brush,
                                   const _VECTORFONT *font) {
    const Layout l = LayoutOf(T);
    auto *d = static_cast<uint8_t *>(desc);
    if (pen && l.pen >= 0) std::memcpy(d + l.pen, pen, sizeof *pen);
    if (brush && l.brush >= 0) std::memcpy(d + l.brush, brush, sizeof *brush);
    if (font && l.font >= 0) std::memcpy(d + l.font, font, sizeof *font);
    return YX_OK;
}

template <int T> int TakeAttributes(const void *desc, _VECTORPEN *pen, _VECTORBRUSH *brush, _VECTORFONT *font) {
    const Layout l = LayoutOf(T);
    const auto *d = static_cast<const uint8_t *>(desc);
    if (pen && l.pen >= 0) std::memcpy(pen, d + l.pen, sizeof *pen);
    if (brush && l.brush >= 0) std::memcpy(brush, d + l.brush, sizeof *brush);
    if (font && l.font >= 0) std::memcpy(font, d + l.font, sizeof *font);
    return YX_OK;
}

template <int T> void Register(Methods *table) {
    Methods &m = table[T];
    const Layout l = LayoutOf(T);
    m.descSize = l.descSize;
    m.memSize = l.memSize;
    m.family = T == VECTOR_POLYBEZIER ? VECTOR_POLYLINE : T == VECTOR_CHORD ? VECTOR_PIE : T;
    m.validate = Validate<T>;
    m.freeDesc = FreeDesc<T>;
    m.duplicate = Duplicate<T>;
    m.putAttributes = PutAttributes<T>;
    m.takeAttributes = TakeAttributes<T>;
}

template <int... T> void RegisterAll(Methods *table, std::integer_sequence<int, T...>) { (Register<T + 1>(table), ...); }

} // namespace

void RegisterDescriptorMethods(Methods *table) { RegisterAll(table, std::make_integer_sequence<int, 17>{}); }

int PolyDrawTypesCheck(const uint8_t *types, int32_t count) { return PolyDrawTypesValid(types, count); }
int CurvePathOfDesc(const void *desc, _VECTORPOLYPOINT *out);                        // types_curved.cpp
int TextPathOfDesc(_VECTORHANDLE *h, const void *desc, _VECTORPOLYPOINT *out);      // types_text.cpp

} // namespace yx::vec

using namespace yx::vec;

YX_API int Y_VecInitObject(_VECTOROBJECT *pObject) try {
    if (!pObject) return YX_ERR_PARAMETER;
    *pObject = _VECTOROBJECT{32, 0, 0, -1, -1, VECTOR_R2_COPYPEN, 0, 0};
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecIsObjectValidForAdding(int nType, const void *pDesc) try {
    if (!pDesc) return YX_ERR_PARAMETER;
    const Methods *m = MethodsFor(nType);
    if (!m) return YX_ERR_VEC_BAD_TYPE;
    return m->validate(pDesc);
} YX_CATCH(-1)

YX_API int Y_VecDuplicateObjectDescriptor(int nType, void *pDst, const void *pSrc) try {
    if (!pDst || !pSrc) return YX_ERR_PARAMETER;
    const Methods *m = MethodsFor(nType);
    if (!m) return YX_ERR_VEC_BAD_TYPE;
    return m->duplicate(pSrc, pDst);
} YX_CATCH(-1)

YX_API int Y_VecFreeObject(int nType, void *pDesc) try {
    if (!pDesc) return YX_ERR_PARAMETER;
    const Methods *m = MethodsFor(nType);
    if (!m) return YX_OK;
    return m->freeDesc(pDesc);
} YX_CATCH(-1)

YX_API int Y_VecCreatePolyPoint(const void *pDesc, _VECTORPOLYPOINT *pPath) try {
    if (!pDesc || !pPath) return YX_ERR_PARAMETER;
    const int type = static_cast<const _VECTOROBJECT *>(pDesc)->nType;
    if (type >= VECTOR_ELLIPSE && type <= VECTOR_CHORD) return CurvePathOfDesc(pDesc, pPath);
    if (type == VECTOR_TEXT) return TextPathOfDesc(nullptr, pDesc, pPath);
    return YX_ERR_VEC_BAD_TYPE;
} YX_CATCH(-1)

YX_API int Y_VecFreePolyPoint(_VECTORPOLYPOINT *pPath) try {
    if (!pPath) return YX_ERR_PARAMETER;
    std::free(pPath->Point);
    std::free(pPath->PointType);
    pPath->PointCount = 0;
    pPath->Point = nullptr;
    pPath->PointType = nullptr;
    return YX_OK;
} YX_CATCH(-1)

YX_API _VECTORPOLYPOINT *Y_VecObjectGetPolyPoint(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject) try {
    if (!pVector || !pObject) return nullptr;
    OwnerRecord *owner;
    StoredObject *rec;
    if (FindObject(pVector, pObject, false, &owner, &rec) != YX_OK) return nullptr;
    switch (TypeOfStored(rec)) {
    case VECTOR_ELLIPSE: return rec->ellipse.Path;
    case VECTOR_CIRCLE: return rec->circle.Path;
    case VECTOR_ARC: return rec->arc.Path;
    case VECTOR_ELLIPTICALARC: return rec->earc.Path;
    case VECTOR_PIE:
    case VECTOR_CHORD: return rec->pie.Path;
    case VECTOR_TEXT: return rec->text.Path;
    default: return nullptr;
    }
} YX_CATCH(nullptr)
