// The ISIS library and its page element against the stand-in driver manager:
// pages of libsane's test device checked against scanimage, pattern pages
// in every planar form and block size, and pass-through pages checked with
// libtiff's tools.
#include <gtest/gtest.h>

#include <yx/yxfile.h>
#include <yx/yxisis.h>
#include <yxplat_testing.h>

#include "isis_script.h"
#include "pnm_oracle.h"
#include "scan_pnm.h"

#include <tiffio.h>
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

class Isis : public ::testing::Test {
protected:
    static ScratchDir *s_dir;
    static void SetUpTestSuite() {
        s_dir = new ScratchDir;
        const std::string sane = s_dir->File("sane");
        ASSERT_EQ(mkdir(sane.c_str(), 0700), 0);
        // libsane reads the backends to load from dll.conf in SANE_CONFIG_DIR. With "test" as the
        // one entry no real scanner can answer, so the folder and the variable have to be in place
        // before the first page is scanned.
        std::ofstream(sane + "/dll.conf") << "test\n";
        setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
        // the file engine keeps its TIFF plug-in once it saved a page
        struct_YORL_Bitmap b{};
        // What the plug-in holds on to would otherwise first appear between the counts of SetUp
        // and TearDown, and the first test that saves a page would fail there. This one small save
        // moves it ahead of all the baselines.
        ASSERT_EQ(Y_CreateBitmap(&b, 1, 2, 2, 8, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), 1);
        EXPECT_EQ(Y_SaveFile(s_dir->File("warm.tif").c_str(), &b, FILE_TIF, 8, 2, 4, nullptr, nullptr, nullptr), 1);
        Y_FreeBitmap(&b);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        YxIsisScriptReset();
        // The baseline is taken before the driver is loaded, so blocks belonging to the driver
        // also count as left over if unloading does not give them back.
        YxTestLiveCounts(&m_before);
        ASSERT_EQ(Y_IsISISAvailable(), 1);
        ASSERT_EQ(Y_ISISLoadDriver(nullptr), 1);
    }
    void TearDown() override {
        // Unloading and freeing have to come before the second count. bm starts zeroed and many
        // tests free it themselves, so this call also meets a bitmap that was never filled or is
        // already freed.
        Y_ISISUnloadDriver();
        Y_FreeBitmap(&bm);
        YxLiveCounts after;
        YxTestLiveCounts(&after);
        EXPECT_EQ(after.nGlobalBlocks, m_before.nGlobalBlocks);
        EXPECT_EQ(after.nGdiObjects, m_before.nGdiObjects);
    }
    struct_YORL_Bitmap bm{};
    YxLiveCounts m_before{};
};
ScratchDir *Isis::s_dir = nullptr;

// Row y of the picture, whatever the bitmap's view perspective.
std::vector<uint8_t> Row(struct_YORL_Bitmap &b, int y) {
    // In a BOTTOM_LEFT bitmap the last picture row is stored first: with 7 rows, picture row 2 is
    // stored row 4. The whole line of nBytesPerLine bytes is returned, and the read is bracketed
    // by access and release. The check is an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    Y_AccessBitmap(&b);
    const int stored = b.nViewPerspective == BOTTOM_LEFT ? b.nHeight - 1 - y : y;
    EXPECT_GT(Y_GetBitmapRow(&b, row.data(), stored, static_cast<uint32_t>(b.nBytesPerLine)), 0);
    Y_ReleaseBitmap(&b);
    return row;
}

RGBQUAD Colour(struct_YORL_Bitmap &b, int index) {
    RGBQUAD q{};
    Y_GetBitmapColors(&b, index, 1, &q);
    return q;
}

