// Pixels, rows, palettes, colour planes, device contexts, DIBs from outside
// writers, the clipboard, capture, new bitmaps and rendering, against
// ImageMagick and netpbm.
#include "imagekit.h"

#include <yx/yximgproc.h>

#include <functional>

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MakeBitmap;
using imagekit::Pixels;
using imagekit::Ppm;
using imagekit::Rgb;
using imagekit::Sh;
using imagekit::Slurp;

namespace {

using Bmp = struct_YORL_Bitmap;

uint32_t Rd32(const BYTE *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void Wr32(BYTE *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

/* A global block holding the bytes. */
HGLOBAL Block(const std::vector<BYTE> &bytes) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  memcpy(GlobalLock(g), bytes.data(), bytes.size());
  GlobalUnlock(g);
  return g;
}

/* The packed DIB of a BMP file: what follows the 14-byte file header. */
std::vector<BYTE> PackedDib(const std::vector<BYTE> &file) {
  return std::vector<BYTE>(file.begin() + 14, file.end());
}

}  // namespace

class Access : public ImageTest {
 protected:
  void Give(int w = 30, int h = 20) {
    Bmp a;
    MakeBitmap(&a, w, h);
    img->SetBitmap(&a);
    Y_FreeBitmap(&a);
  }
  template <class F>
  std::string Raises(F f) {
    try {
      f();
    } catch (const vcl::Exception &e) {
      return e.Message;
    }
    return "no exception";
  }
  std::string Picture() {
    const std::string f = dir + "/in.ppm";
    EXPECT_EQ(Sh("convert -seed 2 -size 37x23 plasma:fractal -depth 8 '" + f + "'"), 0);
    return f;
  }
};

// Pixel[X, Y] is in the top-left view whatever the bitmap's own.
TEST_F(Access, PixelInTheTopLeftView) {
  Bmp a;
  MakeBitmap(&a, 10, 6);
  const uint32_t top_left = Y_GetPixelColor(&a, 0, 0);
  ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &a, BOTTOM_LEFT), 1);
  img->SetBitmap(&a);
  Y_FreeBitmap(&a);
  EXPECT_EQ(img->GetPixelColor(0, 0), top_left);
  img->SetPixelColor(9, 5, 0x0000FF);
  EXPECT_EQ(img->GetPixelColor(9, 5), 0x0000FFu);
  EXPECT_EQ(Y_GetPixelColor(img->GetBitmap(), 0, 9), 0x0000FFu);  // the bottom row is stored first
  Bmp item;
  Y_GetBitmapListItem(img->BitmapList(), 0, &item);
  EXPECT_EQ(Y_GetPixelColor(&item, 0, 9), 0x0000FFu);
  // a failing write raises whatever the switch says
  img->SetEnableMethodErrors(false);
  EXPECT_NE(Raises([&] { img->SetPixelColor(10, 0, 0); }).find("\nPixel[]: "), std::string::npos);
  EXPECT_NE(img->LastError(), 1);
}

TEST_F(Access, RowsAndTheirErrors) {
  Give(30, 20);
  std::vector<BYTE> row(90), part(9, 0x5A);
  EXPECT_EQ(img->GetBitmapRow(row.data(), 3, 90), 90);
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_EQ(img->PutBitmapRowCol(part.data(), 3, 2, 9), 9);
  EXPECT_EQ(img->GetBitmapRowCol(row.data(), 3, 2, 9), 9);
  EXPECT_EQ(std::vector<BYTE>(row.begin(), row.begin() + 9), part);
  img->SetEnableMethodErrors(false);
  EXPECT_LT(img->GetBitmapRow(row.data(), 20, 90), 1);
  img->SetEnableMethodErrors(true);
  EXPECT_EQ(Raises([&] { img->PutBitmapRow(row.data(), 3, 0); }).substr(0, 26), "YORLImage1 \nError code: 0\n");
  delete img;
  img = NewImage("YORLImage1", form);
  EXPECT_EQ(Raises([&] { img->GetBitmapRow(row.data(), 0, 1); }), "YORLImage1 \nGetBitmapRow: Image not allocated.");
  EXPECT_EQ(Raises([&] { img->GetPixelColor(0, 0); }), "YORLImage1 \nPixel[]: Image not allocated.");
  EXPECT_EQ(img->LastError(), -2);
}

