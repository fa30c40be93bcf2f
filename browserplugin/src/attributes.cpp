/*
 * Turns the name and value pairs of an embed tag into fields of Attributes. ReadAttributes looks
 * each name up in two static tables of member pointers, one for flags and one for numbers, and
 * LeadingNumber parses the numbers. Names match without regard to case, unknown names are ignored,
 * and a field whose name is absent keeps its default.
 */
#include "attributes.h"

#include <climits>
#include <strings.h>

namespace yxnp {

int LeadingNumber(const char *psz) {
    if (!psz)
        return 0;
    long long n = 0;
    for (; *psz >= '0' && *psz <= '9'; ++psz) {
        // n is at most INT_MAX before this step, so the product fits a long long and the check
        // after it catches the overflow.
        n = n * 10 + (*psz - '0');
        if (n > INT_MAX)
            return INT_MAX;
    }
    return (int)n;
}

void ReadAttributes(int nCount, char **ppNames, char **ppValues, Attributes *pAttr) {
    if (!ppNames || !ppValues)
        return;
    struct Flag {
        const char *pszName;
        bool Attributes::*pField;
    };
    static const Flag kFlags[] = {{"pwload", &Attributes::bPwLoad},
                                  {"autofit", &Attributes::bAutoFit},
                                  {"autodrag", &Attributes::bAutoDrag},
                                  {"scale2gray", &Attributes::bScale2Gray}};
    struct Number {
        const char *pszName;
        int Attributes::*pField;
    };
    static const Number kNumbers[] = {{"peffect", &Attributes::nPEffect}, {"effect", &Attributes::nEffect},
                                      {"grain", &Attributes::nGrain},     {"delay", &Attributes::nDelay},
                                      {"maxpass", &Attributes::nMaxPass}, {"wandWidth", &Attributes::nWandWidth}};
    for (int i = 0; i < nCount; ++i) {
        const char *pszName = ppNames[i], *pszValue = ppValues[i];
        if (!pszName)
            continue;
        // A flag that is present with another value than "true", or with a null one, becomes
        // false.
        for (const Flag &f : kFlags)
            if (strcasecmp(pszName, f.pszName) == 0)
                pAttr->*f.pField = pszValue && strcasecmp(pszValue, "true") == 0;
        for (const Number &n : kNumbers)
            if (strcasecmp(pszName, n.pszName) == 0)
                pAttr->*n.pField = LeadingNumber(pszValue);
    }
}

} // namespace yxnp
