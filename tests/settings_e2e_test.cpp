// whole-build suite: SettingsMenu
// The round's Settings menu and the golfers' screens in the built program
// on a private X server, driven as a person drives them: the score card and
// the setup from the menu, the end of the game back to the main menu, and a
// golfer made here who plays a stroke hole against a professional and keeps
// its statistics for the next run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "front/main_menu.h"
#include "tests/support/e2e_game.h"
#include "tests/support/played_round.h"
#include "tests/support/x_screen.h"

namespace {

using fmtest::kFrameW;

// The menu's Quit, its question answered OK: the credits.
void QuitFromMenu(fmtest::E2eGame& game) {
  game.Advance(500);
  ASSERT_TRUE(game.Key("Escape"));
  ASSERT_TRUE(game.AwaitState("screen=ConfirmDialog", 10000)) << game.Output();
  game.Advance(500);
  game.Click(fmtest::kConfirmOkX, fmtest::kConfirmOkY);
  ASSERT_TRUE(game.AwaitState("credits=1", 10000)) << game.Output();
}

// From the main menu, the golfers screen's New: "Tester" typed in the
// editor (with the third figure when asked) and saved; the golfers screen
// again.
void NewTester(fmtest::E2eGame& game, bool thirdFigure) {
  game.Click(kGolfersButtonX + 90, kGolfersButtonY + 32);
  ASSERT_TRUE(game.AwaitState("screen=GolfersScreen", 10000)) << game.Output();
  game.Advance(800);
  game.Click(25 + 46, 485 + 20);
  ASSERT_TRUE(game.AwaitState("screen=GolferEditorScreen", 10000)) << game.Output();
  game.Advance(800);
  ASSERT_TRUE(game.Type("Tester"));
  game.Advance(300);
  if (thirdFigure) {
    game.Click(530, 213 + 8);
    game.Advance(500);
  }
  game.Click(656 + 40, 565 + 8);
  ASSERT_TRUE(game.AwaitState("screen=GolfersScreen", 10000)) << game.Output();
  game.Advance(800);
}

// Pixels of the card's green board over the 3-D view.
int BoardPixels(const std::vector<uint16_t>& s) {
  int board = 0;
  for (int y = 120; !s.empty() && y < 480; y += 3)
    for (int xx = 110; xx < 690; xx += 3) {
      const uint16_t p = s[size_t(y) * kFrameW + xx];
      const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
      if (g > 2 * r + 4 && g > 2 * b && g < 40) ++board;
    }
  return board;
}

}  // namespace

