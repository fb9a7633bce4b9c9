// The club a person picks from the round's Clubs list, in the built program
// on a private X server: the arc is aimed again for it and the button reads
// it, an arrow key moves the aim without putting the planned club back, and
// the swing plays it.
#include <gtest/gtest.h>

#include <string>

#include "round/player/clubs.h"
#include "tests/support/e2e_game.h"
#include "tests/support/played_round.h"
#include "tests/support/x_screen.h"

namespace {

// The Clubs tear-off on the toolbar; its list's items in their order,
// the woods first (1w 3w 5w 7w 1i 2i 3i 4i 5i ...).
constexpr int kClubsX = 727, kClubsY = 580;
constexpr int kFiveIronItem = 8;

}  // namespace

TEST(ClubsList, AClubPickedByHandIsAimedForKeptByTheArrowsAndPlayed) {
  fmtest::Installation home;
  fmtest::E2eOptions options;
  options.home = home.dir();
  fmtest::E2eGame game(options);
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  fmtest::PlayedRound round(game);
  fmtest::AimLine turn;
  ASSERT_TRUE(round.AwaitTurn(&turn)) << game.Output();
  ASSERT_NE(turn.club, CLUB_5_IRON) << "the tee's own plan is another club";
  game.Advance(500);

  // The list opens over the toolbar; its 5 iron is clicked.
  ASSERT_TRUE(game.ClickUntil(kClubsX, kClubsY, "@clubs." + std::to_string(kFiveIronItem) + "=")) << game.State();
  game.Advance(300);
  ASSERT_TRUE(game.Press("clubs." + std::to_string(kFiveIronItem))) << game.State();
  const std::string picked = game.AwaitTrace("aim (clubs)", 0, 10000);
  fmtest::AimLine five;
  ASSERT_TRUE(fmtest::ParseAim(picked, &five)) << game.Output();
  EXPECT_EQ(five.club, CLUB_5_IRON) << "the arc is aimed for the 5 iron";
  EXPECT_LT(fmtest::Ground(five.ball, five.down), fmtest::Ground(turn.ball, turn.down) - 20.0f)
      << "the 5 iron comes down short of the tee club";
  ASSERT_TRUE(game.AwaitState(" club=8 ", 5000)) << game.State();
  EXPECT_EQ(game.Value(game.State(), "clublabel").rfind("5i  ", 0), 0u) << game.State();
  game.KeepFrame("clubs-five-iron.ppm");

  // The arrow keys move the aim: further (past the 5 iron's reach, where
  // the planned club would be a longer one), then nearer; the club stays
  // the one in hand.
  fmtest::AimLine keys;
  const char* arrows[] = {"Up", "Down"};
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(arrows[k]);
    game.Advance(300);
    ASSERT_TRUE(game.Key(arrows[k]));
    fmtest::AimLine moved;
    ASSERT_TRUE(fmtest::ParseAim(game.AwaitTrace("aim (keys)", k, 10000), &moved)) << game.Output();
    EXPECT_EQ(moved.club, CLUB_5_IRON) << "the arrow kept the club picked by hand";
    game.Advance(300);
    EXPECT_NE(game.State().find(" club=8 "), std::string::npos) << game.State();
    EXPECT_EQ(game.Value(game.State(), "clublabel").rfind("5i  ", 0), 0u) << game.State();
    if (k == 1) {
      EXPECT_LT(fmtest::Ground(moved.ball, moved.aim), fmtest::Ground(keys.ball, keys.aim) - 0.5f) << "nearer";
    }
    keys = moved;
  }

  // The swing plays the 5 iron.
  ASSERT_TRUE(game.AwaitState("swing=1", 10000)) << game.State();
  ASSERT_TRUE(round.Swing(keys)) << game.Output();
  fmtest::ShotLine shot;
  ASSERT_TRUE(fmtest::ParseShot(game.AwaitTrace("shot:", 0, 60000), &shot)) << game.Output();
  EXPECT_EQ(shot.club, CLUB_5_IRON);
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}
