// What the vector family's sources share: statuses, the kernel call with its
// not-loaded status, and the file-name rules of the drawing and its file.
#ifndef YX_CLASSLIB_VECTOR_INTERNAL_H
#define YX_CLASSLIB_VECTOR_INTERNAL_H

#include "bitmap_internal.h"

#include <yx/classlib/vector.h>

namespace yx::classlib {

constexpr int kVecKernelNotLoaded = -1063;
constexpr int kVectorNotLoaded = -1064;
constexpr int kVectorNotAllocated = -1065;
constexpr int kVectorNotAssociated = -1069;
constexpr int kInvalidLayer = -1070;
constexpr int kInvalidObject = -1071;
constexpr int kInvalidObjectType = -1072;
constexpr int kInvalidDescriptor = -1073;
constexpr int kVectorLocked = -1074;
constexpr int kInvalidGroup = -1083;

// A vector kernel call, or -1063 when its cell is empty.
template <class Fn, class... Args> int VecCall(Fn *pfn, Args... args) {
    return CallCell(pfn, kVecKernelNotLoaded, args...);
}

// A drawing object's member for a vector companion kind (10-14); null for
// another owner.
YBase **VectorMember(YBase *pOwner, int nKind);

// The drawing takes a record of the caller's making over (its content moves;
// the record is left for the caller to free).
int HandOverDrawing(YVectorBase *pVector, _VECTORHANDLE *pTemporary);

// 1 while the drawing object is registered.
inline bool IsLiveVector(const YVectorBase *pVector) { return pVector && IsLiveBitmap(pVector) != 0; }

// The name cut to 260 characters into a 261-character field; false (and
// nothing changed) for a null or empty name.
bool StoreFileName(char (&field)[261], const char *pszName);

// A non-empty name into the caller's buffer of *puSize characters: a
// buffer shorter than the name and its zero gets nothing (the size needed is
// stored, -1002 recorded). The result is what was written (length + 1) or 0.
unsigned int CopyFileNameOut(const char *pszName, char *pszBuffer, unsigned int *puSize);

} // namespace yx::classlib

#endif