TEST_F(Isis, SanePagesEqualScanimage) {
    // Each entry describes one scan twice, as tag values for the library and as arguments for
    // scanimage. The two halves must agree, as must the resolution of 50, or the pictures are not
    // comparable.
    const struct {
        int spp, bps;
        const char *args;
    } modes[] = {{1, 1, "--mode Gray --depth 1"}, {1, 8, "--mode Gray --depth 8"}, {3, 8, "--mode Color --depth 8"}};
    for (const auto &m : modes) {
        YxIsisScriptReset();
        YxIsisSetPages(1, 0, YXIS_PAGES_SANE);
        ASSERT_EQ(Y_ISISSetTagShort(277, m.spp), 1);
        ASSERT_EQ(Y_ISISSetTagShort(258, m.bps), 1);
        ASSERT_EQ(Y_ISISSetTagLong(282, 50), 1);
        ASSERT_EQ(Y_ISISAcquire(nullptr, &bm, 0), 1) << m.args;
        const Pnm p = ParsePnm(Capture(ScanImageCommand(std::string("-d test --test-picture 'Color pattern' --resolution 50 ") +
                                                        m.args + " --format=pnm")));
        ASSERT_EQ(bm.nWidth, p.width);
        ASSERT_EQ(bm.nHeight, p.height);
        EXPECT_EQ(bm.nXResolution, 50);
        // Both loops stop at the third mismatch, so a page that is wrong throughout gives three
        // messages instead of one for each pixel.
        int bad = 0;
        for (int y = 0; y < p.height && bad < 3; ++y) {
            const std::vector<uint8_t> row = Row(bm, y);
            for (int x = 0; x < p.width && bad < 3; ++x) {
                bool same;
                if (m.bps == 1) {
                    // Rows are packed eight pixels to a byte, the leftmost in the top bit: pixel
                    // 10 is bit 5 of byte 1. In a PNM bitmap 1 means black, so the bitmap's index
                    // is looked up in its palette and compared as a colour, which holds for either
                    // palette order.
                    const int sane = (p.bytes[size_t(y) * ((p.width + 7) / 8) + size_t(x / 8)] >> (7 - x % 8)) & 1;
                    const int index = (row[size_t(x / 8)] >> (7 - x % 8)) & 1;
                    same = Colour(bm, index).rgbRed == (sane ? 0 : 255);
                } else if (m.spp == 1) {
                    same = Colour(bm, row[size_t(x)]).rgbRed == p.bytes[size_t(y) * p.width + size_t(x)];
                } else {
                    // PNM stores red, green, blue and the bitmap blue, green, red, so the first
                    // and third bytes are compared crosswise.
                    const uint8_t *s = &p.bytes[(size_t(y) * p.width + size_t(x)) * 3];
                    const uint8_t *b = &row[size_t(x) * 3];
                    same = b[0] == s[2] && b[1] == s[1] && b[2] == s[0];
                }
                if (!same) {
                    ADD_FAILURE() << m.args << " differs at " << x << "," << y;
                    ++bad;
                }
            }
        }
        // The next mode acquires into the same bm, so this page has to be released first.
        Y_FreeBitmap(&bm);
    }
}

// A 24-bit pattern page in every planar form and block size gives one bitmap.
TEST_F(Isis, ThreePlanePagesSplitAnywhere) {
    // This page, taken with the script's own planar form and block size, is the reference for the
    // loop below. It is no fixture member, so the test frees it itself before TearDown counts.
    struct_YORL_Bitmap want{};
    YxIsisSetTag(277, 3, 1);
    YxIsisSetTag(256, 13, 13);
    YxIsisSetTag(257, 7, 7);
    ASSERT_EQ(Y_ISISAcquire(nullptr, &want, 0), 1);
    ASSERT_EQ(want.nBitsPerPixel, 24);
    // the pattern's red-green-blue as the bitmap's blue-green-red
    const std::vector<uint8_t> first = Row(want, 2);
    // A row is 13 pixels of 3 bytes, 39 in all, so row 2 begins at pattern byte 78. Its red is
    // byte 78 and its blue byte 80, and blue comes first in the bitmap.
    EXPECT_EQ(first[0], YxIsisPatternByte(0, 2 * 39 + 2));
    EXPECT_EQ(first[2], YxIsisPatternByte(0, 2 * 39 + 0));
    // The block sizes are chosen against a 39-byte row made of three 13-byte planes: 13 ends
    // exactly on a plane row, 38 stops one byte short of a full row, 1, 2 and 5 cut inside the
    // planes, and 8192 exceeds the whole page of 273 bytes.
    for (int planar : {2, 5000})
        for (int block : {1, 2, 5, 13, 38, 8192}) {
            YxIsisScriptReset();
            YxIsisSetTag(277, 3, 1);
            YxIsisSetTag(256, 13, 13);
            YxIsisSetTag(257, 7, 7);
            YxIsisSetTag(284, planar, 1);
            YxIsisSetBlock(block);
            ASSERT_EQ(Y_ISISAcquire(nullptr, &bm, 0), 1) << planar << " " << block;
            // Row returns the full stored line, so any padding after the 39 picture bytes has to
            // match as well.
            for (int y = 0; y < 7; ++y) ASSERT_EQ(Row(bm, y), Row(want, y)) << planar << " " << block << " row " << y;
            Y_FreeBitmap(&bm);
        }
    Y_FreeBitmap(&want);
}

