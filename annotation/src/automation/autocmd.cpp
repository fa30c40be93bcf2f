// The commands of the automation's context menu and the edit operations
// they share with the keyboard.
#include "autoedit.h"
#include "keydlg.h"
#include "capturedlg.h"
#include "propdlg.h"
#include "properties.h"
#include "shapes.h"
#include "undo.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>
#include <yx/yxfile.h>
#include <yx/yxplugin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace yx::ann {
namespace {

// Carries out the edit commands that reach the automation object from its context menu and from
// the keyboard. AutoCommand turns a command number into a Context (window, automation, container
// and target) and hands it to a helper; RunKeyCommand builds the same Context with the automation
// object as the target, which makes the helpers work on the selection. The helpers change objects
// through the library's setters and walks, then report to the window. Many take the undo snapshot
// only after a dialog was confirmed, so that a cancelled one leaves no undo level behind.
HINSTANCE Module() { return YxModuleFromAddress(reinterpret_cast<const void *>(&Module)); }

// A value below 1 counts as not set: 0 and 0.5 give 150, while 96 stays 96. FontCommand divides by
// the result, so zero must not get through.
double DpiOrDefault(double v) { return v < 1 ? 150.0 : v; }

// The pointers are resolved for one command and must not outlive it; c and t may no longer be used
// once a helper has destroyed the object behind them. Because ad is a reference, helpers that take
// the Context as const can still change the automation's data.
struct Context {
    HWND w;
    AnnObject *a;
    AutomationData &ad;
    AnnObject *c; // the container
    AnnObject *t; // the target: an object, or the automation object itself
    // The automation object as target stands for the selection: helpers then work on the
    // container's selected objects instead of on a single one.
    bool targetIsAuto() const { return t == a; }
    ANNHANDLE A() const { return HandleOf(a); }
    ANNHANDLE C() const { return HandleOf(c); }
    ANNHANDLE T() const { return HandleOf(t); }
};

// SendMessageA returns only after the window procedure has handled the event, so application code
// runs in the middle of the command. Without a window nothing is sent.
void Send(HWND w, WPARAM code, AnnObject *p) {
    if (w) SendMessageA(w, WM_ANNEVENT, code, reinterpret_cast<LPARAM>(HandleOf(p)));
}

void ChangedReport(const Context &x) { Send(x.w, ANN_EVENT_AUTOCHANGED, x.c); }

// Each object is told through its own window rather than the command's. With selectedOnly,
// containers and unselected objects get no event themselves, yet their children are still visited,
// so a selected line inside an unselected container is reported.
void NotifyTree(AnnObject *p, bool selectedOnly) {
    if ((!selectedOnly || p->selected) && !(selectedOnly && IsContainer(p)) && p->window)
        SendMessageA(p->window, WM_ANNEVENT, ANN_EVENT_AUTOITEMCHANGED, reinterpret_cast<LPARAM>(HandleOf(p)));
    for (AnnObject *k = p->firstChild; k;) {
        // The sibling link is read before the event goes out, since the application's handler may
        // destroy k while it runs.
        AnnObject *next = k->nextSibling;
        NotifyTree(k, selectedOnly);
        k = next;
    }
}

// The selected objects of the container when the target is the automation
// object, else the target alone.
void ItemChangedReport(const Context &x) {
    if (x.targetIsAuto())
        NotifyTree(x.c, true);
    else if (x.t->window)
        SendMessageA(x.t->window, WM_ANNEVENT, ANN_EVENT_AUTOITEMCHANGED, reinterpret_cast<LPARAM>(x.T()));
}

// A value set on the target (its menu item checked), then on the selected
// objects (target: the automation object) or as the automation's default.
template <class Set> void ApplyValue(const Context &x, Set set) {
    set(x.T(), ANN_FLAG_CHECKMENU);
    // On both paths the automation object is given the value as well, as the target or through the
    // last call, so ApplyAutoDefaults can hand it to objects created later.
    if (x.targetIsAuto())
        set(x.C(), ANN_FLAG_SELECTED | ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU);
    else
        set(x.A(), 0u);
}

// Empty containers left by a cut or a delete.
void Prune(AnnObject *c) {
    if (IsContainer(c)) PruneEmpty(c);
}

// Destroys c when it is an empty container inside another; false then.
bool PruneSelf(AnnObject *c) {
    // The parent test keeps the root container alive even when it is empty. After a false answer
    // the caller's pointer to c is dead.
    if (IsContainer(c) && !c->firstChild && c->parent) {
        DestroyWalk(c, ANN_FLAG_NOINVALIDATE, kNoMenuItem);
        return false;
    }
    return true;
}

// The custom colours live in the automation's data, so what the user mixes in one dialog is there
// in the next. A cancelled dialog leaves *colour untouched.
bool ChooseColor(const Context &x, COLORREF *colour) {
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc; // the native size (36 bytes in 32-bit builds)
    cc.hwndOwner = x.w;
    cc.rgbResult = *colour;
    cc.lpCustColors = x.ad.customColors;
    cc.Flags = CC_RGBINIT;
    if (!ChooseColorA(&cc)) return false;
    *colour = cc.rgbResult;
    return true;
}

// Puts the objects on the clipboard in two formats and then destroys them. The first copy empties
// the clipboard and the second must not, or it would wipe the first. Selected objects are
// destroyed from the container down, a single target from itself down.
void Cut(const Context &x, AnnObject *src, bool selected) {
    Snapshot(x.a);
    AnnClipboardCopy(src, ANN_FMT_NATIVE, selected, true, true, ANN_AUTOTEXT_MENU_CUT);
    // Nothing is destroyed until this copy has answered 1, so a failure here leaves the objects in
    // place.
    if (AnnClipboardCopy(src, ANN_FMT_WMF, selected, false, true, ANN_AUTOTEXT_MENU_CUT) == 1) {
        if (selected)
            DestroyWalk(x.c, ANN_FLAG_SELECTED | ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU, ANN_AUTOTEXT_MENU_CUT);
        else
            DestroyWalk(src, ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU, ANN_AUTOTEXT_MENU_CUT);
        Prune(x.c);
        // When the emptied container was itself destroyed, x.c is dangling and the report below,
        // which needs its handle, must be skipped.
        if (!PruneSelf(x.c)) return; // the container itself went
    }
    ChangedReport(x);
}

// Copying changes no object, so it takes no snapshot and sends no report. As in Cut, only the
// first call empties the clipboard, and the second adds the metafile beside it.
void Copy(const Context &x, AnnObject *src, bool selected) {
    AnnClipboardCopy(src, ANN_FMT_ENCODED, selected, true, true, ANN_AUTOTEXT_MENU_COPY);
    AnnClipboardCopy(src, ANN_FMT_WMF, selected, false, true, ANN_AUTOTEXT_MENU_COPY);
}

void Delete(const Context &x, bool selection) {
    Snapshot(x.a);
    if (selection) {
        DestroyWalk(x.c, ANN_FLAG_SELECTED | ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU, ANN_AUTOTEXT_MENU_DELETE);
        Prune(x.c);
        if (!PruneSelf(x.c)) return;
    } else {
        // A single target is destroyed without the recurse flag. From here on x.t may be gone; the
        // report uses x.c only.
        DestroyWalk(x.t, ANN_FLAG_CHECKMENU, ANN_AUTOTEXT_MENU_DELETE);
    }
    ChangedReport(x);
}

// Sets the state on the whole tree, hidden objects included, but asks for a repaint of the handles
// only where the state really changed and the object is visible in a window.
void SetSelectedTree(AnnObject *p, int v) {
    if (p->selected != v) {
        p->selected = v;
        if (p->window && p->visible) InvalidateArea(p, Inval::Handles);
    }
    for (AnnObject *k = p->firstChild; k; k = k->nextSibling) SetSelectedTree(k, v);
}

// A negative resolution means that this axis is left as it is, so x and y can be set independently
// of each other.
void SetDpiTree(AnnObject *p, double x, double y) {
    if (x >= 0) p->bitmapDpiX = x;
    if (y >= 0) p->bitmapDpiY = y;
    for (AnnObject *k = p->firstChild; k; k = k->nextSibling) SetDpiTree(k, x, y);
}

void Paste(const Context &x) {
    Snapshot(x.a);
    ANNHANDLE loadedHandle = nullptr;
    if (Y_AnnCopyFromClipboard(x.w, &loadedHandle) != 1) return;
    AnnObject *loaded = Resolve(loadedHandle);
    if (!loaded) return;
    // The old selection is cleared before the loaded objects are selected, so that after the paste
    // the selected objects are the pasted ones.
    SetSelectedTree(x.c, 0);
    SetSelectedTree(loaded, 1);
    Y_AnnSetWnd(loadedHandle, x.w);
    const double dx = x.a->bitmapDpiX, dy = x.a->bitmapDpiY;
    // The pasted objects take the automation's bitmap resolution. Negative is passed on as -1 and
    // changes nothing, 0 becomes 150, and 300 stays 300.
    SetDpiTree(loaded, dx < 0 ? -1 : DpiOrDefault(dx), dy < 0 ? -1 : DpiOrDefault(dy));
    Y_AnnSetUnit(loadedHandle, x.a->unit, x.a->unitAbbrev, x.a->unitPrecision, ANN_FLAG_RECURSE);
    bool gone = false;
    // The loaded tree belongs to this function until the insert answers 1 and also reports through
    // gone that the tree was used up; otherwise it is freed here.
    if (InsertObjects(x.c, loaded, ANN_FLAG_NOTCONTAINER | kFlagSerial | kFlagNoSpread, kNoMenuItem, nullptr, &gone) !=
            1 ||
        !gone)
        FreeObject(loaded);
    ChangedReport(x);
    Send(x.w, ANN_EVENT_AUTOSELECT, x.c);
}

void Reorder(const Context &x, bool front) {
    // Bringing to front or sending to back needs one object, so the command does nothing when the
    // target is the automation object, and no undo level is taken for it.
    if (x.targetIsAuto()) return;
    Snapshot(x.a);
    if (front)
        Y_AnnBringToFront(x.T());
    else
        Y_AnnSendToBack(x.T());
    // The whole container is reported and not just the moved object, because its siblings' places
    // in the order shift too.
    NotifyTree(x.c, false);
    ChangedReport(x);
}

// The property dialogs by command; a dialog not built yet has no template,
// and its command ends as if cancelled.
INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Ties a menu command to its dialog template and procedure. PropertyDialog looks up both,
// PropertyDialogProc the procedure alone.
struct DialogEntry {
    UINT command;
    int templateId;
    DLGPROC proc;
};
// These commands must match the case labels in AutoCommand that lead to PropertyDialog: one that
// is missing here shows no dialog and ends as if cancelled.
constexpr DialogEntry kDialogs[] = {{106, 26130, Y_AnnLineDlgProc}, {107, 26131, Y_AnnFillDlgProc},
                                    {113, 26132, Y_AnnTextDlgProc}, {116, 26133, Y_AnnROP2DlgProc},
                                    {124, 26135, RulerDlgProc},     {128, 26136, NodesDlgProc},
                                    {129, 26137, ProtractorDlgProc}, {130, 26138, NameDlgProc}};

bool PropertyDialog(const Context &x, UINT command) {
    // Starts as a failure, so an unknown command, a dialog that could not be created and a
    // cancelled one all come out as false.
    INT_PTR r = -1;
    // With this flag set, one dialog with tabs replaces the separate ones. Its pages were
    // collected while the menu was built, so without any there is nothing to show. The host record
    // can live on the stack because DialogBoxParamA returns only when the dialog has closed.
    if (x.ad.autoFlags & 2) {
        if (!x.ad.tabPageCount) return false;
        InitCommonControls();
        TabHostParam host{x.a, command, nullptr};
        r = DialogBoxParamA(Module(), MAKEINTRESOURCEA(26141), x.w, TabHostProc, reinterpret_cast<LPARAM>(&host));
    } else {
        for (const DialogEntry &d : kDialogs)
            if (d.command == command)
                r = DialogBoxParamA(Module(), MAKEINTRESOURCEA(d.templateId), x.w, d.proc,
                                    reinterpret_cast<LPARAM>(x.a));
    }
    return r == IDOK;
}

// Command 108 sets the foreground colour, the other one (109) the background. The snapshot waits
// for the dialog, so cancelling leaves nothing to undo.
void ColourCommand(const Context &x, UINT command) {
    COLORREF colour = command == 108 ? x.t->foreColor : x.t->backColor;
    if (!ChooseColor(x, &colour)) return;
    Snapshot(x.a);
    if (command == 108) {
        ApplyValue(x, [&](ANNHANDLE h, uint32_t f) { Y_AnnSetForeColor(h, colour, f); });
    } else {
        ApplyValue(x, [&](ANNHANDLE h, uint32_t f) { Y_AnnSetBackColor(h, colour, f); });
        // These kinds have background defaults of their own, which ApplyAutoDefaults prefers to
        // the automation's general one. Colouring one note therefore also sets the colour of notes
        // and pushpins created later.
        if (!x.targetIsAuto()) {
            switch (x.t->kind) {
            case ANN_OBJECT_HILITE: x.ad.hiliteBackColor = colour; break;
            case ANN_OBJECT_NOTE:
            case ANN_OBJECT_PUSHPIN: x.ad.noteBackColor = colour; break;
            case ANN_OBJECT_REDACT: x.ad.redactBackColor = colour; break;
            default: break;
            }
        }
    }
    ItemChangedReport(x);
    ChangedReport(x);
}

// Changes one of the automation's defaults per kind, named by a pointer to the member, and sets no
// colour on existing objects.
void BackColourCommand(const Context &x, COLORREF AutomationData::*field) {
    COLORREF colour = x.ad.*field;
    if (!ChooseColor(x, &colour)) return;
    Snapshot(x.a);
    x.ad.*field = colour;
    ItemChangedReport(x);
    ChangedReport(x);
}

struct FontValues {
    double size;
    int bold, italic, strike, underline;
    std::string face;
    COLORREF colour;
};

// Applies the dialog's whole result with the same flags in each setter. The face can be left out
// because the button font's name is kept apart, in the automation's data.
void SetFont(ANNHANDLE h, const FontValues &v, uint32_t flags, bool face) {
    Y_AnnSetFontSize(h, v.size, flags);
    Y_AnnSetFontBold(h, v.bold, flags);
    Y_AnnSetFontItalic(h, v.italic, flags);
    if (face) Y_AnnSetFontName(h, v.face.c_str(), flags);
    Y_AnnSetFontStrikeThrough(h, v.strike, flags);
    Y_AnnSetFontUnderline(h, v.underline, flags);
    Y_AnnSetForeColor(h, v.colour, flags);
}

void FontCommand(const Context &x, bool buttonFont) {
    const AnnObject *t = x.t;
    // the resolution the application gave, 150 until it gives one (as the setters read it)
    const double dpiY = DpiOrDefault(x.ad.autoDpiY);
    int screen = 96;
    if (HDC dc = GetDC(nullptr)) {
        // The screen's real resolution replaces the assumed 96 only when the device reports a
        // positive one.
        if (GetDeviceCaps(dc, LOGPIXELSY) > 0) screen = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
    }
    LOGFONTA lf{};
    // Font sizes are stored at the automation's resolution and the dialog wants screen pixels:
    // size 25 at 150 dpi is 25 / 150 * 96 = 16 pixels on a 96 dpi screen. The minus sign asks
    // Windows for character height rather than cell height.
    lf.lfHeight = -Px(t->fontSize / dpiY * screen);
    lf.lfWeight = t->fontBold ? 700 : 400;
    lf.lfItalic = t->fontItalic ? 1 : 0;
    lf.lfUnderline = t->fontUnderline ? 1 : 0;
    lf.lfStrikeOut = t->fontStrikeThrough ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    const char *face = buttonFont ? x.ad.buttonFontName : t->fontName;
    // One byte less than the buffer is copied; the structure was zeroed, so even a name that is
    // too long stays terminated.
    std::strncpy(lf.lfFaceName, face ? face : "", sizeof lf.lfFaceName - 1);
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = x.w;
    cf.lpLogFont = &lf;
    cf.Flags = CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_SCREENFONTS;
    cf.nFontType = 0x2000; // SCREEN_FONTTYPE
    cf.rgbColors = t->foreColor;
    if (!ChooseFontA(&cf)) return;
    Snapshot(x.a);
    // iPointSize is in tenths of a point, and 720 of those make an inch: 12 points at 150 dpi give
    // 120 * 150 / 720 = 25, the reverse of the height computed above. A weight above 550, halfway
    // between normal 400 and bold 700, counts as bold.
    const FontValues v{cf.iPointSize * dpiY / 720.0, lf.lfWeight > 550 ? 1 : 0, lf.lfItalic ? 1 : 0,
                       lf.lfStrikeOut ? 1 : 0, lf.lfUnderline ? 1 : 0, lf.lfFaceName, cf.rgbColors};
    // For the button font the face is held back here, so the target keeps its own font name while
    // size, style and colour are still set on it.
    SetFont(x.T(), v, ANN_FLAG_CHECKMENU, !buttonFont);
    if (buttonFont) {
        SetString(&x.ad.buttonFontName, v.face.c_str());
    } else if (x.targetIsAuto()) {
        SetFont(x.C(), v, ANN_FLAG_SELECTED | ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU, true);
    } else {
        SetFont(x.A(), v, 0, true);
        if (x.t->kind == ANN_OBJECT_BUTTON) SetString(&x.ad.buttonFontName, v.face.c_str());
    }
    ItemChangedReport(x);
    ChangedReport(x);
}

// A picture for an object: metafiles wider and higher than the object are
// loaded at a resolution that brings them near its size.
int LoadPicture(const Context &x, const char *file, struct_YORL_Bitmap *out) {
    struct_file_information info{};
    int oldRes = 0;
    bool changed = false;
    if (Y_FileInfo(file, &info, 0, nullptr) == 1 && (info.Format == FILE_WMF || info.Format == FILE_EMF)) {
        const RECT &b = x.t->pixelBounds;
        const int w = b.right - b.left, h = std::abs(b.bottom - b.top);
        // Both sides must be larger than the object, and the checks against zero protect the
        // divisions below. Other pictures load at the resolution already in force.
        if (info.Width > w && info.Height > h && info.Width > 0 && info.Height > 0) {
            Y_GetWMFResolution(&oldRes);
            const int base = oldRes ? oldRes : info.XResolution;
            // The larger ratio wins, so the picture does not end up smaller than the object on
            // either side. At base 300, a 2000 by 1000 metafile for a 200 by 200 object gives 30
            // and 60; 60 is used and the picture comes out about 400 by 200.
            const int rx = MulDiv(base, w, info.Width), ry = MulDiv(base, h, info.Height);
            Y_SetWMFResolution(std::max(rx, ry));
            changed = true;
        }
    }
    Y_InitBitmap(out, 1, 1, 1);
    out->uFlags &= ~1u;
    const int st = Y_LoadBitmap(file, out, 0, 1, nullptr, nullptr);
    // The metafile resolution is a setting of the library and not of this call, so it is put back
    // whether or not the load succeeded.
    if (changed) Y_SetWMFResolution(oldRes);
    return st;
}

int FileCommand(const Context &x, UINT command) {
    const uint32_t k = x.t->kind;
    int title = -1, filter = -1;
    enum { kText, kBitmap, kMeta, kSecondary } dest = kText;
    if (command == 112 && k == ANN_OBJECT_AUDIO) title = 126, filter = 127;
    else if (command == 112 && k == ANN_OBJECT_VIDEO) title = 132, filter = 133;
    else if (command == 112 && k == ANN_OBJECT_STAMP) title = 128, filter = 129, dest = kBitmap;
    else if (command == 131 && k == ANN_OBJECT_STAMP) title = 213, filter = 214, dest = kMeta;
    else if (command == 112 && k == ANN_OBJECT_POINT) title = 130, filter = 131, dest = kBitmap;
    else if (command == 112 && k == ANN_OBJECT_PUSHPIN) title = 134, filter = 135, dest = kBitmap;
    else if (command == 132 && k == ANN_OBJECT_PUSHPIN) title = 136, filter = 137, dest = kSecondary;
    // The command does not fit the target's kind, so no dialog opens. The answer is 0, the same as
    // for a cancelled dialog.
    if (title < 0) return 0;
    std::string filterText = AutoText(x.a, filter);
    // The dialog wants its filter parts separated by zero bytes and a double zero at the end. A
    // text "Wave|*.wav" becomes "Wave", 0, "*.wav", 0, and the string's own terminator adds the
    // second zero.
    for (char &ch : filterText)
        if (ch == '|') ch = '\0';
    filterText.push_back('\0');
    char file[260] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = x.w;
    ofn.lpstrFilter = filterText.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = AutoText(x.a, title);
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameA(&ofn)) return 0;
    Snapshot(x.a);
    int st = 1;
    if (dest == kText) {
        // Audio and video objects keep only the file name, as their text; PlayAudio and PlayVideo
        // open the file later.
        st = Y_AnnSetText(x.T(), file, 0);
    } else if (dest == kMeta) {
        YorlMetaBitmap meta{};
        st = Y_LoadMetaBitmap(file, &meta);
        if (st != 1) return st;
        st = Y_AnnSetMetafile(x.T(), meta.hMeta, ANN_METAFILE_USER, 0);
        Y_DeleteMetaBitmap(&meta);
    } else {
        struct_YORL_Bitmap bmp{};
        st = LoadPicture(x, file, &bmp);
        if (st != 1) return st;
        st = dest == kBitmap ? Y_AnnSetBitmap(x.T(), &bmp, 0) : Y_AnnSetSecondaryBitmap(x.T(), &bmp, 0);
        Y_FreeBitmap(&bmp);
    }
    if (st != 1) return st;
    ItemChangedReport(x);
    ChangedReport(x);
    return 1;
}

