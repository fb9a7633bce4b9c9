// The triangle fillers against a slow reference of their rule, written
// apart from the fillers' own walk: every row asks afresh which edge it
// lies on and takes that edge's values in closed form (start plus rows
// times step), where the fillers step incrementally, split stretches, pack
// values and clip in the middle of the walk.
//
// The rule both keep: rows from the top corner to the bottom one, both
// included; on each row the pixels from floor(left x) to floor(right x),
// both included; a row whose right end is column 0 or less draws nothing;
// an edge is stepped from its upper corner; the bottom row runs between
// the corners that end the two edges, at their own values. Short edges
// step by their family's rounding, longer ones by the truncated exact
// quotient; interpolants are held to their limits at each span's ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "course/render/render_testing.h"
#include "course/render/triangle_fill.h"

namespace {

using rendertest::Palettes;
using rendertest::Texture;

enum class Family { kFloat, kInteger };

struct RefCorner {
  int64_t x, y;
  int64_t a[3];
};

// An edge from s down to e in closed form: at row y, x = x0 + (y - y0) dx
// (16.16) and each value a0 + (y - y0) da.
struct RefEdge {
  int64_t y0, x0, dx;
  int64_t a0[3], da[3];
  int64_t X(int64_t y) const { return x0 + (y - y0) * dx; }
  int64_t A(int i, int64_t y) const { return a0[i] + (y - y0) * da[i]; }
};

int64_t FloorDiv(int64_t n, int64_t d) {
  int64_t q = n / d;
  if (n % d != 0 && (n < 0) != (d < 0)) --q;
  return q;
}

RefEdge MakeEdge(const RefCorner& s, const RefCorner& e, Family family, int ni) {
  RefEdge r{};
  r.y0 = s.y;
  r.x0 = s.x * 65536;
  for (int i = 0; i < ni; ++i) r.a0[i] = s.a[i];
  const int64_t dy = std::max<int64_t>(e.y - s.y, 1), dx = e.x - s.x;
  if (dy == 1) {
    r.dx = dx * 65536;
    for (int i = 0; i < ni; ++i) r.da[i] = e.a[i] - s.a[i];
    return r;
  }
  if (family == Family::kFloat) {
    // The single-precision quotient to the nearest 1/2048, ties to even,
    // inside (-2048, 2048); beyond it the truncated exact quotient.
    const double q = static_cast<double>(static_cast<float>(dx) / static_cast<float>(dy));
    if (q >= -2048.0 && q < 2048.0) r.dx = static_cast<int64_t>(std::nearbyint(q * 2048.0)) * 32;
    else r.dx = dx * 65536 / dy;
    return r;
  }
  if (dx > -2048 && dx < 2048 && dy < 2048) {
    const int64_t recip = 65536 / dy;  // truncated
    r.dx = dx * recip;
    for (int i = 0; i < ni; ++i) r.da[i] = FloorDiv((e.a[i] - s.a[i]) * recip + 32768, 65536);
  } else {
    r.dx = dx * 65536 / dy;
    for (int i = 0; i < ni; ++i) r.da[i] = (e.a[i] - s.a[i]) / dy;
  }
  return r;
}

// One span the reference draws: columns x to x + count - 1 of row y, the
// values at column x and their step from pixel to pixel.
struct RefSpan {
  int32_t y, x, count;
  int64_t v[3], d[3];
};

struct RefSetup {
  Family family = Family::kFloat;
  int ni = 0;              // values per corner: 0, 1 shade, 2 u w, 3 u w shade
  int64_t lim[3] = {};     // each value's largest
  int ditherIndex = -1;    // the value lowered by a quarter level at each span's left end
};

// The spans of a triangle in a clip rectangle of W x H at (left, top).
std::vector<RefSpan> ReferenceSpans(const int16_t* v, const int32_t* coords, const int32_t* shades,
                                    const RefSetup& s, int32_t left, int32_t top, int32_t W, int32_t H) {
  RefCorner c[3];
  for (int i = 0; i < 3; ++i) {
    c[i].x = v[2 * i] - left;
    c[i].y = v[2 * i + 1] - top;
    if (s.ni >= 2) c[i].a[0] = coords[2 * i], c[i].a[1] = coords[2 * i + 1];
    if (s.ni == 1 || s.ni == 3) c[i].a[s.ni - 1] = shades[i];
  }
  int t;
  if (c[0].y < c[1].y && c[0].y < c[2].y) t = 0;
  else if (c[1].y <= c[0].y && c[1].y < c[2].y) t = 1;
  else t = 2;
  const RefCorner &T = c[t], &A = c[(t + 2) % 3], &B = c[(t + 1) % 3];
  const int64_t bottom = std::max(A.y, B.y);
  std::vector<RefSpan> spans;
  if (T.y == bottom || bottom <= 0 || T.y > H - 1) return spans;
  const RefEdge ta = MakeEdge(T, A, s.family, s.ni), ab = MakeEdge(A, B, s.family, s.ni);
  const RefEdge tb = MakeEdge(T, B, s.family, s.ni), ba = MakeEdge(B, A, s.family, s.ni);
  const auto hold = [](int64_t x, int64_t hi) { return std::clamp<int64_t>(x, 0, hi); };
  for (int64_t y = std::max<int64_t>(T.y, 0); y <= std::min<int64_t>(bottom, H - 1); ++y) {
    // x and values of both ends on this row, edge 1's first.
    int64_t ex[2], ea[2][3];
    const bool past1 = y >= A.y, past2 = y >= B.y;
    if (past1 && past2) {
      // The bottom row: between the corners that end the two edges.
      const RefCorner& e1 = A.y >= B.y ? A : B;
      const RefCorner& e2 = B.y >= A.y ? B : A;
      ex[0] = e1.x * 65536, ex[1] = e2.x * 65536;
      for (int i = 0; i < s.ni; ++i) ea[0][i] = e1.a[i], ea[1][i] = e2.a[i];
    } else {
      const RefEdge& e1 = past1 ? ab : ta;
      const RefEdge& e2 = past2 ? ba : tb;
      ex[0] = e1.X(y), ex[1] = e2.X(y);
      for (int i = 0; i < s.ni; ++i) ea[0][i] = e1.A(i, y), ea[1][i] = e2.A(i, y);
    }
    const int l = ex[1] < ex[0] ? 1 : 0, r = 1 - l;
    int64_t xl = FloorDiv(ex[l], 65536), xr = FloorDiv(ex[r], 65536);
    if (xl > W - 1 || xr <= 0) continue;
    RefSpan sp{};
    sp.y = static_cast<int32_t>(y);
    const int64_t n = xr - xl + 1;
    for (int i = 0; i < s.ni; ++i) {
      const int64_t lower = i == s.ditherIndex ? 0x4000 : 0;
      const int64_t lv = hold(ea[l][i] - lower, s.lim[i] - lower), rv = hold(ea[r][i], s.lim[i]);
      sp.d[i] = n > 1 ? (rv - lv) / n : 0;
      sp.v[i] = xl < 0 ? hold(lv - xl * sp.d[i], s.lim[i]) : lv;
    }
    xl = std::max<int64_t>(xl, 0);
    xr = std::min<int64_t>(xr, W - 1);
    sp.x = static_cast<int32_t>(xl);
    sp.count = static_cast<int32_t>(xr - xl + 1);
    spans.push_back(sp);
  }
  return spans;
}

// The fillers under test, each with what the reference makes of a pixel.
enum class Kind { kFlat, kDarken, kNoise, kShadedNoise, kTextured, kShadow, kShadedTextured };
struct FillerCase {
  const char* name;
  Kind kind;
  int dither;
  bool block;  // the shade palettes side by side
};

const FillerCase kFillers[] = {
    {"flat", Kind::kFlat, 0, false},
    {"darken", Kind::kDarken, 0, false},
    {"noise", Kind::kNoise, 0, false},
    {"shaded noise", Kind::kShadedNoise, 0, false},
    {"shaded noise, dithered", Kind::kShadedNoise, 1, true},
    {"textured", Kind::kTextured, 0, false},
    {"shadow mask", Kind::kShadow, 0, false},
    {"shaded textured", Kind::kShadedTextured, 0, true},
    {"shaded textured, dithered", Kind::kShadedTextured, 1, false},
    {"shaded textured, dithered, one block", Kind::kShadedTextured, 1, true},
};

constexpr uint16_t kFlatColour = 0x5a5a;

struct Inputs {
  std::vector<uint8_t> texture;
  Palettes pal;
  ShadeBlock block;
  explicit Inputs(int size)
      : texture(Texture(size, [](int i) {
          const int k = (i * 7 + i / 13) % 11;
          return k == 0 ? 0xfe : k == 1 ? 0xfd : 1 + (i * 31 + i / 64) % 240;
        })) {
    for (int l = 0; l < 17; ++l) std::copy(pal.table[l], pal.table[l] + 256, block.px + 256 * l);
  }
  int Size() const { return texture[4]; }
  uint8_t Texel(size_t i) const { return texture.at(16 + i); }
};

uint16_t Darken34(uint16_t p) { return static_cast<uint16_t>(p - ((p & 0xe79c) >> 2)); }
uint16_t Darken78(uint16_t p) { return static_cast<uint16_t>(p - ((p & 0xc718) >> 3)); }

RefSetup SetupOf(Kind kind, int dither, int size) {
  RefSetup s;
  const int64_t coordLimit = int64_t{size} * 65536 - 1, shadeLimit = 0xfffff;
  switch (kind) {
    case Kind::kFlat:
    case Kind::kDarken:
    case Kind::kNoise:
      s.family = Family::kFloat;
      break;
    case Kind::kShadedNoise:
      s.family = Family::kInteger, s.ni = 1, s.lim[0] = shadeLimit, s.ditherIndex = dither ? 0 : -1;
      break;
    case Kind::kTextured:
    case Kind::kShadow:
      s.family = Family::kInteger, s.ni = 2, s.lim[0] = s.lim[1] = coordLimit;
      break;
    case Kind::kShadedTextured:
      s.family = Family::kInteger, s.ni = 3, s.lim[0] = s.lim[1] = coordLimit, s.lim[2] = shadeLimit;
      s.ditherIndex = dither ? 2 : -1;
      break;
  }
  return s;
}

// The reference's picture: the window's pixels (background given) after
// the triangle, the random index taken on from 'index'; 'outside' counts
// the pixels whose level or texel lay outside its table.
std::vector<uint16_t> ReferencePicture(const FillerCase& f, const Inputs& in, const int16_t* v, const int32_t* coords,
                                       const int32_t* shades, int32_t winW, int32_t winH, const int32_t* clip,
                                       uint16_t background, uint8_t* index, int* outside) {
  std::vector<uint16_t> px(size_t(winW) * winH, background);
  const int size = in.Size();
  const RefSetup s = SetupOf(f.kind, f.dither, size);
  const auto spans = ReferenceSpans(v, coords, shades, s, clip[0], clip[1], clip[2] - clip[0], clip[3] - clip[1]);
  const uint32_t texels = uint32_t(size) * uint32_t(size);
  const uint32_t runMask = std::bit_floor(texels) - 1, shortMask = std::min<uint32_t>(255, runMask);
  for (const RefSpan& sp : spans) {
    uint32_t k = 0;
    if (f.kind == Kind::kNoise) k = (gRandTable[(*index)++] * 8u) & runMask;
    if (f.kind == Kind::kShadedNoise) k = (gRandTable[(*index)++] * 8u) & shortMask;
    for (int32_t i = 0; i < sp.count; ++i) {
      uint16_t& p = px[size_t(sp.y + clip[1]) * winW + size_t(sp.x + clip[0] + i)];
      int64_t val[3];
      for (int j = 0; j < 3; ++j) val[j] = sp.v[j] + i * sp.d[j];
      // A level outside the palette table or a texel outside the texture
      // would be the reference's own fault: it is counted, and read inside.
      const auto level = [&](int64_t shade) {
        const int64_t l = (shade + (f.dither ? gRandTable[(*index)++] * 128 : 0)) >> 16;
        if (l < 0 || l > 16) ++*outside;
        return l < 0 ? 0 : l > 16 ? 16 : l;
      };
      const auto mapped = [&] {
        int64_t u = val[0] >> 16, w = val[1] >> 16;
        if (u < 0 || u >= size || w < 0 || w >= size) ++*outside, u = 0, w = 0;
        return in.texture[16 + size_t(w * size + u)];
      };
      switch (f.kind) {
        case Kind::kFlat:
          p = kFlatColour;
          break;
        case Kind::kDarken:
          p = Darken34(p);
          break;
        case Kind::kNoise:
          p = in.pal.identity[in.Texel((k + uint32_t(i)) & runMask)];
          break;
        case Kind::kShadedNoise: {
          const uint8_t t = in.Texel((k + uint32_t(i)) & shortMask);
          p = in.pal.table[level(val[0])][t];
          break;
        }
        case Kind::kTextured:
          p = in.pal.identity[mapped()];
          break;
        case Kind::kShadow: {
          const uint8_t t = mapped();
          if (t == 0xfe) p = Darken34(p);
          else if (t == 0xfd) p = Darken78(p);
          break;
        }
        case Kind::kShadedTextured: {
          const uint8_t t = mapped();
          p = in.pal.table[level(val[2])][t];
          break;
        }
      }
    }
  }
  return px;
}

class TriangleReference : public rendertest::RenderTest {
 protected:
  void Fill(const FillerCase& f, const Inputs& in, Window* w, const int16_t* v, const int32_t* coords,
            const int32_t* shades) {
    const uint8_t* t = in.texture.data();
    switch (f.kind) {
      case Kind::kFlat:
        FillFlatTriangle(w, v, kFlatColour);
        break;
      case Kind::kDarken:
        DarkenTriangle(w, v);
        break;
      case Kind::kNoise:
        FillNoiseTriangle(w, v, t, in.pal.identity.data());
        break;
      case Kind::kShadedNoise:
        if (f.block) FillShadedNoiseTriangle(w, v, shades, t, in.block, f.dither);
        else FillShadedNoiseTriangle(w, v, shades, t, in.pal.table, f.dither);
        break;
      case Kind::kTextured:
        FillTexturedTriangle(w, v, t, coords, in.pal.identity.data(), 0);
        break;
      case Kind::kShadow:
        FillTexturedTriangle(w, v, t, coords, nullptr, 1);
        break;
      case Kind::kShadedTextured:
        if (f.block) FillShadedTexturedTriangle(w, v, shades, t, coords, in.block, f.dither);
        else FillShadedTexturedTriangle(w, v, shades, t, coords, in.pal.table, f.dither);
        break;
    }
  }
  std::vector<uint16_t> Pixels(const Window* w) {
    std::vector<uint16_t> px(size_t(w->width) * w->height);
    for (int y = 0; y < w->height; ++y)
      std::memcpy(&px[size_t(y) * w->width], w->base + w->rowtable[y], size_t(w->width) * 2);
    return px;
  }
  // Draws the triangle with the filler and with the reference; returns ""
  // when they agree, else the first pixels that differ.
  std::string Compare(const FillerCase& f, const Inputs& in, const int16_t* v, const int32_t* coords,
                      const int32_t* shades, const int32_t* clip, int32_t kW = 80, int32_t kH = 60) {
    constexpr uint16_t kBackground = 0xffff;  // no palette here gives it
    Window* w = Target(kW, kH, kBackground);
    setwindowclip(w, clip[0], clip[1], clip[2], clip[3]);
    gRandIndex = 77;
    Fill(f, in, w, v, coords, shades);
    const uint8_t after = gRandIndex;
    uint8_t index = 77;
    int outside = 0;
    const auto expected = ReferencePicture(f, in, v, coords, shades, kW, kH, clip, kBackground, &index, &outside);
    EXPECT_EQ(outside, 0) << "levels or texels outside their tables";
    const auto got = Pixels(w);
    std::string wrong;
    if (got == expected) return after == index ? wrong : " random index " + std::to_string(after) + " not " + std::to_string(index);
    int shown = 0;
    for (int y = 0; y < kH && shown < 6; ++y)
      for (int x = 0; x < kW && shown < 6; ++x)
        if (got[size_t(y) * kW + x] != expected[size_t(y) * kW + x]) {
          char b[96];
          std::snprintf(b, sizeof b, " (%d,%d) %04x not %04x", x, y, got[size_t(y) * kW + x],
                        expected[size_t(y) * kW + x]);
          wrong += b;
          ++shown;
        }
    if (wrong.empty() && after != index) wrong = " random index " + std::to_string(after) + " not " + std::to_string(index);
    return wrong;
  }
};

std::string Describe(const int16_t* v, const int32_t* coords, const int32_t* shades, const int32_t* clip) {
  std::string s = "corners";
  for (int i = 0; i < 3; ++i) s += " (" + std::to_string(v[2 * i]) + "," + std::to_string(v[2 * i + 1]) + ")";
  s += " coords";
  for (int i = 0; i < 6; ++i) s += " " + std::to_string(coords[i]);
  s += " shades";
  for (int i = 0; i < 3; ++i) s += " " + std::to_string(shades[i]);
  s += " clip";
  for (int i = 0; i < 4; ++i) s += " " + std::to_string(clip[i]);
  return s;
}

// Triangles of many shapes, each drawn by every filler and compared with
// the reference pixel for pixel: small and large, slivers, corners on one
// row or one column, zero area, corners off the window and far off it,
// inside a clip rectangle at the window's origin and one moved into it.
TEST_F(TriangleReference, EveryFillerDrawsTheReferencesPixels) {
  // Texture coordinates and shades inside their ranges, or beyond them
  // (held at the span's ends), or as far as 32 bits go.
  enum Values { kInside, kBeyond, kExtreme };
  struct Shape {
    const char* name;
    int32_t lo, hi;  // corner range
    int count;
    bool sliver, shared;  // two corners close; two on one row or column
    Values values;
    bool wide = false;    // in a window of long rows (640 x 24)
  } const shapes[] = {
      {"small, in and around the window", -6, 86, 400, false, false, kInside},
      {"slivers", -10, 90, 250, true, false, kInside},
      {"corners on one row or column", -10, 90, 250, false, true, kInside},
      {"reaching off the window", -400, 480, 250, false, false, kInside},
      {"far off the window", -32768, 32767, 250, false, false, kInside},
      {"far slivers", -32768, 32767, 150, true, false, kInside},
      {"values beyond their ranges", -20, 100, 200, false, false, kBeyond},
      {"values beyond their ranges, far off", -32768, 32767, 120, false, false, kBeyond},
      {"values as far as 32 bits go", -20, 100, 120, false, false, kExtreme},
      // Rows longer than the noise table and a small texture's texels.
      {"long rows", -300, 940, 150, false, false, kInside, true},
      {"long rows, values beyond their ranges", -300, 940, 60, false, false, kBeyond, true},
  };
  const int32_t clips[2][4] = {{0, 0, 80, 60}, {7, 5, 71, 50}};
  const int32_t wideClips[2][4] = {{0, 0, 640, 24}, {3, 2, 631, 22}};
  const Inputs inputs[2] = {Inputs(64), Inputs(16)};
  std::mt19937 rng(108);
  int failures = 0;
  for (const Shape& sh : shapes) {
    std::uniform_int_distribution<int32_t> at(sh.lo, sh.hi), near(-3, 3), coord(0, 63 << 16), shade(0, 15 << 16);
    std::uniform_int_distribution<int32_t> beyond(-(8 << 16), 72 << 16), beyondShade(-(3 << 16), 19 << 16);
    std::uniform_int_distribution<int32_t> extreme(INT32_MIN, INT32_MAX);
    for (int n = 0; n < sh.count && failures < 8; ++n) {
      int16_t v[6];
      for (int16_t& x : v) x = static_cast<int16_t>(at(rng));
      if (sh.sliver) {
        v[2] = static_cast<int16_t>(std::clamp(v[0] + near(rng), -32768, 32767));
        v[3] = static_cast<int16_t>(std::clamp(v[1] + near(rng), -32768, 32767));
      }
      if (sh.shared) v[n % 2 ? 2 : 3] = v[n % 2 ? 0 : 1];
      if (n % 29 == 0) v[4] = v[0], v[5] = v[1];  // zero area
      const Inputs& in = inputs[n % 2];
      const int32_t m = (in.Size() - 1) << 16;
      int32_t coords[6], shades[3];
      for (int32_t& c : coords) {
        c = static_cast<int32_t>(int64_t{coord(rng)} * m / (63 << 16));
        if (sh.values == kBeyond) c = beyond(rng);
        if (sh.values == kExtreme) c = extreme(rng);
      }
      for (int32_t& s : shades) s = sh.values == kInside ? shade(rng) : sh.values == kBeyond ? beyondShade(rng) : extreme(rng);
      const int32_t* clip = sh.wide ? wideClips[n % 3 == 0] : clips[n % 3 == 0];
      if (sh.wide) v[1] = static_cast<int16_t>(v[1] % 40), v[3] = static_cast<int16_t>(v[3] % 40), v[5] = static_cast<int16_t>(v[5] % 40);
      for (const FillerCase& f : kFillers) {
        const std::string wrong = sh.wide ? Compare(f, in, v, coords, shades, clip, 640, 24)
                                          : Compare(f, in, v, coords, shades, clip);
        if (!wrong.empty()) {
          ADD_FAILURE() << sh.name << ", " << f.name << ": " << Describe(v, coords, shades, clip) << ":" << wrong;
          ++failures;
        }
      }
    }
  }
}

// A grid of quads as the terrain's cells reach the rasterizer, each drawn
// as (P0, P1, P2) and (P1, P2, P3), corners shared with the neighbours and
// the grid reaching past the window on every side: with every filler no
// pixel of the window is left undrawn. Flat noise beside shaded and mapped
// cells (the two ways of stepping meet on shared edges, up to a pixel
// apart) leaves none either but in column 0, where a span ending there
// draws nothing while its neighbour, stepped the other way, starts at
// column 1.
TEST_F(TriangleReference, AGridOfQuadsLeavesNoPixelUndrawn) {
  const Inputs in(64);
  std::mt19937 rng(1081);
  struct Grid {
    const char* name;
    int32_t cellLo, cellHi, jitter;
    int32_t reach;  // how far past the window the grid's corners go
  } const grids[] = {
      {"small cells", 3, 9, 2, 10},
      {"cells of a near view", 20, 70, 15, 80},
      {"cells reaching far off the window", 400, 9000, 300, 12000},
  };
  constexpr int32_t kW = 80, kH = 60;
  constexpr uint16_t kBackground = 0xffff;
  int failures = 0;
  for (const Grid& g : grids) {
    for (int n = 0; n < 40 && failures < 6; ++n) {
      std::uniform_int_distribution<int32_t> cell(g.cellLo, g.cellHi), jitter(-g.jitter, g.jitter);
      std::uniform_int_distribution<int32_t> coord(0, 63 << 16), shade(0, 15 << 16);
      // Columns and rows of corners from beyond the top left to beyond the
      // bottom right, each corner moved a little.
      std::vector<int32_t> xs{-g.reach}, ys{-g.reach};
      while (xs.back() < kW + g.reach) xs.push_back(xs.back() + cell(rng));
      while (ys.back() < kH + g.reach) ys.push_back(ys.back() + cell(rng));
      const size_t cols = xs.size(), rows = ys.size();
      std::vector<int16_t> cx(cols * rows), cy(cols * rows);
      std::vector<int32_t> cs(cols * rows);
      for (size_t j = 0; j < rows; ++j)
        for (size_t i = 0; i < cols; ++i) {
          const bool edge = i == 0 || j == 0 || i + 1 == cols || j + 1 == rows;
          cx[j * cols + i] = static_cast<int16_t>(std::clamp(xs[i] + (edge ? 0 : jitter(rng)), -32768, 32767));
          cy[j * cols + i] = static_cast<int16_t>(std::clamp(ys[j] + (edge ? 0 : jitter(rng)), -32768, 32767));
          cs[j * cols + i] = shade(rng);
        }
      const int32_t coords[8] = {0, 0, 63 << 16, 0, 0, 63 << 16, 63 << 16, 63 << 16};
      // Every filler over the whole grid, and a checkerboard of flat noise
      // and each other filler.
      for (const FillerCase& f : kFillers) {
        if (f.kind == Kind::kDarken || f.kind == Kind::kShadow) continue;  // they draw nothing on their own
        for (int mixed = 0; mixed < 2; ++mixed) {
          Window* w = Target(kW, kH, kBackground);
          for (size_t j = 0; j + 1 < rows; ++j)
            for (size_t i = 0; i + 1 < cols; ++i) {
              const size_t k[4] = {j * cols + i, j * cols + i + 1, (j + 1) * cols + i, (j + 1) * cols + i + 1};
              int16_t v[8];
              int32_t shades[4];
              for (int q = 0; q < 4; ++q) v[2 * q] = cx[k[q]], v[2 * q + 1] = cy[k[q]], shades[q] = cs[k[q]];
              const FillerCase noise{"noise", Kind::kNoise, 0, false};
              const FillerCase& use = mixed && (i + j) % 2 ? noise : f;
              Fill(use, in, w, v, coords, shades);
              Fill(use, in, w, v + 2, coords + 2, shades + 1);
            }
          std::string holes;
          int count = 0;
          for (int y = 0; y < kH; ++y)
            for (int x = mixed ? 1 : 0; x < kW; ++x)
              if (Px(w, x, y) == kBackground && count++ < 6) holes += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
          if (count) {
            ADD_FAILURE() << g.name << ", " << f.name << (mixed ? " beside flat noise" : "") << ": " << count
                          << " pixels undrawn:" << holes;
            ++failures;
          }
        }
      }
    }
  }
}

// Two triangles that share an edge which is not level both draw the
// edge's own pixel on each of its rows (both ends of a span are drawn) and
// no other pixel twice: nothing is drawn twice beyond the edge.
TEST_F(TriangleReference, TrianglesSharingAnEdgeOverlapOnlyOnItsPixels) {
  const Inputs in(64);
  std::mt19937 rng(1082);
  constexpr int32_t kW = 80, kH = 60;
  int failures = 0;
  for (const int32_t range : {40, 400, 32000}) {
    std::uniform_int_distribution<int32_t> at(-range, range + 80);
    for (int n = 0; n < 300 && failures < 6; ++n) {
      // The shared edge P-Q and a corner on each side of it.
      int16_t p[2], q[2], l[2], r[2];
      for (int16_t* c : {p, q, l, r}) c[0] = int16_t(at(rng)), c[1] = int16_t(at(rng));
      if (p[1] == q[1]) continue;
      const auto side = [&](const int16_t* c) {
        return (int64_t{q[0]} - p[0]) * (int64_t{c[1]} - p[1]) - (int64_t{q[1]} - p[1]) * (int64_t{c[0]} - p[0]);
      };
      if (side(l) == 0 || side(r) == 0 || (side(l) > 0) == (side(r) > 0)) continue;
      const int16_t first[6] = {p[0], p[1], q[0], q[1], l[0], l[1]};
      const int16_t second[6] = {q[0], q[1], p[0], p[1], r[0], r[1]};
      for (const FillerCase& f : kFillers) {
        if (f.kind != Kind::kFlat && f.kind != Kind::kTextured) continue;  // one of each family
        const int32_t coords[6] = {0, 0, 63 << 16, 0, 0, 63 << 16};
        const int32_t shades[3] = {0, 0, 0};
        Window* a = Target(kW, kH, 0xffff);
        Window* b = Target(kW, kH, 0xffff);
        Fill(f, in, a, first, coords, shades);
        Fill(f, in, b, second, coords, shades);
        const int16_t* top = p[1] < q[1] ? p : q;
        const int16_t* low = p[1] < q[1] ? q : p;
        std::string twice;
        for (int y = 0; y < kH; ++y) {
          int both = 0;
          for (int x = 0; x < kW; ++x) both += Px(a, x, y) != 0xffff && Px(b, x, y) != 0xffff;
          if (both > 1) twice += " row " + std::to_string(y) + ": " + std::to_string(both);
        }
        if (!twice.empty()) {
          ADD_FAILURE() << f.name << ": edge (" << top[0] << "," << top[1] << ")-(" << low[0] << "," << low[1]
                        << "), corners (" << l[0] << "," << l[1] << ") (" << r[0] << "," << r[1] << "):" << twice;
          ++failures;
        }
      }
    }
  }
}

}  // namespace
