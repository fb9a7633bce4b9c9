#include "lib/gfx/gfxmem.h"

#include <cstdlib>
#include <cstring>

// Until the library's memory manager is in, blocks come from the C heap.
void* gfxreserve(const char*, int32_t size, uint32_t, int fatal) {
  void* p = size > 0 ? std::calloc(1, static_cast<size_t>(size)) : nullptr;
  if (!p && fatal) std::abort();
  return p;
}

void gfxpurge(void* address) { std::free(address); }

int gfxresize(void*, int32_t) { return 1; }

int32_t gfxlargestfree() { return 0x7FFFFFFF; }

void gfxfastcopy(const void* src, void* dst, int32_t bytes) {
  if (bytes > 0) std::memcpy(dst, src, static_cast<size_t>(bytes));
}

void gfxfill(void* dst, int32_t bytes, int value) {
  if (bytes > 0) std::memset(dst, value & 0xFF, static_cast<size_t>(bytes));
}
