#include "os/instance.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

// What a fresh process gets when it claims the folder: 0 claimed, 1 held,
// 2 unchecked.
int ClaimInChild(const std::string& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Forget the parent's claim as a new process would; the parent's lock
    // stays, as it is held by the parent's own open file too.
    os::releaseinstance();
    const os::InstanceClaim c = os::claiminstance(dir);
    _exit(c == os::InstanceClaim::claimed ? 0 : c == os::InstanceClaim::held ? 1 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folders of the user's own lock point into the test's folder.
class Instance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    runtime_ = tmp_ / "run";
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
    SetEnv("XDG_RUNTIME_DIR", runtime_);
    SetEnv("TMPDIR", tmp_.path());
  }
  void TearDown() override {
    os::releaseinstance();
    for (auto& [name, value] : saved_)
      if (value.second)
        setenv(name.c_str(), value.first.c_str(), 1);
      else
        unsetenv(name.c_str());
  }
  void SetEnv(const std::string& name, const std::string& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = {old ? old : "", old != nullptr};
    }
    setenv(name.c_str(), value.c_str(), 1);
  }
  // An installation folder in which no lock file can be made: its name is
  // taken by a folder (a read-only folder does not stop root).
  std::string Unlockable(const std::string& name) {
    const std::string dir = tmp_ / name;
    std::filesystem::create_directories(dir + "/" + os::INSTANCE_LOCK_NAME);
    return dir;
  }
  fmtest::TempDir tmp_{"fm-instance"};
  std::string runtime_;
  std::map<std::string, std::pair<std::string, bool>> saved_;
};

TEST_F(Instance, OneGamePerInstallationFolder) {
  const std::string a = tmp_ / "a", b = tmp_ / "b";
  std::filesystem::create_directories(a);
  std::filesystem::create_directories(b);
  ASSERT_EQ(os::claiminstance(a), os::InstanceClaim::claimed);
  EXPECT_EQ(os::claiminstance(a), os::InstanceClaim::claimed);  // our own claim again
  EXPECT_EQ(os::instancelockpath(), a + "/" + os::INSTANCE_LOCK_NAME);
  EXPECT_EQ(ClaimInChild(a), 1);  // the same installation: refused
  EXPECT_EQ(ClaimInChild(b), 0);  // another one: runs
  os::releaseinstance();
  EXPECT_EQ(ClaimInChild(a), 0);  // free again once we let go
}

// A process forked from the game (as a message box's helper is) and left
// running after the game is gone keeps the lock file open, not the lock.
TEST_F(Instance, AChildLeftRunningDoesNotHoldTheGamesLock) {
  const std::string a = tmp_ / "a";
  std::filesystem::create_directories(a);
  ASSERT_EQ(os::claiminstance(a), os::InstanceClaim::claimed);
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  const pid_t left = fork();
  if (left == 0) {
    ::close(gate[1]);
    char c;
    while (::read(gate[0], &c, 1) < 0) {
    }
    _exit(0);
  }
  ::close(gate[0]);
  os::releaseinstance();
  EXPECT_EQ(ClaimInChild(a), 0) << "the child left running kept the next start out";
  ::close(gate[1]);
  int status = 0;
  waitpid(left, &status, 0);
}

TEST_F(Instance, EmptyFolderMeansTheInstallation) {
  const std::string a = tmp_ / "a";
  std::filesystem::create_directories(a);
  SetEnv("FAIRMOOR_HOME", a);
  EXPECT_EQ(os::claiminstance(), os::InstanceClaim::claimed);
  EXPECT_EQ(ClaimInChild(a), 1);
}

TEST_F(Instance, WithoutRoomInTheInstallationTheLockIsKeptInTheUsersFolder) {
  const std::string a = Unlockable("a"), b = Unlockable("b");
  testing::internal::CaptureStderr();
  ASSERT_EQ(os::claiminstance(a), os::InstanceClaim::claimed);
  const std::string told = testing::internal::GetCapturedStderr();
  const std::string lock = os::instancelockpath();
  EXPECT_EQ(lock.rfind(runtime_ + "/fairmoor/", 0), 0u) << lock;
  EXPECT_NE(told.find("the one-game lock is kept in " + lock), std::string::npos) << told;
  EXPECT_EQ(ClaimInChild(a), 1);
  EXPECT_EQ(ClaimInChild(tmp_ / "./a"), 1) << "another name of the same folder";
  EXPECT_EQ(ClaimInChild(b), 0);
  struct stat st;
  ASSERT_EQ(::stat((runtime_ + "/fairmoor").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Without a runtime folder the lock goes into the temporary folder.
  os::releaseinstance();
  unsetenv("XDG_RUNTIME_DIR");
  ASSERT_EQ(os::claiminstance(a), os::InstanceClaim::claimed);
  EXPECT_EQ(os::instancelockpath().rfind(tmp_ / "fairmoor-" + std::to_string(geteuid()) + "/", 0), 0u)
      << os::instancelockpath();
  EXPECT_EQ(ClaimInChild(a), 1);
}

TEST_F(Instance, AFolderOthersCanWriteIsNotUsedForTheLock) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string a = Unlockable("a");
  const std::string shared = tmp_ / ("fairmoor-" + std::to_string(geteuid()));
  for (int variant = 0; variant < 2; ++variant) {
    std::filesystem::remove_all(shared);
    if (variant == 0) {
      ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
      ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);  // anyone may replace the lock
    } else {
      ASSERT_EQ(::mkdir((tmp_ / "elsewhere").c_str(), 0700), 0);
      ASSERT_EQ(::symlink((tmp_ / "elsewhere").c_str(), shared.c_str()), 0);  // a link someone put there
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(os::claiminstance(a), os::InstanceClaim::unchecked) << variant;
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("a second start of this installation is not refused"), std::string::npos) << told;
  }
}

}  // namespace
