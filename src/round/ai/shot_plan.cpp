#include "round/ai/shot_plan.h"

#include <cmath>
#include <initializer_list>

#include "app/util/cursor.h"
#include "app/util/error_box.h"
#include "app/util/memory.h"
#include "app/util/random.h"
#include "course/load/hole_description.h"
#include "course/load/scorecard.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "lib/sys/fixed.h"
#include "round/ai/trial_shots.h"
#include "round/game/game_queries.h"
#include "round/physics/launch.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kDegree = kTwoPi / 360.0f;
constexpr int32_t kDefaultPar = 4;

bool IsGreenOrFringe(uint8_t code) { return code == (LIE_GREEN << 4) || code == (LIE_FRINGE << 4); }
bool IsTee(uint8_t code) { return code == (LIE_TEE << 4); }

int32_t CurrentPar() { return GetHolePar(gGame ? CurrentGameHeader()->currentHole : 0); }

// The club ChangeClub would step to from the plan's club; the plan keeps it.
int32_t StepFromPlan(int mode) {
  const int32_t club = gAi.plan.club;
  AiStepClub(mode);
  const int32_t stepped = gAi.plan.club;
  gAi.plan.club = club;
  return stepped;
}

int32_t TwoClubs(int mode) {
  const int32_t club = gAi.plan.club;
  AiStepClub(mode);
  AiStepClub(mode);
  const int32_t stepped = gAi.plan.club;
  gAi.plan.club = club;
  return stepped;
}

// The direction of a lay-up to the row y: the pin's while the row lies
// within 20 yards of it, else the middle of the fairway on the row.
void LayUpDirection(float distance) {
  float y = gAi.ball.y - distance;
  if (gAi.pin.y + 20.0f > y) {
    gAi.plan.direction = gAi.pinDirection;
    return;
  }
  const float x = AiFindFairwayTarget(&y);
  gAi.plan.direction = AiDirectionTo(gAi.ball, {x, y, 0.0f});
}

void SimpleAim(float reach) {
  if (IsTee(gAi.lieCode)) {
    gAi.plan.direction = CurrentPar() == 3 ? gAi.pinDirection : gAi.teeDirection;
  } else if (!IsGreenOrFringe(gAi.lieCode)) {
    if (reach < gAi.pinDistance) LayUpDirection(reach);
  }
}

float Wrap(float a) {
  while (a < 0.0f) a += kTwoPi;
  while (a >= kTwoPi) a -= kTwoPi;
  return a;
}

const ProStats& StatsOf(int32_t proIndex) {
  static const ProStats kNone{250, 50, 50, 50, 180, 0};
  const ProStats* s = GetProStats(proIndex);
  return s ? *s : kNone;
}

// A straight read that drops stopped at the cup, so its travel says nothing
// of how far this green carries a putt: the same line at half the length
// does, doubled, and gives how far the full read would have run past. Down
// a slope that feeds the cup the half-length putt drops too; then the full
// length on a line a foot wide of the cup, which cannot drop, gives it (the
// one side, else the other). The plan's distance stays and its direction is
// the pin's; over is kept when every one of them drops.
float PuttRollPast(float over) {
  const int32_t club = gAi.plan.club;
  const float distance = gAi.plan.distance;
  gAi.plan.club = CLUB_PUTTER;
  gAi.plan.distance = gAi.pinDistance / 2.0f;
  gAi.plan.direction = gAi.pinDirection;
  AiSimulate(kAiTrialFull);
  if (gAi.results.category != AI_CAT_HOLED) {
    over = 2.0f * gAi.results.travel - distance;
  } else {
    constexpr float kWideOfCup = 1.0f / 3.0f;  // yards
    const float aside = std::atan2(kWideOfCup, gAi.pinDistance);
    for (const float side : {aside, -aside}) {
      gAi.plan.distance = distance;
      gAi.plan.direction = gAi.pinDirection + side;
      AiSimulate(kAiTrialFull);
      if (gAi.results.category != AI_CAT_HOLED) {
        over = gAi.results.travel - distance;
        break;
      }
    }
  }
  gAi.plan.club = club;
  gAi.plan.distance = distance;
  gAi.plan.direction = gAi.pinDirection;
  return over;
}

}  // namespace

