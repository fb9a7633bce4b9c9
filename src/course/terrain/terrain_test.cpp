#include "course/terrain/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "course/terrain/terrain_testing.h"

namespace {

constexpr int32_t Fix(double yards) { return static_cast<int32_t>(yards * 65536.0); }

TEST(HoleGrid, SizesAndLevelExtents) {
  ASSERT_EQ(InitHoleGrid(10, 7), ERR_NONE);
  EXPECT_EQ(gGridWidth, 10);
  EXPECT_EQ(gCellArrayHeight, 7);
  EXPECT_EQ(gGridCentreX, 5.0f);
  EXPECT_EQ(gGridCentreY, 3.5f);
  for (int j = 0; j <= 7; ++j) EXPECT_EQ(gRowTable[j], j * 10);
  struct {
    int level;
    LevelExtent want;
  } cases[] = {
      {0, {9, 6, 10, 7}},
      {1, {8, 4, 5, 3}},
      {2, {4, 0, 2, 1}},
      {3, {0, -8, 1, 0}},  // fewer rows than one step: no level points down
  };
  for (const auto& c : cases) {
    const LevelExtent& e = gLevelExtents[c.level];
    EXPECT_EQ(e.lastColumn, c.want.lastColumn) << c.level;
    EXPECT_EQ(e.lastRow, c.want.lastRow) << c.level;
    EXPECT_EQ(e.columns, c.want.columns) << c.level;
    EXPECT_EQ(e.rows, c.want.rows) << c.level;
  }
  ReleaseHoleGrid();
}

TEST(HoleGrid, RefusesSizesItCannotIndex) {
  for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {kMaxGridSide + 1, 2}, {5000, 5000}}) {
    EXPECT_EQ(InitHoleGrid(w, h), ERR_UNKNOWN) << w << "x" << h;
    EXPECT_EQ(gGridWidth, 0);
    EXPECT_EQ(GetTerrainHeight(0, 0), kOffGridHeight);
  }
}

TEST(HoleGrid, PublishRefusesArraysShorterThanTheGrid) {
  TestGrid g(4, 4);
  ASSERT_EQ(InitHoleGrid(4, 4), ERR_NONE);
  HoleGridArrays a;
  a.heights = g.heights.data();
  a.heightBytes = 4 * 16;
  a.cells[0] = g.cells.data();
  a.cellBytes[0] = 4 * 15;
  EXPECT_FALSE(PublishHoleGrids(a));
  EXPECT_EQ(gCells, nullptr);
  a.cellBytes[0] = 4 * 16;
  TerrainCell coarse[3] = {};
  a.cells[1] = coarse;  // step 2 of a 4 x 4 grid has 2 x 2 points
  a.cellBytes[1] = sizeof coarse;
  EXPECT_FALSE(PublishHoleGrids(a));
  a.cells[1] = nullptr;
  a.cellBytes[1] = 0;
  EXPECT_TRUE(PublishHoleGrids(a));
  EXPECT_EQ(gCells, g.cells.data());
}

TEST(TerrainQueries, NothingPublishedAnswersOffTheGrid) {
  ReleaseHoleGrid();
  Vec3 n;
  EXPECT_EQ(GetTerrainHeight(0, 0), kOffGridHeight);
  EXPECT_EQ(GetLieAt(0, 0), kOffGridLie);
  EXPECT_EQ(GetAverageHeight(0, 0), -7);
  EXPECT_EQ(GetTerrainNormal(&n, 0, 0)->z, 1.0f);
  EXPECT_EQ(FindObjectCell(3), 3);
  Vec3 p;
  CellIndexToPoint(5, &p);
  EXPECT_EQ(p.z, kOffGridHeight);
}

