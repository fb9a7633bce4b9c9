#include "tools/mkdata/writers/packer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "lib/sys/unpack.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes roundtrip(const Bytes& in, mkdata::PackStats* st = nullptr) {
  Bytes block = mkdata::pack(in, st);
  EXPECT_FALSE(block.empty());
  EXPECT_EQ(unpacksizeq(block.data(), block.size()), in.size());
  Bytes out(in.size() + 16, 0xEE);
  int32_t r = unpackq(block.data(), block.size(), out.data(), in.size());
  EXPECT_EQ(r, int32_t(in.size()));
  out.resize(in.size());
  return out;
}

// A 16-bit picture as the interface draws them: flat panels, gradients, a
// little noise and repeated glyph-like marks.
Bytes picture(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(size_t(w) * h * 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint16_t v;
      if (y < h / 4) v = uint16_t(((y * 31 / h) << 11) | ((x * 63 / w) << 5) | 8);  // gradient
      else if ((x / 40 + y / 30) % 3 == 0) v = 0x2965;                               // panel
      else if ((x % 17) < 3 && (y % 23) < 9) v = 0xFFFF;                            // marks
      else v = uint16_t(0x4208 + (rng() & 0x0841));                                  // grain
      b[2 * (size_t(y) * w + x)] = uint8_t(v);
      b[2 * (size_t(y) * w + x) + 1] = uint8_t(v >> 8);
    }
  return b;
}

TEST(Packer, FiveEqualBytesAsWorkedOutByHand) {
  // One literal, then a copy of four from distance 1, then the end.
  Bytes block = mkdata::pack(Bytes(5, 0x61));
  EXPECT_EQ(block, (Bytes{0x10, 0xFB, 0x00, 0x00, 0x05, 0x05, 0x00, 0x61, 0xFC}));
  EXPECT_EQ(mkdata::pack(Bytes{}), (Bytes{0x10, 0xFB, 0, 0, 0, 0xFC}));
  EXPECT_EQ(mkdata::pack(Bytes{1, 2, 3}), (Bytes{0x10, 0xFB, 0, 0, 3, 0xFF, 1, 2, 3}));
}

TEST(Packer, RoundTripsOfEveryKindOfData) {
  std::mt19937 rng(7);
  struct Case {
    std::string what;
    Bytes data;
  };
  std::vector<Case> cases;
  for (size_t n : {1, 2, 4, 5, 7, 111, 112, 113, 116, 117, 1000}) {
    Bytes r(n);
    for (auto& c : r) c = uint8_t(rng());
    cases.push_back({"random " + std::to_string(n), r});
  }
  cases.push_back({"zeros", Bytes(300000, 0)});
  std::string text;
  while (text.size() < 50000) text += "The ball lands on the green, " + std::to_string(text.size() % 97) + " feet from the pin. ";
  cases.push_back({"text", Bytes(text.begin(), text.end())});
  cases.push_back({"picture", picture(320, 240, 3)});
  // A block of noise repeated far back: only 4-byte commands reach it.
  Bytes far(150000);
  for (size_t i = 0; i < 40000; ++i) far[i] = uint8_t(rng());
  for (size_t i = 40000; i < 100000; ++i) far[i] = uint8_t(rng());
  for (size_t i = 100000; i < far.size(); ++i) far[i] = far[i - 100000];
  cases.push_back({"far repeat", far});
  for (const Case& c : cases) {
    EXPECT_EQ(roundtrip(c.data), c.data) << c.what;
    // Never much more than the data and its run commands.
    EXPECT_LE(mkdata::pack(c.data).size(), c.data.size() + c.data.size() / 100 + 8) << c.what;
  }
}

TEST(Packer, UsesEveryCopyCommand) {
  mkdata::PackStats st;
  Bytes pic = picture(512, 384, 11);
  EXPECT_EQ(roundtrip(pic, &st), pic);
  EXPECT_GT(st.copies2, 0u);
  EXPECT_GT(st.copies3, 0u);
  EXPECT_GT(st.copies4, 0u);
  EXPECT_LT(st.literals, pic.size() / 2);
  Bytes block = mkdata::pack(pic);
  EXPECT_LT(block.size(), pic.size() / 2);

  // Noise repeated from 100,000 bytes back: long 4-byte copies.
  std::mt19937 rng(5);
  Bytes far(200000);
  for (size_t i = 0; i < 100000; ++i) far[i] = uint8_t(rng());
  for (size_t i = 100000; i < far.size(); ++i) far[i] = far[i - 100000];
  EXPECT_EQ(roundtrip(far, &st), far);
  EXPECT_GE(st.copies4, 100000u / 1028);
  EXPECT_LT(mkdata::pack(far).size(), 100000u + 100000u / 100 + 1000);
  // Equal bytes: long overlapping copies from distance 1.
  EXPECT_LT(mkdata::pack(Bytes(1 << 20, 0x33)).size(), 5000u);
}

