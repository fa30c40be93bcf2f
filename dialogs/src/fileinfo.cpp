// The file-open dialog's sub-dialogs: the file's information with its
// comments, and the resolution a metafile, Photo CD, FlashPix or JBIG file
// is loaded at.
#include "fileopen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace yxdlg {
namespace {

// Runs two modal dialogs for the open dialog, each fed through the creation parameter.
// FileInfoButton brings the record's file name up to date, reads the file's information and hands
// a heap request to InfoProc, which fills the fields once. ImportResolution reads the information
// into a ResState on its stack; ResProc then lets the user choose a size, and ResOk puts it into
// the library's load resolution, where a later load finds it. Both need the OpenRecord to stay
// alive until the modal call returns.
constexpr int kPageField = 21005;

struct FormatText {
    int format, text;
};
// Pairs of format code and text slot, in no sorted order, so FormatName scans from the front. Two
// codes may share a slot, as 142 and 143 do.
const FormatText kFormats[] = {
    {1, 241},   {2, 242},   {3, 243},   {4, 244},   {5, 245},   {6, 246},   {10, 247},  {11, 248},  {21, 249},
    {23, 250},  {22, 251},  {24, 252},  {14, 253},  {15, 254},  {16, 255},  {17, 256},  {25, 257},  {27, 258},
    {28, 259},  {29, 260},  {26, 261},  {50, 262},  {51, 266},  {52, 267},  {53, 268},  {54, 269},  {55, 270},
    {56, 271},  {57, 272},  {59, 273},  {63, 274},  {64, 275},  {66, 276},  {67, 277},  {68, 278},  {69, 279},
    {70, 280},  {71, 281},  {72, 282},  {73, 283},  {74, 284},  {75, 285},  {76, 286},  {77, 287},  {78, 288},
    {79, 289},  {80, 290},  {81, 291},  {82, 292},  {83, 293},  {84, 294},  {85, 295},  {86, 296},  {87, 297},
    {88, 298},  {89, 299},  {90, 300},  {91, 305},  {92, 306},  {93, 307},  {94, 308},  {95, 309},  {96, 310},
    {97, 311},  {98, 312},  {99, 313},  {101, 314}, {116, 315}, {115, 316}, {117, 317}, {118, 318}, {119, 319},
    {121, 321}, {122, 322}, {123, 323}, {124, 324}, {125, 301}, {126, 302}, {127, 303}, {128, 304}, {129, 265},
    {130, 263}, {131, 264}, {108, 325}, {106, 326}, {107, 327}, {104, 328}, {105, 329}, {102, 330}, {103, 331},
    {111, 332}, {112, 333}, {110, 334}, {109, 335}, {58, 336},  {243, 338}, {246, 339}, {61, 2880}, {134, 2881},
    {132, 2889}, {133, 2890}, {62, 2901}, {136, 2902}, {137, 2903}, {138, 2910}, {139, 2911}, {140, 2912},
    {141, 2913}, {142, 2914}, {143, 2914}, {114, 2922}, {146, 2941}};
// An entry added or dropped has to change this count too, or the build stops.
static_assert(sizeof kFormats / sizeof kFormats[0] == 112, "112 format names");

// Formats whose comments 0 to 9 go into the fields 22356 to 22365.
const int kTiffLike[] = {2, 3, 5, 10, 11, 17, 21, 22, 23, 24, 25, 27, 28, 29, 85, 86, 87, 88,
                         93, 94, 95, 96, 97, 98, 101, 138, 139};
// Formats that show comments 10 to 20 and for which FileInfoButton picks template 22300 instead of
// 22301.
const int kDicom[] = {89, 90, 125, 126, 127, 128};

template <size_t N>
bool In(const int (&s)[N], int v) {
    return std::find(std::begin(s), std::end(s), v) != std::end(s);
}

// Made and deleted by FileInfoButton; the dialog borrows it through its creation parameter. The
// record pointer is not owned.
struct InfoRequest {
    struct_file_information info;
    char path[kPathMax];
    OpenRecord *record;
};

// The value is passed as a long long, so fmt must hold exactly one conversion of that size, such
// as %lld or %llu.
void SetNumber(HWND h, int id, const char *fmt, long long v) {
    char b[64];
    snprintf(b, sizeof b, fmt, v);
    SetDlgItemTextA(h, id, b);
}

// A comment into a field; a missing one leaves the field as it is.
void Comment(HWND h, const InfoRequest &q, int index, int id) {
    char buf[256] = "";
    _LOADFILEOPTION o = LoadOptions(*q.record, false);
    // The page comes from the information read, not from the record, so the comments belong to the
    // page whose sizes are shown.
    o.PageNumber = q.info.PageNumber;
    const int st = Y_ReadFileComment(q.path, index, buf, sizeof buf, &o);
    buf[255] = 0;
    if (st > 0 && buf[0]) SetDlgItemTextA(h, id, buf);
}

void InitInfo(HWND h, InfoRequest &q) {
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&q));
    FontToChildren(h);
    SetWindowTextA(h, Text(197));
    const int labels[] = {22302, 22303, 22304, 22305, 22306, 22307, 22308, 22309, 22342};
    // Slots 198 to 205 serve the first eight labels; the ninth, 22342, stands apart from the run
    // of ids and takes slot 206.
    for (int i = 0; i < 9; ++i) SetDlgItemTextA(h, labels[i], Text(i < 8 ? 198 + i : 206));
    SetDlgItemTextA(h, 22321, Text(217));
    SetDlgItemTextA(h, 22322, Text(218));
    for (int i = 0; i < 10; ++i) SetDlgItemTextA(h, 22323 + i, Text(207 + i));
    for (int i = 0; i < 11; ++i) SetDlgItemTextA(h, 22310 + i, Text(219 + i));
    SetDlgItemTextA(h, IDOK, Text(0));
    const struct_file_information &f = q.info;
    std::string format = FormatName(f.Format);
    // One byte longer than the field and zeroed, so the copy ends in a terminator even when the
    // field is filled to its last byte.
    char compression[sizeof f.Compression + 1] = "";
    memcpy(compression, f.Compression, sizeof f.Compression);
    std::string comp = compression;
    if (f.BitsPerPixel == 8 && f.Format == FILE_JFIF) format = "JPEG 4:0:0";
    if (f.BitsPerPixel == 8 && f.Format == FILE_JTIF) format = "JTIF 4:0:0";
    // Runs after the 4:0:0 names so that it replaces them: a JFIF file shows slot 230 as format
    // and compression, a JTIF file slot 231 and slot 230.
    if (f.Flags & 0x400) {
        if (f.Format == FILE_JFIF) format = comp = Text(230);
        if (f.Format == FILE_JTIF) format = Text(231), comp = Text(230);
    }
    SetDlgItemTextA(h, 22333, format.c_str());
    const std::string path = q.path;
    // A path with a separator shows its last part; a bare one falls back to the name in the file
    // information.
    if (path.find_first_of("/\\") != std::string::npos) {
        SetDlgItemTextA(h, 22334, LastPart(path).c_str());
    } else {
        char name[sizeof f.Name + 1] = "";
        memcpy(name, f.Name, sizeof f.Name);
        SetDlgItemTextA(h, 22334, name);
    }
    // These view perspectives lie on their side, so width and height change places: 800 x 600
    // stored is shown as 600 x 800.
    const bool turned = f.ViewPerspective == 4 || f.ViewPerspective == 5 || f.ViewPerspective == 7 ||
                        f.ViewPerspective == 8;
    SetNumber(h, 22335, "%lld", turned ? f.Height : f.Width);
    SetNumber(h, 22336, "%lld", turned ? f.Width : f.Height);
    // The cast to 32 bits unsigned comes before the widening; otherwise a negative int would be
    // sign-extended and print as a huge 64-bit number.
    SetNumber(h, 22337, "%llu", static_cast<uint32_t>(f.BitsPerPixel));
    SetNumber(h, 22338, "%llu", static_cast<uint32_t>(f.SizeDisk));
    SetNumber(h, 22339, "%llu", static_cast<uint32_t>(f.SizeMem));
    SetDlgItemTextA(h, 22340, comp.c_str());
    char page[48];
    if (q.record->flags & DLG_FO_FILEINFO_TOTALPAGES) snprintf(page, sizeof page, "%d / %d", f.PageNumber, f.TotalPages);
    else snprintf(page, sizeof page, "%d", f.PageNumber);
    SetDlgItemTextA(h, 22341, page);
    SetNumber(h, 22354, "%llu", static_cast<uint32_t>(f.XResolution));
    SetNumber(h, 22355, "%llu", static_cast<uint32_t>(f.YResolution));
    if (In(kTiffLike, f.Format)) {
        for (int i = 0; i < 10; ++i) Comment(h, q, i, 22356 + i);
    } else if (In(kDicom, f.Format)) {
        // Comment 10 + i goes to field 22343 + i, so comment 14 lands in 22347.
        for (int i = 0; i < 11; ++i) Comment(h, q, 10 + i, 22343 + i);
    } else if (f.Format == FILE_PNG) {
        // These labels were filled by the general loops above, so the PNG texts must be set after
        // them.
        SetDlgItemTextA(h, 22330, "");
        SetDlgItemTextA(h, 22331, "");
        SetDlgItemTextA(h, 22329, Text(233));
        SetDlgItemTextA(h, 22327, Text(232));
        // Comment index first, field id second. The indexes do not run in step with the ids, so a
        // plain loop as for the TIFF-like formats would fill the wrong fields.
        const std::pair<int, int> png[] = {{0, 22356},   {1, 22357},   {2, 22358}, {3, 22359}, {5, 22361},
                                           {175, 22363}, {9, 22365},   {176, 22362}, {177, 22360}, {178, 22364}};
        for (const auto &c : png) Comment(h, q, c.first, c.second);
    } else if (HWND first = GetDlgItem(h, 22356)) {
        // no comments: the dialog ends where they would start
        RECT c{}, d{};
        GetWindowRect(first, &c);
        GetWindowRect(h, &d);
        // Both tops are screen coordinates, so their difference is the window height from the
        // frame's top edge down to the first comment field.
        SetWindowPos(h, nullptr, 0, 0, d.right - d.left, c.top - d.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    // Comes last because centring uses the window's current size, which the branch above may have
    // cut.
    CentreOver(h, GetParent(h));
}

INT_PTR CALLBACK InfoProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        if (!l) {
            EndDialog(h, IDCANCEL);
            return TRUE;
        }
        InitInfo(h, *reinterpret_cast<InfoRequest *>(l));
        return TRUE;
    }
    if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
        EndDialog(h, LOWORD(w));
        return TRUE;
    }
    return FALSE;
}

