// The annotation control: the layer of annotations over the image control's
// picture, its alignment with the view, its file and its methods.
#include "Annctrl.h"

#include "Antbctrl.h"

#include <yx/vcl/design.h>
#include <yx/vcl/typinfo.h>
#include <yx/yxdisplay.h>
#include <yx/yxfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace yorlvcl {

using namespace vcl;

// Ties one annotation layer to the picture an image control shows. A new bitmap or an annotation
// load drops the old layer and builds another: a container that holds the objects and an
// automation object through which the user draws in it. ProcessSize is the common step that turns
// the view's geometry into the container's offset and scale, so that AfterPaint can draw the
// objects over the picture. Notifications from the engine come back through WndProc to AnnEvent.
// Methods such as Copy and Undo first check that the layer exists, then pass the engine's status
// through SetBitmapError, where 1 means success.
VCL_IMPLEMENT_CLASS(TAnnControl, {EventProp<&TAnnControl::OnAnnDrawn>("OnAnnDrawn")})
VCL_IMPLEMENT_CLASS(TAnnToolBar, {EventProp<&TAnnToolBar::OnTBShow>("OnTBShow"),
                                  EventProp<&TAnnToolBar::OnTBClose>("OnTBClose"),
                                  EventProp<&TAnnToolBar::OnTBChecked>("OnTBChecked")})

static TClassRegistration g_control{&TAnnControl::StaticClass};
static TClassRegistration g_toolbar{&TAnnToolBar::StaticClass};

// Design-time registration: both components go on the same palette page.
void Register() { RegisterComponents("Yorvex", {TAnnControl::StaticClass(), TAnnToolBar::StaticClass()}); }

namespace {

// The TIFF tag GetAnnFile probes to learn whether an image file carries its annotations itself.
constexpr uint32_t kAnnTag = 32932;
// SetTool takes its argument modulo this count, so valid tool numbers run from 0 to 48.
constexpr uint32_t kToolCount = 49;
// Used twice: as the id of the Flip menu item and as the WParam by which AnnEvent recognises the
// choice. It must therefore differ from every ANN_EVENT_ value in that switch.
constexpr uint32_t kFlipCommand = 256;
// one size message at a time in the whole unit
bool g_sizing = false;

// Bit 0 of uFlags marks a bitmap that holds image data; a null pointer counts as not allocated.
bool Allocated(struct_YORL_Bitmap *b) { return b && (b->uFlags & 1); }

}  // namespace

TAnnControl::TAnnControl(TComponent *AOwner) : TYORLImage(AOwner) {}

TAnnControl::~TAnnControl() { FreeData(); }

// Any Value but 1 is a failure. The code is stored before the throw, so LastError still gives it
// to whoever catches the EYorlAnnError.
int TAnnControl::SetBitmapError(const std::string &Name, int Value) {
  // LastError through the image control, its own switch held off
  const bool errors = EnableMethodErrors();
  // With its switch on, the inherited method could raise its own exception first. Holding it off
  // leaves AnnMethodErrors to decide alone whether an annotation error throws.
  SetEnableMethodErrors(false);
  TYORLImage::SetBitmapError(Name, Value);
  SetEnableMethodErrors(errors);
  if (Value != 1 && AnnMethodErrors)
    throw EYorlAnnError::CreateFmt("%s \nError code: %d\n%s: %s ", {TComponent::Name(), Value, Name, GetErrorStr(Value)});
  return Value;
}

// Reports a call that found no layer: -2 when the caller needs an image and there is none,
// otherwise -16. With AnnMethodErrors on this throws, so code after a call to Missing may not run.
int TAnnControl::Missing(const char *Name, bool NeedsImage) {
  return SetBitmapError(Name, NeedsImage && !ImagePresent() ? -2 : -16);
}

