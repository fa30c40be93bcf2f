// YBitmap's processing operations against the image-processing and display
// calls made directly on a copy, with the change codes a derived class is
// told; the clean-up callbacks on dots drawn by ImageMagick; the planes.
#include "pictures.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// One load serves all tests of this program; none of those below unloads a library.
class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_FILE | YL_IMGPROC | YL_DISPLAY;
        ASSERT_EQ(YBase::LoadLibraries(want), want);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_FILE | YL_IMGPROC | YL_DISPLAY); }
};
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// Records what the base class tells a derived class. Each log entry holds the operation code, its
// class and a phase: 0 for the start, 2 for an end with status 1, 3 for an end with another
// status.
class LoggedBitmap : public YBitmap {
public:
    // Notification is switched on here, so loading a picture may fill the log too; tests clear it
    // before the operation they look at.
    LoggedBitmap() { EnableChangeNotification(1); }
    // The entry is written before the answer is given, so a refused operation still leaves its
    // start in the log. A nonzero refuse is returned in place of 1 and stops the operation.
    int StartChanging(UINT op, UINT cls) override {
        log.push_back({op, cls, 0});
        return refuse ? refuse : 1;
    }
    void EndChanging(UINT op, UINT cls, int status) override { log.push_back({op, cls, status == 1 ? 2 : 3}); }
    // Called once for each dot found. The rectangle is copied, so the list does not depend on the
    // caller's storage afterwards, and the black pixels are added up over all dots.
    int DotRemoveCallBack(HRGN hRegion, RECT *pBound, long lWhite, long lBlack) override {
        dots.push_back(*pBound);
        black += lBlack;
        EXPECT_EQ(hRegion, nullptr);
        (void)lWhite;
        return 1;
    }
    // The comma operator counts the call and then returns 1.
    int PicturizeCallBack(struct_YORL_Bitmap *, int, int) override { return ++pictures, 1; }
    ChangeLog log;
    int refuse = 0;
    std::vector<RECT> dots;
    long black = 0;
    int pictures = 0;
};

class Processing : public Pictures {
protected:
    void SetUp() override {
        Pictures::SetUp();
        // Expected results are worked out from a copy of the loaded picture, so the tests do not
        // rely on particular pixel values here.
        m_picture = Convert("-size 40x30 plasma:fractal -seed 4 -depth 8", "p.ppm");
        m_gray = Convert("-size 40x30 gradient:black-white -depth 8", "g.pgm");
        // a border, a line, dots, holes and an inverted block, slightly turned
        m_page = Convert("-size 300x200 xc:white -fill black -draw 'rectangle 0,0 299,5' -draw 'line 20,60 280,62'"
                         " -draw 'rectangle 40,100 41,101' -draw 'circle 10,140 10,147' -draw 'circle 10,40 10,47'"
                         " -draw 'rectangle 150,110 260,160' -fill white -draw 'rectangle 170,125 240,140'"
                         " -monochrome -depth 1",
                         "page.tif");
    }
    static void LoadDeep(YBitmapBase &into) { MakeDeep(into); }
    std::string m_picture, m_gray, m_page;
};

using Direct = std::function<int(struct_YORL_Bitmap *)>;
using Method = std::function<int(YBitmap &)>;

