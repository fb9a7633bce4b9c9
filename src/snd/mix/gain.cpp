// Gain stages: one voice's frames added into a mix or send buffer at its
// left and right levels.
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "snd/mix/stages.h"

// The packed accumulator keeps left in the low half of each word.
static_assert(std::endian::native == std::endian::little);

namespace {

// ---- Floating-point set ----------------------------------------------------
// Set-gain picks a loop by the levels so that silence and full level cost no
// multiplications. A channel at level 127 is added unscaled, so a full-level
// voice reaches the accumulator with exactly its sample values.

template <int CH>
inline float chan(const float* s, int i, int c) {
  return CH == 1 ? s[i] : s[2 * i + c];
}

// L and R: 0 leave the channel alone, 1 add unscaled, 2 scale.
template <int CH, int L, int R>
void floatmix(GainState* g, int32_t frames, const void* source, void* destination) {
  const float* s = static_cast<const float*>(source);
  float* d = static_cast<float*>(destination);
  const float gl = g->gl, gr = g->gr;
  for (int32_t i = 0; i < frames; ++i) {
    if (L == 1) d[2 * i] += chan<CH>(s, i, 0);
    if (L == 2) d[2 * i] += chan<CH>(s, i, 0) * gl;
    if (R == 1) d[2 * i + 1] += chan<CH>(s, i, 1);
    if (R == 2) d[2 * i + 1] += chan<CH>(s, i, 1) * gr;
  }
}

void mixnothing(GainState*, int32_t, const void*, void*) {}

template <int CH>
MixFn floatloop(int32_t left, int32_t right) {
  if (left == 0 && right == 0) return mixnothing;
  if (left == 0) return right == 127 ? floatmix<CH, 0, 1> : floatmix<CH, 0, 2>;
  if (right == 0) return left == 127 ? floatmix<CH, 1, 0> : floatmix<CH, 2, 0>;
  if (left == 127 && right == 127) return floatmix<CH, 1, 1>;
  if (left == 127) return floatmix<CH, 1, 2>;
  if (right == 127) return floatmix<CH, 2, 1>;
  return floatmix<CH, 2, 2>;
}

template <int CH>
void floatsetgain(GainState* g, int32_t left, int32_t right) {
  g->gl = static_cast<float>(left) * MIX_GAINUNIT;
  g->gr = static_cast<float>(right) * MIX_GAINUNIT;
  if (g->mixslot) *g->mixslot = floatloop<CH>(left, right);
}

template <int CH>
void floatmixstart(GainState* g, MixFn* mixslot, SetGainFn* setgainslot) {
  g->mixslot = mixslot;
  g->setgainslot = setgainslot;
  g->gl = g->gr = 0.0f;
  if (setgainslot) *setgainslot = floatsetgain<CH>;
  if (mixslot) *mixslot = mixnothing;
}

// ---- MMX set ---------------------------------------------------------------
// Each sample times its level word (level * 256), high 16 bits of the
// product kept, added to the accumulator half with signed saturation.
// 8-bit samples enter with the sample in the high byte.

inline int16_t mulhigh(int32_t sample16, int16_t word) {
  return static_cast<int16_t>((sample16 * static_cast<int32_t>(word)) >> 16);
}

inline int16_t addsat16(int16_t a, int32_t b) {
  const int32_t v = a + b;
  return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

template <int BYTES>
inline int32_t sample16(const uint8_t* p, int index) {
  if (BYTES == 1) return static_cast<int32_t>(static_cast<int8_t>(p[index])) * 256;
  int16_t v;
  std::memcpy(&v, p + 2 * index, 2);
  return v;
}

// The accumulator words are walked as pairs of 16-bit halves, left first:
// four frames at a time in the packed instructions the set is named for
// (the high half of each product, added with saturation), the rest one by
// one.
template <int BYTES, int CH>
void mmxmix(GainState* g, int32_t frames, const void* source, void* destination) {
  const uint8_t* s = static_cast<const uint8_t*>(source);
  int16_t* d = static_cast<int16_t*>(destination);
  const int16_t wl = g->wl, wr = g->wr;
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i w = _mm_setr_epi16(wl, wr, wl, wr, wl, wr, wl, wr);
  for (; i + 4 <= frames; i += 4) {
    __m128i x;
    if (BYTES == 2 && CH == 2) {
      x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    } else if (BYTES == 2) {
      x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 2 * i));
      x = _mm_unpacklo_epi16(x, x);
    } else {
      alignas(16) uint8_t bytes[16] = {};
      std::memcpy(bytes, s + CH * i, 4 * CH);
      // Each byte above a zero byte: the sample times 256.
      x = _mm_unpacklo_epi8(_mm_setzero_si128(), _mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
      if (CH == 1) x = _mm_unpacklo_epi16(x, x);
    }
    __m128i* at = reinterpret_cast<__m128i*>(d + 2 * i);
    _mm_storeu_si128(at, _mm_adds_epi16(_mm_loadu_si128(at), _mm_mulhi_epi16(x, w)));
  }
#endif
  for (; i < frames; ++i) {
    const int32_t xl = sample16<BYTES>(s, CH * i);
    const int32_t xr = CH == 1 ? xl : sample16<BYTES>(s, CH * i + 1);
    d[2 * i] = addsat16(d[2 * i], mulhigh(xl, wl));
    d[2 * i + 1] = addsat16(d[2 * i + 1], mulhigh(xr, wr));
  }
}

void mmxsetgain(GainState* g, int32_t left, int32_t right) {
  g->wl = static_cast<int16_t>(left * 256);
  g->wr = static_cast<int16_t>(right * 256);
}

template <int BYTES, int CH>
void mmxmixstart(GainState* g, MixFn* mixslot, SetGainFn* setgainslot) {
  g->mixslot = mixslot;
  g->setgainslot = setgainslot;
  g->wl = g->wr = 0;
  if (setgainslot) *setgainslot = mmxsetgain;
  if (mixslot) *mixslot = mmxmix<BYTES, CH>;
}

}  // namespace

void iSNDfloatmixstartmono(GainState* g, MixFn* m, SetGainFn* s) { floatmixstart<1>(g, m, s); }
void iSNDfloatmixstartstereo(GainState* g, MixFn* m, SetGainFn* s) { floatmixstart<2>(g, m, s); }
void iSNDmmxmixstart8mono(GainState* g, MixFn* m, SetGainFn* s) { mmxmixstart<1, 1>(g, m, s); }
void iSNDmmxmixstart8stereo(GainState* g, MixFn* m, SetGainFn* s) { mmxmixstart<1, 2>(g, m, s); }
void iSNDmmxmixstart16mono(GainState* g, MixFn* m, SetGainFn* s) { mmxmixstart<2, 1>(g, m, s); }
void iSNDmmxmixstart16stereo(GainState* g, MixFn* m, SetGainFn* s) { mmxmixstart<2, 2>(g, m, s); }
