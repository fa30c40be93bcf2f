// YBitmapList against gifsicle's animations: the global information, each
// item as gifsicle's own frames, the list's insertion, deletion, walking and
// indexing rules, saving as TIFF pages, and the list views' write-back.
#include "pictures.h"

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>

namespace {

// Both libraries are loaded once, before the first test, and stay loaded until the last one has
// finished. LoadLibraries answers with a mask of what it loaded, so comparing with the whole
// request fails if either one is missing.
class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_FILE;
        ASSERT_EQ(YBase::LoadLibraries(want), want);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_FILE); }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable exists
// to make the registration run during static initialization, before the tests start.
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// One number of gifsicle's --info text.
int InfoNumber(const std::string &info, const std::string &pattern) {
    // The pattern must hold one capturing group of digits, which std::stoi converts. Text that
    // does not match gives -1, so a missing entry shows up as a failed comparison.
    std::smatch m;
    if (!std::regex_search(info, m, std::regex(pattern))) return -1;
    return std::stoi(m[1]);
}

class Lists : public Pictures {
protected:
    // Three frames at offsets, loop 5, background index 3.
    std::string Animation() {
        // The white point at 1,1 is off centre, so a frame that comes out flipped or shifted
        // differs from the expected picture.
        for (const char *c : {"red", "lime", "blue"})
            Convert("-size 8x6 xc:" + std::string(c) + " -fill white -draw 'point 1,1' -colors 4", std::string("f_") + c + ".gif");
        const std::string file = m_dir + "/anim.gif";
        int rc = 0;
        Shell("cd '" + m_dir + "' && gifsicle --loopcount=5 --background=3 --colors 8 --position 0,0 f_red.gif "
              "--position 4,2 f_lime.gif --position 2,5 f_blue.gif > anim.gif 2>/dev/null",
              &rc);
        // This is EXPECT because the ASSERT macros return without a value and cannot be used in a
        // function that returns a string.
        EXPECT_EQ(rc, 0) << "gifsicle is needed";
        return file;
    }
};

TEST_F(Lists, AnimationIsGifsiclesInformationAndFrames) {
    const std::string file = Animation();
    YBitmapList list;
    EXPECT_EQ(list.Load(nullptr, 0, ORDER_RGB, nullptr, nullptr), -13);
    ASSERT_EQ(list.Load(const_cast<char *>(file.c_str()), 0, ORDER_RGB, nullptr, nullptr), 1);
    const std::string info = Shell("gifsicle --color-info '" + file + "'");
    EXPECT_EQ(list.GetGlobalWidth(), InfoNumber(info, "logical screen (\\d+)x"));
    EXPECT_EQ(list.GetGlobalHeight(), InfoNumber(info, "logical screen \\d+x(\\d+)"));
    EXPECT_EQ(list.HasGlobalLoop(), 1u);
    EXPECT_EQ(list.GetGlobalLoop(), InfoNumber(info, "loop count (\\d+)"));
    EXPECT_EQ(list.HasGlobalBackground(), 1u);
    const int bg = InfoNumber(info, "background (\\d+)");
    // The test stops here on any other index, because the pattern and the palette lookup below are
    // both written for entry 3.
    ASSERT_EQ(bg, 3);
    EXPECT_EQ(list.HasGlobalPalette(), 1u);
    // the background names palette entry 3: the list gives its colour
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("3: #([0-9A-F]{6})")));
    const unsigned long rgb = std::stoul(m[1], nullptr, 16);
    // Red and blue change places: gifsicle prints RRGGBB, while the list keeps red in the low
    // byte. For example 0x123456 becomes 0x12 | 0x3400 | 0x560000, which is 0x563412.
    const unsigned long colour = (rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    EXPECT_EQ(list.GetBackgroundColor(), colour);
    const RGBQUAD &e = list.GetPalette()[3];
    EXPECT_EQ(colour, e.rgbRed | e.rgbGreen << 8 | (unsigned long)e.rgbBlue << 16);

    ASSERT_EQ(list.GetItemsCount(), 3u);
    int rc = 0;
    Shell("cd '" + m_dir + "' && gifsicle --explode anim.gif -o ex.gif", &rc);
    ASSERT_EQ(rc, 0);
    // These are the positions given to gifsicle in Animation(), in the same frame order; the two
    // must be changed together.
    const int offsets[3][2] = {{0, 0}, {4, 2}, {2, 5}};
    for (UINT i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        YBitmapBase item;
        ASSERT_EQ(list.GetItem(i, &item, 1), 1);
        EXPECT_EQ(list.GetCurrentIndex(), i);
        EXPECT_EQ(item.GetPlayBackLeft(), offsets[i][0]);
        EXPECT_EQ(item.GetPlayBackTop(), offsets[i][1]);
        // gifsicle numbers exploded frames with three digits, so the fixed "00" is right only for
        // indexes below 10.
        const std::string frame = m_dir + "/ex.gif.00" + std::to_string(i);
        Shell("giftopnm '" + frame + "' > '" + frame + ".ppm' 2>/dev/null");
        EXPECT_EQ(ShownRgb(item), Rgb(frame + ".ppm"));
        EXPECT_EQ(item.IsBitmapListLocked(), 1u);
    }

    // saved as TIFF: one directory per item
    const std::string tif = m_dir + "/pages.tif";
    EXPECT_EQ(list.Save(nullptr, FILE_TIF, 8, 0, nullptr), -13);
    ASSERT_EQ(list.Save(const_cast<char *>(tif.c_str()), FILE_TIF, 8, 0, nullptr), 1);
    // tiffinfo prints one such heading for each directory, so the count of matching lines is the
    // number of pages.
    const std::string dirs = Shell("tiffinfo '" + tif + "' 2>/dev/null | grep -c 'TIFF Directory'");
    EXPECT_EQ(std::stoi(dirs), 3);
}

