// The Ball Cam: rides along the line of the shot a few yards below and
// behind the ball, backing away as the ball climbs, and draws the ball
// itself over the view at the size its height gives.
#include <cstring>

#include "app/util/offscreen.h"
#include "app/util/rand_table.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/render_view.h"
#include "course/view/shot_camera.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/shapebank.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "round/physics/ball_state.h"
#include "round/player/player.h"
#include "roundui/in_round_screen.h"

// Each drawn frame recomputes the camera from the ball's height over the terrain, renders the
// view, then lays the ball picture on top. Begin and End bracket the shape locks; Show fixes the
// start point and a random drop, then places and draws once. Follow leaves ballFrame and the
// camera for the rest of Draw, so it must run before the render.
BallCam gBallCam;

namespace {

Vec3 CurrentBall() { return gCurPlayer ? gCurPlayer->ball.position : Vec3{}; }

// Exact comparison is enough for startBall, which is a plain copy of the ball's position.
bool SamePoint(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

void LockBank(MemHandle* bank, uint32_t index) {
  *bank = GetBallShape(index);
  // A bank that fails to lock is zeroed, so Draw skips the ball and UnlockBank has nothing to
  // release.
  if (*bank && !LockHandle(*bank)) *bank = 0;
}

void UnlockBank(MemHandle* bank) {
  // The handle may no longer be valid or locked by now, so both are checked before the lock is
  // given back.
  if (*bank && IsValidHandle(*bank) && HandleLockCount(*bank) > 0) UnlockHandle(*bank);
  *bank = 0;
}

}  // namespace

void BallCam::Begin() {
  ShotCamera::Begin();
  LockBank(&ballBank, 0);
  LockBank(&roughBank, 2);
}

void BallCam::End() {
  ShotCamera::End();
  UnlockBank(&ballBank);
  UnlockBank(&roughBank);
}

void BallCam::Show() {
  if (!live) return;
  startBall = lastPoint = CurrentBall();
  // Between 2.75 and just under 3.25, fixed until the next Show.
  dropHeight = 2.75f + float(NextRandByte()) * (1.0f / 512.0f);
  Place();
  Draw(0, 1);
}

void BallCam::Place() {
  camera = gMainCamera;
  Camera::SetViewport(&camera, kShotWindow, 1, 1);
  Follow(0);
}

void BallCam::Follow(uint32_t now) {
  (void)now;
  Vec3 p = CurrentBall();
  // Until the ball leaves, the camera keeps to the point it followed.
  if (SamePoint(p, startBall)) p = lastPoint;
  const float ground = GetTerrainHeight(p.x, p.y);
  const float h = p.z - ground;
  const float d = dropHeight;
  float focusZ, t;
  if (h < 5.0f * d) {
    // Frames run from 2 on the ground to 7 just below the limit. With d = 3 and h = 7.5 the frame
    // is 5, the focus 1.5 below the ball and t 2.5.
    ballFrame = int32_t(6.0f * h / (5.0f * d) + 2.0f);
    focusZ = p.z - h / 5.0f;
    t = h / d;
  } else {
    ballFrame = 8;
    // A small shake while it rides high.
    focusZ = p.z - d - 0.0833f + float(NextRandByte()) / 1536.0f;
    t = 5.0f;
  }
  // Reached when the ball is below the terrain height, where h is negative.
  if (focusZ < ground) {
    focusZ = ground;
    t = 0.0f;
    ballFrame = 2;
  }
  Camera::SetPlacement(&camera, 0.0f, 0.0f);
  camera.focus = Vec3{p.x, p.y, focusZ};
  const Vec3 lie = gCurPlayer ? gCurPlayer->ballLiePoint : Vec3{};
  // With the focus exactly on the lie there is no direction to take, so the main camera's heading
  // stands in.
  const int32_t heading = SamePoint(camera.focus, lie) ? gMainCamera.heading : HeadingFromTo(lie, camera.focus);
  Camera::SetHeading(&camera, heading);
  Camera::Update(&camera);
  Camera::Dolly(&camera, -t);
  focusHeight = focusZ;
  pullBack = t;
  lastPoint = p;
}

void BallCam::Draw(uint32_t now, int drawFrame) {
  // The average horizon line while the camera turns with the ball.
  const int32_t savedMode = gHorizonMode;
  gHorizonMode = 2;
  if (drawFrame) DrawShotWindowFrame();
  Follow(now);
  OffscreenBuffer* page = &gOffscreens[gDrawnOffscreen];
  RenderView(&camera, page, nullptr, &kShotWindow, 2, 1, 0x2C);
  const BallState* ball = gCurPlayer ? &gCurPlayer->ball : nullptr;
  if (ball && !(ball->flags & BALL_HOLED) && !(ball->motion & MOTION_IN_WATER) && ballBank && page->window) {
    const auto* bank = static_cast<const uint8_t*>(LockHandle(ballBank));
    const uint8_t* image = bank ? shapebankentry(bank, uint32_t(ballFrame)) : nullptr;
    if (image) {
      int32_t x = 0, y = 0;
      // The projected point is relative to the shot window, hence the added left and top below;
      // half the picture's size centres it.
      ProjectBall(&x, &y);
      const int32_t w = getle16(image + 4), h = getle16(image + 6);
      setwindow(page->window);
      setclip(kShotWindow.left, kShotWindow.top, kShotWindow.right, kShotWindow.bottom);
      drawshapealphahot(image, x + kShotWindow.left - w / 2, y + kShotWindow.top - h / 2);
      resetclip();
      releasewindow();
    }
    // Pairs with the lock above; the one from Begin stays until End.
    if (bank) UnlockHandle(ballBank);
  }
  InvalidateScreenRect(&kShotWindow);
  // The mode is shared with other views, so it must be put back.
  gHorizonMode = savedMode;
}
