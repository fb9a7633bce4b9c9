/*
 * Writes banks with the shape writer and reads them back through the lib/gfx and lib/sys readers,
 * so writer and reader must agree on the format. Most tests build ShapeImages, turn them into a
 * bank in memory, have checkshapebank accept it, then look records up by name and compare header
 * fields, pixels and colour tables with the input. The others cover refused images, a bank without
 * entries and the file on disk.
 */
#include "tools/mkdata/writers/shapewriter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"
#include "lib/sys/unpack.h"
#include "os/files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using mkdata::ShapeImage;

// Steps over the record's 16-byte header. The result is plain rows only for an unpacked record.
const uint8_t* pixels(const uint8_t* shape) { return shape + 16; }

TEST(ShapeWriter, EveryImageTypeReadsBack) {
  std::vector<uint16_t> px16 = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x1234};
  std::vector<uint32_t> px32 = {0xFF102030, 0x00000000, 0x80FFFFFF, 0x01020304};
  std::vector<uint8_t> idx = {0, 1, 2, 255, 3, 4, 5, 6, 7, 8};
  std::vector<uint32_t> pal = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  std::vector<uint8_t> v4 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // 5 x 2
  std::vector<uint8_t> b1 = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1,    // 10 x 2
                             0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
  std::vector<ShapeImage> images = {
      mkdata::shape16("s16 ", 3, 2, px16),
      mkdata::shape32("s32 ", 2, 2, px32),
      mkdata::shape8("s8  ", 5, 2, idx, pal),
      mkdata::shape4("s4lo", 5, 2, v4, mkdata::Nibbles::lowfirst),
      mkdata::shape4("s4hi", 5, 2, v4, mkdata::Nibbles::highfirst),
      mkdata::shape1("s1  ", 10, 2, b1),
  };
  // Negative values show that the signed fields keep their sign through the unsigned 16-bit store.
  images[0].centrex = -3, images[0].centrey = 7, images[0].posx = 100, images[0].posy = -2;
  Bytes bank = mkdata::shapebankbytes(images);
  ASSERT_FALSE(bank.empty());
  // Asserted before any lookup, as the readers below follow the offsets stored in the bank.
  ASSERT_EQ(checkshapebank(bank.data(), bank.size()), SHAPEBANK_OK);
  ASSERT_EQ(shapebankcount(bank.data()), images.size());
  EXPECT_EQ(getle32(&bank[4]), bank.size());

  const uint8_t* s16 = locateshapeq(bank.data(), "s16 ");
  ASSERT_NE(s16, nullptr);
  EXPECT_EQ(s16[0], SHAPE_16BIT);
  EXPECT_EQ(getle16(s16 + 4), 3);
  EXPECT_EQ(getle16(s16 + 6), 2);
  EXPECT_EQ(getle16s(s16 + 8), -3);
  EXPECT_EQ(getle16s(s16 + 10), 7);
  EXPECT_EQ(getle16s(s16 + 12), 100);
  EXPECT_EQ(getle16s(s16 + 14), -2);
  EXPECT_EQ(shapebpp(s16), 16);
  // The header plus 3 * 2 pixels of two bytes.
  EXPECT_EQ(shapesize(s16), 16u + 12);
  for (size_t i = 0; i < px16.size(); ++i) EXPECT_EQ(getle16(pixels(s16) + 2 * i), px16[i]);
  EXPECT_EQ(getshapeclut(s16), nullptr);

  const uint8_t* s32 = locateshapeq(bank.data(), "s32 ");
  EXPECT_EQ(shapebpp(s32), 32);
  for (size_t i = 0; i < px32.size(); ++i) EXPECT_EQ(getle32(pixels(s32) + 4 * i), px32[i]);

  const uint8_t* s8 = locateshapeq(bank.data(), "s8  ");
  EXPECT_EQ(shaperowbytes(s8), 5);
  // Index 255 lies beyond the four-entry table; the writer stores indices without checking them
  // against it.
  EXPECT_EQ(pixels(s8)[3], 255);
  const uint8_t* clut = getshapeclut(s8);
  ASSERT_NE(clut, nullptr);
  EXPECT_EQ(clut[0], CLUT_32BIT);
  EXPECT_EQ(getle16(clut + 4), 4);
  uint32_t argb[4];
  readclut32(clut, argb, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(argb[i], pal[size_t(i)]);

  // Shapes keep pixel 2k in the low nibble of byte k; glyph sheets the left
  // pixel in the high nibble. Rows are whole bytes: 5 pixels take 3.
  const uint8_t* lo = locateshapeq(bank.data(), "s4lo");
  const uint8_t* hi = locateshapeq(bank.data(), "s4hi");
  EXPECT_EQ(shaperowbytes(lo), 3);
  // The fifth pixel has the row's last byte to itself, 0x05 or 0x50 by order, and value 6 opens a
  // new byte for the second row.
  EXPECT_EQ(Bytes(pixels(lo), pixels(lo) + 6), (Bytes{0x21, 0x43, 0x05, 0x76, 0x98, 0x0A}));
  EXPECT_EQ(Bytes(pixels(hi), pixels(hi) + 6), (Bytes{0x12, 0x34, 0x50, 0x67, 0x89, 0xA0}));

  // 1-bit: the leftmost pixel in the high bit; 10 pixels take 2 bytes a row.
  const uint8_t* s1 = locateshapeq(bank.data(), "s1  ");
  EXPECT_EQ(shapebpp(s1), 1);
  EXPECT_EQ(shaperowbytes(s1), 2);
  // In the first row pixels 8 and 9 are set, the top two bits of the second byte: 0x80 + 0x40 =
  // 0xC0.
  EXPECT_EQ(Bytes(pixels(s1), pixels(s1) + 4), (Bytes{0x80, 0xC0, 0x55, 0x40}));

  // Records start on 4-byte boundaries, in the order given.
  for (uint32_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ((shapebankentry(bank.data(), i) - bank.data()) % 4, 0) << i;
    EXPECT_EQ(std::string(shapebankname(bank.data(), i), 4), images[i].name.substr(0, 4));
  }
}