// The outer half yard is off the grid, whatever the point.
TEST(TerrainQueries, OffTheGrid) {
  TestGrid g(6, 5);
  for (auto& hgt : g.heights) hgt = Fix(3.0);
  for (auto& c : g.cells) c.lie = LIE_FAIRWAY << 4;
  ASSERT_TRUE(g.Publish());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct {
    float x, y;
    bool on;
  } cases[] = {
      {g.X(0.4f), g.Y(2.0f), false},   // inside the first column strip
      {g.X(0.5f), g.Y(2.0f), true},
      {g.X(5.49f), g.Y(2.0f), true},
      {g.X(5.5f), g.Y(2.0f), false},
      {g.X(2.0f), g.Y(0.49f), false},
      {g.X(2.0f), g.Y(0.5f), true},
      {g.X(2.0f), g.Y(4.49f), true},
      {g.X(2.0f), g.Y(4.5f), false},
      {g.X(-300.0f), g.Y(2.0f), false},
      {1e30f, 0.0f, false},
      {0.0f, -1e30f, false},
      {nan, 0.0f, false},
      {0.0f, inf, false},
  };
  for (const auto& c : cases) {
    Vec3 n{};
    GetTerrainNormal(&n, c.x, c.y);
    EXPECT_EQ(IsOnGrid(c.x, c.y), c.on) << c.x << "," << c.y;
    EXPECT_EQ(GetTerrainHeight(c.x, c.y), c.on ? 3.0f : kOffGridHeight) << c.x << "," << c.y;
    EXPECT_EQ(GetLieAt(c.x, c.y), c.on ? LIE_FAIRWAY << 4 : 0x90) << c.x << "," << c.y;
    EXPECT_EQ(GetCoarseLieAt(c.x, c.y), c.on ? LIE_FAIRWAY << 4 : 0x90);
    EXPECT_EQ(GetAverageHeight(c.x, c.y), c.on ? Fix(3.0) : -7) << "off the grid the raw -7";
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 1.0f);
  }
}

TEST(TerrainQueries, CellPointsOfRowZeroAndColumnZeroAreOffTheGrid) {
  TestGrid g(5, 4);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) g.H(i, j) = Fix(10 * j + i);
  ASSERT_TRUE(g.Publish());
  struct {
    CellCoord c;
    float z;
  } cases[] = {
      {{0, 0}, -7.0f}, {{0, 2}, -7.0f}, {{3, 0}, -7.0f}, {{1, 1}, 11.0f}, {{4, 3}, 34.0f},
      {{2, 3}, 32.0f}, {{5, 1}, -7.0f}, {{1, 4}, -7.0f}, {{-1, 2}, -7.0f}, {{2, -9}, -7.0f},
  };
  for (const auto& c : cases) {
    Vec3 p;
    GetCellPoint(&p, c.c);
    EXPECT_EQ(p.x, 2.5f - static_cast<float>(c.c.i)) << c.c.i << "," << c.c.j;
    EXPECT_EQ(p.y, static_cast<float>(c.c.j) - 2.0f);
    EXPECT_EQ(p.z, c.z) << c.c.i << "," << c.c.j;
    Vec3 q;
    CellToPoint(c.c, &q);
    EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);
  }
}

TEST(TerrainQueries, CellIndexToPointIsTheCellCentre) {
  TestGrid g(5, 4);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) g.H(i, j) = Fix(i + 2 * j);
  ASSERT_TRUE(g.Publish());
  Vec3 p;
  CellIndexToPoint(2 + 1 * 5, &p);
  EXPECT_EQ(p.x, 2.5f - 2.0f - 0.5f);
  EXPECT_EQ(p.y, 1.0f - 2.0f + 0.5f);
  EXPECT_FLOAT_EQ(p.z, 2.5f + 2 * 1.5f);
  EXPECT_EQ(p.z, GetTerrainHeight(p.x, p.y));
}

TEST(TerrainQueries, AFlatCell) {
  TestGrid g(4, 4);
  for (auto& hgt : g.heights) hgt = Fix(12.25);
  ASSERT_TRUE(g.Publish());
  for (float du : {0.0f, 0.3f, 0.5f, 0.99f})
    for (float dv : {0.0f, 0.4f, 0.75f, 0.999f}) {
      const float x = g.X(1 + du), y = g.Y(2 + dv);
      Vec3 n;
      GetTerrainNormal(&n, x, y);
      EXPECT_EQ(GetTerrainHeight(x, y), 12.25f);
      EXPECT_EQ(n.x, 0.0f);
      EXPECT_EQ(n.y, 0.0f);
      EXPECT_EQ(n.z, 1.0f);
    }
}

