// YBitmapWindow: the object, its window (created or subclassed), the window
// procedure with its parent notifications, file dropping, keyboard
// navigation, the cursor and the reaction to every bitmap operation.
#include "notify_internal.h"
#include "window_internal.h"

#include <yx/classlib/dialog.h>
#include <yx/yxcom.h>

#include <algorithm>
#include <cstring>

using namespace yx::classlib;

// Ties a bitmap object to a window that it either creates or subclasses, and keeps the display in
// step with changes to the bitmap. BitmapWndProc finds the object for a message and WindowProc
// handles it; a created window then informs its parent, while a subclassed one passes the message
// on to its earlier procedure. Bitmap operations are bracketed by StartChanging and EndChanging.
// The first can refuse, stops the paint thread and may swap the floater's image into m_Bitmap; the
// second swaps it back, then zooms, repaints and notifies. The static members are shared by all
// objects.
UINT YBitmapWindow::m_bClassRegistered = 0;
// Number of live objects, changed under ErrorListMutex. The first one loads the tool cursors, and
// the destructor of the last one unregisters the window class.
int YBitmapWindow::m_nObjectCount = 0;
// Entry 0 serves tool 1 over an image larger than the client area, and the visible part of the
// floater; entry 1 serves tool 2 and entry 2 serves tool 4.
HCURSOR YBitmapWindow::m_hToolCursor[3] = {};
YBase *(*YBitmapWindow::m_pfnCreate[16])() = {};

// The input codes are kept in two places; if these ever differ, the build stops here instead of
// parents receiving wrong notifications.
static_assert(kInputCodes.lButtonDown == YBWN_LBUTTONDOWN && kInputCodes.dblClk == YBWN_DBLCLK &&
              kInputCodes.size == YBWN_SIZE && kInputCodes.scroll == YBWN_SCROLL);

namespace {

constexpr char kClassName[] = "YorlBitmapControl";
// Window property that holds the object's pointer. WM_CREATE or SetWndHandle sets it; WM_DESTROY
// or detaching removes it.
constexpr char kThisProperty[] = "BW_THIS";
constexpr UINT_PTR kFrameTimer = 1;

} // namespace

YBitmapWindow::YBitmapWindow() { InitializeClass(); }

// A constructor cannot return a failure: if the window is not created, the error is recorded and
// GetBitmapWnd gives null.
YBitmapWindow::YBitmapWindow(HWND hParent, int nId, unsigned long ulStyle, int nX, int nY, int nWidth,
                             int nHeight) {
    InitializeClass();
    CreateWnd(hParent, nId, ulStyle, nX, nY, nWidth, nHeight);
}

YBitmapWindow *YBitmapWindow::Yorl_CreateYBitmapWindow() { return new (std::nothrow) YBitmapWindow; }

void YBitmapWindow::InitializeClass() {
    {
        std::lock_guard<std::mutex> lock(ErrorListMutex());
        // The increment yields the old count, so the cursors are loaded when the count leaves
        // zero, and once more if it has fallen back to zero in between.
        if (m_nObjectCount++ == 0) {
            HINSTANCE self = ClassLibraryInstance();
            m_hToolCursor[0] = LoadCursorA(self, MAKEINTRESOURCEA(503));
            m_hToolCursor[1] = LoadCursorA(self, MAKEINTRESOURCEA(101));
            m_hToolCursor[2] = LoadCursorA(self, MAKEINTRESOURCEA(502));
        }
    }
    m_hWnd = nullptr;
    m_bOwnWindow = 0;
    m_pfnPrevProc = nullptr;
    m_rcClient = RECT{0, 0, 0, 0};
    m_bKeyBoard = 1;
    m_bDragAcceptFiles = 1;
    m_bAutoPaint = 1;
    m_nPaintLock = 0;
    m_bStopRequest = 0;
    m_bEscape = 0;
    m_uZoomMode = 2;
    m_fZoomScale = 1.0f;
    m_fZoomFactor = 1.3f;
    m_bCenterOnZoom = 1;
    m_bAutoScroll = 1;
    m_nHScrollPos = m_nVScrollPos = m_nHScrollMax = m_nVScrollMax = 0;
    m_nHLineStep = m_nVLineStep = 5;
    m_nHPage = m_nVPage = 0;
    m_bPaintSizeUseDPI = 0;
    m_bUpdatePanOnScroll = 1;
    m_uToolType = 0;
    m_uRegionType = 0;
    m_pShape = nullptr;
    m_bDragActive = 0;
    m_bPolygon = 0;
    m_ptLast = POINT{0, 0};
    m_bFloater = m_bFloaterLocked = m_bFloaterSaved = 0;
    m_ptFloaterOffset = POINT{0, 0};
    m_uRgnFrameType = 1;
    m_uFrameTimer = 0;
    m_nFramePhase = 0;
    m_bAutoRgnToFloater = m_bAutoFloaterToRgn = 1;
    m_bRgnFromTool = 0;
    m_bBusyCursor = 0;
    m_hCurrentCursor = nullptr;
    m_hPaintThread = nullptr;
    m_dwPaintThreadId = 0;
    m_bFinalPlainPaint = 1;
    m_bEffectOnly = 0;
    m_bDrawGradient = 0;
    m_uGradientStyle = 1000;
    m_bDrawPattern = 0;
    m_uPatternStyle = 6;
    m_bPaintTransition = 0;
    m_uTransition = 3000;
    m_uTransitionEffect = 1000;
    m_uMaxTransitionPasses = 1;
    m_bPaintEffect = 0;
    m_uPaintEffect = 1000;
    m_uMaxEffectPasses = 1;
    m_ulROP3 = SRCCOPY;
    m_bPaintWhileLoad = 0;
    m_bRowsInstalled = 0;
    m_hPanWnd = nullptr;
    m_ulPanFlags = 0;
    m_crPanRect = 0;
    m_bMagGlass = 0;
    m_pfnPanPrevProc = nullptr;
    m_ulPanExtraFlags = 0;
    // Must follow the assignments above: SetToolType reads m_bMagGlass and compares against
    // m_hCurrentCursor.
    SetToolType(0);
    // The companion object may be missing, in which case its colours and steps are left unset.
    if (YPaintEffect *effect = EffectObject()) {
        // Reads the current parameters, changes a few and writes the whole structure back, so the
        // remaining fields keep their values.
        _GRADDLGPARM gradient{};
        effect->GetGradientParameters(&gradient);
        gradient.uStructSize = sizeof gradient;
        // A COLORREF has red in its lowest byte, so this gradient runs from red to blue.
        gradient.crStart = 0x0000FF;
        gradient.crEnd = 0xFF0000;
        gradient.uSteps = 255;
        effect->SetGradientParameters(&gradient);
        _TRANSDLGPARM transition{};
        effect->GetTransitionParameters(&transition);
        transition.uStructSize = sizeof transition;
        transition.uGradientSteps = 5;
        effect->SetTransitionParameters(&transition);
        effect->SetForegroundColor(0x187BFF);
        effect->SetBackgroundColor(GetSysColor(COLOR_APPWORKSPACE));
    }
    YBitmapBase::EnableAlwaysEndNotification(1);
    YBitmapBase::EnableChangeNotification(1);
    YBitmapBase::EnableFileName(1);
    memset(m_szPanCaption, 0, sizeof m_szPanCaption);
    SetMagGlassOptions(nullptr);
}

