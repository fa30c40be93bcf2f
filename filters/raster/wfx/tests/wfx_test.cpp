// WinFax: pages framed around fax data from netpbm and libtiff load to their
// source; our pages' data decodes in g3topbm and libtiff; pages are appended
// and deleted in place; foreign files are never replaced.
#include "flt_test_util.h"

#include <yx/yxkernel.h>

#include <dlfcn.h>

#include <cstring>

using namespace flttest;

namespace {

std::vector<uint8_t> Reversed(std::vector<uint8_t> b) {
    for (auto &c : b) {
        uint8_t r = 0;
        for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | (((c >> i) & 1) << (7 - i)));
        c = r;
    }
    return b;
}

void Put16(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
uint32_t Get32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// One page of our own framing around least-significant-bit-first fax data.
std::vector<uint8_t> Frame(const std::vector<uint8_t> &lsbData, int w, int h, bool g4) {
    std::vector<uint8_t> f(128, 0);
    f[0] = 0x0B;
    f[1] = 0x23;
    f[2] = 0x64;
    Put16(f, 3, static_cast<uint32_t>(w));
    Put16(f, 5, static_cast<uint32_t>(h));
    f[7] = g4 ? 1 : 0;
    Put32(f, 89, 128);
    Put32(f, 97, static_cast<uint32_t>(128 + lsbData.size()));
    Put16(f, 101, 1);
    f[115] = 1;
    Put32(f, 116, static_cast<uint32_t>(lsbData.size()));
    f.insert(f.end(), lsbData.begin(), lsbData.end());
    return f;
}

// A one-strip Group 4 TIFF around most-significant-bit-first data.
std::vector<uint8_t> G4Tiff(const std::vector<uint8_t> &msbData, int w, int h) {
    const uint16_t tags[][3] = {{256, 4, 0}, {257, 4, 0}, {258, 3, 1}, {259, 3, 4}, {262, 3, 0},
                                {273, 4, 0}, {277, 3, 1}, {278, 4, 0}, {279, 4, 0}};
    const size_t n = sizeof tags / sizeof tags[0], dataAt = 8 + 2 + n * 12 + 4;
    std::vector<uint8_t> t(dataAt, 0);
    t[0] = 'I';
    t[1] = 'I';
    t[2] = 42;
    Put32(t, 4, 8);
    Put16(t, 8, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const size_t e = 10 + i * 12;
        Put16(t, e, tags[i][0]);
        Put16(t, e + 2, tags[i][1]);
        Put32(t, e + 4, 1);
        uint32_t v = tags[i][2];
        if (tags[i][0] == 256) v = static_cast<uint32_t>(w);
        if (tags[i][0] == 257 || tags[i][0] == 278) v = static_cast<uint32_t>(h);
        if (tags[i][0] == 273) v = static_cast<uint32_t>(dataAt);
        if (tags[i][0] == 279) v = static_cast<uint32_t>(msbData.size());
        if (tags[i][1] == 3) Put16(t, e + 8, v);
        else Put32(t, e + 8, v);
    }
    t.insert(t.end(), msbData.begin(), msbData.end());
    return t;
}

// Single-strip offset and size of a little-endian TIFF made by libtiff.
bool StripOf(const std::vector<uint8_t> &t, uint32_t &off, uint32_t &len) {
    const uint32_t ifd = Get32(t, 4);
    const uint32_t n = t[ifd] | t[ifd + 1] << 8;
    off = len = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + i * 12;
        const uint32_t tag = t[e] | t[e + 1] << 8, count = Get32(t, e + 4);
        if (count != 1) continue;
        if (tag == 273) off = Get32(t, e + 8);
        if (tag == 279) len = Get32(t, e + 8);
    }
    return off && len;
}

// The plug-in's own page deletion.
int DeletePage(const char *file, int page) {
    static void *lib = dlopen(YX_OUT_DIR "/yxfwfx.so", RTLD_NOW);
    auto *del = lib ? reinterpret_cast<int (*)(FLTDELETEPAGEPARAMS *)>(dlsym(lib, "fltDeletePage")) : nullptr;
    if (!del) return -9999;
    FLTDELETEPAGEPARAMS p{};
    p.pszFile = file;
    p.nPage = page;
    return del(&p);
}

class Wfx : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempDir("wfx");
        src = dir + "/src.pbm";
        Sh("pgmnoise -randomseed=4 1728 61 | pamditherbw -threshold > " + dir + "/a.pbm && pbmtext -builtin fixed "
           "'WinFax page' | pnmpad -white -right 1700 -bottom 20 | pamcut -width 1728 | pnmcat -tb " + dir +
           "/a.pbm - | pamtopnm > " + src);
    }
    // Loads page n and writes it as a plain PBM next to the files.
    std::string AsPbm(const std::string &file, int page = 1) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        _LOADFILEOPTION opt{};
        opt.uStructSize = sizeof opt;
        opt.PageNumber = page;
        EXPECT_EQ(Y_LoadBitmap(file.c_str(), &bmp, 1, ORDER_BGR, &opt, nullptr), YX_OK);
        const std::string out = file + ".p" + std::to_string(page) + ".pbm";
        EXPECT_EQ(Y_SaveBitmap(out.c_str(), &bmp, FILE_PBM_BINARY, 1, 0, nullptr), YX_OK);
        Y_FreeBitmap(&bmp);
        Sh("pamtopnm " + out + " > " + out + ".n && mv " + out + ".n " + out);
        return out;
    }
    std::string dir, src;
};

