/*
 * Maps, protects and releases anonymous memory in whole pages, and reports how much the machine
 * has. Sizes pass through roundpages on the way in and on the way out, so vrelease can be given
 * the same unrounded byte count as vreserve or valloc. Two process-wide atomics, written by the
 * setters, cap the size of a single mapping and replace the figure availmem reports; zero turns
 * either off.
 */
#include "os/vmem.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace os {
namespace {

std::atomic<uint64_t> gLimit{0};
std::atomic<uint64_t> gAvail{0};

size_t roundpages(size_t bytes, bool* ok) {
  const size_t page = pagesize();
  // Keeps the sum below from wrapping round to a tiny size.
  if (bytes > SIZE_MAX - page) {
    *ok = false;
    return 0;
  }
  *ok = true;
  // With 4096-byte pages, 4097 + 4095 = 8192 is already a multiple and stays 8192, so two pages.
  // The mask works only for a page size that is a power of two.
  return (bytes + page - 1) & ~(page - 1);
}

void* mapbytes(size_t bytes, int prot) {
  bool ok = false;
  const size_t size = roundpages(bytes, &ok);
  if (!ok || size == 0) return nullptr;
  const uint64_t limit = gLimit.load(std::memory_order_relaxed);
  // The limit is checked per call and after rounding; earlier mappings do not count towards it.
  if (limit != 0 && size > limit) return nullptr;
  void* p = mmap(nullptr, size, prot, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

// One value from /proc/meminfo in bytes; -1 when it is not there.
int64_t meminfo(const char* key) {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return -1;
  char line[256];
  int64_t result = -1;
  const size_t keylen = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    // The colon test makes the key match a whole field name, not the start of a longer one.
    if (std::strncmp(line, key, keylen) == 0 && line[keylen] == ':') {
      unsigned long long kb = 0;
      if (std::sscanf(line + keylen + 1, "%llu", &kb) == 1) result = static_cast<int64_t>(kb) * 1024;
      break;
    }
  }
  std::fclose(f);
  return result;
}

}  // namespace

size_t pagesize() {
  static const size_t page = [] {
    long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<size_t>(p) : size_t{4096};
  }();
  return page;
}

void* vreserve(size_t bytes) { return mapbytes(bytes, PROT_NONE); }

void* valloc(size_t bytes) { return mapbytes(bytes, PROT_READ | PROT_WRITE); }

bool vcommit(void* address, size_t bytes) {
  if (!address) return false;
  bool ok = false;
  const size_t size = roundpages(bytes, &ok);
  return ok && mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

bool vguard(void* address, size_t bytes) {
  if (!address) return false;
  bool ok = false;
  const size_t size = roundpages(bytes, &ok);
  return ok && mprotect(address, size, PROT_NONE) == 0;
}

bool vrelease(void* address, size_t bytes) {
  if (!address) return true;
  bool ok = false;
  const size_t size = roundpages(bytes, &ok);
  return ok && munmap(address, size) == 0;
}

uint64_t availmem() {
  const uint64_t forced = gAvail.load(std::memory_order_relaxed);
  if (forced != 0) return forced;
  const int64_t avail = meminfo("MemAvailable");
  const int64_t swap = meminfo("SwapFree");
  if (avail >= 0) return static_cast<uint64_t>(avail) + static_cast<uint64_t>(swap > 0 ? swap : 0);
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return 0;
  // sysinfo counts in units of mem_unit bytes, hence the product.
  return (static_cast<uint64_t>(si.freeram) + si.freeswap) * si.mem_unit;
}

uint64_t totalphysmem() {
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return 0;
  return static_cast<uint64_t>(si.totalram) * si.mem_unit;
}

void setvmemlimit(uint64_t limit) { gLimit.store(limit, std::memory_order_relaxed); }

void setavailmem(uint64_t avail) { gAvail.store(avail, std::memory_order_relaxed); }

}  // namespace os