// Drops the whole layer, unsaved objects included. Calling it without a layer does nothing, and
// the null pointer it leaves is what the other methods test.
void TAnnControl::FreeData() {
  if (!AnnData) return;
  // The automation refers to the container, so it is deactivated and destroyed first, without the
  // recurse flag; the container then goes together with its objects.
  if (AnnData->Auto) {
    Y_AnnSetActiveState(AnnData->Auto, 0);
    Y_AnnDestroy(AnnData->Auto, 0);
  }
  if (AnnData->Cont) Y_AnnDestroy(AnnData->Cont, ANN_FLAG_RECURSE | ANN_FLAG_NOINVALIDATE);
  std::free(AnnData);
  AnnData = nullptr;
}

// Zeroed memory means null handles and zero scroll positions, so a fresh TAnnData is valid before
// any engine object exists. FreeData releases it with free.
TAnnData *TAnnControl::NewData() {
  auto *d = static_cast<TAnnData *>(std::calloc(1, sizeof(TAnnData)));
  if (!d) throw EInvalidOperation("Not Enough Memeory");
  return d;
}

// Steps 5 to 7 of a new layer: the container (made when there is none), its
// user mode, the automation object, the resolutions, undo and options.
void TAnnControl::SetUpLayer(bool Create) {
  struct_YORL_Bitmap *b = GetBitmap();
  // The picture's own size serves as a start; ProcessSize, called further down, replaces it with
  // the place in the window.
  AnnData->Container = RECT{0, 0, b->nWidth, b->nHeight};
  if (Create) {
    // The container is measured in bitmap pixels. Zoom and scrolling enter through its scale and
    // offset, so the objects keep their image coordinates.
    const ANNRECT r{0, 0, static_cast<double>(b->nWidth), static_cast<double>(b->nHeight)};
    Y_AnnCreateContainer(Handle(), &r, 1, &AnnData->Cont);
  } else {
    // A container read from a file has no window of this control yet, so it is attached here.
    Y_AnnSetWnd(AnnData->Cont, Handle());
  }
  if (AnnData->Cont) Y_AnnSetUserMode(AnnData->Cont, static_cast<uint32_t>(UserMode));
  // A failed creation leaves Auto null: the objects can still be shown, while methods that need
  // the automation, such as Undo and SetTool, report the missing layer.
  if (Y_AnnCreate(ANN_OBJECT_AUTOMATION, &AnnData->Auto) == 1 && AnnData->Auto) {
    Y_AnnSetAutoContainer(AnnData->Auto, AnnData->Cont);
    Y_AnnSetActiveState(AnnData->Auto, 1);
  }
  HDC screen = GetDC(nullptr);
  // Without a screen DC the usual 96 dots per inch are assumed.
  const int px = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96, py = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  if (AnnData->Auto) {
    Y_AnnSetDpiX(AnnData->Auto, px, ANN_FLAG_NOINVALIDATE);
    Y_AnnSetDpiY(AnnData->Auto, py, ANN_FLAG_NOINVALIDATE);
    Y_AnnSetUndoDepth(AnnData->Auto, 10);
    Y_AnnSetBitmapDpiX(AnnData->Auto, b->nXResolution, ANN_FLAG_NOINVALIDATE);
    Y_AnnSetBitmapDpiY(AnnData->Auto, b->nYResolution, ANN_FLAG_NOINVALIDATE);
  }
  if (AnnData->Cont) {
    // The recurse flag carries the bitmap's resolution to the objects already inside, which
    // matters for a loaded container.
    Y_AnnSetBitmapDpiX(AnnData->Cont, b->nXResolution, ANN_FLAG_RECURSE | ANN_FLAG_NOINVALIDATE);
    Y_AnnSetBitmapDpiY(AnnData->Cont, b->nYResolution, ANN_FLAG_RECURSE | ANN_FLAG_NOINVALIDATE);
  }
  if (AnnData->Auto) Y_AnnSetAutoOptions(AnnData->Auto, 1);
  // Runs once Cont is set, because ProcessSize gives offset and scale to an existing container
  // only.
  ProcessSize(Handle(), 0, DstWidth(), DstHeight());
  Invalidate();
}

