// Polygon fill and text drawing into an 800 x 600 window: flat fill and
// textured fill as pixels per second (read "items_per_second" as pixels, in
// millions for megapixels), text as glyphs per second and as pixels of the
// glyphs' boxes per second ("px_per_second"). "vs_memcpy" is each speed
// over the bytes of those pixels as a fraction of memcpy's, on processor
// time in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/reference.h"
#include "lib/font/font.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/fillpoly.h"
#include "lib/gfx/poly.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/memman.h"
#include "lib/sys/shape_types.h"
#include "tools/mkdata/writers/fontwriter.h"

namespace {

constexpr int W = 800, H = 600;

struct Scene {
  Window* w16 = nullptr;
  Window* w8 = nullptr;
  std::vector<uint8_t> tex16, tex8, font4;
  Scene() {
    initmemmansize(512, 0x2000000);
    initrow();
    w16 = createwindow(W, H, 16, 0);
    w8 = createwindow(W, H, 8, 0);
    // 128 x 128 textures, one of each window depth.
    tex16.assign(16 + 128 * 128 * 2, 0);
    tex8.assign(16 + 128 * 128, 0);
    tex16[0] = SHAPE_16BIT;
    tex8[0] = SHAPE_8BIT;
    for (auto* t : {&tex16, &tex8}) {
      (*t)[4] = 128;
      (*t)[6] = 128;
    }
    for (int i = 0; i < 128 * 128; ++i) {
      const uint16_t v = static_cast<uint16_t>(i * 2654435761u >> 16) | 1;
      std::memcpy(&tex16[16 + 2 * i], &v, 2);
      tex8[16 + i] = static_cast<uint8_t>(v % 250);
    }
    mkdata::FontImage f;
    std::string error;
    const std::string ttf = mkdata::dejavupath("DejaVuSans");
    if (!ttf.empty() && mkdata::rasterizefont(ttf, 14, 4, 32, 126, &f, &error)) font4 = mkdata::fontbytes(f);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// A convex octagon that covers most of the window.
const PolyPoint kOctagon[8] = {{200, 20}, {600, 20}, {780, 200}, {780, 400},
                               {600, 580}, {200, 580}, {20, 400}, {20, 200}};
int64_t octagonpixels() { return int64_t{760} * 560 - 4 * (180 * 180 / 2); }

void BM_FlatFill16(benchmark::State& state) {
  Scene& s = scene();
  setwindow(s.w16);
  FillPoint p[8];
  for (int i = 0; i < 8; ++i) p[i] = {kOctagon[i].x, kOctagon[i].y};
  benchref::CpuClock clock;
  for (auto _ : state) {
    fillpolyalt(0x1234, 8, p);
    benchmark::ClobberMemory();
  }
  clock.vsmemcpy(state, 2.0 * static_cast<double>(octagonpixels()), size_t{W} * H * 2);
  state.SetItemsProcessed(state.iterations() * octagonpixels());
  releasewindow();
}
BENCHMARK(BM_FlatFill16);

void textured(benchmark::State& state, Window* w, const uint8_t* tex, int mode) {
  setwindow(w);
  // The texture repeated four times across each way: coordinates stay on it
  // by mapping its whole width onto a quarter of the polygon.
  PolyPoint uv[8];
  for (int i = 0; i < 8; ++i) uv[i] = {(kOctagon[i].x - 20) * (127 << 16) / 760, (kOctagon[i].y - 20) * (127 << 16) / 560};
  benchref::CpuClock clock;
  for (auto _ : state) {
    benchmark::DoNotOptimize(drawpoly(tex, 8, uv, kOctagon, 0, mode));
    benchmark::ClobberMemory();
  }
  clock.vsmemcpy(state, (w->bpp == 8 ? 1.0 : 2.0) * static_cast<double>(octagonpixels()), size_t{W} * H * 2);
  state.SetItemsProcessed(state.iterations() * octagonpixels());
  releasewindow();
}

void BM_TexturedFill16(benchmark::State& state) { textured(state, scene().w16, scene().tex16.data(), 0); }
BENCHMARK(BM_TexturedFill16);
void BM_TexturedFill16Transparent(benchmark::State& state) { textured(state, scene().w16, scene().tex16.data(), 1); }
BENCHMARK(BM_TexturedFill16Transparent);
void BM_TexturedFill8(benchmark::State& state) { textured(state, scene().w8, scene().tex8.data(), 0); }
BENCHMARK(BM_TexturedFill8);

// The pixels of the glyph boxes of a string in a font whose records run
// from code 32 without gaps, as both fonts here do.
int64_t boxpixels(const uint8_t* font, const char* text) {
  const uint8_t* records = font + getleint(font + 0x14, 4);
  int64_t n = 0;
  for (const char* c = text; *c; ++c) {
    const uint8_t* r = records + (static_cast<uint8_t>(*c) - 32) * FONT_RECORD_BYTES;
    if (*c != ' ') n += int64_t{r[2]} * r[3];
  }
  return n;
}

void text(benchmark::State& state, const uint8_t* font) {
  Scene& s = scene();
  setwindow(s.w16);
  setfont(font);
  textcolour(0xFFFF, 0);
  static const char line[] = "The quick brown fox jumps over the lazy dog 0123456789";
  const int glyphs = static_cast<int>(sizeof line) - 1 - 9;  // spaces draw nothing
  const int64_t pixels = 40 * boxpixels(font, line);
  benchref::CpuClock clock;
  for (auto _ : state) {
    for (int row = 0; row < 40; ++row) fortextxy(line, 10, 10 + row * 14);
    benchmark::ClobberMemory();
  }
  clock.vsmemcpy(state, 2.0 * static_cast<double>(pixels), size_t{W} * H * 2);
  state.SetItemsProcessed(state.iterations() * 40 * glyphs);
  state.counters["px_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * pixels), benchmark::Counter::kIsRate);
  releasewindow();
}

void BM_TextBuiltIn1Bit(benchmark::State& state) {
  initfonts();
  text(state, defaultfont);
}
BENCHMARK(BM_TextBuiltIn1Bit);

void BM_TextDejaVu4BitBlended(benchmark::State& state) {
  initfonts();
  if (scene().font4.empty()) {
    state.SkipWithError("no DejaVu font");
    return;
  }
  text(state, scene().font4.data());
}
BENCHMARK(BM_TextDejaVu4BitBlended);

}  // namespace
