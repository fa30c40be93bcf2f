// Fax decoder on any bytes: the first four pick the coding, the width and
// the bit order, the rest is coded data. Rows come out as runs, as packed
// rows, and through the width scan of format detection.
#include "fax_internal.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace yx::fax;
    if (size < 4) return 0;
    static const int kFormats[] = {FILE_FAX_G3_1D, FILE_FAX_G3_2D, FILE_FAX_G4, FILE_ICA_IBM_MMR};
    CodingParams p;
    p.format = kFormats[data[0] & 3];
    p.modifiedHuffman = (data[0] & 4) != 0;
    p.lsbFirst = (data[0] & 8) != 0;
    const bool wide = (data[0] & 16) != 0;
    p.width = wide ? 65500u - (data[1] | data[2] << 8) % 64 : 1u + (data[1] | data[2] << 8) % 3000;
    const int rows = 1 + data[3] % 64;
    data += 4;
    size -= 4;

    Decoder runs;
    if (runs.StartMemory(p, data, size) == YX_OK) {
        std::vector<uint8_t> out(RunRowBytes(p.width) * 3);
        for (int left = rows; left > 0;) {
            const int n = runs.DecodeRuns(out.data(), out.size(), left);
            if (n <= 0) break;
            left -= n;
        }
    }
    const size_t stride = (p.width + 7) / 8;
    std::vector<uint8_t> packed(stride * static_cast<size_t>(rows));
    DecodeToPacked(p, data, size, packed.data(), stride, rows);

    DecoderImpl scan;
    DecoderImpl::MemorySource mem{data, size, 0};
    ByteSource src{[](void *u, uint8_t *b, uint32_t n) {
                       auto *m = static_cast<DecoderImpl::MemorySource *>(u);
                       const size_t k = n < m->size - m->pos ? n : m->size - m->pos;
                       for (size_t i = 0; i < k; ++i) b[i] = m->data[m->pos + i];
                       m->pos += k;
                       return static_cast<int>(k);
                   },
                   &mem};
    p.width = 0;
    if (scan.Start(p, src, true) == YX_OK) scan.ScanRows();
    return 0;
}
