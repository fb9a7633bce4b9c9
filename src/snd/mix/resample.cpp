// Resamplers: a voice's frames stepped from the source rate to the output
// rate with a 16.16 step r (source frames per output frame). Output frame j
// of a block lies at source position f + j * r, f being the fraction carried
// over from the block before.
//
// History frames that a block needs from the block before are kept in the
// state and read in front of the new source frames, so that frames a source
// hands out in place inside its sample data are never written to.
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "snd/mix/stages.h"

namespace {

// ---- Sample layouts ---------------------------------------------------------

struct FloatFmt {
  using T = float;
  static T get(const MixFrame& f, int c) { return f.f[c]; }
  static void put(MixFrame& f, int c, T v) { f.f[c] = v; }
  static T interp(T s0, T s1, uint32_t t) {
    float w = static_cast<float>(t) * MIX_FRACUNIT;
    return s0 * (1.0f - w) + s1 * w;
  }
};

struct Mmx16Fmt {
  using T = int16_t;
  static T get(const MixFrame& f, int c) { return f.s[c]; }
  static void put(MixFrame& f, int c, T v) { f.s[c] = v; }
  static T interp(T s0, T s1, uint32_t t) {
    int32_t w0 = static_cast<int32_t>((65535u - t) >> 1), w1 = static_cast<int32_t>(t >> 1);
    return static_cast<T>((s0 * w0 + s1 * w1) >> 15);
  }
};

struct Mmx8Fmt {
  using T = int8_t;
  static T get(const MixFrame& f, int c) { return f.b[c]; }
  static void put(MixFrame& f, int c, T v) { f.b[c] = v; }
  static T interp(T s0, T s1, uint32_t t) {
    int32_t w0 = static_cast<int32_t>((65535u - t) >> 1), w1 = static_cast<int32_t>(t >> 1);
    return static_cast<T>((s0 * 256 * w0 + s1 * 256 * w1) >> 23);
  }
};

// Source frames with up to two history frames in front of them.
template <class F, int CH>
struct Virtual {
  using T = typename F::T;
  const MixFrame* hist[2];
  int nhist;
  const T* src;
  T at(int32_t index, int c) const {
    if (index < nhist) return F::get(*hist[index], c);
    T v;
    std::memcpy(&v, src + (static_cast<size_t>(index - nhist) * CH + c), sizeof(T));
    return v;
  }
  void frame(int32_t index, MixFrame& out) const {
    for (int c = 0; c < CH; ++c) F::put(out, c, at(index, c));
  }
};

inline int32_t whole(uint64_t p) { return static_cast<int32_t>(p >> 16); }

// ---- Point sampling (floating-point set, low quality) ---------------------

void pointsetrate(ResamplerState* rs, uint32_t step) { rs->step = step; }

int32_t pointneeded(ResamplerState* rs, int32_t n) {
  const uint64_t r = rs->step, f = rs->fraction;
  if (r == 0x10000) return n;
  if (n <= 0) return 0;
  if (r > 0x10000) return whole(r * n + f) - rs->hold;
  return whole(r * (n - 1) + f) + 1 - rs->hold;
}

template <int CH>
void pointresample(ResamplerState* rs, int32_t n, const void* source, void** output) {
  if (rs->step == 0x10000) {
    *output = const_cast<void*>(source);
    rs->hold = 0;
    return;
  }
  if (n <= 0) return;
  Virtual<FloatFmt, CH> v{{&rs->held, &rs->held}, rs->hold ? 1 : 0, static_cast<const float*>(source)};
  float* out = static_cast<float*>(*output);
  const uint64_t r = rs->step;
  uint64_t p = rs->fraction;
  for (int32_t j = 0; j < n; ++j, p += r)
    for (int c = 0; c < CH; ++c) out[CH * j + c] = v.at(whole(p), c);
  const uint64_t last = p - r;
  rs->hold = whole(p) == whole(last) ? 1 : 0;
  for (int c = 0; c < CH; ++c) rs->held.f[c] = out[CH * (n - 1) + c];
  rs->fraction = static_cast<uint32_t>(p & 0xFFFF);
}

template <int CH>
void pointstart(ResamplerState* rs, SetRateFn* setrate, NeededFn* needed, ResampleFn* resample) {
  rs->fraction = 0;
  rs->hold = 0;
  *setrate = pointsetrate;
  *needed = pointneeded;
  *resample = pointresample<CH>;
}

// ---- Interpolation (floating-point high quality, every MMX member) --------

enum Mode { DOWN, EQUAL, UP };
inline Mode modeof(uint32_t r) { return r > 0x10000 ? DOWN : (r == 0x10000 ? EQUAL : UP); }

inline int32_t lastpair(const ResamplerState* rs, int32_t n) {
  return whole(static_cast<uint64_t>(rs->step) * (n - 1) + rs->fraction) + 1;
}

int32_t equalneeded(ResamplerState*, int32_t n) { return n; }
void equalresample(ResamplerState*, int32_t, const void* source, void** output) {
  *output = const_cast<void*>(source);
}

// Output frames j .. n - 1 of a mono source read straight from src (the
// frame at index i is src[i - nhist]), from position p on: four at a time
// where the set's arithmetic allows it, as many as are left one by one.
// Answers the index of the last pair's first frame, and leaves p past the
// last step.
template <class F>
int32_t straightmono(const typename F::T* src, int32_t nhist, int32_t pos, int32_t j, int32_t n, uint64_t& p,
                     uint64_t r, typename F::T* out) {
  using T = typename F::T;
  int32_t idx = pos + whole(p);
#if defined(__SSE2__)
  // The four fractions from the low halves of the positions, which 32-bit
  // sums give exactly; the samples by index, built into registers (through
  // memory, four small stores would not reach the one wide load).
  const uint32_t r32 = static_cast<uint32_t>(r);
  const __m128i steps = _mm_setr_epi32(0, static_cast<int32_t>(r32), static_cast<int32_t>(2 * r32), static_cast<int32_t>(3 * r32));
  const __m128i low = _mm_set1_epi32(0xFFFF);
  auto fractions = [&] { return _mm_and_si128(_mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(p)), steps), low); };
  if constexpr (std::is_same_v<F, Mmx16Fmt>) {
    // Each frame's pair of samples is one 32-bit word, its weights
    // (65535 - t) / 2 and t / 2 another: the sum of both products,
    // shifted by 15, as the scalar member has it.
    for (; j + 4 <= n; j += 4) {
      const __m128i t = fractions();
      const __m128i weights = _mm_or_si128(_mm_srli_epi32(_mm_sub_epi32(low, t), 1), _mm_slli_epi32(_mm_srli_epi32(t, 1), 16));
      int32_t pair[4];
      for (int k = 0; k < 4; ++k, p += r) {
        idx = pos + whole(p);
        std::memcpy(&pair[k], src + (idx - nhist), 4);
      }
      const __m128i sum = _mm_madd_epi16(_mm_setr_epi32(pair[0], pair[1], pair[2], pair[3]), weights);
      const __m128i v = _mm_srai_epi32(sum, 15);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_packs_epi32(v, v));
    }
  } else if constexpr (std::is_same_v<F, FloatFmt>) {
    // s0 * (1 - w) + s1 * w lane by lane, in the same order of operations.
    const __m128 one = _mm_set1_ps(1.0f), unit = _mm_set1_ps(MIX_FRACUNIT);
    for (; j + 4 <= n; j += 4) {
      const __m128 w = _mm_mul_ps(_mm_cvtepi32_ps(fractions()), unit);
      __m128 pairs[2];
      for (int k = 0; k < 4; k += 2, p += 2 * r) {
        const float* a = src + (pos + whole(p) - nhist);
        const float* b = src + (pos + whole(p + r) - nhist);
        pairs[k / 2] = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(a)), reinterpret_cast<const __m64*>(b));
      }
      idx = pos + whole(p - r);
      const __m128 s0 = _mm_shuffle_ps(pairs[0], pairs[1], _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 s1 = _mm_shuffle_ps(pairs[0], pairs[1], _MM_SHUFFLE(3, 1, 3, 1));
      _mm_storeu_ps(out + j, _mm_add_ps(_mm_mul_ps(s0, _mm_sub_ps(one, w)), _mm_mul_ps(s1, w)));
    }
  }
