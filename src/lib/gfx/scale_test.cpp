#include "lib/gfx/scale.h"

#include <gtest/gtest.h>

#include "lib/gfx/colour.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/sys/cpu.h"
#include "lib/sys/fatal.h"
#include "lib/sys/shape_types.h"

using namespace gfxtest;

namespace {

// 10 x 10 8-bit shape whose pixel (x, y) is y * 10 + x + 1 (never 255).
TestShape numbered(int cx = 0, int cy = 0) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) rows.push_back(static_cast<uint8_t>(y * 10 + x + 1));
  return makeshape(SHAPE_8BIT, 10, 10, rows, cx, cy);
}
uint32_t src(int x, int y) { return static_cast<uint32_t>(y * 10 + x + 1); }

class ScaleTest : public GfxTest {};

TEST_F(ScaleTest, DoubleSizeRepeatsEveryPixelTwiceEachWay) {
  TestShape s = numbered();
  Window* w = select(24, 24, 8, 0);
  scaleshape(20, 20, s.data(), 2, 3);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool in = x >= 2 && x < 22 && y >= 3 && y < 23;
      EXPECT_EQ(pixelof(w, x, y), in ? src((x - 2) / 2, (y - 3) / 2) : 0u) << x << "," << y;
    }
}

TEST_F(ScaleTest, EveryProcessorRowLoopGivesTheSamePixels) {
  TestShape s = numbered();
  const int savedpro = cpupentiumpro.load(), savedmmx = cpummx.load();
  std::vector<std::vector<uint32_t>> results;
  for (int flags : {0, 1, 3}) {
    cpupentiumpro = flags & 1;
    cpummx = flags >> 1 & 1;
    // Odd widths and starting columns take each loop through its
    // alignment, its wide stores and its tail.
    Window* w = select(64, 8, 8, 0);
    scaleshape(37, 3, s.data(), 1, 0);
    scaleshape(-29, 2, s.data(), 3, 4);
    scaleshape(7, 2, s.data(), 50, 6);
    results.push_back(pixelsof(w));
  }
  cpupentiumpro = savedpro;
  cpummx = savedmmx;
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0], results[2]);
  // 37 columns from 10: du = 10 / 37 in 16.16, truncated, and column i
  // takes source (du / 2 + i du) >> 16; row 0 of three samples row 1.
  const int du = (10 << 16) / 37;
  for (int i = 0; i < 37; ++i) EXPECT_EQ(results[0][1 + i], src((du / 2 + i * du) >> 16, 1)) << i;
}

TEST_F(ScaleTest, NegativeSizesMirrorInTheSamePlace) {
  TestShape s = numbered();
  struct Case {
    int w, h;
  } cases[] = {{-10, 10}, {10, -10}, {-10, -10}};
  for (const Case& c : cases) {
    Window* w = select(12, 12, 8, 0);
    scaleshapeat(s.data(), 1, 1, c.w, c.h);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const int sx = c.w < 0 ? 9 - x : x, sy = c.h < 0 ? 9 - y : y;
        ASSERT_EQ(pixelof(w, x + 1, y + 1), src(sx, sy)) << c.w << " " << c.h << " at " << x << "," << y;
      }
    EXPECT_EQ(pixelof(w, 0, 0), 0u);
    EXPECT_EQ(pixelof(w, 11, 11), 0u);
  }
}

TEST_F(ScaleTest, ClippedDrawKeepsThePixelsOfTheWholeOne) {
  TestShape s = numbered();
  Window* whole = select(30, 30, 8, 0);
  scaleshape(-27, 23, s.data(), -3, 2);
  Window* clipped = select(30, 30, 8, 0);
  setclip(4, 5, 17, 19);
  scaleshape(-27, 23, s.data(), -3, 2);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool in = x >= 4 && x < 17 && y >= 5 && y < 19;
      ASSERT_EQ(pixelof(clipped, x, y), in ? pixelof(whole, x, y) : 0u) << x << "," << y;
    }
}

TEST_F(ScaleTest, TransparentFormSkipsTheKeyAndHotSpotPlacesTheCentre) {
  TestShape s = numbered(5, 5);
  s.bytes[16 + 0] = 255;        // (0, 0) transparent
  s.bytes[16 + 5 * 10 + 5] = 200;  // the centre pixel
  Window* w = select(100, 100, 8, 7);
  scaleshapetranshot(20, 20, s.data(), 50, 50);
  // The centre pixel (5, 5) covers destination 10..11 of the 20 x 20 copy.
  EXPECT_EQ(pixelof(w, 50, 50), 200u);
  EXPECT_EQ(pixelof(w, 51, 51), 200u);
  EXPECT_EQ(pixelof(w, 49, 49), src(4, 4));
  EXPECT_EQ(pixelof(w, 40, 40), 7u);  // under the key
  EXPECT_EQ(pixelof(w, 42, 40), src(1, 0));
  EXPECT_EQ(pixelof(w, 39, 45), 7u);
  EXPECT_EQ(pixelof(w, 60, 45), 7u);
  EXPECT_EQ(pixelof(w, 59, 45), src(9, 2));
  // Mirrored, the centre point still lands on (x, y): the centre pixel
  // now lies just left of it.
  Window* m = select(100, 100, 8, 7);
  scaleshapetranshot(-20, 20, s.data(), 50, 50);
  EXPECT_EQ(pixelof(m, 49, 50), 200u);
  EXPECT_EQ(pixelof(m, 48, 51), 200u);
  EXPECT_EQ(pixelof(m, 50, 50), src(4, 5));
  EXPECT_EQ(pixelof(m, 59, 40), 7u);  // the key, mirrored to the right end
  EXPECT_EQ(pixelof(m, 59, 42), src(0, 1));
}

