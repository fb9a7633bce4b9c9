// The built program through its test control, headless: the round's
// Settings list opens the display settings, from the main menu the sound
// preferences panel opens and closes, and "Saved games"
// lists the builder-written games of the installation's "Games" folder
// (a truncated one left out), previews the selected one on its score card
// on the presented frame, and resumes it into the round; a game whose
// golfer's figure is not installed is not resumed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "front/main_menu.h"
#include "round/player/golfer.h"
#include "tests/support/e2e_game.h"
#include "tests/support/saved_games.h"
#include "tests/support/x_screen.h"
#include "tools/mkdata/writers/round_files.h"

namespace fs = std::filesystem;

namespace {

using fmtest::Installation;
using fmtest::kFrameH;
using fmtest::kFrameW;
using fmtest::StrokeOnMarven;

void Write(const std::string& path, const std::vector<uint8_t>& b) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

using fmtest::WhitePixels;

// The program headless on the installation.
fmtest::E2eOptions Headless(const Installation& home) {
  fmtest::E2eOptions options;
  options.xserver = false;
  options.home = home.dir();
  return options;
}

// A click as a person makes it: the pointer there, the button down and up.
void Press(fmtest::E2eGame& game, int x, int y) {
  EXPECT_TRUE(game.Move(x, y));
  game.Advance(300);
  EXPECT_TRUE(game.Down(x, y));
  game.Advance(300);
  EXPECT_TRUE(game.Up(x, y));
}

// From the round, Settings and "Quit game": the main menu, settled.
bool QuitToMainMenu(fmtest::E2eGame& game) {
  game.Advance(1000);
  Press(game, 455, 580);
  game.Advance(1000);
  Press(game, 465, 550);
  if (!game.AwaitState("screen=MainMenuScreen credits=0", 30000)) return false;
  game.Advance(1500);
  return true;
}

// From the start-up's round to the main menu and its "Saved games".
bool FromTheRoundToSavedGames(fmtest::E2eGame& game) {
  if (!game.AwaitState("screen=InRoundScreen credits=0 loop=1") || !QuitToMainMenu(game)) return false;
  Press(game, kSavedGamesTextX + 12, kTextButtonsY + 8);
  return game.AwaitState("screen=SavedGamePreviewDialog", 10000);
}

// The card's dark green board inside the preview's rectangle.
int BoardPixels(const std::vector<uint16_t>& f) {
  int n = 0;
  for (int y = 120; y < 410; y += 3)
    for (int x = 115; x < 705; x += 3) {
      const uint16_t p = f[size_t(y) * kFrameW + x];
      const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
      n += g > 2 * r + 4 && g > 2 * b && g < 40;
    }
  return n;
}

TEST(SavedGamesProgram, DisplayAndSoundsOpenAndSavedGamesPreviewsTheCardAndResumesIt) {
  ASSERT_TRUE(fs::exists(fmtest::kProgram)) << fmtest::kProgram << " is missing: build the fairmoor target";
  Installation home;
  const std::string games = home.dir() + "/Games/";
  Write(games + "game0001.dat", mkdata::savedgamebytes(StrokeOnMarven()));
  std::vector<uint8_t> cut = mkdata::savedgamebytes(StrokeOnMarven());
  cut.resize(cut.size() / 2);
  Write(games + "game0002.dat", cut);
  mkdata::SavedGameFacts later = StrokeOnMarven();
  later.hole = 1;
  Write(games + "game0003.dat", mkdata::savedgamebytes(later));

  fmtest::E2eGame game(Headless(home));
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  // The round's Settings, "Display" (the fifth of the practice round's
  // rows): the dialog over the round, and Esc back.
  game.Advance(500);
  Press(game, 455, 580);
  game.Advance(1000);
  Press(game, 465, fmtest::SettingsRowY(4, fmtest::kPracticeSettingsRows));
  ASSERT_TRUE(game.AwaitState("screen=DisplaySettingsDialog", 10000)) << game.Output();
  std::vector<uint16_t> display;
  EXPECT_TRUE(game.AwaitFrame(
      [&](const std::vector<uint16_t>& f) {
        display = f;
        return WhitePixels(f, 280, 190, 600, 380) > 400;
      },
      10000))
      << "the eight rows' lettering";
  game.KeepFrame("display-settings.ppm");
  EXPECT_TRUE(game.Key("Escape"));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.Output();

  // Settings, "Quit game": the main menu.
  ASSERT_TRUE(QuitToMainMenu(game)) << game.Output();

  // "Sounds": the panel over the menu, and its OK back to the menu.
  Press(game, kSoundsTextX + 12, kTextButtonsY + 8);
  ASSERT_TRUE(game.AwaitState("screen=SoundPrefsDialog", 10000)) << game.Output();
  EXPECT_TRUE(game.AwaitFrame([](const std::vector<uint16_t>& f) { return WhitePixels(f, 500, 400, 700, 470) > 80; },
                              10000))
      << "the three rows' lettering";
  EXPECT_TRUE(game.Type("o"));
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
  game.Advance(500);

  // "Saved games": two games listed, the second (the third file) shown on
  // its card: the board, hole 1's 4 and the description.
  Press(game, kSavedGamesTextX + 12, kTextButtonsY + 8);
  ASSERT_TRUE(game.AwaitState("screen=SavedGamePreviewDialog", 10000)) << game.Output();
  std::vector<uint16_t> shown;
  const bool card = game.AwaitFrame(
      [&](const std::vector<uint16_t>& f) {
        shown = f;
        return BoardPixels(f) > 8000 && WhitePixels(f, 131 + 115 - 14, 73 + 197, 131 + 115 + 14, 73 + 197 + 18) >= 5 &&
               WhitePixels(f, 305, 460, 590, 545) > 100;
      },
      15000);
  game.KeepFrame("saved-games.ppm");
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(card) << "board " << BoardPixels(shown) << ", stroke "
                    << WhitePixels(shown, 131 + 115 - 14, 73 + 197, 131 + 115 + 14, 73 + 197 + 18) << ", description "
                    << WhitePixels(shown, 305, 460, 590, 545);
  EXPECT_EQ(WhitePixels(shown, 131 + 181 - 14, 73 + 197, 131 + 181 + 14, 73 + 197 + 18), 0) << "nothing on hole 3";
  EXPECT_GT(WhitePixels(shown, 172, 442, 290, 520), 40) << "the list's two rows";

  // Resume: the saved game's hole is played.
  Press(game, 615 + 42, 440 + 60);
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 60000)) << game.Output();
  EXPECT_NE(game.Output().find("resume: game type 0 on MARVEN, hole 2"), std::string::npos) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// Seven saved games in a list of four rows: the list opens on the last,
