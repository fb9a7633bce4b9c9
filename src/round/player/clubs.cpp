/*
 * Turns a club number, a lie, a shaft and a shot type into distances and launch speeds from one
 * table, then uses those figures to choose a club, step through the bag and set the ball's first
 * velocity. A professional's scaling is read from gCurPlayer even when a golfer is passed in, and
 * the aim distance in yards comes from gShotTimeScale, so callers must keep both globals current.
 * AimAtPin runs the whole chain: pick the club, settle the ball, then let AimBallAt launch it.
 */
#include "round/player/clubs.h"

#include <cmath>

#include "app/util/cursor.h"
#include "course/terrain/terrain.h"
#include "app/res/menu_text.h"
#include "course/view/camera.h"
#include "round/game/game_queries.h"
#include "round/physics/launch.h"
#include "round/physics/swing.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "roundui/power_meter.h"

// Rows stand in club-number order, which is not strictly order of distance: the 5 wood's 210 yards
// follow the 2 iron's 203.
const ClubRecord gClubTable[kClubCount] = {
    {250, 275, 10, 72.8f, 0, 1.2f, 1.0f, 1.0f},    // driver
    {230, 250, 12, 67.75f, 0, 1.25f, 0.85f, 1.0f},  // 3 wood
    {210, 230, 11, 66.2f, 0, 1.2f, 0.9f, 1.0f},     // 1 iron
    {203, 220, 12, 64.0f, 0, 1.3f, 0.8f, 1.0f},     // 2 iron
    {210, 225, 14, 61.8f, 5, 1.3f, 0.7f, 1.0f},     // 5 wood
    {195, 210, 13, 61.8f, 0, 1.3f, 0.7f, 1.0f},     // 3 iron
    {187, 200, 14, 58.8f, 5, 1.3f, 0.7f, 1.0f},     // 4 iron
    {190, 200, 16, 57.2f, 5, 1.4f, 0.7f, 1.0f},     // 7 wood
    {173, 185, 16, 54.75f, 5, 1.3f, 0.7f, 1.0f},    // 5 iron
    {160, 170, 17, 51.5f, 10, 1.3f, 0.7f, 1.0f},    // 6 iron
    {151, 160, 19, 48.5f, 15, 1.25f, 0.75f, 1.0f},  // 7 iron
    {132, 140, 21, 43.7f, 25, 1.2f, 0.8f, 1.0f},    // 8 iron
    {123, 130, 23, 40.7f, 40, 1.1f, 0.8f, 1.0f},    // 9 iron
    {104, 110, 25, 36.75f, 45, 1.1f, 0.8f, 1.0f},   // pitching wedge
    {95, 100, 28, 34.0f, 50, 1.1f, 0.8f, 1.0f},     // sand wedge
    {76, 80, 31, 30.0f, 55, 1.1f, 0.8f, 1.0f},      // lob wedge
    {27, 27, 1, 9.49f, 0, 1.0f, 1.0f, 1.0f},        // putter
};

const float gShotTypeFactors[kShotTypeCount] = {1.0f, 1.0f, 1.0f, 1.0f, 0.75f, 0.15f, 0.35f, 1.0f};
const int32_t gDistanceBands[kPuttBands] = {4, 8, 20, 40, 80};
const float gPuttLaunchSpeeds[kPuttBands] = {2.076f, 3.29f, 4.66f, 6.63f, 9.49f};

namespace {

// Club numbers come from golfer files and the network; one past the table
// reads the putter rather than memory beyond it.
const ClubRecord& Row(uint32_t club) { return gClubTable[club < kClubCount ? club : CLUB_PUTTER]; }

// A computer professional is in play (and not a human).
bool ProInPlay() { return gCurPlayer && !gCurPlayer->IsHuman(); }

// The professional in play's driving distance; the reference for a golfer
// id the profile table does not hold.
int32_t DrivingDistance() {
  const ProStats* s = gCurPlayer ? GetProStats(gCurPlayer->golferId) : nullptr;
  return s ? s->drivingDistance : static_cast<int32_t>(kReferenceDrive);
}

// Shafts other than 1 and 2 leave the distance whole; the cast drops the fraction, so 151 yards at
// 0.8 gives 120.8 and returns 120.
int32_t ByShaft(int32_t d, uint32_t shaft) {
  if (shaft == 1) return static_cast<int32_t>(d * 0.9);
  if (shaft == 2) return static_cast<int32_t>(d * 0.8);
  return d;
}

bool OnGreen(const BallState* ball) { return ball && ball->GetLie() == LIE_GREEN; }

// The back-spin setting as the launch reads it: at most 50.
float HeldBackSpin(float b) { return b > gMaxBackSpin ? gMaxBackSpin : b; }

bool IsShortTypeShot(uint32_t shotType) {
  return shotType == SHOT_TYPE_PITCH || shotType == SHOT_TYPE_CHIP || shotType == SHOT_TYPE_PUNCH;
}

// A third of the current club's normal distance, in whole yards, reaches
// the aim distance.
bool ThirdReachesAim() {
  if (!gCurPlayer) return false;
  // Measures the club in the player's hand, not the one the callers are asked about. The division
  // drops the remainder: 104 / 3 is 34, so an aim of 34.5 yards fails.
  const int32_t third = GetClubDistance(gCurPlayer->club, gCurPlayer->GetBallState(), gCurPlayer->shaft) / 3;
  return static_cast<float>(third) >= gShotTimeScale;
}

}  // namespace

