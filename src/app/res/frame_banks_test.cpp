// Banks written by the shape writer, read back as animation frames by the
// game's own loader.
#include <gtest/gtest.h>

#include <vector>

#include "app/res/brush.h"
#include "app/res/sprite_bank.h"
#include "app/res/testfiles.h"
#include "lib/gfx/shape.h"
#include "lib/sys/byteorder.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

using mkdata::ShapeImage;

class FrameBanks : public restest::TempInstall {
 protected:
  void TearDown() override {
    // The brush goes first, because after LoadFramePalette its shape and colour table pointers can
    // lead into the bank's locked memory.
    Brush::Free(&brush_);
    SpriteBank::Free(&bank_);
    TempInstall::TearDown();
  }
  void Write(const char* name, const std::vector<ShapeImage>& images) {
    const auto bytes = mkdata::shapebankbytes(images);
    ASSERT_FALSE(bytes.empty());
    Put(std::string("install/DATA/") + name, bytes);
  }
  // Reads the brush's copy: its first pixel value (by depth) and its
  // carried colour table's entry 1.
  std::pair<uint32_t, uint32_t> Copy() {
    auto* p = static_cast<uint8_t*>(LockHandle(brush_.image));
    EXPECT_NE(p, nullptr);
    // Pixels start behind the 16 header bytes; an 8-bit pixel is a colour index, a wider one is
    // read as two little-endian bytes.
    const uint32_t pixel = shapebpp(p) == 8 ? p[16] : getle16(p + 16);
    const uint8_t* t = shapebpp(p) == 8 ? getshapeclut(p) : nullptr;
    uint32_t colours[2] = {0, 0};
    if (t) readclut32(t, colours, 2);
    UnlockHandle(brush_.image);
    return {pixel, colours[1]};
  }
  SpriteBank bank_{};
  Brush brush_{};
};

TEST_F(FrameBanks, PackedFramesUnpackIntoTheBrush) {
  std::vector<ShapeImage> frames;
  for (int i = 0; i < 3; ++i) {
    // Each frame is one flat value, 0x100, 0x200 or 0x300, so the first pixel alone tells which
    // frame came back.
    ShapeImage im = mkdata::shape16("f" + std::to_string(i), 16, 8, std::vector<uint16_t>(16 * 8, uint16_t(0x100 * (i + 1))));
    im.packed = true;
    im.translucent = i == 1;
    im.posx = 7;
    frames.push_back(im);
  }
  Write("spin.fsh", frames);
  ASSERT_EQ(SpriteBank::Load(&bank_, &data_, "spin", 0), ERR_NONE);
  EXPECT_EQ(bank_.imageCount, 3u);
  for (uint32_t f = 1; f <= 3; ++f) {
    SCOPED_TRACE(f);
    // With fresh at 0, the second and third passes meet the copy left by the pass before and must
    // replace it.
    ASSERT_EQ(SpriteBank::LoadBrush(&bank_, f, &brush_, 0, 0), ERR_NONE);
    EXPECT_EQ(Copy().first, 0x100 * f);
    EXPECT_EQ(brush_.width, 16);
    EXPECT_EQ(brush_.height, 8);
    EXPECT_EQ(brush_.packKind, 0);
    EXPECT_EQ(brush_.translucent, f == 2 ? 1 : 0);
    // The flag shares a 16-bit field with the position: frame 2 reads 0x4007, and masking out
    // 0x4000 leaves 7.
    EXPECT_EQ(brush_.posX, 7);
    // In-bank frames of a packed bank still come with a copy to draw from.
    ASSERT_EQ(SpriteBank::LoadFramePalette(&bank_, f, &brush_), ERR_NONE);
    EXPECT_EQ(Copy().first, 0x100 * f);
  }
}

TEST_F(FrameBanks, EightBitFramesWithTheirOwnOrTheBankPalette) {
  // Own tables.
  Write("own.fsh", {mkdata::shape8("a", 2, 1, {1, 1}, {0xFF000000, 0xFF112233}),
                    mkdata::shape8("b", 2, 1, {1, 0}, {0xFF000000, 0xFF445566})});
  ASSERT_EQ(SpriteBank::Load(&bank_, &data_, "own", 0), ERR_NONE);
  ASSERT_EQ(SpriteBank::LoadBrush(&bank_, 2, &brush_, 0, 1), ERR_NONE);
  EXPECT_EQ(Copy(), (std::pair<uint32_t, uint32_t>{1, 0xFF445566}));
  // Load overwrites the bank structure without releasing its handle, so the first bank must be
  // freed before the next Load.
  SpriteBank::Free(&bank_);

  // A leading "!pal" and packed images: the unpacked copy gets the table.
  std::vector<ShapeImage> lead = {mkdata::paletteshape("!pal", {0xFF000000, 0xFF778899})};
  for (int i = 0; i < 2; ++i) {
    ShapeImage im = mkdata::shape8("i" + std::to_string(i), 32, 4, std::vector<uint8_t>(128, 1), {});
    // Frame 1 stays plain and frame 2 is packed, so both copying branches of LoadBrush run.
    im.packed = i == 1;
    lead.push_back(im);
  }
  Write("lead.fsh", lead);
  ASSERT_EQ(SpriteBank::Load(&bank_, &data_, "lead", 0), ERR_NONE);
  // The palette is no image type, so three entries count as two images and FrameEntry maps frame 1
  // to entry 1, past the palette.
  EXPECT_EQ(bank_.imageCount, 2u);
  for (uint32_t f = 1; f <= 2; ++f) {
    SCOPED_TRACE(f);
    ASSERT_EQ(SpriteBank::LoadBrush(&bank_, f, &brush_, 0, 1), ERR_NONE);
    // A palette before its image cannot be linked by a forward offset, so LoadBrush has to put it
    // behind the pixels of each copy.
    EXPECT_EQ(Copy(), (std::pair<uint32_t, uint32_t>{1, 0xFF778899}));
    EXPECT_EQ(brush_.bitsPerPixel, 8);
  }
}

}  // namespace
