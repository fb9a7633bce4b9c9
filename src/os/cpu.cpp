#include "os/cpu.h"

#include <cstring>
#include <ctime>
#include <mutex>

#include "os/time.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define FM_X86 1
#endif

namespace os {
namespace {

std::mutex gLock;
bool gOverride = false;
CpuInfo gInfo{};

CpuInfo machine() {
  CpuInfo info{};
#ifdef FM_X86
  unsigned a, b, c, d;
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    info.hascpuid = true;
    info.maxfunction = a;
    std::memcpy(info.vendor + 0, &b, 4);
    std::memcpy(info.vendor + 4, &d, 4);
    std::memcpy(info.vendor + 8, &c, 4);
    info.vendor[12] = 0;
    if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
      info.eax1 = a;
      info.edx1 = d;
    }
    return info;
  }
#endif
  // A family-6 processor with MMX, conditional moves and a counter, so that
  // every machine picks the same routines as a usual x86 one.
  info.hascpuid = true;
  std::memcpy(info.vendor, "GenuineIntel", 13);
  info.maxfunction = 1;
  info.eax1 = 0x600;
  info.edx1 = (1u << 4) | (1u << 15) | (1u << 23);
  return info;
}

}  // namespace

CpuInfo cpuinfo() {
  {
    std::lock_guard<std::mutex> lock(gLock);
    if (gOverride) return gInfo;
  }
  return machine();
}

void setcpuinfo(const CpuInfo* info) {
  std::lock_guard<std::mutex> lock(gLock);
  gOverride = info != nullptr;
  if (info) {
    gInfo = *info;
    gInfo.vendor[12] = 0;
  }
}

uint64_t readtsc() {
  // On the test clock the program's time is the test's: a counter of the
  // machine's own would measure how quickly the test drives the clock.
  if (testclock()) return microseconds() * 1000;
#ifdef FM_X86
  return __rdtsc();
#else
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
#endif
}

}  // namespace os
