// whole-build suite: TextFit
// Lettering a person reads in the built program, on a private X server:
// each label and its value stand apart, every text stays on its panel and
// the screen, and the figures and questions say what they should.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front/main_menu.h"
#include "tests/support/e2e_game.h"
#include "tests/support/game_instances.h"
#include "tests/support/net_game_script.h"
#include "tests/support/x_screen.h"

namespace {

using fmtest::kFrameW;

// Lit columns of a row of text: x of each column in [left, right) with a
// light pixel between top and bottom.
std::vector<int> LitColumns(const std::vector<uint16_t>& f, int left, int top, int right, int bottom) {
  std::vector<int> lit;
  for (int x = left; x < right; ++x)
    for (int y = top; y < bottom; ++y) {
      const uint16_t p = f[size_t(y) * kFrameW + x];
      if ((p >> 11) > 26 && ((p >> 5) & 63) > 52 && (p & 31) > 26) {
        lit.push_back(x);
        break;
      }
    }
  return lit;
}

// The words of a line: runs of lit columns split where at least minGap
// columns are dark (wider than a space inside a label or a choice).
int Words(const std::vector<int>& lit, int minGap) {
  int words = lit.empty() ? 0 : 1;
  for (size_t i = 1; i < lit.size(); ++i) words += lit[i] - lit[i - 1] - 1 >= minGap;
  return words;
}

}  // namespace

// The golfer editor at every level: each row's label and its choice are two
// words apart, never run into one another.
TEST(TextFit, TheGolferEditorsLabelsAndChoicesStandApart) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(fmtest::OpenNewGolferEditor(game)) << game.State() << "\n" << game.Output();
  // Each row: the left column's label and choice, the right column's.
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    game.Move(700, 300);  // the pointer off the rows
    game.Advance(300);
    const std::vector<uint16_t> f = game.Frame();
    ASSERT_FALSE(f.empty());
    game.KeepFrame("editor-level-" + std::to_string(level) + ".ppm");
    for (int row = 0; row < 7; ++row) {
      const int y = 248 + 26 * row;
      EXPECT_EQ(Words(LitColumns(f, 44, y + 2, 470, y + 16), 12), 4) << "row " << row;
    }
    game.Click(190, 248 + 6);  // Level: the next one
    game.Advance(500);
  }
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// The main menu's panel of the prepared game: a stroke round's title, the
// course and the golfer are whole on the panel and clear of the tee's
// picture beside them.
TEST(TextFit, TheGamesTitleStaysOnItsPanel) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(fmtest::LeaveStartUpRound(game)) << game.Output();
  game.Click(kModesButtonX + 90, kModesButtonY + 32);
  ASSERT_TRUE(game.AwaitState("screen=ModesScreen", 10000)) << game.Output();
  game.Advance(500);
  game.Click(560, 204 + 36 + 8);  // Stroke play
  game.Advance(500);
  game.Click(530 + 63, 480 + 22);  // All 18
  game.Advance(500);
  game.Click(656 + 30, 565 + 8);
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
  game.Move(300, 100);
  game.Advance(800);
  const std::vector<uint16_t> f = game.Frame();
  ASSERT_FALSE(f.empty());
  game.KeepFrame("menu-stroke.ppm");
  // The tee's picture at (655, 210)-(739, 330): no lettering runs up to it
  // or under it, and the lines are on the panel below and beside it.
  EXPECT_EQ(fmtest::WhitePixels(f, 630, 270, 655, 330), 0) << "a line cut by the tee";
  EXPECT_GE(fmtest::WhitePixels(f, 480, 270, 750, 440), 400) << "the game, the course and the golfer";
  // Every line ends on the panel, descenders and all: nothing is lit on
  // its last rows or past its right edge.
  EXPECT_EQ(fmtest::WhitePixels(f, 470, 436, 750, 440), 0);
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

