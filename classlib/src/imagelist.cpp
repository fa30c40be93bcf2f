// YImageListControl: the image list library's window, subclassed so that
// its messages reach virtual methods; every operation is a message.
#include "bitmap_internal.h"

#include <yx/classlib/accessory.h>

using namespace yx::classlib;

namespace {

constexpr int kImageListNotLoaded = -1061;
constexpr int kImageListNotCreated = -1062;

YImageListControl *ObjectOf(HWND hWnd) {
    return reinterpret_cast<YImageListControl *>(GetWindowLongPtrA(hWnd, YIL_WINDOW_OBJECT_SLOT));
}

void UseControl() {
    if (_pY_UseImageListControl)
        _pY_UseImageListControl();
    else
        YBase::RecordError(kImageListNotLoaded);
}

} // namespace

YImageListControl::YImageListControl() : m_pfnOldWndProc(nullptr), m_hWnd(nullptr) { UseControl(); }

YImageListControl::YImageListControl(HWND hWndParent, int nID, ULONG dwStyle, int x, int y, int nWidth, int nHeight,
                                     ULONG ulValue)
    : m_pfnOldWndProc(nullptr), m_hWnd(nullptr) {
    UseControl();
    CreateControl(hWndParent, nID, dwStyle, x, y, nWidth, nHeight, ulValue);
}

YImageListControl::~YImageListControl() {
    if (m_hWnd) DestroyWindow(m_hWnd);
}

LRESULT YImageListControl::MsgProcCallBack(HWND, UINT, WPARAM, LPARAM) { return 0; }
void YImageListControl::ItemSelected(int, _YILITEMSEL *) {}

HWND YImageListControl::CreateControl(HWND hWndParent, int nID, ULONG dwStyle, int x, int y, int nWidth, int nHeight,
                                      ULONG ulValue) {
    if (m_hWnd) {
        RecordError(1);
        return m_hWnd;
    }
    HWND window = nullptr;
    if (_pY_CreateImageListControl)
        window = _pY_CreateImageListControl(DWORD((dwStyle & ~0x00400000UL) | WS_CHILD), x, y, nWidth, nHeight,
                                            hWndParent, nID, ulValue);
    else
        RecordError(kImageListNotLoaded);
    if (!window) {
        RecordError(kImageListNotCreated);
        return nullptr;
    }
    m_hWnd = window;
    // the object goes into the pointer-sized slot the control keeps for its
    // wrapper, beside its own
    SetWindowLongPtrA(window, YIL_WINDOW_OBJECT_SLOT, reinterpret_cast<LONG_PTR>(this));
    m_pfnOldWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&YImageListControl::ImageListProcCS)));
    RecordError(1);
    return window;
}

LRESULT YImageListControl::ImageListProcCS(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    YImageListControl *self = ObjectOf(hWnd);
    if (!self) return 0;
    self->MsgProcCallBack(hWnd, uMsg, wParam, lParam);
    WNDPROC old = self->m_pfnOldWndProc;
    if (uMsg == WM_DESTROY) {
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        SetWindowLongPtrA(hWnd, YIL_WINDOW_OBJECT_SLOT, 0);
        self->m_pfnOldWndProc = nullptr;
        self->m_hWnd = nullptr;
        return CallWindowProcA(old, hWnd, uMsg, wParam, lParam);
    }
    if (uMsg == YIL_ITEMSELECTED) {
        self->ItemSelected(int(LOWORD(wParam)), reinterpret_cast<_YILITEMSEL *>(lParam));
        return 1;
    }
    return CallWindowProcA(old, hWnd, uMsg, wParam, lParam);
}

bool YImageListControl::Send(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT *pAnswer) {
    if (!m_hWnd) {
        RecordError(kImageListNotCreated);
        return false;
    }
    *pAnswer = SendMessageA(m_hWnd, uMsg, wParam, lParam);
    return true;
}

int YImageListControl::Status(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT answer = 0;
    if (!Send(uMsg, wParam, lParam, &answer)) return kImageListNotCreated;
    return Recorded(int(answer));
}

int YImageListControl::Counted(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT answer = 0;
    if (!Send(uMsg, wParam, lParam, &answer)) return kImageListNotCreated;
    RecordError(1);
    return int(answer);
}

int YImageListControl::NegativeRecorded(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT answer = 0;
    if (!Send(uMsg, wParam, lParam, &answer)) return kImageListNotCreated;
    RecordError(answer < 0 ? int(answer) : 1);
    return int(answer);
}

namespace {

template <class T> LPARAM Arg(T *p) { return reinterpret_cast<LPARAM>(p); }

} // namespace