// ---- import resolution ----------------------------------------------------

constexpr int kResLabel = 21201, kDpi = 21202, kResList = 21203, kResHelp = 21204, kWidthLabel = 21205,
              kWidth = 21206, kHeightLabel = 21207, kHeight = 21208;
// The position in this table is the index into pcdinfo's bAvailable and the number given to
// Y_SetPCDResolution; keep the order.
const char *const kPcdSizes[] = {"96x64", "192x128", "384x256", "768x512", "1536x1024", "3072x2048"};

// Lives on ImportResolution's stack while the modal dialog runs. For metafiles, info holds the
// size at the current dpi, and the two must change together through Reread.
struct ResState {
    OpenRecord *r;
    std::string path;
    struct_file_information info{};
    int dpi = 0;
    int format = 0;
};

ResState *ResOf(HWND h) { return reinterpret_cast<ResState *>(GetWindowLongPtrA(h, GWLP_USERDATA)); }

void Reread(ResState &s) {
    _LOADFILEOPTION o = LoadOptions(*s.r, false);
    // The resolution is set before the read because a metafile's reported width and height follow
    // from it.
    Y_SetWMFResolution(s.dpi);
    Y_FileInfo(s.path.c_str(), &s.info, 0, &o);
}

void ShowMetafile(HWND h, const ResState &s) {
    SetDlgItemInt(h, kDpi, static_cast<UINT>(s.dpi), FALSE);
    SetDlgItemInt(h, kWidth, static_cast<UINT>(s.info.Width), FALSE);
    SetDlgItemInt(h, kHeight, static_cast<UINT>(s.info.Height), FALSE);
}

