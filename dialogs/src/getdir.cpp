// The directory dialog: the system's file-open dialog with a hook and a
// template of ours that turn it into a folder chooser.
#include "filecommon.h"
#include "export_guard.h"

#include <cstring>
#include <string>

namespace yxdlg {
namespace {

constexpr int kSelectedText = 21102, kHelpOld = 21103, kSelectedLabel = 21104, kDirsLabel = 21105,
              kTypesLabel = 21106, kDrivesLabel = 21107;
constexpr int kFolder = 1088, kTypeLabel = 1089, kNameLabel = 1090, kLookIn = 1091, kTypes = 1136, kName = 1152,
              kSysHelp = 1038;

// Carries one request from Y_DlgGetDirectory to the hook. It lives on that function's stack and
// travels in lCustData, which holds because GetOpenFileNameA returns only after the dialog has
// closed. buffer is the caller's own memory, written by the hooks while the dialog is open.
struct DirRecord {
    char *buffer = nullptr;
    int size = 0;
    uint32_t flags = 0;
    YxCOMMDLGHELPCB help = nullptr;
    OPENFILENAMEA *request = nullptr;
    void *user = nullptr;
};

const Label kOldTexts[] = {{kSelectedLabel, 176}, {kDirsLabel, 177}, {kTypesLabel, 179}, {kDrivesLabel, 181},
                           {IDOK, 182},           {IDCANCEL, 1},     {kHelpOld, 2}};
const Label kSystemTexts[] = {{kLookIn, 178}, {kTypeLabel, 180}, {IDOK, 182}, {IDCANCEL, 1}, {kSysHelp, 2}};

// Null for messages that come before WM_INITDIALOG has bound the record; the hooks then return
// FALSE and leave the message to the system.
DirRecord *Of(HWND h) { return reinterpret_cast<DirRecord *>(GetWindowLongPtrA(h, GWLP_USERDATA)); }

void HelpCall(const DirRecord &r, int code, int control) {
    if (r.help) r.help(code, control, r.user);
}

INT_PTR WmHelp(const DirRecord *r, LPARAM l) { return HelpAbout(r->help, DLG_HELP_GETDIR95, r->user, l); }

UINT_PTR CALLBACK OldHook(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        DirRecord *r = BindRecord<DirRecord>(h, l);
        if (!r) {
            EndDialog(h, 3);
            return TRUE;
        }
        FontToChildren(h);
        CentreOver(h, r->request->hwndOwner);
        if (r->help) ShowWindow(GetDlgItem(h, kHelpOld), SW_SHOW);
        SetTexts(h, kOldTexts);
        return TRUE;
    }
    DirRecord *r = Of(h);
    if (!r) return FALSE;
    if (m == WM_HELP) return static_cast<UINT_PTR>(WmHelp(r, l));
    if (m != WM_COMMAND) return FALSE;
    switch (LOWORD(w)) {
    case IDOK: {
        // the folder the dialog shows, not the process's current directory
        char folder[kPathMax] = "";
        GetDlgItemTextA(h, kFolder, folder, sizeof folder);
        CopyBounded(r->buffer, static_cast<size_t>(r->size), folder);
        // With no folder to report the dialog stays open; TRUE keeps the system's own OK handling
        // from running in either case.
        if (r->buffer[0]) EndDialog(h, IDOK);
        return TRUE;
    }
    case IDCANCEL: EndDialog(h, IDCANCEL); return TRUE;
    case kHelpOld: HelpCall(*r, DLG_HELP_GETDIR, -1); return TRUE;
    default: return FALSE;
    }
}

// The folder into the caller's buffer and under "Selected:"; the dummy name
// lets the system dialog accept OK without a file.
void TakeFolder(HWND h, DirRecord &r) {
    std::string folder;
    // If the system gives no path, the buffer and the text shown keep the last folder.
    if (!SystemPath(h, CDM_GETFOLDERPATH, &folder)) return;
    CopyBounded(r.buffer, static_cast<size_t>(r.size), folder.c_str());
    // Shows the buffer and not the full path, so the user sees what the caller gets within the
    // size it gave.
    SetDlgItemTextA(h, kSelectedText, r.buffer);
    if (r.buffer[0]) SendMessageA(GetParent(h), CDM_SETCONTROLTEXT, kName, reinterpret_cast<LPARAM>("xx"));
}

void InitDone(HWND h, DirRecord &r) {
    // In the Explorer style h is only the child made from our template; the system's controls
    // belong to its parent.
    HWND sys = GetParent(h);
    FontToChildren(h);
    FontToChildren(sys);
    SetDlgItemTextA(h, kSelectedLabel, Text(176));
    SetTexts(sys, kSystemTexts);
    RECT name{}, types{};
    GetWindowRect(GetDlgItem(sys, kName), &name);
    GetWindowRect(GetDlgItem(sys, kTypes), &types);
    ShowWindow(GetDlgItem(sys, kName), SW_HIDE);
    ShowWindow(GetDlgItem(sys, kNameLabel), SW_HIDE);
    // Both rectangles are in screen coordinates, so only their difference is used: with the name
    // box at 300 and the types box at 326, the types row moves up 26 pixels into the hidden name
    // row.
    const int up = types.top - name.top;
    MoveControl(sys, kTypes, 0, -up);
    MoveControl(sys, kTypeLabel, 0, -up);
    CentreOver(sys, r.request ? r.request->hwndOwner : nullptr);
}

UINT_PTR CALLBACK ExplorerHook(HWND h, UINT m, WPARAM w, LPARAM l) {
    (void)w;
    if (m == WM_INITDIALOG) {
        DirRecord *r = BindRecord<DirRecord>(h, l);
        if (!r) return FALSE;
        FontToChildren(h);
        return TRUE;
    }
    DirRecord *r = Of(h);
    if (!r) return FALSE;
    if (m == WM_HELP) return static_cast<UINT_PTR>(WmHelp(r, l));
    if (m != WM_NOTIFY) return FALSE;
    switch (reinterpret_cast<const NMHDR *>(l)->code) {
    case CDN_INITDONE: InitDone(h, *r); break;
    case CDN_SELCHANGE:
    case CDN_FOLDERCHANGE:
    case CDN_FILEOK: TakeFolder(h, *r); break;
    case CDN_HELP: HelpCall(*r, DLG_HELP_GETDIR95, -1); break;
    default: break;
    }
    // Zero also answers CDN_FILEOK, letting the dialog close once TakeFolder has stored the folder
    // a last time.
    return FALSE;
}

} // namespace
} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgGetDirectory(HWND hWndOwner, char *pszDirectory, int32_t nBufferSize, const char *pszFilter,
                             uint32_t *puFilterIndex, const char *pszTitle, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp,
                             void *pUserData) try {
    if (!pszDirectory || nBufferSize <= 0 || !puFilterIndex) return YX_ERR_PARAMETER;
    // Before version 4 the Explorer style is taken off, so the old hook and template are used.
    if (MajorVersion() < 4) uFlags &= ~DLG_GD_95STYLE;
    EnsureTemplates();
    DirRecord rec;
    rec.buffer = pszDirectory;
    rec.size = nBufferSize;
    rec.flags = uFlags;
    rec.help = pfnHelp;
    rec.user = pUserData;
    // the caller's buffer need not be terminated within its size
    const std::string initial(pszDirectory, strnlen(pszDirectory, static_cast<size_t>(nBufferSize)));
    // Only satisfies the interface: the chosen folder reaches the caller through the hook and
    // rec.buffer, and name is not read back.
    char name[kPathMax] = "";
    const bool explorer = (uFlags & DLG_GD_95STYLE) != 0;
    OPENFILENAMEA ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.hwndOwner = hWndOwner;
    ofn.hInstance = Module();
    ofn.lpstrFilter = pszFilter;
    ofn.nFilterIndex = *puFilterIndex;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    // A copy, so the hook may overwrite the caller's buffer while the dialog is still open without
    // disturbing the starting folder.
    ofn.lpstrInitialDir = initial.c_str();
    ofn.lpstrTitle = pszTitle;
    ofn.lCustData = reinterpret_cast<LPARAM>(&rec);
    ofn.lpfnHook = reinterpret_cast<LPCCHOOKPROC>(explorer ? &ExplorerHook : &OldHook);
    ofn.lpTemplateName = MAKEINTRESOURCEA(explorer ? 21100 : 21101);
    // OFN_NOVALIDATE lets the dummy name pass, and OFN_NOCHANGEDIR asks that browsing not change
    // the process's current directory.
    ofn.Flags = OFN_NOVALIDATE | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                (explorer ? OFN_EXPLORER : 0) | (pfnHelp ? OFN_SHOWHELP : 0);
    BOOL ok;
    {
        CallGuard guard(nullptr);
        ok = GetOpenFileNameA(&ofn);
    }
    // The Explorer hook writes the buffer at each folder change, so after a cancel it can hold a
    // folder the user merely visited.
    if (!ok) return CommonDialogFailure();
    *puFilterIndex = ofn.nFilterIndex;
    return YX_OK;
} YX_CATCH(-1)
