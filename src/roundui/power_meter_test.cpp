#include "roundui/power_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/util/app_globals.h"
#include "app/util/input_poll.h"
#include "app/util/rand_table.h"
#include "app/util/random.h"
#include "os/input.h"
#include "os/message.h"
#include "os/time.h"
#include "os/window.h"
#include "round/physics/physics_testing.h"
#include "roundui/target_arc.h"
#include "roundui/toolbar.h"

namespace {

os::lresult QueueProc(os::hwnd w, uint32_t m, os::wparam wp, os::lparam lp) {
  return os::defwindowproc(w, m, wp, lp);
}

// A human golfer on the physics hole with the meter, a queue window for the
// swing's polls, and the needle driven tick by tick: each tick pretends that
// ms milliseconds passed since the last move.
class Meter : public testing::Test {
 protected:
  void SetUp() override {
    os::settickoffset(0);
    os::clearkeystate();
    gMainWindow = os::createwindow("power meter test", QueueProc, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(gMainWindow, 0u);
    gMouseButtonDown = gKeyDown = 0;
    hole_.player.club = CLUB_7_IRON;
    hole_.player.shotType = SHOT_TYPE_AUTO;
    gGolfState = GM_TAKE_TURN;
    meter().flags = CONTROL_ENABLED | CONTROL_VISIBLE;
    SetClock(100000);
  }
  void TearDown() override {
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
    }
    os::destroywindow(gMainWindow);
    gMainWindow = 0;
    os::clearkeystate();
    os::settickoffset(0);
    gGolfState = 0;
    gPredictionResult = 4;
  }
  PowerMeter& meter() { return hole_.meter; }
  Player& player() { return hole_.player; }
  // The fake clock: os::ticks() reads now_ (give or take the millisecond
  // that may pass between setting it and reading it).
  void SetClock(uint32_t t) {
    now_ = t;
    const uint32_t raw = os::ticks() - offset_;
    offset_ = t - raw;
    os::settickoffset(offset_);
  }
  // A swing begun at now_.
  void Begin() {
    SetClock(now_);
    meter().BeginSwing();
  }
  // One tick ms milliseconds later; whether the needle moved.
  bool Tick(uint32_t ms) {
    const int32_t before = meter().needle;
    SetClock(now_ + ms);
    meter().Idle();
    return meter().needle != before;
  }
  // Ticks of ms until the state leaves from; the milliseconds it took.
  uint32_t RunWhile(uint8_t from, uint32_t ms = 5) {
    uint32_t t = 0;
    for (int k = 0; k < 100000 && meter().state == from; ++k) {
      Tick(ms);
      t += ms;
    }
    return t;
  }
  void Post(uint32_t message, os::wparam wp = 0, os::lparam lp = 0) {
    ASSERT_TRUE(os::postmessage(gMainWindow, message, wp, lp));
  }
  std::vector<uint32_t> Queue() {
    std::vector<uint32_t> left;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE))
      if (m.message != os::WM_PAINT && m.message != os::WM_TIMER) left.push_back(m.message);
    return left;
  }

  PhysicsHole hole_;
  uint32_t now_ = 0;
  uint32_t offset_ = 0;
};

}  // namespace

TEST(NeedleStep, ConvertsElapsedMillisecondsAtThePace) {
  const struct {
    uint32_t dt;
    int32_t pace;
    int32_t step;
  } cases[] = {
      {0, 0x2F0F0, 0},              // the clock has not moved
      {0xFFFFFFFFu, 0x2F0F0, 0},    // a time still ahead, across the wrap
      {16, 0x2F0F0, 990},           // 16 ms at 2.94 ms a degree: 5.4 degrees
      {180, 0x320000, 655},         // the slowest pace: 3.6 degrees a tick
      {400, 0x320000, 655},         // counted as 180 ms
      {100, 0x10000, 0xB60},        // at most 16 degrees
  };
  for (const auto& c : cases) EXPECT_EQ(NeedleStep(c.dt, c.pace), c.step) << c.dt << " " << c.pace;
}

