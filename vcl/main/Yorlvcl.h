/* The image control: a panel that holds one bitmap (a copy of the handle of
 * the current item of its bitmap list) and paints it scaled, scrolled, with
 * paint effects, a background transition and a 3D frame; its operations
 * follow one change protocol and report through one error road. */
#pragma once

#include "YErrCode.h"
#include "Yxvclunt.h"

#include <yx/vcl/controls.h>
#include <yx/vcl/extctrls.h>
#include <yx/vcl/sysutils.h>
#include <yx/vcl/variants.h>
#include <yx/yxcomctl.h>
#include <yx/yxdisplay.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace yxview {
// Declared but not defined here: SetEffectCalls takes a pointer, for which an incomplete type is
// enough. Code that fills or reads the table needs the view core's own header.
struct EffectCalls;
}
namespace vcl {
// These two database types appear below just as pointers, so the header does without the database
// headers. A source file that calls through such a pointer has to include the full definition
// itself.
class TDataSource;
class TFieldDataLink;
}

namespace yorlvcl {

using vcl::Exception;
using vcl::TColor;
using vcl::TComponent;
using vcl::TObject;

YXVCL_EXCEPTION(EYorlImageError, Exception)
YXVCL_EXCEPTION(EInvalidFieldType, Exception)

enum TYORLControlState : uint32_t { ycsCreating = 1, ycsDestroying = 2, ycsLoading = 4, ycsInProcess = 8, ycsUpdateView = 16 };
// The values are single bits for a 32-bit word, like the control states above, so both needs can
// be pending at once: yrsNewPalette | yrsNewView is 3. A further value must be the next free bit,
// 4, not 3.
enum TYORLRequiredState : uint32_t { yrsNewPalette = 1, yrsNewView = 2 };
// Bits to be joined for the Flags argument of InvalidateWindowsDC. For example ifAbove | ifChild
// gives 5, and a test for one of them has to mask with & instead of comparing the whole word.
enum TInvalidateFlag : uint32_t { ifAbove = 1, ifBelow = 2, ifChild = 4, ifParent = 8, ifValidate = 16 };

enum TBitonalScaling { btsNormal, btsFavorBlack, btsScaleToGray };
enum TPaintDither { pdOrdered, pdDiffusion };
enum TPaletteType { ppAuto, ppFixed, ppAutoNetscape, ppFixedNetscape };
enum TPaintScaling { psNormal, psResample, psBicubic };
// The values count up from 0 in the written order, and the control starts at smNormal. Stored or
// published numbers depend on that order, so a new mode belongs at the end.
enum TPaintSizeMode { smNormal, smStretch, smFitSides, smFit, smZoom };
enum TTransitionStyle { etsNone, etsGradient, etsPattern };
enum TPatternStyle { epsSolid, epsTransparent, epsHorzLine, epsVertLine, epsDownwarDiag, epsUpwardDiag, epsCross, epsDiagCross };
enum TFrameInnerStyle { fisInset, fisRaised };
enum TFrameOuterStyle { fosInset, fosRaised };
enum TShapeBackStyle { sbsTransparent, sbsOpaque, sbsTranslucent, sbsTiledImage, sbsTranslucentTiledImage, sbsGradient, sbsTranslucentGradient };
enum TShapeBorderStyle { sbrTransparent, sbrSolid, sbrDash, sbrDot, sbrDashDot, sbrDashDotDot };
enum TShapeInnerBandStyle { sibNone, sibInset, sibRaised };
enum TShapeOuterBandStyle { sobNone, sobInset, sobRaised };
// The nine values form a grid with three vertical places for each horizontal one: the value is
// horizontal * 3 + vertical. The centre is 1 * 3 + 1 = 4 and the right bottom corner is 2 * 3 + 2
// = 8. Reordering the names would break that arithmetic.
enum TTextAlign { etaLeftTop, etaLeftVcenter, etaLeftBottom, etaHcenterTop, etaHcenterVcenter, etaHcenterBottom, etaRightTop, etaRightVcenter, etaRightBottom };
// Unscoped enumerators share the namespace, and TTransitionStyle uses the ets prefix too, so a
// name such as etsNone cannot be added here. The last two raised styles stand at 10 and 11, out of
// their group; moving them next to the other raised styles would renumber the values in between.
enum TTextStyle { etsNormal, etsInsetLight, etsInsetExtraLight, etsInsetHeavy, etsInsetExtraHeavy, etsRaisedLight, etsRaisedHeavy, etsDropShadow, etsBlockShadow, etsOutLineBlock, etsRaisedExtraHeavy, etsRaisedExtraLight };
// The names of the effect and drawing types, for the image control's and the
// dialog component's published properties.
extern const vcl::TEnumInfo kTransitionStyleInfo, kPatternStyleInfo, kShapeBackStyleInfo, kShapeBorderStyleInfo,
    kShapeInnerBandStyleInfo, kShapeOuterBandStyleInfo, kTextAlignInfo, kTextStyleInfo;

// An event's name is a template argument, and a string literal cannot be one, so the text lives in
// a named array. The inline keyword gives that array one address in the whole program; without it
// the constant would be local to each source file, and the event type would differ between them.
inline constexpr char kPaintNotificationEventName[] = "TPaintNotificationEvent";
using TPaintNotificationEvent = vcl::TNamedEvent<void(TObject *, uint32_t, uint32_t), kPaintNotificationEventName>;
inline constexpr char kStatusEventName[] = "TStatusEvent";
using TStatusEvent = vcl::TNamedEvent<void(TObject *, int), kStatusEventName>;
inline constexpr char kAnimationEventName[] = "TAnimationEvent";
using TAnimationEvent = vcl::TNamedEvent<void(TObject *, bool), kAnimationEventName>;

// The download callback below holds a pointer to the control and the control holds a pointer to
// the callback, so one of the two types has to be announced before it is defined.
class TYORLImage;

// rsLoading is 0, so a value-initialised state reads as loading, not as complete.
enum TReadyState { rsLoading, rsComplete };
inline constexpr char kReadyStateEventName[] = "TReadyStateEvent";
using TReadyStateEvent = vcl::TNamedEvent<void(TObject *, TReadyState), kReadyStateEventName>;

/* The document clean-up events: each object the library found, before it acts. */
inline constexpr char kDocCleanSmoothEventName[] = "TDocCleanSmoothEvent";
using TDocCleanSmoothEvent = vcl::TNamedEvent<void(TObject *, int, int, int, int, int), kDocCleanSmoothEventName>;
// The region comes last in this signature, whereas the other events that carry one have it
// directly after the sender. LineRemoveCB receives the region first, so the arguments change
// places on the way to the handler.
inline constexpr char kDocCleanLineRemoveEventName[] = "TDocCleanLineRemoveEvent";
using TDocCleanLineRemoveEvent =
    vcl::TNamedEvent<void(TObject *, int, int, int, HRGN), kDocCleanLineRemoveEventName>;
// The five integers after the region match what BorderRemoveCB receives: the border value and the
// four sides of its bounds rectangle. A handler gets plain numbers and needs no RECT pointer.
inline constexpr char kDocCleanBorderRemoveEventName[] = "TDocCleanBorderRemoveEvent";
using TDocCleanBorderRemoveEvent =
    vcl::TNamedEvent<void(TObject *, HRGN, int, int, int, int, int), kDocCleanBorderRemoveEventName>;
inline constexpr char kDocCleanInvertedTextEventName[] = "TDocCleanInvertedTextEvent";
using TDocCleanInvertedTextEvent =
    vcl::TNamedEvent<void(TObject *, HRGN, int, int, int, int, int, int), kDocCleanInvertedTextEventName>;
// The signature is the same as that of the inverted text event, a region and six integers. The
// name argument alone keeps the two as distinct types, so a handler variable of one is not the
// type of the other.
inline constexpr char kDocCleanDotRemoveEventName[] = "TDocCleanDotRemoveEvent";
using TDocCleanDotRemoveEvent =
    vcl::TNamedEvent<void(TObject *, HRGN, int, int, int, int, int, int), kDocCleanDotRemoveEventName>;
// Eight integers follow the region, as many as HolePunchRemoveCB supplies: four bounds, the hole's
// index, the total of holes and the two pixel counts.
inline constexpr char kDocCleanHolePunchRemoveEventName[] = "TDocCleanHolePunchRemoveEvent";
using TDocCleanHolePunchRemoveEvent =
    vcl::TNamedEvent<void(TObject *, HRGN, int, int, int, int, int, int, int, int), kDocCleanHolePunchRemoveEventName>;
enum TRgnMarkingMode { mmNone, mmRectangle, mmRoundRect, mmEllipse, mmFreeHand };
enum TRgnFrameType { ftNone, ftStatic, ftAnimated, ftColor };
inline constexpr char kDropFileEventName[] = "TDropFileEvent";
using TDropFileEvent = vcl::TNamedEvent<void(TObject *, std::string), kDropFileEventName>;
inline constexpr char kPanWinEventName[] = "TPanWinEvent";
using TPanWinEvent = vcl::TNamedEvent<void(TObject *, HWND, int), kPanWinEventName>;
inline constexpr char kZoomInDoneEventName[] = "TZoomInDoneEvent";
using TZoomInDoneEvent = vcl::TNamedEvent<void(TObject *, int, int), kZoomInDoneEventName>;
using TMagGlassEventProc = std::function<void(TObject *, int, int, const void *)>;

/* The bind status callback of a URL download: each block of data goes to
 * the control's feed load. Its life follows its reference count; the
 * control keeps a plain pointer. */
class YXVCL_API TBindStatusCallBack : public IBindStatusCallback {
 public:
  // The control is borrowed, not owned, and no reference in the COM sense is taken on it. The
  // object starts with one reference that belongs to its creator, who gives it back through
  // Release.
  explicit TBindStatusCallBack(TYORLImage *Control) : control_(Control) {}
  // By the COM rule a successful answer hands out an added reference, which the asker releases
  // later. An interface that is not supported has to leave a null pointer in ppv and answer
  // E_NOINTERFACE.
  HRESULT QueryInterface(const IID &iid, void **ppv) override;
  // Answers the new count: the first call on a fresh object turns 1 into 2. The increment is a
  // plain one, not an interlocked one, so the count relies on its calls arriving on one thread.
  ULONG AddRef() override { return ++refs_; }
  // The last Release is where the object ends, since outside code cannot reach the private
  // destructor. After a call that answers 0 the pointer must not be used again.
  ULONG Release() override;
  HRESULT OnStartBinding(DWORD, IBinding *pib) override;
  // E_NOTIMPL leaves the priority to the binding's default, and the output argument is left
  // unwritten.
  HRESULT GetPriority(LONG *) override { return E_NOTIMPL; }
  HRESULT OnLowResource(DWORD) override { return S_OK; }
  HRESULT OnProgress(ULONG ulProgress, ULONG ulProgressMax, ULONG ulStatusCode, LPCOLESTR) override;
  HRESULT OnStopBinding(HRESULT, LPCOLESTR) override;
  HRESULT GetBindInfo(DWORD *grfBINDF, BINDINFO *) override;
  HRESULT OnDataAvailable(DWORD grfBSCF, DWORD dwSize, FORMATETC *, STGMEDIUM *pstgmed) override;
  // Data is taken through OnDataAvailable as a stream of blocks, so a bind that delivers an object
  // finds no support here.
  HRESULT OnObjectAvailable(const IID &, IUnknown *) override { return E_NOTIMPL; }
  // The pointer is handed out without an added reference and is null until a binding has been
  // noted. A caller that keeps it beyond the download needs an AddRef of its own.
  IBinding *Binding() const { return binding_; }
  // Cuts the link for a callback object that may outlive the control, because the system can still
  // hold references to it. From here on control_ is null, so a notification that arrives late has
  // to test it before forwarding anything.
  void Forget() { control_ = nullptr; }

