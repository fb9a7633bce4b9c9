// The loops of the terrain query benchmarks, shared by the benchmarks of a
// made-up hole and of a built one: a height and a lie at each of a ring of
// points, as the ball physics asks them, and the floor of reading the
// points' cells straight from the published arrays.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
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
