/*
 * Flies trial shots with the game's own launch and flight code, sorts each by how it ended and
 * keeps the best. A search changes gAi.plan, has AiSimulate fly it and offers the outcome to
 * AiConsiderCandidate; AiUseBest then copies the winner back into the plan. Everything works on
 * gAi, whose golfer, ball, pin and lie must be filled in beforehand. A trial launches the player's
 * own ball but flies a copy, so the ball keeps its place and carries the launch of the last trial
 * flown. The searches put back the distance, direction or spin they varied, so they can follow one
 * another.
 */
#include "round/ai/trial_shots.h"

#include <cmath>
#include <initializer_list>

#include "app/util/cursor.h"
#include "course/load/hole_description.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "lib/sys/fixed.h"
#include "round/physics/flight.h"
#include "round/physics/launch.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"

// 1 while AiSimulate steps a trial, 0 otherwise.
int32_t gAiTrialFlight = 0;
// How the trial of the best candidate ended; replaced together with gAi.best.
AiSimBall gSimBall;
AiState gAi;

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kDegree = kTwoPi / 360.0f;
// The first flagstick: a trial that hits it is judged by where it rests.
constexpr uint8_t kFirstFlagstick = 0x50;
// A trial steps every this many rounds refresh the wait cursor.
constexpr int kCursorEvery = 32;

// Keeps the lie class in the high four bits, so the result compares with LIE_x << 4.
uint8_t LieCodeAt(float x, float y) { return static_cast<uint8_t>(GetLieAt(x, y) & 0xF0); }
bool IsGreenOrFringe(uint8_t code) { return code == (LIE_GREEN << 4) || code == (LIE_FRINGE << 4); }
bool IsClean(uint8_t code) { return code == (LIE_FAIRWAY << 4) || IsGreenOrFringe(code); }

// Exact comparison is intended: a plan put back unchanged matches, and the smallest change of aim
// counts as a new shot.
bool SamePlan(const AiPlan& a, const AiPlan& b) {
  return a.club == b.club && a.distance == b.distance && a.direction == b.direction && a.sideSpin == b.sideSpin &&
         a.backSpin == b.backSpin;
}

BallState& GolferBall() { return *gAi.golfer->GetBallState(); }

}  // namespace

int AiIsProfessional(const Player* p) {
  return p && ((p->flags & GOLFER_COMPUTER) || p->level == SIMULATION) ? 1 : 0;
}

// Works in the ground plane; heights are ignored.
float AiDirectionTo(Vec3 from, Vec3 to) {
  return BinaryToRadians(AngleOfVector(to.y - from.y, to.x - from.x));
}

// Turns radians into binary angle, 65536 to the full turn, so pi / 2 becomes about 16384. The
// point is measured from gAi.ball and set on the terrain.
Vec3 AiPointAtPolar(float distance, float direction) {
  int32_t s = 0, c = 0;
  fixsincos(static_cast<int32_t>(direction * 65536.0f / kTwoPi), &s, &c);
  Vec3 p{gAi.ball.x + distance * FixedToFloat(c), gAi.ball.y + distance * FixedToFloat(s), 0.0f};
  p.z = GetTerrainHeight(p.x, p.y);
  return p;
}

int32_t AiClubDistance(int32_t club) {
  return GetClubDistance(static_cast<uint32_t>(club), gAi.golfer->GetBallState(), gAi.golfer->shaft);
}

// Also sets gAi.proIndex for a professional, raising an id below the first professional's to that
// one so that the statistics can be looked up. Without statistics the driver falls back to the
// ordinary club distance.
float AiCurrentClubReach() {
  Player* g = gAi.golfer;
  if (AiIsProfessional(g)) gAi.proIndex = g->golferId < kFirstProGolferId ? kFirstProGolferId : g->golferId;
  if (gAi.plan.club == static_cast<int32_t>(CLUB_DRIVER) && (g->flags & GOLFER_COMPUTER) && g->level != SIMULATION) {
    if (const ProStats* stats = GetProStats(gAi.proIndex)) return static_cast<float>(stats->drivingDistance);
  }
  return static_cast<float>(AiClubDistance(gAi.plan.club));
}

