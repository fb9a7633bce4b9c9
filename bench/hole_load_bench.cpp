// Loading the ninth hole of the built installation as round play does
// (Game::LoadHoleData: unload, description, score card, hole data archive,
// cell lists, horizon, grid lock), against a copy of the same bytes as its
// files; then height-and-lie queries on that hole as the ball physics asks
// them (goal: at least 20 million pairs a second on one core), against
// reading the same points' cells straight from the arrays.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/util/file_spec.h"
#include "bench/reference.h"
#include "bench/terrain_queries.h"
#include "course/load/course_list.h"
#include "course/load/hole_loader.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "lib/sys/memman.h"
#include "os/msgbox.h"
#include "round/game/game.h"
#include "tests/support/paths.h"

namespace {

constexpr int kPoints = 4096;

// The built installation with hole 9 loaded and published.
struct Hole9 {
  Game game;
  bool ok = false;
  uint64_t fileBytes = 0;
  std::vector<float> xs, ys;

  Hole9() {
    if (!arenabase()) InitMemorySystem();
    os::setmessageboxcapture([](const char* text, const char*, unsigned) {
      std::fprintf(stderr, "box: %s\n", text);
      return os::IDOK;
    });
    // No sound library runs here: the course's sounds stay unloaded.
    gAudioInitFailed = true;
    setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
    setenv("FAIRMOOR_DISC", (std::string(fmtest::DataDir()) + "/no-disc").c_str(), 1);
    FileSpec::SetProgramFolder(&gInstallDir);
    if (BuildCourseList() != ERR_NONE || FindCourse("MARVEN") < 0) return;
    game.header.courseIndex = static_cast<uint16_t>(FindCourse("MARVEN"));
    game.header.currentHole = 8;
    gGame = &game;
    const std::string course = std::string(fmtest::DataDir()) + "/DATA/COURSES/MARVEN/";
    for (const char* f : {"H09.HBF", "H09.viv", "horiz.viv", "SCRCARD.ASC", "lies.fsh"}) {
      std::error_code ec;
      fileBytes += std::filesystem::file_size(course + f, ec);
    }
    ok = Load();
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0.5f, static_cast<float>(gGridWidth) - 0.5f),
        v(0.5f, static_cast<float>(gGridHeight) - 0.5f);
    for (int k = 0; k < kPoints; ++k) {
      xs.push_back(gGridCentreX - u(rng));
      ys.push_back(v(rng) - gGridCentreY);
    }
  }
  bool Load() { return game.LoadHoleData() == ERR_NONE; }
};

Hole9& TheHole() {
  static Hole9* hole = new Hole9;
  return *hole;
}

void BM_LoadHoleData(benchmark::State& state) {
  Hole9& h = TheHole();
  if (!h.ok) {
    state.SkipWithError("the data set is built by the data target");
    return;
  }
  benchref::CpuClock clock;
  for (auto _ : state)
    if (!h.Load()) state.SkipWithError("hole 9 did not load");
  clock.vsmemcpy(state, static_cast<double>(h.fileBytes));
  state.counters["file_bytes"] = static_cast<double>(h.fileBytes);
}
BENCHMARK(BM_LoadHoleData)->Unit(benchmark::kMillisecond);

// Every query benchmark starts from a fresh load of the hole.
bool Reloaded(benchmark::State& state, Hole9& h) {
  if (h.ok && h.Load()) return true;
  state.SkipWithError("the data set is built by the data target");
  return false;
}

void BM_HeightAndLieOnHole9(benchmark::State& state) {
  Hole9& h = TheHole();
  if (Reloaded(state, h)) benchterrain::HeightAndLie(state, h.xs, h.ys);
}
BENCHMARK(BM_HeightAndLieOnHole9);

void BM_HeightAndLieOnHole9Fresh(benchmark::State& state) {
  Hole9& h = TheHole();
  if (Reloaded(state, h)) benchterrain::HeightAndLieFresh(state);
}
BENCHMARK(BM_HeightAndLieOnHole9Fresh);

void BM_ReferenceCellReadOnHole9(benchmark::State& state) {
  Hole9& h = TheHole();
  if (Reloaded(state, h)) benchterrain::CellRead(state, h.xs, h.ys);
}
BENCHMARK(BM_ReferenceCellReadOnHole9);

}  // namespace
