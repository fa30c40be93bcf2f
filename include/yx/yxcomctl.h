// OLE controls: the interfaces between a control and its container, and the
// control frame later controls build on (an object that activates in place
// into a child window of its site's window, draws into any DC, keeps stock
// properties and events, reads ambient properties, browses properties and
// fetches data paths in the background). C++ only.
#ifndef YX_COMCTL_H
#define YX_COMCTL_H

#ifndef __cplusplus
#error "<yx/yxcomctl.h> is a C++ header; C reaches the objects through <yx/yxcom.h>"
#endif

#include <yx/yxcom.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef YX_HACCEL_DEFINED
#define YX_HACCEL_DEFINED
typedef struct YxHACCEL__ *HACCEL;
#endif

// ---- numbers ------------------------------------------------------------------
#define OLEIVERB_PRIMARY 0
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_OPEN (-2)
#define OLEIVERB_HIDE (-3)
#define OLEIVERB_UIACTIVATE (-4)
#define OLEIVERB_INPLACEACTIVATE (-5)
#define OLEIVERB_DISCARDUNDOSTATE (-6)
#define OLEIVERB_PROPERTIES (-7)
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define OLECLOSE_PROMPTSAVE 2
#define OLEMISC_RECOMPOSEONRESIZE 0x1
#define OLEMISC_INSIDEOUT 0x80
#define OLEMISC_ACTIVATEWHENVISIBLE 0x100
#define OLEMISC_CANTLINKINSIDE 0x10
#define OLEMISC_SETCLIENTSITEFIRST 0x20000
#define OLEMISC_SIMPLEFRAME 0x10000
#define OLEMISC_ALIGNABLE 0x8000
#define USERCLASSTYPE_FULL 1
#define USERCLASSTYPE_SHORT 2
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
#define DVASPECT_DOCPRINT 8
#define OLE_E_NOCONNECTION ((HRESULT)0x80040004u)
#define OLE_E_NOT_INPLACEACTIVE ((HRESULT)0x80040010u)
#define OLE_E_BLANK ((HRESULT)0x80040007u)
#define OLEOBJ_S_INVALIDVERB ((HRESULT)0x00040180)
#define OLEOBJ_E_NOVERBS ((HRESULT)0x80040180u)
#define OLEOBJ_E_INVALIDVERB ((HRESULT)0x80040181u)
#define VIEW_E_DRAW ((HRESULT)0x80040140u)
#define DV_E_DVASPECT ((HRESULT)0x8004006Bu)
#define PERPROP_E_NOPAGEAVAILABLE ((HRESULT)0x80040200u)
#define E_PENDING ((HRESULT)0x8000000Au)
#define INET_E_DOWNLOAD_FAILURE ((HRESULT)0x800C0008u)
#define INET_E_RESOURCE_NOT_FOUND ((HRESULT)0x800C0005u)
#define INET_E_INVALID_URL ((HRESULT)0x800C0002u)

// Ambient properties a control reads from its site.
#define DISPID_AMBIENT_BACKCOLOR (-701)
#define DISPID_AMBIENT_DISPLAYNAME (-702)
#define DISPID_AMBIENT_FONT (-703)
#define DISPID_AMBIENT_FORECOLOR (-704)
#define DISPID_AMBIENT_LOCALEID (-705)
#define DISPID_AMBIENT_MESSAGEREFLECT (-706)
#define DISPID_AMBIENT_SCALEUNITS (-707)
#define DISPID_AMBIENT_TEXTALIGN (-708)
#define DISPID_AMBIENT_USERMODE (-709)
#define DISPID_AMBIENT_UIDEAD (-710)
#define DISPID_AMBIENT_SHOWGRABHANDLES (-711)
#define DISPID_AMBIENT_SHOWHATCHING (-712)
#define DISPID_AMBIENT_DISPLAYASDEFAULT (-713)
#define DISPID_AMBIENT_SUPPORTSMNEMONICS (-714)
#define DISPID_AMBIENT_AUTOCLIP (-715)
#define DISPID_AMBIENT_APPEARANCE (-716)
#define DISPID_AMBIENT_PALETTE (-726)

// Stock properties, methods and events.
#define DISPID_AUTOSIZE (-500)
#define DISPID_BACKCOLOR (-501)
#define DISPID_BACKSTYLE (-502)
#define DISPID_BORDERCOLOR (-503)
#define DISPID_BORDERSTYLE (-504)
#define DISPID_BORDERWIDTH (-505)
#define DISPID_DRAWMODE (-507)
#define DISPID_FONT (-512)
#define DISPID_FORECOLOR (-513)
#define DISPID_ENABLED (-514)
#define DISPID_HWND (-515)
#define DISPID_TABSTOP (-516)
#define DISPID_TEXT (-517)
#define DISPID_CAPTION (-518)
#define DISPID_APPEARANCE (-520)
#define DISPID_READYSTATE (-525)
#define DISPID_REFRESH (-550)
#define DISPID_DOCLICK (-551)
#define DISPID_ABOUTBOX (-552)
#define DISPID_CLICK (-600)
#define DISPID_DBLCLICK (-601)
#define DISPID_KEYDOWN (-602)
#define DISPID_KEYPRESS (-603)
#define DISPID_KEYUP (-604)
#define DISPID_MOUSEDOWN (-605)
#define DISPID_MOUSEMOVE (-606)
#define DISPID_MOUSEUP (-607)
#define DISPID_ERROREVENT (-608)
#define DISPID_READYSTATECHANGE (-609)

#define READYSTATE_UNINITIALIZED 0
#define READYSTATE_LOADING 1
#define READYSTATE_LOADED 2
#define READYSTATE_INTERACTIVE 3
#define READYSTATE_COMPLETE 4

// A control's errors: numbers a script sees (0x800A0000 + number).
#define CTL_E_SETNOTSUPPORTEDATRUNTIME YX_CTL_E(382)
#define CTL_E_SETNOTSUPPORTED YX_CTL_E(383)
#define CTL_E_SETNOTPERMITTED YX_CTL_E(387)
#define CTL_E_GETNOTSUPPORTEDATRUNTIME YX_CTL_E(393)
#define CTL_E_GETNOTSUPPORTED YX_CTL_E(394)

// Mouse buttons and shift states of the stock mouse and key events.
#define YX_BUTTON_LEFT 1
#define YX_BUTTON_RIGHT 2
#define YX_BUTTON_MIDDLE 4
#define YX_SHIFT_SHIFT 1
#define YX_SHIFT_CTRL 2
#define YX_SHIFT_ALT 4

// Data arrival flags.
#define BSCF_FIRSTDATANOTIFICATION 0x1
#define BSCF_INTERMEDIATEDATANOTIFICATION 0x2
#define BSCF_LASTDATANOTIFICATION 0x4
// Progress codes of a binding: the first part, each part, the end.
#define BINDSTATUS_BEGINDOWNLOADDATA 4
#define BINDSTATUS_DOWNLOADINGDATA 5
#define BINDSTATUS_ENDDOWNLOADDATA 6

// HIMETRIC (0.01 mm) and device pixels at a resolution.
inline LONG YxHimetricFromPixels(LONG px, int dpi) {
    return static_cast<LONG>((static_cast<int64_t>(px) * 2540 + (px >= 0 ? dpi / 2 : -(dpi / 2))) / dpi);
}
inline LONG YxPixelsFromHimetric(LONG hm, int dpi) {
    return static_cast<LONG>((static_cast<int64_t>(hm) * dpi + (hm >= 0 ? 1270 : -1270)) / 2540);
}

