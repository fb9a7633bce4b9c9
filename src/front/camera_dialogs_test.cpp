// The camera position and rotate view dialogs over the live screen with the
// data set's archives: their steps and limits, what OK, Random, Cancel and
// Escape leave in the main camera and the kept placement, and previews
// that draw only into their own render target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/res/vfile.h"
#include "app/ui/generic_control.h"
#include "course/anim/anim_list.h"
#include "course/render/terrain_view.h"
#include "course/view/camera.h"
#include "front/camera_position_dialog.h"
#include "front/dialog_image_button.h"
#include "front/front_testing.h"
#include "front/rotate_view_dialog.h"
#include "lib/sys/memman.h"
#include "os/message.h"
#include "round/game/game.h"
#include "round/player/player.h"

namespace {

class CameraDialogs : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    gCurrentScreen = &below_;
    gGame = &game_;
    gCurPlayer = &player_;
    savedCamera_ = gMainCamera;
    gMainCamera = Camera{};
    gMainCamera.focus = Vec3{120.0f, 300.0f, 0.0f};
    Camera::SetViewport(&gMainCamera, Rect{0, 0, 800, 600}, 1, 1);
    Camera::SetHeadingAndUpdate(&gMainCamera, 0x1000);
    SetAnimationsSuspended(0);
  }
  void TearDown() override {
    gMainCamera = savedCamera_;
    gCurPlayer = nullptr;
    gGame = nullptr;
    gCurrentScreen = nullptr;
    DialogTest::TearDown();
  }
  template <typename D, typename... A>
  static D* Make(const char* archive, A... args) {
    const bool pushed = PushBigFile(&gUiDir, archive) == ERR_NONE;
    EXPECT_TRUE(pushed) << archive;
    D* d = new D(args...);
    if (pushed) PopBigFile();
    return d;
  }
  static void Post(int c) { os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(c), 0); }
  static bool SameCamera(const Camera& a, const Camera& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  static bool Enabled(DialogImageButton* b) { return b && b->Enabled(); }

  Screen below_;
  Game game_;
  ::Player player_;
  Camera savedCamera_{};
};

TEST_F(CameraDialogs, TheCameraPositionButtonsStandWhereTheLayoutPutsThemWithTheirPictures) {
  CameraPositionDialog* d = Make<CameraPositionDialog>(kCameraPositionArchive);
  d->Present(0);
  // The 800 x 600 layout: the dialog 440 x 400 in the middle, the move
  // buttons on one row and Cancel, Random and OK below.
  EXPECT_EQ(d->x, 180);
  EXPECT_EQ(d->y, 100);
  const int32_t expect[kCameraPositionButtons][2] = {{111, 368}, {330, 368}, {111, 318}, {330, 318},
                                                     {257, 318}, {184, 318}, {220, 368}};
  for (int i = 0; i < kCameraPositionButtons; ++i) {
    SCOPED_TRACE(CameraPositionButtonPos[i].bank);
    EXPECT_EQ(CameraPositionButtonPos[i].x, expect[i][0]);
    EXPECT_EQ(CameraPositionButtonPos[i].y, expect[i][1]);
    ASSERT_NE(d->buttons[i], nullptr);
    // Each bank came out of the archive: the button has a face of its own.
    const Rect* r = d->buttons[i]->GetRectPtr();
    EXPECT_GT(r->right - r->left, 40);
    EXPECT_EQ((r->left + r->right) / 2, d->x + expect[i][0]);
  }
  EXPECT_EQ(d->focus, d->buttons[CAMPOS_OK]);
  EXPECT_EQ(d->previewRect, (Rect{267, 180, 533, 380}));
  delete d;
}

