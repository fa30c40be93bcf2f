// The file-open dialog: the system's open dialog with a preview of the
// chosen file (or its stamp), load options, page deletion, file
// information and, on request, the file loaded with a thumbnail.
#include "fileopen.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace yxdlg {
namespace {

// Wraps the system's open dialog with extra controls driven by a hook, OldHook or ExplorerHook.
// Y_DlgFileOpen builds an OpenRecord on its stack and passes it through the request; Start binds
// it to the window, and the handlers below share it. Selection changes go through TakeName to
// LoadPreview, which shows a stamp or a loaded picture, and Ok validates the options and may load
// the file and its thumbnail. Load resolutions are settings outside the record that previews
// change, so they are saved before the dialog and put back after it.
constexpr int kFileInfo = 21003, kPreview = 21004, kPageField = 21005, kPageLabel = 21006, kRotated = 21007,
              kCompressed = 21008, kPassList = 21009, kPassLabel = 21010, kHelpOld = 21011, kEnablePreview = 21012,
              kDelPage = 21013;
// Ids of the system dialog's own controls. In the Explorer style they belong to the hook window's
// parent, in the old style to the hook window itself.
constexpr int kFolder = 1088, kFiles = 1120, kDirs = 1121, kTypes = 1136, kDrives = 1137, kName = 1152,
              kSysHelp = 1038;
constexpr uint32_t kDisplayBits = 0x210;

// Pairs of description and pattern, each ended by a zero. The literal's own terminator adds the
// second zero that ends the list, so the last pattern must keep its explicit \0.
const char kBuiltInFilter[] =
    "All Files (*.*)\0*.*\0YORL (*.cmp)\0*.cmp\0JPEG (*.jpg;*.jpeg;*.jtf)\0*.jpg;*.jpeg;*.jtf\0CALS (*.cal)\0*.cal\0"
    "Acrobat (*.pdf)\0*.pdf\0PNG (*.png)\0*.png\0DICOM (*.dic)\0*.dic\0CUT (*.cut)\0*.cut\0Clipboard (*.clp)\0*.clp\0"
    "CGM (*.cgm)\0*.cgm\0DRW (*.drw)\0*.drw\0AutoCad (*.dwg;*.dwf;*.dxf)\0*.dwg;*.dwf;*.dxf\0DGN (*.dgn)\0*.dgn\0"
    "Postscript (*.eps)\0*.eps\0EXIF (*.exf;*.tif;*.jpg)\0*.exf;*.tif;*.jpg\0FAX (*.fax)\0*.fax\0"
    "FLIC (*.flc;*.fli)\0*.flc;*.fli\0FlashPix (*.fpx)\0*.fpx\0GEM IMG (*.img)\0*.img\0GIF (*.gif)\0*.gif\0"
    "HPGL (*.plt;*.hgl)\0*.plt;*.hgl\0IFF (*.iff)\0*.iff\0ITG (*.itg)\0*.itg\0IOCA (*.ica)\0*.ica\0"
    "MODCA (*.ica)\0*.ica\0JBIG (*.jbg;*.jbig)\0*.jbg;*.jbig\0Mac PICT (*.pct;*.pict)\0*.pct;*.pict\0"
    "MacPaint (*.mac)\0*.mac\0MS Fax (*.awd)\0*.awd\0MS Paint (*.msp)\0*.msp\0PaintBrush PCX (*.pcx)\0*.pcx\0"
    "PBM (*.pbm)\0*.pbm\0PGM (*.pgm)\0*.pgm\0PPM (*.ppm)\0*.ppm\0Adobe Photoshop (*.psd)\0*.psd\0"
    "Sun Raster (*.ras)\0*.ras\0SGI (*.sgi)\0*.sgi\0Targa TGA (*.tga)\0*.tga\0TIFF (*.tif;*.tiff)\0*.tif;*.tiff\0"
    "OS/2 Bitmap (*.bmp)\0*.bmp\0Windows Bitmap (*.bmp)\0*.bmp\0Windows Cursor (*.cur)\0*.cur\0"
    "Windows ICON (*.ico;*.icon)\0*.ico;*.icon\0Animated Cursor (*.ani)\0*.ani\0WinFax (*.wfx)\0*.wfx\0"
    "Windows Metafile (*.wmf)\0*.wmf\0Enhanced Metafile (*.emf)\0*.emf\0WordPerfect Graphic (*.wpg)\0*.wpg\0"
    "X Bitmap (*.xbm)\0*.xbm\0X Pixmap (*.xpm)\0*.xpm\0XWindows Bitmap (*.xwd)\0*.xwd\0";

// Null until Start has stored the record; the hooks leave earlier messages to the system.
OpenRecord *Of(HWND h) { return reinterpret_cast<OpenRecord *>(GetWindowLongPtrA(h, GWLP_USERDATA)); }
// An Explorer-style hook gets a child window of the system dialog, an old-style hook gets the
// dialog itself.
HWND System(const OpenRecord &r) { return r.explorer ? GetParent(r.hook) : r.hook; }
LRESULT Msg(HWND h, int id, UINT m, WPARAM w = 0, LPARAM l = 0) { return SendDlgItemMessageA(h, id, m, w, l); }
void Show(HWND h, int id, bool on) { ShowControl(h, id, on); }
bool Shown(HWND h, int id) { return IsWindowVisible(GetDlgItem(h, id)) != FALSE; }
bool Checked(HWND h, int id) { return IsDlgButtonChecked(h, id) == BST_CHECKED; }

bool IsMetafile(int f) { return f == FILE_WMF || f == FILE_EMF; }
// Tests a range, so it relies on the FlashPix codes lying next to each other.
bool IsFpx(int f) { return f >= FILE_FPX && f <= FILE_FPX_JPEG_QFACTOR; }
// Formats whose pixel size depends on a resolution set beforehand. A preview of them is loaded at
// a reduced size, so Ok cannot hand that picture on.
bool SizedByResolution(int f) { return IsMetafile(f) || f == FILE_PCD || IsFpx(f) || f == FILE_JBIG; }

void FreeIf(struct_YORL_Bitmap *b) {
    if (Allocated(b)) Y_FreeBitmap(b);
}

// The selected filter's first pattern gives the default extension.
void DefaultExtension(OpenRecord &r) {
    const OPENFILENAMEA *o = r.request;
    r.ext[0] = 0;
    if (!o->lpstrFilter) return;
    int index = static_cast<int>(o->nFilterIndex);
    if (!r.explorer) {
        const LRESULT sel = Msg(r.hook, kTypes, CB_GETCURSEL);
        // The list counts from 0, the request's filter index from 1.
        if (sel >= 0) index = static_cast<int>(sel) + 1;
    }
    const char *p = o->lpstrFilter;
    for (int i = 1; *p; ++i) {
        p += strlen(p) + 1; // the description
        // An index of 0 is treated as 1, the first pair.
        if (i == std::max(index, 1)) {
            // "*.*" and patterns that do not start with "*." leave the extension empty. Otherwise
            // up to three characters are taken, stopping at a semicolon: "*.jpg;*.jpeg" gives
            // "jpg", and "*.jpeg" alone gives "jpe".
            if (strncmp(p, "*.", 2) == 0 && strcmp(p, "*.*") != 0) {
                size_t n = 0;
                while (n < 3 && p[2 + n] && p[2 + n] != ';') ++n;
                memcpy(r.ext, p + 2, n);
                r.ext[n] = 0;
            }
            return;
        }
        p += strlen(p) + 1;
    }
}

// Old style: the name field joined to the dialog's folder (the process's
// current directory is never changed, so a bare name means nothing alone).
std::string FieldPath(const OpenRecord &r) {
    char name[kPathMax] = "", folder[kPathMax] = "";
    GetDlgItemTextA(r.hook, kName, name, sizeof name);
    GetDlgItemTextA(r.hook, kFolder, folder, sizeof folder);
    if (!name[0]) return {};
    if (name[0] == '/' || !folder[0]) return name;
    // The root folder already ends in a slash: "/" and "a.tif" give "/a.tif", "/data" and "a.tif"
    // give "/data/a.tif".
    return std::string(folder) + (std::string(folder) == "/" ? "" : "/") + name;
}

// The current name into the record; false when it does not fit.
bool TakeName(OpenRecord &r) {
    std::string path;
    if (r.explorer) {
        if (!SystemPath(r.hook, CDM_GETFILEPATH, &path)) return false;
    } else {
        path = FieldPath(r);
        char folder[kPathMax] = "";
        GetDlgItemTextA(r.hook, kFolder, folder, sizeof folder);
        // Remembered even when the name is empty or too long, because Track compares the folder
        // with it to notice a change.
        r.lastDir = folder;
    }
    // An empty field is no failure; the record keeps the name it had.
    if (path.empty()) return true;
    if (path.size() >= kPathMax) return false;
    CopyBounded(r.parm->szFileName, kPathMax, path.c_str());
    return true;
}

// Writing the field sends EN_CHANGE at once. Without the flag, PageChanged would call LoadPreview,
// which can call this again. The flag is cleared afterwards as well, in case no notification came
// to use it up.
void SetPageField(OpenRecord &r, int page) {
    r.ignorePage = true;
    SetDlgItemInt(r.hook, kPageField, static_cast<UINT>(page), FALSE);
    r.ignorePage = false;
    r.pageShown = page;
}

// Reads the current file's information, then tries its stamp, and loads the picture only when
// there is no stamp and a preview is wanted. The outcome is left in stampShown, stamp and pBitmap
// for DrawItem.
void LoadPreview(OpenRecord &r) {
    HWND h = r.hook;
    _FILEOPENPARM &p = *r.parm;
    if (!r.explorer) TakeName(r);
    // Both options go into the record before ReadInfo, which builds its load options from
    // bLoadRotated.
    p.bLoadRotated = (r.flags & DLG_FO_LOADROTATED) && Checked(h, kRotated) ? 1 : 0;
    p.bLoadCompressed = (r.flags & DLG_FO_LOADCOMPRESSED) && Checked(h, kCompressed) ? 1 : 0;
    std::string path;
    const int st = ReadInfo(r, &r.info, &path);
    if (st != YX_OK) {
        r.result = st;
        EnableWindow(GetDlgItem(h, kDelPage), FALSE);
        FreeIf(&r.stamp);
        FreeIf(p.pBitmap);
        // Cleared together with the bitmap, so that Ok does not take the freed picture for one
        // already loaded.
        r.lastLoaded.clear();
        Redraw(h, kPreview);
        return;
    }
    EnableWindow(GetDlgItem(h, kDelPage), TRUE);
    // The information may name another page than the one asked for; the field then follows the
    // file.
    if (Shown(h, kPageField) && r.info.PageNumber != r.pageShown && r.info.PageNumber > 0)
        SetPageField(r, r.info.PageNumber);
    if (r.flags & DLG_FO_FILEINFO) Show(h, kFileInfo, true);
    if (!r.areaShown) return;
    FreeIf(&r.stamp);
    _LOADFILEOPTION opt = LoadOptions(r, p.bLoadRotated != 0);
    if (Waiting([&] { return Y_ReadFileStamp(path.c_str(), &r.stamp, &opt); }) == YX_OK && Allocated(&r.stamp)) {
        r.stampShown = true;
        Redraw(h, kPreview);
        return;
    }
    FreeIf(&r.stamp);
    if (r.previewShown) {
        FreeIf(p.pBitmap);
        r.lastLoaded.clear();
        RECT c{};
        GetClientRect(GetDlgItem(h, kPreview), &c);
        // At least 1, since the width is used as a load size and a scale factor below.
        const int width = std::max<int>(1, c.right);
        struct_file_information info = r.info;
        bool sized = false;
        const int f = r.info.Format;
        if (IsMetafile(f)) {
            Y_SetWMFResolution(r.savedWmf);
            Y_FileInfo(path.c_str(), &info, 0, &opt);
            // Picks the DPI at which the metafile is as wide as the box: 800 wide at 96 DPI in a
            // box of 200 gives 96 * 200 / 800 = 24.
            const int res = info.Width > 0 ? std::max(1, static_cast<int>(int64_t(info.XResolution) * width / info.Width)) : 1;
            Y_SetWMFResolution(res);
            // Read again after the change, since info goes to Y_LoadFile and must describe the new
            // size.
            Y_FileInfo(path.c_str(), &info, 0, &opt);
            sized = true;
        } else if (f == FILE_PCD) {
            pcdinfo pi{};
            if (Y_GetPCDResolution(path.c_str(), &pi) == YX_OK)
                for (int i = 0; i < 6; ++i)
                    if (pi.bAvailable[i]) {
                        // The sizes are indexed from small to large, so the first available one is
                        // the quickest to load.
                        Y_SetPCDResolution(i);
                        break;
                    }
            sized = true;
        } else if (IsFpx(f) || f == FILE_JBIG) {
            Y_SetLoadResolution(IsFpx(f) ? FILE_FPX : FILE_JBIG, width, 0);
            sized = true;
        }
        if (sized) info.Flags |= 0x1000;
        const int ls = Waiting([&] {
            return Y_LoadFile(path.c_str(), p.pBitmap, 0, 4, p.bLoadCompressed ? 0x43 : 3, nullptr, nullptr, &opt,
                              sized ? &info : nullptr);
        });
        // Counts failed loads too: the number tells Painted that its reduced copy belongs to an
        // earlier picture.
        ++r.loads;
        if (ls == YX_OK) {
            r.lastLoaded = path;
            if (p.pBitmap->uFlags & BITMAP_SIGNED) Y_ClearNegativePixels(p.pBitmap);
            // From here DrawItem paints pBitmap. After a failed load both pictures are empty and
            // the crossed box is drawn.
            r.stampShown = false;
        } else {
            FreeIf(p.pBitmap);
        }
    }
    Redraw(h, kPreview);
}

// q[k] += p[k] for n samples, 16 at a time.
void AddRow(const uint8_t *p, uint16_t *q, size_t n) {
    size_t k = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= n; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        __m128i *d = reinterpret_cast<__m128i *>(q + k);
        // Interleaving with zero widens the bytes to 16 bits; the low eight go to q[k] onward, the
        // high eight to q[k + 8] onward. The unaligned forms are used because neither pointer
        // needs to be aligned.
        _mm_storeu_si128(d, _mm_add_epi16(_mm_loadu_si128(d), _mm_unpacklo_epi8(v, zero)));
        _mm_storeu_si128(d + 1, _mm_add_epi16(_mm_loadu_si128(d + 1), _mm_unpackhi_epi8(v, zero)));
    }
#endif
    // Finishes the last n % 16 samples, or the whole row without SSE2.
    for (; k < n; ++k) q[k] = static_cast<uint16_t>(q[k] + p[k]);
}

