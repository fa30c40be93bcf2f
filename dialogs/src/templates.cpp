// The dialog templates of the library, as data registered under its module.
// Captions and labels here are placeholders: the text table replaces them
// when a dialog opens. Help buttons and preview areas start hidden.
#include "effect.h"
#include "family.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace yxdlg {
namespace {

constexpr DWORD kVis = WS_VISIBLE;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;

YxDialogItem Label(int id, short x, short y, short cx = 60) { return {kVis | SS_LEFT, 0, x, y, cx, 10, id, "STATIC", "", nullptr}; }
YxDialogItem Edit(int id, short x, short y, short cx = 50) {
    return {kTab | WS_BORDER | ES_AUTOHSCROLL, 0, x, y, cx, 12, id, "EDIT", "", nullptr};
}
YxDialogItem HBar(int id, short x, short y, short cx = 134, DWORD vis = kTab) {
    return {vis | SBS_HORZ, 0, x, y, cx, 10, id, "SCROLLBAR", nullptr, nullptr};
}
YxDialogItem Combo(int id, short x, short y, short cx = 90, DWORD vis = kTab) {
    return {vis | CBS_DROPDOWNLIST | WS_VSCROLL, 0, x, y, cx, 80, id, "COMBOBOX", nullptr, nullptr};
}
YxDialogItem Button(int id, short x, short y, DWORD style = 0, short cx = 40) {
    return {kTab | style, 0, x, y, cx, 14, id, "BUTTON", "", nullptr};
}
YxDialogItem Hidden(int id, short x, short y, short cx, short cy, DWORD style, const char *cls) {
    return {style, 0, x, y, cx, cy, id, cls, "", nullptr};
}
// The preview area: an owner-drawn button at the right, hidden.
YxDialogItem Preview(int id, short cy) { return Hidden(id, 150, 6, 104, cy, BS_OWNERDRAW, "BUTTON"); }
// OK, Cancel and the hidden Help button in a row.
void Buttons(std::vector<YxDialogItem> &v, short y, int help) {
    v.push_back(Button(IDOK, 6, y, BS_DEFPUSHBUTTON));
    v.push_back(Button(IDCANCEL, 50, y));
    v.push_back(Hidden(help, 94, y, 40, 14, WS_TABSTOP, "BUTTON"));
}

void Add(HINSTANCE module, int id, short cx, short cy, const std::vector<YxDialogItem> &items) {
    RegisterTemplate(module, id, cx, cy, items, false);
}

void ImageOperationTemplates(HINSTANCE m) {
    {   // gamma
        std::vector<YxDialogItem> v{Label(21705, 6, 8, 40), Edit(21701, 50, 6), HBar(21702, 6, 24)};
        Buttons(v, 88, 21704);
        v.push_back(Preview(21703, 110));
        Add(m, 21700, 260, 122, v);
    }
    {   // noise
        std::vector<YxDialogItem> v{Label(21606, 6, 8, 40), Edit(21601, 50, 6), HBar(21602, 6, 24),
                                    Label(21607, 6, 42, 40), Combo(21603, 50, 40)};
        Buttons(v, 88, 21605);
        v.push_back(Preview(21604, 110));
        Add(m, 21600, 260, 122, v);
    }
    {   // emboss
        std::vector<YxDialogItem> v{Label(21307, 6, 8, 40),
                                    {kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 50, 6, 90, 40, 21302, "LISTBOX", nullptr, nullptr},
                                    Label(21308, 6, 52, 40), Edit(21303, 50, 50), HBar(21304, 6, 66)};
        Buttons(v, 88, 21306);
        v.push_back(Preview(21305, 110));
        Add(m, 21301, 260, 122, v);
    }
    {   // intensity range
        std::vector<YxDialogItem> v{Label(21407, 6, 8, 40), Edit(21401, 50, 6), HBar(21402, 6, 22),
                                    Label(21408, 6, 40, 40), Edit(21403, 50, 38), HBar(21404, 6, 54)};
        Buttons(v, 88, 21406);
        v.push_back(Preview(21405, 110));
        Add(m, 21400, 260, 122, v);
    }
    {   // change (process image)
        std::vector<YxDialogItem> v{Hidden(21806, 6, 8, 40, 10, SS_LEFT, "STATIC"),
                                    Combo(21807, 50, 6, 90, WS_TABSTOP),
                                    Label(21801, 6, 28, 90), Edit(21802, 96, 26, 44), HBar(21803, 6, 44)};
        Buttons(v, 88, 21805);
        v.push_back(Preview(21804, 110));
        Add(m, 21800, 260, 122, v);
    }
    {   // filter
        std::vector<YxDialogItem> v{Label(22001, 6, 8, 60), Combo(22002, 6, 20, 134),
                                    Hidden(22003, 6, 40, 60, 10, SS_LEFT, "STATIC"), Combo(22004, 6, 52, 134, WS_TABSTOP)};
        Buttons(v, 88, 22006);
        v.push_back(Preview(22005, 110));
        Add(m, 22000, 260, 122, v);
    }
    {   // resize
        std::vector<YxDialogItem> v{Button(21501, 6, 6, BS_AUTOCHECKBOX, 90),
                                    Label(21507, 6, 26, 40), Edit(21502, 50, 24), HBar(21503, 6, 40),
                                    Label(21508, 6, 58, 40), Edit(21504, 50, 56), HBar(21505, 6, 72)};
        Buttons(v, 92, 21506);
        Add(m, 21500, 146, 112, v);
    }
    {   // rotate and shear
        std::vector<YxDialogItem> v{Label(21908, 6, 8, 100), Edit(21901, 6, 20), HBar(21902, 6, 36),
                                    Button(21903, 6, 50, BS_AUTOCHECKBOX, 90),
                                    Button(21906, 6, 68, 0, 90), Button(21907, 100, 68, BS_OWNERDRAW, 20),
                                    Hidden(21909, 6, 86, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, "BUTTON"),
                                    Hidden(21910, 50, 86, 44, 10, BS_AUTORADIOBUTTON, "BUTTON"),
                                    Hidden(21911, 96, 86, 44, 10, BS_AUTORADIOBUTTON, "BUTTON")};
        Buttons(v, 104, 21905);
        v.push_back(Preview(21904, 112));
        Add(m, 21900, 260, 124, v);
    }
}

void WindowLevelTemplate(HINSTANCE m) {
    std::vector<YxDialogItem> v{
        Hidden(22418, 6, 4, 90, 152, kVis | BS_GROUPBOX, "BUTTON"),
        Edit(22402, 12, 16, 36),
        Hidden(22412, 50, 16, 8, 12, SBS_VERT, "SCROLLBAR"),
        Edit(22401, 12, 138, 36),
        Hidden(22413, 50, 138, 8, 12, SBS_VERT, "SCROLLBAR"),
        Hidden(22419, 102, 4, 76, 40, kVis | BS_GROUPBOX, "BUTTON"),
        Hidden(22405, 108, 16, 64, 10, kTab | BS_AUTORADIOBUTTON | WS_GROUP, "BUTTON"),
        Hidden(22406, 108, 28, 64, 10, kVis | BS_AUTORADIOBUTTON, "BUTTON"),
        Hidden(22420, 102, 48, 76, 50, kVis | BS_GROUPBOX, "BUTTON"),
        Button(22410, 108, 60, 0, 50),
        Button(22408, 162, 60, BS_OWNERDRAW, 12),
        Button(22409, 108, 78, 0, 50),
        Button(22407, 162, 78, BS_OWNERDRAW, 12),
        Button(IDOK, 102, 106, BS_DEFPUSHBUTTON, 76),
        Button(IDCANCEL, 102, 124, 0, 76),
        Hidden(22404, 102, 142, 76, 14, WS_TABSTOP, "BUTTON"),
        Hidden(22411, 184, 4, 160, 152, BS_OWNERDRAW, "BUTTON"),
    };
    Add(m, 22400, 350, 160, v);
}

void ColorResTemplate(HINSTANCE m) {
    std::vector<YxDialogItem> v{Label(22102, 6, 8, 60), Combo(22103, 70, 6, 80),
                                Hidden(22104, 6, 28, 60, 10, SS_LEFT, "STATIC"), Combo(22105, 70, 26, 80, WS_TABSTOP),
                                Hidden(22108, 6, 28, 60, 10, SS_LEFT, "STATIC"), Combo(22109, 70, 26, 80, WS_TABSTOP),
                                Hidden(22106, 6, 48, 60, 10, SS_LEFT, "STATIC"), Combo(22107, 70, 46, 80, WS_TABSTOP)};
    Buttons(v, 88, 22110);
    v.push_back(Hidden(22101, 160, 6, 104, 110, BS_OWNERDRAW, "BUTTON"));
    Add(m, 22100, 270, 122, v);
}

// Every row hidden: the dialog shows the ones the caller asks for.
void ContourTemplate(HINSTANCE m) {
    std::vector<YxDialogItem> v{
        Hidden(23003, 6, 8, 60, 10, SS_LEFT, "STATIC"),  Combo(23004, 70, 6, 120, WS_TABSTOP),
        Hidden(23005, 6, 28, 60, 10, SS_LEFT, "STATIC"), Hidden(23006, 70, 26, 40, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, "EDIT"),
        Hidden(23007, 6, 46, 60, 10, SS_LEFT, "STATIC"), Hidden(23008, 70, 44, 40, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, "EDIT"),
        Hidden(23009, 6, 64, 60, 10, SS_LEFT, "STATIC"), Hidden(23010, 70, 62, 40, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, "EDIT"),
    };
    Buttons(v, 88, 23001);
    v.push_back(Hidden(23002, 200, 6, 104, 110, BS_OWNERDRAW, "BUTTON"));
    Add(m, 23000, 310, 122, v);
}

// The slider's marker (35 x 9): a gray arrow with a dark edge pointing at
// the groove; the band cursor: a double arrow with a bar between.
void SliderResources(HINSTANCE m) {
    std::vector<BYTE> marker(35 * 9 * 3);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 35; ++x) {
            const int reach = 4 - std::abs(y - 4); // a point at the right end
            BYTE c = 0xC0;
            if (x > 30 + reach) c = 0xC0;
            else if (y == 0 || y == 8 || x == 0 || x == 30 + reach) c = 0x40;
            else if (y == 1 || x == 1) c = 0xFF;
            else c = 0xA0;
            for (int k = 0; k < 3; ++k) marker[(static_cast<size_t>(y) * 35 + x) * 3 + k] = c;
        }
    YxRegisterBitmapResource(m, MAKEINTRESOURCEA(22417), 35, 9, marker.data());
    BYTE andPlane[32 * 4], xorPlane[32 * 4];
    std::fill(std::begin(andPlane), std::end(andPlane), 0xFF);
    std::fill(std::begin(xorPlane), std::end(xorPlane), 0x00);
    auto set = [&](int x, int y) {
        andPlane[y * 4 + x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
        xorPlane[y * 4 + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    };
    for (int y = 4; y <= 27; ++y) set(15, y);           // the shaft
    for (int d = 1; d <= 4; ++d) {                     // the two heads
        for (int x = 15 - d; x <= 15 + d; ++x) set(x, 4 + d), set(x, 27 - d);
    }
    for (int x = 10; x <= 20; ++x) set(x, 15), set(x, 16); // the band
    YxRegisterCursorResource(m, MAKEINTRESOURCEA(22415), 15, 15, 32, 32, andPlane, xorPlane);
}

} // namespace

void RegisterTemplate(HINSTANCE hModule, int nId, short cx, short cy, const std::vector<YxDialogItem> &items,
                      bool bChild) {
    YxDialogTemplate t{};
    t.style = bChild ? (WS_CHILD | DS_CONTROL | DS_SETFONT)
                     : (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    t.cx = cx;
    t.cy = cy;
    t.pszTitle = "";
    t.wPointSize = 8;
    t.pszFaceName = "MS Sans Serif";
    t.nItems = static_cast<int>(items.size());
    t.pItems = items.data();
    YxRegisterDialogTemplate(hModule, MAKEINTRESOURCEA(nId), &t);
}

void RegisterTemplates(HINSTANCE hModule) {
    ImageOperationTemplates(hModule);
    WindowLevelTemplate(hModule);
    ColorResTemplate(hModule);
    ContourTemplate(hModule);
    SliderResources(hModule);
    RegisterFileTemplates(hModule);
    RegisterEffectTemplates(hModule);
    RegisterGradientTemplates(hModule);
    RegisterTextTemplates(hModule);
    RegisterTransitionTemplates(hModule);
    RegisterShapeTemplates(hModule);
}

} // namespace yxdlg
