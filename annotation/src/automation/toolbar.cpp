// The annotation tool bar: a small floating window of picture buttons, one
// per automation tool. It owns copies of its buttons, lays them out in rows
// and columns, paints them (raised, sunken, etched when disabled, dithered
// when checked) and tells its host which tool was chosen.
#include "ann_internal.h"
#include "automation.h"
#include "resources.h"
#include "textpaint.h"
#include "toolbar.h"
#include "export_guard.h"

#if __has_include(<yx/yxcommctl.h>)
#include <yx/yxcommctl.h> // tooltips
#endif
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#ifndef SM_CYSMCAPTION
// Lets the file build with headers that lack the constant; Caption() deals with systems that
// answer 0 for it.
#define SM_CYSMCAPTION 51
#endif

namespace yx::ann {
namespace {

constexpr const char *kClassName = "YxANN12NTOOLBAR";
// The cell size is the distance between buttons. PaintButton draws a frame one pixel larger each
// way, so neighbours share a border line.
constexpr int kCellW = 23, kCellH = 21, kTileW = 16, kTileH = 15, kStripTiles = 24;
constexpr uint32_t kToolSelect = 0, kToolStampFirst = 23, kStampCount = 26;
constexpr int kStatusNoMemory = YX_ERR_NO_MEMORY, kStatusParam = YX_ERR_PARAMETER, kStatusNone = YX_ERR_NOT_AVAILABLE;
constexpr DWORD kRopEtch = 0xB8074A, kRopCheck = 0xE20746;

// The tool bar shows the built-in automation texts (texts set on an
// automation object do not reach it).
const char *BuiltInText(int n) { return AutoText(nullptr, n); }

// Default buttons: tool and tool tip number by position.
struct DefaultButton {
    uint32_t tool;
    int tip;
};
// The order matters twice: it is the order on the bar, and CopyButton takes a button's picture
// from the strip tile at the same position. The entry with tip 228 also gets the sub-tools in
// OnCreate.
constexpr DefaultButton kDefaults[24] = {{0, 215},  {1, 216},  {2, 217},  {3, 218},  {4, 219},  {5, 220},
                                         {6, 221},  {7, 222},  {8, 223},  {9, 224},  {10, 225}, {11, 226},
                                         {12, 227}, {23, 228}, {14, 229}, {22, 230}, {13, 232}, {18, 235},
                                         {15, 231}, {20, 237}, {16, 233}, {17, 234}, {19, 236}, {21, 238}};

// Uses malloc because FreeButton releases texts with std::free. A null result means either a null
// source or no memory, so callers test the source first.
char *Dup(const char *s) {
    if (!s) return nullptr;
    const size_t n = std::strlen(s) + 1;
    auto *d = static_cast<char *>(std::malloc(n));
    if (d) std::memcpy(d, s, n);
    return d;
}

// Zeroed memory leaves pData null, which the painting code takes as "no picture".
struct_YORL_Bitmap *NewBitmap() {
    auto *b = static_cast<struct_YORL_Bitmap *>(std::calloc(1, sizeof(struct_YORL_Bitmap)));
    return b;
}

void FreeBitmap(struct_YORL_Bitmap *b) {
    if (!b) return;
    Y_FreeBitmap(b);
    std::free(b);
}

// Frees what CopyButton made in a button.
void FreeButton(ANNBUTTON &b) {
    for (uint32_t i = 0; b.subTools && i < b.subToolCount; ++i) std::free(b.subTools[i].text);
    std::free(b.subTools);
    // Both pictures may be the same object, which must be freed only once.
    if (b.bitmapDown && b.bitmapDown != b.bitmap) FreeBitmap(b.bitmapDown);
    FreeBitmap(b.bitmap);
    std::free(b.tooltipText);
    // Clearing the entry leaves no pointers behind, so freeing it again does nothing.
    b = ANNBUTTON{};
}

// A copy that owns its lists, texts and bitmaps; the tile of the built-in
// strip at position i when the entry has no bitmap (and strip is given).
int CopyButton(const ANNBUTTON &src, ANNBUTTON &dst, int i, struct_YORL_Bitmap *strip) {
    // The plain values come over in one go, then the pointers are cleared at once. Whatever step
    // fails later, dst holds only its own memory and the caller can pass it to FreeButton.
    dst = src;
    dst.subTools = nullptr, dst.bitmap = nullptr, dst.bitmapDown = nullptr, dst.tooltipText = nullptr;
    dst.subToolCount = 0;
    if (src.subTools && src.subToolCount) {
        dst.subTools = static_cast<ANNSUBTOOL *>(std::calloc(src.subToolCount, sizeof(ANNSUBTOOL)));
        if (!dst.subTools) return kStatusNoMemory;
        // The count is set only once the zeroed array exists, so a half-filled list can be freed:
        // texts not yet copied are null.
        dst.subToolCount = src.subToolCount;
        for (uint32_t k = 0; k < src.subToolCount; ++k) {
            dst.subTools[k] = src.subTools[k];
            dst.subTools[k].text = nullptr;
            if (src.subTools[k].text && !(dst.subTools[k].text = Dup(src.subTools[k].text))) return kStatusNoMemory;
        }
    }
    if (src.tooltipText && !(dst.tooltipText = Dup(src.tooltipText))) return kStatusNoMemory;
    // A bitmap is made even with neither a source picture nor a strip; it then stays empty.
    if (!(dst.bitmap = NewBitmap())) return kStatusNoMemory;
    if (src.bitmap) {
        const int st = Y_CopyBitmap(dst.bitmap, src.bitmap);
        if (st != 1) return st;
    } else if (strip) {
        // The built-in pictures reach only as far as the strip, so a button beyond position 23
        // must bring its own bitmap.
        if (i >= kStripTiles || !strip->pData) return kStatusParam;
        // Tiles lie side by side: position 3 is copied from x = 48.
        const int st = Y_CopyBitmapRect(dst.bitmap, strip, kTileW * i, 0, kTileW, kTileH);
        if (st != 1) return st;
    }
    // A missing or shared pressed picture becomes a shared pointer in the copy as well, which is
    // what FreeButton and RealizePalettes test for.
    if (src.bitmapDown && src.bitmapDown != src.bitmap) {
        if (!(dst.bitmapDown = NewBitmap())) return kStatusNoMemory;
        const int st = Y_CopyBitmap(dst.bitmapDown, src.bitmapDown);
        if (st != 1) return st;
    } else {
        dst.bitmapDown = dst.bitmap;
    }
    return 1;
}

struct Button {
    ANNBUTTON b{};
    // Owned here. paletteDown equals palette when both states share a picture, so deletion
    // compares them first.
    HPALETTE palette = nullptr, paletteDown = nullptr;
    int position = -1; // visible position, -1 hidden
};

// Made in OnCreate, kept in the window's extra bytes and deleted in Destroy. Changes to the list,
// the hidden flags, rows or columns must be followed by Layout, since positions and grid sizes are
// derived from them.
struct ToolBarState {
    HBRUSH checkBrush = nullptr;
    HBITMAP checkBits = nullptr;
    // Index into buttons while a press is being tracked, otherwise -1.
    int pressed = -1;
    // mode says which of the two the host chose; Layout works out the other and also clamps the
    // chosen one.
    uint32_t rows = 0, columns = 2;
    int mode = 1; // 1 columns fixed, 0 rows fixed
    // The first fullRows rows use every column and hold inFullRows buttons; the rows after them
    // have one column fewer.
    uint32_t fullRows = 0, inFullRows = 0;
    std::vector<Button> buttons;
    uint32_t visible = 0;
    // Only borrowed from a button, so it is not deleted by itself. After the button list is
    // replaced, RealizePalettes has to set it anew.
    HPALETTE palette = nullptr; // the first button palette made
    HWND tooltip = nullptr;
    // Receives the WM_ANNEVENT notices; the creation parent at first, replaceable with
    // ANNTB_SETPARENT.
    HWND host = nullptr;
};

// Travels through lpCreateParams on the creator's stack, so it may be read only while WM_CREATE
// runs.
struct CreateRecord {
    uint32_t *count;
    const ANNBUTTON *buttons;
    HWND parent;
};

// Null before OnCreate has stored the state and after Destroy has cleared it.
ToolBarState *StateOf(HWND h) { return reinterpret_cast<ToolBarState *>(GetWindowLongPtrA(h, 0)); }

template <class T>
HGDIOBJ Obj(T *o) {
    return reinterpret_cast<HGDIOBJ>(o);
}

int FrameX() { return GetSystemMetrics(SM_CXDLGFRAME); }
int FrameY() { return GetSystemMetrics(SM_CYDLGFRAME); }
// the small caption of a tool window; platforms without one give the full caption
int Caption() {
    const int small = GetSystemMetrics(SM_CYSMCAPTION);
    return small > 0 ? small : GetSystemMetrics(SM_CYCAPTION);
}

// Turns a visible position into client pixels; a hidden button gets an empty rectangle. With 7
// buttons in 3 fixed rows there are 3 columns, fullRows is 1 and inFullRows is 3: position 4 gives
// q = 1, c = 2, so column 1 of row 1.
RECT CellOf(const ToolBarState &s, int position) {
    RECT r{};
    if (position < 0) return r;
    int col, row;
    const uint32_t p = static_cast<uint32_t>(position);
    // Testing for a single column here also keeps c below from being 0 as a divisor.
    if (s.mode == 1 || s.columns <= 1 || p < s.inFullRows) {
        col = static_cast<int>(s.columns ? p % s.columns : 0);
        row = static_cast<int>(s.columns ? p / s.columns : 0);
    } else {
        const uint32_t q = p - s.inFullRows, c = s.columns - 1;
        col = static_cast<int>(q % c);
        row = static_cast<int>(s.fullRows + q / c);
    }
    // The sizing-frame metrics serve as the margin around the grid; Resize allows for the same
    // margin on both sides.
    r.left = GetSystemMetrics(SM_CXFRAME) + kCellW * col - 1;
    r.top = GetSystemMetrics(SM_CYFRAME) + kCellH * row - 1;
    r.right = r.left + kCellW;
    r.bottom = r.top + kCellH;
    return r;
}

// Answers an index into buttons, not a visible position, or -1 for the margin and empty cells.
int ButtonAt(const ToolBarState &s, POINT pt) {
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        const RECT r = CellOf(s, s.buttons[i].position);
        if (s.buttons[i].position >= 0 && PtInRect(&r, pt)) return static_cast<int>(i);
    }
    return -1;
}

void RepaintButton(HWND h, const ToolBarState &s, int i) {
    if (i < 0 || i >= static_cast<int>(s.buttons.size())) return;
    const RECT r = CellOf(s, s.buttons[static_cast<size_t>(i)].position);
    InvalidateRect(h, &r, FALSE);
}

// A negative id selects the button's own text; any other id is a built-in text number.
const char *TipText(const ANNBUTTON &b) {
    return b.tooltipTextId < 0 ? (b.tooltipText ? b.tooltipText : "") : BuiltInText(b.tooltipTextId);
}

void RebuildTooltips(ToolBarState &s, HWND h) {
#ifdef TTM_ADDTOOLA
    if (!s.tooltip) return;
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    // Counts down so that deleting an entry does not shift the ones still to be visited.
    for (int n = static_cast<int>(SendMessageA(s.tooltip, TTM_GETTOOLCOUNT, 0, 0)); n > 0; --n)
        if (SendMessageA(s.tooltip, TTM_ENUMTOOLSA, static_cast<WPARAM>(n - 1), reinterpret_cast<LPARAM>(&ti)))
            SendMessageA(s.tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        if (s.buttons[i].position < 0) continue;
        std::string text = TipText(s.buttons[i].b);
        // The ampersand marks a menu shortcut and would show up literally in a tip.
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        if (text.empty()) continue;
        TOOLINFOA t{};
        t.cbSize = sizeof t;
        // With TTF_SUBCLASS the tip control watches the bar's mouse messages itself, so the window
        // procedure need not relay them.
        t.uFlags = TTF_SUBCLASS;
        t.hwnd = h;
        t.uId = i;
        t.rect = CellOf(s, s.buttons[i].position);
        t.lpszText = text.data();
        SendMessageA(s.tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&t));
    }
#else
    (void)s, (void)h; // no tooltip windows on this platform yet
#endif
}

