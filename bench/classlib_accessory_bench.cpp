// The accessory classes beside what they wrap: YBarCode::Read of ten Code
// 128 codes on an A4 page at 300 dpi (2480 x 3508) next to zbarimg reading
// the same page as a PPM (a whole process, as a script would run it); and
// YBitmapRgn::SetRgnPolygon of a 1,000-point polygon plus GetRgnArea next
// to the same two display calls made directly.
#include <benchmark/benchmark.h>

#include "bench_zbar.h"

#include <yx/yxclasslib.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Times barcode reading and polygon regions, each through a class and through its peer, over two
// shared fixtures. Page draws ten codes into a bitmap and writes the same pixels to a PPM, so both
// readers get one picture; Polygon gives both region benchmarks the same points and bitmap. The
// accessors build each fixture on first use, before the timed loops start, which keeps the setup
// out of the figures.
constexpr unsigned long kLibraries = YL_KERNEL | YL_DISPLAY | YL_BARCODE;

// The first member of each fixture, so the libraries are loaded before the bitmap is created and
// unloaded only after the members below it are destroyed.
struct Loaded {
    Loaded() { YBase::LoadLibraries(kLibraries); }
    ~Loaded() { YBase::UnloadLibraries(kLibraries); }
};

struct Page {
    Loaded libraries;
    YBitmapBase bitmap;
    YBarCode codes;
    std::string ppm;
    Page() {
        bitmap.Create(2480, 3508, 24, ORDER_RGB, nullptr, TOP_LEFT, ALLOC_MAPPED, nullptr, 0);
        _pY_FillBitmap(bitmap.GetHandle(), 0xFFFFFF);
        codes.SetBitmap(&bitmap);
        for (int i = 0; i < 10; ++i) {
            std::string text = "CLASS-CODE-" + std::to_string(i);
            BARCODEDATA d{};
            d.ulType = BARCODE_1D_CODE_128;
            // Two columns of five: i = 7 falls in column 1, row 3 and gives left 1300, top 2100,
            // right 2200, bottom 2400. The last row ends at 3050, inside the page.
            d.rcBarCodeRect = RECT{200 + (i % 2) * 1100, 150 + (i / 2) * 650, 1100 + (i % 2) * 1100, 450 + (i / 2) * 650};
            d.nSizeofBarCodeData = int32_t(text.size());
            d.pszBarCodeData = text.data();
            BARCODECOLOR color{0, 0xFFFFFF};
            codes.Write(&d, 0, &color, nullptr, nullptr, nullptr);
        }
        tagBarCodeReadOpt o{};
        o.ulSearchType = BARCODE_1D_CODE_128;
        o.nMaxCount = 10;
        o.bWholeBitmap = 1;
        o.Color = BARCODECOLOR{0, 0xFFFFFF};
        codes.SetReadOptions(&o);
        char name[] = "/tmp/yxclbarbench-XXXXXX";
        const int fd = mkstemp(name);
        // mkstemp replaces the X characters inside the array, so the path is copied only after the
        // call.
        ppm = name;
        FILE *f = fdopen(fd, "wb");
        std::fprintf(f, "P6\n%d %d\n255\n", bitmap.GetWidth(), bitmap.GetHeight());
        std::vector<unsigned char> row(size_t(bitmap.GetWidth()) * 3);
        for (int y = 0; y < bitmap.GetHeight(); ++y) {
            for (int x = 0; x < bitmap.GetWidth(); ++x) {
                const unsigned long c = bitmap.GetPixelColor(y, x);
                // The low byte goes first because P6 stores red, green, blue: 0x336699 becomes the
                // bytes 99, 66, 33 in hex.
                row[size_t(x) * 3] = uint8_t(c), row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(c >> 16);
            }
            std::fwrite(row.data(), 1, row.size(), f);
        }
        std::fclose(f);
    }
    ~Page() { std::remove(ppm.c_str()); }
};

Page &ThePage() {
    static Page page;
    return page;
}

void BM_YBarCodeRead(benchmark::State &state) {
    Page &page = ThePage();
    BARCODE1D linear{};
    for (auto _ : state)
        if (page.codes.Read(YBARCODE_READ_LINEAR, &linear, nullptr) != 10) state.SkipWithError("not ten codes");
}
BENCHMARK(BM_YBarCodeRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Zbarimg(benchmark::State &state) { bench_zbar::ReadWithZbarimg(state, ThePage().ppm, 10); }
BENCHMARK(BM_Zbarimg)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1,000-point star over a 2000 x 2000 picture.
struct Polygon {
    Loaded libraries;
    YBitmapBase bitmap;
    std::vector<POINT> points;
    Polygon() {
        bitmap.Create(2000, 2000, 24, ORDER_RGB, nullptr, TOP_LEFT, ALLOC_MAPPED, nullptr, 0);
        for (int i = 0; i < 1000; ++i) {
            // Odd points lie near radius 950 and even ones near 500, with a ripple of up to 30
            // either way. Coordinates therefore stay within 20 to 1980, inside the picture; point
            // 0 is (1500, 1000).
            const double a = 2 * M_PI * i / 1000, r = (i % 2 ? 950 : 500) + 30 * std::sin(7 * a);
            points.push_back(POINT{LONG(1000 + r * std::cos(a)), LONG(1000 + r * std::sin(a))});
        }
    }
};

Polygon &ThePolygon() {
    static Polygon p;
    return p;
}

void BM_YBitmapRgnPolygonArea(benchmark::State &state) {
    Polygon &p = ThePolygon();
    YBitmapRgn rgn(&p.bitmap, Y_RGN_SET);
    unsigned long area = 0;
    for (auto _ : state) {
        rgn.SetRgnPolygon(p.points.data(), UINT(p.points.size()), 1);
        rgn.GetRgnArea(&area);
        benchmark::DoNotOptimize(area);
    }
    if (area == 0) state.SkipWithError("no area");
}
BENCHMARK(BM_YBitmapRgnPolygonArea)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DisplayPolygonArea(benchmark::State &state) {
    Polygon &p = ThePolygon();
    RGNXFORM identity{0, 1, 1, 1, 1, 0, 0};
    int area = 0;
    for (auto _ : state) {
        _pY_SetBitmapRgnPolygon(p.bitmap.GetHandle(), &identity, p.points.data(), int(p.points.size()), 1, Y_RGN_SET);
        _pY_GetBitmapRgnArea(p.bitmap.GetHandle(), &area);
        benchmark::DoNotOptimize(area);
    }
    // Tested after the loop, so the check adds nothing to the timed calls.
    if (area == 0) state.SkipWithError("no area");
}
BENCHMARK(BM_DisplayPolygonArea)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
