// Context menu commands and the edit operations, chosen from the menu of an
// automated window or typed, with the common dialogs answered by a hook.
#include "ann_autowin.h"
#include "ann_autokit.h"
#include "ann_dlgkit.h"

#include <cmath>
#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace autocmd_test {

using namespace anntest;

namespace {

// What the common dialogs answer: a colour, a font, a file, or Cancel.
struct Dialogs {
    bool ok = true;
    COLORREF colour = 0;
    LOGFONTA seen{}, font{};
    int pointSize = 0;
    COLORREF fontColour = 0;
    std::string file;
    int calls = 0;
    Dialogs() { YxTestSetCommonDialogHook(&Hook, this); }
    ~Dialogs() { YxTestSetCommonDialogHook(nullptr, nullptr); }
    static BOOL Hook(int kind, void *p, char *path, int size, void *ctx) {
        auto *d = static_cast<Dialogs *>(ctx);
        ++d->calls;
        if (!d->ok) return FALSE;
        if (kind == YX_COMMDLG_COLOR) static_cast<CHOOSECOLORA *>(p)->rgbResult = d->colour;
        if (kind == YX_COMMDLG_FONT) {
            auto *cf = static_cast<CHOOSEFONTA *>(p);
            d->seen = *cf->lpLogFont;
            *cf->lpLogFont = d->font;
            cf->iPointSize = d->pointSize;
            cf->rgbColors = d->fontColour;
        }
        if (kind == YX_COMMDLG_OPEN) std::snprintf(path, size, "%s", d->file.c_str());
        return TRUE;
    }
};

COLORREF Fore(ANNHANDLE h) {
    COLORREF c = 0xDEAD;
    Y_AnnGetForeColor(h, &c);
    return c;
}

int Selected(ANNHANDLE h) {
    int v = -1;
    Y_AnnGetSelected(h, &v);
    return v;
}

} // namespace

TEST(AnnCut, CopiesThenDestroysOnlyWhatWasCopied) {
    EventWindow win;
    ANNHANDLE root = nullptr;
    const ANNRECT area{0, 0, 200, 100};
    ASSERT_EQ(Y_AnnCreateContainer(win.hwnd, &area, 1, &root), 1);
    ANNHANDLE keep = Item(root, ANN_OBJECT_RECT), cut = Item(root, ANN_OBJECT_NOTE);
    Y_AnnSetText(cut, "cut me", 0);
    Y_AnnSetSelected(cut, 1, 0);
    ASSERT_EQ(Y_AnnCutToClipboard(root, ANN_FMT_NATIVE, 1, 1, 0), 1);
    EXPECT_FALSE(Alive(cut));
    EXPECT_TRUE(Alive(keep));
    ANNHANDLE back = nullptr;
    ASSERT_EQ(Y_AnnCopyFromClipboard(win.hwnd, &back), 1);
    const std::vector<ANNHANDLE> kids = Children(back);
    ASSERT_EQ(kids.size(), 1u);
    char text[16] = {};
    Y_AnnGetText(kids[0], text);
    EXPECT_STREQ(text, "cut me");
    Y_AnnDestroy(back, 0);

    // a format the clipboard copy refuses destroys nothing
    Y_AnnSetSelected(keep, 1, 0);
    EXPECT_EQ(Y_AnnCutToClipboard(root, ANN_FMT_TIFFTAG, 1, 1, 0), YX_ERR_NOT_AVAILABLE);
    EXPECT_TRUE(Alive(keep));
    // without `selected` the object itself goes
    ASSERT_EQ(Y_AnnCutToClipboard(keep, ANN_FMT_ENCODED, 0, 1, 0), 1);
    EXPECT_FALSE(Alive(keep));
    EXPECT_EQ(Y_AnnCutToClipboard(nullptr, ANN_FMT_NATIVE, 0, 1, 0), YX_ERR_PARAMETER);
    Y_AnnDestroy(root, 0);
}

