#include "round/player/golfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "course/load/scorecard.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "round/player/roster.h"

namespace {

// A golfer with a course card whose first holes are par 4, 4, 3 (the rest 4).
class ScoreCards : public testing::Test {
 protected:
  void SetUp() override {
    gScorecardData = AllocHandle(sizeof(ScoreCardData), MEM_ZERO);
    auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
    for (int h = 0; h < kHoles; ++h) card->par[h] = 4;
    card->par[2] = 3;
    UnlockHandle(gScorecardData);
  }
  void TearDown() override {
    FreeHandle(gScorecardData);
    gScorecardData = 0;
  }
  void Score(uint32_t round, std::vector<uint32_t> strokes) {
    for (uint32_t h = 0; h < strokes.size(); ++h) ASSERT_EQ(g.SetHoleScore(round, h, strokes[h], 0), ERR_NONE);
  }
  Golfer g;
};

TEST_F(ScoreCards, SumsOverTheHolesPlayed) {
  const struct {
    const char* what;
    std::vector<uint32_t> round0, round1;
    uint32_t round, from, to;
    int32_t toPar;
    uint32_t sum;
  } cases[] = {
      {"an unscored hole does not count against par", {4, 0, 5}, {}, 0, 0, 3, 2, 9},
      {"from equals to", {4, 0, 5}, {}, 0, 2, 2, 0, 0},
      {"a round in progress", {5, 5}, {3}, 1, 0, 18, -1, 3},
      {"a picked-up hole counts its strokes", {4, 6 | SCORE_PICKED_UP, 3}, {}, 0, 0, 3, 2, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g.FreeScoreCard();
    Score(0, c.round0);
    Score(1, c.round1);
    int32_t toPar = 99;
    uint32_t sum = 99;
    EXPECT_EQ(g.ScoreToPar(c.round, c.from, c.to, &toPar), ERR_NONE);
    EXPECT_EQ(toPar, c.toPar);
    EXPECT_EQ(g.SumRoundStrokes(c.round, c.from, c.to, &sum), ERR_NONE);
    EXPECT_EQ(sum, c.sum);
  }
}

TEST_F(ScoreCards, TotalStrokesTakeEveryEarlierRoundAndTheHoleItself) {
  std::vector<uint32_t> round0(18, 4);
  round0[17] = 5 | SCORE_PICKED_UP;  // conceded: five strokes, not 268 million
  Score(0, round0);
  Score(1, {3, 7});
  const struct {
    uint32_t round, hole, total;
  } cases[] = {{0, 0, 4}, {0, 17, 17 * 4 + 5}, {1, 0, 17 * 4 + 5 + 3}, {1, 1, 17 * 4 + 5 + 10}};
  for (const auto& c : cases) {
    uint32_t total = 0;
    EXPECT_EQ(g.TotalStrokes(c.round, c.hole, &total), ERR_NONE);
    EXPECT_EQ(total, c.total) << "round " << c.round << " hole " << c.hole;
  }
}

TEST_F(ScoreCards, RoundStrokesLeaveUnscoredHolesAlone) {
  Score(0, {4, 0, 5 | SCORE_PICKED_UP});
  uint32_t out[18];
  std::fill(std::begin(out), std::end(out), 77u);
  EXPECT_EQ(g.GetRoundStrokes(0, 0, 3, out), ERR_NONE);
  EXPECT_EQ(out[0], 4u);
  EXPECT_EQ(out[1], 77u);
  EXPECT_EQ(out[2], 5u);
  EXPECT_EQ(out[3], 77u);
}

TEST_F(ScoreCards, PickingUpMarksStrokesAndPutts) {
  ASSERT_EQ(g.SetHoleScore(1, 4, 3, 1), ERR_NONE);
  EXPECT_EQ(g.IsHolePickedUp(1, 4), 0);
  EXPECT_EQ(g.MarkPickedUp(1, 4, 1, 1), ERR_NONE);
  uint32_t strokes = 0, putts = 0;
  g.GetHoleScore(1, 4, &strokes, &putts);
  EXPECT_EQ(strokes, 0x10000004u);
  EXPECT_EQ(putts, 0x10000002u);
  EXPECT_EQ(g.IsHolePickedUp(1, 4), 1);
  // Not putting: the putts keep their count and no mark.
  ASSERT_EQ(g.SetHoleScore(1, 5, 2, 0), ERR_NONE);
  EXPECT_EQ(g.MarkPickedUp(1, 5, 1, 0), ERR_NONE);
  g.GetHoleScore(1, 5, &strokes, &putts);
  EXPECT_EQ(strokes, 0x10000003u);
  EXPECT_EQ(putts, 0u);
  uint32_t sum = 0;
  g.SumRoundStrokes(1, 0, 18, &sum);
  EXPECT_EQ(sum, 7u);
}

TEST_F(ScoreCards, ACardIsMadeWhenFirstUsedAndAddsBothWays) {
  EXPECT_EQ(g.scoreCard, 0);
  EXPECT_EQ(g.AddHoleScore(0, 0, 1, 1), ERR_NONE);
  EXPECT_NE(g.scoreCard, 0);
  EXPECT_EQ(g.AddHoleScore(0, 0, 0, 2), ERR_NONE);
  EXPECT_EQ(g.AddHoleScore(0, 0, 0, -1), ERR_NONE);
  uint32_t strokes = 0, putts = 0;
  g.GetHoleScore(0, 0, &strokes, &putts);
  EXPECT_EQ(strokes, 2u);
  EXPECT_EQ(putts, 1u);
}

TEST_F(ScoreCards, ScoreToParWithoutTheCoursesCardFailsWithFour) {
  Score(0, {4});
  FreeHandle(gScorecardData);
  gScorecardData = 0;
  int32_t toPar = 5;
  EXPECT_EQ(g.ScoreToPar(0, 0, 1, &toPar), ERR_INVALID_HANDLE);
  EXPECT_EQ(toPar, 0);
  EXPECT_EQ(g.ScoreToPar(0, 3, 3, &toPar), ERR_NONE) << "an empty range touches no block";
}

TEST_F(ScoreCards, RoundsAndHolesOutsideTheCardAreRefused) {
  uint32_t s = 0, p = 0;
  EXPECT_NE(g.GetHoleScore(5, 0, &s, &p), ERR_NONE);
  EXPECT_NE(g.SetHoleScore(0, 18, 1, 1), ERR_NONE);
  EXPECT_NE(g.TotalStrokes(0, 18, &s), ERR_NONE);
}

TEST(Mulligans, RulesOneAndTwo) {
  Golfer g;
  g.SetMulliganRule(2);
  EXPECT_EQ(g.mulligans, 0x32);
  EXPECT_EQ(g.MayTakeMulligan(5), 1);
  g.UseMulligan(3);
  EXPECT_EQ(g.MayTakeMulligan(5), 0);
  EXPECT_EQ(g.MayTakeMulligan(9), 1);
  g.UseMulligan(9);
  EXPECT_EQ(g.MayTakeMulligan(0), 0);
  EXPECT_EQ(g.MayTakeMulligan(17), 0);
  g.ArmMulligans();
  EXPECT_EQ(g.MayTakeMulligan(0), 1);
  EXPECT_EQ(g.MayTakeMulligan(17), 1);

  g.SetMulliganRule(1);
  EXPECT_EQ(g.mulligans, 0x01) << "the nine bits are cleared";
  g.UseMulligan(2);
  g.ArmMulligans();
  EXPECT_EQ(g.mulligans, 0x01);
  EXPECT_EQ(g.MayTakeMulligan(2), 1);
  g.SetMulliganRule(0);
  EXPECT_EQ(g.MayTakeMulligan(2), 0);
}

TEST(Levels, PresetsReplaceTheirFlagsAndConditions) {
  Golfer g;
  g.flags = GOLFER_ACTIVE | GOLFER_PUTTING_CADDIE | 0x2000;
  g.teeSet = 1;
  g.SetLevel(PRO);
  EXPECT_EQ(g.level, PRO);
  EXPECT_EQ(g.flags, GOLFER_ACTIVE | GOLFER_TAP_INS | GOLFER_PUTTING_LINES | GOLFER_RISK_METER);
  EXPECT_EQ(g.shaft, 0);
  EXPECT_EQ(g.wind, 1);
  EXPECT_EQ(g.green, 0);
  EXPECT_EQ(g.rough, 1);
  EXPECT_EQ(g.teeSet, 3);
  EXPECT_EQ(g.shotCaddie, 2);
  EXPECT_EQ(g.powerGuide, 0);

  g.SetLevel(NOVICE);
  EXPECT_EQ(g.flags & GOLFER_LEVEL_FLAGS, 0x1D000u);
  EXPECT_EQ(g.shaft, 2);
  EXPECT_EQ(g.teeSet, 0);
  EXPECT_EQ(g.powerGuide, 1);

  g.wind = 2, g.teeSet = 2, g.flags = 0x1;
  g.SetLevel(CUSTOM);
  EXPECT_EQ(g.level, CUSTOM);
  EXPECT_EQ(g.wind, 2);
  EXPECT_EQ(g.teeSet, 2);
  EXPECT_EQ(g.flags, 0x1u);
}

TEST(GolferRecords, DefaultsForHumansAndProfessionals) {
  Golfer human;
  human.InitDefaults(2, 1);
  EXPECT_EQ(human.flags & (GOLFER_ACTIVE | GOLFER_HUMAN | GOLFER_COMPUTER), GOLFER_ACTIVE | GOLFER_HUMAN);
  EXPECT_EQ(human.level, AMATEUR);
  EXPECT_EQ(human.bag, kDefaultBag);
  EXPECT_EQ(human.viewOptions, DEFAULT_VIEW_OPTIONS);
  EXPECT_EQ(human.GetMulliganRule(), 1);
  EXPECT_NE(human.stats, 0);
  EXPECT_EQ(GetHandleSize(human.stats), kGolferStatsBytes);

  Golfer pro;
  pro.InitDefaults(7, 0);
  EXPECT_EQ(pro.flags & (GOLFER_ACTIVE | GOLFER_HUMAN | GOLFER_COMPUTER), GOLFER_ACTIVE | GOLFER_COMPUTER);
  EXPECT_EQ(pro.level, PRO);
  EXPECT_EQ(pro.stats, 0);
  EXPECT_EQ(pro.GetMulliganRule(), 0);
}

TEST(GolferRecords, CopiesAreDeepAndLeaveTheFiguresAlone) {
  Golfer a;
  a.InitDefaults(1, 1);
  std::strcpy(a.name, "Ada");
  a.SetHoleScore(0, 3, 5, 2);
  a.LockStats()->counters[0] = 301;
  UnlockHandle(a.stats);
  a.SetMulliganRule(2);
  a.UseMulligan(1);
  a.swingKind[0] = 4;

  Golfer b;
  b.CopyFrom(a);
  EXPECT_STREQ(b.name, "Ada");
  EXPECT_EQ(b.mulligans, 0x22);
  EXPECT_EQ(b.swingKind[0], 0);
  EXPECT_NE(b.scoreCard, a.scoreCard);
  uint32_t s = 0, p = 0;
  b.GetHoleScore(0, 3, &s, &p);
  EXPECT_EQ(s, 5u);
  EXPECT_EQ(p, 2u);
  EXPECT_EQ(b.LockStats()->counters[0], 301u);
  UnlockHandle(b.stats);
  a.SetHoleScore(0, 3, 9, 9);
  b.GetHoleScore(0, 3, &s, &p);
  EXPECT_EQ(s, 5u) << "the copy has a block of its own";
}

TEST(GolferRecords, ReleasingArtFreesBlocksAndLeavesTheGolferInactive) {
  Golfer g;
  g.InitDefaults(0, 1);
  g.SetHoleScore(0, 0, 1, 0);
  g.ReleaseArt();
  EXPECT_EQ(g.stats, 0);
  EXPECT_EQ(g.scoreCard, 0);
  EXPECT_EQ(g.flags & GOLFER_ACTIVE, 0u);
  EXPECT_EQ(g.swingKind[0], kNoSwingKind);
  EXPECT_EQ(g.swingKind[1], kNoSwingKind);
}

// The options golfer: this machine's player in a network game.
class NetGame : public Game {
 public:
  int IsNetworkGame() override { return net; }
  int net = 0;
};

TEST(ViewOptions, TheOptionsGolfersBitsAreSetThroughTheGame) {
  NetGame game;
  Roster& roster = *game.roster;
  Player* local = roster.GetPlayer(1);
  Player* atBall = roster.GetPlayer(2);
  local->viewOptions = DEFAULT_VIEW_OPTIONS;
  atBall->viewOptions = 0;
  gCurPlayer = local;
  game.SetGreenGrid(GREEN_GRID_PUTTING_LINES);
  EXPECT_EQ(local->viewOptions, 0x3408u);
  game.SetBlimpCam(1);
  EXPECT_EQ(game.GetPip1Camera(), PIP1_BLIMP_CAM);
  EXPECT_EQ(game.IsBlimpCam(), 1);
  game.SetBallCam(0);
  EXPECT_EQ(game.GetPip1Camera(), 0u);

  game.net = 1;
  game.localPlayer = 1;
  gCurPlayer = atBall;
  EXPECT_EQ(game.GetOverheadMap(), 1) << "this machine's player answers while another is at the ball";
  game.SetOverheadMap(0);
  EXPECT_EQ(local->viewOptions & VIEW_OVERHEAD_MAP, 0u);
  EXPECT_EQ(atBall->viewOptions, 0u);
  gCurPlayer = nullptr;
}

}  // namespace
