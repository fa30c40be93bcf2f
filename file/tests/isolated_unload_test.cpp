// The engine loaded, used and unloaded three times by a host: each unload
// takes the library out of the process and frees what it made (its plug-in
// table, the signatures read). The leak checker of
// the sanitized build reports anything left; the kernel stays loaded, so what
// is counted is the engine's alone.
#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string kOut = YX_OUT_DIR;

template <class T> T Bind(void *lib, const char *name) { return reinterpret_cast<T>(dlsym(lib, name)); }

TEST(EngineUnload, LoadUseUnloadThreeTimes) {
    void *kernel = dlopen((kOut + "/libyxkernel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(kernel, nullptr) << dlerror();
    auto initBitmap = Bind<decltype(&Y_InitBitmap)>(kernel, "Y_InitBitmap");
    auto freeBitmap = Bind<decltype(&Y_FreeBitmap)>(kernel, "Y_FreeBitmap");
    ASSERT_TRUE(initBitmap && freeBitmap);
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/yxfile_unload_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string in = dir + "/in.pgm";
    {
        FILE *f = std::fopen(in.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("P5 3 2 255\n", f);
        std::fwrite("\x00\x40\x80\xc0\xe0\xff", 1, 6, f);
        std::fclose(f);
    }
    const std::string engine = kOut + "/libyxfile.so";
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        void *file = dlopen(engine.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(file, nullptr) << dlerror();
        auto fileInfo = Bind<decltype(&Y_FileInfo)>(file, "Y_FileInfo");
        auto loadFile = Bind<decltype(&Y_LoadFile)>(file, "Y_LoadFile");
        ASSERT_TRUE(fileInfo && loadFile);
        struct_file_information info{};
        EXPECT_EQ(fileInfo(in.c_str(), &info, 0, nullptr), YX_OK);
        EXPECT_EQ(info.Width, 3);
        struct_YORL_Bitmap b;
        initBitmap(&b, 0, 0, 0);
        EXPECT_EQ(loadFile(in.c_str(), &b, 8, ORDER_BGR, 0, nullptr, nullptr, nullptr, nullptr), YX_OK);
        freeBitmap(&b);
        ASSERT_EQ(dlclose(file), 0);
        EXPECT_EQ(dlopen(engine.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the engine stayed loaded";
    }
    std::remove(in.c_str());
    rmdir(dir.c_str());
    dlclose(kernel);
}

} // namespace
