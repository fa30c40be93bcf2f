// Animation playback: the state machine and its delays on the virtual clock,
// composition against ImageMagick's -coalesce on GIFs made by ImageMagick and
// gifsicle, row validation, moving between frames and who owns the list.
#include "display_testkit.h"
#include "pnm_oracle.h"

#include <yx/yxfile.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <yxplat_files.h>

// own namespace: the tests of a program are compiled as one unit
namespace playback_test {

namespace {

using dtest::Live;

// A solid 24-bit frame appended to the list, which owns it from then on.
struct FrameSpec {
    int w, h;
    COLORREF colour;
    int left = 0, top = 0, delay = 0;
    uint32_t flags = 0;
    int disposal = 0;
};

struct_YORL_Bitmap MakeFrame(const FrameSpec &f) {
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, f.w, f.h, 24);
    b.nViewPerspective = TOP_LEFT;
    EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    Y_FillBitmap(&b, f.colour);
    b.nLeft = f.left, b.nTop = f.top, b.nDelay = f.delay, b.nDisposalMethod = f.disposal;
    b.uFlags |= f.flags;
    return b;
}

void Append(HBITMAPLIST list, const FrameSpec &f) {
    struct_YORL_Bitmap b = MakeFrame(f);
    ASSERT_EQ(Y_InsertBitmapListItem(list, static_cast<uint32_t>(-1), &b), YX_OK);
}

// The displayed pixel (x, y) of a TOP_LEFT or BOTTOM_LEFT bitmap.
COLORREF At(struct_YORL_Bitmap &b, int x, int y) {
    const int row = b.nViewPerspective == BOTTOM_LEFT ? b.nHeight - 1 - y : y;
    return Y_GetPixelColor(&b, row, x);
}

void ExpectRect(const RECT &r, int l, int t, int rr, int b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

// A target, a list and a playback that go away together.
struct Rig {
    dtest::Bmp target;
    HBITMAPLIST list = nullptr;
    HPLAYBACK pb = nullptr;
    Rig(int w, int h, int vp = TOP_LEFT) : target(w, h, 24) {
        target.b.nViewPerspective = vp;
        target.b.crBackground = RGB(10, 20, 30);
        EXPECT_EQ(Y_CreateBitmapList(&list), YX_OK);
    }
    void Start() { ASSERT_EQ(Y_CreatePlayback(&pb, &target.b, list), YX_OK); }
    uint32_t Step() {
        uint32_t s = 99;
        EXPECT_EQ(Y_ProcessPlayback(pb, &s), YX_OK);
        return s;
    }
    int Index() {
        int i = -9;
        EXPECT_EQ(Y_GetPlaybackIndex(pb, &i), YX_OK);
        return i;
    }
    ~Rig() {
        if (pb) Y_DestroyPlayback(pb, nullptr);
        Y_DestroyBitmapList(list);
    }
};

TEST(Playback, StatesOfThreeFramesWithoutDelayLoop) {
    Rig r(8, 8);
    for (int i = 0; i < 3; ++i) Append(r.list, {4, 4, RGB(i * 50, 0, 0)});
    r.Start();
    uint32_t s;
    ASSERT_EQ(Y_GetPlaybackState(r.pb, &s), YX_OK);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(r.Index(), -1);
    const uint32_t want[] = {1, 2, 4, 8, 9, 2, 4, 8, 9, 2, 4, 8, 9, 10, 2, 4};
    std::vector<uint32_t> got;
    for (size_t i = 0; i < std::size(want); ++i) {
        got.push_back(r.Step());
        if (got.back() == 10) EXPECT_EQ(r.Index(), 3);
        if (i > 0 && got[i - 1] == 10) EXPECT_EQ(r.Index(), 0) << "the playback loops";
    }
    EXPECT_EQ(got, std::vector<uint32_t>(std::begin(want), std::end(want)));
}

TEST(Playback, DelaysRunOnTheClockAndInputWaitsForCancel) {
    Rig r(8, 8);
    Append(r.list, {4, 4, RGB(1, 1, 1), 0, 0, 100, BITMAP_WAITUSERINPUT}); // delay or input
    Append(r.list, {4, 4, RGB(2, 2, 2), 0, 0, 250});                        // delay only
    Append(r.list, {4, 4, RGB(3, 3, 3), 0, 0, 0, BITMAP_WAITUSERINPUT});   // input only
    r.Start();
    while (r.Step() != 4) {
    }
    uint32_t left = 1;
    EXPECT_EQ(Y_GetPlaybackDelay(r.pb, &left), YX_OK);
    EXPECT_EQ(left, 0u) << "no delay outside states 6 and 7";
    EXPECT_EQ(r.Step(), 7u);
    ASSERT_EQ(Y_GetPlaybackDelay(r.pb, &left), YX_OK);
    EXPECT_EQ(left, 100u);
    YxTestAdvanceClock(30);
    ASSERT_EQ(Y_GetPlaybackDelay(r.pb, &left), YX_OK);
    EXPECT_EQ(left, 70u);
    EXPECT_EQ(r.Step(), 7u);
    EXPECT_EQ(Y_CancelPlaybackWait(r.pb), YX_OK);
    uint32_t s;
    Y_GetPlaybackState(r.pb, &s);
    EXPECT_EQ(s, 8u) << "cancel ends the wait at once";

    while (r.Step() != 6) {
    }
    EXPECT_EQ(r.Index(), 1);
    YxTestAdvanceClock(249);
    EXPECT_EQ(r.Step(), 6u);
    Y_GetPlaybackDelay(r.pb, &left);
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(Y_CancelPlaybackWait(r.pb), YX_OK); // state 6 is ended by cancel too
    Y_GetPlaybackState(r.pb, &s);
    EXPECT_EQ(s, 8u);

    while (r.Step() != 5) {
    }
    EXPECT_EQ(r.Index(), 2);
    YxTestAdvanceClock(100000);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(r.Step(), 5u);
    Y_GetPlaybackDelay(r.pb, &left);
    EXPECT_EQ(left, 0u);
    Y_CancelPlaybackWait(r.pb);
    EXPECT_EQ(r.Step(), 9u);
    // cancel leaves other states alone
    EXPECT_EQ(Y_CancelPlaybackWait(r.pb), YX_OK);
    Y_GetPlaybackState(r.pb, &s);
    EXPECT_EQ(s, 9u);
}

TEST(Playback, DelayThatWrapsTheTickCountStillEnds) {
    YxTestSetClock(0xFFFFFFF0u);
    Rig r(4, 4);
    Append(r.list, {4, 4, RGB(1, 1, 1), 0, 0, 40});
    r.Start();
    while (r.Step() != 6) {
    }
    YxTestAdvanceClock(39); // past zero
    EXPECT_EQ(r.Step(), 6u);
    YxTestAdvanceClock(1);
    EXPECT_EQ(r.Step(), 8u);
    YxTestSetClock(0x10000);
}

TEST(Playback, CompositionPositionsDisposalAndUpdateRect) {
    // bottom-left target (the default): frame tops count from the displayed top
    Rig r(20, 10, BOTTOM_LEFT);
    Append(r.list, {20, 10, RGB(200, 0, 0)});
    Append(r.list, {5, 3, RGB(0, 200, 0), 2, 1, 0, 0, 3});  // restore previous
    Append(r.list, {4, 4, RGB(0, 0, 200), 10, 5, 0, 0, 2}); // restore background
    r.Start();
    EXPECT_EQ(r.Step(), 1u);
    RECT u;
    ASSERT_EQ(Y_GetPlaybackUpdateRect(r.pb, &u, 1), YX_OK);
    ExpectRect(u, 0, 0, 20, 10);
    EXPECT_EQ(At(r.target.b, 7, 7), RGB(10, 20, 30)) << "state 0 fills the background";
    while (r.Step() != 4) {
    }
    Y_ClearPlaybackUpdateRect(r.pb);
    while (r.Step() != 4) { // frame 1 rendered
    }
    EXPECT_EQ(r.Index(), 1);
    EXPECT_EQ(At(r.target.b, 2, 1), RGB(0, 200, 0));
    EXPECT_EQ(At(r.target.b, 6, 3), RGB(0, 200, 0));
    EXPECT_EQ(At(r.target.b, 7, 3), RGB(200, 0, 0));
    EXPECT_EQ(At(r.target.b, 2, 4), RGB(200, 0, 0));
    ASSERT_EQ(Y_GetPlaybackUpdateRect(r.pb, &u, 0), YX_OK);
    // stored rows of a bottom-left target: displayed rows 1-3 are stored 6-8
    ExpectRect(u, 2, 6, 7, 9);
    Y_GetPlaybackUpdateRect(r.pb, nullptr, 1);
    EXPECT_EQ(r.Step(), 8u);
    EXPECT_EQ(r.Step(), 9u); // disposal 3 puts the red back
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(At(r.target.b, x, y), RGB(200, 0, 0)) << x << "," << y;
    Y_GetPlaybackUpdateRect(r.pb, &u, 1);
    ExpectRect(u, 2, 6, 7, 9);

    // disposal 2 clears only inside the target's own region, which survives
    RECT keep{0, 0, 12, 10};
    ASSERT_EQ(Y_SetBitmapRgnRect(&r.target.b, nullptr, &keep, Y_RGN_SET), YX_OK);
    YorlRgn *own = r.target.b.pRgn;
    while (r.Step() != 8) {
    }
    EXPECT_EQ(At(r.target.b, 11, 6), RGB(0, 0, 200));
    EXPECT_EQ(r.Step(), 9u);
    EXPECT_EQ(r.target.b.pRgn, own);
    int area = 0;
    Y_GetBitmapRgnArea(&r.target.b, &area);
    EXPECT_EQ(area, 120);
    for (int y = 5; y < 9; ++y) {
        EXPECT_EQ(At(r.target.b, 10, y), RGB(10, 20, 30));
        EXPECT_EQ(At(r.target.b, 11, y), RGB(10, 20, 30));
        EXPECT_EQ(At(r.target.b, 12, y), RGB(200, 0, 0)) << "outside the target's region";
        EXPECT_EQ(At(r.target.b, 9, y), RGB(200, 0, 0)) << "outside the frame";
    }
    Y_FreeBitmapRgn(&r.target.b);
}

TEST(Playback, TransparentFrameKeepsTargetPixelsAndItsOwnRegion) {
    Rig r(6, 6);
    Append(r.list, {6, 6, RGB(9, 9, 9)});
    // an 8-bit frame: index 1 is transparent, a 2 x 2 block of it in the middle
    struct_YORL_Bitmap f;
    Y_InitBitmap(&f, 4, 4, 8);
    RGBQUAD pal[256] = {{0, 0, 255, 0}, {0, 255, 0, 0}}; // an 8-bit palette is read whole
    ASSERT_EQ(Y_CreateBitmap(&f, ALLOC_MAPPED, 4, 4, 8, ORDER_RGB, pal, TOP_LEFT, nullptr, 0), YX_OK);
    Y_FillBitmap(&f, 0x01000000);
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x) Y_PutPixelColor(&f, y, x, 0x01000001);
    f.nLeft = 1, f.nTop = 1;
    f.uFlags |= BITMAP_TRANSPARENCY;
    f.crTransparency = 0x01000001;
    // a region of the frame's own: everything but its top row
    RECT below{0, 1, 4, 4};
    ASSERT_EQ(Y_SetBitmapRgnRect(&f, nullptr, &below, Y_RGN_SET), YX_OK);
    ASSERT_EQ(Y_InsertBitmapListItem(r.list, 1, &f), YX_OK);
    const dtest::RowMap before = dtest::Rows(f);
    r.Start();
    ASSERT_EQ(Y_SetPlaybackIndex(r.pb, 2), YX_OK);
    // frame 1 was rendered and disposed (method 0: it stays)
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inFrame = x >= 1 && x < 5 && y >= 2 && y < 5; // region rows 1-3 at top 1
            const bool hole = x >= 2 && x < 4 && y >= 2 && y < 4;
            EXPECT_EQ(At(r.target.b, x, y), inFrame && !hole ? RGB(255, 0, 0) : RGB(9, 9, 9)) << x << "," << y;
        }
    struct_YORL_Bitmap item;
    ASSERT_EQ(Y_GetBitmapListItem(r.list, 1, &item), YX_OK);
    EXPECT_EQ(item.pRgn, f.pRgn);
    EXPECT_EQ(dtest::Rows(item), before) << "the frame's region is unchanged";
}

