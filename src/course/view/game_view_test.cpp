// The views after a shot: the camera placements, the pin search, the
// inset and the swap, and the wind vector of the game's view record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/util/rand_table.h"
#include "course/terrain/terrain.h"
#include "course/view/game_view.h"
#include "course/view/view_testing.h"
#include "round/player/roster.h"

namespace {

using namespace viewtest;

class ShotViews : public ViewPages {
 protected:
  GameView& view() { return *game_->view; }
  void Options(uint32_t mainView, uint32_t pip) { player_->viewOptions = mainView | pip; }
  // Every page's pixels, to see that nothing was drawn.
  std::vector<uint16_t> Snapshot() {
    std::vector<uint16_t> all;
    for (int16_t k = 0; k < 3; ++k)
      for (int32_t y = 0; y < kH; y += 3)
        for (int32_t x = 0; x < kW; x += 3) all.push_back(At(Colour(k), x, y));
    return all;
  }
};

TEST_F(ShotViews, TheToPinCameraStandsAtTheCarryPointWhenTheBallIsSeenFromThereElseHalfway) {
  Options(0, PIP2_TO_PIN);
  gPip1On = 1;
  // Off the grid every height is -7; the pin is at the origin.
  gCarryPoint = Vec3{0.0f, 40.0f, -7.0f};
  struct Case {
    Vec3 landing;
    Vec3 expected;
    const char* what;
  } cases[] = {
      {{0.0f, 20.0f, -7.0f}, {0.0f, 40.0f, -7.0f}, "straight ahead: the carry point"},
      {{6.0f, 40.0f, -7.0f}, {3.0f, 40.0f, -7.0f}, "off to the side: halfway"},
  };
  for (const Case& c : cases) {
    gLandingPoint = c.landing;
    ASSERT_EQ(SnapViewsAfterShot(&view()), ERR_NONE) << c.what;
    EXPECT_FLOAT_EQ(gInsetCamera->focus.x, c.expected.x) << c.what;
    EXPECT_FLOAT_EQ(gInsetCamera->focus.y, c.expected.y) << c.what;
    EXPECT_FLOAT_EQ(gInsetCamera->focus.z, c.expected.z) << c.what;
    EXPECT_EQ(gInsetCamera->viewportWidth, 220);
    int32_t x = 0, y = 0;
    Camera::ProjectToScreen(gInsetCamera, c.landing, &x, &y);
    EXPECT_TRUE(PointInRect(&kInsetWindow, Point{x + 562, y + 205})) << c.what;
    EXPECT_EQ(gInsetViewReady, 1);
  }
  // From the carry point itself the ball to the side is out of the window.
  Camera from = *gInsetCamera;
  PlaceCameraFacingPin(&from, gCarryPoint, 0);
  int32_t x = 0, y = 0;
  Camera::ProjectToScreen(&from, cases[1].landing, &x, &y);
  EXPECT_FALSE(PointInRect(&kInsetWindow, Point{x + 562, y + 205}));
}

TEST_F(ShotViews, ThePinSearchEndsAtTheBallForPointsThatAreNoNumbers) {
  Options(0, PIP2_TO_PIN);
  gPip1On = 1;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  gLandingPoint = Vec3{5.0f, 10.0f, -7.0f};
  gCarryPoint = Vec3{nan, 40.0f, -7.0f};
  ASSERT_EQ(SnapViewsAfterShot(&view()), ERR_NONE);
  EXPECT_FLOAT_EQ(gInsetCamera->focus.x, 5.0f);
  EXPECT_FLOAT_EQ(gInsetCamera->focus.y, 10.0f);
  // A resting point that is no number ends the search at once as well.
  gLandingPoint = Vec3{nan, nan, nan};
  gCarryPoint = Vec3{0.0f, 40.0f, -7.0f};
  EXPECT_EQ(SnapViewsAfterShot(&view()), ERR_NONE);
}

TEST_F(ShotViews, PlaceCameraAtLieUsesThreeRandomBytes) {
  for (const uint8_t start : {uint8_t(10), uint8_t(254)}) {
    gRandIndex = start;
    const uint8_t t0 = gRandTable[start], t1 = gRandTable[uint8_t(start + 1)], t2 = gRandTable[uint8_t(start + 2)];
    Camera c = gMainCamera;
    Camera::SetViewport(&c, kFullScreenRect, 0, 1);
    Camera centred = c;
    Camera::SetPlacement(&centred, -2.5f + float(t0) * 5.0f / 255.0f, -10.0f + float(t1) * 10.0f / 255.0f);
    centred.focus = Vec3{3.0f, 8.0f, 0.0f};
    Camera::FacePoint(&centred, player_->ballLiePoint, 0);
    Camera::PlaceBehind(&centred);
    PlaceCameraAtLie(&c, Vec3{3.0f, 8.0f, 0.0f});
    EXPECT_EQ(gRandIndex, uint8_t(start + 3));
    EXPECT_FLOAT_EQ(c.sideOffset, -2.5f + float(t0) * 5.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.heightOffset, -10.0f + float(t1) * 10.0f / 255.0f);
    EXPECT_EQ(c.screenCentreY, centred.screenCentreY - int32_t(t2) * (600 / 4) / 256) << "the horizon rises";
    EXPECT_FLOAT_EQ(c.screenCentreYf, float(c.screenCentreY));
    EXPECT_EQ(c.heading, GetHeadingTo(&c.focus, &player_->ballLiePoint) & 0xFFFF) << "looking back at the lie";
  }
  // On the green a seat's golfer sees the ball from 25 degrees round.
  player_->ball.SetLie(LIE_GREEN);
  for (const int32_t id : {0, 5}) {
    player_->golferId = id;
    Camera c = gMainCamera;
    PlaceCameraAtLie(&c, Vec3{3.0f, 8.0f, 0.0f});
    const int32_t straight = GetHeadingTo(&c.focus, &player_->ballLiePoint) & 0xFFFF;
    EXPECT_EQ(c.heading, id < 4 ? (straight + 0x11C6) & 0xFFFF : straight) << id;
  }
}

TEST_F(ShotViews, SnapToLieWithTheInsetOffDrawsNoInset) {
  Options(MAIN_VIEW_SNAP_TO_LIE, 0);
  gPip2On = 1;
  gPip1On = 0;
  gLandingPoint = Vec3{0.0f, 10.0f, -7.0f};
  gSecondCamera.viewportWidth = 0;
  ASSERT_EQ(SnapViewsAfterShot(&view()), ERR_NONE);
  EXPECT_EQ(gInsetViewReady, 0);
  EXPECT_EQ(gInsetCamera->viewportWidth, 220) << "the inset camera is copied and sized all the same";
  EXPECT_EQ(gThirdCamera.focus.y, 10.0f) << "the main view snaps to the ball";
  const Rect frame{561, 204, 793, 381};
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), frame, kPageColour[0]), Area(frame));
  EXPECT_EQ(Count(Colour(gEraseOffscreen), frame, kPageColour[2]), Area(frame));
  // The new full view went into the Aux page without a frame.
  EXPECT_EQ(At(Colour(gAuxOffscreen), 561, 250), At(Colour(gAuxOffscreen), 559, 250));

  // With the inset on, the Aux page gets its frame and the Erase page's
  // picture of the landing spot inside it.
  ResetPages();
  Options(MAIN_VIEW_SNAP_TO_LIE, PIP2_TO_LIE);
  gPip1On = 1;
  ASSERT_EQ(SnapViewsAfterShot(&view()), ERR_NONE);
  EXPECT_EQ(gInsetViewReady, 1);
  EXPECT_EQ(At(Colour(gAuxOffscreen), 561, 250), 0) << "the outline";
  EXPECT_EQ(At(Colour(gAuxOffscreen), 600, 300), At(Colour(gEraseOffscreen), 600, 300));
  EXPECT_EQ(At(Colour(gDrawnOffscreen), 561, 250), 0) << "the inset is shown at once";
}

