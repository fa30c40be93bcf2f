// YPrint on the platform's virtual printers against the display library's
// own print of the same bitmap, and the settings classes as forwarders.
#include "pictures.h"

#include <cstring>

namespace {

// Libraries are loaded once for the suite, while the profile directory and the printers are set up
// afresh for each test.
class Printing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_FILE;
        ASSERT_EQ(YBase::LoadLibraries(want) & want, want);
    }
    static void TearDownTestSuite() { YBase::UnloadLibraries(YL_KERNEL | YL_DISPLAY | YL_FILE); }
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/yxclprintXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        setenv("YX_PROFILE_DIR", m_dir.c_str(), 1);
        YxTestClearPrinters();
        // two printers of the same page
        for (const char *name : {"First", "Second"}) {
            // Only the name differs between the two printers, so pages printed on them can be
            // compared byte by byte.
            YxTestPrinter p{name, nullptr, 24, 300, 240, 320};
            ASSERT_TRUE(YxTestAddPrinter(&p));
        }
    }
    void TearDown() override {
        YxTestClearPrinters();
        unsetenv("YX_PROFILE_DIR");
        Shell("rm -rf '" + m_dir + "'");
    }
    // Makes a printer the default through the "device" entry, in the form name,driver,port, for
    // example "First,winspool,LPT1:". A failed assertion leaves only this helper; the calling test
    // carries on.
    static void Default(const std::string &name) {
        ASSERT_TRUE(WriteProfileStringA("windows", "device", (name + ",winspool,LPT1:").c_str()));
    }
    // Returns the page at three bytes a pixel. If the job cannot be found, the zeroed record gives
    // an empty vector besides the failure.
    static std::vector<uint8_t> Page(int job) {
        YxTestPrintJob j{};
        EXPECT_TRUE(YxTestGetPrintJob(job, &j));
        std::vector<uint8_t> v(size_t(j.nWidth) * size_t(j.nHeight) * 3);
        EXPECT_TRUE(YxTestReadPrintPage(job, 0, 0, 0, j.nWidth, j.nHeight, v.data()));
        return v;
    }
    // A 24-bit gradient.
    static void Make(YBitmapBase &b) {
        // The largest values are 59 * 4 = 236, 39 * 6 = 234 and (59 + 39) * 2 = 196, so no byte
        // wraps and none reaches 255, the value the blank page check counts.
        ASSERT_EQ(b.Create(60, 40, 24, ORDER_RGB, nullptr, TOP_LEFT, ALLOC_MAPPED, nullptr, 0), 1);
        std::vector<uint8_t> row(size_t(b.GetHandle()->nBytesPerLine));
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                row[size_t(3 * x)] = uint8_t(x * 4);
                row[size_t(3 * x + 1)] = uint8_t(y * 6);
                row[size_t(3 * x + 2)] = uint8_t((x + y) * 2);
            }
            ASSERT_GT(_pY_PutBitmapRow(b.GetHandle(), row.data(), y, uint32_t(row.size())), 0);
        }
    }
    std::string m_dir;
};

TEST_F(Printing, TheDefaultPrinterGetsTheDisplayLibrarysPage) {
    YBitmapBase b;
    Make(b);
    auto *print = static_cast<YPrint *>(b.Print());
    ASSERT_NE(print, nullptr);
    // Asking again gives the same companion object, not a new one.
    EXPECT_EQ(b.Print(), print);
    EXPECT_EQ(print->IsValid(), 1);
    // Jobs are counted from here, so the test does not depend on how many were recorded before it.
    // The count also serves as the index of the next job.
    const int jobs = YxTestPrintJobCount();
    Default("First");
    EXPECT_NE(print->Print(nullptr, 10, 20, 120, 80, 1), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), 1);
    // Changing the default between the two prints lets the printer name tell which job came from
    // the class and which from the C call.
    Default("Second");
    struct_YORL_Bitmap copy{};
    ASSERT_EQ(_pY_CopyBitmap(&copy, b.GetHandle()), 1);
    EXPECT_NE(_pY_PrintBitmap(&copy, 10, 20, 120, 80, 1), nullptr);
    _pY_FreeBitmap(&copy);
    ASSERT_EQ(YxTestPrintJobCount(), jobs + 2);
    YxTestPrintJob first{}, second{};
    ASSERT_TRUE(YxTestGetPrintJob(jobs, &first));
    ASSERT_TRUE(YxTestGetPrintJob(jobs + 1, &second));
    EXPECT_STREQ(first.szPrinter, "First");
    EXPECT_STREQ(second.szPrinter, "Second");
    EXPECT_EQ(first.nPages, 1);
    EXPECT_EQ(Page(jobs), Page(jobs + 1));
    // not blank: the bitmap is on it
    const auto page = Page(jobs);
    // On a blank white page every byte would be 255 and the count would equal the size. Without
    // this check two blank pages would pass as equal.
    EXPECT_NE(std::count(page.begin(), page.end(), 255), std::ptrdiff_t(page.size()));
}