// Starts an empty layer for the new bitmap; the old annotations are gone even if the picture
// merely changed. With no image data or no window yet, the control stays without a layer.
void TAnnControl::BitmapChanged() {
  TYORLImage::BitmapChanged();
  FreeData();
  if (!Allocated(GetBitmap()) || !HandleAllocated()) return;
  AnnData = NewData();
  // Cont is still null here, so this call fills in just the view and scroll numbers.
  ProcessSize(Handle(), 0, GetBitmap()->nWidth, GetBitmap()->nHeight);
  SetUpLayer(true);
}

// An operation on the pixels ends here too, so it also replaces the layer with an empty one.
void TAnnControl::OnEndChange(struct_YORL_Bitmap *ABitmap) {
  TYORLImage::OnEndChange(ABitmap);
  BitmapChanged();
}

void TAnnControl::UpdateViewState() {
  TYORLImage::UpdateViewState();
  if (AnnData && HandleAllocated()) ProcessSize(Handle(), 0, DstWidth(), DstHeight());
}

// Recomputes scroll ranges, container rectangle, offset and scale. Width and Height are merely
// recorded; the picture's size comes from DstWidth and DstHeight. A nested call returns at once
// through g_sizing, and a minimised window keeps its old geometry.
void TAnnControl::ProcessSize(HWND Window, int SizeType, int Width, int Height) {
  if (g_sizing || !AnnData || !Allocated(GetBitmap()) || SizeType == SIZE_MINIMIZED) return;
  g_sizing = true;
  struct_YORL_Bitmap *b = GetBitmap();
  AnnData->ViewWidth = Width;
  AnnData->ViewHeight = Height;
  RECT client;
  GetClientRect(Window, &client);
  int vw = client.right, vh = client.bottom;
  const LONG_PTR style = GetWindowLongPtrA(Window, GWL_STYLE);
  // A visible bar has already been taken off the client area, so it is added back; the code below
  // then subtracts the bars the picture needs.
  if (style & WS_VSCROLL) vw += GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXBORDER);
  if (style & WS_HSCROLL) vh += GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYBORDER);
  const int iw = DstWidth(), ih = DstHeight();
  // One bar takes room and can force the other. With a 300x250 view, a 400x240 picture and bars of
  // 17, the horizontal bar cuts the height to 233; 240 no longer fits, so the width drops to 283.
  // The ranges become 117 and 7.
  if (iw > vw) {
    vh -= GetSystemMetrics(SM_CYHSCROLL);
    if (ih > vh) vw -= GetSystemMetrics(SM_CXVSCROLL);
  } else if (ih > vh) {
    vw -= GetSystemMetrics(SM_CXVSCROLL);
    if (iw > vw) vh -= GetSystemMetrics(SM_CYHSCROLL);
  }
  AnnData->HPage = std::max(1, vw / 10);
  AnnData->VPage = std::max(1, vh / 10);
  AnnData->HScrollMax = std::max(0, iw - vw);
  AnnData->VScrollMax = std::max(0, ih - vh);
  // A smaller picture or a larger window shrinks the range, so an old position is pulled back into
  // it.
  AnnData->HScrollPos = std::clamp(AnnData->HScrollPos, 0, AnnData->HScrollMax);
  AnnData->VScrollPos = std::clamp(AnnData->VScrollPos, 0, AnnData->VScrollMax);
  const int fw = FrameWidth();
  // The picture's rectangle in the window, moved inward by the frame, so that objects line up with
  // pixels and not with the border.
  AnnData->Container = RECT{DstLeft() + fw, DstTop() + fw, DstLeft() + fw + iw, DstTop() + fw + ih};
  if (AnnData->Cont) {
    Y_AnnSetOffsetX(AnnData->Cont, AnnData->Container.left, ANN_FLAG_NOINVALIDATE);
    Y_AnnSetOffsetY(AnnData->Cont, AnnData->Container.top, ANN_FLAG_NOINVALIDATE);
    // Drawn size over bitmap size: a picture 160 wide shown 320 wide gives 2.0. An empty dimension
    // gives 1.0 and avoids the division by zero.
    Y_AnnSetScalarX(AnnData->Cont, b->nWidth ? static_cast<double>(iw) / BITMAPWIDTH(b) : 1.0, ANN_FLAG_NOINVALIDATE);
    Y_AnnSetScalarY(AnnData->Cont, b->nHeight ? static_cast<double>(ih) / BITMAPHEIGHT(b) : 1.0,
                    ANN_FLAG_NOINVALIDATE);
  }
  g_sizing = false;
}

