/*
 * Checks the rating sums, the flown prediction and the swing error on a PhysicsHole, whose player,
 * meter and objects the tests set directly. gPredictionResult is written by hand where a full
 * swing is tried, so no prediction has to run first. The swing tests start gRandIndex at each of
 * its 256 values, which makes the bounds hold from every place in the random table and not just
 * for one draw.
 */
#include "round/player/swing_error.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/util/rand_table.h"
#include "round/physics/physics_testing.h"
#include "roundui/target_arc.h"

namespace {

class SwingRisk : public testing::Test {
 protected:
  // gPredictionResult is a global that outlives the fixture, so a rating set here must not reach
  // the next test.
  void TearDown() override { gPredictionResult = 4; }
  static Vec3 Pin() { return {PhysicsHole::kCupX, PhysicsHole::kCupY, 0.0f}; }
  // The rest ball of an outcome: at a point, with the lie under it.
  static BallState Rest(float x, float y) {
    BallState b;
    b.Init();
    b.SetPosition({x, y, 0.0f});
    return b;
  }
  PhysicsHole hole;
};

TEST_F(SwingRisk, RatingsOfPuttsAndFullShots) {
  Player& p = hole.player;
  // Full shots add up from 4: the 7 iron with both spins is 4 - 2 for the club, + 2 for side spin
  // 10, + 6 for back spin 20, so 10. The chipped 5 iron comes to 0 and is raised to 1.
  struct Case {
    const char* what;
    uint8_t club;
    Vec3 ball;
    uint32_t lie;  // of the ball before the shot
    Vec3 rest;
    float side, back;
    uint32_t shotType;
    int32_t rating;
  } cases[] = {
      {"putt from 6 yards 1 yard short", CLUB_PUTTER, {45.5f, -263.5f, 0}, LIE_GREEN, {45.5f, -268.5f, 0}, 0, 0, 0, 5},
      {"putt half its length away", CLUB_PUTTER, {45.5f, -259.5f, 0}, LIE_GREEN, {45.5f, -264.5f, 0}, 0, 0, 0, 15},
      {"putt that drops", CLUB_PUTTER, {45.5f, -259.5f, 0}, LIE_GREEN, {45.5f, -269.5f, 0}, 0, 0, 0, 1},
      {"7 iron from the fairway", CLUB_7_IRON, {0, 0, 0}, LIE_FAIRWAY, {0, -150, 0}, 0, 0, 0, 2},
      {"7 iron onto the green", CLUB_7_IRON, {0, 0, 0}, LIE_FAIRWAY, {40, -250, 0}, 0, 0, 0, 4},
      {"driver from the rough with side spin 45", CLUB_DRIVER, {0, 0, 0}, LIE_ROUGH, {0, -150, 0}, 45, 0, 0, 15},
      {"5 wood from the tee", CLUB_5_WOOD, {0, 0, 0}, LIE_TEE, {0, -150, 0}, 0, 0, 0, 8},
      {"7 iron with side spin 10 and back spin 20", CLUB_7_IRON, {0, 0, 0}, LIE_FAIRWAY, {0, -150, 0}, -10, 20, 0, 10},
      {"5 iron chipped", CLUB_5_IRON, {0, 0, 0}, LIE_FAIRWAY, {0, -150, 0}, 0, 0, SHOT_TYPE_CHIP, 1},
      {"pitching wedge pitched from sand", CLUB_PITCHING_WEDGE, {0, 0, 0}, LIE_SAND, {0, -150, 0}, 0, 0, SHOT_TYPE_PITCH, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.club = c.club;
    p.shotType = c.shotType;
    p.ballLiePoint = c.ball;
    p.GetBallState()->Init();
    p.GetBallState()->position = c.ball;
    // Set by hand after Init, so the case decides the lie and not the terrain under the ball.
    p.GetBallState()->SetLie(c.lie);
    const BallState rest = Rest(c.rest.x, c.rest.y);
    EXPECT_EQ(RateLanding(c.side, c.back, rest), c.rating);
    // Given a rest ball, PredictLanding ignores the power and only reads the ball, so casting away
    // const changes nothing.
    EXPECT_EQ(PredictLanding(0.5f, c.side, c.back, const_cast<BallState*>(&rest)), c.rating);
  }
}

TEST_F(SwingRisk, ALowObjectTheBallHitAddsFourAndABuriedLieFourteen) {
  Player& p = hole.player;
  p.club = CLUB_7_IRON;
  p.GetBallState()->Init();
  p.GetBallState()->SetLie(LIE_FAIRWAY);
  BallState rest = Rest(0.0f, -150.0f);
  rest.lastHitObject = TREE_0;
  EXPECT_EQ(RateLanding(0, 0, rest), 2) << "an old id without a collision counts for nothing";
  rest.flags |= BALL_COLLIDED;
  EXPECT_EQ(RateLanding(0, 0, rest), 2) << "the 8-yard tree is tall";
  // Fixed point with 16 fraction bits: 98304 is under the limit of 2 << 16.
  hole.objects[TREE_0].height = 3 << 15;  // 1.5 yards
  EXPECT_EQ(RateLanding(0, 0, rest), 6);
  rest.lastHitObject = PIN_FLAG1;
  EXPECT_EQ(RateLanding(0, 0, rest), 2) << "no course object";
  p.GetBallState()->SetLie(LIE_SAND);
  p.GetBallState()->motion |= LIE_DETAIL_BURIED;
  // The sum of 20 is cut to the top rating.
  EXPECT_EQ(RateLanding(0, 0, Rest(0.0f, -150.0f)), 15) << "4 + 4 + 14 - 2";
}

TEST_F(SwingRisk, ThePredictionFliesTheShotWithoutDisturbingTheMeterTheAimOrTheRandomIndex) {
  Player& p = hole.player;
  hole.PlaceBall({0.0f, -100.0f, 0.0f});
  p.club = CLUB_9_IRON;
  gAimPoint = {45.5f, -250.0f, 0.0f};
  hole.meter.powerGuide = 0.7f;
  hole.meter.sideSpin = 5.0f;
  hole.meter.backSpin = 6.0f;
  gRandIndex = 33;
  const Vec3 aim = gAimPoint;
  const int32_t rating = PredictLanding(0.9f, 0.0f, 0.0f, nullptr);
  // Only the range is checked, as the exact rating depends on where the flight ends.
  EXPECT_GE(rating, 1);
  EXPECT_LE(rating, 15);
  EXPECT_EQ(hole.meter.powerGuide, 0.7f);
  EXPECT_EQ(hole.meter.sideSpin, 5.0f);
  EXPECT_EQ(hole.meter.backSpin, 6.0f);
  EXPECT_TRUE(gAimPoint == aim);
  EXPECT_EQ(gRandIndex, 33);
  EXPECT_TRUE(p.GetBallState()->position == (Vec3{0.0f, -100.0f, 0.0f})) << "the golfer's ball stays";
  // Without a meter or a game: 4, untouched.
  gPowerMeter = nullptr;
  EXPECT_EQ(PredictLanding(0.9f, 0.0f, 0.0f, nullptr), 4);
  // The meter returns before the game goes, so each missing global is tried alone.
  gPowerMeter = &hole.meter;
  gGame = nullptr;
  EXPECT_EQ(PredictLanding(0.9f, 0.0f, 0.0f, nullptr), 4);
}

TEST_F(SwingRisk, AFullSwingAtRatingTwoAndAOneYardPuttAreNotDisturbed) {
  Player& p = hole.player;
  for (int i = 0; i < 256; ++i) {
    gRandIndex = uint8_t(i);
    float power = 0.8f, side = 3.0f, back = 4.0f;
    gPredictionResult = 2;
    ApplySwingError(CLUB_7_IRON, &power, &side, &back);
    EXPECT_EQ(power, 0.8f);
    EXPECT_EQ(side, 3.0f);
    EXPECT_EQ(back, 4.0f);
    // Rating 2 makes n 1, which returns ahead of the first draw.
    EXPECT_EQ(gRandIndex, uint8_t(i)) << "nothing drawn";
    // Half of 1 yard truncates to 0, so the putt returns early too.
    p.ballLiePoint = Pin() + Vec3{0.0f, 1.0f, 0.0f};
    ApplySwingError(CLUB_PUTTER, &power, &side, &back);
    EXPECT_EQ(power, 0.8f);
    EXPECT_EQ(side, 3.0f);
  }
}

TEST_F(SwingRisk, APuttOfTenYardsErrsByAtMostAFifthOfPowerAndAQuarterOfSideSpin) {
  Player& p = hole.player;
  // The power draw reaches 5 * 63 = 315 thousandths and is capped at 200; the side spin draw
  // reaches 24 hundredths.
  p.ballLiePoint = Pin() + Vec3{0.0f, 10.0f, 0.0f};  // d = 5
  float most = 0.0f, mostSide = 0.0f;
  for (int i = 0; i < 256; ++i) {
    gRandIndex = uint8_t(i);
    float power = 0.6f, side = 0.0f, back = 2.0f;
    ApplySwingError(CLUB_PUTTER, &power, &side, &back);
    EXPECT_LE(std::fabs(power - 0.6f), 0.2f + 1e-5f);
    EXPECT_LE(std::fabs(side), 0.24f + 1e-5f);
    EXPECT_EQ(back, 2.0f);
    most = std::fmax(most, std::fabs(power - 0.6f));
    mostSide = std::fmax(mostSide, std::fabs(side));
  }
  // Without these lower limits a putt that never errs would pass as well.
  EXPECT_GT(most, 0.15f);
  EXPECT_GT(mostSide, 0.2f);
}

TEST_F(SwingRisk, ADisturbedFullSwingStaysWithinItsPowerBounds) {
  Player& p = hole.player;
  gPredictionResult = 15;
  for (uint32_t flags : {GOLFER_HUMAN, GOLFER_COMPUTER}) {
    p.flags = GOLFER_ACTIVE | flags;
    // At 0.04 the upper bound of 1.25 times the swing meets the 0.05 floor; at 1.1 the 1.15 cap is
    // the tighter one.
    for (float swung : {0.04f, 0.1f, 0.5f, 1.0f, 1.1f}) {
      int changed = 0;
      for (int i = 0; i < 256; ++i) {
        gRandIndex = uint8_t(i);
        float power = swung, side = 0.0f, back = 0.0f;
        ApplySwingError(CLUB_7_IRON, &power, &side, &back);
        SCOPED_TRACE(swung);
        EXPECT_GE(back, 0.0f);
        if (power == swung) continue;  // no power error drawn
        ++changed;
        EXPECT_LE(power, 1.15f + 1e-6f);
        EXPECT_LE(power, std::fmax(1.25f * swung, 0.05f) + 1e-6f);
        EXPECT_GE(power, 0.05f - 1e-6f);
        EXPECT_GE(power, 0.35f * swung - 1e-6f);
      }
      // Unchanged swings are skipped above, so this proves that the bounds were tested at all.
      EXPECT_GT(changed, 0);
    }
  }
}

}  // namespace
