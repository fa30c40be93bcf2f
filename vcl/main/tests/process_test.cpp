// The processing members: each gives what its library call gives on a
// copy of the image, at three depths and with a region; the geometry and
// point members agree with netpbm; the extra steps, the missing image, the
// stop and a failing call.
#include "imagekit.h"

#include <yx/yximgproc.h>
#include <yx/yxregion.h>

#include <functional>

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MakeBitmap;
using imagekit::Pixels;
using imagekit::Ppm;
using imagekit::Rgb;
using imagekit::Sh;

namespace {

using Bmp = struct_YORL_Bitmap;

// One row of the comparison: control and direct do the same work, the first through the member,
// the second through the library on a plain bitmap. Both return the library's status, so the test
// can compare failures as well as successes.
struct Route {
  const char *name;
  std::function<int(TYORLImage *)> control;
  std::function<int(Bmp *)> direct;
  // False drops only the row-by-row comparison. Status, size, depth and view must still match, and
  // at 24 bits without a region the change in the pixels is bounded too.
  bool exact = true;  // the noise goes on from the thread's generator: only its size is checked
};

/* A picture at 1, 8 or 24 bits, with a region on its middle when asked. */
void MakeDepth(Bmp *b, int bits, bool region) {
  MakeBitmap(b, 41, 29, 3);
  // Converts in place, with b as both source and target. The colour count follows the depth: 2 at
  // 1 bit, 256 at 8 bits. A failed ASSERT leaves only this helper, not the test that called it.
  if (bits != 24) ASSERT_EQ(Y_ColorResBitmap(b, b, bits, CRP_FIXEDPALETTE, nullptr, nullptr, 1 << bits, nullptr, nullptr), 1);
  if (region) {
    // The rectangle is 25 x 17 inside a 41 x 29 picture and touches no edge, so there are pixels
    // outside the region on all four sides. A member that ignored the region would change them and
    // fail the comparison.
    RECT r{5, 4, 30, 21};
    ASSERT_EQ(Y_SetBitmapRgnRect(b, nullptr, &r, 1), 1);
  }
}

}  // namespace

class Process : public ImageTest {
 protected:
  // The caller keeps ownership of b: the tests give the same bitmap again or go on using it, and
  // free it themselves at the end.
  void Give(Bmp *b) {
    img->SetBitmap(b);
    ASSERT_TRUE(img->ImagePresent());
  }
};