YBitmapWindow::~YBitmapWindow() {
    // The paint thread has to end first, because everything released below may still be in use by
    // it.
    EndPaintThread();
    {
        std::lock_guard<std::mutex> lock(ErrorListMutex());
        --m_nObjectCount;
    }
    if (m_hWnd && IsWindow(m_hWnd)) {
        HWND w = m_hWnd;
        // DestroyWindow sends WM_DESTROY before it returns, so WindowProc still runs on this
        // object here. An attached window is destroyed too, unless SetWndHandle(nullptr) has
        // released it before.
        DestroyWindow(w);
    }
    m_hWnd = nullptr;
    if (m_hPanWnd && IsWindow(m_hPanWnd)) {
        // The handle is copied because DestroyPanWnd may clear the member; if that call does not
        // succeed and the window still exists, it is destroyed directly.
        HWND pan = m_hPanWnd;
        if (DestroyPanWnd() != 1 && IsWindow(pan)) DestroyWindow(pan);
    }
    m_hPanWnd = nullptr;
    bool last;
    {
        std::lock_guard<std::mutex> lock(ErrorListMutex());
        last = m_nObjectCount == 0;
    }
    // The flag is cleared just when the class is really gone, so that a later object registers it
    // again.
    if (last && m_bClassRegistered && UnRegisterBitmapWndClass()) m_bClassRegistered = 0;
    delete m_pShape;
    m_pShape = nullptr;
    // Returns both images to their owners before the members are destroyed; otherwise each object
    // would release the other's record.
    if (m_bFloaterSaved) RestoreFloater();
}

// ---- companions -----------------------------------------------------------------

YBase *YBitmapWindow::Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)()) {
    // The lambda runs once, on the first call, since a local static is initialised a single time
    // even with several threads.
    static const bool cleared = [] {
        std::fill(std::begin(m_pfnCreate), std::end(m_pfnCreate), nullptr);
        return true;
    }();
    (void)cleared;
    return ManagedBy(m_pfnCreate, nType, pOwner, ppfnCreate, &YBitmap::Yorl_ObjectManager);
}

