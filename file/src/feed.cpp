// Feed loading: the ordinary load runs on a worker thread against a stream
// that grows with every buffer the caller hands over. One turn word passes
// control back and forth, so exactly one of the two threads runs at a time,
// and the caller's row callback runs on the thread of the feed call.
#include "feed.h"
#include "export_guard.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace yx::file {

struct YorlFeedWorker {
    int32_t nState;
    int (*pfnBody)(YorlFeedLoad *);
    YorlFeedLoad *pFeed; // the record of the current handover
    // whose turn it is: the other thread waits for it to come back
    std::atomic<uint32_t> uTurn;
    HANDLE hThread;
    // how long each kind of wait lasted lately (ns), written only by the waiter
    int64_t nRecentWait[4];
    // The processor the worker is bound to (-1: none; the one the caller
    // started it from), and the one the caller last handed over from.
    int nWorkerCpu;
    int nCallerCpu;
};

namespace {

constexpr uint32_t kEndPosition = 0x7FFFFFFF;     // where a seek from the unknown end lands
constexpr uint32_t kEndRelativeFrom = 0x7EFFFFFF; // positions above are relative to the end
constexpr uint32_t kGrowStep = 0x8000;
constexpr uint32_t kMaxStream = kEndRelativeFrom; // longer streams would read as end-relative
constexpr int kFeedReadBlock = 1024;
// A whole decode runs on the worker: plug-ins keep row buffers and tables on it.
constexpr size_t kWorkerStack = 1u << 20;

enum WorkerState : int32_t { kWorkerYielded = 1, kWorkerEnded = 2 };
enum Turn : uint32_t { kCallerTurn = 0, kWorkerTurn = 1 };
// Set in the turn word by a waiter about to sleep: only then does a handover
// need a wake-up call (hundreds a load, most of them to a spinning waiter).
constexpr uint32_t kTurnMask = 1, kSleeper = 2;

bool Holds(uint32_t word, uint32_t mine) { return (word & kTurnMask) == mine; }

YorlFeedWorker *CurrentWorker() { return static_cast<YorlFeedWorker *>(ThreadRecord()->pFeedLoad); }

// The turn word is waited on and woken directly, so that a wait can also end
// at a time of its own.
void FutexWait(std::atomic<uint32_t> *p, uint32_t seen, int64_t nTimeoutNs) {
    timespec ts{};
    if (nTimeoutNs >= 0) {
        ts.tv_sec = static_cast<time_t>(nTimeoutNs / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(nTimeoutNs % 1'000'000'000);
    }
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(p), FUTEX_WAIT_PRIVATE, seen, nTimeoutNs >= 0 ? &ts : nullptr,
            nullptr, 0);
}

// Sleeps while the word still shows `seen` (the other's turn), marked as
// sleeping so that the handover wakes this thread; returns at once when the
// word has changed meanwhile.
void SleepForTurn(std::atomic<uint32_t> *p, uint32_t seen, int64_t nTimeoutNs) {
    if (!(seen & kSleeper) && !p->compare_exchange_strong(seen, seen | kSleeper, std::memory_order_acq_rel))
        return;
    FutexWait(p, seen | kSleeper, nTimeoutNs);
}

// Gives the turn to the other thread, waking it when it sleeps.
void GiveTurn(YorlFeedWorker *w, uint32_t to) {
    if (w->uTurn.exchange(to, std::memory_order_acq_rel) & kSleeper)
        syscall(SYS_futex, reinterpret_cast<uint32_t *>(&w->uTurn), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The kinds of wait, each with its own record of how long it lasted lately.
enum WaitKind : int { kFedWait = 0, kBandWait = 1, kRowWait = 2, kDataWait = 3 };

// Waits expected to be this short are spun out; longer ones sleep.
constexpr int64_t kSpinLimitNs = 50'000;
// A long wait sleeps until this long before its expected end, then spins.
constexpr int64_t kWakeAheadNs = 150'000;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Spins until the turn comes or the time is up, giving the processor away
// now and then: on a busy machine the other side may need this one.
bool SpinForTurn(YorlFeedWorker *w, uint32_t mine, int64_t nUntil) {
    for (int i = 1;; ++i) {
        if (Holds(w->uTurn.load(std::memory_order_acquire), mine)) return true;
        if (i % 16 == 0) {
            if (NowNs() >= nUntil) return false;
            sched_yield();
        } else {
            CpuRelax();
        }
    }
}

bool SharingProcessor(YorlFeedWorker *w) {
    const int worker = __atomic_load_n(&w->nWorkerCpu, __ATOMIC_ACQUIRE);
    return worker >= 0 && worker == __atomic_load_n(&w->nCallerCpu, __ATOMIC_ACQUIRE);
}

// Waits for the turn. A sleep and a wake-up on every band would cost more
// than handing it over, and spinning through a whole band's decoding would
// take a processor from the thread doing the work when the machine is busy.
// So a wait that lately came back quickly (a row callback, data at hand) is
// spun on; a longer one (a band being decoded) sleeps through most of its
// expected length, woken early when the turn comes, and spins through the
// rest so that the handover itself does not wait for a wake-up. With both
// sides on one processor a spin would only keep the other one off it.
void AwaitTurn(YorlFeedWorker *w, uint32_t mine, int kind) {
    if (Holds(w->uTurn.load(std::memory_order_acquire), mine)) {
        w->nRecentWait[kind] -= w->nRecentWait[kind] / 4;
        return;
    }
    const int64_t start = NowNs();
    const int64_t expected = w->nRecentWait[kind];
    bool done = false;
    if (SharingProcessor(w)) {
        // straight to sleep below
    } else if (expected <= kSpinLimitNs) {
        done = SpinForTurn(w, mine, start + kSpinLimitNs);
    } else {
        const int64_t wakeAt = start + expected - kWakeAheadNs;
        for (uint32_t t; !done;) {
            if (Holds(t = w->uTurn.load(std::memory_order_acquire), mine)) done = true;
            else if (const int64_t left = wakeAt - NowNs(); left > 0) SleepForTurn(&w->uTurn, t, left);
            else break;
        }
        if (!done) done = SpinForTurn(w, mine, wakeAt + 2 * kWakeAheadNs);
    }
    for (uint32_t t; !done;) {
        if (Holds(t = w->uTurn.load(std::memory_order_acquire), mine)) done = true;
        else SleepForTurn(&w->uTurn, t, -1);
    }
    const int64_t spent = NowNs() - start;
    w->nRecentWait[kind] += (spent - w->nRecentWait[kind]) / 4;
}

// Worker side: hand control to the caller and wait to be resumed.
void YieldToCaller(YorlFeedWorker *w, int kind) {
    w->nState = kWorkerYielded;
    GiveTurn(w, kCallerTurn);
    AwaitTurn(w, kWorkerTurn, kind);
}

// Exchanges the feed callbacks with the thread's (the write callback stays).
void ExchangeFeedIO(YorlFeedLoad *f) {
    Y_FilterIO(&f->pfnOpen, &f->pfnRead, nullptr, &f->pfnSeek, &f->pfnClose, &f->pIOData);
}

void InstallFeedIO(YorlFeedLoad *f);

int FeedRead(YFILE h, void *pBuffer, uint32_t uCount, void *pUser) {
    auto *f = static_cast<YorlFeedLoad *>(pUser);
    if (h != MEMORY_FILE_HANDLE || !pBuffer) return -1;
    if (uCount == 0) return 0;
    if (uCount > 0x7FFFFFFFu) uCount = 0x7FFFFFFFu;
    uint8_t *out = static_cast<uint8_t *>(pBuffer);
    uint32_t copied = 0;
    while (copied < uCount) {
        while (f->uPosition >= f->uLength) {
            if (f->bEndOfData) {
                if (copied == 0 && f->uPosition > kEndRelativeFrom)
                    f->uPosition = f->uLength + (f->uPosition - kEndPosition);
                if (f->uPosition < f->uLength) break;
                return static_cast<int>(copied);
            }
            // wait for more data with the thread's own I/O back in force
            YorlFeedWorker *w = CurrentWorker();
            ExchangeFeedIO(f);
            f->nState = kFeedWaitingForData;
            YieldToCaller(w, kDataWait);
            f = w->pFeed;
            f->nState = kFeedRunning;
            ExchangeFeedIO(f);
        }
        uint32_t n = f->uLength - f->uPosition;
        if (n > uCount - copied) n = uCount - copied;
        std::memcpy(out + copied, f->pData + f->uPosition, n);
        f->uPosition += n;
        copied += n;
    }
    return static_cast<int>(copied);
}

int32_t FeedSeek(YFILE, int32_t nOffset, int nOrigin, void *pUser) {
    auto *f = static_cast<YorlFeedLoad *>(pUser);
    switch (nOrigin) {
    case 0: f->uPosition = static_cast<uint32_t>(nOffset); break;
    case 1: f->uPosition += static_cast<uint32_t>(nOffset); break;
    case 2: f->uPosition = kEndPosition + static_cast<uint32_t>(nOffset); break;
    default: return -1;
    }
    return static_cast<int32_t>(f->uPosition);
}

int FeedClose(YFILE h, void *) { return h == MEMORY_FILE_HANDLE ? 0 : -1; }

void InstallFeedIO(YorlFeedLoad *f) {
    f->pfnOpen = FeedOpen;
    f->pfnRead = FeedRead;
    f->pfnSeek = FeedSeek;
    f->pfnClose = FeedClose;
    f->pIOData = f;
    ExchangeFeedIO(f);
}

// The load engine's row callback on the worker: the caller's callback runs
// in the handover on the caller's thread; its answer comes back as status.
int RowShim(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows, uint32_t uFlags, int nRow,
            int nRows, void *pUserData) {
    YorlFeedWorker *w = CurrentWorker();
    YorlFeedLoad *f = w->pFeed;
    f->pRowInfo = pInfo;
    f->pRowBitmap = pBitmap;
    f->pRows = pRows;
    f->uRowFlags = uFlags;
    f->nRow = nRow;
    f->nRows = nRows;
    f->pRowUserData = pUserData;
    f->nState = kFeedRowPending;
    YieldToCaller(w, kRowWait);
    f = w->pFeed;
    f->nState = kFeedRunning;
    return f->nStatus;
}

// Binds this thread to the processor the caller started it from: the pages
// the caller freed just before (the last image) wait there for reuse, and
// the new image's first touch of them costs half what fresh ones elsewhere
// do. The caller is free to move on; the two then hand over by spinning.
// Unbound (a processor not allowed, no answer) nothing else changes.
void BindToCaller(YorlFeedWorker *w) {
    const int cpu = __atomic_load_n(&w->nCallerCpu, __ATOMIC_ACQUIRE);
    if (cpu < 0 || cpu >= CPU_SETSIZE) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    __atomic_store_n(&w->nWorkerCpu, sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1, __ATOMIC_RELEASE);
}

DWORD WorkerMain(LPVOID pParam) {
    auto *w = static_cast<YorlFeedWorker *>(pParam);
    BindToCaller(w);
    ThreadRecord()->pFeedLoad = w;
    AwaitTurn(w, kWorkerTurn, kDataWait);
    w->pfnBody(w->pFeed);
    ThreadRecord()->pFeedLoad = nullptr;
    // the caller frees the block only after this thread has ended
    w->nState = kWorkerEnded;
    GiveTurn(w, kCallerTurn);
    return 0;
}

void FreeWorker(YorlFeedWorker *w, HGLOBAL h) {
    if (w->hThread) {
        // its thread-exit work (per-thread records) is over when the wait ends
        WaitForSingleObject(w->hThread, INFINITE);
        CloseHandle(w->hThread);
    }
    w->uTurn.~atomic();
    GlobalUnlock(h);
    GlobalFree(h);
}

// Caller side: run the worker until it waits for data or ends, serving the
// row callbacks it asks for on this thread.
void Handover(YorlFeedLoad *f) {
    for (int kind = kFedWait;; kind = kBandWait) {
        if (!f->hWorker) return;
        auto *w = f->pWorker;
        w->pFeed = f;
        __atomic_store_n(&w->nCallerCpu, sched_getcpu(), __ATOMIC_RELEASE);
        GiveTurn(w, kWorkerTurn);
        AwaitTurn(w, kCallerTurn, kind);
        if (w->nState == kWorkerEnded) {
            FreeWorker(w, f->hWorker);
            f->hWorker = nullptr;
            f->pWorker = nullptr;
        }
        if (f->nState != kFeedRowPending) return;
        f->nStatus = f->pfnCallback(f->pRowInfo, f->pRowBitmap, f->pRows, f->uRowFlags, f->nRow, f->nRows,
                                    f->pRowUserData);
    }
}

int StartWorker(YorlFeedLoad *f, int (*pfnBody)(YorlFeedLoad *)) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(YorlFeedWorker));
    if (!h) return YX_ERR_NO_MEMORY;
    auto *w = static_cast<YorlFeedWorker *>(GlobalLock(h));
    if (!w) {
        GlobalFree(h);
        return YX_ERR_NO_MEMORY;
    }
    w->pfnBody = pfnBody;
    w->pFeed = f;
    new (&w->uTurn) std::atomic<uint32_t>(kCallerTurn);
    w->nWorkerCpu = -1;
    w->nCallerCpu = sched_getcpu();
    w->hThread = CreateThread(nullptr, kWorkerStack, WorkerMain, w, 0, nullptr);
    if (!w->hThread) {
        FreeWorker(w, h);
        return YX_ERR_NO_MEMORY;
    }
    f->hWorker = h;
    f->pWorker = w;
    return YX_OK;
}

// The three bodies, on the worker thread.
int RasterBody(YorlFeedLoad *f) {
    InstallFeedIO(f);
    f->nStatus = YX_OK;
    YorlFileThreadData *t = ThreadRecord();
    t->pfnLoadInfoCallback = f->pfnLoadInfo;
    t->pLoadInfoUserData = f->pLoadInfoUserData;
    LoadRequest req{kDummyName, f->pBitmap, f->nBitsPerPixel, f->nOrder, f->uFlags | FEED_LOAD_FLAG,
                    f->pfnCallback ? RowShim : nullptr, f->pUserData, &f->LoadOptions, &f->FileInfo,
                    kFeedReadBlock, false, 0, 0, 0, 0};
    int status = LoadPages(req);
    if (status == YX_OK && f->pBitmap && (f->pBitmap->uFlags & BITMAP_ALLOCATED)) Y_TrimBitmapHeap(f->pBitmap);
    f = CurrentWorker()->pFeed;
    f->nStatus = status;
    ExchangeFeedIO(f);
    f->nState = kFeedEnded;
    return status;
}

int DocumentBody(YorlFeedLoad *f) {
    InstallFeedIO(f);
    f->nStatus = YX_OK;
    int status = Y_DocLoadFile(kDummyName, f->pDocument, &f->LoadOptions);
    f = CurrentWorker()->pFeed;
    f->nStatus = status;
    ExchangeFeedIO(f);
    f->nState = kFeedEnded;
    return status;
}

int VectorBody(YorlFeedLoad *f) {
    InstallFeedIO(f);
    f->nStatus = YX_OK;
    int status = Y_VecLoadFile(kDummyName, static_cast<_VECTORHANDLE *>(f->pVector), &f->LoadOptions, &f->FileInfo);
    f = CurrentWorker()->pFeed;
    f->nStatus = status;
    ExchangeFeedIO(f);
    f->nState = kFeedEnded;
    return status;
}

} // namespace

YFILE FeedOpen(const char *, int, int, void *pUser) {
    static_cast<YorlFeedLoad *>(pUser)->uPosition = 0;
    return MEMORY_FILE_HANDLE;
}

int StartFeed(YorlFeedLoad *pTemplate, int nKind, HFEEDLOAD *phFeed) {
    if (!phFeed) return YX_ERR_PARAMETER;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(YorlFeedLoad));
    if (!h) return YX_ERR_NO_MEMORY;
    auto *f = static_cast<YorlFeedLoad *>(GlobalLock(h));
    if (!f) {
        GlobalFree(h);
        return YX_ERR_NO_MEMORY;
    }
    *f = *pTemplate;
    f->nKind = nKind;
    int (*body)(YorlFeedLoad *) = nKind == kFeedVector ? VectorBody : nKind == kFeedDocument ? DocumentBody : RasterBody;
    int status = StartWorker(f, body);
    if (status != YX_OK) {
        GlobalUnlock(h);
        GlobalFree(h);
        return status;
    }
    f->nState = kFeedRunning;
    f->nStatus = YX_OK;
    Handover(f);
    status = f->nStatus;
    if (status == YX_OK && f->nState != kFeedEnded) {
        GlobalUnlock(h);
        *phFeed = h;
        return YX_OK;
    }
    // the load ended at once: the handle is not given out
    if (f->hWorker) {
        f->bEndOfData = 1;
        while (f->hWorker) Handover(f);
    }
    std::free(f->pData);
    GlobalUnlock(h);
    GlobalFree(h);
    return status;
}

} // namespace yx::file

