#include "lib/sys/unpack.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"

namespace {

enum class Head { notpacked, unknown, shortblock, ok };

struct Header {
  int code;       // the pack code with bit 0 cleared
  size_t dataoff; // first byte after the size field
  uint32_t size;  // unpacked size
};

uint32_t first2(const uint8_t* src) { return getbeint(src, 2); }

Head readheader(const uint8_t* src, size_t len, Header& h) {
  if (!src || len < 2) return Head::notpacked;
  uint8_t marker = src[1];
  if (marker != 0xFB && marker != 0x32) return Head::notpacked;
  h.code = src[0] & 0xFE;
  bool flag = src[0] & 1;
  bool extra;
  switch (h.code) {
    case 0x10:
    case 0x30:
    case 0x32:
    case 0x34: extra = flag; break;
    case 0x46: extra = flag && marker == 0xFB; break;
    case 0x4A: extra = false; break;
    default: return Head::unknown;
  }
  size_t sizeoff = extra ? 5 : 2;
  if (len < sizeoff + 3) return Head::shortblock;
  h.size = getbeint(src + sizeoff, 3);
  h.dataoff = sizeoff + 3;
  return Head::ok;
}

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Bytes a copy may write past its end when the output has room for them:
// later commands overwrite them, and nothing reads them before that.
constexpr size_t SLACK = 16;

// Copies len bytes from dist back, with the result of a copy one byte at a
// time, so that a copy that overlaps itself repeats its pattern. The output
// has room for len + SLACK bytes from d on.
inline void backcopy(uint8_t* d, size_t dist, size_t len) {
  const uint8_t* s = d - dist;
  if (dist >= 16) {
    // Each piece reads only bytes already in place. Most copies are short:
    // the first piece goes without a test.
    std::memcpy(d, s, 16);
    for (size_t i = 16; i < len; i += 16) std::memcpy(d + i, s + i, 16);
  } else if (dist >= 8) {
    for (size_t i = 0; i < len; i += 8) std::memcpy(d + i, s + i, 8);
  } else if (dist == 1) {
    std::memset(d, *s, len);
  } else if constexpr (std::endian::native == std::endian::little) {
    // The pattern of dist bytes repeated through a word; stores of it a
    // whole number of patterns apart then write the bytes that a byte
    // copy would.
    const unsigned bits = 8 * unsigned(dist);
    uint64_t p = load64(s) & ((uint64_t{1} << bits) - 1);
    for (unsigned have = bits; have < 64; have *= 2) p |= p << have;
    if (dist == 2 || dist == 4) {
      for (size_t i = 0; i < len; i += 16) {
        store64(d + i, p);
        store64(d + i + 8, p);
      }
    } else {
      const size_t step = 8 / dist * dist;
      for (size_t i = 0; i < len; i += step) store64(d + i, p);
    }
  } else {
    for (size_t i = 0; i < len; ++i) d[i] = s[i];
  }
}

// The longest copy a command holds, with its literals.
constexpr size_t LONGEST = 1028 + 3;

// The fields of a copy command, b0 below 0xE0, whose bytes start at p (2,
// 3 or 4 of them, as copybytes says).
struct CopyFields {
  size_t lit, len, dist;
};
inline size_t copybytes(uint32_t b0) { return b0 < 0x80 ? 2 : b0 < 0xC0 ? 3 : 4; }
inline CopyFields copyfields(const uint8_t* p) {
  const uint32_t b0 = p[0];
  if (b0 < 0x80) return {b0 & 3, ((b0 >> 2) & 7) + 3, (((b0 >> 5) & 3) << 8 | p[1]) + 1};
  if (b0 < 0xC0) return {size_t{p[1]} >> 6, (b0 & 0x3F) + 4, (uint32_t{p[1] & 0x3Fu} << 8 | p[2]) + 1};
  return {b0 & 3, (((b0 >> 2) & 3) << 8 | p[3]) + 5, (((b0 >> 4) & 1) << 16 | uint32_t{p[1]} << 8 | p[2]) + 1};
}

// Copy commands (0x10): literals from the input, then a copy of earlier
// output that may overlap itself. A function of its own: merged into
// unpack with the other decoders, its loop ran short of registers and kept
// a command's length in memory.
[[gnu::noinline]] bool decodecopy(const uint8_t* in, const uint8_t* end, uint8_t* out, size_t size) {
  size_t o = 0;
  for (;;) {
    // Far from the ends of both buffers no command can run past either,
    // and moves may spill over: only the distance needs a test.
    while (end - in >= 16 && size - o >= LONGEST + SLACK) {
      const uint32_t b0 = in[0];
      if (b0 >= 0xE0) {
        if (b0 >= 0xFC) break;
        const size_t lit = ((b0 & 0x1F) + 1) * 4;
        if (size_t(end - in) < 1 + lit + SLACK) break;
        ++in;
        for (size_t i = 0; i < lit; i += 16) std::memcpy(out + o + i, in + i, 16);
        in += lit;
        o += lit;
        continue;
      }
      const CopyFields c = copyfields(in);
      in += copybytes(b0);
      // Up to three literals, moved as four bytes: the copy overwrites
      // the extra ones.
      std::memcpy(out + o, in, 4);
      in += c.lit;
      o += c.lit;
      if (c.dist > o) return false;
      backcopy(out + o, c.dist, c.len);
      o += c.len;
    }

    // Near an end: one command with every test.
    if (in == end) return o == size;  // no end command, but nothing missing
    const uint32_t b0 = *in;
    if (b0 >= 0xE0) {
      ++in;
      const size_t lit = b0 < 0xFC ? ((b0 & 0x1F) + 1) * 4 : b0 & 3;
      if (size_t(end - in) < lit || size - o < lit) return false;
      std::memcpy(out + o, in, lit);
      in += lit;
      o += lit;
      if (b0 < 0xFC) continue;
      return o == size;
    }
    if (size_t(end - in) < copybytes(b0)) return false;
    const CopyFields c = copyfields(in);
    in += copybytes(b0);
    if (size_t(end - in) < c.lit || size - o < c.lit) return false;
    for (size_t i = 0; i < c.lit; ++i) out[o + i] = in[i];
    in += c.lit;
    o += c.lit;
    if (c.dist > o || size - o < c.len) return false;
    if (size - o >= c.len + SLACK) {
      backcopy(out + o, c.dist, c.len);
    } else {
      const uint8_t* from = out + o - c.dist;
      for (size_t i = 0; i < c.len; ++i) out[o + i] = from[i];
    }
    o += c.len;
  }
}

// A bit stream read most significant bit first, bounded by its bytes.
struct Bits {
  const uint8_t* p;
  size_t len;      // bytes
  uint64_t pos;    // bits consumed
  bool bad = false;

