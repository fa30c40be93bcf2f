// Group 4 decode of an A4 text page at 300 dpi (2480 x 3508, made with
// pbmtext and netpbm, coded by tiffcp -c g4 as one strip), single thread:
// the fax codec to the compressed-row form and to packed rows, next to
// libtiff decoding the same strip (TIFFReadEncodedStrip). Also the G4 and
// G3 encoders on the same page.
#include "fax_codec.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef YX_HAVE_LIBTIFF
#include <tiffio.h>
#endif

namespace {

// What the benchmarks share: the G4 strip goes to the decoders, the packed rows go to the encoders
// and serve as the expected decode result. `ok` turns true only after every step of making the
// page has passed, so each benchmark tests it before it touches the vectors.
struct Page {
    std::string dir, tif;
    int w = 2480, h = 3508;
    std::vector<uint8_t> strip;  // the G4 strip
    std::vector<uint8_t> pixels; // the page as packed rows
    bool ok = false;
};

// Reads n bytes at o with the lowest byte first: bytes 10 01 (hex) give 0x01, then 0x0110. A byte
// past the end counts as 0, so a bad offset in a short file gives zeros instead of an overrun.
uint32_t Le(const std::vector<uint8_t> &b, size_t o, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | (o + i < b.size() ? b[o + i] : 0);
    return v;
}

// The page, made once; its scratch folder goes when the program ends.
struct PageHolder {
    // `dir` is set before the first step that can fail, so the destructor clears the folder after
    // a failed attempt too.
    Page page;
    ~PageHolder() {
        if (!page.dir.empty()) std::system(("rm -rf '" + page.dir + "'").c_str());
    }
};

// The static is initialised on the first call, and its outcome is kept even when it is a failure:
// later benchmarks then skip at once instead of running the shell commands again.
const Page &TextPage() {
    static PageHolder holder{[] {
        Page pg;
        // The process id keeps two runs at the same time from writing into one folder.
        pg.dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/yx_fax_bench_" +
                 std::to_string(getpid());
        pg.tif = pg.dir + "/page.tif";
        // Padding and then cutting to 2480 x 3508 gives that size however large the rendered text
        // came out. `-r 3508` puts all rows in one strip, which is why a single offset and a
        // single count are enough below.
        std::string cmd = "mkdir -p " + pg.dir + " && cd " + pg.dir +
                          " && for i in $(seq 1 100); do printf 'Line %03d: The quick brown fox jumps over the lazy "
                          "dog; Pack my box with five dozen liquor jugs. 0123456789 Fax\\n' $i; done > page.txt"
                          " && pbmtext < page.txt | pnmscale 3 2>/dev/null | pamditherbw -threshold | pamtopnm"
                          " | pnmpad -white -width 2480 -height 3508 | pamcut -width 2480 -height 3508 > page.pbm"
                          " && pnmtotiff -miniswhite page.pbm > plain.tif 2>/dev/null && tiffcp -c g4 -r 3508 plain.tif page.tif";
        if (std::system(cmd.c_str()) != 0) return pg;
        std::ifstream f(pg.tif, std::ios::binary);
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), {});
        // 'I' marks a little-endian TIFF, the only byte order Le reads. The 8 bytes are the
        // header, whose last four hold the offset of the directory.
        if (b.size() < 8 || b[0] != 'I') return pg;
        const size_t ifd = Le(b, 4, 4);
        uint32_t off = 0, count = 0;
        // A directory is a 2-byte entry count and then 12-byte entries: tag at +0, type at +2,
        // value at +8. Entry 3, for example, starts at ifd + 2 + 36.
        for (uint32_t i = 0, n = Le(b, ifd, 2); i < n; ++i) {
            const size_t e = ifd + 2 + 12 * i;
            // Type 3 is a 16-bit value kept in the first two bytes of the field; anything else is
            // read as 32 bits. With a single strip the offset and the count sit in the entry
            // itself, not in an array elsewhere.
            const uint32_t v = Le(b, e + 2, 2) == 3 ? Le(b, e + 8, 2) : Le(b, e + 8, 4);
            if (Le(b, e, 2) == 273) off = v;
            if (Le(b, e, 2) == 279) count = v;
        }
        // Widening to size_t keeps the sum from wrapping at 32 bits, which could let a bad offset
        // pass.
        if (off + static_cast<size_t>(count) > b.size()) return pg;
        pg.strip.assign(b.begin() + off, b.begin() + off + count);
        std::ifstream pbm(pg.dir + "/page.pbm", std::ios::binary);
        std::vector<uint8_t> pb((std::istreambuf_iterator<char>(pbm)), {});
        // 2480 pixels take 310 bytes a row, so the page is 310 * 3508 = 1,087,480 bytes. They are
        // the tail of the PBM file, so taking the last `bytes` bytes skips the text header without
        // parsing it.
        const size_t bytes = static_cast<size_t>(pg.w + 7) / 8 * pg.h;
        if (pb.size() < bytes) return pg;
        pg.pixels.assign(pb.end() - static_cast<long>(bytes), pb.end());
        pg.ok = true;
        return pg;
    }()};
    return holder.page;
}

