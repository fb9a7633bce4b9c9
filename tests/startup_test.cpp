// The built program, started as a player would start it (headless), and
// driven through its test-only control.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/app_main.h"
#include "front/main_menu.h"
#include "os/instance.h"
#include "tests/support/control_client.h"
#include "tests/support/e2e_game.h"
#include "tests/support/game_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_screen.h"
#include "tools/mkdata/title_art.h"
#include "tools/mkdata/writers/round_files.h"

namespace fs = std::filesystem;

namespace {

using fmtest::E2eGame;
using fmtest::E2eOptions;
using fmtest::GameProcess;
using fmtest::Installation;
using fmtest::kProgram;
using fmtest::Likeness;

// The program headless on an installation of the test's own, on its test
// clock.
E2eOptions Headless(const std::string& home, const std::string& args = "/NODEMO") {
  E2eOptions o;
  o.xserver = false;
  o.home = home;
  o.args = args;
  return o;
}

int StampPixels(const std::vector<uint16_t>& frame) {
  return fmtest::StampPixels(frame, mkdata::kStampCornerLeft, mkdata::kStampCornerTop);
}

struct GameRun {
  int status = -1;
  std::string output;
};

// Runs the game with its installation at home; never waits more than a minute.
GameRun RunGame(const std::string& home, const std::string& args = "") {
  const std::string cmd = "FAIRMOOR_HOME='" + home + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 '" +
                          kProgram + "' " + args + " 2>&1";
  GameRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  // A refused or failed start is still no place for a sanitizer's report.
  EXPECT_EQ(fmtest::SanitizerReport(r.output), "") << "the program under test (" << kProgram << ") reported it";
  return r;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is missing: build the fairmoor target";
  }
  // Once the default round runs in the main loop, the player closes the
  // window: the game ends cleanly from there.
  static void QuitFromTheRound(E2eGame& game) {
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
    EXPECT_TRUE(game.Close());
  }
};

TEST_F(Program, ShowsTheTitleThenTheLegalNoticeThenTheDefaultRound) {
  const std::vector<uint16_t> title = mkdata::titlepicture(), legal = mkdata::legalpicture();
  ASSERT_FALSE(title.empty());
  Installation home;
  E2eGame game(Headless(home.dir(), "/NODEMO /GS"));
  ASSERT_TRUE(game.Start()) << game.Why();
  // The title with its stamp in the plain corner.
  EXPECT_TRUE(game.AwaitFrame([&](const std::vector<uint16_t>& f) {
    return StampPixels(f) > 40 && Likeness(f, title, 0, mkdata::kStampCornerTop) > 0.97;
  })) << game.Output();
  const uint32_t titleSeen = game.Now();
  // Then the legal notice, after two seconds of the game's time at least.
  EXPECT_TRUE(game.AwaitFrame([&](const std::vector<uint16_t>& f) { return Likeness(f, legal) > 0.97; }))
      << game.Output();
  EXPECT_GE(game.Now() - titleSeen, 1900u);
  QuitFromTheRound(game);
  EXPECT_EQ(game.Wait(), 0) << game.Output();
  // The lock went with the process: the installation is free again.
  EXPECT_EQ(os::claiminstance(home.dir()), os::InstanceClaim::claimed);
  os::releaseinstance();
}

