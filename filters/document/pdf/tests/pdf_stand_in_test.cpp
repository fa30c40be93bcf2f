// The interpreter stand-in yxgsdll.so driven through its gsdll_ entries, and
// the shell's fonts folder of the platform layer.
#include "pdf_test_util.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace pdftest;

namespace {

struct Gs {
    PFN_gsdll_init init;
    PFN_gsdll_execute_begin begin;
    PFN_gsdll_execute_cont cont;
    PFN_gsdll_execute_end end;
    PFN_gsdll_exit exit;
    PFN_gsdll_lock_device lock;
    PFN_gsdll_get_bitmap_row row;
};

Gs &Entries() {
    static Gs g = [] {
        void *m = Module("yxgsdll.so");
        Gs e{};
        if (!m) return e;
        e.init = reinterpret_cast<PFN_gsdll_init>(dlsym(m, "gsdll_init"));
        e.begin = reinterpret_cast<PFN_gsdll_execute_begin>(dlsym(m, "gsdll_execute_begin"));
        e.cont = reinterpret_cast<PFN_gsdll_execute_cont>(dlsym(m, "gsdll_execute_cont"));
        e.end = reinterpret_cast<PFN_gsdll_execute_end>(dlsym(m, "gsdll_execute_end"));
        e.exit = reinterpret_cast<PFN_gsdll_exit>(dlsym(m, "gsdll_exit"));
        e.lock = reinterpret_cast<PFN_gsdll_lock_device>(dlsym(m, "gsdll_lock_device"));
        e.row = reinterpret_cast<PFN_gsdll_get_bitmap_row>(dlsym(m, "gsdll_get_bitmap_row"));
        return e;
    }();
    return g;
}

// What one job saw: messages in order, the pages' first pixels and palettes.
struct Seen {
    std::string messages;
    std::string output;
    unsigned char *device = nullptr;
    int width = 0, height = 0, bits = 0;
    std::vector<uint8_t> pixels; // of the first page, rows bottom first, packed per raster row
    int raster = 0;
    RGBQUAD palette[256] = {};
    int pageAnswer = 0;
} g_seen;

int Callback(int message, char *str, unsigned long count) {
    Gs &g = Entries();
    g_seen.messages += static_cast<char>('0' + message);
    switch (message) {
    case GSDLL_STDOUT: g_seen.output.append(str, count); return static_cast<int>(count);
    case GSDLL_DEVICE: g_seen.device = reinterpret_cast<unsigned char *>(str); return 0;
    case GSDLL_PAGE: {
        BITMAPINFOHEADER h{};
        g.lock(g_seen.device, 1);
        if (g.row(g_seen.device, &h, g_seen.palette, nullptr, 0) == 0 && g_seen.pixels.empty()) {
            g_seen.width = h.biWidth, g_seen.height = h.biHeight, g_seen.bits = h.biBitCount;
            unsigned char *r0 = nullptr, *r1 = nullptr;
            g.row(g_seen.device, nullptr, nullptr, &r0, 0);
            g.row(g_seen.device, nullptr, nullptr, &r1, 1);
            g_seen.raster = static_cast<int>(std::abs(r1 - r0));
            const size_t bytes = (size_t(h.biWidth) * h.biBitCount + 7) / 8;
            for (unsigned y = 0; y < unsigned(h.biHeight); ++y) {
                unsigned char *r = nullptr;
                EXPECT_EQ(g.row(g_seen.device, nullptr, nullptr, &r, y), 0);
                g_seen.pixels.insert(g_seen.pixels.end(), r, r + bytes);
            }
            EXPECT_NE(g.row(g_seen.device, nullptr, nullptr, &r0, unsigned(h.biHeight)), 0);
        }
        g.lock(g_seen.device, 0);
        return g_seen.pageAnswer;
    }
    default: return 0;
    }
}

// One job: init with the arguments, each text fed; the last feed's result.
int Job(std::vector<std::string> args, const std::vector<std::string> &texts, int answer = 0) {
    Gs &g = Entries();
    g_seen = Seen{};
    g_seen.pageAnswer = answer;
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    if (g.init(Callback, nullptr, int(argv.size()), argv.data()) != 0) return 1000;
    int r = g.begin();
    for (const std::string &t : texts) r = g.cont(t.data(), int(t.size()));
    g.end();
    g.exit();
    return r;
}

class StandInTest : public PdfTest {};

TEST_F(StandInTest, JobsTalkLikeTheInterface) {
    const std::string page = "/Times-Roman findfont 20 scalefont setfont 10 10 moveto (x) show (said) print showpage\n";
    EXPECT_EQ(Job({"-dDEVICEXRESOLUTION=72", "-dDEVICEYRESOLUTION=72", "-dFIXEDMEDIA", "-sPAPERSIZE=letter"}, {page}), 0);
    EXPECT_EQ(g_seen.width, 612);
    EXPECT_EQ(g_seen.height, 792);
    EXPECT_EQ(g_seen.bits, 24);
    EXPECT_GE(g_seen.raster, 612 * 3);
    EXPECT_EQ(g_seen.raster % 4, 0);
    EXPECT_NE(g_seen.output.find("said"), std::string::npos);
    // the device opens before the page, and a page comes once
    const size_t open = g_seen.messages.find('3'), shown = g_seen.messages.find('5');
    ASSERT_NE(shown, std::string::npos);
    EXPECT_LT(open, shown);
    EXPECT_EQ(g_seen.messages.find('5', shown + 1), std::string::npos);
    // the page's answer ends the job with it
    EXPECT_EQ(Job({"-dFIXEDMEDIA"}, {page + page}, -1780), -1780);
    // a second job cannot start while one runs
    Gs &g = Entries();
    ASSERT_EQ(g.init(Callback, nullptr, 0, nullptr), 0);
    EXPECT_NE(g.init(Callback, nullptr, 0, nullptr), 0);
    g.exit();
    EXPECT_EQ(g.cont("1 pop\n", 6), -1); // no job
}

TEST_F(StandInTest, NoArgumentLiftsTheSafety) {
    const std::string secret = Write("hidden.txt", "secret\n");
    const std::string read = "(" + secret + ") (r) file 6 string readstring pop print showpage\n";
    EXPECT_NE(Job({"-dNOSAFER", "-dDELAYSAFER", "--permit-file-all=/", "-sOutputFile=" + dir_ + "/o", read}, {read}), 0);
    EXPECT_EQ(g_seen.output.find("secret"), std::string::npos);
    // a read permission names one file; one with a pattern in it is dropped
    EXPECT_EQ(Job({"--permit-file-read=" + secret}, {read}), 0);
    EXPECT_NE(g_seen.output.find("secret"), std::string::npos);
    EXPECT_NE(Job({"--permit-file-read=" + dir_ + "/sec*"}, {read}), 0);
    // the job's own temporary folder is not the caller's
    EXPECT_NE(Job({}, {"(" + dir_ + "/tmpfile) (w) file closefile\n"}), 0);
    EXPECT_FALSE(std::ifstream(dir_ + "/tmpfile").good());
}

TEST_F(StandInTest, RunawayJobsAreKilled) {
    SetTimeLimits(3000, 3000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Job({}, {"{} loop\n"}), -100);
    EXPECT_EQ(Job({"-dFIXEDMEDIA"}, {"{ 1 pop } loop\n"}), -100);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    // the bound is the whole job's: two feeds that each pass it alone do not pass together.
    // The bound is wall time, and so are the feeds' waits (usertime is the interpreter's CPU
    // time, which a loaded machine stretches by any factor): only the job's start varies with
    // the load, and the bound lies half a wait from either side of it.
    SetTimeLimits(3000, -1);
    const std::string wait = "/t realtime def { realtime t sub 2000 gt { exit } if } loop\n";
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Job({"-dFIXEDMEDIA"}, {"1 1 add pop\n"}), 0);
    const double bare = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    SetTimeLimits(3000, static_cast<int>(bare + 3000));
    EXPECT_EQ(Job({"-dFIXEDMEDIA"}, {wait}), 0);
    EXPECT_EQ(Job({"-dFIXEDMEDIA"}, {wait, wait}), -100);
    SetTimeLimits(5000, -1);
    // the next job starts as usual
    EXPECT_EQ(Job({}, {"1 1 add pop\n"}), 0);
}

