// The 4-bit block ADPCM sources: blocks of 28 frames, each with a filter
// and shift header (15 bytes mono, 30 bytes stereo), predicted from the two
// previous samples with fixed second-order filters.
#include <cstring>
#include <new>
#include <type_traits>

#include "snd/mix/codecs.h"
#include "snd/mix/pcmio.h"
#include "snd/mix/stages.h"

float sndblockdeltafloat[16][16];
int32_t sndblockdeltaint[16][16];
const int32_t sndblockfilters[4][2] = {{0, 0}, {240, 0}, {460, -208}, {392, -220}};

namespace {

constexpr int kBlockFrames = 28;
const float kFilterFloat[4][2] = {{0.0f, 0.0f}, {0.9375f, 0.0f}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}};

template <bool INT>
using Sample = std::conditional_t<INT, int16_t, float>;

template <bool INT>
struct Chan {
  std::conditional_t<INT, int32_t, float> y1, y2;  // previous sample, the one before
};

// Filter indices above 3 predict nothing; shifts above 12 give no delta.
inline int filterof(int k) { return k > 3 ? 0 : k; }

// The filter's two coefficients and the shift's row of deltas, for one
// channel of one block.
template <bool INT>
struct Predictor {
  std::conditional_t<INT, int32_t, float> c1, c2;
  const std::conditional_t<INT, int32_t, float>* delta;
  Predictor(int filter, int shift) {
    if constexpr (INT) {
      c1 = sndblockfilters[filter][0];
      c2 = sndblockfilters[filter][1];
      delta = sndblockdeltaint[shift];
    } else {
      c1 = kFilterFloat[filter][0];
      c2 = kFilterFloat[filter][1];
      delta = sndblockdeltafloat[shift];
    }
  }
};

template <int CH, bool INT>
inline Sample<INT> step(Chan<INT>& c, const Predictor<INT>& f, int code) {
  if (INT) {
    int32_t y = f.c1 * static_cast<int32_t>(c.y1) + f.c2 * static_cast<int32_t>(c.y2) + f.delta[code];
    // Mono keeps the low 16 bits; stereo rounds and clamps.
    if (CH == 1)
      y = static_cast<int16_t>(y >> 8);
    else
      y = iSNDsat16((y + 128) >> 8);
    c.y2 = c.y1;
    c.y1 = y;
    return static_cast<Sample<INT>>(y);
  } else {
    const float y = f.c1 * static_cast<float>(c.y1) + f.c2 * static_cast<float>(c.y2) + f.delta[code];
    c.y2 = c.y1;
    c.y1 = y;
    return static_cast<Sample<INT>>(y);
  }
}

template <int CH>
constexpr int blockbytes() {
  return CH == 1 ? 15 : 30;
}

// One block of 28 frames into out (interleaved for stereo). The channels'
// history is copied in and out so that it stays in registers: the stores
// to out could otherwise reach it, and every sample would wait on memory.
template <int CH, bool INT>
void decodeblock(const uint8_t* b, Chan<INT>* ch, Sample<INT>* out) {
  if (CH == 1) {
    const Predictor<INT> f(filterof(b[0] >> 4), b[0] & 15);
    Chan<INT> c = ch[0];
    for (int i = 0; i < 14; ++i) {
      out[2 * i] = step<1, INT>(c, f, b[1 + i] >> 4);
      out[2 * i + 1] = step<1, INT>(c, f, b[1 + i] & 15);
    }
    ch[0] = c;
  } else {
    const Predictor<INT> fl(filterof(b[0] >> 4), b[1] >> 4), fr(filterof(b[0] & 15), b[1] & 15);
    Chan<INT> l = ch[0], r = ch[1];
    for (int i = 0; i < kBlockFrames; ++i) {
      out[2 * i] = step<2, INT>(l, fl, b[2 + i] >> 4);
      out[2 * i + 1] = step<2, INT>(r, fr, b[2 + i] & 15);
    }
    ch[0] = l;
    ch[1] = r;
  }
}