#endif
  for (; j < n; ++j, p += r) {
    idx = pos + whole(p);
    const uint32_t t = static_cast<uint32_t>(p & 0xFFFF);
    T s0, s1;
    std::memcpy(&s0, src + (idx - nhist), sizeof(T));
    std::memcpy(&s1, src + (idx - nhist) + 1, sizeof(T));
    out[j] = F::interp(s0, s1, t);
  }
  return idx;
}

// Output frames 0 .. n - 1 of an interpolating member from position p on
// (frame indexes counted from pos): those that reach into the history, then
// those that lie wholly in the new source frames, read without asking where
// each frame is. Answers the index of the last pair's first frame, and
// leaves p past the last step.
template <class F, int CH>
int32_t interpolate(const Virtual<F, CH>& v, int32_t pos, int32_t n, uint64_t& p, uint64_t r, typename F::T* out) {
  using T = typename F::T;
  int32_t idx = 0;
  int32_t j = 0;
  for (; j < n; ++j, p += r) {
    idx = pos + whole(p);
    if (idx >= v.nhist) break;
    const uint32_t t = static_cast<uint32_t>(p & 0xFFFF);
    for (int c = 0; c < CH; ++c) out[CH * j + c] = F::interp(v.at(idx, c), v.at(idx + 1, c), t);
  }
  if (CH == 1 && j < n) return straightmono<F>(v.src, v.nhist, pos, j, n, p, r, out);
  for (; j < n; ++j, p += r) {
    idx = pos + whole(p);
    const uint32_t t = static_cast<uint32_t>(p & 0xFFFF);
    const T* s = v.src + static_cast<size_t>(idx - v.nhist) * CH;
    for (int c = 0; c < CH; ++c) {
      T s0, s1;
      std::memcpy(&s0, s + c, sizeof(T));
      std::memcpy(&s1, s + CH + c, sizeof(T));
      out[CH * j + c] = F::interp(s0, s1, t);
    }
  }
  return idx;
}

