// Runs the game's own code in this process on the test clock: the test's
// thread takes part in settling and a thread of the driver moves game time
// on in small steps whenever the program has settled, so every sleep, timed
// wait and animation of the code under test ends as soon as it is due
// rather than in real time. The test's loop must wait (os::waitmessage,
// os::sleepms) where it would otherwise spin.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "os/time.h"

namespace fmtest {

class ClockDriver {
 public:
  explicit ClockDriver(uint32_t stepMs = 10) {
    os::settestclock(true);
    os::jointestclock();
    driver_ = std::thread([this, stepMs] {
      while (!stop_.load()) os::advancetestclock(stepMs);
    });
  }
  ~ClockDriver() {
    stop_.store(true);
    // Nobody takes part any more: the driver's last advance ends.
    os::settestclock(false);
    driver_.join();
  }
  ClockDriver(const ClockDriver&) = delete;
  ClockDriver& operator=(const ClockDriver&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread driver_;
};

}  // namespace fmtest
