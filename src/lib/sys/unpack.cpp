#include "lib/sys/unpack.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"
#include "lib/sys/running_sums.h"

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
      // An end command without literals may close a block of no bytes,
      // whose output buffer may be none at all.
      if (lit) std::memcpy(out + o, in, lit);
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

// The running sums of a block's output, taken behind its decoding a stretch
// at a time while the bytes are still in the cache.
struct PostPass {
  RunningSums sums;
  uint8_t* done;  // the output summed up to here
  void upto(uint8_t* to) {
    if (sums.passes && to > done) {
      runningsums(done, size_t(to - done), sums);
      done = to;
    }
  }
};

// ---- Huffman with escape (0x30, 0x32, 0x34) ----------------------------------

// The block's canonical code and the tables that decode it.
struct HuffCode {
  uint32_t escape = 0;
  uint32_t count[17] = {}, firstc[17] = {}, base[17] = {};
  int maxl = 0;
  uint8_t sym[256];
  // Codes of up to FAST bits by table: the length above the symbol, 0 for a
  // longer code.
  static constexpr int FAST = 12;
  uint16_t fast[1 << FAST];
  // What the next FAST bits hold as whole codes, up to four of them and
  // none the escape's; a count of 0 where the first code is the escape or
  // a longer one, which the full path decodes.
  struct alignas(8) Codes {
    uint8_t sym[4];
    uint8_t count, bits;
    uint8_t unused[2];  // while the table is built: the bits after one, two and three codes
  };
  Codes multi[1 << FAST];
  bool multiready = false;
};

// The code lengths and the symbols from the block's header; false for a
// header that describes no complete code. bits is left at the data.
bool readcode(Bits& bits, HuffCode& h) {
  h.escape = bits.get(8);
  uint32_t first = 0, nsym = 0;
  for (int l = 1; !bits.bad; ++l) {
    if (l > 16) return false;
    uint32_t n = bits.num() - 4;
    if (bits.bad || n > (1u << l) || first + n > (1u << l)) return false;
    h.count[l] = n;
    h.firstc[l] = first;
    h.base[l] = nsym;
    nsym += n;
    if (nsym > 256) return false;
    if (n > 0 && (((first + n) << (16 - l)) & 0xFFFF) == 0) {
      h.maxl = l;
      break;
    }
    first = (first + n) * 2;
  }
  if (bits.bad || h.maxl == 0) return false;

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
    h.sym[k] = uint8_t(x);
    prev = x;
  }

  constexpr int FAST = HuffCode::FAST;
  std::fill(std::begin(h.fast), std::end(h.fast), uint16_t{0});
  for (int l = 1; l <= FAST && l <= h.maxl; ++l)
    for (uint32_t k = 0; k < h.count[l]; ++k) {
      uint32_t code = h.firstc[l] + k;
      uint32_t lo = code << (FAST - l), hi = lo + (1u << (FAST - l));
      for (uint32_t i = lo; i < hi; ++i) h.fast[i] = uint16_t(l << 8 | h.sym[h.base[l] + k]);
    }
  return true;
}

