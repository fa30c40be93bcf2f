// The image control's processing members: each is one call of the kernel,
// the display library or the processing library, run by the change
// protocol in one of two forms, with the steps some of them take on success.
#include "Yorlvcl.h"

#include <yx/yximgproc.h>

#include <utility>

namespace yorlvcl {

void TYORLImage::ImageNotAllocated(const char *Name) {
  last_error_ = -2;
  throw EYorlImageError::CreateFmt("%s \n%s: Image not allocated.", {CtlName(), std::string(Name)});
}

/* Form A keeps the status in LastError before the end of the change, so the
 * data link hears of a success; form B reports it only afterwards. */
int TYORLImage::Process(const char *Name, ProcessForm Form, const std::function<int(struct_YORL_Bitmap *)> &Call,
                        const std::function<void(int)> &OnSuccess) {
  if (!image_present_) ImageNotAllocated(Name);
  struct_YORL_Bitmap *target = OperationBitmap();
  OnStartChange(target);
  int status = 0;
  try {
    status = Call(target);
    if (Form == ProcessForm::A) last_error_ = status;
    if (status == 1 && !OperationStopped() && OnSuccess) OnSuccess(status);
  } catch (...) {
    OnEndChange(target);
    throw;
  }
  OnEndChange(target);
  return SetBitmapError(Name, status);
}

/* The geometry members change the operation bitmap: the floater's image
 * when the floater is on and the image has a region, which is then put back
 * centred on its old place; the whole image otherwise. */
int TYORLImage::ProcessGeometry(const char *Name, const std::function<int(struct_YORL_Bitmap *)> &Call,
                                const std::function<void(int)> &OnSuccess) {
  IsProcessValid();
  last_error_ = 1;
  if (!image_present_) ImageNotAllocated(Name);
  const bool floater = enable_floater_ && Y_BitmapHasRgn(&bitmap_);
  if (floater) StartChangeFloater();
  operation_bitmap_ = floater ? &floater_image_ : &bitmap_;
  struct Reset {
    struct_YORL_Bitmap *&op;
    ~Reset() { op = nullptr; }
  } reset{operation_bitmap_};
  struct_YORL_Bitmap *target = operation_bitmap_;
  OnStartChange(target);
  int status = 0;
  try {
    status = Call(target);
    last_error_ = status;
    if (status == 1 && !OperationStopped() && OnSuccess) OnSuccess(status);
  } catch (...) {
    OnEndChange(target);
    throw;
  }
  OnEndChange(target);
  if (floater && enable_floater_ && Y_BitmapHasRgn(&floater_image_)) last_error_ = EndChangeFloater();
  if (status == 1) UpdateRgnBounds();
  else last_error_ = status;
  return SetBitmapError(Name, last_error_);
}

// ---- the members with nothing beyond the call ----

#define YORL_PROCESS_A(Member, Params, Call)                                                                   \
  int TYORLImage::Member Params {                                                                              \
    return Process(#Member, ProcessForm::A, [&](struct_YORL_Bitmap *b) { return Call; });                     \
  }
#define YORL_PROCESS_B(Member, Params, Call)                                                                   \
  int TYORLImage::Member Params {                                                                              \
    return Process(#Member, ProcessForm::B, [&](struct_YORL_Bitmap *b) { return Call; });                     \
  }

YORL_PROCESS_A(AddNoise, (int Range, int Channel),
               Y_AddBitmapNoise(b, static_cast<uint32_t>(Range), static_cast<uint32_t>(Channel)))
YORL_PROCESS_A(Average, (int Dimension), Y_AverageFilterBitmap(b, Dimension))
YORL_PROCESS_A(BinaryFilter, (intptr_t Filter), Y_BinaryFilterBitmap(b, YX_BINARYFLT(Filter)))
YORL_PROCESS_A(Contrast, (int Change), Y_ChangeBitmapContrast(b, Change))
YORL_PROCESS_A(Despeckle, (), Y_DespeckleBitmap(b))
YORL_PROCESS_A(Emboss, (int Direction, int Depth),
               Y_EmbossBitmap(b, static_cast<uint16_t>(Direction), static_cast<uint32_t>(Depth)))
YORL_PROCESS_A(Fill, (uint32_t Color), Y_FillBitmap(b, Color))
YORL_PROCESS_A(GammaCorrect, (uint32_t Gamma), Y_GammaCorrectBitmap(b, static_cast<int>(Gamma)))
YORL_PROCESS_A(HistoContrast, (int Change), Y_HistoContrastBitmap(b, Change))
YORL_PROCESS_A(HistoEqualize, (), Y_HistoEqualizeBitmap(b))
YORL_PROCESS_A(Hue, (int Angle), Y_ChangeBitmapHue(b, Angle))
YORL_PROCESS_A(Intensity, (int Change), Y_ChangeBitmapIntensity(b, Change))
YORL_PROCESS_A(IntensityDetect, (int Low, int High),
               Y_IntensityDetectBitmap(b, static_cast<uint32_t>(Low), static_cast<uint32_t>(High)))
YORL_PROCESS_A(Invert, (), Y_InvertBitmap(b))
YORL_PROCESS_B(MaxFilter, (uint32_t Dimension), Y_MaxFilterBitmap(b, static_cast<int>(Dimension)))
YORL_PROCESS_A(Median, (uint32_t Dimension), Y_MedianFilterBitmap(b, static_cast<int>(Dimension)))
YORL_PROCESS_B(MinFilter, (uint32_t Dimension), Y_MinFilterBitmap(b, static_cast<int>(Dimension)))
YORL_PROCESS_A(Mosaic, (uint32_t Dimension), Y_MosaicBitmap(b, static_cast<int>(Dimension)))
YORL_PROCESS_A(Oilify, (uint32_t Dimension), Y_OilifyBitmap(b, static_cast<int>(Dimension)))
YORL_PROCESS_A(Picturize, (const std::string &DirName, int Flags, int CellWidth, int CellHeight),
               Y_PicturizeBitmap(b, DirName.c_str(), static_cast<uint32_t>(Flags), CellWidth, CellHeight, nullptr,
                                 nullptr))
YORL_PROCESS_A(Posterize, (uint32_t Levels), Y_PosterizeBitmap(b, Levels))
YORL_PROCESS_A(RemapIntensity, (int Channel), Y_RemapBitmapIntensity(b, remap_table_, static_cast<uint32_t>(Channel)))
YORL_PROCESS_A(Saturation, (int Change), Y_ChangeBitmapSaturation(b, Change))
YORL_PROCESS_A(Sharpen, (int Sharpness), Y_SharpenBitmap(b, Sharpness))
YORL_PROCESS_A(Solarize, (uint32_t Threshold), Y_SolarizeBitmap(b, Threshold))
YORL_PROCESS_A(SpatialFilter, (intptr_t Filter), Y_SpatialFilterBitmap(b, YX_SPATIALFLT(Filter)))
YORL_PROCESS_A(StretchIntensity, (), Y_StretchBitmapIntensity(b))
YORL_PROCESS_A(Underlay, (struct_YORL_Bitmap * AUnderlay, int Flags),
               Y_UnderlayBitmap(b, AUnderlay, static_cast<uint32_t>(Flags)))

#undef YORL_PROCESS_A
#undef YORL_PROCESS_B

// ---- the members with steps of their own ----

int TYORLImage::AutoTrim(uint32_t Threshold) {
  // its missing-image text names the trim, as it always has
  if (!image_present_) ImageNotAllocated("Trim");
  return Process("AutoTrim", ProcessForm::B, [&](struct_YORL_Bitmap *b) { return Y_AutoTrimBitmap(b, Threshold); },
                 [&](int) {
                   RePrepareImage();
                   ThroughAutoTrim();
                   EraseBackGround();
                 });
}

int TYORLImage::Combine(int XDst, int YDst, int Width, int Height, struct_YORL_Bitmap *Source, int XSrc, int YSrc,
                        int Flags) {
  return Process("Combine", ProcessForm::A, [&](struct_YORL_Bitmap *b) {
    // a copy without its region, so that the whole rectangle is combined
    // and the caller's handle is left as it was
    struct_YORL_Bitmap work;
    Y_InitBitmap(&work, 0, 0, 0);
    int s = Source ? Y_CopyBitmap(&work, Source) : -13;
    if (s != 1) return s;
    Y_FreeBitmapRgn(&work);
    s = Y_CombineBitmap(b, XDst, YDst, Width, Height, &work, XSrc, YSrc, static_cast<uint32_t>(Flags));
    Y_FreeBitmap(&work);
    return s;
  });
}

int TYORLImage::ContourFilter(int Threshold, int DeltaDirection, int MaximumError, int Option) {
  IsProcessValid();
  RestoreFloaterBackGround();
  if (enable_floater_) FreeRegionBitmaps();
  return Process(
      "ContourFilter", ProcessForm::A,
      [&](struct_YORL_Bitmap *b) {
        return Y_ContourFilterBitmap(b, static_cast<int16_t>(Threshold), static_cast<int16_t>(DeltaDirection),
                                     static_cast<int16_t>(MaximumError), Option);
      },
      [&](int) { RePrepareImage(); });
}

int TYORLImage::Deskew() {
  IsProcessValid();
  return Process("Deskew", ProcessForm::A, [&](struct_YORL_Bitmap *b) { return Y_DeskewBitmap(b, nullptr); },
                 [&](int) { RePrepareImage(); });
}

int TYORLImage::FastRotate(double Angle) {
  // the view of an image whose region floats cannot turn under it
  if (enable_floater_ && Y_BitmapHasRgn(&bitmap_)) RaiseBitmapError("FastRotate", -16);
  const int degrees = static_cast<int>(Angle);
  return Process("FastRotate", ProcessForm::B,
                 [&](struct_YORL_Bitmap *b) { return Y_RotateBitmapViewPerspective(b, degrees); }, [&](int) {
                   ScrollChildren(-hpos_, -vpos_);
                   hpos_ = vpos_ = 0;
                   RePrepareImage();
                   ThroughFastRotate(Angle);
                 });
}

int TYORLImage::Flip() {
  return ProcessGeometry("Flip", [](struct_YORL_Bitmap *b) { return Y_FlipBitmap(b); }, nullptr);
}

int TYORLImage::Reverse() {
  return ProcessGeometry("Reverse", [](struct_YORL_Bitmap *b) { return Y_ReverseBitmap(b); }, nullptr);
}

int TYORLImage::Rotate(double Angle, int Flags, TColor Fill) {
  const int angle = static_cast<int>(Angle);
  return ProcessGeometry(
      "Rotate",
      [&](struct_YORL_Bitmap *b) {
        return Y_RotateBitmap(b, angle, static_cast<uint32_t>(Flags), static_cast<COLORREF>(Fill));
      },
      [&](int) {
        ThroughRotate(Angle);
        RePrepareImage();
      });
}

int TYORLImage::Shear(int Angle, bool Horizontal, uint32_t FillColor) {
  return ProcessGeometry(
      "Shear",
      [&](struct_YORL_Bitmap *b) {
        // a region keeps its pixels: what the shear uncovers is left black
        const COLORREF fill = Y_BitmapHasRgn(b) == 1 ? 0 : FillColor;
        return Y_ShearBitmap(b, Angle, Horizontal ? 1 : 0, fill);
      },
      [&](int) {
        ThroughShear();
        RePrepareImage();
      });
}

int TYORLImage::Size(int Width, int Height, int Flags) {
  int old_w = 0, old_h = 0;
  return ProcessGeometry(
      "Size",
      [&](struct_YORL_Bitmap *b) {
        // the size as viewed before the change, of the image or the floater
        old_w = BITMAPWIDTH(b);
        old_h = BITMAPHEIGHT(b);
        return Y_SizeBitmap(b, Width, Height, static_cast<uint32_t>(Flags));
      },
      [&](int) {
        ScrollChildren(-hpos_, -vpos_);
        hpos_ = vpos_ = 0;
        ThroughSize(old_w, old_h, Width, Height);
        RePrepareImage();
        EraseBackGround();
        SetPaintSizeMode(size_mode_);
      });
}

int TYORLImage::Trim(int Left, int Top, int Width, int Height) {
  return Process(
      "Trim", ProcessForm::A,
      [&](struct_YORL_Bitmap *b) {
        RECT r{Left, Top, Left + Width, Top + Height};
        Y_RectToBitmap(b, TOP_LEFT, &r);
        // the size comes from the rectangle in order, whatever the turn gave
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        return Y_TrimBitmap(b, r.left, r.top, r.right - r.left, r.bottom - r.top);
      },
      [&](int) {
        RePrepareImage();
        EraseBackGround();
      });
}

int TYORLImage::Halftone(int Type, int Angle) {
  const auto call = [&](struct_YORL_Bitmap *b) { return Y_HalfToneBitmapExt(b, static_cast<uint32_t>(Type), Angle); };
  return Process("Halftone", ProcessForm::A, call, [&](int) {
    RePrepareImage();
    ConvertFloaterBackground(call, false);
  });
}

/* A conversion of the whole image done to the floater's background as well,
 * quietly, so that the background fits the image it is pasted back into. */
void TYORLImage::ConvertFloaterBackground(const std::function<int(struct_YORL_Bitmap *)> &Call, bool KeepStatus) {
  if (!enable_floater_ || !FloaterBackgroundSet || OperationStopped()) return;
  const bool set = status_set_, progress = progress_event_;
  status_set_ = true;
  progress_event_ = false;
  int s = 0;
  try {
    s = Call(&floater_background_);
  } catch (...) {
    status_set_ = set;
    progress_event_ = progress;
    throw;
  }
  status_set_ = set;
  progress_event_ = progress;
  if (KeepStatus) last_error_ = s;
  if (s != 1) FreeRegionBitmaps();
}

}  // namespace yorlvcl
