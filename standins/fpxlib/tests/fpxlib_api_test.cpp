// The library's entries: an image created row by row reads back through the
// core, a rectangle written into an opened image replaces those pixels, reads
// resample, and misuse answers error numbers.
#include "fpx_image.h"
#include "fpxlib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace yx::fpx;

// Drives the library's entries on a real compound file in the temporary directory. The fixture
// starts the system and the toolkit before each test, Root creates or reopens the storage, and Rgb
// describes an interleaved buffer as three colour planes. The tests write through the entries and
// then compare with ReadLevel on the same storage, so a fault shared by the writing and reading
// entries would still show. Each image is closed before its storage is released, and a storage is
// released before its path is opened again, because it is held exclusively.
class FpxLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        const char *base = std::getenv("TMPDIR");
        // The process id keeps runs at the same time apart. Tests within one process share the
        // name, so TearDown has to remove the file.
        path = std::string(base ? base : "/tmp") + "/yx_fpxlib_api_" + std::to_string(getpid()) + ".fpx";
        ASSERT_EQ(FPX_InitSystem(), FPX_OK);
        ASSERT_EQ(FPX_InitToolkit(0), FPX_OK);
    }
    void TearDown() override {
        FPX_ClearSystem();
        std::remove(path.c_str());
    }
    // The caller owns the returned reference. A failed call is recorded by EXPECT without ending
    // the test, so the caller goes on with whatever s holds.
    IStorage *Root(bool create) {
        IStorage *s = nullptr;
        const std::u16string n(path.begin(), path.end());
        const DWORD mode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
        if (create) EXPECT_EQ(StgCreateDocfile(n.c_str(), mode | STGM_CREATE, 0, &s), S_OK);
        else EXPECT_EQ(StgOpenStorage(n.c_str(), nullptr, mode, nullptr, 0, &s), S_OK);
        return s;
    }
    static FpxRowLayout Rgb(uint8_t *row, int32_t lineStride) {
        FpxRowLayout l{};
        l.uComponents = 3;
        // The three planes share one buffer: component c starts at row + c and steps 3 bytes per
        // pixel, so component 2 of pixel 4 is row[14].
        for (uint32_t c = 0; c < 3; ++c) l.Plane[c] = {FPX_RED + c, 0, 1, 1, 3, lineStride, row + c};
        return l;
    }
    std::string path;
};

