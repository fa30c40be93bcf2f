// YVectorWindow: the drawing's window (created or subclassed), its window
// procedure with the parent's notifications, painting, dropped files and
// the repaint after each change of the drawing.
#include "notify_internal.h"
#include "vector_internal.h"

#include <yx/classlib/vectorwindow.h>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace yx::classlib;

// Ties a vector drawing to a Win32 window, either a child window it creates itself (m_bIsControl
// is 1) or an existing one it subclasses (0). Messages enter the static procedure, which finds the
// object through a window property and passes them to the member procedure; that one handles them,
// notifies the parent in control mode and ends in the default or the previous procedure. Changes
// of the drawing come back through EndChanging, which repaints on the window's thread. The
// viewport rectangle links the two sides: sizing the window or attaching an engine fills it, and a
// drawing is not repainted while it is empty. Window class and cursors are shared by all objects
// and tied to an instance count.
int YVectorWindow::m_bVectorWindowRegistered = 0;
// Goes up in InitializeClass and down in the destructor; the step from 0 loads the cursors, the
// step back to 0 unregisters the window class.
int YVectorWindow::m_nVectorWindowInstanceCount = 0;
// LoadCursorA returns shared cursors, so the four handles are not destroyed anywhere here; they
// are simply loaded again when the count starts from 0 once more.
HCURSOR YVectorWindow::m_hHandCursor = nullptr;
HCURSOR YVectorWindow::m_hRotateCursorXY = nullptr;
HCURSOR YVectorWindow::m_hRotateCursorZ = nullptr;
HCURSOR YVectorWindow::m_hSelectCursor = nullptr;
YBase *(*YVectorWindow::m_pfnCreate[16])() = {};

// Holds the shared input code table to this window's own notification codes at compile time,
// because NotifyParent leaves the input messages to the common NotifyInput template.
static_assert(kInputCodes.lButtonDown == VWN_LBUTTONDOWN && kInputCodes.dblClk == VWN_DBLCLK &&
              kInputCodes.size == VWN_SIZE && kInputCodes.scroll == VWN_SCROLL);

namespace {

constexpr char kClassName[] = "YorlVectorControl";
// Window property that leads from an HWND back to its object. It is set in WM_CREATE or
// SetWndHandle and removed on WM_DESTROY or on release, so a message outside that span must not
// count on it.
constexpr char kThisProperty[] = "VW_THIS";
// A change reported on another thread than the window's: its repaint and
// notification wait for the window's thread (WPARAM the change code).
constexpr UINT kChangedElsewhere = WM_USER + 1001;

} // namespace

YVectorWindow::YVectorWindow() { InitializeClass(); }

// A constructor has no result, so a failed creation shows as a null GetVectorWnd() and a recorded
// error; the object itself stays usable and CreateWnd can be called again.
YVectorWindow::YVectorWindow(HWND hParent, int nId, unsigned long ulStyle, int nX, int nY, int nWidth,
                             int nHeight) {
    InitializeClass();
    CreateWnd(hParent, nId, ulStyle, nX, nY, nWidth, nHeight);
}

// Gives null when memory runs out instead of throwing, so the caller has to test the pointer.
YVectorWindow *YVectorWindow::Yorl_CreateYVectorWindow() { return new (std::nothrow) YVectorWindow; }

void YVectorWindow::InitializeClass() {
    m_hWnd = nullptr;
    m_bIsControl = 0;
    m_pfnOldWndProc = nullptr;
    m_bAutoPaint = m_bKeyBoard = m_bAutoScroll = m_bDragAcceptFiles = 1;
    m_bBusy = 0;
    m_rcViewport = RECT{0, 0, 0, 0};
    m_hCurrentCursor = nullptr;
    m_nHScrollPos = m_nHScrollMax = m_nVScrollPos = m_nVScrollMax = 0;
    m_bAdjustingScrollBars = 0;
    m_crBackground = 0;
    m_nToolType = VW_TOOL_NONE;
    m_bSelecting = 0;
    m_rcSelect = RECT{0, 0, 0, 0};
    m_ptLast = POINT{0, 0};
    m_bPanning = 0;
    m_nRotateButton = 0;
    m_vpStartRotation = _VECTORPOINT{0, 0, 0, 0};
    m_bSelectValue = m_bSelectInRect = 0;
    m_rcSelectIn = RECT{0, 0, 0, 0};
    m_bSelectedOnly = 0;
    // The single-precision 1.3 widened to double, about 1.29999995, so comparing a factor with the
    // double 1.3 gives unequal.
    const double f = double(1.3f);
    m_vpScaleFactor = _VECTORPOINT{f, f, f, 0};
    m_nZoomPercent = 130;
    // Has to come before the count is raised, and before a tool is chosen that shows one of these
    // cursors.
    if (m_nVectorWindowInstanceCount == 0) {
        HINSTANCE self = ClassLibraryInstance();
        m_hHandCursor = LoadCursorA(self, MAKEINTRESOURCEA(503));
        m_hRotateCursorXY = LoadCursorA(self, MAKEINTRESOURCEA(113));
        m_hRotateCursorZ = LoadCursorA(self, MAKEINTRESOURCEA(108));
        m_hSelectCursor = LoadCursorA(self, MAKEINTRESOURCEA(105));
    }
    ++m_nVectorWindowInstanceCount;
    SetToolType(VW_TOOL_NONE);
    YVectorBase::EnableAlwaysEndNotification(1);
    YVectorBase::EnableChangeNotification(1);
    YVectorBase::EnableFileName(1);
}

