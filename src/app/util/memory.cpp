#include "app/util/memory.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "lib/sys/asan.h"
#include "lib/sys/memman.h"
#include "os/vmem.h"

#ifdef FM_ASAN
#include <deque>
#include <utility>
constexpr size_t kQuarantine = 512;  // freed blocks kept closed
#endif
#define POISON FM_MEM_POISON
#define UNPOISON FM_MEM_UNPOISON

namespace {

// The system gives pages back by address and length, so each block's
// length is kept beside it. Objects may be made on any thread.
std::mutex gBlocksLock;
std::unordered_map<uintptr_t, uint32_t>& blocks() {
  static auto* m = new std::unordered_map<uintptr_t, uint32_t>;
  return *m;
}

size_t pages(uint32_t size) {
  const size_t page = os::pagesize();
  return (static_cast<size_t>(size) + page - 1) & ~(page - 1);
}

void* HandleBlock[kHandleSlots];
uint32_t HandleSize[kHandleSlots];
int32_t HandleLocks[kHandleSlots];
MemHandle gNextHandle = 1;
int gLowWater = 0;

#ifndef FM_ASAN
// Blocks of one page given back are kept for the next ones: a game's
// objects and its golfers' records are a few dozen such blocks, and a
// screen that builds and lets go of a game for each of many files spent
// most of its time mapping and unmapping them. Guarded by gBlocksLock.
// (Under the address sanitizer freed blocks are held closed instead.)
constexpr size_t kKeptPages = 128;
std::vector<void*>& keptPages() {
  static auto* v = new std::vector<void*>;
  return *v;
}

// A kept page for a block of size bytes, zeroed as the system's are; null
// when none is kept or the block needs more than a page.
void* TakeKeptPage(uint32_t size) {
  if (size > os::pagesize()) return nullptr;
  void* p = nullptr;
  {
    std::lock_guard<std::mutex> g(gBlocksLock);
    if (keptPages().empty()) return nullptr;
    p = keptPages().back();
    keptPages().pop_back();
  }
  std::memset(p, 0, os::pagesize());
  return p;
}

// True when the page is kept (the caller then does not unmap it).
bool KeepPage(void* pointer, uint32_t size) {
  if (size > os::pagesize()) return false;
  std::lock_guard<std::mutex> g(gBlocksLock);
  if (keptPages().size() >= kKeptPages) return false;
  if (keptPages().capacity() < kKeptPages) keptPages().reserve(kKeptPages);
  keptPages().push_back(pointer);
  return true;
}
#endif

}  // namespace

void* AllocPtr(uint32_t size, uint16_t flags) {
  void* p = nullptr;
#ifndef FM_ASAN
  if (size) p = TakeKeptPage(size);
#endif
  if (!p && size) p = os::valloc(size);
  if (!p) return nullptr;
  {
    std::lock_guard<std::mutex> g(gBlocksLock);
    blocks()[reinterpret_cast<uintptr_t>(p)] = size;
  }
  // The system's pages come zeroed already, and kept ones are zeroed when
  // taken; the flag costs nothing here.
  (void)flags;
  // Past the requested bytes the page is not the caller's: let the address
  // sanitizer say so.
  POISON(static_cast<uint8_t*>(p) + size, pages(size) - size);
  return p;
}

void* NewBlock(uint32_t size, uint16_t flags) { return AllocPtr(size, flags); }

ErrorCode FreePtr(void* pointer) {
  if (!pointer) return ERR_NONE;
  uint32_t size = 0;
  {
    std::lock_guard<std::mutex> g(gBlocksLock);
    auto it = blocks().find(reinterpret_cast<uintptr_t>(pointer));
    if (it == blocks().end()) return ERR_FREE_BLOCK;
    size = it->second;
    blocks().erase(it);
  }
#ifdef FM_ASAN
  // Under the address sanitizer a freed block stays mapped and closed for a
  // while, so that a use after free is reported instead of landing in the
  // next block the system hands out at the same address.
  POISON(pointer, pages(size));
  {
    std::lock_guard<std::mutex> g(gBlocksLock);
    static std::deque<std::pair<void*, uint32_t>>* held = new std::deque<std::pair<void*, uint32_t>>;
    held->emplace_back(pointer, size);
    if (held->size() <= kQuarantine) return ERR_NONE;
    pointer = held->front().first;
    size = held->front().second;
    held->pop_front();
  }
#endif
  UNPOISON(pointer, pages(size));
#ifndef FM_ASAN
  if (KeepPage(pointer, size)) return ERR_NONE;
#endif
  return os::vrelease(pointer, size) ? ERR_NONE : ERR_FREE_BLOCK;
}

