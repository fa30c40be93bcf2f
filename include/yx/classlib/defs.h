// Common definitions of the C++ class library.
#ifndef YX_CLASSLIB_DEFS_H
#define YX_CLASSLIB_DEFS_H

#include <yx/yxplatform.h>

// Classes, their static members and the function cells are exported;
// everything else in libyxclasslib.so stays hidden.
#define YXCL_API __attribute__((visibility("default")))

#endif
