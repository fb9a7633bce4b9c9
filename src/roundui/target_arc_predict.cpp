// The target arc's flight prediction: the shot launched as the interface
// has set it up, then up to three windless trial flights of copies of the
// golfer's ball: one to correct the aim for the shot's curve, one to count
// the steps in the air (which sets how fast the ribbon narrows), one that
// records the ribbon's segments in screen space.
#include <cmath>

#include "app/util/app_globals.h"
#include "course/anim/sprite_depth.h"
#include "course/render/terrain_view.h"
#include "course/view/camera.h"
#include "front/message_box.h"
#include "lib/sys/fixed.h"
#include "round/ai/trial_shots.h"
#include "round/physics/ball_state.h"
#include "round/physics/flight.h"
#include "round/physics/launch.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "round/player/swing_error.h"
#include "roundui/power_meter.h"
#include "roundui/target_arc.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;
// Radians to binary angle, truncated toward zero.
constexpr float kBinaryPerRadian = 10430.378f;
constexpr int32_t kFarCode = 0x15E0000;  // 350 yards, 16.16

bool HasLength(float dx, float dy) { return dx != 0.0f || dy != 0.0f; }

bool OnGround(const BallState& b) { return (b.flags & BALL_ON_GROUND) != 0; }

// A copy of the golfer's ball to fly: no wind, one force evaluation a step.
// The arc shows the shot as struck; allowing for the wind is the golfer's.
BallState TrialOf(const BallState& own) {
  BallState t(own);
  t.SetWind({0.0f, 0.0f, 0.0f});
  t.motion |= MOTION_TRIAL;
  t.StartMotion(gMainCamera);
  return t;
}

void ScreenOf(const Vec3& world, int32_t* x, int32_t* y, float* depth) {
  const Vec3 c = Camera::WorldToCamera(&gMainCamera, world);
  *depth = c.z;
  if (!(c.z > 0.0f)) {
    *x = *y = -2000;
    return;
  }
  Camera::CameraToScreen(&gMainCamera, Camera::Perspective(&gMainCamera, c), x, y);
}

bool LostLanding(const BallState& b) { return IsLostBallLie(b.GetLieByte()) != 0; }

}  // namespace

uint16_t ArcDepthCode(float z, int withBias) {
  const uint16_t bias = withBias ? kMainViewDepthBit : 0;
  // The float is held below the far code before it is made an integer, so
  // a huge depth cannot overflow the conversion.
  if (!(z > 0.0f)) return bias;
  if (z >= 350.0f) return uint16_t(bias | 0x7FFE);
  const int32_t z16 = RoundToInt(z * 65536.0f);
  if (z16 >= kFarCode) return uint16_t(bias | 0x7FFE);
  if (z16 <= 0) return bias;
  return DepthCode(z16, bias);
}

float ArcDirectionOf(float dx, float dy) {
  float a = BinaryToRadians(AngleOfVector(dy, dx));
  while (a < 0.0f) a += kTwoPi;
  return a;
}

void ArcPointAt(const Vec3& centre, float angle, float radius, Vec3* point) {
  int32_t s = 0, c = 0;
  fixsincos(int32_t(angle * kBinaryPerRadian), &s, &c);
  point->x = centre.x + radius * (float(c) / 65536.0f);
  point->y = centre.y + radius * (float(s) / 65536.0f);
}

