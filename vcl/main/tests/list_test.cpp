// The bitmap list as the application sees it, the playback fields of the
// shown item, and animations composed on the control's timer.
#include "imagekit.h"

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MakeBitmap;
using imagekit::MaxDiff;
using imagekit::Pixels;
using imagekit::Rgb;
using imagekit::Sh;
using vcltest::Shell;

class BitmapList : public ImageTest {
 protected:
  std::string P(const std::string &name) const { return dir + "/" + name; }
  /* Pictures that differ by their seed, one per item. */
  void Insert(uint32_t at, int seed, int w = 24, int h = 16) {
    struct_YORL_Bitmap a;
    MakeBitmap(&a, w, h, seed);
    EXPECT_EQ(img->InsertBitmapListItem(at, &a), 1);
    Y_FreeBitmap(&a);  // the control copied it
  }
  std::vector<BYTE> Picture(int seed, int w = 24, int h = 16) {
    struct_YORL_Bitmap a;
    MakeBitmap(&a, w, h, seed);
    auto px = Pixels(&a);
    Y_FreeBitmap(&a);
    return px;
  }
  std::vector<BYTE> Item(uint32_t i) {
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 0, 0, 0);
    EXPECT_EQ(Y_GetBitmapListItem(img->BitmapList(), i, &b), 1);
    return Pixels(&b);
  }
  /* The control's timer run on the virtual clock: Ms milliseconds on, and
   * the messages that came due delivered. */
  static void Run(DWORD ms) {
    YxTestAdvanceClock(ms);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
};

// Insertion into an empty control makes the list and shows the item at 0,
// whatever index was asked; other indexes leave the shown item, and the
// index follows the shown item when one goes in before it.
TEST_F(BitmapList, InsertAndDelete) {
  Insert(7, 1);
  ASSERT_NE(img->BitmapList(), nullptr);
  EXPECT_EQ(img->BitmapListCount(), 1u);
  EXPECT_EQ(img->GetBitmapListIndex(), 0u);
  EXPECT_EQ(Pixels(img->GetBitmap()), Picture(1));
  Insert(5, 2);  // past the end: appended, not shown
  EXPECT_EQ(img->BitmapListCount(), 2u);
  EXPECT_EQ(Pixels(img->GetBitmap()), Picture(1));
  EXPECT_EQ(Item(1), Picture(2));
  img->SetBitmapListIndex(1);
  Insert(0, 3);  // before the shown item
  EXPECT_EQ(img->GetBitmapListIndex(), 2u);
  EXPECT_EQ(Pixels(img->GetBitmap()), Picture(2));
  // a playback field written now goes into the shown item, not the new one
  img->SetBitmapDelay(70);
  struct_YORL_Bitmap b;
  ASSERT_EQ(Y_GetBitmapListItem(img->BitmapList(), 2, &b), 1);
  EXPECT_EQ(b.nDelay, 70);
  ASSERT_EQ(Y_GetBitmapListItem(img->BitmapList(), 0, &b), 1);
  EXPECT_EQ(b.nDelay, 0);
  EXPECT_EQ(Item(0), Picture(3));
  Insert(2, 4);  // at the shown index: the new item is shown
  EXPECT_EQ(Pixels(img->GetBitmap()), Picture(4));
  EXPECT_EQ(img->BitmapListCount(), 4u);

  // the index out of range, and the delete of all items
  try {
    img->SetBitmapListIndex(4);
    ADD_FAILURE();
  } catch (const vcl::ERangeError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nSetBitmapListIndex:  Index out of range.");
  }
  EXPECT_EQ(img->LastError(), 0);
  ASSERT_EQ(img->DeleteBitmapListItems(1, 1), 1);
  EXPECT_EQ(img->BitmapListCount(), 3u);
  EXPECT_EQ(img->GetBitmapListIndex(), 1u);
  ASSERT_EQ(img->DeleteBitmapListItems(0, 3), 1);
  EXPECT_EQ(img->BitmapList(), nullptr);
  EXPECT_FALSE(img->ImagePresent());
  try {
    img->BitmapListCount();
    ADD_FAILURE();
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nBitmapListCount: No bitmap list.");
  }
  EXPECT_EQ(img->LastError(), -2);
  EXPECT_THROW(img->DeleteBitmapListItems(0, 1), EYorlImageError);
}

// Every item goes to the asked depth; the shown one follows.
TEST_F(BitmapList, ColorResOfTheWholeList) {
  EXPECT_THROW(img->ColorResList(8, 0, 0, 256), EYorlImageError);
  EXPECT_EQ(img->LastError(), -2);
  Insert(0, 1);
  Insert(1, 2);
  ASSERT_EQ(img->ColorResList(8, 0, 0, 256), 1);
  EXPECT_EQ(img->GetBitmap()->nBitsPerPixel, 8);
  struct_YORL_Bitmap b;
  ASSERT_EQ(Y_GetBitmapListItem(img->BitmapList(), 1, &b), 1);
  EXPECT_EQ(b.nBitsPerPixel, 8);
  EXPECT_FALSE(img->StatusCallBackSet());
}

