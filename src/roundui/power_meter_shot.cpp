// The shot of a finished swing: power, side spin, error, mishit and wild
// shot from the marks, the launch, and the heading turned by the error and
// the stance. Single precision throughout with truncating conversions, so
// that every machine of a network game computes the same shot.
#include <cmath>

#include "app/util/random.h"
#include "course/terrain/terrain.h"
#include "lib/sys/fixed.h"
#include "round/physics/ball_state.h"
#include "round/physics/launch.h"
#include "round/physics/vector.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/power_meter.h"
#include "roundui/target_arc.h"

namespace {

// By shaft: Stiff, Regular, Flex.
constexpr float kSideSpinScale[3] = {1.0f, 0.75f, 0.5f};
constexpr float kErrorScale[3] = {1.0f, 0.85f, 0.7f};
constexpr float kBalloonLoftGain[3] = {2.0f, 1.5f, 1.0f};
constexpr float kBalloonPowerLoss[3] = {0.75f, 0.6f, 0.4f};
constexpr float kLowLoftLoss[3] = {0.75f, 0.6f, 0.4f};
constexpr float kLowPowerGain[3] = {0.3f, 0.2f, 0.15f};

constexpr int32_t kPowerStep = 3276;  // 18 degrees past the guide scale
constexpr float kFiveDegrees = 0.0872664600610733f;
constexpr float kTwoPi = 6.28318530717958647692f;

bool IsHeavyLie(uint32_t lie) {
  return lie == LIE_SAND || lie == LIE_ROUGH || lie == LIE_HEAVY_ROUGH || lie == LIE_BUNKER;
}

float MishitLieFactor(uint32_t lie, uint32_t slope) {
  float f = 1.0f;
  if (lie == LIE_SAND || lie == LIE_BUNKER) f = 1.3f;
  else if (lie == LIE_ROUGH || lie == LIE_CARTPATH) f = 1.1f;
  else if (lie == LIE_HEAVY_ROUGH) f = 1.2f;
  if (slope == 1) f = f * 1.5f;
  else if (slope >= 2 && slope <= 5) f = f * 1.2f;
  return f;
}

// Marks outside the needle's range never reach a table.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void PowerMeter::ComputeShot(BallState* ball, Player* player) {
  if (!ball || !player) return;
  const int32_t p = Clamp(powerMark == kNeedleUnset ? 0 : powerMark, 0, kAutomaticPower);
  const int32_t mark = Clamp(accuracyMark == kNeedleUnset ? kNeedleLowest : accuracyMark, kNeedleLowest, kAccuracyWindow);
  const int32_t g = guideScale > 0 ? guideScale : kFullScale;
  const int32_t a = mark < 0 ? -mark : mark;
  const float sign = mark < 0 ? -1.0f : 1.0f;
  const uint32_t lie = ball->GetLie();
  const bool putter = player->club == CLUB_PUTTER;
  const int shaft = player->shaft > 2 ? 2 : player->shaft;
  const uint32_t shotType = player->shotType > SHOT_TYPE_PUTT ? uint32_t(SHOT_TYPE_AUTO) : player->shotType;