TEST(Playback, RowsOfAnAppendedFrameHoldIt) {
    Rig r(8, 100);
    Append(r.list, {8, 100, RGB(1, 1, 1)});
    r.Start();
    while (r.Step() != 9) {
    }
    struct_YORL_Bitmap f = MakeFrame({8, 100, RGB(5, 5, 5)});
    ASSERT_EQ(Y_AppendPlayback(r.pb, &f), YX_OK);
    EXPECT_EQ(r.Step(), 2u);
    EXPECT_EQ(r.Step(), 3u);
    ASSERT_EQ(Y_ValidatePlaybackLines(r.pb, 0, 50), YX_OK);
    EXPECT_EQ(r.Step(), 3u);
    EXPECT_EQ(At(r.target.b, 0, 0), RGB(1, 1, 1));
    ASSERT_EQ(Y_ValidatePlaybackLines(r.pb, -10, 15), YX_OK); // rows given twice count once
    EXPECT_EQ(r.Step(), 3u);
    ASSERT_EQ(Y_ValidatePlaybackLines(r.pb, 40, 1000), YX_OK);
    EXPECT_EQ(r.Step(), 4u);
    EXPECT_EQ(At(r.target.b, 0, 99), RGB(5, 5, 5));
    EXPECT_EQ(Y_ValidatePlaybackLines(r.pb, 0, 1), YX_OK) << "nothing to validate any more";

    // appending at the end of the list brings a finished playback back
    while (r.Step() != 10) {
    }
    struct_YORL_Bitmap g = MakeFrame({8, 10, RGB(7, 7, 7)});
    ASSERT_EQ(Y_AppendPlayback(r.pb, &g), YX_OK);
    uint32_t s;
    Y_GetPlaybackState(r.pb, &s);
    EXPECT_EQ(s, 2u);
    EXPECT_EQ(r.Index(), 2);
}