using namespace yx::file;

namespace {

YorlFeedLoad *LockFeed(HFEEDLOAD h) { return h ? static_cast<YorlFeedLoad *>(GlobalLock(h)) : nullptr; }

} // namespace

YX_API int Y_StartFeedLoad(struct_YORL_Bitmap *pBitmap, int nBitsPerPixel, int nOrder, uint32_t uFlags,
                           FILEREADCALLBACK pfnCallback, void *pUserData, HFEEDLOAD *phFeed,
                           _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo) try {
    YorlFileThreadData *t = ThreadRecord();
    auto *f = static_cast<YorlFeedLoad *>(std::calloc(1, sizeof(YorlFeedLoad)));
    if (!f) return YX_ERR_NO_MEMORY;
    // the start copies the record; freed however it ends
    const std::unique_ptr<YorlFeedLoad, void (*)(void *)> own(f, std::free);
    f->pBitmap = pBitmap;
    f->nBitsPerPixel = nBitsPerPixel;
    f->nOrder = nOrder;
    f->uFlags = uFlags;
    f->pfnCallback = pfnCallback;
    f->pUserData = pUserData;
    f->LoadOptions = pLoadOptions ? *pLoadOptions : DefaultLoadOptions();
    if (pFileInfo) f->FileInfo = *pFileInfo;
    f->pfnLoadInfo = t->pfnLoadInfoCallback;
    f->pLoadInfoUserData = t->pLoadInfoUserData;
    const int status = StartFeed(f, kFeedRaster, phFeed);
    return status;
} YX_CATCH(-1)

