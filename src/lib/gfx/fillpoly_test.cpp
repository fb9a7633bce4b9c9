#include "lib/gfx/fillpoly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "lib/gfx/colour.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"

using namespace gfxtest;

namespace {

// First and last drawn column of row y, or (-1, -1).
std::pair<int, int> rowends(const Window* w, int y) {
  int a = -1, b = -1;
  for (int x = 0; x < w->width; ++x)
    if (pixelof(w, x, y)) {
      if (a < 0) a = x;
      b = x;
    }
  return {a, b};
}

int count(const Window* w) {
  int n = 0;
  for (uint32_t p : pixelsof(w)) n += p != 0;
  return n;
}

class FillPolyTest : public GfxTest {};

TEST_F(FillPolyTest, SquareFillsItsOutlineToo) {
  Window* w = select(14, 14, 8, 0);
  const FillPoint sq[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  fillpolyalt(9, 4, sq);
  for (int y = 0; y < 14; ++y)
    EXPECT_EQ(rowends(w, y), y <= 10 ? std::make_pair(0, 10) : std::make_pair(-1, -1)) << y;
  EXPECT_EQ(count(w), 121);
}

TEST_F(FillPolyTest, DegenerateOutlines) {
  Window* w = select(12, 12, 8, 0);
  const FillPoint row[3] = {{1, 4}, {8, 4}, {5, 4}};
  fillpolyalt(9, 3, row);
  EXPECT_EQ(count(w), 0);
  const FillPoint one[1] = {{3, 3}};
  fillpolyalt(9, 1, one);
  EXPECT_EQ(count(w), 1);
  EXPECT_EQ(pixelof(w, 3, 3), 9u);
  Window* c = select(12, 12, 8, 0);
  const FillPoint col[3] = {{6, 2}, {6, 9}, {6, 5}};
  fillpolyalt(9, 3, col);
  EXPECT_EQ(count(c), 8);
  EXPECT_EQ(rowends(c, 2), std::make_pair(6, 6));
  EXPECT_EQ(rowends(c, 9), std::make_pair(6, 6));
}

TEST_F(FillPolyTest, SteepAndShallowEdgesStepByTheirSlopeFraction) {
  // Left edge (0,0)-(3,10): row r at floor(r s + 1/2) with s the truncated
  // fraction 3/10, so row 5 (exactly 1.5) stays at 1.
  Window* w = select(24, 12, 8, 0);
  const FillPoint steep[4] = {{0, 0}, {20, 0}, {20, 10}, {3, 10}};
  fillpolyalt(9, 4, steep);
  const int lefts[11] = {0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 3};
  for (int y = 0; y <= 10; ++y) EXPECT_EQ(rowends(w, y), std::make_pair(lefts[y], 20)) << y;

  // Right edge (0,0)-(10,3): pixel c on row floor(c s + 1/2); c = 5 stays
  // on row 1 for the same reason.
  Window* s = select(12, 6, 8, 0);
  const FillPoint shallow[3] = {{0, 0}, {10, 3}, {0, 3}};
  fillpolyalt(9, 3, shallow);
  const int rights[4] = {1, 5, 8, 10};
  for (int y = 0; y <= 3; ++y) EXPECT_EQ(rowends(s, y), std::make_pair(0, rights[y])) << y;
}

TEST_F(FillPolyTest, SteepRowsHalfwayBetweenColumnsTakeTheRightHandOne) {
  // Edges of slope exactly 1/2 put every odd row halfway between two
  // columns: floor(x0 +- r / 2 + 1/2) takes the right-hand one, both for
  // edges leaning left and for edges leaning right.
  struct Case {
    FillPoint quad[4];
    int lefts[9], rights[9];
  };
  const Case cases[] = {
      {{{4, 0}, {20, 0}, {16, 8}, {0, 8}}, {4, 4, 3, 3, 2, 2, 1, 1, 0}, {20, 20, 19, 19, 18, 18, 17, 17, 16}},
      {{{0, 0}, {16, 0}, {20, 8}, {4, 8}}, {0, 1, 1, 2, 2, 3, 3, 4, 4}, {16, 17, 17, 18, 18, 19, 19, 20, 20}},
  };
  for (const Case& c : cases) {
    Window* w = select(24, 10, 8, 0);
    fillpolyalt(9, 4, c.quad);
    for (int y = 0; y <= 8; ++y)
      EXPECT_EQ(rowends(w, y), std::make_pair(c.lefts[y], c.rights[y])) << "top " << c.quad[0].x << " row " << y;
  }
}

TEST_F(FillPolyTest, ClippedFillIsTheWholeFillInsideTheClip) {
  std::srand(7);
  for (int k = 0; k < 40; ++k) {
    // A random triangle or quadrilateral around the middle, convex by
    // construction (points at increasing angles on an ellipse).
    const int n = 3 + k % 2;
    FillPoint p[4];
    const int cx = 30 + std::rand() % 20, cy = 30 + std::rand() % 20;
    const double a0 = (std::rand() % 628) / 100.0;
    for (int i = 0; i < n; ++i) {
      const double a = a0 + i * 6.2831853 / n;
      p[i] = {cx + static_cast<int>(std::cos(a) * (10 + std::rand() % 40)),
              cy + static_cast<int>(std::sin(a) * (10 + std::rand() % 40))};
    }
    Window* whole = select(80, 80, 8, 0);
    fillpolyalt(9, n, p);
    Window* clipped = select(80, 80, 8, 0);
    const int x0 = std::rand() % 40, y0 = std::rand() % 40;
    const int x1 = x0 + 1 + std::rand() % 40, y1 = y0 + 1 + std::rand() % 40;
    setclip(x0, y0, x1, y1);
    fillpolyalt(9, n, p);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) {
        const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
        ASSERT_EQ(pixelof(clipped, x, y), in ? pixelof(whole, x, y) : 0u)
            << "case " << k << " at " << x << "," << y;
      }
  }
}

TEST_F(FillPolyTest, ClipEdgeCases) {
  // Only one row inside the clip: that row is drawn.
  Window* w = select(20, 20, 8, 0);
  setclip(0, 0, 20, 6);
  const FillPoint tri[3] = {{5, 5}, {15, 19}, {0, 19}};
  fillpolyalt(9, 3, tri);
  EXPECT_EQ(count(w), 1);
  EXPECT_EQ(pixelof(w, 5, 5), 9u);

  // The leftmost vertex in the clip's last column draws that column.
  Window* r = select(20, 20, 8, 0);
  setclip(0, 0, 10, 20);
  const FillPoint right[3] = {{9, 5}, {19, 0}, {19, 10}};
  fillpolyalt(9, 3, right);
  EXPECT_EQ(pixelof(r, 9, 5), 9u);
  EXPECT_EQ(rowends(r, 5), std::make_pair(9, 9));
  EXPECT_EQ(count(r), 1);
}

TEST_F(FillPolyTest, WindowsTallerThanTheStackTableAndHugeCoordinates) {
  Window* w = select(3, 1500, 8, 0);
  const FillPoint tall[4] = {{0, 0}, {2, 0}, {2, 1499}, {0, 1499}};
  fillpolyalt(9, 4, tall);
  EXPECT_EQ(count(w), 3 * 1500);
  Window* h = select(16, 16, 8, 0);
  const FillPoint huge[3] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  fillpolyalt(9, 3, huge);
  EXPECT_EQ(count(h), 16 * 16);
}

}  // namespace
