// A data set read from any bytes, then every frame of every Pixel Data
// element described and decoded. Nothing may read outside the bytes, loop,
// crash or size a buffer the frame cannot fill.
#include "dicom_classes.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    YDicomFile mem;
    if (!mem.Open(nullptr, DICOM_FILE_MEMORY | DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_OWNER)) return 0;
    if (size && !mem.Write(data, static_cast<uint32_t>(size))) return 0;
    mem.Seek(0, 0);
    YDicomDS ds;
    if (ds.LoadDS(&mem, 0, 0) != DICOM_SUCCESS) return 0;
    const uint32_t frames = ds.GetCountImage(nullptr);
    for (uint32_t k = 0; k < frames && k < 16; ++k) {
        DICOMIMAGE d;
        ds.GetInfoImage(nullptr, &d, k);
        struct_YORL_Bitmap b;
        std::memset(&b, 0, sizeof b);
        ds.GetImage(nullptr, &b, k, 0, 0, nullptr, nullptr);
        if (b.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&b);
    }
    ds.ConformanceDS(nullptr, nullptr);
    return 0;
}