YBase *YBitmapWindow::Dialog() { return Yorl_ObjectManager(YORL_DIALOG_OBJECT, this, nullptr); }
YBase *YBitmapWindow::Region() { return Yorl_ObjectManager(YORL_REGION_OBJECT, this, nullptr); }
YBase *YBitmapWindow::Paint() { return Yorl_ObjectManager(YORL_PAINT_OBJECT, this, nullptr); }
YBase *YBitmapWindow::PaintEffect() { return Yorl_ObjectManager(YORL_PAINTEFFECT_OBJECT, this, nullptr); }
YBase *YBitmapWindow::Twain() { return Yorl_ObjectManager(YORL_TWAIN_OBJECT, this, nullptr); }
YBase *YBitmapWindow::Isis() { return Yorl_ObjectManager(YORL_ISIS_OBJECT, this, nullptr); }
YBase *YBitmapWindow::MemoryFile() { return Yorl_ObjectManager(YORL_MEMORYFILE_OBJECT, this, nullptr); }
YBase *YBitmapWindow::File() { return Yorl_ObjectManager(YORL_FILE_OBJECT, this, nullptr); }
YBase *YBitmapWindow::Print() { return Yorl_ObjectManager(YORL_PRINT_OBJECT, this, nullptr); }
YBase *YBitmapWindow::ScreenCapture() { return Yorl_ObjectManager(YORL_SCREENCAPTURE_OBJECT, this, nullptr); }
YBase *YBitmapWindow::VectorDialog() { return Yorl_ObjectManager(YORL_VECTORDIALOG_OBJECT, this, nullptr); }
YBase *YBitmapWindow::VectorFile() { return Yorl_ObjectManager(YORL_VECTORFILE_OBJECT, this, nullptr); }
YBase *YBitmapWindow::VectorMemoryFile() {
    return Yorl_ObjectManager(YORL_VECTORMEMORYFILE_OBJECT, this, nullptr);
}
YBase *YBitmapWindow::VectorLayer() { return Yorl_ObjectManager(YORL_VECTORLAYER_OBJECT, this, nullptr); }
YBase *YBitmapWindow::VectorObject() { return Yorl_ObjectManager(YORL_VECTOROBJECT_OBJECT, this, nullptr); }
YBase *YBitmapWindow::BarCode() { return Yorl_ObjectManager(YORL_BARCODE_OBJECT, this, nullptr); }

// The cast relies on the object manager returning a YPaint for this type. A null stays null, so
// callers have to test the result.
YPaint *YBitmapWindow::PaintObject() { return static_cast<YPaint *>(Paint()); }
YPaintEffect *YBitmapWindow::EffectObject() { return static_cast<YPaintEffect *>(PaintEffect()); }

// ---- default callbacks ------------------------------------------------------------

void YBitmapWindow::PanWndCallBack(UINT, RECT *) {}

// For an attached window this does nothing, because WindowProc goes on to call the earlier
// procedure; default handling here would process the message twice.
LRESULT YBitmapWindow::MsgProcCallBack(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return m_bOwnWindow ? DefWindowProcA(hWnd, uMsg, wParam, lParam) : 0;
}

// Returns 0 once the file is loaded and 1 if loading fails. An attached window also gets the file
// name as its title.
int YBitmapWindow::OnFileDropped(char *pszFile, UINT, UINT) {
    if (Load(pszFile, 0, ORDER_BGRORGRAY, 0, nullptr) != 1) return 1;
    if (!m_bOwnWindow && m_hWnd) SetWindowTextA(m_hWnd, pszFile);
    return 0;
}

void YBitmapWindow::OnDraw(HDC, RECT &) {}
void YBitmapWindow::OnZoom(UINT) {}
void YBitmapWindow::PaintNotification(int, int) {}

int YBitmapWindow::GetMagGlassOptions(tagMAGGLASSDATA *pData) {
    if (!pData) return Recorded(-13);
    *pData = m_MagGlass;
    return Recorded(1);
}

// A null pointer restores the defaults. The structure is cleared first, so the entries not
// assigned below are 0.
int YBitmapWindow::SetMagGlassOptions(tagMAGGLASSDATA *pData) {
    if (pData) {
        m_MagGlass = *pData;
        return Recorded(1);
    }
    memset(&m_MagGlass, 0, sizeof m_MagGlass);
    int32_t *f = m_MagGlass.nField;
    f[0] = 200;
    f[1] = 150;
    f[2] = 400;
    f[3] = 0x0000FF;
    f[4] = int32_t(GetPatternBackColor());
    f[6] = 3;
    f[7] = 1;
    f[9] = 0x28F;
    return Recorded(1);
}

// ---- the window ----------------------------------------------------------------------

ATOM YBitmapWindow::RegisterBitmapWndClass() {
    const ATOM atom = RegisterControlClass(kClassName, BitmapWndProc, ClassLibraryInstance());
    // Stays 0 when registration fails, and the next CreateWnd tries again.
    if (atom) m_bClassRegistered = 1;
    return atom;
}

BOOL YBitmapWindow::UnRegisterBitmapWndClass() { return UnregisterClassA(kClassName, ClassLibraryInstance()); }

HWND YBitmapWindow::CreateWnd(HWND hParent, int nId, unsigned long ulStyle, int nX, int nY, int nWidth,
                              int nHeight) {
    // A second call creates nothing and returns the window in use, even if that one was attached.
    if (m_hWnd && IsWindow(m_hWnd)) return m_hWnd;
    if (!m_bClassRegistered && !RegisterBitmapWndClass()) {
        RecordError(-1034);
        return nullptr;
    }
    if (ulStyle & 0x10) m_bCenterOnZoom = 1;
    if (ulStyle & 0x2) m_bKeyBoard = 1;
    // The window is made a child without a caption whatever the caller's style says, so hParent
    // has to be a valid window.
    const DWORD style = DWORD((ulStyle & ~WS_CAPTION) | WS_CHILD);
    // Set before the call because CreateWindowExA already sends messages, and WindowProc reads
    // this flag to choose its route. m_hWnd is likewise filled in by WM_CREATE, not here. A
    // failure takes the flag back.
    m_bOwnWindow = 1;
    HWND w = CreateWindowExA(0, kClassName, "", style, nX, nY, nWidth, nHeight, hParent,
                             reinterpret_cast<HMENU>(intptr_t(nId)), ClassLibraryInstance(), this);
    if (!w) {
        m_bOwnWindow = 0;
        RecordError(-1035);
        return nullptr;
    }
    // the first WM_SIZE, where the platform's creation sends none
    if (IsRectEmpty(&m_rcClient)) {
        RECT client;
        if (GetClientRect(w, &client) && !IsRectEmpty(&client)) OnSize(SIZE_RESTORED, client.right, client.bottom);
    }
    if (IsAllocated()) HandlePalette(WM_QUERYNEWPALETTE);
    RecordError(1);
    return w;
}

