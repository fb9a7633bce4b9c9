/*
 * Builds the power meter's bank in memory, serializes it to bytes and checks the result through
 * the shape library's readers, so the encoding is tested along with the drawing. One test covers
 * entry order, headers and the dial's outline. The other samples single pixels at needle positions
 * and compares them with palette indices, not colours.
 */
#include "tools/mkdata/power_meter_art.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"

namespace {

uint8_t PixelAt(const uint8_t* image, int x, int y) {
  return image[SHAPE_HEADER_BYTES + size_t(y) * size_t(shaperowbytes(image)) + size_t(x)];
}

// The pixel at radius r along a needle position of degrees (0 down, 90
// left, 180 up), in image coordinates.
uint8_t AtNeedle(const uint8_t* image, double degrees, double r) {
  // Inverse of the angle conversion in the art's polar(): 90 gives a = 180, so the point lies r
  // pixels left of the centre at 75. Negative positions work too.
  const double a = (270.0 - degrees) * 3.14159265358979 / 180.0;
  return PixelAt(image, int(std::floor(75 + r * std::cos(a))), int(std::floor(75 - r * std::sin(a))));
}

}  // namespace

TEST(PowerMeterArt, TheBankHasTheMetersLayout) {
  const std::vector<uint8_t> bytes = mkdata::shapebankbytes(mkdata::powermeterbank());
  // Fatal, like the count below, because the later checks read entries up to index 8.
  ASSERT_EQ(checkshapebank(bytes.data(), bytes.size()), 0);
  const uint8_t* bank = bytes.data();
  ASSERT_EQ(shapebankcount(bank), 9u);
  EXPECT_EQ(shapebankentry(bank, 0)[0], CLUT_32BIT);
  EXPECT_EQ(shapebankentry(bank, 1)[0], CLUT_32BIT);
  for (uint32_t i : {2u, 3u, 4u, 5u, 7u, 8u}) {
    const uint8_t* image = shapebankentry(bank, i);
    EXPECT_EQ(image[0], SHAPE_8BIT) << i;
    EXPECT_EQ(getleint(image + 1, 3), 0u) << i << ": linked to its colour table when loaded";
    EXPECT_EQ(getle16(image + 4), 150) << i;
    EXPECT_EQ(getle16(image + 6), 150) << i;
    EXPECT_EQ(getle16(image + 8), 75) << i << ": hot spot at the centre";
    EXPECT_EQ(getle16(image + 10), 75) << i;
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF) << i << ": clear outside the dial";
  }
  const uint8_t* hub = shapebankentry(bank, 6);
  EXPECT_EQ(getle16(hub + 4) / 2, mkdata::kMeterHubRadius);
  EXPECT_EQ(getle16(hub + 8), mkdata::kMeterHubRadius);
  // Every face is solid inside radius 72 and clear beyond 74: 600 - 520 = 80.
  const uint8_t* face = shapebankentry(bank, 2);
  // The samples straddle the edge at 73 by 1.5 pixels, more than the rounding to a whole pixel can
  // shift them.
  for (int q = 0; q < 360; q += 7) {
    EXPECT_NE(AtNeedle(face, q, 71.5), 0xFF) << q;
    EXPECT_EQ(AtNeedle(face, q, 74.5), 0xFF) << q;
  }
}

TEST(PowerMeterArt, TheScaleShowsTheGuideTheStopTheTicksAndTheRiskLines) {
  const std::vector<uint8_t> bytes = mkdata::shapebankbytes(mkdata::powermeterbank());
  const uint8_t* bank = bytes.data();
  const struct {
    uint32_t image;
    double guide;
    uint8_t ring;
  } faces[] = {{2, 180.0, mkdata::METER_INK_RING}, {3, 180.0, mkdata::METER_INK_LIT},
               {7, 135.0, mkdata::METER_INK_RING}, {8, 135.0, mkdata::METER_INK_LIT}};
  for (const auto& f : faces) {
    const uint8_t* image = shapebankentry(bank, f.image);
    // Radius 45 lies inside the tick band, which starts beyond 58, so a tick at 180 or 198 cannot
    // stand in for the guide or stop.
    EXPECT_EQ(AtNeedle(image, f.guide, 45.0), mkdata::METER_INK_GUIDE) << f.image;
    EXPECT_EQ(AtNeedle(image, 198.0, 45.0), mkdata::METER_INK_STOP) << f.image;
    EXPECT_EQ(AtNeedle(image, 90.0, 64.0), mkdata::METER_INK_TICK) << f.image;
    EXPECT_EQ(AtNeedle(image, 99.0, 45.0), f.ring) << f.image;
    EXPECT_EQ(AtNeedle(image, -36.0, 64.0), mkdata::METER_INK_TICK) << f.image;
    EXPECT_EQ(AtNeedle(image, -27.0, 64.0), f.ring) << f.image << ": between the ticks below 0";
    EXPECT_EQ(AtNeedle(image, 270.0, 45.0), mkdata::METER_INK_CENTRE) << f.image << ": beyond the needle's range";
  }
  for (uint32_t i : {4u, 5u}) {
    const uint8_t* scale = shapebankentry(bank, i);
    int lines = 0;
    bool on = false;
    // Counts changes from clear to drawn, so a line hit by several quarter-degree samples counts
    // once. The sweep starts on a clear pixel, 4 degrees before the first line at 316, and runs
    // past the last at 217.
    for (double q = 320.0; q > 212.0; q -= 0.25) {
      const bool now = AtNeedle(scale, q, 60.0) != 0xFF;
      if (now && !on) ++lines;
      on = now;
    }
    EXPECT_EQ(lines, 18) << i;
    EXPECT_EQ(AtNeedle(scale, 316.0, 60.0), i == 4 ? 1 : 2);
    EXPECT_EQ(AtNeedle(scale, 90.0, 60.0), 0xFF) << "nothing where the needle runs";
  }
}
