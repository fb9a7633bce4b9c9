// The target arc's flight prediction on the physics hole, checked against
// trial flights of the ball physics flown here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/util/app_globals.h"
#include "course/view/game_view.h"
#include "os/msgbox.h"
#include "round/physics/physics_testing.h"
#include "round/player/swing_error.h"
#include "roundui/target_arc.h"

namespace {

// The golfer on the tee of the physics hole with the main camera behind
// him, an arc with its segment table, and the message boxes captured.
class Prediction : public testing::Test {
 protected:
  void SetUp() override {
    gScreenWidth = 800;
    gScreenHeight = 600;
    segments_.assign(kArcSegmentRoom + 8, ArcSegment{});
    gArcSegments = segments_.data();
    gArcSegmentCount = 0;
    hole_.player.club = CLUB_7_IRON;
    hole_.player.shotType = SHOT_TYPE_AUTO;
    hole_.player.shotCaddie = 0;
    hole_.meter.flags = CONTROL_ENABLED | CONTROL_VISIBLE;
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes_.push_back(text ? text : "");
      return os::IDOK;
    });
  }
  void TearDown() override {
    os::setmessageboxcapture({});
    gArcSegments = nullptr;
    gArcSegmentCount = 0;
    gPredictionResult = 4;
  }
  // The main camera behind the ball looking down the hole.
  static void CameraBehind(const Vec3& ball) {
    gMainCamera = Camera{};
    gMainCamera.focus = ball;
    Camera::SetViewport(&gMainCamera, Rect{0, 0, 800, 600}, 1, 1);
    Camera::FacePoint(&gMainCamera, ball + Vec3{0.0f, -100.0f, 0.0f}, 1);
    Camera::SetPlacement(&gMainCamera, 0.0f, -3.0f);
    Camera::PlaceBehind(&gMainCamera);
  }
  BallState* Tee() {
    BallState* b = hole_.TeeUp();
    CameraBehind(b->position);
    return b;
  }
  // A windless single-evaluation flight of a copy of the golfer's ball, as
  // the physics flies it: the position after each 0.08 s step up to and
  // including the first on the ground.
  std::vector<BallState> Flight() {
    BallState t(*hole_.player.GetBallState());
    t.SetWind({0.0f, 0.0f, 0.0f});
    t.motion |= MOTION_TRIAL;
    t.StartMotion(gMainCamera);
    std::vector<BallState> steps;
    for (int k = 0; k < kMaxShotSteps; ++k) {
      t.Step(0.08f, gMainCamera);
      steps.push_back(t);
      if (t.flags & BALL_ON_GROUND) break;
    }
    return steps;
  }
  void Predict(Vec3 aim) {
    gAimPoint = aim;
    arc_.Predict(0);
  }

  PhysicsHole hole_;
  TargetArc arc_;
  std::vector<ArcSegment> segments_;
  std::vector<std::string> boxes_;
};

int32_t NearHalf(const ArcSegment& s) { return (s.corner[1][0] - s.corner[0][0]) / 2; }
int32_t FarHalf(const ArcSegment& s) { return (s.corner[2][0] - s.corner[3][0]) / 2; }

}  // namespace

TEST(ArcDepth, CodesFollowTheMainViewsZBuffer) {
  const struct {
    float z;
    uint16_t main, inset;
  } cases[] = {
      {0.0f, 0x8000, 0},
      {-3.0f, 0x8000, 0},
      {1e-7f, 0x8000, 0},  // rounds to 0 in 16.16
      {10.0f, uint16_t(0x8000 + (655360 / 700 & ~1)), uint16_t(655360 / 700 & ~1)},
      // 1.5 yards: 98304 / 700 = 140 (even); 1.5 + 2^-16: 98305 rounds up
      {1.5f, uint16_t(0x8000 + 140), 140},
      {0.0108f, uint16_t(0x8000 + (708 / 700 & ~1)), uint16_t(708 / 700 & ~1)},  // 1, bit 0 cleared
      {349.99f, uint16_t(0x8000 + (RoundToInt(349.99f * 65536.0f) / 700 & ~1)),
       uint16_t(RoundToInt(349.99f * 65536.0f) / 700 & ~1)},
      {350.0f, 0xFFFE, 0x7FFE},
      {1e30f, 0xFFFE, 0x7FFE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArcDepthCode(c.z), c.main) << c.z;
    EXPECT_EQ(ArcDepthCode(c.z, 0), c.inset) << c.z;
    EXPECT_EQ(ArcDepthCode(c.z) & 1, 0) << c.z;
  }
  EXPECT_EQ(ArcDepthCode(std::nanf("")), 0x8000);
}

