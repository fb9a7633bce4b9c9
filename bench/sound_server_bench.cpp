// The sound server's tick with 16 voices moving along envelopes, fades,
// tremolo and vibrato; a play request with its stop; adding a patch.
#include <benchmark/benchmark.h>

#include <vector>

#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "snd/core/core_test_support.h"
#include "snd/core/sndcore.h"
#include "snd/mix/mixer.h"
#include "tools/mkdata/writers/patch_writer.h"

namespace {

// Passed to SNDbankcreate as the bank's memory, and kept at file scope so that it outlives
// startsound().
std::vector<uint8_t> bankmemory;

// Runs at the head of each benchmark function, which the library may call several times while it
// settles the iteration count. The assign overwrites the previous bank's bytes, so every benchmark
// ends with iSNDbankremove before the next start.
int32_t startsound() {
  startsoundcore();
  bankmemory.assign(size_t(SNDbanksize(4)), 0);
  return SNDbankcreate(4, bankmemory.data());
}

// A layer that keeps every per-tick step busy: a long two-segment envelope,
// tremolo and vibrato, over a looped sample.
std::vector<uint8_t> busypatch() {
  mkdata::TaggedPatch t;
  mkdata::TaggedLayer l;
  l.envelope = std::vector<mkdata::EnvSegment>{{1000000, 10}, {-1, 10}};
  l.tremolo = std::vector<int8_t>(50, 100);
  l.vibrato = std::vector<int8_t>(30, 70);
  l.params = {{0x22, 20}, {0x0A, 2}};
  l.sample = mkdata::pcmsample(std::vector<int16_t>(4000, 100), 1, 22050);
  // 4000 samples at 22050 Hz last about 0.18 s; looping from the first to the last index, 3999,
  // keeps a voice sounding through a longer run.
  l.sample->loopstart = 0;
  l.sample->loopend = 3999;
  t.layers.push_back(l);
  return mkdata::writetaggedpatch(t);
}

void BM_ServerTick16Voices(benchmark::State& state) {
  const int32_t bank = startsound();
  std::vector<uint8_t> patch = busypatch();
  int32_t slot = -1;
  SNDbankaddpatch(bank, &slot, patch.data(), uint32_t(patch.size()));
  PlayDef def;
  SNDplaysetdef(&def);
  def.bank = int8_t(bank);
  def.slot = slot;
  for (int i = 0; i < SND_VOICES; ++i) SNDfade(SNDplay(&def), 1000000, 0);
  for (auto _ : state) {
    // The lock and unlock are timed along with the tick.
    iSNDlock();
    iSNDserver();
    iSNDunlock();
  }
  // Counted after the last tick and before the bank goes: fewer voices than were started means the
  // ticks had less work.
  state.counters["voices"] = 0;
  for (const SoundVoice& v : sndvoices) state.counters["voices"] += v.state == SNDVOICE_PLAYING;
  iSNDbankremove(-1);
}
BENCHMARK(BM_ServerTick16Voices);

void BM_PlayAndStop(benchmark::State& state) {
  const int32_t bank = startsound();
  std::vector<uint8_t> patch = busypatch();
  int32_t slot = -1;
  SNDbankaddpatch(bank, &slot, patch.data(), uint32_t(patch.size()));
  PlayDef def;
  SNDplaysetdef(&def);
  def.bank = int8_t(bank);
  def.slot = slot;
  // Stopping each play at once keeps voices from piling up between passes.
  for (auto _ : state) SNDstop(SNDplay(&def));
  iSNDbankremove(-1);
}
BENCHMARK(BM_PlayAndStop);

void BM_AddAndRemoveTaggedPatch(benchmark::State& state) {
  const int32_t bank = startsound();
  std::vector<uint8_t> patch = busypatch();
  for (auto _ : state) {
    // Reset each pass, since SNDbankaddpatch writes the slot that the removal then takes.
    int32_t slot = -1;
    SNDbankaddpatch(bank, &slot, patch.data(), uint32_t(patch.size()));
    SNDbankremovepatch(bank, slot);
  }
  iSNDbankremove(-1);
}
BENCHMARK(BM_AddAndRemoveTaggedPatch);

}  // namespace