// Searches submenus depth first and answers for the first plain item with this command. A missing
// menu or a missing item counts as unchecked.
bool MenuItemChecked(HMENU menu, UINT command) {
    if (!menu || !IsMenu(menu)) return false;
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (MenuItemChecked(sub, command)) return true;
        } else if (GetMenuItemID(menu, i) == command) {
            return (GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) != 0;
        }
    }
    return false;
}

void TransparentCommand(const Context &x) {
    // The tick in the open menu is the state being toggled, not the target's own field. The menu
    // must therefore still exist; command 111, which destroys it, has to come later.
    const int v = MenuItemChecked(x.ad.contextMenu, 117) ? 0 : 1;
    ApplyValue(x, [&](ANNHANDLE h, uint32_t f) { Y_AnnSetTransparent(h, v, f); });
    if (x.targetIsAuto())
        NotifyTree(x.c, true);
    else
        Send(x.w, ANN_EVENT_AUTOITEMCHANGED, x.a);
    ChangedReport(x);
}

void TransparentColourCommand(const Context &x) {
    COLORREF colour = x.a->transparentColor;
    struct_YORL_Bitmap *bmp = nullptr;
    if (InSet(kSetTransparent, x.t->kind)) {
        colour = x.t->transparentColor;
        bmp = &x.t->bitmap;
    }
    // Only a bitmap of at most 8 bits per pixel with a palette gets the palette picker; other
    // targets get the ordinary colour dialog.
    const bool palette = bmp && (bmp->uFlags & 1) && bmp->nBitsPerPixel <= 8 && bmp->hPalette;
    if (palette) {
        int chosen = 0;
        if (PickPaletteColour(x.w, x.a, bmp, colour, &chosen) != IDOK) return;
        // The colour is stored as a palette index and not as RGB: entry 5 becomes 0x01000005.
        colour = PALETTEINDEX(chosen);
    } else {
        if (!ChooseColor(x, &colour)) return;
        Snapshot(x.a);
    }
    ApplyValue(x, [&](ANNHANDLE h, uint32_t f) { Y_AnnSetTransparentColor(h, colour, f); });
    if (x.targetIsAuto())
        NotifyTree(x.c, true);
    else
        Send(x.w, ANN_EVENT_AUTOITEMCHANGED, x.a);
    ChangedReport(x);
}