int32_t GetHolePar(uint32_t hole) {
  const void* block = gScorecardData ? LockHandle(gScorecardData) : nullptr;
  if (!block) {
    ErrorBox(ERR_INVALID_HANDLE, 0);
    return kDefaultPar;
  }
  const ScoreCardData* card = static_cast<const ScoreCardData*>(block);
  const int32_t par = hole < static_cast<uint32_t>(kHoles) ? card->par[hole] : kDefaultPar;
  UnlockHandle(gScorecardData);
  return par;
}

float AiRandomUnit() {
  const int32_t n = Random31() % 32767;
  const float size = static_cast<float>(fixcos(n) + 65537) / 2.0f / 65536.0f;
  return (n & 1) ? -size : size;
}

void AiPlanShot(Vec3* out) {
  Player* g = gCurPlayer;
  if (!g) return;
  gAi.golfer = g;
  AiClearBest();
  AiClearMemo();
  gAi.plan = AiPlan{};
  gAi.results = AiResults{};
  gAi.trialsFlown = 0;
  BallState& ball = *g->GetBallState();
  // Every trial flies in the game's wind, so the plan allows for it.
  gAi.swing.wind = CurrentWind();
  ball.SetWind(gAi.swing.wind);
  if (!CurrentPinPosition(&gAi.pin)) gAi.pin = {0.0f, 0.0f, 0.0f};
  gAi.ball = ball.position;
  gAi.pinDistance = HorizontalLength(gAi.pin - gAi.ball);
  gAi.pinDirection = AiDirectionTo(gAi.ball, gAi.pin);
  gAi.teeDirection = gAi.pinDirection;
  if (gHoleInfo) {
    Vec3 aim;
    CellIndexToPoint(gHoleInfo->teeAimCells[g->teeSet < kTeeSets ? g->teeSet : kTeeSets - 1], &aim);
    gAi.teeDirection = AiDirectionTo(gAi.ball, aim);
  }
  gAi.lieCode = ball.GetLieByte();

  const bool professional = AiIsProfessional(g) != 0;
  if (g->IsOnTee() && professional) {
    gAi.proIndex = g->golferId < kFirstProGolferId ? kFirstProGolferId : g->golferId;
    if (gAi.proIndex < kAiCategoryMemory) gAi.categoryMemory[gAi.proIndex] = 0;
  }

  const bool onGreen = IsGreenOrFringe(gAi.lieCode);
  gAi.plan.club = onGreen ? CLUB_PUTTER : CLUB_DRIVER;
  gAi.plan.distance = gAi.pinDistance;
  gAi.plan.direction = gAi.pinDirection;
  gAi.swing.sideSpin = gAi.swing.backSpin = 0.0f;
  gAi.best.direction = gAi.plan.direction;
  gAi.best.distance = gAi.plan.distance;
  AiStepClub(2);
  float reach = AiCurrentClubReach();
  if (reach < gAi.plan.distance) gAi.plan.distance = reach;
  else reach = gAi.plan.distance;

  // The trials meet only the objects in front of the main camera.
  gMainCamera.focus = gAi.ball;
  Camera::FacePoint(&gMainCamera, gAi.pin, 0);
  Camera::PlaceBehind(&gMainCamera);

  bool simple = g->IsHuman() && g->shotCaddie == 0 && !(g->flags & GOLFER_COMPUTER);
  if (!simple && !onGreen) {
    if (IsTee(gAi.lieCode)) {
      AiPlanTeeShot();
    } else {
      if (gAi.plan.distance < gAi.pinDistance) LayUpDirection(gAi.plan.distance);
      int32_t first = TwoClubs(0), last = TwoClubs(1);
      if (first > last) first = last;
      AiTryClubs(first, last);
      if (gAi.best.category <= AI_CAT_HIT_HIGH_OBJECT) AiFanSearch();
      else if (gAi.best.category == AI_CAT_HIT_OBJECT) AiTryBackSpin();
      AiTryDistances();
      if (gAi.best.pinMiss > gAi.pinDistance / 2.0f) {
        AiTryClubs(last + 1, AiShortestClub());
        if (gAi.best.pinMiss > gAi.pinDistance / 2.0f && !IsSandLie(gAi.lieCode)) AiTryBackSpin();
      }
      AiUseBest();
    }
    // A shot that touches down within a third of its length is no shot the
    // search should stand by: the simple aim at the full distance.
    AiSimulate(kAiTrialFirstTouch);
    if (3.0f * Length(gAi.results.restPoint - gAi.ball) < gAi.plan.distance) {
      simple = true;
      reach = gAi.plan.distance;
    }
  }
  if (simple) SimpleAim(reach);
  AiSimulate(kAiTrialFull);
  const Vec3 aim = AiPointAtPolar(gAi.plan.distance, gAi.plan.direction);
  if (out) *out = aim;
}