TEST(ShapeWriter, PackedImagesUnpackToTheirRows) {
  std::vector<uint16_t> px(64 * 48);
  // The left half of each row is one repeated colour, which packs well; the right half changes
  // from pixel to pixel, so unpacking must also restore varied data.
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint16_t((i % 64) < 32 ? 0x1111 : (i * 37) & 0xFFFF);
  ShapeImage im = mkdata::shape16("grfx", 64, 48, px);
  im.packed = true;
  im.translucent = true;
  im.posx = 12;
  Bytes bank = mkdata::shapebankbytes({im});
  ASSERT_EQ(checkshapebank(bank.data(), bank.size()), SHAPEBANK_OK);
  const uint8_t* s = locateshape(bank.data(), "grfx");
  EXPECT_EQ(s[0], SHAPE_PACKED | SHAPE_16BIT);
  // A packed record still reports its unpacked size, 16 + 6144 bytes.
  EXPECT_EQ(shapesize(s), 16u + 64 * 48 * 2);
  EXPECT_EQ(s[13] & 0x40, 0x40);  // translucent
  // The flag shares its word with the position: 12 is stored as 0x400C, and the mask gives 12
  // again.
  EXPECT_EQ(getle16(s + 12) & 0x3FFF, 12);
  // Everything after the header up to the bank's end, so up to three padding bytes may be counted
  // in. This works because the bank holds a single record.
  size_t avail = bank.size() - size_t(s - bank.data()) - 16;
  EXPECT_LT(avail, px.size() * 2);  // packed smaller than its rows
  Bytes out(px.size() * 2);
  ASSERT_EQ(unpackq(s + 16, avail, out.data(), out.size()), int32_t(out.size()));
  for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(getle16(&out[2 * i]), px[i]) << i;
}

