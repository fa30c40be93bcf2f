// yxview as a person uses it, on an Xvfb of the test's own: keys and typing
// by xdotool, the screen read back by xwd, the pictures decoded by
// ImageMagick.
#include "command_line_util.h"

#include <yxplat_xvfb.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using cltest::ReadText;
using cltest::Sh;

// The frame's metrics: a sizing border of 4 and a caption of 19.
constexpr int kBorder = 4, kCaption = 19;

class Viewer : public testing::Test {
protected:
    void SetUp() override {
        // a missing tool fails the test: scripts/setup installs all three
        ASSERT_TRUE(yxtest::HaveProgram("xdotool") && yxtest::HaveProgram("xwd") && x.Start())
            << "no Xvfb, xdotool or xwd here";
        char t[] = "/tmp/yxviewtestXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
    }
    void TearDown() override {
        Stop();
        x.Stop();
        if (!dir.empty()) Sh("rm -rf '" + dir + "'");
    }
    std::string File(const std::string &name) const { return dir + "/" + name; }
    void Make(const std::string &cmd) {
        int rc = 0;
        const std::string out = Sh("(" + cmd + ") 2>&1", &rc);
        ASSERT_EQ(rc, 0) << cmd << "\n" << out;
    }
    void Run(const std::vector<std::string> &files) {
        std::vector<std::string> args{YXVIEW};
        args.insert(args.end(), files.begin(), files.end());
        ASSERT_TRUE(viewer.Start(x, args, {"HOME=" + dir, "PATH=/usr/bin:/bin"}, File("out.txt"), File("err.txt")));
    }
    // Waits for the viewer to end by itself; its exit status, -1 on a signal or time-out.
    int Wait(int ms) { return viewer.Wait(ms); }
    void Stop() { viewer.Stop(); }
    bool Said(const std::string &what, int ms) {
        return yxtest::WaitFor([&] { return ReadText(File("out.txt")).find(what) != std::string::npos; }, [] {}, ms);
    }
    // The client area's top-left on the screen, from the X window of that title.
    bool ClientAt(const std::string &title, int *cx, int *cy) {
        std::string id = x.Tool("search --name '^" + title + "'");
        if (id.empty()) return false;
        id = id.substr(0, id.find('\n'));
        const std::string geo = x.Tool("getwindowgeometry --shell " + id);
        const size_t px = geo.find("X="), py = geo.find("Y=");
        if (px == std::string::npos || py == std::string::npos) return false;
        *cx = atoi(geo.c_str() + px + 2) + kBorder;
        *cy = atoi(geo.c_str() + py + 2) + kBorder + kCaption;
        return true;
    }
    // The screen at (cx, cy) shows the file's pixels at 1:1 (as ImageMagick decodes it).
    bool ShowsAt(const std::string &file, int cx, int cy, std::string *why) {
        // decoded once: the waits ask again and again
        auto known = decoded.find(file);
        if (known == decoded.end()) {
            const std::string dims = Sh("identify -format '%w %h' '" + file + "'");
            Decoded d;
            if (sscanf(dims.c_str(), "%d %d", &d.w, &d.h) != 2) return false;
            d.rgb = Sh("convert '" + file + "' -depth 8 rgb:-");
            known = decoded.emplace(file, std::move(d)).first;
        }
        const int w = known->second.w, h = known->second.h;
        const std::string &want = known->second.rgb;
        std::vector<uint8_t> screen;
        if (want.size() != static_cast<size_t>(w) * h * 3 || !x.ReadScreen(screen)) return false;
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w; ++i) {
                const uint8_t *s = &screen[(static_cast<size_t>(cy + y) * yxtest::Xvfb::kWidth + cx + i) * 3];
                if (memcmp(s, want.data() + (static_cast<size_t>(y) * w + i) * 3, 3) != 0) {
                    *why = "differs at " + std::to_string(i) + "," + std::to_string(y);
                    return false;
                }
            }
        return true;
    }
    uint32_t PixelAt(const std::vector<uint8_t> &screen, int px, int py) {
        const uint8_t *s = &screen[(static_cast<size_t>(py) * yxtest::Xvfb::kWidth + px) * 3];
        return (uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2];
    }

    yxtest::Xvfb x;
    std::string dir;
    yxtest::Program viewer;
    struct Decoded {
        int w = 0, h = 0;
        std::string rgb;
    };
    std::map<std::string, Decoded> decoded;
};

