#include <gtest/gtest.h>

#include <cmath>

#include "round/physics/physics_testing.h"

namespace {

constexpr float kPi = 3.14159265358979f;
float Degrees(float radians) { return radians * 180.0f / kPi; }
float Elevation(Vec3 v) { return Degrees(std::atan2(v.z, HorizontalLength(v))); }

// The golfer's ball struck with the club toward -y, launched only.
BallState* StrikeOnly(PhysicsHole& hole, uint32_t club, Vec3 from) {
  BallState* b = from.y == PhysicsHole::kTeeY ? hole.TeeUp() : hole.PlaceBall(from);
  hole.player.club = static_cast<uint8_t>(club);
  gAimPoint = b->position + Vec3{0.0f, -100.0f, 0.0f};
  b->Launch(hole.swing, 0, 1, 0);
  return b;
}

// A full swing of each band's speed on a flat green rolls about the band;
// the 8-foot band's speed takes the ball about 10 feet.
TEST(Putts, AFullBandRollsAboutItsLength) {
  PhysicsHole hole;
  struct Band {
    float feet, rolls;
  };
  for (const Band& band : {Band{4, 4}, Band{8, 10}, Band{20, 20}, Band{40, 40}, Band{80, 80}}) {
    BallState* b = hole.PlaceBall({30.0f, -210.0f, 0.0f});
    ASSERT_EQ(b->GetLie(), LIE_GREEN);
    hole.player.club = CLUB_PUTTER;
    gAimPoint = b->position + Vec3{0.0f, -band.feet * 0.99f / 3.0f, 0.0f};
    hole.Swing(1.0f);
    b->Launch(hole.swing, 0, 1, 0);
    EXPECT_EQ(b->spin, (Vec3{0.0f, 0.0f, 0.0f})) << "a putt has no spin";
    BallState s = *b;
    s.StartMotion(gMainCamera);
    FlyToRest(&s, ShotSteps::kPlayed, gMainCamera);
    EXPECT_EQ(s.IsStopped(), 0);
    EXPECT_NEAR(PhysicsHole::Total(s) * 3.0f, band.rolls, 0.05f * band.rolls) << band.feet << " ft band";
  }
}

// Planned putts: the least aim distances and the power the bands give.
TEST(Putts, PlannedPuttsTakeTheirAimAndPowerFromTheBands) {
  PhysicsHole hole;
  struct Case {
    uint32_t club;
    float aimYards;
    float launchedAt;  // the aim distance the launch uses
    float power;       // NAN: not checked
  };
  const Case cases[] = {
      {CLUB_PUTTER, 0.3f, 0.5f, NAN},
      {CLUB_PUTTER, 0.7f, 1.0f, NAN},
      {CLUB_9_IRON, 0.3f, 1.0f, NAN},
      {CLUB_PUTTER, 10.0f / 3.0f, 10.0f / 3.0f, 0.5f},                    // 10 ft in band 20
      {CLUB_PUTTER, 80.5f / 3.0f, 80.5f / 3.0f, (80.5f / 3.0f) / 27.0f},  // beyond 80 ft: distance / 27
      {CLUB_PUTTER, 100.0f / 3.0f, 27.0f, 1.0f},  // pulled in to the putter's 27 yards
  };
  for (const Case& c : cases) {
    BallState* b = hole.PlaceBall({30.0f, -210.0f, 0.0f});
    hole.player.club = static_cast<uint8_t>(c.club);
    gAimPoint = b->position + Vec3{0.0f, -c.aimYards, 0.0f};
    b->Launch(hole.swing, 0, 0, 0);
    EXPECT_NEAR(gShotTimeScale, c.launchedAt, 1e-5f) << c.aimYards;
    EXPECT_NEAR(Length(gAimPoint - b->position), c.launchedAt, 1e-5f) << c.aimYards;
    if (!std::isnan(c.power)) {
      EXPECT_NEAR(b->power, c.power, 1e-5f) << c.aimYards;
    }
  }
}

TEST(Launch, EdgeCases) {
  PhysicsHole hole;
  const Vec3 fairway{0.0f, 200.0f, 0.0f}, tee{0.0f, PhysicsHole::kTeeY, 0.0f};
  // Straight up (10 degrees x 9) is launched at 88.2 degrees; 95 stays 95,
  // which points the ball down into the ground ahead.
  struct Loft {
    float factor, elevation;
  };
  for (const Loft& l : {Loft{9.0f, 88.2f}, Loft{9.5f, -85.0f}, Loft{1.0f, 10.0f}}) {
    hole.Swing(1.0f);
    hole.swing.mishitLoftScale = l.factor;
    const BallState* b = StrikeOnly(hole, CLUB_DRIVER, tee);
    EXPECT_NEAR(Elevation(b->velocity), l.elevation, 0.05f) << "loft x " << l.factor;
  }
  // Back spin from the club: (club spin + 50) x the power above half,
  // held within 0..110.
  struct Spin {
    uint32_t club;
    float power, powerFactor, side;
    float launchBackSpin, backRate, sideRate;
  };
  const Spin spins[] = {
      {CLUB_9_IRON, 0.75f, 1.0f, 0.0f, 45.0f, 45.0f, 0.0f},
      {CLUB_LOB_WEDGE, 1.0f, 1.3f, 0.0f, 168.0f, 110.0f, 0.0f},
      {CLUB_DRIVER, 0.6f, 1.0f, 50.0f, -5.0f, 0.0f, 15.0f},
  };
  for (const Spin& s : spins) {
    hole.Swing(s.power, s.side);
    hole.swing.mishitPowerScale = s.powerFactor;
    const BallState* b = StrikeOnly(hole, s.club, fairway);
    EXPECT_NEAR(b->launchBackSpin, s.launchBackSpin, 1e-3f) << GetClubLongName(s.club);
    EXPECT_NEAR(HorizontalLength(b->spin), s.backRate, 1e-3f) << GetClubLongName(s.club);
    EXPECT_NEAR(b->spin.z, s.sideRate, 1e-3f) << GetClubLongName(s.club);
  }
  // A struck shot aimed at the ball itself has no direction: no speed, and
  // no NaN.
  hole.Swing(1.0f);
  BallState* b = hole.PlaceBall(fairway);
  gAimPoint = b->position;
  b->Launch(hole.swing, 0, 1, 0);
  EXPECT_EQ(b->velocity, (Vec3{0.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(std::isfinite(b->spin.x) && std::isfinite(b->spin.y) && std::isfinite(b->spin.z));
}

// Uphill ground raises the launch by half its slope, except on the tee.
TEST(Launch, TheSlopeCountsEverywhereButOnTheTee) {
  PhysicsHole hole;
  for (int32_t j = 0; j < PhysicsHole::kHeight; ++j)
    for (int32_t i = 0; i < PhysicsHole::kWidth; ++i)
      hole.grid.H(i, j) = (PhysicsHole::kHeight - j) * 6554;  // rising 0.1 yd per yard toward -y
  ASSERT_TRUE(hole.grid.Publish(&hole.info));
  hole.Swing(1.0f);
  const BallState* onTee = StrikeOnly(hole, CLUB_DRIVER, {0.0f, PhysicsHole::kTeeY, 0.0f});
  EXPECT_EQ(onTee->GetLie(), LIE_TEE);
  EXPECT_NEAR(Elevation(onTee->velocity), 10.0f, 0.05f);
  const BallState* onFairway = StrikeOnly(hole, CLUB_DRIVER, {0.0f, 200.0f, 0.0f});
  EXPECT_NEAR(Elevation(onFairway->velocity), 10.0f + Degrees(0.5f * 0.1f), 0.05f);
}

// A planned shot pulls an aim beyond the club's reach in to it and shows its
// power as the meter's guide; a struck shot leaves the aim alone.
TEST(Launch, APlannedShotKeepsItsAimWithinReach) {
  PhysicsHole hole;
  BallState* b = hole.PlaceBall({0.0f, 200.0f, 0.0f});
  hole.player.club = CLUB_7_IRON;
  const Vec3 far = b->position + Vec3{0.0f, -300.0f, 0.0f};
  gAimPoint = far;
  b->Launch(hole.swing, 0, 0, 0);
  EXPECT_NEAR(Length(gAimPoint - b->position), 151.0f, 1e-3f);
  EXPECT_NEAR(gShotTimeScale, 151.0f, 1e-3f);
  EXPECT_NEAR(hole.swing.powerGuide, 1.0f, 1e-6f);
  gAimPoint = b->position + Vec3{0.0f, -75.5f, 0.0f};
  b->Launch(hole.swing, 0, 0, 0);
  EXPECT_NEAR(hole.swing.powerGuide, 0.5f, 1e-6f);
  hole.Swing(1.0f);
  gAimPoint = far;
  b->Launch(hole.swing, 0, 1, 0);
  EXPECT_EQ(gAimPoint, far);
}

// With the shot caddie on, a planned launch may choose the club for the aim.
TEST(Launch, TheCaddieChoosesTheClubWhenAsked) {
  PhysicsHole hole;
  BallState* b = hole.PlaceBall({0.0f, 200.0f, 0.0f});
  hole.player.club = CLUB_DRIVER;
  gAimPoint = b->position + Vec3{0.0f, -160.0f, 0.0f};
  b->Launch(hole.swing, 0, 0, 0);
  EXPECT_EQ(hole.player.club, CLUB_DRIVER);
  b->Launch(hole.swing, 1, 0, 0);
  EXPECT_EQ(hole.player.club, CLUB_6_IRON);
}

}  // namespace

namespace {

// An aim more than 45 degrees off the main camera's view is moved deeper
// into the view until it is not; the keep-aim flag leaves it alone.
TEST(Launch, AnAimFarOffTheViewIsBroughtIntoIt) {
  PhysicsHole hole;
  BallState* b = hole.TeeUp();
  const Vec3 ahead = b->position + Vec3{0.0f, -50.0f, 0.0f}, aside = b->position + Vec3{50.0f, 0.0f, 0.0f};
  gAimPoint = ahead;
  b->KeepAimInView();
  EXPECT_EQ(gAimPoint, ahead);
  gAimPoint = aside;
  b->flags |= BALL_KEEP_AIM;
  b->KeepAimInView();
  EXPECT_EQ(gAimPoint, aside);
  b->flags &= ~BALL_KEEP_AIM;
  b->KeepAimInView();
  const Vec3 d = gAimPoint - b->position;
  EXPECT_EQ(d.x, 50.0f) << "moved along the view only";
  EXPECT_LE(-d.y, 51.0f);
  EXPECT_GE(-d.y, 49.0f) << "to about 45 degrees off the view";
}

}  // namespace
