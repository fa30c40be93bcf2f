// The image control's colour representation: colour resolution with its own
// row callback, grey scale, the window level of deep grey images (applied
// at paint time or converted into the data), the queries and the three
// value tables.
#include "Yorlvcl.h"

#include <yx/yximgproc.h>

namespace yorlvcl {

using namespace vcl;

// ---- colour resolution ----

int TYORLImage::ColorRes(int BitsPerPixel, int Flags, int Dither, int Colors) {
  // Changes the colour depth of the image. The result is made in backup_ and swapped into the list
  // only when the library reports success, so a stopped, failed or throwing conversion leaves the
  // image as it was. Unlike ChangeImage it does not copy the image first.
  IsProcessValid();
  if (!image_present_) ImageNotAllocated("ColorRes");
  // Clears what an earlier operation left, so the test after the call speaks of this one.
  SetOperationStopped(false);
  // The library takes both settings in one word, the flags in the low 16 bits and the dither in
  // the high 16. Flags 0x0002 with Dither 1 gives 0x00010002.
  const uint32_t flags = (static_cast<uint32_t>(Flags) & 0xFFFFu) | ((static_cast<uint32_t>(Dither) & 0xFFFFu) << 16);
  // the backup handle is the target: the image is replaced only on success
  Y_InitBitmap(&backup_, 0, 0, 0);
  ProgressLineCount = 0;
  SetStatusCallBack();
  int s;
  try {
    s = Y_ColorResBitmap(&bitmap_, &backup_, BitsPerPixel, flags, (Flags & CRP_USERPALETTE) ? user_palette_ : nullptr,
                         nullptr, Colors, &TYORLImage::ColorResCB, this);
  } catch (...) {
    // The progress chain must be unwound before the exception leaves; with status_set_ still true,
    // IsProcessValid would refuse each later operation.
    ResetStatusCallBack();
    if (IsAllocated(&backup_)) Y_FreeBitmap(&backup_);
    Y_InitBitmap(&backup_, 0, 0, 0);
    throw;
  }
  ResetStatusCallBack();
  last_error_ = s;
  // A stop asked for by the user is no error: whatever was made is freed and the method returns 0
  // without raising.
  if (OperationStopped()) {
    if (IsAllocated(&backup_)) Y_FreeBitmap(&backup_);
    Y_InitBitmap(&backup_, 0, 0, 0);
    last_error_ = 0;
    return 0;
  }
  if (s == 1) {
    const uint32_t index = static_cast<uint32_t>(list_index_);
    // The old item goes before the new one is inserted at the same index, so the number and order
    // of the images in the list stay the same.
    if (list_) Y_DeleteBitmapListItems(list_, index, 1);
    Y_CopyBitmapHandle(&bitmap_, &backup_);
    if (list_) Y_InsertBitmapListItem(list_, index, &bitmap_);
    RePrepareImage();
    // Recorded after RePrepareImage, once the new depth is in place.
    InfoBits = BitsPerPixel;
    if (FloaterBackgroundSet) {
      // the background under the floater turned the same way, in place
      const bool progress = progress_event_;
      // The floater background is a second, hidden conversion; without this the application would
      // see progress reported again after the image had finished.
      progress_event_ = false;
      SetStatusCallBack();
      last_error_ = Y_ColorResBitmap(&floater_background_, &floater_background_, BitsPerPixel, flags,
                                     (Flags & CRP_USERPALETTE) ? user_palette_ : nullptr, nullptr, Colors,
                                     &TYORLImage::ColorResCB, this);
      ResetStatusCallBack();
      // A background that did not convert no longer matches the image, so the region bitmaps are
      // dropped. last_error_ keeps that failure and the final SetBitmapError reports it, although
      // the image itself was converted.
      if (last_error_ != 1) FreeRegionBitmaps();
      progress_event_ = progress;
    }
    required_ |= yrsNewPalette;
    DatalinkModified();
    RepaintIfAuto();
  } else if (IsAllocated(&backup_)) {
    Y_FreeBitmap(&backup_);
  }
  // its data belong to the list item now
  Y_InitBitmap(&backup_, 0, 0, 0);
  // Reached for success and failure; the handle has been reset by now, so an exception leaves
  // nothing behind in backup_.
  return SetBitmapError("ColorRes", last_error_);
}

// Called by the library for each block of finished rows. The counts add up in the control, so 50
// rows done of 200 report 25. Returning 0 ends the conversion and marks it as stopped; 1 lets it
// go on.
int TYORLImage::ColorResCB(struct_YORL_Bitmap *ABitmap, uint8_t *, uint32_t Lines, void *UserData) {
  auto *self = static_cast<TYORLImage *>(UserData);
  if (!self) return 1;
  self->ProgressLineCount += static_cast<int>(Lines);
  if (!self->Designing() && self->OnStatus.Assigned() && self->progress_event_) {
    // A missing bitmap or a height of 0 counts as 1, which keeps the division defined.
    const int height = ABitmap && ABitmap->nHeight > 0 ? ABitmap->nHeight : 1;
    self->OnStatus(self, static_cast<int>(self->ProgressLineCount * 100.0 / height + 0.5));
  }
  return TakeStopRequest() ? 0 : 1;
}

int TYORLImage::GrayScale(int BitsPerPixel) {
  // The same call is used for the image and then for the background under the floater, so both end
  // at the same depth.
  const auto call = [&](struct_YORL_Bitmap *b) { return Y_GrayScaleBitmap(b, BitsPerPixel); };
  return Process("GrayScale", ProcessForm::A, call, [&](int) {
    RePrepareImage();
    ConvertFloaterBackground(call, true);
  });
}

int TYORLImage::IsGrayScaleBitmap() { return Y_IsGrayScaleBitmap(&bitmap_); }

// ---- window level ----

/* Deep grey: 12 or 16 bits of grey; the loose test of the high bit and the
 * table length takes any 16-bit image as well. */
bool TYORLImage::IsDeepGray(bool Loose) const {
  const int bits = bitmap_.nBitsPerPixel;
  const bool gray = bitmap_.nOrder == ORDER_GRAY;
  if (Loose) return bits == 16 || (bits == 12 && gray);
  return (bits == 12 || bits == 16) && gray;
}

// Builds the default grey ramp, and only when the table is stale. Colours set through
// SetLevelLUTColor therefore last until one of the bit setters marks the table stale again.
void TYORLImage::LevelRamp() {
  if (!level_stale_) return;
  level_lut_.assign(static_cast<size_t>(level_length_), RGBQUAD{});
  for (int i = 0; i < level_length_; ++i) {
    const BYTE v = static_cast<BYTE>(i * 255 / level_length_);
    level_lut_[static_cast<size_t>(i)] = RGBQUAD{v, v, v, 0};
  }
  level_stale_ = false;
}

/* The checks the table accessors share: false when a quiet -27 ends the call. */
bool TYORLImage::LevelChecks(const char *Name) {
  if (!image_present_) ImageNotAllocated(Name);
  if (!IsDeepGray(false)) {
    last_error_ = -27;
    if (method_errors_)
      throw EYorlImageError::CreateFmt("%s \n%s: Image should be 12 or 16 bit grayscale.", {CtlName(), std::string(Name)});
    return false;
  }
  return true;
}

// Sets the lower edge of the window. The image is not touched here: the table is marked stale and
// the window pending, and a later ApplyPendingWindowLevel or WindowLevel uses them.
void TYORLImage::SetLevelLowBit(int Value) {
  IsProcessValid();
  if (!image_present_) {
    if (method_errors_) ImageNotAllocated("LevelLowBit");
    return;
  }
  if (!IsDeepGray(false)) {
    if (!method_errors_) return;
    last_error_ = -27;
    throw EYorlImageError::CreateFmt("%s \nLevelLowBit: Image should be 12 or 16 bit grayscale.", {CtlName()});
  }
  // The low bit may equal the high bit but not pass it. To move a window upwards, the high bit has
  // to be set first. This error is raised even with method errors off.
  if (Value < 0 || Value > level_high_) {
    last_error_ = -13;
    throw ERangeError::CreateFmt("%s \nLevelLowBit: Invalid Value Passed.", {CtlName()});
  }
  level_low_ = Value;
  level_stale_ = true;
  // One entry for each value the window can hold: bits 4 to 11 are 8 bits, so 1 << 8 gives 256
  // entries.
  level_length_ = 1 << (level_high_ - level_low_ + 1);
  last_error_ = 1;
  level_pending_ = true;
}

void TYORLImage::SetLevelHighBit(int Value) {
  IsProcessValid();
  if (!image_present_) {
    if (method_errors_) ImageNotAllocated("LevelHighBit");
    return;
  }
  if (!IsDeepGray(true)) {
    last_error_ = -27;
    if (method_errors_)
      throw EYorlImageError::CreateFmt("%s \nLevelHighBit: Image should be 12 or 16 bit grayscale.", {CtlName()});
    return;
  }
  // The highest bit counts from 0, so a 12-bit image ends at 11 and a 16-bit one at 15.
  const int top = bitmap_.nBitsPerPixel == 12 ? 11 : 15;
  if (Value < level_low_ || Value > top) {
    last_error_ = -13;
    throw ERangeError::CreateFmt("%s \nLevelHighBit: Invalid Value Passed.", {CtlName()});
  }
  level_high_ = Value;
  level_stale_ = true;
  level_length_ = 1 << (level_high_ - level_low_ + 1);
  last_error_ = 1;
  level_pending_ = true;
}

int TYORLImage::GetLevelLUTLength() {
  if (!image_present_) ImageNotAllocated("LevelLUTLength");
  // Worked out from the bits rather than read from the table, so it is right even before the table
  // has been built.
  return IsDeepGray(true) ? 1 << (level_high_ - level_low_ + 1) : 0;
}

TColor TYORLImage::GetLevelLUTColor(int Index) {
  if (!LevelChecks("LevelLUT[]")) return -27;
  // The ramp must be up to date before the index is checked, since the check also uses the size of
  // the table itself.
  LevelRamp();
  if (Index < 0 || Index >= level_length_ || static_cast<size_t>(Index) >= level_lut_.size()) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nLevelLUT[]:  Index out of range.", {CtlName()});
  }
  last_error_ = 1;
  const RGBQUAD &e = level_lut_[static_cast<size_t>(Index)];
  return static_cast<TColor>(RGB(e.rgbRed, e.rgbGreen, e.rgbBlue));
}

