// The match modes without a hole: skins' hole ends, stakes and purses,
// play-off and winnings; the shoot-out's eliminations and tie-breakers;
// the tournament's field, cut, places, purse and lead ties.
#include "round/game/match_modes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "course/load/hole_description.h"
#include "course/load/scorecard.h"
#include "os/window.h"
#include "round/files/files_fixture.h"
#include "round/physics/ball_state.h"
#include "round/physics/surface.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/leader_board.h"
#include "roundui/match_results.h"
#include "roundui/scorecard_page.h"

namespace {

// The score card of a course whose purse entries tell where they came from:
// skins row r entry k is 1000 (r + 1) + 10 k; place p of the tournament is
// 100000 / (p + 1), par 4 everywhere, play-off hole 5.
MemHandle MakeCourseCard() {
  MemHandle h = AllocHandle(sizeof(ScoreCardData), MEM_ZERO);
  auto* c = static_cast<ScoreCardData*>(LockHandle(h));
  for (int r = 0; r < kSkinsPurses; ++r)
    for (int k = 0; k < kHoles; ++k) c->skinsPurse[r][k] = 1000 * (r + 1) + 10 * k;
  for (int p = 0; p < kTourneyPlaces; ++p) c->tourneyPurse[p] = 100000 / (p + 1);
  for (int k = 0; k < kHoles; ++k) c->par[k] = 4;
  c->tournament = 5;
  UnlockHandle(h);
  return h;
}

class Modes : public filestest::InstallFolder {
 protected:
  void SetUp() override {
    InstallFolder::SetUp();
    // The round records as a fresh process has them: a round played before
    // in this process leaves its last golf state and this machine's id, and
    // on the turn's machine in a barrier state a departure posts the
    // leaver's acknowledgement besides what the mode itself posts.
    ResetRoundState();
    LoadDefaultGolferProfiles();
    savedCard_ = gScorecardData;
    gScorecardData = MakeCourseCard();
    ClearMatchPanels();
  }
  void TearDown() override {
    FreeHandle(gScorecardData);
    gScorecardData = savedCard_;
    gCurPlayer = nullptr;
    Posted();
    InstallFolder::TearDown();
  }
  // The golf messages posted since the last look (the test has no window:
  // they go to the thread's queue).
  static std::vector<uint32_t> Posted() {
    std::vector<uint32_t> states;
    os::Msg m;
    while (os::peekmessage(&m, 0, 0, 0xFFFF, os::PM_REMOVE))
      if (m.message == WM_GOLF_MESSAGE) states.push_back(uint32_t(m.wp));
    return states;
  }
  static Player* P(int i) { return gGame->roster->GetPlayer(i); }
  // Slot i in play with strokes on the current hole, holed or not.
  static void Card(int i, uint32_t strokes, bool holed, uint32_t extraFlags = 0) {
    Player* p = P(i);
    p->flags = GOLFER_ACTIVE | GOLFER_HUMAN | extraFlags;
    p->Golfer::SetHoleScore(gGame->header.currentRound, gGame->header.currentHole, strokes, 0);
    if (holed)
      p->GetBallState()->flags |= BALL_HOLED;
    else
      p->GetBallState()->flags &= ~BALL_HOLED;
  }
  // A network shoot-out of four (network ids 100 to 103) whose hole ended
  // 3, 4, 6 and 6: the two sixes shoot the tie-breaker, the first two sit
  // it out. hostId, when given, names the hosting machine.
  static ShootoutGame* NetworkTieBreakerOfFour(int hostId = -1);
  static void Lie(int i, uint32_t lie, float yardsFromPin) {
    BallState* b = P(i)->GetBallState();
    b->flags = (b->flags & ~0xFu) | lie;
    b->position = {yardsFromPin, 0.0f, 0.0f};  // no hole: the pin is the origin
  }
  static void Only(int players) {
    for (int i = 0; i < kRosterSlots; ++i) P(i)->flags = i < players ? GOLFER_ACTIVE | GOLFER_HUMAN : 0;
  }
  MemHandle savedCard_ = 0;
};

SkinsGame* Skins(uint16_t firstHole = 0, uint16_t holes = 18) {
  EXPECT_TRUE(filestest::MakeGame(GAME_TYPE_SKINS));
  auto* g = dynamic_cast<SkinsGame*>(gGame);
  EXPECT_NE(g, nullptr);
  g->header.firstHole = g->header.currentHole = firstHole;
  g->header.holeCount = holes;
  g->purseRow = 1;
  return g;
}

TEST_F(Modes, SkinsHolesEndAtOnceWhenNobodyLeftCanWin) {
  struct Row {
    const char* name;
    uint32_t third;  // strokes of the third, not holed, against 4 and 4 holed
    int halvedNow;
    uint16_t next;
  } rows[] = {
      {"on 3 the third can only tie", 3, 1, kRosterSlots},
      {"on 2 the third could still win with a 3", 2, 0, 2},
  };
  // In the regulation holes and in the sudden death after them alike: a
  // hole halved early is marked halved, so that the card gives its skin to
  // nobody (the third's smaller count is no win).
  for (const int playoff : {0, 1})
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      SCOPED_TRACE(playoff ? "play-off" : "regulation");
      SkinsGame* g = Skins();
      g->playoff = playoff;
      g->header.currentHole = 4;
      Only(0);
      Card(0, 4, true);
      Card(1, 4, true);
      Card(2, r.third, false);
      Lie(2, LIE_ROUGH, 30.0f);
      uint16_t winner = 9;
      int32_t flag = 0;
      EXPECT_EQ(g->IsHoleOver(&winner, &flag), 0) << "the lowest count is the third's, not holed";
      uint16_t next = 9;
      EXPECT_EQ(g->FindNextToPlay(&next), r.halvedNow ? 0 : 1);
      EXPECT_EQ(g->halved[4], uint32_t(r.halvedNow));
      if (!r.halvedNow) {
        EXPECT_EQ(next, r.next);
      } else {
        EXPECT_EQ(FindHoleWinner(0, 4), kRosterSlots) << "nobody took the halved hole's skin";
      }
      EXPECT_EQ(P(0)->money + P(1)->money + P(2)->money, 0u);
    }
}

