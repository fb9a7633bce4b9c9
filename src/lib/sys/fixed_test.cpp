/*
 * Checks the 16.16 arithmetic, the sine table, the angle functions and the random generator.
 * Tables of cases pin exact integers, above all where rounding, truncation or wrapping decides the
 * last unit. Sweeps around the circle compare the integer results with the C library's
 * floating-point ones, within margins counted in result units. The generator carries state from
 * call to call, so its test resets it before reading values.
 */
#include "lib/sys/fixed.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Fixed, ProductsQuotientsAndInterpolation) {
  // Half up means toward plus infinity, so -0.5 gives 0 and -1.5 gives -1. Division truncates
  // instead: 7 / -2 has quotient -3 and remainder 1, whose fraction is -32768, which makes
  // -229376. The quarter interpolation from 10 to 20 lands on 12.5 and becomes 13.
  struct Case {
    const char* what;
    int32_t got, want;
  } cases[] = {
      {"fixmul 1.5*1.5", fixmul(0x18000, 0x18000), 0x24000},
      {"fixmul half up", fixmul(1, 0x8000), 1},
      {"fixmul -0.5", fixmul(-1, 0x8000), 0},
      {"fixmul -1.5", fixmul(-3, 0x8000), -1},
      {"fixmul wraps", fixmul(0x7FFF0000, 0x20000), static_cast<int32_t>(0xFFFE0000)},
      {"fixdiv 1/3", fixdiv(1, 3), 21845},
      {"fixdiv -1/3", fixdiv(-1, 3), -21845},
      {"fixdiv 7/-2", fixdiv(7, -2), -229376},
      {"fixdiv 1.0/2.0", fixdiv(0x10000, 0x20000), 0x8000},
      {"fixdiv wraps at 32768", fixdiv(32768, 1), static_cast<int32_t>(0x80000000)},
      {"fixlerp mid", fixlerp(0, 100, 0x8000), 50},
      {"fixlerp quarter", fixlerp(10, 20, 0x4000), 13},
      {"fixlerp -0.5", fixlerp(0, -1, 0x8000), 0},
      {"fixlerp t=0", fixlerp(-77, 900, 0), -77},
      {"fixlerp t=1", fixlerp(-77, 900, 0x10000), 900},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Fixed, SineTableIsTheTruncatedSineWithFourEntriesLower) {
  // Both ends count: 256 steps are a full quarter turn, so the table holds 257 entries.
  for (int k = 0; k <= 256; ++k) {
    // The cast drops the fraction, so the table rule is truncation, not rounding.
    int32_t rule = static_cast<int32_t>(65536.0 * std::sin(k * 2.0 * M_PI / 1024.0));
    bool lower = k == 105 || k == 142 || k == 144 || k == 222;
    EXPECT_EQ(sintable[k], rule - (lower ? 1 : 0)) << "T[" << k << "]";
  }
  EXPECT_EQ(sintable[105], 39361);
  EXPECT_EQ(sintable[142], 50145);
  EXPECT_EQ(sintable[144], 50659);
  EXPECT_EQ(sintable[222], 64114);
  EXPECT_EQ(sintable[256], 65536);
}