// scrolled to the end. The mouse wheel over it scrolls it up and down again
// without choosing another game; Home chooses the first, and the card
// shows that game's stroke on hole 1, which the others lack.
TEST(SavedGamesProgram, TheWheelScrollsTheListAndHomeShowsTheFirstGamesCard) {
  ASSERT_TRUE(fs::exists(fmtest::kProgram)) << fmtest::kProgram << " is missing: build the fairmoor target";
  Installation home;
  Write(home.dir() + "/Games/game0001.dat", mkdata::savedgamebytes(StrokeOnMarven()));
  mkdata::SavedGameFacts fresh = StrokeOnMarven();
  fresh.hole = 0;
  fresh.roster.players[0].scoreCard.assign(720, 0);
  for (int n = 2; n <= 7; ++n)
    Write(home.dir() + "/Games/game000" + std::to_string(n) + ".dat", mkdata::savedgamebytes(fresh));

  fmtest::E2eGame game(Headless(home));
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(FromTheRoundToSavedGames(game)) << game.State() << "\n" << game.Output();
  ASSERT_TRUE(game.AwaitState("@savedgames.6=", 10000)) << game.State();
  game.Advance(1000);
  auto shows = [&](int row) {
    return game.State().find(" @savedgames." + std::to_string(row) + "=") != std::string::npos;
  };
  auto chosen = [&] { return game.Value(game.State(), "savedgames.selected"); };
  EXPECT_EQ(chosen(), "Game #7") << game.State();
  EXPECT_TRUE(shows(3) && !shows(2)) << "opened at the end: " << game.State();

  // The wheel over the list's rows (162..293 across, from 440 down).
  const int x = 200, y = 455;
  ASSERT_TRUE(game.Wheel(x, y, 1));
  game.Advance(300);
  EXPECT_TRUE(shows(0) && shows(3) && !shows(4)) << "a notch up, at the top: " << game.State();
  EXPECT_EQ(chosen(), "Game #7") << "the wheel chooses nothing";
  game.KeepFrame("saved-games-wheel-up.ppm");
  ASSERT_TRUE(game.Wheel(x, y, 1));
  game.Advance(300);
  EXPECT_TRUE(shows(0)) << "a notch more at the top stays there";
  ASSERT_TRUE(game.Wheel(x, y, -1));
  game.Advance(300);
  EXPECT_TRUE(shows(3) && shows(6) && !shows(2)) << "a notch down, at the end: " << game.State();
  EXPECT_EQ(chosen(), "Game #7");

  // Home, the pointer resting on the list: the first game, its card.
  EXPECT_TRUE(game.Key("Home"));
  game.Advance(500);
  EXPECT_EQ(chosen(), "Game #1") << game.State();
  EXPECT_TRUE(shows(0) && !shows(4)) << "scrolled to it: " << game.State();
  EXPECT_TRUE(game.AwaitFrame(
      [](const std::vector<uint16_t>& f) {
        return WhitePixels(f, 131 + 115 - 14, 73 + 197, 131 + 115 + 14, 73 + 197 + 18) >= 5;
      },
      10000))
      << "the first game's 4 on hole 1";
  game.KeepFrame("saved-games-home.ppm");
  EXPECT_TRUE(game.Key("End"));
  game.Advance(500);
  EXPECT_EQ(chosen(), "Game #7") << game.State();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// A saved game whose golfer swings as a figure the installation has
// lost (the tall man's and the woman's gone, the default round's man
// kept): Resume asks for the disc, and given up, says so and stays on the
// saved games; the round is not started.
TEST(SavedGamesProgram, AGameWhoseGolfersArtIsMissingStaysOnTheScreen) {
  ASSERT_TRUE(fs::exists(fmtest::kProgram)) << fmtest::kProgram << " is missing: build the fairmoor target";
  Installation home({"DATA/GOLFER"});
  const fs::path golfers = fs::path(fmtest::DataDir()) / "DATA" / "GOLFER";
  fs::create_directory(fs::path(home.dir()) / "DATA" / "GOLFER");
  int left = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(golfers)) {
    const std::string name = e.path().filename();
    if (e.is_regular_file() && (name.rfind("mt", 0) == 0 || name.rfind("wo", 0) == 0)) {
      ++left;
      continue;
    }
    fs::create_symlink(e.path(), fs::path(home.dir()) / "DATA" / "GOLFER" / name);
  }
  ASSERT_GT(left, 0);
  mkdata::SavedGameFacts lost = StrokeOnMarven();
  lost.roster.players[0].flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  lost.roster.players[0].name = "Ann";
  lost.roster.players[0].golferId = 1;  // a figure other than the man's
  Write(home.dir() + "/Games/game0001.dat", mkdata::savedgamebytes(lost));

  fmtest::E2eGame game(Headless(home));
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(FromTheRoundToSavedGames(game)) << game.State() << "\n" << game.Output();
  game.Advance(1000);

  // Resume; each box answered as it comes: the disc prompt given up (Esc),
  // the others with Enter.
  Press(game, 615 + 42, 440 + 60);
  int boxes = 0;
  std::string s;
  for (int spent = 0; spent < 60000 && boxes < 8; spent += 200) {
    game.Advance(200);
    s = game.State();
    if (s.find(" box=1 ") == std::string::npos) {
      if (boxes > 0 && s.find("screen=SavedGamePreviewDialog") != std::string::npos) break;
      continue;
    }
    EXPECT_TRUE(game.Key(++boxes == 1 ? "Escape" : "Return"));
    game.Advance(500);
  }
  EXPECT_NE(game.Output().find("box: Golfers not installed, cannot continue!"), std::string::npos) << game.Output();
  EXPECT_EQ(game.Output().find("resume:"), std::string::npos) << "the round was started";
  EXPECT_TRUE(game.AwaitState("screen=SavedGamePreviewDialog", 10000)) << s;
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

}  // namespace
