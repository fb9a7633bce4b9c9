/*
 * Checks the run codes against hand-worked byte strings and random pictures, then the mask pool
 * against exact offsets. The code tests need no hole, since encoding and decoding work on plain
 * buffers. The pool tests build a HeldHole, because the pool lives in the global gHoleData.masks
 * and has to be released afterwards; they read the finished stream back only after FinishMaskPool
 * has trimmed it.
 */
#include "course/load/lie_masks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "course/load/hole_testing.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const uint8_t* picture, uint8_t value) {
  uint8_t out[kMaxMaskCodes];
  const int32_t n = EncodeMask(picture, value, out);
  return Bytes(out, out + n);
}

TEST(MaskCodes, EncodeRuns) {
  uint8_t p[256];
  struct {
    const char* what;
    int equal;  // leading sub-cells equal to the value; the rest other
    Bytes want;
  } cases[] = {
      {"200 then 56 others", 200, {0xFF, 0xC9, 0x38}},
      {"all of the value", 256, {0xFF, 0xFF, 0x82}},
      {"none of it", 0, {0x7F, 0x7F, 0x02}},
      {"127 then 129", 127, {0xFF, 0x7F, 0x02}},
      {"one", 1, {0x81, 0x7F, 0x7F, 0x01}},
  };
  for (const auto& c : cases) {
    for (int k = 0; k < 256; ++k) p[k] = k < c.equal ? 7 : 3;
    EXPECT_EQ(Encode(p, 7), c.want) << c.what;
  }
}

TEST(MaskCodes, PresenceMasksCountPastEightBits) {
  uint8_t p[256];
  // Even sub-cells get 1 to 199 and odd ones 0, so neighbours always differ and every run has
  // length 1. That is the worst case: 256 codes, filling out to its last byte.
  for (int k = 0; k < 256; ++k) p[k] = k % 2 ? 0 : static_cast<uint8_t>(1 + k % 200);
  uint8_t out[kMaxMaskCodes];
  ASSERT_EQ(EncodePresenceMask(p, out), 256);
  EXPECT_EQ(out[0], 0x81);
  EXPECT_EQ(out[1], 0x01);
  EXPECT_EQ(MaskLength(out, 256), 256u);
  std::memset(p, 0, sizeof p);
  // Only the last sub-cell is set, so 255 clear ones come first, split as 127 + 127 + 1.
  p[255] = 9;
  ASSERT_EQ(EncodePresenceMask(p, out), 4);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x7F, 0x7F, 0x01, 0x81}));
}

TEST(MaskCodes, DecodeUndoesEncodeAndLengthsCountTheCodes) {
  std::mt19937 rng(112);
  for (int round = 0; round < 200; ++round) {
    uint8_t p[256];
    // Blobs, so that runs of every length turn up.
    const int value = round % 5;
    int k = 0;
    while (k < 256) {
      // Every third round draws runs of 1 to 4, the others runs of 1 to 200, which also exceed the
      // 127 limit of one code.
      const int run = 1 + static_cast<int>(rng() % (round % 3 ? 200 : 4));
      const uint8_t b = static_cast<uint8_t>(rng() % 2 ? value : 9);
      for (int r = 0; r < run && k < 256; ++r) p[k++] = b;
    }
    const Bytes code = Encode(p, static_cast<uint8_t>(value));
    uint8_t back[256];
    // 0xEE is neither a tested value (0 to 4) nor the filler 9, so a sub-cell that decoding left
    // alone can be told from one it wrote.
    std::memset(back, 0xEE, sizeof back);
    DecodeMask(back, code.data(), static_cast<uint32_t>(code.size()), static_cast<uint8_t>(value));
    for (int q = 0; q < 256; ++q) ASSERT_EQ(back[q], p[q] == value ? value : 0xEE) << round << " " << q;
    ASSERT_EQ(MaskLength(code.data(), static_cast<uint32_t>(code.size())), code.size());
    ASSERT_EQ(MaskLength(code.data(), static_cast<uint32_t>(code.size()) - 1), 0u) << "cut short";
  }
  const uint8_t zeros[] = {0x00, 0x90, 0x00, 0x7F, 0x7F, 0x44};
  // The lengths are 0, 16, 0, 127, 127: the sum reaches 270 at the fifth byte, so the sixth is not
  // counted.
  EXPECT_EQ(MaskLength(zeros, sizeof zeros), 5u) << "0 bytes count as code bytes";
}

