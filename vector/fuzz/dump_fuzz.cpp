// Any bytes as a drawing dump and as a bitmap dump, read from memory through
// the redirected I/O: a status, never a crash; a failed load leaves an empty
// drawing, a loaded one paints, dumps again and frees.
#include <yx/yxveckernel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The cursor `at` stays within 0..n because Read clamps and Seek refuses, so `n - at` cannot wrap.
struct Mem {
    const uint8_t *p = nullptr;
    size_t n = 0, at = 0;
    std::vector<uint8_t> out;
};

YFILE Open(const char *, int, int, void *) { return 1; }
int Read(YFILE, void *b, uint32_t c, void *u) {
    auto *m = static_cast<Mem *>(u);
    // A short count marks the end: with n = 10 and at = 8, a request for 4 bytes returns 2, and
    // the next returns 0.
    const size_t k = std::min<size_t>(c, m->n - m->at);
    std::memcpy(b, m->p + m->at, k);
    m->at += k;
    return static_cast<int>(k);
}
int Write(YFILE, const void *b, uint32_t c, void *u) {
    auto *m = static_cast<Mem *>(u);
    // Appends wherever the cursor stands and leaves `at` alone, so saving does not disturb the
    // input.
    m->out.insert(m->out.end(), static_cast<const uint8_t *>(b), static_cast<const uint8_t *>(b) + c);
    return static_cast<int>(c);
}
int32_t Seek(YFILE, int32_t off, int origin, void *u) {
    auto *m = static_cast<Mem *>(u);
    // Summed in 64 bits so that `off` cannot overflow: n = 100, origin 2 and off = -4 give 96.
    const int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(m->at) : static_cast<int64_t>(m->n);
    const int64_t to = base + off;
    if (to < 0 || to > static_cast<int64_t>(m->n)) return -1;
    m->at = static_cast<size_t>(to);
    return static_cast<int32_t>(to);
}
int Close(YFILE, void *) { return 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    Mem m;
    m.p = data;
    m.n = size;
    Y_RedirectIO(Open, Read, Write, Seek, Close, &m);
    _VECTORHANDLE h;
    Y_VecInit(&h);
    const int s = Y_VecDumpLoadVector(1, &h);
    if (s != YX_OK && s != YX_ERR_FORMAT && s != YX_ERR_READ && s != YX_ERR_PARAMETER && s != YX_ERR_NO_MEMORY) {
        std::fprintf(stderr, "unexpected status %d\n", s);
        std::abort();
    }
    // YX_ERR_READ is the one accepted failure after which emptiness is not demanded.
    if (s != YX_OK && s != YX_ERR_READ && Y_VecIsEmpty(&h) != 1) {
        std::fprintf(stderr, "a refused dump left objects behind\n");
        std::abort();
    }
    if (s == YX_OK) {
        struct_YORL_Bitmap b;
        Y_InitBitmap(&b, 24, 24, 24);
        if (Y_AllocateBitmap(&b, ALLOC_NOTILES) == YX_OK) {
            Y_VecRealize(&b, &h, 1);
            Y_FreeBitmap(&b);
        }
        Y_VecDumpSaveVector(1, &h);
    }
    Y_VecFree(&h);
    // Rewinds so the raster loader reads the same bytes from the start.
    m.at = 0;
    struct_YORL_Bitmap r{};
    if (Y_VecDumpLoadRaster(1, &r) == YX_OK) {
        Y_VecDumpSaveRaster(1, &r);
        Y_FreeBitmap(&r);
    }
    // `m` is a local, so the redirection has to end before it goes out of scope.
    Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return 0;
}
