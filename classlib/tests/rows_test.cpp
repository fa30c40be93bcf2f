// YBuffer and the bitmap object's rows, pixels and colours: rows read and
// written against ImageMagick at every depth, the row helpers and
// compressed rows against the kernel's direct calls, and the buffer rules.
#include "pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Google Test runs SetUp before the first test of the program and TearDown after the last, so the
// tests here can call the kernel, file, display and image functions without loading anything
// themselves.
class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_FILE | YL_DISPLAY | YL_IMGPROC;
        ASSERT_EQ(YBase::LoadLibraries(want), want);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_FILE | YL_DISPLAY | YL_IMGPROC); }
};
// The variable exists only so that the registration runs during static initialization, before the
// tests start. Google Test takes ownership of the environment and deletes it.
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// The pixels of a stored row as RGB, decoded from its depth.
std::vector<uint8_t> RowRgb(const uint8_t *row, int width, int bits, const RGBQUAD *palette) {
    std::vector<uint8_t> out;
    for (int x = 0; x < width; ++x) {
        if (bits <= 8) {
            const int per = 8 / bits;
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 reads byte 1 with
            // shift 0, the low half; at 1 bit, x = 10 reads byte 1 with shift 5.
            const int index = (row[x / per] >> ((per - 1 - x % per) * bits)) & ((1 << bits) - 1);
            out.insert(out.end(), {palette[index].rgbRed, palette[index].rgbGreen, palette[index].rgbBlue});
        } else {
            // The first three bytes are taken as red, green and blue, so bitmaps must be loaded
            // with ORDER_RGB for this to hold. At 32 bits the fourth byte is skipped.
            const uint8_t *p = row + x * (bits / 8);
            out.insert(out.end(), {p[0], p[1], p[2]});
        }
    }
    return out;
}

// ---- YBuffer ---------------------------------------------------------------------

TEST(Buffer, ConstructionCopyAndSizeRules) {
    // Declared before the buffers and so destroyed after them, when they have already released
    // their memory.
    LiveCheck live;
    YBuffer text("hello");
    // The terminating zero of the text is not stored.
    EXPECT_EQ(text.GetSize(), 5u);
    EXPECT_EQ(memcmp(text.Lock(), "hello", 5), 0);
    text.Unlock();

    YBuffer big(100);
    EXPECT_EQ(big.IsValid(), 1u);
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Copying raw bytes only grows a buffer when it is too small, while copying another YBuffer
    // also shrinks it. That is why the size is 100 after this call and 10 after the next copy.
    EXPECT_EQ(big.Copy(ten, 10), 1);
    EXPECT_EQ(big.GetSize(), 100u); // a larger buffer keeps its size
    YBuffer small(ten, 10);
    EXPECT_EQ(big.Copy(&small), 1);
    EXPECT_EQ(big.GetSize(), 10u); // a buffer copy makes it exactly the other's
    EXPECT_EQ(memcmp(big.Lock(), ten, 10), 0);
    big.Unlock();
    // Copying a buffer onto itself must succeed and not free the source first.
    EXPECT_EQ(big.Copy(&big), 1);
    // The cast picks the text overload; a bare nullptr could match more than one.
    EXPECT_EQ(big.Copy(static_cast<const char *>(nullptr)), -1030);

    YBuffer grows(4);
    EXPECT_EQ(grows.Copy("longer text"), 1);
    // The 11 characters do not fit in 4 bytes, so the buffer grows to exactly their count, again
    // without the terminating zero.
    EXPECT_EQ(grows.GetSize(), 11u);
    YBuffer copy(grows);
    EXPECT_EQ(copy.GetSize(), 11u);
    EXPECT_EQ(memcmp(copy.Lock(), "longer text", 11), 0);
    copy.Unlock();

    YBuffer empty;
    EXPECT_EQ(empty.GetSize(), 0u);
    // An empty buffer is a valid object, and filling it succeeds with nothing to write.
    EXPECT_EQ(empty.IsValid(), 1u);
    EXPECT_EQ(empty.Fill(7), 1);
    ASSERT_EQ(empty.Reallocate(3), 1);
    EXPECT_EQ(empty.Fill(7), 1);
    EXPECT_EQ(empty.Lock()[2], 7);
    empty.Unlock();
    EXPECT_EQ(empty.Free(), 1);
    EXPECT_EQ(empty.GetSize(), 0u);
}