TEST_F(Access, PaletteEntries) {
  const std::string f = dir + "/p.bmp";
  ASSERT_EQ(Sh("convert '" + Picture() + "' -colors 16 -type Palette BMP3:'" + f + "'"), 0);
  ASSERT_EQ(img->Load(f, 0, 1, 1), 1);
  ASSERT_LE(img->BitmapBits(), 8);
  img->SetBitmapColor(1, 0x123456);
  EXPECT_EQ(static_cast<uint32_t>(img->GetBitmapColor(1)), 0x123456u);
  EXPECT_EQ(Raises([&] { img->GetBitmapColor(256); }), "YORLImage1 \nBitmapPalette[]: Index out of range.");
  EXPECT_EQ(img->LastError(), 0);
  EXPECT_NE(img->GetPalette(), nullptr);
  EXPECT_EQ(img->GetPalette(), img->GetPalette());
  img->NewLocalPalette();
  HDC dc = GetDC(img->Handle());
  HPALETTE own = img->GetBitmapPalette(dc);
  EXPECT_NE(own, nullptr);
  DeleteObject(reinterpret_cast<HGDIOBJ>(own));
  ReleaseDC(img->Handle(), dc);
  // a 24-bit image has no palette to write
  Give();
  img->SetEnableMethodErrors(false);
  img->SetBitmapColor(0, 0);
  EXPECT_EQ(img->LastError(), -13);
}

// ColorSeparate in RGB equals convert -separate; ColorMerge rebuilds the
// image in every model, also on a control without an image.
TEST_F(Access, PlanesAgainstImageMagick) {
  const std::string f = Picture();
  ASSERT_EQ(img->Load(f, 0, 1, 1), 1);
  const std::vector<BYTE> whole = Rgb(img->GetBitmap());
  EXPECT_EQ(img->ColorSeparate(COLORSEP_RGB), 1);
  ASSERT_EQ(Sh("cd '" + dir + "' && convert '" + f + "' -separate -depth 8 plane%d.pgm"), 0);
  // the planes come blue, green, red
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Bmp *p = img->GetColorPlane(2 - i);
    ASSERT_NE(p, nullptr);
    const std::vector<BYTE> want = Slurp(dir + "/plane" + std::to_string(i) + ".pgm");
    const std::vector<BYTE> got = Rgb(p);
    ASSERT_EQ(got.size(), size_t(37 * 23 * 3));
    std::vector<BYTE> grey;
    for (size_t k = 0; k < got.size(); k += 3) grey.push_back(got[k]);
    EXPECT_TRUE(std::equal(grey.begin(), grey.end(), want.end() - long(grey.size())));
  }
  EXPECT_EQ(img->GetColorPlane(3), nullptr);
  EXPECT_EQ(Raises([&] { img->GetColorPlane(4); }), "YORLImage1 \nColorPlanes[]: Index out of range.");
  for (int model : {int(COLORSEP_RGB), int(COLORSEP_CMYK), int(COLORSEP_CMY), int(COLORSEP_HSV), int(COLORSEP_HLS)}) {
    SCOPED_TRACE(model);
    ASSERT_EQ(img->Load(f, 0, 1, 1), 1);
    EXPECT_EQ(img->ColorSeparate(model), 1);
    // a second control, empty, takes the planes and merges them
    auto *other = NewImage("YORLImage2", form);
    for (int i = 0; i < 4; ++i) other->SetColorPlane(i, img->GetColorPlane(i));
    EXPECT_EQ(other->ColorMerge(model), 1);
    EXPECT_TRUE(other->ImagePresent());
    EXPECT_EQ(other->BitmapListCount(), 1u);
    // the same planes merged by the library directly
    Bmp direct;
    Y_InitBitmap(&direct, 0, 0, 0);
    Bmp *planes[4] = {img->GetColorPlane(0), img->GetColorPlane(1), img->GetColorPlane(2), img->GetColorPlane(3)};
    Bmp spare[4];
    for (int i = 0; i < 4; ++i)
      if (!planes[i]) {
        Y_InitBitmap(&spare[i], 0, 0, 0);
        planes[i] = &spare[i];
      }
    ASSERT_EQ(Y_ColorMergeBitmap(&direct, planes, uint32_t(model)), 1);
    EXPECT_TRUE(Pixels(other->GetBitmap()) == Pixels(&direct));
    Y_FreeBitmap(&direct);
    // hue and saturation kept in eight bits lose a little
    const int tolerance = model == int(COLORSEP_HSV) || model == int(COLORSEP_HLS) ? 12 : 0;
    EXPECT_LE(imagekit::MaxDiff(Rgb(other->GetBitmap()), whole), tolerance);
    delete other;
  }
}

