// YBitmapBase as an application uses it: images handed over by record, the
// copy family checked against ImageMagick, the change notification of each
// operation, the list tie, and the plain fields.
#include <yx/yxclasslib.h>
#include "keep_mapped.h"
#include "pictures.h"
#include "slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The libraries stay loaded for the whole program: the class library's
// registers hold their uses, so no release happens in between.
class Loaded : public ::testing::Environment {
    // The returned mask is compared with the requested one, so a library that did not load stops
    // the run here and not as a puzzling status in some later test.
    void SetUp() override { ASSERT_EQ(YBase::LoadLibraries(YL_KERNEL | YL_FILE), YL_KERNEL | YL_FILE); }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_FILE); }
};
// The initialiser runs before main, so the environment is registered ahead of the tests.
// GoogleTest takes ownership of the object, which is why nothing here deletes it.
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// The picture's pixels as RGB from the top row down, whatever the stored
// order and depth (palette entries looked up for 8 bits).
std::vector<uint8_t> TopDownRgb(YBitmapBase &b) {
    struct_YORL_Bitmap *h = b.GetHandle();
    // The row buffer has the length of a stored line, which may be longer than the pixels in it;
    // the loop below reads just the first nWidth pixels.
    std::vector<uint8_t> out, row(size_t(h->nBytesPerLine));
    RGBQUAD palette[256] = {};
    // The colour table is fetched for 8 bits alone, where a row holds indexes. At other depths it
    // stays zero and is not looked at.
    if (h->nBitsPerPixel == 8) EXPECT_EQ(_pY_GetBitmapColors(h, 0, 256, palette), 1);
    for (int y = 0; y < h->nHeight; ++y) {
        // Rows are asked for by their stored index. In a bottom-up picture of height 30, y = 0
        // reads stored row 29 and y = 29 reads row 0, so the result starts with the visible top
        // row in both layouts.
        const int stored = h->nViewPerspective == BOTTOM_LEFT ? h->nHeight - 1 - y : y;
        EXPECT_GT(_pY_GetBitmapRow(h, row.data(), stored, uint32_t(row.size())), 0);
        for (int x = 0; x < h->nWidth; ++x) {
            if (h->nBitsPerPixel == 8) {
                // RGBQUAD keeps blue first in memory, so the three parts are picked by name to
                // come out as red, green, blue.
                const RGBQUAD &q = palette[row[size_t(x)]];
                out.insert(out.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
            } else {
                // The three bytes are taken in the order the row holds them, without a look at the
                // colour order, so the result is RGB when the image is held as ORDER_RGB. The
                // images compared with ImageMagick are loaded that way.
                out.insert(out.end(), row.begin() + 3 * x, row.begin() + 3 * x + 3);
            }
        }
    }
    return out;
}

// Picture files made by ImageMagick, and its crops of them.
class Magick : public Pictures {
protected:
    // A 40 x 30 picture, 24 bits or 8 bits with a palette.
    std::string Make(bool palette) {
        // The two depths have separate file names, so making one picture does not overwrite the
        // other within a test.
        const std::string file = m_dir + (palette ? "/p8.bmp" : "/t24.bmp");
        int rc = 0;
        // The lime block and the single yellow point lie off centre, so a mirrored or shifted crop
        // cannot pass for the right one. The gradient has at most 30 colours, one for each row,
        // and with the two marks that makes 32, below the 60 the palette may take.
        Shell("convert -size 40x30 gradient:red-blue -fill lime -draw 'rectangle 5,4 9,20' -fill yellow -draw "
              "'point 31,2' " +
                  std::string(palette ? "-colors 60 -type Palette" : "-type TrueColor") + " bmp3:'" + file + "' 2>&1",
              &rc);
        EXPECT_EQ(rc, 0) << "ImageMagick's convert is needed";
        return file;
    }
    // Gives w * h * 3 raw bytes without a header, the same form as TopDownRgb, so the two vectors
    // compare directly. The repage step drops the offset that a crop otherwise remembers. The
    // output file is reused by each call, so it is read back before the next one.
    std::vector<uint8_t> Crop(const std::string &file, int w, int h, int x, int y) {
        const std::string out = m_dir + "/crop.rgb";
        int rc = 0;
        Shell("convert '" + file + "' -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) +
                  "+" + std::to_string(y) + " +repage -depth 8 rgb:'" + out + "' 2>&1",
              &rc);
        EXPECT_EQ(rc, 0);
        return ReadBytes(out);
    }
};

// An application's road: a bitmap object made by its creating constructor
// takes a loaded image over by record; CopyRect of it is ImageMagick's crop.
TEST_F(Magick, CopyRectIsImageMagicksCrop) {
    for (bool palette : {false, true}) {
        SCOPED_TRACE(palette ? "8 bits with a palette" : "24 bits");
        const std::string file = Make(palette);
        // The object begins with a 4 x 4 image of its own, so the SetHandle below has to replace
        // an image and not merely fill an empty object.
        YBitmapBase source(4, 4, 24, ORDER_RGB, nullptr, TOP_LEFT, 0x00FF00, 1, nullptr, 0);
        ASSERT_EQ(source.IsAllocated(), 1u);
        struct_YORL_Bitmap loaded{};
        ASSERT_EQ(_pY_LoadBitmap(file.c_str(), &loaded, 0, ORDER_RGB, nullptr, nullptr), 1);
        ASSERT_EQ(loaded.nBitsPerPixel, palette ? 8 : 24);
        ASSERT_EQ(source.SetHandle(&loaded, 1), 1);
        // the caller's record is cleared: the object owns the image
        const struct_YORL_Bitmap zero{};
        // The comparison covers the whole record, so no pointer, size or flag may stay behind in
        // it. A leftover pData would give the image two owners.
        EXPECT_EQ(memcmp(&loaded, &zero, sizeof zero), 0);
        EXPECT_EQ(source.GetWidth(), 40);
        // The whole picture is compared before any crop, so a difference in loading or row order
        // shows here and is not blamed on CopyRect.
        EXPECT_EQ(TopDownRgb(source), Crop(file, 40, 30, 0, 0));

        // (x, y, w, h) in the picture's top-down coordinates
        for (auto [x, y, w, h] : {std::tuple{0, 0, 40, 30}, {3, 2, 10, 7}, {30, 0, 10, 30}, {0, 29, 40, 1},
                                  {39, 29, 1, 1}, {5, 4, 5, 17}}) {
            // Besides an inner block, the list touches the borders: 30 + 10 reaches the right
            // edge, 29 + 1 the last row, and 39,29 is the last pixel. The 5 x 17 case is exactly
            // the lime block, columns 5 to 9 and rows 4 to 20, so one column or row too far brings
            // in gradient colours.
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y));
            YBitmapBase crop;
            // rows are the stored ones: a bottom-up record holds the last row first
            const int row = source.GetViewPerspective() == BOTTOM_LEFT ? 30 - y - h : y;
            // For the crop 10x7+3+2 of a bottom-up image the start row is 30 - 2 - 7 = 21. Stored
            // rows 21 to 27 are then picture rows 8 up to 2, which TopDownRgb turns round again.
            ASSERT_EQ(crop.CopyRect(source, x, row, UINT(w), UINT(h)), 1);
            EXPECT_EQ(crop.GetBitsPerPixel(), palette ? 8 : 24);
            EXPECT_EQ(TopDownRgb(crop), Crop(file, w, h, x, y));
            // Right and bottom lie one past the last pixel, so the width is right - left. The same
            // crop in a top-down image is {3, 2, 13, 9}, and this overload must give the same
            // pixels as the one with a width and height.
            RECT r{x, row, x + w, row + h};
            YBitmapBase again;
            ASSERT_EQ(again.CopyRect(source, r), 1);
            EXPECT_EQ(TopDownRgb(again), TopDownRgb(crop));
        }

        // Copy and CopyHandle, then destroying both, leave the source as it was
        const std::vector<uint8_t> before = TopDownRgb(source);
        {
            // These objects die at the end of the inner block, while source lives on. If shared
            // freed the image it borrows, the checks after the block would find source's pixels
            // gone.
            YBitmapBase copy, shared;
            ASSERT_EQ(copy.Copy(source), 1);
            // The pData pointers tell the two operations apart: Copy makes pixels of its own,
            // CopyHandle points at the pixels of the source.
            EXPECT_NE(copy.GetHandle()->pData, source.GetHandle()->pData);
            EXPECT_EQ(TopDownRgb(copy), before);
            ASSERT_EQ(shared.CopyHandle(source), 1);
            EXPECT_EQ(shared.GetHandle()->pData, source.GetHandle()->pData);
            // The object already holds an image, if only a borrowed one, and CopyHandle refuses to
            // replace it. Free has to come first.
            EXPECT_EQ(shared.CopyHandle(copy), -1005);
            YBitmapBase assigned;
            // Assignment is checked for its pixels, against the content of the original source.
            assigned = copy;
            EXPECT_EQ(TopDownRgb(assigned), before);
        }
        EXPECT_EQ(source.IsAllocated(), 1u);
        EXPECT_EQ(TopDownRgb(source), before);
    }
}