// Heights of one cell: its corners, edges and diagonal, and points inside
// either triangle, against the triangle's plane worked out here.
TEST(TerrainQueries, HeightsLieOnTheCellsTriangles) {
  TestGrid g(4, 4);
  // Cell (1, 1): corners h(1,1) = 2, h(2,1) = 5, h(1,2) = 3, h(2,2) = 10.
  g.H(1, 1) = Fix(2);
  g.H(2, 1) = Fix(5);
  g.H(1, 2) = Fix(3);
  g.H(2, 2) = Fix(10);
  ASSERT_TRUE(g.Publish());
  // In (fu, fv) = (u - 1, v - 1): the first triangle (with (1,1)) below the
  // diagonal fu + fv = 1, the second above it.
  auto plane = [](double fu, double fv) {
    if (fu + fv <= 1.0) return 2.0 + (5.0 - 2.0) * fu + (3.0 - 2.0) * fv;
    return 10.0 + (3.0 - 10.0) * (1.0 - fu) + (5.0 - 10.0) * (1.0 - fv);
  };
  struct {
    float fu, fv;
    float want;
  } corners[] = {
      {0.0f, 0.0f, 2.0f},   // grid point (1, 1)
      {0.5f, 0.0f, 3.5f},   // the edge to (2, 1)
      {0.0f, 0.5f, 2.5f},   // the edge to (1, 2)
      {0.5f, 0.5f, 4.0f},   // the middle of the diagonal
      {0.25f, 0.75f, 3.5f}, // on the diagonal
      {0.75f, 0.75f, 7.0f},
  };
  for (const auto& c : corners)
    EXPECT_FLOAT_EQ(GetTerrainHeight(g.X(1 + c.fu), g.Y(1 + c.fv)), c.want) << c.fu << "," << c.fv;
  // The far edges belong to the next cells, whose heights continue the plane.
  EXPECT_FLOAT_EQ(GetTerrainHeight(g.X(2.0f), g.Y(1.5f)), 7.5f);
  EXPECT_FLOAT_EQ(GetTerrainHeight(g.X(1.5f), g.Y(2.0f)), 6.5f);

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 0.999f);
  for (int k = 0; k < 200; ++k) {
    const float fu = unit(rng), fv = unit(rng);
    const float x = g.X(1 + fu), y = g.Y(1 + fv);
    const double ru = g.w / 2.0 - x - 1, rv = y + g.h / 2.0 - 1;
    EXPECT_NEAR(GetTerrainHeight(x, y), plane(ru, rv), 1e-4) << fu << "," << fv;
    if (std::fabs(ru + rv - 1.0) < 1e-4) continue;  // too near the diagonal to tell here
    Vec3 n;
    GetTerrainNormal(&n, x, y);
    // (-dz/dx, -dz/dy, 1), with x = W/2 - u: dz/dx = -dz/du.
    const bool first = ru + rv <= 1.0;
    EXPECT_FLOAT_EQ(n.x, first ? 3.0f : 7.0f);
    EXPECT_FLOAT_EQ(n.y, first ? -1.0f : -5.0f);
    EXPECT_EQ(n.z, 1.0f);
  }
}

// The height of a point as the triangle's general plane gives it: the cross
// product of the legs and the division by its z, in single precision, as
// the query once worked it out. The query takes the legs' exact values in
// place of the product: every height must come out bit for bit the same,
// on rolling ground and flat, at the edges where the neighbours are held,
// on the diagonals and at the half-yard rim of the grid.
float PlaneHeight(const TestGrid& g, float x, float y) {
  const float cx = static_cast<float>(g.w) / 2.0f, cy = static_cast<float>(g.h) / 2.0f;
  const auto i = static_cast<int32_t>(cx - x), j = static_cast<int32_t>(y + cy);
  const int32_t i1 = std::min(i + 1, g.w - 1), j1 = std::min(j + 1, g.h - 1);
  auto z = [&](int32_t a, int32_t b) { return static_cast<float>(g.heights[static_cast<size_t>(a + b * g.w)]) * (1.0f / 65536.0f); };
  const Vec3 t0{cx - static_cast<float>(i + 1), static_cast<float>(j) - cy, z(i1, j)};
  const bool first = (y - x) <= (t0.y - t0.x);
  const Vec3 t1{cx - static_cast<float>(i), static_cast<float>(first ? j : j + 1) - cy, first ? z(i, j) : z(i, j1)};
  const Vec3 t2{cx - static_cast<float>(first ? i : i + 1), static_cast<float>(j + 1) - cy, first ? z(i, j1) : z(i1, j1)};
  const Vec3 n = Cross(t2 - t1, t0 - t1);
  return t0.z + (n.x * (t0.x - x) + n.y * (t0.y - y)) / n.z;
}

