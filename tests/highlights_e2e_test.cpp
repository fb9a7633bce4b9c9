// The highlights and practice screens in a real X server, reached as a
// person reaches them: a shot of the default round kept as a highlight,
// found again from the main menu, replayed to the same rest and deleted;
// and a practice game's tee asking which holes to play.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "front/highlights.h"
#include "front/main_menu.h"
#include "tests/support/e2e_game.h"
#include "tests/support/x_screen.h"
#include "tools/mkdata/marven.h"

namespace {

using fmtest::kFrameH;
using fmtest::kFrameW;

// The round left through the Settings tear-off's "Quit game" (its row's
// lettering shows once the list is up), and the round's question if any.
bool LeaveRound(fmtest::E2eGame& game) {
  game.Advance(500);
  game.Click(455, 580);
  game.Until([&] { return fmtest::WhitePixels(game.Frame(), 430, 542, 510, 558) >= 20; }, 5000, 100);
  game.Advance(300);
  if (!game.Click(465, 550)) return false;
  if (game.AwaitState("screen=MainMenuScreen", 5000)) return true;
  return game.Key("Return") && game.AwaitState("screen=MainMenuScreen", 20000);
}

// Light lettering, white or the list's green of a selected row.
int Light(const std::vector<uint16_t>& s, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; !s.empty() && y < bottom; ++y)
    for (int x = left; x < right; ++x) n += ((s[size_t(y) * kFrameW + x] >> 5) & 63) > 52;
  return n;
}

// The frame, kept where FM_SHOT_DIR names a folder for a person to look at.
std::vector<uint16_t> Shot(fmtest::E2eGame& game, const char* keep) {
  game.KeepFrame(keep);
  return game.Frame();
}

// "rest (x, y, z)" of a "shot:" line.
std::string RestOf(const std::string& line) {
  const size_t at = line.find("rest (");
  if (at == std::string::npos) return "";
  return line.substr(at, line.find(')', at) + 1 - at);
}

}  // namespace

