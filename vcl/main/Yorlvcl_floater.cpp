// The automatic floater: the part of the image inside the region dragged
// as a screen sprite over a save-under, and pasted with its region where it
// is dropped, the image that was under it kept for the next move.
#include "Yorlvcl.h"

#include <algorithm>

using namespace vcl;

namespace yorlvcl {

namespace {

constexpr uint32_t kCopy = 800;  // the destination cleared and the source laid in: a copy

// The handle goes back to null, so a second call does nothing and tests such as `!floater_work_`
// or `!floater_ddb_` can tell whether a bitmap is there.
void DeleteGdi(HBITMAP &b) {
  if (b) DeleteObject(reinterpret_cast<HGDIOBJ>(b));
  b = nullptr;
}

void DeleteGdi(HRGN &r) {
  if (r) DeleteObject(reinterpret_cast<HGDIOBJ>(r));
  r = nullptr;
}

// Bit 0 of uFlags decides whether there is data to free. The structure is then set up as an empty
// one, so it can be freed again or serve as the destination of the next copy.
void FreeImage(struct_YORL_Bitmap &b) {
  if (b.uFlags & 1) Y_FreeBitmap(&b);
  Y_InitBitmap(&b, 0, 0, 0);
}

// A combine (top-left view coordinates) with the status callback off for the call.
int PasteQuietly(struct_YORL_Bitmap *dst, int x, int y, struct_YORL_Bitmap *src) {
  // The callback and its user pointer are put back as a pair after the combine, so the caller's
  // status reporting goes on as before, whatever the combine returned.
  void *user = nullptr;
  STATUSCALLBACK old = Y_GetStatusCallBack(&user);
  Y_SetStatusCallBack(nullptr, nullptr);
  const int s = Y_CombineBitmap(dst, x, y, src->nWidth, src->nHeight, src, 0, 0, kCopy);
  Y_SetStatusCallBack(old, user);
  return s;
}

}  // namespace

// The automatic and the placed floater share the region bitmaps and FloaterPos, so a change of
// mode drops what the other mode left there. Setting the value it already has changes nothing.
void TYORLImage::SetAutoFloater(bool Value) {
  if (Value == auto_floater_) return;
  if (Value) {
    // Hiding comes first: it paints background_ddb_ back over the floater on the screen, and the
    // next line deletes that bitmap.
    SetFloaterVisible(false);
    FreeRegionBitmaps();
    FreeImage(floater_);
  } else {
    FreeRegionBitmaps();
    enable_floater_ = false;
  }
  auto_floater_ = Value;
}

// Ignored during a drag or outside automatic mode, with last_error_ set to 0. Switching off frees
// the kept background too, so a floater that was already dropped stays in the image for good.
void TYORLImage::ActivateFloater(bool Value) {
  if (FloaterDragging || !auto_floater_) {
    last_error_ = 0;
    return;
  }
  if (enable_floater_ && !Value) FreeRegionBitmaps();
  enable_floater_ = Value;
}

// Frees what belongs to a lifted or shown floater, but not floater_ or floater_copy_, which
// FreeFloaters handles. The sizes of the work and clean surfaces keep their old values; that does
// no harm, since the null handles are tested before the sizes.
void TYORLImage::FreeRegionBitmaps() {
  DeleteGdi(floater_ddb_);
  DeleteGdi(background_ddb_);
  DeleteGdi(floater_rgn_);
  DeleteGdi(floater_screen_rgn_);
  DeleteGdi(floater_work_);
  DeleteGdi(floater_clean_);
  floater_clean_ready_ = false;
  FreeImage(floater_image_);
  FreeImage(floater_background_);
  FloaterImageSet = FloaterBackgroundSet = false;
}

// Keeps a copy of the image under the region's bounding rectangle, in image coordinates. If the
// bounds can't be read, an earlier background and its flag stay as they were. An exception is
// raised only with method_errors_ on; otherwise the status tells.
int TYORLImage::CreateBackGroundImage() {
  NormalizeXForm();
  RgnXForm.uViewPerspective = 0;
  RECT b{0, 0, 0, 0};
  int status = Y_GetBitmapRgnBounds(&bitmap_, &RgnXForm, &b);
  if (status == 1) {
    FreeImage(floater_background_);
    int l = b.left, t = b.top, w = b.right - b.left, h = b.bottom - b.top;
    status = SafeCopyBitmapRect(&floater_background_, &bitmap_, l, t, w, h);
    FloaterBackgroundSet = status == 1;
  }
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nError Allocating Floater Bitmaps: %s ",
                                     {CtlName(), status, GetErrorStr(status)});
  return status;
}

// Clips the rectangle to the source before copying and hands the clipped values back through the
// references. On an image 100 wide, Left -10 with Width 50 becomes 0 and 40, and Left 80 with
// Width 50 keeps 80 and gets 20. When nothing is left it returns 0 and Destination is not touched.
int TYORLImage::SafeCopyBitmapRect(struct_YORL_Bitmap *Destination, struct_YORL_Bitmap *Source, int &Left, int &Top,
                                   int &Width, int &Height) {
  const int sw = BITMAPWIDTH(Source), sh = BITMAPHEIGHT(Source);
  if (Left < 0) {
    Width += Left;
    Left = 0;
  }
  if (Top < 0) {
    Height += Top;
    Top = 0;
  }
  Width = std::min(Width, sw - Left);
  Height = std::min(Height, sh - Top);
  if (Width <= 0 || Height <= 0) return 0;
  RECT r{Left, Top, Left + Width, Top + Height};
  // The rectangle is in top-left coordinates up to here; the copy wants it in the bitmap's own
  // orientation.
  Y_RectToBitmap(Source, 0, &r);
  const int status = Y_CopyBitmapRect(Destination, Source, r.left, r.top, r.right - r.left, r.bottom - r.top);
  // A region on the copy would limit later work on it to that shape; the callers want the plain
  // rectangle.
  if (status == 1 && (Destination->uFlags & 1)) Y_FreeBitmapRgn(Destination);
  return status;
}

