// The replay recorder: frames kept by time, the playback that carries
// bounces and hits over skipped frames, and its limits.
#include <gtest/gtest.h>

#include "app/res/testfiles.h"
#include "os/time.h"
#include "round/physics/ball_state.h"
#include "roundui/replay.h"

namespace {

class Recorder : public restest::TempInstall {
 protected:
  void TearDown() override {
    ReplayFreeBuffer();
    gReplayPlaying = 0;
    TempInstall::TearDown();
  }
  static void Add(uint32_t time, float z, uint32_t flags = 0, uint32_t motion = 0, uint8_t object = 0) {
    BallState s;
    s.flags = flags;
    s.motion = motion;
    s.lastHitObject = object;
    const Vec3 p{0.0f, float(time), z};
    const Vec3 spin{1.0f, 2.0f, float(time)};
    ReplayAddFrame(time, &p, &s, &spin);
  }
};

TEST_F(Recorder, PlaybackShowsTheNewestFrameReachedAndHoldsTheLast) {
  ASSERT_EQ(ReplayStartRecording(1000), ERR_NONE);
  for (uint32_t t : {1000u, 1100u, 1200u, 1300u}) Add(t, 5.0f);
  ReplayStopRecording(1400);
  EXPECT_EQ(ReplayFrameCount(), 4u);
  EXPECT_EQ(ReplayGetEndTime(), 0xFFFFFFFFu) << "not playing";
  EXPECT_EQ(ReplayGetFrameTime(), 0u);
  ReplayStartPlayback();
  const uint32_t base = ReplayRewind();
  EXPECT_EQ(gReplayPlaying, 1);
  EXPECT_EQ(ReplayGetEndTime(), base + 400);
  struct Case {
    uint32_t at;
    float y;
  } cases[] = {{0, 1000.0f}, {99, 1000.0f}, {100, 1100.0f}, {250, 1200.0f}, {399, 1300.0f}, {400, 1300.0f}, {5000, 1300.0f}};
  for (const Case& c : cases) {
    ReplayAdvance(base + c.at);
    EXPECT_EQ(ReplayGetBallPosition()->y, c.y) << c.at;
  }
  EXPECT_EQ(ReplayGetFrameTime(), base + 300);
  EXPECT_EQ(ReplayGetAuxVector()->z, 1300.0f);
  // A time before the base shows the first frame (the clock of a new
  // process may not be 50 ms on yet).
  ReplayRewind();
  ReplayAdvance(base >= 50 ? base - 50 : 0);
  EXPECT_EQ(ReplayGetBallPosition()->y, 1000.0f);
  EXPECT_EQ(ReplayGetLastPosition()->y, 1300.0f);
}

TEST_F(Recorder, ABounceOrHitBetweenTwoAdvancesIsNotLost) {
  ASSERT_EQ(ReplayStartRecording(0), ERR_NONE);
  Add(0, 5.0f);
  Add(10, 4.0f, BALL_ON_GROUND);
  Add(20, 5.0f, BALL_COLLIDED, MOTION_HIT_HIGH_OBJECT, 0x33);
  Add(30, 6.0f);
  Add(40, 7.0f);
  ReplayStopRecording(100);
  ReplayStartPlayback();
  const uint32_t base = ReplayRewind();
  EXPECT_EQ(ReplayGetPlaybackStatus(), 0);
  ReplayAdvance(base + 35);
  const ReplayBallStatus* s = ReplayGetStateBits();
  EXPECT_EQ(ReplayGetBallPosition()->y, 30.0f);
  EXPECT_TRUE(s->flags & BALL_ON_GROUND) << "the bounce passed over";
  EXPECT_TRUE(s->flags & BALL_COLLIDED);
  EXPECT_EQ(s->object, 0x33);
  EXPECT_TRUE(s->motion & MOTION_HIT_HIGH_OBJECT);
  // The status turned at the first frame lower than the one before, and
  // stays though the ball climbs again.
  ReplayAdvance(base + 45);
  EXPECT_EQ(ReplayGetPlaybackStatus(), 0) << "frame 4 is higher than frame 3";
  ReplayRewind();
  ReplayAdvance(base + 10);
  EXPECT_EQ(ReplayGetPlaybackStatus(), 1);
  ReplayAdvance(base + 45);
  EXPECT_EQ(ReplayGetPlaybackStatus(), 1);
  EXPECT_TRUE(ReplayGetStateBits()->flags & BALL_COLLIDED) << "the hit of frame 2, passed over";
  ReplayAdvance(base + 46);
  EXPECT_FALSE(ReplayGetStateBits()->flags & BALL_COLLIDED) << "frame 4's own status when nothing is passed";
}

TEST_F(Recorder, FiveHundredFiftyFramesAndNoMoreAndARecordingIsNotRestarted) {
  ASSERT_EQ(ReplayStartRecording(0), ERR_NONE);
  for (uint32_t k = 0; k < kReplayFrames; ++k) Add(k, 1.0f);
  EXPECT_EQ(ReplayFrameCount(), 550u);
  Add(9999, 1.0f);
  EXPECT_EQ(ReplayFrameCount(), 550u);
  EXPECT_EQ(ReplayGetLastPosition()->y, 549.0f);
  // Started again while recording: neither cleared nor moved.
  ASSERT_EQ(ReplayStartRecording(500), ERR_NONE);
  EXPECT_EQ(ReplayFrameCount(), 550u);
  ReplayStopRecording(600);
  ReplayStartPlayback();
  EXPECT_EQ(ReplayGetEndTime(), ReplayRewind() + 600) << "the length from the first start";
  // Only the recorded bits of the status are kept.
  ReplayFreeBuffer();
  ASSERT_EQ(ReplayStartRecording(0), ERR_NONE);
  Add(0, 1.0f, 0xFFFFFFFFu, 0xFFFFFFFFu);
  ReplayStopRecording(10);
  EXPECT_EQ(ReplayGetLastStateBits()->flags, 0x0000FFFFu);
  EXPECT_EQ(ReplayGetLastStateBits()->motion, 0x00FFFFFFu);
}

}  // namespace