const char* GetClubLongName(uint32_t club) { return ClubNameText(club < kClubCount ? club : CLUB_PUTTER); }

float GetClubSpin(uint32_t club) { return Row(club).spin; }
float GetClubRollFactor(uint32_t club) { return Row(club).rollFactor; }
float GetClubBounceFactor(uint32_t club) { return Row(club).bounceFactor; }
float GetClubFrictionFactor(uint32_t club) { return Row(club).frictionFactor; }
float GetShotTypeFactor(uint32_t shotType) { return shotType < kShotTypeCount ? gShotTypeFactors[shotType] : 1.0f; }

int32_t GetClubDistance(uint32_t club, const BallState* ball, uint32_t shaft) {
  const int32_t d = Row(club).normalDistance;
  // Comes before the green and shaft checks, so neither alters a professional's driver: 250 x 284
  // / 275 is 258.2, returned as 258.
  if (ProInPlay() && club == CLUB_DRIVER) return static_cast<int32_t>(d * DrivingDistance() / 275.0);
  if (OnGreen(ball)) return d;
  return ByShaft(d, shaft);
}

int32_t GetClubMaxDistance(uint32_t club, uint32_t shaft) {
  const int32_t m = Row(club).maxDistance;
  // Uses >= because Row gives out-of-table numbers the putter's figures, and they must skip the
  // shaft as the putter does.
  if (club >= CLUB_PUTTER) return m;
  if (ProInPlay() && club == CLUB_DRIVER) return DrivingDistance();
  return ByShaft(m, shaft);
}

int32_t GetClubDistanceForShot(uint32_t club, const BallState* ball, uint32_t shaft, uint32_t shotType) {
  // Bypasses GetClubDistance, so shaft, green and driving distance have no effect: an 8 iron chip
  // is 132 x 0.15 = 19.8, returned as 19.
  if (IsShortTypeShot(shotType))
    return static_cast<int32_t>(Row(club).normalDistance * GetShotTypeFactor(shotType));
  return GetClubDistance(club, ball, shaft);
}

int32_t GetClubMaxReach(uint32_t club, uint32_t shaft, uint32_t shotType) {
  if (IsShortTypeShot(shotType)) return static_cast<int32_t>(Row(club).maxDistance * GetShotTypeFactor(shotType));
  return GetClubMaxDistance(club, shaft);
}

float GetClubLaunchSpeed(uint32_t club, const BallState* ball, uint32_t shaft, float backSpin) {
  if (club >= CLUB_PUTTER) {
    // Yards to feet: an aim of 3 yards is 9 feet, past the 8-foot band and inside the 20-foot one,
    // so the speed is 4.66.
    const float feet = gShotTimeScale * 3.0f;
    int k = 0;
    while (k < kPuttBands - 1 && static_cast<float>(gDistanceBands[k]) < feet) ++k;
    return gPuttLaunchSpeeds[k];
  }
  float s = Row(club).launchSpeed;
  if (OnGreen(ball)) return s;
  // Range grows roughly with the square of speed: 0.94 squared is 0.88 and 0.89 squared is 0.79,
  // close to ByShaft's 0.9 and 0.8.
  if (shaft == 1) s = s * 0.94f;
  else if (shaft == 2) s = s * 0.89f;
  if (ProInPlay() && club == CLUB_DRIVER) s = s * (static_cast<float>(DrivingDistance()) / kReferenceDrive);
  // A back spin of 50 costs a fifth of the speed, 25 a tenth.
  return s * (1.0f - (HeldBackSpin(backSpin) / 50.0f) * 0.2f);
}

float GetClubEffectiveLoft(uint32_t club, float backSpin) {
  return static_cast<float>(Row(club).loft) * (1.0f + HeldBackSpin(backSpin) / 50.0f);
}

uint32_t AutoSelectClub(const Golfer* golfer, uint8_t lieCode, float distance, int useMaximum) {
  // Drops the bits above the putter's, so that a bag of stray bits counts as empty below and the
  // scan for lo is sure to find a club.
  const uint32_t bag = golfer->bag & kAllClubsBag;
  if (lieCode == (LIE_GREEN << 4) || bag == kPutterOnlyBag || bag == 0) return CLUB_PUTTER;
  const float target = distance - 0.05f;
  uint32_t lo = 0;
  while (!IsClubInBag(bag, lo)) ++lo;
  const uint8_t high = lieCode & 0xF0;
  uint32_t hi = high == (LIE_GREEN << 4) || high == (LIE_FRINGE << 4) ? CLUB_PUTTER : CLUB_LOB_WEDGE;
  while (hi > lo && !IsClubInBag(bag, hi)) --hi;
  auto reach = [&](uint32_t k) {
    return static_cast<float>(useMaximum ? GetClubMaxDistance(k, golfer->shaft)
                                         : GetClubDistance(k, golfer->GetBallState(), golfer->shaft));
  };
  // Walks from the short end toward the long and takes the first club that reaches, or lo when
  // none does. The order is by number, not yardage: for 200 yards with every club in the bag, the
  // 3 iron's 195 fails and the 5 wood's 210 is taken before the 2 iron's 203 is tried.
  while (hi > lo && reach(hi) < target) {
    --hi;
    while (hi > lo && !IsClubInBag(bag, hi)) --hi;
  }
  return hi;
}

