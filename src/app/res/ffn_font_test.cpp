#include "app/res/ffn_font.h"

#include <gtest/gtest.h>

#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "lib/gfx/window.h"

namespace {

class FfnText : public ::testing::Test {
 protected:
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
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
    disposewindow(buffer.window);
    termrow();
  }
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
  SetFfnFont(font, nullptr, 0, 0xFFFF, 0, 0, 1);
  EXPECT_EQ(GetFontHeight(), 10);  // the shadow adds 2
  int32_t x = -1, y = -1, w = -1, h = -1;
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
  for (Case c : {Case{kAlignLeft, 40}, Case{kAlignCentre, 34}, Case{kAlignRight, 28}}) {
    setwindow(buffer.window);
    clearwindow(0);
    releasewindow();
    SetFfnFont(font, &buffer, c.alignment, 0xF800, 0x001F, 0, 1);
    SetFfnFont(font, nullptr, 0, 0xF800, 0x001F, 0, 1);  // target and alignment kept
    DrawText(40, 5, "abc");
    EXPECT_EQ(At(c.firstColumn - 1, 6), 0x0000) << int(c.alignment);
    EXPECT_EQ(At(c.firstColumn, 6), 0xF800) << int(c.alignment);
    EXPECT_EQ(At(c.firstColumn + 3, 7), 0x001F) << int(c.alignment);  // the shadow shows right of a glyph
    EXPECT_EQ(At(c.firstColumn + 11, 7), 0x001F) << int(c.alignment);
    EXPECT_EQ(At(c.firstColumn + 12, 7), 0x0000) << int(c.alignment);
  }
}

TEST_F(FfnText, AMissingFileLeavesTheHandleZeroAndFreeingDeselects) {
  FfnFont f = reinterpret_cast<FfnFont>(1);
  FileSpec nowhere{};
  EXPECT_EQ(LoadFfnFont(&f, &nowhere, "arial9.ffn", 8), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(f, nullptr);
  SetFfnFont(font, &buffer, kAlignLeft, 0xFFFF, 0, 0, 0);
  FreeFfnFont(&font);
  EXPECT_EQ(font, nullptr);
  EXPECT_EQ(GetCurrentFfnFont(), nullptr);
  EXPECT_EQ(GetTextWidth("abc", 255), 0);
}

}  // namespace