// Attaches a foreign window, or releases it when given null. Releasing is refused for a window the
// object created, and attaching is refused while any window is held.
int YBitmapWindow::SetWndHandle(HWND hWnd) {
    if (!hWnd) {
        if (!m_hWnd || m_bOwnWindow) return Recorded(kNotAllowed);
        // The paint thread is ended while the handle is still valid.
        EndPaintThread();
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnPrevProc));
        RemovePropA(m_hWnd, kThisProperty);
        m_pfnPrevProc = nullptr;
        m_hWnd = nullptr;
        return Recorded(1);
    }
    if (m_hWnd) return Recorded(kNotAllowed);
    if (!IsWindow(hWnd)) return Recorded(kInvalidParameters);
    EndPaintThread();
    m_bOwnWindow = 0;
    // The property has to be there before the procedure is exchanged, since from then on
    // BitmapWndProc needs it to find the object.
    SetPropA(hWnd, kThisProperty, static_cast<HANDLE>(this));
    m_hWnd = hWnd;
    m_pfnPrevProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BitmapWndProc)));
    DragAcceptFiles(hWnd, m_bDragAcceptFiles ? TRUE : FALSE);
    if (IsAllocated()) {
        ReapplyZoom(0);
        HandlePalette(WM_QUERYNEWPALETTE);
    }
    return Recorded(1);
}

HWND YBitmapWindow::GetBitmapWnd() { return m_hWnd; }

UINT YBitmapWindow::EnableAutoPaint(UINT uEnable) {
    const UINT previous = std::exchange(m_bAutoPaint, uEnable);
    // Switching painting on brings the window up to date at once: UpdateWindow sends WM_PAINT
    // without waiting for the message queue.
    if (uEnable && m_hWnd) {
        InvalidateRect(m_hWnd, nullptr, FALSE);
        UpdateWindow(m_hWnd);
    }
    return previous;
}
UINT YBitmapWindow::IsAutoPaintEnabled() { return m_bAutoPaint; }
UINT YBitmapWindow::EnableKeyBoard(UINT uEnable) { return std::exchange(m_bKeyBoard, uEnable); }
UINT YBitmapWindow::IsKeyBoardEnabled() { return m_bKeyBoard; }
UINT YBitmapWindow::EnableDragAcceptFiles(UINT uEnable) {
    const UINT previous = m_bDragAcceptFiles;
    if (uEnable != previous) {
        m_bDragAcceptFiles = uEnable;
        if (m_hWnd) DragAcceptFiles(m_hWnd, uEnable ? TRUE : FALSE);
    }
    return previous;
}
UINT YBitmapWindow::IsDragAcceptFilesEnabled() { return m_bDragAcceptFiles; }
// The argument of this and the next two methods is ignored: the setting is switched on again with
// 1, and the base class's answer is returned.
UINT YBitmapWindow::EnableFileName(UINT) { return YBitmapBase::EnableFileName(1); }
UINT YBitmapWindow::EnableChangeNotification(UINT) { return YBitmapBase::EnableChangeNotification(1); }
UINT YBitmapWindow::EnableAlwaysEndNotification(UINT) { return YBitmapBase::EnableAlwaysEndNotification(1); }

// Returns 0 when the caller still has to repaint, as PaletteOrRepaint does. A 1 means that the
// window was repainted, or that there is no window, no bitmap, or just the window's own palette
// change.
int YBitmapWindow::HandlePalette(UINT uMsg, WPARAM wParam, LPARAM) {
    if (!m_hWnd) {
        RecordError(-1057);
        return 1;
    }
    if (!IsAllocated()) return 1;
    // The window's own realisation comes back as this message; answering it by realising again
    // could go on without end.
    if (uMsg == WM_PALETTECHANGED && reinterpret_cast<HWND>(wParam) == m_hWnd) return 1;
    if (uMsg != WM_QUERYNEWPALETTE && uMsg != WM_PALETTECHANGED && uMsg != WM_SYSCOLORCHANGE) return 0;
    HDC dc = GetDC(m_hWnd);
    CreatePaintPalette(dc);
    UINT changed = 0;
    if (HPALETTE palette = GetPalette()) {
        // On WM_PALETTECHANGED another window has taken the palette, so this one is selected as a
        // background palette and does not fight for the entries.
        HPALETTE old = SelectPalette(dc, palette, uMsg == WM_PALETTECHANGED ? TRUE : FALSE);
        changed = RealizePalette(dc);
        SelectPalette(dc, old, TRUE);
    }
    ReleaseDC(m_hWnd, dc);
    if (m_bFloater && m_Floater.IsAllocated()) {
        HDC fdc = GetDC(m_hWnd);
        m_Floater.CreatePaintPalette(fdc);
        ReleaseDC(m_hWnd, fdc);
    }
    // RealizePalette returns the number of entries that changed, or GDI_ERROR. Colours on the
    // screen are out of date just in the first case.
    if (changed != 0 && changed != GDI_ERROR) {
        Repaint(nullptr);
        return 1;
    }
    return 0;
}