TEST_F(Modes, SkinsAHoledLowestCountWinsOverTheSameCountStillToPlay) {
  // The one still out with as many strokes as the holed one can only do
  // worse: the holed one takes the skin now, whichever slot either is in.
  struct Row {
    const char* name;
    int holedSlot, outSlot;
  } rows[] = {
      {"the holed golfer first", 0, 1},
      {"the holed golfer second", 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SkinsGame* g = Skins();
    Only(0);
    for (int i = 0; i < 2; ++i) P(i)->money = 0, P(i)->skins = 0;
    Card(r.holedSlot, 4, true);
    Card(r.outSlot, 4, false);
    Lie(r.outSlot, LIE_BUNKER, 30.0f);
    uint16_t winner = 9;
    int32_t flag = 0;
    ASSERT_EQ(g->IsHoleOver(&winner, &flag), 1);
    EXPECT_EQ(flag, 0) << "won, not halved";
    EXPECT_EQ(winner, r.holedSlot);
    EXPECT_EQ(P(r.holedSlot)->skins, 1);
    EXPECT_EQ(P(r.holedSlot)->money, 2000u);
    EXPECT_EQ(P(r.outSlot)->money, 0u);
    // The card the skins are read from gives the hole to the winner.
    EXPECT_EQ(FindHoleWinner(0, 0), r.holedSlot);
    uint32_t strokes = 0, putts = 0;
    ASSERT_EQ(P(r.outSlot)->GetHoleScore(&strokes, &putts), ERR_NONE);
    EXPECT_GT(strokes, 4u) << "the one still out is put down for more than the winner";
  }
}

TEST_F(Modes, SkinsGreenPlayersWaitForContendersOffTheGreen) {
  SkinsGame* g = Skins();
  Only(0);
  Card(0, 5, true);
  Card(1, 2, false);
  Card(2, 3, false);
  Lie(1, LIE_GREEN, 40.0f);
  Lie(2, LIE_FAIRWAY, 20.0f);
  uint16_t next = 9;
  ASSERT_EQ(g->FindNextToPlay(&next), 1);
  EXPECT_EQ(next, 2) << "the fairway ball plays first though the green one is farther";
  Lie(2, LIE_GREEN, 20.0f);
  ASSERT_EQ(g->FindNextToPlay(&next), 1);
  EXPECT_EQ(next, 1) << "all on the green: the farthest";
}

TEST_F(Modes, SkinsCarriedHolesGoToTheWinnerWithTheirPurse) {
  SkinsGame* g = Skins();
  Only(0);
  // Holes 1 and 2 halved, hole 3 won by slot 1, as the round plays them:
  // the hole ends, the next position, then the results (the stake grows).
  const uint32_t scores[3][2] = {{4, 4}, {3, 3}, {5, 4}};
  for (int h = 0; h < 3; ++h) {
    Card(0, scores[h][0], true);
    Card(1, scores[h][1], true);
    uint16_t winner = 9, round = 0, hole = 0;
    int32_t flag = 0;
    ASSERT_EQ(g->IsHoleOver(&winner, &flag), 1);
    EXPECT_EQ(flag, h < 2 ? 1 : 0);
    ASSERT_EQ(g->NextHole(&round, &hole), 1);
    g->ShowHoleResults();
    g->header.currentHole = hole;
  }
  EXPECT_EQ(P(1)->skins, 3);
  EXPECT_EQ(P(1)->money, 2000u + 2010u + 2020u) << "positions 0 to 2 of purse row 1";
  EXPECT_EQ(P(0)->skins, 0);
  EXPECT_EQ(P(0)->money, 0u);
  EXPECT_EQ(g->halved[0] + g->halved[1], 2u);
  EXPECT_EQ(g->halved[2], 0u);
  EXPECT_EQ(g->skinsAtStake, 1) << "the next hole is worth one skin";
  EXPECT_EQ(gMatchPanels.lastPot, 2030u);
  EXPECT_EQ(gMatchPanels.messages, 0) << "halved holes before the last bring no message";
  const std::vector<uint32_t> posted = Posted();
  EXPECT_EQ(posted, std::vector<uint32_t>(3, GM_CONTINUE));
}

TEST_F(Modes, SkinsNineHolesPriceTheEvenEntries) {
  for (uint16_t first : {uint16_t(0), uint16_t(9)}) {
    SCOPED_TRACE(first);
    SkinsGame* g = Skins(first, 9);
    uint32_t total = 0;
    for (uint16_t p = 0; p < 9; ++p) {
      g->holesPlayed = p;
      g->skinsAtStake = 1;
      EXPECT_EQ(g->ComputeSkinValue(), 2000u + 20u * p);
      total += 2000u + 20u * p;
    }
    EXPECT_EQ(g->GetTotalPurse(), total);
  }
}

TEST_F(Modes, SkinsPlayOffKeepsTheLastCarriedPot) {
  SkinsGame* g = Skins();
  Only(0);
  g->header.currentHole = 17;
  g->holesPlayed = 17;
  g->skinsAtStake = 2;  // hole 17 was halved
  Card(0, 4, true);
  Card(1, 4, true);
  const MemHandle regulation = P(0)->scoreCard;
  uint16_t winner = 9, round = 0, hole = 0;
  int32_t flag = 0;
  ASSERT_EQ(g->IsHoleOver(&winner, &flag), 1);
  ASSERT_EQ(g->NextHole(&round, &hole), 1);
  EXPECT_EQ(hole, 0);
  EXPECT_EQ(g->playoff, 1);
  EXPECT_EQ(g->extraHolePending, 1);
  EXPECT_EQ(g->savedCards[0], regulation) << "the regulation card is kept aside";
  ASSERT_NE(P(0)->scoreCard, 0u);
  EXPECT_NE(P(0)->scoreCard, regulation);
  g->ShowHoleResults();
  EXPECT_EQ(gMatchPanels.lastMessage, 0) << "This hole is halved.";
  EXPECT_EQ(g->extraHolePending, 0);
  EXPECT_EQ(g->skinsAtStake, 2) << "no skin is added in the play-off";
  const uint32_t pot = 2160 + 2170;
  EXPECT_EQ(gMatchPanels.lastPot, pot);
  g->header.currentHole = hole;
  // A halved play-off hole keeps the pot and goes on.
  Card(0, 3, true);
  Card(1, 3, true);
  ASSERT_EQ(g->IsHoleOver(&winner, &flag), 1);
  EXPECT_EQ(g->halved[0], 0u) << "play-off holes are not marked halved";
  ASSERT_EQ(g->NextHole(&round, &hole), 1);
  EXPECT_EQ(hole, 1);
  g->ShowHoleResults();
  EXPECT_EQ(gMatchPanels.lastMessage, 2);
  EXPECT_EQ(gMatchPanels.lastPot, pot);
  g->header.currentHole = hole;
  // Won outright: the pot, and the game is over.
  Card(0, 5, true);
  Card(1, 4, true);
  ASSERT_EQ(g->IsHoleOver(&winner, &flag), 1);
  EXPECT_EQ(winner, 1);
  EXPECT_EQ(g->skinsFlag, 1);
  EXPECT_EQ(P(1)->money, pot);
  EXPECT_EQ(P(1)->skins, 2);
  EXPECT_EQ(g->NextHole(&round, &hole), 0);
  EXPECT_EQ(g->gameOver, 1);
}

TEST_F(Modes, SkinsAPickedUpHoleNeitherWinsNorHalves) {
  SkinsGame* g = Skins();
  Only(0);
  Card(0, 3 | SCORE_PICKED_UP, true);
  Card(1, 5, true);
  uint16_t winner = 9;
  int32_t flag = 0;
  ASSERT_EQ(g->IsHoleOver(&winner, &flag), 1);
  EXPECT_EQ(winner, 1);
  EXPECT_EQ(P(0)->money, 0u);
  EXPECT_GT(P(1)->money, 0u);
}

TEST_F(Modes, SkinsWinsAndEarningsGoToTheGolfersStatistics) {
  struct Row {
    const char* name;
    uint32_t money[3];
    int winner;  // -1 none
  } rows[] = {
      {"the most money wins", {500, 900, 300}, 1},
      {"equal money credits no win", {900, 900, 300}, -1},
      {"a later higher amount wins after a tie", {400, 400, 700}, 2},
      {"nobody won anything", {0, 0, 0}, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SkinsGame* g = Skins();
    Only(3);
    for (int i = 0; i < 3; ++i) {
      std::snprintf(P(i)->name, sizeof P(i)->name, "Golfer%d", i);
      P(i)->money = r.money[i];
      GolferStats* s = P(i)->LockStats();
      ASSERT_NE(s, nullptr);
      *s = GolferStats{};  // the golfer carried over from the row before
      UnlockHandle(P(i)->stats);
    }
    g->OnGameOver();
    for (int i = 0; i < 3; ++i) {
      GolferStats* s = P(i)->LockStats();
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->counters[kStatSkinsEarnings - 1], r.money[i]);
      EXPECT_EQ(s->counters[kStatSkinsWins - 1], i == r.winner ? 1u : 0u);
      UnlockHandle(P(i)->stats);
    }
    EXPECT_EQ(g->gameOver, 1);
    EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_END_GAME}) << "the final board ends the game";
  }
}

