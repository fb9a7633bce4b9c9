// Drawing the target arc on the live display's buffers, read back pixel by
// pixel: the ribbon's blend and depth mask, its erase, the arrowhead, the
// inset's exclusion, the putt target's grid, and the ribbon over a built
// hole of Marven Bay.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/res/brush.h"
#include "app/res/vfile.h"
#include "app/ui/live_screen_testing.h"
#include "app/util/file_spec.h"
#include "course/load/hole_loader.h"
#include "os/msgbox.h"
#include "round/physics/physics_testing.h"
#include "roundui/target_arc.h"
#include "roundui/target_arc_inset.h"
#include "tools/viewshot/view_shots.h"
#include "tests/support/paths.h"

namespace {

constexpr uint16_t kView = 0x8410;   // mid grey: 16, 32, 16
constexpr uint16_t kClean = 0x39E7;  // what the Erase buffer holds
constexpr uint16_t kFar = 0xFFFE;

uint16_t Blend(uint16_t view, uint32_t entry) {
  const uint32_t a = entry >> 24, f = 255 - a, e = entry & 0xFFFF;
  const auto ch = [&](uint32_t s, uint32_t d) { return std::min<uint32_t>(255, s + d * f / 256); };
  const uint32_t r = ch((e >> 11 & 31) * 8, (view >> 11 & 31) * 8);
  const uint32_t g = ch((e >> 5 & 63) * 4, (view >> 5 & 63) * 4);
  const uint32_t b = ch((e & 31) * 8, (view & 31) * 8);
  return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

void WritePicture(OffscreenBuffer& b, const char* path) {
  if (!path) return;
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "P6\n%d %d\n255\n", 800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const uint16_t p = *reinterpret_cast<uint16_t*>(b.window->base + b.window->rowtable[y] + b.window->coltable[x]);
      const unsigned char rgb[3] = {uint8_t((p >> 11) << 3), uint8_t((p >> 5 & 63) << 2), uint8_t((p & 31) << 3)};
      std::fwrite(rgb, 1, 3, f);
    }
  std::fclose(f);
}

// The arc loaded from the built installation's UI archive over the live
// display's buffers, for the physics hole's human golfer.
class ArcDrawing : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    ASSERT_TRUE(std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/UI/ui.viv"))
        << "the data set is built by the data target";
    setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
    savedUi_ = gUiDir;
    gUiDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gUiDir), ERR_NONE);
    FileSpec::AppendPath(&gUiDir, "DATA|UI");
    ASSERT_TRUE(CreateScratchWindow());
    hole_ = std::make_unique<PhysicsHole>();
    hole_->player.club = CLUB_7_IRON;
    arc_ = new TargetArc();
    ASSERT_EQ(PushBigFile(&gUiDir, "ui.viv"), ERR_NONE);
    ASSERT_EQ(arc_->Load(), 1);
    PopBigFile();
    ASSERT_TRUE(arc_->targetBrush.loaded);
    ASSERT_TRUE(arc_->pinBrush.loaded);
    arc_->shown = 1;
    Fill(Drawn(), {0, 0, kWidth, kHeight}, kView);
    Fill(EraseBuffer(), {0, 0, kWidth, kHeight}, kClean);
    Depth({0, 0, kWidth, kHeight}, kFar);
  }
  void TearDown() override {
    SetExcludeRect(nullptr, 0);
    delete arc_;
    arc_ = nullptr;
    hole_.reset();
    FreeScratchWindow();
    gUiDir = savedUi_;
    unsetenv("FAIRMOOR_HOME");
    LiveScreenTest::TearDown();
  }
  static void Depth(const Rect& r, uint16_t code) {
    Window* z = Drawn().zbuffer;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) *reinterpret_cast<uint16_t*>(z->base + z->rowtable[y] + z->coltable[x]) = code;
  }
  // One segment: a rectangle of the screen, as the prediction would record
  // it (near side at the bottom).
  static void Segment(int k, const Rect& r, uint32_t depth, uint8_t kind) {
    ArcSegment& s = gArcSegments[k];
    s.corner[0][0] = r.left;
    s.corner[0][1] = r.bottom;
    s.corner[1][0] = r.right;
    s.corner[1][1] = r.bottom;
    s.corner[2][0] = r.right;
    s.corner[2][1] = r.top;
    s.corner[3][0] = r.left;
    s.corner[3][1] = r.top;
    s.depth = depth;
    s.falling = 1;
    s.kind = kind;
  }
  // The arrowhead put off the screen, so that a test sees the segments alone.
  static void NoArrowhead() {
    gArcEndPoint[0] = -500.0f;
    gArcEndPoint[1] = -500.0f;
  }
  int Changed(const Rect& r, uint16_t from) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += Pixel(Drawn(), x, y) != from;
    return n;
  }

  std::unique_ptr<PhysicsHole> hole_;
  TargetArc* arc_ = nullptr;
  FileSpec savedUi_{};
};

}  // namespace

