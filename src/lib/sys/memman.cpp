// Memory classes, the descriptor pool and named blocks: reservation,
// lookup, release, purging for room, compaction and the free-space queries.
#include <cstdio>
#include <cstring>

#include "lib/sys/fatal.h"
#include "lib/sys/memman_internal.h"
#include "lib/sys/threads.h"
#include "os/vmem.h"

namespace memman {
// Indexed by classindex; a null low marks a class that has not been created.
MemClass gClasses[MEMCLASSES];
// The smallest largest-free size seen by minfreemem, which only lowers it.
int gLowPoint = 0;
}  // namespace memman

using namespace memman;

namespace {

const char kMemFile[] = "cmn\\memman";

// Head of the list of unused descriptors, chained through next; gPoolFree counts them.
MemBlock* gPool = nullptr;
int gPoolFree = 0;
// The serial for the next block. A block's age is its distance from this counter, measured in
// reservations and not in time.
uint32_t gCounter = 0;

// Both fixed at on; the code keeps the switches so that the paths read as
// they are meant.
constexpr bool kAutoCompact = true;
constexpr bool kTrackLowPoint = true;

// A single expression, so it can stand unbraced after an if. It overwrites fatalfile and
// fatalline, the same pair that fillblock copies into new blocks.
#define MEMFATAL(...) \
  ((void)(fatalfile = kMemFile), (void)(fatalline = __LINE__), abortmessage(__VA_ARGS__))

// The name as stored: the last path component, at most 12 characters.
void setname(MemBlock* b, const char* name) {
  const char* base = name ? name : "";
  for (const char* p = base; *p; ++p)
    if (*p == '\\' || *p == ':' || *p == '/') base = p + 1;
  // Zeroing first pads short names. A 12-character name fills the field and has no terminator,
  // which is why messages go through BlockName. "gfx\tiles.dat" is stored as "tiles.dat".
  std::memset(b->name, 0, sizeof b->name);
  for (size_t i = 0; i < sizeof b->name && base[i]; ++i) b->name[i] = base[i];
}

// The block's name as a terminated string, for messages.
struct BlockName {
  char text[13];
  explicit BlockName(const MemBlock* b) {
    std::memcpy(text, b->name, 12);
    text[12] = 0;
  }
};

}  // namespace

// --- list and block helpers -------------------------------------------------

namespace memman {

// The mark sits right behind the requested bytes, not at the end of the reserved ones, so even a
// small overrun changes it.
bool sentinelok(const MemBlock* b) { return std::memcmp(b->address + b->requested, "BEND", 4) == 0; }

void writesentinel(MemBlock* b) { std::memcpy(b->address + b->requested, "BEND", 4); }

// Closes the bytes between the live part and the end of the reservation. With 100 bytes requested,
// a sentinel and 112 reserved, the last 8 are closed.
void poisontail(MemBlock* b) {
  const int live = b->requested + ((b->memtype & MB_SENTINEL) ? 4 : 0);
  if (b->reserved > live) FM_MEM_POISON(b->address + live, static_cast<size_t>(b->reserved - live));
}

// Moves the contents and updates the address; the list position is the caller's business. The
// ranges overlap when a block slides by less than its size, so movemem has to cope with that.
// Pointers into the old place are stale afterwards.
void relocate(MemBlock* b, uint8_t* to) {
  uint8_t* from = b->address;
  if (from == to) return;
  const size_t n = static_cast<size_t>(b->reserved);
  // The reserved bytes include the poisoned tail; open both ranges for the
  // copy, then close everything but the live bytes at the new place.
  FM_MEM_UNPOISON(from, n);
  FM_MEM_UNPOISON(to, n);
  movemem(from, to, b->reserved);
  FM_MEM_POISON(from, n);
  FM_MEM_POISON(to, n);
  b->address = to;
  // Has to come last: with overlapping ranges, closing the old one later would also close live
  // bytes of the new.
  FM_MEM_UNPOISON(to, static_cast<size_t>(b->requested + ((b->memtype & MB_SENTINEL) ? 4 : 0)));
}

void unlink(MemBlock* b) {
  if (b->prev) b->prev->next = b->next;
  if (b->next) b->next->prev = b->prev;
  b->next = b->prev = nullptr;
}

// b takes over a's old successor before a->next is overwritten; otherwise the rest of the list
// would be lost.
void linkafter(MemBlock* a, MemBlock* b) {
  b->prev = a;
  b->next = a->next;
  if (a->next) a->next->prev = b;
  a->next = b;
}

void linkbefore(MemBlock* a, MemBlock* b) {
  b->next = a;
  b->prev = a->prev;
  if (a->prev) a->prev->next = b;
  a->prev = b;
}

// Forgets the lists and the pool without releasing a block; gCounter and gLowPoint keep their
// values.
void resetclasses() {
  std::memset(gClasses, 0, sizeof gClasses);
  gPool = nullptr;
  gPoolFree = 0;
}

}  // namespace memman

