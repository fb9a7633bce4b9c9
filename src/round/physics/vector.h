// Vectors of the ball and the course, angles in radians and binary angles
// (65536 to a turn), and the list of shot spots recorded for markers.
//
// Everything here computes the same on every machine: f32 arithmetic
// without contraction, sines and arctangents from the library's fixed-point
// tables, and rounding to nearest even.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lib/sys/fixed.h"

struct Vec3 {
  float x, y, z;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vec3 operator*(float s, Vec3 v) { return v * s; }
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 v) { return std::sqrt(Dot(v, v)); }
// The length in the horizontal plane.
inline float HorizontalLength(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
// v / |v|; the zero vector when the length is exactly 0.
inline Vec3 Unit(Vec3 v) {
  const float l = Length(v);
  if (l == 0.0f) return {0.0f, 0.0f, 0.0f};
  return {v.x / l, v.y / l, v.z / l};
}
// Rise over run, v.z / |(v.x, v.y)|; 0 for a vertical vector.
inline float SlopeRatio(Vec3 v) {
  const float h = HorizontalLength(v);
  return h == 0.0f ? 0.0f : v.z / h;
}

// The nearest integer, ties to even: 2^52 + 2^51 added as a double leaves
// the rounded value in the low 32 bits of the mantissa. Needs the start-up
// rounding mode (round to nearest), which CheckRoundingMode asserts.
inline int32_t RoundToInt(float v) {
  const double shifted = static_cast<double>(v) + 6755399441055744.0;  // 2^52 + 2^51
  uint64_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  return static_cast<int32_t>(static_cast<uint32_t>(bits));
}
// Ends the program with a fatal error when the floating-point rounding mode
// is not round to nearest, on which RoundToInt and every flight depend.
void CheckRoundingMode();

// The binary angle (-32768 .. 32768) of the direction whose sine is
// proportional to a and whose cosine to b, from fixatan2. Both are scaled
// up by the larger magnitude first, so that small vectors keep the
// arctangent's precision and large ones do not overflow it. (0, 0) gives
// 8192, as any two equal magnitudes do: callers test for the zero vector.
int32_t AngleOfVector(float a, float b);
// The same in radians.
float AngleOfVectorRad(float a, float b);
// angle x 2 pi / 65536.
float BinaryToRadians(int32_t angle);
// The nearest binary angle, not folded into one turn.
int32_t RadiansToBinary(float radians);
// A 16.16 number as a float.
float FixedToFloat(int32_t value);
// Sine and cosine of radians through the fixed-point tables.
float SinOfRadians(float radians);
float CosOfRadians(float radians);

// Points recorded during a shot for markers: tag 1 from the ball's
// animation, tag 0 where an impact effect starts at a golfer's ball.
struct ShotSpot {
  Vec3 point;
  uint32_t tag;
};
constexpr uint32_t kMaxShotSpots = 20;
extern ShotSpot gShotSpots[kMaxShotSpots];
extern uint32_t gShotSpotCount;

// Records a point unless the list is full or holds that point already
// (compared exactly).
void AddShotSpot(Vec3 point, uint32_t tag);
void ClearShotSpots();
