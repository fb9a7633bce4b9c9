// The game object without a hole: the factory's carry-over, the modes'
// hole ends and next holes, the practice's start-up golfer, the shot's
// replay pacing and views, the received blocks' owner, and the game in play
// as the rooms around the round read it.
#include "round/game/game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "course/view/game_view.h"
#include "net/comm_block.h"
#include "round/game/game_queries.h"
#include "round/physics/ball_state.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/physics/shot_flight.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/replay.h"
#include "app/util/memory.h"
#include "tests/support/address_space.h"

namespace {

class Games : public testing::Test {
 protected:
  void SetUp() override { LoadDefaultGolferProfiles(); }
  void TearDown() override {
    delete gGame;
    gGame = nullptr;
    gCurPlayer = nullptr;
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
};

TEST_F(Games, TheFactoryCarriesTheHeaderPlayersAndRoundStateButTheModesOwnDefaults) {
  ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
  Game* first = gGame;
  first->header.rounds = 2;
  first->header.firstHole = 9;
  first->header.holeCount = 9;
  first->header.currentHole = 12;
  first->header.currentRound = 1;
  first->header.currentPlayer = 2;
  std::snprintf(first->header.courseEntry.folder, sizeof first->header.courseEntry.folder, "MARVEN");
  first->roundRunning = 1;
  first->gameOver = 1;
  first->networkGame = 1;
  first->localPlayer = 3;
  first->mulligansAllowed = 0;
  first->tapInsAllowed = 0;
  first->autoNextHole = 0;
  first->roster->GetPlayer(1)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  std::snprintf(first->roster->GetPlayer(1)->name, 16, "Robin");

  ASSERT_EQ(CreateGame(GAME_TYPE_PRACTICE), 1);
  ASSERT_NE(gGame, first);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_PRACTICE);
  EXPECT_EQ(gGame->header.rounds, 2);
  EXPECT_EQ(gGame->header.firstHole, 9);
  EXPECT_EQ(gGame->header.holeCount, 9);
  EXPECT_EQ(gGame->header.currentHole, 12);
  EXPECT_EQ(gGame->header.currentRound, 1);
  EXPECT_EQ(gGame->header.currentPlayer, 2);
  EXPECT_STREQ(gGame->header.courseEntry.folder, "MARVEN");
  EXPECT_EQ(gGame->roundRunning, 1);
  EXPECT_EQ(gGame->gameOver, 1);
  EXPECT_EQ(gGame->networkGame, 1);
  EXPECT_STREQ(P(1)->name, "Robin");
  EXPECT_TRUE(P(1)->flags & GOLFER_ACTIVE);
  // Not carried: this machine's slot and the options.
  EXPECT_EQ(gGame->localPlayer, 0);
  EXPECT_EQ(gGame->mulligansAllowed, 1);
  EXPECT_EQ(gGame->tapInsAllowed, 1);
  EXPECT_EQ(gGame->autoNextHole, 1);
  EXPECT_EQ(gGame->version, kGameVersion);
  // The order of play starts afresh.
  for (uint16_t i = 0; i < kRosterSlots; ++i) EXPECT_EQ(gGame->roster->order[i], i);
}

TEST_F(Games, TypesWithoutAModeGiveNoGame) {
  for (uint16_t type : {uint16_t(GAME_TYPE_SAVED_SHOT), uint16_t(7), uint16_t(200)}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
    Game* before = gGame;
    EXPECT_EQ(CreateGame(type), 0);
    EXPECT_EQ(gGame, nullptr);
    delete before;  // whoever replaces the game deletes the old one; none did
  }
}

TEST_F(Games, AnEmptyPracticeRosterGetsOneProfessionalWithEveryClub) {
  ASSERT_EQ(CreateGame(GAME_TYPE_PRACTICE), 1);
  ASSERT_EQ(gGame->roster->CountActive(), 1);
  Player* pro = P(0);
  EXPECT_EQ(pro->flags & (GOLFER_ACTIVE | GOLFER_COMPUTER | GOLFER_HUMAN | GOLFER_TAP_INS),
            GOLFER_ACTIVE | GOLFER_COMPUTER | GOLFER_HUMAN | GOLFER_TAP_INS);
  EXPECT_EQ(pro->bag, kAllClubsBag);
  EXPECT_GE(pro->golferId, kGenericGolfers);
  EXPECT_STREQ(pro->name, reinterpret_cast<const char*>(GetProRecord(pro->golferId) + kGolferRecordNameOffset));
  EXPECT_EQ(pro->teeSet, 2);
  EXPECT_EQ(gGame->header.currentPlayer, 0);
  // A roster with a player keeps it and gets none.
  P(0)->flags = 0;
  P(2)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  ASSERT_EQ(CreateGame(GAME_TYPE_PRACTICE), 1);
  EXPECT_EQ(gGame->roster->CountActive(), 1);
  EXPECT_TRUE(P(2)->flags & GOLFER_ACTIVE);
}

// Memory runs out under the start-up round: the game is made without the
// players that could not be, and nothing reaches through a missing one.
TEST_F(Games, APracticeGameWhosePlayersCannotBeMadeIsMadeWithoutThem) {
  if (!fmtest::kAddressSpaceCanBeHeld) GTEST_SKIP() << "the sanitizer's shadow needs the address space";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Pages given back are kept and handed out again: two of them hold
        // the game and its roster, and then the system refuses the players.
        std::vector<void*> pages;
        for (int i = 0; i < 2; ++i) pages.push_back(AllocPtr(1, 0));
        for (void* p : pages) FreePtr(p);
        fmtest::HoldAddressSpace();
        CreateGame(GAME_TYPE_PRACTICE);
        std::fprintf(stderr, "game %d players %d\n", gGame ? 1 : 0,
                     gGame && gGame->roster ? gGame->roster->CountActive() : -1);
        std::fflush(stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "game 1 players 0");
}

TEST_F(Games, StrokePlayHoleEnds) {
  ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
  struct Row {
    const char* name;
    std::vector<uint32_t> strokes;
    std::vector<bool> holed;
    uint32_t outSlot;  // kRosterSlots: none
    int over;
    uint16_t winner;  // 9: left alone
  } rows[] = {
      {"all holed, the fewest wins", {5, 4, 6}, {true, true, true}, kRosterSlots, 1, 1},
      {"a tie reports the later slot", {4, 4, 5}, {true, true, true}, kRosterSlots, 1, 1},
      {"a player still out on the course", {4, 3, 5}, {true, false, true}, kRosterSlots, 0, 9},
      {"the leader holed, another not yet", {3, 5, 4}, {true, false, true}, kRosterSlots, 0, 0},
      {"an out player does not hold the hole", {4, 2, 5}, {true, false, true}, 1, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (int i = 0; i < kRosterSlots; ++i) P(i)->flags = 0;
    for (size_t i = 0; i < r.strokes.size(); ++i)
      Card(int(i), r.strokes[i], r.holed[i], i == r.outSlot ? GOLFER_OUT : 0);
    uint16_t winner = 9;
    int32_t flag = 7;
    EXPECT_EQ(gGame->IsHoleOver(&winner, &flag), r.over);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(winner, r.winner);
  }
}

TEST_F(Games, TheBaseHoleEndWaitsForOutPlayersToo) {
  ASSERT_EQ(CreateGame(GAME_TYPE_TOURNAMENT), 1);  // the base's rule
  Card(0, 4, true);
  Card(1, 3, false, GOLFER_OUT);
  uint16_t winner = 9;
  int32_t flag = 0;
  EXPECT_EQ(gGame->IsHoleOver(&winner, &flag), 0);
  Card(1, 3, true, GOLFER_OUT);
  Card(2, 4, true);
  EXPECT_EQ(gGame->IsHoleOver(&winner, &flag), 1);
  EXPECT_EQ(winner, 2) << "equal strokes: the later slot; the out player wins nothing";
}

TEST_F(Games, StrokePlayRoundsStopAtTheEighteenthHole) {
  ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
  GameHeader& h = gGame->header;
  h.firstHole = 9;
  h.holeCount = 18;  // past the course's last hole
  h.rounds = 2;
  std::vector<std::pair<uint16_t, uint16_t>> played;
  uint16_t round = 0, hole = 9;
  h.currentRound = round;
  h.currentHole = hole;
  played.push_back({round, hole});
  while (gGame->NextHole(&round, &hole)) {
    h.currentRound = round;
    h.currentHole = hole;
    played.push_back({round, hole});
    ASSERT_LT(played.size(), 40u);
  }
  ASSERT_EQ(played.size(), 18u);
  EXPECT_EQ(played[8], (std::pair<uint16_t, uint16_t>{0, 17}));
  EXPECT_EQ(played[9], (std::pair<uint16_t, uint16_t>{1, 9}));
  EXPECT_EQ(played.back(), (std::pair<uint16_t, uint16_t>{1, 17}));
  EXPECT_EQ(gGame->gameOver, 1);
}

TEST_F(Games, PracticePlaysTheMasksHolesInOrderAndNothingPastTheEighteenth) {
  ASSERT_EQ(CreateGame(GAME_TYPE_PRACTICE), 1);
  auto* practice = static_cast<PracticeGame*>(gGame);
  struct Row {
    uint32_t mask;
    uint16_t start;
    std::vector<uint16_t> holes;
  } rows[] = {
      {(1u << 3) | (1u << 7) | (1u << 12), 3, {3, 7, 12}},
      {1u << 8, 8, {8}},
      // Bits past the course's 18 holes are no holes.
      {(1u << 17) | (1u << 18) | (1u << 31), 17, {17}},
      {(1u << 2) | (1u << 5), 5, {5}},
  };
  for (const Row& r : rows) {
    practice->holeMask = r.mask;
    gGame->header.currentHole = r.start;
    std::vector<uint16_t> played{r.start};
    uint16_t round = 0, hole = 0;
    while (gGame->NextHole(&round, &hole)) {
      EXPECT_EQ(round, 0);
      gGame->header.currentHole = hole;
      played.push_back(hole);
      ASSERT_LT(played.size(), 20u);
    }
    EXPECT_EQ(played, r.holes) << std::hex << r.mask;
  }
}

TEST(ShotReplay, FramesOfPuttsAreEvenAndOtherShotsSlowToFortyPercent) {
  float pace = 1.0f;
  std::vector<uint32_t> putt;
  for (int i = 0; i < 5; ++i) putt.push_back(ShotFrameInterval(&pace, CLUB_PUTTER, 0));
  EXPECT_EQ(putt, (std::vector<uint32_t>{100, 100, 100, 100, 100}));

  pace = 1.0f;
  std::vector<uint32_t> climbing;
  for (int i = 0; i < 30; ++i) climbing.push_back(ShotFrameInterval(&pace, CLUB_DRIVER, 0));
  EXPECT_EQ(std::vector<uint32_t>(climbing.begin(), climbing.begin() + 5), (std::vector<uint32_t>{101, 103, 104, 106, 107}));
  EXPECT_LT(climbing[25], 140u);
  EXPECT_EQ(climbing[26], 140u) << "reached at the 27th step";
  EXPECT_EQ(climbing[29], 140u);
  // Descending takes it back by 3 ms a step, never below 100.
  EXPECT_EQ(ShotFrameInterval(&pace, CLUB_DRIVER, MOTION_DESCENDING), 137u);
  for (int i = 0; i < 20; ++i) ShotFrameInterval(&pace, CLUB_DRIVER, MOTION_DESCENDING);
  EXPECT_EQ(ShotFrameInterval(&pace, CLUB_DRIVER, MOTION_DESCENDING), 100u);
}

TEST(ShotViews, ShortShotsPuttsAndLostBallsSnapNoView) {
  const uint32_t snapMain = MAIN_VIEW_SNAP_TO_LIE;
  struct Row {
    const char* name;
    uint32_t mainView, pip2;
    int putt;
    uint8_t restLie;
    float carry;
    int32_t main, second;
  } rows[] = {
      {"a long shot follows the options", snapMain, PIP2_AT_LANDING, 0, LIE_FAIRWAY << 4, 200.0f, 1, 1},
      {"fixed main view, no second view", 0, 0, 0, LIE_FAIRWAY << 4, 200.0f, 0, 0},
      {"a 20-yard chip", snapMain, PIP2_AT_LANDING, 0, LIE_GREEN << 4, 20.0f, 0, 0},
      {"just 30 yards", snapMain, PIP2_AT_LANDING, 0, LIE_GREEN << 4, 30.0f, 1, 1},
      {"at rest out of bounds", snapMain, PIP2_AT_LANDING, 0, LIE_OB << 4, 200.0f, 0, 0},
      {"a putt never snaps the main view", snapMain, PIP2_AT_LANDING, 1, LIE_GREEN << 4, 5.0f, 0, 1},
      {"a putt with the second view to the pin", snapMain, PIP2_TO_PIN, 1, LIE_GREEN << 4, 5.0f, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    int32_t main = 9, second = 9;
    ChooseShotViews(r.mainView, r.pip2, r.putt, r.restLie, r.carry, &main, &second);
    EXPECT_EQ(main, r.main);
    EXPECT_EQ(second, r.second);
  }
}

TEST(ShotViews, AnotherBallBesideTheShootersIsHidden) {
  const Vec3 shooter{10.0f, 20.0f, 1.0f};
  EXPECT_EQ(OtherBallShown({10.3f, 20.0f, 1.0f}, shooter), 0);
  EXPECT_EQ(OtherBallShown({10.0f, 20.0f, 1.0f}, shooter), 0);
  EXPECT_EQ(OtherBallShown({10.4f, 20.0f, 1.0f}, shooter), 1);
  EXPECT_EQ(OtherBallShown({10.0f, 20.0f, 1.4f}, shooter), 1) << "the distance is three-dimensional";
}

// The view a shot flies through. In a network game the machines' main
// cameras frame the same spot along the same heading (the shot message
// sees to that), each placed as its own golfer set it: the shooter's raised
// and aside, the watcher's level and wide. Both fly the shot through one
// frame, with the eye where the message puts it on either; a single game
// flies it through its camera as placed.
TEST(ShotViews, EveryMachineOfANetworkGameFliesTheShotThroughOneFrame) {
  const Vec3 spot{12.0f, -40.0f, 1.5f};
  const struct {
    float side, height;
    int mode;
  } placements[] = {{1.5f, -7.0f, 1}, {0.0f, 0.0f, 2}};
  Camera cameras[2];
  for (int i = 0; i < 2; ++i) {
    Camera& c = cameras[i];
    c = gMainCamera;
    c.focus = spot;
    Camera::SetViewport(&c, kFullScreenRect, 1, placements[i].mode);
    Camera::SetHeadingAndUpdate(&c, 0x1234);
    Camera::SetPlacement(&c, placements[i].side, placements[i].height);
    Camera::PlaceBehind(&c);
  }
  ASSERT_NE(cameras[0].viewOffsetZ - cameras[0].eyeDistance, cameras[1].viewOffsetZ - cameras[1].eyeDistance)
      << "the placed cameras' pivots differ";
  const Camera a = ShotFlightView(1, cameras[0]), b = ShotFlightView(1, cameras[1]);
  EXPECT_EQ(a.heading, 0x1234);
  EXPECT_EQ(a.focus, spot);
  for (const Camera* c : {&a, &b}) {
    EXPECT_EQ(std::memcmp(c->eye, a.eye, sizeof a.eye), 0);
    EXPECT_EQ(c->viewOffsetX, a.viewOffsetX);
    EXPECT_EQ(c->viewOffsetZ, a.viewOffsetZ);
    EXPECT_EQ(c->eyeDistance, a.eyeDistance);
  }
  const Camera single = ShotFlightView(0, cameras[0]);
  EXPECT_EQ(std::memcmp(single.eye, cameras[0].eye, sizeof single.eye), 0);
  EXPECT_EQ(single.viewOffsetZ, cameras[0].viewOffsetZ);
  EXPECT_EQ(single.eyeDistance, cameras[0].eyeDistance);
}

TEST(CommBlocks, AReceivedBlockIsReadWithinItsLengthAndFreedByItsOwner) {
  const uint8_t payload[] = {0x18, 0x07, 0, 0, 1, 2, 3};
  OwnedCommBlock block(MakeCommBlock(42, payload, sizeof payload));
  ASSERT_TRUE(block.valid());
  EXPECT_EQ(block.sender(), 42u);
  EXPECT_EQ(block.length(), 7u);
  EXPECT_EQ(block.Word(0), 0x718u);
  EXPECT_EQ(block.Word(4), 0u) << "a word past the payload's end reads as 0";
  EXPECT_EQ(block.Word(0xFFFFFFFFu), 0u);
  OwnedCommBlock none(0);
  EXPECT_FALSE(none.valid());
  EXPECT_EQ(none.length(), 0u);
}

// The queries of the game in play: their callers drop their own test of
// gGame and rely on them answering nothing without a game.
TEST_F(Games, WithoutAGameEveryQueryOfTheGameInPlayAnswersNothingAndWritesNothing) {
  ASSERT_EQ(gGame, nullptr);
  EXPECT_EQ(CurrentGameHeader(), nullptr);
  EXPECT_EQ(CurrentRoster(), nullptr);
  EXPECT_EQ(CurrentGameView(), nullptr);
  EXPECT_EQ(CurrentDialogOpen(), nullptr);
  EXPECT_EQ(CurrentGameIsNetwork(), 0);
  EXPECT_EQ(CurrentGameIsLocalTurn(), 0);
  EXPECT_EQ(CurrentRoundRunning(), 0);
  EXPECT_EQ(CurrentShootoutPlayoff(), 0);
  EXPECT_EQ(CurrentGameType(), GAME_TYPE_STROKE);
  EXPECT_EQ(CurrentMainView(), 0u);
  EXPECT_EQ(CurrentPip1Camera(), 0u);
  EXPECT_EQ(CurrentOverheadMap(), 0);
  Vec3 pin{1.0f, 2.0f, 3.0f};
  EXPECT_EQ(CurrentPinPosition(&pin), 0);
  EXPECT_EQ(pin.x, 1.0f);
  EXPECT_EQ(pin.y, 2.0f);
  EXPECT_EQ(pin.z, 3.0f);
  RefreshCurrentHoleDisplay();  // nothing to show, and no crash
}

TEST_F(Games, TheQueriesOfTheGameInPlayReadThatGame) {
  ASSERT_EQ(CreateGame(GAME_TYPE_SKINS), 1);
  gGame->networkGame = 1;
  gGame->localPlayer = 2;
  gGame->header.currentPlayer = 1;  // another machine's player is at the ball
  gGame->roundRunning = 1;
  gGame->skinsAtStake = 3;
  EXPECT_EQ(CurrentGameHeader(), &gGame->header);
  EXPECT_EQ(CurrentRoster(), gGame->roster);
  EXPECT_EQ(CurrentGameType(), GAME_TYPE_SKINS);
  EXPECT_EQ(CurrentGameIsNetwork(), 1);
  EXPECT_EQ(CurrentGameIsLocalTurn(), 0);
  EXPECT_EQ(CurrentLocalPlayer(), 2);
  EXPECT_EQ(CurrentRoundRunning(), 1);
  EXPECT_EQ(CurrentSkinsAtStake(), 3);
  ASSERT_EQ(CurrentDialogOpen(), &gGame->dialogOpen);
  // No hole published: the pin is the origin, and it is written.
  Vec3 pin{1.0f, 2.0f, 3.0f};
  EXPECT_EQ(CurrentPinPosition(&pin), 1);
  EXPECT_EQ(pin.x, 0.0f);
  EXPECT_EQ(pin.y, 0.0f);
  EXPECT_EQ(pin.z, 0.0f);
}

}  // namespace
