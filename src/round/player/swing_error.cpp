/*
 * Scores a shot by adding points for lie, club, spin and shot type, and turns such a score into
 * random changes of the swing. PredictLanding takes the outcome from its caller or flies a copy of
 * the player's ball, then leaves the scoring to RateLanding. ApplySwingError predicts nothing: a
 * full swing reads gPredictionResult, which must hold the shot's rating beforehand, while a putt
 * goes by its length alone.
 */
#include "round/player/swing_error.h"

#include <cmath>

#include "app/util/rand_table.h"
#include "course/load/hole_data.h"
#include "course/load/hole_objects.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "round/game/game_queries.h"
#include "round/physics/ball_state.h"
#include "round/physics/flight.h"
#include "round/physics/launch.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/power_meter.h"
#include "roundui/target_arc.h"

// Indexed by BallState::GetLie, so the entries must follow the lie class numbers; each adds to the
// base of 4 in RateLanding.
const int16_t kLieRisk[16] = {0, 0, 4, 4, 8, 9, 0, 0, 4, 9, 2, 0, 3, 0, 0, 0};

namespace {

// Three inches: a putt this short, or one that stops this near, rates 1.
constexpr float kPuttNear = 0.08333f;
// Swing error steps at the simulation level, thousandths.
constexpr int32_t kPowerStep = 10;
constexpr int32_t kSideStep = 40;
constexpr int32_t kBackStep = 20;

Vec3 Pin() {
  Vec3 pin{0.0f, 0.0f, 0.0f};
  CurrentPinPosition(&pin);
  return pin;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The bounds of a disturbed power, each against the power before the change.
float BoundPower(float changed, float before, float least, float most, float cap) {
  // Later bounds win over earlier ones: with 0.03 before and a most of 1.25, the floor of 0.05
  // gives way to 0.0375.
  if (changed < least * before) changed = least * before;
  if (changed <= 0.05f) changed = 0.05f;
  if (changed > most * before) changed = most * before;
  if (changed > cap) changed = cap;
  return changed;
}

}  // namespace

int32_t RateLanding(float sideSpin, float backSpin, const BallState& rest) {
  const Player* p = gCurPlayer;
  if (!p) return 4;
  const Vec3 pin = Pin();
  if (p->club == CLUB_PUTTER) {
    const float m = Length(rest.position - pin);
    const float d = Length(pin - p->ballLiePoint);
    // Also keeps a putt from the pin itself from dividing by zero below.
    if (d <= kPuttNear || m <= kPuttNear) return 1;
    const float r = m / d * 30.0f;
    // Half the putt left over gives 15, and 1 yard left of 6 gives 5. The compare comes before the
    // cast, so a huge ratio is never converted.
    return r >= 15.0f ? 15 : Clamp(static_cast<int32_t>(r), 1, 15);
  }
  const BallState& ball = *p->GetBallState();
  int32_t risk = 4 + kLieRisk[ball.GetLie()];
  const uint32_t detail = ball.GetLieDetail();
  // A buried lie is not level either, so it collects both amounts, 14.
  if (detail == LIE_DETAIL_BURIED) risk += 6;
  if (detail != LIE_DETAIL_LEVEL) risk += 8;
  const uint32_t restLie = rest.GetLie();
  if (restLie == LIE_GREEN || restLie == LIE_FRINGE) risk += 2;
  const uint32_t club = p->club;
  if (club >= CLUB_7_IRON) risk -= 2;
  if (club >= CLUB_1_IRON && club <= CLUB_4_IRON) risk += 2;
  if (IsWood(club)) risk += 2;
  // A low object the ball hit on the way (a bush, a fence) makes it riskier.
  const uint8_t hit = rest.lastHitObject;
  // Heights are 16.16 fixed point, so the limit is 2 yards; the id is checked before it indexes
  // the table.
  if ((rest.flags & BALL_COLLIDED) && hit >= 0x20 && hit <= 0x4F && gHoleObjects &&
      static_cast<int32_t>(hit) < gObjectIdLimit && gHoleObjects[hit].height < (2 << 16))
    risk += 4;
  if (sideSpin != 0.0f) {
    const float s = std::fabs(sideSpin);
    risk += s > 42.5f ? 8 : s > 50.0f * 2.0f / 3.0f ? 6 : s > 50.0f / 3.0f ? 4 : 2;
  }
  if (backSpin != 0.0f) {
    risk += backSpin > 50.0f * 2.0f / 3.0f ? 8 : backSpin > 50.0f / 3.0f ? 6 : backSpin > 12.5f ? 4 : 0;
  }
  if (p->shotType == SHOT_TYPE_PITCH) risk -= 2;
  else if (p->shotType == SHOT_TYPE_CHIP || p->shotType == SHOT_TYPE_PUNCH) risk -= 4;
  return Clamp(risk, 1, 15);
}

int32_t PredictLanding(float power, float sideSpin, float backSpin, BallState* rest) {
  PowerMeter* meter = gPowerMeter;
  if (!meter || !gGame || !gCurPlayer) return 4;
  if (rest) return RateLanding(sideSpin, backSpin, *rest);
  const float guide = meter->powerGuide, side = meter->sideSpin, back = meter->backSpin;
  // The prediction is no shot: the aim and the carry of the shot in play stay.
  const Vec3 aim = gAimPoint, carry = gCarryPoint;
  const float scale = gShotTimeScale;
  meter->SetPowerGuide(power);
  meter->SetSideSpin(sideSpin);
  meter->SetBackSpin(backSpin);
  BallState b(*gCurPlayer->GetBallState());
  LaunchFromMeter(&b, 0, 0, 1);
  b.motion &= ~MOTION_TRIAL;
  b.StartMotion(gMainCamera);
  FlyToRest(&b, ShotSteps::kPrediction, gMainCamera);
  // Restored straight into the fields, past the setters; the rating below uses the arguments, not
  // the meter.
  meter->powerGuide = guide;
  meter->sideSpin = side;
  meter->backSpin = back;
  gAimPoint = aim;
  gCarryPoint = carry;
  gShotTimeScale = scale;
  return RateLanding(sideSpin, backSpin, b);
}

void ApplySwingError(uint32_t club, float* power, float* sideSpin, float* backSpin) {
  const Player* p = gCurPlayer;
  if (!p || !power || !sideSpin || !backSpin) return;
  if (club == CLUB_PUTTER) {
    // Half the putt in whole yards. Under 2 yards it is 0, and returning then also keeps the
    // modulo by 5 * d valid.
    const int32_t d = static_cast<int32_t>(0.5f * Length(Pin() - p->ballLiePoint));
    if (d <= 0) return;
    int32_t e = d * (NextRandByte() / 4);
    if (e > 200) e = 200;
    if (NextRandByte() & 1) e = -e;
    *power = BoundPower(*power + static_cast<float>(e) / 1000.0f, *power, 0.3f, 1.3f, 1.2f);
    int32_t r = NextRandByte() % (5 * d);
    if (NextRandByte() & 1) r = -r;
    float s = *sideSpin + static_cast<float>(r) / 100.0f;
    const float limit = gMaxSideSpin * 3.0f * 0.25f;
    *sideSpin = s < -limit ? -limit : s > limit ? limit : s;
    return;
  }
  // Draws run from 0 to n - 1, so ratings 1 and 2 can give no error and leave before a byte is
  // drawn. At 15 a draw reaches 13, or 0.13 of power.
  const int32_t n = gPredictionResult - 1;
  if (n <= 1) return;
  int32_t r1 = NextRandByte() % n;
  if (r1 != 0) {
    // A computer player's power error is only ever added; a person's turns negative when a further
    // byte has both low bits clear.
    if (!(p->flags & GOLFER_COMPUTER) && (NextRandByte() & 3) == 0) r1 = -r1;
    *power = BoundPower(*power + static_cast<float>(r1 * kPowerStep) / 1000.0f, *power, 0.35f, 1.25f, 1.15f);
  }
  int32_t r2 = NextRandByte() % n;
  if (r2 != 0) {
    if (NextRandByte() & 1) r2 = -r2;
    *sideSpin += static_cast<float>(r2 * kSideStep) * gMaxSideSpin / 1000.0f;
  }
  const int32_t r3 = NextRandByte() % n;
  if (r3 != 0) {
    *backSpin += static_cast<float>(r3 * kBackStep) * gMaxBackSpin / 1000.0f;
    if (*backSpin < 0.0f) *backSpin = 0.0f;
  }
}
