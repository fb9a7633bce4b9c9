#include "os/timer.h"

#include <optional>

#include "os/clock_internal.h"
#include "os/time.h"

namespace os {

void TickSchedule::begin(int hz, uint32_t now) {
  period = hz > 0 ? static_cast<uint32_t>((1000ull << 16) / static_cast<unsigned>(hz)) : 0;
  fraction = 0;
  due = now;
  advance();
}

void TickSchedule::advance() {
  fraction += period;
  due += fraction >> 16;
  fraction &= 0xFFFF;
}

uint32_t TickSchedule::wait(uint32_t now) {
  int32_t ahead = static_cast<int32_t>(due - now);
  if (ahead > 0) return static_cast<uint32_t>(ahead);
  if (ahead < -1000) {
    due = now + 1;
    ++dropped;
    return 1;
  }
  return 0;
}

bool PeriodicTimer::start(int hz, Tick fn, void* arg, int level) {
  stop();
  if (hz < 1 || hz > 1000 || !fn) return false;
  fn_ = fn;
  arg_ = arg;
  hz_ = hz;
  Thread* t = startthread(&PeriodicTimer::run, this, 0);
  if (!t) return false;
  setthreadlevel(threadid(t), level);
  thread_.store(t);
  // Only now may it tick: a tick that stops the timer must find the thread
  // it stops, or a busy machine that ran the first ticks before this store
  // would lose the stop and leave the timer running.
  started_.set();
  return true;
}

void PeriodicTimer::stop() {
  Thread* t = thread_.exchange(nullptr);
  if (!t) return;
  // The request goes to that thread's own record: a thread stopped from its
  // own tick is let go, and must see its stop even once this timer has been
  // started again (or is gone).
  requeststop(t);
  wake_.set();
  if (threadid(t) == currentthreadid()) detachthread(t);
  else jointhread(t);
}

void PeriodicTimer::run(void* p) {
  PeriodicTimer* self = static_cast<PeriodicTimer*>(p);
  self->started_.wait();
  // This run's callback and rate: the timer's own fields may belong to a
  // later start by the time a tick that stopped it returns.
  const Tick fn = self->fn_;
  void* const arg = self->arg_;
  // Reading the clock every tick, the timer is what tells a stop of the
  // whole process from a quiet while.
  // A slow timer reads too seldom to tell anything.
  std::optional<ClockWatch> watch;
  if (self->hz_ >= 10) watch.emplace();
  testclockwait::gofirstwhendue();
  TickSchedule s;
  s.begin(self->hz_, ticks());
  while (!stoprequested()) {
    for (;;) {
      uint32_t ms = s.wait(ticks());
      if (ms == 0) break;
      // Only a thread not yet stopped waits here, so the timer still stands.
      self->wake_.waitfor(ms);
      if (stoprequested()) return;
    }
    fn(arg);
    // A tick that stopped the timer let this thread go: nothing of the timer
    // is touched after it.
    s.advance();
  }
}

}  // namespace os
