// Whole views of Marven Bay at 800 x 600 as a turn draws them (terrain,
// trees and markers, the flag, the golfer and his ball, the water's
// reflection, the bottom bar): from every tee (focus at the back tee,
// facing its aiming point, normal focal) and every green (focus short of
// the pin, facing it, wide). BM_MarvenView/hNN/tee and .../green give each
// view's processor ms; BM_MarvenViews, run after them, the median and the
// worst of those views beside a memcpy of one 800 x 600 x 16 frame in the
// same run. BM_TeeTerrainOnly and BM_GreenTerrainOnly draw hole 9's terrain
// view alone (no golfer, water or bar), for profiling the walk and the
// rasterizer; BM_ReferenceFrameCopy is the frame copy on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/reference.h"
#include "course/render/terrain_view.h"
#include "tools/viewshot/view_shots.h"
#include "tests/support/paths.h"

namespace {

constexpr int32_t kW = 800, kH = 600;
constexpr double kFramePixels = static_cast<double>(kW) * kH;
constexpr int kHoles = 18;

// One hole loaded at a time, as in a round.
struct Marven {
  viewshots::Targets targets{kW, kH};  // made before the memory system starts
  Game game;
  int loaded = 0;
  bool Load(int hole) {
    if (!targets.ok()) return false;
    if (loaded == hole) return true;
    loaded = 0;
    if (!viewshots::LoadBuiltHole(&game, fmtest::DataDir(), hole)) return false;
    if (!gWindFlagBanks[0].handle) viewshots::LoadSharedShapes();
    loaded = hole;
    return true;
  }
};

Marven& TheCourse() {
  static Marven* m = new Marven;
  return *m;
}

// Processor ms of each view measured so far in this run: [hole - 1][spot].
double gViewMs[kHoles][2];

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void View(benchmark::State& state, int hole, viewshots::Spot spot, bool whole) {
  Marven& m = TheCourse();
  if (!m.Load(hole)) {
    state.SkipWithError("the data set is built by the data target");
    return;
  }
  Camera c;
  viewshots::PlaceCamera(&c, spot, kW, kH);
  viewshots::SceneGolfer golfer;
  golfer.Place(&c, spot);
  if (whole && !golfer.framesLoaded) {
    state.SkipWithError("the golfer's frames did not load");
    return;
  }
  const uint8_t keepFlag = spot == viewshots::Spot::green ? 1 : 0;
  benchref::CpuClock clock;
  for (auto _ : state) {
    if (whole) m.targets.DrawWhole(&c, keepFlag);
    else m.targets.Draw(&c);
  }
  const double each = clock.each(state);
  state.counters["ms_per_view"] = each * 1e3;
  state.counters["cells"] = gTerrainFrameStats.cells;
  clock.vsmemcpy(state, kFramePixels * 2);
  if (whole) gViewMs[hole - 1][spot == viewshots::Spot::green ? 1 : 0] = each * 1e3;
}

// The views measured before it in this run: their median and worst, and
// the frame copy measured now.
void BM_MarvenViews(benchmark::State& state) {
  std::vector<double> all;
  double worst = 0;
  int worstView = 0;
  for (int h = 0; h < kHoles; ++h)
    for (int s = 0; s < 2; ++s)
      if (gViewMs[h][s] > 0) {
        all.push_back(gViewMs[h][s]);
        if (gViewMs[h][s] > worst) worst = gViewMs[h][s], worstView = (h + 1) * 10 + s;
      }
  if (all.empty()) {
    state.SkipWithError("run with the BM_MarvenView benchmarks");
    return;
  }
  std::vector<uint16_t> from(kW * kH, 0x1234), to(kW * kH);
  benchref::CpuClock clock;
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 2);
    benchmark::ClobberMemory();
  }
  state.counters["views"] = static_cast<double>(all.size());
  state.counters["median_ms"] = MedianOf(all);
  state.counters["worst_ms"] = worst;
  // Hole times ten, plus 1 for the green.
  state.counters["worst_view"] = worstView;
  state.counters["memcpy_ms"] = clock.each(state) * 1e3;
}

struct Registrar {
  Registrar() {
    for (int h = 1; h <= kHoles; ++h)
      for (auto spot : {viewshots::Spot::tee, viewshots::Spot::green}) {
        char name[64];
        std::snprintf(name, sizeof name, "BM_MarvenView/h%02d/%s", h, spot == viewshots::Spot::tee ? "tee" : "green");
        benchmark::RegisterBenchmark(name, [h, spot](benchmark::State& s) { View(s, h, spot, true); })
            ->Unit(benchmark::kMillisecond);
      }
    benchmark::RegisterBenchmark("BM_MarvenViews", BM_MarvenViews)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TeeTerrainOnly", [](benchmark::State& s) {
      View(s, 9, viewshots::Spot::tee, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GreenTerrainOnly", [](benchmark::State& s) {
      View(s, 9, viewshots::Spot::green, false);
    })->Unit(benchmark::kMillisecond);
  }
} gRegistrar;

void BM_ReferenceFrameCopy(benchmark::State& state) {
  std::vector<uint16_t> from(kW * kH, 0x1234), to(kW * kH);
  benchref::CpuClock clock;
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 2);
    benchmark::ClobberMemory();
  }
  state.counters["ms_per_view"] = clock.each(state) * 1e3;
}
BENCHMARK(BM_ReferenceFrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace
