// The main imaging control: module state shared by its classes, the control
// object and the routines its member families share.
#pragma once

#include "yxocx_unbuilt.h"
#include "process.h"
#include "process_table.h"

#include <yx/yxcomctl.h>
#include <yx/yxcomraster.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxannotate.h>
#include <yx/yxdisplay.h>

#include "drawfx.h"
#include "viewcore.h"
#include "floater.h"
#include "marking.h"
#include "panmag.h"
#include "screenzoom.h"

#include <memory>
#include "imageio.h"

#include <string>
#include <vector>

namespace yxocx {

// ---- module ---------------------------------------------------------------------
// The annotation engine beside this library (null when it is missing).
HMODULE AnnotationEngine();
// The full path of this library's own file.
std::string ModulePath();
// Builds the path of the engine beside a module path; empty when the path has
// no separator or the result would not fit 260 characters.
std::string EnginePathBeside(const std::string &modulePath);
// Whether exit keeps the engine loaded on this system version (GetVersion).
bool KeepEngineAtExit(DWORD version);
// The class of the per-control hidden window.
extern const char kHiddenClass[];
// What kind of container holds the control window (first 13 characters of
// the first ancestor class that is not "AfxOleControl").
int ContainerKind(HWND controlWindow);
// The extended style the control window gets in container kind 4.
constexpr LONG kNoParentNotify = 0x00000004; // WS_EX_NOPARENTNOTIFY

// The 98 engine entry points each control binds, in binding order.
constexpr int kAnnEntryCount = 98;
// Runs parallel to the m_ann slots of a control: the name at an index and the entry at the same
// index belong together. The size is part of the declaration, so a definition with fewer names
// than the count still compiles and leaves null pointers at its end.
extern const char *const kAnnEntryNames[kAnnEntryCount];

// ---- status mapping --------------------------------------------------------------
// The text of an I2 code 20000..20404, or null.
const char *StatusText(int code);
// "Yorl Error: ..." for a library status (the message of ReportStatus).
std::string StatusMessage(int status);

// ---- conversions (shared by the member families) ------------------------------------
int HimetricToPixelsX(HDC hdc, int himetric);
// HIMETRIC counts hundredths of a millimetre, 2540 to the inch, so 2540 units match 96 pixels on a
// device with 96 pixels per inch. The axes have separate functions because a device, a printer for
// example, may have different resolutions across and down.
int HimetricToPixelsY(HDC hdc, int himetric);
HPALETTE PicturePalette(IPicture *pic);
LONG PictureWidth(IPicture *pic);
LONG PictureHeight(IPicture *pic);
// Offset of the pixel bits in a packed DIB, from its header; 0 for a header
// it does not know.
size_t DibBitsOffset(const BYTE *header);
// A packed DIB of a device bitmap in locked movable memory, or null.
HGLOBAL DeviceBitmapToDib(HDC hdc, HBITMAP bitmap, HPALETTE palette);
// A packed DIB in global memory into the bitmap: -2 for a null or too small
// block, else the kernel's status.
int DibToBitmap(struct_YORL_Bitmap *bitmap, HGLOBAL dib);
RECT VisibleDestination(struct_YORL_Bitmap *bitmap, const RECT *source, const RECT *sourceClip, const RECT &dest,
                        const RECT *destClip);
// Redirected file calls over an IStream, current per thread.
using yxcom::CurrentStream;
using yxcom::SetCurrentStream;
using yxcom::StreamClose;
using yxcom::StreamOpen;
using yxcom::StreamRead;
using yxcom::StreamSeek;
using yxcom::StreamWrite;
using yxview::ReadVariantBytes;
using yxview::ReleaseVariantBytes;
using yxview::VariantBytes;
int VariantToGlobal(const VARIANT &v, LONG *count, HGLOBAL *out);
int GlobalToVariant(VARIANT *out, HGLOBAL mem, LONG length);

// A property get that only reads a slot of the control.
#define YX_OCX_GET(T, N, F)                                                                                  \
    HRESULT CYorlCtrl::get_##N(T *p) {                                                                     \
        if (!p) return E_POINTER;                                                                          \
        *p = F;                                                                                            \
        return S_OK;                                                                                       \
    }

// ---- the control -------------------------------------------------------------------
class CYorlCtrl;
// The live control a 32-bit hand-over value names, or null (the value is
// never taken for an address).
CYorlCtrl *LiveControl(LONG token);

// The control is its own host for the helpers it owns: m_core, m_mark and m_zoom do the view,
// marking and zoom work and call back through the ViewHost, MarkHost and ZoomHost overrides
// further down. Property values live in st, which the core reads through references. Loading keeps
// its state in io, interaction in the Interact record and image processing in m_proc, so one
// property can matter to several source files.
class CYorlCtrl final : public YxComControl,
                        public _DYorlUnbuilt,
                        public yxview::ViewHost,
                        public yxview::MarkHost,
                        public yxview::ZoomHost {
public:
    static constexpr bool kAggregatable = false;
    // Explicit, so that a bare IUnknown pointer is not turned into a control by accident.
    explicit CYorlCtrl(IUnknown *outer);
    YX_COM_IUNKNOWN

    HRESULT Unbuilt(bool property, SHORT *code) override;

    // stock members
    HRESULT get_BackColor(OLE_COLOR *p) override { return GetBackColor(p); }
    // Stock properties forward to the base class, which keeps their values; they are not part of
    // st. BorderStyle and Appearance are the exceptions on the setting side, as their setters have
    // bodies of their own elsewhere.
    HRESULT put_BackColor(OLE_COLOR v) override { return PutBackColor(v); }
    HRESULT get_Enabled(VARIANT_BOOL *p) override { return GetEnabled(p); }
    HRESULT put_Enabled(VARIANT_BOOL v) override { return PutEnabled(v); }
    HRESULT get_BorderStyle(SHORT *p) override { return GetBorderStyle(p); }
    HRESULT put_BorderStyle(SHORT v) override;
    HRESULT get_Appearance(SHORT *p) override { return GetAppearance(p); }
    HRESULT put_Appearance(SHORT v) override;
    HRESULT get_hWnd(OLE_HANDLE *p) override { return GetHwnd(p); }
    // By the COM rule for returned interfaces the caller receives a reference of its own and has
    // to release it. The same goes for the other getters that hand out an IDispatch or IUnknown.
    HRESULT get_Font(IDispatch **p) override { return GetFont(p); }
    HRESULT put_Font(IDispatch *v) override { return PutFont(v); }
    HRESULT get_ReadyState(LONG *p) override { return GetReadyState(p); }
    // status members
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override;
    // VARIANT_TRUE is -1 and VARIANT_FALSE is 0, but callers also pass 1. Flags are therefore
    // tested against VARIANT_FALSE in this class, so that both -1 and 1 count as on.
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override;
    HRESULT get_EnableProgressEvent(VARIANT_BOOL *p) override;
    HRESULT put_EnableProgressEvent(VARIANT_BOOL v) override;

    // ---- shared routines of the member families ----
    // The I2 code of a library status; raises (hr answered) or fires Error.
    HRESULT ReportStatus(int status, bool forceRaise, bool fireError, SHORT *code);
    int CheckBitmap(bool allowWithout);
    void BeginProgress(STATUSCALLBACK callback, bool keepBackup);
    // Closes what BeginProgress opened, so the two calls belong in pairs. The restore argument
    // makes sense only if the matching BeginProgress was asked to keep a backup; the view's own
    // pair, ViewBeginProgress and ViewEndProgress, passes false to both.
    int EndProgress(int status, bool restore);
    // The library calls back through a plain function pointer, so this has to be static. It has no
    // object of its own, and the user pointer is its one link to a caller's state.
    static int ProgressCallback(int percent, void *user);

    // May be null, and even a record that exists may hold no image; Allocated tests both. The
    // pointer is lent, so callers must not delete it.
    struct_YORL_Bitmap *Bitmap() { return m_bitmap; }
    struct_YORL_Bitmap *Backup() { return m_backup; }
    // The index is not checked: it must lie in 0 to 97, the order of kAnnEntryNames. AnnEntry(4)
    // is the slot of Y_AnnCreate. An unbound slot is null.
    void *AnnEntry(int index) const { return m_ann[index]; }
    // The top-level window whose procedure relays palette broadcasts to the control. It is null
    // before it is made and again once OnDestroyMessage has run.
    HWND HiddenWindow() const { return m_hidden; }
    // The number other code may hold in place of a pointer, since an address need not fit into 32
    // bits. LiveControl leads from the number back to the control and gives null when that control
    // is gone.
    LONG Token() const { return m_token; }
    // Points into the control itself, so the text must not be used after the control is released.
    const char *Signature() const { return m_signature; }
    bool EnableProgress() const { return st.EnableProgressEvent != VARIANT_FALSE; }
    // FrameAdjust subtracts this from mouse points, so the events, the marking code and the
    // painting must agree on it. Zero means no frame, and points then pass unchanged.
    int FrameWidth() const { return m_core.frameWidth; }
    yxview::ViewCore &Core() { return m_core; }
    int ScreenDepth() const { return m_core.screenDepth; }
    // Set by the container kind when the window is made.
    int Container() const { return m_container; }

protected:
    // Protected, because reference counting ends the object's life. Outside code cannot delete a
    // control or put one on the stack; it has to call Release.
    ~CYorlCtrl() override;
    void *QueryItf(const IID &iid) override;
    void DoPropExchange(YxPropExchange &px) override;
    void OnActivated() override;
    // the framework takes the window down without a WM_DESTROY reaching the
    // control: the same steps run here
    std::vector<CLSID> PropertyPages() override;
    bool OnGetDisplayString(DISPID id, std::u16string *out) override;
    bool OnMapPropertyToPage(DISPID id, CLSID *clsid) override;
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) override;
    // A property browser first receives the strings with a cookie for each, then comes back with
    // one cookie to get the value. Both methods must therefore give a cookie the same meaning, or
    // the user picks one text and gets another value.
    bool OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override;
    void OnResetState() override;

private:
    HRESULT PutFrame(SHORT v, bool border);
    void ExchangeHandOver(YxPropExchange &px);

public:
    // ---- view geometry (rectangles, scale units, automatic rectangles): the shared core ----
    enum RectKind { kDst = yxview::kDst, kDstClip = yxview::kDstClip, kSrc = yxview::kSrc, kSrcClip = yxview::kSrcClip };
    // Scale units to pixels, as a position or a size on one axis; an
    // overflow, a division by 0 or a result that is not finite fires Error 6.
    int ScaleToPixels(double v, bool size, bool vertical) { return m_core.ScaleToPixels(v, size, vertical); }
    // Works in double, whereas the scale and rectangle properties are FLOAT. The narrowing happens
    // when a property hands the result out, so convert from pixels again rather than from a value
    // already narrowed.
    double PixelsToScale(double p, bool size, bool vertical) { return m_core.PixelsToScale(p, size, vertical); }
    void RecomputeScale() { m_core.RecomputeScale(); }
    void AutoRects(bool resized, const RECT *client, bool keepCentre) { m_core.AutoRects(resized, client, keepCentre); }
    // The client size, with the width of each shown scroll bar added back.
    SIZE ClientSizeWithBars() const { return m_core.ClientSizeWithBars(); }
    int ScreenPpi(bool vertical) const { return m_core.ScreenPpi(vertical); }
    // Hands out the core's live rectangle, not a copy. Writing through it changes the view at
    // once, but nothing here repaints or recomputes the scale or the scroll bars; the caller has
    // to start that. The kind must be one of the four RectKind values, as it is used unchecked as
    // an index.
    RECT &Rect(int kind) { return m_core.rect[kind]; }
    const RECT &Rect(int kind) const { return m_core.rect[kind]; }
    // Indexed by the same RectKind values as Rect, so a rectangle and its mask share one number.
    // Code that changes one of them has to consider the other.
    int &Mask(int kind) { return m_core.mask[kind]; }
    // The bitmap's display size (swapped for the turned view perspectives).
    SIZE BitmapViewSize(bool useDpi) const { return m_core.BitmapViewSize(useDpi); }
    // The pointer is tested before the flag, so a missing record gives false instead of a crash. A
    // record whose lowest flag bit is clear counts as empty too.
    bool Allocated() const { return m_bitmap && (m_bitmap->uFlags & 1); }

    // ---- painting ----
    void RefreshStep();
    // OnMoveMessage calls this with true when a transparent control has moved, because the pixels
    // taken from behind it are out of date even though the image did not change.
    void Repaint(bool force) { m_core.Repaint(force); }
    // A previous (higher) sibling of the window overlapping the screen area
    // (the whole window when null) has the transparent extended style.
    bool TransparentAbove(const RECT *screenArea) const { return m_core.TransparentAbove(screenArea); }
    void RebuildPalette() { m_core.RebuildPalette(); }
    void ApplyPaintSettings() { m_core.ApplyPaintSettings(); }
    void RestorePaintSettings() { m_core.RestorePaintSettings(); }
    uint32_t PanWinPaintFlags() const;
    void CacheFacts() { m_core.CacheFacts(); }
    SIZE InnerClientSize() const { return m_core.InnerClientSize(); }

    // ---- window, scrolling ----
    void RecomputeScrollBars() { m_core.RecomputeScrollBars(); }
    void ApplyAutoSize() { m_core.ApplyAutoSize(); }
    void ScrollBy(int dx, int dy, int code) { m_core.ScrollBy(dx, dy, code); }
    // The code and the position come from the wParam of a scroll message. PreTranslate sends line
    // and page codes with position 0; the position has a meaning only for the thumb codes.
    void OnScrollMessage(bool vertical, int code, int pos) { m_core.OnScrollMessage(vertical, code, pos); }
    // OnWindowPosChanged ends with this call for container kind 0, even when no window had to be
    // moved. It runs there with the re-entry flag set, so position messages it causes are not
    // corrected a second time.
    void SizeHandling();
    void SetAnnOffsets();
    // Static for the same reason as ProgressCallback: the pan window keeps a function pointer and
    // a user value, not an object.
    static LRESULT PanWinCallback(HWND pan, HWND view, uint32_t code, RECT *rc, void *user);
    // The bool serves as the index: false gives slot 0, the horizontal axis, and true slot 1, the
    // vertical one. Range and line step use the same scheme, so the three values of one axis
    // always share an index.
    int ScrollShift(bool vertical) const { return m_core.shift[vertical]; }
    int ScrollRange(bool vertical) const { return m_core.range[vertical]; }
    int LineStep(bool vertical) const { return m_core.line[vertical]; }

    // ---- change propagation ----
    void Sync();
    void MarkChanged(uint32_t flags, bool fromBinding);
    void ReReadBitmap();
    void EmptyBitmap();
    void AfterNewBitmap(bool fromBinding);
    void FinishNewBitmap(bool fromBinding);
    void ReplaceListView(bool fromBinding);
    void RebuildAnnContainer();
    // Does not need to run when annotations arrive: m_annWndPending can put it off until the first
    // mouse move that finds a window, where MapMessage clears the flag and calls it.
    void ApplyAnnUserMode();
    int AttachLoadedAnnotations(ANNHANDLE loaded, bool fromBinding);
    void RestartMagGlass();
    void CheckBitmapList();
    void TakeAnimationAttributes();
    HBITMAPLIST List() const { return m_list; }
    // Zero means the first item, but it is also the starting value when there is no list. Test
    // List for null before relying on the index.
    uint32_t ListIndex() const { return m_listIndex; }
    uint32_t RequestFlags() const { return m_core.request; }
    // A lent handle. OnDestroyMessage destroys the container and sets the member to null, so a
    // copy kept past the window's end refers to an object that is gone.
    ANNHANDLE AnnContainer() const { return m_annContainer; }

    // ---- hand-over ----
    static int HandOverCallback(int code, BITMAPHANDOVER *block, void *owner);
    void TakenAway();
    // The block stays the property of m_handOver. Callers may pass the handle on but must not free
    // it.
    HGLOBAL HandOverBlock() const { return m_handOver.Handle(); }

    // ---- magnifier ----
    void StopMagForUserMode();
    // The flag, not a window handle, says whether a glass is up. OnDestroyMessage clears it even
    // if there is no window left to stop the glass on.
    bool MagRunning() const { return m_mag.running; }
    // Null while no pan window exists, and already null while one is being destroyed, so callbacks
    // from that destruction do not reach a dying window.
    HWND PanWindow() const { return m_panWnd; }
    static void MagGlassCallback(HWND wnd, int first, int last, const uint8_t *bits, int count, void *user);

    // The engine entry of that name (null when not bound).
    template <class F> F Ann(const char *name) const { return reinterpret_cast<F>(AnnByName(name)); }
    // Returns an untyped address, and the template above casts it without a check. The type
    // therefore has to match the engine's function exactly; deriving it from the declaration, as
    // the YX_ANN macro in messages.cpp does, avoids a mismatch.
    void *AnnByName(const char *name) const;
    // Y_AnnCreate stands for the whole engine. True does not prove that the other entries are
    // bound, so code that calls one still tests its pointer.
    bool EngineLoaded() const { return AnnByName("Y_AnnCreate") != nullptr; }

    // members of the view families
    HRESULT get_Bitmap(OLE_HANDLE *p) override;
    HRESULT put_Bitmap(OLE_HANDLE v) override;
    HRESULT get_RefBitmap(VARIANT_BOOL *p) override;
    HRESULT put_RefBitmap(VARIANT_BOOL v) override;
