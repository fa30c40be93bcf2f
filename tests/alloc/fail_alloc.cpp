// The replaced allocation functions and the loop of RunUnderFailures.
#include "fail_alloc.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// per thread: helper threads of a library allocate as they always do
thread_local long t_left = -1;
// Set only by the countdown; an allocation refused by the cap leaves it alone.
thread_local bool t_failed = false;
thread_local std::size_t t_cap = 0, t_largest = 0;

// an allocation above the cap fails as one beyond the memory would
void Capped(std::size_t n) {
    // Noted before the cap is checked, so a refused size counts too. A size equal to the cap still
    // passes.
    if (n > t_largest) t_largest = n;
    if (t_cap && n > t_cap) throw std::bad_alloc();
}

void *Allocate(std::size_t n) {
    // With t_left at 2, two allocations pass (2, 1, 0) and the third throws. The decrement then
    // leaves -1, so just one allocation fails and later ones succeed.
    if (t_left >= 0 && t_left-- == 0) {
        t_failed = true;
        throw std::bad_alloc();
    }
    Capped(n);
    // malloc(0) may return null, so one byte is asked for and null can only mean failure.
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void *AllocateAligned(std::size_t n, std::size_t align) {
    if (t_left >= 0 && t_left-- == 0) {
        t_failed = true;
        throw std::bad_alloc();
    }
    Capped(n);
    void *p = nullptr;
    // posix_memalign refuses alignments below the size of a pointer, so smaller ones are raised to
    // it.
    if (posix_memalign(&p, align < sizeof(void *) ? sizeof(void *) : align, n ? n : 1) == 0) return p;
    throw std::bad_alloc();
}
} // namespace

void *operator new(std::size_t n) { return Allocate(n); }
void *operator new[](std::size_t n) { return Allocate(n); }
void *operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, static_cast<std::size_t>(a)); }
void *operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, static_cast<std::size_t>(a)); }
// Goes through the same countdown, so an injected failure shows up here as a null pointer.
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
// free takes memory from malloc and posix_memalign alike, so every form of delete can use it.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace yx::test {

void FailAllocationAfter(long n) {
    t_left = n;
    // Switching off with -1 keeps the flag, so AllocationFailed can still be asked afterwards.
    if (n >= 0) t_failed = false;
}

// Only the countdown is suspended, and it resumes where it stood; a cap stays in force.
NoFailures::NoFailures() : left_(t_left) { t_left = -1; }
NoFailures::~NoFailures() { t_left = left_; }

void CapAllocations(std::size_t bytes) {
    t_cap = bytes;
    t_largest = 0;
}

std::size_t LargestAllocationAsked() { return t_largest; }

bool AllocationFailed() {
    const bool f = t_failed;
    t_failed = false;
    return f;
}

void RunUnderFailures(const std::vector<AllocFamily> &families) {
    for (const AllocFamily &f : families) {
        SCOPED_TRACE(f.name);
        if (f.reset) f.reset();
        // The status without failures, against which every later run is measured.
        const long plain = f.call();
        bool ranThrough = false;
        long tried = 0;
        // Steps of one up to 200, then 225, 253 and so on.
        for (long n = 0; !ranThrough; n += n < 200 ? 1 : n / 8) {
            if (f.reset) f.reset();
            FailAllocationAfter(n);
            long st = 0;
            bool escaped = false;
            try {
                st = f.call();
            } catch (...) {
                escaped = true;
            }
            // Switched off before the checks, since building their messages allocates as well.
            FailAllocationAfter(-1);
            ASSERT_FALSE(escaped) << "an exception left the call at allocation " << n;
            // The countdown was not used up: the call makes no more than n allocations, so larger
            // n would change nothing.
            if (!AllocationFailed()) {
                ranThrough = true;
                tried = n;
                EXPECT_EQ(st, plain) << "with no allocation failing";
            } else if (st != plain) {
                EXPECT_TRUE(f.allowed ? f.allowed(st) : st == -1) << st << " at allocation " << n;
            }
        }
        if (f.reset) f.reset();
        EXPECT_EQ(f.call(), plain) << "after the failures";
        if (getenv("YX_ALLOC_TRACE")) fprintf(stderr, "%s: %ld allocations tried\n", f.name.c_str(), tried);
    }
}

} // namespace yx::test
