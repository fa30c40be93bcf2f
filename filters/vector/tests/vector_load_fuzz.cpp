// Any bytes as a vector file of the plug-in under test, loaded into a
// drawing and as a picture through the file engine: a status, never a
// crash, an overread or a hang. Every vector fuzz target is built from this
// file; each has its own seeds (tests/data/fuzz-NAME of its plug-in).
// Built with YX_FUZZ_WORK_BUDGET, the loads run under that small work budget
// and a drawing a plug-in parsed with success holds no more objects than it
// allows.
#include <yx/yxfile.h>
#include <yx/yxveckernel.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    Y_2DSetViewport(48, 48);
    _VECTORHANDLE h;
    Y_VecInit(&h);
#ifdef YX_FUZZ_WORK_BUDGET
    setenv("YX_MAX_VECTOR_WORK", std::to_string(YX_FUZZ_WORK_BUDGET).c_str(), 1);
    struct_file_information fi{};
    // the plug-ins that parse files into objects (metafiles and dumps are one record an object)
    if (Y_VecLoadMemory(data, &h, static_cast<uint32_t>(size), nullptr, &fi) == YX_OK &&
        (fi.Format == FILE_DXF || fi.Format == FILE_PLT || fi.Format == FILE_CGM || fi.Format == FILE_DRW ||
         fi.Format == FILE_DWG || fi.Format == FILE_DWF || fi.Format == FILE_INTERGRAPH_VECTOR)) {
        int objects = 0;
        Y_VecEnumObjects(
            &h, [](_VECTORHANDLE *, _VECTOROBJECT *, void *user) { return ++*static_cast<int *>(user), 1; }, &objects,
            0);
        if (objects > YX_FUZZ_WORK_BUDGET / 8) std::abort(); // an object weighs 8 vertices
    }
#else
    Y_VecLoadMemory(data, &h, static_cast<uint32_t>(size), nullptr, nullptr);
#endif
    h.bLocked = 0;
    Y_VecFree(&h);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    if (Y_LoadBitmapMemory(data, &bmp, 0, ORDER_BGR, static_cast<uint32_t>(size), nullptr, nullptr) == YX_OK)
        Y_FreeBitmap(&bmp);
    return 0;
}