typedef struct tagCONTROLINFO {
    ULONG cb;
    HACCEL hAccel;
    USHORT cAccel;
    DWORD dwFlags;
} CONTROLINFO;
typedef struct tagOLEVERB {
    LONG lVerb;
    LPOLESTR lpszVerbName;
    DWORD fuFlags;
    DWORD grfAttribs;
} OLEVERB;
typedef struct tagOIFI {
    UINT cb;
    BOOL fMDIApp;
    HWND hwndFrame;
    HACCEL haccel;
    UINT cAccelEntries;
} OLEINPLACEFRAMEINFO;
typedef struct tagCAUUID {
    ULONG cElems;
    GUID *pElems;
} CAUUID;
typedef struct tagCALPOLESTR {
    ULONG cElems;
    LPOLESTR *pElems;
} CALPOLESTR;
typedef struct tagCADWORD {
    ULONG cElems;
    DWORD *pElems;
} CADWORD;
typedef struct tagPOINTF {
    FLOAT x, y;
} POINTF;

// ---- interfaces, in the system's method order -----------------------------------
struct IMoniker;
struct IOleContainer;
struct IEnumOLEVERB;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;

struct IAdviseSink : IUnknown {
    virtual void OnDataChange(FORMATETC *pFormatetc, STGMEDIUM *pStgmed) = 0;
    virtual void OnViewChange(DWORD dwAspect, LONG lindex) = 0;
    virtual void OnRename(IMoniker *pmk) = 0;
    virtual void OnSave() = 0;
    virtual void OnClose() = 0;

protected:
    ~IAdviseSink() = default;
};

struct IOleClientSite : IUnknown {
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker **ppmk) = 0;
    virtual HRESULT GetContainer(IOleContainer **ppContainer) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL fShow) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;

protected:
    ~IOleClientSite() = default;
};

struct IOleObject : IUnknown {
    virtual HRESULT SetClientSite(IOleClientSite *pClientSite) = 0;
    virtual HRESULT GetClientSite(IOleClientSite **ppClientSite) = 0;
    virtual HRESULT SetHostNames(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) = 0;
    virtual HRESULT Close(DWORD dwSaveOption) = 0;
    virtual HRESULT SetMoniker(DWORD dwWhichMoniker, IMoniker *pmk) = 0;
    virtual HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker **ppmk) = 0;
    virtual HRESULT InitFromData(IDataObject *pDataObject, BOOL fCreation, DWORD dwReserved) = 0;
    virtual HRESULT GetClipboardData(DWORD dwReserved, IDataObject **ppDataObject) = 0;
    virtual HRESULT DoVerb(LONG iVerb, MSG *lpmsg, IOleClientSite *pActiveSite, LONG lindex, HWND hwndParent,
                           const RECT *lprcPosRect) = 0;
    virtual HRESULT EnumVerbs(IEnumOLEVERB **ppEnumOleVerb) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT IsUpToDate() = 0;
    virtual HRESULT GetUserClassID(CLSID *pClsid) = 0;
    virtual HRESULT GetUserType(DWORD dwFormOfType, LPOLESTR *pszUserType) = 0;
    virtual HRESULT SetExtent(DWORD dwDrawAspect, SIZEL *psizel) = 0;
    virtual HRESULT GetExtent(DWORD dwDrawAspect, SIZEL *psizel) = 0;
    virtual HRESULT Advise(IAdviseSink *pAdvSink, DWORD *pdwConnection) = 0;
    virtual HRESULT Unadvise(DWORD dwConnection) = 0;
    virtual HRESULT EnumAdvise(IEnumSTATDATA **ppenumAdvise) = 0;
    virtual HRESULT GetMiscStatus(DWORD dwAspect, DWORD *pdwStatus) = 0;
    virtual HRESULT SetColorScheme(LOGPALETTE *pLogpal) = 0;

protected:
    ~IOleObject() = default;
};

struct IOleWindow : IUnknown {
    virtual HRESULT GetWindow(HWND *phwnd) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL fEnterMode) = 0;

protected:
    ~IOleWindow() = default;
};

struct IOleInPlaceObject : IOleWindow {
    virtual HRESULT InPlaceDeactivate() = 0;
    virtual HRESULT UIDeactivate() = 0;
    virtual HRESULT SetObjectRects(const RECT *lprcPosRect, const RECT *lprcClipRect) = 0;
    virtual HRESULT ReactivateAndUndo() = 0;

protected:
    ~IOleInPlaceObject() = default;
};

// A control without a window of its own gets its messages from the container.
struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
    virtual HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *plResult) = 0;
    virtual HRESULT GetDropTarget(IDropTarget **ppDropTarget) = 0;

protected:
    ~IOleInPlaceObjectWindowless() = default;
};

struct IOleInPlaceActiveObject : IOleWindow {
    virtual HRESULT TranslateAccelerator(MSG *lpmsg) = 0;
    virtual HRESULT OnFrameWindowActivate(BOOL fActivate) = 0;
    virtual HRESULT OnDocWindowActivate(BOOL fActivate) = 0;
    virtual HRESULT ResizeBorder(const RECT *prcBorder, IOleInPlaceUIWindow *pUIWindow, BOOL fFrameWindow) = 0;
    virtual HRESULT EnableModeless(BOOL fEnable) = 0;

protected:
    ~IOleInPlaceActiveObject() = default;
};

struct IOleInPlaceSite : IOleWindow {
    virtual HRESULT CanInPlaceActivate() = 0;
    virtual HRESULT OnInPlaceActivate() = 0;
    virtual HRESULT OnUIActivate() = 0;
    virtual HRESULT GetWindowContext(IOleInPlaceFrame **ppFrame, IOleInPlaceUIWindow **ppDoc, RECT *lprcPosRect,
                                     RECT *lprcClipRect, OLEINPLACEFRAMEINFO *lpFrameInfo) = 0;
    virtual HRESULT Scroll(SIZE scrollExtant) = 0;
    virtual HRESULT OnUIDeactivate(BOOL fUndoable) = 0;
    virtual HRESULT OnInPlaceDeactivate() = 0;
    virtual HRESULT DiscardUndoState() = 0;
    virtual HRESULT DeactivateAndUndo() = 0;
    virtual HRESULT OnPosRectChange(const RECT *lprcPosRect) = 0;

protected:
    ~IOleInPlaceSite() = default;
};

struct IOleControl : IUnknown {
    virtual HRESULT GetControlInfo(CONTROLINFO *pCI) = 0;
    virtual HRESULT OnMnemonic(MSG *pMsg) = 0;
    virtual HRESULT OnAmbientPropertyChange(DISPID dispID) = 0;
    virtual HRESULT FreezeEvents(BOOL bFreeze) = 0;

protected:
    ~IOleControl() = default;
};

struct IOleControlSite : IUnknown {
    virtual HRESULT OnControlInfoChanged() = 0;
    virtual HRESULT LockInPlaceActive(BOOL fLock) = 0;
    virtual HRESULT GetExtendedControl(IDispatch **ppDisp) = 0;
    virtual HRESULT TransformCoords(POINTL *pPtlHimetric, POINTF *pPtfContainer, DWORD dwFlags) = 0;
    virtual HRESULT TranslateAccelerator(MSG *pMsg, DWORD grfModifiers) = 0;
    virtual HRESULT OnFocus(BOOL fGotFocus) = 0;
    virtual HRESULT ShowPropertyFrame() = 0;

protected:
    ~IOleControlSite() = default;
};

