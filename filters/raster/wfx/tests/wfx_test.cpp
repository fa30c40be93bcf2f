// WinFax: pages framed around fax data from netpbm and libtiff load to their
// source; our pages' data decodes in g3topbm and libtiff; pages are appended
// and deleted in place; foreign files are never replaced.
#include "fax_test_util.h"
#include "flt_test_util.h"

#include <yx/yxkernel.h>

#include <dlfcn.h>

#include <cstring>

using namespace flttest;
using namespace faxtest;

namespace {

// One page of our own framing around least-significant-bit-first fax data.
std::vector<uint8_t> Frame(const std::vector<uint8_t> &lsbData, int w, int h, bool g4) {
    // The fields are those the plug-in reads: data offset at 89, end of data at 97, page count at
    // 101, fine resolution at 115 and data length at 116. With 1000 data bytes, 97 holds 1128.
    // Bytes 113 and 114 stay 0, so there is no thumbnail, and the fixed offset 128 suits only a
    // page at the start of a file.
    std::vector<uint8_t> f(128, 0);
    f[0] = 0x0B;
    f[1] = 0x23;
    f[2] = 0x64;
    PutLe16(f, 3, static_cast<uint32_t>(w));
    PutLe16(f, 5, static_cast<uint32_t>(h));
    f[7] = g4 ? 1 : 0;
    PutLe32(f, 89, 128);
    PutLe32(f, 97, static_cast<uint32_t>(128 + lsbData.size()));
    PutLe16(f, 101, 1);
    f[115] = 1;
    PutLe32(f, 116, static_cast<uint32_t>(lsbData.size()));
    f.insert(f.end(), lsbData.begin(), lsbData.end());
    return f;
}

// The plug-in's own page deletion.
int DeletePage(const char *file, int page) {
    // Being static, the library is opened at the first call and then kept for the later ones.
    static void *lib = dlopen(YX_OUT_DIR "/yxfwfx.so", RTLD_NOW);
    auto *del = lib ? reinterpret_cast<int (*)(FLTDELETEPAGEPARAMS *)>(dlsym(lib, "fltDeletePage")) : nullptr;
    // This value is none of the codes the tests expect, so a plug-in that fails to load cannot
    // pass for a refused deletion.
    if (!del) return -9999;
    FLTDELETEPAGEPARAMS p{};
    p.pszFile = file;
    p.nPage = page;
    return del(&p);
}

// Each test gets its own source page: 61 rows of noise above a line of text. The width of 1728 is
// a multiple of 16, so the plug-in's rounding of the width leaves it as it is.
class Wfx : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempDir("wfx");
        src = dir + "/src.pbm";
        // The fixed seed gives the same noise, and so the same coded data, on each run.
        Sh("pgmnoise -randomseed=4 1728 61 | pamditherbw -threshold > " + dir + "/a.pbm && pbmtext -builtin fixed "
           "'WinFax page' | pnmpad -white -right 1700 -bottom 20 | pamcut -width 1728 | pnmcat -tb " + dir +
           "/a.pbm - | pamtopnm > " + src);
    }
    // Loads page n and writes it as a plain PBM next to the files.
    std::string dir, src;
};

// Checks the reader against foreign encoders, so that a mistake shared by our own coder and
// decoder cannot hide.
TEST_F(Wfx, OutsideFaxDataFramedLoadsToTheSource) {
    const int w = 1728;
    Sh("pamfile -size " + src + " > " + dir + "/size.txt");
    int h = 0;
    ASSERT_EQ(std::sscanf(reinterpret_cast<const char *>(ReadFile(dir + "/size.txt").data()), "%*d %d", &h), 1);
    // The noise alone has 61 rows, so a smaller height means that the source was not built
    // properly.
    ASSERT_GT(h, 60);
    // Group 3 one-dimensional from pbmtog3
    Sh("pbmtog3 " + src + " > " + dir + "/g3");
    // The tool packs the first pixel into the highest bit, while the page wants it in the lowest,
    // hence the reversal.
    WriteFile(dir + "/g3.wfx", Frame(Reversed(ReadFile(dir + "/g3")), w, h, false));
    Sh("cmp -s " + PageAsPbm(dir + "/g3.wfx") + " " + src);
    // Group 4 strip from libtiff
    Sh("pnmtotiff -miniswhite " + src + " > " + dir + "/in.tif && tiffcp -c g4 -r 100000 " + dir + "/in.tif " + dir + "/g4.tif");
    // The large row count given to tiffcp keeps the image in one strip, as a page holds a single
    // block of data.
    const auto strip = StripOf(ReadFile(dir + "/g4.tif"));
    ASSERT_FALSE(strip.empty());
    WriteFile(dir + "/g4.wfx", Frame(Reversed(strip), w, h, true));
    Sh("cmp -s " + PageAsPbm(dir + "/g4.wfx") + " " + src);
}

