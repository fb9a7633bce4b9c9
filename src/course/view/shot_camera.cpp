#include "course/view/shot_camera.h"

#include "app/util/offscreen.h"
#include "app/util/rand_table.h"
#include "course/anim/golfer_animation.h"
#include "course/terrain/terrain.h"
#include "course/view/blimp_cam.h"
#include "course/view/render_view.h"
#include "course/view/game_view.h"
#include "lib/sys/fixed.h"
#include "round/game/game_queries.h"
#include "round/physics/shot_flight.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/replay.h"

ShotCamera* const gShotCameras[kShotCameraCount] = {&gBlimpCam, &gBallCam, &gTowerCam, &gGalleryCam};
ShotCamera* gShotCamera = nullptr;
uint8_t gShotCamRandIndex = 0;
uint32_t gShotDuration = 0;

namespace {

ShotTarget gShotTargets[kShotTargets] = {};

// The shortest interval between the flight's frames: its pace never falls
// below the one it starts at.
uint32_t ShortestShotFrame() {
  float pace = 1.0f;
  return ShotFrameInterval(&pace, CLUB_PUTTER, 0);
}

}  // namespace

ShotCamera::ShotCamera() {
  // The camera every view starts with: an 800 x 600 viewport and the wide
  // distances; Place gives it the window.
  camera.baseDistance = 3.45f;
  camera.eyeDistance = 10.35f;
  camera.viewportWidth = 800;
  camera.viewportHeight = 600;
  Camera::CentreViewport(&camera);
  Camera::SetHeading(&camera, 0);
}

ErrorCode ShotCamera::Update(int* done, uint32_t now) {
  *done = 1;
  if (!live || !RedrawDue(now)) return ERR_NONE;
  Draw(now, 0);
  drawnAt = now;
  drawnFrame = ReplayGetFrameTime();
  drawnYet = 1;
  return ERR_NONE;
}

// The list passes for the golfer's frames and the water's too, far more
// often than the flight has frames: the window is drawn again only at the
// flight's frame interval, when the ball has a new frame (before the ball
// leaves, at the shortest interval, for the swing).
int ShotCamera::RedrawDue(uint32_t now) const {
  if (!drawnYet) return 1;
  if (now - drawnAt < ShortestShotFrame()) return 0;
  const uint32_t frame = ReplayGetFrameTime();
  return frame == 0 || frame != drawnFrame;
}

void ShotCamera::Begin() {
  live = uint8_t(IsAvailable() ? 1 : 0);
  drawnYet = 0;
  ClearTargets();
}

void ShotCamera::End() {
  ClearTargets();
  live = 0;
  drawnYet = 0;
}

int ShotCamera::IsAvailable() {
  if (!(gShotCarry > kShotCameraMinCarry)) return 0;
  if (IsLostBallLie(GetLieAt(gLandingPoint.x, gLandingPoint.y))) return 0;
  if (gCurPlayer && gCurPlayer->IsOnGreen()) return 0;
  return 1;
}

void ShotCamera::Show() {
  if (!live) return;
  Place();
  DrawShotWindowFrame();
}

void ShotCamera::Draw(uint32_t now, int drawFrame) {
  Follow(now);
  if (drawFrame) DrawShotWindowFrame();
  RenderView(&camera, &gOffscreens[gDrawnOffscreen], nullptr, &kShotWindow, 1, 1, kShotCameraFigures);
  InvalidateScreenRect(&kShotWindow);
}

int ShotCamera::GetFrameRect(Rect* out) {
  GetViewFrameRect(&kShotWindow, out);
  return 1;
}

void ShotCamera::EraseFrame(int toDisplay) {
  Rect r;
  GetFrameRect(&r);
  OffscreenBuffer* drawnPage = &gOffscreens[gDrawnOffscreen];
  CopyBufferRect(drawnPage, &r, &gOffscreens[gEraseOffscreen], &r);
  if (toDisplay)
    CopyBufferRect(&gDisplay, &r, drawnPage, &r);
  else
    InvalidateScreenRect(&r);
}