// Box averages of w x h cells (stored orientation) of a 24-bit or gray
// 8-bit picture: rows are summed first (one pass over the picture, in runs
// the compiler vectorises), then each cell's columns.
int Reduce(struct_YORL_Bitmap *src, int w, int h, struct_YORL_Bitmap *dst) {
    const int W = src->nWidth, H = src->nHeight, C = src->nBitsPerPixel / 8;
    const size_t n = size_t(W) * C;
    std::vector<uint8_t> row(size_t(src->nBytesPerLine) + 8), out(size_t(w) * C + 8);
    std::vector<uint32_t> sum(n);
    std::vector<uint16_t> part(n); // up to 257 rows of 8-bit samples fit
    std::vector<int> xs(size_t(w) + 1);
    // Column borders of the cells: 10 columns into 4 cells give 0, 2, 5, 7, 10, so neighbouring
    // cells share a border and no column is left out or counted twice.
    for (int j = 0; j <= w; ++j) xs[j] = static_cast<int>(int64_t(j) * W / w);
    int st = Y_DupBitmapNewDim(dst, src, w, h, src->nBitsPerPixel, 3);
    if (st != YX_OK) return st;
    for (int i = 0; i < h && st == YX_OK; ++i) {
        const int y0 = static_cast<int>(int64_t(i) * H / h), y1 = static_cast<int>(int64_t(i + 1) * H / h);
        std::fill(sum.begin(), sum.end(), 0u);
        std::fill(part.begin(), part.end(), uint16_t(0));
        // k counts the rows held in part. It is set to 0 after each transfer, and the loop's
        // increment makes it 1 for the next row.
        for (int y = y0, k = 1; y < y1 && st == YX_OK; ++y, ++k) {
            if (Y_GetBitmapRow(src, row.data(), y, static_cast<uint32_t>(src->nBytesPerLine)) < 0) st = YX_ERR_BITMAP;
            AddRow(row.data(), part.data(), n);
            if (k == 257 || y == y1 - 1) {
                for (size_t x = 0; x < n; ++x) sum[x] += part[x];
                std::fill(part.begin(), part.end(), uint16_t(0));
                k = 0;
            }
        }
        for (int j = 0; j < w; ++j) {
            // Painted asks for at most half the source size each way, so a cell holds at least one
            // pixel. A target larger than the source could give an empty cell and a division by
            // zero below.
            const uint64_t cells = uint64_t(xs[j + 1] - xs[j]) * uint64_t(y1 - y0);
            for (int c = 0; c < C; ++c) {
                uint64_t t = 0;
                for (int x = xs[j]; x < xs[j + 1]; ++x) t += sum[size_t(x) * C + c];
                // Adding half the divisor rounds to nearest: a total of 10 over 4 pixels gives (10
                // + 2) / 4 = 3.
                out[size_t(j) * C + c] = static_cast<uint8_t>((t + cells / 2) / cells);
            }
        }
        if (st == YX_OK && Y_PutBitmapRow(dst, out.data(), i, static_cast<uint32_t>(size_t(w) * C)) < 0) st = YX_ERR_BITMAP;
    }
    // A copy that failed halfway is released here, so the caller has nothing to clean up.
    if (st != YX_OK) Y_FreeDuplicateBitmap(dst, 3);
    return st;
}

