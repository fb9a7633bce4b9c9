/*
 * Runs the computer opponents' shot planner on a synthetic hole and checks its steps singly and as
 * complete plans. The fixture clears gAi and fixes both random indexes, so a test starts from a
 * known state and its draws repeat. A typical test paints lies onto the grid, places the ball,
 * calls AiPlanShot and then reads or alters gAi before calling one step directly. AiPlanShot has
 * to come first in such tests, because it fills in the golfer, ball, pin and lie that the steps
 * read from gAi.
 */
#include "round/ai/shot_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/util/memory.h"
#include "app/util/random.h"
#include "course/load/scorecard.h"
#include "os/msgbox.h"
#include "round/ai/trial_shots.h"
#include "round/physics/physics_testing.h"
#include "round/player/golfer_profiles.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;

// The physics test hole with a score card, a tee aim point and a score card
// of the golfer's own; the planner's state fresh.
class Planner : public testing::Test {
 protected:
  // Clearing gAi also drops the trial memo and the best candidate, so no trial flown by an earlier
  // test can be reused. The card must exist before SetPar, which locks its handle.
  void SetUp() override {
    LoadDefaultGolferProfiles();
    gAi = AiState{};
    gRandIndex = 3;
    gRandIndex2 = 7;
    card_ = AllocHandle(sizeof(ScoreCardData), MEM_ZERO);
    ASSERT_NE(card_, 0);
    gScorecardData = card_;
    SetPar(4);
    // Every tee set gets the same aim cell, so the target does not depend on the tees in play. The
    // half-yard coordinates are the centre of a cell.
    for (int s = 0; s < kTeeSets; ++s) hole.info.teeAimCells[s] = hole.CellIndex(-30.5f, 150.5f);
    hole.player.scoreCard = AllocHandle(kScoreCardBytes, MEM_ZERO);
    ASSERT_NE(hole.player.scoreCard, 0);
    // Answering each box with OK keeps a reported error from waiting for a user, and the stored
    // text lets a test count and read the reports.
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes_.push_back(text);
      return os::IDOK;
    });
  }
  // The global handle is zeroed before its block is freed, so it never names freed memory. The box
  // callback holds a pointer to this fixture and has to be removed before the fixture goes.
  void TearDown() override {
    gScorecardData = 0;
    FreeHandle(card_);
    gAi = AiState{};
    os::setmessageboxcapture({});
  }
  void SetPar(int32_t par) {
    auto* card = static_cast<ScoreCardData*>(LockHandle(card_));
    // Hole 1 stays a par 5 whatever is asked for, so a lookup that ignored the hole number, or
    // that fell back to 4, would show.
    for (int h = 0; h < kHoles; ++h) card->par[h] = h == 1 ? 5 : par;
    UnlockHandle(card_);
  }
  // Every cell whose centre lies in the rectangle takes the lie class.
  void Paint(float x0, float x1, float y0, float y1, uint8_t lie) {
    for (int32_t j = 0; j < PhysicsHole::kHeight; ++j)
      for (int32_t i = 0; i < PhysicsHole::kWidth; ++i) {
        // x falls as i grows, while y rises with j. The rectangle is half open: y from -91 to -90
        // takes the single row centred on -90.5, and neighbouring rectangles never share a cell.
        const float x = PhysicsHole::kWidth / 2.0f - i - 0.5f, y = j - PhysicsHole::kHeight / 2.0f + 0.5f;
        if (x >= x0 && x < x1 && y >= y0 && y < y1) hole.grid.C(i, j).lie = uint8_t(lie << 4);
      }
  }
  // The level is PRO and not SIMULATION because AiCurrentClubReach takes the driver's reach from
  // the professional's statistics just for computer golfers below SIMULATION.
  void MakeProfessional() {
    hole.player.flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
    hole.player.golferId = kFirstProGolferId;
    hole.player.level = PRO;
  }
  void SetStrokes(uint32_t strokes) { ASSERT_EQ(hole.player.SetHoleScore(0, 0, strokes, 0), ERR_NONE); }
  static Vec3 Pin() { return {PhysicsHole::kCupX, PhysicsHole::kCupY, 0.0f}; }
  // Brings a difference of directions into -pi .. pi, so that two nearly equal directions on
  // either side of the wrap compare as close: 6.2 becomes about -0.083.
  static float Angle(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
  }

  PhysicsHole hole;
  MemHandle card_ = 0;
  std::vector<std::string> boxes_;
};