TEST_F(Prediction, APuttLandsAtTheAimAndLeavesTheTableAlone) {
  hole_.PlaceBall({45.0f, -250.0f, 0.0f});
  CameraBehind(hole_.player.GetBallState()->position);
  hole_.player.club = CLUB_PUTTER;
  std::memset(segments_.data(), 0x5A, sizeof(ArcSegment) * segments_.size());
  gArcSegmentCount = 7;
  const std::vector<ArcSegment> before = segments_;
  Predict({45.0f, -262.0f, 0.0f});
  EXPECT_EQ(arc_.landingPoint, gAimPoint);
  EXPECT_NEAR(gAimPoint.y, -262.0f, 1e-4f);
  EXPECT_EQ(gArcSegmentCount, 7);
  EXPECT_EQ(std::memcmp(before.data(), segments_.data(), sizeof(ArcSegment) * segments_.size()), 0);
  // The rating of the putt flown without a ball, as the meter stands.
  const int32_t rating = gPredictionResult;
  EXPECT_EQ(PredictLanding(hole_.meter.powerGuide, hole_.meter.sideSpin, hole_.meter.GetBackSpin(), nullptr),
            rating);
}

TEST_F(Prediction, TheRibbonFollowsTheTrialFlightToTheFirstTouchDown) {
  const BallState* own = Tee();
  const Vec3 tee = own->position;
  Predict(tee + Vec3{0.0f, -150.0f, 0.0f});
  const std::vector<BallState> flight = Flight();
  ASSERT_GT(flight.size(), 3u);
  const int32_t n = int32_t(flight.size()) - 1 + 1;  // steps in the air, plus one
  ASSERT_LE(n, kArcSegmentRoom);
  EXPECT_EQ(gArcSegmentCount, int32_t(flight.size()));
  // The landing is the first touch-down, the arrowhead at its screen point.
  EXPECT_EQ(arc_.landingPoint, flight.back().position);
  int32_t x = 0, y = 0;
  Camera::ProjectToScreen(&gMainCamera, flight.back().position, &x, &y);
  EXPECT_EQ(int32_t(gArcEndPoint[0]), x);
  EXPECT_EQ(int32_t(gArcEndPoint[1]), y);
  EXPECT_EQ(gArcEndKind, kArcKindFlight);
  EXPECT_EQ(gArcEndDepth, ArcDepthCode(Camera::WorldToCamera(&gMainCamera, flight.back().position).z));
  // Segment k runs from sample k - 1 (the ball for the first) to sample k.
  int32_t w = 8 << 16;
  const int32_t step = 0x70000 / n;
  for (int32_t k = 0; k < gArcSegmentCount; ++k) {
    const ArcSegment& s = gArcSegments[k];
    Camera::ProjectToScreen(&gMainCamera, flight[size_t(k)].position, &x, &y);
    EXPECT_EQ((s.corner[2][0] + s.corner[3][0]) / 2, x) << k;
    EXPECT_EQ(s.corner[2][1], y) << k;
    w = std::max(w - step, 0x10000);
    EXPECT_EQ(FarHalf(s), w >> 16) << k;
    EXPECT_EQ(s.kind, kArcKindFlight) << k;
    const float before = k == 0 ? tee.z : flight[size_t(k) - 1].position.z;
    EXPECT_EQ(s.falling, before > flight[size_t(k)].position.z ? 2 : 1) << k;
    if (k > 0) {
      EXPECT_EQ(NearHalf(s), FarHalf(gArcSegments[k - 1])) << k;
      EXPECT_EQ(s.depth, ArcDepthCode(Camera::WorldToCamera(&gMainCamera, flight[size_t(k) - 1].position).z)) << k;
    }
  }
  EXPECT_EQ(NearHalf(gArcSegments[0]), 8);
  EXPECT_EQ(gArcSegments[0].depth, uint32_t(ArcDepthCode(Camera::WorldToCamera(&gMainCamera, tee).z)) + 1);
  // The rating of the touch-down, and the trial's flags for the commentary.
  BallState rest = flight.back();
  EXPECT_EQ(gPredictionResult,
            PredictLanding(hole_.meter.powerGuide, hole_.meter.sideSpin, hole_.meter.GetBackSpin(), &rest));
  EXPECT_EQ(gSimBall.flags & 0xFFFF, flight.back().flags & 0xFFFF);
  EXPECT_EQ(gSimBall.motion & 0xFFFFFF, flight.back().motion & 0xFFFFFF);
  EXPECT_EQ(arc_.rect, (Rect{0, 0, 800, 600}));
}