void YBitmapWindow::PaletteOrRepaint() {
    if (HandlePalette(WM_QUERYNEWPALETTE) == 0) Repaint(nullptr);
}

int YBitmapWindow::OnDropFile(HDROP hDrop) {
    if (!hDrop) return Recorded(kInvalidParameters);
    ForEachDroppedFile(
        hDrop, [&](char *name, UINT i, UINT count) { return OnFileDropped(name, i, count); },
        [&](char *name, UINT i, UINT count) {
            if (!m_bOwnWindow) return;
            YBWDROPINFO info{m_hWnd, this, count, i, name};
            Send(YBWN_DROPFILE, reinterpret_cast<LPARAM>(&info));
        });
    // For an attached window the handle must stay valid, since WindowProc still passes
    // WM_DROPFILES with it to the earlier procedure.
    if (m_bOwnWindow) DragFinish(hDrop);
    return Recorded(1);
}

// ---- notifications ---------------------------------------------------------------------

void YBitmapWindow::Send(UINT uCode, LPARAM lParam) {
    // Parents hear from created windows alone; an attached window's parent never expected these
    // codes, so nothing is sent.
    if (m_bOwnWindow) SendToParent(m_hWnd, uCode, lParam);
}

void YBitmapWindow::SendZoom(UINT uPercent) {
    YBWZOOMINFO info{m_hWnd, this, uPercent};
    Send(YBWN_ZOOM, reinterpret_cast<LPARAM>(&info));
}

void YBitmapWindow::NotifyParent(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (m_bOwnWindow) NotifyInput<YBWMOUSEINFO, YBWKEYINFO, YBWSIZEINFO>(m_hWnd, this, uMsg, wParam, lParam);
}

// ---- the window procedure ------------------------------------------------------------------

LRESULT CALLBACK YBitmapWindow::BitmapWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    YBitmapWindow *self = WindowObject<YBitmapWindow>(hWnd, uMsg, lParam, kThisProperty, IsLiveBitmap);
    // Without an object for this window the message gets the default treatment.
    if (!self) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    return self->WindowProc(hWnd, uMsg, wParam, lParam);
}

LRESULT YBitmapWindow::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // A message can arrive while an operation has the floater's image in m_Bitmap. The images are
    // put back first, so that painting and the tools below see the real bitmap.
    if (m_bFloaterSaved) RestoreFloater();
    // kept: WM_DESTROY forgets them before the common end
    const WNDPROC previous = m_pfnPrevProc;
    const UINT own = m_bOwnWindow;
    // This first switch sets stop flags and tears down; the second does the normal work.
    // WM_KEYDOWN passes through both, so Escape raises its flags even when the keyboard map is
    // off.
    switch (uMsg) {
    case WM_DESTROY:
        m_bEscape = 1;
        RemovePropA(hWnd, kThisProperty);
        if (m_uFrameTimer) {
            KillTimer(hWnd, kFrameTimer);
            m_uFrameTimer = 0;
        }
        if (!m_bOwnWindow && m_pfnPrevProc)
            SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnPrevProc));
        if (m_bMagGlass) StopMagGlass();
        m_bFinalPlainPaint = 0;
        // The thread must end before m_hWnd is cleared on the next line.
        EndPaintThread();
        m_hWnd = nullptr;
        break;
    case WM_QUIT:
    case WM_ENDSESSION:
        m_bFinalPlainPaint = 0;
        EndPaintThread();
        break;
    case WM_CLOSE: m_bStopRequest = 1; break;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            m_bStopRequest = 1;
            m_bEscape = 1;
        }
        break;
    default: break;
    }

    switch (uMsg) {
    case WM_CREATE:
        // Stored here, while CreateWindowExA is still running, so that the messages which follow
        // find a valid handle.
        m_hWnd = hWnd;
        SetPropA(hWnd, kThisProperty, static_cast<HANDLE>(this));
        SetScrollRange(hWnd, SB_HORZ, 0, 0, FALSE);
        SetScrollRange(hWnd, SB_VERT, 0, 0, FALSE);
        DragAcceptFiles(hWnd, m_bDragAcceptFiles ? TRUE : FALSE);
        break;
    case WM_SIZE: OnSize(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_PAINT:
        if (m_bAutoPaint && !IsAllocated()) {
            // Widens the update region to the whole client area, so that ps.rcPaint covers all of
            // it for the background fill.
            InvalidateRect(hWnd, nullptr, FALSE);
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hWnd, &ps);
            FillSolid(dc, ps.rcPaint, GetPatternBackColor(), 1);
            EndPaint(hWnd, &ps);
        } else if (m_bAutoPaint && m_nPaintLock <= 0) {
            onPaint();
        } else {
            // With painting off or locked, the empty pair still validates the region; without it
            // Windows would keep sending WM_PAINT.
            PAINTSTRUCT ps;
            BeginPaint(hWnd, &ps);
            EndPaint(hWnd, &ps);
        }
        // Leaves before the common end: neither the parent nor an attached window's earlier
        // procedure sees WM_PAINT.
        return 0;
    // A nonzero answer says the background is done, which avoids a flash before the image is
    // drawn.
    case WM_ERASEBKGND: return -1;
    case WM_SETCURSOR: SetCurrentCursor(); return 1;
    // Asks a dialog box to leave Tab, the arrows and the other keys to this window.
    case WM_GETDLGCODE: return DLGC_WANTTAB | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (m_bKeyBoard) OnKeyDown(UINT(wParam), int(LOWORD(lParam)), UINT(HIWORD(lParam)));
        break;
    case WM_TIMER: OnTimer(UINT_PTR(wParam)); break;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const bool vertical = uMsg == WM_VSCROLL;
        const UINT code = LOWORD(wParam);
        int position = int(int16_t(HIWORD(wParam)));
        // The message carries 16 bits of the thumb's position, so 70000 would arrive as 4464.
        // SIF_TRACKPOS supplies the full value; the short one remains as a fallback if the query
        // fails.
        if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS;
            if (GetScrollInfo(hWnd, vertical ? SB_VERT : SB_HORZ, &si)) position = si.nTrackPos;
        }
        if (vertical)
            OnVScroll(reinterpret_cast<HWND>(lParam), code, position);
        else
            OnHScroll(reinterpret_cast<HWND>(lParam), code, position);
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (m_uToolType == 5) break;
        if (m_uToolType == 4)
            ZoomOnMouse(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 1);
        else
            ToolDispatch(uMsg, wParam, lParam);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if (m_uToolType == 4) ZoomOnMouse(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0);
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: ToolDispatch(uMsg, wParam, lParam); break;
    case WM_DROPFILES: OnDropFile(reinterpret_cast<HDROP>(wParam)); break;
    // Closes the handle carried in lParam, so whoever sends this message gives the handle up.
    case YBWM_CLOSEHANDLE: CloseHandle(reinterpret_cast<HANDLE>(lParam)); break;
    default: break;
    }

    // the common end
    if (own) {
        // After WM_DESTROY the member is already null, yet the parent notification needs the
        // handle. It is lent for the call, and the earlier value is then put back.
        const HWND kept = m_hWnd;
        m_hWnd = hWnd;
        NotifyParent(uMsg, wParam, lParam);
        m_hWnd = kept;
    }
    if (!own) {
        // The callback's result is dropped here: for an attached window, the earlier procedure
        // decides the return value.
        MsgProcCallBack(hWnd, uMsg, wParam, lParam);
        return previous ? CallWindowProcA(previous, hWnd, uMsg, wParam, lParam)
                        : DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    return MsgProcCallBack(hWnd, uMsg, wParam, lParam);
}