// A ball record at a point, with its lie and the flags of a trial's end.
BallState RestingAt(float x, float y, uint32_t flags = 0, uint8_t hit = 0, uint32_t motion = 0) {
  BallState b;
  b.Init();
  b.position = {x, y, 0.0f};
  b.flags |= flags;
  b.lastHitObject = hit;
  b.motion |= motion;
  return b;
}

// Each case gives the resting point and first contact by hand, so AiCategoryOf is checked without
// a flight. The cases also fix the order of its rules. On the green then into the rough starts as
// rough, is raised to first on green, and drops to near trouble because unclean ground lies within
// 3 yards. Plain rough gets no such raise and is not searched for trouble around it.
TEST_F(Planner, TrialsAreCategorisedByWhereAndHowTheBallRests) {
  Paint(70.0f, 79.0f, -340.0f, -200.0f, LIE_ROUGH);
  Paint(-79.0f, -75.0f, 0.0f, 50.0f, LIE_HEAVY_ROUGH);
  struct Case {
    const char* what;
    float x, y;
    uint32_t flags;
    uint8_t hit;
    uint32_t motion;
    // The lie code where the ball first touched down, with the class in the high four bits as
    // AiSimulate records it.
    uint8_t first;
    int32_t category;
  } cases[] = {
      {"clean fairway", -20.0f, -90.0f, 0, 0, 0, 0x10, AI_CAT_FAIRWAY},
      {"fairway 2 yards from a bunker", -38.0f, -90.0f, 0, 0, 0, 0x10, AI_CAT_NEAR_TROUBLE},
      {"on the green then into the rough", 72.0f, -250.0f, 0, 0, 0, 0x70, AI_CAT_NEAR_TROUBLE},
      {"on the green then onto clean fairway", -10.0f, -250.0f, 0, 0, 0, 0x70, AI_CAT_FIRST_ON_GREEN},
      {"rough, landed on fairway", 75.0f, -250.0f, 0, 0, 0, 0x10, AI_CAT_ROUGH},
      {"heavy rough", -77.0f, 20.0f, 0, 0, 0, 0x10, AI_CAT_HEAVY_ROUGH},
      {"in the middle of the green", 45.0f, -270.0f, 0, 0, 0, 0x70, AI_CAT_GREEN},
      {"holed", 45.5f, -269.5f, BALL_HOLED, 0, 0, 0x70, AI_CAT_HOLED},
      {"sand", -55.0f, -90.0f, 0, 0, 0, 0x10, AI_CAT_SAND},
      {"water", -55.0f, -170.0f, 0, 0, 0, 0x10, AI_CAT_WATER},
      {"out of bounds", -55.0f, -250.0f, 0, 0, 0, 0x10, AI_CAT_LOST},
      {"hit a tree", -10.0f, -55.0f, BALL_COLLIDED, TREE_0, 0, 0x10, AI_CAT_HIT_OBJECT},
      {"hit a tree high", -10.0f, -55.0f, BALL_COLLIDED, TREE_0, MOTION_HIT_HIGH_OBJECT, 0x10, AI_CAT_HIT_HIGH_OBJECT},
      {"hit a tree, first touch on the green", -10.0f, -55.0f, BALL_COLLIDED, TREE_0, 0, 0x70, AI_CAT_FIRST_ON_GREEN},
      {"hit the first flagstick, rests on the green", 45.0f, -270.0f, BALL_COLLIDED, PIN_FLAG1, 0, 0x70, AI_CAT_GREEN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BallState b = RestingAt(c.x, c.y, c.flags, c.hit, c.motion);
    // The mask leaves the lie class alone, the form in which AiCategoryOf compares it.
    const uint8_t lie = GetLieAt(c.x, c.y) & 0xF0;
    EXPECT_EQ(AiCategoryOf(b, lie, c.first), c.category);
  }
}

TEST_F(Planner, CandidatesRankByCategoryThenByPinMissLessAThirdOfTheClub) {
  // The distance keeps its default, so two holed candidates tie on it. Holed shots are ranked by
  // distance and not by pin miss, which is why the later 3 wood replaces the driver below.
  auto cand = [](int32_t club, float miss, int32_t category) {
    AiCandidate c;
    c.club = club;
    c.pinMiss = miss;
    c.category = category;
    return c;
  };
  // The sand wedge (9 - 4 = 5) beats the 7 iron (8.5 - 3 = 5.5), in either order.
  AiClearBest();
  AiConsiderCandidate(cand(CLUB_7_IRON, 8.5f, AI_CAT_GREEN));
  AiConsiderCandidate(cand(CLUB_SAND_WEDGE, 9.0f, AI_CAT_GREEN));
  EXPECT_EQ(gAi.best.club, int32_t(CLUB_SAND_WEDGE));
  AiConsiderCandidate(cand(CLUB_7_IRON, 8.5f, AI_CAT_GREEN));
  EXPECT_EQ(gAi.best.club, int32_t(CLUB_SAND_WEDGE));
  // A lower category never wins, however close; a higher one always does.
  AiConsiderCandidate(cand(CLUB_9_IRON, 0.1f, AI_CAT_FRINGE));
  EXPECT_EQ(gAi.best.club, int32_t(CLUB_SAND_WEDGE));
  AiConsiderCandidate(cand(CLUB_DRIVER, 90.0f, AI_CAT_HOLED));
  EXPECT_EQ(gAi.best.club, int32_t(CLUB_DRIVER));
  // Equal measure: the newer candidate wins.
  AiConsiderCandidate(cand(CLUB_3_WOOD, 90.0f, AI_CAT_HOLED));
  EXPECT_EQ(gAi.best.club, int32_t(CLUB_3_WOOD));
  // The best is what the plan takes.
  AiUseBest();
  EXPECT_EQ(gAi.plan.club, int32_t(CLUB_3_WOOD));
  EXPECT_EQ(gAi.results.category, AI_CAT_HOLED);
}

// AiTryClubs raises the first club to the 1 iron when the ball lies in sand. Driver to 3 wood then
// becomes an empty range and nothing is flown, while driver to 1 iron shrinks to the 1 iron alone.
TEST_F(Planner, FromSandTheSweepsNeverFlyTheDriverOrTheThreeWood) {
  MakeProfessional();
  hole.PlaceBall({-55.0f, -90.0f, 0.0f});
  Vec3 aim;
  AiPlanShot(&aim);
  ASSERT_EQ(gAi.lieCode, LIE_SAND << 4);
  // The plan has already filled the best candidate, which would hide whether the sweep below flew
  // anything.
  AiClearBest();
  AiTryClubs(CLUB_DRIVER, CLUB_3_WOOD);
  EXPECT_EQ(gAi.best.category, AI_CAT_NONE) << "nothing flown";
  AiTryClubs(CLUB_DRIVER, CLUB_1_IRON);
  EXPECT_EQ(gAi.best.club, int32_t(CLUB_1_IRON));
  EXPECT_NE(gAi.best.category, AI_CAT_NONE);
}

TEST_F(Planner, ATrialRepeatedWithTheSamePlanAndBallIsNotFlownAgain) {
  hole.PlaceBall({0.0f, 100.0f, 0.0f});
  Vec3 aim;
  AiPlanShot(&aim);
  AiSimulate(kAiTrialFull);
  const AiResults flown = gAi.results;
  // The memo holds the player's ball as the launch left it, so the velocity that the trial itself
  // gave the ball does not count as a change.
  EXPECT_EQ(AiNeedsTrial(kAiTrialFull), 0);
  // The previous results stand, even where the plan's results were changed.
  gAi.results.travel = -1.0f;
  gAi.results.category = AI_CAT_LOST;
  AiSimulate(kAiTrialFull);
  EXPECT_EQ(gAi.results.travel, flown.travel);
  EXPECT_EQ(gAi.results.category, flown.category);
  // Another mode, another distance or a touched ball is flown.
  EXPECT_EQ(AiNeedsTrial(kAiTrialFast), 1);
  AiSimulate(kAiTrialFull);
  gAi.plan.distance += 1.0f;
  EXPECT_EQ(AiNeedsTrial(kAiTrialFull), 1);
  AiSimulate(kAiTrialFull);
  hole.player.GetBallState()->velocity.x += 1.0f;
  EXPECT_EQ(AiNeedsTrial(kAiTrialFull), 1);
  // An empty memo forces a flight, which stores the ball's new state and makes the final question
  // answer 0.
  AiClearMemo();
  AiSimulate(kAiTrialFull);
  EXPECT_EQ(AiNeedsTrial(kAiTrialFull), 0);
}

// The first trial has to land on fairway: only then would a contact carried over into the second
// trial be visible. The second flies 120 yards along +x from x = 70 and leaves the grid before it
// comes down.
TEST_F(Planner, ATrialThatNeverTouchesDownHasNoFirstContactOfTheTrialBeforeIt) {
  hole.PlaceBall({70.0f, 0.0f, 0.0f});
  Vec3 aim;
  AiPlanShot(&aim);
  // A fresh plan drops the club and spins that AiPlanShot chose, so both trials differ in
  // direction alone.
  gAi.plan = AiPlan{};
  gAi.plan.club = CLUB_7_IRON;
  gAi.plan.distance = 120.0f;
  gAi.plan.direction = -kPi / 2.0f;  // down the fairway
  AiSimulate(kAiTrialFull);
  ASSERT_EQ(gAi.results.firstContactLie, LIE_FAIRWAY << 4);
  gAi.plan.direction = 0.0f;  // over the edge of the grid
  AiSimulate(kAiTrialFull);
  EXPECT_GT(gAi.results.restPoint.x, 80.0f) << "off the grid";
  EXPECT_EQ(gAi.results.firstContactLie, 0);
  EXPECT_EQ(gAi.results.category, AI_CAT_LOST);
}

// AiPlanShot is called just for the pin and its distance, which the row search reads.
TEST_F(Planner, TheFairwayTargetIsTheRowsMiddleOrItsCleanSideNearerThePin) {
  hole.PlaceBall({0.0f, 100.0f, 0.0f});
  Vec3 aim;
  AiPlanShot(&aim);
  // The whole row is fairway: its middle.
  float y = -90.5f;
  // Both scans stop equally far from the centre, so the middle is near 0. An unchanged y shows
  // that the first row was taken.
  Paint(-79.0f, 79.0f, -91.0f, -90.0f, LIE_FAIRWAY);
  EXPECT_NEAR(AiFindFairwayTarget(&y), 0.0f, 1.0f);
  EXPECT_EQ(y, -90.5f);
  // A bunker in the middle: the middle of the clean ground on the pin's side.
  Paint(-5.0f, 5.0f, -91.0f, -90.0f, LIE_BUNKER);
  // The clean ground on the pin's side runs from about 5 to about 79, with its middle near 42. The
  // other side's middle, near -42, is much farther from the pin's x.
  const float x = AiFindFairwayTarget(&y);
  EXPECT_GT(x, 30.0f);
  EXPECT_LT(x, 55.0f);
  // No fairway, green or fringe anywhere: ten rows later, the pin.
  Paint(-80.0f, 80.0f, -360.0f, 360.0f, LIE_ROUGH);
  // Each failed attempt moves y to another row, so the final check shows that both coordinates
  // were replaced by the pin's.
  y = 0.0f;
  EXPECT_EQ(AiFindFairwayTarget(&y), PhysicsHole::kCupX);
  EXPECT_EQ(y, PhysicsHole::kCupY);
}

// The same tee is played with two pars, so the par alone decides between the two targets. The aim
// point and the plan's direction are checked separately, because the launch uses the point and
// later searches use the direction. The tolerance of 0.01 radians is a little over half a degree.
TEST_F(Planner, WithoutTheShotCaddieATeeShotAimsAtTheTeeTargetOnAParFourAndAtThePinOnAParThree) {
  hole.player.shotCaddie = 0;
  Vec3 target;
  CellIndexToPoint(hole.info.teeAimCells[0], &target);
  for (int32_t par : {4, 3}) {
    SCOPED_TRACE(par);
    SetPar(par);
    hole.TeeUp();
    Vec3 aim;
    AiPlanShot(&aim);
    const Vec3 ball = hole.player.GetBallState()->position;
    const float want = AiDirectionTo(ball, par == 3 ? Pin() : target);
    EXPECT_NEAR(Angle(AiDirectionTo(ball, aim) - want), 0.0f, 0.01f);
    EXPECT_NEAR(Angle(gAi.plan.direction - want), 0.0f, 0.01f);
  }
}

TEST_F(Planner, ALayUpOutOfReachAimsAtThePinWithinTwentyYardsOfItsRowElseAtTheFairway) {
  hole.player.shotCaddie = 0;
  const float reach = float(GetClubDistance(CLUB_DRIVER, hole.player.GetBallState(), hole.player.shaft));
  for (float beyond : {10.0f, 30.0f}) {
    SCOPED_TRACE(beyond);
    // The ball lies straight behind the cup along y, so a full drive down the pin's line ends
    // beyond yards short of the pin's row: 10 is inside the limit of 20, 30 is outside it.
    hole.PlaceBall({PhysicsHole::kCupX, PhysicsHole::kCupY + reach + beyond, 0.0f});
    Vec3 aim;
    AiPlanShot(&aim);
    ASSERT_EQ(gAi.plan.club, int32_t(CLUB_DRIVER));
    if (beyond < 20.0f) {
      EXPECT_NEAR(Angle(gAi.plan.direction - gAi.pinDirection), 0.0f, 1e-4f);
    } else {
      // The row's fairway runs from edge to edge: its middle, left of the pin.
      const Vec3 ball = hole.player.GetBallState()->position;
      // The drive ends in the row at kCupY + beyond, so the expected direction runs to the middle
      // of that row at x = 0.
      const float toMiddle = AiDirectionTo(ball, {0.0f, PhysicsHole::kCupY + beyond, 0.0f});
      EXPECT_NEAR(Angle(gAi.plan.direction - toMiddle), 0.0f, 0.01f);
      EXPECT_GT(std::fabs(Angle(gAi.plan.direction - gAi.pinDirection)), 0.1f) << "well off the pin's line";
    }
  }
}

// The par is 4 here, so off the green 4 strokes still allow an error and 5 do not. On the green
// the limit is 7, and 8 strokes are over it.
TEST_F(Planner, AProfessionalOverParOffTheGreenMakesNoErrorOnTheGreenItErrsUpToParPlusThree) {
  MakeProfessional();
  struct Case {
    Vec3 ball;
    uint32_t strokes;
    bool errs;
  } cases[] = {
      {{0.0f, 100.0f, 0.0f}, 4, true},   // at par on the fairway
      {{0.0f, 100.0f, 0.0f}, 5, false},  // over par
      {{45.5f, -259.5f, 0.0f}, 7, true}, // par + 3 on the green
      {{45.5f, -259.5f, 0.0f}, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strokes);
    hole.PlaceBall(c.ball);
    SetStrokes(c.strokes);
    Vec3 aim;
    AiPlanShot(&aim);
    gAi.best.distance = gAi.plan.distance;
    // On the green a 10-yard putt errs for every r below 100.
    const AiPlan before = gAi.plan;
    // An unmoved index proves that the refusal comes before the first draw, so a shot without
    // error does not shift the random sequence for what follows.
    const uint8_t index = gRandIndex;
    AiApplyProError();
    const bool changed = gAi.plan.distance != before.distance || gAi.plan.direction != before.direction ||
                         gAi.plan.sideSpin != before.sideSpin;
    EXPECT_EQ(changed, c.errs);
    if (!c.errs) {
      EXPECT_EQ(gRandIndex, index) << "nothing drawn";
    }
  }
}

// Tries 200 random states for each length and predicts every outcome from the error's first draw.
// Both outcomes must occur at 4 yards, otherwise the threshold of 84 would not have been tested.
TEST_F(Planner, APuttUnderAYardIsNeverDisturbedAndOneOfFourYardsOnlyWhenRIsAtMost84) {
  MakeProfessional();
  SetStrokes(2);
  for (float length : {0.8f, 4.0f}) {
    SCOPED_TRACE(length);
    int disturbed = 0, kept = 0;
    for (int k = 0; k < 200; ++k) {
      hole.PlaceBall({PhysicsHole::kCupX, PhysicsHole::kCupY + length, 0.0f});
      gRandIndex = uint8_t(k);
      gRandIndex2 = uint8_t(k * 7);
      Vec3 aim;
      AiPlanShot(&aim);
      // The planner may choose to strike the putt harder or softer than its length, so the length
      // under test is written over its choice.
      gAi.plan.distance = length;
      gAi.best.distance = length;
      const AiPlan before = gAi.plan;
      const uint8_t i1 = gRandIndex, i2 = gRandIndex2;
      // Draws the number that AiApplyProError will draw first, then puts both indexes back so that
      // it really gets the same one.
      const int32_t r = Random31() % 100;
      gRandIndex = i1;
      gRandIndex2 = i2;
      AiApplyProError();
      const bool changed = gAi.plan.distance != before.distance || gAi.plan.direction != before.direction;
      const bool expected = length >= 1.0f && r <= 84;
      EXPECT_EQ(changed, expected) << "r " << r;
      (changed ? disturbed : kept)++;
    }
    if (length >= 1.0f) {
      EXPECT_GT(disturbed, 0);
      EXPECT_GT(kept, 0);
    }
  }
}

// The draw n lies in 0 .. 32766, which spans about half a turn of the cosine. The size is 1 at n =
// 0, a half at 16384 and almost 0 at the top, and an odd n makes it negative. The tolerance is two
// units of a 16.16 fixed-point number.
TEST_F(Planner, RandomUnitsAreNegativeForOddDrawsAndSizedByTheCosine) {
  for (int k = 0; k < 3000; ++k) {
    const uint8_t i1 = gRandIndex, i2 = gRandIndex2;
    const int32_t n = Random31() % 32767;
    // The draw is taken back so that AiRandomUnit uses the same n.
    gRandIndex = i1;
    gRandIndex2 = i2;
    const float u = AiRandomUnit();
    EXPECT_EQ(u < 0.0f, (n & 1) == 1) << n;
    const double size = (1.0 + std::cos(double(n) * 2.0 * M_PI / 65536.0)) / 2.0;
    EXPECT_NEAR(std::fabs(u), size, 2.0 / 65536.0) << n;
  }
}

TEST_F(Planner, TheParComesFromTheScoreCardAndIsFourWhenTheCardCannotBeHad) {
  EXPECT_EQ(GetHolePar(0), 4);
  EXPECT_EQ(GetHolePar(1), 5);
  EXPECT_EQ(GetHolePar(17), 4);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(GetHolePar(18), 4) << "no such hole";
  // The card still says 5 for hole 1, so the answer of 4 below can only be the fallback. The block
  // stays owned by card_ and is freed in TearDown.
  gScorecardData = 0;
  EXPECT_EQ(GetHolePar(1), 4);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(ErrorMessage(ERR_INVALID_HANDLE)), std::string::npos) << boxes_[0];
}

