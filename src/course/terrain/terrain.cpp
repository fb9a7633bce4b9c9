#include "course/terrain/terrain.h"

#include <cmath>
#include <cstring>

#include "app/util/memory.h"
#include "lib/sys/byteorder.h"

HoleGrid gHoleGrid;

// The queries run many times in every step of a shot: their helpers are
// inlined whatever the optimiser's estimate.
namespace {

// A world point that passed the point test: its grid coordinates and its
// cell, the cell held inside the grid whatever the rounding did.
struct GridSpot {
  float u, v;
  int32_t i, j;
};

[[gnu::always_inline]] inline int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// The grid's size as floats, for the point test.
float gWidthF = 0.0f, gHeightF = 0.0f;

// x + 0.5 for x >= 0, else x - 0.5 (that is x + -0.5, the same sum): the
// half takes the sign of x + 0, which is +0 for -0 as the comparison with
// 0 has it. As a select on x >= 0 the optimiser turned it into a branch,
// which a random point mispredicts half the time.
[[gnu::always_inline]] inline float AwayFromZero(float x) { return x + std::copysign(0.5f, x + 0.0f); }

// The point test of every query: column floor(W/2 - x') and row
// floor(y' + H/2) inside the grid, x' and y' the coordinates moved half a
// yard away from 0. floor(a) lies in 0..W-1 exactly when 0 <= a < W, so the
// test needs no rounding, and a point far away, or not a number, never
// reaches an integer conversion. On the grid u and v are at least 0.5, so
// truncating them floors them.
[[gnu::always_inline]] inline bool Locate(float x, float y, GridSpot* spot) {
  if (!gCells) return false;
  const float column = gGridCentreX - AwayFromZero(x);
  const float row = AwayFromZero(y) + gGridCentreY;
  if (!((column >= 0.0f) & (column < gWidthF) & (row >= 0.0f) & (row < gHeightF))) return false;
  spot->u = gGridCentreX - x;
  spot->v = y + gGridCentreY;
  spot->i = Clamp(static_cast<int32_t>(spot->u), 0, gGridWidth - 1);
  spot->j = Clamp(static_cast<int32_t>(spot->v), 0, gGridHeight - 1);
  return true;
}

[[gnu::always_inline]] inline float HeightAt(int32_t i, int32_t j) {
  return static_cast<float>(gHeights[i + j * gGridWidth]) * (1.0f / 65536.0f);
}

struct Triangle {
  Vec3 t0, t1, t2;
};

// The cell is split by the diagonal from grid point (i+1, j) to (i, j+1);
// the corners keep the coordinates of the unclamped neighbours, their
// heights come from the clamped ones.
[[gnu::always_inline]] inline void GetCellTriangle(const GridSpot& s, float x, float y, Triangle* t) {
  const int32_t i1 = s.i + 1 < gGridWidth ? s.i + 1 : gGridWidth - 1;
  const int32_t j1 = s.j + 1 < gGridHeight ? s.j + 1 : gGridHeight - 1;
  const float xi = gGridCentreX - static_cast<float>(s.i);
  const float xi1 = gGridCentreX - static_cast<float>(s.i + 1);
  const float yj = static_cast<float>(s.j) - gGridCentreY;
  const float yj1 = static_cast<float>(s.j + 1) - gGridCentreY;
  const float h00 = HeightAt(s.i, s.j), h10 = HeightAt(i1, s.j);
  const float h01 = HeightAt(s.i, j1), h11 = HeightAt(i1, j1);
  t->t0 = {xi1, yj, h10};
  const bool first = (y - x) <= (t->t0.y - t->t0.x);
  t->t1 = {xi, first ? yj : yj1, first ? h00 : h01};
  t->t2 = {first ? xi : xi1, yj1, first ? h01 : h11};
}

[[gnu::always_inline]] inline Vec3 TriangleNormal(const Triangle& t) { return Cross(t.t2 - t.t1, t.t0 - t.t1); }

// Whether sub-cell p lies in a set run of the mask: the walk of
// ApplyLieMask, stopped at p's run.
[[gnu::always_inline]] inline bool MaskCovers(const uint8_t* mask, uint32_t maskBytes, uint32_t p) {
  uint32_t done = 0;
  for (uint32_t k = 0; k < maskBytes && done < 256; ++k) {
    uint32_t n = mask[k] & 0x7F;
    if (n > 256 - done) n = 256 - done;
    done += n;
    if (p < done) return (mask[k] & 0x80) != 0;
  }
  return false;
}

}  // namespace

