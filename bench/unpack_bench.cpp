// Unpacking a 1 MB member of typical image data (a 512 x 1024 RGB565
// picture: sky gradient, grass texture, interface panels with lettering),
// packed by the data-set builder, against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "lib/sys/unpack.h"
#include "tools/mkdata/writers/packer.h"

namespace {

constexpr int W = 512, H = 1024;

std::vector<uint8_t> picture() {
  std::mt19937 rng(1998);
  std::vector<uint8_t> b(size_t(W) * H * 2);
  auto put = [&](int x, int y, uint16_t v) {
    b[2 * (size_t(y) * W + x)] = uint8_t(v);
    b[2 * (size_t(y) * W + x) + 1] = uint8_t(v >> 8);
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint16_t v;
      if (y < H / 3) {
        // Sky: a vertical gradient with a slight horizontal drift.
        int g = 40 + y * 20 / (H / 3);
        v = uint16_t((12 << 11) | ((g + x / 128) << 5) | 28);
      } else if (y < 2 * H / 3) {
        // Grass: mown stripes with grain.
        int stripe = ((x + y / 2) / 24) & 1;
        int g = 30 + stripe * 6 + int(rng() % 5);
        v = uint16_t((4 + int(rng() % 2)) << 11 | g << 5 | 4);
      } else {
        // Interface: flat panels, borders and letter-like marks.
        bool border = (x % 128) < 2 || (y % 64) < 2;
        bool mark = (x % 9) < 2 && (y % 16) > 4 && (y % 16) < 13 && ((x / 9 + y / 16) % 3 != 0);
        v = border ? 0xFFFF : mark ? 0x0000 : 0x2965;
      }
      put(x, y, v);
    }
  return b;
}

const std::vector<uint8_t>& image() {
  static const std::vector<uint8_t> img = picture();
  return img;
}
const std::vector<uint8_t>& packed() {
  static const std::vector<uint8_t> p = mkdata::pack(image());
  return p;
}

void BM_Unpack1MB(benchmark::State& state) {
  const std::vector<uint8_t>& src = packed();
  std::vector<uint8_t> dst(image().size());
  for (auto _ : state) {
    int32_t r = unpackq(src.data(), src.size(), dst.data(), dst.size());
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  if (dst != image()) state.SkipWithError("unpacked bytes differ");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
  state.counters["packed_ratio"] = double(src.size()) / double(dst.size());
}
BENCHMARK(BM_Unpack1MB);

void BM_Memcpy1MB(benchmark::State& state) {
  const std::vector<uint8_t>& src = image();
  std::vector<uint8_t> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}
BENCHMARK(BM_Memcpy1MB);

}  // namespace