AnnObject *NodeTarget(const Context &x) {
    if (!x.targetIsAuto()) return x.t;
    POINT pt = x.ad.menuPoint;
    uint32_t hit = ANN_HIT_NONE;
    ANNHANDLE h = nullptr;
    // With no single target, the object under the point of the right click is looked up. It is
    // also stored as menuTarget, so a later AutoCommand will take it as its target.
    if (Y_AnnHitTest(x.C(), &pt, &hit, &h) != 1 || hit == ANN_HIT_NONE) return nullptr;
    x.ad.menuTarget = h;
    return Resolve(h);
}

// One bit per object kind that accepts node editing, tested with InSet.
constexpr uint32_t kNodeKinds = (1u << 5) | (1u << 11) | (1u << 10) | (1u << 23);

void AddNode(const Context &x) {
    AnnObject *p = NodeTarget(x);
    if (!p || !InSet(kNodeKinds, p->kind)) return;
    const int seg = SegmentAt(p, x.ad.menuPoint);
    if (seg < 0) return;
    Snapshot(x.a);
    // both lists grow first: when either cannot, nothing has changed
    auto *pts = static_cast<ANNPOINT *>(std::malloc((p->pointCount + 1) * sizeof(ANNPOINT)));
    // One more point may need one more handle. A successful realloc has already released the old
    // block, so the new pointer is stored at once, even if the point list could not be allocated.
    auto *handles = static_cast<PixPoint *>(std::realloc(p->handlePoints, (p->handleCapacity + 1) * sizeof(PixPoint)));
    if (handles) {
        p->handlePoints = handles;
        p->handleCapacity += 1;
    }
    if (!pts || !handles) {
        std::free(pts);
        return;
    }
    ANNPOINT at{static_cast<double>(x.ad.menuPoint.x), static_cast<double>(x.ad.menuPoint.y)};
    // The click is in window pixels while the points are in the object's own coordinates, so a
    // transformed object needs the inverse matrix.
    if (!IsIdentity(p->matrix)) at = MapDouble(&p->inverseMatrix, at);
    // The new point goes behind the segment's first point. For segment 2 of 5 points, points 0 to
    // 2 are copied, the new one becomes 3, and the old 3 and 4 move to 4 and 5. On the closing
    // segment the tail is empty and the point is appended.
    const uint32_t after = static_cast<uint32_t>(seg) + 1;
    if (p->points) std::memcpy(pts, p->points, after * sizeof(ANNPOINT));
    pts[after] = at;
    if (p->points) std::memcpy(pts + after + 1, p->points + after, (p->pointCount - after) * sizeof(ANNPOINT));
    std::free(p->points);
    p->points = pts;
    p->pointCount += 1;
    Invalidate(p, Inval::Whole);
    Send(x.w, ANN_EVENT_AUTOITEMCHANGED, p);
}

