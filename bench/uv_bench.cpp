// Decoding a full-screen 800x600 still picture: as the menu loader does,
// into a fresh block (a made-up busy picture, and the main menu's own from
// the built installation); into a block held from one picture to the next,
// which is the decoder's own time; and the fresh block alone, the system's
// part.
// "vs_memcpy" is the decoder's speed over the 1.9 MB it writes as a fraction
// of memcpy's over as many bytes, on processor time in the same run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/ui/advmenu.h"
#include "bench/reference.h"
#include "app/util/memory.h"
#include "tests/support/paths.h"
#include "tools/mkdata/writers/uvwriter.h"

namespace {

std::vector<uint8_t> picture() {
  const int w = 800, h = 600;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  uint32_t s = 99;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int r = 40 + 150 * y / h, g = 60 + 150 * x / w, b = 180;
      // busy patches so that many blocks are DCT-coded
      if (((x / 64) + (y / 64)) % 3 == 0) {
        s = s * 1103515245 + 12345;
        r = (r + static_cast<int>((s >> 16) & 63)) & 0xFF;
      }
      px[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(r << 16 | g << 8 | b);
    }
  return mkdata::encodeuv(w, h, px);
}

void BM_DecodeFullScreenPicture(benchmark::State& state) {
  std::vector<uint8_t> file = picture();
  for (auto _ : state) {
    uint8_t* shape = unpackuv(file.data(), static_cast<uint32_t>(file.size()));
    benchmark::DoNotOptimize(shape);
    FreePtr(shape);
  }
  state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DecodeFullScreenPicture)->Unit(benchmark::kMillisecond);

// The main menu's background as the data set has it.
void BM_DecodeMenuPicture(benchmark::State& state) {
  std::ifstream in(std::string(fmtest::DataDir()) + "/DATA/MENUS/bgmain.uv", std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (uvpicturebytes(file.data(), static_cast<uint32_t>(file.size())) == 0) {
    state.SkipWithError("the data set is built by the data target");
    return;
  }
  for (auto _ : state) {
    uint8_t* shape = unpackuv(file.data(), static_cast<uint32_t>(file.size()));
    benchmark::DoNotOptimize(shape);
    FreePtr(shape);
  }
  state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DecodeMenuPicture)->Unit(benchmark::kMillisecond);

void BM_DecodeFullScreenPictureReused(benchmark::State& state) {
  std::vector<uint8_t> file = picture();
  const uint32_t size = static_cast<uint32_t>(file.size());
  const uint64_t bytes = uvpicturebytes(file.data(), size);
  std::vector<uint8_t> shape(bytes, 0);
  benchref::CpuClock clock;
  for (auto _ : state) {
    benchmark::DoNotOptimize(unpackuvinto(file.data(), size, shape.data(), bytes));
    benchmark::ClobberMemory();
  }
  clock.vsmemcpy(state, static_cast<double>(bytes));
}
BENCHMARK(BM_DecodeFullScreenPictureReused)->Unit(benchmark::kMillisecond);

// The fresh 1.9 MB block the picture is decoded into, touched once a page:
// the part of the above that is the system's and not the decoder's.
void BM_PictureBlockOnly(benchmark::State& state) {
  const uint32_t bytes = 16 + 800 * 600 * 4;
  for (auto _ : state) {
    uint8_t* p = static_cast<uint8_t*>(AllocPtr(bytes, 0));
    for (uint32_t i = 0; i < bytes; i += 4096) p[i] = 1;
    benchmark::DoNotOptimize(p);
    FreePtr(p);
  }
}
BENCHMARK(BM_PictureBlockOnly)->Unit(benchmark::kMillisecond);

}  // namespace
