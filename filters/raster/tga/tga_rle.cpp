// TGA: the per-thread run-length reader and the library's thread slot.
#include "tga_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::tga {
namespace {

constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
// Set by Attach and cleared by Detach; while it is kNoSlot, ThreadRecord gives null and LoadRle
// fails.
uint32_t g_slot = kNoSlot;
// Static storage, so FreeRecord must pass it by.
RleRecord g_shared{nullptr, nullptr, nullptr, 0, 0, -1, -1, 0, {}};

RleRecord *NewRecord() {
    auto *r = static_cast<RleRecord *>(Y_OsAllocInit(sizeof(RleRecord), 1));
    if (r) {
        r->nRun = -1;
        r->hFile = -1;
    }
    return r;
}

void FreeRecord(RleRecord *r) {
    if (!r || r == &g_shared) return;
    // The buffer goes first, since its pointer is inside the record.
    Y_OsFree(r->pBuffer);
    Y_OsFree(r);
}

void ThreadDetach() {
    if (g_slot == kNoSlot) return;
    FreeRecord(reinterpret_cast<RleRecord *>(Y_TlsGetValue(g_slot)));
    // Clearing the slot keeps a later ThreadRecord from returning the freed record.
    Y_TlsSetValue(g_slot, 0);
}

__attribute__((constructor)) void Attach() {
    g_slot = Y_TlsAlloc(); // each thread's record is made by its first read
    if (g_slot == kNoSlot) return;
    YxRegisterThreadDetach(ThreadDetach, YX_DETACH_ORDER_DEFAULT);
}

__attribute__((destructor)) void Detach() {
    if (g_slot == kNoSlot) return;
    YxUnregisterThreadDetach(ThreadDetach);
    // Unloading does not end the calling thread, so its record is freed by hand, while the slot
    // can still be read.
    ThreadDetach();
    Y_TlsFree(g_slot);
    g_slot = kNoSlot;
}

// Call this only when the buffer is used up, as it overwrites from the start. A short read is
// fine: pEnd marks what came.
bool Refill(RleRecord *r) {
    const int got = Y_RedirectedRead(r->hFile, r->pBuffer, r->uSize);
    if (got <= 0) return false;
    r->pPos = r->pBuffer;
    r->pEnd = r->pBuffer + got;
    return true;
}

// The result is an int so that -1 for the end differs from the byte 255.
inline int NextByte(RleRecord *r) {
    if (r->pPos >= r->pEnd && !Refill(r)) return -1;
    return *r->pPos++;
}

// Goes byte by byte because a pixel may straddle two buffer fills.
bool NextPixel(RleRecord *r, uint8_t *px) {
    for (int i = 0; i < r->nBytesPerPixel; ++i) {
        const int b = NextByte(r);
        if (b < 0) return false;
        px[i] = static_cast<uint8_t>(b);
    }
    return true;
}

} // namespace

RleRecord *ThreadRecord() {
    if (g_slot == kNoSlot) return nullptr;
    auto *r = reinterpret_cast<RleRecord *>(Y_TlsGetValue(g_slot));
    if (r) return r;
    r = NewRecord();
    // Only a record stored in the slot can be found and freed later; otherwise it is dropped for
    // the shared one.
    if (r && Y_TlsSetValue(g_slot, reinterpret_cast<intptr_t>(r)) == YX_OK) return r;
    FreeRecord(r);
    return &g_shared;
}

int StartRle(RleRecord *r, YFILE h, int nBytesPerPixel, int32_t nRequestedSize) {
    // A request of 0 becomes 2048; if memory is short, the loop tries 1024, 512, 256 and 128
    // before giving up.
    uint32_t size = static_cast<uint32_t>(std::clamp<int32_t>(nRequestedSize, 2048, 8192));
    Y_OsFree(r->pBuffer);
    r->pBuffer = nullptr;
    while (size >= 128 && !(r->pBuffer = static_cast<uint8_t *>(Y_OsAlloc(size)))) size /= 2;
    if (!r->pBuffer) {
        r->nRun = -1;
        return 0;
    }
    r->uSize = size;
    r->pPos = r->pEnd = r->pBuffer + size; // the first packet fills the buffer
    r->nBytesPerPixel = nBytesPerPixel;
    r->hFile = h;
    r->nRun = 0;
    r->uLeft = 0;
    return YX_OK;
}

int ReadRlePixels(RleRecord *r, uint8_t *out, uint32_t n) {
    const int bpp = r->nBytesPerPixel;
    for (uint32_t i = 0; i < n; ++i, out += bpp) {
        if (r->uLeft == 0) {
            const int head = NextByte(r);
            if (head < 0) return YX_ERR_READ;
            r->nRun = head & 0x80;
            // The low seven bits hold the count less one: 0x83 is a run of 4 pixels and 0x03 is 4
            // separate pixels.
            r->uLeft = static_cast<uint32_t>(head & 0x7F) + 1;
            if (r->nRun && !NextPixel(r, r->Value)) return YX_ERR_READ;
        }
        if (r->nRun) {
            std::memcpy(out, r->Value, static_cast<size_t>(bpp));
        } else if (!NextPixel(r, out)) {
            return YX_ERR_READ;
        }
        // What is left stays in the record, so a packet can go on into the next row's call.
        --r->uLeft;
    }
    return YX_OK;
}

void EndRle(RleRecord *r) {
    Y_OsFree(r->pBuffer);
    r->pBuffer = r->pEnd = r->pPos = nullptr;
    r->uSize = 0;
    r->hFile = -1;
    r->uLeft = 0;
    r->nRun = -1;
}

} // namespace yx::tga
