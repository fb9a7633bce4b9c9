#include "roundui/power_meter.h"

#include <gtest/gtest.h>

#include "app/util/app_flags.h"

#include <cmath>
#include <vector>

#include "app/util/app_flags.h"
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
#include "tools/mkdata/writers/shapewriter.h"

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
    gHeadlessRun = 0;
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
  // A swing begun at now_. The clock stands still while the swing reads
  // it: on a busy machine a millisecond can pass between setting the clock
  // and the swing's read, and would put every later deadline one late.
  void Begin() {
    os::settestclock(true);
    SetClock(now_);
    meter().BeginSwing();
    os::settestclock(false);
  }
  // One tick ms milliseconds later; whether the needle moved. A swing's
  // tick is given the fake clock's own time: the clock read again would be
  // a millisecond on when the machine is busy, and move the needle early.
  bool Tick(uint32_t ms) {
    const int32_t before = meter().needle;
    SetClock(now_ + ms);
    const uint8_t s = meter().state;
    if (s == METER_IDLE || s == METER_ARMED)
      meter().Idle();
    else
      meter().Tick(now_);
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

// Presses come from the input's messages, each at its own time: a press
// and its release in one frame count, and the power is the needle's where
// it stood at the press, not where it stands when the meter next looks.
TEST_F(Meter, APressAndReleaseInOneFrameTakeThePowerAtThePressesTime) {
  const struct {
    const char* what;
    std::vector<std::pair<uint32_t, os::lparam>> messages;  // message, lp (wp: the space key for keys)
    bool press;
  } cases[] = {
      {"left click", {{os::WM_LBUTTONDOWN, 0}, {os::WM_LBUTTONUP, 0}}, true},
      {"right click", {{os::WM_RBUTTONDOWN, 0}, {os::WM_RBUTTONUP, 0}}, true},
      {"double click", {{os::WM_LBUTTONDBLCLK, 0}, {os::WM_LBUTTONUP, 0}}, true},
      {"space", {{os::WM_KEYDOWN, 0}, {os::WM_KEYUP, 0}}, true},
      {"space held on", {{os::WM_KEYDOWN, os::lparam(os::KF_REPEAT)}}, false},
      {"a release", {{os::WM_LBUTTONUP, 0}}, false},
      {"a move", {{os::WM_MOUSEMOVE, 0}}, false},
  };
  const auto swing = [&](const std::vector<std::pair<uint32_t, os::lparam>>* messages) {
    player().shaft = 1;
    meter().state = METER_IDLE;
    Begin();
    for (int i = 0; i < 40; ++i) Tick(5);
    EXPECT_EQ(meter().state, METER_BACKSWING);
    EXPECT_GT(meter().needle, 0);
    SetClock(now_ + 8);
    if (!messages) {
      meter().Idle();
      meter().HandleSwingPress();
      return meter().powerMark;
    }
    for (const auto& [message, lp] : *messages) {
      const bool keyMessage = message == os::WM_KEYDOWN || message == os::WM_KEYUP;
      Post(message, keyMessage ? os::wparam(os::VK_SPACE) : 0, lp);
    }
    SetClock(now_ + 40);  // the meter looks later
    int32_t releases = 0;
    while (meter().TakePendingPress(false, &releases)) {
    }
    return meter().powerMark;
  };
  const int32_t atThePress = swing(nullptr);
  ASSERT_NE(atThePress, kNeedleUnset);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t mark = swing(&c.messages);
    // Within a degree or two (the clock may move a millisecond while the
    // press is posted); the meter's later look is ten degrees on.
    if (c.press) EXPECT_NEAR(mark, atThePress, 2 * kMeterDegree);
    else EXPECT_EQ(mark, kNeedleUnset);
    EXPECT_EQ(meter().state, c.press ? METER_POWER_SET : METER_BACKSWING);
    Queue();
  }
}

