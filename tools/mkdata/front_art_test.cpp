// The front end's pictures and tune, as the data set holds them, read with
// the game's own loaders: every row of the main menu's, the modes screen's
// and the courses screen's tables.
#include "tools/mkdata/front_art.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/res/brush.h"
#include "app/res/sprite_bank.h"
#include "app/util/file_spec.h"
#include "front/front_testing.h"
#include "tools/mkdata/art_testing.h"

namespace mkdata {
namespace {

class BuiltFrontArt : public fronttest::DialogTest {};

TEST_F(BuiltFrontArt, EveryRowOfTheScreensTablesLoads) {
  struct Table {
    const FrontArtEntry* rows;
    int count;
  } tables[] = {{kMainMenuArt, kMainMenuArtCount}, {kModesArt, kModesArtCount}, {kCoursesArt, kCoursesArtCount}};
  int rows = 0;
  for (const Table& t : tables)
    for (int i = 0; i < t.count; ++i, ++rows) {
      const FrontArtEntry& e = t.rows[i];
      SCOPED_TRACE(e.name);
      FileSpec folder{};
      ASSERT_EQ(FileSpec::SetProgramFolder(&folder), ERR_NONE);
      FileSpec::AppendPath(&folder, e.folder);
      if (e.look == FrontArtLook::theme) {
        const std::string path = std::string(FM_DATA_DIR) + "/" + e.folder + "/" + e.name;
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_GT(std::filesystem::file_size(path), 20000u) << "a tune of a second or two";
        continue;
      }
      if (e.look == FrontArtLook::logo) {
        Brush b{};
        ASSERT_EQ(Brush::Load(&b, &folder, e.name, 0, 0, 0, 0), ERR_NONE);
        EXPECT_EQ(b.width, e.width);
        EXPECT_EQ(b.height, e.height);
        Brush::Free(&b);
        continue;
      }
      SpriteBank bank{};
      ASSERT_EQ(SpriteBank::Load(&bank, &folder, e.name, 0), ERR_NONE);
      EXPECT_EQ(bank.imageCount, uint32_t(e.frames));
      SpriteBank::Free(&bank);
    }
  EXPECT_EQ(rows, 18);
}

// The lettering is there: a button's face carries light letters on its
// blue, the lit frame as well, and a switch's label differs by frame.
TEST(FrontArt, ButtonsAndSwitchesAreLetteredLegibly) {
  std::string error;
  for (const FrontArtEntry& e : {kMainMenuArt[0], kMainMenuArt[1], kModesArt[5]}) {
    const std::vector<ShapeImage> images = frontart(e, &error);
    ASSERT_EQ(int(images.size()), e.frames) << e.name << ": " << error;
    for (const ShapeImage& image : images) {
      const int light = LightPixelCount(image);
      EXPECT_GT(light, 60) << e.name;
    }
  }
  const std::vector<ShapeImage> switches = frontart(kModesArt[5], &error);
  ASSERT_EQ(switches.size(), 6u);
  EXPECT_NE(switches[1].pixels, switches[2].pixels) << "FRONT 9 and BACK 9";
}

}  // namespace
}  // namespace mkdata