TEST_F(Viewer, FileOpenDialogLoadsTheTypedNameAndEscapeCancels) {
    Make("convert -size 64x48 plasma:fractal -seed 5 -depth 8 '" + File("first.ppm") + "'");
    Make("convert -size 180x120 plasma:fractal -seed 9 -depth 8 -type TrueColor '" + File("second.bmp") + "'");
    Run({File("first.ppm")});
    ASSERT_TRUE(Said("showing " + File("first.ppm"), 5000)) << ReadText(File("err.txt"));
    int cx = 0, cy = 0;
    std::string why;
    ASSERT_TRUE(yxtest::WaitFor([&] { return ClientAt("yxview - first.ppm", &cx, &cy) && ShowsAt(File("first.ppm"), cx, cy, &why); },
                                [] {}, 5000)) << why;

    // O opens the dialog; Escape ends it without a file
    std::vector<uint8_t> before, now;
    ASSERT_TRUE(x.ReadScreen(before));
    x.Tool("key o");
    EXPECT_TRUE(yxtest::WaitFor([&] { return x.ReadScreen(now) && now != before; }, [] {}, 5000)) << "no dialog shown";
    x.Tool("key Escape");
    EXPECT_TRUE(Said("open cancelled (-150)", 5000)) << ReadText(File("out.txt"));

    // a name typed and Enter: that file, at 1:1 from the window's top-left
    ASSERT_TRUE(x.ReadScreen(before));
    x.Tool("key o");
    // type only once the dialog shows, or a loaded machine loses the keys
    EXPECT_TRUE(yxtest::WaitFor([&] { return x.ReadScreen(now) && now != before; }, [] {}, 5000)) << "no dialog shown";
    usleep(100000);
    x.Tool("type --delay 10 second.bmp");
    x.Tool("key Return");
    ASSERT_TRUE(Said("showing " + File("second.bmp") + " (180 x 120)", 5000)) << ReadText(File("out.txt"));
    EXPECT_TRUE(yxtest::WaitFor([&] { return ClientAt("yxview - second.bmp", &cx, &cy) && ShowsAt(File("second.bmp"), cx, cy, &why); },
                                [] {}, 5000)) << why;

    // P shows the pan window; Q quits
    x.Tool("key p");
    EXPECT_TRUE(yxtest::WaitFor([&] { return !x.Tool("search --name '^Pan$'").empty(); }, [] {}, 5000));
    x.Tool("key q");
    EXPECT_EQ(Wait(5000), 0);
}

// A picture larger than the screen: the pan window's rectangle dragged moves
// the view, whose pixels are then the picture's at the new place, at 1:1.
TEST_F(Viewer, PanWindowDragScrollsThePicture) {
    const int pw = 1600, ph = 1200;
    Make("convert -size 1600x1200 plasma:fractal -seed 3 -depth 8 '" + File("big.ppm") + "'");
    const std::string pic = Sh("convert '" + File("big.ppm") + "' -depth 8 rgb:-");
    ASSERT_EQ(pic.size(), static_cast<size_t>(pw) * ph * 3);
    Run({File("big.ppm")});
    ASSERT_TRUE(Said("showing", 5000)) << ReadText(File("err.txt"));
    int cx = 0, cy = 0;
    ASSERT_TRUE(yxtest::WaitFor([&] { return ClientAt("yxview - big.ppm", &cx, &cy); }, [] {}, 5000));
    // where a 120 x 90 patch of the view's top-left lies in the picture
    auto offset = [&](int *ox, int *oy) {
        std::vector<uint8_t> s;
        if (!x.ReadScreen(s)) return false;
        auto at = [&](int i, int j) { return &s[(static_cast<size_t>(cy + j) * yxtest::Xvfb::kWidth + cx + i) * 3]; };
        for (int y = 0; y + 90 <= ph; ++y)
            for (int xx = 0; xx + 120 <= pw; ++xx) {
                bool same = true;
                for (int j = 0; j < 90 && same; j += (j < 2 ? 1 : 11))
                    same = memcmp(at(0, j), pic.data() + (static_cast<size_t>(y + j) * pw + xx) * 3, 120 * 3) == 0;
                if (same) {
                    *ox = xx, *oy = y;
                    return true;
                }
            }
        return false;
    };
    int ox = -1, oy = -1;
    ASSERT_TRUE(yxtest::WaitFor([&] { return offset(&ox, &oy) && ox == 0 && oy == 0; }, [] {}, 5000)) << ox << "," << oy;
    x.Tool("key p");
    std::string pan;
    ASSERT_TRUE(yxtest::WaitFor([&] { return !(pan = x.Tool("search --name '^Pan$'")).empty(); }, [] {}, 5000));
    pan = pan.substr(0, pan.find('\n'));
    const std::string geo = x.Tool("getwindowgeometry --shell " + pan);
    const int px = atoi(geo.c_str() + geo.find("X=") + 2), py = atoi(geo.c_str() + geo.find("Y=") + 2);
    usleep(300000);
    // the rectangle's middle dragged from the thumbnail's top-left towards its bottom-right
    x.Tool("mousemove " + std::to_string(px + 40) + " " + std::to_string(py + 45) + " mousedown 1 mousemove " +
           std::to_string(px + 100) + " " + std::to_string(py + 90) + " mousemove " + std::to_string(px + 160) + " " +
           std::to_string(py + 135) + " mouseup 1");
    EXPECT_TRUE(yxtest::WaitFor([&] { return offset(&ox, &oy) && ox > 0 && oy > 0; }, [] {}, 5000)) << ox << "," << oy;
    x.Tool("key q");
    EXPECT_EQ(Wait(5000), 0);
}

