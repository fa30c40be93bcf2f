// The main control's loads: Load of a 6000 x 4000 baseline JPEG through the
// control (the call returns after its Change event) beside djpeg decoding the
// same file, in the same run; and the same file handed to FeedLoad in 64 KiB
// pieces beside Load, also the two in turn.
#include <benchmark/benchmark.h>
#include <yx/yxcomctl.h>
#include <yx/yxkernel.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include "bench_control.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kW = 6000, kH = 4000;


struct Control {
    std::string dir, jpeg, data;
    bench_control::ControlLibrary lib;
    std::unique_ptr<YxComTestHost> host;
    BSTR name = nullptr;

    Control() {
        dir = bench_control::PrivateRegistry("yxocxloadbench");
        YxTestSetScreen(32, 1920, 1200, nullptr, 0);
        // a photograph-like picture: smooth ramps with texture
        const std::string ppm = dir + "/big.ppm";
        {
            std::ofstream f(ppm, std::ios::binary);
            f << "P6\n" << kW << " " << kH << "\n255\n";
            std::vector<char> row(size_t(kW) * 3);
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    row[3 * size_t(x)] = static_cast<char>((x / 24 + y / 16) & 0xFF);
                    row[3 * size_t(x) + 1] = static_cast<char>(((x * y) >> 10) & 0xFF);
                    row[3 * size_t(x) + 2] = static_cast<char>((x ^ y) & 0x3F);
                }
                f.write(row.data(), static_cast<std::streamsize>(row.size()));
            }
        }
        jpeg = dir + "/big.jpg";
        if (std::system(("cjpeg -quality 90 -outfile " + jpeg + " " + ppm).c_str()) != 0) std::abort();
        std::remove(ppm.c_str());
        std::ifstream in(jpeg, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        data = s.str();
        lib = bench_control::LoadControl();
        host = std::make_unique<YxComTestHost>();
        if (FAILED(host->Create(u"Yorl.YorlCtrl.121", "YorlLoadBench", 640, 480))) std::abort();
        std::u16string w(jpeg.begin(), jpeg.end());
        name = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    }
    SHORT Call(const OLECHAR *member, std::initializer_list<VARIANT> args) {
        VARIANT r;
        VariantInit(&r);
        if (FAILED(host->Call(member, args, &r))) return -1;
        return r.iVal;
    }
    SHORT Load() {
        VARIANT n;
        VariantInit(&n);
        n.vt = VT_BSTR;
        n.bstrVal = name;
        return Call(u"Load", {n, I2(0), I4(1), I4(1)});
    }
};

Control &TheControl() {
    static Control *c = new Control; // kept for the process: the host's window outlives the benchmarks
    return *c;
}

void BM_ControlLoadJpeg(benchmark::State &state) {
    Control &c = TheControl();
    for (auto _ : state)
        if (c.Load() != 0) state.SkipWithError("Load failed");
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_ControlLoadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_DjpegSameFile(benchmark::State &state) {
    Control &c = TheControl();
    const std::string cmd = "djpeg -outfile /dev/null " + c.jpeg;
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("djpeg failed");
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_DjpegSameFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The file in 64 KiB pieces as a script hands them over, made before timing.
struct Pieces {
    std::vector<VARIANT> v;
    explicit Pieces(const std::string &data) {
        for (size_t at = 0; at < data.size(); at += 65536) {
            const size_t n = std::min<size_t>(65536, data.size() - at);
            SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(n));
            void *p = nullptr;
            SafeArrayAccessData(sa, &p);
            std::memcpy(p, data.data() + at, n);
            SafeArrayUnaccessData(sa);
            VARIANT e;
            VariantInit(&e);
            e.vt = VT_ARRAY | VT_UI1;
            e.parray = sa;
            v.push_back(e);
        }
    }
    ~Pieces() {
        for (VARIANT &e : v) VariantClear(&e);
    }
    SHORT Feed(Control &c) {
        SHORT code = c.Call(u"StartFeedLoad", {I2(0), I4(1), I4(1)});
        for (size_t i = 0; i < v.size() && code == 0; ++i) code = c.Call(u"FeedLoad", {v[i], I4(65536)});
        if (code == 0) code = c.Call(u"StopFeedLoad", {});
        return code;
    }
};

void BM_ControlFeedLoad64K(benchmark::State &state) {
    Control &c = TheControl();
    Pieces pieces(c.data);
    for (auto _ : state)
        if (pieces.Feed(c) != 0) state.SkipWithError("FeedLoad failed");
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_ControlFeedLoad64K)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The two in turn, a Load then a feed each iteration, so that a machine
// whose speed drifts over seconds slows both alike; the counters give each
// one's mean and FeedLoad's speed as a share of Load's.
void BM_LoadThenFeedInTurn(benchmark::State &state) {
    Control &c = TheControl();
    Pieces pieces(c.data);
    double load = 0, feed = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (c.Load() != 0) state.SkipWithError("Load failed");
        const auto t1 = std::chrono::steady_clock::now();
        if (pieces.Feed(c) != 0) state.SkipWithError("FeedLoad failed");
        const auto t2 = std::chrono::steady_clock::now();
        load += std::chrono::duration<double>(t1 - t0).count();
        feed += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load / n * 1e3;
    state.counters["feed_ms"] = feed / n * 1e3;
    state.counters["feed_speed_of_load"] = feed > 0 ? load / feed : 0;
}
BENCHMARK(BM_LoadThenFeedInTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6);

} // namespace
