/*
 * Draws textured convex polygons into the current window, clipped to its clip rectangle. drawpoly
 * clips the outline with clipall, converts the texture if the window needs another format, turns
 * the sides into edges and hands them to scanpoly. scanpoly walks the left and right chains row by
 * row and calls the span filler chosen by depth and mode. Positions in the texture are 16.16 fixed
 * point throughout. The edges, clip buffers and row tables are shared statics, so one polygon has
 * to be finished before the next is begun.
 */
#include "lib/gfx/poly.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib/gfx/colour.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/gfxmem.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"

namespace {

// Room of the clip buffers and the edge buffer: clipping a convex outline
// adds at most one point per side.
constexpr int CLIP_POINTS = POLY_CLIP_POINTS;

// One side of the outline, walked downwards. x, u and v belong to the row about to be drawn and
// rows counts those left, so scanpoly uses an edge up and it must be set again for each polygon.
struct PolyEdge {
  double u, v;
  float du, dv;
  int64_t x, dx;  // 16.16
  int32_t top, rows;
};

// 64 bits wide, so that shifted coordinates and the products in crossing fit for 32-bit input.
struct Vertex {
  int64_t x, y, u, v;
};

float reciprocals[POLY_RECIP_ENTRIES];
bool polyready = false;

// Texel row offsets: the ready-made tables for row widths of 1 .. 128 bytes
// at the front, one custom table after them.
constexpr int ROWTABLE_READY = 1046;
constexpr int ROWTABLE_CUSTOM = 4097;
int32_t texelrows[ROWTABLE_READY + ROWTABLE_CUSTOM];
int32_t readyindex[10];  // first entry of the table for 2^k bytes, -1 for none
// The first customrows entries of the custom table are valid, for rows of customwidth bytes.
int32_t customwidth = -1, customrows = 0;

PolyEdge edges[CLIP_POINTS];
// One buffer per side, so that a step does not write over the points it reads. A clipped outline
// stays here until the next clipping.
Vertex clipbuf[4][CLIP_POINTS];

// Halves go up for either sign, where plain division would cut toward zero: 3/2 gives 8/4 = 2, and
// -3/2 gives -((4 + 3) / 4) = -1.
inline int64_t roundhalfup(int64_t num, int64_t den) {
  // floor(num / den + 1/2), den > 0
  const int64_t n = num * 2 + den, d = den * 2;
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// The crossing of the segment from the inside point p to the outside point q
// with the line x = c (vertical) or y = c.
Vertex crossing(const Vertex& p, const Vertex& q, int64_t c, bool vertical) {
  const int64_t pa = vertical ? p.x : p.y, qa = vertical ? q.x : q.y;
  const int64_t den = qa - pa;
  // The 16.16 fraction of the way from p to q. From x = 2 to x = 10 with c = 4 it is (2 << 16) / 8
  // = 16384, so a y running from 0 to 100 becomes 25. Starting at the inside point, whichever way
  // the outline runs, gives two polygons with a common edge the same cut.
  const int64_t t = ((c - pa) / den << 16) + (((c - pa) % den) << 16) / den;
  auto lerp = [&](int64_t a, int64_t b) { return a == b ? a : a + roundhalfup((b - a) * t, 65536); };
  Vertex r;
  if (vertical) {
    r.x = c;
    r.y = lerp(p.y, q.y);
  } else {
    r.y = c;
    r.x = lerp(p.x, q.x);
  }
  r.u = lerp(p.u, q.u);
  r.v = lerp(p.v, q.v);
  return r;
}

// One Sutherland-Hodgman step. side: 0 left, 1 right, 2 top, 3 bottom.
// Returns the count of points written, -1 when they would not fit.
int clipside(const Vertex* in, int n, Vertex* out, int side) {
  const Window& w = currentwindow;
  const int64_t c = side == 0 ? w.minx : side == 1 ? w.maxx : side == 2 ? w.miny : w.maxy;
  const bool vertical = side < 2;
  auto inside = [&](const Vertex& p) {
    switch (side) {
      case 0: return p.x >= c;
      case 1: return p.x < c;
      case 2: return p.y >= c;
      default: return p.y < c;
    }
  };
  int m = 0;
  auto emit = [&](const Vertex& p) {
    if (m >= CLIP_POINTS) return false;
    out[m++] = p;
    return true;
  };
  for (int i = 0; i < n; ++i) {
    const Vertex& a = in[i];
    const Vertex& b = in[(i + 1) % n];
    const bool ia = inside(a), ib = inside(b);
    if (ia) {
      if (!emit(a)) return -1;
      if (!ib) {
        const Vertex x = crossing(a, b, c, vertical);
        // An inside point lying on the left or top clip edge is its own crossing and must not be
        // written twice.
        if ((x.x != a.x || x.y != a.y) && !emit(x)) return -1;
      }
    } else if (ib) {
      const Vertex x = crossing(b, a, c, vertical);
      if ((x.x != b.x || x.y != b.y) && !emit(x)) return -1;
    }
  }
  return m;
}

// Orders the ends so that the edge runs down. The lower end's row is left out: y from 3 to 7 gives
// rows 3 to 6, so a polygon joined below does not draw row 7 twice. A level edge gets 0 rows and
// scanpoly steps over it.
void setpolyedge(PolyEdge* e, const Vertex& p, const Vertex& q) {
  const Vertex& a = p.y <= q.y ? p : q;
  const Vertex& b = p.y <= q.y ? q : p;
  e->top = static_cast<int32_t>(a.y);
  e->rows = static_cast<int32_t>(b.y - a.y);
  e->x = a.x << 16;
  e->u = static_cast<double>(a.u);
  e->v = static_cast<double>(a.v);
  if (e->rows == 0) {
    e->dx = 0;
    e->du = e->dv = 0;
    return;
  }
  const float r = polyrecip(e->rows);
  // 10 columns over 4 rows give 655360 * 0.25 = 163840, which is 2.5 columns a row.
  e->dx = std::llrint(static_cast<double>((b.x - a.x) * 65536) * r);
  e->du = static_cast<float>(static_cast<double>(b.u - a.u) * r);
  e->dv = static_cast<float>(static_cast<double>(b.v - a.v) * r);
}

struct SpanState {
  const uint8_t* base;   // first texel
  const int32_t* rows;   // row offsets, indexed by v >> 16
  const uint8_t* tex32;  // the whole texture, for the filtered mode
  int32_t width, height;
  int32_t du, dv;
};

using SpanFiller = void (*)(const SpanState& s, int32_t u, int32_t v, uint8_t* dst, int32_t n, int32_t x, int32_t y);

// Clamping is a template argument so that spans known to lie inside pay nothing for it per texel.
// The shift rounds down: u = -1 is column -1, which clamps to 0.
template <bool Clamp>
inline const uint8_t* texel(const SpanState& s, int32_t u, int32_t v, int bytes) {
  int32_t cx = u >> 16, cy = v >> 16;
  if constexpr (Clamp) {
    cx = std::clamp(cx, 0, s.width - 1);
    cy = std::clamp(cy, 0, s.height - 1);
  }
  return s.base + s.rows[cy] + cx * bytes;
}

// Modes 4 to 6 remap the texel first, so the tests for 255 (skip) and 254 (shadow) see the
// remapped colour. Mode 7 blends through the translucency table, or skips 255 and copies the rest
// when there is none.
template <int Mode, bool Clamp>
void span8(const SpanState& s, int32_t u, int32_t v, uint8_t* d, int32_t n) {
  const uint8_t* const* trans = translucencytable;
  for (int32_t i = 0; i < n; ++i, u += s.du, v += s.dv) {
    uint8_t t = *texel<Clamp>(s, u, v, 1);
    if constexpr (Mode >= 4 && Mode <= 6) t = colourremap[t];
    if constexpr (Mode == 0 || Mode == 4) {
      d[i] = t;
    } else if constexpr (Mode == 7) {
      if (trans)
        d[i] = trans[t][d[i]];
      else if (t != 255)
        d[i] = t;
    } else {
      if (t == 255) continue;
      if ((Mode == 2 || Mode == 6) && t == 254)
        d[i] = shadowtable[d[i]];
      else
        d[i] = t;
    }
  }
}

template <bool Opaque, bool Clamp>
void span16(const SpanState& s, int32_t u, int32_t v, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i, u += s.du, v += s.dv) {
    const uint8_t* t = texel<Clamp>(s, u, v, 2);
    if (!Opaque && t[0] == 0 && t[1] == 0) continue;
    d[2 * i] = t[0];
    d[2 * i + 1] = t[1];
  }
}

// Texture positions the caller gives are not checked against the shape: a
// span that would leave it takes its texels clamped to the edge.
inline bool spaninside(const SpanState& s, int32_t u, int32_t v, int32_t n) {
  // The position moves in a straight line, so if both ends are inside, everything between them is.
  // The end is computed in 64 bits because it may not fit in 32.
  const int64_t ue = u + int64_t{s.du} * (n - 1), ve = v + int64_t{s.dv} * (n - 1);
  const int64_t wl = int64_t{s.width} << 16, hl = int64_t{s.height} << 16;
  return u >= 0 && u < wl && ue >= 0 && ue < wl && v >= 0 && v < hl && ve >= 0 && ve < hl;
}

template <int Mode>
void filler8(const SpanState& s, int32_t u, int32_t v, uint8_t* d, int32_t n, int32_t, int32_t) {
  if (spaninside(s, u, v, n))
    span8<Mode, false>(s, u, v, d, n);
  else
    span8<Mode, true>(s, u, v, d, n);
}

template <bool Opaque>
void filler16(const SpanState& s, int32_t u, int32_t v, uint8_t* d, int32_t n, int32_t, int32_t) {
  if (spaninside(s, u, v, n))
    span16<Opaque, false>(s, u, v, d, n);
  else
    span16<Opaque, true>(s, u, v, d, n);
}

// Passes the window position on instead of the address; drawpoly has to run initshaperowtbl on the
// texture first.
void fillerfiltered(const SpanState& s, int32_t u, int32_t v, uint8_t*, int32_t n, int32_t x, int32_t y) {
  filterspan(s.tex32, u, v, s.du, s.dv, x, y, n);
}

const SpanFiller fillers8[8] = {filler8<0>, filler8<1>, filler8<2>, fillerfiltered,
                                filler8<4>, filler8<5>, filler8<6>, filler8<7>};

// The row table for a texture of row width r bytes and h rows.
const int32_t* polyrowtable(int32_t r, int32_t h) {
  // Ready tables serve power-of-two widths up to 128 bytes with at most four rows per byte of
  // width: 64 bytes reach 256 rows.
  for (int k = 0; k <= 7; ++k)
    if (r == (1 << k) && h <= 4 * r && readyindex[k] >= 0) return texelrows + readyindex[k];
  if (h + 1 > ROWTABLE_CUSTOM) {
    FATAL("polyrowtable - TEXTURE TOO TALL (%d ROWS, %d MAX)\n", h, ROWTABLE_CUSTOM - 1);
    return nullptr;
  }
  int32_t* table = texelrows + ROWTABLE_READY;
  // The custom table is kept between calls and extended when a taller texture comes; another width
  // empties it, since the offsets change. 100 rows fill it up to (100 + 1 + 3) & ~3 = 104 entries.
  if (r != customwidth) {
    customwidth = r;
    customrows = 0;
  }
  if (h + 1 > customrows) {
    const int32_t upto = std::min(ROWTABLE_CUSTOM, (h + 1 + 3) & ~3);
    for (int32_t j = customrows; j < upto; ++j) table[j] = j * r;
    customrows = upto;
  }
  return table;
}

// Walks the two chains down from the top vertex and fills the spans.
int scanpoly(int top, int n, SpanFiller fill, SpanState& st) {
  const Window& w = currentwindow;
  // edges[i] joins vertex i - 1 to vertex i, so the back chain starts at edges[top] and counts
  // down while the forward one starts at the next edge and counts up. The polygon is done when
  // back arrives at fwd.
  int back = top, fwd = (top + 1) % n;
  int32_t row = edges[top].top;
  int guard = 0;
  for (;;) {
    while (edges[back].rows == 0) {
      back = back == 0 ? n - 1 : back - 1;
      if (back == fwd) return 1;
      // An edge starting above the current row shows that the outline is not convex; the guard
      // bounds the number of steps in any case.
      if (row > edges[back].top || ++guard > 2 * n) return -1;
    }
    while (edges[fwd].rows == 0) {
      fwd = fwd == n - 1 ? 0 : fwd + 1;
      if (row > edges[fwd].top || ++guard > 2 * n) return -1;
    }
    PolyEdge& a = edges[fwd];
    PolyEdge& b = edges[back];
    const int32_t count = std::min(a.rows, b.rows);
    a.rows -= count;
    b.rows -= count;
    for (int32_t k = 0; k < count; ++k, ++row) {
      // Both ends round down and the right one is left out: 2.5 to 7.25 gives 7 - 2 = 5 pixels,
      // columns 2 to 6. A negative width means the chains lie the other way round, so they swap
      // roles and the winding does not matter.
      const int64_t fa = a.x & ~int64_t{0xFFFF}, fb = b.x & ~int64_t{0xFFFF};
      int64_t width = (b.x - fa) >> 16;
      const PolyEdge* s = &a;
      const PolyEdge* o = &b;
      if (width < 0) {
        width = (a.x - fb) >> 16;
        s = &b;
        o = &a;
      }
      if (width > 0 && row >= w.miny && row < w.maxy) {
        const float r = polyrecip(static_cast<int32_t>(width));
        st.du = static_cast<int32_t>(std::llrint((o->u - s->u) * r));
        st.dv = static_cast<int32_t>(std::llrint((o->v - s->v) * r));
        int32_t u = static_cast<int32_t>(std::llrint(s->u)), v = static_cast<int32_t>(std::llrint(s->v));
        int64_t x0 = s->x >> 16, x1 = x0 + width;
        // Rounding along an edge can put a span a fraction outside; the
        // window is never written outside its clip.
        if (x0 < w.minx) {
          // Moves the texture position past the columns cut off: x0 = -3 with minx = 0 skips three
          // steps.
          u += static_cast<int32_t>(st.du * (w.minx - x0));
          v += static_cast<int32_t>(st.dv * (w.minx - x0));
          x0 = w.minx;
        }
        x1 = std::min<int64_t>(x1, w.maxx);
        if (x1 > x0)
          fill(st, u, v, pixeladr(static_cast<int32_t>(x0), row), static_cast<int32_t>(x1 - x0),
               static_cast<int32_t>(x0), row);
      }
      a.u += a.du;
      a.v += a.dv;
      a.x += a.dx;
      b.u += b.du;
      b.v += b.dv;
      b.x += b.dx;
    }
  }
}

// All four sides; returns the count and leaves *out at the result.
int clipall(Vertex* pts, int n, int64_t minx, int64_t maxx, int64_t miny, int64_t maxy, Vertex** out) {
  const Window& w = currentwindow;
  // A vertex exactly at maxx or maxy needs no clipping, because spans and rows stop before their
  // far end.
  const bool cross[4] = {minx < w.minx, maxx > w.maxx, miny < w.miny, maxy > w.maxy};
  *out = pts;
  for (int side = 0; side < 4; ++side) {
    if (!cross[side]) continue;
    n = clipside(*out, n, clipbuf[side], side);
    if (n < 0) return -1;  // only an outline that is not convex gains that many points
    if (n < 3) return n;
    *out = clipbuf[side];
  }
  return n;
}

}  // namespace

