#include "snd/mix/pan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Levels {
  int32_t a, b, volume, left, right;
};

TEST(PanLevels, CentreKeepsBothAndEachSideFallsLinearly) {
  const Levels cases[] = {
      {0, 0, 100, 100, 0}, {127, 0, 100, 0, 100}, {96, 0, 127, 61, 127}, {64, 0, 90, 90, 90}, {32, 0, 127, 127, 63},
  };
  for (const Levels& c : cases) {
    int32_t l = -1, r = -1;
    iSNDpanlevels(c.a, c.volume, &l, &r);
    EXPECT_EQ(l, c.left) << "pan " << c.a;
    EXPECT_EQ(r, c.right) << "pan " << c.a;
  }
}

TEST(PanLevels, AzimuthReadsThePanTableBothWays) {
  const Levels cases[] = {
      {0xC000, 0, 127, 127, 0},  // a quarter turn left
      {0x4000, 0, 127, 0, 127},  // a quarter turn right
      {0x8000, 0, 127, 63, 60},  // behind
      {0, 0, 127, 127, 127},     // ahead: entry 0 and entry 127
      {0x8000, 0, 64, 31, 30},   // scaled by the volume, truncated
      {0x18000, 0, 127, 63, 60},  // only the low 16 bits count
  };
  for (const Levels& c : cases) {
    int32_t l = -1, r = -1;
    EXPECT_EQ(iSNDazimuthlevels(c.a, c.volume, &l, &r), 0);
    EXPECT_EQ(l, c.left) << std::hex << c.a;
    EXPECT_EQ(r, c.right) << std::hex << c.a;
  }
}

TEST(PanLevels, SpatialLevelsFollowDirectionAndElevation) {
  const Levels cases[] = {
      {0, 0x4000, 90, 60, 60},       // straight up: two thirds
      {0, 0x100, 90, 90, 90},        // nearly level ahead: full
      {0x8000, 0x100, 90, 45, 45},   // behind: half
      {0x4000, 0x100, 90, 0, 120},   // right side: four thirds on the near side
      {0x4000, 0x100, 127, 0, 127},  // ... limited to 127
      {0xC000, 0x100, 90, 120, 0},   // left side
  };
  for (const Levels& c : cases) {
    int32_t l = -1, r = -1;
    EXPECT_EQ(iSNDspatiallevels(c.a, c.b, c.volume, &l, &r), 0);
    EXPECT_NEAR(l, c.left, 1) << std::hex << c.a << " " << c.b;
    EXPECT_NEAR(r, c.right, 1) << std::hex << c.a << " " << c.b;
  }
  int32_t l, r;
  iSNDspatiallevels(0, 0x4000, 90, &l, &r);
  EXPECT_EQ(l, 60);
  EXPECT_EQ(r, 60);
}

TEST(PanLevels, PositionChoosesAzimuthOnlyAtElevationZero) {
  int32_t l, r, al, ar;
  iSNDposlevels(0x8000, 0, 127, &l, &r);
  iSNDazimuthlevels(0x8000, 127, &al, &ar);
  EXPECT_EQ(l, al);
  EXPECT_EQ(r, ar);
  iSNDposlevels(0, 0x4000, 90, &l, &r);
  EXPECT_EQ(l, 60);
  EXPECT_EQ(r, 60);
}

TEST(PanLevels, ProLogicInvertsOneChannelBehindAndRestoresInFront) {
  int32_t l, r;
  EXPECT_EQ(iSNDprologiclevels(0x8000, 0, 127, &l, &r, 127, 0), 0);
  EXPECT_EQ(l, 63);
  EXPECT_EQ(r, -60);
  iSNDprologiclevels(0, 0, 127, &l, &r, l, r);
  EXPECT_EQ(l, 127);
  EXPECT_EQ(r, 127);
  // Moving about in front keeps both channels in phase.
  iSNDprologiclevels(0xC000, 0, 127, &l, &r, 0, 0);
  EXPECT_EQ(l, 127);
  EXPECT_EQ(r, 0);
  // Staying behind keeps the inversion the voice already has.
  iSNDprologiclevels(0x8000, 0, 127, &l, &r, 63, -60);
  EXPECT_EQ(l, 63);
  EXPECT_EQ(r, -60);
  // Entering behind on the right side from a right-heavy front inverts the left.
  iSNDprologiclevels(0x6000, 0, 127, &l, &r, 20, 100);
  EXPECT_LT(l, 0);
  EXPECT_GT(r, 0);
}

TEST(RateCalc, CentsRatioAndStep) {
  EXPECT_NEAR(iSNDcentstoratio(1200), 2.0f, 2e-6f);
  EXPECT_NEAR(iSNDcentstoratio(-1200), 0.5f, 1e-6f);
  EXPECT_EQ(iSNDcentstoratio(0), 1.0f);
  EXPECT_NEAR(iSNDcentstoratio(100), 1.0594631f, 2e-6f);
  EXPECT_NEAR(iSNDcentstoratio(8191), std::pow(2.0, 8191.0 / 1200.0), 1e-3);
  EXPECT_EQ(iSNDcentstoratio(9000), iSNDcentstoratio(8191));
  EXPECT_NEAR(sndcentstable[0], 1.00057805f, 3e-7f);
  EXPECT_NEAR(sndcentstable[12], 10.6540737f, 2e-6f);
  for (int k = 1; k < 13; ++k) EXPECT_NEAR(sndcentstable[k], sndcentstable[k - 1] * sndcentstable[k - 1], 1e-5 * sndcentstable[k]);

  EXPECT_EQ(iSNDcalcrate(22050, 22050, 0), 0x10000u);
  EXPECT_EQ(iSNDcalcrate(22050, 44100, 0), 0x8000u);
  EXPECT_EQ(iSNDcalcrate(44100, 22050, 0), 0x20000u);
  const uint32_t up = iSNDcalcrate(22050, 22050, 1200);
  EXPECT_NEAR(static_cast<double>(up), 0x20000, 2.0);
  EXPECT_LE(up, 0x20000u);  // truncated, never rounded up
  EXPECT_EQ(iSNDcalcrate(11025, 22050, -1200), iSNDcalcrate(22050, 22050, -2400));
}

}  // namespace