// The shot snaps its views only when it has them: a putt and a ball lost or
// out of bounds have neither (their flags are cleared), and then draw
// nothing and leave the shared random bytes where they were, whatever the
// options say; a shot that was not recorded snaps nothing either.
TEST_F(ShotViews, TheShotSnapsOnlyForItsOwnViewsAndOnlyThenDrawsRandomBytes) {
  Options(MAIN_VIEW_SNAP_TO_LIE, PIP2_TO_LIE);
  gLandingPoint = Vec3{0.0f, 20.0f, -7.0f};
  const struct {
    const char* what;
    int32_t mainOn, insetOn, recorded;
    bool draws;
  } cases[] = {
      {"a putt or a lost ball", 0, 0, 1, false},
      {"no replay recorded", 1, 1, 0, false},
      {"the inset only", 0, 1, 1, true},
      {"both views", 1, 1, 1, true},
  };
  for (const auto& c : cases) {
    gPip2On = c.mainOn;
    gPip1On = c.insetOn;
    gInsetViewReady = 0;
    const uint8_t index = gRandIndex;
    const std::vector<uint16_t> before = Snapshot();
    EXPECT_EQ(SnapViewsForShot(&view(), c.recorded), ERR_NONE) << c.what;
    EXPECT_EQ(gRandIndex != index, c.draws) << c.what;
    EXPECT_EQ(Snapshot() != before, c.draws) << c.what;
    EXPECT_EQ(gInsetViewReady, c.draws && c.insetOn ? 1 : 0) << c.what;
  }
}

