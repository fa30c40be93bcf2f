// Test hooks of the vector kernel; not part of its public header.
#ifndef YX_VECKERNEL_TESTING_H
#define YX_VECKERNEL_TESTING_H

#include <yx/yxveckernel.h>

#ifdef __cplusplus
extern "C" {
#endif
/* How often the GDI engine's paint rendered the drawing (not copied it). */
YX_API int YxVecTestRenderCount(void);
#ifdef __cplusplus
}
#endif

#endif
