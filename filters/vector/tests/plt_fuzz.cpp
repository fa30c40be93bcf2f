// Any bytes as an HP-GL plot, loaded into a drawing and as a picture through
// the file engine: a status, never a crash, an overread or a hang.
#include <yx/yxfile.h>
#include <yx/yxveckernel.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    Y_2DSetViewport(48, 48);
    _VECTORHANDLE h;
    Y_VecInit(&h);
    Y_VecLoadMemory(data, &h, static_cast<uint32_t>(size), nullptr, nullptr);
    h.bLocked = 0;
    Y_VecFree(&h);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    if (Y_LoadBitmapMemory(data, &bmp, 0, ORDER_BGR, static_cast<uint32_t>(size), nullptr, nullptr) == YX_OK)
        Y_FreeBitmap(&bmp);
    return 0;
}
