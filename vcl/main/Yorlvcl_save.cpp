// The image control's save road: one bitmap or the whole list (as one GIF),
// memory blocks and stamped files, the options built from the save settings,
// the save with progress and stop, and the list of resolutions to write.
#include "Yorlvcl.h"

#include <yx/yxplatform.h>

#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace yorlvcl {

using namespace vcl;

namespace {

// the TIFF and CCITT formats that record the orientation themselves
bool KeepsOrientation(int format) {
  switch (format) {
    case FILE_TIF: case FILE_TIFLZW: case FILE_CCITT: case FILE_CCITT_GROUP3_1DIM: case FILE_CCITT_GROUP3_2DIM:
    case FILE_CCITT_GROUP4: case FILE_TIF_CMYK: case FILE_TIFLZW_CMYK: case FILE_TIF_PACKBITS:
    case FILE_TIF_PACKBITS_CMYK: case FILE_TIF_YCC: case FILE_TIFLZW_YCC: case FILE_TIF_PACKBITS_YCC: return true;
    // A format that falls through to here makes SaveBitmapCB turn a rotated bitmap in place before
    // writing it.
    default: return false;
  }
}

bool FileExists(const std::string &name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0;
}

/* A save that the application stops removes only a file it created itself:
 * a file that was there before (a page appended, inserted or replaced, or an
 * overwrite, which the engine writes through a temporary file) stays. */
struct StoppedSave {
  // Existence is sampled here, so the guard must be built before the engine runs; built later, it
  // would take a half-written new file for an old one and leave it after a stop.
  explicit StoppedSave(const std::string &n) : name(n), existed(FileExists(n)) {}
  // Not a destructor: each save calls it on its normal path and again in its catch block. A save
  // that fails without a stop removes nothing here.
  void After() const {
    if (TYORLImage::OperationStopped() && !existed) unlink(name.c_str());
  }
  std::string name;
  bool existed;
};

}  // namespace

