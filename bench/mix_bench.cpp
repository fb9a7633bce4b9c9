// The software mixer: one second of 16 voices of 22,050 Hz 16-bit PCM mixed
// to 22,050 Hz 16-bit stereo. "cpu_per_audio_s" is the processor time that
// one second of sound takes on one core (1 ms of it is 0.1 % of the core).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "lib/sys/cpu.h"
#include "snd/mix/mixer.h"

namespace {

constexpr int32_t kRate = 22050;
constexpr int32_t kChunk = 1024;  // frames per request, as a device ring asks
constexpr uint32_t kFlags = MIXFMT_16STEREO | 0x800;

std::vector<std::vector<int16_t>> makevoices() {
  std::vector<std::vector<int16_t>> v(16, std::vector<int16_t>(kRate));
  uint32_t seed = 12345;
  for (auto& s : v)
    for (auto& x : s) {
      seed = seed * 1103515245u + 12345u;
      x = static_cast<int16_t>(seed >> 16);
    }
  return v;
}

void mixsecond(benchmark::State& state, bool mmx, uint32_t step) {
  const int saved = cpummx;
  cpummx = mmx ? 1 : 0;
  iSNDmixinit(kFlags, nullptr);
  static const std::vector<std::vector<int16_t>> voices = makevoices();
  for (int v = 0; v < 16; ++v)
    iSNDmixstart(v, MIXFMT_16MONO, 0, 1, voices[v].data(), kRate, 0, kRate - 1, 100 - 3 * v, 40 + 5 * v, step,
                 50, 0);
  std::vector<int16_t> out(2 * kChunk);
  for (auto _ : state) {
    // One second: 21 requests of 1,024 frames and one of the remaining 546,
    // rounded up to the 16 frames the mixer works in.
    for (int32_t done = 0; done < kRate; done += kChunk) {
      const int32_t n = kRate - done < kChunk ? ((kRate - done + 15) & ~15) : kChunk;
      iSNDmixbuf(out.data(), n);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["cpu_per_audio_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  iSNDmixinit(kFlags, nullptr);
  cpummx = saved;
}

void BM_Mix16VoicesMmx(benchmark::State& s) { mixsecond(s, true, 0x10000); }
void BM_Mix16VoicesFloat(benchmark::State& s) { mixsecond(s, false, 0x10000); }
// The same voices a little off the output rate, so that every voice resamples.
void BM_Mix16VoicesMmxResampled(benchmark::State& s) { mixsecond(s, true, 0x10800); }
void BM_Mix16VoicesFloatResampled(benchmark::State& s) { mixsecond(s, false, 0x10800); }

BENCHMARK(BM_Mix16VoicesMmx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16VoicesFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16VoicesMmxResampled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16VoicesFloatResampled)->Unit(benchmark::kMillisecond);

}  // namespace