TEST(Buffer, TheLockPinsTheMemory) {
    LiveCheck live;
    YBuffer b("abc");
    BYTE *p = b.Lock();
    // A locked buffer refuses to move its memory, since p still points into it. Size and contents
    // must stay as they were.
    EXPECT_EQ(b.Reallocate(1000), -1032);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1032);
    EXPECT_EQ(b.GetSize(), 3u);
    EXPECT_EQ(memcmp(p, "abc", 3), 0);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    // Refused for the same reason, and h stays with the caller, who hands it over again further
    // down.
    EXPECT_EQ(b.SetHandle(&h, 0), -1032);
    b.Unlock();
    // One Lock is followed by two Unlocks. If the count could fall to -1, the next Lock would only
    // bring it back to 0 and the Reallocate after it would wrongly succeed.
    b.Unlock(); // never below 0: one Lock pins it again
    b.Lock();
    EXPECT_EQ(b.Reallocate(1000), -1032);
    b.Unlock();
    EXPECT_EQ(b.Reallocate(1000), 1);
    EXPECT_EQ(b.GetSize(), 1000u);
    // Growing from 3 to 1000 bytes keeps the old contents at the front.
    EXPECT_EQ(memcmp(b.Lock(), "abc", 3), 0);
    b.Unlock();

    // a size beyond the block takes the block's; the caller's handle is gone
    EXPECT_EQ(b.SetHandle(&h, 4096), 1);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(b.GetSize(), 8u);
    HGLOBAL h2 = GlobalAlloc(GMEM_MOVEABLE, 16);
    // A size below the block's is taken as given: the buffer counts 5 bytes although 16 were
    // allocated.
    EXPECT_EQ(b.SetHandle(&h2, 5), 1);
    EXPECT_EQ(b.GetSize(), 5u);
    // The call before took the block and cleared h2, so this passes a null handle and is refused
    // just like a null pointer.
    EXPECT_EQ(b.SetHandle(&h2, 5), -1020);
    EXPECT_EQ(b.SetHandle(nullptr, 5), -1020);

    ASSERT_EQ(b.Copy("12345"), 1);
    // The test frees this handle itself while b lives on and is destroyed later, so the handle
    // must not be the one b still holds.
    HGLOBAL out = b.GetHandle();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(GlobalSize(out), 5u);
    EXPECT_EQ(memcmp(GlobalLock(out), "12345", 5), 0);
    GlobalUnlock(out);
    GlobalFree(out);
}

// The row helpers give what the kernel gives when called directly.
TEST(Buffer, RowHelpersAreTheKernelsCalls) {
    // Five bytes hold 40 one-bit pixels. Starting at column 3 with 37 pixels reaches exactly the
    // last one.
    const uint8_t bits[5] = {0xF0, 0x0F, 0xAA, 0x00, 0xFF};
    YBuffer row(bits, 5), runs, back;
    // The target starts empty and the call sizes it itself. The capacity used throughout is 2 *
    // pixels + 6 bytes, here 80.
    const int n = runs.CompressRow(row, 3, 37);
    std::vector<uint8_t> direct(2 * 37 + 6);
    ASSERT_EQ(n, _pY_CompressRow(direct.data(), bits, 3, 37));
    ASSERT_GT(n, 0);
    // The return value is a byte count, but the error list records plain success as 1, not the
    // count.
    EXPECT_EQ(YBase::GetErrorFromList(0), 1);
    EXPECT_GE(runs.GetSize(), 80u);
    // Only the first n bytes are compared, since the buffer is larger than the runs written into
    // it.
    EXPECT_EQ(memcmp(runs.Lock(), direct.data(), size_t(n)), 0);
    runs.Unlock();
    const int m = back.ExpandRow(runs, 3, 37);
    std::vector<uint8_t> expanded(5);
    EXPECT_EQ(m, _pY_ExpandRow(direct.data(), expanded.data(), 3, 37));
    // Columns 3 to 39 need (3 + 37) / 8 = 5 bytes. The comparison covers all of them, including
    // the three bits before the first column.
    EXPECT_EQ(back.GetSize(), 5u);
    EXPECT_EQ(memcmp(back.Lock(), expanded.data(), 5), 0);
    back.Unlock();

    // two rows of 40 pixels, each padded to 8 bytes
    const uint8_t two[16] = {0xFF, 0, 0x81, 0, 0xF0, 0, 0, 0, 0x0F, 0xFF, 0, 1, 2, 0, 0, 0};
    YBuffer rows(two, 16), many, out;
    // Room for two rows at the worst case of 2 * 40 + 6 = 86 bytes each, 172 in all.
    std::vector<uint8_t> d(2 * (2 * 40 + 6));
    ASSERT_EQ(many.CompressRows(rows, 40, 2), _pY_CompressRows(d.data(), two, 40, 2));
    std::vector<uint8_t> e(16);
    EXPECT_EQ(out.ExpandRows(many, 40, 2), _pY_ExpandRows(d.data(), e.data(), 40, 2));
    // Each row of 40 pixels needs 5 bytes but is padded to 8, so two rows make 16.
    EXPECT_EQ(out.GetSize(), 2u * 4 * 2);
    EXPECT_EQ(memcmp(out.Lock(), e.data(), 16), 0);
    out.Unlock();

    // depth conversion in place, both forms
    const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    YBuffer conv(rgb, 6);
    // The conversion overwrites its input, so the direct call works on a copy. Going from RGB to
    // BGR turns 10, 20, 30 into 30, 20, 10.
    uint8_t direct6[6];
    memcpy(direct6, rgb, 6);
    EXPECT_EQ(conv.ConvertBuffer(2, 24, 24, ORDER_RGB, ORDER_BGR, nullptr, nullptr, 0, 0, 0),
              _pY_ConvertBuffer(direct6, 2, 24, 24, ORDER_RGB, ORDER_BGR, nullptr, nullptr));
    EXPECT_EQ(memcmp(conv.Lock(), direct6, 6), 0);
    conv.Unlock();

    // the resize engine
    YBuffer rs(64);
    // Resizing needs a started engine and gives -1031 without one, whereas stopping an engine that
    // never started counts as success.
    EXPECT_EQ(rs.Resize(0, 24, nullptr, nullptr), -1031);
    EXPECT_EQ(rs.StopResize(), 1);
    ASSERT_EQ(rs.StartResize(8, 8, 4, 4), 1);
    // A second start while the engine is running succeeds as well, and the single stop below is
    // enough to end it.
    EXPECT_EQ(rs.StartResize(8, 8, 4, 4), 1);
    int w = 0, count = 0;
    // Zero is accepted too: halving 8 lines to 4 means that a source line need not produce an
    // output line.
    EXPECT_GE(rs.Resize(0, 24, &w, &count), 0);
    EXPECT_EQ(rs.StopResize(), 1);
    EXPECT_EQ(rs.StopResize(), 1);
    EXPECT_EQ(rs.Resize(0, 24, &w, &count), -1031);
}

