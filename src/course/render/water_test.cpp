// The water's reflection and waves on synthetic colour and depth pages: sky
// above a lake, a trunk standing in it, the blends of the wind settings, the
// waves under composed panels, the ripple ring and a pond too small to move.
#include "course/render/water.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "course/load/hole_description.h"
#include "course/render/render_testing.h"
#include "course/terrain/hole_render.h"
#include "round/player/player.h"

namespace {

constexpr int VW = 96, VH = 64, kShore = 24;
constexpr uint16_t kSky = 0x31C6;  // bits 0, 5 and 11 clear: two halves of it make it whole
constexpr uint16_t kTexel = 0x0410;       // the water texture's one colour
constexpr uint16_t kWaterPixel = 0x2945;  // what the renderer drew on the water

uint16_t Half(uint16_t p) { return uint16_t((p & 0xf7de) >> 1); }
uint16_t Quarter(uint16_t p) { return uint16_t((p & 0xe79c) >> 2); }
uint16_t Eighth(uint16_t p) { return uint16_t((p & 0xc718) >> 3); }

// A water depth code of row y: nearer further down, the water bit set.
uint16_t WaterCode(int y) { return uint16_t(0x8000 | ((0x3000 - y * 8) & 0xfffe) | 1); }

class Water : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    rendertest::RenderTest::SetUp();
    savedHorizon_ = gHorizon;
    savedTextures_ = gLieTextures;
    for (int b = 0; b < 3; ++b) savedPages_[b] = gOffscreens[b];
    gHorizon.sky = kSky;
    texture_ = rendertest::Texture(64, [](int) { return 7; });
    palette_.assign(256, kTexel);
    for (int l = 0; l <= kShadeLevels; ++l) gLieTextures.palettes[l] = reinterpret_cast<uint8_t*>(palette_.data());
    gLieTextures.classes[5].texture = texture_.data();
    gWaterBlendOverride = 0;
    gWaterRipples = 1;
    gWaterGlint = 0;
    player_.wind = 0;
    gCurPlayer = &player_;
    for (int b = 0; b < 3; ++b) {
      colour_[b] = Target(VW, VH, 0);
      gOffscreens[b].window = colour_[b];
      gOffscreens[b].zbuffer = nullptr;
    }
    depth_ = Target(VW, VH, 0);
    gOffscreens[gDrawnOffscreen].zbuffer = depth_;
    Lake();
  }
  void TearDown() override {
    SetWaterOverlayMode(0);
    gCurPlayer = nullptr;
    gHorizon = savedHorizon_;
    gLieTextures = savedTextures_;
    for (int b = 0; b < 3; ++b) gOffscreens[b] = savedPages_[b];
    gWaterBox = kEmptyRect;
    rendertest::RenderTest::TearDown();
  }
  // Sky down to the shore, water below it.
  void Lake() {
    for (int y = 0; y < VH; ++y)
      for (int x = 0; x < VW; ++x) {
        Set(depth_, x, y, y < kShore ? 0xfffe : WaterCode(y));
        Set(Drawn(), x, y, y < kShore ? kSky : kWaterPixel);
      }
  }
  static void Set(Window* w, int x, int y, uint16_t v) {
    reinterpret_cast<uint16_t*>(w->base + w->rowtable[y])[x] = v;
  }
  Window* Drawn() { return colour_[gDrawnOffscreen]; }
  OffscreenBuffer* Page(int16_t index) { return &gOffscreens[index]; }
  int Reflect() {
    return DrawWaterReflection(Page(gDrawnOffscreen), depth_, 2);
  }

  HorizonTotals savedHorizon_;
  LieTextureSet savedTextures_;
  OffscreenBuffer savedPages_[3];
  std::vector<uint8_t> texture_;
  std::vector<uint16_t> palette_;
  Window* colour_[3] = {};
  Window* depth_ = nullptr;
  Player player_;
};