// Paints the image scaled to PaintWidth by PaintHeight and keeps a window of it that starts at
// XOffset, YOffset. With XOffset 30, PaintWidth 200 and DDBWidth 50 the target runs from -30 to
// 170, so the bitmap holds painted columns 30 to 79. The caller owns the result; null means an
// empty size or a failed allocation.
HBITMAP TYORLImage::ResizeToDDB(struct_YORL_Bitmap *ABitmap, int XOffset, int YOffset, int DDBWidth, int DDBHeight,
                                int PaintWidth, int PaintHeight) {
  if (DDBWidth <= 0 || DDBHeight <= 0) return nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP ddb = screen ? CreateCompatibleBitmap(screen, DDBWidth, DDBHeight) : nullptr;
  HDC mem = ddb ? CreateCompatibleDC(screen) : nullptr;
  if (!mem) {
    DeleteGdi(ddb);
    if (screen) ReleaseDC(nullptr, screen);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(ddb));
  // The ground is filled first, so where the window reaches past the painted image the control's
  // back colour shows instead of undefined pixels.
  HBRUSH back = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(back_color_)));
  const RECT all{0, 0, DDBWidth, DDBHeight};
  FillRect(mem, &all, back);
  DeleteObject(reinterpret_cast<HGDIOBJ>(back));
  // The display mode is not tied to this bitmap, so the value in force is read here and put back
  // after the paint.
  const uint32_t saved = Y_GetDisplayMode();
  SetDisplayMode();
  HPALETTE pal = Y_CreatePaintPalette(mem, ABitmap);
  HPALETTE old_pal = pal ? SelectPalette(mem, pal, TRUE) : nullptr;
  if (pal) RealizePalette(mem);
  // The same contrast, intensity and gamma that ShowFloater uses, so the sprite doesn't change its
  // look against a direct paint.
  Y_SetPaintContrast(ABitmap, contrast_);
  Y_SetPaintIntensity(ABitmap, intensity_);
  Y_SetPaintGamma(ABitmap, static_cast<int>(gamma_));
  RECT src{0, 0, BITMAPWIDTH(ABitmap), BITMAPHEIGHT(ABitmap)};
  Y_RectToBitmap(ABitmap, 0, &src);
  const RECT dst{-XOffset, -YOffset, -XOffset + PaintWidth, -YOffset + PaintHeight};
  Y_PaintDC(mem, ABitmap, &src, nullptr, &dst, &all, SRCCOPY);
  Y_SetDisplayMode(0xFFFFFFFFu, saved);
  if (pal) {
    // A palette must be out of the DC before it is deleted.
    SelectPalette(mem, old_pal, TRUE);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
  }
  // GDI lets a bitmap be selected into one DC at a time, so it has to leave this one before a
  // caller can select it elsewhere.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ddb;
}

// The client area without the frame on its four sides, in client coordinates; sprites drawn under
// this clip leave the frame alone.
RECT TYORLImage::FloaterClip() {
  RECT inner = ClientRect();
  InflateRect(&inner, -frame_width_, -frame_width_);
  return inner;
}

// Lifts the region off the image. The region is measured twice, in image coordinates for the later
// drop and in painted coordinates for the sprite. Then the floater is copied and painted, the
// background of the last drop is put back, and the same window is painted again as the save-under.
int TYORLImage::CreateRegionBitmaps() {
  NormalizeXForm();
  RgnXForm.uViewPerspective = 0;
  RECT b{0, 0, 0, 0};
  int status = Y_GetBitmapRgnBounds(&bitmap_, &RgnXForm, &b);
  // Here and in FloaterPos, right and bottom hold a width and a height: bounds from 40,30 to
  // 100,80 are stored as 40, 30, 60, 50.
  FloaterRgnBounds = RECT{b.left, b.top, b.right - b.left, b.bottom - b.top};
  DeleteGdi(floater_rgn_);
  if (status == 1) status = Y_GetBitmapRgnHandle(&bitmap_, &RgnXForm, &floater_rgn_);
  // The region is kept relative to its own top left corner, so a drop can place it anywhere with
  // an offset alone.
  if (floater_rgn_) ::OffsetRgn(floater_rgn_, -b.left, -b.top);
  // the painted place and shape
  UpdateRgnXFormFromBitmap();
  RECT p{0, 0, 0, 0};
  Y_GetBitmapRgnBounds(&bitmap_, &RgnXForm, &p);
  FloaterPos = RECT{p.left, p.top, p.right - p.left, p.bottom - p.top};
  DeleteGdi(floater_screen_rgn_);
  Y_GetBitmapRgnHandle(&bitmap_, &RgnXForm, &floater_screen_rgn_);
  if (floater_screen_rgn_) ::OffsetRgn(floater_screen_rgn_, -p.left, -p.top);
  // The region must be off before the background is pasted below, since a combine is held inside
  // the region of its destination and the whole rectangle has to come back.
  Y_FreeBitmapRgn(&bitmap_);

  FreeImage(floater_image_);
  // Working copies, because SafeCopyBitmapRect changes its arguments and b is still needed for the
  // paste.
  int l = b.left, t = b.top, w = b.right - b.left, h = b.bottom - b.top;
  FloaterImageSet = SafeCopyBitmapRect(&floater_image_, &bitmap_, l, t, w, h) == 1;
  // From client coordinates to an offset in the painted image: with FloaterPos.left 120, dst_.left
  // 10 and a frame of 2, px is 108.
  const int px = FloaterPos.left - dst_.left - frame_width_, py = FloaterPos.top - dst_.top - frame_width_;
  DeleteGdi(floater_ddb_);
  // Painted while the image still shows the floater's pixels; after the paste below they would be
  // gone.
  floater_ddb_ = ResizeToDDB(&bitmap_, px, py, FloaterPos.right, FloaterPos.bottom, dst_.right, dst_.bottom);
  if (FloaterBackgroundSet) {
    // the last drop's place gets back what was under it
    PasteQuietly(&bitmap_, b.left, b.top, &floater_background_);
  } else if (FloaterImageSet) {
    // On a first lift there is no earlier background, so the floater's own pixels become it. The
    // image stays whole under the sprite, and the drag moves a copy.
    FreeImage(floater_background_);
    FloaterBackgroundSet = Y_CopyBitmap(&floater_background_, &floater_image_) == 1;
  }
  DeleteGdi(background_ddb_);
  background_ddb_ = ResizeToDDB(&bitmap_, px, py, FloaterPos.right, FloaterPos.bottom, dst_.right, dst_.bottom);
  // A clean surface left from an earlier drag shows another state of the screen and must not be
  // used for this one.
  floater_clean_ready_ = false;
  last_error_ = status;
  // All six parts are needed for a drag and a drop, so a missing one raises an exception whatever
  // method_errors_ says.
  if (!floater_rgn_ || !floater_screen_rgn_ || !FloaterImageSet || !FloaterBackgroundSet || !floater_ddb_ ||
      !background_ddb_)
    throw EYorlImageError::CreateFmt("%s \nError Allocating Floater Bitmaps.", {CtlName()});
  return status;
}

