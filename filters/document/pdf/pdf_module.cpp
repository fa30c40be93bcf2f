// yxfpdf.so: the module's entry points (ordinals.txt lists them) and the
// per-thread record. Entries of further parts of the module are added here,
// each a line in ordinals.txt.
#include "pdf_internal.h"

#include <yx/yxkernel.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace yx::pdf {
namespace {

constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

// The record of threads that cannot have their own; its clean-up, when the
// module is unloaded, unloads the interpreter.
struct StaticRecord {
    YorlPdfThreadData data{};
    ~StaticRecord() { InterpUnload(); }
};
StaticRecord g_static;

std::once_flag g_slotOnce;
uint32_t g_slot = kNoSlot;
YorlPdfThreadData *g_current = nullptr;
// Every record made, so that unloading the module frees those of threads
// still running: the module may be unloaded on any thread.
std::mutex g_recordsLock;
std::vector<YorlPdfThreadData *> g_records;

void Forget(YorlPdfThreadData *r) {
    std::lock_guard<std::mutex> lock(g_recordsLock);
    g_records.erase(std::remove(g_records.begin(), g_records.end(), r), g_records.end());
}

// A thread's record goes with the thread (jobs keep nothing in it).
void ThreadDetach() {
    if (g_slot == kNoSlot) return;
    auto *r = reinterpret_cast<YorlPdfThreadData *>(Y_TlsGetValue(g_slot));
    if (!r) return;
    Y_TlsSetValue(g_slot, 0);
    if (g_current == r) g_current = nullptr;
    Forget(r);
    delete r;
}

struct SlotOwner {
    ~SlotOwner() {
        if (g_slot == kNoSlot) return;
        YxUnregisterThreadDetach(ThreadDetach);
        ThreadDetach();
        Y_TlsFree(g_slot);
        g_slot = kNoSlot;
        std::lock_guard<std::mutex> lock(g_recordsLock);
        for (YorlPdfThreadData *r : g_records) delete r;
        g_records.clear();
        g_current = nullptr;
    }
} g_slotOwner;

// Set the module's current record on the loading thread.
struct CurrentSetter {
    CurrentSetter() { g_current = ThreadRecord(); }
} g_setter;

} // namespace

YorlPdfThreadData *ThreadRecord() {
    std::call_once(g_slotOnce, [] {
        g_slot = Y_TlsAlloc();
        if (g_slot != kNoSlot) YxRegisterThreadDetach(ThreadDetach, YX_DETACH_ORDER_DEFAULT);
    });
    if (g_slot == kNoSlot) return &g_static.data;
    if (auto *r = reinterpret_cast<YorlPdfThreadData *>(Y_TlsGetValue(g_slot))) return r;
    auto *r = new (std::nothrow) YorlPdfThreadData{};
    if (!r) return &g_static.data;
    if (Y_TlsSetValue(g_slot, reinterpret_cast<intptr_t>(r)) != YX_OK) {
        delete r;
        return &g_static.data;
    }
    std::lock_guard<std::mutex> lock(g_recordsLock);
    try {
        g_records.push_back(r);
    } catch (const std::bad_alloc &) {
        // untracked: freed with its thread, or kept to the end
    }
    return r;
}

YorlPdfThreadData *CurrentRecord() { return g_current ? g_current : &g_static.data; }

} // namespace yx::pdf

extern "C" {

YX_EXPORT int DllMain(void *, uint32_t, void *) { return 1; }

YX_EXPORT int fltInfo(FLTINFOPARAMS *p) { return yx::pdf::PdfInfo(p); }

YX_EXPORT int fltLoad(FLTLOADPARAMS *p) { return yx::pdf::PdfLoad(p); }

} // extern "C"