// Fills the dialog for one of three kinds of file: metafile, Photo CD, or a list of stored sizes.
// False makes ResProc end the dialog as Cancel.
bool InitRes(HWND h, ResState &s) {
    OpenRecord &r = *s.r;
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
    FontToChildren(h);
    if (r.flags & DLG_GETRES_95CONTEXTHELP) AddContextHelp(h);
    if (r.help) ShowWindow(GetDlgItem(h, kResHelp), SW_SHOW);
    _LOADFILEOPTION o = LoadOptions(r, false);
    const int f = s.format;
    if (f == FILE_WMF || f == FILE_EMF) {
        // The file's own resolution wins; a file that reports none starts from the one saved when
        // the open dialog began.
        s.dpi = s.info.XResolution >= 1 ? s.info.XResolution : r.savedWmf;
        Reread(s);
        SetWindowTextA(h, Text(166));
        SetDlgItemTextA(h, kResLabel, Text(167));
        for (int id : {kDpi, kWidth, kHeight, kWidthLabel, kHeightLabel}) ShowWindow(GetDlgItem(h, id), SW_SHOW);
        ShowMetafile(h, s);
    } else if (f == FILE_PCD) {
        SetWindowTextA(h, Text(168));
        SetDlgItemTextA(h, kResLabel, Text(169));
        pcdinfo pi{};
        Y_GetPCDResolution(s.path.c_str(), &pi);
        for (int i = 0; i < 6; ++i)
            if (pi.bAvailable[i]) {
                const LRESULT at = SendDlgItemMessageA(h, kResList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPcdSizes[i]));
                // The size index travels as item data because unavailable sizes are skipped:
                // without 96x64, list position 0 stands for index 1.
                SendDlgItemMessageA(h, kResList, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
            }
        const LRESULT n = SendDlgItemMessageA(h, kResList, CB_GETCOUNT, 0, 0);
        // With all six sizes listed in table order, position 3 is 768x512; a list shorter than
        // four starts at its first entry.
        SendDlgItemMessageA(h, kResList, CB_SETCURSEL, n >= 4 ? 3 : 0, 0);
        ShowWindow(GetDlgItem(h, kResList), SW_SHOW);
    } else {
        const bool jbig = f == FILE_JBIG;
        SetWindowTextA(h, Text(jbig ? 172 : 170));
        SetDlgItemTextA(h, kResLabel, Text(jbig ? 173 : 171));
        uint32_t n = 0;
        // A first call without a buffer fetches the count, the second call below fills the list.
        // No sizes means there is nothing to choose.
        if (Y_ReadLoadResolutions(s.path.c_str(), nullptr, &n, &o) != YX_OK || n == 0) return false;
        try {
            r.resolutions.assign(n, DIMENSION{});
        } catch (const std::bad_alloc &) {
            // The count comes from the file, so an allocation that fails on it ends this dialog as
            // Cancel instead of throwing through the window procedure.
            return false;
        }
        Y_ReadLoadResolutions(s.path.c_str(), r.resolutions.data(), &n, &o);
        r.resolutions.resize(n);
        for (const DIMENSION &d : r.resolutions) {
            char b[48];
            snprintf(b, sizeof b, "%d x %d", d.nWidth, d.nHeight);
            // ResOk takes the list position as the index into r.resolutions, so entries must be
            // added in the vector's order.
            SendDlgItemMessageA(h, kResList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(b));
        }
        SendDlgItemMessageA(h, kResList, CB_SETCURSEL, 0, 0);
        ShowWindow(GetDlgItem(h, kResList), SW_SHOW);
    }
    SetDlgItemTextA(h, kWidthLabel, Text(174));
    SetDlgItemTextA(h, kHeightLabel, Text(175));
    SetDlgItemTextA(h, IDOK, Text(0));
    SetDlgItemTextA(h, IDCANCEL, Text(1));
    SetDlgItemTextA(h, kResHelp, Text(2));
    return true;
}

