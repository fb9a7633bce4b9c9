// The golfer editor in the built program on a private X server, clicked as
// a person clicks it: every click on a row takes it one choice on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/e2e_game.h"
#include "tests/support/x_screen.h"

namespace {

std::string Level(fmtest::E2eGame& game) { return fmtest::E2eGame::Value(game.State(), "Level.text"); }

// The Level row's choice under the pointer.
constexpr int kLevelX = 190, kLevelY = 254;

// The golfer editor opened for a new golfer and the name's field clicked
// and typed into, letter by letter.
bool TypeANewGolfersName(fmtest::E2eGame& game, const std::string& name) {
  if (!fmtest::OpenNewGolferEditor(game)) return false;
  game.Click(300, 145);
  game.Advance(300);
  for (const char c : name) {
    game.Letter(c);
    game.Advance(60);
  }
  return true;
}

}  // namespace

// A new golfer's Level row clicked in each way a hand gives a click: after
// the pointer came onto it across the panel, with the pointer resting
// where the last click was, a press and release in one instant, after a
// move of a pixel, after the name was typed and after another row took a
// click. Each one steps the level once.
TEST(GolferEditor, EveryClickOnTheLevelRowTakesTheNextLevel) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(fmtest::OpenNewGolferEditor(game)) << game.State() << "\n" << game.Output();

  const auto pressAndRelease = [&](int x) {
    game.Down(x, kLevelY);
    game.Advance(80);
    game.Up(x, kLevelY);
  };
  struct Way {
    const char* name;
    std::function<void()> click;
  };
  const Way ways[] = {
      {"moved onto the row",
       [&] {
         game.Move(700, 300);
         game.Advance(300);
         for (int x = 100; x <= kLevelX; x += 15) {
           game.Move(x, kLevelY);
           game.Advance(16);
         }
         game.Advance(200);
         pressAndRelease(kLevelX);
       }},
      {"resting where the last click was", [&] { pressAndRelease(kLevelX); }},
      {"resting a second longer",
       [&] {
         game.Advance(1000);
         pressAndRelease(kLevelX);
       }},
      {"in one instant", [&] { game.ClickNow(kLevelX, kLevelY); }},
      {"a pixel aside",
       [&] {
         game.Move(kLevelX + 1, kLevelY);
         game.Advance(50);
         pressAndRelease(kLevelX + 1);
       }},
      {"after the name was typed",
       [&] {
         game.Click(300, 145);
         game.Advance(300);
         for (const char c : std::string("Zed")) {
           game.Letter(c);
           game.Advance(60);
         }
         game.Advance(300);
         game.Click(kLevelX, kLevelY);
       }},
  };
  // The levels a click steps through; Custom, set by the other rows, is
  // passed over.
  const auto next = [](const std::string& level) -> std::string {
    const char* order[] = {"Novice", "Amateur", "Pro", "Simulation"};
    for (int i = 0; i < 4; ++i)
      if (level == order[i]) return order[(i + 1) % 4];
    return "Novice";
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string before = Level(game);
    way.click();
    game.Advance(400);
    EXPECT_EQ(Level(game), next(before));
  }

  // Another row's click makes the level Custom; the next click on Level
  // goes on from there to the first.
  game.Click(kLevelX, kLevelY + 26);  // Shaft
  game.Advance(400);
  EXPECT_EQ(Level(game), "Custom");
  game.Click(kLevelX, kLevelY);
  game.Advance(400);
  EXPECT_EQ(Level(game), "Novice");
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// The name typed with AltGr as German, Polish and US international
// keyboards type it: what the code page holds goes into the name, a letter
// it lacks as its letter without the mark, and none of those keys is an
// Alt combination (on this screen Alt+S saves and Alt+C cancels). Alt+S
// with the left Alt then saves the golfer under the typed name.
TEST(GolferEditor, AltGrTypesIntoTheNameAndPressesNoHotKey) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(TypeANewGolfersName(game, "Ann")) << game.State() << "\n" << game.Output();
  struct Typed {
    const char* key;
    const char* text;  // what the layout's AltGr gives, in UTF-8
  } typed[] = {
      {"Q", "@"},             // German
      {"S", "\xC5\x9B"},      // Polish s-acute, not in the code page: s
      {"C", "\xC4\x87"},      // Polish c-acute, not in the code page: c
      {"E", "\xC3\xA9"},      // US international e-acute
  };
  game.KeyDown("Right_Alt");
  game.Advance(60);
  for (const Typed& t : typed) {
    game.Key(t.key, t.text);
    game.Advance(60);
  }
  game.KeyUp("Right_Alt");
  game.Advance(400);
  const std::string state = game.State();
  EXPECT_NE(state.find("screen=GolferEditorScreen"), std::string::npos) << state;
  EXPECT_EQ(fmtest::E2eGame::Value(state, "edit0"), "Ann@sc\xE9") << state;

  game.KeyDown("Left_Alt");
  game.Advance(60);
  game.Key("S", "s");
  game.Advance(60);
  game.KeyUp("Left_Alt");
  ASSERT_TRUE(game.AwaitState("screen=GolfersScreen", 10000)) << game.State();
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(game.Home()) / "Players" / "^ann@sc\xC3\xA9.amt"));
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// The name typed on the numeric keypad, its keys as a keyboard gives them:
// with Num Lock on its digits type, with Num Lock off the same keys are
// cursor keys (End leaves the caret at the end) and type nothing.
TEST(GolferEditor, TheKeypadTypesItsDigitsWithNumLockOn) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(TypeANewGolfersName(game, "Ann")) << game.State() << "\n" << game.Output();
  struct Press {
    const char* key;
    const char* text;  // what the keyboard types with it
  } presses[] = {
      {"Keypad_1", ""},  // End
      {"Numlock", ""},
      {"Keypad_1", "1"},
      {"Keypad_0", "0"},
      {"Keypad_7", "7"},
      {"Numlock", ""},
      {"Keypad_1", ""},
  };
  for (const Press& p : presses) {
    ASSERT_TRUE(game.Key(p.key, p.text)) << p.key;
    game.Advance(60);
  }
  game.Advance(400);
  const std::string state = game.State();
  EXPECT_NE(state.find("screen=GolferEditorScreen"), std::string::npos) << state;
  EXPECT_EQ(fmtest::E2eGame::Value(state, "edit0"), "Ann107") << state;
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}
