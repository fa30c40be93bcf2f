// Hooks for the class library's tests: stand-ins for a companion class or an
// owner class that has not landed yet.
#ifndef YX_CLASSLIB_TESTING_H
#define YX_CLASSLIB_TESTING_H

#include <yx/yxclasslib.h>

namespace yx::classlib {

// Binds a companion to its owner (YFile::SetBitmap and its siblings); one per
// kind, null until the companion's class exists.
using CompanionBinder = void (*)(YBase *pCompanion, YBase *pOwner);
// Deletes a companion through its class's virtual destructor.
using CompanionDeleter = void (*)(YBase *pCompanion);
// The owner's member that keeps a companion of a vector kind; null until the
// vector object's class exists.
using CompanionMember = YBase **(*)(YBase *pOwner);
// An owner's own bitmap object (the bitmap list's, the playback's).
using BitmapMember = YBitmapBase **(*)(YBase *pOwner);

} // namespace yx::classlib

extern "C" {
YXCL_API void YxClassLibTestSetCompanion(int nType, yx::classlib::CompanionBinder pfnBind,
                                         yx::classlib::CompanionDeleter pfnDelete);
YXCL_API void YxClassLibTestSetBitmapMember(int nMember, yx::classlib::BitmapMember pfnMember);
}

#endif