typedef BOOL (*YxViewContinue)(ULONG_PTR dwContinue);
struct IViewObject : IUnknown {
    virtual HRESULT Draw(DWORD dwDrawAspect, LONG lindex, void *pvAspect, DVTARGETDEVICE *ptd, HDC hdcTargetDev,
                         HDC hdcDraw, const RECTL *lprcBounds, const RECTL *lprcWBounds, YxViewContinue pfnContinue,
                         ULONG_PTR dwContinue) = 0;
    virtual HRESULT GetColorSet(DWORD dwDrawAspect, LONG lindex, void *pvAspect, DVTARGETDEVICE *ptd,
                                HDC hicTargetDev, LOGPALETTE **ppColorSet) = 0;
    virtual HRESULT Freeze(DWORD dwDrawAspect, LONG lindex, void *pvAspect, DWORD *pdwFreeze) = 0;
    virtual HRESULT Unfreeze(DWORD dwFreeze) = 0;
    virtual HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink *pAdvSink) = 0;
    virtual HRESULT GetAdvise(DWORD *pAspects, DWORD *pAdvf, IAdviseSink **ppAdvSink) = 0;

protected:
    ~IViewObject() = default;
};
struct IViewObject2 : IViewObject {
    virtual HRESULT GetExtent(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE *ptd, SIZEL *lpsizel) = 0;

protected:
    ~IViewObject2() = default;
};

// What a container may ask of a view beyond drawing it.
#define VIEWSTATUS_OPAQUE 1
#define VIEWSTATUS_SOLIDBKGND 2
#define VIEWSTATUS_DVASPECTOPAQUE 4
#define VIEWSTATUS_DVASPECTTRANSPARENT 8
#define HITRESULT_OUTSIDE 0
#define HITRESULT_TRANSPARENT 1
#define HITRESULT_CLOSE 2
#define HITRESULT_HIT 3
typedef struct tagExtentInfo {
    ULONG cb;
    DWORD dwExtentMode;
    SIZEL sizelProposed;
} DVEXTENTINFO;
struct IViewObjectEx : IViewObject2 {
    virtual HRESULT GetRect(DWORD dwAspect, RECTL *pRect) = 0;
    virtual HRESULT GetViewStatus(DWORD *pdwStatus) = 0;
    virtual HRESULT QueryHitPoint(DWORD dwAspect, const RECT *pRectBounds, POINT ptlLoc, LONG lCloseHint,
                                  DWORD *pHitResult) = 0;
    virtual HRESULT QueryHitRect(DWORD dwAspect, const RECT *pRectBounds, const RECT *pRectLoc, LONG lCloseHint,
                                 DWORD *pHitResult) = 0;
    virtual HRESULT GetNaturalExtent(DWORD dwAspect, LONG lindex, DVTARGETDEVICE *ptd, HDC hicTargetDev,
                                     DVEXTENTINFO *pExtentInfo, SIZEL *pSizel) = 0;

protected:
    ~IViewObjectEx() = default;
};

// Activation in one call: the container hands over its site, sinks and
// ambients, the control answers its status and the connection cookies.
struct IFont;
struct IOleUndoManager;
struct IBindHost;
struct IServiceProvider;
struct IBindCtx;
#define QACONTAINER_SHOWHATCHING 0x1
#define QACONTAINER_SHOWGRABHANDLES 0x2
#define QACONTAINER_USERMODE 0x4
#define QACONTAINER_DISPLAYASDEFAULT 0x8
#define QACONTAINER_UIDEAD 0x10
#define QACONTAINER_AUTOCLIP 0x20
#define QACONTAINER_MESSAGEREFLECT 0x40
#define QACONTAINER_SUPPORTSMNEMONICS 0x80
typedef struct tagQACONTAINER {
    ULONG cbSize;
    IOleClientSite *pClientSite;
    IAdviseSink *pAdviseSink; // an IAdviseSinkEx
    IPropertyNotifySink *pPropertyNotifySink;
    IUnknown *pUnkEventSink;
    DWORD dwAmbientFlags;
    OLE_COLOR colorFore;
    OLE_COLOR colorBack;
    IFont *pFont;
    IOleUndoManager *pUndoMgr;
    DWORD dwAppearance;
    LONG lcid;
    HPALETTE hpal;
    IBindHost *pBindHost;
    IOleControlSite *pOleControlSite;
    IServiceProvider *pServiceProvider;
} QACONTAINER;
typedef struct tagQACONTROL {
    ULONG cbSize;
    DWORD dwMiscStatus;
    DWORD dwViewStatus;
    DWORD dwEventCookie;
    DWORD dwPropNotifyCookie;
    DWORD dwPointerActivationPolicy;
} QACONTROL;
struct IQuickActivate : IUnknown {
    virtual HRESULT QuickActivate(QACONTAINER *pQaContainer, QACONTROL *pQaControl) = 0;
    virtual HRESULT SetContentExtent(SIZEL *pSizel) = 0;
    virtual HRESULT GetContentExtent(SIZEL *pSizel) = 0;

protected:
    ~IQuickActivate() = default;
};

struct IRunnableObject : IUnknown {
    virtual HRESULT GetRunningClass(CLSID *lpClsid) = 0;
    virtual HRESULT Run(IBindCtx *pbc) = 0;
    virtual BOOL IsRunning() = 0;
    virtual HRESULT LockRunning(BOOL fLock, BOOL fLastUnlockCloses) = 0;
    virtual HRESULT SetContainedObject(BOOL fContained) = 0;

protected:
    ~IRunnableObject() = default;
};

// An inactive control's say in the mouse passing over it.
#define POINTERINACTIVE_ACTIVATEONENTRY 1
#define POINTERINACTIVE_DEACTIVATEONLEAVE 2
#define POINTERINACTIVE_ACTIVATEONDRAG 4
struct IPointerInactive : IUnknown {
    virtual HRESULT GetActivationPolicy(DWORD *pdwPolicy) = 0;
    virtual HRESULT OnInactiveMouseMove(const RECT *pRectBounds, LONG x, LONG y, DWORD grfKeyState) = 0;
    virtual HRESULT OnInactiveSetCursor(const RECT *pRectBounds, LONG x, LONG y, DWORD dwMouseMsg,
                                        BOOL fSetAlways) = 0;

protected:
    ~IPointerInactive() = default;
};

