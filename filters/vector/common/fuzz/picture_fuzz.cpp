// Picture bytes (metafiles, PostScript, binary EPS) through the engine: the
// header reader, then, for pictures of a modest size, the raster load.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    struct_file_information fi{};
    if (Y_FileInfoMemory(data, &fi, static_cast<uint32_t>(size), 0, nullptr) != YX_OK) return 0;
    if (fi.Width <= 0 || fi.Height <= 0 || static_cast<int64_t>(fi.Width) * fi.Height > (1 << 16)) return 0;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    if (Y_LoadBitmapMemory(data, &bmp, 24, ORDER_BGR, static_cast<uint32_t>(size), nullptr, nullptr) == YX_OK)
        Y_FreeBitmap(&bmp);
    return 0;
}
