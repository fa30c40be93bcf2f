// Arguments of the control's members as a script passes them.
#pragma once

#include <yx/yxcom.h>

#include <string>
#include <vector>

inline VARIANT I2(SHORT v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I2;
    r.iVal = v;
    return r;
}
inline VARIANT I4(LONG v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}
inline VARIANT R4(float v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_R4;
    r.fltVal = v;
    return r;
}
inline VARIANT R8(double v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_R8;
    r.dblVal = v;
    return r;
}
inline VARIANT Bool(bool v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BOOL;
    r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}

// Text arguments as BSTRs, freed when the list goes.
struct ScriptStrings {
    ScriptStrings() = default;
    ScriptStrings(const ScriptStrings &) = delete;
    ScriptStrings &operator=(const ScriptStrings &) = delete;
    ~ScriptStrings() {
        for (VARIANT &v : list) VariantClear(&v);
    }
    VARIANT Str(const std::string &s) {
        VARIANT r;
        VariantInit(&r);
        r.vt = VT_BSTR;
        const std::u16string w(s.begin(), s.end());
        r.bstrVal = SysAllocStringLen(w.data(), UINT(w.size()));
        list.push_back(r);
        return r;
    }
    std::vector<VARIANT> list;
};

// A BSTR result's characters below 256 (others as they fall), empty for any other type.
inline std::string BstrText(const VARIANT &v) {
    std::string out;
    if (v.vt == VT_BSTR)
        for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i) out += char(v.bstrVal[i]);
    return out;
}
