// The raster view control while files load and animations play, beside
// peers, in one run:
// - Load of a 6000 x 4000 baseline JPEG through the I/O object into a fitted
//   1280 x 1024 view with PaintWhileLoad True, beside the same load with it
//   False and djpeg of the file (painting while loading adds at most 20%);
// - 100 frames of a 640 x 480 GIF composed and painted by timer 1 on the
//   virtual clock, beside convert -coalesce of the same file to null: on one
//   thread (at least 2x faster).
// The peers run as processes: their times are the whole command's.
// the Raster's enum constants first: the libraries' headers name some of them as macros
#include "yxcomraster.h"

#include <benchmark/benchmark.h>
#include <yx/yxcomctl.h>
#include <yx/yxkernel.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include "bench_files.h"
#include "variants.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kFrames = 100, kDelayMs = 40;

const std::string &Dir() {
    static const std::string dir = BenchDir("com_view_load");
    return dir;
}

// Made once: the big JPEG, and the animation (gifsicle-optimised where it is installed).
std::string BigJpeg() {
    const std::string jpg = Dir() + "/big.jpg";
    if (!BenchRun("test -f '" + jpg + "'") &&
        !BenchRun("convert -size 6000x4000 plasma:fractal -seed 7 -blur 0x1 ppm:- | cjpeg -quality 85 -baseline > '" + jpg + "'"))
        std::abort();
    return jpg;
}

std::string Animation() {
    const std::string gif = Dir() + "/anim.gif";
    if (BenchRun("test -f '" + gif + "'")) return gif;
    const std::string frames = Dir() + "/frames";
    std::string cmd = "mkdir -p '" + frames + "' && convert -size 640x480 gradient:navy-gold -colors 200 '" + frames +
                      "/back.gif' && for i in $(seq 0 " + std::to_string(kFrames - 1) +
                      "); do x=$((i * 6)); convert '" + frames +
                      "/back.gif' -fill red -draw \"circle $x,240 $((x + 40)),240\" -fill white -draw \"rectangle "
                      "$((600 - x)),40 $((640 - x)),120\" +map \"" + frames + "/f$(printf %03d $i).gif\"; done && ";
    cmd += "if command -v gifsicle >/dev/null; then gifsicle -O2 --loopcount=forever -d" + std::to_string(kDelayMs / 10) +
           " '" + frames + "'/f*.gif > '" + gif + "'; else convert -delay " + std::to_string(kDelayMs / 10) +
           " -loop 0 '" + frames + "'/f*.gif '" + gif + "'; fi && rm -rf '" + frames + "'";
    if (!BenchRun(cmd)) std::abort();
    return gif;
}

struct Bench {
    std::string registry;
    std::unique_ptr<YxComTestHost> host;
    IDispatch *io = nullptr;
    DISPID load = 0;

