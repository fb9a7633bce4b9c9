/*
 * Checks text measuring, placement, wrapping and font loading by drawing into a small 16-bit
 * window and reading its pixels back. The first fixture uses a built-in face, whose sizes are
 * plain multiples. The second writes a tiny handmade font file into a temporary install and loads
 * it, and the third builds on that one to select fonts through the slot table. The text state and
 * slot cache are shared by the whole program, so each fixture releases its fonts and resets what
 * the next test would inherit.
 */
#include "app/res/ffn_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/res/testfiles.h"

#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "lib/gfx/window.h"
#include "lib/sys/shape_types.h"
#include "tests/support/box_capture.h"

namespace {

// Supplies a built-in face 4 wide and 8 high, so expected positions follow from simple arithmetic
// and no file is needed.
class FfnText : public ::testing::Test {
 protected:
  // The window is cleared explicitly so that pixels a test does not draw read as 0.
  void SetUp() override {
    initrow();
    buffer.window = createwindow(80, 30, 16, 0);
    setwindow(buffer.window);
    clearwindow(0);
    releasewindow();
    font = MakeFfnFont(4, 8);
  }
  void TearDown() override {
    FreeFfnFont(&font);
    // Selecting no font still takes the shadow flag, so this turns off a shadow left on by the
    // test.
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
    disposewindow(buffer.window);
    termrow();
  }
  // Adds the row and column offsets from the window's own tables to its base. It reads 16 bits,
  // which matches the depth given to createwindow, and does not check the coordinates.
  uint16_t At(int x, int y) {
    Window* w = buffer.window;
    return *reinterpret_cast<uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]);
  }
  OffscreenBuffer buffer{};
  FfnFont font = nullptr;
};

