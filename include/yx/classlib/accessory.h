// The accessory classes: printing, scanning and screen capture into a
// bitmap object, its bar codes, the image list window, and the container,
// tool bar and automation handles of interactive vector editing.
#ifndef YX_CLASSLIB_ACCESSORY_H
#define YX_CLASSLIB_ACCESSORY_H

#include <yx/classlib/bitmap.h>
#include <yx/yxautomation.h>
#include <yx/yxbarcode.h>
#include <yx/yxcontainer.h>
#include <yx/yximagelist.h>
#include <yx/yxisis.h>
#include <yx/yxscreencapture.h>
#include <yx/yxtoolbar.h>
#include <yx/yxtwain.h>

class YVectorObject;

// ---- printing ---------------------------------------------------------------

class YXCL_API YPrint : public YBase {
public:
    YPrint();
    YPrint(YBitmapBase *pBitmap);
    virtual ~YPrint();
    static YPrint *Yorl_CreateYPrint();

    int IsValid();
    // 1 and bound for a registered bitmap object; else unbound and 0.
    virtual int SetBitmap(YBitmapBase *pBitmap);
    // On hDC, or on the default printer without one; the printer's DC or
    // null. A non-zero uFlags ends the job.
    virtual HDC Print(HDC hDC, int x, int y, int nWidth, int nHeight, UINT uFlags);
    virtual HDC PrintFast(HDC hDC, int x, int y, int nWidth, int nHeight, UINT uFlags);
    // A DC of the default printer with a document and a page started; the
    // caller ends them.
    HDC GetPrinterDC();

protected:
    YBitmapBase *m_pBitmap;

private:
    HDC Printed(HDC hDC);
};

// ---- scanners ---------------------------------------------------------------

class YXCL_API YScanner : public YBase {
public:
    YScanner();
    virtual ~YScanner();
    // A registered bitmap object and a window.
    int IsValid();
    virtual HWND SetWindow(HWND hWnd);
    virtual YBitmapBase *SetBitmap(YBitmapBase *pBitmap);

protected:
    YBitmapBase *m_pBitmap;
    HWND m_hWnd;
};

class YXCL_API YTwain : public YScanner {
public:
    YTwain();
    YTwain(HWND hWnd, YBitmapBase *pBitmap);
    virtual ~YTwain();
    static YTwain *Yorl_CreateYTwain();

    // Once per source; anything but 1 ends the walk with that status.
    virtual int EnumSourcesCallBack(BYTE *pszName, int nLength);
    // A page is in the bound bitmap; anything but 1 stops the scan.
    virtual int AcquireCallBack();
    // Frees the bound image first.
    virtual int Acquire(UINT uFlags);
    virtual int IsAvailable();
    virtual int EnumSources();
    virtual int Select();
    virtual int SetProperties(tagTWAINPROPERTIES *pProps, ULONG uFlags);
    virtual int GetProperties(tagTWAINPROPERTIES *pProps);
    virtual int CloseSession();

    static int AcquireCS(struct_YORL_Bitmap *pBitmap, void *pUserData);
    static int EnumSourcesCS(const char *pszName, int nLength, void *pUserData);
};

class YXCL_API YIsis : public YScanner {
public:
    YIsis();
    YIsis(HWND hWnd, YBitmapBase *pBitmap);
    virtual ~YIsis();
    static YIsis *Yorl_CreateYIsis();

    // The page is in the bound bitmap; anything but 1 stops the scan.
    virtual int AcquireMultiCallBack(long nPage, char *pszFileName);
    virtual int IsAvailable();
    // The bound bitmap keeps its image when the scan fails.
    virtual int Acquire(UINT uFlags);
    virtual int AcquireMulti(char *pszFile, ULONG uFlags, int nFormat, UINT bMultiPageFile, int *pnPagesDiscarded);
    virtual int Select(char *pszDriverName);
    virtual int LoadDriver(char *pszDriverName);
    virtual int UnloadDriver();
    virtual int SetTagShort(UINT uTag, int nValue);
    virtual int GetTagShort(UINT uTag, int *pnValue);
    virtual int SetTagLong(UINT uTag, long lValue);
    virtual int GetTagLong(UINT uTag, long *plValue);
    virtual int SetScanOptions();

