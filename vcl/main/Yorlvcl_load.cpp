// The image control's load road: files with their pages and animations,
// memory blocks and feeds; the engine settings a load takes from the control,
// the row callbacks that fill the list, and the description of raw data.
#include "Yorlvcl.h"
#include "Yorlvcl_loadenv.h"

#include <cmath>
#include <cstring>

namespace yorlvcl {

using namespace vcl;

namespace {

// A GIF counts as an animation unless it has exactly one page, so 0 and 5 pages both do. The other
// listed formats count whatever their number of pages.
bool Animated(const struct_file_information &info, int total_pages) {
  switch (info.Format) {
    case FILE_GIF: return total_pages != 1;
    case FILE_AVI:
    case FILE_FLI:
    case FILE_FLC:
    case FILE_ANI: return true;
    default: return false;
  }
}

// Rounds to the nearest whole number: 1 of 3 rows gives 33, 2 of 3 gives 67. A height of 0 or less
// is taken as 1, so there is no division by zero.
int Percent(int lines, int height) {
  return static_cast<int>(std::lround(static_cast<double>(lines) * 100.0 / (height > 0 ? height : 1)));
}

}  // namespace

// ---- options and information ----

void TYORLImage::SetUpLoad(_LOADFILEOPTION *Options, int Page) {
  // The defaults are written first and then overridden, as the call fills the whole structure.
  // Passes keeps its default when nothing is painted during the load.
  Y_GetDefaultLoadFileOption(Options);
  Options->PageNumber = Page;
  if (paint_while_load_) Options->Passes = ProgressivePasses;
  if (LoadUseViewPerspective) Options->Flags |= 0x10;
  else Options->Flags &= ~0x10u;
}

void TYORLImage::SetLoadFileInfo(struct_file_information *Info) {
  // The flags start from zero because Load passes a structure that Y_FileInfo has already filled.
  // A preferred format counts just together with its preset flag, and -1 stands for no preference.
  // A LoadIFD below 8 is ignored.
  Info->Flags = 0;
  if (PreferredLoadFormat != -1) {
    Info->Format = PreferredLoadFormat;
    Info->Flags = FILEINFO_FORMAT_PRESET;
  }
  if (LoadIFD >= 8) {
    Info->IFD = static_cast<uint32_t>(LoadIFD);
    Info->Flags |= 0x8000;
  }
}

void TYORLImage::UpdateFileInfoProperties(const struct_file_information *Info) {
  InfoSizeDisk = Info->SizeDisk;
  InfoSizeMem = Info->SizeMem;
  InfoWidth = Info->Width;
  InfoHeight = Info->Height;
  InfoBits = Info->BitsPerPixel;
  // The length is limited to the array, so a text that fills it without a closing zero is not read
  // past its end.
  InfoCompress.assign(Info->Compression, strnlen(Info->Compression, sizeof Info->Compression));
  InfoFormat = Info->Format;
  InfoPage = Info->PageNumber;
  InfoXRes = Info->XResolution;
  InfoYRes = Info->YResolution;
  InfoTotalPages = Info->TotalPages;
  InfoIFD = static_cast<int>(Info->IFD);
  InfoHasAlpha = (Info->Flags & 0x800) != 0;
}

// the animation test of a load: the Info animation fields, and for a load
// also the description of the animation
void TYORLImage::NoteAnimation(const struct_file_information &info, bool Describe) {
  // Uses InfoTotalPages and not the number in info, so UpdateFileInfoProperties must have run
  // before.
  InfoAnimation = Animated(info, InfoTotalPages);
  if (!InfoAnimation) return;
  InfoAnimationWidth = info.AnimationWidth;
  InfoAnimationHeight = info.AnimationHeight;
  if (!Describe) return;
  // There are two ways to loop: the control's own setting together with automatic animation, or a
  // GIF that carries flag 0x20 with an AnimationValue of 0. A GIF with the value 3 does not loop
  // by itself.
  AnimationLoop = (auto_animation_loop_ == 1 && auto_animate_) ||
                  (info.Format == FILE_GIF && (info.Flags & 0x20) && info.AnimationValue == 0);
  // Written for both outcomes: without a palette in the file it becomes false, and
  // CreateTargetBitmap falls back to the fixed one. The copy takes the size of the source, so
  // anim_palette_ must be at least as large.
  palette_given_ = (info.Flags & 0x10) != 0;
  if (palette_given_) std::memcpy(anim_palette_, info.Palette, sizeof info.Palette);
  AnimationWidth = static_cast<uint32_t>(info.AnimationWidth);
  AnimationHeight = static_cast<uint32_t>(info.AnimationHeight);
  anim_bits_ = info.BitsPerPixel;
  anim_back_ = (info.Flags & 0x8) ? static_cast<TColor>(info.BackgroundColor) : 0;
}

void TYORLImage::EmptyAfterFailedLoad() {
  // Clears the handle without freeing anything; the callers have already released the data or
  // handed them back. An opaque control with a window is then filled with its back colour, so no
  // rows of the broken image stay visible.
  InitializeImage();
  image_present_ = false;
  if (!transparent_ && back_erase_ && HandleAllocated()) {
    HDC dc = GetDC(Handle());
    RECT r;
    GetClientRect(Handle(), &r);
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(back_color_)));
    FillRect(dc, &r, b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    ReleaseDC(Handle(), dc);
  }
}