// Cut in one window, paste into another; the emptied group goes with its
// last object; undo brings everything back as it was.
TEST(AnnCommands, CutAndPasteBetweenWindowsThenUndo) {
    Automated a;
    ASSERT_EQ(Y_AnnSetUndoDepth(a.autom, 8), 1);
    ANNHANDLE group = Placed(a.root, ANN_OBJECT_CONTAINER, 0, 0, 400, 300);
    ANNHANDLE note = Placed(group, ANN_OBJECT_NOTE, 20, 20, 120, 80);
    Y_AnnSetText(note, "moving house", 0);
    ANNHANDLE stays = Placed(a.root, ANN_OBJECT_RECT, 200, 20, 300, 80);
    const std::string start = Saved(a.root);
    a.RightClick(60, 50, "Cu&t");
    EXPECT_FALSE(Alive(note));
    EXPECT_FALSE(Alive(group)); // pruned: it became empty
    EXPECT_TRUE(Alive(stays));
    EXPECT_EQ(Children(a.root).size(), 1u);

    Automated b(500, 400);
    ANNHANDLE other = Placed(b.root, ANN_OBJECT_ELLIPSE, 300, 300, 350, 350);
    Y_AnnSetSelected(other, 1, 0);
    ASSERT_EQ(Y_AnnSetBitmapDpiX(b.autom, 300, 0), 1);
    b.win.events.clear();
    const std::string menu = b.RightClick(450, 20, "&Paste");
    EXPECT_NE(menu.find("&Paste|"), std::string::npos) << menu; // enabled: the clipboard holds annotations
    const std::vector<ANNHANDLE> kids = Children(b.root);
    ASSERT_EQ(kids.size(), 2u);
    ANNHANDLE pasted = kids[1];
    char text[32] = "";
    ASSERT_EQ(Y_AnnGetText(pasted, text), 1);
    EXPECT_STREQ(text, "moving house");
    EXPECT_EQ(Selected(pasted), 1);
    EXPECT_EQ(Selected(other), 0); // everything else deselected
    EXPECT_EQ(Record(pasted)->bitmapDpiX, 300.0);
    EXPECT_EQ(Record(pasted)->bitmapDpiY, 150.0); // 0 counts as 150
    HWND w = nullptr;
    ASSERT_EQ(Y_AnnGetWnd(pasted, &w), 1);
    EXPECT_EQ(w, b.win.hwnd);
    // the change report, then the selection report
    const std::vector<ANNHANDLE> changed = b.win.Objects(ANN_EVENT_AUTOCHANGED),
                                 selected = b.win.Objects(ANN_EVENT_AUTOSELECT);
    ASSERT_EQ(changed.size(), 1u);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(changed[0], b.root);

    // undo in the first window: back to the start, byte for byte
    const std::string undoMenu = a.RightClick(390, 290, "&Undo");
    EXPECT_EQ(undoMenu.rfind("&Undo|", 0), 0u) << undoMenu;
    EXPECT_EQ(Saved(a.root), start);
    EXPECT_EQ(a.RightClick(390, 290).rfind("&Undo~|", 0), 0u);
}

// A colour chosen for one selected line becomes the automation's too, so the
// next line drawn has it; with nothing selected only the automation's.
TEST(AnnCommands, ForegroundColourReachesTheDefaults) {
    Automated s;
    Dialogs d;
    ANNHANDLE line = Poly(s.root, ANN_OBJECT_LINE, {{20, 20}, {200, 20}});
    ANNHANDLE other = Poly(s.root, ANN_OBJECT_LINE, {{20, 120}, {200, 120}});
    ASSERT_EQ(Y_AnnSetUndoDepth(s.autom, 4), 1);
    d.colour = 0x00FF00;
    s.win.events.clear();
    s.RightClick(100, 20, "F&oreground Color...");
    EXPECT_EQ(Fore(line), 0x00FF00u);
    EXPECT_EQ(Fore(other), 0u);
    EXPECT_EQ(Fore(s.autom), 0x00FF00u);
    EXPECT_EQ(s.win.Objects(ANN_EVENT_AUTOITEMCHANGED), std::vector<ANNHANDLE>{line});
    EXPECT_EQ(s.win.Objects(ANN_EVENT_AUTOCHANGED).size(), 1u);
    ANNHANDLE next = Make(ANN_OBJECT_LINE);
    ASSERT_EQ(Y_AnnSetAutoDefaults(s.autom, next, 0), 1);
    EXPECT_EQ(Fore(next), 0x00FF00u);
    Y_AnnDestroy(next, 0);
    uint32_t used = 0;
    ASSERT_EQ(Y_AnnGetUndoDepth(s.autom, &used, nullptr), 1);
    EXPECT_EQ(used, 1u); // a level before the change

    d.colour = 0x0000FF;
    s.RightClick(390, 290, "F&oreground Color..."); // empty space: nothing selected
    EXPECT_EQ(Fore(s.autom), 0x0000FFu);
    EXPECT_EQ(Fore(line), 0x00FF00u);
    EXPECT_EQ(Fore(other), 0u);
    // Cancel changes nothing and records no level
    d.ok = false;
    d.colour = 0x123456;
    s.RightClick(100, 20, "&Background Color...");
    ASSERT_EQ(Y_AnnGetUndoDepth(s.autom, &used, nullptr), 1);
    EXPECT_EQ(used, 2u);
    COLORREF back = 0;
    Y_AnnGetBackColor(line, &back);
    EXPECT_EQ(back, 0xFFFFFFu);
}

