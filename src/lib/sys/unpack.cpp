#include "lib/sys/unpack.h"

#include <cstring>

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

// Copy commands (0x10): literals from the input, then a copy of earlier
// output that may overlap itself.
bool decodecopy(const uint8_t* in, const uint8_t* end, uint8_t* out, size_t size) {
  size_t o = 0;
  for (;;) {
    if (in == end) return o == size;  // no end command, but nothing missing
    uint32_t b0 = *in++;
    size_t lit, len = 0, dist = 0;
    bool last = false;
    if (b0 < 0x80) {
      if (end - in < 1) return false;
      uint32_t b1 = in[0];
      in += 1;
      lit = b0 & 3;
      len = ((b0 >> 2) & 7) + 3;
      dist = (((b0 >> 5) & 3) << 8 | b1) + 1;
    } else if (b0 < 0xC0) {
      if (end - in < 2) return false;
      uint32_t b1 = in[0], b2 = in[1];
      in += 2;
      lit = b1 >> 6;
      len = (b0 & 0x3F) + 4;
      dist = ((b1 & 0x3F) << 8 | b2) + 1;
    } else if (b0 < 0xE0) {
      if (end - in < 3) return false;
      uint32_t b1 = in[0], b2 = in[1], b3 = in[2];
      in += 3;
      lit = b0 & 3;
      len = (((b0 >> 2) & 3) << 8 | b3) + 5;
      dist = (((b0 >> 4) & 1) << 16 | b1 << 8 | b2) + 1;
    } else if (b0 < 0xFC) {
      lit = ((b0 & 0x1F) + 1) * 4;
      if (size_t(end - in) < lit || size - o < lit) return false;
      std::memcpy(out + o, in, lit);
      in += lit;
      o += lit;
      continue;
    } else {
      lit = b0 & 3;
      last = true;
    }
    if (size_t(end - in) < lit || size - o < lit) return false;
    for (size_t i = 0; i < lit; ++i) out[o + i] = in[i];
    in += lit;
    o += lit;
    if (last) return o == size;
    if (len) {
      if (dist > o || size - o < len) return false;
      uint8_t* d = out + o;
      const uint8_t* s = d - dist;
      if (dist >= 8 && size - o >= len + 8) {
        // Eight bytes at a time, perhaps past the copy's end (but inside the
        // output, which later commands overwrite): each piece reads only
        // bytes that are already in place, as a byte-by-byte copy would.
        for (size_t i = 0; i < len; i += 8) std::memcpy(d + i, s + i, 8);
      } else if (dist == 1) {
        std::memset(d, *s, len);
      } else {
        for (size_t i = 0; i < len; ++i) d[i] = s[i];
      }
      o += len;
    }
  }
}

// A bit stream read most significant bit first, bounded by its bytes.
struct Bits {
  const uint8_t* p;
  size_t len;      // bytes
  uint64_t pos;    // bits consumed
  bool bad = false;

  uint32_t peek(int n) const {  // n <= 24; bits past the end read as 0
    size_t b = size_t(pos >> 3);
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = w << 8 | (b + i < len ? p[b + i] : 0);
    return (w << (pos & 7)) >> (32 - n);
  }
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
  // z zero bits, a one, then z + 2 bits v: 2^(z+2) + v.
  uint32_t num() {
    int z = 0;
    while (!bad && get(1) == 0) {
      if (++z > 22) {
        bad = true;
        return 4;
      }
    }
    if (bad) return 4;
    return (1u << (z + 2)) + get(z + 2);
  }
};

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

  // Codes of up to 8 bits by table; longer ones by their length's limit.
  uint8_t fastlen[256] = {}, fastsym[256] = {};
  for (int l = 1; l <= 8 && l <= maxl; ++l)
    for (uint32_t k = 0; k < count[l]; ++k) {
      uint32_t code = firstc[l] + k;
      uint32_t lo = code << (8 - l), hi = lo + (1u << (8 - l));
      for (uint32_t i = lo; i < hi; ++i) {
        fastlen[i] = uint8_t(l);
        fastsym[i] = sym[base[l] + k];
      }
    }

  size_t o = 0;
  for (;;) {
    uint32_t p16 = bits.peek(16);
    uint32_t s;
    int l = fastlen[p16 >> 8];
    if (l) {
      s = fastsym[p16 >> 8];
    } else {
      for (l = 9; l < maxl; ++l)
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
  for (int pass = 0; pass < passes; ++pass) {
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i) out[i] = sum = uint8_t(sum + out[i]);
  }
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
  size_t o = 0;
  // A chain of codes that refers back to itself never ends: the stack bound
  // (deeper than any chain of distinct codes) turns it into an error.
  constexpr int STACK = 512;
  uint8_t stack[STACK];
  for (;;) {
    if (in == end) return false;
    uint8_t c = *in++;
    if (c == esc) {
      if (in == end) return false;
      uint8_t b = *in++;
      if (b == 0) break;
      if (o >= size) return false;
      out[o++] = b;
      continue;
    }
    int sp = 0;
    stack[sp++] = c;
    while (sp) {
      uint8_t x = stack[--sp];
      if (defined[x]) {
        if (sp + 2 > STACK) return false;
        stack[sp++] = right[x];
        stack[sp++] = left[x];
      } else {
        if (o >= size) return false;
        out[o++] = x;
      }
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
