/*
 * Checks the font code by drawing into windows in memory and comparing pixels. A test either takes
 * the built-in font or has makefont assemble a small image, then selects a window, sets font and
 * colours, draws, and reads the result back. The fixture starts the memory manager before the
 * windows and clears the text state on both sides of each test, because that state is shared by
 * the whole process. The row renderers are held against slow pixel-by-pixel versions kept here,
 * and fatal errors run in child processes.
 */
#include "lib/font/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/debugbox.h"
#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"
#include "lib/sys/shape_types.h"
#include "lib/sys/windisplay.h"

using namespace gfxtest;

namespace {

// A hand-made FNT image: records given as {code, w, h, sx, sy, advance,
// xoff, yoff}, one sheet of the given type and pixel rows.
struct Rec {
  // Sizes and sheet positions are in pixels. The last three fields are stored as single bytes, so
  // an xoff of -3 goes into the image as 0xFD.
  int code, w, h, sx, sy, adv, xoff, yoff;
};
// Puts the image together in file order: a 32-byte header, 11 bytes for each record, then the
// sheet with its own shape header. Nothing is checked, so a test can also build images that the
// font code must refuse.
std::vector<uint8_t> makefont(const std::vector<Rec>& recs, uint8_t sheettype, int sw, int sh,
                              const std::vector<uint8_t>& rows, int lh = 10, const char* tag = "FNTA") {
  std::vector<uint8_t> f(32, 0);
  // Four bytes are copied whatever the tag, so it needs at least four characters; the fourth lands
  // in the version place.
  std::memcpy(f.data(), tag, 4);
  putleint(&f[0x0A], static_cast<uint32_t>(recs.size()), 2);
  // Only the second line-height part is set; the first, at 0x12, stays 0.
  f[0x13] = static_cast<uint8_t>(lh);
  putleint(&f[0x14], 32, 4);
  for (const Rec& r : recs) {
    uint8_t b[11];
    putleint(b, r.code, 2);
    b[2] = static_cast<uint8_t>(r.w);
    b[3] = static_cast<uint8_t>(r.h);
    putleint(b + 4, r.sx, 2);
    putleint(b + 6, r.sy, 2);
    b[8] = static_cast<uint8_t>(r.adv);
    b[9] = static_cast<uint8_t>(r.xoff);
    b[10] = static_cast<uint8_t>(r.yoff);
    f.insert(f.end(), b, b + 11);
  }
  // The offset is known only now that the records are in place: with one record the sheet starts
  // at 32 + 11 = 43.
  putleint(&f[0x1C], static_cast<uint32_t>(f.size()), 4);
  TestShape s = makeshape(sheettype, sw, sh, rows);
  f.insert(f.end(), s.bytes.begin(), s.bytes.end());
  return f;
}

// Bit (x, y) of the built-in glyph for code.
bool builtinbit(int code, int x, int y) {
  // The 16 bytes skipped are the sheet's shape header. The glyphs stand side by side from code 32
  // on, 8 pixels each, so a row of 111 glyphs is 111 bytes: 'A' (65) starts at pixel 8 x 33 = 264,
  // which is byte 33. The highest bit of a byte is its leftmost pixel.
  const uint8_t* sheet = defaultfont + getleint(defaultfont + 0x1C, 4) + 16;
  const int sx = 8 * (code - 32) + x;
  return sheet[y * 111 + sx / 8] >> (7 - sx % 8) & 1;
}

class FontTest : public GfxTest {
 protected:
  // The glyph buffer is a guarded allocation, so the memory manager runs.
  void SetUp() override {
    initmemmansize(256, 0x400000);
    GfxTest::SetUp();
    // Drops whatever font an earlier test left current. FontDeath depends on this when it expects
    // fortext to fail before setfont was called.
    closefonts();
  }
  void TearDown() override {
    // The reverse of SetUp: the glyph buffer and the windows go first, and the memory manager they
    // came from goes last.
    closefonts();
    GfxTest::TearDown();
    restorememman();
  }
  // Checks that the built-in glyph for code is drawn at (x, y) in colour.
  void expectglyph(const Window* w, int code, int x, int y, uint32_t colour, uint32_t back) {
    // The pixels without ink are compared too, so the area under the glyph must hold back
    // throughout before the text is drawn.
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        ASSERT_EQ(pixelof(w, x + c, y + r), builtinbit(code, c, r) ? colour : back)
            << "glyph " << code << " pixel " << c << "," << r;
  }
};

TEST_F(FontTest, BuiltInFontIsAWellFormedImage) {
  EXPECT_EQ(checkfont(defaultfont, defaultfontsize), 0);
  EXPECT_EQ(getleint(defaultfont + 0x0A, 2), 111u);
  // Every printable glyph has some ink, the space none.
  for (int code = 33; code < 127; ++code) {
    // Counts the set pixels among the 64 of the glyph's cell.
    int ink = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) ink += builtinbit(code, x, y);
    EXPECT_GT(ink, 0) << code;
  }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_FALSE(builtinbit(32, x, y));
}

