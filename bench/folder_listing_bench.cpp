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
#include "bench/games_folder.h"

namespace {

constexpr int kFiles = 200;

bool IsGameFile(const char* name) {
  const std::string n = name;
  return n.size() > 4 && n.compare(n.size() - 4, 4, ".dat") == 0;
}

benchhome::GamesFolder& setup() {
  static benchhome::GamesFolder s("fm-folder-bench", kFiles, [](int) { return std::vector<uint8_t>{'x'}; });
  return s;
}

void BM_NthFileForEachFile(benchmark::State& state) {
  benchhome::GamesFolder& s = setup();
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
  benchhome::GamesFolder& s = setup();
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