YVectorWindow::~YVectorWindow() {
    --m_nVectorWindowInstanceCount;
    // DestroyWindow sends WM_DESTROY at once, while the object is still whole, and the procedure
    // then drops the property and m_hWnd. A subclassed window that is still attached is destroyed
    // as well; call SetWndHandle(nullptr) first if it has to outlive the object.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    // Comes after DestroyWindow because Windows refuses to unregister a class that still has
    // windows. On refusal the flag stays 1, so the next CreateWnd does not register a second time.
    if (m_nVectorWindowInstanceCount == 0 && m_bVectorWindowRegistered && UnRegisterVectorWndClass())
        m_bVectorWindowRegistered = 0;
}

// ---- companions -----------------------------------------------------------------

namespace {
// Common path of the accessors below: they differ in the object type they pass, and share the
// creator table and the base class's object manager.
YBase *WindowManaged(YBase *(**table)(), tagYWRAPPEROBJECTTYPE nType, YBase *pOwner) {
    return ManagedBy(table, nType, pOwner, nullptr, &YVectorBase::Yorl_ObjectManager);
}
} // namespace

YBase *YVectorWindow::Dialog() { return WindowManaged(m_pfnCreate, YORL_DIALOG_OBJECT, this); }
YBase *YVectorWindow::Region() { return WindowManaged(m_pfnCreate, YORL_REGION_OBJECT, this); }
YBase *YVectorWindow::Paint() { return WindowManaged(m_pfnCreate, YORL_PAINT_OBJECT, this); }
YBase *YVectorWindow::PaintEffect() { return WindowManaged(m_pfnCreate, YORL_PAINTEFFECT_OBJECT, this); }
YBase *YVectorWindow::Twain() { return WindowManaged(m_pfnCreate, YORL_TWAIN_OBJECT, this); }
YBase *YVectorWindow::Isis() { return WindowManaged(m_pfnCreate, YORL_ISIS_OBJECT, this); }
YBase *YVectorWindow::MemoryFile() { return WindowManaged(m_pfnCreate, YORL_MEMORYFILE_OBJECT, this); }
YBase *YVectorWindow::File() { return WindowManaged(m_pfnCreate, YORL_FILE_OBJECT, this); }
YBase *YVectorWindow::Print() { return WindowManaged(m_pfnCreate, YORL_PRINT_OBJECT, this); }
YBase *YVectorWindow::ScreenCapture() { return WindowManaged(m_pfnCreate, YORL_SCREENCAPTURE_OBJECT, this); }
YBase *YVectorWindow::VectorDialog() { return WindowManaged(m_pfnCreate, YORL_VECTORDIALOG_OBJECT, this); }
YBase *YVectorWindow::VectorFile() { return WindowManaged(m_pfnCreate, YORL_VECTORFILE_OBJECT, this); }
YBase *YVectorWindow::VectorMemoryFile() {
    return WindowManaged(m_pfnCreate, YORL_VECTORMEMORYFILE_OBJECT, this);
}
YBase *YVectorWindow::VectorLayer() { return WindowManaged(m_pfnCreate, YORL_VECTORLAYER_OBJECT, this); }
YBase *YVectorWindow::VectorObject() { return WindowManaged(m_pfnCreate, YORL_VECTOROBJECT_OBJECT, this); }
YBase *YVectorWindow::BarCode() { return WindowManaged(m_pfnCreate, YORL_BARCODE_OBJECT, this); }

// ---- hooks -------------------------------------------------------------------------

LRESULT YVectorWindow::MsgProcCallBack(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The 0 for a subclassed window is a placeholder: the member procedure discards it and returns
    // what the previous window procedure answers.
    return m_bIsControl ? DefWindowProcA(hWnd, uMsg, wParam, lParam) : 0;
}

// Returns 1 when the file did not load and 0 when it did. The title is changed just for a
// subclassed window; a control leaves its window text alone.
int YVectorWindow::OnFileDropped(char *pszFile, UINT, UINT) {
    if (Load(pszFile, VECTOR_ENGINE_GDI, 1, nullptr, nullptr) != 1) return 1;
    if (!m_bIsControl && m_hWnd) {
        SetWindowTextA(m_hWnd, pszFile);
        Repaint(nullptr);
    }
    return 0;
}