// Declares the four edges of one rectangle, each with a getter and a setter: for Dst that runs
// from get_DstLeft to put_DstHeight. The four uses below give 32 methods. Because of override, a
// name that the interface does not have stops the build here.
#define YX_RECT_PROPS(N)                                                                                     \
    HRESULT get_##N##Left(FLOAT *p) override;                                                               \
    HRESULT put_##N##Left(FLOAT v) override;                                                                \
    HRESULT get_##N##Top(FLOAT *p) override;                                                                \
    HRESULT put_##N##Top(FLOAT v) override;                                                                 \
    HRESULT get_##N##Width(FLOAT *p) override;                                                              \
    HRESULT put_##N##Width(FLOAT v) override;                                                               \
    HRESULT get_##N##Height(FLOAT *p) override;                                                             \
    HRESULT put_##N##Height(FLOAT v) override;
    YX_RECT_PROPS(Dst)
    YX_RECT_PROPS(DstClip)
    YX_RECT_PROPS(Src)
    YX_RECT_PROPS(SrcClip)
#undef YX_RECT_PROPS
    HRESULT SetDstRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) override { return SetRectMethod(kDst, l, t, w, h, r); }
    // The four methods of this group differ only in the kind they pass, so a change to
    // SetRectMethod reaches all of them. Right and bottom are not given: the last two numbers are
    // a width and a height.
    HRESULT SetDstClipRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) override {
        return SetRectMethod(kDstClip, l, t, w, h, r);
    }
    HRESULT SetSrcRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) override { return SetRectMethod(kSrc, l, t, w, h, r); }
    HRESULT SetSrcClipRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) override {
        return SetRectMethod(kSrcClip, l, t, w, h, r);
    }
    HRESULT get_ScaleMode(SHORT *p) override;
    HRESULT put_ScaleMode(SHORT v) override;
    HRESULT get_ScaleLeft(FLOAT *p) override;
    HRESULT put_ScaleLeft(FLOAT v) override;
    HRESULT get_ScaleTop(FLOAT *p) override;
    HRESULT put_ScaleTop(FLOAT v) override;
    HRESULT get_ScaleWidth(FLOAT *p) override;
    HRESULT put_ScaleWidth(FLOAT v) override;
    HRESULT get_ScaleHeight(FLOAT *p) override;
    HRESULT put_ScaleHeight(FLOAT v) override;
    HRESULT get_AutoSetRects(VARIANT_BOOL *p) override;
    HRESULT put_AutoSetRects(VARIANT_BOOL v) override;
    HRESULT get_PaintZoomFactor(FLOAT *p) override;
    HRESULT put_PaintZoomFactor(FLOAT v) override;
    HRESULT get_MousePointer(SHORT *p) override;
    HRESULT put_MousePointer(SHORT v) override;
    HRESULT get_MouseIcon(IDispatch **p) override;
    HRESULT put_MouseIcon(IDispatch *v) override;
    HRESULT get_ConvertX(FLOAT *p) override;
    HRESULT get_ConvertY(FLOAT *p) override;
    // The point comes in by value, so the answer cannot be written back into x and y, and r is a
    // 16-bit code. ConvertX and ConvertY are the matching properties, and they can only be read.
    HRESULT ClientToBitmap(FLOAT x, FLOAT y, SHORT *r) override;
    HRESULT BitmapToClient(FLOAT x, FLOAT y, SHORT *r) override;
    // paint properties
    HRESULT get_AutoRepaint(VARIANT_BOOL *p) override;
    HRESULT put_AutoRepaint(VARIANT_BOOL v) override;
    HRESULT get_BackErase(VARIANT_BOOL *p) override;
    HRESULT put_BackErase(VARIANT_BOOL v) override;
    HRESULT get_PaintDither(SHORT *p) override;
    HRESULT put_PaintDither(SHORT v) override;
    HRESULT get_BitonalScaling(SHORT *p) override;
    HRESULT put_BitonalScaling(SHORT v) override;
    HRESULT get_PaintScaling(SHORT *p) override;
    HRESULT put_PaintScaling(SHORT v) override;
    HRESULT get_PaintGamma(SHORT *p) override;
    HRESULT put_PaintGamma(SHORT v) override;
    HRESULT get_PaintROP3(LONG *p) override;
    HRESULT put_PaintROP3(LONG v) override;
    HRESULT get_EnablePaint(VARIANT_BOOL *p) override;
    HRESULT put_EnablePaint(VARIANT_BOOL v) override;
    HRESULT get_PaintSizeMode(SHORT *p) override;
    HRESULT put_PaintSizeMode(SHORT v) override;
    HRESULT get_PaintSizeUseDPI(VARIANT_BOOL *p) override;
    HRESULT put_PaintSizeUseDPI(VARIANT_BOOL v) override;
    HRESULT ForceRepaint(SHORT *r) override;
    HRESULT RepaintRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, VARIANT_BOOL erase, SHORT *r) override;
    // window
    HRESULT get_AutoScroll(VARIANT_BOOL *p) override;
    HRESULT put_AutoScroll(VARIANT_BOOL v) override;
    HRESULT get_AutoSize(VARIANT_BOOL *p) override;
    HRESULT put_AutoSize(VARIANT_BOOL v) override;
    // facts
    HRESULT get_VersionLevel(SHORT *p) override;
    HRESULT get_VersionMajor(SHORT *p) override;
    HRESULT get_VersionMinor(SHORT *p) override;
    HRESULT get_VersionProduct(BSTR *p) override;
    HRESULT get_VersionDate(BSTR *p) override;
    HRESULT get_VersionTime(BSTR *p) override;
    HRESULT AboutBox() override;
    HRESULT get_BitmapWidth(FLOAT *p) override;
    HRESULT get_BitmapHeight(FLOAT *p) override;
    HRESULT get_BitmapBits(SHORT *p) override;
    HRESULT get_BitmapXRes(SHORT *p) override;
    HRESULT put_BitmapXRes(SHORT v) override;
    HRESULT get_BitmapYRes(SHORT *p) override;
    HRESULT put_BitmapYRes(SHORT v) override;
    // pan window
    HRESULT get_PanWinX(FLOAT *p) override;
    HRESULT put_PanWinX(FLOAT v) override;
    HRESULT get_PanWinY(FLOAT *p) override;
    HRESULT put_PanWinY(FLOAT v) override;
    HRESULT get_PanWinWidth(FLOAT *p) override;
    HRESULT put_PanWinWidth(FLOAT v) override;
    HRESULT get_PanWinHeight(FLOAT *p) override;
    HRESULT put_PanWinHeight(FLOAT v) override;
    HRESULT get_PanWinRectColor(OLE_COLOR *p) override;
    HRESULT put_PanWinRectColor(OLE_COLOR v) override;
    HRESULT get_PanWinTitle(BSTR *p) override;
    HRESULT put_PanWinTitle(BSTR v) override;
    HRESULT get_PanWinSysMenu(VARIANT_BOOL *p) override;
    HRESULT put_PanWinSysMenu(VARIANT_BOOL v) override;
    HRESULT get_PanWinPaintPalette(SHORT *p) override;
    HRESULT put_PanWinPaintPalette(SHORT v) override;
    HRESULT get_PanWinBitonalScaling(SHORT *p) override;
    HRESULT put_PanWinBitonalScaling(SHORT v) override;
    HRESULT get_PanWinPaintScaling(SHORT *p) override;
    HRESULT put_PanWinPaintScaling(SHORT v) override;
    HRESULT get_PanWinPaintDither(SHORT *p) override;
    HRESULT put_PanWinPaintDither(SHORT v) override;
    HRESULT get_PanWinIcon(IDispatch **p) override;
    HRESULT put_PanWinIcon(IDispatch *v) override;
    HRESULT get_PanWinCursor(IDispatch **p) override;
    HRESULT put_PanWinCursor(IDispatch *v) override;
    HRESULT get_PanWinPointer(SHORT *p) override;
    HRESULT put_PanWinPointer(SHORT v) override;
    HRESULT ShowPanWin(VARIANT_BOOL show, SHORT *r) override;
    // magnifier
    HRESULT StartMagGlass(FLOAT w, FLOAT h, LONG zoom, OLE_COLOR pen, OLE_COLOR back, VARIANT_BOOL ellipse,
                          FLOAT border, VARIANT_BOOL threeD, LONG crosshair, VARIANT_BOOL ignoreRgn,
                          VARIANT_BOOL centre, SHORT *r) override;
    HRESULT StopMagGlass(SHORT *r) override;
    HRESULT UpdateMagGlass(VARIANT colours, LONG colourSize, OLE_HANDLE plane, SHORT first, SHORT last,
                           VARIANT_BOOL updateBitmap, SHORT *r) override;
    // Takes first and last as LONG, whereas UpdateMagGlass is limited to SHORT and so to 32767.
    // The pixel plane is a VARIANT here and a handle there.
    HRESULT UpdateMagGlassExt(VARIANT colours, VARIANT plane, LONG first, LONG last, VARIANT_BOOL updateBitmap,
                              SHORT *r) override;
    HRESULT UpdateMagGlassShape(LONG shape, OLE_HANDLE rgn, SHORT *r) override;
    HRESULT get_MagGlassMask(SHORT index, OLE_COLOR *p) override;
    HRESULT put_MagGlassMask(SHORT index, OLE_COLOR v) override;
    HRESULT get_MagGlassMaskCount(SHORT *p) override;
    HRESULT put_MagGlassMaskCount(SHORT v) override;
    HRESULT get_MagGlassFlags(SHORT *p) override;
    HRESULT put_MagGlassFlags(SHORT v) override;
    HRESULT get_EnableMagGlassEvent(VARIANT_BOOL *p) override;
    HRESULT put_EnableMagGlassEvent(VARIANT_BOOL v) override;
    // A container calls this with FALSE before it shows a modal dialog and with TRUE afterwards,
    // so that the object's modeless windows do not take input meanwhile.
    HRESULT EnableModeless(BOOL enable) override;
    HRESULT get_DataChanged(VARIANT_BOOL *p) override;
    HRESULT put_DataChanged(VARIANT_BOOL v) override;
    // AutoPan belongs to the rubber-band family; the magnifier saves and restores it.
    HRESULT PutAutoPan(VARIANT_BOOL v);

