#include "lib/sys/unpack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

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