// A context on the image keeps every operation out until it is released.
TEST_F(Access, BitmapAndClientContexts) {
  Give();
  HDC dc = img->GetBitmapDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(Raises([&] { img->Invert(); }), "YORLImage1 \nError code: 0\nProcessing not allowed: " + GetErrorStr(0) + " ");
  EXPECT_EQ(img->ReleaseBitmapDC(), 1);
  EXPECT_EQ(img->Invert(), 1);
  EXPECT_NE(Raises([&] { img->ReleaseBitmapDC(); }).find("ReleaseBitmapDC"), std::string::npos);
  img->SetEnableMethodErrors(false);
  EXPECT_EQ(img->ReleaseBitmapDC(), 0);
  HDC client = img->GetClientDC();
  EXPECT_NE(client, nullptr);
  EXPECT_EQ(img->GetClientDC(), client);
  EXPECT_EQ(img->ReleaseClientDC(), 1);
  EXPECT_EQ(img->ReleaseClientDC(), 0);
}

// SetDIB of BMP files written by ImageMagick (40- and 124-byte headers, 1 to
// 32 bits, bit masks, run lengths) equals bmptopnm of the same files; each
// 124-byte one also cut to the 108-byte header, and its masks also put after
// a 40-byte header, as other writers and the clipboard have them.
TEST_F(Access, SetDibOfImageMagickFilesEqualsBmptopnm) {
  const std::string in = Picture();
  struct Case {
    const char *name, *options;
    uint32_t header;
    int tolerance = 0;
  };
  // five-bit channels widen by repeating their bits, netpbm by rounding; the
  // kernel keeps 16 bits as 5-5-5, so a six-bit green loses its lowest bit
  const Case cases[] = {
      {"BMP3 1 bit", "-type Bilevel BMP3:", 40},
      {"BMP3 4 bits, run-length", "-colors 16 -type Palette BMP3:", 40},
      {"BMP3 8 bits", "-colors 200 -type Palette -compress none BMP3:", 40},
      {"BMP3 24 bits", "-type TrueColor BMP3:", 40},
      {"BMP 4 bits", "-colors 12 -type Palette -compress none BMP:", 124},
      {"BMP 8 bits", "-colors 100 -type Palette -compress none BMP:", 124},
      {"BMP 16 bits 565", "-define bmp:subtype=RGB565 BMP:", 124, 5},
      {"BMP 16 bits 555", "-define bmp:subtype=RGB555 BMP:", 124, 1},
      {"BMP 24 bits", "-type TrueColor BMP:", 124},
      {"BMP 32 bits", "-alpha on -channel A -evaluate set 50% +channel BMP:", 124},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string f = dir + "/d.bmp", want = dir + "/d.ppm";
    ASSERT_EQ(Sh("convert '" + in + "' " + c.options + "'" + f + "' && bmptopnm '" + f + "' | ppmtoppm > '" + want + "'"),
              0);
    const std::vector<BYTE> file = Slurp(f);
    ASSERT_GT(file.size(), 54u);
    ASSERT_EQ(Rd32(&file[14]), c.header);
    int w = 0, h = 0;
    const std::vector<BYTE> px = Ppm(want, &w, &h);
    std::vector<std::pair<std::string, std::vector<BYTE>>> blocks = {{"as written", PackedDib(file)}};
    const std::vector<BYTE> bits(file.begin() + Rd32(&file[10]), file.end());
    const std::vector<BYTE> table(file.begin() + 14 + c.header, file.begin() + Rd32(&file[10]));
    if (c.header == 124) {
      std::vector<BYTE> v4(file.begin() + 14, file.begin() + 14 + 108);
      Wr32(&v4[0], 108);
      v4.insert(v4.end(), table.begin(), table.end());
      v4.insert(v4.end(), bits.begin(), bits.end());
      blocks.emplace_back("108-byte header", v4);
      if (Rd32(&file[30]) == BI_BITFIELDS) {
        std::vector<BYTE> d(file.begin() + 14, file.begin() + 14 + 52);
        Wr32(&d[0], 40);
        d.insert(d.end(), bits.begin(), bits.end());
        blocks.emplace_back("40-byte header and masks", d);
      }
    }
    for (const auto &b : blocks) {
      SCOPED_TRACE(b.first);
      HGLOBAL dib = Block(b.second);
      EXPECT_EQ(img->SetDIB(dib), 1);
      GlobalFree(dib);
      EXPECT_EQ(img->BitmapWidth(), w);
      EXPECT_EQ(img->BitmapHeight(), h);
      EXPECT_LE(imagekit::MaxDiff(Rgb(img->GetBitmap()), px), c.tolerance);
      EXPECT_EQ(img->BitmapListCount(), 1u);
    }
  }
}

