// The menus' image table as the builder writes it, read back through the
// game's brush table and drawn by the game's widgets.
#include "tools/mkdata/menu_images.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/res/brush.h"
#include "app/res/brush_table.h"
#include "app/res/ffn_font.h"
#include "app/ui/graphic_button.h"
#include "app/ui/scroll_list.h"
#include "app/ui/static_text.h"
#include "app/ui/ui_testing.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "front/menus/menu_images.h"
#include "tools/mkdata/writers/fontwriter.h"

namespace {

using uitest::kH;
using uitest::kW;

class MenuImages : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    char tmpl[] = "/tmp/fm-menuimages-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_TRUE(mkdata::writemenuimages(dir_));
    setenv("FAIRMOOR_HOME", dir_.c_str(), 1);
    saved_[0] = gMenusDir, saved_[1] = gFontsDir;
    FileSpec* dirs[] = {&gMenusDir, &gFontsDir};
    const char* names[] = {"DATA|MENUS", "DATA|FONTS"};
    for (int i = 0; i < 2; ++i) {
      *dirs[i] = FileSpec{};
      ASSERT_EQ(FileSpec::SetProgramFolder(dirs[i]), ERR_NONE);
      FileSpec::AppendPath(dirs[i], names[i]);
    }
    table_ = new BrushTable(kMenuImageTable, &gMenusDir);
    SetCurrentBrushTable(table_);
  }
  void TearDown() override {
    SetCurrentBrushTable(nullptr);
    delete table_;
    FreeBitmapFonts();
    gMenusDir = saved_[0], gFontsDir = saved_[1];
    unsetenv("FAIRMOOR_HOME");
    std::filesystem::remove_all(dir_);
    UiTest::TearDown();
  }
  bool WriteFonts() {
#ifdef FM_HAVE_FREETYPE
    std::filesystem::create_directories(dir_ + "/DATA/FONTS");
    return mkdata::writegamefonts(dir_);
#else
    return false;
#endif
  }
  // Relative luminance of an RGB565 pixel (0 black .. 1 white).
  static double Luminance(uint16_t p) {
    auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double r = ((p >> 11) & 0x1F) / 31.0, g = ((p >> 5) & 0x3F) / 63.0, b = (p & 0x1F) / 31.0;
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  }
  static const mkdata::MenuImage& Entry(int index) {
    for (int i = 0; i < mkdata::kMenuImageCount; ++i)
      if (mkdata::kMenuImages[i].index == index) return mkdata::kMenuImages[i];
    ADD_FAILURE() << "no entry " << index;
    return mkdata::kMenuImages[0];
  }
  // Opaque pixels of an entry's image, drawn alone over black.
  int Covered(int index) {
    Fill(Drawn(), 0);
    Brush* b = table_->Get(index);
    b->translucent = 1;
    Brush::Draw(b, &Drawn(), 0, 0);
    int n = 0;
    for (int y = 0; y < std::min(b->height, kH); ++y)
      for (int x = 0; x < std::min(b->width, kW); ++x) n += Pixel(Drawn(), x, y) != 0;
    return n;
  }

  std::string dir_;
  FileSpec saved_[2]{};
  BrushTable* table_ = nullptr;
};