// With nobody in play a professional is always added, the first one (whose
// id is also the pick's "none left") included.
TEST_F(Modes, APracticeWithNobodyInPlayAlwaysGetsAProfessionalTheFirstOneToo) {
  ASSERT_TRUE(filestest::MakeGame(GAME_TYPE_PRACTICE));
  bool firstSeen = false;
  for (int draw = 0; draw < 100; ++draw) {
    Only(0);
    gGame->AddRandomPro();
    ASSERT_EQ(gGame->roster->CountActive(), 1) << "draw " << draw;
    firstSeen |= P(0)->golferId == kFirstProGolferId;
  }
  EXPECT_TRUE(firstSeen) << "a hundred draws of fourteen professionals never took the first";
}

TEST_F(Modes, SkinsFillsUpToTwoPlayersAndFailsCleanlyWithoutASlot) {
  SkinsGame* g = Skins();
  Only(1);
  P(0)->golferId = 0;
  g->AddRandomPro();
  EXPECT_EQ(g->roster->CountActive(), 2);
  Player* pro = P(1);
  EXPECT_TRUE(pro->flags & GOLFER_COMPUTER);
  EXPECT_FALSE(pro->flags & GOLFER_HUMAN) << "somebody was in play already";
  EXPECT_GE(pro->golferId, kFirstProGolferId);
  EXPECT_EQ(pro->teeSet, gMaxTeeSet);
  EXPECT_EQ(pro->money, 0u);
  EXPECT_FALSE(P(2)->flags & GOLFER_ACTIVE) << "one professional, no more";

  // Every slot taken but only one in play: no slot to fill, an error and no
  // endless search.
  for (int i = 1; i < kRosterSlots; ++i) P(i)->flags = GOLFER_ACTIVE | GOLFER_OUT;
  EXPECT_EQ(FillRosterWithPros(g->roster, &g->header, 2), ERR_UNKNOWN);
  // An empty roster: the first professional plays as the person's.
  Only(0);
  EXPECT_EQ(FillRosterWithPros(g->roster, &g->header, 2), ERR_NONE);
  EXPECT_TRUE(P(0)->flags & GOLFER_HUMAN);
  EXPECT_FALSE(P(1)->flags & GOLFER_HUMAN);
  EXPECT_NE(P(0)->golferId, P(1)->golferId);
}

TEST_F(Modes, SkinsWithoutAScoreCardPricesNothing) {
  SkinsGame* g = Skins();
  MemHandle card = gScorecardData;
  gScorecardData = 0;
  g->skinsAtStake = 3;
  g->holesPlayed = 5;
  EXPECT_EQ(g->ComputeSkinValue(), 0u);
  EXPECT_EQ(g->GetTotalPurse(), 0u);
  gScorecardData = card;
}

ShootoutGame* Shootout(int players) {
  EXPECT_TRUE(filestest::MakeGame(GAME_TYPE_SHOOTOUT));
  auto* g = dynamic_cast<ShootoutGame*>(gGame);
  EXPECT_NE(g, nullptr);
  g->header.holeCount = 3;
  for (int i = 0; i < kRosterSlots; ++i) g->roster->GetPlayer(i)->flags = i < players ? GOLFER_ACTIVE | GOLFER_HUMAN : 0;
  return g;
}

ShootoutGame* Modes::NetworkTieBreakerOfFour(int hostId) {
  ShootoutGame* g = Shootout(4);
  g->networkGame = 1;
  g->header.currentHole = g->header.firstHole = 0;
  g->gameOver = 0;
  for (int i = 0; i < 4; ++i) P(i)->networkId = 100 + uint32_t(i);
  if (hostId >= 0) g->hostId = uint16_t(hostId);
  Card(0, 3, true);
  Card(1, 4, true);
  Card(2, 6, true);
  Card(3, 6, true);
  uint16_t winner = 9;
  int32_t flag = 0;
  EXPECT_EQ(g->IsHoleOver(&winner, &flag), 0);
  EXPECT_EQ(g->tieBreaker, 1u);
  Posted();
  return g;
}

TEST_F(Modes, ShootoutPutsTheHighestScoreOutOrGoesToATieBreaker) {
  struct Row {
    const char* name;
    std::vector<uint32_t> strokes;
    std::vector<bool> holed;
    int over;
    std::vector<bool> out;   // after the hole end
    uint16_t shotsLeft;      // of a tie-breaker started
  } rows[] = {
      {"4, 4 and 6: the 6 is out", {4, 4, 6}, {true, true, true}, 1, {false, false, true}, 0},
      {"5, 5 and 5: all three to the tie-breaker", {5, 5, 5}, {true, true, true}, 0, {false, false, false}, 3},
      {"4, 6 and 6: the 4 sits out, the sixes shoot", {4, 6, 6}, {true, true, true}, 0, {true, false, false}, 2},
      {"the last open player on 6 against 4 and 5 is out at once", {4, 5, 6}, {true, true, false}, 1,
       {false, false, true}, 0},
      {"the last open player on 3 against 4 and 5 plays on", {4, 5, 3}, {true, true, false}, 0,
       {false, false, false}, 0},
      {"the last open player on 5 against 4 and 5 can only finish worst: out at once", {4, 5, 5},
       {true, true, false}, 1, {false, false, true}, 0},
      {"the last open player on 4 against 4 and 5 can still tie the 5: plays on", {4, 5, 4}, {true, true, false}, 0,
       {false, false, false}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ShootoutGame* g = Shootout(3);
    ClearMatchPanels();
    for (size_t i = 0; i < r.strokes.size(); ++i) Card(int(i), r.strokes[i], r.holed[i]);
    uint16_t winner = 9;
    int32_t flag = 0;
    EXPECT_EQ(g->IsHoleOver(&winner, &flag), r.over);
    for (size_t i = 0; i < r.out.size(); ++i) EXPECT_EQ((P(int(i))->flags & GOLFER_OUT) != 0, r.out[i]) << i;
    EXPECT_EQ(g->tieBreaker, r.shotsLeft ? 1u : 0u);
    EXPECT_EQ(g->shotsLeft, r.shotsLeft);
    if (r.shotsLeft) {
      EXPECT_EQ(winner, kHoleFinishedMark);
      EXPECT_EQ(gMatchPanels.lastMessage, 3);
      EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_PLAYOFF_START});
      EXPECT_FALSE(g->snapshot->GetPlayer(0)->flags & GOLFER_OUT) << "the snapshot is the roster before the sitting out";
    }
    Posted();
  }
}

