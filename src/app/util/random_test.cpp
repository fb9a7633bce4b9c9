/*
 * Checks the random draws by setting the two shared indices by hand and working out the expected
 * value from the noise table itself. The indices are global and outlive a test, so each test first
 * sets those its result depends on.
 */
#include "app/util/random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

uint32_t T(int i) { return gRandTable[i & 0xFF]; }

TEST(RandomTable, HoldsEveryByteOnce) {
  std::set<int> seen(gRandTable, gRandTable + 256);
  EXPECT_EQ(seen.size(), 256u);
}

TEST(Random15, FromZeroIndices) {
  gRandIndex = 0;
  gRandIndex2 = 0;
  const int r = Random15();
  EXPECT_EQ(static_cast<uint32_t>(r), ((T(0) << 8) | T(0)) & 0x7FFF);
  EXPECT_EQ(gRandIndex, 1);
  // The second index steps down by one, and by one more when bit 11 of the value is set, so from 0
  // it wraps to 255 or 254.
  EXPECT_EQ(gRandIndex2, (r & 0x800) ? 254 : 255);
}

TEST(Random15, SecondIndexStepFollowsBit11) {
  // Walk many start pairs and check both the value and where the indices go.
  for (int a = 0; a < 256; a += 7) {
    for (int b = 0; b < 256; b += 11) {
      gRandIndex = static_cast<uint8_t>(a);
      gRandIndex2 = static_cast<uint8_t>(b);
      const int r = Random15();
      ASSERT_EQ(static_cast<uint32_t>(r), ((T(a) << 8) | T(b)) & 0x7FFF);
      ASSERT_LE(r, 32767);
      ASSERT_EQ(gRandIndex, (a + 1) & 0xFF);
      ASSERT_EQ(gRandIndex2, (b - 1 - ((r & 0x800) ? 1 : 0)) & 0xFF);
    }
  }
}

TEST(Random31, WrapsBothIndices) {
  gRandIndex = 255;
  gRandIndex2 = 0;
  const int r = Random31();
  // The low half uses entries 255 and 0, the high half entries 0 and 255, as both indices have
  // wrapped by then.
  const uint32_t want = ((T(0) << 24) | (T(255) << 16) | (T(255) << 8) | T(0)) & 0x7FFFFFFF;
  EXPECT_EQ(static_cast<uint32_t>(r), want);
  EXPECT_EQ(gRandIndex, 1);
  EXPECT_EQ(gRandIndex2, (r & 0x80000) ? 253 : 254);
}

TEST(Random31, NeverSetsTheSignBit) {
  gRandIndex = 3;
  gRandIndex2 = 200;
  for (int n = 0; n < 5000; ++n) ASSERT_GE(Random31(), 0);
}

TEST(RandomBytes, SameSeedSameRun) {
  auto run = [] {
    const uint8_t saved = gRandIndex;
    gRandIndex = 50;
    std::vector<int> v;
    for (int n = 0; n < 300; ++n) v.push_back(NextRandByte());
    gRandIndex = saved;
    return v;
  };
  gRandIndex = 9;
  const auto first = run();
  Random15();  // other draws between the runs do not matter once the seed is set
  const auto second = run();
  EXPECT_EQ(first, second);
}

TEST(RandomSeed, TakesBitsFourToEleven) {
  // 0x12345 without its low four bits is 0x1234, whose low byte 0x34 becomes the index.
  SeedRandom(0x12345u, 0xABCDEu);
  EXPECT_EQ(gRandIndex, 0x34);
  EXPECT_EQ(gRandIndex2, 0xCD);
}

// After 256 draws the first index is back at 0. It has met every table byte once, and 128 of those
// set bit 11 of the value, so the second index has moved 384 steps and the next run starts with it
// at 128.
TEST(Random, PairDoesNotRepeatEvery256Draws) {
  gRandIndex = 0;
  gRandIndex2 = 0;
  std::vector<int> a, b;
  for (int n = 0; n < 256; ++n) a.push_back(Random15());
  for (int n = 0; n < 256; ++n) b.push_back(Random15());
  EXPECT_NE(a, b);
}

}  // namespace