TEST_F(MenuImages, EveryNumberTheWidgetsNameLoadsAndTheOtherEntriesAreEmpty) {
  ASSERT_EQ(table_->count, mkdata::kMenuImageEntries);
  // The twinkles of the sparkle, the notice plates, the scroll arrows, the
  // change-disc panel, the labelled buttons, the list frame and its bar.
  std::set<int> named;
  for (int i = 7; i <= 15; ++i) named.insert(i);
  for (int i : {37, 40, 54, 75, 77, 78, 79, 80, 81, 82, 86, 87, 88, 89, 99, 100}) named.insert(i);
  // The menus module's entries come from the module's own list.
  std::set<int> module;
  for (const MenuModuleImage& m : kMenuModuleImages) module.insert(m.index);
  for (int index = 0; index < table_->count; ++index) {
    SCOPED_TRACE(index);
    if (module.count(index)) {
      for (const MenuModuleImage& m : kMenuModuleImages)
        if (m.index == index) {
          EXPECT_STREQ(table_->GetName(index), m.file);
          Brush* b = table_->Get(index);
          ASSERT_NE(b, nullptr);
          EXPECT_EQ(b->width, m.width);
          EXPECT_EQ(b->height, m.height);
        }
      continue;
    }
    if (!named.count(index)) {
      EXPECT_STREQ(table_->GetName(index), "");
      continue;
    }
    const mkdata::MenuImage& e = Entry(index);
    Brush* b = table_->Get(index);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->image, 0) << e.file;
    EXPECT_EQ(b->width, e.width);
    EXPECT_EQ(b->height, e.height);
    EXPECT_EQ(b->bitsPerPixel, e.look == mkdata::MenuImageLook::twinkle ? 32 : 16);
    EXPECT_EQ(b->hotX, 0);
    EXPECT_EQ(b->hotY, 0);
  }
  EXPECT_EQ(int(named.size()), mkdata::kMenuImageCount);
}

TEST_F(MenuImages, TheTwinkleGrowsFrameByFrameAroundItsMiddle) {
  int last = 0;
  for (int index = 7; index <= 15; ++index) {
    const int n = Covered(index);
    EXPECT_GT(n, last) << index;
    last = n;
    EXPECT_NE(Pixel(Drawn(), 22, 22), 0) << index;
    EXPECT_EQ(Pixel(Drawn(), 0, 0), 0) << index;
  }
}

TEST_F(MenuImages, FacesAndArrowsAreClearInTheirCornersAndDifferByState) {
  for (int first : {77, 80, 87}) {
    SCOPED_TRACE(first);
    uint16_t middle[3] = {};
    for (int s = 0; s < 3; ++s) {
      Covered(first + s);
      EXPECT_EQ(Pixel(Drawn(), 0, 0), 0) << "a rounded corner";
      const mkdata::MenuImage& e = Entry(first + s);
      // Beside an arrow's triangle: the face.
      middle[s] = Pixel(Drawn(), first == 87 ? e.width / 2 : 2, e.height / 2);
      EXPECT_NE(middle[s], 0);
    }
    EXPECT_NE(middle[0], middle[2]) << "the pressed look is its own";
  }
  // The arrows point: the tip of the up arrow is light near the top, with
  // the face below its base; the down arrow the other way round.
  Covered(77);
  const double upTip = Luminance(Pixel(Drawn(), 9, 6)), belowUp = Luminance(Pixel(Drawn(), 9, 15));
  Covered(80);
  const double downTip = Luminance(Pixel(Drawn(), 9, 12)), aboveDown = Luminance(Pixel(Drawn(), 9, 2));
  EXPECT_GT(upTip, belowUp + 0.3);
  EXPECT_GT(downTip, aboveDown + 0.3);
  // The list frame is clear inside.
  Covered(99);
  EXPECT_NE(Pixel(Drawn(), 2, 2), 0);
  EXPECT_EQ(Pixel(Drawn(), 50, 50), 0);
}

