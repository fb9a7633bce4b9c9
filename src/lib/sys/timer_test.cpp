#include "lib/sys/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "lib/sys/fatal.h"
#include "lib/sys/threads.h"
#include "os/thread.h"
#include "os/time.h"
#include "os/timer.h"

namespace {

class Timer : public ::testing::Test {
 protected:
  void SetUp() override { initmainthread(); }
  void TearDown() override {
    settickhook(nullptr);
    os::settickoffset(0);
    shutdowntimer();
  }
};

// Real time: the count over a second matches the rate. The tick thread may
// be a little late at either reading, hence a margin of a few ticks.
TEST_F(Timer, DeliversItsRate) {
  inittimer(120);
  ASSERT_EQ(timerhz.load(), 120);
  ASSERT_GT(getticks(), 0u);
  uint32_t k0 = getticks();
  uint64_t t0 = os::microseconds();
  os::sleepms(1000);
  uint32_t k1 = getticks();
  uint64_t t1 = os::microseconds();
  double expected = (t1 - t0) * 120.0 / 1e6;
  EXPECT_NEAR(static_cast<double>(k1 - k0), expected, 3.0);
}

TEST_F(Timer, StallOfTheClockIsNotDeliveredInABurst) {
  inittimer(120);
  ASSERT_EQ(timerhz.load(), 120);
  os::sleepms(50);
  // The clock jumps three seconds ahead, as after a machine stall.
  os::settickoffset(3000);
  uint32_t k0 = getticks();
  uint64_t t0 = os::microseconds();
  os::sleepms(200);
  uint32_t k1 = getticks();
  uint64_t t1 = os::microseconds();
  os::settickoffset(0);
  // The normal rate over the time that passed; a burst would add 360.
  double expected = (t1 - t0) * 120.0 / 1e6;
  EXPECT_LT(k1 - k0, expected + 30);
  EXPECT_GT(k1 - k0, expected / 2);
}

TEST_F(Timer, HookRunsOnTheTimerThread) {
  static std::atomic<int> calls{0};
  static std::atomic<bool> onprimary{false};
  calls = 0;
  settickhook([] {
    ++calls;
    if (isthread(THREAD_PRIMARY)) onprimary = true;
  });
  inittimer(200);
  waitticks(10);
  EXPECT_GE(calls.load(), 10);
  EXPECT_FALSE(onprimary.load());
}

TEST_F(Timer, CountersResetAndDelta) {
  shutdowntimer();
  resetticks();
  uint32_t sys0 = getsystemticks();
  deltaticks();
  for (int i = 0; i < 5; ++i) timertick();
  EXPECT_EQ(getticks(), 5u);
  EXPECT_EQ(ticksince(2), 3);
  EXPECT_EQ(deltaticks(), 5u);
  EXPECT_EQ(deltaticks(), 0u);
  resetticks();
  EXPECT_EQ(getticks(), 0u);
  EXPECT_EQ(getsystemticks() - sys0, 5u);  // the system tick goes on
  EXPECT_EQ(ticksince(3), -3);
}

TEST_F(Timer, WaitTicksWaitsForTheTicksAndRunsTasks) {
  static std::atomic<int> runs{0};
  runs = 0;
  SystemTaskFn task = [](int, int) { return ++runs, 0; };
  inittimer(120);
  addsystemtask(task, 1, 0);
  uint32_t k0 = getticks();
  waitticks(12);
  EXPECT_GE(getticks() - k0, 12u);
  EXPECT_LE(getticks() - k0, 40u);  // a busy machine may let us in late, but not ten periods
  EXPECT_GE(runs.load(), 3);        // the tasks ran meanwhile
  removesystemtask(task);
  shutdowntimer();
  EXPECT_EQ(timerhz.load(), 0);
  waitticks(1000);  // nothing would ever tick: returns at once
}

class TimerDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(TimerDeath, BadRatesAreFatal) {
  EXPECT_EXIT(inittimer(0), ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "inittimer - BAD TIMER FREQUENCY SPECIFIED 0");
  EXPECT_EXIT(inittimer(20000), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "inittimer - BAD TIMER FREQUENCY SPECIFIED 20000");
  EXPECT_EXIT(inittimer(2000), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "inittimer - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.");
}

// System tasks, on a clock the test drives by hand.
class SystemTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    initmainthread();
    shutdowntimer();
    timertick();
    systemtask(0);  // settle the last-scan tick
  }
  void TearDown() override {
    for (SystemTaskFn fn : added_) removesystemtask(fn);
  }
  void add(SystemTaskFn fn, int period, int delay) {
    added_.push_back(fn);
    addsystemtask(fn, period, delay);
  }
  std::vector<SystemTaskFn> added_;
};

