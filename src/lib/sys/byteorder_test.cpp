/*
 * Checks the byte order helpers against values worked out by hand, for every length from nothing
 * to beyond the four-byte limit, and the mapping from pixel depth to shape type. Reads use fixed
 * byte arrays, while writes go into a prefilled buffer so that a stray byte shows up.
 */
#include "lib/sys/byteorder.h"

#include <gtest/gtest.h>

#include <array>

#include "lib/sys/shape_types.h"

namespace {

TEST(ByteOrder, ReadsBothOrders) {
  const uint8_t be[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  const uint8_t le[] = {0x34, 0x12};
  EXPECT_EQ(getbeint(be, 3), 0x123456u);
  EXPECT_EQ(getleint(le, 2), 0x1234u);
  // The same bytes are read in both orders, so the columns mirror each other: two bytes 12 34 give
  // 0x1234 or 0x3412.
  struct Case {
    int n;
    uint32_t bevalue, levalue;
  } cases[] = {
      {0, 0, 0}, {1, 0x12, 0x12}, {2, 0x1234, 0x3412}, {3, 0x123456, 0x563412}, {4, 0x12345678, 0x78563412},
      {5, 0x12345678, 0x78563412},  // at most four bytes are read
  };
  for (const Case& c : cases) {
    EXPECT_EQ(getbeint(be, c.n), c.bevalue) << c.n;
    EXPECT_EQ(getleint(be, c.n), c.levalue) << c.n;
  }
  // Little-endian these bytes make 0xFEFF, which is -257 as a signed 16-bit number; big-endian
  // they make 0xFFFE, which is -2.
  const uint8_t high[] = {0xFF, 0xFE};
  EXPECT_EQ(getle16s(high), -257);
  EXPECT_EQ(getbe16s(high), -2);
  EXPECT_EQ(getbe16(be), 0x1234u);
  EXPECT_EQ(getle32(be), 0x78563412u);
}

TEST(ByteOrder, WritesOnlyTheLowBytes) {
  std::array<uint8_t, 6> buf;
  struct Case {
    int n;
    std::array<uint8_t, 6> be, le;
  } cases[] = {
      {-1, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {1, {0x44, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, {0x44, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {2, {0x33, 0x44, 0xEE, 0xEE, 0xEE, 0xEE}, {0x44, 0x33, 0xEE, 0xEE, 0xEE, 0xEE}},
      {4, {0x11, 0x22, 0x33, 0x44, 0xEE, 0xEE}, {0x44, 0x33, 0x22, 0x11, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    // 0xEE occurs nowhere in 0x11223344, so an untouched byte is told from a written one. The
    // refill before the second write keeps the first result from hiding a missing byte.
    buf.fill(0xEE);
    putbeint(buf.data(), 0x11223344, c.n);
    EXPECT_EQ(buf, c.be) << "be " << c.n;
    buf.fill(0xEE);
    putleint(buf.data(), 0x11223344, c.n);
    EXPECT_EQ(buf, c.le) << "le " << c.n;
  }
  // Round trips through the typed helpers.
  putle32(buf.data(), 0xCAFEBABE);
  EXPECT_EQ(getle32(buf.data()), 0xCAFEBABEu);
  putbe16(buf.data(), 0xBEEF);
  // A round trip alone would also pass if both directions swapped the bytes; this pins the high
  // byte first.
  EXPECT_EQ(buf[0], 0xBE);
  EXPECT_EQ(getbe16(buf.data()), 0xBEEFu);
}

TEST(ByteOrder, ShapeTypeOfDepth) {
  // 12, 0 and -8 have no shape type and must give 0.
  struct Case {
    int bpp;
    uint8_t type;
  } cases[] = {{1, SHAPE_1BIT},   {4, SHAPE_4BIT},   {8, SHAPE_8BIT},   {15, SHAPE_15BIT}, {16, SHAPE_16BIT},
               {24, SHAPE_24BIT}, {32, SHAPE_32BIT}, {12, 0},           {0, 0},            {-8, 0}};
  for (const Case& c : cases) EXPECT_EQ(bpptotype(c.bpp), c.type) << c.bpp;
}

}  // namespace
