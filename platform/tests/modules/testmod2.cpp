/*
 * Exports a single function whose fixed result, 7, identifies this module.
 */
#include <yx/yxplatform.h>

extern "C" YX_EXPORT int YxTestMod2Value(void) { return 7; }
