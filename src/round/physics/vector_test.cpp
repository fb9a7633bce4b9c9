/*
 * Pins down the vector and angle helpers with values that can be worked out by hand, then the shot
 * spot list with its limit and its duplicate rule. Results are compared exactly where the
 * arithmetic allows it and with a small tolerance where tables or conversion constants come in.
 * The spot list is global, so its test clears it before and after use.
 */
#include "round/physics/vector.h"

#include <gtest/gtest.h>

#include <cfenv>

#include "lib/sys/fatal.h"

namespace {

// The cases cross several scales: 0.0005 is multiplied by 32768 and rounds to 16, 300 is
// multiplied by 64, and 5000 is used as it is.
TEST(AngleOfVector, QuadrantsEqualMagnitudesAndSmallVectors) {
  const struct {
    float a, b;
    int32_t angle;
  } cases[] = {
      {0, 1, 0},           {1, 0, 16384},       {1, 1, 8192},          {0, -1, 32768},
      {-1, 0, -16384},     {-1, -1, -24576},    {0, 0, 8192},          {0.001f, 0.001f, 8192},
      {5000, 5000, 8192},  {-300, 300, -8192},  {0.0005f, -0.0005f, 24576},
  };
  for (const auto& c : cases) EXPECT_EQ(AngleOfVector(c.a, c.b), c.angle) << c.a << ", " << c.b;
}

TEST(AngleOfVector, SmallVectorsKeepTheArctangentsPrecision) {
  // Without the scale (0.001, 0.002) would round to (0, 0) and read 45 degrees.
  EXPECT_NEAR(AngleOfVector(0.001f, 0.002f), AngleOfVector(1.0f, 2.0f), 2);
  EXPECT_NEAR(AngleOfVectorRad(1.0f, 0.0f), 1.5707963f, 1e-6f);
}

// 1e6 + 0.5 is exact as a float, so it is a true tie and goes to the even 1000000.
TEST(RoundToInt, TiesGoToEven) {
  const struct {
    float v;
    int32_t r;
  } cases[] = {{2.5f, 2}, {3.5f, 4}, {0.5f, 0}, {1.5f, 2}, {-2.5f, -2}, {-3.5f, -4}, {2.4999f, 2}, {-0.6f, -1},
               {1e6f + 0.5f, 1000000}};
  for (const auto& c : cases) EXPECT_EQ(RoundToInt(c.v), c.r) << c.v;
}

TEST(RoundToInt, TheStartUpCheckRefusesAnotherRoundingMode) {
  CheckRoundingMode();  // round to nearest: nothing happens
  // The death test runs its statement in a child process, so the changed rounding mode does not
  // reach the other tests.
  EXPECT_EXIT(
      {
        std::fesetround(FE_UPWARD);
        CheckRoundingMode();
      },
      testing::ExitedWithCode(FATAL_EXIT_STATUS), "ROUNDING IS NOT TO NEAREST");
}

TEST(VectorHelpers, HandWorkedValues) {
  const Vec3 a{1, 2, 3}, b{4, 5, 6};
  EXPECT_EQ(a + b, (Vec3{5, 7, 9}));
  EXPECT_EQ(b - a, (Vec3{3, 3, 3}));
  EXPECT_EQ(a * 2.0f, (Vec3{2, 4, 6}));
  EXPECT_EQ(Dot(a, b), 32.0f);
  EXPECT_EQ(Cross(a, b), (Vec3{-3, 6, -3}));
  EXPECT_EQ(Cross(Vec3{1, 0, 0}, Vec3{0, 0, 1}), (Vec3{0, -1, 0})) << "east x up points south";
  EXPECT_EQ(Length(Vec3{3, 4, 12}), 13.0f);
  EXPECT_EQ(Unit(Vec3{0, 3, 4}), (Vec3{0, 0.6f, 0.8f}));
  EXPECT_EQ(Unit(Vec3{0, 0, 0}), (Vec3{0, 0, 0}));
  // The horizontal length of (3, 4) is 5, so a rise of 5 gives a ratio of 1.
  EXPECT_EQ(SlopeRatio(Vec3{3, 4, 5}), 1.0f);
  EXPECT_EQ(SlopeRatio(Vec3{0, 0, 2}), 0.0f);
}

TEST(VectorHelpers, AngleConversions) {
  EXPECT_NEAR(BinaryToRadians(16384), 1.5707963f, 1e-6f);
  EXPECT_NEAR(BinaryToRadians(-32768), -3.1415927f, 1e-6f);
  EXPECT_EQ(RadiansToBinary(1.5707963f), 16384);
  EXPECT_EQ(RadiansToBinary(-3.1415927f), -32768);
  EXPECT_EQ(RadiansToBinary(7.0f * 3.1415927f), 7 * 32768) << "not folded into one turn";
  EXPECT_EQ(FixedToFloat(0x18000), 1.5f);
  EXPECT_EQ(FixedToFloat(-65536), -1.0f);
  EXPECT_NEAR(SinOfRadians(3.1415927f / 6), 0.5f, 1e-4f);
  EXPECT_NEAR(CosOfRadians(3.1415927f / 3), 0.5f, 1e-4f);
  EXPECT_EQ(CosOfRadians(0.0f), 1.0f);
}

TEST(ShotSpots, BoundedAndWithoutRepeats) {
  ClearShotSpots();
  AddShotSpot({1, 2, 3}, 1);
  AddShotSpot({1, 2, 3}, 0);
  ASSERT_EQ(gShotSpotCount, 1u);
  EXPECT_EQ(gShotSpots[0].tag, 1u) << "the first entry stays";
  AddShotSpot({1, 2, 3.5f}, 0);
  EXPECT_EQ(gShotSpotCount, 2u);
  // Two spots are already held, so k = 0 to 17 fill the remaining 18 places and the last place,
  // index 19, gets k = 17.
  for (int k = 0; k < 25; ++k) AddShotSpot({float(k), 100, 0}, 1);
  ASSERT_EQ(gShotSpotCount, kMaxShotSpots);
  EXPECT_EQ(gShotSpots[19].point, (Vec3{17, 100, 0})) << "the 21st and later are ignored";
  ClearShotSpots();
  EXPECT_EQ(gShotSpotCount, 0u);
  // This point was recorded before the clear; it is accepted again because the duplicate search
  // looks only at entries below the count.
  AddShotSpot({1, 2, 3}, 0);
  EXPECT_EQ(gShotSpotCount, 1u);
  ClearShotSpots();
}

}  // namespace
