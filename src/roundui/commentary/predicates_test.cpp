// The announcer's questions, as tables of cases over small rounds and holes
// built in memory.
#include "roundui/commentary/predicates.h"

#include <gtest/gtest.h>

#include "course/terrain/terrain_testing.h"
#include "round/game/game.h"
#include "round/game/tournament_standings.h"
#include "round/physics/physics_testing.h"
#include "round/player/player.h"
#include "round/player/roster.h"

namespace {

TEST(Predicates, DistanceToThePinInInchesAndWholeYards) {
  PhysicsHole hole;
  struct Case {
    float dx, dy;
    float inches;
    int32_t yards;
  };
  const Case cases[] = {
      {0.0f, 4.0f / 3.0f, 48.0f, 1},  // four feet
      {3.0f, 4.0f, 180.0f, 5},
      {0.0f, 0.0f, 0.0f, 0},
      {0.0f, 0.99f, 35.64f, 0},
  };
  Vec3 pin{};
  gGame->GetPinPosition(&pin);
  for (const Case& c : cases) {
    hole.PlaceBall({pin.x + c.dx, pin.y + c.dy, 0.0f});
    EXPECT_NEAR(GetDistanceToPin(), c.inches, 0.01f) << c.dx << " " << c.dy;
    EXPECT_EQ(GetWholeYardsToPin(), c.yards) << c.dx << " " << c.dy;
    EXPECT_NEAR(GetPinRise(), 0.0f, 1e-4f) << "a flat green";
  }
  EXPECT_NEAR(GetLandingPointRise({0.0f, 0.0f, 2.0f}), 6.0f, 1e-4f) << "feet";
}

TEST(Predicates, GreenCentreIsTheMiddleOfTheGreensBox) {
  PhysicsHole hole;
  float x = 0, y = 0;
  GetGreenCentre(&x, &y);
  // The test hole's green and fringe cover x 20..70, y -340..-200.
  EXPECT_NEAR(x, 45.0f, 0.6f);
  EXPECT_NEAR(y, -270.0f, 0.6f);
  hole.PlaceBall({30.0f, -250.0f, 0.0f});
  EXPECT_NEAR(GetGreenCentreToBallX(), x - 30.0f, 1e-4f);
  EXPECT_NEAR(GetGreenCentreToBallY(), y + 250.0f, 1e-4f);
  EXPECT_NEAR(GetGreenCentreToPinX(), x - GetPinX(), 1e-4f);
}

TEST(Predicates, GreenCentreOfAHoleWithoutGreenIsTheGridCentre) {
  TestGrid grid(40, 40);
  for (auto& c : grid.cells) c.lie = LIE_FAIRWAY << 4;
  ASSERT_TRUE(grid.Publish());
  float x = 1, y = 1;
  GetGreenCentre(&x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
}

TEST(Predicates, FairwayBandAcrossAFortyYardFairway) {
  // Fairway cells from x = -20 to x = 21, rough beside them: the high edge
  // found at x = 20, the low one at x = -20, a quarter of 10.
  TestGrid grid(100, 60);
  for (int32_t j = 0; j < grid.h; ++j)
    for (int32_t i = 0; i < grid.w; ++i) {
      const float centre = grid.X(float(i) + 0.5f);
      grid.C(i, j).lie = uint8_t((centre > -21.0f && centre < 20.0f ? LIE_FAIRWAY : LIE_ROUGH) << 4);
    }
  ASSERT_TRUE(grid.Publish());
  Player player;
  gCurPlayer = &player;
  struct Case {
    float x;
    int32_t band;
  };
  const Case cases[] = {
      {15.0f, kFairwayBandHigh},    // R - 5
      {15.9f, kFairwayBandHigh},    // truncated to 15
      {11.0f, kFairwayBandHigh},    // just past R - quarter
      {10.0f, kFairwayBandMiddle},  // R - quarter itself
      {0.0f, kFairwayBandMiddle},
      {-10.0f, kFairwayBandMiddle},
      {-11.0f, kFairwayBandLow},
      {-15.0f, kFairwayBandLow},    // L + 5
      {30.0f, kFairwayBandNone},    // in the rough
  };
  for (const Case& c : cases) {
    player.GetBallState()->position = {c.x, 0.0f, 0.0f};
    EXPECT_EQ(GetFairwayBand(), c.band) << c.x;
  }
  gCurPlayer = nullptr;
}

TEST(Predicates, PuttBreakIsZeroAtThePinAndTheSameEveryRun) {
  PhysicsHole hole;
  Vec3 pin{};
  gGame->GetPinPosition(&pin);
  hole.PlaceBall({pin.x, pin.y, 0.0f});
  EXPECT_EQ(EstimatePuttBreak(), 0.0f);

  // A ball rolling off to the -x side of a putt played toward -y breaks to
  // the right (positive); the trial is cut by steps, so every run agrees.
  BallState* b = hole.PlaceBall({pin.x, pin.y + 6.0f, 0.0f});
  b->SetVelocity({-1.0f, -4.0f, 0.0f});
  const float first = EstimatePuttBreak();
  EXPECT_GT(first, 0.0f);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(EstimatePuttBreak(), first);
  EXPECT_EQ(b->position.y, pin.y + 6.0f) << "the round's ball is not moved";
}

// A round of up to four players with scores recorded on one hole.
class ScoreQuestions : public testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    gGame = nullptr;
    gCurPlayer = nullptr;
    delete game_.roster;
    game_.roster = nullptr;
    gTournamentStandings = nullptr;
  }
  // A fresh roster of four players, none of them in play.
  void Reset() {
    delete game_.roster;
    game_.roster = new Roster(4);
    gGame = &game_;
    for (int i = 0; i < 4; ++i) P(i)->flags = 0;
  }
  Player* P(int i) { return game_.roster->GetPlayer(i); }
  void Score(int i, uint32_t strokes, bool holed) {
    P(i)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    ASSERT_EQ(P(i)->SetHoleScore(0, 3, strokes, 0), ERR_NONE);
    if (holed) P(i)->GetBallState()->flags |= BALL_HOLED;
  }
  Game game_;
};