void TargetArc::Predict(int autoClub) {
  Player* p = gCurPlayer;
  if (!p) return;
  BallState* own = p->GetBallState();
  PowerMeter* meter = gPowerMeter;

  LaunchFromMeter(own, autoClub && p->club != CLUB_PUTTER ? 1 : 0, 0, 0);
  const float guide = meter ? meter->powerGuide : 1.0f;
  const float side = meter ? meter->sideSpin : 0.0f;
  const float back = meter ? meter->GetBackSpin() : 0.0f;

  if (p->club == CLUB_PUTTER) {
    landingPoint = gAimPoint;
    gPredictionResult = PredictLanding(guide, side, back, nullptr);
    return;
  }

  const Vec3 S = own->position;
  const bool human = p->IsHuman();

  if (aimCorrection || !human) {
    BallState t = TrialOf(*own);
    int steps = 0;
    do {
      t.Step(kArcTimeStep, gMainCamera);
    } while (!OnGround(t) && (t.motion & MOTION_MOVING) && ++steps < kMaxShotSteps);
    t.Step(kArcTimeStep, gMainCamera);
    const Vec3 L = t.position;
    landingPoint = L;
    const Vec3 toAim = gAimPoint - S, toLanding = L - S, v = own->velocity;
    // A direction of no horizontal length is not defined: then there is
    // nothing to correct.
    if (HasLength(toAim.x, toAim.y) && HasLength(toLanding.x, toLanding.y) && HasLength(v.x, v.y)) {
      const float A = ArcDirectionOf(toAim.x, toAim.y);
      const float D = ArcDirectionOf(toLanding.x, toLanding.y);
      const float V = ArcDirectionOf(v.x, v.y);
      const float r = HorizontalLength(toAim);
      const float h = HorizontalLength(v);
      Vec3 nv{0.0f, 0.0f, v.z};
      ArcPointAt({0.0f, 0.0f, 0.0f}, V + A - D, h, &nv);
      own->SetVelocity(nv);
      ArcPointAt(S, 2.0f * A - D, r, &gAimPoint);
    }
  }
  if (!human) return;

  // The counting flight.
  int32_t nearX = 0, nearY = 0;
  Camera::ProjectToScreen(&gMainCamera, S, &nearX, &nearY);
  int32_t n = 0;
  {
    BallState t = TrialOf(*own);
    for (int k = 1; k <= kMaxShotSteps; ++k) {
      t.Step(kArcTimeStep, gMainCamera);
      if (OnGround(t) || !(t.motion & MOTION_MOVING)) break;
      n = k;
    }
    if (n == 0) n = 1;
    gPredictionResult = PredictLanding(guide, side, back, &t);
    ++n;
    if (n > kArcSegmentRoom) ShowMessageBox("The ball is outta here!", 1, 1, nullptr, 0);
    // The lie of the touch-down decides the colour of the lost flight below.
    const bool lost = LostLanding(t);
    const int32_t widthStep = 0x70000 / n;

    // The recorded flight.
    BallState f = TrialOf(*own);
    gArcSegmentCount = 0;
    int32_t ballX = 0, ballRow = 0;
    Camera::ProjectToScreen(&gMainCamera, gMainCamera.focus, &ballX, &ballRow);
    uint32_t nearDepth = uint32_t(ArcDepthCode(Camera::WorldToCamera(&gMainCamera, gMainCamera.focus).z)) + 1;
    int32_t nearHalf = kArcHalfWidth;
    int32_t w = kArcHalfWidth << 16;
    float prevHeight = S.z;
    int32_t qx = nearX, qy = nearY;
    uint32_t lastDepth = nearDepth;
    uint8_t lastKind = kArcKindFlight;
    // The table holds 100 segments; a longer flight ends the ribbon there.
    for (int k = 0; k < kMaxShotSteps && !(gArcSegments && gArcSegmentCount >= kArcSegmentRoom); ++k) {
      f.Step(kArcTimeStep, gMainCamera);
      const Vec3 P = f.position;
      float z = 0.0f;
      ScreenOf(P, &qx, &qy, &z);
      if (qy > ballRow) {
        // Below the ball's row on the screen: the ribbon ends at the sample
        // before, and no segment reaches down there.
        ScreenOf(f.stepStart, &qx, &qy, &z);
        lastDepth = ArcDepthCode(z);
        break;
      }
      const uint32_t depth = ArcDepthCode(z);
      w -= widthStep;
      if (w < 0x10000) w = 0x10000;
      const int32_t half = w >> 16;
      uint8_t kind = kArcKindFlight;
      if (f.flags & BALL_COLLIDED) kind = kArcKindHazard;
      if (lost && LostLanding(f)) kind = kArcKindHazard;
      if (gArcSegments) {
        ArcSegment& s = gArcSegments[gArcSegmentCount];
        s.corner[0][0] = nearX - nearHalf;
        s.corner[0][1] = nearY;
        s.corner[1][0] = nearX + nearHalf;
        s.corner[1][1] = nearY;
        s.corner[2][0] = qx + half;
        s.corner[2][1] = qy;
        s.corner[3][0] = qx - half;
        s.corner[3][1] = qy;
        s.depth = nearDepth;
        s.falling = prevHeight > P.z ? 2 : 1;
        s.kind = kind;
        ++gArcSegmentCount;
      }
      nearX = qx;
      nearY = qy;
      nearHalf = half;
      nearDepth = depth;
      prevHeight = P.z;
      lastDepth = depth;
      lastKind = kind;
      if (OnGround(f) || !(f.motion & MOTION_MOVING)) break;
    }
    gArcEndKind = lastKind;
    gArcEndDepth = lastDepth;
    landingPoint = f.position;
    gArcEndPoint[0] = float(qx);
    gArcEndPoint[1] = float(qy);
    gSimBall.flags = (gSimBall.flags & 0xFFFF0000u) | (f.flags & 0xFFFFu);
    gSimBall.lastHitObject = f.lastHitObject;
    gSimBall.motion = (gSimBall.motion & 0xFF000000u) | (f.motion & 0x00FFFFFFu);
  }
  rect = Rect{0, 0, gScreenWidth, gScreenHeight};
}
