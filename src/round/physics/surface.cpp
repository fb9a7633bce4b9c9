/*
 * Holds the ground's numbers in two tables, the defaults and the working copy that the getters
 * read. The default stop speeds are 0 until InitPhysicsConstants fills them, and the working copy
 * gets them only at the next ResetSurfaceTable, so that order matters; SetSurfaceMaterial comes
 * last, since a reset wipes its changes. The getters find the row by the lie byte's high nibble
 * and scale its value by the current player's condition setting, leaving the table as it is.
 */
#include "round/physics/surface.h"

#include <strings.h>

#include <cstring>

#include "round/physics/ball_state.h"
#include "round/player/player.h"

// Stop speeds are given in inches per second and filled in, divided by 36,
// by InitPhysicsConstants.
SurfaceTable gDefaultSurfaces = {{
    {0.0f, 1.0f, 1.0f, 0.0f, 1},     // None
    {0.31f, 0.43f, 0.36f, 0.0f, 1},  // Fairway
    {0.05f, 0.7f, 1.5f, 0.0f, 1},    // Sand
    {0.25f, 0.5f, 1.0f, 0.0f, 1},    // Rough
    {0.2f, 0.7f, 1.5f, 0.0f, 1},     // Heavy Rough
    {0.0f, 0.0f, 5.0f, 0.0f, 0},     // Water
    {0.3f, 0.45f, 0.4f, 0.0f, 1},    // Tee
    {0.28f, 0.55f, 0.15f, 0.0f, 1},  // Green
    {0.12f, 0.4f, 1.5f, 0.0f, 1},    // Bunker
    {0.05f, 0.55f, 1.5f, 0.0f, 1},   // OB
    {0.5f, 0.35f, 0.05f, 0.0f, 0},   // Cartpath
    {0.14f, 0.43f, 0.26f, 0.0f, 1},  // Fringe
    {0.14f, 0.55f, 1.5f, 0.0f, 0},   // E.S.H.
    {0.31f, 0.43f, 0.36f, 0.0f, 1},  // fairway again, three times
    {0.31f, 0.43f, 0.36f, 0.0f, 1},
    {0.31f, 0.43f, 0.36f, 0.0f, 1},
}};
SurfaceTable gSurfaceTable = gDefaultSurfaces;

float gRad5Degrees = 0.0f, gRad1_5Degrees = 0.0f, gRad7Degrees = 0.0f;
Vec3 gCarryPoint{0.0f, 0.0f, 0.0f};

namespace {

constexpr float kStopInchesPerSecond[kLieClasses] = {8, 8, 9, 12, 15, 15, 6, 4, 9, 9, 2, 6, 9, 8, 8, 8};
constexpr float kPi = 3.14159265358979f;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// The condition setting a lie takes, or -1 for a lie that takes none.
int ConditionOf(uint8_t lieByte, bool* green) {
  const int c = lieByte >> 4;
  *green = c == LIE_GREEN || c == LIE_FRINGE;
  // With no current player, green, fringe and fairway read as setting 1. That is not the same as
  // -1: setting 1 still multiplies fairway friction by 1.3.
  if (!gCurPlayer) return *green || c == LIE_FAIRWAY ? 1 : -1;
  if (*green) return gCurPlayer->green;
  if (c == LIE_FAIRWAY) return gCurPlayer->fairway;
  return -1;
}

// Setting 0, 1, 2; any other setting reads as 1 (the fairway friction's
// own rule aside).
float ByCondition(int setting, float f0, float f2) {
  return setting == 0 ? f0 : setting == 2 ? f2 : 1.0f;
}

}  // namespace

void InitPhysicsConstants() {
  CheckRoundingMode();
  // Fairway's 8 inches per second becomes 8 / 36, about 0.222 yards per second.
  for (int c = 0; c < kLieClasses; ++c) gDefaultSurfaces.rows[c].stopSpeed = kStopInchesPerSecond[c] / 36.0f;
  gRad5Degrees = Radians(5.0f);
  gRad1_5Degrees = Radians(1.5f);
  gRad7Degrees = Radians(7.0f);
  gCarryPoint = {0.0f, 0.0f, 0.0f};
}

void ResetSurfaceTable() { gSurfaceTable = gDefaultSurfaces; }

void SetSurfaceMaterial(uint8_t index, const char* name) {
  // The null test must come before the string comparisons, which need a real string.
  if (!name || index >= kLieClasses) return;
  SurfaceRow& row = gSurfaceTable.rows[index];
  if (strcasecmp(name, "Plank") == 0) row = {0.4f, 0.35f, 0.1f, 0.2f / 36.0f, 0};
  // The row is copied from the working table, so a material given earlier to the cart path or
  // water class is passed on with it.
  if (strcasecmp(name, "Hazard") == 0) row = gSurfaceTable.rows[LIE_CARTPATH];
  else if (std::strcmp(name, "Water") == 0) row = gSurfaceTable.rows[LIE_WATER];
}

const SurfaceRow& GetSurfaceRow(uint8_t lieByte) { return gSurfaceTable.rows[lieByte >> 4]; }

float GetSurfaceBounce(uint8_t lieByte) {
  bool green;
  const int s = ConditionOf(lieByte, &green);
  const float f = s < 0 ? 1.0f : ByCondition(s, 1.05f, 0.75f);
  return GetSurfaceRow(lieByte).bounce * f;
}

float GetSurfaceFactor1(uint8_t lieByte) {
  bool green;
  const int s = ConditionOf(lieByte, &green);
  const float f = s < 0 ? 1.0f : ByCondition(s, 0.85f, 1.05f);
  return GetSurfaceRow(lieByte).roll * f;
}

float GetSurfaceFactor2(uint8_t lieByte) {
  bool green;
  const int s = ConditionOf(lieByte, &green);
  float f = 1.0f;
  // Green and fringe use 1 for the middle setting, but the fairway's unscaled case is setting 0:
  // its friction of 0.36 becomes 0.36, 0.468 or 0.54 for settings 0, 1 and 2, and any other
  // setting counts as 1.
  if (s >= 0 && green) f = ByCondition(s, 0.75f, 1.3f);
  else if (s >= 0) f = s == 0 ? 1.0f : s == 2 ? 1.5f : 1.3f;
  return GetSurfaceRow(lieByte).friction * f;
}
