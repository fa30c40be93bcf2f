// The module's resources, kept as data: the popup menu "RMENU_POPUP", the
// value dialog (401) and the directory dialog (402); and Save As.
#include <yx/yxfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "instance.h"

namespace yxnp {
namespace {

// Short names that keep the menu table readable; E marks the last item of a menu level.
constexpr UINT S = MF_STRING, P = MF_POPUP, E = MF_END, SEP = MF_SEPARATOR;

// The menu tree flattened in order: a P row opens a submenu, and the rows after it belong to it up
// to and including the one with E. "Zoom &In" thus holds 230 to 236, and the next row is back in
// the level above. "&Paint Effect" closes "I&mage" in the same way after the nested "&Effects" has
// ended. Moving or adding a last row means moving its E as well.
const YxMenuItemTemplate kMenu[] = {
    {P | E, 0, "DISPLAY"},
    {S, 249, "&Copy"},
    {P, 0, "Zoom &In"},
    {S, 230, "&2x"}, {S, 231, "&3x"}, {S, 232, "&4x"}, {S, 233, "&5x"}, {S, 234, "&6x"}, {S, 235, "&7x"},
    {S | E, 236, "&8x"},
    {P, 0, "Zoom O&ut"},
    {S, 237, "1/&2x"}, {S, 238, "1/&3x"}, {S, 239, "1/&4x"}, {S, 240, "1/&5x"}, {S, 241, "1/&6x"},
    {S, 242, "1/&7x"}, {S | E, 243, "1/&8x"},
    {S, 244, "&Resample"},
    {S, 229, "&Normal"},
    {SEP, 0, nullptr},
    {P, 0, "I&mage"},
    {P, 0, "&Rotate"},
    {S, 250, "Fast 90 Clockwise"}, {S, 251, "Fast 180 Clockwise"}, {S | E, 252, "Fast 270 Clockwise"},
    {S, 253, "&Flip"},
    {S, 254, "Re&verse"},
    {S, 265, "&Shear"},
    {S, 266, "&Deskew"},
    {S, 315, "&Auto Trim"},
    {S, 314, "Picturi&ze"},
    {P, 0, "&Effects"},
    {S, 268, "&Posterize"}, {S, 269, "&Mosaic"}, {S, 270, "&Average"}, {S, 271, "M&edian"},
    {S, 272, "&Sharpen"}, {S, 273, "Add &Noise"}, {S, 274, "&Emboss"}, {S, 275, "&Oilify"},
    {S, 276, "&Despeckle"}, {S, 277, "E&dge Enhance"},
    {P, 0, "&Spatial Filters"},
    {S, 279, "&Gradient"}, {S, 280, "&Laplacian"}, {S, 281, "&Sobel"}, {S, 282, "&Prewitt"},
    {S, 283, "S&hift & Difference"}, {S | E, 284, "L&ine Segment"},
    {P, 0, "&Binary Filters"},
    {S, 310, "&Erosion"}, {S | E, 311, "&Dilation"},
    {S, 312, "Ma&x ..."},
    {S | E, 313, "Mi&n ..."},
    {S | E, 248, "&Paint Effect"},
    {P, 0, "&Color"},
    {P, 0, "&Resolution"},
    {S, 255, "&1 Bits Per Pixel"}, {S, 256, "&4 Bits Per Pixel"}, {S, 257, "&8 Bits Per Pixel"},
    {S, 258, "1&6 Bits Per Pixel"}, {S, 259, "&24 Bits Per Pixel"}, {S | E, 260, "&32 Bits Per Pixel"},
    {P, 0, "&Gray Scale"},
    {S, 262, "&8"}, {S, 263, "&12"}, {S | E, 264, "&16"},
    {P, 0, "&Fill"},
    {S, 298, "&Black"}, {S, 299, "&White"}, {S, 300, "&Red"}, {S, 301, "&Green"}, {S, 302, "B&lue"},
    {S, 303, "&Cyan"}, {S, 304, "&Magenta"}, {S | E, 305, "&Yellow"},
    {S, 261, "&Invert"},
    {S, 285, "&Brightness"}, {S, 286, "&Contrast"}, {S, 287, "&Hue"}, {S, 288, "&Saturation"},
    {S, 289, "H&istogram Equalize"}, {S, 290, "S&tretch Intensity"}, {S, 291, "Ga&mma Correct"},
    {S, 292, "Hist&o Contrast"}, {S, 293, "&Unique Colors"}, {S, 294, "S&olarize"},
    {S, 295, "Co&ntour Filter"}, {S, 296, "Intensit&y Detect"}, {S, 297, "Ha&lf Tone"},
    {S | E, 306, "&Window Level"},
    {SEP, 0, nullptr},
    {S | E, kCmdSaveAs, "&Save As..."},
};

// Control ids shared by the templates below and the dialog procedures; they have to agree in both
// places.
constexpr int kValueLabel = 413, kValueEdit = 411, kValueBar = 412;
constexpr int kDirEdit = 421;

// Items and templates are static because each template points at its item array and has to stay
// valid after this function returns. The 5 before the array equals its number of rows, so both
// change together. The labels with id -1 are never addressed by the procedures.
void RegisterDialogs(HINSTANCE m) {
    static const YxDialogItem kValueItems[] = {
        {WS_VISIBLE | SS_LEFT, 0, 6, 8, 50, 10, kValueLabel, "STATIC", "&Value", nullptr},
        {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 6, 50, 12, kValueEdit, "EDIT", "", nullptr},
        {WS_VISIBLE | WS_TABSTOP | SBS_HORZ, 0, 6, 24, 150, 10, kValueBar, "SCROLLBAR", nullptr, nullptr},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 30, 42, 45, 14, IDOK, "BUTTON", "OK", nullptr},
        {WS_VISIBLE | WS_TABSTOP, 0, 86, 42, 45, 14, IDCANCEL, "BUTTON", "Cancel", nullptr},
    };
    static const YxDialogTemplate kValue{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0,
                                         162, 62, "Value", 8, 400, "MS Sans Serif", 5, kValueItems};
    static const YxDialogItem kDirItems[] = {
        {WS_VISIBLE | SS_LEFT, 0, 6, 6, 220, 10, -1, "STATIC",
         "Directory where the images used for picturize will be found", nullptr},
        {WS_VISIBLE | SS_LEFT, 0, 6, 24, 40, 10, -1, "STATIC", "&Directory:", nullptr},
        {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 50, 22, 176, 12, kDirEdit, "EDIT", "", nullptr},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 66, 42, 45, 14, IDOK, "BUTTON", "OK", nullptr},
        {WS_VISIBLE | WS_TABSTOP, 0, 122, 42, 45, 14, IDCANCEL, "BUTTON", "Cancel", nullptr},
    };
    static const YxDialogTemplate kDir{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0,
                                       232, 62, "Choose directory", 8, 400, "MS Sans Serif", 5, kDirItems};
    YxRegisterDialogTemplate(m, MAKEINTRESOURCEA(kValueDialog), &kValue);
    YxRegisterDialogTemplate(m, MAKEINTRESOURCEA(kDirectoryDialog), &kDir);
}

