// What the file and directory dialogs share over the platform's common
// file dialogs: the form chosen by the system's version, the font and the
// centring of the system dialog, bounded copies of paths.
#ifndef YX_DIALOGS_FILECOMMON_H
#define YX_DIALOGS_FILECOMMON_H

#include "family.h"

#include <string>

namespace yxdlg {

constexpr int kPathMax = 260;

// The system's major version (Explorer-style forms need 4 or more).
YXDLG_SHARED int MajorVersion();
// WM_SETFONT with the dialog font to every child of a window.
YXDLG_SHARED void FontToChildren(HWND hWnd);
// Centres a dialog over the owner (the desktop when the owner is no
// window); a negative left or top becomes 0.
YXDLG_SHARED void CentreOver(HWND hDlg, HWND hOwner);
// Copies at most size - 1 characters and terminates; false when the text
// did not fit whole.
YXDLG_SHARED bool CopyBounded(char *pszDst, size_t nSize, const char *pszSrc);
// The part after the last "/" or "\".
YXDLG_SHARED std::string LastPart(const std::string &path);
// The Explorer-style system dialog's current file path or folder (false
// when it does not fit in 260 characters).
YXDLG_SHARED bool SystemPath(HWND hChild, UINT uMsg, std::string *pPath);
// Shows or hides a control.
YXDLG_SHARED void ShowControl(HWND hDlg, int nId, bool bShow);
// Sets labels from the text table.
template <size_t N>
void SetTexts(HWND hDlg, const Label (&labels)[N]) {
    for (const Label &l : labels) SetDlgItemTextA(hDlg, l.nId, Text(l.nSlot));
}
// WM_HELP of a hook: the callback with the code and the control asked
// about; FALSE (not handled) without a callback.
YXDLG_SHARED INT_PTR HelpAbout(YxCOMMDLGHELPCB pfnHelp, int nCode, void *pUser, LPARAM lParam);
// A hook's record: the request's custom data, kept in the window's user
// slot with the request; null when the request carries none.
template <class R>
R *BindRecord(HWND hDlg, LPARAM lParam) {
    auto *ofn = reinterpret_cast<OPENFILENAMEA *>(lParam);
    auto *r = ofn ? reinterpret_cast<R *>(ofn->lCustData) : nullptr;
    if (!r) return nullptr;
    r->request = ofn;
    SetWindowLongPtrA(hDlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(r));
    return r;
}
// WM_INITDIALOG of an old-form hook with its started record: without one
// the dialog ends as Cancel (null); else the library's font and texts,
// centred over the owner, the Help button shown when there is a callback.
template <class R, size_t N>
R *StartOldForm(HWND hDlg, R *r, const Label (&texts)[N], int nHelp) {
    if (!r) {
        EndDialog(hDlg, IDCANCEL);
        return nullptr;
    }
    FontToChildren(hDlg);
    SetTexts(hDlg, texts);
    CentreOver(hDlg, r->request->hwndOwner);
    if (r->help) ShowControl(hDlg, nHelp, true);
    return r;
}
// The result of a common dialog that returned failure: -151 when it
// reports an error, -150 when the user cancelled.
YXDLG_SHARED int CommonDialogFailure();

} // namespace yxdlg

#endif
