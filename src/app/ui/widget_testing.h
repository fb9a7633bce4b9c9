// Images for the widget tests: shape banks made byte by byte and a brush
// table of them in a throw-away installation, made the current table.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/res/brush_table.h"
#include "app/ui/ui_testing.h"
#include "app/util/file_spec.h"

namespace uitest {

// A frame of one colour around a clear (key colour) middle.
inline std::vector<uint8_t> FrameBank(int w, int h, uint16_t colour) {
  return ImageBank(w, h, [=](int x, int y) { return x == 0 || y == 0 || x == w - 1 || y == h - 1 ? colour : 0; });
}

// DATA\MENUS of a fresh installation ($FAIRMOOR_HOME while this lives)
// holding image i as "img<i>.fsh" for every non-empty bank, and the table
// "images.tbl" listing them (an empty bank leaves its entry's name empty;
// names beyond the banks are listed as they are, with no file).
class TestImages {
 public:
  explicit TestImages(const std::vector<std::vector<uint8_t>>& banks,
                      const std::vector<std::string>& missingNames = {}) {
    char tmpl[] = "/tmp/fm-widgets-XXXXXX";
    EXPECT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    std::filesystem::create_directories(dir + "/DATA/MENUS");
    const char* home = getenv("FAIRMOOR_HOME");
    if (home) savedHome_ = home;
    hadHome_ = home != nullptr;
    setenv("FAIRMOOR_HOME", dir.c_str(), 1);
    std::vector<uint8_t> names;
    auto entry = [&](const std::string& n) {
      std::vector<uint8_t> e(kBrushNameBytes, 0);
      std::memcpy(e.data(), n.data(), std::min(n.size(), size_t(kBrushNameBytes - 1)));
      names.insert(names.end(), e.begin(), e.end());
    };
    for (size_t i = 0; i < banks.size(); ++i) {
      if (banks[i].empty()) {
        entry("");
        continue;
      }
      const std::string n = "img" + std::to_string(i) + ".fsh";
      Write(dir + "/DATA/MENUS/" + n, banks[i]);
      entry(n);
    }
    for (const std::string& n : missingNames) entry(n);
    Write(dir + "/DATA/MENUS/images.tbl", names);
    EXPECT_EQ(FileSpec::SetProgramFolder(&folder), ERR_NONE);
    FileSpec::AppendPath(&folder, "DATA|MENUS");
    table = new BrushTable("images.tbl", &folder);
    SetCurrentBrushTable(table);
  }
  ~TestImages() {
    SetCurrentBrushTable(nullptr);
    delete table;
    if (hadHome_)
      setenv("FAIRMOOR_HOME", savedHome_.c_str(), 1);
    else
      unsetenv("FAIRMOOR_HOME");
    std::filesystem::remove_all(dir);
  }
  TestImages(const TestImages&) = delete;
  TestImages& operator=(const TestImages&) = delete;

  BrushTable* table = nullptr;
  FileSpec folder{};
  std::string dir;

 private:
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  }
  std::string savedHome_;
  bool hadHome_ = false;
};

}  // namespace uitest
