// A test's own installation for the round's files: $FAIRMOOR_HOME, the
// installation and Players folders pointed at it, the file layer's faults
// and the game taken down afterwards, and whole-file helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/util/file_spec.h"
#include "os/files.h"
#include "round/files/files_testing.h"
#include "round/files/preferences.h"
#include "tests/support/temp_dir.h"

namespace filestest {

using Bytes = std::vector<uint8_t>;

inline void PutFile(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline Bytes GetFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

class InstallFolder : public testing::Test {
 protected:
  void SetUp() override {
    savedInstall_ = gInstallDir;
    savedPlayers_ = gPlayersDir;
    setenv("FAIRMOOR_HOME", home_.path().c_str(), 1);
    FileSpec install{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&install), ERR_NONE);
    UseFolders(install);
  }
  void TearDown() override {
    FreeGame();
    os::setwritefault(-1);
    os::setrenamefault(false);
    os::setfreespace(-1);
    unsetenv("FAIRMOOR_HOME");
    gInstallDir = savedInstall_;
    gPlayersDir = savedPlayers_;
    SetDefaultPreferences();
  }
  std::string Home() const { return home_.path() + "/"; }
  fmtest::TempDir home_{"fm-files"};
  FileSpec savedInstall_{}, savedPlayers_{};
};

}  // namespace filestest