TEST_F(Isis, DepthsShortPagesAndLimits) {
    struct Case {
        const char *what;
        int spp, bps, width, height, shortRows, extra;
        int status, wantHeight;
    };
    // With shortRows at 0 the page keeps its full height, while 5 on a 10-row page leaves a bitmap
    // of 5 rows and still status 1. The last case asks for 200000 by 200000 bytes, 40 billion,
    // which must be answered with a status and not with a size that has wrapped.
    const Case cases[] = {
        {"1-bit", 1, 1, 20, 10, 0, 0, 1, 10},
        {"8-bit", 1, 8, 20, 10, 0, 0, 1, 10},
        {"3-bit of width 5", 3, 1, 5, 4, 0, 0, 1, 4},
        {"4-bit of width 5", 1, 4, 5, 4, 0, 0, 1, 4},
        {"half the rows", 1, 8, 20, 10, 5, 0, 1, 5},
        {"bytes past the page are dropped", 1, 8, 20, 10, 0, 77, 1, 10},
        {"16-bit grey", 1, 16, 20, 10, 0, 0, YX_ERR_BPP, 0},
        {"a page too large for memory", 1, 8, 200000, 200000, 1, 0, YX_ERR_NO_MEMORY, 0},
    };
    for (const Case &c : cases) {
        YxIsisScriptReset();
        YxIsisSetTag(277, c.spp, 1);
        YxIsisSetTag(258, c.bps, 8);
        YxIsisSetTag(256, c.width, 64);
        YxIsisSetTag(257, c.height, 48);
        YxIsisSetShortPage(c.shortRows, c.extra);
        EXPECT_EQ(Y_ISISAcquire(nullptr, &bm, 0), c.status) << c.what;
        if (c.status == 1) {
            EXPECT_EQ(bm.nHeight, c.wantHeight) << c.what;
            EXPECT_EQ(bm.nBitsPerPixel, c.spp * c.bps) << c.what;
            // Three-bit pixels are packed two to a byte, so 5 pixels take (15 + 5) / 6 = 3 bytes.
            // The other depths round up to whole bytes, 4 bits at width 5 giving 27 / 8 = 3. The
            // pattern byte at offset rowBytes is thus the first one of row 1.
            const int rowBytes = c.spp * c.bps == 3 ? (3 * c.width + 5) / 6 : (c.width * c.bps + 7) / 8;
            const std::vector<uint8_t> row = Row(bm, 1);
            const uint8_t raw = YxIsisPatternByte(0, uint64_t(rowBytes));
            // white is zero in the scanner's data, black in the picture
            if (c.bps == 8) EXPECT_EQ(Colour(bm, row[0]).rgbRed, 255 - raw) << c.what;
            if (c.bps == 1 && c.spp == 1)
                EXPECT_EQ(Colour(bm, row[0] >> 7).rgbRed, (raw >> 7) ? 0 : 255) << c.what;
            if (c.spp * c.bps == 3) EXPECT_EQ(Colour(bm, 1).rgbRed, 0) << "index 1 removes red";
            // Sixteen grey levels lie 17 apart and run down from white, so index 1 is 255 - 17 =
            // 238.
            if (c.bps == 4) EXPECT_EQ(Colour(bm, 1).rgbRed, 238);
        }
        Y_FreeBitmap(&bm);
    }
}

// Filled by Record and never emptied by it, so a test clears the list before each call whose names
// it compares.
std::vector<std::string> g_names;
bool g_bitmaps = true; // uncompressed pages arrive as bitmaps
int Record(struct_YORL_Bitmap *b, int page, const char *file, void *answer) {
    // Page 2 returns the number behind answer and the other pages return 1, so a test decides
    // through answer whether the run goes on after the second page. A scan that reaches page 2
    // therefore needs a valid pointer there.
    g_names.push_back(file);
    EXPECT_EQ((b->uFlags & BITMAP_ALLOCATED) != 0, g_bitmaps) << page;
    return page == 2 ? *static_cast<int *>(answer) : 1;
}