// The picture to paint into the item: the reduced copy when the picture is
// at least twice the painted size each way and of a kind that averages.
struct_YORL_Bitmap *Painted(OpenRecord &r, struct_YORL_Bitmap *img, const RECT &item) {
    const int vp = img->nViewPerspective;
    const bool turned = vp == 4 || vp == 5 || vp == 7 || vp == 8;
    // Size as seen on screen; for a turned picture the stored width and height change places.
    const int dw = turned ? img->nHeight : img->nWidth, dh = turned ? img->nWidth : img->nHeight;
    const RECT fit = AspectFit(item, dw, dh);
    const int pw = fit.right - fit.left - 8, ph = fit.bottom - fit.top - 8;
    // A picture 1000 x 800 painted at 250 x 200 goes on to be reduced; one 400 wide painted at 250
    // is returned as it is.
    if (pw <= 0 || ph <= 0 || pw * 2 > dw || ph * 2 > dh) return img;
    // Averaging needs samples that are intensities. Palette indexes would average to unrelated
    // colours, so among 8-bit pictures only normally ordered gray ones qualify.
    const bool averages = (img->nBitsPerPixel == 24 ||
                           (img->nBitsPerPixel == 8 && Y_IsGrayScaleBitmap(img) == GRAY_ORDEREDNORMAL)) &&
                          !(img->uFlags & (BITMAP_SIGNED | BITMAP_PAINTLUT)) && !img->pRgn;
    if (!averages) return img;
    // Reduce works on rows as stored, so a turned picture needs the painted size swapped back.
    const int w = turned ? ph : pw, h = turned ? pw : ph;
    // Repeated paints reuse the copy while no load has happened since and the size is the same.
    if (Allocated(&r.shown) && r.shownLoad == r.loads && r.shown.nWidth == w && r.shown.nHeight == h) return &r.shown;
    if (Allocated(&r.shown)) Y_FreeDuplicateBitmap(&r.shown, 3);
    // When the copy cannot be made, the full picture is painted instead.
    if (Reduce(img, w, h, &r.shown) != YX_OK) return img;
    r.shownLoad = r.loads;
    return &r.shown;
}

