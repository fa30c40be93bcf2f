// The plug-in module driven by the host harness as a browser drives it.
#include <gtest/gtest.h>

#include <yx/yxkernel.h>

#include <climits>
#include <cstdlib>

#include "../src/attributes.h"
#include "pnm_oracle.h"
#include "yxnphost.h"

using pnm_oracle::Capture;
using pnm_oracle::ScratchDir;
using Attrs = std::vector<std::pair<std::string, std::string>>;

namespace {

// A picture with smooth ramps and hard edges, 8 bits a sample.
void MakePicture(const std::string &path, int w, int h) {
    pnm_oracle::Image im;
    im.width = w;
    im.height = h;
    im.channels = 3;
    im.maxval = 255;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            im.samples.push_back((uint32_t)(x * 255 / (w - 1)));
            im.samples.push_back((uint32_t)(y * 255 / (h - 1)));
            im.samples.push_back(((x / 7 + y / 5) & 1) ? 230u : 20u);
        }
    pnm_oracle::WritePnm(path, im);
}

std::vector<uint8_t> Rgb(const pnm_oracle::Image &im) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < im.samples.size(); ++i) {
        uint32_t s = im.samples[i];
        if (im.channels == 1) {
            v.insert(v.end(), {(uint8_t)s, (uint8_t)s, (uint8_t)s});
        } else {
            v.push_back((uint8_t)s);
        }
    }
    return v;
}

// Converts with a tool into PPM and reads it back as RGB.
std::vector<uint8_t> Oracle(const ScratchDir &dir, const std::string &cmd) {
    std::string out = dir.File("oracle.ppm");
    if (!pnm_oracle::Run(cmd + " > '" + out + "'"))
        return {};
    return Rgb(pnm_oracle::ReadPnm(out));
}

int MaxDiff(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    if (a.size() != b.size())
        return 1000;
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max(m, std::abs(a[i] - b[i]));
    return m;
}

class Plugin : public ::testing::Test {
  protected:
    void SetUp() override {
        YxTestSetScreen(24, 0, 0, nullptr, 0);
        YxTestSetClockStep(50); // the effects wait on the virtual clock
        ASSERT_EQ(m.Load(YX_NP_MODULE), 0);
    }
    void TearDown() override {
        YxTestSetScreen(24, 0, 0, nullptr, 0);
        YxTestSetClockStep(0);
    }
    // Streams the file into a new instance whose window is w x h; the window
    // read back.
    std::vector<uint8_t> Show(const std::string &file, const Attrs &attrs, int chunk, int w, int h,
                              const std::vector<int> &commands = {}) {
        yxnphost::Instance inst(&m, attrs, "Yorl/tif", w, h);
        EXPECT_TRUE(inst.bAlive);
        inst.Stream_(yxnphost::ReadFile(file), chunk, file.c_str());
        for (int id : commands)
            inst.Command(id);
        return inst.Read(w, h);
    }
    yxnphost::Module m;
    ScratchDir dir;
};

TEST(PluginAttributes, NamesAndNumbers) {
    struct Case {
        const char *value;
        int expected;
    } cases[] = {{"12", 12}, {"7px", 7}, {"abc", 0}, {"", 0}, {"-3", 0}, {" 5", 0}, {"99999999999999", INT_MAX}};
    for (const Case &c : cases)
        EXPECT_EQ(yxnp::LeadingNumber(c.value), c.expected) << c.value;
    EXPECT_EQ(yxnp::LeadingNumber(nullptr), 0);

    const char *names[] = {"AUTOFIT", "PwLoad", "scale2gray", "maxpass", "WANDWIDTH", "Effect", "width", "grain"};
    const char *values[] = {"TRUE", "yes", "True", "2", "4x", "5", "300", nullptr};
    yxnp::Attributes a;
    yxnp::ReadAttributes(8, const_cast<char **>(names), const_cast<char **>(values), &a);
    EXPECT_TRUE(a.bAutoFit);
    EXPECT_FALSE(a.bPwLoad);
    EXPECT_TRUE(a.bScale2Gray);
    EXPECT_FALSE(a.bAutoDrag);
    EXPECT_EQ(a.nMaxPass, 2);
    EXPECT_EQ(a.nWandWidth, 4);
    EXPECT_EQ(a.nEffect, 5);
    EXPECT_EQ(a.nGrain, 0);
    EXPECT_EQ(a.nDelay, 10);
    EXPECT_EQ(a.nPEffect, 0);
}

