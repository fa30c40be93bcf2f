#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

const std::string kDir = YX_PLAT_TESTMOD_DIR;

template <class F>
F Proc(HMODULE h, const char *name) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(h, name)));
}

std::string FileName(HMODULE h) {
    char buf[PATH_MAX];
    DWORD n = GetModuleFileNameA(h, buf, sizeof buf);
    return n ? std::string(buf, n) : std::string();
}

TEST(Modules, LoadBindAndFree) {
    HMODULE h = LoadLibraryA((kDir + "/yxplattestmod.so").c_str());
    ASSERT_NE(h, nullptr);
    auto answer = Proc<int (*)()>(h, "YxTestModAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(h, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(uintptr_t(3))), nullptr); // ordinals are refused
    // The module handle is what an address inside it leads to.
    EXPECT_EQ(Proc<HMODULE (*)()>(h, "YxTestModSelf")(), h);
    EXPECT_EQ(YxModuleFromAddress(reinterpret_cast<void *>(answer)), h);
    EXPECT_EQ(FileName(h), kDir + "/yxplattestmod.so");
    // Loading again counts; the module stays until the last FreeLibrary.
    EXPECT_EQ(LoadLibraryA((kDir + "/yxplattestmod").c_str()), h); // ".so" is implied
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetProcAddress(h, "YxTestModAnswer"), nullptr);
}

// The test hook hides one file name from the next load that asks for it.
TEST(Modules, HiddenOnceFromTheNextLoad) {
    const std::string path = kDir + "/yxplattestmod.so";
    // another file part: not hidden
    YxTestHideNextLibrary("plattestmod.so");
    HMODULE h = LoadLibraryA(path.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(FreeLibrary(h));
    YxTestHideNextLibrary("yxplattestmod.so");
    EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    h = LoadLibraryA(path.c_str()); // used up
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(FreeLibrary(h));
    YxTestHideNextLibrary("yxplattestmod.so");
    YxTestHideNextLibrary(nullptr);
    h = LoadLibraryA(path.c_str());
    EXPECT_NE(h, nullptr);
    FreeLibrary(h);
}

// A bare name is looked for beside the module that asks, never beside the
// program or in the current directory.
TEST(Modules, BareNamesResolveBesideTheCaller) {
    HMODULE h = LoadLibraryA((kDir + "/yxplattestmod.so").c_str());
    ASSERT_NE(h, nullptr);
    HMODULE sibling = Proc<HMODULE (*)(const char *)>(h, "YxTestModLoadSibling")("yxplattestmod2");
    ASSERT_NE(sibling, nullptr);
    EXPECT_EQ(Proc<int (*)()>(sibling, "YxTestMod2Value")(), 7);
    EXPECT_EQ(FileName(sibling), kDir + "/yxplattestmod2.so");

    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(kDir.c_str()), 0);
    EXPECT_EQ(LoadLibraryA("yxplattestmod2.so"), nullptr); // the program's folder does not hold it
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryA("./yxplattestmod2.so"), nullptr);
    ASSERT_EQ(chdir(cwd), 0);

    EXPECT_TRUE(FreeLibrary(sibling));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(LoadLibraryA((kDir + "/missing.so").c_str()), nullptr);
}

TEST(Modules, FileNames) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    EXPECT_EQ(FileName(nullptr), exe);
    // The program's own module, found from an address in it.
    static int marker;
    HMODULE self = YxModuleFromAddress(&marker);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(FileName(self), exe);
    // The platform library.
    std::string lib = FileName(YxModuleFromAddress(reinterpret_cast<void *>(&GetModuleFileNameA)));
    EXPECT_EQ(lib.substr(lib.rfind('/') + 1).rfind("libyxplatform.so", 0), 0u) << lib; // or its soname
    // Truncation answers the buffer size with a terminated prefix.
    char small[5];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(exe).substr(0, 4));
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(uintptr_t(4096)), small, sizeof small), 0u);
    EXPECT_EQ(YxModuleFromAddress(nullptr), nullptr);
}

TEST(Modules, ErrorModeKeepsPrevious) {
    UINT first = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    EXPECT_EQ(SetErrorMode(first), UINT(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
}

} // namespace