// Numbers the visible buttons, derives the grid and then rebuilds the tips, whose rectangles
// depend on both. It does not resize the window; callers that change a shown bar follow it with
// Resize.
void Layout(ToolBarState &s, HWND h) {
    uint32_t v = 0;
    for (Button &b : s.buttons) b.position = (b.b.flags & ANNBUTTON_HIDDEN) ? -1 : static_cast<int>(v++);
    s.visible = v;
    s.fullRows = s.inFullRows = 0;
    if (v == 0) {
        // nothing shows: an empty grid
        s.rows = 0;
        // With columns fixed, the column count survives an empty bar and applies again when
        // buttons come back.
        if (s.mode == 0) s.columns = 0;
    } else if (s.mode == 1) {
        // The clamped number replaces the requested one: 30 columns for 24 visible buttons are
        // stored as 24.
        s.columns = std::min(std::max(s.columns, 1u), v);
        s.rows = (v + s.columns - 1) / s.columns;
        // Counting every button as in a full row makes CellOf use plain division, also for a short
        // last row.
        s.fullRows = s.rows, s.inFullRows = v;
    } else {
        s.rows = std::min(std::max(s.rows, 1u), v);
        // For 7 buttons in 3 rows: columns = 9 / 3 = 3, fullRows = 7 - 2 * 3 = 1, inFullRows = 3,
        // which gives rows of 3, 2 and 2.
        s.columns = (v + s.rows - 1) / s.rows;
        s.fullRows = v - (s.columns - 1) * s.rows;
        s.inFullRows = s.fullRows * s.columns;
    }
    RebuildTooltips(s, h);
}