void TAnnControl::AfterPaint(HDC DC) {
  TYORLImage::AfterPaint(DC);
  if (!DC || !AnnData || !AnnData->Cont || !Allocated(GetBitmap())) return;
  RECT bounds;
  // Takes the objects' bounding rectangle out of the update region, since they are drawn just
  // below. ValidateRgn does not take over the region, so it is deleted here.
  if (Y_AnnGetBoundingRect(AnnData->Cont, &bounds) == 1) {
    HRGN r = CreateRectRgnIndirect(&bounds);
    ValidateRgn(Handle(), r);
    DeleteObject(reinterpret_cast<HGDIOBJ>(r));
  }
  // Drawing is limited to the part of the picture that was painted.
  const RECT clip = PaintedDstRect();
  Y_AnnDraw(DC, &clip, AnnData->Cont);
}

// ---- loading ----

bool TAnnControl::ISTIF(int Format) {
  // Formats whose annotations are sought in the image file itself; GetAnnFile returns the image's
  // own name for them.
  switch (Format) {
    case 3: case 11: case 17: case 22: case 24: case 25: case 27: case 28: case 29:
    case 85: case 86: case 87: case 88: case 93: case 94: case 95: return true;
    default: return false;
  }
}

// Puts in AnnFile the name to read annotations from. A negative Format means unknown, and then the
// tag found in the file decides. The page number in AnnLoadOptions is borrowed for the probe and
// put back.
void TAnnControl::GetAnnFile(const char *FileName, uint32_t Page, std::string &AnnFile, int Format) {
  const int32_t saved = AnnLoadOptions.PageNumber;
  AnnLoadOptions.PageNumber = static_cast<int32_t>(Page);
  uint16_t type = 0;
  uint32_t count = 0;
  const int tag = Y_ReadFileTag(FileName, kAnnTag, &type, &count, nullptr, &AnnLoadOptions);
  AnnLoadOptions.PageNumber = saved;
  const std::string name(FileName ? FileName : "");
  if ((Format < 0 && tag > 0) || ISTIF(Format)) {
    AnnFile = name;
    return;
  }
  // A dot before the last slash belongs to a directory: "/x.y/scan" becomes "/x.y/scan.ann", while
  // "/x/scan.bmp" becomes "/x/scan.ann".
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of('/');
  AnnFile = (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name : name.substr(0, dot)) +
            ".ann";
}

// Loads the image and then the annotations that go with it; B is the page for both. Once the image
// is in, the result is 1 whether or not annotations were found.
int TAnnControl::Load(const std::string &FileName, int A, int B, int C) {
  const int status = TYORLImage::Load(FileName, A, B, C);
  if (status != 1) return status;
  if (!Allocated(GetBitmap())) return status;
  Y_GetDefaultLoadFileOption(&AnnLoadOptions);
  AnnLoadOptions.PageNumber = B;
  std::string ann;
  GetAnnFile(FileName.c_str(), static_cast<uint32_t>(B), ann, -1);
  const bool errors = AnnMethodErrors;
  // Many images have no annotations, so a failed AnnLoad must not throw here.
  AnnMethodErrors = false;
  AnnLoad(ann.c_str(), B);
  AnnMethodErrors = errors;
  const bool menu = MenuEnable;
  // The menu is off while the right button message is sent, so none opens during a load; the
  // caller's setting returns afterwards.
  MenuEnable = false;
  if (AnnData && AnnData->Auto) Y_AnnSetAutoMenuEnable(AnnData->Auto, FALSE);
  SendMessageA(Handle(), WM_RBUTTONDOWN, 0, 0);
  if (AnnData && AnnData->Auto) Y_AnnSetAutoMenuEnable(AnnData->Auto, menu);
  MenuEnable = menu;
  // The automation object is new after the load and has to be given the kept DrawEnable again.
  if (AnnData && AnnData->Auto) SetDrawEnable(DrawEnable);
  return 1;
}