// The look-ups of up to four codes; worth their time on data of some length
// only. An index's codes are its first code and then those of the index
// moved past that code, as many as fit in the bits left: that index has
// more trailing zeros, so taking indexes by falling count of trailing zeros
// finds it built. Each entry keeps its codes' bits so far, a nibble each,
// in its spare bytes, so that the codes that fit are counted without a
// branch.
void buildmulti(HuffCode& h) {
  constexpr uint32_t FAST = HuffCode::FAST, MASK = (1u << FAST) - 1;
  auto build = [&](uint32_t i) {
    HuffCode::Codes e{};
    const uint32_t f = h.fast[i], l = f >> 8;
    if (l && (f & 0xFF) != h.escape) {
      HuffCode::Codes rest;
      if (i == 0) {
        // All zeros: the same first code again, as often as it fits.
        rest = {};
        for (uint32_t k = 0; k < 3 && (k + 1) * l <= FAST; ++k) {
          rest.sym[k] = uint8_t(f);
          rest.count = uint8_t(k + 1);
        }
        rest.bits = uint8_t(rest.count * l);
        const uint32_t sums = l | (2 * l & 15) << 4 | (3 * l & 15) << 8;
        rest.unused[0] = uint8_t(sums), rest.unused[1] = uint8_t(sums >> 8);
      } else {
        rest = h.multi[(i << l) & MASK];
      }
      const uint32_t left = FAST - l;
      const uint32_t sums = rest.unused[0] | uint32_t(rest.unused[1]) << 8;  // bits after 1, 2, 3 codes
      const uint32_t s1 = sums & 15, s2 = sums >> 4 & 15, s3 = sums >> 8 & 15;
      const uint32_t n = (rest.count >= 1 && s1 <= left) + (rest.count >= 2 && s2 <= left) + (rest.count >= 3 && s3 <= left);
      const uint32_t taken = n == 0 ? 0 : n == 1 ? s1 : n == 2 ? s2 : s3;
      e.sym[0] = uint8_t(f);
      for (uint32_t k = 0; k < 3; ++k) e.sym[k + 1] = rest.sym[k];
      e.count = uint8_t(1 + n);
      e.bits = uint8_t(l + taken);
      const uint32_t mine = l | ((l + s1) & 15) << 4 | ((l + s2) & 15) << 8;
      e.unused[0] = uint8_t(mine), e.unused[1] = uint8_t(mine >> 8);
    }
    h.multi[i] = e;
  };
  build(0);
  for (int tz = int(FAST) - 1; tz >= 0; --tz)
    for (uint32_t m = 1; m < (1u << (FAST - uint32_t(tz))); m += 2) build(m << tz);
  h.multiready = true;
}

// One decoder's place in the data and its output. The stream that writes
// the output itself keeps every check of the format; a stream that decodes
// ahead from a guessed place into a scratch buffer stops (FULL) where the
// output's own checks would be needed, and leaves that item to the stream
// that follows it.
enum class Step : uint8_t { GOOD, END, FAIL, FULL };
struct Stream {
  Bits bits;
  uint64_t stop;   // stops at the first item at or past this bit
  uint8_t* out;
  uint8_t* base;   // start of its buffer
  uint8_t* limit;  // end of its buffer
  bool truth;      // writes the output
  Step state = Step::GOOD;
};

// One item at the stream's place: a symbol, a run, a literal or the end,
// exactly as the format reads them. A stream that is not the output's stops
// before an item whose bytes it has no room for, and before a run with no
// byte to repeat, so that its place is that item's start.
Step item(const HuffCode& h, Stream& s) {
  const uint64_t at = s.bits.pos;
  auto full = [&] {
    if (s.truth) return Step::FAIL;
    s.bits.pos = at;
    return Step::FULL;
  };
  const uint32_t p16 = s.bits.peek(16);
  uint32_t sym;
  const uint32_t e = h.fast[p16 >> (16 - HuffCode::FAST)];
  int l = int(e >> 8);
  if (l) {
    sym = e & 0xFF;
  } else {
    for (l = HuffCode::FAST + 1; l < h.maxl; ++l)
      if (h.count[l] && p16 < ((h.firstc[l] + h.count[l]) << (16 - l))) break;
    uint32_t c = p16 >> (16 - l);
    if (l > h.maxl || c < h.firstc[l] || c - h.firstc[l] >= h.count[l]) return Step::FAIL;
    sym = h.sym[h.base[l] + c - h.firstc[l]];
  }
  s.bits.skip(l);
  if (s.bits.bad) return Step::FAIL;
  if (sym != h.escape) {
    if (s.out >= s.limit) return full();
    *s.out++ = uint8_t(sym);
    return Step::GOOD;
  }
  uint32_t r = s.bits.num() - 4;
  if (s.bits.bad) return Step::FAIL;
  if (r > 0) {
    if (s.out == s.base || size_t(s.limit - s.out) < r) return full();
    std::memset(s.out, s.out[-1], r);
    s.out += r;
    return Step::GOOD;
  }
  if (s.bits.get(1) == 0) {
    uint32_t v = s.bits.get(8);
    if (s.bits.bad) return Step::FAIL;
    if (s.out >= s.limit) return full();
    *s.out++ = uint8_t(v);
    return Step::GOOD;
  }
  if (s.bits.bad) return Step::FAIL;
  return Step::END;
}