TEST_F(FfnText, WidthsAndHeightsOfTheCurrentFont) {
  SetFfnFont(font, &buffer, kAlignLeft, 0xFFFF, 0, 0, 0);
  EXPECT_EQ(GetTextWidth("abc", 255), 12);
  EXPECT_EQ(GetTextWidth("abc", 2), 8);
  EXPECT_EQ(GetTextWidth(nullptr, 255), 0);
  EXPECT_EQ(GetCharWidth('x'), 4);
  EXPECT_EQ(GetFontHeight(), 8);
  // Null target and alignment 0 keep the earlier ones; only the shadow differs from the first
  // selection.
  SetFfnFont(font, nullptr, 0, 0xFFFF, 0, 0, 1);
  EXPECT_EQ(GetFontHeight(), 10);  // the shadow adds 2
  int32_t x = -1, y = -1, w = -1, h = -1;
  // The outputs start at -1 so that a zero must have been written by the call. An empty text has
  // no height either, although the font's line is 8 high.
  GetTextExtent("", 5, &x, &y, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  GetTextExtent("abc", 2, &x, &y, &w, &h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(w, 8);
  // No font: nothing is measured and the state keeps no font.
  SetFfnFont(nullptr, nullptr, 0, 0x1234, 0, 0, 0);
  EXPECT_EQ(GetCurrentFfnFont(), nullptr);
  EXPECT_EQ(GetTextWidth("abc", 255), 0);
  EXPECT_EQ(GetFontHeight(), 0);
}

TEST_F(FfnText, DrawTextPlacesXByTheAlignmentAndKeepsTheTargetAndAlignment) {
  struct Case {
    uint8_t alignment;
    int firstColumn;
  };
  // The text is 3 x 4 = 12 pixels wide, and the shadow is not counted for a built-in face. It
  // therefore starts at 40, at 40 - 6 = 34 and at 40 - 12 = 28.
  for (Case c : {Case{kAlignLeft, 40}, Case{kAlignCentre, 34}, Case{kAlignRight, 28}}) {
    setwindow(buffer.window);
    clearwindow(0);
    releasewindow();
    SetFfnFont(font, &buffer, c.alignment, 0xF800, 0x001F, 0, 1);
    SetFfnFont(font, nullptr, 0, 0xF800, 0x001F, 0, 1);  // target and alignment kept
    DrawText(40, 5, "abc");
    // Blocks begin one row below the pen, so with y = 5 the first coloured row is 6.
    EXPECT_EQ(At(c.firstColumn - 1, 6), 0x0000) << int(c.alignment);
    EXPECT_EQ(At(c.firstColumn, 6), 0xF800) << int(c.alignment);
    // Each block fills columns 0 to 2 of its cell, and its shadow lies one pixel right and down.
    // Column 3 therefore shows only shadow, starting at row 7. The last cell starts at 8, so its
    // shadow ends at column 11 and column 12 is clear.
    EXPECT_EQ(At(c.firstColumn + 3, 7), 0x001F) << int(c.alignment);  // the shadow shows right of a glyph
    EXPECT_EQ(At(c.firstColumn + 11, 7), 0x001F) << int(c.alignment);
    EXPECT_EQ(At(c.firstColumn + 12, 7), 0x0000) << int(c.alignment);
  }
}

TEST_F(FfnText, AMissingFileLeavesTheHandleZeroAndFreeingDeselects) {
  // A junk value, never followed, that proves the failed load itself writes the null.
  FfnFont f = reinterpret_cast<FfnFont>(1);
  FileSpec nowhere{};
  EXPECT_EQ(LoadFfnFont(&f, &nowhere, "arial9.ffn", 8), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(f, nullptr);
  SetFfnFont(font, &buffer, kAlignLeft, 0xFFFF, 0, 0, 0);
  // The font is still selected when it is freed, which is the case where the state could be left
  // pointing at a deleted record.
  FreeFfnFont(&font);
  EXPECT_EQ(font, nullptr);
  EXPECT_EQ(GetCurrentFfnFont(), nullptr);
  EXPECT_EQ(GetTextWidth("abc", 255), 0);
}

}  // namespace

namespace {

// A font image made byte by byte: ' ' (advance 3), 'A' (3 x 2, advance 4),
// 'B' (1 x 1, advance 2) on a 1-bit sheet of 16 x 2.
restest::Bytes TinyFont() {
  // The first 32 bytes are the header; the character records are appended straight after it, which
  // is why 32 is also stored at 0x14.
  restest::Bytes f(32, 0);
  f[0] = 'F', f[1] = 'N', f[2] = 'T', f[3] = 'A';
  f[0x0A] = 3;
  f[0x12] = 7, f[0x13] = 3;
  f[0x14] = 32;
  const uint8_t records[3][11] = {
      {' ', 0, 1, 1, 8, 0, 1, 0, 3, 0, 0},
      {'A', 0, 3, 2, 0, 0, 0, 0, 4, 0, 0},
      {'B', 0, 1, 1, 8, 0, 0, 0, 2, 0, 0},
  };
  for (auto& r : records) f.insert(f.end(), r, r + 11);
  while (f.size() % 4) f.push_back(0);
  // Three records of 11 bytes end at 32 + 33 = 65, and padding to a multiple of four gives 68.
  // That fits in one byte, so setting only 0x1C is enough.
  const uint32_t sheet = uint32_t(f.size());
  f[0x1C] = uint8_t(sheet);
  restest::Bytes shape(16, 0);
  shape[0] = SHAPE_1BIT;
  shape[4] = 16;
  shape[6] = 2;
  f.insert(f.end(), shape.begin(), shape.end());
  f.insert(f.end(), {0xE0, 0x80, 0xE0, 0x00});
  return f;
}

// Adds a window and one loaded file font to the temporary install. Tests still have to select the
// font themselves, since loading does not make it current.
class FileFont : public restest::TempInstall {
 protected:
  void SetUp() override {
    // The base must be set up first, because Put and data_ depend on the install it creates.
    TempInstall::SetUp();
    initrow();
    buffer.window = createwindow(64, 40, 16, 0);
    Put("install/DATA/tiny.ffn", TinyFont());
    ASSERT_EQ(LoadFfnFont(&font, &data_, "tiny.ffn", 8), ERR_NONE);
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override {
    // The font goes before the base is torn down, and freeing it also deselects it if a test left
    // it current.
    FreeFfnFont(&font);
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
    disposewindow(buffer.window);
    termrow();
    TempInstall::TearDown();
  }
  void Clear() {
    setwindow(buffer.window);
    clearwindow(0);
    releasewindow();
  }
  uint16_t At(int x, int y) {
    Window* w = buffer.window;
    return *reinterpret_cast<uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]);
  }
  // The box of the pixels of one colour; left -1 when there is none.
  Rect Box(uint16_t colour) {
    // Right and bottom are one past the last pixel, so right minus left is the width of the ink.
    // The -1 start also lets std::max accept the first pixel found.
    Rect r{-1, -1, -1, -1};
    for (int y = 0; y < buffer.window->height; ++y)
      for (int x = 0; x < buffer.window->width; ++x)
        if (At(x, y) == colour) {
          if (r.left < 0 || x < r.left) r.left = x;
          if (r.top < 0 || y < r.top) r.top = y;
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    return r;
  }
  OffscreenBuffer buffer{};
  FfnFont font = nullptr;
};

// Text and shadow get different colours so that Box can find each of them separately.
constexpr uint16_t kRed = 0xF800, kBlue = 0x001F;

TEST_F(FileFont, WidthsCountTheShadowAndCharactersDoNot) {
  SetFfnFont(font, &buffer, kAlignLeft, kRed, kBlue, 0, 0);
  // 'A' advances 4 and 'B' advances 2, which gives 6; the shadow later makes it 8.
  EXPECT_EQ(GetTextWidth("AB", 0xFFFF), 6);
  EXPECT_EQ(GetTextWidth("AB", 0), 6) << "0 measures all";
  EXPECT_EQ(GetTextWidth("AB A", 1), 4);
  const int32_t plain = GetFontHeight();
  EXPECT_GT(plain, 0);
  SetFfnFont(font, &buffer, kAlignLeft, kRed, kBlue, 0, 1);
  EXPECT_EQ(GetTextWidth("AB", 0xFFFF), 8);
  EXPECT_EQ(GetCharWidth('A'), 4);
  EXPECT_EQ(GetFontHeight(), plain + 2);
  // The font has only capital letters, so this width is reached only if the text is converted
  // before it is measured.
  EXPECT_EQ(GetTextWidthUpper("ab", 0xFFFF), 8);
}

TEST_F(FileFont, AlignmentPlacesTheTextAndTheShadowFollowsIt) {
  struct Case {
    uint8_t alignment;
    int left;  // of the text's first pixel
  };
  // "AB" with the shadow is 8 wide: centred at 30 starts at 26; right
  // aligned its last pixel (of the width) is at 30, so it starts at 23.
  for (Case c : {Case{kAlignLeft, 30}, Case{kAlignCentre, 26}, Case{kAlignRight, 23}}) {
    Clear();
    SetFfnFont(font, &buffer, c.alignment, kRed, kBlue, 0, 1);
    EXPECT_EQ(DrawText(30, 10, "AB"), 8);
    const Rect red = Box(kRed), blue = Box(kBlue);
    EXPECT_EQ(red.left, c.left) << int(c.alignment);
    // 'B' starts 4 pixels after 'A' and is one pixel wide, so the exclusive right edge is left +
    // 5.
    EXPECT_EQ(red.right, c.left + 5) << "A's 3 pixels, a gap of 1, B's pixel";
    EXPECT_EQ(blue.right, red.right + 2);
    EXPECT_EQ(blue.bottom, red.bottom + 2);
  }
}

TEST_F(FileFont, ACountDrawsThatManyCharactersAndLeavesTheTextAlone) {
  Clear();
  SetFfnFont(font, &buffer, kAlignLeft, kRed, kBlue, 0, 0);
  // An array instead of a literal, so that a write into the caller's text would be possible and
  // would show in the comparison below.
  char text[] = "ABBBBBBBBB";
  EXPECT_EQ(DrawTextN(5, 5, text, 3), 4 + 2 + 2);
  EXPECT_STREQ(text, "ABBBBBBBBB");
  const Rect red = Box(kRed);
  EXPECT_EQ(red.left, 5);
  // The third character starts at 5 + 4 + 2 = 11 and has one pixel of ink. The returned width is 8
  // because it counts that character's full advance.
  EXPECT_EQ(red.right, 5 + 4 + 2 + 1);
  Clear();
  // The capital 'A' covers columns 5 to 7. The byte 0xE1 must stay unchanged and has no glyph in
  // this font, so the ink ends at 8.
  DrawTextUpper(5, 5, "a\xe1");
  EXPECT_EQ(Box(kRed).right, 8) << "only a..z change case";
  char mixed[] = "ab\xe1Z";
  TextToUpper(mixed);
  EXPECT_STREQ(mixed, "AB\xe1Z");
  TextToLower(mixed);
  EXPECT_STREQ(mixed, "ab\xe1z");
}

TEST_F(FileFont, WrappingBreaksAtSpacesCarriageReturnsOrInsideALongWord) {
  SetFfnFont(font, &buffer, kAlignLeft, kRed, kBlue, 0, 0);
  struct Case {
    const char* text;
    int32_t right;  // of the rectangle starting at 2
    int32_t breaks;
    std::vector<int> rowsWithInk;  // line tops drawn (line spacing 5)
  };
  // The line is right - 2 + 1 pixels wide, both edges included. "A A" needs 4 + 3 + 4 = 11, so it
  // breaks in 5 pixels and stays whole in 39.
  const Case cases[] = {
      {"A A", 6, 1, {0, 5}},         // both words do not fit in 5 pixels
      {"A A", 40, 0, {0}},           // they do in 39
      {"A\rA", 40, 1, {0, 5}},       // the carriage return breaks
      {"AAAA", 10, 1, {0, 5}},       // 9 pixels take two of the four
      {"A   A", 6, 1, {0, 5}},       // the spaces after a break are passed over
  };
  for (const Case& c : cases) {
    Clear();
    const Rect r{2, 3, c.right, 30};
    EXPECT_EQ(DrawTextWrapped(0, c.text, &r, 5), c.breaks) << c.text;
    std::vector<int> rows;
    // Looks at four bands of 5 rows from the rectangle's top, one for each possible line, and
    // notes those holding any red pixel.
    for (int line = 0; line < 4; ++line) {
      bool ink = false;
      for (int y = 3 + 5 * line; y < 3 + 5 * line + 5; ++y)
        for (int x = 0; x < 64; ++x) ink = ink || At(x, y) == kRed;
      if (ink) rows.push_back(5 * line);
    }
    EXPECT_EQ(rows, c.rowsWithInk) << c.text;
    EXPECT_EQ(Box(kRed).left, 2) << c.text;
  }
}

TEST_F(FileFont, AFileThatIsNoFontIsRefusedAndNothingIsKept) {
  restest::Bytes bad = TinyFont();
  // The image is 68 + 16 + 4 = 88 bytes long, so an offset of 200 lies outside it.
  bad[0x1C] = 200;  // the sheet past the end
  Put("install/DATA/bad.ffn", bad);
  // If the refused load kept its memory block, the next free handle would differ afterwards.
  const MemHandle next = NextFreeHandle();
  FfnFont f = nullptr;
  EXPECT_EQ(LoadFfnFont(&f, &data_, "bad.ffn", 8), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(NextFreeHandle(), next);
  EXPECT_EQ(LoadMainFont(&data_), 1) << "no qrfadv.ffn here";
  EXPECT_EQ(gMainFont, nullptr);
  // A target without a font, so the zeros below come from the missing font and not from a missing
  // window.
  SetFfnFont(nullptr, &buffer, kAlignLeft, 0, 0, 0, 0);
  Clear();
  EXPECT_EQ(DrawText(5, 5, "AB"), 0);
  EXPECT_EQ(GetTextWidth("AB", 0), 0);
}

// The slots' fonts come from the fonts folder, one read per file.
class SlotFonts : public FileFont {
 protected:
  void SetUp() override {
    FileFont::SetUp();
    // gFontsDir is shared by the whole program, so the old value is kept and put back in TearDown.
    saved_ = gFontsDir;
    gFontsDir = data_;
    FileSpec::AppendPath(&gFontsDir, "FONTS");
  }
  void TearDown() override {
    // The slot cache outlives a test; fonts or failed marks left in it would make the next test
    // skip reading its own files.
    FreeBitmapFonts();
    gFontsDir = saved_;
    FileFont::TearDown();
  }
  // The colour of the first pixel of ink, 0 when there is none.
  uint16_t Ink() {
    // A text drawn in black cannot be told from the cleared window, so only slots with another
    // colour can be checked this way.
    for (int y = 0; y < buffer.window->height; ++y)
      for (int x = 0; x < buffer.window->width; ++x)
        if (At(x, y)) return At(x, y);
    return 0;
  }
  FileSpec saved_{};
};

TEST_F(SlotFonts, SlotsSharingAFileDrawItInTheirOwnColoursAndGiveItsMetrics) {
  // The test relies on slots 0 and 2 sharing a file but not a colour; if the table changes, it
  // stops here instead of failing in a confusing way later.
  ASSERT_STREQ(kSlotFonts[0].file, kSlotFonts[2].file);
  ASSERT_NE(kSlotFonts[0].colour, kSlotFonts[2].colour);
  Put(std::string("install/DATA/FONTS/") + kSlotFonts[0].file, TinyFont());
  SlotFontMetrics m{};
  ASSERT_TRUE(SelectSlotFont(0, &buffer, kAlignLeft, nullptr, &m));
  EXPECT_EQ(m.ascent, 7);
  EXPECT_EQ(m.descent, 3);
  EXPECT_EQ(m.spacing, 10);
  Clear();
  DrawText(5, 5, "A");
  EXPECT_EQ(Ink(), kSlotFonts[0].colour);
  // The second slot of the file does not read it again: it draws with the
  // file gone.
  std::filesystem::remove(dir_ + "/install/DATA/FONTS/" + kSlotFonts[0].file);
  ASSERT_TRUE(SelectSlotFont(2, &buffer, kAlignLeft, nullptr, &m));
  EXPECT_EQ(m.spacing, 10);
  Clear();
  DrawText(5, 5, "A");
  EXPECT_EQ(Ink(), kSlotFonts[2].colour);
  // Released with the main font, the slot reads its file again.
  FreeMainFont();
  // Collects the error boxes from here on, so the count of one below belongs to the failed
  // selection that follows.
  fmtest::BoxCapture boxes;
  EXPECT_FALSE(SelectSlotFont(2, &buffer, kAlignLeft, nullptr, &m));
  EXPECT_EQ(m.spacing, 0);
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(SlotFonts, ADrawingTargetHalvesTheColourUntilAFontIsSelectedWithout) {
  Put(std::string("install/DATA/FONTS/") + kSlotFonts[0].file, TinyFont());
  // Any address that is not null will do, since the text code only tests whether a target is set.
  static const int pattern = 0;
  ASSERT_TRUE(SelectSlotFont(0, &buffer, kAlignLeft, &pattern, nullptr));
  EXPECT_EQ(GetTextDrawTarget(), &pattern);
  Clear();
  DrawText(5, 5, "A");
  // 0xFFFF masked with 0xF7DE is 0xF7DE, and shifted right by one it is 0x7BEF.
  EXPECT_EQ(Ink(), 0x7BEF) << "white at half brightness";
  SetTextDrawTarget(nullptr);
  Clear();
  DrawText(5, 5, "A");
  EXPECT_EQ(Ink(), 0xFFFF);
  SetTextDrawTarget(&pattern);
  // Selects directly instead of through a slot, and this is the call that clears the drawing
  // target.
  SetFfnFont(font, &buffer, kAlignLeft, kRed, 0, 0, 0);
  EXPECT_EQ(GetTextDrawTarget(), nullptr);
  Clear();
  DrawText(5, 5, "A");
  EXPECT_EQ(Ink(), kRed);
}

TEST_F(SlotFonts, AMissingFontIsReportedOnceAndDrawsNothing) {
  fmtest::BoxCapture boxes;
  // A working font is selected first, so that the failed slot selection has something to remove.
  SetFfnFont(font, &buffer, kAlignLeft, kRed, 0, 0, 0);
  SlotFontMetrics m{1, 1, 1};
  EXPECT_FALSE(SelectSlotFont(6, &buffer, kAlignLeft, nullptr, &m));
  EXPECT_EQ(m.spacing, 0);
  EXPECT_EQ(GetCurrentFfnFont(), nullptr) << "the font before is not left selected";
  // The second attempt fails from the remembered mark, so the number of boxes stays at one.
  EXPECT_FALSE(SelectSlotFont(6, &buffer, kAlignLeft, nullptr, &m));
  EXPECT_EQ(boxes.boxes().size(), 1u);
  Clear();
  EXPECT_EQ(DrawText(5, 5, "A"), 0);
  EXPECT_EQ(Ink(), 0);
  // Slots outside the table are refused without a box.
  EXPECT_FALSE(SelectSlotFont(-1, &buffer, kAlignLeft, nullptr, &m));
  EXPECT_FALSE(SelectSlotFont(kBitmapFontSlots, &buffer, kAlignLeft, nullptr, &m));
  EXPECT_EQ(boxes.boxes().size(), 1u);
  // Once the fonts are released the file is looked for again.
  Put(std::string("install/DATA/FONTS/") + kSlotFonts[6].file, TinyFont());
  // The file exists by now, but the slot's file is still marked as failed, so it is not looked for
  // until FreeBitmapFonts clears the mark.
  EXPECT_FALSE(SelectSlotFont(6, &buffer, kAlignLeft, nullptr, &m));
  FreeBitmapFonts();
  EXPECT_TRUE(SelectSlotFont(6, &buffer, kAlignLeft, nullptr, &m));
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

}  // namespace
