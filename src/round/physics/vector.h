// Vectors of the ball and the course, and the angle of a direction.
#pragma once
#include <cmath>
#include <cstdint>

#include "lib/sys/fixed.h"

struct Vec3 {
  float x, y, z;
};

// The binary angle (-32768 .. 32768, 65536 to a turn) of the direction whose
// sine is proportional to a and whose cosine to b. Both are scaled up by the
// larger magnitude first, so that small vectors keep the fixed-point
// arctangent's precision and large ones do not overflow it. (0, 0) gives
// 8192, as any two equal magnitudes do: callers test for the zero vector.
inline int32_t AngleOfVector(float a, float b) {
  const float m = std::fmax(std::fabs(a), std::fabs(b));
  float scale = 1.0f;
  if (m < 1.0f) scale = 32768.0f;
  else if (m < 8.0f) scale = 4096.0f;
  else if (m < 32.0f) scale = 1024.0f;
  else if (m < 128.0f) scale = 256.0f;
  else if (m < 512.0f) scale = 64.0f;
  else if (m < 2048.0f) scale = 16.0f;
  // Ties to even, as the start-up rounding mode gives; values beyond the
  // 32-bit range (or not numbers) are held at its ends.
  auto toInt = [](float v) -> int32_t {
    const float r = std::nearbyint(v);
    if (!(r > -2147483648.0f)) return r != r ? 0 : INT32_MIN;
    if (r >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(r);
  };
  return fixatan2(toInt(a * scale), toInt(b * scale));
}
