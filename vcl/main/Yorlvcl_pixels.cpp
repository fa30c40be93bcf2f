// The image control's low-level access: pixels and rows in the top-left
// view, the palette and the paint palettes, the alpha channel, the colour
// planes, device contexts on the image and the window, DIBs and DDBs, the
// clipboard, screen capture, a new blank bitmap and rendering into any DC.
#include "Yorlvcl.h"

#include <yx/yximgproc.h>

#include <cstring>

namespace yorlvcl {

using namespace vcl;

namespace {

// Puts the value together from little-endian bytes, so p needs no alignment. The top byte is
// widened before the shift, as a set high bit would not fit a signed int.
uint32_t Rd32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Rd16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

/* Where the pixel bits of a packed DIB start: after the header (biSize
 * bytes), the three masks a 40-byte header has after it for BITFIELDS, and
 * the colour table; 0 when the block does not hold that much and the rows
 * the header describes. */
uint64_t DibBitsOffset(const uint8_t *p, uint64_t size) {
  // Four bytes are needed just to read the header size; the further fields are read only after the
  // block is known to hold the header.
  if (size < 4) return 0;
  const uint64_t header = Rd32(p);
  uint64_t width, bits, compression = 0, clr_used = 0, size_image = 0, entry = 4;
  int64_t height;
  // The old 12-byte header has 16-bit sizes and colour entries of 3 bytes, without a reserved
  // byte.
  if (header == 12) {
    if (size < 12) return 0;
    width = Rd16(p + 4);
    height = static_cast<int16_t>(Rd16(p + 6));
    bits = Rd16(p + 10);
    entry = 3;
  } else {
    if (header < 40 || header > size) return 0;
    width = Rd32(p + 4);
    // The height is signed: a negative one marks rows stored from the top down.
    height = static_cast<int32_t>(Rd32(p + 8));
    bits = Rd16(p + 14);
    compression = Rd32(p + 16);
    size_image = Rd32(p + 20);
    clr_used = Rd32(p + 32);
  }
  // Larger headers hold the masks inside themselves, so only the 40-byte one has 12 bytes more
  // after it.
  const uint64_t masks = compression == BI_BITFIELDS && header == 40 ? 12 : 0;
  uint64_t colours = clr_used;
  // Up to 8 bits a count of 0 means the full table, and a larger count is cut to it: 8 bits give
  // 256 entries. Deeper images have only the entries that the header names.
  if (bits <= 8) {
    const uint64_t full = uint64_t{1} << bits;
    if (colours == 0 || colours > full) colours = full;
  }
  // An 8-bit image with a 40-byte header and a count of 0 starts at 40 + 256 * 4 = 1064; a 24-bit
  // one without colours starts at 40.
  const uint64_t offset = header + masks + colours * entry;
  const uint64_t rows = height < 0 ? static_cast<uint64_t>(-height) : static_cast<uint64_t>(height);
  // compressed rows are as long as the header says
  const uint64_t data = compression == BI_RGB || compression == BI_BITFIELDS
                            ? ((width * bits + 31) / 32) * 4 * rows
                            : size_image;
  // The offset is compared first, so size - offset cannot go below zero in the last test.
  if (width > 0xFFFFFFFFull || offset > size || data > size - offset) return 0;
  return offset;
}

}  // namespace

// ---- pixels ----

uint32_t TYORLImage::GetPixelColor(int X, int Y) {
  if (!image_present_) ImageNotAllocated("Pixel[]");
  // a top-left image needs no turn: the read stays one library call
  if (bitmap_.nViewPerspective != TOP_LEFT) Y_PointToBitmap(&bitmap_, TOP_LEFT, &X, &Y);
  // The library takes the row before the column, the reverse of the X, Y order here.
  return Y_GetPixelColor(&bitmap_, Y, X);
}

void TYORLImage::SetPixelColor(int X, int Y, uint32_t Color) {
  IsProcessValid();
  if (!image_present_) ImageNotAllocated("Pixel[]");
  Y_PointToBitmap(&bitmap_, TOP_LEFT, &X, &Y);
  last_error_ = Y_PutPixelColor(&bitmap_, Y, X, Color);
  // A failure is raised before the list item, the window and the data link are touched, so they
  // only learn of a pixel that was really set.
  if (last_error_ != 1) RaiseBitmapError("Pixel[]", last_error_);
  SetBitmapInList();
  RepaintIfAuto();
  DatalinkModified();
}

// ---- rows ----

int TYORLImage::RowCall(const char *Name, bool Writes, const std::function<int()> &Call) {
  // Runs one row call between access and release of the bitmap, and releases it also when the call
  // throws. A positive result counts as success: 300 is reported as status 1 but returned as 300.
  // Zero and negative results go to SetBitmapError as they are.
  IsProcessValid();
  if (!image_present_) ImageNotAllocated(Name);
  Y_AccessBitmap(&bitmap_);
  int r;
  try {
    r = Call();
  } catch (...) {
    Y_ReleaseBitmap(&bitmap_);
    throw;
  }
  Y_ReleaseBitmap(&bitmap_);
  // The repaint comes after the release and before the error is reported, since reporting may
  // raise.
  if (Writes) RepaintIfAuto();
  SetBitmapError(Name, r > 0 ? 1 : r);
  return r;
}

// Row numbers go to the library unchanged. They are not turned to the top-left view as in Pixel[],
// so on a bottom-up image the same number can mean another line.
int TYORLImage::GetBitmapRow(void *Buffer, int Row, uint32_t Bytes) {
  return RowCall("GetBitmapRow", false, [&] { return Y_GetBitmapRow(&bitmap_, Buffer, Row, Bytes); });
}

int TYORLImage::GetBitmapRowCol(void *Buffer, int Row, int Col, uint32_t Bytes) {
  return RowCall("GetBitmapRowCol", false, [&] { return Y_GetBitmapRowCol(&bitmap_, Buffer, Row, Col, Bytes); });
}

int TYORLImage::PutBitmapRow(const void *Buffer, int Row, uint32_t Bytes) {
  return RowCall("PutBitmapRow", true, [&] { return Y_PutBitmapRow(&bitmap_, Buffer, Row, Bytes); });
}

int TYORLImage::PutBitmapRowCol(const void *Buffer, int Row, int Col, uint32_t Bytes) {
  return RowCall("PutBitmapRowCol", true, [&] { return Y_PutBitmapRowCol(&bitmap_, Buffer, Row, Col, Bytes); });
}

// ---- palettes ----

TColor TYORLImage::GetBitmapColor(int Index) {
  if (!image_present_) ImageNotAllocated("BitmapPalette[]");
  // The index is checked against the largest possible palette and not against the image's own;
  // what the smaller ones lack is left to the library's status.
  if (Index < 0 || Index > 255) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nBitmapPalette[]: Index out of range.", {CtlName()});
  }
  RGBQUAD e{};
  const int s = Y_GetBitmapColors(&bitmap_, Index, 1, &e);
  if (s == 1) return static_cast<TColor>(RGB(e.rgbRed, e.rgbGreen, e.rgbBlue));
  SetBitmapError("BitmapPalette[]", s);
  return 0;
}

