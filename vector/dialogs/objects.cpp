// The object property sheets: a General page, the object's own geometry
// page, and Pen and Brush pages where the type has them.
#include "fileopen.h"
#include "vecdlg_internal.h"
#include "vecdlg_testing.h"
#include "export_guard.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


namespace vecdlg {

namespace {

// ---- the sheet's records ------------------------------------------------------

struct PageRecord {
    uint32_t dwFlags;
    // Points to live data that a page changes only on PSN_APPLY. The geometry page gets the whole
    // descriptor, the pen and brush pages an address inside the same one, and the General page a
    // record local to RunSheet.
    void *pPart; // the descriptor, its pen, its brush, or the General record
    // Only the point list page looks at this: it hides its New and Delete buttons when an existing
    // object is edited.
    int bCreating;
    // The clone page needs the drawing to list its groups.
    _VECTORHANDLE *pVector;
};

// Stands in for the two fields of the object's head that the General page edits. RunSheet fills it
// from the head and writes nROP and dwFlags back only after the sheet has ended with OK.
struct GeneralRecord {
    int nROP;
    uint32_t dwFlags;
    int bShowROP;
    int bShowSelection;
};

// Library-wide, as the pages' colours are.
COLORREF g_penCustom[16] = {};
COLORREF g_brushCustom[16] = {};
// The file-open settings the raster page carries from call to call.
char g_fileName[260] = {};
char g_fileTitle[260] = {};
DWORD g_filterIndex = 0;
int32_t g_fileOptions[3] = {0, 0, 1};
// RasterPage::Open loads the library of this name each time it runs. YxVecDlgTestSetDialogsLibrary
// replaces the name, and a null argument there restores this default.
std::string g_dialogsLibrary = "yxdialogs";

// The size goes into the descriptor's nSize, whereas SizeOf gives the number of bytes to copy;
// page is the id of the geometry page's template. The pen and brush switches decide which further
// pages RunSheet adds, so each true needs a case in PenOf or BrushOf, or that page would start on
// a null part.
struct TypeInfo {
    int type, size, captionSlot, page;
    bool pen, brush;
};
// A type without a row here is refused by Sheet with YX_ERR_VEC_BAD_TYPE. A new row also needs its
// cases in SizeOf and, where they apply, PenOf and BrushOf, plus either an entry in FixedSpecs or
// a page class chosen in TypePageProc.
constexpr TypeInfo kTypes[] = {
    {VECTOR_VERTEX, 80, VECTOR_DLGSTRING_VERTEX_CAPTION, 28086, true, false},
    {VECTOR_LINE, 108, VECTOR_DLGSTRING_LINE_CAPTION, 28091, true, false},
    {VECTOR_RECTANGLE, 124, VECTOR_DLGSTRING_RECTANGLE_CAPTION, 28100, true, true},
    {VECTOR_POLYLINE, 60, VECTOR_DLGSTRING_POLYLINE_CAPTION, 28109, true, false},
    {VECTOR_POLYBEZIER, 60, VECTOR_DLGSTRING_POLYBEZIER_CAPTION, 28121, true, false},
    {VECTOR_POLYGON, 80, VECTOR_DLGSTRING_POLYGON_CAPTION, 28133, true, true},
    {VECTOR_ELLIPSE, 112, VECTOR_DLGSTRING_ELLIPSE_CAPTION, 28148, true, true},
    {VECTOR_CIRCLE, 104, VECTOR_DLGSTRING_CIRCLE_CAPTION, 28156, true, true},
    {VECTOR_ARC, 104, VECTOR_DLGSTRING_ARC_CAPTION, 28163, true, false},
    {VECTOR_ELLIPTICALARC, 112, VECTOR_DLGSTRING_ELLIPTICALARC_CAPTION, 28251, true, false},
    {VECTOR_PIE, 120, VECTOR_DLGSTRING_PIE_CAPTION, 28193, true, true},
    {VECTOR_CHORD, 120, VECTOR_DLGSTRING_CHORD_CAPTION, 28193, true, true},
    {VECTOR_POLYDRAW, 80, VECTOR_DLGSTRING_POLYDRAW_CAPTION, 28205, true, true},
    {VECTOR_TEXT, 184, VECTOR_DLGSTRING_TEXT_CAPTION, 28175, true, true},
    {VECTOR_RASTER, 248, VECTOR_DLGSTRING_RASTER_CAPTION, 28220, false, false},
    {VECTOR_CLONE, 164, VECTOR_DLGSTRING_CLONE_CAPTION, 28232, true, true},
};

// Returns null for an unknown type. Sheet tests for that before it calls FillDefaults or RunSheet,
// which both use the result unchecked.
const TypeInfo *Info(int type) {
    for (const TypeInfo &t : kTypes)
        if (t.type == type) return &t;
    return nullptr;
}

// A descriptor of any type, big enough and aligned for all of them.
union AnyDesc {
    // Sheet and RunSheet reach the head through a pointer to any of these types, so each
    // descriptor has to begin with the fields of a _VECTOROBJECT.
    _VECTOROBJECT head;
    _VECTORVERTEX vertex;
    _VECTORLINE line;
    _VECTORRECTANGLE rect;
    _VECTORCURVEOPENED open;
    _VECTORCURVECLOSED closed;
    _VECTORPOLYDRAW polydraw;
    _VECTORELLIPSE ellipse;
    _VECTORCIRCLE circle;
    _VECTORARC arc;
    _VECTORELLIPTICALARC earc;
    _VECTORPIE pie;
    _VECTORTEXT text;
    _VECTORRASTER raster;
    _VECTORCLONE clone;
    double align;
};

// The result is an address inside d and not a copy, so what the pen page commits lands directly in
// the descriptor. Polyline and polybezier share one record type, as do pie and chord; a raster has
// no pen and gives null.
_VECTORPEN *PenOf(int type, void *d) {
    auto *a = static_cast<AnyDesc *>(d);
    switch (type) {
    case VECTOR_VERTEX: return &a->vertex.Pen;
    case VECTOR_LINE: return &a->line.Pen;
    case VECTOR_RECTANGLE: return &a->rect.Pen;
    case VECTOR_POLYLINE:
    case VECTOR_POLYBEZIER: return &a->open.Pen;
    case VECTOR_POLYGON: return &a->closed.Pen;
    case VECTOR_ELLIPSE: return &a->ellipse.Pen;
    case VECTOR_CIRCLE: return &a->circle.Pen;
    case VECTOR_ARC: return &a->arc.Pen;
    case VECTOR_ELLIPTICALARC: return &a->earc.Pen;
    case VECTOR_PIE:
    case VECTOR_CHORD: return &a->pie.Pen;
    case VECTOR_POLYDRAW: return &a->polydraw.Pen;
    case VECTOR_TEXT: return &a->text.Pen;
    case VECTOR_CLONE: return &a->clone.Pen;
    default: return nullptr;
    }
}

// The cases are the types marked with a brush in kTypes. A vertex, a line, the two open curves,
// the two arcs and a raster give null.
_VECTORBRUSH *BrushOf(int type, void *d) {
    auto *a = static_cast<AnyDesc *>(d);
    switch (type) {
    case VECTOR_RECTANGLE: return &a->rect.Brush;
    case VECTOR_POLYGON: return &a->closed.Brush;
    case VECTOR_ELLIPSE: return &a->ellipse.Brush;
    case VECTOR_CIRCLE: return &a->circle.Brush;
    case VECTOR_PIE:
    case VECTOR_CHORD: return &a->pie.Brush;
    case VECTOR_POLYDRAW: return &a->polydraw.Brush;
    case VECTOR_TEXT: return &a->text.Brush;
    case VECTOR_CLONE: return &a->clone.Brush;
    default: return nullptr;
    }
}

_VECTORPOINT P0() { return _VECTORPOINT{0, 0, 0, 0}; }

// The descriptor's size in memory.
size_t SizeOf(int type) {
    // PageProc copies this many bytes out of the descriptor, which may be the caller's and only as
    // large as its own type. Using sizeof(AnyDesc) instead would read past the end of such a
    // record.
    switch (type) {
    case VECTOR_VERTEX: return sizeof(_VECTORVERTEX);
    case VECTOR_LINE: return sizeof(_VECTORLINE);
    case VECTOR_RECTANGLE: return sizeof(_VECTORRECTANGLE);
    case VECTOR_POLYLINE:
    case VECTOR_POLYBEZIER: return sizeof(_VECTORCURVEOPENED);
    case VECTOR_POLYGON: return sizeof(_VECTORCURVECLOSED);
    case VECTOR_ELLIPSE: return sizeof(_VECTORELLIPSE);
    case VECTOR_CIRCLE: return sizeof(_VECTORCIRCLE);
    case VECTOR_ARC: return sizeof(_VECTORARC);
    case VECTOR_ELLIPTICALARC: return sizeof(_VECTORELLIPTICALARC);
    case VECTOR_PIE:
    case VECTOR_CHORD: return sizeof(_VECTORPIE);
    case VECTOR_POLYDRAW: return sizeof(_VECTORPOLYDRAW);
    case VECTOR_TEXT: return sizeof(_VECTORTEXT);
    case VECTOR_RASTER: return sizeof(_VECTORRASTER);
    case VECTOR_CLONE: return sizeof(_VECTORCLONE);
    default: return sizeof(_VECTOROBJECT);
    }
}

// The type of the sheet that is open: one sheet at a time, as the pages'
// state is the library's.
int g_sheetType = 0;
// A page that could not prepare itself ends the sheet with -1.
bool g_pageFailed = false;

// The defaults of a new object in a descriptor of the sheet's own.
int FillDefaults(_VECTORHANDLE *v, int type, AnyDesc &d) {
    // The order matters: Y_VecInitObject works on zeroed memory, and the size and type are set
    // after it so that it cannot override them.
    std::memset(&d, 0, sizeof d);
    Y_VecInitObject(&d.head);
    d.head.nSize = Info(type)->size;
    d.head.nType = type;
    // A type without a pen skips this block, as PenOf gives null for it. The others start with a
    // solid black pen of width 1.
    if (_VECTORPEN *pen = PenOf(type, &d)) {
        pen->nSize = 20;
        pen->LogPen.lopnStyle = VECTOR_PS_SOLID;
        pen->LogPen.lopnWidth.x = 1;
        pen->LogPen.lopnWidth.y = 1;
        pen->LogPen.lopnColor = 0;
    }
    if (_VECTORBRUSH *brush = BrushOf(type, &d)) {
        brush->nSize = 16;
        brush->LogBrush.lbStyle = VECTOR_BS_SOLID;
        brush->LogBrush.lbColor = 0xFFFFFF;
        brush->LogBrush.lbHatch = 0;
    }
    const _VECTORPOINT one{1, 1, 0, 0};
    // Sets only those fields whose zero would leave nothing to see or edit: a line runs from 0,0
    // to 1,1 and a circle has radius 1. Points, angles and rotations stay 0, and the point list
    // types start without any points.
    switch (type) {
    case VECTOR_LINE: d.line.Point[1] = one; break;
    case VECTOR_RECTANGLE: d.rect.Point[1] = one; break;
    case VECTOR_RASTER:
        d.raster.Point[1] = one;
        d.raster.Bitmap.nSize = 160;
        break;
    case VECTOR_POLYGON: d.closed.PolyFillMode = 0; break;
    case VECTOR_CIRCLE: d.circle.Radius = 1.0; break;
    case VECTOR_ARC: d.arc.Radius = 1.0; break;
    case VECTOR_ELLIPTICALARC: d.earc.RadiusX = d.earc.RadiusY = 1.0; break;
    case VECTOR_PIE:
    case VECTOR_CHORD: d.pie.Radius = 1.0; break;
    case VECTOR_TEXT:
        d.text.CharHeight = 1.0;
        d.text.CharWidth = 0;
        d.text.Font.nSize = 64;
        std::strcpy(d.text.Font.LogFont.lfFaceName, "Arial");
        break;
    case VECTOR_CLONE: {
        d.clone.Scale = _VECTORPOINT{1, 1, 1, 0};
        // A new clone refers to the first group until the user picks another. Sheet has already
        // made sure that the drawing has one.
        const int r = Y_VecGetGroupByIndex(v, 0, &d.clone.Group);
        if (r != YX_OK) return r;
        break;
    }
    default: break;
    }
    return YX_OK;
}

// ---- the page protocol -----------------------------------------------------------

// Answers a notification through DWLP_MSGRESULT.
INT_PTR Answer(HWND h, LONG_PTR r) {
    SetWindowLongPtrA(h, DWLP_MSGRESULT, r);
    return TRUE;
}

// A page: it reads its controls into `part` (a scratch copy of its part of
// the descriptor) and writes them back on apply.
struct Page {
    // A copy of the record RunSheet set up; its pPart still addresses the shared data.
    PageRecord rec{};
    int type = 0;
    virtual ~Page() = default;
    virtual bool Init(HWND h) = 0;
    // Reads the controls into the part given; false (after a beep) when a
    // field or list refuses.
    virtual bool Read(HWND h, void *part) = 0;
    // A copy of the page's part to read into, and writing it back.
    virtual size_t PartSize() const = 0;
    // Writes the whole part back, which suits the General, Pen and Brush pages. The geometry pages
    // override this and write only their own fields, because their part is the full descriptor
    // with the pens, brushes and pointers that others look after.
    virtual void Commit(HWND, const void *part) { std::memcpy(rec.pPart, part, PartSize()); }
    virtual void Reset() {}
    virtual bool Command(HWND, int, int) { return false; }
    virtual bool Palette(HWND, UINT, WPARAM, LPARAM) { return false; }
};

Page *PageOf(HWND h) { return reinterpret_cast<Page *>(GetWindowLongPtrA(h, DWLP_USER)); }

// Serves all pages, with T as the page class. A property sheet creates a page when it is first
// shown, so a page never visited has no Page object, gets no notifications and leaves its part of
// the descriptor as it was. The object lives from WM_INITDIALOG to WM_DESTROY.
template <class T> INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Page *p = PageOf(h);
    if (m == WM_INITDIALOG) {
        auto *psp = reinterpret_cast<PROPSHEETPAGEA *>(l);
        auto *rec = reinterpret_cast<PageRecord *>(psp->lParam);
        p = new T();
        p->rec = *rec;
        // PageRecord has no field for the type, so it comes from the global that RunSheet sets
        // before it opens the sheet.
        p->type = g_sheetType;
        SetWindowLongPtrA(h, DWLP_USER, reinterpret_cast<LONG_PTR>(p));
        if (!p->Init(h)) {
            // IDCANCEL is posted, so the sheet closes after it has finished creating this page. To
            // PropertySheetA that looks like a Cancel by the user; the flag is what lets RunSheet
            // tell the two apart.
            g_pageFailed = true;
            PostMessageA(GetParent(h), WM_COMMAND, IDCANCEL, 0);
        }
        return TRUE;
    }
    if (!p) return FALSE;
    switch (m) {
    case WM_NOTIFY: {
        const auto *n = reinterpret_cast<const NMHDR *>(l);
        // Reading into a scratch copy keeps the descriptor unchanged when a field is refused
        // halfway. The copy is made byte by byte, so the pointers in it are still the descriptor's
        // own and must not be freed through it.
        std::vector<unsigned char> scratch(p->PartSize() + 16);
        if (n->code == PSN_KILLACTIVE) {
            std::memcpy(scratch.data(), p->rec.pPart, p->PartSize());
            // TRUE keeps the page in front, so it cannot be left while one of its fields is
            // refused. The values read are dropped again here; only PSN_APPLY commits them.
            return Answer(h, p->Read(h, scratch.data()) ? FALSE : TRUE);
        }
        if (n->code == PSN_APPLY) {
            std::memcpy(scratch.data(), p->rec.pPart, p->PartSize());
            // Keeps the sheet open with this page showing, and nothing of the page has been
            // committed at this point.
            if (!p->Read(h, scratch.data())) return Answer(h, PSNRET_INVALID_NOCHANGEPAGE);
            p->Commit(h, scratch.data());
            return Answer(h, PSNRET_NOERROR);
        }
        // Sent on Cancel. The descriptor needs no undoing, so a page only has to let go of what it
        // holds itself.
        if (n->code == PSN_RESET) {
            p->Reset();
            return Answer(h, 0);
        }
        return FALSE;
    }
    case WM_COMMAND: return p->Command(h, LOWORD(w), HIWORD(w)) ? TRUE : FALSE;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED: return p->Palette(h, m, w, l) ? TRUE : FALSE;
    case WM_DESTROY:
        // Cleared before the delete, so that messages the window still gets after WM_DESTROY find
        // no page and end in FALSE.
        SetWindowLongPtrA(h, DWLP_USER, 0);
        delete p;
        return FALSE;
    default: return FALSE;
    }
}

// ---- General, Pen, Brush -----------------------------------------------------------

const Named kRops[] = {{1, 69}, {2, 70}, {3, 71}, {4, 72}, {5, 73}, {6, 74}, {7, 75}, {8, 76},
                       {9, 77}, {10, 78}, {11, 79}, {12, 80}, {13, 81}, {14, 82}, {15, 83}, {16, 84}};
const Named kPenStyles[] = {{0, 89}, {1, 90}, {2, 91}, {3, 92}, {4, 93}, {5, 94}, {6, 95}};
const Named kBrushStyles[] = {{0, 100}, {1, 101}, {2, 102}};
const Named kHatches[] = {{0, 103}, {1, 104}, {2, 105}, {3, 106}, {4, 107}, {5, 108}};

// Centres the sheet on its owner (or the work area) and keeps it inside the
// work area.
void PlaceSheet(HWND sheet) {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    HWND owner = GetWindow(sheet, GW_OWNER);
    RECT around = work;
    // The rectangle of a hidden or minimised owner says nothing about where the user is looking,
    // so the sheet is then centred on the work area.
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);
    RECT r;
    GetWindowRect(sheet, &r);
    const int w = r.right - r.left, ht = r.bottom - r.top;
    // For an owner from 50 to 450 and a sheet 600 wide, x is 50 + (400 - 600) / 2 = -50, which the
    // tests below move to 0 if the work area starts there.
    int x = around.left + (around.right - around.left - w) / 2;
    int y = around.top + (around.bottom - around.top - ht) / 2;
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    if (x + w > work.right) x = work.right - w;
    if (y + ht > work.bottom) y = work.bottom - ht;
    SetWindowPos(sheet, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

struct GeneralPage : Page {
    bool Init(HWND h) override {
        PrepareDialog(h, -1,
                      {{28065, VECTOR_DLGSTRING_GENERAL_FRAME_SELECTION},
                       {28066, VECTOR_DLGSTRING_GENERAL_CHECK_SELECTION},
                       {28067, VECTOR_DLGSTRING_GENERAL_FRAME_RASTEROPERATION}});
        if (!FillNamed(h, 28068, kRops, 16)) return false;
        const auto *g = static_cast<const GeneralRecord *>(rec.pPart);
        SelectNamed(h, 28068, g->nROP);
        CheckDlgButton(h, 28066, (g->dwFlags & 1u) ? BST_CHECKED : BST_UNCHECKED);
        // General is the start page and so is created as the sheet opens. From any other page's
        // Init the sheet would move only when that page is first visited.
        PlaceSheet(GetParent(h));
        return true;
    }
    size_t PartSize() const override { return sizeof(GeneralRecord); }
    bool Read(HWND h, void *part) override {
        auto *g = static_cast<GeneralRecord *>(part);
        // only the selection survives: every other flag bit is cleared
        g->dwFlags = IsDlgButtonChecked(h, 28066) == BST_CHECKED ? 1u : 0u;
        return ReadNamed(h, 28068, &g->nROP);
    }
};

struct PenPage : Page {
    bool Init(HWND h) override {
        PrepareDialog(h, -1,
                      {{28070, VECTOR_DLGSTRING_PEN_FRAME_STYLE},
                       {28072, VECTOR_DLGSTRING_PEN_FRAME_WIDTH},
                       {28075, VECTOR_DLGSTRING_PEN_FRAME_COLOR}});
        if (!FillNamed(h, 28071, kPenStyles, 7)) return false;
        const auto *pen = static_cast<const _VECTORPEN *>(rec.pPart);
        SelectNamed(h, 28071, static_cast<int>(pen->LogPen.lopnStyle));
        SendDlgItemMessageA(h, 28074, UDM_SETRANGE32, 0, 0x7FFF);
        SetDlgItemInt(h, 28073, static_cast<UINT>(pen->LogPen.lopnWidth.x), FALSE);
        MakeSwatch(h, 28076, pen->LogPen.lopnColor);
        return true;
    }
    size_t PartSize() const override { return sizeof(_VECTORPEN); }
    bool Read(HWND h, void *part) override {
        auto *pen = static_cast<_VECTORPEN *>(part);
        int style = 0;
        uint32_t width = 0;
        if (!ReadNamed(h, 28071, &style)) return false;
        if (!ReadUnsigned(h, 28073, &width)) return false;
        pen->LogPen.lopnStyle = static_cast<UINT>(style);
        pen->LogPen.lopnWidth.x = static_cast<LONG>(width);
        // GDI takes the width of a LOGPEN from x alone; y just gets the same value.
        pen->LogPen.lopnWidth.y = static_cast<LONG>(width);
        // The swatch control holds the chosen colour until this point, so a colour picked before a
        // Cancel never reaches the descriptor.
        pen->LogPen.lopnColor = SwatchColor(h, 28076);
        return true;
    }
    bool Command(HWND h, int id, int) override {
        if (id != 28077) return false;
        ChooseSwatch(h, 28076, g_penCustom);
        return true;
    }
};

struct BrushPage : Page {
    bool Init(HWND h) override {
        PrepareDialog(h, -1,
                      {{28079, VECTOR_DLGSTRING_BRUSH_FRAME_STYLE},
                       {28081, VECTOR_DLGSTRING_BRUSH_FRAME_HATCH},
                       {28083, VECTOR_DLGSTRING_BRUSH_FRAME_COLOR}});
        if (!FillNamed(h, 28080, kBrushStyles, 3) || !FillNamed(h, 28082, kHatches, 6)) return false;
        const auto *b = static_cast<const _VECTORBRUSH *>(rec.pPart);
        SelectNamed(h, 28080, static_cast<int>(b->LogBrush.lbStyle));
        SelectNamed(h, 28082, static_cast<int>(b->LogBrush.lbHatch));
        MakeSwatch(h, 28084, b->LogBrush.lbColor);
        return true;
    }
    size_t PartSize() const override { return sizeof(_VECTORBRUSH); }
    bool Read(HWND h, void *part) override {
        auto *b = static_cast<_VECTORBRUSH *>(part);
        int style = 0, hatch = 0;
        // The hatch is read and stored whatever the style is, so a brush that is not hatched keeps
        // its hatch choice too.
        if (!ReadNamed(h, 28080, &style) || !ReadNamed(h, 28082, &hatch)) return false;
        b->LogBrush.lbStyle = static_cast<UINT>(style);
        b->LogBrush.lbHatch = static_cast<ULONG_PTR>(hatch);
        b->LogBrush.lbColor = SwatchColor(h, 28084);
        return true;
    }
    bool Command(HWND h, int id, int) override {
        if (id != 28085) return false;
        ChooseSwatch(h, 28084, g_brushCustom);
        return true;
    }
};

// ---- pages of fixed fields -------------------------------------------------------------

enum FieldKind { kStrict, kLenient, kRadius };
// The offset counts from the start of the descriptor, so one table serves both the live record and
// the scratch copy. On reading, kLenient alone drops the strict flag and kRadius alone adds the
// kNonNegative limit.
struct FieldSpec {
    int id;
    size_t offset; // of a double in the descriptor
    FieldKind kind;
};
struct FixedSpec {
    int type;
    std::vector<Label> labels;
    std::vector<FieldSpec> fields;
};

#define YXF(T, member) offsetof(T, member)
// Makes three strict fields for x, y and z on consecutive ids: YXPT(28093, _VECTORLINE, Point[0])
// covers 28093, 28094 and 28095. A template therefore has to number the three controls of a point
// in a row.
#define YXPT(id, T, member)                                                                                            \
    FieldSpec{id, offsetof(T, member) + offsetof(_VECTORPOINT, x), kStrict},                                            \
        FieldSpec{id + 1, offsetof(T, member) + offsetof(_VECTORPOINT, y), kStrict},                                   \
        FieldSpec {                                                                                                    \
        id + 2, offsetof(T, member) + offsetof(_VECTORPOINT, z), kStrict                                               \
    }

// Built on first use and then shared. FixedPage keeps a pointer into the list, so its entries must
// not move or change afterwards.
const std::vector<FixedSpec> &FixedSpecs() {
    static const std::vector<FixedSpec> specs = {
        {VECTOR_VERTEX, {{28087, 110}}, {YXPT(28088, _VECTORVERTEX, Point)}},
        {VECTOR_LINE,
         {{28092, 112}, {28096, 113}},
         {YXPT(28093, _VECTORLINE, Point[0]), YXPT(28097, _VECTORLINE, Point[1])}},
        {VECTOR_RECTANGLE,
         {{28101, 115}, {28105, 116}},
         {YXPT(28102, _VECTORRECTANGLE, Point[0]), YXPT(28106, _VECTORRECTANGLE, Point[1])}},
        {VECTOR_ELLIPSE,
         {{28149, 133}, {28153, 134}},
         {YXPT(28150, _VECTORELLIPSE, Point), FieldSpec{28154, YXF(_VECTORELLIPSE, RadiusX), kRadius},
          FieldSpec{28155, YXF(_VECTORELLIPSE, RadiusY), kRadius}}},
        {VECTOR_CIRCLE,
         {{28157, 136}, {28161, 137}},
         {YXPT(28158, _VECTORCIRCLE, Point), FieldSpec{28162, YXF(_VECTORCIRCLE, Radius), kRadius}}},
        {VECTOR_ARC,
         {{28164, 139}, {28168, 140}, {28170, 141}, {28172, 142}, {28174, 143}},
         {YXPT(28165, _VECTORARC, Point), FieldSpec{28169, YXF(_VECTORARC, Radius), kRadius},
          FieldSpec{28171, YXF(_VECTORARC, StartAngle), kStrict},
          FieldSpec{28173, YXF(_VECTORARC, SweepAngle), kLenient}}},
        {VECTOR_ELLIPTICALARC,
         {{28252, 190}, {28256, 191}, {28257, 192}, {28259, 193}, {28261, 194}},
         {YXPT(28253, _VECTORELLIPTICALARC, Point), FieldSpec{28262, YXF(_VECTORELLIPTICALARC, RadiusX), kRadius},
          FieldSpec{28263, YXF(_VECTORELLIPTICALARC, RadiusY), kRadius},
          FieldSpec{28258, YXF(_VECTORELLIPTICALARC, StartAngle), kStrict},
          FieldSpec{28260, YXF(_VECTORELLIPTICALARC, SweepAngle), kLenient}}},
        {VECTOR_PIE,
         {{28194, 162}, {28198, 163}, {28200, 164}, {28201, 165}, {28203, 166}},
         {YXPT(28195, _VECTORPIE, Point), FieldSpec{28199, YXF(_VECTORPIE, Radius), kRadius},
          FieldSpec{28202, YXF(_VECTORPIE, StartAngle), kStrict},
          FieldSpec{28204, YXF(_VECTORPIE, SweepAngle), kLenient}}},
    };
    return specs;
}

const FixedSpec *FixedFor(int type) {
    // A chord uses the pie's descriptor and template, so the pie's entry serves both.
    if (type == VECTOR_CHORD) type = VECTOR_PIE;
    for (const FixedSpec &s : FixedSpecs())
        if (s.type == type) return &s;
    return nullptr;
}

// Going through memcpy, the double may lie at any offset, also one that is not aligned for it.
double GetD(const void *base, size_t off) {
    double v;
    std::memcpy(&v, static_cast<const unsigned char *>(base) + off, sizeof v);
    return v;
}
void PutD(void *base, size_t off, double v) { std::memcpy(static_cast<unsigned char *>(base) + off, &v, sizeof v); }

struct FixedPage : Page {
    const FixedSpec *spec = nullptr;
    bool Init(HWND h) override {
        spec = FixedFor(type);
        // Reached when TypePageProc sends a type here that has no entry in FixedSpecs; the sheet
        // then ends with -1.
        if (!spec) return false;
        PrepareDialog(h, -1, spec->labels.data(), static_cast<int>(spec->labels.size()));
        for (const FieldSpec &f : spec->fields) SetNumber(h, f.id, GetD(rec.pPart, f.offset));
        return true;
    }
    size_t PartSize() const override { return SizeOf(type); }
    bool Read(HWND h, void *part) override {
        for (const FieldSpec &f : spec->fields) {
            double v = 0;
            // Fields are checked in table order and the first one refused ends the read. For a
            // circle, 28158 to 28160 must hold numbers, and then 28162 must hold one that also
            // passes the kNonNegative limit.
            if (!ReadNumber(h, f.id, f.kind != kLenient, &v, f.kind == kRadius ? &kNonNegative : nullptr)) return false;
            PutD(part, f.offset, v);
        }
        return true;
    }
    // The pen and the brush sit in the same descriptor but belong to other pages, so only the
    // fields in the table are copied back.
    void Commit(HWND, const void *part) override {
        for (const FieldSpec &f : spec->fields) PutD(rec.pPart, f.offset, GetD(part, f.offset));
    }
};

// ---- point lists -------------------------------------------------------------------

struct ListIds {
    // Two of these ids stand for runs of consecutive controls: x for the three coordinate fields,
    // and first for the four buttons first, previous, next and last. For a polyline these are
    // 28111 to 28113 and 28114 to 28117.
    int type, group, groupSlot, x, first, label, newId, newSlot, del, delSlot;
};
constexpr ListIds kListIds[] = {
    {VECTOR_POLYLINE, 28110, 118, 28111, 28114, 28118, 28119, 119, 28120, 120},
    {VECTOR_POLYBEZIER, 28122, 122, 28123, 28126, 28130, 28131, 123, 28132, 124},
    {VECTOR_POLYGON, 28134, 126, 28135, 28138, 28144, 28142, 127, 28143, 128},
    {VECTOR_POLYDRAW, 28206, 168, 28207, 28210, 28214, 28215, 169, 28216, 170},
};
const Named kPointTypes[] = {{6, 173}, {2, 174}, {4, 175}};

struct PointListPage : Page {
    ListIds ids{};
    // The page works on its own copy of the points, which reaches the descriptor only in Commit.
    // For a polydraw, types runs parallel to it and must keep the same length; for the other types
    // it stays empty.
    std::vector<_VECTORPOINT> pts;
    std::vector<uint8_t> types;
    // Counts from 1, so the current point is pts[pos - 1]; 0 means that the list is empty.
    int pos = 0;
    bool polydraw() const { return type == VECTOR_POLYDRAW; }

    // the descriptor's point array and count
    _VECTORPOINT *&Points(void *d) {
        auto *a = static_cast<AnyDesc *>(d);
        if (type == VECTOR_POLYDRAW) return a->polydraw.Point;
        if (type == VECTOR_POLYGON) return a->closed.Point;
        return a->open.Point;
    }
    int32_t &Count(void *d) {
        auto *a = static_cast<AnyDesc *>(d);
        if (type == VECTOR_POLYDRAW) return a->polydraw.PointCount;
        if (type == VECTOR_POLYGON) return a->closed.PointCount;
        return a->open.PointCount;
    }

    bool Init(HWND h) override {
        for (const ListIds &l : kListIds)
            if (l.type == type) ids = l;
        // The loop above found no row for this type, so there are no control ids to work with.
        if (!ids.type) return false;
        std::vector<Label> labels = {{ids.group, ids.groupSlot}, {ids.newId, ids.newSlot}, {ids.del, ids.delSlot}};
        if (type == VECTOR_POLYGON)
            labels.insert(labels.end(), {{28145, 129}, {28146, 130}, {28147, 131}});
        if (polydraw()) labels.insert(labels.end(), {{28217, 171}, {28218, 172}});
        PrepareDialog(h, -1, labels.data(), static_cast<int>(labels.size()));
        if (polydraw() && !FillNamed(h, 28219, kPointTypes, 3)) return false;
        const int n = Count(rec.pPart);
        const _VECTORPOINT *src = Points(rec.pPart);
        // An exception must not travel through the window procedure that called this, so a failed
        // allocation becomes a failed Init.
        try {
            if (n > 0 && src) pts.assign(src, src + n);
            if (polydraw()) {
                const uint8_t *t = static_cast<AnyDesc *>(rec.pPart)->polydraw.PointType;
                // Each point gets a type even if the descriptor brings no type array, as Show and
                // Store index types with the same position as pts.
                types.assign(static_cast<size_t>(pts.size()), VECTOR_PT_MOVETO);
                if (t) std::memcpy(types.data(), t, types.size());
            }
        } catch (...) {
            return false;
        }
        pos = pts.empty() ? 0 : 1;
        // Only mode 1 checks the first button; any other value checks the second. A new polygon
        // starts with mode 0, so confirming it unchanged stores 2, because Commit knows just 1 and
        // 2.
        if (type == VECTOR_POLYGON)
            CheckRadioButton(h, 28146, 28147,
                             static_cast<AnyDesc *>(rec.pPart)->closed.PolyFillMode == 1 ? 28146 : 28147);
        // An existing object keeps its number of points: they can be changed but neither added nor
        // removed.
        if (!rec.bCreating) {
            ShowWindow(GetDlgItem(h, ids.newId), SW_HIDE);
            ShowWindow(GetDlgItem(h, ids.del), SW_HIDE);
        }
        Show(h);
        return true;
    }

    void Show(HWND h) {
        const int n = static_cast<int>(pts.size());
        char label[32];
        // The second of five points reads 2:5, an empty list 0:0.
        std::snprintf(label, sizeof label, "%d:%d", pos, n);
        SetDlgItemTextA(h, ids.label, label);
        // At 1 of 3 only next and last are enabled, at 3 of 3 only first and previous. An empty
        // list has pos and n both 0, which disables all four.
        EnableWindow(GetDlgItem(h, ids.first), pos > 1);
        EnableWindow(GetDlgItem(h, ids.first + 1), pos > 1);
        EnableWindow(GetDlgItem(h, ids.first + 2), pos < n);
        EnableWindow(GetDlgItem(h, ids.first + 3), pos < n);
        const bool any = n > 0;
        for (int i = 0; i < 3; ++i) EnableWindow(GetDlgItem(h, ids.x + i), any);
        EnableWindow(GetDlgItem(h, ids.del), any);
        if (polydraw()) {
            EnableWindow(GetDlgItem(h, 28218), any);
            EnableWindow(GetDlgItem(h, 28219), any);
        }
        if (pos == 0) {
            for (int i = 0; i < 3; ++i) ClearField(h, ids.x + i);
            return;
        }
        SetPoint(h, ids.x, pts[static_cast<size_t>(pos - 1)]);
        if (polydraw()) {
            const uint8_t t = types[static_cast<size_t>(pos - 1)];
            CheckDlgButton(h, 28218, (t & 1) ? BST_CHECKED : BST_UNCHECKED);
            HWND c = GetDlgItem(h, 28219);
            int sel = -1;
            for (int i = 0; i < 3 && sel < 0; ++i) {
                const int v = static_cast<int>(SendMessageA(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
                // Bit 0 is the flag shown by check box 28218 and the other bits are the type: a
                // stored 3 matches the entry 2, and a 7 the entry 6. The item data is compared and
                // not the position, so the order in the box does not matter. Without a match sel
                // stays -1, which clears the selection.
                if (v == t || v == (t & ~1)) sel = i;
            }
            SendMessageA(c, CB_SETCURSEL, static_cast<WPARAM>(sel), 0);
        }
    }

    // the fields into the current point, as lenient fields
    void Store(HWND h) {
        // With an empty list there is no current point, and pts[pos - 1] would lie outside the
        // array.
        if (pos == 0) return;
        // The result is ignored, so a field with bad input does not stop the user from moving to
        // another point.
        ReadPoint(h, ids.x, false, &pts[static_cast<size_t>(pos - 1)]);
        if (polydraw()) {
            int v = VECTOR_PT_MOVETO;
            ReadNamed(h, 28219, &v, false);
            types[static_cast<size_t>(pos - 1)] =
                static_cast<uint8_t>(v | (IsDlgButtonChecked(h, 28218) == BST_CHECKED ? 1 : 0));
        }
    }

    bool Command(HWND h, int id, int code) override {
        // The edit fields and the combo box report through WM_COMMAND as well; only a button click
        // may change the list.
        if (code != BN_CLICKED) return false;
        const int n = static_cast<int>(pts.size());
        if (id >= ids.first && id <= ids.first + 3) {
            // The fields still belong to the current point. They have to be saved before pos
            // changes, or Show would overwrite them with the next point's values.
            Store(h);
            if (id == ids.first) pos = n > 0 ? 1 : 0;
            if (id == ids.first + 1 && pos > 1) --pos;
            if (id == ids.first + 2 && pos < n) ++pos;
            if (id == ids.first + 3) pos = n;
            Show(h);
            return true;
        }
        if (id == ids.newId) {
            Store(h);
            try {
                pts.push_back(P0());
                if (polydraw()) types.push_back(VECTOR_PT_MOVETO);
            } catch (...) {
                // If the point went in but its type did not, the point is taken out again, so both
                // arrays keep the same length.
                if (pts.size() > static_cast<size_t>(n)) pts.pop_back();
                return true;
            }
            // A new point goes to the end of the list whatever point was current, and becomes the
            // current one.
            pos = static_cast<int>(pts.size());
            Show(h);
            SetFocus(GetDlgItem(h, ids.x));
            return true;
        }
        if (id == ids.del) {
            Store(h);
            // Deleting the only point leads back to the empty state with pos 0, in which Show
            // clears and disables the fields.
            if (n <= 1) {
                pts.clear();
                types.clear();
                pos = 0;
            } else if (pos > 0) {
                pts.erase(pts.begin() + (pos - 1));
                if (polydraw()) types.erase(types.begin() + (pos - 1));
                // The position stays where it is, so the following point becomes the current one:
                // deleting 2 of 5 shows the former third point as 2:4. Deleting 5 of 5 would leave
                // pos past the end, so it steps back to 4.
                if (pos > static_cast<int>(pts.size())) pos = static_cast<int>(pts.size());
                SetFocus(GetDlgItem(h, ids.x));
            }
            Show(h);
            return true;
        }
        return false;
    }

    size_t PartSize() const override { return SizeOf(type); }
    bool Read(HWND h, void *) override {
        // Takes the fields into pts and never refuses. The scratch part is not used, because
        // Commit writes from the page's own list.
        Store(h);
        return true;
    }
    void Commit(HWND h, const void *) override {
        void *d = rec.pPart;
        _VECTORPOINT *&arr = Points(d);
        int32_t &count = Count(d);
        // The old arrays are released with free and the new ones come from malloc, so a descriptor
        // handed in by a caller has to hold arrays from the same heap.
        if (count > 0) {
            std::free(arr);
            if (polydraw()) std::free(static_cast<AnyDesc *>(d)->polydraw.PointType);
        }
        arr = nullptr;
        if (polydraw()) static_cast<AnyDesc *>(d)->polydraw.PointType = nullptr;
        count = 0;
        if (!pts.empty()) {
            auto *np = static_cast<_VECTORPOINT *>(std::malloc(pts.size() * sizeof(_VECTORPOINT)));
            auto *nt = polydraw() ? static_cast<uint8_t *>(std::malloc(types.size())) : nullptr;
            // A polydraw needs both arrays, so if one allocation fails the other is released too.
            // The count is set last, after the pointers and their data are in place.
            if (np && (!polydraw() || nt)) {
                std::memcpy(np, pts.data(), pts.size() * sizeof(_VECTORPOINT));
                arr = np;
                if (nt) {
                    std::memcpy(nt, types.data(), types.size());
                    static_cast<AnyDesc *>(d)->polydraw.PointType = nt;
                }
                count = static_cast<int32_t>(pts.size());
            } else {
                std::free(np);
                std::free(nt);
                StatusMessage(h, -1, Text(Info(type)->captionSlot));
            }
        }
        if (type == VECTOR_POLYGON)
            static_cast<AnyDesc *>(d)->closed.PolyFillMode = IsDlgButtonChecked(h, 28146) == BST_CHECKED ? 1 : 2;
    }
    void Reset() override {
        pts.clear();
        types.clear();
    }
};

// ---- text --------------------------------------------------------------------------

const Named kHorizontal[] = {{0, 154}, {1, 155}, {2, 156}};
const Named kVertical[] = {{0, 157}, {4, 158}, {8, 159}};

struct TextPage : Page {
    LOGFONTA font{};
    // Holds the text from Read until Commit hands it to the descriptor; until then it belongs to
    // the page.
    char *newText = nullptr;

    _VECTORTEXT &T(void *d) { return static_cast<AnyDesc *>(d)->text; }

    // The entry with value 0 matches any flags and comes first, so it is the fallback that a later
    // match replaces. Flags of 9 give 1 for the horizontal list, as 9 & 2 is 0, and 8 for the
    // vertical one, as 9 & 4 is 0 and 9 & 8 is 8.
    static void SelectBits(HWND h, int id, const Named *items, int n, int flags) {
        int value = -1;
        for (int i = 0; i < n; ++i)
            if ((flags & items[i].nValue) == items[i].nValue) value = items[i].nValue;
        SelectNamed(h, id, value);
    }

    bool Init(HWND h) override {
        PrepareDialog(h, -1,
                      {{28176, 145}, {28180, 146}, {28181, 147}, {28185, 149}, {28187, 150}, {28184, 148},
                       {28188, 151}, {28191, 152}, {28192, 153}});
        if (!FillNamed(h, 28182, kHorizontal, 3) || !FillNamed(h, 28183, kVertical, 3)) return false;
        _VECTORTEXT &t = T(rec.pPart);
        SetPoint(h, 28177, t.Point);
        SelectBits(h, 28182, kHorizontal, 3, t.Flags);
        SelectBits(h, 28183, kVertical, 3, t.Flags);
        CheckDlgButton(h, 28184, (t.Flags & VECTOR_TEXT_HITTESTRECT) ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemTextA(h, 28186, t.Text ? t.Text : "");
        SetNumber(h, 28189, t.CharHeight);
        SetNumber(h, 28190, t.CharWidth);
        // The font dialog works on this copy, so a font chosen before a Cancel does not reach the
        // descriptor.
        font = t.Font.LogFont;
        return true;
    }
    size_t PartSize() const override { return sizeof(_VECTORTEXT); }
    bool Read(HWND h, void *part) override {
        _VECTORTEXT &t = T(part);
        int hv = 0, vv = 0;
        if (!ReadPoint(h, 28177, true, &t.Point)) return false;
        if (!ReadNamed(h, 28182, &hv) || !ReadNamed(h, 28183, &vv)) return false;
        double height = 0, width = 0;
        if (!ReadNumber(h, 28189, true, &height, &kNonNegative)) return false;
        if (!ReadNumber(h, 28190, true, &width, &kNonNegative)) return false;
        t.CharHeight = height;
        t.CharWidth = width;
        // Built from the three controls alone: horizontal 2 and vertical 4 with the box unchecked
        // give 2 | 4 = 6.
        t.Flags = hv | vv | (IsDlgButtonChecked(h, 28184) == BST_CHECKED ? VECTOR_TEXT_HITTESTRECT : 0);
        HWND field = GetDlgItem(h, 28186);
        const int len = static_cast<int>(SendMessageA(field, WM_GETTEXTLENGTH, 0, 0));
        // Read runs each time the page is left and again on apply, so the text of an earlier call
        // has to be freed first.
        std::free(newText);
        newText = nullptr;
        // An empty field leaves newText null, and Commit then stores a null Text, which Init shows
        // as an empty string.
        if (len > 0) {
            newText = static_cast<char *>(std::malloc(static_cast<size_t>(len) + 1));
            if (!newText) {
                StatusMessage(h, -1, Text(VECTOR_DLGSTRING_TEXT_CAPTION));
                return false;
            }
            GetWindowTextA(field, newText, len + 1);
        }
        return true;
    }
    void Commit(HWND, const void *part) override {
        _VECTORTEXT &dst = T(rec.pPart);
        const _VECTORTEXT &src = static_cast<const AnyDesc *>(part)->text;
        dst.Point = src.Point;
        dst.Flags = src.Flags;
        dst.CharHeight = src.CharHeight;
        dst.CharWidth = src.CharWidth;
        // The Text pointer in part is still the descriptor's own, so it is not copied. The old
        // string is freed, the new one changes owner, and clearing newText keeps the destructor
        // from freeing it.
        std::free(dst.Text);
        dst.Text = newText;
        newText = nullptr;
        dst.Font.nSize = 64;
        dst.Font.LogFont = font;
    }
    bool Command(HWND h, int id, int) override {
        if (id != 28188) return false;
        CHOOSEFONTA cf{};
        cf.lStructSize = sizeof cf;
        cf.hwndOwner = h;
        cf.lpLogFont = &font;
        // CF_INITTOLOGFONTSTRUCT makes the dialog open with the current font selected. The return
        // value can be ignored, as the choice goes into font and nothing else depends on it.
        cf.Flags = CF_SCREENFONTS | CF_TTONLY | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
        ChooseFontA(&cf);
        return true;
    }
    void Reset() override {
        std::free(newText);
        newText = nullptr;
    }
    ~TextPage() override { std::free(newText); }
};

// ---- raster ------------------------------------------------------------------------

struct RasterPage : Page {
    // The page's own picture. The preview gets this address once, in Init, and Open only repaints
    // it, so the record must be changed in place.
    struct_YORL_Bitmap bmp{};
    // True while bmp holds a bitmap that Drop has to free.
    bool has = false;
    HWND preview = nullptr;

    _VECTORRASTER &R(void *d) { return static_cast<AnyDesc *>(d)->raster; }
    static bool Allocated(const struct_YORL_Bitmap &b) { return (b.uFlags & BITMAP_ALLOCATED) != 0; }
    // The descriptor's bitmap record lies unaligned in the packed record:
    // it is worked on in an aligned copy.
    static unsigned char *BitmapAt(void *d) {
        return static_cast<unsigned char *>(d) + offsetof(_VECTORRASTER, Bitmap) + offsetof(_VECTORBITMAP, Bitmap);
    }
    static struct_YORL_Bitmap GetBitmap(void *d) {
        struct_YORL_Bitmap b;
        std::memcpy(&b, BitmapAt(d), sizeof b);
        return b;
    }
    static void PutBitmap(void *d, const struct_YORL_Bitmap &b) { std::memcpy(BitmapAt(d), &b, sizeof b); }

    // May be called repeatedly: Commit, Reset, Open and the destructor all come here, and once has
    // is false nothing is freed a second time.
    void Drop() {
        if (has) Y_FreeBitmap(&bmp);
        has = false;
        std::memset(&bmp, 0, sizeof bmp);
    }

    bool Init(HWND h) override {
        PrepareDialog(h, -1, {{28221, 177}, {28225, 178}, {28229, 179}});
        _VECTORRASTER &r = R(rec.pPart);
        SetPoint(h, 28222, r.Point[0]);
        SetPoint(h, 28226, r.Point[1]);
        struct_YORL_Bitmap src = GetBitmap(rec.pPart);
        // A new raster has no allocated bitmap, and the page then opens with an empty picture. If
        // the copy fails, the status is shown and the page opens the same way.
        if (Allocated(src)) {
            const int s = Y_CopyBitmap(&bmp, &src);
            if (s == YX_OK)
                has = true;
            else
                StatusMessage(h, s, Text(VECTOR_DLGSTRING_RASTER_CAPTION));
        }
        preview = GetDlgItem(h, 28230);
        return PreviewBitmap(preview, &bmp);
    }
    size_t PartSize() const override { return sizeof(_VECTORRASTER); }
    bool Read(HWND h, void *part) override {
        _VECTORRASTER &r = R(part);
        return ReadPoint(h, 28222, true, &r.Point[0]) && ReadPoint(h, 28226, true, &r.Point[1]);
    }
    void Commit(HWND h, const void *part) override {
        _VECTORRASTER &dst = R(rec.pPart);
        const _VECTORRASTER &src = static_cast<const AnyDesc *>(part)->raster;
        dst.Point[0] = src.Point[0];
        dst.Point[1] = src.Point[1];
        // The work is done on an aligned copy, so the change takes effect in the descriptor only
        // with PutBitmap at the end.
        struct_YORL_Bitmap now = GetBitmap(rec.pPart);
        if (Allocated(now)) Y_FreeBitmap(&now);
        if (has) {
            const int s = Y_CopyBitmap(&now, &bmp);
            if (s != YX_OK) StatusMessage(h, s, Text(VECTOR_DLGSTRING_RASTER_CAPTION));
            Drop();
        }
        PutBitmap(rec.pPart, now);
    }
    void Open(HWND h) {
        // This value stands if the library or its function cannot be found, so that case ends in
        // the same message as a failed open.
        int status = YX_ERR_DLG_FAILURE;
        struct_YORL_Bitmap loaded{};
        struct_file_information info{};
        HMODULE lib = LoadLibraryA(g_dialogsLibrary.c_str());
        auto proc = lib ? reinterpret_cast<YDLGFILEOPENPROC>(reinterpret_cast<void *>(GetProcAddress(lib, "Y_DlgFileOpen")))
                        : nullptr;
        if (proc) {
            OPENFILENAMEA ofn{};
            ofn.lStructSize = 76;
            ofn.hwndOwner = h;
            ofn.lpstrFilter = nullptr;
            ofn.nFilterIndex = g_filterIndex;
            ofn.lpstrFile = g_fileName;
            ofn.nMaxFile = sizeof g_fileName;
            _FILEOPENPARM parm{};
            std::memcpy(parm.szFileName, g_fileTitle, sizeof parm.szFileName);
            ofn.lpstrFileTitle = parm.szFileName;
            ofn.nMaxFileTitle = sizeof parm.szFileName;
            ofn.lpstrTitle = "Open a File";
            parm.pBitmap = &loaded;
            parm.pFileInfo = &info;
            std::memcpy(parm.nOptions, g_fileOptions, sizeof parm.nOptions);
            const uint32_t flags = DLG_FO_AUTOPROCESS | DLG_FO_PROGRESSIVE | DLG_FO_LOADROTATED |
                                   DLG_FO_LOADCOMPRESSED | DLG_FO_FILEINFO | DLG_FO_SHOWPREVIEW | DLG_FO_SHOWSTAMP |
                                   DLG_FO_95STYLE | DLG_FO_RESDLG;
            status = proc(h, &ofn, &parm, flags, nullptr, nullptr);
            // The filter, title and options are carried over for the next call, even in a later
            // sheet. The file name needs no copy, since the dialog was given g_fileName itself as
            // its buffer.
            g_filterIndex = ofn.nFilterIndex;
            std::memcpy(g_fileTitle, parm.szFileName, sizeof g_fileTitle);
            g_fileTitle[sizeof g_fileTitle - 1] = 0;
            std::memcpy(g_fileOptions, parm.nOptions, sizeof g_fileOptions);
        }
        if (lib) FreeLibrary(lib);
        // The page keeps a copy of its own and the loaded bitmap is freed below. A cancelled
        // dialog matches neither branch, so the old picture stays and no message appears.
        if (status == YX_OK && Allocated(loaded)) {
            Drop();
            const int s = Y_CopyBitmap(&bmp, &loaded);
            has = s == YX_OK;
            if (s != YX_OK) StatusMessage(h, s, Text(VECTOR_DLGSTRING_RASTER_CAPTION));
        } else if (status != YX_OK && status != YX_ERR_DLG_CANCELLED) {
            StatusMessage(h, status, Text(VECTOR_DLGSTRING_RASTER_CAPTION));
        }
        // Runs whatever the status was, so a bitmap that was allocated before an error is released
        // as well.
        if (Allocated(loaded)) Y_FreeBitmap(&loaded);
        InvalidateRect(preview, nullptr, FALSE);
        UpdateWindow(preview);
    }
    bool Command(HWND h, int id, int) override {
        if (id != 28231) return false;
        Open(h);
        return true;
    }
    bool Palette(HWND, UINT m, WPARAM w, LPARAM l) override { return PreviewPaletteMessage(preview, m, w, l); }
    void Reset() override { Drop(); }
    ~RasterPage() override { Drop(); }
};

// ---- clone --------------------------------------------------------------------------

struct ClonePage : Page {
    _VECTORCLONE &C(void *d) { return static_cast<AnyDesc *>(d)->clone; }
    bool Init(HWND h) override {
        PrepareDialog(h, -1,
                      {{28233, 181}, {28237, 182}, {28241, 183}, {28245, 184}, {28249, 188}, {28246, 185},
                       {28247, 186}, {28248, 187}});
        _VECTORCLONE &c = C(rec.pPart);
        SetPoint(h, 28234, c.Point);
        SetPoint(h, 28238, c.Scale);
        SetPoint(h, 28242, c.Rotation);
        CheckDlgButton(h, 28246, (c.Flags & VECTOR_CLONE_USE_PEN) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(h, 28247, (c.Flags & VECTOR_CLONE_USE_BRUSH) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(h, 28248, (c.Flags & VECTOR_CLONE_USE_POINT_AS_ORIGIN) ? BST_CHECKED : BST_UNCHECKED);
        HWND list = GetDlgItem(h, 28250);
        const int n = Y_VecGetGroupCount(rec.pVector);
        for (int i = 0; i < n; ++i) {
            _VECTORGROUP g{};
            _VECTORGROUPDESC gd{};
            gd.nSize = 49;
            // A group that cannot be read is left out of the list and does not end the sheet.
            if (Y_VecGetGroupByIndex(rec.pVector, i, &g) != YX_OK || Y_VecGetGroup(rec.pVector, &g, &gd) != YX_OK)
                continue;
            const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gd.szName));
            if (at >= 0) {
                // The list box may sort its entries, so the group's own index is stored as item
                // data at the position the box returned. Read takes the group from there and not
                // from the position.
                SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), g.nIndex);
                if (g.nIndex == c.Group.nIndex) SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
            }
            Y_VecFreeGroup(&gd);
        }
        return true;
    }
    size_t PartSize() const override { return sizeof(_VECTORCLONE); }
    bool Read(HWND h, void *part) override {
        _VECTORCLONE &c = C(part);
        if (!ReadPoint(h, 28234, true, &c.Point) || !ReadPoint(h, 28238, true, &c.Scale) ||
            !ReadPoint(h, 28242, true, &c.Rotation))
            return false;
        c.Flags = (IsDlgButtonChecked(h, 28246) == BST_CHECKED ? VECTOR_CLONE_USE_PEN : 0) |
                  (IsDlgButtonChecked(h, 28247) == BST_CHECKED ? VECTOR_CLONE_USE_BRUSH : 0) |
                  (IsDlgButtonChecked(h, 28248) == BST_CHECKED ? VECTOR_CLONE_USE_POINT_AS_ORIGIN : 0);
        int index = 0;
        // A clone has to refer to a group, so the page is refused while none is selected.
        if (!ReadNamed(h, 28250, &index, false)) {
            MessageBeep(MB_OK); // the focus stays where it is
            return false;
        }
        c.Group.nSize = 8;
        c.Group.nIndex = index;
        return true;
    }
    void Commit(HWND, const void *part) override {
        _VECTORCLONE &dst = C(rec.pPart);
        const _VECTORCLONE &src = static_cast<const AnyDesc *>(part)->clone;
        // The clone's pen and brush are not copied, because they are edited on pages of their own.
        dst.Point = src.Point;
        dst.Scale = src.Scale;
        dst.Rotation = src.Rotation;
        dst.Flags = src.Flags;
        dst.Group = src.Group;
    }
};

DLGPROC TypePageProc(int type) {
    switch (type) {
    case VECTOR_POLYLINE:
    case VECTOR_POLYBEZIER:
    case VECTOR_POLYGON:
    case VECTOR_POLYDRAW: return PageProc<PointListPage>;
    case VECTOR_TEXT: return PageProc<TextPage>;
    case VECTOR_RASTER: return PageProc<RasterPage>;
    case VECTOR_CLONE: return PageProc<ClonePage>;
    default: return PageProc<FixedPage>;
    }
}

int SheetCallback(HWND, UINT, LPARAM) { return 0; }
// A page callback has to answer PSPCB_CREATE with a nonzero value, or the page is not created.
UINT PageCallback(HWND, UINT, PROPSHEETPAGEA *) { return 1; }

// The sheet over a descriptor; 1 after OK, -150 after Cancel, -1 otherwise.
int RunSheet(HWND owner, _VECTORHANDLE *v, int type, void *desc, bool creating, uint32_t flags) {
    const TypeInfo *info = Info(type);
    GeneralRecord general{};
    auto *head = static_cast<_VECTOROBJECT *>(desc);
    general.nROP = head->nROP;
    general.dwFlags = head->dwFlags;
    general.bShowROP = 1;
    general.bShowSelection = 1;
    // Four is the most there can be: General, geometry, pen and brush. Each page gets a pointer
    // into recs, which stays valid because the sheet is modal and ends before this frame does.
    PageRecord recs[4];
    PROPSHEETPAGEA pages[4]{};
    int n = 0;
    auto add = [&](int tmpl, int titleSlot, DLGPROC proc, void *part) {
        recs[n] = PageRecord{flags, part, creating ? 1 : 0, v};
        PROPSHEETPAGEA &p = pages[n];
        p.dwSize = sizeof p;
        p.dwFlags = PSP_USETITLE | PSP_USECALLBACK;
        p.hInstance = Module();
        p.pszTemplate = MAKEINTRESOURCEA(tmpl);
        p.pszTitle = Text(titleSlot);
        p.pfnDlgProc = proc;
        p.lParam = reinterpret_cast<LPARAM>(&recs[n]);
        p.pfnCallback = PageCallback;
        ++n;
    };
    // Has to be added first, because the sheet opens on page 0 and the General page's Init is what
    // positions it.
    add(28064, VECTOR_DLGSTRING_GENERAL_CAPTION, PageProc<GeneralPage>, &general);
    add(info->page, info->captionSlot, TypePageProc(type), desc);
    if (info->pen) add(28069, VECTOR_DLGSTRING_PEN_CAPTION, PageProc<PenPage>, PenOf(type, desc));
    if (info->brush) add(28078, VECTOR_DLGSTRING_BRUSH_CAPTION, PageProc<BrushPage>, BrushOf(type, desc));

    PROPSHEETHEADERA hdr{};
    hdr.dwSize = sizeof hdr;
    hdr.dwFlags = PSH_PROPTITLE | PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK;
    hdr.hwndParent = owner;
    hdr.hInstance = Module();
    hdr.pszCaption = Text(info->captionSlot);
    hdr.nPages = static_cast<UINT>(n);
    hdr.nStartPage = 0;
    hdr.ppsp = pages;
    hdr.pfnCallback = SheetCallback;
    // Both are set before PropertySheetA, which creates the first page while it runs; the flag
    // must not carry over from an earlier sheet.
    g_sheetType = type;
    g_pageFailed = false;
    const INT_PTR r = PropertySheetA(&hdr);
    // Tested before r, because a page that failed closes the sheet the way Cancel does.
    if (g_pageFailed) return -1;
    if (r == 0) return YX_ERR_VECDLG_CANCELLED;
    if (r != 1) return -1;
    // The other pages have written straight into the descriptor on apply. The General page worked
    // on a separate record, which is carried over only here.
    head->nROP = general.nROP;
    head->dwFlags = general.dwFlags;
    return YX_OK;
}

int Sheet(HWND owner, _VECTORHANDLE *v, _VECTORLAYER *layer, _VECTOROBJECT *obj, int type, void *pDesc,
          _VECTOROBJECT *out, uint32_t flags, bool creating) {
    if (!v) return YX_ERR_PARAMETER;
    // An edited object supplies its own type below, so it cannot be missing; a new one has no
    // object yet.
    if (!creating && !obj) return YX_ERR_PARAMETER;
    // an edited object keeps its own type, so no page reads a descriptor of
    // another type
    if (!creating) type = obj->nType;
    const TypeInfo *info = Info(type);
    AnyDesc own{};
    bool ownFilled = false;
    void *desc = pDesc;
    // A clone needs a group to refer to, so a drawing without groups is refused before any window
    // opens.
    if (type == VECTOR_CLONE && Y_VecGetGroupCount(v) < 1) return YX_ERR_VEC_GROUP_NOT_FOUND;
    if (!info) return YX_ERR_VEC_BAD_TYPE;
    // Without a caller's descriptor the sheet edits a local one, holding the defaults for a new
    // object or the current data of an existing one. A descriptor that is passed in is used as it
    // is, so it must already be filled in for this type.
    if (!desc) {
        int r;
        if (creating) {
            r = FillDefaults(v, type, own);
        } else {
            Y_VecInitObject(&own.head);
            own.head.nSize = info->size;
            own.head.nType = type;
            r = Y_VecGetObject(v, obj, type, &own);
        }
        if (r != YX_OK) return r;
        desc = &own;
        ownFilled = true;
    }
    int r = RunSheet(owner, v, type, desc, creating, flags);
    // Without VECTOR_DLG_AUTOPROCESS the drawing is not changed, and the edits are found only in
    // the descriptor the caller passed.
    if (r == YX_OK && (flags & VECTOR_DLG_AUTOPROCESS))
        r = creating ? Y_VecAddObject(v, layer, type, desc, out) : Y_VecSetObject(v, obj, type, desc);
    // Frees the local descriptor after a Cancel or an error too. One that was passed in stays with
    // the caller, along with the arrays and strings the pages put into it.
    if (ownFilled) Y_VecFreeObject(type, desc);
    return r;
}

} // namespace

} // namespace vecdlg

using namespace vecdlg;

YX_API int Y_VecDlgNewObject(HWND hOwner, _VECTORHANDLE *pVector, _VECTORLAYER *pLayer, int nType, void *pDesc,
                             _VECTOROBJECT *pObject, uint32_t dwFlags) try {
    return Sheet(hOwner, pVector, pLayer, nullptr, nType, pDesc, pObject, dwFlags, true);
} YX_CATCH(-1)

YX_API int Y_VecDlgEditObject(HWND hOwner, _VECTORHANDLE *pVector, _VECTOROBJECT *pObject, int nType, void *pDesc,
                              uint32_t dwFlags) try {
    // The type passed here has no effect on the sheet, as Sheet takes it from the object instead.
    return Sheet(hOwner, pVector, nullptr, pObject, nType, pDesc, nullptr, dwFlags, false);
} YX_CATCH(-1)

YX_API int Y_VecDlgObjectAttributes(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t) try {
    return YX_OK;
} YX_CATCH(-1)

YX_API void YxVecDlgTestSetDialogsLibrary(const char *pszName) { g_dialogsLibrary = pszName ? pszName : "yxdialogs"; }
