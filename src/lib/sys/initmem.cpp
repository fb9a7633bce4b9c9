// Start-up of the memory manager: the arena, guarded system reservations and
// the system's memory figures.
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "lib/sys/fatal.h"
#include "lib/sys/memman_internal.h"
#include "os/vmem.h"

namespace memman {
uint8_t* gArenaBase = nullptr;
uint8_t* gArenaEnd = nullptr;
}  // namespace memman

using namespace memman;

namespace {

const char kInitFile[] = "win\\initmem";

int gPageSize = 0;
int gPhysMem = 0;

// Sizes of the guarded reservations, so that freearena can give back the
// whole mapping from the address alone. A plain lock: the library's mutex
// pool itself may sit in guarded reservations.
std::mutex gArenaMapLock;
std::unordered_map<uintptr_t, size_t>& arenamap() {
  static auto* m = new std::unordered_map<uintptr_t, size_t>;
  return *m;
}

void learnpagesize() {
  if (gPageSize == 0) gPageSize = static_cast<int>(os::pagesize());
}

int clampint(uint64_t v) {
  // Leave room for page rounding so that no int result can overflow.
  constexpr uint64_t kMax = 0x7FFF0000u;
  return static_cast<int>(v > kMax ? kMax : v);
}

void initfatal(int line, const char* msg) {
  fatalfile = kInitFile;
  fatalline = line;
  abortmessage("%s", msg);
}

}  // namespace

int mempagesize() { return gPageSize; }
uint8_t* arenabase() { return gArenaBase; }

namespace {
// Counts the starts of the memory manager; see memmangeneration.
std::atomic<uint32_t> gGeneration{0};
}  // namespace

uint32_t memmangeneration() { return gGeneration.load(std::memory_order_acquire); }
uint8_t* arenaend() { return gArenaEnd; }

void* allocarena(int* bytes) {
  learnpagesize();
  if (!bytes || *bytes < 0) return nullptr;
  const size_t page = static_cast<size_t>(gPageSize);
  const size_t n = (static_cast<size_t>(*bytes) + page - 1) & ~(page - 1);
  if (n > static_cast<size_t>(INT_MAX)) return nullptr;
  *bytes = static_cast<int>(n);
  const size_t total = n + 2 * page;
  auto* p = static_cast<uint8_t*>(os::vreserve(total));
  if (!p) return nullptr;
  // The two end pages stay no-access; only the middle is committed.
  if (n != 0 && !os::vcommit(p + page, n)) {
    os::vrelease(p, total);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> g(gArenaMapLock);
    arenamap()[reinterpret_cast<uintptr_t>(p + page)] = total;
  }
  return p + page;
}

void freearena(void* address) {
  if (!address) return;
  size_t total = 0;
  {
    std::lock_guard<std::mutex> g(gArenaMapLock);
    auto it = arenamap().find(reinterpret_cast<uintptr_t>(address));
    if (it == arenamap().end()) return;  // not ours: never unmap a guess
    total = it->second;
    arenamap().erase(it);
  }
  auto* p = static_cast<uint8_t*>(address) - gPageSize;
  // The sanitizer's marks must not outlive the mapping: a later mapping at
  // the same address would inherit them.
  FM_MEM_UNPOISON(address, total - 2 * static_cast<size_t>(gPageSize));
  os::vrelease(p, total);
}

int memavail() { return clampint(os::availmem()); }

int totalphysmem() { return clampint(os::totalphysmem()); }

int initmemmansize(int nblocks, int bytes) { return initmemman(nblocks, bytes, 0); }

int initmemman(int nblocks, int bytes, int reserve) {
  Mutex* lock = getmemlock();
  lockmem(lock);
  if (gArenaBase != nullptr) {
    initfatal(__LINE__,
              "initmemman - ATTEMPT TO INITIALIZE MEMORY MANAGER TWICE\n"
              "CALL restorememman() OR SET lowmemadr=0 BEFORE SECOND INIT\n");
    unlockmem(lock);
    return 0;
  }
  learnpagesize();

  int size = (memavail() - reserve) & ~15;
  if (bytes != 0 && bytes < size) size = bytes & ~15;
  if (size < 0) size = 0;

  void* base = nullptr;
  for (;;) {
    base = allocarena(&size);
    if (base) break;
    if (size < 0x80000) {
      initfatal(__LINE__, "initmem - INSUFFICIENT MEMORY TO CONTINUE\n");
      unlockmem(lock);
      return 0;
    }
    size -= 0x80000;
  }

  // The pool and two end blocks must fit, or the pool would run into the
  // guard page.
  const long long poolbytes = ((static_cast<long long>(nblocks < 0 ? 0 : nblocks) *
                                static_cast<long long>(sizeof(MemBlock))) + 15) & ~15LL;
  if (poolbytes >= size) {
    freearena(base);
    initfatal(__LINE__, "initmem - INSUFFICIENT MEMORY TO CONTINUE\n");
    unlockmem(lock);
    return 0;
  }

  gArenaBase = static_cast<uint8_t*>(base);
  gGeneration.fetch_add(1, std::memory_order_acq_rel);
  gArenaEnd = gArenaBase + size;
  initmemblocks(gArenaBase, nblocks);
  uint8_t* ramlow = gArenaBase + poolbytes;
  // Free arena space is off limits to the address sanitizer until reserved.
  FM_MEM_POISON(ramlow, static_cast<size_t>(gArenaEnd - ramlow));
  creatememclass("MB_RAM", MB_RAM, ramlow, gArenaEnd, 16, 16, 0, 1);
  creatememclass("MB_VMM", MB_VMM, nullptr, nullptr, 4096, 4096, 0, 0);
  gLowPoint = static_cast<int>(gArenaEnd - gArenaBase);
  unlockmem(lock);
  return static_cast<int>(gArenaEnd - gArenaBase);
}

void restorememman() {
  Mutex* lock = getmemlock();
  lockmem(lock);
  // MB_VMM blocks each own a reservation; give them back first.
  MemClass* vmm = &gClasses[classindex(MB_VMM)];
  if (vmm->low) {
    for (MemBlock* b = vmm->low->next; b && b != vmm->high; b = b->next) freearena(b->address);
  }
  resetclasses();
  if (gArenaBase) freearena(gArenaBase);
  gArenaBase = nullptr;
  gArenaEnd = nullptr;
  gLowPoint = 0;
  unlockmem(lock);
}

void touchmempages(void* address, int bytes) {
  if (gPageSize == 0) {
    initfatal(__LINE__, "touchmempages - MUST initmenman FIRST\n");
    return;
  }
  if (gPhysMem == 0) gPhysMem = totalphysmem();
  // Our pages come committed from the system; nothing needs to be brought in.
  (void)address;
  (void)bytes;
}
