// One loader of the native format on any bytes after its header line; a
// tree that loads is saved in both forms, and the coded one must load again.
// Nothing may read outside the bytes, loop, leak or crash.
#pragma once

#include <yx/yxannotate.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

inline int AnnFuzzOne(const char *header, const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::string bytes(header);
    bytes.append(reinterpret_cast<const char *>(data), size);
    ANNHANDLE root = nullptr;
    if (Y_AnnLoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root, nullptr) != 1) return 0;
    for (uint32_t format : {ANN_FMT_NATIVE, ANN_FMT_ENCODED}) {
        HGLOBAL mem = nullptr;
        uint32_t n = 0;
        if (Y_AnnSaveMemory(root, format, 0, &mem, &n) != 1) std::abort();
        ANNHANDLE again = nullptr;
        const int st = Y_AnnLoadMemory(GlobalLock(mem), n, &again, nullptr);
        // the coded form carries every value exactly, so it always loads back
        if (format == ANN_FMT_ENCODED && st != 1) std::abort();
        if (st == 1) Y_AnnDestroy(again, 0);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
    Y_AnnDestroy(root, 0);
    return 0;
}
