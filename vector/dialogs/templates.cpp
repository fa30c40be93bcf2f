// The library's dialog templates, kept as data and registered under the
// library's module by number when it is attached. Labels that come from the
// text table are left empty here; the axis labels, the "..." buttons and the
// point-list navigation keep the template's text.
#include "vecdlg_internal.h"

#include <yx/yxcommctl.h>

#include <vector>

namespace vecdlg {

namespace {

// For captions that no code needs to find. Several items in one template share this value, so it
// can't serve to look up a control.
constexpr int kNoId = -1;

// Gathers the items of one template in the order of the calls. That order matters: by the usual
// dialog rules it sets the tab sequence, the extent of a WS_GROUP run and the buddy an up-down
// picks. Moving a call can change behaviour even when the coordinates stay the same.
struct Builder {
    std::vector<YxDialogItem> items;

    // The class and text pointers are stored as given, so they must outlive the builder; the
    // callers pass string literals. Positions and sizes are narrowed to short. WS_VISIBLE is added
    // here, so callers leave it out.
    void Add(DWORD style, const char *cls, int id, const char *text, int x, int y, int cx, int cy) {
        YxDialogItem it{};
        it.style = style | WS_VISIBLE;
        it.x = static_cast<short>(x);
        it.y = static_cast<short>(y);
        it.cx = static_cast<short>(cx);
        it.cy = static_cast<short>(cy);
        it.nId = id;
        it.pszClass = cls;
        it.pszText = text;
        items.push_back(it);
    }
    void Push(int id, int x, int y, int cx = 40, int cy = 14, const char *text = nullptr) {
        Add(BS_PUSHBUTTON | WS_TABSTOP, "BUTTON", id, text, x, y, cx, cy);
    }
    // Takes 104 units of width: two buttons of 50 with a gap of 4. WS_GROUP on OK also ends a
    // radio group that was added before it.
    void OkCancel(int x, int y) {
        Add(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "BUTTON", IDOK, "OK", x, y, 50, 14);
        Push(IDCANCEL, x + 54, y, 50, 14, "Cancel");
    }
    void Group(int id, int x, int y, int cx, int cy) { Add(BS_GROUPBOX, "BUTTON", id, nullptr, x, y, cx, cy); }
    void Check(int id, int x, int y, int cx = 100) {
        Add(BS_AUTOCHECKBOX | WS_TABSTOP, "BUTTON", id, nullptr, x, y, cx, 10);
    }
    // Pass first = true for the opening button only and add the rest right after it. WS_GROUP
    // marks where the set starts, and automatic radio buttons clear each other only within one
    // set.
    void Radio(int id, int x, int y, bool first, int cx = 110) {
        Add(BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0u), "BUTTON", id, nullptr, x, y, cx, 10);
    }
    void Edit(int id, int x, int y, int cx = 56, DWORD extra = 0) {
        Add(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | extra, "EDIT", id, nullptr, x, y, cx, 12);
    }
    void Static(int id, int x, int y, int cx, const char *text = nullptr) {
        Add(SS_LEFT, "STATIC", id, text, x, y, cx, 9);
    }
    // The height of 80 covers the dropped list, not just the closed field, so it may reach over
    // the items below it in the layout.
    void Combo(int id, int x, int y, int cx) {
        Add(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, "COMBOBOX", id, nullptr, x, y, cx, 80);
    }
    // Unlike Static, the height is the caller's, for a blank rectangle rather than a line of text.
    void Area(int id, int x, int y, int cx, int cy) { Add(SS_LEFT, "STATIC", id, nullptr, x, y, cx, cy); }
    // "X", "Y", "Z" and three fields below each other
    void Xyz(int idX, int x, int y) {
        const char *axes[] = {"X", "Y", "Z"};
        for (int i = 0; i < 3; ++i) {
            Static(kNoId, x, y + 2 + i * 15, 10, axes[i]);
            Edit(idX + i, x + 12, y + i * 15, 70);
        }
    }
    // a group holding a point
    void PointGroup(int idGroup, int idX, int x, int y) {
        Group(idGroup, x, y, 96, 58);
        Xyz(idX, x + 6, y + 11);
    }
    // a group holding one field
    void FieldGroup(int idGroup, int idField, int x, int y, int cx = 96) {
        Group(idGroup, x, y, cx, 28);
        Edit(idField, x + 6, y + 11, cx - 12);
    }
};

// DS_SETFONT is in all three styles because the point size and face name set in Register only
// count with it.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kResizable = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT;
// A child without caption or buttons of its own. DS_CONTROL lets the Tab key move between the
// page's controls and those of the dialog around it.
constexpr DWORD kPage = WS_CHILD | DS_CONTROL | DS_SETFONT;

// Call it after the last item has been added: the count and the array pointer are taken here, and
// a later Add could move the array. The pointer leads into the builder, which lives only until the
// calling function ends. The number travels in a pointer's low word, so it must stay below 65536.
void Register(HINSTANCE m, int number, DWORD style, int cx, int cy, const Builder &b) {
    YxDialogTemplate t{};
    t.style = style;
    t.cx = static_cast<short>(cx);
    t.cy = static_cast<short>(cy);
    t.wPointSize = 8;
    t.wWeight = FW_NORMAL;
    t.pszFaceName = "Helv";
    t.nItems = static_cast<int>(b.items.size());
    t.pItems = b.items.data();
    YxRegisterDialogTemplate(m, MAKEINTRESOURCEA(number), &t);
}

void PreviewCheck(Builder &b, int id, int x, int y) { b.Check(id, x, y, 60); }

void Transform(HINSTANCE m) {
    Builder b;
    b.Area(28012, 7, 7, 140, 110);
    const int ids[3][3] = {{28001, 28002, 28003}, {28004, 28005, 28006}, {28007, 28008, 28009}};
    for (int r = 0; r < 3; ++r) {
        const int y = 7 + r * 18;
        // Each row is button, field, button. The field is 12 high against 14 for the buttons, so
        // it starts one unit lower to line up.
        b.Push(ids[r][0], 155, y, 44, 14);
        b.Edit(ids[r][1], 201, y + 1, 60);
        b.Push(ids[r][2], 263, y, 44, 14);
    }
    b.Check(28010, 155, 64, 100);
    b.Push(28011, 155, 80, 50, 14);
    PreviewCheck(b, 28013, 7, 122);
    // 203 is the dialog width 314 less 104 for the two buttons and a margin of 7.
    b.OkCancel(203, 122);
    Register(m, 28000, kResizable, 314, 142, b);
}

void Render(HINSTANCE m) {
    Builder b;
    b.Area(28025, 7, 7, 140, 110);
    b.Group(28016, 155, 7, 130, 44);
    b.Check(28017, 161, 18, 110);
    b.Push(28018, 161, 31, 90, 14);
    b.Group(28019, 155, 55, 130, 62);
    // Ids 28020 to 28023 at y 66, 78, 90 and 102; only the first opens the group.
    for (int i = 0; i < 4; ++i) b.Radio(28020 + i, 161, 66 + i * 12, i == 0, 120);
    PreviewCheck(b, 28024, 7, 122);
    b.OkCancel(181, 122);
    Register(m, 28015, kResizable, 292, 142, b);
}

void ViewMode(HINSTANCE m) {
    Builder b;
    b.Area(28031, 7, 7, 140, 110);
    b.Group(28027, 155, 7, 110, 40);
    b.Radio(28028, 161, 18, true, 90);
    b.Radio(28029, 161, 31, false, 90);
    PreviewCheck(b, 28030, 7, 122);
    b.OkCancel(161, 122);
    Register(m, 28026, kResizable, 272, 142, b);
}

void HitTest(HINSTANCE m) {
    Builder b;
    b.Group(28033, 7, 7, 120, 28);
    b.Edit(28034, 13, 18, 96, ES_NUMBER);
    // UDS_AUTOBUDDY attaches the control to the item before it, so this must directly follow the
    // edit field. UDS_SETBUDDYINT then writes the position into that field as a number.
    b.Add(UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, UPDOWN_CLASSA, 28035, nullptr, 109, 18,
          10, 12);
    b.Group(28036, 7, 39, 120, 40);
    b.Check(28037, 13, 50, 108);
    b.Check(28038, 13, 63, 108);
    b.OkCancel(7, 85);
    Register(m, 28032, kDialog, 134, 106, b);
}

const char *const kListView = WC_LISTVIEWA;
// LVS_SHOWSELALWAYS keeps the selected row visible while the focus is on one of the buttons beside
// the list.
constexpr DWORD kListStyle =
    LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP;

void Lists(HINSTANCE m) {
    Builder layers;
    layers.Add(kListStyle, kListView, 28040, nullptr, 7, 7, 200, 120);
    layers.Push(28041, 213, 7, 50, 14);
    layers.Push(28042, 213, 25, 50, 14);
    layers.Push(28043, 213, 43, 50, 14);
    layers.OkCancel(109, 133);
    Register(m, 28039, kDialog, 270, 154, layers);

    Builder groups;
    // Added ahead of the list, so this button comes first in the tab order, whereas in the layers
    // dialog the list does.
    groups.Push(28057, 213, 7, 50, 14);
    groups.Add(kListStyle, kListView, 28058, nullptr, 7, 7, 200, 120);
    groups.Push(28059, 213, 25, 50, 14);
    groups.Push(28060, 213, 43, 50, 14);
    groups.OkCancel(109, 133);
    Register(m, 28056, kDialog, 270, 154, groups);

    Builder layer;
    layer.Group(28051, 7, 7, 170, 28);
    layer.Edit(28052, 13, 18, 158);
    layer.Check(28053, 7, 40, 170);
    layer.Check(28054, 7, 53, 170);
    layer.Check(28055, 7, 66, 170);
    layer.OkCancel(73, 82);
    Register(m, 28050, kDialog, 184, 103, layer);

    Builder group;
    group.Group(28062, 7, 7, 170, 28);
    group.Edit(28063, 13, 18, 158);
    group.OkCancel(73, 41);
    Register(m, 28061, kDialog, 184, 62, group);
}

// Pages carry no OK or Cancel, as they are children of another dialog.
void Attributes(HINSTANCE m) {
    Builder general;
    general.Group(28065, 7, 7, 200, 26);
    general.Check(28066, 13, 18, 180);
    general.Group(28067, 7, 37, 200, 30);
    general.Combo(28068, 13, 49, 188);
    Register(m, 28064, kPage, 214, 150, general);

    Builder pen;
    pen.Group(28070, 7, 7, 200, 30);
    pen.Combo(28071, 13, 19, 188);
    pen.Group(28072, 7, 41, 200, 30);
    pen.Edit(28073, 13, 53, 80, ES_NUMBER);
    pen.Add(UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, UPDOWN_CLASSA, 28074, nullptr, 93, 53,
            10, 12);
    pen.Group(28075, 7, 75, 200, 30);
    pen.Area(28076, 13, 87, 60, 12);
    pen.Push(28077, 79, 86, 20, 14, "...");
    Register(m, 28069, kPage, 214, 150, pen);

    Builder brush;
    brush.Group(28079, 7, 7, 200, 30);
    brush.Combo(28080, 13, 19, 188);
    brush.Group(28081, 7, 41, 200, 30);
    brush.Combo(28082, 13, 53, 188);
    brush.Group(28083, 7, 75, 200, 30);
    brush.Area(28084, 13, 87, 60, 12);
    brush.Push(28085, 79, 86, 20, 14, "...");
    Register(m, 28078, kPage, 214, 150, brush);
}

void Fixed(HINSTANCE m) {
    Builder vertex;
    vertex.PointGroup(28087, 28088, 7, 7);
    Register(m, 28086, kPage, 214, 150, vertex);

    Builder line;
    line.PointGroup(28092, 28093, 7, 7);
    line.PointGroup(28096, 28097, 109, 7);
    Register(m, 28091, kPage, 214, 150, line);

    Builder rect;
    rect.PointGroup(28101, 28102, 7, 7);
    rect.PointGroup(28105, 28106, 109, 7);
    Register(m, 28100, kPage, 214, 150, rect);

    Builder ellipse;
    ellipse.PointGroup(28149, 28150, 7, 7);
    // Laid out by hand since there are only two fields. Xyz would also claim 28156, the number of
    // the circle page.
    ellipse.Group(28153, 109, 7, 96, 58);
    ellipse.Static(kNoId, 115, 20, 10, "X");
    ellipse.Edit(28154, 127, 18, 70);
    ellipse.Static(kNoId, 115, 35, 10, "Y");
    ellipse.Edit(28155, 127, 33, 70);
    Register(m, 28148, kPage, 214, 150, ellipse);

    Builder circle;
    circle.PointGroup(28157, 28158, 7, 7);
    circle.FieldGroup(28161, 28162, 109, 7);
    Register(m, 28156, kPage, 214, 150, circle);

    // arc, pie and chord: centre, radius, and the two angles
    auto angles = [](Builder &b, int group, int sStart, int fStart, int sSweep, int fSweep) {
        b.Group(group, 109, 39, 96, 44);
        b.Static(sStart, 115, 52, 30);
        b.Edit(fStart, 147, 50, 52);
        b.Static(sSweep, 115, 67, 30);
        b.Edit(fSweep, 147, 65, 52);
    };
    Builder arc;
    arc.PointGroup(28164, 28165, 7, 7);
    arc.FieldGroup(28168, 28169, 109, 7);
    angles(arc, 28170, 28172, 28171, 28174, 28173);
    Register(m, 28163, kPage, 214, 150, arc);

    Builder pie;
    pie.PointGroup(28194, 28195, 7, 7);
    pie.FieldGroup(28198, 28199, 109, 7);
    angles(pie, 28200, 28201, 28202, 28203, 28204);
    Register(m, 28193, kPage, 214, 150, pie);

    Builder earc;
    earc.PointGroup(28252, 28253, 7, 7);
    angles(earc, 28256, 28257, 28258, 28259, 28260);
    earc.Group(28261, 7, 69, 96, 44);
    earc.Static(kNoId, 13, 82, 10, "X");
    earc.Edit(28262, 25, 80, 70);
    earc.Static(kNoId, 13, 97, 10, "Y");
    earc.Edit(28263, 25, 95, 70);
    Register(m, 28251, kPage, 214, 150, earc);
}

// point lists: group, fields, navigation, position, New, Delete
struct ListIds {
    int page, group, x, first, label, newId, del;
};
constexpr ListIds kLists[] = {
    {28109, 28110, 28111, 28114, 28118, 28119, 28120},
    {28121, 28122, 28123, 28126, 28130, 28131, 28132},
    {28133, 28134, 28135, 28138, 28144, 28142, 28143},
    {28205, 28206, 28207, 28210, 28214, 28215, 28216},
};

void PointLists(HINSTANCE m) {
    for (const ListIds &l : kLists) {
        Builder b;
        b.Group(l.group, 7, 7, 200, 82);
        b.Xyz(l.x, 13, 18);
        const char *nav[] = {"|<", "<", ">", ">|"};
        // The buttons are 22 apart and take the ids first to first + 3 in the order of nav; for
        // page 28109 that is 28114 for "|<" up to 28117 for ">|".
        for (int i = 0; i < 4; ++i) b.Push(l.first + i, 13 + i * 22, 66, 20, 14, nav[i]);
        b.Add(SS_CENTER, "STATIC", l.label, nullptr, 103, 69, 40, 9);
        b.Push(l.newId, 151, 18, 50, 14);
        b.Push(l.del, 151, 36, 50, 14);
        // Two of the four pages have extra controls below the list group; the others end with
        // Delete.
        if (l.page == 28133) {
            b.Group(28145, 7, 93, 200, 40);
            b.Radio(28146, 13, 104, true);
            b.Radio(28147, 13, 117, false);
        } else if (l.page == 28205) {
            b.Group(28217, 7, 93, 200, 44);
            b.Check(28218, 13, 104, 150);
            b.Combo(28219, 13, 117, 150);
        }
        Register(m, l.page, kPage, 214, 150, b);
    }
}

// The text page (166) and the clone page (178) are taller than the 150 of the other pages, so a
// host must leave room for 178.
void Special(HINSTANCE m) {
    Builder text;
    text.PointGroup(28176, 28177, 7, 7);
    text.Group(28180, 109, 7, 98, 28);
    text.Combo(28182, 115, 18, 86);
    text.Group(28181, 109, 37, 98, 28);
    text.Combo(28183, 115, 48, 86);
    text.Check(28184, 7, 68, 120);
    text.Group(28185, 7, 80, 200, 36);
    // ES_WANTRETURN makes Enter start a new line in the text instead of pressing the default
    // button.
    text.Edit(28186, 13, 91, 188, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN);
    text.Group(28187, 7, 118, 200, 44);
    text.Push(28188, 13, 129, 50, 14);
    // The ids cross over here: caption 28191 belongs to field 28190, and caption 28192 to field
    // 28189.
    text.Static(28191, 69, 131, 50);
    text.Edit(28190, 121, 129, 80);
    text.Static(28192, 69, 146, 50);
    text.Edit(28189, 121, 144, 80);
    Register(m, 28175, kPage, 214, 166, text);

    Builder raster;
    raster.PointGroup(28221, 28222, 7, 7);
    raster.PointGroup(28225, 28226, 109, 7);
    raster.Group(28229, 7, 69, 200, 76);
    raster.Area(28230, 13, 80, 120, 60);
    raster.Push(28231, 139, 80, 20, 14, "...");
    Register(m, 28220, kPage, 214, 150, raster);

    Builder clone;
    clone.PointGroup(28233, 28234, 7, 7);
    clone.PointGroup(28237, 28238, 109, 7);
    clone.PointGroup(28241, 28242, 7, 67);
    clone.Group(28245, 109, 67, 98, 58);
    clone.Check(28246, 115, 78, 88);
    clone.Check(28247, 115, 91, 88);
    clone.Check(28248, 115, 104, 88);
    clone.Group(28249, 7, 127, 200, 46);
    clone.Add(LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, "LISTBOX", 28250, nullptr, 13, 138, 188, 32);
    Register(m, 28232, kPage, 214, 178, clone);
}

} // namespace

// The calls may run in any order, since each template has its own builder and number. The module
// passed here is the one the templates are registered under.
void RegisterTemplates(HINSTANCE hModule) {
    Transform(hModule);
    Render(hModule);
    ViewMode(hModule);
    HitTest(hModule);
    Lists(hModule);
    Attributes(hModule);
    Fixed(hModule);
    PointLists(hModule);
    Special(hModule);
}

} // namespace vecdlg
