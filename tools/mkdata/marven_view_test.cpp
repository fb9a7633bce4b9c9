// The terrain view of built Marven Bay holes: what it shows where, checked
// against the hole's own ground by casting rays back through the depth
// window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/util/memory_testing.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "course/anim/flag_sprites.h"
#include "course/load/hole_loader.h"
#include "course/load/hole_objects.h"
#include "course/render/raster_context.h"
#include "course/render/water.h"
#include "course/render/terrain_frame.h"
#include "course/render/terrain_view.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "course/view/camera_testing.h"
#include "lib/gfx/colour.h"
#include "tools/viewshot/view_shots.h"
#include "tests/support/paths.h"

namespace {

constexpr int32_t kW = 320, kH = 240;

class MarvenView : public ::testing::Test {
 protected:
  // The suite's views share one pair of windows, in one memory system.
  static void SetUpTestSuite() {
    memory_ = new memtest::GameMemory;
    targets_ = new viewshots::Targets(kW, kH);
  }
  static void TearDownTestSuite() {
    delete targets_;
    targets_ = nullptr;
    viewshots::UnloadBuiltHole();
    delete memory_;
    memory_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(targets_->ok());
    ASSERT_TRUE(viewshots::LoadBuiltHole(&game_, fmtest::DataDir(), 9)) << "the data set is built by the data target";
  }
  void TearDown() override { gGame = nullptr; }
  // The world point seen at pixel (x, y), from its depth code.
  Vec3 Seen(const Camera& c, int32_t x, int32_t y) {
    const Window* z = targets_->buffer.zbuffer;
    const Vec3 k = Camera::PixelToCamera(&c, x, y, reinterpret_cast<const uint16_t*>(GetBitmapBits(z)), z->pitch);
    return Camera::CameraToWorld(&c, Camera::Unperspective(&c, k));
  }
  static memtest::GameMemory* memory_;
  static viewshots::Targets* targets_;
  cameratest::KeptCameras cameras_;
  Game game_;
};
memtest::GameMemory* MarvenView::memory_ = nullptr;
viewshots::Targets* MarvenView::targets_ = nullptr;

TEST_F(MarvenView, TheGreenLiesUnderThePin) {
  Camera c;
  viewshots::PlaceCamera(&c, viewshots::Spot::green, kW, kH);
  targets_->Draw(&c);
  Vec3 pin{};
  game_.GetPinPosition(&pin);
  int32_t px = 0, py = 0;
  Camera::ProjectToScreen(&c, pin, &px, &py);
  ASSERT_GE(px, 0);
  ASSERT_LT(px, kW);
  ASSERT_GE(py, 0);
  ASSERT_LT(py, kH);
  const Vec3 seen = Seen(c, px, py + 2);
  EXPECT_EQ(GetLieAt(seen.x, seen.y) >> 4, LIE_GREEN) << seen.x << "," << seen.y;
  EXPECT_LT(HorizontalLength(Vec3{seen.x - pin.x, seen.y - pin.y, 0.0f}), 3.0f);
  // The ground in front of the camera is the green too.
  const Vec3 near = Seen(c, kW / 2, kH - 5);
  EXPECT_EQ(GetLieAt(near.x, near.y) >> 4, LIE_GREEN);
}

// Along every sampled ray the ground stays below the ray until the point
// the depth window says was seen: nothing drawn lies behind a hill that
// should hide it.
TEST_F(MarvenView, NoGroundShowsThroughAHill) {
  Camera c;
  viewshots::PlaceCamera(&c, viewshots::Spot::tee, kW, kH);
  targets_->Draw(&c);
  const Window* z = targets_->buffer.zbuffer;
  int checked = 0;
  for (int32_t y = c.screenCentreY + 4; y < kH; y += 7) {
    for (int32_t x = 3; x < kW; x += 11) {
      const uint16_t code = viewshots::Targets::At(z, x, y);
      if ((code & 0x7ffe) == 0x7ffe) continue;
      const float hit = static_cast<float>((code & 0x7ffe) * 700) / 65536.0f;
      if (hit > 60.0f) continue;  // the coarse levels round the ground
      const Vec3 dir = Camera::Unperspective(&c, Vec3{static_cast<float>(x - c.screenCentreX),
                                                      static_cast<float>(c.screenCentreY - y), 1.0f});
      for (float d = 1.0f; d < hit - 4.0f; d += 0.5f) {
        const Vec3 w = Camera::CameraToWorld(&c, Vec3{dir.x * d, dir.y * d, d});
        ASSERT_GT(w.z, GetTerrainHeight(w.x, w.y) - 0.3f) << "pixel " << x << "," << y << " depth " << d << " of " << hit;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

// The view's pictures are read where the library drew: a pixel put at the
// left edge, the right edge or the corner reads back there, and the left
// columns of a view continue its terrain as every other column does.
TEST_F(MarvenView, EveryColumnIsReadWhereItWasDrawnTheLeftEdgeToo) {
  struct Mark {
    int32_t x, y;
    uint16_t colour;
  } marks[] = {{0, 3, 0x1234}, {7, 3, 0x2345}, {8, 3, 0x3456}, {kW - 1, 2, 0x4567}, {kW - 1, kH - 1, 0x5678}};
  setwindow(targets_->buffer.window);
  clearwindow(0);
  for (const Mark& m : marks) fillrect(m.x, m.y, 1, 1, m.colour);
  releasewindow();
  for (const Mark& m : marks) EXPECT_EQ(targets_->Colour(m.x, m.y), m.colour) << m.x << "," << m.y;
  EXPECT_EQ(targets_->Colour(1, 3), 0);

  for (const auto spot : {viewshots::Spot::tee, viewshots::Spot::green, viewshots::Spot::tree}) {
    Camera c;
    viewshots::PlaceCamera(&c, spot, kW, kH);
    targets_->Draw(&c);
    // Rows in which the depth jumps from one column to the next, for each
    // pair of the first sixteen columns.
    int32_t jumps[15] = {};
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < 15; ++x) {
        const int32_t a = targets_->Depth(x, y) & 0x7ffe, b = targets_->Depth(x + 1, y) & 0x7ffe;
        jumps[x] += std::abs(a - b) > 64;
      }
    int32_t others = 0;
    for (int32_t x = 0; x < 15; ++x)
      if (x != 7) others = std::max(others, jumps[x]);
    EXPECT_LE(jumps[7], 2 * others + 4) << "columns 7 and 8, view " << static_cast<int>(spot);
  }
}

TEST_F(MarvenView, TheRasterizerDrawsWithTheHolesOwnTexturesAndHorizon) {
  for (int c = 0; c < kColourClasses; ++c) {
    EXPECT_EQ(gRasterInputs.classTextures[c], gLieTextures.classes[c].texture) << c;
    EXPECT_EQ(gRasterInputs.classDetail[c], gLieTextures.classes[c].detail) << c;
  }
  EXPECT_EQ(gRasterInputs.pinFlagBrush, &gPinFlagBrush);
  EXPECT_NE(gRasterInputs.classTextures[LIE_GREEN], nullptr);
  // Whatever the hole's horizon mode, the sky is drawn above the ground.
  for (int32_t mode : {0, 1, 2}) {
    const int32_t saved = gHorizonMode;
    gHorizonMode = mode;
    setwindow(targets_->buffer.window);
    clearwindow(0);
    releasewindow();
    Camera c;
    viewshots::PlaceCamera(&c, viewshots::Spot::tee, kW, kH);
    targets_->Draw(&c);
    gHorizonMode = saved;
    EXPECT_EQ(targets_->Colour(kW / 2, 1), gHorizon.sky) << "mode " << mode;
    EXPECT_NE(targets_->Colour(kW / 2, kH - 2), 0) << "mode " << mode;
  }
}

// Beside a tree its shadow darkens the ground: the view drawn again with the
// hole's overlays taken away is lighter there and the same everywhere else.
TEST_F(MarvenView, TreesCastTheirShadowsOnTheGround) {
  Camera c;
  viewshots::PlaceCamera(&c, viewshots::Spot::tree, kW, kH);
  // The decals lie on the finest cells: the whole view at that level.
  for (int32_t k : {0, 3}) c.lodDistance[k] = 200 << 16;
  c.lodDistance[1] = 400 << 16;
  c.lodDistance[2] = 800 << 16;
  targets_->Draw(&c);
  std::vector<uint16_t> shaded(size_t(kW) * kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) shaded[size_t(y * kW + x)] = targets_->Colour(x, y);
  // The records are the loaded hole's own; their overlays are put back.
  auto* detail = const_cast<uint8_t*>(gLieDetail);
  std::vector<uint8_t> overlays;
  for (uint32_t r = 0; r + 8 <= gLieDetailBytes; r += 8) {
    overlays.insert(overlays.end(), detail + r + 4, detail + r + 8);
    std::memset(detail + r + 4, 0, 4);
  }
  targets_->Draw(&c);
  for (uint32_t r = 0, k = 0; r + 8 <= gLieDetailBytes; r += 8, k += 4) std::memcpy(detail + r + 4, &overlays[k], 4);
  // A quarter darker under the shadow. The ground's noise falls
  // differently where a decal turned its cell's split, so the pictures are
  // compared block by block: some blocks darker, none lighter.
  auto luma = [](uint16_t p) { return 2 * (p >> 11) + ((p >> 5) & 63) + 2 * (p & 31); };
  constexpr int32_t kBlock = 16;
  int darker = 0;
  for (int32_t by = 0; by < kH; by += kBlock)
    for (int32_t bx = 0; bx < kW; bx += kBlock) {
      int a = 0, b = 0;
      for (int32_t y = by; y < by + kBlock; ++y)
        for (int32_t x = bx; x < bx + kBlock; ++x) {
          a += luma(shaded[size_t(y * kW + x)]);
          b += luma(targets_->Colour(x, y));
        }
      EXPECT_LE(a * 100, b * 108) << "block at " << bx << "," << by;
      darker += a * 100 < b * 85;
    }
  EXPECT_GE(darker, 3);
}

// The far rows are drawn from the coarse levels' cells, whose records blend
// the edges there: without them the picture changes, and only in the rows
// beyond the finest level's reach.
TEST_F(MarvenView, TheCoarseLevelsBlendTheirEdges) {
  Camera c;
  viewshots::PlaceCamera(&c, viewshots::Spot::tee, kW, kH);
  targets_->Draw(&c);
  std::vector<uint16_t> blended(size_t(kW) * kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) blended[size_t(y * kW + x)] = targets_->Colour(x, y);
  std::vector<std::vector<uint8_t>> records(kDetailLevels - 1);
  for (int level = 1; level < kDetailLevels; ++level) {
    const LevelExtent& e = gLevelExtents[level];
    for (int32_t k = 0; k < e.columns * e.rows; ++k) {
      TerrainCell& cell = gCoarseCells[level - 1][k];
      records[size_t(level - 1)].insert(records[size_t(level - 1)].end(), cell.record, cell.record + 2);
      cell.SetRecord(0);
    }
  }
  targets_->Draw(&c);
  for (int level = 1; level < kDetailLevels; ++level) {
    const LevelExtent& e = gLevelExtents[level];
    for (int32_t k = 0; k < e.columns * e.rows; ++k)
      std::memcpy(gCoarseCells[level - 1][k].record, &records[size_t(level - 1)][size_t(k) * 2], 2);
  }
  int changed = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) changed += blended[size_t(y * kW + x)] != targets_->Colour(x, y);
  EXPECT_GT(changed, kW * kH / 100);
}

// The terrain is drawn without cracks: with the horizon's backdrop taken
// away, a view drawn over black and again over white differs only where
// nothing is drawn. That is the sky, which reaches the view's top row
// through undrawn pixels (between the trees too); an undrawn pixel cut off
// from it, between drawn ones above and below, is a crack. Column 0 is left
// out (a span whose right end is column 0 draws nothing there, and a
// neighbour stepped by the other family's rounding may start at column 1).
// A pixel between cells that neither the colour nor the depth reached keeps
// the cleared depth, as the sky does, so the depth alone cannot tell them
// apart; one with a depth but no colour is a crack in the colour alone.
TEST_F(MarvenView, TheTerrainLeavesNoPixelUndrawnBetweenItsCells) {
  const int32_t savedTotal = gHorizon.total;
  gHorizon.total = 0;  // the backdrop draws nothing
  for (const auto spot : {viewshots::Spot::tee, viewshots::Spot::green, viewshots::Spot::tree}) {
    Camera c;
    viewshots::PlaceCamera(&c, spot, kW, kH);
    std::vector<uint16_t> over[2];
    for (int k = 0; k < 2; ++k) {
      setwindow(targets_->buffer.window);
      clearwindow(k ? 0xffff : 0);
      releasewindow();
      targets_->Draw(&c);
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) over[k].push_back(targets_->Colour(x, y));
    }
    const auto undrawn = [&](int32_t x, int32_t y) { return over[0][size_t(y * kW + x)] != over[1][size_t(y * kW + x)]; };
    // The sky: the undrawn pixels reached from the top row through undrawn ones.
    std::vector<uint8_t> isSky(size_t(kW * kH), 0);
    std::vector<int32_t> open;
    for (int32_t x = 0; x < kW; ++x)
      if (undrawn(x, 0)) isSky[size_t(x)] = 1, open.push_back(x);
    while (!open.empty()) {
      const int32_t at = open.back();
      open.pop_back();
      const int32_t x = at % kW, y = at / kW;
      const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[0] >= kW || n[1] < 0 || n[1] >= kH) continue;
        const size_t k = size_t(n[1] * kW + n[0]);
        if (isSky[k] || !undrawn(n[0], n[1])) continue;
        isSky[k] = 1;
        open.push_back(int32_t(k));
      }
    }
    int32_t sky = 0;
    std::string cracks;
    for (int32_t y = 1; y + 1 < kH; ++y)
      for (int32_t x = 1; x < kW; ++x) {
        if (!undrawn(x, y)) continue;
        if (targets_->Depth(x, y) != kClearDepthMain) {
          cracks += " (" + std::to_string(x) + "," + std::to_string(y) + ": a depth, no colour)";
          continue;
        }
        if (isSky[size_t(y * kW + x)]) {
          ++sky;
          continue;
        }
        if (!undrawn(x, y - 1) && !undrawn(x, y + 1)) cracks += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    EXPECT_EQ(cracks, "") << "view " << static_cast<int>(spot);
    EXPECT_GT(sky, 0) << "view " << static_cast<int>(spot) << ": the sky is left undrawn";
  }
  gHorizon.total = savedTotal;
}

TEST_F(MarvenView, TheTeeViewRepeatsBitForBit) {
  Camera c;
  viewshots::PlaceCamera(&c, viewshots::Spot::tee, kW, kH);
  const auto hash = [&] {
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        h = (h ^ targets_->Colour(x, y)) * 1099511628211ull;
        h = (h ^ targets_->Depth(x, y)) * 1099511628211ull;
      }
    return h;
  };
  targets_->Draw(&c);
  const uint64_t first = hash();
  targets_->Draw(&c);
  EXPECT_EQ(hash(), first);
  // For comparing builds (plain, sanitizer) by hand.
  RecordProperty("tee_view_hash", std::to_string(first));
  std::printf("hole 9 tee view hash %016llx\n", static_cast<unsigned long long>(first));
}

}  // namespace