protected:
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &invalid) override;
    // A metafile records commands and has no invalid part, so there is no second rectangle as in
    // OnDraw. The bounds are in the units of the metafile, not necessarily in screen pixels.
    void OnDrawMetafile(HDC hdc, const RECT &bounds) override;
    // Uses the same agreement as MapMessage: true means the message is finished and *result holds
    // the answer, false means the framework should go on. *result must be set before true is
    // returned.
    bool OnWindowMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT *result) override;
    void OnSizeChanged() override;

    // ---- image processing, document clean-up, colour, histograms and levels ----
public:
// Turns each row of the process table into one method declaration; the same macro is passed for
// both kinds of row, and the further columns are ignored here. A new row thus declares its method
// by itself, but the link fails until a definition exists.
#define YX_PROCESS_DECLARE(name, params, ...) HRESULT name YX_WITH_RESULT params override;
    YX_PROCESS_TABLE(YX_PROCESS_DECLARE, YX_PROCESS_DECLARE)
#undef YX_PROCESS_DECLARE
    // the shared sequence: check, progress with backup, the call, restore on a
    // cancel, the change with the request flags (mark false: none), the status
    template <class F> HRESULT RunProcess(uint32_t flags, bool mark, SHORT *r, F &&op);
    // steps 2 to 4 alone, refused while another operation of this control runs
    template <class F> int RunGuarded(STATUSCALLBACK callback, bool backup, bool restore, F &&op);
    // An OLE_COLOR may name a system colour instead of holding one: 0x8000000F means the button
    // face and is no usable RGB value. A COLORREF has red in its lowest byte, so 0x0000FF is pure
    // red.
    COLORREF Rgb(OLE_COLOR c) const;
    // the record a handed value names (a hand-over block or a handed-out
    // record), or null; the view keeps it locked while it lives
    static struct_YORL_Bitmap *LockHanded(OLE_HANDLE v, yxcom::HandOverView *view);
    static int PicturizeCell(struct_YORL_Bitmap *cell, int x, int y, void *user);
    void SetAnnRectToBitmap();
    ProcessState &Proc() { return m_proc; }
    // document clean-up
    HRESULT Smooth(LONG iLength, LONG uFlags, SHORT *pResult) override;
    HRESULT LineRemove(LONG uFlags, LONG iMinLineLength, LONG iMaxLineWidth, LONG iWall, LONG iMaxWallPercent,
                       LONG iGapLength, LONG iVariance, LONG uRemoveFlags, SHORT *pResult) override;
    HRESULT BorderRemove(LONG uFlags, LONG uBorderToRemove, LONG iBorderPercent, LONG iWhiteNoiseLength, LONG iVariance,
                         SHORT *pResult) override;
    HRESULT InvertedText(LONG uFlags, LONG iMinInvertWidth, LONG iMinInvertHeight, LONG iMinBlackPercent,
                         LONG iMaxBlackPercent, SHORT *pResult) override;
    HRESULT DotRemove(LONG uFlags, LONG iMinDotWidth, LONG iMinDotHeight, LONG iMaxDotWidth, LONG iMaxDotHeight,
                      SHORT *pResult) override;
    HRESULT HolePunchRemove(LONG uFlags, LONG iMinHoleCount, LONG iMaxHoleCount, LONG iMinHoleWidth,
                            LONG iMinHoleHeight, LONG iMaxHoleWidth, LONG iMaxHoleHeight, LONG iLocation,
                            SHORT *pResult) override;
    HRESULT get_DocCleanSuccess(LONG *p) override;
    HRESULT put_DocCleanSuccess(LONG v) override;
    HRESULT get_hDocCleanRgn(OLE_HANDLE *p) override;
    HRESULT put_hDocCleanRgn(OLE_HANDLE v) override;
    HRESULT get_DocCleanBitmap(OLE_HANDLE *p) override;
    HRESULT put_DocCleanBitmap(OLE_HANDLE v) override;
    template <class F> HRESULT RunDocClean(F &&op, SHORT *r);
    // The array parameter is really a pointer, so the compiler does not check its length. The
    // caller must provide room for four floats.
    void DocCleanRect(const RECT *rc, FLOAT out[4]);
    void ClearDocCleanResults();
    // colour and palette
    HRESULT get_PaintPalette(SHORT *p) override;
    HRESULT put_PaintPalette(SHORT v) override;
    HRESULT get_ForePalette(VARIANT_BOOL *p) override;
    HRESULT put_ForePalette(VARIANT_BOOL v) override;
    HRESULT get_PaintContrast(SHORT *p) override;
    HRESULT put_PaintContrast(SHORT v) override;
    HRESULT get_PaintIntensity(SHORT *p) override;
    HRESULT put_PaintIntensity(SHORT v) override;
    HRESULT get_BitmapPalette(SHORT iIndex, OLE_COLOR *p) override;
    HRESULT put_BitmapPalette(SHORT iIndex, OLE_COLOR v) override;
    HRESULT get_UserPalette(SHORT iIndex, OLE_COLOR *p) override;
    HRESULT put_UserPalette(SHORT iIndex, OLE_COLOR v) override;
    HRESULT GetPalette(OLE_HANDLE hDC, OLE_HANDLE *pResult) override;
    HRESULT ColorRes(SHORT iBitsPerPixel, SHORT iPalette, SHORT iDither, SHORT iColors, SHORT *pResult) override;
    HRESULT ColorResList(SHORT iBitsPerPixel, SHORT iPalette, SHORT iDither, SHORT iColors, SHORT *pResult) override;
    HRESULT ColorSeparate(LONG iFlags, SHORT *pResult) override;
    HRESULT ColorMerge(LONG iFlags, SHORT *pResult) override;
    HRESULT get_ColorPlanes(SHORT iIndex, OLE_HANDLE *p) override;
    HRESULT put_ColorPlanes(SHORT iIndex, OLE_HANDLE v) override;
    HRESULT GetColorCount(LONG *pResult) override;
    HRESULT get_IsGrayscale(SHORT *p) override;
    HRESULT get_Pixel(FLOAT x, FLOAT y, OLE_COLOR *p) override;
    HRESULT put_Pixel(FLOAT x, FLOAT y, OLE_COLOR v) override;
    HRESULT HSV_HfromRGB(OLE_COLOR cr, SHORT *pResult) override;
    HRESULT HSV_SfromRGB(OLE_COLOR cr, SHORT *pResult) override;
    HRESULT HSV_VfromRGB(OLE_COLOR cr, SHORT *pResult) override;
    HRESULT RGBfromHSV(SHORT nH, SHORT nS, SHORT nV, OLE_COLOR *pResult) override;
    HRESULT get_RemapTable(SHORT iIndex, SHORT *p) override;
    HRESULT put_RemapTable(SHORT iIndex, SHORT v) override;
    HRESULT RemapIntensity(SHORT iChannel, SHORT *pResult) override;
    HRESULT get_MaskTable(SHORT iIndex, SHORT *p) override;
    HRESULT put_MaskTable(SHORT iIndex, SHORT v) override;
    HRESULT get_HTable(SHORT iIndex, SHORT *p) override;
    HRESULT put_HTable(SHORT iIndex, SHORT v) override;
    HRESULT get_STable(SHORT iIndex, SHORT *p) override;
    HRESULT put_STable(SHORT iIndex, SHORT v) override;
    HRESULT get_VTable(SHORT iIndex, SHORT *p) override;
    HRESULT put_VTable(SHORT iIndex, SHORT v) override;
    HRESULT RemapHue(VARIANT_BOOL bUseMaskTable, VARIANT_BOOL bUseHTable, VARIANT_BOOL bUseSTable,
                     VARIANT_BOOL bUseVTable, SHORT *pResult) override;
    // By the rule of this interface method the palette is allocated with the task allocator and
    // belongs to the caller, who frees it with CoTaskMemFree.
    HRESULT GetColorSet(DWORD aspect, LONG lindex, void *pvAspect, DVTARGETDEVICE *ptd, HDC hicTargetDev,
                        LOGPALETTE **ppColorSet) override;
    static int ColorResRows(struct_YORL_Bitmap *bitmap, uint8_t *row, uint32_t rows, void *user);
    HRESULT TableGet(uint8_t *table, SHORT iIndex, SHORT *p);
    // The table comes without its length and has byte entries, while the property value is a
    // SHORT. The index and the value therefore both need a range check before the store, and a
    // table handed in must be as long as the index range that TableGet and TablePut allow.
    HRESULT TablePut(uint8_t *table, SHORT iIndex, SHORT v);
    HRESULT PutPaintSetting(SHORT *slot, SHORT v, SHORT lo, SHORT hi);
    // histograms, window levelling and value ranges
    HRESULT GetHistogram(SHORT iChannel, SHORT *pResult) override;
    HRESULT get_HistogramTable(SHORT iIndex, LONG *p) override;
    HRESULT put_HistogramTable(SHORT iIndex, LONG v) override;
    HRESULT GetHistogramGray(SHORT *pResult) override;
    HRESULT get_HistogramGrayTableSize(LONG *p) override;
    HRESULT get_HistogramGrayTable(LONG nIndex, LONG *p) override;
    HRESULT put_HistogramGrayTable(LONG nIndex, LONG v) override;
    HRESULT WindowLevel(SHORT *pResult) override;
    HRESULT get_WindowLevelBitmap(VARIANT_BOOL *p) override;
    HRESULT put_WindowLevelBitmap(VARIANT_BOOL v) override;
    HRESULT WindowLevelFillLUT(OLE_COLOR crStart, OLE_COLOR crEnd, LONG nLow, LONG nHigh, SHORT nLowBit,
                               SHORT nHighBit, LONG nMinValue, LONG nMaxValue, VARIANT_BOOL bInside,
                               SHORT *pResult) override;
    HRESULT get_LevelLowBit(SHORT *p) override;
    HRESULT put_LevelLowBit(SHORT v) override;
    HRESULT get_LevelHighBit(SHORT *p) override;
    HRESULT put_LevelHighBit(SHORT v) override;
    HRESULT get_LevelLUTLength(LONG *p) override;
    HRESULT get_LevelLUT(LONG iIndex, OLE_COLOR *p) override;
    HRESULT put_LevelLUT(LONG iIndex, OLE_COLOR v) override;
    HRESULT GetMinMaxVal(SHORT *pResult) override;
    HRESULT GetMinMaxBits(SHORT *pResult) override;
    HRESULT get_MinVal(LONG *p) override;
    HRESULT get_MaxVal(LONG *p) override;
    HRESULT get_MinBit(SHORT *p) override;
    HRESULT get_MaxBit(SHORT *p) override;
    int LevelLength(int *status) const;
    int ReworkLevels(int low, int high);

private:
    // One record per control, so two controls in the same process do not share tables or results.
    // Proc gives other sources access to it.
    ProcessState m_proc;
    // ---- drawing, effects, animation and bitmap lists, scanning (draw.cpp, effects.cpp,
    // animation.cpp, twain.cpp; their state in drawfx.h) ----