TEST_F(Water, ALakeUnderOpenSkyReflectsTheSkyInEachWindsBlend) {
  const struct {
    int wind;
    uint16_t expected;
  } cases[] = {
      // Calm keeps half of the mirrored colour, strong wind a quarter.
      {0, uint16_t(Half(kSky) + Quarter(kTexel) + Quarter(kWaterPixel))},
      {1, uint16_t(Half(kSky) - Eighth(kSky) + Eighth(kTexel) + Quarter(kTexel) + Quarter(kWaterPixel))},
      {2, uint16_t(Quarter(kSky) + Half(kTexel) + Quarter(kWaterPixel))},
  };
  for (const auto& c : cases) {
    Lake();
    player_.wind = uint8_t(c.wind);
    ASSERT_EQ(Reflect(), 1);
    EXPECT_EQ(gWaterBox, (Rect{0, kShore, VW, VH})) << c.wind;
    for (int y = 0; y < VH; ++y)
      for (int x = 0; x < VW; x += 7)
        ASSERT_EQ(Px(Drawn(), x, y), y < kShore ? kSky : c.expected) << "wind " << c.wind << " at " << x << "," << y;
  }
  // The hole's blend word overrides the wind's: 3 is the strong blend.
  Lake();
  player_.wind = 0;
  gWaterBlendOverride = 3;
  Reflect();
  EXPECT_EQ(Px(Drawn(), 40, 40), cases[2].expected);
}

TEST_F(Water, TheReflectionStartsAtTheFootOfATrunkAndNotOfWhatStandsWellInFront) {
  constexpr uint16_t kTrunk = 0x8210;  // whole again from two halves, like the sky
  // Two trunks standing on the shore: one at the water's own depth, one
  // much nearer than the water it stands before.
  const uint16_t shoreCode = WaterCode(kShore);
  for (int y = 6; y < kShore; ++y)
    for (int x = 20; x < 30; ++x) {
      Set(depth_, x, y, uint16_t(shoreCode + 10) & 0xfffe);
      Set(Drawn(), x, y, kTrunk);
      Set(depth_, x + 40, y, uint16_t(shoreCode - 400) & 0xfffe);
      Set(Drawn(), x + 40, y, kTrunk);
    }
  ASSERT_EQ(Reflect(), 1);
  const uint16_t trunkSeen = uint16_t(Half(kTrunk) + Quarter(kTexel) + Quarter(kWaterPixel));
  const uint16_t skySeen = uint16_t(Half(kSky) + Quarter(kTexel) + Quarter(kWaterPixel));
  // The mirror image of the trunk hangs below its foot, as long as it is tall.
  for (int y = kShore; y < kShore + 10; ++y) EXPECT_EQ(Px(Drawn(), 25, y), trunkSeen) << y;
  EXPECT_EQ(Px(Drawn(), 25, kShore + (kShore - 6) + 3), skySeen) << "below the trunk's image the sky";
  // The near one is not in the water.
  for (int y = kShore; y < kShore + 10; ++y) EXPECT_EQ(Px(Drawn(), 65, y), skySeen) << y;
  EXPECT_EQ(Px(Drawn(), 5, kShore + 2), skySeen);
}

// Dry ground inside the water's rows (an island) is a foot like the shore's:
// the water just below it mirrors it.
TEST_F(Water, AnIslandInTheLakeIsMirroredInTheWaterBelowIt) {
  constexpr uint16_t kIsland = 0x8210;  // whole again from two halves
  constexpr int kRow = 40;
  // Seven columns wide, so that the jitter of the mirrored pixel (up to
  // three columns) stays on it.
  for (int x = 47; x <= 53; ++x) {
    Set(depth_, x, kRow, uint16_t(WaterCode(kRow) & 0xfffe));
    Set(Drawn(), x, kRow, kIsland);
  }
  ASSERT_EQ(Reflect(), 1);
  EXPECT_EQ(Px(Drawn(), 50, kRow), kIsland) << "the island itself is not water";
  EXPECT_EQ(Px(Drawn(), 50, kRow + 1), uint16_t(Half(kIsland) + Quarter(kTexel) + Quarter(kWaterPixel)));
  EXPECT_EQ(Px(Drawn(), 50, kRow - 1), uint16_t(Half(kSky) + Quarter(kTexel) + Quarter(kWaterPixel)))
      << "above it the water mirrors the sky";
}