TEST_F(FontTest, ARestartOfTheMemoryManagerGetsAFreshGlyphBuffer) {
  // The glyph buffer lived in the old memory manager; each way back into the
  // font code must take a new one instead of writing into the old.
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "setfont" : "restorefontstate");
    setfont(defaultfont);
    // The saved copy carries the glyphbuffer pointer of the memory manager that is about to go,
    // which makes restoring it the harder of the two ways.
    FontState saved;
    savefontstate(&saved);
    const uint32_t before = memmangeneration();
    releasewindow();
    // The windows are disposed of while their memory manager still runs, and the list is emptied
    // so that no pointer to them is left in the fixture.
    for (Window* old : windows_) disposewindow(old);
    windows_.clear();
    termrow();
    restorememman();
    initmemmansize(256, 0x400000);
    initrow();
    EXPECT_NE(memmangeneration(), before);
    Window* w = select(24, 12, 8, 0);
    if (way == 0)
      setfont(defaultfont);
    else
      restorefontstate(&saved);
    ASSERT_NE(currentfontstate().glyphbuffer, nullptr);
    textcolour(7, 0);
    settextxy(0, 0);
    fortext("A");
    expectglyph(w, 'A', 0, 0, 7, 0);
  }
}

TEST_F(FontTest, LineFeedStartsANewLineAndTheCursorFollowsTheText) {
  Window* w = select(24, 24, 8, 0);
  setfont(defaultfont);
  textcolour(7, 0);
  settextxy(0, 0);
  // 'A' moves the cursor to x = 8, the line feed takes it to x = 0 and 10 rows down, and 'B' moves
  // it to 8 again.
  fortext("A\nB");
  expectglyph(w, 'A', 0, 0, 7, 0);
  expectglyph(w, 'B', 0, 10, 7, 0);
  EXPECT_EQ(currentfontstate().cursorx, 8);
  EXPECT_EQ(currentfontstate().cursory, 10);
  EXPECT_EQ(fontheight(), 10);
}

TEST_F(FontTest, ControlCodesMoveBySpaceAndMissingGlyphsDrawNothing) {
  Window* w = select(40, 10, 8, 0);
  setfont(defaultfont);
  textcolour(7, 0);
  // The tab and code 1 each advance by the 8 pixels of a space: 'A' ends at 8, the tab at 16, 'B'
  // at 24 and code 1 at 32. The literal is split because C is a hex digit and would otherwise
  // become part of the \x01 escape.
  fortextxy("A\tB\x01" "C", 0, 0);
  expectglyph(w, 'A', 0, 0, 7, 0);
  expectglyph(w, 'B', 16, 0, 7, 0);
  expectglyph(w, 'C', 32, 0, 7, 0);
  // Code 200 has no glyph in the built-in font: no ink, no advance.
  Window* m = select(40, 10, 8, 0);
  fortextxy("\xC8" "D", 0, 0);
  expectglyph(m, 'D', 0, 0, 7, 0);
  EXPECT_EQ(currentfontstate().cursorx, 8);
  EXPECT_EQ(textpixels("\xC8" "D"), 8);
}

