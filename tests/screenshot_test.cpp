// The built program in a real X server, looked at and driven as a person
// would, on its test clock: the frames it shows, keys and the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/e2e_game.h"
#include "tests/support/played_round.h"
#include "tests/support/x_screen.h"
#include "front/main_menu.h"
#include "round/player/clubs.h"
#include "roundui/overhead_map.h"
#include "roundui/power_meter.h"
#include "tools/mkdata/title_art.h"

namespace {

using fmtest::kFrameH;
using fmtest::kFrameW;

using fmtest::AwaitButton;
using fmtest::FaceAndLabel;
using fmtest::Screenshot;

}  // namespace

// The X server's own screen (not only the frames the program presents):
// the title, then the legal notice, then the round.
TEST(Screenshots, TheTitleShowsOnARealScreenThenTheRound) {
  const std::vector<uint16_t> title = mkdata::titlepicture(), legal = mkdata::legalpicture();
  ASSERT_FALSE(title.empty());
  fmtest::E2eOptions options;
  options.args = "";
  fmtest::E2eGame game(options);
  ASSERT_TRUE(game.Start()) << game.Why();
  // The title, its stamp white in the plain corner.
  const auto screen = [&] { return Screenshot(game.Display()); };
  ASSERT_TRUE(game.Until(
      [&] {
        const std::vector<uint16_t> s = screen();
        return !s.empty() && fmtest::Likeness(s, title, 0, mkdata::kStampCornerTop) > 0.95 &&
               fmtest::StampPixels(s, mkdata::kStampCornerLeft, mkdata::kStampCornerTop) > 40;
      },
      10000, 100))
      << game.Output();
  // The legal notice, then the default round: neither picture any more.
  bool legalSeen = false;
  ASSERT_TRUE(game.Until(
      [&] {
        const std::vector<uint16_t> s = screen();
        if (s.empty()) return false;
        if (fmtest::Likeness(s, legal) > 0.95) legalSeen = true;
        return legalSeen && fmtest::Likeness(s, legal) < 0.5 && fmtest::Likeness(s, title) < 0.5;
      },
      15000, 100))
      << game.Output();
  // The round is up; a closed window ends it.
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// The default round on a real screen: the ninth tee of the default course
// drawn under the in-round toolbar and the swing meter, and one swing taken
// with the pointer on the meter as a person takes it: a click starts the
// backswing, the next sets the power, the third the accuracy. The shot
// plays, and the toolbar's Ok gives the next turn.
TEST(Screenshots, TheNinthTeeShowsAndTakesASwingByThePointer) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();

  // The view is drawn: sky above the horizon, grass below, the blue bar of
  // the toolbar at the foot with its light labels.
  std::vector<uint16_t> tee;
  int sky = 0, grass = 0;
  for (int i = 0; i < 50 && (sky < 2000 || grass < 2000); ++i) {
    tee = game.Frame();
    sky = grass = 0;
    for (int y = 10; !tee.empty() && y < 500; y += 2)
      for (int xx = 200; xx < 540; xx += 2) {
        const uint16_t p = tee[size_t(y) * kFrameW + xx];
        const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        if (y < 150 && b > r + 6) ++sky;
        if (y > 300 && g > 2 * r && g > 2 * b && g > 16) ++grass;
      }
    if (sky < 2000 || grass < 2000) game.Advance(100);
  }
  EXPECT_GE(sky, 2000) << "the sky over the hole";
  EXPECT_GE(grass, 2000) << "the tee and the fairway";
  // The golfer stands at address beside the ball, left of the screen's
  // middle: his shirt and trousers are no grass.
  int figure = 0;
  for (int y = 330; !tee.empty() && y < 500; y += 2)
    for (int xx = 280; xx < 390; xx += 2) {
      const uint16_t p = tee[size_t(y) * kFrameW + xx];
      const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
      if (!(g > 2 * r && g > 2 * b)) ++figure;
    }
  EXPECT_GE(figure, 300) << "the golfer at address";
  const FaceAndLabel bar = AwaitButton(game, 0, 568, 400, 592, 3000, 40);
  EXPECT_GE(bar.face, 3000) << "the toolbar's bar";
  EXPECT_GE(bar.label, 40) << "the golfer's name on it";

  // The wind indicator at the right: a yellow arrow on its plate and the
  // speed in white under it.
  int arrow = 0, speed = 0;
  for (int i = 0; i < 30 && (arrow < 40 || speed < 15); ++i) {
    const std::vector<uint16_t> s = game.Frame();
    arrow = speed = 0;
    for (int y = 425; !s.empty() && y < 489; ++y)
      for (int xx = 704; xx < 800; ++xx) {
        const uint16_t p = s[size_t(y) * kFrameW + xx];
        const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        if (y < 472 && r > 27 && g > 48 && b < 20) ++arrow;
        if (y >= 472 && r > 28 && g > 58 && b > 28) ++speed;
      }
    if (arrow < 40 || speed < 15) game.Advance(100);
  }
  EXPECT_GE(arrow, 40) << "the wind's arrow";
  EXPECT_GE(speed, 15) << "its \"10 mph\"";

  // The Shot menu: Alt+S opens its list of shot types over the view above
  // the label, eight rows of 16 pixels from y 430 to 558; a click on its
  // third row, "Draw", picks it and closes the list. The turn takes keys
  // once it has started.
  ASSERT_TRUE(game.AwaitState(" swing=1", 10000)) << game.Output();
  const std::vector<uint16_t> unlisted = game.Frame();
  ASSERT_FALSE(unlisted.empty());
  const auto listShade = [&](const std::vector<uint16_t>& s) {
    int darker = 0;
    for (int y = 432; !s.empty() && y < 556; y += 2)
      for (int xx = 560; xx < 566; ++xx) {
        const uint16_t p = s[size_t(y) * kFrameW + xx], q = unlisted[size_t(y) * kFrameW + xx];
        if ((p >> 5 & 63) * 4 < (q >> 5 & 63) * 3) ++darker;
      }
    return darker;
  };
  ASSERT_TRUE(game.KeyDown("Left_Alt"));
  ASSERT_TRUE(game.Key("S"));
  ASSERT_TRUE(game.KeyUp("Left_Alt"));
  int shaded = 0;
  for (int i = 0; i < 30 && shaded < 250; ++i) {
    shaded = listShade(game.Frame());
    if (shaded < 250) game.Advance(100);
  }
  EXPECT_GE(shaded, 250) << "the Shot list's dark panel\n" << game.Output();
  ASSERT_TRUE(game.Move(520, 470));
  game.Advance(300);
  ASSERT_TRUE(game.Down(520, 470));
  game.Advance(200);
  ASSERT_TRUE(game.Up(520, 470));
  for (int i = 0; i < 30 && shaded >= 50; ++i) {
    game.Advance(100);
    shaded = listShade(game.Frame());
  }
  EXPECT_LT(shaded, 50) << "the list closes on the pick";

  // The swing on the meter's dial, its three clicks as a person's hand
  // gives them.
  ASSERT_TRUE(game.AwaitState(" swing=1", 10000)) << game.Output();
  ASSERT_TRUE(game.Click(630, 470));
  game.Advance(900);
  ASSERT_TRUE(game.Click(630, 470));
  game.Advance(700);
  ASSERT_TRUE(game.Click(630, 470));
  // The shot takes the screen, then hands it back with the Ok offered.
  ASSERT_TRUE(game.AwaitState("screen=none", 20000)) << "the shot plays\n" << game.Output();
  // A drive carries far: a shot camera follows it in its framed window in
  // the upper right, outlined in black.
  int outline = 0;
  for (int i = 0; i < 40 && outline < 150; ++i) {
    const std::vector<uint16_t> s = game.Frame();
    outline = 0;
    for (int xx = 570; !s.empty() && xx < 780; ++xx) outline += s[size_t(19) * kFrameW + xx] == 0;
    if (outline < 150) game.Advance(100);
  }
  EXPECT_GE(outline, 150) << "the shot camera's window";
  // Well into the flight the golfer holds his finish over the tee.
  game.Advance(2500);
  int finish = 0;
  const std::vector<uint16_t> flight = game.Frame();
  for (int y = 330; !flight.empty() && y < 500; y += 2)
    for (int xx = 280; xx < 390; xx += 2) {
      const uint16_t p = flight[size_t(y) * kFrameW + xx];
      const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
      if (!(g > 2 * r && g > 2 * b)) ++finish;
    }
  EXPECT_GE(finish, 300) << "the golfer at his finish while the ball flies";
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  game.Advance(500);
  ASSERT_TRUE(game.Click(600, 580));
  // The next turn is from where the ball lies: another picture than the tee.
  bool moved = false;
  for (int i = 0; i < 100 && !moved; ++i) {
    const std::vector<uint16_t> s = game.Frame();
    moved = !s.empty() && fmtest::Likeness(s, tee) < 0.8;
    if (!moved) game.Advance(100);
  }
  EXPECT_TRUE(moved) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// The game's own box on a real screen, over the menu at start-up: its OK
// picture with its label, answered by Enter and by a click on it.
TEST(Screenshots, TheStartUpsBoxShowsItsOkAndTakesEnterOrAClick) {
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "click" : "Enter");
    fmtest::Installation home;
    {
      std::ofstream f(home.dir() + "/LastGame.dat", std::ios::binary);
      const char word[] = {23, 0, 0, 0, 1, 2, 3, 4};
      f.write(word, sizeof word);
    }
    fmtest::E2eOptions options;
    options.args = "";
    options.home = home.dir();
    fmtest::E2eGame game(options);
    ASSERT_TRUE(game.Start()) << game.Why();
    ASSERT_TRUE(game.AwaitState("screen=MessageDialog")) << game.Output();
    // The one button's middle: 200 and 260 pixels into the box at (200, 150).
    const FaceAndLabel ok = AwaitButton(game, 360, 396, 440, 424, 800, 20);
    EXPECT_GE(ok.face, 800) << "the OK picture";
    EXPECT_GE(ok.label, 20) << "its label";
    if (click) {
      ASSERT_TRUE(game.Click(400, 410));
    } else {
      ASSERT_TRUE(game.Key("Return"));
    }
    // Answered, the default round takes the screen.
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
    EXPECT_TRUE(game.Close());
    EXPECT_EQ(game.Wait(), 0) << game.Output();
  }
}

