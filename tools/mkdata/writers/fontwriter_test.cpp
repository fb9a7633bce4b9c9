/*
 * Tests the font writer from a hand-made image up to the files the game loads. The two-glyph image
 * is checked byte by byte, then spoiled copies of it must be refused. The fixture tests rasterize
 * DejaVu faces from the system and look at the result: drawn pixels against the sheet, glyph rows
 * against the top of the line, and the written files read back from disk. They skip in a build
 * without FreeType, but with it they fail if the DejaVu files are not installed.
 */
#include "tools/mkdata/writers/fontwriter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/font/font.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/memman.h"
#include "lib/sys/shape_types.h"

using namespace gfxtest;

namespace {

mkdata::FontImage twoglyphs() {
  mkdata::FontImage f;
  f.version = 'B';
  f.depth = 1;
  f.lineheight1 = 7;
  f.lineheight2 = 3;
  f.sheetwidth = 16;
  f.sheetheight = 2;
  // 'A' a 3 x 2 block at x 0, 'B' one pixel at x 8.
  f.sheet.assign(32, 0);
  // Indexes into a sheet 16 pixels wide: 0..2 is the top row of the block and 16..18 the row below
  // it.
  for (int i : {0, 1, 2, 16, 17, 18}) f.sheet[i] = 1;
  f.sheet[8] = 1;
  // In field order: code, width, height, sheet x and y, advance, x and y offset.
  f.glyphs.push_back({'A', 3, 2, 0, 0, 4, 0, 1});
  f.glyphs.push_back({'B', 1, 1, 8, 0, 2, 0, 0});
  return f;
}

TEST(FontWriter, ImageBytesAreLaidOutFieldByField) {
  const std::vector<uint8_t> b = mkdata::fontbytes(twoglyphs());
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "FNTB");
  EXPECT_EQ(getleint(&b[0x0A], 2), 2u);
  EXPECT_EQ(b[0x12], 7);
  EXPECT_EQ(b[0x13], 3);
  EXPECT_EQ(getleint(&b[0x14], 4), 32u);
  EXPECT_EQ(getleint(&b[0x20], 2), uint32_t{'A'});
  // Second record: code, w, h, x, y, advance, offsets.
  const uint8_t rec[11] = {'B', 0, 1, 1, 8, 0, 0, 0, 2, 0, 0};
  // The first record takes bytes 32..42, so the second is at 43..53.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 43, b.begin() + 54), std::vector<uint8_t>(rec, rec + 11));
  const uint32_t sheet = getleint(&b[0x1C], 4);
  EXPECT_EQ(sheet % 4, 0u);
  EXPECT_EQ(b[sheet], SHAPE_1BIT);
  EXPECT_EQ(getleint(&b[sheet + 4], 2), 16u);
  // Two bytes a row, the leftmost pixel in the high bit.
  EXPECT_EQ(b[sheet + 16], 0xE0);
  // The pixel at x 8 opens the second byte of the row, hence the high bit alone.
  EXPECT_EQ(b[sheet + 17], 0x80);
  EXPECT_EQ(b[sheet + 18], 0xE0);
  // A 16-byte shape header and two rows of two bytes; with the sheet at 56 that makes 76 bytes.
  EXPECT_EQ(b.size(), sheet + 16u + 4u);
  EXPECT_EQ(checkfont(b.data(), b.size()), 0);
}

TEST(FontWriter, RefusesImagesThatDoNotAddUp) {
  mkdata::FontImage unsorted = twoglyphs();
  std::swap(unsorted.glyphs[0], unsorted.glyphs[1]);
  mkdata::FontImage offsheet = twoglyphs();
  offsheet.glyphs[1].sheetx = 15;
  offsheet.glyphs[1].width = 1;
  mkdata::FontImage misaligned = twoglyphs();
  // At 1 bit a glyph must start at a multiple of 8.
  misaligned.glyphs[1].sheetx = 4;
  mkdata::FontImage shortsheet = twoglyphs();
  // Leaves 31 values for a 16 x 2 sheet.
  shortsheet.sheet.pop_back();
  mkdata::FontImage depth = twoglyphs();
  depth.depth = 8;
  for (const auto* f : {&unsorted, &offsheet, &misaligned, &shortsheet, &depth}) EXPECT_TRUE(mkdata::fontbytes(*f).empty());
}

class BuiltFont : public GfxTest {
 protected:
  // The font code's glyph buffer needs the memory manager; another test of
  // this program may have left it running.
  void SetUp() override {
    // Remembered so that TearDown shuts the memory manager down only if this fixture started it.
    started_ = arenabase() == nullptr;
    if (started_) initmemmansize(256, 0x400000);
    GfxTest::SetUp();
  }
  // Fonts are closed first, while the memory manager their glyph buffer comes from is still
  // running, and the manager itself goes last.
  void TearDown() override {
    closefonts();
    GfxTest::TearDown();
    if (started_) restorememman();
  }
  bool started_ = false;
};

