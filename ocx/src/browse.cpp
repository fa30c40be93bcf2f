// What property browsers see: predefined strings with their values and the
// display string of the current value.
#include "ocx.h"
#include "browse.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace yxocx {
namespace {

// Gives property browsers the choices of enumerated properties and the text for a current value.
// Fixed choices stand in kTables, where the number that opens a string is also its value; effects
// and gradients come from yxview's lists, and property 91 offers the bound cursor's column names.
// A browser's pick returns as a cookie, which OnGetPredefinedValue turns into a VARIANT: for 91
// the cookie is an index, otherwise the value itself. OnGetDisplayString goes the other way, from
// the stored field through DisplayString to the text.
struct BrowseTable {
    std::initializer_list<DISPID> ids;
    std::initializer_list<const char16_t *> strings;
};

// Properties with the same choices share a row, as 6 and 261 do. Strings are offered in the order
// written, which need not be numeric: for 217, 8 comes between 1 and 2, and 54 jumps from 15 to
// 99. Because ValueOf reads the number from the text, rewording a string is harmless but changing
// its number changes the property value.
const BrowseTable kTables[] = {
    {{6, 261}, {u"0 - Ordered", u"1 - Diffused"}},
    {{8, 260}, {u"0 - Normal", u"1 - Favor Black", u"2 - Scale To Gray"}},
    {{19, 259}, {u"0 - Auto", u"1 - Fixed", u"2 - Auto Netscape", u"3 - Fixed Netscape"}},
    {{54, 263}, {u"0 - Default", u"1 - Arrow", u"2 - Cross", u"3 - I-Beam", u"4 - Icon", u"5 - Size", u"6 - Size NE SW", u"7 - Size N S", u"8 - Size NW SE", u"9 - Size W E", u"10 - Up Arrow", u"11 - Hourglass", u"12 - No Drop", u"13 - Arrow and Hourglass", u"14 - Arrow and Question", u"15 - Size All", u"99 - Custom"}},
    {{56}, {u"0 - User", u"1 - Twip", u"2 - Point", u"3 - Pixel", u"4 - Character", u"5 - Inch", u"6 - Millimeter", u"7 - Centimeter"}},
    {{154}, {u"0 - Normal", u"1 - Stretch", u"2 - Fit Sides", u"3 - Fit", u"4 - Zoom"}},
    {{156}, {u"0 - Default", u"1 - Infinite"}},
    {{165}, {u"1 - Blackness", u"2 - Not Merge Pen", u"3 - Mask Not Pen", u"4 - Not Copy Pen", u"5 - Mask Pen Not", u"6 - Invert", u"7 - Xor Pen", u"8 - Not Mask Pen", u"9 - Mask Pen", u"10 - Not Xor Pen", u"11 - Nop", u"12 - Merge Not Pen", u"13 - Copy Pen", u"14 - Merge Pen Not", u"15 - Merge Pen", u"16 - Whiteness"}},
    {{168}, {u"0 - Solid", u"1 - Dash", u"2 - Dot", u"3 - Dash-Dot", u"4 - Dash-Dot-Dot", u"5 - Transparent", u"6 - Inside Solid"}},
    {{170}, {u"0 - Solid", u"1 - Transparent", u"2 - Horizontal Line", u"3 - Vertical Line", u"4 - Upward Diagonal", u"5 - Downward Diagonal", u"6 - Cross", u"7 - Diagonal Cross"}},
    {{177}, {u"0 - None", u"1 - Gradient", u"2 - Pattern"}},
    {{183}, {u"0 - Solid", u"1 - Transparent", u"2 - Horizontal Line", u"3 - Vertical Line", u"4 - Downward Diagonal", u"5 - Upward Diagonal", u"6 - Cross", u"7 - Diagonal Cross"}},
    {{199, 218}, {u"0 - None", u"1 - Inset", u"2 - Raised"}},
    {{203}, {u"0 - Transparent", u"1 - Opaque", u"2 - Translucent", u"3 - Tiled Image", u"4 - Translucent Tiled Image", u"5 - Gradient", u"6 - Translucent Gradient"}},
    {{217}, {u"0 - Normal", u"1 - Inset Light", u"8 - Inset Extra Light", u"2 - Inset Heavy", u"9 - Inset Extra Heavy", u"3 - Raised Light", u"10 - Raised Extra Light", u"4 - Raised Heavy", u"11 - Raised Extra Heavy", u"5 - Drop Shadow", u"6 - Block Shadow", u"7 - Outline Block"}},
    {{222}, {u"0 - Transparent", u"1 - Solid", u"2 - Dash", u"3 - Dot", u"4 - Dash Dot", u"5 - Dash Dot Dot"}},
    {{225, 229}, {u"0 - Inset", u"1 - Raised"}},
    {{233}, {u"0 - Left TOP", u"1 - Left VCENTER", u"2 - Left BOTTOM", u"3 - HCenter TOP", u"4 - HCenter VCENTER", u"5 - HCenter BOTTOM", u"6 - Right TOP", u"7 - Right VCENTER", u"8 - Right BOTTOM"}},
    {{285, 286}, {u"0 - Normal", u"1 - Resample", u"2 - Bicubic"}},
    {{540}, {u"0 - Normal", u"1 - Invert"}},
    {{-520}, {u"0 - Flat", u"1 - 3D"}},
};

// Older gradient numbers 0..16 and the codes they became.
const SHORT kOldGradients[17] = {1000, 1001, 1002, 1003, 3000, 3001, 1004, 1007, 1006,
                                 1005, 1012, 1013, 1014, 1015, 4000, 4001, 1000};

// Null means that the property has no fixed choices; callers turn that into false.
const BrowseTable *Find(DISPID id) {
    for (const BrowseTable &t : kTables)
        for (DISPID d : t.ids)
            if (d == id) return &t;
    return nullptr;
}

// Reads the number at the start and stops at the first other character: "13 - Copy Pen" gives 1,
// then 1 * 10 + 3 = 13, and ends at the space. A text without leading digits gives 0.
LONG ValueOf(const char16_t *s) {
    LONG v = 0;
    bool neg = *s == u'-';
    // neg advances the pointer by one, past the minus sign, or by nothing.
    for (s += neg; *s >= u'0' && *s <= u'9'; ++s) v = v * 10 + (*s - u'0');
    return neg ? -v : v;
}

using yxview::EffectTexts;

// Older effect numbers 0..113 and the codes they became, where known; 0
// where no current code is recorded for the number.
LONG OldEffect(LONG v) {
    switch (v) {
    case 0: return 1000;
    case 1: return 1001;
    case 2: return 2000;
    case 3: return 2001;
    case 20: return 11000;
    case 113: return 5025;
    default: return 0;
    }
}

// The paint effect (3) and the transition effect (178) draw on the same list of codes.
bool IsEffect(DISPID id) { return id == 3 || id == 178; }

} // namespace