void DrawItem(OpenRecord &r, const DRAWITEMSTRUCT *d) {
    struct_YORL_Bitmap *img = r.stampShown ? &r.stamp : r.parm->pBitmap;
    // Without a picture, or with the preview box unchecked, a gray rectangle with two diagonals is
    // drawn instead.
    if (Allocated(img) && Checked(r.hook, kEnablePreview)) {
        DrawPreview(d->hDC, d->rcItem, r.stampShown ? img : Painted(r, img, d->rcItem), img);
        return;
    }
    HGDIOBJ ob = SelectObject(d->hDC, GetStockObject(GRAY_BRUSH));
    HGDIOBJ op = SelectObject(d->hDC, GetStockObject(BLACK_PEN));
    const RECT &c = d->rcItem;
    Rectangle(d->hDC, c.left, c.top, c.right, c.bottom);
    MoveToEx(d->hDC, c.left, c.top, nullptr);
    LineTo(d->hDC, c.right, c.bottom);
    // LineTo leaves out its end point, so this diagonal runs from right - 1 to left - 1 to reach
    // both corner pixels.
    MoveToEx(d->hDC, c.right - 1, c.top, nullptr);
    LineTo(d->hDC, c.left - 1, c.bottom);
    // The device context belongs to the system, so its brush and pen go back in. The stock objects
    // need no deletion.
    SelectObject(d->hDC, ob);
    SelectObject(d->hDC, op);
}

// Shows the controls the flags ask for, sets them from the caller's parameters, and then resizes
// the dialog and closes the gaps left by controls that stay hidden.
void OptionSetup(OpenRecord &r) {
    HWND h = r.hook;
    _FILEOPENPARM &p = *r.parm;
    r.stampShown = r.areaShown = r.previewShown = r.autoProcess = false;
    if (r.flags & DLG_FO_PROGRESSIVE) {
        Msg(h, kPassList, CB_RESETCONTENT);
        for (int i = 183; i <= 194; ++i) Msg(h, kPassList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(i)));
        // Position 0 stands for -2, position 1 for -1 and positions 2 to 11 for 1 to 10 passes.
        // Three passes select position 4, which Ok turns back into 3.
        const int at = p.nPasses >= 1 && p.nPasses <= 10 ? p.nPasses + 1 : p.nPasses == -1 ? 1 : 0;
        Msg(h, kPassList, CB_SETCURSEL, static_cast<WPARAM>(at));
        Show(h, kPassList, true);
        Show(h, kPassLabel, true);
    }
    if (r.flags & DLG_FO_MULTIPAGE) {
        SetPageField(r, p.nPageNumber);
        Show(h, kPageField, true);
        Show(h, kPageLabel, true);
        if (r.flags & DLG_FO_DELPAGE) Show(h, kDelPage, true);
    } else {
        p.nPageNumber = 1;
    }
    if (r.flags & DLG_FO_LOADROTATED) {
        Show(h, kRotated, true);
        CheckDlgButton(h, kRotated, p.bLoadRotated ? BST_CHECKED : BST_UNCHECKED);
    }
    if (r.flags & DLG_FO_LOADCOMPRESSED) {
        Show(h, kCompressed, true);
        CheckDlgButton(h, kCompressed, p.bLoadCompressed ? BST_CHECKED : BST_UNCHECKED);
    }
    if (r.flags & DLG_FO_FILEINFO) Show(h, kFileInfo, true);
    if (r.flags & DLG_FO_SHOWPREVIEW) r.areaShown = r.previewShown = true;
    if (r.flags & DLG_FO_SHOWSTAMP) r.areaShown = true;
    if (r.areaShown) {
        Show(h, kPreview, true);
        Show(h, kEnablePreview, true);
        CheckDlgButton(h, kEnablePreview, p.bPreviewEnabled ? BST_CHECKED : BST_UNCHECKED);
        // The stamp is still empty here, so the area shows the crossed box until LoadPreview runs,
        // and not a picture the caller's bitmap may already hold.
        r.stampShown = true;
    }
    // the dialog's size: cut at the preview area when there is none
    HWND sys = System(r);
    RECT area{}, d{};
    GetWindowRect(GetDlgItem(h, kPreview), &area);
    GetWindowRect(sys, &d);
    if (!r.areaShown)
        SetWindowPos(sys, nullptr, 0, 0, area.left - d.left, d.bottom - d.top, SWP_NOMOVE | SWP_NOZORDER);
    else if (r.explorer)
        SetWindowPos(sys, nullptr, 0, 0, area.right + 10 - d.left, d.bottom - d.top, SWP_NOMOVE | SWP_NOZORDER);
    const bool rot = Shown(h, kRotated), comp = Shown(h, kCompressed), prog = Shown(h, kPassList);
    if (!rot && !comp && !prog && (!r.explorer || !Shown(h, kPageField))) {
        GetWindowRect(sys, &d);
        SetWindowPos(sys, nullptr, 0, 0, d.right - d.left, d.bottom - d.top - 20, SWP_NOMOVE | SWP_NOZORDER);
    }
    auto left = [&](int id) {
        RECT c{};
        GetWindowRect(GetDlgItem(h, id), &c);
        return static_cast<int>(c.left);
    };
    if (!rot && !comp) {
        // Measured once before either control moves; taken again after the label's move, the
        // distance would be 0 and the list would stay behind.
        const int dx = left(kRotated) - left(kPassLabel);
        MoveControl(h, kPassLabel, dx, 0);
        MoveControl(h, kPassList, dx, 0);
        if (r.explorer)
            for (int id : {kPageLabel, kPageField, kDelPage}) MoveControl(h, id, dx, 0);
    }
    if (r.explorer && !prog) {
        const int to = comp ? left(kPassLabel) : left(kRotated);
        // Measured afresh, because the block above may already have moved the page label.
        const int dx = to - left(kPageLabel);
        for (int id : {kPageLabel, kPageField, kDelPage}) MoveControl(h, id, dx, 0);
    }
    if (r.flags & DLG_FO_AUTOPROCESS) r.autoProcess = true;
}

