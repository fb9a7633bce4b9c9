// The horizon: where the panorama starts for a heading, its wrap, its size
// in an inset, the sky above it and the water's depth below it.
#include "course/terrain/hole_render.h"

#include <gtest/gtest.h>

#include "app/res/brush.h"
#include "app/util/app_globals.h"
#include "app/res/testfiles.h"
#include "course/load/hole_loading_testing.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"

namespace {

constexpr int kPieceWidth = 100, kPieceHeight = 50;
uint16_t PieceColour(int k) { return static_cast<uint16_t>(0x1000 + 0x0421 * k); }

class Horizon : public restest::TempInstall {
 protected:
  void SetUp() override {
    TempInstall::SetUp();
    initrow();
    gScreenWidth = 800;
    gScreenHeight = 600;
    // The rows the tests look at; the memory manager's arena holds no more.
    colour_ = createwindow(800, 250, 16, 0);
    depth_ = createwindow(400, 250, 16, 0);
    ASSERT_NE(colour_, nullptr);
    ASSERT_NE(depth_, nullptr);
    for (Window* w : {colour_, depth_}) {
      setwindow(w);
      resetclip();
      clearwindow(0);
    }
    for (int k = 0; k < kHorizonPieces; ++k) {
      const std::string name = "piece" + std::to_string(k) + ".fsh";
      Put("install/DATA/" + name, holetest::ImageFile(kPieceWidth, kPieceHeight, 0, PieceColour(k)));
      ASSERT_EQ(Brush::Load(&gHorizonPieces[k], &data_, name.c_str(), BRUSH_UNPACK_ON_LOAD, 0, 0, 0), ERR_NONE);
    }
    ASSERT_EQ(PrepareHorizon(), ERR_NONE);
    camera_.focal = 400.0f;
    camera_.screenCentreXf = 400.0f;
    camera_.screenCentreYf = 242.0f;
    camera_.eyeHeight = 2.453f;  // focus on the ground at 0
    ResetHorizonLevel();
  }
  void TearDown() override {
    for (Brush& b : gHorizonPieces) Brush::Free(&b), b = Brush{};
    for (HorizonGround& g : gHorizonGround) g = {};
    gHorizon = {};
    disposewindow(colour_);
    disposewindow(depth_);
    termrow();
    TempInstall::TearDown();
  }
  static uint16_t At(Window* w, int x, int y) { return getle16(w->base + w->rowtable[y] + w->coltable[x]); }
  void Draw(int32_t heading, const int32_t view[4]) {
    camera_.heading = heading;
    DrawHorizon(&camera_, colour_, depth_, view, 0, 0);
  }

  Window* colour_ = nullptr;
  Window* depth_ = nullptr;
  Camera camera_{};
};

TEST_F(Horizon, TotalsAndSky) {
  EXPECT_EQ(gHorizon.total, 12 * kPieceWidth);
  EXPECT_EQ(gHorizon.height, kPieceHeight);
  EXPECT_EQ(gHorizon.before[3], 300);
  EXPECT_EQ(gHorizon.through[3], 400);
  EXPECT_EQ(gHorizon.sky, PieceColour(0));
}

TEST_F(Horizon, PiecesStartWhereTheHeadingPutsThem) {
  const int32_t full[4] = {0, 0, 800, 250};
  struct Case {
    int32_t heading;
    int x;            // a column where a piece starts
    int left, right;  // the pieces either side of it
  } cases[] = {
      {0, 80, 11, 0},      // 800 wide: the 640 view's panorama is centred
      {0, 180, 0, 1},
      {4315, 1, 11, 0},    // off = T - 1: the last piece first, one column of it
      {16384, 80, 2, 3},   // a quarter turn on: 300 columns further
  };
  const int line = 242;  // the camera's horizon row at elevation 0
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    Draw(c.heading, full);
    EXPECT_EQ(At(colour_, c.x - 1, line - 1), PieceColour(c.left));
    EXPECT_EQ(At(colour_, c.x, line - 1), PieceColour(c.right));
  }
  // Sky above the pieces, the pieces' full height above the line.
  Draw(0, full);
  EXPECT_EQ(At(colour_, 300, 10), gHorizon.sky);
  EXPECT_EQ(At(colour_, 300, line - kPieceHeight), PieceColour(2));
  EXPECT_EQ(At(colour_, 300, line), 0);
}

TEST_F(Horizon, AnInsetOfHalfTheScreenHeightDrawsHalfSizePieces) {
  const int32_t inset[4] = {0, 0, 400, 300};
  Draw(0, inset);
  // Piece 0 starts at 80 / 2 and is 50 x 25.
  EXPECT_EQ(At(colour_, 39, 241), PieceColour(11));
  EXPECT_EQ(At(colour_, 40, 241), PieceColour(0));
  EXPECT_EQ(At(colour_, 89, 241), PieceColour(0));
  EXPECT_EQ(At(colour_, 90, 241), PieceColour(1));
  EXPECT_EQ(At(colour_, 45, 242 - 25), PieceColour(0));
  EXPECT_EQ(At(colour_, 45, 242), 0);
  EXPECT_EQ(At(colour_, 500, 241), 0);  // nothing past the inset
}

TEST_F(Horizon, WaterGroundMarksTheDepthOfTheMainViewOrTheInset) {
  gHorizonGround[0] = {LIE_WATER, 3};
  const int32_t full[4] = {0, 0, 800, 250};
  Draw(0, full);
  EXPECT_EQ(At(depth_, 100, 245), 0xFFFF);
  EXPECT_EQ(At(depth_, 200, 245), 0);  // piece 1: the default ground
  EXPECT_EQ(At(depth_, 100, 200), 0);  // above the ground band
  const int32_t inset[4] = {0, 0, 400, 250};
  Draw(0, inset);
  EXPECT_EQ(At(depth_, 40, 247), 0x7FFF);
}

TEST_F(Horizon, ACapturedLevelStaysUntilReset) {
  const int32_t full[4] = {0, 0, 800, 250};
  CaptureHorizonLevel();
  Draw(0, full);
  EXPECT_TRUE(gHorizonLevel.frozen);
  EXPECT_FALSE(gHorizonLevel.capture);
  // The given line is ignored while frozen.
  DrawHorizon(&camera_, colour_, nullptr, full, 1, 200);
  EXPECT_EQ(At(colour_, 300, 241), PieceColour(2));
  ResetHorizonLevel();
  DrawHorizon(&camera_, colour_, nullptr, full, 1, 200);
  EXPECT_EQ(At(colour_, 300, 199), PieceColour(2));
}

}  // namespace
