// Raster loads of a large drawing as EMF and as WMF through the WMF plug-in,
// about 2000 pixels wide, beside emf2svg-conv + rsvg-convert and libwmf's
// wmf2gd on the same files in the same run. The drawing is a PostScript
// page of 100,000 random filled triangles and strokes, made an EMF by
// pstoedit (-OO: its other form puts the drawing outside its own frame);
// emf2svg cannot draw pstoedit's EMFs (NaN coordinates), so the peers and
// our loads also run on LibreOffice's EMF and WMF of that EMF. Last, an
// office drawing as LibreOffice writes it (a WMF of some 30 KB: shapes and
// text at 2540 units per inch) rendered at the size yxconvert now picks
// (2048 pixels on the long side) next to wmf2gd fitting the same box.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr int kObjects = 100000;
constexpr int kPage = 1500; // points: 2000 pixels at 96 dpi

struct Files {
    std::string dir, pstoedit, emf, wmf, office;
    bool ok = false;
    Files() {
        char tmpl[] = "/tmp/yxwmfbenchXXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        pstoedit = dir + "/big.emf", emf = dir + "/lo/big.emf", wmf = dir + "/big.wmf", office = dir + "/office.wmf";
        {
            std::ofstream svg(dir + "/office.svg");
            svg << "<svg xmlns='http://www.w3.org/2000/svg' width='1123' height='794'>\n";
            unsigned seed = 5;
            auto rnd = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245 + 12345) >> 8) % n; };
            for (int i = 0; i < 240; ++i) {
                const int x = rnd(1000), y = rnd(700);
                if (i % 4 == 0)
                    svg << "<text x='" << x << "' y='" << y << "' font-size='" << 10 + rnd(20) << "'>Label " << i
                        << "</text>\n";
                else if (i % 4 == 1)
                    svg << "<ellipse cx='" << x << "' cy='" << y << "' rx='" << 5 + rnd(60) << "' ry='" << 5 + rnd(40)
                        << "' fill='#" << std::hex << 0x100000 + rnd(0xEFFFFF) << std::dec << "'/>\n";
                else
                    svg << "<rect x='" << x << "' y='" << y << "' width='" << 5 + rnd(90) << "' height='"
                        << 5 + rnd(60) << "' fill='none' stroke='#" << std::hex << 0x100000 + rnd(0xEFFFFF)
                        << std::dec << "' stroke-width='" << 1 + rnd(4) << "'/>\n";
            }
            svg << "</svg>\n";
        }
        {
            std::ofstream ps(dir + "/big.ps");
            ps << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " << kPage << ' ' << kPage << "\n";
            unsigned seed = 11;
            auto rnd = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245 + 12345) >> 8) % n; };
            for (int i = 0; i < kObjects; ++i) {
                const int x = rnd(kPage - 60), y = rnd(kPage - 60);
                ps << rnd(256) / 255.0 << ' ' << rnd(256) / 255.0 << ' ' << rnd(256) / 255.0 << " setrgbcolor newpath "
                   << x << ' ' << y << " moveto " << x + rnd(60) << ' ' << y + rnd(60) << " lineto " << x + rnd(60)
                   << ' ' << y + rnd(60) << " lineto closepath " << (i % 3 ? "fill\n" : "stroke\n");
            }
            ps << "showpage\n";
        }
        const std::string ps = "'" + dir + "/big.ps'";
        ok = std::system(("pstoedit -q -f emf:-OO " + ps + " '" + pstoedit + "' >/dev/null 2>&1").c_str()) == 0 &&
             std::system(("cd '" + dir + "' && soffice --headless --convert-to wmf big.emf >/dev/null 2>&1 && "
                          "soffice --headless --convert-to emf --outdir lo big.emf >/dev/null 2>&1 && "
                          "soffice --headless --convert-to wmf office.svg >/dev/null 2>&1").c_str()) == 0;
    }
    ~Files() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
};

Files &F() {
    static Files f;
    return f;
}