void InitMemorySystem() {
  initmemmansize(2048, 0x180000);
  gLowWater = minfreemem();
  std::memset(HandleBlock, 0, sizeof HandleBlock);
  std::memset(HandleSize, 0, sizeof HandleSize);
  std::memset(HandleLocks, 0, sizeof HandleLocks);
  gNextHandle = 1;
}

int MemoryLowWater() { return gLowWater; }

bool IsValidHandle(MemHandle handle) {
  return handle > 0 && handle < kHandleSlots && HandleBlock[handle] != nullptr;
}

MemHandle AllocHandle(uint32_t size, uint16_t flags) {
  // Every slot taken: refused like memory the system will not give.
  if (gNextHandle >= kHandleSlots) return 0;
  void* p = AllocPtr(size, flags);
  if (!p) return 0;
  const MemHandle h = gNextHandle;
  HandleBlock[h] = p;
  HandleSize[h] = size;
  HandleLocks[h] = 0;
  gNextHandle = h + 1;
  while (gNextHandle < kHandleSlots && HandleBlock[gNextHandle]) ++gNextHandle;
  return h;
}

void* LockHandle(MemHandle handle) {
  if (!IsValidHandle(handle)) return nullptr;
  ++HandleLocks[handle];
  return HandleBlock[handle];
}

ErrorCode UnlockHandle(MemHandle handle) {
  if (!IsValidHandle(handle)) return ERR_INVALID_HANDLE;
  --HandleLocks[handle];
  return ERR_NONE;
}

ErrorCode SetHandleSize(MemHandle handle, uint32_t size, uint16_t flags) {
  if (!IsValidHandle(handle)) return ERR_INVALID_HANDLE;
  void* fresh = AllocPtr(size, flags);
  if (!fresh) return ERR_MEMORY_FULL;
  const uint32_t old = HandleSize[handle];
  void* from = LockHandle(handle);
  std::memcpy(fresh, from, old < size ? old : size);
  UnlockHandle(handle);
  FreePtr(HandleBlock[handle]);
  HandleBlock[handle] = fresh;
  HandleSize[handle] = size;
  return ERR_NONE;
}

uint32_t GetHandleSize(MemHandle handle) { return IsValidHandle(handle) ? HandleSize[handle] : 0; }

ErrorCode FreeHandle(MemHandle handle) {
  // Only a live slot is freed: a stale or made-up number must not free
  // memory that belongs to another handle, or reach outside the table.
  if (!IsValidHandle(handle)) return ERR_INVALID_HANDLE;
  const ErrorCode err = FreePtr(HandleBlock[handle]);
  HandleBlock[handle] = nullptr;
  HandleSize[handle] = 0;
  HandleLocks[handle] = 0;
  if (handle < gNextHandle) gNextHandle = handle;
  return err;
}

int32_t HandleLockCount(MemHandle handle) { return IsValidHandle(handle) ? HandleLocks[handle] : 0; }

MemHandle NextFreeHandle() { return gNextHandle; }

void CompactMemory() { compactmem(); }

void CopyBytes(void* destination, const void* source, int32_t count) { movemem(source, destination, count); }

void ZeroBytes(void* pointer, int32_t count) { clearmem(pointer, count); }

void FillBytes(void* pointer, int value, int32_t count) { fillmem(pointer, count, value); }

void TouchHandle(MemHandle) {}

void TouchPages(const void*, uint32_t, uint32_t) {}

namespace {

void* objectblock(std::size_t size) {
  // An object of no bytes still needs an address of its own.
  if (size == 0) size = 1;
  if (size > std::numeric_limits<uint32_t>::max()) return nullptr;
  return AllocPtr(static_cast<uint32_t>(size), 0);
}

}  // namespace

void* GameAllocated::operator new(std::size_t size) noexcept { return objectblock(size); }
void* GameAllocated::operator new[](std::size_t size) noexcept { return objectblock(size); }
void GameAllocated::operator delete(void* pointer) noexcept { FreePtr(pointer); }
void GameAllocated::operator delete[](void* pointer) noexcept { FreePtr(pointer); }
