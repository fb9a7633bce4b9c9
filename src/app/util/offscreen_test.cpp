/*
 * Exercises the offscreen buffers on a 40 x 30, 16-bit screen held in memory. Drawing goes into
 * the drawn buffer, InvalidateScreenRect records zones, and FlushScreen copies those zones to the
 * display window, where the tests read pixels back. Further tests cover the copies, fills,
 * palettes, depth masks and pixel access on the same kind of buffers. Much of the state is global
 * (display window, zone list, active flags, exclude rectangle), so the fixture or the test that
 * changes it has to put it back.
 */
#include "app/util/offscreen.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "app/util/app_globals.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/windisplay.h"

using gfxtest::pixelof;

namespace {

constexpr int W = 40, H = 30;

// A small screen whose display window is a memory window.
class Buffers : public gfxtest::GfxTest {
 protected:
  // The order matters: CreateDisplay fails while gdisplaywindow is null, so the window is made and
  // stored first. The final zonereset lets a test count zones from zero.
  void SetUp() override {
    GfxTest::SetUp();
    gScreenWidth = W;
    gScreenHeight = H;
    SetAppActive(true);
    display_ = createwindow(W, H, 16, 0);
    gdisplaywindow = display_;
    const Rect screen{0, 0, W, H};
    ASSERT_TRUE(CreateDisplay(&screen, 16));
    zonereset();
  }
  // DisposeDisplay leaves the display window alive, so the fixture frees it through its own
  // pointer. That also works for a test that has set gdisplaywindow to null.
  void TearDown() override {
    DisposeDisplay();
    SetExcludeRect(nullptr, 0);
    gdisplaywindow = nullptr;
    releasewindow();
    disposewindow(display_);
    gScreenWidth = 800;
    gScreenHeight = 600;
    SetAppActive(true);
    GfxTest::TearDown();
  }
  // The index is looked up at each call, so a reference kept by a caller would not follow a change
  // of gDrawnOffscreen.
  OffscreenBuffer& Drawn() { return gOffscreens[gDrawnOffscreen]; }
  // Writes the low byte first, straight through the row and column offset tables. Nothing is
  // clipped here, so x and y must lie inside the bitmap.
  static void Put(Window* w, int x, int y, uint16_t v) {
    uint8_t* p = w->base + w->rowtable[y] + w->coltable[x];
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  }
  // Fills a window with a pattern that differs at every pixel.
  static void Pattern(Window* w, uint16_t salt) {
    // The row step of 64 exceeds the width of 40, so rows cannot share values: the last pixel of a
    // 40 x 30 window gets salt + 29 * 64 + 39 = salt + 1895. A window wider than 64 would repeat
    // values.
    for (int y = 0; y < w->height; ++y)
      for (int x = 0; x < w->width; ++x) Put(w, x, y, uint16_t(salt + y * 64 + x));
  }
  // Returns a copy, which stays valid when the zone list is reset or grows.
  std::vector<Zone> Zones() { return std::vector<Zone>(zonelist(), zonelist() + zonecount()); }
  Window* display_ = nullptr;
};

}  // namespace

TEST_F(Buffers, CreateDisplayMakesTheThreeBuffers) {
  EXPECT_EQ(gDisplay.window, display_);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(gOffscreens[i].window, nullptr) << i;
    EXPECT_EQ(gOffscreens[i].window->width, W);
    EXPECT_EQ(gOffscreens[i].window->height, H);
    EXPECT_EQ(gOffscreens[i].window->bpp, 16);
    EXPECT_EQ(gOffscreens[i].rect, (Rect{0, 0, W, H}));
  }
  // The drawn and aux buffers carry depth, the erase buffer does not; code that reads a zbuffer
  // has to respect that.
  ASSERT_NE(gOffscreens[gDrawnOffscreen].zbuffer, nullptr);
  ASSERT_NE(gOffscreens[gAuxOffscreen].zbuffer, nullptr);
  EXPECT_EQ(gOffscreens[gEraseOffscreen].zbuffer, nullptr);
  EXPECT_EQ(gOffscreens[gDrawnOffscreen].zbuffer->bpp, 16);
  for (uint32_t p : gfxtest::pixelsof(Drawn().window)) ASSERT_EQ(p, 0u);
  // Disposing never frees the display window.
  DisposeDisplay();
  EXPECT_EQ(gDisplay.window, nullptr);
  // The id can still be read because the window was not freed. TearDown calls DisposeDisplay again
  // after this, so a second call must do no harm.
  EXPECT_EQ(display_->id, WINDOW_ID);
}

TEST_F(Buffers, CreateDisplayWithoutADisplayWindowFails) {
  // SetUp has already made a display, so it is taken down before creation is tried without a
  // window.
  DisposeDisplay();
  gdisplaywindow = nullptr;
  const Rect screen{0, 0, W, H};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CreateDisplay(&screen, 16));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to create display"), std::string::npos);
}

TEST_F(Buffers, InvalidateGrowsClampsAndIgnoresTheEmptyRectangle) {
  const Rect empty = kEmptyRect;
  // The empty rectangle must be dropped before it is grown, or the added border would turn it into
  // a real zone.
  InvalidateScreenRect(&empty);
  EXPECT_EQ(zonecount(), 0);
  EXPECT_FALSE(IsScreenDirty());
  const Rect whole{0, 0, W, H};
  InvalidateScreenRect(&whole);
  const Rect inner{5, 6, 10, 12};
  InvalidateScreenRect(&inner);
  const Rect past{-10, 25, 100, 200};
  InvalidateScreenRect(&past);
  auto z = Zones();
  ASSERT_EQ(z.size(), 3u);
  // Rect excludes its right and bottom edges while a zone includes its maximum, so the 40 x 30
  // screen becomes 0..39 by 0..29.
  EXPECT_EQ((Rect{z[0].minx, z[0].miny, z[0].maxx, z[0].maxy}), (Rect{0, 0, W - 1, H - 1}));
  // The last pixel inside is (9, 11); one pixel of growth gives 4..10 by 5..12. The zone stays
  // separate although the first one already covers it.
  EXPECT_EQ((Rect{z[1].minx, z[1].miny, z[1].maxx, z[1].maxy}), (Rect{4, 5, 10, 12}));
  EXPECT_EQ((Rect{z[2].minx, z[2].miny, z[2].maxx, z[2].maxy}), (Rect{0, 24, W - 1, H - 1}));
  EXPECT_TRUE(IsScreenDirty());
  // Inactive: nothing is marked.
  zonereset();
  // TearDown sets the application active again, so this does not leak into later tests.
  SetAppActive(false);
  InvalidateScreenRect(&inner);
  EXPECT_EQ(zonecount(), 0);
}

TEST_F(Buffers, FlushPresentsOnlyTheMarkedRectangles) {
  // The whole buffer is filled, so a flush that copied too much would show up outside the marked
  // rectangle.
  FillBufferRect(&Drawn(), 0, 0, W, H, 0x1234);
  // Covers x 10 to 11 and y 10, which grows to x 9 to 12 and y 9 to 11.
  const Rect r{10, 10, 12, 11};
  InvalidateScreenRect(&r);
  FlushScreen();
  EXPECT_FALSE(IsScreenDirty());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      bool in = x >= 9 && x <= 12 && y >= 9 && y <= 11;  // grown by one pixel
      ASSERT_EQ(pixelof(display_, x, y), in ? 0x1234u : 0u) << x << "," << y;
    }
  // The zones were emptied: a later frame shows only its own rectangle.
  FillBufferRect(&Drawn(), 0, 0, W, H, 0x4321);
  const Rect s{0, 0, 1, 1};
  InvalidateScreenRect(&s);
  FlushScreen();
  EXPECT_EQ(pixelof(display_, 0, 0), 0x4321u);
  // The drawn buffer holds 0x4321 here too, so the old value proves that the first zone was not
  // presented again.
  EXPECT_EQ(pixelof(display_, 10, 10), 0x1234u);
}

TEST_F(Buffers, InactiveFlushKeepsTheDirtyFlagAndShowsNothing) {
  FillBufferRect(&Drawn(), 0, 0, W, H, 0x7777);
  const Rect r{0, 0, 4, 4};
  // Marked while still active, since an inactive application records no zones.
  InvalidateScreenRect(&r);
  SetAppActive(false);
  FlushScreen();
  EXPECT_TRUE(IsScreenDirty());
  EXPECT_EQ(pixelof(display_, 1, 1), 0u);
  SetAppActive(true);
  // Nothing is marked again before this flush, so the pixels it shows come from the zone kept
  // through the inactive one.
  FlushScreen();
  EXPECT_FALSE(IsScreenDirty());
  EXPECT_EQ(pixelof(display_, 1, 1), 0x7777u);
}

// The display window goes away (minimised, covered by another program)
// while a shot is flown, which flushes what it draws as it goes; those
// flushes reach no screen. Once the window is back the next flush shows the
// whole picture, not only its own rectangle; from then on rectangles again.
TEST_F(Buffers, TheFirstFlushAfterTheDisplayWasAwayShowsTheWholePicture) {
  // displayactive is not part of the fixture's state, so the test saves it here and restores it at
  // the end.
  const int was = displayactive.load();
  displayactive.store(1);
  FillBufferRect(&Drawn(), 0, 0, W, H, 0x1111);
  const Rect first{0, 0, 2, 2};
  InvalidateScreenRect(&first);
  FlushScreen();
  // Shows that a flush with no absence before it copies just its rectangle; otherwise the full
  // copy below would prove nothing.
  ASSERT_EQ(pixelof(display_, 20, 20), 0u);
  displayactive.store(0);  // away
  FillBufferRect(&Drawn(), 0, 0, W, H, 0x2222);
  const Rect away{20, 20, 22, 22};
  InvalidateScreenRect(&away);
  FlushScreen();
  // The display here is plain memory that a flush could still have written to, so it is cleared by
  // hand to stand for a screen that received nothing.
  FillBufferRect(&gDisplay, 0, 0, W, H, 0);  // what reached the screen: nothing
  displayactive.store(1);  // back
  const Rect back{0, 0, 1, 1};
  InvalidateScreenRect(&back);
  FlushScreen();
  // The marked rectangle reaches no farther than (1, 1), so 0x2222 at (39, 29) can come only from
  // a whole-picture copy.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(pixelof(display_, x, y), 0x2222u) << x << "," << y;
  FillBufferRect(&Drawn(), 0, 0, W, H, 0x3333);
  InvalidateScreenRect(&back);
  FlushScreen();
  EXPECT_EQ(pixelof(display_, 0, 0), 0x3333u);
  // The drawn buffer now holds 0x3333 everywhere; the older value shows that the whole picture was
  // owed once, not for good.
  EXPECT_EQ(pixelof(display_, 20, 20), 0x2222u) << "only the rectangle again";
  displayactive.store(was);
}

// What a display missed while away is that display's: a display made
// after it was disposed starts with rectangles, not a whole picture.
TEST_F(Buffers, ANewDisplayOwesNoWholePictureForTheOneBeforeIt) {
  const int was = displayactive.load();
  displayactive.store(1);
  const Rect corner{0, 0, 2, 2};
  InvalidateScreenRect(&corner);
  FlushScreen();
  displayactive.store(0);  // away, and a flush missed
  // This missed flush is what makes the old display owe a whole picture. Without it the test would
  // pass even if the debt were carried over.
  InvalidateScreenRect(&corner);
  FlushScreen();
  displayactive.store(1);
  DisposeDisplay();
  const Rect screen{0, 0, W, H};
  ASSERT_TRUE(CreateDisplay(&screen, 16));
  zonereset();
  // With the display at 0 and the drawn buffer at 0x1111, any pixel outside the corner that turns
  // 0x1111 gives away a full copy.
  FillBufferRect(&gDisplay, 0, 0, W, H, 0);
  FillBufferRect(&Drawn(), 0, 0, W, H, 0x1111);
  InvalidateScreenRect(&corner);
  FlushScreen();
  EXPECT_EQ(pixelof(display_, 0, 0), 0x1111u);
  EXPECT_EQ(pixelof(display_, 20, 20), 0u) << "the whole picture for the display before";
  displayactive.store(was);
}

TEST_F(Buffers, CopyBufferRectPlainAndScaled) {
  OffscreenBuffer& src = gOffscreens[gEraseOffscreen];
  // The salt keeps source values at 0x100 or above, so a copied pixel cannot be mistaken for the
  // zeros of the untouched destination.
  Pattern(src.window, 0x100);
  const Rect same{3, 4, 7, 6};
  EXPECT_EQ(CopyBufferRect(&Drawn(), &same, &src, &same), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      bool in = x >= 3 && x < 7 && y >= 4 && y < 6;
      ASSERT_EQ(pixelof(Drawn().window, x, y), in ? pixelof(src.window, x, y) : 0u) << x << "," << y;
    }
  // A source twice the size halves the picture.
  const Rect big{0, 0, 8, 4}, small{20, 20, 24, 22};
  // Scaling picks single source pixels and does not average: destination (23, 21) takes source (6,
  // 2).
  CopyBufferRect(&Drawn(), &small, &src, &big);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(pixelof(Drawn().window, 20 + x, 20 + y), pixelof(src.window, 2 * x, 2 * y)) << x << "," << y;
  EXPECT_EQ(pixelof(Drawn().window, 24, 20), 0u);
  EXPECT_EQ(pixelof(Drawn().window, 20, 22), 0u);
  // Partly off the buffer: clipped, never written outside.
  const Rect off{W - 2, H - 1, W + 6, H + 3};
  // Both rectangles are 8 x 4, so this is a plain copy of which two columns and one row fit.
  // Destination (39, 29) is one column in from (38, 29) and so takes source (1, 0).
  CopyBufferRect(&Drawn(), &off, &src, &big);
  EXPECT_EQ(pixelof(Drawn().window, W - 1, H - 1), pixelof(src.window, 1, 0));
}

TEST_F(Buffers, ScaledCopyFromAShallowerBufferConvertsFirst) {
  // 8-bit source over the grey palette: index i is (i, i, i).
  // The buffer's own palette is the one applied for the copy.
  PaletteEntry grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  OffscreenBuffer src{};
  const Rect srcRect{0, 0, 4, 2};
  ASSERT_EQ(OffscreenBuffer::Create(&srcRect, 8, grey, 0, &src), 0);
  EXPECT_EQ(src.palette[200].green, 200);
  setwindow(src.window);
  fillrect(0, 0, 4, 2, 100);
  // Overwrites the right half, leaving columns 0 and 1 at index 100 and columns 2 and 3 at index
  // 200.
  fillrect(2, 0, 2, 2, 200);
  releasewindow();
  const Rect dst{10, 10, 12, 11};  // half the size
  CopyBufferRect(&Drawn(), &dst, &src, &srcRect);
  // 12 << 11 | 25 << 5 | 12 gives 0x632C. Scaling the raw indexes without converting them would
  // leave 100 here.
  EXPECT_EQ(pixelof(Drawn().window, 10, 10), 0x632Cu);  // 100 >> 3, 100 >> 2, 100 >> 3
  // Column 1 of the halved picture takes source column 2, index 200: 25 << 11 | 50 << 5 | 25 gives
  // 0xCE59.
  EXPECT_EQ(pixelof(Drawn().window, 11, 10), 0xCE59u);
  EXPECT_EQ(pixelof(Drawn().window, 12, 10), 0u);
  // This buffer belongs to the test and not to the display, so DisposeDisplay would not free it.
  OffscreenBuffer::Dispose(&src);
}

TEST_F(Buffers, CopyZBufferRectOnlyForEqualRectangles) {
  OffscreenBuffer& aux = gOffscreens[gAuxOffscreen];
  Pattern(aux.zbuffer, 1);
  const Rect a{0, 0, 5, 5}, b{0, 0, 5, 6};
  // Sizes 5 x 5 and 5 x 6 differ, and depth is never scaled, so the call must leave the
  // destination at 0.
  CopyZBufferRect(&Drawn(), &a, &aux, &b);
  for (uint32_t p : gfxtest::pixelsof(Drawn().zbuffer)) ASSERT_EQ(p, 0u);
  CopyZBufferRect(&Drawn(), &a, &aux, &a);
  EXPECT_EQ(pixelof(Drawn().zbuffer, 4, 4), pixelof(aux.zbuffer, 4, 4));
  EXPECT_EQ(pixelof(Drawn().zbuffer, 5, 4), 0u);
}

TEST_F(Buffers, FillsAndClear) {
  // The right and bottom edges are excluded, so (1, 1) to (3, 2) covers two pixels in one row.
  FillBufferRectRGB(&Drawn(), 1, 1, 3, 2, 0x0000FF);  // 0x00BBGGRR: red
  EXPECT_EQ(pixelof(Drawn().window, 1, 1), 0xF800u);
  EXPECT_EQ(pixelof(Drawn().window, 2, 1), 0xF800u);
  EXPECT_EQ(pixelof(Drawn().window, 3, 1), 0u);
  EXPECT_EQ(pixelof(Drawn().window, 1, 2), 0u);
  FillBufferRectRGB(&Drawn(), 0, 0, 1, 1, 0xFF0000);  // blue
  EXPECT_EQ(pixelof(Drawn().window, 0, 0), 0x001Fu);
  // ClearBuffer takes a raw pixel value, unlike the RGB fills above, so 5 is stored unconverted.
  ClearBuffer(&Drawn(), 5);
  for (uint32_t p : gfxtest::pixelsof(Drawn().window)) ASSERT_EQ(p, 5u);
}

TEST_F(Buffers, PalettesActOnTheDisplayRecordOnly) {
  PaletteEntry pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = PaletteEntry{uint8_t(255 - i), uint8_t(i), 7, 0};
  OffscreenBuffer& erase = gOffscreens[gEraseOffscreen];
  PaletteEntry before[256];
  std::memcpy(before, erase.palette, sizeof before);
  // The erase buffer is not the display, so its stored palette must stay as it was.
  SetBufferPalette(&erase, pal);
  EXPECT_EQ(std::memcmp(before, erase.palette, sizeof before), 0);
  SetDisplayPalette(pal);
  EXPECT_EQ(std::memcmp(gDisplay.palette, pal, sizeof pal), 0);
  uint8_t rgb[3];
  getpalette(10, 1, rgb);
  // Entry 10 was built as (255 - 10, 10, 7), and the library's palette has to hold it as well as
  // the display record.
  EXPECT_EQ(rgb[0], 245);
  EXPECT_EQ(rgb[1], 10);
  EXPECT_EQ(rgb[2], 7);
}

TEST(PaletteRange, CopiesTheRangeBoundedAndForcesReservedColours) {
  PaletteEntry pal[256];
  std::memset(pal, 0x55, sizeof pal);
  // first 48, count 2, then the two entries.
  const uint8_t range[] = {48, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  // First index and count are little-endian 32-bit values. Entry 48 becomes 1, 2, 3, 4 and entry
  // 49 becomes 5, 6, 7, 8.
  LoadPaletteRange(range, sizeof range, pal);
  EXPECT_EQ(pal[48].red, 1);
  EXPECT_EQ(pal[48].blue, 3);
  EXPECT_EQ(pal[49].green, 6);
  EXPECT_EQ(pal[50].red, 0x55);
  // Indexes 194, 201, 206, 220 and 0 lie outside the range 48 to 49, yet they change, because the
  // reserved colours are set whatever the record holds.
  EXPECT_EQ(pal[194].red, 255);
  EXPECT_EQ(pal[201].blue, 204);
  EXPECT_EQ(pal[206].green, 220);
  EXPECT_EQ(pal[220].red, 252);
  EXPECT_EQ(pal[0].red, 0);
  // A count beyond the record, and indexes past the palette, are dropped.
  const uint8_t lying[] = {254, 0, 0, 0, 100, 0, 0, 0, 9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7};
  // The record claims 100 entries but its 20 bytes hold (20 - 8) / 4 = 3. Those aim at 254, 255
  // and 256, and the last is dropped.
  LoadPaletteRange(lying, sizeof lying, pal);
  EXPECT_EQ(pal[254].red, 9);
  EXPECT_EQ(pal[255].red, 8);
}

TEST_F(Buffers, MarkMaskByDepth) {
  Window* mask = make(6, 2, 8);
  Window* depth = make(6, 2, 16);
  auto reset = [&](uint8_t fill) {
    setwindow(mask);
    fillrect(0, 0, 6, 2, fill);
    releasewindow();
  };
  for (int x = 0; x < 6; ++x) {
    Put(depth, x, 0, uint16_t(x * 100));  // 0, 100, ..., 500
    Put(depth, x, 1, 0xFFFF);
  }
  const Rect all{0, 0, 6, 2};
  reset(1);
  // No depth is below a limit of 0, so nothing is marked.
  MarkMaskByDepth(mask, &all, depth, &all, 0, 9);
  for (uint32_t p : gfxtest::pixelsof(mask)) ASSERT_EQ(p, 1u);
  MarkMaskByDepth(mask, &all, depth, &all, 250, 9);
  // Depths 0, 100 and 200 are below 250; 300 and up are not.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(pixelof(mask, x, 0), x < 3 ? 9u : 1u) << x;
  EXPECT_EQ(pixelof(mask, 0, 1), 1u);
  // An exclude rectangle nearer than the limit that overlaps: every depth
  // below 0xFFFF counts.
  Rect exclude{2, 0, 3, 1};
  SetExcludeRect(&exclude, 100);
  Rect got;
  uint16_t gotDepth = 0;
  ASSERT_TRUE(GetExcludeRect(&got, &gotDepth));
  EXPECT_EQ(got, exclude);
  EXPECT_EQ(gotDepth, 100);
  reset(1);
  MarkMaskByDepth(mask, &all, depth, &all, 200, 9);
  // The exclude depth 100 is nearer than the limit 200, so even the depth 500 at x = 5 is marked.
  // Row 1 holds 0xFFFF and stays out.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(pixelof(mask, x, 0), 9u) << x;
  EXPECT_EQ(pixelof(mask, 0, 1), 1u);
  SetExcludeRect(nullptr, 0);
  EXPECT_FALSE(GetExcludeRect(&got, &gotDepth));
  // Four untouched bytes in a row are passed over together.
  reset(0xFF);
  // Byte 4 falls outside the first group of four, so it is tested by itself and its depth of 0
  // marks it. Bytes 0 to 2 also have depths below 250 but are skipped with their group.
  Put(depth, 4, 0, 0);
  MarkMaskByDepth(mask, &all, depth, &all, 250, 9);
  EXPECT_EQ(pixelof(mask, 0, 0), 0xFFu);
  EXPECT_EQ(pixelof(mask, 3, 0), 0xFFu);
  EXPECT_EQ(pixelof(mask, 4, 0), 9u);
  // A rectangle outside its window marks nothing.
  reset(1);
  const Rect outside{10, 10, 20, 20};
  MarkMaskByDepth(mask, &outside, depth, &all, 250, 9);
  for (uint32_t p : gfxtest::pixelsof(mask)) ASSERT_EQ(p, 1u);
}

TEST_F(Buffers, CopyPixelsByDepthCopiesFartherPixelsOnly) {
  OffscreenBuffer& erase = gOffscreens[gEraseOffscreen];
  FillBufferRect(&erase, 0, 0, W, H, 0x0F0F);
  std::vector<uint16_t> depth(size_t(W) * H, 10);
  depth[size_t(2) * W + 3] = 50;
  depth[size_t(2) * W + 4] = 49;
  // The rectangle runs 10 past both edges and must be clipped. Depth rows are W apart, so (3, 2)
  // reads element 83; its 50 equals the limit and is copied, while 49 is not.
  CopyPixelsByDepth(&Drawn(), &erase, 0, 0, W + 10, H + 10, depth.data(), 50);
  EXPECT_EQ(pixelof(Drawn().window, 3, 2), 0x0F0Fu);
  EXPECT_EQ(pixelof(Drawn().window, 4, 2), 0u);
  EXPECT_EQ(pixelof(Drawn().window, 0, 0), 0u);
  // A limit of 0 lets any depth through, so here the 1 x 1 rectangle alone bounds the copy.
  CopyPixelsByDepth(&Drawn(), &erase, 0, 0, 1, 1, depth.data(), 0);
  EXPECT_EQ(pixelof(Drawn().window, 0, 0), 0x0F0Fu);
  EXPECT_EQ(pixelof(Drawn().window, 1, 0), 0u);
}

TEST_F(Buffers, PixelAccessAndSizes) {
  int32_t w = 0, h = 0;
  uint8_t* p = LockBufferPixels(&Drawn(), &w, &h);
  // The pixels start 16 bytes into the window's base.
  EXPECT_EQ(p, Drawn().window->base + 16);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
  EXPECT_EQ(UnlockBufferPixels(&Drawn()), 0);
  OffscreenBuffer none{};
  EXPECT_EQ(LockBufferPixels(&none, &w, &h), nullptr);
  // Unlocking returns 0 for a buffer with a window and 1 for one without.
  EXPECT_EQ(UnlockBufferPixels(&none), 1);
  setwindowclip(Drawn().window, 2, 3, 12, 8);
  // The window size follows the clip, 12 - 2 by 8 - 3, while the bitmap size ignores it.
  GetWindowSize(Drawn().window, &w, &h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 5);
  GetBitmapSize(Drawn().window, &w, &h);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
  w = h = 77;
  // A null window leaves the outputs alone, so callers must set them beforehand.
  GetWindowSize(nullptr, &w, &h);
  EXPECT_EQ(w, 77);
}