namespace {

// A tooltip's box in a part of the frame: the outermost rows and columns
// of its black outline. False when there is none.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};
bool FindTooltip(const std::vector<uint16_t>& f, int left, int top, int right, int bottom, Box* box) {
  std::vector<int> rows, cols;
  for (int y = top; y < bottom; ++y) {
    int black = 0;
    for (int x = left; x < right; ++x) black += f[size_t(y) * kFrameW + x] == 0x0000;
    if (black >= 40) rows.push_back(y);
  }
  if (rows.size() < 2) return false;
  for (int x = left; x < right; ++x) {
    int black = 0;
    for (int y = rows.front(); y <= rows.back(); ++y) black += f[size_t(y) * kFrameW + x] == 0x0000;
    if (black == rows.back() - rows.front() + 1) cols.push_back(x);
  }
  if (cols.size() < 2) return false;
  *box = Box{cols.front(), rows.front(), cols.back(), rows.back()};
  return true;
}

// Ink of the letters on the box's inside row or column next to an edge.
int InkBeside(const std::vector<uint16_t>& f, const Box& b, bool bottomEdge) {
  int ink = 0;
  if (bottomEdge)
    for (int x = b.left + 1; x < b.right; ++x) ink += f[size_t(b.bottom - 1) * kFrameW + x] != 0xFFFF;
  else
    for (int y = b.top + 1; y < b.bottom; ++y) ink += f[size_t(y) * kFrameW + b.right - 1] != 0xFFFF;
  return ink;
}

}  // namespace

// Tooltips of the main menu, one over a button and one at the screen's
// right edge: the whole text, descenders and last letter, inside the box.
TEST(TextFit, TooltipsHoldTheirWholeText) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(fmtest::LeaveStartUpRound(game)) << game.Output();
  struct Case {
    const char* what;
    int x, y;                       // the pointer's rest
    int left, top, right, bottom;   // where the box comes
  } cases[] = {
      {"MODES (play, Practice)", kModesButtonX + 90, kModesButtonY + 32, 100, 100, 700, kModesButtonY},
      {"Sounds, at the right edge", kSoundsTextX + 20, kTextButtonsY + 8, 500, 520, 800, kTextButtonsY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.Move(300, 20);
    game.Advance(500);
    game.Move(c.x, c.y);
    Box box;
    std::vector<uint16_t> f;
    ASSERT_TRUE(game.AwaitFrame(
        [&](const std::vector<uint16_t>& frame) {
          f = frame;
          return FindTooltip(frame, c.left, c.top, c.right, c.bottom, &box);
        },
        5000));
    game.KeepFrame(std::string("tooltip-") + (c.x > 600 ? "right" : "modes") + ".ppm");
    EXPECT_GE(box.bottom - box.top, 10);
    EXPECT_EQ(InkBeside(f, box, true), 0) << "letters cut by the bottom line";
    EXPECT_EQ(InkBeside(f, box, false), 0) << "letters cut by the right line";
    EXPECT_LT(box.right, kFrameW) << "the box's right line on the screen";
  }
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// The Sounds panel over the main menu is whole on the screen: nothing of it
// reaches the screen's right edge, and its three rows and OK are on it.
TEST(TextFit, TheSoundsPanelIsWholeOnTheScreen) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(fmtest::LeaveStartUpRound(game)) << game.Output();
  game.Move(300, 20);
  game.Advance(500);
  const std::vector<uint16_t> before = game.Frame();
  game.Click(kSoundsTextX + 20, kTextButtonsY + 8);
  ASSERT_TRUE(game.AwaitState("screen=SoundPrefsDialog", 10000)) << game.Output();
  game.Move(300, 20);
  game.Advance(1000);
  const std::vector<uint16_t> f = game.Frame();
  ASSERT_EQ(f.size(), before.size());
  game.KeepFrame("sounds-panel.ppm");
  // What the panel changed, above the menu's row of texts.
  int left = kFrameW, right = -1;
  for (int y = 300; y < 555; ++y)
    for (int x = 0; x < kFrameW; ++x)
      if (f[size_t(y) * kFrameW + x] != before[size_t(y) * kFrameW + x]) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, 0) << "no panel";
  EXPECT_LT(right, kFrameW - 8) << "the panel runs off the screen";
  EXPECT_GE(fmtest::WhitePixels(f, left, 380, right, 480), 150) << "the three rows";
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

