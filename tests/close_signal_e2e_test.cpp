// SIGTERM, SIGINT and SIGHUP close the running program as its close box does: what
// the close saves is saved, whatever box or modal loop is open, and a second
// signal ends it at once.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/app_main.h"
#include "os/instance.h"
#include "tests/support/e2e_game.h"
#include "tests/support/x_screen.h"
#include "tools/mkdata/writers/round_files.h"

namespace fs = std::filesystem;

namespace {

using fmtest::E2eGame;
using fmtest::GameProcess;
using fmtest::E2eOptions;
using fmtest::Installation;

// The program headless on the test's installation, on its test clock.
E2eOptions On(const Installation& home) {
  E2eOptions o;
  o.xserver = false;
  o.home = home.dir();
  return o;
}

// Long enough for the shutdown; a program that waits for a click (the
// fault) never gets there.
constexpr int kEndsWithinMs = 20000;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The processes the program has started (SDL shows each box in one).
std::vector<pid_t> Children(pid_t pid) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream f(t.path() / "children");
    for (long c; f >> c;) found.push_back(static_cast<pid_t>(c));
  }
  return found;
}

TEST(CloseSignal, EndsTheRoundTheMenusBoxAndSavesThePreferences) {
  struct Case {
    const char* what;
    int signo;
    bool overBox;  // the game's own box over the menu, before the main loop
  } cases[] = {
      {"SIGTERM in the round", SIGTERM, false},
      {"SIGINT in the round", SIGINT, false},
      {"SIGHUP in the round", SIGHUP, false},
      {"SIGTERM under the game's box", SIGTERM, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation home;
    if (c.overBox) {
      // A last game of another version: reported in a box before the loop.
      std::ofstream f(home.dir() + "/LastGame.dat", std::ios::binary);
      const char word[] = {23, 0, 0, 0, 1, 2, 3, 4};
      f.write(word, sizeof word);
    }
    E2eGame game(On(home));
    ASSERT_TRUE(game.Start()) << game.Why();
    ASSERT_TRUE(game.AwaitState(c.overBox ? "screen=MessageDialog" : "screen=InRoundScreen credits=0 loop=1"))
        << game.Output();
    ASSERT_EQ(kill(game.Process().Pid(), c.signo), 0);
    EXPECT_EQ(game.Wait(kEndsWithinMs), 0) << game.Output();
    // The close wrote the preferences, whole.
    EXPECT_EQ(FileBytes(home.dir() + "/qrfpro.dat"), mkdata::prefsfilebytes({}));
  }
}

TEST(CloseSignal, ASecondSignalEndsAtOnce) {
  Installation home;
  E2eGame game(On(home));
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  ASSERT_EQ(kill(game.Process().Pid(), SIGTERM), 0);
  ASSERT_EQ(kill(game.Process().Pid(), SIGTERM), 0);
  // The second one is there long before the close has saved anything; were
  // the close done first, it ended normally. Either way, it ends.
  const int status = game.Wait(kEndsWithinMs);
  EXPECT_TRUE(status == 128 + SIGTERM || status == 0) << status << game.Output();
}

// Started under nohup, the hang-up stays ignored: the game plays on.
TEST(CloseSignal, AHangUpIgnoredAtTheStartStaysIgnored) {
  Installation home;
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
  E2eGame game(On(home));
  const bool started = game.Start();
  sigaction(SIGHUP, &before, nullptr);
  ASSERT_TRUE(started) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  ASSERT_EQ(kill(game.Process().Pid(), SIGHUP), 0);
  game.Advance(1000);
  EXPECT_TRUE(game.AwaitState("screen=InRoundScreen")) << game.Output();
  EXPECT_EQ(game.Standing(), "running");
}

// A system box on a real display (a second game refused) waits for a click;
// the signal ends it and the program with it, and leaves no box behind.
TEST(CloseSignal, EndsASystemBoxOnTheScreen) {
  Installation home;
  ASSERT_EQ(os::claiminstance(home.dir()), os::InstanceClaim::claimed);
  // The box comes before the program's time matters: on the wall clock.
  E2eOptions o;
  o.home = home.dir();
  o.args = "";
  o.testClock = false;
  E2eGame game(o);
  ASSERT_TRUE(game.Start()) << game.Why();
  GameProcess& refused = game.Process();
  std::vector<pid_t> box;
  for (int waited = 0; box.empty() && waited < kEndsWithinMs; waited += 20) {
    usleep(20000);
    box = Children(refused.Pid());
  }
  ASSERT_FALSE(box.empty()) << "the box never came: " << refused.Output();
  usleep(300000);  // on the screen
  EXPECT_EQ(refused.Standing(), "running") << "the box waits for a click";
  ASSERT_EQ(kill(refused.Pid(), SIGTERM), 0);
  // Before any window, the refusal's own end or the signal's.
  const int status = refused.Wait(kEndsWithinMs);
  EXPECT_TRUE(status == kSecondInstanceExitStatus || status == 128 + SIGTERM) << status << refused.Output();
  for (pid_t p : box) {
    // Gone, and reaped by the program (a zombie left to init is not).
    std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
    EXPECT_FALSE(stat.good()) << "box process " << p << " left behind";
  }
  os::releaseinstance();
}

// The window taken from the program from outside, as xdotool's windowclose
// (the window destroyed) and windowkill or xkill (its connection cut) do.
// Destroyed, it closes as by its close box, and saves what that saves; cut
// off, it ends at once, the lock with it. Either way the next start comes up.
TEST(WindowGone, TheProgramClosesOrEndsAndTheNextStartComesUp) {
  struct Case {
    const char* what;
    bool cut;  // the connection, else the window
    int status;
    bool savesPreferences;
  } cases[] = {
      {"the window destroyed", false, 0, true},
      {"the connection cut", true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation home;
    E2eOptions o;
    o.home = home.dir();
    E2eGame game(o);
    ASSERT_TRUE(game.Start()) << game.Why();
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
    ASSERT_TRUE(fmtest::TakeWindowAway(game.Display(), "Fairmoor Links", c.cut));
    EXPECT_EQ(game.Wait(kEndsWithinMs), c.status) << game.Output();
    EXPECT_EQ(Children(game.Process().Pid()), std::vector<pid_t>{}) << "a box left behind";
    // Made empty at the start; the close writes it whole.
    EXPECT_EQ(FileBytes(home.dir() + "/qrfpro.dat"),
              c.savesPreferences ? mkdata::prefsfilebytes({}) : std::vector<uint8_t>{});

    E2eOptions headless = On(home);
    E2eGame next(headless);
    ASSERT_TRUE(next.Start()) << next.Why();
    EXPECT_TRUE(next.AwaitState("screen=InRoundScreen credits=0 loop=1")) << next.Output();
  }
}

}  // namespace