TEST_F(CameraDialogs, TheMoveButtonsStepTheOffsetsAndStopAtTheLimits) {
  CameraPositionDialog* d = Make<CameraPositionDialog>(kCameraPositionArchive);
  ASSERT_EQ(d->camera.sideOffset, 0.0f);
  ASSERT_EQ(d->camera.heightOffset, 0.0f);
  // At 0 height the camera cannot go further back.
  EXPECT_FALSE(Enabled(d->buttons[CAMPOS_BACK]));
  EXPECT_TRUE(Enabled(d->buttons[CAMPOS_FORWARD]));
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(Enabled(d->buttons[CAMPOS_LEFT])) << "press " << i;
    CameraPositionDialog::OnButton(d->buttons[CAMPOS_LEFT]);
  }
  EXPECT_FLOAT_EQ(d->camera.sideOffset, -2.5f);
  EXPECT_FALSE(Enabled(d->buttons[CAMPOS_LEFT]));
  EXPECT_TRUE(Enabled(d->buttons[CAMPOS_RIGHT]));
  for (int i = 0; i < 9; ++i) CameraPositionDialog::OnButton(d->buttons[CAMPOS_RIGHT]);
  EXPECT_FLOAT_EQ(d->camera.sideOffset, 2.0f) << "2.0, not 2.5, is the right-hand limit";
  EXPECT_FALSE(Enabled(d->buttons[CAMPOS_RIGHT]));
  EXPECT_TRUE(Enabled(d->buttons[CAMPOS_LEFT]));
  for (int i = 0; i < 7; ++i) CameraPositionDialog::OnButton(d->buttons[CAMPOS_FORWARD]);
  EXPECT_FLOAT_EQ(d->camera.heightOffset, -7.0f);
  EXPECT_FALSE(Enabled(d->buttons[CAMPOS_FORWARD]));
  EXPECT_TRUE(Enabled(d->buttons[CAMPOS_BACK]));
  // Every step drew the preview; the main camera did not move.
  EXPECT_EQ(d->preview.Renders(), 5u + 9u + 7u);
  EXPECT_EQ(gMainCamera.sideOffset, 0.0f);
  delete d;
}

TEST_F(CameraDialogs, AStoredRandomPlacementOpensAtTheMiddleWithBackDisabled) {
  game_.SetCameraPosX(kPlacementNotSet);
  game_.SetCameraPosY(kPlacementNotSet);
  gMainCamera.sideOffset = 1.0f;
  gMainCamera.heightOffset = -3.0f;
  CameraPositionDialog* d = Make<CameraPositionDialog>(kCameraPositionArchive);
  EXPECT_EQ(d->camera.sideOffset, 0.0f);
  EXPECT_EQ(d->camera.heightOffset, 0.0f);
  EXPECT_FALSE(Enabled(d->buttons[CAMPOS_BACK]));
  EXPECT_TRUE(Enabled(d->buttons[CAMPOS_LEFT]));
  delete d;
  // Without the marker the dialog opens at the main camera's offsets.
  game_.SetCameraPosX(1.0f);
  game_.SetCameraPosY(-3.0f);
  d = Make<CameraPositionDialog>(kCameraPositionArchive);
  EXPECT_EQ(d->camera.sideOffset, 1.0f);
  EXPECT_EQ(d->camera.heightOffset, -3.0f);
  EXPECT_TRUE(Enabled(d->buttons[CAMPOS_BACK]));
  delete d;
}

TEST_F(CameraDialogs, OkCopiesTheWholeWorkingCameraAndKeepsItsPlacement) {
  CameraPositionDialog* d = Make<CameraPositionDialog>(kCameraPositionArchive);
  CameraPositionDialog::OnButton(d->buttons[CAMPOS_LEFT]);
  CameraPositionDialog::OnButton(d->buttons[CAMPOS_FORWARD]);
  d->camera.heading = 0x2345;
  d->camera.eye[0] = 77.0f;
  d->camera.focus.z = 3.5f;
  CameraPositionDialog::OnButton(d->buttons[CAMPOS_OK]);
  EXPECT_EQ(d->result, 1);
  EXPECT_TRUE(SameCamera(gMainCamera, d->camera)) << "every field, the heading and the eye too";
  EXPECT_FLOAT_EQ(game_.GetCameraPosX(), -0.5f);
  EXPECT_FLOAT_EQ(game_.GetCameraPosY(), -1.0f);
  delete d;
}