TEST_F(Modes, ShootoutComputerPlayersAreEliminatedAtRandomWithoutATieBreaker) {
  ShootoutGame* g = Shootout(3);
  for (int i = 0; i < 3; ++i) Card(i, 5, true), P(i)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  uint16_t winner = 9;
  int32_t flag = 0;
  EXPECT_EQ(g->IsHoleOver(&winner, &flag), 1);
  EXPECT_EQ(g->tieBreaker, 0u);
  EXPECT_EQ(g->roster->CountActive(), 2);
  // After the board, one more goes at each, until one is left.
  ClearMatchPanels();
  g->OnAfterHoleScreens();
  EXPECT_EQ(g->roster->CountActive(), 1);
  EXPECT_EQ(g->gameOver, 1);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_GAME_OVER});
  g->ShowFinalResults();
  EXPECT_GE(gMatchPanels.lastWinner, 0);
  EXPECT_TRUE(P(gMatchPanels.lastWinner)->InPlay());
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_END_GAME});
}

TEST_F(Modes, ShootoutTieBreakerShotsRateAsTheDistanceIsShown) {
  const float ft = 1.0f / 3.0f;
  EXPECT_EQ(ShootoutGame::RatedDistance(12.3f * ft), ShootoutGame::RatedDistance(12.6f * ft)) << "both 12 feet";
  EXPECT_EQ(ShootoutGame::RatedDistance(12.3f * ft), 12 * 12);
  EXPECT_EQ(ShootoutGame::RatedDistance(2.9f * ft), 32);
  EXPECT_EQ(ShootoutGame::RatedDistance(3.0f * ft), 34);
  EXPECT_EQ(ShootoutGame::RatedDistance(0.01f), 1) << "at least one unit";
  EXPECT_EQ(ShootoutGame::RatedDistance(25.4f), 25 * 36);

  // Two tied players shoot: still tied, then one farther.
  ShootoutGame* g = Shootout(2);
  Card(0, 0, false);
  Card(1, 0, false);
  g->tieBreaker = 1;
  g->snapshot->Assign(*g->roster);
  Lie(0, LIE_GREEN, 12.3f * ft);
  Lie(1, LIE_GREEN, 12.6f * ft);
  int32_t far[4] = {};
  EXPECT_EQ(g->FindFarthestFromPin(far), 1);
  g->shotsLeft = 1;
  uint16_t winner = 9;
  int32_t flag = 0;
  ClearMatchPanels();
  EXPECT_EQ(g->IsHoleOver(&winner, &flag), 0);
  EXPECT_EQ(gMatchPanels.lastMessage, 4) << "Players are still tied.";
  EXPECT_EQ(g->shotsLeft, 2);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_PLAYOFF_START});
  Lie(0, LIE_GREEN, 2.9f * ft);
  Lie(1, LIE_GREEN, 3.0f * ft);
  g->shotsLeft = 1;
  EXPECT_EQ(g->IsHoleOver(&winner, &flag), 1);
  EXPECT_EQ(g->tieBreaker, 0u);
  EXPECT_TRUE(P(1)->flags & GOLFER_OUT) << "34 inches against 32";
  EXPECT_FALSE(P(0)->flags & GOLFER_OUT);
}

TEST_F(Modes, ShootoutTieBreakerIntoWaterIsOutAtOnceAndTheOthersComeBack) {
  ShootoutGame* g = Shootout(3);
  Card(0, 4, true);
  Card(1, 6, true);
  Card(2, 6, true);
  uint16_t winner = 9;
  int32_t flag = 0;
  ASSERT_EQ(g->IsHoleOver(&winner, &flag), 0);
  ASSERT_EQ(g->shotsLeft, 2);
  Posted();
  // The spot applied: fresh cards, every ball at it.
  g->ApplyPlayoffSpot({30.0f, 10.0f, 0.0f});
  EXPECT_TRUE(P(0)->flags & GOLFER_OUT) << "the 4 sits out";
  Game::SetCurrentPlayer(&g->header, 1);
  P(1)->Golfer::SetHoleScore(0, 0, 1, 0);
  Lie(1, LIE_WATER, 20.0f);
  EXPECT_EQ(g->IsHoleOver(&winner, &flag), 1) << "out before the other has shot";
  EXPECT_EQ(g->tieBreaker, 0u);
  EXPECT_EQ(g->shotsLeft, 0);
  EXPECT_TRUE(P(1)->flags & GOLFER_OUT);
  EXPECT_FALSE(P(0)->flags & GOLFER_OUT) << "back in play";
  EXPECT_FALSE(P(2)->flags & GOLFER_OUT);
  uint32_t strokes = 0, putts = 0;
  P(0)->GetHoleScore(&strokes, &putts);
  EXPECT_EQ(strokes, 4u) << "the hole's score comes back with the snapshot";
}

