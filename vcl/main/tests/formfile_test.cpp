// A form file as an application author writes it: the image control's
// settings and its OnPaint handler load through the component layer's
// reader and paint what the same settings made in code paint.
#include "imagekit.h"

#include <yx/vcl/formfile.h>

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MakeBitmap;

class TPaintForm : public vcl::TForm {
  VCL_CLASS(TPaintForm, vcl::TForm)
  using TForm::TForm;
  void ImagePaint(vcl::TObject *) { ++paints; }
  int paints = 0;
  TYORLImage *YORLImage1 = nullptr;
};

VCL_IMPLEMENT_CLASS(TPaintForm, {}, {vcl::PublishedMethod<&TPaintForm::ImagePaint, vcl::TNotifyEvent>("ImagePaint")},
                    {vcl::PublishedField<&TPaintForm::YORLImage1>("YORLImage1")})

class FormFile : public ImageTest {};

TEST_F(FormFile, LoadedSettingsPaintAsTheSameSettingsInCode) {
  auto *loaded = new TPaintForm(vcl::Application);
  loaded->AfterConstruction();
  ASSERT_NE(loaded->YORLImage1, nullptr);
  TYORLImage *a = loaded->YORLImage1;
  EXPECT_EQ(a->PaintSizeMode(), smZoom);
  EXPECT_EQ(a->GetPaintZoomFactor(), 150);
  EXPECT_EQ(a->FrameWidth(), 6);
  EXPECT_EQ(a->PaintEffect(), 2001);
  EXPECT_FALSE(a->AutoScroll());

  // the same settings through the writers
  TYORLImage *b = img;
  b->SetBounds(8, 8, 240, 180);
  b->SetAutoScroll(false);
  b->SetBackColor(0x336699);
  b->SetPaintSizeMode(smZoom);
  b->SetPaintZoomFactor(150);
  b->SetFrameThickness(2);
  b->SetFrameInnerThickness(1);
  b->SetFrameOuterThickness(3);
  b->SetFrameColor(vcl::clRed);
  b->SetFrameInnerStyle(fisRaised);
  b->SetPaintEffect(2001);
  b->SetPaintMaxPasses(3);
  b->SetEffectGrain(4);

  for (TYORLImage *c : {a, b}) {
    struct_YORL_Bitmap pic;
    MakeBitmap(&pic, 120, 90, 13);
    c->SetRefBitmap(true);
    c->SetBitmap(&pic);
  }
  EXPECT_EQ(a->DstWidth(), 180);
  loaded->paints = 0;
  const std::vector<BYTE> from_file = Shown(a, 240, 180);
  const std::vector<BYTE> from_code = Shown(b, 240, 180);
  EXPECT_EQ(loaded->paints, 1);
  EXPECT_EQ(from_file.size(), from_code.size());
  EXPECT_TRUE(from_file == from_code);
  // written again, the form gives the same settings
  const std::string text = vcl::ObjectToText(loaded);
  EXPECT_NE(text.find("PaintSizeMode = smZoom"), std::string::npos) << text;
  EXPECT_NE(text.find("PaintZoomFactor = 150"), std::string::npos) << text;
  EXPECT_NE(text.find("OnPaint = ImagePaint"), std::string::npos) << text;
  delete loaded;
}
