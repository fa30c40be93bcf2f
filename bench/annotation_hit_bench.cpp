// Hit testing 100,000 window points over 1,000 annotation objects with
// Y_AnnHitTest, beside a small cairo harness testing the same paths from the
// topmost object down (cairo_in_fill for filled shapes, cairo_in_stroke for
// lines and outlines, after the same bounding-box check). Also the Wang
// block form (format 2) of 10,000 objects saved and loaded, beside memcpy of
// its bytes.
#include <yx/yxannotate.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 1000, kPoints = 100000, kSize = 2000;

// What the scene remembers of each object, so that the cairo side can build the same geometry
// without asking the annotation library.
struct Shape {
    uint32_t kind;
    bool filled;
    double x, y, w, h;
    // Filled for polygons and polylines; rectangles and ellipses leave it empty and use the box.
    std::vector<ANNPOINT> pts;
};

struct Scene {
    ANNHANDLE root = nullptr;
    std::vector<Shape> shapes;
    std::vector<POINT> points;
    Scene() {
        const ANNRECT all{0, 0, kSize, kSize};
        Y_AnnCreateContainer(nullptr, &all, 1, &root);
        unsigned seed = 7;
        // The shift leaves 24 bits, so the cast to int stays non-negative and the result lies in 0
        // to n - 1.
        auto rnd = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245 + 12345) >> 8) % n; };
        for (int i = 0; i < kObjects; ++i) {
            Shape s;
            // The comma operators fix the order of the draws. Corners reach 1879 and sides 119, so
            // each box ends at 1998 at most, within the container.
            s.x = rnd(kSize - 120), s.y = rnd(kSize - 120), s.w = 20 + rnd(100), s.h = 20 + rnd(100);
            // The four kinds take turns. Rectangles fall on multiples of 4, so i % 8 == 0 fills
            // every second one: 0 is filled, 4 is an outline, 8 is filled.
            switch (i % 4) {
            case 0: s.kind = ANN_OBJECT_RECT; s.filled = i % 8 == 0; break;
            case 1: s.kind = ANN_OBJECT_ELLIPSE; s.filled = true; break;
            case 2: s.kind = ANN_OBJECT_POLYGON; s.filled = true; break;
            default: s.kind = ANN_OBJECT_POLYLINE; s.filled = false; break;
            }
            ANNHANDLE h = nullptr;
            Y_AnnCreateItem(root, s.kind, 1, &h);
            // The same width as cairo_set_line_width in the peer, so that hits on outlines are
            // decided on equally thick lines.
            Y_AnnSetLineWidth(h, 3, 0);
            if (s.filled) Y_AnnSetFillMode(h, ANN_MODE_OPAQUE, 0);
            if (s.kind == ANN_OBJECT_POLYGON || s.kind == ANN_OBJECT_POLYLINE) {
                s.pts = {{s.x, s.y}, {s.x + s.w, s.y + s.h / 3}, {s.x + s.w / 2, s.y + s.h}, {s.x + s.w / 4, s.y + s.h / 2}};
                Y_AnnSetPoints(h, s.pts.data(), static_cast<uint32_t>(s.pts.size()));
            } else {
                const ANNRECT r{s.x, s.y, s.x + s.w, s.y + s.h};
                Y_AnnSetRect(h, &r);
            }
            // Kept in creation order, which the peer relies on when it walks its list backwards to
            // start from the topmost object.
            shapes.push_back(std::move(s));
        }
        for (int i = 0; i < kPoints; ++i) points.push_back(POINT{rnd(kSize), rnd(kSize)});
    }
    ~Scene() { Y_AnnDestroy(root, 0); }
};

// Built on the first call and shared by both hit benchmarks, which call it before their loops, so
// creating the objects is not timed.
Scene &S() {
    static Scene s;
    return s;
}

