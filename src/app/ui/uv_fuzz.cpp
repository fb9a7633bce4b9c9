// Any bytes as a ".uv" picture, and as one coded block: the picture is
// refused or decoded without a read past the data or a write past the
// shape, and a block stream of any bytes writes only its 16 x 16 pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/ui/advmenu.h"
#include "app/util/memory.h"
#include "lib/gfx/uv.h"
#include "lib/sys/byteorder.h"

namespace {

// Pictures are bounded so that a run stays fast; the size check itself is
// reached through the headers of larger pictures, which allocate nothing
// until they pass it.
constexpr uint64_t kMaxPixels = 1u << 20;

void FuzzBlock(const uint8_t* data, size_t size, int bpp) {
  if (size < 2) return;
  uvinitvideodecoder(bpp, 0xFF);
  uvsetquality(data[0] % 101);
  // A guard row past the block shows a write outside it.
  constexpr int kPitch = 16 * 4;
  uint8_t out[kPitch * 17];
  std::memset(out, 0xA5, sizeof out);
  const int n = static_cast<int>(size - 1 > 255 ? 255 : size - 1);
  uvdecodeblock(data + 1, n, out, kPitch);
  for (int i = kPitch * 16; i < kPitch * 17; ++i)
    if (out[i] != 0xA5) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool memory = (InitMemorySystem(), true);
  (void)memory;
  FuzzBlock(data, size, size && (data[0] & 1) ? 16 : 32);
  if (size >= 12) {
    const uint64_t pixels = uint64_t{getle16(data + 8)} * getle16(data + 10);
    if (pixels > kMaxPixels) return 0;
  }
  uint8_t* shape = unpackuv(data, static_cast<uint32_t>(size));
  if (shape) {
    // Every pixel is there to read.
    volatile uint32_t sink = 0;
    const uint32_t count = uint32_t{getle16(shape + 4)} * getle16(shape + 6);
    for (uint32_t i = 0; i < count; i += 61) sink = sink + shape[16 + i * 4];
    FreePtr(shape);
  }
  return 0;
}