TEST_F(CameraDialogs, RandomEndsWithSixAndKeepsTheMarkerWhileTheMainCameraTakesTheLastDraw) {
  game_.SetCameraPosX(0.5f);
  game_.SetCameraPosY(-2.0f);
  const Vec3 focus = gMainCamera.focus;
  Post('r');
  EXPECT_EQ(OpenCameraPositionDialog(), kCameraPositionRandom);
  EXPECT_EQ(game_.GetCameraPosX(), kPlacementNotSet);
  EXPECT_EQ(game_.GetCameraPosY(), kPlacementNotSet);
  // A random placement's range, not the marker.
  EXPECT_GE(gMainCamera.sideOffset, -1.5f);
  EXPECT_LE(gMainCamera.sideOffset, 1.5f);
  EXPECT_GE(gMainCamera.heightOffset, -7.0f);
  EXPECT_LE(gMainCamera.heightOffset, 0.0f);
  EXPECT_EQ(gMainCamera.focus.x, focus.x);
  EXPECT_EQ(gCurrentScreen, &below_);
  EXPECT_EQ(GetAnimationsSuspended(), 0) << "the animations run again";
}

TEST_F(CameraDialogs, CancelAndEscapeLeaveTheCameraAndThePlacementAlone) {
  game_.SetCameraPosX(0.5f);
  game_.SetCameraPosY(-2.0f);
  const Camera before = gMainCamera;
  for (int key : {int('c'), 27}) {
    SCOPED_TRACE(key);
    Post(key);
    EXPECT_EQ(OpenCameraPositionDialog(), 0);
    EXPECT_TRUE(SameCamera(gMainCamera, before));
    EXPECT_EQ(game_.GetCameraPosX(), 0.5f);
    EXPECT_EQ(game_.GetCameraPosY(), -2.0f);
  }
}

TEST_F(CameraDialogs, RotateViewStepsThreeDegreesResetsAndAppliesOnlyTheHeadingOnOk) {
  RotateViewDialog* d = Make<RotateViewDialog>(kRotateViewArchive, uint8_t(kRotateViewMode));
  ASSERT_NE(d->buttons, nullptr);
  EXPECT_EQ(d->title, std::string("Rotate View"));
  // The turning buttons repeat while held.
  EXPECT_TRUE(d->buttons[ROTATE_LEFT]->style & STYLE_AUTO_REPEAT);
  EXPECT_TRUE(d->buttons[ROTATE_RIGHT]->style & STYLE_AUTO_REPEAT);
  EXPECT_FALSE(d->buttons[ROTATE_RESET]->style & STYLE_AUTO_REPEAT);
  const int32_t opening = gMainCamera.heading;
  for (int i = 0; i < 3; ++i) RotateViewDialog::OnButton(d->buttons[ROTATE_LEFT]);
  EXPECT_EQ(d->heading, (opening + 3 * 546) & 0xFFFF);
  RotateViewDialog::OnButton(d->buttons[ROTATE_RESET]);
  EXPECT_EQ(d->heading, opening);
  RotateViewDialog::OnButton(d->buttons[ROTATE_RIGHT]);
  EXPECT_EQ(d->heading, (opening - 546) & 0xFFFF);
  EXPECT_EQ(d->preview.Renders(), 5u);
  EXPECT_EQ(gMainCamera.heading, opening) << "nothing reaches the main camera before OK";
  // OK: the heading, and nothing else of the preview camera.
  const Vec3 focus = gMainCamera.focus;
  const float side = gMainCamera.sideOffset;
  d->camera.focus.x += 40.0f;
  d->camera.sideOffset = 2.0f;
  Post('o');
  EXPECT_EQ(RunRotateViewDialog(d), 1);
  EXPECT_EQ(gMainCamera.heading, (opening - 546) & 0xFFFF);
  EXPECT_EQ(gMainCamera.focus.x, focus.x);
  EXPECT_EQ(gMainCamera.sideOffset, side);
}