// Computes the outer size from the grid, the caption, the frame and the margin, leaving the window
// where it is. The background is erased because buttons may have moved.
void Resize(ToolBarState &s, HWND h) {
    const int w = static_cast<int>(s.columns) * kCellW + 2 * (FrameX() + GetSystemMetrics(SM_CXFRAME)) - 1;
    const int ht = Caption() + 2 * (FrameY() + GetSystemMetrics(SM_CYFRAME)) + static_cast<int>(s.rows) * kCellH - 1;
    SetWindowPos(h, nullptr, 0, 0, w, ht, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(h, nullptr, TRUE);
}

// Palettes of the buttons' pictures; the first is the tool bar's, realised
// (answers whether that changed the system palette).
bool RealizePalettes(ToolBarState &s, HWND h) {
    HDC dc = GetDC(h);
    if (!dc) return false;
    // Dropped first, since it points at one of the palettes deleted in the loop.
    s.palette = nullptr;
    for (Button &b : s.buttons) {
        if (b.paletteDown && b.paletteDown != b.palette) DeleteObject(Obj(b.paletteDown));
        if (b.palette) DeleteObject(Obj(b.palette));
        b.palette = b.paletteDown = nullptr;
        if (b.b.bitmap && b.b.bitmap->pData) b.palette = Y_CreatePaintPalette(dc, b.b.bitmap);
        if (b.b.bitmapDown && b.b.bitmapDown != b.b.bitmap && b.b.bitmapDown->pData)
            b.paletteDown = Y_CreatePaintPalette(dc, b.b.bitmapDown);
        else
            b.paletteDown = b.palette;
        // Takes the first palette that could be made; buttons without pixel data have none.
        if (!s.palette) s.palette = b.palette ? b.palette : b.paletteDown;
    }
    bool changed = false;
    if (s.palette) {
        HPALETTE old = SelectPalette(dc, s.palette, FALSE);
        // RealizePalette returns how many entries it remapped; a repaint is needed only when there
        // were some.
        changed = RealizePalette(dc) > 0;
        SelectPalette(dc, old, FALSE);
        if (changed) InvalidateRect(h, nullptr, FALSE);
    }
    ReleaseDC(h, dc);
    return changed;
}

// Also copes with a partly built list, since untouched entries hold nothing but nulls.
void FreeButtons(std::vector<Button> &buttons) {
    for (Button &b : buttons) {
        if (b.paletteDown && b.paletteDown != b.palette) DeleteObject(Obj(b.paletteDown));
        if (b.palette) DeleteObject(Obj(b.palette));
        FreeButton(b.b);
    }
    buttons.clear();
}

// Replaces the button list; the old one stays when anything fails.
int SetButtons(ToolBarState &s, uint32_t count, const ANNBUTTON *src) {
    // The new list is completed on the side so that a failure can discard it without touching the
    // one in use.
    std::vector<Button> made;
    try {
        made.resize(count);
    } catch (const std::bad_alloc &) {
        return kStatusNoMemory;
    }
    struct_YORL_Bitmap *strip = &Pictures().toolStrip;
    for (uint32_t i = 0; i < count; ++i) {
        const int st = CopyButton(src[i], made[i].b, static_cast<int>(i), strip);
        if (st != 1) {
            FreeButtons(made);
            return st;
        }
    }
    // The first button starts out checked whatever flags the caller passed for it, and no host
    // notice is sent for that.
    if (!made.empty()) made[0].b.flags |= ANNBUTTON_CHECKED;
    FreeButtons(s.buttons);
    s.buttons = std::move(made);
    // The index referred to the old list.
    s.pressed = -1;
    return 1;
}

// A button with sub-tools answers for each of them, not just for the one it currently stands for.
bool Holds(const ANNBUTTON &b, uint32_t tool) {
    if (b.tool == tool) return true;
    if (!(b.flags & ANNBUTTON_HASSUBTOOLS)) return false;
    for (uint32_t k = 0; b.subTools && k < b.subToolCount; ++k)
        if (b.subTools[k].tool == tool) return true;
    return false;
}

// The first match in list order wins, and hidden buttons are found too.
int FindTool(const ToolBarState &s, uint32_t tool) {
    for (size_t i = 0; i < s.buttons.size(); ++i)
        if (Holds(s.buttons[i].b, tool)) return static_cast<int>(i);
    return -1;
}

// Makes button i the checked one; i must be a valid index. The host is told last, when flags and
// screen already agree, and it is told even if the button was checked before.
void Check(HWND h, ToolBarState &s, int i, uint32_t tool) {
    for (size_t k = 0; k < s.buttons.size(); ++k)
        if (static_cast<int>(k) != i && (s.buttons[k].b.flags & ANNBUTTON_CHECKED)) {
            s.buttons[k].b.flags &= ~ANNBUTTON_CHECKED;
            RepaintButton(h, s, static_cast<int>(k));
        }
    ANNBUTTON &b = s.buttons[static_cast<size_t>(i)].b;
    b.flags |= ANNBUTTON_CHECKED;
    // A button with sub-tools remembers the one chosen, which becomes its answer to the next
    // ANNTB_GETCHECKED and the ticked menu line.
    if (b.flags & ANNBUTTON_HASSUBTOOLS) b.tool = tool;
    RepaintButton(h, s, i);
    UpdateWindow(h);
    // SendMessage waits for the host, so its handler can query the bar and sees the new tool.
    if (s.host) SendMessageA(s.host, WM_ANNEVENT, ANN_EVENT_TOOLCHECKED, static_cast<LPARAM>(tool));
}

const char *SubToolText(const ANNSUBTOOL &t) {
    return t.textId < 0 ? (t.text ? t.text : "") : BuiltInText(t.textId);
}

// The tool a click on the button chooses (a menu for sub-tools).
uint32_t ChooseTool(HWND h, ANNBUTTON &b) {
    if (!(b.flags & ANNBUTTON_HASSUBTOOLS)) return b.tool;
    std::vector<uint32_t> tools;
    HMENU menu = CreatePopupMenu();
    bool matched = false;
    for (uint32_t k = 0; b.subTools && k < b.subToolCount; ++k) {
        const char *text = SubToolText(b.subTools[k]);
        // Sub-tools without text are not offered. Menu ids therefore count the entries of tools,
        // not of subTools.
        if (!*text) continue;
        const uint32_t t = b.subTools[k].tool;
        if (!menu) {
            b.tool = t; // no menu: the sub-tool being added is the tool
            return t;
        }
        const bool current = t == b.tool;
        // Ids start at 1 because TrackPopupMenu returns 0 when the menu is dismissed.
        AppendMenuA(menu, MF_STRING | (current ? MF_CHECKED : 0u), tools.size() + 1, text);
        matched = matched || current;
        tools.push_back(t);
    }
    if (tools.empty()) {
        if (menu) DestroyMenu(menu);
        // Nothing to offer: the button falls back to the selection tool.
        b.tool = kToolSelect;
        return b.tool;
    }
    if (!matched) {
        // The remembered tool is not among the offered ones, so the first entry is ticked and
        // becomes the tool, even if the menu is then dismissed.
        CheckMenuItem(menu, 0, MF_BYPOSITION | MF_CHECKED);
        b.tool = tools[0];
    }
    if (tools.size() > 1) {
        POINT pt{};
        GetCursorPos(&pt);
        // TPM_RETURNCMD hands the choice back here instead of sending WM_COMMAND. A dismissed menu
        // returns 0, which leaves b.tool as it was.
        const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0, h, nullptr));
        if (chosen >= 1 && chosen <= tools.size()) b.tool = tools[chosen - 1];
    } else {
        b.tool = tools[0];
    }
    DestroyMenu(menu);
    return b.tool;
}