// Fits a bitmap's size into the 250 x 250 preview box, the short side cut
// down (800 x 200 gives 250 x 62).
SIZE Fitted(int w, int hgt) {
    // The long side becomes 250: 200 x 800 gives 62 x 250. For 10000 x 10 the short side works out
    // as 0 and is raised to 1.
    w = std::max(1, w), hgt = std::max(1, hgt);
    long long nw = 250LL * w / hgt, nh = 250;
    if (nw > 250) nw = 250, nh = 250LL * hgt / w;
    return SIZE{static_cast<LONG>(std::max(1LL, nw)), static_cast<LONG>(std::max(1LL, nh))};
}

// Takes the cheapest source at hand: the stamp shown, copied as it is, then the loaded picture,
// then the file itself. The caller's old thumbnail is released first.
int Thumbnail(OpenRecord &r, const std::string &path, _LOADFILEOPTION &opt, uint32_t loadFlags) {
    _FILEOPENPARM &p = *r.parm;
    struct_YORL_Bitmap *t = p.pThumbnail;
    FreeIf(t);
    Y_InitBitmap(t, 0, 0, 0);
    if (r.stampShown && Allocated(&r.stamp)) return Y_CopyBitmap(t, &r.stamp);
    int st;
    if (Allocated(p.pBitmap)) {
        st = Y_CopyBitmap(t, p.pBitmap);
        // When a full copy fails, perhaps for lack of memory, a bitmap of the final size is made
        // and the picture is resized straight into it.
        if (st != YX_OK) {
            const SIZE s = Fitted(p.pBitmap->nWidth, p.pBitmap->nHeight);
            st = Y_DupBitmapNewDim(t, p.pBitmap, s.cx, s.cy, p.pBitmap->nBitsPerPixel, 7);
            if (st == YX_OK) st = Y_ResizeBitmap(p.pBitmap, t);
            if (st != YX_OK) FreeIf(t);
            return st;
        }
    } else {
        st = Y_LoadFile(path.c_str(), t, 0, 4, loadFlags, nullptr, nullptr, &opt, nullptr);
    }
    if (st == YX_OK) {
        const SIZE s = Fitted(t->nWidth, t->nHeight);
        st = Y_SizeBitmap(t, s.cx, s.cy, RESIZE_FAVORBLACK);
    }
    if (st != YX_OK) FreeIf(t);
    return st;
}

// The OK processing; false keeps the dialog open.
bool Ok(OpenRecord &r) {
    HWND h = r.hook;
    _FILEOPENPARM &p = *r.parm;
    p.nPasses = 0;
    if (r.flags & DLG_FO_PROGRESSIVE) {
        const LRESULT at = Msg(h, kPassList, CB_GETCURSEL);
        // Reverse of the mapping in OptionSetup: no selection or position 0 gives -2, position 1
        // gives -1, position 5 gives 4 passes.
        p.nPasses = at <= 0 ? -2 : at == 1 ? -1 : static_cast<int>(at) - 1;
    }
    p.bLoadCompressed = (r.flags & DLG_FO_LOADCOMPRESSED) && Checked(h, kCompressed) ? 1 : 0;
    p.bLoadRotated = (r.flags & DLG_FO_LOADROTATED) && Checked(h, kRotated) ? 1 : 0;
    if (r.flags & DLG_FO_MULTIPAGE) {
        BOOL num = FALSE;
        const int page = static_cast<int>(GetDlgItemInt(h, kPageField, &num, FALSE));
        // Refused before any loading, so the user can correct the page in the open dialog.
        if (!num || page == 0) {
            Refuse(h, kPageField);
            return false;
        }
        p.nPageNumber = page;
    } else {
        p.nPageNumber = 1;
    }
    // An earlier preview may have left its error here, which must not become the dialog's result.
    r.result = YX_OK;
    if (r.autoProcess) {
        _LOADFILEOPTION opt = LoadOptions(r, p.bLoadRotated != 0);
        opt.Passes = p.nPasses;
        const uint32_t loadFlags = p.bLoadCompressed ? 0x43 : 3;
        struct_file_information info{};
        std::string path;
        const int is = ReadInfo(r, &info, &path);
        const bool sized = is == YX_OK && (SizedByResolution(info.Format));
        if (r.flags & DLG_FO_RESDLG) {
            // A JBIG file is asked about only when it holds more than one size; the other formats
            // with a choice of size are asked about without counting.
            const bool ask = sized && (info.Format != FILE_JBIG || [&] {
                                 uint32_t n = 0;
                                 return Y_ReadLoadResolutions(path.c_str(), nullptr, &n, &opt) == YX_OK && n > 1;
                             }());
            if (ask) {
                // Cancel in the resolution dialog returns to the open dialog. After OK the
                // previewed picture has the wrong size, so it is dropped and loaded again below.
                if (ImportResolution(System(r), r) != IDOK) return false;
                FreeIf(p.pBitmap);
                r.lastLoaded.clear();
            }
        } else if (sized) {
            // The preview was loaded to fit the box and LoadPreview changed the load resolutions
            // for it. The picture is dropped and the saved resolutions are put back, so the load
            // below gives the caller's size.
            FreeIf(p.pBitmap);
            r.lastLoaded.clear();
            Y_SetWMFResolution(r.savedWmf);
            Y_SetLoadResolution(FILE_PCD, r.savedPcd.nWidth, r.savedPcd.nHeight);
            Y_SetLoadResolution(FILE_FPX, r.savedFpx.nWidth, r.savedFpx.nHeight);
            Y_SetLoadResolution(FILE_JBIG, r.savedJbig.nWidth, r.savedJbig.nHeight);
        }
        if (!p.pBitmap) {
            r.result = YX_ERR_BITMAP;
            return true;
        }
        // No existing file was found under the name; the dialog closes and the caller gets the
        // status from ReadInfo.
        if (path.empty()) {
            r.result = is;
            return true;
        }
        // A picture the preview has already loaded from the same path is kept, which saves a
        // second load.
        if (path != r.lastLoaded || !Allocated(p.pBitmap)) {
            FreeIf(p.pBitmap);
            const int st = Waiting(
                [&] { return Y_LoadFile(path.c_str(), p.pBitmap, 0, 4, loadFlags, nullptr, nullptr, &opt, nullptr); });
            ++r.loads;
            if (st != YX_OK) {
                // Load errors still return true: the dialog closes and the status becomes its
                // result.
                r.result = st;
                return true;
            }
            r.lastLoaded = path;
            if (p.pBitmap->uFlags & BITMAP_SIGNED) Y_ClearNegativePixels(p.pBitmap);
        }
        if (p.pThumbnail) {
            const int st = Waiting([&] { return Thumbnail(r, path, opt, loadFlags); });
            if (st != YX_OK) {
                r.result = st;
                return true;
            }
        }
    }
    if (p.pFileInfo) {
        std::string path;
        // Runs with or without automatic loading. A directory is skipped and leaves the result as
        // it was.
        if (!IsDirectory(p.szFileName)) r.result = ReadInfo(r, p.pFileInfo, &path);
    }
    return true;
}

