// The Tower Cam: a tower 15 yards beyond the landing area. It starts
// zoomed in on the golfer and zooms out over the shot's playback as the
// ball comes in.
#include <algorithm>
#include <cmath>

#include "app/util/rand_table.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/shot_camera.h"
#include "lib/sys/fixed.h"
#include "round/player/player.h"

TowerCam gTowerCam;

namespace {

Vec3 CurrentBall() { return gCurPlayer ? gCurPlayer->ball.position : Vec3{}; }

bool SamePoint(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

void Project(const Camera& c, const Vec3& p, int32_t out[2]) { Camera::ProjectToScreen(&c, p, &out[0], &out[1]); }

void SetFocalRounded(Camera* c, float f) { Camera::SetFocal(c, f, int32_t(std::lround(double(f) * 65536.0))); }

}  // namespace

void TowerCam::Place() {
  randIndex = gShotCamRandIndex;
  ShotLine line;
  StartFromMainCamera(2, &line);
  minFocal = camera.focal;
  startPoint = line.start;
  const Vec3 landing = line.end;
  const float s = line.sine, c = line.cosine;
  standPoint = Vec3{landing.x - 15.0f * s, landing.y - 15.0f * c, 0.0f};
  // Up to 12 yards aside: always to the right for a player's golfer, by a
  // bit of the byte for a professional.
  const uint8_t t = gRandTable[randIndex++];
  float w = float(t) * 12.0f / 255.0f;
  const int32_t id = gCurPlayer ? gCurPlayer->golferId : 0;
  if (id < kFirstProGolferId || !(t & 4)) w = -w;
  standPoint.x += w * c;
  standPoint.y -= w * s;
  standPoint.z = std::max(float(GetAverageHeight(standPoint.x, standPoint.y)) / 65536.0f + 7.0f, landing.z + 7.0f);
  EyeAtFacing(standPoint, startPoint);

  // Zoomed so that the golfer fills the window, out to the plain focal by
  // the end of the playback. A golfer at or behind the eye, or a shot
  // without a duration, keeps the plain focal and no zoom.
  const float d = Camera::WorldToCamera(&camera, startPoint).z;
  zoom = 99.0f;
  zoomRate = 0.0f;
  if (d > 0.0f) {
    SetFocalRounded(&camera, std::max(minFocal, zoom * d * 0.5f));
    if (gShotDuration > 0) zoomRate = (99.0f - minFocal * 2.0f / d) / float(gShotDuration);
  }
  const Vec3 ball = CurrentBall();
  Project(camera, ball, ballScreen);
  MoveCentreRow(132 - ballScreen[1]);
  Project(camera, ball, ballScreen);
  rising = 1;
  moving = 0;
  lastBallZ = startPoint.z;
}

void TowerCam::Follow(uint32_t now) {
  const Vec3 ball = CurrentBall();
  if (!moving) {
    if (SamePoint(ball, startPoint)) {
      lastFrameTime = now;
      return;
    }
    moving = 1;
  }
  EyeAtFacing(standPoint, ball);
  zoom -= float(now - lastFrameTime) * zoomRate;
  lastFrameTime = now;
  const float depth = Camera::WorldToCamera(&camera, ball).z;
  const float f = std::max(minFocal, zoom * depth * 0.5f);
  if (f != camera.focal) SetFocalRounded(&camera, f);
  if (rising) {
    rising = uint8_t(lastBallZ <= ball.z ? 1 : 0);
    lastBallZ = ball.z;
  }
  // The ball eases toward row 33 while it climbs, then drops away and eases
  // toward row 132 as it lands.
  const int32_t y0 = ballScreen[1];
  int32_t target;
  if (rising) {
    target = 33 + (3 * (y0 - 33)) / 4;
  } else {
    const int32_t u = y0 - 33;
    if (u <= 1) {
      target = y0 + 1;
    } else {
      target = 33 + (3 * u) / 2;
      if (target > 82) target = 132 - (3 * (132 - y0)) / 4;
    }
  }
  int32_t now2[2];
  Project(camera, ball, now2);
  MoveCentreRow(target - now2[1]);
  Project(camera, ball, ballScreen);
}

void TowerCam::Draw(uint32_t now, int drawFrame) {
  const int32_t savedMode = gHorizonMode;
  gHorizonMode = 2;
  ShotCamera::Draw(now, drawFrame);
  gHorizonMode = savedMode;
}
