// The main window's Image and Processing menus and the frame write-back.
#include "Mainform.h"

#include <yx/vcl/graphics.h>

using namespace vcl;

namespace dicomdemo {

void TMainFrm::ImageMenuClick(TObject *) {
  const int count = static_cast<int>(YORLImage1->BitmapListCount());
  const int index = static_cast<int>(YORLImage1->GetBitmapListIndex());
  for (TMenuItem *m : {Image_Animation, Image_AnimationLoop, Image_N7, Image_N8}) m->SetVisible(count > 1);
  Image_FirstFrame->SetVisible(index != 0);
  Image_PreviousFrame->SetVisible(index != 0);
  Image_NextFrame->SetVisible(index < count - 1);
  Image_LastFrame->SetVisible(index < count - 1);
}

#define YX_SIZE_COMMAND(Handler, Mode, Zoom, ...)          \
  void TMainFrm::Handler(TObject *) {                      \
    UncheckZoomItems();                                    \
    for (TMenuItem *m : {__VA_ARGS__}) m->SetChecked(true); \
    YORLImage1->SetPaintSizeMode(yorlvcl::Mode);           \
    if (Zoom) YORLImage1->SetPaintZoomFactor(Zoom);        \
    YORLImage1->ForceRepaint();                            \
  }
YX_SIZE_COMMAND(Image_NormalClick, smNormal, 0, Image_Normal)
YX_SIZE_COMMAND(Image_FitClick, smFit, 0, Image_Fit)
YX_SIZE_COMMAND(Image_ZoomIn2xClick, smZoom, 200, Image_ZoomIn, Image_ZoomIn2x)
YX_SIZE_COMMAND(Image_ZoomIn4XClick, smZoom, 400, Image_ZoomIn, Image_ZoomIn4X)
YX_SIZE_COMMAND(Image_ZoomOut2XClick, smZoom, 50, Image_ZoomOut, Image_ZoomOut2X)
YX_SIZE_COMMAND(Image_ZoomOut4XClick, smZoom, 25, Image_ZoomOut, Image_ZoomOut4X)
#undef YX_SIZE_COMMAND

void TMainFrm::Image_FirstFrameClick(TObject *) { YORLImage1->SetBitmapListIndex(0); }
void TMainFrm::Image_NextFrameClick(TObject *) {
  YORLImage1->SetBitmapListIndex(YORLImage1->GetBitmapListIndex() + 1);
}
void TMainFrm::Image_PreviousFrameClick(TObject *) {
  YORLImage1->SetBitmapListIndex(YORLImage1->GetBitmapListIndex() - 1);
}
void TMainFrm::Image_LastFrameClick(TObject *) { YORLImage1->SetBitmapListIndex(YORLImage1->BitmapListCount() - 1); }

void TMainFrm::ProcessingMenuClick(TObject *) {
  Processing_WindowLevel->SetVisible(false);
  if (YORLImage1->GetBitmap() && (YORLImage1->BitmapBits() == 12 || YORLImage1->BitmapBits() == 16) &&
      YORLImage1->IsGrayScaleBitmap() != 0)
    Processing_WindowLevel->SetVisible(true);
}

#define YX_PROCESS_COMMAND(Handler, Call) \
  void TMainFrm::Handler(TObject *) {     \
    if (YORLImage1->Call == 1) WriteFramesBack(); \
  }
YX_PROCESS_COMMAND(Processing_FlipClick, Flip())
YX_PROCESS_COMMAND(Processing_ReverseClick, Reverse())
YX_PROCESS_COMMAND(GrayScale81Click, GrayScale(8))
YX_PROCESS_COMMAND(GrayScale121Click, GrayScale(12))
YX_PROCESS_COMMAND(GrayScale161Click, GrayScale(16))
YX_PROCESS_COMMAND(Processing_InvertClick, Invert())
YX_PROCESS_COMMAND(Processing_HistogramEqualizeClick, HistoEqualize())
YX_PROCESS_COMMAND(Processing_StretchIntensityClick, StretchIntensity())
#undef YX_PROCESS_COMMAND

int TMainFrm::WriteFramesBack() {
  static const int kCompression[] = {0, 1, 3, 2};
  static const int kPhotometric[] = {1, 2, 3};
  static const int kBits[] = {8, 16, 24};
  // an option outside its list reaches the component as a value it refuses
  const int compression = SaveCompression >= 0 && SaveCompression < 4 ? kCompression[SaveCompression] : -1;
  const int photometric = SavePhotometric >= 0 && SavePhotometric < 3 ? kPhotometric[SavePhotometric] : -1;
  const int bits = SaveBitsPerPixel >= 0 && SaveBitsPerPixel < 3 ? kBits[SaveBitsPerPixel] : -1;
  int r;
  {
    Hourglass h;
    const bool errors = YORLDicom1->EnableMethodErrors();
    YORLDicom1->SetEnableMethodErrors(false);
    if (YORLImage1->BitmapListCount() < 2) {
      YORLDicom1->GetImageInformation(0);
      YORLDicom1->SetBitmap(YORLImage1->GetBitmap());
      r = YORLDicom1->SetBitmapValue(compression, photometric, bits, SaveQFactor);
      YORLDicom1->SetBitmap(nullptr);
    } else {
      const uint32_t index = YORLImage1->GetBitmapListIndex();
      YORLDicom1->GetImageInformation(static_cast<int>(index));
      // The new frame goes in first and the old one, now after it, goes
      // afterwards: a refused encode leaves the element as it was.
      r = YORLDicom1->InsertBitmapValue(YORLImage1->GetBitmap(), index, compression, photometric, bits, SaveQFactor);
      if (r == 1) r = YORLDicom1->DeleteBitmapValue(index + 1, 1);
    }
    YORLDicom1->SetEnableMethodErrors(errors);
  }
  YORLImage1->ForceRepaint();
  if (r != 1) Message("Error Updating DataSet!");
  return r;
}

}  // namespace dicomdemo
