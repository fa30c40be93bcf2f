// The image control's bitmap list as the application sees it, the playback
// fields of the shown item, and the playback of animated lists on the
// control's timer.
#include "Yorlvcl.h"

#include <algorithm>
#include <cstring>

namespace yorlvcl {

using namespace vcl;

namespace {
// playback steps run one after another without a pause of the timer
int g_immediate_ticks = 0;
// Passed as the item count when SetBitmapList copies a list, so that the copy runs from item 0 to
// the end without asking for the length first.
constexpr uint32_t kAllItems = 0xFFFFFFFFu;
}  // namespace

// The counter belongs to the module and not to one control, so several animated controls share it.
// OnTimer moves it between 0 and 50 and puts it back to 0 when it arms the timer.
int TYORLImage::ImmediateTicks() { return g_immediate_ticks; }

// ---- clearing and showing ----

int TYORLImage::PrepareNewBitmapList() {
  // Brings the control back to empty before a load. The steps go from the users of the list to the
  // list itself: floater, region bitmaps and feed first, then the items, then the handle that
  // pointed at one of them.
  IsProcessValid();
  // the floater goes with the image it stood on
  if (IsAllocated(&floater_)) RemoveFloater();
  FreeRegionBitmaps();
  // A running feed appends to list_ from its callback, so it is stopped while the list still
  // exists. The two flags go with it, because EnableAnimation refuses to start while status_set_
  // is true.
  if (feed_) {
    Y_StopFeedLoad(feed_);
    feed_ = nullptr;
    load_running_ = false;
    status_set_ = false;
  }
  list_index_ = 0;
  if (list_) Y_DestroyBitmapList(list_);
  list_ = nullptr;
  if (image_present_) {
    InitializeImage();
    image_present_ = false;
  }
  InitializeImage();
  // Without a window there is nothing to erase. The handle is tested first, so that emptying the
  // control does not depend on a window being there.
  if (HandleAllocated()) {
    RECT r;
    GetClientRect(Handle(), &r);
    if (frame_width_) Draw3dFrame(r);
    if (back_erase_) EraseBackGround();
  }
  PrepareRelating();
  return 1;
}

// Shows another item by reading its handle into bitmap_. An index past the end falls back to the
// last item: with 3 items, 7 becomes 2. Returns -2 without a list. On failure the image is
// emptied, but list_index_ keeps its former value. What bitmap_ held is overwritten, so a caller
// that wants it kept calls SetBitmapInList first.
int TYORLImage::UpdateListIndexTo(uint32_t Index) {
  uint32_t count = 0;
  if (list_) Y_GetBitmapListCount(list_, &count);
  if (count && Index >= count) Index = count - 1;
  const int s = list_ ? Y_GetBitmapListItem(list_, Index, &bitmap_) : -2;
  if (s == 1) {
    image_present_ = true;
    list_index_ = static_cast<int>(Index);
  } else {
    InitializeImage();
    image_present_ = false;
  }
  // These three run after a failure too, since the control then has to show that its image has
  // gone.
  BitmapChanged();
  PrepareRelating();
  DatalinkModified();
  return s;
}

// Writes the control's handle back into the item it came from. Changes to the fields of bitmap_ do
// not reach the list until this is called. During playback bitmap_ is the target, and storing it
// would overwrite a real item, so the call then answers 1 and does nothing.
int TYORLImage::SetBitmapInList() {
  if (!list_) return -2;
  if (target_) return 1;  // the playback's target is no item
  return Y_SetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
}

// The handle is cleared after the list has gone, because bitmap_ shares the data of an item and
// would otherwise still refer to it.
void TYORLImage::DestroyBitmapList() {
  if (list_) Y_DestroyBitmapList(list_);
  list_ = nullptr;
  list_index_ = 0;
  InitializeImage();
  image_present_ = false;
  BitmapChanged();
}

// ---- the list's properties ----

uint32_t TYORLImage::GetBitmapListIndex() {
  // A missing list raises here whatever method_errors_ says, as there is no index that could stand
  // for "none".
  if (!list_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \nBitmapListIndex: No bitmap list.", {CtlName()});
  }
  return static_cast<uint32_t>(list_index_);
}

// Leaves the shown item for another one. The checks come first, so a refused index changes neither
// the list nor the image. Unlike UpdateListIndexTo, which clamps, this setter raises for an index
// past the end.
void TYORLImage::SetBitmapListIndex(uint32_t Value) {
  IsProcessValid();
  if (!list_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \nBitmapListIndex: No bitmap list.", {CtlName()});
  }
  uint32_t count = 0;
  Y_GetBitmapListCount(list_, &count);
  // Tested before the range, as with no items any index would count as out of range; the caller
  // gets -2 instead of a range error.
  if (count == 0) {
    SetBitmapError("BitmapListIndex", -2);
    return;
  }
  if (Value >= count) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nSetBitmapListIndex:  Index out of range.", {CtlName()});
  }
  // The shown handle goes back into its item before UpdateListIndexTo reads the next one over it;
  // in the other order, changes to the shown item would be lost.
  SetBitmapInList();
  if (enable_floater_ && Y_BitmapHasRgn(&bitmap_)) FreeRegionBitmaps();
  SetBitmapError("BitmapListIndex", UpdateListIndexTo(Value));
}