 private:
  // Private, so neither delete from outside nor an object on the stack compiles. That forces the
  // life of the object through the reference count.
  virtual ~TBindStatusCallBack();
  // Starts at 1, not 0: the creator already holds a reference, and a QueryInterface and Release
  // pair during the start of a bind cannot bring the count to zero.
  ULONG refs_ = 1;
  IBinding *binding_ = nullptr;
  IStream *stream_ = nullptr;
  TYORLImage *control_ = nullptr;
};

/* The user data of the load row callbacks. */
struct TLoadCallbackData {
  // The library's callbacks are static functions that get a bare void pointer, so this field is
  // their way back to the control.
  TYORLImage *Control = nullptr;
  // A request of -1 is stored as 4294967295. Comparing PagesDone with it unsigned then keeps the
  // load going for as long as pages come; a signed comparison would see 0 >= -1 and stop before
  // the first page.
  uint32_t Pages = 0;      // requested (compared without sign: -1 is all)
  uint32_t PagesDone = 0;  // completed
};

/* The effect codes and gradient styles the components accept. */
YXVCL_API bool IsValidEffect(int Code);
// Takes a signed number although the control stores its gradient style unsigned, so a value above
// 2147483647 arrives here as negative.
YXVCL_API bool IsValidGradientStyle(int Style);
/* Waits Milliseconds on the tick count; the milliseconds that passed. */
YXVCL_API uint32_t Delay(uint32_t Milliseconds, bool ProcessMessages);

/* The effects library's calls the paint and the drawing make (the view
 * core's table); tests put a recording table in, null puts the library back. */
YXVCL_API void SetEffectCalls(const yxview::EffectCalls *Calls);

// The operations meet in shared private state. list_ and bitmap_ carry the image, control_state_
// and required_ carry bits that say what is going on and what is due, and last_error_ keeps the
// last status. Inline setters merely store, so their effect waits for the next operation or paint
// that reads the field; setters defined elsewhere may do more. Two rectangle conventions are in
// use, and the accessors show which one a field follows.
class YXVCL_API TYORLImage : public vcl::TCustomPanel {
  VCL_CLASS(TYORLImage, vcl::TCustomPanel)
  explicit TYORLImage(TComponent *AOwner);
  ~TYORLImage() override;

  /* ---- hooks, in slot order ---- */
  virtual void PrepareRelating() {}
  // The hooks with empty bodies are optional: an override has no base behaviour to call. Virtual
  // functions take their slots in the order of declaration, so inserting or moving one shifts
  // those after it, and derived classes built against the earlier order would be called through
  // the wrong slot.
  virtual void ThroughUpdatingPanWindow() {}
  virtual void AfterPaint(HDC) {}
  virtual void ThroughRotate(double) {}
  virtual void ThroughFastRotate(double) {}
  virtual void ThroughSize(int, int, int, int) {}
  virtual void ThroughShear() {}
  virtual void ThroughRender(HDC, RECT *, RECT *, RECT *, RECT *) {}
  virtual void ThroughAutoTrim() {}
  virtual void ThroughSetBitmapXRes(int) {}
  virtual void ThroughSetBitmapYRes(int) {}
  virtual void ThroughForceRepaint() {}
  virtual void BitmapChanged();
  // The closing half of the change protocol that OnStartChange opens. It is virtual and the
  // opening half is not, so a derived class can extend what happens after a change but not what
  // happens before it.
  virtual void OnEndChange(struct_YORL_Bitmap *ABitmap);
  virtual void UpdateViewState();
  virtual void DataChange(TObject *Sender);
  // the data link is told of every change of the image
  virtual void DatalinkModified();
  // the operations of the later slots answer "Feature not supported" until they land
  virtual int FastRotate(double Angle);
  virtual int Load(const std::string &FileName, int A, int B, int C);
  virtual int Rotate(double Angle, int Flags, TColor Fill);
  // Default arguments come from the static type of the call, not from the override that runs. An
  // override with other defaults would therefore behave differently through a base pointer; repeat
  // the same values. The eleven parameters correspond in order to the fields of MagArgs.
  virtual int StartMagGlass(int Width, int Height, int Zoom, TColor Outline = 0, TColor Fill = 0, bool Widen = false,
                            int OutlineWidth = 1, bool Sunken = false, int Crosshair = 0, bool IgnoreRgn = false,
                            bool Centre = false);
  virtual int StopMagGlass();

  /* ---- the bitmap and its hand-over ---- */
  struct_YORL_Bitmap *GetBitmap();
  void SetBitmap(struct_YORL_Bitmap *Value);
  int AssignBitmap(struct_YORL_Bitmap *Source);
  HGLOBAL GetOCXBitmap();
  void SetOCXBitmap(HGLOBAL Value);
  // Answers from a flag, not from a look at bitmap_. Code that allocates, moves or frees the
  // bitmap has to keep image_present_ in step, or callers will act on an image that is not there.
  bool ImagePresent() const { return image_present_; }
  // This is the control's own handle and not a copy, null before a list exists. Destroying it from
  // outside would leave list_ and the shown item's handle in bitmap_ dangling.
  HBITMAPLIST BitmapList() const { return list_; }
  int BitmapListIndex() const { return list_index_; }

  /* ---- loading (files, memory and feeds) ---- */
  int LoadMemory(HGLOBAL Memory, int BitsPerPixel, int Page, int Size);
  // Opens a feed that takes data in pieces: StartFeedLoad first, then FeedLoad for each block,
  // then StopFeedLoad. The image's rows can come out during the FeedLoad calls, so the control
  // must stay usable between them.
  int StartFeedLoad(int BitsPerPixel, int Page, int Pages);
  int FeedLoad(const void *Buffer, int Size);
  int StopFeedLoad();
  // The handle itself is the state, so there is no second flag to fall out of step. It follows
  // that feed_ must become null on every way out of a feed load, failures included, or the control
  // keeps reporting a running feed.
  bool FeedLoadRunning() const { return feed_ != nullptr; }
  void SetUpLoad(_LOADFILEOPTION *Options, int Page);
  void SetLoadFileInfo(struct_file_information *Info);
  void UpdateFileInfoProperties(const struct_file_information *Info);
  // A separate flag from the feed handle: one tells that a load is marked as running, the other
  // that a feed is open. Testing one does not answer for the other.
  bool LoadRunning() const { return load_running_; }
  bool Animating() const { return animating_; }
  // A reference to the member, so its text changes with the next assignment to file_name_ and it
  // ends with the control. Copy the string to keep the name across another load.
  const std::string &FileName() const { return file_name_; }
  int ProgressLineCount = 0;
  // load settings (plain stores)
  int PreferredLoadFormat = -1;
  int LoadIFD = 0;
  bool LoadUseViewPerspective = false;
  int ProgressivePasses = 0;
  int WMFResolution = 0;
  bool PaintWhileLoad() const { return paint_while_load_; }
  // Stores the wish and touches nothing else; rows that are already loaded are not painted by this
  // call.
  void SetPaintWhileLoad(bool v) { paint_while_load_ = v; }
  // what the last load or probe found
  int InfoFormat = 0, InfoWidth = 0, InfoHeight = 0, InfoBits = 0, InfoSizeDisk = 0, InfoSizeMem = 0;
  std::string InfoCompress;
  int InfoPage = 0, InfoTotalPages = 0, InfoXRes = 0, InfoYRes = 0, InfoIFD = 0;
  bool InfoHasAlpha = false, InfoAnimation = false;
  int InfoAnimationWidth = 0, InfoAnimationHeight = 0;
  // the PDF and rasterising settings every load hands to the engine
  int PDFXResolution() const { return pdf_.nXResolution; }
  void Set_PDFXResolution(int v);
  int PDFYResolution() const { return pdf_.nYResolution; }
  void Set_PDFYResolution(int v);
  int Get_PDFDisplayDepth() const { return pdf_.nDisplayDepth; }
  void Set_PDFDisplayDepth(int v);
  int Get_PDFTextAlpha() const { return pdf_.nTextAlpha; }
  void Set_PDFTextAlpha(int v);
  int Get_PDFGraphicsAlpha() const { return pdf_.nGraphicsAlpha; }
  void Set_PDFGraphicsAlpha(int v);
  // Turns the library's integer flag into a bool, so both 1 and -1 read as true. Comparing the
  // field with 1 instead would miss the -1 form.
  bool Get_PDFUseLibFonts() const { return pdf_.bUseLibFonts != 0; }
  void Set_PDFUseLibFonts(bool v);
  int RasterizeViewportWidth() const { return raster_w_; }
  void Set_RasterizeViewportWidth(int v);
  int RasterizeViewportHeight() const { return raster_h_; }
  void Set_RasterizeViewportHeight(int v);
  int RasterizeViewMode() const { return raster_mode_; }
  void Set_RasterizeViewMode(int v);
  // what an OnLoadInfo handler says of headerless data
  int LoadInfoFormat = 0, LoadInfoWidth = 0, LoadInfoHeight = 0, LoadInfoBits = 0, LoadInfoXRes = 0,
      LoadInfoYRes = 0, LoadInfoOffset = 0, LoadInfoFlags = 0;

  /* ---- file information, resolutions, stamps, pages, comments and tags ---- */
  int GetFileInfo(const std::string &FileName, int Page);
  int PCDRes = PCDRES_BASE;
  void SetPCDResolution(int Value);
  // The flags behind this are the six entries of info_pcd_res_, numbered 0 to 5. They start as
  // false, so before a file has been probed no resolution is reported as present.
  bool GetInfoPCDRes(int Index);
  int GetLoadResolution(int Format);
  int SetLoadResolution(int Format, uint32_t Width, uint32_t Height);
  int ReadLoadResolutions(const std::string &FileName);
  int LoadResolutionCount = 0;
  int GetLoadResolutionWidth(int Index);
  int GetLoadResolutionHeight(int Index);
  int LoadStamp(const std::string &FileName);
  int DeletePage(const std::string &FileName, int Page);
  vcl::Variant GetComment(int Index);
  void SetComment(int Index, const vcl::Variant &Value);
  vcl::Variant ReadComment(const std::string &FileName, int Page, uint32_t Index);
  int WriteComment(const std::string &FileName, int Page);
  int GetTagCount(uint16_t Tag);
  int GetTagType(uint16_t Tag);
  vcl::Variant GetTagData(uint16_t Tag);
  int ReadTag(const std::string &FileName, int Page, uint16_t Tag);
  int SetTag(uint16_t Tag, uint16_t TagType, uint32_t Count, const vcl::Variant &Value);
  int WriteTag(const std::string &FileName, int Page);
  // Static because the mapping depends on the tag type alone; it can be used without a control and
  // leaves no trace in one.
  static VARTYPE TagTypeToVariant(uint16_t TagType);
  int PreLoadFilters(int FixedCount, int CachedCount, const std::string &List);
  int IgnoreFilters(const std::string &List);

