// The overhead hole map over a grid made in memory, on the live display:
// its size and place, the option, the hit test, the drag held to the cone
// and snapped to the ground, the ball marker, the player dots and the blink.
#include "roundui/overhead_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/res/sprite_bank.h"
#include "app/ui/live_screen_testing.h"
#include "course/load/hole_description.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain_testing.h"
#include "course/view/camera.h"
#include "os/input.h"
#include "os/message.h"
#include "os/time.h"
#include "app/util/input_poll.h"
#include "round/game/game.h"
#include "round/physics/launch.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/in_round_screen.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

constexpr uint16_t kFairway = 0x07E0;  // the map colour of the fairway
constexpr uint16_t kView = 0x18C3;     // the view under the map

// A grid of W x H cells, all fairway but the first 20 columns of water;
// with W 120 and H 276 one map pixel is one cell.
class MapTest : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    std::memcpy(savedTargetable_, gLieTargetable, sizeof savedTargetable_);
    std::memcpy(savedColours_, gLieMapColours, sizeof savedColours_);
    for (auto& t : gLieTargetable) t = 0;
    gLieTargetable[LIE_FAIRWAY] = 1;
    for (int s = 0; s < kShadeLevels; ++s) gLieMapColours[LIE_FAIRWAY][s] = kFairway;
    game_.roundRunning = 1;
    game_.header.courseIndex = 0;
    game_.header.currentHole = 8;
    // The grids give the first placement's pin; the game's own pick is random.
    game_.header.pinPlacement = 0;
    game_.roster = &roster_;
    gGame = &game_;
    player_.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    player_.viewOptions = DEFAULT_VIEW_OPTIONS;
    roster_.players[0] = &player_;
    gCurPlayer = &player_;
    savedCamera_ = gMainCamera;
    gMainCamera.heading = 0;
    Fill(Drawn(), {0, 0, kWidth, kHeight}, kView);
    Fill(EraseBuffer(), {0, 0, kWidth, kHeight}, kView);
  }
  void TearDown() override {
    gAimPoint = Vec3{};
    gMainCamera = savedCamera_;
    delete gOverheadMap;
    OverheadMapImage::Release();
    gHoleMap.enabled = 1;
    grid_.reset();
    roster_.players[0] = nullptr;
    gGame = nullptr;
    gCurPlayer = nullptr;
    std::memcpy(gLieTargetable, savedTargetable_, sizeof savedTargetable_);
    std::memcpy(gLieMapColours, savedColours_, sizeof savedColours_);
    LiveScreenTest::TearDown();
  }

  void MakeGrid(int32_t w, int32_t h, int32_t waterColumns = 20) {
    OverheadMapImage::FreeBitmap();
    grid_ = std::make_unique<TestGrid>(w, h);
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) grid_->C(i, j).lie = uint8_t((i < waterColumns ? LIE_WATER : LIE_FAIRWAY) << 4);
    ASSERT_TRUE(grid_->Publish());
  }
  // The map of the standard grid as the in-round screen makes it.
  void MakeMap() {
    MakeGrid(120, 276);
    gOverheadMap = new OverheadMap();
    ASSERT_NE(gHoleMap.mapPicture, nullptr);
  }
  // The screen point of a cell of the standard grid.
  static Point ScreenOfCell(int32_t i, int32_t j) { return Point{6 + i, gMapTop + j}; }
  Vec3 WorldOfCell(int32_t i, int32_t j) const { return Vec3{grid_->X(float(i)), grid_->Y(float(j)), 0.0f}; }
  void PlaceBall(int32_t i, int32_t j) {
    player_.ballLiePoint = WorldOfCell(i, j);
    player_.ball.position = player_.ballLiePoint;
    player_.ball.flags = BALL_ON_GROUND | LIE_FAIRWAY;
  }

  Game game_;
  Roster roster_;
  ::Player player_;
  std::unique_ptr<TestGrid> grid_;
  Camera savedCamera_{};
  uint8_t savedTargetable_[kLieClasses];
  uint32_t savedColours_[kColourClasses][kShadeLevels];
};

}  // namespace

