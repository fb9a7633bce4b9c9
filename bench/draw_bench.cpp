// Drawing an 800 x 600 RGB565 shape into a window of the same size, opaque
// and transparent, against memcpy of the same bytes. Compare the bytes per
// second of each with BM_Memcpy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "lib/gfx/draw.h"
#include "lib/gfx/window.h"
#include "lib/sys/shape_types.h"

namespace {

constexpr int W = 800, H = 600;
constexpr size_t BYTES = size_t{W} * H * 2;

struct Scene {
  std::vector<uint8_t> shape;
  Window* window = nullptr;
  Scene() {
    initrow();
    window = createwindow(W, H, 16, 0);
    shape.assign(16 + BYTES, 0);
    shape[0] = SHAPE_16BIT;
    shape[4] = W & 0xFF;
    shape[5] = W >> 8;
    shape[6] = H & 0xFF;
    shape[7] = H >> 8;
    // A picture with a quarter of its pixels transparent (value 0), in runs
    // the way sprites have them.
    uint32_t seed = 12345;
    for (size_t i = 0; i < size_t{W} * H; ++i) {
      seed = seed * 1103515245u + 12345u;
      uint16_t v = static_cast<uint16_t>(seed >> 16) | 1;
      if ((i % W) % 32 < 8) v = 0;
      std::memcpy(&shape[16 + 2 * i], &v, 2);
    }
    setwindow(window);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// Seconds of one memcpy of the picture's bytes (the mean of 100), measured
// after each draw so that the ratio is taken under the same load.
double memcpyseconds(Scene& s) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) {
    std::memcpy(s.window->base + 16, s.shape.data() + 16, BYTES);
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 100;
}

using Clock = std::chrono::steady_clock;

// Speed as a fraction of memcpy's over the same bytes: 1 = as fast as memcpy.
void ratio(benchmark::State& state, Scene& s, double bytes, Clock::time_point start) {
  const double each = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  state.counters["vs_memcpy"] = memcpyseconds(s) * bytes / static_cast<double>(BYTES) / each;
}

void BM_Memcpy(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    std::memcpy(s.window->base + 16, s.shape.data() + 16, BYTES);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BYTES));
}
BENCHMARK(BM_Memcpy);

template <void (*Draw)(const uint8_t*, int32_t, int32_t)>
void BM_Draw(benchmark::State& state) {
  Scene& s = scene();
  setwindow(s.window);
  const auto start = Clock::now();
  for (auto _ : state) {
    Draw(s.shape.data(), 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BYTES));
  ratio(state, s, BYTES, start);
}
BENCHMARK_TEMPLATE(BM_Draw, putshape)->Name("BM_PutShapeOpaque");
BENCHMARK_TEMPLATE(BM_Draw, putshapefast)->Name("BM_PutShapeFast");
BENCHMARK_TEMPLATE(BM_Draw, putshapemmx)->Name("BM_PutShapeMmx");
BENCHMARK_TEMPLATE(BM_Draw, drawshape)->Name("BM_DrawShapeTransparent");

// The same opaque draw clipped one pixel on each side, so that it runs one
// call per row instead of one for the whole block.
void BM_PutShapeRows(benchmark::State& state) {
  Scene& s = scene();
  setwindow(s.window);
  setclip(1, 1, W - 1, H - 1);
  const auto start = Clock::now();
  for (auto _ : state) {
    putshape(s.shape.data(), 0, 0);
    benchmark::ClobberMemory();
  }
  resetclip();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size_t{W - 2} * (H - 2) * 2));
  ratio(state, s, double{W - 2} * (H - 2) * 2, start);
}
BENCHMARK(BM_PutShapeRows);

}  // namespace
