// The result boards' pictures as the builder writes them, read back with
// the game's own loaders from the interface folder where the boards look
// for them.
#include "tools/mkdata/results_art.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "app/res/brush.h"
#include "app/res/sprite_bank.h"
#include "app/ui/ui_testing.h"
#include "tools/mkdata/brush_art_testing.h"
#include "app/util/file_spec.h"

namespace {

using uitest::kH;
using uitest::kW;

// Each test gets a freshly built set of pictures in a temporary folder of its own, with the
// program folder pointed at it, so what the loaders read is what writeresultsart has just written.
class ResultsArt : public mkdata::BrushArtTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // pointer to a string literal.
    char tmpl[] = "/tmp/fm-resultsart-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_TRUE(mkdata::writeresultsart(dir_));
    setenv("FAIRMOOR_HOME", dir_.c_str(), 1);
    ASSERT_EQ(FileSpec::SetProgramFolder(&ui_), ERR_NONE);
    FileSpec::AppendPath(&ui_, "DATA|UI");
  }
  void TearDown() override {
    unsetenv("FAIRMOOR_HOME");
    std::filesystem::remove_all(dir_);
    UiTest::TearDown();
  }
  std::string dir_;
  FileSpec ui_{};
};

TEST_F(ResultsArt, EveryRowLoadsFromTheInterfaceFolderAsTheBoardsLoadIt) {
  std::set<std::string> names;
  for (int i = 0; i < mkdata::kResultsArtCount; ++i) {
    const mkdata::ResultsArtEntry& e = mkdata::kResultsArt[i];
    SCOPED_TRACE(e.name);
    names.insert(e.name);
    if (!e.label) {
      Brush b{};
      ASSERT_EQ(Brush::Load(&b, &ui_, e.name, 0, 0, 0, 0), ERR_NONE);
      EXPECT_EQ(b.width, e.width);
      EXPECT_EQ(b.height, e.height);
      EXPECT_EQ(b.bitsPerPixel, 16);
      // The grey rule is a plain opaque strip with square corners, so there is nothing clear to
      // look for.
      if (e.look != mkdata::ResultsArtLook::greybar) ExpectClearCorners(&b);
      Brush::Free(&b);
      continue;
    }
    SpriteBank bank{};
    ASSERT_EQ(SpriteBank::Load(&bank, &ui_, e.name, 0), ERR_NONE);
    ASSERT_EQ(bank.imageCount, 3u) << "normal, pressed and highlighted";
    for (uint32_t frame = 1; frame <= bank.imageCount; ++frame) {
      Brush b{};
      ASSERT_EQ(SpriteBank::LoadBrush(&bank, frame, &b, 0, 1), ERR_NONE);
      EXPECT_EQ(b.width, e.width);
      EXPECT_EQ(b.hotX, e.width / 2) << "placed by its middle";
      EXPECT_EQ(b.hotY, e.height / 2);
      ExpectClearCorners(&b);
      // The bound grows with the word: more than 48 for MORE, more than 96 for CONTINUE.
      EXPECT_GT(Lettered(&b), 12 * int(std::strlen(e.label))) << "the word on every frame";
      Brush::Free(&b);
    }
    SpriteBank::Free(&bank);
  }
  EXPECT_EQ(names, (std::set<std::string>{"bgleader.fsh", "bgskins.fsh", "bgshoot.fsh", "redbar.fsh", "bargray.fsh",
                                          "btnconti.fsh", "btnmore.fsh"}));
}

TEST_F(ResultsArt, ABoardHasADarkTitleBandAndRuledRowsInsideItsRim) {
  for (int i = 0; i < mkdata::kResultsArtCount; ++i) {
    const mkdata::ResultsArtEntry& e = mkdata::kResultsArt[i];
    if (e.look != mkdata::ResultsArtLook::board) continue;
    SCOPED_TRACE(e.name);
    std::string error;
    const auto images = mkdata::resultsart(e, &error);
    ASSERT_EQ(images.size(), 1u) << error;
    auto at = [&](int x, int y) {
      // Pixels are 16 bits wide and stored low byte first, row after row.
      const size_t k = 2 * (size_t(y) * e.width + x);
      return uint16_t(images[0].pixels[k] | images[0].pixels[k + 1] << 8);
    };
    // The middle six bits of a 565 pixel are its green, the strongest channel of the board's
    // ground.
    auto green = [](uint16_t p) { return (p >> 5) & 0x3F; };
    EXPECT_EQ(at(0, 0), 0) << "the rounded corner is clear";
    EXPECT_NE(at(e.width / 2, e.height / 2), 0) << "opaque inside";
    EXPECT_LT(green(at(e.width / 2, 20)), green(at(e.width / 2, e.firstRowY + 3))) << "the title band is darker";
    // boardpixel draws a rule on the last line but one of each row. On the leader board the first
    // row starts at 112 and is 22 high, so its rule is at 132; it is compared with 129, plain
    // ground of the same row.
    const int rule = e.firstRowY + e.rowStep - 2;
    EXPECT_GT(green(at(e.width / 2, rule)), green(at(e.width / 2, rule - 3))) << "a rule under the first row";
  }
}

}  // namespace
