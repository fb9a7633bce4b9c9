#include "os/time.h"

#include <gtest/gtest.h>

#include "os/clock_internal.h"

TEST(OsTime, TicksAdvanceWithSleep) {
  uint32_t t0 = os::ticks();
  os::sleepms(20);
  uint32_t dt = os::ticks() - t0;
  EXPECT_GE(dt, 19u);
  EXPECT_LT(dt, 2000u);
}

TEST(OsTime, UnsignedDifferenceSurvivesWrap) {
  os::settickoffset(0xFFFFFFFFu - os::ticks() - 5);
  uint32_t before = os::ticks();
  os::sleepms(20);
  uint32_t after = os::ticks();
  os::settickoffset(0);
  EXPECT_LT(after, before);  // the count wrapped
  EXPECT_GE(after - before, 19u);
}

// The game's time leaves out a gap in the clock's reads only while a steady
// reader watches it: then nothing of ours ran, the process stood still.
TEST(RunningClock, LeavesOutAStandOnlyWhileWatched) {
  struct Case {
    const char* name;
    int watchers;
    uint64_t gap;             // microseconds between two reads after steady ones
    uint64_t gameAfterGap;    // the game's time at the read after the gap
  };
  // Steady reads every 8 ms up to 80 ms; the next read comes gap later.
  const Case cases[] = {
      {"a minute's stop, watched", 1, 60000000, 80000},
      {"a stop of just over a second, watched", 1, 1000001, 80000},
      {"a second's stall counts, watched", 1, 1000000, 1080000},
      {"a busy frame counts", 1, 300000, 380000},
      {"a minute unwatched counts", 0, 60000000, 60080000},
      {"two watchers, one gone", 2, 5000000, 80000},
  };
  for (const Case& c : cases) {
    os::RunningClock clock;
    for (int i = 0; i < c.watchers; ++i) clock.watch(true, 0);
    if (c.watchers == 2) clock.watch(false, 0);
    uint64_t raw = 0;
    for (; raw <= 80000; raw += 8000) EXPECT_EQ(clock.read(raw), raw) << c.name;
    raw -= 8000;
    EXPECT_EQ(clock.read(raw + c.gap), c.gameAfterGap) << c.name;
    // And on from there at the clock's own pace.
    EXPECT_EQ(clock.read(raw + c.gap + 8000), c.gameAfterGap + 8000) << c.name;
  }
}

// A watch that begins late does not take the quiet time before it for a
// stand, a watch that ends lets the next gap count, and an earlier raw
// time (a reader late with its read) never turns the game's time back.
TEST(RunningClock, AWatchCountsFromItsStartAndTimeNeverGoesBack) {
  os::RunningClock clock;
  EXPECT_EQ(clock.read(1000), 1000u);
  clock.watch(true, 50000000);  // fifty seconds of nobody reading, then a watch
  EXPECT_EQ(clock.read(50008000), 50008000u);
  EXPECT_EQ(clock.read(50016000), 50016000u);
  EXPECT_EQ(clock.read(50010000), 50016000u);  // late, not back
  EXPECT_EQ(clock.read(70016000), 50016000u);  // stood still twenty seconds
  clock.watch(false, 70016000);
  EXPECT_EQ(clock.read(90016000), 70016000u);  // unwatched: the twenty count
  clock.restart(5);
  EXPECT_EQ(clock.read(7), 7u);
}
