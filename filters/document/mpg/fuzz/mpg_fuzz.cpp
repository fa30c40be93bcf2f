// Any bytes as an MPEG stream (bare, or a program stream): described, then
// page 3 loaded, through memory. A status or a bitmap, never a crash, an
// overread or a hang.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 8 || size > (1u << 20)) return 0;
    // a sequence header or a pack first, so that the MPG plug-in is the one asked
    std::vector<uint8_t> b(data, data + size);
    b[0] = 0;
    b[1] = 0;
    b[2] = 1;
    if (b[3] != 0xBA) b[3] = 0xB3;
    struct_file_information fi{};
    Y_FileInfoMemory(b.data(), &fi, static_cast<uint32_t>(b.size()), FILEINFO_TOTALPAGES, nullptr);
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    opt.PageNumber = 3;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    if (Y_LoadBitmapMemory(b.data(), &bmp, 0, ORDER_RGB, static_cast<uint32_t>(b.size()), &opt, nullptr) == YX_OK)
        Y_FreeBitmap(&bmp);
    return 0;
}
