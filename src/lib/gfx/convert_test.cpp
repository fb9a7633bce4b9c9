/*
 * Checks conversions on tiny shapes built in memory, comparing the bytes of the result. Single
 * steps go through convertrow, which gets a converter from findrowconverter and runs it at once,
 * while its palette tables are still valid. Whole-shape tests call convertshapetype or its short
 * forms, look at the header and the rows, and free each result with gfxpurge. Many expected values
 * rely on a library palette in which entry n is grey n, so an index and its grey level are the
 * same number.
 */
#include "lib/gfx/convert.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/gfx/colour.h"
#include "lib/gfx/gfxmem.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/testshapes.h"
#include "lib/sys/fatal.h"
#include "lib/sys/shape_types.h"

namespace {

using gfxtest::attachclut;
using gfxtest::GfxTest;
using gfxtest::makeshape;
using gfxtest::px16;
using gfxtest::px32;

using ConvertTest = GfxTest;
using ConvertDeath = GfxTest;

// The pixel rows start after the 16-byte header; the height is read from bytes 6 and 7, low byte
// first.
std::vector<uint8_t> rowsof(const uint8_t* shape) {
  const int bytes = shaperowbytes(shape) * (shape[6] | shape[7] << 8);
  return std::vector<uint8_t>(shape + 16, shape + 16 + bytes);
}

// Converts a one-row shape with one converter and returns the row.
std::vector<uint8_t> convertrow(const gfxtest::TestShape& s, uint8_t target, int keepkey) {
  // EXPECT is used here because ASSERT cannot appear in a function that returns a value; the test
  // on the next line then avoids calling a null converter.
  RowConverter conv = findrowconverter(s.data(), target, keepkey);
  EXPECT_NE(conv, nullptr);
  if (!conv) return {};
  const int w = s.bytes[4] | s.bytes[5] << 8;
  // Four bytes a pixel is the widest format, so the buffer is large enough for any target. The
  // 0xCC filling makes bytes that a converter failed to write stand out.
  std::vector<uint8_t> out(static_cast<size_t>(w) * 4 + 8, 0xCC);
  conv(s.data() + 16, out.data(), w);
  // 15-bit pixels are stored in two bytes, so the row is cut to a length based on 16 bits. At 4
  // bits the length rounds up: 3 pixels give 2 bytes.
  const int depth = shapetypebpp(target) == 15 ? 16 : shapetypebpp(target);
  out.resize(static_cast<size_t>((w * depth + 7) / 8));
  return out;
}

// The key cases sit on the limit: alpha 0x3F is 63 and turns into 0, while 0x40 is 64 and counts
// as opaque, so its black becomes 1. Without the key the same two pixels become 0xFFFF and 0. The
// swapped 15-bit case shows that the top bit is carried over while the outer channels change
// places: 0x83FF becomes 0xFFE0.
TEST_F(ConvertTest, SingleStepRowConverters) {
  using V = std::vector<uint8_t>;
  struct Case {
    const char* what;
    gfxtest::TestShape shape;
    uint8_t target;
    int keepkey;
    V want;
  } cases[] = {
      {"15 to 16 widens green", makeshape(SHAPE_15BIT, 2, 1, px16({0x7FFF, 0x0421})), SHAPE_16BIT, 1, px16({0xFFDF, 0x0841})},
      {"16 to 15", makeshape(SHAPE_16BIT, 2, 1, px16({0xFFFF, 0x0841})), SHAPE_15BIT, 1, px16({0x7FFF, 0x0421})},
      {"15 swapped to 15", makeshape(SHAPE_15BIT_SWAPPED, 1, 1, px16({0x801F | 0x03E0})), SHAPE_15BIT, 1, px16({0xFC00 | 0x03E0})},
      {"15 to swapped", makeshape(SHAPE_15BIT, 1, 1, px16({0x7C01})), SHAPE_15BIT_SWAPPED, 1, px16({0x041F})},
      {"15 to 32", makeshape(SHAPE_15BIT, 2, 1, px16({0, 0x7C1F})), SHAPE_32BIT, 1, px32({0, 0xFFF800F8})},
      {"16 to 32", makeshape(SHAPE_16BIT, 2, 1, px16({0, 0x07E0})), SHAPE_32BIT, 1, px32({0, 0xFF00FC00})},
      {"16 to 24", makeshape(SHAPE_16BIT, 1, 1, px16({0xF81F})), SHAPE_24BIT, 1, V{0xF8, 0x00, 0xF8}},
      {"24 to 32", makeshape(SHAPE_24BIT, 1, 1, V{1, 2, 3}), SHAPE_32BIT, 1, px32({0xFF030201})},
      {"32 to 24", makeshape(SHAPE_32BIT, 1, 1, px32({0x80030201})), SHAPE_24BIT, 1, V{1, 2, 3}},
      {"32 to 16 keeps the key", makeshape(SHAPE_32BIT, 3, 1, px32({0x3FFFFFFF, 0x40000000, 0xFFFFFFFF})), SHAPE_16BIT, 1,
       px16({0, 1, 0xFFFF})},
      {"32 to 16 plain", makeshape(SHAPE_32BIT, 3, 1, px32({0x3FFFFFFF, 0x40000000, 0xFFFFFFFF})), SHAPE_16BIT, 0,
       px16({0xFFFF, 0, 0xFFFF})},
      {"32 to 15 keeps the key", makeshape(SHAPE_32BIT, 2, 1, px32({0x10FFFFFF, 0xFF000000})), SHAPE_15BIT, 1, px16({0, 1})},
      {"32 to 4444", makeshape(SHAPE_32BIT, 1, 1, px32({0xF1E2D3C4})), SHAPE_4444, 1, px16({0xFEDC})},
      {"4444 to 32", makeshape(SHAPE_4444, 1, 1, px16({0xF1A0})), SHAPE_32BIT, 1, px32({0xFF11AA00})},
      {"4 to 8 unpacks low nibble first", makeshape(SHAPE_4BIT, 3, 1, V{0x21, 0x03}), SHAPE_8BIT, 1, V{1, 2, 3}},
      {"8 to 4 keeps low bits", makeshape(SHAPE_8BIT, 3, 1, V{0x11, 0x22, 0xF3}), SHAPE_4BIT, 1, V{0x21, 0x03}},
      {"8 to 24 through the library palette", makeshape(SHAPE_8BIT, 2, 1, V{7, 200}), SHAPE_24BIT, 1, V{7, 7, 7, 200, 200, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(convertrow(c.shape, c.target, c.keepkey), c.want);
  }
}

TEST_F(ConvertTest, PaletteShapesUseTheirOwnColourTable) {
  // A CLUT_RGB888 table: red, green, blue 0..255; entry 255 is read with alpha 0.
  std::vector<uint8_t> table(256 * 3, 0);
  table[3 * 1] = 0xFF;          // 1: red
  table[3 * 2 + 2] = 0xFF;      // 2: blue
  table[3 * 255 + 1] = 0xFF;    // 255: green, but transparent
  // Index 3 has no colour set in the table, so it is opaque black, in contrast to the transparent
  // 255 before it.
  auto s = makeshape(SHAPE_8BIT, 4, 1, {1, 2, 255, 3});
  attachclut(s, CLUT_RGB888, 256, table);
  EXPECT_EQ(convertrow(s, SHAPE_32BIT, 1), px32({0xFFFF0000, 0xFF0000FF, 0x0000FF00, 0xFF000000}));
  // To 16 bits through the table made from it: the key survives, black is 1.
  EXPECT_EQ(convertrow(s, SHAPE_16BIT, 1), px16({0xF800, 0x001F, 0, 1}));

  // A short CLUT_16BIT table leaves the entries it lacks (255 among them) at 0.
  auto t = makeshape(SHAPE_8BIT, 3, 1, {0, 1, 255});
  attachclut(t, CLUT_16BIT, 2, px16({0xFFFF, 0x07E0}));
  EXPECT_EQ(convertrow(t, SHAPE_32BIT, 1), px32({0xFFF8FCF8, 0xFF00FC00, 0}));

  // 6-bit channels of a CLUT_RGB666 table are widened to 8.
  auto u = makeshape(SHAPE_8BIT, 1, 1, {0});
  // The top bits are repeated below: 63 becomes 255, and 32 becomes 32 * 4 + 2 = 130, which is
  // 0x82.
  attachclut(u, CLUT_RGB666, 1, {63, 32, 0});
  EXPECT_EQ(convertrow(u, SHAPE_32BIT, 1), px32({0xFFFF8200}));
}

TEST_F(ConvertTest, ColourTableFoundBehindOtherAttachedBlocks) {
  auto s = makeshape(SHAPE_8BIT, 1, 1, {0});
  // A comment-like block of type 0x6F, then the table.
  const size_t comment = s.bytes.size();
  // Bytes 1 to 3 of the header give the offset of the first attached block, here the old end of
  // the shape.
  gfxtest::putle(&s.bytes[1], static_cast<uint32_t>(comment), 3);
  // Its own bytes 1 to 3 hold 8, its length, which leads from this block to the colour table right
  // behind it.
  s.bytes.insert(s.bytes.end(), {0x6F, 8, 0, 0, 'h', 'i', 0, 0});
  const size_t clut = s.bytes.size();
  // A 16-byte table header with a count of 1 and no further block, then one entry. Stored low byte
  // first it reads 0x44332211, so the alpha 0x44 comes from the table itself.
  s.bytes.insert(s.bytes.end(), {CLUT_32BIT, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(getshapeclut(s.data()), s.data() + clut);
  EXPECT_EQ(convertrow(s, SHAPE_32BIT, 1), px32({0x44332211}));
}

// The 32 to 8 case passes through 16 bits: alpha 0x20 is below 64, so the first pixel becomes 0
// and then the black entry 0, while 0x808080 survives the rounding exactly and matches entry 128.
// For the word-padded targets the expected type is the plain one.
TEST_F(ConvertTest, WholeShapeChains) {
  struct Case {
    const char* what;
    gfxtest::TestShape shape;
    uint8_t target;
    uint8_t produced;
    std::vector<uint8_t> rows;
  } cases[] = {
      // 4-bit to 8-bit, then through the library palette to 24 bits.
      {"4 to 24", makeshape(SHAPE_4BIT, 2, 1, {0x95}), SHAPE_24BIT, SHAPE_24BIT, {5, 5, 5, 9, 9, 9}},
      // To R5G6B5 with the key kept, then nearest colour.
      {"32 to 8", makeshape(SHAPE_32BIT, 2, 1, px32({0x20FFFFFF, 0xFF808080})), SHAPE_8BIT, SHAPE_8BIT, {0, 128}},
      {"24 to 16", makeshape(SHAPE_24BIT, 1, 1, {0xFF, 0, 0}), SHAPE_16BIT, SHAPE_16BIT, px16({0x001F})},
      {"odd word-padded rows lose their padding", makeshape(SHAPE_8BIT_WORD, 3, 2, {1, 2, 3, 0, 4, 5, 6, 0}),
       SHAPE_8BIT, SHAPE_8BIT,
       {1, 2, 3, 4, 5, 6}},
      {"same type is one copy", makeshape(SHAPE_4444, 2, 1, px16({0x1234, 0xABCD})), SHAPE_4444, SHAPE_4444, px16({0x1234, 0xABCD})},
      {"SHAPE_8BIT_WORD is never produced", makeshape(SHAPE_8BIT, 2, 1, {1, 2}), SHAPE_8BIT_WORD, SHAPE_8BIT, {1, 2}},
      {"SHAPE_4BIT_WORD is never produced", makeshape(SHAPE_4BIT, 2, 1, {0x21}), SHAPE_4BIT_WORD, SHAPE_4BIT, {0x21}},
      {"SHAPE_24BIT_WORD is never produced", makeshape(SHAPE_24BIT, 1, 1, {1, 2, 3}), SHAPE_24BIT_WORD, SHAPE_24BIT, {1, 2, 3}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The centre and stored position get values other than 0, so that the header comparison below
    // would notice if a step failed to carry them over.
    gfxtest::putle(&c.shape.bytes[8], 0xFFFE, 2);  // centre x -2
    gfxtest::putle(&c.shape.bytes[14], 77, 2);     // stored y
    uint8_t* out = convertshapetype(c.shape.data(), c.target, 0, 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], c.produced);
    EXPECT_EQ(out[1] | out[2] << 8 | out[3] << 16, 0);  // no attached block
    EXPECT_EQ(std::vector<uint8_t>(out + 4, out + 16), std::vector<uint8_t>(c.shape.data() + 4, c.shape.data() + 16));
    EXPECT_EQ(rowsof(out), c.rows);
    gfxpurge(out);
  }
}

// Going from 8 bits to 8 bits copies the indices as they are. Since the table is not copied, 1 and
// 2 now stand for library colours and no longer for greys 40 and 90.
TEST_F(ConvertTest, PaletteResultIsInTheLibraryPaletteWithoutTheSourceTable) {
  auto s = makeshape(SHAPE_8BIT, 2, 1, {1, 2});
  attachclut(s, CLUT_RGB888, 3, {0, 0, 0, 40, 40, 40, 90, 90, 90});
  uint8_t* out = convertshapebpp(s.data(), 8);
  EXPECT_EQ(getshapeclut(out), nullptr);
  EXPECT_EQ(rowsof(out), (std::vector<uint8_t>{1, 2}));
  gfxpurge(out);
  // Through 32 bits and back: the colours of the table, matched in the
  // library palette (a grey ramp).
  uint8_t* deep = convertshapeto(s.data(), SHAPE_32BIT);
  // The way back goes through 16 bits: 90 becomes 11 * 8 = 88 in red and blue and 22 * 4 = 88 in
  // green, while 40 is a multiple of 8 and comes through unchanged.
  uint8_t* back = convertshapeto(deep, SHAPE_8BIT);
  EXPECT_EQ(rowsof(back), (std::vector<uint8_t>{40, 88}));  // 90 loses its low bits in R5G6B5
  gfxpurge(deep);
  gfxpurge(back);
}

// The attached table is all white, so any use of it would show as 255. Index 3 goes through
// colourremap to 60, and libpalette[60] is grey 60.
TEST_F(ConvertTest, RemapTakesTheLibraryPaletteThroughTheRemapTable) {
  auto s = makeshape(SHAPE_8BIT, 2, 1, {3, 4});
  attachclut(s, CLUT_RGB888, 5, std::vector<uint8_t>(15, 0xFF));  // ignored when remapping
  colourremap[3] = 60;
  colourremap[4] = 61;
  uint8_t* out = convertshapetype(s.data(), SHAPE_24BIT, 1, 1);
  EXPECT_EQ(rowsof(out), (std::vector<uint8_t>{60, 60, 60, 61, 61, 61}));
  gfxpurge(out);
}

// From 4 to 24 bits the first step produces 8 bits, and from 32 to 8 it produces 16, so neither
// can be done by one converter. A 1-bit shape has no format index at all and is refused before the
// table is read.
TEST_F(ConvertTest, NoSingleStepConverterForChains) {
  auto four = makeshape(SHAPE_4BIT, 2, 1, {0x21});
  EXPECT_EQ(findrowconverter(four.data(), SHAPE_24BIT, 1), nullptr);
  auto deep = makeshape(SHAPE_32BIT, 1, 1, px32({0}));
  EXPECT_EQ(findrowconverter(deep.data(), SHAPE_8BIT, 1), nullptr);
  EXPECT_NE(findrowconverter(deep.data(), SHAPE_16BIT, 1), nullptr);
  auto bits = makeshape(SHAPE_1BIT, 8, 1, {0xFF});
  EXPECT_EQ(findrowconverter(bits.data(), SHAPE_8BIT, 1), nullptr);
}

// In the first case the target is valid, so the failure comes from the 1-bit source. In the second
// the source is valid and the target is the type of a colour table, which is not a pixel format
// that shapes can be converted to.
TEST_F(ConvertDeath, InvalidTypesAreFatal) {
  auto bits = makeshape(SHAPE_1BIT, 8, 1, {0xFF});
  EXPECT_EXIT(convertshapeto(bits.data(), SHAPE_8BIT), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "convertshapedepth - INVALID SOURCE SHAPE TYPE \\(\\$79\\)");
  auto s = makeshape(SHAPE_8BIT, 1, 1, {0});
  EXPECT_EXIT(convertshapeto(s.data(), CLUT_16BIT), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "convertshapedepth - INVALID DESTINATION SHAPE TYPE SPECIFIED \\(\\$29\\)");
}

}  // namespace
