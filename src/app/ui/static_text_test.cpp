/*
 * Checks the label against real slot fonts by looking at both the text block and the pixels. The
 * fixture points the fonts folder at the data set and blackens the drawn buffer, so that whatever
 * is not black afterwards is text. The first tests follow the block's size, capacity and error
 * boxes through SetText and GetText. The later ones draw and measure the ink's box for placement,
 * or the brightest pixel for the dim and lit looks.
 */
#include "app/ui/static_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/res/ffn_font.h"
#include "app/ui/live_screen_testing.h"
#include "app/util/file_spec.h"
#include "tests/support/box_capture.h"
#include "tests/support/paths.h"

namespace {

// The text must be shorter than 64 characters to end in a NUL, since strncpy adds none when it
// fills the array.
StaticTextRecord Template(const Rect& r, uint16_t style, int16_t slot, const char* text) {
  StaticTextRecord t{};
  t.rect = r;
  t.style = style;
  t.fontIndex = slot;
  std::strncpy(t.text, text, sizeof t.text);
  return t;
}

// The labels are drawn in the data set's fonts.
class StaticTexts : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    ASSERT_TRUE(std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/FONTS/" + kSlotFonts[0].file))
        << "the data set is built by the data target";
    setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
    // The folder is a global that outlives the test, so TearDown puts this copy back.
    saved_ = gFontsDir;
    gFontsDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gFontsDir), ERR_NONE);
    FileSpec::AppendPath(&gFontsDir, "DATA|FONTS");
    Fill(Drawn(), {0, 0, kWidth, kHeight}, 0);
    Show();
  }
  void TearDown() override {
    gFontsDir = saved_;
    unsetenv("FAIRMOOR_HOME");
    LiveScreenTest::TearDown();
  }
  // The box of the pixels that are not black, within the area.
  static Rect Ink(OffscreenBuffer& b, const Rect& area) {
    // A left of -1 means no ink was found. Right and bottom are exclusive: a single pixel at (5,
    // 7) gives {5, 7, 6, 8}.
    Rect r{-1, -1, -1, -1};
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (Pixel(b, x, y)) {
          if (r.left < 0 || x < r.left) r.left = x;
          if (r.top < 0 || y < r.top) r.top = y;
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    return r;
  }
  // Compares raw RGB565 values, which ranks greys and white properly but not mixed colours,
  // because red holds the top bits.
  static uint16_t Brightest(const std::vector<uint16_t>& px, const Rect& area) {
    uint16_t best = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) best = std::max(best, px[size_t(y) * kWidth + x]);
    return best;
  }
  // Rows are packed kWidth apart, the layout Brightest indexes, so the drawn buffer can be
  // examined in the same way as the display's frame.
  static std::vector<uint16_t> DrawnPixels() {
    std::vector<uint16_t> v(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) v[size_t(y) * kWidth + x] = Pixel(Drawn(), x, y);
    return v;
  }
  FileSpec saved_{};
};

