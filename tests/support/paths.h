// Where the tests and benchmarks find the built data set, the sources and
// the build tree whose programs they start. Read at run time, never
// compiled in, so that an object built in one clone is the same object in
// any other and the compiler cache serves both: from the environment that
// CTest gives every test (FM_DATA_DIR, FM_SOURCE_DIR, FM_BUILD_DIR), else
// from "fm-paths.txt", which the configure step writes into the build
// tree's top folder, looked for beside the running program and in the
// folders above it (a benchmark started by hand).
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace fmtest {

namespace detail {

// "key=value" from the nearest fm-paths.txt above the program, "" if none.
inline std::string PathsFileEntry(const std::string& key) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string dir(self, size_t(n));
  for (int up = 0; up < 4; ++up) {
    const size_t slash = dir.rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    dir.erase(slash);
    std::ifstream in(dir + "/fm-paths.txt");
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
  }
  return "";
}

inline std::string Lookup(const char* variable, const char* key) {
  if (const char* v = std::getenv(variable); v && *v) return v;
  return PathsFileEntry(key);
}

}  // namespace detail

// The data set the tests read (the builder's output, or the one FM_DATA_SET named).
inline const char* DataDir() {
  static const std::string dir = detail::Lookup("FM_DATA_DIR", "data");
  return dir.c_str();
}

// The top of the source tree (fixtures under tests/).
inline const char* SourceDir() {
  static const std::string dir = detail::Lookup("FM_SOURCE_DIR", "source");
  return dir.c_str();
}

// The build tree the running test belongs to. Its programs are the ones a
// test starts: a tree may read another tree's data set (the sanitizer tree
// reads the game tree's), but the program it tests is always its own.
inline const char* BuildDir() {
  static const std::string dir = detail::Lookup("FM_BUILD_DIR", "build");
  return dir.c_str();
}

// A program of that tree: "fairmoor", a test server.
inline std::string BuiltProgram(const std::string& name) { return std::string(BuildDir()) + "/" + name; }

}  // namespace fmtest
