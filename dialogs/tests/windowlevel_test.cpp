// The window-level dialog: entry checks and clamps, the slider driven by the
// mouse, typed levels, the scale against a numpy rendering, the table after
// OK and the preview's size.
#include "dlgkit.h"

#include <yx/yxdisplay.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

// own namespace: the tests of a program are compiled as one unit
namespace windowlevel_test {

namespace {

using dlgtest::Steps;
using dlgtest::Text;

// The marker ids run against the order of the edit ids: the high marker has the lower number of
// the two.
constexpr int kLow = 22401, kHigh = 22402, kLowBar = 22413, kHighBar = 22412;

// A 16-bit gray bitmap whose pixels run from lo to hi.
struct Gray16 : dlgtest::Bitmap {
    // Pixel i gets lo + (hi - lo) * i / n with n = w * h - 1, so the first pixel is exactly lo and
    // the last exactly hi. For 20 x 10 pixels from 0 to 1000, n is 199 and pixel 100 holds 502.
    // With allocate false only the header is filled in.
    Gray16(int w, int h, uint32_t lo, uint32_t hi, bool allocate = true) {
        Y_InitBitmap(&b, w, h, 16);
        b.nOrder = ORDER_GRAY;
        b.nViewPerspective = TOP_LEFT;
        if (!allocate) return;
        EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
        std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
        const uint64_t n = uint64_t(w) * h - 1;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint64_t i = uint64_t(y) * w + x;
                // A bitmap of one pixel has n = 0; the test for it avoids a division by zero and
                // gives that pixel lo.
                const uint16_t v = static_cast<uint16_t>(lo + (n ? (hi - lo) * i / n : 0));
                std::memcpy(&row[size_t(x) * 2], &v, 2);
            }
            Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
        }
    }
};

// Returns the first descendant window of the class, or null. A Windows callback cannot be a lambda
// with captures, so the wanted name and the result travel through the LPARAM.
HWND ChildOfClass(HWND dlg, const char *cls) {
    struct Find {
        const char *cls;
        HWND found;
    } f{cls, nullptr};
    EnumChildWindows(
        dlg,
        [](HWND c, LPARAM p) -> BOOL {
            auto *f = reinterpret_cast<Find *>(p);
            // Starts empty so that a failed GetClassNameA compares as no match and not as stray
            // bytes.
            char name[32] = "";
            GetClassNameA(c, name, sizeof name);
            if (std::strcmp(name, f->cls) == 0) f->found = c;
            return f->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&f));
    return f.found;
}

// Geometry of the slider and scale as a person sees them.
struct Slider {
    HWND dlg, slider, scale;
    // H is the scale's height in rows, offset the distance from the slider's top to the scale's.
    // Marker positions count up from the bottom, so position p lies at scale row H - p: with H =
    // 200, position 160 is row 40.
    int H, offset;
    explicit Slider(HWND d) : dlg(d), slider(ChildOfClass(d, "UVO_SLIDER_32")), scale(ChildOfClass(d, "UVO_SCALE_32")) {
        RECT sr{}, cr{}, c{};
        GetWindowRect(slider, &sr);
        GetWindowRect(scale, &cr);
        GetClientRect(scale, &c);
        H = c.bottom;
        offset = cr.top - sr.top;
    }
    int LowPos() const { return dlgtest::Thumb(dlg, kLowBar); }
    int HighPos() const { return dlgtest::Thumb(dlg, kHighBar); }
    // the mouse at a scale row, over the groove
    void At(UINT msg, int row, WPARAM keys = MK_LBUTTON, int x = 20) const { YxTestMouse(slider, msg, x, row + offset, keys); }
    void Drag(int from, int to) const {
        At(WM_LBUTTONDOWN, from);
        At(WM_MOUSEMOVE, to);
        At(WM_LBUTTONUP, to, 0);
    }
};

// The level expected at a marker position, rounded down: 0 to 1000 over 200 rows gives 205 at
// position 41. Multiplying in 64 bits before dividing keeps the precision and cannot wrap.
uint32_t Level(uint32_t mn, uint32_t mx, int pos, int H) { return mn + uint32_t(uint64_t(mx - mn) * pos / H); }