void YBitmapWindow::OnSize(UINT, int nWidth, int nHeight) {
    m_rcClient = RECT{0, 0, nWidth, nHeight};
    if (IsAllocated()) ReapplyZoom(0);
}

void YBitmapWindow::OnKeyDown(UINT uKey, int, UINT) {
    // The high bit of the state tells whether the key is held; the low bit is just its toggle
    // state.
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (uKey) {
    case VK_PRIOR:
        if (m_nVScrollMax && m_nVScrollPos) OnVScroll(nullptr, ctrl ? SB_TOP : SB_PAGEUP, 0);
        break;
    case VK_UP:
        if (m_nVScrollMax && m_nVScrollPos) OnVScroll(nullptr, SB_LINEUP, 0);
        break;
    case VK_NEXT:
        if (m_nVScrollMax && m_nVScrollPos < m_nVScrollMax) OnVScroll(nullptr, ctrl ? SB_BOTTOM : SB_PAGEDOWN, 0);
        break;
    case VK_DOWN:
        if (m_nVScrollMax && m_nVScrollPos < m_nVScrollMax) OnVScroll(nullptr, SB_LINEDOWN, 0);
        break;
    case VK_HOME:
        // Ctrl works the other way round from Page Up: plain Home goes to the far left and
        // Ctrl+Home moves one page. The position argument is 0 because these codes carry none.
        if (m_nHScrollMax && m_nHScrollPos) OnHScroll(nullptr, ctrl ? SB_PAGELEFT : SB_LEFT, 0);
        break;
    case VK_LEFT:
        if (m_nHScrollMax && m_nHScrollPos) OnHScroll(nullptr, SB_LINELEFT, 0);
        break;
    case VK_END:
        if (m_nHScrollMax && m_nHScrollPos < m_nHScrollMax) OnHScroll(nullptr, ctrl ? SB_PAGERIGHT : SB_RIGHT, 0);
        break;
    case VK_RIGHT:
        if (m_nHScrollMax && m_nHScrollPos < m_nHScrollMax) OnHScroll(nullptr, SB_LINERIGHT, 0);
        break;
    case VK_ADD: ZoomIn(); break;
    case VK_SUBTRACT: ZoomOut(); break;
    default: break;
    }
}

// ---- cursor and tools ------------------------------------------------------------------------