// ---- Load ----

int TYORLImage::Load(const std::string &FileName, int BitsPerPixel, int Page, int Pages) {
  // The road has three stages: ask for the file's information, let the engine call LoadFileCB for
  // the rows, then settle who owns the result. An animation collects its frames in a playback, and
  // other files fill list_ directly. A stop or an error ends with an empty control.
  PrepareNewBitmapList();
  control_state_ |= ycsLoading;
  // Asking for no pages is a way to clear the control and counts as success. The loading state is
  // removed by hand, as the guard below does not exist yet.
  if (Pages == 0) {
    BitmapChanged();
    DatalinkModified();
    control_state_ &= ~ycsLoading;
    return 1;
  }
  _LOADFILEOPTION options;
  SetUpLoad(&options, Page);
  int status = 1;
  bool animated = false;
  {
    // Clears the loading state on each way out of the block, including exceptions and the early
    // return of a running animation. It is declared first and therefore runs after the other two
    // scopes have ended.
    struct Finally {
      TYORLImage &c;
      ~Finally() { c.control_state_ &= ~ycsLoading; }
    } finally{*this};
    LoadEnvironmentScope env(*this);
    LoadRoad road(*this, true);

    struct_file_information info{};
    // The information comes before the load because it decides between playback and list and gives
    // the size and depth of the target.
    status = Y_FileInfo(FileName.c_str(), &info, FILEINFO_TOTALPAGES, &options);
    if (status == 1) {
      UpdateFileInfoProperties(&info);
      NoteAnimation(info, true);
      animated = auto_animate_ && InfoAnimation;
      if (animated) {
        animating_ = true;
        status = CreateTargetBitmap();
        if (status == 1) {
          // The playback starts without a list; LoadFileCB appends the frames as they arrive, so
          // the animation can already run during the load.
          status = Y_CreatePlayback(&playback_, &bitmap_, nullptr);
          if (status == 1) RePrepareImage();
          else {
            playback_ = nullptr;
            DestroyTargetBitmap();
          }
        }
        if (status != 1) animating_ = false;
      } else {
        status = Y_CreateBitmapList(&list_);
        if (status != 1) list_ = nullptr;
        // Gives bitmap_ the size and depth of the page before any data exist, so that the view can
        // be prepared for them.
        Y_InitBitmap(&bitmap_, info.Width, info.Height, info.BitsPerPixel);
        RePrepareImage();
      }
    }

    struct_YORL_Bitmap engine;
    Y_InitBitmap(&engine, 0, 0, 0);
    if (status == 1) {
      // A stop request left over from an earlier operation would otherwise end this load at once.
      SetOperationStopped(false);
      ProgressLineCount = 0;
      // While this is set, OnTimer does one step and returns without arming the timer, and
      // status_set_ makes EnableAnimation refuse.
      load_running_ = true;
      status_set_ = true;
      // Pages becomes unsigned here: -1 turns into 4294967295, which in practice asks for the rest
      // of the file.
      load_data_ = TLoadCallbackData{this, static_cast<uint32_t>(Pages), 0};
      page_pending_ = false;
      // the page loop is cut (-29, with the last page copied) only when the
      // file holds more pages than were asked for; otherwise it ends by
      // itself and the list keeps the engine's last page as it is
      const int64_t remaining = int64_t{InfoTotalPages} - (Page > 1 ? Page : 1) + 1;
      // With 10 pages, Page 3 and Pages 8, 8 pages remain and the loop runs out by itself; with
      // Pages 5 it is cut. If the number of pages is unknown, the load counts as cut.
      load_cut_ = InfoTotalPages <= 0 || int64_t{static_cast<uint32_t>(Pages)} < remaining;
      SetLoadFileInfo(&info);
      try {
        status = Y_LoadFile(FileName.c_str(), &engine, BitsPerPixel, ORDER_BGRORGRAY,
                            LOAD_ALLOCATE | LOAD_STORE | LOAD_ALL_PAGES, &TYORLImage::LoadFileCB, &load_data_,
                            &options, &info);
      } catch (...) {
        // An exception from an event handler may pass through here. The flags are cleared first,
        // or the control would go on as if the load were still running.
        load_running_ = status_set_ = false;
        throw;
      }
      // This is the answer LoadFileCB itself gives after the last page wanted, so it means
      // success.
      if (status == -29) status = 1;
      load_running_ = status_set_ = false;

      if (OperationStopped() || status != 1) {
        // the engine has freed the page it was reading, which the last item
        // still shares: that item leaves without its data
        if (animated) {
          // The playback hands its frames back in a list, because the unfinished last one must be
          // taken out before the rest are freed.
          if (playback_) {
            HBITMAPLIST frames = nullptr;
            Y_DestroyPlayback(playback_, &frames);
            playback_ = nullptr;
            DropPendingItem(frames);
            if (frames) Y_DestroyBitmapList(frames);
          }
          animating_ = false;
          if (target_ && IsAllocated(&bitmap_)) Y_FreeBitmap(&bitmap_);
          target_ = false;
        } else {
          DropPendingItem(list_);
          if (list_) Y_DestroyBitmapList(list_);
          list_ = nullptr;
        }
        // A stop by the user is turned into status 0, so it takes the common failure path below as
        // well.
        if (OperationStopped()) {
          EmptyAfterFailedLoad();
          BitmapChanged();
          status = 0;
        }
      } else {
        file_name_ = FileName;
        if (animated) {
          uint32_t state = 0;
          Y_GetPlaybackState(playback_, &state);
          // The animation still has frames to show or is to loop. The playback used for the load
          // gives its list to list_, and a new one is created on the complete list with a fresh
          // target, going on from the index reached.
          if (state != PLAYBACK_STATE_END || AnimationLoop) {
            image_present_ = true;
            int index = 0;
            Y_GetPlaybackIndex(playback_, &index);
            Y_DestroyPlayback(playback_, &list_);
            playback_ = nullptr;
            Y_FreeBitmap(&bitmap_);
            target_ = false;
            status = CreateTargetBitmap();
            if (status == 1) status = Y_CreatePlayback(&playback_, &bitmap_, list_);
            if (status == 1) {
              Y_SetPlaybackIndex(playback_, index < 0 ? 0 : index);
              list_index_ = 0;
              anim_enable_ = true;
              timer_->SetInterval(1);
              timer_->SetEnabled(true);
              if (!Designing()) {
                OnChange(this);
                OnAnimate(this, true);
              }
              // Runs the first step at once without waiting for the timer. This road returns here
              // and does not pass the common end, which is why last_error_ is set on the next
              // line.
              OnTimer(timer_);
              last_error_ = 1;
              return 1;
            }
            playback_ = nullptr;
            animating_ = false;
            DestroyTargetBitmap();
            SetBitmapError("Load", status);
          } else {
            // The animation has already run through once during the load and does not loop, so it
            // is over. The frames move into list_ and item 0 is shown as a still image.
            animating_ = false;
            Y_DestroyPlayback(playback_, &list_);
            playback_ = nullptr;
            list_index_ = 0;
            DestroyTargetBitmap();
            status = list_ ? Y_GetBitmapListItem(list_, 0, &bitmap_) : -2;
            image_present_ = status == 1;
          }
        } else {
          // list_index_ has been 0 since PrepareNewBitmapList, so the first loaded page is shown,
          // although bitmap_ last held the handle of the last one.
          status = list_ ? Y_GetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_) : -2;
          image_present_ = status == 1;
          // an animation keeps the file's description (background, palette)
          if (!InfoAnimation) UpdateAnimationData();
        }
      }
    }
    // Common clean-up for failures at any stage. Each handle is tested, as the branches above may
    // have released it already.
    if (status != 1) {
      if (animated && playback_) {
        Y_DestroyPlayback(playback_, nullptr);
        playback_ = nullptr;
      }
      if (target_ && IsAllocated(&bitmap_)) Y_FreeBitmap(&bitmap_);
      target_ = false;
      animating_ = false;
      if (list_) Y_DestroyBitmapList(list_);
      list_ = nullptr;
      EmptyAfterFailedLoad();
    }
  }
  // The listeners are told after the block, when the loading state has been removed and the scopes
  // have ended. An exception comes last, when the control is consistent again.
  BitmapChanged();
  DatalinkModified();
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nLoad: %s ", {CtlName(), status, GetErrorStr(status)});
  return status;
}

