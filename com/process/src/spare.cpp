// The server's spare backup block.
#include "spare.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <sys/mman.h>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define YX_SPARE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define YX_SPARE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define YX_SPARE_POISON(p, n) ((void)(p), (void)(n))
#define YX_SPARE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace yxproc {
namespace {

constexpr size_t kAlign = 64;
constexpr size_t kHugePage = size_t{2} << 20;

struct Spare {
    std::mutex lock;
    void *block = nullptr;
    size_t size = 0;
    bool lent = false;
    long users = 0;
    // the server unloads
    ~Spare() { std::free(block); }
    // under the lock, with the block not lent
    void Drop() {
        if (block) YX_SPARE_UNPOISON(block, size);
        std::free(block);
        block = nullptr;
        size = 0;
    }
};

Spare &TheSpare() {
    static Spare s;
    return s;
}

size_t Rounded(size_t bytes, size_t to) { return (bytes + to - 1) / to * to; }

// A block of whole large pages where it is that large: the copy then
// crosses a few page-table entries, and a fresh block takes a few faults.
void *Allocate(size_t bytes, size_t *size) {
    const bool huge = bytes >= kHugePage && bytes <= SIZE_MAX - kHugePage;
    *size = Rounded(bytes, huge ? kHugePage : kAlign);
    void *p = std::aligned_alloc(huge ? kHugePage : kAlign, *size);
    if (p && huge) madvise(p, *size, MADV_HUGEPAGE);
    return p;
}

} // namespace

void *TakeSpare(size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - kAlign) return nullptr;
    Spare &s = TheSpare();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (!s.lent) {
            if (s.size < bytes) {
                // replaced, not grown: one block, the largest recently needed
                s.Drop();
                size_t size = 0;
                s.block = Allocate(bytes, &size);
                if (s.block) s.size = size;
            }
            if (s.block) {
                s.lent = true;
                // what lies past the used range stays out of reach
                YX_SPARE_POISON(static_cast<char *>(s.block) + bytes, s.size - bytes);
                return s.block;
            }
        }
    }
    // another operation holds the spare: no waiting for it
    size_t size = 0;
    return Allocate(bytes, &size);
}

void GiveSpare(void *block) {
    if (!block) return;
    Spare &s = TheSpare();
    std::lock_guard<std::mutex> hold(s.lock);
    if (block != s.block) {
        std::free(block);
        return;
    }
    YX_SPARE_UNPOISON(s.block, s.size);
    s.lent = false;
    if (s.users == 0) s.Drop();
}

void SpareUserBegins() {
    Spare &s = TheSpare();
    std::lock_guard<std::mutex> hold(s.lock);
    ++s.users;
}

void SpareUserEnds() {
    Spare &s = TheSpare();
    std::lock_guard<std::mutex> hold(s.lock);
    if (--s.users == 0 && !s.lent) s.Drop();
}

void CopyToSpare(void *dst, const void *src, size_t bytes) {
#if defined(__x86_64__)
    // streaming stores: the copy does not evict the image the operation reads next
    auto *d = static_cast<__m128i *>(dst);
    const auto *p = static_cast<const __m128i *>(src);
    const size_t blocks = bytes / 64;
    for (size_t i = 0; i < blocks; ++i, d += 4, p += 4) {
        const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1), c = _mm_loadu_si128(p + 2),
                      e = _mm_loadu_si128(p + 3);
        _mm_stream_si128(d, a);
        _mm_stream_si128(d + 1, b);
        _mm_stream_si128(d + 2, c);
        _mm_stream_si128(d + 3, e);
    }
    _mm_sfence();
    std::memcpy(d, p, bytes % 64);
#else
    std::memcpy(dst, src, bytes);
#endif
}

} // namespace yxproc