TEST_F(StandInTest, PaletteDepthsCarryTheDevicePalette) {
    struct Case {
        int bits;
        double r, g, b;
    } cases[] = {{1, 0, 0, 0}, {1, 1, 1, 1}, {4, 1, 0, 0}, {4, 0, 0, 1}, {4, 0, 1, 0}, {4, 1, 1, 1}, {4, 0, 0, 0},
                 {8, 1, 1, 1}, {8, 0, 0, 0}, {8, 1, 0, 0}, {8, 0, 1, 0}, {8, 0, 0, 1}, {8, 1, 1, 0}, {8, 0.5, 0.5, 0.5}, {8, 1.0/3, 2.0/3, 1}};
    for (const Case &c : cases) {
        char fill[160];
        std::snprintf(fill, sizeof fill, "%.4f %.4f %.4f setrgbcolor 0 0 72 72 rectfill showpage\n", c.r, c.g, c.b);
        ASSERT_EQ(Job({"-dBitsPerPixel=" + std::to_string(c.bits), "-dDEVICEXRESOLUTION=72",
                       "-dDEVICEYRESOLUTION=72"},
                      {fill}),
                  0);
        ASSERT_EQ(g_seen.bits, c.bits);
        // the bottom left pixel's index and the palette's colour for it
        const int index = c.bits == 8 ? g_seen.pixels[0] : c.bits == 4 ? g_seen.pixels[0] >> 4 : g_seen.pixels[0] >> 7;
        const RGBQUAD q = g_seen.palette[index];
        // a grey between the 8-bit palette's 32 steps takes the nearest
        const double tolerance = c.bits == 8 && c.r == c.g && c.g == c.b ? 255.0 / 62 + 0.5 : 1.5;
        EXPECT_NEAR(q.rgbRed, c.r * 255, tolerance) << c.bits << " bits, index " << index;
        EXPECT_NEAR(q.rgbGreen, c.g * 255, tolerance) << c.bits << " bits, index " << index;
        EXPECT_NEAR(q.rgbBlue, c.b * 255, tolerance) << c.bits << " bits, index " << index;
    }
}

