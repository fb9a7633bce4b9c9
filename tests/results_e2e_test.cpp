// The result boards in the built program on a real X server, driven by
// xdotool as a person would: a skins game's opening board and the
// tournament's leader board show their panels, title bars and buttons on
// the presented frame, More turns the leader board's page, and Continue
// (its key, C) lets the round go on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "front/main_menu.h"
#include "os/time.h"
#include "tests/support/game_process.h"
#include "tests/support/x_screen.h"
#include "tests/support/xserver.h"

namespace {

using fmtest::kFrameH;
using fmtest::kFrameW;

struct Screen {
  std::vector<uint16_t> px;
  // Pixels of the rectangle that pass the test.
  template <typename F>
  int Count(int left, int top, int right, int bottom, F test) const {
    int n = 0;
    for (int y = top; y < bottom && !px.empty(); ++y)
      for (int x = left; x < right; ++x) n += test(px[size_t(y) * kFrameW + x]) ? 1 : 0;
    return n;
  }
};

bool Red(uint16_t p) { return (p >> 11) > 18 && ((p >> 5) & 63) < 24 && (p & 31) < 12; }
bool White(uint16_t p) { return (p >> 11) > 28 && ((p >> 5) & 63) > 58 && (p & 31) > 28; }

class ResultBoards : public testing::Test {
 protected:
  void SetUp() override {
    xdotool_ = fmtest::Which("xdotool");
    if (xdotool_.empty()) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(std::filesystem::exists(fmtest::kProgram));
    if (!x_.Start("800x600x24")) GTEST_SKIP() << "Xvfb is not available";
  }
  bool Xdotool(const std::string& args) {
    return std::system(("DISPLAY=" + x_.display + " " + xdotool_ + " " + args).c_str()) == 0;
  }
  void Click(int cx, int cy) {
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(cx) + " " + std::to_string(cy)));
    os::sleepms(300);
    ASSERT_TRUE(Xdotool("click 1"));
  }
  // The environment of the program on the X server (the leak checker looks
  // at the headless runs, not at SDL's X libraries).
  std::vector<std::pair<std::string, std::string>> Environment() const {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string noLeaks = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    return {{"DISPLAY", x_.display}, {"SDL_VIDEODRIVER", "x11"}, {"ASAN_OPTIONS", noLeaks}};
  }
  static Screen Frame(fmtest::GameProcess& game) {
    Screen s;
    int w = 0, h = 0;
    if (!game.client.Frame(&s.px, &w, &h) || w != kFrameW || h != kFrameH) s.px.clear();
    return s;
  }
  // The round left by End game, then the modes screen's row and the tee.
  void StartMode(fmtest::GameProcess& game, int row, int settingsRows) {
    os::sleepms(500);
    Click(455, 580);
    os::sleepms(1500);
    // "End game", the list's first row; a match asks whether to save, NO.
    Click(465, fmtest::SettingsRowY(0, settingsRows));
    if (!game.AwaitState("screen=MainMenuScreen", 5000)) {
      ASSERT_TRUE(Xdotool("key n"));
      ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
    }
    os::sleepms(1000);
    Click(kModesButtonX + 90, kModesButtonY + 32);
    ASSERT_TRUE(game.AwaitState("screen=ModesScreen", 10000)) << game.Output();
    os::sleepms(500);
    Click(560, 204 + 36 * row + 8);
    os::sleepms(500);
    Click(656 + 30, 565 + 8);
    ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
    os::sleepms(500);
    Click(kTeeButtonX + 40, kTeeButtonY + 60);
  }
  std::string xdotool_;
  fmtest::Xvfb x_;
};

TEST_F(ResultBoards, TheSkinsAndLeaderBoardsShowPageAndContinueTheRound) {
  fmtest::Installation home;
  fmtest::GameProcess game(home.dir(), "/NODEMO", Environment());
  ASSERT_TRUE(game.Connect()) << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();

  // Skins (the modes list's fourth row): its board opens the round.
  StartMode(game, 3, fmtest::kPracticeSettingsRows);
  ASSERT_TRUE(game.AwaitState("screen=SkinsResultsDialog", 30000)) << game.Output();
  os::sleepms(800);
  Screen skins = Frame(game);
  ASSERT_FALSE(skins.px.empty());
  EXPECT_GT(skins.Count(250, 36, 550, 64, Red), 2000) << "the title's red bar";
  EXPECT_GT(skins.Count(260, 40, 540, 60, White), 150) << "the title's lettering";
  EXPECT_GT(skins.Count(494, 406, 606, 434, White), 100) << "CONTINUE's lettering";
  EXPECT_GT(skins.Count(130, 186, 330, 206, White), 40) << "the golfer's row";
  ASSERT_TRUE(Xdotool("key c"));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1", 30000)) << game.Output();
  EXPECT_FALSE(game.AwaitState("screen=MainMenuScreen", 2000)) << "the round goes on";

  // The tournament (third row): its leader board of the field, paged.
  StartMode(game, 2, fmtest::kSettingsRows);
  ASSERT_TRUE(game.AwaitState("screen=LeaderBoardDialog", 30000)) << game.Output();
  os::sleepms(800);
  Screen first = Frame(game);
  ASSERT_FALSE(first.px.empty());
  EXPECT_GT(first.Count(200, 36, 600, 64, Red), 2000);
  EXPECT_GT(first.Count(544, 370, 656, 398, White), 100) << "CONTINUE";
  EXPECT_GT(first.Count(144, 370, 256, 398, White), 60) << "MORE";
  const int rowInk = first.Count(100, 142, 700, 362, White);
  EXPECT_GT(rowInk, 1000) << "ten rows of the field";
  ASSERT_TRUE(Xdotool("key m"));
  Screen second;
  int differing = 0;
  for (int i = 0; i < 40 && differing < 500; ++i) {
    os::sleepms(100);
    second = Frame(game);
    differing = 0;
    for (int y = 142; y < 362 && !second.px.empty(); ++y)
      for (int x = 100; x < 700; ++x)
        differing += first.px[size_t(y) * kFrameW + x] != second.px[size_t(y) * kFrameW + x];
  }
  EXPECT_GE(differing, 500) << "More shows the next ten";
  EXPECT_GT(second.Count(250, 36, 550, 64, Red), 2000) << "the same board";
  ASSERT_TRUE(Xdotool("key c"));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1", 30000)) << game.Output();

  EXPECT_EQ(game.client.Send("close"), "ok");
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

}  // namespace
