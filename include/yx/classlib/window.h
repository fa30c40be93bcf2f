// YBitmapWindow: a YBitmap shown in a window. The window is a child of the
// class "YorlBitmapControl" that the object creates, or an application
// window that it subclasses. It paints the bitmap (with transitions and
// paint effects on a worker thread), zooms and scrolls it, lets the mouse
// pan, zoom and draw regions, and tells a created window's parent what
// happens through notification messages.
#ifndef YX_CLASSLIB_WINDOW_H
#define YX_CLASSLIB_WINDOW_H

#include <yx/classlib/buffer.h>
#include <yx/classlib/region.h>
#include <yx/classlib/ybitmap.h>
#include <yx/yxcom.h>
#include <yx/yxdialogs.h>

// Magnifier options: fifteen fields in the order of the record.
struct tagMAGGLASSDATA {
    int32_t nField[15];
};

// Notifications to the parent of a created window (wParam the control id).
#define YBWN_LBUTTONDOWN (WM_USER + 200)
#define YBWN_LBUTTONUP (WM_USER + 201)
#define YBWN_RBUTTONDOWN (WM_USER + 202)
#define YBWN_LCLICK (WM_USER + 204)
#define YBWN_RCLICK (WM_USER + 205)
#define YBWN_DBLCLK (WM_USER + 206)
#define YBWN_MOUSEMOVE (WM_USER + 208)
#define YBWN_KEYDOWN (WM_USER + 209)
#define YBWN_KEYUP (WM_USER + 210)
#define YBWN_CHAR (WM_USER + 211)
#define YBWN_SIZE (WM_USER + 212)
#define YBWN_DROPFILE (WM_USER + 213)
#define YBWN_PAINTPASS (WM_USER + 214)
#define YBWN_PANWINDOW (WM_USER + 215)
#define YBWN_ZOOM (WM_USER + 216)
#define YBWN_SETFOCUS (WM_USER + 217)
#define YBWN_KILLFOCUS (WM_USER + 218)
#define YBWN_ENABLED (WM_USER + 219)
#define YBWN_DISABLED (WM_USER + 220)
#define YBWN_SCROLL (WM_USER + 221)
#define YBWN_BITMAPCHANGED (WM_USER + 222)
#define YBWN_PAINTDONE (WM_USER + 223)
#define YBWN_FLOATER (WM_USER + 224)
// Accepted by the window: closes the kernel handle in lParam.
#define YBWM_CLOSEHANDLE (WM_USER + 1000)

class YBitmapWindow;

// The records the notifications point at; they live for the SendMessage.
struct YBWMOUSEINFO {
    HWND hWnd;
    YBitmapWindow *pObject;
    uint32_t uKeys;
    int16_t nX, nY;
};
struct YBWKEYINFO {
    HWND hWnd;
    YBitmapWindow *pObject;
    uint32_t wParam;
    uint32_t lParam;
};
struct YBWSIZEINFO {
    HWND hWnd;
    YBitmapWindow *pObject;
    uint32_t uType;
    uint16_t uWidth, uHeight;
};
struct YBWDROPINFO {
    HWND hWnd;
    YBitmapWindow *pObject;
    UINT uCount;
    UINT uIndex;
    char *pszFile;
};
struct YBWPASSINFO {
    HWND hWnd;
    YBitmapWindow *pObject;
    UINT uPass;
    UINT uKind;
};
struct YBWZOOMINFO {
    HWND hWnd;
    YBitmapWindow *pObject;
    UINT uPercent;
};
struct YBWFLOATERINFO {
    HWND hWnd;
    YBitmapWindow *pObject;
    UINT uEvent;
};
struct YBWPANINFO {
    HWND hWnd;
    YBitmapWindow *pObject;
    HWND hPanWnd;
    UINT uEvent;
    RECT *pRect;
};

class YShape;

