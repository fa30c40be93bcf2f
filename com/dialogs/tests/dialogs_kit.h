// What the dialog control's tests share: the raster and dialog servers
// registered in a scratch registry, one control hosted in the test
// container, Rasters, and the properties read by name as a script reads them.
#pragma once

#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"

#include <yx/yxcomctl.h>
#include <yx/yxcomraster.h>
#include <yx/yxkernel.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dlgkit {

inline constexpr OLECHAR kProgId[] = u"YorlRasterDlg.YorlRasterDlg";
constexpr HRESULT Err(int n) { return static_cast<HRESULT>(0x800A0000 | n); }
constexpr HRESULT kDesign = static_cast<HRESULT>(0x8000FEBFu);

inline BSTR Wide16(const std::string &s) {
    std::u16string w(s.begin(), s.end());
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}
inline std::string Narrow(BSTR b) {
    std::string s;
    for (size_t i = 0; b && i < SysStringLen(b); ++i) s += static_cast<char>(b[i]);
    return s;
}
inline std::string Narrow16(const OLECHAR *p) {
    std::string s;
    for (; p && *p; ++p) s += static_cast<char>(*p);
    return s;
}
inline std::string ErrorText() {
    IErrorInfo *e = nullptr;
    if (GetErrorInfo(0, &e) != S_OK || !e) return "";
    BSTR d = nullptr;
    e->GetDescription(&d);
    e->Release();
    std::string s = Narrow(d);
    SysFreeString(d);
    return s;
}
inline std::string FontFace(IDispatch *font) {
    IFont *f = nullptr;
    if (!font || FAILED(font->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f)))) return "";
    BSTR name = nullptr;
    f->get_Name(&name);
    f->Release();
    std::string s = Narrow(name);
    SysFreeString(name);
    return s;
}

// The dialog script of a scope: each dialog that opens runs the next step.
struct Script {
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
    Script() { YxTestSetDialogScript(Run, this); }
    ~Script() { YxTestSetDialogScript(nullptr, nullptr); }
    Script &operator<<(std::function<void(HWND)> f) {
        steps.push_back(std::move(f));
        return *this;
    }
    static BOOL Run(HWND h, void *p) {
        auto *s = static_cast<Script *>(p);
        if (s->next >= s->steps.size()) return FALSE;
        s->steps[s->next++](h);
        return TRUE;
    }
};
inline void Ok(HWND h) { YxTestDlgClick(h, IDOK); }
inline void Cancel(HWND h) { YxTestDlgClick(h, IDCANCEL); }

// A Raster's own bitmap, through its hand-over block (used in place).
template <class Raster> struct_YORL_Bitmap *BitmapOf(Raster *r) {
    LONG v = 0;
    r->get_Bitmap(&v);
    if (!v) return nullptr;
    HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(v));
    auto *b = static_cast<BITMAPHANDOVER *>(GlobalLock(h));
    struct_YORL_Bitmap *bm = b ? b->pBitmap : nullptr;
    GlobalUnlock(h);
    return bm;
}

// Both servers registered, one control in the test container.
class DlgControl : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        ASSERT_EQ(RegisterServer(YX_COMRASTER_SO), S_OK);
        ASSERT_EQ(RegisterServer(YX_COMDLG_SO), S_OK);
        ASSERT_EQ(m_host.Create(kProgId, "dialog control host", 32, 32), S_OK);
        ASSERT_EQ(m_host.Control()->QueryInterface(IID_IYorlRasterDlg, reinterpret_cast<void **>(&m_c)), S_OK);
    }
    void TearDown() override {
        if (m_c) m_c->Release();
        m_c = nullptr;
        m_host.Destroy();
        SetErrorInfo(0, nullptr);
        YxComKit::TearDown();
    }
    // A property read by name as a long (booleans -1 or 0).
    LONG Long(const OLECHAR *name) {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(m_host.Get(name, &v), S_OK) << Narrow16(name);
        VARIANT l;
        VariantInit(&l);
        if (v.vt == VT_BOOL) return v.boolVal ? -1 : 0;
        EXPECT_EQ(VariantChangeType(&l, &v, 0, VT_I4), S_OK) << Narrow16(name);
        VariantClear(&v);
        return l.lVal;
    }
    std::string TextOf(const OLECHAR *name) {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(m_host.Get(name, &v), S_OK) << Narrow16(name);
        std::string s = v.vt == VT_BSTR ? Narrow(v.bstrVal) : "";
        VariantClear(&v);
        return s;
    }
    IYorlRaster *NewRaster() {
        IYorlRaster *r = nullptr;
        EXPECT_EQ(Create(u"YorlRaster.YorlRaster", IID_IYorlRaster, reinterpret_cast<void **>(&r)), S_OK);
        return r;
    }
    YxComTestHost m_host;
    IYorlRasterDlg *m_c = nullptr;
};

} // namespace dlgkit
