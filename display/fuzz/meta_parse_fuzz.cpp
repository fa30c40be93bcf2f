// Metafile bytes through the metafile bitmap parser, then rendered small.
#include <yx/yxdisplay.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size); // the parser may rewrite them
    YorlMetaBitmap m{};
    if (Y_ParseMetaBits(bytes.data(), static_cast<uint32_t>(bytes.size()), &m, 1) != 1) return 0;
    struct_YORL_Bitmap b{};
    if (Y_ConvertFromMetafile(&b, m.hMeta, 40, 30) == 1) Y_FreeBitmap(&b);
    Y_DeleteMetaBitmap(&m);
    return 0;
}