// A third press before the needle is back in the window does not count; it
// is kept to be shown on the dial.
TEST_F(Meter, AnEarlyThirdPressIsIgnoredButKept) {
  Begin();
  meter().state = METER_DOWNSWING;
  meter().needle = 9000;
  meter().HandleSwingPress();
  EXPECT_EQ(meter().state, METER_DOWNSWING);
  EXPECT_EQ(meter().accuracyMark, kNeedleUnset);
  EXPECT_EQ(meter().earlyPress, 9000);
  meter().needle = 7000;
  meter().HandleSwingPress();
  EXPECT_EQ(meter().earlyPress, 9000) << "the first early press is the one shown";
  meter().needle = 100;
  meter().HandleSwingPress();
  EXPECT_EQ(meter().accuracyMark, 0) << "a later press in the window still counts";
  Begin();
  EXPECT_EQ(meter().earlyPress, kNeedleUnset) << "each swing starts without one";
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
  // A sure shot: the simulation level's swing error leaves the guide alone.
  gPredictionResult = 1;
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
  // The shot plays without drawing: the fixture has no golfer art.
  gHeadlessRun = 1;
  ASSERT_TRUE(meter().KeyDown(' '));
  gHeadlessRun = 0;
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
  gHeadlessRun = 1;
  meter().RunSwing();
  gHeadlessRun = 0;
  EXPECT_LT(os::ticks() - t0, 400u) << "no wait for the needle";
  EXPECT_EQ(meter().state, METER_IDLE);
  EXPECT_EQ(meter().accuracyMark, kNeedleLowest);
  EXPECT_EQ(meter().powerMark, 0);
  EXPECT_EQ(Queue(), (std::vector<uint32_t>{os::WM_CLOSE})) << "the close is left for the main loop";
}

namespace {

// The shot of a swing with the given marks, on the physics hole, the main
// camera's eye at the ball unless a test moves it.
class Shot : public testing::Test {
 protected:
  void SetUp() override {
    hole_.player.shaft = 0;
    hole_.player.club = CLUB_7_IRON;
    hole_.player.shotType = SHOT_TYPE_AUTO;
  }
  void TearDown() override { gPredictionResult = 4; }
  BallState* Place(Vec3 at, float aimYards) {
    BallState* b = hole_.PlaceBall(at);
    gAimPoint = b->position + Vec3{0.0f, -aimYards, 0.0f};
    EyeAt(b->position);
    return b;
  }
  static void EyeAt(Vec3 p) {
    gMainCamera.eye[0] = p.x;
    gMainCamera.eye[1] = p.y;
    gMainCamera.eyeHeight = p.z;
  }
  // Computes the shot of the marks; the ball's heading in radians after it.
  float Swing(BallState* b, int32_t power, int32_t accuracy, uint32_t shotType = SHOT_TYPE_AUTO) {
    PowerMeter& m = hole_.meter;
    hole_.player.shotType = shotType;
    m.state = METER_IDLE;
    m.SetPowerGuide(1.0f);
    m.powerMark = power;
    m.accuracyMark = accuracy;
    m.ComputeShot(b, &hole_.player);
    return AngleOfVectorRad(b->velocity.y, b->velocity.x);
  }
  // Random indices whose draws satisfy the test, searched over all pairs.
  template <class Test>
  static bool FindIndices(int n, Test test) {
    for (int i = 0; i < 256; ++i)
      for (int j = 0; j < 256; ++j) {
        gRandIndex = uint8_t(i);
        gRandIndex2 = uint8_t(j);
        std::vector<int> r;
        for (int k = 0; k < n; ++k) r.push_back(Random15());
        if (test(r)) {
          gRandIndex = uint8_t(i);
          gRandIndex2 = uint8_t(j);
          return true;
        }
      }
    return false;
  }

  PhysicsHole hole_;
  const Vec3 fairway_{0.0f, 200.0f, 0.0f};
  const Vec3 green_{45.0f, -240.0f, 0.0f};
  const Vec3 sand_{-55.0f, -90.0f, 0.0f};
};

}  // namespace