// The font dialog converts through the automation's vertical resolution:
// below 1 (the host has set none) it counts as 150.
TEST(AnnCommands, FontDialogResolution) {
    Automated s;
    Dialogs d;
    ANNHANDLE text = Placed(s.root, ANN_OBJECT_TEXT, 20, 20, 200, 80);
    ASSERT_EQ(Y_AnnSetFontSize(text, 30, 0), 1);
    HDC dc = GetDC(nullptr);
    const int screen = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    d.font = LOGFONTA{};
    d.font.lfWeight = 700;
    d.font.lfItalic = 1;
    std::strcpy(d.font.lfFaceName, "Liberation Serif");
    d.pointSize = 120; // 12 points
    d.fontColour = 0x112233;
    for (const double autoDpi : {0.0, 96.0}) {
        if (autoDpi > 0) ASSERT_EQ(Y_AnnSetDpiY(s.autom, autoDpi, 0), 1);
        const double dpi = autoDpi < 1 ? 150.0 : autoDpi;
        ASSERT_EQ(Y_AnnSetFontSize(text, 30, 0), 1);
        s.RightClick(20, 50, "Fo&nt...");
        EXPECT_EQ(d.seen.lfHeight, -static_cast<LONG>(std::lround(30.0 / dpi * screen))) << autoDpi;
        double size = 0;
        ASSERT_EQ(Y_AnnGetFontSize(text, &size), 1);
        EXPECT_DOUBLE_EQ(size, 120 * dpi / 720) << autoDpi;
        int bold = 0;
        Y_AnnGetFontBold(text, &bold);
        EXPECT_EQ(bold, 1);
        char face[64] = "";
        Y_AnnGetFontName(text, face);
        EXPECT_STREQ(face, "Liberation Serif");
        EXPECT_EQ(Fore(text), 0x112233u);
        ASSERT_EQ(Y_AnnGetFontSize(s.autom, &size), 1);
        EXPECT_DOUBLE_EQ(size, 120 * dpi / 720); // the next text gets it
    }
}

// Transparent colour of a stamp with an 8-bit palette image: the palette
// grid; the stored colour is a palette index.
TEST(AnnCommands, PalettePickerChoosesAnIndex) {
    Automated s;
    ANNHANDLE stamp = Placed(s.root, ANN_OBJECT_STAMP, 20, 20, 120, 120);
    struct_YORL_Bitmap bmp{};
    ASSERT_EQ(Y_CreateBitmap(&bmp, 1, 16, 16, 8, 0, nullptr, 0, nullptr, 0), 1);
    RGBQUAD pal[256] = {};
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 40, 0};
    bmp.hPalette = Y_CreatePalette(pal, 256);
    bmp.nColors = 256;
    ASSERT_EQ(Y_AnnSetBitmap(stamp, &bmp, 0), 1);
    Y_FreeBitmap(&bmp);
    struct Pick {
        int cell = 37;
        bool shown = false;
        COLORREF pixel = 0;
    } pick;
    YxTestSetDialogScript(
        [](HWND dlg, void *ctx) -> BOOL {
            auto *p = static_cast<Pick *>(ctx);
            if (p->shown) return FALSE;
            p->shown = true;
            HWND grid = GetDlgItem(dlg, 26370);
            if (!grid) return FALSE;
            RECT r;
            GetClientRect(grid, &r);
            // the layout rule: 16 columns, cells of (size - 64) / 16 with 4-pixel gaps, centred
            const int cw = (r.right - 64) / 16, ch = (r.bottom - 64) / 16;
            const int left = (r.right - (16 * cw + 15 * 4)) / 2;
            const int x = left + (p->cell % 16) * (cw + 4) + cw / 2, y = (p->cell / 16) * (ch + 4) + ch / 2;
            SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
            UpdateWindow(dlg);
            BYTE rgb[3] = {};
            YxTestReadWindow(grid, x, y, 1, 1, rgb);
            p->pixel = RGB(rgb[0], rgb[1], rgb[2]);
            char red[8] = "";
            GetDlgItemTextA(dlg, 26374, red, sizeof red);
            EXPECT_STREQ(red, "40");
            YxTestDlgClick(dlg, IDOK);
            return TRUE;
        },
        &pick);
    s.RightClick(20, 70, "&Transparent Color...");
    YxTestSetDialogScript(nullptr, nullptr);
    EXPECT_TRUE(pick.shown);
    COLORREF c = 0;
    ASSERT_EQ(Y_AnnGetTransparentColor(stamp, &c), 1);
    EXPECT_EQ(c, 0x01000000u + 37);
    EXPECT_EQ(pick.pixel, RGB(40, 255 - 37, 37)); // the cell shows entry 37
}