ErrorCode InitHoleGrid(int32_t width, int32_t height) {
  ReleaseHoleGrid();
  if (width < 1 || height < 1 || width > kMaxGridSide || height > kMaxGridSide ||
      static_cast<int64_t>(width) * height > kMaxGridPoints)
    return ERR_UNKNOWN;
  auto* rows = static_cast<int32_t*>(AllocPtr(static_cast<uint32_t>(height + 1) * 4u, MEM_ZERO));
  if (!rows) return ERR_MEMORY_FULL;
  for (int32_t j = 0; j <= height; ++j) rows[j] = j * width;
  gRowTable = rows;
  gGridWidth = gCellArrayWidth = width;
  gGridHeight = gCellArrayHeight = height;
  gGridCentreX = static_cast<float>(width) / 2.0f;
  gGridCentreY = static_cast<float>(height) / 2.0f;
  gWidthF = static_cast<float>(width);
  gHeightF = static_cast<float>(height);
  for (int k = 0; k < kDetailLevels; ++k) {
    const int32_t s = kLevelStep[k];
    LevelExtent& e = gLevelExtents[k];
    // ((W - 1) - (s - 1)) rounded down to a multiple of s.
    e.columns = width / s;
    e.rows = height / s;
    e.lastColumn = (e.columns - 1) * s;
    e.lastRow = (e.rows - 1) * s;
  }
  return ERR_NONE;
}

void ReleaseHoleGrid() {
  WithdrawHoleGrids();
  FreePtr(gRowTable);
  gRowTable = nullptr;
  gGridWidth = gGridHeight = gCellArrayWidth = gCellArrayHeight = 0;
  gGridCentreX = gGridCentreY = 0.0f;
  gWidthF = gHeightF = 0.0f;
  for (LevelExtent& e : gLevelExtents) e = LevelExtent{};
}

bool PublishHoleGrids(const HoleGridArrays& a) {
  WithdrawHoleGrids();
  if (gGridWidth < 1 || gGridHeight < 1) return false;
  const uint64_t points = static_cast<uint64_t>(gGridWidth) * static_cast<uint64_t>(gGridHeight);
  if (!a.heights || a.heightBytes < points * 4 || !a.cells[0] || a.cellBytes[0] < points * 4) return false;
  for (int k = 1; k < kDetailLevels; ++k) {
    const LevelExtent& e = gLevelExtents[k];
    if (a.cells[k] && a.cellBytes[k] < static_cast<uint64_t>(e.columns) * static_cast<uint64_t>(e.rows) * 4)
      return false;
  }
  gHoleInfo = a.info;
  gHeights = a.heights;
  gCells = a.cells[0];
  for (int k = 1; k < kDetailLevels; ++k) gCoarseCells[k - 1] = a.cells[k];
  gLieMasks = a.masks;
  gLieMaskBytes = a.masks ? a.maskBytes : 0;
  gLieDetail = a.detail;
  gLieDetailBytes = a.detail ? a.detailBytes : 0;
  gLieCoarseDetail = a.coarseDetail;
  gLieCoarseDetailBytes = a.coarseDetail ? a.coarseDetailBytes : 0;
  gLiePatterns = a.patterns;
  gLiePatternBytes = a.patterns ? a.patternBytes : 0;
  gHoleObjects = a.objects;
  gObjectPictures = a.pictures;
  return true;
}

void WithdrawHoleGrids() {
  gHoleInfo = nullptr;
  gHeights = nullptr;
  gCells = nullptr;
  for (TerrainCell*& c : gCoarseCells) c = nullptr;
  gLieMasks = gLieDetail = gLieCoarseDetail = gLiePatterns = nullptr;
  gLieMaskBytes = gLieDetailBytes = gLieCoarseDetailBytes = gLiePatternBytes = 0;
  gHoleObjects = nullptr;
  gObjectPictures = nullptr;
}

bool IsOnGrid(float x, float y) {
  GridSpot s;
  return Locate(x, y, &s);
}

Vec3* GetCellPoint(Vec3* out, CellCoord cell) {
  out->x = gGridCentreX - static_cast<float>(cell.i);
  out->y = static_cast<float>(cell.j) - gGridCentreY;
  GridSpot s;
  const bool stored = cell.i >= 0 && cell.i < gGridWidth && cell.j >= 0 && cell.j < gGridHeight;
  out->z = stored && Locate(out->x, out->y, &s) ? HeightAt(cell.i, cell.j) : kOffGridHeight;
  return out;
}

