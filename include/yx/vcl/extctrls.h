/* The timer component: platform timers on the virtual clock. */
#pragma once

#include <yx/vcl/classes.h>

namespace vcl {

/* Fires OnTimer every Interval ms of the platform's clock while Enabled,
 * Interval > 0 and OnTimer is set; the WM_TIMER arrives through the
 * thread's message loop. */
class YXVCL_API TTimer : public TComponent {
  VCL_CLASS(TTimer, TComponent)
  explicit TTimer(TComponent *AOwner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t v);
  TNotifyEvent OnTimer;
  /* Call after setting OnTimer in code, so the timer starts or stops. */
  void SetOnTimer(const TNotifyEvent &e);
  bool Running() const { return id_ != 0; }
  void Loaded() override;

 protected:
  virtual void Timer();

 private:
  friend struct TimerDispatch;
  void UpdateTimer();
  bool enabled_ = true;
  uint32_t interval_ = 1000;
  uintptr_t id_ = 0;
};

}  // namespace vcl