namespace {

using fmtest::WhitePixels;

// The round left through the Settings tear-off's "End game", its first row,
// for the main menu; a round other than practice asks whether to save
// first, and is answered NO.
void LeaveRoundForMenu(fmtest::E2eGame& game, bool practice = true) {
  game.Advance(500);
  fmtest::ClickSettingsRow(game, 0, practice ? fmtest::kPracticeSettingsRows : fmtest::kSettingsRows);
  if (!game.AwaitState("screen=MainMenuScreen", 5000)) {
    ASSERT_TRUE(game.Letter('n'));  // the round's own question
    ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
  }
}

// The lettering of the main menu's panel of today's game, beside and below
// the tee's picture at (655, 210)-(739, 330).
int TodaysGameText(const std::vector<uint16_t>& f) {
  return WhitePixels(f, 470, 270, 650, 330) + WhitePixels(f, 470, 330, 750, 440);
}

}  // namespace

// The default round left by the toolbar's quit opens the main menu; its
// modes and courses screens prepare a stroke round of all 18 holes, the tee
// starts it on the first hole, and the menu's Esc and OK quit.
TEST(Screenshots, AfterTheDefaultRoundTheMainMenuPreparesAndStartsTheNextGame) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  const auto click = [&](int cx, int cy) { ASSERT_TRUE(game.Click(cx, cy)); };
  const auto leaveRound = [&] { LeaveRoundForMenu(game); };
  leaveRound();

  // The menu: its lettered buttons on the glass and the game's panel.
  const FaceAndLabel modes = AwaitButton(game, kModesButtonX, kModesButtonY, kModesButtonX + 180,
                                         kModesButtonY + 64, 3000, 150);
  EXPECT_GE(modes.face, 3000) << "the MODES button";
  EXPECT_GE(modes.label, 150) << "its lettering";
  std::vector<uint16_t> practice = game.Frame();
  EXPECT_GE(TodaysGameText(practice), 150) << "Practice, the course and the golfer";
  game.KeepFrame("main-menu-practice.ppm");

  // Modes -> Stroke play -> All 18 -> Main menu.
  click(kModesButtonX + 90, kModesButtonY + 32);
  ASSERT_TRUE(game.AwaitState("screen=ModesScreen", 10000)) << game.Output();
  game.Advance(500);
  click(560, 204 + 36 + 8);
  game.Advance(500);
  game.KeepFrame("modes-stroke.ppm");
  click(530 + 63, 480 + 22);
  game.Advance(500);
  click(656 + 30, 565 + 8);
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
  game.Advance(800);
  const std::vector<uint16_t> stroke = game.Frame();
  // "Stroke Play -- All 18" is a longer line than "Practice".
  EXPECT_GT(TodaysGameText(stroke), TodaysGameText(practice) + 40);
  game.KeepFrame("main-menu-stroke.ppm");

  // Courses -> Marven Bay -> Main menu.
  click(kCourseButtonX + 90, kCourseButtonY + 32);
  ASSERT_TRUE(game.AwaitState("screen=CoursesScreen", 10000)) << game.Output();
  game.Advance(800);
  game.KeepFrame("courses.ppm");
  click(534 + 30, 185 + 8);
  game.Advance(500);
  click(656 + 30, 565 + 8);
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();

  // The tee starts the prepared game on its first hole.
  game.Advance(500);
  click(kTeeButtonX + 40, kTeeButtonY + 60);
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 30000)) << game.Output();
  EXPECT_NE(game.Output().find("tee off: game type 0 on MARVEN, hole 1"), std::string::npos) << game.Output();

  // Back on the menu, Esc asks and OK quits.
  LeaveRoundForMenu(game, false);
  game.Advance(500);
  ASSERT_TRUE(game.Key("Escape"));
  ASSERT_TRUE(game.AwaitState("screen=ConfirmDialog", 10000)) << game.Output();
  game.Advance(500);
  click(fmtest::kConfirmOkX, fmtest::kConfirmOkY);
  ASSERT_TRUE(game.AwaitState("credits=1", 10000)) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}