// Overlays the control's settings on the library's defaults. Modify picks the page: 0 gives 1, 1
// and -1 give 2, 2 replaces SavePage, 3 inserts at it, and other values keep the default number.
void TYORLImage::SetupSave(_SAVEFILEOPTION *Options, int Modify, bool IsList, int BitsPerPixel) {
  if (Modify == -1) Modify = 1;
  Y_GetDefaultSaveFileOption(Options);
  if (SaveIFD > 0) {
    Options->Flags |= SAVEFILEOPTION_IFD;
    Options->IFD = static_cast<uint32_t>(SaveIFD);
  }
  switch (Modify) {
    case 0: Options->PageNumber = 1; break;
    case 1: Options->PageNumber = 2; break;
    case 2:
      Options->Flags |= SAVEFILEOPTION_REPLACEPAGE;
      Options->PageNumber = SavePage;
      break;
    case 3:
      Options->Flags |= SAVEFILEOPTION_INSERTPAGE;
      Options->PageNumber = SavePage;
      break;
    default: break;
  }
  Options->Passes = ProgressivePasses;
  // Clears as well as sets, so a setting that is off overrides a bit the defaults may carry.
  auto flag = [&](uint32_t bit, bool on) {
    if (on) Options->Flags |= bit;
    else Options->Flags &= ~bit;
  };
  flag(SAVEFILEOPTION_INTERLACE, SaveInterlaced);
  flag(SAVEFILEOPTION_LSB, save_lsb_);
  flag(SAVEFILEOPTION_NOPAGENUMBER, !SavePageNumberTag);
  if (!IsList) {
    Options->LogicalWidth = static_cast<int32_t>(AnimationWidth);
    Options->LogicalHeight = static_cast<int32_t>(AnimationHeight);
    Options->Flags &= ~(0x4u | 0x8u | 0x20u);
    return;
  }
  // The stored palette is copied only for a save at its own depth: with anim_bits_ 8, a save at 8
  // bits takes it and one at 4 bits does not.
  if (BitsPerPixel == anim_bits_) {
    if (anim_bits_ <= 8) {
      std::memcpy(Options->Palette, anim_palette_, sizeof Options->Palette);
      Options->Flags |= 0x8;
      Options->BackgroundColor = static_cast<COLORREF>(anim_back_ < 0 ? ColorToRGB(anim_back_) : anim_back_);
      Options->Flags |= 0x4;
    }
  } else if (anim_bits_ <= 8 && (static_cast<uint32_t>(anim_back_) >> 24) == 1) {
    // The mask keeps the index within the depth: anim_bits_ 4 and anim_back_ 0x01000013 give mask
    // 15 and index 3. A depth of 0 counts as 1 bit.
    const int index = anim_back_ & ((1 << (anim_bits_ > 0 ? anim_bits_ : 1)) - 1) & 0xFF;
    const RGBQUAD &q = anim_palette_[index];
    Options->BackgroundColor = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  Options->LogicalWidth = static_cast<int32_t>(AnimationWidth);
  Options->LogicalHeight = static_cast<int32_t>(AnimationHeight);
  if (AnimationLoop) {
    Options->LoopCount = 0;
    Options->Flags |= 0x20;
  }
}

// GIF writes the whole list_ in one library call; other formats write bitmap_ alone, through
// SaveFileCB when progress_event_ is on. A missing image throws regardless of method_errors_, a
// failed save only when it is set.
int TYORLImage::Save(const std::string &FileName, int Format, int BitsPerPixel, int QFactor, int Modify) {
  IsProcessValid();
  if (!image_present_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \nSave: Image not allocated.", {CtlName()});
  }
  // Cleared before the engine starts: a leftover stop would turn this save into status 0 and
  // delete its new file, and a leftover count would inflate the percentage.
  ProgressLineCount = 0;
  SetOperationStopped(false);
  const StoppedSave guard(FileName);
  _SAVEFILEOPTION options;
  int status;
  SetStatusCallBack();
  try {
    if (Format == FILE_GIF) {
      SetupSave(&options, Modify, true, BitsPerPixel);
      status = Y_SaveBitmapList(FileName.c_str(), list_, FILE_GIF, BitsPerPixel, QFactor, &options);
    } else {
      SetupSave(&options, Modify, false, BitsPerPixel);
      if (progress_event_)
        status = SaveBitmapCB(FileName, &bitmap_, Format, BitsPerPixel, QFactor, 0, &TYORLImage::SaveFileCB, this,
                              &options);
      else
        status = Y_SaveBitmap(FileName.c_str(), &bitmap_, Format, BitsPerPixel, QFactor, &options);
    }
  } catch (...) {
    ResetStatusCallBack();
    guard.After();
    throw;
  }
  ResetStatusCallBack();
  guard.After();
  // A stop overrides even a status of 1, so a stopped save is not reported as a success.
  if (OperationStopped()) status = 0;
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nSave: %s ", {CtlName(), status, GetErrorStr(status)});
  return status;
}

// Modify 0 and IsList false mean one page from bitmap_, so a GIF saved here does not hold the
// list.
int TYORLImage::SaveMemory(HGLOBAL *Memory, int Format, int BitsPerPixel, int QFactor, int *Size) {
  IsProcessValid();
  if (!image_present_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \nSaveMemory: Image not allocated.", {CtlName()});
  }
  _SAVEFILEOPTION options;
  SetupSave(&options, 0, false, BitsPerPixel);
  uint32_t size = 0;
  const int status = Y_SaveBitmapMemory(Memory, &bitmap_, Format, BitsPerPixel, QFactor, &size, &options);
  // Filled on failure too, with 0 unless the library wrote a size; a caller may pass null.
  if (Size) *Size = static_cast<int>(size);
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nSaveMemory: %s ", {CtlName(), status, GetErrorStr(status)});
  return status;
}

int TYORLImage::SaveWithStamp(const std::string &FileName, int Format, int BitsPerPixel, int QFactor,
                              int StampWidth, int StampHeight, int StampBits) {
  IsProcessValid();
  if (!image_present_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \nSaveWithStamp: Image not allocated.", {CtlName()});
  }
  _SAVEFILEOPTION options;
  Y_GetDefaultSaveFileOption(&options);
  // Assigned, not or-ed, so the default bits are dropped. SetupSave is not called either, so
  // settings such as SaveInterlaced and SaveIFD have no effect here.
  options.Flags = SAVEFILEOPTION_STAMP;
  options.PageNumber = 1;
  options.StampWidth = StampWidth;
  options.StampHeight = StampHeight;
  options.StampBits = StampBits;
  SetOperationStopped(false);
  ProgressLineCount = 0;
  const StoppedSave guard(FileName);
  status_set_ = true;
  int status;
  try {
    if (progress_event_)
      status = SaveBitmapCB(FileName, &bitmap_, Format, BitsPerPixel, QFactor, 4, &TYORLImage::SaveFileCB, this,
                            &options);
    else
      status = Y_SaveBitmap(FileName.c_str(), &bitmap_, Format, BitsPerPixel, QFactor, &options);
  } catch (...) {
    status_set_ = false;
    guard.After();
    throw;
  }
  status_set_ = false;
  guard.After();
  if (OperationStopped()) status = 0;
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nSaveWithStamp: %s ",
                                     {CtlName(), status, GetErrorStr(status)});
  return status;
}