void ShotCamera::HideGolfer(int flag) {
  if (!flag || !live || !gCurPlayer) return;
  // Only the second figure: the one the camera shows, whose own sprite
  // would stand over the main view's golfer without an inset. The first
  // figure is the main view's golfer and stays standing at the ball.
  GolferAnimation* figure = gCurPlayer->animations[1];
  if (!figure) return;
  figure->SetScreenPos(-1000, -1000);
  figure->scale = 0;
}

void ShotCamera::AddTarget(Animation* target, const Vec3& point, int32_t kind) {
  if (kind >= 3) return;
  for (ShotTarget& t : gShotTargets) {
    if (t.target) continue;
    t = ShotTarget{target, point, kind};
    return;
  }
}

Animation* ShotCamera::GetTarget(int i) {
  if (i < 0 || i >= kShotTargets) return nullptr;
  Animation* a = gShotTargets[i].target;
  return a && a->viewCamera ? a : nullptr;
}

Vec3 ShotCamera::GetTargetPoint(int i) { return i >= 0 && i < kShotTargets ? gShotTargets[i].point : Vec3{}; }

int32_t ShotCamera::GetTargetKind(int i) { return i >= 0 && i < kShotTargets ? gShotTargets[i].kind : 0; }

void ShotCamera::ClearTargets() {
  for (ShotTarget& t : gShotTargets) t = ShotTarget{};
}

void ShotCamera::DrawShotWindowFrame() {
  OffscreenBuffer* drawnPage = &gOffscreens[gDrawnOffscreen];
  DrawViewFrame(&kShotWindow, drawnPage, drawnPage, nullptr);
}

void ShotCamera::EyeAtFacing(const Vec3& eye, const Vec3& target) {
  Camera::SetHeading(&camera, HeadingFromTo(eye, target));
  Camera::SetEyePoint(&camera, eye);
}

void ShotCamera::ProjectBall(int32_t* x, int32_t* y) {
  const Vec3 ball = gCurPlayer ? gCurPlayer->ball.position : Vec3{};
  Camera::ProjectToScreen(&camera, ball, x, y);
}

void ShotCamera::MoveCentreRow(int32_t delta) {
  camera.screenCentreY += delta;
  camera.screenCentreYf = float(camera.screenCentreY);
}

int32_t HeadingFromTo(const Vec3& a, const Vec3& b) { return AngleOfVector(a.x - b.x, a.y - b.y); }

void GetShotLine(ShotLine* out) {
  out->start = gCurPlayer ? gCurPlayer->ballLiePoint : Vec3{};
  out->end = gLandingPoint;
  out->dx = out->end.x - out->start.x;
  out->dy = out->end.y - out->start.y;
  out->carry = gShotCarry;
  out->heading = AngleOfVector(-out->dx, -out->dy);
  int32_t sf = 0, cf = 0;
  fixsincos(out->heading & 0xFFFF, &sf, &cf);
  out->sine = float(sf) / 65536.0f;
  out->cosine = float(cf) / 65536.0f;
}

void ShotCamera::StartFromMainCamera(int viewportMode, ShotLine* line) {
  camera = gMainCamera;
  Camera::SetViewport(&camera, kShotWindow, 1, viewportMode);
  GetShotLine(line);
}

void ChooseShotCamera(int32_t mode) {
  gShotCamera = nullptr;
  if (mode != 5) {
    if (mode >= 0 && mode < kShotCameraCount) gShotCamera = gShotCameras[mode];
    return;
  }
  switch (CurrentPip1Camera()) {
    case PIP1_RANDOM:
      // Each camera has 64 of the 256 byte values.
      gShotCamera = gShotCameras[(uint32_t(NextRandByte()) * kShotCameraCount) / 256];
      break;
    case PIP1_GALLERY:
      gShotCamera = &gGalleryCam;
      break;
    case PIP1_TOWER_CAM:
      gShotCamera = &gTowerCam;
      break;
    case PIP1_BALL_CAM:
      gShotCamera = &gBallCam;
      break;
    case PIP1_BLIMP_CAM:
      gShotCamera = &gBlimpCam;
      break;
    default:
      break;
  }
}
