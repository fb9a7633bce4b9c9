#include "os/instance.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace {

std::string TempDir() {
  char tmpl[] = "/tmp/fm-instance-XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? d : "";
}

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

TEST(Instance, OneGamePerInstallationFolder) {
  const std::string a = TempDir(), b = TempDir();
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  ASSERT_EQ(os::claiminstance(a), os::InstanceClaim::claimed);
  EXPECT_EQ(os::claiminstance(a), os::InstanceClaim::claimed);  // our own claim again
  EXPECT_TRUE(std::filesystem::exists(a + "/" + os::INSTANCE_LOCK_NAME));
  EXPECT_EQ(ClaimInChild(a), 1);  // the same installation: refused
  EXPECT_EQ(ClaimInChild(b), 0);  // another one: runs
  os::releaseinstance();
  EXPECT_EQ(ClaimInChild(a), 0);  // free again once we let go
  std::filesystem::remove_all(a);
  std::filesystem::remove_all(b);
}

TEST(Instance, EmptyFolderMeansTheInstallation) {
  const std::string a = TempDir();
  setenv("FAIRMOOR_HOME", a.c_str(), 1);
  EXPECT_EQ(os::claiminstance(), os::InstanceClaim::claimed);
  EXPECT_EQ(ClaimInChild(a), 1);
  os::releaseinstance();
  unsetenv("FAIRMOOR_HOME");
  std::filesystem::remove_all(a);
}

TEST(Instance, AFolderWithoutRoomIsNotEnforced) {
  EXPECT_EQ(os::claiminstance("/nonexistent/fairmoor"), os::InstanceClaim::unchecked);
}

}  // namespace
