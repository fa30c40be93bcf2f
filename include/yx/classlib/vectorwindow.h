// YVectorWindow: a drawing shown in a window of its own class or in a
// subclassed window of the application, repainted after every change the
// vector kernel reports, with the parent told of input, paints, drops and
// changes.
#ifndef YX_CLASSLIB_VECTORWINDOW_H
#define YX_CLASSLIB_VECTORWINDOW_H

#include <yx/classlib/vector.h>

#include <cstdint>

#define VWN_LBUTTONDOWN (WM_USER + 200)
#define VWN_LBUTTONUP (WM_USER + 201)
#define VWN_RBUTTONDOWN (WM_USER + 202)
#define VWN_LCLICK (WM_USER + 204)
#define VWN_RCLICK (WM_USER + 205)
#define VWN_DBLCLK (WM_USER + 206)
#define VWN_MOUSEMOVE (WM_USER + 208)
#define VWN_KEYDOWN (WM_USER + 209)
#define VWN_KEYUP (WM_USER + 210)
#define VWN_CHAR (WM_USER + 211)
#define VWN_SIZE (WM_USER + 212)
#define VWN_DROPFILES (WM_USER + 213)
#define VWN_SETFOCUS (WM_USER + 217)
#define VWN_KILLFOCUS (WM_USER + 218)
#define VWN_ENABLE (WM_USER + 219)
#define VWN_DISABLE (WM_USER + 220)
#define VWN_SCROLL (WM_USER + 221)
#define VWN_PAINT (WM_USER + 223)
#define VWN_SCALE (WM_USER + 241)
#define VWN_CHANGED (WM_USER + 242)

#define VW_TOOL_NONE 0
#define VW_TOOL_PAN 1
#define VW_TOOL_SELECT 2
#define VW_TOOL_ROTATE 3

class YVectorWindow;

// The records the notifications point at; they live for the SendMessage.
struct VWNOTIFYMOUSE {
    HWND hWnd;
    YVectorWindow *pObject;
    uint32_t uKeys;
    int16_t nX, nY;
};
struct VWNOTIFYKEY {
    HWND hWnd;
    YVectorWindow *pObject;
    uint32_t wParam;
    uint32_t lParam;
};
struct VWNOTIFYSIZE {
    HWND hWnd;
    YVectorWindow *pObject;
    uint32_t uType;
    uint16_t uWidth, uHeight;
};
struct VWNOTIFYDROP {
    HWND hWnd;
    YVectorWindow *pObject;
    UINT uCount;
    UINT uIndex;
    char *pszFile;
};
struct VWNOTIFYSCALE {
    HWND hWnd;
    YVectorWindow *pObject;
    _VECTORPOINT Scale;
};

class YXCL_API YVectorWindow : public YVectorBase {
public:
    YVectorWindow();
    YVectorWindow(HWND hParent, int nId, unsigned long ulStyle, int nX, int nY, int nWidth, int nHeight);
    static YVectorWindow *Yorl_CreateYVectorWindow();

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
    int ResetView(unsigned int uFlags) override;
    ~YVectorWindow() override;
    int StartChanging(unsigned int uChange, unsigned int uSource) override;
    void EndChanging(unsigned int uChange, unsigned int uSource, int nStatus) override;
    UINT EnableChangeNotification(UINT uEnable) override;
    UINT EnableAlwaysEndNotification(UINT uEnable) override;
    int SetPan(const POINT *pPan) override;
    int SetBackgroundColor(unsigned long crColor) override;
    int GetBackgroundColor(unsigned long *pcrColor) override;
    int Reset(unsigned int uFlags) override;
    using YVectorBase::Paint;