TEST_F(Plugin, EntryPointsAndVersionBlock) {
    EXPECT_EQ(m.Version("MIMEType"),
              "Yorl/cmp|Yorl/tif|Yorl/png|Yorl/tga|Yorl/cal|Yorl/wmf|Yorl/pcx|Yorl/bmp|Yorl/fpx|Yorl/pcd");
    EXPECT_EQ(m.Version("FileExtents"), "cmp|tif|png|tga|cal|wmf|pcx|bmp|fpx|pcd");
    EXPECT_NE(m.Version("FileOpenName").find("Yorl TGA (*.TGA)|"), std::string::npos);
    EXPECT_EQ(m.Funcs.version, 11);
    EXPECT_EQ(m.Funcs.event, nullptr);
    EXPECT_NE(m.Funcs.urlnotify, nullptr); // minor version 19 asks for it
    auto get = reinterpret_cast<NP_GetEntryPointsFunc>(dlsym(m.hLib, "NP_GetEntryPoints"));
    auto init = reinterpret_cast<NP_InitializeFunc>(dlsym(m.hLib, "NP_Initialize"));
    EXPECT_EQ(get(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    EXPECT_EQ(init(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    NPNetscapeFuncs old{};
    old.version = 0x0100;
    EXPECT_EQ(init(&old), NPERR_INCOMPATIBLE_VERSION_ERROR);
    EXPECT_EQ(init(&m.Browser), NPERR_NO_ERROR);

    EXPECT_EQ(m.Funcs.newp(nullptr, nullptr, NP_EMBED, 0, nullptr, nullptr, nullptr),
              NPERR_INVALID_INSTANCE_ERROR);
    NPP_t npp{};
    NPWindow win{};
    EXPECT_EQ(m.Funcs.setwindow(&npp, nullptr), NPERR_GENERIC_ERROR);
    EXPECT_EQ(m.Funcs.setwindow(nullptr, &win), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(m.Funcs.setwindow(&npp, &win), NPERR_GENERIC_ERROR);
    EXPECT_EQ(m.Funcs.writeready(&npp, nullptr), 0x0FFFFFFF);
}

// Every format the feed decodes, in random writes and in one write, shows
// the pixels the outside decoders give.
TEST_F(Plugin, StreamsMatchOutsideDecoders) {
    const int w = 97, h = 61;
    std::string src = dir.File("src.ppm");
    MakePicture(src, w, h);
    struct Case {
        const char *file;
        std::string make;
        std::string oracle;
        int tolerance;
    } cases[] = {
        {"a.tif", "convert '" + src + "' -compress lzw", "convert '%s' ppm:-", 0},
        {"a.bmp", "convert '" + src + "'", "convert '%s' ppm:-", 0},
        {"a.pcx", "convert '" + src + "'", "convert '%s' ppm:-", 0},
        {"a.gif", "convert '" + src + "'", "convert '%s' ppm:-", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string f = dir.File(c.file);
        ASSERT_TRUE(pnm_oracle::Run(c.make + " '" + f + "'"));
        char cmd[1024];
        snprintf(cmd, sizeof cmd, c.oracle.c_str(), f.c_str());
        std::vector<uint8_t> expected = Oracle(dir, cmd);
        for (int chunk : {-7, 0, 1000}) {
            SCOPED_TRACE(chunk);
            std::vector<uint8_t> got = Show(f, {{"pwload", "true"}}, chunk, w, h);
            EXPECT_LE(MaxDiff(got, expected), c.tolerance);
        }
        // without progressive painting the window is painted once complete
        EXPECT_LE(MaxDiff(Show(f, {}, -3, w, h), expected), c.tolerance);
    }
}

int LastPaintBitCount(int *pw, int *ph, int *pBottom = nullptr) {
    int n = YxTestGdiLogCount(), bits = 0;
    for (int i = 0; i < n; ++i) {
        YxTestGdiLogEntry e{};
        if (YxTestGdiLogGet(i, &e) && e.nKind == YX_GDILOG_STRETCHDIBITS) {
            bits = e.biBitCount;
            // the union of the painted bands
            if (pw)
                *pw = std::max(*pw, e.xDest + e.wDest);
            if (ph)
                *ph = std::max(*ph, e.yDest + e.hDest);
            if (pBottom)
                *pBottom = std::max(*pBottom, e.yDest + e.hDest);
        }
    }
    return bits;
}

TEST_F(Plugin, ProgressivePaintingOnlyWithoutEffect) {
    std::string src = dir.File("p.ppm"), f = dir.File("p.bmp");
    MakePicture(src, 64, 48);
    ASSERT_TRUE(pnm_oracle::Run("convert '" + src + "' '" + f + "'"));
    std::vector<uint8_t> data = yxnphost::ReadFile(f);
    for (bool withEffect : {false, true}) {
        SCOPED_TRACE(withEffect);
        Attrs attrs = {{"pwload", "true"}};
        if (withEffect)
            attrs.push_back({"effect", "5"});
        yxnphost::Instance inst(&m, attrs, "Yorl/bmp", 64, 48);
        uint16_t type = 0;
        m.Funcs.newstream(&inst.Npp, nullptr, &inst.Stream, 0, &type);
        EXPECT_EQ(type, NP_ASFILE);
        YxTestGdiLogStart();
        inst.Feed(data, 0, data.size(), 500);
        int painted = LastPaintBitCount(nullptr, nullptr);
        YxTestGdiLogStop();
        EXPECT_EQ(painted != 0, !withEffect);
        m.Funcs.asfile(&inst.Npp, &inst.Stream, f.c_str());
        m.Funcs.destroystream(&inst.Npp, &inst.Stream, 0);
        // the effect sequence ends with the picture painted in full
        EXPECT_EQ(MaxDiff(inst.Read(64, 48), Oracle(dir, "convert '" + f + "' ppm:-")), 0);
    }
}

TEST_F(Plugin, AutoFitFollowsAspectRatio) {
    std::string src = dir.File("w.ppm"), f = dir.File("w.bmp");
    MakePicture(src, 100, 50);
    ASSERT_TRUE(pnm_oracle::Run("convert '" + src + "' '" + f + "'"));
    for (const char *name : {"autofit", "AUTOFIT"}) {
        SCOPED_TRACE(name);
        yxnphost::Instance inst(&m, {{name, "TRUE"}, {"pwload", "true"}}, "Yorl/bmp", 300, 200);
        YxTestGdiLogStart();
        inst.Stream_(yxnphost::ReadFile(f), 4096, nullptr, false);
        int dw = 0, dh = 0;
        LastPaintBitCount(&dw, nullptr, &dh);
        YxTestGdiLogStop();
        // the rows land in the client area reduced to 2:1
        EXPECT_EQ(dw, 300);
        EXPECT_EQ(dh, MulDiv(300, 50, 100));
        m.Funcs.asfile(&inst.Npp, &inst.Stream, f.c_str());
    }
}

TEST_F(Plugin, TrueColourOnPaletteScreenIsReducedOnce) {
    std::string src = dir.File("c.ppm"), f = dir.File("c.tga");
    MakePicture(src, 40, 30);
    ASSERT_TRUE(pnm_oracle::Run("convert '" + src + "' '" + f + "'"));
    YxTestSetScreen(8, 0, 0, nullptr, 0);
    yxnphost::Instance inst(&m, {}, "Yorl/tga", 40, 30);
    inst.Stream_(yxnphost::ReadFile(f), 0, f.c_str());
    YxTestGdiLogStart();
    InvalidateRect(inst.hWnd, nullptr, TRUE);
    YxTestPump();
    EXPECT_EQ(LastPaintBitCount(nullptr, nullptr), 8);
    YxTestGdiLogStop();
}

// Menu commands against netpbm.
TEST_F(Plugin, ImageCommandsMatchNetpbm) {
    const int w = 50, h = 30;
    std::string src = dir.File("m.ppm"), f = dir.File("m.bmp");
    MakePicture(src, w, h);
    ASSERT_TRUE(pnm_oracle::Run("convert '" + src + "' '" + f + "'"));
    struct Case {
        std::vector<int> commands;
        std::string oracle;
        int ow, oh;
    } cases[] = {
        {{250}, "pamflip -cw '" + src + "'", h, w},
        {{250, 250, 229}, "cat '" + src + "'", w, h},
        {{261}, "pnminvert '" + src + "'", w, h},
        {{253}, "pamflip -tb '" + src + "'", w, h},
        {{254}, "pamflip -lr '" + src + "'", w, h},
        {{252}, "pamflip -ccw '" + src + "'", h, w},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oracle);
        std::vector<uint8_t> got = Show(f, {}, 0, 60, 60, c.commands);
        std::vector<uint8_t> expected = Oracle(dir, c.oracle);
        std::vector<uint8_t> part;
        for (int y = 0; y < c.oh; ++y)
            part.insert(part.end(), got.begin() + (size_t)y * 60 * 3, got.begin() + ((size_t)y * 60 + c.ow) * 3);
        EXPECT_EQ(MaxDiff(part, expected), 0);
    }
}

TEST_F(Plugin, ZoomScalesTheDisplaySize) {
    std::string src = dir.File("z.ppm"), f = dir.File("z.bmp");
    MakePicture(src, 100, 80);
    ASSERT_TRUE(pnm_oracle::Run("convert '" + src + "' '" + f + "'"));
    struct Case {
        int id, w, h;
    } cases[] = {{232, 400, 320}, {239, 25, 20}, {230, 200, 160}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        yxnphost::Instance inst(&m, {}, "Yorl/bmp", 500, 400);
        inst.Stream_(yxnphost::ReadFile(f), 0, f.c_str());
        YxTestPump();
        YxTestGdiLogStart();
        inst.Command(c.id);
        int dw = 0, dh = 0;
        LastPaintBitCount(&dw, &dh);
        YxTestGdiLogStop();
        EXPECT_EQ(dw, c.w);
        EXPECT_EQ(dh, c.h);
    }
}

TEST_F(Plugin, UniqueColoursMatchImageMagick) {
    std::string src = dir.File("u.ppm"), f = dir.File("u.bmp");
    MakePicture(src, 31, 17);
    ASSERT_TRUE(pnm_oracle::Run("convert '" + src + "' '" + f + "'"));
    std::string count = Capture("identify -format %k '" + f + "'");
    YxTestUserLogClear();
    Show(f, {}, 0, 31, 17, {293});
    ASSERT_EQ(YxTestUserLogCount(), 1);
    YxTestUserLogEntry e{};
    ASSERT_TRUE(YxTestUserLogGet(0, &e));
    EXPECT_EQ(std::string(e.szText), "Bitmap contains " + count + " unique colors");
    EXPECT_EQ(std::string(e.szCaption), "");
}

// Instances ended in the middle of streams, streams restarted, and
// instances still alive at shutdown leave nothing behind.
TEST_F(Plugin, LifecycleLeavesNothingBehind) {
    std::string src = dir.File("l.ppm"), f = dir.File("l.tif");
    MakePicture(src, 120, 90);
    ASSERT_TRUE(pnm_oracle::Run("convert '" + src + "' -compress lzw '" + f + "'"));
    std::vector<uint8_t> data = yxnphost::ReadFile(f);
    YxLiveCounts before{}, after{};
    {
        // the engine's per-thread records are made by the first stream
        yxnphost::Instance warm(&m, {}, "Yorl/tif", 120, 90);
        warm.Stream_(data, 0, f.c_str());
    }
    YxTestLiveCounts(&before);
    {
        // destroyed half way
        yxnphost::Instance a(&m, {{"pwload", "true"}}, "Yorl/tif", 120, 90);
        uint16_t type = 0;
        m.Funcs.newstream(&a.Npp, nullptr, &a.Stream, 0, &type);
        a.Feed(data, 0, data.size() / 2, 777);
        a.Destroy();
    }
    {
        // a second stream while the first still feeds, then the whole file
        yxnphost::Instance b(&m, {{"pwload", "true"}}, "Yorl/tif", 120, 90);
        uint16_t type = 0;
        m.Funcs.newstream(&b.Npp, nullptr, &b.Stream, 0, &type);
        b.Feed(data, 0, data.size() / 3, 500);
        b.Stream_(data, 999, f.c_str());
        EXPECT_EQ(MaxDiff(b.Read(120, 90), Oracle(dir, "convert '" + f + "' ppm:-")), 0);
    }
    {
        // the browser shuts the module down with an instance alive
        yxnphost::Instance c(&m, {}, "Yorl/tif", 120, 90);
        uint16_t type = 0;
        m.Funcs.newstream(&c.Npp, nullptr, &c.Stream, 0, &type);
        c.Feed(data, 0, data.size() / 2, 300);
        m.Shutdown();
        c.bAlive = false;
    }
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nWindows, before.nWindows);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    EXPECT_EQ(after.nHandles, before.nHandles);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
}

} // namespace