// A metafile field left: the DPI, or the size it gives at the file's width.
void MetafileField(HWND h, ResState &s, int id) {
    BOOL num = FALSE;
    const int v = static_cast<int>(GetDlgItemInt(h, id, &num, FALSE));
    // The field is read unsigned, so a number such as 3000000000 turns negative in the cast and is
    // refused with zero and non-numbers.
    if (!num || v <= 0) {
        Refuse(h, id);
        return;
    }
    if (id == kDpi) {
        s.dpi = v;
    } else {
        const int base = id == kWidth ? s.info.Width : s.info.Height;
        if (base <= 0) return;
        // Scales the DPI by the size asked for: 1200 typed over a width of 600 at 96 DPI gives
        // 1200 * 96 / 600 = 192. The product is taken in 64 bits, and the result is at least 1.
        s.dpi = std::max(1, static_cast<int>(int64_t(v) * s.dpi / base));
    }
    Reread(s);
    // Rewrites all three fields, so after one is edited the other two show the values that go with
    // it.
    ShowMetafile(h, s);
}

void ResOk(HWND h, ResState &s) {
    OpenRecord &r = *s.r;
    const int f = s.format;
    if (f == FILE_WMF || f == FILE_EMF) {
        BOOL num = FALSE;
        // Reads the field again instead of using s.dpi, since Enter can trigger OK while the field
        // still has the focus and MetafileField has not run.
        const int v = static_cast<int>(GetDlgItemInt(h, kDpi, &num, FALSE));
        if (!num || v <= 0) {
            Refuse(h, kDpi);
            return;
        }
        Y_SetWMFResolution(v);
    } else if (f == FILE_PCD) {
        const LRESULT n = SendDlgItemMessageA(h, kResList, CB_GETCOUNT, 0, 0);
        LRESULT sel = SendDlgItemMessageA(h, kResList, CB_GETCURSEL, 0, 0);
        if (n <= 0) {
            Y_SetLoadResolution(FILE_PCD, 0, 0);
        } else {
            if (sel < 0) sel = 0;
            Y_SetPCDResolution(static_cast<int>(SendDlgItemMessageA(h, kResList, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0)));
        }
    } else {
        const LRESULT sel = SendDlgItemMessageA(h, kResList, CB_GETCURSEL, 0, 0);
        // The FlashPix formats have several codes but share one resolution setting, kept under
        // FILE_FPX.
        const int fmt = f == FILE_JBIG ? FILE_JBIG : FILE_FPX;
        if (sel >= 0 && static_cast<size_t>(sel) < r.resolutions.size())
            Y_SetLoadResolution(fmt, r.resolutions[size_t(sel)].nWidth, r.resolutions[size_t(sel)].nHeight);
        else Y_SetLoadResolution(fmt, 0, 0);
    }
    r.resolutions.clear();
    EndDialog(h, IDOK);
}