// ---- painting ----

struct MemDc {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    // Owns a memory DC with its bitmap selected. Check ok() before drawing, as either may fail to
    // be made; the object must not be copied, or both copies would free the same handles.
    MemDc(HDC ref, int w, int h, bool mono) {
        dc = CreateCompatibleDC(ref);
        bm = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(ref, w, h);
        if (dc && bm) old = SelectObject(dc, Obj(bm));
    }
    ~MemDc() {
        // The bitmap has to be out of the DC before it can be deleted.
        if (dc && old) SelectObject(dc, old);
        if (bm) DeleteObject(Obj(bm));
        if (dc) DeleteDC(dc);
    }
    bool ok() const { return dc && bm; }
};

// A one-bit mask of w x h: 0 where the picture at (x, y) has ink (anything
// but the button face and highlight colours), 1 elsewhere.
void InkMask(HDC mono, int w, int h, HDC ref, struct_YORL_Bitmap *pic, HPALETTE pal, int x, int y) {
    // All ones means "no ink", which is also what remains when the colour DC cannot be made.
    PatBlt(mono, 0, 0, w, h, WHITENESS);
    MemDc colour(ref, w, h, false);
    if (!colour.ok()) return;
    const RECT all{0, 0, w, h};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    // The area around the picture gets the face colour so that it does not count as ink.
    FillRect(colour.dc, &all, face);
    DeleteObject(Obj(face));
    HPALETTE oldPal = pal ? SelectPalette(colour.dc, pal, TRUE) : nullptr;
    const RECT dst{x, y, x + kTileW, y + kTileH};
    const RECT src{0, 0, std::min(kTileW, pic->nWidth), std::min(kTileH, pic->nHeight)};
    Y_PaintDC(colour.dc, pic, &src, nullptr, &dst, nullptr, SRCCOPY);
    if (oldPal) SelectPalette(colour.dc, oldPal, TRUE);
    // colour to mono: the background colour gives 1
    SetBkColor(colour.dc, GetSysColor(COLOR_BTNFACE));
    BitBlt(mono, 0, 0, w, h, colour.dc, 0, 0, SRCCOPY);
    SetBkColor(colour.dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    // SRCPAINT ORs in a second pass, so a pixel ends as 1 if it matched either colour.
    BitBlt(mono, 0, 0, w, h, colour.dc, 0, 0, SRCPAINT);
}

// Draws in layers: the face, then the picture or its etched form, then the dither. mono is scratch
// space and must be a one-bit DC of at least 22 x 20.
void PaintButton(HDC dc, ToolBarState &s, const Button &btn, HDC mono) {
    const ANNBUTTON &b = btn.b;
    const RECT cell = CellOf(s, btn.position);
    const bool pressed = (b.flags & ANNBUTTON_PRESSED) != 0, checked = (b.flags & ANNBUTTON_CHECKED) != 0,
               disabled = (b.flags & ANNBUTTON_DISABLED) != 0, down = pressed || checked;
    const RECT frame{cell.left, cell.top, cell.left + 24, cell.top + 22};
    AnnPaintButtonFace(dc, frame, down);
    // A button that is down shows its picture one pixel further right and lower: at cell + 4
    // instead of cell + 3.
    const int offset = down ? 3 : 2;
    struct_YORL_Bitmap *pic = down ? b.bitmapDown : b.bitmap;
    HPALETTE pal = down ? btn.paletteDown : btn.palette;
    if (!pic || !pic->pData) return;
    const RECT src{0, 0, std::min(kTileW, pic->nWidth), std::min(kTileH, pic->nHeight)};
    // A disabled picture is normally only etched, but while pressed it is painted in full. Pressed
    // buttons end here, without etching or dither.
    if (!disabled || pressed) {
        HPALETTE oldPal = pal ? SelectPalette(dc, pal, TRUE) : nullptr;
        if (pal) RealizePalette(dc);
        const RECT dst{cell.left + offset + 1, cell.top + offset + 1, cell.left + offset + 1 + kTileW,
                       cell.top + offset + 1 + kTileH};
        Y_PaintDC(dc, pic, &src, nullptr, &dst, nullptr, SRCCOPY);
        if (oldPal) SelectPalette(dc, oldPal, TRUE);
        if (pressed) return;
    }
    // When a one-bit source is drawn in colour, 0 takes the text colour and 1 the background
    // colour. Black and white turn the mask into all-zero or all-one pixels, which the raster
    // operations need.
    const COLORREF oldText = SetTextColor(dc, 0), oldBk = SetBkColor(dc, 0xFFFFFF);
    if (disabled) {
        // etched: the ink in highlight one pixel down and right of its shadow
        InkMask(mono, 22, 20, dc, pic, pal, 1, 1);
        // The shadow goes second so that it lies over the highlight where the two copies overlap.
        for (const auto &[d, colour] : {std::pair<int, int>{2, COLOR_BTNHIGHLIGHT}, {1, COLOR_BTNSHADOW}}) {
            HBRUSH br = CreateSolidBrush(GetSysColor(colour));
            HGDIOBJ old = SelectObject(dc, Obj(br));
            // Where the mask is 0 the brush is painted; where it is 1 the screen stays as it is.
            BitBlt(dc, cell.left + d, cell.top + d, 22, 20, mono, 0, 0, kRopEtch);
            SelectObject(dc, old);
            DeleteObject(Obj(br));
        }
    }
    if (checked && s.checkBrush) {
        // the dither around the ink: where the picture lies, or both etched copies
        if (disabled) {
            InkMask(mono, 20, 18, dc, pic, pal, 0, 0);
            MemDc shifted(dc, 20, 18, true);
            if (shifted.ok()) {
                // The mask blits at cell + 2, so ink at 0 and at 1 matches the etched copies at
                // cell + 2 and cell + 3. ANDing the masks keeps both free of dither, since 0 marks
                // ink.
                InkMask(shifted.dc, 20, 18, dc, pic, pal, 1, 1);
                BitBlt(mono, 0, 0, 20, 18, shifted.dc, 0, 0, SRCAND);
            }
        } else {
            // A checked button has offset 3, so the ink lies at 2 in the mask; with the blit at
            // cell + 2 that is cell + 4, where the picture was painted.
            InkMask(mono, 20, 18, dc, pic, pal, offset - 1, offset - 1);
        }
        HGDIOBJ old = SelectObject(dc, Obj(s.checkBrush));
        // The opposite choice to the etching: the dither goes where the mask is 1, and the ink
        // shows through unchanged.
        BitBlt(dc, cell.left + 2, cell.top + 2, 20, 18, mono, 0, 0, kRopCheck);
        SelectObject(dc, old);
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
}

void Paint(HWND h, ToolBarState &s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    // One mask serves all buttons; 22 x 20 is the largest size PaintButton asks for.
    MemDc mono(dc, 22, 20, true);
    HPALETTE oldPal = s.palette ? SelectPalette(dc, s.palette, TRUE) : nullptr;
    for (const Button &b : s.buttons) {
        if (b.position < 0) continue;
        const RECT cell = CellOf(s, b.position);
        RECT meet;
        // Buttons outside the invalid area are skipped, so repainting one button stays cheap.
        if (!IntersectRect(&meet, &cell, &ps.rcPaint)) continue;
        if (mono.ok()) PaintButton(dc, s, b, mono.dc);
    }
    if (oldPal) SelectPalette(dc, oldPal, TRUE);
    EndPaint(h, &ps);
}

// The checked buttons' dither: a one-pixel checkerboard of the button face
// and highlight colours (kept as colour pixels so that the blit's text and
// background colours, which shape the mask, do not reach it).
void MakeCheckBrush(ToolBarState &s) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A negative height makes the rows run from the top down.
    bi.bmiHeader.biWidth = 8, bi.bmiHeader.biHeight = -8;
    bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    s.checkBits = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // checkBrush then stays null and PaintButton leaves out the dither.
    if (!s.checkBits || !bits) return;
    const COLORREF c0 = GetSysColor(COLOR_BTNFACE), c1 = GetSysColor(COLOR_BTNHIGHLIGHT);
    // COLORREF keeps red in the low byte, while a 32-bit DIB pixel keeps blue there, so the
    // channels are swapped.
    auto quad = [](COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); };
    auto *px = static_cast<uint32_t *>(bits);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Even rows use 10101010 and odd rows 01010101: pixel 0 is highlight in row 0 and face
            // in row 1.
            const uint8_t row = y % 2 ? 0x55 : 0xAA;
            px[y * 8 + x] = (row >> (7 - x)) & 1 ? quad(c1) : quad(c0);
        }
    s.checkBrush = CreatePatternBrush(s.checkBits);
}

