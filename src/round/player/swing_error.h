// The risk of the shot a human sets up in the power meter, and the swing
// error of the simulation level.
//
// PredictLanding predicts where the set-up shot comes to rest and rates how
// risky it is, from 1 (safe) to 15; the target arc keeps the rating in
// gPredictionResult, the meter shows it and the commentary reads it.
// ApplySwingError disturbs a simulation-level swing: full shots the more the
// riskier the rating, putts the longer they are.
//
// Both draw from the shared random table (NextRandByte), so both move
// gRandIndex; neither travels to other machines (the shot's outcome does).
#pragma once
#include <cstdint>

struct BallState;

// The lie risk of each lie class of the ball before the shot.
extern const int16_t kLieRisk[16];

// The rating of the shot set up with this power, side spin and back spin.
// With a rest ball, that ball is the shot's outcome; with null the shot is
// flown here (at most the flight step cap) from the current player's ball,
// the meter's guide and spins put back afterwards. 4 without a power meter
// or a game.
int32_t PredictLanding(float power, float sideSpin, float backSpin, BallState* rest);
// The rating of an outcome, given the current player, its club and lie.
int32_t RateLanding(float sideSpin, float backSpin, const BallState& rest);

// Changes power, side spin and back spin in place for a swing at the
// simulation level.
void ApplySwingError(uint32_t club, float* power, float* sideSpin, float* backSpin);
