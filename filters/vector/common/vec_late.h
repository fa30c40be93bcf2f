// The vector plug-ins reach the vector kernel through pointers bound at the
// first call that needs it, not through a link: probing a file (or loading
// a plug-in as a TIFF sibling) maps none of the kernel. Each kernel call
// below is bound once, by name, from the kernel already in the process or
// the one beside the plug-in. Without a kernel a call answers
// YX_ERR_NO_VECTOR_KERNEL (a null or zero where it returns no status).
// Included by vec_frame.h after the kernel's header.
#pragma once

#include <yx/yxfile.h>
#include <yx/yxveckernel.h>

#include <type_traits>

namespace yx::vflt::late {

// The kernel's symbol, or null when the kernel or the symbol is missing.
void *Symbol(const char *name);
// Whether the kernel is there (binding it on the first ask).
bool KernelPresent();

template <class R, class... A> R Missing(A...) {
    if constexpr (std::is_same_v<R, int>) return YX_ERR_NO_VECTOR_KERNEL;
    else if constexpr (!std::is_void_v<R>) return R{};
}

template <class F> struct Fn;
template <class R, class... A> struct Fn<R (*)(A...)> {
    static R (*Get(const char *name))(A...) {
        void *s = Symbol(name);
        return s ? reinterpret_cast<R (*)(A...)>(s) : &Missing<R, A...>;
    }
};

} // namespace yx::vflt::late

#define YX_VEC_LATE(name) \
    ([] { \
        static const auto fn = ::yx::vflt::late::Fn<decltype(&::name)>::Get(#name); \
        return fn; \
    }())

#define Y_VecAddGroup YX_VEC_LATE(Y_VecAddGroup)
#define Y_VecAddLayer YX_VEC_LATE(Y_VecAddLayer)
#define Y_VecAddObject YX_VEC_LATE(Y_VecAddObject)
#define Y_VecAddObjectToGroup YX_VEC_LATE(Y_VecAddObjectToGroup)
#define Y_VecCalculateTextParallelogram YX_VEC_LATE(Y_VecCalculateTextParallelogram)
#define Y_VecCopy YX_VEC_LATE(Y_VecCopy)
#define Y_VecCopyGroup YX_VEC_LATE(Y_VecCopyGroup)
#define Y_VecCreatePolyPoint YX_VEC_LATE(Y_VecCreatePolyPoint)
#define Y_VecDumpLoadRaster YX_VEC_LATE(Y_VecDumpLoadRaster)
#define Y_VecDumpLoadVector YX_VEC_LATE(Y_VecDumpLoadVector)
#define Y_VecDumpSaveRaster YX_VEC_LATE(Y_VecDumpSaveRaster)
#define Y_VecDumpSaveVector YX_VEC_LATE(Y_VecDumpSaveVector)
#define Y_VecEmpty YX_VEC_LATE(Y_VecEmpty)
#define Y_VecEnumLayers YX_VEC_LATE(Y_VecEnumLayers)
#define Y_VecEnumObjects YX_VEC_LATE(Y_VecEnumObjects)
#define Y_VecEnumObjectsInGroup YX_VEC_LATE(Y_VecEnumObjectsInGroup)
#define Y_VecEnumObjectsInLayer YX_VEC_LATE(Y_VecEnumObjectsInLayer)
#define Y_VecEnumObjectsRaw YX_VEC_LATE(Y_VecEnumObjectsRaw)
#define Y_VecExplodeObject YX_VEC_LATE(Y_VecExplodeObject)
#define Y_VecFree YX_VEC_LATE(Y_VecFree)
#define Y_VecFreeGroup YX_VEC_LATE(Y_VecFreeGroup)
#define Y_VecFreeLayer YX_VEC_LATE(Y_VecFreeLayer)
#define Y_VecFreeObject YX_VEC_LATE(Y_VecFreeObject)
#define Y_VecFreePolyPoint YX_VEC_LATE(Y_VecFreePolyPoint)
#define Y_VecGetActiveLayer YX_VEC_LATE(Y_VecGetActiveLayer)
#define Y_VecGetBackgroundColor YX_VEC_LATE(Y_VecGetBackgroundColor)
#define Y_VecGetGroup YX_VEC_LATE(Y_VecGetGroup)
#define Y_VecGetGroupByIndex YX_VEC_LATE(Y_VecGetGroupByIndex)
#define Y_VecGetGroupCount YX_VEC_LATE(Y_VecGetGroupCount)
#define Y_VecGetLayer YX_VEC_LATE(Y_VecGetLayer)
#define Y_VecGetLayerByIndex YX_VEC_LATE(Y_VecGetLayerByIndex)
#define Y_VecGetLayerCount YX_VEC_LATE(Y_VecGetLayerCount)
#define Y_VecGetObject YX_VEC_LATE(Y_VecGetObject)
#define Y_VecGetObjectAttributes YX_VEC_LATE(Y_VecGetObjectAttributes)
#define Y_VecGetObjectParallelogram YX_VEC_LATE(Y_VecGetObjectParallelogram)
#define Y_VecGetPalette YX_VEC_LATE(Y_VecGetPalette)
#define Y_VecGetParallelogram YX_VEC_LATE(Y_VecGetParallelogram)
#define Y_VecGetRotation YX_VEC_LATE(Y_VecGetRotation)
#define Y_VecGetSize YX_VEC_LATE(Y_VecGetSize)
#define Y_VecInit YX_VEC_LATE(Y_VecInit)
#define Y_VecInitObject YX_VEC_LATE(Y_VecInitObject)
#define Y_VecObjectGetPolyPoint YX_VEC_LATE(Y_VecObjectGetPolyPoint)
#define Y_VecPointFindAngle YX_VEC_LATE(Y_VecPointFindAngle)
#define Y_VecRenderDC YX_VEC_LATE(Y_VecRenderDC)
#define Y_VecSetActiveLayer YX_VEC_LATE(Y_VecSetActiveLayer)
#define Y_VecSetBackgroundColor YX_VEC_LATE(Y_VecSetBackgroundColor)
#define Y_VecSetCamera YX_VEC_LATE(Y_VecSetCamera)
#define Y_VecSetLayer YX_VEC_LATE(Y_VecSetLayer)
#define Y_VecSetObject YX_VEC_LATE(Y_VecSetObject)
#define Y_VecSetObjectAttributes YX_VEC_LATE(Y_VecSetObjectAttributes)
#define Y_VecSetOrigin YX_VEC_LATE(Y_VecSetOrigin)
#define Y_VecSetPalette YX_VEC_LATE(Y_VecSetPalette)
#define Y_VecSetPan YX_VEC_LATE(Y_VecSetPan)
#define Y_VecSetParallelogram YX_VEC_LATE(Y_VecSetParallelogram)
#define Y_VecSetPolygonMode YX_VEC_LATE(Y_VecSetPolygonMode)
#define Y_VecSetRotation YX_VEC_LATE(Y_VecSetRotation)
#define Y_VecWriterAdd YX_VEC_LATE(Y_VecWriterAdd)
#define Y_VecWriterClose YX_VEC_LATE(Y_VecWriterClose)
#define Y_VecWriterOpen YX_VEC_LATE(Y_VecWriterOpen)
