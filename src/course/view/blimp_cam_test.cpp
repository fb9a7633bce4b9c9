// The Blimp Cam's overhead map: its size, when it is painted, the shared
// random index it uses, its markers, and the ball drawn over it in the shot
// window from the builder's spin banks.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/terrain/hole_render.h"
#include "course/view/shot_camera_testing.h"
#include "lib/gfx/window.h"
#include "tools/mkdata/ui_archive.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

class BlimpMap : public shotcamtest::ShotHole {
 protected:
  void SetUp() override {
    if (!rowpoolexists()) initrow();
    for (OffscreenBuffer& b : gOffscreens) saved_.push_back(b);
    for (int k = 0; k < 3; ++k) {
      gOffscreens[k] = OffscreenBuffer{};
      gOffscreens[k].window = createwindowq(800, 600, 16, 0);
      gOffscreens[k].zbuffer = createwindowq(800, 600, 16, 0);
      gOffscreens[k].rect = Rect{0, 0, 800, 600};
    }
    gDrawnOffscreen = 0, gAuxOffscreen = 1, gEraseOffscreen = 2;
    std::memcpy(targetable_, gLieTargetable, sizeof targetable_);
    ShotHole::SetUp();
  }
  void TearDown() override {
    BlimpCam::FreeSpinIcons();
    if (!tmp_.empty()) std::filesystem::remove_all(tmp_);
    ShotHole::TearDown();
    std::memcpy(gLieTargetable, targetable_, sizeof targetable_);
    for (int k = 0; k < 3; ++k) {
      disposewindow(gOffscreens[k].window);
      disposewindow(gOffscreens[k].zbuffer);
      gOffscreens[k] = saved_[size_t(k)];
    }
  }
  // The builder's spin banks in a UI folder of our own, loaded.
  void LoadSpinBanks() {
    char tmpl[] = "/tmp/blimpXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    tmp_ = tmpl;
    std::filesystem::create_directories(tmp_ + "/UI");
    for (int kind = 0; kind < 3; ++kind) {
      const std::vector<uint8_t> bytes = mkdata::shapebankbytes(mkdata::spinbank(kind));
      std::ofstream(tmp_ + "/UI/" + mkdata::kSpinBankNames[kind], std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const char* home = getenv("FAIRMOOR_HOME");
    const std::string savedHome = home ? home : "";
    setenv("FAIRMOOR_HOME", tmp_.c_str(), 1);
    const FileSpec savedUi = gUiDir;
    ASSERT_EQ(FileSpec::SetProgramFolder(&gUiDir), ERR_NONE);
    ASSERT_EQ(FileSpec::AppendPath(&gUiDir, "UI"), ERR_NONE);
    const ErrorCode loaded = BlimpCam::LoadSpinIcons();
    gUiDir = savedUi;
    if (home) setenv("FAIRMOOR_HOME", savedHome.c_str(), 1);
    else unsetenv("FAIRMOOR_HOME");
    ASSERT_EQ(loaded, ERR_NONE);
    ASSERT_EQ(gBlimpCam.iconsLoaded, 1);
  }
  uint16_t Drawn(int32_t x, int32_t y) {
    const Window* w = gOffscreens[gDrawnOffscreen].window;
    uint16_t v;
    std::memcpy(&v, w->base + w->rowtable[y] + w->coltable[x], 2);
    return v;
  }
  std::vector<OffscreenBuffer> saved_;
  uint8_t targetable_[kLieClasses] = {};
  std::string tmp_;
};

TEST_F(BlimpMap, ALongHoleGetsAMap440WideAndAWideOne330High) {
  struct Case {
    int32_t w, h;
    float scale;
    uint16_t mapW, mapH;
  } cases[] = {{200, 600, 199.0f / 440.0f, 442, 1326}, {600, 200, 199.0f / 330.0f, 994, 331}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    W = c.w, H = c.h;
    Publish(LIE_FAIRWAY);
    BlimpCam::FreeMap();
    ASSERT_EQ(BlimpCam::SetupForShot(gCells, W, H, 1), ERR_NONE);
    EXPECT_FLOAT_EQ(gBlimpCam.mapScale, c.scale);
    EXPECT_EQ(gBlimpCam.mapWidth, c.mapW);
    EXPECT_EQ(gBlimpCam.mapHeight, c.mapH);
    ASSERT_NE(gBlimpCam.mapPixels, nullptr);
    EXPECT_EQ(gBlimpCam.mapHole, 3);
    EXPECT_EQ(gBlimpCam.mapCourse, 0);
  }
}

TEST_F(BlimpMap, PaintingAdvancesTheSharedIndexPerPixelAndAtEachRowEndAndASecondSetUpPaintsNothing) {
  gRandIndex = 17;
  ASSERT_EQ(BlimpCam::SetupForShot(gCells, W, H, 1), ERR_NONE);
  uint32_t expected = 17 + uint32_t(gBlimpCam.mapWidth) * gBlimpCam.mapHeight;
  for (uint32_t y = 0; y < gBlimpCam.mapHeight; ++y) expected += gRandTable[y & 0xFF];
  EXPECT_EQ(gRandIndex, uint8_t(expected));
  // The same hole of the same course again: nothing is painted.
  const uint16_t* pixels = gBlimpCam.mapPixels;
  gRandIndex = 40;
  EXPECT_EQ(BlimpCam::SetupForShot(gCells, W, H, 1), ERR_NONE);
  EXPECT_EQ(gRandIndex, 40);
  EXPECT_EQ(gBlimpCam.mapPixels, pixels);
  // Another hole paints afresh.
  game_.header.currentHole = 4;
  EXPECT_EQ(BlimpCam::SetupForShot(gCells, W, H, 1), ERR_NONE);
  EXPECT_NE(gRandIndex, 40);
  EXPECT_EQ(gBlimpCam.mapHole, 4);
}

TEST_F(BlimpMap, WithoutTheBlimpOptionAndUnforcedNoMapIsPainted) {
  for (uint32_t option : {0u, PIP1_GALLERY, PIP1_BALL_CAM, PIP1_TOWER_CAM}) {
    gGame->SetPip1Camera(option);
    EXPECT_EQ(BlimpCam::SetupForShot(gCells, W, H, 0), ERR_NONE);
    EXPECT_EQ(gBlimpCam.mapPixels, nullptr) << std::hex << option;
  }
  for (uint32_t option : {PIP1_BLIMP_CAM, PIP1_RANDOM}) {
    BlimpCam::FreeMap();
    gGame->SetPip1Camera(option);
    EXPECT_EQ(BlimpCam::SetupForShot(gCells, W, H, 0), ERR_NONE);
    EXPECT_NE(gBlimpCam.mapPixels, nullptr) << std::hex << option;
  }
}

// The pin's flag where the pin cell holds a pin object; an object id with
// no object behind it draws nothing.
TEST_F(BlimpMap, ThePinIsMarkedAndAnIdWithoutAnObjectDrawsNoMarker) {
  std::memset(gLieTargetable, 0, sizeof gLieTargetable);
  const int32_t pinCell = 300 * W + 100;
  for (int32_t& p : info_.pinCells) p = pinCell;
  cells_[0][pinCell].object = 0x50;
  gLieTargetable[LIE_ROUGH] = 1;
  cells_[0][100 * W + 50].lie = LIE_ROUGH << 4;
  cells_[0][100 * W + 50].object = 9;  // no object table published
  ASSERT_EQ(BlimpCam::SetupForShot(gCells, W, H, 1), ERR_NONE);
  const int32_t x = int32_t(100 * gBlimpCam.mapInvScale), y = int32_t(300 * gBlimpCam.mapInvScale);
  const uint16_t* map = gBlimpCam.mapPixels;
  const int32_t pitch = gBlimpCam.mapWidth;
  // The staff in the marker's first column, the flag at its top left.
  for (int32_t r = 0; r < 10; ++r) EXPECT_EQ(map[(y - 10 + r) * pitch + x], 0xFFEA) << r;
  EXPECT_EQ(map[(y - 10) * pitch + x + 3], 0xFFEA);
  EXPECT_NE(map[(y - 10 + 5) * pitch + x + 3], 0xFFEA);
  // The painted map is the window's own picture, where the object markers
  // are drawn through its rows: the staff reads there too.
  const Window* w = gBlimpCam.mapBitmap;
  for (int32_t r = 0; r < 10; ++r)
    EXPECT_EQ(*reinterpret_cast<const uint16_t*>(w->base + w->rowtable[y - 10 + r] + w->coltable[x]), 0xFFEA) << r;

  // On a green that may be aimed at, a pin flag without a map picture of
  // its own still gets the pin's marker.
  gLieTargetable[LIE_GREEN] = 1;
  cells_[0][pinCell].lie = LIE_GREEN << 4;
  game_.header.currentHole = 5;
  ASSERT_EQ(BlimpCam::SetupForShot(gCells, W, H, 1), ERR_NONE);
  for (int32_t r = 0; r < 10; ++r) EXPECT_EQ(gBlimpCam.mapPixels[(y - 10 + r) * pitch + x], 0xFFEA) << r;
}

// Each pixel is a texel of the cell's lie texture, drawn at random from its
// first 256, through the palette of the cell's shade.
TEST_F(BlimpMap, TheGroundIsTheLiesTextureThroughItsShadesPalette) {
  const LieTextureSet saved = gLieTextures;
  // Texels count down from 255 and the palettes map index i to 3 i + shade:
  // the texel, not the random draw, indexes the palette.
  std::vector<uint8_t> texture(16 + 32 * 32);
  texture[4] = 32, texture[6] = 32;
  for (int k = 0; k < 32 * 32; ++k) texture[16 + k] = uint8_t(255 - k % 256);
  std::vector<uint8_t> palettes[kShadeLevels];
  for (int sh = 0; sh < kShadeLevels; ++sh) {
    palettes[sh].resize(512);
    for (int i = 0; i < 256; ++i) {
      const uint16_t v = uint16_t(3 * i + sh);
      palettes[sh][2 * i] = uint8_t(v), palettes[sh][2 * i + 1] = uint8_t(v >> 8);
    }
    gLieTextures.palettes[sh] = palettes[sh].data();
  }
  gLieTextures.classes[LIE_FAIRWAY].texture = texture.data();
  for (auto& c : cells_[0]) c.lie = uint8_t(LIE_FAIRWAY << 4 | 6);
  gRandIndex = 200;
  ASSERT_EQ(BlimpCam::SetupForShot(gCells, W, H, 1), ERR_NONE);
  gLieTextures = saved;
  // The first row's draws, from index 200 on.
  uint8_t index = 200;
  for (int32_t x = 0; x < 50; ++x) {
    const uint8_t texel = uint8_t(255 - gRandTable[index++]);
    EXPECT_EQ(gBlimpCam.mapPixels[x], uint16_t(3 * texel + 6)) << x;
  }
}

TEST_F(BlimpMap, TheWindowScrollsWithTheBallAndStopsAtTheMapsEdges) {
  ASSERT_EQ(BlimpCam::SetupForShot(gCells, W, H, 1), ERR_NONE);
  player_.ballLiePoint = Vec3{0.0f, 200.0f, 0.0f};
  struct Case {
    Vec3 ball;
    bool centredX, centredY;
  } cases[] = {
      {{0.0f, 0.0f, 5.0f}, true, true},
      {{95.0f, 0.0f, 5.0f}, false, true},    // near the map's left edge
      {{-99.0f, 0.0f, 5.0f}, false, true},   // its right edge
      {{0.0f, -299.0f, 5.0f}, true, false},  // its top
      {{0.0f, 299.0f, 5.0f}, true, false},   // its bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ball.x << "," << c.ball.y);
    player_.ball.position = c.ball;
    gBlimpCam.Draw(1000, 1);
    EXPECT_EQ(gBlimpCam.markerX == 672, c.centredX);
    EXPECT_EQ(gBlimpCam.markerY == 102, c.centredY);
    EXPECT_GE(gBlimpCam.markerX, 562);
    EXPECT_LE(gBlimpCam.markerX, 782);
    EXPECT_GE(gBlimpCam.markerY, 20);
    EXPECT_LE(gBlimpCam.markerY, 185);
  }
  player_.ball.position = Vec3{95.0f, 0.0f, 5.0f};
  gBlimpCam.Draw(1000, 1);
  EXPECT_LT(gBlimpCam.markerX, 672) << "drawn left of the window's centre";
}

TEST_F(BlimpMap, TheSpinPictureStaysStillUntilTheBallMovesAndTwentyYardsUpIsTheTopLevel) {
  LoadSpinBanks();
  gShotCarry = 200.0f;
  gLandingPoint = Vec3{0.0f, -100.0f, 0.0f};
  player_.ballLiePoint = Vec3{0.0f, 200.0f, 0.0f};
  player_.ball.position = Vec3{0.0f, 100.0f, 20.0f};
  player_.ball.spin = Vec3{10.0f, 0.0f, 2.0f};  // draw spin, |S| about 10.2
  ASSERT_EQ(BlimpCam::SetupForShot(gCells, W, H, 1), ERR_NONE);
  gBlimpCam.spinFrame = 0;
  gBlimpCam.nextSpinTime = 0;
  gBlimpCam.Show();
  ASSERT_EQ(gBlimpCam.live, 1);
  // Shown: the first drawing counts as a move.
  EXPECT_EQ(gBlimpCam.spinFrame, 1);
  EXPECT_EQ(gBlimpCam.iconFrame, 3 * 13 + 1) << "22 yards over the lie: level 13";
  const uint32_t t0 = gBlimpCam.nextSpinTime;
  // Still where it was shown: however late, the picture does not turn.
  for (uint32_t t : {t0 + 10u, t0 + 5000u}) {
    gBlimpCam.Draw(t, 0);
    EXPECT_EQ(gBlimpCam.spinFrame, 1);
  }
  // Moved: it turns at |S| / 2 steps a second.
  player_.ball.position = Vec3{0.0f, 90.0f, 20.0f};
  gBlimpCam.nextSpinTime = 10000;
  gBlimpCam.Draw(10000, 0);
  EXPECT_EQ(gBlimpCam.spinFrame, 2);
  EXPECT_NEAR(double(gBlimpCam.nextSpinTime - 10000), 1000.0 / (std::sqrt(104.0) * 0.5), 1.0);
  gBlimpCam.Draw(10001, 0);
  EXPECT_EQ(gBlimpCam.spinFrame, 2) << "not yet due";
  // The sprite is on the window's centre, left of it by the height.
  bool ballSeen = false;
  for (int32_t y = 95; y < 110; ++y)
    for (int32_t x = 640; x < 672; ++x) ballSeen |= Drawn(x, y) != gBlimpCam.mapPixels[0] && Drawn(x, y) != 0;
  EXPECT_TRUE(ballSeen);
  // Low down: level 1.
  player_.ball.position = Vec3{0.0f, 80.0f, -1.5f};
  player_.ball.spin = Vec3{0.0f, 0.0f, -3.0f};
  gBlimpCam.Draw(20000, 0);
  EXPECT_EQ(gBlimpCam.iconFrame - gBlimpCam.spinFrame, 3);
}

}  // namespace