// The arguments of one call, with defaults that a test overrides where it matters. The levels and
// colours go in by address, so what the dialog writes back is read from the same object after Run.
// The 4096 table entries match bits 0 to 11.
struct Call {
    std::vector<RGBQUAD> lut = std::vector<RGBQUAD>(4096);
    uint32_t low = 200, high = 800;
    COLORREF start = RGB(0, 0, 255), end = RGB(255, 255, 0);
    int Run(struct_YORL_Bitmap *b, uint32_t flags = 0, int lowBit = 0, int highBit = 11, YxCOMMDLGHELPCB cb = nullptr,
            void *user = nullptr) {
        return Y_DlgWindowLevel(nullptr, b, lut.data(), uint32_t(lut.size()), lowBit, highBit, &low, &high, &start, &end,
                                flags, cb, user);
    }
};

TEST(WindowLevelDialog, RefusedBeforeAnythingIsShownAndLevelsClamped) {
    // This step runs only if a dialog opens, and then fails the test; it stands guard over every
    // call below.
    Steps never({[](HWND) { ADD_FAILURE() << "a dialog opened"; }});
    Gray16 bmp(20, 10, 10, 4000);
    Call c;
    EXPECT_EQ(Y_DlgWindowLevel(nullptr, &bmp.b, nullptr, 4096, 0, 11, &c.low, &c.high, &c.start, &c.end, 0, nullptr, nullptr),
              YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgWindowLevel(nullptr, &bmp.b, c.lut.data(), 4096, 0, 11, &c.low, nullptr, &c.start, &c.end, 0, nullptr,
                               nullptr),
              YX_ERR_PARAMETER);
    EXPECT_EQ(c.Run(nullptr), YX_ERR_BITMAP);
    dlgtest::Bitmap rgb;
    // This bitmap has no pixels either, yet the error expected is the one for the depth, so the
    // depth is checked before the pixels.
    Y_InitBitmap(&rgb.b, 4, 4, 8);
    EXPECT_EQ(c.Run(&rgb.b), YX_ERR_BPP);
    Gray16 bgr(4, 4, 0, 1);
    bgr.b.nOrder = ORDER_BGR;
    EXPECT_EQ(c.Run(&bgr.b), YX_ERR_PARAMETER);
    EXPECT_EQ(c.Run(&bmp.b, 0, 0, 16), YX_ERR_PARAMETER) << "a high bit over the depth";
    // 0 and 0 with minimum 10: high 1, low 10, then high 10, written before the -2
    Gray16 unallocated(4, 4, 0, 0, false);
    unallocated.b.nMinVal = 10, unallocated.b.nMaxVal = 4000;
    c.low = 0, c.high = 0;
    EXPECT_EQ(c.Run(&unallocated.b, DLG_WL_SHOWPREVIEW), YX_ERR_BITMAP);
    EXPECT_EQ(c.low, 10u);
    EXPECT_EQ(c.high, 10u);
    EXPECT_FALSE(never.Shown());
}

TEST(WindowLevelDialog, ClampsWrittenBackAfterCancelAndMaximumHeldByTheTable) {
    Gray16 bmp(20, 10, 10, 4000);
    Call c;
    c.low = 0, c.high = 0;
    std::string low, high;
    // The edits are read while the dialog is open, since its windows are gone once Run returns.
    // The step presses no button, and such a run comes back as cancelled.
    Steps s({[&](HWND d) { low = Text(d, kLow), high = Text(d, kHigh); }});
    EXPECT_EQ(c.Run(&bmp.b), YX_ERR_DLG_CANCELLED);
    EXPECT_EQ(low, "10");
    EXPECT_EQ(high, "10");
    EXPECT_EQ(c.low, 10u);
    EXPECT_EQ(c.high, 10u);

    Gray16 wide(20, 10, 0, 65535);
    // 65535 is within the pixel range but past the last index of the 4096-entry table, so 4095
    // comes back.
    c.low = 5, c.high = 65535;
    Steps t({[](HWND) {}});
    EXPECT_EQ(c.Run(&wide.b, 0, 0, 15), YX_ERR_DLG_CANCELLED);
    EXPECT_EQ(c.high, 4095u) << "the maximum is held below the table length";
}