struct ISpecifyPropertyPages : IUnknown {
    virtual HRESULT GetPages(CAUUID *pPages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};

struct IPerPropertyBrowsing : IUnknown {
    virtual HRESULT GetDisplayString(DISPID dispID, BSTR *pBstr) = 0;
    virtual HRESULT MapPropertyToPage(DISPID dispID, CLSID *pClsid) = 0;
    virtual HRESULT GetPredefinedStrings(DISPID dispID, CALPOLESTR *pCaStringsOut, CADWORD *pCaCookiesOut) = 0;
    virtual HRESULT GetPredefinedValue(DISPID dispID, DWORD dwCookie, VARIANT *pVarOut) = 0;

protected:
    ~IPerPropertyBrowsing() = default;
};

// Property pages: a page shows its own window inside the frame's and edits
// the objects it is given; its site hears when it turns dirty or clean.
typedef struct tagPROPPAGEINFO {
    ULONG cb;
    LPOLESTR pszTitle;
    SIZE size; // pixels
    LPOLESTR pszDocString;
    LPOLESTR pszHelpFile;
    DWORD dwHelpContext;
} PROPPAGEINFO;
#define PROPPAGESTATUS_DIRTY 0x1
#define PROPPAGESTATUS_VALIDATE 0x2
#define PROPPAGESTATUS_CLEAN 0x4

struct IPropertyPageSite : IUnknown {
    virtual HRESULT OnStatusChange(DWORD dwFlags) = 0;
    virtual HRESULT GetLocaleID(LCID *pLocaleID) = 0;
    virtual HRESULT GetPageContainer(IUnknown **ppUnk) = 0;
    virtual HRESULT TranslateAccelerator(MSG *pMsg) = 0;

protected:
    ~IPropertyPageSite() = default;
};

struct IPropertyPage : IUnknown {
    virtual HRESULT SetPageSite(IPropertyPageSite *pPageSite) = 0;
    virtual HRESULT Activate(HWND hWndParent, const RECT *pRect, BOOL bModal) = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT GetPageInfo(PROPPAGEINFO *pPageInfo) = 0;
    virtual HRESULT SetObjects(ULONG cObjects, IUnknown **ppUnk) = 0;
    virtual HRESULT Show(UINT nCmdShow) = 0;
    virtual HRESULT Move(const RECT *pRect) = 0;
    virtual HRESULT IsPageDirty() = 0;
    virtual HRESULT Apply() = 0;
    virtual HRESULT Help(LPCOLESTR pszHelpDir) = 0;
    virtual HRESULT TranslateAccelerator(MSG *pMsg) = 0;

protected:
    ~IPropertyPage() = default;
};
YX_DEFINE_GUID_EXTERN(IID_IPropertyPage)
YX_DEFINE_GUID_EXTERN(IID_IPropertyPageSite)

// The property frame: a modal property sheet (OK, Cancel, Apply 12321) with
// one tab per page class, each made with CoCreateInstance and given the
// objects. OK and Apply apply the dirty pages; a page's WM_HELP asks it for
// help with the frame's help folder. Tests drive it with the dialog script.
YXPLAT_API HRESULT OleCreatePropertyFrame(HWND hwndOwner, UINT x, UINT y, LPCOLESTR lpszCaption, ULONG cObjects,
                                          IUnknown **ppUnk, ULONG cPages, const CLSID *pPageClsID, LCID lcid,
                                          DWORD dwReserved, void *pvReserved);
// The folder OleCreatePropertyFrame hands a page's Help (empty at first).
YXPLAT_API void YxComSetPropertyFrameHelpDir(LPCOLESTR pszDir);

// The extended control a form host wraps around a control: its first
// method answers the control inside.
struct IYxControlExtender : IUnknown {
    virtual HRESULT GetControl(const IID &riid, void **ppv) = 0;

protected:
    ~IYxControlExtender() = default;
};

YX_DEFINE_GUID_EXTERN(IID_IYxControlExtender)
YX_DEFINE_GUID_EXTERN(IID_IAdviseSink)
YX_DEFINE_GUID_EXTERN(IID_IOleClientSite)
YX_DEFINE_GUID_EXTERN(IID_IOleObject)
YX_DEFINE_GUID_EXTERN(IID_IOleWindow)
YX_DEFINE_GUID_EXTERN(IID_IOleInPlaceObject)
YX_DEFINE_GUID_EXTERN(IID_IOleInPlaceObjectWindowless)
YX_DEFINE_GUID_EXTERN(IID_IOleInPlaceActiveObject)
YX_DEFINE_GUID_EXTERN(IID_IOleInPlaceSite)
YX_DEFINE_GUID_EXTERN(IID_IOleControl)
YX_DEFINE_GUID_EXTERN(IID_IOleControlSite)
YX_DEFINE_GUID_EXTERN(IID_IViewObject)
YX_DEFINE_GUID_EXTERN(IID_IViewObject2)
YX_DEFINE_GUID_EXTERN(IID_IViewObjectEx)
YX_DEFINE_GUID_EXTERN(IID_IQuickActivate)
YX_DEFINE_GUID_EXTERN(IID_IRunnableObject)
YX_DEFINE_GUID_EXTERN(IID_IPointerInactive)
YX_DEFINE_GUID_EXTERN(IID_ISpecifyPropertyPages)
YX_DEFINE_GUID_EXTERN(IID_IPerPropertyBrowsing)
// The system's stock property pages (fonts, colours, pictures).
YX_DEFINE_GUID_EXTERN(CLSID_StockFontPage)
YX_DEFINE_GUID_EXTERN(CLSID_StockColorPage)
YX_DEFINE_GUID_EXTERN(CLSID_StockPicturePage)

// ---- URL monikers ------------------------------------------------------------------
// A URL moniker binds to storage as an IStream, asynchronously: the bind
// status callback registered in the bind context hears OnStartBinding at
// once, then OnDataAvailable (first, intermediate, last flags) and
// OnStopBinding from the calling thread's message loop. Paths and file:
// URLs are read from the file system, http:// to a loopback host as data
// paths fetch it, and https://, ftp:// and other http:// hosts through the
// platform's internet client.
struct IEnumMoniker;
struct IEnumString;
struct IRunningObjectTable;
#define BINDF_ASYNCHRONOUS 0x1
#define BINDF_ASYNCSTORAGE 0x2
#define BINDF_PULLDATA 0x80
#define BINDF_GETNEWESTVERSION 0x10
#define MK_S_ASYNCHRONOUS ((HRESULT)0x000401E8L)
#define MK_S_REDUCED_TO_SELF ((HRESULT)0x000401E2L)
#define MK_E_NOINVERSE ((HRESULT)0x800401ECu)
#define INET_E_UNKNOWN_PROTOCOL ((HRESULT)0x800C000Du)
typedef struct tagBIND_OPTS {
    DWORD cbStruct;
    DWORD grfFlags;
    DWORD grfMode;
    DWORD dwTickCountDeadline;
} BIND_OPTS;
typedef struct _tagBINDINFO {
    ULONG cbSize;
    LPOLESTR szExtraInfo;
    STGMEDIUM stgmedData;
    DWORD grfBindInfoF;
    DWORD dwBindVerb;
    LPOLESTR szCustomVerb;
    DWORD cbstgmedData;
    DWORD dwOptions;
    DWORD dwOptionsFlags;
    DWORD dwCodePage;
} BINDINFO;

struct IPersistStream : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream *pStm) = 0;
    virtual HRESULT Save(IStream *pStm, BOOL fClearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER *pcbSize) = 0;