// Cookies carry the property value itself, so OnGetPredefinedValue needs no second lookup in the
// lists.
bool CYorlCtrl::PredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) {
    if (IsEffect(id)) {
        for (const yxview::CodeText &e : EffectTexts()) out->push_back({e.text, static_cast<DWORD>(e.code)});
        return true;
    }
    if (id == 179) {
        for (const yxview::CodeText &g : yxview::GradientTexts()) out->push_back({g.text, static_cast<DWORD>(g.code)});
        return true;
    }
    const BrowseTable *t = Find(id);
    if (!t) return false;
    for (const char16_t *s : t->strings) out->push_back({s, static_cast<DWORD>(ValueOf(s))});
    return true;
}

bool CYorlCtrl::DisplayString(DISPID id, LONG value, std::u16string *out) {
    if (IsEffect(id)) {
        // Values from 0 to 113 are taken as older numbers and translated, so 20 becomes 11000. A
        // larger value such as 2001 is already a current code and passes unchanged.
        if (value >= 0 && value <= 113) value = OldEffect(value);
        *out = yxview::EffectText(value);
        return true;
    }
    if (id == 179) {
        // The range check also guards the array index: 4 becomes 3000 and 16 becomes 1000, while
        // 17 and above are looked up as they are.
        if (value >= 0 && value <= 16) value = kOldGradients[value];
        *out = yxview::GradientText(value);
        return true;
    }
    const BrowseTable *t = Find(id);
    if (!t) return false;
    for (const char16_t *s : t->strings)
        if (ValueOf(s) == value) return *out = s, true;
    // For 217 a value missing from the table shows the first string, "0 - Normal"; other table
    // properties report false instead.
    if (id == 217) return *out = *t->strings.begin(), true;
    return false;
}

