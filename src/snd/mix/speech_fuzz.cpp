// Any bytes as speech-codec data: decoded frame by frame, played once
// through the codec table (float and integer builds), and streamed in
// chunks cut where the input says. The bitstream has no lengths of its
// own, so every read must stop at the sample's or the chunk's last byte.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "snd/mix/codecs.h"
#include "snd/mix/mixer.h"
#include "snd/mix/speech.h"

namespace {

std::vector<std::vector<uint8_t>> gChunks;
size_t gNext = 0;

// The stream's refill: the next chunk, an exact-size copy.
int32_t Fill(void* state, int32_t* frames) {
  auto* head = static_cast<SndStreamHead*>(state);
  if (gNext >= gChunks.size()) {
    head->buffer = nullptr;
    return -1;
  }
  std::vector<uint8_t>& c = gChunks[gNext++];
  head->buffer = c.data();
  *frames = SPEECH_FRAME * (1 + int32_t(c.size() % 3));
  sndstreambytes = int32_t(c.size());
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const bool integer = data[0] & 1;
  const int32_t frames = SPEECH_FRAME * (1 + data[0] % 5);
  std::vector<uint8_t> bits(data + 1, data + size);

  // Frame by frame, with the reader's position checked after each.
  static SpeechState direct;
  iSNDspeechinit(bits.data(), int32_t(bits.size()), &direct);
  for (int f = 0; f < 4; ++f) {
    iSNDspeechframe(&direct, integer);
    if (direct.bits.ptr > direct.bits.end) std::abort();
  }

  // Played once through the mixer's source.
  iSNDspeechinstall(integer);
  std::vector<float> out(size_t(frames) + 64);
  SrcDecodeFn decode = nullptr;
  SrcPositionFn position = nullptr;
  void* state = iSNDspeechstate(0);
  iSNDspeechsetlength(bits.data(), int32_t(bits.size()));
  sndcodectable[CODEC_SPEECH](state, bits.data(), frames, -1, -1, &decode, &position);
  if (decode) {
    void* p = out.data();
    decode(state, frames, &p);
  }

  // Streamed: the bytes in chunks whose lengths the first bytes choose.
  gChunks.clear();
  gNext = 0;
  for (size_t at = 0, k = 0; at < bits.size(); ++k) {
    const size_t n = 1 + bits[k % bits.size()] % 97;
    const size_t take = n < bits.size() - at ? n : bits.size() - at;
    gChunks.emplace_back(bits.begin() + long(at), bits.begin() + long(at + take));
    at += take;
  }
  auto saved = sndstreamfill;
  sndstreamfill = Fill;
  state = iSNDspeechstate(1);
  decode = nullptr;
  sndcodectable[CODEC_SPEECH + 2](state, nullptr, 0, -1, -1, &decode, &position);
  if (decode) {
    for (int i = 0; i < 16; ++i) {
      void* p = out.data();
      if (decode(state, 300, &p) < 0) break;
    }
  }
  sndstreamfill = saved;
  return 0;
}
