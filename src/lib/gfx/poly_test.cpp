#include "lib/gfx/poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "lib/gfx/colour.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/sys/fatal.h"
#include "lib/sys/shape_types.h"

using namespace gfxtest;

namespace {

// 8 x 8 8-bit texture whose texel (x, y) is y * 8 + x + 1.
TestShape numbered() {
  std::vector<uint8_t> rows;
  for (int i = 0; i < 64; ++i) rows.push_back(static_cast<uint8_t>(i + 1));
  return makeshape(SHAPE_8BIT, 8, 8, rows);
}

// The columns of row y that differ from the fill value.
std::vector<int> drawncolumns(const Window* w, int y, uint32_t fill) {
  std::vector<int> cols;
  for (int x = 0; x < w->width; ++x)
    if (pixelof(w, x, y) != fill) cols.push_back(x);
  return cols;
}

std::vector<int> range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

class PolyTest : public GfxTest {};

TEST_F(PolyTest, SquareFillsColumnsZeroToNineOfRowsZeroToNine) {
  TestShape t = makeshape(SHAPE_8BIT, 1, 1, {5});
  const PolyPoint xy[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const PolyPoint uv[4] = {};
  for (int bpp : {8, 16}) {
    Window* w = select(14, 14, bpp, 0);
    ASSERT_EQ(drawpoly(t.data(), 4, uv, xy, 0, 0), 1);
    for (int y = 0; y < 14; ++y) EXPECT_EQ(drawncolumns(w, y, 0), y < 10 ? range(0, 9) : std::vector<int>{}) << y;
  }
}

TEST_F(PolyTest, WholeTextureOnItsOwnSizeCopiesEveryTexel) {
  TestShape t = numbered();
  const PolyPoint xy[4] = {{3, 2}, {11, 2}, {11, 10}, {3, 10}};
  const PolyPoint uv[4] = {{0, 0}, {8 << 16, 0}, {8 << 16, 8 << 16}, {0, 8 << 16}};
  Window* w = select(16, 16, 8, 0);
  // Either winding draws the same.
  ASSERT_EQ(drawpoly(t.data(), 4, uv, xy, 0, 0), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(pixelof(w, 3 + x, 2 + y), static_cast<uint32_t>(y * 8 + x + 1));
  const std::vector<uint32_t> first = pixelsof(w);
  PolyPoint rxy[4], ruv[4];
  for (int i = 0; i < 4; ++i) rxy[i] = xy[3 - i], ruv[i] = uv[3 - i];
  Window* r = select(16, 16, 8, 0);
  ASSERT_EQ(drawpoly(t.data(), 4, ruv, rxy, 0, 0), 1);
  EXPECT_EQ(pixelsof(r), first);
}

TEST_F(PolyTest, OneRowDrawsFromTheLeftmostUpToTheRightmost) {
  TestShape t = makeshape(SHAPE_8BIT, 1, 1, {5});
  const PolyPoint xy[3] = {{6, 4}, {2, 4}, {9, 4}};
  const PolyPoint uv[3] = {};
  Window* w = select(12, 8, 8, 0);
  EXPECT_EQ(drawpoly(t.data(), 3, uv, xy, 0, 0), 1);
  EXPECT_EQ(drawncolumns(w, 4, 0), range(2, 8));
  EXPECT_EQ(drawncolumns(w, 3, 0), std::vector<int>{});
}

TEST_F(PolyTest, ClippingCutsAtEachSideAndAddsItsCrossings) {
  Window* w = select(20, 20, 8, 0);
  setclip(0, 0, 10, 10);
  // A square larger than the clip becomes the clip rectangle itself.
  const PolyPoint big[4] = {{-10, -10}, {20, -10}, {20, 20}, {-10, 20}};
  const PolyPoint uv4[4] = {};
  PolyPoint oxy[POLY_CLIP_POINTS], ouv[POLY_CLIP_POINTS];
  int n = clippolygon(4, big, uv4, oxy, ouv);
  ASSERT_EQ(n, 4);
  std::set<std::pair<int, int>> got;
  for (int i = 0; i < n; ++i) got.insert({oxy[i].x, oxy[i].y});
  EXPECT_EQ(got, (std::set<std::pair<int, int>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));

  // A diamond over all four sides: each corner is cut off, n + 4 points.
  const PolyPoint diamond[4] = {{5, -3}, {13, 5}, {5, 13}, {-3, 5}};
  const PolyPoint duv[4] = {{0, 0}, {8 << 16, 0}, {8 << 16, 8 << 16}, {0, 8 << 16}};
  n = clippolygon(4, diamond, duv, oxy, ouv);
  ASSERT_EQ(n, 8);
  got.clear();
  for (int i = 0; i < n; ++i) got.insert({oxy[i].x, oxy[i].y});
  EXPECT_EQ(got, (std::set<std::pair<int, int>>{{2, 0}, {8, 0}, {10, 2}, {10, 8}, {8, 10}, {2, 10}, {0, 8}, {0, 2}}));
  // Texture coordinates follow: (8, 0) is 3/8 of the way from (5,-3) to
  // (13,5); the 16.16 fractions of two cuts leave it a few units short.
  for (int i = 0; i < n; ++i) {
    if (oxy[i].x == 8 && oxy[i].y == 0) {
      EXPECT_NEAR(ouv[i].x, 3 << 16, 4);
    }
  }

  // Points on the left and top values are inside, on the right and bottom
  // values outside; the crossing there is the point itself.
  const PolyPoint edge[3] = {{0, 0}, {10, 0}, {0, 10}};
  EXPECT_EQ(clippolygon(3, edge, uv4, oxy, ouv), 3);

  TestShape t = makeshape(SHAPE_8BIT, 1, 1, {5});
  ASSERT_EQ(drawpoly(t.data(), 4, duv, diamond, 0, 0), 1);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      if (x >= 10 || y >= 10) {
        ASSERT_EQ(pixelof(w, x, y), 0u) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(pixelof(w, 5, 5), 5u);
}

TEST_F(PolyTest, BadArgumentsAndOutlinesAreRefused) {
  TestShape t = makeshape(SHAPE_8BIT, 1, 1, {5});
  Window* w = select(12, 12, 8, 0);
  const PolyPoint uv[64] = {};
  const PolyPoint tri[3] = {{0, 0}, {5, 0}, {0, 5}};
  EXPECT_EQ(drawpoly(t.data(), 2, uv, tri, 0, 0), 0);
  EXPECT_EQ(drawpoly(t.data(), 3, uv, tri, 0, 8), 0);
  const PolyPoint away[3] = {{20, 0}, {30, 0}, {20, 5}};
  EXPECT_EQ(drawpoly(t.data(), 3, uv, away, 0, 0), 0);
  // A bow tie: the second chain meets an edge that began above the row.
  const PolyPoint bow[4] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
  EXPECT_EQ(drawpoly(t.data(), 4, uv, bow, 0, 0), -1);
  // Too many points for the vertex buffers.
  PolyPoint many[61];
  for (int i = 0; i < 61; ++i) many[i] = {i % 10, i / 10};
  EXPECT_EQ(drawpoly(t.data(), 61, uv, many, 0, 0), 0);
  // A zigzag across the clip side would need more points than the clip
  // buffers hold: refused, nothing written past them.
  PolyPoint zig[60];
  for (int i = 0; i < 60; ++i) zig[i] = {i % 2 ? -5 : 5, i};
  EXPECT_EQ(drawpoly(t.data(), 60, uv, zig, 0, 0), -1);
  (void)w;
}

TEST_F(PolyTest, PixelModesOnPaletteWindows) {
  // Texels: 255 transparent, 254 shadow, 7 and 9 plain.
  TestShape t = makeshape(SHAPE_8BIT, 4, 1, {255, 254, 7, 9});
  const PolyPoint xy[4] = {{0, 0}, {4, 0}, {4, 1}, {0, 1}};
  const PolyPoint uv[4] = {{0, 0}, {4 << 16, 0}, {4 << 16, 1 << 16}, {0, 1 << 16}};
  linpoly();
  for (int i = 0; i < 256; ++i) colourremap[i] = static_cast<uint8_t>(i);
  colourremap[7] = 70;
  colourremap[9] = 255;
  shadowtable[3] = 33;
  std::vector<uint8_t> rowdata(256 * 256);
  std::vector<const uint8_t*> rows(256);
  for (int i = 0; i < 256; ++i) {
    rows[i] = &rowdata[256 * i];
    for (int d = 0; d < 256; ++d) rowdata[256 * i + d] = static_cast<uint8_t>(i ^ d);
  }
  struct Case {
    int mode;
    std::vector<uint32_t> want;
  } cases[] = {
      {0, {255, 254, 7, 9}}, {1, {3, 254, 7, 9}}, {2, {3, 33, 7, 9}}, {4, {255, 254, 70, 255}},
      {5, {3, 254, 70, 3}},  {6, {3, 33, 70, 3}},  {7, {3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    translucencytable = c.mode == 7 ? rows.data() : nullptr;
    Window* w = select(4, 1, 8, 3);
    ASSERT_EQ(drawpoly(t.data(), 4, uv, xy, 0, c.mode), 1);
    std::vector<uint32_t> want = c.want;
    if (c.mode == 7)
      for (int i = 0; i < 4; ++i) want[i] = t.bytes[16 + i] ^ 3u;
    EXPECT_EQ(pixelsof(w), want) << "mode " << c.mode;
  }
  translucencytable = nullptr;
}

// Copy and remap copy every texel on a 16-bit window; every other mode
// there leaves texels of 0 out.
TEST_F(PolyTest, SixteenBitModesCopyOrSkipZeroTexels) {
  TestShape t = makeshape(SHAPE_16BIT, 3, 1, px16({0, 0x1234, 0xFFFF}));
  const PolyPoint xy[4] = {{0, 0}, {3, 0}, {3, 1}, {0, 1}};
  const PolyPoint uv[4] = {{0, 0}, {3 << 16, 0}, {3 << 16, 1 << 16}, {0, 1 << 16}};
  for (int mode = 0; mode < 8; ++mode) {
    Window* w = select(3, 1, 16, 0x0F0F);
    ASSERT_EQ(drawpoly(t.data(), 4, uv, xy, 0, mode), 1);
    const bool copies = mode == 0 || mode == 4;
    EXPECT_EQ(pixelsof(w), (std::vector<uint32_t>{copies ? 0u : 0x0F0Fu, 0x1234, 0xFFFF})) << mode;
  }
}

TEST_F(PolyTest, TextureCoordinatesOffTheShapeStayOnIt) {
  TestShape t = numbered();
  const PolyPoint xy[4] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  const PolyPoint uv[4] = {{-100 << 16, -50 << 16}, {900 << 16, 0}, {900 << 16, 900 << 16}, {0, 900 << 16}};
  Window* w = select(8, 8, 8, 0);
  ASSERT_EQ(drawpoly(t.data(), 4, uv, xy, 0, 0), 1);
  for (uint32_t p : pixelsof(w)) {
    EXPECT_GE(p, 1u);
    EXPECT_LE(p, 64u);
  }
}

TEST_F(PolyTest, SpansAndEdgesLongerThanTheReciprocalTable) {
  // 1,400 columns and 1,100 rows: past the 1,024 reciprocals, still exact.
  TestShape t = numbered();
  const PolyPoint xy[4] = {{0, 0}, {1400, 0}, {1400, 1100}, {0, 1100}};
  const PolyPoint uv[4] = {{0, 0}, {8 << 16, 0}, {8 << 16, 8 << 16}, {0, 8 << 16}};
  Window* w = select(1402, 1102, 8, 0);
  ASSERT_EQ(drawpoly(t.data(), 4, uv, xy, 0, 0), 1);
  EXPECT_EQ(drawncolumns(w, 0, 0), range(0, 1399));
  EXPECT_EQ(drawncolumns(w, 1099, 0), range(0, 1399));
  EXPECT_EQ(drawncolumns(w, 1100, 0), std::vector<int>{});
  EXPECT_EQ(pixelof(w, 1399, 1099), 64u);  // the last texel
  EXPECT_EQ(pixelof(w, 0, 0), 1u);
}

using PolyDeath = PolyTest;

TEST_F(PolyDeath, TextureTallerThanTheRowTableIsRefused) {
  TestShape t = makeshape(SHAPE_8BIT, 3, 5000, std::vector<uint8_t>(3 * 5000, 5));
  const PolyPoint xy[3] = {{0, 0}, {4, 0}, {0, 4}};
  const PolyPoint uv[3] = {};
  Window* w = make(8, 8, 8);
  EXPECT_EXIT(
      {
        setwindow(w);
        drawpoly(t.data(), 3, uv, xy, 0, 0);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "polyrowtable - TEXTURE TOO TALL");
}

}  // namespace