// In automatic mode X and Y are the mouse position, and what counts is the step since the last
// call. For a placed floater they are not read: floater_dst_ must already hold the new place.
// Without both bitmaps or a window nothing moves.
void TYORLImage::MoveFloater(int X, int Y) {
  if (!floater_ddb_ || !background_ddb_ || !HandleAllocated()) return;
  const RECT old{FloaterPos.left, FloaterPos.top, FloaterPos.left + FloaterPos.right,
                 FloaterPos.top + FloaterPos.bottom};
  RECT now = old;
  RECT clip;
  if (auto_floater_) {
    const int dx = X - MouseStart.x, dy = Y - MouseStart.y;
    // The steps add up in screen pixels over the whole drag, and DropFloater converts the sum
    // once, so no rounding error builds up from move to move.
    FloaterMoveX += dx;
    FloaterMoveY += dy;
    MouseStart = POINT{X, Y};
    OffsetRect(&now, dx, dy);
    clip = FloaterClip();
  } else {
    // the placed floater goes where its destination rectangle now says
    OffsetRect(&now, floater_dst_.left - old.left, floater_dst_.top - old.top);
    clip = PlacedClip();
  }
  FloaterPos.left = now.left;
  FloaterPos.top = now.top;
  MoveSprite(old, now, clip);
}

namespace {
constexpr int kCleanMargin = 48;  // how far a drag goes before the clean surface moves with it

// Edges may touch, so a place that exactly fills the surface still counts as inside.
bool Inside(const RECT &r, POINT at, SIZE size) {
  return r.left >= at.x && r.top >= at.y && r.right <= at.x + size.cx && r.bottom <= at.y + size.cy;
}
}  // namespace

/* The clean surface holds what the screen shows without the floater around
 * its place. A move composes the new place off screen (the clean pixels,
 * the floater through its shape), copies it to the screen and gives the
 * strips of the old place outside the new one their clean pixels back:
 * every pixel is written once, with its final value, so the screen changes
 * in one step, and no save-under is copied back and forth. */
