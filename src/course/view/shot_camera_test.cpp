// The shot cameras: whether a shot gets one, which one, the target slots,
// and where the Ball Cam, the Gallery and the Tower Cam stand along known
// shots over a flat published hole.
#include <gtest/gtest.h>

#include <cmath>

#include "course/anim/animation.h"
#include "course/anim/golfer_animation.h"
#include "course/view/shot_camera_testing.h"

namespace {

using shotcamtest::ShotHole;

// Along and across a shot line: how far down the line from start a point
// is, and how far to the line's right (negative: left).
struct LineSpot {
  float along, right;
};
LineSpot OnLine(const Vec3& start, const Vec3& end, const Vec3& p) {
  const float dx = end.x - start.x, dy = end.y - start.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  const float ux = dx / len, uy = dy / len;
  const float px = p.x - start.x, py = p.y - start.y;
  // Looking along (ux, uy), the right is (uy, -ux) in this frame's axes:
  // the camera's right for heading h is (-cos h, sin h).
  return LineSpot{px * ux + py * uy, px * uy - py * ux};
}

class ShotCameras : public ShotHole {};

TEST_F(ShotCameras, AShotGetsACameraWhenItCarriesOverThirtyYardsIntoPlayFromOffTheGreen) {
  struct Case {
    const char* what;
    float carry;
    uint8_t landingLie, startLie;
    int live;
  } cases[] = {
      {"30.0 yards", 30.0f, LIE_FAIRWAY, LIE_FAIRWAY, 0},
      {"30.1 yards", 30.1f, LIE_FAIRWAY, LIE_FAIRWAY, 1},
      {"into the rough", 80.0f, LIE_ROUGH, LIE_TEE, 1},
      {"out of bounds", 150.0f, LIE_OB, LIE_TEE, 0},
      {"a lost-ball class of the course", 150.0f, LIE_ESH, LIE_TEE, 0},
      {"a long putt from the fringe", 60.0f, LIE_GREEN, LIE_FRINGE, 0},
      {"from the green", 45.0f, LIE_FAIRWAY, LIE_GREEN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Publish(LIE_FAIRWAY);
    gLostBallLieA = LIE_ESH << 4;
    const Vec3 start{0.0f, 200.0f, 0.0f}, landing{0.0f, 50.0f, 0.0f};
    SetLie(start.x, start.y, c.startLie);
    SetLie(landing.x, landing.y, c.landingLie);
    Shot(start, landing, c.carry);
    for (ShotCamera* cam : gShotCameras) {
      cam->Begin();
      EXPECT_EQ(cam->live, c.live);
      cam->End();
      EXPECT_EQ(cam->live, 0);
    }
  }
}

TEST_F(ShotCameras, TwoTargetSlotsTakeEffectsBelowKindThreeAndBeginAndEndEmptyThem) {
  Animation a, b, c, viewless;
  Camera view{};
  a.viewCamera = b.viewCamera = c.viewCamera = &view;
  ShotCamera::ClearTargets();
  ShotCamera::AddTarget(&a, Vec3{1, 2, 3}, 3);  // kinds 3 and up: ignored
  EXPECT_EQ(ShotCamera::GetTarget(0), nullptr);
  ShotCamera::AddTarget(&a, Vec3{1, 2, 3}, 0);
  ShotCamera::AddTarget(&b, Vec3{4, 5, 6}, 2);
  ShotCamera::AddTarget(&c, Vec3{7, 8, 9}, 1);  // both taken
  EXPECT_EQ(ShotCamera::GetTarget(0), &a);
  EXPECT_EQ(ShotCamera::GetTarget(1), &b);
  EXPECT_EQ(ShotCamera::GetTargetKind(1), 2);
  EXPECT_EQ(ShotCamera::GetTargetPoint(1).y, 5.0f);
  EXPECT_EQ(ShotCamera::GetTarget(2), nullptr);
  gBallCam.Begin();
  EXPECT_EQ(ShotCamera::GetTarget(0), nullptr);
  EXPECT_EQ(ShotCamera::GetTarget(1), nullptr);
  // An effect that has no view yet is not drawn.
  ShotCamera::AddTarget(&viewless, Vec3{}, 1);
  EXPECT_EQ(ShotCamera::GetTarget(0), nullptr);
  EXPECT_EQ(ShotCamera::GetTargetKind(0), 1);
  ShotCamera::AddTarget(&a, Vec3{}, 1);
  EXPECT_EQ(ShotCamera::GetTarget(1), &a);
  gTowerCam.End();
  EXPECT_EQ(ShotCamera::GetTarget(1), nullptr);
}

TEST_F(ShotCameras, TheOptionChoosesTheCameraAndOnlyRandomDrawsAByte) {
  struct Case {
    uint32_t option;
    ShotCamera* camera;
  } cases[] = {
      {0, nullptr},
      {PIP1_GALLERY, &gGalleryCam},
      {PIP1_BALL_CAM, &gBallCam},
      {PIP1_TOWER_CAM, &gTowerCam},
      {PIP1_BLIMP_CAM, &gBlimpCam},
      {0x5000, nullptr},  // no value of the dialog's
  };
  for (const Case& c : cases) {
    gGame->SetPip1Camera(c.option);
    gRandIndex = 77;
    gShotCamera = &gBallCam;
    ChooseShotCamera(5);
    EXPECT_EQ(gShotCamera, c.camera) << std::hex << c.option;
    EXPECT_EQ(gRandIndex, 77) << "no random byte for " << std::hex << c.option;
  }
  // Random: the byte at the index picks the row, 64 values each.
  gGame->SetPip1Camera(PIP1_RANDOM);
  int seen[kShotCameraCount] = {};
  for (int i = 0; i < 256; ++i) {
    gRandIndex = uint8_t(i);
    ChooseShotCamera(5);
    EXPECT_EQ(gRandIndex, uint8_t(i + 1));
    ASSERT_NE(gShotCamera, nullptr);
    EXPECT_EQ(gShotCamera, gShotCameras[gRandTable[i] / 64]);
    for (int k = 0; k < kShotCameraCount; ++k) seen[k] += gShotCamera == gShotCameras[k];
  }
  for (int n : seen) EXPECT_EQ(n, 64);
  // The replay picks by the table's row and draws nothing.
  const ShotCamera* rows[] = {&gBlimpCam, &gBallCam, &gTowerCam, &gGalleryCam};
  for (int m = 0; m < 4; ++m) {
    gRandIndex = 5;
    ChooseShotCamera(m);
    EXPECT_EQ(gShotCamera, rows[m]);
    EXPECT_EQ(gRandIndex, 5);
  }
  ChooseShotCamera(4);
  EXPECT_EQ(gShotCamera, nullptr);
}

TEST_F(ShotCameras, UpdateAlwaysReportsDone) {
  for (ShotCamera* c : gShotCameras) {
    c->live = 0;
    int done = 0;
    EXPECT_EQ(c->Update(&done, 1234), ERR_NONE);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(c->IsFinished(), 1);
  }
  // A live blimp over a ball off the hole draws nothing and is done too.
  player_.ball.position = Vec3{5000.0f, 0.0f, 0.0f};
  gBlimpCam.live = 1;
  int done = 0;
  EXPECT_EQ(gBlimpCam.Update(&done, 1234), ERR_NONE);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(gBlimpCam.mapPixels, nullptr);
}

// Without an inset the second figure swings from the main camera's place
// only for the shot camera's view: every live camera takes its sprite off
// the screen, and none takes the main view's golfer.
TEST_F(ShotCameras, HidingTheGolferTakesOnlyTheSecondFigureOffTheScreen) {
  GolferAnimation* main = player_.animations[0];
  GolferAnimation* second = player_.animations[1];
  for (ShotCamera* c : gShotCameras) {
    for (GolferAnimation* f : {main, second}) {
      f->SetScreenPos(300, 400);
      f->scale = 0x8000;
    }
    c->live = 0;
    c->HideGolfer(1);
    EXPECT_EQ(second->screenX, 300) << "a camera that does not follow the shot hides nothing";
    c->live = 1;
    c->HideGolfer(0);
    EXPECT_EQ(second->screenX, 300) << "the inset shows the second figure";
    c->HideGolfer(1);
    EXPECT_EQ(second->screenX, -1000);
    EXPECT_EQ(second->screenY, -1000);
    EXPECT_EQ(second->scale, 0);
    EXPECT_EQ(main->screenX, 300) << "the main view's golfer stands";
    EXPECT_EQ(main->screenY, 400);
    EXPECT_EQ(main->scale, 0x8000);
    c->live = 0;
  }
}

// The ball 10 yards up with a 3-yard drop: frame 6, the focus 2 yards below
// the ball and 3.33 yards back toward the golfer; a focus that would be
// under the ground sits on it with no pull-back and the smallest ball.
TEST_F(ShotCameras, TheBallCamRidesBelowAndBehindTheBall) {
  Shot(Vec3{0.0f, 200.0f, 0.0f}, Vec3{0.0f, 0.0f, 0.0f}, 200.0f);
  gBallCam.dropHeight = 3.0f;
  gBallCam.startBall = player_.ballLiePoint;
  gBallCam.lastPoint = player_.ballLiePoint;
  player_.ball.position = Vec3{0.0f, 100.0f, 10.0f};
  gBallCam.Follow(0);
  EXPECT_EQ(gBallCam.ballFrame, 6);
  EXPECT_NEAR(gBallCam.camera.focus.z, 8.0f, 1e-4f);
  EXPECT_NEAR(gBallCam.pullBack, 10.0f / 3.0f, 1e-4f);
  // Looking down the line (toward -y), backed away toward the golfer.
  EXPECT_EQ(gBallCam.camera.heading, 0);
  EXPECT_NEAR(gBallCam.camera.focus.x, 0.0f, 1e-3f);
  EXPECT_NEAR(gBallCam.camera.focus.y, 100.0f + 10.0f / 3.0f, 1e-3f);

  // High up: frame 8, 3 yards down plus a shake of one random byte.
  player_.ball.position = Vec3{0.0f, 90.0f, 40.0f};
  gRandIndex = 9;
  gBallCam.Follow(0);
  EXPECT_EQ(gRandIndex, 10);
  EXPECT_EQ(gBallCam.ballFrame, 8);
  EXPECT_NEAR(gBallCam.camera.focus.z, 40.0f - 3.0f - 0.0833f + gRandTable[9] / 1536.0f, 1e-4f);
  EXPECT_EQ(gBallCam.pullBack, 5.0f);

  // A ball sunk below the ground: the focus clamps to the ground.
  player_.ball.position = Vec3{0.0f, 80.0f, -1.0f};
  gBallCam.Follow(0);
  EXPECT_EQ(gBallCam.ballFrame, 2);
  EXPECT_EQ(gBallCam.camera.focus.z, 0.0f);
  EXPECT_EQ(gBallCam.pullBack, 0.0f);
  EXPECT_NEAR(gBallCam.camera.focus.y, 80.0f, 1e-4f);

  // Before the ball leaves, the camera keeps to the last point it followed.
  gBallCam.startBall = player_.ball.position = Vec3{0.0f, 150.0f, 0.5f};
  gBallCam.lastPoint = Vec3{0.0f, 120.0f, 0.5f};
  gBallCam.Follow(0);
  EXPECT_NEAR(gBallCam.camera.focus.y, 120.0f + gBallCam.pullBack, 1e-3f);
}

TEST_F(ShotCameras, TheGalleryStandsBesideTheLandingAreaAtTheCarrysDistance) {
  struct Case {
    float carry;
    float nearest, farthest;  // down the line
    float asideLow, asideHigh;
  } cases[] = {{150.0f, 135.0f, 165.0f, 25.0f, 25.0f}, {40.0f, 36.0f, 44.0f, 9.0f, 11.0f}};
  // A diagonal shot, so that sine and cosine both count.
  const Vec3 start{40.0f, 250.0f, 0.0f};
  for (const Case& c : cases) {
    for (int index : {0, 1, 37, 128, 200, 255}) {
      SCOPED_TRACE(testing::Message() << c.carry << " yards, index " << index);
      const float len = c.carry;
      const Vec3 landing{start.x - len * 0.6f, start.y - len * 0.8f, 0.0f};
      Shot(start, landing, c.carry);
      gShotCamRandIndex = uint8_t(index);
      gRandIndex = 3;
      gGalleryCam.Place();
      EXPECT_EQ(gRandIndex, 3) << "the saved index is read, not advanced";
      const LineSpot s = OnLine(start, landing, gGalleryCam.standPoint);
      EXPECT_GE(s.along, c.nearest - 0.01f);
      EXPECT_LE(s.along, c.farthest + 0.01f);
      EXPECT_GE(s.right, c.asideLow - 0.01f) << "on the right";
      EXPECT_LE(s.right, c.asideHigh + 0.01f);
      // 2 yards above the flat ground, looking back at the golfer.
      EXPECT_NEAR(gGalleryCam.standPoint.z, 2.0f, 1e-4f);
      EXPECT_EQ(gGalleryCam.rising, 1);
      EXPECT_EQ(gGalleryCam.moving, 0);
      int32_t x = 0, y = 0;
      gGalleryCam.ProjectBall(&x, &y);
      EXPECT_NEAR(y, 132, 1) << "the ball starts at row 132";
      EXPECT_NEAR(x, kShotWindowWidth / 2, 2) << "facing the golfer";
    }
  }
}

TEST_F(ShotCameras, OnFairwayBothSidesTheGalleryTakesTheRightUnlessTheLeftStandsMoreThanFiveYardsHigher) {
  const Vec3 start{0.0f, 250.0f, 0.0f}, landing{0.0f, 100.0f, 0.0f};
  struct Case {
    float leftHeight;
    bool left;
  } cases[] = {{0.0f, false}, {4.0f, false}, {5.5f, true}, {8.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leftHeight);
    Publish(LIE_FAIRWAY);
    Shot(start, landing, 150.0f);
    gShotCamRandIndex = 0;
    const float d = 150.0f * (0.9f + gRandTable[0] * 0.2f / 255.0f);
    // Looking toward -y the left is +x.
    Raise(start.x + 25.0f, start.y - d, c.leftHeight, 3);
    gGalleryCam.Place();
    const LineSpot s = OnLine(start, landing, gGalleryCam.standPoint);
    EXPECT_NEAR(s.right, c.left ? -25.0f : 25.0f, 0.01f);
  }
  // Off the fairway on the right and on it on the left: the left.
  Publish(LIE_ROUGH);
  Shot(start, landing, 150.0f);
  const float d = 150.0f * (0.9f + gRandTable[0] * 0.2f / 255.0f);
  SetLie(start.x + 25.0f, start.y - d, LIE_FAIRWAY);
  gGalleryCam.Place();
  EXPECT_NEAR(OnLine(start, landing, gGalleryCam.standPoint).right, -25.0f, 0.01f);
}

TEST_F(ShotCameras, AHumanGolfersTowerCamStandsRightOfTheLineBeyondTheLanding) {
  const Vec3 start{-30.0f, 250.0f, 0.0f}, landing{10.0f, 60.0f, 0.0f};
  gShotDuration = 5000;
  for (int index = 0; index < 256; index += 5) {
    SCOPED_TRACE(index);
    Shot(start, landing, 190.0f);
    player_.golferId = 1;
    gShotCamRandIndex = uint8_t(index);
    gTowerCam.Place();
    EXPECT_EQ(gTowerCam.randIndex, uint8_t(index + 1));
    const LineSpot s = OnLine(start, landing, gTowerCam.standPoint);
    const float len = std::hypot(landing.x - start.x, landing.y - start.y);
    EXPECT_GE(s.right, -0.01f);
    EXPECT_LE(s.right, 12.01f);
    EXPECT_NEAR(s.along, len + 15.0f, 0.05f);
    EXPECT_NEAR(gTowerCam.standPoint.z, 7.0f, 1e-4f);
    // Zoomed in on the golfer, zooming out over the playback.
    EXPECT_GT(gTowerCam.camera.focal, gTowerCam.minFocal);
    EXPECT_GT(gTowerCam.zoomRate, 0.0f);
    // A professional stands left when bit 2 of the byte is set.
    player_.golferId = kFirstProGolferId;
    gTowerCam.Place();
    const float proSide = OnLine(start, landing, gTowerCam.standPoint).right;
    if (gRandTable[index] & 4)
      EXPECT_LE(proSide, 0.01f);
    else
      EXPECT_GE(proSide, -0.01f);
  }
}

// A shot that takes no time gives the tower no zoom rate and no division by
// zero; the zoom then stays where it starts.
TEST_F(ShotCameras, AShotOfNoDurationGivesTheTowerNoZoomRate) {
  Shot(Vec3{0.0f, 250.0f, 0.0f}, Vec3{0.0f, 80.0f, 0.0f}, 170.0f);
  gShotDuration = 0;
  gTowerCam.Place();
  EXPECT_EQ(gTowerCam.zoomRate, 0.0f);
  EXPECT_TRUE(std::isfinite(gTowerCam.camera.focal));
  player_.ball.position = Vec3{0.0f, 200.0f, 20.0f};
  gTowerCam.lastFrameTime = 1000;
  gTowerCam.Follow(1000);  // starts moving
  gTowerCam.Follow(1500);
  EXPECT_EQ(gTowerCam.zoom, 99.0f);
  EXPECT_TRUE(std::isfinite(gTowerCam.camera.focal));
  EXPECT_GE(gTowerCam.camera.focal, gTowerCam.minFocal);
}

}  // namespace

namespace {

// A 150-yard flight toward -y, 30 yards up at its top, in 60 steps.
Vec3 FlightAt(const Vec3& start, const Vec3& landing, int step, int steps) {
  const float t = float(step) / float(steps);
  return Vec3{start.x + (landing.x - start.x) * t, start.y + (landing.y - start.y) * t, 120.0f * t * (1.0f - t)};
}

class ShotFlight : public shotcamtest::ShotHole {};

TEST_F(ShotFlight, TheGalleryKeepsTheRisingBallHighInTheWindowAndEndsOnTheLanding) {
  const Vec3 start{0.0f, 250.0f, 0.0f}, landing{0.0f, 100.0f, 0.0f};
  Shot(start, landing, 150.0f);
  gShotCamRandIndex = 40;
  gGalleryCam.Place();
  bool fell = false;
  for (int k = 1; k <= 60; ++k) {
    player_.ball.position = FlightAt(start, landing, k, 60);
    gGalleryCam.Follow(uint32_t(k * 50));
    EXPECT_EQ(gGalleryCam.moving, 1);
    int32_t x = 0, y = 0;
    gGalleryCam.ProjectBall(&x, &y);
    SCOPED_TRACE(k);
    if (gGalleryCam.rising) {
      EXPECT_FALSE(fell) << "once falling it never rises again";
      EXPECT_GE(y, 48) << "the climbing ball stays at or below row 49";
    } else {
      fell = true;
    }
    EXPECT_GE(y, 0);
    EXPECT_LT(y, kShotWindowHeight);
    EXPECT_NEAR(x, kShotWindowWidth / 2, 2) << "the camera turns with the ball";
    EXPECT_GE(gGalleryCam.camera.screenCentreY, gGalleryCam.landingCentre - 1);
  }
  EXPECT_TRUE(fell);
  int32_t x = 0, y = 0;
  gGalleryCam.ProjectBall(&x, &y);
  EXPECT_LE(y, 133) << "landed no lower than row 132";
}

TEST_F(ShotFlight, TheTowerZoomsOutOverThePlaybackAndKeepsTheBallInTheWindow) {
  const Vec3 start{0.0f, 250.0f, 0.0f}, landing{0.0f, 100.0f, 0.0f};
  Shot(start, landing, 150.0f);
  gShotDuration = 3000;
  gShotCamRandIndex = 7;
  gTowerCam.Place();
  const float startFocal = gTowerCam.camera.focal;
  gTowerCam.Follow(1000);  // not moving yet: the clock only
  EXPECT_EQ(gTowerCam.moving, 0);
  EXPECT_EQ(gTowerCam.lastFrameTime, 1000u);
  float lastZoom = gTowerCam.zoom;
  bool fell = false;
  for (int k = 1; k <= 60; ++k) {
    SCOPED_TRACE(k);
    player_.ball.position = FlightAt(start, landing, k, 60);
    gTowerCam.Follow(1000u + uint32_t(k * 50));
    EXPECT_LT(gTowerCam.zoom, lastZoom);
    lastZoom = gTowerCam.zoom;
    EXPECT_GE(gTowerCam.camera.focal, gTowerCam.minFocal);
    if (!gTowerCam.rising) {
      fell = true;
    } else {
      EXPECT_FALSE(fell);
    }
    EXPECT_GE(gTowerCam.ballScreen[1], 0);
    EXPECT_LT(gTowerCam.ballScreen[1], kShotWindowHeight);
  }
  EXPECT_TRUE(fell);
  EXPECT_LT(gTowerCam.camera.focal, startFocal / 4.0f) << "zoomed out by the landing";
}

}  // namespace
