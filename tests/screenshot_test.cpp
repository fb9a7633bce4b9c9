// The built program in a real X server, looked at and driven as a person
// would: screenshots of the whole screen, keys and the pointer by xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "os/time.h"
#include "tests/support/game_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xserver.h"
#include "front/main_menu.h"
#include "tools/mkdata/title_art.h"

namespace {

using fmtest::kFrameH;
using fmtest::kFrameW;

// The whole screen as RGB565, or empty when it cannot be taken.
std::vector<uint16_t> Screenshot(const std::string& import, const std::string& display, const std::string& file) {
  const std::string cmd = import + " -display " + display + " -window root -depth 8 rgb:" + file + " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (rgb.size() != size_t(kFrameW) * kFrameH * 3) return {};
  std::vector<uint16_t> px(size_t(kFrameW) * kFrameH);
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = uint16_t((rgb[3 * i] >> 3) << 11 | (rgb[3 * i + 1] >> 2) << 5 | rgb[3 * i + 2] >> 3);
  return px;
}

bool Xdotool(const std::string& xdotool, const std::string& display, const std::string& args) {
  return std::system(("DISPLAY=" + display + " " + xdotool + " " + args).c_str()) == 0;
}

// The game's environment on the X server. SDL unloads the X libraries it
// loaded when it quits, and what they keep to the end is then known by no
// name the leak checker's suppressions could match: leaks are looked for in
// the headless runs, not here.
std::vector<std::pair<std::string, std::string>> XGameEnvironment(const std::string& display) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string noLeaks = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  return {{"DISPLAY", display}, {"SDL_VIDEODRIVER", "x11"}, {"ASAN_OPTIONS", noLeaks}};
}

// A button's face (blue) and its light label pixels in a rectangle of the
// screen, taken until both show or five seconds have passed.
struct FaceAndLabel {
  int face = 0, label = 0;
};
FaceAndLabel AwaitButton(const std::string& import, const std::string& display, const std::string& shot, int left,
                         int top, int right, int bottom, int wantFace, int wantLabel) {
  FaceAndLabel got;
  for (int i = 0; i < 50 && (got.face < wantFace || got.label < wantLabel); ++i) {
    const std::vector<uint16_t> s = Screenshot(import, display, shot);
    got = {};
    for (int y = top; !s.empty() && y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const uint16_t p = s[size_t(y) * kFrameW + x];
        const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        if (b > r + 4 && b * 2 > g) ++got.face;
        if (r > 24 && g > 48 && b > 24) ++got.label;
      }
    if (got.face < wantFace || got.label < wantLabel) os::sleepms(100);
  }
  return got;
}

}  // namespace