TEST_F(StaticTexts, TheBlockGrowsOnlyForALongerTextThanItEverHeld) {
  const StaticTextRecord t = Template({0, 0, 100, 20}, 0, 0, "Hello");
  StaticText s(CONTROL_VISIBLE, 1, 0, &t, nullptr);
  EXPECT_EQ(s.kind, CONTROL_KIND_STATIC_TEXT);
  EXPECT_EQ(s.rect, t.rect);
  EXPECT_EQ(s.capacity, 63);
  EXPECT_EQ(s.dimWhenNormal, 1u);
  EXPECT_EQ(GetHandleSize(s.textHandle), 88u);
  const std::string s63(63, 'x'), s100(100, 'y');
  s.SetText(s63.c_str());
  EXPECT_EQ(GetHandleSize(s.textHandle), 88u);
  EXPECT_EQ(s.capacity, 63);
  // The short text sets the length that the next growth is counted from: 100 - 5 gives 95 more
  // bytes, where the 63 characters before it would have given 37.
  s.SetText("abcde");
  s.SetText(s100.c_str());
  EXPECT_EQ(GetHandleSize(s.textHandle), 88u + 95u);
  EXPECT_EQ(s.capacity, 100);
  char buffer[256];
  s.GetText(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), s100);
  // A shorter text leaves both the block's size and the capacity as they were, so the room is
  // there for the next long one.
  s.SetText("short");
  EXPECT_EQ(GetHandleSize(s.textHandle), 88u + 95u);
  EXPECT_EQ(s.capacity, 100);
  s.GetText(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "short");
  EXPECT_EQ(s.record, nullptr) << "unlocked between calls";
  // A text longer than the caller's buffer is cut to fit it.
  const std::string s300(300, 'z');
  s.SetText(s300.c_str());
  EXPECT_EQ(s.capacity, 300);
  // Filled with a letter first, so that a missing NUL could not pass for a proper end.
  std::memset(buffer, 'q', sizeof buffer);
  s.GetText(buffer, sizeof buffer);
  EXPECT_EQ(std::strlen(buffer), 255u);
  char small[4];
  s.GetText(small, sizeof small);
  EXPECT_STREQ(small, "zzz");
  // Style and font are kept in the record.
  s.SetStyle(STATIC_TEXT_WRAP | kAlignCentre);
  s.SetFont(4);
  EXPECT_EQ(s.GetStyle(), STATIC_TEXT_WRAP | kAlignCentre);
}

TEST_F(StaticTexts, ATemplateTextWithoutItsEndIsCutAt63) {
  StaticTextRecord t = Template({0, 0, 10, 10}, 0, 0, "");
  // All 64 bytes are filled and no NUL is left. The constructor overwrites the last one, which
  // leaves 63 characters.
  std::memset(t.text, 'k', sizeof t.text);
  StaticText s(CONTROL_VISIBLE, 1, 0, &t, nullptr);
  char buffer[256];
  s.GetText(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), std::string(63, 'k'));
}

TEST_F(StaticTexts, WithoutATemplateThereIsNoTextBlock) {
  fmtest::BoxCapture boxes;
  StaticText s(CONTROL_VISIBLE, 1, 0, nullptr);
  EXPECT_EQ(s.rect, (Rect{0, 0, 0, 0}));
  EXPECT_EQ(s.textHandle, 0);
  EXPECT_EQ(s.capacity, 0);
  char buffer[8] = "old";
  s.GetText(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
  s.SetText("new");
  s.Draw(1);
  // One box comes from GetText and one from SetText, in that order. Draw cannot lock the record
  // either but returns without a box.
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].text, ErrorMessage(ERR_INVALID_HANDLE));
  EXPECT_EQ(boxes.boxes()[1].text, ErrorMessage(ERR_MEMORY_FULL));
  SetAppActive(true);
}

TEST_F(StaticTexts, OneLineStandsOnTheBottomEdgeAtItsAlignment) {
  struct Case {
    uint16_t style;
    const char* name;
  } cases[] = {{0, "left (0)"}, {kAlignLeft, "left"}, {kAlignCentre, "centred"}, {kAlignRight, "right"}};
  // The rectangle is 200 wide, so centred ink should have its middle near x = 200.
  const Rect r{100, 100, 300, 130};
  for (const Case& c : cases) {
    Fill(Drawn(), {0, 0, kWidth, kHeight}, 0);
    // The capital reaches up and the g and y reach down, so the ink shows both the top and the
    // bottom of the line.
    const StaticTextRecord t = Template(r, c.style, 0, "Agy");
    StaticText s(CONTROL_VISIBLE, 1, 0, &t, nullptr);
    s.Draw(0);
    const Rect ink = Ink(Drawn(), {0, 0, kWidth, kHeight});
    ASSERT_GE(ink.left, 0) << c.name;
    EXPECT_GE(ink.top, r.top) << c.name;
    EXPECT_LE(ink.bottom, r.bottom) << c.name;
    EXPECT_GE(ink.bottom, r.bottom - 3) << c.name << ": the descenders reach the bottom edge";
    if (c.style == kAlignCentre) {
      EXPECT_NEAR((ink.left + ink.right) / 2, 200, 2) << c.name;
    } else if (c.style == kAlignRight) {
      EXPECT_NEAR(ink.right, r.right, 2) << c.name;
    } else {
      EXPECT_NEAR(ink.left, r.left, 2) << c.name;
    }
  }
}