TEST_F(MapTest, AWideGridIsLimitedByItsWidthAndAnyOtherByItsHeight) {
  struct Case {
    int32_t w, h;
    bool byWidth;
  };
  for (const Case& c : {Case{400, 100, true}, Case{100, 600, false}, Case{120, 276, false}, Case{330, 552, true},
                        Case{40, 60, true}, Case{700, 1400, false}}) {
    MakeGrid(c.w, c.h, 0);
    OverheadMapImage::Build(gCells, c.w, c.h);
    ASSERT_NE(gHoleMap.mapPicture, nullptr) << c.w << "x" << c.h;
    if (c.byWidth)
      EXPECT_TRUE(gHoleMap.width == 169 || gHoleMap.width == 168) << c.w << "x" << c.h << ": " << gHoleMap.width;
    else
      EXPECT_TRUE(gHoleMap.height == 280 || gHoleMap.height == 279) << c.w << "x" << c.h << ": " << gHoleMap.height;
    EXPECT_LE(gHoleMap.width, 169);
    EXPECT_LE(gHoleMap.height, 280);
    EXPECT_EQ(gHoleMap.screenRect, (Rect{6, 208 - gHoleMap.height / 2, 6 + gHoleMap.width,
                                         208 - gHoleMap.height / 2 + gHoleMap.height}));
    EXPECT_EQ(gMapTop, gHoleMap.screenRect.top);
    // The whole terrain part is ground, its last row and column too: the
    // grid was read inside its bounds up to its far edge.
    EXPECT_EQ(gHoleMap.PictureAt(gHoleMap.width - 5, gHoleMap.height - 5), kFairway);
    EXPECT_EQ(gHoleMap.PictureAt(0, 0), kFairway);
    // The shadow's strip to the right and below.
    EXPECT_EQ(gHoleMap.PictureAt(gHoleMap.width - 1, gHoleMap.height - 1), kMapShadow);
    EXPECT_EQ(gHoleMap.PictureAt(2, gHoleMap.height - 1), 0);
  }
}

TEST_F(MapTest, WithTheOptionOffNothingIsDrawnNothingHitsAndAPressDoesNotAim) {
  player_.viewOptions &= ~VIEW_OVERHEAD_MAP;
  MakeGrid(120, 276);
  gOverheadMap = new OverheadMap();
  EXPECT_EQ(gHoleMap.mapPicture, nullptr);
  gOverheadMap->rect = Rect{6, 68, 130, 348};  // where it would stand
  gOverheadMap->Draw(0);
  OverheadMapImage::Draw(0);
  EXPECT_EQ(Pixel(Drawn(), 60, 200), kView);
  EXPECT_FALSE(gOverheadMap->HitTest(60, 200, 0));
  gAimPoint = Vec3{1, 2, 3};
  EXPECT_FALSE(gOverheadMap->MouseDown(60, 200, 0));
  EXPECT_EQ(gAimPoint.x, 1.0f);
  // Turned on again, the next draw builds it.
  player_.viewOptions |= VIEW_OVERHEAD_MAP;
  gOverheadMap->Draw(0);
  ASSERT_NE(gHoleMap.mapPicture, nullptr);
  EXPECT_EQ(Pixel(Drawn(), 6 + 60, gMapTop + 100), kFairway);
}