  // The next 57 bits or more at the top of a word; bits past the end read
  // as 0.
  uint64_t window() const {
    const size_t b = size_t(pos >> 3);
    uint64_t w = 0;
    if (b + 8 <= len) {
      std::memcpy(&w, p + b, 8);
      if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    } else {
      for (size_t i = 0; i < 8; ++i) w = w << 8 | (b + i < len ? p[b + i] : 0);
    }
    return w << (pos & 7);
  }
  uint32_t peek(int n) const { return uint32_t(window() >> (64 - n)); }  // 1 <= n <= 32
  void skip(int n) {
    pos += uint64_t(n);
    if (pos > uint64_t(len) * 8) bad = true;
  }
  uint32_t get(int n) {
    if (n == 0) return 0;
    uint32_t v = peek(n);
    skip(n);
    return v;
  }
  // z zero bits, a one, then z + 2 bits v: 2^(z+2) + v. More than 22 zeros,
  // or the end of the bits before the one, make the stream bad.
  uint32_t num() {
    if (bad) return 4;
    const int z = std::countl_zero(peek(24)) - 8;
    if (z > 22) {
      bad = true;
      return 4;
    }
    skip(z + 1);
    return (1u << (z + 2)) + get(z + 2);
  }
};

// Each byte becomes the sum (mod 256) of the bytes up to and including it.
void runningsum(uint8_t* p, size_t n) {
  size_t i = 0;
  uint8_t sum = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: their sums in four shifted adds, then the sum
  // before them added to each.
  __m128i before = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 1));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
    x = _mm_add_epi8(x, before);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), x);
    const __m128i last = _mm_unpackhi_epi8(x, x);  // byte 15 in bytes 14 and 15
    before = _mm_shuffle_epi32(_mm_shufflehi_epi16(last, 0xFF), 0xFF);
  }
  if (i) sum = p[i - 1];
