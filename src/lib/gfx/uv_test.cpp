#include "lib/gfx/uv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// LSB-first bit writer for hand-made macroblock streams.
struct Bits {
  std::vector<uint8_t> bytes;
  int bit = 0;
  Bits& put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i, ++bit) {
      if ((bit >> 3) >= static_cast<int>(bytes.size())) bytes.push_back(0);
      if ((v >> i) & 1) bytes[bit >> 3] |= static_cast<uint8_t>(1 << (bit & 7));
    }
    return *this;
  }
  // A block of DC only: DC then 63 zeros as one run token.
  Bits& flat(int dc) { return put(static_cast<uint8_t>(dc), 8).put(0xFD, 8); }
  std::vector<uint8_t> payload() const {
    std::vector<uint8_t> p = bytes;
    if (p.size() < 13) p.resize(13, 0);
    return p;
  }
};

using Block = std::vector<uint32_t>;

Block decode(const std::vector<uint8_t>& p) {
  Block out(256, 0xDEADBEEF);
  uvdecodeblock(p.data(), static_cast<int>(p.size()), out.data(), 64);
  return out;
}

Block decodedc(int y0, int y1, int y2, int y3, int cb, int cr) {
  Block out(256, 0xDEADBEEF);
  uvdecodedcblock(y0, y1, y2, y3, cb, cr, out.data(), 64);
  return out;
}

class UvDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    uvinitvideodecoder(32, 0xFF);
    uvsetquality(100);
  }
};

TEST(UvDecoderOrder, QualityBeforeInitIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(uvsetquality(50), "MUST CALL uvinitvideodecoder FIRST");
  EXPECT_DEATH(
      {
        uint32_t out[256];
        uvdecodedcblock(0, 0, 0, 0, 0, 0, out, 64);
      },
      "MUST CALL uvinitvideodecoder FIRST");
}

TEST_F(UvDecoder, QuantiserAtHighestAndLowestQuality) {
  EXPECT_EQ(uvquantiser(0, 0), 65536);
  EXPECT_EQ(uvquantiser(7, 7), (14 * 2 / 14 + 8) * 107619);
  EXPECT_EQ(uvquantiser(1, 0), 8 * 5906);  // 1 * 2 / 14 is 0
  uvsetquality(0);                          // a = 30, b = 30
  EXPECT_EQ(uvquantiser(0, 0), 30 * 8192);
  EXPECT_EQ(uvquantiser(1, 0), 32 * 5906);
  EXPECT_EQ(uvquantiser(0, 5), (5 * 30 / 14 + 30) * 10426);
  EXPECT_EQ(uvquantiser(7, 7), 60 * 107619);
  EXPECT_EQ(uvquantiser(6, 7), (13 * 30 / 14 + 30) * 54864);
}

TEST_F(UvDecoder, FlatZeroBlockIsLevel129PlusChromaOfOne) {
  Block b = decodedc(0, 0, 0, 0, 0, 0);
  for (uint32_t w : b) ASSERT_EQ(w, 0xFF828083u);
}

TEST_F(UvDecoder, LowestDcGivesLumaOne) {
  Block b = decodedc(-128, -128, -128, -128, 0, 0);
  // luma 1 with Cb (0, 0, 2) and Cr (1, -1, 0)
  for (uint32_t w : b) ASSERT_EQ(w, 0xFF020003u);
}

TEST_F(UvDecoder, DcQuartersLandInTheirCorners) {
  Block b = decodedc(10, 20, -30, 40, 0, 0);
  auto blue = [&](int x, int y) { return static_cast<int>(b[y * 16 + x] & 0xFF); };
  // sample d selects entry d >> 1, standing for 2 (d >> 1) + 1; blue adds 2
  EXPECT_EQ(blue(0, 0), 128 + 11 + 2);
  EXPECT_EQ(blue(15, 7), 128 + 21 + 2);
  EXPECT_EQ(blue(0, 8), 128 - 29 + 2);
  EXPECT_EQ(blue(15, 15), 128 + 41 + 2);
  EXPECT_EQ(blue(7, 7), blue(0, 0));
  EXPECT_EQ(blue(8, 8), blue(15, 15));
}