void Destroy(HWND h) {
    ToolBarState *s = StateOf(h);
    if (!s) return;
    // Saved because the notice goes out after the state is deleted.
    const HWND host = s->host;
    if (s->checkBrush) DeleteObject(Obj(s->checkBrush));
    if (s->checkBits) DeleteObject(Obj(s->checkBits));
    FreeButtons(s->buttons);
    // The tip window is owned by the bar and may be gone already.
    if (s->tooltip && IsWindow(s->tooltip)) DestroyWindow(s->tooltip);
    // Cleared before the delete so that messages arriving later find no state instead of a
    // dangling pointer.
    SetWindowLongPtrA(h, 0, 0);
    delete s;
    if (host) SendMessageA(host, WM_ANNEVENT, ANN_EVENT_TOOLDESTROY, reinterpret_cast<LPARAM>(h));
}

// Handles WM_ANNTOOLBAR: 1 for success, 0 for an unknown request, otherwise an error status. The l
// argument is a number, a window or a pointer to a record, depending on the request.
LRESULT Request(HWND h, ToolBarState &s, WPARAM what, LPARAM l) {
    switch (what) {
    case ANNTB_SETCHECKED: {
        const auto tool = static_cast<uint32_t>(l);
        const int i = FindTool(s, tool);
        if (i < 0) return kStatusParam;
        Check(h, s, i, tool);
        return 1;
    }
    case ANNTB_GETCHECKED: {
        auto *out = reinterpret_cast<uint32_t *>(l);
        if (!out) return kStatusParam;
        for (const Button &b : s.buttons)
            if (b.b.flags & ANNBUTTON_CHECKED) {
                *out = b.b.tool;
                return 1;
            }
        return kStatusNone;
    }
    case ANNTB_SETBUTTONVISIBLE:
    case ANNTB_GETBUTTONVISIBLE: {
        auto *r = reinterpret_cast<ANNTBVISIBLE *>(l);
        if (!r || !r->pVisible) return kStatusParam;
        // A sub-tool's number finds its button, so hiding one sub-tool hides the whole button.
        const int i = FindTool(s, r->tool);
        if (i < 0) return kStatusParam;
        ANNBUTTON &b = s.buttons[static_cast<size_t>(i)].b;
        if (what == ANNTB_GETBUTTONVISIBLE) {
            *r->pVisible = (b.flags & ANNBUTTON_HIDDEN) ? 0 : 1;
            return 1;
        }
        if (*r->pVisible)
            b.flags &= ~ANNBUTTON_HIDDEN;
        else
            b.flags |= ANNBUTTON_HIDDEN;
        Layout(s, h);
        Resize(s, h);
        return 1;
    }
    case ANNTB_SETBUTTONS: {
        auto *r = reinterpret_cast<ANNTBBUTTONS *>(l);
        if (!r || !r->pCount || !r->pButtons) return kStatusParam;
        // Copies the caller's list, which may be released afterwards; on failure the bar keeps its
        // old buttons.
        const int st = SetButtons(s, *r->pCount, r->pButtons);
        if (st != 1) return st;
        Layout(s, h);
        Resize(s, h);
        // The old palettes went with the old buttons, so new ones are made here.
        RealizePalettes(s, h);
        return 1;
    }
    case ANNTB_GETBUTTONS: {
        auto *r = reinterpret_cast<ANNTBBUTTONS *>(l);
        if (!r || !r->pCount) return kStatusParam;
        *r->pCount = static_cast<uint32_t>(s.buttons.size());
        // Without an array the request only reports the count, so a caller can first learn how
        // much room to provide.
        if (!r->pButtons) return 1;
        for (size_t i = 0; i < s.buttons.size(); ++i) {
            // The copies belong to the caller, who releases them with Y_AnnFreeToolBarButtons. No
            // strip is given, so a button without a picture stays without one.
            const int st = CopyButton(s.buttons[i].b, r->pButtons[i], static_cast<int>(i), nullptr);
            if (st != 1) {
                // Includes entry i, which may be partly filled.
                for (size_t k = 0; k <= i; ++k) FreeButton(r->pButtons[k]);
                return st;
            }
        }
        return 1;
    }
    case ANNTB_GETINFO: {
        auto *info = reinterpret_cast<ANNTOOLBARINFO *>(l);
        if (!info) return kStatusParam;
        info->count = static_cast<uint32_t>(s.buttons.size());
        info->rows = s.rows;
        info->columns = s.columns;
        return 1;
    }
    case ANNTB_SETCOLUMNS:
    case ANNTB_SETROWS:
        // Only the chosen dimension is set; Layout derives the other and raises a 0 to 1.
        if (what == ANNTB_SETCOLUMNS)
            s.mode = 1, s.columns = static_cast<uint32_t>(l);
        else
            s.mode = 0, s.rows = static_cast<uint32_t>(l);
        Layout(s, h);
        Resize(s, h);
        return 1;
    case ANNTB_SETPARENT:
        s.host = reinterpret_cast<HWND>(l);
        return 1;
    default: return 0;
    }
}