TEST_F(FontTest, WidthsAndExtents) {
  select(8, 8, 8, 0);
  setfont(defaultfont);
  EXPECT_EQ(textnpixels("ab", 1), 8);
  EXPECT_EQ(textpixels("ab c"), 32);
  EXPECT_EQ(textpixels("a\nb"), 16);  // a line feed has no advance
  int32_t x, y, w, h;
  textextentn("", 10, &x, &y, &w, &h);
  EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({0, 0, 0, 0}));
  // Two lines: the wider one gives 2 x 8 = 16, and the height is one line step of 10 plus the 8
  // rows of the last glyph, 18.
  textextent("AB\nC", &x, &y, &w, &h);
  EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({0, 0, 16, 18}));
  textextentn("ABCDEF", 2, &x, &y, &w, &h);
  EXPECT_EQ(w, 16);
  // A font with negative offsets: the box still holds (0, 0), and the
  // advance counts when it reaches past the ink.
  std::vector<uint8_t> f = makefont({{'A', 8, 2, 0, 0, 9, -3, -4}}, SHAPE_1BIT, 8, 2, {0xFF, 0xFF});
  setfont(f.data());
  // The ink lies in rows -4 and -3, but the box reaches down to the pen at row 0, so its height is
  // 4 and not 2.
  textextent("A", &x, &y, &w, &h);
  EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({-3, -4, 9, 4}));
  // Measuring leaves the cursor where it was.
  settextxy(5, 6);
  textextent("AAA", &x, &y, &w, &h);
  EXPECT_EQ(currentfontstate().cursorx, 5);
  EXPECT_EQ(currentfontstate().cursory, 6);
}

TEST_F(FontTest, DoubleByteDecoder) {
  const uint8_t s1[] = {0x82, 0xA0, 'A', 0x81, 0};
  const uint8_t* p = s1;
  EXPECT_EQ(nextchar16(&p), 0x82A0u);
  // A plain 'A' (0x41) comes back as the Shift-JIS full-width letter 0x8260, so a double-byte font
  // needs no records for the single-byte forms.
  EXPECT_EQ(nextchar16(&p), 0x8260u);
  EXPECT_EQ(nextchar16(&p), 0u);  // a lead byte alone ends the string
  // The decoder stops on the terminating zero, not behind it, so another call can't run off the
  // end of the string.
  EXPECT_EQ(p, s1 + 4);
  const uint8_t s2[] = {9, 200, 0};
  p = s2;
  // Control codes are passed on as they are and not widened.
  EXPECT_EQ(nextchar16(&p), 9u);
  EXPECT_EQ(nextchar8(&p), 200u);

  // A font that asks for double-byte strings draws 'A' as its wide form.
  select(8, 8, 8, 0);
  std::vector<uint8_t> f = makefont({{0x8260, 8, 1, 0, 0, 8, 0, 0}}, SHAPE_1BIT, 8, 1, {0xFF});
  // Sets the low two flag bits to 2, which marks the strings for this font as double-byte.
  putleint(&f[0x0E], 2, 2);
  setfont(f.data());
  EXPECT_EQ(textpixels("AA"), 16);
  EXPECT_EQ(textpixels("\x82\x60"), 8);
}

