// YAnnotationWindow: the bitmap window with its annotation container and
// automation object.
#include "window_internal.h"

#include <yx/classlib/annwindow.h>

#include <new>

using namespace yx::classlib;

namespace {

// Keeps an annotation container and its automation object aligned with the bitmap shown in a
// window. Creating or attaching a window, loading a file and pasting from the clipboard each build
// the pair and then link it: the old pair is dropped, the automation is created, the container is
// given the bitmap's area, and both receive their resolutions. Drawing recomputes the container's
// scale and offset from the bitmap's current rectangles before annotations are painted over it.
// Completed bitmap operations are repeated on the annotations, and annotation events go on to the
// parent window. One tool bar is shared by all the windows and counted by reference.
constexpr int kCannotCreate = -1038;
constexpr UINT kNoInvalidate = ANN_FLAG_NOINVALIDATE;
// Reaches the nested annotations but leaves out the container itself, whose rectangle has to stay
// equal to the bitmap's area.
constexpr UINT kInside = ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE;
// This bit is handled in CopyToClipboard and masked off before the flags reach the bitmap window.
constexpr UINT kClipboardAnnotations = 0x4000;

struct Notice {
    UINT event, code;
};
// Maps annotation events to parent notifications. Two events share YBWN_ANNCHANGED, so the parent
// cannot tell a changed annotation from a changed item by the code alone.
constexpr Notice kNotices[] = {
    {ANN_EVENT_AUTOSELECT, YBWN_ANNSELECT},     {ANN_EVENT_HYPERLINK, YBWN_ANNHYPERLINK},
    {ANN_EVENT_HYPERLINKMENU, YBWN_ANNHYPERLINKMENU}, {ANN_EVENT_AUTOCHANGED, YBWN_ANNCHANGED},
    {ANN_EVENT_AUTOITEMCHANGED, YBWN_ANNCHANGED}, {ANN_EVENT_REMOVE, YBWN_ANNREMOVE},
    {ANN_EVENT_LOCKED, YBWN_ANNLOCKED},         {ANN_EVENT_UNLOCKED, YBWN_ANNUNLOCKED},
    {ANN_EVENT_AUTOCLICKED, YBWN_ANNCLICKED},   {ANN_EVENT_AUTOENDSET, YBWN_ANNENDSET},
};

} // namespace

// Shared by all the windows and owned by the reference count below. It can be null even while
// windows exist, because it is allocated with nothrow, so users test it first.
YAnnToolBar *YAnnotationWindow::m_ToolBar = nullptr;
int YAnnotationWindow::m_nRefCount = 0;
YBase *(*YAnnotationWindow::m_pfnAnnCreate[16])() = {};

YAnnotationWindow::YAnnotationWindow() : m_Automation(1), m_bPanDrawing(0) {
    // Only the step from 0 to 1 allocates. If that allocation fails, later windows do not try
    // again until the count has dropped back to 0.
    if (m_nRefCount++ == 0) m_ToolBar = new (std::nothrow) YAnnToolBar;
    SetToolType(0);
}

// Delegating to the default constructor counts the window once. The CreateWnd called here is this
// class's own, even when a derived object is being built.
YAnnotationWindow::YAnnotationWindow(HWND hParent, int nId, unsigned long ulStyle, int nX, int nY, int nWidth,
                                     int nHeight)
    : YAnnotationWindow() {
    CreateWnd(hParent, nId, ulStyle, nX, nY, nWidth, nHeight);
}

YAnnotationWindow *YAnnotationWindow::Yorl_CreateYAnnotationWindow() {
    return new (std::nothrow) YAnnotationWindow;
}