TEST_F(BuiltFont, RasterizedGlyphsDrawTheirPixels) {
#ifndef FM_HAVE_FREETYPE
  GTEST_SKIP() << "built without FreeType";
#endif
  const std::string ttf = mkdata::dejavupath("DejaVuSans");
  ASSERT_FALSE(ttf.empty());
  for (int depth : {1, 4}) {
    mkdata::FontImage f;
    std::string error;
    ASSERT_TRUE(mkdata::rasterizefont(ttf, 14, depth, 32, 126, &f, &error)) << error;
    // The range 32..126 has 95 codes, so none was left out and f.glyphs[c - 32] below really is
    // the glyph of c.
    ASSERT_EQ(f.glyphs.size(), 95u);
    const std::vector<uint8_t> b = mkdata::fontbytes(f);
    ASSERT_EQ(checkfont(b.data(), b.size()), 0);
    Window* w = select(64, 32, 16, 0);
    setfont(b.data());
    textcolour(0xFFFF, 0);
    EXPECT_EQ(fontheight(), f.lineheight1 + f.lineheight2);
    fortextxy("Hg", 5, 3);
    // Each glyph's sheet pixels, at the pen plus its offsets.
    int pen = 5, ink = 0;
    for (char c : {'H', 'g'}) {
      const mkdata::FontGlyph& g = f.glyphs[c - 32];
      for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
          const uint8_t v = f.sheet[(g.sheety + y) * f.sheetwidth + g.sheetx + x];
          const uint32_t got = pixelof(w, pen + g.xoffset + x, 3 + g.yoffset + y);
          if (v == 0) continue;  // the other glyph may touch it
          ++ink;
          // Full ink must come out as the plain text colour. A 4-bit value from 1 to 14 may give a
          // shade in between, so there it is enough that the pixel differs from the background.
          if (depth == 1 || v == 15) {
            ASSERT_EQ(got, 0xFFFFu) << c << " " << x << "," << y;
          } else {
            ASSERT_NE(got, 0u) << c << " " << x << "," << y;
          }
        }
      pen += g.advance;
    }
    // Without this the test would pass on blank glyphs, for which the loops above compare nothing.
    EXPECT_GT(ink, 20);
    // The cursor must end where the sum of the advances puts it, and the measured width must be
    // that same sum without the start at 5.
    EXPECT_EQ(currentfontstate().cursorx, pen);
    EXPECT_EQ(textpixels("Hg"), pen - 5);
    // Nothing is drawn outside the glyphs' rectangles.
    auto inglyph = [&](int x, int y) {
      int px = 5;
      for (char c : {'H', 'g'}) {
        const mkdata::FontGlyph& g = f.glyphs[c - 32];
        const int gx = px + g.xoffset, gy = 3 + g.yoffset;
        if (x >= gx && x < gx + g.width && y >= gy && y < gy + g.height) return true;
        px += g.advance;
      }
      return false;
    };
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x)
        if (!inglyph(x, y)) {
          ASSERT_EQ(pixelof(w, x, y), 0u) << x << "," << y;
        }
    // Closed within the pass, while b still exists, so the next depth starts without a font.
    closefonts();
  }
}

// Text is erased by its line, from the line's top: no glyph of the game's
// faces reaches above it (DejaVu Sans Bold's capital N with tilde does at 16
// pixels), and such a glyph keeps the rest of its ink.
TEST_F(BuiltFont, NoGlyphRisesAboveItsLine) {
#ifndef FM_HAVE_FREETYPE
  GTEST_SKIP() << "built without FreeType";
#endif
  const std::string ttf = mkdata::dejavupath("DejaVuSans-Bold");
  ASSERT_FALSE(ttf.empty());
  for (int size : {14, 16}) {
    mkdata::FontImage f;
    std::string error;
    ASSERT_TRUE(mkdata::rasterizefont(ttf, size, 4, 32, 255, &f, &error)) << error;
    // Offset 0 is the top row of the line, so a negative one would put ink above it.
    for (const mkdata::FontGlyph& g : f.glyphs) EXPECT_GE(g.yoffset, 0) << size << ": glyph " << g.code;
    for (const mkdata::FontGlyph& g : f.glyphs)
      if (g.code == 0xD1) {
        int ink = 0;
        // The comparison counts as 1 for a pixel with any ink, whatever its shade.
        for (int y = 0; y < g.height; ++y)
          for (int x = 0; x < g.width; ++x) ink += f.sheet[(g.sheety + y) * f.sheetwidth + g.sheetx + x] != 0;
        EXPECT_GT(g.height, size / 2) << size;
        EXPECT_GT(ink, 20) << size;
      }
  }
}

TEST_F(BuiltFont, GameFontsAreWrittenAndAccepted) {
#ifndef FM_HAVE_FREETYPE
  GTEST_SKIP() << "built without FreeType";
#endif
  char tmpl[] = "/tmp/fm_fntw_XXXXXX";
  // mkdtemp writes the final name over the X's, which is why tmpl is an array and not a pointer to
  // a literal.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path root(tmpl);
  std::filesystem::create_directories(root / "DATA" / "FONTS");
  ASSERT_TRUE(mkdata::writegamefonts(root.string()));
  for (const char* name : {"qrfadv.ffn", "qrfadv14.ffn", "qrfadv16.ffn", "qrfadv20.ffn", "qrfadv26.ffn", "arial9.ffn"}) {
    std::ifstream in(root / "DATA" / "FONTS" / name, std::ios::binary);
    // The parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(checkfont(b.data(), b.size()), 0) << name;
    select(8, 8, 16, 0);
    setfont(b.data());
    EXPECT_GT(textpixels("Golf"), 8) << name;
    closefonts();
  }
  EXPECT_TRUE(std::filesystem::exists(root / "qrfadv.ffn"));
  std::filesystem::remove_all(root);
}

}  // namespace
