// The built program, started as a player would start it (headless).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/main/app_main.h"
#include "os/instance.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = fs::path(FM_DATA_DIR).parent_path() / "fairmoor";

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
// set, so that the lock file of this run is not the data set's.
class Installation {
 public:
  Installation() {
    char tmpl[] = "/tmp/fm-install-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(FM_DATA_DIR, ec))
      if (e.path().filename() != os::INSTANCE_LOCK_NAME)  // a game run on the data set itself leaves one
        fs::create_symlink(e.path(), fs::path(dir_) / e.path().filename(), ec);
  }
  ~Installation() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is missing: build the fairmoor target";
  }
};

TEST_F(Program, StartsAndStopsCleanlyHeadless) {
  Installation home;
  const GameRun r = RunGame(home.dir(), "/NODEMO /GS");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Fairmoor Links: started"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("SORRY"), std::string::npos) << r.output;
  // The lock went with the process: the installation is free again.
  EXPECT_EQ(os::claiminstance(home.dir()), os::InstanceClaim::claimed);
  os::releaseinstance();
}

TEST_F(Program, ASecondGameOnOneInstallationIsRefused) {
  Installation mine, other;
  // This process plays the running game of the first installation.
  ASSERT_EQ(os::claiminstance(mine.dir()), os::InstanceClaim::claimed);
  const GameRun refused = RunGame(mine.dir());
  EXPECT_NE(refused.output.find("Only one Fairmoor Links game can run at a time."), std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("SORRY"), std::string::npos) << refused.output;
  EXPECT_EQ(refused.output.find("Fairmoor Links: started"), std::string::npos) << refused.output;
  EXPECT_EQ(refused.status, kSecondInstanceExitStatus) << "a refused start is no normal end";
  // A second installation on the same machine starts as usual.
  const GameRun started = RunGame(other.dir());
  EXPECT_EQ(started.status, 0) << started.output;
  EXPECT_NE(started.output.find("Fairmoor Links: started"), std::string::npos) << started.output;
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
  const GameRun started = RunGame(home.dir(), "/NODEMO /GS");
  if (old)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(refused.status, kSecondInstanceExitStatus) << refused.output;
  EXPECT_NE(refused.output.find("Only one Fairmoor Links game can run at a time."), std::string::npos)
      << refused.output;
  EXPECT_EQ(started.status, 0) << started.output;
  EXPECT_NE(started.output.find("the one-game lock is kept in " + runtime.path() + "/fairmoor/"), std::string::npos)
      << started.output;
}

}  // namespace