TEST_F(Shot, PerfectSwingsGiveTheMarksPowerAndTheShaftsSideSpin) {
  const struct {
    uint8_t club, shaft;
    uint32_t shotType;
    int32_t power;
    float sideSpin;
    bool onGreen;
    float powerFactor, side;
  } cases[] = {
      {CLUB_7_IRON, 0, SHOT_TYPE_AUTO, 0x4000, 20.0f, false, 0.5f, 20.0f},
      {CLUB_7_IRON, 1, SHOT_TYPE_AUTO, 0x4000, 20.0f, false, 0.5f, 15.0f},
      {CLUB_7_IRON, 2, SHOT_TYPE_AUTO, 0x4000, -20.0f, false, 0.5f, -10.0f},
      {CLUB_7_IRON, 0, SHOT_TYPE_AUTO, 0x8000 + 3275, 0.0f, false, 1.0f, 0.0f},       // under one step past full
      {CLUB_7_IRON, 0, SHOT_TYPE_AUTO, kAutomaticPower, 0.0f, false, 1.05f, 0.0f},    // the 198-degree mark
      {CLUB_7_IRON, 0, SHOT_TYPE_AUTO, 60000, 0.0f, false, 1.05f, 0.0f},              // clamped to 198 degrees
      {CLUB_7_IRON, 0, SHOT_TYPE_CHIP, 0x6000, 0.0f, false, 0.15f, 0.0f},
      {CLUB_7_IRON, 0, SHOT_TYPE_PITCH, kAutomaticPower, 0.0f, false, 1.15f * 0.75f, 0.0f},
      {CLUB_PUTTER, 0, SHOT_TYPE_AUTO, 0x4000, 20.0f, true, 0.5f, 0.0f},  // the putter has no side spin
      {CLUB_7_IRON, 0, SHOT_TYPE_AUTO, 0x4000, 20.0f, true, 0.5f, 20.0f},
  };
  for (const auto& c : cases) {
    hole_.player.club = c.club;
    hole_.player.shaft = c.shaft;
    BallState* b = Place(c.onGreen ? green_ : fairway_, 30.0f);
    hole_.meter.state = METER_IDLE;
    hole_.meter.SetSideSpin(c.sideSpin);
    Swing(b, c.power, 0, c.shotType);
    const PowerMeter& m = hole_.meter;
    EXPECT_FLOAT_EQ(m.powerFactor, c.powerFactor) << c.power << " " << c.shotType;
    EXPECT_FLOAT_EQ(m.sideSpinResult, c.side) << int(c.club) << " " << int(c.shaft);
    EXPECT_EQ(m.accuracyError, 0.0f);
    EXPECT_EQ(m.mishitPowerScale, 1.0f);
    EXPECT_EQ(m.mishitLoftScale, 1.0f);
    EXPECT_EQ(b->swingResult, 0);
  }
  // From the sand the setting is gone.
  BallState* b = Place(sand_, 30.0f);
  ASSERT_EQ(b->GetLie(), LIE_SAND);
  hole_.meter.SetSideSpin(20.0f);
  Swing(b, 0x4000, 0);
  EXPECT_EQ(hole_.meter.sideSpinResult, 0.0f);
}

// The sideways turn of the heading per unit of error is 5 degrees up to 50
// yards from the ball to the aim, then 5 x 80 / d; the putter's is 1.5
// times. Where the camera's eye stands plays no part.
TEST_F(Shot, TheHeadingTurnsByTheErrorAtTheDistancesScale) {
  const struct {
    uint8_t club;
    float toAim;
    float k;
  } cases[] = {
      {CLUB_PUTTER, 30.0f, 0.0872664600610733f * 1.5f},
      {CLUB_PUTTER, 50.0f, 0.0872664600610733f * 1.5f},
      {CLUB_PUTTER, 50.1f, 0.0872664600610733f * 80.0f / 50.1f * 1.5f},
      {CLUB_PUTTER, 80.0f, 0.0872664600610733f * 1.5f},
      {CLUB_7_IRON, 30.0f, 0.0872664600610733f},
      {CLUB_7_IRON, 120.0f, 0.0872664600610733f * 80.0f / 120.0f},
  };
  const int32_t mark = 2000;  // err 0.305: no wild shot, and no overswing
  for (const auto& c : cases) {
    hole_.player.club = c.club;
    for (const Vec3 eye : {Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 25.0f, 3.0f}}) {
      BallState* b = Place(c.club == CLUB_PUTTER ? green_ : fairway_, c.toAim);
      EyeAt(b->position + eye);
      const float straight = Swing(b, 0x4000, 0);
      for (const int32_t sign : {1, -1}) {
        b = Place(c.club == CLUB_PUTTER ? green_ : fairway_, c.toAim);
        EyeAt(b->position + eye);
        const float turned = Swing(b, 0x4000, sign * mark);
        EXPECT_NEAR(turned - straight, float(sign) * (float(mark) / 6553.0f) * c.k, 3e-4f)
            << int(c.club) << " at " << c.toAim << " sign " << sign << ", the eye " << eye.y << " behind the ball";
      }
    }
  }
}

