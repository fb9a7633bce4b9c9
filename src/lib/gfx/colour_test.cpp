/*
 * Draws into small windows at several pixel depths and compares the pixels read back with tables
 * worked out by hand or with pixels set singly by writepixel. The drawing calls have no window
 * argument: they act on the current window and its clip, so each test first selects a window and,
 * when it loops over depths, releases it before the next one. The palette tables are shared state
 * too, so tests that need particular entries load them before asking for a colour.
 */
#include "lib/gfx/colour.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/sys/fatal.h"

namespace {

using gfxtest::GfxTest;
using gfxtest::pixelof;
using gfxtest::pixelsof;

using ColourTest = GfxTest;
using ColourDeath = GfxTest;

// At 16 bits 0x123456 keeps 5, 6 and 5 bits: 0x12 >> 3 = 2, 0x34 >> 2 = 13 and 0x56 >> 3 = 10 give
// 0x11AA, and going back yields 0x103450 because the dropped low bits return as 0. At 15 bits
// green also loses its third bit, so 0x34 comes back as 0x30. The 8 and 4-bit rows need a palette
// whose entry n is grey n.
TEST_F(ColourTest, ArgbToPixelAndBackPerDepth) {
  struct Case {
    int bpp;
    uint32_t colour, pixel, back;
  } cases[] = {
      {16, 0x00FFFFFF, 0xFFFF, 0x00F8FCF8}, {15, 0x00FFFFFF, 0x7FFF, 0x00F8F8F8},
      {16, 0x00123456, 0x11AA, 0x00103450}, {15, 0x00123456, 0x08CA, 0x00103050},
      {24, 0x00123456, 0x123456, 0x123456}, {32, 0x80123456, 0x80123456, 0x80123456},
      {8, 0x00070707, 7, 0xFF070707},       {4, 0x00030303, 3, 0xFF030303},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    select(4, 4, c.bpp);
    EXPECT_EQ(argbtopixel(c.colour), c.pixel);
    EXPECT_EQ(getargb(c.pixel), c.back);
    releasewindow();
  }
}

// Entries 40 and 90 are equally far from the colour asked for, so the answer 40 shows that a later
// equal match does not replace an earlier one.
TEST_F(ColourTest, NearestColourSkipsReservedEntriesAndPrefersTheLowestIndex) {
  std::vector<uint8_t> rgb(768, 200);
  rgb[3 * 254] = 10;  // exactly the colour asked for, but reserved
  rgb[3 * 254 + 1] = rgb[3 * 254 + 2] = 0;
  rgb[3 * 255] = 10;
  rgb[3 * 255 + 1] = rgb[3 * 255 + 2] = 0;
  rgb[3 * 40] = rgb[3 * 90] = 100;  // two equal best candidates
  rgb[3 * 40 + 1] = rgb[3 * 40 + 2] = rgb[3 * 90 + 1] = rgb[3 * 90 + 2] = 0;
  setpalette(0, 256, rgb.data());
  EXPECT_EQ(nearestcolour(0x000A0000), 40);
  // Nothing comes under 99999: 0.
  std::vector<uint8_t> white(768, 255);
  setpalette(0, 256, white.data());
  EXPECT_EQ(nearestcolour(0), 0);
  // Every colour of a grey ramp lands below 254.
  gfxtest::greypalette();
  // Greys 254 and 255 have exact matches only in the two reserved entries, so the nearest one
  // allowed is 253.
  for (uint32_t c : {0x00FEFEFEu, 0x00FFFFFFu})
    EXPECT_EQ(nearestcolour(c), 253) << std::hex << c;
}

// setpalette stores alpha 0xFF with each colour. The remap table holds indices found in the
// palette current at the time, so the grey ramp must be loaded before setremaptable; white then
// becomes 253, not 255.
TEST_F(ColourTest, PaletteAndRemapTable) {
  const uint8_t rgb[6] = {1, 2, 3, 250, 251, 252};
  setpalette(10, 2, rgb);
  EXPECT_EQ(libpalette[10], 0xFF010203u);
  EXPECT_EQ(libpalette[11], 0xFFFAFBFCu);
  uint8_t back[6];
  getpalette(10, 2, back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 6), std::vector<uint8_t>(rgb, rgb + 6));
  gfxtest::greypalette();
  const uint8_t want[6] = {30, 30, 30, 255, 255, 255};
  setremaptable(5, 2, want);
  EXPECT_EQ(colourremap[5], 30);
  EXPECT_EQ(colourremap[6], 253);
}