// A preparing step that fails returns its status before Y_SaveFile is called. The turn below
// alters ABitmap itself, while a resize works on the private copy.
int TYORLImage::SaveBitmapCB(const std::string &FileName, struct_YORL_Bitmap *ABitmap, int Format, int BitsPerPixel,
                             int QFactor, uint16_t Flags, FILESAVECALLBACK Callback, void *UserData,
                             _SAVEFILEOPTION *Options) {
  struct_YORL_Bitmap work;
  std::memset(&work, 0, sizeof work);
  Y_InitBitmap(&work, 0, 0, 0);
  struct Free {
    struct_YORL_Bitmap &b;
    ~Free() {
      if (IsAllocated(&b)) Y_FreeBitmap(&b);
    }
  } free_work{work};
  if (BitsPerPixel == 0) BitsPerPixel = ABitmap->nBitsPerPixel;
  // Done before the FILE_MAC test, which must see the size of the turned data. The turn remains
  // even if the save then fails or is stopped.
  if (ISROTATED(ABitmap) && !KeepsOrientation(Format)) {
    // turned in place; the control's own item and view follow the new data
    const int s = Y_ChangeBitmapViewPerspective(nullptr, ABitmap, TOP_LEFT);
    if (s != 1) return s;
    if (ABitmap == &bitmap_) {
      SetBitmapInList();
      BitmapChanged();
    }
  }
  struct_YORL_Bitmap *saved = ABitmap;
  // Resized on a copy so that the control's image keeps its own size; free_work frees the copy on
  // every way out.
  if (Format == FILE_MAC && (ABitmap->nWidth != 576 || ABitmap->nHeight != 720)) {
    int s = Y_CopyBitmap(&work, ABitmap);
    if (s == 1) s = Y_SizeBitmap(&work, 576, 720, 1);
    if (s != 1) return s;
    saved = &work;
  }
  // A 24-bit image saved at 8 bits gets 2 and at 1 bit gets 1; a 1-bit image saved at 1 bit gets
  // 2. The 4 from SaveWithStamp makes these 6 or 5.
  const uint32_t flags =
      Flags | ((BitsPerPixel == saved->nBitsPerPixel || BitsPerPixel > 4) ? 2u : 1u);
  Y_AccessBitmap(saved);
  // Declared after free_work and so destroyed first: when saved is &work, access is released
  // before the bitmap is freed.
  struct Release {
    struct_YORL_Bitmap *b;
    ~Release() { Y_ReleaseBitmap(b); }
  } release{saved};
  return Y_SaveFile(FileName.c_str(), saved, Format, BitsPerPixel, QFactor, flags, Callback, UserData, Options);
}