// A button as the menus make one: a graphic button on a face with a static
// text label centred on it, in the white font.
TEST_F(MenuImages, ALabelOnEveryButtonFaceIsLegible) {
  if (!WriteFonts()) GTEST_SKIP() << "no FreeType or DejaVu fonts here";
  const Point at{40, 40};
  StaticTextRecord t{};
  t.rect = Rect{40, 40, 40 + 118, 40 + 30};
  t.style = kAlignCentre;
  t.fontIndex = kFontWhiteSlot;
  std::strcpy(t.text, "QUIT");
  // The label alone, over black: where its pixels are fully white.
  Fill(Drawn(), 0);
  StaticText alone(CONTROL_VISIBLE, 1, 0, &t, nullptr);
  alone.Draw(0);
  std::vector<bool> white(size_t(kW) * kH);
  int whites = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) whites += (white[size_t(y) * kW + x] = Pixel(Drawn(), x, y) == 0xFFFF);
  ASSERT_GT(whites, 40) << "the label has strokes";
  Rect box{kW, kH, 0, 0};  // around the strokes
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (white[size_t(y) * kW + x]) box = Rect{std::min(box.left, x), std::min(box.top, y),
                                                std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
  for (int face : {87, 88, 89}) {
    SCOPED_TRACE(face);
    Fill(Drawn(), 0x7BEF);
    GraphicButton button(CONTROL_ENABLED | CONTROL_VISIBLE, uint16_t(face), 'q', &at);
    EXPECT_EQ(button.rect, t.rect);
    button.Draw(0);
    // The face behind the label must be dark enough for white.
    double luminance = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) luminance += Luminance(Pixel(Drawn(), x, y));
    luminance /= double(box.right - box.left) * (box.bottom - box.top);
    EXPECT_GT((1.0 + 0.05) / (luminance + 0.05), 4.5) << "mean face luminance " << luminance;
    // The same strokes, whole, over the face.
    StaticText label(CONTROL_VISIBLE, 2, 0, &t, nullptr);
    label.Draw(0);
    auto sameStrokes = [&] {
      for (int y = t.rect.top; y < t.rect.bottom; ++y)
        for (int x = t.rect.left; x < t.rect.right; ++x)
          if ((Pixel(Drawn(), x, y) == 0xFFFF) != bool(white[size_t(y) * kW + x])) return false;
      return true;
    };
    EXPECT_TRUE(sameStrokes());
    // The button draws its face again whenever its look changes; its query,
    // which runs after each of its draws, puts the label back over it.
    static StaticText* shown = nullptr;
    shown = &label;
    button.queryCallback = [](GolfButton*, int32_t toScreen) {
      shown->Draw(toScreen);
      return 0;
    };
    button.Draw(1);
    EXPECT_TRUE(sameStrokes());
    for (int y = t.rect.top; y < t.rect.bottom; ++y)
      for (int x = t.rect.left; x < t.rect.right; ++x)
        ASSERT_EQ(WindowPixel(display_, x, y), Pixel(Drawn(), x, y)) << "on the display too, " << x << "," << y;
  }
}

}  // namespace

namespace {

// The in-round notice's own table: its plates and an OK button that says so.
TEST_F(MenuImages, TheInRoundTableHoldsTheNoticesPlatesAndItsOkButton) {
  ASSERT_TRUE(mkdata::writeroundimages(dir_));
  FileSpec ui{};
  ASSERT_EQ(FileSpec::SetProgramFolder(&ui), ERR_NONE);
  FileSpec::AppendPath(&ui, "DATA|UI");
  BrushTable round(kRoundImageTable, &ui);
  ASSERT_EQ(round.count, mkdata::kRoundImageEntries);
  for (int index = 0; index < round.count; ++index) {
    SCOPED_TRACE(index);
    const mkdata::MenuImage* e = nullptr;
    for (int i = 0; i < mkdata::kRoundImageCount; ++i)
      if (mkdata::kRoundImages[i].index == index) e = &mkdata::kRoundImages[i];
    if (!e) {
      EXPECT_STREQ(round.GetName(index), "");
      continue;
    }
    Brush* b = round.Get(index);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, e->width);
    EXPECT_EQ(b->height, e->height);
  }
  Brush* ok = round.Get(13);
  ASSERT_NE(ok, nullptr);
  Fill(Drawn(), 0);
  ok->translucent = 1;
  Brush::Draw(ok, &Drawn(), 0, 0);
  EXPECT_EQ(Pixel(Drawn(), 0, 0), 0) << "a rounded corner";
  // White strokes on both halves (the O and the K) across the middle, on a
  // face dark enough for them.
  int left = 0, right = 0;
  double face = 0;
  int faces = 0;
  for (int y = ok->height / 4; y < ok->height * 3 / 4; ++y)
    for (int x = 8; x < ok->width - 8; ++x) {
      const uint16_t p = Pixel(Drawn(), x, y);
      if (p == 0xFFFF)
        (x < ok->width / 2 ? left : right) += 1;
      else if (p && Luminance(p) < 0.5)
        face += Luminance(p), ++faces;
    }
  EXPECT_GT(left, 20);
  EXPECT_GT(right, 20);
  ASSERT_GT(faces, 0);
  EXPECT_GT((1.0 + 0.05) / (face / faces + 0.05), 4.5);