// Replaces one entry. The table is built first if needed, so the other entries hold the ramp. The
// change waits as a pending window until the next paint or save.
void TYORLImage::SetLevelLUTColor(int Index, TColor Color) {
  IsProcessValid();
  if (!LevelChecks("LevelLUT[]")) return;
  LevelRamp();
  if (Index < 0 || Index >= level_length_ || static_cast<size_t>(Index) >= level_lut_.size()) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nLevelLUT[]:  Index out of range.", {CtlName()});
  }
  const uint32_t c = static_cast<uint32_t>(Color);
  // RGBQUAD stores blue first, while TColor has red in its lowest byte, so the parts are taken out
  // one by one instead of copied.
  level_lut_[static_cast<size_t>(Index)] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
  last_error_ = 1;
  level_pending_ = true;
  RepaintIfAuto();
  DatalinkModified();
}

/* The table handed to the libraries: none when it was never built; a table
 * left from other bits is built again, so its length is the window's. */
static RGBQUAD *LevelTable(std::vector<RGBQUAD> &lut, bool stale, int &length, const std::function<void()> &ramp) {
  // An empty table is passed as null with length 0. The caller's length is a local copy, so
  // level_length_ itself does not change.
  if (lut.empty()) {
    length = 0;
    return nullptr;
  }
  if (stale) ramp();
  return lut.data();
}

