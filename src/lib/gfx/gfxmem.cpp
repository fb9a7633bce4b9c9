#include "lib/gfx/gfxmem.h"

#include <cstdlib>
#include <cstring>

#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"

namespace {

bool managed() { return arenabase() != nullptr; }

}  // namespace

void* gfxreserve(const char* name, int32_t size, uint32_t memtype, int fatal, const char* file, int line) {
  if (managed()) {
    fatalfile = fatalsourcename(file);
    fatalline = line;
    return reservememadrf(name, size, memtype, fatal);
  }
  void* p = size > 0 ? std::calloc(1, static_cast<size_t>(size)) : nullptr;
  if (!p && fatal) {
    fatalfile = fatalsourcename(file);
    fatalline = line;
    abortmessage("reservemem - OUT OF MEMORY\nrequested '%s': %d\n", name ? name : "", size);
  }
  return p;
}

void gfxpurge(void* address) {
  if (!address) return;
  if (managed() && findmemblockq(address, 0)) {
    purgemem(address);
    return;
  }
  std::free(address);
}

int gfxresize(void* address, int32_t newsize) {
  if (managed() && findmemblockq(address, 0)) return resizemem(address, newsize) ? 1 : 0;
  return 1;  // a heap block keeps its size; the tail is simply not used
}

int32_t gfxlargestfree() { return managed() ? largestfreemem() : 0x7FFFFFFF; }

void gfxfastcopy(const void* src, void* dst, int32_t bytes) { fastcopy(src, dst, bytes); }

void gfxfill(void* dst, int32_t bytes, int value) { fillmem(dst, bytes, value); }
