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
#include "os/time.h"
#include "tests/support/game_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xserver.h"
#include "tools/mkdata/marven.h"

namespace {

using fmtest::kFrameH;
using fmtest::kFrameW;

// The program on an X server of its own, driven by xdotool.
class XRun {
 public:
  bool Start() {
    import_ = fmtest::Which("import");
    xdotool_ = fmtest::Which("xdotool");
    if (import_.empty() || xdotool_.empty() || !x_.Start("800x600x24")) return false;
    const char* asan = std::getenv("ASAN_OPTIONS");
    // SDL unloads the X libraries at its end, whose leftovers no
    // suppression can name: leaks are looked for in the headless runs.
    const std::string noLeaks = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    game_ = std::make_unique<fmtest::GameProcess>(
        home_.dir(), "/NODEMO",
        std::vector<std::pair<std::string, std::string>>{
            {"DISPLAY", x_.display}, {"SDL_VIDEODRIVER", "x11"}, {"ASAN_OPTIONS", noLeaks}});
    return true;
  }
  fmtest::GameProcess& game() { return *game_; }
  const std::string& home() const { return home_.dir(); }
  bool Do(const std::string& args) {
    return std::system(("DISPLAY=" + x_.display + " " + xdotool_ + " " + args).c_str()) == 0;
  }
  bool Click(int x, int y) {
    if (!Do("mousemove " + std::to_string(x) + " " + std::to_string(y))) return false;
    os::sleepms(300);
    return Do("click 1");
  }
  // The screen as RGB565, empty when it cannot be taken; also kept as a
  // PNG where FM_SHOT_DIR names a folder, for a person to look at.
  std::vector<uint16_t> Shot(const char* keep = nullptr) {
    const std::string file = tmp_ / "screen.rgb";
    if (std::system((import_ + " -display " + x_.display + " -window root -depth 8 rgb:" + file + " 2>/dev/null").c_str()))
      return {};
    if (const char* dir = std::getenv("FM_SHOT_DIR"); dir && keep)
      (void)std::system((import_ + " -display " + x_.display + " -window root png:" + dir + "/" + keep + " 2>/dev/null").c_str());
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (rgb.size() != size_t(kFrameW) * kFrameH * 3) return {};
    std::vector<uint16_t> px(size_t(kFrameW) * kFrameH);
    for (size_t i = 0; i < px.size(); ++i)
      px[i] = uint16_t((rgb[3 * i] >> 3) << 11 | (rgb[3 * i + 1] >> 2) << 5 | rgb[3 * i + 2] >> 3);
    return px;
  }
  // The lines of the trace that begin with prefix.
  std::vector<std::string> Trace(const std::string& prefix) {
    std::vector<std::string> lines;
    const std::string out = game_->Output();
    for (size_t at = 0; at < out.size();) {
      const size_t end = out.find('\n', at);
      if (end == std::string::npos) break;
      if (out.compare(at, prefix.size(), prefix) == 0) lines.push_back(out.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
  // The line of the prefix numbered index, once written; "" after timeoutMs.
  std::string AwaitTrace(const std::string& prefix, size_t index, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
      const std::vector<std::string> lines = Trace(prefix);
      if (lines.size() > index) return lines[index];
      os::sleepms(100);
    }
    return "";
  }
  // The round left through the Settings tear-off's "Quit game" (its row's
  // lettering shows once the list is up), and the round's question if any.
  bool LeaveRound() {
    os::sleepms(500);
    if (!Click(455, 580)) return false;
    for (int i = 0; i < 50 && White(Shot(), 430, 542, 510, 558) < 20; ++i) os::sleepms(100);
    os::sleepms(300);
    if (!Click(465, 550)) return false;
    if (game_->AwaitState("screen=MainMenuScreen", 5000)) return true;
    return Do("key Return") && game_->AwaitState("screen=MainMenuScreen", 20000);
  }
  static int White(const std::vector<uint16_t>& s, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; !s.empty() && y < bottom; ++y)
      for (int x = left; x < right; ++x) n += s[size_t(y) * kFrameW + x] == 0xFFFF;
    return n;
  }
  // Light lettering, white or the list's green of a selected row.
  static int Light(const std::vector<uint16_t>& s, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; !s.empty() && y < bottom; ++y)
      for (int x = left; x < right; ++x) n += ((s[size_t(y) * kFrameW + x] >> 5) & 63) > 52;
    return n;
  }

 private:
  std::string import_, xdotool_;
  fmtest::Xvfb x_;
  fmtest::Installation home_;
  fmtest::TempDir tmp_{"fm-highlights"};
  std::unique_ptr<fmtest::GameProcess> game_;
};

// "rest (x, y, z)" of a "shot:" line.
std::string RestOf(const std::string& line) {
  const size_t at = line.find("rest (");
  if (at == std::string::npos) return "";
  return line.substr(at, line.find(')', at) + 1 - at);
}

}  // namespace

