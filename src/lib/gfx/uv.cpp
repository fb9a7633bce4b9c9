#include "lib/gfx/uv.h"

#include <cmath>
#include <cstring>
#if defined(__x86_64__) && defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "lib/sys/fatal.h"

namespace {

// 65536 / (8 s(u) s(v)), s(0) = 1, s(k) = sqrt(2) cos(k pi / 16): the scale of
// the AAN flow folded into the quantiser. Row u, column v.
constexpr int32_t kBase[8][8] = {
    {8192, 5906, 6270, 6967, 8192, 10426, 15137, 29692},
    {5906, 4258, 4520, 5023, 5906, 7517, 10913, 21407},
    {6270, 4520, 4799, 5332, 6270, 7980, 11585, 22725},
    {6967, 5023, 5332, 5925, 6967, 8867, 12873, 25251},
    {8192, 5906, 6270, 6967, 8192, 10426, 15137, 29692},
    {10426, 7517, 7980, 8867, 10426, 13270, 19266, 37791},
    {15137, 10913, 11585, 12873, 15137, 19266, 27969, 54864},
    {29692, 21407, 22725, 25251, 29692, 37791, 54864, 107619},
};

bool gInitialised = false;
uint32_t gLuma[128];
uint32_t gCb[128];
uint32_t gCr[128];
// Index v * 8 + u, and a 65th of 0 that a token without a value writes.
int32_t gQuant[65];

int32_t gCoefs[6][65];
int32_t gTemp[64];
int32_t gLumaSamples[16][16];
int32_t gCbSamples[8][8];
int32_t gCrSamples[8][8];

// round(w * k / 65536), halves up.
int roundscaled(int w, int k) {
  return static_cast<int>((static_cast<int64_t>(w) * k + 32768) >> 16);
}

int divtowardzero(int x, int d) { return x / d; }

int clampfield(int x, int limit) { return x > limit ? limit : (x < -limit ? -limit : x); }

int roundedfield(int x, int shift) {
  int d = 1 << shift;
  int h = d / 2;
  return divtowardzero(x >= 0 ? x + h : x - h, d);
}

// The entry a signed sample selects; out-of-range values wrap.
inline int entryof(int d) { return (d >> 1) & 127; }

// About v * sqrt(2)/2, in the integer form the flow is built on.
inline int64_t mulhalfroot2(int64_t v) {
  int64_t p = static_cast<int64_t>(static_cast<int32_t>(v)) * 1518500250LL;
  // floor of p / 2^32, then doubled
  return 2 * (p >> 32);
}

// The nearest integer to f, halves to even, as lrintf gives it in the
// default rounding mode, but without a call into the maths library for
// every sample: on x86-64 lrintf is this one instruction.
inline int64_t nearest(float f) {
#if defined(__x86_64__) && defined(__SSE__)
  return _mm_cvtss_si64(_mm_set_ss(f));
#else
  return std::lrintf(f);
#endif
}

// One 8-point inverse transform; inputs by frequency, outputs by position.
[[gnu::always_inline]] inline void transform(const int32_t* x, int xs, int32_t* y, int ys) {
  const float k1 = 1.3065630f, k2 = 0.5411961f, k3 = 0.3826834f;
  int64_t x0 = x[0], x1 = x[xs], x2 = x[2 * xs], x3 = x[3 * xs];
  int64_t x4 = x[4 * xs], x5 = x[5 * xs], x6 = x[6 * xs], x7 = x[7 * xs];
  int64_t z13 = x3 + x5, z10 = x5 - x3, z11 = x1 + x7, z12 = x1 - x7;
  int64_t t7 = z13 + z11;
  int64_t t11 = mulhalfroot2(z11 - z13);
  float fz10 = static_cast<float>(static_cast<int32_t>(z10));
  float fz12 = static_cast<float>(static_cast<int32_t>(z12));
  float fsum = static_cast<float>(static_cast<int32_t>(z10 + z12));
  float fa = fz12 * k1 - fsum * k3;
  float fb = fz10 * k2 + fsum * k3;
  int64_t A = nearest(fa);
  int64_t B = nearest(fb);
  int64_t p0 = t7 + A, p1 = t11 + A, p2 = t11 + B, p3 = B;
  int64_t s = x2 + x6, d = mulhalfroot2(x2 - x6);
  int64_t e0 = x0 + x4 + s + d, e1 = x0 - x4 + d, e2 = x0 - x4 - d, e3 = x0 + x4 - s - d;
  y[0] = static_cast<int32_t>(e0 + p0);
  y[7 * ys] = static_cast<int32_t>(e0 - p0);
  y[1 * ys] = static_cast<int32_t>(e1 + p1);
  y[6 * ys] = static_cast<int32_t>(e1 - p1);
  y[2 * ys] = static_cast<int32_t>(e2 + p2);
  y[5 * ys] = static_cast<int32_t>(e2 - p2);
  y[3 * ys] = static_cast<int32_t>(e3 + p3);
  y[4 * ys] = static_cast<int32_t>(e3 - p3);
}

// Which coefficients of a block are not 0, as the decoder stored them: the
// horizontal frequencies u that have any, and those that have any with
// v > 0. The inverse transform skips what is 0 by them: a column with only
// its v = 0 term transforms to that term in every row, and a row whose
// terms past u = 0 are all 0 (every row, when only u = 0 has terms)
// transforms to its u = 0 term in every sample, exactly as the full flow
// gives it.
struct Terms {
  uint32_t columns = 0;  // bit u: some (u, v) is not 0
  uint32_t deep = 0;     // bit u: some (u, v > 0) is not 0
};

// Columns: for each horizontal frequency u, over v into one value per row.
void uvidctpass1(const int32_t* coefs, const Terms& t) {
  for (int u = 0; u < 8; ++u) {
    const int32_t* c = coefs + u;
    if (!(t.deep >> u & 1)) {
      for (int r = 0; r < 8; ++r) gTemp[r * 8 + u] = c[0];
      continue;
    }
    transform(c, 8, gTemp + u, 8);
  }
}

// Rows: each row's 8 values over u into its samples.
void uvidctpass2(int32_t* out, int outpitch, const Terms& t) {
  if (t.columns <= 1) {
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) out[r * outpitch + c] = gTemp[r * 8];
    return;
  }
  for (int r = 0; r < 8; ++r) transform(gTemp + r * 8, 1, out + r * outpitch, 1);
}