TEST(TerrainQueries, HeightsEqualTheGeneralPlaneBitForBit) {
  TestGrid g(37, 23);
  std::mt19937 rng(41);
  for (int32_t& h : g.heights) {
    // Whole, fractional, negative, zero and repeated heights, steep and flat.
    switch (rng() % 4) {
      case 0: h = 0; break;
      case 1: h = static_cast<int32_t>(rng() % 200000) - 100000; break;
      case 2: h = static_cast<int32_t>(rng()) >> 4; break;
      default: h = static_cast<int32_t>(rng() % 8) * 65536; break;
    }
  }
  ASSERT_TRUE(g.Publish());
  auto same = [](float a, float b) {
    uint32_t ba, bb;
    std::memcpy(&ba, &a, 4);
    std::memcpy(&bb, &b, 4);
    return ba == bb;
  };
  std::uniform_real_distribution<float> u(0.5f, g.w - 0.5f), v(0.5f, g.h - 0.5f), unit(0.0f, 1.0f);
  for (int k = 0; k < 200000; ++k) {
    float x, y;
    switch (k % 4) {
      case 0: x = g.X(u(rng)), y = g.Y(v(rng)); break;
      case 1: {  // on a diagonal
        const float fu = unit(rng);
        const auto ci = static_cast<float>(rng() % static_cast<uint32_t>(g.w - 1) + 1);
        const auto cj = static_cast<float>(rng() % static_cast<uint32_t>(g.h - 1) + 1);
        x = g.X(ci - 0.5f + fu * 0.5f), y = g.Y(cj + 0.5f - fu * 0.5f);
        break;
      }
      case 2: x = g.X(g.w - 0.5f - unit(rng) * 0.75f), y = g.Y(v(rng)); break;  // the last columns
      default: x = g.X(u(rng)), y = g.Y(g.h - 0.5f - unit(rng) * 0.75f); break;  // the last rows
    }
    if (!IsOnGrid(x, y)) continue;
    const float got = GetTerrainHeight(x, y), want = PlaneHeight(g, x, y);
    ASSERT_TRUE(same(got, want)) << x << "," << y << ": " << got << " against " << want;
  }
}

// A point exactly on the diagonal takes the first triangle, the one
// holding grid point (i, j): its normal shows which.
TEST(TerrainQueries, ThePointOnTheDiagonalTakesTheFirstTriangle) {
  TestGrid g(4, 4);
  g.H(2, 1) = Fix(4);
  g.H(2, 2) = Fix(8);
  ASSERT_TRUE(g.Publish());
  const float x = g.X(1.25f), y = g.Y(1.75f);
  // y - x equals t0.y - t0.x for t0 = grid point (2, 1).
  ASSERT_EQ(y - x, (1.0f - 2.0f) - (2.0f - 2.0f));
  Vec3 n;
  GetTerrainNormal(&n, x, y);
  EXPECT_EQ(n.x, 4.0f);
  EXPECT_EQ(n.y, 0.0f);
  Vec3 beyond;
  GetTerrainNormal(&beyond, g.X(1.26f), g.Y(1.76f));
  EXPECT_EQ(beyond.x, 8.0f) << "just past the diagonal the second triangle";
  EXPECT_EQ(beyond.y, -4.0f);
}

// Along row 0 and the last column the corners come from the stored
// heights; the neighbours past the last row and column are the edge's own.
TEST(TerrainQueries, NormalsAlongTheEdgesFollowTheStoredHeights) {
  TestGrid g(5, 4);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) g.H(i, j) = Fix(20 + 0.5 * i + 0.25 * j);
  ASSERT_TRUE(g.Publish());
  struct {
    float u, v;
    float nx, ny;
  } cases[] = {
      {2.3f, 0.6f, 0.5f, -0.25f},  // row 0
      {1.2f, 0.5f, 0.5f, -0.25f},
      {4.2f, 2.3f, 0.0f, -0.25f},  // the last column: (i+1) is the column itself
      {4.4f, 3.4f, 0.0f, 0.0f},    // the last cell
      {2.5f, 3.3f, 0.5f, 0.0f},    // the last row
  };
  for (const auto& c : cases) {
    Vec3 n;
    GetTerrainNormal(&n, g.X(c.u), g.Y(c.v));
    EXPECT_FLOAT_EQ(n.x, c.nx) << c.u << "," << c.v;
    EXPECT_FLOAT_EQ(n.y, c.ny) << c.u << "," << c.v;
    EXPECT_EQ(n.z, 1.0f);
    const float z = GetTerrainHeight(g.X(c.u), g.Y(c.v));
    EXPECT_GT(z, 19.9f);
    EXPECT_LT(z, 23.0f);
  }
}

