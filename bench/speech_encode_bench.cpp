// The builder's speech encoder on spoken phrases of the announcer, with a
// copy of the same samples as the reference. "speech_s_per_s" is the
// seconds of speech one core encodes in a second of processor time; the
// whole phrase set's seconds divided by it, and by the builder's threads,
// is the time the data set spends on it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tools/mkdata/announcer.h"
#include "tools/mkdata/writers/speech_writer.h"

namespace {

const std::vector<int16_t>& phrase() {
  static const std::vector<int16_t> s = mkdata::speakphrase("Alden Marsh here. Never up, never in. Give the putt a chance.");
  return s;
}

void BM_EncodeSpeech(benchmark::State& state) {
  const std::vector<int16_t>& s = phrase();
  for (auto _ : state) benchmark::DoNotOptimize(mkdata::encodespeech(s).data());
  state.counters["speech_s_per_s"] = benchmark::Counter(double(state.iterations()) * double(s.size()) / mkdata::kSpeechRate,
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeSpeech)->Unit(benchmark::kMillisecond);

void BM_CopySamples(benchmark::State& state) {
  const std::vector<int16_t>& s = phrase();
  std::vector<int16_t> d(s.size());
  for (auto _ : state) {
    std::memcpy(d.data(), s.data(), s.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(d.data());
  }
  state.counters["speech_s_per_s"] = benchmark::Counter(double(state.iterations()) * double(s.size()) / mkdata::kSpeechRate,
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopySamples);

}  // namespace