TEST(WindowLevelDialog, SliderDragsMoveMarkersAndEdits) {
    Gray16 bmp(20, 10, 0, 1000);
    Call c;
    struct Seen {
        int lowPos, highPos;
        std::string low, high;
    };
    std::vector<Seen> seen;
    int H = 0;
    auto look = [&](const Slider &s) {
        seen.push_back({s.LowPos(), s.HighPos(), Text(s.dlg, kLow), Text(s.dlg, kHigh)});
    };
    Steps st({[&](HWND d) {
        Slider s(d);
        // A failed ASSERT leaves only this lambda, not the test. The count of seven snapshots
        // checked after Run catches a step that stopped early.
        ASSERT_NE(s.slider, nullptr);
        ASSERT_NE(s.scale, nullptr);
        H = s.H;
        look(s); // 0: as opened
        // a press 2 rows below the high marker drags it up by 20 rows
        int yHigh = H - s.HighPos();
        // The pointer travels 22 rows but the marker rises by 20: it lands on the pointer's row,
        // and the 2 rows between press and marker are not kept.
        s.Drag(yHigh + 2, yHigh - 20);
        look(s); // 1
        // the low marker 4 rows below the high one; a press 2 rows below the
        // high marker, within reach of both, takes the high one
        s.Drag(H - s.LowPos(), H - s.HighPos() + 4);
        // The first drag moved the high marker, so its row is worked out anew.
        yHigh = H - s.HighPos();
        s.Drag(yHigh + 2, yHigh - 6);
        look(s); // 2
        // the band dragged far up: the high marker stops at the top, the low follows
        const int mid = (H - s.HighPos() + H - s.LowPos()) / 2;
        s.At(WM_LBUTTONDOWN, mid);
        s.At(WM_MOUSEMOVE, mid - H);
        look(s); // 3 (the pointer lies outside the slider: nothing moves)
        s.At(WM_MOUSEMOVE, 3);
        look(s); // 4
        s.At(WM_LBUTTONUP, 3, 0);
        // and far down: the low marker stops at the bottom
        const int mid2 = (H - s.HighPos() + H - s.LowPos()) / 2;
        s.At(WM_LBUTTONDOWN, mid2);
        s.At(WM_MOUSEMOVE, H - 1);
        s.At(WM_LBUTTONUP, H - 1, 0);
        look(s); // 5
        // the low marker dragged up past the high one pushes it along
        s.Drag(H - s.LowPos(), H - s.HighPos() - 10);
        look(s); // 6
    }});
    ASSERT_EQ(c.Run(&bmp.b), YX_ERR_DLG_CANCELLED);
    ASSERT_EQ(seen.size(), 7u);
    ASSERT_GT(H, 60);
    auto lv = [&](int pos) { return std::to_string(Level(0, 1000, pos, H)); };
    for (const Seen &s : seen) EXPECT_LE(s.lowPos, s.highPos);
    // the edits show the level of every marker that moved
    EXPECT_EQ(seen[1].high, lv(seen[1].highPos));
    for (int i : {2, 4, 5, 6}) {
        EXPECT_EQ(seen[i].low, lv(seen[i].lowPos)) << i;
        EXPECT_EQ(seen[i].high, lv(seen[i].highPos)) << i;
    }
    EXPECT_EQ(seen[0].lowPos, 200 * H / 1000);
    EXPECT_EQ(seen[0].highPos, 800 * H / 1000);
    EXPECT_EQ(seen[1].highPos, seen[0].highPos + 20);
    EXPECT_EQ(seen[1].lowPos, seen[0].lowPos);
    EXPECT_EQ(seen[2].lowPos, seen[1].highPos - 4);
    EXPECT_EQ(seen[2].highPos, seen[1].highPos + 6) << "the high marker moved, the low stayed";
    EXPECT_EQ(seen[3].lowPos, seen[2].lowPos);
    EXPECT_EQ(seen[3].highPos, seen[2].highPos);
    EXPECT_EQ(seen[4].highPos, H);
    EXPECT_LT(seen[4].highPos - seen[4].lowPos, seen[2].highPos - seen[2].lowPos) << "the band narrows at the top";
    EXPECT_EQ(seen[5].lowPos, 0);
    // The low marker is at 0 here, so highPos alone is the width of the band.
    EXPECT_LT(seen[5].highPos, seen[4].highPos - seen[4].lowPos) << "and at the bottom";
    EXPECT_EQ(seen[6].lowPos, seen[5].highPos + 10);
    EXPECT_EQ(seen[6].highPos, seen[6].lowPos) << "pushed along";
    // The run ended as cancelled, yet low and high hold the levels of the last drag: cancelling
    // does not restore the values passed in.
    EXPECT_EQ(c.low, Level(0, 1000, seen[6].lowPos, H));
    EXPECT_EQ(c.high, Level(0, 1000, seen[6].highPos, H));
}