#endif
  for (; i < n; ++i) p[i] = sum = uint8_t(sum + p[i]);
}

// Canonical Huffman with an escape symbol for runs, literals and the end.
bool decodehuffman(const uint8_t* src, size_t srclen, bool extra, uint8_t* out, size_t size) {
  Bits bits{src + 2, srclen - 2, 0};
  bits.skip(extra ? 48 : 24);
  uint32_t escape = bits.get(8);

  uint32_t count[17] = {}, firstc[17] = {}, base[17] = {};
  uint32_t first = 0, nsym = 0;
  int maxl = 0;
  for (int l = 1; !bits.bad; ++l) {
    if (l > 16) return false;
    uint32_t n = bits.num() - 4;
    if (bits.bad || n > (1u << l) || first + n > (1u << l)) return false;
    count[l] = n;
    firstc[l] = first;
    base[l] = nsym;
    nsym += n;
    if (nsym > 256) return false;
    if (n > 0 && (((first + n) << (16 - l)) & 0xFFFF) == 0) {
      maxl = l;
      break;
    }
    first = (first + n) * 2;
  }
  if (bits.bad || maxl == 0) return false;

  uint8_t sym[256];
  bool used[256] = {};
  uint32_t prev = 0xFF;
  for (uint32_t k = 0; k < nsym; ++k) {
    uint32_t d = bits.num() - 3;
    if (bits.bad) return false;
    uint32_t remaining = 256 - k;
    d = (d - 1) % remaining + 1;
    uint32_t x = prev;
    while (d) {
      x = (x + 1) & 0xFF;
      if (!used[x]) --d;
    }
    used[x] = true;
    sym[k] = uint8_t(x);
    prev = x;
  }

  // Codes of up to FAST bits by table (the length above the symbol, 0 for
  // a longer code); longer ones by their length's limit.
  constexpr int FAST = 11;
  uint16_t fast[1 << FAST] = {};
  for (int l = 1; l <= FAST && l <= maxl; ++l)
    for (uint32_t k = 0; k < count[l]; ++k) {
      uint32_t code = firstc[l] + k;
      uint32_t lo = code << (FAST - l), hi = lo + (1u << (FAST - l));
      for (uint32_t i = lo; i < hi; ++i) fast[i] = uint16_t(l << 8 | sym[base[l] + k]);
    }
  // The same bits as one or two bytes: the first symbol, the second (when
  // its code fits in the bits left), their count and their bits, so that
  // the short codes of most data go two to a look-up. Escapes are left to
  // the step below.
  uint32_t twice[1 << FAST];
  for (uint32_t i = 0; i < (1u << FAST); ++i) {
    const uint32_t e = fast[i], l = e >> 8;
    if (!l || (e & 0xFF) == escape) {
      twice[i] = 0;
      continue;
    }
    const uint32_t e2 = fast[(i << l) & ((1u << FAST) - 1)], l2 = e2 >> 8;
    if (l2 && l + l2 <= FAST && (e2 & 0xFF) != escape)
      twice[i] = (e & 0xFF) | (e2 & 0xFF) << 8 | 2u << 16 | (l + l2) << 24;
    else
      twice[i] = (e & 0xFF) | 1u << 16 | l << 24;
  }

  size_t o = 0;
  const uint64_t inbits = uint64_t(bits.len) * 8;
  for (;;) {
    // Far from both ends: up to five look-ups from one load of the stream,
    // 55 of its 57 bits, all inside the data.
    if (bits.pos + 64 <= inbits && size - o >= 10) {
      uint64_t w = bits.window();
      uint32_t used = 0;
      int k = 0;
      for (; k < 5; ++k) {
        const uint32_t e = twice[w >> (64 - FAST)];
        if (!e) break;
        out[o] = uint8_t(e);
        out[o + 1] = uint8_t(e >> 8);
        o += e >> 16 & 3;
        w <<= e >> 24;
        used += e >> 24;
      }
      bits.pos += used;
      if (k == 5) continue;
    }
    uint32_t p16 = bits.peek(16);
    uint32_t s;
    const uint32_t e = fast[p16 >> (16 - FAST)];
    int l = int(e >> 8);
    if (l) {
      s = e & 0xFF;
    } else {
      for (l = FAST + 1; l < maxl; ++l)
        if (count[l] && p16 < ((firstc[l] + count[l]) << (16 - l))) break;
      uint32_t c = p16 >> (16 - l);
      if (l > maxl || c < firstc[l] || c - firstc[l] >= count[l]) return false;
      s = sym[base[l] + c - firstc[l]];
    }
    bits.skip(l);
    if (bits.bad) return false;
    if (s != escape) {
      if (o >= size) return false;
      out[o++] = uint8_t(s);
      continue;
    }
    uint32_t r = bits.num() - 4;
    if (bits.bad) return false;
    if (r > 0) {
      if (o == 0 || size - o < r) return false;
      std::memset(out + o, out[o - 1], r);
      o += r;
    } else if (bits.get(1) == 0) {
      uint32_t v = bits.get(8);
      if (bits.bad || o >= size) return false;
      out[o++] = uint8_t(v);
    } else {
      if (bits.bad) return false;
      break;
    }
  }
  if (o != size) return false;

  int passes = 0;
  if (src[1] == 0xFB && (src[0] & 0xFE) == 0x32) passes = 1;
  if (src[1] == 0xFB && (src[0] & 0xFE) == 0x34) passes = 2;
  for (int pass = 0; pass < passes; ++pass) runningsum(out, size);
  return true;
}

