// The demo as a person uses it, on an Xvfb of the test's own: the menus
// clicked and walked with the keys, a frame larger than the panel with its
// scroll bars; input by xdotool, the screen read back by xwd. And the
// headless screenshot of a --script run, against dcm2pnm.
#include <yxplat_xvfb.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using yxtest::Output;

// The main window's frame as the platform draws it (a single border of 3,
// a caption of 18, a bar of 20) and the stock face of the bar (8 pixels a
// character, 6 on each side of a caption).
constexpr int kBorder = 3, kCaption = 18, kBar = 20, kCharWidth = 8, kBarPad = 6;
// a popup: a border of 1, items of 20 and separators of 8
constexpr int kItem = 20, kSeparator = 8;

// The demo's files (made by its script with pydicom) copied into dir; the
// script runs once a program, its start-up the larger part of a test's time.
// Its exit status, or the copy's.
int DemoFiles(const std::string &dir) {
  static std::string made;
  static int status = -1;
  if (made.empty()) {
    char t[] = "/tmp/yxdemofilesXXXXXX";
    if (!mkdtemp(t)) return -1;
    made = t;
    std::printf("%s", Output("/usr/bin/python3 " YX_DEMO_FILES_PY " '" + made + "' 2>&1", &status).c_str());
    std::atexit([] { Output("rm -rf '" + made + "'"); });
  }
  if (status != 0) return status;
  int rc = 0;
  Output("cp -a '" + made + "/.' '" + dir + "/'", &rc);
  return rc;
}