TEST(Fixed, SineAndCosine) {
  struct Case {
    const char* what;
    int32_t got, want;
  } cases[] = {
      {"sin 0", fixsin(0), 0},
      {"sin quarter", fixsin(0x4000), 65536},
      {"sin 0x1000", fixsin(0x1000), 25079},
      {"cos 0", fixcos(0), 65536},
      {"cos half", fixcos(0x8000), -65536},
      {"sin -quarter", fixsin(-0x4000), -65536},
      {"sin 0x2020", fixsin(0x2020), 46482},
      {"cos 0x2020", fixcos(0x2020), 46197},
      {"sin ignores high bits", fixsin(0x10000 + 0x1000), 25079},
      {"sin three quarters", fixsin(0xC000), -65536},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Over a whole turn the interpolated values stay close to the real ones,
// and fixsincos agrees with fixsin exactly and with fixcos within two units
// (it negates after the shifts, fixcos before them, and each can floor once).
TEST(Fixed, InterpolationFollowsTheCurve) {
  // One table step spans 65536 / 1024 = 64 angle units. The stride of 7 is odd, so the sweep meets
  // every remainder within a step, not just the table points.
  for (int32_t a = -0x10000; a <= 0x10000; a += 7) {
    double real = 65536.0 * std::sin(a * 2.0 * M_PI / 65536.0);
    ASSERT_NEAR(fixsin(a), real, 4.0) << a;
    ASSERT_NEAR(fixcos(a), 65536.0 * std::cos(a * 2.0 * M_PI / 65536.0), 4.0) << a;
    int32_t s, c;
    fixsincos(a, &s, &c);
    ASSERT_EQ(s, fixsin(a)) << a;
    ASSERT_NEAR(c, fixcos(a), 2) << a;
  }
}

TEST(Fixed, TableSineCosineOfCoarseAngles) {
  struct Case {
    int32_t angle, sin, cos;
  } cases[] = {
      {0, 0, 65536},           {256, 65536, 0},         {512, 0, -65536},   {768, -65536, 0},
      {128, 46340, 46340},     {1024 + 128, 46340, 46340}, {-256, -65536, 0}, {64, 25079, 60547},
      // The cosine of 105 steps is the entry 256 - 105 = 151.
      {105, 39361, 52398},     {256 + 105, 52398, -39361},
  };
  for (const Case& c : cases) {
    // Neither output is ever expected to be 1, so a result that was not written cannot pass as a
    // correct 0.
    int32_t s = 1, co = 1;
    tablesincos(c.angle, &s, &co);
    EXPECT_EQ(s, c.sin) << c.angle;
    EXPECT_EQ(co, c.cos) << c.angle;
  }
}

TEST(Fixed, Arctangent) {
  struct Case {
    // The coarse angle is the fine one over 64, rounded: 4836 / 64 = 75.6 gives 76. The zero
    // vector has no direction, yet its result is fixed at an eighth of a turn.
    int32_t y, x, fine, coarse;
  } cases[] = {
      {0, 0, 0x2000, 128},  {5, 5, 0x2000, 128},     {-5, 5, -0x2000, -128}, {0, -5, 0x8000, 512},
      {1, 0, 0x4000, 256},  {0, 1, 0, 0},            {1, 2, 4836, 76},       {-1, -2, -27932, -(512 - 76)},
      {3, -4, 26056, 407},  {-5, -5, -0x6000, -384}, {-1, 0, -0x4000, -256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixatan2(c.y, c.x), c.fine) << c.y << "," << c.x;
    EXPECT_EQ(fixatan2b(c.y, c.x), c.coarse) << c.y << "," << c.x;
  }
}

TEST(Fixed, ArctangentTracksTheRealAngleAllAround) {
  // -180 is left out because its sine rounds to y = 0, giving the same vector as 180.
  for (int deg = -179; deg <= 180; ++deg) {
    double a = deg * M_PI / 180.0;
    int32_t x = static_cast<int32_t>(std::lround(100000 * std::cos(a)));
    int32_t y = static_cast<int32_t>(std::lround(100000 * std::sin(a)));
    double want = std::atan2(y, x) * 65536.0 / (2 * M_PI);
    EXPECT_NEAR(fixatan2(y, x), want, 2.0) << deg;
    EXPECT_NEAR(fixatan2b(y, x), want / 64.0, 1.0) << deg;
    // And back: the sine of the angle found matches the vector.
    EXPECT_NEAR(fixsin(fixatan2(y, x)), 65536.0 * y / 100000.0, 12.0) << deg;
  }
}

TEST(Random, FirstValuesFromStartUp) {
  rand32reset();
  EXPECT_EQ(rand32(), 0x559A51EDu);
  EXPECT_EQ(rand32(), 0x274EA7F5u);
  EXPECT_EQ(rand32(), 0xE827F7E0u);
  EXPECT_EQ(rand32(), 0x76B65632u);
  // A second reset after four draws must bring back the first value, which shows that it restores
  // the start-up state.
  rand32reset();
  EXPECT_EQ(rand32(), 0x559A51EDu);
}

}  // namespace