// A view without water still walks every column: the shared index takes a
// step of the table at each column and one a pixel, as the pass always did.
TEST_F(Water, AViewWithoutWaterStepsTheRandomIndexAsTheColumnWalkDoes) {
  for (int y = 0; y < VH; ++y)
    for (int x = 0; x < VW; ++x) Set(depth_, x, y, y < kShore ? 0xfffe : uint16_t(WaterCode(y) & 0xfffe));
  for (const uint8_t start : {0, 37, 200}) {
    uint8_t expected = start;
    for (int x = 0; x < VW; ++x) expected = uint8_t(gRandTable[expected] + VH);
    gRandIndex = start;
    EXPECT_EQ(Reflect(), 0);
    EXPECT_EQ(gRandIndex, expected) << int(start);
  }
}

TEST_F(Water, NothingWithoutWaterDepthModeOrTargets) {
  for (int y = 0; y < VH; ++y)
    for (int x = 0; x < VW; ++x) Set(depth_, x, y, 0xfffe);
  EXPECT_EQ(Reflect(), 0);
  EXPECT_EQ(gWaterBox, kEmptyRect);
  EXPECT_FALSE(IsWaterAnimationDue(0xFFFFFF));
  Lake();
  EXPECT_EQ(DrawWaterReflection(Page(gDrawnOffscreen), depth_, 0), 0);
  EXPECT_EQ(DrawWaterReflection(nullptr, depth_, 2), 0);
  EXPECT_EQ(DrawWaterReflection(Page(gDrawnOffscreen), nullptr, 2), 0);
  EXPECT_EQ(Px(Drawn(), 10, 40), kWaterPixel) << "left as rendered";
}

TEST_F(Water, APondUnderFourByFourIsReflectedButNeverMoves) {
  for (const int side : {3, 6}) {
    for (int y = 0; y < VH; ++y)
      for (int x = 0; x < VW; ++x) Set(depth_, x, y, 0xc000);
    for (int y = 40; y < 40 + side; ++y)
      for (int x = 50; x < 50 + side; ++x) Set(depth_, x, y, WaterCode(y));
    ASSERT_EQ(Reflect(), 1) << side;
    EXPECT_EQ(gWaterBox, (Rect{50, 40, 50 + side, 40 + side}));
    EXPECT_EQ(IsWaterAnimationDue(0x7FFFFFFF), side >= 4) << side;
  }
  SetAnimationsSuspended(1);
  EXPECT_FALSE(IsWaterAnimationDue(0x7FFFFFFF)) << "suspended with the dialogs";
  SetAnimationsSuspended(0);
}

TEST_F(Water, WavesUnderComposedPanelsLeavePixelsWhereThePagesDiffer) {
  player_.wind = 2;
  ASSERT_EQ(Reflect(), 1);
  // The clean view in the Aux page, the same in Erase and Drawn except
  // under a panel that only the Drawn page shows.
  for (int16_t page : {gAuxOffscreen, gEraseOffscreen})
    for (int y = 0; y < VH; ++y)
      for (int x = 0; x < VW; ++x) Set(colour_[page], x, y, Px(Drawn(), x, y));
  constexpr uint16_t kPanel = 0xFFFF;
  for (int y = 30; y < 50; ++y)
    for (int x = 10; x < 40; ++x) Set(Drawn(), x, y, kPanel);
  SetWaterOverlayMode(1);
  InitWaterAnimation(Page(gDrawnOffscreen), depth_, Page(gEraseOffscreen));
  int changed = 0;
  for (int y = kShore; y < VH; ++y)
    for (int x = 0; x < VW; ++x) {
      if (x >= 10 && x < 40 && y >= 30 && y < 50) {
        ASSERT_EQ(Px(Drawn(), x, y), kPanel) << x << "," << y;
        continue;
      }
      EXPECT_EQ(Px(Drawn(), x, y), Px(colour_[gEraseOffscreen], x, y)) << "both pages move together";
      changed += Px(Drawn(), x, y) != Px(colour_[gAuxOffscreen], x, y);
    }
  EXPECT_GT(changed, 100) << "the water moved";
}

