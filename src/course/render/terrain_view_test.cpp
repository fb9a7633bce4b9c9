#include "course/render/terrain_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "app/util/offscreen.h"
#include "app/util/rand_table.h"
#include "course/load/hole_description.h"
#include "course/render/render_scratch.h"
#include "course/render/flat_hole_testing.h"
#include "course/render/render_testing.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/terrain/terrain_testing.h"
#include "course/view/camera.h"
#include "lib/sys/byteorder.h"

namespace {

// ------------------------------------------------------------- octants

TEST(TerrainWalk, HeadingOctants) {
  const struct {
    int32_t heading;
    int octant;
  } cases[] = {{61440, 0}, {61439, 7}, {4096, 1}, {4095, 0}, {0, 0}, {65535, 0}, {32768, 4}, {16384, 2}, {20480, 3}};
  for (const auto& c : cases) EXPECT_EQ(HeadingOctant(c.heading), c.octant) << c.heading;
}

// The row number of cell (i, j) in each octant's walk order.
int32_t RowIndex(int octant, int32_t i, int32_t j, int32_t W, int32_t H) {
  switch (octant) {
    case 0: return j;
    case 1: return (W - 1 - i) + j;
    case 2: return W - 1 - i;
    case 3: return (W - 1 - i) + (H - 1 - j);
    case 4: return H - 1 - j;
    case 5: return i + (H - 1 - j);
    case 6: return i;
    default: return i + j;
  }
}

std::vector<std::pair<int32_t, int32_t>> WalkAll(int octant, int32_t W, int32_t H, int32_t step) {
  TerrainWalk w;
  SetUpWalk(&w, octant, W, H, step);
  std::vector<std::pair<int32_t, int32_t>> cells;
  while (!w.done && cells.size() < 10000) {
    cells.emplace_back(w.ci, w.cj);
    AdvanceCell(&w, W);
  }
  return cells;
}

TEST(TerrainWalk, EveryOctantWalksEveryCellOnceFarRowsFirst) {
  const int32_t W = 6, H = 5;  // cells 0..4 x 0..3
  for (int octant = 0; octant < 8; ++octant) {
    const auto cells = WalkAll(octant, W, H, 1);
    std::set<std::pair<int32_t, int32_t>> seen(cells.begin(), cells.end());
    EXPECT_EQ(cells.size(), 20u) << "octant " << octant;
    EXPECT_EQ(seen.size(), 20u) << "octant " << octant;
    for (size_t k = 1; k < cells.size(); ++k)
      EXPECT_LE(RowIndex(octant, cells[k - 1].first, cells[k - 1].second, W, H),
                RowIndex(octant, cells[k].first, cells[k].second, W, H))
          << "octant " << octant << " at " << k;
  }
  // Octant 1 begins with its far corner as a row of one cell, then the
  // diagonal from (3, 0).
  const auto o1 = WalkAll(1, W, H, 1);
  ASSERT_GE(o1.size(), 3u);
  EXPECT_EQ(o1[0], std::make_pair(4, 0));
  EXPECT_EQ(o1[1], std::make_pair(3, 0));
  EXPECT_EQ(o1[2], std::make_pair(4, 1));
  // Octant 0 runs rows of constant j from i = 0.
  const auto o0 = WalkAll(0, W, H, 1);
  EXPECT_EQ(o0[5], std::make_pair(0, 1));
}

TEST(TerrainWalk, CoarseStepsStopShortOfTheGridsEdge) {
  const auto cells = WalkAll(0, 100, 100, 8);
  int32_t maxI = 0, maxJ = 0;
  for (const auto& c : cells) {
    maxI = std::max(maxI, c.first);
    maxJ = std::max(maxJ, c.second);
    EXPECT_EQ(c.first % 8, 0);
    EXPECT_EQ(c.second % 8, 0);
  }
  EXPECT_EQ(maxJ, 80);
  EXPECT_EQ(maxI, (100 - 9) & ~7);
}

TEST(TerrainWalk, TheFinerLevelRewindsRows) {
  TerrainWalk w;
  SetUpWalk(&w, 0, 100, 100, 8);
  // Walk to the start of the row j = 40.
  while (!(w.cj == 40 && w.ci == 0)) AdvanceCell(&w, 100);
  StepToFinerLevel(&w, 100, 100);
  EXPECT_EQ(w.dj, 4);
  EXPECT_EQ(w.cj, 40 - 2 * 4);  // rewind 2 rows of the new step
  EXPECT_EQ(w.ei, (100 - 5) & ~3);
}

// --------------------------------------------------------- projection

TEST(TerrainProjection, AVertexAtTheEyeStaysInRangeAndOnItsRay) {
  // A vertex a hair in front of the eye: its scale overflows 16.16, and
  // its offset from the centre overflows int16.
  const struct {
    int32_t x, height;
  } cases[] = {{5 << 16, 0}, {-(5 << 16), 4 << 16}, {-(5 << 16), 0}, {1 << 16, -(3 << 16)}};
  for (const auto& c : cases) {
    const ScreenVertex v = ProjectVertex({c.x, c.height, 1}, 400, 300, 2 << 16, 2125 << 16);
    const double dx = v.x - 400, dy = 300 - v.y;
    const double wx = c.x, wy = c.height - (2 << 16);
    EXPECT_GE(std::max(std::abs(dx), std::abs(dy)), 29000.0) << c.x << "," << c.height;  // far off-screen
    EXPECT_NEAR(dx * wy - dy * wx, 0.0, 2.0 * std::max(std::abs(wx), std::abs(wy)));   // same direction
    EXPECT_GT(dx * wx + dy * wy, 0.0);
  }
  // At depth 0 or behind, the off-screen markers.
  const ScreenVertex behind = ProjectVertex({-3, 0, 0}, 400, 300, 0, 2125 << 16);
  EXPECT_EQ(behind.x, -1);
  EXPECT_EQ(behind.y, 601);
  // An ordinary vertex: 10 yards ahead, 1 right, 2 below the eye.
  const ScreenVertex v = ProjectVertex({1 << 16, 0, 10 << 16}, 400, 300, 2 << 16, 2125 << 16);
  EXPECT_EQ(v.x, 400 + 212);
  EXPECT_EQ(v.y, 300 + 425);
}

TEST(TerrainProjection, DepthCodesAndGuardBand) {
  EXPECT_EQ(DepthCode(0, 0x8000), 0);
  EXPECT_EQ(DepthCode(0x15e0000, 0x8000), 0xfffe);
  EXPECT_EQ(DepthCode(100 << 16, 0), ((100 << 16) / 700) & ~1);
  EXPECT_EQ(DepthCode(100 << 16, 0x8000), (((100 << 16) / 700) & ~1) | 0x8000);
  const Rect v{0, 0, 800, 600};
  EXPECT_FALSE(OutsideGuardBand(-400, -400, v));
  EXPECT_TRUE(OutsideGuardBand(-401, 0, v));
  EXPECT_FALSE(OutsideGuardBand(1200, 1000, v));
  EXPECT_TRUE(OutsideGuardBand(1201, 0, v));
}

// ----------------------------------------------------------- emitters

// A small published grid with detail records for the emitters.
class Emitters : public ::testing::Test {
 protected:
  static constexpr int32_t W = 16, H = 16;
  void SetUp() override {
    saved_ = gRasterInputs;
    savedWater_ = gWaterLie;
    gWaterLie = 0xFF;
    for (auto& c : g_.cells) c.lie = static_cast<uint8_t>(LIE_FAIRWAY << 4 | 5);
    g_.AddMask({0x81, 0x7f});  // offset 1
    g_.AddMask({0x82, 0x7e});  // offset 3
    for (int c = 0; c < kRasterClasses; ++c) gRasterInputs.classTextures[c] = tex_.data();
  }
  void TearDown() override {
    gRasterInputs = saved_;
    gWaterLie = savedWater_;
  }
  void Publish() { ASSERT_TRUE(g_.Publish(&info_)); }
  uint16_t Record(uint8_t a, uint8_t b, uint16_t pattern, uint32_t overlay) {
    return g_.AddRecord(a, b, pattern, overlay);
  }
  void Pattern(uint32_t m1, uint32_t m2) { g_.AddPattern(m1, m2); }
  CellEmitState State(int32_t ci, int32_t cj, int32_t step = 1, bool stripes = false) {
    CellEmitState s{};
    s.ci = ci;
    s.cj = cj;
    s.step = step;
    s.shift = step == 8 ? 3 : step == 4 ? 2 : step == 2 ? 1 : 0;
    s.cells = g_.cells.data();
    s.rowWidth = W >> s.shift;
    s.detail = g_.detail.data();
    s.detailBytes = static_cast<uint32_t>(g_.detail.size());
    s.stripes = stripes;
    s.waterMarking = true;
    s.depthBias = 0x8000;
    return s;
  }
  // A record buffer whose four screen points are set.
  uint8_t* Quad(int16_t x0 = 10, int16_t y0 = 10, int16_t size = 8) {
    std::memset(buf_, 0xAB, sizeof buf_);
    auto* r = reinterpret_cast<TerrainQuadRecord*>(buf_);
    r->p[0] = {x0, y0};
    r->p[1] = {static_cast<int16_t>(x0 + size), y0};
    r->p[2] = {x0, static_cast<int16_t>(y0 + size)};
    r->p[3] = {static_cast<int16_t>(x0 + size), static_cast<int16_t>(y0 + size)};
    return buf_;
  }
  const TerrainQuadRecord* Q() const { return reinterpret_cast<const TerrainQuadRecord*>(buf_); }
  const PatternQuadRecord* P() const { return reinterpret_cast<const PatternQuadRecord*>(buf_); }

