#include "app/ui/advmenu.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/util/memory.h"
#include "lib/sys/byteorder.h"

namespace {

std::vector<uint8_t> header(const char* tag, int w, int h, int quality) {
  std::vector<uint8_t> f(16, 0);
  for (int i = 0; i < 4; ++i) f[i] = static_cast<uint8_t>(tag[i]);
  putle16(f.data() + 8, static_cast<uint32_t>(w));
  putle16(f.data() + 10, static_cast<uint32_t>(h));
  f[12] = static_cast<uint8_t>(quality);
  return f;
}

uint32_t pixel(const uint8_t* shape, int x, int y) {
  return getle32(shape + 16 + (static_cast<size_t>(y) * getle16(shape + 4) + x) * 4);
}

TEST(Unpackuv, RefusesUnknownTagsAndShortData) {
  std::vector<uint8_t> f = header("pQGX", 16, 16, 100);
  f.insert(f.end(), {3, 0, 0, 0});
  EXPECT_EQ(unpackuv(f.data(), static_cast<uint32_t>(f.size())), nullptr);
  EXPECT_EQ(unpackuv(f.data(), 10), nullptr);
  EXPECT_EQ(unpackuv(nullptr, 0), nullptr);
}

TEST(Unpackuv, BothTagsAndTheShapeHeader) {
  for (const char* tag : {"pQGT", "MUVf"}) {
    std::vector<uint8_t> f = header(tag, 16, 16, 100);
    f.insert(f.end(), {3, 0, 0, 0});
    uint8_t* s = unpackuv(f.data(), static_cast<uint32_t>(f.size()));
    ASSERT_NE(s, nullptr) << tag;
    EXPECT_EQ(s[0], bpptotype(32));
    EXPECT_EQ(getle16(s + 4), 16);
    EXPECT_EQ(getle16(s + 6), 16);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(s[i], 0) << i;
    EXPECT_EQ(pixel(s, 0, 0), 0xFF828083u);
    EXPECT_EQ(pixel(s, 15, 15), 0xFF828083u);
    FreePtr(s);
  }
}

TEST(Unpackuv, ModesSkippedAndTwelveByteDcs) {
  // Three blocks across: mode 0 (no data, skipped), mode 12 with only its
  // even bytes read, mode 6.
  std::vector<uint8_t> f = header("pQGT", 48, 16, 100);
  f.push_back(0);
  f.insert(f.end(), {12, 10, 99, 20, 99, 30, 99, 40, 99, 0, 99, 0, 99});
  f.insert(f.end(), {6, 10, 20, 30, 40, 0, 0});
  uint8_t* s = unpackuv(f.data(), static_cast<uint32_t>(f.size()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(pixel(s, 0, 0), 0u);  // left as allocated
  EXPECT_EQ(pixel(s, 16, 0) & 0xFF, 128u + 11 + 2);
  EXPECT_EQ(pixel(s, 31, 0) & 0xFF, 128u + 21 + 2);
  EXPECT_EQ(pixel(s, 16, 15) & 0xFF, 128u + 31 + 2);
  EXPECT_EQ(pixel(s, 31, 15) & 0xFF, 128u + 41 + 2);
  for (int y = 0; y < 16; y += 5)
    for (int x = 0; x < 16; x += 5) EXPECT_EQ(pixel(s, 32 + x, y), pixel(s, 16 + x, y));
  FreePtr(s);
}

TEST(Unpackuv, FullScreenIsFiftyByThirtyEightBlocks) {
  // 1,900 flat blocks, each row of blocks its own grey; the shape holds 600
  // rows only, so the lower half of the last row of blocks goes nowhere.
  std::vector<uint8_t> f = header("pQGT", 800, 600, 100);
  for (int row = 0; row < 38; ++row)
    for (int col = 0; col < 50; ++col) f.insert(f.end(), {3, static_cast<uint8_t>(row * 2), 0, 0});
  uint8_t* s = unpackuv(f.data(), static_cast<uint32_t>(f.size()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(pixel(s, 799, 599) & 0xFF, 128u + 37 * 2 + 1 + 2);
  EXPECT_EQ(pixel(s, 0, 592) & 0xFF, 128u + 37 * 2 + 1 + 2);
  EXPECT_EQ(pixel(s, 0, 591) & 0xFF, 128u + 36 * 2 + 1 + 2);
  FreePtr(s);
  // One block fewer: the walk stops at the end of the data, the last block
  // stays as allocated.
  f.resize(f.size() - 4);
  s = unpackuv(f.data(), static_cast<uint32_t>(f.size()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(pixel(s, 799, 599), 0u);
  EXPECT_NE(pixel(s, 783, 599), 0u);
  FreePtr(s);
}

TEST(Unpackuv, PayloadPastTheEndIsNotRead) {
  std::vector<uint8_t> f = header("pQGT", 16, 16, 100);
  f.insert(f.end(), {200, 1, 2, 3});  // claims 200 bytes, has 3
  uint8_t* s = unpackuv(f.data(), static_cast<uint32_t>(f.size()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(pixel(s, 0, 0), 0u);
  FreePtr(s);
}

}  // namespace
