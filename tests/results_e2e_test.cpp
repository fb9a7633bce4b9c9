// The result boards in the built program on a real X server, driven as a
// person would: a skins game's opening board and the
// tournament's leader board show their panels, title bars and buttons on
// the presented frame, More turns the leader board's page, and Continue
// (its key, C) lets the round go on, the board taken off the view of the
// first turn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "front/main_menu.h"
#include "tests/support/e2e_game.h"
#include "tests/support/x_screen.h"

namespace {

using fmtest::kFrameH;
using fmtest::kFrameW;

struct Screen {
  std::vector<uint16_t> px;
  // Pixels of the rectangle that pass the test.
  template <typename F>
  int Count(int left, int top, int right, int bottom, F test) const {
    int n = 0;
    for (int y = top; y < bottom && !px.empty(); ++y)
      for (int x = left; x < right; ++x) n += test(px[size_t(y) * kFrameW + x]) ? 1 : 0;
    return n;
  }
};

bool Red(uint16_t p) { return (p >> 11) > 18 && ((p >> 5) & 63) < 24 && (p & 31) < 12; }
bool White(uint16_t p) { return (p >> 11) > 28 && ((p >> 5) & 63) > 58 && (p & 31) > 28; }

Screen FrameOf(fmtest::E2eGame& game) { return Screen{game.Frame()}; }

// The round left by End game, then the modes screen's row and the tee.
void StartMode(fmtest::E2eGame& game, int row, int settingsRows) {
  game.Advance(500);
  fmtest::ClickSettingsRow(game, 0, settingsRows);  // "End game"; a match asks whether to save, NO.
  if (!game.AwaitState("screen=MainMenuScreen", 5000)) {
    ASSERT_TRUE(game.Letter('n'));
    ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
  }
  game.Advance(1000);
  game.Click(kModesButtonX + 90, kModesButtonY + 32);
  ASSERT_TRUE(game.AwaitState("screen=ModesScreen", 10000)) << game.Output();
  game.Advance(500);
  game.Click(560, 204 + 36 * row + 8);
  game.Advance(500);
  game.Click(656 + 30, 565 + 8);
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
  game.Advance(500);
  game.Click(kTeeButtonX + 40, kTeeButtonY + 60);
}

TEST(ResultBoards, TheSkinsAndLeaderBoardsShowPageAndContinueTheRound) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();

  // Skins (the modes list's fourth row): its board opens the round.
  StartMode(game, 3, fmtest::kPracticeSettingsRows);
  ASSERT_TRUE(game.AwaitState("screen=SkinsResultsDialog", 30000)) << game.Output();
  game.Advance(800);
  Screen skins = FrameOf(game);
  ASSERT_FALSE(skins.px.empty());
  EXPECT_GT(skins.Count(250, 36, 550, 64, Red), 2000) << "the title's red bar";
  EXPECT_GT(skins.Count(260, 40, 540, 60, White), 150) << "the title's lettering";
  EXPECT_GT(skins.Count(494, 406, 606, 434, White), 100) << "CONTINUE's lettering";
  EXPECT_GT(skins.Count(130, 186, 330, 206, White), 40) << "the golfer's row";
  ASSERT_TRUE(game.Letter('c'));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1", 30000)) << game.Output();
  EXPECT_FALSE(game.AwaitState("screen=MainMenuScreen", 2000)) << "the round goes on";

  // The tournament (third row): its leader board of the field, paged.
  StartMode(game, 2, fmtest::kSettingsRows);
  ASSERT_TRUE(game.AwaitState("screen=LeaderBoardDialog", 30000)) << game.Output();
  game.Advance(800);
  Screen first = FrameOf(game);
  ASSERT_FALSE(first.px.empty());
  EXPECT_GT(first.Count(200, 36, 600, 64, Red), 2000);
  EXPECT_GT(first.Count(544, 370, 656, 398, White), 100) << "CONTINUE";
  EXPECT_GT(first.Count(144, 370, 256, 398, White), 60) << "MORE";
  const int rowInk = first.Count(100, 142, 700, 362, White);
  EXPECT_GT(rowInk, 1000) << "ten rows of the field";
  ASSERT_TRUE(game.Letter('m'));
  Screen second;
  int differing = 0;
  for (int i = 0; i < 40 && differing < 500; ++i) {
    game.Advance(100);
    second = FrameOf(game);
    differing = 0;
    for (int y = 142; y < 362 && !second.px.empty(); ++y)
      for (int x = 100; x < 700; ++x)
        differing += first.px[size_t(y) * kFrameW + x] != second.px[size_t(y) * kFrameW + x];
  }
  EXPECT_GE(differing, 500) << "More shows the next ten";
  EXPECT_GT(second.Count(250, 36, 550, 64, Red), 2000) << "the same board";
  ASSERT_TRUE(game.Letter('c'));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1", 30000)) << game.Output();

  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// A round's opening board comes off the view once the round goes on: the
// first turn shows the hole under the hole header and the map, not the
// board, and neither does the score card opened over that turn. Where the
// board's red title bar stood the sky shows.
TEST(ResultBoards, AnOpeningBoardLeavesTheFirstTurnAndItsCardTheHolesOwnView) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();

  struct Opening {
    const char* what;
    int row, settingsRows;
    const char* board;
    int barLeft, barRight;  // the board's title bar, rows 36 to 64
  } openings[] = {
      {"skins", 3, fmtest::kPracticeSettingsRows, "screen=SkinsResultsDialog", 250, 550},
      {"tournament", 2, fmtest::kSettingsRows, "screen=LeaderBoardDialog", 200, 600},
  };
  for (const Opening& o : openings) {
    StartMode(game, o.row, o.settingsRows);
    ASSERT_TRUE(game.AwaitState(o.board, 30000)) << o.what << "\n" << game.Output();
    game.Advance(800);
    EXPECT_GT(FrameOf(game).Count(o.barLeft, 36, o.barRight, 64, Red), 2000) << o.what << ": the board is up";
    ASSERT_TRUE(game.Letter('c'));
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1", 30000)) << game.Output();
    fmtest::AwaitButton(game, 0, 568, 400, 592, 3000, 40);  // the turn's toolbar
    game.Advance(800);
    game.KeepFrame(std::string("opening-") + o.what + "-turn.ppm");
    EXPECT_LT(FrameOf(game).Count(o.barLeft, 36, o.barRight, 64, Red), 50) << o.what << ": the first turn's view";

    // The score card over the turn: above it the view, not the board.
    fmtest::ClickSettingsRow(game, 3, fmtest::kSettingsRows);
    ASSERT_TRUE(game.AwaitState("screen=ScoreCardDialog", 10000)) << o.what << "\n" << game.Output();
    game.Advance(800);
    game.KeepFrame(std::string("opening-") + o.what + "-card.ppm");
    EXPECT_LT(FrameOf(game).Count(o.barLeft, 36, o.barRight, 64, Red), 50) << o.what << ": above the card";
    ASSERT_TRUE(game.Letter('e'));
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.Output();
  }
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

}  // namespace
