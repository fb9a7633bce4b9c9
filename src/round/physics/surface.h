// What the ground does to the ball, per lie class: how much of the speed
// into it a bounce gives back, how much of the speed along it a bounce
// takes, how hard it brakes a rolling ball, the speed at which a rolling
// ball counts towards stopping, and whether the ball may be played from it.
// The working table is reset from the defaults for every course and patched
// by the course's description; the current player's fairway and green
// conditions scale three of the numbers when they are read.
#pragma once
#include <cstdint>

#include "course/load/hole_description.h"
#include "course/terrain/terrain.h"
#include "round/physics/vector.h"

struct SurfaceRow {
  float bounce;     // share of the speed into the ground that comes back
  float roll;       // share of the speed along the ground a bounce takes
  float friction;   // rolling friction
  float stopSpeed;  // yd/s at or below which a rolling ball counts its steps
  uint32_t playable;  // 0: water, cart path, E.S.H.: the ball is not played from here
};

struct SurfaceTable {
  SurfaceRow rows[kLieClasses];
};

// The defaults (stop speeds filled in by InitPhysicsConstants) and the
// working table the physics reads, the course's (reset for every course).
extern SurfaceTable gDefaultSurfaces;
extern SurfaceTable gSurfaceTable;

// Launch angles in radians: 5, 1.5 and 7 degrees.
extern float gRad5Degrees, gRad1_5Degrees, gRad7Degrees;
// Where the ball first came down in the present shot (the shot's
// lifetime: every flight step writes it until the first contact).
extern Vec3 gCarryPoint;

// Once at start-up: the defaults' stop speeds, the launch angles and the
// carry point; checks the rounding mode the physics depends on.
void InitPhysicsConstants();
// The defaults into the working table; the course loader calls it before it
// reads the course's description.
void ResetSurfaceTable();
// A material the course description gives lie class index: "Plank" (any
// case) a plank row, "Hazard" (any case) the cart path's row, "Water"
// (exactly) the water row. A missing name, another name or an index of 16
// or more changes nothing.
void SetSurfaceMaterial(uint8_t index, const char* name);

// The lie codes (class x 16) that the course's description names, from the
// hole description: its water (played as Water), two lost-ball codes
// (played as OB) and an extra hazard (kept out of play as E.S.H. is),
// gWaterLie, gLostBallLieA, gLostBallLieB and gCourseExtraLie. 0 or 0xFF
// name none (0xFF is no lie byte: a lie's low nibble is 0).

// The working row of a lie byte (class x 16).
const SurfaceRow& GetSurfaceRow(uint8_t lieByte);
// bounce, roll and friction of a lie byte times the current player's
// condition factor (green and fringe: the green setting; fairway, class 1
// alone: the fairway setting; no player: normal conditions).
float GetSurfaceBounce(uint8_t lieByte);
float GetSurfaceFactor1(uint8_t lieByte);
float GetSurfaceFactor2(uint8_t lieByte);
