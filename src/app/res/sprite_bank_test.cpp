#include "app/res/sprite_bank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/res/brush.h"
#include "app/res/sprite.h"
#include "app/res/testfiles.h"
#include "app/util/offscreen.h"
#include "lib/gfx/window.h"
#include "lib/gfx/shape.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"

using restest::Bytes;

namespace {

// Records made byte by byte, so that the loader is not checked only against
// the builder's writer.
Bytes Rec16(uint16_t w, uint16_t h, uint16_t colour, uint16_t posx = 0) {
  Bytes r(16 + size_t(w) * h * 2, 0);
  r[0] = SHAPE_16BIT;
  putle16(&r[4], w);
  putle16(&r[6], h);
  putle16(&r[12], posx);
  for (size_t i = 16; i < r.size(); i += 2) putle16(&r[i], colour);
  return r;
}

// An 8-bit image of index 1 everywhere, with no colour table of its own.
Bytes Rec8(uint16_t w, uint16_t h) {
  Bytes r(16 + size_t(w) * h, 1);
  std::memset(r.data(), 0, 16);
  r[0] = SHAPE_8BIT;
  putle16(&r[4], w);
  putle16(&r[6], h);
  return r;
}

Bytes Pal(uint32_t second) {
  Bytes r(16 + 4 * 2, 0);
  r[0] = CLUT_32BIT;
  putle16(&r[4], 2);
  putle32(&r[16], 0xFF000000);
  putle32(&r[20], second);
  return r;
}

Bytes Bank(const std::vector<std::pair<std::string, Bytes>>& entries) {
  Bytes b(16 + 8 * entries.size(), 0);
  std::memcpy(b.data(), "SHPI", 4);
  putle32(&b[8], uint32_t(entries.size()));
  std::memcpy(&b[12], "GIMX", 4);
  for (size_t i = 0; i < entries.size(); ++i) {
    while (b.size() % 4) b.push_back(0);
    std::memcpy(&b[16 + 8 * i], entries[i].first.data(), 4);
    putle32(&b[16 + 8 * i + 4], uint32_t(b.size()));
    b.insert(b.end(), entries[i].second.begin(), entries[i].second.end());
  }
  putle32(&b[4], uint32_t(b.size()));
  return b;
}

class SpriteBankTest : public restest::TempInstall {
 protected:
  void TearDown() override {
    Brush::Free(&brush_);
    SpriteBank::Free(&bank_);
    TempInstall::TearDown();
  }
  void Adopt(const Bytes& bytes) {
    const MemHandle h = AllocHandle(uint32_t(bytes.size()), 0);
    ASSERT_NE(h, 0);
    std::memcpy(LockHandle(h), bytes.data(), bytes.size());
    UnlockHandle(h);
    ASSERT_EQ(SpriteBank::Adopt(&bank_, h), ERR_NONE);
  }
  // The first pixel of the brush's copy.
  uint16_t CopyPixel() {
    auto* p = static_cast<uint8_t*>(LockHandle(brush_.image));
    const uint16_t v = getle16(p + 16);
    UnlockHandle(brush_.image);
    return v;
  }
  SpriteBank bank_{};
  Brush brush_{};
};

TEST_F(SpriteBankTest, FramesMapToEntriesByLayout) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> entries;
    uint32_t images;
    std::vector<std::pair<uint32_t, int32_t>> frameToEntry;
  };
  std::vector<std::pair<std::string, Bytes>> pairs, leading{{"!pal", Pal(0)}}, only, mixed;
  for (int i = 0; i < 5; ++i) {
    pairs.push_back({"cl" + std::to_string(i) + " ", Pal(0)});
    pairs.push_back({"im" + std::to_string(i) + " ", Rec16(2, 1, uint16_t(i + 1))});
  }
  for (int i = 0; i < 4; ++i) leading.push_back({"im" + std::to_string(i) + " ", Rec16(2, 1, uint16_t(i + 1))});
  for (int i = 0; i < 3; ++i) only.push_back({"im" + std::to_string(i) + " ", Rec16(2, 1, uint16_t(i + 1))});
  mixed = only;
  mixed.push_back({"txt1", Pal(0)});
  mixed.push_back({"txt2", Pal(0)});
  const Case cases[] = {
      {"palette pairs", pairs, 5, {{1, 1}, {3, 5}, {5, 9}, {7, 9}}},
      {"leading palette", leading, 4, {{1, 1}, {4, 4}, {9, 4}, {0, 0}}},
      {"images only", only, 3, {{1, 0}, {3, 2}, {0, -1}}},
      {"no layout", mixed, 3, {{1, -1}, {2, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Adopt(Bank(c.entries));
    EXPECT_EQ(bank_.imageCount, c.images);
    EXPECT_EQ(bank_.entryCount, c.entries.size());
    EXPECT_EQ(bank_.frameRate, 0xF0000u);
    for (auto [frame, entry] : c.frameToEntry) EXPECT_EQ(SpriteBank::FrameEntry(&bank_, frame), entry) << frame;
    SpriteBank::Free(&bank_);
  }
}

TEST_F(SpriteBankTest, FrameLoadsGiveTheRightImageOrAnError) {
  std::vector<std::pair<std::string, Bytes>> pairs;
  for (int i = 0; i < 5; ++i) {
    pairs.push_back({"cl" + std::to_string(i) + " ", Pal(0)});
    pairs.push_back({"im" + std::to_string(i) + " ", Rec16(2, 1, uint16_t(0x100 + i))});
  }
  Adopt(Bank(pairs));
  ASSERT_EQ(SpriteBank::LoadBrush(&bank_, 3, &brush_, 0, 1), ERR_NONE);
  EXPECT_EQ(CopyPixel(), 0x102);
  EXPECT_EQ(brush_.loaded, 1);
  EXPECT_EQ(brush_.width, 2);
  EXPECT_EQ(brush_.bitsPerPixel, 16);
  // Beyond the last frame is the last frame; the brush's handle is reused.
  const MemHandle before = brush_.image;
  ASSERT_EQ(SpriteBank::LoadBrush(&bank_, 40, &brush_, 0, 0), ERR_NONE);
  EXPECT_EQ(CopyPixel(), 0x104);
  EXPECT_EQ(brush_.image, before);
  SpriteBank::Free(&bank_);

  Adopt(Bank({{"im0 ", Rec16(2, 1, 1)}, {"im1 ", Rec16(2, 1, 2)}, {"im2 ", Rec16(2, 1, 3)}, {"txt1", Pal(0)},
              {"txt2", Pal(0)}}));
  for (uint32_t f = 1; f <= 3; ++f) {
    EXPECT_EQ(SpriteBank::LoadBrush(&bank_, f, &brush_, 0, 1), ERR_MOVIE_INVALID);
    EXPECT_EQ(SpriteBank::LoadFramePalette(&bank_, f, &brush_), ERR_MOVIE_INVALID);
  }
  SpriteBank::Free(&bank_);

  // A leading entry that is not an image is found by the layout but refused.
  Adopt(Bank({{"txt1", Pal(0)}, {"im0 ", Rec16(2, 1, 1)}, {"im1 ", Rec16(2, 1, 2)}}));
  EXPECT_EQ(SpriteBank::LoadBrush(&bank_, 0, &brush_, 0, 1), ERR_MOVIE_DURATION_INVALID);
  EXPECT_EQ(SpriteBank::LoadBrush(&bank_, 1, &brush_, 0, 1), ERR_NONE);

  SpriteBank empty{};
  EXPECT_EQ(SpriteBank::LoadBrush(&empty, 1, &brush_, 0, 1), ERR_MOVIE_INVALID);
}

TEST_F(SpriteBankTest, TranslucentBitIsTakenOutOfThePosition) {
  Adopt(Bank({{"im0 ", Rec16(2, 1, 7, 0x4010)}, {"im1 ", Rec16(2, 1, 7, 0x0010)}}));
  ASSERT_EQ(SpriteBank::LoadFramePalette(&bank_, 1, &brush_), ERR_NONE);
  EXPECT_EQ(brush_.translucent, 1);
  EXPECT_EQ(brush_.posX, 0x10);
  ASSERT_EQ(SpriteBank::LoadBrush(&bank_, 1, &brush_, 0, 1), ERR_NONE);
  EXPECT_EQ(brush_.translucent, 1);
  EXPECT_EQ(brush_.posX, 0x10);
  auto* p = static_cast<uint8_t*>(LockHandle(brush_.image));
  EXPECT_EQ(p[13] & 0x40, 0) << "the copy keeps no translucency bit";
  UnlockHandle(brush_.image);
  ASSERT_EQ(SpriteBank::LoadBrush(&bank_, 2, &brush_, 0, 1), ERR_NONE);
  EXPECT_EQ(brush_.translucent, 0);
  EXPECT_EQ(brush_.posX, 0x10);
}

// The table the copy carries: its second colour.
uint32_t CarriedColour(MemHandle h) {
  auto* p = static_cast<uint8_t*>(LockHandle(h));
  const uint8_t* t = getshapeclut(p);
  const uint32_t c = t ? getle32(t + 20) : 0;
  UnlockHandle(h);
  return c;
}

TEST_F(SpriteBankTest, EightBitFramesGetTheBankPaletteWhereverItLies) {
  // "!pal" ahead of the images: no forward link can reach it.
  Adopt(Bank({{"!pal", Pal(0xFF123456)}, {"im0 ", Rec8(4, 1)}, {"im1 ", Rec8(4, 2)}}));
  ASSERT_EQ(SpriteBank::LoadBrush(&bank_, 2, &brush_, 0, 1), ERR_NONE);
  EXPECT_EQ(brush_.bitsPerPixel, 8);
  EXPECT_EQ(brush_.height, 2);
  EXPECT_EQ(CarriedColour(brush_.image), 0xFF123456u);
  ASSERT_EQ(SpriteBank::LoadFramePalette(&bank_, 1, &brush_), ERR_NONE);
  ASSERT_NE(brush_.image, 0) << "the brush keeps a copy with the table";
  EXPECT_EQ(CarriedColour(brush_.image), 0xFF123456u);
  // The bank was not given a link of any kind.
  EXPECT_EQ(getleint(bank_.locked + getle32(bank_.locked + 28) + 1, 3), 0u);
  SpriteBank::Free(&bank_);

  // Palette-pair layout where "!pal" comes after the first image: that
  // image is linked to it in the bank; the second, after it, gets a copy.
  Adopt(Bank({{"txt0", Pal(0)}, {"im0 ", Rec8(4, 1)}, {"!pal", Pal(0xFF00FF00)}, {"im1 ", Rec8(4, 3)}}));
  EXPECT_EQ(bank_.imageCount, 2u);
  ASSERT_EQ(SpriteBank::LoadFramePalette(&bank_, 1, &brush_), ERR_NONE);
  EXPECT_EQ(brush_.image, 0) << "points into the bank";
  const uint8_t* image = bank_.locked + getle32(bank_.locked + 28);
  EXPECT_EQ(brush_.lockedShape, image);
  ASSERT_NE(getshapeclut(image), nullptr);
  EXPECT_EQ(getle32(getshapeclut(image) + 20), 0xFF00FF00u);
  EXPECT_EQ(brush_.colourTable, getshapeclut(image));
  ASSERT_EQ(SpriteBank::LoadFramePalette(&bank_, 2, &brush_), ERR_NONE);
  EXPECT_EQ(brush_.height, 3);
  EXPECT_EQ(CarriedColour(brush_.image), 0xFF00FF00u);
  SpriteBank::Free(&bank_);

  // An 8-bit image with no palette anywhere is a damaged bank, not the end.
  Adopt(Bank({{"im0 ", Rec8(4, 1)}}));
  EXPECT_EQ(SpriteBank::LoadBrush(&bank_, 1, &brush_, 0, 1), ERR_MOVIE_INVALID);
}

TEST_F(SpriteBankTest, AFrameTheLibraryCannotDrawIsADamagedBank) {
  Bytes oneBit = Rec8(8, 2);
  oneBit[0] = SHAPE_1BIT;  // 1-bit pixels: counted as an image, but never drawable
  Adopt(Bank({{"im0 ", Rec16(2, 1, 1)}, {"im1 ", oneBit}}));
  EXPECT_EQ(bank_.imageCount, 2u);
  EXPECT_EQ(SpriteBank::LoadBrush(&bank_, 2, &brush_, 0, 1), ERR_MOVIE_INVALID);
  EXPECT_EQ(SpriteBank::LoadFramePalette(&bank_, 2, &brush_), ERR_MOVIE_INVALID);
  EXPECT_EQ(SpriteBank::LoadFramePalette(&bank_, 1, &brush_), ERR_NONE);
}

TEST_F(SpriteBankTest, LoadsFromFilesAndRefusesBadOnes) {
  Put("install/DATA/anim.fsh", Bank({{"im0 ", Rec16(2, 1, 1)}, {"im1 ", Rec16(2, 1, 2)}}));
  Bytes cut = Bank({{"im0 ", Rec16(2, 1, 1)}});
  cut.resize(cut.size() - 2);
  Put("install/DATA/cut.fsh", cut);
  ASSERT_EQ(SpriteBank::Load(&bank_, &data_, "anim", 0), ERR_NONE);
  EXPECT_EQ(bank_.imageCount, 2u);
  EXPECT_NE(bank_.locked, nullptr);
  SpriteBank::Free(&bank_);
  EXPECT_EQ(bank_.handle, 0);
  EXPECT_EQ(SpriteBank::Load(&bank_, &data_, "cut", 0), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(SpriteBank::Load(&bank_, &data_, "none", 0), ERR_FILE_NOT_FOUND);
}

TEST_F(SpriteBankTest, SpriteFramesPeriodAndTinyScale) {
  Adopt(Bank({{"im0 ", Rec16(3, 3, 1)}, {"im1 ", Rec16(3, 3, 2)}}));
  Sprite s{};
  ASSERT_EQ(Sprite::Open(nullptr, &bank_, 1, &s, 0x8000, 5, 5, nullptr, 0, 0, 0, 0), ERR_NONE);
  int32_t n = 0;
  Sprite::GetFrameCount(&s, &n);
  EXPECT_EQ(n, 2);
  uint32_t period = 0;
  Sprite::GetFramePeriod(&s, &period);
  EXPECT_EQ(period, 0x42AAABu);  // 66.667 ms at 15 a second
  s.frameRate = 0x140000;
  Sprite::GetFramePeriod(&s, &period);
  EXPECT_EQ(period, 0x320000u);
  // 3 x 3 at half size is 1 x 1: nothing is drawn and that is no error.
  Rect r{1, 2, 3, 4};
  EXPECT_EQ(Sprite::Draw(&s, &r), ERR_NONE);
  EXPECT_EQ(r, (Rect{1, 2, 3, 4}));
  // The current frame is not reloaded.
  uint8_t* const shape = s.brush.lockedShape;
  s.brush.width = 99;
  EXPECT_EQ(Sprite::SetFrame(&s, 1), ERR_NONE);
  EXPECT_EQ(s.brush.width, 99);
  EXPECT_EQ(Sprite::SetFrame(&s, 2), ERR_NONE);
  EXPECT_EQ(s.brush.width, 3);
  EXPECT_NE(s.brush.lockedShape, shape);
  Brush::Free(&s.brush);
  Sprite empty{};
  EXPECT_EQ(Sprite::Draw(&empty, nullptr), ERR_MOVIE_TRACK_INVALID);
}

// The three draws of a sprite at twice the size over a depth window whose
// left columns are nearer than the sprite: plain (every pixel, the depth
// untouched), shaded (hidden where the window is nearer) and silhouette
// (the same, stamping the sprite's depth where it shows).
TEST_F(SpriteBankTest, ASpriteDrawsPlainShadedOrAsASilhouetteInTheDepthWindow) {
  // A 3 x 3 figure of index 1, green in its palette, as the view's frames
  // are 8-bit.
  constexpr uint16_t kColour = 0x07E0, kNear = 100, kFar = 600, kLevel = 500;
  Bytes green = Pal(0xFF00FF00);
  putle16(&green[6], 1);  // one row of entries
  Adopt(Bank({{"txt0", Pal(0)}, {"im0 ", Rec8(3, 3)}, {"!pal", green}, {"im1 ", Rec8(3, 3)}}));
  initrow();
  ASSERT_TRUE(CreateScratchWindow());
  OffscreenBuffer target{};
  target.window = createwindow(16, 16, 16, 0);
  Window* depth = createwindow(16, 16, 16, 0);
  ASSERT_NE(target.window, nullptr);
  ASSERT_NE(depth, nullptr);
  const auto at = [](Window* w, int x, int y) { return getle16(w->base + w->rowtable[y] + w->coltable[x]); };
  struct Case {
    const char* name;
    bool shaded;
    int32_t silhouette;
    bool hiddenLeft;      // at (4, 4), where the window is nearer
    uint16_t depthRight;  // the window at (7, 5) afterwards
  };
  const Case kCases[] = {
      {"plain", false, 0, false, kFar},
      {"shaded", true, 0, true, kFar},
      {"silhouette", true, 1, true, kLevel},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        putle16(target.window->base + target.window->rowtable[y] + target.window->coltable[x], 0);
        putle16(depth->base + depth->rowtable[y] + depth->coltable[x], x < 6 ? kNear : kFar);
      }
    Sprite s{};
    ASSERT_EQ(Sprite::Open(&target, &bank_, 1, &s, 0x20000, 4, 4, c.shaded ? depth : nullptr, kLevel, 0, 0,
                           c.silhouette),
              ERR_NONE);
    Rect r = kEmptyRect;
    ASSERT_EQ(Sprite::Draw(&s, &r), ERR_NONE);
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(at(target.window, 4, 4) != 0, !c.hiddenLeft);
    EXPECT_NE(at(target.window, 7, 5), 0);
    if (c.shaded) {
      EXPECT_EQ(at(target.window, 7, 5), kColour) << "through the frame's palette";
    }
    EXPECT_EQ(at(depth, 4, 4), kNear) << "no stamp where the sprite is hidden";
    EXPECT_EQ(at(depth, 7, 5), c.depthRight);
    EXPECT_EQ(at(target.window, 12, 5), 0) << "nothing beyond the sprite";
    // Clipped: nothing right of the clip's edge.
    for (int x = 0; x < 16; ++x) putle16(target.window->base + target.window->rowtable[5] + target.window->coltable[x], 0);
    const Rect clip{0, 0, 7, 16};
    ASSERT_EQ(Sprite::Draw(&s, &r, &clip), ERR_NONE);
    EXPECT_NE(at(target.window, 6, 5), 0);
    EXPECT_EQ(at(target.window, 7, 5), 0) << "clipped";
    Brush::Free(&s.brush);
  }
  // A damaged bank whose palette has no rows: the shaded draw shows the
  // figure in some colours, and reads nothing past the palette.
  SpriteBank::Free(&bank_);
  Adopt(Bank({{"txt0", Pal(0)}, {"im0 ", Rec8(3, 3)}, {"!pal", Pal(0xFF00FF00)}, {"im1 ", Rec8(3, 3)}}));
  Sprite s{};
  ASSERT_EQ(Sprite::Open(&target, &bank_, 1, &s, 0x20000, 4, 4, depth, kLevel, 0, 0, 0), ERR_NONE);
  EXPECT_EQ(Sprite::Draw(&s, nullptr), ERR_NONE);
  Brush::Free(&s.brush);
  disposewindow(depth);
  disposewindow(target.window);
  FreeScratchWindow();
  termrow();
}

}  // namespace
