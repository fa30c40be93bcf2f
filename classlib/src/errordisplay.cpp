// The error display: message boxes of one code or text, and the error list
// dialog, with the class library's own resources (the dialog template, its
// icons and cursors) registered while the library is loaded.
#include "base_internal.h"

#include <cstring>

namespace yx::classlib {

HINSTANCE ClassLibraryInstance() {
    static HINSTANCE self = YxModuleFromAddress(reinterpret_cast<const void *>(&ClassLibraryInstance));
    return self;
}

} // namespace yx::classlib

using namespace yx::classlib;

namespace {

constexpr int kListBox = 1003;
constexpr int kClear = 1005;
constexpr int kErrorIcon = 133;

const YxDialogItem kErrorListItems[] = {
    {WS_VISIBLE | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 5, 5, 210, 95, kListBox, "LISTBOX", nullptr, nullptr},
    {WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 57, 105, 50, 14, kClear, "BUTTON", "Clear", nullptr},
    {WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0, 113, 105, 50, 14, IDCANCEL, "BUTTON", "Cancel", nullptr},
};
const YxDialogTemplate kErrorList = {
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 222, 122, "Yorl Error List", 8, 400,
    "MS Sans Serif", 3, kErrorListItems};

// A 32 x 32 picture: colour rows drawn by fill, and the AND mask of its
// transparent pixels (bit set: transparent).
struct Picture {
    uint32_t bgra[32 * 32];
    uint8_t mask[32 * 4];
};

// The error icon: a red disc with a white bar across it.
Picture ErrorPicture() {
    Picture p{};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int dx = 2 * x - 31, dy = 2 * y - 31;
            const bool in = dx * dx + dy * dy <= 30 * 30;
            const bool bar = y >= 13 && y <= 18 && x >= 7 && x <= 24;
            p.bgra[y * 32 + x] = !in ? 0 : bar ? 0xFFFFFFu : 0x0000D0u;
            if (!in) p.mask[y * 4 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    return p;
}

// The other two icons of the classes' windows: a framed picture, in blue
// for 102 and green for 103.
Picture FramePicture(uint32_t colour) {
    Picture p{};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool frame = x < 2 || y < 2 || x > 29 || y > 29;
            p.bgra[y * 32 + x] = frame ? 0x202020u : colour;
        }
    return p;
}

bool RegisterIcon(HINSTANCE self, int id, const Picture &p) {
    HBITMAP colour = CreateBitmap(32, 32, 1, 32, p.bgra);
    // the mask as a device bitmap: rows padded to 16 bits
    uint8_t rows[32 * 4];
    memcpy(rows, p.mask, sizeof rows);
    HBITMAP mask = CreateBitmap(32, 32, 1, 1, rows);
    bool ok = false;
    if (colour && mask) {
        ICONINFO ii{TRUE, 0, 0, mask, colour};
        ok = YxRegisterIconResource(self, MAKEINTRESOURCEA(id), &ii) != 0;
    }
    if (colour) DeleteObject(reinterpret_cast<HGDIOBJ>(colour));
    if (mask) DeleteObject(reinterpret_cast<HGDIOBJ>(mask));
    return ok;
}

// Cursors of the classes' windows: 101 a cross, 502 and 503 an open and a
// closed hand (a square and a filled square here), hot spot in the middle;
// the vector window's select (105, a cross) and rotate tools (113 about X
// and Y, 108 about Z: a square and a filled square).
void RegisterCursor(HINSTANCE self, int id, int kind) {
    uint8_t andPlane[128], xorPlane[128];
    memset(andPlane, 0xFF, sizeof andPlane);
    memset(xorPlane, 0, sizeof xorPlane);
    auto set = [&](int x, int y) {
        andPlane[y * 4 + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool cross = (x == 15 || y == 15) && x > 4 && x < 27 && y > 4 && y < 27;
            const bool square = x >= 8 && x <= 23 && y >= 8 && y <= 23;
            const bool edge = square && (x == 8 || x == 23 || y == 8 || y == 23);
            if (kind == 0 ? cross : kind == 1 ? edge : square) set(x, y);
        }
    YxRegisterCursorResource(self, MAKEINTRESOURCEA(id), 15, 15, 32, 32, andPlane, xorPlane);
}

__attribute__((constructor)) void RegisterResources() {
    HINSTANCE self = ClassLibraryInstance();
    if (!self) return;
    YxRegisterDialogTemplate(self, "ALLERROR_DLG", &kErrorList);
    RegisterIcon(self, kErrorIcon, ErrorPicture());
    RegisterIcon(self, 102, FramePicture(0xC08040u));
    RegisterIcon(self, 103, FramePicture(0x40A040u));
    RegisterCursor(self, 101, 0);
    RegisterCursor(self, 502, 1);
    RegisterCursor(self, 503, 2);
    RegisterCursor(self, 105, 0);
    RegisterCursor(self, 113, 1);
    RegisterCursor(self, 108, 2);
}

__attribute__((destructor)) void UnregisterResources() {
    if (HINSTANCE self = ClassLibraryInstance()) YxUnregisterModuleResources(self);
}

bool HasList() {
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    return YBase::m_pnErrorList != nullptr;
}

} // namespace

int YBase::DisplayError(HWND hWndOwner, const char *pszText) {
    if (!pszText || !HasList()) return 0;
    MSGBOXPARAMSA p{};
    p.cbSize = sizeof p;
    p.hwndOwner = hWndOwner;
    p.hInstance = ClassLibraryInstance();
    p.lpszText = pszText;
    p.lpszCaption = "YORL ERROR";
    p.dwStyle = MB_OK | MB_USERICON | (hWndOwner ? 0 : MB_TASKMODAL);
    p.lpszIcon = MAKEINTRESOURCEA(kErrorIcon);
    p.dwLanguageId = 9; // English
    return MessageBoxIndirectA(&p);
}

int YBase::DisplayError(HWND hWndOwner, int nCode) { return DisplayError(hWndOwner, GetErrorString(nCode)); }

int YBase::DisplayErrorFromList(HWND hWndOwner, UINT n) {
    if (!HasList()) return 0;
    return DisplayError(hWndOwner, GetErrorString(GetErrorFromList(n)));
}

INT_PTR YBase::DisplayErrorList(HWND hWndOwner, UINT uNewestFirst) {
    if (!HasList()) return 0;
    return DialogBoxParamA(ClassLibraryInstance(), "ALLERROR_DLG", hWndOwner, DisplayAllErrorDlgProc,
                           static_cast<LPARAM>(uNewestFirst));
}

INT_PTR CALLBACK YBase::DisplayAllErrorDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        const UINT n = GetErrorsNumber();
        for (UINT i = 0; i < n; ++i) {
            const int code = GetErrorFromList(lParam ? i : n - 1 - i);
            SendDlgItemMessageA(hDlg, kListBox, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(GetErrorString(code)));
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        if (LOWORD(wParam) == kClear) {
            ClearErrorList();
            EndDialog(hDlg, 1);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
