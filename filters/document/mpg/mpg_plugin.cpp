// MPG plug-in: MPEG-1 and MPEG-2 video, bare or in a program stream, every
// frame a page of 24-bit colour, top row first.
#include "flt_io.h"
#include "mpg_convert.h"
#include "mpg_decoder.h"

#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <yx/yxplugin.h>

#include "safe_save.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using namespace yx::flt;
using namespace yx::mpg;

namespace {

constexpr uint32_t kPack = 0x1BA, kVideo0 = 0x1E0;
constexpr int kTransportStream = -12; // the format is known, not this kind of it

// ---- the stream kept between pages -------------------------------------------------------
//
// Pages asked in order decode on from the last one: a list load keeps the
// stream in its page context, and loads one after another on a thread keep
// it in the thread's record while the file stays the same.

// What names one file on disk: a file read through someone's redirection
// (memory, a feed, the caller's own) has no identity that outlives the call.
struct Identity {
    bool known = false;
    uint64_t dev = 0, ino = 0;
    int64_t size = 0, mtime = 0, ctime = 0;
    bool operator==(const Identity &o) const {
        return known && o.known && dev == o.dev && ino == o.ino && size == o.size && mtime == o.mtime &&
               ctime == o.ctime;
    }
};

Identity Identify(const char *pszFile) {
    Identity id;
    struct stat st;
    if (!pszFile || !yx::OwnFilePath() || stat(pszFile, &st) != 0 || !S_ISREG(st.st_mode)) return id;
    id.known = true;
    id.dev = static_cast<uint64_t>(st.st_dev);
    id.ino = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<int64_t>(st.st_size);
    id.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.ctime = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

constexpr uint32_t kKeptTag = 0x4D504B31; // "MPK1"

struct Kept {
    uint32_t tag = kKeptTag;
    Identity id;
    Decoder *decoder = nullptr; // stands after the last page delivered
    int total = 0;
    bool mpeg2 = false;
    int width = 0, height = 0;
    uint8_t head[2048] = {}; // the file's first bytes
    int headLen = 0;
    ~Kept() { delete decoder; }
};

int ReadHead(YFILE h, uint8_t *p, int n) {
    if (Y_RedirectedSeek(h, 0, 0) != 0) return -1;
    int got = 0;
    while (got < n) {
        const int r = Y_RedirectedRead(h, p + got, static_cast<uint32_t>(n - got));
        if (r <= 0) break;
        got += r;
    }
    return got;
}

// A stream kept by the thread is taken again only when the file's name,
// size and times are the same and so are its first bytes and those read last
// (a file rewritten within the clock's tick keeps its times).
bool StillSame(Kept &k, YFILE h) {
    uint8_t now[sizeof k.head];
    return ReadHead(h, now, static_cast<int>(sizeof now)) == k.headLen &&
           std::memcmp(now, k.head, static_cast<size_t>(k.headLen)) == 0 && k.decoder->SameBlock(h);
}

Kept *NewKept() {
    void *mem = Y_OsAllocInit(sizeof(Kept), 1);
    return mem ? new (mem) Kept : nullptr;
}

void FreeKept(Kept *k) {
    if (!k) return;
    k->~Kept();
    Y_OsFree(k);
}

Kept *AsKept(void *p) {
    auto *k = static_cast<Kept *>(p);
    return k && k->tag == kKeptTag ? k : nullptr;
}

struct ThreadRecord {
    Kept *kept;
};

constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
uint32_t g_slot = kNoSlot;

ThreadRecord *Record() {
    return g_slot == kNoSlot ? nullptr : reinterpret_cast<ThreadRecord *>(Y_TlsGetValue(g_slot));
}

void ThreadDetach() {
    if (g_slot == kNoSlot) return;
    if (ThreadRecord *r = Record()) FreeKept(r->kept);
    Y_OsFree(reinterpret_cast<void *>(Y_TlsGetValue(g_slot)));
    Y_TlsSetValue(g_slot, 0);
}

// Loading the library only takes the slot: a thread's zeroed record is made
// by its first call.
__attribute__((constructor)) void Attach() {
    g_slot = Y_TlsAlloc();
    if (g_slot == kNoSlot) return;
    YxRegisterThreadDetach(ThreadDetach, YX_DETACH_ORDER_DEFAULT);
}

__attribute__((destructor)) void Detach() {
    if (g_slot == kNoSlot) return;
    YxUnregisterThreadDetach(ThreadDetach);
    ThreadDetach();
    Y_TlsFree(g_slot);
    g_slot = kNoSlot;
}

void EnsureThreadRecord() {
    if (g_slot == kNoSlot || Y_TlsGetValue(g_slot)) return;
    void *r = Y_OsAllocInit(sizeof(ThreadRecord), 1);
    if (r && Y_TlsSetValue(g_slot, reinterpret_cast<intptr_t>(r)) != YX_OK) Y_OsFree(r);
}

// A stream done with: kept by the thread while its file can be known again,
// in place of the one kept before.
void Park(Kept *k) {
    ThreadRecord *r = Record();
    if (!k || !k->id.known || !r) {
        FreeKept(k);
        return;
    }
    if (r->kept != k) FreeKept(r->kept);
    r->kept = k;
}

// The stream of one request: the page context's, else the thread's when it
// is of the same file (it then moves into the context). Without a context the
// stream goes back to the thread at the end of the request.
class Holder {
public:
    Holder(FLTLOADCONTEXT *ctx, const char *pszFile) : m_ctx(ctx) {
        if (ctx && (m_kept = AsKept(ctx->pFilterData))) return;
        ThreadRecord *r = Record();
        if (r && r->kept && r->kept->id == Identify(pszFile)) {
            m_kept = r->kept;
            r->kept = nullptr;
            m_fromThread = true;
            if (ctx && !ctx->pFilterData) ctx->pFilterData = m_kept;
        }
    }
    // Drops a stream taken from the thread whose bytes have changed.
    void Check(YFILE h) {
        if (m_fromThread && m_kept && !StillSame(*m_kept, h)) Set(nullptr);
        m_fromThread = false;
    }
    ~Holder() {
        if (!m_ctx || m_ctx->pFilterData != m_kept) Park(m_kept);
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    Kept *Get() const { return m_kept; }
    // A new stream for this request (null to drop the one held).
    void Set(Kept *k) {
        if (m_ctx && m_ctx->pFilterData == m_kept) m_ctx->pFilterData = nullptr;
        FreeKept(m_kept);
        m_kept = k;
        if (k && m_ctx && !m_ctx->pFilterData) m_ctx->pFilterData = k;
    }

private:
    FLTLOADCONTEXT *m_ctx;
    Kept *m_kept = nullptr;
    bool m_fromThread = false;
};

// ---- opening ----------------------------------------------------------------------------

// An MPEG transport stream (188-byte packets, or 192 with a time stamp
// first) holds its video in packets this plug-in does not take apart.
bool IsTransportStream(YFILE h) {
    uint8_t b[4 + 192 * 3];
    Y_RedirectedSeek(h, 0, 0);
    int got = 0;
    while (got < static_cast<int>(sizeof b)) {
        const int n = Y_RedirectedRead(h, b + got, static_cast<uint32_t>(sizeof b - got));
        if (n <= 0) break;
        got += n;
    }
    auto synced = [&](int first, int step) {
        for (int k = 0; k < 3; ++k)
            if (first + k * step >= got || b[first + k * step] != 0x47) return false;
        return true;
    };
    return synced(0, 188) || synced(4, 192);
}

// Opens the stream: finds the first sequence header near the start, switches
// to the program stream's video packets when the file starts with a pack or a
// video packet, and reads the sequence header again from there. 1, 0 when
// there is none, -12 for a transport stream, or the size guard's status.
int OpenStream(Decoder &d, YFILE h, int *pTotal) {
    if (IsTransportStream(h)) return kTransportStream;
    d.Start();
    if (!d.FindSequenceHeader(kSearchLimit)) return 0;
    d.Start();
    const uint32_t first = d.PeekStartCode();
    if (first == kPack || first == kVideo0) {
        d.SetSystemStream(true);
        d.Start();
        if (!d.FindSequenceHeader(UINT64_MAX)) return 0;
    } else {
        d.Start();
        if (!d.FindSequenceHeader(kSearchLimit)) return 0;
    }
    if (d.Width() <= 0 || d.Height() <= 0) return 0;
    const int status = CheckImageSize(d.Width(), d.Height(), 24);
    if (status != YX_OK) return status;
    *pTotal = d.CountFrames();
    d.Start();
    d.FindSequenceHeader(UINT64_MAX);
    return YX_OK;
}

// A stream opened anew through h: 1 with *pOut set, or OpenStream's answer.
int OpenKept(YFILE h, const char *pszFile, Kept **pOut) {
    *pOut = nullptr;
    Kept *k = NewKept();
    if (!k) return YX_ERR_NO_MEMORY;
    k->id = Identify(pszFile);
    k->headLen = std::max(ReadHead(h, k->head, static_cast<int>(sizeof k->head)), 0);
    k->decoder = new (std::nothrow) Decoder(h);
    if (!k->decoder) {
        FreeKept(k);
        return YX_ERR_NO_MEMORY;
    }
    const int status = OpenStream(*k->decoder, h, &k->total);
    if (status != YX_OK) {
        FreeKept(k);
        return status;
    }
    k->mpeg2 = k->decoder->Mpeg2();
    k->width = k->decoder->Width();
    k->height = k->decoder->Height();
    *pOut = k;
    return YX_OK;
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    EnsureThreadRecord();
    Holder held(p->pLoadContext, p->pszFile);
    held.Check(p->hFile);
    Kept *k = held.Get();
    if (!k) {
        const int status = OpenKept(p->hFile, p->pszFile, &k);
        if (status != YX_OK) return status;
        held.Set(k);
    }
    const int total = k->total;
    struct_file_information *fi = p->pFileInfo;
    DescribeImage(fi, k->mpeg2 ? FILE_MPEG2 : FILE_MPEG1, k->width, k->height, 24);
    std::memset(fi->Compression, 0, sizeof fi->Compression);
    std::strcpy(fi->Compression, k->mpeg2 ? "MPEG-2" : "MPEG-1");
    fi->Order = ORDER_BGR;
    fi->ViewPerspective = TOP_LEFT;
    fi->TotalPages = total;
    const int page = std::min(std::max(p->LoadOptions.PageNumber, 1), total);
    fi->PageNumber = page;
    p->LoadOptions.PageNumber = page;
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    EnsureThreadRecord();
    struct_YORL_Bitmap *bm = p->pBitmap;
    if (!IsLoadDepth(bm->nBitsPerPixel)) return YX_ERR_BPP;
    if (!p->pszFile) return YX_ERR_PARAMETER;
    const YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return 0;
    FileCloser closer{h};
    // the engine's default page 0 is the first
    const int page = std::max(p->LoadOptions.PageNumber, 1);
    Holder held(p->pLoadContext, p->pszFile);
    held.Check(h);
    Kept *k = held.Get();
    if (k && k->decoder->CanReach(page)) {
        k->decoder->Resume(h);
    } else {
        // a page behind the one decoded last: from the start again
        const int status = OpenKept(h, p->pszFile, &k);
        if (status != YX_OK) {
            held.Set(nullptr);
            return status;
        }
        held.Set(k);
    }
    Decoder &d = *k->decoder;
    // headers and no picture: the file was cut short
    if (k->total == 0) return YX_ERR_READ;
    if (page > k->total) return YX_ERR_PAGE_NOT_FOUND;
    int status = d.AllocateStores();
    if (status != YX_OK) {
        held.Set(nullptr);
        return status;
    }
    if (!(bm->uFlags & 1)) Y_InitBitmap(bm, d.Width(), d.Height(), 24);
    bm->nViewPerspective = TOP_LEFT;
    bm->nOrder = ORDER_BGR;
    // the file ends inside the first frame, or before a counted page: cut short
    const int store = d.DecodeToPage(page, k->total);
    if (store < 0) return YX_ERR_READ;
    const FrameView v = d.View(store);
    // a leading picture of a stream cut at an open group of pictures
    if (v.noForward) return YX_ERR_READ;
    return DeliverFrame(v, bm, p->pfnReadCallback, p->pFileInfo, p->pUserData);
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *) { return YX_ERR_NOT_AVAILABLE; }

// The stream a page context kept goes to the thread for the loads after it.
extern "C" YX_EXPORT int fltFreeData(void *pData, int) {
    if (Kept *k = AsKept(pData)) Park(k);
    return 1;
}