// Replaces the layer with the one in the file. Object tags restart, so the next numbered object
// gets 1. The engine's status is returned directly, without SetBitmapError.
int TAnnControl::AnnLoad(const char *FileName, int Page) {
  ObjectTag = 0;
  if (!Allocated(GetBitmap())) return SetBitmapError("AnnLoad", -2);
  if (AnnData && (AnnData->Cont || AnnData->Auto)) FreeData();
  if (!AnnData) AnnData = NewData();
  ProcessSize(Handle(), 0, GetBitmap()->nWidth, GetBitmap()->nHeight);
  _LOADFILEOPTION options;
  SetUpLoad(&options, Page);
  ANNHANDLE loaded = nullptr;
  const int status = Y_AnnLoad(FileName, &loaded, &options);
  if (status == 1 && loaded) {
    // The control owns the loaded container from here on, and FreeData destroys it.
    AnnData->Cont = loaded;
    SetUpLayer(false);
  } else {
    // Nothing could be read: an empty container is made, so the user can still annotate the image.
    SetUpLayer(true);
  }
  return status;
}

// ---- the methods ----

int TAnnControl::AnnSave(const char *FileName, uint32_t Format, bool Selected) {
  if (!AnnData || !AnnData->Cont) return Missing("AnnSave", false);
  return SetBitmapError("AnnSave", Y_AnnSave(FileName, AnnData->Cont, Format, Selected));
}

int TAnnControl::AnnSaveTag(uint32_t Format, bool Selected) {
  if (!AnnData || !AnnData->Cont) return Missing("AnnSaveTag", false);
  return SetBitmapError("AnnSaveTag", Y_AnnSaveTag(AnnData->Cont, Format, Selected));
}

int TAnnControl::Copy(uint32_t Format, bool EmptyFirst) {
  if (!AnnData || !AnnData->Cont) return Missing("Copy", false);
  return SetBitmapError("Copy", Y_AnnCopyToClipboard(AnnData->Cont, Format, 1, EmptyFirst, 0));
}

int TAnnControl::Cut(uint32_t Format, bool EmptyFirst) {
  if (!AnnData || !AnnData->Cont) return Missing("Cut", false);
  return SetBitmapError("Cut", Y_AnnCutToClipboard(AnnData->Cont, Format, 1, EmptyFirst, 0));
}

int TAnnControl::Paste() {
  if (!AnnData || !AnnData->Cont) return Missing("Paste", false);
  int ready = 0;
  int status = Y_AnnClipboardReady(&ready);
  // If the clipboard holds no annotations, nothing is inserted and the status of the readiness
  // query is reported.
  if (status == 1 && ready) {
    ANNHANDLE pasted = nullptr;
    status = Y_AnnCopyFromClipboard(Handle(), &pasted);
    if (status == 1 && pasted) {
      // The old selection is cleared before the insert; done afterwards, the recursive call would
      // also deselect the pasted objects. The user ends up with just those selected.
      Y_AnnSetSelected(AnnData->Cont, FALSE, ANN_FLAG_SELECTED | ANN_FLAG_RECURSE);
      Y_AnnSetSelected(pasted, TRUE, ANN_FLAG_RECURSE);
      Y_AnnSetWnd(pasted, Handle());
      status = Y_AnnInsert(AnnData->Cont, pasted, 1);
      Invalidate();
    }
  }
  return SetBitmapError("Paste", status);
}

