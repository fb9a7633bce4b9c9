/*
 * Keeps a single pending callback with its deadline on the millisecond clock; nothing fires unless
 * PollTimeout is called.
 */
#include "app/util/timeout.h"

#include "os/time.h"

namespace {
TimeoutCallback gCallback = nullptr;
int32_t gSeconds = 0;
uint32_t gDeadline = 0;
int gPaused = 0;
}  // namespace

void SetTimeout(TimeoutCallback callback, int32_t seconds) {
  gCallback = callback;
  gSeconds = seconds;
  gDeadline = os::ticks() + uint32_t(seconds) * 1000u;
  gPaused = 0;
}

void PollTimeout() {
  // Compared by difference, so the millisecond clock may wrap.
  if (int32_t(os::ticks() - gDeadline) < 0 || gCallback == nullptr || gPaused) return;
  TimeoutCallback callback = gCallback;
  // Disarmed before the call, so the callback can arm a new time-out without having it wiped on
  // return.
  gCallback = nullptr;
  gSeconds = 0;
  callback();
}

void RestartTimeout(int paused) {
  // Uses the full time again, not what was left of it.
  gDeadline = os::ticks() + uint32_t(gSeconds) * 1000u;
  gPaused = paused;
}

void SleepMs(uint32_t ms) { os::sleepms(ms); }

void SleepSeconds(uint32_t seconds) { os::sleepms(seconds * 1000u); }
