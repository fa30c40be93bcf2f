// Two servers registered from a host that links the platform's library (and
// so has its picture type library in the global scope), each opened locally
// and globally: every server registers, loads and unregisters its own type
// library.
#include <yx/yxcom.h>
#include <yx/yxtwainproto.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

struct Server {
    const char *path;
    const char *libidSymbol;
    const char16_t *name;
    WORD major, minor;
};
const Server kControl = {YX_OCX_SO, "LIBID_YorlLib", u"YorlLib", 1, 0};
const Server kTestServer = {YX_COMTEST_SO, "LIBID_YxComTest", u"YxComTest", 1, 2};

class TypeLibHost : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        char t[] = "/tmp/yxtlhostXXXXXX";
        dir = mkdtemp(t);
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        CoInitialize(nullptr);
    }
    void TearDown() override {
        for (void *m : modules) dlclose(m);
        CoUninitialize();
        unsetenv("YX_REGISTRY_DIR");
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    void *Open(const Server &s, int mode) {
        void *m = dlopen(s.path, RTLD_NOW | mode);
        EXPECT_NE(m, nullptr) << dlerror();
        if (m) modules.push_back(m);
        return m;
    }
    static HRESULT Entry(void *m, const char *name) {
        auto f = reinterpret_cast<HRESULT (*)()>(dlsym(m, name));
        return f ? f() : E_NOTIMPL;
    }
    // the library registered under the server's LIBID is the server's own
    static void ExpectOwnLibrary(void *m, const Server &s) {
        const auto *libid = static_cast<const GUID *>(dlsym(m, s.libidSymbol));
        ASSERT_NE(libid, nullptr);
        ITypeLib *tl = nullptr;
        ASSERT_EQ(LoadRegTypeLib(*libid, s.major, s.minor, 0, &tl), S_OK) << s.path;
        TLIBATTR *a = nullptr;
        ASSERT_EQ(tl->GetLibAttr(&a), S_OK);
        EXPECT_TRUE(IsEqualGUID(a->guid, *libid));
        tl->ReleaseTLibAttr(a);
        BSTR name = nullptr;
        EXPECT_EQ(tl->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(std::u16string(name ? name : u""), s.name);
        SysFreeString(name);
        tl->Release();
    }
    std::string dir;
    std::vector<void *> modules;
};

// 0: both local; 1: both global, control first; 2: both global, test server first
TEST_P(TypeLibHost, EachServerRegistersItsOwnTypeLibrary) {
    const int mode = GetParam() == 0 ? RTLD_LOCAL : RTLD_GLOBAL;
    void *first = nullptr, *second = nullptr;
    const Server &a = GetParam() == 2 ? kTestServer : kControl, &b = GetParam() == 2 ? kControl : kTestServer;
    ASSERT_NE(first = Open(a, mode), nullptr);
    ASSERT_NE(second = Open(b, mode), nullptr);
    EXPECT_EQ(Entry(first, "DllRegisterServer"), S_OK);
    EXPECT_EQ(Entry(second, "DllRegisterServer"), S_OK);
    ExpectOwnLibrary(first, a);
    ExpectOwnLibrary(second, b);
    EXPECT_EQ(Entry(first, "DllUnregisterServer"), S_OK);
    EXPECT_EQ(Entry(second, "DllUnregisterServer"), S_OK);
    ITypeLib *tl = nullptr;
    EXPECT_EQ(LoadRegTypeLib(*static_cast<const GUID *>(dlsym(first, a.libidSymbol)), a.major, a.minor, 0, &tl),
              TYPE_E_LIBNOTREGISTERED);
}
INSTANTIATE_TEST_SUITE_P(Scopes, TypeLibHost, ::testing::Values(0, 1, 2));

// A module without a type library of its own is no type library, though the
// platform's library it depends on has one.
TEST_F(TypeLibHost, ModuleWithoutLibraryIsRefused) {
    const std::string path = YX_PLAIN_MODULE;
    const std::u16string wpath(path.begin(), path.end());
    ITypeLib *tl = nullptr;
    EXPECT_EQ(LoadTypeLib(wpath.c_str(), &tl), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(tl, nullptr);
}

} // namespace

// The scanning stand-in loaded, its manager opened and closed and the
// library unloaded, as the control's session does: each load starts afresh
// (the sanitized build's leak check sees what an unload leaves behind).
TEST(TwainStandIn, ManagerOpenedAndUnloadedAgain) {
    for (int round = 0; round < 4; ++round) {
        void *dsm = dlopen(YX_TWAIN_DSM, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(dsm, nullptr) << dlerror();
        auto entry = reinterpret_cast<DSMENTRYPROC>(dlsym(dsm, "DSM_Entry"));
        ASSERT_NE(entry, nullptr);
        TW_IDENTITY app{};
        app.Id = 0;
        std::strcpy(app.ProductName, "host test");
        HWND parent = nullptr;
        EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS) << round;
        TW_IDENTITY src{};
        EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &src), TWRC_SUCCESS);
        EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
        dlclose(dsm);
    }
}