TEST(Screenshots, TheTitleShowsOnARealScreenThenTheRound) {
  const std::string import = fmtest::Which("import"), xdotool = fmtest::Which("xdotool");
  if (import.empty() || xdotool.empty()) GTEST_SKIP() << "imagemagick's import or xdotool is not installed";
  ASSERT_TRUE(std::filesystem::exists(fmtest::kProgram));
  fmtest::Xvfb x;
  if (!x.Start("800x600x24")) GTEST_SKIP() << "Xvfb is not available";
  const std::vector<uint16_t> title = mkdata::titlepicture(), legal = mkdata::legalpicture();
  ASSERT_FALSE(title.empty());
  const fmtest::TempDir tmp("fm-shots");
  const std::string shot = tmp / "screen.rgb";

  fmtest::Installation home;
  fmtest::GameProcess game(home.dir(), "", XGameEnvironment(x.display));
  // The title, its stamp white in the plain corner.
  bool titleSeen = false;
  for (int i = 0; i < 100 && !titleSeen; ++i) {
    const std::vector<uint16_t> s = Screenshot(import, x.display, shot);
    titleSeen = !s.empty() && fmtest::Likeness(s, title, 0, mkdata::kStampCornerTop) > 0.95 &&
                fmtest::StampPixels(s, mkdata::kStampCornerLeft, mkdata::kStampCornerTop) > 40;
    if (!titleSeen) os::sleepms(100);
  }
  ASSERT_TRUE(titleSeen) << game.Output();
  // The legal notice, then the default round: neither picture any more.
  bool legalSeen = false, menuSeen = false;
  for (int i = 0; i < 150 && !menuSeen; ++i) {
    const std::vector<uint16_t> s = Screenshot(import, x.display, shot);
    if (s.empty()) continue;
    if (fmtest::Likeness(s, legal) > 0.95) legalSeen = true;
    menuSeen = legalSeen && fmtest::Likeness(s, legal) < 0.5 && fmtest::Likeness(s, title) < 0.5;
    if (!menuSeen) os::sleepms(100);
  }
  EXPECT_TRUE(legalSeen) << game.Output();
  ASSERT_TRUE(menuSeen) << game.Output();
  // The round is up; a closed window ends it.
  ASSERT_TRUE(game.Connect()) << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  EXPECT_EQ(game.client.Send("close"), "ok");
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// The default round on a real screen: the ninth tee of the default course
// drawn under the in-round toolbar and the swing meter, and one swing taken
// with the pointer on the meter as a person takes it: a click starts the
// backswing, the next sets the power, the third the accuracy. The shot
// plays, and the toolbar's Ok gives the next turn.
TEST(Screenshots, TheNinthTeeShowsAndTakesASwingByThePointer) {
  const std::string import = fmtest::Which("import"), xdotool = fmtest::Which("xdotool");
  if (import.empty() || xdotool.empty()) GTEST_SKIP() << "imagemagick's import or xdotool is not installed";
  ASSERT_TRUE(std::filesystem::exists(fmtest::kProgram));
  fmtest::Xvfb x;
  if (!x.Start("800x600x24")) GTEST_SKIP() << "Xvfb is not available";
  const fmtest::TempDir tmp("fm-shots");
  const std::string shot = tmp / "screen.rgb";
  fmtest::Installation home;
  fmtest::GameProcess game(home.dir(), "/NODEMO", XGameEnvironment(x.display));
  ASSERT_TRUE(game.Connect()) << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();

  // The view is drawn: sky above the horizon, grass below, the blue bar of
  // the toolbar at the foot with its light labels.
  std::vector<uint16_t> tee;
  int sky = 0, grass = 0;
  for (int i = 0; i < 50 && (sky < 2000 || grass < 2000); ++i) {
    tee = Screenshot(import, x.display, shot);
    sky = grass = 0;
    for (int y = 10; !tee.empty() && y < 500; y += 2)
      for (int xx = 200; xx < 540; xx += 2) {
        const uint16_t p = tee[size_t(y) * kFrameW + xx];
        const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        if (y < 150 && b > r + 6) ++sky;
        if (y > 300 && g > 2 * r && g > 2 * b && g > 16) ++grass;
      }
    if (sky < 2000 || grass < 2000) os::sleepms(100);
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
  const FaceAndLabel bar = AwaitButton(import, x.display, shot, 0, 568, 400, 592, 3000, 40);
  EXPECT_GE(bar.face, 3000) << "the toolbar's bar";
  EXPECT_GE(bar.label, 40) << "the golfer's name on it";

  // The wind indicator at the right: a yellow arrow on its plate and the
  // speed in white under it.
  int arrow = 0, speed = 0;
  for (int i = 0; i < 30 && (arrow < 40 || speed < 15); ++i) {
    const std::vector<uint16_t> s = Screenshot(import, x.display, shot);
    arrow = speed = 0;
    for (int y = 425; !s.empty() && y < 489; ++y)
      for (int xx = 704; xx < 800; ++xx) {
        const uint16_t p = s[size_t(y) * kFrameW + xx];
        const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        if (y < 472 && r > 27 && g > 48 && b < 20) ++arrow;
        if (y >= 472 && r > 28 && g > 58 && b > 28) ++speed;
      }
    if (arrow < 40 || speed < 15) os::sleepms(100);
  }
  EXPECT_GE(arrow, 40) << "the wind's arrow";
  EXPECT_GE(speed, 15) << "its \"10 mph\"";

  // The Shot menu: Alt+S opens its list of shot types over the view above
  // the label, eight rows of 16 pixels from y 430 to 558; a click on its
  // third row, "Draw", picks it and closes the list.
  const std::vector<uint16_t> unlisted = Screenshot(import, x.display, shot);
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
  ASSERT_TRUE(Xdotool(xdotool, x.display, "keydown alt key s keyup alt"));
  int shaded = 0;
  for (int i = 0; i < 30 && shaded < 250; ++i) {
    shaded = listShade(Screenshot(import, x.display, shot));
    if (shaded < 250) os::sleepms(100);
  }
  EXPECT_GE(shaded, 250) << "the Shot list's dark panel\n" << game.Output();
  ASSERT_TRUE(Xdotool(xdotool, x.display, "mousemove 520 470"));
  os::sleepms(300);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "mousedown 1"));
  os::sleepms(200);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "mouseup 1"));
  for (int i = 0; i < 30 && shaded >= 50; ++i) {
    os::sleepms(100);
    shaded = listShade(Screenshot(import, x.display, shot));
  }
  EXPECT_LT(shaded, 50) << "the list closes on the pick";

  // The swing on the meter's dial.
  ASSERT_TRUE(Xdotool(xdotool, x.display, "mousemove 630 470"));
  os::sleepms(500);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "click 1"));
  os::sleepms(900);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "click 1"));
  os::sleepms(700);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "click 1"));
  // The shot takes the screen, then hands it back with the Ok offered.
  ASSERT_TRUE(game.AwaitState("screen=none", 20000)) << "the shot plays\n" << game.Output();
  // A drive carries far: a shot camera follows it in its framed window in
  // the upper right, outlined in black.
  int outline = 0;
  for (int i = 0; i < 40 && outline < 150; ++i) {
    const std::vector<uint16_t> s = Screenshot(import, x.display, shot);
    outline = 0;
    for (int xx = 570; !s.empty() && xx < 780; ++xx) outline += s[size_t(19) * kFrameW + xx] == 0;
    if (outline < 150) os::sleepms(100);
  }
  EXPECT_GE(outline, 150) << "the shot camera's window";
  // Well into the flight the golfer holds his finish over the tee.
  os::sleepms(2500);
  int finish = 0;
  const std::vector<uint16_t> flight = Screenshot(import, x.display, shot);
  for (int y = 330; !flight.empty() && y < 500; y += 2)
    for (int xx = 280; xx < 390; xx += 2) {
      const uint16_t p = flight[size_t(y) * kFrameW + xx];
      const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
      if (!(g > 2 * r && g > 2 * b)) ++finish;
    }
  EXPECT_GE(finish, 300) << "the golfer at his finish while the ball flies";
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  os::sleepms(500);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "mousemove 600 580"));
  os::sleepms(500);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "click 1"));
  // The next turn is from where the ball lies: another picture than the tee.
  bool moved = false;
  for (int i = 0; i < 100 && !moved; ++i) {
    const std::vector<uint16_t> s = Screenshot(import, x.display, shot);
    moved = !s.empty() && fmtest::Likeness(s, tee) < 0.8;
    if (!moved) os::sleepms(100);
  }
  EXPECT_TRUE(moved) << game.Output();
  EXPECT_EQ(game.client.Send("close"), "ok");
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// The game's own box on a real screen, over the menu at start-up: its OK
// picture with its label, answered by Enter and by a click on it.
TEST(Screenshots, TheStartUpsBoxShowsItsOkAndTakesEnterOrAClick) {
  const std::string import = fmtest::Which("import"), xdotool = fmtest::Which("xdotool");
  if (import.empty() || xdotool.empty()) GTEST_SKIP() << "imagemagick's import or xdotool is not installed";
  ASSERT_TRUE(std::filesystem::exists(fmtest::kProgram));
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "click" : "Enter");
    fmtest::Xvfb x;
    if (!x.Start("800x600x24")) GTEST_SKIP() << "Xvfb is not available";
    const fmtest::TempDir tmp("fm-shots");
    const std::string shot = tmp / "screen.rgb";
    fmtest::Installation home;
    {
      std::ofstream f(home.dir() + "/LastGame.dat", std::ios::binary);
      const char word[] = {23, 0, 0, 0, 1, 2, 3, 4};
      f.write(word, sizeof word);
    }
    fmtest::GameProcess game(home.dir(), "", XGameEnvironment(x.display));
    ASSERT_TRUE(game.Connect()) << game.Output();
    ASSERT_TRUE(game.AwaitState("screen=MessageDialog")) << game.Output();
    // The one button's middle: 200 and 260 pixels into the box at (200, 150).
    const FaceAndLabel ok = AwaitButton(import, x.display, shot, 360, 396, 440, 424, 800, 20);
    EXPECT_GE(ok.face, 800) << "the OK picture";
    EXPECT_GE(ok.label, 20) << "its label";
    if (click) {
      ASSERT_TRUE(Xdotool(xdotool, x.display, "mousemove 400 410"));
      os::sleepms(300);
      ASSERT_TRUE(Xdotool(xdotool, x.display, "click 1"));
    } else {
      ASSERT_TRUE(Xdotool(xdotool, x.display, "key Return"));
    }
    // Answered, the default round takes the screen.
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
    EXPECT_EQ(game.client.Send("close"), "ok");
    EXPECT_EQ(game.Wait(), 0) << game.Output();
  }
}