int TAnnControl::Undo() {
  if (!AnnData || !AnnData->Auto) return Missing("Undo", true);
  const int status = SetBitmapError("Undo", Y_AnnUndo(AnnData->Auto));
  Invalidate();
  return status;
}

// The second argument is ignored; the engine gets fixed flags, as in Unlock and ShowLockedIcon.
int TAnnControl::Lock(const char *Key, uint32_t) {
  if (!AnnData || !AnnData->Cont) return Missing("Lock", false);
  return SetBitmapError("Lock", Y_AnnLock(AnnData->Cont, Key, 9));
}

int TAnnControl::Unlock(const char *Key, uint32_t) {
  if (!AnnData || !AnnData->Cont) return Missing("UnLock", false);
  return SetBitmapError("UnLock", Y_AnnUnlock(AnnData->Cont, Key, 8));
}

int TAnnControl::ShowLockedIcon(bool Show, uint32_t) {
  if (!AnnData || !AnnData->Cont) return Missing("ShowLockedIcon", false);
  return SetBitmapError("ShowLockedIcon", Y_AnnShowLockedIcon(AnnData->Cont, Show, 8));
}

// Draws the annotations into the bitmap's own pixels. BitmapChanged is not called here, so the
// layer is not rebuilt.
int TAnnControl::Realize(bool RedactOnly) {
  if (!AnnData || !AnnData->Cont || !Allocated(GetBitmap())) return Missing("Realize", true);
  return SetBitmapError("Realize", Y_AnnRealize(GetBitmap(), nullptr, AnnData->Cont, RedactOnly));
}

int TAnnControl::Unrealize(bool SelectedOnly) {
  if (!AnnData || !AnnData->Cont || !Allocated(GetBitmap())) return Missing("UnRealize", true);
  return SetBitmapError("UnRealize", Y_AnnUnrealize(GetBitmap(), nullptr, AnnData->Cont, SelectedOnly));
}

// Returns Value in either case. DrawEnable changes only when there is an automation object to
// receive it.
bool TAnnControl::SetDrawEnable(bool Value) {
  if (!AnnData || !AnnData->Auto) {
    Missing("SetDrawEnable", false);
    return Value;
  }
  Y_AnnSetAutoDrawEnable(AnnData->Auto, Value);
  DrawEnable = Value;
  return Value;
}

bool TAnnControl::SetMenuEnable(bool Value) {
  if (!AnnData || !AnnData->Auto) {
    Missing("SetMenuEnable", false);
    return Value;
  }
  Y_AnnSetAutoMenuEnable(AnnData->Auto, Value);
  MenuEnable = Value;
  return Value;
}

int TAnnControl::SetTool(uint32_t Value) {
  if (!AnnData || !AnnData->Auto) return Missing("SetTool", true);
  // Numbers beyond the last tool wrap round: 50 % 49 selects tool 1.
  Tool = Value % kToolCount;
  return SetBitmapError("SetTool", Y_AnnSetTool(AnnData->Auto, Tool));
}

int TAnnControl::SetUserMode(int Mode) {
  if (!AnnData || !AnnData->Cont) return Missing("UserMode", false);
  return SetBitmapError("UserMode", Y_AnnSetUserMode(AnnData->Cont, static_cast<uint32_t>(Mode)));
}

int TAnnControl::Print(int DC, RECT Rect) {
  if (!Allocated(GetBitmap())) return SetBitmapError("Print", -2);
  if (!AnnData || !AnnData->Cont) return Missing("Print", true);
  HCURSOR old = ::SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // The engine wants left, top, width and height. The DC it returns is used for the annotations,
  // over the same rectangle, so they land on the printed picture.
  HDC printer = Y_PrintBitmapExt(reinterpret_cast<HDC>(static_cast<intptr_t>(DC)), GetBitmap(), Rect.left, Rect.top,
                                 Rect.right - Rect.left, Rect.bottom - Rect.top, 0);
  const int status = Y_AnnPrint(printer, &Rect, AnnData->Cont);
  ::SetCursor(old);
  return SetBitmapError("Print", status);
}

