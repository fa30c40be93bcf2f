// What the class library's sources share about YBase.
#ifndef YX_CLASSLIB_BASE_INTERNAL_H
#define YX_CLASSLIB_BASE_INTERNAL_H

#include <yx/yxclasslib.h>

#include <mutex>

namespace yx::classlib {

// Guards the error list, its counters and the instance count.
std::mutex &ErrorListMutex();

// The class library's own module: the instance of its resources.
HINSTANCE ClassLibraryInstance();

} // namespace yx::classlib

#endif