TEST(ShapeWriter, AttachedBlocksAndTheBankPalette) {
  // An 8-bit image with a comment block before its table; another without a
  // table, which takes the "!pal" entry after it.
  ShapeImage withclut = mkdata::shape8("a   ", 2, 1, {0, 1}, {0xFF010203, 0xFF040506});
  // Given from its type byte on: the three zeros are the place of the offset, then come four bytes
  // of content.
  withclut.extrablocks.push_back({0x6F, 0, 0, 0, 'n', 'o', 't', 'e'});
  ShapeImage bare = mkdata::shape8("grfx", 2, 1, {1, 0}, {});
  ShapeImage pal = mkdata::paletteshape("!pal", {0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112});
  Bytes bank = mkdata::shapebankbytes({withclut, bare, pal});
  ASSERT_EQ(checkshapebank(bank.data(), bank.size()), SHAPEBANK_OK);
  const uint8_t* a = locateshapeq(bank.data(), "a   ");
  uint32_t first = getleint(a + 1, 3);
  ASSERT_NE(first, 0u);
  // The two pixels end at 18, so the block starts at 20. It is 8 bytes long, which puts the colour
  // table at 28.
  EXPECT_EQ(a[first], 0x6F);  // the comment block comes first in the chain
  const uint8_t* clut = getshapeclut(a);
  ASSERT_NE(clut, nullptr);
  EXPECT_GT(clut, a + first);
  uint32_t argb[2];
  readclut32(clut, argb, 2);
  EXPECT_EQ(argb[1], 0xFF040506u);

  const uint8_t* g = locateshapeq(bank.data(), "grfx");
  // The image has no attached blocks, so its own chain leads to no table even though the bank
  // holds one.
  EXPECT_EQ(getshapeclut(g), nullptr);
  const uint8_t* p = locateshapeq(bank.data(), "!pal");
  EXPECT_GT(p, g);  // after the image, so its link is a forward offset
  // For a record that is itself a colour table the lookup returns the record, and its width field
  // holds the entry count.
  EXPECT_EQ(getshapeclut(p), p);
  EXPECT_EQ(getle16(p + 4), 3);
  uint32_t pe[3];
  readclut32(p, pe, 3);
  EXPECT_EQ(pe[2], 0xFF101112u);
}

TEST(ShapeWriter, RefusesImagesThatDoNotAddUp) {
  // A 3 x 2 image needs 12 bytes, but three values give only 6.
  EXPECT_TRUE(mkdata::shapebankbytes({mkdata::shape16("bad ", 3, 2, {1, 2, 3})}).empty());
  ShapeImage unknown = mkdata::shape8("what", 1, 1, {0}, {});
  // Set after the image is built, so that its type is one depth() knows no size for.
  unknown.type = 0x05;
  EXPECT_TRUE(mkdata::shapebankbytes({unknown}).empty());
  // An empty bank is still a bank.
  Bytes none = mkdata::shapebankbytes({});
  EXPECT_EQ(none.size(), 16u);
  EXPECT_EQ(checkshapebank(none.data(), none.size()), SHAPEBANK_OK);
  EXPECT_EQ(shapebankcount(none.data()), 0u);
}

TEST(ShapeWriter, WritesTheFile) {
  char tmpl[] = "/tmp/fm_shpw_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string path = std::string(tmpl) + "/butblue.fsh";
  std::vector<ShapeImage> images = {mkdata::shape16("grfx", 1, 1, {0xABCD})};
  ASSERT_TRUE(mkdata::writeshapebank(path, images));
  Bytes back;
  ASSERT_TRUE(os::readwholefile(path, back));
  EXPECT_EQ(back, mkdata::shapebankbytes(images));
  // The image is refused before anything is written, so the path plays no part in this failure.
  EXPECT_FALSE(mkdata::writeshapebank(path, {mkdata::shape16("bad ", 2, 2, {1})}));
  // Reached only if every assertion above holds; a failed one leaves the temporary directory
  // behind.
  ASSERT_EQ(std::system(("rm -rf '" + std::string(tmpl) + "'").c_str()), 0);
}

}  // namespace
