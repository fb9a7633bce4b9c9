// Any bytes as a palette range record: whatever its first index and count
// say, only entries inside the record and the palette's 256 are written,
// each one exactly as the record holds it, and the reserved colours after.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/util/offscreen.h"
#include "app/util/pixels.h"
#include "lib/sys/byteorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read past the record is caught; the
  // palette is guarded on both sides.
  std::vector<uint8_t> range(data, data + size);
  PaletteEntry guarded[258];
  std::memset(guarded, 0xA5, sizeof guarded);
  PaletteEntry* palette = guarded + 1;
  LoadPaletteRange(range.data(), uint32_t(range.size()), palette);
  const uint8_t fill[4] = {0xA5, 0xA5, 0xA5, 0xA5};
  if (std::memcmp(&guarded[0], fill, 4) != 0 || std::memcmp(&guarded[257], fill, 4) != 0) std::abort();
  if (palette[194].red != 255 || palette[0].red != 0) std::abort();  // reserved colours are set
  if (size >= 8) {
    const int64_t first = int32_t(getle32(data)), count = int32_t(getle32(data + 4));
    for (int64_t i = 0; i < count && i < (int64_t(size) - 8) / 4; ++i) {
      const int64_t index = first + i;
      if (index < 0 || index > 255) continue;
      if (index == 0 || index == 193 || index == 194 || index == 201 || index == 206 || index == 220) continue;
      if (std::memcmp(&palette[index], data + 8 + 4 * i, 4) != 0) std::abort();
    }
  }
  return 0;
}