TEST(WindowLevelDialog, TypedLevelsOutsideTheirRangeAreNotStored) {
    Gray16 bmp(20, 10, 0, 1000);
    Call c;
    int focus = 0, before = -1, after = -1, H = 0, highAfter = -1;
    Steps st({[&](HWND d) {
        Slider s(d);
        H = s.H;
        before = s.LowPos();
        SetDlgItemTextA(d, kLow, "900"); // pasted at once: above the high level
        focus = GetDlgCtrlID(GetFocus());
        after = s.LowPos();
        YxTestDlgType(d, kLow, "300");
        YxTestDlgType(d, kHigh, "650");
        highAfter = s.HighPos();
    }});
    EXPECT_EQ(c.Run(&bmp.b), YX_ERR_DLG_CANCELLED);
    EXPECT_EQ(focus, kLow);
    EXPECT_EQ(after, before);
    EXPECT_EQ(highAfter, 650 * H / 1000);
    EXPECT_EQ(c.low, 300u);
    EXPECT_EQ(c.high, 650u);
}

// The scale equals a numpy rendering of its three bands and ramp, inside and
// outside; the table after OK equals filling it directly.
TEST(WindowLevelDialog, ScaleMatchesNumpyAndTheTableAfterOk) {
    dlgtest::Scratch sc;
    const std::string script = sc.File("scale.py");
    {
        // The enclosing block closes the stream, so the script is complete on disk before python
        // reads it.
        std::ofstream f(script);
        // Colours arrive as COLORREF numbers with red in the lowest byte. Step i of the ramp
        // covers rows h*i//256 to h*(i+1)//256, so under 256 rows some steps get none: at h = 128
        // step 0 is empty and step 1 fills row 0. trunc rounds toward zero, as C++ integer
        // division does.
        f << "import sys, numpy as np\n"
             "W,H,hp,lp,inside=map(int,sys.argv[1:6]); s=int(sys.argv[6]); e=int(sys.argv[7])\n"
             "rgb=lambda c: np.array([c&255,(c>>8)&255,(c>>16)&255],dtype=np.int64)\n"
             "img=np.zeros((H,W,3),dtype=np.int64)\n"
             "def ramp(top,bottom,b,a):\n"
             "  h=bottom-top\n"
             "  for i in range(256):\n"
             "    c=b+np.trunc((a-b)*i/255).astype(np.int64)\n"
             "    img[top+h*i//256:top+h*(i+1)//256]=c\n"
             "if inside:\n"
             "  img[0:H-hp]=255; ramp(H-hp,H-lp,rgb(e),rgb(s)); img[H-lp:H]=0\n"
             "else:\n"
             "  img[0:H-hp]=rgb(e); ramp(H-hp,H-lp,np.array([255]*3),np.array([0]*3)); img[H-lp:H]=rgb(s)\n"
             "sys.stdout.buffer.write(img.astype(np.uint8).tobytes())\n";
    }
    Gray16 bmp(20, 10, 0, 4095);
    Call c;
    c.low = 1000, c.high = 3000;
    std::vector<uint8_t> shownIn, shownOut, wantIn, wantOut;
    Steps st({[&](HWND d) {
                  Slider s(d);
                  int w = 0, h = 0;
                  RECT r{};
                  GetClientRect(s.scale, &r);
                  w = r.right, h = r.bottom;
                  auto read = [&](std::vector<uint8_t> &px) {
                      px.assign(size_t(w) * h * 3, 0);
                      EXPECT_TRUE(YxTestReadWindow(s.scale, 0, 0, w, h, px.data()));
                  };
                  // Takes the marker positions at the time of the call, so each expected picture
                  // belongs to the read just before it.
                  auto want = [&](int inside) {
                      const std::string out = pnm_oracle::Capture(
                          sc.Env() + "/usr/bin/python3 '" + script + "' " + std::to_string(w) + " " + std::to_string(h) +
                          " " + std::to_string(s.HighPos()) + " " + std::to_string(s.LowPos()) + " " +
                          std::to_string(inside) + " " + std::to_string(c.start) + " " + std::to_string(c.end));
                      return std::vector<uint8_t>(out.begin(), out.end());
                  };
                  read(shownIn);
                  wantIn = want(1);
                  YxTestDlgClick(d, 22406);
                  // Lets the scale repaint after the click; without it the read could still get
                  // the old picture.
                  YxTestPump();
                  read(shownOut);
                  wantOut = want(0);
                  // Typed only after both pictures are taken: they show 1000 to 3000, while the
                  // table below is for 1500 to 3000.
                  YxTestDlgType(d, kLow, "1500");
              },
              [](HWND d) { YxTestDlgClick(d, IDOK); }});
    ASSERT_EQ(c.Run(&bmp.b), YX_OK);
    // Had the step not run, all the pictures would be empty and the comparisons would pass.
    ASSERT_FALSE(shownIn.empty());
    EXPECT_EQ(shownIn, wantIn);
    EXPECT_EQ(shownOut, wantOut);
    EXPECT_EQ(c.low, 1500u);
    // the fill leaves a few entries (the window's first, the table's last)
    // as they were: the direct fill starts from the same table
    std::vector<RGBQUAD> direct = c.lut;
    // The 7s are markers: an entry that the direct fill does not write keeps them and shows up as
    // a difference.
    for (int i = 0; i < 4096; ++i)
        if (i != 1500 && i != 4095) direct[i] = RGBQUAD{7, 7, 7, 7};
    ASSERT_EQ(Y_WindowLevelFillLUT(direct.data(), 4096, c.start, c.end, 1500, 3000, 0, 11, 0, 4095, 0), YX_OK);
    int first = -1;
    for (int i = 0; i < 4096 && first < 0; ++i)
        if (std::memcmp(&direct[i], &c.lut[i], sizeof(RGBQUAD)) != 0) first = i;
    EXPECT_EQ(first, -1) << "the table after OK differs from entry " << first << ": " << int(c.lut[first < 0 ? 0 : first].rgbRed)
                         << " vs " << int(direct[first < 0 ? 0 : first].rgbRed);
}