  // The message dialog's NO and CANCEL: the same face, lettered in white
  // across its middle, the longer word wider.
  int widths[2] = {};
  for (int index : {14, 15}) {
    SCOPED_TRACE(index);
    Brush* b = round.Get(index);
    ASSERT_NE(b, nullptr);
    Fill(Drawn(), 0);
    b->translucent = 1;
    Brush::Draw(b, &Drawn(), 0, 0);
    EXPECT_EQ(Pixel(Drawn(), 0, 0), 0) << "a rounded corner";
    int first = b->width, last = -1, ink = 0;
    for (int y = b->height / 4; y < b->height * 3 / 4; ++y)
      for (int x = 8; x < b->width - 8; ++x)
        if (Luminance(Pixel(Drawn(), x, y)) > 0.85) ++ink, first = std::min(first, x), last = std::max(last, x);
    EXPECT_GT(ink, 30);
    widths[index - 14] = last - first;
    EXPECT_NEAR((first + last) / 2.0, b->width / 2.0, 3.0) << "centred";
  }
  EXPECT_GT(widths[1], 2 * widths[0]) << "CANCEL is wider than NO";
}

}  // namespace

namespace {

// The box of a list row with children, as a list loads it from the menus
// folder: "+" while closed, "-" while open, and a click on it opens and
// closes the row.
TEST_F(MenuImages, AListRowWithChildrenShowsItsBoxAndAClickOnItOpensTheRow) {
  FfnFont font = MakeFfnFont(6, 18);
  {
    ScrollList list(20, 10, 5, font, nullptr, 0, 0, 1, 0, CONTROL_ENABLED | CONTROL_VISIBLE, 0);
    ScrollListItem* parent = list.AddItem("Spring", 1, nullptr);
    list.AddChildItem(parent, "New Group", 1);
    list.Draw(0);
    ASSERT_EQ(parent->textX, list.list.left + 9 + 2) << "a 9-pixel box and its gap before the text";
    const int32_t x = list.list.left + 4, y = list.list.top + 4;
    // The box's middle row: "+" has the upright stroke, "-" not.
    const uint16_t closedCentre = Pixel(Drawn(), x, y), closedEdge = Pixel(Drawn(), x, y - 2);
    EXPECT_EQ(closedCentre, 0xFFFF);
    EXPECT_EQ(closedEdge, 0xFFFF) << "the upright stroke of the +";
    MovePointer(x, y);
    list.SetHighlight(1);
    ASSERT_TRUE(list.MouseUp(x, y, 0));
    EXPECT_TRUE(parent->flags & ITEM_OPEN);
    list.Draw(0);
    EXPECT_EQ(Pixel(Drawn(), x, y), 0xFFFF);
    EXPECT_NE(Pixel(Drawn(), x, y - 2), 0xFFFF) << "the - has no upright stroke";
    list.SetHighlight(1);
    ASSERT_TRUE(list.MouseUp(x, y, 0));
    EXPECT_FALSE(parent->flags & ITEM_OPEN);
  }
  FreeFfnFont(&font);
}

}  // namespace

