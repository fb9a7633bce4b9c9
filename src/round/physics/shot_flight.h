// The flight of a played shot: the launched ball stepped from its start to
// rest at once, with a frame for the replay at each step. What it gives
// back is all the interface needs to show the shot (the replay recorder,
// the views, the animations, the commentary); the flight itself reads
// only the course, the terrain and the player in play.
#pragma once
#include <cstdint>
#include <vector>

#include "round/physics/ball_state.h"
#include "round/physics/vector.h"

struct Camera;

// One recorded moment of the flight: the ball's place and spin and the
// state bits a replay shows it by.
struct ShotFrame {
  uint32_t time = 0;  // ms from the start of the shot
  Vec3 position{};
  Vec3 spin{};
  uint32_t flags = 0;
  uint8_t lastHitObject = 0;
  uint32_t motion = 0;
};

struct ShotResult {
  explicit ShotResult(const BallState& launched) : ball(launched) {}
  // The ball where the flight left it (a whole copy of the launched ball,
  // stepped): at rest, or where the last of kMaxShotSteps steps put it.
  BallState ball;
  // The start and then one frame for each step; time of the last.
  std::vector<ShotFrame> frames;
  uint32_t flightMs = 0;
  // Where the ball first came down, and its lie code (class x 16) at the
  // last step of that first contact (0 when it never touched down).
  Vec3 carryPoint{};
  uint8_t firstLandingLie = 0;
  // The lie code where it came to rest.
  uint8_t restLie = 0;
  // The course object the ball hit (its id), 0 when it hit none.
  uint8_t objectHit = 0;
};

// The frame interval in ms of a played shot's step: 100 for the putter;
// for other clubs the pace factor grows by 0.015 a step (falls by 0.03
// while descending) between 1.0 and 1.4.
uint32_t ShotFrameInterval(float* pace, uint32_t club, uint32_t motion);

// Starts the launched ball's motion and steps it to rest, 0.1 s a step
// (two of 0.05 s while rolling), at most kMaxShotSteps steps, seen from
// view. club is the club the shot was struck with.
ShotResult FlyShot(const BallState& launched, uint32_t club, const Camera& view);
