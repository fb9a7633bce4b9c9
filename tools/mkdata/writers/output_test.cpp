#include "tools/mkdata/writers/output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file that holds the very bytes already keeps its time; any other is
// written whole.
TEST(Output, WritesOnlyAFileWhoseBytesChange) {
  char tmpl[] = "/tmp/fm_output_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir(tmpl);
  const struct {
    const char* name;
    const char* old;  // nullptr: no file yet
    std::string bytes;
    bool rewritten;
  } cases[] = {
      {"new.fsh", nullptr, "SHPI bank", true},
      {"same.fsh", "SHPI bank", "SHPI bank", false},
      {"changed.fsh", "SHPI bank", "SHPI bunk", true},
      {"longer.fsh", "SHPI", "SHPI bank", true},
      {"shorter.fsh", "SHPI bank and more", "SHPI bank", true},
      {"emptied.fsh", "SHPI", "", true},
      {"stillempty.fsh", "", "", false},
      {"binary.fsh", nullptr, std::string("\0\1\0\2", 4), true},
  };
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const auto& c : cases) {
    if (!c.old) continue;
    std::ofstream(dir / c.name, std::ios::binary) << c.old;
    fs::last_write_time(dir / c.name, past);
  }
  for (const auto& c : cases) {
    ASSERT_TRUE(mkdata::writeoutput((dir / c.name).string(), c.bytes.data(), c.bytes.size())) << c.name;
    EXPECT_EQ(contents(dir / c.name), c.bytes) << c.name;
    if (c.old) {
      EXPECT_EQ(fs::last_write_time(dir / c.name) != past, c.rewritten) << c.name;
    }
  }
  // Nowhere to write: a failure.
  EXPECT_FALSE(mkdata::writeoutput((dir / "nofolder" / "x.fsh").string(), "x", 1));
  fs::remove_all(dir);
}

}  // namespace
