// The embed attributes an instance reads when it is created.
#ifndef YX_BROWSERPLUGIN_ATTRIBUTES_H
#define YX_BROWSERPLUGIN_ATTRIBUTES_H

namespace yxnp {

struct Attributes {
    bool bPwLoad = false;
    bool bAutoFit = false;
    bool bAutoDrag = false;
    bool bScale2Gray = false;
    int nPEffect = 0;
    int nEffect = 0;
    int nGrain = 1;
    int nDelay = 10;
    int nMaxPass = 6;
    int nWandWidth = 3;
};

// The digits at the start of the value as a decimal number, saturating at
// the int range; anything else 0.
int LeadingNumber(const char *psz);
void ReadAttributes(int nCount, char **ppNames, char **ppValues, Attributes *pAttr);

} // namespace yxnp

#endif
