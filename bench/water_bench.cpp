// The water of the built installation's pond hole seen from its tee at
// 800 x 600: the reflection pass a new view makes once (on a fresh copy of
// the rendered view, the copy counted with it), the same pass over the same
// view with no pixel marked as water (what most views of the course cost:
// the pass follows the water on screen), and one wave frame of the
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
  viewshots::Targets dry{kW, kH};  // the view's depth with the water bit cleared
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
    const Window* z = targets.buffer.zbuffer;
    Window* dz = dry.buffer.zbuffer;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const uint8_t* from = z->base + static_cast<intptr_t>(y) * z->pitch + x * 2;
        uint8_t* to = dz->base + static_cast<intptr_t>(y) * dz->pitch + x * 2;
        to[0] = static_cast<uint8_t>(from[0] & 0xfe);
        to[1] = from[1];
      }
    ok = DrawWaterReflection(&targets.buffer, targets.buffer.zbuffer, 2) == 1;
  }
};

PondView& ThePond() {
  static PondView* v = new PondView;
  return *v;
}

// The pond, or none when it could not be made (the benchmark then skips).
PondView* Pond(benchmark::State& state) {
  PondView& v = ThePond();
  if (v.ok) return &v;
  state.SkipWithError("the data set is built by the data target (and its pond hole shows water)");
  return nullptr;
}

void BM_WaterReflection(benchmark::State& state) {
  PondView* pond = Pond(state);
  if (!pond) return;
  PondView& v = *pond;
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

void BM_WaterReflectionNoWater(benchmark::State& state) {
  PondView* pond = Pond(state);
  if (!pond) return;
  PondView& v = *pond;
  benchref::CpuClock clock;
  for (auto _ : state) {
    DrawWaterReflection(&v.targets.buffer, v.dry.buffer.zbuffer, 2);
    benchmark::ClobberMemory();
  }
  state.counters["ms_per_view"] = clock.each(state) * 1e3;
  clock.vsmemcpy(state, kFramePixels * 2);
}
BENCHMARK(BM_WaterReflectionNoWater)->Unit(benchmark::kMicrosecond);

void BM_WaterWaveFrame(benchmark::State& state) {
  PondView* pond = Pond(state);
  if (!pond) return;
  PondView& v = *pond;
  // The clean page is the reflected view, as the turn's copy leaves it (and
  // the water box the reflection's own).
  std::memcpy(v.targets.buffer.window->base, v.rendered.data(), v.rendered.size());
  DrawWaterReflection(&v.targets.buffer, v.targets.buffer.zbuffer, 2);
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
