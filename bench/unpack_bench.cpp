// Unpacking a 1 MB member of typical image data (a 512 x 1024 RGB565
// picture: sky gradient, grass texture, interface panels with lettering),
// packed with each pack code, against a plain copy of the same bytes; and
// the builder's packing of it into copy commands, the data set's form.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "bench/reference.h"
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
// The picture packed with each code: the data set's copy commands, and the
// other decoders' blocks from the builder's packers for them.
std::vector<uint8_t> packwith(int code) {
  const std::vector<uint8_t>& img = image();
  switch (code) {
    case 0x10: return mkdata::pack(img);
    case 0x46: return mkdata::packpairs(img.data(), img.size());
    case 0x4A: return mkdata::packruns(img.data(), img.size());
    default: return mkdata::packhuffman(img.data(), img.size(), static_cast<uint8_t>(code));
  }
}

const std::vector<uint8_t>& packed(int code) {
  static std::map<int, std::vector<uint8_t>> blocks;
  auto it = blocks.find(code);
  if (it == blocks.end()) it = blocks.emplace(code, packwith(code)).first;
  return it->second;
}

// "vs_memcpy" is the unpacking speed as a fraction of memcpy's over the
// unpacked bytes, on processor time in the same run.
void BM_Unpack1MB(benchmark::State& state, int code) {
  const std::vector<uint8_t>& src = packed(code);
  std::vector<uint8_t> dst(image().size());
  benchref::CpuClock clock;
  for (auto _ : state) {
    int32_t r = unpackq(src.data(), src.size(), dst.data(), dst.size());
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  clock.vsmemcpy(state, static_cast<double>(dst.size()));
  if (dst != image()) state.SkipWithError("unpacked bytes differ");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
  state.counters["packed_ratio"] = double(src.size()) / double(dst.size());
}
BENCHMARK_CAPTURE(BM_Unpack1MB, copy_0x10, 0x10);
BENCHMARK_CAPTURE(BM_Unpack1MB, huffman_0x30, 0x30);
BENCHMARK_CAPTURE(BM_Unpack1MB, huffman_0x32, 0x32);
BENCHMARK_CAPTURE(BM_Unpack1MB, huffman_0x34, 0x34);
BENCHMARK_CAPTURE(BM_Unpack1MB, pairs_0x46, 0x46);
BENCHMARK_CAPTURE(BM_Unpack1MB, runs_0x4A, 0x4A);

// "vs_memcpy" as above, for the builder's packer (its match finder) on the
// same picture.
void BM_Pack1MB(benchmark::State& state) {
  const std::vector<uint8_t>& img = image();
  benchref::CpuClock clock;
  for (auto _ : state) benchmark::DoNotOptimize(mkdata::pack(img).data());
  clock.vsmemcpy(state, static_cast<double>(img.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(img.size()));
}
BENCHMARK(BM_Pack1MB)->Unit(benchmark::kMillisecond);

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
