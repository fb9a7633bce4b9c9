/*
 * Drives the time-out by shifting the clock with an offset and polling by hand, so no test has to
 * wait.
 */
#include "app/util/timeout.h"

#include <gtest/gtest.h>

#include "os/time.h"

namespace {

int gFired = 0;
void Fire() { ++gFired; }

// Moves the millisecond clock on without waiting.
class Timeouts : public testing::Test {
 protected:
  void SetUp() override {
    offset_ = 0;
    os::settickoffset(0);
    gFired = 0;
  }
  void TearDown() override {
    os::settickoffset(0);
    // The time-out is global, so it is disarmed here to keep Fire from running in a later test.
    SetTimeout(nullptr, 0);
  }
  void Advance(uint32_t ms) {
    offset_ += ms;
    os::settickoffset(offset_);
  }
  uint32_t offset_ = 0;
};

}  // namespace

TEST_F(Timeouts, FiresOnceAtItsDeadline) {
  SetTimeout(Fire, 3);
  PollTimeout();
  Advance(2900);
  PollTimeout();
  EXPECT_EQ(gFired, 0);
  Advance(200);
  PollTimeout();
  EXPECT_EQ(gFired, 1);
  Advance(10000);
  PollTimeout();
  EXPECT_EQ(gFired, 1);
  // Armed again, it fires again.
  SetTimeout(Fire, 1);
  // Exactly on the deadline the difference is 0, which already counts as due.
  Advance(1000);
  PollTimeout();
  EXPECT_EQ(gFired, 2);
}

TEST_F(Timeouts, PausedNeverFiresAndRestartsInFull) {
  SetTimeout(Fire, 2);
  Advance(1500);
  RestartTimeout(1);
  Advance(100000);
  PollTimeout();
  EXPECT_EQ(gFired, 0);
  RestartTimeout(0);
  // The 1500 ms spent before the pause do not count: the full 2000 ms run again from the restart.
  Advance(1999);
  PollTimeout();
  EXPECT_EQ(gFired, 0);
  Advance(1);
  PollTimeout();
  EXPECT_EQ(gFired, 1);
}

TEST_F(Timeouts, NewTimeoutReplacesTheOld) {
  SetTimeout(Fire, 1);
  SetTimeout(Fire, 5);
  Advance(1500);
  PollTimeout();
  EXPECT_EQ(gFired, 0);
  // 5000 ms in all; a count of 1 shows that the replaced time-out never ran.
  Advance(3500);
  PollTimeout();
  EXPECT_EQ(gFired, 1);
}

TEST_F(Timeouts, DeadlineAcrossTheClockWrap) {
  // Put the clock 500 ms before it wraps.
  uint32_t now = os::ticks();
  offset_ = 0xFFFFFFFFu - now - 500;
  os::settickoffset(offset_);
  // The deadline wraps to about 499. A plain comparison would find the clock, still near its
  // maximum, past it and fire at once; the signed difference stays negative until the clock has
  // wrapped too.
  SetTimeout(Fire, 1);
  Advance(400);
  PollTimeout();
  EXPECT_EQ(gFired, 0);
  Advance(700);  // past the wrap and the deadline
  PollTimeout();
  EXPECT_EQ(gFired, 1);
}
