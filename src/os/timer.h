// The periodic timer of the os layer: a thread that ticks at a fixed rate
// against absolute due times on the millisecond clock (os::ticks), so that
// the long-run rate is exact although a period is rarely a whole number of
// milliseconds. A thread more than a second behind drops the missed ticks
// instead of bursting through them.
#pragma once
#include <atomic>
#include <cstdint>

#include "os/thread.h"

namespace os {

// Due times of the tick. Pure arithmetic, so that it can be driven by any clock.
struct TickSchedule {
  uint32_t period = 0;    // milliseconds per tick, 16.16
  uint32_t fraction = 0;  // 16.16 remainder carried to the next tick
  uint32_t due = 0;       // next due time, milliseconds (wraps)
  uint32_t dropped = 0;   // how many times missed ticks were dropped

  // Starts at now; the first tick falls due one period later.
  void begin(int hz, uint32_t now);
  // Moves due to the next tick.
  void advance();
  // Milliseconds to wait from now until due, 0 when due. More than a second
  // behind, the missed ticks are dropped: the next falls due 1 ms from now.
  uint32_t wait(uint32_t now);
};

class PeriodicTimer {
 public:
  using Tick = void (*)(void* arg);
  PeriodicTimer() = default;
  ~PeriodicTimer() { stop(); }
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  // Starts calling fn(arg) hz times a second on a thread of its own at the
  // given scheduling level (see setthreadlevel). False when the thread
  // cannot be made or hz is not 1..1000.
  bool start(int hz, Tick fn, void* arg, int level);
  // Asks the thread to stop, wakes it and joins it. Safe from the tick itself
  // (the thread then ends after the tick returns).
  void stop();
  bool running() const { return thread_.load() != nullptr; }

 private:
  static void run(void* self);
  std::atomic<Thread*> thread_{nullptr};
  Event wake_;
  Event started_;  // set by start once thread_ holds the new thread
  Tick fn_ = nullptr;
  void* arg_ = nullptr;
  int hz_ = 0;
};

}  // namespace os
