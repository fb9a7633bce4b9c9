// Speeds as fractions of memcpy's, on processor time and in the same run:
// wall time on a shared machine varies by a third, and a speed on its own
// says little about a machine of another make.
#pragma once
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace benchref {

// Processor seconds this thread has used.
inline double cpuseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor seconds of one memcpy of bytes between two warm buffers: the
// median of several rounds, so that an interruption is not counted.
inline double memcpyseconds(size_t bytes) {
  bytes = std::max<size_t>(bytes, 64);
  static std::vector<uint8_t> from, to;
  if (from.size() < bytes) {
    from.assign(bytes, 0x5A);
    to.assign(bytes, 0);
  }
  const int reps = static_cast<int>(std::max<size_t>(1, (size_t{8} << 20) / bytes));
  double rounds[7];
  for (double& each : rounds) {
    const double t0 = cpuseconds();
    for (int r = 0; r < reps; ++r) {
      std::memcpy(to.data(), from.data(), bytes);
      benchmark::ClobberMemory();
    }
    each = (cpuseconds() - t0) / reps;
  }
  std::sort(std::begin(rounds), std::end(rounds));
  return rounds[3];
}

// Started before a benchmark's loop; after it, sets "vs_memcpy": the speed
// over bytes per iteration as a fraction of memcpy's over the same bytes
// (1 = as fast as memcpy). The reference copies refbytes at a time (0: the
// same bytes), so that it runs from the same level of cache.
class CpuClock {
 public:
  CpuClock() : start_(cpuseconds()) {}
  double each(const benchmark::State& state) const {
    return (cpuseconds() - start_) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  }
  void vsmemcpy(benchmark::State& state, double bytes, size_t refbytes = 0) const {
    const double own = each(state);
    const size_t ref = refbytes ? refbytes : static_cast<size_t>(bytes);
    const double copy = memcpyseconds(ref) * bytes / static_cast<double>(ref);
    state.counters["vs_memcpy"] = own > 0 ? copy / own : 0;
  }

 private:
  double start_;
};

}  // namespace benchref