// Golfers as a person uses them: a new golfer "Tester" made with a figure
// of its own and saved, then put on the roster with a professional; the
// main menu's panel lists both. After the program quits and starts again
// the golfers screen lists Tester, and its profile shows its statistics.
TEST(Screenshots, ANewGolferIsMadeChosenAndKeptForTheNextRun) {
  fmtest::Installation home;
  fmtest::E2eOptions options;
  options.home = home.dir();
  {
    fmtest::E2eGame game(options);
    ASSERT_TRUE(game.Start()) << game.Why();
    const auto click = [&](int cx, int cy) { ASSERT_TRUE(game.Click(cx, cy)); };
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
    LeaveRoundForMenu(game);
    game.Advance(800);
    const std::vector<uint16_t> before = game.Frame();

    click(kGolfersButtonX + 90, kGolfersButtonY + 32);
    ASSERT_TRUE(game.AwaitState("screen=GolfersScreen", 10000)) << game.Output();
    game.Advance(800);
    game.KeepFrame("golfers.ppm");
    click(25 + 46, 485 + 20);  // New
    ASSERT_TRUE(game.AwaitState("screen=GolferEditorScreen", 10000)) << game.Output();
    game.Advance(800);
    ASSERT_TRUE(game.Type("Tester"));
    game.Advance(300);
    click(530, 213 + 8);  // the third figure
    game.Advance(500);
    game.KeepFrame("golfer-editor.ppm");
    click(656 + 40, 565 + 8);  // Save changes
    ASSERT_TRUE(game.AwaitState("screen=GolfersScreen", 10000)) << game.Output();
    EXPECT_TRUE(std::filesystem::exists(home.dir() + "/Players/^tester.amt")) << game.Output();
    game.Advance(800);
    // Tester is first in Players and selected: Add; then the first of the
    // Opponents: Add.
    click(215 + 46, 240 + 20);
    game.Advance(500);
    click(60, 350 + 10);
    game.Advance(500);
    click(215 + 46, 240 + 20);
    game.Advance(500);
    game.KeepFrame("golfers-roster.ppm");
    click(656 + 30, 565 + 8);  // Main menu
    // The default round's golfer has a golfer file of its own and stays in
    // the game: the main menu opens with no notice of a golfer left out.
    ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
    game.Advance(800);
    const std::vector<uint16_t> after = game.Frame();
    game.KeepFrame("main-menu-golfers.ppm");
    // The panel's golfers: one line before (the default golfer), more now.
    EXPECT_GT(TodaysGameText(after), TodaysGameText(before) + 40);

    ASSERT_TRUE(game.Key("Escape"));
    ASSERT_TRUE(game.AwaitState("screen=ConfirmDialog", 10000)) << game.Output();
    game.Advance(500);
    click(fmtest::kConfirmOkX, fmtest::kConfirmOkY);
    ASSERT_TRUE(game.AwaitState("credits=1", 10000)) << game.Output();
    EXPECT_TRUE(game.Close());
    EXPECT_EQ(game.Wait(), 0) << game.Output();
  }
  fmtest::E2eGame game(options);
  ASSERT_TRUE(game.Start()) << game.Why();
  const auto click = [&](int cx, int cy) { ASSERT_TRUE(game.Click(cx, cy)); };
  // The program starts with its default round, as always.
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  LeaveRoundForMenu(game);
  game.Advance(800);
  click(kGolfersButtonX + 90, kGolfersButtonY + 32);
  ASSERT_TRUE(game.AwaitState("screen=GolfersScreen", 10000)) << game.Output();
  game.Advance(800);
  click(60, 170 + 10);  // Tester, the first of Players
  game.Advance(800);
  const std::vector<uint16_t> golfers = game.Frame();
  EXPECT_GT(WhitePixels(golfers, 440, 400, 504, 440), 40) << "Tester's name under the portrait";
  click(255 + 46, 485 + 20);  // Profile
  game.Advance(1000);
  const std::vector<uint16_t> profile = game.Frame();
  game.KeepFrame("golfer-profile.ppm");
  EXPECT_GT(WhitePixels(profile, 200, 130, 480, 430), 600) << "the statistics page";
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// The round's Settings tear-off opens the camera position dialog on
// "Change view"; its Random puts the camera somewhere else behind the ball,
// and the view the next shot is played from is drawn from there.
TEST(Screenshots, ChangeViewsRandomMovesTheRoundsCamera) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  const auto click = [&](int cx, int cy) { ASSERT_TRUE(game.Click(cx, cy)); };
  // The tee's view once it stands still, with the pointer out of it.
  ASSERT_TRUE(game.Move(790, 590));
  std::vector<uint16_t> tee, again;
  for (int i = 0; i < 50; ++i) {
    game.Advance(200);
    again = game.Frame();
    if (!again.empty() && again == tee) break;
    tee = again;
  }
  ASSERT_FALSE(tee.empty());
  game.KeepFrame("change-view-before.ppm");

  // Settings, then "Change view", the eighth of its ten rows.
  click(455, 580);
  for (int i = 0; i < 50 && WhitePixels(game.Frame(), 430, 542, 510, 558) < 20; ++i)
    game.Advance(100);
  game.Advance(300);
  game.KeepFrame("settings-list.ppm");
  click(465, fmtest::SettingsRowY(7, fmtest::kPracticeSettingsRows));
  ASSERT_TRUE(game.AwaitState("screen=CameraPositionDialog", 10000)) << game.Output();
  game.Advance(800);
  // The dialog's preview is a picture of the hole: sky in its top rows.
  const std::vector<uint16_t> dialog = game.Frame();
  game.KeepFrame("camera-position.ppm");
  int sky = 0;
  for (int y = 185; !dialog.empty() && y < 230; ++y)
    for (int xx = 270; xx < 530; xx += 2) {
      const uint16_t p = dialog[size_t(y) * kFrameW + xx];
      if ((p & 31) > (p >> 11) + 6) ++sky;
    }
  EXPECT_GE(sky, 500) << "the preview's sky";
  ASSERT_TRUE(game.Move(790, 590));
  ASSERT_TRUE(game.Letter('r'));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.Output();

  // The round's view again, from the new place.
  std::vector<uint16_t> moved;
  for (int i = 0; i < 50; ++i) {
    game.Advance(200);
    again = game.Frame();
    if (!again.empty() && again == moved) break;
    moved = again;
  }
  game.KeepFrame("change-view-after.ppm");
  ASSERT_FALSE(moved.empty());
  EXPECT_LT(fmtest::Likeness(moved, tee, 0, 540), 0.9) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// The score card from the round's Settings tear-off, after the tee shot of
// the default round's hole: the printed card over the view with the hole's
// stroke in the ninth column of the golfer's row, its lettered buttons, and
// its Exit back to the round, which the round's quit then leaves for the
// main menu.
TEST(Screenshots, TheScoreCardShowsTheHolesStrokeAndExitGoesBack) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  const auto click = [&](int cx, int cy) { ASSERT_TRUE(game.Click(cx, cy)); };
  // The tee shot by the meter's dial, then its Ok.
  AwaitButton(game, 0, 568, 400, 592, 3000, 40);
  ASSERT_TRUE(game.AwaitState(" swing=1", 10000)) << game.Output();
  ASSERT_TRUE(game.Click(630, 470));
  game.Advance(900);
  ASSERT_TRUE(game.Click(630, 470));
  game.Advance(700);
  ASSERT_TRUE(game.Click(630, 470));
  ASSERT_TRUE(game.AwaitState("screen=none", 20000)) << "the shot plays\n" << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  game.Advance(500);
  click(600, 580);
  game.Advance(1500);
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 30000)) << game.Output();

  // Settings, its "Scorecard" row, the fourth.
  const auto settingsRow = [&](int middle) {
    click(455, 580);
    for (int i = 0; i < 50 && WhitePixels(game.Frame(), 430, 542, 510, 558) < 20; ++i)
      game.Advance(100);
    game.Advance(300);
    click(465, middle);
  };
  settingsRow(fmtest::SettingsRowY(3, fmtest::kPracticeSettingsRows));
  ASSERT_TRUE(game.AwaitState("screen=ScoreCardDialog", 10000)) << game.Output();
  // The card centred on the screen: 620 x 380 from (90, 110); the grid's
  // figures from (116, 98), the golfer's row 197 below that, the ninth
  // column centred 379 across.
  std::vector<uint16_t> card;
  int board = 0, stroke = 0;
  for (int i = 0; i < 50 && (board < 4000 || stroke < 5); ++i) {
    card = game.Frame();
    board = 0;
    for (int y = 120; !card.empty() && y < 480; y += 3)
      for (int xx = 110; xx < 690; xx += 3) {
        const uint16_t p = card[size_t(y) * kFrameW + xx];
        const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        if (g > 2 * r + 4 && g > 2 * b && g < 40) ++board;
      }
    stroke = WhitePixels(card, 116 + 379 - 14, 98 + 197, 116 + 379 + 14, 98 + 197 + 18);
    if (board < 4000 || stroke < 5) game.Advance(100);
  }
  game.KeepFrame("score-card.ppm");
  EXPECT_GE(board, 4000) << "the card's green board";
  EXPECT_GE(stroke, 5) << "the hole's stroke in its column";
  EXPECT_EQ(WhitePixels(card, 116 + 346 - 14, 98 + 197, 116 + 346 + 14, 98 + 197 + 18), 0) << "none for hole 8";
  EXPECT_GE(WhitePixels(card, 120, 98 + 197, 116 + 98, 98 + 197 + 18), 20) << "the golfer's name";
  EXPECT_GE(WhitePixels(card, 116 + 100, 98 + 65, 116 + 395, 98 + 65 + 18), 40) << "the hole numbers";
  const FaceAndLabel exitButton = AwaitButton(game, 590, 440, 690, 468, 1000, 30);
  EXPECT_GE(exitButton.face, 1000) << "the EXIT button";
  EXPECT_GE(exitButton.label, 30) << "its lettering";

  // Exit: the round again.
  ASSERT_TRUE(game.Letter('e'));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.Output();
  game.Advance(800);
  // "End game": a practice round ends without asking.
  settingsRow(fmtest::SettingsRowY(0, fmtest::kPracticeSettingsRows));
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}


