/*
 * Checks RenderView over a flat hole by reading pixels back from the colour and depth buffers and
 * by watching two globals, gWaterBox for the water pass and gLastGridOverlay for the grid. The
 * fixture writes its own bar and torn-edge images to a temporary folder, loads them, and points
 * gCurPlayer and gGame at its own members. Tests set the lie and grid options they need, then draw
 * through View.
 */
#include "course/view/render_view.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/util/file_spec.h"
#include "course/render/flat_hole_testing.h"
#include "course/render/grid_overlay.h"
#include "course/render/water.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "roundui/in_round_screen.h"
#include "tools/mkdata/writers/bigwriter.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

// The 16-bit forms of the palette colours SetUp gives the two images: 0xFF0000FF is pure blue and
// fills the low five bits, 0xFFFF0000 is pure red and fills the top five.
constexpr uint16_t kBarColour = 0x001F, kTearColour = 0xF800;
constexpr int32_t kBarHeight = 10, kTearHeight = 4;

class OneView : public rendertest::FlatHole {
 protected:
  void SetUp() override {
    FlatHole::SetUp();
    // The in-round bar and torn edge, with their hot spots at the top left, from a "ui.viv" of a folder of our own.
    dir_ = ::testing::TempDir() + "oneview-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir_);
    mkdata::BigArchive ui;
    // 8-bit with a colour table of their own, through which the view
    // stamps the nearest depth under them.
    const auto bank = [](int h, uint32_t argb) {
      std::vector<uint32_t> palette(256, 0xFF000000u);
      // Every pixel of the image is index 1, so this one entry colours all of it.
      palette[1] = argb;
      return mkdata::shapebankbytes(
          {mkdata::shape8("grfx", 800, uint16_t(h), std::vector<uint8_t>(size_t(800 * h), 1), palette)});
    };
    ASSERT_TRUE(ui.add("bluebar.fsh", bank(kBarHeight, 0xFF0000FFu)));
    ASSERT_TRUE(ui.add("tear.fsh", bank(kTearHeight, 0xFFFF0000u)));
    ASSERT_TRUE(ui.write(dir_ + "/ui.viv"));
    const char* home = std::getenv("FAIRMOOR_HOME");
    // Kept for TearDown, which unsets the variable when the saved text is empty.
    savedHome_ = home ? home : "";
    setenv("FAIRMOOR_HOME", dir_.c_str(), 1);
    FileSpec folder{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&folder), ERR_NONE);
    ASSERT_EQ(LoadInRoundImages(&folder), ERR_NONE);
    ASSERT_NE(GetUiShapeBank(0), nullptr);
    camera_.focus = {0.0f, 60.0f, 0.0f};
    Camera::SetHeadingAndUpdate(&camera_, 0);
    gCurPlayer = &player_;
    gGame = &game_;
    // The record is global, so it is emptied here to keep an earlier test's request out of this
    // one.
    gLastGridOverlay = GridOverlayRequest{};
  }
  void TearDown() override {
    FreeInRoundImages();
    // Both globals point at members of the fixture, which is destroyed after each test, so they
    // must not keep those addresses.
    gCurPlayer = nullptr;
    gGame = nullptr;
    std::filesystem::remove_all(dir_);
    if (savedHome_.empty()) unsetenv("FAIRMOOR_HOME");
    else setenv("FAIRMOOR_HOME", savedHome_.c_str(), 1);
    FlatHole::TearDown();
  }
  // The depth target is a parameter so that an inset can also be drawn without one.
  void View(uint8_t inset, uint8_t figures, OffscreenBuffer* depth) {
    const Rect r{0, 0, VW, VH};
    EXPECT_EQ(RenderView(&camera_, &buffer_, depth, &r, 0, inset, figures), ERR_NONE);
  }
  std::string dir_, savedHome_;
  Player player_;
  Game game_;
};

