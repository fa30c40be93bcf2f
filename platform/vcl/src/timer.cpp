/*
 * Runs a timer component on a Windows thread timer. Setter changes and the end of loading lead to
 * UpdateTimer, which stops the old timer and starts a new one if the state allows. Ticks find
 * their object by id in the Live map.
 */
#include <yx/vcl/extctrls.h>
#include <yx/vcl/typinfo.h>
#include <yx/yxplatform.h>

#include <map>

namespace vcl {

VCL_IMPLEMENT_CLASS(TTimer, {
    BooleanProp<&TTimer::Enabled, &TTimer::SetEnabled>("Enabled").Default(1),
    CardinalProp<&TTimer::Interval, &TTimer::SetInterval>("Interval").Default(1000),
    EventProp<&TTimer::OnTimer>("OnTimer"),
})

static const TClassRegistration kTimerClass{&TTimer::StaticClass};

// Thread timers by id: a WM_TIMER still queued for a timer that went finds nothing.
struct TimerDispatch {
  static std::map<uintptr_t, TTimer *> &Live() {
    // Never freed, so timers destroyed during program exit can still use it.
    static auto *m = new std::map<uintptr_t, TTimer *>;
    return *m;
  }
  static void CALLBACK Proc(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = Live().find(id);
    if (it != Live().end()) it->second->Timer();
  }
};

TTimer::TTimer(TComponent *AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
  // Cleared first so that UpdateTimer stops the timer without starting another.
  enabled_ = false;
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  // Even a mere interval change stops the old timer, so the wait starts over.
  if (id_) {
    KillTimer(nullptr, id_);
    TimerDispatch::Live().erase(id_);
    id_ = 0;
  }
  if (Has(csLoading) || Has(csDestroying) || !enabled_ || interval_ == 0 || !OnTimer.Assigned()) return;
  id_ = SetTimer(nullptr, 0, interval_, &TimerDispatch::Proc);
  if (!id_) throw EOutOfResources("Not enough timers available");
  TimerDispatch::Live()[id_] = this;
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  UpdateTimer();
}

void TTimer::SetInterval(uint32_t v) {
  if (v == interval_) return;
  interval_ = v;
  UpdateTimer();
}

void TTimer::SetOnTimer(const TNotifyEvent &e) {
  OnTimer = e;
  UpdateTimer();
}

void TTimer::Loaded() {
  // The base call comes first, as UpdateTimer starts nothing while csLoading is set.
  TComponent::Loaded();
  UpdateTimer();
}

void TTimer::Timer() {
  if (!Has(csDesigning)) OnTimer(this);
}

}  // namespace vcl