namespace {

// White letters (the panel's lines) in a rectangle of a screenshot.
int WhitePixels(const std::vector<uint16_t>& s, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; !s.empty() && y < bottom; ++y)
    for (int x = left; x < right; ++x) n += s[size_t(y) * kFrameW + x] == 0xFFFF;
  return n;
}

// Copies a screenshot where a person can look at it, when FM_SHOT_DIR names
// a folder.
void KeepShot(const std::string& import, const std::string& display, const char* name) {
  const char* dir = std::getenv("FM_SHOT_DIR");
  if (!dir) return;
  (void)std::system((import + " -display " + display + " -window root png:" + dir + "/" + name + " 2>/dev/null").c_str());
}

// The default round left by the toolbar's quit opens the main menu; its
// modes and courses screens prepare a stroke round of all 18 holes, the tee
// starts it on the first hole, and the menu's Esc and OK quit.
TEST(Screenshots, AfterTheDefaultRoundTheMainMenuPreparesAndStartsTheNextGame) {
  const std::string import = fmtest::Which("import"), xdotool = fmtest::Which("xdotool");
  if (import.empty() || xdotool.empty()) GTEST_SKIP() << "imagemagick's import or xdotool is not installed";
  ASSERT_TRUE(std::filesystem::exists(fmtest::kProgram));
  fmtest::Xvfb x;
  if (!x.Start("800x600x24")) GTEST_SKIP() << "Xvfb is not available";
  const fmtest::TempDir tmp("fm-shots");
  const std::string shot = tmp / "screen.rgb";
  fmtest::Installation home;
  fmtest::GameProcess game(home.dir(), "/NODEMO", XGameEnvironment(x.display));
  ASSERT_TRUE(game.Connect()) << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  const auto click = [&](int cx, int cy) {
    ASSERT_TRUE(Xdotool(xdotool, x.display, "mousemove " + std::to_string(cx) + " " + std::to_string(cy)));
    os::sleepms(300);
    ASSERT_TRUE(Xdotool(xdotool, x.display, "click 1"));
  };
  const auto leaveRound = [&] {
    os::sleepms(500);
    // The Settings tear-off at the foot, its "Quit game" row: the middle of
    // its lettering (a stroke round lists "Skip hole" just above it).
    click(455, 580);
    // The list is up once its rows' lettering shows (a loaded machine takes
    // its time).
    for (int i = 0; i < 50 && WhitePixels(Screenshot(import, x.display, shot), 430, 542, 510, 558) < 20; ++i)
      os::sleepms(100);
    os::sleepms(300);
    click(465, 550);
    if (!game.AwaitState("screen=MainMenuScreen", 5000)) {
      ASSERT_TRUE(Xdotool(xdotool, x.display, "key Return"));  // the round's own question
      ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
    }
  };
  leaveRound();

  // The menu: its lettered buttons on the glass and the game's panel.
  const FaceAndLabel modes = AwaitButton(import, x.display, shot, kModesButtonX, kModesButtonY, kModesButtonX + 180,
                                         kModesButtonY + 64, 3000, 150);
  EXPECT_GE(modes.face, 3000) << "the MODES button";
  EXPECT_GE(modes.label, 150) << "its lettering";
  std::vector<uint16_t> practice = Screenshot(import, x.display, shot);
  EXPECT_GE(WhitePixels(practice, 480, 282, 700, 360), 150) << "Practice, the course and the golfer";
  KeepShot(import, x.display, "main-menu-practice.png");

  // Modes -> Stroke play -> All 18 -> Main menu.
  click(kModesButtonX + 90, kModesButtonY + 32);
  ASSERT_TRUE(game.AwaitState("screen=ModesScreen", 10000)) << game.Output();
  os::sleepms(500);
  click(560, 204 + 36 + 8);
  os::sleepms(500);
  KeepShot(import, x.display, "modes-stroke.png");
  click(530 + 63, 480 + 22);
  os::sleepms(500);
  click(656 + 30, 565 + 8);
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
  os::sleepms(800);
  const std::vector<uint16_t> stroke = Screenshot(import, x.display, shot);
  // "Stroke Play -- All 18" is a longer line than "Practice".
  EXPECT_GT(WhitePixels(stroke, 480, 282, 700, 300), WhitePixels(practice, 480, 282, 700, 300) + 40);
  KeepShot(import, x.display, "main-menu-stroke.png");

  // Courses -> Marven Bay -> Main menu.
  click(kCourseButtonX + 90, kCourseButtonY + 32);
  ASSERT_TRUE(game.AwaitState("screen=CoursesScreen", 10000)) << game.Output();
  os::sleepms(800);
  KeepShot(import, x.display, "courses.png");
  click(534 + 30, 185 + 8);
  os::sleepms(500);
  click(656 + 30, 565 + 8);
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();

  // The tee starts the prepared game on its first hole.
  os::sleepms(500);
  click(kTeeButtonX + 40, kTeeButtonY + 60);
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 30000)) << game.Output();
  EXPECT_NE(game.Output().find("tee off: game type 0 on MARVEN, hole 1"), std::string::npos) << game.Output();

  // Back on the menu, Esc asks and OK quits.
  leaveRound();
  os::sleepms(500);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "key Escape"));
  ASSERT_TRUE(game.AwaitState("screen=ConfirmDialog", 10000)) << game.Output();
  os::sleepms(500);
  // The panel at (300, 225), 380 x 110, has its OK 135 pixels left of its
  // right edge and 30 over its foot.
  click(300 + 380 - 135, 225 + 110 - 30);
  ASSERT_TRUE(game.AwaitState("credits=1", 10000)) << game.Output();
  EXPECT_EQ(game.client.Send("close"), "ok");
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// A shot kept as a highlight and watched again: after the swing the replay
// screen offers the choices; Alt+A asks for a comment and saves the shot
// under the next number, the Replay list's Tower-cam plays the shot again
// with the tower's window over the view, and Ok ends the shot.
TEST(Screenshots, AHighlightIsSavedAndTheShotReplayedFromTheTower) {
  const std::string import = fmtest::Which("import"), xdotool = fmtest::Which("xdotool");
  if (import.empty() || xdotool.empty()) GTEST_SKIP() << "imagemagick's import or xdotool is not installed";
  ASSERT_TRUE(std::filesystem::exists(fmtest::kProgram));
  fmtest::Xvfb x;
  if (!x.Start("800x600x24")) GTEST_SKIP() << "Xvfb is not available";
  const fmtest::TempDir tmp("fm-shots");
  const std::string shot = tmp / "screen.rgb";
  fmtest::Installation home;
  fmtest::GameProcess game(home.dir(), "/NODEMO", XGameEnvironment(x.display));
  ASSERT_TRUE(game.Connect()) << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  const FaceAndLabel bar = AwaitButton(import, x.display, shot, 0, 568, 400, 592, 3000, 40);
  ASSERT_GE(bar.face, 3000) << "the toolbar is up";
  os::sleepms(500);
  const std::vector<uint16_t> tee = Screenshot(import, x.display, shot);
  ASSERT_FALSE(tee.empty());
  const auto outline = [](const std::vector<uint16_t>& s) {
    int n = 0;
    for (int xx = 570; !s.empty() && xx < 780; ++xx) n += s[size_t(19) * kFrameW + xx] == 0;
    return n;
  };
  EXPECT_LT(outline(tee), 150) << "no camera window over the tee";

  // The swing on the meter's dial; the shot plays, then the choice.
  ASSERT_TRUE(Xdotool(xdotool, x.display, "mousemove 630 470"));
  os::sleepms(500);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "click 1"));
  os::sleepms(900);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "click 1"));
  os::sleepms(700);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "click 1"));
  ASSERT_TRUE(game.AwaitState("screen=none", 20000)) << "the shot plays\n" << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  os::sleepms(500);

  // Save shot: the comment's prompt, typed over its default, and the box
  // with the file's name.
  ASSERT_TRUE(Xdotool(xdotool, x.display, "keydown alt key a keyup alt"));
  ASSERT_TRUE(game.AwaitState("screen=TextPromptDialog", 10000)) << game.Output();
  os::sleepms(300);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "key --repeat 12 BackSpace"));
  ASSERT_TRUE(Xdotool(xdotool, x.display, "type --delay 60 'Long drive'"));
  ASSERT_TRUE(Xdotool(xdotool, x.display, "key Return"));
  ASSERT_TRUE(game.AwaitState("screen=MessageDialog", 10000)) << game.Output();
  for (int i = 0; i < 50 && game.Output().find("box: FILE SAVED AS:") == std::string::npos; ++i) os::sleepms(100);
  EXPECT_NE(game.Output().find("box: FILE SAVED AS: SHOT0001.DAT"), std::string::npos) << game.Output();
  std::ifstream saved(home.dir() + "/SAVESHOT/SHOT0001.DAT", std::ios::binary);
  const std::vector<char> record((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  ASSERT_EQ(record.size(), 700u) << "the highlight's record";
  // The comment follows the marker and the 16-byte file name.
  EXPECT_EQ(std::string(record.data() + 17), "Long drive");
  os::sleepms(300);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "key Return"));
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 10000)) << game.Output();
  os::sleepms(500);

  // Replay -> Tower-cam: the list's third row of six above the label; the
  // replay takes the screen and the tower's window shows over the view.
  ASSERT_TRUE(Xdotool(xdotool, x.display, "keydown alt key r keyup alt"));
  os::sleepms(800);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "mousemove 450 502"));
  os::sleepms(300);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "mousedown 1"));
  os::sleepms(200);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "mouseup 1"));
  ASSERT_TRUE(game.AwaitState("screen=none", 10000)) << "the replay runs\n" << game.Output();
  std::vector<uint16_t> replay;
  for (int i = 0; i < 60 && outline(replay) < 150; ++i) {
    replay = Screenshot(import, x.display, shot);
    if (outline(replay) < 150) os::sleepms(100);
  }
  EXPECT_GE(outline(replay), 150) << "the tower camera's window";
  EXPECT_LT(fmtest::Likeness(replay, tee), 0.98) << "the replay is no picture of the tee";
  KeepShot(import, x.display, "replay-tower.png");
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  os::sleepms(500);

  // Ok ends the shot: the next turn.
  ASSERT_TRUE(Xdotool(xdotool, x.display, "mousemove 600 580"));
  os::sleepms(500);
  ASSERT_TRUE(Xdotool(xdotool, x.display, "click 1"));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 30000)) << game.Output();
  EXPECT_EQ(game.client.Send("close"), "ok");
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

}  // namespace