// The default round's Settings: the score card with the course's four tee
// rows in every column of the nine, the Setup dialog's rows, and End game,
// which leaves the practice round for the main menu at once.
TEST(SettingsMenu, TheCardAndTheSetupOpenFromItAndEndGameBringsTheMainMenu) {
  fmtest::Installation home;
  fmtest::E2eOptions options;
  options.home = home.dir();
  fmtest::E2eGame game(options);
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  fmtest::AwaitButton(game, 0, 568, 400, 592, 3000, 40);
  game.Advance(800);

  fmtest::ClickSettingsRow(game, 3, fmtest::kPracticeSettingsRows);  // Scorecard
  ASSERT_TRUE(game.AwaitState("screen=ScoreCardDialog", 10000)) << game.Output();
  // The grid from (116, 98): the tee rows 87 to 153 below it, the nine's
  // columns 33 pixels apart from 115 across.
  std::vector<uint16_t> card;
  int board = 0;
  for (int i = 0; i < 50 && board < 4000; ++i) {
    card = game.Frame();
    board = BoardPixels(card);
    if (board < 4000) game.Advance(100);
  }
  game.KeepFrame("settings-scorecard.ppm");
  EXPECT_GE(board, 4000) << "the card's green board";
  for (int c = 0; c < 9; ++c) {
    const int cx = 116 + 115 + 33 * c;
    EXPECT_GE(fmtest::WhitePixels(card, cx - 15, 98 + 87, cx + 15, 98 + 170), 40) << "the lengths of hole " << c + 1;
  }
  EXPECT_GE(fmtest::WhitePixels(card, 116 + 15, 98 + 307, 116 + 560, 98 + 325), 60) << "the ratings line";
  ASSERT_TRUE(game.Key("Escape"));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.Output();
  game.Advance(800);

  fmtest::ClickSettingsRow(game, 8, fmtest::kPracticeSettingsRows);  // Setup
  ASSERT_TRUE(game.AwaitState("screen=SetupDialog", 10000)) << game.Output();
  // The 500 x 400 panel in the middle: its rows' lettering down the left
  // half and the right half.
  std::vector<uint16_t> setup;
  int left = 0, right = 0;
  for (int i = 0; i < 50 && (left < 300 || right < 200); ++i) {
    setup = game.Frame();
    left = fmtest::WhitePixels(setup, 150 + 55, 100 + 95, 150 + 225, 100 + 320);
    right = fmtest::WhitePixels(setup, 150 + 275, 100 + 95, 150 + 445, 100 + 320);
    if (left < 300 || right < 200) game.Advance(100);
  }
  game.KeepFrame("settings-setup.ppm");
  EXPECT_GE(left, 300) << "the left column's rows";
  EXPECT_GE(right, 200) << "the right column's rows";
  ASSERT_TRUE(game.Letter('o'));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.Output();
  game.Advance(800);

  fmtest::ClickSettingsRow(game, 0, fmtest::kPracticeSettingsRows);  // End game
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
  QuitFromMenu(game);
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

namespace {

// The shots and cards of the trace in their order: each "strokes:" line
// (whose name ends it) counts the shot line before it.
struct HoleCard {
  unsigned strokes = 0;
  bool holed = false;
};
HoleCard CardOf(const std::string& output, unsigned hole, const std::string& name) {
  HoleCard card;
  bool lastHoled = false;
  size_t at = 0;
  while (at < output.size()) {
    const size_t end = output.find('\n', at);
    if (end == std::string::npos) break;
    const std::string line = output.substr(at, end - at);
    at = end + 1;
    if (line.rfind("shot: ", 0) == 0) lastHoled = line.find(" holed") != std::string::npos;
    unsigned h = 0, n = 0;
    if (line.rfind("strokes: ", 0) != 0 || std::sscanf(line.c_str(), "strokes: hole %u %u", &h, &n) != 2 || h != hole)
      continue;
    const std::string by = " by " + name;
    if (line.size() < by.size() || line.compare(line.size() - by.size(), by.size(), by) != 0) continue;
    card.strokes = n;
    card.holed = card.holed || lastHoled;
  }
  return card;
}

// The statistics block of a golfer file: 27 counters after the version,
// the figure and the 16-byte name.
std::vector<uint32_t> FileStatistics(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> counters;
  for (size_t i = 0; b.size() >= 24 + 27 * 4 && i < 27; ++i) {
    const uint8_t* p = &b[24 + 4 * i];
    counters.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  }
  return counters;
}

}  // namespace

// A golfer made on the golfers screen plays the first hole of a stroke
// round with a professional: the person swings on the meter, the
// professional plays itself, and the trace counts both cards. End game
// and Quit; on the next run Tester is among the Players and its profile
// shows what the hole added to its statistics.
TEST(SettingsMenu, ANewGolferPlaysAStrokeHoleWithAProfessionalAndKeepsItsStatistics) {
  fmtest::Installation home;
  fmtest::E2eOptions options;
  options.home = home.dir();
  const std::string testerFile = home.dir() + "/Players/^tester.amt";
  std::string pro;
  {
    fmtest::E2eGame game(options);
    ASSERT_TRUE(game.Start()) << game.Why();
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
    fmtest::AwaitButton(game, 0, 568, 400, 592, 3000, 40);
    game.Advance(500);
    fmtest::ClickSettingsRow(game, 0, fmtest::kPracticeSettingsRows);
    ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
    game.Advance(800);

    // Golfers: New, "Tester", the third figure, Save changes.
    ASSERT_NO_FATAL_FAILURE(NewTester(game, true));
    ASSERT_TRUE(std::filesystem::exists(testerFile)) << game.Output();
    game.Advance(800);
    // Add Tester (first in Players, selected), then the first Opponent.
    game.Click(215 + 46, 240 + 20);
    game.Advance(500);
    game.Click(60, 350 + 10);
    game.Advance(500);
    game.Click(215 + 46, 240 + 20);
    game.Advance(500);
    // The default round's golfer, first on the roster, makes way: Tester
    // and the professional play.
    game.Click(320, 260 + 8);
    game.Advance(500);
    game.Click(215 + 46, 315 + 20);  // Remove
    game.Advance(500);
    game.KeepFrame("golfers-tester-and-pro.ppm");
    game.Click(656 + 30, 565 + 8);  // Main menu
    ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
    game.Advance(800);

    // Modes: Stroke (the second row), Main menu, then the tee.
    game.Click(kModesButtonX + 90, kModesButtonY + 32);
    ASSERT_TRUE(game.AwaitState("screen=ModesScreen", 10000)) << game.Output();
    game.Advance(500);
    game.Click(560, 204 + 36 * 1 + 8);
    game.Advance(500);
    game.Click(656 + 30, 565 + 8);
    ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
    game.Advance(500);
    game.Click(kTeeButtonX + 40, kTeeButtonY + 60);
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 30000)) << game.Output();
    EXPECT_NE(game.Output().find("tee off: game type 0 on MARVEN, hole 1"), std::string::npos) << game.Output();

    // Hole 1: every turn of the person is swung on the meter; the
    // professional's turns play themselves. Each of the person's shots is
    // accepted with the toolbar's Ok.
    size_t turns = 0;
    HoleCard mine, theirs;
    for (int waited = 0; waited < 600 && !(mine.holed && theirs.holed); ++waited) {
      const std::string out = game.Output();
      mine = CardOf(out, 1, "Tester");
      // The professional's name: the other golfer with a card on hole 1.
      if (pro.empty())
        for (const std::string& line : fmtest::TraceLines(out, "strokes: hole 1 ")) {
          const size_t by = line.rfind(" by ");
          if (by != std::string::npos && line.substr(by + 4) != "Tester") pro = line.substr(by + 4);
        }
      if (!pro.empty()) theirs = CardOf(out, 1, pro);
      if (mine.holed && theirs.holed) break;
      const std::vector<std::string> aims = fmtest::TraceLines(out, "aim (turn)");
      if (aims.size() > turns && !mine.holed) {
        fmtest::AimLine aim;
        ASSERT_TRUE(fmtest::ParseAim(aims[turns], &aim)) << aims[turns];
        ++turns;
        // Counted once the turn is ready: the professional's lines of the
        // turn before are all written by then.
        ASSERT_TRUE(game.AwaitState(" swing=1", 60000)) << game.State() << "\n" << game.Output();
        const size_t shots = fmtest::TraceLines(game.Output(), "shot: ").size();
        const size_t offers = fmtest::TraceLines(game.Output(), "after shot:").size();
        fmtest::PlayedRound hands(game);
        ASSERT_TRUE(hands.Swing(aim));
        ASSERT_FALSE(game.AwaitTrace("shot: ", shots, 30000).empty()) << game.Output();
        ASSERT_FALSE(game.AwaitTrace("after shot:", offers, 90000).empty()) << game.Output();
        game.Advance(500);
        game.Click(600, 580);  // Ok
        continue;
      }
      game.Advance(500);
    }
    game.KeepFrame("stroke-hole-1.ppm");
    ASSERT_TRUE(mine.holed) << "Tester's hole 1 not finished\n" << game.Output();
    ASSERT_FALSE(pro.empty()) << game.Output();
    ASSERT_TRUE(theirs.holed) << pro << "'s hole 1 not finished\n" << game.Output();
    EXPECT_GE(mine.strokes, 1u);
    EXPECT_GE(theirs.strokes, 1u);

    // Settings, End game on the person's next turn: a stroke round asks
    // whether to save first; NO.
    ASSERT_FALSE(game.AwaitTrace("aim (turn)", turns, 120000).empty()) << game.Output();
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 60000)) << game.Output();
    game.Advance(1500);
    fmtest::ClickSettingsRow(game, 0, fmtest::kSettingsRows);
    if (!game.AwaitState("screen=MainMenuScreen", 5000)) {
      ASSERT_TRUE(game.Letter('n'));
      ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
    }
    QuitFromMenu(game);
    EXPECT_TRUE(game.Close());
    EXPECT_EQ(game.Wait(), 0) << game.Output();
  }
  // What the hole left in Tester's file.
  const std::vector<uint32_t> stats = FileStatistics(testerFile);
  ASSERT_EQ(stats.size(), 27u);
  uint32_t counted = 0;
  for (uint32_t v : stats) counted += v != 0;
  EXPECT_GT(counted, 0u) << "the hole's statistics in the golfer's file";

  // The next run: Golfers lists Tester first among the Players; its
  // profile shows the statistics page.
  fmtest::E2eGame game(options);
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  fmtest::AwaitButton(game, 0, 568, 400, 592, 3000, 40);
  game.Advance(500);
  fmtest::ClickSettingsRow(game, 0, fmtest::kPracticeSettingsRows);
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
  game.Advance(800);
  game.Click(kGolfersButtonX + 90, kGolfersButtonY + 32);
  ASSERT_TRUE(game.AwaitState("screen=GolfersScreen", 10000)) << game.Output();
  game.Advance(800);
  game.Click(60, 170 + 10);  // Tester
  game.Advance(800);
  const std::vector<uint16_t> listed = game.Frame();
  EXPECT_GT(fmtest::WhitePixels(listed, 440, 400, 504, 440), 40) << "Tester's name under the portrait";
  game.Click(255 + 46, 485 + 20);  // Profile
  std::vector<uint16_t> profile;
  int lines = 0;
  for (int i = 0; i < 50 && lines < 600; ++i) {
    profile = game.Frame();
    lines = fmtest::WhitePixels(profile, 185, 115, 495, 515);
    if (lines < 600) game.Advance(100);
  }
  game.KeepFrame("golfers-tester-profile.ppm");
  EXPECT_GE(lines, 600) << "the statistics page's sixteen lines";
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