void DeletePage(OpenRecord &r) {
    HWND h = r.hook;
    BOOL num = FALSE;
    const int page = static_cast<int>(GetDlgItemInt(h, kPageField, &num, FALSE));
    if (!num) return;
    r.parm->nPageNumber = page;
    char text[128];
    // Slot 238 is the format string and must take exactly one integer.
    snprintf(text, sizeof text, Text(238), page);
    if (MessageBoxA(System(r), text, Text(239), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // Resolved as for reading, so a name typed without its extension deletes from the file that
    // the preview shows.
    std::string path = ExistingName(r, r.parm->szFileName);
    if (path.empty() || Y_DeletePage(path.c_str(), page, 0, nullptr) != YX_OK) {
        MessageBoxA(System(r), Text(240), Text(239), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The file has changed, so its information, page field and picture are read again.
    LoadPreview(r);
}

void PageChanged(OpenRecord &r) {
    HWND h = r.hook;
    // The change came from the code, not the user; the flag is used up here.
    if (r.ignorePage) {
        r.ignorePage = false;
        return;
    }
    BOOL num = FALSE;
    const int page = static_cast<int>(GetDlgItemInt(h, kPageField, &num, FALSE));
    if (!num || page == 0) {
        MessageBeep(0);
        SetFocus(GetDlgItem(h, kPageField));
        return;
    }
    r.parm->nPageNumber = page;
    // Noted before the reload, so LoadPreview writes the field only if the file reports a
    // different page, and the user's typing is otherwise left alone.
    r.pageShown = page;
    if (Shown(h, kEnablePreview) && Checked(h, kEnablePreview)) LoadPreview(r);
}

// A command of the option controls, both forms.
bool OptionCommand(OpenRecord &r, int id, int code) {
    HWND h = r.hook;
    switch (id) {
    case kFileInfo:
        if (code == BN_CLICKED) FileInfoButton(h, r);
        return true;
    case kEnablePreview:
        if (code != BN_CLICKED) return false;
        if (Checked(h, kEnablePreview)) {
            if (r.areaShown) {
                // The selection may have moved while the preview was off, so the name is fetched
                // before loading.
                TakeName(r);
                r.parm->bPreviewEnabled = 1;
                LoadPreview(r);
            }
        } else {
            r.parm->bPreviewEnabled = 0;
            Redraw(h, kPreview);
        }
        return true;
    case kPageField:
        if (code == EN_CHANGE) PageChanged(r);
        // Other notifications of the field are passed on as not handled.
        return code == EN_CHANGE;
    case kDelPage:
        if (code == BN_CLICKED) DeletePage(r);
        return true;
    case kRotated:
    case kCompressed:
        if (code != BN_CLICKED) return false;
        if (r.autoProcess && r.parm->pBitmap) {
            // The loaded picture was made with the old option, so it is dropped and Ok loads it
            // again with the new one. Ok's answer is not needed, as the dialog stays open here.
            FreeIf(r.parm->pBitmap);
            r.lastLoaded.clear();
            Ok(r);
            Redraw(h, kPreview);
        }
        return true;
    default: return false;
    }
}

// Old style: the record's name kept in step with the field.
void Track(OpenRecord &r) {
    const std::string path = FieldPath(r);
    char folder[kPathMax] = "";
    GetDlgItemTextA(r.hook, kFolder, folder, sizeof folder);
    // Reloads only when the path or the folder differs from what was last taken, since several
    // controls report here and a load can be slow.
    if (!path.empty() && (path != r.parm->szFileName || r.lastDir != folder)) {
        TakeName(r);
        if (Checked(r.hook, kEnablePreview) && Shown(r.hook, kEnablePreview)) LoadPreview(r);
    }
    _FILEOPENPARM &p = *r.parm;
    if (r.flags & DLG_FO_PROGRESSIVE) {
        const LRESULT at = Msg(r.hook, kPassList, CB_GETCURSEL);
        p.nPasses = at <= 0 ? -2 : at == 1 ? -1 : static_cast<int>(at) - 1;
    }
    p.bLoadCompressed = (r.flags & DLG_FO_LOADCOMPRESSED) && Checked(r.hook, kCompressed) ? 1 : 0;
    p.bLoadRotated = (r.flags & DLG_FO_LOADROTATED) && Checked(r.hook, kRotated) ? 1 : 0;
}

// Control id and text slot. The old style has one table because the added controls and the
// system's sit in the same window.
const Label kOldTexts[] = {{IDOK, 340},        {IDCANCEL, 1},      {kHelpOld, 2},     {kFileInfo, 351},
                           {kRotated, 352},    {kCompressed, 353}, {kPassLabel, 354}, {kPageLabel, 355},
                           {kDelPage, 356},    {kEnablePreview, 357}, {1091, 358},    {1089, 359},
                           {1092, 360},        {1090, 361}};
// The Explorer style needs two tables: this one for the hook's child window, the next for the
// system dialog around it.
const Label kChildTexts[] = {{kFileInfo, 341}, {kRotated, 342}, {kCompressed, 343}, {kPassLabel, 344},
                             {kPageLabel, 345}, {kDelPage, 346}, {kEnablePreview, 347}};
const Label kSystemTexts[] = {{IDOK, 340}, {IDCANCEL, 1}, {kSysHelp, 2}, {1089, 348}, {1091, 349}, {1090, 350}};

OpenRecord *Start(HWND h, LPARAM l) {
    OpenRecord *r = BindRecord<OpenRecord>(h, l);
    if (!r) return nullptr;
    r->hook = h;
    r->ignorePage = false;
    Y_InitBitmap(&r->stamp, 0, 0, 0);
    // Page numbers start at 1; zero or less from the caller becomes the first page.
    if (r->parm->nPageNumber < 1) r->parm->nPageNumber = 1;
    r->pageShown = r->parm->nPageNumber;
    return r;
}

INT_PTR WmHelp(const OpenRecord &r, LPARAM l) { return HelpAbout(r.help, DLG_HELP_FILEOPEN95, r.user, l); }

UINT_PTR CALLBACK OldHook(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        // Start binds the record first; when the request carries none, StartOldForm has already
        // ended the dialog and the hook just leaves.
        OpenRecord *r = StartOldForm(h, Start(h, l), kOldTexts, kHelpOld);
        if (!r) return TRUE;
        OptionSetup(*r);
        DefaultExtension(*r);
        // the caller's name counts before any selection (Delete Page uses it)
        TakeName(*r);
        if (r->areaShown && Checked(h, kEnablePreview)) {
            r->parm->bPreviewEnabled = 1;
            LoadPreview(*r);
        }
        return TRUE;
    }
    OpenRecord *r = Of(h);
    if (!r) return FALSE;
    switch (m) {
    case WM_HELP: return static_cast<UINT_PTR>(WmHelp(*r, l));
    case WM_DRAWITEM:
        if (w != kPreview) return FALSE;
        DrawItem(*r, reinterpret_cast<const DRAWITEMSTRUCT *>(l));
        return TRUE;
    case WM_COMMAND: break;
    default: return FALSE;
    }
    const int id = LOWORD(w), code = HIWORD(w);
    if (OptionCommand(*r, id, code)) return TRUE;
    // Before the cases below, since Track can load a preview and ExistingName then needs the
    // extension of the filter now selected.
    DefaultExtension(*r);
    switch (id) {
    case kFiles:
    case kDirs:
        if (code == LBN_SELCHANGE) Track(*r);
        // FALSE lets the system dialog act on the selection as well.
        return FALSE;
    case kTypes:
    case kDrives:
        if (code == CBN_SELCHANGE) Track(*r);
        return FALSE;
    case kName:
        if (code == EN_CHANGE) Track(*r);
        return FALSE;
    case IDOK:
        Track(*r);
        // TRUE would tell the system the message is done, so a refused OK keeps the dialog open,
        // while FALSE lets it close in the usual way.
        return Ok(*r) ? FALSE : TRUE;
    case IDCANCEL:
        r->result = YX_ERR_DLG_CANCELLED;
        EndDialog(h, IDCANCEL);
        return TRUE;
    case kHelpOld:
        if (r->help) r->help(DLG_HELP_FILEOPEN, -1, r->user);
        return TRUE;
    default: return FALSE;
    }
}

// Explorer style: File Info beside OK, one button step below Cancel (two
// with Help), Cancel's size.
void PlaceFileInfo(OpenRecord &r) {
    HWND sys = System(r);
    RECT ok{}, cancel{};
    GetWindowRect(GetDlgItem(sys, IDOK), &ok);
    GetWindowRect(GetDlgItem(sys, IDCANCEL), &cancel);
    const int step = cancel.top - ok.top;
    // With OK at 100 and Cancel at 130 the step is 30, so the button goes to 160, or to 190 when
    // Help takes the place between.
    POINT at{ok.left, cancel.top + step * (r.help ? 2 : 1)};
    // The rectangles are in screen coordinates, but the button is positioned within the hook's own
    // window.
    ScreenToClient(r.hook, &at);
    SetWindowPos(GetDlgItem(r.hook, kFileInfo), nullptr, at.x, at.y, cancel.right - cancel.left,
                 cancel.bottom - cancel.top, SWP_NOZORDER);
}

UINT_PTR CALLBACK ExplorerHook(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) return Start(h, l) ? TRUE : FALSE;
    OpenRecord *r = Of(h);
    if (!r) return FALSE;
    switch (m) {
    case WM_HELP: return static_cast<UINT_PTR>(WmHelp(*r, l));
    case WM_DRAWITEM:
        if (w != kPreview) return FALSE;
        DrawItem(*r, reinterpret_cast<const DRAWITEMSTRUCT *>(l));
        return TRUE;
    case WM_COMMAND: return OptionCommand(*r, LOWORD(w), HIWORD(w)) ? TRUE : FALSE;
    case WM_NOTIFY: break;
    default: return FALSE;
    }
    HWND sys = GetParent(h);
    switch (reinterpret_cast<const NMHDR *>(l)->code) {
    // The system has finished arranging its controls by now, so they can be measured, given texts
    // and resized.
    case CDN_INITDONE:
        FontToChildren(h);
        FontToChildren(sys);
        CentreOver(sys, r->request->hwndOwner);
        r->selectOnce = true;
        PlaceFileInfo(*r);
        SetTexts(h, kChildTexts);
        SetTexts(sys, kSystemTexts);
        DefaultExtension(*r);
        OptionSetup(*r);
        if (!r->help && (r->flags & DLG_FO_FILEINFO)) PlaceFileInfo(*r);
        // the caller's name counts before any selection (Delete Page uses it)
        if (r->request->lpstrFile && r->request->lpstrFile[0]) TakeName(*r);
        break;
    case CDN_TYPECHANGE: DefaultExtension(*r); break;
    case CDN_SELCHANGE: {
        TakeName(*r);
        // A file already loaded in full is not loaded again; a stamp does not count as loaded.
        if ((r->parm->szFileName != r->lastLoaded || r->stampShown) && Checked(h, kEnablePreview)) {
            LoadPreview(*r);
        } else if (r->selectOnce) {
            // once: the file the caller named is selected and shown in the list
            r->selectOnce = false;
            const std::string initial = LastPart(r->request->lpstrFile ? r->request->lpstrFile : "");
            const LRESULT at = SendDlgItemMessageA(sys, kFiles, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(initial.c_str()));
            if (!initial.empty() && at >= 0) {
                SendDlgItemMessageA(sys, kFiles, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
                SetFocus(GetDlgItem(sys, kFiles));
            }
        }
        // Selects the whole name, so that typing replaces it.
        SendDlgItemMessageA(sys, kName, EM_SETSEL, 0, -1);
        break;
    }
    case CDN_HELP:
        if (r->help) r->help(DLG_HELP_FILEOPEN95, -1, r->user);
        break;
    case CDN_FILEOK: {
        // a path that cannot fit the record is no file the record can name
        if (r->request->lpstrFile && strlen(r->request->lpstrFile) < kPathMax)
            CopyBounded(r->parm->szFileName, kPathMax, r->request->lpstrFile);
        else r->parm->szFileName[0] = 0;
        // A nonzero message result keeps the dialog open; the system reads it only because the
        // hook returns TRUE.
        SetWindowLongPtrA(h, DWLP_MSGRESULT, Ok(*r) ? 0 : 1);
        return TRUE;
    }
    default: break;
    }
    return FALSE;
}

} // namespace

// Tries the name as given, then with the default extension: "scan" with extension "tif" finds
// "scan.tif". Empty means no such file, or a directory.
std::string ExistingName(const OpenRecord &r, const std::string &name) {
    if (name.empty() || IsDirectory(name.c_str())) return {};
    if (FileExists(name.c_str())) return name;
    if (r.ext[0]) {
        const std::string with = name + "." + r.ext;
        if (with.size() < kPathMax && FileExists(with.c_str())) return with;
    }
    return {};
}

_LOADFILEOPTION LoadOptions(const OpenRecord &r, bool bRotated) {
    _LOADFILEOPTION o{};
    // The library's defaults come first, then the record's page and rotation are laid over them.
    Y_GetDefaultLoadFileOption(&o);
    if (bRotated) o.Flags |= LOADFILEOPTION_KEEP_PERSPECTIVE;
    o.PageNumber = r.parm->nPageNumber;
    return o;
}

// Sets the path before reading, so a caller has the resolved name even when the read fails; an
// empty path means no file was found.
int ReadInfo(OpenRecord &r, struct_file_information *pInfo, std::string *pPath) {
    *pPath = ExistingName(r, r.parm->szFileName);
    if (pPath->empty()) return YX_ERR_OPEN;
    _LOADFILEOPTION o = LoadOptions(r, r.parm->bLoadRotated != 0);
    // The page total is asked for only when the caller wants it shown.
    const uint32_t flags = (r.flags & DLG_FO_FILEINFO_TOTALPAGES) ? FILEINFO_TOTALPAGES : 0;
    return Waiting([&] { return Y_FileInfo(pPath->c_str(), pInfo, flags, &o); });
}

} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgFileOpen(HWND hWndOwner, OPENFILENAMEA *pOfn, _FILEOPENPARM *pParm, uint32_t uFlags,
                         YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!pParm || !pOfn) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap local;
    Y_InitBitmap(&local, 0, 0, 0);
    // Automatic loading needs a bitmap to return the picture in.
    if ((uFlags & DLG_FO_AUTOPROCESS) && !pParm->pBitmap) return YX_ERR_PARAMETER;
    const bool borrowed = pParm->pBitmap == nullptr;
    // A caller without a bitmap still gets previews: this local one stands in, and the caller's
    // null pointer is put back at the end.
    if (borrowed) pParm->pBitmap = &local;
    // Must come before the flags are copied to the record, as the choice of hook, template and
    // OFN_EXPLORER follows from them.
    if (MajorVersion() < 4) uFlags &= ~DLG_FO_95STYLE;
    OpenRecord r;
    r.parm = pParm;
    r.flags = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.request = pOfn;
    r.explorer = (uFlags & DLG_FO_95STYLE) != 0;
    Y_InitBitmap(&r.stamp, 0, 0, 0);
    Y_InitBitmap(&r.shown, 0, 0, 0);
    EnsureTemplates();
    pOfn->hwndOwner = hWndOwner;
    // The system reads the extension through this pointer, so changes by DefaultExtension take
    // effect while the dialog is open.
    pOfn->lpstrDefExt = r.ext;
    pOfn->lpstrCustomFilter = nullptr;
    pOfn->nMaxCustFilter = 0;
    pOfn->hInstance = Module();
    const bool builtIn = !pOfn->lpstrFilter || !pOfn->lpstrFilter[0];
    if (builtIn) pOfn->lpstrFilter = kBuiltInFilter;
    // BindRecord picks the record up from here when the hook gets WM_INITDIALOG.
    pOfn->lCustData = reinterpret_cast<LPARAM>(&r);
    pOfn->lpfnHook = reinterpret_cast<LPCCHOOKPROC>(r.explorer ? &ExplorerHook : &OldHook);
    pOfn->lpTemplateName =
        MAKEINTRESOURCEA(r.explorer ? 21000 : (pOfn->Flags & OFN_ALLOWMULTISELECT) ? 21002 : 21001);
    pOfn->Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY |
                   (r.explorer ? OFN_EXPLORER : 0);
    if (uFlags & DLG_FO_NOFILEMUSTEXIST) pOfn->Flags &= ~OFN_FILEMUSTEXIST;
    if (uFlags & DLG_FO_NOPATHMUSTEXIST) pOfn->Flags &= ~OFN_PATHMUSTEXIST;
    if (pfnHelp) pOfn->Flags |= OFN_SHOWHELP;
    // the preview paints scaled to gray and resampled; the caller's mode comes back
    const uint32_t oldMode = Y_SetDisplayMode(kDisplayBits, kDisplayBits);
    int result;
    {
        CallGuard guard(borrowed ? nullptr : pParm->pBitmap);
        // Previews and the resolution dialog change these settings, so the caller's values are
        // taken before the dialog opens.
        Y_GetWMFResolution(&r.savedWmf);
        Y_GetLoadResolution(FILE_PCD, &r.savedPcd.nWidth, &r.savedPcd.nHeight, nullptr);
        // JBIG and FlashPix share the thread's load resolution; the JBIG
        // plug-in does not report it, the FlashPix one does
        Y_GetLoadResolution(FILE_FPX, &r.savedFpx.nWidth, &r.savedFpx.nHeight, nullptr);
        if (Y_GetLoadResolution(FILE_JBIG, &r.savedJbig.nWidth, &r.savedJbig.nHeight, nullptr) != YX_OK)
            r.savedJbig = r.savedFpx;
        // Success of the system dialog yields the status left by Ok; otherwise the platform's
        // error state separates failure from Cancel.
        result = GetOpenFileNameA(pOfn) ? r.result : CommonDialogFailure();
        if (Allocated(&r.stamp)) Y_FreeBitmap(&r.stamp);
        if (Allocated(&r.shown)) Y_FreeDuplicateBitmap(&r.shown, 3);
        Y_SetWMFResolution(r.savedWmf);
        Y_SetLoadResolution(FILE_PCD, r.savedPcd.nWidth, r.savedPcd.nHeight);
        // JBIG goes before FlashPix because the two share one setting, and the FlashPix value is
        // the one that remains.
        Y_SetLoadResolution(FILE_JBIG, r.savedJbig.nWidth, r.savedJbig.nHeight);
        Y_SetLoadResolution(FILE_FPX, r.savedFpx.nWidth, r.savedFpx.nHeight);
    }
    Y_SetDisplayMode(kDisplayBits, oldMode);
    if (Allocated(&local)) Y_FreeBitmap(&local);
    if (borrowed) pParm->pBitmap = nullptr;
    if (builtIn) pOfn->lpstrFilter = nullptr;
    // The pointer leads into r, which ends with this call, so it must not stay in the caller's
    // structure.
    pOfn->lpstrDefExt = nullptr;
    return result;
} YX_CATCH(-1)