// The cases run in table order on the same two objects, one holding an image and one empty. Each
// failure has to leave both as they were, otherwise the later cases would start from a different
// state.
TEST(BitmapObject, CopyFamilyChecksAndAFailureLeavesTheObject) {
    YBitmapBase empty, target(8, 8, 24, ORDER_RGB, nullptr, TOP_LEFT, 0xFF, 1, nullptr, 0);
    // The pixel pointer serves as the witness that target still holds its first image: a call that
    // freed or replaced it before failing would change the pointer.
    void *const data = target.GetHandle()->pData;
    struct Case {
        const char *name;
        // Each call is wrapped so that it runs inside the loop below and not while the table is
        // built. The error list is read straight after it, before the next case can add an entry.
        std::function<int()> call;
        int status;
    };
    const Case cases[] = {
        {"Copy of an empty source", [&] { return target.Copy(empty); }, -1002},
        {"CopyRect of an empty source", [&] { return target.CopyRect(empty, 0, 0, 1, 1); }, -1002},
        {"CopyRect at column -1", [&] { return empty.CopyRect(target, -1, 0, 1, 1); }, -1002},
        {"CopyRect of width 0", [&] { return empty.CopyRect(target, 0, 0, 0, 1); }, -1002},
        {"CopyRect with the kernel's cell empty", [&] {
             // The cell is a plain function pointer shared by the whole program. It is emptied for
             // one call and put back before the status is returned, since the other tests copy
             // rectangles through it. The 2 x 2 rectangle fits the 8 x 8 image, so the empty cell
             // is what the call fails on.
             auto *const keep = std::exchange(_pY_CopyBitmapRect, nullptr);
             const int status = target.CopyRect(target, 0, 0, 2, 2);
             _pY_CopyBitmapRect = keep;
             return status;
         }, -1039},
        {"Create of height 0", [&] { return target.Create(4, 0, 24, 0, nullptr, 0, 1, nullptr, 0); }, -1002},
        {"CreateAlphaBitmap of an empty source", [&] { return target.CreateAlphaBitmap(empty); }, -1002},
        {"CopyData into an empty object", [&] { return empty.CopyData(target); }, -1000},
        {"CopyData from an empty source", [&] { return target.CopyData(empty); }, -1002},
        {"CopyHandle into an allocated object", [&] { return target.CopyHandle(target); }, -1005},
        {"Initialize with a negative width", [&] { return target.Initialize(-1, 2, 8); }, -1002},
        {"Access of an empty object", [&] { return empty.Access(); }, -1000},
        {"Release of an empty object", [&] { return empty.Release(); }, -1000},
        {"Flip of an empty object", [&] { return empty.Flip(); }, -1000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(), c.status) << c.name;
        // A failure has to be told twice with the same number: as the return value and as entry 0,
        // the newest one, of the error list.
        EXPECT_EQ(YBase::GetErrorFromList(0), c.status) << c.name;
        EXPECT_EQ(target.GetHandle()->pData, data) << c.name;
        EXPECT_EQ(empty.IsAllocated(), 0u) << c.name;
    }
}