// Frames with local colour tables only: the first one's gives the palette.
TEST_F(Lists, LocalColourTablesOnly) {
    const std::string file = m_dir + "/local.gif";
    int rc = 0;
    Shell("python3 '" YX_GIF_SCRIPT "' '" + file + "'", &rc);
    ASSERT_EQ(rc, 0);
    const std::string info = Shell("gifsicle --info '" + file + "'");
    // Without this check a global table in the file could supply the palette, and the comparison
    // below would prove nothing about local tables.
    ASSERT_EQ(info.find("global color table"), std::string::npos) << info;
    YBitmapList list;
    ASSERT_EQ(list.Load(const_cast<char *>(file.c_str()), 0, ORDER_RGB, nullptr, nullptr), 1);
    EXPECT_EQ(list.GetGlobalWidth(), InfoNumber(info, "logical screen (\\d+)x"));
    EXPECT_EQ(list.GetGlobalHeight(), InfoNumber(info, "logical screen \\d+x(\\d+)"));
    EXPECT_EQ(list.HasGlobalLoop(), 0u);
    ASSERT_EQ(list.GetItemsCount(), 2u);
    YBitmapBase first;
    ASSERT_EQ(list.GetItem(0, &first, 0), 1);
    RGBQUAD own[4];
    ASSERT_EQ(first.GetColors(0, 4, own), 1);
    EXPECT_EQ(list.HasGlobalPalette(), 1u);
    // The comparison covers all four entries byte for byte, the reserved bytes included. The two
    // colour checks after it make sure that the match is not between two blank tables.
    EXPECT_EQ(memcmp(list.GetPalette(), own, sizeof own), 0);
    EXPECT_EQ(own[0].rgbRed, 255);
    EXPECT_EQ(own[1].rgbGreen, 255);
}

// Makes a one-colour 24-bit image whose left offset counts towards the list's global width. The
// caller owns the result.
YBitmapBase *Frame(int w, int h, int left, unsigned long colour) {
    auto *b = new YBitmapBase(UINT(w), UINT(h), 24, ORDER_RGB, nullptr, TOP_LEFT, UINT(colour), 1, nullptr, 0);
    b->SetPlayBackLeft(left);
    return b;
}

