// The container and the bitmap window next to their peers in one run: one
// drag step over a 2,000-point polyline (the last segment erased and drawn
// again, the PROCESS event with its point copy) and the full outline redraw
// of that polyline, beside cairo stroking the same polyline one pixel wide
// without antialiasing; the bitmap window's fitted paint of a 6000 x 4000
// picture into a 1280 x 800 client beside pixman's nearest-filter scaling of
// the same sizes.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>
#include <yx/yxbitmapwnd.h>
#include <yx/yxcontainer.h>
#include <yx/yxdisplay.h>
#include <yxplat_testing.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Drives real windows with test mouse input and forced repaints, and gives cairo and pixman the
// same points and the same pixel pattern to work on. The container scene and the picture window
// are each built on first use and kept, because the benchmark library may call a function several
// times while it settles the iteration count. Each scene sets the test screen before it creates
// its window, and the container has its callback, limits and object type before the first click
// arrives.
constexpr int kW = 1280, kH = 800, kPoints = 2000;

// A zigzag walk over the whole window.
std::vector<POINT> Walk() {
    std::vector<POINT> v;
    for (int i = 0; i < kPoints; ++i) {
        // t runs from 0 to 0.9995, so x goes from 20 to 1259. The swing grows from 0.3 towards 1.0
        // of 370 pixels around y = 400, which keeps y within 30 to 770 and the walk inside the
        // container's limits.
        const double t = double(i) / kPoints;
        v.push_back(POINT{20 + static_cast<int>(t * (kW - 40)),
                          kH / 2 + static_cast<int>(std::sin(i * 0.37) * (kH / 2 - 30) * (0.3 + 0.7 * t))});
    }
    return v;
}

LRESULT Blank(HWND h, UINT m, WPARAM w, LPARAM l) {
    // BeginPaint and EndPaint validate the update region although nothing is drawn; without them
    // WM_PAINT would keep coming back.
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    // Reporting the background as erased keeps a fill of the owner window out of the measured
    // time.
    if (m == WM_ERASEBKGND) return 1;
    return DefWindowProcA(h, m, w, l);
}

// Does nothing with the event, so the receiver adds next to nothing to a drag step.
int Ignore(HCONTAINER, CONTAINEREVENTTYPE, void *, void *) { return 0; }

// A container over a window with a polyline of kPoints points being drawn.
struct Drawing {
    HWND owner = nullptr;
    HCONTAINER c = nullptr;
    Drawing() {
        YxTestSetScreen(24, 1920, 1080, nullptr, 0);
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = Blank;
        wc.lpszClassName = "YxBenchOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "YxBenchOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                                nullptr, nullptr);
        // Lets the messages of the window's creation run before the container is attached.
        YxTestPump();
        Y_ContainerInit(&c);
        Y_ContainerCreate(c, owner);
        Y_ContainerSetCallback(c, Ignore, nullptr);
        _CONTAINERMETRICS m{};
        // The mask names the limits as the member to apply; the rest of the structure stays zero.
        m.dwMask = CMF_LIMITS;
        m.rcLimit = RECT{0, 0, kW - 1, kH - 1};
        Y_ContainerSetMetrics(c, &m);
        Y_ContainerSetObjectType(c, CONTAINER_OBJECT_TYPE_POLYLINE);
        // A press and a release at the same place add each point as a click, not as a drag.
        for (POINT p : Walk()) {
            YxTestMouse(owner, WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
            YxTestMouse(owner, WM_LBUTTONUP, p.x, p.y, 0);
        }
        // This press has no release: the button stays down at (1260, 400), which is the state the
        // drag benchmark continues from.
        YxTestMouse(owner, WM_LBUTTONDOWN, kW - 20, kH / 2, MK_LBUTTON);
    }
};

// Built once: the 2,000 clicks redraw the growing outline each time.
Drawing &TheDrawing() {
    // Allocated and never deleted, so the window and its container live until the process ends.
    static auto *d = new Drawing;
    return *d;
}