YX_API int Y_DocStartFeedLoad(void *pDocument, HFEEDLOAD *phFeed, _LOADFILEOPTION *pLoadOptions) try {
    ThreadRecord();
    auto *f = static_cast<YorlFeedLoad *>(std::calloc(1, sizeof(YorlFeedLoad)));
    if (!f) return YX_ERR_NO_MEMORY;
    // the start copies the record; freed however it ends
    const std::unique_ptr<YorlFeedLoad, void (*)(void *)> own(f, std::free);
    f->pDocument = pDocument;
    f->LoadOptions = pLoadOptions ? *pLoadOptions : DefaultLoadOptions();
    const int status = StartFeed(f, kFeedDocument, phFeed);
    return status;
} YX_CATCH(-1)

YX_API int Y_VecStartFeedLoad(_VECTORHANDLE *pVector, HFEEDLOAD *phFeed, _LOADFILEOPTION *pLoadOptions,
                              struct_file_information *pFileInfo) try {
    ThreadRecord();
    auto *f = static_cast<YorlFeedLoad *>(std::calloc(1, sizeof(YorlFeedLoad)));
    if (!f) return YX_ERR_NO_MEMORY;
    // the start copies the record; freed however it ends
    const std::unique_ptr<YorlFeedLoad, void (*)(void *)> own(f, std::free);
    f->pVector = pVector;
    f->LoadOptions = pLoadOptions ? *pLoadOptions : DefaultLoadOptions();
    if (pFileInfo) f->FileInfo = *pFileInfo;
    const int status = StartFeed(f, kFeedVector, phFeed);
    return status;
} YX_CATCH(-1)