// Returning -1 makes CreateWindowEx fail. The window's size is not touched here, as the creator
// has already worked it out.
LRESULT OnCreate(HWND h, const CREATESTRUCTA *cs) {
    const auto *rec = static_cast<const CreateRecord *>(cs->lpCreateParams);
    auto *s = new (std::nothrow) ToolBarState;
    if (!s || !rec) {
        delete s;
        return -1;
    }
    s->host = rec->parent;
    SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(s));
    std::vector<ANNBUTTON> defaults;
    const ANNBUTTON *list = rec->buttons;
    if (!list) {
        static ANNSUBTOOL stamps[kStampCount];
        // Sub-tools 23 to 48 get the texts 65 to 90.
        for (uint32_t k = 0; k < kStampCount; ++k) stamps[k] = ANNSUBTOOL{kToolStampFirst + k, static_cast<int32_t>(65 + k), nullptr};
        for (const DefaultButton &d : kDefaults) {
            ANNBUTTON b{};
            b.tool = d.tool, b.tooltipTextId = d.tip;
            // SetButtons makes its own copy of the shared stamps array, so the button never frees
            // it.
            if (d.tip == 228) b.flags = ANNBUTTON_HASSUBTOOLS, b.subTools = stamps, b.subToolCount = kStampCount;
            defaults.push_back(b);
        }
        // Taken after the loop because push_back can move the vector's storage.
        list = defaults.data();
    }
    if (SetButtons(*s, *rec->count, list) != 1) {
        // With the slot cleared, a WM_DESTROY for the failed window finds no state and does not
        // free it again.
        SetWindowLongPtrA(h, 0, 0);
        delete s;
        return -1;
    }
    s->tooltip = CreateWindowExA(0, "tooltips_class32", nullptr, WS_POPUP, 0, 0, 0, 0, h, nullptr,
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(h, GWLP_HINSTANCE)), nullptr);
    // Comes after the tip window is made, since Layout also fills in the tips.
    Layout(*s, h);
    MakeCheckBrush(*s);
    // The host gets the handle here, before CreateWindowEx has returned it to the creator.
    if (s->host) SendMessageA(s->host, WM_ANNEVENT, ANN_EVENT_TOOLCREATE, reinterpret_cast<LPARAM>(h));
    RealizePalettes(*s, h);
    return 0;
}

} // namespace

