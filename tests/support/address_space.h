// Holding a process to the address space it has, so that the next thread
// (its stack) or the next block of pages the system is asked for is refused,
// as on a machine run with a small ulimit -v. For death tests' children.
//
// The address sanitizer's shadow needs more address space as the process
// goes on, so its builds cannot be held: kAddressSpaceCanBeHeld is false
// there and the tests that need it skip.
#pragma once
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace fmtest {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeHeld = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kAddressSpaceCanBeHeld = false;
#else
constexpr bool kAddressSpaceCanBeHeld = true;
#endif
#else
constexpr bool kAddressSpaceCanBeHeld = true;
#endif

// Sets RLIMIT_AS to the process's present size (VmSize) and `spare` bytes
// more. True when the limit was set.
inline bool HoldAddressSpace(unsigned long spare = 0) {
  std::ifstream status("/proc/self/status");
  std::string line;
  unsigned long kb = 0;
  while (std::getline(status, line))
    if (std::sscanf(line.c_str(), "VmSize: %lu kB", &kb) == 1) break;
  if (kb == 0) return false;
  rlimit held{};
  held.rlim_cur = held.rlim_max = rlim_t(kb) * 1024 + spare;
  return setrlimit(RLIMIT_AS, &held) == 0;
}

}  // namespace fmtest
