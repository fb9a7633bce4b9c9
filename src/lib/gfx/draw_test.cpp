/*
 * Draws small hand-made shapes into windows of known depth and size and compares the pixels read
 * back with values worked out by hand. The usual path is makeshape for the header and rows, select
 * for a window filled with a background value, a draw call at window coordinates, then pixelsof or
 * pixelof. The draw calls take no window, so the latest select decides where they land, and tests
 * that loop over windows release each one before selecting the next. The block copies are called
 * directly on byte buffers with guard bytes around the target. Fatal errors are checked in a child
 * process.
 */
#include "lib/gfx/draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "lib/gfx/colour.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/sys/fatal.h"
#include "lib/sys/shape_types.h"

namespace {

using gfxtest::attachclut;
using gfxtest::GfxTest;
using gfxtest::makeshape;
using gfxtest::pixelof;
using gfxtest::pixelsof;
using gfxtest::px16;
using gfxtest::px32;
using V = std::vector<uint32_t>;

using DrawTest = GfxTest;
using DrawDeath = GfxTest;

TEST_F(DrawTest, TransparentAgainstOpaqueEightBit) {
  auto s = makeshape(SHAPE_8BIT, 3, 2, {1, 255, 2, 255, 3, 255});
  Window* w = select(4, 3, 8, 9);
  drawshape(s.data(), 1, 0);
  // clang-format off
  EXPECT_EQ(pixelsof(w), (V{9, 1, 9, 2,
                            9, 9, 3, 9,
                            9, 9, 9, 9}));
  // This draws over the result of the first call, so row 0 still shows the transparent draw. The 3
  // at (2, 1) is replaced by 255, because the opaque copy writes the key value like any other.
  putshape(s.data(), 1, 1);
  EXPECT_EQ(pixelsof(w), (V{9, 1, 9, 2,
                            9, 1, 255, 2,
                            9, 255, 3, 255}));
  // clang-format on
}

// The value that is skipped depends on the depth, and at 32 bits it is the alpha alone: 0x01000000
// is black but is drawn, while white with alpha 0 is not. In 4-bit rows the low nibble is the left
// pixel, so bytes 0x30, 0x05 read as 0, 3, 5, 0.
TEST_F(DrawTest, TransparentSpansSkipEachDepthsKey) {
  struct Case {
    const char* what;
    gfxtest::TestShape shape;
    int bpp;
    uint32_t under;
    V want;
  } cases[] = {
      {"4-bit nibble 0", makeshape(SHAPE_4BIT, 4, 1, {0x30, 0x05}), 4, 0xA, V{0xA, 3, 5, 0xA}},
      {"16-bit value 0", makeshape(SHAPE_16BIT, 3, 1, px16({0, 0x1234, 0})), 16, 0x7777, V{0x7777, 0x1234, 0x7777}},
      {"16-bit in groups of eight and a tail",
       makeshape(SHAPE_16BIT, 11, 1, px16({1, 0, 3, 0, 0, 6, 7, 0, 9, 0, 11})), 16, 0x7777,
       V{1, 0x7777, 3, 0x7777, 0x7777, 6, 7, 0x7777, 9, 0x7777, 11}},
      {"15-bit value 0", makeshape(SHAPE_15BIT, 2, 1, px16({0x0001, 0})), 15, 0x7777, V{1, 0x7777}},
      {"24-bit value 0", makeshape(SHAPE_24BIT, 2, 1, {0, 0, 0, 0, 1, 0}), 24, 0x111111, V{0x111111, 0x000100}},
      {"32-bit alpha 0", makeshape(SHAPE_32BIT, 3, 1, px32({0x00FFFFFF, 0x01000000, 0xFF123456})), 32, 0x55555555,
       V{0x55555555, 0x01000000, 0xFF123456}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The window is exactly as wide as the expected row, so a skipped pixel must show the
    // background value and nothing else.
    Window* w = select(static_cast<int>(c.want.size()), 1, c.bpp, c.under);
    drawshape(c.shape.data(), 0, 0);
    EXPECT_EQ(pixelsof(w), c.want);
    releasewindow();
  }
}

TEST_F(DrawTest, OpaqueCopiesAreTheSameByEveryRoute) {
  // Wide enough for the block loops, at every alignment of the destination.
  std::vector<uint8_t> rows(2 * 75);
  // The values run from 1 to 150, so they fit a byte without repeating and none equals the 0
  // background; a shifted or dropped byte shows up.
  std::iota(rows.begin(), rows.end(), 1);
  auto s = makeshape(SHAPE_8BIT, 75, 2, rows);
  for (int x = 0; x < 9; ++x) {
    SCOPED_TRACE(x);
    std::vector<V> results;
    for (auto put : {putshape, putshapefast, putshapemmx}) {
      Window* w = select(90, 3, 8, 0);
      put(s.data(), x, 1);
      results.push_back(pixelsof(w));
      releasewindow();
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    // Row 1 starts at index 90, so this is the shape's first pixel. The next two lines look at its
    // last pixel, in row 2, and at the column after it, which still lies in the window at the
    // largest x: 8 + 75 = 83, below 90.
    EXPECT_EQ(results[0][90 + x], 1u);
    EXPECT_EQ(results[0][180 + x + 74], 150u);
    EXPECT_EQ(results[0][180 + x + 75], 0u);
  }
}

TEST_F(DrawTest, BlockCopiesCopyEveryLengthAndAlignmentExactly) {
  std::vector<uint8_t> src(200), dst(200);
  // The factor 7 is odd, so the 200 bytes are all different modulo 256 and a copy from a wrong
  // offset cannot match by chance.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
  for (auto copy : {plaincopy, mmxcopy, grabcopy}) {
    for (int so = 0; so < 8; ++so)
      for (int d0 = 0; d0 < 8; ++d0)
        for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 31, 32, 33, 63, 64, 65, 100}) {
          std::fill(dst.begin(), dst.end(), 0xEE);
          copy(src.data() + so, dst.data() + d0, n);
          ASSERT_EQ(std::memcmp(dst.data() + d0, src.data() + so, static_cast<size_t>(n)), 0) << so << " " << d0 << " " << n;
          // With d0 at 0 there is no byte in front of the target to guard. The byte behind it
          // exists in each case, as 7 + 100 is well inside the 200.
          if (d0 > 0) {
            ASSERT_EQ(dst[d0 - 1], 0xEE);
          }
          ASSERT_EQ(dst[d0 + n], 0xEE);
        }
  }
}

// The plain copy's short rows go in two moves from each end: every length
// up to past the short ones, at every alignment, copies exactly its bytes.
TEST_F(DrawTest, ShortPlainCopiesOfEveryLength) {
  std::vector<uint8_t> src(80), dst(80);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 13 + 5);
  for (int so = 0; so < 8; ++so)
    for (int d0 = 0; d0 < 8; ++d0)
      for (int n = 0; n <= 40; ++n) {
        std::fill(dst.begin(), dst.end(), 0xEE);
        plaincopy(src.data() + so, dst.data() + d0, n);
        ASSERT_EQ(std::memcmp(dst.data() + d0, src.data() + so, static_cast<size_t>(n)), 0) << so << " " << d0 << " " << n;
        // The whole buffer outside the target is checked here, not just the neighbouring bytes,
        // since two overlapping moves of a fixed size could overshoot by several bytes when the
        // length is short.
        for (int i = 0; i < d0; ++i) ASSERT_EQ(dst[i], 0xEE);
        for (size_t i = static_cast<size_t>(d0 + n); i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xEE);
      }
}