TEST_F(Prediction, ForFortyStepsInTheAirTheHalfWidthsRunInEqualSteps) {
  BallState* own = Tee();
  // The aim whose flight is 40 steps in the air, found by the physics.
  bool found = false;
  for (float d = 40.0f; d < 200.0f && !found; d += 0.5f) {
    gAimPoint = own->position + Vec3{0.0f, -d, 0.0f};
    LaunchFromMeter(own, 0, 0, 0);
    if (Flight().size() == 41) {
      Predict(own->position + Vec3{0.0f, -d, 0.0f});
      found = true;
    }
  }
  ASSERT_TRUE(found);
  ASSERT_EQ(gArcSegmentCount, 41);
  std::vector<int32_t> run(9, 0);
  for (int32_t k = 0; k < gArcSegmentCount; ++k) ++run[size_t(FarHalf(gArcSegments[k]))];
  EXPECT_EQ(run, (std::vector<int32_t>{0, 6, 6, 6, 6, 6, 6, 5, 0}));
}

TEST_F(Prediction, ATouchDownOnTheFirstStepIsOneSegmentFromEightToFour) {
  BallState* own = Tee();
  // A bank rising five yards just before the tee's front edge.
  for (int32_t j = 0; j < PhysicsHole::kHeight; ++j)
    for (int32_t i = 0; i < PhysicsHole::kWidth; ++i) {
      const float y = float(j) - PhysicsHole::kHeight / 2.0f + 0.5f;
      if (y < own->position.y - 1.0f) hole_.grid.H(i, j) = 5 << 16;
    }
  Predict(own->position + Vec3{0.0f, -30.0f, 5.0f});
  ASSERT_EQ(Flight().size(), 1u);
  ASSERT_EQ(gArcSegmentCount, 1);
  EXPECT_EQ(NearHalf(gArcSegments[0]), 8);
  EXPECT_EQ(FarHalf(gArcSegments[0]), 4);  // 8 - 3.5
}

TEST_F(Prediction, ALandingOutOfBoundsMarksTheFlightOverItAndTheArrowhead) {
  BallState* own = hole_.PlaceBall({-55.0f, -212.0f, 0.0f});
  CameraBehind(own->position);
  // Straight into the out of bounds from (-70, -280) to (-40, -220).
  Predict({-55.0f, -250.0f, 0.0f});
  const std::vector<BallState> flight = Flight();
  ASSERT_EQ(flight.back().GetLie(), LIE_OB);
  ASSERT_EQ(gArcSegmentCount, int32_t(flight.size()));
  int hazards = 0;
  for (int32_t k = 0; k < gArcSegmentCount; ++k) {
    const bool overOb = flight[size_t(k)].GetLie() == LIE_OB;
    EXPECT_EQ(gArcSegments[k].kind, overOb ? kArcKindHazard : kArcKindFlight) << k;
    hazards += overOb;
  }
  EXPECT_GT(hazards, 0);
  EXPECT_EQ(gArcEndKind, kArcKindHazard);
  // A flight over the out of bounds that lands beyond it is not marked.
  Predict({-55.0f, -300.0f, 0.0f});
  ASSERT_NE(Flight().back().GetLie(), LIE_OB);
  for (int32_t k = 0; k < gArcSegmentCount; ++k) EXPECT_EQ(gArcSegments[k].kind, kArcKindFlight) << k;
}

