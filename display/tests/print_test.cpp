// Printing on virtual printers: pages against paints into memory DCs of the
// target size, fitting and centring, the 1-bit printer's clustered screen,
// the kept job, cancellation, failing paints and failing printer calls.
#include "display_testkit.h"
#include "pnm_oracle.h"

#include <cstdlib>
#include <cstring>
#include <random>

// own namespace: the tests of a program are compiled as one unit
namespace print_test {

using namespace dtest;

namespace {

// The rows are filled whole, padding included, from one generator, so the same seed and size give
// the same picture again. Depths up to 8 bits hold palette indices, so they also get a palette;
// without one the indices would have no colours to print.
void FillRandom(struct_YORL_Bitmap &b, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    for (int y = 0; y < b.nHeight; ++y) {
        for (auto &v : row) v = static_cast<uint8_t>(rng());
        Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    if (b.nBitsPerPixel <= 8) Y_CreateBitmapFixedPalette(&b);
}

// A temporary profile naming the default printer, and the printers.
class Printing : public testing::Test {
protected:
    pnm_oracle::ScratchDir dir;
    // Printers left by another test are dropped first. Tests that read Job(0) or expect a count of
    // 1 depend on a job list that starts empty.
    void SetUp() override {
        setenv("YX_PROFILE_DIR", dir.path.c_str(), 1);
        YxTestClearPrinters();
        // The arguments are name, bits per pixel, dpi and page size in pixels. The target
        // rectangles expected below are worked out from these sizes, so a changed page means new
        // numbers there.
        Add("Colour300", 24, 300, 250, 330);
        Add("Colour600", 24, 600, 500, 400);
        Add("Mono300", 1, 300, 200, 160);
        Default("Colour300");
        // Taken before the test body, for TearDown to compare. A print may switch the display mode
        // while it paints, but has to put it back, also when it fails or is cancelled.
        mode_ = Y_GetDisplayMode();
    }
    void TearDown() override {
        EXPECT_EQ(Y_GetDisplayMode(), mode_) << "the display mode is back";
        // A test that leaves early through an ASSERT may still have its callback set, with a
        // pointer to a Progress on its own stack, so the callback is taken out here too.
        Y_SetStatusCallBack(nullptr, nullptr);
        YxTestClearPrinters();
        unsetenv("YX_PROFILE_DIR");
    }
    // A failing ASSERT in here ends this helper, not the test that called it; the test goes on
    // with the failure recorded.
    static void Add(const char *name, int bits, int dpi, int w, int h) {
        YxTestPrinter p{name, nullptr, bits, dpi, w, h};
        ASSERT_TRUE(YxTestAddPrinter(&p));
    }
    // The entry has the form name,driver,port. The name is not checked against the added printers,
    // which lets a test point the default at a printer that does not exist.
    static void Default(const std::string &name) {
        ASSERT_TRUE(WriteProfileStringA("windows", "device", (name + ",winspool,LPT1:").c_str()));
    }
    // Jobs are numbered from 0 in the order they were started. The record is zeroed because a
    // failed read does not stop the test, and the caller then sees zeros instead of stack garbage.
    static YxTestPrintJob Job(int i) {
        YxTestPrintJob j{};
        EXPECT_TRUE(YxTestGetPrintJob(i, &j));
        return j;
    }
    // Reads the job's first page as red, green, blue bytes without row padding. The rectangle
    // leaves out its right and bottom edge: {1, 72, 250, 259} gives 249 x 187 pixels, 139689
    // bytes.
    static std::vector<uint8_t> Page(int job, const RECT &r) {
        std::vector<uint8_t> v(static_cast<size_t>(r.right - r.left) * (r.bottom - r.top) * 3);
        EXPECT_TRUE(YxTestReadPrintPage(job, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, v.data()));
        return v;
    }
    // What a paint into a memory DC of the target's size gives, under the
    // colour printers' display mode.
    static std::vector<uint8_t> Reference(struct_YORL_Bitmap &b, int w, int h) {
        HDC mem = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        // The negative height makes the DIB top-down, so row 0 is the top row.
        bi.bmiHeader.biWidth = w, bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
        void *bits = nullptr;
        HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(dib));
        // The first argument picks the bits to change and the second gives their values. Both
        // flags are cleared for this paint, and the call after it writes all bits back from the
        // saved mode.
        const uint32_t was = Y_SetDisplayMode(DISPLAYMODE_INDEXEDPAINT | DISPLAYMODE_DEVICEDITHER, 0);
        const RECT dst{0, 0, w, h};
        EXPECT_EQ(Y_PaintDC(mem, &b, nullptr, nullptr, &dst, nullptr, SRCCOPY), 1);
        Y_SetDisplayMode(0xFFFFFFFFu, was);
        std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
        EXPECT_TRUE(YxTestReadDc(mem, 0, 0, w, h, v.data()));
        // The old bitmap goes back in first, because GDI does not delete a bitmap that is still
        // selected into a DC.
        SelectObject(mem, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(dib));
        DeleteDC(mem);
        return v;
    }
    // Every page pixel outside r is white.
    static void ExpectWhiteOutside(int job, const RECT &r) {
        const YxTestPrintJob j = Job(job);
        const auto all = Page(job, RECT{0, 0, j.nWidth, j.nHeight});
        for (int y = 0; y < j.nHeight; ++y)
            for (int x = 0; x < j.nWidth; ++x) {
                // Right and bottom are exclusive, so an empty rectangle such as {0, 0, 0, 0} skips
                // nothing and the whole page has to be white.
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) continue;
                const uint8_t *p = &all[(static_cast<size_t>(y) * j.nWidth + x) * 3];
                ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
            }
    }
    uint32_t mode_ = 0;
};

// Passed as the callback's user pointer, so it must outlive the registration. With stopAt at 1000
// no percentage up to 100 reaches it and the answer stays 1, go on; a lower stopAt makes the
// callback return 2 from there on.
struct Progress {
    std::vector<int> seen;
    int stopAt = 1000, answer = 2;
    static int Call(int percent, void *user) {
        auto *p = static_cast<Progress *>(user);
        // Recorded before the answer is chosen, so the percentage that stops a print is the last
        // one in the list.
        p->seen.push_back(percent);
        return percent >= p->stopAt ? p->answer : 1;
    }
};

} // namespace