void YVectorWindow::OnDraw(HDC, RECT &) {}
int YVectorWindow::OnZoom(int nValue) { return nValue; }
void YVectorWindow::OnScale(_VECTORPOINT) {}

// Refuses a change while the object is busy, or when the source is 1; otherwise 1 lets it go
// ahead.
int YVectorWindow::StartChanging(unsigned int, unsigned int uSource) {
    return m_bBusy == 1 || uSource == 1 ? kNotAllowed : 1;
}

void YVectorWindow::EndChanging(unsigned int uChange, unsigned int, int nStatus) {
    if (nStatus != 1) return;
    // A feed load reports on the file engine's worker while the window's
    // thread waits for it: repainting or sending from here would hang.
    if (m_hWnd && GetWindowThreadProcessId(m_hWnd, nullptr) != GetCurrentThreadId()) {
        // Posting returns without waiting for the window's thread. Only the change code travels,
        // so ChangeDone reads the drawing's state as it is when the message arrives, not as it was
        // here.
        PostMessageA(m_hWnd, kChangedElsewhere, WPARAM(uChange), 0);
        return;
    }
    // Also reached without a window, on whatever thread reports; Repaint then returns at once.
    ChangeDone(uChange);
}

// Must run on the window's thread, since it repaints synchronously and notifies the parent. Codes
// that fall to the default still reach the parent of a control.
void YVectorWindow::ChangeDone(unsigned int uChange) {
    switch (uChange) {
    case 146:
        Repaint(nullptr);
        EnableAutoScroll(0);
        break;
    case 163:
        if (IsAllocated()) {
            // The bars are fitted before the repaint, so that the picture is drawn with the final
            // scroll state.
            AdjustScrollBars();
            Repaint(nullptr);
        }
        break;
    case 183:
    case 184:
        // a feed load starts by freeing the drawing, engine and viewport
        // with it: the window's engine comes back for what was fed
        if (IsAllocated() && m_hWnd && !GetHandle()->pEngine && SetEngine(VECTOR_ENGINE_GDI, 1) == 1)
            AdjustScrollBars();
        // Asked again, not reused from the test above, because this repaint is wanted even if the
        // engine was already there or could not be attached.
        if (IsAllocated()) Repaint(nullptr);
        break;
    case 126: case 127: case 128: case 130: case 131: case 132: case 134: case 136: case 140: case 141:
    case 142: case 143: case 144: case 145: case 147: case 148: case 149: case 150: case 152: case 156:
    case 159: case 164: case 166: case 167: case 169: case 170: case 173: case 174: case 175: case 178:
    case 179:
        if (IsAllocated()) Repaint(nullptr);
        break;
    default: break;
    }
    if (m_bIsControl) Send(VWN_CHANGED, reinterpret_cast<LPARAM>(m_hWnd));
}

// ---- switches --------------------------------------------------------------------

UINT YVectorWindow::EnableChangeNotification(UINT) { return YVectorBase::EnableChangeNotification(1); }
UINT YVectorWindow::EnableAlwaysEndNotification(UINT) { return YVectorBase::EnableAlwaysEndNotification(1); }
UINT YVectorWindow::EnableFileName(UINT) { return YVectorBase::EnableFileName(1); }

UINT YVectorWindow::EnableAutoPaint(UINT uEnable) {
    const UINT previous = UINT(std::exchange(m_bAutoPaint, int(uEnable)));
    // While painting was off, WM_PAINT validated the window without drawing, so the whole client
    // area is marked again and painted before the call returns.
    if (uEnable && m_hWnd) {
        InvalidateRect(m_hWnd, nullptr, FALSE);
        UpdateWindow(m_hWnd);
    }
    return previous;
}
UINT YVectorWindow::IsAutoPaintEnabled() { return UINT(m_bAutoPaint); }
UINT YVectorWindow::EnableDragAcceptFiles(UINT uEnable) {
    const UINT previous = UINT(m_bDragAcceptFiles);
    // Without a window just the flag changes; WM_CREATE or SetWndHandle applies it later.
    if (uEnable != previous) {
        m_bDragAcceptFiles = int(uEnable);
        if (m_hWnd) DragAcceptFiles(m_hWnd, uEnable ? TRUE : FALSE);
    }
    return previous;
}
UINT YVectorWindow::IsDragAcceptFilesEnabled() { return UINT(m_bDragAcceptFiles); }
// WM_KEYDOWN compares the flag with exactly 1, so other nonzero values do not enable the keys.
// CreateWnd overwrites the setting from its style argument.
UINT YVectorWindow::EnableKeyBoard(UINT uEnable) { return UINT(std::exchange(m_bKeyBoard, int(uEnable))); }
UINT YVectorWindow::IsKeyBoardEnabled() { return UINT(m_bKeyBoard); }

