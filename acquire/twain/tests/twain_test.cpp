// The TWAIN library against the stand-in source manager: "SANE test" checked
// against scanimage of the same device, and the scripted "Test Source" for
// the protocol's edge cases.
#include <gtest/gtest.h>

#include <yx/yxfile.h>
#include <yx/yxtwain.h>
#include <yxplat_testing.h>

#include "pnm_oracle.h"
#include "scan_pnm.h"
#include "twain_script.h"
#include "twain_standin.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using pnm_oracle::Capture;
using pnm_oracle::ScratchDir;
using scan_pnm::ParsePnm;
using scan_pnm::Pnm;
using twain_standin::ExpectSame;

namespace {

// Runs the library's public calls against a source manager under the test's control and checks the
// pixels of the returned bitmap, the status code and the log of calls the manager received. The
// fixture resets the script, the SANE options and the stored properties before a test; afterwards
// it closes the session and compares the live memory and GDI counts. A scripted test typically
// fills in Script(), names the source through UseSource, acquires, and then reads Log(). The page
// callbacks near the top answer 1 to continue a batch and 0 to stop it.
RGBQUAD PaletteEntry(struct_YORL_Bitmap &bm, int i) {
    RGBQUAD q{};
    Y_GetBitmapColors(&bm, i, 1, &q);
    return q;
}

// The transfer functions release the session's bitmap when the next image arrives, so a page that
// must outlive the callback needs its own copy. Whoever owns the vector has to free the copies
// with Y_FreeBitmap.
int CopyPage(struct_YORL_Bitmap *pBitmap, void *pUser) {
    auto *pages = static_cast<std::vector<struct_YORL_Bitmap> *>(pUser);
    pages->emplace_back();
    Y_CopyBitmap(&pages->back(), pBitmap);
    return 1;
}

int StopAtOnce(struct_YORL_Bitmap *, void *) { return 0; }

// Answers 1, so the batch isn't ended by the callback's answer; the message posted to the calling
// thread's own queue has to end it.
int PostAbort(struct_YORL_Bitmap *, void *) {
    PostThreadMessageA(GetCurrentThreadId(), RegisterWindowMessageA(YX_TWAIN_MESSAGE_NAME), YX_TWAIN_ABORT_WPARAM,
                       YX_TWAIN_ABORT_LPARAM);
    return 1;
}

class Twain : public ::testing::Test {
protected:
    static twain_standin::ScratchManager *s_manager;
    static void SetUpTestSuite() { s_manager = new twain_standin::ScratchManager; }
    static void TearDownTestSuite() {
        delete s_manager;
        s_manager = nullptr;
    }
    void SetUp() override {
        YxTwainScriptReset();
        YxTwainSaneOption(nullptr, nullptr);
        YxTwainSetInstalled(3);
        Y_TwainSetProps(nullptr, nullptr, 0);
        // Counted last, after the resets, so that what they allocate or release isn't blamed on
        // the test.
        YxTestLiveCounts(&m_before);
    }
    void TearDown() override {
        // The session goes first because a cached or still enabled source may hold memory, and the
        // test's bitmaps follow; counting before that would report them as leaks.
        Y_TwainCloseSession(nullptr);
        Y_FreeBitmap(&bm);
        for (auto &p : pages) Y_FreeBitmap(&p);
        pages.clear();
        YxLiveCounts after;
        YxTestLiveCounts(&after);
        EXPECT_EQ(after.nGlobalBlocks, m_before.nGlobalBlocks) << "global memory left";
        EXPECT_EQ(after.nGdiObjects, m_before.nGdiObjects) << "palettes left";
    }
    // The stored properties with the source named and the given fields.
    void UseSource(const char *name, int pixelType = -1, int bits = -1, int res = -1) {
        tagTWAINPROPERTIES p;
        Y_TwainGetProps(&p);
        std::strcpy(p.szSourceName, name);
        p.nPixelType = pixelType;
        p.nBits = bits;
        p.nRes = res;
        ASSERT_EQ(Y_TwainSetProps(nullptr, &p, TWAIN_QUICK_UPDATE), 1);
    }
    const YxTwainLog &Log() { return *YxTwainLogGet(); }
    YxTwainScript &Script() { return *YxTwainScriptGet(); }
    // The last value the library set for a capability, or -99999.
    int64_t LastSet(TW_UINT16 cap, TW_UINT16 *pType = nullptr) {
        // Searched from the newest entry back, so a capability set twice gives its later value.
        // The limit of 64 keeps the index inside the recorded entries when the counter has gone
        // higher.
        for (int i = std::min(Log().nSets, 64) - 1; i >= 0; --i)
            if (Log().aSets[i].uCap == cap) {
                if (pType) *pType = Log().aSets[i].uItemType;
                return Log().aSets[i].uItem;
            }
        return -99999;
    }
    std::string Scan(const std::string &args) {
        return Capture(scan_pnm::ScanImageCommand("-d test --test-picture 'Color pattern' " + args + " --format=pnm"));
    }