// The camera as the round stands it for a shot: its ground point at the
// ball, the eye behind and above it. A swing's error turns a 30-yard pitch
// by 5 degrees a unit and a 150-yard iron by 5 x 80 / 150, so that beyond
// 50 yards the miss at the aim is the same, about 7 yards at an error of 1.
TEST_F(Shot, TheMissAtTheAimIsTheSameBeyondFiftyYardsWithTheCameraBehindTheBall) {
  const int32_t mark = 2000;
  const float err = float(mark) / 6553.0f;
  const struct {
    uint8_t club;
    float toAim, k;
  } cases[] = {
      {CLUB_SAND_WEDGE, 30.0f, 0.0872664600610733f},
      {CLUB_PITCHING_WEDGE, 80.0f, 0.0872664600610733f},
      {CLUB_6_IRON, 150.0f, 0.0872664600610733f * 80.0f / 150.0f},
  };
  for (const auto& c : cases) {
    hole_.player.club = c.club;
    float heading[2];
    for (int k = 0; k < 2; ++k) {
      BallState* b = Place(fairway_, c.toAim);
      gMainCamera.focus = b->position;
      Camera::FacePoint(&gMainCamera, gAimPoint, 1);
      Camera::PlaceBehind(&gMainCamera);
      ASSERT_GT(Length(Vec3{gMainCamera.eye[0], gMainCamera.eye[1], 0.0f} - Vec3{b->position.x, b->position.y, 0.0f}),
                10.0f)
          << "the eye stands behind the ball";
      heading[k] = Swing(b, 0x4000, k == 0 ? 0 : mark);
    }
    const float turn = heading[1] - heading[0];
    EXPECT_NEAR(turn, err * c.k, 3e-4f) << int(c.club) << " at " << c.toAim << " yards";
    if (c.toAim > 50.0f) {
      EXPECT_NEAR(c.toAim * std::tan(turn) / err, 80.0f * 0.0872664600610733f, 0.05f)
          << "the miss at the aim of an error of 1, at " << c.toAim << " yards";
    }
  }
}