    // In the library's callback form: the page number as an int.
    static int AcquireMultiCS(struct_YORL_Bitmap *pBitmap, int nPage, const char *pszFileName, void *pUserData);
};

// ---- bar codes --------------------------------------------------------------

// Read options: the types to find, the read's units, flags and count, the
// search rectangle unless the whole bitmap is asked for, and the colours.
struct tagBarCodeReadOpt {
    uint32_t ulSearchType;
    int32_t nUnits;
    uint32_t ulFlags;
    int32_t nMaxCount;
    RECT rcSearch;
    int32_t bWholeBitmap;
    BARCODECOLOR Color;
};
static_assert(sizeof(tagBarCodeReadOpt) == 44, "eleven words");

// Read kinds of YBarCode::Read.
#define YBARCODE_READ_NONE (-1)
#define YBARCODE_READ_LINEAR 0
#define YBARCODE_READ_CODEONE 1
#define YBARCODE_READ_PDF417 2

class YXCL_API YBarCode : public YBase {
public:
    YBarCode();
    YBarCode(YBitmapBase *pBitmap);
    virtual ~YBarCode();
    static YBarCode *Yorl_CreateYBarCode();

    int IsValid();
    YBitmapBase *SetBitmap(YBitmapBase *pBitmap);
    int SetReadOptions(tagBarCodeReadOpt *pOptions);
    int GetReadOptions(tagBarCodeReadOpt *pOptions);
    // 1 when the read options' types ask for that read kind.
    int CheckBarCodeType(int nType);
    // The number of codes found, or a status; the previous read's items go.
    int Read(int nType, _tagBarCode1D *p1D, _tagBarCodeReadPDF *pPDF);
    int Write(_tagBarCodeData *pData, ULONG uFlags, _tagBarCodeColor *pColor, _tagBarCode1D *p1D,
              _tagBarCodeWriteCodeOne *pCodeOne, _tagBarCodeWritePDF *pPDF);
    int Free(_tagBarCodeData *pData);
    // An item of the last read, or null.
    _tagBarCodeData *GetBarCodeDataItem(int nIndex);
    int IsDuplicated(int nIndex);
    int GetDuplicatedCount(int nIndex);
    int GetFirstDuplicated(int nIndex);
    int GetNextDuplicated(int nIndex);
    int BarVersionInfo(_tagBarCodeVersion *pVersion);

protected:
    YBitmapBase *m_pBitmap;
    _tagBarCodeData *m_pBarCodeData;
    tagBarCodeReadOpt m_ReadOptions;

private:
    int ItemCount();
};

// ---- the image list window --------------------------------------------------

typedef YILITEM _YILITEM;
typedef YILITEMOPTION _YILITEMOPTION;
typedef YILSELOPTION _YILSELOPTION;
typedef YILITEMSEL _YILITEMSEL;

#define SCROLLSTYLE_VERTICAL 0
#define SCROLLSTYLE_HORIZONTAL 1

class YXCL_API YImageListControl : public YBase {
public:
    YImageListControl();
    YImageListControl(HWND hWndParent, int nID, ULONG dwStyle, int x, int y, int nWidth, int nHeight, ULONG ulValue);
    // Destroys the window.
    ~YImageListControl();

