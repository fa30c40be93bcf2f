// 256 MiB over loopback: uploaded and downloaded by FTP (pyftpdlib) and
// downloaded by HTTP (nginx), through yxinet and through the curl command,
// against the same servers and files in one run. Both FTP clients use an
// active data connection (yxinet connects without the passive flag; curl is
// given -P -), both write downloads to a file on the same disk; the HTTP
// download is read into memory by yxinet and written to /dev/null by curl.
// The file system is synced before every transfer, outside the timing. On a
// shared machine run it with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true and read the medians.
#include "inet_test_util.h"

#include <yx/yxinet.h>

#include "bench_transfer.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace inettest;

namespace {

// Times 256 MiB transfers over FTP and HTTP, once through the yxinet calls and once by running
// curl. Servers starts both servers and writes the payload on first use, and the benchmarks share
// that one Setup, skipping themselves if it is not ok. Each iteration calls Settle, then makes a
// complete transfer with its own connection, and a single flag gathers failures for Done to
// receive after the loop.
constexpr size_t kSize = 256u << 20;
const char *kUser = "bench";
const char *kPass = "bench";

// ok turns true only after both servers have started and the payload is in place, so an early
// return from the constructor leaves it false. The destructor runs in that case too and stops both
// children.
struct Setup {
    bool ok = false;
    std::string scratch, ftpRoot, local, source;
    Child ftp;
    Nginx nginx;
    Setup() {
        scratch = MakeScratch("bench");
        ftpRoot = scratch + "/ftp";
        local = scratch + "/local";
        mkdir(ftpRoot.c_str(), 0755);
        mkdir(local.c_str(), 0755);
        mkdir((scratch + "/nginx").c_str(), 0755);
        source = local + "/source.bin";
        // The same bytes go to the upload source and to both served files, so the transfers carry
        // equal data in either direction.
        std::string data = RandomBytes(kSize, 42);
        WriteAll(source, data);
        WriteAll(ftpRoot + "/served.bin", data);
        if (!ftp.StartAnnounced({kPython, ServersScript(), "ftp", ftpRoot, kUser, kPass})) return;
        if (!nginx.Start(scratch + "/nginx", kUser, kPass)) return;
        // Written only once Start has succeeded, and before ok is set, so no benchmark asks for
        // the file before it is there.
        WriteAll(nginx.Www() + "/served.bin", data);
        ok = true;
    }
    ~Setup() {
        // The servers stop before the tree goes, because the FTP root and nginx's directory lie
        // inside scratch.
        ftp.Stop();
        nginx.child.Stop();
        RemoveTree(scratch);
    }
    std::string FtpUrl(const std::string &name) const {
        return "ftp://127.0.0.1:" + std::to_string(ftp.port) + "/" + name;
    }
};

Setup &Servers() {
    // Built on the first call and destroyed at program exit. A failed start is not tried again:
    // later benchmarks see the same ok and skip.
    static Setup s;
    return s;
}

void Settle(benchmark::State &st) { bench_transfer::Settle(st); }
void Done(benchmark::State &st, bool ok) { bench_transfer::Done(st, ok, kSize); }

void BM_FtpUpload_Yxinet(benchmark::State &st) {
    Setup &s = Servers();
    if (!s.ok) return st.SkipWithError("servers did not start");
    bool ok = true;
    for (auto _ : st) {
        Settle(st);
        HGLOBAL h = nullptr;
        // Connecting and disconnecting are timed with the transfer, because a curl run also logs
        // in anew each time. After a failure the && chain skips all further calls while the loop
        // runs out its iterations.
        ok = ok && Y_InetFtpConnect("127.0.0.1", s.ftp.port, kUser, kPass, &h) == 1;
        ok = ok && Y_InetFtpSendFile(h, s.source.c_str(), "up-yxinet.bin", 1) == 1;
        // Tests h and not ok, so a connection whose transfer failed is still closed.
        if (h) Y_InetFtpDisConnect(h);
    }
    Done(st, ok);
}

void BM_FtpUpload_Curl(benchmark::State &st) {
    Setup &s = Servers();
    if (!s.ok) return st.SkipWithError("servers did not start");
    bool ok = true;
    for (auto _ : st) {
        Settle(st);
        // The time includes starting the curl process. The upload has a different name from
        // yxinet's, so neither client overwrites the other's file.
        ok = ok && RunTool({kCurl, "-s", "-S", "-P", "-", "-u", std::string(kUser) + ":" + kPass, "-T", s.source,
                            s.FtpUrl("up-curl.bin")}) == 0;
    }
    Done(st, ok);
}

void BM_FtpDownload_Yxinet(benchmark::State &st) {
    Setup &s = Servers();
    if (!s.ok) return st.SkipWithError("servers did not start");
    bool ok = true;
    std::string out = s.local + "/down-yxinet.bin";
    for (auto _ : st) {
        Settle(st);
        HGLOBAL h = nullptr;
        ok = ok && Y_InetFtpConnect("127.0.0.1", s.ftp.port, kUser, kPass, &h) == 1;
        ok = ok && Y_InetFtpGetFile(h, "served.bin", out.c_str(), 1, YX_INET_BINARY) == 1;
        if (h) Y_InetFtpDisConnect(h);
    }
    Done(st, ok);
}

void BM_FtpDownload_Curl(benchmark::State &st) {
    Setup &s = Servers();
    if (!s.ok) return st.SkipWithError("servers did not start");
    bool ok = true;
    std::string out = s.local + "/down-curl.bin";
    for (auto _ : st) {
        Settle(st);
        ok = ok && RunTool({kCurl, "-s", "-S", "-P", "-", "-u", std::string(kUser) + ":" + kPass, "-o", out,
                            s.FtpUrl("served.bin")}) == 0;
    }
    Done(st, ok);
}

void BM_HttpDownload_Yxinet(benchmark::State &st) {
    Setup &s = Servers();
    if (!s.ok) return st.SkipWithError("servers did not start");
    bool ok = true;
    // Allocated once outside the loop, so the 1 MiB buffer costs no timed allocation.
    std::vector<char> buf(1 << 20);
    for (auto _ : st) {
        Settle(st);
        HGLOBAL h = nullptr;
        ok = ok && Y_InetHttpConnect("127.0.0.1", s.nginx.port(), nullptr, nullptr, &h) == 1;
        ok = ok && Y_InetHttpOpenRequest(h, YX_INET_GET, "/served.bin", nullptr, nullptr, 0) == 1;
        ok = ok && Y_InetHttpSendRequest(h, nullptr, 0, nullptr, 0) == 1;
        size_t total = 0;
        for (;;) {
            // size carries the capacity in and the byte count out, so it is reset on every pass;
            // otherwise one short read would shrink all later ones.
            uint32_t size = static_cast<uint32_t>(buf.size());
            // ok is tested first, so a failed connect or request never reaches the read. A read
            // error and the end of the body both leave the loop here.
            if (!ok || Y_InetHttpGetResponse(h, buf.data(), &size) != 1 || size == 0) break;
            total += size;
        }
        // Tells the two exits apart: a body cut short by an error does not add up to kSize.
        ok = ok && total == kSize;
        if (h) Y_InetHttpDisconnect(h);
    }
    Done(st, ok);
}

void BM_HttpDownload_Curl(benchmark::State &st) {
    Setup &s = Servers();
    if (!s.ok) return st.SkipWithError("servers did not start");
    bool ok = true;
    std::string url = "http://127.0.0.1:" + std::to_string(s.nginx.port()) + "/served.bin";
    for (auto _ : st) {
        Settle(st);
        ok = ok && RunTool({kCurl, "-s", "-S", "-o", "/dev/null", url}) == 0;
    }
    Done(st, ok);
}

// A fixed count of three keeps a run at 768 MiB per benchmark, where the library would otherwise
// choose the count from the measured time.
#define YX_INET_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
// The two clients of each transfer are registered next to each other, so in plain order they run
// close together in time.
YX_INET_BENCH(BM_FtpUpload_Curl);
YX_INET_BENCH(BM_FtpUpload_Yxinet);
YX_INET_BENCH(BM_FtpDownload_Curl);
YX_INET_BENCH(BM_FtpDownload_Yxinet);
YX_INET_BENCH(BM_HttpDownload_Curl);
YX_INET_BENCH(BM_HttpDownload_Yxinet);

} // namespace
