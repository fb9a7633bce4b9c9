// Brush drawing: a 96 x 128 16-bit image, plain and packed, drawn into an
// 800 x 600 RGB565 buffer. The packed one is unpacked per draw, into the
// round's cache block (BM_DrawPackedCache) or a block of its own
// (BM_DrawPackedTemp), against the plain copy (BM_DrawPlain); and the
// plain image scaled to twice its size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/res/brush.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "lib/gfx/window.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

// Times Brush::Draw and Brush::DrawScaled on one Scene, built at the first call of Shared and
// reused by every benchmark here. Both brushes come from the same pixels, so the plain and packed
// timings differ by the unpacking. The packed benchmarks differ only in gUnpackCache, a global
// that must be back at 0 once the cached run ends.
constexpr int W = 96, H = 128;

struct Scene {
  OffscreenBuffer buffer{};
  Brush plain{}, packed{};
  Scene() {
    InitMemorySystem();
    initrow();
    buffer.window = createwindow(800, 600, 16, 0);
    std::vector<uint16_t> px(size_t(W) * H);
    // Squares of 8 x 8 pixels in diagonal bands: along a row, 8 zero pixels alternate with 16
    // others. The others run from 0x7BEF to 0x7C4E (x = 95), so none is 0 by accident.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) px[size_t(y) * W + x] = uint16_t((x / 8 + y / 8) % 3 == 0 ? 0 : 0x7BEF + x);
    mkdata::ShapeImage img = mkdata::shape16("grfx", W, H, px);
    Make(&plain, mkdata::shaperecord(img), 0);
    img.packed = true;
    Make(&packed, mkdata::shaperecord(img), 4);
  }
  // A nonzero kind puts the handle in packedImage and leaves image at 0; kind 0 does the reverse.
  // The brush keeps the handle, which is not freed here.
  static void Make(Brush* b, const std::vector<uint8_t>& record, uint8_t kind) {
    const MemHandle h = AllocHandle(uint32_t(record.size()), 0);
    std::memcpy(LockHandle(h), record.data(), record.size());
    UnlockHandle(h);
    b->width = W;
    b->height = H;
    b->translucent = 1;
    b->loaded = 1;
    b->bitsPerPixel = 16;
    b->packKind = kind;
    (kind ? b->packedImage : b->image) = h;
  }
};

Scene& Shared() {
  static Scene s;
  return s;
}

void Items(benchmark::State& state, int64_t pixels) {
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetBytesProcessed(state.iterations() * pixels * 2);
}

void BM_DrawPlain(benchmark::State& state) {
  Scene& s = Shared();
  for (auto _ : state) {
    Brush::Draw(&s.plain, &s.buffer, 100, 100);
    benchmark::ClobberMemory();
  }
  Items(state, int64_t(W) * H);
}
BENCHMARK(BM_DrawPlain);

void BM_DrawPackedCache(benchmark::State& state) {
  Scene& s = Shared();
  gUnpackCache = AllocHandle(kUnpackCacheBytes, 0);
  for (auto _ : state) {
    Brush::Draw(&s.packed, &s.buffer, 100, 100);
    benchmark::ClobberMemory();
  }
  // Freed and zeroed together, or later draws would find a stale handle.
  FreeHandle(gUnpackCache);
  gUnpackCache = 0;
  Items(state, int64_t(W) * H);
}
BENCHMARK(BM_DrawPackedCache);

void BM_DrawPackedTemp(benchmark::State& state) {
  Scene& s = Shared();
  for (auto _ : state) {
    Brush::Draw(&s.packed, &s.buffer, 100, 100);
    benchmark::ClobberMemory();
  }
  Items(state, int64_t(W) * H);
}
BENCHMARK(BM_DrawPackedTemp);

void BM_DrawScaledDouble(benchmark::State& state) {
  Scene& s = Shared();
  Rect out{};
  for (auto _ : state) {
    Brush::DrawScaled(&s.plain, &s.buffer, &out, 2 * W, 2 * H, 300, 300, nullptr);
    benchmark::ClobberMemory();
  }
  // Counts output pixels: 192 x 256 = 49,152.
  Items(state, int64_t(4) * W * H);
}
BENCHMARK(BM_DrawScaledDouble);

}  // namespace