TEST_F(FontTest, FourBitGlyphsBlendOrUseTheRamp) {
  // Glyph 'A': 2 x 2, levels 15, 0 / 8, 0.
  std::vector<uint8_t> f = makefont({{'A', 2, 2, 0, 0, 2, 0, 0}}, SHAPE_4BIT, 2, 2, {0xF0, 0x80});
  ASSERT_EQ(checkfont(f.data(), f.size()), 0);
  Window* w = select(4, 4, 16, 0);
  setfont(f.data());
  textcolour(0xFFFF, 0);
  fortextxy("A", 1, 1);
  EXPECT_EQ(pixelof(w, 1, 1), 0xFFFFu);
  EXPECT_EQ(pixelof(w, 2, 1), 0u);
  // Level 8: 8/15 of the foreground (white of 5 and 6 bits: 248, 252)
  // over black.
  EXPECT_EQ(pixelof(w, 1, 2), (132u >> 3 << 11) | (134u >> 2 << 5) | 132u >> 3);

  Window* r = select(4, 4, 16, 0);
  settextblend(0);
  fortextxy("A", 1, 1);
  // Ramp entry 8: (0 x 7 + 255 x 8) / 16 = 127 in each channel.
  EXPECT_EQ(pixelof(r, 1, 2), (15u << 11) | (31u << 5) | 15u);
  // Without blending even the full level 15 comes from the ramp and not straight from the
  // foreground.
  EXPECT_EQ(pixelof(r, 1, 1), currentfontstate().ramp[15]);

  // On a palette window the blend goes through the palette.
  Window* p = select(4, 4, 8, 9);
  settextblend(1);
  textcolour(253, 0);
  fortextxy("A", 1, 1);
  EXPECT_EQ(pixelof(p, 1, 1), 253u);
  // Level 8: 9 x 119 / 255 + 253 x 8 / 15 = 4 + 134.
  EXPECT_EQ(pixelof(p, 1, 2), 138u);
  // Level 0 leaves the window's own pixel, here the 9 it was filled with, and not the text
  // background.
  EXPECT_EQ(pixelof(p, 2, 1), 9u);

  // Partly outside the clip, the glyph is cut there.
  Window* c = select(4, 4, 16, 0x1111);
  textcolour(0xFFFF, 0);
  // The lower clip edge is exclusive: the glyph covers rows 1 and 2, and only row 1 may change.
  setclip(0, 0, 4, 2);
  fortextxy("A", 1, 1);
  EXPECT_EQ(pixelof(c, 1, 1), 0xFFFFu);
  EXPECT_EQ(pixelof(c, 1, 2), 0x1111u);
}

// The renderers drawn pixel by pixel through the clipping pixel writers:
// the reference for the renderers that work a glyph row at a time.
const uint8_t* refsheet(const uint8_t* sheet, int32_t gy, int32_t r, int32_t rowbytes) {
  // The product is formed in 64 bits, so a large row number times the row length can't overflow.
  return sheet + static_cast<int64_t>(gy + r) * rowbytes;
}
// On a sheet the even pixel is the high half of the byte. 4-bit windows do it the other way round,
// as putpixel in colour.cpp shows.
int reflevel(const uint8_t* row, int32_t x) { return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4; }

// Clear bits are skipped, so the window shows through between the strokes; the same holds for
// level 0 in the two 4-bit versions.
void ref1(int32_t x, int32_t y, const uint8_t* sheet, int32_t gx, int32_t gy, int32_t w, int32_t h, int32_t rb) {
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c)
      if (refsheet(sheet, gy, r, rb)[(gx + c) >> 3] >> (7 - ((gx + c) & 7)) & 1)
        writepixel(x + c, y + r, currentfontstate().foreground);
}
void ref4ramp(int32_t x, int32_t y, const uint8_t* sheet, int32_t gx, int32_t gy, int32_t w, int32_t h, int32_t rb) {
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c)
      if (int k = reflevel(refsheet(sheet, gy, r, rb), gx + c)) writepixel(x + c, y + r, currentfontstate().ramp[k]);
}
void ref4blend(int32_t x, int32_t y, const uint8_t* sheet, int32_t gx, int32_t gy, int32_t w, int32_t h, int32_t rb) {
  const Window& win = currentwindow;
  // The path is chosen once for the whole glyph. A glyph cut by a clip edge takes the alpha path
  // even for those of its pixels that lie inside.
  const bool inside = x >= win.minx && y >= win.miny && x + w <= win.maxx && y + h <= win.maxy;
  const uint8_t* buffer = currentfontstate().glyphbuffer;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      const int k = reflevel(refsheet(sheet, gy, r, rb), gx + c);
      if (!k) continue;
      // The glyph buffer holds sixteen 4-byte colours in its first 64 bytes, then one 256-byte
      // table per level that maps the window's old index to the blended one. Level 8 starts at 64
      // + 8 x 256 = 2112, and the whole takes 64 + 16 x 256 = 4160 bytes, FONT_GLYPH_BUFFER_BYTES.
      if (inside && win.bpp == 8) {
        uint8_t* p = pixeladr(x + c, y + r);
        *p = buffer[64 + k * 256 + *p];
      } else {
        writepixelalpha(x + c, y + r, getleint(buffer + 4 * k, 4));
      }
    }
}