  /* ---- data binding ---- */
  std::string GetDataField() const;
  void SetDataField(const std::string &Value);
  vcl::TDataSource *GetDataSource() const;
  void SetDataSource(vcl::TDataSource *Value);
  bool GetReadOnly() const;
  void SetReadOnly(bool Value);
  void CheckFieldType(const std::string &Name);
  void UpDateData(TObject *Sender);
  // Reports a stored flag and clears nothing, so asking twice gives the same answer until the data
  // code changes it.
  bool DataModified() const { return data_modified_; }
  int GetMemoryInfo(HGLOBAL Memory, int Page, int Size);
  // Null while no link has been made. The pointer stays the property of the control, which has its
  // own CreateDataLink and FreeDataLink for it.
  vcl::TFieldDataLink *DataLink() const { return data_link_; }
  // the download of BitmapDataPath, block by block into a feed load
  const std::u16string &BitmapDataPath() const { return data_path_; }
  void SetBitmapDataPath(const std::u16string &Value);
  /* The same as UTF-8, as a form file keeps it. */
  std::string BitmapDataPathText() const;
  void SetBitmapDataPathText(const std::string &Value);
  int LoadURLFile(const std::u16string &URL);
  // The three DownLoading members follow the life of one download: started once, then a pointer
  // and a size per block, then finished. The block's memory belongs to the caller, so its bytes
  // have to be used or copied before DownLoading returns.
  void DownLoadingStarted();
  void DownLoading(const void *Data, uint32_t Size);
  void DownLoadingFinished();
  void StopDownLoading();
  // Starts as true, so a control that has not downloaded anything also answers true. Read it as
  // "no download is under way", not as proof that one has succeeded.
  bool DownloadFinished() const { return download_finished_; }
  TReadyStateEvent OnReadyStateChanged;

  /* ---- saving ---- */
  int Save(const std::string &FileName, int Format, int BitsPerPixel, int QFactor, int Modify);
  // The result comes back in two parts through pointers, the memory handle and its length, because
  // the return value is taken by the status. Test the status before using either of them.
  int SaveMemory(HGLOBAL *Memory, int Format, int BitsPerPixel, int QFactor, int *Size);
  int SaveWithStamp(const std::string &FileName, int Format, int BitsPerPixel, int QFactor, int StampWidth,
                    int StampHeight, int StampBits);
  void SetupSave(_SAVEFILEOPTION *Options, int Modify, bool IsList, int BitsPerPixel);
  // Takes the bitmap, the callback and its user data as arguments, so it is not bound to the shown
  // image. The callback is a plain function pointer; what it needs to know has to travel in
  // UserData.
  int SaveBitmapCB(const std::string &FileName, struct_YORL_Bitmap *ABitmap, int Format, int BitsPerPixel,
                   int QFactor, uint16_t Flags, FILESAVECALLBACK Callback, void *UserData, _SAVEFILEOPTION *Options);
  int SetDBFormat(int Format, int BitsPerPixel, int Quality);
  bool SaveInterlaced = true;
  bool GetSaveLSB() const { return save_lsb_; }
  void SetSaveLSB(bool v) { save_lsb_ = v; }
  int SavePage = 0;
  int SaveIFD = 0;
  bool SavePageNumberTag = true;
  uint32_t GetSaveResolutionCount();
  // The dimensions lie in res_list_, an array of 30 entries, so 30 is the largest count it can
  // back. The count starts at 1 with a first entry of 0 by 0.
  void SetSaveResolutionCount(uint32_t Value);
  uint32_t GetSaveResolutionWidth(uint32_t Index);
  uint32_t GetSaveResolutionHeight(uint32_t Index);
  void SetSaveResolutionWidth(uint32_t Index, uint32_t Value);
  void SetSaveResolutionHeight(uint32_t Index, uint32_t Value);
  uint32_t SaveResolutionCount() const { return save_res_count_; }
  // the data binding's save values
  int DataLoadBits = 24, DataSaveBits = 24, DataSaveFormat = FILE_CMP, DataSaveQuality = -1;
  // These accessor pairs wrap public fields without a check, so going through the setter and
  // writing the field directly have the same effect.
  int GetDataLoadBits() const { return DataLoadBits; }
  void SetDataLoadBits(int v) { DataLoadBits = v; }
  int GetDataSaveBits() const { return DataSaveBits; }
  void SetDataSaveBits(int v) { DataSaveBits = v; }
  int GetDataSaveFormat() const { return DataSaveFormat; }
  void SetDataSaveFormat(int v) { DataSaveFormat = v; }
  int GetDataSaveQuality() const { return DataSaveQuality; }
  void SetDataSaveQuality(int v) { DataSaveQuality = v; }

  /* ---- the bitmap list and playback ---- */
  int PrepareNewBitmapList();
  uint32_t GetBitmapListIndex();
  void SetBitmapListIndex(uint32_t Value);
  uint32_t BitmapListCount();
  int InsertBitmapListItem(uint32_t Index, struct_YORL_Bitmap *ABitmap);
  int DeleteBitmapListItems(uint32_t Index, uint32_t Count);
  void SetBitmapList(HBITMAPLIST Value);
  int SetBitmapInList();
  // every item to BitsPerPixel (the library's flags, Dither in the high half)
  int ColorResList(int BitsPerPixel, uint32_t Flags, uint32_t Dither, uint32_t Colors);
  int UpdateListIndexTo(uint32_t Index);
  void DestroyBitmapList();
  void UpdateAnimationData();
  int CreateTargetBitmap();
  void DestroyTargetBitmap();
  void PaintTargetBitmap();
  // Has the shape of a notify event so that the animation timer can call it. It therefore runs
  // from the message loop, between other operations and not inside them.
  void OnTimer(TObject *Sender);
  HPLAYBACK Playback() const { return playback_; }
  // Null as long as no animation has needed a timer, so test the answer before using it.
  vcl::TTimer *AnimationTimer() const { return timer_; }
  static int ImmediateTicks();
  // the playback fields of the shown item
  int GetBitmapDelay();
  void SetBitmapDelay(int Value);
  int GetBitmapLeft();
  void SetBitmapLeft(int Value);
  int GetBitmapTop();
  void SetBitmapTop(int Value);
  int GetBitmapDisposalMethod();
  void SetBitmapDisposalMethod(int Value);
  TColor GetBitmapTransparentColor();
  void SetBitmapTransparentColor(TColor Value);
  bool GetBitmapEnableTransparency();
  void SetBitmapEnableTransparency(bool Value);
  // the animation's description
  uint32_t AnimationWidth = 0, AnimationHeight = 0;
  int GetAnimationBitsPerPixel() const { return anim_bits_; }
  void SetAnimationBitsPerPixel(int v);
  TColor GetAnimationBackColor() const { return anim_back_; }
  void SetAnimationBackColor(TColor v);
  // The table has 256 entries, numbered 0 to 255. The index is unsigned, so a caller's -1 arrives
  // as 4294967295, and a single upper bound test is enough to turn it away.
  TColor GetAnimationPalette(uint32_t Index);
  void SetAnimationPalette(uint32_t Index, TColor Value);
  // The table starts zeroed, which is also what an all-black palette looks like. This flag is what
  // tells a palette that was supplied from one that was not.
  bool AnimationPaletteGiven() const { return palette_given_; }
  bool AnimationLoop = false;
  bool AnimationEnable() const { return anim_enable_; }
  void EnableAnimation(bool Value);
  bool AutoAnimate() const { return auto_animate_; }
  // Stores the setting alone: an animation that is running goes on and one that is stopped stays
  // stopped. EnableAnimation is the member that switches playback.
  void SetAutoAnimate(bool v) { auto_animate_ = v; }
  int AutoAnimationLoop() const { return auto_animation_loop_; }
  void SetAutoAnimationLoop(int v) { auto_animation_loop_ = v; }

  /* ---- guards and the change protocol ---- */
  void IsProcessValid();
  int AccessBitmap(const std::string &Name);
  void InitializeImage();
  // Opens the change protocol for the given bitmap; OnEndChange closes it. An operation that
  // leaves in between, by a return or by an exception, would leave the control in its changing
  // state, so the two calls belong on the same path.
  void OnStartChange(struct_YORL_Bitmap *ABitmap);
  /* One operation that changes the pixels of Bitmap in place, run by the
   * protocol: the status (also in LastError), raised while method errors are on. */
  int ChangeImage(const std::string &Name, const std::function<int(struct_YORL_Bitmap *)> &Call);
  void New_Bitmap();
  void RePrepareImage();
  void SetBitmapData();
  void SetSrcRects();
  int ForceRepaint();
  int RepaintRect(int Left, int Top, int Width, int Height, bool Erase);

  /* ---- errors and progress ---- */
  int LastError() const { return last_error_; }
  // Hands a status back, unlike RaiseBitmapError, which does not return. Code after this call can
  // therefore still run when errors are not raised, and the caller has to leave the operation
  // itself on a failure.
  int SetBitmapError(const std::string &Name, int Value);
  [[noreturn]] void RaiseBitmapError(const std::string &Name, int Value);
  // The noreturn mark promises that control leaves by an exception, so a setter can call this on a
  // bad value and need no return after it. An implementation that came back would be undefined
  // behaviour.
  [[noreturn]] void InvalidPropertyValue(const std::string &Name);
  // Looks the text up afresh from the stored status. The initial status 1 gives entry 0 of the
  // main table, and -902 gives entry 0 of the second one.
  std::string GetErrorMessage() const { return GetErrorStr(last_error_); }
  bool EnableMethodErrors() const { return method_errors_; }
  void SetEnableMethodErrors(bool v) { method_errors_ = v; }
  // Works as a pair with RestoreMethodErrors around code that wants a status instead of an
  // exception. There is one saved value, saved_method_errors_, so nested pairs cannot each keep
  // their own: an inner pair would overwrite what the outer one saved.
  void ResetMethodErrors();
  void RestoreMethodErrors();
  bool EnableProgressEvent() const { return progress_event_; }
  void SetStatus(bool Value);
  // Setting and resetting form a chain through the controls: each keeps the control and the
  // callback that were there before it. The links have to be undone in the reverse order, or a
  // control would put back a predecessor that is already gone.
  void SetStatusCallBack();
  void ResetStatusCallBack();
  bool StatusCallBackSet() const { return status_set_; }
  uint32_t ControlState() const { return control_state_; }
  uint32_t RequiredState() const { return required_; }
  // Static because the library calls a plain function pointer and passes no object.
  static int StatusCall(int Percent, void *UserData);
  /* The process-wide chain head and stop flags. */
  static TYORLImage *StatusChainHead();
  // One flag for the whole process, not one per control, so a stop set during one control's
  // operation can be seen by another's.
  static bool OperationStopped();