void TYORLImage::DropPendingItem(HBITMAPLIST List) {
  // Acts when a page was begun and never finished; page_pending_ is set at its first row and
  // cleared at its last.
  if (!page_pending_ || !List) return;
  page_pending_ = false;
  uint32_t count = 0;
  if (Y_GetBitmapListCount(List, &count) != 1 || count == 0) return;
  struct_YORL_Bitmap gone;
  Y_InitBitmap(&gone, 0, 0, 0);
  // The item is taken out of the list and its handle dropped on purpose without freeing: the
  // engine has released the data, and a second release would damage the heap. If bitmap_ shares
  // the same data, it is cleared too.
  Y_RemoveBitmapListItem(List, count - 1, &gone);
  if (bitmap_.pData == gone.pData && bitmap_.hData == gone.hData) InitializeImage();
}

// ---- the row callbacks ----

int TYORLImage::LoadFileCB(struct_file_information *, struct_YORL_Bitmap *ABitmap, void *Rows, uint32_t Flags,
                           int Row, int Lines, void *UserData) {
  // Called by the engine for each block of rows. The answer steers it: 1 goes on, 2 drops the
  // page, 0 stops the load, -29 cuts it after the last page wanted, and other values are errors.
  // One branch skips surplus pages, one feeds the playback and one fills the list.
  auto *data = static_cast<TLoadCallbackData *>(UserData);
  TYORLImage &c = *data->Control;
  int answer = 1;
  // A page can arrive in several passes, each with its own first and last row. The page begins and
  // ends just where both the pass and the row are the first or the last.
  const bool first = (Flags & READ_FIRST_PASS) && (Flags & READ_FIRST_ROW);
  const bool last = (Flags & READ_LAST_PASS) && (Flags & READ_LAST_ROW);
  const bool progress = !c.Designing() && c.OnStatus.Assigned() && c.progress_event_;
  if (data->PagesDone >= data->Pages) {
    // a page past the ones asked for: the engine drops it
    Y_FreeBitmap(ABitmap);
    answer = 2;
  } else if (c.auto_animate_ && c.InfoAnimation && c.playback_) {
    c.ProgressLineCount += Lines;
    if (first) {
      if (progress) {
        c.OnStatus(&c, 0);
        c.ProgressLineCount = Lines;
      }
      if (c.HandleAllocated()) SendMessageA(c.Handle(), WM_QUERYNEWPALETTE, 0, 0);
      // The frame is appended with its first rows, not when it is complete, so the playback can
      // draw it while it is being read. On an error it has not become pending.
      const int s = Y_AppendPlayback(c.playback_, ABitmap);
      if (s != 1) return s;
      c.page_pending_ = true;
    }
    if (last) {
      ++data->PagesDone;
      c.page_pending_ = false;
      if (!c.Designing()) c.OnFilePage(&c);
    }
    // Tells the playback which rows now hold data. After that the block is either reported to the
    // status event or used to play a step, not both.
    answer = Y_ValidatePlaybackLines(c.playback_, Row, Lines);
    if (progress) c.OnStatus(&c, Percent(c.ProgressLineCount, ABitmap->nHeight));
    else c.OnTimer(c.timer_);
    // the playback's list shares the frames' data: the engine keeps the last
    // frame, so the page loop is left to run out rather than cut with -29
    c.last_error_ = answer;
    if (TYORLImage::TakeStopRequest()) answer = 0;
    return answer;
  } else {
    c.ProgressLineCount += Lines;
    if (Flags & READ_FIRST_ROW) {
      if (c.OnStatus.Assigned() && c.progress_event_ && !c.Designing()) c.OnStatus(&c, 0);
      // The new rows were added to the old total just above, so counting starts again from them.
      // With 20 rows in the first block the count is 20, and the percentage begins anew with each
      // pass.
      c.ProgressLineCount = Lines;
    }
    if (first) {
      c.image_present_ = true;
      Y_CopyBitmapHandle(&c.bitmap_, ABitmap);
      // The item goes in at the page's first row and shares the engine's data until the page is
      // complete. An index this high lies past the end and appends.
      answer = Y_InsertBitmapListItem(c.list_, 0xFFFFFFFFu, &c.bitmap_);
      if (answer == 1) c.page_pending_ = true;
      if (c.paint_while_load_) {
        c.RePrepareImage();
        if (c.HandleAllocated()) SendMessageA(c.Handle(), WM_QUERYNEWPALETTE, 0, 0);
      } else {
        // Nothing is painted now, so the new palette is noted as still to be done.
        c.required_ |= yrsNewPalette;
      }
    }
    if (answer == 1 && last) {
      ++data->PagesDone;
      uint32_t count = 0;
      Y_GetBitmapListCount(c.list_, &count);
      // The engine leaves its last page alone if the loop runs out by itself, so the item just
      // receives the finished handle.
      if (data->PagesDone < data->Pages || !c.load_cut_) {
        Y_CopyBitmapHandle(&c.bitmap_, ABitmap);
        if (count) Y_SetBitmapListItem(c.list_, count - 1, &c.bitmap_);
        answer = 1;
      } else {
        // the engine frees its own page when the loop ends: the list keeps a copy
        struct_YORL_Bitmap shared;
        Y_InitBitmap(&shared, 0, 0, 0);
        // The shared handle is taken out without being freed, as its data belong to the engine.
        // The full copy that follows becomes the last item in its place.
        if (count) Y_RemoveBitmapListItem(c.list_, count - 1, &shared);
        Y_InitBitmap(&c.bitmap_, 0, 0, 0);
        answer = Y_CopyBitmap(&c.bitmap_, ABitmap);
        if (answer == 1) {
          answer = Y_InsertBitmapListItem(c.list_, 0xFFFFFFFFu, &c.bitmap_);
          // The list did not take the copy, so it is released here.
          if (answer != 1) Y_FreeBitmap(&c.bitmap_);
        }
        if (answer != 1) Y_InitBitmap(&c.bitmap_, 0, 0, 0);
      }
      c.page_pending_ = false;
      c.required_ |= yrsNewPalette;
      if (!c.Designing()) c.OnFilePage(&c);
    }
    if (answer == 1) {
      if (progress) {
        c.OnStatus(&c, Percent(c.ProgressLineCount, ABitmap->nHeight));
        answer = 1;
      }
      // Compressed rows are marked by a negative count: a block of 16 is passed as -16. The
      // painter's answer becomes the answer to the engine, so a painting error ends the load.
      if (c.paint_while_load_) answer = c.PaintRows(ABitmap, Rows, Row, (Flags & READ_COMPRESSED) ? -Lines : Lines);
    }
  }
  // With Pages 2 of a 10-page file, the last row of the second page makes PagesDone 2 and the
  // answer -29. Any answer other than 1 is kept, so an error is not hidden by the cut.
  if (answer == 1 && data->PagesDone >= data->Pages && c.load_cut_) answer = -29;
  c.last_error_ = answer;
  // Checked last, so a stop request wins over whatever the branches have answered.
  if (TYORLImage::TakeStopRequest()) answer = 0;
  return answer;
}