// Byte-pair expansion: defined codes stand for two bytes, each of which may
// again be a code.
bool decodepairs(const uint8_t* in, const uint8_t* end, uint8_t* out, size_t size) {
  if (end - in < 2) return false;
  uint8_t esc = in[0];
  size_t npairs = in[1];
  in += 2;
  if (size_t(end - in) < npairs * 3) return false;
  bool defined[256] = {};
  uint8_t left[256], right[256];
  for (size_t i = 0; i < npairs; ++i, in += 3) {
    defined[in[0]] = true;
    left[in[0]] = in[1];
    right[in[0]] = in[2];
  }
  // The length of every byte's whole expansion, worked out once: 0 for a
  // code that contains itself, whose expansion never ends, and anything
  // longer than the output counted as just longer. Expansions of at most
  // SHORT bytes are also spelt out, so that each byte of the data is then
  // one move of SHORT bytes.
  constexpr int SHORT = 32;
  const uint32_t toolong = uint32_t(size) + 1;
  uint32_t full[256];
  alignas(16) uint8_t expansion[256][SHORT];
  {
    uint8_t state[256] = {};  // 0 not yet, 1 under way, 2 done
    uint8_t work[2 * 256 + 2];
    for (int c = 0; c < 256; ++c) {
      if (state[c]) continue;
      int sp = 0;
      work[sp++] = uint8_t(c);
      while (sp) {
        const uint8_t x = work[sp - 1];
        if (!defined[x]) {
          expansion[x][0] = x;
          full[x] = 1;
          state[x] = 2;
          --sp;
          continue;
        }
        if (state[x] == 0) {
          // Its halves first; one that is under way is a loop.
          state[x] = 1;
          for (uint8_t half : {left[x], right[x]})
            if (state[half] == 0) work[sp++] = half;
          continue;
        }
        --sp;
        if (state[x] == 2) continue;
        const uint8_t l = left[x], r = right[x];
        if (state[l] != 2 || state[r] != 2 || !full[l] || !full[r]) {
          full[x] = 0;
        } else {
          const uint32_t n = std::min(full[l] + full[r], toolong);
          full[x] = n;
          if (n <= SHORT) {
            std::memcpy(expansion[x], expansion[l], full[l]);
            std::memcpy(expansion[x] + full[l], expansion[r], full[r]);
          }
        }
        state[x] = 2;
      }
    }
  }
  // A longer expansion is copied from its latest place in the output, once
  // one is there: the first of each is written out pair by pair.
  constexpr size_t NONE = ~size_t{0};
  size_t latest[256];
  std::fill(std::begin(latest), std::end(latest), NONE);
  constexpr int STACK = 512;
  uint8_t stack[STACK];
  // The length of each byte that the loop below moves whole: the escape,
  // the longer expansions and those that never end take the full path.
  uint8_t quick[256];
  for (int c = 0; c < 256; ++c) quick[c] = c != esc && full[c] - 1 < SHORT ? uint8_t(full[c]) : 0;
  size_t o = 0;
  for (;;) {
    // Far from the end of the output each short expansion is one move of
    // SHORT bytes, of which the next ones overwrite the spare; four at a
    // time while all four are short, with one test for them.
    while (end - in >= 4 && size - o >= 4 * SHORT) {
      const size_t n0 = quick[in[0]], n1 = quick[in[1]], n2 = quick[in[2]], n3 = quick[in[3]];
      if (((n0 - 1) | (n1 - 1) | (n2 - 1) | (n3 - 1)) >= SHORT) break;
      std::memcpy(out + o, expansion[in[0]], SHORT);
      o += n0;
      std::memcpy(out + o, expansion[in[1]], SHORT);
      o += n1;
      std::memcpy(out + o, expansion[in[2]], SHORT);
      o += n2;
      std::memcpy(out + o, expansion[in[3]], SHORT);
      o += n3;
      in += 4;
    }
    while (in != end && size - o >= SHORT) {
      const size_t n = quick[*in];
      if (!n) break;
      std::memcpy(out + o, expansion[*in], SHORT);
      ++in;
      o += n;
    }
    if (in == end) return false;
    const uint8_t c = *in++;
    if (c == esc) {
      if (in == end) return false;
      uint8_t b = *in++;
      if (b == 0) break;
      if (o >= size) return false;
      out[o++] = b;
      continue;
    }
    const size_t n = full[c];
    if (n - 1 < SHORT) {
      if (size - o >= SHORT) {
        std::memcpy(out + o, expansion[c], SHORT);
      } else {
        if (size - o < n) return false;
        std::memcpy(out + o, expansion[c], n);
      }
      o += n;
      continue;
    }
    if (n == 0 || size - o < n) return false;
    if (latest[c] != NONE) {
      std::memcpy(out + o, out + latest[c], n);
      latest[c] = o;
      o += n;
      continue;
    }
    int sp = 0;
    stack[sp++] = c;
    while (sp) {
      const uint8_t x = stack[--sp];
      const size_t k = full[x];
      if (k <= SHORT) {
        std::memcpy(out + o, expansion[x], k);
      } else if (latest[x] != NONE) {
        std::memcpy(out + o, out + latest[x], k);
        latest[x] = o;
      } else {
        // Its place is known now; it is complete before anything else can
        // copy it, since a code never contains itself here.
        latest[x] = o;
        if (sp + 2 > STACK) return false;
        stack[sp++] = right[x];
        stack[sp++] = left[x];
        continue;
      }
      o += k;
    }
  }
  return o == size;
}

