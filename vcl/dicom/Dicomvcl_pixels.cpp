/* The DICOM component's pixel data: frames decoded into its bitmap or
 * bitmap list and encoded back, with progress to OnProgressStatus. */
#include "Dicomvcl.h"

#include <cstring>

namespace yorlvcl {

namespace {

// Engine codes of the pixel calls: 65436 is -100 (the callback stopped it).
int MapPixels(uint16_t Code) {
  // Engine codes are lifted out of the range of the component's own statuses: engine code 13
  // becomes -913 and cannot be mistaken for the -13 that the methods below give for a refused
  // call.
  if (Code == 0) return 1;
  // This test has to come before the general mapping, which would turn 65436 into -66336.
  if (Code == 65436) return -100;
  return -(900 + static_cast<int>(Code));
}

// User is the component that passed itself as the last argument of the engine call. Row is where
// the block starts and Lines its height, so a block of 64 lines at row 128 reports 192 rows done.
// The sum is made in 64 bits so that it cannot overflow.
int LoadCallBack(struct_file_information *, struct_YORL_Bitmap *ABitmap, void *, uint32_t, int Row, int Lines,
                 void *User) {
  return static_cast<TYORLDicom *>(User)->Progress(ABitmap, int64_t(Row) + Lines);
}

// Counting the row itself as done lets the last one reach the full height: row 511 of 512 gives
// 512, which is 100 percent.
int SaveCallBack(struct_YORL_Bitmap *ABitmap, void *, uint32_t Row, uint32_t Lines, void *User) {
  // the engine hands over one row at a time with a count of 0
  return static_cast<TYORLDicom *>(User)->Progress(ABitmap, int64_t(Row) + (Lines ? Lines : 1));
}

}  // namespace

// Both callbacks end here. The result goes back to the engine: 1 lets it continue and -100 stops
// it.
int TYORLDicom::Progress(const struct_YORL_Bitmap *ABitmap, int64_t RowsDone) {
  // With 200 of 300 rows done the sum is (20000 + 150) / 300 = 67, where plain division would give
  // 66. Without a bitmap or a height the division is skipped and 100 is reported.
  const int64_t height = ABitmap ? BITMAPHEIGHT(ABitmap) : 0;
  // rounded to the nearest, as MulDiv does
  const int percent = height > 0 ? static_cast<int>((RowsDone * 100 + height / 2) / height) : 100;
  try {
    OnProgressStatus(this, percent);
  } catch (...) {
    // the engine is C: the handler's exception stops it and is raised after it
    pending_ = std::current_exception();
    return -100;
  }
  // The flag is read after the handler has run, so a handler that turns progress events off also
  // stops the operation.
  return progress_events_ ? 1 : -100;
}

// The field may fill its 30 characters without a terminator, so the length is bounded instead of
// trusting one to be there.
std::string TYORLDicom::PhotometricString() const {
  return std::string(image_info_.PhotometricString, strnlen(image_info_.PhotometricString, 30));
}

// The result points at the component's own bitmap, not at a copy. It stays the component's to
// free, and SetBitmap or the next GetBitmapValue replaces what it shows.
struct_YORL_Bitmap *TYORLDicom::GetBitmap() { return IsAllocated(&bitmap_) ? &bitmap_ : nullptr; }

void TYORLDicom::SetBitmap(struct_YORL_Bitmap *Value) {
  // A progress handler can call back into the component while the engine still works on bitmap_.
  // Freeing it then would pull the pixels from under the running call, so the change is refused.
  if (busy_) {
    Status("SetBitmap", -13);
    return;
  }
  if (IsAllocated(&bitmap_)) Y_FreeBitmap(&bitmap_);
  // Clearing the struct leaves no pointer to the freed pixels, whether the method ends here with a
  // null Value or the copy below fails.
  std::memset(&bitmap_, 0, sizeof bitmap_);
  if (!Value) return;
  Status("SetBitmap", Y_CopyBitmap(&bitmap_, Value));
}

int TYORLDicom::GetBitmapCount() {
  if (!ds_) return 0;
  return static_cast<int>(Y_DicomGetCountImage(ds_, Current()));
}

// Valid indexes run from 0 to the image count less 1. A refused index leaves the present bitmap
// alone, while a failed decode leaves none.
int TYORLDicom::GetBitmapValue(uint32_t nIndex, int nBitsPerPixel, int nOrder) {
  if (!ds_ || nIndex >= static_cast<uint32_t>(GetBitmapCount())) return Status("GetBitmapValue", -13);
  if (busy_) return Status("GetBitmapValue", -13);
  // The old bitmap must go before busy_ is raised, because SetBitmap refuses to work while it is
  // set.
  SetBitmap(nullptr);
  // Progress fires the event without testing for a handler, so the callback is passed only when
  // one is assigned and events are on.
  const bool events = progress_events_ && OnProgressStatus.Assigned();
  ++busy_;
  const uint16_t code = Y_DicomGetImage(ds_, Current(), &bitmap_, nIndex, nBitsPerPixel, nOrder,
                                        events ? &LoadCallBack : nullptr, events ? this : nullptr);
  // Lowered before the cleanup below, which would otherwise be refused as busy.
  --busy_;
  // on failure the component has no image
  if (code != 0 && IsAllocated(&bitmap_)) SetBitmap(nullptr);
  // An exception kept by Progress goes first, so the caller gets the handler's own error and not
  // just the -100 of a stopped call.
  RaisePending();
  return Status("GetBitmapValue", MapPixels(code));
}

// Encodes the component's bitmap into the current element. The -2 tells a missing bitmap apart
// from the -13 of a missing data set or a running call.
int TYORLDicom::SetBitmapValue(int nCompression, int nPhotometric, int nBitsPerPixel, int nQFactor) {
  if (!ds_) return Status("SetBitmapValue", -13);
  if (!IsAllocated(&bitmap_)) return Status("SetBitmapValue", -2);
  if (busy_) return Status("SetBitmapValue", -13);
  const bool events = progress_events_ && OnProgressStatus.Assigned();
  ++busy_;
  const uint16_t code = Y_DicomSetImage(ds_, Current(), &bitmap_, static_cast<uint16_t>(nCompression),
                                        static_cast<uint16_t>(nPhotometric), nBitsPerPixel, nQFactor,
                                        events ? &SaveCallBack : nullptr, events ? this : nullptr);
  --busy_;
  RaisePending();
  return Status("SetBitmapValue", MapPixels(code));
}

// Encodes the caller's bitmap and leaves the component's own untouched, with the same order of
// busy_, engine call and RaisePending as SetBitmapValue.
int TYORLDicom::InsertBitmapValue(struct_YORL_Bitmap *ABitmap, uint32_t nIndex, int nCompression, int nPhotometric,
                                  int nBitsPerPixel, int nQFactor) {
  if (!ds_ || busy_) return Status("InsertBitmapValue", -13);
  const bool events = progress_events_ && OnProgressStatus.Assigned();
  ++busy_;
  const uint16_t code = Y_DicomInsertImage(ds_, Current(), ABitmap, nIndex, static_cast<uint16_t>(nCompression),
                                           static_cast<uint16_t>(nPhotometric), nBitsPerPixel, nQFactor,
                                           events ? &SaveCallBack : nullptr, events ? this : nullptr);
  --busy_;
  RaisePending();
  return Status("InsertBitmapValue", MapPixels(code));
}

int TYORLDicom::DeleteBitmapValue(uint32_t nIndex, uint32_t nCount) {
  // The delete takes no callback, so it needs neither the busy_ count nor RaisePending around it,
  // but it must not run inside another pixel call.
  if (!ds_ || busy_) return Status("DeleteBitmapValue", -13);
  return Status("DeleteBitmapValue", MapCode(Y_DicomDeleteImage(ds_, Current(), nIndex, nCount)));
}

int TYORLDicom::GetBitmapListCount() {
  // Starting from success makes a component without a list report 0 images and no error.
  last_error_ = 1;
  uint32_t count = 0;
  if (list_) last_error_ = Y_GetBitmapListCount(list_, &count);
  TestDicomException("GetBitmapListCount");
  return static_cast<int>(count);
}

void TYORLDicom::SetBitmapList(HBITMAPLIST Value) {
  if (busy_) {
    Status("SetBitmapList", -13);
    return;
  }
  if (!list_) {
    Status("SetBitmapList", -1);
    return;
  }
  uint32_t count = 0;
  last_error_ = 1;
  if (Y_GetBitmapListCount(list_, &count) == 1 && count) last_error_ = Y_DeleteBitmapListItems(list_, 0, 0xFFFFFFFF);
  if (last_error_ == 1 && Value) {
    // The copy is built in a fresh handle and replaces list_ only when it succeeded. After a
    // failed copy list_ is still a valid handle, though already emptied.
    HBITMAPLIST copy = nullptr;
    last_error_ = Y_CopyBitmapListItems(&copy, Value, 0, 0xFFFFFFFF);
    if (last_error_ == 1) {
      Y_DestroyBitmapList(list_);
      list_ = copy;
    }
  }
  TestDicomException("SetBitmapList");
}

int TYORLDicom::GetBitmapListValue(uint32_t nIndex, uint32_t nCount, int nBitsPerPixel, int nOrder) {
  // The sum is made in 64 bits: index 4294967295 with count 2 would wrap to 1 in 32 bits and pass
  // the test.
  if (!ds_ || uint64_t(nIndex) + nCount > static_cast<uint64_t>(GetBitmapCount()))
    return Status("GetBitmapListValue", -13);
  SetBitmapList(nullptr);
  return Status("GetBitmapListValue",
                MapCode(Y_DicomGetImageList(ds_, Current(), list_, nIndex, nCount, nBitsPerPixel, nOrder)));
}

int TYORLDicom::SetBitmapListValue(int nCompression, int nPhotometric, int nBitsPerPixel, int nQFactor) {
  if (!ds_ || !list_) return Status("SetBitmapListValue", -13);
  return Status("SetBitmapListValue",
                MapCode(Y_DicomSetImageList(ds_, Current(), list_, static_cast<uint16_t>(nCompression),
                                            static_cast<uint16_t>(nPhotometric), nBitsPerPixel, nQFactor)));
}

int TYORLDicom::InsertBitmapListValue(HBITMAPLIST hList, uint32_t nIndex, int nCompression, int nPhotometric,
                                      int nBitsPerPixel, int nQFactor) {
  if (!ds_) return Status("InsertBitmapListValue", -13);
  return Status("InsertBitmapListValue",
                MapCode(Y_DicomInsertImageList(ds_, Current(), hList, nIndex, static_cast<uint16_t>(nCompression),
                                               static_cast<uint16_t>(nPhotometric), nBitsPerPixel, nQFactor)));
}

int TYORLDicom::GetImageInformation(int nIndex) {
  // A negative index is refused before the cast, which would turn -1 into 4294967295.
  if (!ds_ || nIndex < 0) return Status("GetImageInformation", -13);
  DICOMIMAGE info{};
  const int r = MapCode(Y_DicomGetInfoImage(ds_, Current(), &info, static_cast<uint32_t>(nIndex)));
  // The engine fills a local record, so a failed call keeps the information of the last good one,
  // which PhotometricString reads.
  if (r == 1) image_info_ = info;
  return Status("GetImageInformation", r);
}

}  // namespace yorlvcl