namespace {

// A pixel of a panel's darkened glass, not of the bright scene around it.
bool Dark(uint16_t p) { return (p >> 11) < 15 && ((p >> 5) & 63) < 30 && (p & 31) < 15; }

}  // namespace

// The credits after the exit question: every page's lettering stands on
// the panel of their picture, none of it on the sky or the grass beside.
TEST(TextFit, TheCreditsStayOnTheirPanel) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(fmtest::AnswerTheExitQuestionWithEnter(game)) << game.State() << "\n" << game.Output();
  // The first page, and the one after it (8 s a page).
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    game.Advance(page == 0 ? 1500 : 8000);
    const std::vector<uint16_t> f = game.Frame();
    ASSERT_FALSE(f.empty());
    game.KeepFrame("credits-" + std::to_string(page + 1) + ".ppm");
    // The lettering's extent (white names, pale yellow headings).
    int left = kFrameW, right = -1;
    for (int y = 135; y < 560; ++y)
      for (int x = 0; x < kFrameW; ++x)
        if (const uint16_t p = f[size_t(y) * kFrameW + x]; p == 0xFFFF || p == 0xFFEA) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GE(right, 0) << "no credits";
    // Beside it, down the page, the panel's glass.
    int dark = 0, rows = 0;
    for (int y = 140; y < 550; y += 2, rows += 2)
      dark += Dark(f[size_t(y) * kFrameW + std::max(0, left - 6)]) + Dark(f[size_t(y) * kFrameW + std::min(kFrameW - 1, right + 6)]);
    EXPECT_GE(dark, rows * 9 / 10) << "lettering from x " << left << " to " << right << " off the panel";
  }
  game.Kill();
}

// The LAN lobby's lists and its help in a face a person reads: the own
// name in the Players list at least 9 pixels high, the help's first line
// with its descenders at least 11.
TEST(TextFit, TheLanLobbyIsLetteredInAReadableFace) {
  fmtest::Instances lan(1);
  ASSERT_TRUE(lan.ConnectAll()) << lan.Outputs();
  ASSERT_TRUE(fmtest::netplay::ToMainMenu(lan[0])) << lan.Outputs();
  ASSERT_TRUE(fmtest::netplay::ToNetConnection(lan[0], "Alice")) << lan.Outputs();
  ASSERT_TRUE(lan[0].Press("lan"));
  ASSERT_TRUE(lan[0].AwaitState("screen=HelpTextDialog", 30000)) << lan[0].State();
  lan.Advance(700);
  // The first line's height in a part of the frame: the first run of rows
  // with light letters in them.
  const auto height = [](const std::vector<uint16_t>& f, int left, int top, int right, int bottom) {
    int run = 0;
    for (int y = top; y < bottom; ++y) {
      bool lit = false;
      for (int x = left; x < right && !lit; ++x) {
        const uint16_t p = f[size_t(y) * kFrameW + x];
        lit = (p >> 11) >= 20 && ((p >> 5) & 63) >= 40 && (p & 31) >= 20;
      }
      if (lit) ++run;
      else if (run) break;
    }
    return run;
  };
  std::vector<uint16_t> f = lan[0].Frame();
  ASSERT_FALSE(f.empty());
  lan[0].KeepFrame("lan-help.ppm");
  // The help's first line, "To create a new game:", below its title.
  EXPECT_GE(height(f, 110, 95, 400, 160), 11) << "the help's first line";
  lan[0].Press("ok");
  ASSERT_TRUE(lan[0].AwaitState("screen=NetLobbyScreen", 20000)) << lan.Outputs();
  lan[0].Move(400, 40);
  lan.Advance(800);
  f = lan[0].Frame();
  lan[0].KeepFrame("lan-lobby.ppm");
  // The Players list from (20, 175): its first row, "Alice".
  EXPECT_GE(height(f, 18, 174, 180, 192), 9) << "the Players list's first row";
}