struct BitReader {
  const uint8_t* data;
  int size;
  int bit;  // next bit position
  // Bits past the end read as 0, which decodes as single zero coefficients,
  // so a short stream still ends.
  uint32_t peek(int n) const {
    // n is at most 8: the field lies within the two bytes at the position.
    int byte = bit >> 3;
    uint32_t v = 0;
    if (byte < size) v = data[byte];
    if (byte + 1 < size) v |= static_cast<uint32_t>(data[byte + 1]) << 8;
    return (v >> (bit & 7)) & ((1u << n) - 1);
  }
  // The next 16 bits, within the three bytes at the position: four bytes
  // at once while they lie inside the data.
  uint32_t peek16() const {
    const int byte = bit >> 3;
    uint32_t v = 0;
    if (byte + 4 <= size) {
      v = static_cast<uint32_t>(data[byte]) | static_cast<uint32_t>(data[byte + 1]) << 8 |
          static_cast<uint32_t>(data[byte + 2]) << 16;
    } else {
      for (int k = 0; k < 3; ++k)
        if (byte + k < size) v |= static_cast<uint32_t>(data[byte + k]) << (8 * k);
    }
    return (v >> (bit & 7)) & 0xFFFF;
  }
  uint32_t get(int n) {
    uint32_t v = peek(n);
    bit += n;
    return v;
  }
};