TEST_F(Meter, StartPaceByShaftClubAndShotType) {
  const struct {
    uint8_t shaft, club;
    uint32_t shotType;
    int32_t pace;
  } cases[] = {
      {0, CLUB_7_IRON, SHOT_TYPE_AUTO, 0x2F0F0},   {1, CLUB_7_IRON, SHOT_TYPE_AUTO, 0x3D89D},
      {2, CLUB_7_IRON, SHOT_TYPE_AUTO, 0x50000},   {0, CLUB_7_IRON, SHOT_TYPE_CHIP, 0x3D89D},
      {1, CLUB_7_IRON, SHOT_TYPE_PITCH, 0x50000},  {2, CLUB_7_IRON, SHOT_TYPE_PUNCH, 0x50000},
      {0, CLUB_PUTTER, SHOT_TYPE_AUTO, 0x50000},   {1, CLUB_PUTTER, SHOT_TYPE_PUTT, 0x50000},
      {9, CLUB_7_IRON, SHOT_TYPE_AUTO, 0x50000},   // a bad shaft byte stays inside the table
  };
  for (const auto& c : cases) {
    player().shaft = c.shaft;
    player().club = c.club;
    player().shotType = c.shotType;
    Begin();
    EXPECT_EQ(meter().startPace, c.pace) << int(c.shaft) << " " << int(c.club) << " " << c.shotType;
    EXPECT_EQ(meter().minPace, c.pace);
    EXPECT_EQ(meter().state, METER_BACKSWING);
    EXPECT_EQ(meter().needle, kNeedleUnset);
    // The first tick waits for one degree's whole milliseconds.
    EXPECT_FALSE(Tick(uint32_t(c.pace >> 16) - 1));
    EXPECT_TRUE(Tick(2));
  }
}

TEST_F(Meter, BackswingFromMinus36To180DegreesTakesAbout635Ms) {
  player().shaft = 0;
  Begin();
  uint32_t t = 0;
  while (meter().needle == kNeedleUnset || meter().needle < kFullScale) {
    Tick(5);
    t += 5;
    ASSERT_LT(t, 2000u);
  }
  EXPECT_NEAR(double(t), 635.0, 15.0);
  EXPECT_EQ(meter().state, METER_BACKSWING);
  // With no press the power is taken at 198 degrees.
  RunWhile(METER_BACKSWING);
  EXPECT_EQ(meter().state, METER_POWER_SET);
  EXPECT_EQ(meter().powerMark, kAutomaticPower);
}

TEST_F(Meter, TheNeedleMovesOnlyByWholeDegreesAndAcrossTheClocksWrap) {
  player().shaft = 2;  // 5 ms a degree
  SetClock(0xFFFFFFF0u);
  Begin();
  EXPECT_FALSE(Tick(4)) << "the first tick waits 5 ms";
  EXPECT_EQ(meter().needle, kNeedleUnset);
  EXPECT_TRUE(Tick(6));
  meter().needle = 0;
  EXPECT_FALSE(Tick(3)) << "3 ms do not make a degree";
  EXPECT_EQ(meter().needle, 0);
  // The 3 ms count toward the next tick, which crosses the clock's wrap.
  EXPECT_TRUE(Tick(7));
  EXPECT_LT(now_, 100u);
  EXPECT_NEAR(meter().needle, 364, 40);
  const int32_t before = meter().needle;
  EXPECT_TRUE(Tick(10));
  EXPECT_NEAR(meter().needle - before, 364, 40);
}

TEST_F(Meter, PressesTakeThePowerAndTheAccuracyOnlyInTheirWindows) {
  const struct {
    uint8_t state;
    int32_t needle;
    uint8_t after;
    int32_t powerMark, accuracyMark;
  } cases[] = {
      {METER_BACKSWING, 0, METER_BACKSWING, kNeedleUnset, kNeedleUnset},  // at or below 0: ignored
      {METER_BACKSWING, -3000, METER_BACKSWING, kNeedleUnset, kNeedleUnset},
      {METER_BACKSWING, kNeedleUnset, METER_BACKSWING, kNeedleUnset, kNeedleUnset},
      {METER_BACKSWING, 1, METER_POWER_SET, 1, kNeedleUnset},
      {METER_BACKSWING, 39320, METER_POWER_SET, kAutomaticPower, kNeedleUnset},  // clamped to 198 degrees
      {METER_POWER_SET, 20000, METER_POWER_SET, kNeedleUnset, kNeedleUnset},
      {METER_DOWNSWING, 6554, METER_DOWNSWING, kNeedleUnset, kNeedleUnset},
      {METER_DOWNSWING, 6553, METER_FOLLOW_THROUGH, kNeedleUnset, 6553},
      {METER_DOWNSWING, 181, METER_FOLLOW_THROUGH, kNeedleUnset, 0},  // within a degree: perfect
      {METER_DOWNSWING, -181, METER_FOLLOW_THROUGH, kNeedleUnset, 0},
      {METER_DOWNSWING, -182, METER_FOLLOW_THROUGH, kNeedleUnset, -182},
      {METER_FOLLOW_THROUGH, 0, METER_FOLLOW_THROUGH, kNeedleUnset, kNeedleUnset},
  };
  for (const auto& c : cases) {
    Begin();
    meter().state = c.state;
    meter().needle = c.needle;
    meter().HandleSwingPress();
    EXPECT_EQ(meter().state, c.after) << int(c.state) << " " << c.needle;
    EXPECT_EQ(meter().powerMark, c.powerMark) << int(c.state) << " " << c.needle;
    EXPECT_EQ(meter().accuracyMark, c.accuracyMark) << int(c.state) << " " << c.needle;
  }
}