// A positive shift puts the target above the source, where a plain forward copy would overwrite
// bytes it has yet to read; a negative shift has the same danger for a backward copy. memmove,
// which is defined for overlap, supplies the expected result.
TEST_F(DrawTest, GrabCopySurvivesOverlapBothWays) {
  for (int shift : {-5, -1, 1, 3, 8}) {
    for (int n : {2, 3, 40, 101}) {
      SCOPED_TRACE(testing::Message() << shift << " " << n);
      std::vector<uint8_t> buf(160);
      std::iota(buf.begin(), buf.end(), 0);
      std::vector<uint8_t> want = buf;
      std::memmove(want.data() + 20 + shift, want.data() + 20, static_cast<size_t>(n));
      grabcopy(buf.data() + 20, buf.data() + 20 + shift, n);
      // Comparing the complete buffers also catches writes outside the target. The furthest byte
      // touched is 20 + 8 + 101 - 1 = 128, inside the 160.
      EXPECT_EQ(buf, want);
    }
  }
}

// Each colour field is halved and rounded down by itself, and no bit may fall into the field
// below. In 16 bits 0x0841 holds red 1, green 2, blue 1, which become 0, 1, 0, or 0x0020. Palette
// windows store the index of the halved colour, so 100 becomes 50 and the nibbles 7 and 15 become
// 3 and 7.
TEST_F(DrawTest, HalfIntensityPerDepth) {
  struct Case {
    const char* what;
    gfxtest::TestShape shape;
    int bpp;
    V want;
  } cases[] = {
      {"15", makeshape(SHAPE_15BIT, 2, 1, px16({0x7FFF, 0x0421})), 15, V{0x3DEF, 0x0000}},
      {"16", makeshape(SHAPE_16BIT, 2, 1, px16({0xFFFF, 0x0841})), 16, V{0x7BEF, 0x0020}},
      {"24", makeshape(SHAPE_24BIT, 1, 1, {0xFF, 0x81, 0x02}), 24, V{0x01407F}},
      {"32 halves alpha too", makeshape(SHAPE_32BIT, 1, 1, px32({0xFF8001FE})), 32, V{0x7F40007F}},
      {"8 through the palette", makeshape(SHAPE_8BIT, 3, 1, {100, 255, 1}), 8, V{50, 127, 0}},
      {"4 through the palette", makeshape(SHAPE_4BIT, 2, 1, {0xF7}), 4, V{3, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window* w = select(static_cast<int>(c.want.size()), 1, c.bpp, 0);
    putshapehalf(c.shape.data(), 0, 0);
    EXPECT_EQ(pixelsof(w), c.want);
    releasewindow();
  }
}

TEST_F(DrawTest, GrabCopiesTheWindowIntoTheShapeAndStoresThePosition) {
  Window* w = select(5, 3, 16, 0);
  // Each pixel encodes its own place as y * 10 + x, so 13 can only have come from column 3 of row
  // 1.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) writepixel(x, y, static_cast<uint32_t>(y * 10 + x));
  auto s = makeshape(SHAPE_16BIT, 3, 2, px16({0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA}));
  grabshape(s.data(), 3, 1);  // the right column falls outside the window
  // The pixels follow a 16-byte header. Columns 3 and 4 are copied for each row, while the third
  // pixel, which would be column 5, keeps its 0xAAAA.
  EXPECT_EQ(std::vector<uint8_t>(s.bytes.begin() + 16, s.bytes.end()), px16({13, 14, 0xAAAA, 23, 24, 0xAAAA}));
  // The position grabbed from is kept in the header in two little-endian 16-bit fields, x at byte
  // 12 and y at byte 14.
  EXPECT_EQ(s.bytes[12] | s.bytes[13] << 8, 3);
  EXPECT_EQ(s.bytes[14] | s.bytes[15] << 8, 1);
  // The window itself is untouched, and a shape of another type is left as it was.
  EXPECT_EQ(pixelof(w, 3, 1), 13u);
  auto other = makeshape(SHAPE_32BIT, 1, 1, px32({0x12345678}));
  grabshape(other.data(), 0, 0);
  EXPECT_EQ(std::vector<uint8_t>(other.bytes.begin() + 16, other.bytes.end()), px32({0x12345678}));
}

TEST_F(DrawTest, FourBitShapesArePlacedByWholeBytes) {
  Window* w = select(8, 1, 4, 0);
  auto s = makeshape(SHAPE_4BIT, 3, 1, {0x21, 0x03});
  putshape(s.data(), 3, 0);  // lands at 2; an odd width moves (3 - 1) / 2 bytes
  // One byte, 0x21, is moved: its low nibble 1 goes to column 2 and its high nibble 2 to column 3.
  // The third pixel of the shape sits in the second byte and is not written.
  EXPECT_EQ(pixelsof(w), (V{0, 0, 1, 2, 0, 0, 0, 0}));
  // The grab copy moves the same whole bytes.
  auto g = makeshape(SHAPE_4BIT, 3, 1, {0xFF, 0xFF});
  grabshape(g.data(), 2, 0);
  // Columns 2 and 3 share the second byte of the window row, which arrives whole; the second byte
  // of the shape's row is beyond the one byte moved and keeps 0xFF.
  EXPECT_EQ(g.bytes[16], 0x21);
  EXPECT_EQ(g.bytes[17], 0xFF);
}

TEST_F(DrawTest, FourBitShapesClippedOnTheLeftKeepEveryPixelInDeeperWindows) {
  // Pixels 1, 2, 3, 4 (red, green, blue, white); drawn one column left of
  // the window, so the first visible pixel is the high nibble of byte 0.
  const uint8_t rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  // Sets four entries starting at index 1, matching the pixel values 1 to 4 so that each pixel has
  // its own recognisable colour.
  setpalette(1, 4, rgb);
  auto s = makeshape(SHAPE_4BIT, 4, 1, {0x21, 0x43});
  // The 8-bit window receives the indexes themselves and the deeper ones the palette colours.
  // Column 3 stays 0 because the shape, starting at -1, ends at column 2.
  const struct {
    int bpp;
    V want;
  } cases[] = {{8, V{2, 3, 4, 0}}, {16, V{0x07E0, 0x001F, 0xFFFF, 0}}, {32, V{0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bpp);
    for (auto draw : {putshape, drawshape}) {
      Window* w = select(4, 1, c.bpp, 0);
      draw(s.data(), -1, 0);
      EXPECT_EQ(pixelsof(w), c.want);
      releasewindow();
    }
  }
}

TEST_F(DrawTest, ClippedOnAllFourSidesDrawsTheIntersection) {
  std::vector<uint8_t> rows(36);
  std::iota(rows.begin(), rows.end(), 1);
  auto s = makeshape(SHAPE_8BIT, 6, 6, rows);
  for (auto draw : {putshape, drawshape, putshapehalf}) {
    Window* w = select(6, 6, 8, 0);
    // The right and bottom edges are exclusive: columns 2 and 3 and rows 1 and 2 can be drawn.
    setclip(2, 1, 4, 3);
    draw(s.data(), -1, -2);
    // Window (x, y) shows shape (x + 1, y + 2) inside the clip only.
    V want(36, 0);
    // A shape pixel at (sx, sy) holds sy * 6 + sx + 1. Window (2, 1) shows shape (3, 3), so it
    // must be 22, or 11 after halving.
    for (int y = 1; y < 3; ++y)
      for (int x = 2; x < 4; ++x) want[y * 6 + x] = static_cast<uint32_t>((y + 2) * 6 + (x + 1) + 1);
    if (draw == putshapehalf)
      for (uint32_t& v : want) v /= 2;
    EXPECT_EQ(pixelsof(w), want);
    // Wholly outside: nothing.
    draw(s.data(), 10, 0);
    // At x = -6 the six columns end at -1, and at y = 3 the shape begins on the exclusive bottom
    // edge; both just miss the clip.
    draw(s.data(), -6, 0);
    draw(s.data(), 0, 3);
    EXPECT_EQ(pixelsof(w), want);
    releasewindow();
  }
}

TEST_F(DrawTest, PlacementByHotSpotAndStoredPosition) {
  auto s = makeshape(SHAPE_8BIT, 1, 1, {5}, /*cx*/ 10, /*cy*/ 10, /*px*/ 3, /*py*/ 2);
  Window* w = select(4, 4, 8, 0);
  // The centre is subtracted from the given point, so (10, 10) less (10, 10) lands on (0, 0). The
  // stored position used next is independent of the centre.
  drawshapehot(s.data(), 10, 10);
  EXPECT_EQ(pixelof(w, 0, 0), 5u);
  drawshapepos(s.data());
  EXPECT_EQ(pixelof(w, 3, 2), 5u);
  auto t = makeshape(SHAPE_8BIT, 1, 1, {6}, -1, 0, 1, 3);
  putshapepos(t.data());
  EXPECT_EQ(pixelof(w, 1, 3), 6u);
  drawshapehot(t.data(), 0, 1);  // a negative centre moves it right
  EXPECT_EQ(pixelof(w, 1, 1), 6u);
}

// In 16-bit windows 0 is the value transparent spans skip, so a visible black has to be nudged to
// 1 or it would vanish. The limit is tested from both sides: alpha 0x3F is 63 and skipped, 0x40 is
// 64 and drawn.
TEST_F(DrawTest, DeepShapesIntoSixteenBitsKeepTheKey) {
  // Alpha below 64 leaves the window alone; black of higher alpha is 1.
  auto s = makeshape(SHAPE_32BIT, 4, 1, px32({0x3FFFFFFF, 0x40000000, 0xFFFF0000, 0x00000000}));
  Window* w = select(4, 1, 16, 0x5555);
  drawshape(s.data(), 0, 0);
  EXPECT_EQ(pixelsof(w), (V{0x5555, 1, 0xF800, 0x5555}));
  // The opaque copy converts plainly: alpha is ignored and black stays 0.
  putshape(s.data(), 0, 0);
  EXPECT_EQ(pixelsof(w), (V{0xFFFF, 0, 0xF800, 0}));
}

TEST_F(DrawTest, EightBitShapesIntoSixteenBitsGoThroughTheirPalette) {
  auto s = makeshape(SHAPE_8BIT, 4, 1, {1, 2, 255, 3});
  std::vector<uint8_t> table(4 * 4, 0);
  // Table entries are four bytes each, so index 1 is at byte 4, index 2 at byte 8 and index 3 at
  // byte 12.
  gfxtest::putle(&table[4], 0xFFFF0000, 4);  // red
  gfxtest::putle(&table[8], 0x80000080, 4);  // blue 128 at alpha 128
  gfxtest::putle(&table[12], 0x0000FF00, 4);  // green, alpha 0
  attachclut(s, CLUT_32BIT, 4, table);
  Window* w = select(4, 1, 16, 0xFFFF);
  drawshape(s.data(), 0, 0);
  // Only index 255 is skipped; the alpha of the entries is not looked at.
  EXPECT_EQ(pixelsof(w), (V{0xF800, 0x0010, 0xFFFF, 0x07E0}));
  // Through the alpha drawer: under 16 skipped, from 240 stored, else blended
  // in R5G6B5 over white (248, 252, 248) with 255 - 128.
  fillrect(0, 0, 4, 1, 0xFFFF);
  drawshapealpha(s.data(), 0, 0);
  // The source colour is added unscaled and only the background is weighted: red is 248 * 127 /
  // 256 = 123, green 125, and blue 128 + 123 = 251. Packed, that gives 0x7BFF.
  const uint32_t r = 248 * 127 / 256, g = 252 * 127 / 256, b = 128 + 248 * 127 / 256;
  EXPECT_EQ(pixelsof(w), (V{0xF800, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3, 0xFFFF, 0xFFFF}));
}

TEST_F(DrawTest, TransparentDrawOfPaletteShapesThroughTheLibraryPalette) {
  // Without a table the library palette serves, its key entry cleared for
  // the call: index 255 of an 8-bit shape, index 0 of a 4-bit one.
  auto eight = makeshape(SHAPE_8BIT, 2, 1, {255, 200});
  Window* w = select(2, 1, 32, 0x11111111);
  drawshape(eight.data(), 0, 0);
  EXPECT_EQ(pixelsof(w), (V{0x11111111, 0xFFC8C8C8}));
  // libpalette is shared by later calls, so an entry left cleared would affect them too.
  EXPECT_EQ(libpalette[255], 0xFFFFFFFFu);  // restored
  auto four = makeshape(SHAPE_4BIT, 2, 1, {0x70});
  Window* v = select(2, 1, 16, 0x1234);
  drawshape(four.data(), 0, 0);
  // Red and blue lose the 7 when cut to five bits, but green keeps six: 7 >> 2 = 1, shifted left
  // by 5, is 0x0020.
  EXPECT_EQ(pixelsof(v), (V{0x1234, 0x0020}));  // grey 7 in R5G6B5
  EXPECT_EQ(libpalette[0], 0xFF000000u);
  // The same 4-bit shape into a 24-bit window runs a whole-shape chain.
  Window* u = select(2, 1, 24, 0x222222);
  drawshape(four.data(), 0, 0);
  EXPECT_EQ(pixelsof(u), (V{0x222222, 0x070707}));
}

TEST_F(DrawTest, AlphaBlendPerWindowDepth) {
  // Source: red at alpha 100 (premultiplied: 100), alpha 10, alpha 250, alpha 0.
  auto s = makeshape(SHAPE_32BIT, 4, 1, px32({0x64640000, 0x0A0A0A0A, 0xFA00FA00, 0x00FFFFFF}));
  // The background's weight under the first pixel, 255 less its alpha of 100.
  const uint32_t f = 155;
  {
    SCOPED_TRACE("16");
    Window* w = select(4, 1, 16, 0x0000);
    drawshapealpha(s.data(), 0, 0);
    // Over black the colour is stored as it is, packed.
    EXPECT_EQ(pixelsof(w), (V{(100u >> 3) << 11, 0, (250u >> 2) << 5, 0}));
    fillrect(0, 0, 4, 1, 0xFFFF);
    drawshapealpha(s.data(), 0, 0);
    // Over white, red becomes 100 + 150 = 250, green 152 and blue 150. Alpha 10 is below 16 and
    // leaves white alone; alpha 250 is at least 240, so its green replaces the white with nothing
    // mixed in.
    const uint32_t r = 100 + 248 * f / 256, g = 252 * f / 256, b = 248 * f / 256;
    EXPECT_EQ(pixelof(w, 0, 0), (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    EXPECT_EQ(pixelof(w, 1, 0), 0xFFFFu);
    EXPECT_EQ(pixelof(w, 2, 0), (250u >> 2) << 5);
    EXPECT_EQ(pixelof(w, 3, 0), 0xFFFFu);
    releasewindow();
  }
  {
    SCOPED_TRACE("15");
    Window* w = select(1, 1, 15, 0x7FFF);
    drawshapealpha(s.data(), 0, 0);
    // Green has only five bits here, so white unpacks to 248 in all three channels.
    const uint32_t r = 100 + 248 * f / 256, gb = 248 * f / 256;
    EXPECT_EQ(pixelof(w, 0, 0), (r >> 3) << 10 | (gb >> 3) << 5 | gb >> 3);
    releasewindow();
  }
  {
    SCOPED_TRACE("24");
    Window* w = select(4, 1, 24, 0x808080);
    drawshapealpha(s.data(), 0, 0);
    const uint32_t d = 128 * f / 256;
    // The 16 and 240 limits do not apply at this depth: alpha 10 gives 122 + 10 = 132, and alpha
    // 250 still lets 2 of the background through.
    const uint32_t d10 = 128 * 245 / 256 + 10, d250 = 128 * 5 / 256;
    EXPECT_EQ(pixelsof(w), (V{(100 + d) << 16 | d << 8 | d, d10 << 16 | d10 << 8 | d10,
                              d250 << 16 | (250 + d250) << 8 | d250, 0x808080}));
    releasewindow();
  }
  {
    SCOPED_TRACE("32");
    Window* w = select(4, 1, 32, 0x80808080);
    // This pixel has alpha 0 in both source and window. It must stay as written, which shows that
    // the test for an empty source wins over storing into an empty destination.
    writepixel(3, 0, 0x00123456);
    drawshapealpha(s.data(), 0, 0);
    // The alphas combine by multiplying what each lets through: 155 * 127 / 256 = 76, so the new
    // alpha is 255 - 76 = 179.
    const uint32_t d = 128 * f / 256, na = 255 - f * 127 / 256;
    EXPECT_EQ(pixelof(w, 0, 0), na << 24 | (100 + d) << 16 | d << 8 | d);
    EXPECT_EQ(pixelof(w, 3, 0), 0x00123456u);  // source alpha 0: left alone
    // Destination alpha 0: the source is stored.
    fillrect(0, 0, 4, 1, 0x00ABCDEF);
    drawshapealpha(s.data(), 0, 0);
    EXPECT_EQ(pixelof(w, 0, 0), 0x64640000u);
    releasewindow();
  }
  {
    SCOPED_TRACE("8");
    Window* w = select(2, 1, 8, 128);
    auto grey = makeshape(SHAPE_32BIT, 2, 1, px32({0x40404040, 0x00FFFFFF}));
    drawshapealpha(grey.data(), 0, 0);
    // The blend is made in colours and then turned back into an index: 64 + 95 = 159, which in the
    // grey palette is also the index.
    const uint32_t v = 64 + 128 * 191 / 256;
    EXPECT_EQ(pixelsof(w), (V{v, 128}));
    releasewindow();
  }
  {
    SCOPED_TRACE("4: nothing");
    Window* w = select(2, 1, 4, 3);
    drawshapealpha(s.data(), 0, 0);
    EXPECT_EQ(pixelsof(w), (V{3, 3}));
    releasewindow();
  }
}

TEST_F(DrawTest, AlphaChannelsNeverSpillIntoTheirNeighbours) {
  // A colour that is not premultiplied would carry green past 255.
  auto s = makeshape(SHAPE_32BIT, 1, 1, px32({0x80FFFFFF}));
  Window* w = select(1, 1, 16, 0xFFFF);
  drawshapealpha(s.data(), 0, 0);
  EXPECT_EQ(pixelof(w, 0, 0), 0xFFFFu);
}

TEST_F(DrawTest, AlphaHotSpotPlacement) {
  auto s = makeshape(SHAPE_32BIT, 1, 1, px32({0xFF0000FF}), 2, 1);
  Window* w = select(4, 4, 32, 0);
  // The centre is (2, 1), so the pixel lands at (3 - 2, 3 - 1) = (1, 2).
  drawshapealphahot(s.data(), 3, 3);
  EXPECT_EQ(pixelof(w, 1, 2), 0xFF0000FFu);
}

TEST_F(DrawTest, WiderRowsThanOneBufferOfTheOldSize) {
  // 2000 pixels of a 16-bit shape go through the conversion buffer into a
  // 32-bit window; the old buffer held 1280.
  std::vector<uint16_t> px(2000);
  // Only the red field is set, to 1 through 31, so no pixel is 0 and none is skipped as the key.
  for (int i = 0; i < 2000; ++i) px[i] = static_cast<uint16_t>(0x0800 * (i % 31 + 1));
  std::vector<uint8_t> rows;
  for (uint16_t p : px) {
    rows.push_back(static_cast<uint8_t>(p));
    rows.push_back(static_cast<uint8_t>(p >> 8));
  }
  auto s = makeshape(SHAPE_16BIT, 2000, 1, rows);
  Window* w = select(2000, 1, 32, 0);
  drawshape(s.data(), 0, 0);
  // Pixels 1279 and 1280 lie on either side of the former limit. Pixel 1280 has red 10 and must
  // give 80; a row that started again from its beginning would give 8.
  for (int i : {0, 1279, 1280, 1999}) EXPECT_EQ(pixelof(w, i, 0), 0xFF000000u | ((px[i] >> 11) * 8u) << 16) << i;
}

TEST_F(DrawTest, OneBitWindowsAreNotDrawnInto) {
  Window* w = select(16, 1, 1, 0);
  auto s = makeshape(SHAPE_8BIT, 2, 1, {1, 2});
  putshape(s.data(), 0, 0);
  drawshape(s.data(), 0, 0);
  fillrect(0, 0, 16, 1, 1);
  // Sixteen one-bit pixels fill two bytes, which follow the window's 16-byte header, so these two
  // checks cover the whole picture.
  EXPECT_EQ(w->base[16], 0);
  EXPECT_EQ(w->base[17], 0);
}

TEST_F(DrawDeath, InvalidShapeTypeIsFatal) {
  auto s = makeshape(0x11, 1, 1, {0});
  // EXPECT_EXIT runs its block in a child process, so the window is selected inside the block and
  // the exit does not end the test run.
  EXPECT_EXIT(
      {
        select(2, 2, 8);
        putshape(s.data(), 0, 0);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "movdfl - INVALID SHAPE TYPE \\(\\$11\\)");
  auto packed = makeshape(SHAPE_PACKED | SHAPE_8BIT, 1, 1, {0});
  EXPECT_EXIT(
      {
        select(2, 2, 8);
        putshape(packed.data(), 0, 0);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "shaperowbytes - PACKED SHAPES NOT SUPPORTED. PACKTYPE fb");
}

}  // namespace
