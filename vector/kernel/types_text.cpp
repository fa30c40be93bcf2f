// Text objects: the string, its font and alignment, and the outline of the
// rendered glyphs as a path that painting, hit testing and the box use.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace yx::vec {

namespace {

// A device context for measuring text: the attached engine's, lent for the
// call, or none (the screen's) for a drawing without an engine.
struct LentDc {
    // Kept only so the destructor can give the DC back to the engine it came from.
    _VECTORHANDLE *h;
    HDC dc;
    explicit LentDc(_VECTORHANDLE *handle) : h(handle), dc(handle ? EngineGetDC(handle) : nullptr) {}
    ~LentDc() {
        if (dc) EngineReleaseDC(h, dc);
    }
};

// GDI objects of one path build, given back on every exit.
struct PathDc {
    HDC dc = nullptr;
    HFONT font = nullptr;
    // The font the DC was created with. GDI will not delete a font that is still selected into a
    // DC, so the destructor puts this one back first, then deletes the font, then the DC.
    HGDIOBJ oldFont = nullptr;
    ~PathDc() {
        if (dc && oldFont) SelectObject(dc, oldFont);
        if (font) DeleteObject(reinterpret_cast<HGDIOBJ>(font));
        if (dc) DeleteDC(dc);
    }
    // Takes ownership of f even when it fails: a font that cannot be selected is deleted here, so
    // callers can pass a freshly created font straight in. A null font is refused and leaves the
    // current one in place.
    bool Use(HFONT f) {
        if (!f) return false;
        HGDIOBJ prev = SelectObject(dc, reinterpret_cast<HGDIOBJ>(f));
        if (!prev) {
            DeleteObject(reinterpret_cast<HGDIOBJ>(f));
            return false;
        }
        // Only the first call sees the DC's original font; later calls get back a font made here,
        // which must not overwrite it.
        if (!oldFont) oldFont = prev;
        // The previous font is deleted only now, when the new one has taken its place in the DC.
        if (font) DeleteObject(reinterpret_cast<HGDIOBJ>(font));
        font = f;
        return true;
    }
};

// The text's path, built as a store would build it: the lines drawn into a
// GDI path on a memory DC and read back with GetPath.
int BuildTextPath(_VECTORHANDLE *h, const _VECTORTEXT &d, _VECTORPOLYPOINT **out) {
    *out = nullptr;
    // lines split at CR and LF; runs of separators give no empty lines
    std::vector<std::pair<const char *, size_t>> lines;
    // A null text gives no lines and ends as a path with no points, which is not an error.
    if (d.Text) {
        const char *p = d.Text;
        while (*p) {
            while (*p == '\r' || *p == '\n') ++p;
            const char *start = p;
            while (*p && *p != '\r' && *p != '\n') ++p;
            // The entries point into d.Text and are not copies. The length test drops the empty
            // rest after a trailing separator, so "A\r\n\r\nB\n" gives just "A" and "B".
            if (p > start) lines.emplace_back(start, static_cast<size_t>(p - start));
        }
    }
    int hgt = 0, w = 0;
    double f = 1;
    // A given character height is rendered at 100 units and scaled back by f, so small heights
    // keep their detail in GDI's whole-number coordinates. With CharHeight 5, f is 20 and an
    // outline 60 units deep comes back as 3. Height 0 uses the font's own lfHeight, and f stays 1.
    if (d.CharHeight != 0) {
        hgt = 100;
        f = 100 / d.CharHeight;
        // The factors 100 and 0.01 cancel, so w is CharWidth rounded: 79.6 becomes 80. It serves
        // below as a percentage of the font's average width, and 0 keeps the natural width.
        w = SaturateInt(d.CharWidth * 100 * 0.01 + 0.5);
    }
    const LOGFONTA &src = d.Font.LogFont;
    LOGFONTA lf{};
    lf.lfHeight = (hgt != 0 || w != 0) ? hgt : src.lfHeight;
    lf.lfEscapement = src.lfEscapement;
    lf.lfOrientation = src.lfOrientation;
    lf.lfWeight = src.lfWeight;
    lf.lfItalic = src.lfItalic;
    lf.lfUnderline = src.lfUnderline;
    lf.lfStrikeOut = src.lfStrikeOut;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(lf.lfFaceName, src.lfFaceName, sizeof lf.lfFaceName);
    // The copied face name may fill the whole array, so the terminator is forced.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    PathDc pd;
    {
        LentDc lent(h);
        // The engine's DC is needed only as a model for the memory DC and goes back at the end of
        // this block, before any drawing. A null DC gives one compatible with the screen.
        pd.dc = CreateCompatibleDC(lent.dc);
    }
    if (!pd.dc || !pd.Use(CreateFontIndirectA(&lf))) return YX_ERR_NO_MEMORY;
    TEXTMETRICA tm{};
    if (!GetTextMetricsA(pd.dc, &tm)) return YX_ERR_NO_MEMORY;
    if (w != 0 && hgt != 0) {
        // the width follows the font's own average character width
        lf.lfWidth = SaturateInt(static_cast<double>(tm.tmAveCharWidth) / hgt * w + 0.5);
        // The metrics are read again because tmHeight of the final font spaces the lines below.
        if (!pd.Use(CreateFontIndirectA(&lf)) || !GetTextMetricsA(pd.dc, &tm)) return YX_ERR_NO_MEMORY;
    }
    // With an opaque background GDI would add the character cells to the path as well as the
    // glyphs.
    SetBkMode(pd.dc, TRANSPARENT);
    if (!BeginPath(pd.dc)) return YX_ERR_NO_MEMORY;
    for (size_t i = 0; i < lines.size(); ++i)
        TextOutA(pd.dc, 0, static_cast<int>(std::min<size_t>(i * static_cast<size_t>(tm.tmHeight), INT32_MAX)),
                 lines[i].first, static_cast<int>(std::min<size_t>(lines[i].second, INT32_MAX)));
    if (!EndPath(pd.dc)) return YX_ERR_NO_MEMORY;
    // A buffer size of 0 only asks for the number of points; GetPath needs the path closed by
    // EndPath and returns -1 on failure.
    const int count = GetPath(pd.dc, nullptr, nullptr, 0);
    if (count < 0) return YX_ERR_NO_MEMORY;
    std::vector<POINT> pts;
    std::vector<BYTE> types;
    try {
        pts.resize(static_cast<size_t>(count));
        types.resize(static_cast<size_t>(count));
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    if (count > 0 && GetPath(pd.dc, pts.data(), types.data(), count) != count) return YX_ERR_NO_MEMORY;
    AbortPath(pd.dc);
    std::vector<double> xs(pts.size()), ys(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) xs[i] = pts[i].x, ys[i] = pts[i].y;
    const int32_t n = static_cast<int32_t>(xs.size());
    _VECTORPOLYPOINT *path = NewPath(n);
    if (!path) return YX_ERR_NO_MEMORY;
    double minx = 0, miny = 0;
    // The minimum starts from the first point, not from 0, so an outline lying wholly away from
    // the origin is still moved fully to it.
    for (int32_t i = 0; i < n; ++i) {
        minx = i == 0 ? xs[0] : std::min(minx, xs[i]);
        miny = i == 0 ? ys[0] : std::min(miny, ys[i]);
    }
    double lox = 0, hix = 0, loy = 0, hiy = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Moves the outline's top left corner to the origin, undoes the enlargement and turns y
        // upwards, as GDI's y grows downwards. With minx 10, miny 10 and f 20, the point (40, 70)
        // becomes (1.5, -3).
        const double qx = (xs[i] - minx) / f, qy = -(ys[i] - miny) / f;
        path->Point[i] = _VECTORPOINT{qx, qy, d.Point.z, 0};
        path->PointType[i] = types[static_cast<size_t>(i)];
        lox = i == 0 ? qx : std::min(lox, qx), hix = i == 0 ? qx : std::max(hix, qx);
        loy = i == 0 ? qy : std::min(loy, qy), hiy = i == 0 ? qy : std::max(hiy, qy);
    }
    const double W = hix - lox, H = hiy - loy;
    if (W > 0 && H > 0) {
        // The outline now spans 0 to W and -H to 0, so without flags it hangs to the right of and
        // below the anchor. With W 8 and anchor x 10, HCENTER gives 6 to 14; with H 3 and anchor y
        // 5, BOTTOM gives 5 to 8. RIGHT wins over HCENTER, and BOTTOM over VCENTER.
        double ox = d.Point.x, oy = d.Point.y;
        if (d.Flags & VECTOR_TEXT_RIGHT) ox -= W;
        else if (d.Flags & VECTOR_TEXT_HCENTER) ox -= W / 2;
        if (d.Flags & VECTOR_TEXT_BOTTOM) oy += H;
        else if (d.Flags & VECTOR_TEXT_VCENTER) oy += H / 2;
        for (int32_t i = 0; i < n; ++i) {
            path->Point[i].x += ox;
            path->Point[i].y += oy;
        }
    }
    *out = path;
    return YX_OK;
}

// A null result can mean a null source or a failed allocation; ok tells them apart. The copy comes
// from malloc and must be released with free.
char *CopyText(const char *s, bool *ok) {
    *ok = true;
    if (!s) return nullptr;
    const size_t n = std::strlen(s) + 1;
    char *c = static_cast<char *>(std::malloc(n));
    if (!c) {
        *ok = false;
        return nullptr;
    }
    std::memcpy(c, s, n);
    return c;
}

// The anchor is the text's only pool vertex. The glyph points belong to the record's own path, so
// code that moves vertices does not reach them.
int Vertices(_VECTORHANDLE *, StoredObject *rec, int32_t *count, int32_t *inlineBuf, const int32_t **indices) {
    inlineBuf[0] = rec->text.VertexIndex;
    *count = 1;
    *indices = inlineBuf;
    return YX_OK;
}

// Uses the glyph outline when it has points and otherwise the anchor, so a text without visible
// glyphs still gets a box.
int Bounds(_VECTORHANDLE *h, StoredObject *rec) {
    const _VECTORPOLYPOINT *path = rec->text.Path;
    if (path && path->PointCount > 0) return BoundsFromPoints(rec, path->Point, path->PointCount);
    return BoundsFromVertices(h, rec, &rec->text.VertexIndex, 1);
}

int Release(_VECTORHANDLE *h, StoredObject *rec) {
    StoredText &t = rec->text;
    int status = ReleaseVertices(h, &t.VertexIndex, 1);
    // Building the list runs all three releases before the loop looks at a result, so one failure
    // does not keep the others from being given back. The first error is the one reported.
    for (int r : {ReleasePen(h, t.PenIndex), ReleaseBrush(h, t.BrushIndex), ReleaseFont(h, t.FontIndex)})
        if (status == YX_OK) status = r;
    std::free(t.Text);
    t.Text = nullptr;
    FreePath(t.Path);
    t.Path = nullptr;
    return status;
}

// Builds the path and the text copy before touching the pools, then acquires the pool entries and
// hands everything to the record. Until PutRecord succeeds this function owns all of it and gives
// it back on any error; afterwards the stored record does, until Release.
int Store(_VECTORHANDLE *h, OwnerRecord *owner, const void *desc, _VECTOROBJECT *ref, int slot) {
    const auto *d = static_cast<const _VECTORTEXT *>(desc);
    _VECTORPOLYPOINT *path = nullptr;
    int status = BuildTextPath(h, *d, &path);
    if (status != YX_OK) return status;
    bool ok;
    char *text = CopyText(d->Text, &ok);
    if (!ok) {
        FreePath(path);
        return YX_ERR_NO_MEMORY;
    }
    alignas(8) StoredObject rec;
    // Clears the whole slot-sized union, including the bytes behind StoredText.
    std::memset(&rec, 0, sizeof rec);
    SetHeadFromDesc(rec, desc, VECTOR_TEXT, owner);
    // -1 marks an entry not acquired yet, for the clean-up when a later step fails.
    int32_t v = -1, pen = -1, brush = -1, font = -1;
    status = AcquireVertices(h, &d->Point, 1, &v);
    if (status == YX_OK) status = AcquirePen(h, &d->Pen, &pen);
    if (status == YX_OK) status = AcquireBrush(h, &d->Brush, &brush);
    if (status == YX_OK) status = AcquireFont(h, &d->Font, &font);
    if (status == YX_OK) {
        StoredText &t = rec.text;
        t.VertexIndex = v;
        t.Text = text;
        t.Flags = d->Flags;
        t.CharHeight = d->CharHeight;
        t.CharWidth = d->CharWidth;
        t.PenIndex = pen;
        t.BrushIndex = brush;
        t.FontIndex = font;
        t.Path = path;
        status = Bounds(h, &rec);
    }
    if (status == YX_OK) status = PutRecord(h, owner, rec, ref, slot);
    if (status != YX_OK) {
        if (v >= 0) ReleaseVertices(h, &v, 1);
        ReleasePen(h, pen);
        ReleaseBrush(h, brush);
        ReleaseFont(h, font);
        std::free(text);
        FreePath(path);
    }
    return status;
}

// Fills everything but d->Object, which is left to the caller. Text is a fresh copy the caller
// must free; the path is not handed out, since it can be built again from the descriptor.
int Get(_VECTORHANDLE *h, StoredObject *rec, void *desc) {
    auto *d = static_cast<_VECTORTEXT *>(desc);
    const StoredText &t = rec->text;
    int status = ReadVertex(h, t.VertexIndex, &d->Point);
    if (status == YX_OK) status = ReadPen(h, t.PenIndex, &d->Pen);
    if (status == YX_OK) status = ReadBrush(h, t.BrushIndex, &d->Brush);
    if (status == YX_OK) status = ReadFont(h, t.FontIndex, &d->Font);
    if (status != YX_OK) return status;
    bool ok;
    d->Text = CopyText(t.Text, &ok);
    if (!ok) return YX_ERR_NO_MEMORY;
    // The reference count belongs to the pool entry and means nothing in a descriptor.
    d->Point.nRefCount = 0;
    d->Flags = t.Flags;
    d->CharHeight = t.CharHeight;
    d->CharWidth = t.CharWidth;
    return YX_OK;
}

// Rebuilds the path only when something that shapes or places the glyphs differs: anchor, text,
// flags, character size or font. Pen and brush do not affect it.
int Set(_VECTORHANDLE *h, StoredObject *rec, const void *desc) {
    const auto *d = static_cast<const _VECTORTEXT *>(desc);
    StoredText &t = rec->text;
    bool changed = false;
    const _VECTORPOINT *cur = VertexAt(h, t.VertexIndex);
    if (!cur || cur->x != d->Point.x || cur->y != d->Point.y || cur->z != d->Point.z) {
        // The new vertex is acquired before the old one is given back, so a failure here leaves
        // the record with a valid index.
        int32_t fresh;
        const int r = AcquireVertices(h, &d->Point, 1, &fresh);
        if (r != YX_OK) return r;
        ReleaseVertices(h, &t.VertexIndex, 1);
        t.VertexIndex = fresh;
        changed = true;
    }
    // Null and empty text count as different. The first test also guards strcmp, which is reached
    // only when both pointers are set.
    const bool textDiffers = (t.Text == nullptr) != (d->Text == nullptr) || (t.Text && std::strcmp(t.Text, d->Text) != 0);
    if (textDiffers) {
        bool ok;
        char *text = CopyText(d->Text, &ok);
        if (!ok) return YX_ERR_NO_MEMORY;
        std::free(t.Text);
        t.Text = text;
        changed = true;
    }
    // Must come before the assignments below, which make both sides equal.
    if (t.Flags != d->Flags || t.CharHeight != d->CharHeight || t.CharWidth != d->CharWidth) changed = true;
    t.Flags = d->Flags;
    t.CharHeight = d->CharHeight;
    t.CharWidth = d->CharWidth;
    bool fontChanged = false;
    int status = ReplaceFont(h, &t.FontIndex, &d->Font, &fontChanged);
    if (status != YX_OK) return status;
    if (changed || fontChanged) {
        _VECTORPOLYPOINT *path = nullptr;
        status = BuildTextPath(h, *d, &path);
        if (status != YX_OK) return status;
        // The old path is freed only once its replacement exists, so a failed build leaves the
        // record with a usable one.
        FreePath(t.Path);
        t.Path = path;
    }
    status = ReplacePen(h, &t.PenIndex, &d->Pen);
    if (status == YX_OK) status = ReplaceBrush(h, &t.BrushIndex, &d->Brush);
    // The box is computed even when a pen or brush could not be replaced, because the path may
    // already be new; the earlier error still wins.
    const int b = Bounds(h, rec);
    return status == YX_OK ? b : status;
}

// Without the lines flag it does nothing and reports success.
int Explode(_VECTORHANDLE *h, const _VECTOROBJECT *ref, uint32_t flags) {
    if (!(flags & VECTOR_FLAGS_EXPLODE_TO_LINES)) return YX_OK;
    _VECTORTEXT d;
    std::memset(&d, 0, sizeof d);
    int status = Y_VecGetObject(h, ref, VECTOR_TEXT, &d);
    if (status != YX_OK) return status;
    _VECTORPOLYPOINT *path = nullptr;
    // The outline is built afresh from the descriptor, and the null handle means the engine is not
    // asked for a DC.
    status = BuildTextPath(nullptr, d, &path);
    if (status == YX_OK) {
        status = ExplodePathToLines(h, *ref, d.Pen, path->Point, path->PointType, path->PointCount);
        FreePath(path);
    }
    // Frees the text copy held by the descriptor, also after a failed build.
    Y_VecFreeObject(VECTOR_TEXT, &d);
    return status;
}

bool Uniform(const _VECTORPOINT &s) { return s.x == s.y && s.y == s.z; }
// A text descriptor has one anchor and a character size, so it can follow a move or an even scale
// but not a stretch or a turn. Scale (2, 2, 2) without rotation keeps the text; scale (2, 1, 1) or
// a rotation about z turns it into a poly-draw.
bool Converts(const Transform &t) {
    return !Uniform(t.Scale) || !RotationSimple(t.Rotation, false) || t.Rotation.z != 0;
}

int TransformObject(_VECTORHANDLE *h, const Transform *t, const _VECTOROBJECT *ref, int moveVertices) {
    OwnerRecord *owner;
    StoredObject *rec;
    int status = FindObject(h, ref, false, &owner, &rec);
    if (status != YX_OK) return status;
    StoredText &tx = rec->text;
    // Keeps the stored size in step with the path: height 5 under scale 2 becomes 10, so a later
    // rebuild in Set gives the same size as the points moved below.
    if (Uniform(t->Scale)) {
        tx.CharHeight *= t->Scale.x;
        tx.CharWidth *= t->Scale.x;
    }
    // The path moves whatever moveVertices says, because its points are private to this record;
    // the flag governs only the anchor.
    if (tx.Path)
        for (int32_t i = 0; i < tx.Path->PointCount; ++i) TransformPoint(t->Matrix, &tx.Path->Point[i]);
    if (moveVertices) {
        if (_VECTORPOINT *c = VertexAt(h, tx.VertexIndex)) {
            // VertexMoved needs the old position to keep the vertex index in step, so it is saved
            // before the point changes in place.
            const _VECTORPOINT before = *c;
            TransformPoint(t->Matrix, c);
            VertexMoved(h, tx.VertexIndex, before);
        }
    }
    // The path has been transformed above, as ConvertToPolyDraw expects. Pen and brush are read
    // first because the conversion replaces this record in its own slot.
    if (Converts(*t)) {
        _VECTORPEN pen{};
        _VECTORBRUSH brush{};
        status = ReadPen(h, tx.PenIndex, &pen);
        if (status == YX_OK) status = ReadBrush(h, tx.BrushIndex, &brush);
        if (status != YX_OK) return status;
        const _VECTORPOLYPOINT *p = tx.Path;
        return ConvertToPolyDraw(h, RefOf(rec), p ? p->Point : nullptr, p ? p->PointType : nullptr,
                                 p ? p->PointCount : 0, pen, brush);
    }
    return Bounds(h, rec);
}

// Delivers a transformed copy and leaves the stored record as it is. It makes the same choice
// between text and poly-draw as TransformObject.
int Raw(RawContext *ctx, StoredObject *rec) {
    _VECTORTEXT d;
    std::memset(&d, 0, sizeof d);
    d.Object = rec->c.Head;
    int status = Get(ctx->h, rec, &d);
    if (status != YX_OK) return status;
    RawOverride(ctx, &d.Pen, &d.Brush);
    if (Converts(ctx->t)) {
        const _VECTORPOLYPOINT *path = rec->text.Path;
        const int32_t n = path ? path->PointCount : 0;
        _VECTORPOLYDRAW pd;
        std::memset(&pd, 0, sizeof pd);
        pd.Object = rec->c.Head;
        pd.Object.nSize = 80;
        pd.Object.nType = VECTOR_POLYDRAW;
        pd.Pen = d.Pen;
        pd.Brush = d.Brush;
        // Pen and brush were copied by value above, so the text descriptor can go before the
        // allocations that may fail.
        Y_VecFreeObject(VECTOR_TEXT, &d);
        if (n > 0) {
            pd.Point = static_cast<_VECTORPOINT *>(std::malloc(sizeof(_VECTORPOINT) * static_cast<size_t>(n)));
            pd.PointType = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n)));
            if (!pd.Point || !pd.PointType) {
                std::free(pd.Point);
                std::free(pd.PointType);
                return YX_ERR_NO_MEMORY;
            }
            for (int32_t i = 0; i < n; ++i) {
                pd.Point[i] = path->Point[i];
                TransformPoint(ctx->t.Matrix, &pd.Point[i]);
            }
            std::memcpy(pd.PointType, path->PointType, static_cast<size_t>(n));
        }
        // A text without outline is still delivered, with count 0 and null arrays. RawDeliver
        // frees the arrays together with the descriptor.
        pd.PointCount = n;
        return RawDeliver(ctx, VECTOR_POLYDRAW, &pd);
    }
    TransformPoint(ctx->t.Matrix, &d.Point);
    if (Uniform(ctx->t.Scale)) {
        d.CharHeight *= ctx->t.Scale.x;
        d.CharWidth *= ctx->t.Scale.x;
    }
    return RawDeliver(ctx, VECTOR_TEXT, &d);
}