public:
// Declares a getter and a setter of one type: YX_FX_PROP(SHORT, DrawMode) gives get_DrawMode(SHORT
// *) and put_DrawMode(SHORT). Read-only properties such as BitmapListCount and indexed ones such
// as AnimationPalette do not fit this shape and are written out by hand.
#define YX_FX_PROP(T, N)                                                                                         \
    HRESULT get_##N(T *p) override;                                                                             \
    HRESULT put_##N(T v) override;
    // drawing
    YX_FX_PROP(VARIANT_BOOL, DrawPersistence)
    YX_FX_PROP(SHORT, DrawMode)
    YX_FX_PROP(OLE_COLOR, DrawPenColor)
    YX_FX_PROP(SHORT, DrawPenWidth)
    YX_FX_PROP(SHORT, DrawPenStyle)
    YX_FX_PROP(OLE_COLOR, DrawFillColor)
    YX_FX_PROP(SHORT, DrawFillStyle)
    YX_FX_PROP(OLE_COLOR, DrawFontColor)
    HRESULT DrawEllipse(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) override;
    HRESULT DrawRectangle(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) override;
    // Takes two end points, unlike the ellipse and the rectangle, which take a corner and a size.
    // A line from 10,10 to 30,30 is passed as 10, 10, 30, 30, whereas a box over the same area is
    // 10, 10, 20, 20.
    HRESULT DrawLine(FLOAT x1, FLOAT y1, FLOAT x2, FLOAT y2, SHORT *r) override;
    HRESULT DrawTextOut(FLOAT x, FLOAT y, BSTR text, SHORT *r) override;
    HRESULT DrawTextWidth(BSTR text, SHORT *r) override;
    HRESULT DrawTextHeight(BSTR text, SHORT *r) override;
    // effects
    YX_FX_PROP(SHORT, PaintEffect)
    YX_FX_PROP(SHORT, TransitionStyle)
    YX_FX_PROP(SHORT, TransitionEffect)
    YX_FX_PROP(SHORT, GradientStyle)
    YX_FX_PROP(OLE_COLOR, GradientStartColor)
    YX_FX_PROP(OLE_COLOR, GradientEndColor)
    YX_FX_PROP(SHORT, GradientSteps)
    YX_FX_PROP(SHORT, PatternStyle)
    YX_FX_PROP(OLE_COLOR, PatternForeColor)
    YX_FX_PROP(OLE_COLOR, PatternBackColor)
    YX_FX_PROP(SHORT, PaintPass)
    YX_FX_PROP(SHORT, PaintMaxPasses)
    YX_FX_PROP(SHORT, EffectGrain)
    YX_FX_PROP(SHORT, EffectDelay)
    YX_FX_PROP(SHORT, WandSize)
    YX_FX_PROP(OLE_COLOR, WandColor)
    YX_FX_PROP(SHORT, ShapeTop)
    YX_FX_PROP(SHORT, ShapeLeft)
    YX_FX_PROP(SHORT, ShapeWidth)
    YX_FX_PROP(SHORT, ShapeHeight)
    YX_FX_PROP(SHORT, ShapeBorderThickness)
    YX_FX_PROP(OLE_COLOR, ShapeBorderColor)
    YX_FX_PROP(SHORT, ShapeInnerBandStyle)
    YX_FX_PROP(SHORT, ShapeInnerBandThickness)
    YX_FX_PROP(OLE_COLOR, ShapeInnerBandHiliteColor)
    YX_FX_PROP(OLE_COLOR, ShapeInnerBandShadowColor)
    YX_FX_PROP(SHORT, ShapeBackgroundStyle)
    YX_FX_PROP(SHORT, BackgroundImageTop)
    YX_FX_PROP(SHORT, BackgroundImageLeft)
    YX_FX_PROP(SHORT, BackgroundImageWidth)
    YX_FX_PROP(SHORT, BackgroundImageHeight)
    YX_FX_PROP(SHORT, ShadowXDepth)
    YX_FX_PROP(SHORT, ShadowYDepth)
    YX_FX_PROP(OLE_COLOR, ShadowColor)
    YX_FX_PROP(OLE_COLOR, TextHiliteColor)
    YX_FX_PROP(SHORT, TextLeft)
    YX_FX_PROP(SHORT, TextTop)
    YX_FX_PROP(SHORT, TextWidth)
    YX_FX_PROP(SHORT, TextHeight)
    YX_FX_PROP(SHORT, TextAngle)
    YX_FX_PROP(SHORT, TextStyle)
    YX_FX_PROP(SHORT, ShapeOuterBandStyle)
    YX_FX_PROP(SHORT, ShapeOuterBandThickness)
    YX_FX_PROP(OLE_COLOR, ShapeOuterBandHiliteColor)
    YX_FX_PROP(OLE_COLOR, ShapeOuterBandShadowColor)
    YX_FX_PROP(SHORT, ShapeBorderStyle)
    YX_FX_PROP(SHORT, FrameThickness)
    YX_FX_PROP(OLE_COLOR, FrameColor)
    YX_FX_PROP(SHORT, FrameInnerStyle)
    YX_FX_PROP(SHORT, FrameInnerThickness)
    YX_FX_PROP(OLE_COLOR, FrameInnerHiliteColor)
    YX_FX_PROP(OLE_COLOR, FrameInnerShadowColor)
    YX_FX_PROP(SHORT, FrameOuterStyle)
    YX_FX_PROP(SHORT, FrameOuterThickness)
    YX_FX_PROP(OLE_COLOR, FrameOuterHiliteColor)
    YX_FX_PROP(OLE_COLOR, FrameOuterShadowColor)
    YX_FX_PROP(SHORT, TextAlign)
    YX_FX_PROP(VARIANT_BOOL, TextWordWrap)
    YX_FX_PROP(OLE_HANDLE, BitmapAlpha)
    YX_FX_PROP(SHORT, PaintNotificationDelay)
    YX_FX_PROP(VARIANT_BOOL, Transparent)
    HRESULT DrawShape(SHORT shape, OLE_HANDLE background, SHORT *r) override;
    HRESULT DrawText(BSTR text, OLE_HANDLE foreground, SHORT *r) override;
    // animation and bitmap lists
    YX_FX_PROP(VARIANT_BOOL, AnimationEnable)
    YX_FX_PROP(SHORT, BitmapListIndex)
    HRESULT get_BitmapListCount(SHORT *p) override;
    YX_FX_PROP(FLOAT, BitmapLeft)
    YX_FX_PROP(FLOAT, BitmapTop)
    YX_FX_PROP(LONG, BitmapDelay)
    YX_FX_PROP(VARIANT_BOOL, BitmapEnableTransparency)
    YX_FX_PROP(OLE_COLOR, BitmapTransparentColor)
    YX_FX_PROP(SHORT, BitmapDisposalMethod)
    YX_FX_PROP(FLOAT, AnimationWidth)
    YX_FX_PROP(FLOAT, AnimationHeight)
    YX_FX_PROP(OLE_COLOR, AnimationBackColor)
    YX_FX_PROP(SHORT, AnimationBitsPerPixel)
    HRESULT get_AnimationPalette(SHORT index, OLE_COLOR *p) override;
    HRESULT put_AnimationPalette(SHORT index, OLE_COLOR v) override;
    YX_FX_PROP(OLE_HANDLE, AnimationBitmap)
    YX_FX_PROP(VARIANT_BOOL, AnimationLoop)
    YX_FX_PROP(VARIANT_BOOL, AutoAnimate)
    YX_FX_PROP(SHORT, AutoAnimationLoop)
    HRESULT get_InfoAnimationWidth(FLOAT *p) override;
    HRESULT get_InfoAnimationHeight(FLOAT *p) override;
    HRESULT get_InfoAnimation(VARIANT_BOOL *p) override;
    YX_FX_PROP(OLE_HANDLE, BitmapList)
    YX_FX_PROP(VARIANT_BOOL, RefBitmapList)
    YX_FX_PROP(SHORT, ProgressivePasses)
    HRESULT InsertBitmapListItem(SHORT index, OLE_HANDLE bitmap, SHORT *r) override;
    HRESULT DeleteBitmapListItems(SHORT index, SHORT count, SHORT *r) override;
    // scanning
    YX_FX_PROP(VARIANT_BOOL, EnableTwainEvent)
    YX_FX_PROP(VARIANT_BOOL, EnableTwainFileEvent)
    YX_FX_PROP(VARIANT_BOOL, EnableTwainFileFormatEvent)
    YX_FX_PROP(LONG, TwainFileFormatStatus)
    YX_FX_PROP(BSTR, TwainAppAuthor)
    YX_FX_PROP(BSTR, TwainAppFamily)
    YX_FX_PROP(BSTR, TwainAppName)
    YX_FX_PROP(BSTR, TwainSourceName)
    YX_FX_PROP(LONG, TwainMaxPages)
    YX_FX_PROP(SHORT, TwainPixelType)
    YX_FX_PROP(SHORT, TwainRes)
    YX_FX_PROP(LONG, TwainFrameLeft)
    YX_FX_PROP(LONG, TwainFrameTop)
    YX_FX_PROP(LONG, TwainFrameWidth)
    YX_FX_PROP(LONG, TwainFrameHeight)
    YX_FX_PROP(SHORT, TwainBits)
    YX_FX_PROP(SHORT, TwainFlags)
    YX_FX_PROP(SHORT, TwainIntensity)
    YX_FX_PROP(SHORT, TwainContrast)
    YX_FX_PROP(SHORT, EnableTwainFeeder)
    YX_FX_PROP(SHORT, EnableTwainAutoFeed)
    YX_FX_PROP(SHORT, EnableTwainDuplex)
    HRESULT get_TwainDuplex(SHORT *p) override;
    HRESULT get_TwainSourceCount(SHORT *p) override;
    HRESULT get_TwainSourceList(SHORT index, BSTR *p) override;
    HRESULT IsTwainAvailable(OLE_HANDLE wnd, VARIANT_BOOL *r) override;
    HRESULT TwainSelect(OLE_HANDLE wnd, SHORT *r) override;
    HRESULT TwainAcquire(OLE_HANDLE wnd, SHORT *r) override;
    HRESULT TwainAcquireFile(OLE_HANDLE wnd, BSTR name, LONG format, SHORT *r) override;
    HRESULT TwainRealize(OLE_HANDLE wnd, SHORT *r) override;
    HRESULT TwainEnumSources(OLE_HANDLE wnd, SHORT *r) override;
    HRESULT TwainCloseSession(OLE_HANDLE wnd, SHORT *r) override;
#undef YX_FX_PROP

    // Animation: start (status), stop, the step of timer 1, and the stop when the window goes.
    int StartAnimation();
    void StopAnimation();
    void AnimationTimerStep();
    // OnDestroyMessage calls this before it ends the zoom and destroys the pan window, so playback
    // is over by the time those parts go.
    void StopAnimationOnDestroy();
    // LoadGuard reads the same flag: while an animation plays, a bitmap device context that is
    // still out does not refuse a load.
    bool Playing() const { return m_playing; }
    // Loading: whether a file of that information plays as an animation; at
    // the first row of a page, the animation settings; at its end, the commit
    // (paint false when the load asks not to repaint).
    bool AnimatedLoad(const struct_file_information &info) const;
    void BeginLoadedPage(const struct_file_information &info, const struct_YORL_Bitmap &page);
    int CommitLoadedPage(const struct_file_information &info, struct_YORL_Bitmap *page, bool paint);
    void SetLoading(bool loading);
    // The animation facts of the last file information (InfoAnimation and its size).
    void NoteFileInformation(const struct_file_information &info);
    // Before the image: the erase a no-picture paint asked for and the transition passes.
    void PaintBehindImage(HDC hdc, const RECT &area, const RECT &clip, HBRUSH back) {
        m_core.PaintBehindImage(hdc, area, clip, back);
    }
    // Tests put a recording table of effect calls in (null: the library).
    void SetEffectCalls(const EffectCalls *calls);
    DrawFx &Fx();

private:
    // Deleting is left to an operator defined in a source file. Code that merely includes this
    // header therefore needs no knowledge of how a DrawFx is taken apart.
    struct DrawFxDeleter {
        void operator()(DrawFx *fx) const;
    };
    // Starts out null, so code that must not create the state can test the pointer, while Fx
    // returns a reference.
    std::unique_ptr<DrawFx, DrawFxDeleter> m_fx;
    HDC OpenDrawing(bool text, HRESULT *hr);
    void CloseDrawing(const RECT *client, bool inflate);
    HRESULT DrawFigure(int kind, FLOAT a, FLOAT b, FLOAT c, FLOAT d, SHORT *r);
    HRESULT MeasureText(BSTR text, bool height, SHORT *r);
    // One routine behind many setters: the slot points at the stored value and the remaining
    // arguments carry what differs between properties. Since ok arrives as a finished answer, the
    // caller does its range check before the call.
    HRESULT PutFxShort(SHORT *slot, SHORT v, bool ok, uint32_t flags, bool sameNothing, bool modified);
    // The slot is a LONG because st stores its colours that way, while the property itself is an
    // OLE_COLOR. Both have 32 bits, so the system colour mark in the top byte survives the change
    // of type.
    HRESULT PutFxColor(LONG *slot, OLE_COLOR v, bool refresh, uint32_t flags, bool modified);
    HRESULT PutFxPos(SHORT *slot, SHORT v, bool vertical, bool allowNegative);
    HRESULT GetFxPos(SHORT slot, bool vertical, SHORT *p);
    HRESULT PutFrameWidth(SHORT *slot, SHORT v);
    void PassPanUpdate();
    HDC ImageDC(OLE_HANDLE value, int *status, struct_YORL_Bitmap **bitmap, HGLOBAL *mem);
    HRESULT FrameCheck(FLOAT *p, bool get);
    HRESULT PerFrameCheck();
    void EmptyForList();
    void AfterListMove();
    int TwainStore(HWND wnd);
    HRESULT TwainText(char *field, BSTR v);
    void TakeScannedPage();
    // This and the three callbacks after it are static, as the scanning layer calls plain function
    // pointers. The user argument is what links them to a control.
    static int TwainPageCallback(struct_YORL_Bitmap *bitmap, void *user);
    static int TwainFileCallback(const char *name, void *user);
    static int TwainFormatCallback(int format, int last, void *user);
    static int TwainSourceCallback(const char *name, int length, void *user);
