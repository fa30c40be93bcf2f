// The OpenGL view engine: a drawing is compiled once into a display list
// when a window is attached (and the drawing locked so the list stays
// true); every paint sets projection, camera, transformation, lights and
// polygon mode from the drawing's settings and replays the list.
#include <yx/yxdisplay.h>
#include <yx/yxveckernel.h>
#include <yx/yxwgl.h>

#include "../visible_objects.h"
#include "gl_record.h"
#include "export_guard.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns a drawing into one display list and replays it into a window or a bitmap.
// Y_VecEngineCreate makes the context, and Compile records the objects through CompileObject after
// storing Centre and Unit, which Vertex uses to scale all coordinates and Paint needs again for
// its transformation. Y_VecEngineRealize makes a second context for the bitmap and shares the list
// with it, or compiles again. A context is current only for the length of a call, and the drawing
// helpers rely on their caller having made it so.
constexpr GLuint kList = 1;

// Null for a null drawing or one attached to another engine, since pEngine then does not point at
// a GlEngine.
GlEngine *RecordOf(_VECTORHANDLE *h) {
    return h && h->nEngine == VECTOR_ENGINE_OPENGL ? static_cast<GlEngine *>(h->pEngine) : nullptr;
}

// The pixel format and a context for the DC.
HGLRC MakeContext(HDC dc, int depth, bool window, bool doubleBuffer) {
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof pfd);
    pfd.nSize = 40;
    pfd.nVersion = 1;
    // A format serves either a window or a bitmap here, and double buffering is asked for only
    // with a window.
    pfd.dwFlags = PFD_SUPPORT_OPENGL | (window ? PFD_DRAW_TO_WINDOW : PFD_DRAW_TO_BITMAP);
    if (window && doubleBuffer) pfd.dwFlags |= PFD_DOUBLEBUFFER;
    if (depth == 8) pfd.dwFlags |= PFD_NEED_PALETTE;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<BYTE>(depth);
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(dc, &pfd);
    // The DC must have its pixel format before a context can be made for it. A window's format can
    // be set only once, so a second context for the same window has to live with the first choice.
    if (!format || !SetPixelFormat(dc, format, &pfd)) return nullptr;
    return wglCreateContext(dc);
}

// Takes a field of the given width out of a palette index and stretches it to 0..255. Index 43
// with 3 bits at shift 3 gives 5, and 5 * 255 / 7 is 182. A width of zero returns early, which
// keeps the division from having a zero divisor.
BYTE Component(int index, int bits, int shift) {
    if (bits <= 0) return 0;
    const int max = (1 << bits) - 1;
    return static_cast<BYTE>(((index >> shift) & max) * 255 / max);
}

// The logical palette of an 8-bit window, from its pixel format.
HPALETTE BuildPalette(HDC dc) {
    PIXELFORMATDESCRIPTOR pfd{};
    const int format = GetPixelFormat(dc);
    // Null also when the format needs no palette, so the caller sets one only when there is one.
    if (!format || !DescribePixelFormat(dc, format, sizeof pfd, &pfd) || !(pfd.dwFlags & PFD_NEED_PALETTE))
        return nullptr;
    // Zeroed memory leaves the entries past n black: with 4 colour bits only the first 16 are
    // computed, yet all 256 are declared.
    auto *lp = static_cast<LOGPALETTE *>(std::calloc(1, sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY)));
    if (!lp) return nullptr;
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    const int n = pfd.cColorBits >= 8 ? 256 : 1 << pfd.cColorBits;
    for (int i = 0; i < n; ++i) {
        PALETTEENTRY &e = lp->palPalEntry[i];
        e.peRed = Component(i, pfd.cRedBits, pfd.cRedShift);
        e.peGreen = Component(i, pfd.cGreenBits, pfd.cGreenShift);
        e.peBlue = Component(i, pfd.cBlueBits, pfd.cBlueShift);
        e.peFlags = 0;
    }
    // Only for the layout with 3 red, 3 green and 2 blue bits do the indexes below fit. Each row
    // is an index followed by red, green and blue: entry 3 was computed as red 109 and becomes
    // 128.
    if (pfd.cColorBits == 8 && pfd.cRedBits == 3 && pfd.cRedShift == 0 && pfd.cGreenBits == 3 &&
        pfd.cGreenShift == 3 && pfd.cBlueBits == 2 && pfd.cBlueShift == 6) {
        static const int fixed[12][4] = {{3, 128, 0, 0},     {24, 0, 128, 0},     {27, 128, 128, 0},
                                         {64, 0, 0, 128},    {67, 128, 0, 128},   {88, 0, 128, 128},
                                         {173, 192, 192, 192}, {181, 192, 220, 192}, {236, 166, 202, 240},
                                         {247, 255, 251, 240}, {164, 160, 160, 164}, {91, 128, 128, 128}};
        for (const auto &f : fixed) {
            PALETTEENTRY &e = lp->palPalEntry[f[0]];
            e.peRed = static_cast<BYTE>(f[1]), e.peGreen = static_cast<BYTE>(f[2]), e.peBlue = static_cast<BYTE>(f[3]);
        }
    }
    HPALETTE pal = CreatePalette(lp);
    std::free(lp);
    return pal;
}