// A drive of the default round kept as "Long drive"; on the main menu Alt+H
// opens the list with that shot and its lines; the tee replays it to the
// rest it had, and back on the list Delete and OK take it off the list and
// out of the folder.
TEST(HighlightsOnScreen, ASavedShotIsListedReplayedToItsRestAndDeleted) {
  XRun run;
  if (!run.Start()) GTEST_SKIP() << "Xvfb, imagemagick's import or xdotool is not available";
  fmtest::GameProcess& game = run.game();
  ASSERT_TRUE(game.Connect()) << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  ASSERT_FALSE(run.AwaitTrace("aim (turn)", 0, 60000).empty()) << game.Output();
  os::sleepms(800);

  // The swing on the meter's dial, then the choices after the shot.
  ASSERT_TRUE(run.Do("mousemove 630 470"));
  os::sleepms(500);
  ASSERT_TRUE(run.Do("click 1"));
  os::sleepms(900);
  ASSERT_TRUE(run.Do("click 1"));
  os::sleepms(700);
  ASSERT_TRUE(run.Do("click 1"));
  const std::string played = run.AwaitTrace("shot:", 0, 30000);
  ASSERT_FALSE(played.empty()) << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  os::sleepms(500);

  // Saved with its comment: the prompt, then the file's name.
  ASSERT_TRUE(run.Do("keydown alt key a keyup alt"));
  ASSERT_TRUE(game.AwaitState("screen=TextPromptDialog", 10000)) << game.Output();
  os::sleepms(300);
  ASSERT_TRUE(run.Do("key --repeat 12 BackSpace"));
  ASSERT_TRUE(run.Do("type --delay 60 'Long drive'"));
  ASSERT_TRUE(run.Do("key Return"));
  ASSERT_TRUE(game.AwaitState("screen=MessageDialog", 10000)) << game.Output();
  for (int i = 0; i < 50 && game.Output().find("box: FILE SAVED AS:") == std::string::npos; ++i) os::sleepms(100);
  ASSERT_NE(game.Output().find("box: FILE SAVED AS: SHOT0001.DAT"), std::string::npos) << game.Output();
  os::sleepms(300);
  ASSERT_TRUE(run.Do("key Return"));
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 10000)) << game.Output();
  const std::string file = run.home() + "/SAVESHOT/SHOT0001.DAT";
  ASSERT_TRUE(std::filesystem::exists(file));

  // Ok ends the shot; the next turn's Quit game leads to the main menu.
  os::sleepms(500);
  ASSERT_TRUE(run.Click(600, 580));
  ASSERT_FALSE(run.AwaitTrace("aim (turn)", 1, 60000).empty()) << game.Output();
  ASSERT_TRUE(run.LeaveRound()) << game.Output();
  os::sleepms(800);

  // Alt+H: the list with the shot, its title bar and its four lines.
  ASSERT_TRUE(run.Do("keydown alt key h keyup alt"));
  ASSERT_TRUE(game.AwaitState("screen=HighlightsScreen", 10000)) << game.Output();
  const std::string shown = run.AwaitTrace("highlight: ", 0, 5000);
  EXPECT_EQ(shown, "highlight: SHOT0001.DAT \"Long drive\" hole 9 club 0") << game.Output();
  std::vector<uint16_t> list;
  for (int i = 0; i < 30 && XRun::White(list, kHighlightsPanelLeft, kHighlightsPanelTop, kHighlightsPanelRight,
                                        kHighlightsPanelBottom) < 400;
       ++i) {
    os::sleepms(200);
    list = run.Shot("highlights-list.png");
  }
  EXPECT_GE(XRun::Light(list, kHighlightsListX, kHighlightsListY, kHighlightsListX + kHighlightsListWidth,
                        kHighlightsListY + 20),
            40)
      << "the shot's row";
  EXPECT_GE(XRun::White(list, kHighlightsPanelLeft, kHighlightsPanelTop, kHighlightsPanelRight, kHighlightsPanelBottom),
            400)
      << "the shot's lines";
  EXPECT_GE(XRun::White(list, 220, 400, 400, 428), 40) << "the comment's title bar";

  // The tee replays it: the same rest as when it was played.
  ASSERT_TRUE(run.Click(kHighlightsPlayX + 40, kHighlightsPlayY + 60));
  ASSERT_FALSE(run.AwaitTrace("highlight replay: SHOT0001.DAT", 0, 10000).empty()) << game.Output();
  const std::string replayed = run.AwaitTrace("shot:", 1, 60000);
  ASSERT_FALSE(replayed.empty()) << game.Output();
  EXPECT_EQ(RestOf(replayed), RestOf(played)) << played << "\n" << replayed;
  std::printf("played:   %s\nreplayed: %s\n", played.c_str(), replayed.c_str());
  EXPECT_FALSE(RestOf(played).empty());
  ASSERT_FALSE(run.AwaitTrace("after shot:", 1, 90000).empty()) << game.Output();
  os::sleepms(800);
  ASSERT_TRUE(run.Click(600, 580));
  ASSERT_TRUE(game.AwaitState("screen=HighlightsScreen", 30000)) << "the replay's Ok leads back\n" << game.Output();
  ASSERT_FALSE(run.AwaitTrace("highlight: ", 1, 5000).empty()) << "the list read again\n" << game.Output();

  // Delete asks; OK takes the shot off the list and out of the folder.
  // The round kept its best shot too ("SHOTBEST.DAT"): deleted the same
  // way, the list is empty.
  const std::string best = run.home() + "/SAVESHOT/SHOTBEST.DAT";
  for (const std::string& gone : {file, best}) {
    SCOPED_TRACE(gone);
    if (!std::filesystem::exists(gone)) continue;
    os::sleepms(800);
    ASSERT_TRUE(run.Click(kHighlightsDeleteX + 52, kHighlightsDeleteY + 20));
    ASSERT_TRUE(game.AwaitState("screen=ConfirmDialog", 10000)) << game.Output();
    os::sleepms(500);
    // The panel at (300, 225), 380 x 110: OK 135 pixels left of its right
    // edge and 30 over its foot.
    ASSERT_TRUE(run.Click(300 + 380 - 135, 225 + 110 - 30));
    ASSERT_TRUE(game.AwaitState("screen=HighlightsScreen", 10000)) << game.Output();
    for (int i = 0; i < 50 && std::filesystem::exists(gone); ++i) os::sleepms(100);
    EXPECT_FALSE(std::filesystem::exists(gone));
  }
  EXPECT_TRUE(std::filesystem::is_empty(run.home() + "/SAVESHOT"));
  os::sleepms(800);
  const std::vector<uint16_t> empty = run.Shot("highlights-empty.png");
  EXPECT_LT(XRun::Light(empty, kHighlightsListX, kHighlightsListY, kHighlightsListX + kHighlightsListWidth,
                        kHighlightsListY + 40),
            10)
      << "no row";
  EXPECT_LT(XRun::White(empty, kHighlightsPanelLeft, kHighlightsPanelTop, kHighlightsPanelRight,
                        kHighlightsPanelBottom),
            40)
      << "no lines";

  // Main menu gives the round's game back.
  ASSERT_TRUE(run.Do("key Escape"));
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
  EXPECT_EQ(game.client.Send("close"), "ok");
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// Modes -> Practice -> Main menu -> tee: the practice screen with the
// course's holes; hole 1 is on, hole 2 is turned on, and Practice plays two
// holes from the first.
TEST(HighlightsOnScreen, APracticeGamesTeeAsksForTheHolesAndPlaysTheFirstChosen) {
  XRun run;
  if (!run.Start()) GTEST_SKIP() << "Xvfb, imagemagick's import or xdotool is not available";
  fmtest::GameProcess& game = run.game();
  ASSERT_TRUE(game.Connect()) << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  ASSERT_TRUE(run.LeaveRound()) << game.Output();
  os::sleepms(800);

  ASSERT_TRUE(run.Click(kModesButtonX + 90, kModesButtonY + 32));
  ASSERT_TRUE(game.AwaitState("screen=ModesScreen", 10000)) << game.Output();
  os::sleepms(500);
  ASSERT_TRUE(run.Click(560, 204 + 8));  // the list's first row: practice
  os::sleepms(500);
  ASSERT_TRUE(run.Click(656 + 30, 565 + 8));
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 10000)) << game.Output();
  os::sleepms(800);

  ASSERT_TRUE(run.Click(kTeeButtonX + 40, kTeeButtonY + 60));
  ASSERT_TRUE(game.AwaitState("screen=PracticeScreen", 10000)) << game.Output();
  EXPECT_TRUE(run.Trace("tee off:").size() == 1) << "no round yet\n" << game.Output();
  os::sleepms(800);
  const auto holes = mkdata::marvendescriptor().mapPos;
  const std::vector<uint16_t> before = run.Shot("practice.png");
  ASSERT_TRUE(run.Click(holes[1][0], holes[1][1]));
  os::sleepms(800);
  const std::vector<uint16_t> after = run.Shot("practice-two-holes.png");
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
  ASSERT_TRUE(run.Click(656 + 30, 565 + 8));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 30000)) << game.Output();
  EXPECT_NE(game.Output().find("practice: 2 holes from hole 1"), std::string::npos) << game.Output();
  const std::vector<std::string> tees = run.Trace("tee off:");
  ASSERT_EQ(tees.size(), 2u) << game.Output();
  EXPECT_EQ(tees[1], "tee off: game type 1 on MARVEN, hole 1");
  EXPECT_EQ(game.client.Send("close"), "ok");
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}