// --- classes, pool and lock ---------------------------------------------------

MemClass* getmemclass(uint32_t memtype) { return &gClasses[classindex(memtype)]; }

// Builds the class as a list of two system blocks, a low and a high mark, with its blocks linked
// between them. The marks reserve 0 bytes, so the gap searches can treat them like ordinary
// neighbours. Both alignments must be powers of two, since alignment minus one serves as a mask:
// 16 becomes 15.
MemClass* creatememclass(const char* name, uint32_t memtype, uint8_t* low, uint8_t* high, int lowalign,
                         int highalign, uint32_t cacheclass, int sentinel) {
  if (findmemblockq(low, 0) != nullptr)
    MEMFATAL(
        "creatememclass - MUST NOT CREATE MEMORY CLASS AT START OF QVK MEMMAN BLOCK, SHOULD OFFSET INTO "
        "BLOCK.\n");
  MemClass* c = getmemclass(memtype);
  c->lowmask = static_cast<uint32_t>(lowalign - 1);
  c->highmask = static_cast<uint32_t>(highalign - 1);
  c->cacheclass = cacheclass;
  // Kept as a byte count, so that it can be added straight to sizes.
  c->sentinel = sentinel ? 4 : 0;

  const char* cname = name ? name : "";
  char text[32];
  MemBlock* lo = getmemblock();
  MemBlock* hi = getmemblock();
  if (!lo || !hi) return nullptr;
  std::memset(lo, 0, sizeof *lo);
  std::memset(hi, 0, sizeof *hi);
  lo->address = low;
  lo->memtype = memtype | MB_SYSTEM;
  // Four characters plus a field of at least 8 make the 12 copied below; a longer name is cut. The
  // HIGH form reaches 12 as 5 plus 7.
  std::snprintf(text, sizeof text, "LOW %-8s", cname);
  std::memcpy(lo->name, text, 12);
  hi->address = high;
  hi->memtype = memtype | MB_SYSTEM | MB_HIGH;
  std::snprintf(text, sizeof text, "HIGH %-7s", cname);
  std::memcpy(hi->name, text, 12);
  lo->next = hi;
  hi->prev = lo;
  lo->file = hi->file = fatalfile;
  lo->line = hi->line = fatalline;
  c->low = lo;
  c->high = hi;
  return c;
}

// Chains the n descriptors in area into the free list. The area must hold n MemBlocks and stay in
// place as long as the pool is used. An n out of range leaves the pool as it was.
void initmemblocks(void* area, int n) {
  if (n < 10 || n > 1000000) {
    MEMFATAL("initmemblocks - INVALID NUMBER OF BLOCKS %d\n", n);
    return;
  }
  auto* blocks = static_cast<MemBlock*>(area);
  for (int i = 0; i < n; ++i) {
    blocks[i].address = nullptr;
    blocks[i].next = i + 1 < n ? &blocks[i + 1] : nullptr;
  }
  gPool = blocks;
  gPoolFree = n;
}

// Takes the head of the free list. Apart from the links the descriptor still holds old values, so
// callers fill it in. An empty pool is reported here even for a reservation asked to fail quietly.
MemBlock* getmemblock() {
  if (!gPool) {
    MEMFATAL("getmemblock - NO MEMORY BLOCKS LEFT\n");
    return nullptr;
  }
  MemBlock* b = gPool;
  gPool = b->next;
  b->next = nullptr;
  --gPoolFree;
  return b;
}

