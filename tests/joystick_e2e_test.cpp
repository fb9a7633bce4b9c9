// Joysticks plugged into the running program, through SDL's virtual sticks
// (the test control's "stick"): the game takes its input from the keyboard
// and the mouse only, so a stick held in any direction or with any button
// down answers no question and moves no aim, plugged in or pulled out
// while a round or a box is open, and the keys go on working beside it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e_game.h"
#include "tests/support/played_round.h"
#include "tests/support/x_screen.h"

namespace {

// A stick of every axis, button and hat held (the library's own key source
// would give Enter for button 0 and 2, and an arrow for the stick's lean),
// and one with a single axis and button.
struct Held {
  const char* plug;
  const char* moves[4];
};
const Held kSticks[] = {
    {"stick plug 6 12 1", {"axis N 1 -32768", "axis N 0 32767", "button N 0 1", "hat N 0 1"}},
    {"stick plug 1 1 0", {"axis N 0 -32768", "button N 0 1", nullptr, nullptr}},
};

// Plugs the sticks in and holds them; their numbers in the control.
std::vector<std::string> PlugAndHold(fmtest::E2eGame& game) {
  std::vector<std::string> ids;
  for (const Held& s : kSticks) {
    const std::string said = game.Control().Send(s.plug);
    EXPECT_EQ(said.rfind("ok ", 0), 0u) << said;
    const std::string n = said.size() > 3 ? said.substr(3) : "0";
    ids.push_back(n);
    for (const char* m : s.moves) {
      if (!m) break;
      std::string line = std::string("stick ") + m;
      line.replace(line.find(" N "), 3, " " + n + " ");
      EXPECT_EQ(game.Control().Send(line), "ok") << line;
    }
  }
  return ids;
}

void Pull(fmtest::E2eGame& game, const std::vector<std::string>& ids) {
  for (const std::string& n : ids) EXPECT_EQ(game.Control().Send("stick pull " + n), "ok");
}

}  // namespace

TEST(Joystick, AStickHeldInTheRoundMovesNoAimAndTheArrowsStillDo) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  fmtest::PlayedRound round(game);
  fmtest::AimLine turn;
  ASSERT_TRUE(round.AwaitTurn(&turn)) << game.Output();
  ASSERT_TRUE(game.AwaitState("swing=1", 10000)) << game.State();
  game.Advance(500);
  const std::string before = game.State();

  const std::vector<std::string> ids = PlugAndHold(game);
  game.Advance(3000);
  EXPECT_TRUE(fmtest::TraceLines(game.Output(), "aim (keys)").empty()) << game.Output();
  EXPECT_EQ(game.State(), before) << "the stick moved the round";
  Pull(game, ids);
  game.Advance(500);
  EXPECT_EQ(game.State(), before);

  // Plugged in again and held: the keyboard aims beside it.
  const std::vector<std::string> again = PlugAndHold(game);
  game.Advance(500);
  ASSERT_TRUE(game.Key("Up"));
  EXPECT_FALSE(game.AwaitTrace("aim (keys)", 0, 10000).empty()) << game.Output();
  game.Advance(2000);
  EXPECT_EQ(fmtest::TraceLines(game.Output(), "aim (keys)").size(), 1u) << "only the key aimed";
  Pull(game, again);
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

TEST(Joystick, AStickHeldWhileABoxOpensAnswersNothingAndTheKeysStillDo) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(fmtest::LeaveStartUpRound(game)) << game.State() << "\n" << game.Output();
  const std::vector<std::string> ids = PlugAndHold(game);
  game.Advance(1000);
  EXPECT_NE(game.State().find("screen=MainMenuScreen"), std::string::npos) << game.State();

  // "Exit Fairmoor Links?" opens under the held stick and stays open,
  // through the stick's being pulled out.
  ASSERT_TRUE(game.Key("Escape"));
  ASSERT_TRUE(game.AwaitState("screen=ConfirmDialog", 10000)) << game.State();
  game.Advance(3000);
  Pull(game, ids);
  game.Advance(1000);
  EXPECT_NE(game.State().find("screen=ConfirmDialog"), std::string::npos) << game.State();
  EXPECT_EQ(game.State().find("credits=1"), std::string::npos) << game.State();

  ASSERT_TRUE(game.Key("Return"));
  EXPECT_TRUE(game.AwaitState("credits=1", 10000)) << game.State();
}