// The modes screen starts each match mode: skins, shoot-out and tournament
// are chosen there, the main menu's tee starts the round, its opening board
// lets the first turn come, and the round is left for the next.
TEST(Screenshots, TheModesScreenStartsEachMatchMode) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  const auto click = [&](int cx, int cy) { ASSERT_TRUE(game.Click(cx, cy)); };
  const auto leaveRound = [&](int rows) {
    game.Advance(500);
    click(455, 580);
    for (int i = 0; i < 50 && WhitePixels(game.Frame(), 430, 542, 510, 558) < 20; ++i)
      game.Advance(100);
    game.Advance(300);
    // "End game", the first row; a match asks whether to save, NO.
    click(465, fmtest::SettingsRowY(0, rows));
    if (!game.AwaitState("screen=MainMenuScreen", 5000)) {
      ASSERT_TRUE(game.Letter('n'));
      ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
    }
  };
  leaveRound(fmtest::kPracticeSettingsRows);
  // The modes list's rows, 36 pixels apart: practice, stroke, tournament,
  // skins, shoot-out.
  const struct {
    int row;
    const char* trace;
    const char* board;  // the opening board, closed by its Continue key
  } modes[] = {{3, "tee off: game type 3 on ", "screen=SkinsResultsDialog"},
               {4, "tee off: game type 4 on ", nullptr},
               {2, "tee off: game type 2 on ", "screen=LeaderBoardDialog"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.trace);
    AwaitButton(game, kModesButtonX, kModesButtonY, kModesButtonX + 180, kModesButtonY + 64, 3000,
                150);
    click(kModesButtonX + 90, kModesButtonY + 32);
    ASSERT_TRUE(game.AwaitState("screen=ModesScreen", 10000)) << game.Output();
    game.Advance(500);
    click(560, 204 + 36 * m.row + 8);
    game.Advance(500);
    click(656 + 30, 565 + 8);
    ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
    game.Advance(500);
    click(kTeeButtonX + 40, kTeeButtonY + 60);
    ASSERT_TRUE(game.AwaitState(m.board ? m.board : "screen=InRoundScreen", 30000)) << game.Output();
    EXPECT_NE(game.Output().find(m.trace), std::string::npos) << game.Output();
    if (m.board) {
      game.Advance(500);
      ASSERT_TRUE(game.Letter('c'));
    }
    // Past the opening board, the first turn.
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1", 30000)) << game.Output();
    EXPECT_FALSE(game.AwaitState("screen=MainMenuScreen", 3000)) << "the round goes on";
    leaveRound(fmtest::kSettingsRows);
  }
  game.Advance(500);
  ASSERT_TRUE(game.Key("Escape"));
  ASSERT_TRUE(game.AwaitState("screen=ConfirmDialog", 10000)) << game.Output();
  game.Advance(500);
  click(fmtest::kConfirmOkX, fmtest::kConfirmOkY);
  ASSERT_TRUE(game.AwaitState("credits=1", 10000)) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// ------------------------------------------------------------------------