    // The new hooks, after the base's.
    virtual LRESULT MsgProcCallBack(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual int OnFileDropped(char *pszFile, UINT uIndex, UINT uCount);
    virtual void OnDraw(HDC hDC, RECT &rcPaint);
    virtual int OnZoom(int nValue);
    virtual void OnScale(_VECTORPOINT scale);
    virtual int Load(char *pszFileName, int nEngine, unsigned long ulEngineFlags, _LOADFILEOPTION *pOption,
                     struct_file_information *pInfo);
    virtual int Load(int nEngine, unsigned long ulEngineFlags, _LOADFILEOPTION *pOption,
                     struct_file_information *pInfo);
    virtual int CreateNew(int nEngine, unsigned long ulEngineFlags);
    using YVectorBase::Load;

    HWND CreateWnd(HWND hParent, int nId, unsigned long ulStyle, int nX, int nY, int nWidth, int nHeight);
    int SetWndHandle(HWND hWnd);
    HWND GetVectorWnd();
    int IsControl();
    int Move(RECT &rc, UINT uRepaint);
    int FitToParent(UINT uRepaint);
    void Repaint(RECT *pRect);
    int GetVectorRect(RECT *pRect);
    int GetVectorVisibleRect(RECT *pRect);
    UINT EnableAutoPaint(UINT uEnable);
    UINT IsAutoPaintEnabled();
    UINT EnableDragAcceptFiles(UINT uEnable);
    UINT IsDragAcceptFilesEnabled();
    UINT EnableKeyBoard(UINT uEnable);
    UINT IsKeyBoardEnabled();
    UINT EnableFileName(UINT uEnable);
    UINT EnableAutoScroll(UINT uEnable);
    int HandlePalette(UINT uMsg, UINT wParam, LONG lParam);
    int SetEngine(int nEngine, unsigned long ulFlags);
    int VectorSetViewPort();
    int OnDropFile(HDROP hDrop);
    void AdjustScrollBars();
    int SetToolType(UINT uTool);
    int GetToolType();
    void SetCurrentCursor();
    void ScaleIn();
    void ScaleOut();
    void SetScaleFactor(_VECTORPOINT *pFactor);
    _VECTORPOINT GetScaleFactor();
    void SetZoomPercent(UINT uPercent);
    UINT GetZoomPercent();
    void OnKeyDown(UINT uKey, int nRepeat, UINT uFlags);
    int IsBusy() { return m_bBusy; }
    int EnumObjectsCallBack(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject) override;
    int SelectAllObjects(UINT uSelect, RECT *pInside);
    UINT SetSelectedOnly(UINT uSelectedOnly);
    UINT GetSelectedOnly();
    void VectorToolRotateXYZ(LONG lPoint);
    void VectorToolRotateZYX(LONG lPoint);
    void ZoomIn();
    void ZoomOut();
    UINT IsAutoScrollEnabled();
    void OnHScroll(HWND hBar, UINT uCode, int nPosition);
    void OnVScroll(HWND hBar, UINT uCode, int nPosition);
    POINT ScrollTo(int nX, int nY);
    POINT ScrollBy(int nDX, int nDY);

    static ATOM RegisterVectorWndClass();
    static BOOL UnRegisterVectorWndClass();
    static LRESULT CALLBACK VectorWindowProcCS(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    static int m_bVectorWindowRegistered;
    static int m_nVectorWindowInstanceCount;
    static HCURSOR m_hHandCursor, m_hRotateCursorXY, m_hRotateCursorZ, m_hSelectCursor;

protected:
    void InitializeClass();
    LRESULT VectorWindowProcCallBack(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void NotifyParent(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void Send(UINT uCode, LPARAM lParam);
    void OnSize(UINT uType, int nWidth, int nHeight);
    void onPaint();
    LRESULT RealizeWindowPalette(BOOL bBackground);
    // The change's repaint and VWN_CHANGED, on the window's own thread.
    void ChangeDone(unsigned int uChange);
    // ScaleIn and ScaleOut: the scale times the factor, or divided by it.
    void ScaleStep(bool bIn);
    int AfterReset(int nStatus);
    void StartToolSelect(UINT uKeys, UINT bLeft, POINT pt);
    void ContinueToolSelect(UINT uKeys, POINT pt);
    void EndToolSelect(UINT uKeys, UINT bLeft, POINT pt);
    void DrawCaptureRect();
    // The tools' share of a mouse message.
    void OnToolMouse(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnScroll(int nBar, UINT uCode, int nPosition);

    HWND m_hWnd;
    int m_bIsControl;
    WNDPROC m_pfnOldWndProc;
    int m_bAutoPaint;
    int m_bKeyBoard;
    int m_bAutoScroll;
    int m_bDragAcceptFiles;
    int m_bBusy;
    RECT m_rcViewport;
    HCURSOR m_hCurrentCursor;
    int m_nHScrollPos, m_nHScrollMax;
    int m_nVScrollPos, m_nVScrollMax;
    int m_bAdjustingScrollBars;
    COLORREF m_crBackground;
    int m_nToolType;
    int m_bSelecting;
    RECT m_rcSelect;
    POINT m_ptLast;
    int m_bPanning;
    int m_nRotateButton;
    _VECTORPOINT m_vpStartRotation;
    int m_bSelectValue;
    int m_bSelectInRect;
    RECT m_rcSelectIn;
    int m_bSelectedOnly;
    _VECTORPOINT m_vpScaleFactor;
    UINT m_nZoomPercent;

    static YBase *(*m_pfnCreate[16])();
};

#endif
