// Playing a 20,000-record WMF of polygons and text into a 2000 x 2000
// surface, beside libwmf's wmf2gd rendering the same file (PNG written at
// the end; wmf2gd cannot stop short of that) in the same run.
#include <yx/yxplatform.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Records a metafile in memory once, writes the same bytes to a temporary file behind a placeable
// header, then times two players of it. Both benchmarks share the static fixture that Fx builds on
// first use, before their loops start, so making it is not timed. BM_PlayWmf plays the handle into
// a memory bitmap, while BM_Wmf2gd passes the file's path to a shell command and times the whole
// process.
constexpr int kRecords = 20000;
constexpr int kSize = 2000;

template <class T> HGDIOBJ G(T h) { return reinterpret_cast<HGDIOBJ>(h); }

struct Fixture {
    HMETAFILE mf = nullptr;
    std::string path;
    int records = 0;
    Fixture() {
        HDC rec = CreateMetaFileA(nullptr);
        SetMapMode(rec, MM_ANISOTROPIC);
        SetWindowOrgEx(rec, 0, 0, nullptr);
        SetWindowExtEx(rec, kSize, kSize, nullptr);
        HBRUSH brushes[8];
        for (int i = 0; i < 8; ++i) brushes[i] = CreateSolidBrush(RGB(i * 30, 255 - i * 30, (i * 70) & 0xFF));
        SetBkMode(rec, TRANSPARENT);
        unsigned seed = 7;
        // The product wraps modulo 2^32 and the shift leaves at most 24 bits, so the cast can't
        // turn negative and the result lies in 0 to n - 1. The fixed seed repeats the same picture
        // in each run.
        auto rnd = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245 + 12345) >> 8) % n; };
        // about 4 records per step: a brush now and then, a polygon, a text
        for (int i = 0; records < kRecords - 8; ++i) {
            // Sixteen steps add 25 to the count (one brush, sixteen polygons, eight texts), so the
            // loop ends with records at 19993; the setup calls above are not counted.
            if (i % 16 == 0) SelectObject(rec, G(brushes[rnd(8)])), ++records;
            const int x = rnd(kSize - 120), y = rnd(kSize - 120);
            POINT p[6];
            // Corners stay inside the picture: x is at most 1879 and the offset at most 119, which
            // makes 1998.
            for (POINT &q : p) q = POINT{x + rnd(120), y + rnd(120)};
            Polygon(rec, p, 6), ++records;
            if (i % 2 == 0) TextOutA(rec, x, y, "Yorvex metafile", 15), ++records;
        }
        mf = CloseMetaFile(rec);
        for (HBRUSH b : brushes) DeleteObject(G(b));
        // a placeable file for wmf2gd: the box is the picture at 96 units an inch
        std::vector<uint8_t> body(GetMetaFileBitsEx(mf, 0, nullptr));
        GetMetaFileBitsEx(mf, static_cast<UINT>(body.size()), body.data());
        std::vector<uint8_t> head = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, kSize & 0xFF, kSize >> 8,
                                     kSize & 0xFF, kSize >> 8, 96, 0, 0, 0, 0, 0};
        uint16_t sum = 0;
        // The checksum is the XOR of the header's ten 16-bit words, low byte first; appended, it
        // brings the header to 22 bytes.
        for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(head[i] | head[i + 1] << 8);
        head.push_back(static_cast<uint8_t>(sum)), head.push_back(static_cast<uint8_t>(sum >> 8));
        char tmpl[] = "/tmp/yxmetabenchXXXXXX";
        const int fd = mkstemp(tmpl);
        path = tmpl;
        if (fd >= 0) {
            (void)!write(fd, head.data(), head.size());
            (void)!write(fd, body.data(), body.size());
            close(fd);
        }
    }
    ~Fixture() {
        DeleteMetaFile(mf);
        std::remove(path.c_str());
        std::remove((path + ".png").c_str());
    }
};

Fixture &Fx() {
    static Fixture f;
    return f;
}

void BM_PlayWmf(benchmark::State &state) {
    Fixture &f = Fx();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kSize, bi.bmiHeader.biHeight = -kSize, bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
    void *bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, G(bm));
    for (auto _ : state) {
        PatBlt(dc, 0, 0, kSize, kSize, WHITENESS);
        SetMapMode(dc, MM_ANISOTROPIC);
        // The viewport extent counts only in a scalable mode, so the mode is set first. With the
        // recording's window extent of 2000, one unit becomes one pixel.
        SetViewportExtEx(dc, kSize, kSize, nullptr);
        PlayMetaFile(dc, f.mf);
    }
    state.counters["records"] = f.records;
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(G(bm));
    DeleteDC(dc);
}
BENCHMARK(BM_PlayWmf)->Unit(benchmark::kMillisecond)->Iterations(1);

// libwmf's GD renderer over the same file, as one timed process run.
void BM_Wmf2gd(benchmark::State &state) {
    Fixture &f = Fx();
    const std::string cmd = "wmf2gd --maxwidth=" + std::to_string(kSize) + " --maxheight=" + std::to_string(kSize) +
                            " -o '" + f.path + ".png' '" + f.path + "' 2>/dev/null";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = std::system(cmd.c_str());
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (rc != 0) state.SkipWithError("wmf2gd failed (libwmf-bin)");
    }
}
BENCHMARK(BM_Wmf2gd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
