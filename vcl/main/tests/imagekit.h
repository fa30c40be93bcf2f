// A form with one image control on the headless platform, pictures made
// by outside tools, and the window's pixels.
#pragma once

#include <gtest/gtest.h>
#include <yx/vcl/forms.h>
#include <yx/yxfile.h>
#include <yxplat_testing.h>

#include "Yorlvcl.h"
#include "vcl_testkit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace imagekit {

using vcltest::Have;
using vcltest::Shell;

/* The command's exit status, its output dropped. */
inline int Sh(const std::string &cmd) {
  int st = -1;
  Shell("(" + cmd + ") 2>&1", &st);
  return st;
}

/* The RGB bytes of a binary PPM. */
inline std::vector<BYTE> Ppm(const std::string &path, int *w, int *h) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int max = 0;
  *w = *h = 0;
  f >> magic >> *w >> *h >> max;
  f.get();
  std::vector<BYTE> px(static_cast<size_t>(*w) * *h * 3);
  f.read(reinterpret_cast<char *>(px.data()), static_cast<std::streamsize>(px.size()));
  return px;
}

/* A file's bytes. */
inline std::vector<BYTE> Slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  std::vector<BYTE> bytes(f ? static_cast<size_t>(f.tellg()) : 0);
  f.seekg(0);
  f.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

/* A 24-bit picture with a pattern of its own, top row first. */
inline void MakeBitmap(struct_YORL_Bitmap *b, int w, int h, int seed = 0) {
  Y_InitBitmap(b, w, h, 24);
  b->nViewPerspective = TOP_LEFT;
  ASSERT_EQ(Y_AllocateBitmap(b, ALLOC_MAPPED), 1);
  std::vector<BYTE> row(static_cast<size_t>(b->nBytesPerLine));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      row[x * 3] = static_cast<BYTE>(x * 7 + seed);
      row[x * 3 + 1] = static_cast<BYTE>(y * 5 + seed);
      row[x * 3 + 2] = static_cast<BYTE>((x ^ y) + seed);
    }
    ASSERT_EQ(Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(w * 3)), w * 3);
  }
}

/* Every row of a bitmap, for comparing images. */
inline std::vector<BYTE> Pixels(struct_YORL_Bitmap *b) {
  std::vector<BYTE> all;
  if (!b || !(b->uFlags & 1)) return all;
  std::vector<BYTE> row(static_cast<size_t>(b->nBytesPerLine));
  for (int y = 0; y < b->nHeight; ++y) {
    Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
    all.insert(all.end(), row.begin(), row.end());
  }
  return all;
}

/* The RGB bytes of a bitmap as it is seen (its view turned to top-left),
 * through its colours, top row first. */
inline std::vector<BYTE> Rgb(struct_YORL_Bitmap *b) {
  std::vector<BYTE> px;
  if (!b || !(b->uFlags & 1)) return px;
  struct_YORL_Bitmap seen;
  Y_InitBitmap(&seen, 0, 0, 0);
  if (Y_CopyBitmap(&seen, b) != 1) return px;
  Y_ChangeBitmapViewPerspective(nullptr, &seen, TOP_LEFT);
  const int w = seen.nWidth, h = seen.nHeight, bits = seen.nBitsPerPixel;
  px.resize(static_cast<size_t>(w) * h * 3);
  BYTE *o = px.data();
  if (bits == 24 || bits == 8 || bits == 4 || bits == 2 || bits == 1) {
    // rows and the palette: the fast way for the common depths
    RGBQUAD pal[256] = {};
    if (bits <= 8) Y_GetBitmapColors(b, 0, 1 << bits, pal);
    std::vector<BYTE> row(static_cast<size_t>(seen.nBytesPerLine));
    const bool rgb = seen.nOrder == ORDER_RGB;
    for (int y = 0; y < h; ++y) {
      Y_GetBitmapRow(&seen, row.data(), y, static_cast<uint32_t>(row.size()));
      for (int x = 0; x < w; ++x) {
        if (bits == 24) {
          const BYTE *q = &row[x * 3];
          *o++ = (rgb ? q[0] : q[2]);
          *o++ = (q[1]);
          *o++ = (rgb ? q[2] : q[0]);
          continue;
        }
        const int bit = x * bits;
        const int idx = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        *o++ = (pal[idx].rgbRed);
        *o++ = (pal[idx].rgbGreen);
        *o++ = (pal[idx].rgbBlue);
      }
    }
  } else {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t c = Y_GetPixelColor(&seen, y, x);
        *o++ = (GetRValue(c));
        *o++ = (GetGValue(c));
        *o++ = (GetBValue(c));
      }
  }
  Y_FreeBitmap(&seen);
  return px;
}

inline int MaxDiff(const std::vector<BYTE> &a, const std::vector<BYTE> &b) {
  if (a.size() != b.size()) return 1000;
  if (std::memcmp(a.data(), b.data(), a.size()) == 0) return 0;
  int m = 0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
  return m;
}


class ImageTest : public testing::Test {
 protected:
  void SetUp() override {
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
    YxTestSetScreenDpi(96, 96);
    char t[] = "/tmp/yxvclmainXXXXXX";
    dir = mkdtemp(t);
    form = new vcl::TForm(vcl::Application);
    form->SetName("Form1");
    form->SetClientSize(500, 400);
    img = NewImage("YORLImage1", form);
  }
  void TearDown() override {
    delete form;
    yorlvcl::SetEffectCalls(nullptr);
    YxTestSetClockStep(0);
    imagekit::Sh("rm -rf '" + dir + "'");
  }
  yorlvcl::TYORLImage *NewImage(const char *name, vcl::TWinControl *parent) {
    auto *i = new yorlvcl::TYORLImage(form);
    i->SetName(name);
    i->SetParent(parent);
    return i;
  }
  /* The control's window pixels, painted now (w x h, cut to its client area). */
  std::vector<BYTE> Shown(yorlvcl::TYORLImage *c, int w, int h) {
    HWND wnd = c->Handle();
    InvalidateRect(wnd, nullptr, TRUE);
    UpdateWindow(wnd);
    RECT rc;
    GetClientRect(wnd, &rc);
    w = std::min<int>(w, rc.right);
    h = std::min<int>(h, rc.bottom);
    std::vector<BYTE> px(static_cast<size_t>(w) * h * 3);
    EXPECT_TRUE(YxTestReadWindow(wnd, 0, 0, w, h, px.data()));
    return px;
  }
  /* A picture file loaded by the file engine. */
  void Load(const std::string &file, struct_YORL_Bitmap *b) {
    ASSERT_EQ(Y_LoadBitmap(file.c_str(), b, 0, ORDER_BGR, nullptr, nullptr), 1) << file;
  }
  std::string dir;
  vcl::TForm *form = nullptr;
  yorlvcl::TYORLImage *img = nullptr;
};

}  // namespace imagekit
