#include "lib/sys/running_sums.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define FM_SUMS_WIDE 1
#endif

namespace {

#if defined(__SSE2__)
// The running sums of one block of 16 bytes, from its first.
inline __m128i prefix16(__m128i x) {
  x = _mm_add_epi8(x, _mm_slli_si128(x, 1));
  x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
  x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
  return _mm_add_epi8(x, _mm_slli_si128(x, 8));
}
// The last byte of a block in all sixteen.
inline __m128i last16(__m128i x) { return _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_unpackhi_epi8(x, x), 0xFF), 0xFF); }
// One running sum over 32 bytes: each block's own sums, then the sum before
// them (in every byte of carry) added, and the first block's total into the
// second. The carry from one step to the next is one add, where a block's
// own last byte would be a chain of shuffles.
inline void sum32(__m128i& x, __m128i& y, __m128i& carry) {
  x = prefix16(x);
  y = prefix16(y);
  const __m128i tx = last16(x), ty = last16(y);
  y = _mm_add_epi8(y, _mm_add_epi8(carry, tx));
  x = _mm_add_epi8(x, carry);
  carry = _mm_add_epi8(carry, _mm_add_epi8(tx, ty));
}
#endif

// The bytes from i on.
inline void sumtail(uint8_t* p, size_t i, size_t n, RunningSums& s) {
  uint8_t sum1 = s.sum1, sum2 = s.sum2;
  for (; i < n; ++i) {
    sum1 = uint8_t(sum1 + p[i]);
    if (s.passes == 2) sum2 = uint8_t(sum2 + sum1);
    p[i] = s.passes == 2 ? sum2 : sum1;
  }
  s.sum1 = sum1, s.sum2 = sum2;
}

#if FM_SUMS_WIDE
// The same sums in vectors of 32 and of 64 bytes, on processors that have
// them: the running sums of each 16-byte lane as above, then each lane's
// total carried into the lanes after it, then the sum before the vector.
// Twice to four times the speed of the 16-byte blocks, which, for a post
// pass over the whole output, is a good part of the block's time.
[[gnu::target("avx2")]] inline __m256i sum32wide(__m256i x, __m256i& carry) {
  x = _mm256_add_epi8(x, _mm256_slli_si256(x, 1));
  x = _mm256_add_epi8(x, _mm256_slli_si256(x, 2));
  x = _mm256_add_epi8(x, _mm256_slli_si256(x, 4));
  x = _mm256_add_epi8(x, _mm256_slli_si256(x, 8));
  const __m256i t = _mm256_shuffle_epi8(x, _mm256_set1_epi8(15));  // each lane's total in all its bytes
  x = _mm256_add_epi8(x, _mm256_add_epi8(carry, _mm256_permute2x128_si256(t, t, 0x08)));  // low lane's into high
  carry = _mm256_add_epi8(carry, _mm256_add_epi8(t, _mm256_permute2x128_si256(t, t, 0x01)));
  return x;
}
[[gnu::target("avx2")]] void runningsums32(uint8_t* p, size_t n, RunningSums& s) {
  size_t i = 0;
  __m256i carry1 = _mm256_set1_epi8(char(s.sum1)), carry2 = _mm256_set1_epi8(char(s.sum2));
  for (; i + 32 <= n; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    x = sum32wide(x, carry1);
    if (s.passes == 2) x = sum32wide(x, carry2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), x);
  }
  s.sum1 = uint8_t(_mm256_cvtsi256_si32(carry1)), s.sum2 = uint8_t(_mm256_cvtsi256_si32(carry2));
  sumtail(p, i, n, s);
}
[[gnu::target("avx512bw")]] inline __m512i sum64(__m512i x, __m512i& carry) {
  x = _mm512_add_epi8(x, _mm512_bslli_epi128(x, 1));
  x = _mm512_add_epi8(x, _mm512_bslli_epi128(x, 2));
  x = _mm512_add_epi8(x, _mm512_bslli_epi128(x, 4));
  x = _mm512_add_epi8(x, _mm512_bslli_epi128(x, 8));
  const __m512i t = _mm512_shuffle_epi8(x, _mm512_set1_epi8(15));
  // The lanes' totals summed up to and including each lane: moved up one
  // lane and added, then two.
  // (The masked forms: GCC 12's plain ones warn of an undefined operand.)
  const __m512i zero = _mm512_setzero_si512();
  __m512i s = _mm512_add_epi8(t, _mm512_maskz_alignr_epi64(0xFF, t, zero, 6));
  s = _mm512_add_epi8(s, _mm512_maskz_alignr_epi64(0xFF, s, zero, 4));
  x = _mm512_add_epi8(x, _mm512_add_epi8(carry, _mm512_sub_epi8(s, t)));
  carry = _mm512_add_epi8(carry, _mm512_maskz_shuffle_i64x2(0xFF, s, s, 0xFF));
  return x;
}
[[gnu::target("avx512bw")]] void runningsums64(uint8_t* p, size_t n, RunningSums& s) {
  size_t i = 0;
  __m512i carry1 = _mm512_set1_epi8(char(s.sum1)), carry2 = _mm512_set1_epi8(char(s.sum2));
  for (; i + 64 <= n; i += 64) {
    __m512i x = _mm512_loadu_si512(p + i);
    x = sum64(x, carry1);
    if (s.passes == 2) x = sum64(x, carry2);
    _mm512_storeu_si512(p + i, x);
  }
  uint8_t last1[64], last2[64];  // each carry's bytes are all the same
  _mm512_storeu_si512(last1, carry1);
  _mm512_storeu_si512(last2, carry2);
  s.sum1 = last1[0], s.sum2 = last2[0];
  sumtail(p, i, n, s);
}
#endif

// In blocks of 16 bytes where the processor has them (every x86-64 has),
// else a byte at a time.
void runningsums16(uint8_t* p, size_t n, RunningSums& s) {
  size_t i = 0;
#if defined(__SSE2__)
  __m128i carry1 = _mm_set1_epi8(char(s.sum1)), carry2 = _mm_set1_epi8(char(s.sum2));
  for (; i + 32 <= n; i += 32) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    sum32(x, y, carry1);
    if (s.passes == 2) sum32(x, y, carry2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 16), y);
  }
  s.sum1 = uint8_t(_mm_cvtsi128_si32(carry1));
  s.sum2 = uint8_t(_mm_cvtsi128_si32(carry2));
#endif
  sumtail(p, i, n, s);
}

}  // namespace

bool runningsumswidth(int width) {
  switch (width) {
    case 1: return true;
#if defined(__SSE2__)
    case 16: return true;
#endif
#if FM_SUMS_WIDE
    // (The processor's features read first, in case this runs before the
    // runtime's own start-up has read them.)
    case 32: return __builtin_cpu_init(), __builtin_cpu_supports("avx2");
    case 64: return __builtin_cpu_init(), __builtin_cpu_supports("avx512bw");
#endif
    default: return false;
  }
}

void runningsums(uint8_t* p, size_t n, RunningSums& s, int width) {
  switch (width) {
#if FM_SUMS_WIDE
    case 64: return runningsums64(p, n, s);
    case 32: return runningsums32(p, n, s);
#endif
    case 16: return runningsums16(p, n, s);
    default: return sumtail(p, 0, n, s);
  }
}

void runningsums(uint8_t* p, size_t n, RunningSums& s) {
  static const int widest = runningsumswidth(64) ? 64 : runningsumswidth(32) ? 32 : 16;
  runningsums(p, n, s, widest);
}
