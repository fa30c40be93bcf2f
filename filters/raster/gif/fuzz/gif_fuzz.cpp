// Any bytes as a GIF: the page count, the first and the third page, loaded
// through memory. A status or a bitmap, never a crash, an overread or a hang.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 6 || size > (1u << 20)) return 0;
    // the GIF plug-in is the one asked
    std::vector<uint8_t> b(data, data + size);
    b[0] = 'G';
    b[1] = 'I';
    b[2] = 'F';
    struct_file_information fi{};
    Y_FileInfoMemory(b.data(), &fi, static_cast<uint32_t>(b.size()), FILEINFO_TOTALPAGES, nullptr);
    for (int page : {1, 3}) {
        _LOADFILEOPTION opt;
        Y_GetDefaultLoadFileOption(&opt);
        opt.PageNumber = page;
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        if (Y_LoadBitmapMemory(b.data(), &bmp, 0, ORDER_RGB, static_cast<uint32_t>(b.size()), &opt, nullptr) == YX_OK)
            Y_FreeBitmap(&bmp);
    }
    return 0;
}
