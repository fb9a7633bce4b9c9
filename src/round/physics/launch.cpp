/*
 * Turns the aim, club, lie, slope and swing into the ball's velocity, spin and wind.
 * BallState::Launch serves two modes: a plan first corrects gAimPoint, may change the player's
 * club and writes its power to swing.powerGuide, while a struck shot takes the aim as it stands
 * and applies the swing's errors. Both then share one path from power to speed, launch angle and
 * spin.
 */
#include "round/physics/launch.h"

#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "round/physics/ball_state.h"
#include "round/physics/flight.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/physics/swing.h"
#include "round/player/player.h"

float gShotTimeScale = 0.0f;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kYardFeet = 3.0f;
constexpr float kUphillLoss = 0.15f;  // of the speed per 5 degrees of rise
constexpr float kSandSpeed = 0.75f;

bool IsRoughOrSand(uint32_t lie) {
  return lie == LIE_ROUGH || lie == LIE_HEAVY_ROUGH || lie == LIE_SAND || lie == LIE_BUNKER;
}

// The aim pulled along the line from the ball to distance yards from it.
Vec3 AimAt(Vec3 from, Vec3 aim, float distance) { return from + Unit(aim - from) * distance; }

// The view-relative angle of the aim from the ball: 0 straight ahead.
int32_t AimAngleInView(Vec3 ball, Vec3 aim) {
  const int32_t a = AngleOfVector(aim.x - ball.x, aim.y - ball.y);
  return (RadiansToBinary(BinaryToRadians(a) - kPi) - gMainCamera.heading) & 0xFFFF;
}

}  // namespace

void BallState::KeepAimInView() {
  if (flags & BALL_KEEP_AIM) return;
  // Angles wrap at 0x10000, so values between 0x2000 and 0xE000 lie more than 45 degrees to either
  // side.
  int32_t r = AimAngleInView(position, gAimPoint);
  // Each round moves the aim a yard deeper into the view; a bounded number
  // of rounds brings any aim in front of the camera.
  for (int k = 0; k < kMaxShotSteps && r > 0x2000 && r < 0xE000; ++k) {
    Vec3 c = Camera::WorldToCamera(&gMainCamera, gAimPoint);
    c.z += 1.0f;
    gAimPoint = Camera::CameraToWorld(&gMainCamera, c);
    r = AimAngleInView(position, gAimPoint);
  }
}

