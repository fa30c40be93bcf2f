// The file class's costs beside its peers, in one run: YFile::LoadFile of a
// 6000 x 4000 baseline JPEG with row callbacks on, beside djpeg of the same
// file (target 0.85x or better) and beside Y_LoadFile called directly with a
// C row callback (0.97x); YFile::BrowseDir of 200 camera-sized JPEGs
// (3000 x 2000) into 80 x 80 thumbnails beside mogrify -thumbnail 80x80 of
// the same files (1.5x or better), and the same walk through the thumbnail
// browser control's BrowseDir, its handler setting ContinueBrowse (1.5x or
// better). The peers run as processes: their times are wall times of the
// whole command, as a user would see them.
#include "bench_files.h"
#include "variants.h"

#include <yx/yxclasslib.h>
#include <yx/yxcomctl.h>
#include <yxcom_testing.h>

#include <dlfcn.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string &Dir() {
    static const std::string dir = BenchDir("classlib_file");
    return dir;
}

// Made once: the big JPEG, and the folder of camera-sized ones.
const std::string &BigJpeg() {
    static const std::string file = [] {
        const std::string jpg = Dir() + "/big.jpg";
        if (!BenchRun("test -f '" + jpg + "'")) {
            BenchWritePicture(Dir() + "/big.ppm", 6000, 4000, 7);
            if (!BenchRun("cjpeg -quality 85 -baseline '" + Dir() + "/big.ppm' > '" + jpg + "'")) std::abort();
            std::remove((Dir() + "/big.ppm").c_str());
        }
        return jpg;
    }();
    return file;
}

const std::string &Camera() { return BenchCameraFolder(); }

void Libraries() {
    static const bool loaded = [] {
        const unsigned long want = YL_KERNEL | YL_FILE | YL_THUMBNAIL;
        return YBase::LoadLibraries(want) == want;
    }();
    if (!loaded) std::abort();
}

class CountingFile : public YFile {
public:
    using YFile::YFile;
    int LoadFileCallBack(struct_file_information *, YBitmapBase *, YBuffer *pRows, UINT, int, int nRows) override {
        rows += nRows;
        bytes += pRows->GetSize();
        return 1;
    }
    long rows = 0;
    unsigned long bytes = 0;
};

void LoadFileObject(benchmark::State &state) {
    Libraries();
    const std::string &file = BigJpeg();
    for (auto _ : state) {
        YBitmapBase bitmap;
        CountingFile loader(&bitmap, const_cast<char *>(file.c_str()));
        loader.EnableCallBack(1);
        if (loader.LoadFile(24, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, static_cast<_LOADFILEOPTION *>(nullptr),
                            nullptr) != 1 ||
            loader.rows != 4000)
            std::abort();
        benchmark::DoNotOptimize(loader.bytes);
    }
}

struct Counts {
    long rows = 0;
};
int CountRows(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int, int nRows, void *pUser) {
    static_cast<Counts *>(pUser)->rows += nRows;
    return 1;
}

void LoadFileDirect(benchmark::State &state) {
    Libraries();
    const std::string &file = BigJpeg();
    for (auto _ : state) {
        struct_YORL_Bitmap b{};
        Counts counts;
        if (_pY_LoadFile(file.c_str(), &b, 24, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, &CountRows, &counts, nullptr,
                         nullptr) != 1 ||
            counts.rows != 4000)
            std::abort();
        _pY_FreeBitmap(&b);
    }
}

// A peer's command timed as a whole.
void Command(benchmark::State &state, const std::string &command) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!BenchRun(command)) std::abort();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void Djpeg(benchmark::State &state) { Command(state, "djpeg -outfile /dev/null '" + BigJpeg() + "'"); }

class Browser : public YFile {
public:
    int BrowseDirCallBack(YBitmapBase *pThumbnail, char *, struct_file_information *, int nStatus, int) override {
        if (nStatus == 1 && pThumbnail) ++thumbnails;
        return 1;
    }
    int thumbnails = 0;
};

void BrowseDirObject(benchmark::State &state) {
    Libraries();
    const std::string &dir = Camera();
    for (auto _ : state) {
        Browser browser;
        if (browser.BrowseDir(const_cast<char *>(dir.c_str()), const_cast<char *>("*.jpg"), 80, 80, 24, 0, 1, 0, 0, 0,
                              0, 0, 0, 0, 0, 0) != 1 ||
            browser.thumbnails != 200)
            std::abort();
    }
}

// The control in the headless container, over a registry of the run's own.
void BrowseDirControl(benchmark::State &state) {
    const std::string &dir = Camera();
    char reg[] = "/tmp/yxthumbbench.XXXXXX";
    if (!mkdtemp(reg)) std::abort();
    setenv("YX_REGISTRY_DIR", reg, 1);
    CoInitialize(nullptr);
    void *module = dlopen(YX_THUMBCTL_SO, RTLD_NOW | RTLD_LOCAL);
    auto registerServer = module ? reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer")) : nullptr;
    if (!registerServer || FAILED(registerServer())) std::abort();
    YxComTestHost host;
    if (FAILED(host.Create(u"YorlThumb.YorlThumbCtrl.121", "YxThumbBench", 40, 40))) std::abort();
    ScriptStrings s;
    host.Put(u"Filter", s.Str("*.jpg"));
    host.Put(u"LoadStamp", Bool(false));
    host.Put(u"ForceSize", Bool(false));
    int thumbnails = 0;
    host.OnEvent(u"ThumbnailEvent", [&](YxComTestHost &h, DISPID, VARIANT *args, UINT) {
        if (args[2].iVal == 0 && args[0].lVal) ++thumbnails;
        h.Put(u"ContinueBrowse", Bool(true));
    });
    const VARIANT folder = s.Str(dir);
    for (auto _ : state) {
        thumbnails = 0;
        host.ClearEvents();
        VARIANT r;
        VariantInit(&r);
        if (FAILED(host.Call(u"BrowseDir", {folder}, &r)) || r.iVal != 0 || thumbnails != 200) std::abort();
    }
    host.Destroy();
    CoUninitialize();
    BenchRun(std::string("rm -rf '") + reg + "'");
}

void Mogrify(benchmark::State &state) {
    const std::string &dir = Camera();
    BenchRun("mkdir -p '" + Dir() + "/thumbs'");
    Command(state, "mogrify -path '" + Dir() + "/thumbs' -thumbnail 80x80 '" + dir + "'/*.jpg");
}

BENCHMARK(LoadFileObject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LoadFileDirect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Djpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BrowseDirObject)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BrowseDirControl)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Mogrify)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
