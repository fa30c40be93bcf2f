// Any bytes through detection and loading by every plug-in present: a status
// or a bitmap, never a crash, an overread or a hang.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    if (Y_LoadBitmapMemory(data, &bmp, 0, ORDER_BGR, static_cast<uint32_t>(size), nullptr, nullptr) == YX_OK)
        Y_FreeBitmap(&bmp);
    return 0;
}
