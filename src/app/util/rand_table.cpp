#include "app/util/rand_table.h"

#include <array>

namespace {

// A fixed shuffle (Fisher-Yates over a small linear congruential sequence),
// so that the noise is the same on every run and every machine.
constexpr std::array<uint8_t, 256> Shuffled() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  uint32_t seed = 0x2545F491u;
  for (int i = 255; i > 0; --i) {
    seed = seed * 1664525u + 1013904223u;
    const int j = static_cast<int>((seed >> 8) % static_cast<uint32_t>(i + 1));
    const uint8_t v = t[i];
    t[i] = t[j];
    t[j] = v;
  }
  return t;
}

constexpr std::array<uint8_t, 256> kTable = Shuffled();

std::array<uint8_t, 256> Copy() { return kTable; }

}  // namespace

uint8_t gRandTable[256] = {};
uint8_t gRandIndex = 0;

namespace {
struct Fill {
  Fill() {
    const auto t = Copy();
    for (int i = 0; i < 256; ++i) gRandTable[i] = t[i];
  }
} fill;
}  // namespace