void TYORLImage::SetBitmapColor(int Index, uint32_t Color) {
  IsProcessValid();
  if (!image_present_) ImageNotAllocated("BitmapPalette[]");
  // RGBQUAD starts with blue while the colour value has red in its lowest byte: 0x0000FF, pure
  // red, becomes 0, 0, 255, 0.
  const RGBQUAD e{GetBValue(Color), GetGValue(Color), GetRValue(Color), 0};
  const int s = Y_PutBitmapColors(&bitmap_, Index, 1, &e);
  required_ |= yrsNewPalette;
  // The cached paint palette still has the old colour, so it is dropped and GetPalette builds it
  // again when next asked.
  NewLocalPalette();
  if (s == 1) {
    SetBitmapInList();
    RepaintIfAuto();
  }
  SetBitmapError("BitmapPalette[]", s);
}

HPALETTE TYORLImage::GetPalette() {
  // The palette is built on first use and kept until NewLocalPalette drops it. The control owns
  // it, so callers must not delete it. Without an image or a window the result stays null and the
  // next call tries again.
  if (!palette_handle_ && image_present_ && HandleAllocated()) {
    const uint32_t mode = Y_GetDisplayMode();
    HWND wnd = Handle();
    HDC dc = GetDC(wnd);
    // Gives back the context and the display mode even if building the palette throws; the mode
    // would otherwise stay changed for every user of the library.
    struct Restore {
      uint32_t mode;
      HWND wnd;
      HDC dc;
      ~Restore() {
        if (dc) ReleaseDC(wnd, dc);
        Y_SetDisplayMode(0xFFFFFFFFu, mode);
      }
    } restore{mode, wnd, dc};
    SetDisplayMode();
    if (dc) palette_handle_ = Y_CreatePaintPalette(dc, &bitmap_);
  }
  return palette_handle_;
}