// Node commands on a polyline whose nodes are drawn with a gap of 2.
TEST(AnnCommands, AddAndDeleteNodes) {
    Automated s;
    ANNHANDLE poly = Poly(s.root, ANN_OBJECT_POLYLINE,
                          {{20, 100}, {50, 100}, {80, 100}, {110, 100}, {140, 100}, {170, 100}, {200, 100}});
    ASSERT_EQ(Y_AnnSetNodes(poly, 1, 2, 0), 1);
    // handle 1 stands for point 3 (110, 100)
    const std::string menu = s.RightClick(110, 100, "D&elete node");
    EXPECT_NE(menu.find("D&elete node"), std::string::npos) << menu;
    uint32_t n = 0;
    ASSERT_EQ(Y_AnnGetPointCount(poly, &n), 1);
    ASSERT_EQ(n, 6u);
    ANNPOINT pts[8];
    ASSERT_EQ(Y_AnnGetPoints(poly, pts), 1);
    EXPECT_EQ(pts[3].x, 140);
    // a point added on the segment from (20,100) to (50,100)
    s.win.events.clear();
    s.RightClick(35, 100, "Add &node");
    ASSERT_EQ(Y_AnnGetPointCount(poly, &n), 1);
    ASSERT_EQ(n, 7u);
    ASSERT_EQ(Y_AnnGetPoints(poly, pts), 1);
    EXPECT_EQ(pts[1].x, 35);
    EXPECT_EQ(pts[1].y, 100);
    EXPECT_EQ(pts[2].x, 50);
    EXPECT_EQ(s.win.Objects(ANN_EVENT_AUTOITEMCHANGED), std::vector<ANNHANDLE>{poly});
}

// Bring to front climbs out of nested containers; select all; the menu's
// own commands for the application.
TEST(AnnCommands, OrderSelectAllAndApplicationItems) {
    Automated s;
    ANNHANDLE group = Placed(s.root, ANN_OBJECT_CONTAINER, 0, 0, 400, 300);
    ANNHANDLE inner = Placed(group, ANN_OBJECT_HILITE, 20, 20, 100, 60);
    Placed(group, ANN_OBJECT_RECT, 150, 150, 200, 200);
    ANNHANDLE last = Placed(s.root, ANN_OBJECT_RECT, 250, 20, 300, 60);
    s.win.events.clear();
    s.RightClick(60, 40, "Bring to &Front");
    EXPECT_EQ(Children(s.root).back(), group);
    EXPECT_EQ(Children(group).back(), inner);
    EXPECT_EQ(s.win.Objects(ANN_EVENT_AUTOITEMCHANGED).size(), 5u); // the container and the four in it
    s.RightClick(390, 290, "Select &All");
    EXPECT_EQ(Selected(inner), 1);
    EXPECT_EQ(Selected(last), 1);
    EXPECT_EQ(Selected(group), 0); // containers are not selected
    s.RightClick(390, 290, "Send to &Back"); // grayed: nothing happens
    EXPECT_EQ(Children(s.root).back(), group);
}

// Keyboard edits act on the selection only while their item is offered.
TEST(AnnCommands, KeyboardDeleteFollowsTheMenuItem) {
    Automated s;
    ANNHANDLE a = Placed(s.root, ANN_OBJECT_HILITE, 20, 20, 100, 60), b = Placed(s.root, ANN_OBJECT_HILITE, 150, 20, 250, 60);
    Y_AnnSetSelected(a, 1, 0);
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(a, ANN_OBJECT_ALL, ANN_AUTOTEXT_MENU_DELETE, 0, 0, nullptr), 1);
    SendMessageA(s.win.hwnd, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_TRUE(Alive(a));
    Y_AnnSetSelected(b, 1, 0);
    SendMessageA(s.win.hwnd, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_TRUE(Alive(a)); // its item is off: it stays
    EXPECT_FALSE(Alive(b));
}

// Run mode: hyperlinks reach the application; programs and web pages only
// through its callback.
TEST(AnnHyperlink, ClicksReachTheEventOrTheCallback) {
    Automated s;
    ANNHANDLE run = Placed(s.root, ANN_OBJECT_HILITE, 20, 20, 100, 60);
    ANNHANDLE event = Placed(s.root, ANN_OBJECT_HILITE, 150, 20, 250, 60);
    ASSERT_EQ(Y_AnnSetHyperlink(run, ANN_LINK_RUN, 0, 0, "rm -rf /tmp/yx-not-there", 0), 1);
    ASSERT_EQ(Y_AnnSetHyperlink(event, ANN_LINK_YxANN_EVENT, 0, 0, nullptr, 0), 1);
    ASSERT_EQ(Y_AnnSetUserMode(s.root, 1), 1);
    struct Seen {
        int calls = 0;
        HWND w = nullptr;
        ANNHANDLE h = nullptr;
        uint32_t type = 0;
        std::string text;
    } seen;
    // without a callback nothing happens
    YxTestMouse(s.win.hwnd, WM_LBUTTONDOWN, 50, 40, MK_LBUTTON);
    YxTestMouse(s.win.hwnd, WM_LBUTTONUP, 50, 40, 0);
    EXPECT_EQ(seen.calls, 0);
    Y_AnnSetHyperlinkCallback(
        [](HWND w, ANNHANDLE h, uint32_t type, const char *text, void *ctx) {
            auto *p = static_cast<Seen *>(ctx);
            ++p->calls;
            p->w = w, p->h = h, p->type = type, p->text = text ? text : "";
        },
        &seen);
    YxTestMouse(s.win.hwnd, WM_LBUTTONDOWN, 50, 40, MK_LBUTTON);
    YxTestMouse(s.win.hwnd, WM_LBUTTONUP, 50, 40, 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.w, s.win.hwnd);
    EXPECT_EQ(seen.h, run);
    EXPECT_EQ(seen.type, static_cast<uint32_t>(ANN_LINK_RUN));
    EXPECT_EQ(seen.text, "rm -rf /tmp/yx-not-there");
    ASSERT_EQ(Y_AnnSetHyperlink(run, ANN_LINK_WEBPAGE, 0, 0, "http://example.invalid/", 0), 1);
    YxTestMouse(s.win.hwnd, WM_LBUTTONDOWN, 50, 40, MK_LBUTTON);
    YxTestMouse(s.win.hwnd, WM_LBUTTONUP, 50, 40, 0);
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.type, static_cast<uint32_t>(ANN_LINK_WEBPAGE));
    EXPECT_EQ(seen.text, "http://example.invalid/");
    s.win.events.clear();
    YxTestMouse(s.win.hwnd, WM_LBUTTONDOWN, 200, 40, MK_LBUTTON);
    YxTestMouse(s.win.hwnd, WM_LBUTTONUP, 200, 40, 0);
    EXPECT_EQ(s.win.Objects(ANN_EVENT_HYPERLINK), std::vector<ANNHANDLE>{event});
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(Y_AnnSetHyperlinkCallback(nullptr, nullptr) != nullptr, true);
}