TEST_F(UvDecoder, SamplesOutOfRangeWrap) {
  // At quality 0 Q(0,0) is 30/8 of a unit: 35 * 30 / 8 rounds to 131, which
  // selects entry 65 (level 3).
  uvsetquality(0);
  Block b = decodedc(35, 35, 35, 35, 0, 0);
  EXPECT_EQ(b[0] & 0xFF, 3u + 2u);
}

TEST_F(UvDecoder, DcOnlyDctBlockMatchesDcBlock) {
  Bits s;
  s.flat(10).flat(20).flat(-30).flat(40).flat(-7).flat(25);
  EXPECT_EQ(decode(s.payload()), decodedc(10, 20, -30, 40, -7, 25));
}

TEST_F(UvDecoder, FirstAcTermsRunAcrossAndDown) {
  Bits s;
  // Y0: coefficient u = 1, v = 0 of 40 by the escape token.
  s.put(0, 8).put(0xFF, 8).put(40, 8).put(0xF9, 8);
  // Y1: u = 0, v = 1: one zero token, then the escape, then 61 zeros.
  s.put(0, 8).put(0, 3).put(0xFF, 8).put(40, 8).put(0xF5, 8);
  s.flat(0).flat(0).flat(0).flat(0);
  Block b = decode(s.payload());
  // 40 * 8 / 4 / sqrt(2) * cos((2x + 1) pi / 16) per column (rows for Y1);
  // the level is 2 (floor(f) >> 1) + 129, blue 2 more.
  const int levels[8] = {183, 175, 159, 139, 117, 97, 81, 73};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      EXPECT_EQ(static_cast<int>(b[j * 16 + i] & 0xFF), levels[i] + 2) << "Y0 x " << i << " y " << j;
      EXPECT_EQ(static_cast<int>(b[i * 16 + 8 + j] & 0xFF), levels[i] + 2) << "Y1 x " << j << " y " << i;
    }
}

TEST_F(UvDecoder, RunTokensCountTheirZeros) {
  // A value placed after a run token lands where the same number of single
  // zero tokens puts it, and not one place earlier.
  struct Case {
    uint8_t token;
    int zeros;
  } cases[] = {{0x19, 6}, {0x0D, 3}, {0x11, 4}, {0x15, 5}};
  for (const Case& c : cases) {
    auto stream = [&](bool useRun, int zeros) {
      Bits s;
      s.put(5, 8);
      if (useRun)
        s.put(c.token, 8);
      else
        for (int i = 0; i < zeros; ++i) s.put(0, 3);
      s.put(0xFF, 8).put(30, 8);  // escape, value 30
      for (int n = 1 + zeros + 1; n < 64; ++n) s.put(0, 3);
      s.flat(0).flat(0).flat(0).flat(0).flat(0);
      return decode(s.payload());
    };
    Block withRun = stream(true, c.zeros);
    EXPECT_EQ(withRun, stream(false, c.zeros)) << int(c.token);
    EXPECT_NE(withRun, stream(false, c.zeros - 1)) << int(c.token);
  }
}

TEST_F(UvDecoder, ShortAndSignedTokens) {
  // +1 and -1 as 3-bit tokens equal the same values by escape; a 6-bit value.
  auto one = [&](auto emit) {
    Bits s;
    s.put(0, 8);
    emit(s);
    s.put(0xF9, 8);  // 62 zeros
    s.flat(0).flat(0).flat(0).flat(0).flat(0);
    return decode(s.payload());
  };
  EXPECT_EQ(one([](Bits& s) { s.put(2, 3); }), one([](Bits& s) { s.put(0xFF, 8).put(1, 8); }));
  EXPECT_EQ(one([](Bits& s) { s.put(6, 3); }), one([](Bits& s) { s.put(0xFF, 8).put(0xFF, 8); }));
  // 6-bit -20: F = ((-20 & 63) << 2) | 3
  EXPECT_EQ(one([](Bits& s) { s.put(((-20 & 63) << 2) | 3, 8); }),
            one([](Bits& s) { s.put(0xFF, 8).put(static_cast<uint8_t>(-20), 8); }));
  EXPECT_NE(one([](Bits& s) { s.put(2, 3); }), one([](Bits& s) { s.put(6, 3); }));
}

