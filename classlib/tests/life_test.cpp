// The class library's two registers are built when it is attached and
// destroyed when it is detached: the error list lives that long, and the
// last register releases one use of every library. The program does not link
// the class library; it attaches and detaches it with dlopen and dlclose and
// reaches its statics by their exported names.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

const std::string kDir = std::string(YX_CLASSLIB_FILE).substr(0, std::string(YX_CLASSLIB_FILE).rfind('/') + 1);

bool Mapped(const std::string &path) {
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

struct Attached {
    void *lib = dlopen(YX_CLASSLIB_FILE, RTLD_NOW | RTLD_LOCAL);
    template <class T> T *Sym(const char *name) { return reinterpret_cast<T *>(dlsym(lib, name)); }
    unsigned long Load(unsigned long flags) {
        return reinterpret_cast<unsigned long (*)(unsigned long)>(dlsym(lib, "_ZN5YBase13LoadLibrariesEm"))(flags);
    }
    int Entry(unsigned n) {
        return reinterpret_cast<int (*)(unsigned)>(dlsym(lib, "_ZN5YBase16GetErrorFromListEj"))(n);
    }
};

TEST(Attachment, TheRegistersMakeTheListAndTheLastReleasesAtDetach) {
    const std::string kernel = kDir + "libyxkernel.so";
    ASSERT_FALSE(Mapped(kernel));
    {
        Attached a;
        ASSERT_NE(a.lib, nullptr) << dlerror();
        ASSERT_NE(a.Sym<void>("_BitmapDictionary"), nullptr);
        // the bitmap dictionary, the status dictionary and the multimedia
        // object list
        EXPECT_EQ(*a.Sym<int>("_ZN5YBase18m_nInstanceCounterE"), 3);
        EXPECT_NE(*a.Sym<void *>("_ZN5YBase12m_hErrorListE"), nullptr);
        EXPECT_EQ(a.Entry(0), 1);
        EXPECT_EQ(a.Load(0x1), 0x1UL);
        ASSERT_TRUE(Mapped(kernel));
        dlclose(a.lib);
    }
    ASSERT_FALSE(Mapped(YX_CLASSLIB_FILE)) << "the class library stayed attached";
    // loaded once: the release at detach frees it
    EXPECT_FALSE(Mapped(kernel));

    // attached again, the counts start afresh; a library requested twice
    // keeps one use after the detach
    Attached b;
    ASSERT_NE(b.lib, nullptr) << dlerror();
    EXPECT_EQ(*b.Sym<int>("_ZN5YBase18m_nInstanceCounterE"), 3);
    EXPECT_EQ(b.Load(0x1), 0x1UL);
    EXPECT_EQ(b.Load(0x1), 0x1UL);
    dlclose(b.lib);
    ASSERT_FALSE(Mapped(YX_CLASSLIB_FILE));
    EXPECT_TRUE(Mapped(kernel));
}

} // namespace
