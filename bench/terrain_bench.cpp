// Terrain queries as the ball physics asks them: a height and a lie at
// every step of a shot, the normal at every bounce. Goal: at least 20
// million height-and-lie pairs a second on one core, on a 200 x 600 hole
// with rolling ground where one cell in ten is split by two masks. The
// reference reads the same points' cells straight from the array.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/terrain_queries.h"
#include "course/terrain/terrain_testing.h"

namespace {

constexpr int kW = 200, kH = 600, kPoints = 4096;

struct Hole {
  TestGrid grid{kW, kH};
  std::vector<float> xs, ys;

  Hole() {
    for (int j = 0; j < kH; ++j)
      for (int i = 0; i < kW; ++i) {
        const double z = 6.0 * std::sin(i * 0.07) * std::cos(j * 0.031) + 2.5 * std::sin(j * 0.11 + i * 0.013);
        grid.H(i, j) = static_cast<int32_t>(z * 65536.0);
        grid.C(i, j).lie = static_cast<uint8_t>(((i / 20 + j / 40) % 3 ? LIE_FAIRWAY : LIE_ROUGH) << 4 | (i % 16));
      }
    // Two masks per split cell: a bunker lip and a water edge, stored once.
    const uint32_t lip = grid.AddMask({0x30, 0xA0, 0x7F, 0x3D});
    const uint32_t edge = grid.AddMask({0x7F, 0x41, 0xFF, 0x01, 0x81});
    const uint16_t pattern = grid.AddPattern(lip, edge);
    std::mt19937 rng(30);
    for (int k = 0; k < kW * kH; ++k)
      if (rng() % 10 == 0) grid.cells[static_cast<size_t>(k)].SetRecord(grid.AddRecord(LIE_BUNKER, LIE_WATER, pattern));
    grid.Publish();
    std::uniform_real_distribution<float> u(0.5f, kW - 0.5f), v(0.5f, kH - 0.5f);
    for (int k = 0; k < kPoints; ++k) {
      xs.push_back(grid.X(u(rng)));
      ys.push_back(grid.Y(v(rng)));
    }
  }
};

Hole& TheHole() {
  static Hole* hole = new Hole;
  hole->grid.Publish();
  return *hole;
}

void BM_HeightAndLie(benchmark::State& state) {
  Hole& h = TheHole();
  benchterrain::HeightAndLie(state, h.xs, h.ys);
}
BENCHMARK(BM_HeightAndLie);

void BM_HeightAndLieFresh(benchmark::State& state) {
  TheHole();
  benchterrain::HeightAndLieFresh(state);
}
BENCHMARK(BM_HeightAndLieFresh);

void BM_Normal(benchmark::State& state) {
  Hole& h = TheHole();
  size_t k = 0;
  Vec3 n;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetTerrainNormal(&n, h.xs[k], h.ys[k]));
    benchmark::ClobberMemory();
    k = (k + 1) % kPoints;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Normal);

// The floor: the cell under each point read from the array, no triangle
// and no masks.
void BM_ReferenceCellRead(benchmark::State& state) {
  Hole& h = TheHole();
  benchterrain::CellRead(state, h.xs, h.ys);
}
BENCHMARK(BM_ReferenceCellRead);

}  // namespace
