// A vector kernel that only counts: Y_VecInit and Y_VecFree, and a reader of
// the counts for the test that loads it in place of the real one.
#include <yx/yxplatform.h>

namespace {
int g_inits, g_frees;
}

YX_EXTERN_C YX_EXPORT int Y_VecInit(void *) {
    ++g_inits;
    return 1;
}
YX_EXTERN_C YX_EXPORT int Y_VecFree(void *) {
    ++g_frees;
    return 1;
}
YX_EXTERN_C YX_EXPORT void CountVecCalls(int *pnInits, int *pnFrees) {
    *pnInits = g_inits;
    *pnFrees = g_frees;
}
