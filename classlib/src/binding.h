// The bind tables behind YBase::LoadLibraries (generated from cells.txt).
#ifndef YX_CLASSLIB_BINDING_H
#define YX_CLASSLIB_BINDING_H

#include <yx/yxclasslib.h>

#include <cstddef>

namespace yx::classlib {

// One function cell: its address and size, and the export it binds (null
// when the library's ordinal table does not list the function).
struct CellBind {
    void *cell;
    size_t size;
    const char *name;
};

struct LibraryRow {
    unsigned long bit;
    const char *file; // given to LoadLibraryA, found in the class library's folder
    HINSTANCE *handle;
    const CellBind *cells;
    int count;
    int notLoaded; // status of a method whose cell of this library is empty
    bool companion;
};

constexpr size_t kLibraryCount = 21;
// In the order LoadLibraries and UnloadLibraries visit them.
extern const LibraryRow kLibraries[kLibraryCount];

} // namespace yx::classlib

#endif