// Dialogs left with Cancel change and report nothing; the transparent
// flag toggles by its check mark; grouping by the menu.
TEST(AnnCommands, CancelledDialogsTransparentAndGroups) {
    Automated s;
    ASSERT_EQ(Y_AnnSetUndoDepth(s.autom, 4), 1);
    ANNHANDLE a = Placed(s.root, ANN_OBJECT_HILITE, 20, 20, 100, 60), b = Placed(s.root, ANN_OBJECT_HILITE, 150, 20, 250, 60);
    const std::string before = Saved(s.root);
    s.win.events.clear();
    for (const char *item : {"&Line...", "&Fill...", "Name...", "&Lock All..."}) s.RightClick(390, 290, item);
    s.RightClick(60, 40, "&Lock...");
    EXPECT_EQ(Saved(s.root), before);
    EXPECT_TRUE(s.win.Objects(ANN_EVENT_AUTOCHANGED).empty());
    EXPECT_TRUE(s.win.Objects(ANN_EVENT_AUTOITEMCHANGED).empty());
    uint32_t used = 9;
    ASSERT_EQ(Y_AnnGetUndoDepth(s.autom, &used, nullptr), 1);
    EXPECT_EQ(used, 0u);

    // the automation's transparent flag: checked after the first choice
    int tr = -1;
    ASSERT_EQ(Y_AnnGetTransparent(s.autom, &tr), 1);
    ASSERT_EQ(tr, 0);
    EXPECT_NE(s.RightClick(390, 290, "Tr&ansparent").find("Tr&ansparent|"), std::string::npos);
    ASSERT_EQ(Y_AnnGetTransparent(s.autom, &tr), 1);
    EXPECT_EQ(tr, 1);
    EXPECT_NE(s.RightClick(390, 290, "Tr&ansparent").find("Tr&ansparent*|"), std::string::npos);
    ASSERT_EQ(Y_AnnGetTransparent(s.autom, &tr), 1);
    EXPECT_EQ(tr, 0);

    // group the two hilites, then ungroup them
    s.RightClick(20, 40);
    s.RightClick(150, 40, "&Group", MK_SHIFT);
    std::vector<ANNHANDLE> kids = Children(s.root);
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(Children(kids[0]), (std::vector<ANNHANDLE>{a, b}));
    const std::string menu = s.RightClick(150, 40, "U&ngroup");
    EXPECT_NE(menu.find("U&ngroup"), std::string::npos) << menu;
    EXPECT_EQ(Children(s.root).size(), 2u);
}