int YVectorWindow::SetPan(const POINT *pPan) { return YVectorBase::SetPan(pPan); }

int YVectorWindow::SetBackgroundColor(unsigned long crColor) {
    // Kept here as well as in the base because onPaint fills the window with this colour when
    // there is no drawing. That is also the one case repainted here.
    m_crBackground = COLORREF(crColor);
    YVectorBase::SetBackgroundColor(crColor);
    if (!IsAllocated()) Repaint(nullptr);
    return Recorded(1);
}

int YVectorWindow::GetBackgroundColor(unsigned long *pcrColor) {
    if (pcrColor) *pcrColor = m_crBackground;
    return Recorded(1);
}

int YVectorWindow::HandlePalette(UINT, UINT, LONG) { return 1; }

// ---- the window ----------------------------------------------------------------------

ATOM YVectorWindow::RegisterVectorWndClass() {
    const ATOM atom = RegisterControlClass(kClassName, VectorWindowProcCS, ClassLibraryInstance());
    // Set on success alone, so a failed registration is tried again by the next CreateWnd.
    if (atom) m_bVectorWindowRegistered = 1;
    return atom;
}

BOOL YVectorWindow::UnRegisterVectorWndClass() { return UnregisterClassA(kClassName, ClassLibraryInstance()); }

HWND YVectorWindow::CreateWnd(HWND hParent, int nId, unsigned long ulStyle, int nX, int nY, int nWidth,
                              int nHeight) {
    // A live window is handed back as it is: the new position, size and style are ignored.
    if (m_hWnd && IsWindow(m_hWnd)) return m_hWnd;
    if (m_bVectorWindowRegistered != 1 && !RegisterVectorWndClass()) {
        RecordError(-1034);
        return nullptr;
    }
    // Bit 0x2 of the style switches key handling on, and it is still passed on to Windows with the
    // other bits.
    m_bKeyBoard = (ulStyle & 0x2) ? 1 : 0;
    // Set before the creation call because WM_CREATE and other messages already run through the
    // window procedure during it and choose their path by this flag; a failure sets it back.
    m_bIsControl = 1;
    // The bits 0x00C00000 are taken out and WS_CHILD is forced in: 0x10C00002 becomes 0x50000002.
    const DWORD style = DWORD((ulStyle & ~0x00C00000ul) | WS_CHILD);
    HWND w = CreateWindowExA(0, kClassName, "", style, nX, nY, nWidth, nHeight, hParent,
                             reinterpret_cast<HMENU>(intptr_t(nId)), ClassLibraryInstance(), this);
    if (!w) {
        m_bIsControl = 0;
        RecordError(-1035);
        return nullptr;
    }
    // the first WM_SIZE, where the platform's creation sends none
    if (IsRectEmpty(&m_rcViewport)) {
        RECT client;
        if (GetClientRect(w, &client) && !IsRectEmpty(&client)) OnSize(SIZE_RESTORED, client.right, client.bottom);
    }
    // A drawing loaded before there was a window gets its engine now, after the viewport has its
    // size.
    if (IsAllocated()) {
        HandlePalette(WM_QUERYNEWPALETTE, 0, 0);
        YVectorBase::AttachToWindow(m_hWnd, VECTOR_ENGINE_GDI, 1);
    }
    RecordError(1);
    return w;
}

int YVectorWindow::SetWndHandle(HWND hWnd) {
    if (m_hWnd) {
        // Null releases a subclassed window. A created window cannot be released this way, and a
        // second window is refused until the first is let go.
        if (hWnd || m_bIsControl) return Recorded(kNotAllowed);
        // The old procedure goes back before the property is removed, so no message reaches this
        // class's procedure without finding its object.
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnOldWndProc));
        RemovePropA(m_hWnd, kThisProperty);
        m_pfnOldWndProc = nullptr;
        m_hWnd = nullptr;
        return Recorded(1);
    }
    if (!hWnd || !IsWindow(hWnd)) return Recorded(kInvalidParameters);
    m_bIsControl = 0;
    // The property comes first: as soon as the procedure is exchanged below, messages look the
    // object up through it.
    SetPropA(hWnd, kThisProperty, static_cast<HANDLE>(this));
    m_hWnd = hWnd;
    m_pfnOldWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(VectorWindowProcCS)));
    DragAcceptFiles(hWnd, m_bDragAcceptFiles ? TRUE : FALSE);
    RECT client;
    // An existing window may not send another WM_SIZE for a long time, so its present client size
    // is fed in by hand.
    if (GetClientRect(hWnd, &client)) OnSize(SIZE_RESTORED, client.right, client.bottom);
    if (IsAllocated()) HandlePalette(WM_QUERYNEWPALETTE, 0, 0);
    return Recorded(1);
}

