// A 100,000-object drawing (lines, polylines, polygons, rectangles,
// ellipses, arcs) at 1920 x 1080: the OpenGL engine's repaint of its window
// (the display list replayed) next to the GDI engine's full render of the
// same view, in one run. The OpenGL view places the drawing by its own
// projection, so the two pictures differ in scale, not in work.
#include <yx/yxplatform.h>
#include <yx/yxveckernel.h>
#include <yxplat_testing.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int W = 1920, H = 1080, N = 100000;

// The caller passes the size belonging to the object's type. Type and size are set after
// Y_VecInitObject, so that the initialisation cannot overwrite them.
_VECTOROBJECT Head(int type, int size) {
    _VECTOROBJECT o;
    Y_VecInitObject(&o);
    o.nType = type;
    o.nSize = size;
    return o;
}

// The braces zero every field not set here, which leaves the pen style at 0, PS_SOLID. Brush below
// gets BS_SOLID in the same way.
_VECTORPEN Pen(COLORREF c) {
    _VECTORPEN p{};
    p.nSize = 20;
    p.LogPen.lopnWidth.x = 1;
    p.LogPen.lopnColor = c;
    return p;
}

_VECTORBRUSH Brush(COLORREF c) {
    _VECTORBRUSH b{};
    b.nSize = 16;
    b.LogBrush.lbColor = c;
    return b;
}