struct Log {
  std::vector<uint32_t> at;  // system tick of each run
  std::vector<int> late;
};
Log gLog;
int logtask(int, int late) {
  gLog.at.push_back(getsystemticks());
  gLog.late.push_back(late);
  return 0;
}

TEST_F(SystemTasks, RunByDelayAndPeriod) {
  struct Case {
    int delay, period;
    std::vector<uint32_t> runs;  // ticks after the add, over 20 ticks
  } cases[] = {
      {10, 1, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      // Due at once, but this tick was scanned already: it runs on the next.
      {0, 5, {1, 6, 11, 16}},
      {3, 8, {3, 11, 19}},
  };
  for (const Case& c : cases) {
    gLog = {};
    uint32_t base = getsystemticks();
    add(logtask, c.period, c.delay);
    for (int t = 0; t <= 20; ++t) {
      if (t) timertick();
      for (int i = 0; i < 5; ++i) systemtask(0);  // however often it is called
    }
    std::vector<uint32_t> rel;
    for (uint32_t a : gLog.at) rel.push_back(a - base);
    EXPECT_EQ(rel, c.runs) << "delay " << c.delay << " period " << c.period;
    removesystemtask(logtask);
  }
}

TEST_F(SystemTasks, LateIsTheOverdueTicks) {
  gLog = {};
  add(logtask, 2, 1);
  for (int i = 0; i < 4; ++i) timertick();  // nobody scans meanwhile
  systemtask(0);
  ASSERT_EQ(gLog.late.size(), 1u);
  EXPECT_EQ(gLog.late[0], 3);
  // The next run counts its period from the late run.
  timertick();
  systemtask(0);
  EXPECT_EQ(gLog.late.size(), 1u);
  timertick();
  systemtask(0);
  ASSERT_EQ(gLog.late.size(), 2u);
  EXPECT_EQ(gLog.late[1], 0);
}

TEST_F(SystemTasks, ResultsAreOredAndReAddUpdatesTheSlot) {
  SystemTaskFn one = [](int arg, int) { return arg & 1; };
  SystemTaskFn four = [](int, int) { return 4; };
  add(one, 1, 0);
  add(four, 1, 0);
  timertick();
  EXPECT_EQ(systemtask(3), 5);
  EXPECT_EQ(systemtask(3), 0);  // same tick: nothing runs twice
  add(four, 1, 5);              // updates, no second slot
  timertick();
  EXPECT_EQ(systemtask(1), 1);
  removesystemtask(four);
  removesystemtask(four);  // not there any more: nothing happens
}

// A task that waits inside the library (and so scans again) is not
// re-entered, and a task may remove itself while it runs.
TEST_F(SystemTasks, BusyTaskIsNotReenteredAndMayRemoveItself) {
  static int depth, maxdepth, runs;
  depth = maxdepth = runs = 0;
  static SystemTaskFn self;
  self = [](int, int) {
    ++runs;
    ++depth;
    if (depth > maxdepth) maxdepth = depth;
    timertick();
    systemtask(0);  // a nested scan at a new tick
    removesystemtask(self);
    --depth;
    return 0;
  };
  add(self, 1, 0);
  timertick();
  systemtask(0);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(maxdepth, 1);
  for (int i = 0; i < 3; ++i) {
    timertick();
    systemtask(0);
  }
  EXPECT_EQ(runs, 1);  // removed itself
}

template <int N>
int numbered(int, int) {
  return N;
}

template <int... N>
void addall(std::integer_sequence<int, N...>) {
  (addsystemtask(numbered<N>, 100, 100), ...);
}

TEST_F(TimerDeath, FullTaskListAndWrongThreadAreFatal) {
  EXPECT_EXIT(
      {
        addall(std::make_integer_sequence<int, 16>{});
        addsystemtask(numbered<3>, 1, 1);  // already there: updates
        std::fprintf(stderr, "sixteen fit;");
        addsystemtask(numbered<16>, 1, 1);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "sixteen fit;.*addsystemtask - LIST FULL");
  EXPECT_EXIT(
      {
        initmainthread();
        std::thread([] { systemtask(0); }).join();
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
      "systemtask - DO NOT, REPEAT NOT, CALL THIS FROM THREADS OTHER THAN THE MAIN ONE!");
}

TEST(FrameRate, ResetStartsANewSecond) {
  framerate = {12, 30, 29, 0};
  timertick();
  resetframerate();
  EXPECT_EQ(framerate.frames, 0);
  EXPECT_EQ(framerate.current, 0);
  EXPECT_EQ(framerate.average, 0);
  EXPECT_EQ(framerate.lastreport, getsystemticks());
}

}  // namespace