// Runs each operation twice from the same starting image, by the C call on a copy and by the
// method on the object, then compares status, size, depth and stored pixels. The log must show the
// operation's code once at the start and once at the end.
TEST_F(Processing, EveryOperationIsTheDirectCallWithItsChangeCode) {
    // The tables are static because the lambdas below capture nothing and can still name variables
    // of static storage.
    static uint8_t table[256];
    // Falls from 255 at index 0 to 255 - 127 = 128 at index 255, so it inverts and compresses at
    // once.
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i / 2);
    static RGBQUAD lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    // The methods take pointers that are not const, hence the cast on the library's predefined
    // filters.
    static tagSPATIALFLT *const spatial = const_cast<tagSPATIALFLT *>(YX_SPATIALFLT(1));
    static tagBINARYFLT *const binary = const_cast<tagBINARYFLT *>(YX_BINARYFLT(1));
    static RGBQUAD deepLut[4096];
    // There are 4096 = 2^12 entries, one for each value of bits 0 to 11, which is the range the
    // WindowLevel case passes. Shifting by 4 brings the index to 0 to 255: entry 4095 has 255 in
    // its first two members and 0 in the third.
    for (int i = 0; i < 4096; ++i) deepLut[i] = RGBQUAD{uint8_t(i >> 4), uint8_t(i >> 4), uint8_t(255 - (i >> 4)), 0};
    // One row for each operation; a new one needs its change code and class, a picture it can work
    // on and the matching C call. HalfTone has two rows because angle 0 is compared with the plain
    // call and 45 with the extended one, both under code 62. Where a clean-up method takes one
    // null record, the C call also takes a null callback and null user data.
    const struct {
        const char *name;
        UINT code, cls;
        int picture; // 0 colour, 1 gray, 2 12-bit gray, 3 a 1-bit page
        Method method;
        Direct direct;
    } cases[] = {
        {"HalfTone 0", 62, 8, 1, [](YBitmap &b) { return b.HalfTone(0, 0); },
         [](auto *p) { return _pY_HalfToneBitmap(p, 0); }},
        {"HalfTone 45", 62, 8, 1, [](YBitmap &b) { return b.HalfTone(0, 45); },
         [](auto *p) { return _pY_HalfToneBitmapExt(p, 0, 45); }},
        {"AddNoise", 63, 8, 0, [](YBitmap &b) { return b.AddNoise(0, 0); },
         [](auto *p) { return _pY_AddBitmapNoise(p, 0, 0); }},
        {"AverageFilter", 64, 8, 0, [](YBitmap &b) { return b.AverageFilter(3); },
         [](auto *p) { return _pY_AverageFilterBitmap(p, 3); }},
        {"ChangeContrast", 66, 8, 0, [](YBitmap &b) { return b.ChangeContrast(300); },
         [](auto *p) { return _pY_ChangeBitmapContrast(p, 300); }},
        {"ChangeHue", 67, 8, 0, [](YBitmap &b) { return b.ChangeHue(40); },
         [](auto *p) { return _pY_ChangeBitmapHue(p, 40); }},
        {"ChangeIntensity", 68, 8, 0, [](YBitmap &b) { return b.ChangeIntensity(-200); },
         [](auto *p) { return _pY_ChangeBitmapIntensity(p, -200); }},
        {"ChangeSaturation", 69, 8, 0, [](YBitmap &b) { return b.ChangeSaturation(250); },
         [](auto *p) { return _pY_ChangeBitmapSaturation(p, 250); }},
        {"Despeckle", 71, 8, 0, [](YBitmap &b) { return b.Despeckle(); },
         [](auto *p) { return _pY_DespeckleBitmap(p); }},
        {"Emboss", 78, 8, 0, [](YBitmap &b) { return b.Emboss(2, 50); },
         [](auto *p) { return _pY_EmbossBitmap(p, 2, 50); }},
        {"GammaCorrect", 79, 8, 0, [](YBitmap &b) { return b.GammaCorrect(170); },
         [](auto *p) { return _pY_GammaCorrectBitmap(p, 170); }},
        {"Invert", 80, 8, 0, [](YBitmap &b) { return b.Invert(); }, [](auto *p) { return _pY_InvertBitmap(p); }},
        {"HistoContrast", 81, 8, 0, [](YBitmap &b) { return b.HistoContrast(200); },
         [](auto *p) { return _pY_HistoContrastBitmap(p, 200); }},
        {"HistoEqualize", 82, 8, 0, [](YBitmap &b) { return b.HistoEqualize(); },
         [](auto *p) { return _pY_HistoEqualizeBitmap(p); }},
        {"IntensityDetect", 83, 8, 0, [](YBitmap &b) { return b.IntensityDetect(50, 150); },
         [](auto *p) { return _pY_IntensityDetectBitmap(p, 50, 150); }},
        {"MaxFilter", 84, 8, 0, [](YBitmap &b) { return b.MaxFilter(3); },
         [](auto *p) { return _pY_MaxFilterBitmap(p, 3); }},
        {"MedianFilter", 85, 8, 0, [](YBitmap &b) { return b.MedianFilter(3); },
         [](auto *p) { return _pY_MedianFilterBitmap(p, 3); }},
        {"MinFilter", 86, 8, 0, [](YBitmap &b) { return b.MinFilter(5); },
         [](auto *p) { return _pY_MinFilterBitmap(p, 5); }},
        {"Oilify", 87, 8, 0, [](YBitmap &b) { return b.Oilify(3); },
         [](auto *p) { return _pY_OilifyBitmap(p, 3); }},
        {"Posterize", 88, 8, 0, [](YBitmap &b) { return b.Posterize(4); },
         [](auto *p) { return _pY_PosterizeBitmap(p, 4); }},
        {"Solarize", 89, 8, 0, [](YBitmap &b) { return b.Solarize(100); },
         [](auto *p) { return _pY_SolarizeBitmap(p, 100); }},
        {"SpatialFilter", 90, 8, 0, [](YBitmap &b) { return b.SpatialFilter(spatial); },
         [](auto *p) { return _pY_SpatialFilterBitmap(p, spatial); }},
        {"StretchIntensity", 91, 8, 0, [](YBitmap &b) { return b.StretchIntensity(); },
         [](auto *p) { return _pY_StretchBitmapIntensity(p); }},
        {"Sharpen", 100, 8, 0, [](YBitmap &b) { return b.Sharpen(500); },
         [](auto *p) { return _pY_SharpenBitmap(p, 500); }},
        {"Mosaic", 102, 8, 0, [](YBitmap &b) { return b.Mosaic(4); },
         [](auto *p) { return _pY_MosaicBitmap(p, 4); }},
        {"ContourFilter", 103, 8, 1, [](YBitmap &b) { return b.ContourFilter(15, 35, 5, 1); },
         [](auto *p) { return _pY_ContourFilterBitmap(p, 15, 35, 5, 1); }},
        {"AutoTrim", 61, 8, 0, [](YBitmap &b) { return b.AutoTrim(10); },
         [](auto *p) { return _pY_AutoTrimBitmap(p, 10); }},
        {"RemapIntensity", 38, 6, 0, [](YBitmap &b) { return b.RemapIntensity(table, 0); },
         [](auto *p) { return _pY_RemapBitmapIntensity(p, table, 0); }},
        {"WindowLevel", 40, 6, 2, [](YBitmap &b) { return b.WindowLevel(0, 11, deepLut, 4096, 0); },
         [](auto *p) { return _pY_WindowLevel(p, 0, 11, deepLut, 4096, 0); }},
        {"BinaryFilter", 65, 8, 3, [](YBitmap &b) { return b.BinaryFilter(binary); },
         [](auto *p) { return _pY_BinaryFilterBitmap(p, binary); }},
        {"Deskew", 70, 8, 3, [](YBitmap &b) { long a = 0; return b.Deskew(&a); },
         [](auto *p) { int32_t a = 0; return _pY_DeskewBitmap(p, &a); }},
        {"Smooth", 72, 8, 3, [](YBitmap &b) { return b.Smooth(nullptr); },
         [](auto *p) { return _pY_SmoothBitmap(p, nullptr, nullptr, nullptr); }},
        {"LineRemove", 73, 8, 3, [](YBitmap &b) { return b.LineRemove(nullptr); },
         [](auto *p) { return _pY_LineRemoveBitmap(p, nullptr, nullptr, nullptr); }},
        {"HolePunchRemove", 74, 8, 3, [](YBitmap &b) { return b.HolePunchRemove(nullptr); },
         [](auto *p) { return _pY_HolePunchRemoveBitmap(p, nullptr, nullptr, nullptr); }},
        {"InvertedText", 75, 8, 3, [](YBitmap &b) { return b.InvertedText(nullptr); },
         [](auto *p) { return _pY_InvertedTextBitmap(p, nullptr, nullptr, nullptr); }},
        {"BorderRemove", 76, 8, 3, [](YBitmap &b) { return b.BorderRemove(nullptr); },
         [](auto *p) { return _pY_BorderRemoveBitmap(p, nullptr, nullptr, nullptr); }},
        {"WindowLevelBitmap", 42, 6, 2, [](YBitmap &b) { return b.WindowLevelBitmap(1, 8, lut, 256, ORDER_RGB); },
         [](auto *p) { return _pY_WindowLevelBitmap(p, 1, 8, lut, 256, ORDER_RGB); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case keeps one operation's result from becoming the next one's
        // input.
        LoggedBitmap bitmap;
        // Kind 2 is built in memory; the others come from files: 3 the page, 1 the gray picture, 0
        // the colour one.
        if (c.picture == 2)
            LoadDeep(bitmap);
        else
            Load(c.picture == 3 ? m_page : c.picture ? m_gray : m_picture, bitmap);
        bitmap.log.clear();
        struct_YORL_Bitmap copy{};
        // The copy has to be made before either side runs, since both change their image in place.
        ASSERT_EQ(_pY_CopyBitmap(&copy, bitmap.GetHandle()), 1);
        const int direct = c.direct(&copy);
        EXPECT_EQ(c.method(bitmap), direct);
        // Equal results are not enough: if both sides failed with the same code, the comparison
        // above would still pass.
        EXPECT_EQ(direct, 1);
        // The whole log is compared, so an extra or missing notification fails as well as a wrong
        // code.
        EXPECT_EQ(bitmap.log, (ChangeLog{{c.code, c.cls, 0}, {c.code, c.cls, 2}}));
        // Width and depth are compared as well as pixels, since an operation such as AutoTrim can
        // change the size of the image.
        EXPECT_EQ(bitmap.GetHandle()->nWidth, copy.nWidth);
        EXPECT_EQ(bitmap.GetHandle()->nBitsPerPixel, copy.nBitsPerPixel);
        EXPECT_EQ(Stored(bitmap.GetHandle()), Stored(&copy));
        _pY_FreeBitmap(&copy);
    }
}

// Operations that only read the image must not call the change hooks, so the log has to stay empty
// after them.
TEST_F(Processing, ReadingOperationsTellNothing) {
    LoggedBitmap bitmap;
    Load(m_gray, bitmap);
    bitmap.log.clear();
    unsigned long histogram[256] = {};
    uint32_t direct[256] = {};
    ASSERT_EQ(bitmap.GetHistogram(histogram, 0), 1);
    ASSERT_EQ(_pY_GetBitmapHistogram(bitmap.GetHandle(), direct, 0), 1);
    // Compared entry by entry, because unsigned long can be wider than uint32_t and the two arrays
    // then differ in layout.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(histogram[i], direct[i]) << i;
    LoggedBitmap deep;
    LoadDeep(deep);
    deep.log.clear();
    UINT lo = 0, hi = 0;
    ASSERT_EQ(deep.GetMinMaxVal(&lo, &hi), 1);
    EXPECT_EQ(lo, 100u);
    EXPECT_EQ(hi, 300u);
    // The two pairs start from different values, so outputs that neither call had written would
    // not compare equal.
    int lowBit = -1, highBit = -1, directLow = -2, directHigh = -2;
    ASSERT_EQ(deep.GetMinMaxBits(&lowBit, &highBit), 1);
    ASSERT_EQ(_pY_GetMinMaxBits(deep.GetHandle(), &directLow, &directHigh), 1);
    EXPECT_EQ(lowBit, directLow);
    EXPECT_EQ(highBit, directHigh);
    EXPECT_TRUE(deep.log.empty());
    RECT r{};
    EXPECT_EQ(bitmap.GetAutoTrimRect(10, &r), _pY_GetAutoTrimRect(bitmap.GetHandle(), 10, &r));
    // Covers both the histogram and the trim rectangle, as the log was last cleared before the
    // two.
    EXPECT_TRUE(bitmap.log.empty());
    RGBQUAD mine[256] = {}, theirs[256] = {};
    // A static call that needs no bitmap. Both tables start zeroed, so entries left unwritten
    // compare equal too.
    EXPECT_EQ(YBitmap::WindowLevelFillLUT(mine, 256, 0xFF, 0xFF0000, 10, 200, 0, 7, 0, 255, 0),
              _pY_WindowLevelFillLUT(theirs, 256, 0xFF, 0xFF0000, 10, 200, 0, 7, 0, 255, 0));
    EXPECT_EQ(memcmp(mine, theirs, sizeof mine), 0);
}

TEST_F(Processing, RefusalsAndEmptyBitmaps) {
    LoggedBitmap bitmap;
    // An object without an image is turned down before StartChanging is called, so nothing is
    // logged.
    EXPECT_EQ(bitmap.Invert(), -1000);
    EXPECT_TRUE(bitmap.log.empty());
    Load(m_picture, bitmap);
    bitmap.log.clear();
    const auto before = Stored(bitmap.GetHandle());
    // The value returned by StartChanging becomes the method's own result. The image is left as it
    // was and EndChanging is not called, so the log holds the start entry alone.
    bitmap.refuse = -5;
    EXPECT_EQ(bitmap.Sharpen(500), -5);
    EXPECT_EQ(Stored(bitmap.GetHandle()), before);
    EXPECT_EQ(bitmap.log, (ChangeLog{{100, 8, 0}}));
    // with notification off nothing is told
    bitmap.refuse = 0;
    bitmap.log.clear();
    bitmap.EnableChangeNotification(0);
    EXPECT_EQ(bitmap.Invert(), 1);
    EXPECT_TRUE(bitmap.log.empty());
}

TEST_F(Processing, DotRemovalReportsEachDrawnDot) {
    // Every dot is its centre plus one pixel on each side, a 3x3 square of 9 black pixels: the one
    // at 20,20 covers 19 to 21 both ways.
    const int centres[7][2] = {{20, 20}, {60, 25}, {100, 15}, {140, 40}, {30, 70}, {90, 80}, {170, 75}};
    std::string draw;
    for (const auto &c : centres)
        draw += " -draw 'rectangle " + std::to_string(c[0] - 1) + "," + std::to_string(c[1] - 1) + " " +
                std::to_string(c[0] + 1) + "," + std::to_string(c[1] + 1) + "'";
    const std::string page = Convert("-size 200x100 xc:white -fill black" + draw + " -monochrome -depth 1", "dots.tif");
    LoggedBitmap bitmap;
    Load(page, bitmap);
    bitmap.log.clear();
    // The count of black pixels below relies on a 1-bit page, where the squares have no gray
    // edges.
    ASSERT_EQ(bitmap.GetBitsPerPixel(), 1);
    LiveCheck live;
    // The dots are 3 by 3, between the 1 and the 6 given here, so all seven should be taken.
    tagDOTREMOVE record{32, DOT_USE_SIZE, 1, 1, 6, 6, nullptr, nullptr};
    ASSERT_EQ(bitmap.DotRemove(&record), 1);
    ASSERT_EQ(bitmap.dots.size(), 7u);
    // Seven dots of nine pixels make 63; a dot reported twice or only in part would change the
    // sum.
    EXPECT_EQ(bitmap.black, 7 * 9);
    for (const auto &c : centres) {
        // Looks for any reported rectangle that holds the centre, so the order of the callbacks
        // does not matter.
        const bool held = std::any_of(bitmap.dots.begin(), bitmap.dots.end(), [&](const RECT &r) {
            return r.left <= c[0] && c[0] <= r.right && r.top <= c[1] && c[1] <= r.bottom;
        });
        EXPECT_TRUE(held) << c[0] << "," << c[1];
    }
    // Seven callbacks still make one operation, with a single start and end. The code 74 is also
    // the one HolePunchRemove tells in the table above.
    EXPECT_EQ(bitmap.log, (ChangeLog{{74, 8, 0}, {74, 8, 2}}));
}

// Splits a colour picture into planes and merges them into an empty object, which must then show
// the same colours.
TEST_F(Processing, PlanesSeparateAndMergeBack) {
    YBitmap bitmap;
    Load(m_picture, bitmap);
    const auto before = ShownRgb(bitmap);
    LiveCheck live;
    YBitmap planes[4];
    ASSERT_EQ(bitmap.ColorSeparate(planes, 0), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(planes[i].IsAllocated()) << i;
        EXPECT_EQ(planes[i].GetBitsPerPixel(), 8) << i;
    }
    // With flags 0 only three planes are made, and the fourth object of the array is left empty.
    EXPECT_FALSE(planes[3].IsAllocated());
    LoggedBitmap merged;
    ASSERT_EQ(merged.ColorMerge(planes, 0), 1);
    // Merging creates the image, so unlike Invert it works on an empty object, and it tells its
    // change there too.
    EXPECT_EQ(merged.log, (ChangeLog{{14, 2, 0}, {14, 2, 2}}));
    EXPECT_EQ(ShownRgb(merged), before);
    // four planes for flags 1: past three objects there is no fourth
    std::unique_ptr<YBitmap[]> three(new YBitmap[3]);
    // The same three objects are too few once flags 1 asks for four planes. The error is the one a
    // null array gives.
    EXPECT_EQ(merged.ColorMerge(three.get(), 1), -1002);
    EXPECT_EQ(merged.ColorMerge(nullptr, 0), -1002);
    EXPECT_EQ(merged.ColorSeparate(nullptr, 0), -1002);
}

TEST_F(Processing, CompanionsOfTheBitmapClass) {
    YBitmap bitmap;
    // A plain bitmap has no vector companions, so these two return null where the calls below
    // return objects.
    EXPECT_EQ(bitmap.VectorFile(), nullptr);
    EXPECT_EQ(bitmap.VectorObject(), nullptr);
    auto *file = static_cast<YFile *>(bitmap.File());
    ASSERT_NE(file, nullptr);
    // The companion is made once and kept: a second call returns the same object, and that object
    // points back to its bitmap. The test does not delete it.
    EXPECT_EQ(bitmap.File(), file);
    EXPECT_EQ(file->GetBitmap(), &bitmap);
    EXPECT_NE(bitmap.MemoryFile(), nullptr);
    EXPECT_NE(bitmap.Paint(), nullptr);
    EXPECT_NE(bitmap.PaintEffect(), nullptr);
    // The factory returns a heap object that the caller has to delete, which unique_ptr does here.
    std::unique_ptr<YBitmap> made(YBitmap::Yorl_CreateYBitmap());
    ASSERT_NE(made, nullptr);
    Load(m_picture, bitmap);
    // The copy is given the image as well, so its stored rows must match those of the source.
    YBitmap copy(bitmap);
    EXPECT_EQ(Stored(copy.GetHandle()), Stored(bitmap.GetHandle()));
}

} // namespace

