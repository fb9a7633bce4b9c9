// Test helpers of the resource layer: a throw-away installation and game
// disc, and archives and packed blocks made byte by byte.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "app/util/memory_testing.h"
#include "lib/sys/memman.h"
#include "lib/sys/shape_types.h"

namespace restest {

using Bytes = std::vector<uint8_t>;

inline Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// "BIGF" image: the four header fields, then {offset, size, name} entries,
// then the members one after another (all big-endian).
inline Bytes MakeBig(const std::vector<std::pair<std::string, Bytes>>& members) {
  auto be = [](Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
  };
  size_t dirEnd = 16;
  for (auto& m : members) dirEnd += 8 + m.first.size() + 1;
  Bytes out(dirEnd, 0);
  std::memcpy(out.data(), "BIGF", 4);
  be(out, 8, uint32_t(members.size()));
  be(out, 12, uint32_t(dirEnd));
  size_t pos = 16, data = dirEnd;
  for (auto& m : members) {
    be(out, pos, uint32_t(data));
    be(out, pos + 4, uint32_t(m.second.size()));
    std::memcpy(&out[pos + 8], m.first.c_str(), m.first.size() + 1);
    pos += 8 + m.first.size() + 1;
    data += m.second.size();
  }
  for (auto& m : members) out.insert(out.end(), m.second.begin(), m.second.end());
  be(out, 4, uint32_t(out.size()));
  return out;
}

// A code 0x10 block of literal commands only (runs of 4..112 bytes, then
// the end command with the last 0..3).
inline Bytes PackLiterals(const Bytes& data) {
  Bytes out = {0x10, 0xFB, uint8_t(data.size() >> 16), uint8_t(data.size() >> 8), uint8_t(data.size())};
  size_t i = 0;
  while (data.size() - i >= 4) {
    size_t run = std::min<size_t>((data.size() - i) / 4 * 4, 112);
    out.push_back(uint8_t(0xE0 + run / 4 - 1));
    out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + run));
    i += run;
  }
  out.push_back(uint8_t(0xFC + (data.size() - i)));
  out.insert(out.end(), data.begin() + long(i), data.end());
  return out;
}

// A shape bank with one 2 x 1 16-bit shape "grfx".
inline Bytes MakeShapeBank(const char tag[5] = "SHPI") {
  Bytes b(16 + 8 + 16 + 4, 0);
  std::memcpy(b.data(), tag, 4);
  b[4] = uint8_t(b.size());
  b[8] = 1;
  std::memcpy(&b[16], "grfx", 4);
  b[20] = 24;
  b[24] = SHAPE_16BIT;
  b[28] = 2;  // width
  b[30] = 1;  // height
  b[40] = 0x1F, b[42] = 0xE0, b[43] = 0x07;
  return b;
}

// An installation in $FAIRMOOR_HOME and a game disc in $FAIRMOOR_DISC, both
// under a fresh temporary folder; gInstallDir is the program folder.
class TempInstall : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/fm-res-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/install/DATA");
    setenv("FAIRMOOR_HOME", (dir_ + "/install").c_str(), 1);
    setenv("FAIRMOOR_DISC", (dir_ + "/disc").c_str(), 1);
    gInstallDir = FileSpec{};
    gDiscDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    data_ = gInstallDir;
    FileSpec::AppendPath(&data_, "DATA");
  }
  void TearDown() override {
    unsetenv("FAIRMOOR_HOME");
    unsetenv("FAIRMOOR_DISC");
    gInstallDir = FileSpec{};
    gDiscDir = FileSpec{};
    std::filesystem::remove_all(dir_);
  }

 public:
  // Writes a file below the temporary folder ("install/..." or "disc/...").
  void Put(const std::string& rel, const Bytes& bytes) {
    std::filesystem::path p = dir_ + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  }
  void Put(const std::string& rel, const std::string& text) { Put(rel, B(text)); }

 protected:
  memtest::GameMemory memory_;
  std::string dir_;
  FileSpec data_{};  // install\DATA
};

}  // namespace restest