// The default round played as a person plays it, followed through the
// round's trace on standard error: "aim (...)" lines with the aim, the
// point where the target arc comes down and the swing's pace, "swing:",
// "shot:" with the first touch-down and the rest, "after shot:" when the
// toolbar offers Ok, and "strokes:" with the hole's count and penalties.

using fmtest::AimLine;
using fmtest::Bearing;
using fmtest::Ground;
using fmtest::ParseAim;
using fmtest::PlayedRound;
using fmtest::ShotLine;
using fmtest::TraceLines;
using fmtest::TurnBetween;

// The ninth of the default round played to the cup: three presses on the
// meter per shot, timed from its pace, the toolbar's Ok after each. The
// strokes the game counts for the hole are the swings and the penalties the
// trace names; holed, the card shows the hole's score, then the main menu.
TEST(Screenshots, TheNinthIsPlayedToTheCupByThePointer) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  PlayedRound round(game);

  int swings = 0, penalties = 0, counted = -1;
  bool holed = false;
  for (; swings < 14 && !holed; ++swings) {
    SCOPED_TRACE("swing " + std::to_string(swings + 1));
    AimLine aim;
    ASSERT_TRUE(round.AwaitTurn(&aim)) << game.Output();
    ASSERT_TRUE(round.Swing(aim));
    ShotLine shot;
    std::string strokes;
    ASSERT_TRUE(round.AwaitShotAndOk(&shot, &strokes)) << game.Output();
    EXPECT_EQ(shot.hole, 9u);
    unsigned hole = 0, count = 0;
    int penalty = 0;
    ASSERT_GE(std::sscanf(strokes.c_str(), "strokes: hole %u %u, penalty %d", &hole, &count, &penalty), 2) << strokes;
    penalties += penalty;
    counted = int(count);
    EXPECT_EQ(counted, swings + 1 + penalties) << strokes;
    holed = shot.holed;
  }
  ASSERT_TRUE(holed) << "not holed in " << swings << " swings\n" << game.Output();
  EXPECT_EQ(counted, swings + penalties);
  // The practice round of one hole is over: the card with the hole's
  // score, and once it is closed the main menu.
  ASSERT_TRUE(game.AwaitState("screen=ScoreCardDialog", 60000)) << game.Output();
  EXPECT_FALSE(game.AwaitState("screen=MainMenuScreen", 3000)) << "the card waits for the player";
  std::vector<uint16_t> card;
  const int scoreX = 116 + 115 + 33 * 8, scoreY = 98 + 197;  // hole 9, the golfer's row
  EXPECT_TRUE(game.AwaitFrame(
      [&](const std::vector<uint16_t>& f) {
        card = f;
        return fmtest::WhitePixels(f, scoreX - 15, scoreY - 8, scoreX + 15, scoreY + 12) >= 6;
      },
      5000))
      << "the hole's strokes on the card";
  game.KeepFrame("practice-hole-card.ppm");
  ASSERT_TRUE(game.Key("Escape"));
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