TEST_F(Isis, MultiPageNamesCallbacksAndFiles) {
    ScratchDir out;
    YxIsisSetPages(3, 1, YXIS_PAGES_PATTERN);
    YxIsisSetTag(256, 40, 40);
    YxIsisSetTag(257, 20, 20);
    int pages = 0;
    ASSERT_EQ(Y_ISISAcquireMulti(nullptr, out.File("page.tif").c_str(), 0, 100, 0, &pages, nullptr, nullptr), 1);
    for (const char *n : {"page0001.tif", "page0002.tif", "page0003.tif"})
        EXPECT_EQ(access(out.File(n).c_str(), F_OK), 0) << n;
    EXPECT_EQ(pages, 3);
    // a 10-page feeder into one file, each page equal to its own file
    YxIsisSetPages(10, 1, YXIS_PAGES_PATTERN);
    pages = -1;
    ASSERT_EQ(Y_ISISAcquireMulti(nullptr, out.File("all.tif").c_str(), 0, FILE_TIF, 1, &pages, nullptr, nullptr), 1);
    EXPECT_EQ(pages, 10);
    // tiffinfo prints one "TIFF Directory" line for each page, so the line count is the page
    // count.
    EXPECT_EQ(Capture("tiffinfo '" + out.File("all.tif") + "' 2>/dev/null | grep -c 'TIFF Directory'"), "10\n");
    pnm_oracle::Run("cd '" + out.path + "' && tiffsplit all.tif part_");
    // tiffsplit names its pieces aaa, aab, aac and so on, and the last letter gives the page
    // number: aab belongs to page0002.tif. Three of the ten are compared because the first run
    // wrote three single files. The -t option makes tiffcmp ignore differing tags, so the picture
    // data decides.
    for (const char *p : {"aaa", "aab", "aac"}) {
        const std::string page = std::string("page000") + char('1' + (p[2] - 'a')) + ".tif";
        EXPECT_TRUE(pnm_oracle::Run("tiffcmp -t '" + out.File("part_" + std::string(p) + ".tif") + "' '" +
                                    out.File(page) + "'"))
            << page;
    }
    // without a name and without saving: the callback sees the names, 0 and -5 stop
    for (int answer : {0, -5}) {
        YxIsisSetPages(3, 1, YXIS_PAGES_PATTERN);
        g_names.clear();
        // The callback's 0 or -5 comes back as the result of the whole call, and the third page is
        // not offered.
        EXPECT_EQ(Y_ISISAcquireMulti(nullptr, nullptr, 2, 100, 0, &pages, Record, &answer), answer);
        EXPECT_EQ(g_names, (std::vector<std::string>{"noname0001", "noname0002"}));
        EXPECT_EQ(pages, 2) << "the page the callback stopped on was scanned";
    }
    // the last "." splits the name, also one inside a folder name
    YxIsisSetPages(1, 0, YXIS_PAGES_PATTERN);
    g_names.clear();
    int go = 1;
    // The number goes in front of the last dot, wherever that stands: "/no" + "0001" +
    // ".where/scan". The folder need not exist, as nothing is saved.
    EXPECT_EQ(Y_ISISAcquireMulti(nullptr, "/no.where/scan", 2, 100, 0, &pages, Record, &go), 1);
    EXPECT_EQ(g_names, std::vector<std::string>{"/no0001.where/scan"});
    // an empty feeder
    YxIsisSetPages(0, 1, YXIS_PAGES_PATTERN);
    EXPECT_EQ(Y_ISISAcquireMulti(nullptr, nullptr, 2, 100, 0, &pages, nullptr, nullptr), YX_ERR_ISIS_NO_PAGE);
}