void YBitmapWindow::SetToolType(UINT uTool) {
    // Stored before anything is tested, so a number without a case below is kept as well and
    // merely leaves the cursor as it is.
    m_uToolType = uTool;
    if (uTool != 5 && m_bMagGlass) StopMagGlass();
    HCURSOR cursor = nullptr;
    switch (uTool) {
    case 0: cursor = LoadCursorA(nullptr, IDC_ARROW); break;
    case 1: {
        // Tool 1 shows its own cursor when the drawn image exceeds the client area in either
        // direction. The height is taken without its sign, as m_rcDst may run from bottom to top.
        const bool larger = (m_rcDst.right - m_rcDst.left) > m_rcClient.right ||
                            std::abs(m_rcDst.bottom - m_rcDst.top) > m_rcClient.bottom;
        cursor = larger ? m_hToolCursor[0] : LoadCursorA(nullptr, IDC_ARROW);
        break;
    }
    case 2: cursor = m_hToolCursor[1]; break;
    case 3: cursor = LoadCursorA(nullptr, IDC_CROSS); break;
    case 4: cursor = m_hToolCursor[2]; break;
    case 5:
        // Tool 5 needs a bitmap and a magnifying glass that is not yet running; otherwise an error
        // is recorded. This case sets no cursor.
        if (!IsAllocated())
            RecordError(-2);
        else if (m_bMagGlass)
            RecordError(-13);
        else
            StartMagGlass();
        return;
    default: return;
    }
    if (cursor && cursor != m_hCurrentCursor) {
        m_hCurrentCursor = cursor;
        SetCursor(cursor);
    }
}

UINT YBitmapWindow::GetToolType() { return m_uToolType; }

// Chooses by priority: the wait cursor, the arrow during painting (except for tool 4), the arrow
// outside the client area, the floater's cursor, and last that of the tool.
void YBitmapWindow::SetCurrentCursor() {
    if (m_bBusyCursor) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        return;
    }
    if (IsPaintActive() && m_uToolType != 4) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return;
    }
    POINT p{0, 0};
    if (m_hWnd) {
        GetCursorPos(&p);
        ScreenToClient(m_hWnd, &p);
    }
    if (!PtInRect(&m_rcClient, p)) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return;
    }
    const RECT visible = VisibleRect();
    // The floater counts just where it is visible; a part scrolled out of view must not change the
    // cursor.
    if (m_bFloater && m_uToolType != 4 && PtInRect(&visible, p) && IsPtInFloaterRgn(p)) {
        SetCursor(m_hToolCursor[0]);
        return;
    }
    m_hCurrentCursor = nullptr; // set again by the tool
    SetToolType(m_uToolType);
}

void YBitmapWindow::SetRegionType(UINT uType) { m_uRegionType = uType; }
UINT YBitmapWindow::GetRegionType() { return m_uRegionType; }