void AiPlanTeeShot() {
  int32_t first, last, wanted;
  if (CurrentPar() == 3) {
    first = TwoClubs(0);
    last = TwoClubs(1);
    if (first > last) first = last;
    wanted = AI_CAT_GREEN;
  } else {
    if (!gAi.teePlan) {
      gAi.plan.direction = gAi.teeDirection;
    } else {
      gAi.plan.club = CLUB_DRIVER;
      const Player* g = gAi.golfer;
      float reach = static_cast<float>(AiClubDistance(CLUB_DRIVER));
      if (g->flags & GOLFER_COMPUTER) reach = static_cast<float>(StatsOf(gAi.proIndex).drivingDistance);
      if (reach > gAi.pinDistance) reach = gAi.pinDistance;
      gAi.plan.distance = reach;
      float y = gAi.ball.y - reach;
      if (gAi.pin.y + 20.0f > y) {
        gAi.plan.direction = gAi.pinDirection;
      } else {
        float x = AiFindFairwayTarget(&y);
        gAi.plan.direction = AiDirectionTo(gAi.ball, {x, y, 0.0f});
        const float degrees = Wrap(gAi.plan.direction) / kDegree;
        if (degrees > 7.0f && degrees < 253.0f) {
          y += std::fabs(x - gAi.ball.x);
          x = AiFindFairwayTarget(&y);
          gAi.plan.direction = AiDirectionTo(gAi.ball, {x, y, 0.0f});
        }
      }
    }
    first = AiLongestClub();
    last = AiShortestClub();
    wanted = AI_CAT_FAIRWAY;
  }
  AiTryClubs(first, last);
  AiTryDistances();
  if (gAi.teePlan && (gAi.best.category < wanted || gAi.best.collision)) {
    const float direction = gAi.plan.direction;
    for (float a = -35.0f; a < 35.0f; a += 3.0f) {
      gAi.plan.direction = direction + a * kDegree;
      AiTryClubs(first, last);
    }
    gAi.plan.direction = direction;
  }
  AiUseBest();
}

float AiReadPutt() {
  const int32_t club = gAi.plan.club;
  const float distance = gAi.plan.distance;
  gAi.plan.club = CLUB_PUTTER;
  gAi.plan.distance = gAi.pinDistance;
  gAi.plan.direction = gAi.pinDirection;
  AiSimulate(kAiTrialFull);
  const float b = AiDirectionTo(gAi.ball, gAi.results.restPoint);
  const int32_t angle = static_cast<int32_t>((b - gAi.pinDirection) * 65536.0f / kTwoPi);
  const float read = gAi.pinDistance * FixedToFloat(fixsin(angle));
  gAi.plan.club = club;
  gAi.plan.distance = distance;
  return read;
}

float AiPuttSweepStep(float read, float restDirection) {
  const float step = (gAi.pinDirection - restDirection) / 11.0f;
  if (step != 0.0f) return step;
  return read < 0.0f ? kDegree : -kDegree;
}

