// What the COM tests share: a scratch folder, and the test server registered in a registry of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

class TempDir {
public:
    TempDir() {
        char t[] = "/tmp/yxcomXXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

class RegisteredServer : public testing::Test {
protected:
    void SetUp() override {
        setenv("YX_REGISTRY_DIR", dir.path.c_str(), 1);
        CoInitialize(nullptr);
        module = dlopen(YX_COMTEST_SO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr);
        ASSERT_EQ(reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"))(), S_OK);
    }
    void TearDown() override {
        CoFreeUnusedLibraries();
        EXPECT_EQ(YxComLiveObjects(), 0);
        dlclose(module);
        CoUninitialize();
        unsetenv("YX_REGISTRY_DIR");
    }
    TempDir dir;
    void *module = nullptr;
};

} // namespace
