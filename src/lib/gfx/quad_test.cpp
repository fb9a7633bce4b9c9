/*
 * Draws small shapes through the quadrilateral drawers and compares the window's pixels with
 * expected ones. Each test fills a source and a destination corner array, draws into a fresh
 * window, and reads it back. The areas are upright rectangles, so the results can be counted by
 * hand or taken from scaleshape. The last two tests cover the 768-row limit: rows past it stay
 * undrawn, while a single edge spanning more rows ends the program.
 */
#include "lib/gfx/quad.h"

#include <gtest/gtest.h>

#include "lib/gfx/colour.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/sys/fatal.h"
#include "lib/sys/shape_types.h"

using namespace gfxtest;

namespace {

// Values run from 1 to 250 and then repeat, so no pixel equals the key 255 or the background 0,
// and a 10 x 10 shape holds 100 different values.
TestShape numbered(int w, int h) {
  std::vector<uint8_t> rows;
  for (int i = 0; i < w * h; ++i) rows.push_back(static_cast<uint8_t>(i % 250 + 1));
  return makeshape(SHAPE_8BIT, w, h, rows);
}

void rect(QuadPoint d[4], int x0, int y0, int x1, int y1) {
  d[0] = {x0, y0};
  d[1] = {x1, y0};
  d[2] = {x1, y1};
  d[3] = {x0, y1};
}

class QuadTest : public GfxTest {};

TEST_F(QuadTest, RectangleGivesTheScaledShape) {
  TestShape s = numbered(10, 10);
  for (int bpp : {8, 16}) {
    Window* scaled = select(24, 24, bpp, 0);
    scaleshape(20, 20, s.data(), 2, 1);
    Window* quad = select(24, 24, bpp, 0);
    QuadPoint src[4], dst[4];
    rect(src, 0, 0, 10 << 16, 10 << 16);
    // Destination corners are inclusive: columns 2 to 21 and rows 1 to 20 are the 20 x 20 pixels
    // that scaleshape fills from (2, 1).
    rect(dst, 2, 1, 21, 20);
    quadshape(s.data(), src, dst);
    EXPECT_EQ(pixelsof(quad), pixelsof(scaled)) << bpp;
  }
}

TEST_F(QuadTest, CornersInAnyOrderFillTheSameArea) {
  TestShape s = makeshape(SHAPE_8BIT, 1, 1, {9});
  QuadPoint src[4];
  // With all four source corners on one point, the whole area samples the single pixel 9.
  rect(src, 0, 0, 0, 0);
  QuadPoint a[4], b[4];
  rect(a, 3, 2, 12, 9);
  for (int i = 0; i < 4; ++i) b[i] = a[3 - i];  // the other way round
  Window* wa = select(16, 12, 8, 0);
  quadshape(s.data(), src, a);
  Window* wb = select(16, 12, 8, 0);
  quadshape(s.data(), src, b);
  EXPECT_EQ(pixelsof(wa), pixelsof(wb));
  int filled = 0;
  for (uint32_t p : pixelsof(wa)) filled += p == 9;
  EXPECT_EQ(filled, 10 * 8);
}

TEST_F(QuadTest, KeySkippingAndRemapping) {
  TestShape s8 = makeshape(SHAPE_8BIT, 2, 1, {255, 5});
  QuadPoint src[4], dst[4];
  rect(src, 0, 0, 2 << 16, 1 << 16);
  rect(dst, 0, 0, 3, 0);
  Window* w = select(4, 1, 8, 1);
  quadshapetrans(s8.data(), src, dst);
  EXPECT_EQ(pixelsof(w), (std::vector<uint32_t>{1, 1, 5, 5}));
  for (int i = 0; i < 256; ++i) colourremap[i] = static_cast<uint8_t>(i);
  // The skip test follows the remap: source 255 becomes 40 and is drawn, while 5 becomes 255 and
  // leaves the background 1.
  colourremap[5] = 255;
  colourremap[255] = 40;
  Window* r = select(4, 1, 8, 1);
  quadshaperemap(s8.data(), src, dst);
  EXPECT_EQ(pixelsof(r), (std::vector<uint32_t>{40, 40, 1, 1}));

  TestShape s16 = makeshape(SHAPE_16BIT, 2, 1, px16({0, 0x1234}));
  Window* w16 = select(4, 1, 16, 7);
  quadshapetrans(s16.data(), src, dst);
  EXPECT_EQ(pixelsof(w16), (std::vector<uint32_t>{7, 7, 0x1234, 0x1234}));
}

TEST_F(QuadTest, SmoothFormBlendsIntoTheWindow) {
  TestShape s = makeshape(SHAPE_32BIT, 1, 1, px32({0xFFFF0000}));
  QuadPoint src[4], dst[4];
  rect(src, 0, 0, 0, 0);
  rect(dst, 1, 1, 2, 2);
  Window* w = select(4, 4, 16, 0);
  quadshapesmooth(s.data(), src, dst);
  EXPECT_EQ(pixelof(w, 1, 1), 0xF800u);
  EXPECT_EQ(pixelof(w, 2, 2), 0xF800u);
  EXPECT_EQ(pixelof(w, 3, 3), 0u);
}

TEST_F(QuadTest, RowsBeyondTheTableAreNotDrawn) {
  // A tall window: rows 800.. lie past the edge tables and are left alone.
  TestShape s = makeshape(SHAPE_8BIT, 1, 1, {9});
  QuadPoint src[4], dst[4];
  rect(src, 0, 0, 0, 0);
  rect(dst, 0, 760, 3, 900);
  Window* w = select(4, 1000, 8, 0);
  quadshape(s.data(), src, dst);
  EXPECT_EQ(pixelof(w, 0, 767), 9u);
  EXPECT_EQ(pixelof(w, 0, 768), 0u);
  EXPECT_EQ(pixelof(w, 3, 900), 0u);
  EXPECT_EQ(pixelof(w, 0, 759), 0u);
}

using QuadDeath = QuadTest;

TEST_F(QuadDeath, EdgeOfMoreRowsThanTheTableIsRefused) {
  TestShape s = makeshape(SHAPE_8BIT, 1, 1, {9});
  QuadPoint src[4], dst[4];
  rect(src, 0, 0, 0, 0);
  rect(dst, 0, 0, 3, 799);
  Window* w = make(4, 800, 8);
  // The draw runs in a child process, so its exit does not end the test program. Rows 0 to 799
  // make the 800 in the message.
  EXPECT_EXIT(
      {
        setwindow(w);
        quadshape(s.data(), src, dst);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "exceeded 768 max height \\(800\\)");
}

}  // namespace
