// The file-save dialog: the system's save dialog with a format, a
// sub-format, quality, passes, multipage mode and stamp chosen beside the
// name, and the bitmap saved so on request.
#include "filecommon.h"
#include "savetable.h"
#include "export_guard.h"

#include <yx/yxfile.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace yxdlg {
namespace {

// Runs the system save dialog with extra option controls, turns the chosen file type, sub-format
// and options into save parameters, and on request writes the bitmap. Y_DlgFileSave fills a
// SaveRecord and hands it through lCustData to one of two hooks, the old single-window form or the
// Explorer form, and both share the option routines. A type or sub-format change goes through
// Evaluate, which refreshes the format, options and enabled controls that the other routines read,
// so it has to run before them. Ok is the gate: it reads the controls back, refuses bad numbers,
// and alone sets the result that lets the save go ahead.
constexpr int kMultiLabel = 22202, kMultiList = 22203, kPageLabel = 22204, kPageField = 22205, kQualityLabel = 22206,
              kQualityField = 22207, kSubLabel = 22208, kSubList = 22209, kStampGroup = 22210, kStampCheck = 22211,
              kStamp8 = 22212, kStamp24 = 22213, kStampWLabel = 22214, kStampHLabel = 22215, kStampW = 22216,
              kStampH = 22217, kPassLabel = 22218, kPassList = 22219, kHelpOld = 22220;
constexpr int kTypes = 1136, kName = 1152, kSysHelp = 1038;
constexpr UINT_PTR kQualityTimer = 22207;
constexpr int kInterlacedGif = 549;

// State of one dialog run. It lives on the stack of Y_DlgFileSave for the length of the modal
// call, and the hooks reach it through the window's user data. The parm, list and request pointers
// belong to the caller and are borrowed.
struct SaveRecord {
    _FILESAVEPARM *parm = nullptr;
    // Null means the built-in table in its display order. When set, count is at least 1 and each
    // nRow has been range-checked, which RowAt relies on.
    const _FILESAVEFORMAT *list = nullptr;
    int count = 0;
    int position = 0;
    uint32_t flags = 0;
    // Starts as cancelled, so a dialog that ends without passing Ok reports no save.
    int result = YX_ERR_DLG_CANCELLED;
    YxCOMMDLGHELPCB help = nullptr;
    OPENFILENAMEA *request = nullptr;
    bool multipage = false, lossless = false, explorer = false;
    uint32_t options = 0;
    // Points into the sub-format table, or is null when the sub-format list is empty; Evaluate
    // sets it anew on each run.
    const SaveSub *sub = nullptr;
    _SAVEFILEOPTION save{};
    int stampW = 0, stampH = 0, stampBits = 24;
    void *user = nullptr;
    // Counts from 1 like nFilterIndex; Common subtracts 1 to get a list position.
    int initialIndex = 1;
    // Room for three characters and the NUL. The dialog's lpstrDefExt points at this array while
    // it runs, so it is rewritten in place.
    char ext[4] = "cmp";
    HWND hook = nullptr; // the window that holds the option controls
};

// Gives null until the record has been bound at WM_INITDIALOG. Messages can reach a hook before
// that, which is why both hooks test the result.
SaveRecord *Of(HWND h) { return reinterpret_cast<SaveRecord *>(GetWindowLongPtrA(h, GWLP_USERDATA)); }
// The window of the system dialog's own controls.
HWND System(const SaveRecord &r) { return r.explorer ? GetParent(r.hook) : r.hook; }

LRESULT Msg(HWND h, int id, UINT m, WPARAM w = 0, LPARAM l = 0) { return SendDlgItemMessageA(h, id, m, w, l); }
void Show(HWND h, int id, bool show) { ShowControl(h, id, show); }
void Enable(HWND h, int id, bool on) { EnableWindow(GetDlgItem(h, id), on ? TRUE : FALSE); }
int Count(HWND h, int id) { return static_cast<int>(Msg(h, id, CB_GETCOUNT)); }

// Maps a position in the type list to a row of the save table. A position outside a caller's list
// falls back to its first entry; without a list the position is clamped into the built-in table
// and translated by display order.
int RowAt(const SaveRecord &r, int pos) {
    if (r.list) return (pos >= 0 && pos < r.count) ? r.list[pos].nRow : r.list[0].nRow;
    return DisplayRow(std::clamp(pos, 0, kRowCount - 1));
}

// The current choice: row, sub-format, format and options.
void Evaluate(SaveRecord &r) {
    HWND h = r.hook;
    const LRESULT sel = Msg(System(r), kTypes, CB_GETCURSEL);
    // No selection comes back as -1 and counts as the first type.
    r.position = sel < 0 ? 0 : static_cast<int>(sel);
    const SaveRow &row = Row(RowAt(r, r.position));
    // This is the position in the visible list, not the index in the row's sub-format table; the
    // two differ when a caller's mask leaves entries out. It is -1 for a row without sub-formats.
    r.parm->nSubFormat = Count(h, kSubList) > 0 ? static_cast<int>(Msg(h, kSubList, CB_GETCURSEL)) : -1;
    int format = row.format;
    r.options = row.options;
    r.sub = nullptr;
    if (r.parm->nSubFormat >= 0) {
        // The item data holds the real table index. With a mask of binary 101 the list shows
        // sub-formats 0 and 2, so selecting position 1 yields index 2 here.
        const auto idx = static_cast<int>(Msg(h, kSubList, CB_GETITEMDATA, static_cast<WPARAM>(r.parm->nSubFormat)));
        if (idx >= 0 && idx < row.subCount) {
            r.sub = &Sub(row, idx);
            format = r.sub->format;
            // A sub-format's format and options replace those of its row; they are not combined.
            r.options = r.sub->options;
        }
    }
    r.parm->nBitsPerPixel = row.depth;
    r.parm->bProgressive = (r.options & kOptProgressive) ? 1 : 0;
    r.lossless = (r.options & kOptLossless) != 0;
    r.multipage = (r.options & kOptMultipage) != 0;
    // JBIG is the sole criterion here. EnableByOptions, where it is called afterwards, replaces
    // this state with one taken from the progressive option.
    Enable(h, kPassList, format == FILE_JBIG);
    Enable(h, kMultiList, r.multipage);
    Enable(h, kQualityField, (r.options & kOptQuality) != 0);
    for (int id : {kStampCheck, kStamp8, kStamp24, kStampW, kStampH}) Enable(h, id, (r.options & kOptStamp) != 0);
    r.parm->nFormat = format;
}

// Needs the options left by Evaluate, so call it after that. Evaluate also sets the pass list, and
// whichever runs last decides its state.
void EnableByOptions(SaveRecord &r) {
    Enable(r.hook, kPassList, (r.options & kOptProgressive) != 0);
    Enable(r.hook, kQualityField, (r.options & kOptQuality) != 0);
}

void ShowSubs(SaveRecord &r) {
    const bool any = Count(r.hook, kSubList) > 0;
    Show(r.hook, kSubList, any);
    Show(r.hook, kSubLabel, any);
}

void SetDefaultExtension(SaveRecord &r) {
    // A negative text number means the format has no extension; the default then becomes empty,
    // and Rename leaves the typed name alone.
    const int t = ExtensionText(r.parm->nFormat);
    CopyBounded(r.ext, sizeof r.ext, t < 0 ? "" : Text(t));
    // The Explorer dialog has to be told of the change by message; rewriting the buffer is not
    // enough for it.
    if (r.explorer) SendMessageA(System(r), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(r.ext));
}

// Rebuilds the sub-format list for the type at pos, restores the wanted selection if it still
// fits, then refreshes the derived state and the extension. Callers that want the first entry set
// nSubFormat to -1 beforehand.
void FillSubs(SaveRecord &r, int pos) {
    HWND h = r.hook;
    Msg(h, kSubList, CB_RESETCONTENT);
    const SaveRow &row = Row(RowAt(r, pos));
    // One bit per sub-format, bit 0 for the first. All bits are set when there is no caller's
    // list, so nothing is left out.
    const uint32_t offered = r.list && pos >= 0 && pos < r.count ? r.list[pos].uSubFormats : 0xFFFFFFFFu;
    for (int i = 0; i < row.subCount; ++i) {
        // The mask has 32 bits, so an index of 32 or more cannot be masked and is offered; the
        // test also keeps the shift within range.
        if (i < 32 && !(offered & (1u << i))) continue;
        const LRESULT at = Msg(h, kSubList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(Sub(row, i).text)));
        Msg(h, kSubList, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
    }
    const int n = Count(h, kSubList);
    // Read before Evaluate, which overwrites nSubFormat with the selection made here.
    const int want = r.parm->nSubFormat;
    Msg(h, kSubList, CB_SETCURSEL, static_cast<WPARAM>(want >= 0 && want < n ? want : 0));
    Evaluate(r);
    SetDefaultExtension(r);
}

// Rebuilds the multipage list from the number of modes the current format supports. With none,
// both the list and the page field are disabled. A stored mode beyond the count falls back to 0,
// and the corrected value is written to the parameters.
void FillMultipage(SaveRecord &r) {
    HWND h = r.hook;
    Msg(h, kMultiList, CB_RESETCONTENT);
    const int n = r.multipage ? MultipageModes(r.parm->nFormat) : 0;
    if (n == 0) {
        Enable(h, kMultiList, false);
        Enable(h, kPageField, false);
        return;
    }
    for (int i = 0; i < n; ++i) Msg(h, kMultiList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(234 + i)));
    const int mode = r.parm->nMultipage >= 0 && r.parm->nMultipage < n ? r.parm->nMultipage : 0;
    Msg(h, kMultiList, CB_SETCURSEL, static_cast<WPARAM>(mode));
    r.parm->nMultipage = mode;
    Enable(h, kMultiList, true);
    // The page field matters for replace and insert; for overwrite and append, Ok sets the page
    // number itself.
    Enable(h, kPageField, mode == DLG_SAVE_REPLACE || mode == DLG_SAVE_INSERT);
}

