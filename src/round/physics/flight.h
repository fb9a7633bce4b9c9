// The ball in flight and rolling: the forces on it, one motion step
// (BallState::Step), and the step loops of a shot.
//
// Units: yards, seconds, yd/s; spin rates on the scale of the club table.
#pragma once
#include <cstdint>

#include "round/physics/vector.h"

struct BallState;
struct Camera;

// The lift coefficient of a spin rate: 0.0033 per unit up to 16.67, then
// 1.1 x (0.05 + 0.00086 per unit beyond it); 0 for a negative rate.
float GetLiftCoefficient(const BallState& ball, float spinRate);

// 1 / mass of the ball (0.04593 kg), and the couplings of speed and
// friction into spin loss and of spin into acceleration on the ground.
constexpr float kInverseMass = 21.7722626f;
constexpr float kSpinCoupling = 17.0547504f;
constexpr float kMagnusCoupling = 0.0586346872f;
// Below this speed friction brakes by a constant force, at and above it in
// proportion to the speed.
constexpr float kFrictionSwitchSpeed = 10.0f;
// A spin rate below this becomes 0.
constexpr float kMinimumSpin = 1.0f;

// The acceleration of gravity g, the ground's push n, drag, wind, lift
// across spin w x velocity v, and friction mu (inverse mass k).
Vec3 ComputeAeroForce(Vec3 g, Vec3 n, Vec3 v, Vec3 w, Vec3 wind, float dragTerm, float windTerm, float liftTerm,
                      float mu, float k);
// The spin's bite on a surface of normal n: 0.0586 x |w| along w x n, zero
// when w and n are parallel or either is zero.
Vec3 ComputeMagnusTerm(const BallState& ball, Vec3 w, Vec3 n);

// No shot, trial or prediction is stepped more than this many times.
constexpr int kMaxShotSteps = 550;

enum class ShotSteps {
  kPlayed,      // 0.1 s; two of 0.05 s while rolling
  kTrial,       // 0.08 s; two of 0.04 s while rolling
  kPrediction,  // 0.1 s in the air; up to three of 1/30 s on the ground
};
// Steps a started ball until it rests or kMaxShotSteps rounds have run;
// the number of rounds run. The ball's trial bit chooses the integrator.
int FlyToRest(BallState* ball, ShotSteps steps, const Camera& view);
