#include "course/render/triangle_fill.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "app/util/rand_table.h"
#include "course/render/fill_target.h"
#include "lib/sys/byteorder.h"

namespace {

// Vertices and their interpolants in the clip rectangle's frame.
struct Corner {
  int32_t x, y;
  int32_t a[3];
};

struct Edge {
  int s, e;  // corner indices
  int32_t rows;
};

// An edge's position and steps, held apart from its corners and rows so
// that the row loop keeps them in locals and the pixel stores (which may
// alias anything) do not send it back to memory for them. Every loop over
// the interpolants here and in the walk is unrolled outright: left to the
// compiler, some stayed loops over arrays on the stack, read and written
// on every row (most of them at -O2, a few at -O3).
//
// Packed (kPack), the first two values are held and stepped as one number,
// uv = a[1] x 2^32 + a[0] taken modulo 2^64, with one add: fewer values
// live in the row loop than the registers hold. The sum of the stepped
// pair is the pair of the stepped values exactly, and the pair is read
// back exactly while both stay within 32 bits signed, which the fills make
// sure of by packing only corners within 2^30 (an edge's steps drift from
// its corners by less than 2^27).
template <int NI, bool kPack = false>
struct EdgeRun {
  static constexpr int kFirst = kPack ? 2 : 0;  // the first value held apart
  int64_t x, dx;
  int64_t a[NI > 0 ? NI : 1], da[NI > 0 ? NI : 1];
  uint64_t uv = 0, duv = 0;
  EdgeRun() = default;
  // Standing on a corner (its steps unused).
  explicit EdgeRun(const Corner& c) : x(int64_t{c.x} * 65536), dx(0) {
#pragma GCC unroll 3
    for (int i = 0; i < NI; ++i) a[i] = c.a[i], da[i] = 0;
    Pack();
  }
  void Pack() {
    if constexpr (kPack) {
      uv = (static_cast<uint64_t>(a[1]) << 32) + static_cast<uint64_t>(a[0]);
      duv = (static_cast<uint64_t>(da[1]) << 32) + static_cast<uint64_t>(da[0]);
    }
  }
  void Step() {
    x += dx;
    if constexpr (kPack) uv += duv;
#pragma GCC unroll 3
    for (int i = kFirst; i < NI; ++i) a[i] += da[i];
  }
  void Advance(int64_t rows) {
    x += rows * dx;
    if constexpr (kPack) uv += static_cast<uint64_t>(rows) * duv;
#pragma GCC unroll 3
    for (int i = kFirst; i < NI; ++i) a[i] += rows * da[i];
  }
};

// Whether a fill's corner coords (three pairs) may be packed.
inline bool Packable(const int32_t* coords) {
  for (int i = 0; i < 6; ++i)
    if (coords[i] < -(1 << 30) || coords[i] > (1 << 30)) return false;
  return true;
}

// Short edges step by the routines' own rounding; longer ones exactly.
constexpr int32_t kShortEdge = 2048;

// 0x80000000 / (dy x 32768) for the short edges' dy (65536 / dy, rounded
// down), looked up rather than divided on every edge.
struct Reciprocals {
  uint32_t r[kShortEdge];
  constexpr Reciprocals() : r() {
    for (int32_t dy = 1; dy < kShortEdge; ++dy) r[dy] = 0x80000000u / (static_cast<uint32_t>(dy) * 32768u);
  }
};
constexpr Reciprocals kReciprocals;

bool ShortEdge(int32_t dx, int32_t dy) { return dx > -kShortEdge && dx < kShortEdge && dy < kShortEdge; }

// dx / dy in single precision, rounded to 1/2048 by storing the sum with
// 6144.0 as a float, and the float's bits turned into 16.16: valid while
// the sum keeps the exponent of 4096 to 8191.
bool FloatStep(int32_t dx, int32_t dy, int64_t* step) {
  const float q = static_cast<float>(dx) / static_cast<float>(dy);
  const float biased = q + 6144.0f;
  if (!(biased >= 4096.0f && biased < 8192.0f)) return false;
  uint32_t bits;
  std::memcpy(&bits, &biased, 4);
  *step = static_cast<int32_t>((bits << 5) + 0x48000000u);
  return true;
}

// The edge from corner s to corner e, its position and steps written
// straight into the run that steps it, and inlined: set up apart, they
// came back through stores that the row loop's first loads waited on.
template <int NI, bool kIntegerFamily, bool kPack>
[[gnu::always_inline]] inline void SetEdge(Edge& E, EdgeRun<NI, kPack>& R, const Corner* c, int s, int e) {
  E.s = s;
  E.e = e;
  int32_t dy = c[e].y - c[s].y;
  if (dy <= 0) dy = 1;  // a zero-length edge counts as one row
  E.rows = dy;
  const int32_t dx = c[e].x - c[s].x;
  R.x = int64_t{c[s].x} * 65536;
#pragma GCC unroll 3
  for (int i = 0; i < NI; ++i) R.a[i] = c[s].a[i];
  if (dy == 1) {
    // One row (a zero-length edge at a triangle's foot among them): every
    // family's step is the whole difference.
    R.dx = int64_t{dx} * 65536;
#pragma GCC unroll 3
    for (int i = 0; i < NI; ++i) R.da[i] = int64_t{c[e].a[i]} - c[s].a[i];
    R.Pack();
    return;
  }
  if constexpr (!kIntegerFamily) {
    if (!FloatStep(dx, dy, &R.dx)) R.dx = int64_t{dx} * 65536 / dy;
  } else if (ShortEdge(dx, dy)) {
    const uint32_t r = kReciprocals.r[dy];
    R.dx = int64_t{dx} * r;
#pragma GCC unroll 3
    for (int i = 0; i < NI; ++i) {
      const int64_t p = (int64_t{c[e].a[i]} - c[s].a[i]) * r;
      R.da[i] = (p + 0x8000) >> 16;  // to the nearest, halves up
    }
  } else {
    R.dx = int64_t{dx} * 65536 / dy;
#pragma GCC unroll 3
    for (int i = 0; i < NI; ++i) R.da[i] = (int64_t{c[e].a[i]} - c[s].a[i]) / dy;
  }
  R.Pack();
}

// v held to [0, hi] (hi >= 0). A row's values are almost always inside:
// one unsigned test lets them by, and only the rare one outside is moved.
[[gnu::always_inline]] inline int64_t Hold(int64_t v, int64_t hi) {
  if (static_cast<uint64_t>(v) > static_cast<uint64_t>(hi)) [[unlikely]]
    return v < 0 ? 0 : hi;
  return v;
}

// The packed pair uv read back and held: u to [0, hu], w to [0, hw]. When
// u is inside, w is uv's upper half, and w is inside when uv (unsigned) is
// at most hw x 2^32 + 2^32 - 1: two tests let an inside pair by.
[[gnu::always_inline]] inline void HoldPair(uint64_t uv, int64_t hu, int64_t hw, int64_t* u, int64_t* w) {
  const uint64_t pairLimit = static_cast<uint64_t>(hw) << 32 | 0xffffffffu;
  if (static_cast<uint32_t>(uv) <= static_cast<uint64_t>(hu) && uv <= pairLimit) [[likely]] {
    *u = static_cast<uint32_t>(uv);
    *w = static_cast<int64_t>(uv >> 32);
    return;
  }
  const int64_t lo = static_cast<int32_t>(static_cast<uint32_t>(uv));
  *u = Hold(lo, hu);
  *w = Hold((static_cast<int64_t>(uv) - lo) >> 32, hw);
}

// The common walk. span(row, x, count, values, steps) writes count pixels
// from column x of the row; values are the interpolants at that pixel,
// already clipped and clamped. The corners' interpolants are read straight
// from the caller's coords (two a corner: u, w) and shades (one), in that
// order: two interpolants are coords, one a shade, three both. limits[i] is the largest value interpolant i
// may take (texels stay in their texture, levels in the palette table);
// dither lowers interpolant 'ditherIndex' at each span's left end. Inlined
// into each fill, with its rows and spans: left to the compiler, the
// dithered fills' walks were called apart, at 6 % more instructions a
// cell-sized triangle.
template <int NI, bool kIntegerFamily, bool kPack = false, class Span>
[[gnu::always_inline]] inline void Walk(Window* window, const int16_t* vertices, const int32_t* coords,
                                        const int32_t* shades, const int32_t* limits, int ditherIndex,
                                        Span&& span) {
  FillTarget t;
  if (!OpenFillTarget(window, &t)) return;
  Corner c[3];
#pragma GCC unroll 3
  for (int i = 0; i < 3; ++i) {
    c[i].x = int32_t{vertices[2 * i]} - t.clipLeft;
    c[i].y = int32_t{vertices[2 * i + 1]} - t.clipTop;
    if constexpr (NI >= 2) c[i].a[0] = coords[2 * i], c[i].a[1] = coords[2 * i + 1];
    if constexpr (NI == 1 || NI == 3) c[i].a[NI - 1] = shades[i];
  }
  int top;
  if (c[0].y < c[1].y && c[0].y < c[2].y) top = 0;
  else if (c[1].y <= c[0].y && c[1].y < c[2].y) top = 1;
  else top = 2;
  static constexpr int kBefore[3] = {2, 0, 1}, kAfter[3] = {1, 2, 0};
  const int a = kBefore[top], b = kAfter[top];
  const int32_t bottom = std::max(c[a].y, c[b].y);
  if (c[top].y == bottom || bottom <= 0 || c[top].y > t.H - 1) return;
  const int32_t last = std::min(bottom, t.H - 1);

  Edge e1, e2;
  using Run = EdgeRun<NI, kPack>;
  Run r1, r2;
  const bool from1 = c[top].y == c[a].y || c[a].y <= 0, from2 = c[top].y == c[b].y || c[b].y <= 0;
  SetEdge<NI, kIntegerFamily, kPack>(e1, r1, c, from1 ? a : top, from1 ? b : a);
  SetEdge<NI, kIntegerFamily, kPack>(e2, r2, c, from2 ? b : top, from2 ? a : b);

  int32_t y = c[top].y;
  if (y < 0) {
    r1.Advance(-int64_t{c[e1.s].y});
    r2.Advance(-int64_t{c[e2.s].y});
    e1.rows = c[e1.e].y;
    e2.rows = c[e2.e].y;
    y = 0;
  }

  const int64_t wLast = t.W - 1;
  int32_t lim[NI > 0 ? NI : 1] = {};
#pragma GCC unroll 3
  for (int i = 0; i < NI; ++i) lim[i] = limits[i];
  uint16_t* row = t.Row(y);
  // One row from the left edge L to the right edge R, written out for each
  // order of the edges: a reference chosen between them kept both edges in
  // memory.
  const auto between = [=](const Run& L, const Run& R, uint16_t* row) __attribute__((always_inline)) {
    int64_t xl = L.x >> 16, xr = R.x >> 16;
    if (xl > wLast || xr <= 0) return;
    int32_t v[3] = {}, d[3] = {};
    if constexpr (NI > 0) {
      int64_t lv[NI], rv[NI];
      if constexpr (kPack) HoldPair(L.uv, lim[0], lim[1], &lv[0], &lv[1]);
#pragma GCC unroll 3
      for (int i = Run::kFirst; i < NI; ++i) {
        // The dither lowers the left end by a quarter level, not below 0.
        const int32_t lower = i == ditherIndex ? 0x4000 : 0;
        lv[i] = Hold(L.a[i] - lower, lim[i] - lower);
      }
      // A row of one pixel (a small triangle's corner: a third of a
      // terrain cell's rows) takes its left end's values and no step, and
      // is written as a span of constant length, no loop. It lies inside
      // the window: its column is above 0 and at most the last.
      if (xl == xr) {
#pragma GCC unroll 3
        for (int i = 0; i < NI; ++i) v[i] = static_cast<int32_t>(lv[i]);
        span(row, static_cast<int32_t>(xl), 1, v, d);
        return;
      }
      if constexpr (kPack) HoldPair(R.uv, lim[0], lim[1], &rv[0], &rv[1]);
#pragma GCC unroll 3
      for (int i = Run::kFirst; i < NI; ++i) rv[i] = Hold(R.a[i], lim[i]);
      // A span longer than any difference takes no step; the rest, one
      // division for each value, as 64-bit division gives it (both ends
      // are held below 2^31, so a 32-bit division does).
      const int64_t count = xr - xl + 1;
      if (count <= INT32_MAX) {
        const int32_t n = static_cast<int32_t>(count);
#pragma GCC unroll 3
        for (int i = 0; i < NI; ++i) d[i] = static_cast<int32_t>(rv[i] - lv[i]) / n;
      }
      // Clipped on the left: the values where the window starts.
      if (xl < 0) {
#pragma GCC unroll 3
        for (int i = 0; i < NI; ++i) lv[i] = Hold(lv[i] - xl * d[i], lim[i]);
      }
#pragma GCC unroll 3
      for (int i = 0; i < NI; ++i) v[i] = static_cast<int32_t>(lv[i]);
    }
    if (xl < 0) xl = 0;
    if (xr > wLast) xr = wLast;
    span(row, static_cast<int32_t>(xl), static_cast<int32_t>(xr - xl + 1), v, d);
  };
  const auto ordered = [=](const Run& r1, const Run& r2, uint16_t* row) __attribute__((always_inline)) {
    if (r2.x < r1.x) between(r2, r1, row);
    else between(r1, r2, row);
  };
  // The edges stay in locals from stretch to stretch; one that ends is set
  // up again from its end to the other's, the other steps on.
  int32_t rows1 = e1.rows, rows2 = e2.rows;
  int end1 = e1.e, end2 = e2.e;
  for (;;) {
    // The rows until an edge ends (or the last row), stepped alike.
    const int32_t rows = std::min({rows1, rows2, last - y + 1});
    // Counted down, and y moved once for the stretch: neither is kept for
    // each row.
    for (int32_t n = rows;;) {
      ordered(r1, r2, row);
      if (--n == 0) break;
      r1.Step();
      r2.Step();
      row += t.stride;
    }
    y += rows - 1;
    if (y == last) break;
    ++y;
    row += t.stride;
    rows1 -= rows;
    rows2 -= rows;
    if (rows1 == 0 && rows2 == 0) {
      // Both edges end together: this is the bottom corner's row, from the
      // first edge's end to the second's, at their corners' values.
      ordered(Run(c[end1]), Run(c[end2]), row);
      break;
    }
    // The second edge takes the first's end as it is now.
    const auto onward = [&](Edge& e, Run& r, int32_t& left, int& end, int otherEnd) {
      if (left == 0) {
        SetEdge<NI, kIntegerFamily, kPack>(e, r, c, end, otherEnd);
        left = e.rows;
        end = e.e;
      } else {
        r.Step();
      }
    };
    onward(e1, r1, rows1, end1, end2);
    onward(e2, r2, rows2, end2, end1);
  }
}

// count (>= 1) pixels of one colour, in 64-bit stores where the span is long
// enough, the last one overlapping.
inline void FillSpan16(uint16_t* p, int32_t count, uint16_t colour) {
  if (count < 4) {
    p[0] = colour;
    p[count - 1] = colour;
    if (count == 3) p[1] = colour;
    return;
  }
  const uint64_t q = uint64_t{colour} * 0x0001000100010001ull;
  for (int32_t i = 0; i + 4 <= count; i += 4) std::memcpy(p + i, &q, 8);
  std::memcpy(p + count - 4, &q, 8);
}

const uint8_t* Texels(const uint8_t* texture) { return texture + 16; }
int32_t TexWidth(const uint8_t* texture) { return getle16(texture + 4); }
int32_t TexHeight(const uint8_t* texture) { return getle16(texture + 6); }

inline uint16_t Darken34(uint16_t p) { return static_cast<uint16_t>(p - ((p & 0xe79c) >> 2)); }
inline uint16_t Darken78(uint16_t p) { return static_cast<uint16_t>(p - ((p & 0xc718) >> 3)); }

// The largest 16.16 coordinate inside a texture side of n texels. A side
// of 32768 or more (a shape in a file may say so) would overflow int32:
// its limit is the farthest coordinate 16.16 holds.
int32_t CoordLimit(int32_t n) { return static_cast<int32_t>(std::min<int64_t>(int64_t{n} * 65536 - 1, INT32_MAX)); }

// Largest 16.16 shade: level 15.99, so a dither of just under half a level
// reaches the 17th palette pointer at most.
constexpr int32_t kShadeLimit = 0xfffff;

}  // namespace

