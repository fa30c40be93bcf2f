// A virtual member function's slot in its class's table, for the checks of
// the slot order later classes rely on (the Itanium ABI gives a virtual
// member function pointer as 1 + its byte offset in the table, and the
// destructor takes two entries: at 18 in the bitmap classes, at 1 in the
// classes whose destructor is their first virtual member).
#ifndef YX_CLASSLIB_TESTS_SLOTS_H
#define YX_CLASSLIB_TESTS_SLOTS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

template <class M> size_t Slot(M m, size_t destructor = 18) {
    struct {
        uintptr_t ptr;
        ptrdiff_t adj;
    } raw;
    static_assert(sizeof raw == sizeof m);
    memcpy(&raw, &m, sizeof raw);
    const size_t entry = (raw.ptr - 1) / sizeof(void *);
    return entry > destructor ? entry - 1 : entry;
}

template <size_t Destructor, class M> size_t Slot(M m) { return Slot(m, Destructor); }

#endif