  /* ---- view state ---- */
  int FrameWidth() const { return frame_width_; }
  int ViewWidth() const { return view_w_; }
  int ViewHeight() const { return view_h_; }
  int SrcLeft() const { return src_.left; }
  int SrcTop() const { return src_.top; }
  // The width sits in the right member, and the height in bottom. A stored {10, 20, 100, 50} spans
  // x from 10 to 109, so its true right edge is 10 + 100 = 110. Passing it unconverted to a
  // Windows rectangle function would be read as a width of 90.
  int SrcWidth() const { return src_.right; }
  int SrcHeight() const { return src_.bottom; }
  int SrcClipLeft() const { return src_clip_.left; }
  int SrcClipTop() const { return src_clip_.top; }
  int SrcClipWidth() const { return src_clip_.right; }
  int SrcClipHeight() const { return src_clip_.bottom; }
  int DstLeft() const { return dst_.left; }
  int DstTop() const { return dst_.top; }
  // Follows the same convention as the source rectangles: right is a width. The floater's
  // rectangles further down do not, so copying one kind into the other needs the left and top
  // added or taken off.
  int DstWidth() const { return dst_.right; }
  int DstHeight() const { return dst_.bottom; }
  int DstClipLeft() const { return dst_clip_.left; }
  int DstClipTop() const { return dst_clip_.top; }
  int DstClipWidth() const { return dst_clip_.right; }
  int DstClipHeight() const { return dst_clip_.bottom; }
  RECT PaintedDstRect() const { return painted_dst_; }
  double ScaleX() const { return scale_x_; }
  double ScaleY() const { return scale_y_; }
  int HScrollPos() const { return hpos_; }
  int VScrollPos() const { return vpos_; }
  int HScrollMax() const { return hmax_; }
  int VScrollMax() const { return vmax_; }
  int HScrollLine() const { return hline_; }
  int VScrollLine() const { return vline_; }
  int ViewPerspective() const { return view_perspective_; }
  void SetBitmapView(int Value);
  // This and the getters after it answer from copies, not from bitmap_. After bitmap_ has been
  // changed directly they keep the former values until the view state is brought up to date.
  int BitmapWidth() const { return bmp_w_; }
  int BitmapHeight() const { return bmp_h_; }
  int BitmapBits() const { return bmp_bits_; }
  int BitmapBytesPerLine() const { return bmp_bpl_; }
  int BitmapOrder() const { return bmp_order_; }
  int BitmapXRes() const { return bmp_xres_; }
  int BitmapYRes() const { return bmp_yres_; }
  void SetBitmapXRes(int Value);
  void SetBitmapYRes(int Value);
  bool BitmapEnableTransparency() const { return bmp_transparency_; }
  uint32_t RopCode() const { return rop_; }
  void SetRopCode(uint32_t Value);
  bool Painting() const { return painting_; }
  // Static, so it speaks for the paints of the process, whereas Painting() tells about this one
  // control.
  static int PaintDepth();

  /* ---- view geometry ---- */
  void CalculateFit();
  static int GetScaleDim(int Size, double Factor);
  TPaintSizeMode PaintSizeMode() const { return size_mode_; }
  void SetPaintSizeMode(TPaintSizeMode Value);
  // Speaks in whole percent, while the scale factors are doubles with 1.0 for unscaled. A factor
  // that is no whole percent cannot be carried through this value without loss.
  int GetPaintZoomFactor() const;
  void SetPaintZoomFactor(int Percent);

  /* ---- rectangles and scrolling ---- */
  void SetDstLeft(int Value);
  void SetDstTop(int Value);
  void SetDstWidth(int Value);
  void SetDstHeight(int Value);
  void SetDstClipLeft(int Value);
  void SetDstClipTop(int Value);
  void SetDstClipWidth(int Value);
  void SetDstClipHeight(int Value);
  // Takes a width and a height, not right and bottom, matching the way the rectangles are stored.
  // It sets the four values in one call, which avoids the half-changed rectangle that four single
  // setters pass through.
  int SetDstRect(int Left, int Top, int Width, int Height);
  int SetDstClipRect(int Left, int Top, int Width, int Height);
  int SetSrcRect(int Left, int Top, int Width, int Height);
  int SetSrcClipRect(int Left, int Top, int Width, int Height);
  bool AutoScroll() const { return auto_scroll_; }
  void SetAutoScroll(bool Value);
  int HScrollStep() const { return hstep_; }
  void SetHStep(int Value);
  int VScrollStep() const { return vstep_; }
  void SetVStep(int Value);
  void SetUserHScroll(int Delta);
  void SetUserVScroll(int Delta);
  void ScrollImage(int DX, int DY);
  void ScrollChildren(int DX, int DY);
  int ZoomToRect(int Left, int Top, int Width, int Height);
  int XClientToBitmap(int X, int Y);
  int YClientToBitmap(int X, int Y);

  /* ---- transparency ---- */
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  int EraseBackGround();
  static bool IsTransparentWindow(HWND Window);
  // Changes the rectangle in place and answers whether that worked. After false the contents of
  // Rect should not be relied on. No control is involved, so it serves foreign windows as well.
  static bool ClientRectToScreen(HWND Window, RECT &Rect);
  static bool ScreenRectToClient(HWND Window, RECT &Rect);
  int FindControlIndex();
  bool HasTransparentChildOnTop(const RECT &Rect);
  bool HasTransparentWindowOnTop(const RECT &Rect);
  int InvalidateWindowsDC(uint32_t Flags, const RECT *Rect, HDC DC);

  /* ---- paint ---- */
  void Paint() override;
  int SetDisplayMode();
  // The rectangle is passed by value, so the drawing can shrink it band by band while the caller's
  // copy stays as it was.
  int Draw3dFrame(RECT Rect);
  static int DeviceBitsPerPixel(HDC DC);
  bool PaletteChanged(bool Foreground);
  void UpdateYORLState();

  /* ---- published core settings ---- */
  bool AutoRepaint() const { return auto_repaint_; }
  void SetAutoRepaint(bool v);
  bool AutoSetRects() const { return auto_set_rects_; }
  void SetAutoSetRects(bool v);
  bool AutoSize() const { return auto_size_; }
  // Stores the flag alone; the control keeps its present size at this call.
  void SetAutoSize(bool v) { auto_size_ = v; }
  TColor BackColor() const { return back_color_; }
  void SetBackColor(TColor v);
  bool BackErase() const { return back_erase_; }
  // No repaint follows from this, so what is on the screen stays until the next paint.
  void SetBackErase(bool v) { back_erase_ = v; }
  TBitonalScaling BitonalScaling() const { return bitonal_; }
  void SetBitonalScaling(TBitonalScaling v);
  int PaintContrast() const { return contrast_; }
  void SetPaintContrast(int v);
  TPaintDither PaintDither() const { return dither_; }
  void SetPaintDither(TPaintDither v);
  uint32_t PaintGamma() const { return gamma_; }
  void SetPaintGamma(uint32_t v);
  int PaintIntensity() const { return intensity_; }
  void SetPaintIntensity(int v);
  TPaletteType PaintPalette() const { return palette_type_; }
  void SetPaintPalette(TPaletteType v);
  bool PaintRgnOnly() const { return rgn_only_; }
  void SetPaintRgnOnly(bool v);
  TPaintScaling PaintScaling() const { return scaling_; }
  void SetPaintScaling(TPaintScaling v);
  bool PaintSizeUseDPI() const { return use_dpi_; }
  void SetPaintSizeUseDPI(bool v);
  bool RefBitmap() const { return ref_bitmap_; }
  // Affects later uses of the flag; a bitmap that the control already holds is not copied or
  // exchanged here.
  void SetRefBitmap(bool v) { ref_bitmap_ = v; }

  /* ---- effects, frames and drawing ---- */
  int PaintEffect() const { return paint_effect_; }
  void SetPaintEffect(int v);
  int TransitionEffect() const { return transition_effect_; }
  void SetTransitionEffect(int v);
  TTransitionStyle TransitionStyle() const { return transition_style_; }
  // The inline setters of this group store and do not repaint, so several can be changed in a row
  // at no cost. Those defined elsewhere can check their value or refresh the view, so do not turn
  // one kind into the other without looking at what the definition does.
  void SetTransitionStyle(TTransitionStyle v) { transition_style_ = v; }
  uint32_t EffectGrain() const { return grain_; }
  void SetEffectGrain(uint32_t v);
  uint32_t EffectDelay() const { return effect_delay_; }
  void SetEffectDelay(uint32_t v) { effect_delay_ = v; }
  uint32_t PaintMaxPasses() const { return max_passes_; }
  void SetPaintMaxPasses(uint32_t v);
  uint32_t PaintNotificationDelay() const { return notify_delay_; }
  void SetPaintNotificationDelay(uint32_t v) { notify_delay_ = v; }
  uint32_t PaintPass() const { return paint_pass_; }
  void SetPaintPass(uint32_t v);
  uint32_t GradientStyle() const { return gradient_style_; }
  void SetGradientStyle(uint32_t v);
  TColor GradientStartColor() const { return gradient_start_; }
  void SetGradientStartColor(TColor v) { gradient_start_ = v; }
  TColor GradientEndColor() const { return gradient_end_; }
  void SetGradientEndColor(TColor v) { gradient_end_ = v; }
  uint32_t GradientSteps() const { return gradient_steps_; }
  void SetGradientSteps(uint32_t v);
  TPatternStyle PatternStyle() const { return pattern_style_; }
  void SetPatternStyle(TPatternStyle v) { pattern_style_ = v; }
  TColor PatternForeColor() const { return pattern_fore_; }
  void SetPatternForeColor(TColor v) { pattern_fore_ = v; }
  TColor PatternBackColor() const { return pattern_back_; }
  void SetPatternBackColor(TColor v) { pattern_back_ = v; }
  // The flag decides whether transparent_color_ counts. No colour value is free to mean "none",
  // since 0 is plain black.
  bool UseTransparentColor() const { return use_transparent_color_; }
  void SetUseTransparentColor(bool v) { use_transparent_color_ = v; }
  TColor TransparentColor() const { return transparent_color_; }
  void SetTransparentColor(TColor v) { transparent_color_ = v; }
  uint32_t WandSize() const { return wand_size_; }
  void SetWandSize(uint32_t v) { wand_size_ = v; }
  TColor WandColor() const { return wand_color_; }
  void SetWandColor(TColor v) { wand_color_ = v; }
  uint32_t FrameThickness() const { return frame_thickness_; }
  void SetFrameThickness(uint32_t v);
  uint32_t FrameInnerThickness() const { return frame_inner_; }
  void SetFrameInnerThickness(uint32_t v);
  uint32_t FrameOuterThickness() const { return frame_outer_; }
  void SetFrameOuterThickness(uint32_t v);
  TColor FrameColor() const { return frame_color_; }
  void SetFrameColor(TColor v);
  TFrameInnerStyle FrameInnerStyle() const { return frame_inner_style_; }
  void SetFrameInnerStyle(TFrameInnerStyle v);
  TFrameOuterStyle FrameOuterStyle() const { return frame_outer_style_; }
  void SetFrameOuterStyle(TFrameOuterStyle v);
  TColor FrameInnerHiliteColor() const { return frame_inner_hilite_; }
  void SetFrameInnerHiliteColor(TColor v);
  TColor FrameOuterHiliteColor() const { return frame_outer_hilite_; }
  void SetFrameOuterHiliteColor(TColor v);
  TColor FrameInnerShadowColor() const { return frame_inner_shadow_; }
  void SetFrameInnerShadowColor(TColor v);
  TColor FrameOuterShadowColor() const { return frame_outer_shadow_; }
  void SetFrameOuterShadowColor(TColor v);