uint32_t TexelCountMask(const uint8_t* texture) {
  const uint32_t n = static_cast<uint32_t>(TexWidth(texture)) * static_cast<uint32_t>(TexHeight(texture));
  if (n == 0) return 0;
  // Round down to a power of two, so the mask never reaches past the texels.
  return std::bit_floor(n) - 1;
}

void FillFlatTriangle(Window* window, const int16_t* vertices, uint16_t colour) {
  Walk<0, false>(window, vertices, nullptr, nullptr, nullptr, -1,
                 [colour](uint16_t* row, int32_t x, int32_t count, const int32_t*, const int32_t*) {
                   FillSpan16(row + x, count, colour);
                 });
}

void DarkenTriangle(Window* window, const int16_t* vertices) {
  Walk<0, false>(window, vertices, nullptr, nullptr, nullptr, -1,
                 [](uint16_t* row, int32_t x, int32_t count, const int32_t*, const int32_t*) {
                   uint16_t* p = row + x;
                   // Four pixels a turn, as every span loop of the fills
                   // here: the loop's own step, test and jump cost about as
                   // much as a pixel.
#pragma GCC unroll 4
                   for (int32_t i = 0; i < count; ++i) p[i] = Darken34(p[i]);
                 });
}

namespace {

// count pixels of palette[texel], the texels read as a run from k that
// wraps to 0 at mask + 1.
inline void PaletteRuns(uint16_t* p, int32_t count, const uint8_t* texels, uint32_t k, uint32_t mask,
                        const uint16_t* palette) {
  while (count > 0) {
    const int32_t run = std::min<int32_t>(count, static_cast<int32_t>(mask + 1 - k));
    const uint8_t* src = texels + k;
    // Four pixels a turn (see the darkening's span).
#pragma GCC unroll 4
    for (int32_t i = 0; i < run; ++i) p[i] = palette[src[i]];
    p += run;
    count -= run;
    k = 0;
  }
}

}  // namespace

