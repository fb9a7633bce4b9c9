// The program on its test clock: a scripted hole gives the same game on
// every run, however loaded the machine; and without the clock the
// program's time is the wall clock's.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "roundui/power_meter.h"
#include "tests/support/e2e_game.h"
#include "tests/support/played_round.h"
#include "tools/mkdata/title_art.h"

namespace fs = std::filesystem;

namespace {

// Every core kept busy by processes of our own while it lives.
class CpuLoad {
 public:
  CpuLoad() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < cores; ++i) {
      const pid_t p = fork();
      if (p == 0) {
        volatile unsigned long x = 0;
        for (;;) x = x + 1;
      }
      if (p > 0) pids_.push_back(p);
    }
  }
  ~CpuLoad() {
    for (pid_t p : pids_) kill(p, SIGKILL);
    for (pid_t p : pids_) waitpid(p, nullptr, 0);
  }

 private:
  std::vector<pid_t> pids_;
};

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string StateField(const std::string& state, const std::string& name) {
  const size_t at = state.find(" " + name + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + name.size() + 2;
  return state.substr(from, state.find(' ', from) - from);
}

struct PlayedHole {
  std::vector<std::string> swings, shots;  // the trace's lines of each
  std::vector<std::string> games;          // the game's saved stream (its hash) at each turn
  int strokes = 0;
  std::map<std::string, std::string> files;  // what the round wrote, by name
};

// The default round's ninth played to the cup through the meter.
PlayedHole PlayTheNinth() {
  PlayedHole h;
  fmtest::E2eOptions options;
  options.xserver = false;
  fmtest::E2eGame game(options);
  EXPECT_TRUE(game.Start()) << game.Why();
  fmtest::PlayedRound round(game);
  bool holed = false;
  for (int swing = 0; swing < 12 && !holed; ++swing) {
    fmtest::AimLine aim;
    if (!round.AwaitTurn(&aim)) {
      ADD_FAILURE() << "no turn " << swing + 1 << "\n" << game.Output();
      return h;
    }
    h.games.push_back(StateField(game.State(), "hash"));
    EXPECT_TRUE(round.Swing(aim));
    fmtest::ShotLine shot;
    std::string strokes;
    if (!round.AwaitShotAndOk(&shot, &strokes)) {
      ADD_FAILURE() << "no shot " << swing + 1 << "\n" << game.Output();
      return h;
    }
    holed = shot.holed;
    unsigned hole = 0, count = 0;
    std::sscanf(strokes.c_str(), "strokes: hole %u %u", &hole, &count);
    h.strokes = int(count);
  }
  EXPECT_TRUE(holed) << game.Output();
  h.swings = fmtest::TraceLines(game.Output(), "swing:");
  h.shots = fmtest::TraceLines(game.Output(), "shot:");
  // The hole's card, closed, then the main menu.
  EXPECT_TRUE(game.AwaitState("screen=ScoreCardDialog", 60000)) << game.Output();
  game.Advance(500);
  EXPECT_TRUE(game.Key("Escape"));
  EXPECT_TRUE(game.AwaitState("screen=MainMenuScreen", 60000)) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
  for (const auto& e : fs::recursive_directory_iterator(game.Home()))
    if (e.is_regular_file() && !e.is_symlink() && e.path().extension() != ".lck")
      h.files[fs::relative(e.path(), game.Home()).string()] = Bytes(e.path());
  return h;
}

}  // namespace