// Run-length commands. The output stops at the unpacked size: a nibble run
// of count 0 writes a byte that its count does not include, and the bytes of
// a last command beyond the size are dropped rather than written.
bool decoderuns(const uint8_t* in, const uint8_t* end, uint8_t* out, size_t size) {
  size_t o = 0;
  uint8_t fill = 0;
  auto put = [&](uint8_t v) {
    if (o < size) out[o++] = v;
  };
  while (o < size) {
    // Far from the end of the output no command reaches it: whole moves,
    // perhaps past the command's end, where the next one writes.
    if (size - o >= 64 + SLACK && size_t(end - in) >= 64 + SLACK) {
      const uint8_t c = *in++;
      const size_t n = c & 0x3F;
      switch (c >> 6) {
        case 0:
          for (size_t i = 0; i < n; i += 16) std::memcpy(out + o + i, in + i, 16);
          in += n;
          break;
        case 1:
          fill = *in++;
          [[fallthrough]];
        case 2:
          for (size_t i = 0; i < n; i += 16) std::memset(out + o + i, fill, 16);
          break;
        case 3: {
          const uint8_t f = *in++;
          const uint8_t high = f & 0xF0;
          out[o] = f;
          const size_t more = n ? n - 1 : 0, bytes = (more + 1) / 2;
          for (size_t i = 0; i < bytes; ++i) {
            out[o + 1 + 2 * i] = uint8_t(high | in[i] >> 4);
            out[o + 2 + 2 * i] = uint8_t(high | (in[i] & 0x0F));
          }
          in += bytes;
          o += 1 + more;
          continue;
        }
      }
      o += n;
      continue;
    }
    if (in == end) return false;
    uint8_t c = *in++;
    size_t n = c & 0x3F;
    switch (c >> 6) {
      case 0:
        if (size_t(end - in) < n) return false;
        for (size_t i = 0; i < n; ++i) put(in[i]);
        in += n;
        break;
      case 1:
        if (in == end) return false;
        fill = *in++;
        [[fallthrough]];
      case 2:
        for (size_t i = 0; i < n; ++i) put(fill);
        break;
      case 3: {
        if (in == end) return false;
        uint8_t f = *in++;
        put(f);
        size_t more = n ? n - 1 : 0;
        size_t bytes = (more + 1) / 2;
        if (size_t(end - in) < bytes) return false;
        for (size_t i = 0; i < more; ++i) {
          uint8_t b = in[i / 2];
          uint8_t nib = (i & 1) ? (b & 0x0F) : (b >> 4);
          put(uint8_t(nib | (f & 0xF0)));
        }
        in += bytes;
        break;
      }
    }
  }
  return true;
}

}  // namespace