void NoiseSpan(uint16_t* p, int32_t count, const uint8_t* texels, uint32_t mask, const uint16_t* palette) {
  // A 16-bit counter from a random start; it wraps at the texel count so a
  // long row never reads past the texture.
  PaletteRuns(p, count, texels, (uint32_t{NextRandByte()} * 8) & mask, mask, palette);
}

void FillNoiseTriangle(Window* window, const int16_t* vertices, const uint8_t* texture,
                       const uint16_t* palette) {
  const uint32_t mask = TexelCountMask(texture);
  const uint8_t* texels = Texels(texture);
  Walk<0, false>(window, vertices, nullptr, nullptr, nullptr, -1,
                 [=](uint16_t* row, int32_t x, int32_t count, const int32_t*, const int32_t*) {
                   NoiseSpan(row + x, count, texels, mask, palette);
                 });
}

namespace {

// The shade palettes as the caller gives them, or side by side in one block.
struct PaletteTable {
  ShadePaletteTable t;
  const uint16_t* Level(uint32_t level) const { return t[level]; }
};
struct PaletteBlock {
  const uint16_t* px;
  const uint16_t* Level(uint32_t level) const { return px + level * 256; }
};

// The dithered and plain fills are made apart, so that neither tests for
// the dither on each row.
template <bool dither, class Palettes>
void ShadedNoiseAs(Window* window, const int16_t* vertices, const int32_t* shades, const uint8_t* texture,
                   const Palettes& palettes) {
  const int32_t limits[1] = {kShadeLimit};
  const uint8_t* texels = Texels(texture);
  // Only the first 256 texels are read; a smaller texture repeats sooner.
  const uint32_t mask = std::min<uint32_t>(0xff, TexelCountMask(texture));
  auto span = [=](uint16_t* row, int32_t x, int32_t count, const int32_t* v, const int32_t* d) {
    uint16_t* p = row + x;
    uint8_t ri = gRandIndex;
    uint32_t k = (uint32_t{gRandTable[ri++]} * 8) & mask;
    int32_t s = v[0];
    const int32_t ds = d[0];
    if constexpr (dither) {
      // The draws and texels indexed from the span's start, so that only
      // the shade is carried from pixel to pixel; the shade is never
      // negative (held to its limits), so the level is taken unsigned.
      const uint8_t* const draws = gRandTable;
      const uint32_t r0 = ri;
      uint32_t u = static_cast<uint32_t>(s);
      const uint32_t du = static_cast<uint32_t>(ds);
#pragma GCC unroll 4
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t level = (u + draws[(r0 + static_cast<uint32_t>(i)) & 0xff] * 128u) >> 16;
        p[i] = palettes.Level(level)[texels[(k + static_cast<uint32_t>(i)) & mask]];
        u += du;
      }
      ri = static_cast<uint8_t>(r0 + static_cast<uint32_t>(count));
    } else if ((s >> 16) == static_cast<int32_t>((s + int64_t{ds} * (count - 1)) >> 16)) {
      // One level from end to end (the shade moves one way): one palette,
      // the texels in runs up to the counter's wrap.
      PaletteRuns(p, count, texels, k, mask, palettes.Level(s >> 16));
    } else {
#pragma GCC unroll 4
      for (int32_t i = 0; i < count; ++i) {
        p[i] = palettes.Level(s >> 16)[texels[k]];
        k = (k + 1) & mask;
        s += ds;
      }
    }
    gRandIndex = ri;
  };
  Walk<1, true>(window, vertices, nullptr, shades, limits, dither ? 0 : -1, span);
}