void AiRecover() {
  const float d = gAi.plan.distance;
  const float direction = gAi.plan.direction;
  for (float scale : {1.0f, 1.125f, 1.25f, 1.375f}) {
    gAi.plan.distance = d * scale;
    AiTryClubs(CLUB_3_IRON, CLUB_LOB_WEDGE);
    if (gAi.best.category >= AI_CAT_FAIRWAY) break;
  }
  gAi.plan.distance = d;
  if (gAi.best.category < AI_CAT_FAIRWAY) {
    AiStepClub(1);
    const int32_t club = gAi.plan.club;
    for (int k = 0; k < 10; ++k) {
      gAi.plan.distance = 8.0f + float(k) * d / 11.0f;
      AiTryClubs(club, club);
    }
    gAi.plan.direction = direction;
    gAi.plan.distance = d;
  }
  if (gAi.best.category < AI_CAT_FAIRWAY) AiFanSearch();
  if (gAi.best.category <= AI_CAT_WATER) {
    // Nothing tried stays dry and in bounds: the ball moves to the side.
    BallState& ball = *gAi.golfer->GetBallState();
    const Vec3 p = ball.position;
    const Vec3 around[4] = {{p.x + 2.0f, p.y, p.z}, {p.x - 2.0f, p.y, p.z}, {p.x, p.y + 2.0f, p.z}, {p.x, p.y - 2.0f, p.z}};
    Vec3 to = around[3];
    for (const Vec3& q : around) {
      const uint8_t lie = GetLieAt(q.x, q.y) & 0xF0;
      if (!IsLostBallLie(lie) && !IsWaterLie(lie)) {
        to = q;
        break;
      }
    }
    to.z = GetTerrainHeight(to.x, to.y);
    ball.SetPosition(to);
    gAi.golfer->ballLiePoint = to;
    gAi.ball = to;
    gAi.lieCode = ball.GetLieByte();
  }
  AiUseBest();
}

void AiApplyProError() {
  Player* g = gAi.golfer;
  const int32_t par = CurrentPar();
  uint32_t strokes = 0;
  g->GetHoleScore(&strokes, nullptr);
  strokes = StrokeCount(strokes);
  const bool onGreen = IsGreenOrFringe(gAi.lieCode);
  if (static_cast<int32_t>(strokes) > (onGreen ? par + 3 : par)) return;

  const ProStats& stats = StatsOf(gAi.proIndex);
  const int32_t r = Random31() % 100;
  const float u = AiRandomUnit();
  float e = 2.0f * u;
  if (e < 0.0f && e > -0.3f) e = -0.3f;
  else if (e >= 0.0f && e < 0.3f) e = 0.3f;

  const float bd = gAi.best.distance;
  bool success;
  float distanceScale, sideScale, directionScale;
  switch (gAi.lieCode >> 4) {
    case LIE_TEE:
      success = r < stats.drivingAccuracy;
      distanceScale = bd * 0.1f;
      sideScale = success ? 0.15f : 0.6f;
      directionScale = 0.05236f;
      break;
    case LIE_SAND:
    case LIE_BUNKER:
      success = r < stats.sandSaves;
      distanceScale = bd * 0.15f;
      sideScale = 0.2f;
      directionScale = 0.05236f;
      break;
    case LIE_GREEN:
    case LIE_FRINGE: {
      const int32_t r2 = Random31() % 200;
      success = r2 < stats.puttingAverage / 2;
      distanceScale = bd * 0.1f;
      sideScale = 0.17f;
      directionScale = 0.03491f;
      if (gAi.pinDistance < 1.0f || r > static_cast<int32_t>(gAi.plan.distance * 21.0f)) return;
      break;
    }
    default:
      success = r < stats.greensInRegulation;
      distanceScale = bd * 0.08f;
      sideScale = 0.14f;
      directionScale = 0.02618f;
      break;
  }
  const float x = success ? u : e;
  gAi.plan.distance -= x * distanceScale;
  gAi.plan.direction -= x * directionScale;
  float side = gAi.plan.sideSpin + x * sideScale;
  if (side < -1.0f) side = -1.0f;
  if (side > 1.0f) side = 1.0f;
  gAi.plan.sideSpin = side;
}