// Swaps the renderer through a saved copy, since currentfontstate gives read-only access. It comes
// after font, blend mode and colours are set, so that the copy already holds them.
void withrenderer(GlyphRenderer renderer) {
  FontState s;
  savefontstate(&s);
  s.renderer = renderer;
  restorefontstate(&s);
}

// Every renderer on every depth, with the glyphs inside the clip, cut by
// each of its edges and outside it, draws the pixels that the reference
// draws. The fonts have glyphs of odd widths, one wider than the 56 pixels
// the 1-bit renderer takes at a time, and one at the end of its sheet's rows.
TEST_F(FontTest, RowRenderersMatchPixelByPixelDrawing) {
  // 1-bit: 'A' 8 wide at 0, 'B' 61 wide at 8, 'C' 3 wide at 72 (the last
  // byte of the 80-pixel rows); 4-bit: 'A' 5 wide, 'B' 10, 'C' 7.
  std::vector<uint8_t> rows1, rows4;
  // The patterns are plain arithmetic and not random numbers, so a failing case fails the same way
  // on the next run.
  for (int y = 0; y < 9; ++y)
    for (int b = 0; b < 10; ++b) rows1.push_back(static_cast<uint8_t>((y * 37 + b * 91) ^ (b * y)));
  for (int y = 0; y < 9; ++y)
    for (int b = 0; b < 12; ++b) rows4.push_back(static_cast<uint8_t>(y * 29 + b * 53 + (b & 1) * 7));
  const std::vector<uint8_t> font1 = makefont(
      {{'A', 8, 9, 0, 0, 9, 0, 0}, {'B', 61, 7, 8, 1, 62, 1, -2}, {'C', 3, 9, 72, 0, 4, 0, 1}}, SHAPE_1BIT, 80, 9, rows1);
  const std::vector<uint8_t> font4 = makefont(
      {{'A', 5, 9, 0, 0, 6, 0, 0}, {'B', 10, 8, 6, 1, 11, -1, 0}, {'C', 7, 9, 16, 0, 7, 0, -1}}, SHAPE_4BIT, 24, 9, rows4);
  struct Font {
    const char* name;
    const uint8_t* image;
    int blend;
    GlyphRenderer reference;
  } fonts[] = {
      {"built-in", defaultfont, 1, ref1},
      {"1-bit", font1.data(), 1, ref1},
      {"4-bit ramp", font4.data(), 0, ref4ramp},
      {"4-bit blend", font4.data(), 1, ref4blend},
  };
  struct Place {
    const char* name;
    int32_t x, y, x0, y0, x1, y1;  // pen and clip
  } places[] = {
      {"inside", 3, 4, 0, 0, 100, 24},       {"cut left", -3, 4, 0, 0, 100, 24},
      {"cut by the clip's left", 3, 4, 5, 0, 100, 24}, {"cut right", 70, 4, 0, 0, 100, 24},
      {"cut top", 3, -3, 0, 0, 100, 24},     {"cut bottom", 3, 19, 0, 0, 100, 24},
      {"cut all round", 1, 2, 4, 5, 60, 8},  {"outside", 3, 4, 0, 15, 100, 24},
      {"one pixel", 3, 4, 6, 6, 7, 7},
  };
  // Six depths, four fonts and nine places make 216 pairs of windows, one drawn by the real
  // renderer and one by the reference.
  for (int bpp : {4, 8, 15, 16, 24, 32}) {
    for (const Font& f : fonts) {
      for (const Place& pl : places) {
        SCOPED_TRACE(testing::Message() << bpp << " bits, " << f.name << ", " << pl.name);
        Window* got = createwindow(100, 24, bpp, 0);
        Window* want = createwindow(100, 24, bpp, 0);
        for (Window* w : {got, want}) {
          setwindow(w);
          // Both windows get the same noise before the clip is narrowed. A blend then has varied
          // pixels to work on, and a stray write outside the clip shows up.
          for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 100; ++x) writepixel(x, y, static_cast<uint32_t>(x * 2654435761u ^ y * 40503u));
        }
        for (Window* w : {got, want}) {
          setwindow(w);
          setclip(pl.x0, pl.y0, pl.x1, pl.y1);
          setfont(f.image);
          settextblend(f.blend);
          // The colour has to fit the depth: 0xF7DE becomes 0x77DE at 15 bits and stays whole from
          // 16 bits on. The shift count stops at 24 because shifting a 32-bit value by 32 is
          // undefined.
          textcolour(bpp == 4 ? 13 : bpp == 8 ? 201 : 0xF7DE & ((1u << std::min(bpp, 24)) - 1), 3);
          if (w == want) withrenderer(f.reference);
          fortextxy("ABCA\nCB", pl.x, pl.y);
          // The text state's colours change with each window: set afresh.
          textcolour(0, 0);
        }
        // Compares the whole windows and not just the clip.
        EXPECT_EQ(pixelsof(got), pixelsof(want));
        releasewindow();
        disposewindow(got);
        disposewindow(want);
      }
    }
  }
}