  // 1. Power.
  int32_t steps = 0;
  float power;
  if (p > g) {
    steps = (p - g) / kPowerStep;
    if (steps < 0) steps = 0;
    power = 1.0f + 0.05f * float(steps);
  } else {
    power = float(p) / float(g);
  }
  power = power * GetShotTypeFactor(shotType);
  // 2. Power wobble on heavy lies.
  const int w = Random15() % 6 - 3;
  if (IsHeavyLie(lie)) power = power + float(w) * 0.01f;
  // 3. Accuracy error, scaled by the risk of the planned shot.
  float err = float(a) / 6553.0f;
  accuracyError = err;
  if (IsRiskMeterShown() && !putter) {
    const int32_t risk = Clamp(gPredictionResult, 1, 15);
    err = err * float(risk + 8) * 0.0625f;
  }
  // 4. Side spin from the setting and the error.
  float side = sideSpin + sign * err * 25.0f;
  // 5. The stance toward the aim.
  ball->GetSlopeLie(gAimPoint);
  // 6. Error wobble.
  const int e = Random15() % 11 - 5;
  if (IsHeavyLie(lie)) err = err + float(e) * 0.01f;
  // 7, 8. The shaft's share, held to what the lie allows.
  side = side * kSideSpinScale[shaft];
  const bool spinLie = lie == LIE_FAIRWAY || lie == LIE_TEE || lie == LIE_GREEN || lie == LIE_FRINGE;
  const float limit = spinLie && !putter ? gMaxSideSpin : 0.0f;
  side = side < -limit ? -limit : side > limit ? limit : side;
  // 9.
  mishitPowerScale = mishitLoftScale = 1.0f;
  ball->swingResult = 0;
  const bool coin = (Random15() & 1) == 0;
  if (player->level != SIMULATION && !putter) {
    // 10. Mishit.
    int32_t ap = a > 6553 ? 6553 : a;
    float t = float(ap) / 6553.0f;
    if (steps >= 1 && ap > 546 && Random15() % 100 < int32_t(t * 100.0f) + 20) {
      if (Random15() % 100 < (ap * 50) / 6553) {
        ap += (Random15() % 12 + 6) * kMeterDegree;
        t = float(ap) / 6553.0f;
      }
      t = t * MishitLieFactor(lie, ball->GetLieDetail());
      if (coin) {
        ball->swingResult = 1;
        mishitLoftScale = mishitLoftScale + t * kBalloonLoftGain[shaft];
        mishitPowerScale = mishitPowerScale - t * kBalloonPowerLoss[shaft];
      } else {
        ball->swingResult = -1;
        mishitLoftScale = mishitLoftScale - t * kLowLoftLoss[shaft];
        mishitPowerScale = mishitPowerScale + t * kLowPowerGain[shaft];
      }
    }
    // 11. Wild shot.
    if (((steps >= 1 && ap > 910) || err > 0.4f) &&
        Random15() % 100 < int32_t(50.0f * accuracyError) + 20 * steps + 20) {
      const int r1 = Random15() % 12;
      const int r2 = Random15() % 12;
      power = power * (float(80 + r1 + r2) / 100.0f);
      const int v1 = Random15() % 111;
      const int v = v1 + Random15() % 111 - 20;
      if (v > 0) err = err + float(v) / 100.0f;
      const int s1 = Random15() % 36;
      const int s = s1 + Random15() % 36 - 10;
      if (s > 0) side = side + sign * float(s) * 50.0f / 100.0f;
    }
  }
  // 12. The launch from the meter's results.
  powerFactor = power;
  sideSpinResult = side;
  const Vec3 start = ball->position;
  Swing swing = GetSwing();
  ball->Launch(swing, 0, 1, 0);

  // 13. How far the error turns the shot: the same miss at the aim beyond
  // 50 yards. The distance is the ball's own to the aim, not the camera
  // eye's: the eye stands some 20 yards behind the ball, and measured from
  // there a pitch strayed half as far again and a long iron less.
  const float d = Length(gAimPoint - start);
  float k = kFiveDegrees;
  if (d > 50.0f) k = kFiveDegrees * 80.0f / d;
  // 14.
  err = err * kErrorScale[shaft];
  if (putter) err = err * 1.5f;
  // 15. A sidehill stance pulls the shot.
  float slope = 0.0f;
  if (player->shotCaddie != 1) {
    const Vec3 D = gAimPoint - ball->position;
    Vec3 n{0.0f, 0.0f, 1.0f};
    if (lie != LIE_TEE) {
      GetTerrainNormal(&n, ball->position.x, ball->position.y);
      const float len = Length(n);
      n = len > 0.0f ? n * (1.0f / len) : Vec3{0.0f, 0.0f, 0.0f};
    }
    const Vec3 T = D - Dot(D, n) * n;
    const Vec3 C = Cross(T, n);
    const float across = std::sqrt(C.x * C.x + C.y * C.y);
    if (across != 0.0f) slope = C.z / across;
  }
  // 16. The heading.
  const Vec3 v = ball->velocity;
  const float h = std::sqrt(v.x * v.x + v.y * v.y);
  if (h != 0.0f) {
    const float heading = float(AngleOfVector(v.y, v.x)) * kTwoPi / 65536.0f;
    const float turned = heading + sign * err * k + 0.125f * slope;
    int32_t s16 = 0, c16 = 0;
    fixsincos(int32_t(turned * 65536.0f / kTwoPi), &s16, &c16);
    ball->SetVelocity({h * (float(c16) / 65536.0f), h * (float(s16) / 65536.0f), v.z});
  }
  // 17. The launch gave the ball the swing's wind (none to a putt).
}
