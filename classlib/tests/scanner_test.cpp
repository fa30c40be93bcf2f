// YTwain and YIsis over the stand-in source and driver managers and
// libsane's test device: pages equal scanimage's at the same mode, depth and
// resolution; cancelled and failed scans, the callbacks as virtual methods.
#include <gtest/gtest.h>

#include <yx/yxclasslib.h>
#include <yxplat_testing.h>

#include "isis_script.h"
#include "pnm_oracle.h"
#include "scan_pnm.h"
#include "twain_script.h"
#include "twain_standin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using pnm_oracle::Capture;
using pnm_oracle::ScratchDir;
using scan_pnm::ParsePnm;
using scan_pnm::Pnm;
using scan_pnm::ScanImageCommand;

namespace {

// Every pixel of the object as shown equals scanimage's sample (PBM: 1 is
// black).
void ExpectSame(YBitmapBase &b, const Pnm &p, const std::string &what) {
    ASSERT_EQ(b.GetWidth(), p.width) << what;
    ASSERT_EQ(b.GetHeight(), p.height) << what;
    const int channels = p.kind == '6' ? 3 : 1;
    const size_t row = p.kind == '4' ? size_t(p.width + 7) / 8 : size_t(p.width) * size_t(channels);
    ASSERT_GE(p.bytes.size(), row * size_t(p.height)) << what;
    int bad = 0;
    for (int y = 0; y < p.height && bad < 3; ++y)
        for (int x = 0; x < p.width && bad < 3; ++x) {
            const uint8_t *s = p.bytes.data() + size_t(y) * row;
            unsigned long want;
            if (p.kind == '4') {
                want = ((s[x / 8] >> (7 - x % 8)) & 1) ? 0 : 0xFFFFFF;
            } else if (channels == 1) {
                want = RGB(s[x], s[x], s[x]);
            } else {
                want = RGB(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
            }
            const unsigned long got = b.GetPixelColor(y, x) & 0xFFFFFF;
            if (got != want) {
                ADD_FAILURE() << what << ": " << std::hex << got << " at " << std::dec << x << "," << y
                              << ", scanimage " << std::hex << want;
                ++bad;
            }
        }
}

class Scanners : public ::testing::Test {
protected:
    static ScratchDir *s_dir;
    static void SetUpTestSuite() {
        s_dir = new ScratchDir;
        twain_standin::InstallManager(s_dir->path);
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_FILE | YL_TWAIN | YL_ISIS;
        ASSERT_EQ(YBase::LoadLibraries(want) & want, want);
    }
    static void TearDownTestSuite() {
        YBase::UnloadLibraries(YL_KERNEL | YL_DISPLAY | YL_FILE | YL_TWAIN | YL_ISIS);
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        YxTwainScriptReset();
        YxTwainSaneOption(nullptr, nullptr);
        YxTwainSetInstalled(3);
        YxIsisScriptReset();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "YxClScanOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "YxClScanOwner", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        _pY_TwainCloseSession(nullptr);
        DestroyWindow(owner);
    }
    // The stored properties with "SANE test" and the mode.
    void UseSane(YTwain &t, int pixelType, int bits, int res) {
        tagTWAINPROPERTIES p;
        ASSERT_EQ(t.GetProperties(&p), 1);
        std::strcpy(p.szSourceName, "SANE test");
        p.nPixelType = pixelType;
        p.nBits = bits;
        p.nRes = res;
        ASSERT_EQ(t.SetProperties(&p, TWAIN_QUICK_UPDATE), 1);
    }
    static std::string Scan(const std::string &args) {
        return Capture(ScanImageCommand("-d test --test-picture 'Color pattern' " + args + " --format=pnm"));
    }
    static void Filled(YBitmapBase &b) {
        ASSERT_EQ(b.Create(9, 7, 24, ORDER_RGB, nullptr, TOP_LEFT, ALLOC_MAPPED, nullptr, 0), 1);
    }
    HWND owner = nullptr;
};
ScratchDir *Scanners::s_dir = nullptr;

TEST_F(Scanners, TwainPagesEqualScanimage) {
    const struct {
        int pixelType, bits;
        const char *args;
        UINT flags;
    } modes[] = {
        {0, 1, "--mode Gray --depth 1", TWAIN_SHOWSTATUS},
        {1, 8, "--mode Gray --depth 8", TWAIN_SHOWSTATUS},
        {2, 8, "--mode Color --depth 8", TWAIN_SHOWSTATUS},
        {2, 8, "--mode Color --depth 8", TWAIN_NATIVEXFER},
    };
    YBitmapBase b;
    YTwain *t = static_cast<YTwain *>(b.Twain());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Acquire(0), -1002) << "no window";
    t->SetWindow(owner);
    EXPECT_EQ(t->IsAvailable(), 1);
    for (const auto &m : modes) {
        SCOPED_TRACE(m.args);
        UseSane(*t, m.pixelType, m.bits, 40);
        ASSERT_EQ(t->Acquire(m.flags), 1);
        ExpectSame(b, ParsePnm(Scan(std::string(m.args) + " --resolution 40")), m.args);
    }
}

// Counts the pages and names it is told of; stops where asked.
class Counting : public YTwain {
public:
    using YTwain::YTwain;
    int EnumSourcesCallBack(BYTE *pszName, int) override {
        names.push_back(reinterpret_cast<char *>(pszName));
        return answer;
    }
    int AcquireCallBack() override {
        ++pages;
        allocated = m_pBitmap->IsAllocated();
        return 1;
    }
    std::vector<std::string> names;
    int answer = 1, pages = 0;
    UINT allocated = 0;
};

TEST_F(Scanners, TwainCallbacksCancelAndRefusals) {
    YBitmapBase b;
    Counting t(owner, &b);
    EXPECT_EQ(t.EnumSources(), 1);
    EXPECT_EQ(t.names, (std::vector<std::string>{"Test Source", "SANE test"}));
    t.names.clear();
    t.answer = 0;
    EXPECT_EQ(t.EnumSources(), 0);
    EXPECT_EQ(t.names.size(), 1u);
    // the callback sees the page in the bound bitmap, only while switched on
    UseSane(t, 1, 8, 20);
    EXPECT_EQ(t.Acquire(TWAIN_NATIVEXFER), 1);
    EXPECT_EQ(t.pages, 0);
    t.EnableCallBack(1);
    EXPECT_EQ(t.Acquire(TWAIN_NATIVEXFER), 1);
    EXPECT_EQ(t.pages, 1);
    EXPECT_EQ(t.allocated, 1u);
    // a cancelled scan leaves the bitmap empty
    ASSERT_TRUE(b.IsAllocated());
    YxTwainSaneOption("read-return-value", "SANE_STATUS_CANCELLED");
    EXPECT_EQ(t.Acquire(TWAIN_SHOWSTATUS), YX_ERR_TWAIN_CANCELLED);
    EXPECT_FALSE(b.IsAllocated());
    // an unregistered bitmap: refused, nothing touched
    YBitmapBase *gone = new YBitmapBase;
    t.SetBitmap(gone);
    delete gone;
    EXPECT_EQ(t.Acquire(0), -1002);
    EXPECT_EQ(YTwain::AcquireCS(nullptr, &t), -1002);
    EXPECT_EQ(t.GetProperties(nullptr), -1002);
    EXPECT_EQ(t.SetProperties(nullptr, 0), -1002);
    YTwain windowless;
    EXPECT_EQ(windowless.IsAvailable(), 0);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1002);
    EXPECT_EQ(windowless.Select(), -1002);
    EXPECT_EQ(windowless.CloseSession(), -1002);
}