TEST_F(ColourTest, PixelsRespectTheClipAndNeighbouringNibbles) {
  for (int bpp : {4, 8, 15, 16, 24, 32}) {
    SCOPED_TRACE(bpp);
    // Each value fits its depth; 0x7ABC leaves the top bit clear, so one value serves both 15 and
    // 16 bits.
    const uint32_t v = bpp == 4 ? 0xA : bpp == 8 ? 0xAB : bpp <= 16 ? 0x7ABC : bpp == 24 ? 0xABCDEF : 0x89ABCDEF;
    Window* w = select(4, 3, bpp);
    // The right and bottom edges are exclusive: columns 1 and 2 and rows 0 and 1 can be drawn, so
    // the writes at x = 0 and y = 2 must be dropped.
    setclip(1, 0, 3, 2);
    writepixel(1, 1, v);
    writepixel(2, 1, v);
    writepixel(0, 1, v);  // outside the clip
    writepixel(1, 2, v);
    EXPECT_EQ(readpixel(1, 1), v);
    EXPECT_EQ(readpixel(0, 1), 0u);
    EXPECT_EQ(pixelof(w, 0, 1), 0u);
    EXPECT_EQ(pixelof(w, 1, 2), 0u);
    // The pixel holds v, so the first xor gives 0; the pair that follows goes from 0 to v and back
    // to 0.
    xorpixel(2, 1, v);
    EXPECT_EQ(pixelof(w, 2, 1), 0u);
    EXPECT_EQ(pixelof(w, 1, 1), v);  // the nibble beside it is untouched
    xorpixel(2, 1, v);
    xorpixel(2, 1, v);
    EXPECT_EQ(pixelof(w, 2, 1), 0u);
    releasewindow();
  }
}