namespace {

// PicturizeCS is static and gets its object as an untyped pointer. It has to establish that the
// pointer is a live bitmap object before it calls PicturizeCallBack on it.
TEST(Picturize, TheTrampolineChecksTheObjectAndItsSwitch) {
    LoggedBitmap bitmap;
    // The address of a plain int stands for a pointer to something that was never a bitmap object.
    int notABitmap = 0;
    EXPECT_EQ(YBitmap::PicturizeCS(nullptr, 0, 0, &notABitmap), -1059);
    const struct {
        UINT sw;
        int calls;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}};
    // Only switch value 1 leads to the callback. With 0 or 2 it is skipped, yet the result is 1
    // all the same, so the count is what tells them apart.
    for (const auto &c : cases) {
        bitmap.pictures = 0;
        bitmap.EnableCallBack(c.sw);
        EXPECT_EQ(YBitmap::PicturizeCS(nullptr, 3, 4, &bitmap), 1) << c.sw;
        EXPECT_EQ(bitmap.pictures, c.calls) << c.sw;
    }
    // an object destroyed since
    auto *gone = new LoggedBitmap;
    // The callback is enabled before the delete, so a trampoline that took the old address for a
    // live object would go on to call into it.
    gone->EnableCallBack(1);
    void *stale = gone;
    delete gone;
    // A destroyed object gives the same -1059 as a pointer that never was a bitmap; a live one
    // with its switch off would have given 1.
    EXPECT_EQ(YBitmap::PicturizeCS(nullptr, 0, 0, stale), -1059);
}

} // namespace
