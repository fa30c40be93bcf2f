// Message boxes, beeps and debug text, answered by the test script and
// logged; the common colour, font and file dialogs, answered by the test hook.
#include "controls.h"
#include "../present/present.h"

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace yx::plat {
namespace {

// The state every function below shares. mu guards all the other members, and it isn't recursive:
// no code may show a box, log an entry or call the hook while holding it. answers is used from the
// front, one per message box; hook and hookCtx belong together and are read and written as a pair.
struct UserLog {
    std::mutex mu;
    std::vector<YxTestUserLogEntry> entries;
    std::deque<int> answers;
    YxTestCommonDialogHook hook = nullptr;
    void *hookCtx = nullptr;
};
// Allocated once and never freed, so text or beeps logged by static destructors at exit still find
// a live mutex and log.
UserLog &Log() {
    static auto *l = new UserLog;
    return *l;
}

// Cuts src to fit and terminates dst in each case; a null src gives an empty string. size must be
// at least 1, as size - 1 would wrap for 0.
void Copy(char *dst, size_t size, LPCSTR src) {
    if (!src) src = "";
    const size_t n = std::min(strlen(src), size - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
}

// The ids stand in button order, because ShowMessageBox uses the default-button number as an index
// here. The list is never empty: a type not named gets OK alone.
std::vector<int> Buttons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

// Per thread, so a dialog on one thread doesn't disturb the error another is about to read. Each
// dialog resets it to 0 first; FALSE with 0 left here therefore reads as cancelled, not failed.
thread_local DWORD t_commDlgError = 0;

// With dir set only a directory counts; otherwise anything stat can reach does. stat follows
// symbolic links, so a dangling one doesn't exist.
bool Exists(const std::string &p, bool dir) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) return false;
    return dir ? S_ISDIR(st.st_mode) : true;
}

// "/tmp/a.txt" gives "/tmp", "/a.txt" gives "/", and a bare "a.txt" gives ".", so the result can
// always be passed to Exists.
std::string Folder(const std::string &p) {
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
}

// On a display without a test hook a person answers the colour and font
// dialogs.
bool PersonAnswers() {
    // Once a hook is set it answers even on a display.
    if (!Presenting()) return false;
    UserLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    return l.hook == nullptr;
}

// Returns false when there is no hook, which callers treat as a cancel. The function and its
// context are copied under the lock but called after it is released, so the hook may itself log,
// show a message box or replace the hook without deadlock.
bool AskHook(int kind, void *st, char *path, int size) {
    YxTestCommonDialogHook fn;
    void *ctx;
    {
        UserLog &l = Log();
        std::lock_guard<std::mutex> lock(l.mu);
        fn = l.hook, ctx = l.hookCtx;
    }
    PaintAll();
    return fn && fn(kind, st, path, size, ctx);
}

// The file dialogs: the path asked of the hook until it is acceptable.
BOOL FileDialog(OPENFILENAMEA *ofn, bool save) {
    t_commDlgError = 0;
    // The shorter version 400 structure is accepted too, so nothing below may touch the fields
    // that come after its end.
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A)) {
        t_commDlgError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        t_commDlgError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // These dialogs leave here: the retries, default extension and existence checks below don't
    // apply to them.
    if (ofn->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE)) {
        DWORD err = 0;
        const BOOL ok = HookedFileDialog(ofn, save, &err);
        t_commDlgError = err;
        return ok;
    }
    const char *title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
    // The limit stops a hook that keeps giving an unacceptable path. After the 16th try the result
    // is FALSE with error 0, the same as a cancel.
    for (int tries = 0; tries < 16; ++tries) {
        char path[4096];
        // Filled again on each try, since the hook wrote over it; the caller's buffer keeps its
        // first suggestion until a path is accepted or proves too long.
        Copy(path, sizeof path, ofn->lpstrFile[0] ? ofn->lpstrFile : "");
        if (!AskHook(save ? YX_COMMDLG_SAVE : YX_COMMDLG_OPEN, ofn, path, static_cast<int>(sizeof path)))
            return FALSE;
        path[sizeof path - 1] = 0;
        std::string p = path;
        if (p.empty()) continue;
        const size_t nameAt = p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1;
        // Only the name part is searched for a dot: "/a.b/c" with "txt" becomes "/a.b/c.txt". This
        // comes before the checks so that they test the final name.
        if (ofn->lpstrDefExt && *ofn->lpstrDefExt && p.find('.', nameAt) == std::string::npos)
            p += std::string(".") + ofn->lpstrDefExt;
        if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !Exists(Folder(p), true)) {
            // This box goes through the same log and answer queue as any other, so a refused path
            // adds an entry and uses up a queued answer if there is one.
            MessageBoxA(ofn->hwndOwner, (p + "\nThe path does not exist.").c_str(), title, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(p, false)) {
            MessageBoxA(ofn->hwndOwner, (p + "\nFile not found.").c_str(), title, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        // Without a display or a queued answer the box gives its default, the first button, which
        // is Yes: the file is then accepted for replacement.
        if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(p, false) &&
            MessageBoxA(ofn->hwndOwner, (p + " already exists.\nDo you want to replace it?").c_str(), title,
                        MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            continue;
        // The terminator counts: "/tmp/a.txt" has 10 characters and needs 11.
        if (p.size() + 1 > ofn->nMaxFile) {
            // the size needed, in the buffer's first word, as callers expect
            if (ofn->nMaxFile >= 2) {
                const WORD need = static_cast<WORD>(std::min<size_t>(p.size() + 1, 0xFFFF));
                memcpy(ofn->lpstrFile, &need, sizeof need);
            }
            t_commDlgError = FNERR_BUFFERTOOSMALL;
            return FALSE;
        }
        memcpy(ofn->lpstrFile, p.c_str(), p.size() + 1);
        // Both offsets count from the start of the path. "/tmp/a.txt" gives 5 for the name and 7
        // for the extension; a dot in a folder name doesn't count, and no extension gives 0.
        ofn->nFileOffset = static_cast<WORD>(nameAt);
        const size_t dot = p.rfind('.');
        ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= nameAt ? dot + 1 : 0);
        if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
            Copy(ofn->lpstrFileTitle, ofn->nMaxFileTitle, p.c_str() + nameAt);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// Takes the log's lock itself, so the caller must not hold it.
void LogBeep(UINT type) {
    YxTestUserLogEntry e{};
    e.nKind = YX_USERLOG_BEEP;
    e.uType = type;
    UserLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    l.entries.push_back(e);
}

} // namespace yx::plat

using namespace yx::plat;

namespace yx::plat {
namespace {

int ShowMessageBox(YxTestUserLogEntry e, LPCSTR pszText, LPCSTR pszCaption);

} // namespace
} // namespace yx::plat

YXPLAT_API int MessageBoxA(HWND hWnd, LPCSTR pszText, LPCSTR pszCaption, UINT uType) {
    YxTestUserLogEntry e{};
    e.hOwner = hWnd;
    e.uType = uType;
    return ShowMessageBox(e, pszText, pszCaption);
}

YXPLAT_API int MessageBoxIndirectA(const MSGBOXPARAMSA *pParams) {
    if (!pParams || pParams->cbSize < sizeof *pParams) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    YxTestUserLogEntry e{};
    e.hOwner = pParams->hwndOwner;
    e.uType = pParams->dwStyle;
    e.hInstance = pParams->hInstance;
    // Only a numeric resource id is recorded; an icon given by name leaves uIcon 0.
    if (IS_INTRESOURCE(pParams->lpszIcon)) e.uIcon = reinterpret_cast<UINT_PTR>(pParams->lpszIcon);
    e.dwLanguageId = pParams->dwLanguageId;
    return ShowMessageBox(e, pParams->lpszText, pParams->lpszCaption);
}

namespace yx::plat {
namespace {

// The callers fill in the owner, style and similar fields of e; the kind, answer and texts are
// added here, and the entry is logged once the box is answered.
int ShowMessageBox(YxTestUserLogEntry e, LPCSTR pszText, LPCSTR pszCaption) {
    const UINT uType = e.uType;
    const std::vector<int> buttons = Buttons(uType);
    // Bits 8 and 9 hold the default button counted from 0. MB_YESNO with MB_DEFBUTTON3 gives 2,
    // which is limited to 1, so No.
    const size_t def = std::min<size_t>((uType >> 8) & 3, buttons.size() - 1);
    int answer = buttons[def];
    PaintAll();
    UserLog &l = Log();
    bool asked = false;
    if (Presenting()) {
        // on a display a person answers, unless a test queued the answer
        bool queued;
        {
            std::lock_guard<std::mutex> lock(l.mu);
            queued = !l.answers.empty();
        }
        // Called with the lock released: a person may take long, and windows still running
        // meanwhile may log.
        if (!queued) {
            answer = PresentMessageBox(e.hOwner, pszText, pszCaption, uType, buttons.data(), static_cast<int>(buttons.size()),
                                       static_cast<int>(def));
            asked = true;
        }
    }
    std::lock_guard<std::mutex> lock(l.mu);
    // Looked at again because the lock was released in between. If the queue has been emptied
    // since, the default answer stands.
    if (!asked && !l.answers.empty()) {
        const int a = l.answers.front();
        l.answers.pop_front();
        // an answer the box has no button for is not given; the default is
        for (int b : buttons)
            if (b == a) answer = a;
    }
    e.nKind = YX_USERLOG_MESSAGEBOX;
    e.nAnswer = answer;
    Copy(e.szText, sizeof e.szText, pszText);
    Copy(e.szCaption, sizeof e.szCaption, pszCaption ? pszCaption : "Error");
    l.entries.push_back(e);
    return answer;
}

} // namespace
} // namespace yx::plat

YXPLAT_API BOOL MessageBeep(UINT uType) {
    LogBeep(uType);
    return TRUE;
}

YXPLAT_API BOOL WinHelpA(HWND, LPCSTR pszHelp, UINT uCommand, ULONG_PTR) {
    YxTestUserLogEntry e{};
    e.nKind = YX_USERLOG_HELP;
    e.uType = uCommand;
    Copy(e.szText, sizeof e.szText, pszHelp);
    UserLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    l.entries.push_back(e);
    return TRUE;
}

YXPLAT_API void OutputDebugStringA(LPCSTR pszOutputString) {
    YxTestUserLogEntry e{};
    e.nKind = YX_USERLOG_DEBUGTEXT;
    Copy(e.szText, sizeof e.szText, pszOutputString);
    UserLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    l.entries.push_back(e);
}

YXPLAT_API BOOL ChooseColorA(CHOOSECOLORA *pChooseColor) {
    t_commDlgError = 0;
    if (!pChooseColor || pChooseColor->lStructSize != sizeof(CHOOSECOLORA)) {
        t_commDlgError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (PersonAnswers()) return PresentChooseColor(pChooseColor) ? TRUE : FALSE;
    return AskHook(YX_COMMDLG_COLOR, pChooseColor, nullptr, 0) ? TRUE : FALSE;
}

YXPLAT_API BOOL ChooseFontA(CHOOSEFONTA *pChooseFont) {
    t_commDlgError = 0;
    if (!pChooseFont || pChooseFont->lStructSize != sizeof(CHOOSEFONTA)) {
        t_commDlgError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!pChooseFont->lpLogFont) {
        t_commDlgError = 0x0002; // CDERR_INITIALIZATION
        return FALSE;
    }
    if (PersonAnswers()) return PresentChooseFont(pChooseFont) ? TRUE : FALSE;
    return AskHook(YX_COMMDLG_FONT, pChooseFont, nullptr, 0) ? TRUE : FALSE;
}

YXPLAT_API BOOL GetOpenFileNameA(OPENFILENAMEA *pOpenFileName) { return FileDialog(pOpenFileName, false); }
YXPLAT_API BOOL GetSaveFileNameA(OPENFILENAMEA *pOpenFileName) { return FileDialog(pOpenFileName, true); }
YXPLAT_API DWORD CommDlgExtendedError(void) { return t_commDlgError; }

YXPLAT_API BOOL PrintDlgA(PRINTDLGA *pPrintDlg) {
    t_commDlgError = 0;
    if (!pPrintDlg || pPrintDlg->lStructSize != sizeof(PRINTDLGA)) {
        t_commDlgError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    char name[260] = {};
    // PD_RETURNDEFAULT skips the hook and goes straight to the default printer, as does a hook
    // that accepts but leaves the name empty.
    if (!(pPrintDlg->Flags & PD_RETURNDEFAULT)) {
        if (!pPrintDlg->nCopies) pPrintDlg->nCopies = 1;
        if (!AskHook(YX_COMMDLG_PRINT, pPrintDlg, name, static_cast<int>(sizeof name))) return FALSE;
        name[sizeof name - 1] = 0;
    }
    if (!name[0]) {
        // "device,driver,port"
        GetProfileStringA("windows", "device", "", name, sizeof name);
        // Keeps the device alone: "Laser,drv,port" becomes "Laser".
        if (char *comma = strchr(name, ',')) *comma = 0;
        if (!name[0]) {
            t_commDlgError = PDERR_NODEFAULTPRN;
            return FALSE;
        }
    }
    if (!pPrintDlg->nCopies) pPrintDlg->nCopies = 1;
    // Cleared first, so the caller sees a DC only if it asked for one and it could be created.
    pPrintDlg->hDC = nullptr;
    if (pPrintDlg->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        pPrintDlg->hDC = CreateDCA(nullptr, name, nullptr, nullptr);
        if (!pPrintDlg->hDC) {
            t_commDlgError = PDERR_PRINTERNOTFOUND;
            return FALSE;
        }
    }
    return TRUE;
}

// Answers are used in the order queued. On a display, one waiting here also keeps the next box
// from being shown to a person.
YXPLAT_API void YxTestQueueMessageBoxAnswer(int nAnswer) {
    UserLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    l.answers.push_back(nAnswer);
}

YXPLAT_API int YxTestUserLogCount(void) {
    UserLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    return static_cast<int>(l.entries.size());
}

// Copies the entry out under the lock, so it stays valid after a clear. An index that went out of
// range since the count was read gives FALSE.
YXPLAT_API BOOL YxTestUserLogGet(int nIndex, YxTestUserLogEntry *pEntry) {
    UserLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    if (!pEntry || nIndex < 0 || static_cast<size_t>(nIndex) >= l.entries.size()) return FALSE;
    *pEntry = l.entries[static_cast<size_t>(nIndex)];
    return TRUE;
}

// Drops unused answers too, so they don't reach later boxes; the dialog hook stays set.
YXPLAT_API void YxTestUserLogClear(void) {
    UserLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    l.entries.clear();
    l.answers.clear();
}

// pContext must outlive any hook call already running, since AskHook works on its own copy after
// releasing the lock.
YXPLAT_API void YxTestSetCommonDialogHook(YxTestCommonDialogHook pfnHook, void *pContext) {
    UserLog &l = Log();
    std::lock_guard<std::mutex> lock(l.mu);
    l.hook = pfnHook, l.hookCtx = pContext;
}
