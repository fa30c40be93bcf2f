// Property browsing: the lists a property grid offers for the control's
// coded and boolean properties, and the text it shows for a value.
#include "dialogs.h"

#include "browse.h"

namespace yxcomdlg {

namespace {

struct Entry {
    LONG code;
    const char16_t *text;
};

const Entry kSaveMulti[] = {
    {0, u"0 - Overwrite"},
    {1, u"1 - Append"},
    {2, u"2 - Replace"},
    {3, u"3 - Insert"},
};
const Entry kBackStyle[] = {
    {0, u"0 - Transparent"},
    {1, u"1 - Opaque"},
    {2, u"2 - Translucent"},
    {3, u"3 - Tiled Image"},
    {4, u"4 - Translucent Tiled Image"},
};
const Entry kFillStyle[] = {
    {0, u"0 - Solid"},
    {1, u"1 - Transparent"},
    {2, u"2 - Horizontal Line"},
    {3, u"3 - Vertical Line"},
    {4, u"4 - Upward Diagonal"},
    {5, u"5 - Downward Diagonal"},
    {6, u"6 - Cross"},
    {7, u"7 - Diagonal Cross"},
};
const Entry kBorderStyle[] = {
    {0, u"0 - Transparent"},
    {1, u"1 - Solid"},
    {2, u"2 - Dash"},
    {3, u"3 - Dot"},
    {4, u"4 - Dash Dot"},
    {5, u"5 - Dash Dot Dot"},
};
const Entry kBandStyle[] = {
    {0, u"0 - None"},
    {1, u"1 - Inset"},
    {2, u"2 - Raised"},
};
const Entry kTextAlign[] = {
    {0, u"0 - Left Top"},
    {1, u"1 - Left VCenter"},
    {2, u"2 - Left Bottom"},
    {3, u"3 - HCenter Top"},
    {4, u"4 - HCenter VCenter"},
    {5, u"5 - HCenter Bottom"},
    {6, u"6 - Right Top"},
    {7, u"7 - Right VCenter"},
    {8, u"8 - Right Bottom"},
};
const Entry kTextStyle[] = {
    {0, u"0 - Normal"},
    {1, u"1 - Inset Light"},
    {8, u"8 - Inset Extra Light"},
    {2, u"2 - Inset Heavy"},
    {9, u"9 - Inset Extra Heavy"},
    {3, u"3 - Raised Light"},
    {10, u"10 - Raised Extra Light"},
    {4, u"4 - Raised Heavy"},
    {11, u"11 - Raised Extra Heavy"},
    {5, u"5 - Drop Shadow"},
    {6, u"6 - Block Shadow"},
    {7, u"7 - Outline Block"},
};
const Entry kShape[] = {
    {1000, u"1000 - Square"},
    {1001, u"1001 - Rounded Square"},
    {2000, u"2000 - Rectangle"},
    {2001, u"2001 - Rounded Rectangle"},
    {3000, u"3000 - Parallelogram Left"},
    {3001, u"3001 - Parallelogram Right"},
    {3002, u"3002 - Parallelogram Top"},
    {3003, u"3003 - Parallelogram Bottom"},
    {4000, u"4000 - Trapezoid Left"},
    {4001, u"4001 - Trapezoid Right"},
    {4002, u"4002 - Trapezoid Top"},
    {4003, u"4003 - Trapezoid Bottom"},
    {5000, u"5000 - Equilateral Triangle Left"},
    {5001, u"5001 - Equilateral Triangle Right"},
    {5002, u"5002 - Equilateral Triangle Top"},
    {5003, u"5003 - Equilateral Triangle Bottom"},
    {5004, u"5004 - Isosceles Triangle Left"},
    {5005, u"5005 - Isosceles Triangle Right"},
    {5006, u"5006 - Isosceles Triangle Top"},
    {5007, u"5007 - Isosceles Triangle Bottom"},
    {5008, u"5008 - Right Triangle Left"},
    {5009, u"5009 - Right Triangle Right"},
    {5010, u"5010 - Right Triangle Top"},
    {5011, u"5011 - Right Triangle Bottom"},
    {6000, u"6000 - Octagon"},
    {6001, u"6001 - Diamond"},
    {6002, u"6002 - Pentagon"},
    {6003, u"6003 - Hexagon"},
    {6004, u"6004 - Line"},
    {7000, u"7000 - Circle"},
    {7001, u"7001 - Circle 90"},
    {7002, u"7002 - Circle 90"},
    {7003, u"7003 - Circle 90"},
    {7004, u"7004 - Circle 90"},
    {7005, u"7005 - Circle 180"},
    {7006, u"7006 - Circle 180"},
    {7007, u"7007 - Circle 180"},
    {7008, u"7008 - Circle 180"},
    {7009, u"7009 - Circle 270"},
    {7010, u"7010 - Circle 270"},
    {7011, u"7011 - Circle 270"},
    {7012, u"7012 - Circle 270"},
    {8000, u"8000 - Ellipse"},
    {8001, u"8001 - Ellipse 90"},
    {8002, u"8002 - Ellipse 90"},
    {8003, u"8003 - Ellipse 90"},
    {8004, u"8004 - Ellipse 90"},
    {8005, u"8005 - Ellipse 180"},
    {8006, u"8006 - Ellipse 180"},
    {8007, u"8007 - Ellipse 180"},
    {8008, u"8008 - Ellipse 180"},
    {8009, u"8009 - Ellipse 280"},
    {8010, u"8010 - Ellipse 280"},
    {8011, u"8011 - Ellipse 280"},
    {8012, u"8012 - Ellipse 280"},
    {9000, u"9000 - 4-Point Star"},
    {9001, u"9001 - 5-Point Star"},
    {9002, u"9002 - 8-Point Star"},
    {9003, u"9003 - 16-Point Star"},
    {9004, u"9004 - 24-Point Star"},
    {9005, u"9005 - 32-Point Star"},
    {10000, u"10000 - Small Cross"},
    {10001, u"10001 - Medium Cross"},
    {10002, u"10002 - Large Cross"},
    {11000, u"11000 - Arrow Left"},
    {11001, u"11001 - Arrow Right"},
    {11002, u"11002 - Arrow Top"},
    {11003, u"11003 - Arrow Bottom"},
    {11004, u"11004 - Arrow 2way Left & Right"},
    {11005, u"11005 - Arrow 2way Top & Bottom"},
    {11006, u"11006 - Arrow 2way Left & Top"},
    {11007, u"11007 - Arrow 2way Left & Bottom"},
    {11008, u"11008 - Arrow 2way Right & Top"},
    {11009, u"11009 - Arrow 2way Right & Bottom"},
    {11010, u"11010 - Arrow 3way Left & Top & Right"},
    {11011, u"11011 - Arrow 3way Top & Right & Bottom"},
    {11012, u"11012 - Arrow 3way Left & Bottom & Right"},
    {11013, u"11013 - Arrow 3way Left & Top & Bottom"},
    {11014, u"11014 - Arrow 4way"},
};
const Entry kPatterns[] = {
    {0, u"0 - Solid"},
    {1, u"1 - Horizontal Line"},
    {2, u"2 - Vertical Line"},
    {3, u"3 - Downward Diagonal"},
    {4, u"4 - Upward Diagonal"},
    {5, u"5 - Cross"},
    {6, u"6 - Diagonal Cross"},
};

// A property's list; fallback: the list's first entry shows for a value no
// entry has (else nothing, or for Effect an empty text).
struct List {
    std::vector<yxview::CodeText> entries;
    enum { None, First, Empty } fallback = None;
};

template <size_t N> std::vector<yxview::CodeText> Texts(const Entry (&e)[N]) {
    std::vector<yxview::CodeText> v;
    for (const Entry &x : e) v.push_back({x.code, x.text});
    return v;
}

bool IsBoolean(DISPID id) {
    for (DISPID b : {7, 26, 27, 62, 63, 75, 107, 110})
        if (b == id) return true;
    return false;
}

// The list of a dispid, null for one without.
const List *ListOf(DISPID id) {
    static const List saveMulti{Texts(kSaveMulti)}, backStyle{Texts(kBackStyle)}, fillStyle{Texts(kFillStyle)},
        borderStyle{Texts(kBorderStyle)}, bandStyle{Texts(kBandStyle)}, textAlign{Texts(kTextAlign)},
        textStyle{Texts(kTextStyle), List::First}, shape{Texts(kShape), List::First},
        gradient{yxview::GradientTexts(), List::First}, effect{yxview::EffectTexts(), List::Empty},
        booleans{{{0, u"False"}, {1, u"True"}}};
    static const List transition = [] {
        List l{Texts(kPatterns), List::First};
        for (const auto &g : yxview::GradientTexts()) l.entries.push_back(g);
        return l;
    }();
    if (IsBoolean(id)) return &booleans;
    switch (id) {
    case 34: return &saveMulti;
    case 86: return &backStyle;
    case 87: return &fillStyle;
    case 89: return &borderStyle;
    case 91:
    case 95: return &bandStyle;
    case 106: return &textAlign;
    case 105: return &textStyle;
    case 85: return &shape;
    case 80: return &gradient;
    case 83: return &transition;
    case 71: return &effect;
    default: return nullptr;
    }
}

} // namespace

HRESULT CYorlRasterDlg::GetDisplayString(DISPID id, BSTR *p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    const List *list = ListOf(id);
    if (!list) return S_FALSE;
    VARIANT v;
    VariantInit(&v);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (FAILED(static_cast<IYorlRasterDlg *>(this)->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr,
                                                           nullptr)) ||
        FAILED(VariantChangeType(&v, &v, 0, VT_I4)))
        return S_FALSE;
    LONG value = v.lVal;
    if (IsBoolean(id)) value = value ? 1 : 0;
    const std::u16string *text = nullptr;
    // Transition's patterns stop at 6; above that it shows the gradients
    for (const auto &e : list->entries)
        if (e.code == value) text = &e.text;
    std::u16string shown;
    if (text)
        shown = *text;
    else if (list->fallback == List::First && !(id == 83 && value <= 6))
        shown = id == 83 ? list->entries[7].text : list->entries.front().text;
    else if (list->fallback != List::Empty)
        return S_FALSE;
    *p = SysAllocStringLen(shown.data(), static_cast<UINT>(shown.size()));
    return *p ? S_OK : E_OUTOFMEMORY;
}

bool CYorlRasterDlg::OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) {
    const List *list = ListOf(id);
    if (!list) return false;
    for (const auto &e : list->entries) out->push_back({e.text, static_cast<DWORD>(e.code)});
    return true;
}

HRESULT CYorlRasterDlg::GetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) {
    if (!out) return E_POINTER;
    if (!ListOf(id)) return S_FALSE;
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = static_cast<LONG>(cookie);
    return S_OK;
}

} // namespace yxcomdlg