TEST(TerrainQueries, AverageHeightRoundsTowardZero) {
  TestGrid g(4, 4);
  g.H(1, 1) = -1;
  g.H(2, 1) = -1;
  g.H(1, 2) = -1;
  g.H(2, 2) = -2;
  g.H(3, 1) = 0x7FFFFFFF;  // large values do not overflow the sum
  g.H(3, 2) = 0x7FFFFFFF;
  ASSERT_TRUE(g.Publish());
  EXPECT_EQ(GetAverageHeight(g.X(1.5f), g.Y(1.5f)), -1);
  EXPECT_EQ(GetAverageHeight(g.X(2.5f), g.Y(1.5f)), static_cast<int32_t>((2LL * 0x7FFFFFFF - 3) / 4));
  // The last column averages with itself.
  EXPECT_EQ(GetAverageHeight(g.X(3.2f), g.Y(1.5f)), 0x7FFFFFFF);
}

TEST(TerrainQueries, HeadingsBetweenPoints) {
  struct {
    Vec3 from, to;
    int32_t want;  // low 16 bits
  } cases[] = {
      {{1, 2, 0}, {1, 2, 5}, 0xC000},  // the same x and y
      {{0, 0, 0}, {0, -10, 0}, 0},
      {{0, 0, 0}, {-10, 0, 0}, 0x4000},
      {{0, 0, 0}, {0, 10, 0}, 0x8000},
      {{0, 0, 0}, {10, 0, 0}, 0xC000},
  };
  for (const auto& c : cases) EXPECT_EQ(GetHeadingTo(&c.from, &c.to) & 0xFFFF, c.want) << c.to.x << "," << c.to.y;
  Vec3 p{1, 2, 0};
  EXPECT_EQ(GetHeadingTo(&p, &p), -16384);
  // Between the axes the conversion through radians truncates its float error.
  Vec3 a{3, 3, 0}, b{2, 2, 0};
  EXPECT_NEAR(GetHeadingTo(&a, &b), 0x2000, 1);
}

// ----- lies -----

// Sub-cell (sx, sy) of cell (i, j) as a world point.
struct SubCell {
  const TestGrid& g;
  float x(int i, int sx) const { return g.X(static_cast<float>(i) + (sx + 0.5f) / 16.0f); }
  float y(int j, int sy) const { return g.Y(static_cast<float>(j) + (sy + 0.5f) / 16.0f); }
};

TEST(LieQueries, APlainCellAnswersItsOwnClassEverywhere) {
  TestGrid g(4, 4);
  g.C(1, 1).lie = (LIE_ROUGH << 4) | 0x0B;  // the shade is not part of the lie
  ASSERT_TRUE(g.Publish());
  SubCell s{g};
  for (int sy = 0; sy < 16; ++sy)
    for (int sx = 0; sx < 16; ++sx) {
      EXPECT_EQ(GetLieAt(s.x(1, sx), s.y(1, sy)), LIE_ROUGH << 4);
      EXPECT_EQ(GetCoarseLieAt(s.x(1, sx), s.y(1, sy)), LIE_ROUGH << 4);
    }
}