// The null address lets purgememblock recognise a descriptor that has already been given back,
// until it is used again.
void freememblock(MemBlock* block) {
  if (!block) return;
  block->address = nullptr;
  block->prev = nullptr;
  block->next = gPool;
  gPool = block;
  ++gPoolFree;
}

int freememblocks() { return gPoolFree; }

// One mutex for all classes, made on the first call. A thread takes it again while holding it, as
// when purgemem calls purgememblock, so it has to allow re-entry.
Mutex* getmemlock() {
  static Mutex* lock = allocmutex();
  return lock;
}

void lockmem(Mutex* lock) { lockmutex(lock); }
void unlockmem(Mutex* lock) { unlockmutex(lock); }

// --- lookup and release -----------------------------------------------------

MemBlock* findmemblockq(const void* address, int fatal) {
  // Null is simply not found, without a message even when fatal is set; purgemem(nullptr)
  // therefore does nothing.
  if (!address) return nullptr;
  for (int c = 0; c < MEMCLASSES; ++c) {
    const MemClass& k = gClasses[c];
    if (!k.low) continue;
    // Matches the exact start of a block; a pointer into its middle is not found.
    for (MemBlock* b = k.low->next; b && b != k.high; b = b->next)
      if (!(b->memtype & MB_SYSTEM) && b->address == address) return b;
  }
  if (fatal) MEMFATAL("findmemblock - BLOCK NOT FOUND (%p)\n", address);
  return nullptr;
}

MemBlock* findmemblock(const void* address) { return findmemblockq(address, 1); }

void purgememblock(MemBlock* block) {
  if (!block) return;
  if (block->memtype & MB_SYSTEM) {
    MEMFATAL("purgememblock - CAN NOT PURGE SYSTEM BLOCKS\n");
    return;
  }
  if (!block->address) {
    MEMFATAL("purgememblock - MEM BLOCK POINTS TO NULL MEMORY ADDRESS\n");
    return;
  }
  // A damaged mark stops the release: the block stays linked and its memory is kept.
  if ((block->memtype & MB_SENTINEL) && !sentinelok(block)) {
    MEMFATAL("purgememblock - SENTINEL CORRUPTED.  BLOCK '%s' @ %lx, LENGTH %ld\n", BlockName(block).text,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block->address)),
             static_cast<long>(block->requested));
    return;
  }
  Mutex* lock = getmemlock();
  lockmem(lock);
  unlink(block);
  // Arena memory goes back to the arena. Otherwise unlinking is the release: the bytes become part
  // of the gap between the neighbours, where the next reservation can find them.
  if (isvmm(block->memtype))
    freearena(block->address);
  else
    FM_MEM_POISON(block->address, static_cast<size_t>(block->reserved));
  freememblock(block);
  unlockmem(lock);
}

void purgemem(void* address) {
  Mutex* lock = getmemlock();
  // Held over both steps, so that no other thread can release the block between lookup and purge.
  lockmem(lock);
  purgememblock(findmemblock(address));
  unlockmem(lock);
}

// Releases one cached block whose priority value is at least the requested one: the highest value
// first, the oldest among equals. With 1 wanted and blocks of priority 1 age 9, 2 age 3 and 2 age
// 7, the last one goes. Returns 0 when there is no candidate.
int purgeoldmemblock(uint32_t memtype) {
  MemClass* c = getmemclass(memtype);
  if (!c->low) return 0;
  Mutex* lock = getmemlock();
  lockmem(lock);
  const uint32_t want = memtype & MB_PRIORITY;
  uint32_t curprio = want;
  uint32_t curage = 0;
  MemBlock* choice = nullptr;
  for (MemBlock* b = c->low->next; b && b != c->high; b = b->next) {
    if (!(b->memtype & MB_CACHED)) continue;
    const uint32_t prio = b->memtype & MB_PRIORITY;
    if (prio < want) continue;
    // Unsigned arithmetic survives a wrapped counter: serial 0xFFFFFFFE with the counter at 3
    // gives age 5.
    const uint32_t age = gCounter - b->serial;
    if (prio > curprio || (prio == curprio && (!choice || age >= curage))) {
      choice = b;
      curprio = prio;
      curage = age;
    }
  }
  if (choice) purgememblock(choice);
  unlockmem(lock);
  return choice ? 1 : 0;
}