public:
    // ---- images in and out: loading, file information, saving, tags and
    // comments, memory, arrays and feeds, exchange with Windows objects,
    // file drops (state in io, imageio.h) ----
    // shared steps of every load, query and save
    void PrepareLoad(_LOADFILEOPTION *opts, LONG firstPage, LONG pageLimit, bool withInfo);
    void PrepareInfo(_LOADFILEOPTION *opts, LONG page, bool withInfo);
    void EndInfo();
    int FinishLoad(int status);
    void PrepareSaveOptions(_SAVEFILEOPTION *opts, LONG page, SHORT modify, bool animated, int bits);
    static int LoadRowCallback(struct_file_information *info, struct_YORL_Bitmap *page, void *rows, uint32_t flags,
                               int row, int lines, void *user);
    static int LoadInfoCallback(YFILE file, _LOADINFO *info, void *user);
    static int SaveProgressCallback(struct_YORL_Bitmap *bitmap, void *buffer, uint32_t row, uint32_t rows, void *user);
    int CommitPage(struct_YORL_Bitmap *page, bool final);
    int ProgressSave(const char *name, int format, int bits, int quality, _SAVEFILEOPTION *opts);
    // Adds one bit to whatever flags the load already has: base 0x02 becomes 0x42 with
    // LoadCompressed on and stays 0x02 with it off. A base that already contains 0x40 keeps it in
    // both cases.
    uint32_t LoadFlags(uint32_t base) const { return base | (st.LoadCompressed ? 0x40u : 0u); }
    // a fresh copy of the preferred-format record for one engine call (null: none)
    struct_file_information *PreferredFormat();
    IDropTarget *DropTarget();
    void RegisterDrop();
    // the load of the first page of a dropped file (status of the load)
    int DropLoad(const char *name);
    // the guard of every load: a GetBitmapDC context out refuses it
    int LoadGuard() const { return !m_playing && m_getBitmapDCs > 0 ? -2 : 1; }
    // blobs of bound images (database columns and the bound-image reader)
    int BoundBlobReader(const BYTE *blob, uint64_t size, SHORT bits, ANNHANDLE *annotations);
    int BoundBlobWriter(int format, int bits, int quality, HGLOBAL *blob, uint32_t *size);
    // the feed a new one or the control's end stops first
    void StopRunningFeeds();
    void IoShutdown();
    // for the window messages: closing the data path's download, the client DC
    void CloseBitmapDownload();
    // Null while no context is handed out. ReleaseClientDCOnDestroy drops the context with the
    // window, so a caller must not keep the handle beyond that.
    HDC ClientDC() const { return io.client.dc; }
    // the palette a LoadInfo handler's palette flag hands the engine
    RGBQUAD *LoadInfoPalette() { return io.liPalette; }
    // both data paths arrive here and go to their families
    void OnDataAvailable(YxComDataPath *path, const BYTE *data, size_t size, DWORD flags) override;
    // Both paths report here, and the path pointer tells them apart, since the two objects are
    // members with different addresses.
    void OnDataPathError(YxComDataPath *path, HRESULT hr) override;
    void BitmapPathData(const BYTE *data, size_t size, DWORD flags);
    void BitmapPathError();
    // a finished download's close: posted to the window, or left to the refresh step
    void RequestDownloadClose();
    // Shared by the load, save, drop and data binding families, and public so that their helpers
    // can reach it. It holds, among other things, the client device context, the drop registration
    // flag and the bound cursor; the window's destruction resets the first two.
    IoState io;

    // The methods of this family answer twice: pResult takes the control's 16-bit code, and the
    // HRESULT says whether the call itself failed or an error was raised. A script that has method
    // errors turned off learns of a failure only from the code.
    HRESULT Load(BSTR pszName, SHORT iBitsPerPixel, LONG lPage, LONG lPages, SHORT *pResult) override;
    HRESULT GetFileInfo(BSTR pszName, LONG lPage, LONG uFlags, SHORT *pResult) override;
    HRESULT LoadStamp(BSTR pszName, SHORT *pResult) override;
    HRESULT ReadLoadResolutions(BSTR pszFile, SHORT *pResult) override;
    HRESULT SetLoadResolution(SHORT iFormat, FLOAT fWidth, FLOAT fHeight, SHORT *pResult) override;
    HRESULT GetLoadResolution(SHORT iFormat, SHORT *pResult) override;
    HRESULT PreLoadFilters(SHORT iFixedFilters, SHORT iCachedFilters, BSTR pszFilters, SHORT *pResult) override;
    HRESULT IgnoreFilters(BSTR pszFilters, SHORT *pResult) override;
    HRESULT GetServerBitmap(LONG pServer, SHORT *pResult) override;
    HRESULT get_InfoPage(LONG *p) override;
    HRESULT get_InfoTotalPages(LONG *p) override;
    HRESULT get_InfoSizeDisk(LONG *p) override;
    HRESULT get_InfoSizeMem(LONG *p) override;
    HRESULT get_InfoXRes(LONG *p) override;
    HRESULT get_InfoYRes(LONG *p) override;
    HRESULT get_InfoIFD(LONG *p) override;
    HRESULT get_InfoFormat(SHORT *p) override;
    HRESULT get_InfoBits(SHORT *p) override;
    HRESULT get_InfoViewPerspective(SHORT *p) override;
    HRESULT get_InfoWidth(FLOAT *p) override;
    HRESULT get_InfoHeight(FLOAT *p) override;
    // The returned string is a fresh BSTR for the caller, who frees it with SysFreeString. A
    // pointer to internal text must not be handed out here, because the caller's free would hit
    // memory it does not own.
    HRESULT get_InfoCompress(BSTR *p) override;
    HRESULT get_InfoHasAlpha(VARIANT_BOOL *p) override;
    HRESULT get_InfoPCDRes(SHORT iIndex, VARIANT_BOOL *p) override;
    HRESULT get_PCDRes(SHORT *p) override;
    HRESULT put_PCDRes(SHORT v) override;
    HRESULT get_LoadResolutionCount(SHORT *p) override;
    HRESULT get_LoadResolutionWidth(SHORT iIndex, FLOAT *p) override;
    HRESULT get_LoadResolutionHeight(SHORT iIndex, FLOAT *p) override;
    HRESULT get_LoadInfoFormat(SHORT *p) override;
    HRESULT put_LoadInfoFormat(SHORT v) override;
    HRESULT get_LoadInfoBits(SHORT *p) override;
    HRESULT put_LoadInfoBits(SHORT v) override;
    HRESULT get_LoadInfoXRes(SHORT *p) override;
    HRESULT put_LoadInfoXRes(SHORT v) override;
    HRESULT get_LoadInfoYRes(SHORT *p) override;
    HRESULT put_LoadInfoYRes(SHORT v) override;
    HRESULT get_LoadInfoOffset(LONG *p) override;
    HRESULT put_LoadInfoOffset(LONG v) override;
    HRESULT get_LoadInfoFlags(LONG *p) override;
    HRESULT put_LoadInfoFlags(LONG v) override;
    HRESULT get_LoadInfoWidth(FLOAT *p) override;
    HRESULT put_LoadInfoWidth(FLOAT v) override;
    HRESULT get_LoadInfoHeight(FLOAT *p) override;
    HRESULT put_LoadInfoHeight(FLOAT v) override;
    HRESULT get_PreferredLoadFormat(SHORT *p) override;
    HRESULT put_PreferredLoadFormat(SHORT v) override;
    HRESULT get_LoadUseViewPerspective(VARIANT_BOOL *p) override;
    HRESULT put_LoadUseViewPerspective(VARIANT_BOOL v) override;
    HRESULT get_PaintWhileLoad(VARIANT_BOOL *p) override;
    HRESULT put_PaintWhileLoad(VARIANT_BOOL v) override;
    HRESULT get_LoadCompressed(VARIANT_BOOL *p) override;
    HRESULT put_LoadCompressed(VARIANT_BOOL v) override;
    HRESULT get_LoadIFD(LONG *p) override;
    HRESULT put_LoadIFD(LONG v) override;
    HRESULT get_WMFResolution(LONG *p) override;
    HRESULT put_WMFResolution(LONG v) override;
    HRESULT get_PDFXResolution(LONG *p) override;
    HRESULT put_PDFXResolution(LONG v) override;
    HRESULT get_PDFYResolution(LONG *p) override;
    HRESULT put_PDFYResolution(LONG v) override;
    HRESULT get_PDFDisplayDepth(LONG *p) override;
    HRESULT put_PDFDisplayDepth(LONG v) override;
    HRESULT get_PDFTextAlpha(LONG *p) override;
    HRESULT put_PDFTextAlpha(LONG v) override;
    HRESULT get_PDFGraphicsAlpha(LONG *p) override;
    HRESULT put_PDFGraphicsAlpha(LONG v) override;
    HRESULT get_PDFUseLibFonts(VARIANT_BOOL *p) override;
    HRESULT put_PDFUseLibFonts(VARIANT_BOOL v) override;
    HRESULT get_RasterizeViewportWidth(SHORT *p) override;
    HRESULT put_RasterizeViewportWidth(SHORT v) override;
    HRESULT get_RasterizeViewportHeight(SHORT *p) override;
    HRESULT put_RasterizeViewportHeight(SHORT v) override;
    HRESULT get_RasterizeViewMode(SHORT *p) override;
    HRESULT put_RasterizeViewMode(SHORT v) override;
    HRESULT get_BitmapDataPath(BSTR *p) override;
    HRESULT put_BitmapDataPath(BSTR v) override;
    HRESULT get_OLEDropAllowed(VARIANT_BOOL *p) override;
    HRESULT put_OLEDropAllowed(VARIANT_BOOL v) override;
    HRESULT get_OLEDropAutoLoad(VARIANT_BOOL *p) override;
    HRESULT put_OLEDropAutoLoad(VARIANT_BOOL v) override;
    // saving
    HRESULT Save(BSTR pszName, SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality, SHORT iModify, SHORT *pResult) override;
    HRESULT SaveOffset(BSTR pszName, LONG iOffsetBegin, SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality, SHORT iModify,
                       SHORT *pResult) override;
    HRESULT SaveWithStamp(BSTR pszName, SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality, FLOAT fStampWidth,
                          FLOAT fStampHeight, SHORT iStampBits, SHORT *pResult) override;
    HRESULT DeletePage(BSTR pszName, LONG lPage, SHORT *pResult) override;
    HRESULT WriteComment(BSTR pszFile, LONG lPage, SHORT *pResult) override;
    // The result VARIANT belongs to the caller, who clears it. An implementation has to initialise
    // it before the first early return, or the caller would clear random contents.
    HRESULT ReadComment(BSTR pszFile, LONG lPage, SHORT iIndex, VARIANT *pResult) override;
    HRESULT get_Comment(SHORT iIndex, VARIANT *p) override;
    HRESULT put_Comment(SHORT iIndex, VARIANT v) override;
    // The data arrives as a VARIANT by value, yet what it points to still belongs to the caller.
    // By the Automation rule for input arguments it may be read or copied but not cleared, or the
    // array or string would be freed twice.
    HRESULT SetTag(LONG lTag, SHORT iType, LONG lCount, VARIANT vData, SHORT *pResult) override;
    HRESULT GetTagData(LONG lTag, VARIANT *pResult) override;
    HRESULT GetTagCount(LONG lTag, LONG *pResult) override;
    HRESULT GetTagType(LONG lTag, SHORT *pResult) override;
    HRESULT WriteTag(BSTR pszFile, LONG lPage, SHORT *pResult) override;
    HRESULT ReadTag(BSTR pszFile, LONG lPage, LONG lTag, SHORT *pResult) override;
    HRESULT SetServerBitmap(LONG pServer, SHORT *pResult) override;
    HRESULT get_SavePage(LONG *p) override;
    HRESULT put_SavePage(LONG v) override;
    HRESULT get_SaveInterlaced(VARIANT_BOOL *p) override;
    HRESULT put_SaveInterlaced(VARIANT_BOOL v) override;
    HRESULT get_SaveLSB(VARIANT_BOOL *p) override;
    HRESULT put_SaveLSB(VARIANT_BOOL v) override;
    HRESULT get_SavePad4(VARIANT_BOOL *p) override;
    HRESULT put_SavePad4(VARIANT_BOOL v) override;
    HRESULT get_SavePageNumberTag(VARIANT_BOOL *p) override;
    HRESULT put_SavePageNumberTag(VARIANT_BOOL v) override;
    HRESULT get_SaveIFD(LONG *p) override;
    HRESULT put_SaveIFD(LONG v) override;
    HRESULT get_SaveResolutionCount(SHORT *p) override;
    HRESULT put_SaveResolutionCount(SHORT v) override;
    HRESULT get_SaveResolutionWidth(SHORT iIndex, FLOAT *p) override;
    HRESULT put_SaveResolutionWidth(SHORT iIndex, FLOAT v) override;
    HRESULT get_SaveResolutionHeight(SHORT iIndex, FLOAT *p) override;
    HRESULT put_SaveResolutionHeight(SHORT iIndex, FLOAT v) override;
    HRESULT get_FileSizeWritten(LONG *p) override;
    // memory, arrays and feeds
    HRESULT LoadMemory(OLE_HANDLE hMem, SHORT iBitsPerPixel, LONG lPage, LONG lPages, LONG iSize, SHORT *pResult) override;
    HRESULT SaveMemory(OLE_HANDLE *phMem, SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality, LONG *piSize,
                       SHORT *pResult) override;
    HRESULT GetMemoryInfo(OLE_HANDLE hMem, LONG lPage, LONG iSize, SHORT *pResult) override;
    HRESULT LoadArray(VARIANT vMem, SHORT iBitsPerPixel, LONG lPage, LONG lPages, LONG lSize, SHORT *pResult) override;
    HRESULT SaveArray(SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality, VARIANT *pResult) override;
    HRESULT ArraySize(VARIANT vMem, LONG *pResult) override;
    HRESULT StartFeedLoad(SHORT iBitsPerPixel, LONG lPage, LONG lPages, SHORT *pResult) override;
    // Belongs between StartFeedLoad and StopFeedLoad and may be called repeatedly, each time with
    // the next piece of the data. A feed that was not stopped is ended by StopRunningFeeds.
    HRESULT FeedLoad(VARIANT vBuffer, LONG iSize, SHORT *pResult) override;
    HRESULT StopFeedLoad(SHORT *pResult) override;
    // exchange with Windows objects, device contexts, print jobs
    HRESULT Copy(SHORT iFlags, SHORT *pResult) override;
    HRESULT Paste(SHORT iFlags, SHORT *pResult) override;
    HRESULT SetDIB(OLE_HANDLE hDIB, SHORT *pResult) override;
    HRESULT GetDIB(OLE_HANDLE *pResult) override;
    HRESULT GetDIB2(LONG nType, OLE_HANDLE *pResult) override;
    HRESULT SetDDB(OLE_HANDLE hDC, OLE_HANDLE hBitmap, OLE_HANDLE hPalette, SHORT *pResult) override;
    HRESULT GetDDB(OLE_HANDLE hDC, OLE_HANDLE *pResult) override;
    HRESULT GetPicture(IDispatch **pResult) override;
    HRESULT SetPicture(IDispatch *pPicture, SHORT *pResult) override;
    HRESULT Capture(OLE_HANDLE hDC, FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight, SHORT *pResult) override;
    HRESULT Render(OLE_HANDLE hDC, FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight, SHORT *pResult) override;
    HRESULT GetBitmapDC(OLE_HANDLE *pResult) override;
    // Each context from GetBitmapDC has to come back through here. While the count in
    // m_getBitmapDCs is above zero and no animation plays, LoadGuard answers -2 and loads are
    // refused.
    HRESULT ReleaseBitmapDC(SHORT *pResult) override;
    HRESULT GetClientDC(OLE_HANDLE *pResult) override;
    // Gives back the context from GetClientDC. If a caller leaves this out, the window's
    // destruction drops the context instead.
    HRESULT ReleaseClientDC(SHORT *pResult) override;
    HRESULT PrintStart(OLE_HANDLE *pResult) override;
    HRESULT PrintNewPage(OLE_HANDLE hDC) override;
    HRESULT PrintEnd(OLE_HANDLE hDC) override;
    HRESULT get_PrinterScaleWidth(FLOAT *p) override;
    HRESULT get_PrinterScaleHeight(FLOAT *p) override;
    // the record set of an ODBC data source
    int LoadRecordImage();
    HRESULT DbFailure(const DbError &e);
    HRESULT dbOpen(BSTR pszConnect, BSTR pszSQL, BSTR pszField, LONG iOptions, VARIANT_BOOL *pResult) override;
    HRESULT dbClose() override;
    HRESULT dbAddNew() override;
    HRESULT dbDelete() override;
    HRESULT dbEdit() override;
    HRESULT dbMove(LONG lRows) override;
    HRESULT dbMoveFirst() override;
    HRESULT dbMoveLast() override;
    HRESULT dbMoveNext() override;
    HRESULT dbMovePrev() override;
    HRESULT dbRequery(VARIANT_BOOL *pResult) override;
    HRESULT dbUpdate(SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality, SHORT *pResult) override;
    HRESULT get_dbIsOpen(VARIANT_BOOL *p) override;
    HRESULT get_dbCanAppend(VARIANT_BOOL *p) override;
    HRESULT get_dbCanRestart(VARIANT_BOOL *p) override;
    HRESULT get_dbCanScroll(VARIANT_BOOL *p) override;
    HRESULT get_dbCanUpdate(VARIANT_BOOL *p) override;
    HRESULT get_dbIsBOF(VARIANT_BOOL *p) override;
    HRESULT get_dbIsEOF(VARIANT_BOOL *p) override;
    HRESULT get_dbIsDeleted(VARIANT_BOOL *p) override;
    HRESULT get_dbRecordCount(LONG *p) override;
    HRESULT get_dbCurrentRecord(LONG *p) override;
    HRESULT get_dbEditMode(SHORT *p) override;
    HRESULT get_dbLockingMode(SHORT *p) override;
    HRESULT put_dbLockingMode(SHORT v) override;
    HRESULT get_dbLoadBits(SHORT *p) override;
    HRESULT put_dbLoadBits(SHORT v) override;
    // container binding (the bound image blob of a cursor's column)
    void *BindingQueryItf(const IID &iid);
    void BindingShutdown();
    void ReleaseCursor();
    void AttachCursor(ICursor *cursor);
    void ShareCursorOf(CYorlCtrl *other);
    bool HoldsCursor() const { return io.cursor != nullptr; }
    // Containers pass null here when they let go of the control, so the override has to cope with
    // a site that disappears as well as with a new one.
    HRESULT SetClientSite(IOleClientSite *site) override;
    HRESULT SourceChanged(DISPID dispid, BOOL bound, BOOL *ownTransfer);
    HRESULT FindBoundColumn();
    void LoadBoundColumn(bool newRow);
    int ReadBoundStream(IStream *stream, ANNHANDLE *annotations);
    HRESULT WriteBoundColumn();
    HRESULT BoundAboutToDo();
    // Reads the same member as the DataChanged property, as a plain bool. A nonzero value other
    // than -1 counts as changed.
    bool DataChangedFlag() const { return m_dataChanged != VARIANT_FALSE; }
    // DataField for a property browser: the bound cursor's column names
    bool DataFieldNames(std::vector<YxComPredefined> *out);
    // The counterpart of DataFieldNames: it turns a cookie from that list into the value for
    // DataField. The two have to number the columns alike.
    bool DataFieldName(DWORD cookie, VARIANT *out);
    HRESULT get_DataSource(IUnknown **p) override;
    HRESULT put_DataSource(IUnknown *v) override;
    HRESULT get_DataField(BSTR *p) override;
    HRESULT put_DataField(BSTR v) override;
    HRESULT get_DataLoadBits(SHORT *p) override;
    HRESULT put_DataLoadBits(SHORT v) override;
    HRESULT get_DataSaveBits(SHORT *p) override;
    HRESULT put_DataSaveBits(SHORT v) override;
    HRESULT get_DataSaveFormat(SHORT *p) override;
    HRESULT put_DataSaveFormat(SHORT v) override;
    HRESULT get_DataSaveQuality(SHORT *p) override;
    HRESULT put_DataSaveQuality(SHORT v) override;
    // ---- end of images in and out ----

    // ---- regions, floater, rubber band and zoom, annotation members and events,
    // ---- window messages (state in Interact, interact.h) ----