TEST(LieQueries, MasksRefineTheCell) {
  TestGrid g(4, 4);
  g.C(1, 1).lie = LIE_FAIRWAY << 4;
  g.C(2, 1).lie = LIE_FAIRWAY << 4;
  g.C(1, 2).lie = LIE_GREEN << 4;
  // FF FF 85: the third run is cut to 2 and sets the last two sub-cells.
  const uint32_t all = g.AddMask({0xFF, 0xFF, 0x85});
  // The first row of 16, then nothing: the rows of rising v.
  const uint32_t firstRow = g.AddMask({0x90, 0x7F, 0x7F, 0x02});
  // Sub-cells 0..7 out, 8..23 in (a 0 byte advances nothing), the rest out.
  const uint32_t middle = g.AddMask({0x08, 0x00, 0x90, 0x7F, 0x7F, 0x7F});
  g.C(1, 1).SetRecord(g.AddRecord(LIE_BUNKER, 0, g.AddPattern(all, 0)));
  g.C(2, 1).SetRecord(g.AddRecord(LIE_SAND, LIE_WATER, g.AddPattern(firstRow, middle)));
  g.C(1, 2).SetRecord(g.AddRecord(0, LIE_WATER, g.AddPattern(all, all), kFullOverlay));
  ASSERT_TRUE(g.Publish());
  SubCell s{g};
  for (int p = 0; p < 256; ++p) {
    const int sx = p % 16, sy = p / 16;
    EXPECT_EQ(GetLieAt(s.x(1, sx), s.y(1, sy)), LIE_BUNKER << 4) << p;
    EXPECT_EQ(GetCoarseLieAt(s.x(1, sx), s.y(1, sy)), LIE_FAIRWAY << 4) << p;
    const uint8_t want = p >= 8 && p < 24 ? LIE_WATER << 4 : p < 16 ? LIE_SAND << 4 : LIE_FAIRWAY << 4;
    EXPECT_EQ(GetLieAt(s.x(2, sx), s.y(1, sy)), want) << p;
    EXPECT_EQ(GetLieAt(s.x(1, sx), s.y(2, sy)), LIE_GREEN << 4) << "class A 0: an overlay only";
  }
}

// Lie maps that name what is not there end the refinement with the
// cell's own lie.
TEST(LieQueries, DamagedLieMapsAnswerTheCellsOwnLie) {
  TestGrid g(8, 4);
  const uint32_t all = g.AddMask({0xFF, 0xFF, 0x82});
  const uint16_t good = g.AddPattern(all, all);
  const uint16_t farMask1 = g.AddPattern(5000, all);
  const uint16_t farMask2 = g.AddPattern(all, 5000);
  for (int i = 0; i < 8; ++i) g.C(i, 1).lie = LIE_ROUGH << 4;
  g.C(1, 1).SetRecord(9);  // beyond .QMT
  g.C(2, 1).SetRecord(g.AddRecord(LIE_SAND, 0, 77));
  g.C(3, 1).SetRecord(g.AddRecord(LIE_SAND, 0, farMask1));
  g.C(4, 1).SetRecord(g.AddRecord(LIE_SAND, LIE_WATER, farMask2));  // mask 1 would set sand
  g.C(5, 1).SetRecord(g.AddRecord(LIE_SAND, 0, farMask2));  // no class B: mask 2 unread
  g.C(6, 1).SetRecord(g.AddRecord(LIE_SAND, 0, good));
  // The mask stream ends inside the last mask: the runs stop there.
  g.C(7, 1).SetRecord(g.AddRecord(LIE_BUNKER, 0, g.AddPattern(g.AddMask({0x20, 0x85}), 0)));
  ASSERT_TRUE(g.Publish());
  SubCell s{g};
  const uint8_t want[8] = {LIE_ROUGH << 4, LIE_ROUGH << 4, LIE_ROUGH << 4, LIE_ROUGH << 4,
                           LIE_ROUGH << 4, LIE_SAND << 4,  LIE_SAND << 4,  LIE_ROUGH << 4};
  for (int i = 1; i < 8; ++i) EXPECT_EQ(GetLieAt(s.x(i, 3), s.y(1, 0)), want[i]) << i;
  EXPECT_EQ(GetLieAt(s.x(7, 0), s.y(1, 2)), LIE_BUNKER << 4) << "sub-cell 32, in the last whole run";
  EXPECT_EQ(GetLieAt(s.x(7, 5), s.y(1, 2)), LIE_ROUGH << 4) << "sub-cell 37, past the stream's end";
}