namespace {

// The share of a box's pixels that two frames have alike.
float Alike(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int left, int top, int right, int bottom) {
  int same = 0, all = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x, ++all) same += a[size_t(y) * kFrameW + x] == b[size_t(y) * kFrameW + x];
  return all ? float(same) / float(all) : 0.0f;
}

// The help box's panel, 600 x 500 in the middle of the screen.
constexpr int kHelpLeft = 100, kHelpTop = 50, kHelpRight = 700, kHelpBottom = 550;

// The help's frame once it has settled, the pointer above the box.
std::vector<uint16_t> HelpFrame(fmtest::Instances& lan, const std::string& name) {
  lan[0].Move(400, 30);
  lan.Advance(700);
  lan[0].KeepFrame(name);
  return lan[0].Frame();
}

}  // namespace

// The LAN lobby's help asked for by its Help button after both players have
// chatted and the other has made a game: the box is the first visit's,
// pixel for pixel, its lines drawn once on a panel of its own through which
// nothing of the lobby shows.
TEST(TextFit, TheLanLobbysHelpAfterChatAndANewGameIsTheFirstVisitsHelp) {
  fmtest::Instances lan(2, {}, "/NODEMO", {}, {true, false});
  ASSERT_TRUE(lan.ConnectAll()) << lan.Outputs();
  const char* const names[] = {"Alice", "Boris"};
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(fmtest::netplay::ToMainMenu(lan[i])) << lan.Outputs();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(fmtest::netplay::ToNetConnection(lan[i], names[i])) << lan.Outputs();
  std::vector<uint16_t> first;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(lan[i].Press("lan"));
    ASSERT_TRUE(lan[i].AwaitState("screen=HelpTextDialog", 30000)) << lan[i].State();
    if (i == 0) first = HelpFrame(lan, "lan-help-first.ppm");
    lan[i].Press("ok");
    ASSERT_TRUE(lan[i].AwaitState("screen=NetLobbyScreen", 20000)) << lan.Outputs();
  }
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(fmtest::netplay::ListsPlayer(lan[0], names[1], 60000)) << lan.Outputs();
  for (int i = 0; i < 2; ++i) {
    lan[i].Type(std::string("hello from ") + names[i]);
    lan[i].Key("Return");
    lan.Advance(500);
  }
  ASSERT_TRUE(fmtest::netplay::CreateFromLobby(lan[1], 3, 2, "Friday")) << lan.Outputs();
  ASSERT_TRUE(lan[0].AwaitThat(
      [](const std::string& s) { return fmtest::netplay::RowIndex(s, "games", "Friday <Pro-Stroke all 18>") >= 0; },
      30000))
      << lan[0].State();
  lan[0].KeepFrame("lan-lobby-busy.ppm");

  lan[0].Click(240, 573);  // Help
  ASSERT_TRUE(lan[0].AwaitState("screen=HelpTextDialog", 30000)) << lan[0].State();
  const std::vector<uint16_t> again = HelpFrame(lan, "lan-help-again.ppm");
  ASSERT_FALSE(again.empty());
  EXPECT_GE(Alike(again, first, kHelpLeft, kHelpTop, kHelpRight, kHelpBottom), 0.999f);
  // Between the last line and OK the panel is one colour.
  int off = 0;
  const uint16_t panel = again[size_t(300) * kFrameW + 400];
  for (int y = 260; y < 470; ++y)
    for (int x = 120; x < 680; ++x) off += again[size_t(y) * kFrameW + x] != panel;
  EXPECT_EQ(off, 0) << "the lobby through the help's panel";
  lan[0].Press("ok");
  EXPECT_TRUE(lan[0].AwaitState("screen=NetLobbyScreen", 20000)) << lan.Outputs();
}