protected:
    ~IPersistStream() = default;
};
struct IBindCtx : IUnknown {
    virtual HRESULT RegisterObjectBound(IUnknown *punk) = 0;
    virtual HRESULT RevokeObjectBound(IUnknown *punk) = 0;
    virtual HRESULT ReleaseBoundObjects() = 0;
    virtual HRESULT SetBindOptions(BIND_OPTS *pbindopts) = 0;
    virtual HRESULT GetBindOptions(BIND_OPTS *pbindopts) = 0;
    virtual HRESULT GetRunningObjectTable(IRunningObjectTable **pprot) = 0;
    virtual HRESULT RegisterObjectParam(LPOLESTR pszKey, IUnknown *punk) = 0;
    virtual HRESULT GetObjectParam(LPOLESTR pszKey, IUnknown **ppunk) = 0;
    virtual HRESULT EnumObjectParam(IEnumString **ppenum) = 0;
    virtual HRESULT RevokeObjectParam(LPOLESTR pszKey) = 0;

protected:
    ~IBindCtx() = default;
};
struct IMoniker : IPersistStream {
    virtual HRESULT BindToObject(IBindCtx *pbc, IMoniker *pmkToLeft, const IID &riidResult, void **ppvResult) = 0;
    virtual HRESULT BindToStorage(IBindCtx *pbc, IMoniker *pmkToLeft, const IID &riid, void **ppvObj) = 0;
    virtual HRESULT Reduce(IBindCtx *pbc, DWORD dwReduceHowFar, IMoniker **ppmkToLeft, IMoniker **ppmkReduced) = 0;
    virtual HRESULT ComposeWith(IMoniker *pmkRight, BOOL fOnlyIfNotGeneric, IMoniker **ppmkComposite) = 0;
    virtual HRESULT Enum(BOOL fForward, IEnumMoniker **ppenumMoniker) = 0;
    virtual HRESULT IsEqual(IMoniker *pmkOtherMoniker) = 0;
    virtual HRESULT Hash(DWORD *pdwHash) = 0;
    virtual HRESULT IsRunning(IBindCtx *pbc, IMoniker *pmkToLeft, IMoniker *pmkNewlyRunning) = 0;
    virtual HRESULT GetTimeOfLastChange(IBindCtx *pbc, IMoniker *pmkToLeft, FILETIME *pFileTime) = 0;
    virtual HRESULT Inverse(IMoniker **ppmk) = 0;
    virtual HRESULT CommonPrefixWith(IMoniker *pmkOther, IMoniker **ppmkPrefix) = 0;
    virtual HRESULT RelativePathTo(IMoniker *pmkOther, IMoniker **ppmkRelPath) = 0;
    virtual HRESULT GetDisplayName(IBindCtx *pbc, IMoniker *pmkToLeft, LPOLESTR *ppszDisplayName) = 0;
    virtual HRESULT ParseDisplayName(IBindCtx *pbc, IMoniker *pmkToLeft, LPOLESTR pszDisplayName, ULONG *pchEaten,
                                     IMoniker **ppmkOut) = 0;
    virtual HRESULT IsSystemMoniker(DWORD *pdwMksys) = 0;

protected:
    ~IMoniker() = default;
};
struct IBinding : IUnknown {
    virtual HRESULT Abort() = 0;
    virtual HRESULT Suspend() = 0;
    virtual HRESULT Resume() = 0;
    virtual HRESULT SetPriority(LONG nPriority) = 0;
    virtual HRESULT GetPriority(LONG *pnPriority) = 0;
    virtual HRESULT GetBindResult(CLSID *pclsidProtocol, DWORD *pdwResult, LPOLESTR *pszResult, DWORD *pdwReserved) = 0;

protected:
    ~IBinding() = default;
};
struct IBindStatusCallback : IUnknown {
    virtual HRESULT OnStartBinding(DWORD dwReserved, IBinding *pib) = 0;
    virtual HRESULT GetPriority(LONG *pnPriority) = 0;
    virtual HRESULT OnLowResource(DWORD reserved) = 0;
    virtual HRESULT OnProgress(ULONG ulProgress, ULONG ulProgressMax, ULONG ulStatusCode, LPCOLESTR szStatusText) = 0;
    virtual HRESULT OnStopBinding(HRESULT hresult, LPCOLESTR szError) = 0;
    virtual HRESULT GetBindInfo(DWORD *grfBINDF, BINDINFO *pbindinfo) = 0;
    virtual HRESULT OnDataAvailable(DWORD grfBSCF, DWORD dwSize, FORMATETC *pformatetc, STGMEDIUM *pstgmed) = 0;
    virtual HRESULT OnObjectAvailable(const IID &riid, IUnknown *punk) = 0;

protected:
    ~IBindStatusCallback() = default;
};
YX_DEFINE_GUID_EXTERN(IID_IPersistStream)
YX_DEFINE_GUID_EXTERN(IID_IMoniker)
YX_DEFINE_GUID_EXTERN(IID_IBindCtx)
YX_DEFINE_GUID_EXTERN(IID_IBinding)
YX_DEFINE_GUID_EXTERN(IID_IBindStatusCallback)

YXPLAT_API HRESULT CreateURLMoniker(IMoniker *pmkContext, LPCOLESTR szURL, IMoniker **ppmk);
YXPLAT_API HRESULT CreateBindCtx(DWORD reserved, IBindCtx **ppbc);
// The callback goes into the bind context under the system's key; the one
// it replaces is handed back (or released).
YXPLAT_API HRESULT RegisterBindStatusCallback(IBindCtx *pbc, IBindStatusCallback *pbsc,
                                              IBindStatusCallback **ppbscPrevious, DWORD dwReserved);
YXPLAT_API HRESULT RevokeBindStatusCallback(IBindCtx *pbc, IBindStatusCallback *pbsc);
// The URL's bytes into a file, synchronously, through a temporary file in
// the target's folder renamed over it at the end (nothing is left on
// failure); lpfnCB, when given, hears OnStopBinding with the result.
YXPLAT_API HRESULT URLDownloadToFileA(IUnknown *pCaller, LPCSTR szURL, LPCSTR szFileName, DWORD dwReserved,
                                      IBindStatusCallback *lpfnCB);

// ---- data formats ----------------------------------------------------------------
#define DATADIR_GET 1
#define DATADIR_SET 2
struct IEnumFORMATETC : IUnknown {
    virtual HRESULT Next(ULONG celt, FORMATETC *rgelt, ULONG *pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC **ppenum) = 0;

protected:
    ~IEnumFORMATETC() = default;
};

// ---- pictures and fonts ---------------------------------------------------------
#define PICTYPE_UNINITIALIZED (-1)
#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1
#define PICTYPE_METAFILE 2
#define PICTYPE_ICON 3
#define PICTYPE_ENHMETAFILE 4
#define PICTURE_SCALABLE 0x1
#define PICTURE_TRANSPARENT 0x2
#define CTL_E_INVALIDPICTURE YX_CTL_E(481)
typedef LONG OLE_XPOS_HIMETRIC, OLE_YPOS_HIMETRIC, OLE_XSIZE_HIMETRIC, OLE_YSIZE_HIMETRIC;
typedef struct tagPICTDESC {
    UINT cbSizeofstruct;
    UINT picType;
    YX_EXTENSION union {
        struct {
            HBITMAP hbitmap;
            HPALETTE hpal;
        } bmp;
        struct {
            HMETAFILE hmeta;
            int xExt, yExt; // HIMETRIC
        } wmf;
        struct {
            HICON hicon;
        } icon;
        struct {
            HENHMETAFILE hemf;
        } emf;
    };
} PICTDESC;
typedef struct tagFONTDESC {
    UINT cbSizeofstruct;
    LPOLESTR lpstrName;
    CY cySize; // points
    SHORT sWeight;
    SHORT sCharset;
    BOOL fItalic;
    BOOL fUnderline;
    BOOL fStrikethrough;
} FONTDESC;