// A drive of the default round kept as "Long drive"; on the main menu Alt+H
// opens the list with that shot and its lines; the tee replays it to the
// rest it had, and back on the list the keys move the selection with the
// panel, and Delete and OK take each shot off the list and out of the folder.
TEST(HighlightsOnScreen, ASavedShotIsListedReplayedToItsRestAndDeleted) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  ASSERT_FALSE(game.AwaitTrace("aim (turn)", 0, 60000).empty()) << game.Output();
  game.Advance(800);

  // The swing on the meter's dial, then the choices after the shot.
  ASSERT_TRUE(game.AwaitState(" swing=1", 10000)) << game.Output();
  ASSERT_TRUE(game.Click(630, 470));
  game.Advance(900);
  ASSERT_TRUE(game.Click(630, 470));
  game.Advance(700);
  ASSERT_TRUE(game.Click(630, 470));
  const std::string played = game.AwaitTrace("shot:", 0, 30000);
  ASSERT_FALSE(played.empty()) << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  game.Advance(500);

  // Saved with its comment: the prompt, then the file's name.
  ASSERT_TRUE(game.KeyDown("Left_Alt"));
  ASSERT_TRUE(game.Key("A"));
  ASSERT_TRUE(game.KeyUp("Left_Alt"));
  ASSERT_TRUE(game.AwaitState("screen=TextPromptDialog", 10000)) << game.Output();
  game.Advance(300);
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(game.Key("Backspace"));
    game.Advance(30);
  }
  for (const char c : std::string("Long drive")) {
    ASSERT_TRUE(c == ' ' ? game.Key("Space", " ") : game.Letter(c));
    game.Advance(60);
  }
  ASSERT_TRUE(game.Key("Return"));
  ASSERT_TRUE(game.AwaitState("screen=MessageDialog", 10000)) << game.Output();
  for (int i = 0; i < 50 && game.Output().find("box: FILE SAVED AS:") == std::string::npos; ++i) game.Advance(100);
  ASSERT_NE(game.Output().find("box: FILE SAVED AS: SHOT0001.DAT"), std::string::npos) << game.Output();
  game.Advance(300);
  ASSERT_TRUE(game.Key("Return"));
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 10000)) << game.Output();
  const std::string file = game.Home() + "/SAVESHOT/SHOT0001.DAT";
  ASSERT_TRUE(std::filesystem::exists(file));

  // Ok ends the shot; the next turn's Quit game leads to the main menu.
  game.Advance(500);
  ASSERT_TRUE(game.Click(600, 580));
  ASSERT_FALSE(game.AwaitTrace("aim (turn)", 1, 60000).empty()) << game.Output();
  ASSERT_TRUE(LeaveRound(game)) << game.Output();
  game.Advance(800);

  // Alt+H: the list with the shot, its title bar and its four lines.
  ASSERT_TRUE(game.KeyDown("Left_Alt"));
  ASSERT_TRUE(game.Key("H"));
  ASSERT_TRUE(game.KeyUp("Left_Alt"));
  ASSERT_TRUE(game.AwaitState("screen=HighlightsScreen", 10000)) << game.Output();
  const std::string shown = game.AwaitTrace("highlight: ", 0, 5000);
  EXPECT_EQ(shown, "highlight: SHOT0001.DAT \"Long drive\" hole 9 club 0") << game.Output();
  std::vector<uint16_t> list;
  for (int i = 0; i < 30 && fmtest::WhitePixels(list, kHighlightsPanelLeft, kHighlightsPanelTop, kHighlightsPanelRight,
                                        kHighlightsPanelBottom) < 400;
       ++i) {
    game.Advance(200);
    list = Shot(game, "highlights-list.ppm");
  }
  EXPECT_GE(Light(list, kHighlightsListX, kHighlightsListY, kHighlightsListX + kHighlightsListWidth,
                        kHighlightsListY + 20),
            40)
      << "the shot's row";
  EXPECT_GE(fmtest::WhitePixels(list, kHighlightsPanelLeft, kHighlightsPanelTop, kHighlightsPanelRight, kHighlightsPanelBottom),
            400)
      << "the shot's lines";
  EXPECT_GE(fmtest::WhitePixels(list, 220, 400, 400, 428), 40) << "the comment's title bar";

  // The tee replays it: the same rest as when it was played.
  ASSERT_TRUE(game.Click(kHighlightsPlayX + 40, kHighlightsPlayY + 60));
  ASSERT_FALSE(game.AwaitTrace("highlight replay: SHOT0001.DAT", 0, 10000).empty()) << game.Output();
  const std::string replayed = game.AwaitTrace("shot:", 1, 60000);
  ASSERT_FALSE(replayed.empty()) << game.Output();
  EXPECT_EQ(RestOf(replayed), RestOf(played)) << played << "\n" << replayed;
  std::printf("played:   %s\nreplayed: %s\n", played.c_str(), replayed.c_str());
  EXPECT_FALSE(RestOf(played).empty());
  ASSERT_FALSE(game.AwaitTrace("after shot:", 1, 90000).empty()) << game.Output();
  game.Advance(800);
  ASSERT_TRUE(game.Click(600, 580));
  ASSERT_TRUE(game.AwaitState("screen=HighlightsScreen", 30000)) << "the replay's Ok leads back\n" << game.Output();
  ASSERT_FALSE(game.AwaitTrace("highlight: ", 1, 5000).empty()) << "the list read again\n" << game.Output();

  // The round kept its best shot too ("SHOTBEST.DAT"), listed after the
  // kept one. Tab gives the list the keys and Down moves to it: the panel
  // follows the selection, which Delete is about to take.
  const std::string best = game.Home() + "/SAVESHOT/SHOTBEST.DAT";
  ASSERT_TRUE(std::filesystem::exists(best));
  game.Advance(500);
  ASSERT_TRUE(game.Key("Tab"));
  game.Advance(200);
  ASSERT_TRUE(game.Key("Down"));
  const std::string moved = game.AwaitTrace("highlight: ", 2, 5000);
  EXPECT_EQ(moved.rfind("highlight: SHOTBEST.DAT ", 0), 0u) << moved << "\n" << game.Output();
  game.Advance(300);
  Shot(game, "highlights-moved.ppm");

  // Delete asks; OK takes the shot shown off the list and out of the
  // folder; the other deleted the same way, the list is empty.
  for (const std::string& gone : {best, file}) {
    SCOPED_TRACE(gone);
    if (!std::filesystem::exists(gone)) continue;
    game.Advance(800);
    ASSERT_TRUE(game.Click(kHighlightsDeleteX + 52, kHighlightsDeleteY + 20));
    ASSERT_TRUE(game.AwaitState("screen=ConfirmDialog", 10000)) << game.Output();
    game.Advance(500);
    ASSERT_TRUE(game.Click(fmtest::kConfirmOkX, fmtest::kConfirmOkY));
    ASSERT_TRUE(game.AwaitState("screen=HighlightsScreen", 10000)) << game.Output();
    for (int i = 0; i < 50 && std::filesystem::exists(gone); ++i) game.Advance(100);
    EXPECT_FALSE(std::filesystem::exists(gone));
  }
  EXPECT_TRUE(std::filesystem::is_empty(game.Home() + "/SAVESHOT"));
  game.Advance(800);
  const std::vector<uint16_t> empty = Shot(game, "highlights-empty.ppm");
  EXPECT_LT(Light(empty, kHighlightsListX, kHighlightsListY, kHighlightsListX + kHighlightsListWidth,
                        kHighlightsListY + 40),
            10)
      << "no row";
  EXPECT_LT(fmtest::WhitePixels(empty, kHighlightsPanelLeft, kHighlightsPanelTop, kHighlightsPanelRight,
                        kHighlightsPanelBottom),
            40)
      << "no lines";

  // Main menu gives the round's game back.
  ASSERT_TRUE(game.Key("Escape"));
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// Modes -> Practice -> Main menu -> tee: the practice screen with the
// course's holes; hole 1 is on, hole 2 is turned on, and Practice plays two
// holes from the first.
TEST(HighlightsOnScreen, APracticeGamesTeeAsksForTheHolesAndPlaysTheFirstChosen) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  ASSERT_TRUE(LeaveRound(game)) << game.Output();
  game.Advance(800);

  ASSERT_TRUE(game.Click(kModesButtonX + 90, kModesButtonY + 32));
  ASSERT_TRUE(game.AwaitState("screen=ModesScreen", 10000)) << game.Output();
  game.Advance(500);
  ASSERT_TRUE(game.Click(560, 204 + 8));  // the list's first row: practice
  game.Advance(500);
  ASSERT_TRUE(game.Click(656 + 30, 565 + 8));
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
  game.Advance(800);

  ASSERT_TRUE(game.Click(kTeeButtonX + 40, kTeeButtonY + 60));
  ASSERT_TRUE(game.AwaitState("screen=PracticeScreen", 10000)) << game.Output();
  EXPECT_TRUE(fmtest::TraceLines(game.Output(), "tee off:").size() == 1) << "no round yet\n" << game.Output();
  game.Advance(800);
  const auto holes = mkdata::marvendescriptor().mapPos;
  const std::vector<uint16_t> before = Shot(game, "practice.ppm");
  ASSERT_TRUE(game.Click(holes[1][0], holes[1][1]));
  game.Advance(800);
  const std::vector<uint16_t> after = Shot(game, "practice-two-holes.ppm");
  // Hole 2's flag turned red.
  const auto red = [&](const std::vector<uint16_t>& s) {
    int n = 0;
    for (int y = holes[1][1] - 20; !s.empty() && y < holes[1][1] + 20; ++y)
      for (int x = holes[1][0] - 20; x < holes[1][0] + 20; ++x) {
        const uint16_t p = s[size_t(y) * kFrameW + x];
        n += (p >> 11) > 24 && ((p >> 5) & 63) < 16 && (p & 31) < 8;
      }
    return n;
  };
  EXPECT_GT(red(after), red(before) + 20) << "hole 2 on";
  ASSERT_TRUE(game.Click(656 + 30, 565 + 8));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 30000)) << game.Output();
  EXPECT_NE(game.Output().find("practice: 2 holes from hole 1"), std::string::npos) << game.Output();
  const std::vector<std::string> tees = fmtest::TraceLines(game.Output(), "tee off:");
  ASSERT_EQ(tees.size(), 2u) << game.Output();
  EXPECT_EQ(tees[1], "tee off: game type 1 on MARVEN, hole 1");
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}
