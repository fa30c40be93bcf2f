// The main imaging control: module state shared by its classes, the control
// object and the routines its member families share.
#pragma once

#include "yxocx_unbuilt.h"

#include <yx/yxcomctl.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxannotate.h>
#include <yx/yxdisplay.h>

#include <string>
#include <vector>

namespace yxocx {

// The block by which bitmaps cross controls and objects as the value of
// their Bitmap property (the size field holds 24 whatever the layout).
struct BitmapHandOver;
typedef int (*HANDOVERCALLBACK)(int code, BitmapHandOver *block, void *owner);
struct BitmapHandOver {
    char magic[4]; // "yorl"
    int32_t size;  // 24
    struct_YORL_Bitmap *bitmap;
    HANDOVERCALLBACK callback;
    void *owner;
    uint32_t changeFlags;
};
constexpr int32_t kHandOverSize = 24;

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
extern const char *const kAnnEntryNames[kAnnEntryCount];

// ---- status mapping --------------------------------------------------------------
// The text of an I2 code 20000..20404, or null.
const char *StatusText(int code);
// "Yorl Error: ..." for a library status (the message of ReportStatus).
std::string StatusMessage(int status);

// ---- conversions (shared by the member families) ------------------------------------
int HimetricToPixelsX(HDC hdc, int himetric);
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
// A device context on the profile's default printer, or null.
HDC DefaultPrinterDC();
// Redirected file calls over an IStream, current per thread.
void SetCurrentStream(IStream *stream);
IStream *CurrentStream();
YFILE StreamOpen(const char *name, int flags, int permission, void *user);
int StreamRead(YFILE file, void *buffer, uint32_t count, void *user);
int StreamWrite(YFILE file, const void *buffer, uint32_t count, void *user);
int32_t StreamSeek(YFILE file, int32_t offset, int origin, void *user);
int StreamClose(YFILE file, void *user);
// Bytes of a VARIANT: a 1-byte one-dimensional safe array or a string.
struct VariantBytes {
    const BYTE *data = nullptr;
    LONG count = 0;
    HGLOBAL copy = nullptr;      // the string's copy
    SAFEARRAY *array = nullptr;  // accessed until Release
};
VariantBytes ReadVariantBytes(const VARIANT &v);
void ReleaseVariantBytes(VariantBytes &b);
int VariantToGlobal(const VARIANT &v, LONG *count, HGLOBAL *out);
int GlobalToVariant(VARIANT *out, HGLOBAL mem, LONG length);

// ---- the control -------------------------------------------------------------------
class CYorlCtrl;
// The live control a 32-bit hand-over value names, or null (the value is
// never taken for an address).
CYorlCtrl *LiveControl(LONG token);

class CYorlCtrl final : public YxComControl, public _DYorlUnbuilt {
public:
    static constexpr bool kAggregatable = false;
    explicit CYorlCtrl(IUnknown *outer);
    YX_COM_IUNKNOWN

    HRESULT Unbuilt(bool property, SHORT *code) override;

    // stock members
    HRESULT get_BackColor(OLE_COLOR *p) override { return GetBackColor(p); }
    HRESULT put_BackColor(OLE_COLOR v) override { return PutBackColor(v); }
    HRESULT get_Enabled(VARIANT_BOOL *p) override { return GetEnabled(p); }
    HRESULT put_Enabled(VARIANT_BOOL v) override { return PutEnabled(v); }
    HRESULT get_BorderStyle(SHORT *p) override { return GetBorderStyle(p); }
    HRESULT put_BorderStyle(SHORT v) override;
    HRESULT get_Appearance(SHORT *p) override { return GetAppearance(p); }
    HRESULT put_Appearance(SHORT v) override;
    HRESULT get_hWnd(OLE_HANDLE *p) override { return GetHwnd(p); }
    HRESULT get_Font(IDispatch **p) override { return GetFont(p); }
    HRESULT put_Font(IDispatch *v) override { return PutFont(v); }
    HRESULT get_ReadyState(LONG *p) override { return GetReadyState(p); }
    // status members
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override;
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override;
    HRESULT get_EnableProgressEvent(VARIANT_BOOL *p) override;
    HRESULT put_EnableProgressEvent(VARIANT_BOOL v) override;