TEST_F(ArcDrawing, TheRibbonBlendsByItsKindOverTheViewAndItsErasePutsTheCleanViewBack) {
  NoArrowhead();
  Segment(0, {100, 100, 140, 140}, 0x9000, kArcKindFlight);
  Segment(1, {300, 100, 340, 140}, 0x9000, kArcKindHazard);
  gArcSegmentCount = 2;
  arc_->Draw(0);
  // Index 1 keeps three quarters of the view and adds the dark olive,
  // index 2 half of it and the dark red.
  EXPECT_EQ(Pixel(Drawn(), 120, 120), Blend(kView, kArcPaletteFlight));
  EXPECT_EQ(Pixel(Drawn(), 320, 120), Blend(kView, kArcPaletteHazard));
  EXPECT_NE(Blend(kView, kArcPaletteFlight), kView);
  // The top row of each piece is left to the piece beyond it; the rest of
  // the box is covered, nothing outside it.
  EXPECT_EQ(Pixel(Drawn(), 120, 100), kView);
  EXPECT_EQ(Pixel(Drawn(), 120, 101), Blend(kView, kArcPaletteFlight));
  EXPECT_EQ(Pixel(Drawn(), 140, 140), Blend(kView, kArcPaletteFlight));
  EXPECT_EQ(Changed({0, 0, 800, 600}, kView), 41 * 40 * 2);
  // The arrowhead's place off the screen joins the rectangle too.
  EXPECT_EQ(arc_->rect, (Rect{-506, -522, 340, 140}));
  arc_->Erase(0);
  EXPECT_EQ(Pixel(Drawn(), 120, 120), kClean);
  EXPECT_EQ(Pixel(Drawn(), 320, 120), kClean);
  EXPECT_EQ(Pixel(Drawn(), 200, 120), kView);
}

TEST_F(ArcDrawing, NearerGroundHidesTheRibbonAndKeepsItThroughTheErase) {
  NoArrowhead();
  // A hill nearer than the segment over the box's left half.
  constexpr uint16_t kHill = 0x07E0;
  Fill(Drawn(), {100, 100, 120, 141}, kHill);
  Depth({100, 100, 120, 141}, 0x8800);
  Segment(0, {100, 100, 140, 140}, 0x9000, kArcKindFlight);
  gArcSegmentCount = 1;
  arc_->Draw(0);
  EXPECT_EQ(Pixel(Drawn(), 110, 120), kHill);
  EXPECT_EQ(Pixel(Drawn(), 130, 120), Blend(kView, kArcPaletteFlight));
  arc_->Erase(0);
  EXPECT_EQ(Pixel(Drawn(), 110, 120), kHill) << "the hill stays";
  EXPECT_EQ(Pixel(Drawn(), 130, 120), kClean);
  // Right up to the hill's edge: each pixel is tested by its own depth.
  EXPECT_EQ(Changed({120, 101, 141, 141}, kClean), 0) << "the ribbon left beside the hill";
  // A depth just at the segment's code counts as not nearer.
  Depth({130, 130, 131, 131}, 0x9000);
  arc_->Draw(0);
  EXPECT_EQ(Pixel(Drawn(), 130, 130), Blend(kClean, kArcPaletteFlight));
}

