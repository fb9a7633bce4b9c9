#include "round/physics/flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "round/physics/physics_testing.h"
#include "tests/support/paths.h"

namespace {

// Every club at full power, no wind, a stiff shaft, from the fairway: the
// carry within 5 % of the table's normal distance and the whole shot within
// 5 % of its maximum.
TEST(ShotFidelity, EveryClubCarriesAndRunsItsTableDistance) {
  PhysicsHole hole;
  for (uint32_t club = CLUB_DRIVER; club < CLUB_PUTTER; ++club) {
    hole.PlaceBall({0.0f, 200.0f, 0.0f});
    hole.Swing(1.0f);
    const BallState rest = hole.Strike(club);
    const ClubRecord& row = gClubTable[club];
    EXPECT_EQ(rest.IsStopped(), 0) << GetClubLongName(club);
    EXPECT_NEAR(PhysicsHole::Carry(rest), row.normalDistance, 0.05 * row.normalDistance) << GetClubLongName(club);
    EXPECT_NEAR(PhysicsHole::Total(rest), row.maxDistance, 0.05 * row.maxDistance) << GetClubLongName(club);
    EXPECT_NEAR(rest.position.x, 0.0f, 1e-3f) << "a straight shot stays on its line";
  }
}

// Shots whose ends the flight's formulas give, within a yard: side spin
// curves left (+x, looking down the hole toward -y) for positive settings.
TEST(ShotFidelity, ShotsEndWhereTheFormulasPutThem) {
  PhysicsHole hole;
  const float kStrongWind = 9.7778f;
  hole.TeeUp();
  hole.Swing(1.0f);
  const float calmCarry = PhysicsHole::Carry(hole.Strike(CLUB_DRIVER));
  struct Case {
    const char* name;
    uint32_t club;
    float power, side, backSpin, windY;
    float along, left, carryChange, carry, total;  // NAN: not checked
  };
  const Case cases[] = {
      {"driver, side spin +50", CLUB_DRIVER, 1.0f, 50.0f, 0, 0, 302.0f, 42.0f, NAN, NAN, NAN},
      {"driver, side spin -50", CLUB_DRIVER, 1.0f, -50.0f, 0, 0, 201.0f, -43.0f, NAN, NAN, NAN},
      {"7 iron, back spin 50", CLUB_7_IRON, 1.0f, 0, 50.0f, 0, NAN, 0.0f, NAN, 127.0f, NAN},
      {"half-swing 7 iron", CLUB_7_IRON, 0.5f, 0, 0, 0, NAN, 0.0f, NAN, NAN, 79.0f},
      {"driver, strong wind along", CLUB_DRIVER, 1.0f, 0, 0, -kStrongWind, NAN, 0.0f, 19.0f, NAN, NAN},
      {"driver, strong wind against", CLUB_DRIVER, 1.0f, 0, 0, kStrongWind, NAN, 0.0f, -19.0f, NAN, NAN},
  };
  for (const Case& c : cases) {
    hole.TeeUp();
    hole.Swing(c.power, c.side);
    hole.swing.wind = {0.0f, c.windY, 0.0f};
    hole.swing.backSpin = c.backSpin;
    const BallState r = hole.Strike(c.club);
    hole.swing.backSpin = 0;
    if (!std::isnan(c.along)) {
      EXPECT_NEAR(r.shotStart.y - r.position.y, c.along, 1.0f) << c.name;
    }
    EXPECT_NEAR(r.position.x, c.left, 1.0f) << c.name;
    if (!std::isnan(c.carryChange)) {
      EXPECT_NEAR(PhysicsHole::Carry(r) - calmCarry, c.carryChange, 1.0f) << c.name;
    }
    if (!std::isnan(c.carry)) {
      EXPECT_NEAR(PhysicsHole::Carry(r), c.carry, 1.0f) << c.name;
    }
    if (!std::isnan(c.total)) {
      EXPECT_NEAR(PhysicsHole::Total(r), c.total, 1.0f) << c.name;
    }
  }
}

// The swing's wind goes with the launch to every club but the putter, in
// place of whatever wind the ball held.
TEST(ShotFidelity, TheSwingsWindReachesEveryClubButThePutter) {
  PhysicsHole hole;
  const Vec3 across{5.0f, -1.0f, 0.0f}, zero{0.0f, 0.0f, 0.0f};
  for (uint32_t club : {uint32_t(CLUB_DRIVER), uint32_t(CLUB_7_IRON), uint32_t(CLUB_PUTTER)}) {
    hole.TeeUp();
    hole.player.GetBallState()->SetWind({-2.0f, 2.0f, 0.0f});
    hole.Swing(0.5f);
    hole.swing.wind = across;
    hole.Strike(club);
    EXPECT_EQ(hole.player.GetBallState()->wind, club == CLUB_PUTTER ? zero : across) << GetClubLongName(club);
  }
}

// The same launched ball, stepped twice from copies, rests on the same bits;
// the quick trial integration too.
TEST(ShotFidelity, RepeatedShotsRestBitForBit) {
  PhysicsHole hole;
  struct Shot {
    uint32_t club;
    float power, side;
    bool trial;
  };
  for (const Shot& s : {Shot{CLUB_DRIVER, 1.0f, 30.0f, false}, Shot{CLUB_7_IRON, 0.8f, -20.0f, false},
                        Shot{CLUB_3_WOOD, 1.0f, 10.0f, true}}) {
    hole.TeeUp();
    hole.player.GetBallState()->SetWind({2.5f, -1.0f, 0.0f});
    hole.Swing(s.power, s.side);
    hole.player.club = static_cast<uint8_t>(s.club);
    BallState* b = hole.player.GetBallState();
    gAimPoint = b->position + Vec3{0.0f, -100.0f, 0.0f};
    b->Launch(hole.swing, 0, 1, 0);
    if (s.trial) b->motion |= MOTION_TRIAL;
    uint8_t image[2][kBallStateImageBytes];
    for (auto& out : image) {
      BallState copy = *b;
      copy.StartMotion(gMainCamera);
      FlyToRest(&copy, s.trial ? ShotSteps::kTrial : ShotSteps::kPlayed, gMainCamera);
      EXPECT_EQ(copy.IsStopped(), 0);
      WriteBallStateImage(copy, out);
    }
    EXPECT_EQ(std::memcmp(image[0], image[1], kBallStateImageBytes), 0) << "club " << s.club;
  }
}

// A ball on the ground whose step turns a climb into a fall keeps no
// vertical speed: without that rule the irons hop on at a crawl until the
// step cap instead of coming to rest.
TEST(ShotFidelity, EveryShotComesToRestLongBeforeTheStepCap) {
  PhysicsHole hole;
  for (uint32_t club = CLUB_DRIVER; club <= CLUB_PUTTER; ++club) {
    hole.PlaceBall({0.0f, 200.0f, 0.0f});
    hole.Swing(club == CLUB_PUTTER ? 0.5f : 1.0f);
    hole.player.club = static_cast<uint8_t>(club);
    BallState* b = hole.player.GetBallState();
    gAimPoint = b->position + Vec3{0.0f, -100.0f, 0.0f};
    b->Launch(hole.swing, 0, 1, 0);
    for (ShotSteps steps : {ShotSteps::kPlayed, ShotSteps::kPrediction}) {
      BallState shot = *b;
      shot.StartMotion(gMainCamera);
      EXPECT_LT(FlyToRest(&shot, steps, gMainCamera), 200) << GetClubLongName(club);
      EXPECT_EQ(shot.IsStopped(), 0) << GetClubLongName(club);
    }
  }
}

// Each loop over steps ends at 550 rounds, whatever the ball does.
TEST(ShotFidelity, NoLoopStepsMoreThan550Rounds) {
  PhysicsHole hole;
  for (ShotSteps steps : {ShotSteps::kPlayed, ShotSteps::kTrial, ShotSteps::kPrediction}) {
    BallState b = PhysicsHole::Moving({0.0f, 100.0f, 5.0f}, {0.0f, -0.1f, 0.0f}, false);
    b.gravity = {0.0f, 0.0f, 0.0f};
    b.dragTerm = 0.0f;
    EXPECT_EQ(FlyToRest(&b, steps, gMainCamera), kMaxShotSteps);
    EXPECT_EQ(b.IsStopped(), 1) << "a ball that never lands is left where the cap finds it";
  }
}

TEST(Aerodynamics, FrictionTurnsLinearAtExactlyTenYardsASecond) {
  const Vec3 none{0.0f, 0.0f, 0.0f}, push{0.0f, 0.0f, 5.0f};
  const float mu = 0.5f;
  const Vec3 fast = ComputeAeroForce(none, push, {10.0f, 0.0f, 0.0f}, none, none, 0, 0, 0, mu, kInverseMass);
  EXPECT_FLOAT_EQ(fast.x, -mu * kInverseMass * 10.0f);
  const Vec3 slow = ComputeAeroForce(none, push, {9.99f, 0.0f, 0.0f}, none, none, 0, 0, 0, mu, kInverseMass);
  EXPECT_FLOAT_EQ(slow.x, -mu * 5.0f);
  const Vec3 still = ComputeAeroForce({0, 0, -1}, push, none, none, none, 0, 0, 0, mu, kInverseMass);
  EXPECT_EQ(still, (Vec3{0.0f, 0.0f, 4.0f})) << "no speed, no friction: only the slope's pull";
}

TEST(Aerodynamics, ZeroVectorsGiveZeroNotNaN) {
  BallState b;
  b.Init();
  const Vec3 zero{0.0f, 0.0f, 0.0f};
  EXPECT_EQ(ComputeMagnusTerm(b, {0.0f, 5.0f, 0.0f}, zero), zero);
  EXPECT_EQ(ComputeMagnusTerm(b, zero, {0.0f, 0.0f, 1.0f}), zero);
  EXPECT_EQ(ComputeMagnusTerm(b, {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 1.0f}), zero) << "spin along the normal";
  const Vec3 a = ComputeAeroForce(zero, zero, zero, zero, zero, 1, 1, 1, 1, kInverseMass);
  EXPECT_EQ(a, zero);
  // Back spin about +x on level ground bites backward along +y travel.
  const Vec3 m = ComputeMagnusTerm(b, {10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  EXPECT_FLOAT_EQ(m.y, -kMagnusCoupling * 10.0f);
}

TEST(Aerodynamics, LowSpinStopsAtOnceAndStaysStopped) {
  PhysicsHole hole;
  BallState b = PhysicsHole::Moving({0.0f, 100.0f, 20.0f}, {0.0f, -5.0f, 0.0f}, false);
  b.SetSpin({0.0f, 0.0f, 1.0005f});
  b.Step(0.1f, gMainCamera);
  EXPECT_EQ(b.spin, (Vec3{0.0f, 0.0f, 0.0f}));
  b.Step(0.1f, gMainCamera);
  EXPECT_EQ(b.spin, (Vec3{0.0f, 0.0f, 0.0f}));
}

TEST(Aerodynamics, AStepOfABallAtRestChangesNothing) {
  PhysicsHole hole;
  BallState* b = hole.PlaceBall({3.0f, 50.0f, 0.0f});
  b->velocity = {1.0f, 2.0f, 3.0f};
  uint8_t before[kBallStateImageBytes], after[kBallStateImageBytes];
  WriteBallStateImage(*b, before);
  b->Step(0.1f, gMainCamera);
  WriteBallStateImage(*b, after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

TEST(Aerodynamics, TheCarryPointFollowsTheBallUntilItTouchesDown) {
  PhysicsHole hole;
  hole.TeeUp();
  hole.Swing(1.0f);
  hole.player.club = CLUB_7_IRON;
  BallState* b = hole.player.GetBallState();
  gAimPoint = b->position + Vec3{0.0f, -100.0f, 0.0f};
  b->Launch(hole.swing, 0, 1, 0);
  BallState s = *b;
  s.StartMotion(gMainCamera);
  Vec3 touchDown{};
  while (s.IsStopped()) {
    const uint32_t before = s.GetGroundContacts();
    s.Step(0.1f, gMainCamera);
    if (before == 0) {
      EXPECT_EQ(gCarryPoint, s.position);
      if (s.GetGroundContacts() == 1) touchDown = s.position;
    }
  }
  EXPECT_EQ(gCarryPoint, touchDown);
  EXPECT_NEAR(touchDown.z, 0.0f, 1e-6f);
}

// No NaN or infinity is kept: a step that would overflow leaves the ball at
// rest where the step began, in every build (a finite record with absurd
// values comes from a damaged file or a peer as readily as a broken one).
TEST(Aerodynamics, AStepThatOverflowsKeepsNoInfinity) {
  PhysicsHole hole;
  BallState b = PhysicsHole::Moving({0.0f, 100.0f, 20.0f}, {0.0f, -3.0e38f, 0.0f}, false);
  b.Step(0.1f, gMainCamera);
  EXPECT_EQ(b.IsStopped(), 0);
  EXPECT_EQ(b.position.x, 0.0f);
  EXPECT_EQ(b.position.y, 100.0f);
  EXPECT_TRUE(std::isfinite(b.position.z) && std::isfinite(b.velocity.y));
  // A record that comes in broken is put to rest, not flown.
  BallState broken;
  broken.Init();
  broken.SetPosition({1.0f, 90.0f, 0.0f});
  broken.shotStart = broken.position;
  broken.velocity = {NAN, 1.0f, 0.0f};
  broken.spin = {0.0f, INFINITY, 0.0f};
  broken.motion |= MOTION_MOVING;
  broken.Step(0.1f, gMainCamera);
  EXPECT_EQ(broken.IsStopped(), 0);
  EXPECT_EQ(broken.position, (Vec3{1.0f, 90.0f, 0.0f}));
  EXPECT_EQ(broken.velocity, (Vec3{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(broken.spin, (Vec3{0.0f, 0.0f, 0.0f}));
  // A record the fuzzing found: an absurd lift flies finitely from 10,000
  // yards up but overflows the bounce where the ball comes down; the flight
  // ends, with finite numbers.
  std::ifstream seed(std::string(fmtest::SourceDir()) + "/tests/fuzz-seeds/flight_fuzz/lofted_overflows_bounce",
                     std::ios::binary);
  const std::vector<uint8_t> found{std::istreambuf_iterator<char>(seed), {}};
  ASSERT_GT(found.size(), kBallStateImageBytes);
  BallState lofted;
  ReadBallStateImage(&lofted, found.data());
  EXPECT_LE(FlyToRest(&lofted, ShotSteps::kTrial, gMainCamera), kMaxShotSteps);
  EXPECT_TRUE(std::isfinite(lofted.position.z) && std::isfinite(lofted.velocity.z) && std::isfinite(lofted.spin.y));
}

}  // namespace
