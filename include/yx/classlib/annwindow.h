// YAnnotationWindow: a bitmap window in which the user draws and edits
// annotations over the image. It embeds the container of its annotations
// and the automation object that edits them, keeps the container mapped on
// the view, turns the bitmap's flips and rotations into the annotations'
// and tells the parent of the engine's events. All annotation windows share
// one tool bar.
#ifndef YX_CLASSLIB_ANNWINDOW_H
#define YX_CLASSLIB_ANNWINDOW_H

#include <yx/classlib/annotation.h>
#include <yx/classlib/anntoolbar.h>
#include <yx/classlib/window.h>

// Notifications to the parent of a created window (wParam the control id,
// lParam a YBWANNINFO).
#define YBWN_ANNSELECT (WM_USER + 225)
#define YBWN_ANNHYPERLINK (WM_USER + 226)
#define YBWN_ANNHYPERLINKMENU (WM_USER + 227)
#define YBWN_ANNCHANGED (WM_USER + 228)
#define YBWN_ANNREMOVE (WM_USER + 229)
#define YBWN_ANNDRAWN (WM_USER + 230)
#define YBWN_ANNLOCKED (WM_USER + 231)
#define YBWN_ANNUNLOCKED (WM_USER + 232)
#define YBWN_ANNCLICKED (WM_USER + 233)
#define YBWN_ANNENDSET (WM_USER + 234)

class YAnnotationWindow;
struct YBWANNINFO {
    HWND hWnd;
    YAnnotationWindow *pObject;
    ULONG ulValue;
};

class YXCL_API YAnnotationWindow : public YBitmapWindow {
public:
    YAnnotationWindow();
    YAnnotationWindow(HWND hParent, int nId, unsigned long ulStyle, int nX, int nY, int nWidth, int nHeight);
    static YAnnotationWindow *Yorl_CreateYAnnotationWindow();
    ~YAnnotationWindow() override;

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

    void EndChanging(UINT uOperation, UINT uClass, int nStatus) override;
    int CopyFromClipboard(HWND hWnd) override;
    // Bit 0x4000 puts the annotations beside the bitmap.
    int CopyToClipboard(HWND hWnd, UINT uFlags) override;
    void PanWndCallBack(UINT uEvent, RECT *pRect) override;
    LRESULT MsgProcCallBack(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnDraw(HDC hDC, RECT &rect) override;
    // Maps the container onto the shown bitmap.
    void OnZoom(UINT uPercent) override;

    // ---- new virtual members, in table order --------------------------------
    // Every annotation event after the window's own handling.
    virtual int OnAnnEvent(UINT uEvent, ULONG ulParam);
    virtual int AnnPrint(HDC hDC, int nX, int nY, UINT uWidth, UINT uHeight);
    // The window's annotations stay when the file cannot be loaded.
    virtual int AnnLoad(char *pszFile, _LOADFILEOPTION *pOptions);
    virtual int AnnSave(char *pszFile, int nFormat, UINT uFlags);

    HWND CreateWnd(HWND hParent, int nId, unsigned long ulStyle, int nX, int nY, int nWidth, int nHeight);
    int SetWndHandle(HWND hWnd);
    // A new empty container and automation object for the window.
    int InitAnnAutomation(HWND hWnd);
    int HandlePalette(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    int OnAnnotationEvent(UINT uEvent, ULONG ulParam);
    YAnnAutomation *GetAutomationObject();
    YAnnContainer *GetContainerObject();
    YAnnToolBar *GetToolBar();

    // The tool bar all annotation windows share, from the first window
    // object to the last (a class-library object made with the library
    // would hold every library and the error list until the process ends).
    static YAnnToolBar *m_ToolBar;
    static int m_nRefCount;

protected:
    YAnnAutomation m_Automation;
    YAnnContainer m_Container;
    int m_bPanDrawing;
    static YBase *(*m_pfnAnnCreate[16])();

    void DropAnnotations();
    ANNRECT BitmapArea(HWND hWnd);
    void LinkAutomation();
    int Relink(bool bLoaded);
    void SendAnn(UINT uCode, ULONG ulValue);
};

#endif