TEST_F(FontTest, WhiteOnBlackColourTables) {
  select(2, 2, 32, 0);
  setfont(defaultfont);
  // The window has to be selected first, because argbtopixel converts for its depth; at 32 bits
  // the colours pass through unchanged.
  textcolour(argbtopixel(0xFFFFFFFF), argbtopixel(0xFF000000));
  const FontState& s = currentfontstate();
  uint32_t entry15;
  std::memcpy(&entry15, s.glyphbuffer + 4 * 15, 4);
  EXPECT_EQ(entry15, 0xFFFFFFFFu);
  // Ramp entry 15 is 255 x 15 / 16 = 239 = 0xEF in each channel, a little short of white, whereas
  // entry 15 of the blend colours above is the full foreground.
  EXPECT_EQ(getargb(s.ramp[15]) & 0xFFFFFF, 0xEFEFEFu);
  EXPECT_EQ(getargb(s.ramp[0]) & 0xFFFFFF, 0u);
}

TEST_F(FontTest, OpaqueTextFillsItsBoxWithTheBackground) {
  Window* w = select(40, 12, 8, 0);
  setfont(defaultfont);
  textcolour(7, 3);
  textmovf(2, 1, "%d", 42);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 40; ++x) {
      // Two glyphs of 8 x 8 drawn from (2, 1) cover columns 2 to 17 and rows 1 to 8.
      const bool box = x >= 2 && x < 18 && y >= 1 && y < 9;
      if (!box) {
        ASSERT_EQ(pixelof(w, x, y), 0u) << x << "," << y;
      }
    }
  expectglyph(w, '4', 2, 1, 7, 3);
  expectglyph(w, '2', 10, 1, 7, 3);
}