// The blocks of these inputs are the data set's: a match finder that picks
// another copy (another length, another distance of the same length) or
// stops its search elsewhere changes them, and the installation with them.
// The digests are of the blocks the builder has always written.
TEST(Packer, ChoosesTheCopiesItAlwaysChose) {
  auto digest = [](const Bytes& b) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return h;
  };
  std::mt19937 rng(2024);
  struct Case {
    const char* what;
    Bytes data;
    uint64_t digest;
  };
  std::vector<Case> cases;
  cases.push_back({"picture", picture(512, 384, 11), 0x2464189fe7671f54ull});
  // One 3-byte prefix before ever new continuations: chains far longer than
  // the search follows, each candidate matching a little further.
  Bytes chains;
  while (chains.size() < 120000) {
    chains.insert(chains.end(), {0x11, 0x22, 0x33});
    for (int k = int(rng() % 9); k > 0; --k) chains.push_back(uint8_t(rng() % 4));
  }
  cases.push_back({"long chains", chains, 0xfcb2fb36d57df36aull});
  // Repeats from just inside and just beyond each command's reach, and one
  // that runs into the end of the data.
  Bytes reach(140000);
  for (auto& c : reach) c = uint8_t(rng());
  for (size_t at : {size_t(1024), size_t(1025), size_t(16384), size_t(16385), size_t(131072), size_t(131073)}) {
    const size_t to = 139000 - at / 64;
    for (size_t k = 0; k < 40; ++k) reach[to + k] = reach[to + k - at];
  }
  for (size_t k = 0; k < 12; ++k) reach[reach.size() - 12 + k] = reach[5000 + k];
  cases.push_back({"reach", reach, 0xe0ac274f87dc94aeull});
  // Small alphabets: many equal-length candidates, the nearest cheapest.
  Bytes small(60000);
  for (size_t i = 0; i < small.size(); ++i) small[i] = uint8_t(i % 7 == 0 ? rng() % 3 : (i * 5) % 11);
  cases.push_back({"small alphabet", small, 0xb028e724f329cb05ull});
  std::string text;
  while (text.size() < 50000) text += "The ball lands on the green, " + std::to_string(text.size() % 97) + " feet from the pin. ";
  cases.push_back({"text", Bytes(text.begin(), text.end()), 0xd0b3b4d0042ccce0ull});
  for (const Case& c : cases) {
    const Bytes block = mkdata::pack(c.data);
    EXPECT_EQ(roundtrip(c.data), c.data) << c.what;
    EXPECT_EQ(digest(block), c.digest) << c.what;
  }
}

TEST(Packer, RefusesWhatASizeFieldCannotHold) {
  Bytes big(mkdata::PACK_MAX + 1, 0);
  EXPECT_TRUE(mkdata::pack(big).empty());
  EXPECT_TRUE(mkdata::packhuffman(big.data(), big.size()).empty());
  EXPECT_TRUE(mkdata::packpairs(big.data(), big.size()).empty());
  EXPECT_TRUE(mkdata::packruns(big.data(), big.size()).empty());
}

// The packers of the other codes: every kind of data comes back whole, and
// data with something for a packer to find comes out smaller.
TEST(Packer, OtherCodesRoundTrip) {
  enum : unsigned { H30 = 1, H32 = 2, H34 = 4, PAIRS = 8, RUNS = 16, ALL = 31 };
  std::mt19937 rng(9);
  struct Case {
    std::string what;
    Bytes data;
    unsigned shrinks;  // the packers that must make it smaller
  };
  std::vector<Case> cases = {{"empty", {}, 0}, {"one byte", {0x41}, 0}, {"zeros", Bytes(5000, 0), ALL}};
  Bytes noise(3000);
  for (auto& c : noise) c = uint8_t(rng());
  cases.push_back({"noise", noise, 0});
  Bytes every;
  for (int i = 0; i < 4096; ++i) every.push_back(uint8_t(i * 37));
  cases.push_back({"every byte value", every, H32 | H34});
  Bytes ramp;
  for (int i = 0; i < 4000; ++i) ramp.push_back(uint8_t(i / 3));
  cases.push_back({"ramp", ramp, H32 | H34 | RUNS});
  cases.push_back({"picture", picture(160, 120, 5), H30 | PAIRS});
  std::string text;
  while (text.size() < 20000) text += "Fairway, " + std::to_string(text.size() % 89) + " yards, into the wind. ";
  cases.push_back({"text", Bytes(text.begin(), text.end()), H30 | PAIRS});
  using PackFn = Bytes (*)(const uint8_t*, size_t);
  struct Packer {
    const char* name;
    unsigned bit;
    PackFn pack;
  } packers[] = {
      {"huffman 0x30", H30, [](const uint8_t* d, size_t n) { return mkdata::packhuffman(d, n, 0x30); }},
      {"huffman 0x32", H32, [](const uint8_t* d, size_t n) { return mkdata::packhuffman(d, n, 0x32); }},
      {"huffman 0x34", H34, [](const uint8_t* d, size_t n) { return mkdata::packhuffman(d, n, 0x34); }},
      {"pairs", PAIRS, mkdata::packpairs},
      {"runs", RUNS, mkdata::packruns},
  };
  for (const Packer& p : packers)
    for (const Case& c : cases) {
      const Bytes block = p.pack(c.data.data(), c.data.size());
      ASSERT_FALSE(block.empty()) << p.name << ", " << c.what;
      EXPECT_EQ(unpacksizeq(block.data(), block.size()), c.data.size()) << p.name << ", " << c.what;
      Bytes out(c.data.size() + 1);
      EXPECT_EQ(unpackq(block.data(), block.size(), out.data(), c.data.size()), int32_t(c.data.size()))
          << p.name << ", " << c.what;
      out.resize(c.data.size());
      EXPECT_EQ(out, c.data) << p.name << ", " << c.what;
      if (c.shrinks & p.bit) {
        EXPECT_LT(block.size(), c.data.size() * 3 / 4) << p.name << ", " << c.what;
      }
    }
}

}  // namespace
