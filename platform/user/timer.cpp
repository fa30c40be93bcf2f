// Window and thread timers on the virtual clock. A due timer posts one
// WM_TIMER (never a second while the first waits), and is due again one
// period after the clock time at which it fired.
#include "user.h"
#include "../base/clock.h"
#include "../present/present.h"
#include "../present/present_internal.h"

#include <yx/yxplatform.h>

#include <map>
#include <mutex>
#include <vector>

namespace yx::plat {
namespace {

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    TIMERPROC proc;
    DWORD tid;
    uint32_t due;
};

struct Timers {
    std::mutex mu;
    std::map<std::pair<HWND, UINT_PTR>, Timer> all;
    UINT_PTR nextThreadId = 1;
};
Timers &AllTimers() {
    static auto *t = new Timers;
    return *t;
}

// Due when at least the period has passed (unsigned difference).
bool Due(const Timer &t, uint32_t now) { return static_cast<int32_t>(now - t.due) >= 0; }

} // namespace

void FireDueTimers(uint32_t now) {
    std::vector<Timer> fire;
    {
        Timers &ts = AllTimers();
        std::lock_guard<std::mutex> lock(ts.mu);
        for (auto it = ts.all.begin(); it != ts.all.end();) {
            if (it->first.first && !IsWindow(it->first.first)) {
                it = ts.all.erase(it);
                continue;
            }
            if (Due(it->second, now)) {
                fire.push_back(it->second);
                it->second.due = now + it->second.period;
            }
            ++it;
        }
    }
    for (const Timer &t : fire) {
        // one waiting WM_TIMER per timer, as the system coalesces them
        if (!HasTimerMessage(t.tid, t.hwnd, t.id))
            PostToThread(t.tid, t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
    }
}

int NextTimerDelay(uint32_t now) {
    Timers &ts = AllTimers();
    std::lock_guard<std::mutex> lock(ts.mu);
    int best = -1;
    for (const auto &kv : ts.all) {
        const int32_t left = static_cast<int32_t>(kv.second.due - now);
        const int d = left < 0 ? 0 : left;
        if (best < 0 || d < best) best = d;
    }
    return best;
}

void DropWindowTimers(HWND hwnd) {
    Timers &ts = AllTimers();
    std::lock_guard<std::mutex> lock(ts.mu);
    for (auto it = ts.all.begin(); it != ts.all.end();)
        it = it->first.first == hwnd ? ts.all.erase(it) : std::next(it);
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    DWORD tid = GetCurrentThreadId();
    if (hWnd) {
        std::shared_ptr<Window> w = GetWindow(hWnd);
        if (!w) return 0;
        tid = w->tid;
    }
    EnsureQueue();
    if (uElapse < 10) uElapse = 10; // the system's floor (USER_TIMER_MINIMUM)
    Timers &ts = AllTimers();
    std::lock_guard<std::mutex> lock(ts.mu);
    if (!hWnd) {
        auto it = ts.all.find({nullptr, nIDEvent});
        if (!nIDEvent || it == ts.all.end()) nIDEvent = ts.nextThreadId++;
    }
    ts.all[{hWnd, nIDEvent}] = Timer{hWnd, nIDEvent, uElapse, lpTimerFunc, tid, ClockNow() + uElapse};
    PresentWake();
    return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
}

YXPLAT_API BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    DWORD tid = 0;
    {
        Timers &ts = AllTimers();
        std::lock_guard<std::mutex> lock(ts.mu);
        auto it = ts.all.find({hWnd, uIDEvent});
        if (it == ts.all.end()) return FALSE;
        tid = it->second.tid;
        ts.all.erase(it);
    }
    RemoveTimerMessages(tid, hWnd, uIDEvent);
    return TRUE;
}