TEST_F(ArcDrawing, TheArrowheadAtThreeTenthsIsFourteenByTwentyThreeWithItsTipAtTheEnd) {
  Rect r{};
  SetArcScratchPalette();
  DrawArcMarker(Drawn().window, 200, 300, kArcMarkerScale, kArcKindFlight, &r, Drawn().zbuffer, 0x9000);
  EXPECT_EQ(r, (Rect{194, 278, 207, 300}));
  EXPECT_EQ(r.right - r.left + 1, 14);
  EXPECT_EQ(r.bottom - r.top + 1, 23);
  EXPECT_EQ(Pixel(Drawn(), 200, 300), Blend(kView, kArcPaletteFlight)) << "the tip";
  EXPECT_EQ(Pixel(Drawn(), 200, 290), Blend(kView, kArcPaletteFlight));
  EXPECT_EQ(Pixel(Drawn(), 200, 279), kView) << "the notch in the top edge";
  EXPECT_EQ(Changed({0, 0, 194, 600}, kView) + Changed({208, 0, 800, 600}, kView) + Changed({0, 0, 800, 279}, kView) +
                Changed({0, 301, 800, 600}, kView),
            0);
  // Off the screen it is not drawn, and still tells where it would be.
  DrawArcMarker(Drawn().window, -100, 300, kArcMarkerScale, kArcKindFlight, &r, Drawn().zbuffer, 0x9000);
  EXPECT_EQ(r, (Rect{-106, 278, -93, 300}));
}

TEST_F(ArcDrawing, SegmentsOverTheInsetAreLeftOut) {
  NoArrowhead();
  const Rect inset{575, 90, 775, 240};
  SetExcludeRect(&inset, 0);
  Segment(0, {560, 200, 600, 260}, 0x9000, kArcKindFlight);  // crosses the inset
  Segment(1, {300, 200, 340, 260}, 0x9000, kArcKindFlight);
  gArcSegmentCount = 2;
  arc_->Draw(0);
  EXPECT_EQ(Changed({560, 200, 601, 261}, kView), 0);
  EXPECT_GT(Changed({300, 200, 341, 261}, kView), 0);
}

TEST_F(ArcDrawing, ThePuttTargetLiesOnThreeToFourNodesEachWayAroundTheAim) {
  hole_->player.club = CLUB_PUTTER;
  BallState* ball = hole_->PlaceBall({45.0f, -250.0f, 0.0f});
  gMainCamera = Camera{};
  gMainCamera.focus = ball->position;
  Camera::SetViewport(&gMainCamera, Rect{0, 0, 800, 600}, 1, 2);
  Camera::FacePoint(&gMainCamera, ball->position + Vec3{0.0f, -10.0f, 0.0f}, 1);
  Camera::PlaceBehind(&gMainCamera);
  gViewCamera = &gMainCamera;
  const struct {
    float x, y;
    int across, down;
  } cases[] = {
      {45.0f, -255.0f, 3, 3},   // half a yard into the cell: 26 texels
      {44.51f, -255.0f, 4, 3},  // 51 texels across
      {45.0f, -254.51f, 3, 4},
      {44.51f, -254.51f, 4, 4},
  };
  for (const auto& c : cases) {
    Fill(Drawn(), {0, 0, kWidth, kHeight}, kView);
    for (int k = 0; k < kPuttNodes; ++k) arc_->nodeTexel[k][0] = arc_->nodeTexel[k][1] = -1;
    gAimPoint = {c.x, c.y, 0.0f};
    arc_->Draw(0);
    EXPECT_EQ(arc_->puttMode, 1);
    int across = 0, down = 0;
    for (int i = 0; i < 4; ++i) across += arc_->nodeTexel[i][0] != -1;
    for (int j = 0; j < 4; ++j) down += arc_->nodeTexel[j * 4][1] != -1;
    EXPECT_EQ(across, c.across) << c.x << " " << c.y;
    EXPECT_EQ(down, c.down) << c.x << " " << c.y;
    // The aim falls on texel (82, 82) plus its fraction: the red centre.
    int32_t ax = 0, ay = 0;
    Camera::ProjectToScreen(&gMainCamera, gAimPoint, &ax, &ay);
    // (The texture is laid affinely on each cell, so allow a few pixels.)
    int red = 0;
    for (int y = ay - 4; y <= ay + 4; ++y)
      for (int x = ax - 4; x <= ax + 4; ++x) {
        const uint16_t p = Pixel(Drawn(), x, y);
        red += (p >> 11) > ((p >> 6) & 31) + 4;
      }
    EXPECT_GT(red, 0) << "the red centre at the aim";
    EXPECT_NE(arc_->puttRect, kEmptyRect);
    EXPECT_GT(Changed(arc_->rect, kView), 50);
    // The pin stands above the aim, half a yard high.
    int32_t tx = 0, ty = 0;
    Camera::ProjectToScreen(&gMainCamera, gAimPoint + Vec3{0.0f, 0.0f, 0.45f}, &tx, &ty);
    EXPECT_NE(Pixel(Drawn(), tx, ty), kView);
    arc_->Erase(0);
    EXPECT_EQ(Changed(arc_->rect, kClean), 0) << "erased to the clean view";
    Fill(EraseBuffer(), {0, 0, kWidth, kHeight}, kClean);
  }
}