void TYORLImage::NewLocalPalette() {
  // Must run whenever the image or its colours change. Clearing the handle keeps a deleted palette
  // from being returned or deleted twice.
  if (palette_handle_) DeleteObject(reinterpret_cast<HGDIOBJ>(palette_handle_));
  palette_handle_ = nullptr;
}

HPALETTE TYORLImage::GetBitmapPalette(HDC DC) {
  if (!image_present_) ImageNotAllocated("GetBitmapPalette");
  last_error_ = 1;
  // Unlike the one from GetPalette, this palette is made for each call and not kept, so the caller
  // has to delete it.
  return Y_CreatePaintPalette(DC, &bitmap_);
}

// ---- alpha and colour planes ----

void TYORLImage::FreeAccessBitmaps() {
  for (struct_YORL_Bitmap *b : {&alpha_, &planes_[0], &planes_[1], &planes_[2], &planes_[3]}) {
    if (IsAllocated(b)) Y_FreeBitmap(b);
    // Each handle is initialised after it is freed, so a later allocation test does not take it
    // for a live bitmap.
    Y_InitBitmap(b, 0, 0, 0);
  }
}

// The result points to the control's own alpha_, which is filled anew on each call. It holds until
// the next call or FreeAccessBitmaps and is not the caller's to free.
struct_YORL_Bitmap *TYORLImage::GetBitmapAlpha() {
  if (!image_present_) return nullptr;
  if (IsAllocated(&alpha_)) Y_FreeBitmap(&alpha_);
  Y_InitBitmap(&alpha_, 0, 0, 0);
  Y_GetBitmapAlpha(&bitmap_, &alpha_);
  return &alpha_;
}

void TYORLImage::AssignAlpha(struct_YORL_Bitmap *Alpha) {
  IsProcessValid();
  if (!image_present_) ImageNotAllocated("AssignAlpha");
  Y_SetBitmapAlpha(&bitmap_, Alpha);
  // The list item is refreshed before the change is announced, so the list and bitmap_ agree on
  // the new alpha.
  if (list_) Y_SetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
  BitmapChanged();
  DatalinkModified();
}

struct_YORL_Bitmap *TYORLImage::GetColorPlane(int Index) {
  if (Index < 0 || Index > 3) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nColorPlanes[]: Index out of range.", {CtlName()});
  }
  last_error_ = 1;
  struct_YORL_Bitmap *p = &planes_[Index];
  // A plane without size counts as missing and gives null. Otherwise the control's own handle is
  // returned, not a copy.
  return IsAllocated(p) && p->nWidth && p->nHeight ? p : nullptr;
}

void TYORLImage::SetColorPlane(int Index, struct_YORL_Bitmap *Plane) {
  if (Index < 0 || Index > 3) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nColorPlanes[]: Index out of range.", {CtlName()});
  }
  struct_YORL_Bitmap *p = &planes_[Index];
  if (IsAllocated(p)) Y_FreeBitmap(p);
  Y_InitBitmap(p, 0, 0, 0);
  // The plane is copied, so the caller keeps its own bitmap. A null Plane just leaves the slot
  // empty and counts as success.
  SetBitmapError("ColorPlanes[]", Plane ? Y_CopyBitmap(p, Plane) : 1);
}

int TYORLImage::ColorSeparate(int Flags) {
  IsProcessValid();
  if (!image_present_) ImageNotAllocated("ColorSeparate");
  // The planes of an earlier call are freed first; the library gets empty handles to fill, and a
  // failed call leaves no old planes behind.
  for (struct_YORL_Bitmap &p : planes_) {
    if (IsAllocated(&p)) Y_FreeBitmap(&p);
    Y_InitBitmap(&p, 0, 0, 0);
  }
  struct_YORL_Bitmap *planes[4] = {&planes_[0], &planes_[1], &planes_[2], &planes_[3]};
  SetStatusCallBack();
  int s;
  try {
    s = Y_ColorSeparateBitmap(&bitmap_, planes, static_cast<uint32_t>(Flags));
  } catch (...) {
    ResetStatusCallBack();
    throw;
  }
  ResetStatusCallBack();
  return SetBitmapError("ColorSeparate", s);
}

/* A new image made into a work handle and moved into the current list item,
 * with method errors held off so that the move cannot raise halfway. */