TEST(UvColour, PackedEntries) {
  EXPECT_EQ(uvpackcolour(16, 255, 255, 255, 0), 0xFFFFFFFFu);
  EXPECT_EQ(uvpackcolour(32, 129, 129, 129, 0xFF), 0xFF818181u);
  EXPECT_EQ(uvpackcolour(32, 1, -1, 0, 0), 0x0000FF00u);
  // 16 bits: left pixel rounded, right truncated: 12 -> (12+4)/8 = 2, 12/8 = 1
  EXPECT_EQ(uvpackcolour(16, 0, 0, 12, 0), 0x00010002u);
  // 15 bits: green in 5 bits at bit 5 (rounded) and bit 21 (truncated)
  EXPECT_EQ(uvpackcolour(15, 0, 12, 0, 0), (1u << 21) | (2u << 5));
  // a negative blue borrows from the fields above: -12 -> low -2, high -1
  EXPECT_EQ(uvpackcolour(16, 0, 0, -12, 0), static_cast<uint32_t>(-2 - (1 << 16)));
}

TEST(UvColour, SixteenBitPairsAreDithered) {
  uvinitvideodecoder(16, 0);
  uvsetquality(100);
  uint32_t out[256];
  uvdecodedcblock(127, 127, 127, 127, 0, 0, out, 64);
  // luma 255 saturates both pixels; blue 255 + 2 keeps at 31 in each
  EXPECT_EQ(out[0] & 0x1F, 31u);
  EXPECT_EQ((out[0] >> 16) & 0x1F, 31u);
  uvinitvideodecoder(32, 0xFF);
}

// The decoder written out plainly from the format, with the maths
// library's rounding: the reference for the decoder's own. Values are the
// 64 decoded values of each block in zig-zag order.
Block plaindecode(const std::vector<std::array<int, 64>>& values) {
  auto m = [](int64_t v) { return 2 * ((static_cast<int64_t>(static_cast<int32_t>(v)) * 1518500250LL) >> 32); };
  auto transform = [&](const int64_t* x, int64_t* y) {
    const int64_t z13 = x[3] + x[5], z10 = x[5] - x[3], z11 = x[1] + x[7], z12 = x[1] - x[7];
    const int64_t t7 = z13 + z11, t11 = m(z11 - z13);
    const float f10 = static_cast<float>(static_cast<int32_t>(z10)), f12 = static_cast<float>(static_cast<int32_t>(z12));
    const float fs = static_cast<float>(static_cast<int32_t>(z10 + z12));
    const int64_t a = std::lrintf(f12 * 1.3065630f - fs * 0.3826834f);
    const int64_t b = std::lrintf(f10 * 0.5411961f + fs * 0.3826834f);
    const int64_t p0 = t7 + a, p1 = t11 + a, p2 = t11 + b, p3 = b;
    const int64_t sum = x[2] + x[6], d = m(x[2] - x[6]);
    const int64_t e0 = x[0] + x[4] + sum + d, e1 = x[0] - x[4] + d, e2 = x[0] - x[4] - d, e3 = x[0] + x[4] - sum - d;
    const int64_t r[8] = {e0 + p0, e1 + p1, e2 + p2, e3 + p3, e3 - p3, e2 - p2, e1 - p1, e0 - p0};
    for (int i = 0; i < 8; ++i) y[i] = static_cast<int32_t>(r[i]);
  };
  int32_t samples[6][8][8];  // block, row, column
  for (int blk = 0; blk < 6; ++blk) {
    int64_t coef[8][8] = {};  // [v][u]
    for (int n = 0; n < 64; ++n) {
      const int idx = uvzigzag[n];
      coef[idx / 8][idx % 8] = static_cast<int64_t>(static_cast<int32_t>(values[blk][n] * uvquantiser(idx % 8, idx / 8)));
    }
    int64_t rows[8][8];  // [row][u]
    for (int u = 0; u < 8; ++u) {
      int64_t in[8], out[8];
      bool ac = false;
      for (int v = 0; v < 8; ++v) {
        in[v] = coef[v][u];
        ac = ac || (v > 0 && in[v]);
      }
      if (ac)
        transform(in, out);
      else
        for (int v = 0; v < 8; ++v) out[v] = in[0];
      for (int r = 0; r < 8; ++r) rows[r][u] = out[r];
    }
    for (int r = 0; r < 8; ++r) {
      int64_t out[8];
      transform(rows[r], out);
      for (int c = 0; c < 8; ++c) samples[blk][r][c] = static_cast<int32_t>(out[c]);
    }
  }
  auto scaled = [](int w, int k) { return static_cast<int>((static_cast<int64_t>(w) * k + 32768) >> 16); };
  auto entry = [](int32_t sample) { return ((sample >> 16) >> 1) & 127; };
  auto w = [](int i) { return static_cast<int>(static_cast<int8_t>(static_cast<uint8_t>(2 * i + 1))); };
  Block out(256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int l = w(entry(samples[(y / 8) * 2 + x / 8][y % 8][x % 8]));
      const int cb = w(entry(samples[4][y / 2][x / 2])), cr = w(entry(samples[5][y / 2][x / 2]));
      out[y * 16 + x] = uvpackcolour(32, l + 128, l + 128, l + 128, 0xFF) +
                        uvpackcolour(32, 0, scaled(cb, -22550), scaled(cb, 116129), 0) +
                        uvpackcolour(32, scaled(cr, 91881), scaled(cr, -46799), 0, 0);
    }
  return out;
}