TEST_F(CameraDialogs, RotateViewCancelAndEscapeKeepTheMainCamera) {
  for (int key : {int('c'), 27}) {
    SCOPED_TRACE(key);
    const Camera before = gMainCamera;
    RotateViewDialog* d = Make<RotateViewDialog>(kRotateViewArchive, uint8_t(kRotateViewMode));
    RotateViewDialog::OnButton(d->buttons[ROTATE_LEFT]);
    Post(key);
    EXPECT_EQ(RunRotateViewDialog(d), 0);
    EXPECT_TRUE(SameCamera(gMainCamera, before));
  }
}

TEST_F(CameraDialogs, ThePuttingAnalyzerDolliesWithinItsLimitsAndNeverMovesTheMainCamera) {
  RotateViewDialog* d = Make<RotateViewDialog>(kRotateViewArchive, uint8_t(kPuttingAnalyzerMode));
  ASSERT_NE(d->buttons, nullptr);
  EXPECT_EQ(d->title, std::string("Putting Analyzer"));
  EXPECT_EQ(d->focus, d->buttons[ANALYZER_ORBIT_LEFT]);
  // Without a pin the centre is half-way to the origin.
  EXPECT_FLOAT_EQ(d->centre.x, 60.0f);
  EXPECT_FLOAT_EQ(d->centre.y, 150.0f);
  struct Case {
    float distance;  // of the camera's point from the centre
    uint16_t button;
    bool moves;
  } cases[] = {
      {0.9f, ANALYZER_BACK, false},    {1.1f, ANALYZER_BACK, true},     {29.9f, ANALYZER_FORWARD, true},
      {30.1f, ANALYZER_FORWARD, false}, {30.1f, ANALYZER_BACK, true},    {0.9f, ANALYZER_FORWARD, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " from the centre, button " << c.button);
    // On the line from the centre along the camera's back.
    d->camera.focus = Vec3{d->centre.x + c.distance * d->camera.sinHeading,
                           d->centre.y + c.distance * d->camera.cosHeading, d->centre.z};
    Camera::Update(&d->camera);
    const Camera before = d->camera;
    const uint32_t renders = d->preview.Renders();
    RotateViewDialog::OnButton(d->buttons[c.button]);
    if (c.moves) {
      const float step = c.button == ANALYZER_BACK ? -0.25f : 0.25f;
      EXPECT_NEAR(d->CentreDistance(), c.distance + step, 1e-3f);
      EXPECT_EQ(d->preview.Renders(), renders + 1);
    } else {
      EXPECT_TRUE(SameCamera(d->camera, before)) << "a refused step leaves the preview as it was";
      EXPECT_EQ(d->preview.Renders(), renders);
    }
  }
  // Orbiting keeps facing the centre; Reset brings back the opening point.
  RotateViewDialog::OnButton(d->buttons[ANALYZER_ORBIT_LEFT]);
  RotateViewDialog::OnButton(d->buttons[ANALYZER_RESET]);
  EXPECT_FLOAT_EQ(d->camera.focus.x, 120.0f);
  EXPECT_FLOAT_EQ(d->camera.focus.y, 300.0f);
  const Camera before = gMainCamera;
  Post('o');
  EXPECT_EQ(RunRotateViewDialog(d), 0) << "the analyzer always answers 0";
  EXPECT_TRUE(SameCamera(gMainCamera, before));
}

