// Loading a library does no work: every plug-in and library of the build is
// loaded on its own, in a fresh child process that already holds the
// engine's core (platform, kernel, file engine), and the heap in use after
// the load is compared with before. Tables, pictures and per-thread records
// are made on first use, so what is left is the loader's own bookkeeping
// and a few registrations.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <yx/yxdic.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr long kBound = 128 * 1024;
// Libraries that link Mesa, Tesseract or ffmpeg's libraries (whose decoders
// bring glib's type system with them): their own start-up is outside our
// reach. They load only when a drawing is drawn through an engine, an OCR
// document is opened, or media is played or captured (the multimedia and
// video capture controls link the media and capture libraries).
constexpr long kMesaBound = 512 * 1024;
// The annotation library and the class library register their icons as
// module resources at load (a host finds them with LoadIconA), and an icon's
// colour bitmap is made compatible with the screen, which brings the screen's
// 1024 x 768 surface.
constexpr long kScreenBound = kBound + 1024 * 768 * 4;
// The class library also builds its three registers in global memory as it is
// attached: a process's first global block brings the platform's first chunk
// of block records (4096 of them, zeroed, their pages untouched until used).
constexpr long kGlobalChunk = 256 * 1024;

long BoundFor(const std::string &name) {
    for (const char *m : {"libyxwgl.so", "libyxd3drm.so", "libyxvecgl.so", "libyxvecdx.so", "libyxocrengine.so",
                          "yxmedia.so", "yxcapture.so", "libyxcomvideo.so", "libyxcomcapture.so"})
        if (name == m) return kMesaBound;
    // the control starts the annotation engine as it loads
    if (name == "libyxclasslib.so") return kScreenBound + kGlobalChunk;
    // the annotation VCL package loads the engine and the main package, each
    // with its own share, and the main package's dialog component the dialogs
    if (name == "libyxvclannotate_d5.so" || name == "libyxvclannotate_d4.so") return kScreenBound + kBound + 128 * 1024;
    // the VCL packages stand on the main package, whose dialog component
    // links the imaging dialogs and the libraries those bring at load
    if (name.rfind("libyxvcl", 0) == 0 && (name.find("_d5.so") != std::string::npos || name.find("_d4.so") != std::string::npos))
        return kBound + 128 * 1024;
    // the ODBC, OLE DB and annotation servers link the annotation engine
    return name == "libyxannotate.so" || name == "libyxocx.so" || name == "libyxcomodbc.so" ||
                   name == "libyxcomoledb.so" || name == "libyxcomannotate.so"
               ? kScreenBound
               : kBound;
}

long InUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);
}

// The growth of the heap in use across loading the library, measured in a
// child; -1 when it cannot be loaded.
long LoadCost(const fs::path &lib) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const fs::path dir = lib.parent_path();
        for (const char *core : {"libyxplatform.so", "libyxkernel.so", "libyxfile.so"})
            dlopen((dir / core).c_str(), RTLD_NOW | RTLD_GLOBAL);
        const long before = InUse();
        void *h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        const long cost = h ? InUse() - before : -1;
        (void)!write(fds[1], &cost, sizeof cost);
        _exit(0);
    }
    close(fds[1]);
    long cost = -1;
    if (read(fds[0], &cost, sizeof cost) != static_cast<ssize_t>(sizeof cost)) cost = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return cost;
}

TEST(LoadCost, EveryLibraryLoadsWithoutBuildingTables) {
    if (InUse() == 0) GTEST_SKIP() << "the allocator keeps no statistics (a sanitized build)";
    std::vector<fs::path> libs;
    // one name per library: the unversioned link or the plug-in module
    for (const auto &e : fs::directory_iterator(YX_OUT_DIR))
        if (e.path().extension() == ".so") libs.push_back(e.path());
    ASSERT_GT(libs.size(), 10u);
    for (const fs::path &lib : libs) {
        const std::string name = lib.filename().string();
        const long cost = LoadCost(lib);
        if (cost < 0) continue; // a test stand-in that needs a host to load
        EXPECT_LE(cost, BoundFor(name)) << name << " allocates " << cost << " bytes at load";
    }
}

// The tables the DICOM library used to build at load are there on first use.
TEST(LoadCost, DicomTablesAppearOnFirstUse) {
    void *h = dlopen((fs::path(YX_OUT_DIR) / "yxdic.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    using Count = uint32_t (*)();
    auto tags = reinterpret_cast<Count>(dlsym(h, "Y_DicomGetCountTag"));
    auto uids = reinterpret_cast<Count>(dlsym(h, "Y_DicomGetCountUID"));
    auto vrs = reinterpret_cast<Count>(dlsym(h, "Y_DicomGetCountVR"));
    auto modules = reinterpret_cast<uint32_t (*)(uint32_t)>(dlsym(h, "Y_DicomGetCountModuleIOD"));
    auto find = reinterpret_cast<DICOMTAG *(*)(uint32_t)>(dlsym(h, "Y_DicomFindTag"));
    ASSERT_TRUE(tags && uids && vrs && modules && find);
    EXPECT_GE(vrs(), 26u);
    EXPECT_GE(uids(), 135u);
    EXPECT_GE(tags(), 1831u);
    EXPECT_GT(modules(1), 0u); // the first class of the IOD table
    DICOMTAG *row = find(0x60023000);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->pszName, "Overlay Data");
}

} // namespace
