#include "round/files/saved_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/util/file_spec.h"
#include "tests/support/temp_dir.h"

namespace {

// "LastGame.dat" as the bytes given (or none), read from an installation
// of the test's own.
int LoadFrom(const std::vector<uint8_t>* bytes) {
  fmtest::TempDir home("fm-saved");
  if (bytes) {
    std::ofstream f(home / "LastGame.dat", std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  }
  setenv("FAIRMOOR_HOME", home.path().c_str(), 1);
  FileSpec install{};
  EXPECT_EQ(FileSpec::SetProgramFolder(&install), ERR_NONE);
  const int code = LoadSavedGame(&install, "LastGame.dat");
  unsetenv("FAIRMOOR_HOME");
  return code;
}

}  // namespace

TEST(SavedGame, TheVersionWordDecidesWhetherTheLastGameIsRead) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int version;  // CheckSavedGameVersion
    int load;     // LoadSavedGame: a file of this version but no game in it is unreadable
  } cases[] = {
      {"this version", {24, 0, 0, 0, 0x11, 0x22}, 0, kSavedGameUnreadable},
      {"this version and nothing more", {24, 0, 0, 0}, 0, kSavedGameUnreadable},
      {"the version before", {23, 0, 0, 0, 0x11, 0x22}, kSavedGameOtherVersion, kSavedGameOtherVersion},
      {"24 the other way round", {0, 0, 0, 24}, kSavedGameOtherVersion, kSavedGameOtherVersion},
      {"a later version", {25, 0, 0, 0}, kSavedGameOtherVersion, kSavedGameOtherVersion},
      {"a word cut short", {24, 0}, kSavedGameOtherVersion, kSavedGameOtherVersion},
      {"an empty file", {}, kSavedGameOtherVersion, kSavedGameOtherVersion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadFrom(&c.bytes), c.load);
    // The bytes alone, in an exact-size block: nothing past them is read.
    std::vector<uint8_t> exact(c.bytes);
    EXPECT_EQ(CheckSavedGameVersion(exact.data(), uint32_t(exact.size())), c.version);
  }
}

TEST(SavedGame, NoLastGameIsUnreadable) {
  EXPECT_EQ(LoadFrom(nullptr), kSavedGameUnreadable);
  EXPECT_EQ(CheckSavedGameVersion(nullptr, 4), kSavedGameOtherVersion);
}