// Raster loads at the resolution set, which is then reset.
void Loads(benchmark::State &state, const std::string &file, struct_file_information *fi) {
    for (auto _ : state) {
        struct_YORL_Bitmap b;
        Y_InitBitmap(&b, 0, 0, 0);
        if (Y_LoadBitmap(file.c_str(), &b, 24, ORDER_BGR, nullptr, fi) != YX_OK) {
            state.SkipWithError("load failed");
            break;
        }
        state.counters["width"] = b.nWidth;
        state.counters["height"] = b.nHeight;
        Y_FreeBitmap(&b);
    }
    Y_SetWMFResolution(0);
}

void Load(benchmark::State &state, const std::string &file) {
    if (!F().ok) {
        state.SkipWithError("pstoedit could not make the files");
        return;
    }
    // the resolution that makes the picture 2000 pixels wide
    struct_file_information fi{};
    Y_SetWMFResolution(96);
    if (Y_FileInfo(file.c_str(), &fi, 0, nullptr) != YX_OK || fi.Width <= 0) {
        state.SkipWithError("no description");
        return;
    }
    Y_SetWMFResolution(96 * 2000 / fi.Width);
    Loads(state, file, &fi);
}

void BM_LoadPstoeditEmf(benchmark::State &state) { Load(state, F().pstoedit); }
BENCHMARK(BM_LoadPstoeditEmf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadEmf(benchmark::State &state) { Load(state, F().emf); }
BENCHMARK(BM_LoadEmf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadWmf(benchmark::State &state) { Load(state, F().wmf); }
BENCHMARK(BM_LoadWmf)->Unit(benchmark::kMillisecond)->Iterations(1);

// The office drawing at yxconvert's default: the resolution that puts 2048
// pixels on its long side (measured at 96 dots per inch; at its own 2540 it
// would be some 28,000 pixels wide).
void BM_LoadOfficeWmfDefaultSize(benchmark::State &state) {
    if (!F().ok) return state.SkipWithError("LibreOffice could not make the files");
    struct_file_information fi{};
    Y_SetWMFResolution(96);
    if (Y_FileInfo(F().office.c_str(), &fi, 0, nullptr) != YX_OK || fi.Width <= 0 || fi.Height <= 0)
        return state.SkipWithError("no description");
    Y_SetWMFResolution(static_cast<int>(96 * 2048.0 / std::max(fi.Width, fi.Height)));
    Loads(state, F().office, nullptr);
}
BENCHMARK(BM_LoadOfficeWmfDefaultSize)->Unit(benchmark::kMillisecond)->Iterations(5);

void Peer(benchmark::State &state, const std::string &cmd) {
    if (!F().ok) {
        state.SkipWithError("pstoedit could not make the files");
        return;
    }
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = std::system(cmd.c_str());
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (rc != 0) state.SkipWithError(("failed: " + cmd).c_str());
    }
}

// emf2svg-conv to SVG, then rsvg-convert to a PNG 2000 pixels wide
void BM_Emf2svgRsvg(benchmark::State &state) {
    const std::string svg = F().dir + "/big.svg";
    Peer(state, "emf2svg-conv -i '" + F().emf + "' -o '" + svg + "' >/dev/null 2>&1 && rsvg-convert -w 2000 '" +
                    svg + "' -o '" + F().dir + "/emf.png' >/dev/null 2>&1");
}
BENCHMARK(BM_Emf2svgRsvg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_Wmf2gd(benchmark::State &state) {
    Peer(state, "wmf2gd --maxwidth=2000 --maxheight=4000 -o '" + F().dir + "/wmf.png' '" + F().wmf +
                    "' >/dev/null 2>&1");
}
BENCHMARK(BM_Wmf2gd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_Wmf2gdOfficeDefaultSize(benchmark::State &state) {
    Peer(state, "wmf2gd --maxwidth=2048 --maxheight=2048 --maxpect -o '" + F().dir + "/office.png' '" + F().office +
                    "' >/dev/null 2>&1");
}
BENCHMARK(BM_Wmf2gdOfficeDefaultSize)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
