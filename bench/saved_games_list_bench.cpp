// Filling the saved-games list: every game of a folder of 200 loaded in
// turn (the list shows only the games that load), beside reading the same
// 200 files' bytes alone, in the same run.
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
#include "bench/reference.h"
#include "round/files/saved_game.h"
#include "round/game/game.h"
#include "round/player/golfer.h"
#include "tools/mkdata/writers/round_files.h"

namespace {

constexpr int kFiles = 200;

// Stroke, skins, shoot-out and tournament games of four golfers in turn.
mkdata::SavedGameFacts Facts(int i) {
  static const uint16_t kTypes[] = {GAME_TYPE_STROKE, GAME_TYPE_SKINS, GAME_TYPE_SHOOTOUT, GAME_TYPE_TOURNAMENT};
  mkdata::SavedGameFacts s;
  s.gameType = kTypes[i % 4];
  s.rounds = s.gameType == GAME_TYPE_TOURNAMENT ? 4 : 1;
  s.holeCount = 18;
  s.hole = uint16_t(i % 18);
  s.course = {"NOWHERE", "FAIRMOOR", "Nowhere Links"};
  const char* names[] = {"Ann", "Bo", "Cy", "Pro Four"};
  for (int p = 0; p < 4; ++p) {
    mkdata::GolferFacts& g = s.roster.players[size_t(p)];
    g.flags = GOLFER_ACTIVE | (p == 3 ? GOLFER_COMPUTER : GOLFER_HUMAN);
    g.golferId = uint16_t(p);
    g.name = names[p];
    g.stats.assign(108, 1);
    g.scoreCard.assign(720, 0);
    g.bag = kDefaultBag;
    g.viewOptions = DEFAULT_VIEW_OPTIONS;
  }
  s.snapshot = s.roster;
  s.roster.order = {0, 1, 2, 3};
  s.roster.orderCopy = {0, 1, 2, 3};
  s.snapshot.order = s.roster.order;
  s.snapshot.orderCopy = s.roster.orderCopy;
  s.scorecard.assign(1180, 0);
  if (s.gameType == GAME_TYPE_TOURNAMENT) s.patterns.assign(5 * 58, 0);
  char name[32];
  std::snprintf(name, sizeof name, "game%04d.dat", i);
  s.description = name;
  s.savedTime = 860000000u + uint32_t(i);
  return s;
}

benchhome::GamesFolder& setup() {
  static benchhome::GamesFolder s("fm-saved-list-bench", kFiles, [](int i) { return mkdata::savedgamebytes(Facts(i)); });
  return s;
}

// The list's own loop: each file loaded as the game, the game let go.
void BM_LoadEveryGame(benchmark::State& state) {
  benchhome::GamesFolder& s = setup();
  const benchref::CpuClock clock;
  for (auto _ : state) {
    int loaded = 0;
    for (const std::string& name : s.names) {
      delete gGame;
      gGame = nullptr;
      if (LoadSavedGame(&s.games, name.c_str()) == 0) ++loaded;
    }
    delete gGame;
    gGame = nullptr;
    if (loaded != kFiles) state.SkipWithError("a game did not load");
  }
  state.counters["ms"] = clock.each(state) * 1e3;
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_LoadEveryGame)->Unit(benchmark::kMillisecond);

// The reference: the same files' bytes read, nothing made of them.
void BM_ReadEveryFile(benchmark::State& state) {
  benchhome::GamesFolder& s = setup();
  const benchref::CpuClock clock;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& name : s.names) {
      if (ReadFileHead(&s.games, name.c_str(), 1u << 16, &bytes) == ERR_NONE) total += bytes.size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["ms"] = clock.each(state) * 1e3;
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ReadEveryFile)->Unit(benchmark::kMillisecond);

}  // namespace
