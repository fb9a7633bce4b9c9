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
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/app_main.h"
#include "os/instance.h"
#include "os/time.h"
#include "tests/support/control_client.h"
#include "tests/support/temp_dir.h"
#include "tools/mkdata/title_art.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = fs::path(FM_DATA_DIR).parent_path() / "fairmoor";
constexpr int kFrameW = 800, kFrameH = 600;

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
  return r;
}

// An installation of its own: a folder whose entries lead to the built data
// set, so that the lock file of this run is not the data set's. Entries
// named in leaveOut are not linked.
class Installation {
 public:
  explicit Installation(const std::vector<std::string>& leaveOut = {}) {
    char tmpl[] = "/tmp/fm-install-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(FM_DATA_DIR, ec)) {
      const std::string name = e.path().filename();
      if (name == os::INSTANCE_LOCK_NAME || name == "Players") continue;  // a game run on the data set leaves these
      if (name == "DATA") {
        // DATA is made afresh so that its folders can be left out one by one.
        fs::create_directory(fs::path(dir_) / "DATA", ec);
        for (const auto& d : fs::directory_iterator(e.path(), ec))
          if (std::find(leaveOut.begin(), leaveOut.end(), "DATA/" + d.path().filename().string()) == leaveOut.end())
            fs::create_symlink(d.path(), fs::path(dir_) / "DATA" / d.path().filename(), ec);
        continue;
      }
      if (std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end())
        fs::create_symlink(e.path(), fs::path(dir_) / name, ec);
    }
  }
  ~Installation() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// The program running on its own, with its test control in a private folder.
class GameProcess {
 public:
  GameProcess(const std::string& home, const std::string& args = "") : control_("fm-ctl") {
    socket_ = control_ / "control";
    log_ = control_ / "output";
    pid_ = fork();
    if (pid_ == 0) {
      setenv("FAIRMOOR_HOME", home.c_str(), 1);
      setenv("FAIRMOOR_TEST_CONTROL", socket_.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      FILE* out = std::freopen(log_.c_str(), "w", stdout);
      if (out) dup2(fileno(stdout), 2);
      std::vector<std::string> words{kProgram};
      std::istringstream in(args);
      for (std::string w; in >> w;) words.push_back(w);
      std::vector<char*> argv;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(kProgram.c_str(), argv.data());
      _exit(127);
    }
  }
  ~GameProcess() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Connect() { return client.Connect(socket_, 20000); }
  // The exit status, or -1 when it did not end in time (it is then killed).
  int Wait(int timeoutMs = 30000) {
    for (int waited = 0; status_ == kRunning; waited += 20) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -2;
        break;
      }
      if (waited > timeoutMs) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        status_ = -1;
      }
      usleep(20000);
    }
    return status_;
  }
  std::string Output() const {
    std::ifstream f(log_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Polls the state until it holds the text; false after timeoutMs.
  bool AwaitState(const std::string& text, int timeoutMs = 20000) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
      if (client.State().find(text) != std::string::npos) return true;
      usleep(50000);
    }
    return false;
  }
  // Polls frames until one passes the test; false after timeoutMs.
  bool AwaitFrame(const std::function<bool(const std::vector<uint16_t>&)>& test, int timeoutMs = 20000) {
    for (int waited = 0; waited <= timeoutMs; waited += 40) {
      std::vector<uint16_t> px;
      int w = 0, h = 0;
      if (client.Frame(&px, &w, &h) && w == kFrameW && h == kFrameH && test(px)) return true;
      usleep(40000);
    }
    return false;
  }
  const std::string& SocketPath() const { return socket_; }
  fmtest::ControlClient client;

 private:
  static constexpr int kRunning = -100;
  fmtest::TempDir control_;
  std::string socket_, log_;
  pid_t pid_ = -1;
  int status_ = kRunning;
};

// The share of pixels of the frame that are the picture's, within a small
// difference per channel, over the rows top..bottom.
double Likeness(const std::vector<uint16_t>& frame, const std::vector<uint16_t>& picture, int top = 0,
                int bottom = kFrameH) {
  if (picture.size() != frame.size()) return 0;
  int same = 0, all = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < kFrameW; ++x) {
      const uint16_t a = frame[size_t(y) * kFrameW + x], b = picture[size_t(y) * kFrameW + x];
      const int dr = std::abs((a >> 11) - (b >> 11)), dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63)),
                db = std::abs((a & 31) - (b & 31));
      same += dr <= 1 && dg <= 2 && db <= 1;
      ++all;
    }
  return double(same) / all;
}

