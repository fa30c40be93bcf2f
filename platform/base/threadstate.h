// Per-thread state of the platform layer and the thread-exit sequence.
#pragma once

#include <yx/yxplatform.h>

#include <atomic>

namespace yx::plat {

constexpr DWORD kTlsSlots = 1088;

struct ThreadState {
    std::atomic<void *> tls[kTlsSlots] = {};
    DWORD tid = 0;
    bool exiting = false;
};

// The calling thread's state; made on first need when bCreate (null only when
// memory fails). A thread that has state runs the exit sequence when it ends.
ThreadState *CurrentThreadState(bool bCreate);

// Cleanups of the layer itself (a thread's windows and message queue), run
// after the libraries' detach handlers and before the TLS values are freed.
// Registered once, at start-up.
void RegisterLayerThreadCleanup(void (*pfn)());

// Runs the exit sequence for the calling thread now (threads made by
// CreateThread do so before they are seen as ended).
void RunThreadExit();

} // namespace yx::plat