TEST_F(MapTest, ThePictureStandsAtTheLeftWithItsShadowAndTheFlagAtThePin) {
  HoleInfo info{};
  info.width = 120;
  info.height = 276;
  info.pinCells[0] = 70 + 40 * 120;
  MakeGrid(120, 276);
  grid_->Publish(&info);
  gOverheadMap = new OverheadMap();
  gOverheadMap->Draw(0);
  EXPECT_EQ(gHoleMap.width, 124);
  EXPECT_EQ(gHoleMap.height, 280);
  EXPECT_EQ(gMapTop, 68);
  EXPECT_EQ(gOverheadMap->rect, gHoleMap.screenRect);
  // Water is not ground: the view shows through, but for the shadow of the
  // ground to its left, 4 pixels right and down.
  EXPECT_EQ(Pixel(Drawn(), 6 + 10, 68 + 100), kView);
  EXPECT_EQ(Pixel(Drawn(), 6 + 20, 68 + 100), kFairway);
  EXPECT_EQ(Pixel(Drawn(), 6 + 122, 68 + 100), kMapShadow);
  // The pin's flag: the pole in the icon's column 1 over the cup, the
  // pennant beside it.
  Vec3 pin{};
  game_.GetPinPosition(&pin);
  const Point p = WorldToMapPixel(pin);
  EXPECT_EQ(gHoleMap.PictureAt(p.x, p.y - 5), kMapAimColour);
  EXPECT_EQ(gHoleMap.PictureAt(p.x + 1, p.y - 5), kMapAimColour);
  EXPECT_EQ(gHoleMap.PictureAt(p.x, p.y - 1), kMapAimColour);
  EXPECT_EQ(gHoleMap.PictureAt(p.x + 1, p.y - 2), kFairway);
  // The depth under the picture loses bit 15, beside it not.
  Window* z = Drawn().zbuffer;
  ASSERT_NE(z, nullptr);
  FillBufferRect(&Drawn(), 0, 0, 0, 0, 0);
  auto depth = [z](int x, int y) { return reinterpret_cast<uint16_t*>(z->base + z->rowtable[y] + z->coltable[x]); };
  *depth(6 + 50, 68 + 50) = 0xFFFF;
  *depth(6 + 10, 68 + 50) = 0xFFFF;
  OverheadMapImage::DrawTransparent();
  EXPECT_EQ(*depth(6 + 50, 68 + 50), 0x7FFF);
  EXPECT_EQ(*depth(6 + 10, 68 + 50), 0xFFFF);
  // While the view carries its composed overlay the map draws nothing.
  gHoleMap.enabled = 0;
  Fill(Drawn(), {0, 0, kWidth, kHeight}, kView);
  OverheadMapImage::Draw(0);
  EXPECT_EQ(Pixel(Drawn(), 6 + 50, 68 + 50), kView);
}

TEST_F(MapTest, TheHitTestAcceptsOnlyTargetableGroundAndEmptyPixelsSnapTwoInside) {
  MakeMap();
  const Point water = ScreenOfCell(5, 100), ground = ScreenOfCell(50, 100);
  EXPECT_FALSE(gOverheadMap->HitTest(water.x, water.y, 0));
  EXPECT_TRUE(gOverheadMap->HitTest(ground.x, ground.y, 0));
  EXPECT_FALSE(gOverheadMap->HitTest(3, 200, 0)) << "left of the map";
  PlaceBall(60, 250);
  gAimPoint = Vec3{5, 5, 5};
  EXPECT_FALSE(gOverheadMap->MouseDown(water.x, water.y, 0)) << "a press on water is refused";
  EXPECT_EQ(gAimPoint.x, 5.0f);

  struct Case {
    Point in;
    int32_t x;
  };
  for (const Case& c : {Case{{5, 100}, 22}, Case{{0, 30}, 22}, Case{{122, 100}, 117}, Case{{200, 100}, 117},
                        Case{{50, 100}, 50}}) {
    Point p = c.in;
    const Vec3 w = SnapToMapTerrain(&p);
    EXPECT_EQ(p.x, c.x) << c.in.x;
    EXPECT_FLOAT_EQ(w.x, grid_->X(float(c.x))) << c.in.x;
  }
}

