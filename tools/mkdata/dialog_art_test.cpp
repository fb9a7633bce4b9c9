// The dialogs' pictures as the builder writes them, read back with the
// game's own loaders: from the dialog archive while it is current, or
// from their folders.
#include "tools/mkdata/dialog_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "app/res/brush.h"
#include "app/res/sprite_bank.h"
#include "app/res/vfile.h"
#include "app/ui/ui_testing.h"
#include "tools/mkdata/brush_art_testing.h"
#include "app/util/file_spec.h"

namespace {

using uitest::kH;
using uitest::kW;

class DialogArt : public mkdata::BrushArtTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    char tmpl[] = "/tmp/fm-dialogart-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_TRUE(mkdata::writedialogart(dir_));
    setenv("FAIRMOOR_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("FAIRMOOR_HOME");
    std::filesystem::remove_all(dir_);
    UiTest::TearDown();
  }
  FileSpec Folder(const char* folder) {
    FileSpec spec{};
    EXPECT_EQ(FileSpec::SetProgramFolder(&spec), ERR_NONE);
    std::string game = folder;
    for (char& c : game)
      if (c == '/') c = '|';
    FileSpec::AppendPath(&spec, game.c_str());
    return spec;
  }
  // The same in the outer columns of a brush just drawn by Lettered.
  int LetteredAtSides(const Brush* b, int columns) {
    int n = 0;
    for (int y = 0; y < std::min(b->height, kH); ++y)
      for (int x = 0; x < std::min(b->width, kW); ++x)
        if (x < columns || x >= b->width - columns) n += Pixel(Drawn(), x, y) >= 0xE71C;
    return n;
  }
  std::string dir_;
};

TEST_F(DialogArt, EveryRowLoadsWithTheGameLoadersWhereTheDialogsLookForIt) {
  std::map<std::string, std::set<std::string>> archived;
  for (int i = 0; i < mkdata::kDialogArtCount; ++i) {
    const mkdata::DialogArtEntry& e = mkdata::kDialogArt[i];
    SCOPED_TRACE(std::string(e.folder) + "/" + (e.archive ? std::string(e.archive) + "/" : "") + e.name);
    FileSpec folder = Folder(e.folder);
    if (e.archive) {
      ASSERT_EQ(PushBigFile(&folder, e.archive), ERR_NONE);
      archived[e.archive].insert(e.name);
    } else {
      // Loose files are found on disc, not in an archive left current.
      ASSERT_EQ(CurrentBigFile(), nullptr);
    }
    if (!e.label) {
      Brush b{};
      ASSERT_EQ(Brush::Load(&b, &folder, e.name, 0, 0, 0, 0), ERR_NONE);
      EXPECT_EQ(b.width, e.width);
      EXPECT_EQ(b.height, e.height);
      EXPECT_EQ(b.bitsPerPixel, 16);
      if (e.look != mkdata::DialogArtLook::panel) ExpectClearCorners(&b);
      Brush::Free(&b);
    } else {
      SpriteBank bank{};
      ASSERT_EQ(SpriteBank::Load(&bank, &folder, e.name, 0), ERR_NONE);
      ASSERT_EQ(bank.imageCount, uint32_t(mkdata::kDialogButtonFrames));
      int letters[3] = {};
      for (uint32_t frame = 1; frame <= bank.imageCount; ++frame) {
        Brush b{};
        ASSERT_EQ(SpriteBank::LoadBrush(&bank, frame, &b, 0, 1), ERR_NONE);
        EXPECT_EQ(b.width, e.width);
        EXPECT_EQ(b.height, e.height);
        // The boxes place theirs by the middle, the card by the corner.
        const bool centred = e.look == mkdata::DialogArtLook::button;
        EXPECT_EQ(b.hotX, centred ? e.width / 2 : 0);
        EXPECT_EQ(b.hotY, centred ? e.height / 2 : 0);
        ExpectClearCorners(&b);
        letters[frame - 1] = Lettered(&b);
        // The word stays clear of the face's sides: nothing of it was cut.
        if (frame == 1) {
          EXPECT_EQ(LetteredAtSides(&b, 4), 0) << e.label;
        }
        Brush::Free(&b);
      }
      // Every frame carries its word, and a longer word more ink.
      for (int n : letters) EXPECT_GT(n, 12 * int(std::strlen(e.label)));
      SpriteBank::Free(&bank);
    }
    if (e.archive) PopBigFile();
  }
  EXPECT_EQ(archived["gamedlog.viv"], (std::set<std::string>{"btnok.fsh", "btnno.fsh", "btncance.fsh"}));
  // What the camera position and rotate view dialogs load while their
  // archives are current.
  EXPECT_EQ(archived["campos.viv"], (std::set<std::string>{"btncance.fsh", "btnok.fsh", "btncalef.fsh", "btncarig.fsh",
                                                            "btncabac.fsh", "btncafor.fsh", "btnrando.fsh"}));
  EXPECT_EQ(archived["rotatevw.viv"], (std::set<std::string>{"btncance.fsh", "btnok.fsh", "btncarol.fsh", "btnreset.fsh",
                                                              "btncaror.fsh", "btncabac.fsh", "btncafor.fsh"}));
  EXPECT_EQ(archived.size(), 4u);
  EXPECT_EQ(archived["scoredlg.viv"], (std::set<std::string>{"scorebkg.fsh", "btnfron9.fsh", "btnback9.fsh", "btnscore.fsh",
                                                        "btnputz.fsh", "btnstats.fsh", "btnexit.fsh", "bgstats.fsh",
                                                        "savebkgd.fsh"}));
}

