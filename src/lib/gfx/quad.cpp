/*
 * Draws a four-cornered texture-mapped shape by reducing its outline to a left and a right column
 * per screen row, then stepping the texture coordinates across each row between them. quadcore
 * converts the shape if the window or the form needs it, picks the top and bottom corners, and
 * walks the edges down both sides. The table builders store column and texture coordinates for
 * those edges in file-wide tables, which the row loop reads straight afterwards. Each quad
 * overwrites these tables, so two quads cannot be built at the same time.
 */
#include "lib/gfx/quad.h"

#include <algorithm>
#include <cstring>

#include "lib/gfx/colour.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/gfxmem.h"
#include "lib/gfx/pixelio.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"

namespace {

// Indexed by screen row. The x tables hold whole columns, both ends inclusive; the u and v tables
// keep their 16.16 fraction.
int32_t leftx[QUAD_TABLE_ROWS], rightx[QUAD_TABLE_ROWS];
int32_t leftu[QUAD_TABLE_ROWS], leftv[QUAD_TABLE_ROWS];
int32_t rightu[QUAD_TABLE_ROWS], rightv[QUAD_TABLE_ROWS];

// remap also leaves out transparent texels; smooth goes through filterspan instead of quadspan.
enum class Form { opaque, trans, remap, smooth };

// Rows of [y, y + height) that lie in the clip and in the table; a run of
// more than the table's rows is refused.
bool tablerows(int32_t y, int32_t height, const char* name, int32_t* first, int32_t* last) {
  // Taken in 64 bits so that y + height cannot overflow for far-off corners.
  const int64_t lo = std::max<int64_t>(y, currentwindow.miny);
  const int64_t hi = std::min<int64_t>(int64_t{y} + height, currentwindow.maxy);
  if (hi - lo > QUAD_TABLE_ROWS) {
    FATAL("%s (linearmapf) - exceeded 768 max height (%d)\n", name, static_cast<int>(hi - lo));
    return false;
  }
  *first = static_cast<int32_t>(std::max<int64_t>(lo, 0));
  *last = static_cast<int32_t>(std::min<int64_t>(hi, QUAD_TABLE_ROWS));
  // False also when no row is left, in which case the table stays untouched.
  return *first < *last;
}

void filltable(int32_t* table, int32_t y, int32_t height, int64_t start, int64_t step, bool integer,
               const char* name) {
  int32_t first, last;
  if (!tablerows(y, height, name, &first, &last)) return;
  // Skips the clipped rows in one go: an edge from row -20 with first at 0 starts 20 steps along.
  int64_t value = start + step * (first - y);
  for (int32_t r = first; r < last; ++r, value += step)
    table[r] = integer ? static_cast<int32_t>(value >> 16) : static_cast<int32_t>(value);
}

using pixelio::ld16;
using pixelio::st16;

struct Texture {
  const uint8_t* pixels;
  int32_t rowbytes, width, height;
};

// One span: pixel i takes the texel at ((u + i du) >> 16, (v + i dv) >> 16),
// kept on the shape whatever the corners said.
template <Form F>
void quadspan(const Texture& t, int bpp, uint8_t* dst, int32_t n, int64_t u, int64_t v, int64_t du, int64_t dv) {
  const int64_t umax = int64_t{t.width - 1}, vmax = int64_t{t.height - 1};
  for (int32_t i = 0; i < n; ++i, u += du, v += dv) {
    const int64_t cx = std::clamp<int64_t>(u >> 16, 0, umax), cy = std::clamp<int64_t>(v >> 16, 0, vmax);
    const uint8_t* s = t.pixels + cy * t.rowbytes;
    if (bpp == 8) {
      uint8_t p = s[cx];
      if constexpr (F == Form::remap) p = colourremap[p];
      // Tested after the remap, so a texel that colourremap turns into 255 is left out too.
      if (F != Form::opaque && p == 255) continue;
      dst[i] = p;
    } else {
      const uint16_t p = ld16(s + 2 * cx);
      if (F != Form::opaque && p == 0) continue;
      st16(dst + 2 * i, p);
    }
  }
}

void quadcore(const uint8_t* shape, const QuadPoint src[4], const QuadPoint dst[4], Form form) {
  const Window& win = currentwindow;
  const int bpp = win.bpp == 15 ? 16 : win.bpp;
  // Leaves before any conversion, so there is no copy to release yet.
  if (form != Form::smooth && bpp != 8 && bpp != 16) return;
  const uint8_t* tex = shape;
  uint8_t* temp = nullptr;
  if (form == Form::smooth) {
    if (shapebpp(shape) != 32) tex = temp = convertshapebpp(shape, 32);
  } else if (shape[0] != win.type) {
    tex = temp = convertshapetype(shape, win.type, 0, 1);
  }
  if (!tex) return;
  if (form == Form::smooth) initshaperowtbl(tex);
  const Texture t{tex + SHAPE_HEADER_BYTES, shaperowbytes(tex), static_cast<int32_t>(getleint(tex + 4, 2)),
                  static_cast<int32_t>(getleint(tex + 6, 2))};

  // Starting from opposite corners keeps top and bottom different even when all four y are equal;
  // otherwise build would have no edge to walk.
  int top = 0, bottom = 2;
  for (int i = 0; i < 4; ++i) {
    if (dst[i].y < dst[top].y)
      top = i;
    else if (dst[i].y > dst[bottom].y)
      bottom = i;
  }
  const int32_t ytop = dst[top].y, ybottom = dst[bottom].y;
  if (t.width > 0 && t.height > 0 && ybottom >= win.miny && ytop < win.maxy) {
    // Columns per row along an edge leaving the top corner, in 16.16. The edge with the smaller
    // value is taken as the left side.
    auto slope = [&](int to) {
      const int64_t dx = int64_t{dst[to].x} - dst[top].x, dy = int64_t{dst[to].y} - dst[top].y;
      return (dx * 65536) / (dy + 1 == 0 ? 1 : dy + 1);
    };
    // dir +1: the left side runs through the next corners.
    int leftdir = slope((top + 1) & 3) < slope((top + 3) & 3) ? 1 : -1;
    auto build = [&]() {
      for (int side = 0; side < 2; ++side) {
        const int dir = side == 0 ? leftdir : -leftdir;
        int a = top;
        while (a != bottom) {
          const int b = (a + dir) & 3;
          // Counts both end rows, so a flat edge has height 1. Neighbouring edges share their
          // corner's row, where the later one overwrites the earlier.
          const int64_t height = int64_t{dst[b].y} - dst[a].y + 1;
          // An edge that climbs on the way to the bottom is skipped, which also keeps the builders
          // from dividing by zero.
          if (height > 0 && height <= INT32_MAX) {
            const int32_t hh = static_cast<int32_t>(height);
            if (side == 0) {
              const int32_t s = buildtablemin(leftx, dst[a].y, hh, dst[a].x, dst[b].x);
              buildfixedtablemin(leftu, dst[a].y, hh, src[a].x, src[b].x, s);
              buildfixedtablemin(leftv, dst[a].y, hh, src[a].y, src[b].y, s);
            } else {
              const int32_t s = buildtablemax(rightx, dst[a].y, hh, dst[a].x, dst[b].x);
              buildfixedtablemax(rightu, dst[a].y, hh, src[a].x, src[b].x, s);
              buildfixedtablemax(rightv, dst[a].y, hh, src[a].y, src[b].y, s);
            }
          }
          a = b;
        }
      }
    };
    build();
    bool reversed = false;
    // The same limits as in tablerows, so the loop stays within rows the builders may fill.
    const int32_t first = std::max({ytop, win.miny, 0});
    const int32_t last = std::min({ybottom, win.maxy - 1, QUAD_TABLE_ROWS - 1});
    for (int32_t y = first; y <= last; ++y) {
      const int64_t width = int64_t{rightx[y]} - leftx[y] + 1;
      // The sides are the wrong way round here, as below the crossing of a bow tie. They are
      // swapped once, the tables rebuilt and the same row tried again; a second failure ends the
      // drawing.
      if (width < 1) {
        if (reversed) break;
        reversed = true;
        leftdir = -leftdir;
        build();
        --y;
        continue;
      }
      // Columns 0 to 7 with u from 0 to 8 << 16 give width 8 and du 65536, one texel per pixel.
      const int64_t du = (int64_t{rightu[y]} - leftu[y]) / width, dv = (int64_t{rightv[y]} - leftv[y]) / width;
      int64_t x0 = leftx[y], x1 = int64_t{rightx[y]} + 1;
      int64_t u = leftu[y], v = leftv[y];
      // Moves the texture along with the cut: from column 2 to a clip at 5, u and v advance three
      // steps.
      if (x0 < win.minx) {
        u += du * (win.minx - x0);
        v += dv * (win.minx - x0);
        x0 = win.minx;
      }
      x1 = std::min<int64_t>(x1, win.maxx);
      if (x1 <= x0) continue;
      const int32_t n = static_cast<int32_t>(x1 - x0), px = static_cast<int32_t>(x0);
      switch (form) {
        case Form::opaque: quadspan<Form::opaque>(t, bpp, pixeladr(px, y), n, u, v, du, dv); break;
        case Form::trans: quadspan<Form::trans>(t, bpp, pixeladr(px, y), n, u, v, du, dv); break;
        case Form::remap:
          // The remap table is indexed by 8-bit colours, so 16-bit windows get plain transparency.
          if (bpp == 8)
            quadspan<Form::remap>(t, bpp, pixeladr(px, y), n, u, v, du, dv);
          else
            quadspan<Form::trans>(t, bpp, pixeladr(px, y), n, u, v, du, dv);
          break;
        case Form::smooth:
          filterspan(tex, static_cast<int32_t>(u), static_cast<int32_t>(v), static_cast<int32_t>(du),
                     static_cast<int32_t>(dv), px, y, n);
          break;
      }
    }
  }
  // Only the converted copy is released, never the caller's shape. The row loop leaves by break
  // rather than return so that this is reached.
  gfxpurge(temp);
}

}  // namespace