  // shape, shadow and text settings (stored only)
  int ShapeLeft = 0, ShapeTop = 0, ShapeWidth = 0, ShapeHeight = 0;
  TShapeBackStyle ShapeBackgroundStyle = sbsTransparent;
  TShapeBorderStyle ShapeBorderStyle = sbrTransparent;
  TColor ShapeBorderColor = 0;
  uint32_t ShapeBorderThickness = 0, ShapeInnerBandThickness = 0, ShapeOuterBandThickness = 0;
  TShapeInnerBandStyle ShapeInnerBandStyle = sibNone;
  TShapeOuterBandStyle ShapeOuterBandStyle = sobNone;
  TColor ShapeInnerBandHiliteColor = 0xFFFFFF, ShapeOuterBandHiliteColor = 0xFFFFFF;
  TColor ShapeInnerBandShadowColor = 0x808080, ShapeOuterBandShadowColor = 0x808080;
  TColor ShadowColor = 0;
  int ShadowXDepth = 0, ShadowYDepth = 0;
  int TextLeft = 0, TextTop = 0, TextWidth = 0, TextHeight = 0;
  TTextAlign TextAlign = etaLeftTop;
  TTextStyle TextStyle = etsNormal;
  int TextAngle = 0;
  bool TextWordWrap = false;
  TColor TextHiliteColor = 0xFFFFFF;
  int BackgroundImageLeft = 0, BackgroundImageTop = 0, BackgroundImageWidth = 0, BackgroundImageHeight = 0;
  bool DrawPersistence = false;
  // These drawing settings are bare integers and not the canvas enumerations, so the numbers must
  // agree with the order of those enumerations.
  int DrawMode = 4;  // copy
  TColor DrawPenColor = 0;
  int DrawPenStyle = 0;
  int DrawPenWidth = 1;
  TColor DrawFillColor = 0;
  // With a clear brush the inside of a figure stays unpainted, so by default an ellipse or
  // rectangle is drawn as an outline and the image shows through.
  int DrawFillStyle = 1;  // clear
  vcl::TFont *TextFont() const { return text_font_; }
  void SetTextFont(vcl::TFont *Value);

  int DrawEllipse(int Left, int Top, int Width, int Height);
  int DrawRectangle(int Left, int Top, int Width, int Height);
  int DrawLine(int X1, int Y1, int X2, int Y2);
  int DrawTextOut(int X, int Y, const std::string &Text);
  int DrawTextStr(const std::string &Text, struct_YORL_Bitmap *ABitmap);
  int DrawShape(uint32_t Shape, struct_YORL_Bitmap *ABitmap);
  int DrawTextWidth(const std::string &Text);
  int DrawTextHeight(const std::string &Text);
  // Each canvas taken here has to go back through ReleaseDrawCanvas, also when drawing fails,
  // since it can stand on a device context that other code needs free.
  vcl::TCanvas *GetDrawCanvas(bool ForText);
  void ReleaseDrawCanvas(vcl::TCanvas *Canvas);
  void GetCtrlClientRect(RECT &Rect);
  // Goes before a change of pen, brush or font, with RestoreCanvas after the drawing. Without the
  // pair the settings of one figure would carry over into the next.
  void SaveCanvas(vcl::TCanvas *Canvas);
  void RestoreCanvas(vcl::TCanvas *Canvas);
  // The result comes back in Rect and the return value is a status. It is virtual, as are the two
  // after it, so a derived class can map drawing coordinates in its own way without replacing the
  // drawing members.
  virtual int TransformToRect(RECT &Rect, int Left, int Top, int Width, int Height);
  virtual int TransformToPoint(POINT &Point, int X, int Y);
  virtual int TransformFont(vcl::TCanvas *Canvas);
  int AboutBox();
  // The context is a shared resource of the control, held in bitmap_dc_. Give it back with
  // ReleaseBitmapDC instead of DeleteDC, or that field would go on naming a context that no longer
  // exists.
  HDC GetBitmapDC();
  int ReleaseBitmapDC();

  /* ---- image processing (each one library call under the change protocol) ---- */
  int AddNoise(int Range, int Channel);
  int AutoTrim(uint32_t Threshold);
  int Average(int Dimension);
  // An intptr_t is as wide as a pointer, so the argument can carry either a small number or an
  // address. Declared as int it would lose the upper half of an address on a 64-bit build.
  int BinaryFilter(intptr_t Filter);
  int Combine(int XDst, int YDst, int Width, int Height, struct_YORL_Bitmap *Source, int XSrc, int YSrc, int Flags);
  int ContourFilter(int Threshold, int DeltaDirection, int MaximumError, int Option);
  int Contrast(int Change);
  int Deskew();
  int Despeckle();
  int Emboss(int Direction, int Depth);
  int Fill(uint32_t Color);
  int Flip();
  int GammaCorrect(uint32_t Gamma);
  int Halftone(int Type, int Angle);
  int HistoContrast(int Change);
  int HistoEqualize();
  int Hue(int Angle);
  int Intensity(int Change);
  int IntensityDetect(int Low, int High);
  int Invert();
  int MaxFilter(uint32_t Dimension);
  int Median(uint32_t Dimension);
  int MinFilter(uint32_t Dimension);
  int Mosaic(uint32_t Dimension);
  int Oilify(uint32_t Dimension);
  int Picturize(const std::string &DirName, int Flags, int CellWidth, int CellHeight);
  int Posterize(uint32_t Levels);
  int RemapIntensity(int Channel);
  int Reverse();
  int Saturation(int Change);
  int Sharpen(int Sharpness);
  int Shear(int Angle, bool Horizontal, uint32_t FillColor);
  int Size(int Width, int Height, int Flags);
  int Solarize(uint32_t Threshold);
  int SpatialFilter(intptr_t Filter);
  int StretchIntensity();
  int Trim(int Left, int Top, int Width, int Height);
  int Underlay(struct_YORL_Bitmap *AUnderlay, int Flags);
  // the bitmap the geometry members change: the image, or the floater's
  struct_YORL_Bitmap *OperationBitmap() { return operation_bitmap_ ? operation_bitmap_ : &bitmap_; }

  /* ---- colour resolution, grey scale, window level and the value tables ---- */
  int ColorRes(int BitsPerPixel, int Flags, int Dither, int Colors);
  // A row callback for the library, static for that reason. It receives a block of Lines rows at a
  // time, so it must not take one call to be the whole image.
  static int ColorResCB(struct_YORL_Bitmap *ABitmap, uint8_t *Rows, uint32_t Lines, void *UserData);
  int GrayScale(int BitsPerPixel);
  int IsGrayScaleBitmap();
  int LevelLowBit() const { return level_low_; }
  int LevelHighBit() const { return level_high_; }
  void SetLevelLowBit(int Value);
  void SetLevelHighBit(int Value);
  int GetLevelLUTLength();
  TColor GetLevelLUTColor(int Index);
  void SetLevelLUTColor(int Index, TColor Color);
  int WindowLevel();
  // A plain public field with no setter: writing it does nothing until window level code next
  // reads it.
  bool WindowLevelConvert = true;
  bool WindowLevelPending() const { return level_pending_; }
  // The four minimum and maximum getters read stored results, which are 0 until they have been
  // worked out. Run GetMinMaxBits or GetMinMaxVal first and again after the pixels change, because
  // a getter does not compute anything.
  int MinBit() const { return min_bit_; }
  int MaxBit() const { return max_bit_; }
  int MinVal() const { return min_val_; }
  int MaxVal() const { return max_val_; }
  int GetMinMaxBits();
  int GetMinMaxVal();
  uint32_t GetColorCount();
  int GetHistogram(int Channel);
  int GetHistoValue(int Index);
  // Reads a table of 256 bytes, one per level from 0 to 255. The value type is a byte too, so an
  // entry cannot point beyond the table.
  uint8_t GetRemapValue(int Index);
  void SetRemapValue(int Index, uint8_t Value);
  uint32_t GetUserValue(int Index);
  void SetUserValue(int Index, uint32_t Value);

  /* ---- pixels, rows, palettes, planes, alpha, DIB/DDB, device contexts, clipboard ---- */
  uint32_t GetPixelColor(int X, int Y);
  void SetPixelColor(int X, int Y, uint32_t Color);
  // Bytes limits what is copied, and Buffer must have room for that many. The pointer carries no
  // length of its own, so a figure that is too large cannot be detected here.
  int GetBitmapRow(void *Buffer, int Row, uint32_t Bytes);
  int GetBitmapRowCol(void *Buffer, int Row, int Col, uint32_t Bytes);
  int PutBitmapRow(const void *Buffer, int Row, uint32_t Bytes);
  int PutBitmapRowCol(const void *Buffer, int Row, int Col, uint32_t Bytes);
  TColor GetBitmapColor(int Index);
  void SetBitmapColor(int Index, uint32_t Color);
  HPALETTE GetPalette();
  void NewLocalPalette();
  HPALETTE GetBitmapPalette(HDC DC);
  struct_YORL_Bitmap *GetBitmapAlpha();
  void AssignAlpha(struct_YORL_Bitmap *Alpha);
  // The planes lie in an array of four, so the places run from 0 to 3. A picture of three channels
  // leaves the last one without use.
  struct_YORL_Bitmap *GetColorPlane(int Index);
  void SetColorPlane(int Index, struct_YORL_Bitmap *Plane);
  int ColorSeparate(int Flags);
  int ColorMerge(int Flags);
  // Pairs with ReleaseClientDC. There is one field for the context that is handed out, so take it,
  // draw and release it before asking again.
  HDC GetClientDC();
  int ReleaseClientDC();
  HBITMAP GetDDB(HDC DC);
  int SetDDB(HDC DC, HBITMAP ABitmap, HPALETTE APalette);
  HGLOBAL GetDIB();
  int SetDIB(HGLOBAL DIB);
  int Copy(int Flags);
  int Paste(int Flags);
  int Capture(HDC DC, int Left, int Top, int Width, int Height);
  int CreateBitmap(int Width, int Height, int BitsPerPixel);
  int Render(HDC DC, int Left, int Top, int Width, int Height);

  /* ---- document clean-up of 1-bit pages ---- */
  int Smooth(int Length, int Flags);
  int LineRemove(int Flags, int MinLineLength, int MaxLineWidth, int Wall, int WallPercent, int GapLength,
                 int Variance, int RemoveFlags);
  int BorderRemove(int Flags, int BorderToRemove, int BorderPercent, int WhiteNoiseLength, int Variance);
  int InvertedText(int Flags, int MinInvertWidth, int MinInvertHeight, int MinBlackPercent, int MaxBlackPercent);
  int DotRemove(int Flags, int MinDotWidth, int MinDotHeight, int MaxDotWidth, int MaxDotHeight);
  int HolePunchRemove(int Flags, int MinHoleCount, int MaxHoleCount, int MinHoleWidth, int MinHoleHeight,
                      int MaxHoleWidth, int MaxHoleHeight, int Location);
  // The clean-up events return nothing, so a handler gives its answer by setting this value while
  // it runs. The library callback reads it afterwards to tell the engine what to do with the
  // object found.
  int GetDocCleanSuccess() const { return doc_success_; }
  void SetDocCleanSuccess(int Value);
  HRGN GetHDocCleanRgn() const { return doc_rgn_; }
  void SetHDocCleanRgn(HRGN Value);
  struct_YORL_Bitmap *GetDocCleanBitmap();
  void SetDocCleanBitmap(struct_YORL_Bitmap *Value);
  // Does nothing: a call compiles and changes no state, so no logic may depend on a flag having
  // been set here.
  void SetModifiedFlag() {}
  TDocCleanSmoothEvent OnSmooth;
  TDocCleanLineRemoveEvent OnLineRemove;
  TDocCleanBorderRemoveEvent OnBorderRemove;
  TDocCleanInvertedTextEvent OnInvertedText;
  TDocCleanDotRemoveEvent OnDotRemove;
  TDocCleanHolePunchRemoveEvent OnHolePunchRemove;

