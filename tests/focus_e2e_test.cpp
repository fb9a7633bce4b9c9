// The game's window after another program's window took the keyboard focus,
// on a screen without a window manager: nobody gives the focus back when
// that window goes, nor gives it to the game when a person clicks it while
// that window stays. A person clicks the game or presses a key to go on:
// that press wakes the game (it comes back active), and the next one acts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "front/main_menu.h"
#include "tests/support/e2e_game.h"
#include "tests/support/game_process.h"
#include "tests/support/x_screen.h"

namespace {

struct WakeCase {
  const char* name;
  const char* press;  // xdotool's words for the press that wakes the game
  bool otherStays;    // the other window keeps the focus until the press
};

void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class FocusGone : public ::testing::TestWithParam<WakeCase> {};

TEST_P(FocusGone, WithoutAWindowManagerAPressWakesTheGameAndTheNextActs) {
  const std::string xdotool = fmtest::Which("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why() << "\n" << game.Output();
  ASSERT_TRUE(fmtest::LeaveStartUpRound(game)) << game.State() << "\n" << game.Output();
  ASSERT_TRUE(game.AwaitState("active=1", 10000)) << game.State();
  // The pointer rests on the menu, away from its buttons.
  ASSERT_TRUE(fmtest::Xdotool(xdotool, game.Display(), "mousemove 400 40"));

  ASSERT_TRUE(fmtest::TakeTheFocus(game.Display()));
  const bool lost = game.AwaitState("active=0", 10000);
  if (!GetParam().otherStays) fmtest::LetTheFocusGo();
  ASSERT_TRUE(lost) << game.State();
  game.Advance(500);

  ASSERT_TRUE(fmtest::Xdotool(xdotool, game.Display(), GetParam().press));
  EXPECT_TRUE(game.AwaitState("active=1", 10000)) << game.State();
  EXPECT_NE(game.State().find("screen=MainMenuScreen"), std::string::npos) << game.State();
  game.Advance(500);
  // The golfers button, clicked as a person does.
  const std::string golfers =
      "mousemove " + std::to_string(kGolfersButtonX + 90) + " " + std::to_string(kGolfersButtonY + 32);
  ASSERT_TRUE(fmtest::Xdotool(xdotool, game.Display(), golfers));
  game.Advance(300);
  ASSERT_TRUE(fmtest::Xdotool(xdotool, game.Display(), "click 1"));
  EXPECT_TRUE(game.AwaitState("screen=GolfersScreen", 10000)) << game.State();
  fmtest::LetTheFocusGo();
  game.End();
}

const WakeCase kWakes[] = {
    {"AClickAfterItWent", "click 1", false},
    {"AKeyAfterItWent", "key shift", false},
    {"AClickWhileItStays", "click 1", true},
};
INSTANTIATE_TEST_SUITE_P(Presses, FocusGone, ::testing::ValuesIn(kWakes),
                         [](const ::testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.name); });

}  // namespace