TEST_F(Printing, FittedCentredPagesEqualPaintsOfTheTargetSize) {
    // page, bitmap, arguments -> the target on the page
    struct Case {
        const char *printer;
        int w, h, vp;
        // Zero means not given: a zero place is centred and a zero size is fitted or follows from
        // the other one and the aspect.
        int x, y, tw, th;
        // Fitting leaves column 0 and row 0 free, so a 500 x 400 page offers 499 x 399. Turned to
        // 60 x 30, the third case is 499 wide and MulDiv(499, 30, 60) = 250 high; its top is 1 +
        // (399 - 250) / 2 = 75 and its bottom 325.
        RECT target;
    } cases[] = {
        // 250 x 330 page: the width limits; MulDiv(249, 30, 40) = 187 high, centred at y 72
        {"Colour300", 40, 30, BOTTOM_LEFT, 0, 0, 0, 0, {1, 72, 250, 259}},
        // 500 x 400 page: the height limits; MulDiv(399, 30, 60) = 200 wide
        {"Colour600", 30, 60, TOP_LEFT, 0, 0, 0, 0, {150, 1, 350, 400}},
        // turned: shown 60 x 30
        {"Colour600", 30, 60, RIGHT_TOP, 0, 0, 0, 0, {1, 75, 500, 325}},
        // width given, height from the aspect; placed
        {"Colour300", 40, 30, BOTTOM_LEFT, 10, 20, 80, 0, {10, 20, 90, 80}},
        // height given, width from the aspect; centred across
        {"Colour600", 40, 30, TOP_LEFT, 0, 7, 0, 90, {190, 7, 310, 97}},
        // both given: as they are
        {"Colour300", 40, 30, TOP_LEFT, 5, 6, 33, 44, {5, 6, 38, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.printer << " " << c.w << "x" << c.h << " vp " << c.vp << " at " << c.x
                                        << "," << c.y << " size " << c.tw << "x" << c.th);
        Default(c.printer);
        Bmp b(c.w, c.h);
        b.b.nViewPerspective = c.vp;
        FillRandom(b.b, static_cast<unsigned>(c.w + c.x));
        // Jobs pile up over the loop, so the count before the print is the index of the job it
        // starts.
        const int jobs = YxTestPrintJobCount();
        HDC dc = Y_PrintBitmapExt(nullptr, &b.b, c.x, c.y, c.tw, c.th, 1);
        // The final argument 1 ended the job, so the handle is just compared with null, as the
        // sign of success.
        EXPECT_NE(dc, nullptr);
        ASSERT_EQ(YxTestPrintJobCount(), jobs + 1);
        const YxTestPrintJob j = Job(jobs);
        EXPECT_STREQ(j.szPrinter, c.printer);
        EXPECT_STREQ(j.szDocument, "YORL GRAPHIC");
        EXPECT_EQ(j.nState, YX_JOB_DONE);
        EXPECT_EQ(j.nPages, 1);
        const RECT &t = c.target;
        // The target has to match pixel for pixel; the check after it covers the rest of the page,
        // so a picture that is shifted or too large fails as well.
        EXPECT_EQ(Page(jobs, t), Reference(b.b, t.right - t.left, t.bottom - t.top));
        ExpectWhiteOutside(jobs, t);
    }
}

TEST_F(Printing, StripsWithProgressGiveTheSamePage) {
    Bmp b(40, 30, 8);
    FillRandom(b.b, 4);
    ASSERT_NE(Y_PrintBitmapExt(nullptr, &b.b, 0, 0, 0, 0, 1), nullptr);
    Progress p;
    Y_SetStatusCallBack(Progress::Call, &p);
    ASSERT_NE(Y_PrintBitmapExt(nullptr, &b.b, 0, 0, 0, 0, 1), nullptr);
    Y_SetStatusCallBack(nullptr, nullptr);
    const RECT page{0, 0, 250, 330};
    // Job 0 was printed without a callback and job 1 with one. Comparing whole pages shows any
    // seam or shift where one strip meets the next.
    EXPECT_EQ(Page(0, page), Page(1, page));
    ASSERT_GE(p.seen.size(), 2u);
    EXPECT_EQ(p.seen.front(), 0);
    EXPECT_EQ(p.seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(p.seen.begin(), p.seen.end()));
    // The sort check alone would accept 0, 3, 3. Finding no equal neighbours as well means the
    // percentages strictly rise.
    EXPECT_EQ(std::adjacent_find(p.seen.begin(), p.seen.end()), p.seen.end()) << "only moves are reported";
}

TEST_F(Printing, OneBitPrinterShowsTheClusteredScreen) {
    // a gray ramp printed 1:1 at a place that is a multiple of 8
    Bmp b(64, 48, 8);
    b.b.nViewPerspective = TOP_LEFT;
    std::vector<uint8_t> row(64);
    for (int y = 0; y < 48; ++y) {
        // The level rises by 4 per column and 5 per row and wraps at 256: column 63 is 252 in row
        // 0 and 257 & 255 = 1 in row 1. The screen thus meets light and dark tones all over the
        // picture.
        for (int x = 0; x < 64; ++x) row[x] = static_cast<uint8_t>((x * 4 + y * 5) & 0xFF);
        Y_PutBitmapRow(&b.b, row.data(), y, 64);
    }
    HPALETTE gray = Y_CreateGrayPalette(8);
    b.b.hPalette = gray, b.b.nColors = 256;
    Default("Mono300");
    // Size 64 x 48 means no scaling, and 16 and 24 are whole multiples of 8, so the screen on the
    // page stays in step with the copy halftoned from its own corner.
    ASSERT_NE(Y_PrintBitmapExt(nullptr, &b.b, 16, 24, 64, 48, 1), nullptr);
    const YxTestPrintJob j = Job(0);
    EXPECT_EQ(j.nBitsPerPixel, 1);
    // the same picture halftoned by the clustered-dot screen
    struct_YORL_Bitmap ht;
    Y_InitBitmap(&ht, 1, 1, 1);
    ASSERT_EQ(Y_CopyBitmap(&ht, &b.b), 1);
    ASSERT_EQ(Y_HalfToneBitmap(&ht, 0), 1);
    const auto page = Page(0, RECT{16, 24, 80, 72});
    int white = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t c = Y_GetPixelColor(&ht, y, x); // index 1, or white
            // The pixel may come back as a palette index, marked by the high byte 01, or as a
            // plain colour. Index 1 and white both count as a lit pixel.
            const bool on = c == 0x01000001u || c == 0xFFFFFFu;
            const uint8_t *p = &page[(static_cast<size_t>(y) * 64 + x) * 3];
            ASSERT_EQ(p[0], on ? 255 : 0) << x << "," << y;
            white += p[0] != 0;
        }
    // Two blank pictures would also match each other. Of 3072 pixels, more than 768 and fewer than
    // 2304 must be white, so a real mixture was compared.
    EXPECT_GT(white, 64 * 48 / 4);
    EXPECT_LT(white, 64 * 48 * 3 / 4);
    Y_FreeBitmap(&ht);
}