// Plans and refines twice from identical state. The marked gShotBall and the single stroke on the
// card would show whether a trial had been taken for a real shot.
TEST_F(Planner, ADecisionTakenTwiceFromOneStateIsTheSameAndTheTrialsLeaveTheGameAlone) {
  MakeProfessional();
  SetStrokes(1);
  gShotBall.Init();
  gShotBall.position = {1.0f, 2.0f, 3.0f};
  // A copy of the whole record is needed, since every trial launches the player's own ball and
  // leaves its velocity and spin changed.
  const BallState start = *hole.PlaceBall({-20.0f, 40.0f, 0.0f});
  AiPlan plans[2];
  Vec3 aims[2];
  for (int k = 0; k < 2; ++k) {
    *hole.player.GetBallState() = start;
    // Without this the second pass would find the memo and best candidate of the first and would
    // not repeat its work.
    gAi = AiState{};
    gRandIndex = 40;
    gRandIndex2 = 80;
    AiPlanShot(&aims[k]);
    EXPECT_EQ(gRandIndex, 40) << "the plan draws nothing";
    EXPECT_EQ(gRandIndex2, 80);
    AiRefineComputerShot();
    plans[k] = gAi.plan;
    aims[k] = gAimPoint;
  }
  EXPECT_EQ(plans[0].club, plans[1].club);
  EXPECT_EQ(plans[0].distance, plans[1].distance);
  EXPECT_EQ(plans[0].direction, plans[1].direction);
  EXPECT_EQ(plans[0].sideSpin, plans[1].sideSpin);
  EXPECT_TRUE(aims[0] == aims[1]);
  EXPECT_TRUE(gShotBall.position == (Vec3{1.0f, 2.0f, 3.0f}));
  uint32_t strokes = 0;
  ASSERT_EQ(hole.player.GetHoleScore(&strokes, nullptr), ERR_NONE);
  EXPECT_EQ(strokes, 1u);
  EXPECT_TRUE(hole.player.GetBallState()->position == start.position) << "the ball stays where it lies";
  EXPECT_EQ(hole.player.club, uint8_t(plans[1].club)) << "the plan's club in hand";
}

