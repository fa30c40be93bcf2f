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
// The result of a common dialog that returned failure: -151 when it
// reports an error, -150 when the user cancelled.
YXDLG_SHARED int CommonDialogFailure();

} // namespace yxdlg

#endif