namespace {

// The whole view of hole 1 from its tee: the terrain, its trees, the flag,
// the golfer and his ball.
class MarvenWholeView : public MarvenView {
 protected:
  void SetUp() override {
    ASSERT_TRUE(targets_->ok());
    ASSERT_TRUE(viewshots::LoadBuiltHole(&game_, fmtest::DataDir(), 1)) << "the data set is built by the data target";
  }

  std::vector<uint16_t> Colours() {
    std::vector<uint16_t> v;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) v.push_back(targets_->Colour(x, y));
    return v;
  }
  std::vector<uint16_t> Depths() {
    std::vector<uint16_t> v;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) v.push_back(targets_->Depth(x, y));
    return v;
  }
};

// Over the eighteen tee views: the pixels the trees draw over ground are
// nearer than that ground and hide it. (The painter's order lets an object
// cover the ground of the three rows just before it, so a few pixels on a
// crest in front of a tree may be farther.)
TEST_F(MarvenWholeView, TreesStandInFrontOfTheGroundBehindThem) {
  static HoleObject none[kHoleObjectTypes];
  int covered = 0, nearer = 0, trees = 0;
  for (int hole = 1; hole <= 18; ++hole) {
    ASSERT_TRUE(viewshots::LoadBuiltHole(&game_, fmtest::DataDir(), hole));
    Camera c;
    viewshots::PlaceCamera(&c, viewshots::Spot::tee, kW, kH);
    // The ground alone: a hole whose objects have no images draws none.
    HoleObject* const objects = gHoleObjects;
    gHoleObjects = none;
    targets_->Draw(&c);
    gHoleObjects = objects;
    const std::vector<uint16_t> groundColour = Colours(), groundDepth = Depths();
    targets_->DrawWhole(&c, 0, 0);
    const std::vector<uint16_t> whole = Colours();
    for (uint32_t k = 0; k < gTerrainFrame.stageW; ++k) {
      const SpriteEntry& e = gSpriteEntries[k];
      const uint32_t id = e.object & 0xff;
      if (id < TREE_0 || id > TREE_35) continue;
      int drawn = 0;
      for (int32_t y = std::max(0, e.y - e.height - 1); y <= std::min(kH - 1, int32_t(e.y) + 1); ++y)
        for (int32_t x = std::max(0, e.x - e.width / 2 - 1); x <= std::min(kW - 1, e.x + e.width / 2 + 1); ++x) {
          const size_t at = size_t(y) * kW + size_t(x);
          // Beyond 350 yards everything has the far code, trees and sky.
          if (whole[at] == groundColour[at] || (groundDepth[at] & 0x7ffe) == 0x7ffe) continue;
          ++drawn;
          nearer += (targets_->Depth(x, y) & 0x7ffe) < (groundDepth[at] & 0x7ffe);
        }
      trees += drawn > 0;
      covered += drawn;
    }
  }
  EXPECT_GT(trees, 10);
  EXPECT_GT(covered, 200);
  EXPECT_GT(nearer, covered * 85 / 100) << nearer << " of " << covered;
}

