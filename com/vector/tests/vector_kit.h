// What the vector control's client tests share: a registered server, a
// control, the drawings ezdxf makes for them, and loading one with a
// window's worth of view.
#pragma once

#include "yxcomvector.h"

#include "vflt_test_util.h"
#include "vectorlink.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"

#include <yx/yxveckernel.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace veckit {

inline constexpr OLECHAR kProgId[] = u"YorlVector.YorlVectorCtrl";
inline constexpr char kFixtures[] = "/usr/bin/python3 " YX_SOURCE_DIR "/com/vector/tests/vector_fixtures.py";
constexpr HRESULT Err(int n) { return static_cast<HRESULT>(0x800A0000 | n); }
constexpr int kViewW = 400, kViewH = 300;

inline BSTR Text(const std::string &s) {
    std::u16string w(s.begin(), s.end());
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

inline std::string Narrow(BSTR b) {
    std::string s;
    for (size_t i = 0; b && b[i]; ++i) s += static_cast<char>(b[i]);
    return s;
}

// The drawings ezdxf makes ("make"), copied into dir. ezdxf makes them once
// a program: its start-up took most of these tests' time.
inline void MakeDrawings(const std::string &dir) {
    static const std::string made = [] {
        char t[] = "/tmp/yxvecdrawXXXXXX";
        const char *d = mkdtemp(t);
        if (!d) return std::string();
        const std::string folder = d;
        Output(std::string(kFixtures) + " make " + folder);
        static const std::string gone = folder;
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(gone, e);
        });
        return folder;
    }();
    std::error_code e;
    if (!made.empty())
        std::filesystem::copy(made, dir,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, e);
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

// The pixels of a 24-bit read-back that are not white.
inline int Ink(const std::vector<BYTE> &rgb) {
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] + rgb[i + 1] + rgb[i + 2] != 765) ++n;
    return n;
}

// A registered server and one control.
class VectorClient : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        ASSERT_EQ(RegisterServer(YX_COMVECTOR_SO), S_OK);
        m_v = Fresh();
        ASSERT_NE(m_v, nullptr);
    }
    void TearDown() override {
        if (m_v) m_v->Release();
        m_v = nullptr;
        SetErrorInfo(0, nullptr);
        YxComKit::TearDown();
    }
    // Another new control.
    IYorlVector *Fresh() {
        IYorlVector *v = nullptr;
        EXPECT_EQ(Create(kProgId, IID_IYorlVector, reinterpret_cast<void **>(&v)), S_OK);
        return v;
    }
    // The drawing behind a control, through its token.
    _VECTORHANDLE *Drawing(IYorlVector *v = nullptr) {
        LONG token = 0;
        EXPECT_EQ((v ? v : m_v)->get_Vector(&token), S_OK);
        return static_cast<_VECTORHANDLE *>(YxComPointerLookup(yxcom::kTokenDrawing, token));
    }
    IYorlVector *m_v = nullptr;
};

// With the drawings ezdxf makes.
class VectorKit : public VectorClient {
protected:
    void SetUp() override {
        VectorClient::SetUp();
        MakeDrawings(RegistryDir());
    }
    std::string File(const char *name) const { return RegistryDir() + "/" + name; }
    // A drawing of the fixtures loaded, viewed as a 400 x 300 window shows it.
    void Load(const char *name, IYorlVector *v = nullptr) {
        v = v ? v : m_v;
        BSTR b = Text(File(name));
        SHORT r = -1;
        ASSERT_EQ(v->Load(b, &r), S_OK);
        SysFreeString(b);
        ASSERT_EQ(r, 0);
        const RECT view{0, 0, kViewW, kViewH};
        ASSERT_EQ(Y_VecSetViewport(Drawing(v), &view), 1);
    }
};

} // namespace veckit
