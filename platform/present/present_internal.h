// Between the presenter thread (present.cpp) and the windows' threads
// (deliver.cpp).
#pragma once

#include <yx/yxplatform.h>

#include <cstdint>

namespace yx::plat {

// One X event as the platform takes it: screen coordinates, X's button and
// modifier state, a virtual key and its character.
struct PresentInput {
    enum Kind { Press, Release, Motion, Leave, KeyDown, KeyUp, Configure, Compose } kind = Motion;
    HWND top = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    unsigned state = 0, detail = 0;
    unsigned long time = 0;
    UINT vk = 0;
    unsigned char ch = 0;
};

// Queues the event for the thread and posts it the presenter's message.
void QueueInput(DWORD tid, const PresentInput &in);
// The window's thread composes its twin again as a whole.
void QueueCompose(DWORD tid, HWND top);
void DropQueuedInput();
// The virtual key of an X key symbol (0: none).
UINT VirtualKeyOf(unsigned long keysym);
// Presenting stops with a message on standard error (a window procedure
// threw, for one).
void PresentFailed(const char *why);

// Timers (user/timer.cpp): milliseconds until the next one is due, -1 when
// there is none.
int NextTimerDelay(uint32_t now);
// The clock (base/clock.cpp) follows real time from now on, in test
// programs too.
void UseRealClock();

} // namespace yx::plat
