/*
 * Checks the bitmap buffers byte by byte: header fields, part sizes, the palette block, both kinds
 * of memory and the refused arguments. The buffer tests share a fixture that sets up the memory
 * system and the graphics around each test. The colour table test works on a plain array and needs
 * neither.
 */
#include "app/util/bitmap_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/util/offscreen.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/memman.h"
#include "lib/sys/shape_types.h"

namespace {

class BitmapBuffer : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    // The memory system first: the row tables live in it.
    if (arenabase()) restorememman();
    InitMemorySystem();
    GfxTest::SetUp();
  }
  void TearDown() override {
    // No window may stay set as the drawing target when the graphics are taken down.
    releasewindow();
    GfxTest::TearDown();
  }
};

TEST_F(BitmapBuffer, SixteenBitHeaderAndSize) {
  Window* w = CreateBitmapBuffer(110, 82, 16, 0, 0, nullptr);
  ASSERT_NE(w, nullptr);
  const uint8_t* b = w->base;
  EXPECT_EQ(b[0], SHAPE_16BIT);
  EXPECT_EQ(getleint(b + 1, 3), 0u);
  EXPECT_EQ(getleint(b + 4, 2), 110u);
  EXPECT_EQ(getleint(b + 6, 2), 82u);
  for (int i = 8; i < 16; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(BitmapPixelPartBytes(110, 82, 16), 16u + 110u * 82u * 2u);
  EXPECT_EQ(BitmapPalettePartBytes(16, 0), 0u);
  EXPECT_EQ(w->bpp, 16);
  EXPECT_EQ(w->pitch, 220);
  EXPECT_EQ(w->type, SHAPE_16BIT);
  EXPECT_EQ(w->width, 110);
  EXPECT_EQ(w->height, 82);
  // Drawing through the window lands right after the header, row by row.
  setwindow(w);
  fillrect(3, 2, 1, 1, 0xBEEF);
  releasewindow();
  // Pixel (3, 2) lies past the 16-byte header, two rows of 220 bytes and three pixels of 2 bytes,
  // at offset 462.
  EXPECT_EQ(getleint(b + 16 + 2 * 220 + 3 * 2, 2), 0xBEEFu);
  FreeBitmapBuffer(w);
}

TEST_F(BitmapBuffer, EightBitWithPaletteBlock) {
  struct Case {
    int paletteDepth;
    uint8_t code;
  } cases[] = {{16, CLUT_16BIT}, {24, CLUT_RGB888}, {32, CLUT_32BIT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paletteDepth);
    Window* w = CreateBitmapBuffer(4, 4, 8, c.paletteDepth, 0, nullptr);
    ASSERT_NE(w, nullptr);
    const uint8_t* b = w->base;
    EXPECT_EQ(b[0], SHAPE_8BIT);
    // The palette offset equals the pixel part: 16 header bytes and 4 * 4 pixels of one byte.
    EXPECT_EQ(getleint(b + 1, 3), 32u);
    const uint8_t* pal = b + 32;
    EXPECT_EQ(pal[0], c.code);
    EXPECT_EQ(getleint(pal + 4, 2), 256u);
    EXPECT_EQ(getleint(pal + 6, 2), 1u);
    EXPECT_EQ(BitmapPalettePartBytes(8, c.paletteDepth), 16u + 256u * unsigned(c.paletteDepth / 8));
    // Starts after the palette's own 16-byte header, whose code and dimensions are not zero.
    for (uint32_t i = 16; i < BitmapPalettePartBytes(8, c.paletteDepth); ++i) ASSERT_EQ(pal[i], 0) << i;
    FreeBitmapBuffer(w);
  }
}

TEST_F(BitmapBuffer, EightBitWithoutPalette) {
  // Neither 0 nor 8 is a palette depth, so the buffer is still made, only without the block.
  for (int pd : {0, 8}) {
    Window* w = CreateBitmapBuffer(4, 4, 8, pd, 0, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(getleint(w->base + 1, 3), 0u);
    EXPECT_EQ(BitmapPalettePartBytes(8, pd), 0u);
    FreeBitmapBuffer(w);
  }
  // A palette depth means nothing for deeper pixels.
  EXPECT_EQ(BitmapPalettePartBytes(16, 32), 0u);
}

TEST_F(BitmapBuffer, HandleFormStaysLockedAndIsFreedWithTheBuffer) {
  MemHandle h = 0;
  Window* w = CreateBitmapBuffer(20, 10, 16, 0, 0, &h);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(IsValidHandle(h));
  EXPECT_EQ(HandleLockCount(h), 1);
  // Locking again gives the address the window already uses, which shows that the block has not
  // moved.
  EXPECT_EQ(w->base, LockHandle(h));
  // Takes back the test's own lock, so that the count is 1 again when the buffer is freed.
  UnlockHandle(h);
  FreeBitmapBuffer(w);
  EXPECT_FALSE(IsValidHandle(h));
}

TEST_F(BitmapBuffer, RefusesBadSizes) {
  EXPECT_EQ(CreateBitmapBuffer(0, 10, 16, 0, 0, nullptr), nullptr);
  EXPECT_EQ(CreateBitmapBuffer(10, -1, 16, 0, 0, nullptr), nullptr);
  // The size is fine here; the depth of 12 is what gets refused.
  EXPECT_EQ(CreateBitmapBuffer(10, 10, 12, 0, 0, nullptr), nullptr);
  FreeBitmapBuffer(nullptr);
}

TEST(FillClut16, LeavesTheLastEntry) {
  uint8_t record[16 + 512];
  // A fill value unlike either byte of the colour, so that a write to the header or to the last
  // entry would show.
  std::memset(record, 0x5A, sizeof record);
  FillClut16(record, 0xF800);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(record[i], 0x5A);
  for (int i = 0; i < 255; ++i) {
    uint16_t v;
    std::memcpy(&v, record + 16 + 2 * i, 2);
    ASSERT_EQ(v, 0xF800) << i;
  }
  // Entry 255 is the two bytes at offsets 526 and 527, the end of the record.
  EXPECT_EQ(record[16 + 510], 0x5A);
  EXPECT_EQ(record[16 + 511], 0x5A);
}

}  // namespace