TEST(Playback, MovingToAFrame) {
    Rig r(4, 4);
    for (int i = 0; i < 3; ++i) Append(r.list, {4, 4, RGB(i + 1, 0, 0), 0, 0, 500, BITMAP_WAITUSERINPUT});
    r.Start();
    EXPECT_EQ(Y_SetPlaybackIndex(r.pb, -2), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_SetPlaybackIndex(r.pb, 4), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_SetPlaybackIndex(nullptr, 0), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_SetPlaybackIndex(r.pb, 2), YX_OK) << "no delay or input wait holds the loop";
    EXPECT_EQ(r.Index(), 2);
    EXPECT_EQ(At(r.target.b, 0, 0), RGB(2, 0, 0)) << "frame 2 is next, not yet drawn";
    uint32_t s;
    Y_GetPlaybackState(r.pb, &s);
    EXPECT_EQ(s, 2u);
    ASSERT_EQ(Y_SetPlaybackIndex(r.pb, 2), YX_OK);
    Y_GetPlaybackState(r.pb, &s);
    EXPECT_EQ(s, 2u) << "the current index only ends row validation";
    ASSERT_EQ(Y_SetPlaybackIndex(r.pb, 3), YX_OK);
    Y_GetPlaybackState(r.pb, &s);
    EXPECT_EQ(s, 10u);
    EXPECT_EQ(At(r.target.b, 0, 0), RGB(3, 0, 0));
    ASSERT_EQ(Y_SetPlaybackIndex(r.pb, -1), YX_OK) << "back: a rewind to the start";
    Y_GetPlaybackState(r.pb, &s);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(r.Index(), -1);
    ASSERT_EQ(Y_SetPlaybackIndex(r.pb, 1), YX_OK);
    EXPECT_EQ(At(r.target.b, 0, 0), RGB(1, 0, 0));
}