// Any number passes for a lossless choice, since Y_DlgFileSave sets the factor to 0 before saving
// in that case.
bool QualityOk(const SaveRecord &r, int q) { return r.lossless || QualityValid(r.parm->nFormat, q); }

void SelectPasses(HWND h, int id, int passes) {
    Msg(h, id, CB_RESETCONTENT);
    for (int i = 183; i <= 194; ++i) Msg(h, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(i)));
    // Entry 0 stands for any other value, entry 1 for -1, and entries 2 to 11 for 1 to 10 passes.
    // Three passes select entry 4, and Ok turns entry 4 back into 3.
    const int at = passes >= 1 && passes <= 10 ? passes + 1 : passes == -1 ? 1 : 0;
    Msg(h, id, CB_SETCURSEL, static_cast<WPARAM>(at));
}

// Shows the option groups the caller's flags ask for and fills them from the parameters. It runs
// once, before the old form's Common but after the Explorer form's, where it waits for
// CDN_INITDONE.
void OptionSetup(SaveRecord &r) {
    HWND h = r.hook;
    _FILESAVEPARM &p = *r.parm;
    if (r.flags & DLG_FS_PROGRESSIVE) {
        SelectPasses(h, kPassList, p.nPasses);
        Show(h, kPassList, true);
        Show(h, kPassLabel, true);
        p.bProgressive = 1;
    }
    if (r.flags & DLG_FS_MULTIPAGE) {
        for (int id : {kMultiLabel, kMultiList, kPageLabel, kPageField}) Show(h, id, true);
        r.multipage = true;
    }
    // Page numbers start at 1, so zero or a negative number from the caller is raised to it.
    if (p.nPageNumber < 1) p.nPageNumber = 1;
    if (r.multipage) {
        FillMultipage(r);
        SetDlgItemInt(h, kPageField, static_cast<UINT>(p.nPageNumber), FALSE);
    }
    if (r.flags & DLG_FS_STAMP) {
        for (int id : {kStampGroup, kStampCheck, kStamp8, kStamp24, kStampWLabel, kStampHLabel, kStampW, kStampH})
            Show(h, id, true);
        CheckDlgButton(h, kStampCheck, p.bSaveWithStamp ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(h, kStamp8, p.nStampBits == 8 ? BST_CHECKED : BST_UNCHECKED);
        // Any depth other than 8 shows as 24, so one of the two buttons is checked.
        CheckDlgButton(h, kStamp24, p.nStampBits == 8 ? BST_UNCHECKED : BST_CHECKED);
        SetDlgItemInt(h, kStampW, static_cast<UINT>(p.nStampWidth), TRUE);
        SetDlgItemInt(h, kStampH, static_cast<UINT>(p.nStampHeight), TRUE);
    } else {
        // the dialog ends at the stamp group's left edge
        HWND sys = System(r);
        RECT g{}, d{};
        GetWindowRect(GetDlgItem(h, kStampGroup), &g);
        GetWindowRect(sys, &d);
        // Both edges are in screen coordinates, so their difference is the new width: a dialog
        // starting at 100 with the group at 520 becomes 420 wide. SWP_NOMOVE makes the two zeros
        // irrelevant, and the height stays.
        SetWindowPos(sys, nullptr, 0, 0, g.left - d.left, d.bottom - d.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    if (r.flags & DLG_FS_QFACTOR) {
        Show(h, kQualityLabel, true);
        Show(h, kQualityField, true);
        SetDlgItemInt(h, kQualityField, static_cast<UINT>(p.nQFactor), TRUE);
    }
    if (!QualityOk(r, p.nQFactor)) {
        SetFocus(GetDlgItem(h, kQualityField));
        Msg(h, kQualityField, EM_SETSEL, 0, -1);
    }
}

// What both forms do when the hook starts.
void Common(SaveRecord &r) {
    // An nFilterIndex of 0 would give -1, so it is raised to the first entry.
    FillSubs(r, std::max(0, r.initialIndex - 1));
    // FillSubs has just run Evaluate, so this flag now comes from the selected type's options and
    // no longer from the DLG_FS_MULTIPAGE flag.
    if (r.multipage) FillMultipage(r);
    ShowSubs(r);
}

// Pairs of control id and text number. In the old form the system's controls and the added ones
// share one window, so one table serves; the Explorer form needs two, one for the child window and
// one for the system dialog.
const Label kOldTexts[] = {{IDOK, 362},        {IDCANCEL, 1},       {kHelpOld, 2},       {1089, 379},
                           {1090, 377},        {1092, 378},         {1091, 380},         {kMultiLabel, 381},
                           {kPageLabel, 382},  {kQualityLabel, 383}, {kSubLabel, 384},   {kStampGroup, 385},
                           {kStampCheck, 386}, {kStamp8, 387},      {kStamp24, 388},     {kStampWLabel, 389},
                           {kStampHLabel, 390}, {kPassLabel, 391}};
const Label kChildTexts[] = {{kMultiLabel, 375},  {kPageLabel, 376},   {kQualityLabel, 373}, {kSubLabel, 372},
                             {kStampGroup, 366},  {kStampCheck, 367},  {kStamp8, 368},       {kStamp24, 369},
                             {kStampWLabel, 370}, {kStampHLabel, 371}, {kPassLabel, 374}};
const Label kSystemTexts[] = {{IDOK, 362}, {IDCANCEL, 1}, {kSysHelp, 2}, {1089, 363}, {1091, 364}, {1090, 365}};

// Follows a new type selection. With keepSub false the sub-format returns to the first entry;
// CDN_SELCHANGE passes true because there the file selection moved, and the user's sub-format
// should survive.
void TypeChanged(SaveRecord &r, bool keepSub) {
    if (!keepSub) r.parm->nSubFormat = -1;
    const LRESULT sel = Msg(System(r), kTypes, CB_GETCURSEL);
    FillSubs(r, sel < 0 ? 0 : static_cast<int>(sel));
    if (r.multipage) FillMultipage(r);
    ShowSubs(r);
    Enable(r.hook, kPassList, r.parm->nFormat == FILE_JBIG);
}

// Explorer style: the typed name takes the new default extension.
void Rename(SaveRecord &r) {
    HWND sys = System(r);
    if (!r.ext[0]) return;
    char name[kPathMax] = "";
    GetDlgItemTextA(sys, kName, name, sizeof name);
    // A directory name is left as typed, since swapping its extension would name something else.
    if (!name[0] || IsDirectory(name)) return;
    std::string n = name;
    const size_t dot = n.rfind('.');
    // Cuts at the last dot, so "scan.01.bmp" with the extension "tif" becomes "scan.01.tif"; a
    // name without a dot just gains the extension.
    if (dot != std::string::npos) n.resize(dot);
    n += std::string(".") + r.ext;
    CopyBounded(r.parm->szFileName, sizeof r.parm->szFileName, n.c_str());
    SendMessageA(sys, CDM_SETCONTROLTEXT, kName, reinterpret_cast<LPARAM>(n.c_str()));
}

void CheckQuality(SaveRecord &r) {
    if (!QualityOk(r, r.parm->nQFactor)) Refuse(r.hook, kQualityField);
}

// The OK checks; false keeps the dialog open.
bool Ok(SaveRecord &r) {
    HWND h = r.hook;
    _FILESAVEPARM &p = *r.parm;
    // A quality check may still be waiting from the last keystroke; the field is checked below, so
    // the timer must not fire afterwards.
    KillTimer(h, kQualityTimer);
    if (r.explorer) {
        // When the Explorer form sends CDN_FILEOK the system has already put the full path in the
        // request. The old form's OK command reaches the hook before the system handles it, so
        // there the name comes from the edit control.
        if (r.request->lpstrFile && strlen(r.request->lpstrFile) < kPathMax)
            CopyBounded(p.szFileName, sizeof p.szFileName, r.request->lpstrFile);
    } else {
        GetDlgItemTextA(h, kName, p.szFileName, sizeof p.szFileName);
    }
    // Must come before the checks: the format, lossless and multipage values they use are set
    // here.
    Evaluate(r);
    if (r.multipage) {
        p.nMultipage = static_cast<int>(Msg(h, kMultiList, CB_GETCURSEL));
        p.nPageNumber = static_cast<int>(GetDlgItemInt(h, kPageField, nullptr, FALSE));
    }
    // Starts from defaults on each attempt, because flags are OR-ed in below and a refused attempt
    // would otherwise leave its flags behind.
    Y_GetDefaultSaveFileOption(&r.save);
    if (p.nMultipage == DLG_SAVE_OVERWRITE) p.nPageNumber = 1;
    else if (p.nMultipage == DLG_SAVE_APPEND) p.nPageNumber = 2;
    else if (p.nMultipage == DLG_SAVE_REPLACE) r.save.Flags |= SAVEFILEOPTION_REPLACEPAGE;
    else if (p.nMultipage == DLG_SAVE_INSERT) r.save.Flags |= SAVEFILEOPTION_INSERTPAGE;
    r.save.PageNumber = p.nPageNumber;
    // The format alone does not tell the interlaced variant apart, so the sub-format's text number
    // serves as the mark.
    if (r.sub && r.sub->text == kInterlacedGif) r.save.Flags |= SAVEFILEOPTION_INTERLACE;
    int passes = 0;
    if (p.bProgressive) {
        const LRESULT at = Msg(h, kPassList, CB_GETCURSEL);
        // The reverse of SelectPasses: entry 0 or no selection gives -2, entry 1 gives -1, and
        // entry 5 gives 4.
        passes = at <= 0 ? -2 : at == 1 ? -1 : static_cast<int>(at) - 1;
        // The pass count becomes a number of layers in SaveJbig, so the negative settings turn
        // into a single layer.
        if (p.nFormat == FILE_JBIG && passes < 0) passes = 1;
    }
    p.nPasses = passes;
    r.save.Passes = passes;
    bool stamp = false;
    if (r.flags & DLG_FS_QFACTOR) {
        BOOL okNum = FALSE;
        const int q = static_cast<int>(GetDlgItemInt(h, kQualityField, &okNum, TRUE));
        p.nQFactor = q;
        // A field that is not a number reads as 0, which might pass as a quality, so the success
        // flag has to be tested too.
        if (!okNum || !QualityOk(r, q)) {
            Refuse(h, kQualityField);
            return false;
        }
    }
    // A stamp needs a format that can hold one and a check box that is enabled as well as checked;
    // the tick can remain on a box that a type change has disabled.
    if (StampFormat(p.nFormat) && IsWindowEnabled(GetDlgItem(h, kStampCheck)) &&
        IsDlgButtonChecked(h, kStampCheck) == BST_CHECKED) {
        stamp = true;
        r.save.Flags |= SAVEFILEOPTION_STAMP;
        r.stampBits = IsDlgButtonChecked(h, kStamp8) == BST_CHECKED ? 8 : 24;
        for (int id : {kStampW, kStampH}) {
            BOOL okNum = FALSE;
            const int v = static_cast<int>(GetDlgItemInt(h, id, &okNum, TRUE));
            if (!okNum || v < 1 || v > 255) {
                Refuse(h, id);
                return false;
            }
            (id == kStampW ? r.stampW : r.stampH) = v;
        }
    }
    p.bSaveWithStamp = stamp ? 1 : 0;
    // Without a stamp the caller's stamp depth and size are left as they were.
    if (stamp) {
        p.nStampBits = r.save.StampBits = r.stampBits;
        p.nStampWidth = r.save.StampWidth = r.stampW;
        p.nStampHeight = r.save.StampHeight = r.stampH;
    }
    // Reached after all checks have passed; a refusal returns earlier and the dialog stays open.
    r.result = YX_OK;
    return true;
}

void OutOfRangeStamp(HWND h, int id) {
    BOOL okNum = FALSE;
    const int v = static_cast<int>(GetDlgItemInt(h, id, &okNum, TRUE));
    if (!okNum || v < 1 || v > 254) Refuse(h, id);
}

// Commands of the option controls, both forms.
bool OptionCommand(SaveRecord &r, int id, int code) {
    HWND h = r.hook;
    _FILESAVEPARM &p = *r.parm;
    switch (id) {
    case kSubList:
        if (code != CBN_SELCHANGE) return false;
        Enable(h, kMultiList, false);
        // Evaluate does not touch the page field, so it is switched off first; FillMultipage turns
        // it on again if the new sub-format and mode call for it.
        Enable(h, kPageField, false);
        Evaluate(r);
        SetDefaultExtension(r);
        EnableByOptions(r);
        if (r.multipage) FillMultipage(r);
        return true;
    case kMultiList:
        if (code != CBN_SELCHANGE) return false;
        p.nMultipage = static_cast<int>(Msg(h, kMultiList, CB_GETCURSEL));
        Enable(h, kPageField, p.nMultipage == DLG_SAVE_REPLACE || p.nMultipage == DLG_SAVE_INSERT);
        return true;
    case kQualityField: {
        if (code != EN_CHANGE) return false;
        BOOL okNum = FALSE;
        const int q = static_cast<int>(GetDlgItemInt(h, kQualityField, &okNum, TRUE));
        // Filling the field from code also raises EN_CHANGE; an unchanged value is ignored, and so
        // is text that is not yet a number.
        if (!okNum || q == p.nQFactor) return true;
        p.nQFactor = q;
        // 0 and 1 may be the start of a longer number: checked a second later
        if (q == 0 || q == 1) SetTimer(h, kQualityTimer, 1000, nullptr);
        else CheckQuality(r);
        return true;
    }
    case kStamp8:
    case kStamp24:
        if (code != BN_CLICKED) return false;
        // Both buttons are set by hand so that exactly one of the pair stays checked.
        CheckDlgButton(h, kStamp8, id == kStamp8 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(h, kStamp24, id == kStamp24 ? BST_CHECKED : BST_UNCHECKED);
        p.nStampBits = id == kStamp8 ? 8 : 24;
        return true;
    case kStampW:
    case kStampH:
        if (code != EN_CHANGE) return false;
        OutOfRangeStamp(h, id);
        return true;
    default: return false;
    }
}

// The timer repeats until killed, so it is stopped at its first tick. The check uses the factor
// stored by then, not the one that started the wait: typing 1 and then 15 within the second checks
// 15.
bool Timer(SaveRecord &r, WPARAM w) {
    if (w != kQualityTimer) return false;
    KillTimer(r.hook, kQualityTimer);
    CheckQuality(r);
    return true;
}

INT_PTR WmHelp(const SaveRecord &r, LPARAM l) { return HelpAbout(r.help, DLG_HELP_FILESAVE95, r.user, l); }

SaveRecord *Start(HWND h, LPARAM l) {
    SaveRecord *r = BindRecord<SaveRecord>(h, l);
    if (r) r->hook = h;
    return r;
}

UINT_PTR CALLBACK OldHook(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        // The record must be bound before any option routine runs, since they all reach the
        // controls through its hook window.
        SaveRecord *r = StartOldForm(h, Start(h, l), kOldTexts, kHelpOld);
        if (!r) return TRUE;
        OptionSetup(*r);
        Common(*r);
        // Comes last because Common runs Evaluate, which sets the same controls.
        EnableByOptions(*r);
        return TRUE;
    }
    SaveRecord *r = Of(h);
    if (!r) return FALSE;
    if (m == WM_HELP) return static_cast<UINT_PTR>(WmHelp(*r, l));
    if (m == WM_TIMER) return Timer(*r, w) ? TRUE : FALSE;
    if (m != WM_COMMAND) return FALSE;
    const int id = LOWORD(w), code = HIWORD(w);
    if (OptionCommand(*r, id, code)) return TRUE;
    switch (id) {
    case kTypes:
        if (code == CBN_SELCHANGE) TypeChanged(*r, false);
        return FALSE; // the system dialog follows the type too
    case IDOK: return Ok(*r) ? FALSE : TRUE; // refused: the command is taken here
    case IDCANCEL:
        // An earlier OK may have passed the checks here and then been turned down by the system
        // dialog, leaving YX_OK in the record, so cancelling puts the code back.
        r->result = YX_ERR_DLG_CANCELLED;
        EndDialog(h, IDCANCEL);
        return TRUE;
    case kHelpOld:
        if (r->help) r->help(DLG_HELP_FILESAVE, -1, r->user);
        return TRUE;
    default: return FALSE;
    }
}

// Hook of the child window that the Explorer dialog embeds. The system's own controls are in its
// parent, and that dialog reports through WM_NOTIFY.
UINT_PTR CALLBACK ExplorerHook(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        SaveRecord *r = Start(h, l);
        if (!r) return FALSE;
        Common(*r);
        EnableByOptions(*r);
        return TRUE;
    }
    SaveRecord *r = Of(h);
    if (!r) return FALSE;
    if (m == WM_HELP) return static_cast<UINT_PTR>(WmHelp(*r, l));
    if (m == WM_TIMER) return Timer(*r, w) ? TRUE : FALSE;
    if (m == WM_COMMAND) return OptionCommand(*r, LOWORD(w), HIWORD(w)) ? TRUE : FALSE;
    if (m != WM_NOTIFY) return FALSE;
    HWND sys = GetParent(h);
    switch (reinterpret_cast<const NMHDR *>(l)->code) {
    // Sent once the system has finished arranging its controls, so fonts, position and the
    // narrowing in OptionSetup are applied to the final layout.
    case CDN_INITDONE:
        FontToChildren(h);
        FontToChildren(sys);
        SetTexts(h, kChildTexts);
        SetTexts(sys, kSystemTexts);
        CentreOver(sys, r->request->hwndOwner);
        OptionSetup(*r);
        break;
    case CDN_TYPECHANGE:
        TypeChanged(*r, false);
        // Uses the extension TypeChanged has just stored, so the order matters.
        Rename(*r);
        break;
    case CDN_SELCHANGE: {
        TypeChanged(*r, true);
        std::string path;
        if (SystemPath(h, CDM_GETFILEPATH, &path)) CopyBounded(r->parm->szFileName, kPathMax, path.c_str());
        break;
    }
    case CDN_HELP:
        if (r->help) r->help(DLG_HELP_FILESAVE95, -1, r->user);
        break;
    case CDN_FILEOK:
        // For a dialog procedure the answer to a notification goes in DWLP_MSGRESULT and counts if
        // TRUE is returned; a nonzero value keeps the dialog open.
        SetWindowLongPtrA(h, DWLP_MSGRESULT, Ok(*r) ? 0 : 1);
        return TRUE;
    default: break;
    }
    return FALSE;
}

// The filter list: per entry the row's name (40 characters at most), NUL,
// "*." and the extension (3 at most), NUL; an extra NUL at the end.
bool BuildFilter(const SaveRecord &r, std::vector<char> *out) {
    const int n = r.list ? r.count : kRowCount;
    // 47 is the longest entry: 40 for the name, 1 for its NUL, 2 for "*.", 3 for the extension and
    // 1 for its NUL. The extra byte, zero like the rest, closes the list even when all entries are
    // full length.
    out->assign(static_cast<size_t>(n) * 47 + 1, '\0');
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        const SaveRow &row = Row(RowAt(r, i));
        const std::string name = std::string(Text(row.text)).substr(0, 40);
        const std::string ext = std::string(Text(row.extText)).substr(0, 3);
        memcpy(out->data() + at, name.c_str(), name.size() + 1);
        at += name.size() + 1;
        const std::string pat = "*." + ext;
        memcpy(out->data() + at, pat.c_str(), pat.size() + 1);
        at += pat.size() + 1;
    }
    return true;
}

// The built-in list's first entry: the last row of the depth with a
// sub-format of the format, or the first row of both without sub-formats.
void InitialEntry(_FILESAVEPARM &p, OPENFILENAMEA &ofn) {
    // With no match, the caller's filter index and sub-format stay as given. The index counts from
    // 1, hence the added 1 to the display position.
    for (int row = 0; row < kRowCount; ++row) {
        const SaveRow &rw = Row(row);
        if (rw.depth != p.nBitsPerPixel) continue;
        if (rw.subCount > 0) {
            for (int i = 0; i < rw.subCount; ++i)
                if (Sub(rw, i).format == p.nFormat) {
                    p.nSubFormat = i;
                    ofn.nFilterIndex = static_cast<DWORD>(DisplayPosition(row) + 1);
                    break;
                }
        } else if (rw.format == p.nFormat) {
            p.nSubFormat = 0;
            ofn.nFilterIndex = static_cast<DWORD>(DisplayPosition(row) + 1);
            return;
        }
    }
}

// A JBIG save: the thread's save resolutions kept and put back around it.
int SaveJbig(SaveRecord &r, const char *path) {
    _FILESAVEPARM &p = *r.parm;
    uint32_t kept = 0;
    Y_GetSaveResolution(&kept, nullptr);
    // The first call fetches the count, which sizes the array for the second call.
    std::vector<DIMENSION> old(kept);
    if (kept) Y_GetSaveResolution(&kept, old.data());
    const int layers = std::max(1, p.nPasses);
    std::vector<DIMENSION> now(static_cast<size_t>(layers));
    int w = p.pBitmap->nWidth, hgt = p.pBitmap->nHeight;
    for (auto &d : now) {
        // Each layer halves the one before: three passes on 1000 by 600 give 1000x600, 500x300 and
        // 250x150. A narrow picture reaches 0 by integer division, so sizes are held at 1 or more.
        d.nWidth = std::max(1, w);
        d.nHeight = std::max(1, hgt);
        w /= 2, hgt /= 2;
    }
    Y_SetSaveResolution(static_cast<uint32_t>(now.size()), now.data());
    const int st = Y_SaveBitmap(path, p.pBitmap, p.nFormat, p.nBitsPerPixel, p.nQFactor, &r.save);
    // Restored whether or not the save worked; a count of 0 with null puts back an empty list.
    Y_SetSaveResolution(kept, kept ? old.data() : nullptr);
    return st;
}

} // namespace
} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgFileSave(HWND hWndOwner, OPENFILENAMEA *pOfn, _FILESAVEPARM *pParm, uint32_t uFlags,
                         const _FILESAVEFORMAT *pFormats, int32_t nCount, YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!pParm || !pOfn) return YX_ERR_PARAMETER;
    // Done before InitialEntry, which compares this format with those in the table.
    if (pParm->nFormat == FILE_CMP) pParm->nFormat = FILE_YORL;
    // Explorer style needs system version 4 or later. The flag is cleared before it is copied to
    // the record, so the hook, template and flags chosen below agree.
    if (MajorVersion() < 4) uFlags &= ~DLG_FS_95STYLE;
    SaveRecord r;
    // Checked before the dialog opens, so the user does not fill it in for a bitmap that cannot be
    // saved.
    if ((uFlags & DLG_FS_AUTOPROCESS) && !Allocated(pParm->pBitmap)) return YX_ERR_BITMAP;
    r.parm = pParm;
    r.flags = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.request = pOfn;
    r.explorer = (uFlags & DLG_FS_95STYLE) != 0;
    if (nCount > 0) {
        if (!pFormats) return YX_ERR_PARAMETER;
        // RowAt indexes the table with these numbers unchecked, so a bad one is refused here.
        for (int i = 0; i < nCount; ++i)
            if (pFormats[i].nRow < 0 || pFormats[i].nRow >= kRowCount) return YX_ERR_PARAMETER;
        r.list = pFormats;
        r.count = nCount;
    } else {
        InitialEntry(*pParm, *pOfn);
    }
    std::vector<char> filter;
    try {
        BuildFilter(r, &filter);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    if (pParm->nStampBits != 8 && pParm->nStampBits != 24) pParm->nStampBits = 24;
    // Read after InitialEntry, which may have changed the index.
    r.initialIndex = static_cast<int>(pOfn->nFilterIndex);
    EnsureTemplates();
    pOfn->hwndOwner = hWndOwner;
    pOfn->lpstrCustomFilter = nullptr;
    pOfn->nMaxCustFilter = 0;
    pOfn->lpstrDefExt = r.ext;
    pOfn->lpstrFilter = filter.data();
    pOfn->hInstance = Module();
    pOfn->lCustData = reinterpret_cast<LPARAM>(&r);
    // Hook and template are a pair: each hook expects the controls of its own template.
    pOfn->lpfnHook = reinterpret_cast<LPCCHOOKPROC>(r.explorer ? &ExplorerHook : &OldHook);
    pOfn->lpTemplateName = MAKEINTRESOURCEA(r.explorer ? 22201 : 22200);
    pOfn->Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY |
                   (r.explorer ? OFN_EXPLORER : 0) | (pfnHelp ? OFN_SHOWHELP : 0);
    int result;
    {
        CallGuard guard(pParm->pBitmap);
        Y_GetDefaultSaveFileOption(&r.save);
        if (!GetSaveFileNameA(pOfn)) {
            result = CommonDialogFailure();
        } else {
            result = r.result;
            if (result == YX_OK) {
                // Ok accepts any factor for a lossless choice; this replaces it before the save
                // and in what the caller gets back.
                if (r.lossless) pParm->nQFactor = 0;
                if (uFlags & DLG_FS_AUTOPROCESS)
                    result = Waiting([&] {
                        return pParm->nFormat == FILE_JBIG
                                   ? SaveJbig(r, pOfn->lpstrFile)
                                   : Y_SaveBitmap(pOfn->lpstrFile, pParm->pBitmap, pParm->nFormat,
                                                  pParm->nBitsPerPixel, pParm->nQFactor, &r.save);
                    });
            }
        }
    }
    // The filter text belongs to a local vector that ends with this call, so the caller's
    // structure must not keep pointing at it.
    pOfn->lpstrFilter = nullptr;
    return result;
} YX_CATCH(-1)