void DeleteNode(const Context &x) {
    AnnObject *p = NodeTarget(x);
    if (!p || !InSet(kNodeKinds, p->kind) || !p->handlePoints) return;
    const POINT pt = x.ad.menuPoint;
    uint32_t index = p->handleCount;
    for (uint32_t i = 0; i < p->handleCount; ++i) {
        const PixPoint &h = p->handlePoints[i];
        // The hit area is 7 by 7 pixels around the handle, from 3 before to 3 after its centre.
        // The first match wins when handles overlap.
        if (pt.x >= h.x - 3 && pt.x < h.x + 4 && pt.y >= h.y - 3 && pt.y < h.y + 4) {
            index = i;
            break;
        }
    }
    if (index == p->handleCount) return;
    // Only every (nodeGap + 1)th point has a handle: with a gap of 1, handle 2 belongs to point 4.
    // The product is formed in 64 bits so that it cannot wrap past the range test.
    const uint64_t point = static_cast<uint64_t>(index) * (p->nodeGap + 1);
    if (point >= p->pointCount) return;
    Snapshot(x.a);
    std::memmove(p->points + point, p->points + point + 1, (p->pointCount - point - 1) * sizeof(ANNPOINT));
    p->pointCount -= 1;
    Invalidate(p, Inval::Whole);
    Send(x.w, ANN_EVENT_AUTOITEMCHANGED, p);
}