struct IPicture : IUnknown {
    virtual HRESULT get_Handle(OLE_HANDLE *pHandle) = 0;
    virtual HRESULT get_hPal(OLE_HANDLE *phPal) = 0;
    virtual HRESULT get_Type(SHORT *pType) = 0;
    virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC *pWidth) = 0;
    virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC *pHeight) = 0;
    virtual HRESULT Render(HDC hDC, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                           OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                           const RECT *pRcWBounds) = 0;
    virtual HRESULT set_hPal(OLE_HANDLE hPal) = 0;
    virtual HRESULT get_CurDC(HDC *phDC) = 0;
    virtual HRESULT SelectPicture(HDC hDCIn, HDC *phDCOut, OLE_HANDLE *phBmpOut) = 0;
    virtual HRESULT get_KeepOriginalFormat(BOOL *pKeep) = 0;
    virtual HRESULT put_KeepOriginalFormat(BOOL keep) = 0;
    virtual HRESULT PictureChanged() = 0;
    virtual HRESULT SaveAsFile(IStream *pStream, BOOL fSaveMemCopy, LONG *pCbSize) = 0;
    virtual HRESULT get_Attributes(DWORD *pDwAttr) = 0;

protected:
    ~IPicture() = default;
};

struct IFont : IUnknown {
    virtual HRESULT get_Name(BSTR *pName) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Size(CY *pSize) = 0;
    virtual HRESULT put_Size(CY size) = 0;
    virtual HRESULT get_Bold(BOOL *pBold) = 0;
    virtual HRESULT put_Bold(BOOL bold) = 0;
    virtual HRESULT get_Italic(BOOL *pItalic) = 0;
    virtual HRESULT put_Italic(BOOL italic) = 0;
    virtual HRESULT get_Underline(BOOL *pUnderline) = 0;
    virtual HRESULT put_Underline(BOOL underline) = 0;
    virtual HRESULT get_Strikethrough(BOOL *pStrikethrough) = 0;
    virtual HRESULT put_Strikethrough(BOOL strikethrough) = 0;
    virtual HRESULT get_Weight(SHORT *pWeight) = 0;
    virtual HRESULT put_Weight(SHORT weight) = 0;
    virtual HRESULT get_Charset(SHORT *pCharset) = 0;
    virtual HRESULT put_Charset(SHORT charset) = 0;
    virtual HRESULT get_hFont(HFONT *phFont) = 0;
    virtual HRESULT Clone(IFont **ppFont) = 0;
    virtual HRESULT IsEqual(IFont *pFontOther) = 0;
    virtual HRESULT SetRatio(LONG cyLogical, LONG cyHimetric) = 0;
    virtual HRESULT QueryTextMetrics(TEXTMETRICA *pTM) = 0;
    virtual HRESULT AddRefHfont(HFONT hFont) = 0;
    virtual HRESULT ReleaseHfont(HFONT hFont) = 0;
    virtual HRESULT SetHdc(HDC hDC) = 0;

protected:
    ~IFont() = default;
};

YX_DEFINE_GUID_EXTERN(IID_IPicture)
YX_DEFINE_GUID_EXTERN(IID_IPictureDisp)
YX_DEFINE_GUID_EXTERN(IID_IFont)
YX_DEFINE_GUID_EXTERN(IID_IFontDisp)
YX_DEFINE_GUID_EXTERN(IID_IEnumFORMATETC)

// A picture over a bitmap (with its palette), an icon, or a WMF or EMF;
// fOwn hands the handles to the picture, which frees them when it goes.
// A null desc makes an empty picture (PICTYPE_NONE).
YXPLAT_API HRESULT OleCreatePictureIndirect(PICTDESC *pPictDesc, const IID &riid, BOOL fOwn, void **ppvObj);
// A picture from what IPicture::SaveAsFile wrote (a BMP file, an icon file,
// a placeable WMF or an EMF); lSize 0 reads to the end of the stream.
YXPLAT_API HRESULT OleLoadPicture(IStream *pStream, LONG lSize, BOOL fRunmode, const IID &riid, void **ppvObj);
YXPLAT_API HRESULT OleCreateFontIndirect(FONTDESC *pFontDesc, const IID &riid, void **ppvObj);
// A cursor with the icon's image and its hot spot in the middle; the
// caller destroys it.
YXPLAT_API HCURSOR OleIconToCursor(HINSTANCE hinstExe, HICON hIcon);

#define YXCOM_STOCK_BACKCOLOR 0x1
#define YXCOM_STOCK_FORECOLOR 0x2
#define YXCOM_STOCK_ENABLED 0x4
#define YXCOM_STOCK_BORDERSTYLE 0x8
#define YXCOM_STOCK_APPEARANCE 0x10
#define YXCOM_STOCK_FONT 0x20

// ---- the control frame --------------------------------------------------------------
class YxComControl;

// A property whose value is a file path or a loopback http:// URL, fetched
// on a thread of its own; each chunk is posted to the control's thread and
// handed to YxComControl::OnDataAvailable there, in order, the last with
// BSCF_LASTDATANOTIFICATION (or to OnDataPathError). Only 127.0.0.0/8,
// [::1] and "localhost" are fetched by http.
class YX_EXPORT YxComDataPath {
public:
    explicit YxComDataPath(YxComControl *owner);
    YxComDataPath(const YxComDataPath &) = delete;
    YxComDataPath &operator=(const YxComDataPath &) = delete;
    ~YxComDataPath();
    const std::u16string &Path() const { return m_path; }
    // Stops any fetch and keeps the new path (the fetch starts with Open).
    void SetPath(const OLECHAR *path);
    // Starts fetching the current path: S_OK, or an error for an empty path.
    HRESULT Open();
    // Stops a fetch; chunks not yet handed over are dropped.
    void Stop();
    bool Busy() const { return m_thread.joinable() && !m_done; }
    uint64_t Received() const { return m_received; }

private:
    friend class YxComControl;
    struct Chunk;
    void Run(std::string path, uint64_t generation, HWND notify);
    void Deliver(Chunk *c);
    YxComControl *m_owner;
    std::u16string m_path;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<uint64_t> m_generation{0};
    bool m_done = true;
    uint64_t m_received = 0;
};

// What a control answers for a property browser: display strings with
// cookies, and the value of each cookie.
struct YxComPredefined {
    std::u16string text;
    DWORD cookie;
};

