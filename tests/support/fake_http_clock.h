// Ten seconds of the score service's HTTP waits in a moment: installed,
// every 50-ms sleep of the layer counts a whole 50 ms on this clock but
// waits only 1 ms of real time. Removed again when it goes.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "net/net_http.h"

namespace fmtest {

class FakeHttpClock {
 public:
  FakeHttpClock() {
    Ms() = 0;
    SetNetHttpClock(&kClock);
  }
  ~FakeHttpClock() { SetNetHttpClock(nullptr); }
  FakeHttpClock(const FakeHttpClock&) = delete;
  FakeHttpClock& operator=(const FakeHttpClock&) = delete;
  // The time that has passed on it.
  uint32_t ElapsedMs() const { return Ms().load(); }

 private:
  static std::atomic<uint32_t>& Ms() {
    static std::atomic<uint32_t> ms{0};
    return ms;
  }
  static uint32_t Seconds() { return Ms().load() / 1000; }
  static void Sleep(uint32_t ms) {
    Ms() += ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  static constexpr NetHttpClock kClock = {Seconds, Sleep};
};

}  // namespace fmtest