// Blocks that claim more than they hold: -13, nothing read past the block.
TEST_F(Access, SetDibRefusesBlocksThatClaimTooMuch) {
  const std::string f = dir + "/d.bmp";
  ASSERT_EQ(Sh("convert '" + Picture() + "' -colors 200 -type Palette -compress none BMP3:'" + f + "'"), 0);
  const std::vector<BYTE> dib = PackedDib(Slurp(f));
  struct Case {
    const char *name;
    std::function<void(std::vector<BYTE> &)> spoil;
  };
  const Case cases[] = {
      {"a million colours", [](std::vector<BYTE> &d) { Wr32(&d[32], 1000000); }},
      {"a header past the block", [](std::vector<BYTE> &d) { Wr32(&d[0], uint32_t(d.size()) + 4); }},
      {"a header shorter than any", [](std::vector<BYTE> &d) { Wr32(&d[0], 20); }},
      {"rows cut short", [](std::vector<BYTE> &d) { d.resize(d.size() - 7); }},
      {"a height past the rows", [](std::vector<BYTE> &d) { Wr32(&d[8], 0x40000000); }},
      {"a block of three bytes", [](std::vector<BYTE> &d) { d.resize(3); }},
  };
  img->SetEnableMethodErrors(false);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> d = dib;
    c.spoil(d);
    HGLOBAL g = Block(d);
    EXPECT_EQ(img->SetDIB(g), -13);
    EXPECT_FALSE(img->ImagePresent());
    GlobalFree(g);
  }
  EXPECT_EQ(img->SetDIB(nullptr), -1);
}

// GetDIB with a file header reads in bmptopnm; Copy then Paste gives the same pixels.
TEST_F(Access, GetDibCopyAndPaste) {
  const std::string in = Picture();
  ASSERT_EQ(img->Load(in, 0, 1, 1), 1);
  const std::vector<BYTE> before = Rgb(img->GetBitmap());
  HGLOBAL dib = img->GetDIB();
  ASSERT_NE(dib, nullptr);
  const size_t size = GlobalSize(dib);
  const BYTE *p = static_cast<const BYTE *>(GlobalLock(dib));
  std::vector<BYTE> file(14);
  file[0] = 'B';
  file[1] = 'M';
  Wr32(&file[2], uint32_t(14 + size));
  const uint32_t bits = p[14] | p[15] << 8, colours = Rd32(p + 32);
  Wr32(&file[10], 14 + Rd32(p) + (bits <= 8 ? (colours ? colours : 1u << bits) * 4 : 0));
  file.insert(file.end(), p, p + size);
  GlobalUnlock(dib);
  GlobalFree(dib);
  {
    std::ofstream(dir + "/out.bmp", std::ios::binary).write(reinterpret_cast<const char *>(file.data()), long(file.size()));
  }
  ASSERT_EQ(Sh("bmptopnm '" + dir + "/out.bmp' > '" + dir + "/out.ppm'"), 0);
  int w = 0, h = 0;
  EXPECT_TRUE(Ppm(dir + "/out.ppm", &w, &h) == before);

  // an empty clipboard, then one that holds only text: nothing to paste
  ASSERT_TRUE(OpenClipboard(img->Handle()));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(img->Paste(9), 0);
  EXPECT_TRUE(img->ImagePresent());
  ASSERT_TRUE(OpenClipboard(img->Handle()));
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
  memcpy(GlobalLock(text), "hello", 6);
  GlobalUnlock(text);
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();
  EXPECT_EQ(img->Paste(9), 0);
  img->SetEnableMethodErrors(false);
  EXPECT_NE(img->Paste(0), 1);
  EXPECT_FALSE(img->ImagePresent());

  ASSERT_EQ(img->Load(in, 0, 1, 1), 1);
  EXPECT_EQ(img->Copy(2 | 8), 1);
  EXPECT_EQ(img->Paste(9), 1);
  auto *other = NewImage("YORLImage2", form);
  EXPECT_EQ(other->Paste(0), 1);
  EXPECT_TRUE(Rgb(other->GetBitmap()) == before);
}