public:
    // The struct keyword introduces the type by name only, so this header does not need
    // interact.h. Code that must not depend on the state existing tests m_ix instead, as
    // OnDestroyMessage does before it kills the timers.
    struct Interact &Ix();
    // paint hooks: before the image is painted and after the annotations
    void PaintOverlaysOff(HDC hdc, const RECT &invalid);
    void PaintOverlaysOn(HDC hdc, const RECT &area);
    // the region as the clip of a PaintRgnOnly paint (null: no such clip)
    HRGN PaintRgnClip();
    // PreTranslate asks this before it scrolls. A new kind of marking has to be reflected here, or
    // the cursor keys would move the image in the middle of a drag.
    bool MarkingActive() const;
    void DrawRgnFrame(HDC hdc, const RECT *clip);
    void DrawRgnFrameOnClient();
    void EraseRgnFrame();
    void DrawRubberBand(HDC hdc, const RECT *clip);
    void DrawRubberBandOnClient();
    void EraseFloater(HDC hdc);
    void DrawFloater(HDC hdc);
    HRESULT FloaterSize(bool vertical, FLOAT *p);
    // Needed when the zoom has to stop early: OnDestroyMessage calls it while m_zoom still runs,
    // after timer 3 has been stopped.
    void EndZoomIn();
    // The return value becomes the result of the WM_ANNEVENT message, so the engine sees what the
    // handler decided. The code is the message's wParam and the payload its lParam, passed on
    // unchanged by MapMessage.
    LRESULT AnnEventMessage(WPARAM code, LPARAM lp);
    LRESULT AnnHyperlinkMessage(WPARAM block, LPARAM object);
    void FireSelection(ANNHANDLE object, bool hyperlinkMenu);
    int SelectionArray(ANNHANDLE object, VARIANT *out, SHORT *count, bool automationWhenEmpty);
    void ToolbarToolChecked();
    void SyncToolbarTool(SHORT tool);
    // Returns a reference so that a caller can set the flag and clear it again. Whoever sets it
    // must clear it on each way out.
    bool &ToolbarGuard();
    ANNHANDLE AnnAutomationHandle() const { return m_annAuto; }
    // the message map of the window (the view's own messages come first)
    bool MapMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT *result);
    // TRUE means that the message has already been translated and dispatched. A caller that
    // dispatches it again would deliver the key twice.
    BOOL PreTranslate(MSG *msg);
    HRESULT TranslateAccelerator(MSG *msg) override;
    HRESULT OnAmbientPropertyChange(DISPID id) override;
    // the annotation data path's arrivals (the bitmap's are the load family's)
    void AnnPathData(const BYTE *data, size_t count, DWORD flags);
    void AnnPathError();
    // the window's end: the client DC handed out and the drop registration go
    void ReleaseClientDCOnDestroy();
    void RevokeDropOnDestroy();
    // the block AnnSaveTag made, for the next save's annotation tag (null: none)
    HGLOBAL AnnTagBlock(uint32_t *size) const;
    // The block is held locked between the two calls, so it has to be unlocked before it is freed.
    // Setting the handle and the size back together keeps AnnTagBlock from reporting a length for
    // a block that is gone.
    void FreeAnnTagBlock();

    // regions
    HRESULT get_HasRgn(VARIANT_BOOL *p) override;
    HRESULT get_RgnLeft(FLOAT *p) override;
    HRESULT get_RgnTop(FLOAT *p) override;
    HRESULT get_RgnWidth(FLOAT *p) override;
    HRESULT get_RgnHeight(FLOAT *p) override;
    HRESULT get_RgnMarkingMode(SHORT *p) override;
    HRESULT put_RgnMarkingMode(SHORT v) override;
    HRESULT get_RgnFrameType(SHORT *p) override;
    HRESULT put_RgnFrameType(SHORT v) override;
    HRESULT get_RgnFrameColor(OLE_COLOR *p) override;
    HRESULT put_RgnFrameColor(OLE_COLOR v) override;
    HRESULT get_PolygonSize(SHORT *p) override;
    HRESULT put_PolygonSize(SHORT v) override;
    HRESULT get_PolygonX(SHORT i, FLOAT *p) override;
    HRESULT put_PolygonX(SHORT i, FLOAT v) override;
    HRESULT get_PolygonY(SHORT i, FLOAT *p) override;
    HRESULT put_PolygonY(SHORT i, FLOAT v) override;
    HRESULT get_PaintRgnOnly(VARIANT_BOOL *p) override;
    HRESULT put_PaintRgnOnly(VARIANT_BOOL v) override;
    HRESULT SetRgnRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT mode, SHORT *r) override;
    HRESULT SetRgnEllipse(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT mode, SHORT *r) override;
    HRESULT SetRgnRoundRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, FLOAT we, FLOAT he, SHORT mode, SHORT *r) override;
    HRESULT SetRgnPolygon(SHORT fill, SHORT mode, SHORT *r) override;
    HRESULT SetRgnHandle(OLE_HANDLE rgn, FLOAT dx, FLOAT dy, SHORT mode, SHORT *r) override;
    HRESULT SetRgnColor(OLE_COLOR c, SHORT mode, SHORT *r) override;
    HRESULT SetRgnColorRGBRange(OLE_COLOR lo, OLE_COLOR hi, SHORT mode, SHORT *r) override;
    HRESULT SetRgnColorHSVRange(LONG h0, LONG s0, LONG v0, LONG h1, LONG s1, LONG v1, SHORT mode, SHORT *r) override;
    HRESULT SetRgnMagicWand(FLOAT x, FLOAT y, SHORT tolerance, SHORT mode, SHORT *r) override;
    HRESULT OffsetRgn(FLOAT dx, FLOAT dy, SHORT *r) override;
    HRESULT FreeRgn(SHORT *r) override;
    HRESULT GetRgnArea(LONG *r) override;
    HRESULT GetRgnHandle(OLE_HANDLE *r) override;
    HRESULT IsPtInRgn(FLOAT x, FLOAT y, VARIANT_BOOL *r) override;
    HRESULT DeleteRgnHandle(OLE_HANDLE rgn, VARIANT_BOOL *r) override;
    // floater
    HRESULT get_Floater(OLE_HANDLE *p) override;
    HRESULT put_Floater(OLE_HANDLE v) override;
    HRESULT get_FloaterVisible(VARIANT_BOOL *p) override;
    HRESULT put_FloaterVisible(VARIANT_BOOL v) override;
    HRESULT get_FloaterDstLeft(FLOAT *p) override;
    HRESULT put_FloaterDstLeft(FLOAT v) override;
    HRESULT get_FloaterDstTop(FLOAT *p) override;
    HRESULT put_FloaterDstTop(FLOAT v) override;
    HRESULT get_FloaterDstWidth(FLOAT *p) override;
    HRESULT put_FloaterDstWidth(FLOAT v) override;
    HRESULT get_FloaterDstHeight(FLOAT *p) override;
    HRESULT put_FloaterDstHeight(FLOAT v) override;
    HRESULT get_FloaterDstClipLeft(FLOAT *p) override;
    HRESULT put_FloaterDstClipLeft(FLOAT v) override;
    HRESULT get_FloaterDstClipTop(FLOAT *p) override;
    HRESULT put_FloaterDstClipTop(FLOAT v) override;
    HRESULT get_FloaterDstClipWidth(FLOAT *p) override;
    HRESULT put_FloaterDstClipWidth(FLOAT v) override;
    HRESULT get_FloaterDstClipHeight(FLOAT *p) override;
    HRESULT put_FloaterDstClipHeight(FLOAT v) override;
    HRESULT get_FloaterWidth(FLOAT *p) override;
    HRESULT get_FloaterHeight(FLOAT *p) override;
    HRESULT GetFloaterHandle(OLE_HANDLE *r) override;
    HRESULT IsPtInFloater(FLOAT x, FLOAT y, VARIANT_BOOL *r) override;
    HRESULT SetFloaterDstRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) override;
    HRESULT SetFloaterDstClipRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) override;
    // rubber band, panning, zoom
    HRESULT get_RubberBandVisible(VARIANT_BOOL *p) override;
    HRESULT put_RubberBandVisible(VARIANT_BOOL v) override;
    HRESULT get_RubberBandLeft(FLOAT *p) override;
    HRESULT put_RubberBandLeft(FLOAT v) override;
    HRESULT get_RubberBandTop(FLOAT *p) override;
    HRESULT put_RubberBandTop(FLOAT v) override;
    HRESULT get_RubberBandWidth(FLOAT *p) override;
    HRESULT put_RubberBandWidth(FLOAT v) override;
    HRESULT get_RubberBandHeight(FLOAT *p) override;
    HRESULT put_RubberBandHeight(FLOAT v) override;
    HRESULT SetRubberBandRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) override;
    HRESULT get_AutoRubberBand(VARIANT_BOOL *p) override;
    HRESULT put_AutoRubberBand(VARIANT_BOOL v) override;
    HRESULT get_AutoPan(VARIANT_BOOL *p) override;
    HRESULT put_AutoPan(VARIANT_BOOL v) override;
    HRESULT get_EnableZoomInRect(VARIANT_BOOL *p) override;
    HRESULT put_EnableZoomInRect(VARIANT_BOOL v) override;
    HRESULT ZoomToRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) override;
    HRESULT ZoomIn(SHORT *r) override;
    // annotations
    HRESULT get_AnnUserMode(SHORT *p) override;
    HRESULT put_AnnUserMode(SHORT v) override;
    HRESULT get_AnnTool(SHORT *p) override;
    HRESULT put_AnnTool(SHORT v) override;
    HRESULT get_AnnPasteReady(VARIANT_BOOL *p) override;
    HRESULT get_AnnContainer(OLE_HANDLE *p) override;
    HRESULT put_AnnContainer(OLE_HANDLE v) override;
    HRESULT get_AnnAutomation(OLE_HANDLE *p) override;
    HRESULT get_AnnAutoDrawEnable(VARIANT_BOOL *p) override;
    HRESULT put_AnnAutoDrawEnable(VARIANT_BOOL v) override;
    HRESULT get_AnnAutoMenuEnable(VARIANT_BOOL *p) override;
    HRESULT put_AnnAutoMenuEnable(VARIANT_BOOL v) override;
    HRESULT get_AnnDataPath(BSTR *p) override;
    HRESULT put_AnnDataPath(BSTR v) override;
    HRESULT get_AnnAutoRotate(VARIANT_BOOL *p) override;
    HRESULT put_AnnAutoRotate(VARIANT_BOOL v) override;
    HRESULT get_AnnAutoResize(VARIANT_BOOL *p) override;
    HRESULT put_AnnAutoResize(VARIANT_BOOL v) override;
    HRESULT get_AnnShowLockedIcon(VARIANT_BOOL *p) override;
    HRESULT put_AnnShowLockedIcon(VARIANT_BOOL v) override;
    HRESULT get_AnnHyperlinkMenuEnable(VARIANT_BOOL *p) override;
    HRESULT put_AnnHyperlinkMenuEnable(VARIANT_BOOL v) override;
    HRESULT get_AnnUndoEnable(VARIANT_BOOL *p) override;
    HRESULT put_AnnUndoEnable(VARIANT_BOOL v) override;
    HRESULT get_AnnUndoDepth(SHORT *p) override;
    HRESULT put_AnnUndoDepth(SHORT v) override;
    HRESULT get_AnnAutoDialogFontSize(SHORT *p) override;
    HRESULT put_AnnAutoDialogFontSize(SHORT v) override;
    HRESULT get_AnnRectLeft(OLE_HANDLE h, FLOAT *p) override;
    HRESULT put_AnnRectLeft(OLE_HANDLE h, FLOAT v) override;
    HRESULT get_AnnRectTop(OLE_HANDLE h, FLOAT *p) override;
    HRESULT put_AnnRectTop(OLE_HANDLE h, FLOAT v) override;
    HRESULT get_AnnRectWidth(OLE_HANDLE h, FLOAT *p) override;
    HRESULT put_AnnRectWidth(OLE_HANDLE h, FLOAT v) override;
    HRESULT get_AnnRectHeight(OLE_HANDLE h, FLOAT *p) override;
    HRESULT put_AnnRectHeight(OLE_HANDLE h, FLOAT v) override;
    HRESULT get_AnnToolbar(IDispatch **p) override;
    HRESULT get_TestAnnMenu(IDispatch **p) override;
    HRESULT put_TestAnnMenu(IDispatch *v) override;
    HRESULT AnnCreate(SHORT type, VARIANT_BOOL autoInsert, VARIANT_BOOL visible, OLE_HANDLE *r) override;
    HRESULT AnnInsert(OLE_HANDLE container, OLE_HANDLE object, VARIANT_BOOL strip, SHORT *r) override;
    HRESULT AnnDestroy(OLE_HANDLE object, SHORT flags, SHORT *r) override;
    HRESULT AnnDefine(OLE_HANDLE object, FLOAT x, FLOAT y, SHORT state, SHORT *r) override;
    HRESULT AnnSetAutoDefaults(OLE_HANDLE object, SHORT flags, SHORT *r) override;
    HRESULT AnnGetType(OLE_HANDLE object, SHORT *r) override;
    // The tag is a SHORT here, while AnnGetTag and AnnGetObjectFromTag use LONG. Tags set through
    // this method therefore lie between -32768 and 32767, although a search may ask for larger
    // ones.
    HRESULT AnnSetTag(OLE_HANDLE object, SHORT tag, SHORT *r) override;
    HRESULT AnnGetTag(OLE_HANDLE object, LONG *r) override;
    HRESULT AnnGetObjectFromTag(OLE_HANDLE object, LONG tag, VARIANT_BOOL selected, OLE_HANDLE *r) override;
    HRESULT AnnSetUser(OLE_HANDLE object, SHORT oldUser, SHORT newUser, VARIANT_BOOL selected, SHORT *r) override;
    HRESULT AnnSetVisible(OLE_HANDLE object, VARIANT_BOOL visible, SHORT flags, BSTR users, SHORT *r) override;
    HRESULT AnnGetVisible(OLE_HANDLE object, VARIANT_BOOL *r) override;
    HRESULT AnnSetSelected(OLE_HANDLE object, VARIANT_BOOL value, VARIANT_BOOL selected, SHORT *r) override;
    HRESULT AnnGetSelectCount(SHORT *r) override;
    HRESULT AnnGetSelectList(VARIANT *r) override;
    HRESULT AnnGroup(OLE_HANDLE object, SHORT flags, BSTR users, SHORT *r) override;
    HRESULT AnnUngroup(OLE_HANDLE object, SHORT flags, BSTR users, SHORT *r) override;
    HRESULT AnnSetGrouping(OLE_HANDLE object, VARIANT_BOOL autoGroup, SHORT flags, SHORT *r) override;
    HRESULT AnnGetGrouping(OLE_HANDLE object, VARIANT_BOOL *r) override;
    HRESULT AnnEnumerate(OLE_HANDLE object, SHORT flags, BSTR users, SHORT *r) override;
    HRESULT AnnMove(SHORT dx, SHORT dy, VARIANT_BOOL selected, SHORT *r) override;
    HRESULT AnnFlip(VARIANT_BOOL useHorz, FLOAT horz, VARIANT_BOOL selected, SHORT *r) override;
    HRESULT AnnReverse(VARIANT_BOOL useVert, FLOAT vert, VARIANT_BOOL selected, SHORT *r) override;
    HRESULT AnnRotate(VARIANT_BOOL useCentre, FLOAT cx, FLOAT cy, FLOAT angle, VARIANT_BOOL selected, SHORT *r) override;
    HRESULT AnnRealize(VARIANT_BOOL redactOnly, SHORT *r) override;
    HRESULT AnnUnrealize(OLE_HANDLE object, VARIANT_BOOL selected, SHORT *r) override;
    HRESULT AnnLock(OLE_HANDLE object, BSTR key, VARIANT_BOOL selected, SHORT *r) override;
    HRESULT AnnUnlock(OLE_HANDLE object, BSTR key, SHORT *r) override;
    HRESULT AnnGetLocked(OLE_HANDLE object, VARIANT_BOOL *r) override;
    HRESULT AnnGetPointCount(OLE_HANDLE object, LONG *r) override;
    HRESULT AnnGetPointX(OLE_HANDLE object, VARIANT *r) override;
    HRESULT AnnGetPointY(OLE_HANDLE object, VARIANT *r) override;
    HRESULT AnnSetAutoText(SHORT item, BSTR text, SHORT *r) override;
    HRESULT AnnGetAutoText(SHORT item, BSTR *r) override;
    HRESULT AnnSetAutoMenuItemEnable(OLE_HANDLE object, SHORT type, SHORT item, SHORT enable, SHORT flags, BSTR users,
                                     SHORT *r) override;
    HRESULT AnnGetAutoMenuItemEnable(OLE_HANDLE object, SHORT type, SHORT item, SHORT *r) override;
    HRESULT AnnSetHyperlinkString(OLE_HANDLE object, SHORT type, BSTR link, SHORT *r) override;
    HRESULT AnnSetHyperlinkMsg(OLE_HANDLE object, SHORT type, LONG p1, LONG p2, LONG p3, LONG p4, LONG p5,
                               SHORT *r) override;
    HRESULT AnnGetHyperlinkType(OLE_HANDLE object, SHORT *r) override;
    HRESULT AnnGetHyperlinkString(OLE_HANDLE object, BSTR *r) override;
    HRESULT AnnGetHyperlinkParam(OLE_HANDLE object, SHORT index, LONG *r) override;
    HRESULT AnnAddUndoNode(SHORT *r) override;
    HRESULT AnnUndo(SHORT *r) override;
    HRESULT AnnSave(BSTR file, SHORT format, VARIANT_BOOL selected, SHORT *r) override;
    HRESULT AnnLoad(BSTR file, LONG page, SHORT *r) override;
    HRESULT AnnSaveMemory(OLE_HANDLE *mem, SHORT format, VARIANT_BOOL selected, SHORT *size, SHORT *r) override;
    HRESULT AnnLoadMemory(OLE_HANDLE mem, SHORT size, SHORT *r) override;
    HRESULT AnnSaveArray(SHORT format, VARIANT_BOOL selected, VARIANT *r) override;
    HRESULT AnnLoadArray(VARIANT mem, LONG size, SHORT *r) override;
    HRESULT AnnSaveTag(VARIANT_BOOL wang, VARIANT_BOOL selected, SHORT *r) override;
    HRESULT AnnCopy(SHORT format, VARIANT_BOOL selected, VARIANT_BOOL empty, SHORT *r) override;
    HRESULT AnnPaste(SHORT *r) override;
    HRESULT SetMousePos(FLOAT x, FLOAT y, VARIANT_BOOL update, SHORT *r) override;

    // ---- the view core's host ----
    HWND ViewWindow() const override { return Window(); }
    // The control's own size, which is independent of any window. The core can thus lay out a view
    // even while ViewWindow returns null.
    SIZE ViewExtent() const override { return ControlSize(); }
    struct_YORL_Bitmap *ViewBitmap() const override { return m_bitmap; }
    OLE_COLOR ViewBackColor() const override;
    bool ViewInPlaceActive() const override { return InPlaceActive(); }
    void ViewOverflow() override { OverflowError(); }
    void ViewPaintNotification(SHORT pass, SHORT kind) override;
    void ViewPainted() override;
    void ViewScrolled() override;
    void ViewResized() override;
    // The view asks for progress without a backup, so its operations cannot be rolled back through
    // EndProgress; ViewEndProgress passes false for the restore to match.
    void ViewBeginProgress() override { BeginProgress(&CYorlCtrl::ProgressCallback, false); }
    void ViewEndProgress(int status) override { EndProgress(status, false); }
    void ViewApplyExtent(SIZE size) override;
    int ViewBorderPixels() const override;
    // Runs before the image is drawn. It takes the floater off first, so that the new image is not
    // mixed with remains of the old overlay.
    void ViewBeforePaint(HDC hdc, const RECT &invalid) override { PaintOverlaysOff(hdc, invalid); }
    void ViewAfterPaint(HDC hdc, const RECT &area) override;
    // Null means no limit, not an empty region: the whole area is then painted.
    HRGN ViewRegionClip() override { return PaintRgnClip(); }
    void ViewPassUpdate() override { PassPanUpdate(); }
    // Uses the default of no extra flags. This keeps the pan window in step with the main view
    // after a painted frame.
    void ViewFramePainted() override { UpdatePanWindow(); }
    void ViewDimensionsChanged() override;
    void ViewScrollBarsSet(LONG dstWidth, LONG dstHeight) override;
    // Annotations keep offsets of their own, so they have to follow when the core moves the image;
    // otherwise they would be drawn and hit at the old place.
    void ViewOffsetsMoved() override { SetAnnOffsets(); }
    void ViewDstSettled() override;
    void ViewScaleRecomputed() override;
    void ViewRepainted() override;
    void ViewUpdated() override;

