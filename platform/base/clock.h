// The virtual clock (clock.cpp) and the timers it drives (user/timer.cpp).
#pragma once

#include <cstdint>

namespace yx::plat {
uint32_t ClockNow();
// Posts WM_TIMER for every timer due at `now`.
void FireDueTimers(uint32_t now);
// From now on the clock follows real time (a presented display).
void UseRealClock();
} // namespace yx::plat