  /* ---- events ---- */
  vcl::TNotifyEvent OnChange, OnPaint, OnBeforeScroll, OnScroll;
  TPaintNotificationEvent OnPaintNotify;
  TStatusEvent OnStatus;
  vcl::TNotifyEvent OnLoadInfo, OnFilePage;
  TAnimationEvent OnAnimate;

  /* ---- mouse marking, rubber band, regions and dropped files ---- */
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  TRgnMarkingMode RgnMarkingMode = mmNone;
  bool AutoRubberBand = false;
  bool RubberBandVisible() const { return rubber_visible_; }
  void SetRubberBandVisible(bool Value);
  RECT RubberBandRect{};
  int RubberBandScrollX = 0, RubberBandScrollY = 0;
  // RubberBandRect counts from the client corner and so includes the frame, while this value
  // counts from inside the frame. With a stored left of 14 and a frame of 4 the answer is 10; a
  // setter has to add the 4 again.
  int GetRubberBandLeft() const { return RubberBandRect.left - frame_width_; }
  void SetRubberBandLeft(int Value);
  int GetRubberBandTop() const { return RubberBandRect.top - frame_width_; }
  void SetRubberBandTop(int Value);
  // Uses true right and bottom edges, unlike the source and destination rectangles. The frame
  // needs no correction, since it shifts both sides alike. While a drag goes left or up, the
  // difference can be negative.
  int GetRubberBandWidth() const { return RubberBandRect.right - RubberBandRect.left; }
  void SetRubberBandWidth(int Value);
  int GetRubberBandHeight() const { return RubberBandRect.bottom - RubberBandRect.top; }
  void SetRubberBandHeight(int Value);
  void SetRubberBandRect(int Left, int Top, int Width, int Height);
  bool ValidCrop();
  void DrawRubberband();
  TRgnFrameType RgnFrameType() const { return frame_type_; }
  void SetRgnFrameType(TRgnFrameType Value);
  TColor GetRgnFrameColor() const { return rgn_frame_color_; }
  void SetRgnFrameColor(TColor Value);
  // Timer identifiers are not zero, so 0 serves as "no timer". It must return to 0 when the timer
  // is killed.
  UINT_PTR RgnFrameTimer = 0;
  int RgnFramePhase = 0;
  RGNXFORM RgnXForm{};
  int RgnLeft() const { return rgn_left_; }
  int RgnTop() const { return rgn_top_; }
  int RgnWidth() const { return rgn_width_; }
  int RgnHeight() const { return rgn_height_; }
  void SetRgnLeft(int Value);
  void SetRgnTop(int Value);
  // The length of the point list itself. PolygonCount is a field of its own, so changing the size
  // leaves the count as it was, and code that uses both must keep the count within the size.
  int PolygonSize() const { return static_cast<int>(polygon_.size()); }
  void SetPloygonSize(int Value);
  // Answers a copy, so changing a member of the returned point leaves the polygon alone; write it
  // back with SetPolygonPoint.
  POINT GetPolygonPoint(int Index);
  void SetPolygonPoint(int Index, POINT Value);
  int PolygonCount = 0;
  POINT MouseStart{}, MouseLast{};
  bool Tracking = false;
  void UpdateRgnXFormToBitmap();
  void UpdateRgnXFormFromBitmap();
  void NormalizeXForm();
  static void NormalizeRect(RECT &Rect);
  int SetRgnRect(int Left, int Top, int Width, int Height, int CombineMode);
  int SetRgnEllipse(int Left, int Top, int Width, int Height, int CombineMode);
  int SetRgnRoundRect(int Left, int Top, int Width, int Height, int EllipseWidth, int EllipseHeight, int CombineMode);
  int SetRgnPolygon(int FillMode, int CombineMode);
  int SetRgnHandle(HRGN Region, int XOffset, int YOffset, int CombineMode);
  int SetRgnColor(TColor Color, int CombineMode);
  int SetRgnMagicWand(int X, int Y, int Tolerance, int CombineMode);
  int FreeRgn();
  int OffsetRgn(int DX, int DY);
  int GetRgnArea();
  int GetRgnBounds(RECT &Rect);
  // A region handle obtained here is given back through DeleteRgnHandle. Regions are a limited
  // system resource, so a handle forgotten in a loop adds up.
  HRGN GetRgnHandle();
  bool DeleteRgnHandle(HRGN Region);
  bool IsPtInRgn(int X, int Y);
  bool IsBitmapHasRgn();
  void RegionChanged();
  int UpdateRgnBounds();
  bool DropAutoLoad = true;
  bool DropFilesAllowed() const { return drop_allowed_; }
  void SetAccept(bool Value);
  TDropFileEvent OnDropFile;
  vcl::TNotifyEvent OnRgnChange, OnRubberBand;

  /* ---- pan window, magnifier and zoom window ---- */
  int ShowPanWin(bool Show);
  int UpdatePanWindow();
  // The library calls this without an object, so the control has to come from UserData.
  // UpdateStatusPanWindow has the same parameters apart from that pointer and is the member form
  // of the notification.
  static LRESULT PanWindowCallback(HWND PanWin, HWND Owner, uint32_t Code, RECT *Rect, void *UserData);
  int UpdateStatusPanWindow(HWND PanWin, HWND Owner, uint32_t Code, RECT *Rect);
  HWND PanWindow = nullptr;
  bool PanWinShown = false;
  uint32_t PanWinFlags = 0x201;
  int GetPanWinX() const;
  int GetPanWinY() const;
  int GetPanWinWidth() const;
  int GetPanWinHeight() const;
  void SetPanWinX(int Value);
  void SetPanWinY(int Value);
  void SetPanWinWidth(int Value);
  void SetPanWinHeight(int Value);
  std::string PanWinTitle() const { return pan_title_; }
  void SetPanWinTitle(const std::string &Value);
  TColor PanWinRectColor() const { return pan_rect_color_; }
  void SetPanWinRectColor(TColor Value);
  bool PanWinSysMenu = true;
  /* The pan window's small icon; an empty icon leaves the window without one. */
  vcl::TIcon *PanWinIcon() const { return pan_icon_; }
  void SetPanWinIcon(vcl::TIcon *Value);
  int PanWinPointer() const { return pan_pointer_; }
  void SetPanWinPointer(int Value);
  HCURSOR PanWinCursor = nullptr;
  void SetPanWinCursor(HCURSOR Cursor);
  TPaletteType PanWinPaintPalette() const { return pan_palette_; }
  void SetPanWinPaintPalette(TPaletteType Value);
  TPaintDither PanWinPaintDither() const { return pan_dither_; }
  void SetPanWinPaintDither(TPaintDither Value);
  TBitonalScaling PanWinBitonalScaling() const { return pan_bitonal_; }
  void SetPanWinBitonalScaling(TBitonalScaling Value);
  TPaintScaling PanWinPaintScaling() const { return pan_scaling_; }
  void SetPanWinPaintScaling(TPaintScaling Value);
  TPanWinEvent OnPanWin;
  void ResetMagGlass();
  void MagGlassUpdate();
  int UpdateMagGlass(intptr_t Colors, intptr_t Bits, int First, int Last, bool Show);
  int UpdateMagGlassShape(int Shape, int Region);
  bool MagGlassActive() const { return mag_active_; }
  // The count is the vector's length, so it cannot disagree with the stored colours;
  // SetMagGlassMaskCount changes the list itself.
  int MagGlassMaskCount() const { return static_cast<int>(mag_mask_.size()); }
  void SetMagGlassMaskCount(int Value);
  TColor GetMagGlassMask(int Index);
  void SetMagGlassMask(int Index, TColor Value);
  int MagGlassFlags() const { return mag_flags_; }
  void SetMagGlassFlags(int Value);
  bool MagGlassEvents = false;
  // Calling an empty std::function throws, so test it first. MagGlassEvents is a separate switch:
  // being true does not mean that a procedure has been assigned.
  TMagGlassEventProc MagGlassEventProc;
  static void MagGlassCallBack(HWND Window, int First, int Last, const uint8_t *Bits, int Bytes, void *UserData);
  // Folds four settings into one word of option bits. It is static and takes them as arguments
  // because the pan window and the magnifier each keep a set of their own.
  static uint32_t GetDisplayOptions(TPaletteType Palette, TPaintDither Dither, TBitonalScaling Bitonal,
                                    TPaintScaling Scaling);
  TPaletteType MagGlassPaintPalette() const { return mag_palette_; }
  void SetMagGlassPaintPalette(TPaletteType Value);
  TPaintDither MagGlassPaintDither() const { return mag_dither_; }
  void SetMagGlassPaintDither(TPaintDither Value);
  TBitonalScaling MagGlassBitonalScaling() const { return mag_bitonal_; }
  void SetMagGlassBitonalScaling(TBitonalScaling Value);
  TPaintScaling MagGlassPaintScaling() const { return mag_scaling_; }
  void SetMagGlassPaintScaling(TPaintScaling Value);
  int MagGlassPointer() const { return mag_pointer_; }
  void SetMagGlassPointer(int Value);
  int ZoomIn();
  int ZoomStart();
  // Windows calls this, so it must be static and have the CALLBACK convention. It finds its
  // control by other means than this, and it must pass on the messages that it does not handle.
  static LRESULT CALLBACK CaptureWndProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);
  void ZoomCapture(LPARAM Point, bool NewList);
  void ZoomChange(WPARAM Key);
  void DrawZoomRect(const RECT &Rect, bool InPaint);
  void zoomEnd();
  HWND ZoomWindow = nullptr;
  RECT ZoomRect{};
  bool ZoomFirstMove = false;
  // Holds the cursor from before zooming so that it can be put back. It is borrowed and not to be
  // destroyed here.
  HCURSOR ZoomOldCursor = nullptr;
  bool EnableZoomInRect = true;
  TZoomInDoneEvent OnZoomInDone;