TEST_F(Modes, ShootoutTieBreakersLastShotIntoAHazardIsOutToo) {
  // The last of the tied players to shoot finds a hazard nearer the pin
  // than the other's ball on the green: the hazard is out, as it is for
  // any earlier shot; it is never rated by how near the pin it lies.
  struct Row {
    const char* name;
    uint32_t lie;
    int shooterOut;
  } rows[] = {
      {"in the water", LIE_WATER, 1},
      {"on E.S.H.", LIE_ESH, 1},
      {"out of bounds", LIE_OB, 1},
      {"on the green, nearer: the other is out", LIE_GREEN, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ShootoutGame* g = Shootout(2);
    Card(0, 5, true);
    Card(1, 5, true);
    uint16_t winner = 9;
    int32_t flag = 0;
    ASSERT_EQ(g->IsHoleOver(&winner, &flag), 0);
    ASSERT_EQ(g->shotsLeft, 2);
    Posted();
    g->ApplyPlayoffSpot({30.0f, 10.0f, 0.0f});
    Game::SetCurrentPlayer(&g->header, 0);
    P(0)->Golfer::SetHoleScore(0, 0, 1, 0);
    Lie(0, LIE_GREEN, 12.0f);
    ASSERT_EQ(g->IsHoleOver(&winner, &flag), 0) << "the other still to shoot";
    Game::SetCurrentPlayer(&g->header, 1);
    P(1)->Golfer::SetHoleScore(0, 0, 1, 0);
    Lie(1, r.lie, 3.0f);
    EXPECT_EQ(g->IsHoleOver(&winner, &flag), 1);
    EXPECT_EQ(g->tieBreaker, 0u);
    EXPECT_EQ(g->shotsLeft, 0);
    EXPECT_EQ((P(1)->flags & GOLFER_OUT) != 0, r.shooterOut != 0);
    EXPECT_EQ((P(0)->flags & GOLFER_OUT) != 0, r.shooterOut == 0);
    EXPECT_TRUE(Posted().empty()) << "no tie-breaker round more";
  }
}

TEST_F(Modes, ShootoutTieBreakerTakesEachTiedPlayerOnce) {
  ShootoutGame* g = Shootout(3);
  for (int i = 0; i < 3; ++i) Card(i, 5, true);
  uint16_t winner = 9;
  int32_t flag = 0;
  ASSERT_EQ(g->IsHoleOver(&winner, &flag), 0);
  g->ApplyPlayoffSpot({30.0f, 10.0f, 0.0f});
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(P(i)->GetBallState()->flags & BALL_HOLED);
  uint16_t next = 9;
  ASSERT_EQ(g->FindNextToPlay(&next), 1);
  EXPECT_EQ(next, 0);
  P(0)->Golfer::SetHoleScore(0, 0, 1, 0);
  ASSERT_EQ(g->FindNextToPlay(&next), 1);
  EXPECT_EQ(next, 1);
}

TEST_F(Modes, ShootoutNetworkHolesAreOneFewerThanPlayersFromARandomStart) {
  ShootoutGame* g = Shootout(3);
  for (int k = 0; k < 200; ++k) {
    g->ChooseHoles(3);
    ASSERT_EQ(g->header.holeCount, 2);
    ASSERT_EQ(g->header.rounds, 1);
    ASSERT_LE(g->header.firstHole, 15);
    ASSERT_EQ(g->header.currentHole, g->header.firstHole);
  }
}

TEST_F(Modes, ShootoutEndsWhenOnePlayerIsLeft) {
  ShootoutGame* g = Shootout(2);
  uint16_t round = 0, hole = 0;
  EXPECT_EQ(g->NextHole(&round, &hole), 1);
  P(1)->flags |= GOLFER_OUT;
  EXPECT_EQ(g->NextHole(&round, &hole), 0);
  EXPECT_EQ(g->gameOver, 1);
}

TEST_F(Modes, ShootoutDeparturesDuringATieBreakerAreQueuedByNetworkId) {
  ShootoutGame* g = NetworkTieBreakerOfFour();
  ASSERT_EQ(g->tieBreaker, 1u);
  // Both who sit it out leave, one after the other.
  g->PlayerLeft(100);
  g->PlayerLeft(101);
  EXPECT_EQ(g->departures[0], 100);
  EXPECT_EQ(g->departures[1], 101);
  EXPECT_FALSE(P(0)->flags & GOLFER_ACTIVE);
  EXPECT_FALSE(P(1)->flags & GOLFER_ACTIVE) << "the second leaver is gone too";
  EXPECT_TRUE(P(2)->InPlay());
  EXPECT_TRUE(P(3)->InPlay());
  g->PlayerLeft(101);
  EXPECT_EQ(g->departures[1], 101) << "a repeat changes nothing";
  EXPECT_EQ(g->tieBreaker, 1u) << "the tie-breaker goes on";
  // It ends: the two remembered departures are handled in turn between holes.
  g->tieBreaker = 0;
  g->roster->Assign(*g->snapshot);
  g->header.currentHole = 1;  // the hole was advanced
  EXPECT_FALSE(P(0)->flags & GOLFER_ACTIVE) << "deactivated in the snapshot too";
  g->OnAfterHoleScreens();
  std::vector<uint32_t> posted = Posted();
  ASSERT_EQ(posted, std::vector<uint32_t>{GM_PLAYER_LEFT});
  g->PlayerLeft(100);
  EXPECT_EQ(g->departures[0], 101);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_PLAYER_LEFT});
  g->PlayerLeft(101);
  EXPECT_EQ(g->departures[0], -1);
  EXPECT_EQ(g->roster->CountActive(), 2);
  EXPECT_TRUE(P(2)->InPlay() && P(3)->InPlay());
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_NEXT_HOLE}) << "then the after-hole decision";
  g->PlayerLeft(555);  // no such player
  EXPECT_EQ(g->roster->CountActive(), 2);
}

// A machine hears of a departure twice as a rule: from its own link and
// from the turn's machine. When the second word of a player who sat the
// tie-breaker out comes after the tie-breaker but before the results panel
// is dismissed, it is a repeat: the departure is handled once, when the
// panel goes, and the after-hole step is posted once (an early one went on
// to the next hole under the panel, and the panel's own a second time).
TEST_F(Modes, ShootoutARepeatedDepartureAfterTheTieBreakerIsHandledOnceAfterThePanel) {
  ShootoutGame* g = NetworkTieBreakerOfFour();
  ASSERT_EQ(g->tieBreaker, 1u);
  g->PlayerLeft(100);  // sits it out
  // The tie-breaker ends; the hole goes on to the next under the panel.
  g->tieBreaker = 0;
  g->roster->Assign(*g->snapshot);
  g->header.currentHole = 1;
  Posted();
  g->PlayerLeft(100);  // the second word of it
  EXPECT_EQ(Posted(), std::vector<uint32_t>{}) << "under the panel";
  EXPECT_EQ(g->departures[0], 100);
  g->OnAfterHoleScreens();
  ASSERT_EQ(Posted(), std::vector<uint32_t>{GM_PLAYER_LEFT});
  g->PlayerLeft(100);
  EXPECT_EQ(g->departures[0], -1);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_NEXT_HOLE}) << "once";
  g->PlayerLeft(100);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{}) << "handled";
  EXPECT_EQ(g->roster->CountActive(), 3);
}

