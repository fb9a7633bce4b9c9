#include "os/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include "os/thread.h"
#include "os/time.h"

namespace {

// Ticks that fall due in [from, to) on a simulated millisecond clock, with
// the timer thread looking at the clock every step ms.
int ticksdue(os::TickSchedule& s, uint32_t from, uint32_t to, uint32_t step = 1) {
  int n = 0;
  for (uint32_t now = from; static_cast<int32_t>(now - to) < 0; now += step) {
    while (s.wait(now) == 0) {
      ++n;
      s.advance();
    }
  }
  return n;
}

TEST(TickSchedule, KeepsTheExactRateWithoutDrift) {
  struct Case {
    int hz;
    uint32_t ms;
    int ticks;
  } cases[] = {{120, 1000, 120}, {120, 10000, 1200}, {100, 1000, 100}, {1000, 500, 500}, {7, 3000, 21}};
  for (const Case& c : cases) {
    os::TickSchedule s;
    s.begin(c.hz, 0);
    // Ticks due in (0, ms]: the first is a period after the start.
    EXPECT_NEAR(ticksdue(s, 0, c.ms + 1), c.ticks, 1) << c.hz << " Hz over " << c.ms << " ms";
  }
  os::TickSchedule s;
  s.begin(120, 0);
  EXPECT_EQ(s.period, 546133u);
  EXPECT_EQ(s.due, 8u);  // 8.333 ms, carried in the fraction
}

TEST(TickSchedule, SurvivesTheClockWrapping) {
  os::TickSchedule s;
  uint32_t start = 0xFFFFFF00u;
  s.begin(120, start);
  EXPECT_NEAR(ticksdue(s, start, start + 2000), 240, 1);
}

// A stall of more than a second drops the missed ticks; a shorter one is
// caught up at once so that the count stays exact.
TEST(TickSchedule, StallDropsMissedTicksOnlyPastASecond) {
  struct Case {
    uint32_t stall;
    int burstmax, burstmin;
    bool dropped;
  } cases[] = {{3000, 2, 0, true}, {1500, 2, 0, true}, {500, 61, 59, false}};
  for (const Case& c : cases) {
    os::TickSchedule s;
    s.begin(120, 0);
    EXPECT_EQ(ticksdue(s, 0, 1000), 120);
    // Nobody looks at the clock for the stall; then one look at its end.
    uint32_t end = 1000 + c.stall;
    int burst = 0;
    for (int guard = 0; guard < 1000 && s.wait(end) == 0; ++guard) {
      ++burst;
      s.advance();
    }
    EXPECT_LE(burst, c.burstmax) << c.stall;
    EXPECT_GE(burst, c.burstmin) << c.stall;
    EXPECT_EQ(s.dropped != 0, c.dropped) << c.stall;
    // Afterwards the normal rate resumes from the stall's end.
    EXPECT_NEAR(ticksdue(s, end, end + 1000), 120, 2) << c.stall;
  }
}

// The thread itself: it ticks, and stops promptly even from inside a tick.
TEST(PeriodicTimer, TicksAndStops) {
  static std::atomic<int> n{0};
  static os::PeriodicTimer* self;
  n = 0;  // it outlives one run of the test
  os::PeriodicTimer t;
  self = &t;
  EXPECT_FALSE(t.start(0, [](void*) {}, nullptr, 0));
  EXPECT_FALSE(t.start(1001, [](void*) {}, nullptr, 0));
  ASSERT_TRUE(t.start(
      500, [](void*) {
        if (++n == 5) self->stop();
      },
      nullptr, 0));
  for (int i = 0; i < 2000 && t.running(); ++i) os::sleepms(1);
  EXPECT_FALSE(t.running());
  os::sleepms(30);
  EXPECT_EQ(n.load(), 5);
  // A slow rate stops at once, not after its period.
  ASSERT_TRUE(t.start(1, [](void*) {}, nullptr, 0));
  uint64_t t0 = os::microseconds();
  t.stop();
  EXPECT_LT(os::microseconds() - t0, 500000u);
}

// A tick that stops its own timer lets its thread go; started again while
// that tick is still running, the timer ticks on one thread only, the new
// one, and the old thread ends without a tick of the new start.
TEST(PeriodicTimer, AThreadStoppedFromItsTickEndsThoughTheTimerIsStartedAgain) {
  static os::PeriodicTimer* self;
  static std::atomic<bool> stopped{false}, restarted{false};
  static std::atomic<int> newTicks{0};
  static std::mutex lock;
  static std::set<uint64_t> tickers;  // the threads that ran the new start's ticks
  stopped = restarted = false;
  newTicks = 0;
  tickers.clear();
  os::PeriodicTimer t;
  self = &t;
  ASSERT_TRUE(t.start(
      500,
      [](void*) {
        if (stopped.exchange(true)) return;
        self->stop();
        // The owner starts the timer again before this tick returns.
        while (!restarted.load()) os::sleepms(1);
      },
      nullptr, 0));
  while (!stopped.load()) os::sleepms(1);
  ASSERT_TRUE(t.start(
      500,
      [](void*) {
        {
          std::lock_guard<std::mutex> held(lock);
          tickers.insert(os::currentthreadid());
        }
        ++newTicks;
      },
      nullptr, 0));
  restarted = true;
  for (int i = 0; i < 5000 && newTicks.load() < 40; ++i) os::sleepms(1);
  t.stop();
  EXPECT_GE(newTicks.load(), 40);
  std::lock_guard<std::mutex> held(lock);
  EXPECT_EQ(tickers.size(), 1u) << "the stopped thread went on ticking the new start";
}

}  // namespace