    // ---- shared routines of the member families ----
    // The I2 code of a library status; raises (hr answered) or fires Error.
    HRESULT ReportStatus(int status, bool forceRaise, bool fireError, SHORT *code);
    int CheckBitmap(bool allowWithout);
    void BeginProgress(STATUSCALLBACK callback, bool keepBackup);
    int EndProgress(int status, bool restore);
    static int ProgressCallback(int percent, void *user);

    struct_YORL_Bitmap *Bitmap() { return m_bitmap; }
    struct_YORL_Bitmap *Backup() { return m_backup; }
    void *AnnEntry(int index) const { return m_ann[index]; }
    HWND HiddenWindow() const { return m_hidden; }
    LONG Token() const { return m_token; }
    const char *Signature() const { return m_signature; }
    bool EnableProgress() const { return st.EnableProgressEvent != VARIANT_FALSE; }
    int FrameWidth() const { return m_frameWidth; }
    int ScreenDepth() const { return m_screenDepth; }
    // Set by the container kind when the window is made.
    int Container() const { return m_container; }

protected:
    ~CYorlCtrl() override;
    void *QueryItf(const IID &iid) override;
    void DoPropExchange(YxPropExchange &px) override;
    void OnActivated() override;
    std::vector<CLSID> PropertyPages() override;
    bool OnGetDisplayString(DISPID id, std::u16string *out) override;
    bool OnMapPropertyToPage(DISPID id, CLSID *clsid) override;
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) override;
    bool OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override;
    void OnResetState() override;

private:
    HRESULT PutFrame(SHORT v, bool border);
    void ExchangeHandOver(YxPropExchange &px);

public:
    // ---- view geometry (rectangles, scale units, automatic rectangles) ----
    enum RectKind { kDst = 0, kDstClip, kSrc, kSrcClip };
    // Scale units to pixels, as a position or a size on one axis; an
    // overflow, a division by 0 or a result that is not finite fires Error 6.
    int ScaleToPixels(double v, bool size, bool vertical);
    double PixelsToScale(double p, bool size, bool vertical);
    void RecomputeScale();
    void AutoRects(bool resized, const RECT *client, bool keepCentre);
    // The client size, with the width of each shown scroll bar added back.
    SIZE ClientSizeWithBars() const;
    int ScreenPpi(bool vertical) const;
    RECT &Rect(int kind) { return m_rect[kind]; }
    const RECT &Rect(int kind) const { return m_rect[kind]; }
    int &Mask(int kind) { return m_mask[kind]; }
    // The bitmap's display size (swapped for the turned view perspectives).
    SIZE BitmapViewSize(bool useDpi) const;
    bool Allocated() const { return m_bitmap && (m_bitmap->uFlags & 1); }

    // ---- painting ----
    void RefreshStep();
    void Repaint(bool force);
    // A previous (higher) sibling of the window overlapping the screen area
    // (the whole window when null) has the transparent extended style.
    bool TransparentAbove(const RECT *screenArea) const;
    void RebuildPalette();
    void ApplyPaintSettings();
    void RestorePaintSettings();
    uint32_t PanWinPaintFlags() const;
    void CacheFacts();
    SIZE InnerClientSize() const;

    // ---- window, scrolling ----
    void RecomputeScrollBars();
    void ApplyAutoSize();
    void ScrollBy(int dx, int dy, int code);
    void OnScrollMessage(bool vertical, int code, int pos);
    void SizeHandling();
    void SetAnnOffsets();
    static LRESULT PanWinCallback(HWND pan, HWND view, uint32_t code, RECT *rc, void *user);
    int ScrollShift(bool vertical) const { return m_shift[vertical]; }
    int ScrollRange(bool vertical) const { return m_range[vertical]; }
    int LineStep(bool vertical) const { return m_line[vertical]; }

