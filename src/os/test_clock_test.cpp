// The test clock: game time stands still until advanced, every wait of the
// os layer ends at its game-time deadline, and an advance returns only when
// our threads have done what that time asked of them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/thread.h"
#include "os/time.h"
#include "os/timer.h"
#include "os/window.h"

namespace {

class TestClock : public ::testing::Test {
 protected:
  void SetUp() override { os::settestclock(true); }
  void TearDown() override { os::settestclock(false); }

  // Starts fn on a thread of ours (which takes part in settling).
  static os::Thread* Start(std::function<void()>* fn) {
    return os::startthread([](void* p) { (*static_cast<std::function<void()>*>(p))(); }, fn, 0);
  }
};

TEST_F(TestClock, TimeStandsStillUntilAdvanced) {
  const uint32_t t0 = os::ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(os::ticks(), t0);
  // From another thread too, as the control's advances come.
  uint32_t after = 0;
  std::thread control([&] { after = os::advancetestclock(250); });
  control.join();
  EXPECT_EQ(after, t0 + 250);
  EXPECT_EQ(os::ticks(), t0 + 250);
}

// Each wait ends exactly at its deadline in game time, and what the thread
// does then is done before the advance returns: the times it saw are the
// due times, however the machine schedules it.
// The clock the random numbers are seeded from is game time too, so that a
// scripted run draws the same numbers on every run.
TEST_F(TestClock, TheMachineClockIsGameTime) {
  EXPECT_EQ(os::machineticks(), os::ticks());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(os::machineticks(), os::ticks());
  std::thread control([] { os::advancetestclock(1234); });
  control.join();
  EXPECT_EQ(os::machineticks(), os::ticks());
}

TEST_F(TestClock, WaitsEndAtTheirDeadlinesAndTheirWorkIsDoneBeforeTheAdvanceReturns) {
  struct Case {
    const char* name;
    std::function<void(uint32_t)> wait;  // waits the given ms
  };
  os::Event neverSet;
  const std::vector<Case> cases = {
      {"sleep", [](uint32_t ms) { os::sleepms(ms); }},
      {"event", [&](uint32_t ms) { EXPECT_FALSE(neverSet.waitfor(ms)); }},
      {"message wait", [](uint32_t ms) { EXPECT_FALSE(os::waitmessage(ms)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> woke;
    std::atomic<bool> done{false};
    const uint32_t t0 = os::ticks();
    std::function<void()> body = [&] {
      os::makequeue();
      for (uint32_t ms : {7u, 20u, 13u}) {
        c.wait(ms);
        woke.push_back(os::ticks() - t0);
        // Work that takes wall time: the advance waits for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      done = true;
    };
    os::Thread* t = Start(&body);
    ASSERT_NE(t, nullptr);
    os::advancetestclock(30);
    EXPECT_EQ(woke, (std::vector<uint32_t>{7, 27}));
    os::advancetestclock(30);
    EXPECT_TRUE(done.load());
    EXPECT_EQ(woke, (std::vector<uint32_t>{7, 27, 40}));
    os::jointhread(t);
  }
}

// A signal or a posted message wakes its waiter at the current game time,
// and settling waits until the woken thread has handled it.
TEST_F(TestClock, AWakeIsHandledAtTheCurrentTimeWhenTheProgramSettles) {
  os::Event go;
  std::atomic<int> handled{0};
  uint32_t at = 0;
  std::function<void()> body = [&] {
    go.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    at = os::ticks();
    handled = 1;
  };
  os::Thread* t = Start(&body);
  os::advancetestclock(100);
  const uint32_t now = os::ticks();
  EXPECT_EQ(handled.load(), 0);
  go.set();
  os::settletestclock();
  EXPECT_EQ(handled.load(), 1);
  EXPECT_EQ(at, now);
  os::jointhread(t);
}

// While the control looks at the program's data, the program stands
// still: a message posted from a thread outside the clock (as the
// network's are) wakes its waiter only when the look ends, and then at
// the same game time.
TEST_F(TestClock, AWakeMadeWhileTheProgramIsHeldStillComesWhenTheHoldEnds) {
  os::Event go;
  std::atomic<int> handled{0};
  std::function<void()> body = [&] {
    go.wait();
    handled = 1;
  };
  os::Thread* t = Start(&body);
  os::settletestclock();
  const uint32_t now = os::ticks();
  {
    os::TestClockStill still;
    std::thread outside([&] { go.set(); });
    outside.join();
    // Long enough for a thread woken by mistake to have run.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(handled.load(), 0);
  }
  os::settletestclock();
  EXPECT_EQ(handled.load(), 1);
  EXPECT_EQ(os::ticks(), now);
  os::jointhread(t);
}

// The periodic timer ticks on game time: a second of it is exactly its
// rate of ticks, each handled before the advance returns.
TEST_F(TestClock, APeriodicTimerTicksItsRateInASecondOfGameTime) {
  std::atomic<int> ticks{0};
  os::PeriodicTimer timer;
  ASSERT_TRUE(timer.start(
      120, [](void* n) { ++*static_cast<std::atomic<int>*>(n); }, &ticks, 0));
  os::advancetestclock(1000);
  EXPECT_EQ(ticks.load(), 120);
  os::advancetestclock(500);
  EXPECT_EQ(ticks.load(), 180);
  timer.stop();
}

// A thread due at the same moment as a tick of the periodic timer goes on
// after the tick, as a machine's timer interrupt comes before the threads
// waiting for that moment: what it reads of the tick's work (the sound's
// progress, the tick count) is the same on every run. The sleeper is due at
// every tick of a 125 a second timer (each 8 ms), many times over.
TEST_F(TestClock, AThreadDueAtATickOfThePeriodicTimerGoesOnAfterTheTick) {
  std::atomic<int> ticks{0};
  os::PeriodicTimer timer;
  ASSERT_TRUE(timer.start(
      125, [](void* n) { ++*static_cast<std::atomic<int>*>(n); }, &ticks, 0));
  std::vector<int> seen;  // the ticks the sleeper saw at each wake
  std::atomic<bool> done{false};
  std::function<void()> body = [&] {
    for (int i = 0; i < 60; ++i) {
      os::sleepms(8);
      seen.push_back(ticks.load());
    }
    done = true;
  };
  // Started at a tick's moment, so that its wakes fall on the ticks.
  os::advancetestclock(8);
  ASSERT_EQ(ticks.load(), 1);
  os::Thread* t = Start(&body);
  for (int i = 0; i < 100 && !done.load(); ++i) os::advancetestclock(10);
  os::jointhread(t);
  timer.stop();
  ASSERT_EQ(seen.size(), 60u);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], int(i) + 2) << "wake " << i;
}

// Threads due at one moment go on one at a time, each after the one before
// has settled, in the order the threads began on the clock: what each does
// never meets the other's work half done, however long it takes. Each
// here takes a while of the machine's time over its work.
TEST_F(TestClock, ThreadsDueAtOneMomentGoOnOneAfterTheOtherInTheirOrder) {
  std::mutex lock;
  std::vector<std::string> seen;
  auto note = [&](const std::string& what) {
    std::lock_guard<std::mutex> g(lock);
    seen.push_back(what);
  };
  struct Case {
    const char* name;
    uint32_t waitA, waitB;  // each thread's wait (game ms) before its work
    const char* order;
  } cases[] = {
      {"due together", 10, 10, "A< A> B< B>"},
      {"A due later", 12, 10, "B< B> A< A>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    auto work = [&](const char* who, uint32_t wait) {
      return std::function<void()>([&note, who, wait] {
        os::sleepms(wait);
        note(std::string(who) + "<");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        note(std::string(who) + ">");
      });
    };
    std::function<void()> a = work("A", c.waitA), b = work("B", c.waitB);
    os::Thread* ta = Start(&a);
    os::Thread* tb = Start(&b);
    os::advancetestclock(20);
    os::jointhread(ta);
    os::jointhread(tb);
    std::string order;
    for (const std::string& s : seen) order += (order.empty() ? "" : " ") + s;
    EXPECT_EQ(order, c.order);
  }
}

// A program that stands still (stopped and continued) finds its time where
// it stood while its periodic timer runs: a wait begun before the stand
// ends as long after it as it would have without, the timer goes on at its
// rate without a burst, and the calendar has moved on by the stand.
TEST_F(TestClock, AStandOfTheProgramIsLeftOutOfItsTime) {
  std::atomic<int> ticks{0};
  os::PeriodicTimer timer;
  ASSERT_TRUE(timer.start(
      120, [](void* n) { ++*static_cast<std::atomic<int>*>(n); }, &ticks, 0));
  os::advancetestclock(500);
  std::atomic<uint32_t> woke{0};
  std::function<void()> sleeper = [&] {
    os::sleepms(300);
    woke = os::ticks();
  };
  const uint32_t t0 = os::ticks();
  const int64_t day0 = os::calendarseconds();
  os::Thread* t = Start(&sleeper);
  os::advancetestclock(100);
  const int before = ticks.load();
  const uint32_t after = os::standtestclock(60000);
  EXPECT_LE(after - t0, 110u) << "the game's time jumped by the stand";
  EXPECT_GE(os::calendarseconds() - day0, 60);
  EXPECT_EQ(woke.load(), 0u) << "the sleep ended at the stand";
  EXPECT_LE(ticks.load() - before, 2) << "the timer burst through the stand";
  os::advancetestclock(200);
  os::jointhread(t);
  EXPECT_EQ(woke.load() - t0, 300u);
  EXPECT_NEAR(ticks.load() - before, 24, 2);
  timer.stop();
}

// With nothing reading the clock steadily a quiet time cannot be told from
// a stand: the stand counts in full.
TEST_F(TestClock, AStandWithoutThePeriodicTimerCountsInFull) {
  const uint32_t t0 = os::ticks();
  EXPECT_EQ(os::standtestclock(5000) - t0, 5000u);
}

// Window timers are due on game time as well.
TEST_F(TestClock, AThreadTimerComesAsItsPeriodOfGameTimePasses) {
  std::vector<uint32_t> at;
  std::atomic<bool> stop{false};
  const uint32_t t0 = os::ticks();
  std::function<void()> body = [&] {
    os::makequeue();
    const uint32_t id = os::settimer(0, 0, 50);
    os::Msg m;
    while (!stop && os::getmessage(&m, 0, 0, 0) > 0)
      if (m.message == os::WM_TIMER) at.push_back(os::ticks() - t0);
    os::killtimer(0, id);
  };
  os::Thread* t = Start(&body);
  os::advancetestclock(170);
  EXPECT_EQ(at, (std::vector<uint32_t>{50, 100, 150}));
  stop = true;
  os::postthreadmessage(os::threadid(t), os::WM_USER, 0, 0);
  os::jointhread(t);
}

// A thread waiting for another to end waits outside the clock: the advance
// that lets the other end is not held up by it.
TEST_F(TestClock, AJoinWaitsForTheJoinedThreadsTimeWithoutHoldingTheClock) {
  std::function<void()> sleeper = [] { os::sleepms(200); };
  std::atomic<bool> joined{false};
  std::function<void()> joiner = [&] {
    os::Thread* s = Start(&sleeper);
    os::jointhread(s);
    joined = true;
  };
  os::Thread* j = Start(&joiner);
  os::advancetestclock(199);
  EXPECT_FALSE(joined.load());
  os::advancetestclock(1);
  EXPECT_TRUE(joined.load());
  os::jointhread(j);
}

// A condition whose timed wait follows the clock, for the layers above.
TEST_F(TestClock, AClockConditionTimesOutOnGameTimeAndWakesOnANotify) {
  std::mutex m;
  os::ClockCondition c;
  bool flag = false;
  std::vector<bool> results;
  std::function<void()> body = [&] {
    std::unique_lock<std::mutex> lk(m);
    results.push_back(c.waitfor(lk, 40, [&] { return flag; }));
    results.push_back(c.waitfor(lk, 1000, [&] { return flag; }));
  };
  os::Thread* t = Start(&body);
  os::advancetestclock(40);
  EXPECT_EQ(results, (std::vector<bool>{false}));
  {
    std::lock_guard<std::mutex> lk(m);
    flag = true;
  }
  c.notifyall();
  os::settletestclock();
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
  os::jointhread(t);
}

}  // namespace

// Without the test clock time is the wall clock's.
TEST(WallClock, TicksFollowTheWallClock) {
  ASSERT_FALSE(os::testclock());
  const uint32_t t0 = os::ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GE(os::ticks() - t0, 29u);
  EXPECT_EQ(os::advancetestclock(1000) - t0 < 1000, true);
}

// A driver's advance may be under way, waiting for the program to settle,
// when the test switches the clock off (fmtest::ClockDriver's end): once
// off, the game's time is the wall clock's again and goes on, not held at
// the time that advance was heading for until the wall catches up with it.
TEST(WallClock, AnAdvanceUnderWayWhenTheClockGoesOffLeavesTheWallClockRunning) {
  os::settestclock(true);
  const uint32_t t0 = os::ticks();
  constexpr uint32_t kHour = 3600000;
  std::mutex m;
  std::condition_variable cv;
  bool woke = false, release = false;
  // A thread of the program that wakes a second in and is then busy (not
  // waiting on the clock), so that the advance waits in its settling.
  std::thread busy([&] {
    os::jointestclock();
    os::sleepms(1000);
    std::unique_lock<std::mutex> lk(m);
    woke = true;
    cv.notify_all();
    cv.wait(lk, [&] { return release; });
  });
  // Steps as fmtest::ClockDriver takes them (an hour each here): the step
  // that wakes the busy thread waits in its settling until the clock is off.
  std::atomic<bool> stop{false};
  std::thread driver([&] {
    while (!stop.load()) os::advancetestclock(kHour);
  });
  {
    std::unique_lock<std::mutex> lk(m);
    cv.wait(lk, [&] { return woke; });
  }
  stop.store(true);
  os::settestclock(false);
  driver.join();
  {
    std::lock_guard<std::mutex> lk(m);
    release = true;
  }
  cv.notify_all();
  busy.join();
  EXPECT_LT(os::ticks() - t0, kHour) << "the game's time stands at an advance's end";
  const uint32_t t1 = os::ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GE(os::ticks() - t1, 29u) << "and goes on with the wall";
}
