// For fuzz targets whose reader takes a file: a folder of the process's own
// that serves as the installation ($FAIRMOOR_HOME, with DATA inside) and as
// the game disc, and the fuzzer's bytes written into it. The folder goes
// when the process ends normally; the files of one input are removed by
// the caller's clear().
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fmtest {

class FuzzFolder {
 public:
  static FuzzFolder& get() {
    static FuzzFolder* folder = new FuzzFolder;
    return *folder;
  }
  const std::string& path() const { return path_; }
  // Writes the bytes as DATA/<name> in the installation; its host path.
  std::string put(const std::string& name, const uint8_t* data, size_t size) {
    const std::string file = path_ + "/DATA/" + name;
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
      if (size) std::fwrite(data, 1, size, f);
      std::fclose(f);
    }
    return file;
  }
  // Removes what the inputs wrote.
  void clear() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path_ + "/DATA", ec))
      std::filesystem::remove_all(e.path(), ec);
  }

 private:
  FuzzFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/fm-fuzz-XXXXXX";
    if (mkdtemp(tmpl.data())) path_ = tmpl;
    std::error_code ec;
    std::filesystem::create_directories(path_ + "/DATA", ec);
    setenv("FAIRMOOR_HOME", path_.c_str(), 1);
    setenv("FAIRMOOR_DISC", path_.c_str(), 1);
    std::atexit([] {
      std::error_code e;
      std::filesystem::remove_all(get().path_, e);
    });
  }
  std::string path_;
};

}  // namespace fmtest