    // ---- change propagation ----
    void Sync();
    void MarkChanged(uint32_t flags, bool fromBinding);
    void ReReadBitmap();
    void EmptyBitmap();
    void AfterNewBitmap(bool fromBinding);
    void FinishNewBitmap(bool fromBinding);
    void ReplaceListView(bool fromBinding);
    void RebuildAnnContainer();
    void ApplyAnnUserMode();
    int AttachLoadedAnnotations(ANNHANDLE loaded, bool fromBinding);
    void RestartMagGlass();
    void CheckBitmapList();
    void TakeAnimationAttributes();
    HBITMAPLIST List() const { return m_list; }
    uint32_t ListIndex() const { return m_listIndex; }
    uint32_t RequestFlags() const { return m_request; }
    ANNHANDLE AnnContainer() const { return m_annContainer; }

    // ---- hand-over ----
    static int HandOverCallback(int code, BitmapHandOver *block, void *owner);
    void TakenAway();
    HGLOBAL HandOverBlock() const { return m_handOver; }

    // ---- magnifier ----
    void StopMagForUserMode();
    bool MagRunning() const { return m_mag.running; }
    HWND PanWindow() const { return m_panWnd; }
    static void MagGlassCallback(HWND wnd, int first, int last, const uint8_t *bits, int count, void *user);

    // The engine entry of that name (null when not bound).
    template <class F> F Ann(const char *name) const { return reinterpret_cast<F>(AnnByName(name)); }
    void *AnnByName(const char *name) const;
    bool EngineLoaded() const { return AnnByName("Y_AnnCreate") != nullptr; }

    // members of the view families
    HRESULT get_Bitmap(OLE_HANDLE *p) override;
    HRESULT put_Bitmap(OLE_HANDLE v) override;
    HRESULT get_RefBitmap(VARIANT_BOOL *p) override;
    HRESULT put_RefBitmap(VARIANT_BOOL v) override;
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
    HRESULT EnableModeless(BOOL enable) override;
    HRESULT get_DataChanged(VARIANT_BOOL *p) override;
    HRESULT put_DataChanged(VARIANT_BOOL v) override;
    // AutoPan belongs to the rubber-band family; the magnifier saves and restores it.
    HRESULT PutAutoPan(VARIANT_BOOL v);

protected:
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &invalid) override;
    void OnDrawMetafile(HDC hdc, const RECT &bounds) override;
    bool OnWindowMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT *result) override;
    void OnSizeChanged() override;