int32_t downneeded(ResamplerState* rs, int32_t n) {
  if (n <= 0) return 0;
  const int32_t k = lastpair(rs, n);
  const int32_t need = k + rs->skip + (rs->hasb ? 0 : 1);
  rs->skip = static_cast<int8_t>(whole(static_cast<uint64_t>(rs->step) * n + rs->fraction) - k);
  return need;
}

template <class F, int CH>
void downresample(ResamplerState* rs, int32_t n, const void* source, void** output) {
  if (n <= 0) return;
  using T = typename F::T;
  Virtual<F, CH> v{{&rs->b, &rs->b}, rs->hasb ? 1 : 0, static_cast<const T*>(source)};
  T* out = static_cast<T*>(*output);
  const uint64_t r = rs->step;
  const int32_t pos = rs->position;
  uint64_t p = rs->fraction;
  const int32_t idx = interpolate(v, pos, n, p, r, out);
  MixFrame b;
  v.frame(idx + 1, b);
  rs->b = b;
  rs->hasb = 1;
  rs->fraction = static_cast<uint32_t>(p & 0xFFFF);
  rs->position = rs->skip;
}

int32_t upneeded(ResamplerState* rs, int32_t n) {
  if (n <= 0) return 0;
  return lastpair(rs, n) + (rs->hasb ? 0 : 1) - rs->hasa;
}