ATOM RegisterToolBarClass(HINSTANCE module) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Y_AnnToolBarWndProc;
    // Room for the state pointer that StateOf reads at offset 0.
    wc.cbWndExtra = sizeof(void *);
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc);
}

void UnregisterToolBarClass(HINSTANCE module) { UnregisterClassA(kClassName, module); }

} // namespace yx::ann

using namespace yx::ann;

YX_API LRESULT Y_AnnToolBarWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) try {
    ToolBarState *s = StateOf(hWnd);
    switch (uMsg) {
    case WM_CREATE: return OnCreate(hWnd, reinterpret_cast<const CREATESTRUCTA *>(lParam));
    case WM_DESTROY:
        Destroy(hWnd);
        return 0;
    case WM_PAINT:
        if (!s) break;
        Paint(hWnd, *s);
        return 0;
    case WM_ANNTOOLBAR: return s ? Request(hWnd, *s, wParam, lParam) : 0;
    case WM_LBUTTONDOWN: {
        if (!s) break;
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int i = ButtonAt(*s, pt);
        // Disabled buttons and empty areas start no press.
        s->pressed = i >= 0 && !(s->buttons[static_cast<size_t>(i)].b.flags & ANNBUTTON_DISABLED) ? i : -1;
        if (s->pressed >= 0) {
            s->buttons[static_cast<size_t>(i)].b.flags |= ANNBUTTON_PRESSED;
            RepaintButton(hWnd, *s, i);
            // Capture delivers the moves and the release even when the mouse leaves the window.
            SetCapture(hWnd);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!s || s->pressed < 0) break;
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ANNBUTTON &b = s->buttons[static_cast<size_t>(s->pressed)].b;
        const int i = s->pressed;
        b.flags &= ~ANNBUTTON_PRESSED;
        // If the capture was lost meanwhile, the press is dropped. Otherwise the button looks
        // pressed only while the mouse is over it.
        if (GetCapture() == hWnd) {
            if (ButtonAt(*s, pt) == i) b.flags |= ANNBUTTON_PRESSED;
        } else {
            s->pressed = -1;
        }
        RepaintButton(hWnd, *s, i);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!s || s->pressed < 0) break;
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int i = s->pressed;
        // Ended before ChooseTool, whose menu runs its own message loop and could let mouse
        // messages in.
        s->pressed = -1;
        ANNBUTTON &b = s->buttons[static_cast<size_t>(i)].b;
        b.flags &= ~ANNBUTTON_PRESSED;
        if (GetCapture() == hWnd) {
            ReleaseCapture();
            ClipCursor(nullptr);
        }
        // Only a release over the button that was pressed counts as a click.
        if (ButtonAt(*s, pt) == i) {
            const uint32_t tool = ChooseTool(hWnd, b);
            Check(hWnd, *s, i, tool);
        } else {
            RepaintButton(hWnd, *s, i);
        }
        return 0;
    }
    case WM_COMMAND: {
        if (!s) break;
        // The command id is the tool number itself, so a host can choose a tool this way as if it
        // had been clicked.
        const uint32_t tool = LOWORD(wParam);
        const int i = FindTool(*s, tool);
        if (i >= 0) {
            Check(hWnd, *s, i, tool);
            return 0;
        }
        break;
    }
    case WM_QUERYNEWPALETTE: return s && RealizePalettes(*s, hWnd) ? TRUE : FALSE;
    case WM_PALETTECHANGED:
        if (s && reinterpret_cast<HWND>(wParam) != hWnd && s->palette) {
            // another window's palette is in front: ours maps in the
            // background (in front it would take the entries back and tell
            // the others, and two tool bars would pass them to and fro)
            HDC dc = GetDC(hWnd);
            HPALETTE old = SelectPalette(dc, s->palette, TRUE);
            RealizePalette(dc);
            InvalidateRect(hWnd, nullptr, FALSE);
            SelectPalette(dc, old, FALSE);
            ReleaseDC(hWnd, dc);
        }
        return 0;
    default: break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
} YX_CATCH(0)