TEST_F(FpxLibrary, CreatedRowByRowWrittenIntoAndReadResampled) {
    const uint32_t w = 100, h = 70;
    IStorage *root = Root(true);
    FpxColorSpace cs{};
    cs.uComponents = 3;
    for (uint32_t c = 0; c < 3; ++c) cs.Component[c] = {FPX_RED + c, 0};
    FPXImage *im = nullptr;
    ASSERT_EQ(FPX_CreateImageByStorage(root, 0, w, h, 64, 64, cs, 0, 0, 0, 0, FPX_NONE, &im), FPX_OK);
    std::vector<uint8_t> row(w * 3);
    const FpxRowLayout l = Rgb(row.data(), static_cast<int32_t>(row.size()));
    uint8_t buf[3];
    EXPECT_EQ(FPX_ReadImageRectangle(im, 0, 0, 1, 1, 1, 1, &l), FPX_ERR_ARGUMENT); // nothing to read yet
    for (uint32_t y = 0; y < h; ++y) {
        // x counts bytes, not pixels, and the sum wraps at 256: the last byte of the last row is
        // 299 + 69 = 368, stored as 112. Each row differs from its neighbour by one, so a
        // misplaced row is noticed.
        for (uint32_t x = 0; x < w * 3; ++x) row[x] = static_cast<uint8_t>(x + y);
        // No row number is passed; the image takes the rows in the order of the calls. The layout
        // keeps pointing at the same buffer, which is refilled each time.
        ASSERT_EQ(FPX_WriteImageLine(im, &l), FPX_OK);
    }
    EXPECT_EQ(FPX_WriteImageLine(im, &l), FPX_ERR_ARGUMENT); // one row too many
    ASSERT_EQ(FPX_CloseImage(im), FPX_OK);
    root->Release();

    root = Root(false);
    uint32_t W, H, mw, mh;
    ASSERT_EQ(FPX_OpenImageByStorage(root, 0, &W, &H, &mw, &mh, &cs, &im), FPX_OK);
    EXPECT_EQ(W, w);
    EXPECT_EQ(H, h);
    // One halving brings 100 x 70 to 50 x 35, which fits a 64 x 64 tile, so that is the smallest
    // resolution stored.
    EXPECT_EQ(mw, 50u);
    EXPECT_EQ(mh, 35u);
    // An opened image refuses writing by rows, while the rectangle write further down is accepted.
    EXPECT_EQ(FPX_WriteImageLine(im, &l), FPX_ERR_READ_ONLY);
    // a 2 x 2 rectangle at 10, 20 made white
    std::vector<uint8_t> white(2 * 3 * 2, 255);
    const FpxRowLayout wl = Rgb(white.data(), 6);
    // The right and lower edges are exclusive: 10 to 12 covers columns 10 and 11, and 20 to 22
    // covers rows 20 and 21.
    EXPECT_EQ(FPX_WriteImageRectangle(im, 10, 20, 12, 22, &wl), FPX_OK);
    // Column 100 lies outside the image. The request must be refused whole, since the comparison
    // below also expects column 99 to keep its old value.
    EXPECT_EQ(FPX_WriteImageRectangle(im, 99, 0, 101, 1, &wl), FPX_ERR_ARGUMENT);
    ASSERT_EQ(FPX_CloseImage(im), FPX_OK);
    Pixels full;
    // Levels count from the smallest resolution, so level 1 is the full 100 x 70 and level 0 the
    // 50 x 35.
    ASSERT_EQ(ReadLevel(root, 1, &full), kOk);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w * 3; ++x) {
            // x is a byte position here, so pixels 10 and 11 are bytes 30 to 35.
            const bool inside = y >= 20 && y < 22 && x >= 30 && x < 36;
            ASSERT_EQ(full.data[y * w * 3 + x], inside ? 255 : static_cast<uint8_t>(x + y)) << x << "," << y;
        }

    // a read at half size comes from the stored half resolution; a read of
    // one pixel over 2 x 2 stored ones averages them
    ASSERT_EQ(FPX_OpenImageByStorage(root, 0, &W, &H, &mw, &mh, &cs, &im), FPX_OK);
    Pixels half;
    ASSERT_EQ(ReadLevel(root, 0, &half), kOk);
    std::vector<uint8_t> out(50 * 35 * 3);
    const FpxRowLayout ol = Rgb(out.data(), 150);
    // Read coordinates are measured in image heights: the full height is 1 and the full width 100
    // / 70, about 1.43.
    const float right = static_cast<float>(w) / h;
    ASSERT_EQ(FPX_ReadImageRectangle(im, 0, 0, right, 1, 50, 35, &ol), FPX_OK);
    EXPECT_EQ(out, half.data);
    const FpxRowLayout one = Rgb(buf, 3);
    ASSERT_EQ(FPX_ReadImageRectangle(im, 0, 0, 2.0f / h, 2.0f / h, 1, 1, &one), FPX_OK);
    for (int c = 0; c < 3; ++c) {
        // The top left 2 x 2 pixels: bytes c and 3 + c of rows 0 and 1. For c = 0 they are 0, 3, 1
        // and 4, with sum 8, and (8 + 2) / 4 gives 2; adding 2 rounds to nearest.
        const unsigned sum = full.data[c] + full.data[3 + c] + full.data[w * 3 + c] + full.data[w * 3 + 3 + c];
        EXPECT_EQ(buf[c], (sum + 2) / 4);
    }
    // The left edge 1 lies beyond the right edge 0.5.
    EXPECT_EQ(FPX_ReadImageRectangle(im, 1, 0, 0.5f, 1, 1, 1, &one), FPX_ERR_ARGUMENT);
    EXPECT_EQ(FPX_ReadImageRectangle(im, 0, 0, 1, 1, 1, 1, nullptr), FPX_ERR_ARGUMENT);
    ASSERT_EQ(FPX_CloseImage(im), FPX_OK);
    root->Release();
}

TEST_F(FpxLibrary, EntriesRefuseMisuse) {
    // A non-null start value, so that the null check below proves the failed open cleared the
    // pointer.
    FPXImage *im = reinterpret_cast<FPXImage *>(1);
    uint32_t a, b, c, d;
    FpxColorSpace cs{};
    EXPECT_EQ(FPX_OpenImageByStorage(nullptr, 0, &a, &b, &c, &d, &cs, &im), FPX_ERR_ARGUMENT);
    EXPECT_EQ(im, nullptr);
    // After this the entries answer "not open" until the toolkit is started again; the storage
    // calls go on working.
    FPX_ClearSystem();
    IStorage *root = Root(true);
    EXPECT_EQ(FPX_OpenImageByStorage(root, 0, &a, &b, &c, &d, &cs, &im), FPX_ERR_NOT_OPEN);
    FPX_InitToolkit(0);
    // a storage without an image
    EXPECT_EQ(FPX_OpenImageByStorage(root, 0, &a, &b, &c, &d, &cs, &im), FPX_ERR_FAILURE);
    cs.uComponents = 2;
    EXPECT_EQ(FPX_CreateImageByStorage(root, 0, 10, 10, 64, 64, cs, 0, 0, 0, 0, FPX_NONE, &im), FPX_ERR_ARGUMENT);
    // One component is a count the library takes (the next test creates such an image), so the two
    // calls below vary the tile size and the width instead.
    cs.uComponents = 1;
    EXPECT_EQ(FPX_CreateImageByStorage(root, 0, 10, 10, 32, 32, cs, 0, 0, 0, 0, FPX_NONE, &im), FPX_ERR_ARGUMENT);
    EXPECT_EQ(FPX_CreateImageByStorage(root, 0, 0, 10, 64, 64, cs, 0, 0, 0, 0, FPX_NONE, &im), FPX_ERR_ARGUMENT);
    EXPECT_EQ(FPX_CloseImage(nullptr), FPX_ERR_ARGUMENT);
    root->Release();
}