TEST_F(Printing, KeptJobTakesThreeBitmapsOnOnePage) {
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    HDC dc = nullptr;
    for (int i = 0; i < 3; ++i) {
        Bmp b(10, 10);
        Y_FillBitmap(&b.b, colours[i]);
        // The last argument is 0 for the first two bitmaps, which leaves the job open in the
        // thread's hPrintDC for the next call to draw into. The third call passes 1, which ends
        // the job and clears the handle.
        dc = Y_PrintBitmap(&b.b, 20 + 40 * i, 30, 20, 20, i == 2);
        ASSERT_NE(dc, nullptr) << i;
        EXPECT_EQ(Y_GetDisplayThreadData()->hPrintDC, i == 2 ? nullptr : dc);
        EXPECT_EQ(YxTestPrintJobCount(), 1);
    }
    const YxTestPrintJob j = Job(0);
    EXPECT_EQ(j.nState, YX_JOB_DONE);
    EXPECT_EQ(j.nPages, 1);
    for (int i = 0; i < 3; ++i) {
        // One pixel, 5 in from the corner of each 20 x 20 square: the second square starts at x 60
        // and is read at (65, 35). That is enough for a solid fill and stays off the edges.
        const auto v = Page(0, RECT{25 + 40 * i, 35, 26 + 40 * i, 36});
        EXPECT_EQ(RGB(v[0], v[1], v[2]), colours[i]);
    }
}