// A derived class that logs the change notification.
struct Change {
    UINT op, cls;
    // True for an entry from EndChanging, false for one from StartChanging.
    bool end;
    // Has a meaning in an end entry alone; a start entry carries 0 here.
    int status;
    // The status counts for end entries and is ignored for start entries, so {36, 6, false, 0}
    // equals {36, 6, false, 5}, while two ends with 1 and -77 differ.
    bool operator==(const Change &o) const {
        return op == o.op && cls == o.cls && end == o.end && (!end || status == o.status);
    }
};
// GoogleTest uses this to print a log that does not match: a successful Fill reads as Start(36, 6)
// and End(36, 6, 1).
std::ostream &operator<<(std::ostream &os, const Change &c) {
    return os << (c.end ? "End(" : "Start(") << c.op << ", " << c.cls << (c.end ? ", " + std::to_string(c.status) : "")
              << ")";
}

// Stands in for an application's derived class. It records both notifications, and its two answers
// let a test cancel an operation before it starts or stop it on the way. It also opens the
// inherited state that the tests need to see or set.
class Watched : public YBitmapBase {
public:
    using YBitmapBase::YBitmapBase;
    // The answer decides whether the operation goes on: 1 lets it run, and another value such as
    // -1059 cancels it and becomes its result.
    int StartChanging(UINT op, UINT cls) override {
        log.push_back({op, cls, false, 0});
        return refuse;
    }
    void EndChanging(UINT op, UINT cls, int status) override { log.push_back({op, cls, true, status}); }
    // Consulted by a running operation when the status callback is enabled. An answer of -77 ends
    // a Fill, which then returns -77.
    int StatusCallBack(int) override { return progressAnswer; }
    UINT Accessed() const { return m_bAccessed; }
    UINT Shared() const { return m_bSharedHandle; }
    // Writes the tie fields directly, so a test can pose as a list without having one. The index 3
    // stands for no real position. TieTo(nullptr, 0) removes the tie again, which the tests do
    // before they let an object free its own image.
    void TieTo(YBitmapList *list, UINT lock) {
        m_pBitmapList = list;
        m_nListIndex = 3;
        m_bListLock = lock;
    }
    bool Tied() const { return m_pBitmapList != nullptr; }
    std::vector<Change> log;
    int refuse = 1;
    int progressAnswer = 1;
};