TEST_F(FontTest, CentredTextUsesTheDisplayWidthAndLeavesTheCursor) {
  Window* w = select(40, 10, 8, 0);
  setfont(defaultfont);
  textcolour(7, 0);
  settextxy(1, 2);
  const int saved = displaywidth.load();
  // Differs from the window's width of 40 on purpose: centring by the window would start the text
  // at 12 and not at 11.
  displaywidth = 39;
  centretext("AB", 1);  // (39 - 16) / 2 = 11
  // The width is shared by the whole process, so it is put back at once.
  displaywidth = saved;
  expectglyph(w, 'A', 11, 1, 7, 0);
  expectglyph(w, 'B', 19, 1, 7, 0);
  EXPECT_EQ(pixelof(w, 10, 1), 0u);
  EXPECT_EQ(currentfontstate().cursorx, 1);
  EXPECT_EQ(currentfontstate().cursory, 2);
}

TEST_F(FontTest, SavedStateComesBack) {
  select(8, 8, 8, 0);
  setfont(defaultfont);
  textcolour(5, 1);
  settextxy(3, 4);
  FontState saved;
  savefontstate(&saved);
  // This font advances by 3 where the built-in one advances by 8, so the width measured at the end
  // tells which of them is current.
  std::vector<uint8_t> f = makefont({{'A', 8, 1, 0, 0, 3, 0, 0}}, SHAPE_1BIT, 8, 1, {0xFF});
  setfont(f.data());
  textcolour(9, 2);
  settextxy(0, 0);
  restorefontstate(&saved);
  EXPECT_EQ(textpixels("A"), 8);
  EXPECT_EQ(currentfontstate().foreground, 5u);
  EXPECT_EQ(currentfontstate().cursorx, 3);
}

TEST_F(FontTest, TranslucentRectangle) {
  Window* w = select(4, 2, 16, 0xFFFF);
  // Black at an alpha of 0x80, over two pixels of the top row; the neighbours to the left and
  // below must stay white.
  fillrectalpha(1, 0, 2, 1, 0x80000000);
  EXPECT_EQ(pixelof(w, 0, 0), 0xFFFFu);
  EXPECT_NE(pixelof(w, 1, 0), 0xFFFFu);
  EXPECT_EQ(pixelof(w, 1, 0), pixelof(w, 2, 0));
  EXPECT_EQ(pixelof(w, 1, 1), 0xFFFFu);
}

TEST_F(FontTest, CheckRefusesImagesThatRunPastTheirBytes) {
  const std::vector<uint8_t> good = makefont({{'A', 8, 1, 0, 0, 8, 0, 0}}, SHAPE_1BIT, 8, 1, {0xFF});
  ASSERT_EQ(checkfont(good.data(), good.size()), 0);
  EXPECT_LT(checkfont(good.data(), good.size() - 1), 0);
  EXPECT_LT(checkfont(good.data(), 20), 0);
  // Each case changes a single byte of a good image. Nine records would need 99 bytes after the
  // header; offset 43 is the sheet's type byte behind one record; a glyph 8 wide at x = 1 ends at
  // 9 on a sheet 8 wide; and 0x1F is the top byte of the sheet offset, which moves it past
  // 0x40000000.
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"tag", 1, 'O'},
      {"record count", 0x0A, 9},
      {"sheet type", 43, SHAPE_8BIT},
      {"glyph past the sheet", 32 + 4, 1},
      {"glyph taller than the sheet", 32 + 3, 2},
      {"sheet offset", 0x1F, 0x40},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    EXPECT_LT(checkfont(bad.data(), bad.size()), 0) << c.what;
  }
}

