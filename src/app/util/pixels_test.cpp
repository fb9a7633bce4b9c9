/*
 * Checks the pixel helpers on small arrays whose expected contents can be worked out by hand. The
 * blit tests place an image over each edge of the destination, and the others pin down
 * tie-breaking, edge rules and cursor movement.
 */
#include "app/util/pixels.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// A 10 x 3 image whose pixel at column c, row r is 100 * (r + 1) + c + 1,
// with column 5 transparent.
std::vector<uint16_t> TestImage() {
  // Values run from 101 to 310, so a pixel tells which row and column it came from, and zero
  // occurs only in column 5.
  std::vector<uint16_t> img(30);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 10; ++c) img[r * 10 + c] = c == 5 ? 0 : uint16_t(100 * (r + 1) + c + 1);
  return img;
}

}  // namespace

TEST(BlitTransparent16, ClippedAtLeftEdgeCopiesLastColumns) {
  auto img = TestImage();
  std::vector<uint16_t> dst(12 * 4, 0xEEEE);
  // At x = -3 the first three columns fall off, so destination column 0 receives source column 3.
  BlitTransparent16(img.data(), 10, 3, -3, 1, dst.data(), 12, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 12; ++c) {
      uint16_t want = 0xEEEE;
      // Source row r - 1 lands on row r, hence 100 * r. Destination column 2 maps to the
      // transparent column 5 and keeps 0xEEEE.
      if (r >= 1 && c < 7) {
        int sc = c + 3;
        if (sc != 5) want = uint16_t(100 * r + sc + 1);
      }
      EXPECT_EQ(dst[r * 12 + c], want) << r << "," << c;
    }
}

TEST(BlitTransparent16, ClippedOnRightBottomAndTop) {
  auto img = TestImage();
  std::vector<uint16_t> dst(8 * 2, 0);
  // Placed at (4, -2): only source row 2, columns 0..3 land, on row 0.
  BlitTransparent16(img.data(), 10, 3, 4, -2, dst.data(), 8, 2);
  // Source row 2 starts at 100 * 3 + 1 = 301.
  std::vector<uint16_t> want(16, 0);
  for (int c = 0; c < 4; ++c) want[4 + c] = uint16_t(301 + c);
  EXPECT_EQ(dst, want);
  // Wholly outside: nothing.
  std::vector<uint16_t> untouched(16, 7);
  // The four calls sit just past the left, right, bottom and top edges, where an off-by-one in the
  // clipping would write a line of pixels.
  BlitTransparent16(img.data(), 10, 3, -10, 0, untouched.data(), 8, 2);
  BlitTransparent16(img.data(), 10, 3, 8, 0, untouched.data(), 8, 2);
  BlitTransparent16(img.data(), 10, 3, 0, 2, untouched.data(), 8, 2);
  BlitTransparent16(img.data(), 10, 3, 0, -3, untouched.data(), 8, 2);
  EXPECT_EQ(untouched, std::vector<uint16_t>(16, 7));
}

TEST(BlitMaskColour16, WritesColourWhereMaskIsNotFF) {
  // 0xFE differs from the transparent value by one and must still draw. At x = 2 it lands on
  // element 6, and the 0x00 of the first row on element 3.
  const uint8_t mask[2 * 3] = {0xFF, 0x00, 0x12, 0xFE, 0xFF, 0xFF};
  std::vector<uint16_t> dst(4 * 2, 1);
  BlitMaskColour16(mask, 3, 2, 2, 0, dst.data(), 4, 2, 0xF800);
  // Third column is clipped away at the right edge.
  EXPECT_EQ(dst, (std::vector<uint16_t>{1, 1, 1, 0xF800, 1, 1, 0xF800, 1}));
}

TEST(FindNearestColour, FirstExactMatchAndSkippedRange) {
  // Entries 1 and 3 are identical, so an exact search must return 1. Entry 4 is at distance 4 + 4
  // + 1 = 9 from them and wins once both are skipped.
  PaletteEntry pal[5] = {{0, 0, 0, 0}, {200, 10, 10, 0}, {10, 200, 10, 0}, {200, 10, 10, 0}, {198, 12, 9, 0}};
  EXPECT_EQ(FindNearestColour(pal, 5, 200, 10, 10), 1);
  EXPECT_EQ(FindNearestColour(pal, 5, 0, 250, 0), 2);
  EXPECT_EQ(FindNearestColour(pal, 5, 3, 3, 3), 0);
  // Skipping 1..3 leaves the near entry 4.
  EXPECT_EQ(FindNearestColourOutside(pal, 5, 1, 3, 200, 10, 10), 4);
  // Equal distances: the first wins.
  PaletteEntry tie[2] = {{10, 0, 0, 0}, {0, 10, 0, 0}};
  // Both entries are at distance 25 + 25 = 50.
  EXPECT_EQ(FindNearestColour(tie, 2, 5, 5, 0), 0);
}

TEST(MarkPixels, RectSetsAndClearsBit15) {
  std::vector<uint16_t> px(4 * 3, 0x1234);
  const Rect r{1, 1, 3, 3};
  MarkPixelsRect(px.data(), 4, &r, 1);
  // Right and bottom 3 are excluded, so columns 1 and 2 are marked; 0x1234 with bit 15 set is
  // 0x9234.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(px[y * 4 + x], (x >= 1 && x < 3 && y >= 1) ? 0x9234 : 0x1234) << x << "," << y;
  MarkPixelsRect(px.data(), 4, &r, 0);
  EXPECT_EQ(px, std::vector<uint16_t>(12, 0x1234));
}

TEST(MarkPixels, ByMaskUsesInclusiveCommonSize) {
  // 3 x 2 source, key 0; destination 4 x 3.
  const uint8_t src[3 * 2] = {0, 5, 5, 9, 0, 0};
  std::vector<uint16_t> dst(4 * 3, 0x0001);
  const Rect s{0, 0, 2, 1};  // inclusive: 3 x 2
  const Rect d{1, 1, 2, 2};  // inclusive: 2 x 2: common size 2 x 2
  // Source (2, 0) is not the key either, but it lies beyond the common width of 2, so destination
  // (3, 1) stays unmarked.
  MarkPixelsByMask(src, 3, &s, dst.data(), 4, &d, 0, 1);
  std::vector<uint16_t> want(12, 0x0001);
  want[1 * 4 + 2] = 0x8001;  // src (1,0)
  want[2 * 4 + 1] = 0x8001;  // src (0,1)
  EXPECT_EQ(dst, want);
  MarkPixelsByMask(src, 3, &s, dst.data(), 4, &d, 0, 0);
  EXPECT_EQ(dst, std::vector<uint16_t>(12, 0x0001));
}

TEST(ByteCursor, PutThenGetRoundTrips) {
  uint8_t buf[8] = {};
  uint8_t* w = buf;
  const uint32_t a = 0x11223344;
  const uint16_t b = 0x5566;
  PutBytes(&w, &a, 4);
  PutBytes(&w, &b, 2);
  // The cursor moves by exactly the bytes written, 4 + 2, with no padding between the values.
  EXPECT_EQ(w, buf + 6);
  const uint8_t* r = buf;
  uint32_t a2 = 0;
  uint16_t b2 = 0;
  GetBytes(&r, &a2, 4);
  GetBytes(&r, &b2, 2);
  EXPECT_EQ(r, buf + 6);
  EXPECT_EQ(a2, a);
  EXPECT_EQ(b2, b);
}