// ---- rows against ImageMagick ----------------------------------------------------------

TEST_F(Pictures, RowsAreImageMagicksAtEveryDepth) {
    // counted from the first load on: the file engine keeps a block of its own
    std::optional<LiveCheck> live;
    // One picture per depth. The odd widths, such as 37 pixels at 1 bit, leave the last byte
    // partly used and the row padded.
    struct Case {
        const char *name;
        std::string args;
        int bits;
    } cases[] = {
        {"m1.bmp", "-size 37x9 pattern:checkerboard -monochrome", 1},
        {"p4.bmp", "-size 21x7 gradient:red-blue -colors 16 -type Palette", 4},
        {"p8.bmp", "rose: -colors 60 -type Palette", 8},
        {"t24.bmp", "-size 10x6 gradient:yellow-blue -fill red -draw 'point 3,2' -type TrueColor", 24},
        {"t32.bmp", "-size 13x5 gradient:cyan-black -type TrueColorAlpha -define bmp:format=bmp4", 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The loop variable is a reference into the array, so its address tells the first case
        // apart. Counting starts with the second case, when the file engine's own block already
        // exists.
        if (&c != cases && !live) live.emplace();
        const std::string file = Convert(c.args, c.name, c.bits == 32 ? "bmp:" : "bmp3:");
        struct_YORL_Bitmap loaded{};
        ASSERT_EQ(_pY_LoadBitmap(file.c_str(), &loaded, 0, ORDER_RGB, nullptr, nullptr), 1);
        // Makes sure that the loader kept the file's depth; otherwise the case would silently test
        // another one.
        ASSERT_EQ(loaded.nBitsPerPixel, c.bits);
        YBitmapBase b;
        ASSERT_EQ(b.SetHandle(&loaded, 1), 1);
        RGBQUAD palette[256] = {};
        // Only depths up to 8 have a palette, with 2, 16 or 256 entries to fetch.
        if (c.bits <= 8) ASSERT_EQ(b.GetColors(0, 1 << c.bits, palette), 1);
        const int w = b.GetWidth(), h = b.GetHeight();
        const bool bottomUp = b.GetViewPerspective() == BOTTOM_LEFT;
        std::vector<uint8_t> rgb;
        std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            YBuffer row; // empty: the object sizes it
            // The oracle lists rows from the top, while a bottom-up bitmap stores the lowest
            // first. With a height of 9, picture row 0 is stored row 8.
            const int stored = bottomUp ? h - 1 - y : y;
            ASSERT_GT(b.GetRow(&row, stored), 0);
            EXPECT_EQ(YBase::GetErrorFromList(0), 1);
            EXPECT_EQ(row.GetSize(), unsigned(b.GetBytesPerLine()));
            // Lock is called twice here, once for each end of the range, so two Unlocks follow.
            // Both pointers stay valid as the first lock already pins the memory.
            rows[size_t(stored)].assign(row.Lock(), row.Lock() + row.GetSize());
            row.Unlock();
            row.Unlock();
            const auto px = RowRgb(rows[size_t(stored)].data(), w, c.bits, palette);
            rgb.insert(rgb.end(), px.begin(), px.end());
        }
        // GetRow accesses the image memory for itself and must leave no lock behind.
        EXPECT_EQ(b.IsMemoryLocked(), 0u) << "a read leaves the image released";
        EXPECT_EQ(rgb, Rgb(file));

        // the same rows put into a new bitmap, saved and read back by the oracle
        YBitmapBase copy;
        // The copy gets the same perspective, so rows saved by stored index go back to that same
        // index without flipping.
        ASSERT_EQ(copy.Create(UINT(w), UINT(h), UINT(c.bits), ORDER_RGB, c.bits <= 8 ? palette : nullptr,
                              UINT(b.GetViewPerspective()), 1, nullptr, 0),
                  1);
        for (int y = 0; y < h; ++y) {
            YBuffer row(rows[size_t(y)].data(), rows[size_t(y)].size());
            ASSERT_GT(copy.PutRow(row, y), 0);
            EXPECT_EQ(YBase::GetErrorFromList(0), 1);
        }
        const std::string saved = m_dir + "/saved.bmp";
        ASSERT_EQ(_pY_SaveBitmap(saved.c_str(), copy.GetHandle(), FILE_BMP, c.bits, 0, nullptr), 1);
        int rc = 0;
        // A second decoder reads the saved file, so its header is checked by a program other than
        // the one that made the source. For the first case the text must contain "37 by 9".
        const std::string info = Shell("bmptopnm '" + saved + "' 2>/dev/null | pnmfile", &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_NE(info.find(std::to_string(w) + " by " + std::to_string(h)), std::string::npos) << info;
        // Compares the whole round trip of load, GetRow, PutRow and save with the original
        // picture.
        EXPECT_EQ(Rgb(saved), Rgb(file));
    }
}

TEST_F(Pictures, GrayRowsAreImageMagicksGray) {
    const std::string file = Convert("-size 19x6 gradient:white-black -depth 8", "g.pgm");
    struct_YORL_Bitmap loaded{};
    ASSERT_EQ(_pY_LoadBitmap(file.c_str(), &loaded, 0, ORDER_RGB, nullptr, nullptr), 1);
    YBitmapBase b;
    ASSERT_EQ(b.SetHandle(&loaded, 1), 1);
    ASSERT_EQ(b.GetBitsPerPixel(), 8);
    // The answer is a positive number rather than exactly 1, yet the error list still records 1.
    EXPECT_GT(b.IsGrayScale(), 0);
    EXPECT_EQ(YBase::GetErrorFromList(0), 1);
    std::vector<uint8_t> gray;
    for (int y = 0; y < b.GetHeight(); ++y) {
        YBuffer row;
        const int stored = b.GetViewPerspective() == BOTTOM_LEFT ? b.GetHeight() - 1 - y : y;
        ASSERT_GT(b.GetRow(&row, stored), 0);
        // Takes just the 19 pixels and leaves out the row's padding. The stored bytes are compared
        // as grey values directly, so an index must equal its grey level.
        gray.insert(gray.end(), row.Lock(), row.Lock() + 19);
        row.Unlock();
        row.Unlock();
    }
    int rc = 0;
    // Writes headerless bytes, one per pixel, so the file to match holds 19 * 6 = 114 of them.
    Shell("convert '" + file + "' gray:'" + m_dir + "/g.gray'", &rc);
    EXPECT_EQ(gray, ReadBytes(m_dir + "/g.gray"));
}

// ---- the Part's sizing and check cases ------------------------------------------------

TEST(Rows, BufferSizingAndChecks) {
    YBitmapBase b24(10, 4, 24, ORDER_RGB, nullptr, TOP_LEFT, 0x112233, 1, nullptr, 0);
    YBitmapBase b8(10, 4, 8, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    YBitmapBase none;
    // At 40 bytes it is larger than a full row of either bitmap, 32 or 12 bytes, so the refusals
    // below come from the other arguments.
    YBuffer some(40);
    struct Case {
        const char *what;
        std::function<int()> call;
        int status;        // 0: positive count
        unsigned long size; // the buffer afterwards, when not 0
        // Null where the size is not checked; the loop goes by this pointer.
        YBuffer *buffer;
    };
    YBuffer e1, e2, e3, e4;
    // Several numbers sit right at a limit. A 24-bit row takes 10 * 3 = 30 bytes, padded to 32;
    // from column 4 an 8-bit row has 6 left. Row 5 is past a height of 4 and count 11 past a width
    // of 10, while the 25-byte buffer is one short of 2 * 10 + 6.
    const Case cases[] = {
        {"24-bit row of 10 grows to 32", [&] { return b24.GetRow(&e1, 0); }, 0, 32, &e1},
        {"8-bit column 4 gives 6 bytes", [&] { return b8.GetRowCol(&e2, 1, 4); }, 0, 6, &e2},
        {"row -1 of GetRow", [&] { return b24.GetRow(&some, -1); }, -1002, 0, nullptr},
        {"null buffer", [&] { return b24.GetRow(nullptr, 0); }, -1002, 0, nullptr},
        {"not allocated", [&] { return none.GetRow(&some, 0); }, -1000, 0, nullptr},
        {"PutRow row -1", [&] { return b24.PutRow(some, -1); }, -1019, 0, nullptr},
        {"PutRowCol empty buffer", [&] { return b24.PutRowCol(e3, 0, 0); }, -1019, 0, nullptr},
        {"PutRowCol column -1", [&] { return b24.PutRowCol(some, 0, -1); }, -1019, 0, nullptr},
        {"compressed lines 0", [&] { return b24.GetRowCompressed(&some, 0, 0, nullptr); }, -1002, 0, nullptr},
        {"compressed row past the height", [&] { return b24.GetRowCompressed(&some, 5, 1, nullptr); }, -1002, 0,
         nullptr},
        {"compressed count past the width",
         [&] { return b24.GetRowColCompressed(&some, 0, 0, 11, nullptr); }, -1002, 0, nullptr},
        {"put compressed into a small buffer", [&] { YBuffer tiny(25); return b24.PutRowCompressed(tiny, 0, 1, nullptr); }, -1002, 0,
         nullptr},
        {"put compressed count 0", [&] { return b24.PutRowColCompressed(some, 0, 0, 0, nullptr); }, -1002, 0,
         nullptr},
        {"pixel row -1", [&] { return int(b24.PutPixelColor(-1, 0, 0)); }, -1002, 0, nullptr},
        {"colours of a null palette", [&] { return b8.GetColors(0, 4, nullptr); }, -1002, 0, nullptr},
        {"colours count 0", [&] { RGBQUAD q[1]; return b8.GetColors(0, 0, q); }, -1002, 0, nullptr},
        {"put colours first -1", [&] { RGBQUAD q[1]; return b8.PutColors(-1, 1, q); }, -1002, 0, nullptr},
        {"colour count of null", [&] { return b8.GetColorCount(nullptr); }, -1002, 0, nullptr},
        {"point of null", [&] { return b8.PointToBitmap(0, nullptr, nullptr); }, -1002, 0, nullptr},
        {"rectangle of null", [&] { return b8.RectFromBitmap(0, nullptr); }, -1002, 0, nullptr},
        {"alpha of an empty object", [&] { return b24.SetAlpha(none); }, -1002, 0, nullptr},
        {"dither line before start", [&] { return b8.DitherLine(&some, &some); }, -1004, 0, nullptr},
        {"dither with 1 colour", [&] { RGBQUAD q[2]{}; return b24.StartDithering(q, 1); }, -1002, 0, nullptr},
        {"stop dithering not started", [&] { return b24.StopDithering(); }, 1, 0, nullptr},
        {"colour res negative bits", [&] { return b24.ColorRes(-1, 0, nullptr, nullptr, 0); }, -1002, 0, nullptr},
        {"colour res from an empty source", [&] { return b24.ColorRes(none, 8, 0, nullptr, nullptr, 256); }, -1002,
         0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int got = c.call();
        // Successful counts vary, so they are only required to be positive, with 1 in the error
        // list. Other results must match exactly in both places, including the 1 from stopping a
        // dithering that never began.
        if (c.status == 0) {
            EXPECT_GT(got, 0);
            EXPECT_EQ(YBase::GetErrorFromList(0), 1);
        } else {
            EXPECT_EQ(got, c.status);
            EXPECT_EQ(YBase::GetErrorFromList(0), c.status);
        }
        if (c.buffer) EXPECT_EQ(c.buffer->GetSize(), c.size);
    }
    // column 0 of the compressed put is accepted (1-bit image, 10 pixels)
    YBitmapBase b1(10, 2, 1, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    YBuffer runs;
    ASSERT_GT(b1.GetRowColCompressed(&runs, 0, 0, 10, nullptr), 0);
    // Writes the runs of row 0 into row 1. All 10 pixels fit only because the start column is 0.
    EXPECT_GT(b1.PutRowColCompressed(runs, 1, 0, 10, nullptr), 0);
}

// Compressed rows are the kernel's own calls on the same image.
TEST_F(Pictures, CompressedRowsAreTheKernelsCalls) {
    const std::string file = Convert("-size 45x8 pattern:gray50 -monochrome", "c1.bmp", "bmp3:");
    struct_YORL_Bitmap loaded{};
    ASSERT_EQ(_pY_LoadBitmap(file.c_str(), &loaded, 0, ORDER_RGB, nullptr, nullptr), 1);
    YBitmapBase b;
    ASSERT_EQ(b.SetHandle(&loaded, 1), 1);
    struct_YORL_Bitmap *h = b.GetHandle();
    YBuffer runs, work;
    // Takes rows 2, 3 and 4 in one call. Both buffers start empty and are sized by it: the runs
    // for three worst-case rows, 3 * 96 = 288 bytes, and the work buffer for at least one stored
    // row.
    const int n = b.GetRowCompressed(&runs, 2, 3, &work);
    ASSERT_GT(n, 0);
    EXPECT_GE(runs.GetSize(), 3u * (2 * 45 + 6));
    EXPECT_GE(work.GetSize(), unsigned(h->nBytesPerLine));
    std::vector<uint8_t> direct(3 * (2 * 45 + 6)), w(size_t(h->nBytesPerLine));
    // The direct call needs the image memory accessed first and released afterwards; the class
    // method does both for its caller.
    _pY_AccessBitmap(h);
    EXPECT_EQ(n, _pY_GetBitmapRowCompressed(h, w.data(), direct.data(), 2, 3));
    _pY_ReleaseBitmap(h);
    EXPECT_EQ(memcmp(runs.Lock(), direct.data(), size_t(n)), 0);
    runs.Unlock();

    YBuffer part;
    // Starts at column 7, inside a byte, to cover a part that is not byte aligned. The direct
    // buffer of 2 * 23 = 46 bytes is the same 2 * 20 + 6 limit.
    const int m = b.GetRowColCompressed(&part, 4, 7, 20, nullptr);
    ASSERT_GT(m, 0);
    std::vector<uint8_t> directPart(2 * 23);
    _pY_AccessBitmap(h);
    EXPECT_EQ(m, _pY_GetBitmapRowColCompressed(h, nullptr, directPart.data(), 4, 7, 20));
    _pY_ReleaseBitmap(h);
    EXPECT_EQ(memcmp(part.Lock(), directPart.data(), size_t(m)), 0);
    part.Unlock();

    // the runs written back reproduce the rows
    YBitmapBase other(45, 8, 1, ORDER_RGB, nullptr, b.GetViewPerspective(), 0, 1, nullptr, 0);
    ASSERT_GT(other.PutRowCompressed(runs, 2, 3, nullptr), 0);
    for (int y = 2; y < 5; ++y) {
        YBuffer r1, r2;
        ASSERT_GT(b.GetRow(&r1, y), 0);
        ASSERT_GT(other.GetRow(&r2, y), 0);
        // Six bytes hold the 45 pixels, so the rest of the padded row stays out of the comparison.
        EXPECT_EQ(memcmp(r1.Lock(), r2.Lock(), 6), 0) << y;
    }
}

// ---- pixels, colours, dithering, colour resolution ---------------------------------------

TEST(Pixels, GoThroughTheObjectsOwnPointToBitmap) {
    Logged b;
    ASSERT_EQ(b.Create(4, 2, 24, ORDER_RGB, nullptr, TOP_LEFT, 1, nullptr, 0), 1);
    ASSERT_EQ(b.Fill(0), 1);
    // Row comes before column: this sets row 1, column 2 to red, which a colour value keeps in its
    // low byte.
    ASSERT_EQ(b.PutPixelColor(1, 2, 0x0000FF), 1);
    EXPECT_EQ(b.GetPixelColor(1, 2), 0x0000FFu);
    b.shift = true; // column 1 of the view is column 2 of the bitmap
    EXPECT_EQ(b.GetPixelColor(1, 1), 0x0000FFu);
    // With the shift on, column 2 leads to column 3, which is still black from the fill.
    EXPECT_EQ(b.GetPixelColor(1, 2), 0u);
    // Writing goes through the mapping too: the pixel lands in column 1, where it is found once
    // the shift is off.
    ASSERT_EQ(b.PutPixelColor(0, 0, 0x00FF00), 1);
    b.shift = false;
    EXPECT_EQ(b.GetPixelColor(0, 1), 0x00FF00u);
    // A failed read returns 0, which is also black, so only the error list separates the two.
    EXPECT_EQ(b.GetPixelColor(-1, 0), 0u);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1002);
    YBitmapBase none;
    EXPECT_EQ(none.GetPixelColor(0, 0), 0u);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1000);

    // palette entries, grey test, colour count, colour translation
    YBitmapBase p(4, 2, 8, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    RGBQUAD in[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}, out[3] = {};
    // Writes entries 10 to 12 in the middle of the palette, so a call that ignored the first index
    // would be caught when compared with the direct grey test and the read back.
    ASSERT_EQ(p.PutColors(10, 3, in), 1);
    ASSERT_EQ(p.GetColors(10, 3, out), 1);
    EXPECT_EQ(memcmp(in, out, sizeof in), 0);
    EXPECT_EQ(p.IsGrayScale(), _pY_IsGrayScaleBitmap(p.GetHandle()));
    unsigned long count = 0;
    uint32_t direct = 0;
    ASSERT_EQ(b.GetColorCount(&count), 1);
    ASSERT_EQ(_pY_GetBitmapColorCount(b.GetHandle(), &direct), 1);
    EXPECT_EQ(count, direct);
    // Black from the fill plus the red and the green pixel.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(b.TranslateColor(p, 0x030201), _pY_TranslateBitmapColor(b.GetHandle(), p.GetHandle(), 0x030201));
    EXPECT_EQ(b.TranslateColor(none, 1), 0u);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1002);

    // points and rectangles between the bitmap and its views
    int x = 1, y = 0, dx = 1, dy = 0;
    // The calls change the coordinates in place, so each side works on its own pair.
    EXPECT_EQ(b.PointFromBitmap(LEFT_BOTTOM, &x, &y), _pY_PointFromBitmap(b.GetHandle(), LEFT_BOTTOM, &dx, &dy));
    EXPECT_EQ(std::pair(x, y), std::pair(dx, dy));
    RECT r{0, 0, 2, 1}, d = r;
    EXPECT_EQ(b.RectToBitmap(RIGHT_TOP, &r), _pY_RectToBitmap(b.GetHandle(), RIGHT_TOP, &d));
    EXPECT_EQ(memcmp(&r, &d, sizeof r), 0);
}

TEST(Dithering, StartsOnceAndStops) {
    Logged b;
    ASSERT_EQ(b.Create(8, 2, 24, ORDER_RGB, nullptr, TOP_LEFT, 1, nullptr, 0), 1);
    b.EnableChangeNotification(1);
    RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // Dithering is a state of the object: lines can be dithered only between the start and the
    // stop, and outside it DitherLine gives -1004.
    ASSERT_EQ(b.StartDithering(bw, 2), 1);
    EXPECT_EQ(b.StartDithering(bw, 2), 1); // no second kernel call, no notification
    const uint8_t rgb[24] = {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0};
    YBuffer src(rgb, 24), dst(8);
    EXPECT_EQ(b.DitherLine(&src, &dst), 1);
    // The pixels alternate between white and black, which are exact palette colours, so the bits
    // come out as 10101010.
    EXPECT_EQ(dst.Lock()[0], 0xAA); // white is entry 1, packed 8 to a byte
    dst.Unlock();
    YBuffer empty;
    // DitherLine does not size an empty target as GetRow does; it refuses it.
    EXPECT_EQ(b.DitherLine(&src, &empty), -1002);
    EXPECT_EQ(b.StopDithering(), 1);
    EXPECT_EQ(b.StopDithering(), 1);
    const std::vector<std::tuple<UINT, UINT, int>> want = {{58, 10, 0}, {58, 10, 2}, {59, 10, 0},
                                                            {59, 10, 2}, {60, 10, 0}, {60, 10, 2}};
    // Start, line and stop each log a pair. The repeated start, the refused line and the repeated
    // stop add nothing.
    EXPECT_EQ(b.log, want);
    EXPECT_EQ(b.DitherLine(&src, &dst), -1004);
    // a dithering object that is emptied stops first
    ASSERT_EQ(b.StartDithering(bw, 2), 1);
    EXPECT_EQ(b.Free(), 1);
}

TEST(ColorRes, TheCallbackOnlyWithTheSwitch) {
    for (UINT on : {0u, 1u}) {
        SCOPED_TRACE(on);
        // A new object for each pass, because the pass without the callback turns the image into 1
        // bit.
        Logged b;
        ASSERT_EQ(b.Create(64, 64, 24, ORDER_RGB, nullptr, TOP_LEFT, 1, nullptr, 0), 1);
        ASSERT_EQ(b.Fill(0x336699), 1);
        b.EnableCallBack(on);
        // The callback's answer when it is called. With the switch on, the conversion must stop
        // and return this very code; with it off, the answer is never asked for.
        b.stop = -100;
        RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        const int status = b.ColorRes(1, 0, bw, nullptr, 2);
        if (on) {
            EXPECT_EQ(status, -100);
            EXPECT_GT(b.batches, 0);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(b.batches, 0);
            EXPECT_EQ(b.GetBitsPerPixel(), 1);
        }
    }
    // into this object from another; the source stays
    YBitmapBase source(16, 4, 24, ORDER_RGB, nullptr, TOP_LEFT, 0xFFFFFF, 1, nullptr, 0), to;
    // The target starts without an image and takes the source's size along with the new depth.
    ASSERT_EQ(to.ColorRes(source, 8, 0, nullptr, nullptr, 256), 1);
    EXPECT_EQ(to.GetBitsPerPixel(), 8);
    EXPECT_EQ(source.GetBitsPerPixel(), 24);
    EXPECT_EQ(to.GetWidth(), 16);
}

// The writing operations of this family tell their codes; a refusal cancels.
TEST(Rows, ChangeCodesOfTheWritingOperations) {
    // Has the same 4 by 4 size as the images it is applied to.
    YBitmapBase alpha(4, 4, 8, ORDER_GRAY, nullptr, TOP_LEFT, 0x808080, 1, nullptr, 0);
    RGBQUAD q[1] = {{1, 1, 1, 0}};
    struct Op {
        const char *what;
        std::function<int(Logged &)> call;
        UINT op, cls;
        // The default suits all but PutColors, which asks for 8 bits because it needs a palette.
        UINT bits = 24;
    } ops[] = {
        {"PutRow", [](Logged &b) { YBuffer r(12); return b.PutRow(r, 1); }, 27, 6},
        {"PutRowCol", [](Logged &b) { YBuffer r(3); return b.PutRowCol(r, 1, 2); }, 28, 6},
        {"PutPixelColor", [](Logged &b) { return b.PutPixelColor(0, 0, 5); }, 33, 6},
        {"PutColors", [&](Logged &b) { return b.PutColors(0, 1, q); }, 32, 6, 8},
        {"SetAlpha", [&](Logged &b) { return b.SetAlpha(alpha); }, 34, 6},
        {"ColorRes", [](Logged &b) { return b.ColorRes(8, 0, nullptr, nullptr, 256); }, 35, 6},
    };
    // The buffers in the table match the 4-pixel images: 12 bytes for a whole 24-bit row and 3 for
    // a single pixel.
    for (const Op &o : ops) {
        SCOPED_TRACE(o.what);
        for (int mode : {0, 1, 2}) { // off, on, refused
            // Each mode starts from a new image, as the operations change it; ColorRes even
            // changes its depth.
            Logged b;
            ASSERT_EQ(b.Create(4, 4, o.bits, ORDER_RGB, nullptr, TOP_LEFT, 1, nullptr, 0), 1);
            b.EnableChangeNotification(mode != 0);
            b.refuse = mode == 2 ? -77 : 0;
            const int status = o.call(b);
            if (mode == 2) {
                EXPECT_EQ(status, -77);
                // The refusal comes back unchanged as the result, and no closing notice follows
                // because nothing was begun.
                EXPECT_EQ(b.log, (std::vector<std::tuple<UINT, UINT, int>>{{o.op, o.cls, 0}}));
            } else if (mode == 1) {
                // Some of these return a count instead of 1, so success is tested as any positive
                // number.
                EXPECT_GT(status, 0);
                EXPECT_EQ(b.log, (std::vector<std::tuple<UINT, UINT, int>>{{o.op, o.cls, 0}, {o.op, o.cls, 2}}));
            } else {
                EXPECT_GT(status, 0);
                EXPECT_TRUE(b.log.empty());
            }
        }
    }
}

} // namespace
