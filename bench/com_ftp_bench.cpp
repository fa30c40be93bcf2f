// 256 MiB up and down over loopback FTP (pyftpdlib) through the FTP object
// beside the same internet-helper calls made directly, in one run: the
// object's cost is its conversions and method mapping. On a shared machine
// run it with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true and read the medians.
#include "inet_test_util.h"
#include "yxcomftp.h"

#include <yx/yxinet.h>

#include "bench_transfer.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

using namespace inettest;

namespace {

// 256u << 20 is 268,435,456 bytes. The same constant sizes the generated data and is what Done is
// given, so the two must stay tied.
constexpr size_t kSize = 256u << 20;
const char *kUser = "bench";
const char *kPass = "bench";

// Widens each char to one UTF-16 unit without decoding, so it suits ASCII text only. The caller
// frees the result with SysFreeString.
BSTR Bstr(const std::string &s) {
    std::u16string w(s.begin(), s.end());
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Builds both ends of the transfers, then the object. ok turns true only at the last step, so an
// early return leaves it false and each benchmark skips itself with an error.
struct Setup {
    bool ok = false;
    std::string scratch, ftpRoot, local, source;
    Child ftp;
    IYorlRasterFTP *obj = nullptr;
    Setup() {
        scratch = MakeScratch("ftpbench");
        ftpRoot = scratch + "/ftp";
        local = scratch + "/local";
        mkdir(ftpRoot.c_str(), 0755);
        mkdir(local.c_str(), 0755);
        // Set before the libraries are registered and the ProgID is looked up, so both steps run
        // under the same setting.
        setenv("YX_REGISTRY_DIR", scratch.c_str(), 1);
        source = local + "/source.bin";
        // One random block goes to both sides: source.bin feeds the uploads and served.bin the
        // downloads.
        const std::string data = RandomBytes(kSize, 7);
        WriteAll(source, data);
        WriteAll(ftpRoot + "/served.bin", data);
        if (!ftp.StartAnnounced({kPython, ServersScript(), "ftp", ftpRoot, kUser, kPass})) return;
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        for (const char *so : {YX_COMRASTER_SO, YX_COMFTP_SO}) {
            // RTLD_LOCAL keeps the two libraries' equally named DllRegisterServer apart, and dlsym
            // on the handle picks the right one. The handles stay open because the object's code
            // lives in them.
            void *m = dlopen(so, RTLD_NOW | RTLD_LOCAL);
            if (!m) return;
            reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"))();
        }
        CLSID c;
        if (FAILED(CLSIDFromProgID(u"YorlRasterFTP.YorlRasterFTP", &c))) return;
        ok = SUCCEEDED(CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRasterFTP,
                                        reinterpret_cast<void **>(&obj)));
    }
    ~Setup() {
        // The object goes first, while its server still runs. obj is null when the setup stopped
        // early.
        if (obj) obj->Release();
        ftp.Stop();
        RemoveTree(scratch);
    }
    // Opens a session on the shared object. r starts at -1, so a call that never writes it counts
    // as a failure; 0 is success.
    bool ObjectConnect() {
        BSTR server = Bstr("127.0.0.1"), user = Bstr(kUser), pass = Bstr(kPass);
        SHORT r = -1;
        // The port keeps its 16 bits through the signed parameter: 50000 is passed as -15536.
        obj->InetFtpConnect(server, static_cast<SHORT>(static_cast<uint16_t>(ftp.port)), user, pass, &r);
        SysFreeString(server);
        SysFreeString(user);
        SysFreeString(pass);
        return r == 0;
    }
};

// Built on the first call and shared by the four benchmarks, so the server starts and the large
// files are written once, before any timing loop begins.
Setup &Servers() {
    static Setup s;
    return s;
}

void Settle(benchmark::State &st) { bench_transfer::Settle(st); }
void Done(benchmark::State &st, bool ok) { bench_transfer::Done(st, ok, kSize); }

void BM_FtpSendFile_Direct(benchmark::State &st) {
    Setup &s = Servers();
    if (!s.ok) return st.SkipWithError("setup failed");
    bool ok = true;
    // Once a step fails, ok stays false and the && chain skips the connection and transfer in
    // later passes; h is then null and there is nothing to disconnect. The Y_ calls report success
    // as 1, the object as 0.
    for (auto _ : st) {
        Settle(st);
        HGLOBAL h = nullptr;
        ok = ok && Y_InetFtpConnect("127.0.0.1", s.ftp.port, kUser, kPass, &h) == 1;
        ok = ok && Y_InetFtpSendFile(h, s.source.c_str(), "up-direct.bin", 1) == 1;
        if (h) Y_InetFtpDisConnect(h);
    }
    Done(st, ok);
}

void BM_FtpSendFile_Object(benchmark::State &st) {
    Setup &s = Servers();
    if (!s.ok) return st.SkipWithError("setup failed");
    bool ok = true;
    // The file names are converted once, ahead of the loop, while ObjectConnect converts its three
    // strings anew in each pass.
    BSTR local = Bstr(s.source), remote = Bstr("up-object.bin");
    for (auto _ : st) {
        Settle(st);
        SHORT r = -1;
        ok = ok && s.ObjectConnect();
        ok = ok && SUCCEEDED(s.obj->InetFtpSendFile(local, remote, 1, &r)) && r == 0;
        // Reuses r after ok has taken its value, so the disconnect's own code does not affect the
        // result.
        s.obj->InetFtpDisconnect(&r);
    }
    SysFreeString(local);
    SysFreeString(remote);
    Done(st, ok);
}

void BM_FtpGetFile_Direct(benchmark::State &st) {
    Setup &s = Servers();
    if (!s.ok) return st.SkipWithError("setup failed");
    bool ok = true;
    const std::string out = s.local + "/down-direct.bin";
    for (auto _ : st) {
        Settle(st);
        HGLOBAL h = nullptr;
        ok = ok && Y_InetFtpConnect("127.0.0.1", s.ftp.port, kUser, kPass, &h) == 1;
        // Binary mode matters because the payload is random bytes, which a text transfer could
        // alter at line ends.
        ok = ok && Y_InetFtpGetFile(h, "served.bin", out.c_str(), 1, YX_INET_BINARY) == 1;
        if (h) Y_InetFtpDisConnect(h);
    }
    Done(st, ok);
}

void BM_FtpGetFile_Object(benchmark::State &st) {
    Setup &s = Servers();
    if (!s.ok) return st.SkipWithError("setup failed");
    bool ok = true;
    BSTR remote = Bstr("served.bin"), local = Bstr(s.local + "/down-object.bin");
    for (auto _ : st) {
        Settle(st);
        SHORT r = -1;
        ok = ok && s.ObjectConnect();
        ok = ok && SUCCEEDED(s.obj->InetFtpGetFile(remote, local, VARIANT_TRUE, 1, &r)) && r == 0;
        s.obj->InetFtpDisconnect(&r);
    }
    SysFreeString(remote);
    SysFreeString(local);
    Done(st, ok);
}

// Wall time is used because part of the work happens in the server process. Three fixed iterations
// move 768 MiB per run.
#define YX_FTP_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
YX_FTP_BENCH(BM_FtpSendFile_Direct);
YX_FTP_BENCH(BM_FtpSendFile_Object);
YX_FTP_BENCH(BM_FtpGetFile_Direct);
YX_FTP_BENCH(BM_FtpGetFile_Object);

} // namespace