namespace {

// The ninth hole of the built Marven Bay rendered into the Drawn and Erase
// buffers as the round shows it, with the golfer on the tee.
class ArcOnMarven : public ArcDrawing {
 protected:
  void SetUp() override {
    ArcDrawing::SetUp();
    os::setmessageboxcapture([](const char*, const char*, unsigned) { return os::IDOK; });
    hole_.reset();
    ASSERT_TRUE(viewshots::LoadBuiltHole(&game_, fmtest::DataDir(), 9));
    game_.roundRunning = 1;
    player_.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    player_.bag = kAllClubsBag;
    player_.teeSet = 3;
    player_.club = CLUB_5_IRON;
    gCurPlayer = &player_;
    gPowerMeter = &meter_;
    player_.PlaceOnTee();
  }
  void TearDown() override {
    gCurPlayer = nullptr;
    gPowerMeter = nullptr;
    gGame = nullptr;
    UnloadHole();
    FreeHoleGrids();
    os::setmessageboxcapture({});
    ArcDrawing::TearDown();
  }
  // The view from behind the ball toward the point, into both buffers.
  void Render(const Vec3& toward) {
    gMainCamera = Camera{};
    gMainCamera.focus = player_.ballLiePoint;
    Camera::SetViewport(&gMainCamera, Rect{0, 0, kWidth, kHeight}, 1, 1);
    Camera::FacePoint(&gMainCamera, toward, 1);
    // A little to the side, so that the flight shows as an arc.
    Camera::SetPlacement(&gMainCamera, 2.5f, -3.0f);
    Camera::PlaceBehind(&gMainCamera);
    gViewCamera = &gMainCamera;
    const Rect all{0, 0, kWidth, kHeight};
    RenderView(&gMainCamera, &Drawn(), &Drawn(), &all, 1, 0, 0);
    CopyBufferRect(&EraseBuffer(), &all, &Drawn(), &all);
  }
  Game game_;
  ::Player player_;
  PowerMeter meter_;
};

}  // namespace

