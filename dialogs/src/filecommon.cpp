// Helpers of the file and directory dialogs.
#include "filecommon.h"

#include <cstring>

namespace yxdlg {

// Small window and path helpers that the dialog hooks call while they set up and read a common
// dialog. They keep no state between calls: the window helpers act on the handles passed in, and
// the path helpers report a name that does not fit through their result. CommonDialogFailure turns
// a failed system dialog into the library's own codes.
int MajorVersion() { return static_cast<int>(GetVersion() & 0xFF); }

void FontToChildren(HWND hWnd) {
    EnumChildWindows(
        hWnd,
        [](HWND c, LPARAM f) -> BOOL {
            SendMessageA(c, WM_SETFONT, static_cast<WPARAM>(f), TRUE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(DialogFont()));
}

void CentreOver(HWND hDlg, HWND hOwner) {
    RECT o{}, d{};
    if (!hOwner || !IsWindow(hOwner) || !GetWindowRect(hOwner, &o))
        o = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWindowRect(hDlg, &d);
    int x = o.left + (o.right - o.left) / 2 - (d.right - d.left) / 2;
    int y = o.top + (o.bottom - o.top) / 2 - (d.bottom - d.top) / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    SetWindowPos(hDlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

bool CopyBounded(char *pszDst, size_t nSize, const char *pszSrc) {
    if (!pszDst || nSize == 0) return false;
    if (!pszSrc) pszSrc = "";
    const size_t n = strlen(pszSrc);
    // One byte stays reserved for the terminator: "abcdef" into 4 bytes gives n = 6 and k = 3, so
    // "abc" is stored and the result is false. A null source counts as an empty text and fits.
    const size_t k = n < nSize ? n : nSize - 1;
    memcpy(pszDst, pszSrc, k);
    pszDst[k] = 0;
    return k == n;
}

std::string LastPart(const std::string &path) {
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool SystemPath(HWND hChild, UINT uMsg, std::string *pPath) {
    char buf[kPathMax] = "";
    const LRESULT n = SendMessageA(GetParent(hChild), uMsg, sizeof buf, reinterpret_cast<LPARAM>(buf));
    // The message answers with the length needed, terminator included, so 260 still fits; a larger
    // answer means buf does not hold the whole path.
    if (n <= 0 || n > kPathMax) return false;
    *pPath = buf;
    return true;
}

void ShowControl(HWND hDlg, int nId, bool bShow) { ShowWindow(GetDlgItem(hDlg, nId), bShow ? SW_SHOW : SW_HIDE); }

INT_PTR HelpAbout(YxCOMMDLGHELPCB pfnHelp, int nCode, void *pUser, LPARAM lParam) {
    if (!pfnHelp) return FALSE;
    const auto *hi = reinterpret_cast<const HELPINFO *>(lParam);
    pfnHelp(nCode, hi ? hi->iCtrlId : -1, pUser);
    return TRUE;
}

int CommonDialogFailure() { return CommDlgExtendedError() ? YX_ERR_DLG_CREATE : YX_ERR_DLG_CANCELLED; }

} // namespace yxdlg