TEST_F(Wfx, OutsideFaxDataFramedLoadsToTheSource) {
    const int w = 1728;
    Sh("pamfile -size " + src + " > " + dir + "/size.txt");
    int h = 0;
    ASSERT_EQ(std::sscanf(reinterpret_cast<const char *>(ReadFile(dir + "/size.txt").data()), "%*d %d", &h), 1);
    ASSERT_GT(h, 60);
    // Group 3 one-dimensional from pbmtog3
    Sh("pbmtog3 " + src + " > " + dir + "/g3");
    WriteFile(dir + "/g3.wfx", Frame(Reversed(ReadFile(dir + "/g3")), w, h, false));
    Sh("cmp -s " + AsPbm(dir + "/g3.wfx") + " " + src);
    // Group 4 strip from libtiff
    Sh("pnmtotiff -miniswhite " + src + " > " + dir + "/in.tif && tiffcp -c g4 -r 100000 " + dir + "/in.tif " + dir + "/g4.tif");
    const auto tif = ReadFile(dir + "/g4.tif");
    uint32_t off, len;
    ASSERT_TRUE(StripOf(tif, off, len));
    WriteFile(dir + "/g4.wfx", Frame(Reversed(std::vector<uint8_t>(tif.begin() + off, tif.begin() + off + len)), w, h, true));
    Sh("cmp -s " + AsPbm(dir + "/g4.wfx") + " " + src);
}

TEST_F(Wfx, OurPagesDecodeInOutsideTools) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(src.c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr), YX_OK);
    for (int format : {FILE_WFX_G3_1D, FILE_WFX_G4}) {
        SCOPED_TRACE(format);
        const std::string f = dir + "/ours.wfx";
        ASSERT_EQ(Y_SaveBitmap(f.c_str(), &bmp, format, 1, 0, nullptr), YX_OK);
        const auto b = ReadFile(f);
        ASSERT_GE(b.size(), 128u);
        const int w = b[3] | b[4] << 8, h = b[5] | b[6] << 8;
        EXPECT_EQ(w, 1728);
        EXPECT_EQ(h % 128, 0);
        const uint32_t len = Get32(b, 116);
        EXPECT_EQ(Get32(b, 89), 128u);
        EXPECT_EQ(Get32(b, 97), 128u + len);
        EXPECT_EQ(b[113], (1728 / 16 + 7) / 8 & ~1);
        EXPECT_EQ(b[114], h / 16);
        EXPECT_EQ(b.size(), 128u + len + b[113] * b[114]);
        const auto data = Reversed(std::vector<uint8_t>(b.begin() + 128, b.begin() + 128 + len));
        const std::string ours = AsPbm(f);
        if (format == FILE_WFX_G3_1D) {
            WriteFile(dir + "/data.g3", data);
            Sh("g3topbm -width 1728 " + dir + "/data.g3 | pamtopnm | cmp -s - " + ours);
        } else {
            WriteFile(dir + "/data.tif", G4Tiff(data, w, h));
            Sh("tiffcp -c none " + dir + "/data.tif " + dir + "/plain.tif 2>/dev/null && tifftopnm " + dir +
               "/plain.tif 2>/dev/null | pamtopnm | cmp -s - " + ours);
        }
    }
    Y_FreeBitmap(&bmp);
}

TEST_F(Wfx, PagesAppendDeleteAndForeignFilesStay) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(src.c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr), YX_OK);
    const std::string f = dir + "/multi.wfx";
    std::vector<std::vector<uint8_t>> pages;
    for (int i = 1; i <= 3; ++i) {
        _SAVEFILEOPTION opt{};
        opt.uStructSize = sizeof opt;
        opt.PageNumber = i;
        // every page different: the bitmap is flipped between saves
        ASSERT_EQ(Y_SaveBitmap(f.c_str(), &bmp, i == 2 ? FILE_WFX_G4 : FILE_WFX_G3_1D, 1, 0, &opt), YX_OK);
        Y_FlipBitmap(&bmp);
    }
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.TotalPages, 3);
    for (int i = 1; i <= 3; ++i) pages.push_back(ReadFile(AsPbm(f, i)));
    EXPECT_NE(pages[0], pages[1]);
    // every header counts the pages
    auto b = ReadFile(f);
    for (size_t at = 0, n = 0; n < 3; ++n) {
        EXPECT_EQ(b[at + 101], 3);
        at += 128 + Get32(b, at + 116) + b[at + 113] * b[at + 114];
    }

    EXPECT_EQ(DeletePage(f.c_str(), 4), -310);
    ASSERT_EQ(DeletePage(f.c_str(), 2), 1);
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.TotalPages, 2);
    EXPECT_EQ(ReadFile(AsPbm(f, 1)), pages[0]);
    EXPECT_EQ(ReadFile(AsPbm(f, 2)), pages[2]);
    b = ReadFile(f);
    EXPECT_EQ(b[101], 2);
    const size_t second = 128 + Get32(b, 116) + b[113] * b[114];
    EXPECT_EQ(b[second + 101], 2);
    EXPECT_EQ(Get32(b, second + 89), second + 128);
    EXPECT_EQ(DeletePage(f.c_str(), 3), -310);
    ASSERT_EQ(DeletePage(f.c_str(), 1), 1);
    EXPECT_EQ(ReadFile(AsPbm(f, 1)), pages[2]);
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