// Image information values read from a file stay within their property's
// bytes: counts that run past them make the property absent.
TEST_F(FpxLibrary, ImageInformationReadsWithinEachValue) {
    IStorage *root = Root(true);
    FpxColorSpace cs{};
    cs.uComponents = 1;
    cs.Component[0] = {FPX_MONOCHROME, 0};
    FPXImage *im = nullptr;
    ASSERT_EQ(FPX_CreateImageByStorage(root, 0, 8, 8, 64, 64, cs, 0, 0, 0, 0, FPX_NONE, &im), FPX_OK);
    std::vector<uint8_t> row(8, 9);
    FpxRowLayout l{};
    l.uComponents = 1;
    l.Plane[0] = {FPX_MONOCHROME, 0, 1, 1, 1, 8, row.data()};
    for (int y = 0; y < 8; ++y) ASSERT_EQ(FPX_WriteImageLine(im, &l), FPX_OK);
    ASSERT_EQ(FPX_CloseImage(im), FPX_OK);
    // Four bytes, lowest first: u32(18) gives 18, 0, 0, 0.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // a text claiming more characters than follow, before a good one; a list
    // whose second text runs past the value; a table with a huge name count
    const std::string copyright = u32(1000) + "a\0b\0", authorship = u32(2) + "o\0k\0";
    const std::string people = u32(2) + u32(2) + "x\0\0\0" + u32(0x40000000) + "y\0";
    // Only 16 bytes follow the leading 0x7FFFFFFF, so a reader that believed it would run off the
    // end of the value.
    const std::string table = u32(0x7FFFFFFF) + u32(18) + u32(1) + u32(18) + u32(1);
    // Written after the image is closed and before it is opened again, so the open below meets
    // these values.
    ASSERT_TRUE(WriteStream(root, u"\005Image Info",
                            PropertySetBytes(CLSID{0x56616500, 0xC154, 0x11CE, {0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B}},
                                             {{0x22000000, kVtLpwstr, copyright},
                                              {0x22000003, kVtLpwstr, authorship},
                                              {0x23000004, kVtVector | kVtLpwstr, people},
                                              {0x26000004, kVtVector | 12, table}})));
    uint32_t a, b, c, d;
    ASSERT_EQ(FPX_OpenImageByStorage(root, 0, &a, &b, &c, &d, &cs, &im), FPX_OK);
    FpxIntellectualPropertyGroup ip{};
    ASSERT_EQ(FPX_GetIntellectualPropGroup(im, &ip), FPX_OK);
    EXPECT_EQ(ip.bCopyright, 0);
    // The good value comes after the bad one in the same set: one absent property must not take
    // the others with it.
    ASSERT_EQ(ip.bAuthorship, 1);
    ASSERT_EQ(ip.Authorship.uLength, 2u);
    EXPECT_EQ(ip.Authorship.pChars[0], u'o');
    FpxContentDescriptionGroup cd{};
    ASSERT_EQ(FPX_GetContentDescriptionGroup(im, &cd), FPX_OK);
    EXPECT_EQ(cd.bPeople, 0);
    FpxDigitalCameraGroup dc{};
    ASSERT_EQ(FPX_GetDigitalCameraGroup(im, &dc), FPX_OK);
    EXPECT_EQ(dc.bSpatialFrequency, 0);
    // a list of texts from ordinal 140, written and read back
    FpxWideTextList list{};
    ASSERT_EQ(FPX_AllocWideTextList(&list, 2), FPX_OK);
    uint16_t ann[] = {u'A', u'n', u'n'}, bo[] = {u'B', u'o', 0};
    list.pItems[0] = {3, ann};
    list.pItems[1] = {3, bo};
    // Emptied first, so that nothing from the earlier read is set along with the list.
    cd = FpxContentDescriptionGroup{};
    cd.bPeople = 1;
    cd.People = list;
    ASSERT_EQ(FPX_SetContentDescriptionGroup(im, &cd), FPX_OK);
    // The structure assignment above copied only the list's pointer. The read below follows this
    // free, so the texts must come from what the library kept.
    FPX_FreeWideTextList(&list);
    ASSERT_EQ(FPX_GetContentDescriptionGroup(im, &cd), FPX_OK);
    ASSERT_EQ(cd.bPeople, 1);
    ASSERT_EQ(cd.People.uLength, 2u);
    EXPECT_EQ(cd.People.pItems[0].uLength, 4u); // its terminating zero added
    EXPECT_EQ(cd.People.pItems[1].uLength, 3u);
    EXPECT_EQ(cd.People.pItems[1].pChars[1], u'o');
    ASSERT_EQ(FPX_CloseImage(im), FPX_OK);
    root->Release();
}

} // namespace