TEST_F(Meter, AnOverswingSpeedsTheDownswing) {
  const struct {
    uint32_t shotType;
    int32_t needle;
    bool faster;
  } cases[] = {
      {SHOT_TYPE_AUTO, 0x8000, true},   {SHOT_TYPE_AUTO, 0x7FFF, false},
      {SHOT_TYPE_PITCH, 0x6000, true},  {SHOT_TYPE_PITCH, 0x5FFF, false},
  };
  for (const auto& c : cases) {
    player().shotType = c.shotType;
    meter().state = METER_IDLE;
    meter().SetPowerGuide(1.0f);
    Begin();
    const int32_t before = meter().minPace;
    meter().needle = c.needle;
    meter().HandleSwingPress();
    EXPECT_EQ(meter().minPace, c.faster ? int32_t(float(before) * 0.78f) : before) << c.needle;
  }
}

TEST_F(Meter, WithoutFurtherPressesTheSwingEndsWithTheLargestError) {
  BallState* ball = hole_.PlaceBall({0.0f, 200.0f, 0.0f});
  gAimPoint = ball->position + Vec3{0.0f, -150.0f, 0.0f};
  Begin();
  RunWhile(METER_BACKSWING);
  RunWhile(METER_POWER_SET);
  EXPECT_EQ(meter().pace, kSlowestPace) << "the top of the swing comes at the slowest pace";
  EXPECT_EQ(meter().state, METER_DOWNSWING);
  RunWhile(METER_DOWNSWING);
  EXPECT_EQ(meter().state, METER_FOLLOW_THROUGH);
  EXPECT_EQ(meter().accuracyMark, kNeedleLowest);
  EXPECT_GE(meter().pace, meter().minPace);
  RunWhile(METER_FOLLOW_THROUGH);
  EXPECT_EQ(meter().state, METER_IDLE);
  EXPECT_FLOAT_EQ(meter().accuracyError, 1.0f);
  EXPECT_GT(Length(ball->velocity), 0.0f) << "the shot was launched";
}

TEST_F(Meter, TheSimulationLevelStopsAtTheGuideAndAtZero) {
  player().level = SIMULATION;
  meter().SetPowerGuide(0.5f);
  Begin();
  RunWhile(METER_BACKSWING);
  EXPECT_EQ(meter().powerMark, 0x4000);
  RunWhile(METER_POWER_SET);
  RunWhile(METER_DOWNSWING);
  EXPECT_EQ(meter().accuracyMark, 0);
}