int Hit(HitContext *ctx, StoredObject *rec, int outlinePass) {
    // With this flag the whole box counts as hit, gaps between glyphs included. The corners are
    // listed around the box, as a crosswise order would give a bow tie, and are projected singly
    // because the view may turn the box.
    if (rec->text.Flags & VECTOR_TEXT_HITTESTRECT) {
        const _VECTORPOINT &a = rec->c.BoundsMin, &b = rec->c.BoundsMax;
        const _VECTORPOINT c[4] = {{a.x, a.y, a.z, 0}, {a.x, b.y, a.z, 0}, {b.x, b.y, b.z, 0}, {b.x, a.y, b.z, 0}};
        POINT w[4];
        for (int k = 0; k < 4; ++k) w[k] = HitProject(ctx, c[k]);
        return HitPolygon(ctx, w, 4, ALTERNATE) ? 1 : 0;
    }
    const _VECTORPOLYPOINT *p = rec->text.Path;
    return p && HitPath(ctx, p->Point, p->PointType, p->PointCount, outlinePass) ? 1 : 0;
}

} // namespace

// On success the caller owns the arrays in out and must free them; on failure out is left
// untouched.
int TextPathOfDesc(_VECTORHANDLE *h, const void *desc, _VECTORPOLYPOINT *out) {
    _VECTORPOLYPOINT *path = nullptr;
    const int status = BuildTextPath(h, *static_cast<const _VECTORTEXT *>(desc), &path);
    if (status != YX_OK) return status;
    *out = *path;
    std::free(path); // the arrays move to the caller
    return YX_OK;
}

