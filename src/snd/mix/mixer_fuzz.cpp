// Any sample bytes, formats, loop points, levels and steps through the
// mixer: sources, resamplers and converters stay inside the sample data
// and the mixer's buffers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/sys/cpu.h"
#include "snd/mix/mixer.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  uint32_t get(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      v = v << 8 | (n ? *p : 0);
      if (n) ++p, --n;
    }
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r{data, size};
  cpummx = r.get(1) & 1;
  const uint32_t outflags = (1u << (r.get(1) & 3)) | 0x800;
  if (iSNDmixinit(outflags, nullptr) != 0) return 0;

  // Up to three voices; each takes a header and then its share of the bytes.
  std::vector<std::vector<uint8_t>> samples;
  const int voices = 1 + r.get(1) % 3;
  for (int v = 0; v < voices; ++v) {
    const uint32_t format = 1u << (r.get(1) & 3);
    const uint8_t kind = r.get(1) % 3;  // PCM, IMA or block ADPCM
    const bool is16 = format >= MIXFMT_16MONO;
    const bool stereo = format == MIXFMT_8STEREO || format == MIXFMT_16STEREO;
    int32_t compression = 0;
    if (kind == 1 && is16) compression = 2;
    if (kind == 2 && is16) compression = 7;
    const int32_t loopstart = static_cast<int16_t>(r.get(2));
    const int32_t loopend = static_cast<int16_t>(r.get(2));
    const uint32_t rate = r.get(3);
    const int32_t priority = r.get(1) % 101;
    const int32_t left = static_cast<int8_t>(r.get(1)), right = static_cast<int8_t>(r.get(1));
    const size_t take = std::min<size_t>(r.n, r.get(2));
    // Exactly the bytes the frame count needs, so that any overrun is seen.
    int32_t frames;
    size_t bytes;
    if (compression == 2) {
      frames = static_cast<int32_t>(stereo ? take : 2 * take);
      bytes = take;
    } else if (compression == 7) {
      const size_t bb = stereo ? 30 : 15;
      frames = static_cast<int32_t>(take / bb * 28);
      bytes = take / bb * bb;
    } else {
      const size_t fb = (is16 ? 2 : 1) * (stereo ? 2 : 1);
      frames = static_cast<int32_t>(take / fb);
      bytes = take / fb * fb;
    }
    samples.emplace_back(r.p, r.p + bytes);
    r.p += take;
    r.n -= take;
    iSNDmixstart(v, format, compression, MIXPLAY_MEMORY, samples.back().data(), frames, loopstart, loopend, left,
                 right, rate, priority, 0);
  }

  std::vector<uint8_t> out(4 * 1024);
  for (int pass = 0; pass < 24; ++pass) {
    const uint32_t op = r.get(1);
    const int32_t v = op % voices;
    if (op & 0x10) iSNDmixsetlevels(v, static_cast<int8_t>(r.get(1)), static_cast<int8_t>(r.get(1)));
    if (op & 0x20) iSNDmixsetrate(v, r.get(3));
    if (op & 0x40) iSNDmixstop(v);
    iSNDmixbuf(out.data(), 16 * (1 + static_cast<int32_t>(r.get(1) % 64)));
  }
  iSNDmixinit(outflags, nullptr);
  return 0;
}