TEST_F(FontTest, DebugBoxPainterDrawsTheBoxAndPutsThePixelsBack) {
  Window* display = make(200, 60, 16);
  setwindow(display);
  // The largest value here is 199 x 7 + 59 x 131 = 9122, so the pattern has no 0xFFFF pixel and
  // white found later can only be text.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) writepixel(x, y, static_cast<uint32_t>(x * 7 + y * 131));
  releasewindow();
  const std::vector<uint32_t> before = pixelsof(display);
  gdisplaywindow = display;
  initfonts();
  const DebugBoxPainter* p = debugboxpainter.load();
  ASSERT_NE(p, nullptr);
  // The pointer is opaque to the caller: it goes back to restore with the same rectangle.
  void* saved = p->save(20, 10, 160, 24);
  p->draw("Exit (Y/N)", 20, 10, 160, 24);
  EXPECT_EQ(pixelof(display, 20, 10), 0u);  // black box
  EXPECT_EQ(pixelof(display, 179, 33), 0u);
  const uint32_t red = 0xAAu >> 3 << 11;  // 0xAA red in 5 bits
  EXPECT_EQ(pixelof(display, 24, 14), red);
  EXPECT_EQ(pixelof(display, 175, 30), red);
  EXPECT_EQ(pixelof(display, 19, 10), before[10 * 200 + 19]);
  EXPECT_EQ(pixelof(display, 20, 34), before[34 * 200 + 20]);
  // "Exit (Y/N)" is 80 pixels wide: it starts at 20 + 40, row 19.
  int white = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (pixelof(display, x, y) == 0xFFFF) {
        ++white;
        EXPECT_TRUE(x >= 60 && x < 140 && y >= 19 && y < 27) << x << "," << y;
      }
  // Without a lower bound the loop above would also pass if no text had been drawn at all.
  EXPECT_GT(white, 40);
  expectglyph(display, 'E', 60, 19, 0xFFFF, 0);
  p->restore(saved, 20, 10, 160, 24);
  EXPECT_EQ(pixelsof(display), before);
  // The fixture owns this window, so the global must not go on pointing to it after the test.
  gdisplaywindow = nullptr;
}

using FontDeath = FontTest;

TEST_F(FontDeath, SignatureStringAndColourErrorsAreFatal) {
  select(8, 8, 8, 0);
  // The version character is free: only the three letters before it make the signature, so 'z' is
  // accepted here and "FONT" below is not.
  std::vector<uint8_t> f = makefont({{'A', 8, 1, 0, 0, 8, 0, 0}}, SHAPE_1BIT, 8, 1, {0xFF}, 10, "FNTz");
  EXPECT_EXIT(
      {
        setfont(f.data());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::vector<uint8_t> bad = makefont({{'A', 8, 1, 0, 0, 8, 0, 0}}, SHAPE_1BIT, 8, 1, {0xFF}, 10, "FONT");
  EXPECT_EXIT(setfont(bad.data()), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "setfont - UNRECOGNIZED FONT SIGNATURE.\nFOUND FONT. SIGNATURE SHOULD BE FNTx");
  // The setfont calls so far ran in child processes, so this process still has no font. The check
  // must therefore stay ahead of the setfont that follows.
  EXPECT_EXIT(fortext("A"), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "fortext - font not set or font version incorrect");
  setfont(defaultfont);
  EXPECT_EXIT(fortext(nullptr), ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "fortext - STRING IS NULL");
  EXPECT_EXIT(textnpixels(nullptr, 3), ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "textnpixels - STRING IS NULL");
  EXPECT_EXIT(textcolour(300, 0), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "textcolour - INVALID COLOUR INDEX.\nCURRENT WINDOW BPP 8. REQUESTED TEXTCOLOUR\\(0x12c,0x0\\)");
  // The same value 300 that an 8-bit window refuses as an index is an ordinary colour at 16 bits.
  select(8, 8, 16, 0);
  textcolour(300, 0);
  EXPECT_EQ(currentfontstate().foreground, 300u);
  std::vector<uint8_t> wide = makefont({{0x8260, 8, 1, 0, 0, 8, 0, 0}}, SHAPE_1BIT, 8, 1, {0xFF});
  putleint(&wide[0x0E], 2, 2);
  setfont(wide.data());
  // Formatted text is made of single bytes, and a font flagged for double-byte strings is refused.
  EXPECT_EXIT(textmovf(0, 0, "%d", 1), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "text function - THIS FUNCTION DOES NOT SUPPORT JIS STRINGS");
}

}  // namespace