TEST_F(Isis, PassThroughPagesKeepTheirCompression) {
    // The scanner's compression number and the one in the file can differ, as 32771 and 32773 do.
    // In the last case format 100 names no compression, and the file takes the page's own, 5.
    const struct {
        int compression, bps, format, tiffCode;
    } cases[] = {{5, 8, FILE_TIFLZW, 5}, {4, 1, FILE_CCITT_GROUP4, 4}, {3, 1, FILE_CCITT_GROUP3_1DIM, 3},
                 {32771, 8, FILE_TIF_PACKBITS, 32773}, {5, 1, 100, 5}};
    for (const auto &c : cases) {
        ScratchDir out;
        YxIsisScriptReset();
        YxIsisSetPages(2, 1, YXIS_PAGES_PATTERN);
        YxIsisSetTag(259, c.compression, 1);
        YxIsisSetTag(258, c.bps, 8);
        YxIsisSetTag(256, 48, 48);
        YxIsisSetTag(257, 16, 16);
        YxIsisSetBlock(100);
        const std::string file = out.File("pass.tif");
        int pages = 0;
        ASSERT_EQ(Y_ISISAcquireMulti(nullptr, file.c_str(), 0, c.format, 1, &pages, nullptr, nullptr), 1)
            << c.compression;
        const std::string dump = Capture("tiffdump '" + file + "'");
        EXPECT_NE(dump.find("Compression (259) SHORT (3) 1<" + std::to_string(c.tiffCode) + ">"), std::string::npos)
            << dump;
        // Rewriting the file uncompressed lets one loop compare the pages of all the schemes with
        // the scanner's pattern.
        pnm_oracle::Run("tiffcp -c none '" + file + "' '" + out.File("plain.tif") + "'");
        TIFF *t = TIFFOpen(out.File("plain.tif").c_str(), "r");
        ASSERT_NE(t, nullptr);
        // A 48-pixel row is 48 bytes at 8 bits and 6 at 1 bit. Being a multiple of 8, the width
        // leaves no padding bits that could differ.
        const size_t row = (48 * size_t(c.bps) + 7) / 8;
        int page = 0;
        // TIFFOpen has already read the first directory, so the body runs before the first step
        // onward. The pattern depends on the page number, so a second page repeating the first
        // would be noticed.
        do {
            std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(t)));
            for (int y = 0; y < 16; ++y) {
                ASSERT_EQ(TIFFReadScanline(t, line.data(), static_cast<uint32_t>(y), 0), 1);
                for (size_t x = 0; x < row; ++x)
                    ASSERT_EQ(line[x], YxIsisPatternByte(page, y * row + x)) << c.compression << " page " << page;
            }
            ++page;
        } while (TIFFReadDirectory(t));
        TIFFClose(t);
        EXPECT_EQ(page, 2);
    }
    // without saving a pass-through page keeps nothing
    {
        ScratchDir out;
        YxIsisScriptReset();
        YxIsisSetPages(2, 1, YXIS_PAGES_PATTERN);
        YxIsisSetTag(259, 5, 1);
        int pages = 0;
        g_names.clear();
        int go = 1;
        // Compressed pages reach the callback without BITMAP_ALLOCATED. The flag is global and
        // other tests use Record too, so it is set back right after the call.
        g_bitmaps = false;
        EXPECT_EQ(Y_ISISAcquireMulti(nullptr, out.File("none.tif").c_str(), 2, 100, 0, &pages, Record, &go), 1);
        g_bitmaps = true;
        EXPECT_EQ(g_names.size(), 2u);
        EXPECT_EQ(access(out.File("none0001.tif").c_str(), F_OK), -1);
    }
    // the explicit format must match the compression
    YxIsisScriptReset();
    YxIsisSetTag(259, 5, 1);
    int pages = 0;
    EXPECT_EQ(Y_ISISAcquireMulti(nullptr, nullptr, 2, FILE_CCITT_GROUP4, 0, &pages, nullptr, nullptr), YX_ERR_FORMAT);
    // The mismatch has to be found before the feeder moves: no page may have been scanned.
    EXPECT_EQ(YxIsisPagesScanned(), 0);
}

