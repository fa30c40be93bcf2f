// A module for the module tests: it loads its sibling by bare name, which
// must be found in this module's own folder.
#include <yx/yxplatform.h>

extern "C" YX_EXPORT int YxTestModAnswer(void) { return 42; }
// Not a tail call: the return address must lie in this module.
extern "C" YX_EXPORT HMODULE YxTestModLoadSibling(const char *pszName) {
    HMODULE volatile h = LoadLibraryA(pszName);
    return h;
}
extern "C" YX_EXPORT HMODULE YxTestModSelf(void) { return YxModuleFromAddress(reinterpret_cast<const void *>(&YxTestModAnswer)); }