// Set by RegisterResources, and tested by it and by DropResources.
bool g_bRegistered = false;

// Loading the module does no work: the resources are registered with the
// first window, and dropped when the module unloads.
__attribute__((destructor)) void DropResources() {
    // A module that never got a window has registered nothing, so there is nothing to drop.
    if (g_bRegistered)
        YxUnregisterModuleResources(Module());
}

// A signed whole number filling the edit, within the record's range.
bool ReadValue(HWND hDlg, const ValueRecord &r, int *pValue) {
    char sz[64];
    GetDlgItemTextA(hDlg, kValueEdit, sz, sizeof sz);
    char *end = nullptr;
    // strtol sets errno only on failure, so an older error has to be cleared first to be told
    // apart from an overflow.
    errno = 0;
    long v = strtol(sz, &end, 10);
    // Refuses an empty field (end == sz), trailing text such as "12x", overflow and values out of
    // range. *pValue is then left as it was, which the scroll code relies on. The range test is
    // done on the long, before it is narrowed to int.
    if (end == sz || *end || errno || v < r.nMin || v > r.nMax)
        return false;
    *pValue = (int)v;
    return true;
}

void Refuse(HWND hDlg, int nId) {
    MessageBeep(0);
    HWND hEdit = GetDlgItem(hDlg, nId);
    SetFocus(hEdit);
    // Selecting 0 to -1 marks the whole text, so that the next key typed replaces the refused
    // entry.
    SendMessageA(hEdit, EM_SETSEL, 0, -1);
}