Vec3* CellToPoint(CellCoord cell, Vec3* out) { return GetCellPoint(out, cell); }

void CellIndexToPoint(int32_t cellIndex, Vec3* out) {
  const int32_t w = gGridWidth > 0 ? gGridWidth : 1;
  const int32_t i = cellIndex % w, j = cellIndex / w;
  out->x = gGridCentreX - static_cast<float>(i) - 0.5f;
  out->y = static_cast<float>(j) - gGridCentreY + 0.5f;
  out->z = GetTerrainHeight(out->x, out->y);
}

float GetTerrainHeight(float x, float y) {
  GridSpot s;
  if (!Locate(x, y, &s)) return kOffGridHeight;
  // The plane of the cell's triangle through its corner t0 = (i+1, j):
  // t0.z + n.x (t0.x - x) + n.y (t0.y - y) over n.z, n = (t2 - t1) x (t0 - t1).
  // The corners lie on whole and half yards, so both legs of either
  // triangle are exactly one yard and the cross product comes out exactly
  // (d1, -d2, 1) for the first triangle (t1 = (i, j), t2 = (i, j+1)) and
  // (d2, d1 - d2, 1) for the second (t1 = (i, j+1), t2 = (i+1, j+1)), with
  // d1 = t0.z - t1.z and d2 = t2.z - t1.z: the same values the general
  // product rounds to (only the sign of a zero term can differ, and a zero
  // added to t0.z's height, never -0, changes nothing), without its
  // multiplications by 0 and 1 and without the division by 1.
  const int32_t w = gGridWidth;
  const int32_t i1 = s.i + 1 < w ? s.i + 1 : w - 1;
  const int32_t j1 = s.j + 1 < gGridHeight ? s.j + 1 : gGridHeight - 1;
  const int32_t* row0 = gHeights + s.j * w;
  const int32_t* row1 = gHeights + j1 * w;
  const float t0x = gGridCentreX - static_cast<float>(s.i + 1);
  const float t0y = static_cast<float>(s.j) - gGridCentreY;
  // Which triangle a point falls in is as good as random: both planes are
  // worked out side by side and one taken, so that no branch depends on it.
  const bool second = !((y - x) <= (t0y - t0x));
  constexpr float kUnit = 1.0f / 65536.0f;
  const float h00 = static_cast<float>(row0[s.i]) * kUnit, h10 = static_cast<float>(row0[i1]) * kUnit;
  const float h01 = static_cast<float>(row1[s.i]) * kUnit, h11 = static_cast<float>(row1[i1]) * kUnit;
  const float first = h10 + ((h10 - h00) * (t0x - x) + (0.0f - (h01 - h00)) * (t0y - y));
  const float other = h10 + ((h11 - h01) * (t0x - x) + ((h10 - h01) - (h11 - h01)) * (t0y - y));
  // One of the two by its bits: as a select the optimiser made it a branch.
  uint32_t bits[2];
  std::memcpy(&bits[0], &first, 4);
  std::memcpy(&bits[1], &other, 4);
  const uint32_t pick = bits[0] ^ ((bits[0] ^ bits[1]) & -static_cast<uint32_t>(second));
  float z;
  std::memcpy(&z, &pick, 4);
  return z;
}

Vec3* GetTerrainNormal(Vec3* out, float x, float y) {
  GridSpot s;
  if (!Locate(x, y, &s)) {
    *out = {0.0f, 0.0f, 1.0f};
    return out;
  }
  Triangle t;
  GetCellTriangle(s, x, y, &t);
  *out = TriangleNormal(t);
  return out;
}

int32_t GetAverageHeight(float x, float y) {
  GridSpot s;
  if (!Locate(x, y, &s)) return -7;
  const int32_t i1 = s.i + 1 < gGridWidth ? s.i + 1 : gGridWidth - 1;
  const int32_t j1 = s.j + 1 < gGridHeight ? s.j + 1 : gGridHeight - 1;
  const int32_t w = gGridWidth;
  const int64_t sum = static_cast<int64_t>(gHeights[s.i + s.j * w]) + gHeights[i1 + s.j * w] +
                      gHeights[s.i + j1 * w] + gHeights[i1 + j1 * w];
  return static_cast<int32_t>(sum / 4);
}

