// Y_VecRenderDC of a 100,000-object drawing (lines, polylines, polygons,
// ellipses, arcs, texts) into a 4000 x 3000 24-bit bitmap, next to
// ghostscript rendering the same drawing as PostScript (aliased) and
// rsvg-convert rendering it as SVG, in one run. Then a repaint from the GDI
// engine's back buffer next to memcpy of the viewport's bytes.
#include <yx/yxplatform.h>
#include <yx/yxveckernel.h>

#include "bench_vector.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The ghostscript command in Peer repeats this size as the literal 4000x3000, so the two must be
// changed together.
constexpr int W = 4000, H = 3000, N = 100000;

struct Scene {
    _VECTORHANDLE h;
    std::string ps, svg;
    Scene() {
        benchvec::Build(&h, W, H, N, 7, benchvec::Sixth::Text);
        const _VECTORPOINT origin{0, 0, 0, 0};
        Y_VecSetOrigin(&h, &origin);
        Y_VecSetCamera(&h, nullptr);
        const POINT pan{W / 2, -H / 2};
        Y_VecSetPan(&h, &pan);
        Emit();
    }
    ~Scene() { Y_VecFree(&h); }

    // PostScript and SVG of the same objects from the raw enumeration, paths
    // taken as the kernel holds them (curves as cubic pieces).
    void Emit() {
        // The page is W x H points. At the 72 dpi given to ghostscript one point is one pixel,
        // which yields the same 4000 x 3000 picture.
        ps = "%!PS\n<< /PageSize [" + std::to_string(W) + " " + std::to_string(H) + "] >> setpagedevice\n";
        // An SVG canvas starts out transparent, so a white rectangle stands in for the paper.
        // crispEdges asks for aliased edges, in line with the alpha bits of 1 passed to
        // ghostscript.
        svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(W) + "' height='" + std::to_string(H) +
              "' shape-rendering='crispEdges'>\n<rect width='100%' height='100%' fill='white'/>\n";
        // Each receives this scene as its user pointer and appends to both strings, so the call
        // has to stand between the headers above and the closing lines below.
        Y_VecEnumObjectsRaw(&h, Each, this);
        ps += "showpage\n";
        svg += "</svg>\n";
    }
    // Writes one object in both formats. PostScript goes straight to ps, while the SVG path data
    // collects in d because its colours belong to the same element. t holds one type per point,
    // and a null fill means stroke only.
    void Path(const _VECTORPOINT *p, const uint8_t *t, int n, COLORREF pen, const COLORREF *fill) {
        char b[256];
        std::string d;
        // The loop has no step of its own because a curve uses up three points and a move or line
        // only one.
        for (int k = 0; k < n;) {
            if (t[k] == 6) {
                std::snprintf(b, sizeof b, "%.2f %.2f moveto\n", p[k].x, p[k].y);
                ps += b;
                // PostScript's y axis points up and SVG's points down, so each SVG y is mirrored:
                // with H = 3000, y = 100 becomes 2900.
                std::snprintf(b, sizeof b, "M%.2f %.2f", p[k].x, H - p[k].y);
                d += b;
                ++k;
            } else if (t[k] == 2 || t[k] == 3) {
                std::snprintf(b, sizeof b, "%.2f %.2f lineto\n", p[k].x, p[k].y);
                ps += b;
                std::snprintf(b, sizeof b, "L%.2f %.2f", p[k].x, H - p[k].y);
                d += b;
                ++k;
            } else if (k + 3 <= n) {
                // Any other type starts a cubic piece of two control points and an end point,
                // taken only if three points remain. With n = 5 and k = 3 the test fails, and the
                // last branch steps over the rest one by one, so nothing is read past the end and
                // the loop still finishes.
                std::snprintf(b, sizeof b, "%.2f %.2f %.2f %.2f %.2f %.2f curveto\n", p[k].x, p[k].y, p[k + 1].x,
                              p[k + 1].y, p[k + 2].x, p[k + 2].y);
                ps += b;
                std::snprintf(b, sizeof b, "C%.2f %.2f %.2f %.2f %.2f %.2f", p[k].x, H - p[k].y, p[k + 1].x,
                              H - p[k + 1].y, p[k + 2].x, H - p[k + 2].y);
                d += b;
                k += 3;
            } else {
                ++k;
            }
        }
        // A COLORREF keeps red in its low byte. 0x0000FF becomes "1 0 0 setrgbcolor" here and
        // #ff0000 in hex below.
        auto rgb = [](COLORREF c) {
            char s[64];
            std::snprintf(s, sizeof s, "%g %g %g setrgbcolor", (c & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0,
                          (c >> 16 & 0xFF) / 255.0);
            return std::string(s);
        };
        auto hex = [](COLORREF c) {
            char s[16];
            std::snprintf(s, sizeof s, "#%02x%02x%02x", c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF);
            return std::string(s);
        };
        // PostScript's fill consumes the current path; gsave and grestore bring it back for the
        // stroke that follows. SVG also paints the fill first and the stroke on top.
        if (fill) ps += "gsave " + rgb(*fill) + " fill grestore\n";
        ps += rgb(pen) + " 1 setlinewidth stroke\n";
        // No stroke-width is written because SVG's default is 1, the same as the setlinewidth
        // above.
        svg += "<path d='" + d + "' fill='" + (fill ? hex(*fill) : std::string("none")) + "' stroke='" + hex(pen) +
               "'/>\n";
    }
    // Static, so that it can be passed as a plain callback; the scene arrives through u. A type
    // not handled here is left out of both peer files, and the return value is 1 either way.
    static int Each(_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
        auto *s = static_cast<Scene *>(u);
        if (o->nType == VECTOR_LINE) {
            auto *d = reinterpret_cast<_VECTORLINE *>(o);
            const uint8_t t[2] = {6, 2};
            s->Path(d->Point, t, 2, d->Pen.LogPen.lopnColor, nullptr);
        } else if (o->nType == VECTOR_POLYLINE || o->nType == VECTOR_POLYGON) {
            auto *d = reinterpret_cast<_VECTORCURVECLOSED *>(o);
            // Only the first point starts a path and the others are lines: five points give 6, 2,
            // 2, 2, 2. PointCount must be at least 1 for the write to t[0].
            std::vector<uint8_t> t(static_cast<size_t>(d->PointCount), 2);
            t[0] = 6;
            const COLORREF f = d->Brush.LogBrush.lbColor;
            s->Path(d->Point, t.data(), d->PointCount, d->Pen.LogPen.lopnColor, o->nType == VECTOR_POLYGON ? &f : nullptr);
        } else if (o->nType == VECTOR_ELLIPSE || o->nType == VECTOR_ARC) {
            _VECTORPOLYPOINT p{};
            // The kernel builds the outline in p, which has to be freed again. That can happen
            // right after Path, which keeps only text made from the points.
            Y_VecCreatePolyPoint(o, &p);
            const COLORREF f = reinterpret_cast<_VECTORELLIPSE *>(o)->Brush.LogBrush.lbColor;
            const COLORREF pen = o->nType == VECTOR_ELLIPSE ? reinterpret_cast<_VECTORELLIPSE *>(o)->Pen.LogPen.lopnColor
                                                            : reinterpret_cast<_VECTORARC *>(o)->Pen.LogPen.lopnColor;
            s->Path(p.Point, p.PointType, p.PointCount, pen, o->nType == VECTOR_ELLIPSE ? &f : nullptr);
            Y_VecFreePolyPoint(&p);
        } else if (o->nType == VECTOR_TEXT) {
            auto *d = reinterpret_cast<_VECTORTEXT *>(o);
            _VECTORPOLYPOINT p{};
            Y_VecCreatePolyPoint(o, &p);
            const COLORREF f = d->Brush.LogBrush.lbColor;
            s->Path(p.Point, p.PointType, p.PointCount, d->Pen.LogPen.lopnColor, &f);
            Y_VecFreePolyPoint(&p);
        }
        return 1;
    }
};

// One scene serves all benchmarks that need the drawing. It is built on first use, before the
// caller's timed loop, and freed at exit.
Scene &TheScene() {
    static Scene s;
    return s;
}

struct Target {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    void *bits = nullptr;
    explicit Target(int bitCount) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = W;
        bi.bmiHeader.biHeight = -H;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
        // bits points into memory owned by the DIB section, so deleting bmp releases it and it
        // needs no free of its own.
        bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bmp));
    }
    ~Target() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    }
};

