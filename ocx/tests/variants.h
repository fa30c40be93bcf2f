// Arguments of the control's members as a script passes them.
#pragma once

#include <yx/yxcom.h>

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
inline VARIANT Bool(bool v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BOOL;
    r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}
