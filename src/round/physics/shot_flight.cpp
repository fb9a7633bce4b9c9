/*
 * Copies the launched ball, steps the copy until its moving bit clears or the step cap is reached,
 * and records a frame after each step. The pace factor carried between steps sets only the frames'
 * times; the physics steps do not depend on it. The carry point is read from a global the next
 * flight may overwrite, so it is copied into the result at once.
 */
#include "round/physics/shot_flight.h"

#include <cmath>

#include "round/physics/flight.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"

namespace {

ShotFrame FrameOf(uint32_t time, const BallState& b) {
  return {time, b.position, b.spin, b.flags, b.lastHitObject, b.motion};
}

}  // namespace

// The first climbing step takes pace from 1.0 to about 1.015, a hair below it as a float: the
// double product is 101.4999986, so 101 ms, where a float product would round to 101.5 and give
// 102.
uint32_t ShotFrameInterval(float* pace, uint32_t club, uint32_t motion) {
  if (club != CLUB_PUTTER) {
    *pace += (motion & MOTION_DESCENDING) ? -0.03f : 0.015f;
    if (*pace < 1.0f) *pace = 1.0f;
    if (*pace > 1.4f) *pace = 1.4f;
  }
  // The product is rounded as the wider register holds it, not as a float.
  return uint32_t(std::lround(100.0 * double(*pace)));
}

ShotResult FlyShot(const BallState& launched, uint32_t club, const Camera& view) {
  ShotResult shot(launched);
  BallState& ball = shot.ball;
  shot.frames.reserve(kMaxShotSteps + 1);
  ball.StartMotion(view);
  shot.frames.push_back(FrameOf(0, ball));
  float pace = 1.0f;
  uint32_t frameTime = 0;
  for (int i = 0; i < kMaxShotSteps; ++i) {
    if (!(ball.motion & MOTION_MOVING)) break;
    if (ball.motion & MOTION_ROLLING) {
      ball.Step(0.05f, view);
      // The first half step may stop the ball; its frame still takes a whole interval.
      if (ball.motion & MOTION_MOVING) ball.Step(0.05f, view);
    } else {
      ball.Step(0.1f, view);
    }
    if (ball.GetGroundContacts() == 1 && (ball.flags & BALL_ON_GROUND)) shot.firstLandingLie = ball.GetLieByte();
    frameTime += ShotFrameInterval(&pace, club, ball.motion);
    shot.frames.push_back(FrameOf(frameTime, ball));
  }
  shot.flightMs = frameTime;
  shot.carryPoint = gCarryPoint;
  shot.restLie = ball.GetLieByte();
  shot.objectHit = (ball.flags & BALL_COLLIDED) ? ball.lastHitObject : 0;
  return shot;
}
