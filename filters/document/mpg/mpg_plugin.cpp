// MPG plug-in: MPEG-1 and MPEG-2 video, bare or in a program stream, every
// frame a page of 24-bit colour, top row first.
#include "flt_io.h"
#include "mpg_convert.h"
#include "mpg_decoder.h"

#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <yx/yxplugin.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace yx::flt;
using namespace yx::mpg;

namespace {

// A sequence or pack header lies this near the start of any real stream; the
// engine probes every unrecognised file here, so no search reads further.
constexpr uint64_t kSearchLimit = 64 * 1024;
constexpr uint32_t kPack = 0x1BA, kVideo0 = 0x1E0;

constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
uint32_t g_slot = kNoSlot;

void ThreadDetach() {
    if (g_slot == kNoSlot) return;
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
    void *r = Y_OsAllocInit(4, 1);
    if (r && Y_TlsSetValue(g_slot, reinterpret_cast<intptr_t>(r)) != YX_OK) Y_OsFree(r);
}

// Opens the stream: finds the first sequence header near the start, switches
// to the program stream's video packets when the file starts with a pack or a
// video packet, and reads the sequence header again from there. 1, 0 when
// there is none, or the size guard's status.
int OpenStream(Decoder &d, int *pTotal) {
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

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    EnsureThreadRecord();
    Decoder d(p->hFile);
    int total = 0;
    const int status = OpenStream(d, &total);
    if (status != YX_OK) return status;
    struct_file_information *fi = p->pFileInfo;
    const bool mpeg2 = d.Mpeg2();
    DescribeImage(fi, mpeg2 ? FILE_MPEG2 : FILE_MPEG1, d.Width(), d.Height(), 24);
    std::memset(fi->Compression, 0, sizeof fi->Compression);
    std::strcpy(fi->Compression, mpeg2 ? "MPEG-2" : "MPEG-1");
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
    Decoder d(h);
    int total = 0;
    int status = OpenStream(d, &total);
    if (status != YX_OK) return status;
    // headers and no picture: the file was cut short
    if (total == 0) return YX_ERR_READ;
    // the engine's default page 0 is the first
    const int page = std::max(p->LoadOptions.PageNumber, 1);
    if (page > total) return 0;
    status = d.AllocateStores();
    if (status != YX_OK) return status;
    if (!(bm->uFlags & 1)) Y_InitBitmap(bm, d.Width(), d.Height(), 24);
    bm->nViewPerspective = TOP_LEFT;
    bm->nOrder = ORDER_BGR;
    // the file ends inside the first frame, or before a counted page: cut short
    const int store = d.DecodeToPage(page, total);
    if (store < 0) return YX_ERR_READ;
    return DeliverFrame(d.View(store), bm, p->pfnReadCallback, p->pFileInfo, p->pUserData);
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *) { return YX_ERR_NOT_AVAILABLE; }