// The bitmap command loads the chosen file into the point object.
TEST(AnnCommands, BitmapFromTheOpenFileDialog) {
    Automated s;
    Dialogs d;
    ANNHANDLE point = Poly(s.root, ANN_OBJECT_POINT, {{100, 100}});
    // a 4x2 24-bit BMP
    char path[] = "/tmp/yxann_pointXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    uint8_t file[54 + 2 * 12] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) { std::memcpy(file + at, &v, 4); };
    put32(2, sizeof file), put32(10, 54), put32(14, 40), put32(18, 4), put32(22, 2);
    file[26] = 1, file[28] = 24;
    put32(34, 24);
    for (int i = 54; i < static_cast<int>(sizeof file); ++i) file[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(write(fd, file, sizeof file), static_cast<ssize_t>(sizeof file));
    close(fd);
    d.file = path;
    uint32_t hit = 0;
    ANNHANDLE under = nullptr;
    POINT pt{100, 100};
    ASSERT_EQ(Y_AnnHitTest(s.root, &pt, &hit, &under), 1);
    ASSERT_EQ(under, point);
    const std::string menu = s.RightClick(100, 100, "&Bitmap...");
    unlink(path);
    EXPECT_NE(menu.find("&Bitmap..."), std::string::npos) << menu;
    struct_YORL_Bitmap got{};
    ASSERT_EQ(Y_AnnGetBitmap(point, &got), 1);
    EXPECT_EQ(got.nWidth, 4);
    EXPECT_EQ(got.nHeight, 2); // the object's own image: not ours to free

    // an audio object takes the chosen file's name; Cancel changes nothing
    ANNHANDLE audio = Placed(s.root, ANN_OBJECT_AUDIO, 200, 20, 260, 80);
    char wav[] = "/tmp/yxann_soundXXXXXX";
    const int wfd = mkstemp(wav);
    ASSERT_GE(wfd, 0);
    close(wfd);
    d.file = wav;
    d.ok = false;
    s.RightClick(212, 50, "F&ile..."); // on the speaker
    uint32_t len = 99;
    ASSERT_EQ(Y_AnnGetTextLen(audio, &len), 1);
    EXPECT_EQ(len, 0u);
    d.ok = true;
    s.RightClick(212, 50, "F&ile..."); // on the speaker
    unlink(wav);
    char text[64] = "";
    ASSERT_EQ(Y_AnnGetText(audio, text), 1);
    EXPECT_STREQ(text, wav);
}

namespace {

// The application's painting: white, then the tree.
ANNHANDLE g_paintRoot = nullptr;
LRESULT CALLBACK PaintingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        FillRect(dc, &ps.rcPaint, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (g_paintRoot) Y_AnnDraw(dc, &ps.rcPaint, g_paintRoot);
        EndPaint(h, &ps);
        return 0;
    }
    return EventWindow::Proc(h, msg, wp, lp);
}

// The window's pixels, after it painted what was invalid, against the tree
// drawn whole into a fresh white bitmap.
void ExpectWindowShowsTheTree(HWND w, ANNHANDLE root, int width, int height, const std::string &step) {
    UpdateWindow(w);
    std::vector<BYTE> win(static_cast<size_t>(width) * height * 3);
    ASSERT_TRUE(YxTestReadWindow(w, 0, 0, width, height, win.data()));
    DibCanvas c(width, height);
    Y_AnnDraw(c.dc, nullptr, root);
    const std::vector<uint8_t> fresh = c.Bytes();
    size_t differ = 0, inked = 0;
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        if (win[3 * i] != fresh[4 * i + 2] || win[3 * i + 1] != fresh[4 * i + 1] || win[3 * i + 2] != fresh[4 * i])
            ++differ;
        if (win[3 * i] != 255 || win[3 * i + 1] != 255 || win[3 * i + 2] != 255) ++inked;
    }
    EXPECT_EQ(differ, 0u) << step;
    EXPECT_GT(inked, 1000u) << step; // the window did paint the tree
}

} // namespace

