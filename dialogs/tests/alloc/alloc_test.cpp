// The image dialogs with the n-th allocation made to fail in turn, each
// dialog closed by OK from the test's script: every call answers a status,
// no exception leaves it, and the same call goes through as before
// afterwards.
#include <yx/yxdialogs.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include "alloc_picture.h"
#include "fail_alloc.h"

#include <vector>

namespace {

// OK at the dialog's first idle turn.
BOOL PressOk(HWND dlg, void *ctx) {
    bool &done = *static_cast<bool *>(ctx);
    if (done) return FALSE;
    done = true;
    YxTestDlgClick(dlg, IDOK);
    return TRUE;
}

// A call with the script set afresh.
template <class F> auto WithOk(F f) {
    return [f] {
        static bool done;
        done = false;
        YxTestSetDialogScript(&PressOk, &done);
        const int st = f();
        YxTestSetDialogScript(nullptr, nullptr);
        return st;
    };
}

TEST(DialogsUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
    // a dialog that could not be made or was left by Cancel answers its own status
    auto failed = [](long st) { return st < 0; };
    const std::vector<yx::test::AllocFamily> families{
        {"gamma", WithOk([] {
             uint32_t gamma = 150;
             return Y_DlgGetGamma(nullptr, nullptr, &gamma, 0, nullptr, nullptr);
         }),
         failed},
        {"gamma previewed and applied to a picture", WithOk([] {
             yx::test::Picture p;
             uint32_t gamma = 150;
             return p.status != 1 ? p.status
                                  : Y_DlgGetGamma(nullptr, &p.b, &gamma, DLG_IMG_SHOWPREVIEW | DLG_IMG_AUTOPROCESS,
                                                  nullptr, nullptr);
         }),
         failed},
        {"size applied to a picture", WithOk([] {
             yx::test::Picture p;
             int32_t w = 50, h = 30;
             return p.status != 1 ? p.status
                                  : Y_DlgGetSize(nullptr, &p.b, &w, &h, DLG_IMG_RESIZE | DLG_IMG_AUTOPROCESS, nullptr,
                                                 nullptr);
         }),
         failed},
        {"rotation applied to a picture", WithOk([] {
             yx::test::Picture p;
             int32_t angle = 3000;
             uint32_t flag = 1;
             COLORREF back = RGB(10, 20, 30);
             return p.status != 1 ? p.status
                                  : Y_DlgGetAngle(nullptr, &p.b, &angle, &flag, nullptr, &back,
                                                  DLG_IMG_ROTATE | DLG_IMG_AUTOPROCESS | DLG_IMG_SHOWPREVIEW, nullptr,
                                                  nullptr);
         }),
         failed},
    };
    // each goes through with nothing failing
    for (const auto &f : families) EXPECT_EQ(f.call(), 1) << f.name;
    yx::test::RunUnderFailures(families);
}

} // namespace