TEST_F(Printing, CancelledOrFailedPrintsEndTheirJobs) {
    Bmp b(40, 30);
    FillRandom(b.b, 8);
    // the callback stops at half way: the job the call started is cancelled
    Progress p;
    p.stopAt = 50;
    Y_SetStatusCallBack(Progress::Call, &p);
    EXPECT_EQ(Y_PrintBitmapExt(nullptr, &b.b, 0, 0, 0, 0, 1), nullptr);
    Y_SetStatusCallBack(nullptr, nullptr);
    EXPECT_EQ(Job(0).nState, YX_JOB_ABORTED);
    EXPECT_GE(p.seen.back(), 50);
    // No report may follow the one that stopped the print, and the reports around half way must be
    // close together: a last value of 52 passes, 57 would not.
    EXPECT_LT(p.seen.back(), 55);

    // a paint that fails: the bitmap's caller memory is gone
    struct_YORL_Bitmap lost;
    Y_InitBitmap(&lost, 16, 16, 24);
    std::vector<uint8_t> mem(static_cast<size_t>(lost.nBytesPerLine) * 16);
    ASSERT_EQ(Y_AllocateBitmap(&lost, ALLOC_CALLERMEMORY), 1);
    // The record counts as allocated but has no rows behind it. The print therefore gets as far as
    // starting job 1 and fails in the paint, which must abort that job.
    ASSERT_EQ(Y_SetBitmapDataPointer(&lost, nullptr, 0), 1);
    EXPECT_EQ(Y_PrintBitmapExt(nullptr, &lost, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(Job(1).nState, YX_JOB_ABORTED);
    // on a caller's job: ended when asked, else left open
    HDC dc = Y_PrintBitmapExt(nullptr, nullptr, 0, 0, 0, 0, 0);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(Y_PrintBitmapExt(dc, &lost, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(Job(2).nState, YX_JOB_PRINTING);
    // The result is null because the paint failed, yet the end flag is still obeyed: the caller's
    // job is ended as done, not aborted.
    EXPECT_EQ(Y_PrintBitmapExt(dc, &lost, 0, 0, 0, 0, 1), nullptr);
    EXPECT_EQ(Job(2).nState, YX_JOB_DONE);
    // the thread's kept job is not lost when a print into it fails
    Bmp ok(4, 4);
    ASSERT_NE(Y_PrintBitmap(&ok.b, 0, 0, 0, 0, 0), nullptr);
    // Unlike a caller's job, the thread's own is aborted at once although the end flag is 0, and
    // the thread's handle is cleared, so the next print starts afresh.
    EXPECT_EQ(Y_PrintBitmap(&lost, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(Y_GetDisplayThreadData()->hPrintDC, nullptr);
    EXPECT_EQ(Job(3).nState, YX_JOB_ABORTED);
    Y_FreeBitmap(&lost);
}

TEST_F(Printing, PrinterFailuresAndNoPrinter) {
    Bmp b(8, 8);
    YxTestFailPrinterCalls("Colour300", YX_PRINTFAIL_STARTDOC);
    // Counted after the bitmap exists, so a difference later can come just from the two failed
    // prints.
    const YxLiveCounts before = Live();
    EXPECT_EQ(Y_PrintBitmapExt(nullptr, &b.b, 0, 0, 0, 0, 1), nullptr);
    EXPECT_EQ(Y_PrintBitmapFast(nullptr, &b.b, 0, 0, 8, 8, 1), nullptr);
    EXPECT_EQ(Live().nGdiObjects, before.nGdiObjects) << "the DC of a failed StartDoc is deleted";
    YxTestFailPrinterCalls("Colour300", YX_PRINTFAIL_ENDDOC);
    EXPECT_EQ(Y_PrintBitmapExt(nullptr, &b.b, 0, 0, 0, 0, 1), nullptr) << "a failed EndDoc is reported";
    YxTestFailPrinterCalls("Colour300", 0);
    Default("Nowhere");
    EXPECT_EQ(Y_PrintBitmapExt(nullptr, &b.b, 0, 0, 0, 0, 1), nullptr);
    // A null value deletes the device entry, so there is no default printer at all, where the step
    // before named an unknown one.
    ASSERT_TRUE(WriteProfileStringA("windows", "device", nullptr));
    EXPECT_EQ(Y_PrintBitmap(&b.b, 0, 0, 0, 0, 1), nullptr);
    // a null bitmap starts and ends a job with an empty page
    Default("Colour300");
    const int jobs = YxTestPrintJobCount();
    EXPECT_NE(Y_PrintBitmapExt(nullptr, nullptr, 0, 0, 0, 0, 1), nullptr);
    EXPECT_NE(Y_PrintBitmapFast(nullptr, nullptr, 0, 0, 0, 0, 1), nullptr);
    ASSERT_EQ(YxTestPrintJobCount(), jobs + 2);
    EXPECT_EQ(Job(jobs).nState, YX_JOB_DONE);
    ExpectWhiteOutside(jobs + 1, RECT{0, 0, 0, 0});
}

TEST_F(Printing, FastPrintsSendOneDibAndLeaveTheRowsAlone) {
    struct Case {
        int bits, vp;
    } cases[] = {{1, TOP_LEFT}, {4, TOP_LEFT}, {8, BOTTOM_LEFT}, {24, TOP_LEFT}, {24, BOTTOM_LEFT}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits vp " << c.vp);
        Bmp b(24, 16, c.bits);
        b.b.nViewPerspective = c.vp;
        FillRandom(b.b, static_cast<unsigned>(c.bits));
        std::vector<uint8_t> rows(static_cast<size_t>(b.b.nBytesPerLine) * 16);
        // A copy of the stored rows from before the print, to compare with afterwards.
        for (int y = 0; y < 16; ++y) Y_GetBitmapRow(&b.b, &rows[static_cast<size_t>(y) * b.b.nBytesPerLine], y, b.b.nBytesPerLine);
        const int jobs = YxTestPrintJobCount();
        YxTestGdiLogStart();
        ASSERT_NE(Y_PrintBitmapFast(nullptr, &b.b, 30, 40, 48, 32, 1), nullptr);
        int dibs = 0;
        for (int i = 0; i < YxTestGdiLogCount(); ++i) {
            YxTestGdiLogEntry e;
            if (YxTestGdiLogGet(i, &e) && e.nKind == YX_GDILOG_STRETCHDIBITS) {
                ++dibs;
                EXPECT_EQ((std::vector<int>{e.xDest, e.yDest, e.wDest, e.hDest}), (std::vector<int>{30, 40, 48, 32}));
                EXPECT_EQ(e.biBitCount, c.bits);
                // A positive height marks a bottom-up DIB. The top-left cases store their rows the
                // other way round, so if a print turns them in place for sending, it has to turn
                // them back; the row comparison below checks that.
                EXPECT_EQ(e.biHeight, 16) << "bottom-up rows";
            }
        }
        YxTestGdiLogStop();
        EXPECT_EQ(dibs, 1);
        std::vector<uint8_t> after(rows.size());
        for (int y = 0; y < 16; ++y) Y_GetBitmapRow(&b.b, &after[static_cast<size_t>(y) * b.b.nBytesPerLine], y, b.b.nBytesPerLine);
        EXPECT_EQ(after, rows) << "rows in their old order";
        // the page shows the picture doubled, upright
        EXPECT_EQ(Page(jobs, RECT{30, 40, 78, 72}), Reference(b.b, 48, 32));
    }
    // other bitmaps take the paint road: fitted and centred
    Bmp gray(20, 10, 8, ORDER_GRAY);
    FillRandom(gray.b, 2);
    const int jobs = YxTestPrintJobCount();
    ASSERT_NE(Y_PrintBitmapFast(nullptr, &gray.b, 0, 0, 0, 0, 1), nullptr);
    // The 20 x 10 bitmap fits 249 wide and MulDiv(249, 10, 20) = 125 high; centred, it starts at 1
    // + (329 - 125) / 2 = 103 and ends at 228.
    ExpectWhiteOutside(jobs, RECT{1, 103, 250, 228});
}

TEST_F(Printing, FastPrintsOfRgbOrderRowsShowTheirColours) {
    // red, green, blue across; the RGB-order twin holds the same pixels
    Bmp bgr(3, 2, 24), rgb(3, 2, 24, ORDER_RGB);
    // Three pixels take 9 bytes and the last 3 pad the row to a multiple of four.
    const uint8_t bgrRow[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0};
    const uint8_t rgbRow[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    for (int y = 0; y < 2; ++y) {
        Y_PutBitmapRow(&bgr.b, bgrRow, y, 12);
        Y_PutBitmapRow(&rgb.b, rgbRow, y, 12);
    }
    const int jobs = YxTestPrintJobCount();
    ASSERT_NE(Y_PrintBitmapFast(nullptr, &bgr.b, 10, 20, 6, 4, 1), nullptr);
    ASSERT_NE(Y_PrintBitmapFast(nullptr, &rgb.b, 10, 20, 6, 4, 1), nullptr);
    const RECT r{10, 20, 16, 24};
    const auto want = Page(jobs, r);
    // Comparing the two pages alone would pass if both had red and blue swapped, so the first
    // pixel is also held against plain red.
    EXPECT_EQ(std::vector<uint8_t>(want.begin(), want.begin() + 3), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(Page(jobs + 1, r), want);
}

} // namespace print_test
