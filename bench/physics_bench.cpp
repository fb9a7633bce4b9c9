// The ball physics at the speeds round play asks of it: a played drive from
// the launch to rest (three-stage steps in double), and the computer
// opponents' fast trial of the same drive (one Euler step in float), of
// which one decision flies several hundred: goal 100 us or less a trial.
// The reference copies the 192-byte ball image, as every trial does.
#include <benchmark/benchmark.h>

#include <cstring>

#include "reference.h"
#include "round/physics/physics_testing.h"

namespace {

PhysicsHole& Hole() {
  static PhysicsHole* hole = new PhysicsHole;
  return *hole;
}

// The golfer's driver launched from the tee (what a shot or a trial copies).
BallState LaunchedDrive(float side) {
  PhysicsHole& hole = Hole();
  BallState* b = hole.TeeUp();
  hole.Swing(1.0f, side);
  hole.player.club = CLUB_DRIVER;
  gAimPoint = b->position + Vec3{0.0f, -100.0f, 0.0f};
  b->Launch(hole.swing, 0, 1, 0);
  return *b;
}

void BM_PlayedDriveToRest(benchmark::State& state) {
  const BallState launched = LaunchedDrive(20.0f);
  int64_t steps = 0;
  for (auto _ : state) {
    BallState ball = launched;
    ball.StartMotion(gMainCamera);
    steps += FlyToRest(&ball, ShotSteps::kPlayed, gMainCamera);
    benchmark::DoNotOptimize(ball.position);
  }
  state.counters["shots/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["rounds/shot"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlayedDriveToRest);

// A trial as the planner flies it: launch the golfer's ball, copy it, mark
// it quick and fly it to rest.
void BM_FastTrialDrive(benchmark::State& state) {
  PhysicsHole& hole = Hole();
  LaunchedDrive(20.0f);
  BallState* golferBall = hole.player.GetBallState();
  int64_t steps = 0;
  for (auto _ : state) {
    gAimPoint = golferBall->position + Vec3{0.0f, -250.0f, 0.0f};
    golferBall->Launch(hole.swing, 0, 0, 0);
    BallState trial = *golferBall;
    trial.motion |= MOTION_TRIAL;
    trial.StartMotion(gMainCamera);
    steps += FlyToRest(&trial, ShotSteps::kTrial, gMainCamera);
    benchmark::DoNotOptimize(trial.position);
  }
  state.counters["trials/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["rounds/trial"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FastTrialDrive);

void BM_ReferenceBallImageCopy(benchmark::State& state) {
  uint8_t from[kBallStateImageBytes], to[kBallStateImageBytes];
  std::memset(from, 0x5A, sizeof from);
  for (auto _ : state) {
    std::memcpy(to, from, sizeof to);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(to);
}
BENCHMARK(BM_ReferenceBallImageCopy);

}  // namespace
