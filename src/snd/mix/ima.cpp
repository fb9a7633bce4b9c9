// IMA ADPCM sources: one continuous stream of 4-bit codes per sample (two
// a byte for mono, high nibble first; one frame a byte for stereo, left in
// the high nibble), starting at predictor 0 and step index 0.
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "snd/mix/codecs.h"
#include "snd/mix/pcmio.h"

const int16_t sndimasteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
int32_t sndimadiffs[89][16];

namespace {

const int8_t kIndexStep[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int32_t imadiff(int32_t step, int code) {
  int32_t d = step >> 3;
  if (code & 4) d += step;
  if (code & 2) d += step >> 1;
  if (code & 1) d += step >> 2;
  return (code & 8) ? -d : d;
}

template <bool INT>
struct Chan {
  std::conditional_t<INT, int32_t, float> predictor;
  int32_t index;
};

template <bool INT>
inline int32_t stepcode(Chan<INT>& c, int code) {
  if (INT) {
    int32_t v = static_cast<int32_t>(c.predictor) + sndimadiffs[c.index][code];
    c.predictor = v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
  } else {
    float v = static_cast<float>(c.predictor) + static_cast<float>(imadiff(sndimasteps[c.index], code));
    c.predictor = v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v);
  }
  int32_t i = c.index + kIndexStep[code & 7];
  c.index = i < 0 ? 0 : (i > 88 ? 88 : i);
  return static_cast<int32_t>(c.predictor);
}

enum Variant { ONCE, LOOPED, STREAMED };

template <int CH, bool INT>
struct ImaState {
  SndStreamHead head;  // streamed: current buffer (first field, for the hook)
  int32_t bufframes, bufpos;
  const uint8_t* data;
  int32_t frames;
  int32_t p;
  int32_t loopstart, loopend;  // loopend is the first frame not played
  uint8_t saved;
  Chan<INT> chan[CH], save[CH];
};

// Frame i of a code stream into out at frame o.
template <int CH, bool INT>
inline void decodeframe(const uint8_t* codes, int32_t i, Chan<INT>* ch, void* out, int32_t o) {
  if (CH == 1) {
    const uint8_t b = codes[i >> 1];
    putdecoded<INT>(out, o, stepcode<INT>(ch[0], (i & 1) ? (b & 15) : (b >> 4)));
  } else {
    const uint8_t b = codes[i];
    putdecoded<INT>(out, 2 * o, stepcode<INT>(ch[0], b >> 4));
    putdecoded<INT>(out, 2 * o + 1, stepcode<INT>(ch[1], b & 15));
  }
}

template <Variant V, int CH, bool INT>
int32_t imadecode(void* st, int32_t n, void** outp) {
  auto& s = *static_cast<ImaState<CH, INT>*>(st);
  using Silence = PcmIo<2, CH, INT>;
  if (V == ONCE && s.p >= s.frames) return -1;
  if (V == STREAMED && !s.head.buffer) return -1;
  if (n <= 0) return 0;
  void* out = *outp;
  if (!INT)
    for (auto& c : s.chan) c.predictor = std::trunc(static_cast<float>(c.predictor));
  if (V == ONCE) {
    int32_t o = 0;
    for (; o < n && s.p < s.frames; ++o, ++s.p) decodeframe<CH, INT>(s.data, s.p, s.chan, out, o);
    Silence::silence(out, o, n - o);
    s.p += n - o;
    return 0;
  }
  if (V == LOOPED) {
    if (s.loopend <= 0) {
      Silence::silence(out, 0, n);
      return 0;
    }
    for (int32_t o = 0; o < n; ++o) {
      if (s.p >= s.loopend) {
        s.p = s.loopstart;
        std::memcpy(s.chan, s.save, sizeof s.chan);
      }
      if (s.p == s.loopstart && !s.saved) {
        std::memcpy(s.save, s.chan, sizeof s.chan);
        s.saved = 1;
      }
      decodeframe<CH, INT>(s.data, s.p++, s.chan, out, o);
    }
    return 0;
  }
  for (int32_t o = 0; o < n; ++o) {
    if (s.bufpos >= s.bufframes) {
      const int32_t r = sndstreamfill ? sndstreamfill(&s, &s.bufframes) : -1;
      s.bufpos = 0;
      if (r != 0 || !s.head.buffer) {
        s.head.buffer = nullptr;
        s.bufframes = 0;
        Silence::silence(out, o, n - o);
        return 0;
      }
      if (s.bufframes <= 0) {  // empty buffer: silence now, ask again next time
        s.bufframes = 0;
        Silence::silence(out, o, n - o);
        return 0;
      }
      int16_t h[4];
      std::memcpy(h, s.head.buffer, 8);
      for (int c = 0; c < CH; ++c) {
        s.chan[c].predictor = h[2 * c];
        // The step index comes from the stream: keep it inside the table.
        s.chan[c].index = h[2 * c + 1] < 0 ? 0 : (h[2 * c + 1] > 88 ? 88 : h[2 * c + 1]);
      }
    }
    decodeframe<CH, INT>(s.head.buffer + 8, s.bufpos++, s.chan, out, o);
  }
  return 0;
}

template <int CH, bool INT>
int32_t imaposition(void* st) {
  return static_cast<ImaState<CH, INT>*>(st)->p;
}

template <Variant V, int CH, bool INT>
int32_t imastart(void* st, const void* data, int32_t frames, int32_t loopstart, int32_t loopend,
                 SrcDecodeFn* decode, SrcPositionFn* position) {
  static_assert(sizeof(ImaState<CH, INT>) <= MIX_CODECSTATE);
  auto* s = new (st) ImaState<CH, INT>{};
  s->data = static_cast<const uint8_t*>(data);
  s->frames = frames;
  if (V == STREAMED) {
    static const uint8_t dummy[8] = {};
    s->head.buffer = dummy;
    s->head.stream = data;
    s->frames = 0;
  }
  if (V == LOOPED) {
    // The loop stays inside the sample's codes.
    if (loopend > frames) loopend = frames;
    if (loopstart < 0 || loopstart >= loopend) loopstart = 0;
    s->loopstart = loopstart;
    s->loopend = loopend;
  }
  *decode = imadecode<V, CH, INT>;
  *position = V == ONCE ? imaposition<CH, INT> : nullptr;
  return sizeof(ImaState<CH, INT>);
}

template <int CH, bool INT>
void installgroup(int base) {
  sndcodectable[base] = imastart<ONCE, CH, INT>;
  sndcodectable[base + 1] = imastart<LOOPED, CH, INT>;
  sndcodectable[base + 2] = imastart<STREAMED, CH, INT>;
}

}  // namespace

void iSNDimainstall(bool integer) {
  for (int i = 0; i < 89; ++i)
    for (int c = 0; c < 16; ++c) sndimadiffs[i][c] = imadiff(sndimasteps[i], c);
  if (integer) {
    installgroup<1, true>(CODEC_IMAMONO);
    installgroup<2, true>(CODEC_IMASTEREO);
  } else {
    installgroup<1, false>(CODEC_IMAMONO);
    installgroup<2, false>(CODEC_IMASTEREO);
  }
}