int TYORLImage::MoveInto(const char *Name, const std::function<int(struct_YORL_Bitmap *)> &Make) {
  IsProcessValid();
  struct_YORL_Bitmap work;
  Y_InitBitmap(&work, 0, 0, 0);
  SetOperationStopped(false);
  last_error_ = 0;
  // Both switches are saved because the move needs its own settings. They are put back on the
  // normal way out and in the catch block alike.
  const bool errors = method_errors_, ref = ref_bitmap_;
  method_errors_ = false;
  ref_bitmap_ = true;
  SetStatusCallBack();
  int s;
  try {
    s = Make(&work);
    if (s == 1) {
      // the status callback stays installed: the move is part of the call
      s = AssignBitmap(&work);
      // When the control refuses the image, the work bitmap is still ours and is freed, and the
      // control is left empty.
      if (s != 1) {
        if (IsAllocated(&work)) Y_FreeBitmap(&work);
        image_present_ = false;
        InitializeImage();
      }
    }
  } catch (...) {
    ResetStatusCallBack();
    method_errors_ = errors;
    ref_bitmap_ = ref;
    if (IsAllocated(&work)) Y_FreeBitmap(&work);
    throw;
  }
  ResetStatusCallBack();
  method_errors_ = errors;
  ref_bitmap_ = ref;
  // Reported only now, with method_errors_ back at the user's setting, so an error can raise
  // again.
  return SetBitmapError(Name, s);
}

// Builds one image from the planes that ColorSeparate or ColorPlanes[] left. All four slots are
// passed, empty ones too, and the planes stay in place.
int TYORLImage::ColorMerge(int Flags) {
  struct_YORL_Bitmap *planes[4] = {&planes_[0], &planes_[1], &planes_[2], &planes_[3]};
  return MoveInto("ColorMerge",
                  [&](struct_YORL_Bitmap *work) { return Y_ColorMergeBitmap(work, planes, static_cast<uint32_t>(Flags)); });
}

int TYORLImage::Capture(HDC DC, int Left, int Top, int Width, int Height) {
  IsProcessValid();
  // A null DC means the whole screen. Only the context fetched here is released, after the capture
  // is done; the caller's own stays untouched.
  HDC screen = DC ? nullptr : GetDC(nullptr);
  struct Release {
    HDC dc;
    ~Release() {
      if (dc) ReleaseDC(nullptr, dc);
    }
  } release{screen};
  // The right and bottom edges are exclusive: left 10 and width 100 give 110.
  const RECT r{Left, Top, Left + Width, Top + Height};
  return MoveInto("Capture",
                  [&](struct_YORL_Bitmap *work) { return Y_ScreenCaptureBitmap(DC ? DC : screen, work, &r); });
}

// ---- device contexts ----

HDC TYORLImage::GetBitmapDC() {
  IsProcessValid();
  if (!image_present_) ImageNotAllocated("GetBitmapDC");
  bitmap_dc_ = Y_CreateYorlDC(&bitmap_);
  int s = 0;
  if (bitmap_dc_) {
    s = 1;
    // The bit marks the image as busy while the context is out. ReleaseBitmapDC clears it, so each
    // successful call needs its partner.
    control_state_ |= ycsInProcess;
  }
  SetBitmapError("GetBitmapDC", s);
  return bitmap_dc_;
}

int TYORLImage::ReleaseBitmapDC() {
  // Without an open context the status stays 0, which is reported as an error, yet the busy bit is
  // cleared all the same.
  int s = 0;
  if (bitmap_dc_) {
    s = Y_DeleteYorlDC(bitmap_dc_) ? 1 : 0;
    bitmap_dc_ = nullptr;
    image_present_ = true;
  }
  control_state_ &= ~ycsInProcess;
  return SetBitmapError("ReleaseBitmapDC", s);
}

// Lets the context go without reporting and without touching the busy bit, for callers that handle
// the state themselves.
void TYORLImage::DropBitmapDC() {
  if (bitmap_dc_) Y_DeleteYorlDC(bitmap_dc_);
  bitmap_dc_ = nullptr;
}

HDC TYORLImage::GetClientDC() {
  // Repeated calls return the same context until ReleaseClientDC. The window is remembered with it
  // because the control's handle can change in between, and ReleaseDC needs the window the context
  // came from.
  if (!client_out_dc_ && HandleAllocated()) {
    client_out_wnd_ = Handle();
    client_out_dc_ = GetDC(client_out_wnd_);
  }
  last_error_ = client_out_dc_ ? 1 : 0;
  return client_out_dc_;
}