// Sets up an uninitialised handle and fills it. Views calls this once per engine, and both calls
// must give the same drawing for the two times to be comparable.
void Build(_VECTORHANDLE *h) {
    Y_VecInit(h);
    _VECTORLAYERDESC d{};
    d.nSize = 57;
    std::strcpy(d.szName, "bench");
    d.bVisible = 1;
    _VECTORLAYER l;
    Y_VecAddLayer(h, &d, &l, 0);
    // The objects below are added with a null layer argument, so the new layer is made the active
    // one before the first of them.
    Y_VecSetActiveLayer(h, &l);
    const RECT vp{0, 0, W, H};
    Y_VecSetViewport(h, &vp);
    const _VECTORPOINT lo{0, 0, 0, 0}, hi{W, H, 0, 0}, origin{W / 2.0, H / 2.0, 0, 0};
    Y_VecSetParallelogram(h, &lo, &hi);
    Y_VecSetOrigin(h, &origin);
    Y_VecSetCamera(h, nullptr);
    Y_VecSetBackgroundColor(h, 0xFFFFFF);
    // Reseeding on every call makes the second drawing repeat the first, number for number. An
    // extra std::rand call in one case would shift all objects after it, though equally in both
    // drawings.
    std::srand(11);
    // Yields whole numbers from 0 to m - 1, as double.
    auto r = [](int m) { return static_cast<double>(std::rand() % m); };
    for (int i = 0; i < N; ++i) {
        // x runs from 20 to 1899 and y from 20 to 1059. A line's offsets of -20 to 19 therefore
        // stay within 0 to 1918 and 0 to 1078, while a rectangle may reach past the right or
        // bottom edge.
        const double x = r(W - 40) + 20, y = r(H - 40) + 20;
        const COLORREF c = static_cast<COLORREF>(std::rand() & 0xFFFFFF);
        // The types take turns: 100,000 = 6 * 16,666 + 4, so the first four remainders get 16,667
        // objects each and the last two 16,666.
        switch (i % 6) {
        case 0: {
            _VECTORLINE o{};
            o.Object = Head(VECTOR_LINE, 108);
            o.Point[0] = {x, y, 0, 0};
            o.Point[1] = {x + r(40) - 20, y + r(40) - 20, 0, 0};
            o.Pen = Pen(c);
            Y_VecAddObject(h, nullptr, VECTOR_LINE, &o, nullptr);
            break;
        }
        case 1:
        case 2: {
            // The points live in this block only, while o.Point merely refers to them. The code
            // relies on Y_VecAddObject being done with the array when it returns.
            _VECTORPOINT p[5];
            for (auto &q : p) q = {x + r(30) - 15, y + r(30) - 15, 0, 0};
            if (i % 6 == 1) {
                _VECTORCURVEOPENED o{};
                o.Object = Head(VECTOR_POLYLINE, 60);
                o.Point = p;
                o.PointCount = 5;
                o.Pen = Pen(c);
                Y_VecAddObject(h, nullptr, VECTOR_POLYLINE, &o, nullptr);
            } else {
                _VECTORCURVECLOSED o{};
                o.Object = Head(VECTOR_POLYGON, 80);
                o.Point = p;
                o.PointCount = 5;
                o.Pen = Pen(0);
                o.Brush = Brush(c);
                o.PolyFillMode = 2;
                Y_VecAddObject(h, nullptr, VECTOR_POLYGON, &o, nullptr);
            }
            break;
        }
        case 3: {
            _VECTORRECTANGLE o{};
            o.Object = Head(VECTOR_RECTANGLE, 124);
            o.Point[0] = {x, y, 0, 0};
            // The added 2 keeps each side between 2 and 31, so no rectangle collapses to a line or
            // a point. The radii below use the same guard and run from 2 to 16.
            o.Point[1] = {x + r(30) + 2, y + r(30) + 2, 0, 0};
            o.Pen = Pen(0);
            o.Brush = Brush(c);
            Y_VecAddObject(h, nullptr, VECTOR_RECTANGLE, &o, nullptr);
            break;
        }
        case 4: {
            _VECTORELLIPSE o{};
            o.Object = Head(VECTOR_ELLIPSE, 112);
            o.Point = {x, y, 0, 0};
            o.RadiusX = r(15) + 2;
            o.RadiusY = r(15) + 2;
            o.Pen = Pen(c);
            o.Brush = Brush(c);
            Y_VecAddObject(h, nullptr, VECTOR_ELLIPSE, &o, nullptr);
            break;
        }
        default: {
            _VECTORARC o{};
            o.Object = Head(VECTOR_ARC, 104);
            o.Point = {x, y, 0, 0};
            o.Radius = r(15) + 2;
            o.StartAngle = r(360);
            // The sweep lies between 10 and 309, so an arc is neither empty nor a full circle.
            o.SweepAngle = r(300) + 10;
            o.Pen = Pen(c);
            Y_VecAddObject(h, nullptr, VECTOR_ARC, &o, nullptr);
            break;
        }
        }
    }
}

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Holds the same drawing twice, once per engine: gdi is rendered into a bitmap through mem, gl is
// attached to wnd.
struct Views {
    _VECTORHANDLE gdi, gl;
    HWND wnd = nullptr;
    HDC mem = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    int attach = 0;
    Views() {
        YxTestSetScreen(32, W, H, nullptr, 0);
        Build(&gdi);
        Build(&gl);
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "YxBenchGlView";
        RegisterClassA(&wc);
        wnd = CreateWindowExA(0, "YxBenchGlView", nullptr, 0, 0, 0, W, H, nullptr, nullptr, nullptr, nullptr);
        // The result is only stored here, so a machine without a usable OpenGL engine still runs
        // the GDI benchmark; BM_OpenGLRepaint checks it.
        attach = Y_VecAttachToWindow(wnd, &gl, VECTOR_ENGINE_OPENGL, 0);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = W;
        // A negative height makes the rows run from the top down.
        bi.bmiHeader.biHeight = -H;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void *bits = nullptr;
        bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        mem = CreateCompatibleDC(nullptr);
        old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
    }
    ~Views() {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first. The drawings are freed before DestroyWindow because gl is attached to that
        // window.
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
        gl.bLocked = 0;
        Y_VecFree(&gl);
        Y_VecFree(&gdi);
        DestroyWindow(wnd);
    }
};

Views &TheViews() {
    static Views v;
    return v;
}

double g_gdiMs = 0, g_glMs = 0;

void BM_GdiFullRender(benchmark::State &state) {
    Views &v = TheViews();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (Y_VecRenderDC(v.mem, &v.gdi, 1) != YX_OK) state.SkipWithError("the GDI render failed");
        // Overwritten in each iteration, so the ratio computed in BM_OpenGLRepaint rests on the
        // last render alone, not on a mean.
        g_gdiMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
}
BENCHMARK(BM_GdiFullRender)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenGLRepaint(benchmark::State &state) {
    Views &v = TheViews();
    if (v.attach != YX_OK) {
        state.SkipWithError("the OpenGL engine did not attach");
        return;
    }
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (Y_VecPaint(nullptr, &v.gl, 1) != YX_OK) state.SkipWithError("the OpenGL repaint failed");
        g_glMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    // Above 1 means OpenGL was faster: 50 ms against 5 ms gives 10. If a filter leaves out the GDI
    // benchmark, g_gdiMs is still 0 and the counter is omitted. The GDI benchmark has to be
    // registered first for the same reason.
    if (g_gdiMs > 0 && g_glMs > 0) state.counters["gdi_over_gl"] = g_gdiMs / g_glMs;
}
BENCHMARK(BM_OpenGLRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