uint32_t AutoSelectClubForAim(float distance) {
  if (!gCurPlayer) return CLUB_PUTTER;
  return AutoSelectClub(gCurPlayer, gCurPlayer->GetBallState()->GetLieByte(), distance, 0);
}

int ChangeClub(int direction) {
  Player* p = gCurPlayer;
  if (!p) return 0;
  const uint32_t lie = p->GetBallState()->GetLie();
  if (lie == LIE_GREEN) {
    if (p->club == CLUB_PUTTER) return 0;
    p->club = CLUB_PUTTER;
    return 1;
  }
  const uint8_t old = p->club;
  uint32_t c = old;
  if (direction) {
    // IsClubInBag is false past the table, so the bound ends the scan at 17 when no shorter club
    // is left, and the test below refuses that step.
    do ++c;
    while (!IsClubInBag(p->bag, c) && c < kClubCount);
    if (c > CLUB_PUTTER || (c >= CLUB_PUTTER && lie != LIE_FRINGE)) return 0;
  } else {
    // A byte on purpose: stepping below club 0 wraps to 255, the mark for no longer club.
    uint8_t k = old;
    do --k;
    while (!IsClubInBag(p->bag, k) && k != 255);
    if (k == 255) return 0;
    c = k;
  }
  p->club = static_cast<uint8_t>(c);
  return 1;
}

int IsShortShotNonWedge(uint32_t club) {
  if (club >= CLUB_PITCHING_WEDGE && club <= CLUB_PUTTER) return 0;
  return ThirdReachesAim() ? 1 : 0;
}

int IsShortWedgeShot(uint32_t club) {
  if (!IsWedge(club)) return 0;
  return ThirdReachesAim() ? 1 : 0;
}

void AimBallAt(BallState* ball, Vec3 target, const Golfer* golfer, float backSpin) {
  const float dx = target.x - ball->position.x, dy = target.y - ball->position.y;
  const float h = std::sqrt(dx * dx + dy * dy);
  const int32_t full = GetClubDistance(golfer->club, ball, golfer->shaft);
  // A club of no distance (never in the table) launches in full.
  float frac = full > 0 ? h / static_cast<float>(full) : 1.0f;
  // Written as a negation so that NaN becomes 0 too.
  if (!(frac > 0.0f)) frac = 0.0f;
  if (frac > 1.0f) frac = 1.0f;
  // Speed goes with the square root of distance: half the distance takes 0.707 of the speed.
  const float speed = GetClubLaunchSpeed(golfer->club, ball, golfer->shaft, backSpin) * std::sqrt(frac);
  float elevation = GetClubEffectiveLoft(golfer->club, backSpin) * 0.8f;
  if (elevation > 88.2f && elevation < 91.8f) elevation = 88.2f;
  const float radians = elevation * 3.14159265358979f / 180.0f;
  const float c = CosOfRadians(radians);
  // The rise over h that gives the wanted elevation; the target's own height plays no part.
  const float rise = c != 0.0f ? SinOfRadians(radians) / c * h : 0.0f;
  const Vec3 direction = Unit({dx, dy, rise});
  ball->SetVelocity(direction * speed);
  const float none = 0.0f;
  ball->SetSpinFromAxis(direction, none, none);
}

void AimAtPin(GameView* view, Camera* camera) {
  (void)view;
  (void)camera;
  Player* p = gCurPlayer;
  if (!p || !gGame) return;
  Vec3 pin;
  CurrentPinPosition(&pin);
  BallState* ball = p->GetBallState();
  const float d = Length(pin - p->ballLiePoint);
  // The club has to be settled before AimBallAt, which reads it for distance, speed and loft.
  if (p->CaddieSelectsClub())
    p->club = static_cast<uint8_t>(AutoSelectClub(p, ball->GetLieByte(), d, 0));
  else if ((ball->GetLieByte() & 0xF0) == (LIE_GREEN << 4))
    p->club = CLUB_PUTTER;
  // Clears the last shot's motion before the ground step, so that the ball settles from rest.
  ball->SetVelocity({0.0f, 0.0f, 0.0f});
  ball->SetSpin({0.0f, 0.0f, 0.0f});
  ball->GroundStep(gMainCamera);
  AimBallAt(ball, pin, p, gPowerMeter ? gPowerMeter->GetBackSpin() : 0.0f);
}

void RefreshHoleView() {
  SetWaitCursor(1);
  RefreshCurrentHoleDisplay();
}
