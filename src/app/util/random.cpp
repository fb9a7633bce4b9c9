/*
 * Draws 15-bit and 31-bit numbers from the shared noise table through two wrapping byte indexes,
 * one moving up and the other down.
 */
#include "app/util/random.h"

uint8_t gRandIndex2 = 0;

int Random15() {
  uint8_t i = gRandIndex, j = gRandIndex2;
  const uint32_t r = ((uint32_t{gRandTable[i]} << 8) | gRandTable[j]) & 0x7FFFu;
  ++i;
  --j;
  // Without this extra step both indexes would be back where they began after 256 draws.
  if (r & 0x800u) --j;
  gRandIndex = i;
  gRandIndex2 = j;
  return static_cast<int>(r);
}

int Random31() {
  uint8_t i = gRandIndex, j = gRandIndex2;
  const uint32_t r = ((uint32_t{gRandTable[static_cast<uint8_t>(i + 1)]} << 24) |
                      (uint32_t{gRandTable[static_cast<uint8_t>(j - 1)]} << 16) | (uint32_t{gRandTable[i]} << 8) |
                      gRandTable[j]) &
                     0x7FFFFFFFu;
  i = static_cast<uint8_t>(i + 2);
  j = static_cast<uint8_t>(j - 2);
  if (r & 0x80000u) --j;
  gRandIndex = i;
  gRandIndex2 = j;
  return static_cast<int>(r);
}

void SeedRandom(uint32_t firstTicks, uint32_t secondTicks) {
  // Drops the low four bits, so tick counts 0 to 15 give the same index.
  gRandIndex = static_cast<uint8_t>((firstTicks >> 4) & 0xFF);
  gRandIndex2 = static_cast<uint8_t>((secondTicks >> 4) & 0xFF);
}