namespace {

// Pixels of the first screenshot that are the second's under the ribbon,
// inside a rectangle: the view shows through it, lighter and warmer (red
// and green up, blue down to about half).
int RibbonPixels(const std::vector<uint16_t>& with, const std::vector<uint16_t>& without, int left, int top,
                 int right, int bottom) {
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, 560); ++y)
    for (int x = std::max(left, 0); x < std::min(right, kFrameW); ++x) {
      const uint16_t a = with[size_t(y) * kFrameW + x], b = without[size_t(y) * kFrameW + x];
      const int r = a >> 11, g = a >> 5 & 63, bl = a & 31, r0 = b >> 11, g0 = b >> 5 & 63, b0 = b & 31;
      n += r > r0 + 2 && g > g0 + 4 && bl * 4 <= b0 * 3 + 1 && bl * 4 >= b0 - 2;
    }
  return n;
}

// The share of the dial's ring that differs between two screenshots at a
// needle position in degrees (0 straight down, rising through the dial's
// left side), over one degree.
float DialChange(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int deg) {
  int n = 0, all = 0;
  for (float d = float(deg); d < float(deg + 1); d += 0.25f)
    for (int r = 30; r < 70; ++r) {
      const double t = d * M_PI / 180.0;
      const int x = kDialCentreX - int(std::lround(std::sin(t) * r)), y = kDialCentreY + int(std::lround(std::cos(t) * r));
      if (x < 0 || x >= kFrameW || y < 0 || y >= kFrameH) continue;
      n += a[size_t(y) * kFrameW + x] != b[size_t(y) * kFrameW + x];
      ++all;
    }
  return all ? float(n) / float(all) : 0.0f;
}

}  // namespace