// Every member of the family against the same call on a copy, byte for byte:
// the status, the size, the depth and every row.
TEST_F(Process, EachMemberEqualsItsLibraryCallOnACopy) {
  // Picturize builds its picture from the bitmaps in a directory, so two plain tiles are made
  // first, in the same 8 x 8 size that the route asks for.
  const std::string cells = dir + "/cells";
  ASSERT_EQ(Sh("mkdir -p '" + cells + "' && convert -size 8x8 xc:red '" + cells + "/a.bmp' && convert -size 8x8 xc:navy '" +
               cells + "/b.bmp'"),
            0);
  Bmp other;
  MakeBitmap(&other, 20, 15, 90);
  // This small region lies on the source, not on the image being processed. Combine has to take
  // its 15 x 10 block from (1, 1) whole, although the region covers only the 5 x 5 corner.
  RECT orgn{0, 0, 5, 5};
  ASSERT_EQ(Y_SetBitmapRgnRect(&other, nullptr, &orgn, 1), 1);
  // The reference for Combine is more than one library call: it copies the source, drops the
  // region from the copy and combines that. Working on a copy leaves the region on other, which
  // the Underlay route passes on as it is.
  const auto combine = [&](Bmp *b) {
    Bmp w;
    Y_InitBitmap(&w, 0, 0, 0);
    Y_CopyBitmap(&w, &other);
    Y_FreeBitmapRgn(&w);
    const int s = Y_CombineBitmap(b, 3, 2, 15, 10, &w, 1, 1, CB_OP_XOR);
    Y_FreeBitmap(&w);
    return s;
  };
  // Rows may stand in any order, because each run starts again from the source picture. The
  // lambdas that capture by reference need cells and other to outlive the table. Some references
  // spell out what the member adds: filter numbers go through YX_BINARYFLT or YX_SPATIALFLT, and
  // Shear fills with 0 instead of the given colour when the bitmap has a region.
  const std::vector<Route> routes = {
      {"AddNoise", [](TYORLImage *c) { return c->AddNoise(300, CHANNEL_MASTER); },
       [](Bmp *b) { return Y_AddBitmapNoise(b, 300, CHANNEL_MASTER); }, false},
      {"AutoTrim", [](TYORLImage *c) { return c->AutoTrim(20); }, [](Bmp *b) { return Y_AutoTrimBitmap(b, 20); }},
      {"Average", [](TYORLImage *c) { return c->Average(3); }, [](Bmp *b) { return Y_AverageFilterBitmap(b, 3); }},
      {"BinaryFilter", [](TYORLImage *c) { return c->BinaryFilter(BFLT_DILATION_OMNI); },
       [](Bmp *b) { return Y_BinaryFilterBitmap(b, YX_BINARYFLT(BFLT_DILATION_OMNI)); }},
      {"Combine", [&](TYORLImage *c) { return c->Combine(3, 2, 15, 10, &other, 1, 1, CB_OP_XOR); }, combine},
      {"ContourFilter", [](TYORLImage *c) { return c->ContourFilter(40, 8, 0, CONTOUR_THIN); },
       [](Bmp *b) { return Y_ContourFilterBitmap(b, 40, 8, 0, CONTOUR_THIN); }},
      {"Contrast", [](TYORLImage *c) { return c->Contrast(300); }, [](Bmp *b) { return Y_ChangeBitmapContrast(b, 300); }},
      {"Deskew", [](TYORLImage *c) { return c->Deskew(); }, [](Bmp *b) { return Y_DeskewBitmap(b, nullptr); }},
      {"Despeckle", [](TYORLImage *c) { return c->Despeckle(); }, [](Bmp *b) { return Y_DespeckleBitmap(b); }},
      {"Emboss", [](TYORLImage *c) { return c->Emboss(EMBOSS_SE, 500); },
       [](Bmp *b) { return Y_EmbossBitmap(b, EMBOSS_SE, 500); }},
      {"FastRotate", [](TYORLImage *c) { return c->FastRotate(90); },
       [](Bmp *b) { return Y_RotateBitmapViewPerspective(b, 90); }},
      {"Fill", [](TYORLImage *c) { return c->Fill(0x123456); }, [](Bmp *b) { return Y_FillBitmap(b, 0x123456); }},
      {"Flip", [](TYORLImage *c) { return c->Flip(); }, [](Bmp *b) { return Y_FlipBitmap(b); }},
      {"GammaCorrect", [](TYORLImage *c) { return c->GammaCorrect(180); },
       [](Bmp *b) { return Y_GammaCorrectBitmap(b, 180); }},
      {"Halftone", [](TYORLImage *c) { return c->Halftone(0, 4500); },
       [](Bmp *b) { return Y_HalfToneBitmapExt(b, 0, 4500); }},
      {"HistoContrast", [](TYORLImage *c) { return c->HistoContrast(200); },
       [](Bmp *b) { return Y_HistoContrastBitmap(b, 200); }},
      {"HistoEqualize", [](TYORLImage *c) { return c->HistoEqualize(); }, [](Bmp *b) { return Y_HistoEqualizeBitmap(b); }},
      {"Hue", [](TYORLImage *c) { return c->Hue(120); }, [](Bmp *b) { return Y_ChangeBitmapHue(b, 120); }},
      {"Intensity", [](TYORLImage *c) { return c->Intensity(-250); },
       [](Bmp *b) { return Y_ChangeBitmapIntensity(b, -250); }},
      {"IntensityDetect", [](TYORLImage *c) { return c->IntensityDetect(60, 180); },
       [](Bmp *b) { return Y_IntensityDetectBitmap(b, 60, 180); }},
      {"Invert", [](TYORLImage *c) { return c->Invert(); }, [](Bmp *b) { return Y_InvertBitmap(b); }},
      {"MaxFilter", [](TYORLImage *c) { return c->MaxFilter(3); }, [](Bmp *b) { return Y_MaxFilterBitmap(b, 3); }},
      {"Median", [](TYORLImage *c) { return c->Median(5); }, [](Bmp *b) { return Y_MedianFilterBitmap(b, 5); }},
      {"MinFilter", [](TYORLImage *c) { return c->MinFilter(3); }, [](Bmp *b) { return Y_MinFilterBitmap(b, 3); }},
      {"Mosaic", [](TYORLImage *c) { return c->Mosaic(4); }, [](Bmp *b) { return Y_MosaicBitmap(b, 4); }},
      {"Oilify", [](TYORLImage *c) { return c->Oilify(3); }, [](Bmp *b) { return Y_OilifyBitmap(b, 3); }},
      {"Picturize", [&](TYORLImage *c) { return c->Picturize(cells, 0, 8, 8); },
       [&](Bmp *b) { return Y_PicturizeBitmap(b, cells.c_str(), 0, 8, 8, nullptr, nullptr); }},
      {"Posterize", [](TYORLImage *c) { return c->Posterize(4); }, [](Bmp *b) { return Y_PosterizeBitmap(b, 4); }},
      {"RemapIntensity", [](TYORLImage *c) { return c->RemapIntensity(CHANNEL_MASTER); },
       [](Bmp *b) {
         // The member takes only the channel, while the library also wants a table of 256 entries.
         // The two agree when that table is all zeros.
         const uint8_t zeros[256] = {};
         return Y_RemapBitmapIntensity(b, zeros, CHANNEL_MASTER);
       }},
      {"Reverse", [](TYORLImage *c) { return c->Reverse(); }, [](Bmp *b) { return Y_ReverseBitmap(b); }},
      {"Rotate", [](TYORLImage *c) { return c->Rotate(3000, ROTATE_RESIZE, 0xFF00FF); },
       [](Bmp *b) { return Y_RotateBitmap(b, 3000, ROTATE_RESIZE, 0xFF00FF); }},
      {"Saturation", [](TYORLImage *c) { return c->Saturation(400); },
       [](Bmp *b) { return Y_ChangeBitmapSaturation(b, 400); }},
      {"Sharpen", [](TYORLImage *c) { return c->Sharpen(500); }, [](Bmp *b) { return Y_SharpenBitmap(b, 500); }},
      {"Shear", [](TYORLImage *c) { return c->Shear(2000, true, 0x00FF00); },
       [](Bmp *b) { return Y_ShearBitmap(b, 2000, 1, Y_BitmapHasRgn(b) == 1 ? 0 : 0x00FF00); }},
      {"Size", [](TYORLImage *c) { return c->Size(60, 17, RESIZE_RESAMPLE); },
       [](Bmp *b) { return Y_SizeBitmap(b, 60, 17, RESIZE_RESAMPLE); }},
      {"Solarize", [](TYORLImage *c) { return c->Solarize(100); }, [](Bmp *b) { return Y_SolarizeBitmap(b, 100); }},
      {"SpatialFilter", [](TYORLImage *c) { return c->SpatialFilter(FLT_SOBEL_HORZ); },
       [](Bmp *b) { return Y_SpatialFilterBitmap(b, YX_SPATIALFLT(FLT_SOBEL_HORZ)); }},
      {"StretchIntensity", [](TYORLImage *c) { return c->StretchIntensity(); },
       [](Bmp *b) { return Y_StretchBitmapIntensity(b); }},
      {"Trim", [](TYORLImage *c) { return c->Trim(4, 3, 20, 12); }, [](Bmp *b) { return Y_TrimBitmap(b, 4, 3, 20, 12); }},
      {"Underlay", [&](TYORLImage *c) { return c->Underlay(&other, 1); },
       [&](Bmp *b) { return Y_UnderlayBitmap(b, &other, 1); }},
  };
  // With method errors off, a call that the library refuses comes back as a status that can be
  // compared. With them on it would end the loop as an exception.
  img->SetEnableMethodErrors(false);
  // The 0 is no depth but a marker for the fourth pass, 24 bits with a region. That pass therefore
  // also skips the noise check below, which asks for bits equal to 24.
  for (int bits : {1, 8, 24, 0}) {
    const bool region = bits == 0;
    Bmp src;
    MakeDepth(&src, region ? 24 : bits, region);
    for (const Route &r : routes) {
      SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(bits) + (region ? " (24 bits with a region)" : ""));
      Give(&src);
      ASSERT_EQ(Y_BitmapHasRgn(img->GetBitmap()) == 1, region);
      Bmp copy;
      Y_InitBitmap(&copy, 0, 0, 0);
      // The copy is taken from the control's bitmap and not from src, so both sides start from the
      // same state, whatever SetBitmap did on the way in.
      ASSERT_EQ(Y_CopyBitmap(&copy, img->GetBitmap()), 1);
      const std::vector<BYTE> start = Pixels(&copy);
      const int want = r.direct(&copy);
      const int got = r.control(img);
      EXPECT_EQ(got, want);
      // LastError holds the plain status after a success too, not only after a failure.
      EXPECT_EQ(img->LastError(), want);
      // Fetched after the call, since a member that changes the size or depth may leave other
      // pixel memory behind than before.
      Bmp *b = img->GetBitmap();
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->nWidth, copy.nWidth);
      EXPECT_EQ(b->nHeight, copy.nHeight);
      EXPECT_EQ(b->nBitsPerPixel, copy.nBitsPerPixel);
      EXPECT_EQ(b->nViewPerspective, copy.nViewPerspective);
      if (r.exact) {
        EXPECT_TRUE(Pixels(b) == Pixels(&copy));
      } else if (bits == 24) {
        // Random noise cannot be compared byte for byte. Instead no byte may move by more than 77,
        // and at least one must differ from the start, so a member that did nothing fails as well.
        EXPECT_LE(imagekit::MaxDiff(Pixels(b), start), 77);
        EXPECT_NE(Pixels(b), start);
      }
      // the list item holds what the control shows
      Bmp item;
      ASSERT_EQ(Y_GetBitmapListItem(img->BitmapList(), static_cast<uint32_t>(img->BitmapListIndex()), &item), 1);
      // Pointers are compared, not contents: the item must share the control's pixel memory. A
      // list not updated after a resize would still point at the old block. Because the memory is
      // shared, item is not freed here.
      EXPECT_EQ(item.pData, b->pData);
      // This width is the one seen through the view. After FastRotate(90) the 41 x 29 picture is
      // 29 wide, although nWidth need not change.
      EXPECT_EQ(img->BitmapWidth(), BITMAPWIDTH(b));
      Y_FreeBitmap(&copy);
    }
    Y_FreeBitmap(&src);
  }
  // Freed only after the last pass, because the Combine and Underlay routes refer to it
  // throughout.
  Y_FreeBitmap(&other);
}