// A scripted run of menu choices: after each, the tree's text equals the
// reviewed record of that step (tests/data/automation_commands.txt) and the
// window shows what Y_AnnDraw draws of it; undo leads back to the start.
TEST(AnnCommands, ScriptedRunAgainstGoldenTextsAndPixels) {
    constexpr int kW = 400, kH = 300;
    Automated s(kW, kH);
    Dialogs d;
    d.colour = 0xFF0000;
    d.font.lfWeight = 700;
    d.font.lfUnderline = 1;
    std::strcpy(d.font.lfFaceName, "Liberation Sans");
    d.pointSize = 140;
    d.fontColour = 0x008000;
    g_paintRoot = s.root;
    // paint the annotations under the automation's window procedure
    Y_AnnSetActiveState(s.autom, 0);
    SetWindowLongPtrA(s.win.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintingProc));
    ASSERT_EQ(Y_AnnSetActiveState(s.autom, 1), 1);
    ASSERT_EQ(Y_AnnSetUndoDepth(s.autom, 20), 1);
    ANNHANDLE note = Placed(s.root, ANN_OBJECT_NOTE, 20, 20, 150, 90);
    Y_AnnSetText(note, "first note", 0);
    Placed(s.root, ANN_OBJECT_RECT, 200, 30, 330, 120);
    ANNHANDLE poly = Poly(s.root, ANN_OBJECT_POLYLINE, {{30, 200}, {120, 200}, {120, 270}, {220, 270}});
    Y_AnnSetLineWidth(poly, 3, 0);
    InvalidateRect(s.win.hwnd, nullptr, TRUE);

    struct Step {
        const char *name;
        int x, y;
        const char *item;
        bool level; // the command records an undo level first
    } steps[] = {
        {"start", -1, -1, nullptr, false},
        {"cut the note", 60, 50, "Cu&t", true},
        {"paste it back", 380, 280, "&Paste", true},
        {"delete a node", 120, 270, "D&elete node", true},
        {"add a node", 75, 200, "Add &node", true},
        {"blue rectangle", 200, 60, "F&oreground Color...", true},
        {"rectangle to the front", 200, 60, "Bring to &Front", true},
        {"select all", 380, 280, "Select &All", true},
        {"group everything", 60, 50, "&Group", false},
        {"ungroup", 60, 50, "U&ngroup", false},
        {"select all again", 380, 280, "Select &All", true},
        {"font for the selection", 60, 50, "Fo&nt...", true},
        {"deselect", 380, 280, "", false},
        {"note background default", 380, 280, "No&te Background Color...", true},
        {"delete the rectangle", 200, 60, "&Delete", true},
    };
    std::string record;
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, const char *>> levels; // the text each level holds
    for (const Step &st : steps) {
        if (st.level) levels.emplace_back(texts.back(), st.name);
        if (st.item) {
            const std::string menu = s.RightClick(st.x, st.y, st.item);
            if (*st.item)
                EXPECT_NE(menu.find(std::string(st.item) + "|"), std::string::npos) << st.name << ": " << menu;
        }
        texts.push_back(Saved(s.root));
        record += std::string("==== ") + st.name + "\n" + texts.back();
        ExpectWindowShowsTheTree(s.win.hwnd, s.root, kW, kH, st.name);
    }
    const std::string goldenPath = std::string(YX_TEST_DATA_DIR) + "/automation_commands.txt";
    if (std::getenv("YX_UPDATE_GOLDEN")) {
        FILE *f = std::fopen(goldenPath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(record.data(), 1, record.size(), f);
        std::fclose(f);
    }
    FILE *f = std::fopen(goldenPath.c_str(), "rb");
    ASSERT_NE(f, nullptr) << goldenPath;
    std::string golden;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) golden.append(buf, n);
    std::fclose(f);
    EXPECT_EQ(record, golden);

    // undo every level: each gives back the tree as it was before its command
    while (!levels.empty()) {
        s.RightClick(5, 5, "&Undo");
        EXPECT_EQ(Saved(s.root), levels.back().first) << "undo of " << levels.back().second;
        ExpectWindowShowsTheTree(s.win.hwnd, s.root, kW, kH, std::string("undo of ") + levels.back().second);
        levels.pop_back();
    }
    EXPECT_EQ(Saved(s.root), texts.front());
    EXPECT_EQ(s.RightClick(5, 5).rfind("&Undo~|", 0), 0u);
    g_paintRoot = nullptr;
    Y_AnnSetActiveState(s.autom, 0);
    SetWindowLongPtrA(s.win.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EventWindow::Proc));
}

namespace {
// The application adds its own item when the menu is announced.
LRESULT CALLBACK AddingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ANNEVENT && wp == ANN_EVENT_MENU)
        AppendMenuA(reinterpret_cast<HMENU>(lp), MF_STRING, 300, "Application item");
    return EventWindow::Proc(h, msg, wp, lp);
}
} // namespace

TEST(AnnCommands, ApplicationItemsComeBackAsEvents) {
    Automated s;
    ASSERT_EQ(Y_AnnSetUndoDepth(s.autom, 2), 1);
    ANNHANDLE note = Placed(s.root, ANN_OBJECT_NOTE, 20, 20, 120, 80);
    Y_AnnSetActiveState(s.autom, 0);
    SetWindowLongPtrA(s.win.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AddingProc));
    ASSERT_EQ(Y_AnnSetActiveState(s.autom, 1), 1);
    s.win.events.clear();
    const std::string menu = s.RightClick(60, 50, "Application item");
    EXPECT_NE(menu.find("|Application item"), std::string::npos) << menu;
    EXPECT_EQ(s.win.Objects(300), std::vector<ANNHANDLE>{note}); // the target
    uint32_t used = 0;
    ASSERT_EQ(Y_AnnGetUndoDepth(s.autom, &used, nullptr), 1);
    EXPECT_EQ(used, 1u); // a level first
    Y_AnnSetActiveState(s.autom, 0);
    SetWindowLongPtrA(s.win.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EventWindow::Proc));
}

