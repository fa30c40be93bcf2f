// The global atom table: names (compared without case) counted by their
// users, numbered from 0xC000 up; "#n" names and MAKEINTATOM values below
// 0xC000 are integer atoms that stand for themselves.
#include "../base/guard.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr ATOM kFirst = 0xC000;

struct Entry {
    std::string name; // empty: a free slot
    uint32_t users = 0;
};

// Never destroyed: library destructors delete their atoms after the exit
// handlers have run.
struct Table {
    std::mutex mu;
    std::vector<Entry> atoms; // atom kFirst + i
};
Table &Atoms() {
    static auto *t = new Table;
    return *t;
}

bool SameName(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The integer atom a name stands for ("#123" or MAKEINTATOM(123)), 0 when
// it is a string name; -1 when it is an integer out of range.
int IntegerAtom(LPCSTR name) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(name);
    if (v < 0x10000) return v > 0 && v < kFirst ? static_cast<int>(v) : -1;
    if (name[0] != '#') return 0;
    if (!name[1]) return -1;
    unsigned long n = 0;
    for (const char *p = name + 1; *p; ++p) {
        if (*p < '0' || *p > '9' || n >= kFirst) return -1;
        n = n * 10 + static_cast<unsigned long>(*p - '0');
    }
    return n > 0 && n < kFirst ? static_cast<int>(n) : -1;
}

int Find(const std::vector<Entry> &atoms, LPCSTR name) {
    for (size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i].users && SameName(atoms[i].name, name)) return static_cast<int>(i);
    return -1;
}

} // namespace

YXPLAT_API ATOM GlobalAddAtomA(LPCSTR pszString) try {
    if (!pszString) return 0;
    const int integer = IntegerAtom(pszString);
    if (integer) return integer > 0 ? static_cast<ATOM>(integer) : 0;
    const size_t n = std::strlen(pszString);
    if (n == 0 || n > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Table &t = Atoms();
    std::lock_guard<std::mutex> lock(t.mu);
    int i = Find(t.atoms, pszString);
    if (i < 0) {
        for (size_t k = 0; k < t.atoms.size() && i < 0; ++k)
            if (!t.atoms[k].users) i = static_cast<int>(k);
        if (i < 0) {
            if (t.atoms.size() >= 0x10000u - kFirst) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return 0;
            }
            t.atoms.emplace_back();
            i = static_cast<int>(t.atoms.size() - 1);
        }
        t.atoms[static_cast<size_t>(i)].name = pszString;
    }
    ++t.atoms[static_cast<size_t>(i)].users;
    return static_cast<ATOM>(kFirst + i);
} YXPLAT_CATCH(0)

YXPLAT_API ATOM GlobalFindAtomA(LPCSTR pszString) {
    if (!pszString) return 0;
    const int integer = IntegerAtom(pszString);
    if (integer) return integer > 0 ? static_cast<ATOM>(integer) : 0;
    Table &t = Atoms();
    std::lock_guard<std::mutex> lock(t.mu);
    const int i = Find(t.atoms, pszString);
    return i < 0 ? 0 : static_cast<ATOM>(kFirst + i);
}

YXPLAT_API ATOM GlobalDeleteAtom(ATOM nAtom) {
    if (nAtom < kFirst) return 0; // integer atoms are never stored
    Table &t = Atoms();
    std::lock_guard<std::mutex> lock(t.mu);
    const size_t i = nAtom - kFirst;
    if (i >= t.atoms.size() || !t.atoms[i].users) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nAtom;
    }
    if (--t.atoms[i].users == 0) t.atoms[i].name.clear();
    return 0;
}

YXPLAT_API UINT GlobalGetAtomNameA(ATOM nAtom, LPSTR pszBuffer, int nSize) {
    if (!pszBuffer || nSize <= 0) return 0;
    std::string name;
    if (nAtom > 0 && nAtom < kFirst) {
        name = "#" + std::to_string(nAtom);
    } else {
        Table &t = Atoms();
        std::lock_guard<std::mutex> lock(t.mu);
        const size_t i = static_cast<size_t>(nAtom) - kFirst;
        if (nAtom < kFirst || i >= t.atoms.size() || !t.atoms[i].users) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        name = t.atoms[i].name;
    }
    const size_t n = std::min(name.size(), static_cast<size_t>(nSize - 1));
    std::memcpy(pszBuffer, name.data(), n);
    pszBuffer[n] = '\0';
    return static_cast<UINT>(n);
}