TEST(Playback, ArgumentsAndOwnershipOfTheList) {
    dtest::Bmp target(4, 4);
    HPLAYBACK pb = reinterpret_cast<HPLAYBACK>(1);
    EXPECT_EQ(Y_CreatePlayback(nullptr, &target.b, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CreatePlayback(&pb, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(pb, nullptr) << "the out value is cleared first";
    struct_YORL_Bitmap empty;
    Y_InitBitmap(&empty, 4, 4, 24);
    EXPECT_EQ(Y_CreatePlayback(&pb, &empty, nullptr), YX_ERR_PARAMETER);
    uint32_t u;
    int i;
    EXPECT_EQ(Y_ProcessPlayback(nullptr, &u), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetPlaybackState(nullptr, &u), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetPlaybackIndex(nullptr, &i), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetPlaybackDelay(nullptr, &u), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DestroyPlayback(nullptr, nullptr), YX_ERR_PARAMETER);

    // a list made by the playback: freed with it when nobody takes it
    const YxLiveCounts base = Live();
    ASSERT_EQ(Y_CreatePlayback(&pb, &target.b, nullptr), YX_OK);
    EXPECT_EQ(Y_GetPlaybackState(pb, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetPlaybackIndex(pb, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetPlaybackDelay(pb, nullptr), YX_ERR_PARAMETER);
    struct_YORL_Bitmap f = MakeFrame({2, 2, RGB(1, 2, 3), 0, 0, 0, 0, 3});
    ASSERT_EQ(Y_AppendPlayback(pb, &f), YX_OK);
    Y_ValidatePlaybackLines(pb, 0, 2);
    ASSERT_EQ(Y_SetPlaybackIndex(pb, 0), YX_OK);
    Y_ProcessPlayback(pb, &u); // rendered: the saved area is held
    ASSERT_EQ(Y_DestroyPlayback(pb, nullptr), YX_OK);
    EXPECT_EQ(Live().nGlobalBlocks, base.nGlobalBlocks) << "list, frame and saved area are gone";

    // handed out, the list is the caller's and still works
    ASSERT_EQ(Y_CreatePlayback(&pb, &target.b, nullptr), YX_OK);
    f = MakeFrame({2, 2, RGB(1, 2, 3)});
    ASSERT_EQ(Y_AppendPlayback(pb, &f), YX_OK);
    HBITMAPLIST out = nullptr;
    ASSERT_EQ(Y_DestroyPlayback(pb, &out), YX_OK);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(Y_GetBitmapListCount(out, &u), YX_OK);
    EXPECT_EQ(u, 1u);
    EXPECT_EQ(Y_DestroyBitmapList(out), YX_OK);

    // a list of the caller's stays with the caller when no out pointer is given
    HBITMAPLIST mine = nullptr;
    ASSERT_EQ(Y_CreateBitmapList(&mine), YX_OK);
    Append(mine, {2, 2, RGB(1, 1, 1)});
    ASSERT_EQ(Y_CreatePlayback(&pb, &target.b, mine), YX_OK);
    ASSERT_EQ(Y_DestroyPlayback(pb, nullptr), YX_OK);
    ASSERT_EQ(Y_GetBitmapListCount(mine, &u), YX_OK);
    EXPECT_EQ(u, 1u);
    Y_DestroyBitmapList(mine);
    EXPECT_EQ(Live().nGlobalBlocks, base.nGlobalBlocks);
}

// ---- GIF animations against ImageMagick's coalesced frames ----

std::vector<uint8_t> ReadAll(const std::string &file) {
    return yxtest::ReadWhole<std::vector<uint8_t>>(file);
}

// Plays the GIF into a target of its logical screen and compares each
// rendered frame with ImageMagick's coalesced frame; areas ImageMagick
// leaves transparent hold the target's background colour here.
void CheckAgainstCoalesce(const pnm_oracle::ScratchDir &d, const std::string &gif, int vp) {
    const std::vector<uint8_t> head = ReadAll(gif);
    ASSERT_GE(head.size(), 10u);
    const int W = head[6] | head[7] << 8, H = head[8] | head[9] << 8;
    HBITMAPLIST list = nullptr;
    ASSERT_EQ(Y_LoadBitmapList(gif.c_str(), &list, 0, ORDER_BGR, nullptr, nullptr), YX_OK) << gif;
    uint32_t n = 0;
    Y_GetBitmapListCount(list, &n);
    ASSERT_TRUE(pnm_oracle::Run("convert '" + gif + "' -coalesce -depth 8 '" + d.File("co-%d.rgba") + "'"));

    dtest::Bmp target(W, H, 24, ORDER_BGR);
    target.b.nViewPerspective = vp;
    // the screen's background colour, as ImageMagick fills opaque canvases
    COLORREF bg = RGB(3, 140, 77);
    if (head[10] & 0x80) {
        const size_t at = 13 + 3 * size_t(head[11]);
        if (at + 3 <= head.size()) bg = RGB(head[at], head[at + 1], head[at + 2]);
    }
    target.b.crBackground = bg;
    HPLAYBACK pb = nullptr;
    ASSERT_EQ(Y_CreatePlayback(&pb, &target.b, list), YX_OK);
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t s = 0;
        for (int guard = 0; guard < 20 && s != 4; ++guard) {
            Y_ProcessPlayback(pb, &s);
            if (s >= 5 && s <= 7) Y_CancelPlaybackWait(pb); // no waiting between frames here
        }
        ASSERT_EQ(s, 4u);
        const std::vector<uint8_t> im = ReadAll(d.File("co-" + std::to_string(k) + ".rgba"));
        ASSERT_EQ(im.size(), size_t(W) * H * 4) << "frame " << k;
        int bad = 0;
        for (int y = 0; y < H && bad < 5; ++y)
            for (int x = 0; x < W && bad < 5; ++x) {
                const uint8_t *p = &im[(size_t(y) * W + x) * 4];
                const COLORREF want = p[3] == 0 ? bg : RGB(p[0], p[1], p[2]);
                const COLORREF got = At(target.b, x, y);
                if (got != want) {
                    ++bad;
                    ADD_FAILURE() << gif << " frame " << k << " at " << x << "," << y << ": " << std::hex << got
                                  << " want " << want;
                }
            }
    }
    Y_DestroyPlayback(pb, nullptr);
    Y_DestroyBitmapList(list);
}

TEST(PlaybackGif, ImageMagickAnimationMatchesCoalesce) {
    pnm_oracle::ScratchDir d;
    const std::string gif = d.File("im.gif");
    // a first frame smaller than the screen, disposal none / background /
    // previous, a frame with a transparent half, local delays
    ASSERT_TRUE(pnm_oracle::Run(
        "convert -dispose none -delay 7 -page 40x30+3+4 -size 30x20 xc:red "
        "-dispose background -delay 12 \\( -size 10x10 xc:blue -repage 40x30+5+5 \\) "
        "-dispose previous -delay 0 \\( -size 12x8 xc:lime -repage 40x30+20+10 \\) "
        "-dispose none \\( -size 16x16 xc:magenta -alpha set -channel A -fx 'i<8?0:1' +channel "
        "-repage 40x30+22+12 \\) "
        "-dispose background \\( -size 8x8 xc:yellow -repage 40x30+0+0 \\) "
        "\\( -size 6x6 xc:white -repage 40x30+30+22 \\) -loop 0 '" + gif + "'"));
    CheckAgainstCoalesce(d, gif, BOTTOM_LEFT);
    CheckAgainstCoalesce(d, gif, TOP_LEFT);
}

TEST(PlaybackGif, GifsicleOptimisedAnimationMatchesCoalesce) {
    pnm_oracle::ScratchDir d;
    // full frames of a moving picture; gifsicle -O2 turns them into small
    // frames with transparency, and the explicit disposals mix in 2 and 3
    std::string frames;
    for (int i = 0; i < 5; ++i) {
        const std::string f = d.File("f" + std::to_string(i) + ".gif");
        ASSERT_TRUE(pnm_oracle::Run("convert -size 48x32 xc:navy -fill orange -draw 'rectangle " +
                                    std::to_string(4 + 7 * i) + ",6 " + std::to_string(14 + 7 * i) +
                                    ",20' -fill white -draw 'circle 24,16 24," + std::to_string(18 + i) + "' '" +
                                    f + "'"));
        frames += " '" + f + "'";
    }
    const std::string opt = d.File("opt.gif"), mixed = d.File("mixed.gif");
    ASSERT_TRUE(pnm_oracle::Run("gifsicle -O2 --delay 4 --loopcount=0" + frames + " -o '" + opt + "'"));
    CheckAgainstCoalesce(d, opt, BOTTOM_LEFT);
    ASSERT_TRUE(pnm_oracle::Run("gifsicle --delay 3 --disposal background '" + d.File("f1.gif") +
                                "' --disposal previous --position 5,4 --transparent '#000080' '" +
                                d.File("f2.gif") + "' --disposal none --position 0,0 '" + d.File("f3.gif") +
                                "' -o '" + mixed + "'"));
    CheckAgainstCoalesce(d, mixed, TOP_LEFT);
}

} // namespace

} // namespace playback_test
