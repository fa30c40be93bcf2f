// Loading and unloading the library: the texts and the default font are
// made while it is loaded and gone after the last detach. This program does
// not link the library, so it starts and stops here.
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// Takes the live counts before loading, while loaded and after unloading, and requires the last to
// equal the first.
TEST(DialogLibraryUnload, NothingLeftAfterLastDetach) {
    YxLiveCounts before{}, loaded{}, after{};
    YxTestLiveCounts(&before);
    void *lib = dlopen(YX_DIALOGS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // These two are C++ functions, so they are looked up by their mangled names:
    // yxdlg::AttachCount() and yxdlg::DialogFont(), both without parameters. A changed name,
    // namespace or parameter list needs a new string here.
    auto attachCount = reinterpret_cast<int (*)()>(dlsym(lib, "_ZN5yxdlg11AttachCountEv"));
    auto dialogFont = reinterpret_cast<HFONT (*)()>(dlsym(lib, "_ZN5yxdlg10DialogFontEv"));
    auto getString = reinterpret_cast<int (*)(uint32_t, char *)>(dlsym(lib, "Y_DlgGetString"));
    ASSERT_TRUE(attachCount && dialogFont && getString);
    EXPECT_EQ(attachCount(), 1);
    char buf[16] = {};
    EXPECT_EQ(getString(2947, buf), 1);
    EXPECT_STREQ(buf, "pdf");
    // Asking for the font ensures that it exists before the second count, which must then show
    // more GDI objects than the first.
    EXPECT_NE(dialogFont(), nullptr);
    YxTestLiveCounts(&loaded);
    EXPECT_GT(loaded.nGdiObjects, before.nGdiObjects);
    // Gives back the only reference this test took; the RTLD_NOLOAD lookup that follows must find
    // nothing.
    ASSERT_EQ(dlclose(lib), 0);
    // the library's own dependencies stay loaded, so the counts compare
    EXPECT_EQ(dlopen(YX_DIALOGS_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    EXPECT_EQ(after.nWindows, before.nWindows);
}

} // namespace

namespace {

// Ends each dialog as soon as it asks for a script step, so a call that gets as far as opening one
// answers -150 and does not wait for a user.
BOOL EndAtOnce(HWND, void *) { return FALSE; }

// The effects library is loaded for one call and gone after every outcome;
// a copy of this library without it beside answers -16.
TEST(DialogLibraryUnload, EffectsLibraryOnlyDuringACall) {
    void *lib = dlopen(YX_DIALOGS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using EffectFn = int (*)(HWND, void *, void *, uint32_t, void *, void *);
    // This program includes no dialog header, so records are passed as untyped pointers. Three
    // entries share this shape; the text and shape entries take one more picture pointer before
    // the record.
    auto getEffect = reinterpret_cast<EffectFn>(dlsym(lib, "Y_DlgGetEffect"));
    auto getGradient = reinterpret_cast<EffectFn>(dlsym(lib, "Y_DlgGetGradient"));
    auto getTransition = reinterpret_cast<EffectFn>(dlsym(lib, "Y_DlgGetTransition"));
    using PictureFn = int (*)(HWND, void *, void *, void *, uint32_t, void *, void *);
    auto getText = reinterpret_cast<PictureFn>(dlsym(lib, "Y_DlgGetText"));
    auto getShape = reinterpret_cast<PictureFn>(dlsym(lib, "Y_DlgGetShape"));
    ASSERT_TRUE(getEffect && getGradient && getTransition && getText && getShape);
    // RTLD_NOLOAD only asks whether the library is in the process and never loads it.
    auto loaded = [] { return dlopen(YX_EFFECTS_LIBRARY, RTLD_NOW | RTLD_NOLOAD) != nullptr; };
    // In the four integer records the first word equals the array's size in bytes, such as 9 x 4 =
    // 36 here and 13 x 4 = 52 for the transition, so a new element must change both.
    uint32_t effect[9] = {36, 2000, 4, 0, 1, 0, 0, 0, 0};
    uint32_t gradient[5] = {20, 1000, 0, 0, 16};
    uint32_t transition[13] = {52, 3, 0, 0xFFFFFF, 16, 2000, 4, 0, 1, 0, 0, 0, 0};
    uint32_t shape[20] = {80, 1000};
    // Aligned to 8 because the record contains pointers, which read as null from the zeroed bytes.
    alignas(8) unsigned char text[128] = {}; // the text record with native pointers, no sample text
    YxTestSetDialogScript(&EndAtOnce, nullptr);
    struct Case {
        EffectFn fn;
        void *param;
        uint32_t flags;
        int expect;
    };
    // The outcomes fall into three kinds: -13 for a refused record or flags, -2 for a preview
    // without a bitmap, and -150 for a dialog that opened. The transition call with 0x3FF and no
    // record also asks for the preview but answers -13, so the record is checked before the
    // bitmap.
    const Case cases[] = {{getEffect, nullptr, 0x00FFFF00u, -13},
                          {getEffect, effect, 0x4u, -13},
                          {getEffect, effect, 0x00FFFF01u, -2},
                          {getEffect, effect, 0x00FFFF80u, -150},
                          {getGradient, gradient, 0x10u, -13},
                          {getGradient, gradient, 0x7C0u, -150},
                          {getTransition, nullptr, 0x3FFu, -13},
                          {getTransition, transition, 0x1u, -2},
                          {getTransition, transition, 0x3FEu, -150}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.fn(nullptr, nullptr, c.param, c.flags, nullptr, nullptr), c.expect);
        // Checked after each call, so one early return that kept the effects library loaded would
        // show up with its own case.
        EXPECT_FALSE(loaded());
    }
    // the text and shape dialogs, with their second picture
    struct PictureCase {
        PictureFn fn;
        void *param;
        uint32_t flags;
        int expect;
    };
    const PictureCase pictures[] = {{getText, nullptr, 0x8u, -13},
                                    {getText, text, 0x408u, -2},
                                    {getText, text, 0x8u, -150},
                                    {getShape, nullptr, 0x1FFC0000u, -13},
                                    {getShape, shape, 0x4u, -13},
                                    {getShape, shape, 0x1FFC0000u, -150}};
    for (const PictureCase &c : pictures) {
        EXPECT_EQ(c.fn(nullptr, nullptr, nullptr, c.param, c.flags, nullptr, nullptr), c.expect);
        EXPECT_FALSE(loaded());
    }
    // No script is set from here on, so the calls into the moved copy have to fail before a dialog
    // opens, as nothing would end it.
    YxTestSetDialogScript(nullptr, nullptr);
    ASSERT_EQ(dlclose(lib), 0);

    // the same library in a folder without the effects library
    char dir[] = "/tmp/yxdlgXXXXXX";
    // mkdtemp replaces the X characters in place, which is why dir is a writable array and not a
    // string literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string copy = std::string(dir) + "/libyxdialogs.so";
    // The folder is everything before the last slash, so YX_DIALOGS_LIBRARY must contain a path.
    // The shell loop links the other libyx files into the new folder and skips the effects and
    // dialog libraries; the dialog library is then copied as a real file.
    const std::string from = std::string(YX_DIALOGS_LIBRARY).substr(0, std::string(YX_DIALOGS_LIBRARY).rfind('/'));
    // its dependencies beside it as links, the effects library left out
    ASSERT_EQ(system(("cd '" + from + "' && for f in libyx*.so*; do case $f in libyxeffects*|libyxdialogs*) ;; *) ln -s \"$PWD/$f\" '" +
                      std::string(dir) + "/'$f;; esac; done && cp libyxdialogs.so '" + copy + "'").c_str()),
              0);
    void *moved = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(moved, nullptr) << dlerror();
    auto movedEffect = reinterpret_cast<EffectFn>(dlsym(moved, "Y_DlgGetEffect"));
    auto movedGradient = reinterpret_cast<EffectFn>(dlsym(moved, "Y_DlgGetGradient"));
    auto movedTransition = reinterpret_cast<EffectFn>(dlsym(moved, "Y_DlgGetTransition"));
    auto movedText = reinterpret_cast<PictureFn>(dlsym(moved, "Y_DlgGetText"));
    auto movedShape = reinterpret_cast<PictureFn>(dlsym(moved, "Y_DlgGetShape"));
    ASSERT_TRUE(movedEffect && movedGradient && movedTransition && movedText && movedShape);
    EXPECT_EQ(movedEffect(nullptr, nullptr, effect, 0x00FFFF00u, nullptr, nullptr), -16);
    // The same arguments answered -150 above, so the missing effects library alone makes the
    // difference. This also holds for the transition, text and shape calls below.
    EXPECT_EQ(movedGradient(nullptr, nullptr, gradient, 0x7C0u, nullptr, nullptr), -16);
    EXPECT_EQ(movedTransition(nullptr, nullptr, transition, 0x3FEu, nullptr, nullptr), -16);
    EXPECT_EQ(movedText(nullptr, nullptr, nullptr, text, 0x8u, nullptr, nullptr), -16);
    EXPECT_EQ(movedShape(nullptr, nullptr, nullptr, shape, 0x1FFC0000u, nullptr, nullptr), -16);
    // The failed calls must not have fallen back to the effects library in the original folder.
    EXPECT_FALSE(loaded());
    dlclose(moved);
    ASSERT_EQ(system(("rm -rf '" + std::string(dir) + "'").c_str()), 0);
}

} // namespace
