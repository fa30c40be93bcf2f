// Reading ten Code 128 codes from an A4 page at 300 dpi (2480 x 3508) in
// process, next to zbarimg reading the same page as a PPM (a whole process,
// as a script would run it).
#include <benchmark/benchmark.h>

#include "bench_zbar.h"

#include <yx/yxbarcode.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The page exists twice: as a bitmap for the reader in process, and as a temporary PPM file with
// the same pixels for zbarimg. The destructor removes both.
struct Page {
    struct_YORL_Bitmap bitmap{};
    std::string ppm;
    Page() {
        Y_CreateBitmap(&bitmap, 1, 2480, 3508, 24, 0, nullptr, 2, nullptr, 0);
        Y_FillBitmap(&bitmap, 0xFFFFFF);
        for (int i = 0; i < 10; ++i) {
            std::string text = "PAGE-CODE-" + std::to_string(i);
            BARCODEDATA d{};
            d.ulType = BARCODE_1D_CODE_128;
            // Two columns 1100 apart and five rows 650 apart, each code 900 x 300. Code 9 spans
            // 1300 to 2200 across and 2750 to 3050 down, inside the page.
            d.rcBarCodeRect = RECT{200 + (i % 2) * 1100, 150 + (i / 2) * 650, 1100 + (i % 2) * 1100, 450 + (i / 2) * 650};
            d.nSizeofBarCodeData = int32_t(text.size());
            d.pszBarCodeData = text.data();
            BARCODECOLOR color{0, 0xFFFFFF};
            Y_BarCodeWrite(&bitmap, &d, &color, 0, nullptr, nullptr, nullptr);
        }
        // mkstemp writes the final name into this array, so it has to be writable and cannot be a
        // string literal pointer.
        char name[] = "/tmp/yxbarbench-XXXXXX";
        const int fd = mkstemp(name);
        ppm = name;
        FILE *f = fdopen(fd, "wb");
        std::fprintf(f, "P6\n%d %d\n255\n", bitmap.nWidth, bitmap.nHeight);
        for (int y = 0; y < bitmap.nHeight; ++y)
            for (int x = 0; x < bitmap.nWidth; ++x) {
                // The row comes before the column in this call.
                const uint32_t c = Y_GetPixelColor(&bitmap, y, x);
                // The low byte is written first because a PPM pixel starts with red.
                const unsigned char px[3] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
                std::fwrite(px, 1, 3, f);
            }
        // Flushes the buffered pixels and closes the descriptor from mkstemp as well, so the file
        // is complete before zbarimg opens it.
        std::fclose(f);
    }
    ~Page() {
        std::remove(ppm.c_str());
        Y_FreeBitmap(&bitmap);
    }
};

Page &ThePage() {
    static Page page;
    return page;
}

void BM_Read(benchmark::State &state) {
    Page &page = ThePage();
    BARCODE1D linear{};
    BARCODEREADPDF pdf{};
    BARCODECOLOR color{0, 0xFFFFFF};
    for (auto _ : state) {
        BARCODEDATA *result = nullptr;
        const int s = Y_BarCodeRead(&page.bitmap, nullptr, BARCODE_1D_CODE_128, 0, 0, 10, &linear, &pdf, &color, &result);
        // The status is checked first, so the result is not looked at after a failed read. The
        // first entry carries the total count.
        if (s != 1 || result[0].nTotalCount != 10) state.SkipWithError("not ten codes");
        Y_BarCodeFree(&result);
    }
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Zbarimg(benchmark::State &state) { bench_zbar::ReadWithZbarimg(state, ThePage().ppm, 10); }
BENCHMARK(BM_Zbarimg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