// Aiming on the default round's ninth: a press on the overhead map moves the
// aim and the ribbon of the target arc with it, the swing lights the dial's
// sector under the needle, and the tee shot flies toward the map's point;
// from the fairway a left drag in the view turns the shot, which comes down
// where the arrowhead showed.
TEST(Screenshots, TheMapAndADragInTheViewAimTheShotAndTheDialLightsUnderTheNeedle) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  PlayedRound round(game);

  AimLine tee;
  ASSERT_TRUE(round.AwaitTurn(&tee)) << game.Output();
  game.Advance(1000);
  const std::vector<uint16_t> before = game.Frame();
  ASSERT_FALSE(before.empty());
  game.KeepFrame("tee-arc.ppm");

  // The map at the left: its aim line (light yellow) ends at the aim; a
  // press 14 pixels right of its end aims there.
  int endX = -1, endY = 10000;
  for (int y = 60; y < 360; ++y)
    for (int xx = 6; xx < 175; ++xx)
      if (before[size_t(y) * kFrameW + xx] == kMapAimColour && y < endY) endX = xx, endY = y;
  ASSERT_GE(endX, 0) << "the map's aim line";
  ASSERT_TRUE(game.Click(endX + 14, endY));
  const std::string mapLine = game.AwaitTrace("aim (map)", 0, 20000);
  AimLine map;
  ASSERT_TRUE(ParseAim(mapLine, &map)) << game.Output();
  const float turned = TurnBetween(Bearing(tee.ball, tee.aim), Bearing(map.ball, map.aim));
  EXPECT_GT(turned, 2.0f) << mapLine;
  EXPECT_LT(turned, 45.0f) << mapLine;
  game.Advance(800);
  const std::vector<uint16_t> after = game.Frame();
  ASSERT_FALSE(after.empty());
  game.KeepFrame("map-aimed-arc.ppm");
  // The ribbon's olive over the view along each path, up to its arrowhead,
  // and gone from the old path.
  EXPECT_GE(RibbonPixels(before, after, 0, 0, kFrameW, 560), 300) << "the tee's ribbon";
  EXPECT_GE(RibbonPixels(after, before, 0, 0, kFrameW, 560), 300) << "the map's ribbon";
  EXPECT_GE(RibbonPixels(before, after, tee.arrowX - 20, tee.arrowY - 30, tee.arrowX + 20, tee.arrowY + 10), 20)
      << "the tee's arrowhead at " << tee.arrowX << ", " << tee.arrowY;
  EXPECT_GE(RibbonPixels(after, before, map.arrowX - 20, map.arrowY - 30, map.arrowX + 20, map.arrowY + 10), 20)
      << "the map's arrowhead at " << map.arrowX << ", " << map.arrowY;

  // The swing, with the screen taken on the backswing: the ring lit at the
  // bottom, where the needle has passed, and not at the top.
  std::vector<uint16_t> swinging;
  ASSERT_TRUE(round.Swing(map, &swinging, 300));
  ASSERT_FALSE(swinging.empty());
  // The lit sector runs from the needle's start at -36 degrees to where
  // the needle is; the ring beyond it is as it was.
  int needle = -40;
  for (int deg = -30; deg <= 212; ++deg)
    if (DialChange(swinging, after, deg) >= 0.5f) needle = deg;
  float bottom = 0.0f;
  for (int deg = -30; deg < -10; ++deg) bottom += DialChange(swinging, after, deg) / 20.0f;
  EXPECT_GE(bottom, 0.5f) << "the lit sector where the needle has passed";
  EXPECT_GE(needle, -10);
  if (needle < 200) {
    float beyond = 0.0f;
    for (int deg = needle + 6; deg <= 212; ++deg) beyond += DialChange(swinging, after, deg) / float(212 - needle - 5);
    EXPECT_LT(beyond, 0.2f) << "the ring beyond the needle at " << needle << " degrees";
  }

  // The shot flies toward the map's point, and from where it lies a press
  // just short of the arrowhead takes the ground there and a drag to the
  // left turns the aim; the ball comes down where the arrowhead showed.
  // Both are judged on a swing that met the meter's marks; a missed one
  // (a putt, say) is played on and the next shot tries again.
  bool flew = false, landed = false;
  AimLine aimed = map;
  for (int shot = 0; shot < 6 && !(flew && landed); ++shot) {
    SCOPED_TRACE("shot " + std::to_string(shot + 1));
    if (shot > 0) {
      AimLine turn;
      ASSERT_TRUE(round.AwaitTurn(&turn)) << game.Output();
      game.Advance(800);
      if (!flew) {
        // The map again: 14 pixels right of its aim line's end.
        const std::vector<uint16_t> s = game.Frame();
        int ex = -1, ey = 10000;
        for (int y = 60; !s.empty() && y < 360; ++y)
          for (int xx = 6; xx < 175; ++xx)
            if (s[size_t(y) * kFrameW + xx] == kMapAimColour && y < ey) ex = xx, ey = y;
        ASSERT_GE(ex, 0) << "the map's aim line";
        const size_t maps = TraceLines(game.Output(), "aim (map)").size();
        ASSERT_TRUE(game.Click(ex + 14, ey));
        ASSERT_TRUE(ParseAim(game.AwaitTrace("aim (map)", maps, 20000), &aimed)) << game.Output();
      } else {
        // The drag as a hand makes it: down, six steps left, up.
        int px = turn.arrowX;
        const int py = turn.arrowY + 12;
        ASSERT_TRUE(game.Move(px, py));
        game.Advance(400);
        const size_t views = TraceLines(game.Output(), "aim (view)").size();
        ASSERT_TRUE(game.Down(px, py));
        game.Advance(300);
        for (int i = 0; i < 6; ++i) {
          px -= 20;
          ASSERT_TRUE(game.Move(px, py));
          game.Advance(100);
        }
        game.Advance(300);
        ASSERT_TRUE(game.Up(px, py));
        const std::string viewLine = game.AwaitTrace("aim (view)", views, 20000);
        ASSERT_TRUE(ParseAim(viewLine, &aimed)) << game.Output();
        EXPECT_GT(TurnBetween(Bearing(turn.ball, turn.down), Bearing(aimed.ball, aimed.down)), 2.0f) << viewLine;
      }
      ASSERT_TRUE(round.Swing(aimed));
    }
    const std::string swingLine = game.AwaitTrace("swing:", size_t(shot), 30000);
    int power = 0, accuracy = 0;
    ASSERT_EQ(std::sscanf(swingLine.c_str(), "swing: power mark %d accuracy mark %d", &power, &accuracy), 2)
        << game.State() << "\n" << game.Output();
    ShotLine played;
    std::string strokes;
    ASSERT_TRUE(round.AwaitShotAndOk(&played, &strokes)) << game.Output();
    // Within 5 degrees of the guide's power and 10 of the perfect accuracy:
    // no mishit and no wild shot.
    const bool met = std::abs(power - aimed.guide) <= 5 * kMeterDegree && std::abs(accuracy) <= 10 * kMeterDegree;
    if (!met || aimed.club == CLUB_PUTTER) continue;
    if (!flew) {
      const float toward = Bearing(played.from, played.down);
      EXPECT_LT(TurnBetween(toward, Bearing(aimed.ball, aimed.aim)), 3.0f) << "toward the map's aim\n" << game.Output();
      flew = true;
    } else {
      // The arc is flown without the wind, which the shot meets.
      const float carry = Ground(aimed.ball, aimed.down);
      EXPECT_LT(Ground(played.down, aimed.down), 4.0f + 0.05f * carry)
          << "the touch-down under the arrowhead\n" << game.Output();
      landed = true;
    }
  }
  EXPECT_TRUE(flew && landed) << "no swing met the meter's marks\n" << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// Boxes the round opens: after a shot Save shot (Alt+A) asks for the