void RenderDC(benchmark::State &state) {
    Scene &s = TheScene();
    Target t(24);
    for (auto _ : state) benchmark::DoNotOptimize(Y_VecRenderDC(t.dc, &s.h, 1));
    state.counters["objects"] = N;
}
BENCHMARK(RenderDC)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outside peers, each run as a process on the same drawing.
void Peer(benchmark::State &state, const char *which) {
    Scene &s = TheScene();
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/yx_vecbench_XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // The first letter of which decides everything: "gs" selects the PostScript text and
    // ghostscript, anything else the SVG and rsvg-convert.
    const std::string in = std::string(dir) + (which[0] == 'g' ? "/d.ps" : "/d.svg"), out = std::string(dir) + "/out";
    FILE *f = std::fopen(in.c_str(), "w");
    const std::string &body = which[0] == 'g' ? s.ps : s.svg;
    std::fwrite(body.data(), 1, body.size(), f);
    // Closing flushes the buffered text; the peer would otherwise read an incomplete file.
    std::fclose(f);
    const std::string cmd =
        which[0] == 'g'
            ? "gs -q -dNOPAUSE -dBATCH -dSAFER -dGraphicsAlphaBits=1 -dTextAlphaBits=1 -r72 -g4000x3000 -sDEVICE=ppmraw "
              "-sOutputFile=" + out + " " + in
            : "rsvg-convert -o " + out + ".png " + in;
    // Each iteration includes starting the process, parsing the input and writing the picture,
    // which RenderDC does not have to do.
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("peer failed (ghostscript, librsvg2-bin)");
    std::remove(in.c_str());
    // Ghostscript writes out and rsvg-convert out.png. Both removals run for either peer and one
    // simply finds nothing, but rmdir needs the folder empty.
    std::remove(out.c_str());
    std::remove((out + ".png").c_str());
    rmdir(dir);
}
// The work happens in a child process, whose CPU time does not count as the benchmark's own, so
// wall-clock time is used.
BENCHMARK_CAPTURE(Peer, ghostscript, "gs")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(Peer, rsvg_convert, "rsvg")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A repaint without a change copies the back buffer into a window surface
// of the back buffer's format.
void Repaint(benchmark::State &state) {
    Scene &s = TheScene();
    Target t(32);
    Y_VecAttachToWindow(nullptr, &s.h, VECTOR_ENGINE_GDI, 1);
    const RECT vp{0, 0, W, H};
    Y_VecSetViewport(&s.h, &vp);
    // Without this untimed call the first iteration would include the full render and not just the
    // copy.
    Y_VecPaint(t.dc, &s.h, 1); // the one render
    for (auto _ : state) benchmark::DoNotOptimize(Y_VecPaint(t.dc, &s.h, 1));
    Y_VecAttachToWindow(nullptr, &s.h, VECTOR_ENGINE_GDI, 0);
}
BENCHMARK(Repaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void MemcpyViewport(benchmark::State &state) {
    // The cast comes first so the whole product is computed as size_t: 4000 * 3000 * 4 =
    // 48,000,000 bytes.
    const size_t bytes = static_cast<size_t>(W) * H * 4; // the back buffer's 32-bit rows
    // Both vectors are written when they are constructed, so their memory pages are already in
    // place before the timing starts.
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(MemcpyViewport)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