TEST_F(MapTest, ADragSixtyDegreesLeftAimsOnTheConesLeftEdgeAtTheSameDistance) {
  MakeMap();
  PlaceBall(80, 250);  // at (-20, 112); the view looks toward -y, up the map
  const Vec3 ball = player_.ballLiePoint;
  const Point press = ScreenOfCell(80, 150);
  // 60 yards away, 60 degrees left of the view.
  const double a = -60.0 * M_PI / 180.0;
  const Vec3 dragged{ball.x - float(std::sin(a) * 60.0), ball.y - float(std::cos(a) * 60.0), 0.0f};
  const Point to = ScreenOfCell(int32_t(std::lround(60.0f - dragged.x)), int32_t(std::lround(dragged.y + 138.0f)));
  gAimPoint = Vec3{};
  Screen screen;
  screen.AddControl(gOverheadMap);
  Move(press.x, press.y);
  Button(true, press.x, press.y);
  {
    // The player moves on until the aim follows (the drag may pull the
    // pointer back to its last point meanwhile), and always lets go.
    Player player([&] {
      EXPECT_TRUE(WaitFor([] { return gAimPoint.y != 0.0f; })) << "the first pass aims at the press";
      EXPECT_NEAR(gAimPoint.y, 12.0f, 1.0f);
      bool followed = false;
      for (int k = 0; k < 100 && !followed; ++k) {
        Move(to.x, to.y);
        os::sleepms(20);
        followed = gAimPoint.x > 5.0f;
      }
      EXPECT_TRUE(followed);
      Button(false, to.x, to.y);
    });
    Deliver(screen, 2);
  }
  screen.RemoveControl(gOverheadMap);
  const int32_t heading = GetHeadingTo(&ball, &gAimPoint) & 0xFFFF;
  EXPECT_NEAR(int16_t(uint16_t(heading)), -0x2000, 0x180) << "on the left edge of the cone";
  EXPECT_NEAR(HorizontalLength(Vec3{gAimPoint.x - ball.x, gAimPoint.y - ball.y, 0}), 60.0f, 1.5f);
  // The aim line runs from the ball to the aim on the map.
  const Point mid = ScreenOfCell(int32_t(std::lround(60.0f - (ball.x + gAimPoint.x) / 2)),
                                 int32_t(std::lround((ball.y + gAimPoint.y) / 2 + 138.0f)));
  int lit = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) lit += Pixel(Drawn(), mid.x + dx, mid.y + dy) == kMapAimColour;
  EXPECT_GT(lit, 0);
}

TEST_F(MapTest, ADragWhoseReleaseIsLostEndsWhenTheWindowIsClosed) {
  MakeMap();
  PlaceBall(80, 250);
  const Point press = ScreenOfCell(80, 150);
  gAimPoint = Vec3{};
  Screen screen;
  screen.AddControl(gOverheadMap);
  Move(press.x, press.y);
  Button(true, press.x, press.y);
  {
    // The button is never let go; the player closes the window instead.
    Player player([&] {
      EXPECT_TRUE(WaitFor([] { return gAimPoint.y != 0.0f; }));
      SDL_Event e{};
      e.type = SDL_QUIT;
      Push(e);
    });
    Deliver(screen, 2);
  }
  // Here: the drag returned with the button still held.
  screen.RemoveControl(gOverheadMap);
  EXPECT_NEAR(gAimPoint.y, 12.0f, 1.0f);
  os::Msg m;
  while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) {
  }
  os::clearkeystate();
}

TEST_F(MapTest, APressWhileAnotherMachinePlaysIsTakenAndOneOutsideARoundIsNot) {
  MakeMap();
  PlaceBall(60, 250);
  const Point ground = ScreenOfCell(50, 100);
  game_.roundRunning = 0;
  EXPECT_FALSE(gOverheadMap->MouseDown(ground.x, ground.y, 0));
  game_.roundRunning = 1;
  gOverheadMap->Enable(0, 0);
  EXPECT_FALSE(gOverheadMap->MouseDown(ground.x, ground.y, 0)) << "disabled during a swing";
}

namespace {

// A bank of n solid 3 x 3 frames; frame k (from 1) has the colour 0x100 + k.
MemHandle MarkerBank(int n) {
  std::vector<mkdata::ShapeImage> frames;
  for (int k = 1; k <= n; ++k) frames.push_back(mkdata::shape16("m" + std::to_string(k), 3, 3,
                                                                std::vector<uint16_t>(9, uint16_t(0x100 + k))));
  const std::vector<uint8_t> bytes = mkdata::shapebankbytes(frames);
  MemHandle h = AllocHandle(uint32_t(bytes.size()), 0);
  std::memcpy(LockHandle(h), bytes.data(), bytes.size());
  UnlockHandle(h);
  return h;
}

}  // namespace