TEST_F(ScoreQuestions, SkinsLeaderIsUniqueOrNone) {
  struct Case {
    std::vector<std::pair<uint32_t, bool>> players;  // strokes, holed
    int current;
    bool askBest;
    int32_t index, best;
  };
  const Case cases[] = {
      {{{4, false}, {4, false}, {6, false}}, 0, false, -1, 5},  // a shared lowest, a third higher
      {{{4, false}, {5, false}, {6, false}}, 0, false, 0, 5},
      {{{4, true}, {4, false}}, 1, false, 0, 4},  // projected 4 against 5
      {{{4, true}, {4, false}}, 0, true, 1, 4},  // the current player's holed ball counts one more
      {{{3, true}, {4, true}}, 1, true, 0, 3},
  };
  for (const Case& c : cases) {
    Reset();
    for (size_t i = 0; i < c.players.size(); ++i) Score(int(i), c.players[i].first, c.players[i].second);
    gCurPlayer = P(c.current);
    int32_t index = 9, best = 0;
    FindSkinsHoleLeader(0, 3, &index, c.askBest ? &best : nullptr);
    EXPECT_EQ(index, c.index) << &c - cases;
    if (c.askBest) {
      EXPECT_EQ(best, c.best) << &c - cases;
    }
  }
}

TEST_F(ScoreQuestions, ShootoutWorstAndItsTie) {
  struct Case {
    std::vector<uint32_t> strokes;  // none holed: projected = strokes + 1
    uint16_t current;
    int32_t index, tied;
  };
  const Case cases[] = {
      {{3, 5, 4}, 1, 1, 0},  // the current player alone on the highest
      {{5, 5, 4}, 1, 1, 1},  // sharing it: the current player, tied
      {{5, 5, 4}, 2, 1, 1},  // not the current player: the last of the highest
      {{2, 2, 2}, 0, 0, 1},
  };
  for (const Case& c : cases) {
    Reset();
    for (size_t i = 0; i < c.strokes.size(); ++i) Score(int(i), c.strokes[i], false);
    game_.header.currentPlayer = c.current;
    int32_t index = -5, tied = -5;
    FindShootoutWorst(int32_t(c.strokes.size()), 0, 3, &index, &tied);
    EXPECT_EQ(index, c.index) << &c - cases;
    EXPECT_EQ(tied, c.tied) << &c - cases;
  }
}