// The hosting machine leaves a network shoot-out of four during a
// tie-breaker (scores 3, 4, 6, 6: the first two sit it out): whether it
// sits the tie-breaker out or is one of the tied, the next machine hosts at
// once, so that another round of the tie-breaker, or the tie-breaker of a
// later hole, has a host to draw its spot; only those who sat out had left
// the count, and a game without a host waited for a spot for ever.
TEST_F(Modes, ShootoutHostLeavingDuringATieBreakerHandsTheHostingOn) {
  const struct Row {
    const char* what;
    int leaver;
    bool tieBreakerGoesOn;
  } rows[] = {
      {"the host sits the tie-breaker out", 0, true},
      {"the host is one of the tied", 2, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ShootoutGame* g = NetworkTieBreakerOfFour(100 + r.leaver);
    ASSERT_EQ(g->tieBreaker, 1u);
    g->PlayerLeft(100 + uint32_t(r.leaver));
    EXPECT_EQ(g->tieBreaker, r.tieBreakerGoesOn ? 1u : 0u);
    EXPECT_EQ(g->hostId, 101 + r.leaver) << "the next machine hosts";
    const uint32_t local = gLocalNetworkId;
    gLocalNetworkId = uint32_t(101 + r.leaver);
    EXPECT_EQ(g->IsHost(), 1);
    gLocalNetworkId = local;
    // The remembered departure, handled after the tie-breaker, moves the
    // hosting no further.
    if (r.tieBreakerGoesOn) {
      g->tieBreaker = 0;
      g->roster->Assign(*g->snapshot);
      g->PlayerLeft(100 + uint32_t(r.leaver));
      EXPECT_EQ(g->hostId, 101 + r.leaver);
    }
  }
}

TournamentGame* Tournament(uint16_t rounds, int players) {
  EXPECT_TRUE(filestest::MakeGame(GAME_TYPE_TOURNAMENT));
  auto* g = dynamic_cast<TournamentGame*>(gGame);
  EXPECT_NE(g, nullptr);
  g->header.rounds = rounds;
  g->header.firstHole = g->header.currentHole = 0;
  g->header.holeCount = 18;
  for (int i = 0; i < kRosterSlots; ++i) {
    Player* p = g->roster->GetPlayer(i);
    p->flags = i < players ? GOLFER_ACTIVE | GOLFER_HUMAN : 0;
    std::snprintf(p->name, sizeof p->name, "Roster %c", 'A' + i);
  }
  return g;
}

// Standings by hand: entrant e at position k with the total, every
// professional of the list in the field.
void Standings(TournamentGame* g, const std::vector<std::pair<int32_t, int32_t>>& rows) {
  g->positions = int32_t(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    g->order[k] = rows[k].first;
    g->totals[k] = rows[k].second;
    g->inField[rows[k].first] = 1;
  }
  g->AssignPlaces();
}

TEST_F(Modes, TournamentPatternsFollowTheirDistributions) {
  const int totalsA[16][2] = {{-8, 6}, {-7, 7}, {-6, 2}, {-5, 10}, {-4, 10}, {-3, 20}, {-2, 30}, {-1, 40},
                              {0, 30}, {1, 20}, {2, 5},  {3, 9},   {4, 9},   {5, 3},   {6, 6},   {7, 3}};
  const int totalsB[12][2] = {{-4, 5}, {-3, 10}, {-2, 15}, {-1, 25}, {0, 25}, {1, 25},
                              {2, 16}, {3, 33},  {4, 26},  {5, 10},  {6, 10}, {7, 10}};
  auto roundTotal = [](int32_t pattern) {
    int sum = 0;
    for (int h = 0; h < kTourHoles; ++h) {
      EXPECT_GE(TourPoolPattern(pattern)[h], -2);
      EXPECT_LE(TourPoolPattern(pattern)[h], 3);
      sum += TourPoolPattern(pattern)[h];
    }
    return sum;
  };
  EXPECT_EQ(roundTotal(0), -8);
  EXPECT_EQ(TourPoolPattern(16)[13], -2) << "the seventeenth pattern as given";
  EXPECT_EQ(roundTotal(16), -4);
  EXPECT_EQ(roundTotal(51), 7);
  for (int table = 0; table < 2; ++table) {
    std::vector<int> counts(16, 0);
    for (int k = 0; k < kTourDraws; ++k) {
      const int32_t pattern = TourPatternOfDraw(table, k);
      EXPECT_TRUE(table == 0 || pattern >= 16) << k;
      ++counts[size_t(roundTotal(pattern) + 8)];
    }
    const auto* want = table == 0 ? totalsA : totalsB;
    const int rows = table == 0 ? 16 : 12;
    for (int i = 0; i < rows; ++i) EXPECT_EQ(counts[size_t(want[i][0] + 8)], want[i][1]) << table << " " << want[i][0];
  }
}

TEST_F(Modes, TournamentFieldNamesTheSixtyTwoEntrants) {
  TournamentGame* g = Tournament(1, 4);
  Player* pro = P(2);
  pro->flags = GOLFER_ACTIVE | GOLFER_COMPUTER | GOLFER_HUMAN;
  pro->golferId = kFirstProGolferId + 3;
  std::snprintf(pro->name, sizeof pro->name, "Pro Three");
  P(3)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  P(3)->golferId = kFirstProGolferId + 5;
  g->CreateScorecard();
  for (int e = 0; e < kMaxTourEntrants; ++e) EXPECT_STRNE(g->EntrantName(e), "") << e;
  EXPECT_EQ(g->EntrantName(58), std::string("Roster A"));
  EXPECT_EQ(g->EntrantName(60), std::string("as ") + pro->name) << "a person playing as the professional";
  EXPECT_EQ(g->inField[3], 0) << "the roster's professionals leave the field";
  EXPECT_EQ(g->inField[5], 0);
  EXPECT_EQ(g->positions, 56 + 4);
  EXPECT_EQ(gTournamentStandings, &g->published);
  EXPECT_EQ(gTournamentStandings->entrantCount, 60);
}

TEST_F(Modes, TournamentCutsAfterTheSecondOfFourRoundsOnly) {
  for (uint16_t rounds : {uint16_t(1), uint16_t(2), uint16_t(4)}) {
    SCOPED_TRACE(rounds);
    TournamentGame* g = Tournament(rounds, 2);
    g->header.currentRound = rounds > 1 ? 1 : 0;
    // 62 entrants: places 1 to 39, four tied at 40, then 44 on; roster A
    // tied at 40, roster B 50th.
    std::vector<std::pair<int32_t, int32_t>> rows;
    int32_t pro = 0;
    for (int k = 0; k < 60; ++k) {
      const int32_t total = k < 39 ? k : k < 43 ? 39 : k;
      const int32_t e = k == 41 ? 58 : k == 49 ? 59 : pro++;
      rows.push_back({e, total});
    }
    Standings(g, rows);
    EXPECT_EQ(g->place[58], 40);
    EXPECT_EQ(g->tied[58], 1);
    EXPECT_EQ(g->place[rows[43].first], 44);
    ClearMatchPanels();
    g->ApplyCut(1);
    const bool cuts = rounds == 4;
    EXPECT_EQ(g->inField[rows[42].first], 1) << "ties at 40th make the cut";
    EXPECT_EQ(g->inField[rows[43].first], cuts ? 0 : 1);
    EXPECT_EQ((P(1)->flags & GOLFER_OUT) != 0, cuts);
    EXPECT_FALSE(P(0)->flags & GOLFER_OUT);
    if (cuts) {
      EXPECT_STREQ(gMatchPanels.lastText, "Roster B did not make the cut.");
    }
    EXPECT_EQ(gMatchPanels.messages, cuts ? 1 : 0);
  }
}

// A four-round event saved in its third or fourth round and resumed: the
// cut is made again from the standings after the second round, both rounds
// in full. A person who made it (twelve over after the first round, eagles
// on the last ten holes of the second: eight under, among the leaders)
// plays on, wherever in the later rounds the game was saved.
TEST_F(Modes, TournamentResumedAfterTheCutKeepsAPersonWhoMadeItInPlay) {
  const struct {
    uint16_t round, hole;
    uint32_t strokesThere;  // on the hole the game was saved at
  } cases[] = {{2, 0, 0}, {2, 9, 2}, {3, 4, 1}, {3, 17, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "round " << c.round + 1 << " hole " << c.hole + 1);
    TournamentGame* g = Tournament(4, 1);
    g->gameOver = 0;
    g->header.currentRound = 0;
    g->CreateScorecard();  // the field's rounds drawn
    for (uint32_t h = 0; h < kTourHoles; ++h) {
      P(0)->Golfer::SetHoleScore(0, h, h < 12 ? 5 : 4, 2);
      P(0)->Golfer::SetHoleScore(1, h, h >= 8 ? 2 : 4, 2);
      for (uint32_t r = 2; r < c.round; ++r) P(0)->Golfer::SetHoleScore(r, h, 4, 2);
      if (h < c.hole) P(0)->Golfer::SetHoleScore(c.round, h, 4, 2);
    }
    // The cut as made after the second round's last hole.
    g->header.currentRound = 1;
    g->header.currentHole = 17;
    P(0)->GetBallState()->flags |= BALL_HOLED;
    g->AssignTeeTimes(1);
    ASSERT_LE(g->place[kFirstRosterEntrant], 20);
    g->ApplyCut(1);
    ASSERT_FALSE(P(0)->flags & GOLFER_OUT);
    // Saved there and resumed.
    g->header.currentRound = c.round;
    g->header.currentHole = c.hole;
    if (c.strokesThere) P(0)->Golfer::SetHoleScore(c.round, c.hole, c.strokesThere, 0);
    P(0)->GetBallState()->flags &= ~BALL_HOLED;
    g->holeRestarted = 1;
    ClearMatchPanels();
    g->CreateScorecard();
    EXPECT_FALSE(P(0)->flags & GOLFER_OUT) << "made the cut";
    EXPECT_EQ(gMatchPanels.messages, 0) << gMatchPanels.lastText;
    EXPECT_EQ(g->inField[kFirstRosterEntrant], 1);
  }
}

TEST_F(Modes, TournamentPlacesShareTiesAndTheirPurse) {
  TournamentGame* g = Tournament(1, 1);
  Standings(g, {{7, -5}, {58, -3}, {2, -3}, {9, 0}});
  EXPECT_EQ(g->place[7], 1);
  EXPECT_EQ(g->place[58], 2);
  EXPECT_EQ(g->place[2], 2);
  EXPECT_EQ(g->place[9], 4);
  EXPECT_EQ(g->tied[58] + g->tied[2], 2);
  EXPECT_EQ(g->tied[9], 0);
  g->ComputeWinnings();
  EXPECT_EQ(g->winnings[0], 100000);
  EXPECT_EQ(g->winnings[1], (50000 + 33333) / 2) << "the odd unit is dropped";
  EXPECT_EQ(g->winnings[2], 41666);
  EXPECT_EQ(g->winnings[3], 25000);
  EXPECT_EQ(P(0)->money, 41666u);
  P(0)->flags |= GOLFER_OUT;
  g->ComputeWinnings();
  EXPECT_EQ(P(0)->money, 0u) << "missed the cut";
  // Without the course's card nothing is won.
  MemHandle card = gScorecardData;
  gScorecardData = 0;
  P(0)->flags &= ~GOLFER_OUT;
  g->ComputeWinnings();
  EXPECT_EQ(g->winnings[0], 0);
  EXPECT_EQ(P(0)->money, 0u);
  EXPECT_EQ(g->PlayoffHole(), 0);
  gScorecardData = card;
  EXPECT_EQ(g->PlayoffHole(), 5);
}

TEST_F(Modes, TournamentLeadTiesGoToTheRosterOrToAPlayOff) {
  // Level with two professionals: they drop a stroke, no play-off.
  TournamentGame* g = Tournament(1, 2);
  Standings(g, {{3, -6}, {58, -6}, {7, -6}, {9, -2}});
  EXPECT_EQ(g->SettleLeadTies(), 0);
  EXPECT_EQ(g->order[0], 58);
  EXPECT_EQ(g->place[58], 1);
  EXPECT_EQ(g->tied[58], 0);
  EXPECT_EQ(g->place[3], 2);
  EXPECT_EQ(g->leadTieStroke[3] + g->leadTieStroke[7], 2);

  // Two roster leaders: a play-off; the first unique best hole wins.
  g = Tournament(1, 2);
  Standings(g, {{59, -4}, {58, -4}, {7, -4}, {9, -2}});
  EXPECT_EQ(g->SettleLeadTies(), 1);
  EXPECT_EQ(g->order[2], 7) << "the professional dropped behind";
  g->playoff = 1;
  g->header.currentRound = 1;  // the play-off round
  g->header.currentHole = 5;
  Card(0, 4, true);
  Card(1, 4, true);
  EXPECT_EQ(g->FindWinner(0), 0) << "halved: play on";
  EXPECT_FALSE(P(0)->flags & GOLFER_OUT);
  g->header.currentHole = 6;
  Card(0, 5, true);
  Card(1, 3, true);
  EXPECT_EQ(g->FindWinner(0), 1);
  EXPECT_EQ(g->order[0], 59);
  EXPECT_EQ(g->totals[0], -4) << "the winner's total is kept";
  EXPECT_EQ(g->place[59], 1);
  EXPECT_EQ(g->place[58], 2);
}

TEST_F(Modes, TournamentPlayOffHoleIsSharedOnlyWhenTheLowestCountIs) {
  // A shared play-off hole goes on to the next; an outright one ends it.
  struct Row {
    const char* name;
    uint32_t first, second;
    uint16_t winner;
    int32_t shared;
  } rows[] = {
      {"4 and 4: shared", 4, 4, 1, 1},
      {"3 and 3: shared", 3, 3, 1, 1},
      {"5 and 3: the second's", 5, 3, 1, 0},
      {"3 and 5: the first's", 3, 5, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TournamentGame* g = Tournament(1, 2);
    g->playoff = 1;
    g->header.currentRound = 1;
    g->header.currentHole = 5;
    Card(0, r.first, true);
    Card(1, r.second, true);
    uint16_t winner = 9;
    int32_t flag = -1;
    ASSERT_EQ(g->IsHoleOver(&winner, &flag), 1);
    EXPECT_EQ(flag, r.shared);
    if (!r.shared) {
      EXPECT_EQ(winner, r.winner);
    }
  }
}

TEST_F(Modes, TournamentRoundsPlayTheirHolesThenThePlayOffHole) {
  TournamentGame* g = Tournament(2, 1);
  g->CreateScorecard();
  uint16_t round = 0, hole = 0;
  g->header.currentHole = 17;
  ASSERT_EQ(g->NextHole(&round, &hole), 1);
  EXPECT_EQ(round, 1);
  EXPECT_EQ(hole, 0);
  g->header.currentRound = 1;
  EXPECT_EQ(g->NextHole(&round, &hole), 0) << "one roster player: no play-off";
  EXPECT_EQ(g->gameOver, 1);
}

TEST_F(Modes, ATournamentRoundStartedAgainGoesFromItsOpeningBoardToTheFirstTurn) {
  // The main menu's tee starts the same game again after its round ended:
  // each fresh round's opening board goes on into the first turn, never
  // back to loading the first hole (which shows the board again).
  TournamentGame* g = Tournament(1, 1);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    g->CreateScorecard();
    g->OnAfterHoleScreens();
    EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_SHOW_TURN});
  }
  // Between holes the board goes on to the next hole.
  g->OnAfterHoleScreens();
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_NEXT_HOLE});
}