HWND YVectorWindow::GetVectorWnd() { return m_hWnd; }
int YVectorWindow::IsControl() { return m_bIsControl; }

// Takes edges, not a size: {10, 20, 110, 70} puts the window at 10, 20 with 100 by 50 pixels. For
// a child they are in the parent's client coordinates.
int YVectorWindow::Move(RECT &rc, UINT uRepaint) {
    if (!m_hWnd) return Recorded(kWindowNotCreated);
    MoveWindow(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
    if (uRepaint) InvalidateRect(m_hWnd, nullptr, TRUE);
    return Recorded(1);
}

int YVectorWindow::FitToParent(UINT uRepaint) {
    if (!m_hWnd) return Recorded(kWindowNotCreated);
    HWND parent = GetParent(m_hWnd);
    if (!parent) return Recorded(kNotAllowed);
    RECT rc;
    GetClientRect(parent, &rc);
    // A client rectangle starts at 0, 0, so the parent's can serve both as the child's new
    // position and, below, as the area to invalidate.
    Move(rc, uRepaint);
    if (uRepaint) InvalidateRect(m_hWnd, &rc, TRUE);
    return Recorded(1);
}

// A null rectangle means the whole client area. UpdateWindow sends WM_PAINT directly, so the
// painting is done when this returns; the caller must be on the window's thread.
void YVectorWindow::Repaint(RECT *pRect) {
    if (!m_bAutoPaint || !m_hWnd) return;
    // With a drawing but no viewport yet there is nothing to fit it into; an empty window is still
    // painted in its background colour.
    if (IsAllocated() && IsRectEmpty(&m_rcViewport)) return;
    InvalidateRect(m_hWnd, pRect, FALSE);
    UpdateWindow(m_hWnd);
}

int YVectorWindow::GetVectorRect(RECT *pRect) {
    if (!m_hWnd) return Recorded(kWindowNotCreated);
    if (!IsAllocated()) return Recorded(kNotAllocated);
    if (!pRect) return Recorded(kInvalidParameters);
    // Screen coordinates of the whole window, borders included, whereas GetVectorVisibleRect gives
    // the client viewport, which starts at 0, 0.
    return Recorded(GetWindowRect(m_hWnd, pRect) ? 1 : 0);
}

int YVectorWindow::GetVectorVisibleRect(RECT *pRect) {
    if (!m_hWnd) return Recorded(kWindowNotCreated);
    if (!IsAllocated()) return Recorded(kNotAllocated);
    if (!pRect) return Recorded(kInvalidParameters);
    *pRect = m_rcViewport;
    return Recorded(1);
}

// ---- the drawing's life ------------------------------------------------------------------

int YVectorWindow::SetEngine(int nEngine, unsigned long ulFlags) {
    const int r = YVectorBase::AttachToWindow(m_hWnd, nEngine, ulFlags);
    if (r == 1) {
        RECT client;
        // Without a window the earlier viewport is kept and handed to the new engine.
        if (m_hWnd && GetClientRect(m_hWnd, &client)) m_rcViewport = client;
        VectorSetViewPort();
    }
    return r;
}

int YVectorWindow::VectorSetViewPort() { return YVectorBase::SetViewport(&m_rcViewport); }

int YVectorWindow::CreateNew(int nEngine, unsigned long ulEngineFlags) {
    // There is no return between this and EventOn below, so the pair stays balanced when the
    // engine fails too.
    EventOff(30000, 0);
    const int r = SetEngine(nEngine, ulEngineFlags);
    if (r == 1) {
        VectorSetViewPort();
        SetOrigin(nullptr);
        SetCamera(nullptr);
        unsigned long back = 0;
        YVectorBase::GetBackgroundColor(&back);
        // Reads the drawing's colour from the base and sets it through this class, so that
        // m_crBackground agrees with the drawing just loaded.
        SetBackgroundColor(back);
        AdjustScrollBars();
    } else {
        // A drawing that could not get an engine is not kept.
        Free();
    }
    EventOn(30000, 1);
    return r;
}

int YVectorWindow::Load(char *pszFileName, int nEngine, unsigned long ulEngineFlags, _LOADFILEOPTION *pOption,
                        struct_file_information *pInfo) {
    const int r = YVectorBase::Load(pszFileName, pOption, pInfo);
    if (r == 1) CreateNew(nEngine, ulEngineFlags);
    // Runs after a failed load too; AfterReset touches bars and window only if the reset reports
    // 1.
    ResetView(127);
    return r;
}

int YVectorWindow::Load(int nEngine, unsigned long ulEngineFlags, _LOADFILEOPTION *pOption,
                        struct_file_information *pInfo) {
    const int r = YVectorBase::Load(pOption, pInfo);
    if (r == 1) CreateNew(nEngine, ulEngineFlags);
    Reset(127);
    return r;
}

namespace {
void CentreBars(HWND hWnd) {
    if (!hWnd) return;
    for (int bar : {SB_HORZ, SB_VERT}) {
        // Range 0 to 2 with position 1 leaves one step to either side, so both arrows work even
        // before the bars are fitted to the drawing.
        SetScrollRange(hWnd, bar, 0, 2, TRUE);
        SetScrollPos(hWnd, bar, 1, TRUE);
    }
}
} // namespace

// After a reset: the bars centred, then fitted to the drawing, and the
// drawing repainted (the reset's own steps are nested events, which
// repaint nothing).
int YVectorWindow::AfterReset(int nStatus) {
    if (nStatus != 1) return nStatus;
    CentreBars(m_hWnd);
    // The members mirror the bars and are set without a window as well, where CentreBars does
    // nothing.
    m_nHScrollMax = m_nVScrollMax = 2;
    m_nHScrollPos = m_nVScrollPos = 1;
    AdjustScrollBars();
    Repaint(nullptr);
    return nStatus;
}

int YVectorWindow::Reset(unsigned int uFlags) { return AfterReset(YVectorBase::Reset(uFlags)); }
int YVectorWindow::ResetView(unsigned int uFlags) { return AfterReset(YVectorBase::ResetView(uFlags)); }

// ---- tools' cursors ----------------------------------------------------------------------

int YVectorWindow::SetToolType(UINT uTool) {
    // Pan and select need the GDI engine once a drawing is present; the refusal leaves the former
    // tool in force. Without a drawing they are accepted.
    if ((uTool == VW_TOOL_PAN || uTool == VW_TOOL_SELECT) && IsAllocated() && GetEngine() != VECTOR_ENGINE_GDI)
        return Recorded(-1068);
    m_nToolType = int(uTool);
    HCURSOR cursor = nullptr;
    switch (uTool) {
    case VW_TOOL_NONE: cursor = LoadCursorA(nullptr, IDC_ARROW); break;
    case VW_TOOL_PAN: cursor = m_hHandCursor; break;
    case VW_TOOL_SELECT: cursor = m_hSelectCursor; break;
    case VW_TOOL_ROTATE: cursor = m_nRotateButton == 2 ? m_hRotateCursorZ : m_hRotateCursorXY; break;
    // An unlisted tool is still stored and reported as success, with the cursor left as it was.
    default: return 1;
    }
    // SetCurrentCursor comes through here on each WM_SETCURSOR inside the viewport, so an
    // unchanged cursor is not set again.
    if (cursor != m_hCurrentCursor) {
        m_hCurrentCursor = cursor;
        SetCursor(cursor);
    }
    return 1;
}

int YVectorWindow::GetToolType() { return m_nToolType; }

void YVectorWindow::SetCurrentCursor() {
    POINT pt{0, 0};
    GetCursorPos(&pt);
    if (m_hWnd) ScreenToClient(m_hWnd, &pt);
    if (PtInRect(&m_rcViewport, pt)) {
        // Selecting the current tool again also picks up a changed rotate button. Outside the
        // viewport m_nToolType is left alone, so the tool's cursor returns with the mouse.
        SetToolType(UINT(m_nToolType));
        return;
    }
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    if (m_hCurrentCursor != arrow) {
        m_hCurrentCursor = arrow;
        SetCursor(arrow);
    }
}

// ---- scaling and the zoom step --------------------------------------------------------

void YVectorWindow::ScaleStep(bool bIn) {
    if (m_bBusy == 1) return;
    _VECTORPOINT s{1, 1, 1, 0};
    YVectorBase::GetScale(&s);
    const _VECTORPOINT &f = m_vpScaleFactor;
    if (bIn) {
        s.x *= f.x, s.y *= f.y, s.z *= f.z;
    } else {
        s.x /= f.x, s.y /= f.y, s.z /= f.z;
    }
    SetScale(&s, nullptr, static_cast<unsigned long>(m_bSelectedOnly));
    OnScale(s);
    if (m_bIsControl) {
        // Lives on the stack, so the parent has to copy what it wants to keep. It is sent after
        // SetScale and carries the scale that was asked for.
        VWNOTIFYSCALE info{m_hWnd, this, s};
        Send(VWN_SCALE, reinterpret_cast<LPARAM>(&info));
    }
    SetCurrentCursor();
}

void YVectorWindow::ScaleIn() { ScaleStep(true); }
void YVectorWindow::ScaleOut() { ScaleStep(false); }

void YVectorWindow::SetScaleFactor(_VECTORPOINT *pFactor) {
    if (!pFactor) return;
    // the least factor is the single-precision tenth
    const double least = double(0.1f);
    // The floor keeps the division in ScaleStep away from zero: 0, negative values and NaN fail
    // the comparison and become about 0.1.
    m_vpScaleFactor.x = pFactor->x > least ? pFactor->x : least;
    m_vpScaleFactor.y = pFactor->y > least ? pFactor->y : least;
    m_vpScaleFactor.z = pFactor->z > least ? pFactor->z : least;
}

_VECTORPOINT YVectorWindow::GetScaleFactor() { return m_vpScaleFactor; }
// Values under 100 are raised: 50 is stored as 100, 130 stays 130.
void YVectorWindow::SetZoomPercent(UINT uPercent) { m_nZoomPercent = uPercent < 100 ? 100 : uPercent; }
UINT YVectorWindow::GetZoomPercent() { return m_nZoomPercent; }

// ---- dropped files ----------------------------------------------------------------------

int YVectorWindow::OnDropFile(HDROP hDrop) {
    if (!hDrop) return Recorded(kInvalidParameters);
    ForEachDroppedFile(
        hDrop, [&](char *name, UINT i, UINT count) { return OnFileDropped(name, i, count); },
        [&](char *name, UINT i, UINT count) {
            if (!m_bIsControl) return;
            VWNOTIFYDROP info{m_hWnd, this, count, i, name};
            Send(VWN_DROPFILES, reinterpret_cast<LPARAM>(&info));
        });
    // In a subclassed window the same WM_DROPFILES still goes on to the previous procedure, which
    // would otherwise receive a handle already freed.
    if (m_bIsControl) DragFinish(hDrop);
    return Recorded(1);
}

// ---- notifications ----------------------------------------------------------------------

void YVectorWindow::Send(UINT uCode, LPARAM lParam) {
    if (m_bIsControl) SendToParent(m_hWnd, uCode, lParam);
}

void YVectorWindow::NotifyParent(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (m_bIsControl) NotifyInput<VWNOTIFYMOUSE, VWNOTIFYKEY, VWNOTIFYSIZE>(hWnd, this, uMsg, wParam, lParam);
}

// ---- the window procedure ------------------------------------------------------------------

LRESULT CALLBACK YVectorWindow::VectorWindowProcCS(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    YVectorWindow *self = WindowObject<YVectorWindow>(hWnd, uMsg, lParam, kThisProperty, IsLiveBitmap);
    if (!self) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    // Cuts the tie between window and object before the message is handled. The handle is
    // therefore passed on as an argument, and with m_hWnd null the destructor will not destroy the
    // window again.
    if (uMsg == WM_DESTROY) {
        RemovePropA(hWnd, kThisProperty);
        if (!self->m_bIsControl && self->m_pfnOldWndProc)
            SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->m_pfnOldWndProc));
        self->m_hWnd = nullptr;
    }
    return self->VectorWindowProcCallBack(hWnd, uMsg, wParam, lParam);
}

