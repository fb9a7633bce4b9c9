// The ground model of a ball after each motion step. Only the least of it is
// here yet: the ground point under the ball and the ball at rest; contact,
// bounce, roll, the cup and collisions come with the flight.
#include "course/terrain/terrain.h"
#include "round/physics/ball_state.h"

void BallState::GroundStep() {
  groundPoint = {position.x, position.y, GetTerrainHeight(position.x, position.y)};
}

void BallState::Stop() {
  velocity = {0.0f, 0.0f, 0.0f};
  spin = {0.0f, 0.0f, 0.0f};
  flags |= BALL_ON_GROUND;
  motion &= ~MOTION_MOVING;
  position.z = GetTerrainHeight(position.x, position.y);
  SetLie(GetLieAt(position.x, position.y) >> 4);
}