// The base of a control. A concrete control derives from it and from
// YxComDispatchImpl of its dispatch interface, puts YX_COM_IUNKNOWN in its
// body and answers its own interfaces in QueryItf before calling
// ControlQueryItf. The stock members are helpers its generated get_/put_
// members call.
class YX_EXPORT YxComControl : public YxComObjectRoot,
                                 public YxComPointContainer,
                                 public YxComClassInfo,
                                 public YxComPersist,
                                 public IOleObject,
                                 public IOleInPlaceObject,
                                 public IOleInPlaceActiveObject,
                                 public IOleControl,
                                 public IViewObjectEx,
                                 public IQuickActivate,
                                 public IRunnableObject,
                                 public IPointerInactive,
                                 public ISpecifyPropertyPages,
                                 public IPerPropertyBrowsing,
                                 public ISupportErrorInfo {
public:
    // Who the control is: its class, coclass type data (for class info and
    // the default source interface), the name its errors carry, its OLE misc
    // status and its size in pixels before a container sets one.
    struct Info {
        const CLSID *clsid;
        const YxComTypeData *coclass;
        const IID *dispIid;   // the default dispatch interface
        const IID *eventIid;  // the default source interface
        const OLECHAR *name;  // error source and user type
        DWORD miscStatus;
        LONG width, height;   // pixels
    };
    YxComControl(IUnknown *outer, const Info &info);
    YX_COM_IUNKNOWN

    // IOleObject
    HRESULT SetClientSite(IOleClientSite *pClientSite) override;
    HRESULT GetClientSite(IOleClientSite **ppClientSite) override;
    HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT Close(DWORD dwSaveOption) override;
    HRESULT SetMoniker(DWORD, IMoniker *) override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker **ppmk) override;
    HRESULT InitFromData(IDataObject *, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT GetClipboardData(DWORD, IDataObject **pp) override;
    HRESULT DoVerb(LONG iVerb, MSG *lpmsg, IOleClientSite *pActiveSite, LONG lindex, HWND hwndParent,
                   const RECT *lprcPosRect) override;
    HRESULT EnumVerbs(IEnumOLEVERB **pp) override;
    HRESULT Update() override { return S_OK; }
    HRESULT IsUpToDate() override { return S_OK; }
    HRESULT GetUserClassID(CLSID *pClsid) override;
    HRESULT GetUserType(DWORD dwFormOfType, LPOLESTR *pszUserType) override;
    HRESULT SetExtent(DWORD dwDrawAspect, SIZEL *psizel) override;
    HRESULT GetExtent(DWORD dwDrawAspect, SIZEL *psizel) override;
    HRESULT Advise(IAdviseSink *pAdvSink, DWORD *pdwConnection) override;
    HRESULT Unadvise(DWORD dwConnection) override;
    HRESULT EnumAdvise(IEnumSTATDATA **pp) override;
    HRESULT GetMiscStatus(DWORD dwAspect, DWORD *pdwStatus) override;
    HRESULT SetColorScheme(LOGPALETTE *) override { return S_OK; }

    // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
    HRESULT GetWindow(HWND *phwnd) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT InPlaceDeactivate() override;
    HRESULT UIDeactivate() override;
    HRESULT SetObjectRects(const RECT *lprcPosRect, const RECT *lprcClipRect) override;
    HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT TranslateAccelerator(MSG *) override { return S_FALSE; }
    HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT ResizeBorder(const RECT *, IOleInPlaceUIWindow *, BOOL) override { return S_OK; }
    HRESULT EnableModeless(BOOL fEnable) override;

    // IOleControl
    HRESULT GetControlInfo(CONTROLINFO *pCI) override;
    HRESULT OnMnemonic(MSG *) override { return S_OK; }
    HRESULT OnAmbientPropertyChange(DISPID dispID) override;
    HRESULT FreezeEvents(BOOL bFreeze) override;

    // IViewObject2
    HRESULT Draw(DWORD dwDrawAspect, LONG lindex, void *pvAspect, DVTARGETDEVICE *ptd, HDC hdcTargetDev, HDC hdcDraw,
                 const RECTL *lprcBounds, const RECTL *lprcWBounds, YxViewContinue pfnContinue,
                 ULONG_PTR dwContinue) override;
    HRESULT GetColorSet(DWORD dwDrawAspect, LONG lindex, void *pvAspect, DVTARGETDEVICE *ptd, HDC hicTargetDev,
                        LOGPALETTE **ppColorSet) override;
    HRESULT Freeze(DWORD, LONG, void *, DWORD *) override { return E_NOTIMPL; }
    HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink *pAdvSink) override;
    HRESULT GetAdvise(DWORD *pAspects, DWORD *pAdvf, IAdviseSink **ppAdvSink) override;
    HRESULT GetExtent(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE *ptd, SIZEL *lpsizel) override;

    // IViewObjectEx: the content aspect fills the control's rectangle
    HRESULT GetRect(DWORD dwAspect, RECTL *pRect) override;
    HRESULT GetViewStatus(DWORD *pdwStatus) override;
    HRESULT QueryHitPoint(DWORD dwAspect, const RECT *pRectBounds, POINT ptlLoc, LONG lCloseHint,
                          DWORD *pHitResult) override;
    HRESULT QueryHitRect(DWORD dwAspect, const RECT *pRectBounds, const RECT *pRectLoc, LONG lCloseHint,
                         DWORD *pHitResult) override;
    HRESULT GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE *, HDC, DVEXTENTINFO *, SIZEL *) override {
        return E_NOTIMPL;
    }

    // IQuickActivate
    HRESULT QuickActivate(QACONTAINER *pQaContainer, QACONTROL *pQaControl) override;
    HRESULT SetContentExtent(SIZEL *pSizel) override;
    HRESULT GetContentExtent(SIZEL *pSizel) override;

    // IRunnableObject: an in-process control is always running
    HRESULT GetRunningClass(CLSID *lpClsid) override;
    HRESULT Run(IBindCtx *) override { return S_OK; }
    BOOL IsRunning() override { return TRUE; }
    HRESULT LockRunning(BOOL, BOOL) override { return S_OK; }
    HRESULT SetContainedObject(BOOL) override { return S_OK; }

    // IPointerInactive: stays inactive under the mouse; the container sets
    // the cursor unless it asks the control to
    HRESULT GetActivationPolicy(DWORD *pdwPolicy) override;
    HRESULT OnInactiveMouseMove(const RECT *, LONG, LONG, DWORD) override { return S_OK; }
    HRESULT OnInactiveSetCursor(const RECT *pRectBounds, LONG x, LONG y, DWORD dwMouseMsg, BOOL fSetAlways) override;

    // ISpecifyPropertyPages, IPerPropertyBrowsing
    HRESULT GetPages(CAUUID *pPages) override;
    HRESULT GetDisplayString(DISPID dispID, BSTR *pBstr) override;
    HRESULT MapPropertyToPage(DISPID dispID, CLSID *pClsid) override;
    HRESULT GetPredefinedStrings(DISPID dispID, CALPOLESTR *pCaStringsOut, CADWORD *pCaCookiesOut) override;
    HRESULT GetPredefinedValue(DISPID dispID, DWORD dwCookie, VARIANT *pVarOut) override;

    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override;

    // ---- for the concrete control ------------------------------------------------
    HWND Window() const { return m_hwnd; }
    bool InPlaceActive() const { return m_inPlace; }
    bool UIActive() const { return m_uiActive; }
    // The ambient property from the site (false without a site or answer).
    bool GetAmbient(DISPID id, VARTYPE vt, VARIANT *out);
    // Run mode unless the site says design mode (no site: run mode).
    bool AmbientUserMode();
    OLE_COLOR AmbientBackColor(); // the window colour when the site has none
    HPALETTE AmbientPalette();    // null when the site has none
    LCID AmbientLocaleID();       // 0x409 when the site has none

    // Errors a member raises: the number with its text, 380 and 381, and the
    // refusals of read-only and run-time-only members.
    HRESULT ThrowError(HRESULT hr, const OLECHAR *description);
    HRESULT InvalidValue();                  // 380 "Invalid property value"
    HRESULT InvalidIndex();                  // 381 "Invalid property array index"
    HRESULT SetNotSupported();               // 383 "Property is read-only"
    HRESULT GetNotSupported();               // 394 "Property is write-only"
    HRESULT SetNotPermitted();               // 387 "Property cannot be set"
    // S_OK in run mode; at design time GetNotSupported().
    HRESULT RunTimeOnly();

    // Asks the property-notify sinks; false (and 387 raised) when one refuses.
    bool RequestEdit(DISPID id);
    void PropertyChanged(DISPID id);
    void SetModified() { SetDirty(true); }
    // Repaints: the window when active in place, else tells the view sink.
    void InvalidateControl(const RECT *rc = nullptr);
    // Moves the control in its container (pixels of the container's window):
    // asks the site when active in place, else keeps the new extent.
    bool SetRectInContainer(const RECT *rc);
    bool GetRectInContainer(RECT *rc) const;
    // Pixel size of the control (its window, or its extent).
    SIZE ControlSize() const;

    // Events: fired to every sink in connection order unless frozen.
    // Arguments in declared order; BYREF ones as VT_BYREF variants.
    void FireEvent(DISPID id, std::initializer_list<VARIANT> args);
    void FireClick();
    void FireDblClick();
    void FireKeyDown(SHORT *keyCode, SHORT shift);
    void FireKeyPress(SHORT *keyAscii);
    void FireKeyUp(SHORT *keyCode, SHORT shift);
    void FireMouseDown(SHORT button, SHORT shift, LONG x, LONG y);
    void FireMouseMove(SHORT button, SHORT shift, LONG x, LONG y);
    void FireMouseUp(SHORT button, SHORT shift, LONG x, LONG y);
    // The stock Error event; answers whether a handler cancelled the display.
    bool FireError(SCODE scode, const OLECHAR *description);
    bool EventsFrozen() const { return m_freeze > 0; }

    // Stock properties.
    HRESULT GetBackColor(OLE_COLOR *p);
    HRESULT PutBackColor(OLE_COLOR v);
    HRESULT GetForeColor(OLE_COLOR *p);
    HRESULT PutForeColor(OLE_COLOR v);
    HRESULT GetEnabled(VARIANT_BOOL *p);
    HRESULT PutEnabled(VARIANT_BOOL v);
    HRESULT GetBorderStyle(SHORT *p);
    HRESULT PutBorderStyle(SHORT v); // 0 or 1, else 380
    HRESULT GetAppearance(SHORT *p);
    HRESULT PutAppearance(SHORT v); // 0 or 1, else 380
    // Font: an IFontDisp of the control's own, first the site's ambient font
    // (or 8-point "MS Sans Serif"); a put keeps a copy of the font given.
    HRESULT GetFont(IDispatch **p);
    HRESULT PutFont(IDispatch *font);
    HFONT FontHandle(); // null when there is no font
    HRESULT GetHwnd(OLE_HANDLE *p);
    HRESULT GetReadyState(LONG *p);
    OLE_COLOR BackColor() const { return m_backColor; }
    OLE_COLOR ForeColor() const { return m_foreColor; }
    bool Enabled() const { return m_enabled; }
    LONG ReadyState() const { return m_readyState; }
    // A change fires ReadyStateChange and notifies DISPID_READYSTATE.
    void InternalSetReadyState(LONG state);
    // The extent and the stock properties named by mask (YXCOM_STOCK_*), for
    // DoPropExchange; the font as its parts (FontName, FontSize, FontWeight,
    // FontCharset, FontItalic, FontUnderline, FontStrikethrough) in a group.
    void ExchangeStockProps(YxPropExchange &px, DWORD mask);

    YxComConnectionPoint &Events() { return m_events; }
    YxComConnectionPoint &Notify() { return m_notify; }