namespace {

int gListFired = 0;

// The scroll bar of a list longer than it shows, as a list loads its
// pieces from the menus folder: a dark track down the list's right edge, a
// lighter thumb in it at the scroll position, and a press on the track
// below the thumb pages the list on without choosing a row.
TEST_F(MenuImages, AListLongerThanItShowsDrawsItsBarAndAPressOnTheTrackScrollsIt) {
  FfnFont font = MakeFfnFont(6, 18);  // 20-pixel rows with the shadow
  {
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i) texts.push_back("row " + std::to_string(i));
    ScrollList list(20, 10, 5, font, nullptr, 0, 0, 1, 0, CONTROL_ENABLED | CONTROL_VISIBLE, 0);
    list.fireCallback = [](GenericControl*) { ++gListFired; };
    gListFired = 0;
    for (const std::string& t : texts) list.AddItem(t.c_str(), 0, nullptr);
    ASSERT_EQ(list.list.bottom - list.list.top, 100);
    Fill(Drawn(), 0x7BEF);
    list.Draw(0);
    // The bar takes the list's right edge, the rows stop at its left.
    EXPECT_EQ(list.bar.left, list.list.right - mkdata::kTrackWidth);
    EXPECT_EQ(list.ItemRight(), list.bar.left);
    EXPECT_GE(list.bar.left - list.list.left, GetTextWidth("row 19", 255)) << "the widest row fits beside it";
    // A thumb of 5 rows in 20 at the top, 5 pixels below the list's top.
    EXPECT_EQ(list.bar.top, list.list.top + 5);
    EXPECT_EQ(list.bar.bottom - list.bar.top, 22);

    const int32_t thumbX = list.bar.left + (mkdata::kTrackWidth - mkdata::kThumbWidth) / 2;
    auto trackAt = [&](int32_t y) { return Pixel(Drawn(), list.bar.left + 1, y); };
    auto thumbMiddle = [&] { return Pixel(Drawn(), thumbX + mkdata::kThumbWidth / 2, (list.bar.top + list.bar.bottom) / 2); };
    auto piece = [](int i, int x, int y) {
      const mkdata::ShapeImage s = mkdata::menuimage(mkdata::kListImages[i]);
      const size_t at = 2 * (size_t(y) * s.width + x);
      return uint16_t(s.pixels[at] | s.pixels[at + 1] << 8);
    };
    // The pieces where the list puts them: the track's middle down its
    // length, its caps at the list's ends, the thumb's middle in the thumb.
    for (int32_t y = list.list.top + mkdata::kScrollCap; y < list.list.bottom - mkdata::kScrollCap; y += 7)
      ASSERT_EQ(trackAt(y), piece(6, 1, 0)) << y;
    EXPECT_EQ(Pixel(Drawn(), list.bar.left + 7, list.list.top + 2), piece(5, 7, 2));
    EXPECT_EQ(Pixel(Drawn(), list.bar.left + 7, list.list.bottom - 3), piece(7, 7, 2));
    EXPECT_EQ(thumbMiddle(), piece(3, mkdata::kThumbWidth / 2, 0));
    EXPECT_EQ(Pixel(Drawn(), thumbX + 3, list.bar.top + 1), piece(2, 3, 1));
    // Recessed and raised: the track darker than the panel beside it, the
    // thumb lighter than the track; both clear at their rounded corners.
    EXPECT_LT(Luminance(trackAt(list.list.top + 50)), Luminance(Pixel(Drawn(), list.list.left + 80, list.list.top + 50)));
    EXPECT_GT(Luminance(thumbMiddle()), 2 * Luminance(trackAt(list.list.top + 50)) + 0.02);
    EXPECT_EQ(piece(5, 0, 0), 0);
    EXPECT_EQ(piece(2, 0, 0), 0);

    // A press on the track below the thumb: the next page shows.
    const int32_t x = list.bar.left + 7, y = list.list.top + 80;
    const int32_t oldThumbY = (list.bar.top + list.bar.bottom) / 2;
    MovePointer(x, y);
    ASSERT_TRUE(list.MouseDown(x, y, MOUSE_PRESS));
    gMouseButtonDown = 1;
    gTickNow += 1000;
    list.Idle();
    gMouseButtonDown = 0;
    EXPECT_EQ(list.scrollTop, 4);
    EXPECT_STREQ(list.FindByRow(list.scrollTop)->text, "row 4");
    list.SetHighlight(1);
    EXPECT_TRUE(list.MouseUp(x, y, 0));
    EXPECT_EQ(list.selected, nullptr) << "a press on the bar chooses no row";
    EXPECT_EQ(gListFired, 0);
    // Drawn again, the thumb has moved down the track.
    Fill(Drawn(), 0x7BEF);
    list.Draw(0);
    EXPECT_GT(list.bar.top, list.list.top + 5);
    EXPECT_EQ(Pixel(Drawn(), list.bar.left + 7, oldThumbY), piece(6, 7, 0)) << "the track where the thumb was";
    EXPECT_EQ(thumbMiddle(), piece(3, mkdata::kThumbWidth / 2, 0));
  }
  FreeFfnFont(&font);
}

}  // namespace
