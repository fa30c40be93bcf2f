// The automated window dragging over 1,000 objects: a button press on one
// object, 1,000 injected mouse moves, the release; time per move. Once with
// that object alone selected, once with all 1,000 selected (every outline
// follows the pointer; 20 moves, each redraws 2,000 outlines).
#include <yx/yxannotate.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int kObjects = 1000, kSize = 1000;

struct Scene {
    HWND hwnd = nullptr;
    ANNHANDLE root = nullptr, autom = nullptr, first = nullptr;
    Scene() {
        // The class is registered once per process, since each call of Drag builds a new Scene and
        // a second registration of the same name would fail.
        static bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "YxAnnDragBench";
            return RegisterClassA(&wc) != 0;
        }();
        (void)registered;
        hwnd = CreateWindowExA(0, "YxAnnDragBench", nullptr, WS_POPUP, 0, 0, kSize, kSize, nullptr, nullptr, nullptr,
                               nullptr);
        ShowWindow(hwnd, SW_SHOW);
        const ANNRECT all{0, 0, kSize, kSize};
        Y_AnnCreateContainer(hwnd, &all, 1, &root);
        unsigned seed = 11;
        // The shift leaves at most 24 bits, so the cast to int is never negative and the remainder
        // lies in 0 to n - 1. The fixed seed gives the same layout each time.
        auto rnd = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245 + 12345) >> 8) % n; };
        static const uint32_t kinds[] = {ANN_OBJECT_RECT, ANN_OBJECT_ELLIPSE, ANN_OBJECT_HILITE, ANN_OBJECT_LINE};
        for (int i = 0; i < kObjects; ++i) {
            ANNHANDLE h = nullptr;
            const uint32_t kind = kinds[i % 4];
            Y_AnnCreateItem(root, kind, 1, &h);
            // x and y reach at most 899 and the size at most 89, so objects end by 988, inside the
            // 1000 x 1000 window.
            const double x = rnd(kSize - 100), y = rnd(kSize - 100), w = 10 + rnd(80), hgt = 10 + rnd(80);
            if (kind == ANN_OBJECT_LINE) {
                const ANNPOINT p[2] = {{x, y}, {x + w, y + hgt}};
                Y_AnnSetPoints(h, p, 2);
            } else {
                const ANNRECT r{x, y, x + w, y + hgt};
                Y_AnnSetRect(h, &r);
            }
            if (i == 0) first = h;
        }
        Y_AnnCreate(ANN_OBJECT_AUTOMATION, &autom);
        Y_AnnSetWnd(autom, hwnd);
        Y_AnnSetAutoContainer(autom, root);
        Y_AnnSetAutoUndoEnable(autom, 0);
        Y_AnnSetActiveState(autom, 1);
        YxTestPump();
    }
    // The automation is switched off and destroyed before the container and the window it was
    // given.
    ~Scene() {
        Y_AnnSetActiveState(autom, 0);
        Y_AnnDestroy(autom, 0);
        Y_AnnDestroy(root, 0);
        DestroyWindow(hwnd);
    }
};

void Drag(benchmark::State &state, bool all) {
    // The press and the release are timed as well, so they weigh more per move with 20 moves than
    // with 1,000.
    const int moves = all ? 20 : 1000;
    Scene s;
    ANNRECT r{};
    Y_AnnGetRect(s.first, &r);
    if (all) Y_AnnSetSelected(s.root, 1, ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE);
    else Y_AnnSetSelected(s.first, 1, 0);
    // The press lands on the middle of the object. Its coordinates serve as window pixels, window
    // and container both being kSize wide and high.
    int x = static_cast<int>((r.left + r.right) / 2), y = static_cast<int>((r.top + r.bottom) / 2);
    for (auto _ : state) {
        YxTestMouse(s.hwnd, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        // Integer division makes the pointer creep: i = 3 is still at x, y, i = 4 is at x + 1 and
        // i = 6 also at y + 1. The offsets stay below 50 and 20.
        for (int i = 1; i <= moves; ++i)
            YxTestMouse(s.hwnd, WM_MOUSEMOVE, x + (i % 200) / 4, y + (i % 120) / 6, MK_LBUTTON);
        YxTestMouse(s.hwnd, WM_LBUTTONUP, x + 1, y, 0);
        state.PauseTiming();
        YxTestPump();
        // back where it started for the next round
        Y_AnnGetRect(s.first, &r);
        // Taken from the object's present rectangle, so the next press aims at it wherever the
        // drag left it.
        x = static_cast<int>((r.left + r.right) / 2), y = static_cast<int>((r.top + r.bottom) / 2);
        state.ResumeTiming();
    }
    // seconds per move, printed with its SI prefix (u = microseconds)
    state.counters["per_move"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * moves, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DragOneOver1000(benchmark::State &state) { Drag(state, false); }
void BM_DragAll1000(benchmark::State &state) { Drag(state, true); }

BENCHMARK(BM_DragOneOver1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DragAll1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
