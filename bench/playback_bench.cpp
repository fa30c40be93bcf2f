// Animation playback: load a 300-frame 640x480 GIF through the GIF plug-in
// and compose every frame into a 24-bit target through the playback (waits
// cancelled, so only the work is timed), next to ImageMagick's `-coalesce`
// of the same file on one thread, loading included on both sides. The file
// is a moving disc over a gradient, optimised by gifsicle -O2 (small frames,
// transparency), as animations usually come.
//
// ImageMagick's resource policy here keeps its pixel cache at 256 MiB of
// memory and spills the rest of the 300 coalesced frames to its temporary
// folder; that folder is put on tmpfs so that the spill costs no disk time.
#include <yx/yxdisplay.h>
#include <yx/yxfile.h>

#include "bench_files.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kW = 640, kH = 480, kFrames = 300;

const std::string &Dir() {
    static const std::string d = BenchTmpfsDir("playback");
    return d;
}

std::string Anim() { return Dir() + "/anim.gif"; }

bool Prepare() {
    static const bool ok = [] {
        const std::string d = Dir();
        // one palette for all frames, so that gifsicle keeps only the changes
        const std::string py =
            "import sys, numpy as np\n"
            "from PIL import Image\n"
            "W, H, N, out = 640, 480, 300, sys.argv[1]\n"
            "x = np.arange(W)[None, :]; y = np.arange(H)[:, None]\n"
            "bg = np.zeros((H, W, 3), np.uint8)\n"
            "bg[..., 0] = x * 255 // W; bg[..., 1] = y * 255 // H; bg[..., 2] = 128\n"
            "pal = Image.fromarray(bg).quantize(255)\n"
            "for i in range(N):\n"
            "    f = bg.copy()\n"
            "    cx, cy = 40 + (i * 2) % 560, 240 + int(100 * np.sin(i / 15))\n"
            "    f[(x - cx) ** 2 + (y - cy) ** 2 < 900] = (255, 255, 0)\n"
            "    Image.fromarray(f).quantize(palette=pal, dither=Image.Dither.NONE).save(\"%s/f%03d.gif\" % (out, i))\n";
        return BenchRun("test -f '" + Anim() + "' || (mkdir -p '" + d + "/fr' && /usr/bin/python3 -c '" + py +
                        "' '" + d + "/fr' && gifsicle -O2 --delay 4 --loopcount '" + d + "'/fr/f*.gif > '" + Anim() +
                        "' && rm -rf '" + d + "/fr')");
    }();
    return ok;
}

void BM_PlaybackLoadAndCompose(benchmark::State &state) {
    if (!Prepare()) {
        state.SkipWithError("could not make the animation (python3-numpy, python3-pil, gifsicle)");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        HBITMAPLIST list = nullptr;
        if (Y_LoadBitmapList(Anim().c_str(), &list, 0, ORDER_BGR, nullptr, nullptr) != YX_OK) {
            state.SkipWithError("load");
            break;
        }
        struct_YORL_Bitmap target;
        Y_InitBitmap(&target, kW, kH, 24);
        target.nOrder = ORDER_BGR;
        Y_AllocateBitmap(&target, ALLOC_MAPPED);
        HPLAYBACK pb = nullptr;
        if (Y_CreatePlayback(&pb, &target, list) == YX_OK) {
            uint32_t s = 0;
            // state 4 renders a frame, 5 to 7 wait, 10 is the end
            while (Y_ProcessPlayback(pb, &s) == YX_OK && s != 10) {
                if (s == 4) ++frames;
                if (s >= 5 && s <= 7) Y_CancelPlaybackWait(pb);
            }
            Y_DestroyPlayback(pb, nullptr);
        }
        Y_DestroyBitmapList(list);
        Y_FreeBitmap(&target);
    }
    if (frames != state.iterations() * kFrames) state.SkipWithError("not every frame was composed");
    state.SetItemsProcessed(frames);
}

void BM_MagickCoalesce(benchmark::State &state) {
    if (!Prepare()) {
        state.SkipWithError("could not make the animation");
        return;
    }
    const std::string cmd =
        "MAGICK_THREAD_LIMIT=1 MAGICK_TMPDIR='" + Dir() + "' convert '" + Anim() + "' -coalesce null:";
    for (auto _ : state)
        if (!BenchRun(cmd)) state.SkipWithError(("failed: " + cmd).c_str());
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

BENCHMARK(BM_PlaybackLoadAndCompose)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickCoalesce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
