/*
 * Fills the global processor flags from CPUID and measures the clock rate. The flags come first,
 * because they decide how getcpuspeed measures: by the time-stamp counter from family 5 on,
 * otherwise by counting divisions in a timed loop. Both ways wait on the library timer, which must
 * be running, and the result is snapped to a usual rate before it is stored.
 */
#include "lib/sys/cpu.h"

#include <cstdlib>
#include <cstring>

#include "lib/sys/fatal.h"
#include "lib/sys/timer.h"
#include "os/cpu.h"

std::atomic<int> cpupentium{0};
std::atomic<int> cpupentiumpro{0};
std::atomic<int> cpummx{0};
std::atomic<int> cputsc{0};
std::atomic<int> cpucmov{0};
std::atomic<int> cpuintel{0};
std::atomic<int> cpuamd{0};
std::atomic<int> cpucyrix{0};
char cpuvendor[13];
int cpufamily = 0;
std::atomic<int64_t> cpuspeed{0};

void detectcpu() {
  for (auto* f : {&cpupentium, &cpupentiumpro, &cpummx, &cputsc, &cpucmov, &cpuintel, &cpuamd, &cpucyrix})
    f->store(0);
  os::CpuInfo info = os::cpuinfo();
  if (!info.hascpuid) {
    cpucyrix = info.cyrixtest ? 1 : 0;
    return;
  }
  std::memcpy(cpuvendor, info.vendor, sizeof cpuvendor);
  cpuvendor[12] = 0;
  // Family and feature bits come from function 1; without it only the vendor string is set, and
  // the brand flags stay 0 too.
  if (info.maxfunction < 1) return;
  cpufamily = static_cast<int>((info.eax1 >> 8) & 0xF);
  cpupentium = cpufamily >= 5;
  cpupentiumpro = cpufamily >= 6;
  if (std::strcmp(cpuvendor, "GenuineIntel") == 0) cpuintel = 1;
  else if (std::strcmp(cpuvendor, "AuthenticAMD") == 0) cpuamd = 1;
  else if (std::strcmp(cpuvendor, "CyrixInstead") == 0) cpucyrix = 1;
  cpummx = (info.edx1 >> 23) & 1;
  cputsc = (info.edx1 >> 4) & 1;
  cpucmov = (info.edx1 >> 15) & 1;
}

namespace {

// Of passes 2 to 5 the second smallest (the smallest when there is only one).
uint64_t secondsmallest(const uint64_t* v, int n) {
  // An equal value counts as second: 7, 5, 9, 5 gives 5. A single freak low pass is thus ignored.
  uint64_t a = UINT64_MAX, b = UINT64_MAX;
  for (int i = 0; i < n; ++i) {
    if (v[i] < a) {
      b = a;
      a = v[i];
    } else if (v[i] < b) {
      b = v[i];
    }
  }
  return b != UINT64_MAX ? b : a;
}

// Each pass starts on a fresh tick and lasts a fifth of a second, 24 ticks at 120 Hz, hence the
// factor 5. The first pass is thrown away.
int64_t tscspeed(int hz) {
  uint64_t d[5];
  for (int pass = 0; pass < 5; ++pass) {
    waitticks(1);
    uint64_t t0 = os::readtsc();
    waitticks(hz / 5);
    d[pass] = os::readtsc() - t0;
  }
  return static_cast<int64_t>(secondsmallest(d + 1, 4) * 5);
}

int64_t loopspeed(int hz) {
  // The loop and its division are the calibration: one signed 32-bit
  // division and one read of the tick counter per pass.
  volatile int32_t dividend = 0x5555AAAA, divisor = 33, sink = 0;
  uint64_t n[5];
  for (int pass = 0; pass < 5; ++pass) {
    waitticks(1);
    uint32_t start = getticks();
    uint64_t count = 0;
    do {
      sink = dividend / divisor;
      ++count;
    } while (getticks() - start < static_cast<uint32_t>(hz / 4));
    n[pass] = count;
  }
  (void)sink;
  float persecond = static_cast<float>(secondsmallest(n + 1, 4) * 4);
  float reference, scale;
  if (cpupentiumpro) {
    reference = 233.0f;
    scale = 1.7743360390183594e-07f;
  } else if (cpupentium) {
    reference = 90.0f;
    scale = 6.382602557253541e-07f;
  } else if (cpucyrix) {
    reference = 166.0f;
    scale = 3.451746652841271e-07f;
  } else {
    reference = 33.0f;
    scale = 1.7696985141611276e-06f;
  }
  // Scale is the inverse of the reference processor's loop rate: about 5.636 million passes a
  // second give 233 MHz in the first case.
  float mhz = persecond * reference * scale;
  return static_cast<int64_t>(mhz * 1000000.0f);
}

}  // namespace

int64_t snapcpuspeed(int64_t measuredhz) {
  int64_t m = measuredhz / 1000000;
  double md = static_cast<double>(m);
  int64_t c30 = 30 * static_cast<int64_t>((md + 15) / 30);
  // Adding 0.1 keeps a product just under a whole number from losing 1 MHz, yet 166.67 still
  // becomes 166. For 199 the candidates are 210, 200 and 225, so 200 wins; on a tie the 33 1/3
  // multiple stays.
  int64_t c33 = static_cast<int64_t>(33.33333333333334 * static_cast<double>(static_cast<int64_t>((md + 16.66666666666667) * 0.03)) + 0.1);
  int64_t c75 = 75 * static_cast<int64_t>((md + 37.5) / 75);
  int64_t r = c33;
  if (std::llabs(c30 - m) < std::llabs(r - m)) r = c30;
  if (std::llabs(c75 - m) < std::llabs(r - m)) r = c75;
  return r * 1000000;
}

int64_t getcpuspeed() {
  int hz = timerhz.load();
  if (hz == 0) {
    FATAL("getcpuspeed - INITTIMER REQUIRED TO DETERMINE CLOCK RATE\n");
    return 0;
  }
  // A clear flag may only mean that detection has not run yet.
  if (!cputsc) detectcpu();
  int64_t measured = cpupentium ? tscspeed(hz) : loopspeed(hz);
  int64_t speed = snapcpuspeed(measured);
  cpuspeed = speed;
  return speed;
}