// The fairway strip reaches from x = -1 to 7, so steps of 2 yards from 0.5 can stop at 2.5, 4.5 or
// 6.5 and still be dry.
TEST_F(Planner, AProfessionalWhoseEveryShotEndsInWaterHasItsBallMovedTwoYardsToTheSide) {
  MakeProfessional();
  // Water everywhere but the green and a strip of fairway through the ball.
  Paint(-80.0f, 80.0f, -360.0f, 360.0f, LIE_WATER);
  // Later paint replaces earlier paint, so the green and the strip must follow the water.
  Paint(20.0f, 70.0f, -340.0f, -200.0f, LIE_GREEN);
  Paint(-1.0f, 7.0f, 99.0f, 102.0f, LIE_FAIRWAY);
  hole.PlaceBall({0.5f, 100.5f, 0.0f});
  Vec3 aim;
  AiPlanShot(&aim);
  AiRefineComputerShot();
  // Moved along x in steps of 2 yards (once for the plan, once more when
  // the refined shot still finds water), never onto water.
  const Vec3 at = hole.player.GetBallState()->position;
  EXPECT_NEAR(std::fmod(at.x - 0.5f, 2.0f), 0.0f, 1e-4f);
  EXPECT_GE(at.x, 2.5f - 1e-4f);
  EXPECT_NEAR(at.y, 100.5f, 1e-4f);
  EXPECT_EQ(GetLieAt(at.x, at.y) & 0xF0, LIE_FAIRWAY << 4);
  // The recorded lie point must move together with the ball.
  EXPECT_TRUE(hole.player.ballLiePoint == at);
}