// A little-endian TIFF of one gray pixel whose tag 32932 holds data.
static std::string TiffWithAnnotations(const std::string &data) {
    std::string t("II*\0", 4);
    auto u16 = [&](uint16_t v) { t.append(reinterpret_cast<const char *>(&v), 2); };
    auto u32 = [&](uint32_t v) { t.append(reinterpret_cast<const char *>(&v), 4); };
    const uint16_t entries = 9;
    const uint32_t ifd = 8, after = ifd + 2 + entries * 12 + 4, pixel = after, tag = after + 2;
    u32(ifd);
    u16(entries);
    auto entry = [&](uint16_t id, uint16_t type, uint32_t count, uint32_t value) {
        u16(id), u16(type), u32(count), u32(value);
    };
    entry(256, 3, 1, 1);     // width
    entry(257, 3, 1, 1);     // height
    entry(258, 3, 1, 8);     // bits per sample
    entry(259, 3, 1, 1);     // no compression
    entry(262, 3, 1, 1);     // black is zero
    entry(273, 4, 1, pixel); // strip offset
    entry(278, 3, 1, 1);     // rows per strip
    entry(279, 4, 1, 1);     // strip byte count
    entry(32932, 7, static_cast<uint32_t>(data.size()), tag);
    u32(0);
    t.append("\x80\0", 2); // the pixel and a pad byte
    return t + data;
}

// Clipboard data that is a TIFF file: the annotations of its first page are
// pasted.
TEST(AnnCommands, PasteOfATiffFile) {
    Automated s;
    std::string data;
    {
        Automated source;
        ANNHANDLE n = Placed(source.root, ANN_OBJECT_NOTE, 10, 10, 90, 60);
        Y_AnnSetText(n, "from a TIFF", 0);
        Placed(source.root, ANN_OBJECT_HILITE, 100, 10, 190, 60);
        data = Saved(source.root);
    }
    const std::string tiff = TiffWithAnnotations(data);
    ANNHANDLE expected = nullptr;
    ASSERT_TRUE(OpenClipboard(s.win.hwnd));
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, tiff.size());
    std::memcpy(GlobalLock(g), tiff.data(), tiff.size());
    GlobalUnlock(g);
    ASSERT_NE(SetClipboardData(RegisterClipboardFormatA("Yorvex 11.0 Annotation"), g), nullptr);
    CloseClipboard();
    ASSERT_EQ(Y_AnnCopyFromClipboard(s.win.hwnd, &expected), 1);
    const size_t count = Children(expected).size();
    ASSERT_EQ(count, 2u);
    s.RightClick(390, 290, "&Paste");
    const std::vector<ANNHANDLE> kids = Children(s.root);
    ASSERT_EQ(kids.size(), count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t k1 = 99, k2 = 98;
        Y_AnnGetType(kids[i], &k1);
        Y_AnnGetType(Children(expected)[i], &k2);
        EXPECT_EQ(k1, k2);
        EXPECT_EQ(Selected(kids[i]), 1);
    }
    Y_AnnDestroy(expected, 0);
}

// The shortcuts: Ctrl+C writes both forms of the selection, Ctrl+V pastes,
// Shift+Delete cuts, Ctrl+Z and Alt+Backspace undo.
TEST(AnnCommands, KeyboardShortcuts) {
    Automated s;
    ASSERT_EQ(Y_AnnSetUndoDepth(s.autom, 8), 1);
    ANNHANDLE a = Placed(s.root, ANN_OBJECT_HILITE, 20, 20, 100, 60);
    Placed(s.root, ANN_OBJECT_HILITE, 150, 20, 250, 60);
    const std::string start = Saved(s.root);
    auto key = [&](UINT vk, UINT modifier) {
        if (modifier) YxTestSetKeyState(modifier, TRUE);
        SendMessageA(s.win.hwnd, WM_KEYDOWN, vk, 0);
        if (modifier) YxTestSetKeyState(modifier, FALSE);
    };
    ASSERT_TRUE(OpenClipboard(s.win.hwnd));
    EmptyClipboard();
    CloseClipboard();
    key('C', VK_CONTROL); // nothing selected: nothing copied
    int ready = 1;
    Y_AnnClipboardReady(&ready);
    EXPECT_EQ(ready, 0);
    Y_AnnSetSelected(a, 1, 0);
    key('C', VK_CONTROL);
    ASSERT_TRUE(OpenClipboard(s.win.hwnd));
    EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatA("Yorvex 11.0 Annotation")));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
    CloseClipboard();
    key('V', VK_CONTROL);
    EXPECT_EQ(Children(s.root).size(), 3u);
    key(VK_DELETE, VK_SHIFT); // cuts the pasted copy, the one selected now
    EXPECT_EQ(Children(s.root).size(), 2u);
    key('Z', VK_CONTROL);
    EXPECT_EQ(Children(s.root).size(), 3u);
    key(VK_BACK, VK_MENU);
    EXPECT_EQ(Saved(s.root), start);
}

} // namespace autocmd_test