enum Variant { ONCE, LOOPED, STREAMED };

template <int CH, bool INT>
struct BlockState {
  SndStreamHead head;  // streamed: current buffer (first field, for the hook)
  int32_t bufframes;   // streamed: frames in the buffer
  int32_t bufpos;      // streamed: frames of it decoded
  const uint8_t* data;
  int32_t frames;
  int32_t p;           // frames decoded, in whole blocks
  int32_t block;       // next block to decode
  int32_t offset;      // first frame of that block to keep (looped)
  int32_t loopstart, loopend;
  int32_t nleft, leftpos;  // frames decoded beyond the last request
  Chan<INT> chan[CH], saved[CH];
  Sample<INT> left[kBlockFrames * CH];
};

// Decodes the next piece of the sample into tmp and answers its frames;
// 0 when there is nothing more (for streams: the hook had no data).
template <Variant V, int CH, bool INT>
int32_t produce(BlockState<CH, INT>& s, Sample<INT>* tmp) {
  constexpr int BB = blockbytes<CH>();
  if (V == ONCE) {
    if (s.p >= s.frames) return 0;
    decodeblock<CH, INT>(s.data + static_cast<size_t>(s.block) * BB, s.chan, tmp);
    ++s.block;
    s.p += kBlockFrames;
    return kBlockFrames;
  }
  if (V == LOOPED) {
    const int32_t lsb = s.loopstart / kBlockFrames, leb = s.loopend / kBlockFrames;
    if (s.block == lsb) std::memcpy(s.saved, s.chan, sizeof s.chan);
    if (s.offset == 0 && s.block != leb) {
      // A whole block inside the loop: straight where it goes.
      decodeblock<CH, INT>(s.data + static_cast<size_t>(s.block) * BB, s.chan, tmp);
      ++s.block;
      s.p += kBlockFrames;
      return kBlockFrames;
    }
    Sample<INT> blk[kBlockFrames * CH];
    decodeblock<CH, INT>(s.data + static_cast<size_t>(s.block) * BB, s.chan, blk);
    const int32_t end = s.block == leb ? s.loopend - leb * kBlockFrames : kBlockFrames - 1;
    const int32_t count = end - s.offset + 1;
    std::memcpy(tmp, blk + s.offset * CH, sizeof(Sample<INT>) * CH * count);
    if (s.block == leb) {
      std::memcpy(s.chan, s.saved, sizeof s.chan);
      s.block = lsb;
      s.offset = s.loopstart - lsb * kBlockFrames;
    } else {
      ++s.block;
      s.offset = 0;
    }
    s.p += count;
    return count;
  }
  // Streamed.
  if (s.bufpos >= s.bufframes) {
    const int32_t r = sndstreamfill ? sndstreamfill(&s, &s.bufframes) : -1;
    s.bufpos = 0;
    if (r != 0 || !s.head.buffer) {
      s.head.buffer = nullptr;
      s.bufframes = 0;
      return 0;
    }
    if (s.bufframes <= 0) {
      s.bufframes = 0;
      return 0;
    }
    // The buffer's header carries the decoder state.
    const uint8_t* h = s.head.buffer;
    int16_t v[4];
    std::memcpy(v, h, 8);
    for (int c = 0; c < CH; ++c) {
      s.chan[c].y1 = v[2 * c];
      s.chan[c].y2 = v[2 * c + 1];
    }
  }
  decodeblock<CH, INT>(s.head.buffer + 8 + static_cast<size_t>(s.bufpos / kBlockFrames) * BB, s.chan, tmp);
  int32_t count = s.bufframes - s.bufpos;
  if (count > kBlockFrames) count = kBlockFrames;
  s.bufpos += count;
  s.p += count;
  return count;
}