// The point and geometry members against netpbm on a picture it made.
TEST_F(Process, AgreesWithNetpbm) {
  const std::string in = dir + "/in.ppm";
  // The fixed seed makes the picture repeatable. Unequal sides expose a swapped width and height,
  // and a width of 37 forces row padding in the BMP: 37 bytes become 40 at 8 bits, 111 become 112
  // at 24.
  ASSERT_EQ(Sh("ppmpat -randomseed 5 -madras 37 23 > '" + in + "'"), 0);
  struct Case {
    const char *tool;
    std::function<int(TYORLImage *)> op;
  };
  // the kernel's view turn is clockwise for positive angles, as its own tests fix
  const Case cases[] = {
      {"pnminvert", [](TYORLImage *c) { return c->Invert(); }},
      {"pnmflip -tb", [](TYORLImage *c) { return c->Flip(); }},
      {"pnmflip -lr", [](TYORLImage *c) { return c->Reverse(); }},
      {"pnmflip -cw", [](TYORLImage *c) { return c->FastRotate(90); }},
      {"pnmflip -r180", [](TYORLImage *c) { return c->FastRotate(180); }},
      {"pnmflip -ccw", [](TYORLImage *c) { return c->FastRotate(270); }},
      {"pnmcut 4 3 20 12", [](TYORLImage *c) { return c->Trim(4, 3, 20, 12); }},
  };
  for (const Case &c : cases) {
    for (int bits : {24, 8}) {
      SCOPED_TRACE(std::string(c.tool) + " at " + std::to_string(bits));
      // an 8-bit load keeps the BMP's bottom-up rows: the view decides
      const std::string src = dir + "/src.bmp", want = dir + "/want.ppm";
      ASSERT_EQ(Sh("ppmtobmp " + std::string(bits == 8 ? "-bpp 8 " : "") + "'" + in + "' > '" + src + "'"), 0);
      // The expected picture is made from the same BMP that the control loads, not from the
      // original PPM, so anything the conversion to BMP changed affects both sides alike.
      ASSERT_EQ(Sh("bmptopnm '" + src + "' | " + c.tool + " > '" + want + "'"), 0);
      ASSERT_EQ(img->Load(src, 0, 1, 1), 1);
      // Without this the 8-bit cases could pass without testing the view. With 23 rows stored
      // bottom-up, the cut's top row 3 is stored row 19, so Trim must count in the picture as
      // seen.
      if (bits == 8) ASSERT_EQ(img->ViewPerspective(), BOTTOM_LEFT);
      ASSERT_EQ(c.op(img), 1);
      int w = 0, h = 0;
      const std::vector<BYTE> px = Ppm(want, &w, &h);
      EXPECT_EQ(img->BitmapWidth(), w);
      EXPECT_EQ(img->BitmapHeight(), h);
      EXPECT_TRUE(Rgb(img->GetBitmap()) == px);
    }
  }
}

