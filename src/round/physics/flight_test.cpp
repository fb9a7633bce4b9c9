#include "round/physics/flight.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "round/physics/physics_testing.h"

namespace {

TEST(ShotFidelity, Probe) {
  PhysicsHole hole;
  for (uint32_t c = 0; c < 16; ++c) {
    hole.TeeUp();
    hole.Swing(1.0f);
    const BallState r = hole.Strike(c);
    std::printf("club %2u carry %6.1f total %6.1f (table %d/%d) side %.2f moving %d t=%.1f\n", c,
                PhysicsHole::Carry(r), PhysicsHole::Total(r), gClubTable[c].normalDistance, gClubTable[c].maxDistance,
                r.position.x, r.IsStopped(), r.flightTime);
  }
}

}  // namespace
namespace {
TEST(ShotFidelity, Probe2) {
  PhysicsHole hole;
  auto show = [](const char* what, const BallState& r) {
    std::printf("%-14s carry %6.1f total %6.1f x %6.1f along %6.1f\n", what, PhysicsHole::Carry(r),
                PhysicsHole::Total(r), r.position.x, r.shotStart.y - r.position.y);
  };
  hole.TeeUp();
  hole.Swing(1.0f, 50.0f);
  show("driver +50", hole.Strike(CLUB_DRIVER));
  hole.TeeUp();
  hole.Swing(1.0f, -50.0f);
  show("driver -50", hole.Strike(CLUB_DRIVER));
  hole.PlaceBall({0, 200, 0});
  hole.Swing(1.0f);
  hole.meter.backSpin = 50;
  show("7i back 50", hole.Strike(CLUB_7_IRON));
  hole.meter.backSpin = 0;
  hole.PlaceBall({0, 200, 0});
  hole.Swing(0.5f);
  show("7i half", hole.Strike(CLUB_7_IRON));
  hole.TeeUp();
  hole.Swing(1.0f);
  show("driver calm", hole.Strike(CLUB_DRIVER));
  hole.TeeUp();
  hole.player.GetBallState()->SetWind({0, -9.7778f, 0});
  show("driver along", hole.Strike(CLUB_DRIVER));
  hole.TeeUp();
  hole.player.GetBallState()->SetWind({0, 9.7778f, 0});
  show("driver against", hole.Strike(CLUB_DRIVER));
}
}  // namespace
namespace {
float LandingCarry(PhysicsHole& hole, uint32_t club) {
  BallState* b = hole.player.GetBallState();
  hole.player.club = static_cast<uint8_t>(club);
  gAimPoint = b->position + Vec3{0.0f, -100.0f, 0.0f};
  b->Launch(0, 1, 0);
  BallState s = *b;
  s.StartMotion();
  Vec3 prev = s.position;
  for (int k = 0; k < 550 && s.IsStopped(); ++k) {
    prev = s.position;
    s.Step(0.1f);
    if (s.GetGroundContacts() == 1) {
      // interpolate to z=0 between prev and the step's end
      return HorizontalLength(s.groundPoint - s.shotStart) * 1.0f + 0 * prev.x;
    }
  }
  return -1;
}
TEST(ShotFidelity, Probe3) {
  PhysicsHole hole;
  hole.TeeUp(); hole.Swing(1.0f);
  std::printf("driver landing %.1f\n", LandingCarry(hole, 0));
  hole.TeeUp(); hole.Swing(1.0f);
  std::printf("7i landing %.1f\n", LandingCarry(hole, 10));
  hole.TeeUp(); hole.Swing(1.0f);
  std::printf("lw landing %.1f\n", LandingCarry(hole, 15));
  hole.PlaceBall({0, 200, 0}); hole.Swing(1.0f); hole.meter.backSpin = 50;
  std::printf("7i b50 landing %.1f\n", LandingCarry(hole, 10));
  hole.meter.backSpin = 0;
  hole.TeeUp(); hole.player.GetBallState()->SetWind({0, 9.7778f, 0}); hole.Swing(1.0f);
  std::printf("against landing %.1f\n", LandingCarry(hole, 0));
  hole.TeeUp(); hole.player.GetBallState()->SetWind({0, -9.7778f, 0}); hole.Swing(1.0f);
  std::printf("along landing %.1f\n", LandingCarry(hole, 0));
}
}  // namespace
namespace {
TEST(ShotFidelity, Probe4) {
  PhysicsHole hole;
  for (uint32_t c = 0; c < 17; ++c) {
    hole.PlaceBall({0, 200, 0});
    hole.Swing(c == 16 ? 0.5f : 1.0f);
    hole.player.club = static_cast<uint8_t>(c);
    BallState* b = hole.player.GetBallState();
    gAimPoint = b->position + Vec3{0.0f, -100.0f, 0.0f};
    b->Launch(0, 1, 0);
    BallState s = *b;
    s.StartMotion();
    int n = FlyToRest(&s, ShotSteps::kPlayed);
    BallState t = *b; t.motion |= MOTION_TRIAL; t.StartMotion();
    int m = FlyToRest(&t, ShotSteps::kTrial);
    BallState u = *b; u.StartMotion();
    int q = FlyToRest(&u, ShotSteps::kPrediction);
    std::printf("club %u rounds %d moving %d total %.1f | trial %d %d %.1f | pred %d %d %.1f\n", c, n, s.IsStopped(), PhysicsHole::Total(s), m, t.IsStopped(), PhysicsHole::Total(t), q, u.IsStopped(), PhysicsHole::Total(u));
  }
}
}  // namespace