yx::fax::CodingParams G4(int w) {
    yx::fax::CodingParams p;
    p.format = FILE_FAX_G4;
    p.width = static_cast<uint32_t>(w);
    return p;
}

// Decodes in portions: each call overwrites `runs` with further rows and its return value is added
// to `done`, until the portions sum to 3508. Passing pg.h - done limits the last call to the rows
// still left.
void BM_FaxG4DecodeRuns(benchmark::State &state) {
    const Page &pg = TextPage();
    if (!pg.ok) return state.SkipWithError("could not make the page");
    std::vector<uint8_t> runs(131000);
    yx::fax::Decoder d;
    for (auto _ : state) {
        // Starting again inside the loop sends each iteration back to the first byte of the strip,
        // while the decoder object itself is reused.
        d.StartMemory(G4(pg.w), pg.strip.data(), pg.strip.size());
        for (int done = 0; done < pg.h;) done += d.DecodeRuns(runs.data(), runs.size(), pg.h - done);
        benchmark::DoNotOptimize(runs.data());
    }
    // Items are rows, so the rate reads as rows per second in every benchmark of this file.
    state.SetItemsProcessed(state.iterations() * pg.h);
}
BENCHMARK(BM_FaxG4DecodeRuns)->Unit(benchmark::kMillisecond);

void BM_FaxG4DecodePacked(benchmark::State &state) {
    const Page &pg = TextPage();
    if (!pg.ok) return state.SkipWithError("could not make the page");
    const size_t stride = (pg.w + 7) / 8;
    std::vector<uint8_t> out(stride * pg.h);
    for (auto _ : state) {
        yx::fax::DecodeToPacked(G4(pg.w), pg.strip.data(), pg.strip.size(), out.data(), stride, pg.h);
        benchmark::DoNotOptimize(out.data());
    }
    // Compared after the timed loop, so the check costs nothing in the result. It covers the
    // output of the last iteration and ties the decoder to the PBM's bit order and polarity.
    if (out != pg.pixels) state.SkipWithError("decoded page differs from the source");
    state.SetItemsProcessed(state.iterations() * pg.h);
}
BENCHMARK(BM_FaxG4DecodePacked)->Unit(benchmark::kMillisecond);

#ifdef YX_HAVE_LIBTIFF
void BM_LibtiffG4DecodeStrip(benchmark::State &state) {
    const Page &pg = TextPage();
    if (!pg.ok) return state.SkipWithError("could not make the page");
    // Keeps libtiff's warnings out of the benchmark's output.
    TIFFSetWarningHandler(nullptr);
    TIFF *tif = TIFFOpen(pg.tif.c_str(), "r");
    if (!tif) return state.SkipWithError("libtiff cannot open the page");
    std::vector<uint8_t> out(static_cast<size_t>(TIFFStripSize(tif)));
    for (auto _ : state) {
        TIFFReadEncodedStrip(tif, 0, out.data(), static_cast<tmsize_t>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    TIFFClose(tif);
    state.SetItemsProcessed(state.iterations() * pg.h);
}
BENCHMARK(BM_LibtiffG4DecodeStrip)->Unit(benchmark::kMillisecond);
#endif

// Times one encoder on the packed page; the two wrappers below differ only in the format.
void Encode(benchmark::State &state, int format) {
    const Page &pg = TextPage();
    if (!pg.ok) return state.SkipWithError("could not make the page");
    std::vector<uint8_t> out;
    // clear() keeps the capacity, so once the buffer is large enough the iterations append without
    // allocating.
    out.reserve(1 << 20);
    // The sink appends each block to `out`, which reaches it through the user pointer, and returns
    // n to report that all bytes were taken. The lambda captures nothing, so it can serve as a
    // plain function pointer.
    yx::fax::ByteSink sink{[](void *u, const uint8_t *b, uint32_t n) {
                               auto *v = static_cast<std::vector<uint8_t> *>(u);
                               v->insert(v->end(), b, b + n);
                               return static_cast<int>(n);
                           },
                           &out};
    yx::fax::CodingParams p = G4(pg.w);
    p.format = format;
    for (auto _ : state) {
        out.clear();
        yx::fax::EncodeFromPacked(p, pg.pixels.data(), (pg.w + 7) / 8, pg.h, sink);
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    state.SetItemsProcessed(state.iterations() * pg.h);
}
void BM_FaxG4Encode(benchmark::State &state) { Encode(state, FILE_FAX_G4); }
void BM_FaxG3Encode2D(benchmark::State &state) { Encode(state, FILE_FAX_G3_2D); }
BENCHMARK(BM_FaxG4Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaxG3Encode2D)->Unit(benchmark::kMillisecond);

} // namespace
