// The installation each end-to-end program runs in: a copy of the data set
// without what a game run on the data set leaves in it. In-process tests
// run the game's code over the data set itself while the end-to-end tests
// copy it, so that what one program finds must not depend on which of them
// ran first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/game_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(InstallationCopy, LeavesOutWhatAGameRunOnTheDataSetLeftThere) {
  fmtest::TempDir data("fm-dataset");
  const fs::path root = data.path();
  fs::create_directories(root / "DATA" / "COURSES");
  fs::create_directories(root / "Games");
  fs::create_directories(root / "SAVESHOT");
  const char* const kept[] = {"Probak05.van", "qrfadv.ffn"};
  const char* const leftBehind[] = {"settings.reg", "settings.reg.lock", "fairmoor.lock", "QVLog.Log",
                                    "LastGame.dat", "qrfpro.dat", "NetPlayr.dat", "PHONE.LST"};
  for (const char* name : kept) std::ofstream(root / name) << name;
  for (const char* name : leftBehind) std::ofstream(root / name) << name;

  const fmtest::Installation copy({}, root.string());
  const fs::path home = copy.dir();
  for (const char* name : kept) EXPECT_TRUE(fs::is_regular_file(home / name)) << name;
  for (const char* name : leftBehind) EXPECT_FALSE(fs::exists(home / name)) << name;
  EXPECT_FALSE(fs::exists(home / "Games"));
  EXPECT_FALSE(fs::exists(home / "SAVESHOT"));
  EXPECT_TRUE(fs::is_symlink(home / "DATA" / "COURSES"));
}

}  // namespace