    Bench() {
        registry = Dir() + "/registry";
        BenchRun("mkdir -p '" + registry + "'");
        setenv("YX_REGISTRY_DIR", registry.c_str(), 1);
        CoInitialize(nullptr);
        YxTestSetScreen(32, 1920, 1200, nullptr, 0);
        for (const char *so : {YX_COMRASTER_SO, YX_COMVIEW_SO, YX_COMIO_SO}) {
            void *m = dlopen(so, RTLD_NOW | RTLD_LOCAL);
            auto reg = m ? reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer")) : nullptr;
            if (!reg || FAILED(reg())) {
                std::fprintf(stderr, "%s: %s\n", so, m ? "not registered" : dlerror());
                std::abort();
            }
        }
        host = std::make_unique<YxComTestHost>();
        if (FAILED(host->Create(u"YorlRasterView.YorlRasterView.121", "YorlBenchHost", 1280, 1024))) std::abort();
        host->KeepEvents(false);
        host->Put(u"BorderStyle", I4(0));
        host->Put(u"Appearance", I4(0));
        host->Put(u"PaintSizeMode", I2(3));
        CLSID clsid{};
        if (FAILED(CLSIDFromProgID(u"YorlRasterIO.YorlRasterIO", &clsid)) ||
            FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&io))))
            std::abort();
        OLECHAR name[] = u"Load";
        LPOLESTR names[] = {name};
        if (FAILED(io->GetIDsOfNames(IID_NULL, names, 1, 0x409, &load))) std::abort();
    }
    // every page of the file into the view's Raster
    void Load(const std::string &path) {
        VARIANT args[5];
        for (VARIANT &a : args) VariantInit(&a);
        if (FAILED(host->Get(u"Raster", &args[4]))) std::abort();
        const std::u16string wide(path.begin(), path.end());
        args[3].vt = VT_BSTR, args[3].bstrVal = SysAllocString(wide.c_str());
        args[2] = I2(0);
        args[1] = I4(0);
        args[0] = I4(-1);
        DISPPARAMS dp{args, nullptr, 5, 0};
        VARIANT ret;
        VariantInit(&ret);
        const HRESULT hr = io->Invoke(load, IID_NULL, 0x409, DISPATCH_METHOD, &dp, &ret, nullptr, nullptr);
        VariantClear(&args[3]);
        VariantClear(&args[4]);
        if (hr != S_OK || ret.iVal != 0) std::abort();
    }
};

Bench &TheBench() {
    static Bench *b = new Bench; // kept for the process: the host's window outlives the benchmarks
    return *b;
}

// One load; kept out of line so that an instruction count can be taken of
// it alone (valgrind --tool=callgrind --toggle-collect=*ViewLoadOnce*).
__attribute__((noinline)) void ViewLoadOnce(Bench &b, const std::string &file) { b.Load(file); }

void ViewLoad(benchmark::State &state, bool paint) {
    Bench &b = TheBench();
    const std::string file = BigJpeg();
    b.host->Put(u"PaintWhileLoad", Bool(paint));
    for (auto _ : state) ViewLoadOnce(b, file);
}
void BM_LoadJpegPaintWhileLoad(benchmark::State &state) { ViewLoad(state, true); }
void BM_LoadJpegPlain(benchmark::State &state) { ViewLoad(state, false); }

// A peer's command timed as a whole.
void Command(benchmark::State &state, const std::string &command) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!BenchRun(command)) std::abort();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
void BM_Djpeg(benchmark::State &state) { Command(state, "djpeg -outfile /dev/null '" + BigJpeg() + "'"); }

// Kept out of line for an instruction count (--toggle-collect=*PlayOnce*).
__attribute__((noinline)) void PlayOnce(Bench &b) {
    if (FAILED(b.host->Put(u"AnimationEnable", Bool(true)))) std::abort();
    for (int i = 0; i < kFrames; ++i) {
        YxTestAdvanceClock(kDelayMs);
        YxTestPump();
    }
    b.host->Put(u"AnimationEnable", Bool(false));
}

// The loaded animation played once through: each frame composed and painted
// on its tick of the virtual clock.
void BM_PlaybackFrames(benchmark::State &state) {
    Bench &b = TheBench();
    b.host->Put(u"PaintWhileLoad", Bool(false));
    b.host->Put(u"PaintSizeMode", I2(0));
    b.Load(Animation());
    b.host->Put(u"AnimationLoop", Bool(true));
    for (auto _ : state) PlayOnce(b);
    state.SetItemsProcessed(state.iterations() * kFrames);
    b.host->Put(u"PaintSizeMode", I2(3));
}
void BM_ConvertCoalesce(benchmark::State &state) {
    Command(state, "convert -limit thread 1 '" + Animation() + "' -coalesce null:");
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

BENCHMARK(BM_LoadJpegPaintWhileLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpegPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PlaybackFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertCoalesce)->Unit(benchmark::kMillisecond)->UseManualTime();