TEST_F(StaticTexts, AWrappedTextBreaksIntoLinesFromTheTop) {
  const Rect r{100, 100, 160, 200};
  const StaticTextRecord t = Template(r, STATIC_TEXT_WRAP | kAlignLeft, 0, "Quit game");
  StaticText s(CONTROL_VISIBLE, 1, 0, &t, nullptr);
  SlotFontMetrics m{};
  // GetTextWidth measures in the font selected last, so the slot is selected before any width is
  // taken. The metrics also give the line bands below.
  ASSERT_TRUE(SelectSlotFont(0, &Drawn(), kAlignLeft, nullptr, &m));
  const int32_t lineWidth = GetTextWidth("Quit game", 0);
  ASSERT_GT(lineWidth, r.right - r.left) << "the words do not fit one line";
  s.Draw(0);
  // Line k covers a line's spacing from a descent below the top.
  auto line = [&](int k) { return Rect{r.left, r.top + m.descent + k * m.spacing, r.right, r.top + m.descent + (k + 1) * m.spacing}; };
  EXPECT_EQ(Ink(Drawn(), {r.left, r.top, r.right, r.top + m.descent}).left, -1) << "nothing above the first line";
  const Rect first = Ink(Drawn(), line(0)), second = Ink(Drawn(), line(1));
  EXPECT_GE(first.left, 0);
  EXPECT_GE(second.left, 0) << "the second word is on the second line";
  // Ink can be a little narrower than the measured width, hence the tolerance of 3 pixels.
  EXPECT_NEAR(first.right - first.left, GetTextWidth("Quit", 0), 3);
  EXPECT_NEAR(second.right - second.left, GetTextWidth("game", 0), 3);
  // From the third line's band to the rectangle's bottom there must be no ink: two words make
  // exactly two lines.
  EXPECT_EQ(Ink(Drawn(), {r.left, line(2).top, r.right, r.bottom}).left, -1);
}

TEST_F(StaticTexts, UnlitThroughAPatternItIsDimAndLightingItRedrawsOnTheDisplayAtOnce) {
  const Rect r{100, 100, 300, 130};
  const StaticTextRecord t = Template(r, kAlignCentre, 0, "QUIT");
  StaticText s(CONTROL_VISIBLE | CONTROL_ENABLED, 1, 0, &t, nullptr);
  s.pattern = &gButtonPattern;
  s.Draw(0);
  EXPECT_FALSE(IsScreenDirty()) << "Draw (0) marks nothing";
  EXPECT_EQ(Brightest(Frame(), r), 0) << "nor shows it";
  // Halving white's channels of 31, 63 and 31 gives 15, 31 and 15, which pack to 0x7BEF.
  EXPECT_EQ(Brightest(DrawnPixels(), r), 0x7BEF) << "white at half brightness";
  s.SetHighlight(1);
  EXPECT_EQ(Brightest(Frame(), r), 0xFFFF) << "lit, on the display at once";
  // Without dimming, or without a pattern, the unlit text is as bright.
  s.SetHighlight(0);
  s.dimWhenNormal = 0;
  // Draw does not erase, so the old text is cleared first; otherwise bright pixels left from the
  // lit state could satisfy the check.
  Fill(Drawn(), r, 0);
  s.Draw(1);
  EXPECT_EQ(Brightest(Frame(), r), 0xFFFF);
  // Hidden, nothing is drawn.
  Fill(Drawn(), r, 0);
  // The buffer was blackened just before, so any bright pixel would have to come from the hidden
  // label.
  s.Show(0, 0);
  s.Draw(1);
  EXPECT_EQ(Brightest(DrawnPixels(), r), 0);
}

}  // namespace