TEST_F(Isis, TagCalls) {
    const int32_t none[1] = {0};
    // The list is given a length of 0, so its single element does not count and the step of 8
    // decides. 1001 goes up to 126 * 8 = 1008, although 1000 is nearer.
    YxIsisSetAllowed(256, none, 0, 8);
    EXPECT_EQ(Y_ISISSetTagLong(256, 1001), 1);
    EXPECT_EQ(YxIsisLastSet(256), 1008);
    int32_t v = 0;
    EXPECT_EQ(Y_ISISGetTagLong(256, &v), 1);
    EXPECT_EQ(v, 1008);
    // The variable is read as well as written: ISIS_TAG_DEFAULT in it asks for the default instead
    // of the current value.
    v = ISIS_TAG_DEFAULT;
    EXPECT_EQ(Y_ISISGetTagLong(256, &v), 1);
    EXPECT_EQ(v, 64) << "the default";
    EXPECT_EQ(Y_ISISSetTagLong(256, ISIS_TAG_DEFAULT), 1);
    v = 0;
    Y_ISISGetTagLong(256, &v);
    EXPECT_EQ(v, 64);
    EXPECT_EQ(Y_ISISGetTagLong(9999, &v), YX_ERR_ISIS_BAD_TAG);
    // short tags: allowed values, unknown tags left alone
    const int32_t depths[] = {1, 8};
    YxIsisSetAllowed(258, depths, 2, 0);
    EXPECT_EQ(Y_ISISSetTagShort(258, 1), 1);
    EXPECT_EQ(Y_ISISSetTagShort(258, 4), YX_ERR_ISIS_BAD_TAG);
    v = 0;
    EXPECT_EQ(Y_ISISGetTagShort(258, &v), 1);
    EXPECT_EQ(v, 1);
    // An unknown tag is an error for the long calls, but the short call answers 1 and leaves the
    // variable as it was.
    v = 1234;
    EXPECT_EQ(Y_ISISGetTagShort(4321, &v), 1);
    EXPECT_EQ(v, 1234);
    // text tags
    YxIsisSetText(1400, "current", "default", "one|three");
    EXPECT_EQ(Y_ISISSetTagASCII(1400, "changed"), 1);
    int32_t size = 0;
    // Without a buffer the call reports the size needed, terminator included: "changed" gives 7 +
    // 1 = 8. The last argument 1 asks about the default text, which happens to be just as long.
    EXPECT_EQ(Y_ISISGetTagASCII(1400, nullptr, &size, 0), 1);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(Y_ISISGetTagASCII(1400, nullptr, &size, 1), 1);
    EXPECT_EQ(size, 8);
    char text[4] = {};
    // A buffer that is too small is no error: 4 bytes receive three characters and the terminator.
    size = 4;
    EXPECT_EQ(Y_ISISGetTagASCII(1400, text, &size, 0), 1);
    EXPECT_STREQ(text, "cha");
    size = 0;
    EXPECT_EQ(Y_ISISGetTagASCII(1400, text, &size, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ISISGetTagASCII(1400, text, nullptr, 0), YX_ERR_PARAMETER);
    int32_t result = 0;
    // ISIS_TAG_DEFAULT as the index asks for the number of choices. Real indexes count from 0, so
    // 1 is "three", which needs 6 bytes with its terminator.
    EXPECT_EQ(Y_ISISGetTagASCIIChoice(1400, ISIS_TAG_DEFAULT, nullptr, &result), 1);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Y_ISISGetTagASCIIChoice(1400, 1, nullptr, &result), 1);
    EXPECT_EQ(result, 6);
    char choice[16];
    EXPECT_EQ(Y_ISISGetTagASCIIChoice(1400, 1, choice, &result), 1);
    EXPECT_STREQ(choice, "three");
    EXPECT_EQ(Y_ISISGetTagASCIIChoice(1400, 1, choice, nullptr), YX_ERR_PARAMETER);
}

TEST_F(Isis, DriversDialogsAndSelection) {
    EXPECT_EQ(Y_ISISLoadDriver("Another Scanner"), 1) << "the loaded driver stays";
    char name[256] = {};
    EXPECT_EQ(Y_ISISSelect(nullptr, name), 1);
    EXPECT_STREQ(name, "Stand-in Scanner");
    YxIsisSetDialogCancels(1);
    EXPECT_EQ(Y_ISISAcquire(nullptr, &bm, 1), YX_ERR_ISIS_CANCELLED);
    EXPECT_EQ(Y_ISISSetScanOptions(nullptr), YX_ERR_PARAMETER) << "not a window";
    YxIsisSetDialogCancels(0);
    EXPECT_EQ(Y_ISISAcquire(nullptr, nullptr, 0), YX_ERR_BITMAP);
    EXPECT_EQ(Y_ISISUnloadDriver(), 1);
    int32_t v = 0;
    EXPECT_EQ(Y_ISISGetTagLong(256, &v), YX_ERR_ISIS_DRIVER_LOAD);
    EXPECT_EQ(Y_ISISAcquire(nullptr, &bm, 0), YX_ERR_ISIS_DRIVER_LOAD);
    // Without a selected scanner, loading by default and selecting both report that none is there,
    // whereas an unknown name below is a failed load. The final load leaves a driver in place for
    // TearDown to unload.
    YxIsisSetScanner(nullptr);
    EXPECT_EQ(Y_ISISLoadDriver(nullptr), YX_ERR_ISIS_NO_SCANNER);
    EXPECT_EQ(Y_ISISSelect(nullptr, name), YX_ERR_ISIS_NO_SCANNER);
    YxIsisSetScanner("Stand-in Scanner");
    EXPECT_EQ(Y_ISISLoadDriver("Unknown"), YX_ERR_ISIS_DRIVER_LOAD);
    EXPECT_EQ(Y_ISISLoadDriver(nullptr), 1);
}

} // namespace