INT_PTR ValueProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The instance travels as a window property: WM_INITDIALOG stores it and both ways of closing
    // remove it. Messages outside that span find null, and the command and scroll cases then
    // return FALSE.
    Instance *p = static_cast<Instance *>(GetPropA(hDlg, "yxnp value"));
    switch (uMsg) {
    case WM_INITDIALOG: {
        p = reinterpret_cast<Instance *>(lParam);
        // Stored before the controls are filled, because setting the edit's text sends EN_CHANGE,
        // whose handler needs the instance.
        SetPropA(hDlg, "yxnp value", p);
        const ValueRecord &r = p->Value;
        SetWindowTextA(hDlg, r.pszCaption);
        SetDlgItemTextA(hDlg, kValueLabel, r.pszLabel);
        HWND hBar = GetDlgItem(hDlg, kValueBar);
        // The range comes before the position, since a scroll bar limits the position to its
        // current range.
        SetScrollRange(hBar, SB_CTL, r.nMin, r.nMax, FALSE);
        SetScrollPos(hBar, SB_CTL, r.nValue, TRUE);
        SetDlgItemInt(hDlg, kValueEdit, (UINT)r.nValue, TRUE);
        return TRUE;
    }
    case WM_COMMAND:
        if (!p)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK: {
            int v = 0;
            if (!ReadValue(hDlg, p->Value, &v)) {
                Refuse(hDlg, kValueEdit);
                return TRUE;
            }
            p->Value.nValue = v;
            RemovePropA(hDlg, "yxnp value");
            EndDialog(hDlg, 1);
            return TRUE;
        }
        // nValue may already hold an edited number, as typing and scrolling write it at once. The
        // caller has to go by the result, 2 here, and not by the value.
        case IDCANCEL:
            RemovePropA(hDlg, "yxnp value");
            EndDialog(hDlg, 2);
            return TRUE;
        case kValueEdit:
            if (HIWORD(wParam) == EN_CHANGE) {
                int v = 0;
                // While typing, an unfinished number is ignored without complaint: with a range of
                // 10 to 255, the "1" on the way to "128" changes nothing. Only OK refuses it.
                if (ReadValue(hDlg, p->Value, &v)) {
                    p->Value.nValue = v;
                    SetScrollPos(GetDlgItem(hDlg, kValueBar), SB_CTL, v, TRUE);
                }
            }
            return TRUE;
        default: return FALSE;
        }
    case WM_HSCROLL: {
        if (!p)
            return FALSE;
        ValueRecord &r = p->Value;
        int v = r.nValue;
        // Scrolling goes on from the number in the edit if it is valid, otherwise from the last
        // accepted value.
        ReadValue(hDlg, r, &v);
        switch (LOWORD(wParam)) {
        case SB_LINELEFT: v -= r.nLine; break;
        case SB_LINERIGHT: v += r.nLine; break;
        case SB_PAGELEFT: v -= r.nPage; break;
        case SB_PAGERIGHT: v += r.nPage; break;
        case SB_THUMBPOSITION:
        // The thumb position arrives in 16 bits; the cast brings back its sign, so 0xFFF6 is read
        // as -10 and not as 65526.
        case SB_THUMBTRACK: v = (int16_t)HIWORD(wParam); break;
        case SB_LEFT: v = r.nMin; break;
        case SB_RIGHT: v = r.nMax; break;
        default: return TRUE;
        }
        // Steps may pass the ends: with a range of 0 to 100, a page of 10 up from 95 gives 105 and
        // is held at 100.
        v = v < r.nMin ? r.nMin : v > r.nMax ? r.nMax : v;
        r.nValue = v;
        SetDlgItemInt(hDlg, kValueEdit, (UINT)v, TRUE);
        SetScrollPos(GetDlgItem(hDlg, kValueBar), SB_CTL, v, TRUE);
        return TRUE;
    }
    default: return FALSE;
    }
}

