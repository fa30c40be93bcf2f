// The image control's device-dependent bitmaps: the image given to a DDB
// reads back through GetDIBits as ImageMagick decoded the file, and a DDB
// made elsewhere replaces the image; both refuse what they cannot take.
#include "imagekit.h"

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::Ppm;
using imagekit::Rgb;
using imagekit::Sh;

namespace vclddb {

template <class F>
std::string Raises(F f) {
  try {
    f();
  } catch (const vcl::Exception &e) {
    return e.Message;
  }
  return "no exception";
}

// The DDB's pixels as RGB, top row first, through a 24-bit top-down DIB.
std::vector<BYTE> DdbRgb(HDC dc, HBITMAP ddb, int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  std::vector<BYTE> rows(stride * size_t(h));
  EXPECT_EQ(GetDIBits(dc, ddb, 0, UINT(h), rows.data(), &bi, DIB_RGB_COLORS), h);
  std::vector<BYTE> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const BYTE *p = &rows[size_t(y) * stride + size_t(x) * 3];
      rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    }
  return rgb;
}

class Ddb : public ImageTest {};

TEST_F(Ddb, GetAndSetDdbAgainstImageMagick) {
  const std::string in = dir + "/in.ppm";
  ASSERT_EQ(Sh("convert -seed 5 -size 29x17 plasma:fractal -depth 8 '" + in + "'"), 0);
  int w = 0, h = 0;
  const std::vector<BYTE> want = Ppm(in, &w, &h);
  HDC screen = GetDC(nullptr);

  // nothing to give yet
  EXPECT_EQ(Raises([&] { img->GetDDB(screen); }), "YORLImage1 \nGetDDB: Image not allocated.");
  EXPECT_EQ(img->LastError(), -2);

  ASSERT_EQ(img->Load(in, 0, 1, 1), 1);
  HBITMAP ddb = img->GetDDB(screen);
  ASSERT_NE(ddb, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(ddb), sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, w);
  EXPECT_EQ(info.bmHeight, h);
  EXPECT_EQ(DdbRgb(screen, ddb, w, h), want);

  // the DDB back into a new control: the same pixels, one list item
  TYORLImage *other = NewImage("YORLImage2", form);
  EXPECT_FALSE(other->ImagePresent());
  EXPECT_EQ(other->SetDDB(screen, ddb, nullptr), 1);
  EXPECT_TRUE(other->ImagePresent());
  EXPECT_EQ(other->BitmapWidth(), w);
  EXPECT_EQ(other->BitmapHeight(), h);
  EXPECT_EQ(other->BitmapListCount(), 1u);
  EXPECT_EQ(Rgb(other->GetBitmap()), want);
  DeleteObject(reinterpret_cast<HGDIOBJ>(ddb));

  // a handle that is no bitmap leaves the control empty
  img->SetEnableMethodErrors(false);
  EXPECT_NE(img->SetDDB(screen, nullptr, nullptr), 1);
  EXPECT_FALSE(img->ImagePresent());
  img->SetEnableMethodErrors(true);
  EXPECT_NE(Raises([&] { img->SetDDB(screen, nullptr, nullptr); }).find("\nSetDDB: "), std::string::npos);
  ReleaseDC(nullptr, screen);
}

}  // namespace vclddb