TEST_F(Modes, TournamentStandingsPlayOutTheComputerProfessionalsOnlyOnceNoPersonPlays) {
  TournamentGame* g = Tournament(2, 2);
  P(1)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  P(1)->golferId = kFirstProGolferId + 1;
  g->header.currentRound = 1;
  // The board after the round's first hole, which both have played.
  for (int s = 0; s < 2; ++s) {
    P(s)->Golfer::SetHoleScore(1, 0, 4, 0);
    P(s)->GetBallState()->flags |= BALL_HOLED;
  }
  ShowTournamentStandings();
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE}) << "a person still plays";
  for (int h = 1; h < kTourHoles; ++h) {
    uint32_t strokes = 0, putts = 0;
    P(1)->Golfer::GetHoleScore(1, uint32_t(h), &strokes, &putts);
    EXPECT_EQ(strokes, 0u) << "the professional plays hole " << h + 1 << " itself, from no strokes";
  }
  // The person misses the cut: the event ends, and the game's final board
  // plays out the professional's holes, the one played kept.
  P(0)->flags |= GOLFER_OUT;
  ShowTournamentStandings();
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_GAME_OVER});
  for (int h = 0; h < kTourHoles; ++h) {
    uint32_t strokes = 0, putts = 0;
    P(1)->Golfer::GetHoleScore(1, uint32_t(h), &strokes, &putts);
    if (h == 0) {
      EXPECT_EQ(strokes, 4u);
    } else {
      EXPECT_GE(strokes, 2u) << h;
      EXPECT_LE(strokes, 7u) << h;
    }
    P(0)->Golfer::GetHoleScore(1, uint32_t(h), &strokes, &putts);
    EXPECT_EQ(strokes, h == 0 ? 4u : 0u) << "the person's holes are the person's";
  }
}

