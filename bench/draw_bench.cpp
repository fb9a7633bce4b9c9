// Drawing an 800 x 600 RGB565 shape into a window of the same size, opaque
// and transparent; small shapes drawn opaque, many to a frame; the picture
// scaled down. "vs_memcpy" is each speed over the bytes drawn as a
// fraction of memcpy's over as many bytes, on processor time in the same
// run (1 = as fast as memcpy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/reference.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/window.h"
#include "lib/sys/shape_types.h"

namespace {

constexpr int W = 800, H = 600;
constexpr size_t BYTES = size_t{W} * H * 2;

// A 16-bit shape record of w x h pixels: a quarter of them transparent
// (value 0), in runs the way sprites have them.
std::vector<uint8_t> makeshape(int w, int h, uint32_t seed) {
  std::vector<uint8_t> shape(16 + size_t(w) * h * 2, 0);
  shape[0] = SHAPE_16BIT;
  shape[4] = static_cast<uint8_t>(w);
  shape[5] = static_cast<uint8_t>(w >> 8);
  shape[6] = static_cast<uint8_t>(h);
  shape[7] = static_cast<uint8_t>(h >> 8);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    seed = seed * 1103515245u + 12345u;
    uint16_t v = static_cast<uint16_t>(seed >> 16) | 1;
    if ((i % size_t(w)) % 32 < 8) v = 0;
    std::memcpy(&shape[16 + 2 * i], &v, 2);
  }
  return shape;
}

struct Scene {
  std::vector<uint8_t> shape;
  Window* window = nullptr;
  Scene() {
    initrow();
    window = createwindow(W, H, 16, 0);
    shape = makeshape(W, H, 12345);
    setwindow(window);
  }
};

Scene& scene() {
  static Scene s;
  return s;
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
  benchref::CpuClock clock;
  for (auto _ : state) {
    Draw(s.shape.data(), 0, 0);
    benchmark::ClobberMemory();
  }
  clock.vsmemcpy(state, BYTES);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BYTES));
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
  benchref::CpuClock clock;
  for (auto _ : state) {
    putshape(s.shape.data(), 0, 0);
    benchmark::ClobberMemory();
  }
  clock.vsmemcpy(state, double{W - 2} * (H - 2) * 2, BYTES);
  resetclip();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size_t{W - 2} * (H - 2) * 2));
}
BENCHMARK(BM_PutShapeRows);

// Small shapes (buttons, icons, cursor-sized sprites) drawn opaque over the
// whole window: the cost of each call beside its pixels. The argument is
// the shape's side.
void BM_PutSmallShapes(benchmark::State& state) {
  Scene& s = scene();
  setwindow(s.window);
  const int side = static_cast<int>(state.range(0));
  const std::vector<uint8_t> small = makeshape(side, side, 777);
  const int across = W / side, down = H / side;
  benchref::CpuClock clock;
  for (auto _ : state) {
    for (int y = 0; y < down; ++y)
      for (int x = 0; x < across; ++x) putshape(small.data(), x * side, y * side);
    benchmark::ClobberMemory();
  }
  const double bytes = double(across) * down * side * side * 2;
  clock.vsmemcpy(state, bytes, BYTES);
  state.SetItemsProcessed(state.iterations() * across * down);
  state.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * bytes));
}
BENCHMARK(BM_PutSmallShapes)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

// The whole picture scaled down to a third of each side, nearest pixel and
// filtered: a map or a preview drawn from a full-size picture. Bytes are
// those drawn.
template <bool Smooth>
void BM_ScaleDown(benchmark::State& state) {
  Scene& s = scene();
  setwindow(s.window);
  const int w = W / 3, h = H / 3;
  benchref::CpuClock clock;
  for (auto _ : state) {
    if (Smooth)
      scaleshapesmooth(s.shape.data(), 10, 10, w, h);
    else
      scaleshapeat(s.shape.data(), 10, 10, w, h);
    benchmark::ClobberMemory();
  }
  clock.vsmemcpy(state, double(w) * h * 2, BYTES);
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK_TEMPLATE(BM_ScaleDown, false)->Name("BM_ScaleDownNearest");
BENCHMARK_TEMPLATE(BM_ScaleDown, true)->Name("BM_ScaleDownSmooth");

}  // namespace
