#include "lib/sys/unpack.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lib/sys/byteorder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Unpacks into a buffer with a guard zone after dstlen, and checks that the
// guard is untouched whatever the block said.
struct Result {
  int32_t ret;
  Bytes out;
};
Result run(const Bytes& block, size_t dstlen = 1 << 18) {
  Bytes dst(dstlen + 64, 0xEE);
  int32_t r = unpackq(block.data(), block.size(), dst.data(), dstlen);
  for (size_t i = dstlen; i < dst.size(); ++i) EXPECT_EQ(dst[i], 0xEE) << "written past the destination at " << i;
  Result res{r, {}};
  if (r > 0) res.out.assign(dst.begin(), dst.begin() + r);
  return res;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (auto& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
Bytes rep(uint8_t v, size_t n) { return Bytes(n, v); }

// ---- header and dispatch -------------------------------------------------

TEST(UnpackHeader, SizeIsReadWhereTheDecoderReadsIt) {
  struct Case {
    const char* what;
    Bytes block;
    uint32_t size;
  } cases[] = {
      {"copy, plain", {0x10, 0xFB, 0x01, 0x02, 0x03}, 0x010203},
      {"copy, extra field", {0x11, 0xFB, 0xAA, 0xBB, 0xCC, 0x00, 0x00, 0x07}, 7},
      {"huffman, extra field", {0x33, 0xFB, 0xAA, 0xBB, 0xCC, 0x00, 0x01, 0x00}, 256},
      {"pairs, extra with marker FB", {0x47, 0xFB, 0xAA, 0xBB, 0xCC, 0x00, 0x00, 0x05}, 5},
      {"pairs, no extra with marker 32", {0x47, 0x32, 0x00, 0x00, 0x05}, 5},
      {"runs never have the extra field", {0x4B, 0xFB, 0x00, 0x00, 0x09}, 9},
      {"marker 32 accepted", {0x10, 0x32, 0x00, 0x00, 0x04}, 4},
      {"unit file", {0xC0, 0xFB, 0x00, 0x10, 0x00, 0x01}, 0},
      {"no marker", {0x10, 0x00, 0x00, 0x00, 0x04}, 0},
      {"header cut short", {0x10, 0xFB, 0x00}, 0},
      {"unknown code, quiet form", {0x20, 0xFB, 0x00, 0x00, 0x04}, 0},
      {"high code, no message", {0x80, 0xFB, 0x00, 0x00, 0x04}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unpacksizeq(c.block.data(), c.block.size()), c.size) << c.what;
    if (c.block[0] != 0x20) {
      EXPECT_EQ(unpacksize(c.block.data(), c.block.size()), c.size) << c.what;
    }
  }
  EXPECT_EQ(unpacksizeq(nullptr, 0), 0u);
}

TEST(UnpackHeader, NotPackedWritesNothing) {
  Bytes block = {0x10, 0x00, 0x00, 0x00, 0x01, 0xFD, 0x41};
  Bytes dst(8, 0xEE);
  EXPECT_EQ(unpack(block.data(), block.size(), dst.data(), dst.size(), 1), 0);
  EXPECT_EQ(dst, Bytes(8, 0xEE));
  EXPECT_FALSE(ispacked(block.data(), block.size()));
  block[1] = 0xFB;
  EXPECT_TRUE(ispacked(block.data(), block.size()));
}

TEST(UnpackHeaderDeathTest, UnknownCodesAreFatalWhenAsked) {
  // A forked child has none of the threads an earlier test left, and the
  // fatal path's shutdown would wait for them: the child starts afresh.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Bytes block = {0x20, 0xFB, 0x00, 0x00, 0x01, 0x00};
  uint8_t dst[4];
  EXPECT_EQ(unpackq(block.data(), block.size(), dst, sizeof dst), 0);
  EXPECT_EXIT(unpacka(block.data(), block.size(), dst, sizeof dst), ::testing::ExitedWithCode(3),
              "unpack - INVALID PACK CODE \\(20fb\\)");
  EXPECT_EXIT(unpacksize(block.data(), block.size()), ::testing::ExitedWithCode(3),
              "unpacksize - INVALID PACK CODE \\(20fb\\)");
  Bytes damaged = {0x10, 0xFB, 0x00, 0x00, 0x05, 0x04, 0x00, 0xFC};
  EXPECT_EXIT(unpacka(damaged.data(), damaged.size(), dst, sizeof dst), ::testing::ExitedWithCode(3),
              "unpack - ");
}

// ---- copy commands (0x10) ------------------------------------------------

Bytes copyblock(uint32_t size, const Bytes& data) {
  return cat({{0x10, 0xFB, uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)}, data});
}

TEST(UnpackCopy, CommandsFromHand) {
  struct Case {
    const char* what;
    uint32_t size;
    Bytes data;
    Bytes want;
  } cases[] = {
      {"end alone", 0, {0xFC}, {}},
      {"end with one literal", 1, {0xFD, 0x41}, {0x41}},
      {"end with three literals", 3, {0xFF, 1, 2, 3}, {1, 2, 3}},
      // 0x04 0x00 carries one literal with the bits 0x01: 0x05 0x00.
      {"2-byte copy from distance 1", 5, {0x05, 0x00, 0x61, 0xFC}, rep(0x61, 5)},
      {"2-byte copy after a literal run", 8, {0xE0, 0x61, 0x62, 0x63, 0x61, 0x04, 0x00, 0xFC},
       {0x61, 0x62, 0x63, 0x61, 0x61, 0x61, 0x61, 0x61}},
      {"2-byte longest, farthest", 1024 + 10, {}, {}},  // filled below
      {"3-byte overlapping pattern", 9, {0xE0, 'a', 'b', 'c', 'd', 0x81, 0x00, 0x03, 0xFC},
       {'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd', 'a'}},
      {"3-byte with literals in b1", 6, {0x80, 0x80, 0x01, 'x', 'y', 0xFC}, {'x', 'y', 'x', 'y', 'x', 'y'}},
      {"4-byte with a literal", 6, {0xC1, 0x00, 0x00, 0x00, 'q', 0xFC}, rep('q', 6)},
      {"literal run of 4", 4, {0xE0, 9, 8, 7, 6, 0xFC}, {9, 8, 7, 6}},
      {"input ends at the size", 4, {0xE0, 5, 6, 7, 8}, {5, 6, 7, 8}},
  };
  // Fill the case that needs a long prefix: 1024 literals, then a 2-byte
  // command of length 10 from distance 1024 (b0 = 0x7C, b1 = 0xFF).
  Bytes prefix;
  for (int i = 0; i < 1024; ++i) prefix.push_back(uint8_t(i * 7 + 3));
  Bytes data;
  for (int i = 0; i < 1024; i += 4) data.insert(data.end(), {0xE0, prefix[i], prefix[i + 1], prefix[i + 2], prefix[i + 3]});
  data.insert(data.end(), {0x7C, 0xFF, 0xFC});
  cases[5].data = data;
  cases[5].want = prefix;
  cases[5].want.insert(cases[5].want.end(), prefix.begin(), prefix.begin() + 10);

  for (const Case& c : cases) {
    Result r = run(copyblock(c.size, c.data));
    EXPECT_EQ(r.ret, int32_t(c.size)) << c.what;
    EXPECT_EQ(r.out, c.want) << c.what;
  }
}

TEST(UnpackCopy, LongestLiteralRunIs112) {
  Bytes lits;
  for (int i = 0; i < 112; ++i) lits.push_back(uint8_t(200 - i));
  Result r = run(copyblock(112, cat({{0xFB}, lits, {0xFC}})));
  EXPECT_EQ(r.ret, 112);
  EXPECT_EQ(r.out, lits);
}

TEST(UnpackCopy, FarthestLongestFourByteCopy) {
  // 131,072 bytes of literals, then DC FF FF FF: distance 131,072, length 1,028.
  Bytes lits;
  for (int i = 0; i < 131072; ++i) lits.push_back(uint8_t((i * 31) ^ (i >> 9)));
  Bytes data;
  size_t i = 0;
  for (; i + 112 <= lits.size(); i += 112) {
    data.push_back(0xFB);
    data.insert(data.end(), lits.begin() + i, lits.begin() + i + 112);
  }
  size_t rest = lits.size() - i;  // 32
  ASSERT_EQ(rest % 4, 0u);
  data.push_back(uint8_t(0xE0 + rest / 4 - 1));
  data.insert(data.end(), lits.begin() + i, lits.end());
  data.insert(data.end(), {0xDC, 0xFF, 0xFF, 0xFF, 0xFC});
  Result r = run(copyblock(131072 + 1028, data));
  ASSERT_EQ(r.ret, 131072 + 1028);
  EXPECT_TRUE(std::equal(lits.begin(), lits.end(), r.out.begin()));
  EXPECT_TRUE(std::equal(lits.begin(), lits.begin() + 1028, r.out.begin() + 131072));
}

TEST(UnpackCopy, DamagedBlocksAreErrors) {
  struct Case {
    const char* what;
    uint32_t size;
    Bytes data;
    size_t dstlen;
  } cases[] = {
      {"copy before the start", 5, {0x04, 0x00, 0xFC}, 64},
      {"copy farther than the output", 11, {0xE0, 1, 2, 3, 4, 0x04, 0x05, 0xFC}, 64},
      {"literals cut off", 4, {0xE0, 1, 2}, 64},
      {"command cut off", 8, {0xE0, 1, 2, 3, 4, 0xC0, 0x00}, 64},
      {"more output than the size", 2, {0xE0, 1, 2, 3, 4, 0xFC}, 64},
      {"copy beyond the size", 3, {0x09, 0x00, 'a', 0xFC}, 64},
      {"less output than the size", 5, {0xFD, 0x41}, 64},
      {"no end and short", 5, {0xE0, 1, 2, 3, 4}, 64},
      {"size beyond the destination", 16, {0xE0, 1, 2, 3, 4, 0x3C, 0x03, 0xFC}, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(run(copyblock(c.size, c.data), c.dstlen).ret, UNPACK_DAMAGED) << c.what;
  // The extra field is skipped, not read as commands.
  Bytes flagged = {0x11, 0xFB, 0xFD, 0x99, 0x99, 0x00, 0x00, 0x01, 0xFD, 0x41};
  EXPECT_EQ(run(flagged).out, Bytes{0x41});
}

// The copy commands one byte at a time, straight from the format: the
// reference for the decoder's word moves. For well-formed data only.
Bytes slowcopy(const Bytes& d) {
  Bytes out;
  size_t i = 0;
  for (;;) {
    uint32_t b0 = d[i++], lit = 0, len = 0, dist = 0;
    if (b0 < 0x80) {
      lit = b0 & 3, len = ((b0 >> 2) & 7) + 3, dist = (((b0 >> 5) & 3) << 8 | d[i]) + 1;
      i += 1;
    } else if (b0 < 0xC0) {
      lit = d[i] >> 6, len = (b0 & 0x3F) + 4, dist = ((d[i] & 0x3F) << 8 | d[i + 1]) + 1;
      i += 2;
    } else if (b0 < 0xE0) {
      lit = b0 & 3, len = (((b0 >> 2) & 3) << 8 | d[i + 2]) + 5;
      dist = (((b0 >> 4) & 1) << 16 | d[i] << 8 | d[i + 1]) + 1;
      i += 3;
    } else {
      lit = b0 < 0xFC ? ((b0 & 0x1F) + 1) * 4 : b0 & 3;
    }
    for (uint32_t k = 0; k < lit; ++k) out.push_back(d[i++]);
    if (b0 >= 0xFC) return out;
    for (uint32_t k = 0; k < len; ++k) out.push_back(out[out.size() - dist]);
  }
}

// Random well-formed copy commands: every distance from 1 to 40 and those
// either side of the decoder's steps and of each command's reach, with
// every length, against the byte-at-a-time reference; blocks of many sizes,
// so that copies and literal runs also end right at the end of the output
// and of the input.
TEST(UnpackCopy, WordMovesMatchByteCopies) {
  std::mt19937 rng(27);
  std::vector<uint32_t> dists;
  for (uint32_t d = 1; d <= 40; ++d) dists.push_back(d);
  for (uint32_t d : {47u, 48u, 49u, 63u, 64u, 65u, 1023u, 1024u, 1025u, 4096u, 16383u, 16384u, 16385u, 65536u,
                     131071u, 131072u})
    dists.push_back(d);
  int blocks = 0;
  for (size_t target : {70u, 100u, 333u, 1000u, 1029u, 1100u, 5000u, 20000u, 140000u}) {
    for (int round = 0; round < (target > 100000 ? 2 : 40); ++round) {
      Bytes data;
      size_t o = 0;
      auto literals = [&](size_t n) {
        for (size_t k = 0; k < n; ++k) data.push_back(uint8_t(rng()));
        o += n;
      };
      // A start of literals to copy from.
      data.push_back(0xEF);
      literals(64);
      while (o < target) {
        const uint32_t kind = rng() % 8;
        if (kind == 7) {
          const uint32_t n = rng() % 28;
          data.push_back(uint8_t(0xE0 + n));
          literals((n + 1) * 4);
          continue;
        }
        const uint32_t lit = rng() % 4;
        uint32_t dist = dists[rng() % dists.size()];
        const uint32_t two = kind < 3, three = kind >= 3 && kind < 5;
        const uint32_t reach = two ? 1024 : three ? 16384 : 131072;
        while (dist > reach || dist > o + lit) dist = dist / 2 + 1;
        const uint32_t d = dist - 1;
        if (two) {
          const uint32_t len = 3 + rng() % 8;
          data.insert(data.end(), {uint8_t((d >> 8) << 5 | (len - 3) << 2 | lit), uint8_t(d)});
          literals(lit);
          o += len;
        } else if (three) {
          const uint32_t len = 4 + rng() % 64;
          data.insert(data.end(), {uint8_t(0x80 | (len - 4)), uint8_t(lit << 6 | d >> 8), uint8_t(d)});
          literals(lit);
          o += len;
        } else {
          const uint32_t len = rng() % 2 ? 5 + rng() % 1024 : 5 + rng() % 40;
          const uint32_t l = len - 5;
          data.insert(data.end(), {uint8_t(0xC0 | (d >> 16) << 4 | (l >> 8) << 2 | lit), uint8_t(d >> 8), uint8_t(d),
                                   uint8_t(l)});
          literals(lit);
          o += len;
        }
      }
      const uint32_t last = rng() % 4;
      data.push_back(uint8_t(0xFC | last));
      literals(last);
      const Bytes want = slowcopy(data);
      ASSERT_EQ(want.size(), o);
      const Result r = run(copyblock(uint32_t(o), data), o);
      ASSERT_EQ(r.ret, int32_t(o)) << "block " << blocks;
      ASSERT_EQ(r.out, want) << "block " << blocks;
      ++blocks;
    }
  }
}

// ---- Huffman (0x30, 0x32, 0x34) -------------------------------------------

// Writes the bit stream of a Huffman block as the format describes it.
struct BitWriter {
  Bytes bytes;
  int used = 8;
  void bit(int b) {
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
  void num(uint32_t v) {  // v >= 4
    int z = 0;
    while ((v >> (z + 3)) != 0) ++z;
    for (int i = 0; i < z; ++i) bit(0);
    bit(1);
    bits(v - (1u << (z + 2)), z + 2);
  }
};

// A Huffman block for the given code: symbols[L] lists the symbols of length
// L in code order. Data items: a byte, or {-1, r} for a run, {-2, b} for an
// escaped literal.
struct Item {
  int kind;  // 0 byte, -1 run, -2 escaped literal
  uint32_t v;
};
Bytes huffblock(uint8_t code, uint8_t marker, uint32_t size, uint8_t escape,
                const std::vector<std::vector<uint8_t>>& symbols, const std::vector<Item>& data,
                bool extra = false) {
  BitWriter w;
  w.bits(code | (extra ? 1 : 0), 8);
  w.bits(marker, 8);
  if (extra) w.bits(0xABCDEF, 24);
  w.bits(size, 24);
  w.bits(escape, 8);
  size_t maxl = symbols.size() - 1;
  for (size_t l = 1; l <= maxl; ++l) w.num(uint32_t(symbols[l].size()) + 4);
  // Symbol values as steps over the byte values not used yet.
  bool used[256] = {};
  int prev = 0xFF;
  std::map<uint8_t, std::pair<uint32_t, int>> codes;
  uint32_t first = 0;
  for (size_t l = 1; l <= maxl; ++l) {
    for (size_t k = 0; k < symbols[l].size(); ++k) {
      uint8_t s = symbols[l][k];
      uint32_t d = 0;
      int x = prev;
      do {
        x = (x + 1) & 0xFF;
        if (!used[x]) ++d;
      } while (x != s);
      used[s] = true;
      prev = s;
      w.num(d + 3);
      codes[s] = {first + uint32_t(k), int(l)};
    }
    first = (first + uint32_t(symbols[l].size())) * 2;
  }
  auto put = [&](uint8_t s) { w.bits(codes.at(s).first, codes.at(s).second); };
  for (const Item& it : data) {
    if (it.kind == 0) {
      put(uint8_t(it.v));
    } else if (it.kind == -1) {
      put(escape);
      w.num(it.v + 4);
    } else {
      put(escape);
      w.num(4);
      w.bit(0);
      w.bits(it.v, 8);
    }
  }
  put(escape);
  w.num(4);
  w.bit(1);
  return w.bytes;
}

// The smallest block worked out by hand: escape 0xE5, two codes of length
// one (0x01 = 0, 0xE5 = 1), data 0 0 0, then the end.
const Bytes kHandHuffman = {0x30, 0xFB, 0x00, 0x00, 0x03, 0xE5, 0xD4, 0x1C, 0xE3, 0x20};

TEST(UnpackHuffman, HandMadeBlockAndItsPostPasses) {
  Bytes b = kHandHuffman;
  // The test's own writer agrees with the hand-made bytes.
  EXPECT_EQ(huffblock(0x30, 0xFB, 3, 0xE5, {{}, {0x01, 0xE5}}, {{0, 1}, {0, 1}, {0, 1}}), b);
  struct Case {
    uint8_t code, marker;
    Bytes want;
  } cases[] = {
      {0x30, 0xFB, {1, 1, 1}},
      {0x32, 0xFB, {1, 2, 3}},
      {0x34, 0xFB, {1, 3, 6}},
      {0x32, 0x32, {1, 1, 1}},  // marker 0x32: no post-pass
      {0x34, 0x32, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    b[0] = c.code;
    b[1] = c.marker;
    Result r = run(b);
    EXPECT_EQ(r.ret, 3) << std::hex << int(c.code) << " " << int(c.marker);
    EXPECT_EQ(r.out, c.want) << std::hex << int(c.code) << " " << int(c.marker);
  }
}

TEST(UnpackHuffman, NumbersReadAsTheFormatSays) {
  // A run written as the bits 0 1 0 1 1 (11, so r = 7) after one byte.
  BitWriter w;
  w.num(11);
  EXPECT_EQ(w.bytes, Bytes{0x58});  // 0101 1000
  BitWriter four;
  four.num(4);
  EXPECT_EQ(four.bytes, Bytes{0x80});  // 100
  Bytes b = huffblock(0x30, 0xFB, 8, 0xE5, {{}, {0x01, 0xE5}}, {{0, 1}, {-1, 7}});
  Result r = run(b);
  EXPECT_EQ(r.ret, 8);
  EXPECT_EQ(r.out, rep(1, 8));
}

TEST(UnpackHuffman, LongCodesRunsLiteralsAndTheExtraField) {
  // Lengths 1..11 one code each, two of length 12: codes past the 8-bit table.
  std::vector<std::vector<uint8_t>> sym(13);
  const uint8_t order[13] = {'e', 't', 'a', 0x00, 'o', 0xFF, 'n', 0x80, 's', 'h', 'r', 'z', 'q'};
  for (int l = 1; l <= 11; ++l) sym[l] = {order[l - 1]};
  sym[12] = {order[11], order[12]};
  uint8_t escape = 'q';  // the longest code
  std::vector<Item> data;
  Bytes want;
  const uint8_t text[] = {'e', 't', 'z', 'a', 0x80, 'r', 'h', 0xFF, 0x00, 's', 'n', 'o', 'e', 'e', 'z'};
  for (uint8_t c : text) {
    data.push_back({0, c});
    want.push_back(c);
  }
  data.push_back({-1, 300});
  want.insert(want.end(), 300, 'z');
  data.push_back({-2, 'q'});  // the escape symbol itself as a literal
  want.push_back('q');
  data.push_back({-2, 0x42});
  want.push_back(0x42);
  for (bool extra : {false, true}) {
    Bytes b = huffblock(0x30, 0xFB, uint32_t(want.size()), escape, sym, data, extra);
    EXPECT_EQ(unpacksizeq(b.data(), b.size()), want.size());
    Result r = run(b);
    EXPECT_EQ(r.ret, int32_t(want.size())) << extra;
    EXPECT_EQ(r.out, want) << extra;
  }
}

// A random complete code of k symbols, random leaves of a code tree split
// until it has k of them; the symbols of each length.
std::vector<std::vector<uint8_t>> randomcode(std::mt19937& rng, size_t k, std::vector<uint8_t>& used) {
  std::vector<int> lengths = {1, 1};
  while (lengths.size() < k) {
    const size_t at = rng() % lengths.size();
    if (lengths[at] == 16) continue;
    ++lengths[at];
    lengths.push_back(lengths[at]);
  }
  std::vector<uint8_t> values(256);
  for (int v = 0; v < 256; ++v) values[v] = uint8_t(v);
  std::shuffle(values.begin(), values.end(), rng);
  std::vector<std::vector<uint8_t>> sym(17);
  used.clear();
  for (size_t i = 0; i < k; ++i) {
    sym[lengths[i]].push_back(values[i]);
    used.push_back(values[i]);
  }
  while (sym.back().empty()) sym.pop_back();
  return sym;
}

// Random complete codes of 2 to 256 symbols with lengths up to 16, long
// random data of bytes, runs and literals: what comes out is what the items
// say, whatever path of the decoder each code takes (two short codes to a
// look-up, one, a long code, an escape), near the ends of the buffers too,
// and after each post-pass.
TEST(UnpackHuffman, RandomCodesAndDataDecodeAsWritten) {
  std::mt19937 rng(1627);
  for (int round = 0; round < 60; ++round) {
    const size_t k = round < 5 ? 2 + round : 2 + rng() % 255;
    std::vector<uint8_t> used;
    const auto sym = randomcode(rng, k, used);
    const uint8_t escape = used[rng() % k];
    std::vector<Item> items;
    Bytes want;
    const size_t n = round % 3 == 0 ? 1 + rng() % 40 : 1000 + rng() % 20000;
    while (want.size() < n) {
      const uint32_t what = rng() % 64;
      if (what == 0 && !want.empty()) {
        const uint32_t r = 1 + rng() % 300;
        items.push_back({-1, r});
        want.insert(want.end(), r, want.back());
      } else if (what == 1) {
        const uint8_t b = uint8_t(rng());
        items.push_back({-2, b});
        want.push_back(b);
      } else {
        // Short codes mostly, as in real data.
        const uint8_t b = used[std::min(rng() % k, rng() % k)];
        if (b == escape) continue;
        items.push_back({0, b});
        want.push_back(b);
      }
    }
    for (uint8_t code : {0x30, 0x32, 0x34}) {
      Bytes expect = want;
      for (int pass = 0; pass < (code - 0x30) / 2; ++pass) {
        uint8_t sum = 0;
        for (auto& b : expect) b = sum = uint8_t(sum + b);
      }
      const Bytes block = huffblock(code, 0xFB, uint32_t(want.size()), escape, sym, items);
      const Result r = run(block, want.size());
      ASSERT_EQ(r.ret, int32_t(want.size())) << "round " << round << " code " << int(code);
      ASSERT_EQ(r.out, expect) << "round " << round << " code " << int(code);
    }
  }
}

TEST(UnpackHuffman, DamagedBlocksAreErrors) {
  Bytes good = kHandHuffman;
  // Every cut of the block is an error, never a read past it.
  for (size_t n = 2; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + n);
    EXPECT_EQ(run(cut).ret, UNPACK_DAMAGED) << "cut at " << n;
  }
  Bytes big = good;
  big[4] = 4;  // claims one byte more than the data gives
  EXPECT_EQ(run(big).ret, UNPACK_DAMAGED);
  Bytes small = good;
  small[4] = 2;  // the data overruns the size
  EXPECT_EQ(run(small).ret, UNPACK_DAMAGED);
  EXPECT_EQ(run(good, 2).ret, UNPACK_DAMAGED);  // destination too small

  // Code lengths that overfill the code space (three codes of length one).
  BitWriter w;
  w.bits(0x30, 8), w.bits(0xFB, 8), w.bits(3, 24), w.bits(0xE5, 8);
  w.num(3 + 4);
  for (int i = 0; i < 8; ++i) w.bits(0xFF, 8);
  EXPECT_EQ(run(w.bytes).ret, UNPACK_DAMAGED);
  // A code space that never fills within 16 bits: no codes at any length.
  BitWriter e;
  e.bits(0x30, 8), e.bits(0xFB, 8), e.bits(3, 24), e.bits(0xE5, 8);
  for (int i = 0; i < 20; ++i) e.num(4);
  EXPECT_EQ(run(e.bytes).ret, UNPACK_DAMAGED);
  // A run before any output has nothing to repeat.
  EXPECT_EQ(run(huffblock(0x30, 0xFB, 3, 0xE5, {{}, {0x01, 0xE5}}, {{-1, 3}})).ret, UNPACK_DAMAGED);
}

// The Huffman format read straight as it is written, a bit at a time: the
// reference for the decoder, which reads long blocks in several streams at
// once, from guessed places, and must come to the same bytes, or to an
// error, whatever the block holds. The size, or -1.
int32_t slowhuffman(const Bytes& b, Bytes& out, size_t dstlen) {
  out.clear();
  if (b.size() < 5) return -1;
  const uint8_t* p = b.data() + 2;
  const uint64_t len = b.size() - 2;
  uint64_t pos = 0;
  bool bad = false;
  auto peekbit = [&](uint64_t at) { return at < len * 8 ? (p[at >> 3] >> (7 - (at & 7))) & 1 : 0; };
  auto get = [&](int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 1 | uint32_t(peekbit(pos + uint64_t(i)));
    pos += uint64_t(n);
    if (pos > len * 8) bad = true;
    return v;
  };
  auto num = [&]() -> uint32_t {
    if (bad) return 4;
    int z = 0;
    while (z < 24 && !peekbit(pos + uint64_t(z))) ++z;
    if (z > 22) {
      bad = true;
      return 4;
    }
    get(z + 1);
    return (1u << (z + 2)) + get(z + 2);
  };
  const bool extra = b[0] & 1;
  get(extra ? 48 : 24);
  const uint32_t size = getbeint(b.data() + (extra ? 5 : 2), 3);
  const uint32_t escape = get(8);
  uint32_t count[17] = {}, firstc[17] = {}, base[17] = {}, first = 0, nsym = 0;
  int maxl = 0;
  for (int l = 1; !bad; ++l) {
    if (l > 16) return -1;
    const uint32_t n = num() - 4;
    if (bad || n > (1u << l) || first + n > (1u << l)) return -1;
    count[l] = n, firstc[l] = first, base[l] = nsym;
    nsym += n;
    if (nsym > 256) return -1;
    if (n > 0 && (((first + n) << (16 - l)) & 0xFFFF) == 0) {
      maxl = l;
      break;
    }
    first = (first + n) * 2;
  }
  if (bad || !maxl) return -1;
  uint8_t sym[256];
  bool used[256] = {};
  uint32_t prev = 0xFF;
  for (uint32_t k = 0; k < nsym; ++k) {
    uint32_t d = num() - 3;
    if (bad) return -1;
    d = (d - 1) % (256 - k) + 1;
    uint32_t x = prev;
    while (d) {
      x = (x + 1) & 0xFF;
      if (!used[x]) --d;
    }
    used[x] = true;
    sym[k] = uint8_t(x);
    prev = x;
  }
  if (size > dstlen) return -1;
  for (;;) {
    uint32_t c = 0;
    int l = 1;
    for (;; ++l) {
      c = c << 1 | uint32_t(peekbit(pos + uint64_t(l - 1)));
      if (l > maxl) return -1;
      if (count[l] && c >= firstc[l] && c - firstc[l] < count[l]) break;
    }
    get(l);
    if (bad) return -1;
    const uint32_t s = sym[base[l] + c - firstc[l]];
    if (s != escape) {
      if (out.size() >= size) return -1;
      out.push_back(uint8_t(s));
      continue;
    }
    const uint32_t r = num() - 4;
    if (bad) return -1;
    if (r > 0) {
      if (out.empty() || size - out.size() < r) return -1;
      out.insert(out.end(), r, out.back());
    } else if (get(1) == 0) {
      const uint32_t v = get(8);
      if (bad || out.size() >= size) return -1;
      out.push_back(uint8_t(v));
    } else {
      if (bad) return -1;
      break;
    }
  }
  if (out.size() != size) return -1;
  const int passes = b[1] == 0xFB && (b[0] & 0xFE) == 0x32 ? 1 : b[1] == 0xFB && (b[0] & 0xFE) == 0x34 ? 2 : 0;
  for (int pass = 0; pass < passes; ++pass) {
    uint8_t sum = 0;
    for (auto& v : out) v = sum = uint8_t(sum + v);
  }
  return int32_t(size);
}

// Long data as pictures hold it: stretches of a repeated short pattern
// (which keeps a reading that starts out of step out of step), noise,
// flat runs, a run after every byte (so that a reading that falls into
// step does so just before a run, which repeats what came before), and
// now and then an escaped byte; the items and the bytes.
void longdata(std::mt19937& rng, const std::vector<uint8_t>& used, uint8_t escape, size_t n, std::vector<Item>& items,
              Bytes& want) {
  const size_t k = used.size();
  while (want.size() < n) {
    const uint32_t kind = rng() % 5;
    const size_t stretch = 64 + rng() % 2000;
    if (kind == 4) {  // a short run after every byte
      for (size_t i = 0; i < stretch / 4; ++i) {
        const uint8_t v = used[rng() % k];
        if (v == escape) continue;
        items.push_back({0, v});
        want.push_back(v);
        const uint32_t r = 1 + rng() % 5;
        items.push_back({-1, r});
        want.insert(want.end(), r, v);
      }
      continue;
    }
    if (kind == 0) {  // a pattern of two to four symbols
      uint8_t pat[4];
      const size_t period = 2 + rng() % 3;
      for (size_t i = 0; i < period; ++i) {
        do pat[i] = used[rng() % k];
        while (pat[i] == escape);
      }
      for (size_t i = 0; i < stretch; ++i) {
        items.push_back({0, pat[i % period]});
        want.push_back(pat[i % period]);
      }
    } else if (kind == 1 && !want.empty()) {  // runs
      // Now and then longer than a stream decoding ahead has room for.
      const uint32_t r = 1 + (rng() % 50 == 0 ? 12000 + rng() % 20000 : rng() % 8 == 0 ? rng() % 3000 : rng() % 40);
      items.push_back({-1, r});
      want.insert(want.end(), r, want.back());
    } else {  // noise of the short codes mostly, literals now and then
      for (size_t i = 0; i < stretch; ++i) {
        if (rng() % 97 == 0) {
          const uint8_t v = uint8_t(rng());
          items.push_back({-2, v});
          want.push_back(v);
          continue;
        }
        const uint8_t v = used[std::min(rng() % k, rng() % k)];
        if (v == escape) continue;
        items.push_back({0, v});
        want.push_back(v);
      }
    }
  }
}

// Blocks long enough to be read in parts: every byte as written, with every
// kind of code, pattern, run and literal at the parts' edges.
TEST(UnpackHuffman, LongBlocksDecodeAsWritten) {
  std::mt19937 rng(3034);
  for (int round = 0; round < 16; ++round) {
    std::vector<uint8_t> used;
    const size_t k = round < 4 ? 3 + round : 3 + rng() % 250;
    const auto sym = randomcode(rng, k, used);
    const uint8_t escape = used[rng() % k];
    std::vector<Item> items;
    Bytes want;
    longdata(rng, used, escape, 50000 + rng() % 200000, items, want);
    const uint8_t code = uint8_t(0x30 + 2 * (round % 3));
    Bytes expect = want;
    for (int pass = 0; pass < (code - 0x30) / 2; ++pass) {
      uint8_t sum = 0;
      for (auto& v : expect) v = sum = uint8_t(sum + v);
    }
    const Bytes block = huffblock(code, 0xFB, uint32_t(want.size()), escape, sym, items, round % 5 == 0);
    const Result r = run(block, want.size());
    ASSERT_EQ(r.ret, int32_t(want.size())) << "round " << round;
    ASSERT_EQ(r.out, expect) << "round " << round;
  }
}

// Long blocks where most items are runs, several in a row after each byte,
// with each post-pass: wherever the decoder stops to take the running sums
// of what it has, the next item is likely a run, which must repeat the byte
// as decoded, before its sum. Codes of few and of many symbols.
TEST(UnpackHuffman, RunsAfterEveryStretchRepeatTheDecodedByte) {
  struct Case {
    uint8_t code;
    size_t symbols, bytes;
    unsigned seed;
  };
  const Case cases[] = {
      {0x32, 3, 300000, 1}, {0x34, 3, 300000, 2}, {0x32, 40, 400000, 3}, {0x34, 200, 400000, 4},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(c.seed);
    std::vector<uint8_t> used;
    const auto sym = randomcode(rng, c.symbols, used);
    const uint8_t escape = used[rng() % used.size()];
    std::vector<Item> items;
    Bytes want;
    while (want.size() < c.bytes) {
      const uint8_t v = used[rng() % used.size()];
      if (v == escape) continue;
      items.push_back({0, v});
      want.push_back(v);
      for (uint32_t k = 0, runs = 1 + rng() % 4; k < runs; ++k) {
        const uint32_t r = 1 + rng() % 6;
        items.push_back({-1, r});
        want.insert(want.end(), r, v);
      }
    }
    Bytes expect = want;
    for (int pass = 0; pass < (c.code - 0x30) / 2; ++pass) {
      uint8_t sum = 0;
      for (auto& v : expect) v = sum = uint8_t(sum + v);
    }
    const Bytes block = huffblock(c.code, 0xFB, uint32_t(want.size()), escape, sym, items);
    const Result r = run(block, want.size());
    ASSERT_EQ(r.ret, int32_t(want.size())) << "seed " << c.seed;
    ASSERT_EQ(r.out, expect) << "seed " << c.seed;
  }
}

// Long blocks damaged anywhere, a few bits or a cut, and given too little
// or too much room: the decoder ends as the format read straight ends, with
// the same bytes or the same error.
TEST(UnpackHuffman, DamagedLongBlocksEndAsTheFormatReadStraight) {
  std::mt19937 rng(3035);
  int good = 0, bad = 0;
  for (int round = 0; round < 32; ++round) {
    std::vector<uint8_t> used;
    const auto sym = randomcode(rng, 4 + rng() % 60, used);
    const uint8_t escape = used[rng() % used.size()];
    std::vector<Item> items;
    Bytes want;
    longdata(rng, used, escape, 40000 + rng() % 80000, items, want);
    Bytes block = huffblock(0x30, 0xFB, uint32_t(want.size()), escape, sym, items);
    size_t dstlen = want.size();
    switch (round % 4) {
      case 0:  // bits flipped past the header
        for (int f = 0; f < 1 + round % 3; ++f) block[40 + rng() % (block.size() - 40)] ^= uint8_t(1 << (rng() % 8));
        break;
      case 1:  // cut short
        block.resize(40 + rng() % (block.size() - 40));
        break;
      case 2:  // room for a little less than the data
        dstlen = want.size() - 1 - rng() % 100;
        putbeint(block.data() + 2, uint32_t(dstlen), 3);
        break;
      default:  // a size larger than the data
        dstlen = want.size() + 1 + rng() % 100;
        putbeint(block.data() + 2, uint32_t(dstlen), 3);
        break;
    }
    Bytes ref;
    const int32_t wantret = slowhuffman(block, ref, dstlen);
    const Result r = run(block, dstlen);
    ASSERT_EQ(r.ret, wantret < 0 ? UNPACK_DAMAGED : wantret) << "round " << round;
    if (wantret >= 0) {
      ASSERT_EQ(r.out, ref) << "round " << round;
      ++good;
    } else {
      ++bad;
    }
  }
  EXPECT_GT(bad, 16);
}

// ---- byte pairs (0x46) ---------------------------------------------------

TEST(UnpackPairs, PairsExpandLeftFirstAndEscapesAreLiteral) {
  // E = 0xFF; 0x80 = 'A' 'B'; 0x81 = 0x80 'C'.
  Bytes defs = {0xFF, 2, 0x80, 'A', 'B', 0x81, 0x80, 'C'};
  Bytes stream = {0x81, 'x', 0xFF, 0x80, 0xFF, 0xFF, 0x80, 0xFF, 0x00};
  Bytes want = {'A', 'B', 'C', 'x', 0x80, 0xFF, 'A', 'B'};
  Bytes plain = cat({{0x46, 0xFB, 0x00, 0x00, 0x08}, defs, stream});
  Bytes flagged = cat({{0x47, 0xFB, 1, 2, 3, 0x00, 0x00, 0x08}, defs, stream});
  Bytes marker32 = cat({{0x47, 0x32, 0x00, 0x00, 0x08}, defs, stream});
  for (const Bytes& b : {plain, flagged, marker32}) {
    Result r = run(b);
    EXPECT_EQ(r.ret, 8);
    EXPECT_EQ(r.out, want);
  }
}

TEST(UnpackPairs, DamagedBlocksAreErrors) {
  struct Case {
    const char* what;
    Bytes block;
  } cases[] = {
      {"a code that contains itself", {0x46, 0xFB, 0, 0, 200, 0xFF, 1, 0x80, 0x80, 0x80, 0x80, 0xFF, 0x00}},
      {"definitions cut off", {0x46, 0xFB, 0, 0, 2, 0xFF, 3, 0x80, 'A', 'B'}},
      {"no end", {0x46, 0xFB, 0, 0, 2, 0xFF, 0, 'a', 'b'}},
      {"escape at the very end", {0x46, 0xFB, 0, 0, 2, 0xFF, 0, 'a', 'b', 0xFF}},
      {"more than the size", {0x46, 0xFB, 0, 0, 1, 0xFF, 1, 0x80, 'A', 'B', 0x80, 0xFF, 0x00}},
      {"less than the size", {0x46, 0xFB, 0, 0, 3, 0xFF, 0, 'a', 'b', 0xFF, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.block).ret, UNPACK_DAMAGED) << c.what;
}

// Byte pairs straight from the format: each code expanded on a stack, one
// byte at a time. The reference for the decoder's expansions worked out in
// advance: the bytes' count, or -1 past limit bytes or for a code that
// contains itself.
int32_t slowpairs(const Bytes& b, Bytes& out, size_t limit) {
  size_t i = 5;
  const uint8_t esc = b[i], n = b[i + 1];
  i += 2;
  bool defined[256] = {};
  uint8_t left[256], right[256];
  for (int k = 0; k < n; ++k, i += 3) {
    defined[b[i]] = true;
    left[b[i]] = b[i + 1];
    right[b[i]] = b[i + 2];
  }
  out.clear();
  for (;;) {
    const uint8_t c = b[i++];
    if (c == esc) {
      const uint8_t v = b[i++];
      if (v == 0) return int32_t(out.size());
      out.push_back(v);
      continue;
    }
    std::vector<uint8_t> stack = {c};
    while (!stack.empty()) {
      const uint8_t x = stack.back();
      stack.pop_back();
      if (out.size() > limit || stack.size() > 510) return -1;
      if (defined[x]) {
        stack.push_back(right[x]);
        stack.push_back(left[x]);
      } else {
        out.push_back(x);
      }
    }
  }
}

// Random tables of pairs, nested deep and shallow, some containing
// themselves, and random data over them: the decoder gives what the
// reference gives, error for error.
TEST(UnpackPairs, ExpansionsMatchTheStackWalk) {
  std::mt19937 rng(46);
  int good = 0, bad = 0;
  for (int round = 0; round < 400; ++round) {
    const uint8_t esc = uint8_t(rng());
    const int n = int(rng() % 60);
    Bytes b = {0x46, 0xFB, 0, 0, 0, esc, uint8_t(n)};
    std::vector<uint8_t> codes;
    for (int k = 0; k < n; ++k) {
      const uint8_t c = uint8_t(0x80 + rng() % 100);
      // Halves from earlier codes mostly (chains that nest), now and then
      // a later one (which may loop back).
      auto half = [&]() -> uint8_t {
        const uint32_t r = rng() % 10;
        if (!codes.empty() && r < 6) return codes[rng() % codes.size()];
        if (r == 6 && round % 4 == 0) return uint8_t(0x80 + rng() % 100);
        return uint8_t(rng() % 0x80);
      };
      const uint8_t l = half(), r = half();
      b.insert(b.end(), {c, l, r});
      codes.push_back(c);
    }
    const size_t items = rng() % 300;
    for (size_t k = 0; k < items; ++k) {
      const uint32_t r = rng() % 8;
      if (r == 0) {
        b.insert(b.end(), {esc, uint8_t(1 + rng() % 255)});
      } else if (r < 4 && !codes.empty()) {
        const uint8_t c = codes[rng() % codes.size()];
        if (c != esc) b.push_back(c);
      } else {
        const uint8_t v = uint8_t(rng());
        if (v != esc) b.push_back(v);
      }
    }
    b.insert(b.end(), {esc, 0});
    // The size is what the reference makes of the data, when it ends.
    Bytes want;
    int32_t ref = slowpairs(b, want, 1 << 16);
    const size_t size = ref >= 0 ? want.size() : 1000;
    if (ref < 0) ref = slowpairs(b, want, size);
    putbeint(b.data() + 2, uint32_t(size), 3);
    const Result r = run(b, size);
    ASSERT_EQ(r.ret, ref < 0 ? UNPACK_DAMAGED : ref) << "round " << round;
    if (ref >= 0) {
      ASSERT_EQ(r.out, want) << "round " << round;
      ++good;
    } else {
      ++bad;
    }
  }
  EXPECT_GT(good, 100);
  EXPECT_GT(bad, 5);
}

// ---- run-length (0x4A) -----------------------------------------------------

TEST(UnpackRuns, CommandsFromHand) {
  struct Case {
    const char* what;
    Bytes block;
    Bytes want;
  } cases[] = {
      {"nibble run", {0x4A, 0xFB, 0, 0, 3, 0xC3, 0x50, 0x12}, {0x50, 0x51, 0x52}},
      {"nibble run, odd byte's low nibble ignored", {0x4A, 0xFB, 0, 0, 4, 0xC4, 0x50, 0x12, 0x34}, {0x50, 0x51, 0x52, 0x53}},
      {"flag has no extra field", {0x4B, 0xFB, 0, 0, 3, 0xC3, 0x50, 0x12}, {0x50, 0x51, 0x52}},
      {"copy", {0x4A, 0xFB, 0, 0, 3, 0x03, 'a', 'b', 'c'}, {'a', 'b', 'c'}},
      {"fill set then reused", {0x4A, 0xFB, 0, 0, 6, 0x44, 0x7A, 0x82}, {0x7A, 0x7A, 0x7A, 0x7A, 0x7A, 0x7A}},
      {"fill starts as zero", {0x4A, 0xFB, 0, 0, 2, 0x82}, {0, 0}},
      {"nibble runs keep the high nibble", {0x4A, 0xFB, 0, 0, 5, 0xC5, 0xA0, 0xF0, 0x1E}, {0xA0, 0xAF, 0xA0, 0xA1, 0xAE}},
      // Count 0 writes its byte uncounted; the output still stops at the size.
      {"nibble run of count 0", {0x4A, 0xFB, 0, 0, 2, 0xC0, 0x33, 0x02, 'a', 'b'}, {0x33, 'a'}},
      {"last command cut at the size", {0x4A, 0xFB, 0, 0, 2, 0x45, 0x11}, {0x11, 0x11}},
  };
  for (const Case& c : cases) {
    Result r = run(c.block, c.want.size());
    EXPECT_EQ(r.ret, int32_t(c.want.size())) << c.what;
    EXPECT_EQ(r.out, c.want) << c.what;
  }
}

// The run-length commands one byte at a time, each byte written only while
// the size allows: the reference for the decoder's whole moves.
int32_t slowruns(const Bytes& b, Bytes& out, size_t size) {
  out.clear();
  size_t i = 5;
  uint8_t fill = 0;
  auto put = [&](uint8_t v) {
    if (out.size() < size) out.push_back(v);
  };
  while (out.size() < size) {
    if (i >= b.size()) return -1;
    const uint8_t c = b[i++];
    const size_t n = c & 0x3F;
    if (c >> 6 == 0) {
      if (b.size() - i < n) return -1;
      for (size_t k = 0; k < n; ++k) put(b[i + k]);
      i += n;
    } else if (c >> 6 == 3) {
      if (i >= b.size()) return -1;
      const uint8_t f = b[i++];
      put(f);
      const size_t more = n ? n - 1 : 0;
      if (b.size() - i < (more + 1) / 2) return -1;
      for (size_t k = 0; k < more; ++k)
        put(uint8_t(((k & 1) ? b[i + k / 2] & 0x0F : b[i + k / 2] >> 4) | (f & 0xF0)));
      i += (more + 1) / 2;
    } else {
      if (c >> 6 == 1) {
        if (i >= b.size()) return -1;
        fill = b[i++];
      }
      for (size_t k = 0; k < n; ++k) put(fill);
    }
  }
  return int32_t(size);
}

// Random commands of every kind and count, blocks cut at random sizes and
// at random places: the decoder gives what the reference gives.
TEST(UnpackRuns, WholeMovesMatchByteWrites) {
  std::mt19937 rng(74);
  for (int round = 0; round < 300; ++round) {
    Bytes b = {0x4A, 0xFB, 0, 0, 0};
    const size_t commands = 1 + rng() % 200;
    for (size_t k = 0; k < commands; ++k) {
      const uint8_t c = uint8_t(rng());
      b.push_back(c);
      const size_t n = c & 0x3F;
      const size_t follow = c >> 6 == 0 ? n : c >> 6 == 1 ? 1 : c >> 6 == 3 ? 1 + (n ? n : 1) / 2 : 0;
      for (size_t j = 0; j < follow; ++j) b.push_back(uint8_t(rng()));
    }
    if (round % 5 == 4) b.resize(5 + rng() % (b.size() - 5));  // cut off
    const size_t size = rng() % 2 ? rng() % 6000 : rng() % 100;
    putbeint(b.data() + 2, uint32_t(size), 3);
    Bytes want;
    const int32_t ref = slowruns(b, want, size);
    const Result r = run(b, size);
    ASSERT_EQ(r.ret, ref < 0 ? UNPACK_DAMAGED : ref) << "round " << round;
    if (ref >= 0) {
      ASSERT_EQ(r.out, want) << "round " << round;
    }
  }
}

TEST(UnpackRuns, DamagedBlocksAreErrors) {
  struct Case {
    const char* what;
    Bytes block;
  } cases[] = {
      {"copy cut off", {0x4A, 0xFB, 0, 0, 3, 0x03, 'a'}},
      {"fill byte missing", {0x4A, 0xFB, 0, 0, 3, 0x43}},
      {"nibbles missing", {0x4A, 0xFB, 0, 0, 5, 0xC5, 0x50, 0x12}},
      {"input ends before the size", {0x4A, 0xFB, 0, 0, 9, 0x82}},
      {"commands of count 0 only", {0x4A, 0xFB, 0, 0, 1, 0x00, 0x80, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.block).ret, UNPACK_DAMAGED) << c.what;
}

}  // namespace

namespace {

// Random bytes behind every header: each block ends with a size or an
// error, and the guard zone after the destination stays untouched.
TEST(UnpackRandom, RandomDataAfterEveryHeaderEndsCleanly) {
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 16); };
  const Bytes heads[] = {
      {0x10, 0xFB}, {0x11, 0xFB, 1, 2, 3}, {0x30, 0xFB}, {0x32, 0xFB}, {0x34, 0xFB},
      {0x31, 0xFB, 1, 2, 3}, {0x46, 0xFB}, {0x47, 0x32}, {0x4A, 0xFB},
  };
  int sizes = 0;
  for (const Bytes& h : heads) {
    for (int round = 0; round < 300; ++round) {
      Bytes b = h;
      uint32_t size = next() % 200;
      b.insert(b.end(), {0, uint8_t(size >> 8), uint8_t(size)});
      size_t n = next() % 64;
      for (size_t i = 0; i < n; ++i) b.push_back(next());
      Result r = run(b, size);
      EXPECT_TRUE(r.ret == int32_t(size) || r.ret == UNPACK_DAMAGED) << r.ret;
      if (r.ret > 0) ++sizes;
    }
  }
  EXPECT_GT(sizes, 0);  // some random streams are well formed
}

}  // namespace