TEST(MaskPool, OffsetsFromOneAndReuse) {
  HeldHole hole(2, 2);
  const MemHandle old = gHoleData.masks = AllocHandle(10, 0);
  ASSERT_EQ(ResetMaskPool(), ERR_NONE);
  EXPECT_FALSE(IsValidHandle(old)) << "the pool replaces the .QMD";
  EXPECT_EQ(GetHandleSize(gHoleData.masks), static_cast<uint32_t>(kPoolStartBytes));
  const uint8_t a[] = {0xFF, 0xC9, 0x38}, b[] = {0x7F, 0x7F, 0x02}, c[] = {0xFF, 0xFF, 0x82};
  EXPECT_EQ(AddMask(a, 3), 1) << "byte 0 is never a mask";
  EXPECT_EQ(AddMask(b, 3), 4);
  EXPECT_EQ(gMaskPool.reuseCount, 0);
  // The same codes again yield the first offset and raise only reuseCount; used and maskCount stay
  // as they were.
  EXPECT_EQ(AddMask(a, 3), 1);
  EXPECT_EQ(gMaskPool.reuseCount, 1);
  EXPECT_EQ(AddMask(c, 3), 7);
  EXPECT_EQ(gMaskPool.maskCount, 3);
  // The reserved byte plus three masks of three bytes: 1 + 3 * 3 = 10.
  EXPECT_EQ(gMaskPool.used, 10);
  FinishMaskPool();
  EXPECT_FALSE(gMaskPool.open);
  const Bytes stream = HeldHole::Bytes(gHoleData.masks);
  EXPECT_EQ(stream, (Bytes{0, 0xFF, 0xC9, 0x38, 0x7F, 0x7F, 0x02, 0xFF, 0xFF, 0x82}));
  EXPECT_EQ(HandleLockCount(gHoleData.masks), 0);
  EXPECT_EQ(AddMask(a, 3), 0) << "no pool open";
}

TEST(MaskPool, GrowsAndKeepsEveryMask) {
  HeldHole hole(2, 2);
  ASSERT_EQ(ResetMaskPool(), ERR_NONE);
  // 6000 different masks of 18 bytes: past the first 75000 bytes and the
  // first 5000 offsets.
  std::vector<int32_t> at;
  for (int m = 0; m < 6000; ++m) {
    uint8_t code[18];
    // Writes the low 16 bits of m, one a code, as 0x88 or 0x8C. As 6000 is below 65536, no two
    // masks are equal and none is answered by reuse. The codes need not cover exactly 256
    // sub-cells, for AddMask stores bytes without checking them.
    for (int k = 0; k < 16; ++k) code[k] = static_cast<uint8_t>(0x80 | 8 | ((m >> k) & 1) << 2);
    code[16] = 0x7F;
    code[17] = static_cast<uint8_t>(m % 256);
    at.push_back(AddMask(code, 18));
    // Exact offsets show that growing neither moves a stored mask nor leaves a gap.
    ASSERT_EQ(at.back(), 1 + 18 * m);
  }
  // 108001 bytes are needed, so the pool grows twice, from 75000 to 125000; the offset list
  // doubles once, to 10000.
  EXPECT_GE(gMaskPool.capacity, 1 + 18 * 6000);
  EXPECT_GE(gMaskPool.offsetCapacity, 6000);
  FinishMaskPool();
  const Bytes stream = HeldHole::Bytes(gHoleData.masks);
  ASSERT_EQ(stream.size(), 1u + 18 * 6000);
  for (int m = 0; m < 6000; m += 97) {
    EXPECT_EQ(stream[static_cast<size_t>(at[m]) + 17], m % 256);
    EXPECT_EQ(stream[static_cast<size_t>(at[m]) + 15], (0x80 | 8 | ((m >> 15) & 1) << 2));
  }
}

}  // namespace
