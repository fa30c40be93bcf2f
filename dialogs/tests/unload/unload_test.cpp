// Loading and unloading the library: the texts and the default font are
// made while it is loaded and gone after the last detach. This program does
// not link the library, so it starts and stops here.
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

TEST(DialogLibraryUnload, NothingLeftAfterLastDetach) {
    YxLiveCounts before{}, loaded{}, after{};
    YxTestLiveCounts(&before);
    void *lib = dlopen(YX_DIALOGS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto attachCount = reinterpret_cast<int (*)()>(dlsym(lib, "_ZN5yxdlg11AttachCountEv"));
    auto dialogFont = reinterpret_cast<HFONT (*)()>(dlsym(lib, "_ZN5yxdlg10DialogFontEv"));
    auto getString = reinterpret_cast<int (*)(uint32_t, char *)>(dlsym(lib, "Y_DlgGetString"));
    ASSERT_TRUE(attachCount && dialogFont && getString);
    EXPECT_EQ(attachCount(), 1);
    char buf[16] = {};
    EXPECT_EQ(getString(2947, buf), 1);
    EXPECT_STREQ(buf, "pdf");
    EXPECT_NE(dialogFont(), nullptr);
    YxTestLiveCounts(&loaded);
    EXPECT_GT(loaded.nGdiObjects, before.nGdiObjects);
    ASSERT_EQ(dlclose(lib), 0);
    // the library's own dependencies stay loaded, so the counts compare
    EXPECT_EQ(dlopen(YX_DIALOGS_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    EXPECT_EQ(after.nWindows, before.nWindows);
}

} // namespace