// The input is copied before the results are written, so the output arrays may be the input ones.
// They need room for CLIP_POINTS entries. Returns 0 for a bad count and -1 when the clipped
// outline would not fit.
int clippolygon(int n, const PolyPoint* xy, const PolyPoint* uv, PolyPoint* outxy, PolyPoint* outuv) {
  if (n < 1 || n > CLIP_POINTS) return 0;
  Vertex input[CLIP_POINTS];
  int64_t minx = xy[0].x, maxx = xy[0].x, miny = xy[0].y, maxy = xy[0].y;
  for (int i = 0; i < n; ++i) {
    input[i] = {xy[i].x, xy[i].y, uv[i].x, uv[i].y};
    minx = std::min<int64_t>(minx, xy[i].x);
    maxx = std::max<int64_t>(maxx, xy[i].x);
    miny = std::min<int64_t>(miny, xy[i].y);
    maxy = std::max<int64_t>(maxy, xy[i].y);
  }
  Vertex* out;
  const int m = clipall(input, n, minx, maxx, miny, maxy, &out);
  for (int i = 0; i < m; ++i) {
    outxy[i] = {static_cast<int32_t>(out[i].x), static_cast<int32_t>(out[i].y)};
    outuv[i] = {static_cast<int32_t>(out[i].u), static_cast<int32_t>(out[i].v)};
  }
  return m;
}