void YBitmapWindow::ToolDispatch(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Tool 0 draws nothing itself, but it still has to let the user move a floater.
    if (m_uToolType == 5 || (m_uToolType == 0 && !m_bFloater)) return;
    POINTS ps{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
    PixelizePoint(&ps);
    POINT p{ps.x, ps.y};
    // A double click on the floater merges it into the bitmap and must not reach EndPolygon below.
    if (uMsg == WM_LBUTTONDBLCLK && m_bFloater && IsPtInFloaterRgn(p)) {
        CombineFloater();
        return;
    }
    switch (uMsg) {
    case WM_MOUSEMOVE: ContinueToolDrawing(&p, USHORT(wParam)); break;
    case WM_LBUTTONDOWN: StartToolDrawing(&p); break;
    case WM_LBUTTONUP: EndToolDrawing(&p); break;
    case WM_LBUTTONDBLCLK: EndPolygon(&p); break;
    default: break;
    }
}

// ---- reaction to bitmap operations -------------------------------------------------------------

int YBitmapWindow::StartChanging(UINT uOperation, UINT uClass) {
    if (m_bDragActive) return kNotAllowed;
    if (uClass == YCC_PAINTRECTS) return kNotAllowed;
    if (uClass == YCC_PIXELS && uOperation == 39) m_bBusyCursor = 1;
    const int result = m_bFloater ? CheckWorkOnFloater(uOperation, uClass) : 1;
    // The thread is stopped just for operations that go ahead; a refused one leaves the painting
    // alone.
    if (result == 1) EndPaintThread();
    return result;
}

void YBitmapWindow::EndChanging(UINT uOperation, UINT uClass, int nStatus) {
    // Comes before every test, so that a failed operation also gets its images put back.
    if (m_bFloaterSaved) RestoreFloater();
    // Reads and clears the lock in one step. The old value tells whether the operation worked on
    // the floater, and clearing it lets the next operation start.
    const UINT locked = std::exchange(m_bFloaterLocked, 0u);
    if (uOperation == 39) m_bBusyCursor = 0;
    if (nStatus != 1) return;
    // The floater was changed and not the bitmap, so just the floater is zoomed again and
    // reported; YBWN_BITMAPCHANGED is not sent on this path.
    if (locked) {
        ZoomFloater();
        if (m_hWnd && m_Floater.IsAllocated()) {
            HDC dc = GetDC(m_hWnd);
            m_Floater.CreatePaintPalette(dc);
            ReleaseDC(m_hWnd, dc);
        }
        UpdatePan();
        Repaint(nullptr);
        YBWFLOATERINFO info{m_hWnd, this, 2};
        Send(YBWN_FLOATER, reinterpret_cast<LPARAM>(&info));
        return;
    }
    // In zoom mode 5 the scale is the user's own figure and is set again as a percentage, 1.5
    // giving 150; the other modes work their zoom out anew.
    auto zoomOrPercent = [&] {
        if (m_uZoomMode == 5)
            SetZoomPercent(UINT(m_fZoomScale * 100.0f));
        else
            ReapplyZoom(1);
    };
    switch (uClass) {
    case YCC_BITMAP:
        // The floater and the pan window belong to the previous image and must go before the new
        // one is zoomed.
        Clean();
        if (IsAllocated()) {
            if (m_uZoomMode == 5)
                SetZoomPercent(UINT(m_fZoomScale * 100.0f));
            else
                ReapplyZoom(0);
        }
        CreateFloater();
        PaletteOrRepaint();
        break;
    case YCC_MEMORY:
        Clean();
        Repaint(nullptr);
        break;
    case YCC_SIZE:
        ReapplyZoom(0);
        if (uOperation >= 54 && uOperation <= 56) Repaint(nullptr);
        if (uOperation == 57) zoomOrPercent();
        PaletteOrRepaint();
        break;
    case YCC_PIXELS: PaletteOrRepaint(); break;
    case YCC_ORIENTATION:
        if (uOperation >= 46 && uOperation <= 51) zoomOrPercent();
        break;
    case YCC_PROCESSING:
        if (uOperation == 61 || uOperation == 70) ReapplyZoom(0);
        PaletteOrRepaint();
        break;
    case 9:
        if (uOperation == 5) {
            Clean();
            if (IsAllocated()) {
                m_fZoomScale = 1.0f;
                ReapplyZoom(0);
                PaletteOrRepaint();
            }
        } else if (uOperation == 50 || uOperation == 56 || uOperation == 57) {
            ReapplyZoom(0);
            Repaint(nullptr);
        } else {
            PaletteOrRepaint();
            const UINT op = uOperation;
            if (op == 35 || op == 42 || (op >= 62 && op <= 64) || op == 66 || op == 67 || op == 69 || op == 78 ||
                op == 79 || op == 81 || (op >= 83 && op <= 89) || (op >= 92 && op <= 103))
                m_ulPanExtraFlags = 0x10000000;
        }
        break;
    case YCC_REGION:
        if (uOperation == 18 && (m_bAutoRgnToFloater || m_bRgnFromTool)) {
            CancelRgn();
            CreateFloater();
        }
        break;
    default: break;
    }
    ViewChanged();
    // Classes 0, 1 and 4 and those above 10 do not tell the parent that the bitmap changed.
    if ((uClass >= 2 && uClass <= 3) || (uClass >= 5 && uClass <= 10)) {
        Send(YBWN_BITMAPCHANGED, reinterpret_cast<LPARAM>(m_hWnd));
    }
}

void YBitmapWindow::Clean() {
    if (m_hPanWnd) DestroyPanWnd();
    if (m_bFloater) DestroyFloater();
}

// Sorts an operation into three groups while a floater exists: refused, run on the bitmap as it is
// (1), or run on the floater after SaveFloater has swapped it in (also 1). In class 6, for
// example, operation 24 works on the floater, 26 on the bitmap, and 43 is refused.
int YBitmapWindow::CheckWorkOnFloater(UINT uOperation, UINT uClass) {
    // The lock lasts until EndChanging, so a second operation cannot begin inside one that has the
    // floater in use.
    if (m_bFloaterLocked) return kNotAllowed;
    const UINT op = uOperation;
    auto onFloater = [&] {
        SaveFloater();
        return 1;
    };
    switch (uClass) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 10:
    case 11: return 1;
    case 0:
    case 9: return kNotAllowed;
    case 5:
        if (op == 54) return 1;
        if (op >= 55 && op <= 57) return onFloater();
        return kNotAllowed;
    case 6:
        if (op == 24 || op == 25 || (op >= 31 && op <= 34) || (op >= 36 && op <= 42)) return onFloater();
        if ((op >= 26 && op <= 30) || op == 35) return 1;
        return kNotAllowed;
    case 7:
        if (op == 46) return 1;
        if (op >= 47 && op <= 51) return onFloater();
        return kNotAllowed;
    case 8:
        if ((op >= 61 && op <= 71) || (op >= 78 && op <= 103)) return onFloater();
        return kNotAllowed;
    case 12:
        if ((op >= 107 && op <= 115) || op == 117) {
            // No swap is made here: the dialog is pointed at the floater itself. The lock is still
            // set, so that EndChanging refreshes the floater afterwards.
            if (YBase *dialog = Dialog()) static_cast<YDialog *>(dialog)->SetBitmap(&m_Floater);
            m_bFloaterLocked = 1;
            return 1;
        }
        if (op == 116 || (op >= 118 && op <= 122)) return 1;
        return kNotAllowed;
    default: return kNotAllowed;
    }
}

// The operation of the base class works on the object's own record: the
// floater's image goes there for its length and comes back after.
void YBitmapWindow::SaveFloater() {
    // A second swap would undo the first, so the flag has to be tested before anything is
    // exchanged.
    if (m_bFloaterSaved) return;
    m_bFloaterSaved = 1;
    m_bFloaterLocked = 1;
    // Exchanges the contents of the two records in place. Their addresses stay the same, so code
    // holding a pointer to m_Bitmap now works on the floater's image.
    std::swap(m_Bitmap, *m_Floater.GetHandle());
}

// May be called at any time, as it does nothing without a swap to undo. It leaves m_bFloaterLocked
// set, from which EndChanging still learns that the floater was the target.
void YBitmapWindow::RestoreFloater() {
    if (!m_bFloaterSaved) return;
    std::swap(m_Bitmap, *m_Floater.GetHandle());
    m_bFloaterSaved = 0;
}
