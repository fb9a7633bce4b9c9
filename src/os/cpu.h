// Processor identification: CPUID and the time-stamp counter where the
// machine has them, else a fixed answer of a Pentium-class processor.
#pragma once
#include <cstdint>

namespace os {

struct CpuInfo {
  bool hascpuid;         // false: only the Cyrix division test was possible
  bool cyrixtest;        // the flags survived an 8-bit division (no CPUID only)
  char vendor[13];       // from EBX, EDX, ECX of function 0, terminated
  uint32_t maxfunction;  // highest standard function
  uint32_t eax1;         // function 1: signature (family in bits 8-11)
  uint32_t edx1;         // function 1: feature bits
};

// What the processor reports, or the answer set by setcpuinfo.
CpuInfo cpuinfo();

// Test hook: report this instead of the machine (null goes back to the machine).
void setcpuinfo(const CpuInfo* info);

// The time-stamp counter; where the machine has none, a 1 GHz count from
// the monotonic clock. On the test clock, a 1 GHz count of its time, so that
// what is measured against the timer is the same on every run.
uint64_t readtsc();

}  // namespace os
