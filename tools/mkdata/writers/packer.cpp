#include "tools/mkdata/writers/packer.h"

#include <algorithm>

#include "lib/sys/byteorder.h"

namespace mkdata {
namespace {

constexpr size_t WINDOW = 131072;  // the farthest copy a command can reach
constexpr size_t MAXLEN = 1028;
constexpr int HASHBITS = 16;
constexpr int MAXCHAIN = 96;

inline uint32_t hash3(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  return (v * 2654435761u) >> (32 - HASHBITS);
}

// The longest length of a copy from dist back that some command can hold,
// or 0 when none can.
size_t usable(size_t len, size_t dist) {
  size_t best = 0;
  if (dist <= 1024 && len >= 3) best = std::max(best, std::min<size_t>(len, 10));
  if (dist <= 16384 && len >= 4) best = std::max(best, std::min<size_t>(len, 67));
  if (dist <= WINDOW && len >= 5) best = std::max(best, std::min(len, MAXLEN));
  return best;
}

// Bytes of the command that holds a copy.
size_t cost(size_t len, size_t dist) {
  if (dist <= 1024 && len <= 10) return 2;
  if (dist <= 16384 && len <= 67) return 3;
  return 4;
}

struct Writer {
  const uint8_t* src;
  std::vector<uint8_t>& out;
  PackStats& st;

  // Literal runs of 4..112 bytes until fewer than 4 remain; those ride in
  // the next command.
  size_t flushruns(size_t from, size_t to) {
    while (to - from >= 4) {
      size_t k = std::min<size_t>(112, (to - from) & ~size_t(3));
      out.push_back(uint8_t(0xE0 + k / 4 - 1));
      out.insert(out.end(), src + from, src + from + k);
      st.literals += k;
      from += k;
    }
    return from;
  }

  void copy(size_t litfrom, size_t litto, size_t len, size_t dist) {
    litfrom = flushruns(litfrom, litto);
    uint32_t lit = uint32_t(litto - litfrom);
    uint32_t d = uint32_t(dist - 1);
    if (dist <= 1024 && len <= 10) {
      out.push_back(uint8_t((d >> 8) << 5 | uint32_t(len - 3) << 2 | lit));
      out.push_back(uint8_t(d));
      ++st.copies2;
    } else if (dist <= 16384 && len <= 67) {
      out.push_back(uint8_t(0x80 | (len - 4)));
      out.push_back(uint8_t(lit << 6 | d >> 8));
      out.push_back(uint8_t(d));
      ++st.copies3;
    } else {
      uint32_t l = uint32_t(len - 5);
      out.push_back(uint8_t(0xC0 | (d >> 16) << 4 | (l >> 8) << 2 | lit));
      out.push_back(uint8_t(d >> 8));
      out.push_back(uint8_t(d));
      out.push_back(uint8_t(l));
      ++st.copies4;
    }
    out.insert(out.end(), src + litfrom, src + litto);
    st.literals += lit;
  }

  void end(size_t litfrom, size_t litto) {
    litfrom = flushruns(litfrom, litto);
    out.push_back(uint8_t(0xFC | (litto - litfrom)));
    out.insert(out.end(), src + litfrom, src + litto);
    st.literals += litto - litfrom;
  }
};

struct Matcher {
  const uint8_t* src;
  size_t n;
  std::vector<int32_t> head, prev;

  Matcher(const uint8_t* s, size_t len) : src(s), n(len), head(size_t(1) << HASHBITS, -1), prev(WINDOW, -1) {}

  void insert(size_t i) {
    if (i + 3 > n) return;
    uint32_t h = hash3(src + i);
    prev[i % WINDOW] = head[h];
    head[h] = int32_t(i);
  }

  // The best copy for position i: the longest usable length, then the
  // cheapest command, then the nearest.
  void find(size_t i, size_t& bestlen, size_t& bestdist) const {
    bestlen = 0;
    bestdist = 0;
    if (i + 3 > n) return;
    size_t limit = std::min(MAXLEN, n - i);
    int32_t c = head[hash3(src + i)];
    for (int chain = 0; c >= 0 && chain < MAXCHAIN; ++chain) {
      size_t dist = i - size_t(c);
      if (dist > WINDOW || dist == 0) break;
      size_t len = 0;
      const uint8_t* a = src + i;
      const uint8_t* b = src + c;
      while (len < limit && a[len] == b[len]) ++len;
      size_t u = usable(len, dist);
      if (u > bestlen || (u == bestlen && u && cost(u, dist) < cost(bestlen, bestdist))) {
        bestlen = u;
        bestdist = dist;
        if (u == limit) break;
      }
      int32_t next = prev[size_t(c) % WINDOW];
      if (next >= c) break;  // the slot was reused by a newer position
      c = next;
    }
  }
};

}  // namespace

std::vector<uint8_t> pack(const uint8_t* data, size_t n, PackStats* stats) {
  std::vector<uint8_t> out;
  if (n > PACK_MAX) return out;
  PackStats local;
  PackStats& st = stats ? *stats : local;
  st = PackStats{};
  out.reserve(n / 2 + 16);
  out.resize(5);
  out[0] = 0x10;
  out[1] = 0xFB;
  putbeint(out.data() + 2, uint32_t(n), 3);

  Writer w{data, out, st};
  Matcher m(data, n);
  size_t lit = 0, i = 0;
  while (i < n) {
    size_t len, dist;
    m.find(i, len, dist);
    if (len) {
      // One step of lazy matching: a clearly longer copy at the next byte wins.
      size_t len2, dist2;
      m.insert(i);
      m.find(i + 1, len2, dist2);
      if (len2 > len + 1) {
        ++i;
        continue;
      }
      w.copy(lit, i, len, dist);
      for (size_t k = 1; k < len; ++k) m.insert(i + k);
      i += len;
      lit = i;
    } else {
      m.insert(i);
      ++i;
    }
  }
  w.end(lit, n);
  return out;
}

}  // namespace mkdata