int YImageListControl::GetSelectionOptions(_YILSELOPTION *p) { return Status(YIL_GETSELOPTION, 0, Arg(p)); }
int YImageListControl::SetSelectionOptions(_YILSELOPTION *p) { return Status(YIL_SETSELOPTION, 0, Arg(p)); }
int YImageListControl::GetItemOptions(_YILITEMOPTION *p) { return Status(YIL_GETITEMOPTION, 0, Arg(p)); }
int YImageListControl::SetItemOptions(_YILITEMOPTION *p) { return Status(YIL_SETITEMOPTION, 0, Arg(p)); }
int YImageListControl::GetRowCount() { return Counted(YIL_GETROWCOUNT, 0, 0); }
int YImageListControl::GetColumnCount() { return Counted(YIL_GETCOLUMNCOUNT, 0, 0); }
int YImageListControl::GetItemCount() { return Counted(YIL_GETITEMCOUNT, 0, 0); }
int YImageListControl::GetItem(_YILITEM *p, int nIndex) { return Status(YIL_GETITEM, WPARAM(nIndex), Arg(p)); }
int YImageListControl::Clear() { return Status(YIL_CLEAR, 0, 0); }

int YImageListControl::Insert(_YILITEM *p, int nIndex) {
    if (nIndex == -1) return Status(YIL_APPENDITEM, 0, Arg(p));
    if (nIndex < 0) {
        // refused before the window is asked about
        if (!m_hWnd) return Recorded(kImageListNotCreated);
        return Recorded(YX_ERR_PARAMETER);
    }
    return Status(YIL_INSERTITEM, WPARAM(nIndex), Arg(p));
}

int YImageListControl::Update(_YILITEM *p, int nIndex) { return Status(YIL_SETITEM, WPARAM(nIndex), Arg(p)); }
int YImageListControl::Remove(int nIndex) { return Status(YIL_REMOVEITEM, WPARAM(nIndex), 0); }
int YImageListControl::Sort(UINT uFlags) { return Status(YIL_SORT, WPARAM(uFlags), 0); }
int YImageListControl::HitTest(POINT *pPoint) { return NegativeRecorded(YIL_HITTEST, 0, Arg(pPoint)); }
int YImageListControl::ScrollItems(int nCount) { return Counted(YIL_SCROLLITEMS, 0, LPARAM(nCount)); }
int YImageListControl::EnsureVisible(int nIndex) { return Counted(YIL_ENSUREVISIBLE, WPARAM(nIndex), 0); }
int YImageListControl::GetSelectCount() { return Counted(YIL_GETSELECTCOUNT, 0, 0); }
int YImageListControl::GetSelectedItems(_YILITEM *p) { return Counted(YIL_GETSELECTEDITEMS, 0, Arg(p)); }
int YImageListControl::GetBackColor(COLORREF *p) { return Status(YIL_GETBACKCOLOR, 0, Arg(p)); }
int YImageListControl::SetBackColor(COLORREF c) { return Status(YIL_SETBACKCOLOR, 0, LPARAM(c)); }
int YImageListControl::GetBorderColor(COLORREF *p) { return Status(YIL_GETBORDERCOLOR, 0, Arg(p)); }
int YImageListControl::SetBorderColor(COLORREF c) { return Status(YIL_SETBORDERCOLOR, 0, LPARAM(c)); }
int YImageListControl::SelectAll(UINT bSelect) { return Status(YIL_SELECTALL, WPARAM(bSelect), 0); }
int YImageListControl::GetScrollStyle() { return Status(YIL_GETSCROLLSTYLE, 0, 0); }
int YImageListControl::SetScrollStyle(int nStyle) { return Status(YIL_SETSCROLLSTYLE, WPARAM(nStyle), 0); }

int YImageListControl::EnableKeyboard(UINT bEnable) {
    const int answer = Counted(YIL_ENABLEKEYBOARD, WPARAM(bEnable), 0);
    return answer == kImageListNotCreated && !m_hWnd ? 0 : answer;
}

int YImageListControl::SetDisplayFlags(ULONG uFlags) { return NegativeRecorded(YIL_SETDISPLAYFLAGS, 0, LPARAM(uFlags)); }

int YImageListControl::SetSelectionBitmap(COLORREF crTransparent, YBitmapBase *pBitmap) {
    if (!pBitmap) return Recorded(YX_ERR_BITMAP);
    return NegativeRecorded(YIL_SETSELECTIONBITMAP, WPARAM(crTransparent), Arg(pBitmap->GetHandle()));
}
