// The shared random numbers: the renderer's noise fills draw a byte per
// pixel, the water a number per frame; each draw should cost a few loads.
#include <benchmark/benchmark.h>

#include "app/util/random.h"

static void BM_Random15(benchmark::State& state) {
  gRandIndex = 0;
  gRandIndex2 = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Random15());
}
BENCHMARK(BM_Random15);

static void BM_Random31(benchmark::State& state) {
  gRandIndex = 0;
  gRandIndex2 = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Random31());
}
BENCHMARK(BM_Random31);

// A 640-pixel row of single-byte draws, as a noise fill takes them.
static void BM_NoiseRow(benchmark::State& state) {
  uint8_t row[640];
  for (auto _ : state) {
    gRandIndex = 37;
    for (uint8_t& p : row) p = NextRandByte();
    benchmark::DoNotOptimize(row);
  }
  state.SetItemsProcessed(state.iterations() * 640);
}
BENCHMARK(BM_NoiseRow);