bool ispacked(const uint8_t* src, size_t srclen) {
  Header h;
  Head r = readheader(src, srclen, h);
  return r == Head::ok || r == Head::shortblock;
}

int32_t unpack(const uint8_t* src, size_t srclen, uint8_t* dst, size_t dstlen, int fatal) {
  Header h;
  switch (readheader(src, srclen, h)) {
    case Head::notpacked: return 0;
    case Head::unknown:
      if (fatal) FATAL("unpack - INVALID PACK CODE (%x)\n", first2(src));
      return 0;
    case Head::shortblock:
      if (fatal) FATAL("unpack - PACKED BLOCK TRUNCATED (%x)\n", first2(src));
      return UNPACK_DAMAGED;
    case Head::ok: break;
  }
  if (h.size > dstlen || (h.size && !dst)) {
    if (fatal) FATAL("unpack - DESTINATION TOO SMALL (%u < %u)\n", unsigned(dstlen), unsigned(h.size));
    return UNPACK_DAMAGED;
  }
  const uint8_t* in = src + h.dataoff;
  const uint8_t* end = src + srclen;
  bool ok = false;
  switch (h.code) {
    case 0x10: ok = decodecopy(in, end, dst, h.size); break;
    case 0x30:
    case 0x32:
    case 0x34: ok = decodehuffman(src, srclen, h.dataoff == 8, dst, h.size); break;
    case 0x46: ok = decodepairs(in, end, dst, h.size); break;
    case 0x4A: ok = decoderuns(in, end, dst, h.size); break;
  }
  if (!ok) {
    if (fatal) FATAL("unpack - DAMAGED PACKED DATA (%x)\n", first2(src));
    return UNPACK_DAMAGED;
  }
  return int32_t(h.size);
}

namespace {
uint32_t sizeof_(const uint8_t* src, size_t srclen, bool fatal) {
  Header h;
  switch (readheader(src, srclen, h)) {
    case Head::ok: return h.size;
    case Head::unknown:
      if (fatal && src[1] == 0xFB && src[0] != 0xC0 && src[0] >= 0x10 && src[0] <= 0x7F)
        FATAL("unpacksize - INVALID PACK CODE (%x)\n", first2(src));
      return 0;
    default: return 0;
  }
}
}  // namespace

uint32_t unpacksize(const uint8_t* src, size_t srclen) { return sizeof_(src, srclen, true); }
uint32_t unpacksizeq(const uint8_t* src, size_t srclen) { return sizeof_(src, srclen, false); }
