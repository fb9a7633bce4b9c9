// Launching the ball: the shot's aim, and the distance from the ball to it
// that the clubs read. BallState::Launch turns the club, power, spins and
// lie into the ball's velocity and spin.
#pragma once

#include "round/game/round_state.h"
#include "round/physics/vector.h"

// The straight-line distance in yards from the ball to the aim point, as the
// last launch worked it out (after its corrections): the shot's lifetime.
extern float gShotTimeScale;
// Where the shot is aimed: set by the target arc, the overhead map and the
// computer opponents; a planned launch keeps it reachable and in view. The
// round's (round_state.h).
inline Vec3& gAimPoint = gRound.aimPoint;

// Putts shorter than this are aimed this far; other shots at least 1 yard.
constexpr float kMinimumPuttAim = 0.5f;
constexpr float kMinimumAim = 1.0f;
// The least power fraction a launch uses.
constexpr float kMinimumPower = 0.02f;
// Launch angles between these (88.2 and 91.8 degrees) become the first.
constexpr float kSteepestLaunch = 1.5393804f;
constexpr float kUpperLaunchLimit = 1.6022123f;
constexpr float kMaxLaunchBackSpin = 110.0f;
