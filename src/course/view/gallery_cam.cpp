// The Gallery camera: a spectator beside the landing area who watches the
// golfer swing and turns to follow the ball down to its landing.
#include <algorithm>

#include "app/util/rand_table.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/shot_camera.h"
#include "lib/sys/fixed.h"
#include "round/player/player.h"

GalleryCam gGalleryCam;

namespace {

Vec3 CurrentBall() { return gCurPlayer ? gCurPlayer->ball.position : Vec3{}; }

bool SamePoint(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

int32_t RowOf(const Camera& c, const Vec3& p) {
  int32_t x = 0, y = 0;
  Camera::ProjectToScreen(&c, p, &x, &y);
  return y;
}

bool IsFairway(uint8_t lie) { return (lie >> 4) == LIE_FAIRWAY; }
bool IsGreenOrFringe(uint8_t lie) { return (lie >> 4) == LIE_GREEN || (lie >> 4) == LIE_FRINGE; }

}  // namespace

void GalleryCam::Place() {
  ShotLine line;
  StartFromMainCamera(1, &line);
  startPoint = line.start;
  const Vec3 landing = line.end;
  const float s = line.sine, c = line.cosine;
  // Somewhere between 90% and 110% of the carry down the line, the same on
  // every machine.
  const float t = gRandTable[gShotCamRandIndex];
  const float d = std::max(10.0f, line.carry * (0.9f + t * 0.2f / 255.0f));
  const Vec3 onLine{startPoint.x - d * s, startPoint.y - d * c, 0.0f};
  const float w = std::clamp(0.25f * d, 4.0f, 25.0f);
  Vec3 right{onLine.x - w * c, onLine.y + w * s, 0.0f};
  Vec3 left{onLine.x + w * c, onLine.y - w * s, 0.0f};
  right.z = float(GetAverageHeight(right.x, right.y)) / 65536.0f + 2.0f;
  left.z = float(GetAverageHeight(left.x, left.y)) / 65536.0f + 2.0f;
  // The right side unless the left stands on better ground or higher.
  const uint8_t r = GetCoarseLieAt(right.x, right.y), a = GetCoarseLieAt(left.x, left.y);
  bool useLeft = false;
  if (!IsFairway(r) && IsFairway(a))
    useLeft = true;
  else if (!IsGreenOrFringe(r) && IsGreenOrFringe(a))
    useLeft = true;
  else if (IsLostBallLie(r) && !IsLostBallLie(a))
    useLeft = true;
  else if (IsWaterLie(r) && !IsWaterLie(a))
    useLeft = true;
  else if (left.z > right.z + 5.0f)
    useLeft = true;
  standPoint = useLeft ? left : right;
  standPoint.z = std::max(standPoint.z, landing.z + 2.0f);

  // The centre row that puts the landing point at row 132.
  EyeAtFacing(standPoint, landing);
  landingCentre = camera.screenCentreY + 132 - RowOf(camera, landing);
  // It starts looking back at the golfer, the ball at row 132.
  EyeAtFacing(standPoint, startPoint);
  const Vec3 ball = CurrentBall();
  MoveCentreRow(132 - RowOf(camera, ball));
  rowOffset = RowOf(camera, ball) - camera.screenCentreY;
  moving = 0;
  rising = 1;
  horizonCaptured = 0;
}

void GalleryCam::Follow(uint32_t now) {
  (void)now;
  const Vec3 ball = CurrentBall();
  if (!moving) {
    if (SamePoint(ball, startPoint)) return;
    moving = 1;
  }
  EyeAtFacing(standPoint, ball);
  const int32_t q = RowOf(camera, ball);
  // Rising until the ball starts down the window.
  if (rising) rising = uint8_t(camera.screenCentreY + rowOffset >= q ? 1 : 0);
  int32_t centre = camera.screenCentreY;
  if (rising) {
    if (q < 49) centre += 49 - q;
  } else {
    centre = std::max(centre + 49 - q, landingCentre);
  }
  MoveCentreRow(centre - camera.screenCentreY);
  rowOffset = RowOf(camera, ball) - camera.screenCentreY;
}

void GalleryCam::Draw(uint32_t now, int drawFrame) {
  // The horizon stays at the height of the shot's first frame while the
  // camera turns.
  if (!horizonCaptured) {
    CaptureHorizonLevel();
    horizonCaptured = 1;
  } else {
    FreezeHorizonLevel();
  }
  ShotCamera::Draw(now, drawFrame);
  ResetHorizonLevel();
}