TEST_F(MapTest, TheMarkerRisesThroughItsFramesWithTheShadowBesideItAndNoneForAHoledOrDrownedBall) {
  MakeMap();
  PlaceBall(60, 250);
  gOverheadMap->Draw(0);
  SpriteBank bank{};
  ASSERT_EQ(SpriteBank::Adopt(&bank, MarkerBank(22)), ERR_NONE);
  ASSERT_EQ(Sprite::Open(&Drawn(), &bank, 1, &gHoleMap.markerSprite, 0x10000, 0, 0, nullptr, 0, 0, 0, 0), ERR_NONE);
  gHoleMap.markerBank = &bank;
  gHoleMap.markerFrame = 1;
  // The shadow icon: entry 2 of the ball's shadow bank, one opaque pixel.
  std::vector<mkdata::ShapeImage> shadows;
  for (int k = 0; k < 3; ++k) shadows.push_back(mkdata::shape32("s", 1, 1, {0xFFF80000u}));
  const std::vector<uint8_t> sb = mkdata::shapebankbytes(shadows);
  const MemHandle savedShadow = gBallShapes[1];
  gBallShapes[1] = AllocHandle(uint32_t(sb.size()), 0);
  std::memcpy(LockHandle(gBallShapes[1]), sb.data(), sb.size());
  UnlockHandle(gBallShapes[1]);

  // In the air 20 yards above the pin: the top three frames, the shadow 13
  // pixels right.
  player_.ball.flags = LIE_FAIRWAY;
  player_.ball.motion = MOTION_MOVING;
  const Vec3 air = WorldOfCell(60, 200) + Vec3{0, 0, 20};
  const Point s = ScreenOfCell(60, 200);
  for (int frame : {19, 20, 21, 19}) {
    OverheadMapImage::DrawMarkers(air);
    EXPECT_EQ(Pixel(Drawn(), s.x, s.y), uint16_t(0x100 + frame)) << frame;
    EXPECT_EQ(Pixel(Drawn(), s.x + 13, s.y), 0xF800);
  }
  // On the ground at the pin's height: the bottom frames, no shadow.
  player_.ball.flags = BALL_ON_GROUND | LIE_FAIRWAY;
  OverheadMapImage::DrawMarkers(WorldOfCell(60, 200));
  EXPECT_EQ(Pixel(Drawn(), s.x, s.y), uint16_t(0x100 + 2));
  EXPECT_EQ(Pixel(Drawn(), s.x + 13, s.y), kFairway) << "the old shadow is put back";
  // Holed, or resting in water: no marker, the last one put back.
  player_.ball.flags = BALL_ON_GROUND | BALL_HOLED | LIE_GREEN;
  OverheadMapImage::DrawMarkers(WorldOfCell(60, 200));
  EXPECT_EQ(gHoleMap.markerRect, kEmptyRect);
  EXPECT_EQ(Pixel(Drawn(), s.x, s.y), kFairway);
  player_.ball.flags = BALL_ON_GROUND | LIE_WATER;
  player_.ball.motion = 0;
  OverheadMapImage::DrawMarkers(WorldOfCell(60, 200));
  EXPECT_EQ(gHoleMap.markerRect, kEmptyRect);

  Sprite::Close(&gHoleMap.markerSprite);
  gHoleMap.markerFrame = -1;
  gHoleMap.markerBank = nullptr;
  SpriteBank::Free(&bank);
  FreeHandle(gBallShapes[1]);
  gBallShapes[1] = savedShadow;
}

