// A 300-dpi colour page of libsane's test device by TWAIN memory transfer
// (the stand-in source manager's "SANE test"), beside scanimage of the same
// page to /dev/null, in one run. Target: at least 0.8 times scanimage's rate.
#include <benchmark/benchmark.h>
#include <yx/yxtwain.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Setup {
    std::string root;
    Setup() {
        char tmpl[] = "/tmp/yxtwainbenchXXXXXX";
        root = mkdtemp(tmpl) ? tmpl : "";
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string dir(exe, n > 0 ? static_cast<size_t>(n) : 0);
        dir = dir.substr(0, dir.rfind('/'));
        mkdir((root + "/windows").c_str(), 0700);
        mkdir((root + "/sane").c_str(), 0700);
        if (symlink((dir + "/TWAIN_32.DLL").c_str(), (root + "/windows/TWAIN_32.DLL").c_str()) != 0) root.clear();
        std::ofstream(root + "/sane/dll.conf") << "test\n";
        setenv("YX_WINDOWS_DIR", (root + "/windows").c_str(), 1);
        setenv("SANE_CONFIG_DIR", (root + "/sane").c_str(), 1);
    }
    ~Setup() {
        if (!root.empty()) (void)std::system(("rm -rf '" + root + "'").c_str());
    }
};
Setup &Once() {
    static Setup s;
    return s;
}

void BM_TwainMemoryTransfer(benchmark::State &state) {
    Once();
    tagTWAINPROPERTIES p;
    Y_TwainSetProps(nullptr, nullptr, 0);
    Y_TwainGetProps(&p);
    std::strcpy(p.szSourceName, "SANE test");
    p.nPixelType = 2;
    p.nBits = 8;
    p.nRes = 300;
    Y_TwainSetProps(nullptr, &p, TWAIN_QUICK_UPDATE);
    for (auto _ : state) {
        struct_YORL_Bitmap bm{};
        if (Y_TwainAcquireExt(nullptr, &bm, 0, nullptr, nullptr) != 1) state.SkipWithError("acquisition failed");
        Y_FreeBitmap(&bm);
    }
    Y_TwainCloseSession(nullptr);
}
BENCHMARK(BM_TwainMemoryTransfer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scanimage(benchmark::State &state) {
    Once();
    for (auto _ : state) {
        if (std::system("scanimage -d test --mode Color --depth 8 --resolution 300 --test-picture 'Color pattern' "
                        "--format=pnm > /dev/null") != 0)
            state.SkipWithError("scanimage failed");
    }
}
BENCHMARK(BM_Scanimage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