namespace {

// The white letters of a rectangle, as a mask.
std::vector<bool> Letters(const std::vector<uint16_t>& f, int left, int top, int right, int bottom) {
  std::vector<bool> mask;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) mask.push_back(f[size_t(y) * kFrameW + x] == 0xFFFF);
  return mask;
}

}  // namespace

// The menu's question "Exit Fairmoor Links?" answered with Enter: the
// credits run and the program ends.
TEST(SettingsMenu, EnterAnswersTheExitQuestion) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(fmtest::AnswerTheExitQuestionWithEnter(game)) << game.State() << "\n" << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// A golfer made in the editor, whose putting lines the editor shows On,
// plays a practice hole: the round's Setup shows its Putting lines On too,
// lettered as its Putting caddie's On just above.
TEST(SettingsMenu, SetupShowsThePuttingLinesTheGolferEditorShows) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(fmtest::LeaveStartUpRound(game)) << game.Output();
  // Golfers: New, "Tester", Save changes; Tester alone on the roster.
  ASSERT_NO_FATAL_FAILURE(NewTester(game, false));
  game.Click(310 + 40, 260 + 10);  // the roster's golfer of the default round
  game.Advance(500);
  game.Click(215 + 46, 315 + 20);  // Remove
  game.Advance(500);
  game.Click(60, 170 + 10);  // Tester
  game.Advance(500);
  game.Click(215 + 46, 240 + 20);  // Add
  game.Advance(500);
  game.Click(656 + 30, 565 + 8);  // Main menu
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
  game.Advance(800);
  game.Click(kTeeButtonX + 40, kTeeButtonY + 60);
  ASSERT_TRUE(game.AwaitState("screen=PracticeScreen", 10000)) << game.Output();
  game.Advance(800);
  game.Click(656 + 30, 565 + 8);  // Practice the chosen hole
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 30000)) << game.Output();
  ASSERT_TRUE(game.AwaitState(" swing=1", 60000)) << game.Output();
  game.Advance(800);

  fmtest::ClickSettingsRow(game, 8, fmtest::kPracticeSettingsRows);  // Setup
  ASSERT_TRUE(game.AwaitState("screen=SetupDialog", 10000)) << game.Output();
  game.Move(700, 80);
  game.Advance(800);
  const std::vector<uint16_t> f = game.Frame();
  ASSERT_FALSE(f.empty());
  game.KeepFrame("setup-putting-lines.ppm");
  // The panel at (150, 100); the rows' choices end at x 369, Putting
  // caddie's at y 350 and Putting lines' at y 375.
  const std::vector<bool> caddie = Letters(f, 320, 350, 372, 366), lines = Letters(f, 320, 375, 372, 391);
  EXPECT_GT(std::count(caddie.begin(), caddie.end(), true), 20) << "Putting caddie's choice";
  EXPECT_EQ(lines, caddie) << "Putting lines reads as Putting caddie does: On";
  ASSERT_TRUE(game.Key("Escape"));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}
