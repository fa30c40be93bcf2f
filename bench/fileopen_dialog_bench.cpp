// The file-open dialog (Explorer style) over a folder of 10,000 files, the
// 6000 x 4000 baseline JPEG among them chosen and previewed, beside
// `djpeg -outfile /dev/null` of the same file, in one run: the listing must
// not dominate the preview's decoding.
#include <benchmark/benchmark.h>
#include <yx/yxdialogs.h>
#include <yx/yxfile.h>
#include <yxplat_testing.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kW = 6000, kH = 4000, kFiles = 10000;

// Photo-like bytes: ramps plus a little noise.
std::vector<uint8_t> PhotoBytes() {
    // The fixed seed gives the same picture on every run. It must not be zero, since the shifts
    // and xors would then yield zero for ever.
    std::vector<uint8_t> v(size_t(kW) * kH * 3);
    uint32_t x = 88172645u;
    for (size_t i = 0; i < v.size(); ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        // Byte column / 16 plus row / 16 plus noise of 0 to 31, cut to a byte: column 4000 in row
        // 100 with noise 5 is 250 + 6 + 5 = 261, stored as 5.
        v[i] = uint8_t((i % size_t(kW * 3)) / 16 + (i / size_t(kW * 3)) / 16 + (x & 31));
    }
    return v;
}

// Makes the listing's 10,000 one-byte files and the JPEG, and removes them all in the destructor.
// An empty `jpeg` means that cjpeg failed.
struct Folder {
    std::string dir, jpeg;
    Folder() {
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/yxopenbenchXXXXXX";
        // mkdtemp writes the final name over the X's, so it needs the string's own writable
        // buffer. `dir` stays empty if it fails, and the destructor then removes nothing.
        if (mkdtemp(tmpl.data())) dir = tmpl;
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            snprintf(name, sizeof name, "/file%05d.dat", i);
            std::ofstream(dir + name).put('x');
        }
        const std::string ppm = dir + "/photo.ppm";
        {
            // The inner block closes the stream, and so flushes it, before cjpeg opens the file;
            // it also frees the 72 MB of pixels.
            std::ofstream o(ppm, std::ios::binary);
            o << "P6\n" << kW << " " << kH << "\n255\n";
            const std::vector<uint8_t> px = PhotoBytes();
            o.write(reinterpret_cast<const char *>(px.data()), static_cast<std::streamsize>(px.size()));
        }
        jpeg = dir + "/photo.jpg";
        if (std::system(("cjpeg -quality 90 '" + ppm + "' > '" + jpeg + "'").c_str()) != 0) jpeg.clear();
        // Without the PPM the folder lists exactly the small files and photo.jpg.
        unlink(ppm.c_str());
    }
    ~Folder() {
        if (!dir.empty()) (void)std::system(("rm -rf '" + dir + "'").c_str());
    }
};

// Built on first use, before the caller's timed loop, and shared by all four benchmarks; the
// folder is deleted when the program ends.
Folder &TheFolder() {
    static Folder f;
    return f;
}

// Drives the dialog through the counter behind ctx: the first call selects the photo and returns
// TRUE, the next returns FALSE to finish.
BOOL ChooseThePhoto(HWND d, void *ctx) {
    int *step = static_cast<int *>(ctx);
    if ((*step)++ > 0) return FALSE; // chosen and previewed: cancel
    // A start index of -1 makes the search begin at the top of the list. The position has to be
    // looked up, as it depends on how the list orders its names.
    const LRESULT at = SendDlgItemMessageA(d, 1120, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>("photo.jpg"));
    YxTestDlgChoose(d, 1120, static_cast<int>(at), FALSE);
    return TRUE;
}

void OpenDialogListAndPreview(benchmark::State &state) {
    Folder &f = TheFolder();
    if (f.jpeg.empty()) {
        state.SkipWithError("cjpeg failed");
        return;
    }
    for (auto _ : state) {
        // Starts at 0 for each dialog, or the script would cancel before choosing anything.
        int step = 0;
        YxTestSetDialogScript(ChooseThePhoto, &step);
        char file[260] = "";
        OPENFILENAMEA ofn{};
        ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrInitialDir = f.dir.c_str();
        struct_YORL_Bitmap bmp{};
        _FILEOPENPARM parm{};
        parm.pBitmap = &bmp;
        parm.bPreviewEnabled = 1;
        benchmark::DoNotOptimize(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_95STYLE | DLG_FO_SHOWPREVIEW, nullptr, nullptr));
        // The script holds a pointer to `step`, so it is taken out before that variable goes out
        // of scope. This also leaves no script behind for OpenDialogListOnly.
        YxTestSetDialogScript(nullptr, nullptr);
        // `bmp` starts zeroed, so a width of 6000 shows that the photo really was loaded; without
        // this test a dialog that skipped the preview would look fast.
        if (bmp.nWidth != kW) state.SkipWithError("no preview was loaded");
        Y_FreeBitmap(&bmp);
    }
}

// The dialog over the folder without a preview: what the listing costs.
void OpenDialogListOnly(benchmark::State &state) {
    Folder &f = TheFolder();
    for (auto _ : state) {
        char file[260] = "";
        OPENFILENAMEA ofn{};
        ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrInitialDir = f.dir.c_str();
        _FILEOPENPARM parm{};
        benchmark::DoNotOptimize(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_95STYLE, nullptr, nullptr));
    }
}

// The engine's load of the same file alone, to show what the dialog adds.
void EngineLoadOfTheSameFile(benchmark::State &state) {
    // Loads and frees within the timed loop, as the preview benchmark does, so the difference
    // between the two is the dialog's share.
    Folder &f = TheFolder();
    for (auto _ : state) {
        struct_YORL_Bitmap bmp{};
        benchmark::DoNotOptimize(Y_LoadFile(f.jpeg.c_str(), &bmp, 0, 4, 3, nullptr, nullptr, nullptr, nullptr));
        Y_FreeBitmap(&bmp);
    }
}

// The time includes starting a shell and djpeg. The decoding runs in a child process, so it shows
// in the wall time and not in this program's CPU column.
void DjpegOfTheSameFile(benchmark::State &state) {
    Folder &f = TheFolder();
    const std::string cmd = "djpeg -outfile /dev/null '" + f.jpeg + "'";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}

// One iteration is long, so three seconds are asked for to average over several where possible.
BENCHMARK(OpenDialogListAndPreview)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(OpenDialogListOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(EngineLoadOfTheSameFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(DjpegOfTheSameFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
