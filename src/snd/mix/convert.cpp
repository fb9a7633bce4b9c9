// Output converters: the mix buffer to device samples, saturating, and the
// clear and leave-MMX operations.
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "snd/mix/stages.h"

namespace {

inline void put16(uint8_t* d, int index, int32_t v) {
  const int16_t s = static_cast<int16_t>(v);
  std::memcpy(d + 2 * index, &s, 2);
}

inline int32_t lo16(uint32_t w) { return static_cast<int16_t>(w & 0xFFFF); }
inline int32_t hi16(uint32_t w) { return static_cast<int16_t>(w >> 16); }

// Nearest integer, ties to even as the FPU rounds by default, saturated.
inline int32_t roundsat16(float v) {
  if (!(v == v)) return 0;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<int32_t>(std::nearbyint(v));
}

}  // namespace

// ---- Floating-point set ------------------------------------------------------

void iSNDfloatout8mono(int32_t frames, const void* mix, void* destination) {
  const float* m = static_cast<const float*>(mix);
  uint8_t* d = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < frames; ++i) {
    const int32_t v = iSNDtruncsat(m[2 * i] + m[2 * i + 1]);
    d[i] = v > 65534 ? 255 : (v < -65536 ? 0 : static_cast<uint8_t>((v >> 9) + 128));
  }
}

void iSNDfloatout8stereo(int32_t frames, const void* mix, void* destination) {
  const float* m = static_cast<const float*>(mix);
  uint8_t* d = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < 2 * frames; ++i) {
    const int32_t v = iSNDtruncsat(m[i]);
    d[i] = v > 32767 ? 255 : (v < -32768 ? 0 : static_cast<uint8_t>((v >> 8) + 128));
  }
}

void iSNDfloatout16mono(int32_t frames, const void* mix, void* destination) {
  const float* m = static_cast<const float*>(mix);
  uint8_t* d = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < frames; ++i) {
    const int32_t v = iSNDtruncsat(m[2 * i] + m[2 * i + 1]);
    put16(d, i, v > 65534 ? 32767 : (v < -65536 ? -32768 : (v >> 1)));
  }
}

// The mix buffer and the destination are apart, so the order of the
// samples is free: eight at a time, each limited to the 16-bit range (not
// a number to 0) and rounded by the processor's conversion, which rounds
// to nearest in the same mode as nearbyint, then the rest one by one.
void iSNDfloatout16stereo(int32_t frames, const void* mix, void* destination) {
  const float* m = static_cast<const float*>(mix);
  uint8_t* d = static_cast<uint8_t*>(destination);
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128 hi = _mm_set1_ps(32767.0f), lo = _mm_set1_ps(-32768.0f);
  auto limited = [&](const float* at) {
    const __m128 v = _mm_loadu_ps(at);
    const __m128 number = _mm_and_ps(v, _mm_cmpeq_ps(v, v));
    return _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(number, hi), lo));
  };
  for (; i + 8 <= 2 * frames; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), _mm_packs_epi32(limited(m + i), limited(m + i + 4)));
#endif
  for (; i < 2 * frames; ++i) put16(d, i, roundsat16(m[i]));
}

// ---- MMX set -----------------------------------------------------------------

void iSNDmmxout8mono(int32_t frames, const void* mix, void* destination) {
  const uint32_t* m = static_cast<const uint32_t*>(mix);
  uint8_t* d = static_cast<uint8_t*>(destination);
  for (int32_t i = frames - 1; i >= 0; --i) {
    const int32_t s = iSNDsat16(lo16(m[i]) + hi16(m[i]));
    d[i] = static_cast<uint8_t>((s >> 8) + 128);
  }
}

void iSNDmmxout8stereo(int32_t frames, const void* mix, void* destination) {
  const uint32_t* m = static_cast<const uint32_t*>(mix);
  uint8_t* d = static_cast<uint8_t*>(destination);
  for (int32_t i = frames - 1; i >= 0; --i) {
    d[2 * i] = static_cast<uint8_t>((iSNDsat16(2 * lo16(m[i])) >> 8) + 128);
    d[2 * i + 1] = static_cast<uint8_t>((iSNDsat16(2 * hi16(m[i])) >> 8) + 128);
  }
}

void iSNDmmxout16mono(int32_t frames, const void* mix, void* destination) {
  const uint32_t* m = static_cast<const uint32_t*>(mix);
  uint8_t* d = static_cast<uint8_t*>(destination);
  for (int32_t i = frames - 1; i >= 0; --i) put16(d, i, iSNDsat16(lo16(m[i]) + hi16(m[i])));
}

void iSNDmmxout16stereo(int32_t frames, const void* mix, void* destination) {
  const uint32_t* m = static_cast<const uint32_t*>(mix);
  uint8_t* d = static_cast<uint8_t*>(destination);
#if defined(__SSE2__)
  // Apart from the mix buffer, as above: doubled with saturation from the
  // last group of four frames to the first, then the frames before them.
  for (; frames >= 4; frames -= 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + frames - 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * (frames - 4)), _mm_adds_epi16(v, v));
  }
#endif
  for (int32_t i = frames - 1; i >= 0; --i) {
    put16(d, 2 * i, iSNDsat16(2 * lo16(m[i])));
    put16(d, 2 * i + 1, iSNDsat16(2 * hi16(m[i])));
  }
}

// ---- Clear and leave-MMX -------------------------------------------------------

void iSNDfloatclear(void* buffer, int32_t words) {
  if (words > 0) std::memset(buffer, 0, static_cast<size_t>(words) * 4);
}

void iSNDmmxclear(void* buffer, int32_t words) {
  if (words > 0) std::memset(buffer, 0, static_cast<size_t>(words) * 4);
  iSNDmmxleavemmx();
}

// Plain C++ keeps no MMX state, so there is nothing to leave.
void iSNDfloatleavemmx() {}
void iSNDmmxleavemmx() {}
