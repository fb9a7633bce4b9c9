// Walking a folder of 200 saved games: taking the n-th file for each n (the
// folder read once a file, the walk the saved-games screen and the golfers
// screen made before) beside taking the whole listing once.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/util/file_spec.h"
#include "app/util/memory.h"

namespace {

constexpr int kFiles = 200;

bool IsGameFile(const char* name) {
  const std::string n = name;
  return n.size() > 4 && n.compare(n.size() - 4, 4, ".dat") == 0;
}

struct Setup {
  std::string dir;
  FileSpec games{};
  Setup() {
    InitMemorySystem();
    char tmpl[] = "/tmp/fm-folder-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir + "/Games");
    for (int i = 1; i <= kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/Games/game%04d.dat", i);
      std::ofstream(dir + name) << "x";
    }
    setenv("FAIRMOOR_HOME", dir.c_str(), 1);
    setenv("FAIRMOOR_DISC", (dir + "/nodisc").c_str(), 1);
    FileSpec::SetProgramFolder(&gInstallDir);
    games = gInstallDir;
    FileSpec::AppendPath(&games, "Games");
  }
  ~Setup() { std::filesystem::remove_all(dir); }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_NthFileForEachFile(benchmark::State& state) {
  Setup& s = setup();
  char name[kPathSize];
  for (auto _ : state) {
    int n = 1;
    while (FileSpec::GetNthFileMatching(&s.games, name, int16_t(n), IsGameFile) == ERR_NONE) ++n;
    if (n != kFiles + 1) state.SkipWithError("the walk missed files");
    benchmark::DoNotOptimize(name[0]);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_NthFileForEachFile);

void BM_ListFilesOnce(benchmark::State& state) {
  Setup& s = setup();
  std::vector<std::string> names;
  for (auto _ : state) {
    FileSpec::ListFilesMatching(&s.games, IsGameFile, &names);
    if (names.size() != size_t(kFiles)) state.SkipWithError("the listing missed files");
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ListFilesOnce);

}  // namespace