// M and the left button held: the glass shows the picture three times larger
// around the pointer (blocks of 3 x 3 alike); let go, the picture is back.
TEST_F(Viewer, MagnifierShowsThePictureLargerWhileTheButtonIsHeld) {
    Make("convert -size 300x220 xc: -fx 'rand()' -depth 8 -type TrueColor '" + File("noise.bmp") + "'");
    Run({File("noise.bmp")});
    ASSERT_TRUE(Said("showing", 5000)) << ReadText(File("err.txt"));
    int cx = 0, cy = 0;
    std::string why;
    ASSERT_TRUE(yxtest::WaitFor([&] { return ClientAt("yxview - noise.bmp", &cx, &cy) && ShowsAt(File("noise.bmp"), cx, cy, &why); },
                                [] {}, 5000)) << why;
    // blocks of 3 x 3 of one colour in the 60 x 60 around (mx, my)
    auto blocks = [&](int mx, int my) {
        std::vector<uint8_t> s;
        if (!x.ReadScreen(s)) return -1;
        int alike = 0;
        for (int by = my - 30; by < my + 30; by += 3)
            for (int bx = mx - 30; bx < mx + 30; bx += 3) {
                const uint32_t c = PixelAt(s, bx, by);
                bool same = true;
                for (int j = 0; j < 3 && same; ++j)
                    for (int i = 0; i < 3 && same; ++i) same = PixelAt(s, bx + i, by + j) == c;
                alike += same;
            }
        return alike;
    };
    const int mx = cx + 150, my = cy + 110;
    x.Tool("key m");
    usleep(200000);
    x.Tool("mousemove " + std::to_string(mx) + " " + std::to_string(my) + " mousedown 1");
    // with the 3 x 3 grid aligned or not, most blocks of a magnified picture are alike at some phase
    int best = 0;
    EXPECT_TRUE(yxtest::WaitFor([&] {
        best = 0;
        for (int p = 0; p < 9; ++p) best = std::max(best, blocks(mx + p % 3, my + p / 3));
        return best >= 300;
    }, [] {}, 5000)) << best << " of 400 blocks alike";
    x.Tool("mouseup 1");
    EXPECT_TRUE(yxtest::WaitFor([&] { return ShowsAt(File("noise.bmp"), cx, cy, &why); }, [] {}, 5000)) << why;
    x.Tool("key Escape");
    EXPECT_EQ(Wait(5000), 0);
}

// Frames of a GIF made by ImageMagick show in order, each after at least its delay.
TEST_F(Viewer, AnimationFramesShowInOrderAfterTheirDelays) {
    Make("convert -delay 20 -size 80x60 xc:red xc:lime xc:blue xc:yellow -loop 0 '" + File("anim.gif") + "'");
    Run({File("anim.gif")});
    ASSERT_TRUE(Said("showing " + File("anim.gif"), 5000)) << ReadText(File("err.txt"));
    int cx = 0, cy = 0;
    ASSERT_TRUE(yxtest::WaitFor([&] { return ClientAt("yxview - anim.gif", &cx, &cy); }, [] {}, 5000));
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    std::vector<std::pair<int, uint64_t>> seen; // frame, when first seen
    uint64_t worstGap = 0, last = yxtest::NowMs();
    std::vector<uint8_t> screen;
    for (uint64_t until = yxtest::NowMs() + 3000; yxtest::NowMs() < until && seen.size() < 7;) {
        if (!x.ReadScreen(screen)) break;
        const uint64_t t = yxtest::NowMs();
        worstGap = std::max(worstGap, t - last);
        last = t;
        const uint32_t c = PixelAt(screen, cx + 40, cy + 30);
        for (int i = 0; i < 4; ++i)
            if (c == colours[i] && (seen.empty() || seen.back().first != i)) seen.emplace_back(i, t);
    }
    ASSERT_GE(seen.size(), 5u);
    for (size_t i = 1; i < seen.size(); ++i) {
        const int step = (seen[i].first - seen[i - 1].first + 4) % 4;
        // reads further apart than a frame's delay (a loaded machine) can miss a frame
        if (worstGap < 200)
            EXPECT_EQ(step, 1) << "frame order";
        // a sample late by up to the longest gap between screen reads
        EXPECT_GE(seen[i].second - seen[i - 1].second + worstGap, 200u * step) << "frame " << seen[i].first << " early";
    }
}

// The X server going away ends presenting with a message, and the viewer's
// loop with it: no crash.
TEST_F(Viewer, LostDisplayEndsWithAMessage) {
    Make("convert -size 40x30 xc:gray '" + File("gray.ppm") + "'");
    Run({File("gray.ppm")});
    ASSERT_TRUE(Said("showing", 5000)) << ReadText(File("err.txt"));
    usleep(200000);
    kill(x.Pid(), SIGKILL);
    EXPECT_EQ(Wait(5000), 0);
    EXPECT_NE(ReadText(File("err.txt")).find("yxplatform: the X connection was closed"), std::string::npos)
        << ReadText(File("err.txt"));
}

} // namespace