INT_PTR CALLBACK ResProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        auto *s = reinterpret_cast<ResState *>(l);
        if (!s || !InitRes(h, *s)) EndDialog(h, IDCANCEL);
        return TRUE;
    }
    ResState *s = ResOf(h);
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG has stored the state, so the slot
    // may still be empty.
    if (!s) return FALSE;
    if (m == WM_HELP) return HelpAbout(s->r->help, DLG_HELP_GETRES, s->r->user, l);
    if (m != WM_COMMAND) return FALSE;
    const int id = LOWORD(w), code = HIWORD(w);
    // Acts when the focus leaves, not on EN_CHANGE, so half-typed numbers are not applied and the
    // rewriting in ShowMetafile does not call back in here.
    if ((id == kDpi || id == kWidth || id == kHeight) && code == EN_KILLFOCUS &&
        (s->format == FILE_WMF || s->format == FILE_EMF)) {
        MetafileField(h, *s, id);
        return TRUE;
    }
    switch (id) {
    case IDOK: ResOk(h, *s); return TRUE;
    case IDCANCEL:
        s->r->resolutions.clear();
        EndDialog(h, IDCANCEL);
        return TRUE;
    case kResHelp:
        if (s->r->help) s->r->help(DLG_HELP_GETRES, -1, s->r->user);
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

// The first match in the table wins; a code without an entry comes back as its unsigned decimal
// number.
std::string FormatName(int nFormat) {
    for (const FormatText &f : kFormats)
        if (f.format == nFormat) return Text(f.text);
    return std::to_string(static_cast<unsigned>(nFormat));
}

void FileInfoButton(HWND hHook, OpenRecord &r) {
    HWND owner = r.explorer ? GetParent(hHook) : hHook;
    std::string path;
    if (r.explorer) {
        // A path that cannot be fetched leaves the record's earlier name in place.
        if (SystemPath(hHook, CDM_GETFILEPATH, &path)) CopyBounded(r.parm->szFileName, kPathMax, path.c_str());
    } else {
        char name[kPathMax] = "";
        GetDlgItemTextA(hHook, 1152, name, sizeof name);
        if (name[0]) {
            char folder[kPathMax] = "";
            GetDlgItemTextA(hHook, 1088, folder, sizeof folder);
            // A name from the root stands alone; otherwise it is joined to the folder, "/data" and
            // "a.tif" giving "/data/a.tif".
            const std::string p = name[0] == '/' ? std::string(name) : std::string(folder) + "/" + name;
            if (p.size() < kPathMax) CopyBounded(r.parm->szFileName, kPathMax, p.c_str());
        }
    }
    auto *q = new InfoRequest{};
    q->record = &r;
    // Preset so that a directory, which skips the reading, ends in the message box below.
    int st = YX_ERR_OPEN;
    if (!IsDirectory(r.parm->szFileName)) {
        Y_SetWMFResolution(r.savedWmf);
        st = ReadInfo(r, &q->info, &path);
        if (st == YX_OK && (q->info.Format == FILE_WMF || q->info.Format == FILE_EMF) && q->info.XResolution > 0) {
            // The first read tells the metafile's own resolution; the second, made with it set,
            // gives the size that belongs to that resolution.
            Y_SetWMFResolution(q->info.XResolution);
            st = ReadInfo(r, &q->info, &path);
        }
    }
    if (st == YX_OK) {
        if (q->info.PageNumber != r.pageShown && IsWindowVisible(GetDlgItem(hHook, kPageField))) {
            // SetDlgItemInt sends EN_CHANGE before it returns, and the flag stops PageChanged from
            // taking this as the user's input.
            r.ignorePage = true;
            SetDlgItemInt(hHook, kPageField, static_cast<UINT>(q->info.PageNumber), FALSE);
            r.ignorePage = false;
            r.pageShown = q->info.PageNumber;
        }
        CopyBounded(q->path, sizeof q->path, path.c_str());
        // every DICOM format shows its patient and study rows, compressed ones too
        const int tmpl = In(kDicom, q->info.Format) ? 22300 : 22301;
        DialogBoxParamA(Module(), MAKEINTRESOURCEA(tmpl), owner, InfoProc, reinterpret_cast<LPARAM>(q));
    } else {
        r.result = st;
        char text[kPathMax + 64];
        // Slot 195 is itself the format string: a translation must keep one integer and then one
        // string conversion.
        snprintf(text, sizeof text, Text(195), st, r.parm->szFileName);
        MessageBoxA(owner, text, Text(196), MB_OK | MB_ICONEXCLAMATION);
    }
    // Reached from both branches; the dialog is modal, so nothing uses the request any more.
    delete q;
}

// Gives IDOK when a resolution was set; Ok takes every other result as a reason to keep the open
// dialog up. A file that cannot be read counts as Cancel.
INT_PTR ImportResolution(HWND hOwner, OpenRecord &r) {
    ResState s;
    s.r = &r;
    if (ReadInfo(r, &s.info, &s.path) != YX_OK) return IDCANCEL;
    s.format = s.info.Format;
    const INT_PTR res = DialogBoxParamA(Module(), MAKEINTRESOURCEA(21200), hOwner, ResProc, reinterpret_cast<LPARAM>(&s));
    r.resolutions.clear();
    return res;
}

} // namespace yxdlg