YAnnotationWindow::~YAnnotationWindow() {
    if (--m_nRefCount == 0) {
        delete m_ToolBar; // and its window
        m_ToolBar = nullptr;
    }
    // The automation holds a pointer to the container from LinkAutomation, so it is deactivated
    // and destroyed first.
    m_Automation.SetActiveState(0);
    if (m_Automation.IsCreated()) m_Automation.Destroy(0);
    if (m_Container.IsCreated()) m_Container.Destroy(0);
    // the window goes before the embedded objects do
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

// ---- companions ------------------------------------------------------------------------------

YBase *YAnnotationWindow::Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner,
                                             YBase *(**ppfnCreate)()) {
    // Passes this class's own factory table together with the bitmap window's manager, so the
    // companions below can be set up separately from those of a plain bitmap window.
    return ManagedBy(m_pfnAnnCreate, nType, pOwner, ppfnCreate, &YBitmapWindow::Yorl_ObjectManager);
}

YBase *YAnnotationWindow::Dialog() { return Yorl_ObjectManager(YORL_DIALOG_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::Region() { return Yorl_ObjectManager(YORL_REGION_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::Paint() { return Yorl_ObjectManager(YORL_PAINT_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::PaintEffect() { return Yorl_ObjectManager(YORL_PAINTEFFECT_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::Twain() { return Yorl_ObjectManager(YORL_TWAIN_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::Isis() { return Yorl_ObjectManager(YORL_ISIS_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::MemoryFile() { return Yorl_ObjectManager(YORL_MEMORYFILE_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::File() { return Yorl_ObjectManager(YORL_FILE_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::Print() { return Yorl_ObjectManager(YORL_PRINT_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::ScreenCapture() { return Yorl_ObjectManager(YORL_SCREENCAPTURE_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::VectorDialog() { return Yorl_ObjectManager(YORL_VECTORDIALOG_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::VectorFile() { return Yorl_ObjectManager(YORL_VECTORFILE_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::VectorMemoryFile() {
    return Yorl_ObjectManager(YORL_VECTORMEMORYFILE_OBJECT, this, nullptr);
}
YBase *YAnnotationWindow::VectorLayer() { return Yorl_ObjectManager(YORL_VECTORLAYER_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::VectorObject() { return Yorl_ObjectManager(YORL_VECTOROBJECT_OBJECT, this, nullptr); }
YBase *YAnnotationWindow::BarCode() { return Yorl_ObjectManager(YORL_BARCODE_OBJECT, this, nullptr); }

YAnnAutomation *YAnnotationWindow::GetAutomationObject() { return &m_Automation; }
YAnnContainer *YAnnotationWindow::GetContainerObject() { return &m_Container; }
YAnnToolBar *YAnnotationWindow::GetToolBar() { return m_ToolBar; }

// ---- set-up ----------------------------------------------------------------------------------

HWND YAnnotationWindow::CreateWnd(HWND hParent, int nId, unsigned long ulStyle, int nX, int nY, int nWidth,
                                  int nHeight) {
    // A second call while the window lives returns the existing handle and ignores the new
    // arguments, so the annotations are kept.
    if (m_hWnd && IsWindow(m_hWnd)) return m_hWnd;
    HWND w = YBitmapWindow::CreateWnd(hParent, nId, ulStyle, nX, nY, nWidth, nHeight);
    if (!w) return nullptr;
    // The window handle is returned even when the annotation set-up fails; the failure shows only
    // in the recorded status. Without a bitmap there is nothing to map yet.
    if (InitAnnAutomation(w) == 1 && IsAllocated()) {
        OnZoom(100);
        Repaint(nullptr);
    }
    return w;
}

int YAnnotationWindow::SetWndHandle(HWND hWnd) {
    int status = YBitmapWindow::SetWndHandle(hWnd);
    if (status != 1) return status;
    // Set-up begins by dropping the current pair, so attaching a window discards the annotations
    // held until then.
    status = InitAnnAutomation(hWnd);
    if (status == 1) {
        OnZoom(100);
        Repaint(nullptr);
    }
    return status;
}

void YAnnotationWindow::DropAnnotations() {
    // The IsCreated tests make repeated calls harmless: WM_DESTROY, a new set-up, a load and a
    // paste all come through here, in whatever order they happen.
    if (m_Automation.IsCreated()) {
        m_Automation.SetActiveState(0);
        m_Automation.Destroy(0);
    }
    if (m_Container.IsCreated()) m_Container.Destroy(0);
}

// The container works in bitmap pixels: the bitmap's size, or the client
// area's without a bitmap.
ANNRECT YAnnotationWindow::BitmapArea(HWND hWnd) {
    // A 640 by 480 bitmap gives {0, 0, 640, 480}, whatever the zoom; OnZoom supplies the scale
    // separately.
    if (IsAllocated()) return ANNRECT{0, 0, double(GetWidth()), double(GetHeight())};
    // A client rectangle starts at 0, 0, so right and bottom are its width and height. With no
    // window the area stays empty.
    RECT c{0, 0, 0, 0};
    if (hWnd) GetClientRect(hWnd, &c);
    return ANNRECT{0, 0, double(c.right), double(c.bottom)};
}

void YAnnotationWindow::LinkAutomation() {
    // Needs both objects created beforehand. Callers run it again after each replacement, since a
    // newly created automation knows neither the container nor these settings.
    m_Automation.SetAutoContainer(&m_Container);
    m_Automation.SetActiveState(1);
    // The screen's resolution and the bitmap's are separate settings: the device context is
    // borrowed for the first, while the second comes from the bitmap further down.
    HDC screen = GetDC(nullptr);
    m_Automation.SetDpiX(GetDeviceCaps(screen, LOGPIXELSX), 0);
    m_Automation.SetDpiY(GetDeviceCaps(screen, LOGPIXELSY), 0);
    ReleaseDC(nullptr, screen);
    m_Automation.SetUndoDepth(5);
    m_Automation.SetHyperlinkMenuEnabled(1, 0);
    m_Automation.SetBitmapDpiX(GetXResolution(), 0);
    m_Automation.SetBitmapDpiY(GetYResolution(), 0);
}

int YAnnotationWindow::InitAnnAutomation(HWND hWnd) {
    DropAnnotations();
    // Without a live window of its own the object just ends up without annotations, and that
    // counts as success.
    if (!m_hWnd || !IsWindow(m_hWnd)) return Recorded(1);
    m_Automation.Create();
    if (!m_Automation.IsCreated()) return Recorded(kCannotCreate);
    ANNRECT area = BitmapArea(hWnd);
    m_Container.Create(GetBitmapWnd(), &area, 1);
    // Undoes the automation again, so a failed set-up does not leave one behind without a
    // container.
    if (!m_Container.IsCreated()) {
        m_Automation.SetActiveState(0);
        m_Automation.Destroy(0);
        return Recorded(kCannotCreate);
    }
    if (_pY_AnnSetWnd) _pY_AnnSetWnd(static_cast<ANNHANDLE>(m_Container.GetHandle()), hWnd);
    LinkAutomation();
    m_Container.ShowLockedIcon(1, ANN_FLAG_RECURSE);
    m_Container.SetUserMode(0);
    return Recorded(1);
}

// After the container was replaced by a load or a paste.
int YAnnotationWindow::Relink(bool bLoaded) {
    HWND w = GetBitmapWnd();
    m_Automation.Create();
    if (!m_Automation.IsCreated()) return Recorded(kCannotCreate);
    ANNRECT area = BitmapArea(w);
    // After a load or a paste the container normally has its handle already and only needs the new
    // area and window. When the paste produced none, an empty container is created instead.
    if (m_Container.IsCreated()) {
        m_Container.SetRect(&area);
        m_Container.SetWnd(w);
    } else {
        m_Container.Create(w, &area, 1);
    }
    LinkAutomation();
    // Loaded annotations may carry another bitmap's resolution, so the current one is written
    // through all the nested levels. Invalidation is held back because the Repaint below draws
    // everything once.
    if (bLoaded) {
        ANNHANDLE h = static_cast<ANNHANDLE>(m_Container.GetHandle());
        if (_pY_AnnSetBitmapDpiX) _pY_AnnSetBitmapDpiX(h, GetXResolution(), ANN_FLAG_RECURSE | kNoInvalidate);
        if (_pY_AnnSetBitmapDpiY) _pY_AnnSetBitmapDpiY(h, GetYResolution(), ANN_FLAG_RECURSE | kNoInvalidate);
    }
    m_Container.ShowLockedIcon(1, ANN_FLAG_RECURSE);
    m_Container.SetUserMode(0);
    OnZoom(100);
    Repaint(nullptr);
    return Recorded(1);
}

// ---- annotation operations ---------------------------------------------------------------------

int YAnnotationWindow::AnnLoad(char *pszFile, _LOADFILEOPTION *pOptions) {
    if (!pszFile) return Recorded(kInvalidParameters);
    if (!GetBitmapWnd()) return Recorded(kWindowNotCreated);
    // into a container of its own first: a file that does not load leaves
    // the window's annotations as they were
    YAnnContainer loaded;
    const int status = loaded.Load(pszFile, pOptions);
    if (status != 1) return Recorded(status);
    // The old annotations go only after the load has succeeded, and before SetHandle overwrites
    // the handle that refers to them.
    DropAnnotations();
    void *h = loaded.GetHandle();
    // Ownership moves here: the local object lets go of the handle before m_Container takes it, so
    // its destructor at the end of this method has no claim on the annotations.
    loaded.SetHandle(nullptr);
    m_Container.SetHandle(h);
    return Relink(true);
}

int YAnnotationWindow::AnnSave(char *pszFile, int nFormat, UINT uFlags) {
    if (!pszFile) return Recorded(kInvalidParameters);
    return Recorded(m_Container.Save(pszFile, UINT(nFormat), uFlags));
}

int YAnnotationWindow::AnnPrint(HDC hDC, int nX, int nY, UINT uWidth, UINT uHeight) {
    if (!hDC) return Recorded(kInvalidParameters);
    // Turns position and size into edges: x 10 with width 200 gives a right edge of 210.
    RECT r{nX, nY, nX + int(uWidth), nY + int(uHeight)};
    return Recorded(m_Container.Print(hDC, &r));
}

int YAnnotationWindow::HandlePalette(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // While a pan window is open the palette messages are answered with 0 and do not reach the
    // bitmap window's handler.
    if (m_hPanWnd) return 0;
    return YBitmapWindow::HandlePalette(uMsg, wParam, lParam);
}

// ---- mapping and drawing -----------------------------------------------------------------------

void YAnnotationWindow::OnZoom(UINT) {
    // The zoom argument is ignored; the real scale comes from the rectangles. A bitmap 800 pixels
    // wide shown 400 wide gives 0.5, and a destination starting at -100 gives an offset of -100.
    if (!IsAllocated() || !m_Container.IsCreated()) return;
    RECT src, csrc, dst, cdst;
    GetRects(&src, &csrc, &dst, &cdst);
    // The lower bound of 1 prevents a division by zero; a destination without width or height
    // falls back to scale 1.0 below.
    double sx = double(dst.right - dst.left) / std::max(1, GetWidth());
    double sy = double(dst.bottom - dst.top) / std::max(1, GetHeight());
    if (sx == 0.0) sx = 1.0;
    if (sy == 0.0) sy = 1.0;
    // OnDraw calls this while painting, so the setters must not invalidate the window, or each
    // paint would ask for another.
    m_Container.SetScalarX(sx, kNoInvalidate);
    m_Container.SetScalarY(sy, kNoInvalidate);
    m_Container.SetOffsetX(dst.left, kNoInvalidate);
    m_Container.SetOffsetY(dst.top, kNoInvalidate);
}

void YAnnotationWindow::OnDraw(HDC hDC, RECT &rect) {
    if (!m_Container.IsCreated()) return;
    // The mapping is refreshed on each paint, so scrolling or zooming needs no other hook to keep
    // the annotations in place.
    OnZoom(100);
    m_Container.Draw(hDC, &rect);
    if (m_hPanWnd) UpdatePanWnd(m_ulPanFlags, m_crPanRect, m_szPanCaption);
    SendAnn(YBWN_ANNDRAWN, ULONG(reinterpret_cast<uintptr_t>(m_Container.GetHandle())));
}

void YAnnotationWindow::PanWndCallBack(UINT uEvent, RECT *) {
    // Only event 4 draws. The flag stops a nested call from saving the temporary scale of 1.0 as
    // if it were the real one.
    if (uEvent != 4 || m_bPanDrawing) return;
    m_bPanDrawing = 1;
    HDC dc = m_Container.IsCreated() && m_hPanWnd ? GetDC(m_hPanWnd) : nullptr;
    if (dc) {
        RECT pan;
        GetClientRect(m_hPanWnd, &pan);
        RECT src, csrc, dst, cdst;
        GetRects(&src, &csrc, &dst, &cdst);
        const int W = GetWidth(), H = GetHeight();
        // The device context does the scaling here, so the container can draw in bitmap pixels. A
        // 1000 by 500 bitmap in a 200 by 200 pan window is drawn at 0.2 both ways, filling 200 by
        // 100. In this mode the window extent must be set before the viewport extent.
        SetMapMode(dc, MM_ISOTROPIC);
        SetWindowExtEx(dc, W, H, nullptr);
        SetViewportExtEx(dc, pan.right, pan.bottom, nullptr);
        // The main window's scale is saved and neutralised, since otherwise its zoom would
        // multiply with the device context's. The offsets are restored from the destination
        // rectangle instead.
        const double kx = m_Container.GetScalarX(), ky = m_Container.GetScalarY();
        m_Container.SetScalarX(1.0, kNoInvalidate);
        m_Container.SetScalarY(1.0, kNoInvalidate);
        m_Container.SetOffsetX(0.0, kNoInvalidate);
        m_Container.SetOffsetY(0.0, kNoInvalidate);
        RECT r{pan.left, pan.top, W, H};
        m_Container.Draw(dc, &r);
        m_Container.SetScalarX(kx, kNoInvalidate);
        m_Container.SetScalarY(ky, kNoInvalidate);
        m_Container.SetOffsetX(dst.left, kNoInvalidate);
        m_Container.SetOffsetY(dst.top, kNoInvalidate);
        SetMapMode(dc, MM_TEXT);
        ReleaseDC(m_hPanWnd, dc);
    }
    m_bPanDrawing = 0;
}

// ---- events ------------------------------------------------------------------------------------

void YAnnotationWindow::SendAnn(UINT uCode, ULONG ulValue) {
    if (!m_bOwnWindow || !m_hWnd) return;
    HWND parent = GetParent(m_hWnd);
    if (!parent) return;
    // The record lives on this stack frame. SendMessage returns after the parent has handled it,
    // so the parent must copy what it wants to keep.
    YBWANNINFO info{m_hWnd, this, ulValue};
    SendMessageA(parent, uCode, WPARAM(GetWindowLongPtrA(m_hWnd, GWLP_ID)), reinterpret_cast<LPARAM>(&info));
}

LRESULT YAnnotationWindow::MsgProcCallBack(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_ANNEVENT) {
        OnAnnotationEvent(UINT(wParam), ULONG(lParam));
    } else if (uMsg == WM_DESTROY) {
        // Windows destroys child windows after their parent has received WM_DESTROY, so this is
        // the moment to detach the tool bar from the dying window.
        DropAnnotations();
        // the shared tool bar outlives the window
        if (m_ToolBar && m_ToolBar->IsCreated() && GetParent(m_ToolBar->GetWndHandle()) == hWnd)
            SetParent(m_ToolBar->GetWndHandle(), nullptr);
    }
    return YBitmapWindow::MsgProcCallBack(hWnd, uMsg, wParam, lParam);
}

int YAnnotationWindow::OnAnnotationEvent(UINT uEvent, ULONG ulParam) {
    if (uEvent == ANN_EVENT_TOOLCHECKED) {
        // Values of 23 and above are ignored rather than passed on as a tool.
        if (ulParam < 23 && m_Automation.IsCreated()) m_Automation.SetTool(UINT(ulParam));
    } else if (uEvent == ANN_EVENT_AUTOENDSET && m_ToolBar && m_ToolBar->IsCreated()) {
        m_ToolBar->SetToolChecked(0);
    }
    for (const Notice &n : kNotices)
        if (n.event == uEvent) SendAnn(n.code, ulParam);
    // The hook runs after the parent has been notified. MsgProcCallBack discards its result, so a
    // return value does not stop further processing.
    return OnAnnEvent(uEvent, ulParam);
}

int YAnnotationWindow::OnAnnEvent(UINT uEvent, ULONG) { return int(uEvent); }

// ---- following the bitmap's operations ------------------------------------------------------------

void YAnnotationWindow::EndChanging(UINT uOperation, UINT uClass, int nStatus) {
    // a failed operation leaves the annotations where they are
    if (nStatus == 1 && m_Container.IsCreated()) {
        if (uClass == YCC_BITMAP || uClass == YCC_SIZE) {
            // The container takes the new bitmap's size first, because the mapping and the repaint
            // depend on it.
            ANNRECT area = BitmapArea(GetBitmapWnd());
            m_Container.SetRect(&area);
            OnZoom(100);
            Repaint(nullptr);
        } else if (uClass == YCC_ORIENTATION && (uOperation == 48 || uOperation == 49)) {
            ANNRECT r{};
            m_Container.GetRect(&r);
            // Half the size is the midpoint because the container starts at 0, 0: 640 by 480 gives
            // 320, 240.
            ANNPOINT centre{(r.right - r.left) * 0.5, (r.bottom - r.top) * 0.5};
            if (uOperation == 48)
                m_Container.Flip(&centre, kInside);
            else
                m_Container.Reverse(&centre, kInside);
        } else if (uClass == YCC_ORIENTATION && (uOperation == 46 || uOperation == 50)) {
            long angle = 0;
            UINT flags = 0;
            ANNPOINT centre{0, 0};
            GetRotateParams(&angle, &flags, &centre);
            ANNPOINT d{0, 0};
            if (flags) {
                const int W = GetWidth(), H = GetHeight();
                // Non-zero flags mean that the bitmap's size may have changed. A 640 by 480 bitmap
                // turned a quarter becomes 480 by 640, so an old centre of 320, 240 gives a shift
                // of -80, 80.
                d = ANNPOINT{double(W / 2) - centre.x, double(H / 2) - centre.y};
                ANNRECT area{0, 0, double(W), double(H)};
                m_Container.SetRect(&area);
            }
            // The angle is in hundredths of a degree: 9000 becomes 90. The turn uses the old
            // centre, so the shift to the new one has to follow it.
            m_Container.Rotate(angle * 0.01, &centre, kInside);
            if (flags) m_Container.Move(d.x, d.y, ANN_FLAG_NOTCONTAINER | ANN_FLAG_RECURSE);
        }
    }
    YBitmapWindow::EndChanging(uOperation, uClass, nStatus);
}

// ---- clipboard -------------------------------------------------------------------------------------

int YAnnotationWindow::CopyToClipboard(HWND hWnd, UINT uFlags) {
    const int status = YBitmapWindow::CopyToClipboard(hWnd, uFlags & ~kClipboardAnnotations);
    // Annotations follow only a successful bitmap copy, and then their status is the one returned.
    if (status == 1 && (uFlags & kClipboardAnnotations)) return m_Container.CopyToClipboard(0, 0, 0, 0);
    return status;
}

int YAnnotationWindow::CopyFromClipboard(HWND hWnd) {
    if (!GetBitmapWnd()) return Recorded(kWindowNotCreated);
    // Bitmap and annotations are pasted independently, and either may be absent. The bitmap comes
    // first so that Relink measures the new one.
    if (YBitmapWindow::IsClipboardReady()) {
        YBitmapWindow::CopyFromClipboard(hWnd);
        if (m_Container.IsCreated()) {
            ANNRECT area = BitmapArea(GetBitmapWnd());
            m_Container.SetRect(&area);
        }
    }
    if (m_Container.IsClipboardReady()) {
        // Pasted annotations replace the current ones; they are not merged.
        DropAnnotations();
        m_Container.CopyFromClipboard(hWnd);
        if (Relink(false) != 1) return Recorded(kCannotCreate);
    }
    // Needed when only a bitmap was pasted; Relink has already done both steps for annotations.
    OnZoom(100);
    Repaint(nullptr);
    return Recorded(1);
}