TEST_F(Modes, TournamentCutOfTheLastPersonEndsTheEventAtItsBoard) {
  // The boards after the last hole of the second of four rounds: the cut
  // there ends the event when it takes out the last person still in play,
  // and the board's Continue goes to the game's end, not on into a third
  // round that nobody plays.
  const struct {
    const char* what;
    bool computerToo;  // a computer professional of the roster plays on
    uint32_t strokesB;  // the second person's count on every hole (0: none)
    bool over;
  } cases[] = {
      {"the only person cut", false, 0, true},
      {"the only person cut, a professional of the roster plays on", true, 0, true},
      {"one of two people cut", false, 3, false},
      {"both people cut", false, 8, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TournamentGame* g = Tournament(4, c.strokesB || c.computerToo ? 2 : 1);
    g->gameOver = 0;  // a new game takes the last one's, and its round
    g->header.currentRound = 0;
    if (c.computerToo) {
      P(1)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
      P(1)->golferId = kFirstProGolferId + 1;
    }
    g->CreateScorecard();  // the field's rounds drawn
    g->header.currentRound = 1;
    g->header.currentHole = 17;
    for (int s = 0; s < 2; ++s)
      for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t h = 0; h < kTourHoles; ++h) {
          const uint32_t strokes = s == 0 ? 8 : c.strokesB ? c.strokesB : 4;
          P(s)->Golfer::SetHoleScore(r, h, strokes, 2);
        }
    for (int s = 0; s < 2; ++s) P(s)->GetBallState()->flags |= BALL_HOLED;
    Posted();
    ShowTournamentStandings();
    EXPECT_TRUE(P(0)->flags & GOLFER_OUT) << "144 over two rounds misses the cut";
    EXPECT_EQ(Posted(), std::vector<uint32_t>{uint32_t(c.over ? GM_GAME_OVER : GM_CONTINUE)});
    if (!c.over) continue;
    // The game's end: the final board of the field that made the cut, its
    // pages the rows it has (More goes round from the last to the first).
    g->gameOver = 1;
    ShowTournamentStandings();
    EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_END_GAME});
    EXPECT_LT(g->positions, kMaxTourEntrants - 4) << "the cut took entrants out";
    EXPECT_EQ(gLeaderBoardRows, g->positions);
  }
}

TEST_F(Modes, TournamentPlayOffDeclaredAtTheLastHoleIsForTheLeadersOnly) {
  // Two people level at the top after the event's last hole, over one round
  // and over two: the board declares the play-off ("a playoff hole", not
  // "another") and puts the roster's other golfers out of it, a person and
  // a computer professional of the roster alike.
  for (uint16_t rounds : {uint16_t(1), uint16_t(2)}) {
    SCOPED_TRACE(rounds);
    TournamentGame* g = Tournament(rounds, 4);
    P(3)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
    P(3)->golferId = kFirstProGolferId + 3;
    g->CreateScorecard();  // the field's rounds drawn
    g->header.currentRound = uint16_t(rounds - 1);
    g->header.currentHole = 17;
    const uint32_t strokes[4] = {3, 3, 4, 4};
    for (int s = 0; s < 4; ++s) {
      for (uint32_t r = 0; r < rounds; ++r)
        for (uint32_t h = 0; h < kTourHoles; ++h) P(s)->Golfer::SetHoleScore(r, h, strokes[s], 1);
      P(s)->GetBallState()->flags |= BALL_HOLED;
    }
    ClearMatchPanels();
    Posted();
    int more = 0;
    ASSERT_EQ(g->AdvanceHole(&more), ERR_NONE);
    EXPECT_EQ(more, 1) << "the play-off hole follows";
    EXPECT_EQ(g->playoff, 1);
    EXPECT_STREQ(gMatchPanels.lastText, "Players are tied.  Let's play a playoff hole.");
    EXPECT_EQ(g->extraHolePending, 0) << "declared once";
    EXPECT_FALSE(P(0)->flags & GOLFER_OUT);
    EXPECT_FALSE(P(1)->flags & GOLFER_OUT);
    EXPECT_TRUE(P(2)->flags & GOLFER_OUT) << "a person behind the leaders";
    EXPECT_TRUE(P(3)->flags & GOLFER_OUT) << "a professional of the roster behind them";
    EXPECT_EQ(g->header.currentHole, g->PlayoffHole());
  }
}

TEST_F(Modes, TheModesScreenStartsEachMatchMode) {
  // What the modes screen does with its choice: the mode's game, filled
  // with professionals to the mode's number of players.
  const struct {
    uint16_t type;
    int32_t players;
  } modes[] = {{GAME_TYPE_SKINS, 2}, {GAME_TYPE_SHOOTOUT, 4}, {GAME_TYPE_TOURNAMENT, 1}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.type);
    ASSERT_TRUE(filestest::MakeGame(GAME_TYPE_STROKE));
    Only(1);
    P(0)->golferId = 0;
    ASSERT_EQ(CreateGame(m.type), 1);
    EXPECT_EQ(gGame->gameType, m.type);
    gGame->AddRandomPro();
    gGame->SetNetworkGame(0);
    EXPECT_EQ(gGame->roster->CountActive(), m.players);
    EXPECT_TRUE(P(0)->IsHuman()) << "the person's golfer stays";
  }
}

}  // namespace
