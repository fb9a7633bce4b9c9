// A player's folders after years of play: 2000 saved games and 2000 saved
// shots. Listing the highlights and choosing the next saved game's number
// each read their folder once; read once for each file, as they did, both
// grew with the square of the files and stood for seconds. Beside them, in
// the same run, the least either must do: the shots' heads read alone, and
// the game written under a name given.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/util/file_spec.h"
#include "bench/games_folder.h"
#include "bench/reference.h"
#include "round/files/files_testing.h"
#include "round/files/saved_game.h"
#include "round/files/saved_shot.h"
#include "round/game/game.h"
#include "tools/mkdata/writers/round_files.h"

namespace {

constexpr int kFiles = 2000;

struct Folders {
  benchhome::GamesFolder home{"fm-saved-files-bench", kFiles, [](int) { return std::vector<uint8_t>{1}; }};
  FileSpec shots{};
  std::vector<std::string> shotNames;
  bool ready = false;
  Folders() {
    filestest::UseFolders(gInstallDir);
    std::filesystem::create_directories(home.dir + "/SAVESHOT");
    for (int i = 1; i <= kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "SHOT%04d.DAT", i);
      mkdata::SavedShotFacts s;
      s.fileName = name;
      s.description = "No Comment";
      s.courseFolder = "MARVEN";
      s.displayName = s.golferName = "Ashcombe";
      if (!mkdata::writebytesfile(home.dir + "/SAVESHOT/" + name, mkdata::savedshotbytes(s))) return;
      shotNames.emplace_back(name);
    }
    ready = OpenSavedShotFolder(&shots) == ERR_NONE && filestest::MakeGame(GAME_TYPE_PRACTICE);
  }
};

Folders& setup() {
  static Folders f;
  return f;
}

void BM_ListSavedShots(benchmark::State& state) {
  Folders& f = setup();
  const benchref::CpuClock clock;
  for (auto _ : state) {
    if (!f.ready || LoadSavedShotList() != ERR_NONE || GetSavedShotCount() != uint32_t(kFiles))
      state.SkipWithError("the shots were not all listed");
  }
  FreeSavedShotList();
  state.counters["ms"] = clock.each(state) * 1e3;
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ListSavedShots)->Unit(benchmark::kMillisecond);

// The reference: every shot's head read, nothing made of it.
void BM_ReadEveryShotHead(benchmark::State& state) {
  Folders& f = setup();
  const benchref::CpuClock clock;
  std::vector<uint8_t> head;
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& name : f.shotNames)
      if (ReadFileHead(&f.shots, name.c_str(), kSavedShotHeaderBytes, &head) == ERR_NONE) total += head.size();
    benchmark::DoNotOptimize(total);
  }
  state.counters["ms"] = clock.each(state) * 1e3;
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ReadEveryShotHead)->Unit(benchmark::kMillisecond);

// A new saved game beside the 2000: its number found and the game written;
// the file goes again, so that every pass finds the same number.
void BM_SaveANewGame(benchmark::State& state) {
  Folders& f = setup();
  const benchref::CpuClock clock;
  for (auto _ : state) {
    int32_t count = 0;
    gGame->description[0] = 0;
    if (!f.ready || SaveGameToNewFile(gGame, &count, 0) != ERR_NONE || count != kFiles + 1) {
      state.SkipWithError("the game was not saved as the next one");
      break;
    }
    FileSpec::DeleteFile(&f.home.games, gGame->description);
  }
  state.counters["ms"] = clock.each(state) * 1e3;
}
BENCHMARK(BM_SaveANewGame)->Unit(benchmark::kMillisecond);

// The reference: the game written under a name given.
void BM_SaveUnderAGivenName(benchmark::State& state) {
  Folders& f = setup();
  const benchref::CpuClock clock;
  for (auto _ : state) {
    if (!f.ready || SaveGame(&f.home.games, "given.dat") != ERR_NONE) {
      state.SkipWithError("the game was not saved");
      break;
    }
  }
  FileSpec::DeleteFile(&f.home.games, "given.dat");
  state.counters["ms"] = clock.each(state) * 1e3;
}
BENCHMARK(BM_SaveUnderAGivenName)->Unit(benchmark::kMillisecond);

}  // namespace