TEST_F(MapTest, TheBallDotBlinksEveryQuarterSecondUntilTheControlIsDisabled) {
  MakeMap();
  PlaceBall(60, 250);
  gOverheadMap->Draw(0);
  const Point b = ScreenOfCell(60, 250);
  os::settickoffset(0);
  gOverheadMap->lastBlink = os::ticks();
  gOverheadMap->Idle();
  EXPECT_NE(Pixel(Drawn(), b.x, b.y), kMapBlinkColour) << "not yet a quarter second";
  os::settickoffset(260);
  gOverheadMap->Idle();
  EXPECT_EQ(gOverheadMap->blinkOn, 0) << "the first change turns it off";
  EXPECT_NE(Pixel(Drawn(), b.x, b.y), kMapBlinkColour);
  os::settickoffset(520);
  gOverheadMap->Idle();
  EXPECT_EQ(gOverheadMap->blinkOn, 1);
  EXPECT_EQ(Pixel(Drawn(), b.x, b.y), kMapBlinkColour);
  EXPECT_EQ(Pixel(Drawn(), b.x + 1, b.y + 1), kMapBlinkColour);
  EXPECT_EQ(FramePixel(b.x, b.y), kMapBlinkColour) << "copied to the display at once";
  gOverheadMap->Enable(0, 0);
  os::settickoffset(1100);
  gOverheadMap->Idle();
  EXPECT_EQ(gOverheadMap->blinkOn, 1) << "stopped while disabled";
}

TEST_F(MapTest, ThePlayersDotsShowInTheirColoursButForOnesOut) {
  MakeMap();
  ::Player second, third;
  second.flags = GOLFER_ACTIVE;
  third.flags = GOLFER_ACTIVE | GOLFER_OUT;
  roster_.players[1] = &second;
  roster_.players[2] = &third;
  PlaceBall(60, 250);
  second.ball.position = WorldOfCell(80, 200);
  third.ball.position = WorldOfCell(90, 200);
  gOverheadMap->Draw(0);
  EXPECT_EQ(Pixel(Drawn(), ScreenOfCell(60, 250).x, ScreenOfCell(60, 250).y), MapPlayerColour(0));
  EXPECT_EQ(Pixel(Drawn(), ScreenOfCell(80, 200).x + 1, ScreenOfCell(80, 200).y + 1), MapPlayerColour(1));
  EXPECT_EQ(Pixel(Drawn(), ScreenOfCell(90, 200).x, ScreenOfCell(90, 200).y), kFairway);
  EXPECT_EQ(MapPlayerColour(1), uint16_t((170 >> 3) << 11));
  roster_.players[1] = roster_.players[2] = nullptr;
}

TEST_F(MapTest, TheAimLineAndTheDotsShowOverTheComposedViewAndTheOldLineGoes) {
  MakeMap();
  ::Player second;
  second.flags = GOLFER_ACTIVE;
  roster_.players[1] = &second;
  PlaceBall(60, 250);
  second.ball.position = WorldOfCell(80, 200);
  gOverheadMap->Draw(0);
  // The turn's view carries its composed overlay while the golfer aims.
  gHoleMap.enabled = 0;
  DrawAimFromTo(player_.ballLiePoint, WorldOfCell(60, 150), 0);
  EXPECT_EQ(Pixel(Drawn(), ScreenOfCell(60, 200).x, ScreenOfCell(60, 200).y), kMapAimColour);
  EXPECT_EQ(Pixel(Drawn(), ScreenOfCell(80, 200).x, ScreenOfCell(80, 200).y), MapPlayerColour(1));
  DrawAimFromTo(player_.ballLiePoint, WorldOfCell(40, 150), 0);
  EXPECT_EQ(Pixel(Drawn(), ScreenOfCell(60, 180).x, ScreenOfCell(60, 180).y), kFairway) << "the old line erased";
  EXPECT_EQ(Pixel(Drawn(), ScreenOfCell(80, 200).x, ScreenOfCell(80, 200).y), MapPlayerColour(1));
  int onLine = 0;
  for (int32_t j = 160; j < 240; ++j)
    for (int32_t i = 40; i <= 60; ++i) onLine += Pixel(Drawn(), ScreenOfCell(i, j).x, ScreenOfCell(i, j).y) == kMapAimColour;
  EXPECT_GT(onLine, 60) << "the new line towards the left";
  roster_.players[1] = nullptr;
}
