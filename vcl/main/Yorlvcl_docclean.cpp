// The image control's document clean-up of 1-bit pages: six library calls
// whose found objects become events, answered with DocCleanSuccess; the
// region of what was found is kept in HDocCleanRgn or in the clean-up
// bitmap handle.
#include "Yorlvcl.h"

#include <yx/yximgproc.h>
#include <yx/yxregion.h>

#include <cstring>

namespace yorlvcl {

using namespace vcl;

namespace {
// The record sizes the library knows them by, whatever the compiler's layout.
constexpr uint32_t kSmoothSize = 20, kLineRemoveSize = 44, kBorderRemoveSize = 32, kInvertedTextSize = 32,
                   kDotRemoveSize = 32, kHolePunchSize = 44;
}  // namespace

// The callbacks below hand this value straight back to the library as their answer, so it is
// checked when assigned and not during a run. 2 is accepted, 3 goes to InvalidPropertyValue.
void TYORLImage::SetDocCleanSuccess(int Value) {
  if (Value > 2) InvalidPropertyValue("DocCleanSuccess");
  doc_success_ = Value;
}

// The handle passed in is ignored: whatever is assigned, the stored region is deleted and the
// property becomes null. The control owns doc_rgn_, so a caller who has read the handle must not
// use it after the next assignment or clean-up call.
void TYORLImage::SetHDocCleanRgn(HRGN) {
  if (doc_rgn_) DeleteObject(reinterpret_cast<HGDIOBJ>(doc_rgn_));
  doc_rgn_ = nullptr;
  SetModifiedFlag();
}

// The caller gets the address of the control's own handle, not a copy, so the next clean-up call
// empties what the pointer shows.
struct_YORL_Bitmap *TYORLImage::GetDocCleanBitmap() { return IsAllocated(&doc_bitmap_) ? &doc_bitmap_ : nullptr; }

void TYORLImage::SetDocCleanBitmap(struct_YORL_Bitmap *) {
  // the handle shares the image's data: only its region is its own
  if (Y_BitmapHasRgn(&doc_bitmap_) == 1) Y_FreeBitmapRgn(&doc_bitmap_);
  // Zeroing just drops the reference to the image's data. Freeing the bitmap here would release
  // memory the image still uses.
  std::memset(&doc_bitmap_, 0, sizeof doc_bitmap_);
  SetModifiedFlag();
}

// The course shared by the six methods below. Call runs the library function on the image and
// Region is asked afterwards, because the library fills in the record's region during the call.
// Both lambdas hold the caller's local record by reference, which works because they run before
// this method returns.
int TYORLImage::DocClean(const char *Name, const std::function<int(struct_YORL_Bitmap *)> &Call,
                         const std::function<HRGN()> &Region) {
  // Comes before the old results are dropped, so if the access check raises, the earlier region
  // and bitmap are still there.
  AccessBitmap(Name);
  SetStatusCallBack();
  // only what this call finds remains
  SetHDocCleanRgn(nullptr);
  // The records carry the address of doc_bitmap_, so the clearing must come before Call; done
  // later it would wipe the new result.
  SetDocCleanBitmap(nullptr);
  int s;
  // Event handlers run inside Call. If an exception comes out of it, the status callback still has
  // to be taken down, and the control is redrawn because the image may already be partly changed.
  // doc_rgn_ is still null then.
  try {
    s = Call(&bitmap_);
    doc_rgn_ = Region();
  } catch (...) {
    ResetStatusCallBack();
    Invalidate();
    throw;
  }
  ResetStatusCallBack();
  Invalidate();
  // Errors are reported last: should this raise, the status callback is already reset and the new
  // region is already owned by the control.
  return SetBitmapError(Name, s);
}

/* The region handed to an event is the control's: it goes when the event
 * has returned. */
int TYORLImage::DocCleanAnswer(HRGN Region) {
  // A handler that needs the region later must make its own copy, since the handle is dead after
  // this line.
  if (Region) DeleteObject(reinterpret_cast<HGDIOBJ>(Region));
  return doc_success_;
}

int TYORLImage::Smooth(int Length, int Flags) {
  // The braces fill the record by position, and the order of the last two members differs: here,
  // as in the inverted text, dot and hole records, the bitmap comes before the region, while the
  // line and border records have the region first.
  tagSMOOTH r{kSmoothSize, static_cast<uint32_t>(Flags), Length, &doc_bitmap_, nullptr};
  // The control travels through the library as user data and comes back as UserData in the static
  // callback, which has no this of its own.
  return DocClean("Smooth", [&](struct_YORL_Bitmap *b) { return Y_SmoothBitmap(b, &r, &TYORLImage::SmoothCB, this); },
                  [&] { return r.hRgn; });
}

int TYORLImage::LineRemove(int Flags, int MinLineLength, int MaxLineWidth, int Wall, int WallPercent, int GapLength,
                           int Variance, int RemoveFlags) {
  // The casts keep the bits, so -1 becomes 0xFFFFFFFF. Without them the braces would refuse the
  // int as a narrowing conversion.
  tagLINEREMOVE r{kLineRemoveSize, static_cast<uint32_t>(Flags), MinLineLength, MaxLineWidth, Wall, WallPercent,
                  GapLength, Variance, static_cast<uint32_t>(RemoveFlags), nullptr, &doc_bitmap_};
  return DocClean("LineRemove",
                  [&](struct_YORL_Bitmap *b) { return Y_LineRemoveBitmap(b, &r, &TYORLImage::LineRemoveCB, this); },
                  [&] { return r.hRgn; });
}

int TYORLImage::BorderRemove(int Flags, int BorderToRemove, int BorderPercent, int WhiteNoiseLength, int Variance) {
  tagBORDERREMOVE r{kBorderRemoveSize, static_cast<uint32_t>(Flags), static_cast<uint32_t>(BorderToRemove),
                    BorderPercent, WhiteNoiseLength, Variance, nullptr, &doc_bitmap_};
  return DocClean(
      "BorderRemove",
      [&](struct_YORL_Bitmap *b) { return Y_BorderRemoveBitmap(b, &r, &TYORLImage::BorderRemoveCB, this); },
      [&] { return r.hRgn; });
}

int TYORLImage::InvertedText(int Flags, int MinInvertWidth, int MinInvertHeight, int MinBlackPercent,
                             int MaxBlackPercent) {
  tagINVERTEDTEXT r{kInvertedTextSize, static_cast<uint32_t>(Flags), MinInvertWidth, MinInvertHeight,
                    MinBlackPercent, MaxBlackPercent, &doc_bitmap_, nullptr};
  return DocClean(
      "InvertedText",
      [&](struct_YORL_Bitmap *b) { return Y_InvertedTextBitmap(b, &r, &TYORLImage::InvertedTextCB, this); },
      [&] { return r.hRgn; });
}

int TYORLImage::DotRemove(int Flags, int MinDotWidth, int MinDotHeight, int MaxDotWidth, int MaxDotHeight) {
  tagDOTREMOVE r{kDotRemoveSize, static_cast<uint32_t>(Flags), MinDotWidth, MinDotHeight, MaxDotWidth, MaxDotHeight,
                 &doc_bitmap_, nullptr};
  return DocClean("DotRemove",
                  [&](struct_YORL_Bitmap *b) { return Y_DotRemoveBitmap(b, &r, &TYORLImage::DotRemoveCB, this); },
                  [&] { return r.hRgn; });
}

int TYORLImage::HolePunchRemove(int Flags, int MinHoleCount, int MaxHoleCount, int MinHoleWidth, int MinHoleHeight,
                                int MaxHoleWidth, int MaxHoleHeight, int Location) {
  // The size handed over is 44: eleven members at four bytes each, pointers included. With 64-bit
  // pointers sizeof would give a larger number.
  tagHOLEPUNCH r{kHolePunchSize, static_cast<uint32_t>(Flags), MinHoleCount, MaxHoleCount, MinHoleWidth,
                 MinHoleHeight, MaxHoleWidth, MaxHoleHeight, static_cast<uint32_t>(Location), &doc_bitmap_, nullptr};
  return DocClean(
      "HolePunchRemove",
      [&](struct_YORL_Bitmap *b) { return Y_HolePunchRemoveBitmap(b, &r, &TYORLImage::HolePunchRemoveCB, this); },
      [&] { return r.hRgn; });
}

// ---- the library's reports ----

int TYORLImage::SmoothCB(uint32_t BumpOrNick, int StartRow, int StartCol, int Length, uint32_t HorV, void *UserData) {
  auto *self = static_cast<TYORLImage *>(UserData);
  if (self->OnSmooth.Assigned())
    self->OnSmooth(self, static_cast<int>(BumpOrNick), StartRow, StartCol, Length, static_cast<int>(HorV));
  // No region comes with this report, so there is nothing to delete and DocCleanAnswer is not
  // needed.
  return self->doc_success_;
}

int TYORLImage::LineRemoveCB(HRGN Line, int StartRow, int StartCol, int Length, void *UserData) {
  auto *self = static_cast<TYORLImage *>(UserData);
  if (self->OnLineRemove.Assigned()) self->OnLineRemove(self, StartRow, StartCol, Length, Line);
  // Runs with or without a handler assigned, because the region has to be deleted either way.
  return self->DocCleanAnswer(Line);
}

int TYORLImage::BorderRemoveCB(HRGN Border, uint32_t BorderToRemove, RECT *Bounds, void *UserData) {
  auto *self = static_cast<TYORLImage *>(UserData);
  // A null Bounds becomes an empty rectangle, so the event gets four zeros. Otherwise the edges
  // turn into position and size: left 10 and right 25 are reported as 10 and 15.
  const RECT r = Bounds ? *Bounds : RECT{};
  if (self->OnBorderRemove.Assigned())
    self->OnBorderRemove(self, Border, static_cast<int>(BorderToRemove), r.left, r.top, r.right - r.left,
                         r.bottom - r.top);
  return self->DocCleanAnswer(Border);
}

int TYORLImage::InvertedTextCB(HRGN Text, RECT *Bounds, int WhiteCount, int BlackCount, void *UserData) {
  auto *self = static_cast<TYORLImage *>(UserData);
  const RECT r = Bounds ? *Bounds : RECT{};
  if (self->OnInvertedText.Assigned())
    self->OnInvertedText(self, Text, r.left, r.top, r.right - r.left, r.bottom - r.top, WhiteCount, BlackCount);
  return self->DocCleanAnswer(Text);
}

int TYORLImage::DotRemoveCB(HRGN Dot, RECT *Bounds, int WhiteCount, int BlackCount, void *UserData) {
  auto *self = static_cast<TYORLImage *>(UserData);
  const RECT r = Bounds ? *Bounds : RECT{};
  if (self->OnDotRemove.Assigned())
    self->OnDotRemove(self, Dot, r.left, r.top, r.right - r.left, r.bottom - r.top, WhiteCount, BlackCount);
  return self->DocCleanAnswer(Dot);
}

int TYORLImage::HolePunchRemoveCB(HRGN Hole, RECT *Bounds, int HoleIndex, int HoleTotalCount, int WhiteCount,
                                  int BlackCount, void *UserData) {
  auto *self = static_cast<TYORLImage *>(UserData);
  const RECT r = Bounds ? *Bounds : RECT{};
  if (self->OnHolePunchRemove.Assigned())
    self->OnHolePunchRemove(self, Hole, r.left, r.top, r.right - r.left, r.bottom - r.top, HoleIndex, HoleTotalCount,
                            WhiteCount, BlackCount);
  return self->DocCleanAnswer(Hole);
}

}  // namespace yorlvcl
