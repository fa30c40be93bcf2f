// The Wang block reader on any records after the block header; a tree that
// loads is written in both Wang forms, and the engine's own form must load
// back. Nothing may read outside the bytes, open a file, leak or crash.
#include <yx/yxannotate.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::string bytes("\0\0\0\0\1\0\0\0", 8);
    bytes.append(reinterpret_cast<const char *>(data), size);
    ANNHANDLE root = nullptr;
    if (Y_AnnLoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root, nullptr) != 1 || !root) return 0;
    for (uint32_t format : {ANN_FMT_TIFFTAG, ANN_FMT_WANGTAG}) {
        HGLOBAL mem = nullptr;
        uint32_t n = 0;
        const int st = Y_AnnSaveMemory(root, format, 0, &mem, &n);
        if (st != 1 && st != YX_ERR_NO_MEMORY) std::abort();
        if (!mem) continue;
        ANNHANDLE again = nullptr;
        const int back = Y_AnnLoadMemory(GlobalLock(mem), n, &again, nullptr);
        if (format == ANN_FMT_TIFFTAG && back != 1) std::abort();
        if (again) Y_AnnDestroy(again, 0);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
    Y_AnnDestroy(root, 0);
    return 0;
}