TEST_F(OneView, AFullViewEndsAboveTheBarWhichStandsNearestOfAll) {
  View(0, 0, &buffer_);
  const int32_t barTop = VH - kBarHeight;
  for (int32_t y = barTop; y < VH; ++y) {
    EXPECT_EQ(Px(colour_, VW / 2, y), kBarColour) << y;
    EXPECT_EQ(Px(depth_, VW / 2, y), 0) << y;
  }
  // The torn edge covers the terrain's last rows.
  for (int32_t y = barTop - kTearHeight; y < barTop; ++y) {
    EXPECT_EQ(Px(colour_, 3, y), kTearColour) << y;
    EXPECT_EQ(Px(depth_, 3, y), 0) << y;
  }
  // Above it the ground, with its own depth.
  const uint16_t ground = Px(colour_, VW / 2, barTop - kTearHeight - 1);
  // This row is the first above the torn edge, so neither overlay may have touched its colour or
  // depth.
  EXPECT_NE(ground, kTearColour);
  EXPECT_NE(ground, 0x1234);
  EXPECT_NE(Px(depth_, VW / 2, barTop - kTearHeight - 1), 0);
}

TEST_F(OneView, AnInsetGetsNeitherWaterNorBarButStillItsGrid) {
  player_.ball.SetLie(LIE_FAIRWAY);
  game_.SetFairwayGrid(1);
  for (OffscreenBuffer* depth : {&buffer_, static_cast<OffscreenBuffer*>(nullptr)}) {
    // An arbitrary rectangle that the water pass would replace: finding it unchanged shows the
    // pass did not run, whereas the full view at the end leaves kEmptyRect.
    const Rect marker{1, 2, 3, 4};
    gWaterBox = marker;
    View(1, kViewGridOverlay, depth);
    EXPECT_EQ(gWaterBox, marker) << "no water pass in an inset";
    EXPECT_NE(Px(colour_, VW / 2, VH - 1), kBarColour);
    EXPECT_NE(Px(colour_, 3, VH - kBarHeight - 1), kTearColour);
    EXPECT_EQ(gLastGridOverlay.made, 1);
    EXPECT_EQ(gLastGridOverlay.inset, 1);
  }
  // The full view looks for its water (this hole has none).
  View(0, 0, &buffer_);
  EXPECT_EQ(gWaterBox, kEmptyRect);
}

TEST_F(OneView, TheGridFollowsTheLieAndTheOptions) {
  // The fringe row counts as drawn even with GRID_OFF, because RenderView hands the green's
  // setting on and a request is still made. The fairway row gets GRID_SQUARE whatever the green's
  // setting, and the tee row gets nothing although the fairway grid is on.
  const struct {
    uint8_t lie;
    int fairwayGrid;
    uint32_t greenGrid;
    bool drawn;
    uint32_t kind;
  } cases[] = {
      {LIE_TEE, 1, GRID_SQUARE, false, 0},        {LIE_FRINGE, 1, GRID_OFF, true, GRID_OFF},
      {LIE_GREEN, 0, GRID_CIRCULAR, true, GRID_CIRCULAR}, {LIE_FAIRWAY, 1, GRID_OFF, true, GRID_SQUARE},
      {LIE_ROUGH, 0, GRID_SQUARE, false, 0},
  };
  for (const auto& c : cases) {
    player_.ball.SetLie(c.lie);
    game_.SetFairwayGrid(c.fairwayGrid);
    game_.SetGreenGrid(c.greenGrid);
    // Emptied for each row, or the fairway row's request would still be there when the rough row
    // expects none.
    gLastGridOverlay = GridOverlayRequest{};
    View(0, kViewGridOverlay, &buffer_);
    EXPECT_EQ(gLastGridOverlay.made == 1, c.drawn) << int(c.lie);
    if (c.drawn) {
      EXPECT_EQ(gLastGridOverlay.kind, c.kind) << int(c.lie);
      // The grid lies over the terrain, above the bar.
      EXPECT_EQ(gLastGridOverlay.rect.bottom, VH - kBarHeight) << int(c.lie);
    }
  }
  // Without the grid bit nothing is asked.
  gLastGridOverlay = GridOverlayRequest{};
  // On the green a request is made whatever the options say, so only the missing flag bit can
  // account for none here.
  player_.ball.SetLie(LIE_GREEN);
  View(0, 0, &buffer_);
  EXPECT_EQ(gLastGridOverlay.made, 0);
}

}  // namespace