TEST_F(Printing, AGivenDcTheFastRoadAndThePrinterDc) {
    YBitmapBase b;
    Make(b);
    YPrint print(&b);
    Default("First");
    const int jobs = YxTestPrintJobCount();
    HDC dc = print.GetPrinterDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(print.Print(dc, 0, 0, 60, 40, 0), dc);
    // The second print starts at 60,40, where the first one ended, and goes to the same DC. Only
    // the second passes 1 as last argument; together they make one job, which is then done.
    EXPECT_EQ(print.PrintFast(dc, 60, 40, 60, 40, 1), dc);
    ASSERT_EQ(YxTestPrintJobCount(), jobs + 1);
    YxTestPrintJob j{};
    ASSERT_TRUE(YxTestGetPrintJob(jobs, &j));
    EXPECT_EQ(j.nState, YX_JOB_DONE);
    // SetBitmap with something that is no bitmap object unbinds
    EXPECT_EQ(print.SetBitmap(reinterpret_cast<YBitmapBase *>(&print)), 0);
    EXPECT_EQ(print.IsValid(), 0);
    EXPECT_EQ(print.SetBitmap(&b), 1);
}

TEST_F(Printing, NoDefaultPrinterGivesNullAndZero) {
    YBitmapBase b;
    Make(b);
    YPrint print(&b);
    // A null string removes the entry, which leaves no default printer.
    ASSERT_TRUE(WriteProfileStringA("windows", "device", nullptr));
    EXPECT_EQ(print.Print(nullptr, 0, 0, 0, 0, 1), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), 0);
    EXPECT_EQ(print.GetPrinterDC(), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), 0);
    // Without the display library PrintFast also gives null and 0, not the -1040 that the settings
    // calls return in that case.
    YBase::UnloadLibraries(YL_DISPLAY);
    EXPECT_EQ(print.PrintFast(nullptr, 0, 0, 0, 0, 1), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), 0);
    ASSERT_TRUE(YBase::LoadLibraries(YL_DISPLAY) & YL_DISPLAY);
}

TEST_F(Printing, SettingsObjectsShareTheLibrariesSettings) {
    YFileSettings one, two;
    char text[] = "shared between objects";
    // The length includes the terminator, 22 + 1 = 23 bytes, so the text read back is a complete
    // string.
    EXPECT_GT(one.SetComment(0, reinterpret_cast<BYTE *>(text), UINT(strlen(text) + 1)), 0);
    char back[64] = {};
    EXPECT_GT(two.GetComment(0, reinterpret_cast<BYTE *>(back), sizeof back), 0);
    EXPECT_STREQ(back, text);
    EXPECT_EQ(one.SetViewport2D(640, 480), 1);
    int w = 0, h = 0;
    EXPECT_EQ(two.GetViewport2D(&w, &h), 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // The comment lives in the library and not in the object, so it would outlast this test if it
    // were not cleared.
    one.SetComment(0, nullptr, 0);

    YBitmapSettings a, c;
    const ULONG was = a.GetDisplayMode();
    // Takes a mask and the new bits, and returns the mode as it was before. The full mask two
    // lines down uses this to put every bit back.
    EXPECT_EQ(a.SetDisplayMode(0x1, 0x1), was);
    EXPECT_EQ(c.GetDisplayMode() & 0x1, 0x1u);
    c.SetDisplayMode(0xFFFFFFFFu, was);
    RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    UINT *table = a.CreateUserMatchTable(palette, 2);
    ASSERT_NE(table, nullptr);
    UINT *before = c.SetUserMatchTable(table);
    // Setting a table returns the one in use until then. Getting the table back through the other
    // object shows that the setting is shared, and it takes the table out of use before it is
    // freed.
    EXPECT_EQ(a.SetUserMatchTable(before), table);
    EXPECT_EQ(a.FreeUserMatchTable(table), 1);

    // the libraries missing
    YBase::UnloadLibraries(YL_DISPLAY | YL_FILE);
    // The return type is unsigned, so the negative error code arrives converted and the expected
    // value needs the same cast.
    EXPECT_EQ(a.GetDisplayMode(), ULONG(-1040));
    EXPECT_EQ(a.SetDisplayMode(1, 1), ULONG(-1040));
    unsigned short type = 0;
    ULONG count = 0;
    // GetTag reports the missing library as a plain 0, while SetWMFResolution gives the code
    // -1041.
    EXPECT_EQ(one.GetTag(270, &type, &count, nullptr), 0);
    EXPECT_EQ(YBase::GetErrorFromList(0), 0);
    EXPECT_EQ(one.SetWMFResolution(96), -1041);
    ASSERT_EQ(YBase::LoadLibraries(YL_DISPLAY | YL_FILE) & (YL_DISPLAY | YL_FILE), YL_DISPLAY | YL_FILE);
}

} // namespace