// --- compaction -------------------------------------------------------------

int compactmemup(MemBlock* upper, MemBlock* lower) {
  // Packs movable blocks against upper, working downward; the result is 1 when something moved.
  // limit is the low edge of what is already dealt with. A 0x40-byte block at 0x100 under limit
  // 0x200 moves to 0x1C0, which becomes the new limit.
  int moved = 0;
  uint8_t* limit = upper->address;
  MemBlock* b = upper->prev;
  for (;;) {
    // The next gap downward: it runs from b's end to limit.
    while (!b || b->address + b->reserved >= limit) {
      if (!b || b == lower) return moved;
      limit = b->address;
      b = b->prev;
    }
    // The nearest movable block at or below the gap. It is b itself, or one that lies beyond fixed
    // blocks.
    MemBlock* m = b;
    for (;;) {
      if (!m || m == lower) return moved;
      if (ismovable(m)) break;
      m = m->prev;
    }
    if (m == b) {
      relocate(m, limit - m->reserved);
      moved = 1;
      limit = m->address;
      continue;
    }
    // m jumps over the fixed blocks into the gap, so it must also be relinked behind b to keep the
    // list in address order. The rest of the gap is then tried again.
    if (limit - (b->address + b->reserved) >= m->reserved) {
      relocate(m, limit - m->reserved);
      unlink(m);
      linkafter(b, m);
      moved = 1;
      limit = m->address;
      continue;
    }
    if (b == lower) return moved;
    // m is too large for this gap; leave the gap and go on below b.
    limit = b->address;
    b = b->prev;
  }
}

int compactmemdown(MemBlock* lower, MemBlock* upper) {
  // The mirror image of compactmemup: blocks slide towards lower, and limit is the high edge of
  // what is already dealt with.
  int moved = 0;
  uint8_t* limit = lower->address + lower->reserved;
  MemBlock* b = lower->next;
  for (;;) {
    // The next gap upward: it runs from limit to b's address.
    while (!b || b->address <= limit) {
      if (!b || b == upper) return moved;
      limit = b->address + b->reserved;
      b = b->next;
    }
    MemBlock* m = b;
    for (;;) {
      if (!m || m == upper) return moved;
      if (ismovable(m)) break;
      m = m->next;
    }
    if (m == b) {
      relocate(m, limit);
      moved = 1;
      limit = m->address + m->reserved;
      continue;
    }
    // A block from beyond the fixed ones fits here; linking it in front of b keeps the address
    // order.
    if (b->address - limit >= m->reserved) {
      relocate(m, limit);
      unlink(m);
      linkbefore(b, m);
      moved = 1;
      limit = m->address + m->reserved;
      continue;
    }
    if (b == upper) return moved;
    limit = b->address + b->reserved;
    b = b->next;
  }
}

void compactmem() {
  Mutex* lock = getmemlock();
  lockmem(lock);
  // Only class 0 is packed, towards its low end, so its free room gathers at the high end.
  MemClass* c = &gClasses[0];
  if (c->low) compactmemdown(c->low, c->high);
  unlockmem(lock);
}

// --- free space ---------------------------------------------------------------

namespace memman {

// The caller holds the lock. Merely asking can move blocks, because the class is compacted first
// to join its gaps.
int largestfreelocked(uint32_t memtype) {
  if (isvmm(memtype)) return memavail();
  MemClass* c = getmemclass(memtype);
  if (!c->low) return 0;
  if (kAutoCompact) compactmemup(c->high, c->low);
  long long best = 0;
  for (MemBlock* b = c->low; b && b != c->high; b = b->next) {
    // Takes off the sentinel, so the result is what a caller could request before rounding to the
    // alignment. A block at 0x1000 with 0x100 reserved and the next one at 0x2000, with a sentinel
    // of 4, leaves 0xEFC.
    const long long gap = static_cast<long long>(b->next->address - b->address) - b->reserved - c->sentinel;
    if (gap > best) best = gap;
  }
  return static_cast<int>(best);
}

}  // namespace memman

int largestfreememtype(uint32_t memtype) {
  Mutex* lock = getmemlock();
  lockmem(lock);
  const int r = largestfreelocked(memtype);
  unlockmem(lock);
  return r;
}