// Fills only the slots whose behaviour is special to text; the others keep what the table already
// holds.
void RegisterTextType(Methods *table) {
    Methods &m = table[VECTOR_TEXT];
    m.vertices = Vertices;
    m.hit = Hit;
    m.store = Store;
    m.bounds = Bounds;
    m.get = Get;
    m.set = Set;
    m.explode = Explode;
    m.transform = TransformObject;
    m.release = Release;
    m.raw = Raw;
}

} // namespace yx::vec

using namespace yx::vec;

// Measures the outline as Store would build it, without adding an object. pSize is written only on
// success.
YX_API int Y_VecCalculateTextParallelogram(_VECTORHANDLE *pVector, const _VECTORTEXT *pText, _VECTORPOINT *pSize) try {
    if (!pVector || !pText || !pSize) return YX_ERR_PARAMETER;
    _VECTORPOLYPOINT path{};
    const int r = TextPathOfDesc(pVector, pText, &path);
    if (r != YX_OK) return r;
    _VECTORPOINT lo{}, hi{};
    for (int32_t i = 0; i < path.PointCount; ++i) {
        // Starting from the first point keeps the origin out of the box; a text without points
        // leaves both corners at 0 and so gives size 0.
        if (i == 0) lo = hi = path.Point[0];
        Y_VecPointMin(&lo, &lo, &path.Point[i]);
        Y_VecPointMax(&hi, &hi, &path.Point[i]);
    }
    Y_VecFreePolyPoint(&path);
    // Differences cancel the anchor and the alignment, so only the extent remains. Every path
    // point carries the text's own z, which makes the z size 0.
    pSize->x = hi.x - lo.x;
    pSize->y = hi.y - lo.y;
    pSize->z = hi.z - lo.z;
    return YX_OK;
} YX_CATCH(-1)
