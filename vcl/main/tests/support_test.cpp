// The support routines: bitmap and file-information measures, the wave
// format size and the image-list window's message numbers.
#include <gtest/gtest.h>

#include "Yxvclunt.h"

#include <vector>

using namespace yorlvcl;

TEST(Support, BitmapTestsAndTurnedMeasures) {
  EXPECT_FALSE(IsAllocated(nullptr));
  struct_YORL_Bitmap b;
  Y_InitBitmap(&b, 640, 480, 24);
  EXPECT_FALSE(IsAllocated(&b));
  ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), 1);
  EXPECT_TRUE(IsAllocated(&b));
  for (int v : {0, 1, 2, 3, 4, 5, 7, 8}) {
    b.nViewPerspective = v;
    const bool turned = v == 4 || v == 5 || v == 7 || v == 8;
    EXPECT_EQ(ISROTATED(&b), turned) << v;
    EXPECT_EQ(BITMAPWIDTH(&b), turned ? 480 : 640) << v;
    EXPECT_EQ(BITMAPHEIGHT(&b), turned ? 640 : 480) << v;
  }
  Y_FreeBitmap(&b);

  struct_file_information info{};
  info.Width = 640;
  info.Height = 480;
  // only 4 and 8 count as turned for the file information
  for (int v : {0, 4, 5, 7, 8}) {
    info.ViewPerspective = v;
    const bool turned = v == 4 || v == 8;
    EXPECT_EQ(INFOROTATED(&info), turned) << v;
    EXPECT_EQ(INFOWIDTH(&info), turned ? 480 : 640) << v;
    EXPECT_EQ(INFOHEIGHT(&info), turned ? 640 : 480) << v;
  }
}

TEST(Support, WaveFormatSize) {
  WAVEFORMATDATA f{};
  f.wFormatTag = 1;
  f.cbSize = 32;
  EXPECT_EQ(SIZEOF_WAVEFORMATDATA(&f), 18);
  f.wFormatTag = 2;
  EXPECT_EQ(SIZEOF_WAVEFORMATDATA(&f), 50);
  f.cbSize = 0;
  EXPECT_EQ(SIZEOF_WAVEFORMATDATA(&f), 18);
}

namespace {
struct Sent {
  UINT msg;
  WPARAM w;
  LPARAM l;
};
std::vector<Sent> g_sent;
LRESULT CALLBACK Recorder(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= WM_USER) {
    g_sent.push_back({m, w, l});
    return static_cast<LRESULT>(m) * 2;
  }
  return DefWindowProcA(h, m, w, l);
}
}  // namespace

// Every wrapper sends its own message with its arguments in place and
// answers what the window answers; 1051 has no wrapper.
TEST(Support, ImageListWrappersSendTheirMessages) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &Recorder;
  wc.lpszClassName = "YxImgListProbe";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "YxImgListProbe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  auto *item = reinterpret_cast<YILITEM *>(0x1000);
  auto *sel = reinterpret_cast<YILSELOPTION *>(0x2000);
  auto *opt = reinterpret_cast<YILITEMOPTION *>(0x3000);
  POINT pt{};
  COLORREF col = 0;
  struct_YORL_Bitmap bmp{};
  const auto P = [](const void *p) { return reinterpret_cast<LPARAM>(p); };
  const struct {
    LRESULT got;
    UINT msg;
    WPARAM w;
    LPARAM l;
  } cases[] = {
      {Y_ImgListGetSelOptions(w, sel), 1025, 0, P(sel)},
      {Y_ImgListSetSelOptions(w, sel), 1026, 0, P(sel)},
      {Y_ImgListGetItemOptions(w, opt), 1027, 0, P(opt)},
      {Y_ImgListSetItemOptions(w, opt), 1028, 0, P(opt)},
      {Y_ImgListGetRowCount(w), 1029, 0, 0},
      {Y_ImgListGetColumnCount(w), 1030, 0, 0},
      {Y_ImgListGetItemCount(w), 1031, 0, 0},
      {Y_ImgListGetItem(w, 7, item), 1032, 7, P(item)},
      {Y_ImgListClear(w), 1033, 0, 0},
      {Y_ImgListInsert(w, item), 1034, 0, P(item)},
      {Y_ImgListInsertAt(w, 3, item), 1035, 3, P(item)},
      {Y_ImgListSetItem(w, 4, item), 1036, 4, P(item)},
      {Y_ImgListRemove(w, 5), 1037, 5, 0},
      {Y_ImgListSort(w, 9), 1038, 9, 0},
      {Y_ImgListHitTest(w, &pt), 1039, 0, P(&pt)},
      {Y_ImgListScrollItems(w, 12), 1040, 0, 12},
      {Y_ImgListEnsureVisible(w, 6), 1041, 6, 0},
      {Y_ImgListGetSelCount(w), 1042, 0, 0},
      {Y_ImgListGetSelItems(w, item), 1043, 0, P(item)},
      {Y_ImgListGetBackColor(w, &col), 1044, 0, P(&col)},
      {Y_ImgListSetBackColor(w, 0x123456), 1045, 0, 0x123456},
      {Y_ImgListGetBorderColor(w, &col), 1046, 0, P(&col)},
      {Y_ImgListSetBorderColor(w, 0x654321), 1047, 0, 0x654321},
      {Y_ImgListSelectAll(w, TRUE), 1048, 1, 0},
      {Y_ImgListGetScrollStyle(w), 1049, 0, 0},
      {Y_ImgListSetScrollStyle(w, 2), 1050, 2, 0},
      {Y_ImgListGetPageCount(w), 1052, 0, 0},
      {Y_ImgListGetPage(w), 1053, 0, 0},
      {Y_ImgListEnableKeyboard(w, TRUE), 1054, 1, 0},
      {Y_ImgListSetDisplayFlags(w, 0x44), 1055, 0, 0x44},
      {Y_ImgListSetSelBitmap(w, 11, &bmp), 1056, 11, P(&bmp)},
  };
  ASSERT_EQ(g_sent.size(), std::size(cases));
  for (size_t i = 0; i < g_sent.size(); ++i) {
    EXPECT_EQ(g_sent[i].msg, cases[i].msg) << i;
    EXPECT_EQ(g_sent[i].w, cases[i].w) << cases[i].msg;
    EXPECT_EQ(g_sent[i].l, cases[i].l) << cases[i].msg;
    EXPECT_EQ(cases[i].got, static_cast<LRESULT>(cases[i].msg) * 2) << cases[i].msg;
  }
  DestroyWindow(w);
}
