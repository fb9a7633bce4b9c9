#include "lib/gfx/gfxmem.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"

namespace {

bool managed() { return arenabase() != nullptr; }

// The blocks taken from the C heap, so that only those go back to it: an
// address released twice, or one of the memory manager's after it let go
// of it, is the manager's to refuse, never the heap's to free.
std::mutex gHeapLock;
std::unordered_set<void*>& heapblocks() {
  static auto* s = new std::unordered_set<void*>;
  return *s;
}

bool heapblock(void* address) {
  std::lock_guard<std::mutex> g(gHeapLock);
  return heapblocks().count(address) != 0;
}

}  // namespace

void* gfxreserve(const char* name, int32_t size, uint32_t memtype, int fatal, const char* file, int line) {
  if (managed()) {
    fatalfile = fatalsourcename(file);
    fatalline = line;
    return reservememadrf(name, size, memtype, fatal);
  }
  void* p = size > 0 ? std::calloc(1, static_cast<size_t>(size)) : nullptr;
  if (p) {
    std::lock_guard<std::mutex> g(gHeapLock);
    heapblocks().insert(p);
  }
  if (!p && fatal) {
    fatalfile = fatalsourcename(file);
    fatalline = line;
    abortmessage("reservemem - OUT OF MEMORY\nrequested '%s': %d\n", name ? name : "", size);
  }
  return p;
}

void gfxpurge(void* address) {
  if (!address) return;
  {
    std::lock_guard<std::mutex> g(gHeapLock);
    if (heapblocks().erase(address)) {
      std::free(address);
      return;
    }
  }
  // Not a heap block: the manager's lookup is fatal for an address that
  // is none of its live blocks.
  purgemem(address);
}

int gfxresize(void* address, int32_t newsize) {
  // A heap block keeps its size; the tail is simply not used.
  if (heapblock(address)) return 1;
  return resizemem(address, newsize) ? 1 : 0;
}

int32_t gfxlargestfree() { return managed() ? largestfreemem() : 0x7FFFFFFF; }

void gfxfastcopy(const void* src, void* dst, int32_t bytes) { fastcopy(src, dst, bytes); }

void gfxfill(void* dst, int32_t bytes, int value) { fillmem(dst, bytes, value); }