TEST(List, InsertionDeletionWalkingAndIndexing) {
    // Declared first so that it is destroyed last, after the list and every image in this test.
    LiveCheck live;
    YBitmapList list;
    EXPECT_EQ(list.GetItemsCount(), 0u);
    // A count of 0 does not tell an empty list from one not yet created; the status recorded by
    // the call above does.
    EXPECT_EQ(YBase::GetErrorFromList(0), -1017);
    std::unique_ptr<YBitmapBase> a(Frame(100, 50, 0, 0x0000FF)), b(Frame(120, 40, 10, 0x00FF00)),
        c(Frame(30, 30, 0, 0xFF0000));
    ASSERT_EQ(list.InsertItem(a.get(), 0), 1);
    EXPECT_EQ(list.IsCreated(), 1);
    EXPECT_EQ(a->IsAllocated(), 0u) << "the list owns the image now";
    // The first insertion emptied the object, so there is no image left to insert a second time.
    EXPECT_EQ(list.InsertItem(a.get(), 0), -1000);
    ASSERT_EQ(list.InsertItem(b.get(), 1), 1);
    // The global size is the extent of the items with their offsets: the width is the larger of 0
    // + 100 and 10 + 120, the height the larger of 50 and 40.
    EXPECT_EQ(list.GetGlobalWidth(), 130);
    EXPECT_EQ(list.GetGlobalHeight(), 50);
    ASSERT_EQ(list.InsertItem(c.get(), 2), 1);
    EXPECT_EQ(list.InsertItem(reinterpret_cast<YBitmapBase *>(&list), 0), -1055);
    EXPECT_EQ(list.Create(), -1015);

    auto colourOf = [](YBitmapBase &x) { return x.GetPixelColor(0, 0); };
    YBitmapBase target;
    // The rows run in order and each starts from the index the one before left, so they cannot be
    // rearranged. A refused move keeps the current index: "next of the last" stays at 2, and
    // "previous" then reaches 1.
    struct Walk {
        const char *what;
        std::function<int()> call;
        int status;
        UINT current;
        unsigned long colour; // of the target afterwards, 0 when unchanged
    } walks[] = {
        {"first", [&] { return list.GetFirstItem(&target); }, 1, 0, 0x0000FF},
        {"previous of the first", [&] { return list.GetPreviousItem(&target); }, -13, 0, 0},
        {"next", [&] { return list.GetNextItem(&target); }, 1, 1, 0x00FF00},
        {"last", [&] { return list.GetLastItem(&target); }, 1, 2, 0xFF0000},
        {"next of the last", [&] { return list.GetNextItem(&target); }, -13, 2, 0},
        {"previous", [&] { return list.GetPreviousItem(&target); }, 1, 1, 0x00FF00},
        {"current 5", [&] { return list.SetCurrentIndex(5); }, -13, 1, 0},
        {"current 2", [&] { return list.SetCurrentIndex(2); }, 1, 2, 0},
    };
    for (const Walk &w : walks) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(w.call(), w.status);
        EXPECT_EQ(YBase::GetErrorFromList(0), w.status);
        EXPECT_EQ(list.GetCurrentIndex(), w.current);
        if (w.colour) {
            EXPECT_EQ(colourOf(target), w.colour);
            EXPECT_EQ(target.IsBitmapListLocked(), 0u) << "the target has a copy of its own";
        }
    }
    EXPECT_EQ(list.GetItemsCount(), 3u);

    // indexing past the end shows the last item, unlocked
    YBitmapBase &shown = list[7];
    EXPECT_EQ(colourOf(shown), 0xFF0000u);
    EXPECT_EQ(shown.IsBitmapListLocked(), 0u);
    // Indexing hands out the same view object each time, so a later index changes what an earlier
    // reference shows. After list[0], shown is item 0 as well.
    EXPECT_EQ(&list[0], &shown);
    EXPECT_EQ(colourOf(list[0]), 0x0000FFu);

    // moving an item out and back
    YBitmapBase out;
    // Three items have indexes 0 to 2, so 3 is refused and the list stays as it was.
    EXPECT_EQ(list.RemoveItem(3, &out), -13);
    ASSERT_EQ(list.RemoveItem(1, &out), 1);
    EXPECT_EQ(colourOf(out), 0x00FF00u);
    EXPECT_EQ(list.GetItemsCount(), 2u);
    EXPECT_EQ(list.GetCurrentIndex(), 1u);
    YBitmapBase view;
    ASSERT_EQ(list.GetItem(0, &view, 0), 1);
    // The starting value 9 is no valid index here, so the 0 checked below must have been written
    // by the call.
    UINT used = 9;
    EXPECT_EQ(list.SetItem(1, &view, 0, &used), 1) << "a view of this list stores at its own index";
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(view.IsAllocated(), 0u);
    // An image that is no view of this list goes to the index asked for and replaces the item
    // there; the count stays 2, which is why deleting three items is refused below.
    ASSERT_EQ(list.SetItem(1, &out, 1, &used), 1);
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(out.IsAllocated(), 0u);
    YBitmapBase check;
    ASSERT_EQ(list.GetItem(1, &check, 0), 1);
    EXPECT_EQ(colourOf(check), 0x00FF00u);

    // deleting every item
    EXPECT_EQ(list.DeleteItems(0, 3), -13);
    ASSERT_EQ(list.DeleteItems(0, 2), 1);
    EXPECT_EQ(check.IsAllocated(), 0u) << "views let go of deleted items";
    // UINT_MAX stands for no current item. Walking then reports -1017, as for a list never
    // created, and not the -13 given at either end of a filled list.
    EXPECT_EQ(list.GetCurrentIndex(), UINT_MAX);
    EXPECT_EQ(list.GetNextItem(&target), -1017);
    EXPECT_EQ(list.Destroy(), 1);
    EXPECT_EQ(list.IsCreated(), 0);
    // Destroying a list that is already gone succeeds too, so callers need not check first.
    EXPECT_EQ(list.Destroy(), 1);
}