int largestfreemem() { return largestfreememtype(0); }

int minfreemem() {
  Mutex* lock = getmemlock();
  lockmem(lock);
  // Before the arena exists there is nothing to measure, and the stored value is returned as it
  // is.
  if (kTrackLowPoint && gArenaBase) {
    const int now = largestfreelocked(0);
    if (now < gLowPoint) gLowPoint = now;
  }
  const int r = gLowPoint;
  unlockmem(lock);
  return r;
}

// --- reservation ----------------------------------------------------------------

namespace {

// First fit from the low end; the new block's address, and the block it goes
// in front of. Null when no gap is large enough.
uint8_t* fitlow(MemClass* c, long long needed, bool align, MemBlock** before) {
  const uintptr_t amask = c->highmask;
  uint8_t* cand = c->low->address;
  for (MemBlock* b = c->low->next; b; b = b->next) {
    // Rounds up: with mask 15, 0x1234 becomes 0x1240. That can pass the next block, which is why
    // the gap below is held at 0.
    if (align) cand = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(cand) + amask) & ~amask);
    const long long gap = cand < b->address ? b->address - cand : 0;
    if (gap >= needed) {
      *before = b;
      return cand;
    }
    if (b == c->high) break;
    cand = b->address + b->reserved;
  }
  return nullptr;
}

// First fit from the high end; the new block's address and the block it
// follows.
uint8_t* fithigh(MemClass* c, long long needed, bool align, MemBlock** after) {
  const uintptr_t amask = c->highmask;
  uint8_t* top = c->high->address;
  for (MemBlock* b = c->high->prev; b; b = b->prev) {
    uint8_t* bottom = b->address + b->reserved;
    if (align) {
      // The top is rounded down and the bottom up. With MB_ALIGN the needed size is a multiple of
      // the same alignment, so top - needed is aligned too.
      top = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(top) & ~amask);
      bottom = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(bottom) + amask) & ~amask);
    }
    const long long gap = bottom < top ? top - bottom : 0;
    if (gap >= needed) {
      *after = b;
      return top - needed;
    }
    if (b == c->low) break;
    top = b->address;
  }
  return nullptr;
}

// Fills all but the links. The source position comes from fatalfile and fatalline, so a caller's
// place must be in them before it reserves.
void fillblock(MemBlock* b, uint8_t* address, const char* name, int reserved, int size, uint32_t memtype) {
  b->address = address;
  setname(b, name);
  b->reserved = reserved;
  b->requested = size;
  b->memtype = memtype;
  b->serial = gCounter++;
  b->file = fatalfile;
  b->line = fatalline;
}

}  // namespace