LRESULT YVectorWindow::RealizeWindowPalette(BOOL bBackground) {
    HPALETTE palette = GetPalette();
    if (!palette || !m_hWnd) return 0;
    HDC dc = GetDC(m_hWnd);
    // FALSE asks for the palette as the foreground one, for WM_QUERYNEWPALETTE; TRUE maps it in
    // the background, after another window's change.
    HPALETTE old = SelectPalette(dc, palette, bBackground);
    const UINT changed = RealizePalette(dc);
    SelectPalette(dc, old, TRUE);
    ReleaseDC(m_hWnd, dc);
    // A count above 0 means system colours were remapped, so what is on the screen has to be drawn
    // again.
    if (changed && changed != GDI_ERROR) InvalidateRect(m_hWnd, nullptr, TRUE);
    return changed == GDI_ERROR ? 0 : LRESULT(changed);
}

LRESULT YVectorWindow::VectorWindowProcCallBack(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // kept: WM_DESTROY forgets it before the common tail
    const WNDPROC previous = m_pfnOldWndProc;
    switch (uMsg) {
    case WM_CREATE:
        // This message arrives while CreateWindowExA is still running, so m_hWnd is valid for the
        // messages that follow, before CreateWnd gets its result.
        m_hWnd = hWnd;
        SetPropA(hWnd, kThisProperty, static_cast<HANDLE>(this));
        for (int bar : {SB_VERT, SB_HORZ}) {
            SetScrollRange(hWnd, bar, 0, 2, FALSE);
            SetScrollPos(hWnd, bar, 1, FALSE);
        }
        m_nHScrollMax = m_nVScrollMax = 2;
        m_nHScrollPos = m_nVScrollPos = 1;
        DragAcceptFiles(hWnd, m_bDragAcceptFiles ? TRUE : FALSE);
        break;
    case WM_SIZE: OnSize(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_PAINT:
        if (m_bAutoPaint) {
            onPaint();
        } else {
            // The empty pair validates the update region; without it Windows would keep sending
            // WM_PAINT.
            PAINTSTRUCT ps;
            BeginPaint(hWnd, &ps);
            EndPaint(hWnd, &ps);
        }
        // Skips the common tail: the parent hears of painting through onPaint, and a subclassed
        // window's former procedure does not paint over the drawing.
        return 0;
    // Nonzero says the background is done, which avoids flicker; onPaint covers it.
    case WM_ERASEBKGND: return -1;
    // Returning 1 keeps the default handling from putting another cursor in place.
    case WM_SETCURSOR: SetCurrentCursor(); return 1;
    case WM_GETDLGCODE: return DLGC_WANTTAB | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (m_bKeyBoard == 1) OnKeyDown(UINT(wParam), int(LOWORD(lParam)), UINT(HIWORD(lParam)));
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (IsAutoScrollEnabled()) {
            const UINT code = LOWORD(wParam);
            const int bar = uMsg == WM_HSCROLL ? SB_HORZ : SB_VERT;
            // The message carries 16 bits of the position: 70000 would arrive as 4464. While the
            // thumb is dragged or dropped, the full 32-bit value is fetched from the scroll bar
            // instead.
            int position = int16_t(HIWORD(wParam));
            if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
                SCROLLINFO si{};
                si.cbSize = sizeof si;
                si.fMask = SIF_TRACKPOS;
                if (GetScrollInfo(hWnd, bar, &si)) position = si.nTrackPos;
            }
            if (bar == SB_HORZ) OnHScroll(reinterpret_cast<HWND>(lParam), code, position);
            else OnVScroll(reinterpret_cast<HWND>(lParam), code, position);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE: OnToolMouse(uMsg, wParam, lParam); break;
    case WM_DROPFILES: OnDropFile(reinterpret_cast<HDROP>(wParam)); break;
    case WM_QUERYNEWPALETTE: return RealizeWindowPalette(FALSE);
    case WM_PALETTECHANGED:
        // A window's own palette change is skipped, since answering it would start the next one.
        if (reinterpret_cast<HWND>(wParam) != hWnd) return RealizeWindowPalette(TRUE);
        break;
    // Second half of EndChanging. It returns before the tail, so this private code is not
    // forwarded to the parent or the previous procedure.
    case kChangedElsewhere: ChangeDone(unsigned(wParam)); return 0;
    default: break;
    }
    // the common tail
    if (m_bIsControl) NotifyParent(hWnd, uMsg, wParam, lParam);
    const LRESULT result = MsgProcCallBack(hWnd, uMsg, wParam, lParam);
    if (!m_bIsControl)
        return previous ? CallWindowProcA(previous, hWnd, uMsg, wParam, lParam)
                        : DefWindowProcA(hWnd, uMsg, wParam, lParam);
    return result;
}

// Left and top stay 0, so width and height can serve as right and bottom. A minimised window gives
// 0 by 0, an empty viewport, which holds back Repaint for a drawing.
void YVectorWindow::OnSize(UINT, int nWidth, int nHeight) {
    m_rcViewport.right = nWidth;
    m_rcViewport.bottom = nHeight;
    YVectorBase::SetViewport(&m_rcViewport);
    if (IsAllocated()) AdjustScrollBars();
}

void YVectorWindow::onPaint() {
    // Has to be asked before BeginPaint, which clears the update region. With nothing to update
    // there is no drawing and no notification.
    if (!m_hWnd || !GetUpdateRect(m_hWnd, nullptr, FALSE)) return;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (!IsAllocated()) {
        RECT r = ps.rcPaint;
        // One pixel more on each side: {0, 0, 100, 50} becomes {-1, -1, 101, 51}. The paint DC
        // clips whatever lies outside the update region.
        InflateRect(&r, 1, 1);
        FillSolid(dc, r, m_crBackground, 0);
    } else {
        HPALETTE palette = GetPalette(), old = nullptr;
        if (palette) {
            old = SelectPalette(dc, palette, TRUE);
            RealizePalette(dc);
        }
        YVectorBase::Paint(dc, 1);
        // The former palette goes back in before EndPaint releases the DC.
        if (old) SelectPalette(dc, old, TRUE);
    }
    // Called after the drawing or the background, so an override paints on top. The DC is valid
    // during the call and belongs to this method.
    OnDraw(dc, ps.rcPaint);
    EndPaint(m_hWnd, &ps);
    // Sent after EndPaint, when the paint DC is gone; the parent gets the window handle and needs
    // a DC of its own to draw.
    if (m_bIsControl) Send(VWN_PAINT, reinterpret_cast<LPARAM>(m_hWnd));
}