// Applies the window at the caller's request. WindowLevelConvert chooses between converting the
// image data and setting the window on the bitmap. The progress chain is set around the call and
// taken down on both roads out of it.
int TYORLImage::WindowLevel() {
  IsProcessValid();
  if (!image_present_) ImageNotAllocated("LevelLUT[]");
  int length = level_length_;
  RGBQUAD *table = LevelTable(level_lut_, level_stale_, length, [this] { LevelRamp(); });
  SetStatusCallBack();
  int s;
  try {
    s = WindowLevelConvert
            ? Y_WindowLevelBitmap(&bitmap_, level_low_, level_high_, table, static_cast<uint32_t>(length), 1)
            : Y_WindowLevel(&bitmap_, level_low_, level_high_, table, static_cast<uint32_t>(length), 1);
  } catch (...) {
    ResetStatusCallBack();
    throw;
  }
  ResetStatusCallBack();
  // The list holds its own copy of the handle, and the library may have changed fields of bitmap_,
  // so the item is written back.
  if (list_) Y_SetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
  if (s == 1) {
    // After success the window has been used up: bits and table start afresh, and the pending flag
    // falls so that a paint does not apply it a second time.
    level_low_ = level_high_ = 0;
    level_lut_.clear();
    level_stale_ = true;
    level_pending_ = false;
    BitmapChanged();
    DatalinkModified();
  }
  level_length_ = 2;
  last_error_ = s;
  if (s != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nLevelLUT[]: %s ", {CtlName(), s, GetErrorStr(s)});
  return s;
}

/* The window the writers left, for the display only (paint, data binding). */
void TYORLImage::ApplyPendingWindowLevel() {
  // Costs nothing when no setter has run since the last time, so callers can use it ahead of each
  // paint or save.
  if (!image_present_ || !level_pending_) return;
  int length = level_length_;
  RGBQUAD *table = LevelTable(level_lut_, level_stale_, length, [this] { LevelRamp(); });
  Y_WindowLevel(&bitmap_, level_low_, level_high_, table, static_cast<uint32_t>(length), 0);
  if (list_) Y_SetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
  level_pending_ = false;
}

// ---- queries ----

int TYORLImage::GetMinMaxBits() {
  if (!image_present_) ImageNotAllocated("GetMinMaxBits");
  return SetBitmapError("GetMinMaxBits", Y_GetMinMaxBits(&bitmap_, &min_bit_, &max_bit_));
}

int TYORLImage::GetMinMaxVal() {
  if (!image_present_) ImageNotAllocated("GetMinMaxVal");
  // Taken into unsigned locals first; the control's two values change only when the query
  // succeeds.
  uint32_t lo = 0, hi = 0;
  const int s = Y_GetMinMaxVal(&bitmap_, &lo, &hi);
  if (s == 1) {
    min_val_ = static_cast<int>(lo);
    max_val_ = static_cast<int>(hi);
  }
  return SetBitmapError("GetMinMaxVal", s);
}

// Failure gives 0, or an exception when method errors are on, so a caller that has them off should
// read last_error_ to know what a 0 means.
uint32_t TYORLImage::GetColorCount() {
  if (!image_present_) ImageNotAllocated("ColorCount");
  uint32_t count = 0;
  const int s = Y_GetBitmapColorCount(&bitmap_, &count);
  if (s == 1) {
    last_error_ = 1;
    return count;
  }
  SetBitmapError("ColorCount", s);
  return 0;
}

int TYORLImage::GetHistogram(int Channel) {
  if (!image_present_) ImageNotAllocated("GetHistogram");
  // The library fills a temporary table, so a failing call, for instance for a channel it refuses,
  // leaves the former histogram readable.
  std::vector<uint32_t> counts(256);
  const int s = Y_GetBitmapHistogram(&bitmap_, counts.data(), static_cast<uint32_t>(Channel));
  if (s == 1)
    for (int i = 0; i < 256; ++i) histogram_[i] = static_cast<int>(counts[static_cast<size_t>(i)]);
  return SetBitmapError("GetHistogram", s);
}

// ---- the value tables ----

namespace {
// Shared by the accessors of the 256-entry tables. It either sets the error value to 1 and
// returns, or raises ERangeError, so the callers can index straight after it. Indexes 0 and 255
// pass; -1 and 256 raise, whatever EnableMethodErrors says.
void CheckTableIndex(int Index, int &LastError, const std::string &Control, const char *Table) {
  if (Index >= 0 && Index <= 255) {
    LastError = 1;
    return;
  }
  LastError = 0;
  throw ERangeError::CreateFmt("%s \n%s[]: Index out of range.", {Control, std::string(Table)});
}
}  // namespace

int TYORLImage::GetHistoValue(int Index) {
  CheckTableIndex(Index, last_error_, CtlName(), "HistogramTable");
  return histogram_[Index];
}

uint8_t TYORLImage::GetRemapValue(int Index) {
  CheckTableIndex(Index, last_error_, CtlName(), "RemapTable");
  return remap_table_[Index];
}

void TYORLImage::SetRemapValue(int Index, uint8_t Value) {
  CheckTableIndex(Index, last_error_, CtlName(), "RemapTable");
  remap_table_[Index] = Value;
}

uint32_t TYORLImage::GetUserValue(int Index) {
  CheckTableIndex(Index, last_error_, CtlName(), "UserPalette");
  const RGBQUAD &e = user_palette_[Index];
  // Gives the entry as a colour value with red in the low byte; SetUserValue splits it the same
  // way, so a value written is read back unchanged in its three colour bytes.
  return RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
}

void TYORLImage::SetUserValue(int Index, uint32_t Value) {
  CheckTableIndex(Index, last_error_, CtlName(), "UserPalette");
  // The fourth byte of the entry is left as it is. The palette is read the next time an operation
  // is asked to use it, such as ColorRes with CRP_USERPALETTE.
  RGBQUAD &e = user_palette_[Index];
  e.rgbRed = GetRValue(Value);
  e.rgbGreen = GetGValue(Value);
  e.rgbBlue = GetBValue(Value);
}

}  // namespace yorlvcl