// Checks the request, then takes arena memory or the first fitting gap of the class, purging
// cached blocks until one fits. Returns the descriptor, or null on failure.
MemBlock* reservemem(const char* name, int size, uint32_t memtype, int fatal) {
  Mutex* lock = getmemlock();
  lockmem(lock);
  // Releases the lock on each of the many return paths.
  struct Unlock {
    Mutex* l;
    ~Unlock() { unlockmem(l); }
  } unlock{lock};

  if (!gArenaBase) {
    if (fatal) MEMFATAL("reservemem - MEMORY MANAGER NOT INITIALIZED\nrequested: %d\n", size);
    return nullptr;
  }
  if (size < 1) {
    if (fatal)
      MEMFATAL("reservemem - INVALID SIZE REQUESTED\nrequested: %d available: %d\n", size,
               largestfreememtype(0));
    return nullptr;
  }
  if (!name || !*name) {
    if (fatal) MEMFATAL("reservemem - NAME NOT SPECIFIED.\nrequested: %d\n", size);
    return nullptr;
  }
  MemClass* c = getmemclass(memtype);
  const uint32_t mask = (memtype & MB_ALIGN) ? c->highmask : c->lowmask;
  // Room for the sentinel, rounded up: 100 bytes with a sentinel of 4 and mask 15 need 112. The
  // 64-bit sum cannot overflow for a size near the int limit.
  const long long needed =
      (static_cast<long long>(size) + c->sentinel + mask) & ~static_cast<long long>(mask);
  if (!c->low) {
    if (fatal) MEMFATAL("reservemem - INVALID TYPE FLAGS (%04x)\n", memtype);
    return nullptr;
  }
  // Beyond its class bits the low mark carries MB_SYSTEM alone; anything else means that the
  // descriptor was overwritten.
  if ((c->low->memtype & ~MB_CLASSMASK) != MB_SYSTEM) {
    if (fatal)
      MEMFATAL("reservemem - MEMORY MANAGER BLOCKS CORRUPTED\nrequested: %d. type %x. should be %x\n", size,
               c->low->memtype & ~MB_CLASSMASK, MB_SYSTEM);
    return nullptr;
  }

  if (isvmm(memtype)) {
    if (needed > 0x7FFFFFFFLL) return nullptr;
    int bytes = static_cast<int>(needed);
    void* p = allocarena(&bytes);
    if (!p) return nullptr;
    MemBlock* b = getmemblock();
    if (!b) {
      freearena(p);
      return nullptr;
    }
    fillblock(b, static_cast<uint8_t*>(p), name, bytes, size, memtype);
    // Goes right behind the low mark, newest first, so this list is not in address order.
    linkafter(c->low, b);
    // The rest of the last page is not the caller's.
    poisontail(b);
    return b;
  }

  const bool high = (memtype & MB_HIGH) != 0;
  const bool align = (memtype & MB_ALIGN) != 0;
  // A fixed block cannot be shifted later, so movable blocks are first pushed away from the end
  // where it is going to lie.
  if (kAutoCompact && !(memtype & MB_MOVABLE)) {
    if (high)
      compactmemdown(c->low, c->high);
    else
      compactmemup(c->high, c->low);
  }
  uint8_t* at = nullptr;
  MemBlock* neighbour = nullptr;
  // Each failed search purges one cached block and compacts, which joins the freed bytes to other
  // gaps. It ends with a fit or when nothing is left to purge.
  for (;;) {
    at = high ? fithigh(c, needed, align, &neighbour) : fitlow(c, needed, align, &neighbour);
    if (at) break;
    if (!purgeoldmemblock(memtype)) {
      if (fatal) {
        const int avail = largestfreememtype(memtype);
        if (high)
          MEMFATAL("reservemem - OUT OF MEMORY\nrequested '%s': %d available: %d. type %04lx MB_HIGH\n", name,
                   size, avail, static_cast<unsigned long>(memtype));
        else
          MEMFATAL("reservemem - OUT OF MEMORY\nrequested '%s': %d\navailable: %d. type %04lx MB_LOW\n", name,
                   size, avail, static_cast<unsigned long>(memtype));
      }
      return nullptr;
    }
    if (high)
      compactmemdown(c->low, c->high);
    else
      compactmemup(c->high, c->low);
  }

  MemBlock* b = getmemblock();
  // Nothing to undo here: the gap was found but not yet taken.
  if (!b) return nullptr;
  fillblock(b, at, name, static_cast<int>(needed), size, memtype);
  if (high)
    linkafter(neighbour, b);
  else
    linkbefore(neighbour, b);
  FM_MEM_UNPOISON(at, static_cast<size_t>(size) + static_cast<size_t>(c->sentinel));
  if (c->sentinel == 4) {
    // relocate and purgememblock go by this flag; without it the mark would be neither carried
    // along nor checked.
    b->memtype |= MB_SENTINEL;
    writesentinel(b);
  }
  // Updates the low point now that the block is linked. The measurement can compact the class and
  // move a movable block, so callers must take the address from b.
  minfreemem();
  return b;
}

MemBlock* reservememq(const char* name, int size, uint32_t memtype) { return reservemem(name, size, memtype, 0); }

// The address of a movable block holds until the next compaction, which a later reservation or a
// free-space query can start.
void* reservememadr(const char* name, int size, uint32_t memtype) {
  MemBlock* b = reservemem(name, size, memtype, 1);
  return b ? b->address : nullptr;
}

void* reservememadrq(const char* name, int size, uint32_t memtype) {
  MemBlock* b = reservemem(name, size, memtype, 0);
  return b ? b->address : nullptr;
}

void* reservememadrf(const char* name, int size, uint32_t memtype, int fatal) {
  MemBlock* b = reservemem(name, size, memtype, fatal);
  return b ? b->address : nullptr;
}
