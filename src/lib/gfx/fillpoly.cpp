#include "lib/gfx/fillpoly.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "lib/gfx/colour.h"
#include "lib/gfx/window.h"

namespace {

using u128 = unsigned __int128;

// Per-row ends of the polygon, for rows first .. first + rows - 1.
struct RowEnds {
  int32_t* left;
  int32_t* right;
  int64_t first;
  int64_t rows;
  void add(int64_t row, int64_t x0, int64_t x1) {
    const int64_t i = row - first;
    if (i < 0 || i >= rows) return;
    left[i] = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(left[i], x0), INT32_MIN, INT32_MAX));
    right[i] = static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(right[i], x1), INT32_MIN, INT32_MAX));
  }
};

// Writes the pixels of the edge from (x0, y0) down to (x1, y1) that lie on
// the rows of the table. The walk is the edge's own whatever the clip: a
// clipped polygon fills exactly the pixels of the whole one that lie inside.
void walkedge(RowEnds& t, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  const int64_t dy = y1 - y0;
  const int64_t adx = x1 >= x0 ? x1 - x0 : x0 - x1;
  const int64_t sign = x1 >= x0 ? 1 : -1;
  // Rows of the edge that the table holds.
  const int64_t j0 = std::max<int64_t>(0, t.first - y0), j1 = std::min<int64_t>(dy, t.first + t.rows - 1 - y0);
  if (j0 > j1) return;
  if (adx == 0 || adx == dy) {
    const int64_t step = adx == 0 ? 0 : sign;
    for (int64_t j = j0; j <= j1; ++j) t.add(y0 + j, x0 + step * j, x0 + step * j);
    return;
  }
  if (dy > adx) {
    // steep: row j at floor(x0 +- j s + 1/2). A row exactly halfway
    // between two columns takes the right-hand one whichever way the edge
    // leans, so a left-leaning edge moves one row later than a mirrored
    // right-leaning one.
    const uint64_t s = fillslope(static_cast<uint32_t>(adx), static_cast<uint32_t>(dy));
    const u128 half = sign > 0 ? u128(1) << 31 : (u128(1) << 31) - 1;
    for (int64_t j = j0; j <= j1; ++j) {
      const int64_t off = static_cast<int64_t>((u128(j) * s + half) >> 32);
      t.add(y0 + j, x0 + sign * off, x0 + sign * off);
    }
    return;
  }
  // shallow: pixel c on row floor(c s + 1/2); row j holds c from
  // ceil((j 2^32 - 2^31) / s) up to the next row's first minus one.
  const uint64_t s = fillslope(static_cast<uint32_t>(dy), static_cast<uint32_t>(adx));
  auto firstc = [&](int64_t j) -> int64_t {
    if (j <= 0) return 0;
    const u128 num = (u128(j) << 32) - (u128(1) << 31);
    return static_cast<int64_t>((num + s - 1) / s);
  };
  for (int64_t j = j0; j <= j1; ++j) {
    const int64_t c0 = std::min(firstc(j), adx);
    const int64_t c1 = j == dy ? adx : std::min(firstc(j + 1) - 1, adx);
    if (c1 < c0) continue;
    const int64_t a = x0 + sign * c0, b = x0 + sign * c1;
    t.add(y0 + j, std::min(a, b), std::max(a, b));
  }
}

}  // namespace

uint32_t fillslope(uint32_t minor, uint32_t major) {
  if (major < 50) return static_cast<uint32_t>((uint64_t{minor} * 65536 / major) << 16);
  const uint64_t num = uint64_t{minor} << 32;
  uint64_t q = num / major;
  const uint64_t r = num % major;
  if (r > major / 2) ++q;
  return static_cast<uint32_t>(std::min<uint64_t>(q, UINT32_MAX));
}

void fillpolyalt(uint32_t colour, int n, const FillPoint* p) {
  if (n <= 0 || !p) return;
  if (n == 1) {
    drawline(p[0].x, p[0].y, p[0].x, p[0].y, colour);
    return;
  }
  const Window& w = currentwindow;
  int top = 0, bottom = 0;
  int32_t minx = p[0].x, maxx = p[0].x;
  for (int i = 1; i < n; ++i) {
    if (p[i].y <= p[top].y) top = i;
    if (p[i].y > p[bottom].y) bottom = i;
    minx = std::min(minx, p[i].x);
    maxx = std::max(maxx, p[i].x);
  }
  const int32_t miny = p[top].y, maxy = p[bottom].y;
  if (miny == maxy) return;
  if (maxx < w.minx || minx >= w.maxx || maxy < w.miny || miny >= w.maxy) return;
  if (minx == maxx) {
    drawline(minx, miny, maxx, maxy, colour);
    return;
  }
  // A polygon with a single row inside the clip is drawn too.
  const int64_t first = std::max(miny, w.miny), last = std::min<int64_t>(maxy, int64_t{w.maxy} - 1);
  if (last < first) return;
  const int64_t rows = last - first + 1;
  int32_t stackleft[FILL_TABLE_ROWS], stackright[FILL_TABLE_ROWS];
  std::vector<int32_t> heap;
  RowEnds t{stackleft, stackright, first, rows};
  if (rows > FILL_TABLE_ROWS) {
    heap.resize(2 * rows);
    t.left = heap.data();
    t.right = heap.data() + rows;
  }
  std::fill(t.left, t.left + rows, INT32_MAX);
  std::fill(t.right, t.right + rows, INT32_MIN);
  // Both chains from the top vertex to the bottom one; edges that do not go
  // down are skipped.
  for (int dir : {1, -1}) {
    int a = top;
    for (int k = 0; k < n && a != bottom; ++k) {
      const int b = (a + dir + n) % n;
      if (p[b].y > p[a].y) walkedge(t, p[a].x, p[a].y, p[b].x, p[b].y);
      a = b;
    }
  }
  for (int64_t i = 0; i < rows; ++i) {
    const int32_t l = std::max(t.left[i], w.minx), r = std::min(t.right[i], w.maxx - 1);
    if (r >= l) fillrect(l, static_cast<int32_t>(first + i), r - l + 1, 1, colour);
  }
}