// The default round replaces the menu at start-up and waits for the
// player: it neither quits nor moves on by itself.
TEST_F(Program, TheDefaultRoundWaitsForThePlayer) {
  Installation home;
  E2eGame game(Headless(home.dir()));
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  game.Advance(12000);
  EXPECT_NE(game.State().find("screen=InRoundScreen credits=0 loop=1"), std::string::npos);
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

TEST_F(Program, ClosingTheWindowEndsItCleanly) {
  Installation home;
  E2eGame game(Headless(home.dir(), ""));
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen")) << game.Output();
  // SDL's quit event is what a closed window gives.
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
  // Every file the start and the round asked for is in the built data set.
  EXPECT_EQ(game.Output().find(" is missing"), std::string::npos) << game.Output();
}

// A launcher may start the program with its standard streams closed. The
// traces it writes to standard error must then go nowhere, not into the
// first file or pipe it opened in their place: its one-game lock file, or
// the pipe of its close signal, which a byte written there closes.
TEST_F(Program, StartedWithItsStandardStreamsClosedItWritesIntoNoFileOfItsOwn) {
  Installation home;
  E2eOptions options = Headless(home.dir());
  options.streams = fmtest::ProgramStreams::closed;
  E2eGame game(options);
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1"));
  // The round's first aim has been traced by now.
  game.Advance(3000);
  EXPECT_NE(game.State().find("screen=InRoundScreen"), std::string::npos);
  // What it writes to its standard streams goes where nothing of it reads.
  for (int fd = 0; fd <= 2; ++fd) {
    std::error_code ec;
    const fs::path target =
        fs::read_symlink("/proc/" + std::to_string(game.Process().Pid()) + "/fd/" + std::to_string(fd), ec);
    EXPECT_EQ(target, fs::path("/dev/null")) << "standard stream " << fd;
  }
  for (const fs::directory_entry& e : fs::directory_iterator(home.dir())) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(text.find("tee off:"), std::string::npos) << e.path().filename() << " took the program's traces";
  }
  EXPECT_EQ(fs::file_size(home.dir() + "/" + os::INSTANCE_LOCK_NAME), 0u);
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0);
}

// A launcher that read the program's output may go before the program
// does. Its traces then meet a broken pipe: they are lost, and the round
// goes on and ends as the player ends it.
TEST_F(Program, OutputThatNobodyReadsAnyMoreDoesNotEndIt) {
  Installation home;
  E2eOptions options = Headless(home.dir());
  options.streams = fmtest::ProgramStreams::unread;
  E2eGame game(options);
  ASSERT_TRUE(game.Start()) << game.Why() << " (" << game.Standing() << ")";
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Standing();
  game.Advance(3000);
  EXPECT_EQ(game.Standing(), "running");
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0);
}

// What the start-up needs and what it can do without.
TEST_F(Program, MissingFoldersAndCourses) {
  const struct {
    std::vector<std::string> leaveOut;
    const char* message;  // the box's; null: the game starts
    const char* said;     // what standard error says beside it (once), or null
  } cases[] = {
      {{"DATA/MENUS"}, "Files missing, please reinstall!", "the installation's folder DATA/MENUS is missing: looked for "},
      {{"DATA/COURSES"}, "No courses found, please insert CD!", "a course is missing: looked for "},
      {{"DATA/INTRO"}, nullptr, nullptr},
      {{"DATA/SOUNDS"}, nullptr, "/DATA/SOUNDS is missing; play goes on without its sounds"},
      {{"DATA/MENUS/bgmain.uv"}, nullptr, "the picture bgmain.uv is missing (looked for "},
  };
  // The installation links its DATA folders whole: a file of one is left
  // out by linking that folder's files one by one.
  const auto install = [](const std::string& entry) {
    const fs::path path(entry);
    if (path.has_extension()) {
      auto home = std::make_unique<Installation>(std::vector<std::string>{path.parent_path().string()});
      const fs::path folder = fs::path(home->dir()) / path.parent_path();
      fs::create_directories(folder);
      for (const auto& e : fs::directory_iterator(fs::path(fmtest::DataDir()) / path.parent_path()))
        if (e.path().filename() != path.filename()) fs::create_symlink(e.path(), folder / e.path().filename());
      return home;
    }
    return std::make_unique<Installation>(std::vector<std::string>{entry});
  };
  const auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaveOut[0]);
    const std::unique_ptr<Installation> installed = install(c.leaveOut[0]);
    Installation& home = *installed;
    if (!c.message) {
      E2eGame game(Headless(home.dir(), ""));
      ASSERT_TRUE(game.Start()) << game.Why();
      // The main menu, with its picture, is built behind the legal notice.
      QuitFromTheRound(game);
      EXPECT_EQ(game.Wait(), 0) << game.Output();
      // The players' folder was made on the way.
      EXPECT_TRUE(fs::is_directory(home.dir() + "/Players"));
      if (c.said) {
        EXPECT_EQ(count(game.Output(), c.said), 1u) << game.Output();
      }
      continue;
    }
    const GameRun r = RunGame(home.dir());
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(count(r.output, c.said), 1u) << r.output;
    EXPECT_NE(r.output.find("FAIRMOOR_HOME names it: " + home.dir()), std::string::npos) << r.output;
  }
}

