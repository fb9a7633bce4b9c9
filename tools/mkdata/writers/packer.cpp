#include "tools/mkdata/writers/packer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <queue>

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

  // Bytes a[0..] equal to b[0..], at most limit: eight at a time.
  static size_t matchlength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t len = 0;
    while (len + 8 <= limit) {
      uint64_t x, y;
      std::memcpy(&x, a + len, 8);
      std::memcpy(&y, b + len, 8);
      if (x != y) return len + size_t(__builtin_ctzll(x ^ y) >> 3);
      len += 8;
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
  }

  // The best copy for position i: the longest usable length, then the
  // cheapest command, then the nearest. Candidates come nearest first, and
  // a command for a length costs no less from farther back, so a later one
  // wins only by being longer: one that differs at the best length's end
  // cannot, and is passed over without comparing the rest.
  void find(size_t i, size_t& bestlen, size_t& bestdist) const {
    bestlen = 0;
    bestdist = 0;
    if (i + 3 > n) return;
    size_t limit = std::min(MAXLEN, n - i);
    const uint8_t* a = src + i;
    int32_t c = head[hash3(a)];
    for (int chain = 0; c >= 0 && chain < MAXCHAIN; ++chain) {
      size_t dist = i - size_t(c);
      if (dist > WINDOW || dist == 0) break;
      const uint8_t* b = src + c;
      if (bestlen == 0 || b[bestlen] == a[bestlen]) {
        size_t u = usable(matchlength(a, b, limit), dist);
        if (u > bestlen || (u == bestlen && u && cost(u, dist) < cost(bestlen, bestdist))) {
          bestlen = u;
          bestdist = dist;
          if (u == limit) break;
        }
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
  // The copy found at the next byte by a lazy step that chose it: nothing
  // is inserted before that byte's own search, which would find it again.
  size_t ahead = SIZE_MAX, aheadlen = 0, aheaddist = 0;
  while (i < n) {
    size_t len, dist;
    if (ahead == i) len = aheadlen, dist = aheaddist;
    else m.find(i, len, dist);
    if (len) {
      // One step of lazy matching: a clearly longer copy at the next byte wins.
      size_t len2, dist2;
      m.insert(i);
      m.find(i + 1, len2, dist2);
      if (len2 > len + 1) {
        ++i;
        ahead = i, aheadlen = len2, aheaddist = dist2;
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

// ---- Huffman with escape (0x30, 0x32, 0x34) --------------------------------

namespace {

// Bits most significant first, as the Huffman decoder reads them.
struct BitOut {
  std::vector<uint8_t>& bytes;
  int used = 8;
  void bit(uint32_t b) {
    if (used == 8) {
      bytes.push_back(0);
      used = 0;
    }
    if (b) bytes.back() |= uint8_t(0x80 >> used);
    ++used;
  }
  void bits(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bit((v >> i) & 1);
  }
  // z zero bits, a one, then z + 2 bits: v = 2^(z+2) + those bits, v >= 4.
  void num(uint32_t v) {
    int z = 0;
    while ((v >> (z + 3)) != 0) ++z;
    for (int i = 0; i < z; ++i) bit(0);
    bit(1);
    bits(v - (1u << (z + 2)), z + 2);
  }
};

// Code lengths of at most 16 bits for the counts; every symbol with a count
// gets one, and the code is complete (at least two symbols are given).
std::array<int, 256> codelengths(std::array<uint64_t, 256> count) {
  for (;;) {
    std::array<int, 256> len{};
    struct Node {
      uint64_t weight;
      int index;
      bool operator>(const Node& o) const { return weight != o.weight ? weight > o.weight : index > o.index; }
    };
    std::vector<int> parent(512, -1);
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> q;
    for (int s = 0; s < 256; ++s)
      if (count[s]) q.push({count[s], s});
    int next = 256;
    while (q.size() > 1) {
      Node a = q.top();
      q.pop();
      Node b = q.top();
      q.pop();
      parent[size_t(a.index)] = parent[size_t(b.index)] = next;
      q.push({a.weight + b.weight, next++});
    }
    int longest = 0;
    for (int s = 0; s < 256; ++s) {
      if (!count[s]) continue;
      for (int at = s; parent[size_t(at)] >= 0; at = parent[size_t(at)]) ++len[size_t(s)];
      longest = std::max(longest, len[size_t(s)]);
    }
    if (longest <= 16) return len;
    // Too deep: flatten the counts and build again.
    for (auto& c : count)
      if (c) c = (c + 1) / 2;
  }
}

}  // namespace

std::vector<uint8_t> packhuffman(const uint8_t* data, size_t n, uint8_t code) {
  std::vector<uint8_t> out;
  if (n > PACK_MAX) return out;
  // The decoder's running sums undone: one difference pass per sum.
  std::vector<uint8_t> d(data, data + n);
  const int passes = code == 0x32 ? 1 : code == 0x34 ? 2 : 0;
  for (int p = 0; p < passes; ++p)
    for (size_t i = n; i-- > 1;) d[i] = uint8_t(d[i] - d[i - 1]);

  // The escape symbol: the byte the data uses least.
  std::array<uint64_t, 256> seen{};
  for (uint8_t b : d) ++seen[b];
  const int escape = int(std::min_element(seen.begin(), seen.end()) - seen.begin());

  // Items: a byte (as its symbol, or as a literal when it is the escape),
  // then perhaps a run of it.
  struct Item {
    uint8_t byte;
    uint32_t run;
  };
  constexpr uint32_t MAXRUN = 1u << 20;
  std::vector<Item> items;
  std::array<uint64_t, 256> count{};
  count[size_t(escape)] = 1;  // the end
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && d[j] == d[i] && j - i - 1 < MAXRUN) ++j;
    uint32_t run = uint32_t(j - i - 1);
    if (run < 3) {
      run = 0;
      j = i + 1;
    }
    items.push_back({d[i], run});
    ++count[d[i]];  // the escape's count takes its literals
    if (run) ++count[size_t(escape)];
    i = j;
  }
  int symbols = 0;
  for (auto c : count) symbols += c ? 1 : 0;
  if (symbols < 2) count[size_t((escape + 1) & 0xFF)] = 1;
  const std::array<int, 256> len = codelengths(count);

  // The canonical code: by length, within a length by byte value.
  int maxl = 0;
  uint32_t nlen[17] = {};
  for (int s = 0; s < 256; ++s)
    if (len[size_t(s)]) {
      ++nlen[len[size_t(s)]];
      maxl = std::max(maxl, len[size_t(s)]);
    }
  std::array<uint32_t, 256> codes{};
  std::vector<int> order;
  uint32_t first = 0;
  for (int l = 1; l <= maxl; ++l) {
    uint32_t k = 0;
    for (int s = 0; s < 256; ++s)
      if (len[size_t(s)] == l) {
        codes[size_t(s)] = first + k++;
        order.push_back(s);
      }
    first = (first + nlen[l]) * 2;
  }

  out.push_back(code);
  out.push_back(0xFB);
  BitOut w{out};
  w.bits(uint32_t(n), 24);
  w.bits(uint32_t(escape), 8);
  for (int l = 1; l <= maxl; ++l) w.num(nlen[l] + 4);
  // Each symbol as its step over the byte values not listed yet.
  bool used[256] = {};
  int prev = 0xFF;
  for (int s : order) {
    uint32_t step = 0;
    int x = prev;
    do {
      x = (x + 1) & 0xFF;
      if (!used[x]) ++step;
    } while (x != s);
    used[s] = true;
    prev = s;
    w.num(step + 3);
  }
  auto put = [&](int s) { w.bits(codes[size_t(s)], len[size_t(s)]); };
  for (const Item& it : items) {
    if (it.byte == escape) {
      put(escape);
      w.num(4);
      w.bit(0);
      w.bits(it.byte, 8);
    } else {
      put(it.byte);
    }
    if (it.run) {
      put(escape);
      w.num(it.run + 4);
    }
  }
  put(escape);
  w.num(4);
  w.bit(1);
  return out;
}

// ---- byte pairs (0x46) ---------------------------------------------------------

std::vector<uint8_t> packpairs(const uint8_t* data, size_t n) {
  std::vector<uint8_t> out;
  if (n > PACK_MAX) return out;
  bool inuse[256] = {};
  for (size_t i = 0; i < n; ++i) inuse[data[i]] = true;
  // Byte values free for the escape and the codes; 0 never, since the
  // escape followed by 0 ends the data.
  std::vector<uint8_t> free;
  for (int v = 255; v >= 1; --v)
    if (!inuse[v]) free.push_back(uint8_t(v));
  uint8_t escape = 0xFF;
  if (!free.empty()) {
    escape = free.back();
    free.pop_back();
  }
  std::vector<uint8_t> seq(data, data + n);
  struct Pair {
    uint8_t code, left, right;
  };
  std::vector<Pair> pairs;
  std::vector<uint32_t> tally(65536);
  while (!free.empty() && pairs.size() < 255) {
    std::fill(tally.begin(), tally.end(), 0);
    for (size_t i = 0; i + 1 < seq.size(); ++i) ++tally[size_t(seq[i]) << 8 | seq[i + 1]];
    const size_t best = size_t(std::max_element(tally.begin(), tally.end()) - tally.begin());
    if (tally[best] < 4) break;
    const Pair p{free.back(), uint8_t(best >> 8), uint8_t(best)};
    free.pop_back();
    pairs.push_back(p);
    size_t o = 0;
    for (size_t i = 0; i < seq.size();) {
      if (i + 1 < seq.size() && seq[i] == p.left && seq[i + 1] == p.right) {
        seq[o++] = p.code;
        i += 2;
      } else {
        seq[o++] = seq[i++];
      }
    }
    seq.resize(o);
  }
  out = {0x46, 0xFB, 0, 0, 0, escape, uint8_t(pairs.size())};
  putbeint(out.data() + 2, uint32_t(n), 3);
  for (const Pair& p : pairs) out.insert(out.end(), {p.code, p.left, p.right});
  // The codes came from values the data does not use, so only the escape
  // itself (when no value was free for it) needs writing literally.
  for (uint8_t b : seq) {
    if (b == escape) out.push_back(escape);
    out.push_back(b);
  }
  out.push_back(escape);
  out.push_back(0);
  return out;
}

// ---- run-length (0x4A) ---------------------------------------------------------

std::vector<uint8_t> packruns(const uint8_t* data, size_t n) {
  std::vector<uint8_t> out;
  if (n > PACK_MAX) return out;
  out = {0x4A, 0xFB, 0, 0, 0};
  putbeint(out.data() + 2, uint32_t(n), 3);
  constexpr size_t MAXN = 63;
  int fill = 0;
  size_t lit = 0;  // first byte not written yet
  auto flush = [&](size_t to) {
    while (lit < to) {
      const size_t k = std::min(MAXN, to - lit);
      out.push_back(uint8_t(k));
      out.insert(out.end(), data + lit, data + lit + k);
      lit += k;
    }
  };
  for (size_t i = 0; i < n;) {
    size_t same = 1;
    while (i + same < n && same < MAXN && data[i + same] == data[i]) ++same;
    size_t nib = 1;
    while (i + nib < n && nib < MAXN && (data[i + nib] & 0xF0) == (data[i] & 0xF0)) ++nib;
    if (same >= 3 || (same == 2 && data[i] == fill)) {
      flush(i);
      if (data[i] == fill) {
        out.push_back(uint8_t(0x80 | same));
      } else {
        out.push_back(uint8_t(0x40 | same));
        out.push_back(data[i]);
        fill = data[i];
      }
      i += same;
      lit = i;
    } else if (nib >= 5) {
      flush(i);
      out.push_back(uint8_t(0xC0 | nib));
      out.push_back(data[i]);
      for (size_t k = 1; k < nib; k += 2) {
        const uint8_t hi = data[i + k] & 0x0F;
        const uint8_t lo = k + 1 < nib ? data[i + k + 1] & 0x0F : 0;
        out.push_back(uint8_t(hi << 4 | lo));
      }
      i += nib;
      lit = i;
    } else {
      ++i;
    }
  }
  flush(n);
  return out;
}

}  // namespace mkdata
