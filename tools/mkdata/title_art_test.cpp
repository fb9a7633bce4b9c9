// The start-up pictures as the builder writes them, loaded and drawn by the
// start-up's own loader.
#include "tools/mkdata/title_art.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "main/startup.h"
#include "app/res/brush.h"
#include "app/util/cursor_testing.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "tools/mkdata/menu_art.h"
#include "tools/mkdata/paint.h"
#include "tests/support/paths.h"

using mkdata::kTitleHeight;
using mkdata::kTitleWidth;

namespace {

class BuiltPictures : public cursortest::CursorScreen {
 protected:
  BuiltPictures() : CursorScreen(kTitleWidth, kTitleHeight) {}
  void SetUp() override {
    CursorScreen::SetUp();
    // The pictures of the built data set.
    setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
    gMenusDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gMenusDir), ERR_NONE);
    FileSpec::AppendPath(&gMenusDir, "DATA|MENUS");
  }
  // What the start-up's loader draws of the picture into the Drawn buffer.
  std::vector<uint16_t> Drawn(const char* name) {
    Brush b{};
    DrawBackgroundBrush(&b, name, 0);
    EXPECT_EQ(b.loaded, 1) << name << ": build the data target";
    EXPECT_EQ(b.width, kTitleWidth);
    EXPECT_EQ(b.height, kTitleHeight);
    EXPECT_EQ(b.bitsPerPixel, 16);
    EXPECT_EQ(b.packKind, 4) << "kept packed";
    Brush::Free(&b);
    std::vector<uint16_t> px;
    for (int y = 0; y < kTitleHeight; ++y)
      for (int x = 0; x < kTitleWidth; ++x) px.push_back(uint16_t(cursortest::pixelof(CursorScreen::Drawn(), x, y)));
    return px;
  }
};

}  // namespace

TEST_F(BuiltPictures, TheyAreInTheMenuArtTable) {
  int found = 0;
  for (int i = 0; i < mkdata::kMenuArtCount; ++i)
    if (mkdata::kMenuArt[i].kind == mkdata::MenuArtKind::picture) {
      EXPECT_STREQ(mkdata::kMenuArt[i].folder, "DATA/MENUS");
      ++found;
    }
  EXPECT_EQ(found, 2);
}

TEST_F(BuiltPictures, TheTitleIsDrawnAsWrittenWithItsCornerPlain) {
  const std::vector<uint16_t> want = mkdata::titlepicture();
  ASSERT_EQ(want.size(), size_t(kTitleWidth) * kTitleHeight);
  EXPECT_EQ(Drawn(kTitlePicture), want);
  const uint16_t corner = mkdata::rgb565(mkdata::rgb(mkdata::kStampCornerColour));
  for (int y = mkdata::kStampCornerTop; y < kTitleHeight; ++y)
    for (int x = mkdata::kStampCornerLeft; x < kTitleWidth; ++x)
      ASSERT_EQ(want[size_t(y) * kTitleWidth + x], corner) << x << "," << y;
  // Above the name is sky; its letters are light on it.
  int light = 0;
  for (int y = 60; y < 150; ++y)
    for (int x = 40; x < 760; ++x) {
      const uint16_t p = want[size_t(y) * kTitleWidth + x];
      light += (p >> 11) > 28 && ((p >> 5) & 63) > 58 && (p & 31) > 24;
    }
  EXPECT_GT(light, 5000) << "the name in large letters";
}

TEST_F(BuiltPictures, TheLegalNoticeIsLinesOfText) {
  const std::vector<uint16_t> want = mkdata::legalpicture();
  ASSERT_EQ(want.size(), size_t(kTitleWidth) * kTitleHeight);
  EXPECT_EQ(Drawn(kLegalPicture), want);
  // Rows with bright text pixels come in bands, one for each line written.
  // (A gap of a row or two is the space inside a line, say under a dot.)
  int bands = 0, blank = 99;
  for (int y = 0; y < kTitleHeight; ++y) {
    int bright = 0;
    for (int x = 0; x < kTitleWidth; ++x) bright += ((want[size_t(y) * kTitleWidth + x] >> 5) & 63) > 48;
    if (bright > 3) {
      if (blank >= 4) ++bands;
      blank = 0;
    } else {
      ++blank;
    }
  }
  int lines = 0;
  for (const char* const* l = mkdata::kLegalLines; *l; ++l) lines += **l != 0;
  EXPECT_EQ(bands, lines);
}