int TYORLImage::FeedLoadFileCB(struct_file_information *, struct_YORL_Bitmap *ABitmap, void *Rows, uint32_t Flags,
                               int Row, int Lines, void *UserData) {
  auto *data = static_cast<TLoadCallbackData *>(UserData);
  TYORLImage &c = *data->Control;
  // While the control is being destroyed, its list and events must not be used any more.
  if (c.control_state_ & ycsDestroying) return 2;
  int answer = 1;
  const bool first = (Flags & READ_FIRST_PASS) && (Flags & READ_FIRST_ROW);
  const bool last = (Flags & READ_LAST_PASS) && (Flags & READ_LAST_ROW);
  // The event comes before the page is put into the list, so a handler that asks for the count
  // does not find this page in it yet.
  if (last && !c.Designing()) c.OnFilePage(&c);
  if (data->PagesDone >= data->Pages) {
    Y_FreeBitmap(ABitmap);
    answer = 2;
  } else {
    const bool progress = !c.Designing() && c.OnStatus.Assigned() && c.progress_event_;
    if (Flags & READ_FIRST_ROW) {
      if (c.OnStatus.Assigned() && c.progress_event_ && !c.Designing()) c.OnStatus(&c, 0);
      // Starts at 0 here because the rows of this block are added afterwards; LoadFileCB adds
      // first and therefore starts with Lines.
      c.ProgressLineCount = 0;
    }
    c.ProgressLineCount += Lines;
    if (first) {
      c.image_present_ = true;
      if (c.paint_while_load_) {
        c.RePrepareImage();
        if (c.HandleAllocated()) SendMessageA(c.Handle(), WM_QUERYNEWPALETTE, 0, 0);
      } else {
        c.required_ |= yrsNewPalette;
      }
    }
    if (last) {
      ++data->PagesDone;
      // Unlike in LoadFileCB, the item is inserted when the page is complete. The list thus never
      // holds an unfinished page, and StopFeedLoad relies on that.
      answer = Y_InsertBitmapListItem(c.list_, 0xFFFFFFFFu, ABitmap);
      c.required_ |= yrsNewPalette;
    }
    if (answer == 1) {
      if (progress) c.OnStatus(&c, Percent(c.ProgressLineCount, ABitmap->nHeight));
      else if (c.paint_while_load_) answer = c.PaintRows(ABitmap, Rows, Row, Lines);
    }
  }
  c.last_error_ = answer;
  if (TYORLImage::TakeStopRequest()) answer = 0;
  return answer;
}