YX_API int Y_FeedLoad(HFEEDLOAD hFeed, const void *pBuffer, uint32_t uSize) try {
    YorlFeedLoad *f = LockFeed(hFeed);
    if (!f) return YX_ERR_PARAMETER;
    struct Unlock {
        HGLOBAL h;
        ~Unlock() { GlobalUnlock(h); }
    } unlock{hFeed};
    // Bytes that arrive after the load has ended cannot be used: dropped, so
    // that a caller who goes on feeding does not grow the record without end.
    if (f->nState == kFeedEnded) return f->nStatus;
    if (uSize && !pBuffer) return YX_ERR_PARAMETER;
    if (uSize) {
        const uint64_t want = static_cast<uint64_t>(f->uLength) + uSize;
        if (want > kMaxStream) return YX_ERR_NO_MEMORY;
        if (f->uCapacity < want) {
            const uint64_t grown = (want + kGrowStep - 1) / kGrowStep * kGrowStep;
            auto *p = static_cast<uint8_t *>(std::realloc(f->pData, static_cast<size_t>(grown)));
            if (!p) return YX_ERR_NO_MEMORY;
            f->pData = p;
            f->uCapacity = static_cast<uint32_t>(grown);
        }
        std::memcpy(f->pData + f->uLength, pBuffer, uSize);
        f->uLength += uSize;
    }
    Handover(f);
    return f->nStatus;
} YX_CATCH(-1)

