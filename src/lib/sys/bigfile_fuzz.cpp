// Any bytes as an archive: every lookup ends, stays inside the bytes, and
// what it finds lies inside them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/sys/bigfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  typeofbigfile(data, size);
  bigheadersize(data, size);
  volatile uint8_t sink = 0;
  for (int i = 0; i < 4096; ++i) {
    uint32_t off = 0, len = 0;
    const char* name = locatebigentrya(data, size, nullptr, i, &off, &len);
    if (!name) break;
    if (off > size || len > size - off) std::abort();
    for (uint32_t k = 0; k < len; k += 64) sink = sink + data[off + k];
    // The name found by position is found by name too (perhaps an earlier
    // entry of the same name).
    std::string n = name;
    if (!locatebigentrya(data, size, n.c_str(), 0, nullptr, nullptr)) std::abort();
    const uint8_t* p = locatebigq(data, size, n.c_str());
    if (p && (p < data || p > data + size)) std::abort();
  }
  locatebigq(data, size, "grfx.fsh");
  locatebigq(data, size, "a");
  return 0;
}