int TYORLImage::ReleaseClientDC() {
  // Nothing held is no error here: the result is 0 and last_error_ stays as it was.
  if (!client_out_dc_ || !client_out_wnd_) return 0;
  const int r = ReleaseDC(client_out_wnd_, client_out_dc_);
  client_out_dc_ = nullptr;
  client_out_wnd_ = nullptr;
  return r;
}

// ---- DIB and DDB ----

HBITMAP TYORLImage::GetDDB(HDC DC) {
  if (!image_present_) ImageNotAllocated("GetDDB");
  // The control keeps no hold on the new bitmap, so the caller has to delete it. The same goes for
  // the memory block from GetDIB.
  return Y_ConvertToDDB(DC, &bitmap_);
}

HGLOBAL TYORLImage::GetDIB() {
  if (!image_present_) ImageNotAllocated("GetDIB");
  return Y_ConvertToDIB(&bitmap_);
}

/* The imports that replace the image: a new list holding the new image as
 * item 0. */
int TYORLImage::ReplaceImage(const char *Name, const std::function<int(struct_YORL_Bitmap *)> &Convert) {
  // Convert writes straight into bitmap_, so the old list has to be dealt with first. This differs
  // from MoveInto, which works in a handle of its own.
  PrepareNewBitmapList();
  SetStatusCallBack();
  int s;
  try {
    s = Convert(&bitmap_);
  } catch (...) {
    ResetStatusCallBack();
    throw;
  }
  ResetStatusCallBack();
  s = TakeIntoNewList(s);
  // These notices go out after a failure too, since the old image is gone either way. The error
  // comes last because it may raise and skip them.
  New_Bitmap();
  DatalinkModified();
  UpdateAnimationData();
  return SetBitmapError(Name, s);
}

/* The bitmap just made becomes item 0 of a new list; when the list refuses
 * it, it is freed (after Refused) and the control is empty. */
int TYORLImage::TakeIntoNewList(int Status, const std::function<void()> &Refused) {
  // A failed import passes through with its own status, and no list is made for it.
  if (Status != 1) return Status;
  list_index_ = 0;
  int s = Y_CreateBitmapList(&list_);
  if (s != 1) list_ = nullptr;
  if (s == 1) s = Y_InsertBitmapListItem(list_, 0, &bitmap_);
  if (s == 1) {
    image_present_ = true;
    return 1;
  }
  // Runs while bitmap_ still holds the pixels, which Paste uses to give them back.
  if (Refused) Refused();
  Y_FreeBitmap(&bitmap_);
  InitializeImage();
  // The list is destroyed only if it was created, that is when the insertion failed and not the
  // creation.
  if (list_) Y_DestroyBitmapList(list_);
  list_ = nullptr;
  image_present_ = false;
  return s;
}

int TYORLImage::SetDDB(HDC DC, HBITMAP ABitmap, HPALETTE APalette) {
  return ReplaceImage("SetDDB", [&](struct_YORL_Bitmap *b) { return Y_ConvertFromDDB(DC, b, ABitmap, APalette); });
}

int TYORLImage::SetDIB(HGLOBAL DIB) {
  return ReplaceImage("SetDIB", [&](struct_YORL_Bitmap *b) {
    const auto *p = static_cast<const uint8_t *>(DIB ? GlobalLock(DIB) : nullptr);
    // A null handle or a failed lock ends here with -1, with no lock left to undo.
    if (!p) return -1;
    // blocks come from outside (the clipboard, applications): the header,
    // masks, colours and rows must all lie inside the block
    const uint64_t offset = DibBitsOffset(p, static_cast<uint64_t>(GlobalSize(DIB)));
    // An offset of 0 means the block is too short for what its header claims, and the converter is
    // not called. The block stays locked until the conversion has read it; it is not freed, so it
    // remains the caller's.
    const int s = offset ? Y_ConvertFromDIB(b, p, p + offset) : -13;
    GlobalUnlock(DIB);
    return s;
  });
}

// ---- the clipboard ----

int TYORLImage::Copy(int Flags) {
  if (!image_present_) ImageNotAllocated("Copy");
  SetStatusCallBack();
  int s;
  try {
    // Without a window the clipboard is opened for no window in particular, so a control that is
    // not shown can still copy.
    s = Y_CopyToClipboardExt(HandleAllocated() ? Handle() : nullptr, &bitmap_, static_cast<unsigned>(Flags));
  } catch (...) {
    ResetStatusCallBack();
    throw;
  }
  ResetStatusCallBack();
  return SetBitmapError("Copy", s);
}