TEST_F(ShotViews, ASwapWithTheInsetOffOrAtTheLandingDrawsNothing) {
  for (const uint32_t pip : {0u, PIP2_AT_LANDING}) {
    Options(MAIN_VIEW_SNAP_TO_LIE, pip);
    gPip1On = gPip2On = 1;
    const std::vector<uint16_t> before = Snapshot();
    for (const int swapped : {1, 0}) {
      EXPECT_EQ(SwapMainAndInsetViews(&view(), swapped), ERR_NONE);
      EXPECT_EQ(gViewCamera, &gMainCamera) << pip;
      EXPECT_EQ(gInsetCamera, &gSecondCamera) << pip;
    }
    EXPECT_EQ(Snapshot(), before) << pip;
  }
  // "To lie" swaps the cameras, and back.
  Options(0, PIP2_TO_LIE);
  gPip2On = 0;
  EXPECT_EQ(SwapMainAndInsetViews(&view(), 1), ERR_NONE);
  EXPECT_EQ(gViewCamera, &gSecondCamera);
  EXPECT_EQ(gInsetCamera, &gMainCamera);
  EXPECT_EQ(gInsetViewReady, 1);
  gPip2On = 1;
  EXPECT_EQ(SwapMainAndInsetViews(&view(), 1), ERR_NONE);
  EXPECT_EQ(gViewCamera, &gThirdCamera) << "the snapped view when the main view followed the shot";
  EXPECT_EQ(SwapMainAndInsetViews(&view(), 0), ERR_NONE);
  EXPECT_EQ(gViewCamera, &gMainCamera);
  EXPECT_EQ(gInsetCamera, &gSecondCamera);
}