int TYORLImage::LoadInfoCB(YFILE, _LOADINFO *Info, void *UserData) {
  auto *c = static_cast<TYORLImage *>(UserData);
  SetChainHead(c);
  if (!c || !Info) return 0;
  // Answering 0 tells the engine that nothing is supplied. The same happens when the handler
  // leaves LoadInfoFormat at 0, so a handler must set it for its other values to count.
  if (c->Designing() || !c->OnLoadInfo.Assigned()) return 0;
  c->OnLoadInfo(c);
  if (c->LoadInfoFormat == 0) return 0;
  Info->Format = c->LoadInfoFormat;
  Info->Width = c->LoadInfoWidth;
  Info->Height = c->LoadInfoHeight;
  Info->BitsPerPixel = c->LoadInfoBits;
  Info->XResolution = c->LoadInfoXRes;
  Info->YResolution = c->LoadInfoYRes;
  Info->Offset = c->LoadInfoOffset;
  Info->Flags = static_cast<uint32_t>(c->LoadInfoFlags) & ~LOADINFO_PALETTE;  // no palette is passed
  return 1;
}

// ---- LoadMemory ----

int TYORLImage::LoadMemory(HGLOBAL Memory, int BitsPerPixel, int Page, int Size) {
  // Loads one image from a global memory block. The block stays with the caller: it is locked for
  // the load and unlocked again, but not freed.
  PrepareNewBitmapList();
  int status;
  {
    LoadRoad road(*this, true);
    _LOADFILEOPTION options;
    SetUpLoad(&options, Page);
    LoadEnvironmentScope env(*this);
    const void *data = Memory ? GlobalLock(Memory) : nullptr;
    if (!data) {
      status = -3;
    } else {
      // A negative Size becomes 0 and a too large one is cut: 5000 for a block of 4096 bytes gives
      // 4096.
      const uint32_t size = Size < 0 ? 0u : static_cast<uint32_t>(Size);
      // never past the block's end, whatever Size says
      const uint32_t room = static_cast<uint32_t>(GlobalSize(Memory));
      const uint32_t used = size < room ? size : room;
      struct_file_information info{};
      SetLoadFileInfo(&info);
      status = Y_LoadBitmapMemory(data, &bitmap_, BitsPerPixel, ORDER_BGR, used, &options, &info);
      if (status == 1) {
        status = Y_CreateBitmapList(&list_);
        if (status != 1) list_ = nullptr;
        // The list takes over the data just loaded, and bitmap_ goes on sharing them as the shown
        // item.
        if (status == 1) status = Y_InsertBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
        if (status == 1) {
          image_present_ = true;
          struct_file_information probed{};
          // The Info properties come from a second look at the same bytes. If that fails, they
          // keep their former values and the load still counts as a success.
          if (Y_FileInfoMemory(data, &probed, used, FILEINFO_TOTALPAGES, &options) == 1)
            UpdateFileInfoProperties(&probed);
        } else {
          // The bitmap was loaded, but no list took it, so the control releases it itself before
          // the list goes.
          Y_FreeBitmap(&bitmap_);
          InitializeImage();
          if (list_) Y_DestroyBitmapList(list_);
          list_ = nullptr;
          image_present_ = false;
        }
      } else {
        image_present_ = false;
      }
      GlobalUnlock(Memory);
    }
    env.Restore();
    // Does nothing when the load has failed, because there is no list then.
    UpdateAnimationData();
  }
  New_Bitmap();
  DatalinkModified();
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nLoadMemory: %s ", {CtlName(), status, GetErrorStr(status)});
  return status;
}

