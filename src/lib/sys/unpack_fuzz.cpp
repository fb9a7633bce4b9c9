// Any bytes as a packed block: the decoders end with a size or an error and
// never read or write outside the buffers they were given.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lib/sys/unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ispacked(data, size);
  uint32_t want = unpacksizeq(data, size);
  // Exactly the size the block claims, so that any overrun is caught; a
  // claim beyond what the fuzzer can give data for gets less room.
  constexpr uint32_t cap = 1u << 16;
  std::vector<uint8_t> dst(want > cap ? cap : want);
  int32_t r = unpackq(data, size, dst.data(), dst.size());
  if (r > 0 && uint32_t(r) != want) std::abort();
  if (want > cap && r > 0) std::abort();
  if (want > cap) return 0;
  if (want > 1) {
    // A destination smaller than the block says: always refused.
    std::vector<uint8_t> small(want / 2);
    if (unpackq(data, size, small.data(), small.size()) > 0) std::abort();
  }
  return 0;
}