TEST_F(Water, TheRippleRingIsAtMostFifteenPixelsASideAndOnlyOnWater) {
  // An island in the lake, and a clean page that differs from the Drawn one
  // so that every pixel written shows.
  for (int y = 36; y < 44; ++y)
    for (int x = 44; x < 52; ++x) Set(depth_, x, y, 0xa000);
  ASSERT_EQ(Reflect(), 1);
  for (int y = 0; y < VH; ++y)
    for (int x = 0; x < VW; ++x) Set(colour_[gEraseOffscreen], x, y, 0x4208);
  StartWaterRipple(48, 40);
  EXPECT_EQ(GetWaterRipple().radius, 52);
  EXPECT_EQ(GetWaterRipple().growth, 4);
  int rippleRows = 0;
  for (int frame = 0; frame < 64 && GetWaterRipple().radius != 0; ++frame) {
    for (int y = 0; y < VH; ++y)
      for (int x = 0; x < VW; ++x) Set(Drawn(), x, y, 0x1111);
    DrawWaterWaves(Page(gEraseOffscreen), Page(gDrawnOffscreen), depth_);
    for (int y = 0; y < VH; ++y) {
      int left = 0, right = 0, waterLeft = 0;
      for (int x = 0; x < VW; ++x) {
        const bool wet = (Px(depth_, x, y) & 1) != 0;
        const bool written = Px(Drawn(), x, y) != 0x1111;
        if (!wet) {
          ASSERT_FALSE(written) << "frame " << frame << " at " << x << "," << y;
        } else {
          ++waterLeft;
        }
        if (written) ++(x < 48 ? left : right);
      }
      // The waves write whole rows; a row they left shows the ring alone.
      const int waterRow = waterLeft;
      if (left + right == 0 || left + right == waterRow) continue;
      ++rippleRows;
      EXPECT_LE(left, 15) << "frame " << frame << " row " << y;
      EXPECT_LE(right, 15) << "frame " << frame << " row " << y;
    }
  }
  EXPECT_GT(rippleRows, 0) << "the ring was drawn";
  EXPECT_EQ(GetWaterRipple().radius, 0) << "and ended when its radius wrapped";
}

TEST_F(Water, TheAnimationRunsFromTheListAboutThirtyTimesASecond) {
  ASSERT_EQ(Reflect(), 1);
  for (int y = 0; y < VH; ++y)
    for (int x = 0; x < VW; ++x) Set(colour_[gEraseOffscreen], x, y, Px(Drawn(), x, y));
  InitWaterAnimation(Page(gDrawnOffscreen), depth_, Page(gEraseOffscreen));
  // The animation keeps the time of its last update: from an earlier run
  // of the water it may lie past any fixed start.
  const uint32_t t0 = NextWaterAnimationDue(1000000);
  ASSERT_TRUE(IsWaterAnimationDue(t0));
  UpdateWaterAnimation(t0);
  EXPECT_FALSE(IsWaterAnimationDue(t0 + 32));
  EXPECT_TRUE(IsWaterAnimationDue(t0 + 33));
  EXPECT_GT(GetWaterRipple().radius, 0) << "a random ripple starts when none runs";
  EXPECT_EQ(GetWaterRowPeriod(), 8);
}

}  // namespace
