// The course's tour in the built program on its test clock: a movie with
// its sound track, in the movie's own screen mode, played from the
// courses screen as a person chooses it. It plays out at its pace in game
// time and gives the screen back, as the tournament winner's movie must.
#include <gtest/gtest.h>

#include <cstdio>

#include "front/main_menu.h"
#include "tests/support/e2e_game.h"
#include "tests/support/x_screen.h"

namespace {

TEST(CourseTour, TheTourPlaysOutOnTheTestClockAndTheScreenComesBack) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  game.Advance(500);
  fmtest::ClickSettingsRow(game, 0, fmtest::kPracticeSettingsRows);  // "End game"
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
  game.Advance(1000);
  game.Click(kCourseButtonX + 90, kCourseButtonY + 32);
  ASSERT_TRUE(game.AwaitState("screen=CoursesScreen", 10000)) << game.Output();
  game.Advance(1000);
  // The film button: the tour switches to its 640 x 480 mode, where no
  // frame of the game's 800 x 600 is presented.
  game.Click(605 + 30, 430 + 20);
  ASSERT_TRUE(game.Until([&] { return game.Frame().empty(); }, 5000)) << "the tour did not start";
  const uint32_t start = game.Now();
  // Back in the game's mode, on the courses screen, within the tour's
  // length and its sound's wait.
  ASSERT_TRUE(game.Until([&] { return !game.Frame().empty(); }, 60000)) << "the tour never ended\n" << game.Output();
  const uint32_t played = game.Now() - start;
  // Its 60 frames at 15 a second; the sound's end is waited for 4 s at most.
  EXPECT_GE(played, 3900u) << "the tour ended early";
  EXPECT_LE(played, 8500u);
  std::printf("the tour took %u ms of game time\n", played);
  EXPECT_TRUE(game.AwaitState("screen=CoursesScreen", 5000)) << game.Output();
  EXPECT_EQ(game.Output().find("still busy, time goes on"), std::string::npos) << game.Output();
  EXPECT_EQ(game.Output().find("reads the time in a loop"), std::string::npos) << game.Output();
}

}  // namespace
