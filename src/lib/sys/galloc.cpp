#include "lib/sys/galloc.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"
#include "lib/sys/memman_internal.h"

namespace {

const char kGallocFile[] = "cmn\\galloc";
constexpr int kOverhead = 12;
constexpr uint32_t kMaxSize = 0x2000000;  // a size of 32 MB or more is damage

#define GFATAL(...) ((void)(fatalfile = kGallocFile), (void)(fatalline = __LINE__), abortmessage(__VA_ARGS__))

int gCount = 0;

// The pages of a freed block go back to the system, so its "GFRE" mark cannot
// be read afterwards; the last freed pointers are remembered instead, to
// tell a second free from a bad pointer.
constexpr int kFreedRing = 256;
void* gFreed[kFreedRing];
int gFreedNext = 0;

bool wasfreed(void* p) {
  for (void* f : gFreed)
    if (f == p) return true;
  return false;
}

void forgetfreed(void* p) {
  for (void*& f : gFreed)
    if (f == p) f = nullptr;
}

}  // namespace

void* galloc(int size) {
  if (size < 1 || size > INT_MAX - kOverhead) {
    GFATAL("galloc - INVALID SIZE %d\n", size);
    return nullptr;
  }
  auto* block = static_cast<uint8_t*>(reservememadr("galloc", size + kOverhead, MB_VMM));
  if (!block) {
    GFATAL("galloc - FAILED\n");
    return nullptr;
  }
  std::memcpy(block, "GMEM", 4);
  putle32(block + 4, static_cast<uint32_t>(size));
  std::memcpy(block + 8 + size, "GEND", 4);
  Mutex* lock = getmemlock();
  lockmem(lock);
  ++gCount;
  forgetfreed(block + 8);
  unlockmem(lock);
  return block + 8;
}

namespace {

int gfreelocked(void* pointer) {
  auto* p = static_cast<uint8_t*>(pointer);
  // Only a pointer at the start of a live block is read at all: anything
  // else would read memory that may not be there.
  MemBlock* b = p ? findmemblockq(p - 8, 0) : nullptr;
  if (!b || !memman::isvmm(b->memtype)) {
    if (p && wasfreed(p))
      GFATAL("gfree - ATTEMPT TO FREE MEMORY TWICE\n");
    else
      GFATAL("gfree - SENTINEL CORRUPTED;\nPROBABLE MEMORY HEAP CORRUPTION\n");
    return 0;
  }
  uint8_t* head = p - 8;
  const uint32_t n = getle32(head + 4);
  // The size must also agree with the block, so that the tail check stays
  // inside it.
  const bool good = std::memcmp(head, "GMEM", 4) == 0 && n > 0 && n < kMaxSize &&
                    static_cast<int64_t>(n) == static_cast<int64_t>(b->requested) - kOverhead &&
                    std::memcmp(p + n, "GEND", 4) == 0;
  if (!good) {
    if (std::memcmp(head, "GFRE", 4) == 0)
      GFATAL("gfree - ATTEMPT TO FREE MEMORY TWICE\n");
    else
      GFATAL("gfree - SENTINEL CORRUPTED;\nPROBABLE MEMORY HEAP CORRUPTION\n");
    return 0;
  }
  std::memcpy(head, "GFRE", 4);
  purgemem(head);
  --gCount;
  gFreed[gFreedNext] = p;
  gFreedNext = (gFreedNext + 1) % kFreedRing;
  return 1;
}

}  // namespace

int gfree(void* pointer) {
  // The lookup walks the class lists, which other threads may change.
  Mutex* lock = getmemlock();
  lockmem(lock);
  const int r = gfreelocked(pointer);
  unlockmem(lock);
  return r;
}

int galloccount() { return gCount; }
