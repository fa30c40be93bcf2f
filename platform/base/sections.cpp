// Page-file sections: zero-filled shared memory (memfd) mapped into views.
//
// An unnamed section has no memfd at first: its first view is private
// anonymous memory (huge pages where the system allows them), which faults
// far more cheaply than shared memory. The memfd is made, with that view's
// bytes moved in place under the same address, as soon as sharing could be
// seen: a second view, or the first view unmapped while the section lives on.
#include "handles.h"

#include <yxplat_testing.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace yx::plat {
namespace {

// Views start at multiples of the allocation granularity, as callers expect.
constexpr uint64_t kGranularity = 65536;

constexpr size_t kHugePage = size_t(2) << 20;

struct Section : KernelObject {
    Section() : KernelObject(KernelKind::Section) {}
    ~Section() override {
        if (fd >= 0) close(fd);
    }
    std::mutex mu;
    int fd = -1; // -1 while the section is still private
    uint64_t size = 0;
    bool writable = true;
    // The one view of a private section, when it has been mapped.
    void *privView = nullptr;
    uint64_t privOffset = 0;
    size_t privLength = 0;
    int privProt = 0;
};

bool MakeFile(Section &sec) {
    if (sec.fd >= 0) return true;
    int fd = memfd_create("yx-section", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(sec.size)) != 0) {
        close(fd);
        return false;
    }
    sec.fd = fd;
    return true;
}

// Gives a private section its memfd; the private view's bytes move into it and
// the shared pages replace the private ones at the same address. On failure
// nothing changes. Called with sec.mu held.
bool MakeShared(Section &sec) {
    if (sec.fd >= 0 && !sec.privView) return true;
    if (!MakeFile(sec)) return false;
    if (!sec.privView) return true;
    void *tmp = mmap(nullptr, sec.privLength, PROT_READ | PROT_WRITE, MAP_SHARED, sec.fd,
                     static_cast<off_t>(sec.privOffset));
    if (tmp == MAP_FAILED) return false;
    std::memcpy(tmp, sec.privView, sec.privLength);
    if ((sec.privProt != (PROT_READ | PROT_WRITE) && mprotect(tmp, sec.privLength, sec.privProt) != 0) ||
        mremap(tmp, sec.privLength, sec.privLength, MREMAP_MAYMOVE | MREMAP_FIXED, sec.privView) == MAP_FAILED) {
        munmap(tmp, sec.privLength);
        return false;
    }
    sec.privView = nullptr;
    return true;
}

struct View {
    size_t length;
    std::shared_ptr<Section> section; // a view keeps its section alive after CloseHandle
};

struct SectionState {
    std::mutex mu;
    std::map<uintptr_t, View> views;
    std::atomic<uint64_t> limit{0};
};
SectionState &State() {
    static auto *s = new SectionState;
    return *s;
}

// Private views of small unnamed sections are kept for the next section of
// the same length instead of being unmapped: bitmaps by the hundred are made
// and freed together, and fresh mappings fault in every page again. A kept
// view is zero-filled when it is handed out.
constexpr size_t kKeepLargest = size_t(4) << 20;
constexpr size_t kKeepTotal = size_t(32) << 20;

struct KeptViews {
    std::mutex mu;
    std::multimap<size_t, void *> byLength;
    size_t total = 0;
};
KeptViews &Kept() {
    static auto *k = new KeptViews;
    return *k;
}