// The plan's club is put in the golfer's hand first, since the step starts from there, and the
// result is read back into the plan. On green or fringe the putter overrides whatever was chosen.
// A professional's shot caddie stays switched on afterwards.
void AiStepClub(int mode) {
  Player* g = gAi.golfer;
  if (AiIsProfessional(g)) g->shotCaddie = 1;
  g->club = static_cast<uint8_t>(gAi.plan.club);
  if (mode == 0) ChangeClub(0);
  else if (mode == 1) ChangeClub(1);
  else g->club = static_cast<uint8_t>(AutoSelectClub(g, gAi.lieCode, gAi.plan.distance, 1));
  if (IsGreenOrFringe(gAi.lieCode)) g->club = CLUB_PUTTER;
  gAi.plan.club = g->club;
}

int32_t AiShortestClub() {
  const uint32_t bag = gAi.golfer->bag;
  // Higher numbers are shorter clubs, so the search runs downward. Club 0 is the answer when
  // nothing else is in the bag.
  for (int32_t c = CLUB_LOB_WEDGE; c > 0; --c)
    if (IsClubInBag(bag, static_cast<uint32_t>(c))) return c;
  return 0;
}

int32_t AiLongestClub() {
  const uint32_t bag = gAi.golfer->bag;
  for (int32_t c = 0; c < static_cast<int32_t>(CLUB_PUTTER); ++c)
    if (IsClubInBag(bag, static_cast<uint32_t>(c))) return c;
  return CLUB_PUTTER;
}

void AiClearMemo() { gAi.memo = AiMemo{}; }

// Answering 1 also records the mode, lie and plan, before any flight. The caller must then fly the
// trial and store the ball and results, as AiSimulate does, or the memo would pair the new plan
// with the previous outcome.
int AiNeedsTrial(int mode) {
  const BallState& b = GolferBall();
  AiMemo& m = gAi.memo;
  if (m.mode == mode && m.lieCode == gAi.lieCode && SamePlan(m.plan, gAi.plan) && m.position == b.position &&
      m.velocity == b.velocity && m.spin == b.spin)
    return 0;
  m.mode = mode;
  m.lieCode = gAi.lieCode;
  m.plan = gAi.plan;
  return 1;
}

// The order of the tests is the rule: holed beats everything, a collision beats the lie, and the
// lie decides the rest. The two adjustments at the end then raise a shot that first touched the
// green and lower one that rests close to trouble.
int32_t AiCategoryOf(const BallState& ball, uint8_t restLie, uint8_t firstContactLie) {
  int32_t cat;
  if (ball.flags & BALL_HOLED) {
    return AI_CAT_HOLED;
  } else if ((ball.flags & BALL_COLLIDED) && ball.lastHitObject != kFirstFlagstick) {
    cat = (ball.motion & MOTION_HIT_HIGH_OBJECT) ? AI_CAT_HIT_HIGH_OBJECT : AI_CAT_HIT_OBJECT;
  } else if (IsWaterLie(restLie)) {
    cat = AI_CAT_WATER;
  } else if (IsLostBallLie(restLie) || restLie == (LIE_ESH << 4)) {
    cat = AI_CAT_LOST;
  } else {
    switch (restLie >> 4) {
      case LIE_FAIRWAY:
      case LIE_NONE: cat = AI_CAT_FAIRWAY; break;
      case LIE_GREEN: cat = AI_CAT_GREEN; break;
      case LIE_FRINGE: cat = AI_CAT_FRINGE; break;
      case LIE_SAND:
      case LIE_BUNKER: cat = AI_CAT_SAND; break;
      case LIE_HEAVY_ROUGH: cat = AI_CAT_HEAVY_ROUGH; break;
      default: cat = AI_CAT_ROUGH; break;
    }
  }
  // A result outside this range keeps its category, wherever it first touched down.
  if (cat >= AI_CAT_HIT_HIGH_OBJECT && cat <= AI_CAT_FIRST_ON_GREEN && IsGreenOrFringe(firstContactLie))
    cat = AI_CAT_FIRST_ON_GREEN;
  // Looks at 49 points a yard apart around the ball, the corners a little over 4 yards away. One
  // that is not fairway, green or fringe is enough.
  if (cat >= AI_CAT_FAIRWAY) {
    for (int i = -3; i <= 3; ++i)
      for (int j = -3; j <= 3; ++j)
        if (!IsClean(LieCodeAt(ball.position.x + float(i), ball.position.y + float(j)))) return AI_CAT_NEAR_TROUBLE;
  }
  return cat;
}

