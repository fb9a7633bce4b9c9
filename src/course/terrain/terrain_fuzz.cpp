// Hole grids of any bytes: cells, lie-map records, patterns and masks as a
// damaged hole file may hold them. Every query stays inside its arrays.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "course/terrain/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kW = 6, kH = 5, kPoints = kW * kH;
  if (size < 3) return 0;
  // The split of what follows the cells between .QMT, .QM2 and .QMD.
  const size_t a = data[0], b = data[1];
  data += 2;
  size -= 2;
  std::vector<TerrainCell> cells(kPoints);
  const size_t cellBytes = size < sizeof(TerrainCell) * kPoints ? size : sizeof(TerrainCell) * kPoints;
  std::memcpy(cells.data(), data, cellBytes);
  data += cellBytes;
  size -= cellBytes;
  const size_t detailBytes = size * a / 256, patternBytes = (size - detailBytes) * b / 256;
  // Exact-size copies, so that a read past any of them is caught.
  std::vector<uint8_t> detail(data, data + detailBytes);
  std::vector<uint8_t> patterns(data + detailBytes, data + detailBytes + patternBytes);
  std::vector<uint8_t> masks(data + detailBytes + patternBytes, data + size);
  std::vector<int32_t> heights(kPoints);
  for (int32_t k = 0; k < kPoints; ++k) heights[k] = static_cast<int32_t>(cells[k].lie) << 20;

  if (InitHoleGrid(kW, kH) != ERR_NONE) return 0;
  HoleGridArrays g;
  g.heights = heights.data();
  g.heightBytes = kPoints * 4;
  g.cells[0] = cells.data();
  g.cellBytes[0] = kPoints * 4;
  g.detail = detail.data();
  g.detailBytes = static_cast<uint32_t>(detail.size());
  g.patterns = patterns.data();
  g.patternBytes = static_cast<uint32_t>(patterns.size());
  g.masks = masks.data();
  g.maskBytes = static_cast<uint32_t>(masks.size());
  if (!PublishHoleGrids(g)) return 0;
  volatile uint32_t sink = 0;
  for (float v = -1.0f; v < kH + 1.0f; v += 1.0f / 16.0f)
    for (float u = -1.0f; u < kW + 1.0f; u += 0.37f) {
      const float x = gGridCentreX - u, y = v - gGridCentreY;
      Vec3 n;
      GetTerrainNormal(&n, x, y);
      sink = sink + GetLieAt(x, y) + GetCoarseLieAt(x, y) + static_cast<uint32_t>(GetAverageHeight(x, y));
      // The float folded by its bits: a height off the grid is -7, which no
      // unsigned conversion may take.
      sink = sink + std::bit_cast<uint32_t>(GetTerrainHeight(x, y) + n.x);
    }
  for (int32_t k = -1; k <= kPoints; ++k) sink = sink + static_cast<uint32_t>(FindObjectCell(k));
  ReleaseHoleGrid();
  return 0;
}
