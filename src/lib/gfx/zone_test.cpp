/*
 * Tests the zone lists through their public calls: how overlaps are split, how zones carry over to
 * the next frame, how often the restore routine runs, and which pixels reach the display. The
 * fixture starts each test with an initialised manager and empty lists, and a counting restore
 * routine stands in for real drawing. Tests that need the start-up behaviour or a smaller list
 * call zoneinit again.
 */
#include "lib/gfx/zone.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"

namespace {

using gfxtest::GfxTest;
using gfxtest::pixelof;

int gRestores = 0;
void CountRestore() { ++gRestores; }

// zonemerge has to run first: it fills the list that zonemergelist points to, and its result is
// the only source of the length.
std::vector<Zone> Merged() {
  int32_t n = zonemerge();
  return std::vector<Zone>(zonemergelist(), zonemergelist() + n);
}

// Order matters, so the expected lists also fix the sequence in which pieces are appended.
bool Same(const std::vector<Zone>& a, const std::vector<Zone>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].minx != b[i].minx || a[i].miny != b[i].miny || a[i].maxx != b[i].maxx || a[i].maxy != b[i].maxy)
      return false;
  return true;
}

class Zones : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    gRestores = 0;
    zoneinit(CountRestore, 16);
    // Drops the full-size zone and the two pending full restores that zoneinit sets up.
    zonereset();
  }
  void TearDown() override {
    zonerestore();
    gdisplaywindow = nullptr;
    GfxTest::TearDown();
  }
  // Zone with inclusive corners.
  void Add(int x0, int y0, int x1, int y1) { zonerect(x0, y0, x1 - x0 + 1, y1 - y0 + 1); }
};

}  // namespace

TEST_F(Zones, MergeSplitsOverlapsIntoDisjointRectangles) {
  struct Case {
    std::vector<Zone> in, out;
  } cases[] = {
      {{{0, 0, 9, 9}, {5, 5, 14, 14}}, {{0, 0, 9, 9}, {5, 10, 14, 14}, {10, 5, 14, 9}}},
      {{{0, 0, 9, 9}, {0, 9, 9, 12}}, {{0, 0, 9, 9}, {0, 10, 9, 12}}},
      {{{0, 1, 9, 9}, {0, 0, 9, 9}}, {{0, 1, 9, 9}, {0, 0, 9, 0}}},
      {{{3, 3, 4, 4}, {3, 3, 4, 4}}, {{3, 3, 4, 4}}},
      // Parts at negative coordinates are dropped.
      {{{0, 0, 5, 5}, {-3, 0, 5, 5}}, {{0, 0, 5, 5}}},
  };
  for (const Case& c : cases) {
    zonereset();
    for (const Zone& z : c.in) Add(z.minx, z.miny, z.maxx, z.maxy);
    EXPECT_TRUE(Same(Merged(), c.out)) << c.in.size();
  }
}

// A zone of zero width is counted but merges to nothing. After a flip the old zone still takes
// part in the next merge, until zonereset clears both lists.
TEST_F(Zones, EmptyZoneAndCarryOverToTheNextFrame) {
  Window* off = select(20, 20, 16);
  (void)off;
  zonerect(4, 4, 0, 3);
  EXPECT_EQ(zonecount(), 1);
  EXPECT_TRUE(Merged().empty());
  zonereset();
  Add(1, 1, 2, 2);
  zoneflip();  // no display: nothing shown, the lists advance
  EXPECT_EQ(zonecount(), 0);
  EXPECT_EQ(zoneprevcount(), 1);
  Add(10, 10, 11, 11);
  EXPECT_EQ(Merged().size(), 2u);  // the previous frame's zone comes too
  zonereset();
  Add(10, 10, 11, 11);
  EXPECT_EQ(Merged().size(), 1u);
}

// Each of the first two flips restores once, giving 1 and 2. The third restores once for each of
// its two zones, giving 4.
TEST_F(Zones, FirstTwoPresentationsRestoreOnceThenZoneByZone) {
  zoneinit(CountRestore, 16);
  select(8, 8, 16);
  zoneflip();
  EXPECT_EQ(gRestores, 1);
  Add(0, 0, 1, 1);
  Add(3, 3, 4, 4);
  zoneflip();
  EXPECT_EQ(gRestores, 2);
  Add(0, 0, 1, 1);
  Add(3, 3, 4, 4);
  zoneflip();
  EXPECT_EQ(gRestores, 4);
}

TEST_F(Zones, FlipCopiesOnlyTheZonesToTheDisplay) {
  Window* display = make(6, 4, 16);
  setwindow(display);
  fillrect(0, 0, 6, 4, 0x1111);
  releasewindow();
  gdisplaywindow = display;
  zonereset();
  // Selected last because zoneflip copies from the current window.
  Window* off = select(6, 4, 16, 0xABCD);
  Add(1, 1, 2, 2);
  // Shares pixel (2,2) with the zone before it, so the copy goes through a split.
  Add(2, 2, 4, 2);
  zoneflip();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      bool in = (x >= 1 && x <= 2 && y >= 1 && y <= 2) || (y == 2 && x >= 2 && x <= 4);
      EXPECT_EQ(pixelof(display, x, y), in ? 0xABCDu : 0x1111u) << x << "," << y;
    }
  // The caller's window and clip are current again.
  EXPECT_EQ(currentwindow.base, off->base);
  EXPECT_EQ(currentwindow.maxx, 6);
}

TEST_F(Zones, OverflowFallsBackToOneCoveringRectangle) {
  zoneinit(CountRestore, 2);
  zonereset();
  Add(0, 0, 0, 0);
  Add(5, 5, 5, 5);
  // The full list stretches its last zone from {5,5,5,5} to {5,2,9,5}. The merge then has two
  // rectangles, so the checks below ask for coverage, not for a count.
  Add(9, 2, 9, 2);  // a third zone in a list of two
  EXPECT_EQ(zonecount(), 2);
  std::vector<Zone> m = Merged();
  ASSERT_FALSE(m.empty());
  // Everything drawn is still covered.
  auto covered = [&](int x, int y) {
    for (const Zone& z : m)
      if (x >= z.minx && x <= z.maxx && y >= z.miny && y <= z.maxy) return true;
    return false;
  };
  EXPECT_TRUE(covered(0, 0));
  EXPECT_TRUE(covered(5, 5));
  EXPECT_TRUE(covered(9, 2));
}

using ZonesDeathTest = Zones;

TEST_F(ZonesDeathTest, UseBeforeInitIsFatal) {
  // Undoes the fixture's zoneinit. Each EXPECT_DEATH statement runs in a child process, so all
  // three start from this state.
  zonerestore();
  EXPECT_DEATH(zonenew(), "zonenew - ZONE MANAGER NOT INITIALIZED");
  EXPECT_DEATH(zoneadd(1, 1), "zoneadd - ZONE MANAGER NOT INITIALIZED");
  EXPECT_DEATH(zoneflip(), "zoneflip - ZONE MANAGER NOT INITIALIZED");
}
