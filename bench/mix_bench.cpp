// The software mixer: one second of 16 voices of 22,050 Hz 16-bit samples
// (PCM, block ADPCM or IMA ADPCM, with or without a reverb send) mixed to
// 22,050 Hz 16-bit stereo. "cpu_per_audio_s" is the processor time that one
// second of sound takes on one core, "core_percent" the same as a share of
// the core (1 ms is 0.1 %).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/reference.h"
#include "lib/sys/cpu.h"
#include "snd/mix/mixer.h"
#include "snd/mix/reverb.h"

namespace {

constexpr int32_t kRate = 22050;
constexpr int32_t kChunk = 1024;  // frames per request, as a device ring asks
constexpr uint32_t kFlags = MIXFMT_16STEREO | 0x800;

// One second of each voice's data: random 16-bit samples, or random codes
// (with block headers of filters 0 to 3 and shifts 0 to 12 for block ADPCM).
std::vector<std::vector<uint8_t>> makevoices(int32_t compression) {
  std::vector<std::vector<uint8_t>> v(16);
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<uint8_t>(seed >> 16); };
  for (auto& d : v) {
    if (compression == MIXCOMP_NONE) {
      d.resize(2 * kRate);
    } else if (compression == MIXCOMP_IMA) {
      d.resize((kRate + 1) / 2);
    } else {
      d.resize((kRate + 27) / 28 * 15);
    }
    for (size_t i = 0; i < d.size(); ++i) {
      d[i] = next();
      if (compression == MIXCOMP_BLOCKADPCM && i % 15 == 0) d[i] = static_cast<uint8_t>((d[i] & 0x30) | (d[i] % 13));
    }
  }
  return v;
}

void mixsecond(benchmark::State& state, bool mmx, uint32_t step, int32_t compression = MIXCOMP_NONE,
               int32_t send = 0) {
  const int saved = cpummx;
  cpummx = mmx ? 1 : 0;
  iSNDmixinit(kFlags, nullptr);
  if (send) iSNDfxinitreverb(kRate);
  const std::vector<std::vector<uint8_t>> voices = makevoices(compression);
  for (int v = 0; v < 16; ++v)
    iSNDmixstart(v, MIXFMT_16MONO, compression, 1, voices[v].data(), kRate, 0, kRate - 1, 100 - 3 * v, 40 + 5 * v,
                 step, 50, send);
  std::vector<int16_t> out(2 * kChunk);
  benchref::CpuClock clock;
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
  state.counters["core_percent"] = 100 * clock.each(state);
  iSNDmixinit(kFlags, nullptr);
  cpummx = saved;
}

void BM_Mix16VoicesMmx(benchmark::State& s) { mixsecond(s, true, 0x10000); }
void BM_Mix16VoicesFloat(benchmark::State& s) { mixsecond(s, false, 0x10000); }
// The same voices a little off the output rate, so that every voice resamples.
void BM_Mix16VoicesMmxResampled(benchmark::State& s) { mixsecond(s, true, 0x10800); }
void BM_Mix16VoicesFloatResampled(benchmark::State& s) { mixsecond(s, false, 0x10800); }
// Every voice sending to the reverb.
void BM_Mix16VoicesMmxReverb(benchmark::State& s) { mixsecond(s, true, 0x10000, MIXCOMP_NONE, 64); }
void BM_Mix16VoicesFloatReverb(benchmark::State& s) { mixsecond(s, false, 0x10000, MIXCOMP_NONE, 64); }
// Compressed voices, decoded as they play.
void BM_Mix16VoicesMmxAdpcm(benchmark::State& s) { mixsecond(s, true, 0x10000, MIXCOMP_BLOCKADPCM); }
void BM_Mix16VoicesFloatAdpcm(benchmark::State& s) { mixsecond(s, false, 0x10000, MIXCOMP_BLOCKADPCM); }
void BM_Mix16VoicesMmxIma(benchmark::State& s) { mixsecond(s, true, 0x10000, MIXCOMP_IMA); }
void BM_Mix16VoicesFloatIma(benchmark::State& s) { mixsecond(s, false, 0x10000, MIXCOMP_IMA); }

BENCHMARK(BM_Mix16VoicesMmx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16VoicesFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16VoicesMmxResampled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16VoicesFloatResampled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16VoicesMmxReverb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16VoicesFloatReverb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16VoicesMmxAdpcm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16VoicesFloatAdpcm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16VoicesMmxIma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16VoicesFloatIma)->Unit(benchmark::kMillisecond);

}  // namespace
