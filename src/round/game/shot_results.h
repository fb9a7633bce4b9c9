// What the shot being played leaves for the views, cameras and animations:
// where the ball came to rest and first came down, how far it carried, and
// whether the main view and the inset follow it. The shot (play_shot.cpp)
// sets them for every stroke before the shot cameras are shown: they are
// of the shot's lifetime, until the next shot.
#pragma once
#include <cstdint>

#include "round/physics/surface.h"
#include "round/physics/vector.h"

// The ball's final rest point.
extern Vec3 gLandingPoint;
// The end of the first flight is the physics' gCarryPoint (surface.h).
// Carry in yards.
extern float gShotCarry;
// 1 when the inset ("PIP 2:") is on for this shot.
extern int32_t gPip1On;
// 1 when the main view ("Main view:") follows this shot.
extern int32_t gPip2On;
// 1 while the shot's ball is being played back.
extern int32_t gBallMoving;
// The ball dropping into the hole during the playback sets the
// commentary's gBallHoledFlag.