// Copies rows one after another into Buffer, which needs room for Lines times nBytesPerLine.
// UserData must be the control. Returns 0 on a short row or a stop request.
int TYORLImage::SaveFileCB(struct_YORL_Bitmap *ABitmap, void *Buffer, uint32_t Row, uint32_t Lines, void *UserData) {
  auto *c = static_cast<TYORLImage *>(UserData);
  auto *out = static_cast<BYTE *>(Buffer);
  const uint32_t bpl = static_cast<uint32_t>(ABitmap->nBytesPerLine);
  for (uint32_t r = Row; r < Row + Lines; ++r) {
    if (Y_GetBitmapRow(ABitmap, out, static_cast<int>(r), bpl) != static_cast<int>(bpl)) return 0;
    // Counts across calls, so the percentage covers the whole bitmap: at height 200 the 50th row
    // reports 25.
    ++c->ProgressLineCount;
    if (!c->Designing() && c->OnStatus.Assigned() && c->progress_event_)
      c->OnStatus(c, static_cast<int>(std::lround(static_cast<double>(c->ProgressLineCount) * 100.0 /
                                                  (ABitmap->nHeight > 0 ? ABitmap->nHeight : 1))));
    // Asked after OnStatus, so that a stop requested in the handler can take effect on the same
    // row.
    if (TakeStopRequest()) return 0;
    out += bpl;
  }
  return 1;
}

// Saves nothing, and the result is the Quality passed in, not a status.
int TYORLImage::SetDBFormat(int Format, int BitsPerPixel, int Quality) {
  DataSaveFormat = Format;
  DataSaveBits = BitsPerPixel;
  DataSaveQuality = Quality;
  return Quality;
}

// ---- the resolution list ----

uint32_t TYORLImage::GetSaveResolutionCount() {
  uint32_t count = 0;
  // A null list asks for the count alone. The answer replaces save_res_count_, even a value just
  // set but not yet sent to the library.
  Y_GetSaveResolution(&count, nullptr);
  save_res_count_ = count;
  return count;
}

void TYORLImage::SetSaveResolutionCount(uint32_t Value) {
  // The limit of 29 agrees with IndexCheck, whose last index is 28. The value reaches the library
  // only with the next width or height set.
  if (Value < 1 || Value > 29) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nSaveResolutionCount: Invalid Property Passed.", {CtlName()});
  }
  save_res_count_ = Value;
}

// Index is unsigned, so a caller's -1 becomes a huge number and is refused too. The test is
// against the fixed limit, not the current count.
static void IndexCheck(TYORLImage &c, uint32_t Index, const char *name, int *last_error) {
  if (Index > 28) {
    *last_error = 0;
    throw ERangeError::CreateFmt("%s \n%s[]: Index out of range.", {c.Name(), std::string(name)});
  }
}

// Rereads the list on each call. If that fails, the count stays and the result is whatever
// res_list_ holds, so last_error_ must be checked.
uint32_t TYORLImage::GetSaveResolutionWidth(uint32_t Index) {
  IndexCheck(*this, Index, "SaveResolutionWidth", &last_error_);
  uint32_t count = save_res_count_ < 30 ? save_res_count_ : 30;
  last_error_ = Y_GetSaveResolution(&count, res_list_);
  if (last_error_ == 1) save_res_count_ = count;
  return static_cast<uint32_t>(res_list_[Index].nWidth);
}

uint32_t TYORLImage::GetSaveResolutionHeight(uint32_t Index) {
  IndexCheck(*this, Index, "SaveResolutionHeight", &last_error_);
  uint32_t count = save_res_count_ < 30 ? save_res_count_ : 30;
  last_error_ = Y_GetSaveResolution(&count, res_list_);
  if (last_error_ == 1) save_res_count_ = count;
  return static_cast<uint32_t>(res_list_[Index].nHeight);
}

// Changes one field but sends the list with save_res_count_ entries, so set the count first: with
// a count of 2, an entry at Index 2 lies outside what is sent.
void TYORLImage::SetSaveResolutionWidth(uint32_t Index, uint32_t Value) {
  IndexCheck(*this, Index, "SaveResolutionWidth", &last_error_);
  res_list_[Index].nWidth = static_cast<int32_t>(Value);
  last_error_ = Y_SetSaveResolution(save_res_count_, res_list_);
}

// Width and height go out in separate calls, so in between the library is given an entry with one
// new side and one old.
void TYORLImage::SetSaveResolutionHeight(uint32_t Index, uint32_t Value) {
  IndexCheck(*this, Index, "SaveResolutionHeight", &last_error_);
  res_list_[Index].nHeight = static_cast<int32_t>(Value);
  last_error_ = Y_SetSaveResolution(save_res_count_, res_list_);
}

}  // namespace yorlvcl