    struct_YORL_Bitmap bm{};
    std::vector<struct_YORL_Bitmap> pages;
    YxLiveCounts m_before{};
};
twain_standin::ScratchManager *Twain::s_manager = nullptr;

// ---- "SANE test" against scanimage ------------------------------------------------

struct Mode {
    int pixelType, bits;
    const char *args;
};
const Mode kModes[] = {
    {0, 1, "--mode Gray --depth 1"},
    {1, 8, "--mode Gray --depth 8"},
    {1, 16, "--mode Gray --depth 16"},
    {2, 8, "--mode Color --depth 8"},
    {2, 16, "--mode Color --depth 16"},
};

TEST_F(Twain, MemoryTransfersEqualScanimage) {
    for (const Mode &m : kModes) {
        UseSource("SANE test", m.pixelType, m.bits, 50);
        ASSERT_EQ(Y_TwainAcquireExt(nullptr, &bm, 0, nullptr, nullptr), 1) << m.args;
        ExpectSame(bm, ParsePnm(Scan(std::string(m.args) + " --resolution 50")), m.args);
        EXPECT_EQ(bm.nXResolution, 50);
        if (m.pixelType == 0) {
            // White at 0 and black at 1 is the pair MemoryPalette sets for a vanilla pixel flavor;
            // without it the same bits would show inverted.
            EXPECT_EQ(PaletteEntry(bm, 0).rgbRed, 255) << "white at index 0";
            EXPECT_EQ(PaletteEntry(bm, 1).rgbRed, 0);
        }
        if (m.pixelType == 1 && m.bits == 16) EXPECT_EQ(bm.nOrder, ORDER_GRAY);
        Y_FreeBitmap(&bm);
    }
}

TEST_F(Twain, NativeTransfersEqualScanimage) {
    for (const Mode &m : kModes) {
        if (m.bits == 16) continue; // a DIB holds no 16-bit samples
        UseSource("SANE test", m.pixelType, m.bits, 40);
        ASSERT_EQ(Y_TwainAcquireExt(nullptr, &bm, TWAIN_NATIVEXFER, nullptr, nullptr), 1) << m.args;
        ExpectSame(bm, ParsePnm(Scan(std::string(m.args) + " --resolution 40")), m.args);
        Y_FreeBitmap(&bm);
    }
}

// Three frames become planar strips; strips of a few bytes' reads change nothing.
TEST_F(Twain, ThreePassAndSmallReadsEqualOnePass) {
    // The reference is scanned once per depth, in a single pass without a read limit, because the
    // options below must not change the pixels.
    const std::string want = Scan("--mode Color --depth 8 --resolution 30");
    const std::string want16 = Scan("--mode Color --depth 16 --resolution 30");
    // Reads of 7 or 5 bytes are multiples of neither the 3-byte pixel nor the 2-byte sample, so
    // pixels get split between reads.
    const std::vector<std::vector<std::pair<const char *, const char *>>> variants = {
        {{"three-pass", "yes"}},
        {{"read-limit", "yes"}, {"read-limit-size", "7"}},
        {{"three-pass", "yes"}, {"read-limit", "yes"}, {"read-limit-size", "5"}},
    };
    for (const auto &v : variants)
        for (int bits : {8, 16}) {
            // Options persist until cleared, so without this the three-pass setting would carry
            // over into the next variant.
            YxTwainSaneOption(nullptr, nullptr);
            std::string what = std::to_string(bits);
            for (const auto &o : v) {
                YxTwainSaneOption(o.first, o.second);
                what += std::string(" ") + o.first + "=" + o.second;
            }
            UseSource("SANE test", 2, bits, 30);
            ASSERT_EQ(Y_TwainAcquireExt(nullptr, &bm, 0, nullptr, nullptr), 1) << what;
            ExpectSame(bm, ParsePnm(bits == 8 ? want : want16), what);
            Y_FreeBitmap(&bm);
        }
}

TEST_F(Twain, FeederPagesEqualScanimageBatch) {
    ScratchDir out;
    pnm_oracle::Run("cd '" + out.path + "' && " +
                    scan_pnm::ScanImageCommand("-d test --test-picture 'Color pattern' --mode Gray --depth 8 "
                                               "--resolution 20 --source 'Automatic Document Feeder' --format=pnm "
                                               "--batch=p%d.pnm 2>/dev/null"));
    // The number of pages is read off the files p1.pnm, p2.pnm and so on, up to the first gap, so
    // the test doesn't depend on how many pages the device's feeder holds.
    int files = 0;
    while (access(out.File("p" + std::to_string(files + 1) + ".pnm").c_str(), F_OK) == 0) ++files;
    ASSERT_GT(files, 1);
    tagTWAINPROPERTIES p;
    Y_TwainGetProps(&p);
    std::strcpy(p.szSourceName, "SANE test");
    p.nPixelType = 1;
    p.nBits = 8;
    p.nRes = 20;
    p.nEnableFeeder = 1;
    ASSERT_EQ(Y_TwainSetProps(nullptr, &p, TWAIN_QUICK_UPDATE), 1);
    ASSERT_EQ(Y_TwainAcquireExt(nullptr, &bm, 0, CopyPage, &pages), 1);
    ASSERT_EQ(static_cast<int>(pages.size()), files);
    for (int i = 0; i < files; ++i) {
        std::ifstream f(out.File("p" + std::to_string(i + 1) + ".pnm"), std::ios::binary);
        const std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ExpectSame(pages[static_cast<size_t>(i)], ParsePnm(s), "page " + std::to_string(i + 1));
    }
}

// The device is told to answer its reads with a given status, so the failure arises once the
// source is already in use. A jam and an open cover share one code. In both transfer modes the
// bitmap must come back without BITMAP_ALLOCATED, or a caller would take it for an image.
TEST_F(Twain, DeviceStatusesGiveTheLibraryCodes) {
    const struct {
        const char *status;
        int expected;
    } cases[] = {
        {"SANE_STATUS_JAMMED", YX_ERR_TWAIN_FAILURE},
        {"SANE_STATUS_NO_DOCS", YX_ERR_TWAIN_OPERATIONERROR},
        {"SANE_STATUS_COVER_OPEN", YX_ERR_TWAIN_FAILURE},
        {"SANE_STATUS_NO_MEM", YX_ERR_TWAIN_LOWMEMORY},
        {"SANE_STATUS_CANCELLED", YX_ERR_TWAIN_CANCELLED},
    };
    for (const auto &c : cases) {
        YxTwainSaneOption(nullptr, nullptr);
        YxTwainSaneOption("read-return-value", c.status);
        UseSource("SANE test", 1, 8, 20);
        for (UINT flags : {0u, unsigned(TWAIN_NATIVEXFER)}) {
            EXPECT_EQ(Y_TwainAcquireExt(nullptr, &bm, flags, nullptr, nullptr), c.expected) << c.status << " " << flags;
            EXPECT_FALSE(bm.uFlags & BITMAP_ALLOCATED) << c.status;
        }
    }
}

TEST_F(Twain, FilesEqualScanimageTiff) {
    ScratchDir out;
    pnm_oracle::Run(scan_pnm::ScanImageCommand("-d test --test-picture 'Color pattern' --mode Color --depth 8 "
                                               "--resolution 30 --format=tiff") +
                    " > '" + out.File("want.tif") + "'");
    UseSource("SANE test", 2, 8, 30);
    std::vector<std::string> names;
    auto cb = [](const char *name, void *u) {
        static_cast<std::vector<std::string> *>(u)->push_back(name);
        return 1;
    };
    ASSERT_EQ(Y_TwainAcquireFile(nullptr, out.File("scan").c_str(), 99, 0, cb, &names, nullptr, nullptr), 1);
    ASSERT_EQ(names, std::vector<std::string>{out.File("scan001")});
    // -t: compare the samples even where tags (compression, software) differ
    EXPECT_TRUE(pnm_oracle::Run("tiffcmp -t '" + out.File("want.tif") + "' '" + out.File("scan001") + "'"));
}

// ---- the scripted source ---------------------------------------------------------

TEST_F(Twain, NullBitmapContactsNothing) {
    UseSource("Test Source");
    EXPECT_EQ(Y_TwainAcquireExt(nullptr, nullptr, 0, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Log().nOpenDSM, 0);
}

TEST_F(Twain, BatchesCallbacksAndUserInterface) {
    struct Case {
        const char *what;
        int pages;
        UINT flags;
        bool callback;
        const char *ui;
        int status, kept, resets;
    };
    // In the ui strings s starts a scan and c closes the window: ssc with 2 pages a scan gives 4
    // pages. Without TWAIN_KEEPOPEN the second s of ss isn't used, and 2 pages remain.
    const Case cases[] = {
        {"three pages, no callback: the first is kept", 3, 0, false, "", 1, 0, 1},
        {"a source that honours the count of one", 3, 0, false, "", 1, 0, 0},
        {"three pages with a callback", 3, 0, true, "", 1, 3, 0},
        {"keep open: two scans, then close", 2, TWAIN_SHOWUI | TWAIN_KEEPOPEN, true, "ssc", 1, 4, 0},
        {"closed before a page", 1, TWAIN_SHOWUI | TWAIN_KEEPOPEN, true, "c", YX_ERR_TWAIN_CANCELLED, 0, 0},
        {"user interface without keep-open ends after a batch", 2, TWAIN_SHOWUI, true, "ss", 1, 2, 0},
    };
    for (const Case &c : cases) {
        YxTwainScriptReset();
        Script().nPages = c.pages;
        std::strcpy(Script().szUI, c.ui);
        // For the row that expects a reset, the count capability is refused with TWCC_BADVALUE:
        // the source then offers 3 pages although one is wanted, and the other two have to be
        // dropped. When the count is accepted, nothing is left over to reset.
        if (c.resets) {
            // the source keeps its own count of pages
            Script().aCaps[0].uCap = CAP_XFERCOUNT;
            Script().aCaps[0].uRefuseCode = TWCC_BADVALUE;
            Script().nCaps = 1;
        }
        UseSource("Test Source");
        EXPECT_EQ(Y_TwainAcquireExt(nullptr, &bm, c.flags, c.callback ? CopyPage : nullptr, &pages), c.status)
            << c.what;
        EXPECT_EQ(static_cast<int>(pages.size()), c.kept) << c.what;
        EXPECT_EQ(Log().nReset, c.resets) << c.what;
        // Without a callback bm must still hold page 0, so byte 5 of row 3 is compared with the
        // pattern of that page; a later page stored over it would differ.
        if (!c.callback) {
            ASSERT_TRUE(bm.uFlags & BITMAP_ALLOCATED) << c.what;
            uint8_t row[16];
            ASSERT_EQ(Y_GetBitmapRow(&bm, row, 3, 16), 16);
            EXPECT_EQ(row[5], YxTwainTestByte(0, 0, 3, 5)) << "the first page stays";
        }
        for (auto &p : pages) Y_FreeBitmap(&p);
        pages.clear();
        Y_FreeBitmap(&bm);
        Y_TwainCloseSession(nullptr);
    }
}

// The answer 0 becomes the call's own result, the two waiting pages are dropped with one reset,
// and the source is closed.
TEST_F(Twain, CallbackAnswerStopsTheBatch) {
    Script().nPages = 3;
    UseSource("Test Source");
    EXPECT_EQ(Y_TwainAcquireExt(nullptr, &bm, 0, StopAtOnce, nullptr), 0);
    EXPECT_EQ(Log().nReset, 1);
    EXPECT_EQ(Log().nCloseDS, 1);
}

TEST_F(Twain, CachedSourceOpensOnceAndAnotherWindowClosesIt) {
    UseSource("Test Source");
    HWND one = reinterpret_cast<HWND>(0x100), two = reinterpret_cast<HWND>(0x200);
    ASSERT_EQ(Y_TwainAcquireExt(one, &bm, TWAIN_CACHE_SOURCE, nullptr, nullptr), 1);
    Y_FreeBitmap(&bm);
    ASSERT_EQ(Y_TwainAcquireExt(one, &bm, TWAIN_CACHE_SOURCE, nullptr, nullptr), 1);
    Y_FreeBitmap(&bm);
    EXPECT_EQ(Log().nOpenDSM, 1);
    EXPECT_EQ(Log().nOpenDS, 1);
    EXPECT_EQ(Log().nCloseDS, 0);
    // The other window first closes the cached session and then opens its own, and without
    // TWAIN_CACHE_SOURCE that one closes at the end too: 2 opens and 2 closes.
    ASSERT_EQ(Y_TwainAcquireExt(two, &bm, 0, nullptr, nullptr), 1);
    EXPECT_EQ(Log().nOpenDSM, 2);
    EXPECT_EQ(Log().nCloseDSM, 2);
    EXPECT_EQ(Log().nCloseDS, 2);
}

TEST_F(Twain, AbortMessageLeavesTheSourceEnabled) {
    std::strcpy(Script().szUI, "sss");
    UseSource("Test Source");
    // The abort ends the call while the source stays enabled and open, so the caller has to close
    // it with Y_TwainCloseSession; the log shows no disable and no close before that.
    EXPECT_EQ(Y_TwainAcquireExt(nullptr, &bm, TWAIN_SHOWUI | TWAIN_KEEPOPEN, PostAbort, nullptr),
              YX_ERR_TWAIN_CANCELLED);
    EXPECT_EQ(Log().nDisable, 0);
    EXPECT_EQ(Log().nCloseDS, 0);
    EXPECT_EQ(Y_TwainCloseSession(nullptr), 1);
    EXPECT_EQ(Log().nCloseDS, 1);
    EXPECT_EQ(Log().nCloseDSM, 1);
    MSG msg;
    // Empties the thread's queue so that a leftover message can't reach a later test.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST_F(Twain, DefaultsAndInvalidValues) {
    tagTWAINPROPERTIES p;
    // The record is filled with a nonzero pattern first, so that a field Y_TwainGetProps leaves
    // unwritten would show.
    std::memset(&p, 0x5A, sizeof p);
    ASSERT_EQ(Y_TwainGetProps(&p), 1);
    EXPECT_EQ(p.uStructSize, 220);
    for (const char *t : {p.szAppAuthor, p.szAppFamily, p.szAppName, p.szSourceName}) EXPECT_STREQ(t, "");
    const int32_t want[] = {-1, -1, -1, -1, -1, -1, -1, -1, 2000, 2000, -1, 2, 2, 2000, 2000};
    // Reads the 15 fields from nMaxPages on as one array, so it depends on their order and on
    // 32-bit fields without gaps; a new or moved field shifts the expected list.
    const int32_t *got = &p.nMaxPages;
    for (int i = 0; i < 15; ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
    // The limits are inclusive: 1000 is accepted and 1001 refused, and orientation runs from -1 to
    // 3. The value 2000 is accepted although it lies outside the range.
    struct {
        int intensity, contrast, orientation, status;
    } cases[] = {{1001, 0, -1, -87}, {0, -1001, -1, -87}, {0, 0, 4, -87}, {0, 0, -2, -87},
                 {2000, 2000, -1, 1}, {-1000, 1000, 3, 1}};
    for (const auto &c : cases) {
        tagTWAINPROPERTIES q;
        Y_TwainGetProps(&q);
        q.nIntensity = c.intensity;
        q.nContrast = c.contrast;
        q.nOrientation = c.orientation;
        EXPECT_EQ(Y_TwainSetProps(nullptr, &q, TWAIN_QUICK_UPDATE), c.status) << c.intensity << " " << c.contrast;
    }
    EXPECT_EQ(Log().nOpenDSM, 0);
}

// Brightness through the source's container: scaled, rounded to the step.
TEST_F(Twain, BrightnessScaling) {
    struct Case {
        const char *what;
        TW_UINT16 conType, itemType;
        uint32_t count;
        int32_t items[5];
        int value;
        int32_t sent;
    };
    // The library's scale of -1000 to 1000 is mapped onto the container's limits: 333 on -100 to
    // 100 is 33.3, which a step of 10 brings to 30. A single value gives its magnitude as both
    // limits, so -20 means -20 to 20, and a one-item enumeration leaves no choice but its 7.
    const Case cases[] = {
        {"range -100..100, 0", TWON_RANGE, TWTY_INT32, 0, {-100, 100, 1, 0, 0}, 0, 0},
        {"range -100..100, 1000", TWON_RANGE, TWTY_INT32, 0, {-100, 100, 1, 0, 0}, 1000, 100},
        {"range -100..100, -1000", TWON_RANGE, TWTY_INT32, 0, {-100, 100, 1, 0, 0}, -1000, -100},
        {"range step 10, 333", TWON_RANGE, TWTY_INT32, 0, {-100, 100, 10, 0, 0}, 333, 30},
        {"range step 10, -333", TWON_RANGE, TWTY_INT32, 0, {-100, 100, 10, 0, 0}, -333, -30},
        {"one value 50 is -50..50", TWON_ONEVALUE, TWTY_INT16, 1, {50}, 1000, 50},
        {"one value -20", TWON_ONEVALUE, TWTY_INT16, 1, {-20}, -1000, -20},
        {"enumeration", TWON_ENUMERATION, TWTY_INT16, 3, {0, 50, 100}, 0, 50},
        {"one-item enumeration", TWON_ENUMERATION, TWTY_INT16, 1, {7}, 500, 7},
    };
    for (const Case &c : cases) {
        YxTwainScriptReset();
        YxTwainCapScript &cap = Script().aCaps[Script().nCaps++];
        cap.uCap = ICAP_BRIGHTNESS;
        cap.uConType = c.conType;
        cap.uItemType = c.itemType;
        cap.uCount = c.count;
        std::memcpy(cap.aItems, c.items, sizeof c.items);
        tagTWAINPROPERTIES p;
        Y_TwainGetProps(&p);
        std::strcpy(p.szSourceName, "Test Source");
        p.nIntensity = c.value;
        ASSERT_EQ(Y_TwainSetProps(nullptr, &p, 0), 1) << c.what;
        TW_UINT16 type = 0;
        const int64_t sent = LastSet(ICAP_BRIGHTNESS, &type);
        ASSERT_NE(sent, -99999) << c.what;
        EXPECT_EQ(type, TWTY_INT16) << c.what;
        // The log holds the item in a wider type, so its low 16 bits are read as a signed number;
        // otherwise -100 could appear as 65436.
        EXPECT_EQ(static_cast<int16_t>(sent), c.sent) << c.what;
        EXPECT_EQ(p.nIntensity, c.value) << c.what;
    }
}

TEST_F(Twain, LegalFrameAndRefusals) {
    // Two capabilities answer with errors: an unsupported feeder is reported as TWAIN_UNSUPPORTED,
    // while a resolution refused as a bad value falls back to -1.
    YxTwainCapScript &feeder = Script().aCaps[Script().nCaps++];
    feeder.uCap = CAP_FEEDERENABLED;
    feeder.uRefuseCode = TWCC_CAPUNSUPPORTED;
    YxTwainCapScript &res = Script().aCaps[Script().nCaps++];
    res.uCap = ICAP_XRESOLUTION;
    res.uRefuseCode = TWCC_BADVALUE;
    tagTWAINPROPERTIES p;
    Y_TwainGetProps(&p);
    std::strcpy(p.szSourceName, "Test Source");
    p.nFrameLeft = 0;
    p.nFrameTop = 0;
    // Frame fields count 1/1440 inch: 1440 is a width of 1 inch, and 16000 a height of 11 inches
    // and 160 units, just past letter length, for which the legal size is expected.
    p.nFrameWidth = 1440;
    p.nFrameHeight = 16000;
    p.nEnableFeeder = 1;
    p.nEnableAutoFeed = 1;
    p.nRes = 300;
    ASSERT_EQ(Y_TwainSetProps(nullptr, &p, 0), 1);
    EXPECT_EQ(LastSet(ICAP_SUPPORTEDSIZES), TWSS_USLEGAL);
    ASSERT_TRUE(Log().bLayoutSet);
    EXPECT_EQ(Log().LastLayout.Frame.Bottom.Whole, 11);
    // The remaining 160 units become a 16-bit fraction of an inch: 160 * 65536 / 1440 = 7281,
    // rounded down.
    EXPECT_EQ(Log().LastLayout.Frame.Bottom.Frac, 160 * 65536 / 1440);
    EXPECT_EQ(Log().LastLayout.Frame.Right.Whole, 1);
    EXPECT_EQ(Log().LastLayout.DocumentNumber, 0xFFFFFFFFu);
    EXPECT_EQ(p.nEnableFeeder, TWAIN_UNSUPPORTED);
    EXPECT_EQ(LastSet(CAP_AUTOFEED), -99999) << "no autofeed without a feeder";
    EXPECT_EQ(p.nRes, -1);
    EXPECT_STREQ(p.szSourceName, "Test Source");
    tagTWAINPROPERTIES stored;
    Y_TwainGetProps(&stored);
    EXPECT_EQ(stored.nEnableFeeder, TWAIN_UNSUPPORTED);
}

TEST_F(Twain, ReadBackAfterAcquisition) {
    YxTwainCapScript &res = Script().aCaps[Script().nCaps++];
    res.uCap = ICAP_XRESOLUTION;
    res.uConType = TWON_ONEVALUE;
    res.uItemType = TWTY_FIX32;
    res.aItems[0] = 300;
    YxTwainCapScript &type = Script().aCaps[Script().nCaps++];
    type.uCap = ICAP_PIXELTYPE;
    type.uConType = TWON_ENUMERATION;
    type.uItemType = TWTY_UINT16;
    type.uCount = 3;
    type.uCurrent = 2;
    type.aItems[0] = 0;
    type.aItems[1] = 1;
    type.aItems[2] = 2;
    // Pixel type is given and resolution left at -1, which separates the two update modes: the
    // first fills in what was unset, the second replaces the given value as well.
    UseSource("Test Source", 1, -1, -1);
    ASSERT_EQ(Y_TwainAcquireExt(nullptr, &bm, TWAIN_UPDATE_DEFAULTS_ONLY, nullptr, nullptr), 1);
    tagTWAINPROPERTIES p;
    Y_TwainGetProps(&p);
    EXPECT_EQ(p.nRes, 300);
    EXPECT_EQ(p.nPixelType, 1) << "an explicit value stays";
    EXPECT_EQ(p.nDuplex, TWAIN_UNSUPPORTED);
    Y_FreeBitmap(&bm);
    ASSERT_EQ(Y_TwainAcquireExt(nullptr, &bm, TWAIN_UPDATE_ALL, nullptr, nullptr), 1);
    Y_TwainGetProps(&p);
    EXPECT_EQ(p.nPixelType, 2) << "the enumeration's current item";
}

// The pattern of the scripted pages as the bitmap holds it: blue-green-red.
void ExpectPattern24(struct_YORL_Bitmap &bm, int page, bool planar, const std::string &what) {
    std::vector<uint8_t> row(static_cast<size_t>(bm.nBytesPerLine));
    for (int y = 0; y < bm.nHeight; ++y) {
        ASSERT_GT(Y_GetBitmapRow(&bm, row.data(), y, bm.nWidth * 3), 0);
        for (int x = 0; x < bm.nWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                // In a planar page a sample's column is x in plane c; in a chunky one it is x * 3
                // + c in plane 0. The bitmap holds sample c at offset 2 - c, so red of pixel 4
                // comes from chunky byte 12 and is found at byte 14.
                const uint8_t want =
                    planar ? YxTwainTestByte(page, c, y, x) : YxTwainTestByte(page, 0, y, x * 3 + c);
                ASSERT_EQ(row[size_t(x) * 3 + size_t(2 - c)], want) << what << " " << x << "," << y << " " << c;
            }
    }
}

TEST_F(Twain, ChunkyAndPlanarStrips) {
    struct Case {
        const char *what;
        bool planar;
        int strips[8];
        uint32_t preferred;
    };
    // A page of 10 by 9 pixels has 30 bytes in a chunky row, 10 in a plane row and 90 in a whole
    // plane. A preferred size of 0 exercises the fallback to one bitmap row.
    const Case cases[] = {
        {"chunky, strips of 3 rows", false, {3}, 3 * 30},
        {"planar, one row at a time", true, {1}, 0},
        {"planar, split anywhere", true, {2, 5, 1, 3, 7, 2, 4, 6}, 10 * 10},
        {"planar, whole planes", true, {0}, 10 * 9},
    };
    for (const Case &c : cases) {
        YxTwainScriptReset();
        Script().nPixelType = TWPT_RGB;
        Script().nBitsPerPixel = 24;
        Script().nWidth = 10;
        Script().nHeight = 9;
        Script().bPlanar = c.planar;
        Script().uPreferred = c.preferred;
        for (int i = 0; i < 8; ++i) Script().aStripRows[i] = c.strips[i];
        UseSource("Test Source");
        ASSERT_EQ(Y_TwainAcquireExt(nullptr, &bm, 0, nullptr, nullptr), 1) << c.what;
        EXPECT_EQ(bm.nBitsPerPixel, 24);
        ExpectPattern24(bm, 0, c.planar, c.what);
        Y_FreeBitmap(&bm);
    }
}

// Strips that claim more than the bitmap or the buffer holds are clipped.
TEST_F(Twain, LyingStripsAreClipped) {
    struct Case {
        const char *what;
        uint32_t extraColumns, shortRow, extraWritten;
    };
    const Case cases[] = {{"columns past the width", 7, 0, 0},
                          {"rows shorter than the columns", 0, 5, 0},
                          {"more written than the buffer", 0, 0, 4096}};
    for (const Case &c : cases)
        for (bool planar : {false, true}) {
            YxTwainScriptReset();
            Script().nPixelType = TWPT_RGB;
            Script().nBitsPerPixel = 24;
            Script().nWidth = 10;
            Script().nHeight = 6;
            Script().bPlanar = planar;
            // A buffer of 64 bytes is already a multiple of four, so it isn't enlarged, and a
            // count of bytes written that is 4096 too high has to be cut back to 64.
            Script().uPreferred = 64;
            Script().uExtraColumns = c.extraColumns;
            Script().uShortRow = c.shortRow;
            Script().uExtraWritten = c.extraWritten;
            UseSource("Test Source");
            // Checks the status alone: a strip with false numbers is clipped and still counts as a
            // success, so the caller gets no sign of dropped pixels.
            EXPECT_EQ(Y_TwainAcquireExt(nullptr, &bm, 0, nullptr, nullptr), 1) << c.what;
            Y_FreeBitmap(&bm);
        }
}

TEST_F(Twain, PalettesAfterMemoryTransfers) {
    struct Case {
        const char *what;
        int pixelType, bits, flavor;
        TW_UINT16 paletteType;
        // The entry for index 1 is listed before the one for index 0, and RGBQUAD lists blue
        // first, so {30, 20, 10, 0} means red 10.
        RGBQUAD index1;
        RGBQUAD index0;
    };
    // Entry 1 has the channels 10, 20, 30: RGB takes red 10, CMY takes 255 - 10 = 245, and gray
    // repeats channel 1. A CMY entry of zeros has no ink and so is white. Four-bit gray has 16
    // levels in steps of 255 / 15 = 17.
    const Case cases[] = {
        {"black and white, vanilla", TWPT_BW, 1, TWPF_VANILLA, 0, {0, 0, 0, 0}, {255, 255, 255, 0}},
        {"black and white, chocolate", TWPT_BW, 1, TWPF_CHOCOLATE, 0, {255, 255, 255, 0}, {0, 0, 0, 0}},
        {"gray 4 bits", TWPT_GRAY, 4, 0, 0, {17, 17, 17, 0}, {0, 0, 0, 0}},
        {"palette RGB", TWPT_PALETTE, 8, 0, TWPA_RGB, {30, 20, 10, 0}, {0, 0, 0, 0}},
        {"palette CMY", TWPT_PALETTE, 8, 0, TWPA_CMY, {225, 235, 245, 0}, {255, 255, 255, 0}},
        {"palette gray", TWPT_PALETTE, 8, 0, TWPA_GRAY, {10, 10, 10, 0}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        YxTwainScriptReset();
        Script().nPixelType = c.pixelType;
        Script().nBitsPerPixel = c.bits;
        Script().nPixelFlavor = c.flavor;
        Script().uPaletteType = c.paletteType;
        Script().nPaletteColors = 2;
        Script().aPalette[1] = TW_ELEMENT8{1, 10, 20, 30};
        UseSource("Test Source");
        ASSERT_EQ(Y_TwainAcquireExt(nullptr, &bm, 0, nullptr, nullptr), 1) << c.what;
        const RGBQUAD e0 = PaletteEntry(bm, 0), e1 = PaletteEntry(bm, 1);
        EXPECT_EQ(e1.rgbRed, c.index1.rgbRed) << c.what;
        EXPECT_EQ(e1.rgbGreen, c.index1.rgbGreen) << c.what;
        EXPECT_EQ(e1.rgbBlue, c.index1.rgbBlue) << c.what;
        EXPECT_EQ(e0.rgbRed, c.index0.rgbRed) << c.what;
        Y_FreeBitmap(&bm);
    }
}

TEST_F(Twain, FileNamesAndFormats) {
    Script().nPages = 3;
    UseSource("Test Source");
    std::vector<std::string> names;
    auto cb = [](const char *name, void *u) {
        static_cast<std::vector<std::string> *>(u)->push_back(name);
        return 1;
    };
    Script().uDefaultFormat = 7;
    // An empty base name makes FileTransfer ask the source for its defaults, so the numbering runs
    // from scan001 and the format is the scripted 7.
    ASSERT_EQ(Y_TwainAcquireFile(nullptr, "", 99, 0, cb, &names, nullptr, nullptr), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"scan001", "scan002", "scan003"}));
    ASSERT_EQ(Log().nFiles, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Log().aFiles[i].Format, 7);
    // a name too long for three digits is refused before any contact
    const int opened = Log().nOpenDSM;
    // 253 characters, 3 digits and the terminator need 257 bytes, one more than a TW_STR255 holds.
    EXPECT_EQ(Y_TwainAcquireFile(nullptr, std::string(253, 'a').c_str(), 0, 0, cb, &names, nullptr, nullptr),
              YX_ERR_PARAMETER);
    EXPECT_EQ(Log().nOpenDSM, opened);
    // a format callback that aborts: nothing is transferred
    YxTwainCapScript &formats = Script().aCaps[Script().nCaps++];
    formats.uCap = ICAP_IMAGEFILEFORMAT;
    formats.uConType = TWON_ENUMERATION;
    formats.uItemType = TWTY_UINT16;
    formats.uCount = 2;
    formats.aItems[0] = 0;
    formats.aItems[1] = 2;
    auto abort = [](int, int, void *) { return TWAIN_FORMAT_ABORT; };
    EXPECT_EQ(Y_TwainAcquireFile(nullptr, "x", 0, 0, cb, &names, abort, nullptr), 1);
    EXPECT_EQ(Log().nFiles, 3);
    // the second format chosen
    auto second = [](int f, int last, void *) { return f == 2 && last ? TWAIN_FORMAT_SET : TWAIN_FORMAT_CONTINUE; };
    Script().nPages = 1;
    EXPECT_EQ(Y_TwainAcquireFile(nullptr, "base", 0, 0, nullptr, nullptr, second, nullptr), 1);
    ASSERT_EQ(Log().nFiles, 4);
    EXPECT_STREQ(Log().aFiles[3].FileName, "base001");
    EXPECT_EQ(Log().aFiles[3].Format, 2);
    // a source without file transfers
    YxTwainCapScript &mech = Script().aCaps[Script().nCaps++];
    mech.uCap = ICAP_XFERMECH;
    mech.uRefuseCode = TWCC_BADVALUE;
    EXPECT_EQ(Y_TwainAcquireFile(nullptr, "base", 0, 0, nullptr, nullptr, nullptr, nullptr), YX_ERR_TWAIN_NO_FILEXFER);
}

TEST_F(Twain, ConditionCodes) {
    const struct {
        TW_UINT16 cc;
        // Pairs a TWAIN condition code with the library's status; the unknown code 99 gets the
        // same -80 as code 1.
        int status;
    } cases[] = {{1, -80}, {2, -81}, {3, -82}, {4, -83}, {5, -84}, {6, -85}, {9, -86},
                 {10, -87}, {11, -88}, {12, -89}, {13, -93}, {99, -80}};
    for (const auto &c : cases) {
        YxTwainScriptReset();
        // The failure is placed at enabling, after manager and source have opened, so the two
        // closes checked below have something to undo.
        Script().uFailDat = DAT_USERINTERFACE;
        Script().uFailMsg = MSG_ENABLEDS;
        Script().uFailCode = c.cc;
        UseSource("Test Source");
        EXPECT_EQ(Y_TwainAcquireExt(nullptr, &bm, 0, nullptr, nullptr), c.status) << c.cc;
        EXPECT_EQ(Log().nCloseDS, 1) << "what was opened is closed";
        EXPECT_EQ(Log().nCloseDSM, 1);
    }
    UseSource("No Such Source");
    EXPECT_EQ(Y_TwainAcquireExt(nullptr, &bm, 0, nullptr, nullptr), YX_ERR_TWAIN_NODS);
}

TEST_F(Twain, SelectionEnumerationAndAvailability) {
    std::vector<std::string> names;
    auto cb = [](const char *name, int len, void *u) {
        EXPECT_EQ(len, static_cast<int>(std::strlen(name)) + 1);
        static_cast<std::vector<std::string> *>(u)->push_back(name);
        return 1;
    };
    EXPECT_EQ(Y_TwainEnumSources(nullptr, cb, &names), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"Test Source", "SANE test"}));
    EXPECT_EQ(Y_TwainEnumSources(nullptr, [](const char *, int, void *) { return 7; }, nullptr), 7);
    EXPECT_EQ(Y_IsTwainAvailable(nullptr), 1);
    YxTwainSetSelectAnswer("SANE test");
    EXPECT_EQ(Y_TwainSelect(nullptr), 1);
    tagTWAINPROPERTIES p;
    Y_TwainGetProps(&p);
    EXPECT_STREQ(p.szSourceName, "SANE test");
    YxTwainSetSelectAnswer(nullptr);
    EXPECT_EQ(Y_TwainSelect(nullptr), YX_ERR_TWAIN_CANCELLED);
    YxTwainSetSelectAnswer("Test Source");
    YxTwainSetInstalled(0);
    EXPECT_EQ(Y_IsTwainAvailable(nullptr), 0);
    YxTwainSetInstalled(3);
    // Copied into a string because setenv may invalidate the pointer getenv returned. The old
    // folder is put back below, and as no ASSERT lies between, a failed check can't skip that.
    const std::string keep = std::getenv("YX_WINDOWS_DIR");
    ScratchDir empty;
    setenv("YX_WINDOWS_DIR", empty.path.c_str(), 1);
    EXPECT_EQ(Y_IsTwainAvailable(nullptr), 0);
    EXPECT_EQ(Y_TwainAcquireExt(nullptr, &bm, 0, nullptr, nullptr), YX_ERR_TWAIN_NO_DSM);
    setenv("YX_WINDOWS_DIR", keep.c_str(), 1);
    // Over the whole test, failed calls included, the openings of the manager must be matched by
    // as many closes.
    EXPECT_EQ(Log().nOpenDSM, Log().nCloseDSM);
}

} // namespace