int TYORLImage::Paste(int Flags) {
  // This value only asks whether there is something to paste; the present image stays as it is.
  if (Flags == 9) return Y_ClipboardReady() == 1 ? 1 : 0;
  PrepareNewBitmapList();
  InitializeImage();
  HWND wnd = HandleAllocated() ? Handle() : nullptr;
  // refused, the image goes back where it came from
  const int s = TakeIntoNewList(Y_CopyFromClipboard(wnd, &bitmap_), [&] { Y_CopyToClipboard(wnd, &bitmap_); });
  New_Bitmap();
  DatalinkModified();
  return SetBitmapError("Paste", s);
}

// ---- a new bitmap ----

int TYORLImage::CreateBitmap(int Width, int Height, int BitsPerPixel) {
  IsProcessValid();
  Y_InitBitmap(&backup_, 0, 0, 0);
  // The new image is built in backup_, so bitmap_ keeps the current one until the list has taken
  // the new one.
  int s = Y_CreateBitmap(&backup_, 1, Width, Height, BitsPerPixel, ORDER_BGR, nullptr, 0, nullptr, 0);
  bool fresh = false;
  if (s == 1) {
    // The first image creates the list and starts at index 0. Later ones are inserted at the
    // current index and become the current item.
    if (!list_) {
      s = Y_CreateBitmapList(&list_);
      if (s == 1) list_index_ = 0;
      image_present_ = false;
      fresh = true;
    }
    if (s == 1) s = Y_InsertBitmapListItem(list_, static_cast<uint32_t>(list_index_), &backup_);
    if (s == 1) {
      image_present_ = true;
      // Only the handle is copied, so both now refer to the same pixels. That is why backup_ is
      // initialised below and not freed; freeing it would take the image away from bitmap_.
      Y_CopyBitmapHandle(&bitmap_, &backup_);
    } else {
      Y_FreeBitmap(&backup_);
    }
  }
  Y_InitBitmap(&backup_, 0, 0, 0);
  New_Bitmap();
  DatalinkModified();
  if (fresh) UpdateAnimationData();
  return SetBitmapError("CreateBitmap", s);
}

// ---- rendering ----

int TYORLImage::Render(HDC DC, int Left, int Top, int Width, int Height) {
  if (!image_present_) ImageNotAllocated("Render");
  // The source records hold width and height in right and bottom, and the library wants edges:
  // left 10 with width 100 becomes right 110.
  RECT src{src_.left, src_.top, src_.left + src_.right, src_.top + src_.bottom};
  RECT clip{src_clip_.left, src_clip_.top, src_clip_.left + src_clip_.right, src_clip_.top + src_clip_.bottom};
  RECT dst{Left, Top, Left + Width, Top + Height};
  // the source is given in the top-left view, the paint takes the bitmap's own
  RECT bsrc = src, bclip = clip;
  Y_RectToBitmap(&bitmap_, TOP_LEFT, &bsrc);
  Y_RectToBitmap(&bitmap_, TOP_LEFT, &bclip);
  const uint32_t mode = Y_GetDisplayMode();
  SetDisplayMode();
  // dithering to black and white only where the device is black and white
  if (GetDeviceCaps(DC, NUMCOLORS) > 2 || DeviceBitsPerPixel(DC) != 1) Y_SetDisplayMode(0xC, 0);
  HPALETTE pal = Y_CreatePaintPalette(DC, &bitmap_);
  HPALETTE old = nullptr;
  if (pal) {
    // The palette is selected in the foreground here, unlike in the window paints, so the target
    // device gets the image's colours first.
    old = SelectPalette(DC, pal, FALSE);
    RealizePalette(DC);
  }
  Y_SetPaintContrast(&bitmap_, contrast_);
  Y_SetPaintIntensity(&bitmap_, intensity_);
  Y_SetPaintGamma(&bitmap_, static_cast<int>(gamma_));
  // The target serves as its own clip, so the whole of it is painted. A size that does not match
  // the source's proportions stretches the image.
  const int s = Y_PaintDC(DC, &bitmap_, &bsrc, &bclip, &dst, &dst, SRCCOPY);
  if (pal) {
    SelectPalette(DC, old, TRUE);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
  }
  Y_SetDisplayMode(0xFFFFFFFFu, mode);
  // Gets src and clip still in the top-left view; this is why the turned rectangles are separate
  // copies.
  ThroughRender(DC, &src, &dst, &dst, &clip);
  return SetBitmapError("Render", s);
}

}  // namespace yorlvcl
