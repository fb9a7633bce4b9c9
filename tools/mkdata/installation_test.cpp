// whole-build suite: Installation
#include "tools/mkdata/installation.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include "tests/support/paths.h"

namespace {

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Over the data set that the data target wrote (a copy of it), the builder
// runs again; one whole build here, the data target's being the first.
TEST(Installation, MakesEveryFolderAndCanRunAgain) {
  const std::filesystem::path built = fmtest::DataDir();
  ASSERT_TRUE(std::filesystem::is_directory(built / "DATA")) << "the data set is built by the data target";
  char tmpl[] = "/tmp/fm_inst_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::filesystem::path root = std::filesystem::path(tmpl) / "data";
  std::filesystem::copy(built, root, std::filesystem::copy_options::recursive);
  int n = 0;
  for (const char* const* f = mkdata::kInstallFolders; *f; ++f, ++n)
    EXPECT_TRUE(std::filesystem::is_directory(root / *f)) << *f;
  EXPECT_GE(n, 10);
  // A run killed in the middle of a write left that file's temporary copy.
  const std::filesystem::path leftover = root / "DATA" / "COURSES" / "MARVEN" / ".H14.HBF.4194301.15.fmtmp";
  std::FILE* half = std::fopen(leftover.c_str(), "w");
  ASSERT_NE(half, nullptr);
  std::fclose(half);
  // A run over its own output writes no file again with the same bytes:
  // each such file keeps its time. (The data set may come from the other
  // compiler's builder, whose fly-by movies differ: those are written anew.)
  const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::map<std::filesystem::path, std::string> before;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file()) {
      std::filesystem::last_write_time(e.path(), past);
      before[e.path()] = Contents(e.path());
    }
  EXPECT_TRUE(mkdata::buildinstallation(root.string()));  // over an earlier run
  EXPECT_FALSE(std::filesystem::exists(leftover)) << "a killed run's temporary file stays in the data set";
  std::string rewritten;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file() && std::filesystem::last_write_time(e.path()) != past && rewritten.size() < 400 &&
        before.count(e.path()) && before[e.path()] == Contents(e.path()))
      rewritten += " " + std::filesystem::relative(e.path(), root).string();
  EXPECT_EQ(rewritten, "") << "written again with the same bytes";
  for (const char* const* f = mkdata::kInstallFolders; *f; ++f)
    EXPECT_TRUE(std::filesystem::is_directory(root / *f)) << *f;
  // A file where the root should be: a failure, not a crash.
  std::filesystem::path file = std::filesystem::path(tmpl) / "plain";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_FALSE(mkdata::buildinstallation((file / "data").string()));
  std::filesystem::remove_all(tmpl);
}

// What a stopped run left below DATA goes; the game's files and their
// temporary copies beside DATA, and a write of this process going on now,
// stay.
TEST(Installation, RemovesWhatAStoppedRunLeftInItsOwnFoldersOnly) {
  char tmpl[] = "/tmp/fm_left_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path root(tmpl);
  const std::string mine = "." + std::to_string(::getpid()) + ".7.fmtmp";
  const struct {
    const char* name;
    bool stays;
  } cases[] = {
      {"DATA/COURSES/MARVEN/.H14.HBF.4194301.15.fmtmp", false},
      {"DATA/.QRFADV.FSH.12.0.fmtmp", false},
      {"DATA/SOUNDS/pros/.alrtbrd1.pat.77.3.fmtmp", false},
      {"DATA/GOLFER/PIP/.mabpb.fsh.4194301.2.fmtmp", false},
      {"DATA/COURSES/MARVEN/H14.HBF", true},
      {"DATA/MENUS/.notes", true},
      {"DATA/MENUS/.bgmain.uv.fmtmp.keep", true},
      {".qrfpro.dat.4194301.3.fmtmp", true},
      {".Probak05.van.4194301.1.fmtmp", true},
      {"Games/.game0001.dat.4194301.1.fmtmp", true},
      {"Players/.^Bob.amt.4194301.2.fmtmp", true},
      {"SAVESHOT/.SHOT0001.DAT.4194301.4.fmtmp", true},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories((root / c.name).parent_path());
    std::FILE* f = std::fopen((root / c.name).c_str(), "w");
    ASSERT_NE(f, nullptr) << c.name;
    std::fclose(f);
  }
  const std::filesystem::path ours = root / "DATA" / "UI" / (".ui.viv" + mine);
  std::filesystem::create_directories(ours.parent_path());
  std::FILE* f = std::fopen(ours.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  EXPECT_EQ(mkdata::removeleftovers(root.string()), 4);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(root / c.name), c.stays) << c.name;
  EXPECT_TRUE(std::filesystem::exists(ours)) << "a write of this run going on now";
  EXPECT_EQ(mkdata::removeleftovers((root / "nothing").string()), 0);
  std::filesystem::remove_all(root);
}

}  // namespace