// SetBitmapList copies the caller's list, which stays the caller's.
TEST_F(BitmapList, SetBitmapListCopies) {
  HBITMAPLIST mine = nullptr;
  ASSERT_EQ(Y_CreateBitmapList(&mine), 1);
  for (int seed : {5, 6, 7}) {
    struct_YORL_Bitmap a;
    MakeBitmap(&a, 10, 8, seed);
    ASSERT_EQ(Y_InsertBitmapListItem(mine, 0xFFFFFFFFu, &a), 1);
  }
  Insert(0, 1);
  img->SetBitmapList(mine);
  EXPECT_NE(img->BitmapList(), mine);
  EXPECT_EQ(img->BitmapListCount(), 3u);
  EXPECT_EQ(Pixels(img->GetBitmap()), Picture(5, 10, 8));
  img->SetBitmapList(nullptr);
  EXPECT_EQ(img->BitmapList(), nullptr);
  EXPECT_FALSE(img->ImagePresent());
  uint32_t n = 0;
  Y_GetBitmapListCount(mine, &n);
  EXPECT_EQ(n, 3u);
  Y_DestroyBitmapList(mine);
}

// The playback fields without an image, and the animation palette's range.
TEST_F(BitmapList, FieldsWithoutAnImage) {
  try {
    img->GetBitmapLeft();
    ADD_FAILURE();
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nBitmapLeft: Image not allocated.");
  }
  try {
    img->GetBitmapDelay();
    ADD_FAILURE();
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message, " YORLImage1; BitmapDelay: Image is Not Allocated");
  }
  img->SetEnableMethodErrors(false);
  EXPECT_EQ(img->GetBitmapDelay(), 0);
  EXPECT_EQ(img->LastError(), -2);
  EXPECT_THROW(img->GetBitmapTop(), EYorlImageError);  // whatever the switch says
  EXPECT_THROW(img->SetBitmapDisposalMethod(2), EYorlImageError);
  img->SetBitmapEnableTransparency(true);
  EXPECT_EQ(img->LastError(), -2);
  EXPECT_THROW(img->GetAnimationPalette(256), vcl::ERangeError);
  img->SetAnimationPalette(255, 0x123456);
  EXPECT_EQ(img->GetAnimationPalette(255), 0x123456);
  EXPECT_TRUE(img->AnimationPaletteGiven());
  EXPECT_THROW(img->EnableAnimation(true), EYorlImageError);
  Insert(0, 1);
  img->SetBitmapEnableTransparency(true);
  EXPECT_EQ(img->LastError(), 1);
  struct_YORL_Bitmap b;
  ASSERT_EQ(Y_GetBitmapListItem(img->BitmapList(), 0, &b), 1);
  EXPECT_NE(b.uFlags & 0x80, 0u);
}

