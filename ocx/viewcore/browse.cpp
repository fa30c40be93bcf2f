// The effect and gradient texts, made once.
#include "browse.h"

namespace yxview {
namespace {

// Turns two fixed code lists into display texts and looks single codes up in them. The effect list
// is put together from an included name table on the first call, while the gradient list is
// spelled out here. Both are function-local statics, so later calls return the same vector by
// reference. The lookups scan those vectors and differ on an unknown code: an effect gives an
// empty text, a gradient the first entry.
struct EffectName {
    LONG code;
    const char *name;
};
const EffectName kEffects[] = {
#include "effect_names.inc"
};

} // namespace

const std::vector<CodeText> &EffectTexts() {
    // an object, not a pointer: a server unloaded frees it with itself
    static const std::vector<CodeText> texts = [] {
        std::vector<CodeText> v;
        for (const EffectName &e : kEffects) {
            // Code 5 with the name Blur would give "5 - Blur". The next line widens this char by
            // char, one byte to one UTF-16 unit, so the names in the table have to stay plain
            // ASCII.
            const std::string s = std::to_string(e.code) + " - " + e.name;
            v.push_back({e.code, std::u16string(s.begin(), s.end())});
        }
        return v;
    }();
    return texts;
}

std::u16string EffectText(LONG code) {
    // The scan stops at the first match, so of two entries with the same code the earlier one
    // wins.
    for (const CodeText &e : EffectTexts())
        if (e.code == code) return e.text;
    return std::u16string();
}

const std::vector<CodeText> &GradientTexts() {
    static const std::vector<CodeText> texts = {
    {1000, u"1000 - Line left to right"},
    {1001, u"1001 - Line right to left"},
    {1002, u"1002 - Line top to bottom"},
    {1003, u"1003 - Line bottom to top"},
    {1004, u"1004 - Line left-top to right-bottom"},
    {1005, u"1005 - Line left-bottom to right-top"},
    {1006, u"1006 - Line right-top to left-bottom"},
    {1007, u"1007 - Line right-bottom to left-top"},
    {1008, u"1008 - Line2 left and right to center"},
    {1009, u"1009 - Line2 center to left and right"},
    {1010, u"1010 - Line2 top and bottom to center"},
    {1011, u"1011 - Line2 center to top and bottom"},
    {1012, u"1012 - Line2 left-top and right-bottom to center"},
    {1013, u"1013 - Line2 center to left-top and right-bottom"},
    {1014, u"1014 - Line2 right-top and left-bottom to center"},
    {1015, u"1015 - Line2 center to right-top and left-bottom"},
    {2000, u"2000 - Angle to left-top"},
    {2001, u"2001 - Angle to left-bottom"},
    {2002, u"2002 - Angle to right-top"},
    {2003, u"2003 - Angle to right-bottom"},
    {2004, u"2004 - Angle from left-top"},
    {2005, u"2005 - Angle from left-bottom"},
    {2006, u"2006 - Angle from right-top"},
    {2007, u"2007 - Angle from right-bottom"},
    {3000, u"3000 - Rectangle to center"},
    {3001, u"3001 - Rectangle from center"},
    {4000, u"4000 - Ellipse to center"},
    {4001, u"4001 - Ellipse from center"},
    {5000, u"5000 - Cone from left"},
    {5001, u"5001 - Cone from right"},
    {5002, u"5002 - Cone from top"},
    {5003, u"5003 - Cone from bottom"},
    {5004, u"5004 - Cone from left-top"},
    {5005, u"5005 - Cone from left-bottom"},
    {5006, u"5006 - Cone from right-top"},
    {5007, u"5007 - Cone from right-bottom"},
    };
    return texts;
}

std::u16string GradientText(LONG code) {
    const std::vector<CodeText> &all = GradientTexts();
    for (const CodeText &g : all)
        if (g.code == code) return g.text;
    // front() needs a non-empty list. Code 1016, which has no entry, gives "1000 - Line left to
    // right".
    return all.front().text;
}

} // namespace yxview
