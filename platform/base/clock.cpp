// The virtual clock behind GetTickCount and the window timers: it stands
// still until a test advances it, so that delays are exact and no test sleeps.
#include "clock.h"

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <atomic>

namespace yx::plat {
namespace {
// Not 0, so that a wait start of 0 is not mistaken for "now".
std::atomic<uint32_t> g_ticks{0x10000};
// Milliseconds each GetTickCount moves the clock by (0: it stands still),
// so that code spinning on the clock ends in a test.
std::atomic<uint32_t> g_step{0};
} // namespace

uint32_t ClockNow() { return g_ticks.load(); }

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API DWORD GetTickCount(void) {
    const uint32_t step = g_step.load();
    if (step == 0) return ClockNow();
    const uint32_t now = g_ticks.fetch_add(step) + step;
    FireDueTimers(now);
    return now;
}

YXPLAT_API void YxTestSetClockStep(DWORD dwStep) { g_step.store(dwStep); }

// The NT family (top bit clear); 4.0 build 1381 unless a test sets another.
static std::atomic<uint32_t> g_version{0x05650004u};

YXPLAT_API DWORD GetVersion(void) { return g_version.load(); }

YXPLAT_API void YxTestSetVersion(DWORD dwVersion) { g_version.store(dwVersion ? dwVersion : 0x05650004u); }

YXPLAT_API DWORD YxTestAdvanceClock(DWORD dwMilliseconds) {
    const uint32_t now = g_ticks.fetch_add(dwMilliseconds) + dwMilliseconds;
    FireDueTimers(now);
    return now;
}

YXPLAT_API void YxTestSetClock(DWORD dwTicks) {
    g_ticks.store(dwTicks);
    FireDueTimers(dwTicks);
}
