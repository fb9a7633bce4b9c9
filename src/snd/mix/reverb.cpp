// Reverb delay stages.
#include "snd/mix/reverb.h"

#include <cstring>

#include "lib/sys/fatal.h"

ReverbState reverbstate;

namespace {

constexpr float kGain[REVERB_STAGES] = {0.5f, 0.5f, 0.6f, 0.6f};

bool isprime(int64_t n) {
  for (int64_t d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

}  // namespace

int32_t iSNDfxdelaylength(int32_t rate, float seconds) {
  double product = static_cast<double>(rate) * static_cast<double>(seconds);
  if (!(product < 2147483647.0)) product = 2147483647.0;
  int64_t n = product < 2.0 ? 2 : static_cast<int64_t>(product);
  while (!isprime(n)) ++n;
  return static_cast<int32_t>(n);
}

int32_t iSNDfxinitreverb(int32_t rate) {
  if (rate > 22050) {
    FATAL("iSNDfxinitreverb - RATES HIGHER THAN 22050 NOT SUPPORTED YET.\n");
    return -1;
  }
  ReverbState& r = reverbstate;
  std::memset(r.memory, 0, sizeof r.memory);
  // Each time factor is the one before times 0.7, kept as a float.
  float factor = 0.1f;
  int32_t start = 0;
  for (int i = 0; i < REVERB_STAGES; ++i) {
    ReverbStage& s = r.stage[i];
    s.start = start;
    s.length = iSNDfxdelaylength(rate, factor);
    s.read = 0;
    s.write = s.length - 1;
    s.z = 0.0f;
    start += s.length;
    factor = static_cast<float>(static_cast<double>(factor) * 0.7);
  }
  // The low-pass memories keep their values.
  r.ready = true;
  return 0;
}

void iSNDfxreverb(int32_t count, float* samples) {
  ReverbState& r = reverbstate;
  // Not set up: the stage regions are meaningless, so leave the block alone.
  if (!r.ready) return;
  for (int32_t n = 0; n < count; ++n) {
    float v = samples[n];
    for (int i = 0; i < REVERB_STAGES; ++i) {
      ReverbStage& s = r.stage[i];
      float* mem = r.memory + s.start;
      // Only the first L - 1 floats of the region are used.
      if (++s.write >= s.length - 1) s.write = 0;
      if (++s.read >= s.length - 1) s.read = 0;
      const float g = kGain[i];
      const float x = v + s.z;
      const float d = mem[s.read];
      mem[s.write] = x;
      s.z = g * d;
      v = d - g * x;
      if (i == 1 || i == 3) {
        float& m = r.lowpass[i >> 1];
        m = 0.75f * m + 0.25f * v;
        v = m;
      }
    }
    samples[n] = v;
  }
}
