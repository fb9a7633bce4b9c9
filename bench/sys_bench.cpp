// The small helpers that sit in inner loops: angles, fixed point, the
// random generator, byte-order reads, the library's mutexes and the clock.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lib/sys/byteorder.h"
#include "lib/sys/fixed.h"
#include "lib/sys/threads.h"
#include "os/time.h"

static void BM_fixsin(benchmark::State& state) {
  int32_t a = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixsin(a));
    a += 0x123;
  }
}
BENCHMARK(BM_fixsin);

static void BM_fixsincos(benchmark::State& state) {
  int32_t a = 0, s, c;
  for (auto _ : state) {
    fixsincos(a, &s, &c);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(c);
    a += 0x123;
  }
}
BENCHMARK(BM_fixsincos);

static void BM_fixatan2(benchmark::State& state) {
  int32_t x = 1000, y = -37;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixatan2(y, x));
    y += 7;
    x -= 3;
  }
}
BENCHMARK(BM_fixatan2);

static void BM_fixmul(benchmark::State& state) {
  int32_t a = 0x18000, b = 0x10001;
  for (auto _ : state) {
    a = fixmul(a, b) | 1;
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_fixmul);

static void BM_rand32(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(rand32());
}
BENCHMARK(BM_rand32);

static void BM_getle32(benchmark::State& state) {
  uint8_t buf[64] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint32_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < 60; i += 4) sum += getle32(buf + i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * 60);
}
BENCHMARK(BM_getle32);

static void BM_lockunlock(benchmark::State& state) {
  Mutex* m = allocmutex();
  for (auto _ : state) {
    lockmutex(m);
    unlockmutex(m);
  }
  freemutex(m);
}
BENCHMARK(BM_lockunlock);

// The game's clock, read by every thread (the mixer, the timer, the network
// and the primary thread) many times a frame; with several readers at once
// they meet on the clock's lock.
static void BM_ticks(benchmark::State& state) {
  uint32_t sum = 0;
  for (auto _ : state) {
    sum += os::ticks();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ticks)->Threads(1)->Threads(4);