// The expected log of one operation that succeeded: its start, then its end with status 1.
std::vector<Change> Pair(UINT op, UINT cls) { return {{op, cls, false, 0}, {op, cls, true, 1}}; }

// Each operation names itself once to StartChanging and once to
// EndChanging; its inner Free, Access, Release and SetHandle stay silent.
TEST(ChangeNotification, EachOperationNamesItselfOnce) {
    // Both sources are plain YBitmapBase objects and so stay out of the log. The alpha source has
    // 32 bits, the others in this test 24 or 8.
    YBitmapBase other(6, 5, 24, ORDER_RGB, nullptr, TOP_LEFT, 0x123456, 1, nullptr, 0);
    YBitmapBase alpha(6, 5, 32, ORDER_BGR, nullptr, TOP_LEFT, 0x123456, 1, nullptr, 0);
    struct Case {
        const char *name;
        bool allocated; // the object holds an image before
        std::function<int(Watched &)> call;
        UINT op, cls;
    };
    // The op number belongs to one operation, while the class is shared by related ones: Copy is 7
    // and Create is 10, both in class 2. SetHandle with a record and with nothing report the same
    // pair.
    const Case cases[] = {
        {"SetHandle", true, [&](Watched &w) {
             // The case makes a fresh image on each call, as it runs twice for one object, and
             // SetHandle takes that image over, so it is not freed here.
             struct_YORL_Bitmap b{};
             EXPECT_EQ(_pY_CreateBitmap(&b, 1, 3, 3, 8, 0, nullptr, 0, nullptr, 0), 1);
             return w.SetHandle(&b, 1);
         }, 5, 2},
        {"SetHandle with nothing", true, [](Watched &w) { return w.SetHandle(nullptr, 1); }, 5, 2},
        {"Allocate", false, [](Watched &w) {
             // Allocate needs the dimensions that Initialize sets, but Initialize would log its
             // own pair 13, 2. The switch is off for that step and then gets its earlier value
             // back, which is 1 in the first pass and 0 in the silent second one.
             const UINT was = w.EnableChangeNotification(0);
             EXPECT_EQ(w.Initialize(4, 4, 8), 1);
             w.EnableChangeNotification(was);
             return w.Allocate(1);
         }, 6, 2},
        {"Copy", true, [&](Watched &w) { return w.Copy(other); }, 7, 2},
        {"CopyData", true, [&](Watched &w) { return w.CopyData(other); }, 8, 2},
        {"CopyHandle", false, [&](Watched &w) { return w.CopyHandle(other); }, 9, 2},
        {"Create", true, [](Watched &w) { return w.Create(3, 2, 24, 0, nullptr, 0, 1, nullptr, 0); }, 10, 2},
        {"CreateAlphaBitmap", true, [&](Watched &w) { return w.CreateAlphaBitmap(alpha); }, 12, 2},
        {"Initialize", true, [](Watched &w) { return w.Initialize(4, 4, 8); }, 13, 2},
        {"Free", true, [](Watched &w) { return w.Free(); }, 19, 3},
        {"Access", true, [](Watched &w) { return w.Access(); }, 22, 4},
        {"Release", true, [](Watched &w) {
             // Release needs an access to end, and that Access would log the pair 22, 4, so it is
             // made with the switch off.
             const UINT was = w.EnableChangeNotification(0);
             w.Access();
             w.EnableChangeNotification(was);
             return w.Release();
         }, 23, 4},
        {"Clear", true, [](Watched &w) { return w.Clear(); }, 24, 6},
        {"CopyRect", true, [&](Watched &w) { return w.CopyRect(other, 1, 1, 2, 2); }, 26, 6},
        {"Fill", true, [](Watched &w) { return w.Fill(0xFF); }, 36, 6},
        {"Flip", true, [](Watched &w) { return w.Flip(); }, 48, 7},
        {"Reverse", true, [](Watched &w) { return w.Reverse(); }, 49, 7},
        {"ChangeHeight", true, [](Watched &w) { return w.ChangeHeight(3); }, 54, 5},
        {"SetDstRect", false, [](Watched &w) {
             RECT r{1, 2, 3, 4};
             return w.SetDstRect(&r);
         }, 3, 1},
    };
    for (const Case &c : cases) {
        Watched w;
        // The image is made before the switch goes on, so this Create leaves no entry and the log
        // holds the tested operation alone.
        if (c.allocated) ASSERT_EQ(w.Create(6, 5, 24, 0, nullptr, 0, 1, nullptr, 0), 1) << c.name;
        w.EnableChangeNotification(1);
        EXPECT_EQ(c.call(w), 1) << c.name;
        EXPECT_EQ(w.log, Pair(c.op, c.cls)) << c.name;
        // The switch is read back, since neither the operation nor a case that turns it off for
        // its preparation may leave it changed.
        EXPECT_EQ(w.IsChangeNotificationEnabled(), 1u) << c.name;
        // with the switch off nothing is told
        w.EnableChangeNotification(0);
        w.log.clear();
        // The result is not looked at, because the first call has changed the object: a second
        // CopyHandle, for example, meets an image already held and fails. What counts is the empty
        // log.
        c.call(w);
        EXPECT_TRUE(w.log.empty()) << c.name;
    }
    // The CopyHandle case borrowed this image and its object is gone by now, so the image must
    // have survived that.
    EXPECT_EQ(other.IsAllocated(), 1u);
}