void BM_ContainerDragStep(benchmark::State &state) {
    Drawing &d = TheDrawing();
    int i = 0;
    for (auto _ : state) {
        ++i;
        // The position changes with each step, so no move repeats the one before: i = 1 gives
        // (1259, 401), i = 16 gives (1260, 416). The pattern starts over after 32 steps.
        YxTestMouse(d.owner, WM_MOUSEMOVE, kW - 20 - (i & 15), kH / 2 + (i & 31), MK_LBUTTON);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ContainerOutlineRedraw(benchmark::State &state) {
    Drawing &d = TheDrawing();
    for (auto _ : state) {
        // InvalidateRect only marks the area; UpdateWindow sends WM_PAINT at once, so the painting
        // falls inside the iteration and repeated invalidations cannot merge into one paint.
        InvalidateRect(d.owner, nullptr, FALSE);
        UpdateWindow(d.owner);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}

void BM_CairoStrokePolyline(benchmark::State &state) {
    cairo_surface_t *surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_t *cr = cairo_create(surf);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const std::vector<POINT> pts = Walk();
    for (auto _ : state) {
        // Half a pixel moves the points to pixel centres, where a line of width 1 covers whole
        // pixels. cairo_stroke clears the path, so it is built again in each pass.
        cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
        for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
        cairo_stroke(cr);
        cairo_surface_flush(surf);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
}

// ---- the bitmap window's fitted paint ---------------------------------------------

constexpr int kPW = 6000, kPH = 4000, kFitW = 1200, kFitH = 800; // 6000 x 4000 fitted into 1280 x 800

void FillPicture(struct_YORL_Bitmap &b) {
    // nBytesPerLine must already be set, so the bitmap is created before it is filled.
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    for (int y = 0; y < kPH; ++y) {
        for (int x = 0; x < kPW; ++x) {
            // The cast keeps the low eight bits: x = 100, y = 0 gives 700, stored as 188.
            row[3 * size_t(x)] = static_cast<uint8_t>(x * 7 + y);
            row[3 * size_t(x) + 1] = static_cast<uint8_t>(y * 3);
            row[3 * size_t(x) + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
        }
        Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

// A fitted window holding the picture, made once.
HWND FittedWindow() {
    static HWND w = [] {
        YxTestSetScreen(32, 1920, 1080, nullptr, 0);
        // The window class has to be available before CreateWindowExA names it.
        Y_UseBitmapClass();
        HWND h = CreateWindowExA(0, YX_BITMAPWND_CLASS, "", WS_POPUP | WS_VISIBLE | BWS_FITIMAGE | BWS_NOQUIT, 0, 0,
                                 kW, kH, nullptr, nullptr, nullptr, nullptr);
        struct_YORL_Bitmap b{};
        Y_CreateBitmap(&b, 1, kPW, kPH, 24, ORDER_BGR, nullptr, BOTTOM_LEFT, nullptr, 0);
        FillPicture(b);
        // Since ownership passes with this message, b is not freed here.
        SendMessageA(h, BWM_SETBITMAP, 1, reinterpret_cast<LPARAM>(&b)); // the window owns it now
        YxTestPump();
        return h;
    }();
    return w;
}

void BM_BitmapWndFittedPaint(benchmark::State &state) {
    HWND w = FittedWindow();
    for (auto _ : state) {
        InvalidateRect(w, nullptr, FALSE);
        UpdateWindow(w);
    }
    // The fit takes the smaller of 1280 / 6000 and 800 / 4000, which is 0.2, hence 1200 x 800.
    // Only these 960,000 pixels count; the 80 columns left over do not.
    state.SetItemsProcessed(int64_t(state.iterations()) * kFitW * kFitH);
}

void BM_PixmanNearestFit(benchmark::State &state) {
    // pixman wants strides in whole 32-bit words. 6000 * 3 = 18,000 bytes is already a multiple of
    // 4, so the rounding adds nothing at this width.
    const int sstride = (kPW * 3 + 3) / 4 * 4, dstride = kFitW * 4;
    std::vector<uint32_t> src(static_cast<size_t>(sstride) * kPH / 4 + 1), dst(static_cast<size_t>(kFitW) * kFitH);
    auto *sb = reinterpret_cast<uint8_t *>(src.data());
    for (int y = 0; y < kPH; ++y)
        for (int x = 0; x < kPW; ++x) {
            uint8_t *p = sb + size_t(y) * sstride + size_t(x) * 3;
            p[0] = static_cast<uint8_t>(x * 7 + y), p[1] = static_cast<uint8_t>(y * 3);
            p[2] = static_cast<uint8_t>(x ^ y);
        }
    pixman_image_t *si = pixman_image_create_bits(PIXMAN_r8g8b8, kPW, kPH, src.data(), sstride);
    pixman_image_t *di = pixman_image_create_bits(PIXMAN_x8r8g8b8, kFitW, kFitH, dst.data(), dstride);
    pixman_transform_t t;
    // The transform maps destination to source coordinates, so the factor is 6000 / 1200 = 5 and
    // not 0.2.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kPW) / kFitW),
                                pixman_double_to_fixed(double(kPH) / kFitH));
    pixman_image_set_transform(si, &t);
    pixman_image_set_filter(si, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, si, nullptr, di, 0, 0, 0, 0, 0, 0, kFitW, kFitH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFitW * kFitH);
    pixman_image_unref(si);
    pixman_image_unref(di);
}

} // namespace

BENCHMARK(BM_ContainerDragStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContainerOutlineRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoStrokePolyline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitmapWndFittedPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanNearestFit)->Unit(benchmark::kMillisecond);
