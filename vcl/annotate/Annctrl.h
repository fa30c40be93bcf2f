/* The annotation control: an image control that carries one annotation
 * container and one automation object per image, kept aligned with the
 * view and drawn after every paint; and its floating tool bar component. */
#pragma once

#include <Yorlvcl.h>

#include <yx/yxannotate.h>

#include <string>

namespace yorlvcl {

// Declares an image control with an annotation layer and the exception its methods raise. The
// layer's state sits in a TAnnData, which is replaced along with the image, while settings such as
// UserMode and DrawEnable live in the control and outlast it. Callers load an image first; before
// that there is no layer, and the annotation methods report an error.
YXVCL_EXCEPTION(EYorlAnnError, Exception)

inline constexpr char kAnnDrawnEventName[] = "TAnnDrawnEvent";
using TAnnDrawnEvent = vcl::TNamedEvent<void(TObject *), kAnnDrawnEventName>;

/* What the control keeps of its annotation layer. */
struct TAnnData {
  // The struct is made by calloc and released by free, so its members must stay plain data for
  // which all zeros is a valid start.
  int ViewWidth, ViewHeight;
  int HScrollPos, VScrollPos, HScrollMax, VScrollMax, HPage, VPage;
  // The picture's rectangle in window coordinates; its left and top are the container's offset.
  RECT Container;
  // Both handles belong to the control and are destroyed in FreeData. Either can be null if its
  // creation failed.
  ANNHANDLE Cont, Auto;
  bool Scrolling;
  ANNHANDLE Composite[2];
  bool Defining;
  // Set from left button press to release; StartX and StartY have meaning only in between.
  bool Tracking;
  int StartX, StartY;
};

class YXVCL_API TAnnControl : public TYORLImage {
  VCL_CLASS(TAnnControl, TYORLImage)
  explicit TAnnControl(TComponent *AOwner);
  ~TAnnControl() override;

  void AfterPaint(HDC DC) override;
  void BitmapChanged() override;
  void OnEndChange(struct_YORL_Bitmap *ABitmap) override;
  void UpdateViewState() override;
  int Load(const std::string &FileName, int A, int B, int C) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void WndProc(vcl::TMessage &Message) override;

  int AnnLoad(const char *FileName, int Page);
  int AnnSave(const char *FileName, uint32_t Format, bool Selected);
  int AnnSaveTag(uint32_t Format, bool Selected);
  int Copy(uint32_t Format, bool EmptyFirst);
  int Cut(uint32_t Format, bool EmptyFirst);
  int Paste();
  int Undo();
  int Lock(const char *Key, uint32_t Unused);
  int Unlock(const char *Key, uint32_t Unused);
  int ShowLockedIcon(bool Show, uint32_t Unused);
  int Realize(bool RedactOnly);
  int Unrealize(bool SelectedOnly);
  bool SetDrawEnable(bool Value);
  bool SetMenuEnable(bool Value);
  int SetTool(uint32_t Value);
  int SetUserMode(int Mode);
  int Print(int DC, RECT Rect);
  bool CanCopy();
  bool CanCut();
  bool CanPaste();
  bool CanUndo();
  void GetAnnFile(const char *FileName, uint32_t Page, std::string &AnnFile, int Format);
  static bool ISTIF(int Format);
  int SetBitmapError(const std::string &Name, int Value);
  void ProcessSize(HWND Window, int SizeType, int Width, int Height);

  // Null while there is no layer. Any load or image change replaces it, so don't keep the pointer
  // across one.
  TAnnData *AnnData = nullptr;
  int UserMode = 0;
  bool MenuEnable = true, DrawEnable = true;
  // When true, a status other than 1 throws EYorlAnnError; when false, the caller checks the
  // result or LastError.
  bool AnnMethodErrors = true;
  uint32_t Tool = 0;
  // The last number given to a button or hotspot; AnnLoad sets it back to 0.
  uint32_t ObjectTag = 0;
  _LOADFILEOPTION AnnLoadOptions{};
  TAnnDrawnEvent OnAnnDrawn;
  vcl::TNotifyEvent OnCreate, OnDestroy;
  void DoCreate() { OnCreate(this); }
  void DoDestroy() { OnDestroy(this); }

 private:
  void FreeData();
  TAnnData *NewData();
  void SetUpLayer(bool Create);
  int Missing(const char *Name, bool NeedsImage);
  void AnnEvent(vcl::TMessage &m);
  void Constrain(ANNMOUSEPOS *Pos);
  void AnnScroll(bool Vertical, vcl::TMessage &m);
};

YXVCL_API void Register();

}  // namespace yorlvcl