void BM_AnnHitTest(benchmark::State &state) {
    Scene &s = S();
    for (auto _ : state) {
        int hits = 0;
        for (POINT p : s.points) {
            uint32_t kind = 0;
            ANNHANDLE h = nullptr;
            Y_AnnHitTest(s.root, &p, &kind, &h);
            // The count exists so that the result of each test is used; it is not reported.
            hits += kind != ANN_HIT_NONE;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// The peer: the same paths kept by cairo, tested from the topmost down.
void BM_CairoInFillInStroke(benchmark::State &state) {
    Scene &s = S();
    // One pixel is enough: nothing is drawn, and cairo's fill and stroke queries work on the path
    // without regard to the size of the surface.
    cairo_surface_t *surf = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t *cr = cairo_create(surf);
    cairo_set_line_width(cr, 3);
    struct Kept {
        // A copy owned by this list; each one is freed by cairo_path_destroy after the timed loop.
        cairo_path_t *path;
        bool filled;
        double l, t, r, b;
    };
    std::vector<Kept> kept;
    for (const Shape &sh : s.shapes) {
        // Starts each shape from an empty path; otherwise the copy taken below would also contain
        // the shapes before it.
        cairo_new_path(cr);
        if (sh.kind == ANN_OBJECT_RECT) {
            cairo_rectangle(cr, sh.x, sh.y, sh.w, sh.h);
        } else if (sh.kind == ANN_OBJECT_ELLIPSE) {
            cairo_save(cr);
            cairo_translate(cr, sh.x + sh.w / 2, sh.y + sh.h / 2);
            cairo_scale(cr, sh.w / 2, sh.h / 2);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
        } else {
            for (size_t i = 0; i < sh.pts.size(); ++i)
                i ? cairo_line_to(cr, sh.pts[i].x, sh.pts[i].y) : cairo_move_to(cr, sh.pts[i].x, sh.pts[i].y);
            if (sh.kind == ANN_OBJECT_POLYGON) cairo_close_path(cr);
        }
        // The box is widened by 2 on each side, because half of the 3-unit line, 1.5, lies outside
        // the geometry.
        kept.push_back(Kept{cairo_copy_path(cr), sh.filled, sh.x - 2, sh.y - 2, sh.x + sh.w + 2, sh.y + sh.h + 2});
    }
    for (auto _ : state) {
        int hits = 0;
        for (POINT p : s.points) {
            // Tests the centre of the pixel: window point 10 is looked up at 10.5.
            const double x = p.x + 0.5, y = p.y + 0.5;
            // Counts down from the last index to 0. The decrement happens in the condition, so the
            // unsigned index works for the first entry and an empty list runs no pass.
            for (size_t i = kept.size(); i-- > 0;) {
                const Kept &k = kept[i];
                if (x < k.l || x >= k.r || y < k.t || y >= k.b) continue;
                cairo_new_path(cr);
                cairo_append_path(cr, k.path);
                // A filled shape is also hit on the outer half of its outline, so the stroke is
                // tested when the fill misses. Neither query clears the path, so both can use the
                // one appended above.
                if ((k.filled && cairo_in_fill(cr, x, y)) || cairo_in_stroke(cr, x, y)) {
                    ++hits;
                    // The first hit from the top decides; objects below it are not looked at.
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    for (Kept &k : kept) cairo_path_destroy(k.path);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// Format 2 (Wang blocks) of 10,000 objects, beside memcpy of the same bytes.
struct Blocks {
    ANNHANDLE root = nullptr;
    std::string bytes;
    Blocks() {
        const ANNRECT all{0, 0, 4000, 4000};
        Y_AnnCreateContainer(nullptr, &all, 1, &root);
        for (int i = 0; i < 10000; ++i) {
            ANNHANDLE h = nullptr;
            const uint32_t kind = i % 3 == 0 ? ANN_OBJECT_RECT : i % 3 == 1 ? ANN_OBJECT_TEXT : ANN_OBJECT_POLYLINE;
            Y_AnnCreateItem(root, kind, 1, &h);
            if (kind == ANN_OBJECT_POLYLINE) {
                // Fractional coordinates that differ between objects: i = 5 gives (1.25, 3), (2.5,
                // 40) and (9, 0.625).
                const ANNPOINT p[3] = {{i * 0.25, 3}, {i * 0.5, 40}, {9, i * 0.125}};
                Y_AnnSetPoints(h, p, 3);
            } else {
                const ANNRECT r{i * 0.3, i * 0.2, i * 0.3 + 60, i * 0.2 + 25};
                Y_AnnSetRect(h, &r);
            }
            if (kind == ANN_OBJECT_TEXT) Y_AnnSetText(h, "Checked", 0);
        }
        HGLOBAL mem = nullptr;
        uint32_t n = 0;
        Y_AnnSaveMemory(root, ANN_FMT_TIFFTAG, 0, &mem, &n);
        // The block is binary, so it is copied with its length; a copy that stopped at a zero byte
        // would cut it short. It must happen before the memory is unlocked and freed.
        bytes.assign(static_cast<const char *>(GlobalLock(mem)), n);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
    ~Blocks() { Y_AnnDestroy(root, 0); }
};

Blocks &B() {
    static Blocks b;
    return b;
}

void BM_SaveWang(benchmark::State &state) {
    for (auto _ : state) {
        HGLOBAL mem = nullptr;
        uint32_t n = 0;
        Y_AnnSaveMemory(B().root, ANN_FMT_TIFFTAG, 0, &mem, &n);
        // Each save returns a new memory block, which is freed inside the timing, so the figure
        // includes that release.
        GlobalFree(mem);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(B().bytes.size()));
}

void BM_LoadWang(benchmark::State &state) {
    for (auto _ : state) {
        ANNHANDLE h = nullptr;
        Y_AnnLoadMemory(B().bytes.data(), static_cast<uint32_t>(B().bytes.size()), &h, nullptr);
        // Destroying the loaded tree is left out of the timing, but it has to happen in each
        // iteration or the trees would pile up.
        state.PauseTiming();
        Y_AnnDestroy(h, 0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(B().bytes.size()));
}

void BM_MemcpyWang(benchmark::State &state) {
    // Allocated and zeroed before the loop, so the copy is timed on memory that has already been
    // touched.
    std::vector<char> dst(B().bytes.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), B().bytes.data(), dst.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(B().bytes.size()));
}

BENCHMARK(BM_AnnHitTest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CairoInFillInStroke)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveWang)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadWang)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyWang)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