TEST_F(Meter, SettersHoldTheirLimitsAndWaitForTheSwingExceptBackSpin) {
  const struct {
    float in, guide;
  } guides[] = {{2.0f, 1.1f}, {1.1f, 1.1f}, {-1.0f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
  for (const auto& g : guides) {
    meter().SetPowerGuide(g.in);
    EXPECT_EQ(meter().powerGuide, g.guide) << g.in;
  }
  const struct {
    uint8_t club;
    uint32_t shotType;
    int32_t scale;
  } scales[] = {{CLUB_7_IRON, SHOT_TYPE_AUTO, 0x8000}, {CLUB_7_IRON, SHOT_TYPE_CHIP, 0x6000},
                {CLUB_PUTTER, SHOT_TYPE_CHIP, 0x8000}, {CLUB_7_IRON, SHOT_TYPE_PUTT, 0x8000}};
  for (const auto& s : scales) {
    player().club = s.club;
    player().shotType = s.shotType;
    meter().SetPowerGuide(1.0f);
    EXPECT_EQ(meter().guideScale, s.scale) << int(s.club) << " " << s.shotType;
    EXPECT_EQ(meter().GetGuidedMaximum(), s.scale);
  }
  player().club = CLUB_7_IRON;
  player().shotType = SHOT_TYPE_AUTO;
  meter().SetSideSpin(80.0f, 1);
  EXPECT_EQ(meter().sideSpin, 50.0f);
  EXPECT_EQ(gSpinIndicator.sideSpin, 50.0f);
  EXPECT_EQ(gSpinIndicator.flag, 1);
  meter().SetBackSpin(-5.0f);
  EXPECT_EQ(meter().backSpin, 0.0f);

  Begin();
  meter().SetSideSpin(-20.0f);
  meter().SetPowerGuide(0.5f);
  meter().SetBackSpin(30.0f);
  EXPECT_EQ(meter().sideSpin, 50.0f) << "ignored during the swing";
  EXPECT_EQ(meter().powerGuide, 1.0f) << "ignored during the swing";
  EXPECT_EQ(meter().backSpin, 30.0f);
  EXPECT_EQ(gSpinIndicator.backSpin, 30.0f);
}

TEST_F(Meter, InputStartsASwingOnlyOnTheGolfersTurn) {
  // No bank: no dial to click on, but the space key works.
  EXPECT_FALSE(meter().MouseDown(630, 520, 0));
  EXPECT_FALSE(meter().KeyDown('x'));
  gGolfState = 0;
  EXPECT_TRUE(meter().KeyDown(' ')) << "handled though no swing starts";
  EXPECT_EQ(meter().state, METER_IDLE);
  gGolfState = GM_TAKE_TURN;
  player().flags &= ~GOLFER_HUMAN;
  EXPECT_FALSE(meter().KeyDown(' '));
  player().flags |= GOLFER_HUMAN;
  meter().flags = CONTROL_VISIBLE;
  EXPECT_FALSE(meter().KeyDown(' ')) << "disabled";
  EXPECT_FALSE(meter().MatchKey(' '));
}

// The whole modal swing on the real clock: no press after the first, so the
// power comes at 198 degrees and the accuracy at -36; the queued button
// messages are taken, and the settings come back after the shot.
TEST_F(Meter, TheModalSwingRunsToTheShotAndRestoresTheSettings) {
  BallState* ball = hole_.PlaceBall({0.0f, 200.0f, 0.0f});
  gAimPoint = ball->position + Vec3{0.0f, -150.0f, 0.0f};
  meter().SetSideSpin(10.0f);
  meter().SetBackSpin(20.0f);
  meter().SetPowerGuide(0.8f);
  Post(os::WM_LBUTTONDOWN);
  Post(os::WM_LBUTTONUP);
  Post(os::WM_USER + 1);
  ASSERT_TRUE(meter().KeyDown(' '));
  EXPECT_EQ(meter().state, METER_IDLE);
  EXPECT_EQ(meter().powerMark, kAutomaticPower);
  EXPECT_EQ(meter().accuracyMark, kNeedleLowest);
  EXPECT_EQ(meter().sideSpin, 10.0f);
  EXPECT_EQ(meter().backSpin, 20.0f);
  EXPECT_EQ(meter().powerGuide, 0.8f);
  EXPECT_EQ(ball->IsStopped(), 0) << "the shot was played to rest";
  EXPECT_EQ(Queue(), (std::vector<uint32_t>{os::WM_USER + 1}));
}

TEST_F(Meter, AWindowCloseEndsTheSwingWithoutAThirdPress) {
  BallState* ball = hole_.PlaceBall({0.0f, 200.0f, 0.0f});
  gAimPoint = ball->position + Vec3{0.0f, -150.0f, 0.0f};
  Post(os::WM_LBUTTONUP);
  Post(os::WM_CLOSE);
  const uint32_t t0 = os::ticks();
  meter().RunSwing();
  EXPECT_LT(os::ticks() - t0, 400u) << "no wait for the needle";
  EXPECT_EQ(meter().state, METER_IDLE);
  EXPECT_EQ(meter().accuracyMark, kNeedleLowest);
  EXPECT_EQ(meter().powerMark, 0);
  EXPECT_EQ(Queue(), (std::vector<uint32_t>{os::WM_CLOSE})) << "the close is left for the main loop";
}
