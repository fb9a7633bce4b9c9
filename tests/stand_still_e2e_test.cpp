// The program stopped and continued (a laptop's sleep, Ctrl+Z in its
// terminal, kill -STOP and -CONT) at moments of a round: it goes on from
// where it stood, as a golfer back at the machine expects.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e_game.h"
#include "tests/support/x_screen.h"

namespace {

// A driver off the start-up round's tee, clean, the ball in the air once
// the shot has the screen.
bool DriveOffTheTee(fmtest::E2eGame& game) {
  if (!game.AwaitState("screen=InRoundScreen credits=0 loop=1") || !game.AwaitState(" swing=1", 20000)) return false;
  game.Advance(500);
  return fmtest::SwingOnTheDial(game, 900, 700) && game.AwaitState("screen=none", 20000);
}

// Game time from now until the shot is over (the toolbar after the shot).
uint32_t TimeToTheShotsEnd(fmtest::E2eGame& game) {
  const uint32_t from = game.Now();
  if (!game.AwaitState("screen=ReplayScreen", 30000)) return 0;
  return game.Now() - from;
}

// A minute's stop in the flight: the ball flies on from where it was, the
// rest of the shot taking the game time it takes without the stop, and the
// ball comes to rest where it would have (the flight is worked out before
// it is shown). Before, the first frame after the stop was the shot's last.
TEST(StoodStill, AStopMidFlightLetsTheBallFlyOnFromWhereItWas) {
  constexpr uint32_t kIntoTheShotMs = 1500;
  uint32_t rest[2] = {0, 0};
  std::string shots[2];
  for (int stopped = 0; stopped < 2; ++stopped) {
    fmtest::E2eGame game;
    ASSERT_TRUE(game.Start()) << game.Why();
    ASSERT_TRUE(DriveOffTheTee(game)) << game.Output();
    game.Advance(kIntoTheShotMs);
    ASSERT_NE(game.State().find("screen=none"), std::string::npos) << "the ball still flies\n" << game.Output();
    if (stopped) {
      const uint32_t before = game.Now();
      const uint32_t after = game.Stand(60000);
      EXPECT_LT(after - before, 1000u) << "the game's time jumped by the stop";
      game.Advance(200);
      EXPECT_NE(game.State().find("screen=none"), std::string::npos) << "the shot ended at the stop";
    }
    rest[stopped] = TimeToTheShotsEnd(game);
    ASSERT_NE(rest[stopped], 0u) << game.Output();
    const auto lines = fmtest::TraceLines(game.Output(), "shot: ");
    ASSERT_EQ(lines.size(), 1u) << game.Output();
    shots[stopped] = lines[0];
  }
  EXPECT_GT(rest[0], 1000u) << "a drive flies longer than that";
  EXPECT_NEAR(double(rest[1]) + 200, double(rest[0]), 300.0);
  EXPECT_EQ(shots[1], shots[0]);
}

}  // namespace
