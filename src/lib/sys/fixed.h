// 16.16 fixed point, binary angles and the library's random generator.
// Integer only, so that every machine computes the same values.
#pragma once
#include <cstdint>

// Quarter-wave sine table T[0..256], 1024 steps a turn, 16.16.
extern const int32_t sintable[257];

// a x b / 65536, rounded half up.
constexpr int32_t fixmul(int32_t a, int32_t b) {
  int64_t p = static_cast<int64_t>(a) * b;
  uint32_t hi = static_cast<uint32_t>(static_cast<uint64_t>(p) >> 16);
  return static_cast<int32_t>(hi + static_cast<uint32_t>((p >> 15) & 1));
}

// a x 65536 / b, truncated toward zero; wraps when |a / b| reaches 32768.
// b = 0 gives the largest value of a's sign (0 for a = 0).
constexpr int32_t fixdiv(int32_t a, int32_t b) {
  if (b == 0) return a > 0 ? INT32_MAX : a < 0 ? -INT32_MAX : 0;
  int64_t q = static_cast<int64_t>(a) / b;
  int64_t r = static_cast<int64_t>(a) - q * b;
  int64_t f = (r * 65536) / b;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(q) * 65536u + static_cast<uint64_t>(f)));
}

// a + (b - a) x t / 65536, rounded half up; t is 16.16.
constexpr int32_t fixlerp(int32_t a, int32_t b, int32_t t) {
  int32_t d = static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
  int64_t p = static_cast<int64_t>(d) * t;
  uint32_t hi = static_cast<uint32_t>(static_cast<uint64_t>(p) >> 16);
  return static_cast<int32_t>(static_cast<uint32_t>(a) + hi + static_cast<uint32_t>((p >> 15) & 1));
}

// Sine and cosine of a binary angle (65536 a turn; low 16 bits used), 16.16.
int32_t fixsin(int32_t angle);
int32_t fixcos(int32_t angle);
// Both at once; the cosine can differ from fixcos by one unit.
void fixsincos(int32_t angle, int32_t* sin, int32_t* cos);
// Table values of a coarse angle (1024 a turn), without interpolation.
void tablesincos(int32_t angle10, int32_t* sin, int32_t* cos);

// Binary angle of the vector (x, y), -0x8000 .. 0x8000.
int32_t fixatan2(int32_t y, int32_t x);
// Coarse angle of the vector (x, y), 1024 a turn, -0x200 .. 0x200.
int32_t fixatan2b(int32_t y, int32_t x);

// Next value of the generator; the sequence is the same in every run.
uint32_t rand32();
// Puts the generator back to its start-up state.
void rand32reset();

// The nearest integer, halves to the even one, saturated to the int32
// range (NaN gives 0). Exact and the same on every machine, whatever the
// floating-point unit's rounding mode.
constexpr int32_t fixround(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  const int64_t t = static_cast<int64_t>(v);  // toward zero
  const double f = v - static_cast<double>(t);
  int64_t r = t;
  if (f > 0.5 || (f == 0.5 && (t & 1))) ++r;
  else if (f < -0.5 || (f == -0.5 && (t & 1))) --r;
  if (r > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(r);
}
// A value in 16.16, rounded to nearest even and saturated.
constexpr int32_t fixfromdouble(double v) { return fixround(v * 65536.0); }