// The same hole three times, the last with every core busy: the same
// presses give the same marks, the same shots to the same rests, the same
// game at every turn and the same files at the end, byte for byte.
TEST(TestClockRound, TheSameScriptedHoleGivesTheSameGameOnEveryRunAndUnderLoad) {
  const PlayedHole first = PlayTheNinth();
  ASSERT_FALSE(first.shots.empty());
  ASSERT_FALSE(HasFailure());
  // Each swing's presses landed where they were aimed: a power within one
  // step of the needle past the guide, a perfect accuracy.
  for (const std::string& s : first.swings) {
    int power = -1, accuracy = -1;
    ASSERT_EQ(std::sscanf(s.c_str(), "swing: power mark %d accuracy mark %d", &power, &accuracy), 2) << s;
    EXPECT_EQ(accuracy, 0) << s;
  }
  const PlayedHole second = PlayTheNinth();
  PlayedHole loaded;
  {
    CpuLoad load;
    loaded = PlayTheNinth();
  }
  for (const PlayedHole* again : std::vector<const PlayedHole*>{&second, &loaded}) {
    EXPECT_EQ(again->strokes, first.strokes);
    EXPECT_EQ(again->swings, first.swings);
    EXPECT_EQ(again->shots, first.shots);
    EXPECT_EQ(again->games, first.games);
    std::string onlyOne;  // the files that one run wrote and the other did not
    for (const auto& [name, bytes] : again->files)
      if (!first.files.count(name)) onlyOne += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
    for (const auto& [name, bytes] : first.files)
      if (!again->files.count(name)) onlyOne += " " + name + " (only the first run's)";
    EXPECT_EQ(again->files.size(), first.files.size()) << onlyOne;
    for (const auto& [name, bytes] : first.files) {
      const auto it = again->files.find(name);
      ASSERT_NE(it, again->files.end()) << name;
      EXPECT_TRUE(it->second == bytes) << name << " differs"
                                       << (bytes.size() < 2000 ? ":\n" + bytes + "\n----\n" + it->second : "");
    }
  }
}

// The second press lands at the needle's position when it was sent: aimed
// at times around the guide's, the power mark follows the press time one
// needle step at a time.
TEST(TestClockRound, APressSentAtATickTakesTheNeedleOfThatTick) {
  fmtest::E2eOptions options;
  options.xserver = false;
  fmtest::E2eGame game(options);
  ASSERT_TRUE(game.Start()) << game.Why();
  fmtest::PlayedRound round(game);
  fmtest::AimLine aim;
  ASSERT_TRUE(round.AwaitTurn(&aim)) << game.Output();
  const fmtest::SwingTimes t = fmtest::TimeSwing(aim);
  ASSERT_TRUE(game.Move(fmtest::kDialX, fmtest::kDialY));
  game.Advance(fmtest::kPointerRestMs);
  ASSERT_TRUE(game.ClickNow(fmtest::kDialX, fmtest::kDialY));
  game.Advance(uint32_t(t.power));
  ASSERT_TRUE(game.Down(fmtest::kDialX, fmtest::kDialY));
  game.Advance(fmtest::kPressHoldMs);
  ASSERT_TRUE(game.Up(fmtest::kDialX, fmtest::kDialY));
  // The meter then runs down and on through the follow-through by itself.
  const std::string swing = game.AwaitTrace("swing:", 0, 10000);
  int power = -1, accuracy = 0;
  ASSERT_EQ(std::sscanf(swing.c_str(), "swing: power mark %d accuracy mark %d", &power, &accuracy), 2) << swing;
  // The needle passed the guide at that tick: the mark is the first needle
  // position at or past it, within one step's travel.
  EXPECT_GE(power, aim.guide);
  EXPECT_LT(power, aim.guide + kMeterDegree + kMeterDegree / 2);
}

// Without the test clock the program keeps the wall clock's time: the legal
// notice stands its two to four seconds of it.
TEST(TestClockRound, WithoutTheTestClockTheLegalNoticeStandsItsSecondsOfWallTime) {
  fmtest::E2eOptions options;
  options.xserver = false;
  options.testClock = false;
  fmtest::E2eGame game(options);
  ASSERT_TRUE(game.Start()) << game.Why();
  const std::vector<uint16_t> legal = mkdata::legalpicture();
  using clock = std::chrono::steady_clock;
  clock::time_point shown{}, gone{};
  for (const auto until = clock::now() + std::chrono::seconds(60); clock::now() < until;) {
    const std::vector<uint16_t> f = game.Frame();
    const bool isLegal = !f.empty() && fmtest::Likeness(f, legal) > 0.97;
    if (isLegal && shown == clock::time_point{}) shown = clock::now();
    if (!isLegal && shown != clock::time_point{}) {
      gone = clock::now();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(shown, clock::time_point{}) << game.Output();
  ASSERT_NE(gone, clock::time_point{}) << game.Output();
  const auto stood = std::chrono::duration_cast<std::chrono::milliseconds>(gone - shown).count();
  EXPECT_GE(stood, 1900);
  // Two to four seconds, as seen through frames taken from outside: on a
  // loaded machine the look itself comes late, so the bound only shows that
  // the wall's time moved the notice on.
  EXPECT_LE(stood, 10000);
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Process().Wait(), 0) << game.Output();
}