YX_API int Y_StopFeedLoad(HFEEDLOAD hFeed) try {
    YorlFeedLoad *f = LockFeed(hFeed);
    if (!f) return YX_ERR_PARAMETER;
    f->bEndOfData = 1;
    // the worker now gets short reads at the end of the data and runs to its end
    while (f->hWorker) Handover(f);
    const int status = f->nStatus;
    std::free(f->pData);
    f->pData = nullptr;
    GlobalUnlock(hFeed);
    GlobalFree(hFeed);
    return status;
} YX_CATCH(-1)

YX_API int Y_DocFeedLoad(HFEEDLOAD hFeed, const void *pBuffer, uint32_t uSize) try {
    return Y_FeedLoad(hFeed, pBuffer, uSize);
} YX_CATCH(-1)
YX_API int Y_DocStopFeedLoad(HFEEDLOAD hFeed) try { return Y_StopFeedLoad(hFeed); } YX_CATCH(-1)
YX_API int Y_VecFeedLoad(HFEEDLOAD hFeed, const void *pBuffer, uint32_t uSize) try {
    return Y_FeedLoad(hFeed, pBuffer, uSize);
} YX_CATCH(-1)
YX_API int Y_VecStopFeedLoad(HFEEDLOAD hFeed) try { return Y_StopFeedLoad(hFeed); } YX_CATCH(-1)