// The game's own box, over the menu, before the main loop runs: it takes the
// player's answer by the keyboard, by a click on its OK picture, and a closed
// window ends it with the game.
TEST_F(Program, ALastGameOfAnotherVersionIsReportedOverTheMenu) {
  enum Answer { kEnter, kClickOk, kClose };
  for (const Answer answer : {kEnter, kClickOk, kClose}) {
    SCOPED_TRACE(answer);
    Installation home;
    {
      std::ofstream f(home.dir() + "/LastGame.dat", std::ios::binary);
      const char word[] = {23, 0, 0, 0, 1, 2, 3, 4};
      f.write(word, sizeof word);
    }
    E2eGame game(Headless(home.dir(), ""));
    ASSERT_TRUE(game.Start()) << game.Why();
    ASSERT_TRUE(game.AwaitState("screen=MessageDialog credits=0 loop=0")) << game.Output();
    if (answer == kEnter) {
      EXPECT_TRUE(game.Key("Return"));
    } else if (answer == kClickOk) {
      // The OK picture's middle, 200 and 260 pixels into the box at (200, 150).
      EXPECT_TRUE(game.Move(400, 410));
      EXPECT_TRUE(game.ClickNow(400, 410));
    } else {
      EXPECT_TRUE(game.Close());
    }
    if (answer != kClose) {
      // Answered, the box is gone and the main loop runs: on the menu, or
      // on the credits where Enter's release reached the menu.
      ASSERT_TRUE(game.AwaitState("loop=1")) << game.Output();
      EXPECT_EQ(game.State().find("MessageDialog"), std::string::npos);
      EXPECT_TRUE(game.Close());
    }
    EXPECT_EQ(game.Wait(), 0) << game.Output();
    EXPECT_NE(game.Output().find("Cannot open saved game, file format changed."), std::string::npos)
        << game.Output();
  }
}