// An overswing with the accuracy more than 3 degrees off mishits with a
// chance of trunc(100 a' / 6553) + 20 percent: 28 just past 3 degrees,
// certain from a' = 5243.
TEST_F(Shot, MishitChanceAndKindFollowTheDraws) {
  BallState* b = Place(fairway_, 100.0f);
  const int32_t a = 547;
  const float t = float(a) / 6553.0f;
  // Draws: power wobble, error wobble, coin, chance, boost test.
  const struct {
    int chance;
    bool heads;
    int32_t kind;
    float loft, power;
  } cases[] = {
      {27, true, 1, 1.0f + t * 2.0f, 1.0f - t * 0.75f},
      {27, false, -1, 1.0f - t * 0.75f, 1.0f + t * 0.3f},
      {28, true, 0, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(FindIndices(5, [&](const std::vector<int>& r) {
      return ((r[2] & 1) == 0) == c.heads && r[3] % 100 == c.chance && r[4] % 100 >= (a * 50) / 6553;
    }));
    Swing(b, kAutomaticPower, a);
    EXPECT_EQ(b->swingResult, c.kind) << c.chance << " " << c.heads;
    EXPECT_FLOAT_EQ(hole_.meter.mishitLoftScale, c.loft) << c.chance << " " << c.heads;
    EXPECT_FLOAT_EQ(hole_.meter.mishitPowerScale, c.power) << c.chance << " " << c.heads;
    b = Place(fairway_, 100.0f);
  }
  // From 5243 on every draw mishits; never at the simulation level, never
  // with the putter, never without an overswing.
  const struct {
    uint8_t club, level;
    int32_t power;
    bool mishits;
  } always[] = {{CLUB_7_IRON, NOVICE, kAutomaticPower, true},
                {CLUB_7_IRON, SIMULATION, kAutomaticPower, false},
                {CLUB_PUTTER, NOVICE, kAutomaticPower, false},
                {CLUB_7_IRON, NOVICE, 0x8000, false}};
  for (const auto& c : always) {
    hole_.player.club = c.club;
    hole_.player.level = c.level;
    for (int seed = 0; seed < 256; seed += 5) {
      gRandIndex = uint8_t(seed);
      gRandIndex2 = uint8_t(seed * 7);
      b = Place(fairway_, 100.0f);
      Swing(b, c.power, 5243);
      EXPECT_EQ(b->swingResult != 0, c.mishits) << int(c.club) << " " << int(c.level) << " seed " << seed;
    }
  }
}

TEST_F(Shot, TheErrorIsStoredBeforeTheRiskScalingAndOutOfRangeMarksAreHeld) {
  hole_.player.flags |= GOLFER_RISK_METER;
  gPredictionResult = 15;
  BallState* b = Place(fairway_, 30.0f);
  gRandIndex = gRandIndex2 = 0;
  Swing(b, 0x4000, -3000);
  EXPECT_FLOAT_EQ(hole_.meter.accuracyError, 3000.0f / 6553.0f);
  // Risk 15 scales the error by 23/16 into the side spin: -0.458 x 1.4375 x 25.
  EXPECT_NEAR(hole_.meter.sideSpinResult, -(3000.0f / 6553.0f) * 1.4375f * 25.0f, 1e-4f);
  // Marks beyond the needle's range are held inside it.
  const struct {
    int32_t power, accuracy;
    float error;
  } marks[] = {{-5, 40000, 1.0f}, {90000, -90000, 1.0f}, {kNeedleUnset, kNeedleUnset, 1.0f}};
  for (const auto& m : marks) {
    b = Place(fairway_, 30.0f);
    Swing(b, m.power, m.accuracy);
    EXPECT_FLOAT_EQ(hole_.meter.accuracyError, m.error) << m.power << " " << m.accuracy;
    EXPECT_TRUE(std::isfinite(hole_.meter.powerFactor));
  }
}

// The dial's footprint is image 2 of the bank: a pixel of 0xFF inside the
// rectangle is off the dial. The bank is made by hand here: two colour
// tables and a 4 x 3 face whose middle column is clear.
TEST_F(Meter, APressOnAClearPixelOfTheFaceIsOffTheDial) {
  std::vector<uint8_t> face(12, 0x10);
  for (int y = 0; y < 3; ++y) face[size_t(y) * 4 + 2] = 0xFF;
  const std::vector<uint8_t> bank = mkdata::shapebankbytes(
      {mkdata::paletteshape("!pal", std::vector<uint32_t>(256, 0xFF808080u)),
       mkdata::paletteshape("!pal", std::vector<uint32_t>(256, 0xFF204080u)), mkdata::shape8("face", 4, 3, face, {})});
  ASSERT_FALSE(bank.empty());
  meter().bank = bank.data();
  meter().rect = Rect{100, 50, 104, 53};
  const struct {
    int32_t x, y;
    bool on;
  } points[] = {{100, 50, true}, {103, 52, true}, {102, 51, false}, {99, 51, false}, {104, 51, false}, {101, 53, false}};
  for (const auto& p : points) EXPECT_EQ(meter().IsOnDial(p.x, p.y), p.on) << p.x << "," << p.y;
  // Off the dial a press is not the meter's; on it, outside the turn's
  // state, it is taken without a swing.
  gGolfState = 0;
  EXPECT_FALSE(meter().MouseDown(102, 51, 0));
  EXPECT_TRUE(meter().MouseDown(101, 51, 0));
  EXPECT_EQ(meter().state, METER_IDLE);
  meter().flags = CONTROL_ENABLED;
  EXPECT_FALSE(meter().IsOnDial(101, 51)) << "hidden";
  meter().bank = nullptr;
}

TEST_F(Meter, TheRiskMeterFollowsThePuttingCaddieForThePutter) {
  const struct {
    uint8_t club;
    uint32_t flags;
    bool shown;
  } cases[] = {{CLUB_PUTTER, GOLFER_PUTTING_CADDIE, true}, {CLUB_PUTTER, GOLFER_RISK_METER, false},
               {CLUB_7_IRON, GOLFER_RISK_METER, true},   {CLUB_7_IRON, GOLFER_PUTTING_CADDIE, false}};
  for (const auto& c : cases) {
    player().club = c.club;
    player().flags = GOLFER_ACTIVE | GOLFER_HUMAN | c.flags;
    EXPECT_EQ(meter().IsRiskMeterShown(), c.shown) << int(c.club) << " " << c.flags;
  }
}

// Position 0 points straight down from the centre, 90 degrees to the left,
// 180 straight up.
TEST(DialRay, PositionsTurnClockwiseFromStraightDown) {
  const struct {
    int32_t position;
    int32_t x, y;
  } cases[] = {{0, 630, 570}, {0x4000, 580, 520}, {0x8000, 630, 470}, {0xC000 - 0x10000, 680, 520}};
  for (const auto& c : cases) {
    int32_t x = 0, y = 0;
    PowerMeter::DialRay(c.position, 50.0f, &x, &y);
    EXPECT_NEAR(x, c.x, 1) << c.position;
    EXPECT_NEAR(y, c.y, 1) << c.position;
  }
}
