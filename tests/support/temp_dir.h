// A folder of a test's own for the files it writes, removed with all it
// holds when the object goes.
//
// A death test's child ends without running the test's tear-down, so what
// it made would stay behind. While a folder lives, the ones made after it
// (in this process or in a child started from it, forked or run afresh by
// the "threadsafe" style) are made inside it, and so go when it goes.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace fmtest {

class TempDir {
 public:
  explicit TempDir(const std::string& tag = "fm-test") {
    const char* outer = std::getenv(kVar);
    if (outer) saved_ = outer, hadSaved_ = true;
    std::string base = outer && std::filesystem::is_directory(outer) ? std::string(outer) + "/"
                                                                     : ::testing::TempDir();
    std::string tmpl = base + tag + "-XXXXXX";
    if (mkdtemp(tmpl.data())) {
      path_ = tmpl;
      setenv(kVar, path_.c_str(), 1);
    }
  }
  ~TempDir() {
    if (hadSaved_)
      setenv(kVar, saved_.c_str(), 1);
    else
      unsetenv(kVar);
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Empty when the folder could not be made.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  static constexpr const char* kVar = "FM_TEST_TMPDIR";
  std::string path_;
  std::string saved_;
  bool hadSaved_ = false;
};

}  // namespace fmtest