void LockCommand(const Context &x, UINT command) {
    // Command 118 passes 1 to the key dialog and 119 passes 0. The change is reported only when
    // the dialog ends with IDOK.
    KeyDialogParam param{command == 118 ? 1 : 0, x.a, x.w};
    if (DialogBoxParamA(Module(), MAKEINTRESOURCEA(26134), x.w, Y_AnnPasswordDlgProc,
                        reinterpret_cast<LPARAM>(&param)) == IDOK)
        ChangedReport(x);
}

// Records a video for the target; the file captured becomes its text.
void CaptureCommand(const Context &x) {
    CaptureSettings *cs = CaptureSettingsOf(x.a);
    // A default name is made only when none is set, so a name from an earlier capture is kept.
    if (cs && !cs->fileName[0]) DefaultCaptureName(x.a, cs->fileName, sizeof cs->fileName);
    if (AnnRunCapture(x.w, x.a) != IDOK || !cs) return;
    Snapshot(x.a);
    if (!x.targetIsAuto()) Y_AnnSetText(x.T(), cs->fileName, 0);
    ItemChangedReport(x);
    ChangedReport(x);
}

} // namespace

// Gives the procedure for a property command, or null when the table has none for it.
DLGPROC PropertyDialogProc(UINT command) {
    for (const DialogEntry &d : kDialogs)
        if (d.command == command) return d.proc == NoDialogProc ? nullptr : d.proc;
    return nullptr;
}