template <class Palettes>
void ShadedNoise(Window* window, const int16_t* vertices, const int32_t* shades, const uint8_t* texture,
                 const Palettes& palettes, int dither) {
  if (dither) ShadedNoiseAs<true>(window, vertices, shades, texture, palettes);
  else ShadedNoiseAs<false>(window, vertices, shades, texture, palettes);
}

// The dither's draws as the shade each adds (just under half a level at
// most), the noise table twice over: a span of up to 256 pixels reads its
// draws from its start without wrapping the index on every pixel.
// Made once, at the first dithered fill: the noise table is filled before
// the program starts and never written after.
struct DitherSteps {
  static constexpr int32_t kRun = 256;
  uint16_t add[2 * kRun];
};
const DitherSteps& Dither() {
  static const DitherSteps steps = [] {
    DitherSteps d{};
    for (int32_t i = 0; i < 2 * DitherSteps::kRun; ++i) d.add[i] = static_cast<uint16_t>(gRandTable[i & 0xff] * 128u);
    return d;
  }();
  return steps;
}

// Each form a function of its own: inlined together into one, their rows
// came out a little longer.
template <bool dither, class Palettes>
[[gnu::noinline]] void ShadedTexturedAs(Window* window, const int16_t* vertices, const int32_t* shades,
                                         const uint8_t* texture, const int32_t* coords, const Palettes& palettes) {
  const int32_t tw = TexWidth(texture), th = TexHeight(texture);
  if (tw <= 0 || th <= 0) return;
  // A span's values run from its clamped left end toward its clamped right
  // one by a truncated step, so they are never negative: the pixels take
  // them unsigned (no widening of a signed texel index on each pixel).
  const size_t utw = static_cast<size_t>(tw);
  const int32_t limits[3] = {CoordLimit(tw), CoordLimit(th), kShadeLimit};
  const uint8_t* texels = Texels(texture);
  const uint16_t* const ditherAdd = dither ? Dither().add : nullptr;
  // The span forced inline, as the shadow mask's: at -O2 the compiler
  // called the dithered one on every row, its values and steps through
  // memory.
  const auto span = [=](uint16_t* row, int32_t x, int32_t count, const int32_t* v, const int32_t* d)
      __attribute__((always_inline)) {
    uint16_t* p = row + x;
    // Both coordinates in one register, v above u: each stays within
    // [0, 2^31) on the span's pixels, so one 64-bit add steps both
    // without a carry between them (the step after the last pixel,
    // which may leave that range, is never read).
    uint64_t uv = uint64_t{static_cast<uint32_t>(v[1])} << 32 | static_cast<uint32_t>(v[0]);
    const uint64_t duv = static_cast<uint64_t>(int64_t{d[1]} * 4294967296 + d[0]);
    uint32_t s = static_cast<uint32_t>(v[2]);
    const uint32_t ds = static_cast<uint32_t>(d[2]);
    const auto texel = [&] { return texels[(uv >> 48) * utw + (static_cast<uint32_t>(uv) >> 16)]; };
    if constexpr (dither) {
      const uint32_t r0 = gRandIndex;
      gRandIndex = static_cast<uint8_t>(r0 + static_cast<uint32_t>(count));
      if (count <= DitherSteps::kRun) {
        const uint16_t* const add = ditherAdd + r0;
#pragma GCC unroll 4
        for (int32_t i = 0; i < count; ++i) {
          p[i] = palettes.Level((s + add[i]) >> 16)[texel()];
          uv += duv;
          s += ds;
        }
        return;
      }
      // A longer span wraps the draws' index on every pixel.
      for (int32_t i = 0; i < count; ++i) {
        p[i] = palettes.Level((s + ditherAdd[(r0 + static_cast<uint32_t>(i)) & 0xff]) >> 16)[texel()];
        uv += duv;
        s += ds;
      }
    } else {
#pragma GCC unroll 4
      for (int32_t i = 0; i < count; ++i) {
        p[i] = palettes.Level(s >> 16)[texel()];
        uv += duv;
        s += ds;
      }
    }
  };
  // Corners within 2^30 (any texture's but a bad file's) walk with u and w
  // packed in one number (see EdgeRun).
  if (Packable(coords)) Walk<3, true, true>(window, vertices, coords, shades, limits, dither ? 2 : -1, span);
  else Walk<3, true, false>(window, vertices, coords, shades, limits, dither ? 2 : -1, span);
}