// ---- compiling ------------------------------------------------------------

struct Compiler {
    GlEngine *rec;
    _VECTORHANDLE *h;
};

// Moves a point into list units. With Centre (50, 50, 0) and Unit 50, the point (100, 50, 0) lands
// at x 1, y 0. Paint computes cx, cy and cz with the same formula, so a change here has to be made
// there too.
void Vertex(const GlEngine &r, double x, double y, double z) {
    const double u = r.Unit;
    glVertex3d((x - r.Centre.x) / u, (y - r.Centre.y) / u, -(r.Centre.z + z) / u);
}
void Vertex(const GlEngine &r, const _VECTORPOINT &p) { Vertex(r, p.x, p.y, p.z); }

// A COLORREF keeps red in its lowest byte, then green, then blue.
void Colour(COLORREF c) { glColor3ub(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A hollow brush falls back to the pen's colour, so such a shape is still filled.
COLORREF FillColour(const _VECTORPEN &pen, const _VECTORBRUSH &brush) {
    return brush.LogBrush.lbStyle == VECTOR_BS_NULL ? pen.LogPen.lopnColor : brush.LogBrush.lbColor;
}

// Opens and closes its own glBegin pair, so it must not be called between another glBegin and
// glEnd.
void Segment(const GlEngine &r, const _VECTORPOINT &a, double bx, double by, double bz, COLORREF c) {
    glBegin(GL_LINES);
    Colour(c);
    Vertex(r, a);
    Vertex(r, bx, by, bz);
    glEnd();
}

// Eleven samples of the cubic from s = 0 in steps of 0.1, each joined to
// the one before (the first to P0); every sample at P0's z.
void Cubic(const GlEngine &r, const _VECTORPOINT *p, COLORREF c) {
    _VECTORPOINT prev = p[0];
    // Ten additions of 0.1 in double precision end just below 1, so the loop runs an eleventh time
    // and that sample falls practically on P3. An integer count of ten would stop the curve at s =
    // 0.9.
    for (double s = 0.0; s < 1.0; s += 0.1) {
        const double t = 1 - s;
        const double b0 = t * t * t, b1 = 3 * s * t * t, b2 = 3 * s * s * t, b3 = s * s * s;
        const double x = b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x;
        const double y = b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y;
        Segment(r, prev, x, y, p[0].z, c);
        prev.x = x, prev.y = y, prev.z = p[0].z;
    }
}

// A path of type bytes; runs that lack points and unknown types are
// stepped over one point at a time.
void Path(const GlEngine &r, const _VECTORPOINT *pts, const uint8_t *types, int32_t n, COLORREF c) {
    if (!pts || !types) return;
    bool have = false;
    _VECTORPOINT cur{};
    for (int32_t k = 0; k < n;) {
        const uint8_t t = types[k];
        // Codes are taken in pairs, the even value and the one above it alike: 2 and 3 draw a
        // line, 4 and 5 a cubic, 6 and 7 move. Types 6, 2, 2 on points A, B, C give the segments
        // A-B and B-C. A line with no current point only sets it.
        if (t == 2 || t == 3) {
            if (have) Segment(r, cur, pts[k].x, pts[k].y, pts[k].z, c);
            cur = pts[k], have = true;
            ++k;
        } else if ((t == 4 || t == 5) && k + 2 < n) {
            // The current point is the curve's start and the next three are its controls and end.
            // With no current point the first control doubles as the start.
            const _VECTORPOINT q[4] = {have ? cur : pts[k], pts[k], pts[k + 1], pts[k + 2]};
            Cubic(r, q, c);
            cur = pts[k + 2], have = true;
            k += 3;
        } else if (t == 6 || t == 7) {
            cur = pts[k], have = true;
            ++k;
        } else {
            ++k;
        }
    }
}

// Draws the outline twice, in opposite orders and with opposite normals, because Paint culls back
// faces and one side must face the eye from wherever it looks.
void Polygon(const GlEngine &r, const _VECTORPOINT *p, int32_t n, COLORREF c) {
    if (!p || n <= 0) return;
    auto normal = [](const _VECTORPOINT &a, const _VECTORPOINT &b) {
        glNormal3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    };
    auto minus = [](const _VECTORPOINT &a, const _VECTORPOINT &b) { return _VECTORPOINT{a.x - b.x, a.y - b.y, a.z - b.z, 0}; };
    glBegin(GL_POLYGON);
    Colour(c);
    // A normal needs three points. For (0, 0), (1, 0), (1, 1) at z 0 this gives (0, 0, -1) and the
    // second pass (0, 0, 1). The lengths vary with the shape, which GL_NORMALIZE in Paint evens
    // out.
    if (n >= 3) normal(minus(p[2], p[0]), minus(p[1], p[0]));
    for (int32_t i = n - 1; i >= 0; --i) Vertex(r, p[i]);
    glEnd();
    glBegin(GL_POLYGON);
    Colour(c);
    if (n >= 3) normal(minus(p[0], p[2]), minus(p[1], p[2]));
    for (int32_t i = 0; i < n; ++i) Vertex(r, p[i]);
    glEnd();
}

// The quadrilateral (x0, y0), (x0, y1), (x1, y1), (x1, y0) at z0, facing
// both ways as polygons do: back faces are culled, and these corners run
// clockwise whenever both points grow in x and y. Texture coordinates from
// (s, t) at the first corner unless s is negative.
void Quad(const GlEngine &r, const _VECTORPOINT &a, const _VECTORPOINT &b, double s, double t) {
    const double xs[4] = {a.x, a.x, b.x, b.x}, ys[4] = {a.y, b.y, b.y, a.y};
    const double ss[4] = {s, s, 1 - s, 1 - s}, ts[4] = {t, 1 - t, 1 - t, t};
    for (int k = 0; k < 8; ++k) {
        // Runs 0, 1, 2, 3 and then 3, 2, 1, 0, the same four corners in both directions. The
        // caller supplies the glBegin(GL_QUADS) around these eight vertices.
        const int i = k < 4 ? k : 7 - k;
        if (s >= 0) glTexCoord2d(ss[i], ts[i]);
        Vertex(r, xs[i], ys[i], a.z);
    }
}

// 2 to the power of the smallest integer not below log2(min(d, limit)).
int TextureSide(int d, int limit) {
    // With a limit of 128, a side of 33 becomes 64, 100 becomes 128, and 300 is cut to 128.
    const int m = d < limit ? d : limit;
    int s = 1;
    while (s < m) s <<= 1;
    return s;
}

// Paints the bitmap into a 32-bit section with GDI, repacks it as RGB, scales it to texture size
// and records texture and quadrilateral into the open list. A bitmap with flag bit 0 clear or with
// no area is skipped as a success.
int Raster(const GlEngine &r, _VECTORRASTER &d) {
    struct_YORL_Bitmap aligned; // the record is packed
    std::memcpy(&aligned, &d.Bitmap.Bitmap, sizeof aligned);
    struct_YORL_Bitmap *bm = &aligned;
    if (!(bm->uFlags & 1)) return YX_OK;
    const int w = bm->nWidth, h = bm->nHeight;
    if (w <= 0 || h <= 0) return YX_OK;
    HDC mem = CreateCompatibleDC(nullptr);
    if (!mem) return YX_ERR_NO_MEMORY;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h; // bottom-up
    bi.bmiHeader.biPlanes = 1;
    // Four bytes a pixel leave no padding at the row ends, so the loop below can treat the pixels
    // as one run.
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint8_t> rgb;
    int status = YX_OK;
    if (!dib || !bits) {
        status = YX_ERR_NO_MEMORY;
    } else {
        HGDIOBJ oldBmp = SelectObject(mem, reinterpret_cast<HGDIOBJ>(dib));
        HPALETTE pal = Y_CreatePaintPalette(mem, bm);
        HPALETTE oldPal = nullptr;
        if (pal) {
            oldPal = SelectPalette(mem, pal, FALSE);
            RealizePalette(mem);
        }
        const RECT dst{0, 0, w, h};
        Y_PaintDC(mem, bm, nullptr, nullptr, &dst, nullptr, SRCCOPY);
        // GDI may still hold the drawing in its batch; it has to be finished before the bits are
        // read directly.
        GdiFlush();
        rgb.resize(static_cast<size_t>(w) * h * 3);
        const uint8_t *src = static_cast<const uint8_t *>(bits); // bottom row first
        for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
            // The section stores blue, green, red and a spare byte, while the texture wants red
            // first.
            rgb[i * 3] = src[i * 4 + 2];
            rgb[i * 3 + 1] = src[i * 4 + 1];
            rgb[i * 3 + 2] = src[i * 4];
        }
        if (pal) {
            // The palette must leave the DC before it is deleted, and so must the bitmap below.
            SelectPalette(mem, oldPal, FALSE);
            DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
        }
        SelectObject(mem, oldBmp);
    }
    if (dib) DeleteObject(reinterpret_cast<HGDIOBJ>(dib));
    DeleteDC(mem);
    if (status != YX_OK) return status;
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    const int limit = max > 0 && max < 128 ? max : 128;
    const int tw = TextureSide(w, limit), th = TextureSide(h, limit);
    std::vector<uint8_t> scaled;
    scaled.resize(static_cast<size_t>(tw) * th * 3);
    // Rows of three-byte pixels are packed tightly: a width of 2 has 6 bytes a row, where the
    // default alignment of 4 would step 8. gluScaleImage goes by both settings, glTexImage2D by
    // the second.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gluScaleImage(GL_RGB, w, h, GL_UNSIGNED_BYTE, rgb.data(), tw, th, GL_UNSIGNED_BYTE, scaled.data()) != 0)
        return YX_ERR_NO_MEMORY;
    // The pixels are read while the list is being compiled, so the vector may go when the function
    // returns. The list carries the image and loads it at each replay, so several rasters can use
    // the one texture in turn.
    glTexImage2D(GL_TEXTURE_2D, 0, 3, tw, th, 0, GL_RGB, GL_UNSIGNED_BYTE, scaled.data());
    glEnable(GL_TEXTURE_2D);
    // the picture upright, as the GDI engine draws it: its first column at
    // the smaller x, its bottom row (the texture's first) at the smaller y
    const _VECTORPOINT &a = d.Point[0], &b = d.Point[1];
    // With the first x at 10 and the second at 0, s starts at 1 and Quad gives 1 - 1 = 0 at x 0,
    // so the first column is again at the smaller x.
    const double sa = a.x <= b.x ? 0 : 1, ta = a.y <= b.y ? 0 : 1;
    glBegin(GL_QUADS);
    Quad(r, a, b, sa, ta);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    return YX_OK;
}

// One buffer with room for whichever record the object's type calls for; only the member matching
// that type may be read after Y_VecGetObject.
union AnyRecord {
    _VECTOROBJECT head;
    _VECTORVERTEX vertex;
    _VECTORLINE line;
    _VECTORRECTANGLE rect;
    _VECTORCURVEOPENED open;
    _VECTORCURVECLOSED closed;
    _VECTORPOLYDRAW polydraw;
    _VECTORELLIPSE ellipse;
    _VECTORCIRCLE circle;
    _VECTORARC arc;
    _VECTORPIE pie;
    _VECTORTEXT text;
    _VECTORRASTER raster;
};

// Fetches one object's record, sends its geometry to the open list and frees the record. Types
// that are not drawn return YX_OK before anything is fetched.
int CompileObject(_VECTORHANDLE *h, _VECTOROBJECT *o, void *user) {
    const GlEngine &r = *static_cast<Compiler *>(user)->rec;
    const int type = o->nType;
    if (type == VECTOR_ELLIPTICALARC || type == VECTOR_STOCK || type == VECTOR_CLONE) return YX_OK;
    if (type < VECTOR_VERTEX || type > VECTOR_CLONE) return YX_OK;
    AnyRecord d;
    std::memset(&d, 0, sizeof d);
    int status = Y_VecGetObject(h, o, type, &d);
    if (status != YX_OK) return status;
    switch (type) {
    case VECTOR_VERTEX:
        glBegin(GL_POINTS);
        Colour(d.vertex.Pen.LogPen.lopnColor);
        Vertex(r, d.vertex.Point);
        glEnd();
        break;
    case VECTOR_LINE:
        Segment(r, d.line.Point[0], d.line.Point[1].x, d.line.Point[1].y, d.line.Point[1].z,
                d.line.Pen.LogPen.lopnColor);
        break;
    case VECTOR_RECTANGLE: {
        const _VECTORPOINT &a = d.rect.Point[0], &b = d.rect.Point[1];
        glBegin(GL_QUADS);
        Colour(FillColour(d.rect.Pen, d.rect.Brush));
        // The negative s tells Quad to send no texture coordinates.
        Quad(r, a, b, -1, -1);
        glEnd();
        break;
    }
    case VECTOR_POLYLINE:
        if (d.open.Point && d.open.PointCount > 0) {
            glBegin(GL_LINE_STRIP);
            Colour(d.open.Pen.LogPen.lopnColor);
            for (int32_t i = 0; i < d.open.PointCount; ++i) Vertex(r, d.open.Point[i]);
            glEnd();
        }
        break;
    case VECTOR_POLYBEZIER:
        // Neighbouring curves share an end point, hence the step of 3. Seven points give curves
        // from 0 to 3 and from 3 to 6; points that do not complete a curve are left out.
        for (int32_t i = 0; d.open.Point && i + 3 < d.open.PointCount; i += 3)
            Cubic(r, d.open.Point + i, d.open.Pen.LogPen.lopnColor);
        break;
    case VECTOR_POLYGON:
        Polygon(r, d.closed.Point, d.closed.PointCount, FillColour(d.closed.Pen, d.closed.Brush));
        break;
    case VECTOR_ELLIPSE:
    case VECTOR_CIRCLE:
    case VECTOR_ARC:
    case VECTOR_PIE:
    case VECTOR_CHORD:
    case VECTOR_TEXT: {
        // the pen sits at a different place in each record
        const _VECTORPEN &pen = type == VECTOR_ELLIPSE ? d.ellipse.Pen
                                : type == VECTOR_CIRCLE ? d.circle.Pen
                                : type == VECTOR_ARC    ? d.arc.Pen
                                : type == VECTOR_TEXT   ? d.text.Pen
                                                        : d.pie.Pen;
        // Curved shapes and text are drawn from the outline the kernel supplies for the object,
        // and the fetched record only lends the pen. An object without an outline draws nothing.
        if (const _VECTORPOLYPOINT *p = Y_VecObjectGetPolyPoint(h, o))
            Path(r, p->Point, p->PointType, p->PointCount, pen.LogPen.lopnColor);
        break;
    }
    case VECTOR_POLYDRAW:
        Path(r, d.polydraw.Point, d.polydraw.PointType, d.polydraw.PointCount, d.polydraw.Pen.LogPen.lopnColor);
        break;
    case VECTOR_RASTER:
        status = Raster(r, d.raster);
        break;
    default:
        break;
    }
    // The cases break instead of returning so that the record is freed here even when Raster
    // failed.
    Y_VecFreeObject(type, &d);
    return status;
}

// Needs a current context, since the list belongs to it. Centre and Unit must be set before the
// enumeration because each vertex is divided by Unit.
int Compile(GlEngine *rec, _VECTORHANDLE *h) {
    rec->nList = static_cast<int32_t>(kList);
    Y_VecGetOrigin(h, &rec->Centre);
    _VECTORPOINT lo{}, hi{};
    Y_VecGetParallelogram(h, &lo, &hi);
    rec->Extent[0] = hi.x - lo.x, rec->Extent[1] = hi.y - lo.y, rec->Extent[2] = hi.z - lo.z;
    double largest = rec->Extent[0];
    for (double e : rec->Extent) largest = e > largest ? e : largest;
    // Half the largest extent, so extents of 200, 100 and 0 give 100 and the widest side spans 2
    // units. A drawing without extent gets 1, which avoids dividing by zero.
    rec->Unit = largest / 2 == 0 ? 1.0 : largest / 2;
    Compiler c{rec, h};
    glNewList(kList, GL_COMPILE);
    const int status = yx::vecengine::EnumVisibleObjects(h, CompileObject, &c);
    glEndList();
    // A list that stopped part way is removed, so no partial drawing can be replayed.
    if (status != YX_OK) glDeleteLists(kList, 1);
    return status;
}

// ---- painting -------------------------------------------------------------

int Paint(HDC dc, HGLRC context, const GlEngine &rec, _VECTORHANDLE *h, int erase, bool doubleBuffer) {
    if (!wglMakeCurrent(dc, context)) return YX_ERR_NO_MEMORY;
    // The model-view matrix is never reset to identity; this push and the pop after the replay
    // keep one paint's transformation out of the next.
    glPushMatrix();
    const int mode = Y_VecGetPolygonMode(h);
    glPolygonMode(GL_FRONT_AND_BACK, mode == VECTOR_POLYGON_POINT ? GL_POINT
                                     : mode == VECTOR_POLYGON_LINE ? GL_LINE
                                                                   : GL_FILL);
    if (erase) {
        const COLORREF bg = Y_VecGetBackgroundColor(h);
        glClearColor((bg & 0xFF) * 0.00390625f, ((bg >> 8) & 0xFF) * 0.00390625f, ((bg >> 16) & 0xFF) * 0.00390625f,
                     1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    RECT vp{};
    Y_VecGetViewport(h, &vp);
    // At least 1 each, so an empty viewport does not lead to a division by zero in the aspect.
    const int width = vp.right > 1 ? vp.right : 1, height = vp.bottom > 1 ? vp.bottom : 1;
    const double aspect = static_cast<double>(width) / height;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    _VECTORCAMERA cam{};
    cam.nSize = 60;
    Y_VecGetCamera(h, &cam);
    _VECTORPOINT lo{}, hi{};
    Y_VecGetParallelogram(h, &lo, &hi);
    if (cam.UsePerspective) {
        gluPerspective(45.0, aspect, 0.0001, 100.0);
        double e = hi.x - lo.x;
        if (hi.y - lo.y > e) e = hi.y - lo.y;
        if (hi.z - lo.z > e) e = hi.z - lo.z;
        // The distance is put into list units by dividing it by half the largest extent: a
        // distance of 300 with an extent of 200 gives 3.
        const double eye = e > 0 ? 2 * cam.Distance / e : 2 * cam.Distance;
        gluLookAt(0, 0, eye, 0, 0, 0, 0, 1, 0);
    } else {
        // the widest range that survives GL's single precision: no depth
        // clipping, and every object at one depth as the list draws it
        const double nearPlane = -1e30, farPlane = 1e30;
        // Outside fit mode the square from -1 to 1 is stretched over the viewport. In fit mode the
        // longer side shows more: 200 by 100 gives -2 to 2 across and -1 to 1 up, so shapes keep
        // their proportions.
        if (Y_VecGetViewMode(h) != VECTOR_VIEWMODE_FIT)
            glOrtho(-1, 1, -1, 1, nearPlane, farPlane);
        else if (height < width)
            glOrtho(-aspect, aspect, -1, 1, nearPlane, farPlane);
        else
            glOrtho(-1, 1, -1 / aspect, 1 / aspect, nearPlane, farPlane);
    }
    glMatrixMode(GL_MODELVIEW);
    _VECTORPOINT origin{}, rot{}, scale{}, move{};
    Y_VecGetOrigin(h, &origin);
    Y_VecGetRotation(h, &rot);
    Y_VecGetScale(h, &scale);
    Y_VecGetTranslation(h, &move);
    const double u = rec.Unit;
    const double cx = (origin.x - rec.Centre.x) / u, cy = (origin.y - rec.Centre.y) / u,
                 cz = -(rec.Centre.z + origin.z) / u;
    // GL applies the latest call to a vertex first: the camera matrix, then the moves, the scale,
    // and the turns about z, y and x. Reordering these lines changes the picture.
    glTranslated(-cx, -cy, -cz);
    glRotated(rot.x, 1, 0, 0);
    glRotated(rot.y, 0, 1, 0);
    glRotated(rot.z, 0, 0, 1);
    glScaled(scale.x, scale.y, scale.z);
    glTranslated(cx, cy, cz);
    glTranslated(move.x, move.y, move.z);
    glTranslated(cam.LookAt.x - origin.x, cam.LookAt.y - origin.y, cam.LookAt.z - origin.z);
    const double T = cam.Theta * 0.01745329, F = (90 - cam.Phi) * 0.01745329;
    // Stored column by column, as GL expects. Theta 0 and Phi 0 make F 90 degrees, which leaves x
    // and y alone and reverses z.
    const GLdouble m[16] = {std::cos(T),  std::sin(F) * std::sin(T), std::cos(F) * std::sin(T), 0,
                            -std::sin(T), std::sin(F) * std::cos(T), std::cos(F) * std::cos(T), 0,
                            0,            std::cos(F),               -std::sin(F),              0,
                            0,            0,                         0,                         1};
    glMultMatrixd(m);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
    glEnable(GL_POLYGON_SMOOTH);
    if (Y_VecGetUseLights(h)) {
        const COLORREF a = Y_VecGetAmbientColor(h);
        const GLfloat ambient[4] = {(a & 0xFF) / 256.0f, ((a >> 8) & 0xFF) / 256.0f, ((a >> 16) & 0xFF) / 256.0f, 1.0f};
        // Lets the colours recorded in the list act as the material; without it lit shapes would
        // ignore them.
        glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glEnable(GL_POLYGON_SMOOTH);
    } else {
        // State stays in the context between paints, so lighting from an earlier one has to be
        // switched off.
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Only the base image is loaded, and GL's default filter expects smaller levels as well; with
    // it the texture would be incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // With an RGB texture this mode shows the picture's own colours, whatever the current colour
    // or lighting.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glCallList(static_cast<GLuint>(rec.nList));
    glPopMatrix();
    glFlush();
    if (doubleBuffer) SwapBuffers(dc);
    wglMakeCurrent(nullptr, nullptr);
    return YX_OK;
}

void FreeRecord(GlEngine *rec) {
    if (rec->hContext) {
        HDC dc = GetDC(rec->hWnd);
        // A list number of -1 means none was compiled, and deleting one needs its context current.
        // The context itself is deleted even when no DC can be had.
        if (dc && rec->nList > 0 && wglMakeCurrent(dc, rec->hContext)) {
            glDeleteLists(static_cast<GLuint>(rec->nList), 1);
            wglMakeCurrent(nullptr, nullptr);
        }
        if (dc) ReleaseDC(rec->hWnd, dc);
        wglDeleteContext(rec->hContext);
    }
    HGLOBAL mem = GlobalHandle(rec);
    GlobalUnlock(mem);
    GlobalFree(mem);
}

} // namespace

extern "C" YX_EXPORT BOOL DllMain(void *, DWORD, void *) { return TRUE; }

YX_API void *Y_VecEngineCreate(HWND hWnd, _VECTORHANDLE *pVector, uint32_t dwFlags, int *pStatus) try {
    // Starts as a failure, so any step that is skipped below reports it; only Compile can turn it
    // into YX_OK.
    int status = YX_ERR_NO_MEMORY;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(GlEngine));
    auto *rec = mem ? static_cast<GlEngine *>(GlobalLock(mem)) : nullptr;
    if (!rec) {
        if (mem) GlobalFree(mem);
        if (pStatus) *pStatus = status;
        return nullptr;
    }
    rec->nSize = 84;
    rec->dwFlags = dwFlags;
    rec->hWnd = hWnd;
    rec->nList = -1;
    HDC dc = GetDC(hWnd);
    if (dc && pVector) {
        const int depth = GetDeviceCaps(dc, BITSPIXEL);
        // The same flag bit later decides whether Paint swaps buffers, so format and painting
        // agree.
        rec->hContext = MakeContext(dc, depth, true, (dwFlags & 1) != 0);
        if (rec->hContext) {
            if (depth == 8)
                if (HPALETTE pal = BuildPalette(dc)) Y_VecSetPalette(pVector, pal);
            Y_VecSetLocked(pVector, 1);
            if (wglMakeCurrent(dc, rec->hContext)) {
                status = Compile(rec, pVector);
                wglMakeCurrent(nullptr, nullptr);
            }
        }
    }
    if (dc) ReleaseDC(hWnd, dc);
    if (status != YX_OK) {
        FreeRecord(rec);
        rec = nullptr;
    }
    if (pStatus) *pStatus = status;
    return rec;
} YX_CATCH(nullptr)

YX_API int Y_VecEngineFree(void *pRecord) try {
    if (pRecord) FreeRecord(static_cast<GlEngine *>(pRecord));
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecEngineSetViewport(_VECTORHANDLE *, const RECT *) try { return YX_OK; } YX_CATCH(-1)

YX_API int Y_VecEnginePaint(HDC hDC, _VECTORHANDLE *pVector, int bErase) try {
    GlEngine *rec = RecordOf(pVector);
    if (!rec) return YX_ERR_PARAMETER;
    // A null DC means the window's own, which is borrowed and given back after painting; a
    // caller's DC is never released here.
    HDC dc = hDC ? hDC : GetDC(rec->hWnd);
    if (!dc) return YX_ERR_PARAMETER;
    const int status = Paint(dc, rec->hContext, *rec, pVector, bErase, (rec->dwFlags & 1) != 0);
    if (!hDC) ReleaseDC(rec->hWnd, dc);
    return status;
} YX_CATCH(-1)

YX_API int Y_VecEngineRealize(HDC hDC, _VECTORHANDLE *pVector, int nBitsPerPixel, int bErase) try {
    GlEngine *rec = RecordOf(pVector);
    if (!rec || !hDC) return YX_ERR_NO_MEMORY;
    // The window's context cannot draw into a bitmap DC, so one is made for this call with the
    // bitmap's depth and no second buffer.
    HGLRC temp = MakeContext(hDC, nBitsPerPixel, false, false);
    if (!temp) return YX_ERR_NO_MEMORY;
    int status = YX_OK;
    // the window's list, shared; failing that the drawing is compiled again
    // (it has been locked since the window's list was made)
    if (!wglShareLists(rec->hContext, temp)) {
        // Compile writes the list number and scale into the record it is given; a copy keeps the
        // window's record untouched. Painting can still use the original, as the locked drawing
        // yields the same scale.
        GlEngine again = *rec;
        if (!wglMakeCurrent(hDC, temp)) status = YX_ERR_NO_MEMORY;
        else {
            status = Compile(&again, pVector);
            wglMakeCurrent(nullptr, nullptr);
        }
    }
    if (status == YX_OK) status = Paint(hDC, temp, *rec, pVector, bErase, false);
    // A shared list outlives this context because the window's context still holds it.
    wglDeleteContext(temp);
    return status;
} YX_CATCH(-1)

YX_API HDC Y_VecEngineGetDC(_VECTORHANDLE *pVector) try {
    GlEngine *rec = RecordOf(pVector);
    return rec ? GetDC(rec->hWnd) : nullptr;
} YX_CATCH(0)

YX_API int Y_VecEngineReleaseDC(_VECTORHANDLE *pVector, HDC hDC) try {
    GlEngine *rec = RecordOf(pVector);
    return rec ? ReleaseDC(rec->hWnd, hDC) : 0;
} YX_CATCH(-1)