TEST_F(MarvenWholeView, TheGolferStandsAtHisLiePointAndTheFlagOverTheGreen) {
  Camera c;
  viewshots::PlaceCamera(&c, viewshots::Spot::tee, kW, kH);
  viewshots::SceneGolfer golfer;
  golfer.Place(&c, viewshots::Spot::tee);
  ASSERT_TRUE(golfer.framesLoaded);
  targets_->DrawWhole(&c, 0, 0x08);
  const std::vector<uint16_t> without = Colours();
  targets_->DrawWhole(&c, 0, 0x0C);
  int32_t gx = 0, gy = 0;
  Camera::ProjectToScreen(&c, golfer.player.ballLiePoint, &gx, &gy);
  // What the figure changed: its box stands on the lie point's row and
  // holds its column.
  Rect box{kW, kH, -1, -1};
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      if (targets_->Colour(x, y) != without[size_t(y) * kW + size_t(x)]) {
        box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
      }
  ASSERT_GT(box.right, box.left) << "the golfer is drawn";
  // The bottom bar and the torn edge over it cover the view's foot (in
  // this small view, the golfer's feet): the figure runs down to them.
  int32_t covered = kH;
  if (const Brush* bar = GetUiShapeBank(0)) covered -= bar->height;
  if (const Brush* tear = GetUiShapeBank(1); tear && gx < tear->width) covered -= tear->height;
  EXPECT_NEAR(box.bottom, std::min(gy, covered), 4);
  // Scaled down to this small view the club's thin shaft can fall between
  // the sampled columns, leaving the hands as the box's right edge.
  EXPECT_LE(box.left, gx + 2);
  EXPECT_GE(box.right, gx - 4) << box.left << ".." << box.right << " for the lie at " << gx;
  EXPECT_GT(box.bottom - box.top, 20) << "a figure, not a speck";

  // The flag, from the green, stands where the pin is, over the green.
  ASSERT_TRUE(viewshots::LoadSharedShapes());
  viewshots::PlaceCamera(&c, viewshots::Spot::green, kW, kH);
  golfer.Place(&c, viewshots::Spot::green);
  targets_->DrawWhole(&c, 1);
  Vec3 pin{};
  game_.GetPinPosition(&pin);
  int32_t px = 0, py = 0;
  Camera::ProjectToScreen(&c, pin, &px, &py);
  ASSERT_NE(c.flagScreenX, -2048) << "the pin was met";
  EXPECT_NEAR(c.flagScreenX, px, 2);
  EXPECT_LT(c.flagScreenY, py);
  EXPECT_EQ(GetLieAt(pin.x, pin.y) >> 4, LIE_GREEN);
  const Vec3 seen = Seen(c, px, py + 2);
  EXPECT_EQ(GetLieAt(seen.x, seen.y) >> 4, LIE_GREEN) << seen.x << "," << seen.y;
  EXPECT_EQ(gMainFlag.IsShown(), 1);
  StopAnimation(&gMainFlag);
  FreeCommonShapes();
}

}  // namespace