// Every token by the 8 bits at its start (its first bit the lowest): its
// bits, the zero coefficients it stands for, whether a value follows them
// and the value (the escape's comes from the next 8 bits). A table in place
// of a choice per token, which the processor guessed wrong for as often as
// the tokens' kinds change.
struct Token {
  uint8_t bits, zeros, valued, escape;
  int8_t value;
};
constexpr Token tokenof(uint32_t f) {
  switch (f & 7) {
    case 0: return {3, 1, 0, 0, 0};
    case 4: return {3, 2, 0, 0, 0};
    case 2: return {3, 0, 1, 0, 1};
    case 6: return {3, 0, 1, 0, -1};
    case 1: return {8, static_cast<uint8_t>(2 * (f >> 3)), 0, 0, 0};
    case 5: return {8, static_cast<uint8_t>(2 * (f >> 3) + 1), 0, 0, 0};
    default: {
      const uint32_t s6 = f >> 2;
      if (s6 == 63) return {16, 0, 1, 1, 0};
      return {8, 0, 1, 0, static_cast<int8_t>(s6 & 32 ? static_cast<int>(s6) - 64 : static_cast<int>(s6))};
    }
  }
}
struct TokenTable {
  Token t[256];
  constexpr TokenTable() : t{} {
    for (uint32_t f = 0; f < 256; ++f) t[f] = tokenof(f);
  }
};
constexpr TokenTable kTokens;

inline int signed8(uint32_t v) { return static_cast<int8_t>(static_cast<uint8_t>(v)); }

// The block's coefficients into coefs, which holds 0 everywhere on entry;
// the indexes written go to written (at most 64, and room for a 65th), so
// that they alone are cleared after the block.
Terms uvdecodecoefs(BitReader& br, int32_t* coefs, uint8_t* written, int& nwritten) {
  Terms t;
  coefs[0] = signed8(br.get(8)) * gQuant[0];
  written[nwritten++] = 0;
  int n = 1;
  while (n < 64) {
    const uint32_t bits = br.peek16();
    const Token k = kTokens.t[bits & 0xFF];
    const int value = k.escape ? signed8(bits >> 8) : k.value;
    br.bit += k.bits;
    n += k.zeros;
    // A value at or past the 64th coefficient, or none, goes to the 65th,
    // whose quantiser is 0.
    const bool kept = k.valued && n < 64;
    const int idx = kept ? uvzigzag[n] : 64;
    const int32_t c = value * gQuant[idx];
    coefs[idx] = c;
    written[nwritten] = static_cast<uint8_t>(idx);
    nwritten += kept;
    n += k.valued;
  }
  // Which columns hold terms: the rows of frequencies ORed together.
  uint32_t any[8], deep[8];
  for (int u = 0; u < 8; ++u) {
    uint32_t d = 0;
    for (int v = 1; v < 8; ++v) d |= static_cast<uint32_t>(coefs[v * 8 + u]);
    deep[u] = d;
    any[u] = d | static_cast<uint32_t>(coefs[u]);
  }
  for (int u = 0; u < 8; ++u) {
    t.columns |= static_cast<uint32_t>(any[u] != 0) << u;
    t.deep |= static_cast<uint32_t>(deep[u] != 0) << u;
  }
  return t;
}

void uvconvertrow(int y, uint32_t* out) {
  const int32_t* ys = gLumaSamples[y];
  const int32_t* cbs = gCbSamples[y >> 1];
  const int32_t* crs = gCrSamples[y >> 1];
  for (int x = 0; x < 16; x += 2) {
    uint32_t c = gCb[(cbs[x >> 1] >> 17) & 127] + gCr[(crs[x >> 1] >> 17) & 127];
    out[x] = gLuma[(ys[x] >> 17) & 127] + c;
    out[x + 1] = gLuma[(ys[x + 1] >> 17) & 127] + c;
  }
}

}  // namespace

const uint8_t uvzigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

uint32_t uvpackcolour(int bpp, int r, int g, int b, uint8_t top) {
  if (bpp == 15 || bpp == 16) {
    int gshift = bpp == 16 ? 2 : 3;
    int glimit = bpp == 16 ? 63 : 31;
    int lr = clampfield(roundedfield(r, 3), 31);
    int lg = clampfield(roundedfield(g, gshift), glimit);
    int lb = clampfield(roundedfield(b, 3), 31);
    int hr = divtowardzero(r, 8), hg = divtowardzero(g, 1 << gshift), hb = divtowardzero(b, 8);
    int gpos = 5, rpos = bpp == 16 ? 11 : 10;
    int hgpos = 21, hrpos = bpp == 16 ? 27 : 26;
    // Two's complement fields: a negative field borrows from the next one up.
    int64_t v = lb + (static_cast<int64_t>(lg) << gpos) + (static_cast<int64_t>(lr) << rpos) +
                (static_cast<int64_t>(hb) << 16) + (static_cast<int64_t>(hg) << hgpos) +
                (static_cast<int64_t>(hr) << hrpos);
    return static_cast<uint32_t>(v);
  }
  int64_t v = b + (static_cast<int64_t>(g) << 8) + (static_cast<int64_t>(r) << 16) +
              (static_cast<int64_t>(top) << 24);
  return static_cast<uint32_t>(v);
}

