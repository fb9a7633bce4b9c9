#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "round/physics/physics_testing.h"
#include "round/physics/shot_flight.h"

// The collision answer's pieces, declared where the ground model keeps them.
int IsObjectPixelSolid(const ObjectPicture* picture, int32_t column, int32_t row);

namespace {

BallState Moving(Vec3 at, Vec3 velocity, bool onGround) { return PhysicsHole::Moving(at, velocity, onGround); }

// A ball rolling into the cup: slow enough it drops, a little faster it
// hops off the lip (up at t / 5, along slowed by t / 18, t = min(8.8 - s, s)),
// at 6 yd/s it runs over.
TEST(Cup, DropHopOrRunOver) {
  PhysicsHole hole;
  struct Case {
    float speed;
    bool holed, hop;
    float up, along;
  };
  const Case cases[] = {
      {2.8f, true, false, 0, 0},
      {2.81f, false, true, 0.562f, 2.81f * 0.8439f},
      {4.4f, false, true, 0.88f, 4.4f * (1.0f - 4.4f / 18.0f)},
      {6.0f, false, false, 0, 6.0f},
  };
  for (const Case& c : cases) {
    BallState b = Moving({PhysicsHole::kCupX, PhysicsHole::kCupY, 0.0f}, {c.speed, 0.0f, 0.0f}, true);
    b.GroundStep(gMainCamera);
    EXPECT_EQ((b.flags & BALL_HOLED) != 0, c.holed) << c.speed;
    EXPECT_EQ((b.motion & MOTION_CUP_HOP) != 0, c.hop) << c.speed;
    if (c.holed) {
      EXPECT_EQ(b.IsStopped(), 0);
      continue;
    }
    EXPECT_EQ(b.IsStopped(), 1) << c.speed;
    EXPECT_NEAR(b.velocity.z, c.up, 1e-4f) << c.speed;
    EXPECT_NEAR(b.velocity.x, c.along, 1e-3f) << c.speed;
    EXPECT_EQ((b.flags & BALL_ON_GROUND) != 0, !c.hop) << c.speed;
  }
}

TEST(Cup, TheRimTurnsASlowBallFiveDegreesAtMostThreeTimes) {
  PhysicsHole hole;
  BallState b = Moving({PhysicsHole::kCupX, PhysicsHole::kCupY + 0.075f, 0.0f}, {2.0f, 0.0f, 0.0f}, true);
  b.stepStart = b.position - Vec3{0.2f, 0.0f, 0.0f};
  b.GroundStep(gMainCamera);
  EXPECT_EQ(b.rimContacts, 1);
  EXPECT_TRUE(b.motion & MOTION_RIM_DEFLECTED);
  EXPECT_NEAR(std::fabs(std::atan2(b.velocity.y, b.velocity.x)), 0.08723f, 2e-3f);
  EXPECT_NEAR(Length(b.velocity), 2.0f, 1e-4f) << "the turn keeps the speed";
  b.rimContacts = 3;
  const Vec3 v = {2.0f, 0.0f, 0.0f};
  b.velocity = v;
  b.GroundStep(gMainCamera);
  EXPECT_EQ(b.rimContacts, 3);
  EXPECT_EQ(b.velocity, v);
}

TEST(Ground, TheThirtySecondSlowStepStops) {
  PhysicsHole hole;
  BallState b = Moving({0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true);
  for (int k = 1; k <= 31; ++k) {
    b.GroundStep(gMainCamera);
    ASSERT_EQ(b.IsStopped(), 1) << "slow step " << k;
  }
  b.GroundStep(gMainCamera);
  EXPECT_EQ(b.IsStopped(), 0);
  EXPECT_EQ(b.GetLie(), LIE_FAIRWAY);
}

// A ball rolling onto a sand face that holds it (sand brakes harder than
// these slopes pull) comes to rest there within seconds. Each step drops the
// ball onto the slope again, or flips its velocity to and fro across it, so
// the speed it meets the ground with stays above the stopping speed while
// the ball itself hardly moves: such a ball crept on to the step cap, the
// best part of a minute of a shot.
TEST(Ground, ABallOnASandFaceThatHoldsItComesToRest) {
  PhysicsHole hole;
  struct Case {
    float rise;   // yards of height a yard toward -y
    float speed;  // rolling down the face, yd/s
  };
  const Case cases[] = {{0.6f, 2.0f}, {0.8f, 2.0f}, {0.9f, 1.0f}, {1.1f, 2.0f}, {0.3f, 1.0f}};
  for (const Case& c : cases) {
    for (int32_t j = 0; j < PhysicsHole::kHeight; ++j)
      for (int32_t i = 0; i < PhysicsHole::kWidth; ++i) {
        hole.grid.H(i, j) = static_cast<int32_t>((PhysicsHole::kHeight - j) * c.rise * 65536.0f);
        hole.grid.C(i, j).lie = static_cast<uint8_t>(LIE_SAND << 4);
      }
    ASSERT_TRUE(hole.grid.Publish(&hole.info));
    BallState b = Moving({0.0f, 100.0f, GetTerrainHeight(0.0f, 100.0f)}, {0.0f, c.speed, 0.0f}, true);
    b.shotStart = b.position;
    const ShotResult shot = FlyShot(b, CLUB_5_IRON, gMainCamera);
    SCOPED_TRACE("rising " + std::to_string(c.rise) + " at " + std::to_string(c.speed));
    EXPECT_EQ(shot.ball.IsStopped(), 0);
    EXPECT_LT(shot.flightMs, 10000u);
    EXPECT_LT(HorizontalLength(shot.ball.position - b.position), 2.0f);
    EXPECT_NEAR(shot.ball.position.z, GetTerrainHeight(shot.ball.position.x, shot.ball.position.y), 1e-3f);
  }
}

TEST(Ground, OutOfBoundsStopsAPlayedBallButNotATrial) {
  PhysicsHole hole;
  for (bool trial : {false, true}) {
    BallState b = Moving({-55.0f, -250.0f, 0.0f}, {0.0f, -3.0f, 0.0f}, true);
    if (trial) b.motion |= MOTION_TRIAL;
    b.GroundStep(gMainCamera);
    EXPECT_EQ(b.GetLie(), LIE_OB);
    EXPECT_EQ(b.IsStopped(), trial ? 1 : 0) << (trial ? "trial" : "played");
  }
}

TEST(Ground, WaterStopsTheBallInIt) {
  PhysicsHole hole;
  BallState b = Moving({-55.0f, -170.0f, 0.0f}, {0.0f, -3.0f, 0.0f}, true);
  b.GroundStep(gMainCamera);
  EXPECT_EQ(b.IsStopped(), 0);
  EXPECT_TRUE(b.motion & MOTION_IN_WATER);
}

// A course that names no water code has none: the lie None (code 0) is not
// played as water, nor as a lost ball.
TEST(Ground, ACourseCodeOfZeroNamesNoLie) {
  PhysicsHole hole;
  hole.grid.C(PhysicsHole::Column(5.5f), PhysicsHole::Row(100.5f)).lie = LIE_NONE;
  ASSERT_TRUE(hole.grid.Publish(&hole.info));
  BallState b = Moving({5.5f, 100.5f, 0.0f}, {0.0f, -3.0f, 0.0f}, true);
  b.GroundStep(gMainCamera);
  EXPECT_EQ(b.GetLie(), LIE_NONE);
  EXPECT_EQ(b.IsStopped(), 1);
  EXPECT_FALSE(b.motion & MOTION_IN_WATER);
  gWaterLie = LIE_NONE << 4;  // still 0: names nothing
  b.GroundStep(gMainCamera);
  EXPECT_EQ(b.IsStopped(), 1);
  gWaterLie = LIE_FAIRWAY << 4;
  b.position = {6.5f, 100.5f, 0.0f};
  b.GroundStep(gMainCamera);
  EXPECT_EQ(b.IsStopped(), 0) << "a course that names fairway its water";
  gWaterLie = 0;
}

// Off the map the ball is out of bounds and falls on until it is 6 yards
// down; no point off the grid, however far, reads a cell.
TEST(Ground, ABallOffTheMapFallsOutOfBounds) {
  PhysicsHole hole;
  for (float x : {81.0f, 1.0e30f, -1.0e30f}) {
    BallState b = Moving({x, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f}, false);
    b.GroundStep(gMainCamera);
    EXPECT_EQ(b.GetLie(), LIE_OB) << x;
    EXPECT_TRUE(b.motion & MOTION_DESCENDING);
    EXPECT_EQ(b.IsStopped(), 1);
    EXPECT_EQ(b.TestCollision(b.position, gMainCamera), 0);
    b.position.z = -6.0f;
    b.GroundStep(gMainCamera);
    EXPECT_EQ(b.IsStopped(), 0) << x;
  }
}

TEST(Ground, AFastSteepLandingPlugsInSand) {
  PhysicsHole hole;
  struct Case {
    Vec3 velocity;
    bool buried;
  };
  for (const Case& c : {Case{{0.0f, -5.0f, -30.0f}, true}, Case{{0.0f, -30.0f, -5.0f}, false}}) {
    BallState b = Moving({-55.0f, -90.0f, 0.01f}, c.velocity, false);
    b.GroundStep(gMainCamera);
    EXPECT_EQ(b.GetLieDetail() == LIE_DETAIL_BURIED, c.buried);
    EXPECT_EQ(b.IsStopped(), c.buried ? 0 : 1);
    EXPECT_EQ(b.GetGroundContacts(), 1u);
  }
}

// A ball flying into the tree's far half: speed halved (at least), spin
// gone; the next pass through it in the same shot is not answered again.
TEST(Objects, ATreeHitHalvesSpeedAndKillsSpinOncePerShot) {
  PhysicsHole hole;
  const Vec3 start{PhysicsHole::kTreeX + 0.5f, PhysicsHole::kTreeY + 1.5f, 3.0f};
  const Vec3 v{0.0f, -30.0f, 0.0f};
  BallState b = Moving(start, v, false);
  b.SetSpin({20.0f, 0.0f, 0.0f});
  b.Step(0.1f, gMainCamera);
  ASSERT_TRUE(b.flags & BALL_COLLIDED);
  EXPECT_EQ(b.lastHitObject, TREE_0);
  EXPECT_EQ(b.spin, (Vec3{0.0f, 0.0f, 0.0f}));
  EXPECT_LE(Length(b.velocity), 0.5f * Length(v));
  EXPECT_TRUE(b.motion & MOTION_HIT_HIGH_OBJECT);
  EXPECT_TRUE(b.flags & BALL_HIT_TALL_OBJECT);
  b.position = start;
  b.velocity = v;
  b.Step(0.1f, gMainCamera);
  EXPECT_GT(Length(b.velocity), 0.9f * Length(v)) << "a second pass is not answered";

  BallState trial = Moving(start, v, false);
  trial.motion |= MOTION_TRIAL;
  trial.Step(0.1f, gMainCamera);
  EXPECT_TRUE(trial.flags & BALL_COLLIDED);
  EXPECT_GT(Length(trial.velocity), 0.9f * Length(v)) << "a trial's hit is noted, not answered";
}

TEST(Objects, OnlyObjectsBeyondTheCamerasPivotAreHit) {
  PhysicsHole hole;
  // The eye stands 10.35 yards behind the focus: here 8.35 short of the tree.
  PhysicsHole::LookFrom({PhysicsHole::kTreeX, PhysicsHole::kTreeY - 2.0f, 0.0f}, 0);
  BallState b = Moving({PhysicsHole::kTreeX + 0.5f, PhysicsHole::kTreeY - 0.5f, 3.0f}, {0, -1, 0}, false);
  EXPECT_EQ(b.TestCollision(b.position, gMainCamera), 0);
  PhysicsHole::LookFrom({0.0f, PhysicsHole::kTeeY, 0.0f}, 0);
  EXPECT_EQ(b.TestCollision(b.position, gMainCamera), 1);
}

struct Flagstick {
  explicit Flagstick(PhysicsHole& hole) {
    hole.grid.C(PhysicsHole::Column(PhysicsHole::kCupX), PhysicsHole::Row(PhysicsHole::kCupY)).object = PIN_FLAG1;
    hole.objects[PIN_FLAG1].height = static_cast<int32_t>(2.5 * 65536);
    hole.objects[PIN_FLAG1].widthFactor = 0x4000;
    ObjectPicture& p = hole.pictures[PIN_FLAG1];
    pixels.assign(4 * 40, 0x20);
    p = {4, 40, 4, 2, 39, pixels.data(), static_cast<uint32_t>(pixels.size())};
    hole.grid.Publish(&hole.info);
  }
  std::vector<uint8_t> pixels;
};

// The flagstick in the air changes nothing but the hit's record; on the
// ground it turns and slows the ball. It is not there for a ball on the
// green, nor for a planner's trial.
TEST(Objects, TheFlagstick) {
  PhysicsHole hole;
  Flagstick flag(hole);
  const Vec3 at{PhysicsHole::kCupX + 0.02f, PhysicsHole::kCupY - 0.03f, 1.0f};
  const Vec3 v{1.0f, -2.0f, -0.5f}, w{5.0f, 0.0f, 1.0f};
  BallState air = Moving(at, v, false);
  air.SetSpin(w);
  EXPECT_EQ(air.TestCollision(at, gMainCamera), 1);
  EXPECT_EQ(air.lastHitObject, PIN_FLAG1);
  EXPECT_EQ(air.velocity, v);
  EXPECT_EQ(air.spin, w);

  BallState ground = Moving(at, v, true);
  ground.SetSpin(w);
  EXPECT_EQ(ground.TestCollision(at, gMainCamera), 1);
  EXPECT_NEAR(HorizontalLength(ground.velocity), HorizontalLength(v) * 0.4f * 0.5f, 1e-3f);
  EXPECT_EQ(ground.spin, (Vec3{0.0f, 0.0f, 0.0f}));

  hole.player.ballLiePoint = {PhysicsHole::kCupX + 3.0f, PhysicsHole::kCupY, 0.0f};
  BallState putt = Moving(at, v, true);
  EXPECT_EQ(putt.TestCollision(at, gMainCamera), 0) << "the flag is out for a ball on the green";
  hole.player.ballLiePoint = {0.0f, PhysicsHole::kTeeY, 0.0f};
  gAiTrialFlight = 1;
  EXPECT_EQ(putt.TestCollision(at, gMainCamera), 0);
  gAiTrialFlight = 0;
}

// Pictures are read only inside their width, height, stride and bytes.
TEST(Objects, PicturesAreReadOnlyWithinTheirBounds) {
  std::vector<uint8_t> px(3 * 8 + 5, 0x11);
  ObjectPicture p{5, 4, 8, 2, 3, px.data(), static_cast<uint32_t>(px.size())};
  struct Case {
    int32_t column, row;
    int solid;
  };
  for (const Case& c : {Case{0, 0, 1}, Case{4, 3, 1}, Case{5, 0, 0}, Case{-1, 0, 0}, Case{0, 4, 0}, Case{0, -1, 0},
                        Case{7, 2, 0}, Case{INT32_MAX, INT32_MAX, 0}})
    EXPECT_EQ(IsObjectPixelSolid(&p, c.column, c.row), c.solid) << c.column << "," << c.row;
  ObjectPicture narrowStride = p;
  narrowStride.stride = 3;
  EXPECT_EQ(IsObjectPixelSolid(&narrowStride, 4, 0), 0);
  ObjectPicture shortBytes = p;
  shortBytes.pixelBytes = 20;
  EXPECT_EQ(IsObjectPixelSolid(&shortBytes, 4, 3), 0);
  px[8 + 1] = kClearObjectPixel;
  EXPECT_EQ(IsObjectPixelSolid(&p, 1, 1), 0);
  EXPECT_EQ(IsObjectPixelSolid(nullptr, 0, 0), 0);
}

// The tree's width ratio reaches 4 yards, its picture only 2: a ball
// beside the crown, over the picture's edge, is no hit.
TEST(Objects, ABallBeyondThePicturesEdgeIsNoHit) {
  PhysicsHole hole;
  for (float side : {2.2f, 3.9f}) {
    BallState b = Moving({PhysicsHole::kTreeX + side, PhysicsHole::kTreeY - 0.2f, 3.0f}, {0, -1, 0}, false);
    EXPECT_EQ(b.TestCollision(b.position, gMainCamera), 0) << side;
  }
  BallState b = Moving({PhysicsHole::kTreeX + 1.0f, PhysicsHole::kTreeY - 0.2f, 3.0f}, {0, -1, 0}, false);
  EXPECT_EQ(b.TestCollision(b.position, gMainCamera), 1);
}

// The drop moves a ball one yard out of a footprint along the footprint's
// link, unless that puts it on water, OB or E.S.H.
TEST(Drop, OutOfTheFootprintButNeverIntoTrouble) {
  struct Case {
    uint8_t lieBeside;
    bool moves;
  };
  for (const Case& c : {Case{LIE_FAIRWAY, true}, Case{LIE_WATER, false}, Case{LIE_OB, false}, Case{LIE_ESH, false},
                        Case{LIE_ROUGH, true}}) {
    PhysicsHole hole;
    // Beside the tree on the -x side: that cell links +column (toward the
    // home), so the drop steps x + 1, away from the tree.
    const float x = PhysicsHole::kTreeX + 1.7f;
    for (int32_t j = PhysicsHole::Row(PhysicsHole::kTreeY) - 2; j <= PhysicsHole::Row(PhysicsHole::kTreeY) + 2; ++j)
      hole.grid.C(PhysicsHole::Column(x + 1.0f), j).lie = static_cast<uint8_t>(c.lieBeside << 4);
    ASSERT_TRUE(hole.grid.Publish(&hole.info));
    BallState* b = hole.PlaceBall({x, PhysicsHole::kTreeY, 0.0f});
    const Vec3 before = b->position;
    b->DropToLegalSpot();
    const Vec3 moved = before + Vec3{1.0f, 0.0f, 0.0f};
    if (c.moves) {
      EXPECT_EQ(b->position, moved) << int(c.lieBeside);
    } else {
      EXPECT_EQ(b->position, before) << int(c.lieBeside);
    }
  }
}

TEST(Drop, NotInATrialAndNotOutsideTheFootprint) {
  PhysicsHole hole;
  BallState* b = hole.PlaceBall({PhysicsHole::kTreeX + 1.7f, PhysicsHole::kTreeY, 0.0f});
  const Vec3 before = b->position;
  b->motion |= MOTION_TRIAL;
  b->DropToLegalSpot();
  EXPECT_EQ(b->position, before);
  b = hole.PlaceBall({20.0f, 100.0f, 0.0f});
  b->DropToLegalSpot();
  EXPECT_EQ(b->position, (Vec3{20.0f, 100.0f, 0.0f}));
}

TEST(Rest, TheSlopeOfTheLieTowardThePin) {
  PhysicsHole hole;
  struct Case {
    float riseX, riseY;  // yards of height per yard toward +x and +y
    uint32_t detail;
  };
  // The pin lies toward -y and +x of the ball at (45.5, -150.5).
  const Case cases[] = {{0.0f, -0.1f, LIE_DETAIL_UPHILL},
                        {0.0f, 0.1f, LIE_DETAIL_DOWNHILL},
                        {0.0f, 0.0f, LIE_DETAIL_LEVEL},
                        {0.1f, 0.0f, LIE_DETAIL_SIDEHILL_B},
                        {-0.1f, 0.0f, LIE_DETAIL_SIDEHILL_A}};
  for (const Case& c : cases) {
    for (int32_t j = 0; j < PhysicsHole::kHeight; ++j)
      for (int32_t i = 0; i < PhysicsHole::kWidth; ++i) {
        const float x = PhysicsHole::kWidth / 2.0f - i, y = j - PhysicsHole::kHeight / 2.0f;
        hole.grid.H(i, j) = static_cast<int32_t>((c.riseX * x + c.riseY * y) * 65536.0f);
      }
    ASSERT_TRUE(hole.grid.Publish(&hole.info));
    BallState b = Moving({PhysicsHole::kCupX, -150.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, true);
    b.position.z = GetTerrainHeight(b.position.x, b.position.y);
    b.Stop();
    EXPECT_EQ(b.GetLieDetail(), c.detail) << c.riseX << "," << c.riseY;
  }
}

}  // namespace