// Keeps the pages it is handed.
class Paging : public YIsis {
public:
    using YIsis::YIsis;
    int AcquireMultiCallBack(long nPage, char *pszFileName) override {
        pages.push_back(nPage);
        widths.push_back(m_pBitmap->GetWidth());
        files.push_back(pszFileName ? pszFileName : "");
        return 1;
    }
    std::vector<long> pages;
    std::vector<int> widths;
    std::vector<std::string> files;
};

TEST_F(Scanners, IsisPagesFilesAndAFailedScan) {
    YBitmapBase b;
    Paging isis(owner, &b);
    EXPECT_EQ(isis.IsAvailable(), 1);
    ASSERT_EQ(isis.LoadDriver(nullptr), 1);
    YxIsisSetPages(1, 0, YXIS_PAGES_SANE);
    ASSERT_EQ(isis.SetTagShort(277, 3), 1);
    ASSERT_EQ(isis.SetTagShort(258, 8), 1);
    ASSERT_EQ(isis.SetTagLong(282, 30), 1);
    long res = 0;
    EXPECT_EQ(isis.GetTagLong(282, &res), 1);
    EXPECT_EQ(res, 30);
    EXPECT_EQ(isis.GetTagLong(282, nullptr), -1002);
    EXPECT_EQ(isis.GetTagShort(277, nullptr), -1002);
    ASSERT_EQ(isis.Acquire(0), 1);
    const std::string colour = "--mode Color --depth 8 --resolution 30";
    ExpectSame(b, ParsePnm(Scan(colour)), "acquire");
    // a scan that fails keeps the old image
    YxIsisSetPages(0, 1, YXIS_PAGES_SANE);
    const int width = b.GetWidth();
    EXPECT_EQ(isis.Acquire(0), YX_ERR_ISIS_NO_PAGE);
    EXPECT_TRUE(b.IsAllocated());
    EXPECT_EQ(b.GetWidth(), width);

    // two feeder pages into files, each equal to scanimage's TIFF
    ScratchDir out;
    const std::string want = out.File("want.tif");
    pnm_oracle::Run(ScanImageCommand("-d test --test-picture 'Color pattern' " + colour + " --format=tiff") + " > '" +
                    want + "'");
    YxIsisSetPages(2, 1, YXIS_PAGES_SANE);
    std::string name = out.File("page.tif");
    int scanned = 0;
    YBitmapBase keep;
    Filled(keep);
    isis.SetBitmap(&keep);
    ASSERT_EQ(isis.AcquireMulti(name.data(), 0, FILE_TIF, 0, &scanned), 1);
    EXPECT_EQ(scanned, 2);
    EXPECT_TRUE(isis.pages.empty()) << "callbacks off";
    EXPECT_EQ(keep.GetWidth(), 9) << "the bound bitmap keeps its image";
    for (const char *page : {"page0001.tif", "page0002.tif"})
        EXPECT_TRUE(pnm_oracle::Run("tiffcmp -t '" + want + "' '" + out.File(page) + "'")) << page;
    // with callbacks each page comes into the bound bitmap
    isis.EnableCallBack(1);
    YxIsisSetPages(3, 1, YXIS_PAGES_SANE);
    ASSERT_EQ(isis.AcquireMulti(nullptr, 2, 100, 0, &scanned), 1);
    EXPECT_EQ(isis.pages, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(isis.widths, (std::vector<int>{width, width, width}));
    EXPECT_EQ(isis.files, (std::vector<std::string>{"noname0001", "noname0002", "noname0003"}));
    ExpectSame(keep, ParsePnm(Scan(colour)), "last page");
    EXPECT_EQ(YIsis::AcquireMultiCS(nullptr, 1, "x", nullptr), 1);
    EXPECT_EQ(isis.UnloadDriver(), 1);
    YIsis windowless;
    EXPECT_EQ(windowless.SetScanOptions(), -1002);
    EXPECT_EQ(windowless.Acquire(0), -1002);
}

} // namespace