// Index 0 yields 1 rather than a division by zero; values outside the table are divided directly.
float polyrecip(int32_t i) {
  if (i >= 0 && i < POLY_RECIP_ENTRIES) {
    if (!polyready) linpoly();
    return reciprocals[i];
  }
  return 1.0f / static_cast<float>(i);
}

void buildshadowtable() {
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = libpalette[i];
    // The mask drops the bit each channel shifts into its neighbour: 0xFF8040 becomes 0x7F4020.
    const uint32_t half = 0xFF000000u | ((c >> 1) & 0x7F7F7F);
    shadowtable[i] = static_cast<uint8_t>(nearestcolour(half));
  }
}

void linpoly() {
  reciprocals[0] = 1.0f;
  for (int i = 1; i < POLY_RECIP_ENTRIES; ++i) reciprocals[i] = 1.0f / static_cast<float>(i);
  int32_t at = 1;
  texelrows[0] = 0;
  int need = 1;
  // Comes to 1 + 8 * 3 + 4 * 255 = 1045 entries, which fits in 1046.
  for (int k = 0; k <= 7; ++k) need += 1 + 4 * (1 << k) + 2;
  if (need > ROWTABLE_READY) {
    FATAL("linpoly - LIBRARY ERROR, ROWTABLESPACE NEEDS TO BE LARGER (NEED %d MORE).\n", need - ROWTABLE_READY);
    return;
  }
  for (int k = 0; k < 10; ++k) readyindex[k] = -1;
  for (int k = 0; k <= 7; ++k) {
    // The entry in front of each table makes row -1 read as row 0.
    texelrows[at++] = 0;
    readyindex[k] = at;
    for (int j = 0; j < 4 * (1 << k) + 2; ++j) texelrows[at++] = j << k;
  }
  polyready = true;
  buildshadowtable();
}