  /* ---- the floater ---- */
  bool AutoFloater() const { return auto_floater_; }
  void SetAutoFloater(bool Value);
  bool EnableFloater() const { return enable_floater_; }
  void ActivateFloater(bool Value);
  void FreeRegionBitmaps();
  int CreateBackGroundImage();
  int CreateRegionBitmaps();
  void MoveFloater(int X, int Y);
  void DropFloater();
  int RestoreFloaterBackGround();
  int CancelFloater();
  // Left, Top, Width and Height are references, so the call can cut the area to what exists and
  // report the cut back. The caller must pass variables and go on with the changed values; the
  // requested ones may reach outside the bitmap.
  int SafeCopyBitmapRect(struct_YORL_Bitmap *Destination, struct_YORL_Bitmap *Source, int &Left, int &Top,
                         int &Width, int &Height);
  HBITMAP ResizeToDDB(struct_YORL_Bitmap *ABitmap, int XOffset, int YOffset, int DDBWidth, int DDBHeight,
                      int PaintWidth, int PaintHeight);
  bool IsPtInFloater(int X, int Y);
  bool FloaterDragging = false;
  int FloaterMoveX = 0, FloaterMoveY = 0;
  // Width and height are kept in right and bottom here, as the note says, while the placed
  // floater's rectangles use real edges. Convert before handing these to functions that expect
  // edges.
  RECT FloaterRgnBounds{};  // left, top, width, height
  RECT FloaterPos{};        // left, top, width, height
  // Points at a member and so is not null even when there is no floater. FloaterImageSet tells
  // whether the bitmap has contents.
  struct_YORL_Bitmap *FloaterImageBitmap() { return &floater_image_; }
  bool FloaterImageSet = false, FloaterBackgroundSet = false;
  // the placed floater: its rectangles are client coordinates
  struct_YORL_Bitmap *GetFloater();
  void SetFloater(struct_YORL_Bitmap *Source);
  bool FloaterVisible() const { return floater_visible_; }
  void SetFloaterVisible(bool Value);
  int FloaterDstLeft() const { return floater_dst_.left; }
  int FloaterDstTop() const { return floater_dst_.top; }
  // A true right edge minus the left one: {30, 10, 130, 60} is 100 wide and 50 high. Moving the
  // floater sideways therefore means shifting left and right together; changing left alone would
  // also change the width.
  int FloaterDstWidth() const { return floater_dst_.right - floater_dst_.left; }
  int FloaterDstHeight() const { return floater_dst_.bottom - floater_dst_.top; }
  void SetFloaterDstLeft(int Value);
  void SetFloaterDstTop(int Value);
  void SetFloaterDstWidth(int Value);
  void SetFloaterDstHeight(int Value);
  int FloaterDstClipLeft() const { return floater_clip_.left; }
  int FloaterDstClipTop() const { return floater_clip_.top; }
  int FloaterDstClipWidth() const { return floater_clip_.right - floater_clip_.left; }
  int FloaterDstClipHeight() const { return floater_clip_.bottom - floater_clip_.top; }
  void SetFloaterDstClipLeft(int Value);
  void SetFloaterDstClipTop(int Value);
  void SetFloaterDstClipWidth(int Value);
  void SetFloaterDstClipHeight(int Value);
  int SetFloaterDstRect(int Left, int Top, int Width, int Height);
  int SetFloaterDstClipRect(int Left, int Top, int Width, int Height);
  int FloaterWidth();
  int FloaterHeight();
  HRGN GetFloaterHandle();
  int CreateFloaterBitmaps();
  int ShowFloater(HDC DC);
  int RestoreBackGroundImage();
  // the geometry members on the floater's image
  int StartChangeFloater();
  // Closes what StartChangeFloater opened. Between the two the geometry members work on the
  // floater, so leaving this out would let later operations miss the image.
  int EndChangeFloater();

  // Window messages enter here, and the private WM members take the message as a reference so that
  // they can set its result. A message left unhandled has to go on to the inherited procedure, or
  // ordinary window behaviour is lost.
  void WndProc(vcl::TMessage &Message) override;

 protected:
  void CreateParams(vcl::TCreateParams &Params) override;
  // The VCL announces here that another component is being removed. It is the point at which a
  // reference to a data source can be dropped before it dangles.
  void Notification(TComponent *AComponent, vcl::TOperation Operation) override;
  void Resize() override;
  // The VCL can destroy and re-create the window while the control object lives on. Resources tied
  // to the window handle have to go here, while the image has to survive.
  void DestroyWindowHandle() override;

 private:
  // Names the base class explicitly, so the text is the component's own name even where another
  // Name is in scope.
  std::string CtlName() const { return TComponent::Name(); }
  void WMHScroll(vcl::TMessage &m);
  void WMVScroll(vcl::TMessage &m);
  // Serves both scroll bars: the flag picks the axis, so the horizontal and vertical handlers can
  // share one piece of scroll logic and stay alike.
  void WMScroll(bool vertical, vcl::TMessage &m);
  void WMDestroy(vcl::TMessage &m);
  void DestroyOCXBitmapHandle();
  void RepaintIfAuto();
  bool Designing() const;
  void FillInner(HDC dc, const RECT &inner, const RECT *exclude);
  // Shared frame of the simple drawing members: they give their name for errors, whether text
  // settings are needed, and the drawing itself as a function that receives a ready canvas.
  int SimpleFigure(const char *name, bool text, const std::function<void(vcl::TCanvas *)> &draw);
  // The reference lets one helper serve the three thickness fields.
  bool SetFramePart(uint32_t &part, uint32_t v);
  void PaintRoad();
  // These two types reach the private load fields directly. Renaming a field or changing its
  // meaning in the loading part affects them as well.
  friend struct LoadRoad;
  friend struct LoadEnvironmentScope;
  static uint32_t ElementSizeOf(const vcl::Variant &Array);
  void NoteAnimation(const struct_file_information &Info, bool Describe);
  static void SetChainHead(TYORLImage *Control);
  static void SetOperationStopped(bool Value);
  // a stop the application asked for: taken once, the operation is stopped
  static bool TakeStopRequest();
  void DropPendingItem(HBITMAPLIST List);
  void CreateDataLink();
  void FreeDataLink();
  // Const because the getters of the data properties are const and need to call it. It does not
  // return, so a getter without a link has no value to invent.
  [[noreturn]] void NoDataLink(const char *Name) const;
  int PaintRows(struct_YORL_Bitmap *ABitmap, void *Rows, int Row, int Lines);
  void EmptyAfterFailedLoad();
  int ReportPlaybackField(const char *Name);
  bool PlaybackFieldsReadable(const char *Name, bool RaiseAlways);
  // The two load callbacks have the same signature because the library prescribes it; the last
  // argument is the user data from which the control is recovered.
  static int LoadFileCB(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int, int, void *);
  static int FeedLoadFileCB(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int, int, void *);
  static int LoadInfoCB(YFILE, _LOADINFO *, void *);
  static int SaveFileCB(struct_YORL_Bitmap *, void *, uint32_t, uint32_t, void *);