// ---- feed loading ----

int TYORLImage::StartFeedLoad(int BitsPerPixel, int Page, int Pages) {
  PrepareNewBitmapList();
  _LOADFILEOPTION options;
  SetUpLoad(&options, Page);
  int status;
  {
    LoadEnvironmentScope env(*this);
    // Both flags stay set after this method returns, until the feed stops or fails, so an
    // animation can't be started between two calls of FeedLoad.
    load_running_ = true;
    status_set_ = true;
    // The record is a member and not a local variable, because the engine uses its address in
    // later calls of FeedLoad. A Pages of -1 again becomes the largest unsigned number.
    load_data_ = TLoadCallbackData{this, static_cast<uint32_t>(Pages), 0};
    status = Y_StartFeedLoad(&bitmap_, BitsPerPixel, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE | LOAD_ALL_PAGES,
                             &TYORLImage::FeedLoadFileCB, &load_data_, &feed_, &options, nullptr);
  }
  if (status != 1) {
    feed_ = nullptr;
    load_running_ = status_set_ = false;
  } else {
    // The callback appends to list_, so the list has to exist before the first data are fed.
    // Without it the feed is stopped again and the control is left empty.
    status = Y_CreateBitmapList(&list_);
    if (status != 1) {
      list_ = nullptr;
      Y_StopFeedLoad(feed_);
      status_set_ = load_running_ = false;
      feed_ = nullptr;
      InitializeImage();
    }
  }
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nStartFeedLoad: %s ",
                                     {CtlName(), status, GetErrorStr(status)});
  return status;
}

