// The effect dialogs' previews in a 460 x 460 item, in one run:
// - one played preview of the paint-effect dialog (every pass of a wipe)
//   beside the same effect calls made directly into a memory DC of the
//   item's size: the dialog's own overhead;
// - the gradient dialog's preview of that item beside ImageMagick making
//   the same size of gradient (`convert -size 460x460 gradient:red-black
//   null:`, a process of its own, and its start-up alone for reference);
// - the tree form of the paint-effect dialog with all 2,018 effects, from
//   the call to its first paint.
#include "bench_bitmaps.h"
#include "dialogs_internal.h"

#include <benchmark/benchmark.h>
#include <yx/yxdialogs.h>
#include <yx/yxeffects.h>
#include <yxplat_testing.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr int kItem = 460, kEffectPreview = 22503, kEffectPreviewButton = 22504, kGradientPreview = 22803,
              kGradientPreviewButton = 22804;
constexpr uint32_t kAllClasses = 0x00FFFF00u; // every DLG_EFX_CLASS_ bit
const EFXDLGPARM kParam{36, 2000, 4, 0, 8, FALSE, 0, 0, 0};

struct Picture {
    BenchBitmap pic{kItem, kItem, 24};
    Picture() {
        const auto bytes = BenchPhotoBytes(size_t(kItem) * kItem * 3, kItem * 3, 31);
        BenchFill(pic, bytes.data(), kItem * 3);
    }
};

int g_itemW = 0, g_itemH = 0;

// The dialog made large enough and the preview item 460 x 460.
void Enlarge(HWND dlg, int id) {
    MoveWindow(dlg, 0, 0, kItem + 400, kItem + 200, FALSE);
    RECT r{};
    HWND item = GetDlgItem(dlg, id);
    GetWindowRect(item, &r);
    POINT p{r.left, r.top};
    ScreenToClient(dlg, &p);
    MoveWindow(item, p.x, p.y, kItem, kItem, FALSE);
    YxTestPump();
    GetClientRect(item, &r);
    g_itemW = r.right, g_itemH = r.bottom;
}

// Each round opens the dialog once; only the click on "Preview" is timed.
struct Round {
    benchmark::State *state;
    int item, button;
    int step = 0;
};
BOOL Script(HWND dlg, void *ctx) {
    auto *r = static_cast<Round *>(ctx);
    if (r->step++ > 0) return FALSE;
    Enlarge(dlg, r->item);
    r->state->ResumeTiming();
    YxTestDlgClick(dlg, r->button); // the item paints before the click returns
    r->state->PauseTiming();
    return TRUE;
}

void DialogPlayedPreview(benchmark::State &state) {
    Picture p;
    for (auto _ : state) {
        state.PauseTiming();
        Round r{&state, kEffectPreview, kEffectPreviewButton};
        YxTestSetDialogScript(&Script, &r);
        EFXDLGPARM param = kParam;
        Y_DlgGetEffect(nullptr, &p.pic.b, &param, kAllClasses | DLG_EFX_SHOWPREVIEW | DLG_EFX_NO_TREEVIEW, nullptr,
                       nullptr);
        YxTestSetDialogScript(nullptr, nullptr);
        state.ResumeTiming();
    }
    state.counters["item_w"] = g_itemW;
    state.counters["item_h"] = g_itemH;
}

struct MemoryDc {
    HDC screen, dc;
    HBITMAP surf;
    HGDIOBJ old;
    MemoryDc() {
        screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        surf = CreateCompatibleBitmap(screen, kItem, kItem);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(surf));
    }
    ~MemoryDc() {
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(surf));
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
};

void DirectPasses(benchmark::State &state) {
    Picture p;
    MemoryDc mem;
    RECT rc = yxdlg::AspectFit(RECT{0, 0, kItem, kItem}, kItem, kItem);
    InflateRect(&rc, -4, -4);
    for (auto _ : state)
        for (uint32_t pass = 1; pass <= kParam.uMaxPass; ++pass)
            benchmark::DoNotOptimize(Y_EfxPaintBitmap(mem.dc, &p.pic.b, nullptr, nullptr, &rc, nullptr, kParam.uEffect,
                                                      kParam.uGrain, 0, static_cast<int>(pass), kParam.uMaxPass, FALSE,
                                                      0, 0, 0, SRCCOPY));
}

void DialogGradientPreview(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        Round r{&state, kGradientPreview, kGradientPreviewButton};
        YxTestSetDialogScript(&Script, &r);
        GRADDLGPARM g{20, 1002, RGB(255, 0, 0), RGB(0, 0, 0), 256};
        Y_DlgGetGradient(nullptr, nullptr, &g, 0x7C0u | DLG_GRAD_SHOWPREVIEW | DLG_GRAD_NO_TREEVIEW, nullptr, nullptr);
        YxTestSetDialogScript(nullptr, nullptr);
        state.ResumeTiming();
    }
    state.counters["item_w"] = g_itemW;
    state.counters["item_h"] = g_itemH;
}

void Peer(benchmark::State &state, const std::string &what) {
    const std::string cmd = "env HOME=/tmp MAGICK_THREAD_LIMIT=1 convert " + what + " null: >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("convert failed");
}
void ConvertGradient(benchmark::State &state) { Peer(state, "-size 460x460 gradient:red-black"); }
void ConvertStartUp(benchmark::State &state) { Peer(state, "-size 1x1 xc:black"); }

// The tree form holding every effect, from the call to its first paint.
struct FirstPaint {
    std::chrono::steady_clock::time_point start, painted;
    bool seen = false;
};
BOOL Painted(HWND, void *ctx) {
    auto *f = static_cast<FirstPaint *>(ctx);
    if (!f->seen) f->painted = std::chrono::steady_clock::now(), f->seen = true;
    return FALSE;
}

void TreeFormFirstPaint(benchmark::State &state) {
    for (auto _ : state) {
        FirstPaint f;
        YxTestSetDialogScript(&Painted, &f);
        EFXDLGPARM param = kParam;
        param.uEffect = 16035; // the last class opened
        f.start = std::chrono::steady_clock::now();
        Y_DlgGetEffect(nullptr, nullptr, &param, kAllClasses, nullptr, nullptr);
        YxTestSetDialogScript(nullptr, nullptr);
        state.SetIterationTime(std::chrono::duration<double>(f.painted - f.start).count());
    }
}

} // namespace

BENCHMARK(DialogPlayedPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(DialogGradientPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertStartUp)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeFormFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);
