// The codec's decoder on any bytes: header parse, then every band of the
// image, from memory. The last byte picks the plain or the packed path.
#include "cmp_internal.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace yx::cmp;
    if (size < 2 || size > (1u << 24)) return 0;
    YorlCmpThreadData *t = CmpThread();
    if (!t) return 0;
    t->nChunkSize = 1024 + static_cast<int32_t>(data[size - 1] & 3) * 4096;
    CmpSetMemorySource(*t, data, static_cast<int32_t>(size));
    CmpCodecParams p;
    if (CmpOpenStreamOn(*t, p) != kCmpOk) return 0;
    CmpCodecParams info = p;
    if (CmpParseHeader(*t, info) == kCmpOk && info.nWidth > 0 && info.nHeight > 0 &&
        static_cast<int64_t>(info.nWidth) * info.nHeight <= (int64_t{1} << 22)) {
        CmpCloseStream(*t);
        CmpSetMemorySource(*t, data, static_cast<int32_t>(size));
        if (CmpOpenStreamOn(*t, p) == kCmpOk) {
            t->nVariant = (data[size - 1] & 4) ? CmpDetectCpu() : 0;
            p.nCropRight = p.nCropBottom = 65535;
            if (CmpStartDecode(*t, p) == kCmpOk) {
                const size_t rowBytes = (static_cast<size_t>(t->dec.nBitsPerPixel) * p.nWidth + 31) / 8 & ~size_t{3};
                // tiles narrower than the page: the rows of a whole row of tiles
                const int32_t n = p.nTileWidth < p.nWidth && t->plan.nTileL > t->nMcuH ? t->plan.nTileL : t->nMcuH;
                std::vector<uint8_t> buf(rowBytes * static_cast<size_t>(n + 1) + 64);
                std::vector<uint8_t *> rows(static_cast<size_t>(n > 64 ? n : 64));
                for (int i = 0; i < n; ++i) rows[static_cast<size_t>(i)] = buf.data() + rowBytes * static_cast<size_t>(i);
                int32_t rect[4];
                for (int guard = 0; guard < 1 << 20; ++guard) {
                    if (CmpDecodeNextRows(*t, rows.data(), rect) != kCmpOk || rect[2] < rect[0]) break;
                }
            }
        }
    }
    CmpEndOperation(*t);
    CmpCloseStream(*t);
    return 0;
}