void uvinitvideodecoder(int bpp, uint8_t top) {
  for (int i = 0; i < 128; ++i) {
    int w = static_cast<int8_t>(static_cast<uint8_t>(2 * i + 1));
    int l = w + 128;
    gLuma[i] = uvpackcolour(bpp, l, l, l, top);
    gCb[i] = uvpackcolour(bpp, 0, roundscaled(w, -22550), roundscaled(w, 116129), 0);
    gCr[i] = uvpackcolour(bpp, roundscaled(w, 91881), roundscaled(w, -46799), 0, 0);
  }
  gInitialised = true;
}

void uvsetquality(int quality) {
  if (!gInitialised) {
    fatalfile = "win\\uv";
    fatalline = 293;
    abortmessage("uvdecodedcblock - MUST CALL uvinitvideodecoder FIRST\n");
    return;
  }
  int c = 100 - quality;
  int a = 22 * c / 100 + 8;
  int b = 50 * c / 100 + 10 - a;
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) gQuant[v * 8 + u] = ((u + v) * b / 14 + a) * kBase[u][v];
}

int32_t uvquantiser(int u, int v) { return gQuant[v * 8 + u]; }

void uvdecodedcblock(int y0, int y1, int y2, int y3, int cb, int cr, void* destination, int pitch) {
  if (!gInitialised) {
    fatalfile = "win\\uv";
    fatalline = 356;
    abortmessage("uvdecodedcblock - MUST CALL uvinitvideodecoder FIRST\n");
    return;
  }
  auto level = [](int c) {
    return static_cast<int>((static_cast<int64_t>(c) * gQuant[0] + 32768) >> 16);
  };
  uint32_t chroma = gCb[entryof(level(cb))] + gCr[entryof(level(cr))];
  uint32_t q[4] = {gLuma[entryof(level(y0))] + chroma, gLuma[entryof(level(y1))] + chroma,
                   gLuma[entryof(level(y2))] + chroma, gLuma[entryof(level(y3))] + chroma};
  uint8_t* row = static_cast<uint8_t*>(destination);
  for (int y = 0; y < 16; ++y, row += pitch) {
    uint32_t* out = reinterpret_cast<uint32_t*>(row);
    uint32_t left = q[(y >> 3) * 2], right = q[(y >> 3) * 2 + 1];
    for (int x = 0; x < 8; ++x) out[x] = left;
    for (int x = 8; x < 16; ++x) out[x] = right;
  }
}

void uvdecodeblock(const uint8_t* payload, int size, void* destination, int pitch) {
  BitReader br{payload, size < 0 ? 0 : size, 0};
  Terms terms[6];
  uint8_t written[6][65];
  int nwritten[6] = {};
  for (int b = 0; b < 6; ++b) terms[b] = uvdecodecoefs(br, gCoefs[b], written[b], nwritten[b]);
  for (int b = 0; b < 4; ++b) {
    uvidctpass1(gCoefs[b], terms[b]);
    uvidctpass2(&gLumaSamples[(b >> 1) * 8][(b & 1) * 8], 16, terms[b]);
  }
  uvidctpass1(gCoefs[4], terms[4]);
  uvidctpass2(&gCbSamples[0][0], 8, terms[4]);
  uvidctpass1(gCoefs[5], terms[5]);
  uvidctpass2(&gCrSamples[0][0], 8, terms[5]);
  for (int b = 0; b < 6; ++b)
    for (int k = 0; k < nwritten[b]; ++k) gCoefs[b][written[b][k]] = 0;
  uint8_t* row = static_cast<uint8_t*>(destination);
  for (int y = 0; y < 16; ++y, row += pitch) uvconvertrow(y, reinterpret_cast<uint32_t*>(row));
}
