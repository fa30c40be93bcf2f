// What the control's test files share: scratch folders, the library loaded
// and registered into a registry folder of the test's own, the hosts a test
// opens, outside tools run with a scratch environment, script arguments freed
// when the test ends, status codes, pixels read back and event counts.
#pragma once

#include "ocx.h"

#include <gtest/gtest.h>
#include "yxcom_testing.h"
#include "yxplat_testing.h"
#include "variants.h"

#include <yx/yxcom.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ocx_testkit {

// A folder of the test's own under /tmp, removed with everything in it.
class Scratch {
public:
    explicit Scratch(const char *prefix) {
        std::string t = std::string("/tmp/") + prefix + "XXXXXX";
        path = mkdtemp(t.data());
    }
    ~Scratch() { std::system(("rm -rf '" + path + "'").c_str()); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    std::string path;
};

// The control's library opened and registered into the folder given, on a
// 24-bit 1024x768 screen at 96 dpi. Wrap the call in ASSERT_NO_FATAL_FAILURE.
inline void OpenControl(const std::string &registry, void **module) {
    setenv("YX_REGISTRY_DIR", registry.c_str(), 1);
    CoInitialize(nullptr);
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
    YxTestSetScreenDpi(96, 96);
    *module = dlopen(YX_OCX_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(*module, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(*module, "DllRegisterServer"));
    ASSERT_EQ(reg(), S_OK);
}

// The other end of OpenControl, once every host is gone.
inline void CloseControl(void *module) {
    CoFreeUnusedLibraries();
    dlclose(module);
    CoUninitialize();
    unsetenv("YX_REGISTRY_DIR");
}

// The hosts a test opened, each a container with the control in it, let go
// together when the test ends.
class Hosts {
public:
    YxComTestHost &Add(const char *windowClass, int w, int h) {
        m_hosts.push_back(std::make_unique<YxComTestHost>());
        YxComTestHost &host = *m_hosts.back();
        EXPECT_EQ(host.Create(u"Yorl.YorlCtrl.121", windowClass, w, h), S_OK);
        return host;
    }
    void DestroyAll() {
        for (auto &h : m_hosts) h->Destroy();
        m_hosts.clear();
    }

private:
    std::vector<std::unique_ptr<YxComTestHost>> m_hosts;
};

// The library's calls that give a hosted control a picture and take a copy back.
using BitmapCall = int (*)(IUnknown *, struct_YORL_Bitmap *);
inline void FindBitmapCalls(void *module, BitmapCall *set, BitmapCall *get) {
    *set = reinterpret_cast<BitmapCall>(dlsym(module, "Y_SetControlBitmap"));
    *get = reinterpret_cast<BitmapCall>(dlsym(module, "Y_GetControlBitmap"));
}

// How often the host saw the event.
inline int Count(YxComTestHost &host, const char16_t *event) {
    int n = 0;
    for (const auto &e : host.Events()) n += e.name == event;
    return n;
}

// An outside tool run with dir as its home, configuration, cache, data and
// temporary folder.
inline int Tool(const std::string &dir, const std::string &cmd) {
    const std::string env = "env HOME='" + dir + "' TMPDIR='" + dir + "' XDG_CACHE_HOME='" + dir + "' XDG_CONFIG_HOME='" + dir +
                            "' XDG_DATA_HOME='" + dir + "' ";
    return std::system((env + cmd).c_str());
}

// Outside tools run behind this prefix: the fixture points it at a scratch
// home and temporary folder of its own.
inline std::string g_env;
inline int Shell(const std::string &cmd) { return std::system((g_env + "sh -c '" + cmd + "'").c_str()); }
inline std::string Output(const std::string &cmd) {
    std::string out;
    FILE *p = popen((g_env + "sh -c '" + cmd + "'").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
inline std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Arguments made here are freed by FreeArgs when the test ends (calls take copies).
inline std::vector<VARIANT> g_args;
inline void FreeArgs() {
    for (VARIANT &v : g_args) VariantClear(&v);
    g_args.clear();
}
inline VARIANT Str(const std::string &s) {
    VARIANT v;
    VariantInit(&v);
    std::u16string w(s.begin(), s.end());
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    g_args.push_back(v);
    return v;
}


// A script's result as a long.
inline LONG AsLong(const VARIANT &v) {
    VARIANT c;
    VariantInit(&c);
    VariantChangeType(&c, &v, 0, VT_I4);
    return c.lVal;
}

// The palettes the control selected into its window's DC (as a background
// palette), in order, while the GDI log ran.
inline std::vector<HPALETTE> SelectedPalettes() {
    std::vector<HPALETTE> out;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e{};
        YxTestGdiLogGet(i, &e);
        if (e.nKind == YX_GDILOG_SELECTPALETTE && e.bForceBackground && e.hPalette) out.push_back(e.hPalette);
    }
    return out;
}

// The status code a member returns (-1 when it returns no short).
inline SHORT Code(YxComTestHost &host, const OLECHAR *name, std::initializer_list<VARIANT> args) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Call(name, args, &r), S_OK);
    const SHORT c = r.vt == VT_I2 ? r.iVal : SHORT(-1);
    VariantClear(&r);
    return c;
}

// The RGB bytes of a picture file as convert gives them (header dropped).
inline std::string Rgb(const std::string &file) { return Output("convert \"" + file + "\" -depth 8 rgb:-"); }

// What the control shows, saved as dir/shown.ppm and read back as RGB bytes
// (empty without an image).
inline std::string ShownRgb(YxComTestHost &host, const std::string &dir) {
    const std::string out = dir + "/shown.ppm";
    std::remove(out.c_str());
    if (Code(host, u"Save", {Str(out), I2(FILE_PPM_BINARY), I2(24), I2(0), I2(0)}) != 0) return {};
    return Rgb(out);
}

// The tail a picture stored in a row of t.db ends with when it carries
// annotations: its tag, then the offset and length of the image and of the
// annotations, as Python's struct reads them; total is the blob's length.
struct StoredRow {
    char tag[16] = {};
    unsigned io = 1, il = 0, ao = 0, al = 0, total = 0;
};
// The row's blob is written to dir/out.bin. Wrap the call in ASSERT_NO_FATAL_FAILURE.
inline void ReadStoredRow(const std::string &dir, int id, StoredRow *row) {
    ASSERT_EQ(Shell("cd " + dir + " && sqlite3 t.db \"SELECT writefile(\\\"out.bin\\\", img) FROM images WHERE id = " +
                    std::to_string(id) + "\" >/dev/null"),
              0);
    const std::string fields = Output("/usr/bin/python3 -c \"import struct,sys; b=open(sys.argv[1],\\\"rb\\\").read(); "
                                      "io,il,ao,al=struct.unpack(\\\"<4I\\\", b[-16:]); "
                                      "print(b[-24:-16].decode(), io, il, ao, al, len(b))\" " + dir + "/out.bin");
    ASSERT_EQ(std::sscanf(fields.c_str(), "%15s %u %u %u %u %u", row->tag, &row->io, &row->il, &row->ao, &row->al,
                          &row->total),
              6)
        << fields;
}

} // namespace ocx_testkit