TEST_F(ArcOnMarven, TheRibbonRunsOverTheHoleFromTheBallToTheArrowhead) {
  Vec3 pin{};
  game_.GetPinPosition(&pin);
  const Vec3 ball = player_.ballLiePoint;
  const Vec3 aim = ball + (pin - ball) * (170.0f / HorizontalLength(pin - ball));
  Render(aim);
  gAimPoint = aim;
  arc_->Predict(0);
  ASSERT_GT(gArcSegmentCount, 10);
  arc_->Draw(0);
  WritePicture(Drawn(), getenv("FM_ARC_PPM"));
  // Along the middle of the ribbon the view is tinted where it shows: a
  // quarter of the view's blue goes (the olive adds none), red and green
  // change too.
  int tinted = 0, seen = 0;
  for (int32_t k = 1; k < gArcSegmentCount; ++k) {
    const ArcSegment& s = gArcSegments[k];
    const int32_t x = (s.corner[0][0] + s.corner[1][0] + s.corner[2][0] + s.corner[3][0]) / 4;
    const int32_t y = (s.corner[0][1] + s.corner[2][1]) / 2;
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || s.corner[0][1] == s.corner[2][1]) continue;
    ++seen;
    const uint16_t was = Pixel(EraseBuffer(), x, y), now = Pixel(Drawn(), x, y);
    tinted += now != was && ((now & 31) < (was & 31) || (was & 31) == 0);
  }
  ASSERT_GT(seen, 5);
  EXPECT_GT(tinted, seen * 3 / 4);
  // The arrowhead's tip at the first touch-down.
  int32_t lx = 0, ly = 0;
  Camera::ProjectToScreen(&gMainCamera, arc_->landingPoint, &lx, &ly);
  EXPECT_LE(std::abs(lx - int32_t(gArcEndPoint[0])), 1);
  EXPECT_LE(std::abs(ly - int32_t(gArcEndPoint[1])), 1);
  arc_->Erase(0);
  for (int y = std::max(arc_->rect.top, 0); y < std::min(arc_->rect.bottom, int32_t{kHeight}); ++y)
    for (int x = std::max(arc_->rect.left, 0); x < std::min(arc_->rect.right, int32_t{kWidth}); ++x) {
      ASSERT_EQ(Pixel(Drawn(), x, y), Pixel(EraseBuffer(), x, y)) << x << "," << y;
    }
}

// ---- The target inset view, over the physics hole (tee at y 330, the hole
// toward decreasing y) with the main camera on the whole screen.

namespace {

class InsetView : public ArcDrawing {
 protected:
  void SetUp() override {
    ArcDrawing::SetUp();
    Camera::SetViewport(&gMainCamera, Rect{0, 0, kWidth, kHeight}, 1, 1);
    Camera::PlaceBehind(&gMainCamera);
    hole_->player.ballLiePoint = Vec3{0.0f, PhysicsHole::kTeeY, 0.0f};
    hole_->game.SetTargetPip(TARGET_PIP_FORWARD);
    arc_->insetSide = 0;
    gInsetStale = 1;
    gInsetMarkerScale = 0.5f;
  }
  // The landing point there, updated as a drag would.
  void LandAt(float x, float y) {
    arc_->landingPoint = Vec3{x, y, 0.0f};
    arc_->UpdateInsetView();
  }
  static int32_t ScreenX(float x, float y) {
    int32_t sx = 0, sy = 0;
    Camera::ProjectToScreen(&gMainCamera, Vec3{x, y, 0.0f}, &sx, &sy);
    return sx;
  }
};

}  // namespace

TEST(InsetSides, TheInsetStandsAwayFromTheLandingAndChangesSidesOnlyNearIt) {
  struct Case {
    int32_t side, x, want;
  } cases[] = {
      {0, 399, 2}, {0, 400, 1},  // none shown: the side away from the landing's half
      {2, 300, 2}, {2, 549, 2}, {2, 550, 1},  // drifting right toward the right-hand inset
      {1, 349, 2}, {1, 350, 1}, {1, 700, 1},  // and left toward the left-hand one
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseInsetSide(c.side, c.x, 800), c.want) << c.side << " at " << c.x;
}

