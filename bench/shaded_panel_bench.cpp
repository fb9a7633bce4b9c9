// The shaded panel behind dialogs and menus: a 600 x 400 panel with a
// frame of 6 noise rings in an 800 x 600 RGB565 buffer, against a plain
// halving of the same pixels in one contiguous block (BM_HalvePlain), to
// show what the ring order and the clipping cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/ui/generic_control.h"
#include "app/util/offscreen.h"
#include "lib/gfx/window.h"

namespace {

constexpr int W = 800, H = 600;
const Rect kPanel{100, 100, 700, 500};

struct Buffer {
  OffscreenBuffer record{};
  Buffer() {
    initrow();
    record.window = createwindow(W, H, 16, 0);
    setwindow(record.window);
    clearwindow(0xFFFF);
    releasewindow();
  }
};

Buffer& Shared() {
  static Buffer b;
  return b;
}

void BM_DrawShadedPanel(benchmark::State& state) {
  Buffer& b = Shared();
  for (auto _ : state) {
    DrawShadedPanel(&kPanel, 6, &b.record);
    benchmark::ClobberMemory();
  }
  const int64_t outer = int64_t(612) * 412;
  state.SetItemsProcessed(state.iterations() * outer);
  state.SetBytesProcessed(state.iterations() * outer * 2);
}
BENCHMARK(BM_DrawShadedPanel);

void BM_HalvePlain(benchmark::State& state) {
  std::vector<uint16_t> pixels(size_t(612) * 412, 0xFFFF);
  for (auto _ : state) {
    for (uint16_t& p : pixels) p = static_cast<uint16_t>((p >> 1) & 0x7BEF);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(pixels.size()));
  state.SetBytesProcessed(state.iterations() * int64_t(pixels.size()) * 2);
}
BENCHMARK(BM_HalvePlain);

}  // namespace