TEST_F(Prediction, AFlightLongerThanTheTableEndsTheRibbonAtItsLastSegment) {
  BallState* own = Tee();
  // A canyon beyond the tee: the drive falls for far more than 8 seconds.
  for (int32_t j = 0; j < PhysicsHole::kHeight; ++j)
    for (int32_t i = 0; i < PhysicsHole::kWidth; ++i) {
      const float y = float(j) - PhysicsHole::kHeight / 2.0f + 0.5f;
      if (y < own->position.y - 20.0f) hole_.grid.H(i, j) = -400 << 16;
    }
  hole_.player.club = CLUB_DRIVER;
  // Seen from far above so that the whole fall stays above the ball's row.
  gMainCamera = Camera{};
  segments_.resize(kArcSegmentRoom);  // exactly the table's room: a sanitizer sees any overrun
  gArcSegments = segments_.data();
  Predict(own->position + Vec3{0.0f, -250.0f, 0.0f});
  ASSERT_GT(Flight().size(), 120u);
  EXPECT_EQ(gArcSegmentCount, kArcSegmentRoom);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"The ball is outta here!"}));
  const ArcSegment& last = gArcSegments[kArcSegmentRoom - 1];
  EXPECT_EQ(int32_t(gArcEndPoint[0]), (last.corner[2][0] + last.corner[3][0]) / 2);
  EXPECT_EQ(int32_t(gArcEndPoint[1]), last.corner[2][1]);
}

TEST_F(Prediction, ForAComputerGolferTheAimTurnsByTheCurveAndNothingIsRecorded) {
  BallState* own = Tee();
  hole_.player.flags &= ~GOLFER_HUMAN;
  gArcSegmentCount = 3;
  arc_.rect = Rect{1, 2, 3, 4};
  // Straight and windless: the correction changes nothing.
  const Vec3 aim = own->position + Vec3{0.0f, -150.0f, 0.0f};
  Predict(aim);
  EXPECT_NEAR(gAimPoint.x, aim.x, 0.02f);
  EXPECT_NEAR(gAimPoint.y, aim.y, 0.02f);
  const Vec3 v0 = own->velocity;
  EXPECT_NEAR(v0.x, 0.0f, 0.02f);
  // With side spin the ball curves; the aim and the launch turn the other way
  // by the curve's angle, and the windless landing comes onto the first line.
  hole_.meter.SetSideSpin(40.0f);
  Predict(aim);
  const Vec3 turned = gAimPoint;
  EXPECT_GT(std::fabs(turned.x - aim.x), 1.0f);
  EXPECT_NEAR(HorizontalLength(turned - own->position), 150.0f, 0.05f);
  const Vec3 landing = Flight().back().position;
  const float off = std::fabs(landing.x - aim.x), offBefore = std::fabs(arc_.landingPoint.x - aim.x);
  EXPECT_LT(off, offBefore / 4.0f) << "corrected " << landing.x << " uncorrected " << arc_.landingPoint.x;
  EXPECT_EQ(gArcSegmentCount, 3);
  EXPECT_EQ(arc_.rect, (Rect{1, 2, 3, 4}));
}

TEST_F(Prediction, TheRealBallTakesTheRoundsWindAndTheWindlessTrialsLeaveItWhereItLies) {
  BallState* own = Tee();
  own->SetWind({3.0f, 1.0f, 0.0f});
  const Vec3 at = own->position;
  // The round's wind, strong across the hole: the launch gives it to the
  // ball in place of what it held.
  hole_.game.view = new GameView;
  hole_.game.view->windDirection = 0x4000;
  hole_.player.wind = 2;
  Vec3 wind{};
  hole_.game.view->GetWindVector(&wind);
  ASSERT_GT(std::fabs(wind.x), 9.0f);
  Predict(at + Vec3{0.0f, -150.0f, 0.0f});
  EXPECT_EQ(own->wind, wind);
  EXPECT_EQ(own->position, at);
  EXPECT_EQ(own->motion & MOTION_TRIAL, 0u);
  EXPECT_GT(Length(own->velocity), 1.0f) << "launched for the shot";
  // The arc shows where the shot as struck comes down, wind or none.
  const Vec3 windy = arc_.landingPoint;
  hole_.player.wind = 0;
  Predict(at + Vec3{0.0f, -150.0f, 0.0f});
  EXPECT_EQ(own->wind, (Vec3{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(arc_.landingPoint, windy);
}
