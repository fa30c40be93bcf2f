// The main imaging control: module state shared by its classes, the control
// object and the routines its member families share.
#pragma once

#include "yxocx_unbuilt.h"

#include <yx/yxcomctl.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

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
    void RecomputeScale() {}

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