int AutoCommand(HWND w, AnnObject *a, UINT command) {

    AutomationData &ad = *a->kindData.automation;
    // Destroying the menu and undoing come before the container is resolved, so both work without
    // one.
    if (command == 111) {
        if (ad.contextMenu) DestroyMenu(ad.contextMenu);
        ad.contextMenu = nullptr;
        return 1;
    }
    if (command == 115) return Y_AnnUndo(HandleOf(a));
    AnnObject *c = Resolve(ad.autoContainer);
    if (!c) return YX_ERR_PARAMETER;
    AnnObject *t = Resolve(ad.menuTarget);
    // A menu target that no longer resolves falls back to the automation object, which turns the
    // command into one on the selection.
    const Context x{w, a, ad, c, t ? t : a};
    switch (command) {
    case 100: Cut(x, x.targetIsAuto() ? c : x.t, x.targetIsAuto()); break;
    case 101: Copy(x, x.targetIsAuto() ? c : x.t, x.targetIsAuto()); break;
    case 102: Paste(x); break;
    case 103: Delete(x, x.targetIsAuto()); break;
    case 104: Reorder(x, true); break;
    case 105: Reorder(x, false); break;
    case 106: case 107: case 113: case 116: case 124: case 128: case 129: case 130:
        if (PropertyDialog(x, command)) {
            ItemChangedReport(x);
            ChangedReport(x);
        }
        break;
    case 108: case 109: ColourCommand(x, command); break;
    case 110: FontCommand(x, false); break;
    case 125: FontCommand(x, true); break;
    // The file commands hand back their own status, so a cancelled dialog gives 0 here, where most
    // other commands end in 1.
    case 112: case 131: case 132: return FileCommand(x, command);
    case 114:
        Snapshot(a);
        // Selects everything inside the container but not the container itself.
        Y_AnnSetSelected(HandleOf(c), 1, ANN_FLAG_NOTCONTAINER | ANN_FLAG_RECURSE);
        Send(w, ANN_EVENT_AUTOSELECT, c);
        break;
    case 117: TransparentCommand(x); break;
    case 118: case 119: LockCommand(x, command); break;
    case 120: Send(w, ANN_EVENT_HYPERLINKMENU, x.t); break;
    case 121: BackColourCommand(x, &AutomationData::noteBackColor); break;
    case 122: BackColourCommand(x, &AutomationData::hiliteBackColor); break;
    case 123: BackColourCommand(x, &AutomationData::redactBackColor); break;
    case 126:
        Y_AnnGroup(HandleOf(c), ANN_FLAG_SELECTED | ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU, nullptr);
        ChangedReport(x);
        break;
    case 127:
        Y_AnnUngroup(HandleOf(c), ANN_FLAG_SELECTED | ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU, nullptr);
        ChangedReport(x);
        break;
    case 133: TransparentColourCommand(x); break;
    case 134: AddNode(x); break;
    case 135: DeleteNode(x); break;
    case 136: CaptureCommand(x); break;
    default:
        // The application's own menu items: the snapshot comes first, so that whatever the handler
        // changes while the message is processed can be undone.
        if (command >= ANN_EVENT_MENUFIRST && command <= ANN_EVENT_MENULAST) {
            Snapshot(a);
            SendMessageA(w, WM_ANNEVENT, command, reinterpret_cast<LPARAM>(x.T()));
        }
        break;
    }
    return 1;
}