  RasterInputs saved_{};
  uint8_t savedWater_ = 0xFF;
  HoleInfo info_{};
  TestGrid g_{W, H};
  std::vector<uint8_t> tex_ = std::vector<uint8_t>(16 + 64 * 64, 1);
  alignas(8) uint8_t buf_[256];
};

TEST_F(Emitters, MowingStripes) {
  Publish();
  const struct {
    int32_t ci, step;
    uint32_t cls;
  } cases[] = {{4, 1, 16}, {6, 1, 1}, {0, 1, 16}, {2, 1, 1}, {4, 4, 17}, {8, 4, 17}, {8, 8, 18}};
  for (const auto& c : cases) {
    CellEmitState s = State(c.ci, 0, c.step, true);
    EmitCellColour(s, Quad());
    EXPECT_EQ(Q()->textureClass, c.cls) << c.ci << " step " << c.step;
  }
  // Without the hole's stripe flag the fairway stays itself.
  EmitCellColour(State(4, 0, 1, false), Quad());
  EXPECT_EQ(Q()->textureClass, 1u);
}

TEST_F(Emitters, EqualShadesGiveTheFlatHandler) {
  Publish();
  EXPECT_EQ(EmitCellColour(State(3, 3), Quad()), 32u);
  EXPECT_EQ(Q()->routine, static_cast<uint32_t>(Routine::DrawNoiseQuad));
  EXPECT_EQ(Q()->shade[0], 5);
  EXPECT_EQ(Q()->shade[1], 0xAB);  // left unwritten
  g_.cells[4 + 3 * W].lie = static_cast<uint8_t>(LIE_FAIRWAY << 4 | 9);  // corner 1's neighbour
  EmitCellColour(State(3, 3), Quad());
  EXPECT_EQ(Q()->routine, static_cast<uint32_t>(Routine::DrawShadedNoiseQuad));
  EXPECT_EQ(Q()->shade[1], 9);
  // Near, a class with a detail word is texture-mapped.
  gRasterInputs.classDetail[1] = 1;
  CellEmitState s = State(3, 3);
  s.nearFill = true;
  EmitCellColour(s, Quad());
  EXPECT_EQ(Q()->routine, static_cast<uint32_t>(Routine::DrawShadedTexturedQuadDithered));
}

// A grid 41 wide walks its coarsest level to column 32, whose +i neighbour
// would be column 5 of a level only 5 cells across: on the last row that is
// one past the level's array. The edge cell's own shade stands in for it.
TEST_F(Emitters, TheWalksLastCornerReadsNoCellPastItsLevel) {
  constexpr int32_t kW = 41, kH = 41, kStep = 8;
  TerrainWalk w;
  SetUpWalk(&w, 0, kW, kH, kStep);
  const int32_t columns = kW / kStep, rows = kH / kStep;
  ASSERT_EQ((w.maxI >> 3) + 1, columns);  // the fault's precondition
  std::vector<TerrainCell> level(static_cast<size_t>(columns * rows + columns), TerrainCell{});
  for (size_t k = 0; k < level.size(); ++k)
    level[k].lie = static_cast<uint8_t>(LIE_FAIRWAY << 4 | (k < size_t(columns * rows) ? 5 : 12));
  Publish();
  CellEmitState s = State(w.maxI, w.maxJ, kStep);
  s.cells = level.data();
  s.rowWidth = columns;
  s.rowCount = rows;
  for (int32_t j : {0, w.maxJ}) {
    s.cj = j;
    EXPECT_EQ(EmitCellColour(s, Quad()), 32u);
    EXPECT_EQ(Q()->routine, static_cast<uint32_t>(Routine::DrawNoiseQuad)) << "row " << j;
    EXPECT_EQ(Q()->shade[0], 5);
  }
}

TEST_F(Emitters, SplitTest) {
  Publish();
  EXPECT_TRUE(CellSplitTest(2, 2, 1));  // flat: never turned
  g_.heights[3 + 2 * W] = 1 << 16;        // corner 1 above corners 0 and 3
  EXPECT_FALSE(CellSplitTest(2, 2, 1));
  g_.heights[3 + 2 * W] = 0;
  g_.heights[2 + 3 * W] = -(1 << 16);  // corner 2 below both
  EXPECT_FALSE(CellSplitTest(2, 2, 1));
  g_.heights[3 + 3 * W] = -(1 << 16);  // a plane tilted along j: kept
  g_.heights[2 + 3 * W] = -(1 << 16);
  EXPECT_TRUE(CellSplitTest(2, 2, 1));
}

TEST_F(Emitters, OverlaysAddAShadowFlagOrADecal) {
  const uint16_t shadow = Record(0, 0, 0, 0xffffffffu);
  const uint16_t decal = Record(0, 0, 0, 3);
  const uint16_t badDecal = Record(0, 0, 0, 999);
  g_.cells[5 + 5 * W].SetRecord(shadow);
  g_.cells[6 + 5 * W].SetRecord(decal);
  g_.cells[7 + 5 * W].SetRecord(badDecal);
  Publish();
  EXPECT_EQ(EmitCellColour(State(5, 5), Quad()), 32u);
  EXPECT_EQ(Q()->overlay, kOverlayShadow);
  EXPECT_EQ(EmitCellColour(State(6, 5), Quad(10, 10, 20)), 32u + 24u);
  EXPECT_EQ(Q()->overlay, kOverlayDecal);
  const auto* d = reinterpret_cast<const DecalOverlayRecord*>(buf_ + 32);
  EXPECT_EQ(d->mask, 3u);
  EXPECT_EQ(d->kind, 2);  // taller than 16 pixels
  EXPECT_EQ(d->p[3].x, 30);
  // A mask offset outside the hole's masks draws the cell plain.
  EXPECT_EQ(EmitCellColour(State(7, 5), Quad()), 32u);
  EXPECT_EQ(Q()->overlay, kOverlayNone);
}

TEST_F(Emitters, BadReferencesDrawTheCellPlain) {
  Pattern(1, 3);
  const uint16_t wildClass = Record(19, 0, 0, 0);
  const uint16_t wildPattern = Record(3, 0, 7, 0);
  g_.cells[2 + 2 * W].SetRecord(wildClass);
  g_.cells[3 + 2 * W].SetRecord(wildPattern);
  g_.cells[4 + 2 * W].SetRecord(500);  // past the detail map
  Publish();
  for (int32_t ci : {2, 3, 4}) {
    EXPECT_EQ(EmitCellColour(State(ci, 2), Quad()), 32u) << ci;
    EXPECT_EQ(Q()->textureClass, 1u);
  }
  // A class without a texture is drawn as a textured one, never skipped.
  gRasterInputs.classTextures[LIE_FAIRWAY] = nullptr;
  gRasterInputs.classTextures[16] = nullptr;
  EmitCellColour(State(6, 6, 1, true), Quad());
  EXPECT_NE(gRasterInputs.classTextures[Q()->textureClass], nullptr);
}

TEST_F(Emitters, PatternsAndWaterEdges) {
  Pattern(1, 3);
  const uint16_t waterLand = Record(LIE_ROUGH, 0, 0, 0);
  const uint16_t waterWater = Record(LIE_WATER, 0, 0, 0);
  g_.cells[4 + 4 * W].SetRecord(waterLand);
  g_.cells[4 + 4 * W].lie = static_cast<uint8_t>(LIE_WATER << 4 | 5);
  g_.cells[9 + 9 * W].SetRecord(waterWater);
  g_.cells[9 + 9 * W].lie = static_cast<uint8_t>(LIE_WATER << 4 | 5);
  Publish();
  CellEmitState s = State(4, 4);
  EXPECT_EQ(EmitCellColour(s, Quad()), 56u);
  EXPECT_EQ(P()->routine, static_cast<uint32_t>(Routine::DrawPatternQuad));
  EXPECT_EQ(P()->classes[0], LIE_WATER);
  EXPECT_EQ(P()->classes[1], LIE_ROUGH);
  EXPECT_EQ(P()->mask1, 1u);
  EXPECT_EQ(P()->mask2, 0u);
  EXPECT_EQ(P()->textures[2], kNoClass);
  EXPECT_EQ(P()->kind, 0);
  alignas(8) uint8_t depth[64];
  EXPECT_EQ(EmitCellDepth(s, buf_, 50 << 16, depth), 36u);
  const auto* m = reinterpret_cast<const DepthMaskQuadRecord*>(depth);
  EXPECT_EQ(m->routine, static_cast<uint32_t>(Routine::DrawDepthMaskQuad));
  const uint16_t c = DepthCode(50 << 16, 0x8000);
  EXPECT_EQ(m->depthA, c | 1);
  EXPECT_EQ(m->depthB, c);
  EXPECT_EQ(m->mask1, 1u);
  // In an inset (no water marking) the same cell writes a plain depth quad.
  s.waterMarking = false;
  EXPECT_EQ(EmitCellDepth(s, buf_, 50 << 16, depth), 24u);
  EXPECT_EQ(reinterpret_cast<const DepthQuadRecord*>(depth)->depth, c);
  // A pattern with water on both sides is no edge: the whole quad is marked.
  s = State(9, 9);
  EXPECT_EQ(EmitCellColour(s, Quad()), 56u);
  EXPECT_EQ(EmitCellDepth(s, buf_, 50 << 16, depth), 24u);
  EXPECT_EQ(reinterpret_cast<const DepthQuadRecord*>(depth)->depth, c | 1);
  // A plain water cell carries the mark in its code.
  g_.cells[8 + 8 * W].lie = static_cast<uint8_t>(LIE_WATER << 4 | 5);
  s = State(8, 8);
  EmitCellColour(s, Quad());
  EmitCellDepth(s, buf_, 50 << 16, depth);
  EXPECT_EQ(reinterpret_cast<const DepthQuadRecord*>(depth)->depth, c | 1);
}

// ------------------------------------------------------- whole frames

// A flat hole of fairway with every level of detail, seen from its middle.

using rendertest::FlatHole;

TEST_F(FlatHole, GroundBelowTheHorizonOnlyAndDepthFallsTowardTheBottom) {
  Draw();
  EXPECT_GT(gTerrainFrameStats.cells, 0);
  const int32_t horizon = camera_.screenCentreY;
  for (int y = 0; y < horizon - 1; ++y)
    for (int x = 0; x < VW; ++x) ASSERT_EQ(Px(colour_, x, y), 0x1234) << x << "," << y;
  // The far edge, 149 yards ahead, lies 9 rows below the horizon.
  for (int y = horizon + 10; y < VH; ++y) EXPECT_NE(Px(colour_, VW / 2, y), 0x1234) << y;
  // Depth codes: farther up the view, never nearer.
  for (int x : {5, VW / 2, VW - 5}) {
    for (int y = horizon + 3; y + 1 < VH; ++y) {
      const uint16_t a = Px(depth_, x, y) & 0x7ffe, b = Px(depth_, x, y + 1) & 0x7ffe;
      ASSERT_GE(a, b) << x << "," << y;
    }
  }
  EXPECT_EQ(Px(depth_, VW / 2, VH - 1) & 0x8000, 0x8000);
}

TEST_F(FlatHole, FramesRepeatBitForBitAndRestoreTheRandomIndex) {
  gRandIndex = 200;
  Draw();
  EXPECT_EQ(gRandIndex, 200);
  const auto c1 = Pixels(colour_), d1 = Pixels(depth_);
  gRandIndex = 3;
  Draw();
  EXPECT_EQ(gRandIndex, 3);
  EXPECT_EQ(Pixels(colour_), c1);
  EXPECT_EQ(Pixels(depth_), d1);
  // Lists that flush every row draw the same picture.
  SetRenderListLimits(64, 64);
  Draw();
  EXPECT_GT(gTerrainFrameStats.flushes, 10);
  EXPECT_EQ(Pixels(colour_), c1);
  EXPECT_EQ(Pixels(depth_), d1);
}

TEST_F(FlatHole, LevelsOfDetailSwitchAsTheRowsComeNearer) {
  // The normal focal over 200 pixels puts the bands at about 22, 44 and 88
  // yards; the far edge of the grid is 128 yards ahead.
  Draw();
  EXPECT_EQ(gTerrainFrameStats.firstStep, 8);
  EXPECT_EQ(gTerrainFrameStats.stepsDrawn, 8u | 4u | 2u | 1u);
  // Close to the far edge the walk begins at full detail.
  camera_.focus = {0.0f, -127.0f, 0.0f};
  Camera::SetHeadingAndUpdate(&camera_, 0);
  Draw();
  EXPECT_EQ(gTerrainFrameStats.firstStep, 1);
}

TEST_F(FlatHole, ACameraThatSeesNoGridDrawsNothing) {
  camera_.focus = {0.0f, -400.0f, 0.0f};  // beyond the far edge, looking away
  Camera::SetHeadingAndUpdate(&camera_, 0);
  gRandIndex = 9;
  Draw();
  EXPECT_EQ(gRandIndex, 9);
  EXPECT_EQ(gTerrainFrameStats.cells, 0);
  for (uint16_t p : Pixels(colour_)) ASSERT_EQ(p, 0x1234);
  for (uint16_t p : Pixels(depth_)) ASSERT_EQ(p, kClearDepthMain);
}

// Horizon pieces of no picture over ground of water, seen by a camera that
// sees no grid (no terrain covers the ground band): only the main view,
// which marks water in its depth codes, takes the water bit from them.
TEST_F(FlatHole, TheHorizonsWaterIsMarkedInTheDepthOfTheMainViewOnly) {
  camera_.focus = {0.0f, -400.0f, 0.0f};
  Camera::SetHeadingAndUpdate(&camera_, 0);
  const HorizonTotals savedTotals = gHorizon;
  HorizonGround savedGround[kHorizonPieces];
  Brush savedPieces[kHorizonPieces];
  std::copy(gHorizonGround, gHorizonGround + kHorizonPieces, savedGround);
  std::copy(gHorizonPieces, gHorizonPieces + kHorizonPieces, savedPieces);
  for (int k = 0; k < kHorizonPieces; ++k) {
    gHorizonPieces[k] = Brush{};
    gHorizonPieces[k].width = 100;
    gHorizonPieces[k].height = 50;
    gHorizon.before[k] = 100 * k;
    gHorizon.through[k] = 100 * (k + 1);
    gHorizonGround[k] = {LIE_WATER, 3};
  }
  gHorizon.total = 100 * kHorizonPieces;
  gHorizon.height = 50;
  const struct {
    int32_t horizonMode;
    uint8_t inset, depthMode;
    bool marked;
  } cases[] = {
      {0, 0, 2, true}, {0, 1, 0, false},  // placed from the camera, before the lists run
      {1, 0, 2, true}, {1, 1, 0, false},  // once the walk is over
  };
  const Rect r{0, 0, VW, VH};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "horizon mode " << c.horizonMode << ", depth mode " << int(c.depthMode));
    gHorizonMode = c.horizonMode;
    RenderTerrainView(&camera_, &buffer_, &buffer_, &r, 0, c.inset, 0, c.depthMode);
    int water = 0;
    for (uint16_t p : Pixels(depth_)) water += p & 1;
    if (c.marked) EXPECT_GT(water, 0);
    else EXPECT_EQ(water, 0);
  }
  gHorizon = savedTotals;
  std::copy(savedGround, savedGround + kHorizonPieces, gHorizonGround);
  std::copy(savedPieces, savedPieces + kHorizonPieces, gHorizonPieces);
}

