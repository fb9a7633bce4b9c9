// The speech decoder: one second of speech (22,050 samples, 51 frames of
// 432) decoded from a bit stream. The builder has no speech encoder, so the
// stream is a header and random bits, which the decoder takes as any other:
// every field is a table index or a code. "cpu_per_audio_s" is the
// processor time one second of speech takes on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "snd/mix/speech.h"

namespace {

constexpr int kRate = 22050;
constexpr int kFrames = (kRate + SPEECH_FRAME - 1) / SPEECH_FRAME;

std::vector<uint8_t> stream(int mode) {
  std::vector<uint8_t> b(64 * 1024);
  uint32_t seed = 2024u + uint32_t(mode);
  for (auto& x : b) {
    seed = seed * 1103515245u + 12345u;
    x = uint8_t(seed >> 23);
  }
  // Header: mode bit, then a threshold, gain and range of middling values.
  b[0] = uint8_t((b[0] & ~1u) | uint32_t(mode));
  return b;
}

void decode(benchmark::State& state, int mode, int integer) {
  static SpeechState s;
  const std::vector<uint8_t> bits = stream(mode);
  for (auto _ : state) {
    iSNDspeechinit(bits.data(), int32_t(bits.size()), &s);
    for (int f = 0; f < kFrames; ++f) iSNDspeechframe(&s, integer);
    benchmark::DoNotOptimize(speechframe(&s)[0]);
  }
  state.counters["cpu_per_audio_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SpeechFullRateSecond(benchmark::State& s) { decode(s, 0, 0); }
void BM_SpeechHalfRateSecond(benchmark::State& s) { decode(s, 1, 0); }
void BM_SpeechFullRateSecondInteger(benchmark::State& s) { decode(s, 0, 1); }

BENCHMARK(BM_SpeechFullRateSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpeechHalfRateSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpeechFullRateSecondInteger)->Unit(benchmark::kMicrosecond);

}  // namespace