// Each statement runs in a child process, so the window it selects does not become current in the
// test itself. The expected texts are regular expressions, which is why the brackets and dollar
// signs are escaped. 0x10000 and 256 are the first values too large for 16 and 8 bits.
TEST_F(ColourDeath, BadDepthsAndColoursAreFatal) {
  Window* w = make(16, 2, 1);
  EXPECT_EXIT(
      {
        setwindow(w);
        writepixel(0, 0, 1);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "writepixel - INVALID CURRENTWINDOW. BPP 1");
  EXPECT_EXIT(
      {
        setwindow(w);
        readpixel(0, 0);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "readpixel - INVALID CURRENTWINDOW. BPP 1");
  EXPECT_EXIT(
      {
        select(2, 2, 16);
        getargb(0x10000);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "getargb - INVALID 16 BIT COLOUR.\nCURRENT WINDOW BPP 16. "
                                                    "REQUESTED ARGB FOR COLOUR 65536 \\(\\$10000\\)");
  EXPECT_EXIT(
      {
        select(2, 2, 8);
        getargb(256);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "getargb - INVALID COLOUR INDEX.");
}

TEST_F(ColourTest, FillrectPerDepthAndClipped) {
  struct Case {
    int bpp;
    uint32_t pixel;
  } cases[] = {{8, 0x5A}, {15, 0x1234}, {16, 0xBEEF}, {24, 0x123456}, {32, 0xDEADBEEF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    Window* w = select(5, 4, c.bpp);
    setclip(1, 1, 4, 4);
    fillrect(-3, 2, 6, 10, c.pixel);  // covers columns 1..2, rows 2..3
    // An empty width or a negative height must draw nothing; otherwise pixels outside the expected
    // block would change.
    fillrect(0, 0, 0, 5, c.pixel);
    fillrect(0, 0, 5, -1, c.pixel);
    std::vector<uint32_t> want(20, 0);
    for (int y = 2; y < 4; ++y)
      for (int x = 1; x < 3; ++x) want[y * 5 + x] = c.pixel;
    EXPECT_EQ(pixelsof(w), want);
    releasewindow();
  }
}

// Every span length from 1 to 80 pixels at every start within a word, on
// each depth whose fill stores whole words: exactly the pixels that
// writepixel would set change, and nothing either side of them.
TEST_F(ColourTest, WordFillsSetExactlyTheirPixels) {
  for (int bpp : {8, 15, 16, 24, 32}) {
    SCOPED_TRACE(bpp);
    Window* got = make(100, 3, bpp);
    Window* want = make(100, 3, bpp);
    const uint32_t pixel = bpp == 8 ? 0xA5 : bpp <= 16 ? 0x7E3C : bpp == 24 ? 0xC0FFEE : 0x8BADF00D;
    // The longest span ends at column 8 + 80 - 1 = 87 of 100, so an overrun to the right would
    // still land in the window and be seen. Rows 0 and 2 do the same for writes that stray off row
    // 1.
    for (int x = 0; x < 9; ++x)
      for (int w = 1; w <= 80; ++w) {
        for (Window* win : {got, want}) {
          setwindow(win);
          // The background is redrawn for each span, since the one before it has changed row 1,
          // and it varies from pixel to pixel so that a stray write shows.
          for (int y = 0; y < 3; ++y)
            for (int i = 0; i < 100; ++i) writepixel(i, y, static_cast<uint32_t>(i * 77 + y) & 0xFF);
        }
        setwindow(got);
        fillrect(x, 1, w, 1, pixel);
        setwindow(want);
        for (int i = x; i < x + w; ++i) writepixel(i, 1, pixel);
        ASSERT_EQ(pixelsof(got), pixelsof(want)) << "at " << x << ", " << w << " wide";
      }
    releasewindow();
  }
}

// Unlike writepixel, a fill at this depth cannot set a single nibble, which is why the span test
// above leaves out 4 bits.
TEST_F(ColourTest, FourBitFillIsPlacedByWholeBytes) {
  Window* w = select(8, 1, 4);
  // Odd x lands as if at x - 1; 3 columns fill 3 / 2 = 1 byte.
  fillrect(3, 0, 3, 1, 0x7);
  EXPECT_EQ(pixelsof(w), (std::vector<uint32_t>{0, 0, 7, 7, 0, 0, 0, 0}));
}

TEST_F(ColourTest, DrawrectOutlinesAndSinglePixel) {
  Window* w = select(6, 5, 8);
  drawrect(4, 3, 1, 1, 9);
  // clang-format off
  const std::vector<uint32_t> want = {
      0, 0, 0, 0, 0, 0,
      0, 9, 9, 9, 9, 0,
      0, 9, 0, 0, 9, 0,
      0, 9, 9, 9, 9, 0,
      0, 0, 0, 0, 0, 0};
  // clang-format on
  EXPECT_EQ(pixelsof(w), want);
  // With both corners equal the four sides fall on one pixel, which must still be drawn.
  Window* one = select(3, 3, 8);
  drawrect(1, 1, 1, 1, 4);
  EXPECT_EQ(pixelsof(one), (std::vector<uint32_t>{0, 0, 0, 0, 4, 0, 0, 0, 0}));
}

// The last case has ends beyond different sides, left and above, so neither side alone rejects it.
// Its y falls by 6.2 for each x: at x = 0 it is 240 - 620 = -380, already above the window, so
// nothing is left to draw.
TEST_F(ColourTest, CliplineCutsToTheClipRectangle) {
  select(640, 480, 8);
  struct Case {
    int x0, y0, x1, y1;
    int ok;
    int cx0, cy0, cx1, cy1;
  } cases[] = {
      {-10, 5, 10, 5, 1, 0, 5, 10, 5},           // starts at the left edge
      {10, 5, -10, 5, 1, 0, 5, 10, 5},           // ends exchanged
      {100, 100, 200, 300, 1, 100, 100, 200, 300},  // inside: unchanged
      {-5, -5, -1, 100, 0, 0, 0, 0, 0},          // both left
      {700, 0, 650, 10, 0, 0, 0, 0, 0},          // both right
      {0, 500, 10, 480, 0, 0, 0, 0, 0},          // both below
      {-20, -20, 20, 20, 1, 0, 0, 20, 20},       // diagonal through the corner
      {630, 0, 650, 20, 1, 630, 0, 639, 10},     // leaves at the right edge
      {5, -10, 5, 10, 1, 5, 0, 5, 10},           // vertical from above
      {-100, 240, 100, -1000, 0, 0, 0, 0, 0},    // misses the corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
    int32_t x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
    ASSERT_EQ(clipline(&x0, &y0, &x1, &y1), c.ok);
    // After a rejection the coordinates are not compared; only the return value counts.
    if (!c.ok) continue;
    EXPECT_EQ(x0, c.cx0);
    EXPECT_EQ(y0, c.cy0);
    EXPECT_EQ(x1, c.cx1);
    EXPECT_EQ(y1, c.cy1);
  }
}

// Both lines pass through (5, 2). The second is drawn later, so that pixel holds 2.
TEST_F(ColourTest, LinesWalkBothEndsIncluded) {
  Window* w = select(7, 4, 16);
  drawline(0, 0, 6, 3, 1);  // x-major
  drawline(6, 0, 5, 3, 2);  // y-major, steps left
  // clang-format off
  const std::vector<uint32_t> want = {
      1, 1, 0, 0, 0, 0, 2,
      0, 0, 1, 1, 0, 0, 2,
      0, 0, 0, 0, 1, 2, 0,
      0, 0, 0, 0, 0, 2, 1};
  // clang-format on
  EXPECT_EQ(pixelsof(w), want);
  Window* clipped = select(5, 3, 8);
  setclip(1, 0, 4, 3);
  drawline(-10, 1, 10, 1, 7);
  EXPECT_EQ(pixelsof(clipped), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 7, 7, 7, 0, 0, 0, 0, 0, 0}));
}

// Row 1 starts at 0, so xor leaves the value itself. The xor line covers x = 0 to 1998, which is
// 1999 pixels, while drawline reaches x = 2999.
TEST_F(ColourTest, LongLinesAreDrawnWholeOnEveryDepthAndXorLinesStopAfter1999Pixels) {
  for (int bpp : {32, 16, 24, 8}) {
    SCOPED_TRACE(bpp);
    Window* w = select(3000, 2, bpp);
    drawline(0, 0, 2999, 0, 5);
    for (int x : {0, 1998, 1999, 2999}) EXPECT_EQ(pixelof(w, x, 0), 5u) << x;
    drawlinepixel(0, 1, 2999, 1, 5);
    EXPECT_EQ(pixelof(w, 1998, 1), 5u);
    EXPECT_EQ(pixelof(w, 1999, 1), 0u);
    // The window is released before it is disposed of, so that the current window is never one
    // that is gone, and it then leaves the fixture's list for the same reason.
    releasewindow();
    disposewindow(w);
    windows_.pop_back();
  }
}

// Both ends lie outside the 9 by 7 window, so the line is clipped first. Restoring the pixels
// works only if both calls clip and step alike and touch each pixel the same number of times.
TEST_F(ColourTest, XorLineTwiceRestoresTheWindow) {
  for (int bpp : {4, 8, 16, 32}) {
    SCOPED_TRACE(bpp);
    Window* w = select(9, 7, bpp);
    for (int i = 0; i < 9 * 7; ++i) writepixel(i % 9, i / 9, static_cast<uint32_t>(i * 37) & (bpp == 4 ? 0xF : 0xFF));
    const auto before = pixelsof(w);
    drawlinepixel(-3, 8, 10, -2, 0x5);
    EXPECT_NE(pixelsof(w), before);
    drawlinepixel(-3, 8, 10, -2, 0x5);
    EXPECT_EQ(pixelsof(w), before);
    releasewindow();
  }
}

}  // namespace
