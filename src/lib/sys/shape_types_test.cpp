#include "lib/sys/shape_types.h"

#include <gtest/gtest.h>

namespace {

// The builder and the loaders share these names, so a wrong value would pass
// every round trip and still break the files: pin each to its byte on disk.
TEST(ShapeTypes, CodesAreTheBytesInTheFiles) {
  struct Case {
    const char* name;
    uint8_t code, byte;
  } cases[] = {
      {"packed bit", SHAPE_PACKED, 0x80},
      {"type mask", SHAPE_TYPE_MASK, 0x7F},
      {"1-bit", SHAPE_1BIT, 0x79},
      {"4-bit", SHAPE_4BIT, 0x7A},
      {"8-bit", SHAPE_8BIT, 0x7B},
      {"x1R5G5B5", SHAPE_15BIT, 0x7E},
      {"R5G6B5", SHAPE_16BIT, 0x78},
      {"24-bit", SHAPE_24BIT, 0x7F},
      {"A8R8G8B8", SHAPE_32BIT, 0x7D},
      {"A4R4G4B4", SHAPE_4444, 0x6D},
      {"4-bit word rows", SHAPE_4BIT_WORD, 0x40},
      {"8-bit word rows", SHAPE_8BIT_WORD, 0x41},
      {"15-bit swapped", SHAPE_15BIT_SWAPPED, 0x42},
      {"24-bit word rows", SHAPE_24BIT_WORD, 0x43},
      {"1-bit word rows", SHAPE_1BIT_WORD, 0x44},
      {"CLUT 6-bit RGB", CLUT_RGB666, 0x22},
      {"CLUT 15-bit swapped", CLUT_15SWAPPED, 0x23},
      {"CLUT 8-bit RGB", CLUT_RGB888, 0x24},
      {"CLUT R5G6B5", CLUT_16BIT, 0x29},
      {"CLUT A8R8G8B8", CLUT_32BIT, 0x2A},
      {"CLUT R5G6B5 and alpha", CLUT_16BIT_ALPHA, 0x2C},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, c.byte) << c.name;
}

}  // namespace