TEST_F(ScoreQuestions, HoledBallsAmongTheFirstPlayers) {
  Score(0, 3, true);
  Score(1, 4, false);
  Score(2, 2, true);
  int32_t holed = 0, total = 0;
  CountHoledBalls(2, &holed, &total);
  EXPECT_EQ(holed, 1);
  EXPECT_EQ(total, 2);
  CountHoledBalls(3, &holed, &total);
  EXPECT_EQ(holed, 2);
}

TEST_F(ScoreQuestions, TournamentPlaceCountsDistinctBetterTotals) {
  TournamentStandings st;
  gTournamentStandings = &st;
  struct Case {
    std::vector<int32_t> order, totals;
    int32_t place, total, lower, higher;
  };
  const Case cases[] = {
      {{0, 1, 2, 58, 3}, {-5, -5, -3, -2, 1}, 3, -2, -3, 1},
      {{58, 0}, {-4, -1}, 1, -4, -4, -1},
      {{0, 58}, {-2, -2}, 1, -2, -2, -2},  // level with the leader
      {{0, 1, 2}, {-1, 0, 1}, 0, 0, 0, 0},  // not in the standings
  };
  for (const Case& c : cases) {
    st.entrantCount = int32_t(c.order.size());
    for (size_t i = 0; i < c.order.size(); ++i) st.order[i] = c.order[i], st.totals[i] = c.totals[i];
    int32_t place = -1, total = -1, tied = -1, lower = 0, higher = 0;
    GetTournamentPlace(0, &place, &total, &tied, &lower, &higher);
    EXPECT_EQ(place, c.place) << &c - cases;
    EXPECT_EQ(total, c.total) << &c - cases;
    if (c.place) {
      EXPECT_EQ(lower, c.lower) << &c - cases;
      EXPECT_EQ(higher, c.higher) << &c - cases;
    }
  }
  // A damaged entrant count reads no further than the standings.
  st.entrantCount = 1000;
  int32_t place = 0, total = 0, tied = 0;
  GetTournamentPlace(0, &place, &total, &tied);
  gTournamentStandings = nullptr;
  GetTournamentPlace(0, &place, &total, &tied);
  EXPECT_EQ(place, 0) << "no tournament";
}

TEST_F(ScoreQuestions, FieldStandingAgainstTheProfessionals) {
  TournamentStandings st;
  st.entrantCount = kMaxTourEntrants;
  // Three professionals in the field: -3, -3 and -1 through their holes.
  for (int p : {0, 1, 2}) st.inField[p] = 1;
  st.holeToPar[0][0][0] = -3;
  st.holeToPar[1][0][1] = -3;
  st.holeToPar[2][0][2] = -1;
  gTournamentStandings = &st;
  struct Case {
    int32_t score;
    int32_t place;
  };
  const Case cases[] = {{-6, 1}, {-3, 1}, {-1, 3}, {-2, 0}};
  for (const Case& c : cases) {
    int32_t best = 0, second = 0, place = -1, ties = -1;
    GetFieldStanding(&best, &second, &place, &ties, 0, c.score);
    EXPECT_EQ(best, -3);
    EXPECT_EQ(ties, 1);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(place, c.place) << c.score;
  }
}

}  // namespace
