// What the companion controls' tests share: the control's library loaded
// and registered into a registry folder of the test's own, both gone when
// the test ends.
#pragma once

#include <gtest/gtest.h>

#include <yx/yxcom.h>
#include <yx/yxcomctl.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

class ControlModuleTest : public ::testing::Test {
protected:
    explicit ControlModuleTest(const char *library) : m_library(library) {}
    void SetUp() override {
        std::string t = "/tmp/yxctl-XXXXXX";
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir = t;
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        CoInitialize(nullptr);
        module = dlopen(m_library, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
    }
    // after the test's own objects are gone
    void TearDown() override {
        CoFreeUnusedLibraries();
        if (module) dlclose(module);
        CoUninitialize();
        unsetenv("YX_REGISTRY_DIR");
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    std::string dir;
    void *module = nullptr;

private:
    const char *m_library;
};

// A property-frame script's steps and what failed in them (the frame's
// dialog script runs inside the modal loop, where a test cannot assert).
struct PageSteps {
    int step = 0;
    std::vector<std::string> failures;
    void Check(bool ok, const std::string &what) {
        if (!ok) failures.push_back("step " + std::to_string(step - 1) + ": " + what);
    }
};

// The page the frame shows now.
inline HWND CurrentPage(HWND sheet) {
    SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
    HWND host = reinterpret_cast<HWND>(GetWindowLongPtrA(sheet, DWLP_MSGRESULT));
    return host ? GetWindow(host, GW_CHILD) : nullptr;
}

inline std::string Edit(HWND page, int id) {
    char t[64] = {};
    GetDlgItemTextA(page, id, t, sizeof t);
    return t;
}

// The control drawn by its view onto a white 32 x 32 page, 0x00RRGGBB rows.
inline std::vector<uint32_t> DrawnOnWhite(IUnknown *control) {
    std::vector<uint32_t> out;
    IViewObject *view = nullptr;
    if (!control || FAILED(control->QueryInterface(IID_IViewObject, reinterpret_cast<void **>(&view)))) return out;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 32;
    bi.bmiHeader.biHeight = -32;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(dib));
    RECT all{0, 0, 32, 32};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECTL bounds{0, 0, 32, 32};
    if (SUCCEEDED(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0)))
        for (int i = 0; i < 32 * 32; ++i) out.push_back(static_cast<const uint32_t *>(bits)[i] & 0xFFFFFF);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(dib));
    view->Release();
    return out;
}