// A missing image is treated differently from a failing library call: it raises even with method
// errors off, and leaves -2 in LastError. Combine gets a null source as well, so the image has to
// be checked before the source is used.
TEST_F(Process, WithoutAnImageRaisesWhateverTheSwitchSays) {
  img->SetEnableMethodErrors(false);
  const std::pair<const char *, std::function<int()>> cases[] = {
      {"Invert", [&] { return img->Invert(); }},
      {"Trim", [&] { return img->AutoTrim(0); }},  // the trim's text, as it always was
      {"Flip", [&] { return img->Flip(); }},
      {"FastRotate", [&] { return img->FastRotate(90); }},
      {"Size", [&] { return img->Size(10, 10, 0); }},
      {"Combine", [&] { return img->Combine(0, 0, 1, 1, nullptr, 0, 0, 0); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    try {
      c.second();
      // Reached only when the member did not throw. It records a failure without leaving the test,
      // so LastError and the remaining cases are still checked.
      ADD_FAILURE() << "no exception";
    } catch (const EYorlImageError &e) {
      EXPECT_EQ(e.Message, std::string("YORLImage1 \n") + c.first + ": Image not allocated.");
    }
    EXPECT_EQ(img->LastError(), -2);
  }
}

// A failing call: quiet without method errors, the first layout with them;
// the image is what the library left and the data link hears nothing.
TEST_F(Process, FailingCall) {
  Bmp a;
  MakeBitmap(&a, 30, 20);
  Give(&a);
  const std::vector<BYTE> before = Pixels(img->GetBitmap());
  int changes = 0;
  img->OnChange = [&](vcl::TObject *) { ++changes; };
  img->SetEnableMethodErrors(false);
  EXPECT_EQ(img->SpatialFilter(33), -13);
  EXPECT_EQ(img->LastError(), -13);
  // The expected status comes from the library itself, called on the test's own bitmap with the
  // same zero width.
  EXPECT_EQ(img->Size(0, 10, 0), Y_SizeBitmap(&a, 0, 10, 0));
  img->SetEnableMethodErrors(true);
  try {
    img->BinaryFilter(8);
    ADD_FAILURE() << "no exception";
  } catch (const EYorlImageError &e) {
    // The message is built from the control's name, the code, then the member and the library's
    // text for that code, with a trailing space.
    EXPECT_EQ(e.Message, "YORLImage1 \nError code: -13\nBinaryFilter: " + GetErrorStr(-13) + " ");
  }
  // Covers the three failing calls together: none of them may have touched the pixels.
  EXPECT_EQ(Pixels(img->GetBitmap()), before);
  EXPECT_FALSE(img->DataModified());
  Y_FreeBitmap(&a);
}

// Median stopped through OnStatus: 0, the image as before, no OnChange.
TEST_F(Process, StoppedMedianLeavesTheImage) {
  Bmp a;
  MakeBitmap(&a, 200, 150);
  Give(&a);
  const std::vector<BYTE> before = Pixels(img->GetBitmap());
  int changes = 0, calls = 0;
  // Attached after Give, so a change raised by SetBitmap is not counted, only one raised by
  // Median.
  img->OnChange = [&](vcl::TObject *) { ++changes; };
  img->OnStatus = [&](vcl::TObject *, int) {
    // Switching the status off inside the event is what stops the filter. The picture must be
    // large enough for the event to come at least twice, and the exact count of 2 below shows that
    // none follows the stop.
    if (++calls == 2) img->SetStatus(false);
  };
  img->SetStatus(true);
  img->SetEnableMethodErrors(false);
  EXPECT_EQ(img->Median(3), 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(Pixels(img->GetBitmap()) == before);
  Y_FreeBitmap(&a);
}

// The steps beyond the call: the hooks with their values, the view prepared
// again, the scroll positions back at 0, the region of a Combine source kept.
class Hooked : public TYORLImage {
 public:
  using TYORLImage::TYORLImage;
  // Logs the hooks in the order they arrive, so one comparison at the end checks order, values and
  // that none came twice.
  std::vector<std::string> calls;
  // The cast keeps the log short: 90.0 is written as 90, where to_string on a double would give
  // 90.000000.
  void ThroughRotate(double a) override { calls.push_back("Rotate " + std::to_string(int(a))); }
  void ThroughFastRotate(double a) override { calls.push_back("FastRotate " + std::to_string(int(a))); }
  // The old size comes first, then the new one: going from 100 x 50 to 200 x 100 logs Size 100 50
  // 200 100.
  void ThroughSize(int a, int b, int c, int d) override {
    calls.push_back("Size " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                    std::to_string(d));
  }
  void ThroughShear() override { calls.push_back("Shear"); }
  void ThroughAutoTrim() override { calls.push_back("AutoTrim"); }
};

TEST_F(Process, HooksAndTheView) {
  auto *h = new Hooked(form);
  h->SetName("Hooked1");
  h->SetParent(form);
  // Smaller than the 100 x 50 picture, so that there is something to scroll.
  h->SetBounds(0, 0, 60, 40);
  Bmp a;
  MakeBitmap(&a, 100, 50);
  h->SetBitmap(&a);
  h->SetUserHScroll(30);
  // Guards the check after Size: a position of 0 there proves a reset only if it was above 0
  // before.
  ASSERT_GT(h->HScrollPos(), 0);
  EXPECT_EQ(h->Size(200, 100, 0), 1);
  EXPECT_EQ(h->HScrollPos(), 0);
  EXPECT_EQ(h->BitmapWidth(), 200);
  EXPECT_EQ(h->FastRotate(90), 1);
  EXPECT_EQ(h->BitmapWidth(), 100);
  EXPECT_EQ(h->BitmapHeight(), 200);
  // The source rectangle must follow the turn as well. Left over from the 200 x 100 picture it
  // would still be 200 wide.
  EXPECT_EQ(h->SrcWidth(), 100);
  EXPECT_EQ(h->Rotate(4500, 0, 0), 1);
  EXPECT_EQ(h->Shear(1000, false, 0), 1);
  EXPECT_EQ(h->AutoTrim(0), 1);
  EXPECT_EQ(h->calls, (std::vector<std::string>{"Size 100 50 200 100", "FastRotate 90", "Rotate 4500", "Shear", "AutoTrim"}));
  // a Combine source with a region: the whole rectangle, the source untouched
  Bmp src;
  MakeBitmap(&src, 10, 10, 50);
  RECT r{0, 0, 2, 2};
  ASSERT_EQ(Y_SetBitmapRgnRect(&src, nullptr, &r, 1), 1);
  // A shallow copy of the structure, sharing src's pointers. The memcmp below then shows whether
  // Combine replaced a field of the caller's bitmap, such as a pointer. It must not be freed along
  // with src.
  const Bmp kept = src;
  Bmp plain;
  Y_InitBitmap(&plain, 0, 0, 0);
  ASSERT_EQ(Y_CopyBitmap(&plain, h->GetBitmap()), 1);
  Bmp nor;
  Y_InitBitmap(&nor, 0, 0, 0);
  ASSERT_EQ(Y_CopyBitmap(&nor, &src), 1);
  // Without its region the reference source gives all 10 x 10 pixels. With it, the combine could
  // be limited to the 2 x 2 corner.
  Y_FreeBitmapRgn(&nor);
  ASSERT_EQ(Y_CombineBitmap(&plain, 0, 0, 10, 10, &nor, 0, 0, CB_OP_XOR), 1);
  EXPECT_EQ(h->Combine(0, 0, 10, 10, &src, 0, 0, CB_OP_XOR), 1);
  EXPECT_TRUE(Pixels(h->GetBitmap()) == Pixels(&plain));
  EXPECT_EQ(std::memcmp(&kept, &src, sizeof src), 0);
  EXPECT_EQ(Y_BitmapHasRgn(&src), 1);
  for (Bmp *b : {&a, &src, &plain, &nor}) Y_FreeBitmap(b);
}