int TYORLImage::FeedLoad(const void *Buffer, int Size) {
  // Feeding without a start is an error of use and raises whatever method_errors_ says.
  if (!feed_) {
    last_error_ = 0;
    throw EInvalidOperation::CreateFmt("%s \nFeedLoad: Feed Load not Started.", {CtlName()});
  }
  // A negative size is not passed to the engine. It gives -13 and ends the feed like any other
  // failure.
  int status = Size < 0 ? -13 : Y_FeedLoad(feed_, Buffer, static_cast<uint32_t>(Size));
  // The results from 1 upwards are reported as 1. With any lower one the feed is over and the
  // pages already complete are given up too; a further call raises until StartFeedLoad is called
  // again.
  if (status >= 1) {
    status = 1;
  } else {
    Y_StopFeedLoad(feed_);
    feed_ = nullptr;
    status_set_ = load_running_ = false;
    if (list_) Y_DestroyBitmapList(list_);
    list_ = nullptr;
    InitializeImage();
    image_present_ = false;
    BitmapChanged();
  }
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nFeedLoad: %s ", {CtlName(), status, GetErrorStr(status)});
  return status;
}

int TYORLImage::StopFeedLoad() {
  if (!feed_) throw EInvalidOperation::CreateFmt("%s \nFeedLoad: Feed Load not Started.", {CtlName()});
  int status = Y_StopFeedLoad(feed_);
  feed_ = nullptr;
  status_set_ = load_running_ = false;
  // Used by the branches that leave no image behind. The list is destroyed before the handle that
  // shares its data is cleared.
  auto empty = [this] {
    if (list_) Y_DestroyBitmapList(list_);
    list_ = nullptr;
    InitializeImage();
    image_present_ = false;
  };
  uint32_t count = 0;
  if (list_) Y_GetBitmapListCount(list_, &count);
  // Data that end in the middle of a page count as success if something was complete: with 3 whole
  // pages and a broken fourth, 3 items stay, item 0 is shown and the status becomes 1. With no
  // complete page the read error is kept.
  if (status == 1 || (status == YX_ERR_READ && count > 0)) {
    list_index_ = 0;
    const int s = list_ ? Y_GetBitmapListItem(list_, 0, &bitmap_) : -2;
    if (s == 1) {
      image_present_ = true;
      status = 1;
    } else {
      empty();
      // Replaces a good status just when the first item can't be read; a read error from the
      // engine is not overwritten.
      if (status == 1) status = s;
    }
  } else if (status == YX_ERR_READ) {
    empty();
  } else if (count == 0) {
    empty();  // nothing was complete: no list is left behind
  } else {
    // the page that was being read went with the engine
    InitializeImage();
    // The complete items stay in the list although the status is an error, so the application can
    // still choose one through BitmapListIndex.
    image_present_ = false;
  }
  UpdateAnimationData();
  BitmapChanged();
  DatalinkModified();
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nStopFeedLoad: %s ",
                                     {CtlName(), status, GetErrorStr(status)});
  return status;
}