template <Variant V, int CH, bool INT>
int32_t blockdecode(void* st, int32_t n, void** outp) {
  auto& s = *static_cast<BlockState<CH, INT>*>(st);
  if (V == ONCE && s.nleft == 0 && s.p >= s.frames) return -1;
  if (V == STREAMED && !s.head.buffer) return -1;
  if (n <= 0) return 0;
  Sample<INT>* out = static_cast<Sample<INT>*>(*outp);
  int32_t o = 0;
  if (s.nleft > 0) {
    const int32_t c = s.nleft < n ? s.nleft : n;
    std::memcpy(out, s.left + s.leftpos * CH, sizeof(Sample<INT>) * CH * c);
    s.nleft -= c;
    s.leftpos += c;
    o = c;
  }
  while (o < n) {
    // A block decodes straight into the output while a whole one fits, and
    // through a copy only at the end of the request.
    Sample<INT> tmp[kBlockFrames * CH];
    Sample<INT>* to = n - o >= kBlockFrames ? out + o * CH : tmp;
    const int32_t got = (V == LOOPED && s.loopend < 0) ? 0 : produce<V, CH, INT>(s, to);
    if (got <= 0) {
      PcmIo<2, CH, INT>::silence(out, o, n - o);
      break;
    }
    const int32_t use = got < n - o ? got : n - o;
    if (to == tmp) std::memcpy(out + o * CH, tmp, sizeof(Sample<INT>) * CH * use);
    o += use;
    if (use < got) {
      std::memcpy(s.left, tmp + use * CH, sizeof(Sample<INT>) * CH * (got - use));
      s.nleft = got - use;
      s.leftpos = 0;
    }
  }
  return 0;
}

template <int CH, bool INT>
int32_t blockposition(void* st) {
  return static_cast<BlockState<CH, INT>*>(st)->p;
}

template <Variant V, int CH, bool INT>
int32_t blockstart(void* st, const void* data, int32_t frames, int32_t loopstart, int32_t loopend,
                   SrcDecodeFn* decode, SrcPositionFn* position) {
  static_assert(sizeof(BlockState<CH, INT>) <= MIX_CODECSTATE);
  auto* s = new (st) BlockState<CH, INT>{};
  s->data = static_cast<const uint8_t*>(data);
  s->frames = frames;
  if (V == STREAMED) {
    static const uint8_t dummy[8] = {};
    s->head.buffer = dummy;
    s->head.stream = data;
    s->frames = 0;
  }
  if (V == LOOPED) {
    // Loop points stay inside the sample's blocks.
    if (loopend > frames - 1) loopend = frames - 1;
    if (loopstart < 0 || loopstart > loopend) loopstart = 0;
    s->loopstart = loopstart;
    s->loopend = loopend;
  }
  *decode = blockdecode<V, CH, INT>;
  *position = V == ONCE ? blockposition<CH, INT> : nullptr;
  return sizeof(BlockState<CH, INT>);
}

template <int CH, bool INT>
void installgroup(int base) {
  sndcodectable[base] = blockstart<ONCE, CH, INT>;
  sndcodectable[base + 1] = blockstart<LOOPED, CH, INT>;
  sndcodectable[base + 2] = blockstart<STREAMED, CH, INT>;
}

}  // namespace

void iSNDblockadpcminstall(bool integer) {
  for (int shift = 0; shift < 16; ++shift)
    for (int code = 0; code < 16; ++code) {
      const int32_t signedcode = code >= 8 ? code - 16 : code;
      const int32_t delta = shift <= 12 ? (signedcode * 4096) >> shift : 0;
      sndblockdeltafloat[shift][code] = static_cast<float>(delta);
      sndblockdeltaint[shift][code] = delta * 256;
    }
  if (integer) {
    installgroup<1, true>(CODEC_BLOCKMONO);
    installgroup<2, true>(CODEC_BLOCKSTEREO);
  } else {
    installgroup<1, false>(CODEC_BLOCKMONO);
    installgroup<2, false>(CODEC_BLOCKSTEREO);
  }
}
