// The plug-in module driven by the host harness as a browser drives it.
#include <gtest/gtest.h>

#include <yx/yxkernel.h>

#include <climits>
#include <cstdlib>

#include "../src/attributes.h"
#include "plugin_fixture.h"

using npfix::Attrs;
using npfix::MaxDiff;
using npfix::Plugin;

namespace {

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
// the pixels the outside decoders give. ImageMagick here writes and reads a
// bottom-up TGA with its rows top row first; netpbm follows the image
// descriptor, as the engine does, so it is the TGA oracle. The JPEG decoder
// widens chroma by repeating samples, as djpeg -nosmooth does (its default
// smooth widening differs by up to ~120 at sharp colour edges); colour
// conversion after the integer transform leaves 2 per sample between the
// two, gray stays within 1.
TEST_F(Plugin, StreamsMatchOutsideDecoders) {
    const int w = 97, h = 61;
    std::string src = dir.File("src.ppm");
    npfix::MakePicture(src, w, h);
    const std::string magick = "convert '%s' ppm:-", djpeg = "djpeg -dct int -nosmooth -pnm '%s'";
    struct Case {
        const char *file;
        std::string make; // %s: the file made
        std::string oracle;
        int tolerance;
    } cases[] = {
        {"a.tif", "convert '" + src + "' -compress lzw '%s'", magick, 0},
        {"a.bmp", "convert '" + src + "' '%s'", magick, 0},
        {"a.pcx", "convert '" + src + "' '%s'", magick, 0},
        {"a.gif", "convert '" + src + "' '%s'", magick, 0},
        {"a.tga", "convert '" + src + "' '%s'", "tgatoppm '%s'", 0},
        {"n.tga", "pamtotga -rgb -norle '" + src + "' > '%s'", "tgatoppm '%s'", 0},
        {"rle.tga", "pamtotga -rgb '" + src + "' > '%s'", "tgatoppm '%s'", 0},
        {"a.jpg", "cjpeg -quality 90 '" + src + "' > '%s'", djpeg, 2},
        {"s.jpg", "cjpeg -quality 75 -sample 1x1 '" + src + "' > '%s'", djpeg, 2},
        {"g.jpg", "cjpeg -grayscale '" + src + "' > '%s'", djpeg, 1},
        // a PostScript page the size of the picture, drawn by the interpreter
        // from the file once the stream is complete, as gs draws it
        {"a.ps", "printf '%%%%!PS-Adobe-3.0\\n%%%%%%%%DocumentMedia: p 72.75 45.75 0 () ()\\n%%%%%%%%EndComments\\n"
                 "0 0 1 setrgbcolor 5 5 40 30 rectfill 1 0 0 setrgbcolor 30 20 30 20 rectfill showpage\\n' > '%s'",
         "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r96 -dTextAlphaBits=4 -dGraphicsAlphaBits=1 -dFIXEDMEDIA "
         "-dDEVICEWIDTHPOINTS=72.75 -dDEVICEHEIGHTPOINTS=45.75 -sOutputFile=- '%s'", 0},
        {"a.pdf", "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -dDEVICEWIDTHPOINTS=72.75 -dDEVICEHEIGHTPOINTS=45.75 "
                  "-dFIXEDMEDIA -sOutputFile='%s' " + dir.File("a.ps"),
         "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r96 -dTextAlphaBits=4 -dGraphicsAlphaBits=1 -sOutputFile=- '%s'",
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string f = dir.File(c.file);
        char cmd[2048];
        snprintf(cmd, sizeof cmd, c.make.c_str(), f.c_str());
        ASSERT_TRUE(Run(cmd));
        snprintf(cmd, sizeof cmd, c.oracle.c_str(), f.c_str());
        std::vector<uint8_t> expected = Oracle(cmd);
        for (int chunk : {-7, 0, 1000}) {
            SCOPED_TRACE(chunk);
            std::vector<uint8_t> got = Show(f, {{"pwload", "true"}}, chunk, w, h);
            EXPECT_LE(MaxDiff(got, expected), c.tolerance);
        }
        // without progressive painting the window is painted once complete
        EXPECT_LE(MaxDiff(Show(f, {}, -3, w, h), expected), c.tolerance);
    }
}

// A stream that no plug-in reads leaves no blank window behind in silence:
// the plug-in says that it does not show the type.
TEST_F(Plugin, StreamsOfTypesNotShownSaySo) {
    const std::string f = dir.File("notes.txt");
    ASSERT_TRUE(Run("printf 'plain text, not a picture of any kind the plug-ins read\\n%.0s' 1 2 3 4 > '" + f + "'"));
    YxTestUserLogClear();
    Show(f, {}, 0, 40, 30);
    bool said = false;
    for (int i = 0; i < YxTestUserLogCount(); ++i) {
        YxTestUserLogEntry e{};
        if (YxTestUserLogGet(i, &e) && e.nKind == YX_USERLOG_MESSAGEBOX)
            said = said || std::string(e.szText).find("not shown") != std::string::npos;
    }
    EXPECT_TRUE(said);
    YxTestUserLogClear();
}

// With progressive painting the window after the stream shows what the
// display library paints of the file loaded whole: CMP (which no outside
// tool reads) and a bottom-up BMP among them.
TEST_F(Plugin, WindowEqualsPaintOfTheWholeFileLoad) {
    const int w = 83, h = 57;
    std::string src = dir.File("w.ppm");
    npfix::MakePicture(src, w, h);
    struct_YORL_Bitmap pic{};
    ASSERT_EQ(Y_LoadFile(src.c_str(), &pic, 24, ORDER_BGR, 3, nullptr, nullptr, nullptr, nullptr), 1);
    const struct {
        const char *name;
        int format, bits, quality;
    } cases[] = {{"w.cmp", FILE_CMP, 24, 80}, {"y.cmp", FILE_YORL, 24, -1}, {"w.bmp", FILE_BMP, 24, 0},
                 {"w.tif", FILE_TIFLZW, 24, 0}, {"w8.bmp", FILE_BMP, 8, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string f = dir.File(c.name);
        ASSERT_EQ(Y_SaveFile(f.c_str(), &pic, c.format, c.bits, c.quality, 2, nullptr, nullptr, nullptr), 1);
        struct_YORL_Bitmap whole{};
        ASSERT_EQ(Y_LoadFile(f.c_str(), &whole, 0, ORDER_BGR, 3, nullptr, nullptr, nullptr, nullptr), 1);
        std::vector<uint8_t> expected = npfix::PaintToMemory(&whole, w, h);
        Y_FreeBitmap(&whole);
        EXPECT_EQ(MaxDiff(Show(f, {{"pwload", "true"}}, -11, w, h), expected), 0);
    }
    Y_FreeBitmap(&pic);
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
    npfix::MakePicture(src, 64, 48);
    ASSERT_TRUE(Run("convert '" + src + "' '" + f + "'"));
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
        EXPECT_EQ(MaxDiff(inst.Read(64, 48), Oracle("convert '" + f + "' ppm:-")), 0);
    }
}

TEST_F(Plugin, AutoFitFollowsAspectRatio) {
    std::string src = dir.File("w.ppm"), f = dir.File("w.bmp");
    npfix::MakePicture(src, 100, 50);
    ASSERT_TRUE(Run("convert '" + src + "' '" + f + "'"));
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
    npfix::MakePicture(src, 40, 30);
    ASSERT_TRUE(Run("convert '" + src + "' '" + f + "'"));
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
    npfix::MakePicture(src, w, h);
    ASSERT_TRUE(Run("convert '" + src + "' '" + f + "'"));
    struct Case {
        std::vector<int> commands;
        std::string oracle;
        int ow, oh;
    } cases[] = {
        {{250}, "pamflip -cw '" + src + "'", h, w},
        {{250, 250, 229}, "cat '" + src + "'", w, h},
        {{261, 254, 229}, "cat '" + src + "'", w, h},
        {{229}, "cat '" + src + "'", w, h},
        {{261}, "pnminvert '" + src + "'", w, h},
        {{253}, "pamflip -tb '" + src + "'", w, h},
        {{254}, "pamflip -lr '" + src + "'", w, h},
        {{252}, "pamflip -ccw '" + src + "'", h, w},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oracle);
        std::vector<uint8_t> got = Show(f, {}, 0, 60, 60, c.commands);
        std::vector<uint8_t> expected = Oracle(c.oracle);
        std::vector<uint8_t> part;
        for (int y = 0; y < c.oh; ++y)
            part.insert(part.end(), got.begin() + (size_t)y * 60 * 3, got.begin() + ((size_t)y * 60 + c.ow) * 3);
        EXPECT_EQ(MaxDiff(part, expected), 0);
    }
}

// A 640 x 480 picture in a 480 x 640 window needs a horizontal bar; turned
// a quarter it fits, so both bars go and the whole window shows the turned
// picture. Zoomed after the turn, the bars and the pixels follow the turn.
TEST_F(Plugin, QuarterTurnLaysTheWindowOutAgain) {
    const int w = 640, h = 480;
    std::string src = dir.File("t.ppm"), f = dir.File("t.bmp");
    npfix::MakePicture(src, w, h);
    ASSERT_TRUE(Run("convert '" + src + "' '" + f + "'"));
    auto ranges = [](HWND hw) {
        int a = 0, b = 0, c = 0, d = 0;
        GetScrollRange(hw, SB_HORZ, &a, &b);
        GetScrollRange(hw, SB_VERT, &c, &d);
        return std::vector<int>{a, b, c, d};
    };
    yxnphost::Instance inst(&m, {}, "Yorl/bmp", h, w);
    inst.Stream_(yxnphost::ReadFile(f), 0, f.c_str());
    YxTestPump();
    EXPECT_EQ(ranges(inst.hWnd), (std::vector<int>{0, 143, 0, 0}));
    const int bar = GetSystemMetrics(SM_CYHSCROLL);
    struct Step {
        int id;
        std::vector<int> ranges;
        int cw, ch, ow; // client size, width of the oracle's picture
        std::string oracle;
    } steps[] = {
        {250, {0, 0, 0, 0}, h, w, h, "pamflip -cw '" + src + "'"},
        {252, {0, 143, 0, 0}, h, w - bar, w, "cat '" + src + "'"},
        {250, {0, 0, 0, 0}, h, w, h, "pamflip -cw '" + src + "'"},
        {230, {0, 2 * h - (h + 16) - 1, 0, 2 * w - (w - 16) - 1}, h - 16, w - bar, 2 * h,
         "pamflip -cw '" + src + "' | pamenlarge 2"},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.oracle);
        inst.Command(st.id);
        EXPECT_EQ(ranges(inst.hWnd), st.ranges);
        int cw = 0, ch = 0;
        std::vector<uint8_t> got = inst.ReadClient(&cw, &ch);
        ASSERT_EQ(cw, st.cw);
        ASSERT_EQ(ch, st.ch);
        // the picture's part of the client area
        const std::vector<uint8_t> expected = Oracle(st.oracle);
        const int oh = (int)(expected.size() / ((size_t)st.ow * 3)), sw = std::min(cw, st.ow), sh = std::min(ch, oh);
        ASSERT_GT(sh, 0);
        EXPECT_EQ(MaxDiff(npfix::Crop(got, cw, 0, 0, sw, sh), npfix::Crop(expected, st.ow, 0, 0, sw, sh)), 0);
    }
}

TEST_F(Plugin, ZoomScalesTheDisplaySize) {
    std::string src = dir.File("z.ppm"), f = dir.File("z.bmp");
    npfix::MakePicture(src, 100, 80);
    ASSERT_TRUE(Run("convert '" + src + "' '" + f + "'"));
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
    npfix::MakePicture(src, 31, 17);
    ASSERT_TRUE(Run("convert '" + src + "' '" + f + "'"));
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
    npfix::MakePicture(src, 120, 90);
    ASSERT_TRUE(Run("convert '" + src + "' -compress lzw '" + f + "'"));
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
        EXPECT_EQ(MaxDiff(b.Read(120, 90), Oracle("convert '" + f + "' ppm:-")), 0);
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
