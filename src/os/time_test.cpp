#include "os/time.h"

#include <gtest/gtest.h>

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
