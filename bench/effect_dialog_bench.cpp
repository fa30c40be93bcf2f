// One played preview of the paint-effect dialog (every pass of a wipe into
// its preview item) beside the same effect calls made directly into a
// memory DC of the item's size, in one run: the dialog's own overhead.
#include "bench_bitmaps.h"
#include "dialogs_internal.h"

#include <benchmark/benchmark.h>
#include <yx/yxdialogs.h>
#include <yx/yxeffects.h>
#include <yxplat_testing.h>

namespace {

constexpr int kW = 640, kH = 480, kPreview = 22503, kPreviewButton = 22504;
constexpr uint32_t kAllClasses = 0x00FFFF00u; // every DLG_EFX_CLASS_ bit
const EFXDLGPARM kParam{36, 2000, 4, 0, 8, FALSE, 0, 0, 0};

int g_itemW = 0, g_itemH = 0;

struct Picture {
    BenchBitmap pic{kW, kH, 24};
    Picture() {
        const auto bytes = BenchPhotoBytes(size_t(kW) * kH * 3, kW * 3, 31);
        BenchFill(pic, bytes.data(), kW * 3);
    }
};

// Each round opens the dialog once; only the click on "Preview" is timed.
struct Round {
    benchmark::State *state;
    int step = 0;
};
BOOL Script(HWND dlg, void *ctx) {
    auto *r = static_cast<Round *>(ctx);
    if (r->step++ > 0) return FALSE;
    RECT rc{};
    GetClientRect(GetDlgItem(dlg, kPreview), &rc);
    g_itemW = rc.right, g_itemH = rc.bottom;
    r->state->ResumeTiming();
    YxTestDlgClick(dlg, kPreviewButton);
    r->state->PauseTiming();
    return TRUE;
}

void DialogPlayedPreview(benchmark::State &state) {
    Picture p;
    for (auto _ : state) {
        state.PauseTiming();
        Round r{&state};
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

void DirectPasses(benchmark::State &state) {
    Picture p;
    const int w = g_itemW > 0 ? g_itemW : 200, h = g_itemH > 0 ? g_itemH : 300;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP surf = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(surf));
    RECT rc = yxdlg::AspectFit(RECT{0, 0, w, h}, kW, kH);
    InflateRect(&rc, -4, -4);
    for (auto _ : state)
        for (uint32_t pass = 1; pass <= kParam.uMaxPass; ++pass)
            benchmark::DoNotOptimize(Y_EfxPaintBitmap(mem, &p.pic.b, nullptr, nullptr, &rc, nullptr, kParam.uEffect,
                                                      kParam.uGrain, 0, static_cast<int>(pass), kParam.uMaxPass, FALSE,
                                                      0, 0, 0, SRCCOPY));
    SelectObject(mem, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(surf));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

} // namespace

BENCHMARK(DialogPlayedPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectPasses)->Unit(benchmark::kMillisecond);