// A bank across the whole hole, rising half a yard a yard from a yard in
// front of the ball to a plateau 20 yards up: a quick trial of a low shot
// launched into it is put back where the ball lay at every step. The
// professional, whose shots bend, still plays toward the pin from any lie
// below it, and the shot comes nearer the pin.
TEST_F(Planner, AProfessionalUnderABankStillPlaysTowardThePin) {
  const float kBankSlope = 0.5f, kBankTop = 20.0f;
  MakeProfessional();
  // The test depends on a bending shot, so it stops here if this professional's statistics give
  // none.
  ASSERT_NE(GetProStats(hole.player.golferId)->shotShape, 0) << "a professional whose shots bend";
  for (int32_t j = 0; j < PhysicsHole::kHeight; ++j)
    for (int32_t i = 0; i < PhysicsHole::kWidth; ++i) {
      const float y = j - PhysicsHole::kHeight / 2.0f + 0.5f;
      // The height is 0 down to y = -1, 10 yards at y = -21 and stays at 20 from y = -41 on. The
      // grid stores it in 16.16 fixed point.
      const float h = std::fmin(kBankTop, std::fmax(0.0f, (-y - 1.0f) * kBankSlope));
      hole.grid.H(i, j) = int32_t(h * 65536.0f);
    }
  struct Case {
    uint8_t lie;
    Vec3 at;
  };
  // All three balls lie at y = 0.5 to 2.5, just below the foot of the bank, and the strip painted
  // in the loop covers each of them.
  const Case cases[] = {{LIE_HEAVY_ROUGH, {0.5f, 0.5f, 0.0f}}, {LIE_ROUGH, {-10.5f, 2.5f, 0.0f}},
                        {LIE_FAIRWAY, {20.5f, 1.5f, 0.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.lie));
    Paint(-60.0f, 60.0f, -0.5f, 10.0f, c.lie);
    gAi = AiState{};
    gRandIndex = 3;
    gRandIndex2 = 7;
    hole.PlaceBall(c.at);
    Vec3 aim;
    AiPlanShot(&aim);
    AiRefineComputerShot();
    const float off = std::fabs(Angle(gAi.plan.direction - gAi.pinDirection));
    EXPECT_LT(off, 20.0f * kDeg) << "aim " << gAi.plan.direction / kDeg << " degrees, the pin "
                                 << gAi.pinDirection / kDeg;
    // The last trial left its launch in the player's ball, so starting a copy plays the chosen
    // shot while the ball itself stays where it lies.
    BallState b = *hole.player.GetBallState();
    b.StartMotion(gMainCamera);
    FlyToRest(&b, ShotSteps::kPlayed, gMainCamera);
    EXPECT_LT(HorizontalLength(b.position - Pin()), HorizontalLength(c.at - Pin())) << "the shot comes nearer the pin";
  }
}

