// The water of the built installation's pond hole seen from its tee at
// 800 x 600: the reflection pass a new view makes once (on a fresh copy of
// the rendered view, the copy counted with it), and one wave frame of the
// animation (one row in eight of the water), beside a memcpy of one
// 800 x 600 x 16 frame in the same run (the reference.h rule).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/reference.h"
#include "course/render/water.h"
#include "tools/viewshot/view_shots.h"
#include "tests/support/paths.h"

namespace {

constexpr int32_t kW = 800, kH = 600;
constexpr double kFramePixels = static_cast<double>(kW) * kH;
constexpr int kPondHole = 3;

struct PondView {
  viewshots::Targets targets{kW, kH};  // made before the memory system starts
  viewshots::Targets clean{kW, kH};
  Game game;
  std::vector<uint8_t> rendered;
  bool ok = false;
  PondView() {
    ok = targets.ok() && clean.ok() && viewshots::LoadBuiltHole(&game, fmtest::DataDir(), kPondHole);
    if (!ok) return;
    Camera c;
    viewshots::PlaceCamera(&c, viewshots::Spot::tee, kW, kH);
    gViewCamera = &c;
    // The terrain view alone, before any water is drawn over it.
    targets.Draw(&c);
    gViewCamera = nullptr;
    const Window* w = targets.buffer.window;
    rendered.assign(w->base, w->base + size_t(w->pitch) * size_t(w->height));
    ok = DrawWaterReflection(&targets.buffer, targets.buffer.zbuffer, 2) == 1;
  }
};

PondView& ThePond() {
  static PondView* v = new PondView;
  return *v;
}

void BM_WaterReflection(benchmark::State& state) {
  PondView& v = ThePond();
  if (!v.ok) {
    state.SkipWithError("the data set is built by the data target (and its pond hole shows water)");
    return;
  }
  Window* w = v.targets.buffer.window;
  benchref::CpuClock clock;
  for (auto _ : state) {
    std::memcpy(w->base, v.rendered.data(), v.rendered.size());
    DrawWaterReflection(&v.targets.buffer, v.targets.buffer.zbuffer, 2);
    benchmark::ClobberMemory();
  }
  const double each = clock.each(state);
  state.counters["ms_per_view"] = each * 1e3;
  state.counters["water_px"] =
      double(gWaterBox.right - gWaterBox.left) * double(gWaterBox.bottom - gWaterBox.top);
  clock.vsmemcpy(state, kFramePixels * 2);
}
BENCHMARK(BM_WaterReflection)->Unit(benchmark::kMillisecond);

void BM_WaterWaveFrame(benchmark::State& state) {
  PondView& v = ThePond();
  if (!v.ok) {
    state.SkipWithError("the data set is built by the data target (and its pond hole shows water)");
    return;
  }
  // The clean page is the reflected view, as the turn's copy leaves it.
  const Window* from = v.targets.buffer.window;
  std::memcpy(v.clean.buffer.window->base, from->base, size_t(from->pitch) * size_t(from->height));
  InitWaterAnimation(&v.targets.buffer, v.targets.buffer.zbuffer, &v.clean.buffer);
  benchref::CpuClock clock;
  for (auto _ : state) {
    DrawWaterWaves(&v.clean.buffer, &v.targets.buffer, v.targets.buffer.zbuffer);
    benchmark::ClobberMemory();
  }
  const double each = clock.each(state);
  state.counters["ms_per_frame"] = each * 1e3;
  clock.vsmemcpy(state, kFramePixels * 2);
}
BENCHMARK(BM_WaterWaveFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