// What one turn of a stream takes at most: a group of four look-ups (48
// bits, 16 bytes) and one item that quick() decodes (57 bits, a run of 32
// bytes), and the bytes that moves of eight and of 32 write past their ends.
constexpr uint64_t TURNBITS = 4 * HuffCode::FAST + 57;
constexpr size_t TURNBYTES = 16 + 32;
constexpr size_t GROUPROOM = 16 + 8;
constexpr size_t TURNROOM = TURNBYTES + 8;

// The stream's next 64 bits at pos, with a marker in the last of them,
// below the 56 or more that four look-ups may take: it ends as far up as
// bits were taken. The stream must be 64 bits or more from the data's end.
[[gnu::always_inline]] inline uint64_t window(const uint8_t* data, uint64_t pos) {
  uint64_t w;
  std::memcpy(&w, data + (pos >> 3), 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return (w | 1) << (pos & 7);
}

// One look-up of short codes: their symbols moved out, their bits taken.
// One that finds an escape or a longer code takes nothing, so that the
// look-ups after it find the same, and leaves it for item().
[[gnu::always_inline]] inline void lookup(const HuffCode::Codes* multi, uint64_t& w, uint8_t*& out, const HuffCode::Codes*& e) {
  e = &multi[w >> (64 - HuffCode::FAST)];
  std::memcpy(out, e, 8);  // the symbols, and bytes the next moves overwrite
  out += e->count;
  w <<= e->bits;
}

// Four look-ups at pos; the stream must be 64 bits or more from the end of
// the data and GROUPROOM bytes from the end of its buffer. Whether it met
// an escape or a longer code.
[[gnu::always_inline]] inline bool group(const HuffCode::Codes* multi, const uint8_t* data, uint64_t& pos, uint8_t*& out) {
  uint64_t w = window(data, pos);
  const HuffCode::Codes* e = multi;
  for (int k = 0; k < 4; ++k) lookup(multi, w, out, e);
  pos = (pos & ~uint64_t{7}) + uint64_t(std::countr_zero(w));
  return e->count == 0;
}

// Up to four short codes at pos one at a time, from one load of the data,
// for data too short to build the look-ups of several for; the same ends
// as group(), and whether it stopped at an escape or a longer code.
[[gnu::always_inline]] inline bool singles(const HuffCode& h, const uint8_t* data, uint64_t& pos, uint8_t*& out) {
  uint64_t w = window(data, pos);
  bool stopped = false;
  for (int k = 0; k < 4; ++k) {
    const uint32_t f = h.fast[w >> (64 - HuffCode::FAST)];
    if (!(f >> 8) || (f & 0xFF) == h.escape) {
      stopped = true;
      break;
    }
    *out++ = uint8_t(f);
    w <<= f >> 8;
  }
  pos = (pos & ~uint64_t{7}) + uint64_t(std::countr_zero(w));
  return stopped;
}

// The item at pos from one window, when it is a code longer than FAST bits,
// a run of at most 32 bytes or a literal, with room for it; false, with
// nothing done, for anything else (the end, a longer run, no room, a
// number that does not fit), which item() decodes. The stream must be 64
// bits or more from the data's end.
[[gnu::always_inline]] inline bool quick(const HuffCode& h, const uint8_t* data, uint64_t& pos, uint8_t*& out,
                                         const uint8_t* base, const uint8_t* limit) {
  uint64_t w;
  std::memcpy(&w, data + (pos >> 3), 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  w <<= pos & 7;  // 57 bits or more
  const uint32_t p16 = uint32_t(w >> 48);
  const uint32_t f = h.fast[p16 >> (16 - HuffCode::FAST)];
  uint32_t l = f >> 8, sym = f & 0xFF;
  if (!l) {
    for (l = HuffCode::FAST + 1; l < uint32_t(h.maxl); ++l)
      if (h.count[l] && p16 < ((h.firstc[l] + h.count[l]) << (16 - l))) break;
    const uint32_t c = p16 >> (16 - l);
    if (l > uint32_t(h.maxl) || c < h.firstc[l] || c - h.firstc[l] >= h.count[l]) return false;
    sym = h.sym[h.base[l] + c - h.firstc[l]];
  }
  if (sym != h.escape) {
    if (out >= limit) return false;
    *out++ = uint8_t(sym);
    pos += l;
    return true;
  }
  // The number after the escape: z zeros, a one and z + 2 bits, read as one
  // field of 2z + 3 bits; then for 0 a bit and the literal's 8.
  w <<= l;
  const uint32_t z = uint32_t(std::countl_zero(w | 1));
  const uint32_t n = 2 * z + 3;
  if (l + n + 9 > 57) return false;
  const uint32_t r = uint32_t(w >> (64 - n)) - 4;
  w <<= n;
  if (r > 0) {
    if (out == base || r > 32 || size_t(limit - out) < 32) return false;
    const uint64_t b = out[-1] * 0x0101010101010101ull;
    for (int k = 0; k < 32; k += 8) std::memcpy(out + k, &b, 8);
    out += r;
    pos += l + n;
    return true;
  }
  if (w >> 63 || out >= limit) return false;
  *out++ = uint8_t(w >> 55);
  pos += l + n + 9;
  return true;
}

// Whether a stream may take a group: inside its part, far from the data's
// end and from its buffer's.
inline bool roomy(const Stream& s, uint64_t inbits) {
  return s.bits.pos < s.stop && s.bits.pos + 64 <= inbits && size_t(s.limit - s.out) >= GROUPROOM;
}

// One item, by the quick path where the stream is far from the ends.
inline Step next(const HuffCode& h, Stream& s) {
  if (s.bits.pos + 64 <= uint64_t(s.bits.len) * 8 && size_t(s.limit - s.out) >= 32 &&
      quick(h, s.bits.p, s.bits.pos, s.out, s.base, s.limit))
    return Step::GOOD;
  return item(h, s);
}

// Runs one stream until it reaches its stop, ends, fails or fills.
void runone(const HuffCode& h, Stream& s) {
  const uint64_t inbits = uint64_t(s.bits.len) * 8;
  while (s.state == Step::GOOD && s.bits.pos < s.stop) {
    if (roomy(s, inbits) &&
        !(h.multiready ? group(h.multi, s.bits.p, s.bits.pos, s.out) : singles(h, s.bits.p, s.bits.pos, s.out)))
      continue;
    s.state = next(h, s);
  }
}

// N streams decoded side by side, one group each in turn: their look-ups
// do not wait for each other. Until one of them leaves its part or stops.
template <int N>
void lockstep(const HuffCode& h, Stream* const* s) {
  const uint64_t inbits = uint64_t(s[0]->bits.len) * 8;
  const uint8_t* data = s[0]->bits.p;
  uint64_t pos[N];
  uint8_t* out[N];
  for (int k = 0; k < N; ++k) pos[k] = s[k]->bits.pos, out[k] = s[k]->out;
  for (;;) {
    // Turns that every stream can take without a test of the ends; those
    // past their stop take no more.
    uint64_t groups = ~uint64_t{0};
    for (int k = 0; k < N; ++k) {
      const uint64_t bits = pos[k] + TURNBITS + 64 <= inbits ? (inbits - 64 - pos[k]) / TURNBITS : 0;
      const size_t room = size_t(s[k]->limit - out[k]);
      const uint64_t bytes = room >= TURNROOM ? (room - TURNROOM) / TURNBYTES + 1 : 0;
      const uint64_t part = pos[k] < s[k]->stop ? (s[k]->stop - pos[k]) / (4 * HuffCode::FAST) + 1 : 0;
      groups = std::min({groups, bits, bytes, part});
    }
    if (groups == 0) break;
    unsigned hit = 0;
    // A turn of every stream, look-up by look-up across the streams: the
    // processor then finds the streams' independent work side by side, not
    // one stream's chain of look-ups after the other's. Written out, since
    // the optimiser kept loops over the streams with their places in memory.
    const auto each = [&]<int... K>(std::integer_sequence<int, K...>) {
      uint64_t w[N];
      const HuffCode::Codes* e[N];
      ((w[K] = window(data, pos[K])), ...);
      for (int step = 0; step < 4; ++step) ((lookup(h.multi, w[K], out[K], e[K])), ...);
      ((pos[K] = (pos[K] & ~uint64_t{7}) + uint64_t(std::countr_zero(w[K]))), ...);
      ((hit |= unsigned(e[K]->count == 0 && !quick(h, data, pos[K], out[K], s[K]->base, s[K]->limit)) << K), ...);
    };
    while (groups-- && !hit) each(std::make_integer_sequence<int, N>{});
    if (hit) {
      bool stopped = false;
      for (int k = 0; k < N; ++k) {
        if (!(hit >> k & 1)) continue;
        s[k]->bits.pos = pos[k], s[k]->out = out[k];
        s[k]->state = item(h, *s[k]);
        pos[k] = s[k]->bits.pos, out[k] = s[k]->out;
        stopped |= s[k]->state != Step::GOOD;
      }
      if (stopped) break;
    }
  }
  for (int k = 0; k < N; ++k) s[k]->bits.pos = pos[k], s[k]->out = out[k];
}

// Streams decoded side by side at most: the output's and seven ahead.
constexpr int STREAMS = 8;

// Streams decoded together while two or more of them have groups to take,
// then each on its own to its stop.
void together(const HuffCode& h, Stream* s, int n) {
  const uint64_t inbits = uint64_t(s[0].bits.len) * 8;
  for (;;) {
    Stream* on[STREAMS];
    int m = 0;
    for (int k = 0; k < n; ++k)
      if (s[k].state == Step::GOOD && s[k].bits.pos < s[k].stop && s[k].bits.pos + TURNBITS + 64 <= inbits &&
          size_t(s[k].limit - s[k].out) >= TURNROOM)
        on[m++] = &s[k];
    switch (m) {
      case 8: lockstep<8>(h, on); continue;
      case 7: lockstep<7>(h, on); continue;
      case 6: lockstep<6>(h, on); continue;
      case 5: lockstep<5>(h, on); continue;
      case 4: lockstep<4>(h, on); continue;
      case 3: lockstep<3>(h, on); continue;
      case 2: lockstep<2>(h, on); continue;
    }
    break;
  }
  for (int k = 0; k < n; ++k)
    if (s[k].state == Step::GOOD) runone(h, s[k]);
}

// Decoding ahead: the data is cut into parts of PART bits, the first decoded
// into the output by the stream that knows its place, the others from near
// their first bit, as if a code started there, into scratch buffers. A code
// is read the same way by whichever stream meets it at the same bit after
// the same byte, and streams that start out of step soon meet one: where
// the output's stream, running on past its part, reaches an item that a
// stream of the next part passed, that stream's output from there on is the
// output's, and the output's stream takes up its place.
//
// Where the data repeats a pattern of codes, a stream that starts out of
// step can stay so for long. So each part is tried from each of its first
// bits, up to the longest code, for a few items: those that run into one
// another are one reading, and a stream decodes the part for each reading
// left (mostly one, two or three on patterns). The output's stream, which
// starts a part at one of those bits unless the item before reaches past
// them, meets one of them. What no stream met, or a stream that stopped,
// the output's stream decodes itself. Since every reading but one is work
// thrown away, a part with several starts a little later where it has
// fewer, if it can.
constexpr int AHEAD = 3;                // parts decoded ahead
constexpr uint64_t PART = 8 * 4096;     // bits of each part
constexpr uint64_t MINPART = 8 * 1024;  // bits of each part of a round at the end at least
constexpr int MOVES = 2;                // later starts tried for a part with several readings
constexpr size_t SCRATCH = 12288;       // bytes of each ahead stream's buffer
constexpr int MARKS = 64;               // item starts each ahead stream notes
constexpr uint64_t TRIED = 256;         // bits over which a part's readings are told apart

struct Mark {
  uint64_t pos;   // bit of the item's start
  uint32_t out;   // bytes the stream had written before it
  int32_t last;   // the byte before it, -1 for none
};

// A stream decoding ahead, with the first items it passed.
struct Ahead {
  Stream s;
  Mark marks[MARKS];
  int nmarks;
};

// The readings of the part that starts at bit q: a new stream in a[n] for
// each, while there is room, whose stop the caller sets; the count of
// streams now in a.
int readings(const HuffCode& h, const Bits& at, Ahead* a, int n, int room, uint8_t (*scratch)[SCRATCH]) {
  int8_t seen[TRIED];  // the first try that passed each bit, -1 for none
  std::memset(seen, -1, sizeof seen);
  const uint64_t inbits = uint64_t(at.len) * 8;
  const int tries = std::min(h.maxl, 16);
  for (int c = 0; c < tries && n < room; ++c) {
    if (seen[c] >= 0) continue;  // an earlier try passed this bit
    Ahead& x = a[n];
    Bits b = at;
    b.pos += uint64_t(c);
    x.s = Stream{b, ~uint64_t{0}, scratch[n], scratch[n], scratch[n] + SCRATCH, false};
    x.nmarks = 0;
    bool joined = false;
    while (x.nmarks < MARKS && x.s.state == Step::GOOD) {
      // Short codes straight from one window of the data, each item's
      // place in registers; an escape, a longer code, the data's end or a
      // full buffer go item by item below.
      if (x.s.bits.pos + 64 <= inbits) {
        uint64_t pos = x.s.bits.pos;
        uint64_t w;
        std::memcpy(&w, x.s.bits.p + (pos >> 3), 8);
        if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
        w <<= pos & 7;
        const uint64_t last = pos + 57 - HuffCode::FAST;  // the window's bits hold a look-up from here
        uint8_t* out = x.s.out;
        const uint8_t* const limit = x.s.limit;
        Mark* const marks = x.marks;
        int nmarks = x.nmarks;
        while (pos <= last && nmarks < MARKS && out < limit) {
          const uint32_t f = h.fast[w >> (64 - HuffCode::FAST)];
          if (!(f >> 8) || (f & 0xFF) == h.escape) break;
          const uint64_t off = pos - at.pos;
          if (off < TRIED) {
            if (seen[off] >= 0) {
              joined = true;
              break;
            }
            seen[off] = int8_t(c);
          }
          marks[nmarks++] = {pos, uint32_t(out - x.s.base), out > x.s.base ? out[-1] : -1};
          *out++ = uint8_t(f);
          w <<= f >> 8;
          pos += f >> 8;
        }
        x.s.bits.pos = pos;
        x.s.out = out;
        x.nmarks = nmarks;
        if (joined || x.nmarks == MARKS) break;
      }
      const uint64_t off = x.s.bits.pos - at.pos;
      if (off < TRIED) {
        if (seen[off] >= 0) {
          joined = true;
          break;
        }
        seen[off] = int8_t(c);
      }
      x.marks[x.nmarks++] = {x.s.bits.pos, uint32_t(x.s.out - x.s.base), x.s.out > x.s.base ? x.s.out[-1] : -1};
      x.s.state = next(h, x.s);
    }
    // A reading that ran into another, or came to its end or a fault
    // within its first items, needs no stream: the output's stream finds
    // what it found.
    if (!joined && x.s.state == Step::GOOD) ++n;
  }
  return n;
}

// The output's stream t meets one of the streams a[0..n), which decoded the
// part it has come to; false when it fails on the way. met tells whether
// they met, and t then stands at that stream's place with its output moved
// into the output.
bool meet(const HuffCode& h, Stream& t, Ahead* a, int n, bool& met, Step& was) {
  met = false;
  int j[STREAMS] = {};
  while (t.state == Step::GOOD) {
    bool ahead = false;
    const int32_t last = t.out > t.base ? t.out[-1] : -1;
    for (int k = 0; k < n; ++k) {
      const Mark* m = a[k].marks;
      while (j[k] < a[k].nmarks && m[j[k]].pos < t.bits.pos) ++j[k];
      if (j[k] == a[k].nmarks) continue;
      ahead = true;
      if (m[j[k]].pos != t.bits.pos || (m[j[k]].last >= 0 && m[j[k]].last != last)) continue;
      Stream& s = a[k].s;
      const size_t bytes = size_t(s.out - s.base) - m[j[k]].out;
      if (size_t(t.limit - t.out) < bytes) return false;  // more than the size
      std::memcpy(t.out, s.base + m[j[k]].out, bytes);
      t.out += bytes;
      t.bits = s.bits;
      was = s.state;
      t.state = s.state == Step::FULL ? Step::GOOD : s.state;
      met = true;
      return t.state != Step::FAIL;
    }
    if (!ahead) return true;
    t.state = next(h, t);
  }
  return t.state != Step::FAIL;
}

// The parts of a long block, decoded ahead; t is left where they end, or
// where it failed. A function of its own, so that the scratch buffers
// take stack only where a block is long enough for them.
[[gnu::noinline]] void ahead(const HuffCode& h, Stream& t, PostPass& post) {
  const uint64_t inbits = uint64_t(t.bits.len) * 8;
  uint8_t scratch[STREAMS - 1][SCRATCH];
  Ahead a[STREAMS - 1];
  for (;;) {
    // Parts while the data holds whole ones with room to spare past them;
    // the last round's shorter, so that little is left to one stream.
    const uint64_t left = inbits - t.bits.pos;
    uint64_t part = PART;
    if (left < (AHEAD + 1) * PART + 4096) part = left >= 4096 + (AHEAD + 1) * MINPART ? (left - 4096) / (AHEAD + 1) : 0;
    if (t.state != Step::GOOD || part == 0) break;
    const uint64_t round = t.bits.pos;
    uint64_t start[AHEAD + 2];  // each part's first bit, and the round's end
    start[0] = round;
    start[AHEAD + 1] = round + (AHEAD + 1) * part;
    int first[AHEAD + 1];  // each part's streams in a, from first[k - 1] to first[k]
    int n = 0;
    for (int k = 1; k <= AHEAD; ++k) {
      first[k - 1] = n;
      // A part that has more than one reading starts a little later
      // instead, where there are fewer: past a stretch of a repeated
      // pattern the readings mostly come to one.
      int fewest = STREAMS, best = 0;
      for (int m = 0; m <= MOVES; ++m) {
        Bits b = t.bits;
        b.pos = round + uint64_t(k) * part + uint64_t(m) * (part / 8);
        const int got = readings(h, b, a, n, STREAMS - 1, scratch) - n;
        if (got < fewest) fewest = got, best = m;
        if (got <= 1 || m == MOVES) {
          if (best != m) {
            b.pos = round + uint64_t(k) * part + uint64_t(best) * (part / 8);
            readings(h, b, a, n, STREAMS - 1, scratch);
          }
          start[k] = round + uint64_t(k) * part + uint64_t(best) * (part / 8);
          n += fewest;
          break;
        }
      }
    }
    first[AHEAD] = n;
    for (int k = 1; k <= AHEAD; ++k)
      for (int j = first[k - 1]; j < first[k]; ++j) a[j].s.stop = start[k + 1];
    Stream s[STREAMS];
    s[0] = t;
    s[0].stop = start[1];
    for (int k = 0; k < n; ++k) s[k + 1] = a[k].s;
    together(h, s, n + 1);
    for (int k = 0; k < n; ++k) a[k].s = s[k + 1];
    t = s[0];
    t.stop = ~uint64_t{0};
    for (int k = 1; k <= AHEAD && t.state == Step::GOOD; ++k) {
      bool met;
      Step was = Step::GOOD;
      if (!meet(h, t, a + first[k - 1], first[k] - first[k - 1], met, was)) {
        t.state = Step::FAIL;
        return;
      }
      // Not met, or stopped: the output's stream decodes the rest itself.
      if (t.state == Step::GOOD && (!met || was == Step::FULL)) {
        t.stop = start[k + 1];
        runone(h, t);
        t.stop = ~uint64_t{0};
      }
    }
    // The output so far is final but for its last byte, which a run
    // repeats and a meeting compares as decoded.
    if (t.state == Step::GOOD && t.out > t.base) post.upto(t.out - 1);
  }
}

// Data shorter than this decodes a code at a time, quicker than the
// look-ups of several codes are built.
constexpr uint64_t MULTIBITS = 8 * 8192;

// Canonical Huffman with an escape symbol for runs, literals and the end.
bool decodehuffman(const uint8_t* src, size_t srclen, bool extra, uint8_t* out, size_t size) {
  Bits bits{src + 2, srclen - 2, 0};
  bits.skip(extra ? 48 : 24);
  HuffCode h;
  if (!readcode(bits, h)) return false;
  Stream t{bits, ~uint64_t{0}, out, out, out + size, true};
  const uint64_t databits = uint64_t(bits.len) * 8 - bits.pos;
  if (databits >= MULTIBITS) buildmulti(h);
  int passes = 0;
  if (src[1] == 0xFB && (src[0] & 0xFE) == 0x32) passes = 1;
  if (src[1] == 0xFB && (src[0] & 0xFE) == 0x34) passes = 2;
  PostPass post{{passes}, out};
  if (databits >= (AHEAD + 1) * PART + 4096) ahead(h, t, post);
  if (t.state == Step::GOOD) runone(h, t);
  if (t.state != Step::END || t.out != out + size) return false;
  post.upto(out + size);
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
