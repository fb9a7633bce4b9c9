// IMA ADPCM sources: one continuous stream of 4-bit codes per sample (two
// a byte for mono, high nibble first; one frame a byte for stereo, left in
// the high nibble), starting at predictor 0 and step index 0.
#include <algorithm>
#include <cstring>
#include <new>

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

// One channel's decoder state. The floating-point build's predictor only
// ever holds whole numbers (it starts whole, takes whole differences and is
// clamped to whole bounds), so both builds keep it as an integer, with the
// same results; the floating-point build converts each sample on output.
struct Chan {
  int32_t predictor;
  int32_t index;
};

inline int32_t stepcode(Chan& c, int code) {
  const int32_t v = c.predictor + sndimadiffs[c.index][code];
  c.predictor = v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
  const int32_t i = c.index + kIndexStep[code & 7];
  c.index = i < 0 ? 0 : (i > 88 ? 88 : i);
  return c.predictor;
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
  Chan chan[CH], save[CH];
};

// Frames i .. i + count - 1 of a code stream into out from frame o.
template <int CH, bool INT>
inline void decodeframes(const uint8_t* codes, int32_t i, int32_t count, Chan* ch, void* out, int32_t o) {
  if (CH == 1) {
    // Two codes a byte, high nibble first: a byte at a time between an odd
    // first frame and an even last one.
    const int32_t end = i + count;
    if (i < end && (i & 1)) putdecoded<INT>(out, o++, stepcode(ch[0], codes[i++ >> 1] & 15));
    for (; i + 2 <= end; i += 2) {
      const uint8_t b = codes[i >> 1];
      putdecoded<INT>(out, o++, stepcode(ch[0], b >> 4));
      putdecoded<INT>(out, o++, stepcode(ch[0], b & 15));
    }
    if (i < end) putdecoded<INT>(out, o, stepcode(ch[0], codes[i >> 1] >> 4));
  } else {
    for (int32_t k = 0; k < count; ++k, ++o) {
      const uint8_t b = codes[i + k];
      putdecoded<INT>(out, 2 * o, stepcode(ch[0], b >> 4));
      putdecoded<INT>(out, 2 * o + 1, stepcode(ch[1], b & 15));
    }
  }
}

// The channels and the position are worked on in copies, written back at
// the end: the stores of decoded samples could otherwise reach the state,
// and every sample would wait on memory.
template <Variant V, int CH, bool INT>
int32_t imadecode(void* st, int32_t n, void** outp) {
  auto& s = *static_cast<ImaState<CH, INT>*>(st);
  using Silence = PcmIo<2, CH, INT>;
  if (V == ONCE && s.p >= s.frames) return -1;
  if (V == STREAMED && !s.head.buffer) return -1;
  if (n <= 0) return 0;
  void* out = *outp;
  Chan ch[CH];
  std::memcpy(ch, s.chan, sizeof ch);
  if (V == ONCE) {
    const int32_t o = std::min(n, s.frames - s.p);
    decodeframes<CH, INT>(s.data, s.p, o, ch, out, 0);
    Silence::silence(out, o, n - o);
    s.p += n;
    std::memcpy(s.chan, ch, sizeof ch);
    return 0;
  }
  if (V == LOOPED) {
    if (s.loopend <= 0) {
      Silence::silence(out, 0, n);
      std::memcpy(s.chan, ch, sizeof ch);
      return 0;
    }
    const uint8_t* data = s.data;
    int32_t p = s.p;
    for (int32_t o = 0; o < n;) {
      if (p >= s.loopend) {
        p = s.loopstart;
        std::memcpy(ch, s.save, sizeof ch);
      }
      if (p == s.loopstart && !s.saved) {
        std::memcpy(s.save, ch, sizeof ch);
        s.saved = 1;
      }
      // Up to the loop's end, or its start when that is still to come (the
      // state is saved there), without the tests.
      int32_t run = std::min(n - o, s.loopend - p);
      if (!s.saved && p < s.loopstart) run = std::min(run, s.loopstart - p);
      decodeframes<CH, INT>(data, p, run, ch, out, o);
      o += run;
      p += run;
    }
    s.p = p;
    std::memcpy(s.chan, ch, sizeof ch);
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
        break;
      }
      if (s.bufframes <= 0) {  // empty buffer: silence now, ask again next time
        s.bufframes = 0;
        Silence::silence(out, o, n - o);
        break;
      }
      int16_t h[4];
      std::memcpy(h, s.head.buffer, 8);
      for (int c = 0; c < CH; ++c) {
        ch[c].predictor = h[2 * c];
        // The step index comes from the stream: keep it inside the table.
        ch[c].index = h[2 * c + 1] < 0 ? 0 : (h[2 * c + 1] > 88 ? 88 : h[2 * c + 1]);
      }
    }
    decodeframes<CH, INT>(s.head.buffer + 8, s.bufpos++, 1, ch, out, o);
  }
  std::memcpy(s.chan, ch, sizeof ch);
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