private:
    // Interact is only named in this header, and an incomplete type cannot be deleted properly.
    // This deleter moves the delete into a source file that sees the full definition; with the
    // default deleter, sources without interact.h could fail to compile.
    struct InteractDeleter {
        void operator()(struct Interact *p) const;
    };
    // A null value is meaningful: nothing interactive has been set up yet, so there are no timers
    // and no tool bar window for OnDestroyMessage to take down.
    std::unique_ptr<struct Interact, InteractDeleter> m_ix;
    HRESULT RegionChange(int status, SHORT *r);
    RECT ScaledRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h);
    // The three marking steps expect points with the frame already taken off, so call them only
    // after FrameAdjust has returned true. The keys are the wParam of the mouse message, with
    // buttons and Shift or Ctrl in one mask.
    void MarkDown(int x, int y, WPARAM keys);
    void MarkMove(int x, int y, WPARAM keys);
    void MarkUp(int x, int y, WPARAM keys);
    bool FrameAdjust(LPARAM lp, int *x, int *y, bool shrunk);
    HRESULT RubberPut(int edge, FLOAT v);
    ANNHANDLE AnnObject(OLE_HANDLE h);
    HRESULT AnnStatus(int status, bool forced, SHORT *r);
    HRESULT AnnRectGet(OLE_HANDLE h, int edge, FLOAT *p);
    HRESULT AnnRectPut(OLE_HANDLE h, int edge, FLOAT v);
    HRESULT AnnPoints(OLE_HANDLE h, bool y, VARIANT *r);
    int ReplaceAnnotations(ANNHANDLE tree);
    void AnnChangeNotice();
    // Returns false on each path so that the framework still sees WM_DESTROY. The handles it
    // releases are set to null, which lets these steps be repeated without destroying something
    // twice.
    bool OnDestroyMessage();
    void OnPaletteChanged(HWND changer);
    LRESULT OnQueryNewPalette();
    // Accepts null and then does nothing. Containers of kinds 2 and 3 have the window forced back
    // to their rectangle, kind 0 has the parent fitted around the control, and the other kinds are
    // left alone.
    void OnWindowPosChanged(const WINDOWPOS *wp);
    // The point is where the client area starts inside the parent, as WM_MOVE reports it. A border
    // therefore makes it differ from the container's rectangle, which is why the method learns an
    // offset instead of comparing the two directly.
    void OnMoveMessage(int x, int y);

