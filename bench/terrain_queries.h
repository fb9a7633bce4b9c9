// The loops of the terrain query benchmarks, shared by the benchmarks of a
// made-up hole and of a built one: a height and a lie at each of a ring of
// points, as the ball physics asks them, and at points that never repeat,
// and the floor of reading the points' cells straight from the published
// arrays.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "course/terrain/terrain.h"

namespace benchterrain {

inline void HeightAndLie(benchmark::State& state, const std::vector<float>& xs, const std::vector<float>& ys) {
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetTerrainHeight(xs[k], ys[k]));
    benchmark::DoNotOptimize(GetLieAt(xs[k], ys[k]));
    k = (k + 1) % xs.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// The same pairs at points that never repeat, drawn afresh at each step
// from a cheap generator over the whole grid: a ring of a few thousand
// points repeats so exactly that a processor's branch predictor can learn
// its every turn, which no ball's path gives it.
inline void HeightAndLieFresh(benchmark::State& state) {
  uint32_t s = 12345;
  const float w = static_cast<float>(gGridWidth) - 1.0f, h = static_cast<float>(gGridHeight) - 1.0f;
  for (auto _ : state) {
    s = s * 1664525u + 1013904223u;
    const float u = 0.5f + w * static_cast<float>(s >> 16) * (1.0f / 65536.0f);
    const float v = 0.5f + h * static_cast<float>(s & 0xFFFF) * (1.0f / 65536.0f);
    const float x = gGridCentreX - u, y = v - gGridCentreY;
    benchmark::DoNotOptimize(GetTerrainHeight(x, y));
    benchmark::DoNotOptimize(GetLieAt(x, y));
  }
  state.SetItemsProcessed(state.iterations());
}

// The cell under each point, no triangle and no masks.
inline void CellRead(benchmark::State& state, const std::vector<float>& xs, const std::vector<float>& ys) {
  size_t k = 0;
  for (auto _ : state) {
    const int i = static_cast<int>(gGridCentreX - xs[k]), j = static_cast<int>(ys[k] + gGridCentreY);
    benchmark::DoNotOptimize(gCells[i + j * gGridWidth].lie);
    benchmark::DoNotOptimize(gHeights[i + j * gGridWidth]);
    k = (k + 1) % xs.size();
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace benchterrain
