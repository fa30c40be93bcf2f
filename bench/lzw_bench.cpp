// TIFF LZW decode of a 24-bit 4000 x 3000 picture (ImageMagick's plasma,
// blurred; tiffcp -c lzw, one row a strip as tiffcp writes it): our decoder
// over every strip next to libtiff decoding the same strips
// (TIFFReadEncodedStrip) in the same run, single thread. Both rows check the
// decoded picture against the uncompressed source. Without libtiff there
// is nothing to compare with, and no rows.
#include "tif_load.h"

#include "bench_files.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#ifdef YX_HAVE_LIBTIFF
#include <tiffio.h>

namespace {

// Strip i of the coded data decodes to the stripBytes bytes at pixels + i * stripBytes; both
// benchmarks use this to place their output. The contents count only when ok is true.
struct Picture {
    std::string path;
    std::vector<std::vector<uint8_t>> strips; // coded
    std::vector<uint8_t> pixels;              // the source, row after row
    size_t stripBytes = 0;
    bool ok = false;
};

// Built by the first caller and shared by both benchmarks. A failure is kept as well: later calls
// get the same picture with ok still false.
const Picture &Smooth() {
    static const Picture pic = [] {
        Picture p;
        const std::string d = BenchTmpfsDir("lzw");
        p.path = d + "/lzw.tif";
        // A non-empty lzw.tif from an earlier run is reused. Otherwise the && chain stops at the
        // first failing tool. plain.tif is made from lzw.tif, because the loop below pairs the
        // strips of the two files by index.
        if (!BenchRun("test -s '" + p.path + "' || (cd '" + d +
                      "' && convert -seed 7 -size 4000x3000 plasma:fractal -blur 0x1 -depth 8 smooth.ppm"
                      " && pnmtotiff smooth.ppm > rgb.tif && tiffcp -c lzw rgb.tif lzw.tif"
                      " && tiffcp -c none lzw.tif plain.tif && rm -f rgb.tif smooth.ppm)"))
            return p;
        TIFFSetWarningHandler(nullptr);
        TIFF *t = TIFFOpen(p.path.c_str(), "r");
        TIFF *plain = TIFFOpen((d + "/plain.tif").c_str(), "r");
        if (!t || !plain) {
            // Either open may have failed alone, so only the handle that exists is closed.
            if (t) TIFFClose(t);
            if (plain) TIFFClose(plain);
            return p;
        }
        // This is the decoded size: with one row a strip, 4000 * 3 = 12000 bytes, and 3000 strips
        // make 36000000 bytes of pixels.
        p.stripBytes = static_cast<size_t>(TIFFStripSize(t));
        const uint32_t n = TIFFNumberOfStrips(t);
        p.strips.resize(n);
        p.pixels.resize(p.stripBytes * n);
        bool good = true;
        for (uint32_t i = 0; i < n && good; ++i) {
            p.strips[i].resize(static_cast<size_t>(TIFFRawStripSize(t, i)));
            // The raw read keeps the strip LZW-coded for our decoder, while the read from the
            // uncompressed file gives the expected pixels. The first failure ends the loop and
            // leaves ok false.
            good = TIFFReadRawStrip(t, i, p.strips[i].data(), static_cast<tmsize_t>(p.strips[i].size())) > 0 &&
                   TIFFReadEncodedStrip(plain, i, p.pixels.data() + i * p.stripBytes,
                                        static_cast<tmsize_t>(p.stripBytes)) > 0;
        }
        TIFFClose(t);
        TIFFClose(plain);
        p.ok = good;
        return p;
    }();
    return pic;
}

void BM_LzwDecodeStrips(benchmark::State &state) {
    const Picture &p = Smooth();
    if (!p.ok) return state.SkipWithError("could not make the picture");
    std::vector<uint8_t> out(p.pixels.size());
    // One decoder serves all strips; Start points it at the next strip before each Decode. The
    // coded bytes are already in memory, so no file access is timed.
    yx::tif::LzwDecoder dec;
    for (auto _ : state) {
        for (size_t i = 0; i < p.strips.size(); ++i) {
            dec.Start(p.strips[i].data(), p.strips[i].size());
            dec.Decode(out.data() + i * p.stripBytes, p.stripBytes);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Compared after the loop, outside the timing; the buffer then holds what the last iteration
    // left.
    if (out != p.pixels) state.SkipWithError("decoded picture differs from the source");
    // Counts decoded bytes, not coded ones, in both benchmarks, so their rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_LzwDecodeStrips)->Unit(benchmark::kMillisecond);

void BM_LibtiffLzwDecodeStrips(benchmark::State &state) {
    const Picture &p = Smooth();
    if (!p.ok) return state.SkipWithError("could not make the picture");
    // Opened once outside the timing, but the coded strips are still fetched through this handle
    // within the loop, unlike in our row.
    TIFF *t = TIFFOpen(p.path.c_str(), "r");
    if (!t) return state.SkipWithError("libtiff cannot open the picture");
    std::vector<uint8_t> out(p.pixels.size());
    for (auto _ : state) {
        for (size_t i = 0; i < p.strips.size(); ++i)
            TIFFReadEncodedStrip(t, static_cast<uint32_t>(i), out.data() + i * p.stripBytes,
                                 static_cast<tmsize_t>(p.stripBytes));
        benchmark::DoNotOptimize(out.data());
    }
    TIFFClose(t);
    if (out != p.pixels) state.SkipWithError("libtiff's picture differs from the source");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_LibtiffLzwDecodeStrips)->Unit(benchmark::kMillisecond);

} // namespace
#endif