bool TYORLImage::MoveSpriteOverClean(HDC dc, const RECT &old, const RECT &now) {
  // Both tests that return false come before any drawing, so MoveSprite can take its general path
  // on an untouched screen. The old place needs no test of its own: it was either the anchor of
  // the surface or passed this one on an earlier move.
  if (!floater_clean_ready_ || !Inside(now, floater_clean_at_, floater_clean_size_)) return false;
  RECT both;
  if (!IntersectRect(&both, &old, &now)) return false;
  const int w = now.right - now.left, h = now.bottom - now.top;
  // Subtracting the surface's origin turns client coordinates into positions on the clean bitmap.
  const int ax = floater_clean_at_.x, ay = floater_clean_at_.y;
  // the surface is shared with the composition of the union: any size that holds the place
  if (!floater_work_ || floater_work_size_.cx < w || floater_work_size_.cy < h) {
    DeleteGdi(floater_work_);
    // The 32 spare pixels each way let somewhat larger unions fit without a new bitmap.
    floater_work_size_ = SIZE{w + 32, h + 32};
    floater_work_ = CreateCompatibleBitmap(dc, floater_work_size_.cx, floater_work_size_.cy);
  }
  HDC mem = CreateCompatibleDC(dc), pic = CreateCompatibleDC(dc);
  HGDIOBJ old_work = SelectObject(mem, reinterpret_cast<HGDIOBJ>(floater_work_));
  HGDIOBJ old_pic = SelectObject(pic, reinterpret_cast<HGDIOBJ>(floater_clean_));
  BitBlt(mem, 0, 0, w, h, pic, now.left - ax, now.top - ay, SRCCOPY);
  // the old place outside the new: up to two strips
  RECT strips[2];
  // With old 10,10 to 60,50 and now 15,7 to 65,47 the strips are 10,10 to 15,50 at the left and
  // 15,47 to 60,50 at the bottom.
  int n = 0;
  if (old.left < now.left) strips[n++] = RECT{old.left, old.top, now.left, old.bottom};
  else if (old.right > now.right) strips[n++] = RECT{now.right, old.top, old.right, old.bottom};
  // The second strip is cut to the columns both places share, so the corner that already lies in
  // the first is not written twice.
  const int l = std::max(old.left, now.left), r = std::min(old.right, now.right);
  if (old.top < now.top) strips[n++] = RECT{l, old.top, r, now.top};
  else if (old.bottom > now.bottom) strips[n++] = RECT{l, now.bottom, r, old.bottom};
  for (int i = 0; i < n; ++i)
    BitBlt(dc, strips[i].left, strips[i].top, strips[i].right - strips[i].left, strips[i].bottom - strips[i].top, pic,
           strips[i].left - ax, strips[i].top - ay, SRCCOPY);
  SelectObject(pic, reinterpret_cast<HGDIOBJ>(floater_ddb_));
  // The shape is relative to the floater's corner and the place is composed at 0,0, so the clip
  // needs no offset here.
  SelectClipRgn(mem, floater_screen_rgn_);
  BitBlt(mem, 0, 0, w, h, pic, 0, 0, SRCCOPY);
  SelectClipRgn(mem, nullptr);
  BitBlt(dc, now.left, now.top, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(pic, old_pic);
  SelectObject(mem, old_work);
  DeleteDC(pic);
  DeleteDC(mem);
  return true;
}

// The clean surface around the new place: the screen there, the save-under beneath the floater.
void TYORLImage::AnchorClean(HDC dc, const RECT &now) {
  // A place of 60 by 40 at 100,90 gets a surface of 156 by 136 whose corner lies at 52,42. The
  // floater can then go 48 pixels in each direction before the surface has to be taken anew.
  const int w = now.right - now.left, h = now.bottom - now.top;
  const SIZE size{w + 2 * kCleanMargin, h + 2 * kCleanMargin};
  if (!floater_clean_ || floater_clean_size_.cx != size.cx || floater_clean_size_.cy != size.cy) {
    DeleteGdi(floater_clean_);
    floater_clean_ = CreateCompatibleBitmap(dc, size.cx, size.cy);
    floater_clean_size_ = size;
  }
  // Down until the surface is filled, so a failed allocation leaves the next move on the general
  // path.
  floater_clean_ready_ = false;
  if (!floater_clean_ || !background_ddb_) return;
  HDC clean = CreateCompatibleDC(dc), pic = CreateCompatibleDC(dc);
  HGDIOBJ old_clean = SelectObject(clean, reinterpret_cast<HGDIOBJ>(floater_clean_));
  HGDIOBJ old_pic = SelectObject(pic, reinterpret_cast<HGDIOBJ>(background_ddb_));
  // the screen around the place, and the save-under where the floater is
  BitBlt(clean, 0, 0, size.cx, size.cy, dc, now.left - kCleanMargin, now.top - kCleanMargin, SRCCOPY);
  // The screen copy has the floater in its middle. The save-under covers it, which is right only
  // if background_ddb_ already belongs to the new place; MoveSprite sees to that before it calls.
  BitBlt(clean, kCleanMargin, kCleanMargin, w, h, pic, 0, 0, SRCCOPY);
  SelectObject(pic, old_pic);
  SelectObject(clean, old_clean);
  DeleteDC(pic);
  DeleteDC(clean);
  floater_clean_at_ = POINT{now.left - kCleanMargin, now.top - kCleanMargin};
  floater_clean_ready_ = true;
}

// Both rectangles have the same size. A drag that stays within the clip goes over the clean
// surface; other moves compose the union of both places, or treat them apart when they don't meet.
// After a general move in a drag the clean surface is anchored again.
void TYORLImage::MoveSprite(const RECT &old, const RECT &now, const RECT &clip) {
  const int w = old.right - old.left, h = old.bottom - old.top;
  HDC dc = GetDC(Handle());
  if (!dc) return;
  // a mouse drag away from the view's edges keeps a clean surface and
  // touches only what changes
  const bool drag = auto_floater_ && FloaterDragging;
  RECT u, in;
  UnionRect(&u, &old, &now);
  // The union must lie wholly within the clip, because the quick path sets no clip on the DC and
  // would otherwise draw over the frame.
  if (drag && IntersectRect(&in, &u, &clip) && EqualRect(&in, &u) && MoveSpriteOverClean(dc, old, now)) {
    ReleaseDC(Handle(), dc);
    return;
  }
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  HDC pic = CreateCompatibleDC(dc);
  if (drag && floater_clean_ready_) {
    // the save-under brought up to date from the clean surface
    HDC clean = CreateCompatibleDC(dc);
    // Quick moves leave background_ddb_ at the place where the surface was anchored. Without this
    // step the general path would put those stale pixels back at the old place.
    HGDIOBJ old_clean = SelectObject(clean, reinterpret_cast<HGDIOBJ>(floater_clean_));
    HGDIOBJ old_bg = SelectObject(pic, reinterpret_cast<HGDIOBJ>(background_ddb_));
    BitBlt(pic, 0, 0, w, h, clean, old.left - floater_clean_at_.x, old.top - floater_clean_at_.y, SRCCOPY);
    SelectObject(pic, old_bg);
    SelectObject(clean, old_clean);
    DeleteDC(clean);
  }
  HGDIOBJ old_pic = SelectObject(pic, reinterpret_cast<HGDIOBJ>(background_ddb_));
  // A copy of the shape, since it is offset below and floater_screen_rgn_ has to stay at its
  // origin for the next move.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(shape, floater_screen_rgn_, nullptr, RGN_COPY);
  RECT both;
  if (IntersectRect(&both, &old, &now)) {
    // one composition off screen over the union of both places, copied in one step
    RECT u;
    // With old from 10 to 60 and now from 15 to 65 the union runs from 10 to 65: it is 55 wide,
    // the old place sits at 0 in it and the new one at 5.
    UnionRect(&u, &old, &now);
    const int uw = u.right - u.left, uh = u.bottom - u.top;
    // the composition surface is kept between moves: a drag moves the same size
    if (!floater_work_ || floater_work_size_.cx < uw || floater_work_size_.cy < uh) {
      DeleteGdi(floater_work_);
      floater_work_size_ = SIZE{uw + 32, uh + 32};
      floater_work_ = CreateCompatibleBitmap(dc, floater_work_size_.cx, floater_work_size_.cy);
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old_work = SelectObject(mem, reinterpret_cast<HGDIOBJ>(floater_work_));
    BitBlt(mem, 0, 0, uw, uh, dc, u.left, u.top, SRCCOPY);
    // The order matters: the floater is first wiped from the old place, then the new place is
    // saved. Saved earlier, the overlap would carry the floater's own pixels into the save-under
    // and leave a trail.
    BitBlt(mem, old.left - u.left, old.top - u.top, w, h, pic, 0, 0, SRCCOPY);
    BitBlt(pic, 0, 0, w, h, mem, now.left - u.left, now.top - u.top, SRCCOPY);
    SelectObject(pic, reinterpret_cast<HGDIOBJ>(floater_ddb_));
    ::OffsetRgn(shape, now.left - u.left, now.top - u.top);
    // Clip regions are taken in device coordinates, so the shape was moved to the floater's
    // position in the union first.
    SelectClipRgn(mem, shape);
    BitBlt(mem, now.left - u.left, now.top - u.top, w, h, pic, 0, 0, SRCCOPY);
    SelectClipRgn(mem, nullptr);
    BitBlt(dc, u.left, u.top, uw, uh, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old_work);
    DeleteDC(mem);
  } else {
    // apart: the old place gets its save-under back, the new one is saved and drawn on
    BitBlt(dc, old.left, old.top, w, h, pic, 0, 0, SRCCOPY);
    // Saved before the floater is drawn there, or the save-under would hold the floater itself.
    BitBlt(pic, 0, 0, w, h, dc, now.left, now.top, SRCCOPY);
    SelectObject(pic, reinterpret_cast<HGDIOBJ>(floater_ddb_));
    ::OffsetRgn(shape, now.left, now.top);
    // Combined with the clip already set, not put in its place, so the sprite stays cut at the
    // view's edges.
    ExtSelectClipRgn(dc, shape, RGN_AND);
    BitBlt(dc, now.left, now.top, w, h, pic, 0, 0, SRCCOPY);
  }
  DeleteObject(reinterpret_cast<HGDIOBJ>(shape));
  // The sprite bitmap leaves the DC here, and background_ddb_ is free as well, which AnchorClean
  // needs to select it into a DC of its own.
  SelectObject(pic, old_pic);
  DeleteDC(pic);
  if (drag) AnchorClean(dc, now);
  ReleaseDC(Handle(), dc);
}

namespace {
// integer division rounding towards minus infinity
int FloorDiv(long long a, long long b) {
  // An empty painted rectangle gives a move of 0 instead of a division by zero.
  if (b == 0) return 0;
  long long q = a / b;
  // C++ division cuts towards zero, so -7 / 2 gives -3 and is lowered to -4, while 7 / 2 stays 3.
  // Moves to the left and to the right thus round the same way.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}
}  // namespace

// Ends a drag: the summed screen move becomes image pixels, the image at the new place is saved,
// the region is set there and the floater is pasted through it. The saved pixels let the next lift
// undo this drop.
void TYORLImage::DropFloater() {
  // Cleared first, so code reached from here, the OnRgnChange handler included, finds no drag
  // running; ActivateFloater, for one, would ignore its call during a drag.
  FloaterDragging = false;
  RECT r{FloaterRgnBounds.left, FloaterRgnBounds.top, FloaterRgnBounds.left + FloaterRgnBounds.right - 1,
         FloaterRgnBounds.top + FloaterRgnBounds.bottom - 1};
  // A move of 30 with a source 400 wide painted 200 wide is 60 image pixels; a move of -5 with 100
  // painted 200 wide is -2.5 and becomes -3. The product is formed in 64 bits so that it can't
  // overflow.
  const int mx = FloorDiv(static_cast<long long>(FloaterMoveX) * src_.right, dst_.right);
  const int my = FloorDiv(static_cast<long long>(FloaterMoveY) * src_.bottom, dst_.bottom);
  OffsetRect(&r, mx, my);
  FloaterRgnBounds.left = r.left;
  FloaterRgnBounds.top = r.top;
  FreeImage(floater_background_);
  int l = r.left, t = r.top, w = FloaterRgnBounds.right, h = FloaterRgnBounds.bottom;
  // Has to come before the paste below, while the image here is still without the floater.
  FloaterBackgroundSet = SafeCopyBitmapRect(&floater_background_, &bitmap_, l, t, w, h) == 1;
  // floater_rgn_ is relative to its corner, so the two offsets put it at the drop position.
  RGNXFORM at{0, 1, 1, 1, 1, r.left, r.top};
  Y_SetBitmapRgnHandle(&bitmap_, &at, floater_rgn_, 1);
  // the floater goes in inside the region
  PasteQuietly(&bitmap_, r.left, r.top, &floater_image_);
  Repaint();
  UpdatePanWindow();
  MagGlassUpdate();
  if (frame_type_ != ftNone && HandleAllocated()) {
    if (HDC dc = GetDC(Handle())) {
      DrawRgnFrame(dc);
      ReleaseDC(Handle(), dc);
    }
  }
  last_error_ = UpdateRgnBounds();
  WriteListItem();
  if (!Designing()) OnRgnChange(this);
  ReleaseCapture();
}

// Returns 1, the success value, when there is nothing to put back, so callers need not tell the
// cases apart. The background stays allocated; CancelFloater frees it afterwards.
int TYORLImage::RestoreFloaterBackGround() {
  if (!FloaterBackgroundSet || !enable_floater_) return 1;
  const int s = PasteQuietly(&bitmap_, rgn_left_, rgn_top_, &floater_background_);
  FloaterRgnBounds = RECT{0, 0, 0, 0};
  return s;
}

int TYORLImage::CancelFloater() {
  IsProcessValid();
  if (!image_present_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \nFreeRgn: Image not allocated.", {CtlName()});
  }
  int status = 1;
  if (FloaterBackgroundSet && enable_floater_) status = RestoreFloaterBackGround();
  // If the paste failed the region stays on the image. The repaint still follows, and the status
  // is reported at the end.
  if (status == 1) Y_FreeBitmapRgn(&bitmap_);
  if (enable_floater_) FreeRegionBitmaps();
  WriteListItem();
  RepaintIfAuto();
  UpdatePanWindow();
  MagGlassUpdate();
  return SetBitmapError("FreeRgn", status);
}

// ---- the geometry members on the floater ----

int TYORLImage::StartChangeFloater() {
  // First half of a pair with EndChangeFloater. It copies the region's rectangle into
  // floater_image_ and gives that copy the region's shape, so image and shape can be changed
  // together before the second half puts them back. bitmap_ itself is not altered here.
  NormalizeXForm();
  RgnXForm.uViewPerspective = 0;
  RECT b{0, 0, 0, 0};
  int status = Y_GetBitmapRgnBounds(&bitmap_, &RgnXForm, &b);
  FloaterRgnBounds = RECT{b.left, b.top, b.right - b.left, b.bottom - b.top};
  FreeImage(floater_image_);
  FloaterImageSet = false;
  if (status == 1) {
    int l = b.left, t = b.top, w = b.right - b.left, h = b.bottom - b.top;
    status = SafeCopyBitmapRect(&floater_image_, &bitmap_, l, t, w, h);
  }
  DeleteGdi(floater_rgn_);
  if (status == 1) {
    // The negative offsets move the shape into the copy's own coordinates: a region that starts at
    // 40,30 starts at 0,0 there.
    RGNXFORM at{0, 1, 1, 1, 1, -b.left, -b.top};
    status = Y_GetBitmapRgnHandle(&bitmap_, &at, &floater_rgn_);
  }
  if (status == 1) {
    RGNXFORM own{0, 1, 1, 1, 1, 0, 0};
    status = Y_SetBitmapRgnHandle(&floater_image_, &own, floater_rgn_, Y_RGN_SET);
  }
  // Set only when the copy and its region are both in place, not after the copy alone.
  FloaterImageSet = status == 1;
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nFloater: %s ", {CtlName(), status, GetErrorStr(status)});
  return status;
}

// Second half of the pair: the old place gets its background back, the changed floater is centred
// on it, and the image there is saved before the paste. FloaterRgnBounds must still hold the
// bounds from StartChangeFloater.
int TYORLImage::EndChangeFloater() {
  RGNXFORM own{0, 1, 1, 1, 1, 0, 0};
  // The shape is read again from the changed floater, then both regions are freed so that the
  // background paste covers its full rectangle.
  DeleteGdi(floater_rgn_);
  Y_GetBitmapRgnHandle(&floater_image_, &own, &floater_rgn_);
  Y_FreeBitmapRgn(&floater_image_);
  Y_FreeBitmapRgn(&bitmap_);
  const RECT old = FloaterRgnBounds;  // left, top, width, height
  if (FloaterBackgroundSet) PasteQuietly(&bitmap_, old.left, old.top, &floater_background_);
  const int w = BITMAPWIDTH(&floater_image_), h = BITMAPHEIGHT(&floater_image_);
  // The centre is kept: bounds of 40,30 with size 60 by 50 and a new size of 50 by 60 give x 45
  // and y 25. A floater that grew may start left of or above the image.
  const int x = old.left + (old.right - w) / 2, y = old.top + (old.bottom - h) / 2;
  // the background is taken at the bounds the region gets on the image, the
  // place every later restore pastes it back to
  RGNXFORM at{0, 1, 1, 1, 1, x, y};
  if (floater_rgn_) Y_SetBitmapRgnHandle(&bitmap_, &at, floater_rgn_, Y_RGN_SET);
  NormalizeXForm();
  RgnXForm.uViewPerspective = 0;
  RECT b{x, y, x + w, y + h};
  if (Y_BitmapHasRgn(&bitmap_)) Y_GetBitmapRgnBounds(&bitmap_, &RgnXForm, &b);
  int l = b.left, t = b.top, bw = b.right - b.left, bh = b.bottom - b.top;
  FreeImage(floater_background_);
  FloaterBackgroundSet = SafeCopyBitmapRect(&floater_background_, &bitmap_, l, t, bw, bh) == 1;
  // SafeCopyBitmapRect has clipped these four to the image, so the stored bounds match the
  // background that was really copied.
  FloaterRgnBounds = RECT{l, t, bw, bh};
  if (!FloaterBackgroundSet) {
    // Without a background the drop could not be undone, so the region is taken off and the
    // floater is not pasted.
    Y_FreeBitmapRgn(&bitmap_);
    last_error_ = -1;
    throw EYorlImageError::CreateFmt("%s \nNot enough memory to allocate background bitmap.", {CtlName()});
  }
  // the floater goes in inside the region
  const int status = PasteQuietly(&bitmap_, x, y, &floater_image_);
  WriteListItem();
  Invalidate();
  return status;
}

// ---- the placed floater ----

RECT TYORLImage::PlacedClip() {
  // The floater's own clip cut to the inside of the frame. If they don't meet, the result is an
  // empty rectangle and nothing is drawn.
  const RECT inner = FloaterClip();
  RECT r;
  if (!IntersectRect(&r, &floater_clip_, &inner)) r = RECT{0, 0, 0, 0};
  return r;
}

// floater_copy_ is what GetFloater hands out in automatic mode, so a pointer from there refers to
// an empty bitmap after this.
void TYORLImage::FreeFloaters() {
  FreeImage(floater_);
  FreeImage(floater_copy_);
}

void TYORLImage::RemoveFloater() {
  // The screen is restored while background_ddb_ still exists; FreeRegionBitmaps deletes it.
  if (floater_visible_) RestoreBackGroundImage();
  FreeImage(floater_);
  FreeRegionBitmaps();
}

// Makes a placed floater from the part of Source that lies at the bounds of the image's region, in
// that region's shape. It leaves automatic mode and removes an earlier floater first, so a null
// Source just removes the one there is.
void TYORLImage::SetFloater(struct_YORL_Bitmap *Source) {
  if (!image_present_) return;
  SetAutoFloater(false);
  if (IsAllocated(&floater_)) RemoveFloater();
  if (!Source || !IsAllocated(Source) || !Y_BitmapHasRgn(&bitmap_)) return;
  RGNXFORM top{0, 1, 1, 1, 1, 0, 0};
  RECT b{0, 0, 0, 0};
  if (Y_GetBitmapRgnBounds(&bitmap_, &top, &b) != 1 || b.right <= b.left || b.bottom <= b.top) return;
  RECT r = b;
  Y_RectToBitmap(Source, 0, &r);
  FreeImage(floater_);
  if (Y_CopyBitmapRect(&floater_, Source, r.left, r.top, r.right - r.left, r.bottom - r.top) != 1) {
    FreeImage(floater_);
    return;
  }
  HRGN shape = nullptr;
  // The shape moves to the floater's own origin. The handle made here belongs to this method and
  // is deleted once the region is set.
  RGNXFORM at{0, 1, 1, 1, 1, -b.left, -b.top};
  if (Y_GetBitmapRgnHandle(&bitmap_, &at, &shape) == 1 && shape) {
    RGNXFORM own{0, 1, 1, 1, 1, 0, 0};
    Y_SetBitmapRgnHandle(&floater_, &own, shape, Y_RGN_SET);
    DeleteObject(reinterpret_cast<HGDIOBJ>(shape));
  }
  if (auto_set_rects_) {
    // at the view's origin: inside the frame, like the image itself
    floater_dst_ = RECT{frame_width_, frame_width_, frame_width_ + b.right - b.left, frame_width_ + b.bottom - b.top};
    floater_clip_ = FloaterClip();
  }
  // The save-under must exist before the floater is shown, or a later move or hide has nothing to
  // put back.
  CreateFloaterBitmaps();
  if (floater_visible_ && HandleAllocated()) {
    if (HDC dc = GetDC(Handle())) {
      ShowFloater(dc);
      ReleaseDC(Handle(), dc);
    }
  }
}

// The pointer leads to a member of this object, so the caller must not free it. In automatic mode
// it is a fresh copy of the region's bounding rectangle, replaced by the next call; otherwise it
// is the placed floater itself. Null means no image, no floater or a failed copy.
struct_YORL_Bitmap *TYORLImage::GetFloater() {
  if (!image_present_) return nullptr;
  int status = 1;
  struct_YORL_Bitmap *result = nullptr;
  if (auto_floater_) {
    FreeImage(floater_copy_);
    RGNXFORM top{0, 1, 1, 1, 1, 0, 0};
    RECT b{0, 0, 0, 0};
    status = Y_GetBitmapRgnBounds(&bitmap_, &top, &b);
    if (status == 1) {
      int l = b.left, t = b.top, w = b.right - b.left, h = b.bottom - b.top;
      RECT r{l, t, l + w, t + h};
      Y_RectToBitmap(&bitmap_, 0, &r);
      status = Y_CopyBitmapRect(&floater_copy_, &bitmap_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    if (status == 1) result = &floater_copy_;
  } else if (IsAllocated(&floater_)) {
    result = &floater_;
  }
  SetBitmapError("Floater", status);
  return result;
}

// Builds the sprite, its shape and its save-under for the present floater_dst_. Returns 1 if all
// three exist and -1 if not.
int TYORLImage::CreateFloaterBitmaps() {
  FloaterPos = RECT{floater_dst_.left, floater_dst_.top, floater_dst_.right - floater_dst_.left,
                    floater_dst_.bottom - floater_dst_.top};
  DeleteGdi(floater_rgn_);
  DeleteGdi(floater_screen_rgn_);
  DeleteGdi(floater_ddb_);
  DeleteGdi(background_ddb_);
  const int w = FloaterPos.right, h = FloaterPos.bottom;
  const int fw = BITMAPWIDTH(&floater_), fh = BITMAPHEIGHT(&floater_);
  if (IsAllocated(&floater_) && w > 0 && h > 0 && fw > 0 && fh > 0) {
    // Scales the shape with the floater: for an image 100 wide shown 150 wide, column 40 of the
    // region comes to 60.
    RGNXFORM scaled{0, w, fw, h, fh, 0, 0};
    if (Y_BitmapHasRgn(&floater_)) Y_GetBitmapRgnHandle(&floater_, &scaled, &floater_screen_rgn_);
    else floater_screen_rgn_ = CreateRectRgn(0, 0, w, h);
    floater_ddb_ = ResizeToDDB(&floater_, 0, 0, w, h, w, h);
    // The save-under is painted from the image, not read from the screen, so it is right even
    // while the floater is visible there.
    if (floater_ddb_)
      background_ddb_ = ResizeToDDB(&bitmap_, FloaterPos.left - dst_.left - frame_width_,
                                    FloaterPos.top - dst_.top - frame_width_, w, h, dst_.right, dst_.bottom);
  }
  if (floater_ddb_ && background_ddb_ && floater_screen_rgn_) return 1;
  // Both go together: MoveFloater and RestoreBackGroundImage test these handles and then do
  // nothing, instead of working with half a set.
  DeleteGdi(floater_ddb_);
  DeleteGdi(background_ddb_);
  return -1;
}

// Paints straight from floater_ through its region, without the sprite bitmaps, and saves nothing.
// It returns -2 when there is no floater, it is hidden or there is no DC.
int TYORLImage::ShowFloater(HDC DC) {
  if (!IsAllocated(&floater_) || !floater_visible_ || !DC) return -2;
  const RECT clip = PlacedClip();
  const RECT dst = floater_dst_;
  HPALETTE pal = Y_CreatePaintPalette(DC, &floater_);
  HPALETTE old_pal = pal ? SelectPalette(DC, pal, TRUE) : nullptr;
  if (pal) RealizePalette(DC);
  Y_SetPaintContrast(&floater_, contrast_);
  Y_SetPaintIntensity(&floater_, intensity_);
  Y_SetPaintGamma(&floater_, static_cast<int>(gamma_));
  RECT src{0, 0, BITMAPWIDTH(&floater_), BITMAPHEIGHT(&floater_)};
  Y_RectToBitmap(&floater_, 0, &src);
  const int status = Y_PaintRgnDC(DC, &floater_, &src, nullptr, &dst, &clip, SRCCOPY);
  if (pal) {
    SelectPalette(DC, old_pal, TRUE);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
  }
  return status;
}

// Works at FloaterPos, the place last drawn, not at floater_dst_. It must therefore run before
// either the bitmaps or the clip change. It returns 0 when there was nothing to restore from or no
// window.
int TYORLImage::RestoreBackGroundImage() {
  if (!background_ddb_ || !HandleAllocated()) return 0;
  HDC dc = GetDC(Handle());
  if (!dc) return 0;
  const RECT clip = PlacedClip();
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  HDC pic = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(pic, reinterpret_cast<HGDIOBJ>(background_ddb_));
  BitBlt(dc, FloaterPos.left, FloaterPos.top, FloaterPos.right, FloaterPos.bottom, pic, 0, 0, SRCCOPY);
  SelectObject(pic, old);
  DeleteDC(pic);
  ReleaseDC(Handle(), dc);
  return 1;
}

void TYORLImage::SetFloaterVisible(bool Value) {
  // The flag is kept even without a floater, so one that SetFloater brings later shows at once.
  floater_visible_ = Value;
  if (!IsAllocated(&floater_)) return;
  if (!Value) {
    RestoreBackGroundImage();
    return;
  }
  // Made anew on each showing, which also catches up with a destination changed while the floater
  // was hidden.
  CreateFloaterBitmaps();
  if (HandleAllocated()) {
    if (HDC dc = GetDC(Handle())) {
      ShowFloater(dc);
      ReleaseDC(Handle(), dc);
    }
  }
}

void TYORLImage::ResizeFloater(const RECT &Dst) {
  // Erases the old place first: CreateFloaterBitmaps overwrites FloaterPos and the save-under that
  // this needs.
  if (floater_visible_) RestoreBackGroundImage();
  floater_dst_ = Dst;
  CreateFloaterBitmaps();
  if (floater_visible_ && HandleAllocated()) {
    if (HDC dc = GetDC(Handle())) {
      ShowFloater(dc);
      ReleaseDC(Handle(), dc);
    }
  }
}

void TYORLImage::ReclipFloater(const RECT &Clip) {
  // Erased under the old clip. If the clip shrank from 200 to 100 wide before this, the part of
  // the floater beyond 100 would stay on the screen.
  if (floater_visible_) RestoreBackGroundImage();
  floater_clip_ = Clip;
  if (floater_visible_ && HandleAllocated()) {
    if (HDC dc = GetDC(Handle())) {
      ShowFloater(dc);
      ReleaseDC(Handle(), dc);
    }
  }
}

int TYORLImage::SetFloaterDstRect(int Left, int Top, int Width, int Height) {
  const RECT r{Left, Top, Left + Width, Top + Height};
  // For the same size floater_dst_ is set before MoveFloater, which takes the new place from
  // there. A hidden floater just gets its new destination; its bitmaps follow when it is shown.
  if (Width == FloaterDstWidth() && Height == FloaterDstHeight()) {
    // the same size is a move of the sprite; the image is not repainted
    floater_dst_ = r;
    if (floater_visible_) MoveFloater(Left, Top);
  } else {
    ResizeFloater(r);
  }
  return 1;
}

// Left and top keep the size, so they go through SetFloaterDstRect and end as a sprite move; width
// and height below rebuild the bitmaps.
void TYORLImage::SetFloaterDstLeft(int Value) {
  SetFloaterDstRect(Value, FloaterDstTop(), FloaterDstWidth(), FloaterDstHeight());
}
void TYORLImage::SetFloaterDstTop(int Value) {
  SetFloaterDstRect(FloaterDstLeft(), Value, FloaterDstWidth(), FloaterDstHeight());
}
void TYORLImage::SetFloaterDstWidth(int Value) {
  ResizeFloater(RECT{floater_dst_.left, floater_dst_.top, floater_dst_.left + Value, floater_dst_.bottom});
}
void TYORLImage::SetFloaterDstHeight(int Value) {
  ResizeFloater(RECT{floater_dst_.left, floater_dst_.top, floater_dst_.right, floater_dst_.top + Value});
}

int TYORLImage::SetFloaterDstClipRect(int Left, int Top, int Width, int Height) {
  ReclipFloater(RECT{Left, Top, Left + Width, Top + Height});
  return 1;
}

void TYORLImage::SetFloaterDstClipLeft(int Value) {
  SetFloaterDstClipRect(Value, FloaterDstClipTop(), FloaterDstClipWidth(), FloaterDstClipHeight());
}
void TYORLImage::SetFloaterDstClipTop(int Value) {
  SetFloaterDstClipRect(FloaterDstClipLeft(), Value, FloaterDstClipWidth(), FloaterDstClipHeight());
}
// The left edge stays and the right one moves, so a width of 0 gives an empty clip and hides the
// floater without changing its visible flag.
void TYORLImage::SetFloaterDstClipWidth(int Value) {
  ReclipFloater(RECT{floater_clip_.left, floater_clip_.top, floater_clip_.left + Value, floater_clip_.bottom});
}
void TYORLImage::SetFloaterDstClipHeight(int Value) {
  ReclipFloater(RECT{floater_clip_.left, floater_clip_.top, floater_clip_.right, floater_clip_.top + Value});
}

int TYORLImage::FloaterWidth() { return IsAllocated(&floater_) ? BITMAPWIDTH(&floater_) : 0; }
int TYORLImage::FloaterHeight() { return IsAllocated(&floater_) ? BITMAPHEIGHT(&floater_) : 0; }

// The region is in the floater's own unscaled coordinates. The handle is made for this call and
// not kept here, so deleting it is up to the caller.
HRGN TYORLImage::GetFloaterHandle() {
  if (!IsAllocated(&floater_)) return nullptr;
  RGNXFORM own{0, 1, 1, 1, 1, 0, 0};
  HRGN h = nullptr;
  if (Y_GetBitmapRgnHandle(&floater_, &own, &h) != 1) return nullptr;
  return h;
}

// Tests the point against the visible rectangle first and then against the floater's shape, scaled
// back to image pixels.
bool TYORLImage::IsPtInFloater(int X, int Y) {
  if (!IsAllocated(&floater_) || !floater_visible_) return false;
  RECT in;
  const POINT p{X, Y};
  if (!IntersectRect(&in, &floater_dst_, &floater_clip_) || !PtInRect(&in, p)) return false;
  const int dw = FloaterDstWidth(), dh = FloaterDstHeight();
  if (dw <= 0 || dh <= 0) return false;
  // For an image 100 wide shown 200 wide from 50, X 130 gives 100 * 80 / 200 = 40. PtInRect leaves
  // out the right and bottom edges, so the result stays below the image's width.
  int x = static_cast<int>(static_cast<long long>(BITMAPWIDTH(&floater_)) * (X - floater_dst_.left) / dw);
  int y = static_cast<int>(static_cast<long long>(BITMAPHEIGHT(&floater_)) * (Y - floater_dst_.top) / dh);
  if (Y_PointToBitmap(&floater_, 0, &x, &y) != 1) return false;
  // The row goes before the column in this call.
  return Y_IsPtInBitmapRgn(&floater_, y, x) == 1;
}

}  // namespace yorlvcl