uint8_t GetCoarseLieAt(float x, float y) {
  GridSpot s;
  if (!Locate(x, y, &s)) return kOffGridLie;
  return gCells[s.i + s.j * gGridWidth].lie & 0xF0;
}

namespace {

// The refinement of a cell with a lie-map record: out of line, so that the
// plain cells, most of the course, take no part of its cost.
[[gnu::noinline]] uint8_t RefinedLie(const GridSpot& s, uint8_t lie, uint32_t r) {
  if (static_cast<uint64_t>(r) * kLieRecordBytes > gLieDetailBytes) return lie;
  const uint8_t* record = gLieDetail + (r - 1) * kLieRecordBytes;
  const uint8_t classA = record[0], classB = record[1];
  if (classA == 0) return lie;
  const uint32_t pattern = getle16(record + 2);
  if ((static_cast<uint64_t>(pattern) + 1) * kPatternBytes > gLiePatternBytes) return lie;
  const uint8_t* entry = gLiePatterns + pattern * kPatternBytes;
  const uint32_t mask1 = getle32(entry), mask2 = getle32(entry + 4);
  if (mask1 >= gLieMaskBytes) return lie;

  // The sub-cell; the refinement walks each mask only as far as its run.
  // floor(16 (u - i)) of a fraction that is not negative but for rounding.
  const int32_t sx = Clamp(static_cast<int32_t>(16.0f * (s.u - static_cast<float>(s.i))), 0, 15);
  const int32_t sy = Clamp(static_cast<int32_t>(16.0f * (s.v - static_cast<float>(s.j))), 0, 15);
  const uint32_t p = static_cast<uint32_t>(sy * 16 + sx);
  uint8_t result = lie;
  if (MaskCovers(gLieMasks + mask1, gLieMaskBytes - mask1, p))
    result = static_cast<uint8_t>((result & 0x0F) | static_cast<uint8_t>(classA << 4));
  if (classB == 0) return result;
  if (mask2 >= gLieMaskBytes) return lie;
  if (MaskCovers(gLieMasks + mask2, gLieMaskBytes - mask2, p))
    result = static_cast<uint8_t>((result & 0x0F) | static_cast<uint8_t>(classB << 4));
  return result;
}

}  // namespace

uint8_t GetLieAt(float x, float y) {
  GridSpot s;
  if (!Locate(x, y, &s)) return kOffGridLie;
  const TerrainCell& cell = gCells[s.i + s.j * gGridWidth];
  const uint8_t lie = cell.lie & 0xF0;
  const uint32_t r = cell.Record();
  return r == 0 ? lie : RefinedLie(s, lie, r);
}

void ApplyLieMask(uint8_t* buffer, const uint8_t* mask, uint32_t maskBytes, uint8_t value) {
  ForEachMaskRun(mask, maskBytes, [&](uint32_t start, uint32_t n) {
    for (uint32_t k = start; k < start + n; ++k) buffer[k] = static_cast<uint8_t>((buffer[k] & 0x0F) | value);
  });
}

int32_t FindObjectCell(int32_t cellIndex) {
  const int32_t w = gGridWidth, h = gGridHeight;
  if (!gCells || cellIndex < 0 || cellIndex >= w * h) return cellIndex;
  for (int32_t steps = 0; steps < w * h; ++steps) {
    const uint8_t b = gCells[cellIndex].object;
    if (!(b & kFootprintFlag)) return cellIndex;
    int32_t di = 0, dj = 0;
    switch (b) {
      case 0x81: dj = 1; break;
      case 0x82: dj = -1; break;
      case 0x84: di = 1; break;
      case 0x85: di = 1, dj = 1; break;
      case 0x86: di = 1, dj = -1; break;
      case 0x88: di = -1; break;
      case 0x89: di = -1, dj = 1; break;
      case 0x8A: di = -1, dj = -1; break;
      default: return cellIndex;
    }
    const int32_t i = cellIndex % w + di, j = cellIndex / w + dj;
    if (i < 0 || i >= w || j < 0 || j >= h) return cellIndex;
    cellIndex = i + j * w;
  }
  return cellIndex;
}

int32_t GetHeadingTo(const Vec3* from, const Vec3* to) {
  // -atan2(dy, dx) - a quarter turn, all in binary angles from the
  // fixed-point arc tangent, so that every machine turns the same way.
  const float dx = to->x - from->x, dy = to->y - from->y;
  const int32_t a = (dx == 0.0f && dy == 0.0f) ? 0 : AngleOfVector(dy, dx);
  return -a - 16384;
}