private:
    HRESULT RectGet(int kind, int edge, FLOAT *p);
    HRESULT RectPut(int kind, int edge, FLOAT v);
    // a scale-unit edge put into a pixel rectangle: left and top move it, width and height size it
    void PutRectEdge(RECT &r, int edge, FLOAT v);
    HRESULT SetRectMethod(int kind, FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r);
    HRESULT PutScaleValue(FLOAT *slot, FLOAT v);
    // One routine for both directions, chosen by toBitmap, so that the conversions stay inverse to
    // each other when the view geometry changes.
    HRESULT ConvertPoint(bool toBitmap, FLOAT x, FLOAT y, SHORT *r);
    HRESULT PutPaintShort(SHORT *slot, SHORT v, SHORT lo, SHORT hi, uint32_t flags, bool change, bool sameNothing);
    HRESULT PutPanWinShort(SHORT *slot, SHORT v, SHORT lo, SHORT hi);
    // Serves slots that own a reference. The new object has to be counted before the old one is
    // released; otherwise putting back the object already in the slot could destroy it in between.
    HRESULT PutPicture(IDispatch **slot, IDispatch *v);
    HRESULT GetFact(int which, LONG *out);
    HRESULT PutRes(bool vertical, SHORT v);
    // The default of 0 is the plain update, so callers pass flags only when they need more than
    // that.
    void UpdatePanWindow(uint32_t extraFlags = 0);
    void OverflowError();
    bool SetCursorForHit(int hit);
    HCURSOR PointerCursor(SHORT pointer, IDispatch *icon, HCURSOR *custom);
    void KeepCentre(RECT &z);
    void DrawContent(HDC hdc, const RECT &area, const RECT &dst, bool metafile);
    int StartMag();

    // This is SRCCOPY, which copies the source pixels unchanged. It is kept outside st and so is
    // not one of the fields listed as persisted state.
    LONG m_rop3 = 0xCC0020;
    HCURSOR m_customCursor = nullptr, m_panCursor = nullptr;
    bool m_forced = false, m_forceInPlace = false;
    // Starts as unchanged. It is run-time state like the members around it and stands outside st.
    VARIANT_BOOL m_dataChanged = VARIANT_FALSE;
    // lists and annotations
    HBITMAPLIST m_list = nullptr;
    // Both are unsigned, so a step back from item 0 wraps to 4294967295 instead of going negative.
    // Compare before subtracting, and keep the index below the count.
    uint32_t m_listIndex = 0, m_listCount = 0;
    // Settings of the animation as a whole, apart from those of a single bitmap in the list. The
    // palette has 256 entries, so an index from the AnimationPalette property must lie in 0 to
    // 255. All values start at zero, which for the size means that none is known yet.
    struct Animation {
        int width = 0, height = 0, bits = 0, background = 0;
        RGBQUAD palette[256] = {};
    } m_anim;
    // Two separate engine objects. OnDestroyMessage first sets the automation object's active
    // state to 0 and destroys it, then destroys the container, and both handles return to null.
    ANNHANDLE m_annContainer = nullptr, m_annAuto = nullptr;
    // Set when the annotation user mode still has to be applied to the window. The first
    // WM_MOUSEMOVE that finds a window clears it and calls ApplyAnnUserMode.
    bool m_annWndPending = false;
    SHORT m_annUserMode = 0, m_annTool = 0;
    bool m_annAutoMenu = true, m_annAutoDraw = true;
    // the annotation tag block of AnnSaveTag, kept locked, and its size
    HGLOBAL m_pendingAnnData = nullptr;
    uint32_t m_pendingAnnSize = 0;
    // Owns its memory blocks. They are freed after the annotation objects are destroyed, so a
    // block must not be freed elsewhere while it is still in this list.
    std::vector<HGLOBAL> m_hyperlinks;
    // pan window and magnifier
    HWND m_panWnd = nullptr;
    bool m_panFirstUpdate = false;
    // Adds run-time state to the settings of the glass. The saved values mean something only while
    // running is true: they hold what starting the glass replaced, AutoPan for one, until it is
    // put back.
    struct Mag : yxview::MagSettings {
        bool running = false;
        VARIANT_BOOL savedAutoPan = VARIANT_FALSE;
        uint32_t savedActive = 0;
    } m_mag;
    yxview::MagMask m_magMask;

    struct_YORL_Bitmap *m_bitmap = nullptr, *m_backup = nullptr, *m_loadTarget = nullptr, *m_prevPage = nullptr;
    HGLOBAL m_bitmapMem[4] = {};
    // Owns the block that HandOverBlock lends out, so its life ends with the control at the
    // latest.
    yxcom::HandOverBlock m_handOver;
    // One slot for each name in kAnnEntryNames, at the same index. All start out null, so a
    // control without the engine has 98 empty slots and EngineLoaded answers false.
    void *m_ann[kAnnEntryCount] = {};
    HWND m_hidden = nullptr;
    LONG m_token = 0;
    // Holds 15 characters and the terminating zero. It starts out as zeros, so it reads as an
    // empty text until it is filled.
    char m_signature[16] = {};
    // The same number ContainerKind returns for a host it does not know, so before a window exists
    // the control behaves as in an unrecognised container.
    int m_container = 6;
    STATUSCALLBACK m_savedCallback = nullptr;
    // Belongs to the callback above: the two have to be saved and put back together, or the
    // earlier callback would be called with another owner's pointer.
    void *m_savedUser = nullptr;
    // Counts contexts rather than noting that one exists, so two calls of GetBitmapDC need two
    // releases before LoadGuard lets a load through again.
    int m_getBitmapDCs = 0;
    bool m_playing = false;
    YxComDataPath m_bitmapPath, m_annPath;
    FILEPDFOPTIONS m_pdf{};

public:
    // persisted state (exchange order), owned here until their families land
    struct Persisted {
        // The braces at the end of the struct set every field to zero, which is not the default of
        // each property; a zoom factor of 0 is the clearest case. Until real defaults or stored
        // values arrive, code has to cope with zeros. Colours are LONG here although their
        // properties are OLE_COLOR, and flags are VARIANT_BOOL, so compare them with
        // VARIANT_FALSE.
        VARIANT_BOOL AutoRepaint, AutoScroll, AutoSetRects, BackErase;
        SHORT BitonalScaling;
        VARIANT_BOOL EnableMethodErrors, EnableProgressEvent, EnableTwainEvent, ForePalette;
        SHORT MousePointer, PaintDither, PaintEffect, PaintPalette;
        VARIANT_BOOL PaintWhileLoad;
        FLOAT ScaleHeight, ScaleLeft;
        SHORT ScaleMode;
        FLOAT ScaleTop, ScaleWidth;
        SHORT DataLoadBits, DataSaveBits, DataSaveFormat, DataSaveQuality, PaintSizeMode;
        // A percentage. It can be 0 or less before it is set, and ZoomCaptureFactor then uses 100
        // in its place.
        FLOAT PaintZoomFactor;
        VARIANT_BOOL AutoAnimate;
        SHORT AutoAnimationLoop;
        VARIANT_BOOL AutoSize, OLEDropAllowed, PaintSizeUseDPI, DrawPersistence;
        SHORT DrawMode, DrawPenStyle, DrawFillStyle, DrawPenWidth;
        LONG DrawPenColor, DrawFillColor, DrawFontColor;
        SHORT PaintContrast, PaintGamma, PaintIntensity;
        VARIANT_BOOL LoadUseViewPerspective, AnnAutoRotate;
        SHORT TransitionStyle, TransitionEffect, GradientStyle;
        LONG GradientStartColor, GradientEndColor;
        SHORT GradientSteps, PatternStyle;
        LONG PatternForeColor, PatternBackColor;
        SHORT PaintPass, PaintMaxPasses, EffectGrain, EffectDelay, WandSize;
        LONG WandColor;
        VARIANT_BOOL PaintRgnOnly;
        SHORT ShapeLeft, ShapeTop, ShapeWidth, ShapeHeight, ShapeBorderStyle, ShapeBorderThickness;
        LONG ShapeBorderColor;
        SHORT ShapeInnerBandStyle, ShapeInnerBandThickness;
        LONG ShapeInnerBandHiliteColor, ShapeInnerBandShadowColor;
        SHORT ShapeOuterBandStyle, ShapeOuterBandThickness;
        LONG ShapeOuterBandHiliteColor, ShapeOuterBandShadowColor;
        SHORT ShapeBackgroundStyle, BackgroundImageLeft, BackgroundImageTop, BackgroundImageWidth,
            BackgroundImageHeight, ShadowXDepth, ShadowYDepth;
        LONG ShadowColor, TextHiliteColor;
        SHORT TextLeft, TextTop, TextWidth, TextHeight, TextAngle, TextStyle, TextAlign;
        VARIANT_BOOL TextWordWrap;
        LONG FrameColor;
        SHORT FrameThickness, FrameInnerStyle, FrameInnerThickness;
        LONG FrameInnerHiliteColor, FrameInnerShadowColor;
        SHORT FrameOuterStyle, FrameOuterThickness;
        LONG FrameOuterHiliteColor, FrameOuterShadowColor;
        SHORT PaintNotificationDelay;
        // Transparent makes OnMoveMessage repaint after a move, and EnableZoomInRect is what
        // ZoomOutlined reports to the screen zoom.
        VARIANT_BOOL Transparent, AnnShowLockedIcon, AnnHyperlinkMenuEnable, EnableZoomInRect;
        FLOAT PanWinX, PanWinY, PanWinWidth, PanWinHeight;
        LONG PanWinRectColor;
        VARIANT_BOOL PanWinSysMenu;
        SHORT PanWinPaintDither, PanWinPaintPalette, PanWinBitonalScaling, PanWinPointer;
        LONG HandOver, SavePage;
        VARIANT_BOOL OLEDropAutoLoad;
        LONG WMFResolution;
        VARIANT_BOOL RefBitmap, WindowLevelBitmap;
        SHORT SaveResolutionCount;
        VARIANT_BOOL AutoPan;
        // later groups
        VARIANT_BOOL LoadCompressed;
        SHORT PaintScaling, PanWinPaintScaling;
        VARIANT_BOOL EnablePaint, RefBitmapList;
        LONG RgnFrameColor;
        VARIANT_BOOL EnableTwainFileEvent, EnableTwainFileFormatEvent;
        SHORT MagGlassFlags;
        VARIANT_BOOL EnableMagGlassEvent, AnnAutoResize;
        LONG PDFXResolution, PDFYResolution, PDFDisplayDepth, PDFTextAlpha, PDFGraphicsAlpha;
        VARIANT_BOOL PDFUseLibFonts;
        SHORT RasterizeViewportWidth, RasterizeViewportHeight, RasterizeViewMode;
    } st{};

private:
    // the references the view core reads the properties through
    yxview::ViewFields CoreFields();
    // The order of declaration matters here. Members are built from top to bottom: st comes first
    // because the core holds references to its fields, and the marking, floater and zoom helpers
    // follow because they take the core in their initialisers. Moving a helper above this line
    // would hand it a core that is not built yet. Destruction runs the other way round, so the
    // helpers go before the core.
    yxview::ViewCore m_core;

public:
    // region marking, the rubber band and the region frame, on the core
    yxview::Marking m_mark{m_core, *this};
    // Takes the core alone and no host, unlike the marking and zoom helpers. What the floater
    // needs from the control has to come through the core or through the methods that draw and
    // erase it.
    yxview::Floater m_floater{m_core};
    // the screen zoom, on the core
    yxview::ScreenZoom m_zoom{m_core, *this};
    void ZoomStarted() override;
    void ZoomEnded(LONG x, LONG y) override;
    bool ZoomMayCapture(bool first) override;
    // The shot is passed by reference and is not const, so the host may take its contents over.
    // The status has to be looked at first, as it tells whether there is a usable picture.
    void ZoomTake(struct_YORL_Bitmap &shot, int status, bool first) override;
    float ZoomFactor() const override { return st.PaintZoomFactor; }
    // Differs from ZoomFactor in that it never returns 0 or less: 250 stays 250, while 0 and -5
    // both become 100. A capture can therefore divide by it.
    double ZoomCaptureFactor() const override { return st.PaintZoomFactor > 0 ? st.PaintZoomFactor : 100.0; }
    void ZoomSetFactor(float z) override;
    // Writes the stored flag directly and goes round put_AutoRepaint, so nothing else that the
    // setter may do is started while a zoom switches repainting off and on.
    void ZoomAutoRepaint(bool on) override { st.AutoRepaint = on ? VARIANT_TRUE : VARIANT_FALSE; }
    bool ZoomOutlined() const override { return st.EnableZoomInRect != VARIANT_FALSE; }
    HCURSOR ZoomCursor(bool in) override;
    COLORREF MarkFrameColor() const override { return static_cast<COLORREF>(st.RgnFrameColor); }
    // Frees the region of the current bitmap only. The notice that the region has changed is a
    // separate call, MarkRegionChanged.
    void MarkFreeRegion() override { Y_FreeBitmapRgn(m_bitmap); }
    void MarkRegionChanged() override;
    void MarkRubberBandDone() override;

    // Null is a valid empty BSTR, so no allocation is needed at the start. The strings belong to
    // the control and have to be freed with SysFreeString, both when replaced and at the end.
    BSTR m_dataField = nullptr, m_panWinTitle = nullptr;
    // Each slot holds a counted reference or null. Set them through PutPicture, since a plain
    // assignment would lose the count of the old object.
    IDispatch *m_mouseIcon = nullptr, *m_panWinIcon = nullptr, *m_panWinCursor = nullptr;
    // what the last load of the stored properties found (tests and the benchmark read it)
    USHORT m_loadedMajor = 0, m_loadedMinor = 0;
    // How the control answers a display string (the browsing tables).
    static bool DisplayString(DISPID id, LONG value, std::u16string *out);
    // Static like DisplayString, so it can be asked without a control and cannot depend on one.
    // Names that come from live data, such as the columns for DataField, need the member
    // DataFieldNames instead.
    static bool PredefinedStrings(DISPID id, std::vector<YxComPredefined> *out);
};

} // namespace yxocx
