// The file dialogs of requests that carry a hook or a template: a dialog of
// our own over the real file system. The old form is the caller's template
// (or ours) with the hook seeing every message first; the Explorer form is
// our dialog with the caller's template as its child and the hook as the
// child's procedure, told of what happens through WM_NOTIFY.
#include "controls.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yx::plat {
namespace {

// Runs a modal open or save dialog and writes the user's choice into the caller's OPENFILENAMEA.
// HookedFileDialog builds one FileDlg on its stack and passes its address as the dialog's init
// parameter; the dialog procedure hangs it on the window as a property, where later messages find
// it. Commands then lead to Enter for a new folder, ChangeType for a new filter, or Ok to finish,
// and Fill rebuilds the lists from the folder and filter held in the state. Ok fills the caller's
// structure before it ends the dialog, and a failure it meets travels back in the state's error
// field, because the dialog's return value alone would look like a cancel.
constexpr int kFolderText = 1088, kTypeLabel = 1089, kNameLabel = 1090, kDriveLabel = 1091, kDirLabel = 1092,
              kPlaceholder = 1119, kFiles = 1120, kDirs = 1121, kTypes = 1136, kDrives = 1137, kName = 1152,
              kHelp = 1038;
// The window property's key; setting, reading and removing the state must all use this same name.
constexpr const char *kProp = "YxFileDialog";

// State of one running dialog. It lives on HookedFileDialog's stack for the length of the modal
// call, so nothing may hold on to it afterwards; the caller's structure is borrowed, not copied.
struct FileDlg {
    OPENFILENAMEA *ofn = nullptr;
    bool save = false, explorer = false;
    LPOFNHOOKPROC hook = nullptr;
    // Kept in the form Normal returns: absolute, with no trailing slash except for the root. Join
    // and Components rely on that.
    std::string folder;
    std::vector<std::pair<std::string, std::string>> filters; // description, patterns
    // Zero-based index into filters, while nFilterIndex in the caller's structure counts from 1.
    // List indexes with it unchecked, so it must stay in range whenever filters is not empty.
    int type = 0;
    // The child stays null in the old form, and in the Explorer form until MakeChild has created
    // it; Notify does nothing while it is null.
    HWND dlg = nullptr, child = nullptr;
    std::string defExt;
    // Tells an extension set to empty through CDM_SETDEFEXT from one that was never set, where
    // lpstrDefExt still counts.
    bool defExtSet = false;
    DWORD error = 0;
};

// Gives null for messages that come before WM_INITDIALOG has set the property or after
// WM_NCDESTROY has removed it, so both dialog procedures test the result.
FileDlg *StateOf(HWND h) { return static_cast<FileDlg *>(GetPropA(h, kProp)); }

// Follows symbolic links, so a link to a folder counts as a folder; a failing stat counts as no
// folder.
bool IsDir(const std::string &p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool Exists(const std::string &p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0;
}

// An absolute folder without a trailing slash ("/" for the root).
std::string Normal(const std::string &p) {
    // Works on the text alone and resolves no links: "/a/b/../c" collects a and b, drops b at the
    // "..", and yields "/a/c". A relative or empty path is first put behind the working directory.
    std::string s = p;
    if (s.empty() || s[0] != '/') {
        char cwd[4096] = "";
        if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
        s = std::string(cwd) + "/" + s;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find('/', i);
        if (j == std::string::npos) j = s.size();
        const std::string c = s.substr(i, j - i);
        if (c == "..") {
            // A ".." at the root has nothing to drop and is ignored, so "/../x" becomes "/x".
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto &c : parts) out += "/" + c;
    return out.empty() ? "/" : out;
}

// An absolute name replaces the folder altogether, which lets a full path be typed into the name
// field. The root is handled apart so that "/" and "x" give "/x" and not "//x".
std::string Join(const std::string &folder, const std::string &name) {
    if (!name.empty() && name[0] == '/') return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Splits a normalised folder so that index 0 is the root: "/usr/lib" gives "/", "usr", "lib", and
// "/" gives just "/". Fill stores these indices as item data, and Command turns them back into a
// path.
std::vector<std::string> Components(const std::string &folder) {
    std::vector<std::string> v{"/"};
    size_t i = 1;
    while (i < folder.size()) {
        size_t j = folder.find('/', i);
        if (j == std::string::npos) j = folder.size();
        v.push_back(folder.substr(i, j - i));
        i = j + 1;
    }
    return v;
}

// Tries the patterns between semicolons in turn, ignoring case, so "*.c;*.h" accepts "MAIN.C". An
// empty pattern is skipped, which means an empty list matches nothing.
bool Matches(const std::string &patterns, const std::string &name) {
    size_t i = 0;
    while (i <= patterns.size()) {
        size_t j = patterns.find(';', i);
        if (j == std::string::npos) j = patterns.size();
        std::string p = patterns.substr(i, j - i);
        // To fnmatch "*.*" demands a dot, which would hide names such as "Makefile"; here it has
        // to mean every file.
        if (p == "*.*") p = "*";
        if (!p.empty() && fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
        i = j + 1;
    }
    return false;
}

// The folder's entries: subfolders and the files of the chosen type, each sorted.
void List(const FileDlg &s, std::vector<std::string> *dirs, std::vector<std::string> *files) {
    DIR *d = opendir(s.folder.c_str());
    // A folder that can't be opened leaves both lists as they came, which Fill shows as a folder
    // without entries.
    if (!d) return;
    const std::string pattern = s.filters.empty() ? std::string("*") : s.filters[size_t(s.type)].second;
    while (dirent *e = readdir(d)) {
        const std::string n = e->d_name;
        // Skips "." and ".." and, with them, the other names that begin with a dot.
        if (n.empty() || n[0] == '.') continue;
        bool dir = e->d_type == DT_DIR;
        // Some file systems report no type, and a link's own type says nothing about its target,
        // so in both cases stat decides.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) dir = IsDir(Join(s.folder, n));
        if (dir) {
            if (dirs) dirs->push_back(n);
        } else if (files && Matches(pattern, n)) {
            files->push_back(n);
        }
    }
    closedir(d);
    // readdir gives no useful order. The comparison is by bytes, so upper-case ASCII names come
    // before lower-case ones.
    if (dirs) std::sort(dirs->begin(), dirs->end());
    if (files) std::sort(files->begin(), files->end());
}

void Add(HWND h, int id, bool combo, const std::string &text, LPARAM data) {
    const LRESULT at = SendDlgItemMessageA(h, id, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                                           reinterpret_cast<LPARAM>(text.c_str()));
    // The data goes to the index the control returned, which stays right even if a template's list
    // sorts its strings; a negative index means the string was not added.
    if (at >= 0) SendDlgItemMessageA(h, id, combo ? CB_SETITEMDATA : LB_SETITEMDATA, static_cast<WPARAM>(at), data);
}

// Explorer list entries carry 1 for a folder, 0 for a file; the old form's
// folder list carries the component's index, or -1 for a subfolder.
void Fill(FileDlg &s) {
    HWND h = s.dlg;
    std::vector<std::string> dirs, files;
    List(s, &dirs, &files);
    // Redrawing is off while the list is rebuilt, so a large folder doesn't repaint once per
    // entry.
    SendDlgItemMessageA(h, kFiles, WM_SETREDRAW, FALSE, 0);
    SendDlgItemMessageA(h, kFiles, LB_RESETCONTENT, 0, 0);
    if (s.explorer)
        for (const auto &d : dirs) Add(h, kFiles, false, d, 1);
    for (const auto &f : files) Add(h, kFiles, false, f, 0);
    SendDlgItemMessageA(h, kFiles, WM_SETREDRAW, TRUE, 0);
    SetDlgItemTextA(h, kFolderText, s.folder.c_str());
    const std::vector<std::string> comps = Components(s.folder);
    if (s.explorer) {
        SendDlgItemMessageA(h, kDrives, CB_RESETCONTENT, 0, 0);
        for (size_t i = 0; i < comps.size(); ++i) Add(h, kDrives, true, comps[i], static_cast<LPARAM>(i));
        // The last component is the current folder. Setting the selection from code sends no
        // CBN_SELCHANGE, so this does not lead back into Command and Enter.
        SendDlgItemMessageA(h, kDrives, CB_SETCURSEL, comps.size() - 1, 0);
    } else {
        SendDlgItemMessageA(h, kDirs, LB_RESETCONTENT, 0, 0);
        for (size_t i = 0; i < comps.size(); ++i) Add(h, kDirs, false, comps[i], static_cast<LPARAM>(i));
        // Subfolders follow the path's own components in the same list; the sign of the item data
        // is what tells Command whether to go down or up.
        for (const auto &d : dirs) Add(h, kDirs, false, d, -1);
        SendDlgItemMessageA(h, kDirs, LB_SETCURSEL, comps.size() - 1, 0);
    }
}

// Sends a WM_NOTIFY to the child and returns nonzero if the hook objected or answered. Without a
// child the result is 0, which Ok takes as consent.
UINT_PTR Notify(FileDlg &s, UINT code) {
    if (!s.child) return 0;
    OFNOTIFYA n{};
    n.hdr.hwndFrom = s.dlg;
    n.hdr.code = code;
    n.lpOFN = s.ofn;
    n.pszFile = s.ofn->lpstrFile;
    // Clears the slot first, so that an answer left from an earlier notification isn't read as the
    // answer to this one.
    SetWindowLongPtrA(s.child, DWLP_MSGRESULT, 0);
    const LRESULT r = SendMessageA(s.child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    // A hook may answer by its return value or through DWLP_MSGRESULT, and either counts. The
    // window is checked again because the hook may have destroyed it while handling the message.
    return r || (IsWindow(s.child) && GetWindowLongPtrA(s.child, DWLP_MSGRESULT));
}

// The one way to change folder once the dialog is running. The lists are rebuilt before the hook
// is told, so a hook that asks for the folder path or looks at the controls finds the new state.
void Enter(FileDlg &s, const std::string &folder) {
    s.folder = Normal(folder);
    Fill(s);
    if (s.explorer) Notify(s, CDN_FOLDERCHANGE);
}

std::string ItemText(HWND h, int id, bool combo, LRESULT at) {
    const LRESULT n = SendDlgItemMessageA(h, id, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(at), 0);
    if (n < 0) return {};
    // The reported length leaves out the terminator, so the buffer holds one more; the later
    // resize cuts the string at the NUL actually written.
    std::string t(static_cast<size_t>(n) + 1, '\0');
    SendDlgItemMessageA(h, id, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(t.data()));
    t.resize(strlen(t.c_str()));
    return t;
}

// Reads up to 4095 characters and strips spaces at both ends, so a field of nothing but spaces
// counts as empty.
std::string NameField(HWND h) {
    char buf[4096] = "";
    GetDlgItemTextA(h, kName, buf, sizeof buf);
    std::string n = buf;
    while (!n.empty() && n.back() == ' ') n.pop_back();
    while (!n.empty() && n.front() == ' ') n.erase(0, 1);
    return n;
}

std::string DefaultExtension(const FileDlg &s) {
    if (s.defExtSet) return s.defExt;
    return s.ofn->lpstrDefExt ? s.ofn->lpstrDefExt : "";
}

// The path a typed name stands for: the default extension added when the
// name has none and nothing of that name exists.
std::string Resolve(const FileDlg &s, const std::string &name) {
    // With folder "/home" and extension "txt", "notes" becomes "/home/notes.txt", but stays
    // "/home/notes" if that exists. This also keeps a typed folder name intact for Ok to enter.
    std::string p = Join(s.folder, name);
    // The dot is looked for only behind the last slash, so "a.b/notes" still counts as a name
    // without an extension.
    const size_t slash = p.rfind('/');
    const std::string ext = DefaultExtension(s);
    if (!ext.empty() && p.find('.', slash + 1) == std::string::npos && !Exists(p)) p += "." + ext;
    return p;
}

// Copies only if the whole text and its NUL fit, and otherwise leaves the buffer alone. The size
// needed is returned either way, so a caller can ask with size 0 first: "/tmp" returns 5.
size_t CopyOut(const std::string &v, LPARAM buf, WPARAM size) {
    if (buf && size > v.size()) memcpy(reinterpret_cast<char *>(buf), v.c_str(), v.size() + 1);
    return v.size() + 1;
}

// Several chosen files: the folder, then the names (NULs between them in
// the Explorer form, spaces in the old one).
bool MultiName(FileDlg &s, std::string *out) {
    if (!(s.ofn->Flags & OFN_ALLOWMULTISELECT)) return false;
    const LRESULT n = SendDlgItemMessageA(s.dlg, kFiles, LB_GETSELCOUNT, 0, 0);
    // A single selection goes through the name field instead, where the user may have edited it.
    // LB_ERR, which a single-selection list box returns, is negative and ends here too.
    if (n < 2) return false;
    std::vector<int> at(static_cast<size_t>(n));
    SendDlgItemMessageA(s.dlg, kFiles, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(at.data()));
    const char sep = s.explorer ? '\0' : ' ';
    std::string r = s.folder;
    for (int i : at) r += sep + ItemText(s.dlg, kFiles, false, i);
    // Ends the last name; Ok adds one more NUL behind it. In the Explorer form "/tmp" with a and b
    // thus ends up as "/tmp", "a", "b" and an empty string that closes the list.
    r += '\0';
    *out = r;
    return true;
}

// Checks the choice, writes it to the caller's structure, then asks the hook, in that order. The
// early returns leave the dialog open for another try, except for a buffer that is too small,
// which ends it with an error.
void Ok(FileDlg &s) {
    HWND h = s.dlg;
    OPENFILENAMEA *o = s.ofn;
    std::string multi;
    const bool several = MultiName(s, &multi);
    const std::string name = NameField(h);
    if (!several && name.empty()) return;
    std::string path = several ? multi : Resolve(s, name);
    if (!several) {
        if (name.find_first_of("*?") != std::string::npos) return; // a pattern is no name
        // A folder is opened rather than returned. The field is cleared first, or pressing OK
        // again would look for the same name inside the new folder.
        if (IsDir(path)) {
            SetDlgItemTextA(h, kName, "");
            Enter(s, path);
            return;
        }
        const char *title = o->lpstrTitle ? o->lpstrTitle : s.save ? "Save As" : "Open";
        const size_t slash = path.rfind('/');
        // The path is absolute, so a slash is always found; for "/file" it is at 0 and the folder
        // is the root rather than an empty string.
        const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
        if ((o->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsDir(dir)) {
            MessageBoxA(h, (path + "\nThe path does not exist.").c_str(), title, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // Applies to opening alone: a file to be saved may be new, and for it only the folder is
        // checked above.
        if (!s.save && (o->Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
            MessageBoxA(h, (path + "\nFile not found.").c_str(), title, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (s.save && (o->Flags & OFN_OVERWRITEPROMPT) && Exists(path) &&
            MessageBoxA(h, (path + " already exists.\nDo you want to replace it?").c_str(), title,
                        MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
    }
    const size_t need = several ? path.size() + 1 : path.size() + 1;
    if (need > o->nMaxFile) {
        // On this error the size needed is returned in the first two bytes of the file buffer, so
        // it must have at least two; sizes that don't fit a WORD are capped at 0xFFFF.
        if (o->nMaxFile >= 2) {
            const WORD n = static_cast<WORD>(std::min<size_t>(need, 0xFFFF));
            memcpy(o->lpstrFile, &n, sizeof n);
        }
        s.error = FNERR_BUFFERTOOSMALL;
        EndDialog(h, IDABORT);
        return;
    }
    // Copied by length, since a multiple selection holds NULs at which a string copy would stop.
    memcpy(o->lpstrFile, path.data(), path.size());
    o->lpstrFile[path.size()] = 0;
    // For "/tmp/a.txt" the last slash is at 4, so the name starts at 5. With several files the
    // folder "/tmp" has length 4 and its separator sits at 4, so the first name also starts at 5.
    const size_t nameAt = several ? s.folder.size() + 1 : path.rfind('/') + 1;
    o->nFileOffset = static_cast<WORD>(nameAt);
    const size_t dot = several ? std::string::npos : path.rfind('.');
    // In "/tmp/a.txt" the dot is at 6 and the extension offset is 7. A dot before the name belongs
    // to a folder, as in "/x.d/file", and gives 0 for no extension.
    o->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= nameAt ? dot + 1 : 0);
    if (o->lpstrFileTitle && o->nMaxFileTitle > 0 && !several) {
        const std::string t = path.substr(nameAt);
        // nMaxFileTitle counts the terminator, so a title that is too long is cut to one character
        // less.
        const size_t n = std::min<size_t>(t.size(), o->nMaxFileTitle - 1);
        memcpy(o->lpstrFileTitle, t.data(), n);
        o->lpstrFileTitle[n] = 0;
    }
    o->nFilterIndex = static_cast<DWORD>(s.type + 1);
    // Comes after the structure is filled, so the hook can judge the file from lpstrFile. A
    // nonzero answer keeps the dialog open, and the next OK writes the fields anew.
    if (s.explorer && Notify(s, CDN_FILEOK)) return;
    EndDialog(h, IDOK);
}

void ChangeType(FileDlg &s, int sel) {
    // Turns away CB_ERR and anything past the filters, because List uses the type as an index
    // without a check.
    if (sel < 0 || sel >= static_cast<int>(s.filters.size())) return;
    s.type = sel;
    // Stored before the notification, so a hook handling CDN_TYPECHANGE reads the new type from
    // the structure.
    s.ofn->nFilterIndex = static_cast<DWORD>(sel + 1);
    Fill(s);
    if (s.explorer) Notify(s, CDN_TYPECHANGE);
}

// Setting up either form: types, drive, the folder's lists and the name.
void Start(FileDlg &s) {
    HWND h = s.dlg;
    for (const auto &f : s.filters) Add(h, kTypes, true, f.first, 0);
    if (!s.filters.empty()) SendDlgItemMessageA(h, kTypes, CB_SETCURSEL, static_cast<WPARAM>(s.type), 0);
    if (!s.explorer) {
        // The old form's drive list holds just the root and is filled once; in the Explorer form
        // the same control shows the path and is refilled by Fill.
        Add(h, kDrives, true, "/", 0);
        SendDlgItemMessageA(h, kDrives, CB_SETCURSEL, 0, 0);
    }
    const std::string file = s.ofn->lpstrFile ? s.ofn->lpstrFile : "";
    const size_t slash = file.rfind('/');
    // Only the last component is shown, "a.txt" for "/tmp/a.txt"; HookedFileDialog has already
    // considered the folder part when it chose the starting folder.
    SetDlgItemTextA(h, kName, slash == std::string::npos ? file.c_str() : file.c_str() + slash + 1);
    if (HWND help = GetDlgItem(h, kHelp)) ShowWindow(help, (s.ofn->Flags & OFN_SHOWHELP) ? SW_SHOW : SW_HIDE);
    Fill(s);
}

// Shared by both forms. Returns TRUE for the ids it knows, even if the notification code called
// for nothing, and FALSE for others, such as extra controls in a caller's template.
INT_PTR Command(FileDlg &s, WPARAM w) {
    const int id = LOWORD(w), code = HIWORD(w);
    HWND h = s.dlg;
    switch (id) {
    case IDOK: Ok(s); return TRUE;
    case IDCANCEL: EndDialog(h, IDCANCEL); return TRUE;
    case kHelp:
        if (s.explorer) Notify(s, CDN_HELP);
        return TRUE;
    case kFiles: {
        const LRESULT at = SendDlgItemMessageA(h, kFiles, LB_GETCURSEL, 0, 0);
        if (at < 0) return TRUE;
        const std::string t = ItemText(h, kFiles, false, at);
        const bool dir = SendDlgItemMessageA(h, kFiles, LB_GETITEMDATA, static_cast<WPARAM>(at), 0) == 1;
        if (code == LBN_SELCHANGE) {
            // The name field is what Ok reads, so choosing a file must copy its name there. A
            // folder leaves the field alone, which keeps a name typed for saving.
            if (!dir) SetDlgItemTextA(h, kName, t.c_str());
            if (s.explorer) Notify(s, CDN_SELCHANGE);
        } else if (code == LBN_DBLCLK) {
            if (dir) Enter(s, Join(s.folder, t));
            else Ok(s);
        }
        return TRUE;
    }
    case kDirs:
        if (code == LBN_DBLCLK) {
            const LRESULT at = SendDlgItemMessageA(h, kDirs, LB_GETCURSEL, 0, 0);
            if (at < 0) return TRUE;
            const LRESULT data = SendDlgItemMessageA(h, kDirs, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
            if (data < 0) {
                Enter(s, Join(s.folder, ItemText(h, kDirs, false, at)));
            } else {
                const std::vector<std::string> c = Components(s.folder);
                std::string f;
                // Joins components 1 up to the chosen one: in "/usr/lib/x" index 2 gives
                // "/usr/lib". Index 0 is the root itself and adds nothing, so the empty result
                // stands for "/".
                for (LRESULT i = 1; i <= data && i < static_cast<LRESULT>(c.size()); ++i) f += "/" + c[size_t(i)];
                Enter(s, f.empty() ? "/" : f);
            }
        }
        return TRUE;
    case kTypes:
        if (code == CBN_SELCHANGE) ChangeType(s, static_cast<int>(SendDlgItemMessageA(h, kTypes, CB_GETCURSEL, 0, 0)));
        return TRUE;
    case kDrives:
        if (code == CBN_SELCHANGE) {
            const LRESULT at = SendDlgItemMessageA(h, kDrives, CB_GETCURSEL, 0, 0);
            // The old form's list offers nothing but "/", so any choice there means the root; a
            // missing selection is treated the same way.
            if (!s.explorer || at < 0) {
                Enter(s, "/");
                return TRUE;
            }
            const std::vector<std::string> c = Components(s.folder);
            std::string f;
            for (LRESULT i = 1; i <= at && i < static_cast<LRESULT>(c.size()); ++i) f += "/" + c[size_t(i)];
            Enter(s, f.empty() ? "/" : f);
        }
        return TRUE;
    default: return FALSE;
    }
}

// The messages the parent of the Explorer form answers for its child.
bool Answer(FileDlg &s, UINT m, WPARAM w, LPARAM l, LRESULT *r) {
    // True means the message was handled and its result is in r, which ExplorerProc has to pass
    // on; false lets it go on to the command handling.
    switch (m) {
    case CDM_GETSPEC: *r = static_cast<LRESULT>(CopyOut(NameField(s.dlg), l, w)); return true;
    case CDM_GETFOLDERPATH: *r = static_cast<LRESULT>(CopyOut(s.folder, l, w)); return true;
    case CDM_GETFILEPATH: {
        // The path as typed: no default extension is added, unlike the path Ok builds. With an
        // empty name the folder alone is returned.
        const std::string n = NameField(s.dlg);
        *r = static_cast<LRESULT>(CopyOut(n.empty() ? s.folder : Join(s.folder, n), l, w));
        return true;
    }
    case CDM_SETCONTROLTEXT:
        SetDlgItemTextA(s.dlg, static_cast<int>(w), reinterpret_cast<LPCSTR>(l));
        *r = 0;
        return true;
    case CDM_HIDECONTROL:
        ShowWindow(GetDlgItem(s.dlg, static_cast<int>(w)), SW_HIDE);
        *r = 0;
        return true;
    case CDM_SETDEFEXT:
        // Kept as a copy, so the sender's string need not outlive the message. A null pointer sets
        // an empty extension, which turns off the one in lpstrDefExt.
        s.defExt = l ? reinterpret_cast<LPCSTR>(l) : "";
        s.defExtSet = true;
        *r = 0;
        return true;
    default: return false;
    }
}

INT_PTR CALLBACK OldProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        auto *s = reinterpret_cast<FileDlg *>(l);
        SetPropA(h, kProp, s);
        // Must be set before Start, which reaches the controls through it.
        s->dlg = h;
        Start(*s);
        // The hook gets WM_INITDIALOG after the controls are filled, so it can change them, and it
        // receives the caller's structure in place of our state. Its return value then decides
        // whether the default focus is set.
        if (s->hook) return static_cast<INT_PTR>(s->hook(h, m, w, reinterpret_cast<LPARAM>(s->ofn)));
        return TRUE;
    }
    FileDlg *s = StateOf(h);
    if (!s) return FALSE;
    if (m == WM_NCDESTROY) {
        RemovePropA(h, kProp);
        return FALSE;
    }
    if (s->hook) {
        // A nonzero answer means the hook has dealt with the message, and Command doesn't see it;
        // this is how a hook can replace the handling of OK.
        if (const UINT_PTR r = s->hook(h, m, w, l)) return static_cast<INT_PTR>(r);
        // The hook may have destroyed the dialog, and Command would then work on a dead window.
        if (!IsWindow(h)) return TRUE;
    }
    if (m == WM_COMMAND) return Command(*s, w);
    return FALSE;
}

// The child: the caller's template made a child of ours. Control 1119
// stands for our controls; the child's controls beyond it move by what
// the placeholder grows.
void MakeChild(FileDlg &s) {
    RECT own;
    GetClientRect(s.dlg, &own);
    const int stdW = own.right, stdH = own.bottom;
    YxDialogTemplate t{};
    // The copy in t still points to the items of the shared template, so this reference has to
    // last until the child is created.
    std::shared_ptr<const YxDialogTemplate> keep;
    static const YxDialogItem none{};
    if ((s.ofn->Flags & OFN_ENABLETEMPLATE) && s.ofn->lpTemplateName) {
        keep = FindDialogTemplate(s.ofn->hInstance, s.ofn->lpTemplateName);
        if (keep) t = *keep;
    }
    if (!keep) {
        t.pItems = &none;
        t.nItems = 0;
    }
    // The template may be written as a popup with a caption, so those styles are taken off before
    // it can sit inside our dialog. DS_CONTROL lets the Tab key move between the child's controls
    // and ours.
    t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)) | WS_CHILD | WS_VISIBLE | DS_CONTROL;
    t.x = t.y = 0;
    // The hook is the child's own dialog procedure and gets the caller's structure with
    // WM_INITDIALOG. Our handle to the child is set only when this returns, so no notification
    // reaches the hook before its own set-up is done.
    s.child = CreateDialogIndirectParamA(s.ofn->hInstance, &t, s.dlg, reinterpret_cast<DLGPROC>(s.hook),
                                         reinterpret_cast<LPARAM>(s.ofn));
    if (!s.child) return;
    RECT c;
    GetClientRect(s.child, &c);
    int dx = 0, dy = stdH, growW = 0, growH = stdH;
    if (HWND ph = GetDlgItem(s.child, kPlaceholder)) {
        RECT pr;
        GetWindowRect(ph, &pr);
        POINT tl{pr.left, pr.top};
        ScreenToClient(s.child, &tl);
        // The child's client area starts at our dialog's origin, so an offset measured in the
        // child serves for our controls as well.
        dx = tl.x, dy = tl.y;
        // If our controls need 400 and the placeholder is 300 wide, what lies to its right moves
        // by 100; a wider placeholder gives 0 and nothing moves.
        growW = std::max(0, stdW - (pr.right - pr.left));
        growH = std::max(0, stdH - (pr.bottom - pr.top));
        const int right = tl.x + (pr.right - pr.left), bottom = tl.y + (pr.bottom - pr.top);
        std::vector<HWND> kids;
        EnumChildWindows(
            s.child,
            [](HWND k, LPARAM p) -> BOOL {
                reinterpret_cast<std::vector<HWND> *>(p)->push_back(k);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&kids));
        for (HWND k : kids) {
            // EnumChildWindows also visits the children of controls, which move along with their
            // parents and would otherwise be shifted twice.
            if (GetParent(k) != s.child || k == ph) continue;
            RECT kr;
            GetWindowRect(k, &kr);
            POINT kp{kr.left, kr.top};
            ScreenToClient(s.child, &kp);
            // A control moves sideways only if it starts at or past the placeholder's right edge,
            // and down only if it starts at or below the bottom edge; one that merely reaches over
            // an edge stays.
            const int mx = kp.x >= right ? growW : 0, my = kp.y >= bottom ? growH : 0;
            if (mx || my) SetWindowPos(k, nullptr, kp.x + mx, kp.y + my, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        SetWindowPos(ph, nullptr, 0, 0, stdW, stdH, SWP_NOMOVE | SWP_NOZORDER);
        ShowWindow(ph, SW_HIDE);
    } else {
        growW = 0;
        SetWindowPos(s.child, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // our controls move to the placeholder's place
    for (int id : {kDriveLabel, kDrives, kFiles, kNameLabel, kName, kTypeLabel, kTypes, IDOK, IDCANCEL, kHelp}) {
        // These ids match the controls in ExplorerItems; a control added there but not here would
        // stay behind when the others move.
        HWND k = GetDlgItem(s.dlg, id);
        if (!k) continue;
        RECT kr;
        GetWindowRect(k, &kr);
        POINT kp{kr.left, kr.top};
        ScreenToClient(s.dlg, &kp);
        SetWindowPos(k, nullptr, kp.x + dx, kp.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    const int w = std::max<int>(stdW + dx, c.right + growW), hgt = std::max<int>(stdH + dy, c.bottom + growH);
    SetWindowPos(s.child, nullptr, 0, 0, w, hgt, SWP_NOMOVE | SWP_NOZORDER);
    RECT win, cli;
    GetWindowRect(s.dlg, &win);
    GetClientRect(s.dlg, &cli);
    // Window size minus client size is what the frame takes; adding the wanted client size to it
    // makes the client area exactly as large as the child.
    SetWindowPos(s.dlg, nullptr, 0, 0, (win.right - win.left) - cli.right + w, (win.bottom - win.top) - cli.bottom + hgt,
                 SWP_NOMOVE | SWP_NOZORDER);
}

INT_PTR CALLBACK ExplorerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        auto *s = reinterpret_cast<FileDlg *>(l);
        SetPropA(h, kProp, s);
        s->dlg = h;
        if (s->ofn->lpstrTitle) SetWindowTextA(h, s->ofn->lpstrTitle);
        // The order matters: Start fills our controls, MakeChild then creates the child and moves
        // them into place, and only after that can CDN_INITDONE reach a child with the layout
        // finished.
        Start(*s);
        MakeChild(*s);
        Notify(*s, CDN_INITDONE);
        return TRUE;
    }
    FileDlg *s = StateOf(h);
    if (!s) return FALSE;
    if (m == WM_NCDESTROY) {
        RemovePropA(h, kProp);
        return FALSE;
    }
    LRESULT r = 0;
    if (Answer(*s, m, w, l, &r)) {
        // A dialog procedure's return value only says that the message was handled; the sender
        // gets its result, such as a length from CopyOut, through this slot.
        SetWindowLongPtrA(h, DWLP_MSGRESULT, r);
        return TRUE;
    }
    // These are commands from our own controls. Those in the child's template report to the child,
    // and so to the hook.
    if (m == WM_COMMAND) return Command(*s, w);
    return FALSE;
}

YxDialogItem Item(int id, const char *cls, DWORD style, short x, short y, short cx, short cy, const char *text = "") {
    return {WS_VISIBLE | style, 0, x, y, cx, cy, id, cls, text, nullptr};
}

// Without LBS_NOTIFY the list boxes would report neither selections nor double clicks. There is no
// sorting style, because Fill relies on the order of insertion to put folders first and to select
// a component by its index.
const DWORD kList = WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
const DWORD kCombo = WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;

// Positions are in dialog units. A label comes directly before its control because its mnemonic
// moves the focus to the next control that can take it. The ids are the ones Fill and Command
// address.
std::vector<YxDialogItem> OldItems(bool multi) {
    return {Item(kNameLabel, "STATIC", SS_LEFT, 6, 6, 90, 10, "File &name:"),
            Item(kName, "EDIT", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 6, 16, 90, 12),
            Item(kFiles, "LISTBOX", kList | (multi ? LBS_EXTENDEDSEL : 0), 6, 30, 90, 68),
            Item(kDirLabel, "STATIC", SS_LEFT, 110, 6, 92, 10, "&Folders:"),
            Item(kFolderText, "STATIC", SS_LEFT, 110, 16, 92, 10),
            Item(kDirs, "LISTBOX", kList, 110, 30, 92, 68),
            Item(kTypeLabel, "STATIC", SS_LEFT, 6, 104, 90, 10, "List files of &type:"),
            Item(kTypes, "COMBOBOX", kCombo, 6, 114, 90, 80),
            Item(kDriveLabel, "STATIC", SS_LEFT, 110, 104, 92, 10, "Dri&ves:"),
            Item(kDrives, "COMBOBOX", kCombo, 110, 114, 92, 80),
            Item(IDOK, "BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, 208, 6, 50, 14, "OK"),
            Item(IDCANCEL, "BUTTON", WS_TABSTOP, 208, 24, 50, 14, "Cancel"),
            Item(kHelp, "BUTTON", WS_TABSTOP, 208, 46, 50, 14, "&Help")};
}

// Has no folder text or folder list: subfolders appear among the files, and the combo box at the
// top shows the path.
std::vector<YxDialogItem> ExplorerItems(bool multi) {
    return {Item(kDriveLabel, "STATIC", SS_LEFT, 6, 6, 40, 10, "Look &in:"),
            Item(kDrives, "COMBOBOX", kCombo, 50, 4, 150, 80),
            Item(kFiles, "LISTBOX", kList | (multi ? LBS_EXTENDEDSEL : 0), 6, 20, 250, 90),
            Item(kNameLabel, "STATIC", SS_LEFT, 6, 116, 50, 10, "File &name:"),
            Item(kName, "EDIT", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 60, 114, 140, 12),
            Item(kTypeLabel, "STATIC", SS_LEFT, 6, 132, 50, 10, "Files of &type:"),
            Item(kTypes, "COMBOBOX", kCombo, 60, 130, 140, 80),
            Item(IDOK, "BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, 206, 114, 50, 14, "&Open"),
            Item(IDCANCEL, "BUTTON", WS_TABSTOP, 206, 130, 50, 14, "Cancel"),
            Item(kHelp, "BUTTON", WS_TABSTOP, 206, 146, 50, 14, "&Help")};
}

// The template only points to the items and the title, so both must outlive the dialog that is
// made from it.
YxDialogTemplate Frame(const std::vector<YxDialogItem> &items, short cx, short cy, const char *title) {
    YxDialogTemplate t{};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = cx;
    t.cy = cy;
    t.pszTitle = title;
    t.wPointSize = 8;
    t.pszFaceName = "MS Sans Serif";
    t.nItems = static_cast<int>(items.size());
    t.pItems = items.data();
    return t;
}

} // namespace

// Returns TRUE only when the dialog ended with OK. A cancel returns FALSE with the error left at
// 0, which is how the caller can tell it from a failure.
BOOL HookedFileDialog(OPENFILENAMEA *o, bool save, DWORD *pError) {
    *pError = 0;
    FileDlg s;
    s.ofn = o;
    s.save = save;
    s.explorer = (o->Flags & OFN_EXPLORER) != 0;
    if (o->Flags & OFN_ENABLEHOOK) {
        // A hook flag without a function is refused before any window is made.
        if (!o->lpfnHook) {
            *pError = CDERR_INITIALIZATION;
            return FALSE;
        }
        s.hook = reinterpret_cast<LPOFNHOOKPROC>(o->lpfnHook);
    }
    // The filter is a run of description and pattern pairs closed by an empty string: "Text",
    // "*.txt", "" gives one pair.
    for (const char *p = o->lpstrFilter; p && *p;) {
        const char *desc = p;
        p += strlen(p) + 1;
        const char *pat = p;
        s.filters.emplace_back(desc, pat);
        // A description without a pattern is kept with an empty one, and the loop stops there,
        // since stepping on would read past the closing NUL.
        if (!*p) break;
        p += strlen(p) + 1;
    }
    // From counting at 1 to counting at 0: with three filters, 2 becomes 1, while 0 or 4 falls
    // back to the first.
    s.type = (o->nFilterIndex >= 1 && o->nFilterIndex <= s.filters.size()) ? static_cast<int>(o->nFilterIndex - 1) : 0;
    const std::string file = o->lpstrFile ? o->lpstrFile : "";
    // The starting folder is the initial directory if it exists, else the folder part of the
    // preset file name if that exists, else the working directory.
    if (o->lpstrInitialDir && *o->lpstrInitialDir && IsDir(o->lpstrInitialDir)) s.folder = Normal(o->lpstrInitialDir);
    else if (file.find('/') != std::string::npos && IsDir(file.substr(0, file.rfind('/') + 1)))
        s.folder = Normal(file.substr(0, file.rfind('/') + 1));
    else s.folder = Normal(".");
    const char *title = o->lpstrTitle ? o->lpstrTitle : save ? "Save As" : "Open";
    INT_PTR r;
    const bool multi = (o->Flags & OFN_ALLOWMULTISELECT) != 0;
    if (s.explorer) {
        const std::vector<YxDialogItem> items = ExplorerItems(multi);
        const YxDialogTemplate t = Frame(items, 262, 164, title);
        r = DialogBoxIndirectParamA(o->hInstance, &t, o->hwndOwner, ExplorerProc, reinterpret_cast<LPARAM>(&s));
    } else if (o->Flags & OFN_ENABLETEMPLATE) {
        // Here the caller's template is the whole dialog, not a child as in the Explorer form, so
        // it must be found. The shared pointer keeps it alive while the dialog runs.
        std::shared_ptr<const YxDialogTemplate> t = FindDialogTemplate(o->hInstance, o->lpTemplateName);
        if (!t) {
            *pError = CDERR_NOTEMPLATE;
            return FALSE;
        }
        r = DialogBoxIndirectParamA(o->hInstance, t.get(), o->hwndOwner, OldProc, reinterpret_cast<LPARAM>(&s));
    } else {
        const std::vector<YxDialogItem> items = OldItems(multi);
        const YxDialogTemplate t = Frame(items, 264, 134, title);
        r = DialogBoxIndirectParamA(o->hInstance, &t, o->hwndOwner, OldProc, reinterpret_cast<LPARAM>(&s));
    }
    // Checked first, because a buffer that is too small ends the dialog with IDABORT, which would
    // pass for a cancel below.
    if (s.error) {
        *pError = s.error;
        return FALSE;
    }
    // -1 means the dialog could not be created, as opposed to one the user closed.
    if (r == -1) {
        *pError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    return r == IDOK ? TRUE : FALSE;
}

} // namespace yx::plat