TEST_F(InsetView, ALandingOnTheLeftPutsTheInsetOnTheRightAndSmallAimChangesKeepItsPicture) {
  ASSERT_LT(ScreenX(20.0f, 150.0f), 400);
  const uint32_t renders = gInsetRenders;
  LandAt(20.0f, 150.0f);
  EXPECT_EQ(arc_->insetSide, 2);
  EXPECT_EQ(gInsetRect, (Rect{575, 90, 775, 240}));
  EXPECT_EQ(gInsetRenders, renders + 1);
  EXPECT_FLOAT_EQ(gInsetMarkerScale, 0.5f);
  // The landing point shows 120 pixels below the inset's top.
  EXPECT_EQ(gInsetLandingPoint.y, 90 + 120);
  Rect excluded{};
  uint16_t depth = 0;
  ASSERT_TRUE(GetExcludeRect(&excluded, &depth)) << "the ribbon keeps off the inset";
  EXPECT_EQ(excluded, gInsetRect);
  // A yard nearer the golfer: the same picture, the arrowhead lower and
  // larger, toward 0.6 at the inset's foot.
  LandAt(20.0f, 151.0f);
  EXPECT_EQ(gInsetRenders, renders + 1);
  EXPECT_GT(gInsetMarkerScale, 0.5f);
  EXPECT_LE(gInsetMarkerScale, 0.6f);
  // Far off the kept picture: rendered again.
  LandAt(20.0f, 120.0f);
  EXPECT_EQ(gInsetRenders, renders + 2);
  arc_->HideInsetView();
  EXPECT_EQ(arc_->insetSide, 0);
  EXPECT_FALSE(GetExcludeRect(&excluded, &depth));
}

TEST_F(InsetView, ThePutterShowsNoneAndTheNextIronRendersAfresh) {
  LandAt(20.0f, 150.0f);
  const uint32_t renders = gInsetRenders;
  hole_->player.club = CLUB_PUTTER;
  LandAt(20.0f, 150.0f);
  EXPECT_EQ(gInsetRenders, renders);
  EXPECT_EQ(gInsetStale, 1);
  hole_->player.club = CLUB_7_IRON;
  LandAt(20.0f, 150.0f);
  EXPECT_EQ(gInsetRenders, renders + 1) << "the same side and place, yet a new picture";
  // The option off: nothing either.
  hole_->game.SetTargetPip(0);
  LandAt(20.0f, 140.0f);
  EXPECT_EQ(gInsetRenders, renders + 1);
}

TEST_F(InsetView, OutOfBoundsRemovesTheInset) {
  LandAt(20.0f, 150.0f);
  ASSERT_EQ(arc_->insetSide, 2);
  const uint32_t renders = gInsetRenders;
  LandAt(-55.0f, -250.0f);
  EXPECT_EQ(arc_->insetSide, 0);
  EXPECT_EQ(gInsetRenders, renders);
  EXPECT_EQ(gInsetStale, 1);
  Rect excluded{};
  uint16_t depth = 0;
  EXPECT_FALSE(GetExcludeRect(&excluded, &depth));
}

TEST_F(InsetView, ForwardLooksFromTwentyYardsShortAndReverseFromTwentyBeyond) {
  struct Case {
    uint32_t pip;
    float eyeY;  // the shot runs toward decreasing y
  } cases[] = {{TARGET_PIP_FORWARD, 100.0f + 20.0f}, {TARGET_PIP_REVERSE, 100.0f - 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pip);
    hole_->game.SetTargetPip(c.pip);
    arc_->HideInsetView();
    gInsetStale = 1;
    LandAt(0.0f, 100.0f);
    EXPECT_NEAR(gArcCamera.eye[0], 0.0f, 0.05f);
    EXPECT_NEAR(gArcCamera.eye[1], c.eyeY, 0.05f);
    EXPECT_NEAR(gArcCamera.eyeHeight, 9.0f, 0.05f) << "nine yards over the flat ground";
    // Looking at the landing point.
    int32_t x = 0, y = 0;
    Camera::ProjectToScreen(&gArcCamera, arc_->landingPoint, &x, &y);
    EXPECT_NEAR(x, 100, 2);
    EXPECT_EQ(y, 120);
  }
}