// ---- the PDF and rasterising settings ----

void TYORLImage::Set_PDFXResolution(int v) {
  // Negative values are turned away before they reach pdf_; 0 is accepted.
  if (v < 0) InvalidPropertyValue("PDFXResolution");
  pdf_.nXResolution = v;
}
void TYORLImage::Set_PDFYResolution(int v) {
  if (v < 0) InvalidPropertyValue("PDFYResolution");
  pdf_.nYResolution = v;
}
void TYORLImage::Set_PDFDisplayDepth(int v) {
  // The depths taken are 1, 4, 8 and 24 bits; 16 and 32, for example, are rejected.
  if (v != 1 && v != 4 && v != 8 && v != 24) InvalidPropertyValue("PDFDisplayDepth");
  pdf_.nDisplayDepth = v;
}
void TYORLImage::Set_PDFTextAlpha(int v) {
  // This and the graphics setting below take 1, 2 or 4 and nothing between, so 3 is rejected.
  if (v != 1 && v != 2 && v != 4) InvalidPropertyValue("PDFTextAlpha");
  pdf_.nTextAlpha = v;
}
void TYORLImage::Set_PDFGraphicsAlpha(int v) {
  if (v != 1 && v != 2 && v != 4) InvalidPropertyValue("PDFGraphicsAlpha");
  pdf_.nGraphicsAlpha = v;
}
// The field is a number and not a bool: true is stored as -1, with all bits set, and false as 0.
void TYORLImage::Set_PDFUseLibFonts(bool v) { pdf_.bUseLibFonts = v ? -1 : 0; }
void TYORLImage::Set_RasterizeViewportWidth(int v) {
  if (v < 0) InvalidPropertyValue("RasterizeViewportWidth");
  raster_w_ = v;
}
void TYORLImage::Set_RasterizeViewportHeight(int v) {
  if (v < 0) InvalidPropertyValue("RasterizeViewportHeight");
  raster_h_ = v;
}
void TYORLImage::Set_RasterizeViewMode(int v) {
  // The modes run from 0 to 3, both ends included.
  if (v < 0 || v > 3) InvalidPropertyValue("RasterizeViewMode");
  raster_mode_ = v;
}

}  // namespace yorlvcl