TEST(WindowLevelDialog, PreviewBoxHelpAndAutoProcess) {
    // Twice as wide as high, so the expected 400 x 200 is a fifth of each side with the shape
    // kept.
    Gray16 bmp(2000, 1000, 0, 4095);
    Call c;
    int pw = 0, ph = 0, user = 0;
    dlgtest::HelpLog().clear();
    Steps st({[&](HWND d) {
                  pw = dlgtest::Record(d)->preview.nWidth, ph = dlgtest::Record(d)->preview.nHeight;
                  // This click is logged with -1 in place of a control, while F1 is logged with
                  // the id of the edit that has the focus.
                  YxTestDlgClick(d, 22404);
                  YxTestSetFocus(GetDlgItem(d, kLow));
                  YxTestKey(VK_F1, 0);
              },
              [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(c.Run(&bmp.b, DLG_WL_SHOWPREVIEW | DLG_WL_AUTOPROCESS, 0, -1, dlgtest::Help, &user), YX_OK);
    EXPECT_EQ(pw, 400);
    EXPECT_EQ(ph, 200);
    EXPECT_EQ(dlgtest::HelpLog(), (std::vector<dlgtest::HelpCall>{{DLG_HELP_WINDOWLEVEL, -1, &user},
                                                                   {DLG_HELP_WINDOWLEVEL, kLow, &user}}));
    EXPECT_EQ(bmp.b.pLUT != nullptr, true) << "the window level set on the caller's bitmap";
    EXPECT_EQ(bmp.b.nLUTLength, 4096);
}

} // namespace

} // namespace windowlevel_test
