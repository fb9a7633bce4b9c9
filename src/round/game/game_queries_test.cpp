// The game in play as the rooms around the round read it: callers drop their
// own test of gGame and rely on these answering nothing without a game.
#include "round/game/game_queries.h"

#include <gtest/gtest.h>

#include "round/game/game.h"
#include "round/physics/vector.h"
#include "round/player/player.h"
#include "round/player/golfer_profiles.h"
#include "round/player/roster.h"

namespace {

class GameQueries : public testing::Test {
 protected:
  void SetUp() override { LoadDefaultGolferProfiles(); }
  void TearDown() override {
    delete gGame;
    gGame = nullptr;
    gCurPlayer = nullptr;
  }
};

TEST_F(GameQueries, WithoutAGameEveryQueryAnswersNothingAndWritesNothing) {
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

TEST_F(GameQueries, WithAGameTheyReadThatGame) {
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