YX_API int Y_AnnCreateToolBar(HWND hParent, const POINT *pPoint, int nAlign, BOOL bShow, HWND *phToolBar,
                              uint32_t uCount, const ANNBUTTON *pButtons) try {
    if (!phToolBar || !IsWindow(hParent)) return YX_ERR_PARAMETER;
    *phToolBar = nullptr;
    // The built-in list has 24 buttons, and OnCreate reads the count through the pointer to n.
    uint32_t n = pButtons ? uCount : 24;
    const int fx = FrameX() + GetSystemMetrics(SM_CXFRAME), fy = FrameY() + GetSystemMetrics(SM_CYFRAME);
    const int w = 2 * fx + 2 * kCellW - 1;
    // Sized for the default two columns: 24 buttons make 12 rows, an odd number rounds up.
    const int h = Caption() + 2 * fy + kCellH * static_cast<int>((n + 1) / 2) - 1;
    POINT pt{0, 0};
    RECT client{};
    GetClientRect(hParent, &client);
    if (pPoint) {
        pt = *pPoint;
    } else {
        if (nAlign == ANN_TOOLALIGN_RIGHT) pt.x = client.right;
        if (nAlign == ANN_TOOLALIGN_BOTTOM) pt.y = client.bottom;
    }
    // the point may be a script's: aligning it clamps at the limits
    if (nAlign == ANN_TOOLALIGN_RIGHT) pt.x = YxSatSub(pt.x, w);
    if (nAlign == ANN_TOOLALIGN_BOTTOM) pt.y = YxSatSub(pt.y, 2 * FrameY() + Caption() + h);
    ClientToScreen(hParent, &pt);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // A start beyond the screen's right or bottom edge is pulled back so that the bar ends there.
    if (pt.x >= sw) pt.x = sw - w;
    if (pt.y >= sh) pt.y = sh - h;
    CreateRecord rec{&n, pButtons, hParent};
    HINSTANCE module = YxModuleFromAddress(reinterpret_cast<const void *>(&Y_AnnToolBarWndProc));
    HWND tb = CreateWindowExA(WS_EX_TOOLWINDOW, "YxANN12NTOOLBAR", "", WS_POPUPWINDOW | WS_DLGFRAME, pt.x, pt.y, w, h,
                              hParent, nullptr, module, &rec);
    if (tb && bShow) {
        ShowWindow(tb, SW_SHOWNORMAL);
        UpdateWindow(tb);
    }
    *phToolBar = tb;
    // The status is 1 even if no window came about; the null handle in *phToolBar shows that.
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetToolBarChecked(HWND hToolBar, uint32_t *puTool) try {
    return static_cast<int>(SendMessageA(hToolBar, WM_ANNTOOLBAR, ANNTB_GETCHECKED, reinterpret_cast<LPARAM>(puTool)));
} YX_CATCH(-1)

YX_API int Y_AnnSetToolBarChecked(HWND hToolBar, uint32_t uTool) try {
    return static_cast<int>(SendMessageA(hToolBar, WM_ANNTOOLBAR, ANNTB_SETCHECKED, static_cast<LPARAM>(uTool)));
} YX_CATCH(-1)

YX_API int Y_AnnGetToolBarButtonVisible(HWND hToolBar, uint32_t uTool, BOOL *pbVisible) try {
    // The record can live on the stack because SendMessage returns only after the bar has handled
    // it.
    ANNTBVISIBLE r{uTool, pbVisible};
    return static_cast<int>(SendMessageA(hToolBar, WM_ANNTOOLBAR, ANNTB_GETBUTTONVISIBLE, reinterpret_cast<LPARAM>(&r)));
} YX_CATCH(-1)

YX_API int Y_AnnSetToolBarButtonVisible(HWND hToolBar, uint32_t uTool, BOOL bVisible) try {
    ANNTBVISIBLE r{uTool, &bVisible};
    return static_cast<int>(SendMessageA(hToolBar, WM_ANNTOOLBAR, ANNTB_SETBUTTONVISIBLE, reinterpret_cast<LPARAM>(&r)));
} YX_CATCH(-1)

YX_API int Y_AnnSetToolBarButtons(HWND hToolBar, const ANNBUTTON *pButtons, uint32_t uCount) try {
    // The cast only fits the shared record type; ANNTB_SETBUTTONS reads the list and does not
    // write to it.
    ANNTBBUTTONS r{&uCount, const_cast<ANNBUTTON *>(pButtons)};
    return static_cast<int>(SendMessageA(hToolBar, WM_ANNTOOLBAR, ANNTB_SETBUTTONS, reinterpret_cast<LPARAM>(&r)));
} YX_CATCH(-1)

YX_API int Y_AnnGetToolBarButtons(HWND hToolBar, ANNBUTTON *pButtons, uint32_t *puCount) try {
    ANNTBBUTTONS r{puCount, pButtons};
    return static_cast<int>(SendMessageA(hToolBar, WM_ANNTOOLBAR, ANNTB_GETBUTTONS, reinterpret_cast<LPARAM>(&r)));
} YX_CATCH(-1)

YX_API int Y_AnnFreeToolBarButtons(ANNBUTTON *pButtons, uint32_t uCount) try {
    // For arrays filled by Y_AnnGetToolBarButtons: it frees what each entry owns, not the array
    // itself.
    for (uint32_t i = 0; pButtons && i < uCount; ++i) FreeButton(pButtons[i]);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetToolBarInfo(HWND hToolBar, ANNTOOLBARINFO *pInfo) try {
    return static_cast<int>(SendMessageA(hToolBar, WM_ANNTOOLBAR, ANNTB_GETINFO, reinterpret_cast<LPARAM>(pInfo)));
} YX_CATCH(-1)

YX_API int Y_AnnSetToolBarColumns(HWND hToolBar, uint32_t uColumns) try {
    // Zero is refused here, before it could reach the bar and be raised to 1.
    if (!uColumns) return YX_ERR_PARAMETER;
    return static_cast<int>(SendMessageA(hToolBar, WM_ANNTOOLBAR, ANNTB_SETCOLUMNS, static_cast<LPARAM>(uColumns)));
} YX_CATCH(-1)

YX_API int Y_AnnSetToolBarRows(HWND hToolBar, uint32_t uRows) try {
    if (!uRows) return YX_ERR_PARAMETER;
    return static_cast<int>(SendMessageA(hToolBar, WM_ANNTOOLBAR, ANNTB_SETROWS, static_cast<LPARAM>(uRows)));
} YX_CATCH(-1)

YX_API int Y_AnnSetToolBarParent(HWND hToolBar, HWND hHost) try {
    if (!IsWindow(hHost)) return YX_ERR_PARAMETER;
    return static_cast<int>(SendMessageA(hToolBar, WM_ANNTOOLBAR, ANNTB_SETPARENT, reinterpret_cast<LPARAM>(hHost)));
} YX_CATCH(-1)