struct Rgb {
  std::vector<uint8_t> px;
  uint32_t At(int x, int y) const {
    const uint8_t *p = &px[(static_cast<size_t>(y) * yxtest::Xvfb::kWidth + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
};

class Desktop : public testing::Test {
 protected:
  void SetUp() override {
    // the tools are the test's: missing ones fail it
    for (const char *tool : {"xdotool", "xwd", "convert", "dcm2pnm", "pnmtoplainpnm"})
      ASSERT_TRUE(yxtest::HaveProgram(tool)) << tool << " is missing (scripts/setup installs it)";
    char t[] = "/tmp/yxdemodesktopXXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir = t;
    ASSERT_EQ(DemoFiles(dir), 0);
  }
  void TearDown() override {
    Stop();
    x.Stop();
    if (!dir.empty()) Output("rm -rf '" + dir + "'");
  }
  std::string File(const std::string &name) const { return dir + "/" + name; }
  // The demo on the test's display, over a file (no locale, no home of the
  // person running the tests).
  void Run(const std::string &file) {
    ASSERT_TRUE(x.Start()) << "Xvfb would not start";
    ASSERT_TRUE(demo.Start(x, {DICOMDEMO, file}, {"YX_PRESENT=x11", "HOME=" + dir, "PATH=/usr/bin:/bin", "LC_ALL=C"},
                           File("out.txt"), File("err.txt")));
    // the main window, once it shows its bar: where it is
    const std::string title = "Yorvex DICOM Demo - " + file;
    ASSERT_TRUE(yxtest::WaitFor([&] { return Place(title); }, [] {}, 15000)) << Errors();
  }
  void Stop() { demo.Stop(); }
  std::string Errors() const {
    std::ifstream f(File("err.txt"));
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool Place(const std::string &title) {
    std::string id = x.Tool("search --name '^" + title + "$'");
    if (id.empty()) return false;
    id = id.substr(0, id.find('\n'));
    const std::string geo = x.Tool("getwindowgeometry --shell " + id);
    const size_t px = geo.find("X="), py = geo.find("Y=");
    if (px == std::string::npos || py == std::string::npos) return false;
    left = atoi(geo.c_str() + px + 2), top = atoi(geo.c_str() + py + 2);
    barTop = top + kBorder + kCaption;
    clientX = left + kBorder, clientY = barTop + kBar;
    Rgb s;
    return Screen(s) && s.At(clientX + 1, barTop + 1) == s.At(clientX + 1, barTop + kBar - 2);
  }
  bool Screen(Rgb &s) const { return x.ReadScreen(s.px); }
  void Tool(const std::string &args) {
    x.Tool(args);
    usleep(50000);
  }
  // The bar item of a caption: its left edge and its width.
  std::pair<int, int> BarItem(const std::string &caption) const {
    static const char *const bar[] = {"File", "View", "Tables", "Options", "DataSet", "Image", "Processing", "Help"};
    int at = clientX;
    for (const char *c : bar) {
      const int w = static_cast<int>(strlen(c)) * kCharWidth + 2 * kBarPad;
      if (caption == c) return {at, w};
      at += w;
    }
    return {-1, 0};
  }
  // A popup open at (px, py) on the screen: the height of the border that
  // runs down its left edge, and the rows of its items that show text.
  static int PopupHeight(const Rgb &s, int px, int py) {
    const uint32_t edge = s.At(px, py);
    if (edge == s.At(px + 3, py + 3) || edge != s.At(px + 5, py)) return 0;  // no top edge there
    int h = 1;
    while (py + h < yxtest::Xvfb::kHeight && s.At(px, py + h) == edge) ++h;
    // the bottom edge closes it
    return s.At(px + 5, py + h - 1) == edge && s.At(px + 5, py + h - 2) != edge ? h : 0;
  }
  static int InkedRows(const Rgb &s, int px, int py, int width, const std::vector<char> &rows) {
    const uint32_t face = s.At(px + 2, py + 2);
    int inked = 0, y = py + 1;
    for (char r : rows) {
      const int h = r == '-' ? kSeparator : kItem;
      bool ink = false;
      for (int yy = y + 2; yy < y + h - 2 && !ink; ++yy)
        for (int xx = px + 18; xx < px + width - 4 && !ink; ++xx) ink = s.At(xx, yy) != face;
      if (r != '-' && ink) ++inked;
      y += h;
    }
    return inked;
  }
  static int Height(const std::vector<char> &rows) {
    int h = 2;
    for (char r : rows) h += r == '-' ? kSeparator : kItem;
    return h;
  }
  // Waits for a popup of these rows ('i' an item, '-' a separator) at (px,
  // py), every item with its caption.
  bool Opens(int px, int py, const std::vector<char> &rows, std::string *why) {
    Rgb s;
    int h = 0, inked = 0;
    const int want = static_cast<int>(std::count(rows.begin(), rows.end(), 'i'));
    const bool ok = yxtest::WaitFor(
        [&] {
          if (!Screen(s)) return false;
          h = PopupHeight(s, px, py);
          inked = h ? InkedRows(s, px, py, 60, rows) : 0;
          return h == Height(rows) && inked == want;
        },
        [] {}, 5000);
    *why = "popup at " + std::to_string(px) + "," + std::to_string(py) + ": height " + std::to_string(h) + " (want " +
           std::to_string(Height(rows)) + "), " + std::to_string(inked) + " of " + std::to_string(want) + " items with text";
    return ok;
  }
  // The popup's right edge on the screen (the border column left of px + w).
  static int PopupRight(const Rgb &s, int px, int py) {
    const uint32_t edge = s.At(px, py);
    int xr = px + 1;
    while (xr < yxtest::Xvfb::kWidth && s.At(xr, py) == edge) ++xr;
    return xr;
  }
  // Opens the low-level tree from the keyboard and selects its last node,
  // the pixel data.
  void SelectPixelData() {
    Tool("mousemove " + std::to_string(clientX + 100) + " " + std::to_string(clientY + 300));
    Tool("key alt+v");
    Tool("key Down Return");
    usleep(300000);
    Tool("key End");
  }

  yxtest::Xvfb x;
  std::string dir;
  yxtest::Program demo;
  int left = 0, top = 0, barTop = 0, clientX = 0, clientY = 0;
};

// Every top-level menu and every submenu, clicked, after a multi-frame file
// is opened and its pixel data selected (which shows the Image and
// Processing menus); the arrows walk along the bar and back.
TEST_F(Desktop, EveryMenuAndSubmenuOpensWhenClicked) {
  Run(File("frames10.dcm"));
  SelectPixelData();
  const std::pair<int, int> image = BarItem("Image");
  // the Image and Processing menus show on the bar once the frames do
  Rgb s;
  ASSERT_TRUE(yxtest::WaitFor(
      [&] {
        if (!Screen(s)) return false;
        const uint32_t face = s.At(image.first + 1, barTop + 1);
        for (int xx = image.first + kBarPad; xx < image.first + image.second - kBarPad; ++xx)
          for (int yy = barTop + 4; yy < barTop + kBar - 4; ++yy)
            if (s.At(xx, yy) != face) return true;
        return false;
      },
      [] {}, 10000))
      << "no Image menu on the bar";
  // the visible items of each menu in this state: 'i' an item, '-' a
  // separator (the low-level tree, an element selected, ten frames at the
  // first, 8-bit grey: no window level)
  const struct Menu {
    const char *caption;
    std::string rows;
  } menus[] = {
      {"File", "iii-i"},
      {"View", "ii"},
      {"Tables", "iiii"},
      {"Options", "ii-i"},
      {"DataSet", "i-ii-i"},
      {"Image", "iiii-ii-ii-i"},
      {"Processing", "iiii-iiii-iiii-iiiii-iii-ii"},
      {"Help", "ii"},
  };
  for (const Menu &m : menus) {
    SCOPED_TRACE(m.caption);
    const std::pair<int, int> item = BarItem(m.caption);
    Tool("mousemove " + std::to_string(item.first + item.second / 2) + " " + std::to_string(barTop + kBar / 2) + " click 1");
    std::string why;
    const std::vector<char> rows(m.rows.begin(), m.rows.end());
    EXPECT_TRUE(Opens(item.first, barTop + kBar, rows, &why)) << why;
    Tool("key Escape");
  }

  // the submenus of the Image menu: a click on each opens it beside its item
  const int popupTop = barTop + kBar;
  for (const int k : {2, 3}) {  // Zoom In, Zoom Out
    SCOPED_TRACE(k);
    Tool("mousemove " + std::to_string(image.first + image.second / 2) + " " + std::to_string(barTop + kBar / 2) +
         " click 1");
    std::string why;
    const std::vector<char> rows{'i', 'i', 'i', 'i', '-', 'i', 'i', '-', 'i', 'i', '-', 'i'};
    ASSERT_TRUE(Opens(image.first, popupTop, rows, &why)) << why;
    ASSERT_TRUE(Screen(s));
    const int right = PopupRight(s, image.first, popupTop);
    // beside the popup, its top level with the item's
    const int itemY = popupTop + k * kItem;
    Tool("mousemove " + std::to_string(image.first + 30) + " " + std::to_string(itemY + 1 + kItem / 2) + " click 1");
    EXPECT_TRUE(Opens(right - 2, itemY, {'i', 'i'}, &why)) << why;
    Tool("key Escape");
    Tool("key Escape");
  }

  // Right walks from the Image menu to the Processing one, Left back; the
  // keyboard opens the Image menu by its access key (the pointer away from
  // every menu, or it would choose an item too)
  Tool("mousemove 1200 780");
  Tool("key alt+i");
  std::string why;
  EXPECT_TRUE(Opens(image.first, popupTop, {'i', 'i', 'i', 'i', '-', 'i', 'i', '-', 'i', 'i', '-', 'i'}, &why)) << why;
  Tool("key Right");
  const std::pair<int, int> processing = BarItem("Processing");
  const std::string p = "iiii-iiii-iiii-iiiii-iii-ii";
  EXPECT_TRUE(Opens(processing.first, popupTop, std::vector<char>(p.begin(), p.end()), &why)) << why;
  Tool("key Left");
  EXPECT_TRUE(Opens(image.first, popupTop, {'i', 'i', 'i', 'i', '-', 'i', 'i', '-', 'i', 'i', '-', 'i'}, &why)) << why;
  // Down to Zoom In and Right: its submenu; Escape closes it only
  Tool("key Down Down Down Right");
  ASSERT_TRUE(Screen(s));
  const int right = PopupRight(s, image.first, popupTop);
  EXPECT_TRUE(Opens(right - 2, popupTop + 2 * kItem, {'i', 'i'}, &why)) << why;
  Tool("key Escape Escape");
  EXPECT_TRUE(demo.Running()) << "the demo still runs: " << Errors();
}

// A frame of 1024 x 1024 at normal size: its top left in the panel, and
// after a page down with the scroll bar the part below.
TEST_F(Desktop, AFrameLargerThanThePanelShowsWithScrollBars) {
  Run(File("large1024.dcm"));
  SelectPixelData();
  // dcm2pnm's picture
  int rc = 0;
  Output("dcm2pnm --write-raw-pnm '" + File("large1024.dcm") + "' '" + File("large.pgm") + "'", &rc);
  ASSERT_EQ(rc, 0);
  const std::string pic = Output("convert '" + File("large.pgm") + "' -depth 8 gray:-");
  ASSERT_EQ(pic.size(), 1024u * 1024u);
  // where a 96 x 96 patch at the image area's top left lies in the
  // picture's left column of blocks (nothing scrolls sideways here; every
  // block row of it differs)
  const int areaX = clientX + 296, areaY = clientY + 56;
  auto offset = [&](int *ox, int *oy) {
    Rgb s;
    if (!Screen(s)) return false;
    for (int y = 0; y + 96 <= 1024; y += 8)
      for (int xx = 0; xx == 0; xx += 8) {
        // an 8 x 8 grid of the picture's blocks: the frame starts on one
        bool same = true;
        for (int j = 0; j < 96 && same; j += 4)
          for (int i = 0; i < 96 && same; i += 4) {
            const uint8_t v = static_cast<uint8_t>(pic[static_cast<size_t>(y + j) * 1024 + xx + i]);
            same = s.At(areaX + i, areaY + j) == (uint32_t{v} << 16 | uint32_t{v} << 8 | v);
          }
        if (same) {
          *ox = xx, *oy = y;
          return true;
        }
      }
    return false;
  };
  int ox = -1, oy = -1;
  ASSERT_TRUE(yxtest::WaitFor([&] { return offset(&ox, &oy) && ox == 0 && oy == 0; }, [] {}, 10000))
      << ox << "," << oy << " " << Errors();
  // a press in the vertical bar's trough pages down: the picture moves up
  Rgb s;
  ASSERT_TRUE(Screen(s));
  Tool("mousemove " + std::to_string(clientX + 296 + 398 - 8) + " " + std::to_string(areaY + 300) + " click 1");
  EXPECT_TRUE(yxtest::WaitFor([&] { return offset(&ox, &oy) && ox == 0 && oy > 100; }, [] {}, 10000))
      << ox << "," << oy;
}

// The headless screenshot of a --script run shows the large frame's pixels.
TEST(Script, AShotOfALargeFrameShowsItsPixels) {
  char t[] = "/tmp/yxdemoscriptXXXXXX";
  ASSERT_NE(mkdtemp(t), nullptr);
  const std::string dir = t;
  int rc = 0;
  ASSERT_EQ(DemoFiles(dir), 0);
  {
    std::ofstream steps(dir + "/large.steps");
    steps << "menu &View/Low-level &Tree\nchoose-node MainFrm.TreeView1 Pixel Data\nshot large\n";
  }
  const std::string out = Output("env -u DISPLAY '" DICOMDEMO "' --script '" + dir + "/large.steps' --shots '" + dir + "' '" +
                                 dir + "/large1024.dcm' 2>&1",
                             &rc);
  ASSERT_EQ(rc, 0) << out;
  Output("dcm2pnm --write-raw-pnm '" + dir + "/large1024.dcm' '" + dir + "/large.pgm'", &rc);
  ASSERT_EQ(rc, 0);
  const std::string pic = Output("convert '" + dir + "/large.pgm' -depth 8 gray:-");
  const std::string dims = Output("identify -format '%w %h' '" + dir + "/large.png'");
  int w = 0, h = 0;
  ASSERT_EQ(sscanf(dims.c_str(), "%d %d", &w, &h), 2) << dims;
  const std::string shot = Output("convert '" + dir + "/large.png' -depth 8 rgb:-");
  ASSERT_EQ(shot.size(), static_cast<size_t>(w) * h * 3);
  ASSERT_EQ(pic.size(), 1024u * 1024u);
  // the image area from (296, 56) of the client, to its scroll bars
  int bad = 0, seen = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 360; ++x) {
      const uint8_t *p = reinterpret_cast<const uint8_t *>(shot.data()) + (static_cast<size_t>(56 + y) * w + 296 + x) * 3;
      const uint8_t v = static_cast<uint8_t>(pic[static_cast<size_t>(y) * 1024 + x]);
      ++seen;
      if (p[0] != v || p[1] != v || p[2] != v) ++bad;
    }
  EXPECT_EQ(bad, 0) << "of " << seen;
  Output("rm -rf '" + dir + "'");
}

}  // namespace
