// The Blimp Cam's overhead map of built Marven Bay holes: every lie of the
// hole shows in its own colours where the cells lie, and the pin's flag
// stands on the green. viewshot writes the same maps as "hNN-blimp.png"
// for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>

#include "app/util/memory_testing.h"
#include "course/load/hole_description.h"
#include "course/load/hole_objects.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/blimp_cam.h"
#include "tools/viewshot/view_shots.h"
#include "tests/support/paths.h"

namespace {

struct Rgb {
  double r, g, b;
};
Rgb From565(uint32_t p) { return Rgb{double((p >> 11) & 31) / 31, double((p >> 5) & 63) / 63, double(p & 31) / 31}; }
double Distance(Rgb a, Rgb b) { return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)); }

class MarvenBlimp : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override {
    BlimpCam::FreeMap();
    viewshots::UnloadBuiltHole();
  }
  memtest::GameMemory memory_;  // first: the game is made in it
  Game game_;
};

TEST_P(MarvenBlimp, TheMapShowsEachLieInItsColoursAndThePinOnTheGreen) {
  ASSERT_TRUE(viewshots::LoadBuiltHole(&game_, fmtest::DataDir(), GetParam())) << "the data set is built by the data target";
  const int32_t W = gGridWidth, H = gGridHeight;
  ASSERT_EQ(BlimpCam::SetupForShot(gCells, W, H, 1), ERR_NONE);
  const BlimpCam& b = gBlimpCam;
  ASSERT_NE(b.mapPixels, nullptr);
  const int32_t pitch = b.mapBitmap->pitch / 2;
  // Each map pixel's colour, gathered by the lie of the cell beneath it,
  // beside what each lie's texture gives on average at that cell's shade.
  std::map<int, Rgb> sum;
  std::map<int, std::map<int, Rgb>> expected;
  std::map<int, int> count;
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t y = 0; y < b.mapHeight; y += 2)
      for (int32_t x = 0; x < b.mapWidth; x += 2) {
        const int32_t col = int32_t(float(x) * b.mapScale), row = int32_t(float(y) * b.mapScale);
        if (col >= W || row >= H) continue;
        const TerrainCell& c = gCells[row * W + col];
        if (c.object) continue;  // markers may stand there
        const int lie = c.lie >> 4;
        if (pass == 0) {
          ++count[lie];
          continue;
        }
        const Rgb p = From565(b.mapPixels[y * pitch + x]);
        Rgb& s = sum[lie];
        s.r += p.r, s.g += p.g, s.b += p.b;
        for (const auto& [other, m] : count) {
          const Rgb e = From565(gLieMapColours[other][c.lie & 0x0F]);
          Rgb& t = expected[lie][other];
          t.r += e.r, t.g += e.g, t.b += e.b;
        }
      }
  ASSERT_GE(count.size(), 4u) << "fairway, rough, green and more";
  // The mean colour over each lie is nearest to that lie's own texture
  // colours among the lies the hole has.
  for (const auto& [lie, n] : count) {
    if (n < 200) continue;
    SCOPED_TRACE(lie);
    const Rgb mean{sum[lie].r / n, sum[lie].g / n, sum[lie].b / n};
    double own = 1e9, best = 1e9;
    for (const auto& [other, t] : expected[lie]) {
      if (count[other] < 200) continue;
      const double d = Distance(mean, Rgb{t.r / n, t.g / n, t.b / n});
      if (other == lie) own = d;
      else if (Distance(From565(gLieMapColours[other][8]), From565(gLieMapColours[lie][8])) > 0.05)
        best = std::min(best, d);
    }
    EXPECT_LT(own, 0.08) << n << " pixels";
    EXPECT_LT(own, best) << n << " pixels";
  }
  // The flag: the marker's colour on the pin's green.
  Vec3 pin{};
  game_.GetPinPosition(&pin);
  const int32_t cup = gHoleInfo->pinCells[0];
  const int32_t px = int32_t(float(cup % W) * b.mapInvScale), py = int32_t(float(cup / W) * b.mapInvScale);
  int flag = 0;
  for (int32_t y = py - 12; y <= py; ++y)
    for (int32_t x = px - 2; x <= px + 5; ++x)
      if (x >= 0 && y >= 0 && x < b.mapWidth && y < b.mapHeight) flag += b.mapPixels[y * pitch + x] == 0xFFEA;
  EXPECT_GE(flag, 10) << "the staff and its flag";
  EXPECT_EQ(GetLieAt(pin.x, pin.y) >> 4, LIE_GREEN);
}

INSTANTIATE_TEST_SUITE_P(Holes, MarvenBlimp, ::testing::Values(1, 9, 14));

}  // namespace