private:
    HRESULT RectGet(int kind, int edge, FLOAT *p);
    HRESULT RectPut(int kind, int edge, FLOAT v);
    HRESULT SetRectMethod(int kind, FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r);
    HRESULT PutScaleValue(FLOAT *slot, FLOAT v);
    HRESULT ConvertPoint(bool toBitmap, FLOAT x, FLOAT y, SHORT *r);
    HRESULT PutPaintShort(SHORT *slot, SHORT v, SHORT lo, SHORT hi, uint32_t flags, bool change, bool sameNothing);
    HRESULT PutPanWinShort(SHORT *slot, SHORT v, SHORT lo, SHORT hi);
    HRESULT PutPicture(IDispatch **slot, IDispatch *v);
    HRESULT GetFact(int which, LONG *out);
    HRESULT PutRes(bool vertical, SHORT v);
    void UpdatePanWindow(uint32_t extraFlags = 0);
    void OverflowError();
    bool SetCursorForHit(int hit);
    HCURSOR PointerCursor(SHORT pointer, IDispatch *icon, HCURSOR *custom);
    void KeepCentre(RECT &z);
    void DrawContent(HDC hdc, const RECT &area, const RECT &dst, bool metafile);
    int StartMag();

    RECT m_rect[4] = {};
    int m_mask[4] = {};
    LONG m_refW = 0, m_refH = 0;
    LONG m_convX = 0, m_convY = 0;
    uint32_t m_request = 0;
    LONG m_rop3 = 0xCC0020;
    HCURSOR m_customCursor = nullptr, m_panCursor = nullptr;
    // painting
    HPALETTE m_palette = nullptr;
    uint32_t m_savedMode = 0;
    int m_paintNesting = 0;
    bool m_noErase = false, m_forced = false, m_lastTransparent = false, m_forceInPlace = false;
    VARIANT_BOOL m_dataChanged = VARIANT_FALSE;
    RECT m_lastBounds{0, 0, 0, 0};
    struct Facts {
        bool allocated = false;
        int width = 0, height = 0, xres = 0, yres = 0, bits = 0, colors = 0, order = 0;
        bool hasPalette = false;
        RGBQUAD palette[256] = {};
    } m_facts;
    // scrolling
    int m_view[2] = {0, 0}, m_line[2] = {1, 1}, m_range[2] = {0, 0}, m_shift[2] = {0, 0};
    bool m_inScrollUpdate = false, m_inSizing = false;
    RECT m_rubber{0, 0, 0, 0};
    // lists and annotations
    HBITMAPLIST m_list = nullptr;
    uint32_t m_listIndex = 0, m_listCount = 0;
    struct Animation {
        int width = 0, height = 0, bits = 0, background = 0;
        RGBQUAD palette[256] = {};
    } m_anim;
    ANNHANDLE m_annContainer = nullptr, m_annAuto = nullptr;
    bool m_annWndPending = false;
    SHORT m_annUserMode = 0, m_annTool = 0;
    bool m_annAutoMenu = true, m_annAutoDraw = true;
    HGLOBAL m_pendingAnnData = nullptr;
    std::vector<HGLOBAL> m_hyperlinks;
    // pan window and magnifier
    HWND m_panWnd = nullptr;
    bool m_panFirstUpdate = false;
    struct Mag {
        bool running = false;
        int width = 0, height = 0, zoom = 0, border = 0, crosshair = 0;
        COLORREF pen = 0, back = 0;
        bool ellipse = false, threeD = false, ignoreRgn = false, centre = false;
        HCURSOR cursor = nullptr;
        VARIANT_BOOL savedAutoPan = VARIANT_FALSE;
        uint32_t savedActive = 0;
    } m_mag;
    SHORT m_maskCount = 0;
    HGLOBAL m_maskMem = nullptr;
    COLORREF *m_mask_ = nullptr;

    struct_YORL_Bitmap *m_bitmap = nullptr, *m_backup = nullptr, *m_loadTarget = nullptr, *m_prevPage = nullptr;
    HGLOBAL m_bitmapMem[4] = {};
    HGLOBAL m_handOver = nullptr;
    void *m_ann[kAnnEntryCount] = {};
    HWND m_hidden = nullptr;
    LONG m_token = 0;
    char m_signature[16] = {};
    int m_screenDepth = 0, m_frameWidth = 0, m_container = 6;
    STATUSCALLBACK m_savedCallback = nullptr;
    void *m_savedUser = nullptr;
    int m_getBitmapDCs = 0;
    bool m_playing = false;
    YxComDataPath m_bitmapPath, m_annPath;
    FILEPDFOPTIONS m_pdf{};

public:
    // persisted state (exchange order), owned here until their families land
    struct Persisted {
        VARIANT_BOOL AutoRepaint, AutoScroll, AutoSetRects, BackErase;
        SHORT BitonalScaling;
        VARIANT_BOOL EnableMethodErrors, EnableProgressEvent, EnableTwainEvent, ForePalette;
        SHORT MousePointer, PaintDither, PaintEffect, PaintPalette;
        VARIANT_BOOL PaintWhileLoad;
        FLOAT ScaleHeight, ScaleLeft;
        SHORT ScaleMode;
        FLOAT ScaleTop, ScaleWidth;
        SHORT DataLoadBits, DataSaveBits, DataSaveFormat, DataSaveQuality, PaintSizeMode;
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
    BSTR m_dataField = nullptr, m_panWinTitle = nullptr;
    IDispatch *m_mouseIcon = nullptr, *m_panWinIcon = nullptr, *m_panWinCursor = nullptr;
    // what the last load of the stored properties found (tests and the benchmark read it)
    USHORT m_loadedMajor = 0, m_loadedMinor = 0;
    // How the control answers a display string (the browsing tables).
    static bool DisplayString(DISPID id, LONG value, std::u16string *out);
    static bool PredefinedStrings(DISPID id, std::vector<YxComPredefined> *out);
};

} // namespace yxocx
