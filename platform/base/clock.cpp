// The virtual clock behind the window timers, and behind GetTickCount in
// test programs: it stands still until a test advances it, so that delays
// are exact and no test sleeps. Other programs read the monotonic clock, so
// that a wait spinning on GetTickCount ends.
#include "clock.h"

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <atomic>
#include <ctime>

namespace yx::plat {
namespace {
// Not 0, so that a wait start of 0 is not mistaken for "now".
std::atomic<uint32_t> g_ticks{0x10000};
// Milliseconds each GetTickCount moves the clock by (0: it stands still),
// so that code spinning on the clock ends in a test.
std::atomic<uint32_t> g_step{0};
// Set by the test programs' start-up, or by the first test clock call.
std::atomic<bool> g_virtual{false};
} // namespace

namespace {
// Presenting: the clock and the timers follow real time.
std::atomic<bool> g_real{false};
uint32_t Monotonic() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}
} // namespace

uint32_t ClockNow() { return g_real.load(std::memory_order_relaxed) ? Monotonic() : g_ticks.load(); }

void UseRealClock() { g_real.store(true); }

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API DWORD GetTickCount(void) {
    if (!g_virtual.load() || g_real.load(std::memory_order_relaxed)) return Monotonic();
    const uint32_t step = g_step.load();
    if (step == 0) return ClockNow();
    const uint32_t now = g_ticks.fetch_add(step) + step;
    FireDueTimers(now);
    return now;
}

YXPLAT_API void YxTestSetClockStep(DWORD dwStep) {
    g_virtual.store(true);
    g_step.store(dwStep);
}

YXPLAT_API void YxTestUseVirtualClock(void) { g_virtual.store(true); }

// The NT family (top bit clear); 4.0 build 1381 unless a test sets another.
static std::atomic<uint32_t> g_version{0x05650004u};

YXPLAT_API DWORD GetVersion(void) { return g_version.load(); }

YXPLAT_API void YxTestSetVersion(DWORD dwVersion) { g_version.store(dwVersion ? dwVersion : 0x05650004u); }

YXPLAT_API DWORD YxTestAdvanceClock(DWORD dwMilliseconds) {
    g_virtual.store(true);
    const uint32_t now = g_ticks.fetch_add(dwMilliseconds) + dwMilliseconds;
    FireDueTimers(now);
    return now;
}

YXPLAT_API void YxTestSetClock(DWORD dwTicks) {
    g_virtual.store(true);
    g_ticks.store(dwTicks);
    FireDueTimers(dwTicks);
}
