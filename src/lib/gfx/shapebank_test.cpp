#include "lib/gfx/shapebank.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/gfx/shape.h"
#include "lib/sys/shape_types.h"
#include "lib/sys/unpack.h"

namespace {

using Bytes = std::vector<uint8_t>;

void le(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A shape header by hand: type, next-block offset, width, height, centre, position.
Bytes header(uint8_t type, uint32_t next, uint16_t w, uint16_t h, int16_t cx = 0, int16_t cy = 0) {
  Bytes b = {type};
  le(b, next, 3);
  le(b, w, 2);
  le(b, h, 2);
  le(b, uint16_t(cx), 2);
  le(b, uint16_t(cy), 2);
  le(b, 0, 4);
  return b;
}

// A bank of records placed one after another behind the directory.
Bytes bank(const std::vector<std::pair<std::string, Bytes>>& entries) {
  Bytes b = {'T', 'E', 'S', 'T'};
  le(b, 0, 4);
  le(b, uint32_t(entries.size()), 4);
  le(b, 0, 4);
  uint32_t off = uint32_t(16 + 8 * entries.size());
  for (auto& e : entries) {
    b.insert(b.end(), e.first.begin(), e.first.begin() + 4);
    le(b, off, 4);
    off += uint32_t(e.second.size());
  }
  for (auto& e : entries) b.insert(b.end(), e.second.begin(), e.second.end());
  return b;
}

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ShapeRecord, RowBytesAndSizes) {
  struct Case {
    uint8_t type;
    uint16_t width, height;
    int rowbytes;
    uint32_t size;
  } cases[] = {
      {SHAPE_8BIT, 5, 2, 5, 26},      {SHAPE_8BIT_WORD, 5, 1, 6, 22}, {SHAPE_4BIT, 5, 1, 3, 19},
      {SHAPE_15BIT, 3, 1, 6, 22},     {SHAPE_16BIT, 3, 2, 6, 28},     {SHAPE_32BIT, 2, 2, 8, 32},
      {SHAPE_24BIT, 3, 1, 9, 25},     {SHAPE_1BIT, 9, 2, 2, 20},      {SHAPE_1BIT_WORD, 9, 1, 2, 18},
      {SHAPE_4BIT_WORD, 5, 1, 4, 20}, {SHAPE_16BIT, 0, 4, 0, 0},      {SHAPE_8BIT, 4, 0, 4, 0},
  };
  for (const Case& c : cases) {
    Bytes s = header(c.type, 0, c.width, c.height);
    EXPECT_EQ(shaperowbytes(s.data()), c.rowbytes) << std::hex << int(c.type) << " w" << c.width;
    EXPECT_EQ(shapesize(s.data()), c.size) << std::hex << int(c.type) << " w" << c.width;
  }
  // A packed shape's size is its block's unpacked size.
  Bytes packed = cat(header(SHAPE_PACKED | SHAPE_16BIT, 0, 3, 2), {0x10, 0xFB, 0x00, 0x00, 0x0C, 0xFC});
  EXPECT_EQ(shapesize(packed.data()), 28u);
}

TEST(ShapeRecordDeathTest, PackedWithoutASizeIsFatal) {
  Bytes packed = cat(header(SHAPE_PACKED | SHAPE_16BIT, 0, 3, 2), {0x10, 0xFB, 0x00, 0x00, 0x00, 0xFC});
  EXPECT_EXIT(shapesize(packed.data()), ::testing::ExitedWithCode(3),
              "shapesize - UNABLE TO DETERMINE SIZE OF PACKED SHAPE DATA.\nFIRST LONG OF SHAPE DATA IS 10fb0000");
}

TEST(ShapeRecord, ColourTablesInTheChain) {
  // A shape, then a comment-like block, then a CLUT block.
  Bytes pixels(4, 7);
  Bytes shape = header(SHAPE_8BIT, 16 + 4, 2, 2);
  Bytes comment = {0x6F, 8, 0, 0, 'h', 'i', '!', 0};
  Bytes clut = header(CLUT_RGB888, 0, 256, 1);
  for (int i = 0; i < 256; ++i) clut.insert(clut.end(), {uint8_t(i), uint8_t(255 - i), 0x10});
  Bytes all = cat(cat(cat(shape, pixels), comment), clut);
  EXPECT_EQ(getshapeclut(all.data()), all.data() + 20 + 8);
  EXPECT_EQ(checkshape(all.data(), all.size()), SHAPEBANK_OK);
  uint32_t argb[256];
  readclut32(getshapeclut(all.data()), argb, 256);
  EXPECT_EQ(argb[0], 0xFF00FF10u);
  EXPECT_EQ(argb[255], 0x00FF0010u);  // entry 255 of a CLUT_RGB888 table is transparent
  // No attached block, no CLUT.
  Bytes lone = cat(header(SHAPE_8BIT, 0, 2, 2), pixels);
  EXPECT_EQ(getshapeclut(lone.data()), nullptr);
  // A CLUT_32BIT table keeps the alpha it stores, entry 255 included.
  Bytes c2a = header(CLUT_32BIT, 0, 256, 1);
  for (int i = 0; i < 256; ++i) le(c2a, 0x80112233u, 4);
  readclut32(c2a.data(), argb, 256);
  EXPECT_EQ(argb[255], 0x80112233u);
  EXPECT_EQ(getshapeclut(c2a.data()), c2a.data());  // a palette shape is its own CLUT
}

TEST(ShapeBank, EntriesByIndexAndName) {
  Bytes a = cat(header(SHAPE_16BIT, 0, 1, 1), {0x34, 0x12});
  Bytes b = cat(header(SHAPE_16BIT, 0, 1, 1), {0x78, 0x56});
  Bytes c = cat(header(SHAPE_16BIT, 0, 1, 1), {0xBC, 0x9A});
  Bytes bk = bank({{"grfx", a}, {"!pal", b}, {"grfx", c}});
  ASSERT_EQ(checkshapebank(bk.data(), bk.size()), SHAPEBANK_OK);
  EXPECT_EQ(shapebankcount(bk.data()), 3u);
  const uint8_t* first = bk.data() + 16 + 24;
  EXPECT_EQ(shapebankentry(bk.data(), 0), first);
  EXPECT_EQ(shapebankentry(bk.data(), 2), first + 36);
  EXPECT_EQ(shapebankentry(bk.data(), 3), nullptr);
  EXPECT_EQ(shapebankentry(bk.data(), uint32_t(-1)), nullptr);
  EXPECT_EQ(locateshape(bk.data(), "grfx"), first);  // the first of the two
  EXPECT_EQ(locateshapeq(bk.data(), "!pal"), first + 18);
  EXPECT_EQ(locateshapeq(bk.data(), "GRFX"), nullptr);  // raw bytes, no folding
  EXPECT_EQ(std::string(shapebankname(bk.data(), 1), 4), "!pal");
  EXPECT_EQ(shapebankname(bk.data(), 3), nullptr);
}

TEST(ShapeBankDeathTest, MissingNameIsFatal) {
  Bytes bk = bank({{"grfx", cat(header(SHAPE_16BIT, 0, 1, 1), {0, 0})}});
  EXPECT_EXIT(locateshape(bk.data(), "abcdefg"), ::testing::ExitedWithCode(3), "locateshape - 'abcd' SHAPE NOT FOUND");
}

TEST(ShapeBank, ChecksOffsetsAndSizesAgainstTheFile) {
  Bytes clut = header(CLUT_16BIT, 0, 4, 1);
  le(clut, 0xF800, 2), le(clut, 0x07E0, 2), le(clut, 0x001F, 2), le(clut, 0, 2);
  Bytes good8 = cat(cat(header(SHAPE_8BIT, 16 + 4, 2, 2), {0, 1, 2, 3}), clut);
  Bytes packed = cat(header(SHAPE_PACKED | SHAPE_16BIT, 0, 2, 2), {0x10, 0xFB, 0, 0, 8, 0xE1, 1, 2, 3, 4, 5, 6, 7, 8, 0xFC});
  Bytes good = bank({{"grfx", good8}, {"pack", packed}});
  ASSERT_EQ(checkshapebank(good.data(), good.size()), SHAPEBANK_OK);

  struct Case {
    const char* what;
    Bytes bank;
    int want;
  } cases[] = {
      {"too short for a header", Bytes(15, 0), SHAPEBANK_SHORT},
      {"count beyond the directory", [] { Bytes b = bank({}); b[8] = 2; return b; }(), SHAPEBANK_SHORT},
      {"huge count", [] { Bytes b = bank({}); b[11] = 0x80; return b; }(), SHAPEBANK_SHORT},
      {"offset past the end", [&] { Bytes b = good; b[20] = 0xFF, b[21] = 0xFF; return b; }(), SHAPEBANK_OFFSET},
      {"offset leaves half a header", [&] { Bytes b = good; b.resize(b.size() + 8, 0); b[20] = uint8_t(b.size() - 8); b[21] = uint8_t((b.size() - 8) >> 8); return b; }(), SHAPEBANK_OFFSET},
      {"rows past the end", bank({{"grfx", cat(header(SHAPE_16BIT, 0, 4, 4), Bytes(31, 0))}}), SHAPEBANK_RECORD},
      {"unknown type", bank({{"grfx", cat(header(0x05, 0, 1, 1), Bytes(4, 0))}}), SHAPEBANK_TYPE},
      {"colour entries past the end", bank({{"!pal", cat(header(CLUT_RGB888, 0, 256, 1), Bytes(767, 0))}}), SHAPEBANK_RECORD},
      {"attached block past the end", bank({{"grfx", cat(header(SHAPE_8BIT, 100, 2, 2), Bytes(4, 0))}}), SHAPEBANK_CHAIN},
      {"attached block at the very end", bank({{"grfx", cat(header(SHAPE_8BIT, 20, 2, 2), Bytes(4, 0))}}), SHAPEBANK_CHAIN},
      {"attached CLUT cut short", bank({{"grfx", cat(cat(header(SHAPE_8BIT, 20, 2, 2), Bytes(4, 0)), header(CLUT_32BIT, 0, 4, 1))}}), SHAPEBANK_CHAIN},
      {"packed data not packed", bank({{"pack", cat(header(SHAPE_PACKED | SHAPE_16BIT, 0, 2, 2), Bytes(12, 0))}}), SHAPEBANK_RECORD},
      {"packed smaller than its rows", bank({{"pack", cat(header(SHAPE_PACKED | SHAPE_16BIT, 0, 4, 4), {0x10, 0xFB, 0, 0, 8, 0xFC})}}), SHAPEBANK_RECORD},
  };
  for (const Case& c : cases) EXPECT_EQ(checkshapebank(c.bank.data(), c.bank.size()), c.want) << c.what;
  // Every cut of the good bank is refused, except cuts inside packed data:
  // the check reads only the packed header, and the unpacker, bounded by the
  // bytes that are there, refuses the rest.
  const size_t packdata = good.size() - packed.size() + 16;
  for (size_t n = 0; n < good.size(); ++n) {
    if (n >= packdata + 5) {
      EXPECT_EQ(checkshapebank(good.data(), n), SHAPEBANK_OK) << n;
      uint8_t out[8];
      // Only the end command missing: every byte is there.
      int32_t want = n == good.size() - 1 ? 8 : UNPACK_DAMAGED;
      EXPECT_EQ(unpackq(good.data() + packdata, n - packdata, out, sizeof out), want) << n;
    } else {
      EXPECT_NE(checkshapebank(good.data(), n), SHAPEBANK_OK) << n;
    }
  }
}

TEST(ShapeBank, SharedChainsAreCheckedForEveryEntry) {
  // One 8-bit record with three comment blocks and a colour table in its
  // chain, named by many entries; then the same with the table cut short.
  auto record = [](uint16_t entries, size_t have) {
    Bytes r = cat(header(SHAPE_8BIT, 20, 2, 2), {1, 2, 3, 4});
    for (int i = 0; i < 3; ++i) r.insert(r.end(), {0x6F, 4, 0, 0});
    Bytes clut = header(CLUT_32BIT, 0, entries, 1);
    clut.resize(16 + have, 0);
    return cat(r, clut);
  };
  for (bool cut : {false, true}) {
    Bytes rec = record(4, cut ? 15 : 16);
    Bytes b = {'T', 'E', 'S', 'T', 0, 0, 0, 0};
    const uint32_t n = 50;
    le(b, n, 4);
    le(b, 0, 4);
    for (uint32_t i = 0; i < n; ++i) {
      b.insert(b.end(), {'s', 'h', 'p', uint8_t('0' + i % 10)});
      le(b, 16 + 8 * n, 4);
    }
    b.insert(b.end(), rec.begin(), rec.end());
    EXPECT_EQ(checkshapebank(b.data(), b.size()), cut ? SHAPEBANK_CHAIN : SHAPEBANK_OK) << cut;
  }
}

// The meter's layout: colour tables first, the images after them, linked
// back to a table when the bank is loaded.
TEST(ShapeBank, LinkingAPaletteEntryToAnImage) {
  Bytes clutA = cat(header(CLUT_16BIT, 0, 2, 1), {0x00, 0xF8, 0xE0, 0x07});
  Bytes clutB = cat(header(CLUT_32BIT, 0, 1, 1), {1, 2, 3, 4});
  Bytes image = cat(header(SHAPE_8BIT, 0, 2, 1), {0, 1});
  Bytes b = bank({{"!pal", clutA}, {"!pal", clutB}, {"face", image}, {"face", image}});
  ASSERT_EQ(checkshapebank(b.data(), b.size()), SHAPEBANK_OK);
  ASSERT_EQ(getshapeclut(shapebankentry(b.data(), 2)), nullptr);

  EXPECT_EQ(linkshapeclut(b.data(), 2, 0), SHAPEBANK_OK);
  EXPECT_EQ(linkshapeclut(b.data(), 3, 1), SHAPEBANK_OK);
  EXPECT_EQ(getshapeclut(shapebankentry(b.data(), 2)), shapebankentry(b.data(), 0));
  EXPECT_EQ(getshapeclut(shapebankentry(b.data(), 3)), shapebankentry(b.data(), 1));
  EXPECT_EQ(shapebankentry(b.data(), 2)[0], SHAPE_8BIT) << "the type byte is kept";
  EXPECT_LT(shapenextblock(shapebankentry(b.data(), 2)), 0);
  // A linked bank is still a good bank: a table behind the image is reached.
  EXPECT_EQ(checkshapebank(b.data(), b.size()), SHAPEBANK_OK);
  // Relinking replaces the link.
  EXPECT_EQ(linkshapeclut(b.data(), 2, 1), SHAPEBANK_OK);
  EXPECT_EQ(getshapeclut(shapebankentry(b.data(), 2)), shapebankentry(b.data(), 1));

  const struct {
    uint32_t image, entry;
    int want;
  } refused[] = {
      {4, 0, SHAPEBANK_OFFSET},  // no such image
      {2, 9, SHAPEBANK_OFFSET},  // no such table
      {2, 3, SHAPEBANK_TYPE},    // the entry is a picture, not a table
      {0, 1, SHAPEBANK_TYPE},    // a table is not an image to link
  };
  for (const auto& c : refused) EXPECT_EQ(linkshapeclut(b.data(), c.image, c.entry), c.want) << c.image << c.entry;
  EXPECT_EQ(linkshapeclut(nullptr, 2, 0), SHAPEBANK_OFFSET);
}

TEST(ShapeBank, LinksBackReachOnlyColourTablesAndNeverLoop) {
  Bytes clut = cat(header(CLUT_16BIT, 0, 2, 1), {0x00, 0xF8, 0xE0, 0x07});
  Bytes image = cat(header(SHAPE_8BIT, 0, 2, 1), {0, 1});
  const uint32_t imageAt = 16 + 8 * 2 + uint32_t(clut.size());
  auto back = [](Bytes rec, int32_t to) {
    rec[1] = uint8_t(to), rec[2] = uint8_t(to >> 8), rec[3] = uint8_t(to >> 16);
    return rec;
  };
  // Back 16 + 2 x 4 bytes: onto the table's first byte.
  Bytes good = bank({{"!pal", clut}, {"face", back(image, -int32_t(clut.size()))}});
  EXPECT_EQ(checkshapebank(good.data(), good.size()), SHAPEBANK_OK);
  EXPECT_EQ(getshapeclut(shapebankentry(good.data(), 1)), shapebankentry(good.data(), 0));

  const struct {
    const char* what;
    Bytes bank;
  } cases[] = {
      {"back onto a picture", bank({{"face", image}, {"face", back(image, -int32_t(image.size()))}})},
      {"back before the file", bank({{"!pal", clut}, {"face", back(image, -int32_t(imageAt) - 1)}})},
      {"back into the middle of a table", bank({{"!pal", clut}, {"face", back(image, -int32_t(clut.size()) + 2)}})},
      // Two tables linked to each other: a chain without an end.
      {"a loop of tables",
       bank({{"!pal", back(clut, int32_t(clut.size()))}, {"!pal", back(clut, -int32_t(clut.size()))}})},
  };
  for (const auto& c : cases) EXPECT_EQ(checkshapebank(c.bank.data(), c.bank.size()), SHAPEBANK_CHAIN) << c.what;
}

}  // namespace