TEST(ChangeNotification, ARefusalCancelsTheOperation) {
    Watched w(9, 7, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    // One white pixel marks the corner of a black picture. A Flip that ran in spite of the refusal
    // would carry it to another row, and reading it back below would give black.
    ASSERT_EQ(_pY_PutPixelColor(w.GetHandle(), 0, 0, 0xFFFFFF), 1);
    w.EnableChangeNotification(1);
    w.refuse = -1059;
    EXPECT_EQ(w.Flip(), -1059);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1059);
    // A start without an end: the operation never began, so there is nothing to report as
    // finished.
    EXPECT_EQ(w.log, (std::vector<Change>{{48, 7, false, 0}}));
    EXPECT_EQ(_pY_GetPixelColor(w.GetHandle(), 0, 0), 0xFFFFFFu);
    // nothing else happens either
    YBitmapBase other(2, 2, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    void *const data = w.GetHandle()->pData;
    // Copy and Free are refused in the same way, and the unchanged pointer afterwards shows that
    // Copy did not release the old image before it asked.
    EXPECT_EQ(w.Copy(other), -1059);
    EXPECT_EQ(w.Free(), -1059);
    EXPECT_EQ(w.GetHandle()->pData, data);
    w.refuse = 1;
}

// A Fill that fails (stopped by the object's own progress callback) tells
// its end only with the always-end switch on, and then with the failure.
TEST(ChangeNotification, AlwaysEndTellsTheFailure) {
    for (UINT always : {0u, 1u}) {
        Watched w(64, 64, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
        w.EnableChangeNotification(1);
        w.EnableAlwaysEndNotification(always);
        EXPECT_EQ(w.IsAlwaysEndNotification(), always);
        // Fill asks StatusCallBack for its progress when this switch is on, which gives the test a
        // way to make it fail halfway.
        w.EnableStatusCallBack(1);
        // The number is the test's own, so finding it as the result and in the end entry shows
        // that it went from the callback through Fill to EndChanging.
        w.progressAnswer = -77;
        EXPECT_EQ(w.Fill(0xFF), -77);
        // The start is told in both passes, as the failure comes after it. With the switch at 1
        // the end entry with -77 follows.
        std::vector<Change> want{{36, 6, false, 0}};
        if (always) want.push_back({36, 6, true, -77});
        EXPECT_EQ(w.log, want) << always;
        // a success tells its end either way
        w.log.clear();
        w.progressAnswer = 1;
        EXPECT_EQ(w.Fill(0xFF), 1);
        EXPECT_EQ(w.log, Pair(36, 6));
    }
}

TEST(ChangeNotification, SetHandleOfTheHeldRecordTellsNothing) {
    Watched w(5, 5, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    w.EnableChangeNotification(1);
    // The copied record names the same pixels as the object's own. Freeing the old image before
    // taking the new one would leave the object with a pointer to freed memory, so SetHandle has
    // to notice that they are the same.
    struct_YORL_Bitmap same = *w.GetHandle();
    EXPECT_EQ(w.SetHandle(&same, 1), 1);
    EXPECT_TRUE(w.log.empty());
    EXPECT_EQ(w.IsAllocated(), 1u);
}

// The second Access and the second Release both succeed but change and tell nothing. One Release
// is therefore enough after two Access calls, and the log ends with four entries: the pair 22, 4
// and the pair 23, 4.
TEST(BitmapObject, AccessIsCountedOnce) {
    Watched w(5, 5, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    w.EnableChangeNotification(1);
    EXPECT_EQ(w.Access(), 1);
    EXPECT_EQ(w.Access(), 1);
    EXPECT_EQ(w.Accessed(), 1u);
    EXPECT_EQ(w.Release(), 1);
    EXPECT_EQ(w.Accessed(), 0u);
    EXPECT_EQ(w.Release(), 1);
    std::vector<Change> want = Pair(22, 4);
    for (const Change &c : Pair(23, 4)) want.push_back(c);
    EXPECT_EQ(w.log, want);
}

TEST(BitmapObject, TakesTheRecordOverAndMendsItsResolution) {
    struct_YORL_Bitmap b{};
    ASSERT_EQ(_pY_CreateBitmap(&b, 1, 10, 4, 24, 0, nullptr, 0, nullptr, 0), 1);
    // One resolution is missing and one is given: the 0 must become 150, while 72 has to stay.
    b.nXResolution = 0;
    b.nYResolution = 72;
    void *const data = b.pData;
    YBitmapBase object(&b);
    // The constructor clears the caller's record as SetHandle does, so the image has a single
    // owner.
    EXPECT_EQ(b.pData, nullptr);
    EXPECT_EQ(b.uFlags, 0u);
    EXPECT_EQ(object.GetHandle()->pData, data);
    EXPECT_EQ(object.GetXResolution(), 150);
    EXPECT_EQ(object.GetYResolution(), 72);
    RECT dst{};
    // An output that is not wanted may be null. The destination rectangle starts out as the whole
    // image, here 10 x 4.
    object.GetRects(nullptr, nullptr, &dst, nullptr);
    EXPECT_TRUE(dst.left == 0 && dst.top == 0 && dst.right == 10 && dst.bottom == 4);
    // destroying the object frees the image: the leak checker sees it
}

// A shared image is never this object's to free, and a new image that it
// takes afterwards is.
TEST(BitmapObject, ASharedImageIsForgottenNotFreed) {
    YBitmapBase source(6, 6, 24, ORDER_RGB, nullptr, TOP_LEFT, 0xFF, 1, nullptr, 0);
    Watched shared;
    ASSERT_EQ(shared.CopyHandle(source), 1);
    EXPECT_EQ(shared.Shared(), 1u);
    // Free succeeds on a borrowed image too, but just drops the record: shared is empty afterwards
    // and source still has its pixels.
    EXPECT_EQ(shared.Free(), 1);
    EXPECT_EQ(shared.IsAllocated(), 0u);
    EXPECT_EQ(source.IsAllocated(), 1u);
    // The image is borrowed again so that Copy starts from the shared state. If the shared mark
    // outlived the Copy, the new pixels would be taken for borrowed ones and not be freed.
    ASSERT_EQ(shared.CopyHandle(source), 1);
    ASSERT_EQ(shared.Copy(source), 1); // its own copy now
    EXPECT_EQ(shared.Shared(), 0u);
    EXPECT_NE(shared.GetHandle()->pData, source.GetHandle()->pData);
}

// The tie to a bitmap list, with a list object that only this test knows:
// Free leaves an item's image to the list, and the dictionary unties every
// item of a list.
TEST(BitmapObject, ListItemsLeaveTheirImageToTheList) {
    // The two addresses serve as distinct names for lists. No object lies behind them, so the code
    // under test may compare them but must not look inside.
    auto *const listA = reinterpret_cast<YBitmapList *>(uintptr_t(0x1000));
    auto *const listB = reinterpret_cast<YBitmapList *>(uintptr_t(0x2000));
    for (UINT lock : {0u, 1u}) {
        Watched item(4, 4, 8, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
        // The record is saved because the object forgets its image in the unlocked pass. The
        // pixels can then be freed through this copy.
        struct_YORL_Bitmap owned = *item.GetHandle(); // the list's image
        item.TieTo(listA, lock);
        // Free answers -1052 for an item, locked or not. Without the lock, the item still loses
        // its tie and its image; with the lock, it keeps both, so IsAllocated equals the value of
        // lock.
        EXPECT_EQ(item.Free(), -1052);
        EXPECT_EQ(item.Tied(), lock == 1);
        EXPECT_EQ(item.IsAllocated(), lock);
        item.TieTo(nullptr, 0);
        // The 0 makes the object drop its record without freeing the pixels, which are freed
        // through the saved copy below. In the unlocked pass the object is already empty.
        item.SetHandle(nullptr, 0);
        // If the item still held the image here, the pixels would be freed a second time when it
        // is destroyed.
        ASSERT_EQ(item.IsAllocated(), 0u);
        EXPECT_EQ(_pY_FreeBitmap(&owned), 1);
    }

    Watched a1(3, 3, 8, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0),
        a2(3, 3, 8, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0),
        b(3, 3, 8, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    // The records of the two items of list A are saved before the disconnection empties the
    // objects; b keeps its own image and needs no copy.
    struct_YORL_Bitmap images[] = {*a1.GetHandle(), *a2.GetHandle()};
    a1.TieTo(listA, 1);
    a2.TieTo(listA, 0);
    b.TieTo(listB, 1);
    a1.EnableChangeNotification(1);
    // The items are not passed in: the dictionary finds the objects tied to this list by itself.
    // The lock of a1 does not hold it back, unlike with Free.
    _BitmapDictionary.DisconnectBitmapList(listA);
    for (Watched *w : {&a1, &a2}) {
        EXPECT_FALSE(w->Tied());
        EXPECT_EQ(w->IsBitmapListLocked(), 0u);
        EXPECT_EQ(w->IsAllocated(), 0u);
    }
    // The disconnection reaches the object as a SetHandle, so it is told with that operation's
    // pair.
    EXPECT_EQ(a1.log, Pair(5, 2));
    EXPECT_TRUE(b.Tied());
    EXPECT_EQ(b.IsAllocated(), 1u);
    // Without its tie, b is an ordinary owner again and not an item whose image is left to a list.
    b.TieTo(nullptr, 0);
    // The disconnection left the pixels of a1 and a2 alive, as they are the list's, so the test
    // frees them in the list's place.
    for (struct_YORL_Bitmap &image : images) EXPECT_EQ(_pY_FreeBitmap(&image), 1);
}

TEST(BitmapObject, FieldsAndTheirViews) {
    YBitmapBase b(100, 50, 24, ORDER_BGR, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    struct Case {
        int view;
        int width, height;
    };
    // The stored image stays 100 x 50 throughout. The four views named by a side first, such as
    // RIGHT_TOP, lie on their side, so GetWidth and GetHeight change places and give 50 and 100.
    for (Case c : {Case{TOP_LEFT, 100, 50}, {BOTTOM_LEFT, 100, 50}, {RIGHT_TOP, 50, 100}, {LEFT_TOP, 50, 100},
                   {RIGHT_BOTTOM, 50, 100}, {LEFT_BOTTOM, 50, 100}, {TOP_RIGHT, 100, 50}}) {
        b.SetViewPerspective(c.view);
        EXPECT_EQ(b.GetViewPerspective(), c.view);
        EXPECT_EQ(b.GetWidth(), c.width) << c.view;
        EXPECT_EQ(b.GetHeight(), c.height) << c.view;
    }
    EXPECT_EQ(b.GetBitsPerPixel(), 24);
    // 100 pixels of 3 bytes make 300, which is a multiple of 4 already, and 50 such lines give the
    // memory size.
    EXPECT_EQ(b.GetBytesPerLine(), 300);
    EXPECT_EQ(b.GetColorOrder(), ORDER_BGR);
    EXPECT_EQ(b.GetMemSize(), 300ul * 50);
    EXPECT_EQ(b.IsAllocated(), 1u);
    EXPECT_EQ(b.Is1BitCompressed(), 0u);
    // The call returns the earlier state, and of its argument the lowest bit counts: 3 switches
    // on, 2 switches off.
    EXPECT_EQ(b.EnablePlayBackWaitUserInput(3), 0u);
    EXPECT_EQ(b.IsPlayBackWaitUserInput(), 1u);
    // The switch is a bit of the record's uFlags, so setting or clearing it must leave the other
    // flags as they are.
    EXPECT_EQ(b.GetHandle()->uFlags & BITMAP_WAITUSERINPUT, BITMAP_WAITUSERINPUT);
    EXPECT_EQ(b.EnablePlayBackWaitUserInput(2), 1u); // the lowest bit only
    EXPECT_EQ(b.IsPlayBackWaitUserInput(), 0u);
    EXPECT_EQ(b.EnablePlayBackTransparency(1), 0u);
    EXPECT_EQ(b.IsPlayBackTransparencyEnabled(), 1u);
    EXPECT_EQ(b.IsAllocated(), 1u);
    b.SetPlayBackDelay(40);
    // A negative offset has to come back with its sign.
    b.SetPlayBackLeft(-3);
    b.SetPlayBackTransparentColor(0xABCDEF);
    b.SetPlayBackDisposalMethod(2);
    b.SetDitheringMethod(4);
    EXPECT_EQ(b.GetPlayBackDelay(), 40ul);
    EXPECT_EQ(b.GetPlayBackLeft(), -3);
    EXPECT_EQ(b.GetPlayBackTransparentColor(), 0xABCDEFul);
    EXPECT_EQ(b.GetPlayBackDisposalMethod(), 2u);
    EXPECT_EQ(b.GetDitheringMethod(), 4u);
    // The delay is kept in the image record itself, where code that works with the bare record
    // finds it.
    EXPECT_EQ(b.GetHandle()->nDelay, 40);

    ANNPOINT centre{50, 25}, got{};
    long angle = 0;
    UINT flags = 0;
    // The centre goes in through a pointer and is copied out into a separate, zeroed point, so a
    // getter that writes nothing would be noticed.
    b.SetRotateParams(9000, 3, &centre);
    b.GetRotateParams(&angle, &flags, &got);
    EXPECT_EQ(angle, 9000);
    EXPECT_EQ(flags, 3u);
    EXPECT_EQ(got.x, 50);
    EXPECT_EQ(got.y, 25);
}

TEST(BitmapObject, FileName) {
    YBitmapBase b;
    // The size works both ways: it gives the room in the buffer and may come back as the room
    // needed, counted with the terminating zero.
    UINT size = 99;
    char buf[300];
    EXPECT_EQ(b.GetFileName(buf, &size), 0u); // nothing stored
    b.SetFileName("abcdef");
    // Without a buffer the call returns 0 but sets the size: six letters and the terminator make
    // 7.
    EXPECT_EQ(b.GetFileName(nullptr, &size), 0u);
    EXPECT_EQ(size, 7u);
    size = 4;
    // The filler makes sure that the terminator after abc is written by the call. With room for 4,
    // three letters and the zero fit, and 4 is returned.
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(b.GetFileName(buf, &size), 4u);
    EXPECT_STREQ(buf, "abc");
    size = sizeof buf;
    EXPECT_EQ(b.GetFileName(buf, &size), 7u);
    EXPECT_STREQ(buf, "abcdef");
    size = 0;
    EXPECT_EQ(b.GetFileName(buf, &size), 0u);
    EXPECT_EQ(b.GetFileName(buf, nullptr), 0u);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1002);
    // Neither an empty nor a null name is taken. The older name stays in place, as the 7 below
    // shows.
    b.SetFileName("");
    b.SetFileName(nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1002);
    size = sizeof buf;
    EXPECT_EQ(b.GetFileName(buf, &size), 7u);
    // An overlong name is cut and not refused: the size of 261 means 260 characters and the
    // terminator.
    const std::string longName(400, 'n');
    b.SetFileName(longName.c_str());
    EXPECT_EQ(b.GetFileName(nullptr, &size), 0u);
    EXPECT_EQ(size, 261u);
    EXPECT_EQ(b.EnableFileName(0), 1u);
    EXPECT_EQ(b.IsFileNameEnabled(), 0u);
}

// The virtual slots in the order later classes rely on.

TEST(BitmapObject, VirtualSlotsInOrder) {
    using B = YBitmapBase;
    // A virtual method is reached by its position in the table, so adding or moving one shifts the
    // methods behind it. The chosen slots fix whole stretches: with Region at 2 and File at 8,
    // there is room for exactly five methods between them.
    EXPECT_EQ(Slot(&B::StatusCallBack), 0u);
    EXPECT_EQ(Slot(&B::Dialog), 1u);
    EXPECT_EQ(Slot(&B::Region), 2u);
    EXPECT_EQ(Slot(&B::File), 8u);
    EXPECT_EQ(Slot(&B::BarCode), 16u);
    EXPECT_EQ(Slot(&B::ColorResBitmapCallBack), 17u);
    EXPECT_EQ(Slot(&B::GetRects), 19u);
    EXPECT_EQ(Slot(&B::StartChanging), 24u);
    EXPECT_EQ(Slot(&B::IsRedirectStatusCallBackEnabled), 31u);
    EXPECT_EQ(Slot(&B::Free), 32u);
    // CopyRect is overloaded, so the cast has to pick the version. The two versions hold
    // neighbouring slots, and swapping their declarations would make callers reach the wrong one.
    EXPECT_EQ(Slot(static_cast<int (B::*)(B &, int, int, UINT, UINT)>(&B::CopyRect)), 42u);
    EXPECT_EQ(Slot(static_cast<int (B::*)(B &, RECT &)>(&B::CopyRect)), 43u);
    EXPECT_EQ(Slot(&B::CreateAlphaBitmap), 47u);
    EXPECT_EQ(Slot(&B::GetPixelColor), 57u);
    EXPECT_EQ(Slot(static_cast<int (B::*)(RECT *)>(&B::Trim)), 74u);
    EXPECT_EQ(Slot(static_cast<int (B::*)(B &, int, unsigned long, RGBQUAD *, HPALETTE, UINT)>(&B::ColorRes)), 82u);
    EXPECT_EQ(Slot(static_cast<int (B::*)(int, int, _LOADFILEOPTION *, struct_file_information *)>(&B::Load)), 94u);
    EXPECT_EQ(Slot(static_cast<int (B::*)(int, int, int, int, UINT)>(&B::Save)), 101u);
    EXPECT_EQ(Slot(&B::Fill), 102u);
    EXPECT_EQ(Slot(&B::ClearNegativePixels), 109u);
    (void)g_loaded;
}

} // namespace