void AiSimulate(int mode) {
  BallState& own = GolferBall();
  // The remembered outcome is copied back in full, because the caller may have changed gAi.results
  // since.
  if (!AiNeedsTrial(mode)) {
    gAi.results = gAi.memo.results;
    gAi.trialBall = gAi.memo.ball;
    return;
  }
  Player* g = gAi.golfer;
  g->club = static_cast<uint8_t>(gAi.plan.club);
  // The launch reads the aim point and the club in hand, so both are set before it. Side spin in
  // the plan is a fraction of gMaxSideSpin, while back spin is passed on as it is.
  gAimPoint = AiPointAtPolar(gAi.plan.distance, gAi.plan.direction);
  gAi.swing.sideSpin = ClampSideSpin(gAi.plan.sideSpin * gMaxSideSpin);
  gAi.swing.backSpin = ClampBackSpin(gAi.plan.backSpin);
  own.flags |= BALL_KEEP_AIM;
  own.Launch(gAi.swing, 0, 0, 0);
  own.flags &= ~BALL_KEEP_AIM;

  // The flight writes the carry point of the shot shown; a trial is no shot.
  const Vec3 carry = gCarryPoint;
  // The copy is made after the launch, so it starts with the shot's velocity and spin.
  BallState b(own);
  b.flags |= BALL_KEEP_AIM;
  if (mode == kAiTrialFast) b.motion |= MOTION_TRIAL;
  else b.motion &= ~MOTION_TRIAL;
  b.StartMotion(gMainCamera);
  gAiTrialFlight = 1;
  ++gAi.trialsFlown;
  // Cleared for every trial: one that never lands has no first contact.
  uint8_t firstContact = 0;
  bool touched = false;
  // Every round covers 0.08 of flight time. A rolling ball takes it in two halves and is asked
  // again in between, since it may stop after the first. The cap ends a trial that never comes to
  // rest.
  for (int n = 1; n <= kMaxShotSteps && (b.motion & MOTION_MOVING); ++n) {
    if (n % kCursorEvery == 0) StepWaitCursor();
    if (b.motion & MOTION_ROLLING) {
      b.Step(0.04f, gMainCamera);
      if (b.motion & MOTION_MOVING) b.Step(0.04f, gMainCamera);
    } else {
      b.Step(0.08f, gMainCamera);
    }
    // Checked after every round, so the lie is read where the ball is at the end of the round in
    // which it first touched.
    if (!touched && b.GetGroundContacts() >= 1) {
      touched = true;
      firstContact = LieCodeAt(b.position.x, b.position.y);
    }
    if (mode == kAiTrialFirstTouch && (b.flags & BALL_ON_GROUND)) break;
  }
  gAiTrialFlight = 0;
  gCarryPoint = carry;

  AiResults& r = gAi.results;
  r.restPoint = b.position;
  r.travel = Length(b.position - gAi.ball);
  r.pinMiss = Length(b.position - gAi.pin);
  // A ball still moving after the cap is judged where it is.
  r.restLie = (b.motion & MOTION_MOVING) ? LieCodeAt(b.position.x, b.position.y) : b.GetLieByte();
  r.collision = (b.flags & BALL_COLLIDED) ? 1 : 0;
  r.firstContactLie = firstContact;
  gAi.trialBall = {b.flags, b.lastHitObject, b.motion};
  // A trial stopped at first touch has no resting place to judge, so the category of the trial
  // before it stays.
  if (mode != kAiTrialFirstTouch) r.category = AiCategoryOf(b, r.restLie, firstContact);

  AiMemo& m = gAi.memo;
  // Taken from the player's ball after the launch, which is the state that the next call will find
  // and compare.
  m.position = own.position;
  m.velocity = own.velocity;
  m.spin = own.spin;
  m.results = r;
  m.ball = gAi.trialBall;
}