// ------------------------------------------------------------ scratch

struct CountingAllocator {
  static inline int calls = 0, failAt = -1;
  static inline std::set<void*> live;
  static void* Alloc(uint32_t bytes) {
    if (calls++ == failAt) return nullptr;
    void* p = ::operator new(bytes);
    live.insert(p);
    return p;
  }
  static void Free(void* p) {
    live.erase(p);
    ::operator delete(p);
  }
};

TEST(RenderScratch, APartWayFailureKeepsNothing) {
  ASSERT_EQ(InitHoleGrid(300, 200), ERR_NONE);
  const ScratchAllocator a = {CountingAllocator::Alloc, CountingAllocator::Free};
  SetScratchAllocator(&a);
  for (int failAt = 0; failAt < 7; ++failAt) {
    CountingAllocator::calls = 0;
    CountingAllocator::failAt = failAt;
    EXPECT_EQ(AllocRenderScratch(), ERR_MEMORY_FULL) << failAt;
    EXPECT_TRUE(CountingAllocator::live.empty()) << failAt;
    EXPECT_EQ(gRenderScratch.colourList, nullptr);
  }
  CountingAllocator::failAt = -1;
  ASSERT_EQ(AllocRenderScratch(), ERR_NONE);
  EXPECT_EQ(CountingAllocator::live.size(), 7u);
  // The headroom after each limit holds the longest row's records.
  EXPECT_GE(gRenderScratch.colourBytes - gRenderScratch.colourLimit, 301u * kCellColourBytes);
  EXPECT_GE(gRenderScratch.depthBytes - gRenderScratch.depthLimit, 301u * kCellDepthBytes);
  EXPECT_EQ(gRenderScratch.rowFlagCount, 500u);
  FreeRenderScratch();
  EXPECT_TRUE(CountingAllocator::live.empty());
  SetScratchAllocator(nullptr);
  ReleaseHoleGrid();
}

TEST(RenderScratch, AWideHoleGetsHeadroomForItsLongestRow) {
  ASSERT_EQ(InitHoleGrid(4000, 64), ERR_NONE);
  ASSERT_EQ(AllocRenderScratch(), ERR_NONE);
  EXPECT_GE(gRenderScratch.colourBytes - gRenderScratch.colourLimit, 4000u * kCellColourBytes);
  EXPECT_GE(gRenderScratch.depthBytes - gRenderScratch.depthLimit, 4000u * kCellDepthBytes);
  FreeRenderScratch();
  ReleaseHoleGrid();
}

}  // namespace