// Returns 1 when the outline was walked to its end, 0 when there was nothing to draw or an
// argument was refused, and -1 when the outline proved not convex.
int drawpoly(const uint8_t* shape, int n, const PolyPoint* uv, const PolyPoint* xy, int winding, int mode) {
  (void)winding;  // both chain orders fill the same pixels
  if (!polyready) linpoly();
  const Window& w = currentwindow;
  const int bpp = w.bpp;
  if (n < 3 || n > POLY_MAX_VERTICES || mode < 0 || mode > 7) return 0;
  if (bpp != 8 && bpp != 15 && bpp != 16) return 0;
  // On 15 and 16 bits there is no remap table: remapping copies as mode 0
  // does, and the other modes keep only the transparent key.
  SpanFiller fill = bpp == 8 ? fillers8[mode] : mode == 0 || mode == 4 ? filler16<true> : filler16<false>;

  Vertex* pts;
  Vertex input[CLIP_POINTS];
  for (int i = 0; i < n; ++i) input[i] = {xy[i].x, xy[i].y, uv[i].x, uv[i].y};
  pts = input;
  // Captures pts and n by reference, so the second call measures the clipped outline.
  auto box = [&](int64_t* x0, int64_t* x1, int64_t* y0, int64_t* y1) {
    *x0 = *x1 = pts[0].x;
    *y0 = *y1 = pts[0].y;
    for (int i = 1; i < n; ++i) {
      *x0 = std::min(*x0, pts[i].x);
      *x1 = std::max(*x1, pts[i].x);
      *y0 = std::min(*y0, pts[i].y);
      *y1 = std::max(*y1, pts[i].y);
    }
  };
  int64_t minx, maxx, miny, maxy;
  box(&minx, &maxx, &miny, &maxy);
  if (miny >= w.maxy || maxy < w.miny || minx >= w.maxx || maxx < w.minx) return 0;
  n = clipall(pts, n, minx, maxx, miny, maxy, &pts);
  if (n < 0) return -1;
  if (n < 3) return 0;
  box(&minx, &maxx, &miny, &maxy);
  int top = 0;
  for (int i = 1; i < n; ++i)
    if (pts[i].y < pts[top].y) top = i;

  const uint8_t* tex = shape;
  // Owns a converted copy if one is made; otherwise it stays null, which gfxpurge ignores.
  uint8_t* temp = nullptr;
  if (bpp == 8 && mode == 3) {
    if (shapebpp(shape) != 32) tex = temp = convertshapebpp(shape, 32);
  } else if (shape[0] != w.type) {
    tex = temp = convertshapeto(shape, w.type);
  }
  if (!tex) return 0;
  SpanState st{};
  st.width = static_cast<int32_t>(getleint(tex + 4, 2));
  st.height = static_cast<int32_t>(getleint(tex + 6, 2));
  int result = 0;
  if (st.width > 0 && st.height > 0) {
    st.base = tex + SHAPE_HEADER_BYTES;
    st.tex32 = tex;
    if (bpp == 8 && mode == 3) initshaperowtbl(tex);
    st.rows = polyrowtable(shaperowbytes(tex), st.height);
    if (miny < maxy) {
      for (int i = 0; i < n; ++i) setpolyedge(&edges[i], pts[i == 0 ? n - 1 : i - 1], pts[i]);
      result = scanpoly(top, n, fill, st);
    } else {
      // A flat outline has no edge with rows, so its leftmost and rightmost points become two
      // edges of one row each and scanpoly draws a single span between them.
      int l = 0, r = 0;
      for (int i = 1; i < n; ++i) {
        if (pts[i].x < pts[l].x) l = i;
        if (pts[i].x > pts[r].x) r = i;
      }
      for (int k = 0; k < 2; ++k) {
        const Vertex& p = pts[k == 0 ? l : r];
        edges[k] = PolyEdge{static_cast<double>(p.u), static_cast<double>(p.v), 0, 0, p.x << 16, 0,
                            static_cast<int32_t>(p.y), 1};
      }
      result = scanpoly(0, 2, fill, st);
    }
  }
  gfxpurge(temp);
  return result;
}
