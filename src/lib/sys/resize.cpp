// Resizing of named blocks: in place, by pushing movable neighbours away, or
// by moving the block itself.
#include <algorithm>
#include <cstring>

#include "lib/sys/fatal.h"
#include "lib/sys/memman_internal.h"

using namespace memman;

namespace {

const char kResizeFile[] = "cmn\\resize";

// A macro rather than a function, so that __LINE__ names the place of the failing check.
#define RESIZEFATAL(...) \
  ((void)(fatalfile = kResizeFile), (void)(fatalline = __LINE__), abortmessage(__VA_ARGS__))

// Room up to the next block, cut to the class's low alignment.
long long roomof(const MemBlock* b, const MemClass* c) {
  // Measured from the block's own start, so its present bytes count as room: 100 bytes to the next
  // block with a lowmask of 15 give 96.
  return static_cast<long long>(b->next->address - b->address) & ~static_cast<long long>(c->lowmask);
}

int resizevmm(MemBlock* block, int newsize) {
  // No caller shrinks below nothing; refuse without touching the block.
  if (newsize < 0) return newsize == -1 ? block->reserved : 0;
  // The whole reservation is opened first, since a growing block may reach into bytes poisoned as
  // its old tail.
  if (newsize <= block->reserved) {
    FM_MEM_UNPOISON(block->address, static_cast<size_t>(block->reserved));
    block->requested = newsize;
    poisontail(block);
    return newsize;
  }
  int bytes = newsize;
  void* p = allocarena(&bytes);
  if (!p) return 0;
  // The copy comes before the old arena is freed. The MemBlock record stays the same; only its
  // address changes.
  std::memcpy(p, block->address, static_cast<size_t>(block->requested));
  freearena(block->address);
  block->address = static_cast<uint8_t*>(p);
  block->reserved = bytes;
  block->requested = newsize;
  poisontail(block);
  return newsize;
}

}  // namespace

// Returns newsize on success and 0 on failure; a newsize of -1 asks for the room available
// instead. After a success the block may lie elsewhere, so its address must be read again.
int resizememblock(MemBlock* block, int newsize, int fatal) {
  if (!block) {
    RESIZEFATAL("resizememblock - NULL pointer\n");
    return 0;
  }
  if (block->memtype & MB_SYSTEM) {
    RESIZEFATAL("resizememblock - CAN NOT RESIZE SYSTEM BLOCKS\n");
    return 0;
  }
  if ((block->memtype & MB_SENTINEL) && !sentinelok(block)) {
    RESIZEFATAL("resizememblock - SENTINEL CORRUPTED.  BLOCK '%.12s' @ %lx, LENGTH %ld\n", block->name,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block->address)),
                static_cast<long>(block->requested));
    return 0;
  }

  Mutex* lock = getmemlock();
  lockmem(lock);
  if (isvmm(block->memtype)) {
    const int r = resizevmm(block, newsize);
    unlockmem(lock);
    return r;
  }

  MemClass* c = getmemclass(block->memtype);
  long long room = roomof(block, c);
  // Worked in 64 bits so that a size near the int limit cannot wrap. With a sentinel of 4 and a
  // lowmask of 15, 100 bytes need 119 & ~15 = 112.
  const long long needed =
      (static_cast<long long>(newsize) + c->sentinel + c->lowmask) & ~static_cast<long long>(c->lowmask);
  if (newsize < -1) {
    unlockmem(lock);
    if (fatal)
      RESIZEFATAL("resizemem - INVALID SIZE REQUESTED\nrequested: %d available: %d\n", newsize, largestfreemem());
    return 0;
  }

  // Each push that succeeds measures the room again and retries the fit. A query skips the fit
  // test, so it goes on moving neighbours until nothing more gives way.
  bool pushedup = false;
  for (;;) {
    if (newsize != -1 && needed >= 0 && needed <= room) {
      // Poisoning the larger of the old and new spans first also closes the bytes that a shrinking
      // block gives up.
      FM_MEM_POISON(block->address, static_cast<size_t>(std::max<long long>(block->reserved, needed)));
      block->reserved = static_cast<int>(needed);
      block->requested = newsize;
      FM_MEM_UNPOISON(block->address, static_cast<size_t>(newsize + c->sentinel));
      if (c->sentinel == 4) writesentinel(block);
      unlockmem(lock);
      return newsize;
    }
    if (ismovable(block->next) && !pushedup) {
      if (compactmemup(c->high, block))
        room = roomof(block, c);
      else
        pushedup = true;
      continue;
    }
    if (block->memtype & MB_MOVABLE) {
      if (compactmemdown(c->low, block->next)) {
        room = roomof(block, c);
        continue;
      }
      // Nothing more to push: move the block to a new place of its class.
      // While the room is sought the block must not be purged for it.
      const uint32_t cached = block->memtype & MB_CACHED;
      block->memtype &= ~MB_CACHED;
      MemBlock* nb = newsize > 0 ? reservemem("RESIZE", newsize, block->memtype & MB_CLASSMASK, 0) : nullptr;
      // Put back before nb is tested, so the flag survives a failed reservation too.
      block->memtype |= cached;
      if (nb) {
        // Reserving may have compacted: the block's address is read now.
        const int keep = std::min(block->requested, newsize);
        FM_MEM_UNPOISON(block->address, static_cast<size_t>(block->reserved));
        std::memmove(nb->address, block->address, static_cast<size_t>(keep));
        FM_MEM_POISON(block->address, static_cast<size_t>(block->reserved));
        // Unlinked before nb's links are read: were the two adjacent, block would otherwise be
        // linked to itself. It then takes over nb's place and storage, so pointers to the record
        // stay good.
        unlink(block);
        block->prev = nb->prev;
        block->next = nb->next;
        if (nb->prev) nb->prev->next = block;
        if (nb->next) nb->next->prev = block;
        block->address = nb->address;
        block->reserved = nb->reserved;
        block->requested = nb->requested;
        freememblock(nb);
        unlockmem(lock);
        return newsize;
      }
    }
    unlockmem(lock);
    if (newsize == -1) return static_cast<int>(room);
    if (fatal)
      RESIZEFATAL("resizememblock - NO ROOM TO RESIZE\nrequested: %d available: %d\n", static_cast<int>(needed),
                  static_cast<int>(room));
    return 0;
  }
}

int resizemem(void* address, int newsize) { return resizememblock(findmemblock(address), newsize, 1); }