// autoClub and useGuide affect only a plan, and a putter ignores useGuide. With no current player
// the ball is left unchanged.
void BallState::Launch(Swing& swing, int autoClub, int struck, int useGuide) {
  Player* player = gCurPlayer;
  if (!player) return;
  if (struck) useGuide = 0;
  const bool planning = !struck;
  const uint32_t lie = GetLie();
  const bool buried = GetLieDetail() == LIE_DETAIL_BURIED;

  if (planning) {
    KeepAimInView();
    // Moving the aim through camera space can change its height, so it is put back on the ground
    // before distances are taken.
    gAimPoint.z = GetTerrainHeight(gAimPoint.x, gAimPoint.y);
  }
  Vec3 aim = gAimPoint;
  Vec3 d = aim - position;
  float D = Length(d);
  gShotTimeScale = D;

  if (planning) {
    // A putt aimed at 0.3 yards goes to 0.5, but one at 0.7 fails the first test, meets the second
    // and goes to 1.
    const float least = player->club == CLUB_PUTTER && D < kMinimumPuttAim ? kMinimumPuttAim
                        : D < kMinimumAim                                 ? kMinimumAim
                                                                          : 0.0f;
    if (least > 0.0f) {
      aim = gAimPoint = AimAt(position, aim, least);
      d = aim - position;
      D = least;
      gShotTimeScale = D;
    }
    // Must precede the read of player->club below, and uses the distance after the minimum is
    // applied.
    if (autoClub && player->shotCaddie != 0) player->club = static_cast<uint8_t>(AutoSelectClubForAim(D));
  }
  const uint32_t club = player->club;
  const bool putter = club == CLUB_PUTTER;
  const float C = static_cast<float>(GetClubDistance(club, this, player->shaft));
  const float R = static_cast<float>(GetClubDistanceForShot(club, this, player->shaft, player->shotType));
  if (planning && R < D) {
    aim = AimAt(position, aim, R);
    aim.z = GetTerrainHeight(aim.x, aim.y);
    gAimPoint = aim;
    d = aim - position;
    D = R;
    gShotTimeScale = D;
  }

  // The share of full power.
  const float byDistance = C > 0.0f ? D / C : 1.0f;
  float p;
  if (struck) {
    p = swing.powerFactor;
  } else if (putter) {
    // The first band that holds the putt sets its power: 10 feet in the 20-foot band gives 0.5.
    // Past the last band the share of the club's distance stands.
    p = byDistance;
    const float feet = kYardFeet * D;
    for (int k = 0; k < kPuttBands; ++k) {
      const float band = static_cast<float>(gDistanceBands[k]);
      if (feet <= band) {
        p = feet / band;
        break;
      }
    }
  } else if (useGuide) {
    p = swing.powerGuide;
  } else {
    p = byDistance;
  }
  // The guide the plan asks of the meter; the caller shows it.
  if (planning) swing.powerGuide = p / GetShotTypeFactor(player->shotType);
  if (struck) p = p * swing.mishitPowerScale;

  // The back spin as the settings give it to the club in hand.
  const float backSetting = ClubBackSpin(swing.backSpin, club);
  const float launchSpeed = GetClubLaunchSpeed(club, this, player->shaft, backSetting);
  // Written as a negated test so that NaN also becomes the minimum.
  if (!(p >= kMinimumPower)) p = kMinimumPower;
  power = p;
  // Distance grows roughly with the square of speed, hence the root.
  float s = std::sqrt(p) * launchSpeed;
  float loft = GetClubEffectiveLoft(club, backSetting) * kPi / 180.0f;

  // The ground's slope along the line of the shot (none on the tee).
  Vec3 n{0.0f, 0.0f, 1.0f};
  if (lie != LIE_TEE) {
    GetTerrainNormal(&n, position.x, position.y);
    n = Unit(n);
  }
  // Removing the part along the normal lays the shot on the ground plane. A rise of 0.1 yard per
  // yard then adds 0.05 radians to the launch.
  const Vec3 dp = d - Dot(d, n) * n;
  float slope = 0.5f * SlopeRatio(dp);
  if (slope > gRad5Degrees) slope = gRad5Degrees;
  if (slope < -gRad5Degrees) slope = -gRad5Degrees;
  if (slope > 0.0f && (player->shotCaddie == 1 || struck)) s = s * (1.0f - (slope / gRad5Degrees) * kUphillLoss);

  float sideSpin = 0.0f;
  if (!IsRoughOrSand(lie)) sideSpin = (struck ? swing.sideSpinResult : swing.sideSpin) * p;

  launchBackSpin = 0.0f;
  if (!putter) {
    if (p > 0.5f) {
      // p is rescaled from here on, and the back spin setting below is multiplied by this value;
      // the power member keeps the original. Power 0.75 becomes 0.5.
      p = (p - 0.5f) * 2.0f;
      launchBackSpin = (GetClubSpin(club) + 50.0f) * p;
    }
    if (!(player->IsHuman() && player->shotCaddie != 1 && planning)) {
      if (lie == LIE_ROUGH) launchBackSpin = player->rough == 1 ? 0.0f : launchBackSpin * 0.5f;
      else if (lie == LIE_HEAVY_ROUGH) launchBackSpin = 0.0f;
      else if (lie == LIE_SAND || lie == LIE_BUNKER) launchBackSpin = buried ? 0.0f : launchBackSpin * 0.5f;
    }
    // Higher club numbers feel side spin less. At k = -0.5 the loft gains 3.5 degrees, speed falls
    // 7.5% and back spin gains 12.5.
    const float k = (sideSpin / gMaxSideSpin) * (static_cast<float>(15 - static_cast<int32_t>(club)) / 15.0f);
    if (k > 0.0f) {
      loft = loft - gRad1_5Degrees * k;
      s = s * (1.0f + 0.23f * k);
      launchBackSpin = launchBackSpin - 25.0f * k;
    } else {
      loft = loft - gRad7Degrees * k;
      s = s * (1.0f + 0.15f * k);
      launchBackSpin = launchBackSpin + 25.0f * k;
    }
    if (struck) s = s - s * swing.accuracyError / 10.0f;
  }
  if ((lie == LIE_SAND || lie == LIE_BUNKER) && !buried && (player->shotCaddie == 1 || struck)) s = s * kSandSpeed;
  if (struck) loft = loft * swing.mishitLoftScale;

  float theta = loft + slope;
  if (theta > kSteepestLaunch && theta < kUpperLaunchLimit) theta = kSteepestLaunch;
  const float c = CosOfRadians(theta);
  const float across = HorizontalLength(d);
  // The height is tan(theta) times the level distance, so the aim's own height is not used. Past
  // 90 degrees the cosine is negative and the ball points down. An aim on the ball itself gives
  // zero velocity.
  const Vec3 u = c != 0.0f ? Unit({d.x, d.y, SinOfRadians(theta) / c * across}) : Vec3{0.0f, 0.0f, across > 0.0f ? 1.0f : 0.0f};
  const Vec3 v = s * u;

  if (swingResult == -1 && struck) launchBackSpin = launchBackSpin * 0.5f;
  if (putter) launchBackSpin = 0.0f;
  SetVelocity(v);

  // Limits apply to this copy only; launchBackSpin itself may end below 0 or above 110.
  float back = launchBackSpin;
  const bool ironOrWedge = !IsWood(club) && !putter;
  if (ironOrWedge && !IsRoughOrSand(lie) && swingResult != -1) {
    const float m = backSetting * p;
    if (m > launchBackSpin) back = m;
  }
  if (!(back >= 0.0f)) back = 0.0f;
  if (back > kMaxLaunchBackSpin) back = kMaxLaunchBackSpin;
  // An error of 0.2 costs 10% of the back spin here, against 2% of the speed above.
  if (struck) back = back - swing.accuracyError * back * 0.5f;
  const float side = sideSpin < 0.0f ? sideSpin * 1.5f : sideSpin * 0.5f;
  SetSpinFromAxis(v, side, back);
  // A putt rolls below the wind.
  SetWind(putter ? Vec3{0.0f, 0.0f, 0.0f} : swing.wind);
}
