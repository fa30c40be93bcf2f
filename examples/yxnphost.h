// A host that plays the browser for the image plug-in module: it loads the
// module by path, creates instances on platform windows and streams files
// into them. Used by yxnphost and by the plug-in's tests.
#ifndef YX_NPHOST_H
#define YX_NPHOST_H

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "yxnpapi.h"

namespace yxnphost {

struct Module {
    void *hLib = nullptr;
    NPPluginFuncs Funcs{};
    NPNetscapeFuncs Browser{};
    const char *pszVersionBlock = nullptr;
    NP_ShutdownFunc pfnShutdown = nullptr;

    // 0 on success, else an NPError or -1 when the module cannot be loaded.
    int Load(const std::string &path) {
        hLib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!hLib)
            return -1;
        pszVersionBlock = static_cast<const char *>(dlsym(hLib, YX_NP_VERSION_SYMBOL));
        auto pfnGet = reinterpret_cast<NP_GetEntryPointsFunc>(dlsym(hLib, "NP_GetEntryPoints"));
        auto pfnInit = reinterpret_cast<NP_InitializeFunc>(dlsym(hLib, "NP_Initialize"));
        pfnShutdown = reinterpret_cast<NP_ShutdownFunc>(dlsym(hLib, "NP_Shutdown"));
        if (!pfnGet || !pfnInit || !pfnShutdown)
            return -1;
        Funcs.size = sizeof Funcs;
        if (int e = pfnGet(&Funcs))
            return e;
        Browser.size = sizeof Browser;
        Browser.version = 19;
        return pfnInit(&Browser);
    }
    // The value of a version block entry, or "".
    std::string Version(const char *pszName) const {
        for (const char *p = pszVersionBlock; p && *p;) {
            const char *v = p + strlen(p) + 1;
            if (strcmp(p, pszName) == 0)
                return v;
            p = v + strlen(v) + 1;
        }
        return "";
    }
    void Shutdown() {
        if (pfnShutdown)
            pfnShutdown();
        pfnShutdown = nullptr;
    }
    ~Module() {
        Shutdown();
        if (hLib)
            dlclose(hLib);
    }
};

inline HWND CreateHostWindow(int w, int h) {
    static bool bRegistered = false;
    if (!bRegistered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "YxNpHostWindow";
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        bRegistered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, "YxNpHostWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr,
                           nullptr);
}

struct Instance {
    Module *pModule;
    NPP_t Npp{};
    HWND hWnd = nullptr;
    NPWindow Window{};
    NPStream Stream{};
    bool bAlive = false;
    UINT uMenuChoice = 0;

    Instance(Module *m, const std::vector<std::pair<std::string, std::string>> &attrs, const char *pszMime,
             int w, int h)
        : pModule(m) {
        std::vector<char *> names, values;
        for (auto &a : attrs) {
            names.push_back(const_cast<char *>(a.first.c_str()));
            values.push_back(const_cast<char *>(a.second.c_str()));
        }
        if (m->Funcs.newp(const_cast<char *>(pszMime), &Npp, NP_EMBED, (int16_t)names.size(), names.data(),
                          values.data(), nullptr) != 0)
            return;
        bAlive = true;
        hWnd = CreateHostWindow(w, h);
        Window.window = hWnd;
        Window.width = (uint32_t)w;
        Window.height = (uint32_t)h;
        m->Funcs.setwindow(&Npp, &Window);
    }
    // chunk > 0: writes of that size; 0: the whole file at once; < 0: random
    // sizes from 1 to 8192 (seeded by -chunk). asFile: hand over the file.
    void Stream_(const std::vector<uint8_t> &data, int chunk, const char *pszFile, bool bDestroyStream = true) {
        uint16_t type = NP_NORMAL;
        Stream = NPStream{};
        Stream.end = (uint32_t)data.size();
        pModule->Funcs.newstream(&Npp, const_cast<char *>("Yorl/tif"), &Stream, 0, &type);
        Feed(data, 0, data.size(), chunk);
        if (pszFile)
            pModule->Funcs.asfile(&Npp, &Stream, pszFile);
        if (bDestroyStream)
            pModule->Funcs.destroystream(&Npp, &Stream, 0);
    }
    void Feed(const std::vector<uint8_t> &data, size_t from, size_t to, int chunk) {
        std::mt19937 rng(chunk < 0 ? (unsigned)-chunk : 1u);
        size_t off = from;
        while (off < to) {
            size_t n = to - off;
            if (chunk > 0 && (size_t)chunk < n)
                n = (size_t)chunk;
            if (chunk < 0)
                n = std::min(n, (size_t)std::uniform_int_distribution<int>(1, 8192)(rng));
            int32_t ready = pModule->Funcs.writeready(&Npp, &Stream);
            if (ready > 0 && (size_t)ready < n)
                n = (size_t)ready;
            pModule->Funcs.write(&Npp, &Stream, (int32_t)off, (int32_t)n, const_cast<uint8_t *>(data.data() + off));
            off += n;
        }
    }
    // A command chosen from the popup menu the right button brings up, as
    // the menu script answers it.
    void Command(int id) {
        uMenuChoice = (UINT)id;
        YxTestSetMenuScript(
            [](HMENU, HWND, int, int, void *p) -> UINT { return *static_cast<UINT *>(p); }, &uMenuChoice);
        YxTestMouse(hWnd, WM_RBUTTONDOWN, 5, 5, MK_RBUTTON);
        YxTestMouse(hWnd, WM_RBUTTONUP, 5, 5, 0);
        YxTestSetMenuScript(nullptr, nullptr);
        YxTestPump();
    }
    // Full-page printing: the browser's print call without a record.
    void PrintFullPage() {
        pModule->Funcs.print(&Npp, nullptr);
        YxTestPump();
    }
    // The window's client pixels, rows top-down, RGB.
    std::vector<uint8_t> Read(int w, int h) {
        YxTestPump();
        std::vector<uint8_t> rgb((size_t)w * h * 3);
        if (!YxTestReadWindow(hWnd, 0, 0, w, h, rgb.data()))
            rgb.clear();
        return rgb;
    }
    // The client area as it is (scroll bars take their part of the window).
    std::vector<uint8_t> ReadClient(int *pw, int *ph) {
        RECT rc{};
        GetClientRect(hWnd, &rc);
        *pw = rc.right;
        *ph = rc.bottom;
        return Read(rc.right, rc.bottom);
    }
    void Destroy() {
        if (bAlive)
            pModule->Funcs.destroy(&Npp, nullptr);
        bAlive = false;
    }
    ~Instance() {
        Destroy();
        if (hWnd)
            DestroyWindow(hWnd);
    }
};

inline std::vector<uint8_t> ReadFile(const std::string &path) {
    std::vector<uint8_t> v;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            v.insert(v.end(), buf, buf + n);
        fclose(f);
    }
    return v;
}

inline bool WritePpm(const std::string &path, const std::vector<uint8_t> &rgb, int w, int h) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    bool ok = fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return fclose(f) == 0 && ok;
}

} // namespace yxnphost

#endif