AiCandidate AiCurrentCandidate() {
  AiCandidate c;
  c.club = gAi.plan.club;
  c.direction = gAi.plan.direction;
  c.distance = gAi.plan.distance;
  c.sideSpin = gAi.plan.sideSpin;
  c.backSpin = gAi.plan.backSpin;
  c.travel = gAi.results.travel;
  c.pinMiss = gAi.results.pinMiss;
  c.restLie = gAi.results.restLie;
  c.collision = gAi.results.collision;
  c.category = gAi.results.category;
  return c;
}

void AiClearBest() { gAi.best = AiCandidate{}; }

// Within one category the lower pin miss less club / 3 wins, in whole numbers: club 13 takes off 4
// yards, club 10 takes off 3. A higher category passes both comparisons and wins outright, and a
// tie goes to the newer candidate.
void AiConsiderCandidate(const AiCandidate& candidate) {
  AiCandidate& best = gAi.best;
  if (candidate.category < best.category) return;
  if (candidate.category == AI_CAT_HOLED && best.category == AI_CAT_HOLED) {
    // A holed trial rests where it crossed into the cup, the deeper the
    // faster it came: by that miss the firmest stroke that drops would win,
    // and the same stroke a little off line runs far past. The gentler one
    // wins (equal: the newer).
    if (best.distance < candidate.distance) return;
  } else if (candidate.category == best.category) {
    const float mine = candidate.pinMiss - static_cast<float>(candidate.club / 3);
    const float theirs = best.pinMiss - static_cast<float>(best.club / 3);
    if (theirs < mine) return;
  }
  best = candidate;
  gSimBall = gAi.trialBall;
}

void AiUseBest() {
  const AiCandidate& best = gAi.best;
  // Nothing was found, so the plan stands as it was.
  if (best.category == AI_CAT_NONE) return;
  gAi.plan.club = best.club;
  gAi.plan.distance = best.distance;
  gAi.plan.direction = best.direction;
  gAi.plan.sideSpin = best.sideSpin;
  gAi.plan.backSpin = best.backSpin;
  gAi.results.pinMiss = best.pinMiss;
  gAi.results.restLie = best.restLie;
  gAi.results.collision = best.collision;
  gAi.results.category = best.category;
}

// Each club flies the plan's distance or its own reach, whichever is less: for 150 yards, a club
// reaching 130 is tried at 130. The original club and distance are put back at the end.
void AiTryClubs(int32_t first, int32_t last) {
  if (IsSandLie(gAi.lieCode) && first < static_cast<int32_t>(CLUB_1_IRON)) first = CLUB_1_IRON;
  const int32_t club = gAi.plan.club;
  const float distance = gAi.plan.distance;
  for (int32_t c = first; c <= last; ++c) {
    if (!IsClubInBag(gAi.golfer->bag, static_cast<uint32_t>(c))) continue;
    gAi.plan.club = c;
    const float reach = static_cast<float>(AiClubDistance(c));
    gAi.plan.distance = distance > reach ? reach : distance;
    AiSimulate(kAiTrialFull);
    AiConsiderCandidate(AiCurrentCandidate());
  }
  gAi.plan.club = club;
  gAi.plan.distance = distance;
}

namespace {

// The clubs one longer and one shorter than the caddie's club for the
// plan's distance.
void TryAroundCaddiesClub() {
  AiStepClub(2);
  const int32_t club = gAi.plan.club;
  int32_t first = club, last = club;
  AiStepClub(0);
  first = gAi.plan.club;
  gAi.plan.club = club;
  AiStepClub(1);
  last = gAi.plan.club;
  gAi.plan.club = club;
  // AiTryClubs needs its range in rising order. If the steps come back reversed, one club alone is
  // flown.
  if (first > last) first = last;
  AiTryClubs(first, last);
}

}  // namespace

// For a plan of 120 yards it tries 140 to 240 in steps of 20. If the best shot so far went farther
// than it was aimed, it tries 110 down to 60 in steps of 10 instead.
void AiTryDistances() {
  const int32_t club = gAi.plan.club;
  const float distance = gAi.plan.distance;
  float step = distance / 6.0f;
  if (gAi.best.travel > gAi.best.distance) step = -step / 2.0f;
  for (int k = 0; k < 6; ++k) {
    gAi.plan.distance += step;
    TryAroundCaddiesClub();
  }
  gAi.plan.club = club;
  gAi.plan.distance = distance;
}

