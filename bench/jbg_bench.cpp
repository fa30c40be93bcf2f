// JBIG: encode and decode of a 2480 x 3508 text page (netpbm's pbmtext,
// enlarged to A4 at 300 dpi) through the engine and through the codec alone,
// with jbigkit's pbmtojbg -q and jbgtopbm on the same page in the same run
// (process start included: compare with the engine rows, which include
// reading and writing the files too). bench/jbg_peers.sh times the tools alone.
#include <yx/yxfile.h>

#include "bench_files.h"
#include "jbg_internal.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The function-local static makes the directory on the first call and keeps its path for the rest
// of the run, so every file name built by P() lands in the same place.
const std::string &Dir() {
    static const std::string d = BenchDir("jbg");
    return d;
}

std::string P(const char *n) { return Dir() + "/" + n; }

// Makes the inputs once per process: the flag is set on the first call and later calls return at
// once. Each benchmark calls it first, since a filter may run any one of them alone. All three
// decode benchmarks read the kit.jbg made here, so they work on the same coded stream.
void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    BenchTextPage(P("page.pbm"));
    std::system(("pbmtojbg -q " + P("page.pbm") + " " + P("kit.jbg")).c_str());
}

// Gives -1 when the file cannot be examined, which would then show up as the "bytes" counter.
long FileSize(const std::string &f) {
    struct stat st;
    return stat(f.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

std::vector<uint8_t> Read(const std::string &f) {
    std::ifstream s(f, std::ios::binary);
    // A file that cannot be opened gives an empty vector; CodecDecode's size check relies on that.
    return {std::istreambuf_iterator<char>(s), {}};
}

// The page's rows as P4 holds them.
std::vector<uint8_t> PageRows(int &w, int &h) {
    std::vector<uint8_t> f = Read(P("page.pbm"));
    w = 2480;
    h = 3508;
    // A row of 2480 pixels packs into 310 bytes, so the raster is 310 * 3508 = 1087480 bytes. It
    // is taken from the end of the file, which avoids parsing the text header in front of it.
    const size_t bytes = static_cast<size_t>((w + 7) / 8) * h;
    return std::vector<uint8_t>(f.end() - static_cast<long>(bytes), f.end());
}

void EngineEncode(benchmark::State &state) {
    Prepare();
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    // Loaded once outside the timed loop, so only the save is measured.
    if (Y_LoadBitmap(P("page.pbm").c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr) != YX_OK) {
        state.SkipWithError("page");
        return;
    }
    for (auto _ : state)
        if (Y_SaveBitmap(P("ours.jbg").c_str(), &bmp, FILE_JBIG, 1, 0, nullptr) != YX_OK) state.SkipWithError("save");
    Y_FreeBitmap(&bmp);
    state.counters["bytes"] = static_cast<double>(FileSize(P("ours.jbg")));
}

void EngineDecode(benchmark::State &state) {
    Prepare();
    for (auto _ : state) {
        // A fresh bitmap per iteration puts its set-up and release inside the measured time; it is
        // freed after a failed load too.
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        if (Y_LoadBitmap(P("kit.jbg").c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr) != YX_OK)
            state.SkipWithError("load");
        Y_FreeBitmap(&bmp);
    }
}

// Hands the encoder pointers straight into the page buffer without copying, so that buffer must
// outlive the Encode call.
struct MemRows : yx::jbg::RowSource {
    const uint8_t *p;
    uint32_t bpl;
    int Row(uint32_t r, const uint8_t *&row) override {
        row = p + static_cast<size_t>(r) * bpl;
        return 1;
    }
};

void CodecEncode(benchmark::State &state) {
    Prepare();
    int w = 0, h = 0;
    const std::vector<uint8_t> rows = PageRows(w, h);
    std::vector<uint8_t> out(4 << 20);
    uint32_t coded = 0;
    for (auto _ : state) {
        // Encoder, settings and sink are built anew for each page, so their set-up counts towards
        // the time; the output buffer is reused.
        yx::jbg::JbigEncoder enc;
        yx::jbg::EncodeSettings es;
        es.width = static_cast<uint32_t>(w);
        es.height = static_cast<uint32_t>(h);
        es.bBuffer = true;
        enc.Setup(es);
        yx::jbg::JbigSink sink;
        sink.OpenMemory(out.data(), static_cast<uint32_t>(out.size()));
        MemRows src;
        src.p = rows.data();
        src.bpl = static_cast<uint32_t>((w + 7) / 8);
        if (enc.Encode(src, sink) != 1) state.SkipWithError("encode");
        sink.Close();
        coded = sink.uCopied;
    }
    // The 20 stands for the JBIG header, which CodecDecode also splits off, so the figure compares
    // with the whole-file sizes of the other encoders.
    state.counters["bytes"] = coded + 20.0;
}

void CodecDecode(benchmark::State &state) {
    Prepare();
    const std::vector<uint8_t> f = Read(P("kit.jbg"));
    struct Sink : yx::jbg::RowSink {
        uint32_t sum = 0;
        int Row(const uint8_t *row, uint32_t, uint32_t, uint32_t, bool, bool) override {
            // Touching one byte of each row gives the decode a result to keep alive without the
            // cost of storing the page.
            sum += row[0];
            return 1;
        }
    };
    for (auto _ : state) {
        yx::jbg::JbigDecoder dec;
        // The size test must come first: it guards the header read in Setup and keeps the unsigned
        // f.size() - 20 below from wrapping.
        if (f.size() < 20 || dec.Setup(f.data(), 0, 0, 0, false) != 1) {
            state.SkipWithError("setup");
            break;
        }
        Sink s;
        if (dec.Feed(f.data() + 20, f.size() - 20, s) != 1) state.SkipWithError("decode");
        benchmark::DoNotOptimize(s.sum);
    }
}

void KitEncode(benchmark::State &state) {
    Prepare();
    // Writes to a separate file, leaving the kit.jbg that the decoders read untouched.
    const std::string cmd = "pbmtojbg -q " + P("page.pbm") + " " + P("kit2.jbg");
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("pbmtojbg");
    state.counters["bytes"] = static_cast<double>(FileSize(P("kit2.jbg")));
}

void KitDecode(benchmark::State &state) {
    Prepare();
    const std::string cmd = "jbgtopbm " + P("kit.jbg") + " " + P("kit.pbm");
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("jbgtopbm");
}

} // namespace

BENCHMARK(EngineEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(KitEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(KitDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(CodecEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(CodecDecode)->Unit(benchmark::kMillisecond);