// The frames of a 640 x 480 GIF composed by the timer equal ImageMagick's
// coalesced frames, one by one; the playback turns itself off at the end
// and OnAnimate says so.
TEST_F(BitmapList, TimerComposesTheFramesAsCoalesceDoes) {
  std::string cmd = "cd '" + dir + "' && ppmmake navy 640 480 | ppmtogif > base.gif 2>/dev/null && for k in 0 1 2 3 4 "
                    "5 6 7 8 9; do ppmmake rgb:$((k*25+10))/$((250-k*20))/$((k*13+40)) 40 30 | ppmtogif > t$k.gif "
                    "2>/dev/null; done && gifsicle --no-loopcount -d 2 -D asis base.gif";
  for (int i = 1; i < 100; ++i) {
    static const char *kDisposal[] = {"asis", "background", "previous"};
    cmd += " -d 2 -D " + std::string(kDisposal[i % 3]) + " --position " + std::to_string(i * 37 % 600) + "," +
           std::to_string(i * 53 % 440) + " t" + std::to_string(i % 10) + ".gif";
  }
  cmd += " > raw.gif && gifsicle --colors 256 raw.gif > anim.gif";
  ASSERT_EQ(Sh(cmd), 0);
  // a frame disposed to the background shows the file's background colour:
  // ImageMagick clears it to transparency, so its frames are laid on that colour
  const auto gif = imagekit::Slurp(P("anim.gif"));
  ASSERT_GT(gif.size(), 13u + 3 * 16);
  const BYTE *bg = &gif[13 + 3 * gif[11]];
  char colour[16];
  std::snprintf(colour, sizeof colour, "#%02X%02X%02X", bg[0], bg[1], bg[2]);
  ASSERT_EQ(Sh("cd '" + dir + "' && convert anim.gif -coalesce -background '" + colour +
               "' -alpha remove -depth 8 rgb:coalesced.rgb"),
            0);
  const auto coalesced = imagekit::Slurp(P("coalesced.rgb"));
  const size_t frame = 640 * 480 * 3;
  ASSERT_EQ(coalesced.size(), 100 * frame);

  ASSERT_EQ(img->Load(P("anim.gif"), 0, 1, -1), 1);
  ASSERT_EQ(img->BitmapListCount(), 100u);
  img->AnimationLoop = false;
  std::vector<int> events;
  img->OnAnimate = [&](vcl::TObject *, bool on) { events.push_back(on); };
  img->EnableAnimation(true);
  ASSERT_TRUE(img->Animating());
  EXPECT_EQ(events, std::vector<int>{1});
  EXPECT_EQ(img->GetBitmap()->nWidth, 640);
  std::vector<std::vector<BYTE>> shown;

  for (int tick = 0; tick < 400 && img->Playback(); ++tick) {
    Run(20);
    if (!img->Playback()) break;
    RECT r{};
    Y_GetPlaybackUpdateRect(img->Playback(), &r, TRUE);
    if (r.right > r.left) shown.push_back(Rgb(img->GetBitmap()));
  }
  EXPECT_FALSE(img->Animating());
  EXPECT_FALSE(img->AnimationEnable());
  EXPECT_EQ(events, (std::vector<int>{1, 0}));
  if (shown.size() != 100u)
    for (size_t i = 0; i < 4 && i < shown.size(); ++i)
      for (size_t j = 0; j < 4; ++j)
        ADD_FAILURE() << i << " vs " << j << ": " << int(shown[i][0]) << "," << int(shown[i][1]) << "," << int(shown[i][2]) << " want " << int(coalesced[j*frame]) << "," << int(coalesced[j*frame+1]) << "," << int(coalesced[j*frame+2]) << " bits " << img->GetAnimationBitsPerPixel() << " "
                      << MaxDiff(shown[i], std::vector<BYTE>(coalesced.begin() + j * frame,
                                                              coalesced.begin() + (j + 1) * frame));
  ASSERT_EQ(shown.size(), 100u);
  for (size_t i = 0; i < shown.size(); ++i) {
    const std::vector<BYTE> want(coalesced.begin() + i * frame, coalesced.begin() + (i + 1) * frame);
    ASSERT_EQ(MaxDiff(shown[i], want), 0) << "frame " << i;
  }
  // the control shows its item again
  EXPECT_EQ(img->GetBitmap()->nWidth, 640);
  EXPECT_TRUE(img->ImagePresent());
}

// With AutoAnimate a load plays the file; with AutoAnimationLoop 1 it loops
// and keeps playing, and processing is refused while it plays.
TEST_F(BitmapList, AutoAnimateLoadPlays) {
  ASSERT_EQ(Sh("cd '" + dir + "' && convert -size 20x16 xc:red a.gif && convert -size 20x16 xc:blue b.gif && "
                               "gifsicle --no-loopcount -d 5 a.gif b.gif > two.gif"),
            0);
  img->SetAutoAnimate(true);
  img->SetAutoAnimationLoop(1);
  int on = 0;
  img->OnAnimate = [&](vcl::TObject *, bool v) { on += v ? 1 : -1; };
  ASSERT_EQ(img->Load(P("two.gif"), 0, 1, -1), 1);
  EXPECT_TRUE(img->AnimationLoop);
  EXPECT_TRUE(img->Animating());
  EXPECT_TRUE(img->AnimationEnable());
  EXPECT_EQ(on, 1);
  EXPECT_EQ(img->BitmapListCount(), 2u);
  for (int i = 0; i < 20; ++i) Run(50);
  EXPECT_TRUE(img->Animating());  // looping
  EXPECT_THROW(img->SetBitmapListIndex(1), EYorlImageError);
  EXPECT_EQ(img->LastError(), -16);
  img->EnableAnimation(false);
  EXPECT_FALSE(img->Animating());
  EXPECT_EQ(on, 0);
  EXPECT_EQ(img->GetBitmap()->nWidth, 20);

  // without the loop the playback ends by itself, showing an item
  img->SetAutoAnimationLoop(0);
  ASSERT_EQ(img->Load(P("two.gif"), 0, 1, -1), 1);
  EXPECT_FALSE(img->AnimationLoop);
  for (int i = 0; i < 20 && img->Animating(); ++i) Run(50);
  EXPECT_FALSE(img->Animating());
  EXPECT_TRUE(img->ImagePresent());
  EXPECT_EQ(img->BitmapListCount(), 2u);
}