// The first start makes an empty "qrfpro.dat" and the end of the run
// writes the record into it; a choice made before (commentary off) is what
// the next start reads and the next end writes again.
TEST_F(Program, ThePreferencesFileIsMadeOnTheFirstStartAndKeptByTheNext) {
  Installation home;
  const std::string prefs = home.dir() + "/qrfpro.dat";
  auto read = [&] {
    std::ifstream f(prefs, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  };
  {
    E2eGame game(Headless(home.dir()));
    ASSERT_TRUE(game.Start()) << game.Why();
    ASSERT_TRUE(game.AwaitState("loop=1")) << game.Output();
    EXPECT_TRUE(fs::exists(prefs));
    EXPECT_EQ(fs::file_size(prefs), 0u) << "made empty on the first start";
    EXPECT_TRUE(game.Close());
    EXPECT_EQ(game.Wait(), 0) << game.Output();
  }
  EXPECT_EQ(read(), mkdata::prefsfilebytes({}));
  mkdata::PrefsFacts off;
  off.options = 0x1F & ~0x4u;
  off.levels = {100, 90, 80, 70};
  {
    const std::vector<uint8_t> b = mkdata::prefsfilebytes(off);
    std::ofstream f(prefs, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  E2eGame game(Headless(home.dir()));
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("loop=1")) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
  EXPECT_EQ(read(), mkdata::prefsfilebytes(off));
}

// The round's quit leads to the main menu; its Quit (and Esc) ask first:
// Esc or 'c' take the question away and leave the menu as it was, its OK
// quits through the credits.
TEST_F(Program, TheMenusQuitAsksFirst) {
  Installation home;
  E2eGame game(Headless(home.dir()));
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  // The Settings tear-off's "End game" (the first of the practice round's
  // ten rows of 16 pixels ending at y 558), each pressed as a person
  // presses: the pointer comes over it, the button goes down, is held while
  // the screen follows the pointer to the row, and comes up.
  const auto press = [&](int x, int y) {
    EXPECT_TRUE(game.Move(x, y));
    game.Advance(300);
    EXPECT_TRUE(game.Down(x, y));
    game.Advance(300);
    EXPECT_TRUE(game.Up(x, y));
  };
  game.Advance(500);
  press(455, 580);
  game.Advance(1000);
  press(465, 406);
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen credits=0", 30000)) << game.Output();
  // The menu is on top before its buttons take presses.
  game.Advance(1500);
  press(kQuitTextX + 12, kTextButtonsY + 8);
  ASSERT_TRUE(game.AwaitState("screen=ConfirmDialog")) << game.Output();
  EXPECT_TRUE(game.Key("Escape"));
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen credits=0")) << game.Output();
  // Esc on the menu asks too; CANCEL's letter answers no.
  EXPECT_TRUE(game.Key("Escape"));
  ASSERT_TRUE(game.AwaitState("screen=ConfirmDialog")) << game.Output();
  EXPECT_TRUE(game.Type("c"));
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen credits=0")) << game.Output();
  // Esc once more, and OK.
  EXPECT_TRUE(game.Key("Escape"));
  ASSERT_TRUE(game.AwaitState("screen=ConfirmDialog")) << game.Output();
  const int okX = fmtest::kConfirmOkX, okY = fmtest::kConfirmOkY;
  // Nothing is lit at first: the pointer comes over OK and lights it before
  // the click, as a player's does.
  const std::vector<uint16_t> unlit = game.Frame();
  ASSERT_FALSE(unlit.empty());
  EXPECT_TRUE(game.Move(okX, okY));
  EXPECT_TRUE(game.AwaitFrame([&](const std::vector<uint16_t>& f) {
    int changed = 0;
    for (int y = okY - 14; y < okY + 14; ++y)
      for (int x = okX - 40; x < okX + 40; ++x)
        changed += f[size_t(y) * fmtest::kFrameW + x] != unlit[size_t(y) * fmtest::kFrameW + x];
    return changed > 50;
  })) << "OK lit under the pointer";
  EXPECT_TRUE(game.ClickNow(okX, okY));
  ASSERT_TRUE(game.AwaitState("credits=1")) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

TEST_F(Program, ASecondGameOnOneInstallationIsRefused) {
  Installation mine, other;
  // This process plays the running game of the first installation.
  ASSERT_EQ(os::claiminstance(mine.dir()), os::InstanceClaim::claimed);
  {
    GameProcess refused(mine.dir());
    EXPECT_EQ(refused.Wait(), kSecondInstanceExitStatus) << "a refused start is no normal end";
    EXPECT_NE(refused.Output().find("Only one Fairmoor Links game can run at a time."), std::string::npos)
        << refused.Output();
    EXPECT_NE(refused.Output().find("SORRY"), std::string::npos) << refused.Output();
    // It never got as far as its window.
    EXPECT_FALSE(fs::exists(refused.SocketPath()));
    EXPECT_EQ(refused.SanitizerReport(), "");
  }
  // A second installation on the same machine starts as usual.
  E2eGame started(Headless(other.dir(), ""));
  ASSERT_TRUE(started.Start()) << started.Why();
  QuitFromTheRound(started);
  EXPECT_EQ(started.Wait(), 0) << started.Output();
  os::releaseinstance();
}

// No lock file can be made in the installation (its name is taken by a
// folder, as good as a read-only folder even for root): the lock moves to a
// folder of the user's own, and a second start is still refused.
TEST_F(Program, ASecondGameIsRefusedWhereTheInstallationTakesNoLock) {
  Installation home;
  std::filesystem::create_directory(home.dir() + "/" + os::INSTANCE_LOCK_NAME);
  const fmtest::TempDir runtime("fm-runtime");
  ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ASSERT_EQ(os::claiminstance(home.dir()), os::InstanceClaim::claimed);
  const GameRun refused = RunGame(home.dir());
  os::releaseinstance();
  int startedStatus = -1;
  std::string startedOutput;
  {
    E2eGame started(Headless(home.dir(), "/NODEMO /GS"));
    if (started.Start()) QuitFromTheRound(started);
    startedStatus = started.Wait();
    startedOutput = started.Output();
  }
  if (old)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(refused.status, kSecondInstanceExitStatus) << refused.output;
  EXPECT_NE(refused.output.find("Only one Fairmoor Links game can run at a time."), std::string::npos)
      << refused.output;
  EXPECT_EQ(startedStatus, 0) << startedOutput;
  EXPECT_NE(startedOutput.find("the one-game lock is kept in " + runtime.path() + "/fairmoor/"), std::string::npos)
      << startedOutput;
}

}  // namespace