bool CYorlCtrl::OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) {
    // Property 91 is handled first because its choices depend on the cursor and appear in no
    // table.
    if (id == 91) return DataFieldNames(out);
    return PredefinedStrings(id, out);
}

bool CYorlCtrl::OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) {
    if (id == 91) return DataFieldName(cookie, out);
    // Accepts the same properties as PredefinedStrings: those in kTables, the two effects and the
    // gradient. The cookie itself is not compared with the list.
    if (!Find(id) && !IsEffect(id) && id != 179) return false;
    VariantInit(out);
    out->vt = VT_I2;
    // The value is delivered as a 16-bit integer, so codes have to fit that range, as 11000 does.
    out->iVal = static_cast<SHORT>(cookie);
    return true;
}

// Each dispid in kTables needs a case here too; without one the browser could list the choices but
// get no text for the current value.
bool CYorlCtrl::OnGetDisplayString(DISPID id, std::u16string *out) {
    LONG v = 0;
    const Persisted &p = st;
    switch (id) {
    case 3: v = p.PaintEffect; break;
    case 178: v = p.TransitionEffect; break;
    case 6: v = p.PaintDither; break;
    case 261: v = p.PanWinPaintDither; break;
    case 8: v = p.BitonalScaling; break;
    case 260: v = p.PanWinBitonalScaling; break;
    case 19: v = p.PaintPalette; break;
    case 259: v = p.PanWinPaintPalette; break;
    case 54: v = p.MousePointer; break;
    case 263: v = p.PanWinPointer; break;
    case 56: v = p.ScaleMode; break;
    case 154: v = p.PaintSizeMode; break;
    case 156: v = p.AutoAnimationLoop; break;
    case 165: v = p.DrawMode; break;
    case 168: v = p.DrawPenStyle; break;
    case 170: v = p.DrawFillStyle; break;
    case 177: v = p.TransitionStyle; break;
    case 179: v = p.GradientStyle; break;
    case 183: v = p.PatternStyle; break;
    case 199: v = p.ShapeInnerBandStyle; break;
    case 218: v = p.ShapeOuterBandStyle; break;
    case 203: v = p.ShapeBackgroundStyle; break;
    case 217: v = p.TextStyle; break;
    case 222: v = p.ShapeBorderStyle; break;
    case 225: v = p.FrameInnerStyle; break;
    case 229: v = p.FrameOuterStyle; break;
    case 233: v = p.TextAlign; break;
    case 285: v = p.PaintScaling; break;
    case 286: v = p.PanWinPaintScaling; break;
    case 540: v = p.MagGlassFlags; break;
    case -520: {
        // Appearance is read through its getter rather than from st. If the call leaves a
        // untouched, the text for 0 is shown.
        SHORT a = 0;
        const_cast<CYorlCtrl *>(this)->GetAppearance(&a);
        v = a;
        break;
    }
    default: return false;
    }
    return DisplayString(id, v, out);
}

// Sends the listed colour properties to the stock colour page. For other dispids it returns false
// and leaves clsid as it was.
bool CYorlCtrl::OnMapPropertyToPage(DISPID id, CLSID *clsid) {
    static const DISPID kColours[] = {141, 166, 169, 171, 180, 181, 184, 185, 191, 198, 201,
                                      202, 210, 211, 220, 221, 224, 227, 228, 231, 232};
    for (DISPID d : kColours)
        if (d == id) return *clsid = CLSID_StockColorPage, true;
    return false;
}

} // namespace yxocx