TEST_F(ScaleTest, PaletteShapeIntoSixteenBitWindowGoesThroughItsPalette) {
  TestShape s = makeshape(SHAPE_8BIT, 2, 1, {10, 255});
  Window* w = select(4, 2, 16, 0x1234);
  scaleshapetransat(s.data(), 0, 0, 4, 2);
  const uint32_t grey10 = argb32to16(0xFF0A0A0A, 1);
  EXPECT_EQ(pixelof(w, 0, 0), grey10);
  EXPECT_EQ(pixelof(w, 1, 1), grey10);
  EXPECT_EQ(pixelof(w, 2, 0), 0x1234u);  // the key stays out
  Window* o = select(4, 2, 16, 0x1234);
  scaleshapeat(s.data(), 0, 0, 4, 2);
  EXPECT_EQ(pixelof(o, 3, 1), 0u);  // opaque: entry 255 is 0
}

TEST_F(ScaleTest, PaletteShapeIntoSixteenBitWindowReadsEveryKindOfColourTable) {
  // One pixel of index 0 whose colour comes from a one-entry table.
  struct Case {
    uint8_t clut;
    std::vector<uint8_t> entry;
    uint32_t want;
  } cases[] = {
      {CLUT_16BIT, px16({0xF800}), 0xF800},          // taken unchanged
      {CLUT_16BIT, px16({0x0000}), 0x0000},
      {CLUT_16BIT_ALPHA, px32({0x0000F81F}), 0xF81F},  // its low 16 bits, whatever the alpha
      {CLUT_16BIT_ALPHA, px32({0xFF0007E0}), 0x07E0},
      {CLUT_RGB888, {255, 0, 0}, 0xF800},             // packed with the key kept
      {CLUT_32BIT, px32({0x00FF0000}), 0x0000},
      {CLUT_32BIT, px32({0xFF000000}), 0x0001},
  };
  for (const Case& c : cases) {
    TestShape s = makeshape(SHAPE_8BIT, 1, 1, {0});
    attachclut(s, c.clut, 1, c.entry);
    Window* w = select(2, 1, 16, 0x1234);
    scaleshapeat(s.data(), 0, 0, 1, 1);
    EXPECT_EQ(pixelof(w, 0, 0), c.want) << std::hex << int(c.clut) << " " << c.want;
    EXPECT_EQ(pixelof(w, 1, 0), 0x1234u);
  }
}

TEST_F(ScaleTest, OpaqueFormConvertsPlainlyAndTheTransparentFormKeepsTheKey) {
  // Transparent red, opaque black, nearly transparent white.
  TestShape s = makeshape(SHAPE_32BIT, 3, 1, px32({0x00FF0000, 0xFF000000, 0x20FFFFFF}));
  struct Case {
    bool trans;
    uint32_t want[3];
  } cases[] = {
      {false, {0xF800, 0x0000, 0xFFFF}},  // alpha ignored, no value changed
      {true, {0x1234, 0x0001, 0x1234}},   // alpha below 64 is the key; black is 1
  };
  for (const Case& c : cases) {
    Window* w = select(3, 1, 16, 0x1234);
    if (c.trans)
      scaleshapetransat(s.data(), 0, 0, 3, 1);
    else
      scaleshapeat(s.data(), 0, 0, 3, 1);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(pixelof(w, x, 0), c.want[x]) << (c.trans ? "trans " : "opaque ") << x;
  }
}

TEST_F(ScaleTest, ZeroSizeAndSizesOutsideTheClipDrawNothing) {
  TestShape s = numbered();
  Window* w = select(8, 8, 8, 3);
  scaleshape(0, 8, s.data(), 0, 0);
  scaleshape(8, 0, s.data(), 0, 0);
  scaleshape(8, 8, s.data(), 8, 0);
  scaleshape(8, 8, s.data(), -8, 0);
  for (uint32_t p : pixelsof(w)) EXPECT_EQ(p, 3u);
}