protected:
    ~YxComControl() override;
    void *QueryItf(const IID &iid) override { return ControlQueryItf(iid); }
    void *ControlQueryItf(const IID &iid);

    // Drawing into a DC within bounds (device units). The same code serves the
    // control's window, a container's DC, metafiles and printers.
    virtual void OnDraw(HDC hdc, const RECT &bounds, const RECT &invalid);
    virtual void OnDrawMetafile(HDC hdc, const RECT &bounds) { OnDraw(hdc, bounds, bounds); }
    // The window's messages before the frame's own handling; answer true and
    // set *result to take one.
    virtual bool OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT *) { return false; }
    virtual void OnAmbientChanged(DISPID) {}
    virtual void OnSizeChanged() {}
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}
    virtual void OnEnabledChanged() {}
    virtual void OnBorderStyleChanged() {}
    virtual void OnAppearanceChanged() {}
    virtual void OnFontChanged() { InvalidateControl(); }
    virtual void OnBackColorChanged() { InvalidateControl(); }
    virtual void OnForeColorChanged() { InvalidateControl(); }
    // What GetViewStatus answers: opaque with a solid background, as the
    // frame paints the whole rectangle.
    virtual DWORD ViewStatus() const { return VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND; }
    // Property pages and browsing (defaults: none).
    virtual std::vector<CLSID> PropertyPages() { return {}; }
    virtual bool OnGetDisplayString(DISPID, std::u16string *) { return false; }
    virtual bool OnMapPropertyToPage(DISPID, CLSID *) { return false; }
    virtual bool OnGetPredefinedStrings(DISPID, std::vector<YxComPredefined> *) { return false; }
    virtual bool OnGetPredefinedValue(DISPID, DWORD, VARIANT *) { return false; }
    // Data paths.
    virtual void OnDataAvailable(YxComDataPath *, const BYTE *, size_t, DWORD) {}
    virtual void OnDataPathError(YxComDataPath *, HRESULT) {}
    // Resets after InitNew (persisted properties are already at defaults).
    virtual void OnResetState() {}
    // The font alone as ExchangeStockProps keeps it: its parts in a group;
    // a load makes the control's font anew without telling anyone.
    void ExchangeFont(YxPropExchange &px);

private:
    friend class YxComDataPath;
    static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK NotifyProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    HRESULT InPlaceActivate(IOleClientSite *site, HWND parent, const RECT *pos);
    HWND NotifyWindow();
    void DrawBackground(HDC hdc, const RECT &rc);
    void SelectAmbientPalette(HDC hdc);
    HRESULT PutFrameStyle(SHORT v, SHORT *slot, DISPID id, int index, LONG_PTR bit, void (YxComControl::*changed)());
    void SendViewChange();
    SHORT ShiftState() const;
    // IOleInPlaceObjectWindowless and IDataObject, answered by helpers that
    // share the control's identity (their names clash with the frame's own)
    class Windowless;
    class DataObject;
    void *ExtraQueryItf(const IID &iid);
    void ExtraDataChanged();
    void ExtraRelease();
    Windowless *m_windowless = nullptr;
    DataObject *m_dataObject = nullptr;

    Info m_info;
    YxComConnectionPoint m_events, m_notify;
    IOleClientSite *m_site = nullptr;
    IOleInPlaceSite *m_ipSite = nullptr;
    IAdviseSink *m_oleAdvise = nullptr;
    IAdviseSink *m_viewAdvise = nullptr;
    DWORD m_viewAspects = 0, m_viewAdvf = 0;
    HWND m_hwnd = nullptr;
    HWND m_notifyWnd = nullptr;
    DWORD m_thread;
    bool m_inPlace = false, m_uiActive = false;
    int m_freeze = 0;
    SIZEL m_extent; // HIMETRIC
    RECT m_pos{0, 0, 0, 0};
    OLE_COLOR m_backColor, m_foreColor;
    bool m_enabled = true;
    SHORT m_borderStyle = 0, m_appearance = 0;
    LONG m_readyState = READYSTATE_COMPLETE;
    bool m_lButtonDown = false;
    IFont *m_font = nullptr;
    std::vector<YxComDataPath *> m_paths;
};

#endif