// Both modes hold the sprite scale of their preview's first render from
// their first presentation while the preview turns and moves, and let it go
// when they end, however they end: the round's view then sizes its trees by
// its own camera again.
TEST_F(CameraDialogs, TheDialogsHoldThePreviewsSpriteScaleUntilTheyEnd) {
  const struct {
    uint8_t mode;
    uint16_t move;  // a button that turns or moves the preview
    int key;        // the dialog's end
  } cases[] = {
      {kRotateViewMode, ROTATE_LEFT, 'o'},
      {kRotateViewMode, ROTATE_RIGHT, 27},
      {kPuttingAnalyzerMode, ANALYZER_ORBIT_LEFT, 'o'},
      {kPuttingAnalyzerMode, ANALYZER_FORWARD, 27},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " button " << c.move << " key " << c.key);
    RotateViewDialog* d = Make<RotateViewDialog>(kRotateViewArchive, c.mode);
    EXPECT_FALSE(gSpriteScale.frozen) << "nothing is held before the dialog shows";
    d->Present(0);
    EXPECT_TRUE(gSpriteScale.frozen);
    EXPECT_FALSE(gSpriteScale.capture);
    const int32_t kept = gSpriteScale.focal;
    EXPECT_EQ(kept, d->camera.focalFixed) << "the preview's focal";
    EXPECT_NE(kept, gMainCamera.focalFixed);
    for (int i = 0; i < 3; ++i) RotateViewDialog::OnButton(d->buttons[c.move]);
    EXPECT_TRUE(gSpriteScale.frozen);
    EXPECT_EQ(gSpriteScale.focal, kept);
    Post(c.key);
    RunRotateViewDialog(d);
    EXPECT_FALSE(gSpriteScale.frozen);
    EXPECT_FALSE(gSpriteScale.capture);
    EXPECT_EQ(gSpriteScale.focal, 0);
  }
}

TEST_F(CameraDialogs, PreviewsDrawIntoTheirOwnTargetAndLeaveTheMainViewsBuffersAlone) {
  // The ball on the green asks the analyzer's preview for the grid.
  player_.ball.SetLie(LIE_GREEN);
  const std::vector<uint16_t> aux = Pixels(gOffscreens[gAuxOffscreen]);
  Window* z = Drawn().zbuffer;
  ASSERT_NE(z, nullptr);
  std::vector<uint8_t> depth(z->base, z->base + size_t(z->rowtable[fronttest::kH - 1]) + 2 * fronttest::kW);
  for (uint8_t mode : {kRotateViewMode, kPuttingAnalyzerMode}) {
    SCOPED_TRACE(int(mode));
    RotateViewDialog* d = Make<RotateViewDialog>(kRotateViewArchive, mode);
    d->Present(0);
    EXPECT_TRUE(d->preview.HasTarget());
    EXPECT_EQ(d->preview.Target()->zbuffer != nullptr, mode == kPuttingAnalyzerMode);
    // The preview's frame is in the Drawn buffer, at the rectangle's edge.
    EXPECT_EQ(Pixel(Drawn(), d->previewRect.left, d->previewRect.top + 10), 0);
    delete d;
  }
  EXPECT_EQ(Pixels(gOffscreens[gAuxOffscreen]), aux);
  EXPECT_TRUE(std::equal(depth.begin(), depth.end(), z->base)) << "the main view's depth is as it was";
}

}  // namespace

namespace {

TEST_F(CameraDialogs, OpeningThePreviewsAgainAndAgainGivesTheirTargetsBack) {
  // The first round loads what stays loaded (fonts, pictures); the memory
  // blocks free after it are what every later round must give back.
  const auto round = [&](uint8_t mode, int* whileUp) {
    RotateViewDialog* d = Make<RotateViewDialog>(kRotateViewArchive, mode);
    d->Present(0);
    if (whileUp) *whileUp = freememblocks();
    delete d;
  };
  round(kPuttingAnalyzerMode, nullptr);
  const int before = freememblocks();
  for (int i = 0; i < 3; ++i) {
    int whileUp = 0;
    round(i == 1 ? kRotateViewMode : kPuttingAnalyzerMode, &whileUp);
    EXPECT_LT(whileUp, before) << "the preview's target is made while the dialog is up";
    EXPECT_EQ(freememblocks(), before) << "and freed with it, round " << i;
  }
}

}  // namespace