// The refinement that walks a mask only as far as the asked sub-cell
// answers as the full fill of 256 bytes does.
TEST(LieQueries, TheShortWalkAnswersAsTheFullFill) {
  std::mt19937 rng(2901);
  std::vector<std::vector<uint8_t>> maskSet = {
      {0xFF, 0xFF, 0x85},
      {0x7F, 0x7F, 0x02},
      {0x00, 0x81, 0x00, 0x00, 0x05, 0xFF, 0x7F},
      {0x8F},  // ends after 15 sub-cells
  };
  for (int k = 0; k < 40; ++k) {
    std::vector<uint8_t> m;
    int done = 0;
    while (done < 256 + 40) {
      const uint8_t code = static_cast<uint8_t>(rng() & 0xFF);
      m.push_back(code);
      done += code & 0x7F;
    }
    maskSet.push_back(m);
  }
  TestGrid g(3, 3);
  g.C(1, 1).lie = (LIE_FAIRWAY << 4) | 5;
  std::vector<uint32_t> offsets;
  for (const auto& m : maskSet) offsets.push_back(g.AddMask(m));
  const size_t tail = g.masks.size();
  const uint8_t a = LIE_BUNKER, b = LIE_WATER;
  for (size_t m1 = 0; m1 < maskSet.size(); m1 += 3) {
    const size_t m2 = (m1 * 7 + 1) % maskSet.size();
    g.detail.clear();
    g.patterns.clear();
    g.C(1, 1).SetRecord(g.AddRecord(a, m1 % 2 ? b : 0, g.AddPattern(offsets[m1], offsets[m2])));
    ASSERT_TRUE(g.Publish());
    uint8_t full[256];
    std::memset(full, LIE_FAIRWAY << 4, sizeof full);
    ApplyLieMask(full, &g.masks[offsets[m1]], static_cast<uint32_t>(tail - offsets[m1]), a << 4);
    if (m1 % 2) ApplyLieMask(full, &g.masks[offsets[m2]], static_cast<uint32_t>(tail - offsets[m2]), b << 4);
    SubCell s{g};
    for (int p = 0; p < 256; ++p)
      ASSERT_EQ(GetLieAt(s.x(1, p % 16), s.y(1, p / 16)), full[p]) << "masks " << m1 << "," << m2 << " sub-cell " << p;
  }
}

TEST(LieQueries, ApplyLieMaskKeepsTheLowNibbleAndStopsAtItsBytes) {
  uint8_t buf[256];
  for (int k = 0; k < 256; ++k) buf[k] = static_cast<uint8_t>(k & 0x0F);
  const uint8_t mask[] = {0x82, 0x03, 0x84, 0xFF};
  ApplyLieMask(buf, mask, 3, 0x70);  // the last byte is not the mask's
  for (int k = 0; k < 256; ++k) {
    const bool set = k < 2 || (k >= 5 && k < 9);
    EXPECT_EQ(buf[k], set ? (0x70 | (k & 0x0F)) : (k & 0x0F)) << k;
  }
}

// ----- footprint walks -----

TEST(FootprintWalk, FollowsLinksToTheHomeCell) {
  TestGrid g(5, 5);
  auto at = [&](int i, int j) { return i + j * 5; };
  g.C(2, 2).object = 0x21;
  g.C(1, 1).object = 0x85;  // next row and column
  g.C(0, 0).object = 0x85;
  g.C(3, 3).object = 0x8A;
  g.C(2, 4).object = 0x82;
  g.C(2, 3).object = 0x82;
  g.C(4, 0).object = 0x89;
  g.C(3, 1).object = 0x89;
  ASSERT_TRUE(g.Publish());
  struct {
    int from, want;
  } cases[] = {
      {at(0, 0), at(2, 2)}, {at(3, 3), at(2, 2)}, {at(2, 4), at(2, 2)},
      {at(4, 0), at(2, 2)}, {at(2, 2), at(2, 2)}, {at(4, 4), at(4, 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(FindObjectCell(c.from), c.want) << c.from;
}

TEST(FootprintWalk, DamagedLinksEndTheWalk) {
  TestGrid g(4, 3);
  auto at = [&](int i, int j) { return i + j * 4; };
  g.C(1, 1).object = 0x84;  // two cells pointing at each other
  g.C(2, 1).object = 0x88;
  g.C(3, 0).object = 0x84;  // past the last column: no wrap into the next row
  g.C(0, 2).object = 0x81;  // past the last row
  g.C(0, 0).object = 0x83;  // no such link
  ASSERT_TRUE(g.Publish());
  const int loop = FindObjectCell(at(1, 1));
  EXPECT_TRUE(loop == at(1, 1) || loop == at(2, 1));
  EXPECT_EQ(FindObjectCell(at(3, 0)), at(3, 0));
  EXPECT_EQ(FindObjectCell(at(0, 2)), at(0, 2));
  EXPECT_EQ(FindObjectCell(at(0, 0)), at(0, 0));
  EXPECT_EQ(FindObjectCell(-1), -1);
  EXPECT_EQ(FindObjectCell(12), 12);
}

}  // namespace