TEST_F(Planner, AProfessionalsPlanOnTheTestHoleFindsTheGreen) {
  MakeProfessional();
  hole.PlaceBall({0.0f, -100.0f, 0.0f});
  Vec3 aim;
  AiPlanShot(&aim);
  AiRefineComputerShot();
  // The comparison accepts any category ranked at or above a first touch on the green, since the
  // random error may change how the ball finishes.
  EXPECT_GE(gAi.results.category, AI_CAT_FIRST_ON_GREEN) << "from 180 yards on open fairway";
  EXPECT_LT(gAi.results.pinMiss, 25.0f);
}

}  // namespace

namespace {

// Only the pin's direction is needed in gAi. With an angle between the two directions its sign
// alone decides the step: from -1.4 back to -1.5 gives -0.1 / 11, about half a degree. The sign of
// the read matters just when the angle is zero.
TEST_F(Planner, ThePuttsDirectionSweepStepsAgainstTheBreakOrByMinusOneDegreeOnAStraightLine) {
  gAi.pinDirection = -1.5f;
  EXPECT_EQ(AiPuttSweepStep(0.0f, -1.5f), -kDeg) << "straight: -1 degree";
  EXPECT_EQ(AiPuttSweepStep(0.3f, -1.5f), -kDeg);
  EXPECT_EQ(AiPuttSweepStep(-0.3f, -1.5f), kDeg) << "a negative read with no angle: +1 degree";
  EXPECT_NEAR(AiPuttSweepStep(0.5f, -1.4f), -0.1f / 11.0f, 1e-7f) << "an eleventh of the break, against it";
  EXPECT_NEAR(AiPuttSweepStep(-0.5f, -1.6f), 0.1f / 11.0f, 1e-7f);
}

}  // namespace
