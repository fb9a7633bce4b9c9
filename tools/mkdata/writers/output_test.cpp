/*
 * Runs writeoutput on real files in a temporary folder made for each test, then checks the bytes,
 * file times and standard error it leaves behind. One table goes through absent, equal and
 * differing files, the other through writes that must fail. Both tests remove their folder at the
 * end.
 */
#include "tools/mkdata/writers/output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "os/files.h"

namespace {

namespace fs = std::filesystem;

// Reads to the end of the stream, zero bytes included; a file that cannot be opened gives an empty
// string.
std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file that holds the very bytes already keeps its time; any other is
// written whole.
TEST(Output, WritesOnlyAFileWhoseBytesChange) {
  // mkdtemp fills in the X's in place, so the name has to be a writable array.
  char tmpl[] = "/tmp/fm_output_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir(tmpl);
  const struct {
    const char* name;
    const char* old;  // nullptr: no file yet
    // A string with its own length, so that the four bytes of binary.fsh survive their leading
    // zero.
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
  // A day back, so that a rewrite shows as a changed time however coarse the file clock is.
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
  fs::remove_all(dir);
}

// A write that fails says why, and the file that was there stays whole.
TEST(Output, AFailedWriteSaysWhyAndKeepsTheOldFile) {
  char tmpl[] = "/tmp/fm_output_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir(tmpl);
  std::ofstream(dir / "ui.viv", std::ios::binary) << "BIGF old";
  const std::string bytes(5000, 'n');
  const struct {
    const char* name;
    fs::path path;
    bool fullDisk;
    const char* why;
  } cases[] = {
      {"full disk", dir / "ui.viv", true, "the disk is full"},
      {"no folder", dir / "nofolder" / "x.fsh", false, "its folder is missing"},
  };
  for (const auto& c : cases) {
    // Set for the full disk row only and put back to -1 after the call, so that the next row fails
    // for its missing folder.
    if (c.fullDisk) os::setwritefault(100);
    testing::internal::CaptureStderr();
    const bool written = mkdata::writeoutput(c.path.string(), bytes.data(), bytes.size());
    const std::string said = testing::internal::GetCapturedStderr();
    os::setwritefault(-1);
    EXPECT_FALSE(written) << c.name;
    EXPECT_NE(said.find(c.path.string() + ": " + c.why), std::string::npos) << c.name << ": " << said;
  }
  EXPECT_EQ(contents(dir / "ui.viv"), "BIGF old");
  fs::remove_all(dir);
}

}  // namespace