// Asks for the container's first object, so it tells whether there is anything in the layer, not
// whether something is selected.
bool TAnnControl::CanCopy() {
  ANNHANDLE first = nullptr;
  return ImagePresent() && AnnData && AnnData->Cont && Y_AnnGetItem(AnnData->Cont, &first) == 1 && first;
}

bool TAnnControl::CanCut() { return CanCopy(); }

bool TAnnControl::CanPaste() {
  int ready = 0;
  return ImagePresent() && AnnData && AnnData->Auto && Y_AnnClipboardReady(&ready) == 1 && ready;
}

// Undo is possible while the automation holds at least one used step; SetUpLayer sets the depth to
// 10.
bool TAnnControl::CanUndo() {
  uint32_t used = 0, depth = 0;
  return ImagePresent() && AnnData && AnnData->Auto && Y_AnnGetUndoDepth(AnnData->Auto, &used, &depth) == 1 &&
         used != 0;
}

// ---- mouse and messages ----

// The automation draws; nothing of the image control's marking runs here.
void TAnnControl::MouseDown(TMouseButton, TShiftState, int, int) {}
void TAnnControl::MouseMove(TShiftState, int, int) {}
void TAnnControl::MouseUp(TMouseButton Button, TShiftState, int, int) {
  if (Button == mbLeft && Tool == 0) Invalidate();
}

// Adjusts the position while Shift is down; flag 4 is MK_SHIFT. It needs AnnData and a start
// point, which AnnEvent ensures. Setting bChanged tells the engine that the position was altered.
void TAnnControl::Constrain(ANNMOUSEPOS *p) {
  if (!(p->uKeyFlags & 4)) return;
  const int dx = p->x - AnnData->StartX, dy = p->y - AnnData->StartY;
  // These tools are held to the longer axis: from the start, a move of 30 across and -12 down
  // keeps y at StartY. Equal distances give a vertical line.
  if (Tool == 1 || Tool == 6) {
    if (std::abs(dx) > std::abs(dy)) p->y = AnnData->StartY;
    else p->x = AnnData->StartX;
    p->bChanged = 1;
  } else if (Tool == 2 || Tool == 3) {
    // These are held to a square whose side is the longer distance, with each direction kept: a
    // move of (-15, 25) becomes (-25, 25).
    const int len = std::max(std::abs(dx), std::abs(dy));
    p->x = AnnData->StartX + (dx < 0 ? -len : len);
    p->y = AnnData->StartY + (dy < 0 ? -len : len);
    p->bChanged = 1;
  }
}

void TAnnControl::AnnEvent(TMessage &m) {
  m.Result = 0;
  if (!AnnData) return;
  switch (m.WParam) {
    case ANN_EVENT_INSERT: {
      auto obj = reinterpret_cast<ANNHANDLE>(m.LParam);
      uint32_t kind = 0;
      // Buttons and hotspots get rising numbers as tags, so that they can be told apart; other
      // objects keep theirs.
      if (obj && Y_AnnGetType(obj, &kind) == 1 &&
          (kind == ANN_OBJECT_BUTTON || kind == ANN_OBJECT_HOTSPOT || kind == ANN_OBJECT_FREEHANDHOTSPOT))
        Y_AnnSetTag(obj, ++ObjectTag, 0);
      break;
    }
    case ANN_EVENT_AUTOENDSET: OnAnnDrawn(this); break;
    case ANN_EVENT_LBUTTONDOWN:
      // The press fixes the point Constrain measures from; moves are adjusted only while Tracking
      // is set.
      if (auto *p = reinterpret_cast<ANNMOUSEPOS *>(m.LParam)) {
        AnnData->Tracking = true;
        AnnData->StartX = p->x;
        AnnData->StartY = p->y;
      }
      break;
    case ANN_EVENT_MOUSEMOVE:
    case ANN_EVENT_LBUTTONUP:
      // The release is constrained as well before tracking ends; otherwise the last point would
      // undo the square or straight line.
      if (auto *p = reinterpret_cast<ANNMOUSEPOS *>(m.LParam); p && AnnData->Tracking) Constrain(p);
      if (m.WParam == ANN_EVENT_LBUTTONUP) AnnData->Tracking = false;
      break;
    case ANN_EVENT_MENU: {
      uint32_t selected = 0;
      // The Flip item is added only when something is selected.
      if (AnnData->Cont && Y_AnnGetSelectCount(AnnData->Cont, &selected) == 1 && selected) {
        HMENU menu = reinterpret_cast<HMENU>(m.LParam);
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, kFlipCommand, "&Flip");
      }
      break;
    }
    case kFlipCommand: {
      auto obj = reinterpret_cast<ANNHANDLE>(m.LParam);
      // From the automation's menu the selected objects are flipped; from a single object's menu,
      // that object alone.
      if (obj == AnnData->Auto) Y_AnnFlip(AnnData->Cont, nullptr, ANN_FLAG_SELECTED | ANN_FLAG_RECURSE);
      else if (obj) Y_AnnFlip(obj, nullptr, 0);
      break;
    }
    default: break;
  }
}

