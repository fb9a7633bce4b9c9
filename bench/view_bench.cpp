// Full views of hole 9 of the built installation at 800 x 600, as a turn
// draws them (terrain, trees and markers, the flag, the golfer and his
// ball): from the tee (focus at the tee, facing its aiming point, normal
// focal) and from the green (focus short of the pin, facing it, wide); and
// the same views of the terrain alone. ms per view and megapixels a second,
// beside a memcpy of one 800 x 600 x 16 frame in the same run
// (BM_ReferenceFrameCopy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/reference.h"
#include "course/render/terrain_view.h"
#include "tools/viewshot/view_shots.h"
#include "tests/support/paths.h"

namespace {

constexpr int32_t kW = 800, kH = 600;
constexpr double kFramePixels = static_cast<double>(kW) * kH;

struct Hole9View {
  viewshots::Targets targets{kW, kH};  // made before the memory system starts
  Game game;
  bool ok = false;
  Hole9View() { ok = targets.ok() && viewshots::LoadBuiltHole(&game, fmtest::DataDir(), 9); }
};

Hole9View& TheView() {
  static Hole9View* v = new Hole9View;
  return *v;
}

void View(benchmark::State& state, viewshots::Spot spot, bool whole) {
  Hole9View& v = TheView();
  if (!v.ok) {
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
    if (whole) v.targets.DrawWhole(&c, keepFlag);
    else v.targets.Draw(&c);
  }
  const double each = clock.each(state);
  state.counters["ms_per_view"] = each * 1e3;
  state.counters["Mpx_per_s"] = each > 0 ? kFramePixels / each / 1e6 : 0;
  state.counters["cells"] = gTerrainFrameStats.cells;
  clock.vsmemcpy(state, kFramePixels * 2);
}

void BM_TeeView(benchmark::State& state) { View(state, viewshots::Spot::tee, true); }
BENCHMARK(BM_TeeView)->Unit(benchmark::kMillisecond);

void BM_GreenView(benchmark::State& state) { View(state, viewshots::Spot::green, true); }
BENCHMARK(BM_GreenView)->Unit(benchmark::kMillisecond);

void BM_TeeTerrainOnly(benchmark::State& state) { View(state, viewshots::Spot::tee, false); }
BENCHMARK(BM_TeeTerrainOnly)->Unit(benchmark::kMillisecond);

void BM_GreenTerrainOnly(benchmark::State& state) { View(state, viewshots::Spot::green, false); }
BENCHMARK(BM_GreenTerrainOnly)->Unit(benchmark::kMillisecond);

void BM_ReferenceFrameCopy(benchmark::State& state) {
  std::vector<uint16_t> from(kW * kH, 0x1234), to(kW * kH);
  benchref::CpuClock clock;
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 2);
    benchmark::ClobberMemory();
  }
  const double each = clock.each(state);
  state.counters["ms_per_view"] = each * 1e3;
  state.counters["Mpx_per_s"] = each > 0 ? kFramePixels / each / 1e6 : 0;
}
BENCHMARK(BM_ReferenceFrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace
