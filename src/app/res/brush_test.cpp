#include "app/res/brush.h"

#include <gtest/gtest.h>

#include "app/res/testfiles.h"
#include "app/util/offscreen.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"

using restest::Bytes;

namespace {

// A shape header: type, next-block offset, size, centre, position.
Bytes Header(uint8_t type, uint32_t next, int w, int h, int cx = 0, int cy = 0, int px = 0, int py = 0) {
  Bytes b(16, 0);
  b[0] = type;
  putleint(&b[1], next, 3);
  putleint(&b[4], uint32_t(w), 2);
  putleint(&b[6], uint32_t(h), 2);
  putleint(&b[8], uint32_t(cx), 2);
  putleint(&b[10], uint32_t(cy), 2);
  putleint(&b[12], uint32_t(px), 2);
  putleint(&b[14], uint32_t(py), 2);
  return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Pixels16(const std::vector<uint16_t>& p) {
  Bytes b(p.size() * 2);
  for (size_t i = 0; i < p.size(); ++i) putleint(&b[2 * i], p[i], 2);
  return b;
}

// A 32-bit colour table of n entries.
Bytes Clut32(const std::vector<uint32_t>& argb) {
  Bytes b = Header(CLUT_32BIT, 0, int(argb.size()), 1);
  Bytes e(argb.size() * 4);
  for (size_t i = 0; i < argb.size(); ++i) putleint(&e[4 * i], argb[i], 4);
  return Cat(b, e);
}

// "SHPI", size, count, 0, then the directory and the records.
Bytes Bank(const std::vector<std::pair<std::string, Bytes>>& records) {
  Bytes out(16 + 8 * records.size(), 0);
  std::memcpy(out.data(), "SHPI", 4);
  putleint(&out[8], uint32_t(records.size()), 4);
  for (size_t i = 0; i < records.size(); ++i) {
    while (out.size() % 4) out.push_back(0);
    std::memcpy(&out[16 + 8 * i], records[i].first.data(), 4);
    putleint(&out[16 + 8 * i + 4], uint32_t(out.size()), 4);
    out.insert(out.end(), records[i].second.begin(), records[i].second.end());
  }
  putleint(&out[4], uint32_t(out.size()), 4);
  return out;
}

constexpr uint16_t R = 0xF800, G = 0x07E0, B = 0x001F, W = 0xFFFF;

class BrushTest : public restest::TempInstall {
 protected:
  void SetUp() override {
    TempInstall::SetUp();
    initrow();
    buffer.window = createwindow(32, 24, 16, 0);
    ASSERT_NE(buffer.window, nullptr);
    Clear(buffer.window, 0);
  }
  void TearDown() override {
    Brush::Free(&brush);
    gUnpackCache = 0;
    disposewindow(buffer.window);
    termrow();
    TempInstall::TearDown();
  }
  static void Clear(Window* w, uint32_t c) {
    setwindow(w);
    resetclip();
    clearwindow(c);
    releasewindow();
  }
  static uint16_t At(Window* w, int x, int y) { return getle16(w->base + w->rowtable[y] + w->coltable[x]); }
  uint16_t At(int x, int y) { return At(buffer.window, x, y); }
  // The pixels of the buffer inside r that are not 0, and whether any
  // pixel outside r is.
  int CountSet(Rect r, bool* outside) {
    int n = 0;
    *outside = false;
    for (int y = 0; y < buffer.window->height; ++y)
      for (int x = 0; x < buffer.window->width; ++x) {
        const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        if (At(x, y) && in) ++n;
        if (At(x, y) && !in) *outside = true;
      }
    return n;
  }
  ErrorCode LoadBank(const Bytes& bank, uint8_t options = 0) {
    Put("install/DATA/test.fsh", bank);
    return Brush::Load(&brush, &data_, "test.fsh", options, 0, 0, 0);
  }

  OffscreenBuffer buffer{};
  Brush brush{};
};

// A 4 x 2 16-bit image, hot spot (1, 2), position (5, 6).
Bytes Plain4x2(bool translucent = false) {
  Bytes h = Header(SHAPE_16BIT, 0, 4, 2, 1, 2, 5, 6);
  if (translucent) h[13] |= 0x40;
  return Cat(h, Pixels16({R, G, B, W, 0, R, 0, G}));
}

TEST_F(BrushTest, LoadsTheImageAndDrawsItByItsHotSpot) {
  ASSERT_EQ(LoadBank(Bank({{"grfx", Plain4x2()}})), ERR_NONE);
  EXPECT_EQ(brush.loaded, 1);
  EXPECT_EQ(brush.width, 4);
  EXPECT_EQ(brush.height, 2);
  EXPECT_EQ(brush.hotX, 1);
  EXPECT_EQ(brush.hotY, 2);
  EXPECT_EQ(brush.posX, 5);
  EXPECT_EQ(brush.posY, 6);
  EXPECT_EQ(brush.bitsPerPixel, 16);
  EXPECT_EQ(brush.packKind, 0);
  EXPECT_EQ(brush.translucent, 0);
  EXPECT_NE(brush.image, 0);
  EXPECT_EQ(brush.packedImage, 0);

  Clear(buffer.window, 0x1234);
  Brush::Draw(&brush, &buffer, 10, 10);  // covers 9..12 x 8..9
  EXPECT_EQ(At(8, 8), 0x1234);
  EXPECT_EQ(At(9, 8), R);
  EXPECT_EQ(At(12, 8), W);
  EXPECT_EQ(At(13, 8), 0x1234);
  EXPECT_EQ(At(9, 9), 0) << "an opaque image copies its key colour too";
  EXPECT_EQ(At(10, 9), R);
  EXPECT_EQ(At(10, 10), 0x1234);
  EXPECT_EQ(brush.lockedShape, nullptr);
}

TEST_F(BrushTest, AnImageTheLibraryCannotDrawIsRefused) {
  // A 1-bit image: the drawing has no conversion for it and would end the
  // program.
  const Bytes oneBit = Cat(Header(SHAPE_1BIT, 0, 8, 2), Bytes{0xAA, 0x55});
  EXPECT_EQ(LoadBank(Bank({{"grfx", oneBit}})), ERR_UNKNOWN);
  EXPECT_EQ(brush.image, 0);
  Clear(buffer.window, 0x1234);
  Brush::Draw(&brush, &buffer, 10, 10);
  EXPECT_EQ(At(10, 10), 0x1234);
}

TEST_F(BrushTest, AChainEndingInAPackedBlockIsDamagedNotFatal) {
  // The image's chain ends in a block marked packed whose packed data says
  // nothing: the bank's check passes over attached blocks, the brush must
  // not ask that block for its size.
  Bytes image = Cat(Header(SHAPE_16BIT, 16 + 16, 4, 2), Pixels16({R, G, B, W, 0, R, 0, G}));
  image = Cat(image, Cat(Header(SHAPE_PACKED | SHAPE_16BIT, 0, 4, 2), Bytes(8, 0)));
  EXPECT_EQ(LoadBank(Bank({{"grfx", image}})), ERR_NONE);
  EXPECT_EQ(brush.image, 0) << "loaded without an image";
}

TEST_F(BrushTest, AnImageWhosePixelsRunIntoItsNextBlockIsRefused) {
  // A 4x2 32-bit image needs 32 pixel bytes, but its next block starts
  // after 8: drawing it would read past the block it was copied into.
  Bytes image = Cat(Header(SHAPE_32BIT, 16 + 8, 4, 2), Bytes(8, 0xFF));
  image = Cat(image, Clut32({0xFF000000u, 0xFFFFFFFFu}));
  EXPECT_EQ(LoadBank(Bank({{"grfx", image}})), ERR_NONE);
  EXPECT_EQ(brush.image, 0);
  Clear(buffer.window, 0x1234);
  Brush::Draw(&brush, &buffer, 10, 10);
  EXPECT_EQ(At(10, 10), 0x1234);
  // The same image with room for its pixels is kept.
  Brush::Free(&brush);
  Bytes whole = Cat(Header(SHAPE_32BIT, 16 + 32, 4, 2), Bytes(32, 0xFF));
  whole = Cat(whole, Clut32({0xFF000000u, 0xFFFFFFFFu}));
  EXPECT_EQ(LoadBank(Bank({{"grfx", whole}})), ERR_NONE);
  EXPECT_NE(brush.image, 0);
}

// The same with the bank's palette behind an 8-bit image: its copy ends at
// the image's next block, where the palette goes, and a scaled draw reads
// every row of the image.
TEST_F(BrushTest, AnEightBitImageWhosePixelsRunIntoThePaletteIsRefused) {
  const Bytes pal = Clut32({0xFF000000u, 0xFFFF0000u});
  Bytes image = Cat(Header(SHAPE_8BIT, 16 + 8, 4, 24), Bytes(96, 1));
  // Where the link points the bank sees a block of no kind that ends the chain.
  std::fill(image.begin() + 24, image.begin() + 28, 0);
  EXPECT_EQ(LoadBank(Bank({{"grfx", image}, {"!pal", pal}})), ERR_NONE);
  EXPECT_EQ(brush.image, 0);
  Clear(buffer.window, 0x1234);
  Rect out{};
  Brush::DrawScaled(&brush, &buffer, &out, 4, 24, 10, 0, nullptr);
  EXPECT_EQ(At(10, 20), 0x1234);
  Brush::Free(&brush);
  const Bytes whole = Cat(Header(SHAPE_8BIT, 16 + 96, 4, 24), Bytes(96, 1));
  ASSERT_EQ(LoadBank(Bank({{"grfx", whole}, {"!pal", pal}})), ERR_NONE);
  ASSERT_NE(brush.image, 0);
  Brush::DrawScaled(&brush, &buffer, &out, 4, 24, 10, 0, nullptr);
  EXPECT_EQ(At(10, 20), R);
}

TEST_F(BrushTest, TheTranslucentBitLeavesTheKeyOutAndIsClearedInTheCopy) {
  ASSERT_EQ(LoadBank(Bank({{"grfx", Plain4x2(true)}})), ERR_NONE);
  EXPECT_EQ(brush.translucent, 1);
  EXPECT_EQ(brush.posX, 5) << "the flag is not part of the position";
  ASSERT_EQ(Brush::Lock(&brush), ERR_NONE);
  EXPECT_EQ(brush.lockedShape[13] & 0x40, 0);
  Brush::Unlock(&brush);
  Clear(buffer.window, 0x1234);
  Brush::Draw(&brush, &buffer, 10, 10);
  EXPECT_EQ(At(9, 9), 0x1234) << "key pixels are left out";
  EXPECT_EQ(At(10, 9), R);
}

TEST_F(BrushTest, AnEightBitImageGetsTheBanksPaletteBehindIt) {
  const Bytes image = Cat(Header(SHAPE_8BIT, 0, 2, 2), Bytes{1, 2, 3, 0});
  const Bytes pal = Clut32({0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
  ASSERT_EQ(LoadBank(Bank({{"grfx", image}, {"!pal", pal}})), ERR_NONE);
  EXPECT_EQ(brush.bitsPerPixel, 8);
  ASSERT_EQ(GetHandleSize(brush.image), image.size() + pal.size());
  ASSERT_EQ(Brush::Lock(&brush), ERR_NONE);
  EXPECT_EQ(0, std::memcmp(brush.lockedShape + image.size(), pal.data(), pal.size()));
  EXPECT_EQ(brush.colourTable, brush.lockedShape + image.size()) << "the image leads to its palette";
  Brush::Unlock(&brush);
  Brush::Draw(&brush, &buffer, 0, 0);
  EXPECT_EQ(At(0, 0), R);
  EXPECT_EQ(At(1, 0), G);
  EXPECT_EQ(At(0, 1), B);

  // Where the image has a next-block offset, the palette goes there.
  Brush::Free(&brush);
  Bytes linked = Cat(Header(SHAPE_8BIT, 24, 2, 2), Bytes{1, 2, 3, 0, 0, 0, 0, 0});
  ASSERT_EQ(LoadBank(Bank({{"grfx", linked}, {"!pal", pal}})), ERR_NONE);
  ASSERT_EQ(GetHandleSize(brush.image), 24 + pal.size());
  ASSERT_EQ(Brush::Lock(&brush), ERR_NONE);
  EXPECT_EQ(brush.colourTable, brush.lockedShape + 24);
  EXPECT_EQ(brush.colourTable[0], CLUT_32BIT);
  Brush::Unlock(&brush);

  // A 16-bit image ignores "!pal".
  Brush::Free(&brush);
  ASSERT_EQ(LoadBank(Bank({{"grfx", Plain4x2()}, {"!pal", pal}})), ERR_NONE);
  EXPECT_EQ(GetHandleSize(brush.image), Plain4x2().size());
}

TEST_F(BrushTest, AnEmptyImageKeepsItsHeaderAndDrawsNothing) {
  // An 8-bit image of no width whose next-block offset leads past it, with
  // the bank's palette: it has no pixel bytes, and a copy of none of it
  // left a block of zeros, a shape of no type that the drawing refuses
  // with a fatal error.
  const Bytes bank = {
      0x53, 0x48, 0x50, 0x49, 0x54, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,
      0x67, 0x72, 0x66, 0x78, 0x20, 0x00, 0x00, 0x00, 0x21, 0x70, 0x61, 0x6c, 0x34, 0x00, 0x00, 0x00,
      0x7b, 0x2a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x02, 0x03, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x02, 0x00, 0x00, 0xff, 0x00, 0x00, 0xff, 0x00, 0x00, 0xff, 0x01, 0x00, 0x00, 0x00, 0xff,
      0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00,
      0x01, 0xff,
  };
  ASSERT_EQ(LoadBank(bank), ERR_NONE);
  ASSERT_EQ(Brush::Lock(&brush), ERR_NONE);
  EXPECT_EQ(brush.lockedShape[0], SHAPE_8BIT) << "the image's type";
  EXPECT_EQ(brush.width, 0);
  Brush::Unlock(&brush);
  Clear(buffer.window, 0x1234);
  Brush::Draw(&brush, &buffer, 10, 10);
  EXPECT_EQ(At(10, 10), 0x1234);
}

// The 4 x 2 image packed (literal commands), last in its bank.
Bytes Packed4x2(int cx = 1, int cy = 2) {
  return Cat(Header(SHAPE_PACKED | SHAPE_16BIT, 0, 4, 2, cx, cy), restest::PackLiterals(Pixels16({R, G, B, W, 0, R, 0, G})));
}

TEST_F(BrushTest, PackedImagesStayPackedAndAreUnpackedPerDraw) {
  ASSERT_EQ(LoadBank(Bank({{"grfx", Packed4x2()}})), ERR_NONE);
  EXPECT_EQ(brush.packKind, 4);
  EXPECT_EQ(brush.image, 0);
  ASSERT_NE(brush.packedImage, 0);
  Brush::Draw(&brush, &buffer, 10, 10);
  EXPECT_EQ(At(9, 8), R);
  EXPECT_EQ(At(12, 8), W);
  EXPECT_EQ(At(12, 9), G);
  EXPECT_EQ(brush.image, 0) << "the unpacked copy lives for one draw";

  // Drawn while the caller holds it locked, through the round's cache.
  gUnpackCache = AllocHandle(kUnpackCacheBytes, 0);
  ASSERT_NE(gUnpackCache, 0);
  Clear(buffer.window, 0);
  ASSERT_EQ(Brush::Lock(&brush), ERR_NONE);
  Brush::DrawCached(&brush, &buffer, 0, 0);
  EXPECT_NE(brush.lockedShape, nullptr) << "the caller's lock is kept";
  Brush::Unlock(&brush);
  EXPECT_EQ(brush.image, 0);
  EXPECT_EQ(At(0, 0), R);
  EXPECT_EQ(At(3, 1), G);
  FreeHandle(gUnpackCache);

  // Unpacked at load time on request.
  Brush::Free(&brush);
  ASSERT_EQ(LoadBank(Bank({{"grfx", Packed4x2()}}), BRUSH_UNPACK_ON_LOAD), ERR_NONE);
  EXPECT_EQ(brush.packKind, 0);
  EXPECT_EQ(brush.packedImage, 0);
  ASSERT_EQ(GetHandleSize(brush.image), 16u + 16u);
  ASSERT_EQ(Brush::Lock(&brush), ERR_NONE);
  EXPECT_EQ(brush.lockedShape[0], SHAPE_16BIT);
  Brush::Unlock(&brush);
}

TEST_F(BrushTest, AnImageTooLargeForTheCacheIsNotDrawnFromWhatTheCacheHeld) {
  // The cache holds a small image that an earlier draw left there.
  gUnpackCache = AllocHandle(32, 0);
  ASSERT_NE(gUnpackCache, 0);
  auto* cache = static_cast<uint8_t*>(LockHandle(gUnpackCache));
  const Bytes stale = Cat(Header(SHAPE_16BIT, 0, 4, 2), Pixels16({W, W, W, W, W, W, W, W}));
  std::memcpy(cache, stale.data(), stale.size());
  UnlockHandle(gUnpackCache);

  std::vector<uint16_t> big(8 * 4, B);
  ASSERT_EQ(LoadBank(Bank({{"grfx", Cat(Header(SHAPE_PACKED | SHAPE_16BIT, 0, 8, 4), restest::PackLiterals(Pixels16(big)))}})), ERR_NONE);
  ASSERT_EQ(Brush::Lock(&brush), ERR_NONE);
  Brush::DrawCached(&brush, &buffer, 0, 0);
  Brush::Unlock(&brush);
  EXPECT_EQ(At(0, 0), B);
  EXPECT_EQ(At(7, 3), B);
  EXPECT_EQ(brush.image, 0);
  FreeHandle(gUnpackCache);
}

TEST_F(BrushTest, UnpackIntoAHandleTooSmallChangesNothing) {
  const Bytes shape = Packed4x2();
  MemHandle small = AllocHandle(20, MEM_ZERO);
  MemHandle h = small;
  Brush::Unpack(shape.data(), uint32_t(shape.size()), &h, 0);
  EXPECT_EQ(h, small);
  auto* p = static_cast<uint8_t*>(LockHandle(small));
  EXPECT_EQ(p[0], 0);
  UnlockHandle(small);
  FreeHandle(small);

  h = 0;
  Brush::Unpack(shape.data(), uint32_t(shape.size()), &h, 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(GetHandleSize(h), 32u);
  FreeHandle(h);

  // Damaged packed data (cut short) gives nothing.
  Bytes cut(shape.begin(), shape.begin() + 24);
  h = 0;
  Brush::Unpack(cut.data(), uint32_t(cut.size()), &h, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(BrushTest, FailuresAndFreeing) {
  EXPECT_EQ(Brush::Load(&brush, &data_, "nothere.fsh", 0, 0, 0, 0), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(LoadBank(Bank({{"pict", Plain4x2()}})), ERR_UNKNOWN);
  EXPECT_EQ(brush.loaded, 1);

  ASSERT_EQ(LoadBank(Bank({{"grfx", Plain4x2()}})), ERR_NONE);
  Brush::Free(&brush);
  Brush::Free(&brush);
  EXPECT_EQ(brush.image, 0);
  EXPECT_EQ(brush.loaded, 1);
  Brush::Free(nullptr);
  // Drawing a brush without image draws nothing.
  Brush::Draw(&brush, &buffer, 10, 10);
  bool outside = false;
  EXPECT_EQ(CountSet({0, 0, 0, 0}, &outside), 0);
  EXPECT_FALSE(outside);

  // Only ".FSH" names are loaded; others leave the brush as it was.
  Put("install/DATA/test.fsh", Bank({{"grfx", Plain4x2()}}));
  Brush kept{};
  kept.width = 77;
  EXPECT_EQ(LoadBrushFile(&kept, &data_, "test.bmp", 0, 0, 0), ERR_NONE);
  EXPECT_EQ(kept.width, 77);
  EXPECT_EQ(kept.loaded, 0);
  EXPECT_EQ(LoadBrushFile(&kept, &data_, "TEST.Fsh", 0, 0, 0), ERR_NONE);
  EXPECT_EQ(kept.width, 4);
  Brush::Free(&kept);

  // A brush drawn while unloaded draws nothing.
  Brush unloaded{};
  Brush::Draw(&unloaded, &buffer, 5, 5);
  Rect out{};
  Brush::DrawScaledIfLoaded(&unloaded, &buffer, &out, 4, 4, 5, 5, nullptr);
  EXPECT_EQ(out, kEmptyRect);
  EXPECT_EQ(CountSet({0, 0, 0, 0}, &outside), 0);
}

TEST_F(BrushTest, ClippedDrawsReportTheDrawnArea) {
  std::vector<uint16_t> px(6 * 4, R);
  ASSERT_EQ(LoadBank(Bank({{"grfx", Cat(Header(SHAPE_16BIT, 0, 6, 4, 0, 0), Pixels16(px))}})), ERR_NONE);
  struct Case {
    int x, y;
    Rect clip;
    Rect expect;
  };
  const Case cases[] = {
      {2, 2, {0, 0, 32, 24}, {2, 2, 8, 6}},
      {2, 2, {4, 3, 6, 20}, {4, 3, 6, 6}},
      {29, 22, {0, 0, 40, 40}, {29, 22, 32, 24}},  // the window bounds the clip
      {10, 10, {0, 0, 10, 10}, kEmptyRect},
      {-6, 0, {0, 0, 32, 24}, kEmptyRect},
  };
  for (const Case& c : cases) {
    Clear(buffer.window, 0);
    Rect out{7, 7, 7, 7};
    Brush::DrawClipped(&brush, &buffer, c.x, c.y, &out, &c.clip);
    EXPECT_EQ(out, c.expect) << c.x << "," << c.y;
    bool outside = false;
    const int area = c.expect == kEmptyRect ? 0 : (c.expect.right - c.expect.left) * (c.expect.bottom - c.expect.top);
    EXPECT_EQ(CountSet(c.expect == kEmptyRect ? Rect{0, 0, 0, 0} : c.expect, &outside), area);
    EXPECT_FALSE(outside);
  }
  EXPECT_EQ(buffer.window->maxx, 32) << "the window's clip is given back";
}

TEST_F(BrushTest, ScaledDrawsPlaceTheScaledHotSpot) {
  // 8 x 4, left half red, right half green, hot spot (4, 4).
  std::vector<uint16_t> px;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) px.push_back(x < 4 ? R : G);
  ASSERT_EQ(LoadBank(Bank({{"grfx", Cat(Header(SHAPE_16BIT, 0, 8, 4, 4, 4), Pixels16(px))}})), ERR_NONE);
  Rect out{};
  Brush::DrawScaled(&brush, &buffer, &out, 4, 2, 10, 10, nullptr);
  EXPECT_EQ(out, (Rect{8, 8, 12, 10}));
  bool outside = false;
  EXPECT_EQ(CountSet(out, &outside), 8);
  EXPECT_FALSE(outside);
  EXPECT_EQ(At(8, 8), R);
  EXPECT_EQ(At(9, 9), R);
  EXPECT_EQ(At(10, 8), G);
  EXPECT_EQ(At(11, 9), G);

  Clear(buffer.window, 0);
  Brush::DrawScaled(&brush, &buffer, &out, 16, 8, 10, 10, nullptr);  // twice the size
  EXPECT_EQ(out, (Rect{2, 2, 18, 10}));
  EXPECT_EQ(CountSet(out, &outside), 16 * 8);
  EXPECT_EQ(At(9, 5), R);
  EXPECT_EQ(At(10, 5), G);

  Clear(buffer.window, 0);
  Brush::DrawScaled(&brush, &buffer, &out, 0, 8, 10, 10, nullptr);
  EXPECT_EQ(out, kEmptyRect);
  EXPECT_EQ(CountSet({0, 0, 0, 0}, &outside), 0);

  // Clipped, and packed images scale the same.
  Brush::Free(&brush);
  ASSERT_EQ(LoadBank(Bank({{"grfx", Cat(Header(SHAPE_PACKED | SHAPE_16BIT, 0, 8, 4, 4, 4), restest::PackLiterals(Pixels16(px)))}})),
            ERR_NONE);
  const Rect clip{0, 0, 9, 32};
  Brush::DrawScaled(&brush, &buffer, &out, 4, 2, 10, 10, &clip);
  EXPECT_EQ(out, (Rect{8, 8, 9, 10}));
  EXPECT_EQ(CountSet(out, &outside), 2);
  EXPECT_FALSE(outside);
  EXPECT_EQ(brush.image, 0);
}

// An 8-bit 4 x 2 image with its own 32-bit colour table; index 255 is the
// key.
Bytes Paletted4x2(bool translucent) {
  std::vector<uint32_t> clut(256, 0xFF000000);
  clut[1] = 0xFFFF0000;
  clut[2] = 0xFF00FF00;
  Bytes h = Header(SHAPE_8BIT, 24, 4, 2, 0, 0);
  if (translucent) h[13] |= 0x40;
  return Cat(Cat(h, Bytes{1, 255, 2, 1, 2, 2, 255, 1}), Clut32(clut));
}

TEST_F(BrushTest, DepthDrawsStampTheDepthUnderTheImage) {
  ASSERT_EQ(LoadBank(Bank({{"grfx", Paletted4x2(true)}})), ERR_NONE);
  Window* depth = createwindow(32, 24, 16, 0);
  ASSERT_NE(depth, nullptr);
  Clear(depth, 0xFFFE);
  Rect out{};
  Brush::DrawWithDepth(&brush, &buffer, 3, 4, &out, nullptr, 0x1234, depth);
  EXPECT_EQ(out, (Rect{3, 4, 7, 6}));
  EXPECT_EQ(At(3, 4), R);
  EXPECT_EQ(At(4, 4), 0) << "key pixel left out";
  EXPECT_EQ(At(5, 4), G);
  EXPECT_EQ(At(depth, 3, 4), 0x1234);
  EXPECT_EQ(At(depth, 4, 4), 0xFFFE) << "no depth under a left-out pixel";
  EXPECT_EQ(At(depth, 6, 5), 0x1234);
  EXPECT_EQ(At(depth, 5, 5), 0xFFFE);
  EXPECT_EQ(At(depth, 7, 4), 0xFFFE);
  // The image's colours are back after the stamp.
  Clear(buffer.window, 0);
  Brush::Draw(&brush, &buffer, 0, 0);
  EXPECT_EQ(At(0, 0), R);
  disposewindow(depth);
}

TEST_F(BrushTest, OccludedScaledDrawsHideBehindNearerDepths) {
  ASSERT_TRUE(CreateScratchWindow());
  ASSERT_EQ(LoadBank(Bank({{"grfx", Paletted4x2(false)}})), ERR_NONE);
  Window* depth = createwindow(32, 24, 16, 0);
  ASSERT_NE(depth, nullptr);
  Rect out{};

  // All nearer: nothing shows.
  Clear(depth, 100);
  Brush::DrawScaledOccluded(&brush, &buffer, &out, 8, 4, 2, 2, depth, 500, nullptr);
  bool outside = false;
  EXPECT_EQ(CountSet({0, 0, 0, 0}, &outside), 0);

  // All farther: the scaled image shows except its last column and row.
  Clear(depth, 600);
  Brush::DrawScaledOccluded(&brush, &buffer, &out, 8, 4, 2, 2, depth, 500, nullptr);
  EXPECT_EQ(out, (Rect{2, 2, 9, 5}));
  // 7 x 3 pixels, less the key pixels of the doubled image: rows 0 and 1
  // from "1 255 2 1" and row 2 from "2 2 255 1" each lose two.
  EXPECT_EQ(CountSet(out, &outside), 7 * 3 - 6);
  EXPECT_FALSE(outside);
  EXPECT_EQ(At(2, 2), R);
  EXPECT_EQ(At(3, 2), R);
  EXPECT_EQ(At(4, 2), 0) << "index 255 is left out";
  EXPECT_EQ(At(6, 2), G);

  // Nearer on the left half only: the right half shows, and with the depth
  // stamp the depth window takes the image's depth there.
  Clear(buffer.window, 0);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 6; ++x) putleint(depth->base + depth->rowtable[y] + depth->coltable[x], 100, 2);
  Brush::DrawScaledOccludedWithDepth(&brush, &buffer, &out, 8, 4, 2, 2, depth, 500, nullptr);
  EXPECT_EQ(At(5, 2), 0);
  EXPECT_EQ(At(6, 2), G);
  EXPECT_EQ(At(depth, 5, 2), 100);
  EXPECT_EQ(At(depth, 6, 2), 500);
  EXPECT_EQ(At(depth, 9, 2), 600);
  disposewindow(depth);
  FreeScratchWindow();
}

// An animation keeps its frame locked from one draw to the next; the
// occluded draws leave a caller's lock as they found it, and take none of
// their own away with them.
TEST_F(BrushTest, OccludedDrawsLeaveTheCallersLockAsTheyFoundIt) {
  ASSERT_TRUE(CreateScratchWindow());
  ASSERT_EQ(LoadBank(Bank({{"grfx", Paletted4x2(false)}})), ERR_NONE);
  Window* depth = createwindow(32, 24, 16, 0);
  ASSERT_NE(depth, nullptr);
  Clear(depth, 600);
  Rect out{};
  for (const bool stamp : {false, true}) {
    SCOPED_TRACE(stamp ? "with the depth stamp" : "occluded");
    ASSERT_EQ(Brush::Lock(&brush), ERR_NONE);
    uint8_t* const held = brush.lockedShape;
    for (int pass = 0; pass < 2; ++pass) {
      Clear(buffer.window, 0);
      if (stamp)
        Brush::DrawScaledOccludedWithDepth(&brush, &buffer, &out, 8, 4, 2, 2, depth, 500, nullptr);
      else
        Brush::DrawScaledOccluded(&brush, &buffer, &out, 8, 4, 2, 2, depth, 500, nullptr);
      EXPECT_EQ(brush.lockedShape, held) << "pass " << pass;
      EXPECT_EQ(At(2, 2), R) << "pass " << pass;
    }
    Brush::Unlock(&brush);
    Clear(depth, 600);
    Brush::DrawScaledOccluded(&brush, &buffer, &out, 8, 4, 2, 2, depth, 500, nullptr);
    EXPECT_EQ(brush.lockedShape, nullptr) << "a draw of an unlocked brush leaves it unlocked";
  }
  disposewindow(depth);
  FreeScratchWindow();
}

}  // namespace