class YXCL_API YBitmapWindow : public YBitmap {
public:
    YBitmapWindow();
    YBitmapWindow(HWND hParent, int nId, unsigned long ulStyle, int nX, int nY, int nWidth, int nHeight);
    static YBitmapWindow *Yorl_CreateYBitmapWindow();

    // Slot 0: -1059 while an effect paint runs and a stop is asked for.
    int StatusCallBack(int nPercent) override;

    static YBase *Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)());
    YBase *Dialog() override;
    YBase *Region() override;
    YBase *Paint() override;
    YBase *PaintEffect() override;
    YBase *Twain() override;
    YBase *Isis() override;
    YBase *MemoryFile() override;
    YBase *File() override;
    YBase *Print() override;
    YBase *ScreenCapture() override;
    YBase *VectorDialog() override;
    YBase *VectorFile() override;
    YBase *VectorMemoryFile() override;
    YBase *VectorLayer() override;
    YBase *VectorObject() override;
    YBase *BarCode() override;

    ~YBitmapWindow() override;

    int StartChanging(UINT uOperation, UINT uClass) override;
    void EndChanging(UINT uOperation, UINT uClass, int nStatus) override;
    // Both stay on whatever is asked: the window lives by them.
    UINT EnableChangeNotification(UINT uEnable) override;
    UINT EnableAlwaysEndNotification(UINT uEnable) override;

    int CopyFromClipboard(HWND hWnd) override;
    int CopyToClipboard(HWND hWnd, UINT uFormats) override;

    int Load(int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption, struct_file_information *pInfo) override;
    int Load(int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo) override;
    int Load(char *pszFile, int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption,
             struct_file_information *pInfo) override;
    int Load(char *pszFile, int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo) override;

    int PicturizeCallBack(struct_YORL_Bitmap *pBitmap, int nLeft, int nTop) override;

    // ---- new virtual members, in table order --------------------------------
    virtual void PanWndCallBack(UINT uEvent, RECT *pRect);
    virtual LRESULT MsgProcCallBack(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // 0 stops the walk over the dropped files, 1 tries the next one.
    virtual int OnFileDropped(char *pszFile, UINT uIndex, UINT uCount);
    virtual void OnDraw(HDC hDC, RECT &rect);
    virtual void OnZoom(UINT uPercent);
    // On the paint worker, before each pass (kind 0 transition, 1 effect).
    virtual void PaintNotification(int nPass, int nKind);
    virtual int IsPaintActive();
    virtual int SetDisplayMode(unsigned long ulMask, unsigned long ulValue);
    virtual int EnableLocalSettings(UINT uEnable);
    virtual int SetPaintIntensity(int nIntensity);
    virtual int SetPaintGamma(UINT uGamma);
    virtual int SetPaintContrast(int nContrast);
    virtual int SetDefaultDithering(UINT uMethod);
    virtual int GetMagGlassOptions(tagMAGGLASSDATA *pData);
    virtual int SetMagGlassOptions(tagMAGGLASSDATA *pData);

    // ---- window ---------------------------------------------------------------
    HWND CreateWnd(HWND hParent, int nId, unsigned long ulStyle, int nX, int nY, int nWidth, int nHeight);
    int SetWndHandle(HWND hWnd);
    HWND GetBitmapWnd();
    static ATOM RegisterBitmapWndClass();
    static BOOL UnRegisterBitmapWndClass();
    static LRESULT CALLBACK BitmapWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    UINT EnableAutoPaint(UINT uEnable);
    UINT IsAutoPaintEnabled();
    UINT EnableKeyBoard(UINT uEnable);
    UINT IsKeyBoardEnabled();
    UINT EnableDragAcceptFiles(UINT uEnable);
    UINT IsDragAcceptFilesEnabled();
    UINT EnableFileName(UINT uEnable);

    int HandlePalette(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    int OnDropFile(HDROP hDrop);
    void SetToolType(UINT uTool);
    UINT GetToolType();
    void SetCurrentCursor();
    // Destroys the pan window and the floater.
    void Clean();

    // ---- painting --------------------------------------------------------------
    void EndPaintThread();
    void Repaint(RECT *pRect = nullptr);
    UINT EnableDrawGradient(UINT uEnable);
    UINT IsDrawGradientEnabled();
    UINT EnableDrawPattern(UINT uEnable);
    UINT IsDrawPatternEnabled();
    UINT EnablePaintEffect(UINT uEnable);
    UINT IsPaintEffectEnabled();
    UINT EnablePaintTransition(UINT uEnable);
    UINT IsPaintTransitionEnabled();
    UINT EnablePaintWhileLoad(UINT uEnable);
    UINT IsPaintWhileLoadEnabled();
    unsigned long SetROP3(unsigned long ulROP);
    unsigned long GetROP3();
    UINT GetPaintEffect();
    UINT GetTransitionEffect();
    UINT GetTransition();
    UINT GetMaxEffectPasses();
    UINT GetMaxTransitionPasses();
    UINT GetGradientStyle();
    UINT GetPatternStyle();
    int SetPatternStyle(UINT uStyle);
    int SetPatternForeColor(COLORREF crColor);
    COLORREF GetPatternForeColor();
    int SetPatternBackColor(COLORREF crColor);
    COLORREF GetPatternBackColor();
    int SetEffectParameters(_EFXDLGPARM *pParameters);
    int GetEffectParameters(_EFXDLGPARM *pParameters);
    int SetTransitionParameters(_TRANSDLGPARM *pParameters);
    int GetTransitionParameters(_TRANSDLGPARM *pParameters);
    int SetGradientParameters(_GRADDLGPARM *pParameters);
    int GetGradientParameters(_GRADDLGPARM *pParameters);
    int SetPaintEffect(UINT uEffect);
    int SetMaxEffectPasses(UINT uPasses);
    int SetTransition(UINT uTransition);
    int SetTransitionEffect(UINT uEffect);
    int SetMaxTransitionPasses(UINT uPasses);
    int SetGradientStyle(UINT uStyle);

    static DWORD WINAPI PaintThreadCS(void *pObject);
    static int PaintWhileLoadCS(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows,
                                uint32_t uFlags, int nRow, int nRows, void *pUserData);
    int PaintWhileLoadCallBack(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, BYTE *pRows, UINT uFlags,
                               int nRow, int nLines);

    // ---- zoom, scrolling, geometry -----------------------------------------
    int SetZoomMode(UINT uMode, UINT uRepaint);
    UINT GetZoomMode();
    void SetZoomPercent(UINT uPercent);
    UINT GetZoomPercent();
    float SetZoomFactor(float fFactor);
    float GetZoomFactor();
    void ZoomIn();
    void ZoomOut();
    int ZoomInPoint(POINT point, UINT uZoomIn);
    void ZoomOnMouse(POINT point, UINT uZoomIn);
    int ZoomToRect(RECT &rect);
    POINT FixRectangle(RECT *pRect);
    int AdjustScrollBars();
    POINT ScrollTo(int nX, int nY);
    POINT ScrollBy(int nDx, int nDy);
    void OnHScroll(HWND hScroll, UINT uCode, int nPosition);
    void OnVScroll(HWND hScroll, UINT uCode, int nPosition);
    int GetHorzLineStep();
    int SetHorzLineStep(int nStep);
    int GetVertLineStep();
    int SetVertLineStep(int nStep);
    UINT EnableAutoScroll(UINT uEnable);
    UINT IsAutoScrollEnabled();
    UINT EnableCenterOnZoom(UINT uEnable);
    UINT IsCenterOnZoomEnabled();
    UINT EnablePaintSizeUseDPI(UINT uEnable);
    UINT IsPaintSizeUseDPIEnabled();
    int GetDPIWidth();
    int GetDPIHeight();
    int GetBitmapVisibleRect(RECT *pRect);
    short XClientToBitmap(short nX);
    short YClientToBitmap(short nY);
    short XClientToBitmapInverse(short nX);
    short YClientToBitmapInverse(short nY);
    void PixelizePoint(POINTS *pPoint);
    int Move(RECT &rect, UINT uRepaint);
    int SnapWndToImage(UINT uUseZoom);
    int FitToParent(UINT uRepaint);

    // ---- tools, regions and the floater ----------------------------------------
    void SetRegionType(UINT uType);
    UINT GetRegionType();
    void StartToolDrawing(POINT *pPoint);
    void ContinueToolDrawing(POINT *pPoint, USHORT uKeys);
    void EndToolDrawing(POINT *pPoint);
    void EndPolygon(POINT *pPoint);
    UINT HasFloater();
    UINT SetAutoRgnToFloater(UINT uEnable);
    UINT GetAutoRgnToFloater();
    UINT SetAutoFloaterToRgn(UINT uEnable);
    UINT GetAutoFloaterToRgn();
    int CheckWorkOnFloater(UINT uOperation, UINT uClass);
    void SaveFloater();
    void RestoreFloater();
    int SetRgn(HRGN hRgn);
    void CreateFloater();
    void DestroyFloater();
    int CombineFloater();
    int CancelRgn();
    void MoveFloater(POINT *pPoint);
    void DrawFloater(HDC hDC, UINT uToPanWindow, UINT uWithFrame);
    void DrawFloaterFrame();
    void ZoomFloater();
    int IsPtInFloaterRgn(POINT point);
    // A copy the caller deletes; null without a floater.
    YBitmap *GetFloater();
    // The floater's region in client coordinates, clipped to the client
    // area; the caller deletes it.
    HRGN GetScreenFloaterRgn();
    // The floater's region, type 0 in its own pixels, 1 in client
    // coordinates, 2 through pXForm; null without a floater, for another type
    // or for type 2 without a transform. The caller deletes it.
    HRGN GetFloaterRgn(UINT uType, _RGNXFORM *pXForm);
    void CreateFloaterPalette();
    void SetRgnFrameType(UINT uType);
    UINT GetRgnFrameType();
    void SetRgnFrameTimer();
    void KillRgnFrameTimer();

    // ---- pan window and magnifier --------------------------------------------------------
    // The pan window (a null icon is the library's icon 133, a null cursor
    // the arrow); null on failure.
    HWND CreatePanWnd(unsigned long ulFlags, int nX, int nY, int nWidth, int nHeight, char *pszTitle, HICON hIcon,
                      HCURSOR hCursor, UINT uStyle);
    int UpdatePanWnd(unsigned long ulFlags, unsigned long ulColor, const char *pszCaption);
    int DestroyPanWnd();
    UINT IsPanWndCreated();
    HWND GetPanWnd();
    static LRESULT PanWindowCS(HWND hPanWnd, HWND hViewWnd, uint32_t uEvent, RECT *pRect, void *pUser);
    void PanWindowCB(UINT uEvent, RECT *pRect);
    static LRESULT CALLBACK PanSubClass(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void DrawShapeOnPanWindow();
    void PrepareXFormPanFloater(RGNXFORM *pXForm);
    int StartMagGlass();
    int StopMagGlass();
    void ResetMagGlass();
    int UpdateMagGlassRect(RECT *pRect);

protected:
    // window
    HWND m_hWnd;
    UINT m_bOwnWindow;
    WNDPROC m_pfnPrevProc;
    RECT m_rcClient;
    UINT m_bKeyBoard;
    UINT m_bDragAcceptFiles;
    UINT m_bAutoPaint;
    int m_nPaintLock;
    volatile int m_bStopRequest;
    volatile int m_bEscape;
    // view
    UINT m_uZoomMode;
    float m_fZoomScale;
    float m_fZoomFactor;
    UINT m_bCenterOnZoom;
    UINT m_bAutoScroll;
    int m_nHScrollPos, m_nVScrollPos, m_nHScrollMax, m_nVScrollMax;
    int m_nHLineStep, m_nVLineStep;
    int m_nHPage, m_nVPage;
    UINT m_bPaintSizeUseDPI;
    UINT m_bUpdatePanOnScroll;
    // tools
    UINT m_uToolType;
    UINT m_uRegionType;
    YShape *m_pShape;
    UINT m_bDragActive;
    UINT m_bPolygon;
    POINT m_ptLast;
    YBitmap m_Floater;
    UINT m_bFloater, m_bFloaterLocked, m_bFloaterSaved;
    POINT m_ptFloaterOffset;
    UINT m_uRgnFrameType;
    UINT_PTR m_uFrameTimer;
    int m_nFramePhase;
    UINT m_bAutoRgnToFloater, m_bAutoFloaterToRgn;
    UINT m_bRgnFromTool;
    UINT m_bBusyCursor;
    HCURSOR m_hCurrentCursor;
    // painting
    HANDLE m_hPaintThread;
    DWORD m_dwPaintThreadId;
    volatile int m_bFinalPlainPaint;
    int m_bEffectOnly;
    UINT m_bDrawGradient;
    UINT m_uGradientStyle;
    UINT m_bDrawPattern;
    UINT m_uPatternStyle;
    UINT m_bPaintTransition;
    UINT m_uTransition;
    UINT m_uTransitionEffect;
    UINT m_uMaxTransitionPasses;
    UINT m_bPaintEffect;
    UINT m_uPaintEffect;
    UINT m_uMaxEffectPasses;
    unsigned long m_ulROP3;
    UINT m_bPaintWhileLoad;
    YBuffer m_RowBuffer;
    // pan window and magnifier
    HWND m_hPanWnd;
    unsigned long m_ulPanFlags;
    COLORREF m_crPanRect;
    char m_szPanCaption[256];
    UINT m_bMagGlass;
    tagMAGGLASSDATA m_MagGlass;
    WNDPROC m_pfnPanPrevProc;
    unsigned long m_ulPanExtraFlags; // added to one update after some operations

    static UINT m_bClassRegistered;
    static int m_nObjectCount;
    static HCURSOR m_hToolCursor[3];
    static YBase *(*m_pfnCreate[16])();

    UINT m_bRowsInstalled;

    void InitializeClass();
    void ClampIntoDst(POINT *pPoint);
    HRGN FloaterClientRgn();
    void DrawFloaterNow(UINT uWithFrame);
    void OnSize(UINT uType, int nWidth, int nHeight);
    void OnKeyDown(UINT uKey, int nRepeat, UINT uFlags);
    void OnTimer(UINT_PTR uId);
    void onPaint();
    void PaintFast();
    void PaintThread();
    // Gradient, pattern or solid fill of the client area into the DC.
    void FillBackground(HDC hDC, bool bGradientDirect);
    void NotifyParent(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void Send(UINT uCode, LPARAM lParam);
    void SendZoom(UINT uPercent);
    // HandlePalette(WM_QUERYNEWPALETTE) and, when it answers 0, a repaint.
    void PaletteOrRepaint();
    RECT VisibleRect();
    // Shown size over the bitmap's size as shown, on each axis.
    double ViewScaleX();
    double ViewScaleY();
    SIZE AvailableSize();
    void ReapplyZoom(UINT uRepaint);
    void ZoomStep(UINT uZoomIn);
    void ScrollWith(int nDx, int nDy, bool bInvalidate);
    void OnScroll(bool bVertical, UINT uCode, int nPosition);
    void ToolDispatch(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    YPaint *PaintObject();
    YPaintEffect *EffectObject();
    // The pan window updated with the stored settings when it exists, and
    // the magnifier reset when it runs: after every change of the view.
    void UpdatePan();
    void ViewChanged();
    // The pan window's picture of a w x h bitmap, fitted from (0, 0).
    void PanPicture(double dW, double dH, double *pW, double *pH);
};

#endif
