#include "round/physics/shot_flight.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "course/view/camera.h"
#include "round/physics/physics_testing.h"

namespace {

// The played shot's flight: the same rest as the stepping loop gives, a
// frame at the start and one a step whose times the pace gives, and the
// carry point and lies the presentation reads.
TEST(ShotFlight, RecordsEveryStepOfTheFlightToRest) {
  PhysicsHole hole;
  hole.TeeUp();
  hole.Swing(1.0f, 10.0f);
  hole.player.club = CLUB_7_IRON;
  BallState* b = hole.player.GetBallState();
  gAimPoint = b->position + Vec3{0.0f, -100.0f, 0.0f};
  b->Launch(hole.swing, 0, 1, 0);

  BallState stepped = *b;
  stepped.StartMotion(gMainCamera);
  const int steps = FlyToRest(&stepped, ShotSteps::kPlayed, gMainCamera);
  const Vec3 carry = gCarryPoint;

  const ShotResult shot = FlyShot(*b, CLUB_7_IRON, gMainCamera);
  EXPECT_EQ(shot.ball.IsStopped(), 0);
  EXPECT_EQ(shot.ball.position, stepped.position);
  EXPECT_EQ(shot.carryPoint, carry);
  ASSERT_EQ(shot.frames.size(), size_t(steps) + 1);
  EXPECT_EQ(shot.frames.front().time, 0u);
  EXPECT_EQ(shot.frames.front().position, b->position);
  EXPECT_EQ(shot.frames.back().position, shot.ball.position);
  EXPECT_EQ(shot.frames.back().time, shot.flightMs);
  for (size_t i = 1; i < shot.frames.size(); ++i) {
    const uint32_t gap = shot.frames[i].time - shot.frames[i - 1].time;
    EXPECT_TRUE(gap >= 100u && gap <= 140u) << i << ": " << gap;
  }
  EXPECT_EQ(shot.restLie, shot.ball.GetLieByte());
  EXPECT_NE(shot.firstLandingLie, 0u) << "the ball came down";
  EXPECT_EQ(shot.objectHit, 0u);
  EXPECT_EQ(b->IsStopped(), 0) << "the launched ball is left as it was";
}

// A chip from the face of a steep bank is struck into it: the ball meets the
// ground where it lies, at the first ground test, and so carries nothing.
// The carry is the shot's own, whatever flight ran before it (the target
// arc's trial leaves its touch-down, say).
TEST(ShotFlight, ABallStruckIntoTheGroundCarriesNothing) {
  PhysicsHole hole;
  // A bank rising 1 yard a yard toward -y from y = 200 to y = 190.
  for (int32_t j = 0; j < PhysicsHole::kHeight; ++j) {
    const float y = float(j - PhysicsHole::kHeight / 2);
    const float rise = y >= 200.0f ? 0.0f : y <= 190.0f ? 10.0f : 200.0f - y;
    for (int32_t i = 0; i < PhysicsHole::kWidth; ++i) hole.grid.H(i, j) = int32_t(rise * 65536.0f);
  }
  ASSERT_TRUE(hole.grid.Publish(&hole.info));
  BallState* b = hole.PlaceBall({0.0f, 195.0f, 0.0f});
  hole.Swing(0.2f);
  hole.player.club = CLUB_PITCHING_WEDGE;
  gAimPoint = b->position + Vec3{0.0f, -20.0f, 0.0f};
  b->Launch(hole.swing, 0, 1, 0);
  ASSERT_LT(b->velocity.y, 0.0f);

  gCarryPoint = {7.0f, -150.0f, 0.0f};  // a flight before this one came down there
  const ShotResult shot = FlyShot(*b, CLUB_PITCHING_WEDGE, gMainCamera);
  ASSERT_GE(shot.ball.GetGroundContacts(), 1u);
  EXPECT_EQ(shot.carryPoint, b->position);
  EXPECT_EQ(gCarryPoint, b->position);
}

// A putt's frames are 100 ms apart; the flight never runs past its cap.
TEST(ShotFlight, APuttsFramesAreEvenAndTheFlightIsBounded) {
  PhysicsHole hole;
  BallState rolling = PhysicsHole::Moving({0.0f, 100.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, true);
  const ShotResult putt = FlyShot(rolling, CLUB_PUTTER, gMainCamera);
  ASSERT_GE(putt.frames.size(), 2u);
  for (size_t i = 1; i < putt.frames.size(); ++i) EXPECT_EQ(putt.frames[i].time - putt.frames[i - 1].time, 100u);
  EXPECT_LE(putt.frames.size(), size_t(kMaxShotSteps) + 1);
}

// One shot as two machines of a network round see it: the same focus and
// heading (what the shot message carries), but each machine its golfer's
// own camera placement and wide or normal camera. The ball starts a yard
// ahead of a tree's foot and flies on through its picture: from a raised
// camera the tree stands beyond the eye's pivot and is hit, from a level
// one it is not, so the placed views themselves disagree. Their shot frames
// are one frame, and the ball flown through it rests bit for bit alike.
TEST(ShotFlight, TwoPlacementsOfOneViewShareTheShotFrameAndTheBallsRest) {
  PhysicsHole hole;
  hole.PlantTree();
  const Vec3 start{PhysicsHole::kTreeX + 0.5f, PhysicsHole::kTreeY - 1.0f, 3.0f};
  const BallState launched = PhysicsHole::Moving(start, {0.0f, -30.0f, 0.0f}, false);
  const struct {
    const char* name;
    float side, height;
    int wide;
  } views[] = {{"level, normal", 0.0f, 0.0f, 1}, {"raised and aside, normal", 1.5f, -7.0f, 1},
               {"raised, wide", 0.0f, -4.0f, 2}};
  std::vector<ShotResult> placed, framed;
  for (const auto& v : views) {
    SCOPED_TRACE(v.name);
    Camera c = gMainCamera;
    c.focus = start;
    Camera::SetViewport(&c, Rect{0, 0, 800, 600}, 1, v.wide);
    Camera::SetHeadingAndUpdate(&c, 0);
    Camera::SetPlacement(&c, v.side, v.height);
    Camera::PlaceBehind(&c);
    placed.push_back(FlyShot(launched, CLUB_7_IRON, c));
    const Camera frame = Camera::ShotFrame(c);
    EXPECT_EQ(frame.focus, c.focus);
    EXPECT_EQ(frame.heading, c.heading);
    framed.push_back(FlyShot(launched, CLUB_7_IRON, frame));
  }
  EXPECT_EQ(placed[0].objectHit, 0u) << "behind a level camera's pivot";
  EXPECT_EQ(placed[1].objectHit, TREE_0) << "beyond a raised camera's pivot";
  for (size_t i = 0; i < framed.size(); ++i) {
    SCOPED_TRACE(views[i].name);
    EXPECT_EQ(framed[i].objectHit, framed[0].objectHit);
    EXPECT_EQ(std::memcmp(&framed[i].ball.position, &framed[0].ball.position, sizeof(Vec3)), 0);
    EXPECT_EQ(framed[i].frames.size(), framed[0].frames.size());
  }
}

}  // namespace
