// whole-build suite: Installation
#include "tools/mkdata/installation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include "tests/support/paths.h"

namespace {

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
  EXPECT_TRUE(mkdata::buildinstallation(root.string()));  // over an earlier run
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

}  // namespace