// A folder that could be made current: it exists and may be entered. Asked
// without changing the process's current directory.
bool IsEnterableFolder(const char *psz) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as one. For a folder, X_OK is the
    // permission to enter it, not to list it.
    return *psz && stat(psz, &st) == 0 && S_ISDIR(st.st_mode) && access(psz, X_OK) == 0;
}

INT_PTR DirectoryProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    Instance *p = static_cast<Instance *>(GetPropA(hDlg, "yxnp directory"));
    switch (uMsg) {
    case WM_INITDIALOG:
        p = reinterpret_cast<Instance *>(lParam);
        SetPropA(hDlg, "yxnp directory", p);
        SetDlgItemTextA(hDlg, kDirEdit, p->szDirectory);
        return TRUE;
    case WM_COMMAND:
        if (!p)
            return FALSE;
        if (LOWORD(wParam) == IDOK) {
            char sz[260];
            GetDlgItemTextA(hDlg, kDirEdit, sz, sizeof sz);
            // The dialog stays open until the folder passes; szDirectory is written only on OK, so
            // Cancel keeps the earlier one.
            if (!IsEnterableFolder(sz)) {
                Refuse(hDlg, kDirEdit);
                return TRUE;
            }
            // The "%s" format keeps percent signs in a path literal, and the 260 byte buffer fits
            // whole into szDirectory.
            snprintf(p->szDirectory, sizeof p->szDirectory, "%s", sz);
            RemovePropA(hDlg, "yxnp directory");
            EndDialog(hDlg, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            RemovePropA(hDlg, "yxnp directory");
            EndDialog(hDlg, 2);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// One row for each entry of the Save As filter list, in the same order, because SaveAs finds the
// row by the filter's position.
struct SaveEntry {
    const char *pszName;
    int nFormat, nBits, nQuality;
};
// nBits 0: 8 for a grey image, else 24
const SaveEntry kSaveEntries[] = {
    {"CALS 1", FILE_CALS, 1, 0},       {"Yorl", FILE_YORL, 0, -1},        {"Yorl 1 bit", FILE_YORL1BIT, 1, 0},
    {"PCX 1", FILE_PCX, 1, 0},         {"PCX 4", FILE_PCX, 4, 0},         {"PCX 8", FILE_PCX, 8, 0},
    {"PCX 24", FILE_PCX, 24, 0},       {"TGA 8", FILE_TGA, 8, 0},         {"TGA 16", FILE_TGA, 16, 0},
    {"TGA 24", FILE_TGA, 24, 0},       {"TGA 32", FILE_TGA, 32, 0},       {"TIF 1", FILE_TIF, 1, 0},
    {"TIF LZW 1", FILE_TIFLZW, 1, 0},  {"TIF 4", FILE_TIF, 4, 0},         {"TIF LZW 4", FILE_TIFLZW, 4, 0},
    {"TIF 8", FILE_TIF, 8, 0},         {"TIF LZW 8", FILE_TIFLZW, 8, 0},  {"TIF 16", FILE_TIF, 16, 0},
    {"TIF LZW 16", FILE_TIFLZW, 16, 0}, {"TIF 24", FILE_TIF, 24, 0},      {"TIF LZW 24", FILE_TIFLZW, 24, 0},
    {"Windows BMP 1", FILE_BMP, 1, 0}, {"Windows BMP 4", FILE_BMP, 4, 0}, {"Windows BMP 8", FILE_BMP, 8, 0},
    {"Windows BMP 16", FILE_BMP, 16, 0}, {"Windows BMP 24", FILE_BMP, 24, 0}, {"Windows BMP 32", FILE_BMP, 32, 0},
    {"WMF 8", FILE_WMF, 8, 0},         {"WMF 24", FILE_WMF, 24, 0},
};

// Pairs of name and pattern, each ended by '|'. It has to list the same 29 entries as kSaveEntries
// in the same order, or a file is written in another format than the one chosen.
constexpr char kSaveFilter[] =
    "CALS 1|*.cal|Yorl|*.cmp|Yorl 1 bit|*.cmp|PCX 1|*.pcx|PCX 4|*.pcx|PCX 8|*.pcx|PCX 24|*.pcx|TGA 8|*.tga|"
    "TGA 16|*.tga|TGA 24|*.tga|TGA 32|*.tga|TIF 1|*.tif|TIF LZW 1|*.tif|TIF 4|*.tif|TIF LZW 4|*.tif|TIF 8|*.tif|"
    "TIF LZW 8|*.tif|TIF 16|*.tif|TIF LZW 16|*.tif|TIF 24|*.tif|TIF LZW 24|*.tif|Windows BMP 1|*.bmp|"
    "Windows BMP 4|*.bmp|Windows BMP 8|*.bmp|Windows BMP 16|*.bmp|Windows BMP 24|*.bmp|Windows BMP 32|*.bmp|"
    "WMF 8|*.wmf|WMF 24|*.wmf|";

// Shared by all instances; only the first Save As of the process proposes the current directory.
bool g_bSavedOnce = false;

} // namespace

HINSTANCE Module() {
    // The address of a function in this library identifies the library itself rather than the
    // program that loaded it. The static keeps the handle after the first call.
    static HINSTANCE h = YxModuleFromAddress(reinterpret_cast<const void *>(&Module));
    return h;
}

void RegisterResources() {
    if (g_bRegistered)
        return;
    g_bRegistered = true;
    HINSTANCE m = Module();
    YxRegisterMenuResource(m, "RMENU_POPUP", kMenu, (int)(sizeof kMenu / sizeof kMenu[0]));
    RegisterDialogs(m);
}

INT_PTR AskValue(Instance *p) {
    // Modal: it returns once ValueProc ends the dialog. p arrives there as the lParam of
    // WM_INITDIALOG, and the caller fills p->Value beforehand.
    return DialogBoxParamA(Module(), MAKEINTRESOURCEA(kValueDialog), p->hWnd, ValueProc, (LPARAM)p);
}

INT_PTR AskDirectory(Instance *p) {
    return DialogBoxParamA(Module(), MAKEINTRESOURCEA(kDirectoryDialog), p->hWnd, DirectoryProc, (LPARAM)p);
}

void SaveAs(Instance *p) {
    // the filter list with its separators as the dialog takes them
    std::string filter(kSaveFilter);
    for (char &c : filter)
        if (c == '|')
            c = '\0';
    // The final '|' has become one NUL; this one adds the empty string that ends a filter list.
    filter.push_back('\0');
    char szFile[256] = "";
    // Declared out here because ofn.lpstrInitialDir points into it until the dialog has returned.
    std::string cwd;
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = p->hWnd;
    ofn.lpstrFilter = filter.data();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = szFile;
    ofn.nMaxFile = sizeof szFile;
    ofn.lpstrTitle = "Save Bitmap File";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!g_bSavedOnce) {
        char sz[PATH_MAX];
        if (getcwd(sz, sizeof sz))
            cwd = sz;
        ofn.lpstrInitialDir = cwd.c_str();
    }
    // Set before the dialog is shown, so a cancelled one counts too.
    g_bSavedOnce = true;
    if (!GetSaveFileNameA(&ofn))
        return;
    // The filter index counts from 1: index 5 gives row 4, "PCX 4". An index of 0, where no listed
    // filter was chosen, falls back to the first row.
    const size_t nEntry = ofn.nFilterIndex >= 1 ? ofn.nFilterIndex - 1 : 0;
    if (nEntry >= sizeof kSaveEntries / sizeof kSaveEntries[0])
        return;
    const SaveEntry &e = kSaveEntries[nEntry];
    // The "Yorl" row has 0 bits, so a grey image is saved with 8 bits and others with 24.
    int nBits = e.nBits ? e.nBits : (p->Bitmap.nOrder == ORDER_GRAY ? 8 : 24);
    // Flag 1 is passed only when the depth really changes to 4 bits or fewer: a 24-bit image saved
    // as "TIF 4" gets 1, while a 4-bit one, or any save as "TIF 8", gets 2.
    uint32_t uFlags = (nBits <= 4 && nBits != p->Bitmap.nBitsPerPixel) ? 1u : 2u;
    HCURSOR hOld = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    Y_SaveFile(szFile, &p->Bitmap, e.nFormat, nBits, e.nQuality, uFlags, nullptr, nullptr, nullptr);
    SetCursor(hOld);
}

} // namespace yxnp