    // Sees every message of the window; the answer is not used.
    virtual LRESULT MsgProcCallBack(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual void ItemSelected(int nIndex, _YILITEMSEL *pItemSel);

    // The window, made once.
    HWND CreateControl(HWND hWndParent, int nID, ULONG dwStyle, int x, int y, int nWidth, int nHeight, ULONG ulValue);
    HWND GetWindow() { return m_hWnd; }

    int GetSelectionOptions(_YILSELOPTION *pOptions);
    int SetSelectionOptions(_YILSELOPTION *pOptions);
    int GetItemOptions(_YILITEMOPTION *pOptions);
    int SetItemOptions(_YILITEMOPTION *pOptions);
    int GetRowCount();
    int GetColumnCount();
    int GetItemCount();
    int GetItem(_YILITEM *pItem, int nIndex);
    int Clear();
    // -1 appends; another negative index gives -13.
    int Insert(_YILITEM *pItem, int nIndex);
    int Update(_YILITEM *pItem, int nIndex);
    int Remove(int nIndex);
    int Sort(UINT uFlags);
    int HitTest(POINT *pPoint);
    int ScrollItems(int nCount);
    int EnsureVisible(int nIndex);
    int GetSelectCount();
    int GetSelectedItems(_YILITEM *pItems);
    int GetBackColor(COLORREF *pColor);
    int SetBackColor(COLORREF crColor);
    int GetBorderColor(COLORREF *pColor);
    int SetBorderColor(COLORREF crColor);
    int SelectAll(UINT bSelect);
    int GetScrollStyle();
    int SetScrollStyle(int nStyle);
    int EnableKeyboard(UINT bEnable);
    int SetDisplayFlags(ULONG uFlags);
    int SetSelectionBitmap(COLORREF crTransparent, YBitmapBase *pBitmap);

    static LRESULT ImageListProcCS(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

protected:
    WNDPROC m_pfnOldWndProc;
    HWND m_hWnd;

private:
    // The message's answer, or -1062 without a window (recorded).
    bool Send(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT *pAnswer);
    int Status(UINT uMsg, WPARAM wParam, LPARAM lParam);
    int Counted(UINT uMsg, WPARAM wParam, LPARAM lParam);
    int NegativeRecorded(UINT uMsg, WPARAM wParam, LPARAM lParam);
};

// ---- containers, tool bars and automation ------------------------------------

class YXCL_API YContainer : public YBase {
public:
    YContainer();
    // Frees the handle it made (Initialize); a view of another owner's
    // handle frees nothing.
    virtual ~YContainer();

    // Drawing, message and error events while the callback switch is on;
    // the answer goes back to the container.
    virtual int ContainerCallBack(CONTAINEREVENTTYPE nEvent, void *pEventData);

    int Initialize();
    int IsValid();
    int Create(HWND hOwner);
    int Free();
    int Update(RECT *pRect);
    int Reset();
    int EditObject(const _CONTAINEROBJECTDATA *pObject);
    int SetOwner(HWND hOwner);
    int SetMetrics(_CONTAINERMETRICS *pMetrics);
    int SetOffset(int x, int y, int z);
    int SetScalar(_VECTORPOINT *pNumerator, _VECTORPOINT *pDenominator);
    int SetObjectType(CONTAINEROBJECTTYPE nType);
    int SetObjectCursor(CONTAINEROBJECTTYPE nType, HICON hCursor);
    int SetEnabled(UINT bEnable);
    int SetOwnerDraw(UINT bOwnerDraw, ULONG ulFlags);
    int GetOwner(HWND *phOwner);
    int GetMetrics(_CONTAINERMETRICS *pMetrics);
    int GetOffset(int *px, int *py, int *pz);
    int GetScalar(_VECTORPOINT *pNumerator, _VECTORPOINT *pDenominator);
    int GetObjectType(CONTAINEROBJECTTYPE *pType);
    int GetObjectCursor(CONTAINEROBJECTTYPE nType, HICON *phCursor);
    int IsEnabled();
    int IsOwnerDraw();
    UINT EnableContainerCallBack(UINT bEnable);

    HCONTAINER GetHandle() { return m_hContainer; }
    // A view of a handle another object owns (not freed by this one).
    void SetHandle(HCONTAINER hContainer);

    static int ContainerCS(HCONTAINER hContainer, CONTAINEREVENTTYPE nEvent, void *pEventData, void *pUserData);

protected:
    HCONTAINER m_hContainer;
    int m_bCallBack;

private:
    bool m_bOwned;
    friend class YAutomation;
};

class YXCL_API YToolbar : public YBase {
public:
    YToolbar();
    // Frees the handle it made.
    virtual ~YToolbar();

    // A button press while the callback switch is on.
    virtual int ToolbarCallBack(UINT uButtonId, ULONG ulData);

    int Initialize();
    int IsValid();
    int Create(HWND hParent, const char *pszTitle, ULONG ulFlags);
    int Free();
    int FreeToolbarInfo(_YTOOLBARINFO *pInfo);
    int IsVisible();
    int IsButtonEnabled(UINT uId);
    int IsButtonVisible(UINT uId);
    int SetVisible(UINT bVisible);
    int SetPosition(POINT *pPoint, ULONG ulFlags);
    int SetRows(int nRows);
    int SetButtonChecked(UINT uId);
    int SetButtonEnabled(UINT uId, UINT bEnable);
    int SetButtonVisible(UINT uId, UINT bVisible);
    int SetToolbarInfo(_YTOOLBARINFO *pInfo);
    POINT GetPosition(ULONG ulFlags);
    int GetRows();
    UINT GetButtonChecked();
    int GetToolbarInfo(_YTOOLBARINFO *pInfo);
    int AddButton(UINT uId, const _YBUTTONINFO *pInfo, ULONG ulFlags);
    int RemoveButton(UINT uId);
    int GetButtonInfo(UINT uId, _YBUTTONINFO *pInfo);
    int SetButtonInfo(UINT uId, const _YBUTTONINFO *pInfo);
    UINT EnableToolbarCallBack(UINT bEnable);

    HTOOLBAR GetHandle() { return m_hToolbar; }

    static int ToolbarCS(HTOOLBAR hToolbar, int nButtonId, void *pData, void *pUserData);

protected:
    HTOOLBAR m_hToolbar;
    int m_bCallBack;
};

class YXCL_API YAutomation : public YBase {
public:
    YAutomation();
    // Frees the handle it made.
    virtual ~YAutomation();

    // Once per container, as a view of its handle.
    virtual void EnumContainersCallBack(YContainer *pContainer);

    int Initialize();
    int IsValid();
    int Create(_AUTOMATION_MODE nMode, ULONG ulFlags);
    int Free();
    int SetUndoLevel(UINT uLevels);
    UINT GetUndoLevel();
    int CanUndo();
    int CanRedo();
    // 0 without calling when there is nothing to undo or redo.
    int Undo(ULONG ulFlags);
    int Redo(ULONG ulFlags);
    int Select(AUTOMATIONSELECT nSelect, ULONG ulFlags);
    int ClipboardDataReady();
    int Cut(ULONG ulFlags);
    int Copy(ULONG ulFlags);
    int Paste(ULONG ulFlags);
    int Delete(ULONG ulFlags);
    int Print(ULONG ulFlags);
    int AddContainer(YContainer *pContainer, void *pUserData);
    int RemoveContainer(YContainer *pContainer);
    int SetActiveContainer(YContainer *pContainer);
    // The one member object, its handle the active container's.
    YContainer *GetActiveContainer();
    int EnumContainers();
    int SetPaintProperty(PAINTGROUP nGroup, const void *pProperties);
    int GetPaintProperty(PAINTGROUP nGroup, void *pProperties);
    int SetPaintBkColor(ULONG crColor);
    ULONG GetPaintBkColor();
    // Keeps the previous tool bar when the library refuses.
    int SetToolbar(YToolbar *pToolbar);
    YToolbar *GetToolbar();
    int SetVectorProperty(const _AUTOMATIONVECTORPROPERTIES *pProperties);
    int GetVectorProperty(_AUTOMATIONVECTORPROPERTIES *pProperties);
    int EditVectorObject(const _VECTOROBJECT *pObject);
    int EditVectorObject(YVectorObject *pObject);
    int AddUndoNode(ULONG ulFlags);
    int SetUndoEnabled(UINT bEnable);
    int SetCurrentTool(int nTool);
    int GetCurrentTool(int *pnTool);

    HAUTOMATION GetHandle() { return m_hAutomation; }

    static int EnumContainersCS(HCONTAINER hContainer, void *pUserData);

protected:
    HAUTOMATION m_hAutomation;
    YContainer m_ActiveContainer;
    YToolbar *m_pToolbar;

private:
    int Check(YContainer *pContainer);
};

// ---- screen capture ---------------------------------------------------------

// Kinds of YScreenCapture::CaptureWindow.
enum tagWINDOWCAPTURETYPE : int { WINDOWCAPTURE_CLIENT_AREA = SCR_CAP_CLIENT_AREA, WINDOWCAPTURE_WINDOW = SCR_CAP_WINDOW };

class YXCL_API YScreenCapture : public YBase {
public:
    YScreenCapture();
    YScreenCapture(YBitmapBase *pBitmap);
    // The options only: the copy has no bitmap.
    YScreenCapture(YScreenCapture *pOther);
    static YScreenCapture *Yorl_CreateYScreenCapture();

    // A capture is in the bound bitmap; anything but 1 ends the series.
    virtual int ScreenCaptureCallBack();
    virtual int CaptureHotKeyCallBack(int nHotKey, UINT uHotKeyModifiers);
    // Takes the hot-key callback away while it is still this object's, and
    // stops a capture still running for it.
    virtual ~YScreenCapture();
    virtual YBitmapBase *SetBitmap(YBitmapBase *pBitmap);
    virtual int IsValid();
    virtual int SetCaptureOptions(tagYORLCAPTUREOPTION *pOptions);
    virtual int GetCaptureOptions(tagYORLCAPTUREOPTION *pOptions);
    virtual int SetCaptureAreaOptions(tagYORLCAPTUREAREAOPTION *pOptions);
    virtual int GetCaptureAreaOptions(tagYORLCAPTUREAREAOPTION *pOptions);
    virtual int SetCaptureObjectOptions(tagYORLCAPTUREOBJECTOPTION *pOptions);
    virtual int GetCaptureObjectOptions(tagYORLCAPTUREOBJECTOPTION *pOptions);
    virtual int SetDefaultCaptureOptions();
    virtual int SetDefaultAreaOptions();
    virtual int SetDefaultObjectOptions();
    virtual int CaptureWallpaper();
    virtual int CaptureFullScreen();
    virtual int CaptureMenuUnderCursor();
    virtual int CaptureWindowUnderCursor();
    virtual int CaptureMouseCursor(COLORREF crTransparent);
    virtual int CaptureWindow(HWND hWnd, tagWINDOWCAPTURETYPE nType);
    virtual int CaptureActiveClient();
    virtual int CaptureActiveWindow();
    virtual int CaptureArea();
    // A cancelled dialog reports 1 and leaves the options as it left them.
    virtual int CaptureAreaOptionDlg(HWND hWndOwner);
    virtual int CaptureSelectedObject();
    virtual int CaptureObjectOptionDlg(HWND hWndOwner);
    virtual int SetCaptureOptionDlg(HWND hWndOwner);
    virtual int CaptureFromEXE(char *pszExeFile, int nResType, char *pResID, UINT bFlag, COLORREF crTransparent);
    virtual int CaptureFromEXEDlg(char *pszExeFile, COLORREF *pcrTransparent, int nResType, int nDialogType);
    virtual int CaptureGetResCount(char *pszExeFile, int nResType, long *pnCount);

    int IsCaptureActive();
    int StopCapture();
    void InitializeClass();
    const tagYORLCAPTUREINFO *GetCaptureInfo() { return &m_CaptureInfo; }

    static int ScreenCaptureCS(struct_YORL_Bitmap *pBitmap, tagYORLCAPTUREINFO *pInfo, void *pUserData);
    static int CaptureHotKeyCS(int nHotKey, UINT uHotKeyModifiers, void *pUserData);

protected:
    tagYORLCAPTUREINFO m_CaptureInfo;
    tagYORLCAPTUREOPTION m_CaptureOptions;
    tagYORLCAPTUREAREAOPTION m_AreaOptions;
    tagYORLCAPTUREOBJECTOPTION m_ObjectOptions;
    YBitmapBase *m_pBitmap;

private:
    template <class Call> int Capture(Call call);
};

#endif
