/*
 * Turns float vectors and radians into the integers the fixed-point trigonometry takes, and its
 * results back into floats. The conversions to integers go through RoundToInt, so the rounding
 * mode must be checked before they are relied on. The shot spots are a separate global list.
 */
#include "round/physics/vector.h"

#include <cfenv>
#include <cstring>

#include "lib/sys/fatal.h"

ShotSpot gShotSpots[kMaxShotSpots];
uint32_t gShotSpotCount = 0;

void CheckRoundingMode() {
  if (std::fegetround() != FE_TONEAREST)
    FATAL("CheckRoundingMode - FLOATING POINT ROUNDING IS NOT TO NEAREST (%d).\n", std::fegetround());
}

// Each scale keeps the larger magnitude within 32768, the limit for a 16.16 operand's half range:
// (0.001, 0.002) becomes (33, 66), not (0, 0). From 2048 up the values go in unscaled.
int32_t AngleOfVector(float a, float b) {
  const float m = std::fmax(std::fabs(a), std::fabs(b));
  float scale = 1.0f;
  if (m < 1.0f) scale = 32768.0f;
  else if (m < 8.0f) scale = 4096.0f;
  else if (m < 32.0f) scale = 1024.0f;
  else if (m < 128.0f) scale = 256.0f;
  else if (m < 512.0f) scale = 64.0f;
  else if (m < 2048.0f) scale = 16.0f;
  return fixatan2(RoundToInt(a * scale), RoundToInt(b * scale));
}

float AngleOfVectorRad(float a, float b) { return BinaryToRadians(AngleOfVector(a, b)); }

float BinaryToRadians(int32_t angle) { return static_cast<float>(angle) * 9.58738019e-05f; }

int32_t RadiansToBinary(float radians) { return RoundToInt(radians * 10430.3779f); }

float FixedToFloat(int32_t value) { return static_cast<float>(value) / 65536.0f; }

float SinOfRadians(float radians) { return static_cast<float>(fixsin(RadiansToBinary(radians))) / 65536.0f; }
float CosOfRadians(float radians) { return static_cast<float>(fixcos(RadiansToBinary(radians))) / 65536.0f; }

void AddShotSpot(Vec3 point, uint32_t tag) {
  if (gShotSpotCount >= kMaxShotSpots) return;
  for (uint32_t k = 0; k < gShotSpotCount; ++k)
    if (gShotSpots[k].point == point) return;
  gShotSpots[gShotSpotCount++] = {point, tag};
}

// Old entries stay in the array; only the count hides them.
void ClearShotSpots() { gShotSpotCount = 0; }
