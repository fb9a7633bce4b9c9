// A home of a benchmark's own holding a Games folder of saved-game files
// (game0001.dat...), with FAIRMOOR_HOME set to it, no disc, and the folder's
// FileSpec at hand; removed with the object.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/util/file_spec.h"
#include "app/util/memory.h"

namespace benchhome {

struct GamesFolder {
  std::string dir;
  FileSpec games{};
  std::vector<std::string> names;
  // bytes(i) gives the contents of the i-th file, i from 1 to files.
  template <class Bytes>
  GamesFolder(const char* tag, int files, Bytes bytes) {
    InitMemorySystem();
    std::string tmpl = std::string("/tmp/") + tag + "-XXXXXX";
    dir = mkdtemp(tmpl.data());
    std::filesystem::create_directories(dir + "/Games");
    for (int i = 1; i <= files; ++i) {
      const std::vector<uint8_t> contents = bytes(i);
      char name[32];
      std::snprintf(name, sizeof name, "game%04d.dat", i);
      std::ofstream(dir + "/Games/" + name, std::ios::binary)
          .write(reinterpret_cast<const char*>(contents.data()), std::streamsize(contents.size()));
      names.emplace_back(name);
    }
    setenv("FAIRMOOR_HOME", dir.c_str(), 1);
    setenv("FAIRMOOR_DISC", (dir + "/nodisc").c_str(), 1);
    FileSpec::SetProgramFolder(&gInstallDir);
    games = gInstallDir;
    FileSpec::AppendPath(&games, "Games");
  }
  ~GamesFolder() { std::filesystem::remove_all(dir); }
  GamesFolder(const GamesFolder&) = delete;
  GamesFolder& operator=(const GamesFolder&) = delete;
};

}  // namespace benchhome