template <class F, int CH>
void upresample(ResamplerState* rs, int32_t n, const void* source, void** output) {
  if (n <= 0) return;
  using T = typename F::T;
  Virtual<F, CH> v{{&rs->a, &rs->b}, rs->hasa + rs->hasb, static_cast<const T*>(source)};
  if (!rs->hasa) v.hist[0] = &rs->b;
  T* out = static_cast<T*>(*output);
  const uint64_t r = rs->step;
  uint64_t p = rs->fraction;
  const int32_t idx = interpolate(v, 0, n, p, r, out);
  MixFrame a, b;
  v.frame(idx, a);
  v.frame(idx + 1, b);
  // The next block still interpolates inside the same pair when the last
  // step did not reach the next source frame.
  if (whole(p) == idx) {
    rs->a = a;
    rs->hasa = 1;
  } else {
    rs->hasa = 0;
  }
  rs->b = b;
  rs->hasb = 1;
  rs->fraction = static_cast<uint32_t>(p & 0xFFFF);
  rs->position = 0;
}

template <class F, int CH>
void linearsetrate(ResamplerState* rs, uint32_t step) {
  const Mode m = modeof(step);
  if (m != modeof(rs->step)) {
    rs->position = 0;
    rs->fraction = 0;
    rs->hasa = rs->hasb = 0;
    rs->skip = 0;
  }
  rs->step = step;
  if (!rs->neededslot || !rs->resampleslot) return;
  switch (m) {
    case DOWN:
      *rs->neededslot = downneeded;
      *rs->resampleslot = downresample<F, CH>;
      break;
    case EQUAL:
      *rs->neededslot = equalneeded;
      *rs->resampleslot = equalresample;
      break;
    case UP:
      *rs->neededslot = upneeded;
      *rs->resampleslot = upresample<F, CH>;
      break;
  }
}

template <class F, int CH>
void linearstart(ResamplerState* rs, SetRateFn* setrate, NeededFn* needed, ResampleFn* resample) {
  rs->position = 0;
  rs->fraction = 0;
  rs->hasa = rs->hasb = 0;
  std::memset(&rs->b, 0, sizeof rs->b);
  rs->skip = 1;
  rs->neededslot = needed;
  rs->resampleslot = resample;
  *setrate = linearsetrate<F, CH>;
  // Until a step is set, the members of the stored step's mode.
  const Mode m = modeof(rs->step);
  *needed = m == DOWN ? downneeded : (m == EQUAL ? equalneeded : upneeded);
  *resample = m == DOWN ? downresample<F, CH> : (m == EQUAL ? equalresample : upresample<F, CH>);
}

}  // namespace

void iSNDpointstartmono(ResamplerState* rs, SetRateFn* s, NeededFn* n, ResampleFn* r) { pointstart<1>(rs, s, n, r); }
void iSNDpointstartstereo(ResamplerState* rs, SetRateFn* s, NeededFn* n, ResampleFn* r) { pointstart<2>(rs, s, n, r); }
void iSNDlinearstartmono(ResamplerState* rs, SetRateFn* s, NeededFn* n, ResampleFn* r) {
  linearstart<FloatFmt, 1>(rs, s, n, r);
}
void iSNDlinearstartstereo(ResamplerState* rs, SetRateFn* s, NeededFn* n, ResampleFn* r) {
  linearstart<FloatFmt, 2>(rs, s, n, r);
}
void iSNDmmxresamplestart8mono(ResamplerState* rs, SetRateFn* s, NeededFn* n, ResampleFn* r) {
  linearstart<Mmx8Fmt, 1>(rs, s, n, r);
}
void iSNDmmxresamplestart8stereo(ResamplerState* rs, SetRateFn* s, NeededFn* n, ResampleFn* r) {
  linearstart<Mmx8Fmt, 2>(rs, s, n, r);
}
void iSNDmmxresamplestart16mono(ResamplerState* rs, SetRateFn* s, NeededFn* n, ResampleFn* r) {
  linearstart<Mmx16Fmt, 1>(rs, s, n, r);
}
void iSNDmmxresamplestart16stereo(ResamplerState* rs, SetRateFn* s, NeededFn* n, ResampleFn* r) {
  linearstart<Mmx16Fmt, 2>(rs, s, n, r);
}
