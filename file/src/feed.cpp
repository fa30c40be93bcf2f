// Feed loading: the ordinary load runs on a worker thread against a stream
// that grows with every buffer the caller hands over. One turn word passes
// control back and forth, so exactly one of the two threads runs at a time,
// and the caller's row callback runs on the thread of the feed call.
#include "feed.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sched.h>

namespace yx::file {

struct YorlFeedWorker {
    int32_t nState;
    int (*pfnBody)(YorlFeedLoad *);
    YorlFeedLoad *pFeed; // the record of the current handover
    // whose turn it is: the other thread waits for it to come back
    std::atomic<uint32_t> uTurn;
    HANDLE hThread;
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

YorlFeedWorker *CurrentWorker() { return static_cast<YorlFeedWorker *>(ThreadRecord()->pFeedLoad); }

// Gives the turn to the other thread.
void GiveTurn(YorlFeedWorker *w, uint32_t to) {
    w->uTurn.store(to, std::memory_order_release);
    w->uTurn.notify_one();
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits for the turn. A band or a block on the other side is short work, so
// the wait spins a little before it sleeps: a sleep and wake-up on every
// band would cost more than decoding it.
void AwaitTurn(YorlFeedWorker *w, uint32_t mine) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1;; ++i) {
        if (w->uTurn.load(std::memory_order_acquire) == mine) return;
        if (i % 64 == 0) {
            const auto spent = std::chrono::steady_clock::now() - start;
            if (spent > std::chrono::milliseconds(2)) break;
            // past a short spin, let a busy machine run the other side
            if (spent > std::chrono::microseconds(300)) sched_yield();
        }
        CpuRelax();
    }
    for (uint32_t t; (t = w->uTurn.load(std::memory_order_acquire)) != mine;) w->uTurn.wait(t, std::memory_order_acquire);
}

// Worker side: hand control to the caller and wait to be resumed.
void YieldToCaller(YorlFeedWorker *w) {
    w->nState = kWorkerYielded;
    GiveTurn(w, kCallerTurn);
    AwaitTurn(w, kWorkerTurn);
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
            YieldToCaller(w);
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
    YieldToCaller(w);
    f = w->pFeed;
    f->nState = kFeedRunning;
    return f->nStatus;
}

DWORD WorkerMain(LPVOID pParam) {
    auto *w = static_cast<YorlFeedWorker *>(pParam);
    ThreadRecord()->pFeedLoad = w;
    AwaitTurn(w, kWorkerTurn);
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
    for (;;) {
        if (!f->hWorker) return;
        auto *w = f->pWorker;
        w->pFeed = f;
        GiveTurn(w, kWorkerTurn);
        AwaitTurn(w, kCallerTurn);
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
                           _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo) {
    YorlFileThreadData *t = ThreadRecord();
    auto *f = static_cast<YorlFeedLoad *>(std::calloc(1, sizeof(YorlFeedLoad)));
    if (!f) return YX_ERR_NO_MEMORY;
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
    std::free(f);
    return status;
}

YX_API int Y_DocStartFeedLoad(void *pDocument, HFEEDLOAD *phFeed, _LOADFILEOPTION *pLoadOptions) {
    ThreadRecord();
    auto *f = static_cast<YorlFeedLoad *>(std::calloc(1, sizeof(YorlFeedLoad)));
    if (!f) return YX_ERR_NO_MEMORY;
    f->pDocument = pDocument;
    f->LoadOptions = pLoadOptions ? *pLoadOptions : DefaultLoadOptions();
    const int status = StartFeed(f, kFeedDocument, phFeed);
    std::free(f);
    return status;
}

YX_API int Y_VecStartFeedLoad(_VECTORHANDLE *pVector, HFEEDLOAD *phFeed, _LOADFILEOPTION *pLoadOptions,
                              struct_file_information *pFileInfo) {
    ThreadRecord();
    auto *f = static_cast<YorlFeedLoad *>(std::calloc(1, sizeof(YorlFeedLoad)));
    if (!f) return YX_ERR_NO_MEMORY;
    f->pVector = pVector;
    f->LoadOptions = pLoadOptions ? *pLoadOptions : DefaultLoadOptions();
    if (pFileInfo) f->FileInfo = *pFileInfo;
    const int status = StartFeed(f, kFeedVector, phFeed);
    std::free(f);
    return status;
}

YX_API int Y_FeedLoad(HFEEDLOAD hFeed, const void *pBuffer, uint32_t uSize) {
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
}

YX_API int Y_StopFeedLoad(HFEEDLOAD hFeed) {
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
}

YX_API int Y_DocFeedLoad(HFEEDLOAD hFeed, const void *pBuffer, uint32_t uSize) {
    return Y_FeedLoad(hFeed, pBuffer, uSize);
}
YX_API int Y_DocStopFeedLoad(HFEEDLOAD hFeed) { return Y_StopFeedLoad(hFeed); }
YX_API int Y_VecFeedLoad(HFEEDLOAD hFeed, const void *pBuffer, uint32_t uSize) {
    return Y_FeedLoad(hFeed, pBuffer, uSize);
}
YX_API int Y_VecStopFeedLoad(HFEEDLOAD hFeed) { return Y_StopFeedLoad(hFeed); }