void AiRefineComputerShot() {
  Player* g = gCurPlayer;
  if (!g || gAi.golfer != g) return;
  SetWaitCursor(1);
  const ProStats& stats = StatsOf(gAi.proIndex);
  if (gAi.plan.club != static_cast<int32_t>(CLUB_PUTTER) && stats.shotShape != 0) {
    gAi.plan.sideSpin = static_cast<float>(stats.shotShape) * 0.08f;
    AiSimulate(kAiTrialFast);
    // The aim turns by as much as the shape bends the shot, measured at the
    // shaped trial's rest. A quick trial launched into a bank rising in
    // front of the ball is put back where it lay at every step and comes to
    // rest there, so its rest gives no line: mirrored, the aim would turn
    // anywhere, back toward the tee. Such a trial is flown again in full,
    // and one that still ends within a third of its distance leaves the aim.
    if (3.0f * gAi.results.travel < gAi.plan.distance) AiSimulate(kAiTrialFull);
    if (3.0f * gAi.results.travel >= gAi.plan.distance) {
      const float b = AiDirectionTo(g->ballLiePoint, gAi.results.restPoint);
      gAi.plan.direction = Wrap(2.0f * gAi.plan.direction - b);
    }
  }

  const bool onGreen = IsGreenOrFringe(gAi.lieCode);
  if (IsTee(gAi.lieCode)) {
    gAi.teePlan = 1;
    AiPlanTeeShot();
    gAi.teePlan = 0;
  } else if (onGreen || gAi.plan.club == static_cast<int32_t>(CLUB_PUTTER)) {
    AiClearBest();
    AiClearMemo();
    const float read = AiReadPutt();
    const float b = AiDirectionTo(gAi.ball, gAi.results.restPoint);
    const float step = AiPuttSweepStep(read, b);
    float over = gAi.results.travel - gAi.plan.distance;
    if (gAi.results.category == AI_CAT_HOLED) over = PuttRollPast(over);
    if (over > 0.0f) over /= 2.0f;
    gAi.plan.distance = gAi.plan.distance - over + 1.0f / 3.0f;
    if (gAi.plan.distance < 1.0f) gAi.plan.distance = 1.0f;
    for (int k = 0; k < 10; ++k) {
      AiTryClubs(CLUB_PUTTER, CLUB_PUTTER);
      gAi.plan.direction += step;
    }
    for (int k = 0; k < 10; ++k) {
      gAi.plan.distance += over / 11.0f;
      AiTryClubs(CLUB_PUTTER, CLUB_PUTTER);
    }
    AiUseBest();
  } else if (IsSandLie(gAi.lieCode)) {
    AiStepClub(2);
    AiTryClubs(StepFromPlan(0), gAi.plan.club);
    AiTryDistances();
    AiUseBest();
  } else {
    AiSimulate(kAiTrialFull);
  }
  if (gAi.results.category <= AI_CAT_WATER) AiRecover();

  AiApplyProError();
  AiSimulate(kAiTrialFull);
  const float ratio = gAi.plan.distance != 0.0f ? gAi.results.travel / gAi.plan.distance : 1.0f;
  if (IsTee(gAi.lieCode)) {
    if (ratio < 0.7f || gAi.results.collision) {
      AiUseBest();
      if (CurrentPar() == 3) AiApplyProError();
    }
  } else if (ratio < 0.1f && !onGreen) {
    AiTryBackSpin();
    AiUseBest();
  }
  const bool keep = gAi.proIndex >= 0 && gAi.proIndex < kAiCategoryMemory;
  if (gAi.results.category <= AI_CAT_WATER && keep && gAi.categoryMemory[gAi.proIndex] <= AI_CAT_WATER) {
    AiUseBest();
    AiRecover();
    gAi.categoryMemory[gAi.proIndex] = gAi.best.category;
  } else if (keep) {
    gAi.categoryMemory[gAi.proIndex] = gAi.results.category;
  }
  AiSimulate(kAiTrialFull);
}
