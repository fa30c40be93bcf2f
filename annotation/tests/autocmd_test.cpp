// Context menu commands and the edit operations.
#include "ann_testkit.h"
#include "ann_autokit.h"

#include <string>

using namespace anntest;

namespace {

std::string Saved(ANNHANDLE h, uint32_t format = ANN_FMT_NATIVE) {
    HGLOBAL mem = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(Y_AnnSaveMemory(h, format, 0, &mem, &n), 1);
    if (!mem) return {};
    std::string s(static_cast<const char *>(GlobalLock(mem)), n);
    GlobalUnlock(mem);
    GlobalFree(mem);
    return s;
}

} // namespace

TEST(AnnCut, CopiesThenDestroysOnlyWhatWasCopied) {
    EventWindow win;
    ANNHANDLE root = nullptr;
    const ANNRECT area{0, 0, 200, 100};
    ASSERT_EQ(Y_AnnCreateContainer(win.hwnd, &area, 1, &root), 1);
    ANNHANDLE keep = Item(root, ANN_OBJECT_RECT), cut = Item(root, ANN_OBJECT_NOTE);
    Y_AnnSetText(cut, "cut me", 0);
    Y_AnnSetSelected(cut, 1, 0);
    ASSERT_EQ(Y_AnnCutToClipboard(root, ANN_FMT_NATIVE, 1, 1, 0), 1);
    EXPECT_FALSE(Alive(cut));
    EXPECT_TRUE(Alive(keep));
    ANNHANDLE back = nullptr;
    ASSERT_EQ(Y_AnnCopyFromClipboard(win.hwnd, &back), 1);
    const std::vector<ANNHANDLE> kids = Children(back);
    ASSERT_EQ(kids.size(), 1u);
    char text[16] = {};
    Y_AnnGetText(kids[0], text);
    EXPECT_STREQ(text, "cut me");
    Y_AnnDestroy(back, 0);

    // a format the clipboard copy refuses destroys nothing
    Y_AnnSetSelected(keep, 1, 0);
    EXPECT_EQ(Y_AnnCutToClipboard(root, ANN_FMT_TIFFTAG, 1, 1, 0), YX_ERR_NOT_AVAILABLE);
    EXPECT_TRUE(Alive(keep));
    // without `selected` the object itself goes
    ASSERT_EQ(Y_AnnCutToClipboard(keep, ANN_FMT_ENCODED, 0, 1, 0), 1);
    EXPECT_FALSE(Alive(keep));
    EXPECT_EQ(Y_AnnCutToClipboard(nullptr, ANN_FMT_NATIVE, 0, 1, 0), YX_ERR_PARAMETER);
    Y_AnnDestroy(root, 0);
}