// A replay shows the views as the shot placed them: after the reverse
// angle's swap (which re-sizes and re-centres both cameras) the cameras come
// back whole, and the inset drawn again over a fresh main view is the one
// the shot drew, its raised horizon and its lens included, on a lie off the
// green and on the green, where a camera sized afresh would turn wide.
TEST_F(ShotViews, AReplayDrawsTheInsetAndTheSnappedViewAsTheShotPlacedThem) {
  const auto same = [](const Camera& a, const Camera& b) {
    return a.focus.x == b.focus.x && a.focus.y == b.focus.y && a.eye[0] == b.eye[0] && a.eye[1] == b.eye[1] &&
           a.eyeHeight == b.eyeHeight && a.heading == b.heading && a.focal == b.focal &&
           a.screenCentreX == b.screenCentreX && a.screenCentreY == b.screenCentreY &&
           a.viewportWidth == b.viewportWidth && a.viewportHeight == b.viewportHeight;
  };
  const auto inset = [this] {
    std::vector<uint16_t> pixels;
    for (int32_t y = kInsetWindow.top; y < kInsetWindow.bottom; ++y)
      for (int32_t x = kInsetWindow.left; x < kInsetWindow.right; ++x) pixels.push_back(At(Colour(gDrawnOffscreen), x, y));
    return pixels;
  };
  for (const uint8_t lie : {uint8_t(LIE_FAIRWAY), uint8_t(LIE_GREEN)}) {
    SCOPED_TRACE(int(lie));
    ResetPages();
    Options(MAIN_VIEW_SNAP_TO_LIE, PIP2_TO_LIE);
    gPip1On = gPip2On = 1;
    player_->ball.SetLie(lie);
    gLandingPoint = Vec3{0.0f, 20.0f, -7.0f};
    gViewCamera = &gMainCamera;
    gInsetCamera = &gSecondCamera;
    // A horizon raised by a quarter of the view at most, never by nothing.
    gRandIndex = 40;
    while (gRandTable[uint8_t(gRandIndex + 2)] < 128) ++gRandIndex;
    ASSERT_EQ(SnapViewsAfterShot(&view()), ERR_NONE);
    const Camera shotInset = gSecondCamera, shotSnapped = gThirdCamera;
    const std::vector<uint16_t> shown = inset();

    // The reverse angle, and the forward one's swap back.
    ASSERT_EQ(SwapMainAndInsetViews(&view(), 1), ERR_NONE);
    ASSERT_EQ(SwapMainAndInsetViews(&view(), 0), ERR_NONE);
    ASSERT_FALSE(same(gSecondCamera, shotInset) && same(gThirdCamera, shotSnapped)) << "the swap changed them";

    const uint8_t index = gRandIndex;
    RestoreShotViewCameras();
    EXPECT_TRUE(same(gSecondCamera, shotInset));
    EXPECT_TRUE(same(gThirdCamera, shotSnapped));
    ResetPages();
    ASSERT_EQ(ShowShotInset(&view()), ERR_NONE);
    EXPECT_EQ(gInsetCamera, &gSecondCamera);
    EXPECT_TRUE(same(gSecondCamera, shotInset)) << "drawn, not placed again";
    EXPECT_EQ(gRandIndex, index) << "no shared random bytes drawn";
    EXPECT_TRUE(inset() == shown) << "the inset the shot drew";
  }
}

TEST_F(ShotViews, ClearInsetViewAfterTheTurnDoesNothing) {
  Options(0, PIP2_TO_LIE);
  gPip1On = 1;
  EXPECT_EQ(view().insetBackground, nullptr) << "made when first needed";
  ASSERT_NE(view().InsetBackground(), nullptr);
  EXPECT_EQ(view().insetFrameRect, (Rect{561, 204, 793, 381}));
  FillWindow(view().insetBackground, Rect{0, 0, 233, 178}, 0x5555);
  const Rect& frame = view().insetFrameRect;
  gInsetViewReady = 0;  // the next turn's refresh
  ClearInsetView(&view());
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), frame, 0x5555), 0);
  EXPECT_EQ(Count(Colour(gEraseOffscreen), frame, 0x5555), 0);
  // While the inset stands, its background goes back on both pages.
  gInsetViewReady = 1;
  ClearInsetView(&view());
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), frame, 0x5555), Area(frame));
  EXPECT_EQ(Count(Colour(gEraseOffscreen), frame, 0x5555), Area(frame));
  EXPECT_EQ(At(Colour(gDrawnOffscreen), 560, 203), kPageColour[0]) << "nothing outside the frame";
  // The background window is kept until the view goes.
  disposewindow(view().insetBackground);
  view().insetBackground = nullptr;
  ClearInsetView(&view());
}

