// Run-time binding of the C libraries into the function cells. Each library
// is counted: a LoadLibraries bit adds a use, an UnloadLibraries bit removes
// one, and the library is unbound and freed when its count reaches zero. The
// count may go below zero (the final release of a library never loaded).
#include "binding.h"

#include <cstring>

using namespace yx::classlib;

HINSTANCE YBase::m_hYxKrnDll = nullptr;
HINSTANCE YBase::m_hYxDisDll = nullptr;
HINSTANCE YBase::m_hYxFilDll = nullptr;
HINSTANCE YBase::m_hYxImgDll = nullptr;
HINSTANCE YBase::m_hYxEfxDll = nullptr;
HINSTANCE YBase::m_hYxDlgDll = nullptr;
HINSTANCE YBase::m_hYxIsiDll = nullptr;
HINSTANCE YBase::m_hYxTwnDll = nullptr;
HINSTANCE YBase::m_hYxScrDll = nullptr;
HINSTANCE YBase::m_hYxAnnDll = nullptr;
HINSTANCE YBase::m_hYxCapDll = nullptr;
HINSTANCE YBase::m_hYxNetDll = nullptr;
HINSTANCE YBase::m_hYxVidDll = nullptr;
HINSTANCE YBase::m_hYxTmbDll = nullptr;
HINSTANCE YBase::m_hYxLstDll = nullptr;
HINSTANCE YBase::m_hYVKrnDll = nullptr;
HINSTANCE YBase::m_hYVDlgDll = nullptr;
HINSTANCE YBase::m_hYxBarDll = nullptr;
HINSTANCE YBase::m_hYxAutDll = nullptr;
HINSTANCE YBase::m_hYxConDll = nullptr;
HINSTANCE YBase::m_hYxTlbDll = nullptr;
HINSTANCE YBase::m_hYDKrnDll = nullptr;
HINSTANCE YBase::m_hYxPntDll = nullptr;
HINSTANCE YBase::m_hYxEmlDll = nullptr;
HINSTANCE YBase::m_hYxPdgDll = nullptr;
HINSTANCE YBase::m_hYxWebDll = nullptr;

namespace {

int g_useCount[kLibraryCount];

struct ExtraHandle {
    unsigned long bit;
    HINSTANCE *handle;
};
const ExtraHandle kNoLoader[] = {
    {0x80000UL, &YBase::m_hYDKrnDll}, {0x400000UL, &YBase::m_hYxPntDll}, {0x800000UL, &YBase::m_hYxEmlDll},
    {0x2000000UL, &YBase::m_hYxPdgDll}, {0x4000000UL, &YBase::m_hYxWebDll},
};

void SetCell(const CellBind &c, FARPROC p) {
    if (c.size == sizeof p) memcpy(c.cell, &p, sizeof p);
}

void Bind(const LibraryRow &lib) {
    for (int i = 0; i < lib.count; ++i) {
        const CellBind &c = lib.cells[i];
        SetCell(c, c.name ? GetProcAddress(*lib.handle, c.name) : nullptr);
    }
}

void Unbind(const LibraryRow &lib) {
    for (int i = 0; i < lib.count; ++i) SetCell(lib.cells[i], nullptr);
}

} // namespace

unsigned long YBase::LoadLibraries(unsigned long ulFlags) {
    for (size_t i = 0; i < kLibraryCount; ++i) {
        const LibraryRow &lib = kLibraries[i];
        if (!(ulFlags & lib.bit)) continue;
        ++g_useCount[i];
        if (*lib.handle) continue;
        HINSTANCE h = LoadLibraryA(lib.file);
        *lib.handle = h;
        if (h) Bind(lib);
    }
    // Every call while the vector kernel is loaded makes and frees one
    // scratch drawing, whatever bits were asked for.
    if (m_hYVKrnDll && _pY_VecInit && _pY_VecFree) {
        _VECTORHANDLE scratch;
        memset(&scratch, 0, sizeof scratch);
        _pY_VecInit(&scratch);
        _pY_VecFree(&scratch);
    }
    return GetLoadedLibraries();
}

void YBase::UnloadLibraries(unsigned long ulFlags) {
    for (size_t i = 0; i < kLibraryCount; ++i) {
        const LibraryRow &lib = kLibraries[i];
        if (!(ulFlags & lib.bit)) continue;
        if (--g_useCount[i] != 0 || !*lib.handle) continue;
        Unbind(lib);
        FreeLibrary(*lib.handle);
        *lib.handle = nullptr;
    }
}

unsigned long YBase::GetLoadedLibraries() {
    unsigned long mask = 0;
    for (const LibraryRow &lib : kLibraries)
        if (*lib.handle) mask |= lib.bit;
    for (const ExtraHandle &e : kNoLoader)
        if (*e.handle) mask |= e.bit;
    return mask;
}
