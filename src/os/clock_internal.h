// The test clock's waits, for the os layer's own wait primitives (time.h
// says what the test clock is). Nothing outside src/os includes this.
#pragma once
#include <cstdint>
#include <mutex>

namespace os {

// The game's clock leaves out the time the process stood still (stopped by
// SIGSTOP or a terminal's Ctrl+Z, or starved of the processor for a whole
// second), so that a flight, a swing or a time-out goes on from where it
// stood instead of jumping by the pause. Only while a watcher reads the
// clock steadily can a long gap between reads tell that: the periodic timer
// reads it every tick. Pure arithmetic over a raw clock; the caller guards it.
struct RunningClock {
  static constexpr uint64_t kStandStillUs = 1000000;  // a gap longer than this stood still
  uint64_t last = 0;   // raw time of the last read
  uint64_t stood = 0;  // raw time left out, microseconds
  int watchers = 0;

  // The game's time at raw time raw (read in order: an earlier raw counts
  // as the last one).
  uint64_t read(uint64_t raw) {
    if (raw < last) raw = last;
    if (watchers > 0 && raw - last > kStandStillUs) stood += raw - last;
    last = raw;
    return raw - stood;
  }
  // A watcher begins or ends reading steadily. A watch begins at raw: the
  // unwatched time before it was not standing still.
  void watch(bool on, uint64_t raw) {
    if (on) {
      if (watchers++ == 0 && raw > last) last = raw;
    } else if (watchers > 0) {
      --watchers;
    }
  }
  // Starts over at raw, the game's time being raw (a change of clocks).
  void restart(uint64_t raw) {
    last = raw;
    stood = 0;
  }
};

// While one lives, the calling thread reads the clock steadily (at least a
// few times a second), so that a longer gap means the process stood still.
class ClockWatch {
 public:
  ClockWatch();
  ~ClockWatch();
  ClockWatch(const ClockWatch&) = delete;
  ClockWatch& operator=(const ClockWatch&) = delete;
};

}  // namespace os

namespace os::testclockwait {

// Parks the calling thread until wake(channel) or until the test clock
// reaches deadline (os::microseconds; NO_DEADLINE for none). lk is held on
// entry, released while parked and held again on return. The caller tests
// its condition under lk before and after, as with a condition variable:
// whoever changes that condition does so under lk and then calls wake, so
// that no wake is lost. Returns at once when the deadline has passed.
void park(const void* channel, uint64_t deadline, std::unique_lock<std::mutex>& lk);

// As park, and also until one of fds (at most 2) has something to read: a
// settle of the clock looks at them once every thread has parked, so that
// bytes another process wrote before the settle are read within it.
void parkreadable(const void* channel, const int* fds, int nfds, uint64_t deadline,
                  std::unique_lock<std::mutex>& lk);

// Ends the parks on channel (each parked thread runs again).
void wake(const void* channel);

// The calling thread goes on first among the threads due at one moment,
// the others once it has settled: the periodic timer's, as a machine's timer
// interrupt comes before the threads waiting for that moment, so that what
// they read of its work is the same on every run.
void gofirstwhendue();

// The calling thread takes part in settling: the test clock waits for it
// whenever it is not parked. startthread's threads join as they start and
// leave as they end.
void join();
void leave();

// While one lives, the calling thread waits outside the clock (for another
// thread to end, for a person to answer a box): it counts as settled until
// it ends or wake(channel) says its wait is over (a thread that ends wakes
// the channel of its own record, for its joiner).
class External {
 public:
  explicit External(const void* channel = nullptr);
  ~External();
  External(const External&) = delete;
  External& operator=(const External&) = delete;

 private:
  bool counted_ = false;
};

}  // namespace os::testclockwait