// The hole's results take the last shot's inset off both pages before
// their panel covers the view, so that the next view has none.
TEST_F(ShotViews, TheHolesResultsTakeTheLastShotsInsetOff) {
  Options(0, PIP2_TO_LIE);
  gPip1On = 1;
  gInsetViewReady = 1;
  StrokeGame stroke;
  // No roster, so no score card opens over the results: only the view.
  delete stroke.roster;
  stroke.roster = nullptr;
  gGame = &stroke;
  ASSERT_NE(stroke.view->InsetBackground(), nullptr);
  FillWindow(stroke.view->insetBackground, Rect{0, 0, 233, 178}, 0x5555);
  const Rect frame = stroke.view->insetFrameRect;
  stroke.ShowHoleResults();
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), frame, 0x5555), Area(frame));
  EXPECT_EQ(Count(Colour(gEraseOffscreen), frame, 0x5555), Area(frame));
  gGame = game_;
}

TEST_F(ShotViews, AViewFrameIsAnOutlineAndAShadowWithTheirDepthCleared) {
  const Rect window{100, 100, 200, 180};
  Rect out{};
  EXPECT_EQ(DrawViewFrame(&window, &gOffscreens[gAuxOffscreen], &gOffscreens[gAuxOffscreen], &out), 0);
  Rect frame{};
  GetViewFrameRect(&window, &frame);
  EXPECT_EQ(frame, (Rect{99, 99, 211, 191}));
  EXPECT_EQ(out, frame) << "the outline's and the shadow's rectangles together";
  Window* c = Colour(gAuxOffscreen);
  for (const Point p : {Point{99, 99}, Point{200, 99}, Point{99, 180}, Point{200, 180}, Point{150, 99}})
    EXPECT_EQ(At(c, p.x, p.y), 0) << p.x << "," << p.y;
  EXPECT_NE(At(c, 205, 185), kPageColour[1]) << "the shadow darkens";
  EXPECT_EQ(At(c, 215, 185), kPageColour[1]);
  EXPECT_EQ(Count(Depth(gAuxOffscreen), Rect{99, 99, 201, 181}, 0), 102 * 82);
  EXPECT_EQ(Count(Depth(gAuxOffscreen), Rect{109, 109, 211, 191}, 0), 102 * 82);
  EXPECT_EQ(At(Depth(gAuxOffscreen), 98, 98), kFarDepth);
  // Without a depth page only the colours change.
  EXPECT_EQ(DrawViewFrame(&window, &gOffscreens[gDrawnOffscreen], nullptr, nullptr), 0);
  EXPECT_EQ(At(Depth(gDrawnOffscreen), 150, 99), kFarDepth);
}

TEST_F(ShotViews, GetWindVectorForEachWindSetting) {
  struct Case {
    uint8_t wind;
    float speed;
  } cases[] = {{0, 0.0f}, {1, 4.888888f}, {2, 9.777777f}, {3, 0.0f}, {200, 0.0f}};
  for (const Case& c : cases) {
    player_->wind = c.wind;
    for (const int32_t direction : {0, 0x4000, 0x8000, 0x2000}) {
      view().windDirection = direction;
      Vec3 w{1.0f, 1.0f, 1.0f};
      EXPECT_EQ(view().GetWindVector(&w), &w);
      const float a = float(direction) * 6.2831853f / 65536.0f;
      EXPECT_NEAR(w.x, -std::sin(a) * c.speed, 1e-3f) << int(c.wind) << " " << direction;
      EXPECT_NEAR(w.y, -std::cos(a) * c.speed, 1e-3f) << int(c.wind) << " " << direction;
      EXPECT_EQ(w.z, 0.0f);
    }
  }
}

}  // namespace