// Random well-formed blocks of every token, values up to the escape's
// extremes, at qualities from 0 to 100: what the plain decoder makes. Some
// blocks hold only their DC, or terms only in the first column or the first
// row of frequencies, which the transform takes short cuts for.
TEST_F(UvDecoder, RandomBlocksMatchAPlainDecoder) {
  std::mt19937 rng(1162);
  for (int round = 0; round < 400; ++round) {
    const int quality = round % 3 == 0 ? 0 : round % 3 == 1 ? 100 : static_cast<int>(rng() % 101);
    uvsetquality(quality);
    Bits s;
    std::vector<std::array<int, 64>> values(6);
    const int density = 1 + static_cast<int>(rng() % 6);
    for (auto& v : values) {
      v.fill(0);
      v[0] = static_cast<int8_t>(rng());
      s.put(static_cast<uint8_t>(v[0]), 8);
      // 0: any terms; 1: DC only; 2: only u = 0; 3: only v = 0.
      const uint32_t shape = round < 100 ? 0 : rng() % 4;
      for (int n = 1; n < 64;) {
        const int left = 64 - n;
        const uint32_t kind = rng() % 8;
        const int idx = uvzigzag[n];
        const bool allowed = shape == 0 || (shape == 2 && idx % 8 == 0) || (shape == 3 && idx < 8);
        if (kind >= static_cast<uint32_t>(density) || !allowed) {  // zeros
          const int run = allowed ? 1 + static_cast<int>(rng() % std::min(left, 20)) : 1;
          if (run == 1) {
            s.put(0, 3);
          } else if (run == 2 && rng() % 2) {
            s.put(4, 3);
          } else {
            s.put(static_cast<uint32_t>(run / 2) << 3 | (run & 1 ? 5 : 1), 8);
          }
          n += run;
          continue;
        }
        int value;
        const uint32_t form = rng() % 3;
        if (form == 0) {
          value = rng() % 2 ? 1 : -1;
          s.put(value == 1 ? 2 : 6, 3);
        } else if (form == 1) {
          do value = static_cast<int>(rng() % 64) - 32; while (value == -1);
          s.put(static_cast<uint32_t>(value & 63) << 2 | 3, 8);
        } else {
          value = static_cast<int8_t>(rng());
          s.put(0xFF, 8).put(static_cast<uint8_t>(value), 8);
        }
        v[n++] = value;
      }
    }
    std::vector<uint8_t> p = s.payload();
    if (p.size() > 255) continue;  // more than a mode byte can hold
    ASSERT_EQ(decode(p), plaindecode(values)) << "round " << round << ", quality " << quality;
  }
}

TEST_F(UvDecoder, MalformedStreamsStayInBounds) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    int size = 13 + static_cast<int>(rng() % 243);
    // exactly size bytes on the heap so that the sanitizer sees an overrun
    std::unique_ptr<uint8_t[]> p(new uint8_t[size]);
    for (int i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(rng());
    Block out(256);
    uvdecodeblock(p.get(), size, out.data(), 64);
  }
  Block out(256);
  uvdecodeblock(nullptr, 0, out.data(), 64);  // all zero bits: a mid-grey block
  EXPECT_EQ(out, decodedc(0, 0, 0, 0, 0, 0));
}

}  // namespace
