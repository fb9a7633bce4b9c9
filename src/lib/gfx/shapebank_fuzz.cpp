// Any bytes as a shape bank: the check refuses it, or every entry, its
// pixels, its attached blocks and its packed data can be read safely.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/sys/shape_types.h"
#include "lib/sys/unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkshape(data, size);
  if (checkshapebank(data, size) != SHAPEBANK_OK) return 0;
  volatile uint32_t sink = 0;
  uint32_t n = shapebankcount(data);
  for (uint32_t i = 0; i < n && i < 4096; ++i) {
    const uint8_t* s = shapebankentry(data, i);
    if (!s || s < data || s + 16 > data + size) std::abort();
    if (locateshapeq(data, shapebankname(data, i)) == nullptr) std::abort();
    const uint8_t* clut = getshapeclut(s);
    if (clut) {
      uint32_t argb[256];
      readclut32(clut, argb, 256);
      sink = sink + argb[0];
    }
    if (clut == s) continue;  // a palette entry
    uint32_t full = shapesize(s);
    size_t avail = size - size_t(s - data) - 16;
    if (s[0] & SHAPE_PACKED) {
      std::vector<uint8_t> out(full - 16 > (1u << 22) ? 0 : full - 16);
      if (!out.empty()) unpackq(s + 16, avail, out.data(), out.size());
    } else if (full) {
      if (full - 16 > avail) std::abort();
      for (uint32_t k = 16; k < full; k += 32) sink = sink + s[k];
      sink = sink + s[full - 1];
      sink = sink + uint32_t(shaperowbytes(s));
    }
  }
  return 0;
}