TEST_F(ScaleTest, FilterWeighsTheFourNeighboursInQuarters) {
  const uint32_t p00 = 0xFF806040, p01 = 0x80204080, p10 = 0x40102030, p11 = 0xFFFFFFFF;
  TestShape s = makeshape(SHAPE_32BIT, 2, 2, px32({p00, p01, p10, p11}));
  initshaperowtbl(s.data());
  const auto half = [](uint32_t p) { return (p >> 1) & 0x7F7F7F7Fu; };
  const auto quarter = [](uint32_t p) { return (p >> 2) & 0x3F3F3F3Fu; };
  EXPECT_EQ(filtersample(s.data(), 0, 0), p00);
  EXPECT_EQ(filtersample(s.data(), 0x8000, 0), half(p00) + half(p01));
  EXPECT_EQ(filtersample(s.data(), 0, 0x8000), half(p00) + half(p10));
  EXPECT_EQ(filtersample(s.data(), 0x8000, 0x8000), quarter(p00) + quarter(p01) + quarter(p10) + quarter(p11));
  // The last column takes itself as its neighbour.
  EXPECT_EQ(filtersample(s.data(), 0x18000, 0), half(p01) + half(p01));
}

TEST_F(ScaleTest, SmoothAtTheSameSizeGivesTheShapeBack) {
  const uint32_t c[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  TestShape s = makeshape(SHAPE_32BIT, 2, 2, px32({c[0], c[1], c[2], c[3]}));
  Window* w = select(4, 4, 16, 0);
  scaleshapesmooth(s.data(), 1, 1, 2, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pixelof(w, 1 + i % 2, 1 + i / 2), argb32to16(c[i], 0)) << i;
  EXPECT_EQ(pixelof(w, 0, 0), 0u);
  EXPECT_EQ(pixelof(w, 3, 3), 0u);
  // A mirrored smooth draw reverses the row.
  Window* m = select(4, 4, 16, 0);
  scaleshapesmooth(s.data(), 1, 1, -2, 2);
  EXPECT_EQ(pixelof(m, 1, 1), argb32to16(c[1], 0));
  EXPECT_EQ(pixelof(m, 2, 1), argb32to16(c[0], 0));
}

TEST_F(ScaleTest, SmoothDrawOfTooSmallASizeDrawsNothing) {
  // The horizontal scale is taken from the width asked for, before a width
  // below 2 counts as 2: a scale of 655 / 65536 or less draws nothing.
  struct Case {
    int shapewidth, w, h;
    bool drawn;
  } cases[] = {
      {10, 0, 4, false},   // no width at all
      {100, 1, 4, false},  // 65536 / 100 = 655
      {100, -1, 4, false},
      {99, 1, 4, true},    // 662: drawn two columns wide
      {10, 4, 0, false},   // no height at all
      {10, 4, 1, true},    // one row counts as two
  };
  for (const Case& c : cases) {
    TestShape s = makeshape(SHAPE_32BIT, c.shapewidth, 2, std::vector<uint8_t>(4 * 2 * c.shapewidth, 0xFF));
    Window* w = select(8, 8, 16, 0);
    scaleshapesmooth(s.data(), 2, 2, c.w, c.h);
    int changed = 0;
    for (uint32_t p : pixelsof(w)) changed += p != 0;
    EXPECT_EQ(changed > 0, c.drawn) << c.shapewidth << " " << c.w << "x" << c.h;
    // A drawn one covers at least the two columns and rows from (2, 2).
    if (c.drawn) EXPECT_NE(pixelof(w, 3, 3), 0u) << c.shapewidth << " " << c.w << "x" << c.h;
  }
}

TEST_F(ScaleTest, AlphaPixelsBlendByTheirAlpha) {
  Window* w16 = select(2, 1, 16, 0xFFFF);
  writepixelalpha(0, 0, 0x80000000);  // half-covered black
  writepixelalpha(1, 0, 0x08FF0000);  // below 16: nothing
  writepixelalpha(5, 0, 0xFF000000);  // outside: nothing
  // 248 * 127 / 256 = 123 -> 15 in five bits; 252 * 127 / 256 = 125 -> 31 in six.
  EXPECT_EQ(pixelof(w16, 0, 0), (15u << 11) | (31u << 5) | 15u);
  EXPECT_EQ(pixelof(w16, 1, 0), 0xFFFFu);

  Window* w32 = select(1, 1, 32, 0xFF000000);
  writepixelalpha(0, 0, 0x80402010);
  const uint32_t p = getargb(pixelof(w32, 0, 0));
  EXPECT_EQ(p & 0xFFFFFF, 0x402010u);  // black underneath adds nothing
  EXPECT_EQ(p >> 24, 255u);            // over opaque stays opaque
}

using ScaleDeath = ScaleTest;

TEST_F(ScaleDeath, ShapeTallerThanTheRowTableIsRefused) {
  TestShape s = makeshape(SHAPE_32BIT, 1, 757, std::vector<uint8_t>(4 * 757, 0xFF));
  EXPECT_EXIT(initshaperowtbl(s.data()), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "initshaperowtbl - SHAPE TOO TALL 757");
}

}  // namespace