size_t PageRound(size_t n) {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

// A kept read-write view of this length, zero-filled, or null.
void *TakeKept(size_t length) {
    KeptViews &k = Kept();
    void *p = nullptr;
    {
        std::lock_guard<std::mutex> lock(k.mu);
        auto it = k.byLength.find(PageRound(length));
        if (it == k.byLength.end()) return nullptr;
        p = it->second;
        k.total -= it->first;
        k.byLength.erase(it);
    }
    std::memset(p, 0, PageRound(length)); // the whole pages, as a fresh mapping has them
    return p;
}

// Keeps a private read-write view (true) or leaves it to the caller to unmap.
bool Keep(void *p, size_t length) {
    const size_t n = PageRound(length);
    if (n > kKeepLargest) return false;
    KeptViews &k = Kept();
    std::lock_guard<std::mutex> lock(k.mu);
    if (k.total + n > kKeepTotal) return false;
    k.byLength.emplace(n, p);
    k.total += n;
    return true;
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API void YxTestSetSectionLimit(uint64_t nBytes) { State().limit = nBytes; }

YXPLAT_API HANDLE CreateFileMappingA(HANDLE hFile, void *pSecurity, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                     DWORD dwMaximumSizeLow, LPCSTR pszName) {
    uint64_t size = (uint64_t(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    DWORD protect = flProtect & 0xFF;
    if (hFile != INVALID_HANDLE_VALUE || pSecurity || size == 0 ||
        (protect != PAGE_READONLY && protect != PAGE_READWRITE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint64_t limit = State().limit.load();
    bool tooBig = (limit && size > limit) || size > (uint64_t(1) << 46);
    DWORD failure = ERROR_SUCCESS;
    auto make = [&]() -> std::shared_ptr<KernelObject> {
        if (tooBig) {
            failure = ERROR_NOT_ENOUGH_MEMORY;
            return nullptr;
        }
        auto sec = std::make_shared<Section>();
        sec->size = size;
        sec->writable = protect == PAGE_READWRITE;
        // a named section can be opened again elsewhere: shared from the start
        if (pszName && !MakeFile(*sec)) {
            failure = ERROR_NOT_ENOUGH_MEMORY;
            return nullptr;
        }
        return sec;
    };
    bool existed = false, wrongKind = false;
    std::shared_ptr<KernelObject> sec =
        pszName ? OpenOrCreateNamed(pszName, KernelKind::Section, make, &existed, &wrongKind) : make();
    if (!sec) {
        SetLastError(wrongKind ? ERROR_INVALID_HANDLE : failure);
        return nullptr;
    }
    HANDLE h = NewKernelHandle(sec);
    if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

YXPLAT_API LPVOID MapViewOfFile(HANDLE hSection, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                DWORD dwFileOffsetLow, size_t dwNumberOfBytesToMap) {
    std::shared_ptr<Section> sec = GetKernelObject<Section>(hSection, KernelKind::Section);
    if (!sec) return nullptr;
    bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
    if (write && !sec->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!(dwDesiredAccess & (FILE_MAP_WRITE | FILE_MAP_READ))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint64_t offset = (uint64_t(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    if (offset % kGranularity != 0 || offset >= sec->size ||
        dwNumberOfBytesToMap > sec->size - offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : static_cast<size_t>(sec->size - offset);
    int prot = PROT_READ | (write ? PROT_WRITE : 0);
    void *p = MAP_FAILED;
    {
        std::lock_guard<std::mutex> lock(sec->mu);
        if (sec->fd < 0 && !sec->privView) {
            p = prot == (PROT_READ | PROT_WRITE) ? TakeKept(length) : nullptr;
            if (!p) p = mmap(nullptr, length, prot, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                if (length >= kHugePage) madvise(p, length, MADV_HUGEPAGE);
                sec->privView = p;
                sec->privOffset = offset;
                sec->privLength = length;
                sec->privProt = prot;
            }
        } else if (MakeShared(*sec)) {
            p = mmap(nullptr, length, prot, MAP_SHARED, sec->fd, static_cast<off_t>(offset));
        }
    }
    if (p == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SectionState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    s.views[reinterpret_cast<uintptr_t>(p)] = View{length, sec};
    LiveCounter(Live::Views)++;
    return p;
}

YXPLAT_API BOOL UnmapViewOfFile(const void *pBaseAddress) {
    SectionState &s = State();
    View view;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        auto it = s.views.find(reinterpret_cast<uintptr_t>(pBaseAddress));
        if (it == s.views.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        view = std::move(it->second);
        s.views.erase(it);
        LiveCounter(Live::Views)--;
    }
    bool kept = false;
    {
        Section &sec = *view.section;
        std::lock_guard<std::mutex> lock(sec.mu);
        if (sec.privView == pBaseAddress) {
            // The bytes must outlive the view only when the section can still
            // be mapped again: some handle or other view holds it.
            if (view.section.use_count() > 1)
                MakeShared(sec);
            else if (sec.privProt == (PROT_READ | PROT_WRITE))
                kept = Keep(const_cast<void *>(pBaseAddress), view.length);
            sec.privView = nullptr;
        }
    }
    if (!kept) munmap(const_cast<void *>(pBaseAddress), view.length);
    return TRUE;
}