template <class Palettes>
void ShadedTextured(Window* window, const int16_t* vertices, const int32_t* shades, const uint8_t* texture,
                    const int32_t* coords, const Palettes& palettes, int dither) {
  if (dither) ShadedTexturedAs<true>(window, vertices, shades, texture, coords, palettes);
  else ShadedTexturedAs<false>(window, vertices, shades, texture, coords, palettes);
}

}  // namespace

void FillShadedNoiseTriangle(Window* window, const int16_t* vertices, const int32_t* shades,
                             const uint8_t* texture, ShadePaletteTable palettes, int dither) {
  ShadedNoise(window, vertices, shades, texture, PaletteTable{palettes}, dither);
}

void FillShadedNoiseTriangle(Window* window, const int16_t* vertices, const int32_t* shades,
                             const uint8_t* texture, const ShadeBlock& palettes, int dither) {
  ShadedNoise(window, vertices, shades, texture, PaletteBlock{palettes.px}, dither);
}

void FillTexturedTriangle(Window* window, const int16_t* vertices, const uint8_t* texture,
                          const int32_t* coords, const uint16_t* palette, int mode) {
  const int32_t tw = TexWidth(texture), th = TexHeight(texture);
  if (tw <= 0 || th <= 0) return;
  const size_t utw = static_cast<size_t>(tw);  // values taken unsigned, as the shaded fill's
  const int32_t limits[2] = {CoordLimit(tw), CoordLimit(th)};
  const uint8_t* texels = Texels(texture);
  // Neither form packs u and w (see EdgeRun): so, the palette form's rows
  // took longer for all their fewer instructions, and the shadow mask's
  // gained nothing.
  if (mode == 1) {
    // Forced inline, as the shaded textured span: left to the compiler, it
    // was called on every row.
    const auto span = [=](uint16_t* row, int32_t x, int32_t count, const int32_t* v, const int32_t* d)
        __attribute__((always_inline)) {
      uint16_t* p = row + x;
      // u and w packed and stepped as the shaded textured fill's.
      uint64_t uw = uint64_t{static_cast<uint32_t>(v[1])} << 32 | static_cast<uint32_t>(v[0]);
      const uint64_t duw = static_cast<uint64_t>(int64_t{d[1]} * 4294967296 + d[0]);
      // Four pixels a turn: the loop's own test and jump cost
      // about as much as a plain texel's.
#pragma GCC unroll 4
      for (int32_t i = 0; i < count; ++i) {
        const uint8_t texel = texels[(uw >> 48) * utw + (static_cast<uint32_t>(uw) >> 16)];
        uw += duw;
        // Most texels leave the pixel: one test lets them by.
        if (static_cast<uint8_t>(texel - 0xfd) < 2)
          p[i] = texel == 0xfe ? Darken34(p[i]) : Darken78(p[i]);
      }
    };
    Walk<2, true>(window, vertices, coords, nullptr, limits, -1, span);
    return;
  }
  const auto span = [=](uint16_t* row, int32_t x, int32_t count, const int32_t* v, const int32_t* d) {
    uint16_t* p = row + x;
    // u and w packed and stepped as the shaded textured fill's.
    uint64_t uw = uint64_t{static_cast<uint32_t>(v[1])} << 32 | static_cast<uint32_t>(v[0]);
    const uint64_t duw = static_cast<uint64_t>(int64_t{d[1]} * 4294967296 + d[0]);
#pragma GCC unroll 4
    for (int32_t i = 0; i < count; ++i) {
      p[i] = palette[texels[(uw >> 48) * utw + (static_cast<uint32_t>(uw) >> 16)]];
      uw += duw;
    }
  };
  Walk<2, true>(window, vertices, coords, nullptr, limits, -1, span);
}

void FillShadedTexturedTriangle(Window* window, const int16_t* vertices, const int32_t* shades,
                                const uint8_t* texture, const int32_t* coords, ShadePaletteTable palettes,
                                int dither) {
  ShadedTextured(window, vertices, shades, texture, coords, PaletteTable{palettes}, dither);
}

void FillShadedTexturedTriangle(Window* window, const int16_t* vertices, const int32_t* shades,
                                const uint8_t* texture, const int32_t* coords, const ShadeBlock& palettes,
                                int dither) {
  ShadedTextured(window, vertices, shades, texture, coords, PaletteBlock{palettes.px}, dither);
}