// Stores the lower end of each row's travel. From 0 to 10 over 5 rows the step is 2, giving 0, 2,
// 4, 6, 8; from 10 to 0 the start moves one step, giving 8, 6, 4, 2, 0. Height must not be zero.
// Returns the 16.16 step, whose sign the fixed tables need.
int32_t buildtablemin(int32_t* table, int32_t y, int32_t height, int32_t x0, int32_t x1) {
  const int64_t step = ((int64_t{x1} - x0) * 65536) / height;
  const int64_t start = int64_t{x0} * 65536 + (step < 0 ? step : 0);
  filltable(table, y, height, start, step, true, "buildtablemin");
  return static_cast<int32_t>(step);
}

// The upper end of each row's travel: 0 to 10 over 5 rows gives 2, 4, 6, 8, 10.
int32_t buildtablemax(int32_t* table, int32_t y, int32_t height, int32_t x0, int32_t x1) {
  const int64_t step = ((int64_t{x1} - x0) * 65536) / height;
  const int64_t start = int64_t{x0} * 65536 + (step >= 1 ? step : 0);
  filltable(table, y, height, start, step, true, "buildtablemax");
  return static_cast<int32_t>(step);
}

// Shifts the start by one step exactly when buildtablemin did, so slope must be the value it
// returned for the same edge. The coordinate's own direction cannot decide this, as u may fall
// while x rises.
int32_t buildfixedtablemin(int32_t* table, int32_t y, int32_t height, int32_t from, int32_t to, int32_t slope) {
  const int64_t step = (int64_t{to} - from) / height;
  filltable(table, y, height, from + (slope < 0 ? step : 0), step, false, "buildfixedtablemin");
  return static_cast<int32_t>(step);
}

// Pairs with buildtablemax in the same way, shifting on a positive slope.
int32_t buildfixedtablemax(int32_t* table, int32_t y, int32_t height, int32_t from, int32_t to, int32_t slope) {
  const int64_t step = (int64_t{to} - from) / height;
  filltable(table, y, height, from + (slope > 0 ? step : 0), step, false, "buildfixedtablemax");
  return static_cast<int32_t>(step);
}

// Texels of 255 or 0 are drawn like the others.
void quadshape(const uint8_t* shape, const QuadPoint src[4], const QuadPoint dst[4]) {
  quadcore(shape, src, dst, Form::opaque);
}
void quadshapetrans(const uint8_t* shape, const QuadPoint src[4], const QuadPoint dst[4]) {
  quadcore(shape, src, dst, Form::trans);
}
void quadshaperemap(const uint8_t* shape, const QuadPoint src[4], const QuadPoint dst[4]) {
  quadcore(shape, src, dst, Form::remap);
}
// Works from a 32-bit texture, converting the shape first when it has another depth.
void quadshapesmooth(const uint8_t* shape, const QuadPoint src[4], const QuadPoint dst[4]) {
  quadcore(shape, src, dst, Form::smooth);
}
