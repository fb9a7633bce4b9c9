// The rasterizer's inner loops over triangles like a view's, anywhere in an
// 800 x 600 16-bit window: "cells:0" takes triangles 4 to 200 pixels
// across, most of them small; "cells:1" triangles the size of a view's
// terrain cells, 2 to 24 pixels across and a few rows high, where the
// set-up of each triangle and row counts as much as the pixels. Each filler reports "Mpx_per_s" (millions of pixels written per
// processor second), "ns_per_triangle" and "vs_memcpy" (the pixels' bytes
// against memcpy's speed in the same run); the pattern makers report records
// per second; BM_FrameMemcpy copies one 800 x 600 x 16 frame as the
// reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/util/rand_table.h"
#include "bench/reference.h"
#include "course/render/mask_patterns.h"
#include "course/render/triangle_fill.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"

namespace {

constexpr int W = 800, H = 600;
constexpr int kTriangles = 2000;

// One set of triangles and what a pass over them writes.
struct TriangleSet {
  std::vector<int16_t> vertices;  // 6 per triangle
  std::vector<int32_t> shades;    // 3 per triangle
  std::vector<int32_t> coords;    // 6 per triangle
  int64_t pixels = 0;             // written by one pass over the triangles
};

struct Scene {
  Window* w = nullptr;
  std::vector<uint8_t> texture = std::vector<uint8_t>(16 + 64 * 64);
  std::vector<uint16_t> palettes = std::vector<uint16_t>(16 * 256);
  const uint16_t* table[17];
  ShadeBlock block;
  TriangleSet sets[2];  // wide, cells
  std::vector<uint8_t> masks[4];
  Scene() {
    initmemmansize(512, 0x2000000);
    initrow();
    w = createwindow(W, H, 16, 0);
    texture[0] = 0x7B;
    texture[4] = texture[6] = 64;
    for (int i = 0; i < 4096; ++i) texture[16 + i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    for (int l = 0; l < 16; ++l) {
      for (int i = 0; i < 256; ++i) palettes[l * 256 + i] = static_cast<uint16_t>(l * 2000 + i * 3);
      table[l] = &palettes[l * 256];
    }
    table[16] = table[15];
    for (int l = 0; l < 17; ++l) std::memcpy(block.px + 256 * l, table[l], 512);
    // Fixed pseudo-random triangles: a corner anywhere, two more within a
    // box of 4 to 200 pixels, sizes spread as a view's quads are (many
    // small, few large); or, for the cells, within 2 to 24 pixels across
    // and a quarter of that down.
    uint32_t seed = 12345;
    auto next = [&seed]() {
      seed = seed * 1103515245u + 12345u;
      return seed >> 8;
    };
    for (int set = 0; set < 2; ++set) {
      TriangleSet& t = sets[set];
      for (int i = 0; i < kTriangles; ++i) {
        const int size = set == 0 ? 4 + static_cast<int>((next() % 197) * (next() % 197) / 196)
                                  : 2 + static_cast<int>(next() % 23);
        const int high = set == 0 ? size : 1 + size / 4;
        const int x = static_cast<int>(next() % (W - size)), y = static_cast<int>(next() % (H - high));
        const int16_t v[6] = {static_cast<int16_t>(x), static_cast<int16_t>(y),
                              static_cast<int16_t>(x + size), static_cast<int16_t>(y + static_cast<int>(next() % high)),
                              static_cast<int16_t>(x + static_cast<int>(next() % size)), static_cast<int16_t>(y + high)};
        t.vertices.insert(t.vertices.end(), v, v + 6);
        for (int k = 0; k < 3; ++k) t.shades.push_back(static_cast<int32_t>(next() % (15 << 16)));
        const int32_t c[6] = {0, 0, 63 << 16, 0, 0, 63 << 16};
        t.coords.insert(t.coords.end(), c, c + 6);
      }
      // Pixels per pass: each triangle drawn alone, counted.
      setwindow(w);
      for (int i = 0; i < kTriangles; ++i) {
        fillrect(0, 0, W, H, 0);
        FillFlatTriangle(w, &t.vertices[6 * i], 1);
        const int16_t* v = &t.vertices[6 * i];
        for (int yy = v[1]; yy <= v[1] + 200 && yy < H; ++yy) {
          const uint16_t* row = reinterpret_cast<const uint16_t*>(w->base + w->rowtable[yy]);
          for (int xx = v[0]; xx <= v[0] + 200 && xx < W; ++xx) t.pixels += row[xx] != 0;
        }
      }
      releasewindow();
    }
    // Masks: empty, full, a diagonal edge, a ragged rim.
    masks[0] = {0x7f, 0x7f, 0x02};
    masks[1] = {0xff, 0xff, 0x82};
    for (int r = 0; r < 16; ++r) {
      if (r) masks[2].push_back(static_cast<uint8_t>(0x80 | r));
      masks[2].push_back(static_cast<uint8_t>(16 - r));
      const int a = 1 + (r * 5) % 7, b = 1 + (r * 3) % 5;
      masks[3].push_back(static_cast<uint8_t>(a));
      masks[3].push_back(static_cast<uint8_t>(0x80 | b));
      masks[3].push_back(static_cast<uint8_t>(16 - a - b));
    }
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// The first argument: 0 the wide triangles, 1 the cells.
template <class F>
void RunFiller(benchmark::State& state, F&& fill) {
  Scene& s = scene();
  const TriangleSet& t = s.sets[state.range(0) ? 1 : 0];
  setwindow(s.w);
  benchref::CpuClock clock;
  for (auto _ : state) {
    gRandIndex = 37;
    for (int i = 0; i < kTriangles; ++i) fill(s, t, i);
    benchmark::ClobberMemory();
  }
  const double each = clock.each(state);
  state.counters["Mpx_per_s"] = each > 0 ? static_cast<double>(t.pixels) / each / 1e6 : 0;
  state.counters["ns_per_triangle"] = each * 1e9 / kTriangles;
  clock.vsmemcpy(state, 2.0 * static_cast<double>(t.pixels), size_t{W} * H * 2);
  state.SetItemsProcessed(state.iterations() * t.pixels);
  releasewindow();
}

void BM_FillFlatTriangle(benchmark::State& state) {
  RunFiller(state, [](Scene& s, const TriangleSet& t, int i) { FillFlatTriangle(s.w, &t.vertices[6 * i], 0x1234); });
}
void BM_DarkenTriangle(benchmark::State& state) {
  RunFiller(state, [](Scene& s, const TriangleSet& t, int i) { DarkenTriangle(s.w, &t.vertices[6 * i]); });
}
void BM_FillNoiseTriangle(benchmark::State& state) {
  RunFiller(state, [](Scene& s, const TriangleSet& t, int i) {
    FillNoiseTriangle(s.w, &t.vertices[6 * i], s.texture.data(), s.table[3]);
  });
}
// The second argument: dither; the shade palettes as the view's quads give
// them (side by side, ShadeBlock).
void BM_FillShadedNoiseTriangle(benchmark::State& state) {
  const int dither = static_cast<int>(state.range(1));
  RunFiller(state, [dither](Scene& s, const TriangleSet& t, int i) {
    FillShadedNoiseTriangle(s.w, &t.vertices[6 * i], &t.shades[3 * i], s.texture.data(), s.block, dither);
  });
}
// The second argument: the mode.
void BM_FillTexturedTriangle(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(1));
  RunFiller(state, [mode](Scene& s, const TriangleSet& t, int i) {
    FillTexturedTriangle(s.w, &t.vertices[6 * i], s.texture.data(), &t.coords[6 * i], s.table[5], mode);
  });
}
void BM_FillShadedTexturedTriangle(benchmark::State& state) {
  const int dither = static_cast<int>(state.range(1));
  RunFiller(state, [dither](Scene& s, const TriangleSet& t, int i) {
    FillShadedTexturedTriangle(s.w, &t.vertices[6 * i], &t.shades[3 * i], s.texture.data(), &t.coords[6 * i],
                               s.block, dither);
  });
}

BENCHMARK(BM_FillFlatTriangle)->ArgName("cells")->Arg(0)->Arg(1);
BENCHMARK(BM_DarkenTriangle)->ArgName("cells")->Arg(0)->Arg(1);
BENCHMARK(BM_FillNoiseTriangle)->ArgName("cells")->Arg(0)->Arg(1);
BENCHMARK(BM_FillShadedNoiseTriangle)->ArgNames({"cells", "dither"})->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_FillTexturedTriangle)->ArgNames({"cells", "mode"})->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_FillShadedTexturedTriangle)->ArgNames({"cells", "dither"})->ArgsProduct({{0, 1}, {0, 1}});

// One pattern record: the maker of a kind over four masks in turn, with a
// second mask on every other record.
void BM_TerrainPatternMaker(benchmark::State& state) {
  Scene& s = scene();
  const int kind = static_cast<int>(state.range(0));
  ResetPatternImages();
  PatternInputs in[4]{};
  for (int m = 0; m < 4; ++m) {
    in[m].mask1 = s.masks[m].data();
    in[m].mask1Bytes = static_cast<uint32_t>(s.masks[m].size());
    if (m & 1) {
      in[m].mask2 = s.masks[3 - m].data();
      in[m].mask2Bytes = static_cast<uint32_t>(s.masks[3 - m].size());
    }
    for (int t = 0; t < 3; ++t) in[m].texels[t] = s.texture.data() + 16;
    in[m].detail[0] = in[m].detail[2] = true;
  }
  int m = 0;
  for (auto _ : state) {
    const int32_t* coords;
    benchmark::DoNotOptimize(TerrainPatternMakers[kind](in[m], &coords));
    m = (m + 1) & 3;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainPatternMaker)->DenseRange(0, 7);

void BM_DecalMaker(benchmark::State& state) {
  Scene& s = scene();
  const int kind = static_cast<int>(state.range(0));
  int m = 0;
  for (auto _ : state) {
    const int32_t* coords;
    benchmark::DoNotOptimize(
        DecalMakers[kind](s.masks[m].data(), static_cast<uint32_t>(s.masks[m].size()), m & 1, &coords));
    m = (m + 1) & 3;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecalMaker)->DenseRange(0, 2);

// The reference: one 800 x 600 x 16 frame copied.
void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<uint8_t> from(size_t{W} * H * 2, 0x5a), to(size_t{W} * H * 2);
  benchref::CpuClock clock;
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  const double each = clock.each(state);
  state.counters["Mpx_per_s"] = each > 0 ? static_cast<double>(W) * H / each / 1e6 : 0;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_FrameMemcpy);

}  // namespace