// Sweeps from 40 degrees on one side of the pin to 45 on the other, longest in the middle. For d =
// 180 the first shot is 100 yards, the ninth is the full 180 straight at the pin, and the last is
// 90. Distance and direction are restored, but the plan keeps the caddie's club for the last shot.
void AiFanSearch() {
  const float d = gAi.plan.distance;
  const float direction = gAi.plan.direction;
  gAi.plan.distance = d / 2.0f;
  gAi.plan.direction = gAi.pinDirection - 45.0f * kDegree;
  for (int k = 0; k < 18; ++k) {
    gAi.plan.direction += 5.0f * kDegree;
    gAi.plan.distance += k < 9 ? d / 18.0f : -d / 18.0f;
    TryAroundCaddiesClub();
  }
  gAi.plan.distance = d;
  gAi.plan.direction = direction;
}

// Offers the shortest club with five amounts of back spin. AiTryClubs cuts the distance to that
// club's reach, so a far target is simply left short.
void AiTryBackSpin() {
  if (gAi.plan.club == static_cast<int32_t>(CLUB_PUTTER)) return;
  const int32_t club = gAi.plan.club;
  const float spin = gAi.plan.backSpin;
  const int32_t wedge = AiShortestClub();
  for (float b : {100.0f, 80.0f, 60.0f, 40.0f, 20.0f}) {
    gAi.plan.backSpin = b;
    AiTryClubs(wedge, wedge);
  }
  gAi.plan.club = club;
  gAi.plan.backSpin = spin;
}

// Takes the row in y and may move it; on return y is the row of the x returned.
float AiFindFairwayTarget(float* y) {
  const int32_t width = gGridWidth;
  for (int attempt = 0; attempt < 10; ++attempt) {
    float left = 0.0f, right = 0.0f;
    bool haveLeft = false, haveRight = false;
    // Grid point i lies at x = W/2 - i; the outer half yard is off the grid.
    for (int32_t i = 1; i < width - 1 && !haveLeft; ++i) {
      const float x = gGridCentreX - float(i);
      if (IsClean(LieCodeAt(x, *y))) left = x, haveLeft = true;
    }
    for (int32_t i = width - 2; i >= 1 && !haveRight; --i) {
      const float x = gGridCentreX - float(i);
      if (IsClean(LieCodeAt(x, *y))) right = x, haveRight = true;
    }
    if (haveLeft && haveRight) {
      const float mid = (left + right) / 2.0f;
      const uint8_t at = LieCodeAt(mid, *y);
      // Rough in the middle is accepted; only sand and water send the search to the sides.
      if (!IsSandLie(at) && !IsWaterLie(at)) return mid;
      // The middle is a hazard: the middle of the clean ground on each side
      // of it, the one nearer the pin.
      const float hi = left > right ? left : right, lo = left > right ? right : left;
      // The outer ends serve as defaults, so a scan that meets no clean point still yields a
      // usable middle.
      float up = hi, down = lo;
      for (float x = mid; x <= hi; x += 1.0f)
        if (IsClean(LieCodeAt(x, *y))) {
          up = x;
          break;
        }
      for (float x = mid; x >= lo; x -= 1.0f)
        if (IsClean(LieCodeAt(x, *y))) {
          down = x;
          break;
        }
      const float a = (hi + up) / 2.0f, b = (lo + down) / 2.0f;
      const float da = std::fabs(a - gAi.pin.x), db = std::fabs(b - gAi.pin.x);
      return da < db ? a : b;
    }
    // With the pin within 200 yards the search first goes 20 yards back in y, then forward by 40:
    // from row 0 it tries -20, 20, 60. With a farther pin every step is 20 forward. A first step
    // off the grid goes to the pin's row.
    if (attempt == 0) {
      *y += gAi.pinDistance > 200.0f ? 20.0f : -20.0f;
      if (*y < -gGridCentreY) *y = gAi.pin.y;
    } else {
      *y += gAi.pinDistance > 200.0f ? 20.0f : 40.0f;
    }
  }
  *y = gAi.pin.y;
  // Ten rows had no clean ground, so the pin itself is the target.
  return gAi.pin.x;
}