// The low word of wParam carries the menu command; the status of the command is dropped.
void RunMenuCommand(AnnObject *a, HWND w, WPARAM wParam, LPARAM) { AutoCommand(w, a, LOWORD(wParam)); }

void RunKeyCommand(AnnObject *a, HWND w, AutoKey key) {
    AutomationData &ad = *a->kindData.automation;
    AnnObject *c = Resolve(ad.autoContainer);
    if (!c) return;
    // The target is always the automation object here, whatever menuTarget holds, so a key press
    // works on the selection and not on the object last clicked with the right button.
    const Context x{w, a, ad, c, a};
    switch (key) {
    case AutoKey::Undo: Y_AnnUndo(HandleOf(a)); break;
    case AutoKey::Paste: Paste(x); break;
    case AutoKey::Copy:
        if (SelectionOffered(a, c, ANN_AUTOTEXT_MENU_COPY)) Copy(x, c, true);
        break;
    case AutoKey::Cut:
        if (SelectionOffered(a, c, ANN_AUTOTEXT_MENU_CUT)) Cut(x, c, true);
        break;
    case AutoKey::Delete:
        if (SelectionOffered(a, c, ANN_AUTOTEXT_MENU_DELETE)) Delete(x, true);
        break;
    }
}

} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnCutToClipboard(ANNHANDLE hObject, uint32_t uFormat, int bSelected, int bEmptyFirst, int bCheckMenu) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    const int st = AnnClipboardCopy(p, uFormat, bSelected != 0, bEmptyFirst != 0, bCheckMenu != 0,
                                    ANN_AUTOTEXT_MENU_CUT);
    // The objects are destroyed only once the copy has succeeded. Unlike the menu's Cut, this call
    // takes no snapshot and sends no change report of its own.
    if (st != 1) return st;
    DestroyWalk(p, ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU | (bSelected ? ANN_FLAG_SELECTED : 0u), ANN_AUTOTEXT_MENU_CUT);
    return 1;
} YX_CATCH(-1)
