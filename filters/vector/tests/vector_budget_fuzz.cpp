// Any bytes as a drawing of any vector format, loaded under a small work
// budget: a status, never a crash, an overread or a hang, and a drawing
// loaded with success holds no more objects than the budget allows.
#include <yx/yxfile.h>
#include <yx/yxveckernel.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr int kBudget = 4096; // vertices; an object weighs 8
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    setenv("YX_MAX_VECTOR_WORK", "4096", 1);
    Y_2DSetViewport(48, 48);
    _VECTORHANDLE h;
    Y_VecInit(&h);
    struct_file_information fi{};
    // the plug-ins that parse files into objects (metafiles and dumps are one record an object)
    if (Y_VecLoadMemory(data, &h, static_cast<uint32_t>(size), nullptr, &fi) == YX_OK &&
        (fi.Format == FILE_DXF || fi.Format == FILE_PLT || fi.Format == FILE_CGM || fi.Format == FILE_DRW ||
         fi.Format == FILE_DWG || fi.Format == FILE_DWF || fi.Format == FILE_INTERGRAPH_VECTOR)) {
        int objects = 0;
        Y_VecEnumObjects(
            &h, [](_VECTORHANDLE *, _VECTOROBJECT *, void *user) { return ++*static_cast<int *>(user), 1; }, &objects,
            0);
        if (objects > kBudget / 8) std::abort();
    }
    h.bLocked = 0;
    Y_VecFree(&h);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    if (Y_LoadBitmapMemory(data, &bmp, 0, ORDER_BGR, static_cast<uint32_t>(size), nullptr, nullptr) == YX_OK)
        Y_FreeBitmap(&bmp);
    return 0;
}
