#include "lib/gfx/convert.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/gfx/colour.h"
#include "lib/gfx/gfxmem.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/testshapes.h"
#include "lib/sys/fatal.h"

namespace {

using gfxtest::attachclut;
using gfxtest::GfxTest;
using gfxtest::makeshape;
using gfxtest::px16;
using gfxtest::px32;

using ConvertTest = GfxTest;
using ConvertDeath = GfxTest;

std::vector<uint8_t> rowsof(const uint8_t* shape) {
  const int bytes = shaperowbytes(shape) * (shape[6] | shape[7] << 8);
  return std::vector<uint8_t>(shape + 16, shape + 16 + bytes);
}

// Converts a one-row shape with one converter and returns the row.
std::vector<uint8_t> convertrow(const gfxtest::TestShape& s, uint8_t target, int keepkey) {
  RowConverter conv = findrowconverter(s.data(), target, keepkey);
  EXPECT_NE(conv, nullptr);
  if (!conv) return {};
  const int w = s.bytes[4] | s.bytes[5] << 8;
  std::vector<uint8_t> out(static_cast<size_t>(w) * 4 + 8, 0xCC);
  conv(s.data() + 16, out.data(), w);
  const int depth = shapetypebpp(target) == 15 ? 16 : shapetypebpp(target);
  out.resize(static_cast<size_t>((w * depth + 7) / 8));
  return out;
}

TEST_F(ConvertTest, SingleStepRowConverters) {
  using V = std::vector<uint8_t>;
  struct Case {
    const char* what;
    gfxtest::TestShape shape;
    uint8_t target;
    int keepkey;
    V want;
  } cases[] = {
      {"15 to 16 widens green", makeshape(0x7E, 2, 1, px16({0x7FFF, 0x0421})), 0x78, 1, px16({0xFFDF, 0x0841})},
      {"16 to 15", makeshape(0x78, 2, 1, px16({0xFFFF, 0x0841})), 0x7E, 1, px16({0x7FFF, 0x0421})},
      {"15 swapped to 15", makeshape(0x42, 1, 1, px16({0x801F | 0x03E0})), 0x7E, 1, px16({0xFC00 | 0x03E0})},
      {"15 to swapped", makeshape(0x7E, 1, 1, px16({0x7C01})), 0x42, 1, px16({0x041F})},
      {"15 to 32", makeshape(0x7E, 2, 1, px16({0, 0x7C1F})), 0x7D, 1, px32({0, 0xFFF800F8})},
      {"16 to 32", makeshape(0x78, 2, 1, px16({0, 0x07E0})), 0x7D, 1, px32({0, 0xFF00FC00})},
      {"16 to 24", makeshape(0x78, 1, 1, px16({0xF81F})), 0x7F, 1, V{0xF8, 0x00, 0xF8}},
      {"24 to 32", makeshape(0x7F, 1, 1, V{1, 2, 3}), 0x7D, 1, px32({0xFF030201})},
      {"32 to 24", makeshape(0x7D, 1, 1, px32({0x80030201})), 0x7F, 1, V{1, 2, 3}},
      {"32 to 16 keeps the key", makeshape(0x7D, 3, 1, px32({0x3FFFFFFF, 0x40000000, 0xFFFFFFFF})), 0x78, 1,
       px16({0, 1, 0xFFFF})},
      {"32 to 16 plain", makeshape(0x7D, 3, 1, px32({0x3FFFFFFF, 0x40000000, 0xFFFFFFFF})), 0x78, 0,
       px16({0xFFFF, 0, 0xFFFF})},
      {"32 to 15 keeps the key", makeshape(0x7D, 2, 1, px32({0x10FFFFFF, 0xFF000000})), 0x7E, 1, px16({0, 1})},
      {"32 to 4444", makeshape(0x7D, 1, 1, px32({0xF1E2D3C4})), 0x6D, 1, px16({0xFEDC})},
      {"4444 to 32", makeshape(0x6D, 1, 1, px16({0xF1A0})), 0x7D, 1, px32({0xFF11AA00})},
      {"4 to 8 unpacks low nibble first", makeshape(0x7A, 3, 1, V{0x21, 0x03}), 0x7B, 1, V{1, 2, 3}},
      {"8 to 4 keeps low bits", makeshape(0x7B, 3, 1, V{0x11, 0x22, 0xF3}), 0x7A, 1, V{0x21, 0x03}},
      {"8 to 24 through the library palette", makeshape(0x7B, 2, 1, V{7, 200}), 0x7F, 1, V{7, 7, 7, 200, 200, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(convertrow(c.shape, c.target, c.keepkey), c.want);
  }
}

TEST_F(ConvertTest, PaletteShapesUseTheirOwnColourTable) {
  // A 0x24 table: red, green, blue 0..255; entry 255 is read with alpha 0.
  std::vector<uint8_t> table(256 * 3, 0);
  table[3 * 1] = 0xFF;          // 1: red
  table[3 * 2 + 2] = 0xFF;      // 2: blue
  table[3 * 255 + 1] = 0xFF;    // 255: green, but transparent
  auto s = makeshape(0x7B, 4, 1, {1, 2, 255, 3});
  attachclut(s, 0x24, 256, table);
  EXPECT_EQ(convertrow(s, 0x7D, 1), px32({0xFFFF0000, 0xFF0000FF, 0x0000FF00, 0xFF000000}));
  // To 16 bits through the table made from it: the key survives, black is 1.
  EXPECT_EQ(convertrow(s, 0x78, 1), px16({0xF800, 0x001F, 0, 1}));

  // A short 0x29 table leaves the entries it lacks (255 among them) at 0.
  auto t = makeshape(0x7B, 3, 1, {0, 1, 255});
  attachclut(t, 0x29, 2, px16({0xFFFF, 0x07E0}));
  EXPECT_EQ(convertrow(t, 0x7D, 1), px32({0xFFF8FCF8, 0xFF00FC00, 0}));

  // 6-bit channels of a 0x22 table are widened to 8.
  auto u = makeshape(0x7B, 1, 1, {0});
  attachclut(u, 0x22, 1, {63, 32, 0});
  EXPECT_EQ(convertrow(u, 0x7D, 1), px32({0xFFFF8200}));
}

TEST_F(ConvertTest, ColourTableFoundBehindOtherAttachedBlocks) {
  auto s = makeshape(0x7B, 1, 1, {0});
  // A comment-like block of type 0x6F, then the table.
  const size_t comment = s.bytes.size();
  gfxtest::putle(&s.bytes[1], static_cast<uint32_t>(comment), 3);
  s.bytes.insert(s.bytes.end(), {0x6F, 8, 0, 0, 'h', 'i', 0, 0});
  const size_t clut = s.bytes.size();
  s.bytes.insert(s.bytes.end(), {0x2A, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(getshapeclut(s.data()), s.data() + clut);
  EXPECT_EQ(convertrow(s, 0x7D, 1), px32({0x44332211}));
}

TEST_F(ConvertTest, WholeShapeChains) {
  struct Case {
    const char* what;
    gfxtest::TestShape shape;
    uint8_t target;
    uint8_t produced;
    std::vector<uint8_t> rows;
  } cases[] = {
      // 4-bit to 8-bit, then through the library palette to 24 bits.
      {"4 to 24", makeshape(0x7A, 2, 1, {0x95}), 0x7F, 0x7F, {5, 5, 5, 9, 9, 9}},
      // To R5G6B5 with the key kept, then nearest colour.
      {"32 to 8", makeshape(0x7D, 2, 1, px32({0x20FFFFFF, 0xFF808080})), 0x7B, 0x7B, {0, 128}},
      {"24 to 16", makeshape(0x7F, 1, 1, {0xFF, 0, 0}), 0x78, 0x78, px16({0x001F})},
      {"odd 0x41 rows lose their padding", makeshape(0x41, 3, 2, {1, 2, 3, 0, 4, 5, 6, 0}), 0x7B, 0x7B,
       {1, 2, 3, 4, 5, 6}},
      {"same type is one copy", makeshape(0x6D, 2, 1, px16({0x1234, 0xABCD})), 0x6D, 0x6D, px16({0x1234, 0xABCD})},
      {"0x41 is never produced", makeshape(0x7B, 2, 1, {1, 2}), 0x41, 0x7B, {1, 2}},
      {"0x40 is never produced", makeshape(0x7A, 2, 1, {0x21}), 0x40, 0x7A, {0x21}},
      {"0x43 is never produced", makeshape(0x7F, 1, 1, {1, 2, 3}), 0x43, 0x7F, {1, 2, 3}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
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

TEST_F(ConvertTest, PaletteResultIsInTheLibraryPaletteWithoutTheSourceTable) {
  auto s = makeshape(0x7B, 2, 1, {1, 2});
  attachclut(s, 0x24, 3, {0, 0, 0, 40, 40, 40, 90, 90, 90});
  uint8_t* out = convertshapebpp(s.data(), 8);
  EXPECT_EQ(getshapeclut(out), nullptr);
  EXPECT_EQ(rowsof(out), (std::vector<uint8_t>{1, 2}));
  gfxpurge(out);
  // Through 32 bits and back: the colours of the table, matched in the
  // library palette (a grey ramp).
  uint8_t* deep = convertshapeto(s.data(), 0x7D);
  uint8_t* back = convertshapeto(deep, 0x7B);
  EXPECT_EQ(rowsof(back), (std::vector<uint8_t>{40, 88}));  // 90 loses its low bits in R5G6B5
  gfxpurge(deep);
  gfxpurge(back);
}

TEST_F(ConvertTest, RemapTakesTheLibraryPaletteThroughTheRemapTable) {
  auto s = makeshape(0x7B, 2, 1, {3, 4});
  attachclut(s, 0x24, 5, std::vector<uint8_t>(15, 0xFF));  // ignored when remapping
  colourremap[3] = 60;
  colourremap[4] = 61;
  uint8_t* out = convertshapetype(s.data(), 0x7F, 1, 1);
  EXPECT_EQ(rowsof(out), (std::vector<uint8_t>{60, 60, 60, 61, 61, 61}));
  gfxpurge(out);
}

TEST_F(ConvertTest, NoSingleStepConverterForChains) {
  auto four = makeshape(0x7A, 2, 1, {0x21});
  EXPECT_EQ(findrowconverter(four.data(), 0x7F, 1), nullptr);
  auto deep = makeshape(0x7D, 1, 1, px32({0}));
  EXPECT_EQ(findrowconverter(deep.data(), 0x7B, 1), nullptr);
  EXPECT_NE(findrowconverter(deep.data(), 0x78, 1), nullptr);
  auto bits = makeshape(0x79, 8, 1, {0xFF});
  EXPECT_EQ(findrowconverter(bits.data(), 0x7B, 1), nullptr);
}

TEST_F(ConvertDeath, InvalidTypesAreFatal) {
  auto bits = makeshape(0x79, 8, 1, {0xFF});
  EXPECT_EXIT(convertshapeto(bits.data(), 0x7B), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "convertshapedepth - INVALID SOURCE SHAPE TYPE \\(\\$79\\)");
  auto s = makeshape(0x7B, 1, 1, {0});
  EXPECT_EXIT(convertshapeto(s.data(), 0x29), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "convertshapedepth - INVALID DESTINATION SHAPE TYPE SPECIFIED \\(\\$29\\)");
}

}  // namespace
