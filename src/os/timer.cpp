#include "os/timer.h"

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
  stop_.store(false);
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
  stop_.store(true);
  wake_.set();
  if (threadid(t) == currentthreadid()) detachthread(t);
  else jointhread(t);
}

void PeriodicTimer::run(void* p) {
  PeriodicTimer* self = static_cast<PeriodicTimer*>(p);
  self->started_.wait();
  TickSchedule s;
  s.begin(self->hz_, ticks());
  while (!self->stop_.load()) {
    for (;;) {
      uint32_t ms = s.wait(ticks());
      if (ms == 0) break;
      self->wake_.waitfor(ms);
      if (self->stop_.load()) return;
    }
    self->fn_(self->arg_);
    s.advance();
  }
}

}  // namespace os