  // image
  struct_YORL_Bitmap bitmap_{};
  struct_YORL_Bitmap backup_{};
  // The flag behind ImagePresent(). A zeroed bitmap_ and false belong together at the start.
  bool image_present_ = false;
  HBITMAPLIST list_ = nullptr;
  int list_index_ = 0;
  HGLOBAL ocx_block_ = nullptr;
  // state
  mutable int last_error_ = 1;
  // Words of joined bits from the two state enumerations. Set with | and clear with & ~, since a
  // plain assignment would wipe out states that other code has entered.
  uint32_t control_state_ = 0, required_ = 0;
  bool status_set_ = false, load_running_ = false, animating_ = false, painting_ = false, scroll_repaint_ = false;
  // Raising is on from the start, and the saved copy has the same value, so a RestoreMethodErrors
  // without an earlier reset leaves errors on and does not silence them.
  bool method_errors_ = true, saved_method_errors_ = true, progress_event_ = false;
  TYORLImage *prev_status_control_ = nullptr;
  STATUSCALLBACK prev_status_callback_ = nullptr;
  HPALETTE palette_handle_ = nullptr;
  // view
  int frame_width_ = 0, view_w_ = 0, view_h_ = 0;
  // Zero in the right or bottom member means an empty rectangle wherever left and top lie, since
  // these are sizes.
  RECT src_{}, src_clip_{}, dst_{}, dst_clip_{};  // left, top, width, height
  RECT painted_dst_{};
  // Scale factors rest at 1.0 and not 0.0, so a division by them is defined before the first image
  // is measured.
  double scale_x_ = 1.0, scale_y_ = 1.0;
  int hpos_ = 0, vpos_ = 0, hmax_ = 0, vmax_ = 0, hline_ = 1, vline_ = 1;
  int view_perspective_ = 0, bmp_w_ = 0, bmp_h_ = 0, bmp_bits_ = 0, bmp_bpl_ = 0, bmp_order_ = 0;
  int bmp_xres_ = 0, bmp_yres_ = 0;
  bool bmp_transparency_ = false;
  uint32_t rop_ = SRCCOPY;
  // settings
  bool auto_repaint_ = true, auto_scroll_ = true, auto_set_rects_ = true, auto_size_ = false;
  TColor back_color_ = vcl::clBtnFace;
  bool back_erase_ = false, rgn_only_ = false, use_dpi_ = false, ref_bitmap_ = false, transparent_ = false;
  TBitonalScaling bitonal_ = btsNormal;
  int contrast_ = 0, intensity_ = 0;
  uint32_t gamma_ = 100;
  TPaintDither dither_ = pdOrdered;
  TPaletteType palette_type_ = ppAuto;
  TPaintScaling scaling_ = psNormal;
  TPaintSizeMode size_mode_ = smNormal;
  int hstep_ = 10, vstep_ = 10;
  // effects
  int paint_effect_ = 1000, transition_effect_ = 1000;
  TTransitionStyle transition_style_ = etsNone;
  uint32_t grain_ = 5, effect_delay_ = 0, max_passes_ = 1, notify_delay_ = 0, paint_pass_ = 0;
  uint32_t gradient_style_ = 1000, gradient_steps_ = 16;
  // TColor keeps red in the lowest byte, so 0xFF0000 is pure blue and not red. The default
  // gradient runs from blue to black.
  TColor gradient_start_ = 0xFF0000, gradient_end_ = 0;
  TPatternStyle pattern_style_ = epsSolid;
  TColor pattern_fore_ = 0, pattern_back_ = 0;
  bool use_transparent_color_ = false;
  TColor transparent_color_ = 0, wand_color_ = 0;
  uint32_t wand_size_ = 0;
  uint32_t frame_thickness_ = 0, frame_inner_ = 0, frame_outer_ = 0;
  TColor frame_color_ = 0;
  TFrameInnerStyle frame_inner_style_ = fisInset;
  TFrameOuterStyle frame_outer_style_ = fosInset;
  TColor frame_inner_hilite_ = 0xFFFFFF, frame_outer_hilite_ = 0xFFFFFF;
  TColor frame_inner_shadow_ = 0x808080, frame_outer_shadow_ = 0x808080;
  // drawing
  vcl::TFont *text_font_ = nullptr;
  vcl::TCanvas *spare_canvas_ = nullptr;
  HDC bitmap_dc_ = nullptr;
  HDC client_dc_ = nullptr;
  // loading
  std::string file_name_;
  bool paint_while_load_ = false;
  // A member and not a local variable: a feed load is spread over several calls, and the callback
  // data must still exist at each of them.
  TLoadCallbackData load_data_;
  // Null when no feed is open; FeedLoadRunning() relies on exactly that.
  HFEEDLOAD feed_ = nullptr;
  bool page_pending_ = false;
  bool load_cut_ = true;  // the load ends the engine's page loop itself
  bool info_pcd_res_[6] = {};
  uint16_t last_tag_type_ = 0;
  uint32_t last_tag_count_ = 0;
  vcl::Variant last_tag_data_;
  vcl::TFieldDataLink *data_link_ = nullptr;
  bool data_modified_ = false, entering_edit_ = false;
  std::u16string data_path_;
  // The module has to stay loaded as long as a download can call back, because those calls come
  // from its code. Free it after the binding has ended, not before.
  HMODULE urlmon_ = nullptr;
  // A plain pointer, so it does not count as a reference by itself. Before it is dropped the
  // callback has to forget the control, since the object may live longer than this field.
  TBindStatusCallBack *download_ = nullptr;
  bool download_finished_ = true;
  friend class TBindStatusCallBack;  // the last item shares the page the engine is reading
  // The values are assigned by position in the order of the library's structure. A field inserted
  // there would shift those after it without an error from the compiler, as they are plain
  // numbers.
  FILEPDFOPTIONS pdf_{28, -1, 96, 96, 24, 4, 1};
  int raster_w_ = 640, raster_h_ = 480, raster_mode_ = 1;
  // saving
  bool save_lsb_ = false;
  uint32_t save_res_count_ = 1;
  // Fixed storage, zeroed at the start. Entries beyond save_res_count_ are not part of the list,
  // even when they hold values from an earlier, longer one.
  DIMENSION res_list_[30] = {};
  // animation
  int anim_bits_ = 0;
  TColor anim_back_ = 0;
  RGBQUAD anim_palette_[256] = {};
  // Four separate switches that share a line: supplying a palette, enabling playback and wishing
  // for automatic playback do not imply one another.
  bool palette_given_ = false, anim_enable_ = false, auto_animate_ = false, target_ = false;
  int auto_animation_loop_ = 0;
  HPLAYBACK playback_ = nullptr;
  vcl::TTimer *timer_ = nullptr;
  // processing
  struct_YORL_Bitmap *operation_bitmap_ = nullptr;
  // Starts as zeros, not as the identity. Remapping before it is filled would send the levels 0 to
  // 255 alike to 0.
  uint8_t remap_table_[256] = {};
  // colour and window level
  int level_low_ = 0, level_high_ = 0, level_length_ = 2;
  // Empty at first although level_length_ starts at 2, so the length must not be taken as proof
  // that entries exist. The table has to be built before it is indexed.
  std::vector<RGBQUAD> level_lut_;
  // The table counts as stale from the start, which makes its first use build it. A change of the
  // low or high bit has to set the flag again, or the former ramp stays in use.
  bool level_stale_ = true, level_pending_ = false;
  int min_bit_ = 0, max_bit_ = 0, min_val_ = 0, max_val_ = 0;
  int histogram_[256] = {};
  RGBQUAD user_palette_[256] = {};
  bool IsDeepGray(bool Loose) const;
  void LevelRamp();
  bool LevelChecks(const char *Name);
  void ApplyPendingWindowLevel();
  // pixels, planes and device contexts
  struct_YORL_Bitmap alpha_{};
  struct_YORL_Bitmap planes_[4] = {};
  // The window is kept beside its context because ReleaseDC needs the handle the context came
  // from, and the control's own handle can have changed in between.
  HDC client_out_dc_ = nullptr;
  HWND client_out_wnd_ = nullptr;
  void DropBitmapDC();
  void FreeAccessBitmaps();
  // Writes tells reading apart from changing the pixels, so that the two directions can share one
  // set of checks and just a write needs to count as a change of the image.
  int RowCall(const char *Name, bool Writes, const std::function<int()> &Call);
  int ReplaceImage(const char *Name, const std::function<int(struct_YORL_Bitmap *)> &Convert);
  int MoveInto(const char *Name, const std::function<int(struct_YORL_Bitmap *)> &Make);
  // Refused is optional and empty by default. It must be tested before the call, since an empty
  // std::function throws.
  int TakeIntoNewList(int Status, const std::function<void()> &Refused = nullptr);
  // document clean-up
  int doc_success_ = 0;
  HRGN doc_rgn_ = nullptr;
  // Holds a structure by value, so it exists even when no clean-up runs; its presence says nothing
  // about whether it has pixels.
  struct_YORL_Bitmap doc_bitmap_{};
  int DocClean(const char *Name, const std::function<int(struct_YORL_Bitmap *)> &Call,
               const std::function<HRGN()> &Region);
  int DocCleanAnswer(HRGN Region);
  // Like the five callbacks after it, static with the library's signature, with the control to be
  // found through UserData. They run in the middle of a clean-up call, so a handler reached from
  // here must not replace the bitmap that the engine is working on.
  static int SmoothCB(uint32_t BumpOrNick, int StartRow, int StartCol, int Length, uint32_t HorV, void *UserData);
  static int LineRemoveCB(HRGN Line, int StartRow, int StartCol, int Length, void *UserData);
  static int BorderRemoveCB(HRGN Border, uint32_t BorderToRemove, RECT *Bounds, void *UserData);
  static int InvertedTextCB(HRGN Text, RECT *Bounds, int WhiteCount, int BlackCount, void *UserData);
  static int DotRemoveCB(HRGN Dot, RECT *Bounds, int WhiteCount, int BlackCount, void *UserData);
  static int HolePunchRemoveCB(HRGN Hole, RECT *Bounds, int HoleIndex, int HoleTotalCount, int WhiteCount,
                               int BlackCount, void *UserData);
  enum class ProcessForm { A, B };
  // Call does the work and answers its status; OnSuccess is optional, so test it before use. The
  // captured arguments live in the caller's frame, which is fine as long as the function runs
  // before Process returns.
  int Process(const char *Name, ProcessForm Form, const std::function<int(struct_YORL_Bitmap *)> &Call,
              const std::function<void(int)> &OnSuccess = nullptr);
  // Unlike Process, it has no default for OnSuccess: a geometry change alters sizes that other
  // state depends on, so the caller has to state the follow-up, even if it passes null.
  int ProcessGeometry(const char *Name, const std::function<int(struct_YORL_Bitmap *)> &Call,
                      const std::function<void(int)> &OnSuccess);
  void ImageNotAllocated(const char *Name);
  // marking and regions
  bool MarkingRefused(vcl::TShiftState Shift);
  RECT HitRect();
  // In not-xor drawing a second pass over the same pixels undoes the first. For a single bit 1 and
  // pen 0 the result is 0, and the second pass gives 1 again. Draw and erase must therefore use
  // exactly the same shape and position.
  void OnNotXorCanvas(const std::function<void(HDC)> &draw);
  // An overload of the public DrawShape. The argument types choose between them: a device context
  // and a rectangle lead here, a shape number and a bitmap to the other.
  void DrawShape(HDC dc, const RECT &r);
  void DrawRegion(int X, int Y);
  void EraseRegion();
  void DrawRubberbandXY(int X, int Y);
  int RegionSet(const char *Name, const std::function<int()> &Call);
  void DrawRgnFrame(HDC dc);
  void WMOnTimer(vcl::TMessage &m);
  void WMDropFiles(vcl::TMessage &m);
  void WriteListItem();
  bool rubber_visible_ = false, drop_allowed_ = false;
  TRgnFrameType frame_type_ = ftNone;
  TColor rgn_frame_color_ = 0;
  int rgn_left_ = 0, rgn_top_ = 0, rgn_width_ = 0, rgn_height_ = 0;
  std::vector<POINT> polygon_;
  // viewing aids
  void PanWinSetting(const char *Name);
  void PanWinBounds(const char *Name);
  void DestroyViewAids();
  // Keeps the arguments of a magnifier start together, so MagStart can do without parameters and a
  // restart can repeat the same settings. A parameter added to StartMagGlass needs a field here
  // too.
  struct MagArgs {
    int width, height, zoom;
    TColor outline, fill;
    bool widen;
    int outline_width;
    bool sunken;
    int crosshair;
    bool ignore_rgn, centre;
  } mag_args_{};
  int MagStart();
  // Mutable because the getters are const and still need to be able to note the window's present
  // place. The defaults give a window of 150 by 150 at the origin.
  mutable int pan_x_ = 0, pan_y_ = 0, pan_w_ = 150, pan_h_ = 150;
  vcl::TIcon *pan_icon_ = nullptr;
  std::string pan_title_ = "Pan Window";
  // With red in the lowest byte, 255 is pure red.
  TColor pan_rect_color_ = 255;
  int pan_pointer_ = 0;
  HCURSOR pan_cursor_handle_ = nullptr;
  TPaletteType pan_palette_ = ppAuto;
  TPaintDither pan_dither_ = pdOrdered;
  TBitonalScaling pan_bitonal_ = btsNormal;
  TPaintScaling pan_scaling_ = psResample;
  bool mag_active_ = false;
  std::vector<COLORREF> mag_mask_;
  int mag_flags_ = 1;
  TPaletteType mag_palette_ = ppAuto;
  TPaintDither mag_dither_ = pdOrdered;
  TBitonalScaling mag_bitonal_ = btsNormal;
  TPaintScaling mag_scaling_ = psResample;
  int mag_pointer_ = 0;
  // Holds five settings that zooming borrows, so that they can be put back afterwards. Each way
  // out of zooming has to restore them, a cancelled one included; otherwise the user's scroll,
  // repaint and effect settings stay changed.
  struct {
    bool auto_scroll, auto_repaint, back_erase;
    int paint_effect;
    uint32_t max_passes;
  } zoom_saved_{};
  // the floater
  RECT FloaterClip();
  bool auto_floater_ = true, enable_floater_ = false;
  // Two bitmaps for two purposes: the floating picture itself and what lies beneath it.
  // FloaterImageSet and FloaterBackgroundSet report on them separately, because one can exist
  // without the other.
  struct_YORL_Bitmap floater_image_{}, floater_background_{};
  HBITMAP floater_ddb_ = nullptr, background_ddb_ = nullptr;
  // Two regions are kept because they use different coordinates; the screen one has to follow when
  // the floater or the view moves. Both are GDI objects and must be deleted with the floater.
  HRGN floater_rgn_ = nullptr, floater_screen_rgn_ = nullptr;
  HBITMAP floater_work_ = nullptr;
  // Belongs to floater_work_: 0 by 0 goes with the null handle. Set both together, or the size
  // would describe a surface that does not exist.
  SIZE floater_work_size_{0, 0};
  struct_YORL_Bitmap floater_{}, floater_copy_{};
  bool floater_visible_ = false;
  // Real edges on both rectangles, not sizes, so they can go straight to the Windows rectangle
  // functions.
  RECT floater_dst_{}, floater_clip_{};
  RECT PlacedClip();
  void RemoveFloater();
  // Needs the place before the move as well as the new one, because the part of Old that Now does
  // not cover has to show the background again. Clip bounds the painting to the visible part.
  void MoveSprite(const RECT &Old, const RECT &Now, const RECT &Clip);
  void ResizeFloater(const RECT &Dst);
  void ReclipFloater(const RECT &Clip);
  void ConvertFloaterBackground(const std::function<int(struct_YORL_Bitmap *)> &Call, bool KeepStatus);
  void FreeFloaters();
  // the drag's clean surface: the screen without the floater around its place
  HBITMAP floater_clean_ = nullptr;
  SIZE floater_clean_size_{0, 0};
  // The clean surface covers just a part of the client area, so a client point has to have this
  // origin taken off to find its pixel: with an origin of (40, 30), client (50, 35) is pixel (10,
  // 5).
  POINT floater_clean_at_{0, 0};
  // Separate from the handle, since the surface can exist with contents that are out of date.
  // Anything repainted under it has to clear this flag, or a drag would bring back the former
  // pixels.
  bool floater_clean_ready_ = false;
  bool MoveSpriteOverClean(HDC DC, const RECT &Old, const RECT &Now);
  // Places the clean surface around the floater's new position. It has to happen before a move is
  // composed from that surface, because a floater outside the covered part would find no clean
  // pixels there.
  void AnchorClean(HDC DC, const RECT &Now);
};

}  // namespace yorlvcl