// CreateBitmap puts the new bitmap at the current index and shows it.
TEST_F(Access, CreateBitmapAtTheCurrentIndex) {
  Give(30, 20);
  Bmp second;
  MakeBitmap(&second, 5, 5);
  ASSERT_EQ(img->InsertBitmapListItem(1, &second), 1);
  ASSERT_EQ(img->BitmapListCount(), 2u);
  EXPECT_EQ(img->CreateBitmap(10, 10, 24), 1);
  EXPECT_EQ(img->BitmapListCount(), 3u);
  EXPECT_EQ(img->BitmapListIndex(), 0);
  EXPECT_EQ(img->BitmapWidth(), 10);
  Bmp item;
  Y_GetBitmapListItem(img->BitmapList(), 1, &item);
  EXPECT_EQ(item.nWidth, 30);
  // on an empty control a new list
  auto *other = NewImage("YORLImage2", form);
  EXPECT_EQ(other->CreateBitmap(7, 3, 8), 1);
  EXPECT_EQ(other->BitmapListCount(), 1u);
  EXPECT_EQ(other->BitmapBits(), 8);
}

// Capture of the virtual screen gives what was put on it: ImageMagick's
// picture, rendered there at its size.
TEST_F(Access, CaptureOfTheScreen) {
  const std::string in = Picture();
  ASSERT_EQ(img->Load(in, 0, 1, 1), 1);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(img->Render(screen, 100, 80, 37, 23), 1);
  ReleaseDC(nullptr, screen);
  auto *other = NewImage("YORLImage2", form);
  EXPECT_EQ(other->Capture(nullptr, 100, 80, 37, 23), 1);
  EXPECT_EQ(other->BitmapWidth(), 37);
  EXPECT_EQ(other->BitmapListCount(), 1u);
  int w = 0, h = 0;
  EXPECT_TRUE(Rgb(other->GetBitmap()) == Ppm(in, &w, &h));
  // a device context of its own
  const YxTestDevice printer{DT_RASPRINTER, 24, 60, 40, 300, 300, FALSE, nullptr, 0};
  HDC dc = YxTestCreateDevice(&printer);
  EXPECT_EQ(img->Render(dc, 3, 4, 37, 23), 1);
  EXPECT_EQ(other->Capture(dc, 3, 4, 37, 23), 1);
  EXPECT_TRUE(Rgb(other->GetBitmap()) == Ppm(in, &w, &h));
  DeleteDC(dc);
}

// Render on a virtual printer equals convert -sample at the printer's size.
TEST_F(Access, RenderOnAPrinterEqualsSample) {
  const std::string in = Picture();
  ASSERT_EQ(img->Load(in, 0, 1, 1), 1);
  for (auto [w, h] : {std::pair{74, 46}, std::pair{111, 69}, std::pair{37, 23}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const YxTestDevice printer{DT_RASPRINTER, 24, w + 10, h + 10, 300, 300, FALSE, nullptr, 0};
    HDC dc = YxTestCreateDevice(&printer);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(TYORLImage::DeviceBitsPerPixel(dc), 24);
    EXPECT_EQ(img->Render(dc, 5, 5, w, h), 1);
    std::vector<BYTE> got(size_t(w) * h * 3);
    ASSERT_TRUE(YxTestReadDc(dc, 5, 5, w, h, got.data()));
    DeleteDC(dc);
    const std::string want = dir + "/s.ppm";
    ASSERT_EQ(Sh("convert '" + in + "' -sample " + std::to_string(w) + "x" + std::to_string(h) + "! '" + want + "'"), 0);
    int ww = 0, hh = 0;
    EXPECT_TRUE(Ppm(want, &ww, &hh) == got);
  }
  // a metafile counts as 24 bits
  HDC meta = CreateMetaFileA(nullptr);
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(GetDeviceCaps(meta, TECHNOLOGY), DT_METAFILE);
  EXPECT_EQ(TYORLImage::DeviceBitsPerPixel(meta), 24);
  EXPECT_EQ(img->Render(meta, 0, 0, 37, 23), 1);
  DeleteMetaFile(CloseMetaFile(meta));
}