// A view of an item writes its change back; an unlocked one then lets go.
TEST(List, ViewsWriteBack) {
    YBitmapList list;
    std::unique_ptr<YBitmapBase> a(Frame(6, 4, 0, 0x0000FF));
    ASSERT_EQ(list.InsertItem(a.get(), 0), 1);
    // This view is good for one change. Another change needs list[0] to be called again.
    YBitmapBase &item = list[0];
    ASSERT_EQ(item.Fill(0x00FF00), 1);
    EXPECT_EQ(item.IsAllocated(), 0u) << "an unlocked view is left empty after one change";
    YBitmapBase locked;
    ASSERT_EQ(list.GetItem(0, &locked, 0), 1);
    EXPECT_EQ(locked.GetPixelColor(0, 0), 0x00FF00u) << "the change reached the list";
    ASSERT_EQ(locked.Flip(), 1);
    EXPECT_EQ(locked.IsAllocated(), 1u) << "a locked view stays";
    // A locked view cannot free the image by itself, since the list still holds it.
    EXPECT_EQ(locked.Free(), -1052);

    // another list object takes the list, and the views follow it
    YBitmapList other(&list);
    EXPECT_EQ(list.IsCreated(), 0);
    EXPECT_EQ(other.GetItemsCount(), 1u);
    // The view was taken from the first list object, yet its change must now arrive in the second
    // one, which is read back below.
    ASSERT_EQ(locked.Fill(0xFF0000), 1);
    YBitmapBase again;
    ASSERT_EQ(other.GetItem(0, &again, 0), 1);
    EXPECT_EQ(again.GetPixelColor(0, 0), 0xFF0000u);
    EXPECT_EQ(other.SetBitmapList(nullptr), -13);

    // copies of the items, and a list handle handed over with its information
    YBitmapList copy;
    copy = other;
    EXPECT_EQ(copy.GetItemsCount(), 1u);
    EXPECT_NE(copy.GetHandle(), other.GetHandle());
    // The handle is taken out and the copy's own is cleared, so that only the list receiving it
    // below will free it.
    HBITMAPLIST handle = copy.GetHandle();
    *copy.GetpHandle() = nullptr;
    tagBLISTINFO info{};
    info.nGlobalWidth = 77;
    info.bHasGlobalLoop = 1;
    info.nGlobalLoop = 3;
    YBitmapList taken;
    EXPECT_EQ(taken.SetHandle(handle, &info, 1), 1);
    // The width comes from the information passed in: the only item is 6 wide, so 77 cannot have
    // been worked out from the items.
    EXPECT_EQ(taken.GetGlobalWidth(), 77);
    EXPECT_EQ(taken.GetGlobalLoop(), 3);
    EXPECT_EQ(taken.GetItemsCount(), 1u);

    // destroying the list unties its views
    other.Destroy();
    // Even a locked view is emptied and loses its lock when its list goes, so it does not keep
    // pointing at a freed image.
    EXPECT_EQ(locked.IsAllocated(), 0u);
    EXPECT_EQ(locked.IsBitmapListLocked(), 0u);
}

} // namespace