namespace {

// The pond of the third, over which its tee shot plays, seen from the tee:
// the water mirrors what stands above it, so its pixels are blends of the
// reflection and the rippled texture, not the texture's own colours.
TEST_F(MarvenWholeView, ThePondSeenFromTheTeeIsAReflectionNotTheBareTexture) {
  constexpr int kPondHole = 3;
  ASSERT_TRUE(viewshots::LoadBuiltHole(&game_, fmtest::DataDir(), kPondHole));
  const uint8_t* texture = gLieTextures.classes[LIE_WATER].texture;
  ASSERT_NE(texture, nullptr);
  // Every colour the bare texture can show, at any shade.
  std::vector<bool> bare(65536, false);
  for (int s = 0; s < kShadeLevels; ++s) {
    const uint16_t* palette = reinterpret_cast<const uint16_t*>(gLieTextures.palettes[s]);
    for (int t = 0; t < kClassTextureSide * kClassTextureSide; ++t) bare[palette[texture[16 + t]]] = true;
  }
  int toned = 0;
  for (int k = 0; k < kClassTextureSide * kClassTextureSide; ++k) toned += texture[16 + k] != texture[16];
  EXPECT_GT(toned, 1000) << "rippled, not a flat colour";

  Camera c;
  viewshots::PlaceCamera(&c, viewshots::Spot::tee, kW, kH);
  targets_->DrawWhole(&c, 0);
  int water = 0, bareSeen = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      if (!(targets_->Depth(x, y) & 1)) continue;
      ++water;
      bareSeen += bare[targets_->Colour(x, y)];
    }
  EXPECT_GT(water, 200) << "the pond is in the tee's view";
  EXPECT_LT(bareSeen, water / 20) << "the water is blended with its reflection";
  EXPECT_GT(gWaterBox.right, gWaterBox.left);
}

}  // namespace