TEST_F(Wfx, OurPagesDecodeInOutsideTools) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(src.c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr), YX_OK);
    for (int format : {FILE_WFX_G3_1D, FILE_WFX_G4}) {
        SCOPED_TRACE(format);
        // Both formats use one name. The size check below fits only a file of one page, so it also
        // shows that the second save replaced the first.
        const std::string f = dir + "/ours.wfx";
        ASSERT_EQ(Y_SaveBitmap(f.c_str(), &bmp, format, 1, 0, nullptr), YX_OK);
        const auto b = ReadFile(f);
        ASSERT_GE(b.size(), 128u);
        const int w = b[3] | b[4] << 8, h = b[5] | b[6] << 8;
        EXPECT_EQ(w, 1728);
        // The height is expected in steps of 128 rows and need not equal the source's, so the
        // outside tools are compared with our reading of the page and not with src.
        EXPECT_EQ(h % 128, 0);
        const uint32_t len = GetLe32(b, 116);
        EXPECT_EQ(GetLe32(b, 89), 128u);
        EXPECT_EQ(GetLe32(b, 97), 128u + len);
        // 1728 / 16 = 108 blocks need (108 + 7) / 8 = 14 bytes, and the mask would take an odd
        // count down to an even one.
        EXPECT_EQ(b[113], (1728 / 16 + 7) / 8 & ~1);
        EXPECT_EQ(b[114], h / 16);
        // Header, data and thumbnail must account for the whole file, with nothing after them.
        EXPECT_EQ(b.size(), 128u + len + b[113] * b[114]);
        const auto data = Reversed(std::vector<uint8_t>(b.begin() + 128, b.begin() + 128 + len));
        const std::string ours = PageAsPbm(f);
        if (format == FILE_WFX_G3_1D) {
            WriteFile(dir + "/data.g3", data);
            Sh("g3topbm -width 1728 " + dir + "/data.g3 | pamtopnm | cmp -s - " + ours);
        } else {
            // Bare Group 4 data does not tell its size, so it is wrapped in a TIFF with width and
            // height; g3topbm needs only the width.
            WriteFile(dir + "/data.tif", G4Tiff(data, w, h));
            Sh("tiffcp -c none " + dir + "/data.tif " + dir + "/plain.tif 2>/dev/null && tifftopnm " + dir +
               "/plain.tif 2>/dev/null | pamtopnm | cmp -s - " + ours);
        }
    }
    Y_FreeBitmap(&bmp);
}

