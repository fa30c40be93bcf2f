// The main window's Image and Processing menus and the frame write-back.
#include "Mainform.h"

#include <yx/vcl/graphics.h>

#include <string>

using namespace vcl;

namespace dicomdemo {

// Handles the commands on the shown image: zoom, frame stepping, animation, pixel processing and
// the image report. Commands that change pixels work on the image control first and, when that
// reports 1, call WriteFramesBack to encode the current frame into the data set; zoom and window
// level only change the painting. Menu items are shown or hidden as their menu opens, and the
// frame commands rely on that because they don't check the index themselves. With 5 frames and
// index 4, next and last are hidden, since 4 is not below 4.
void TMainFrm::ImageMenuClick(TObject *) {
  const int count = static_cast<int>(YORLImage1->BitmapListCount());
  const int index = static_cast<int>(YORLImage1->GetBitmapListIndex());
  for (TMenuItem *m : {Image_Animation, Image_AnimationLoop, Image_N7, Image_N8}) m->SetVisible(count > 1);
  Image_FirstFrame->SetVisible(index != 0);
  Image_PreviousFrame->SetVisible(index != 0);
  Image_NextFrame->SetVisible(index < count - 1);
  Image_LastFrame->SetVisible(index < count - 1);
}

// Makes one handler per size command. The old check marks are cleared first, then the listed items
// are checked, for a zoom both the submenu and its entry. A Zoom of 0 leaves the control's zoom
// factor as it was.
#define YX_SIZE_COMMAND(Handler, Mode, Zoom, ...)          \
  void TMainFrm::Handler(TObject *) {                      \
    UncheckZoomItems();                                    \
    for (TMenuItem *m : {__VA_ARGS__}) m->SetChecked(true); \
    YORLImage1->SetPaintSizeMode(yorlvcl::Mode);           \
    if (Zoom) YORLImage1->SetPaintZoomFactor(Zoom);        \
    YORLImage1->ForceRepaint();                            \
  }
// The zoom factors are percentages: 200 paints at double size, 25 at a quarter.
YX_SIZE_COMMAND(Image_NormalClick, smNormal, 0, Image_Normal)
YX_SIZE_COMMAND(Image_FitClick, smFit, 0, Image_Fit)
YX_SIZE_COMMAND(Image_ZoomIn2xClick, smZoom, 200, Image_ZoomIn, Image_ZoomIn2x)
YX_SIZE_COMMAND(Image_ZoomIn4XClick, smZoom, 400, Image_ZoomIn, Image_ZoomIn4X)
YX_SIZE_COMMAND(Image_ZoomOut2XClick, smZoom, 50, Image_ZoomOut, Image_ZoomOut2X)
YX_SIZE_COMMAND(Image_ZoomOut4XClick, smZoom, 25, Image_ZoomOut, Image_ZoomOut4X)
#undef YX_SIZE_COMMAND

void TMainFrm::Image_FirstFrameClick(TObject *) { YORLImage1->SetBitmapListIndex(0); }
// Adds one without a range check; ImageMenuClick hides the item on the last frame.
void TMainFrm::Image_NextFrameClick(TObject *) {
  YORLImage1->SetBitmapListIndex(YORLImage1->GetBitmapListIndex() + 1);
}
// Subtracts one without a range check; ImageMenuClick hides the item at index 0, where there is no
// frame before.
void TMainFrm::Image_PreviousFrameClick(TObject *) {
  YORLImage1->SetBitmapListIndex(YORLImage1->GetBitmapListIndex() - 1);
}
void TMainFrm::Image_LastFrameClick(TObject *) { YORLImage1->SetBitmapListIndex(YORLImage1->BitmapListCount() - 1); }

// Hidden first and shown again only for a 12 or 16 bit grayscale bitmap. The bitmap test comes
// first, so the depth is not asked for when no image is loaded.
void TMainFrm::ProcessingMenuClick(TObject *) {
  Processing_WindowLevel->SetVisible(false);
  if (YORLImage1->GetBitmap() && (YORLImage1->BitmapBits() == 12 || YORLImage1->BitmapBits() == 16) &&
      YORLImage1->IsGrayScaleBitmap() != 0)
    Processing_WindowLevel->SetVisible(true);
}

// The data set is touched only when the operation returns 1; after any other result the stored
// frame stays as it is.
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

// The dialog applies its operation to the linked image control itself.
#define YX_DIALOG_COMMAND(Handler, Flags, Dialog, ...)  \
  void TMainFrm::Handler(TObject *) {                   \
    YorlDialog1->SetYorlImage(YORLImage1);              \
    __VA_ARGS__;                                        \
    YorlDialog1->SetUIFlags(Flags);                     \
    if (YorlDialog1->Dialog(this) == 1) WriteFramesBack(); \
  }
YX_DIALOG_COMMAND(Processing_RotateClick, 0xC0000003u, GetAngle, YorlDialog1->SetBackColor(0))
YX_DIALOG_COMMAND(Processing_ResizeClick, 0x80000001u, GetSize, YorlDialog1->SetNewWidth(YORLImage1->BitmapWidth()),
                  YorlDialog1->SetNewHeight(YORLImage1->BitmapHeight()))
YX_DIALOG_COMMAND(Processing_EffectsClick, 0xC0007F81u, GetChange, YorlDialog1->SetChange(50))
YX_DIALOG_COMMAND(Processing_SpatialFiltersClick, 0xC000003Fu, GetFilter, YorlDialog1->SetChange(50))
YX_DIALOG_COMMAND(Processing_BinaryFiltersClick, 0xC00000C1u, GetFilter, YorlDialog1->SetChange(50))
YX_DIALOG_COMMAND(Processing_HalftomeClick, 0xC0000040u, GetChange, YorlDialog1->SetChange(50))
YX_DIALOG_COMMAND(Processing_ColorResolutionClick, 0x0FFFFFFFu, GetColorRes, YorlDialog1->SetBPP(0),
                  YorlDialog1->SetPaletteFlags(0), YorlDialog1->SetDitherFlags(0))
YX_DIALOG_COMMAND(Processing_BrightnessClick, 0xC0000002u, GetChange, YorlDialog1->SetChange(50))
YX_DIALOG_COMMAND(Processing_ContrastClick, 0xC0000004u, GetChange, YorlDialog1->SetChange(50))
YX_DIALOG_COMMAND(Processing_HueClick, 0xC0000020u, GetChange, YorlDialog1->SetChange(50))
YX_DIALOG_COMMAND(Processing_SaturationClick, 0xC0000008u, GetChange, YorlDialog1->SetChange(50))
YX_DIALOG_COMMAND(Processing_GammaCorrectClick, 0xC0000000u, GetGamma, YorlDialog1->SetGamma(235))
YX_DIALOG_COMMAND(Processing_IntensityDetectClick, 0xC0000000u, GetRange, YorlDialog1->SetLow(100),
                  YorlDialog1->SetHigh(155))
YX_DIALOG_COMMAND(Processing_HistoContrastClick, 0xC0000010u, GetChange, YorlDialog1->SetChange(50))
#undef YX_DIALOG_COMMAND

// Only how the frame is painted changes; the data set keeps its pixels.
void TMainFrm::Processing_WindowLevelClick(TObject *) {
  YorlDialog1->SetStartColor(255);
  YorlDialog1->SetEndColor(0xFF0000);
  YORLImage1->SetEnableMethodErrors(false);
  // The dialog is shared with the other image commands, so it must be linked to the shown control
  // again before it opens.
  YorlDialog1->SetYorlImage(YORLImage1);
  YorlDialog1->SetUIFlags(3);
  // These two calls measure the image; the MinBit, MaxBit, MinVal and MaxVal read below are their
  // results, so they have to come first.
  YORLImage1->GetMinMaxBits();
  YORLImage1->GetMinMaxVal();
  YorlDialog1->SetLowBit(YORLImage1->MinBit());
  YorlDialog1->SetHighBit(YORLImage1->MaxBit());
  const uint32_t min = static_cast<uint32_t>(YORLImage1->MinVal()), max = static_cast<uint32_t>(YORLImage1->MaxVal());
  YorlDialog1->SetLowLevel((min + max / 2 + min) / 2);
  YorlDialog1->SetHighLevel((min + max / 2 + max) / 2);
  YorlDialog1->GetWindowLevel(this);
  YORLImage1->ForceRepaint();
}

// Flips the check mark only. Image_AnimationClick reads it when an animation is started.
void TMainFrm::Image_AnimationLoopClick(TObject *) { Image_AnimationLoop->SetChecked(!Image_AnimationLoop->Checked()); }

void TMainFrm::Image_AnimationClick(TObject *) {
  // The loop setting is handed over before the animation is switched on, so that it holds from the
  // first frame.
  YORLImage1->AnimationLoop = Image_AnimationLoop->Checked();
  YORLImage1->EnableAnimation(true);
}

// Called with Enabled true at the start of an animation and false at its end. The window title is
// kept in a static between the two calls, so the handler relies on the start coming before the
// stop.
void TMainFrm::YORLImage1Animate(TObject *, bool Enabled) {
  static std::string AnimationCaption = "dummy";
  if (Enabled) {
    AnimationCaption = Caption();
    SetCaption(" ***** CLICK ON THE IMAGE to Stop Animation Palyback *****");
  } else {
    SetCaption(AnimationCaption);
  }
  // The top-level menus and the tree are off while frames run, so neither can be used to change
  // the data set or the selection meanwhile. Clicking the image is what stops the animation.
  for (int i = 0; i < MainMenu1->Items()->Count(); ++i) MainMenu1->Items()->Items(i)->SetEnabled(!Enabled);
  TreeView1->SetEnabled(!Enabled);
}

void TMainFrm::YORLImage1Click(TObject *) { YORLImage1->EnableAnimation(false); }

void TMainFrm::Image_ImageInfoClick(TObject *) {
  // Fills the structure read on the next line, here for frame 0, whichever frame is on show.
  YORLDicom1->GetImageInformation(0);
  const DICOMIMAGE &i = YORLDicom1->ImageInformation();
  const auto n = [](uint32_t v) { return std::to_string(v); };
  Message("Compression: " + n(i.Compression) + "\nPhotometric: " + n(i.Photometric) + " - " +
          YORLDicom1->PhotometricString() + "\nRows x Columns: " + n(i.Rows) + " x " + n(i.Columns) +
          "\nBits Allocated: " + n(i.BitsAllocated) + "\nBits Stored: " + n(i.BitsStored) + "\nHigh Bit: " +
          n(i.HighBit) + "\nPixel Representation: " + n(i.PixelRepresentation) + "\nPlanar Configuration: " +
          n(i.PlanarConfiguration) + "\nResolutionX: " + n(i.ResolutionX) + "\nResolutionY: " + n(i.ResolutionY) +
          "\nSmallestImagePixelValue: " + n(i.SmallestImagePixelValue) + "\nSmallestImagePixelValueFlag: " +
          n(i.SmallestImagePixelValueFlag) + "\nLargestImagePixelValue: " + n(i.LargestImagePixelValue) +
          "\nLargestImagePixelValueFlag: " + n(i.LargestImagePixelValueFlag) + "\nRedEntries: " + n(i.RedEntries) +
          "\nRedFirst: " + n(i.RedFirst) + "\nRedBits: " + n(i.RedBits) + "\nGreenEntries: " + n(i.GreenEntries) +
          "\nGreenFirst: " + n(i.GreenFirst) + "\nGreenBits: " + n(i.GreenBits) + "\nBlueEntries: " +
          n(i.BlueEntries) + "\nBlueFirst: " + n(i.BlueFirst) + "\nBlueBits: " + n(i.BlueBits) +
          "\nPaletteEntries: " + n(i.PaletteEntries) + "\nPaletteFirst: " + n(i.PaletteFirst) +
          "\nBitsPerPixel: " + n(i.BitsPerPixel) + "\nGray: " + n(i.Gray) + "\nFrames: " + n(i.Frames));
}

// Stores the shown frame in the data set with the save options and returns 1 on success. One
// bitmap replaces the whole value; in a list of two or more, only the frame at the current index
// is replaced.
int TMainFrm::WriteFramesBack() {
  // The options are button positions on the save options form, and these tables turn them into the
  // component's values. The last two compressions swap: position 2 becomes 3 and position 3
  // becomes 2. For bits, position 1 becomes 16.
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
    // The earlier setting is saved and put back rather than forced on, because a caller such as
    // DataSet_EditValueClick already has errors off and goes on working afterwards.
    const bool errors = YORLDicom1->EnableMethodErrors();
    YORLDicom1->SetEnableMethodErrors(false);
    if (YORLImage1->BitmapListCount() < 2) {
      YORLDicom1->GetImageInformation(0);
      // The image control's bitmap is lent to the component for the encode and taken away again
      // right after it, whether or not the encode worked.
      YORLDicom1->SetBitmap(YORLImage1->GetBitmap());
      r = YORLDicom1->SetBitmapValue(compression, photometric, bits, SaveQFactor);
      YORLDicom1->SetBitmap(nullptr);
    } else {
      const uint32_t index = YORLImage1->GetBitmapListIndex();
      YORLDicom1->GetImageInformation(static_cast<int>(index));
      // The new frame goes in first and the old one, now after it, goes
      // afterwards: a refused encode leaves the element as it was.
      r = YORLDicom1->InsertBitmapValue(YORLImage1->GetBitmap(), index, compression, photometric, bits, SaveQFactor);
      // With index 2 the old frame has moved to 3, and that one is deleted. After a failed insert
      // nothing has moved, so the delete must be skipped. From here r tells the outcome of the
      // delete.
      if (r == 1) r = YORLDicom1->DeleteBitmapValue(index + 1, 1);
    }
    YORLDicom1->SetEnableMethodErrors(errors);
  }
  YORLImage1->ForceRepaint();
  // Shown after the inner block, when the Hourglass is gone and the error setting is back.
  if (r != 1) Message("Error Updating DataSet!");
  return r;
}

}  // namespace dicomdemo