// Moves the container against the scroll direction, so that the objects follow the picture.
void TAnnControl::AnnScroll(bool Vertical, TMessage &m) {
  if (!AnnData || !AnnData->Cont) return;
  AnnData->Scrolling = true;
  const int pos = Vertical ? VScrollPos() : HScrollPos();
  const int max = Vertical ? VScrollMax() : HScrollMax();
  const int line = Vertical ? VScrollLine() : HScrollLine();
  const int page = Vertical ? ViewHeight() : ViewWidth();
  int delta = 0;
  switch (LOWORD(m.WParam)) {
    case SB_LINEUP: delta = -line; break;
    case SB_LINEDOWN: delta = line; break;
    // A page step leaves one line of overlap: a page of 300 with a line of 10 moves 290. In a very
    // small view it still moves a full line.
    case SB_PAGEUP: delta = -std::max(line, page - line); break;
    case SB_PAGEDOWN: delta = std::max(line, page - line); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: delta = static_cast<short>(HIWORD(m.WParam)) - pos; break;
    case SB_TOP: delta = -pos; break;
    case SB_BOTTOM: delta = max - pos; break;
    default: break;
  }
  // Keeps the new position between 0 and max. At 90 of 117, a step of 290 is cut to 27.
  delta = std::clamp(delta, -pos, max - pos);
  if (delta != 0) {
    if (Vertical) {
      AnnData->VScrollPos = pos + delta;
      OffsetRect(&AnnData->Container, 0, -delta);
      Y_AnnSetOffsetY(AnnData->Cont, AnnData->Container.top, ANN_FLAG_NOINVALIDATE);
    } else {
      AnnData->HScrollPos = pos + delta;
      OffsetRect(&AnnData->Container, -delta, 0);
      Y_AnnSetOffsetX(AnnData->Cont, AnnData->Container.left, ANN_FLAG_NOINVALIDATE);
    }
  }
  AnnData->Scrolling = false;
}

void TAnnControl::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_ANNEVENT: AnnEvent(m); return;
    // Reports the background as erased, so Windows does not clear it before each paint and cause
    // flicker.
    case WM_ERASEBKGND: m.Result = 1; return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      AnnScroll(m.Msg == WM_VSCROLL, m);
      TYORLImage::WndProc(m);
      return;
    case WM_SIZE:
      // The image control handles the new size first, because ProcessSize then reads the picture's
      // placement from it.
      TYORLImage::WndProc(m);
      if (AnnData) ProcessSize(Handle(), static_cast<int>(m.WParam), LOWORD(m.LParam), HIWORD(m.LParam));
      return;
    default: break;
  }
  TYORLImage::WndProc(m);
}

}  // namespace yorlvcl