// highlight's comment in a box with its labelled OK and CANCEL pictures,
// then tells the file's name in a box with OK alone. Esc takes the prompt
// back; Enter answers both boxes, and in a second run a click on each OK
// picture does.
TEST(Screenshots, TheRoundsBoxesShowTheirButtonsAndTakeEnterOrAClick) {
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "click" : "Enter");
    fmtest::E2eGame game;
    ASSERT_TRUE(game.Start()) << game.Why();
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
    PlayedRound round(game);
    AimLine tee;
    ASSERT_TRUE(round.AwaitTurn(&tee)) << game.Output();
    // A short swing: the power taken early.
    ASSERT_TRUE(game.Move(630, 470));
    game.Advance(400);
    for (const uint32_t after : {300u, 600u, 0u}) {
      ASSERT_TRUE(game.Down(630, 470));
      game.Advance(30);
      ASSERT_TRUE(game.Up(630, 470));
      game.Advance(after);
    }
    ASSERT_FALSE(game.AwaitTrace("after shot:", 0, 90000).empty()) << game.Output();
    ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 30000)) << game.Output();
    game.Advance(500);
    const auto ask = [&] {
      ASSERT_TRUE(game.KeyDown("Left_Alt"));
      ASSERT_TRUE(game.Key("A"));
      ASSERT_TRUE(game.KeyUp("Left_Alt"));
      ASSERT_TRUE(game.AwaitState("screen=TextPromptDialog", 20000)) << game.Output();
    };
    ask();
    // The box at (200, 150), 400 x 300: OK's middle 121 pixels in, CANCEL's
    // 267, both 260 down.
    const FaceAndLabel ok = AwaitButton(game, 281, 396, 361, 424, 800, 20);
    EXPECT_GE(ok.face, 800) << "the OK picture";
    EXPECT_GE(ok.label, 20) << "its label";
    const FaceAndLabel cancel = AwaitButton(game, 427, 396, 507, 424, 800, 20);
    EXPECT_GE(cancel.face, 800) << "the CANCEL picture";
    EXPECT_GE(cancel.label, 20) << "its label";
    game.KeepFrame("comment-prompt.ppm");
    if (click) {
      ASSERT_TRUE(game.Click(321, 410));
    } else {
      ASSERT_TRUE(game.Key("Escape"));
      ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 20000)) << game.Output();
      game.Advance(800);
      ask();
      game.Advance(500);
      ASSERT_TRUE(game.Key("Return"));
    }
    // The file's name, with OK alone in the middle of the box's foot.
    ASSERT_TRUE(game.AwaitState("screen=MessageDialog", 20000)) << game.Output();
    const FaceAndLabel alone = AwaitButton(game, 360, 396, 440, 424, 800, 20);
    EXPECT_GE(alone.face, 800) << "the lone OK picture";
    EXPECT_GE(alone.label, 20) << "its label";
    game.KeepFrame("file-saved.ppm");
    if (click)
      ASSERT_TRUE(game.Click(400, 410));
    else
      ASSERT_TRUE(game.Key("Return"));
    ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 20000)) << game.Output();
    EXPECT_TRUE(std::filesystem::exists(game.Home() + "/SAVESHOT/SHOT0001.DAT")) << game.Output();
    EXPECT_TRUE(game.Close());
    EXPECT_EQ(game.Wait(), 0) << game.Output();
  }
}

// A shot kept as a highlight and watched again: after the swing the replay
// screen offers the choices; Alt+A asks for a comment and saves the shot
// under the next number, the Replay list's Tower-cam plays the shot again
// with the tower's window over the view, and Ok ends the shot.
TEST(Screenshots, AHighlightIsSavedAndTheShotReplayedFromTheTower) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  const FaceAndLabel bar = AwaitButton(game, 0, 568, 400, 592, 3000, 40);
  ASSERT_GE(bar.face, 3000) << "the toolbar is up";
  game.Advance(500);
  const std::vector<uint16_t> tee = game.Frame();
  ASSERT_FALSE(tee.empty());
  const auto outline = [](const std::vector<uint16_t>& s) {
    int n = 0;
    for (int xx = 570; !s.empty() && xx < 780; ++xx) n += s[size_t(19) * kFrameW + xx] == 0;
    return n;
  };
  EXPECT_LT(outline(tee), 150) << "no camera window over the tee";

  // The swing on the meter's dial; the shot plays, then the choice.
  ASSERT_TRUE(game.AwaitState(" swing=1", 10000)) << game.Output();
  ASSERT_TRUE(game.Click(630, 470));
  game.Advance(900);
  ASSERT_TRUE(game.Click(630, 470));
  game.Advance(700);
  ASSERT_TRUE(game.Click(630, 470));
  ASSERT_TRUE(game.AwaitState("screen=none", 20000)) << "the shot plays\n" << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  game.Advance(500);

  // Save shot: the comment's prompt, typed over its default, and the box
  // with the file's name.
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
  EXPECT_NE(game.Output().find("box: FILE SAVED AS: SHOT0001.DAT"), std::string::npos) << game.Output();
  std::ifstream saved(game.Home() + "/SAVESHOT/SHOT0001.DAT", std::ios::binary);
  const std::vector<char> record((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  ASSERT_EQ(record.size(), 700u) << "the highlight's record";
  // The comment follows the marker and the 16-byte file name.
  EXPECT_EQ(std::string(record.data() + 17), "Long drive");
  game.Advance(300);
  ASSERT_TRUE(game.Key("Return"));
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 10000)) << game.Output();
  game.Advance(500);

  // Replay -> Tower-cam: the list's third row of six above the label; the
  // replay takes the screen and the tower's window shows over the view.
  ASSERT_TRUE(fmtest::PickReplayRow(game, 2));
  ASSERT_TRUE(game.AwaitState("screen=none", 10000)) << "the replay runs\n" << game.Output();
  std::vector<uint16_t> replay;
  for (int i = 0; i < 60 && outline(replay) < 150; ++i) {
    replay = game.Frame();
    if (outline(replay) < 150) game.Advance(100);
  }
  EXPECT_GE(outline(replay), 150) << "the tower camera's window";
  EXPECT_LT(fmtest::Likeness(replay, tee), 0.98) << "the replay is no picture of the tee";
  game.KeepFrame("replay-tower.ppm");
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  game.Advance(500);

  // Ok ends the shot: the next turn.
  ASSERT_TRUE(game.Click(600, 580));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 30000)) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