// White stamp pixels in the plain corner at the foot of the title.
int StampPixels(const std::vector<uint16_t>& frame) {
  int n = 0;
  for (int y = mkdata::kStampCornerTop; y < kFrameH; ++y)
    for (int x = mkdata::kStampCornerLeft; x < kFrameW; ++x) n += frame[size_t(y) * kFrameW + x] == 0xFFFF;
  return n;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is missing: build the fairmoor target";
  }
  // Through the menu's quit and the credits: a key, then a click.
  static void QuitFromTheMenu(GameProcess& game) {
    ASSERT_TRUE(game.AwaitState("screen=MainMenu")) << game.Output();
    EXPECT_EQ(game.client.Send("key Return"), "ok");
    ASSERT_TRUE(game.AwaitState("credits=1")) << game.Output();
    EXPECT_EQ(game.client.Send("click 400 300"), "ok");
  }
};

TEST_F(Program, ShowsTheTitleThenTheLegalNoticeThenTheMenuAndAKeyQuits) {
  const std::vector<uint16_t> title = mkdata::titlepicture(), legal = mkdata::legalpicture();
  ASSERT_FALSE(title.empty());
  Installation home;
  GameProcess game(home.dir(), "/NODEMO /GS");
  ASSERT_TRUE(game.Connect()) << game.Output();
  // The title with its stamp in the plain corner.
  EXPECT_TRUE(game.AwaitFrame([&](const std::vector<uint16_t>& f) {
    return StampPixels(f) > 40 && Likeness(f, title, 0, mkdata::kStampCornerTop) > 0.97;
  })) << game.Output();
  const uint32_t titleSeen = os::ticks();
  // Then the legal notice, after two seconds at least.
  EXPECT_TRUE(game.AwaitFrame([&](const std::vector<uint16_t>& f) { return Likeness(f, legal) > 0.97; }))
      << game.Output();
  EXPECT_GE(os::ticks() - titleSeen, 1500u);
  QuitFromTheMenu(game);
  EXPECT_EQ(game.Wait(), 0) << game.Output();
  // The lock went with the process: the installation is free again.
  EXPECT_EQ(os::claiminstance(home.dir()), os::InstanceClaim::claimed);
  os::releaseinstance();
}

TEST_F(Program, TheMenuQuitsOnItsOwnAfterTenQuietSeconds) {
  Installation home;
  GameProcess game(home.dir());
  ASSERT_TRUE(game.Connect());
  ASSERT_TRUE(game.AwaitState("screen=MainMenu")) << game.Output();
  const uint32_t menuSeen = os::ticks();
  ASSERT_TRUE(game.AwaitState("credits=1", 15000)) << game.Output();
  EXPECT_GE(os::ticks() - menuSeen, 9000u);
  EXPECT_EQ(game.client.Send("key Space"), "ok");
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

TEST_F(Program, ClosingTheWindowEndsItCleanly) {
  Installation home;
  GameProcess game(home.dir());
  ASSERT_TRUE(game.Connect());
  ASSERT_TRUE(game.AwaitState("screen=MainMenu")) << game.Output();
  // SDL's quit event is what a closed window gives.
  EXPECT_EQ(game.client.Send("close"), "ok");
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// What the start-up needs and what it can do without.
TEST_F(Program, MissingFoldersAndCourses) {
  const struct {
    std::vector<std::string> leaveOut;
    const char* message;  // null: the game starts
  } cases[] = {
      {{"DATA/MENUS"}, "Files missing, please reinstall!"},
      {{"DATA/COURSES"}, "No courses found, please insert CD!"},
      {{"DATA/INTRO"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaveOut[0]);
    Installation home(c.leaveOut);
    if (!c.message) {
      GameProcess game(home.dir());
      ASSERT_TRUE(game.Connect());
      QuitFromTheMenu(game);
      EXPECT_EQ(game.Wait(), 0) << game.Output();
      // The players' folder was made on the way.
      EXPECT_TRUE(fs::is_directory(home.dir() + "/Players"));
      continue;
    }
    const GameRun r = RunGame(home.dir());
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

TEST_F(Program, ALastGameOfAnotherVersionIsReportedOverTheMenu) {
  Installation home;
  {
    std::ofstream f(home.dir() + "/LastGame.dat", std::ios::binary);
    const char word[] = {23, 0, 0, 0, 1, 2, 3, 4};
    f.write(word, sizeof word);
  }
  GameProcess game(home.dir());
  ASSERT_TRUE(game.Connect());
  QuitFromTheMenu(game);
  EXPECT_EQ(game.Wait(), 0) << game.Output();
  const std::string out = game.Output();
  const size_t box = out.find("Cannot open saved game, file format changed.");
  EXPECT_NE(box, std::string::npos) << out;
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
  }
  // A second installation on the same machine starts as usual.
  GameProcess started(other.dir());
  ASSERT_TRUE(started.Connect());
  QuitFromTheMenu(started);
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
    GameProcess started(home.dir(), "/NODEMO /GS");
    if (started.Connect()) QuitFromTheMenu(started);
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
