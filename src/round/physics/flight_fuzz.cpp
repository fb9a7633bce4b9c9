// A ball of any state, as a peer's shot or a saved shot may bring it, flown
// to rest over a hole with a green, hazards and a tree: every loop ends, no
// read leaves the grid or a picture, and the ball ends with finite numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "round/physics/physics_testing.h"

namespace {
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kBallStateImageBytes + 1) return 0;
  static PhysicsHole* hole = new PhysicsHole;
  std::vector<uint8_t> img(data, data + kBallStateImageBytes);
  BallState ball;
  ReadBallStateImage(&ball, img.data());
  hole->player.club = static_cast<uint8_t>(data[kBallStateImageBytes] % kClubCount);
  const uint8_t how = data[kBallStateImageBytes] >> 5;
  const ShotSteps steps = how % 3 == 0 ? ShotSteps::kPlayed : how % 3 == 1 ? ShotSteps::kTrial : ShotSteps::kPrediction;
  const bool finite = Finite(ball.position) && Finite(ball.velocity) && Finite(ball.spin);
  if (FlyToRest(&ball, steps, gMainCamera) > kMaxShotSteps) __builtin_trap();
  if (finite && !(Finite(ball.position) && Finite(ball.velocity) && Finite(ball.spin))) __builtin_trap();
  return 0;
}