// Follows one file through its life: three saves, then deletion in the middle, at the front and of
// the sole page left.
TEST_F(Wfx, PagesAppendDeleteAndForeignFilesStay) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(src.c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr), YX_OK);
    const std::string f = dir + "/multi.wfx";
    std::vector<std::vector<uint8_t>> pages;
    for (int i = 1; i <= 3; ++i) {
        _SAVEFILEOPTION opt{};
        opt.uStructSize = sizeof opt;
        // Number 1 makes the file, 2 and 3 append to it. Page 2 uses the other coding, so one file
        // mixes both.
        opt.PageNumber = i;
        // every page different: the bitmap is flipped between saves
        ASSERT_EQ(Y_SaveBitmap(f.c_str(), &bmp, i == 2 ? FILE_WFX_G4 : FILE_WFX_G3_1D, 1, 0, &opt), YX_OK);
        Y_FlipBitmap(&bmp);
    }
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.TotalPages, 3);
    for (int i = 1; i <= 3; ++i) pages.push_back(ReadFile(PageAsPbm(f, i)));
    // If these two were alike, the comparisons after the deletion could not tell which page had
    // gone.
    EXPECT_NE(pages[0], pages[1]);
    // every header counts the pages
    auto b = ReadFile(f);
    for (size_t at = 0, n = 0; n < 3; ++n) {
        EXPECT_EQ(b[at + 101], 3);
        // The next header lies behind this page's header, data and thumbnail, the same sum that
        // the plug-in walks by.
        at += 128 + GetLe32(b, at + 116) + b[at + 113] * b[at + 114];
    }

    // A page past the end is refused before anything is written, so the deletion after it still
    // finds three pages.
    EXPECT_EQ(DeletePage(f.c_str(), 4), -310);
    ASSERT_EQ(DeletePage(f.c_str(), 2), 1);
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.TotalPages, 2);
    EXPECT_EQ(ReadFile(PageAsPbm(f, 1)), pages[0]);
    EXPECT_EQ(ReadFile(PageAsPbm(f, 2)), pages[2]);
    b = ReadFile(f);
    EXPECT_EQ(b[101], 2);
    const size_t second = 128 + GetLe32(b, 116) + b[113] * b[114];
    EXPECT_EQ(b[second + 101], 2);
    // The data offset counts from the start of the file, so it has to shrink when the page moves
    // down.
    EXPECT_EQ(GetLe32(b, second + 89), second + 128);
    // The file keeps its length after a deletion; this shows that the emptied tail no longer
    // counts as a page.
    EXPECT_EQ(DeletePage(f.c_str(), 3), -310);
    ASSERT_EQ(DeletePage(f.c_str(), 1), 1);
    EXPECT_EQ(ReadFile(PageAsPbm(f, 1)), pages[2]);
    // The last remaining page cannot be deleted, and the code differs from that of a missing page.
    EXPECT_EQ(DeletePage(f.c_str(), 1), -311);

    // appending to a file that is not WinFax leaves it alone
    const std::string foreign = dir + "/foreign.wfx";
    WriteFile(foreign, std::vector<uint8_t>(300, 'x'));
    _SAVEFILEOPTION opt{};
    opt.uStructSize = sizeof opt;
    opt.PageNumber = 2;
    EXPECT_EQ(Y_SaveBitmap(foreign.c_str(), &bmp, FILE_WFX_G4, 1, 0, &opt), YX_ERR_FORMAT);
    EXPECT_EQ(ReadFile(foreign), std::vector<uint8_t>(300, 'x'));
    // an empty file is simply a new one
    WriteFile(dir + "/empty.wfx", {});
    // The options still ask for page 2, but with no page to follow the save starts the file
    // afresh.
    EXPECT_EQ(Y_SaveBitmap((dir + "/empty.wfx").c_str(), &bmp, FILE_WFX_G4, 1, 0, &opt), YX_OK);
    Y_FreeBitmap(&bmp);
}

TEST_F(Wfx, HeaderVariantsAndTruncation) {
    Sh("pbmtog3 " + src + " > " + dir + "/g3");
    auto page = Frame(Reversed(ReadFile(dir + "/g3")), 1728, 81, false);
    page[2] = 0xC8; // the other accepted third byte
    WriteFile(dir + "/c8.wfx", page);
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo((dir + "/c8.wfx").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_WFX_G3_1D);
    EXPECT_EQ(fi.YResolution, 196);
    EXPECT_STREQ(fi.Compression, "CCITT Group 3 Fax");
    // The first three cuts fall within the header and must fail. Half a page has a full header but
    // broken data, and there either result is accepted as long as the call returns.
    for (size_t cut : {size_t{0}, size_t{60}, size_t{127}, page.size() / 2}) {
        WriteFile(dir + "/cut.wfx", std::vector<uint8_t>(page.begin(), page.begin() + static_cast<long>(cut)));
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        const int st = Y_LoadBitmap((dir + "/cut.wfx").c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr);
        if (cut < 128) {
            EXPECT_NE(st, YX_OK) << cut;
        }
        if (st == YX_OK) Y_FreeBitmap(&bmp);
    }
}

} // namespace