TEST_F(DialogArt, TheScoreCardIsARuledBoardWithItsGridUnderTheFigures) {
  // The round's card and the saved-games screen's preview of it, each with
  // the grid where the game writes on it.
  const struct {
    const char* name;
    int gridX, gridY;
  } cards[] = {
      {"scorebkg.fsh", mkdata::kCardGridX, mkdata::kCardGridY},
      {"savebkgd.fsh", mkdata::kPreviewCardGridX, mkdata::kPreviewCardGridY},
  };
  for (const auto& c : cards) {
    SCOPED_TRACE(c.name);
    const mkdata::DialogArtEntry* card = nullptr;
    for (int i = 0; i < mkdata::kDialogArtCount; ++i)
      if (std::strcmp(mkdata::kDialogArt[i].name, c.name) == 0) card = &mkdata::kDialogArt[i];
    ASSERT_NE(card, nullptr);
    std::string error;
    const auto images = mkdata::dialogart(*card, &error);
    ASSERT_EQ(images.size(), 1u) << error;
    const int w = card->width, h = card->height;
    auto at = [&](int x, int y) {
      const size_t k = 2 * (size_t(y) * w + x);
      return uint16_t(images[0].pixels[k] | images[0].pixels[k + 1] << 8);
    };
    auto light = [](uint16_t p) { return (p >> 11) > 20 && ((p >> 5) & 63) > 40; };
    // Along the hole numbers' row, a rule between each two hole columns and
    // a dark cell under each figure: nine holes, the nine and round totals,
    // the handicap and the net columns.
    const int y = c.gridY + mkdata::kCardFirstRowY + 6;
    int rules = 0;
    for (int x = c.gridX + 8; x <= c.gridX + mkdata::kCardColumnX[12] + 25; ++x)
      rules += light(at(x, y)) && !light(at(x - 1, y)) ? 1 : 0;
    EXPECT_GE(rules, 14);
    for (int col : mkdata::kCardColumnX) EXPECT_FALSE(light(at(c.gridX + col, y))) << col;
    // Twelve rows, ruled above and below, all on the card (and inside its
    // rim).
    int rows = 0;
    const int x = c.gridX + mkdata::kCardColumnX[0] + 5;
    const int top = c.gridY + mkdata::kCardFirstRowY - 5, bottom = top + mkdata::kCardRows * mkdata::kCardRowStep;
    EXPECT_GT(top, 6);
    EXPECT_LT(bottom, h - 6);
    for (int yy = std::max(1, top - 5); yy < std::min(h, bottom + 6); ++yy)
      rows += light(at(x, yy)) && !light(at(x, yy - 1)) ? 1 : 0;
    EXPECT_EQ(rows, mkdata::kCardRows + 1);
    // The last row is the ratings' line, written from x 123 across the hole
    // columns: after its label's rule no rule crosses it up to the card's
    // right rule.
    const int ratings = bottom - mkdata::kCardRowStep / 2;
    const int labelRule = c.gridX + (mkdata::kCardColumnX[0] - 33 + mkdata::kCardColumnX[0]) / 2;
    EXPECT_TRUE(light(at(labelRule, ratings)));
    for (int xx = labelRule + 1; xx < c.gridX + mkdata::kCardColumnX[12] + 25; ++xx)
      EXPECT_FALSE(light(at(xx, ratings))) << "a rule through the ratings at " << xx - c.gridX;
  }
}

TEST_F(DialogArt, TheButtonsFramesDifferAndTheirLabelsToo) {
  // Normal, pressed and highlighted are told apart at a glance; OK, NO and
  // CANCEL by their letters.
  std::set<std::vector<uint16_t>> faces;
  for (int i = 0; i < 3; ++i) {
    const mkdata::DialogArtEntry& e = mkdata::kDialogArt[i];
    std::string error;
    const auto images = mkdata::dialogart(e, &error);
    ASSERT_EQ(images.size(), 3u) << error;
    for (const auto& image : images) {
      std::vector<uint16_t> px(image.pixels.size() / 2);
      for (size_t k = 0; k < px.size(); ++k) px[k] = uint16_t(image.pixels[2 * k] | image.pixels[2 * k + 1] << 8);
      EXPECT_TRUE(faces.insert(px).second) << e.name;
    }
  }
}

}  // namespace