TEST(ShellFolders, FontsFolderFromTheSettingOrFontconfig) {
    HMODULE shell = LoadLibraryA("shell32.dll");
    ASSERT_NE(shell, nullptr);
    auto getMalloc = reinterpret_cast<PFN_SHGetMalloc>(reinterpret_cast<void *>(GetProcAddress(shell, "SHGetMalloc")));
    auto location = reinterpret_cast<PFN_SHGetSpecialFolderLocation>(
        reinterpret_cast<void *>(GetProcAddress(shell, "SHGetSpecialFolderLocation")));
    auto toPath = reinterpret_cast<PFN_SHGetPathFromIDListA>(
        reinterpret_cast<void *>(GetProcAddress(shell, "SHGetPathFromIDListA")));
    ASSERT_TRUE(getMalloc && location && toPath);
    IMalloc *alloc = nullptr;
    ASSERT_EQ(getMalloc(&alloc), S_OK);
    auto folder = [&](int id, std::string &out) {
        LPITEMIDLIST pidl = nullptr;
        const HRESULT hr = location(nullptr, id, &pidl);
        if (hr != S_OK) return hr;
        char buf[MAX_PATH];
        EXPECT_TRUE(toPath(pidl, buf));
        out = buf;
        alloc->Free(pidl);
        return hr;
    };
    std::string path;
    setenv("YX_FONTS_DIR", "/opt/fonts here", 1);
    EXPECT_EQ(folder(CSIDL_FONTS, path), S_OK);
    EXPECT_EQ(path, "/opt/fonts here");
    unsetenv("YX_FONTS_DIR");
    EXPECT_EQ(folder(CSIDL_FONTS, path), S_OK);
    EXPECT_EQ(path.rfind("/", 0), 0u) << path; // fontconfig's folder
    EXPECT_NE(folder(5, path), S_OK);
    YxTestFailShellFolders(TRUE);
    EXPECT_NE(folder(CSIDL_FONTS, path), S_OK);
    YxTestFailShellFolders(FALSE);
    alloc->Release();
    EXPECT_TRUE(FreeLibrary(shell));

    // the Windows folder is the profile's
    char win[MAX_PATH];
    const char *old = std::getenv("YX_PROFILE_DIR");
    const std::string keep = old ? old : "";
    unsetenv("YX_PROFILE_DIR");
    EXPECT_EQ(GetWindowsDirectoryA(win, sizeof win), 0u);
    setenv("YX_PROFILE_DIR", "/srv/profile", 1);
    EXPECT_EQ(GetWindowsDirectoryA(win, sizeof win), 12u);
    EXPECT_STREQ(win, "/srv/profile");
    EXPECT_EQ(GetWindowsDirectoryA(win, 5), 13u);
    if (old) setenv("YX_PROFILE_DIR", keep.c_str(), 1);
    else unsetenv("YX_PROFILE_DIR");
}

// Library fonts off: the job gets the fonts folder, also when the shell
// cannot tell it, and renders text all the same.
TEST_F(StandInTest, PagesWithoutLibraryFonts) {
    const std::string ps = GroffDocument(1);
    for (bool fail : {false, true}) {
        YxTestFailShellFolders(fail);
        FILEPDFOPTIONS o{28, 0, 96, 96, 24, 4, 1};
        ASSERT_EQ(Y_SetPDFOptions(&o), YX_OK);
        flttest::Img img;
        EXPECT_EQ(flttest::LoadImg(ps, img), YX_OK) << fail;
        long inked = 0;
        for (uint32_t v : img.v) inked += v < 128;
        EXPECT_GT(inked, 1000) << fail;
    }
    YxTestFailShellFolders(FALSE);
    FILEPDFOPTIONS o{28, 1, 96, 96, 24, 4, 1};
    Y_SetPDFOptions(&o);
}

} // namespace