uint32_t TYORLImage::BitmapListCount() {
  if (!list_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \nBitmapListCount: No bitmap list.", {CtlName()});
  }
  uint32_t count = 0;
  const int s = Y_GetBitmapListCount(list_, &count);
  last_error_ = s;
  if (s != 1) {
    SetBitmapError("BitmapListCount", s);
    return 0;
  }
  return count;
}

// Puts a copy of ABitmap into the list, so the caller keeps its own bitmap. The copy is made in
// backup_, handed to the list, and the handle is then cleared. Without a list one is created, and
// Index then counts as 0.
int TYORLImage::InsertBitmapListItem(uint32_t Index, struct_YORL_Bitmap *ABitmap) {
  if (animating_) RaiseBitmapError("Animation", -16);
  if (control_state_ & ycsInProcess) RaiseBitmapError("Processing not allowed", 0);
  int s = 1;
  bool fresh = false;
  if (!list_) {
    s = Y_CreateBitmapList(&list_);
    if (s != 1) list_ = nullptr;
    Index = 0;
    list_index_ = 0;
    fresh = true;
  }
  if (s == 1) {
    uint32_t count = 0;
    Y_GetBitmapListCount(list_, &count);
    Index = std::min(Index, count);  // past the end appends
    s = ABitmap ? Y_CopyBitmap(&backup_, ABitmap) : -2;
    if (s == 1) {
      // Ownership passes with success. If the list refuses the copy, nobody else holds it, and it
      // is freed here.
      s = Y_InsertBitmapListItem(list_, Index, &backup_);
      if (s != 1) Y_FreeBitmap(&backup_);
    }
    if (s == 1) {
      // Inserting at the shown index makes the new item the shown one. With item 2 shown, an
      // insert at 2 shows the new bitmap, an insert at 0 moves the index to 3, and an insert at 5
      // changes nothing in the view.
      if (Index == static_cast<uint32_t>(list_index_)) {
        Y_CopyBitmapHandle(&bitmap_, &backup_);
        BitmapChanged();
        PrepareRelating();
        if (fresh) UpdateAnimationData();
        DatalinkModified();
        image_present_ = true;
      } else if (Index < static_cast<uint32_t>(list_index_)) {
        // the shown item moved one place on; the index follows it so that
        // the control's handle is written back into its own item
        ++list_index_;
      }
    }
    Y_InitBitmap(&backup_, 0, 0, 0);  // the list owns the copy now
    // A list made for this call does not outlive its failure; otherwise the control would be left
    // with an empty list, which other methods treat differently from no list.
    if (s != 1 && fresh) {
      Y_DestroyBitmapList(list_);
      list_ = nullptr;
    }
  }
  last_error_ = s;
  if (s != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nInsertBitmapListItem: %s ", {CtlName(), s, GetErrorStr(s)});
  return s;
}

// After the deletion the view goes to the item now at Index, even if the shown item was not among
// the deleted ones. With 5 items, deleting 2 from index 3 leaves 3, and the clamp shows item 2.
// When nothing is left, the list itself is destroyed.
int TYORLImage::DeleteBitmapListItems(uint32_t Index, uint32_t Count) {
  if (animating_) RaiseBitmapError("Animation", -16);
  if (control_state_ & ycsInProcess) RaiseBitmapError("Processing not allowed", 0);
  if (!list_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \nDeleteBitmapListItems: No bitmap list.", {CtlName()});
  }
  const int s = Y_DeleteBitmapListItems(list_, Index, Count);
  if (s == 1) {
    uint32_t count = 0;
    Y_GetBitmapListCount(list_, &count);
    if (count > 0) UpdateListIndexTo(Index);
    else DestroyBitmapList();
  }
  last_error_ = s;
  if (s != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nDeleteBitmapListItems: %s ",
                                     {CtlName(), s, GetErrorStr(s)});
  return s;
}

// Takes a copy of Value, which stays with the caller, and shows its item 0. A null Value leaves
// the control without a list and counts as success.
void TYORLImage::SetBitmapList(HBITMAPLIST Value) {
  IsProcessValid();
  int destroyed = 1;
  if (list_) {
    destroyed = Y_DestroyBitmapList(list_);
    list_ = nullptr;
    InitializeImage();
    image_present_ = false;
  }
  list_index_ = 0;
  int s = 1;
  if (Value) {
    HBITMAPLIST copy = nullptr;
    s = Y_CopyBitmapListItems(&copy, Value, 0, kAllItems);
    if (s == 1) {
      list_ = copy;
      s = Y_GetBitmapListItem(list_, 0, &bitmap_);
      image_present_ = s == 1;
      if (s != 1) InitializeImage();
    } else {
      InitializeImage();
    }
  }
  // the old list's failure is the answer; the new list stays
  if (destroyed != 1) s = destroyed;
  BitmapChanged();
  DatalinkModified();
  UpdateAnimationData();
  last_error_ = s;
  if (s != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nBitmapList: %s ", {CtlName(), s, GetErrorStr(s)});
}

// Converts the colours of the whole list in place and then reads the shown item again. Progress is
// reported through the status callback, which is set for just this call.
int TYORLImage::ColorResList(int BitsPerPixel, uint32_t Flags, uint32_t Dither, uint32_t Colors) {
  IsProcessValid();
  if (!list_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \nColorResList: No bitmap list.", {CtlName()});
  }
  ProgressLineCount = 0;
  SetStatusCallBack();
  int s;
  try {
    // Dither goes into the upper 16 bits and Flags into the lower 16; higher bits of Flags are cut
    // off. Dither 2 with Flags 0x10001 gives 0x20001.
    s = Y_ColorResBitmapList(list_, BitsPerPixel, (Dither << 16) | (Flags & 0xFFFFu),
                             (Flags & CRP_USERPALETTE) ? user_palette_ : nullptr, nullptr, static_cast<int>(Colors));
  } catch (...) {
    // The callback is taken back on the error path as well, before the exception goes on;
    // otherwise it would stay set after the conversion had ended.
    ResetStatusCallBack();
    throw;
  }
  ResetStatusCallBack();
  // The conversion can give an item new data, so the shown handle is fetched from the list again.
  // The old copy in bitmap_ could refer to data that no longer exist.
  if (s == 1) {
    Y_GetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
    BitmapChanged();
    DatalinkModified();
  }
  last_error_ = s;
  if (s != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nColorResList: %s ", {CtlName(), s, GetErrorStr(s)});
  return s;
}

// ---- the playback fields of the shown item ----

bool TYORLImage::PlaybackFieldsReadable(const char *Name, bool RaiseAlways) {
  // Guards the getters below. With a shown item the answer is true. Without one, last_error_ is -2
  // and the call raises if RaiseAlways or method_errors_ is set; otherwise the getter returns 0.
  if (list_ && image_present_) {
    last_error_ = 1;
    return true;
  }
  last_error_ = -2;
  if (RaiseAlways) throw EYorlImageError::CreateFmt("%s \n%s: Image not allocated.", {CtlName(), std::string(Name)});
  if (method_errors_) throw EYorlImageError::CreateFmt(" %s; %s: Image is Not Allocated", {CtlName(), std::string(Name)});
  return false;
}

// Second half of the setters: the field has been changed in bitmap_, and here the handle is stored
// in its item. During playback nothing is stored, and the result is still 1.
int TYORLImage::ReportPlaybackField(const char *Name) {
  const int s = SetBitmapInList();
  last_error_ = s;
  if (s != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\n%s: %s ", {CtlName(), s, std::string(Name), GetErrorStr(s)});
  return s;
}

// Builds a getter and a setter for one field of bitmap_. RaiseAlways concerns the getter; the
// setter raises without an image in any case. The property's name is turned into text for the
// error messages, so renaming a property changes them too.
#define YX_PLAYBACK_FIELD(Prop, Type, field, RaiseAlways)                                                     \
  Type TYORLImage::Get##Prop() { return PlaybackFieldsReadable(#Prop, RaiseAlways) ? Type(bitmap_.field) : Type(0); } \
  void TYORLImage::Set##Prop(Type Value) {                                                                    \
    IsProcessValid();                                                                                         \
    if (!list_ || !image_present_) {                                                                          \
      last_error_ = -2;                                                                                       \
      throw EYorlImageError::CreateFmt("%s \n" #Prop ": Image not allocated.", {CtlName()});                  \
    }                                                                                                         \
    bitmap_.field = Value;                                                                                    \
    ReportPlaybackField(#Prop);                                                                               \
  }

// The delay can be read without an image and then gives 0, unless method_errors_ is set. The other
// four raise, because 0 could be taken for a real position, method or colour.
YX_PLAYBACK_FIELD(BitmapDelay, int, nDelay, false)
YX_PLAYBACK_FIELD(BitmapLeft, int, nLeft, true)
YX_PLAYBACK_FIELD(BitmapTop, int, nTop, true)
YX_PLAYBACK_FIELD(BitmapDisposalMethod, int, nDisposalMethod, true)
YX_PLAYBACK_FIELD(BitmapTransparentColor, TColor, crTransparency, true)
#undef YX_PLAYBACK_FIELD

bool TYORLImage::GetBitmapEnableTransparency() {
  last_error_ = 1;
  return bmp_transparency_;
}

void TYORLImage::SetBitmapEnableTransparency(bool Value) {
  // The setting is stored before the image is looked at, so it is kept even when the call ends
  // with -2. The flag in the bitmap is changed just for a shown item outside an animation, as
  // bitmap_ is the playback's target during one.
  bmp_transparency_ = Value;
  last_error_ = 1;
  if (list_ && image_present_ && !animating_) {
    if (Value) bitmap_.uFlags |= 0x80;
    else bitmap_.uFlags &= ~0x80u;
    last_error_ = SetBitmapInList();
    return;
  }
  last_error_ = -2;
  if (method_errors_)
    throw EYorlImageError::CreateFmt(" %s; BitmapEnableTransparency: Image is Not Allocated", {CtlName()});
}

// ---- the animation's description ----

void TYORLImage::SetAnimationBitsPerPixel(int v) {
  anim_bits_ = v;
  last_error_ = 1;
}

void TYORLImage::SetAnimationBackColor(TColor v) {
  anim_back_ = v;
  last_error_ = 1;
}

TColor TYORLImage::GetAnimationPalette(uint32_t Index) {
  if (Index >= 256) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nAnimationPalette: Index out of range.", {CtlName()});
  }
  last_error_ = 1;
  const RGBQUAD &q = anim_palette_[Index];
  return static_cast<TColor>(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
}

void TYORLImage::SetAnimationPalette(uint32_t Index, TColor Value) {
  if (Index >= 256) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nAnimationPalette: Index out of range.", {CtlName()});
  }
  // ColorToRGB first turns a system colour into a real one. RGBQUAD holds blue before red, so the
  // channels are swapped: TColor 0x0000FF, pure red, is stored as blue 0, green 0, red 255.
  const COLORREF c = static_cast<COLORREF>(ColorToRGB(Value));
  anim_palette_[Index] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
  // Keeps CreateTargetBitmap from replacing the entries with the fixed palette.
  palette_given_ = true;
  last_error_ = 1;
}

void TYORLImage::UpdateAnimationData() {
  // Takes the description from item 0, whichever item is shown. The handle in first shares the
  // item's data, so it must not be freed here. If the item can't be read, the former description
  // stays.
  if (!list_) return;
  struct_YORL_Bitmap first;
  Y_InitBitmap(&first, 0, 0, 0);
  if (Y_GetBitmapListItem(list_, 0, &first) != 1) return;
  AnimationWidth = static_cast<uint32_t>(first.nWidth);
  AnimationHeight = static_cast<uint32_t>(first.nHeight);
  anim_bits_ = first.nBitsPerPixel;
  anim_back_ = static_cast<TColor>(first.crBackground);
  // Asks for two to the power of the depth: 16 colours for 4 bits, 256 for 8. The limit of 8 keeps
  // the count within the 256 entries of the table; deeper images have no palette.
  if (anim_bits_ >= 1 && anim_bits_ <= 8) Y_GetBitmapColors(&first, 0, 1 << anim_bits_, anim_palette_);
}

// ---- the target bitmap ----

int TYORLImage::CreateTargetBitmap() {
  // Makes the bitmap that the playback draws into, using the animation's size, depth and colours.
  // It takes the place of the item's handle in bitmap_, so the caller must have stored that handle
  // before.
  if (!palette_given_) Y_GetFixedPalette(anim_palette_, anim_bits_);
  const RGBQUAD *pal = anim_bits_ <= 8 ? anim_palette_ : nullptr;
  const int s = Y_CreateBitmap(&bitmap_, 1, static_cast<int>(AnimationWidth), static_cast<int>(AnimationHeight),
                               anim_bits_, 1, pal, 0, nullptr, 0);
  if (s != 1) {
    InitializeImage();
    return s;
  }
  // From here on SetBitmapInList leaves the list alone and DestroyTargetBitmap knows that the data
  // in bitmap_ are its own to free.
  target_ = true;
  image_present_ = true;
  // a palette-index colour stays one; the playback resolves it
  bitmap_.crBackground = static_cast<COLORREF>(anim_back_ < 0 ? ColorToRGB(anim_back_) : anim_back_);
  PrepareRelating();
  // Repainting is held back while the image is prepared, as the target has no frame yet. The
  // former value is restored, not simply true, since the application may have switched it off.
  const bool repaint = auto_repaint_;
  auto_repaint_ = false;
  RePrepareImage();
  auto_repaint_ = repaint;
  return 1;
}

void TYORLImage::DestroyTargetBitmap() {
  // only the target's own data are freed, never an item's
  if (target_ && IsAllocated(&bitmap_)) Y_FreeBitmap(&bitmap_);
  target_ = false;
  InitializeImage();
  // The control goes back to the item it showed before the playback. This also serves a start that
  // failed halfway.
  if (list_ && Y_GetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_) == 1) {
    image_present_ = true;
    BitmapChanged();
    DatalinkModified();
  } else {
    image_present_ = false;
    InitializeImage();
  }
}

// ---- starting, stopping and the timer ----

void TYORLImage::EnableAnimation(bool Value) {
  if (!list_ && !image_present_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \nAnimationEnable: No bitmap list.", {CtlName()});
  }
  if ((control_state_ & ycsInProcess) || status_set_) RaiseBitmapError("Processing not allowed", 0);
  // Asking for the present state is a success and raises no event.
  if (Value == anim_enable_) {
    last_error_ = 1;
    return;
  }
  timer_->SetEnabled(Value);
  timer_->SetInterval(1);
  anim_enable_ = Value;
  if (Value) {
    // The order matters: the shown handle is stored first, the target then replaces it, and the
    // playback is created on the finished target. animating_ turns true when the last step has
    // worked.
    int s = SetBitmapInList();
    if (s == 1) s = CreateTargetBitmap();
    if (s == 1) {
      Invalidate();
      if (HandleAllocated()) UpdateWindow(Handle());
      s = Y_CreatePlayback(&playback_, &bitmap_, list_);
      if (s == 1) s = Y_SetPlaybackIndex(playback_, 0);
      if (s == 1) {
        animating_ = true;
      } else {
        if (playback_) Y_DestroyPlayback(playback_, nullptr);
        playback_ = nullptr;
        DestroyTargetBitmap();
      }
    }
    last_error_ = s;
  } else {
    // The playback draws into the target, so it is destroyed before the target is.
    animating_ = false;
    if (playback_) Y_DestroyPlayback(playback_, nullptr);
    playback_ = nullptr;
    DestroyTargetBitmap();
    last_error_ = 1;
  }
  if (!Designing() && OnAnimate.Assigned()) OnAnimate(this, Value);
  // A failed start also has to undo the timer and the enable flag set above, and does so before
  // the error is reported, since reporting may leave this method by an exception.
  if (last_error_ != 1) {
    timer_->SetEnabled(false);
    anim_enable_ = false;
    timer_->SetInterval(0);
    SetBitmapError("AnimationEnable", last_error_);
  }
}

void TYORLImage::OnTimer(TObject *) {
  for (;;) {
    // Outside a load the timer rests while a step runs and is armed again below with the time left
    // for the frame.
    if (!load_running_) timer_->SetEnabled(false);
    const DWORD start = GetTickCount();
    if (!playback_) return;
    uint32_t state = 0;
    Y_GetPlaybackState(playback_, &state);
    if (state != PLAYBACK_STATE_END) {
      for (;;) {
        Y_ProcessPlayback(playback_, &state);
        // A finished frame is painted, and one more call moves the playback on to its next state.
        // Without that call the same frame would be reported again.
        if (state == PLAYBACK_STATE_RENDERED) {
          PaintTargetBitmap();
          Y_ProcessPlayback(playback_, &state);
          break;
        }
        // A frame that waits for the user is not waited for: the wait is cancelled and the step
        // goes on.
        if (state == PLAYBACK_STATE_WAITINPUT) {
          Y_CancelPlaybackWait(playback_);
          continue;
        }
        // At the end a looping animation simply processes on, and another one switches itself off.
        // EnableAnimation destroys the playback, so nothing may be touched after it. During a load
        // the end just means that no further frame has arrived yet.
        if (state == PLAYBACK_STATE_END && !load_running_) {
          if (AnimationLoop) continue;
          EnableAnimation(false);
          return;
        }
        break;
      }
    }
    if (load_running_) return;
    uint32_t delay = 0;
    Y_GetPlaybackDelay(playback_, &delay);
    // The time spent on drawing is taken off the delay: with a delay of 100 and 30 ms used, 70
    // remain, and with 130 ms used the result is 0. Delays above 32767 are cut to that value.
    const int64_t wait = std::max<int64_t>(
        static_cast<int64_t>(std::min<uint32_t>(delay, 32767)) + static_cast<int64_t>(start) - GetTickCount(), 0);
    // After 50 steps without a pause the next one goes through the timer with at least 1 ms.
    // Otherwise an animation slower than its delays would stay in this loop and keep the thread
    // from its messages.
    if (wait > 0 || g_immediate_ticks > 49) {
      timer_->SetInterval(static_cast<uint32_t>(std::max<int64_t>(wait, 1)));
      timer_->SetEnabled(true);
      g_immediate_ticks = 0;
      return;
    }
    ++g_immediate_ticks;  // the next tick at once
  }
}

}  // namespace yorlvcl
