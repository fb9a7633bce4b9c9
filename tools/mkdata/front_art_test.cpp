// The front end's pictures and tune, as the data set holds them, read with
// the game's own loaders: every row of the main menu's, the modes screen's,
// the courses screen's and the practice screen's tables.
#include "tools/mkdata/front_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/res/brush.h"
#include "app/res/sprite_bank.h"
#include "app/util/file_spec.h"
#include "app/ui/advmenu.h"
#include "app/util/memory.h"
#include "front/course_dat.h"
#include "front/front_testing.h"
#include "tools/mkdata/golfers_art.h"
#include "tools/mkdata/menu_art.h"
#include "tools/mkdata/art_testing.h"
#include "tests/support/paths.h"

namespace mkdata {
namespace {

class BuiltFrontArt : public fronttest::DialogTest {};

TEST_F(BuiltFrontArt, EveryRowOfTheScreensTablesLoads) {
  struct Table {
    const FrontArtEntry* rows;
    int count;
  } tables[] = {{kMainMenuArt, kMainMenuArtCount}, {kModesArt, kModesArtCount}, {kCoursesArt, kCoursesArtCount},
                  {kNetConnectionArt, kNetConnectionArtCount}};
  int rows = 0;
  for (const Table& t : tables)
    for (int i = 0; i < t.count; ++i, ++rows) {
      const FrontArtEntry& e = t.rows[i];
      SCOPED_TRACE(e.name);
      FileSpec folder{};
      ASSERT_EQ(FileSpec::SetProgramFolder(&folder), ERR_NONE);
      FileSpec::AppendPath(&folder, e.folder);
      if (e.look == FrontArtLook::theme) {
        const std::string path = std::string(fmtest::DataDir()) + "/" + e.folder + "/" + e.name;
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
  EXPECT_EQ(rows, 21);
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

// A button in focus must look lit: the picture a screen shows for its
// highlight differs plainly from the one it shows at rest (the tee of the
// main menu, saved games and highlights; the Delete of highlights, lit by
// its second frame).
TEST(FrontArt, TheLitFramesOfImageButtonsDifferFromTheirRest) {
  std::string error;
  const std::vector<ShapeImage> tee = frontart(kMainMenuArt[6], &error), struck = frontart(kMainMenuArt[7], &error);
  const std::vector<ShapeImage> del = golfersart(kGolfersScreenArt[2], &error);
  ASSERT_FALSE(tee.empty()) << error;
  ASSERT_FALSE(struck.empty()) << error;
  ASSERT_EQ(del.size(), 3u) << error;
  struct Case {
    const char* what;
    const ShapeImage& rest;
    const ShapeImage& lit;
  } cases[] = {
      {"tee: buttee frame 1 against animtee frame 1", tee[0], struck[0]},
      {"highlights Delete: frame 1 against frame 2", del[0], del[1]},
      {"golfers Delete: frame 1 against frame 3", del[0], del[2]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.rest.width, c.lit.width);
    ASSERT_EQ(c.rest.height, c.lit.height);
    const uint32_t* a = reinterpret_cast<const uint32_t*>(c.rest.pixels.data());
    const uint32_t* b = reinterpret_cast<const uint32_t*>(c.lit.pixels.data());
    int differ = 0;
    for (size_t i = 0; i < size_t(c.rest.width) * c.rest.height; ++i) {
      const int dr = int((a[i] >> 16) & 0xFF) - int((b[i] >> 16) & 0xFF);
      const int dg = int((a[i] >> 8) & 0xFF) - int((b[i] >> 8) & 0xFF);
      const int db = int(a[i] & 0xFF) - int(b[i] & 0xFF);
      differ += (a[i] >> 24) != (b[i] >> 24) || std::abs(dr) + std::abs(dg) + std::abs(db) > 60;
    }
    EXPECT_GT(differ, 150) << "pixels plainly changed";
  }
}

// The Net Connection choices: the modem, Internet and LAN frames carry
// their words; the greyed bank is not the normal one, nor the lit one.
TEST(FrontArt, TheNetConnectionChoicesAreLetteredAndTheirStatesDiffer) {
  std::string error;
  std::vector<std::vector<ShapeImage>> banks;
  for (int i = 0; i < kNetConnectionArtCount; ++i) {
    banks.push_back(frontart(kNetConnectionArt[i], &error));
    ASSERT_EQ(banks.back().size(), 9u) << error;
  }
  const std::vector<ShapeImage>& normal = banks[1];
  for (int frame : {1, 2, 3, 4, 5, 7, 8, 9}) {
    SCOPED_TRACE(frame);
    EXPECT_GT(LightPixelCount(normal[size_t(frame - 1)]), 60) << "lettered";
    EXPECT_NE(normal[size_t(frame - 1)].pixels, normal[5].pixels) << "not a blank face";
    EXPECT_NE(banks[0][size_t(frame - 1)].pixels, normal[size_t(frame - 1)].pixels) << "greyed";
    EXPECT_NE(banks[2][size_t(frame - 1)].pixels, normal[size_t(frame - 1)].pixels) << "lit";
  }
  EXPECT_NE(normal[3].pixels, normal[4].pixels) << "INTERNET and LAN";
  // On the modem screen Add and Remove stand at x 450, Host and Dial at 580:
  // every bank's Add and Remove end before Host and Dial begin.
  for (const auto& bank : banks)
    for (int frame : {7, 8}) EXPECT_LT(450 + bank[size_t(frame - 1)].width, 580) << "frame " << frame;
  // Every word keeps clear of its face's rounded ends, the narrow Add and
  // Remove's as the others': its light letters stand 8 pixels inside.
  constexpr int kMargin = 8;
  for (int frame : {1, 2, 3, 4, 5, 7, 8, 9}) {
    const ShapeImage& face = normal[size_t(frame - 1)];
    const uint32_t* px = reinterpret_cast<const uint32_t*>(face.pixels.data());
    int left = face.width, right = -1;
    for (int y = 0; y < face.height; ++y)
      for (int x = 0; x < face.width; ++x) {
        const uint32_t p = px[size_t(y) * face.width + x];
        if ((p >> 24) == 0xFF && ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    EXPECT_GE(left, kMargin) << "frame " << frame << " of width " << face.width;
    EXPECT_LT(right, face.width - kMargin) << "frame " << frame << " of width " << face.width;
  }
}

// The practice screen's flags: 18 numbered frames in each bank of both
// folders, centred on their hot spot, the "on" bank's frames not the "off"
// ones; and the map picture has a green under each of COURSE.DAT's places.
TEST_F(BuiltFrontArt, ThePracticeFlagsLoadAndStandOnTheMapsGreens) {
  ASSERT_EQ(kPracticeArtCount, 4);
  for (int i = 0; i < kPracticeArtCount; ++i) {
    const FrontArtEntry& e = kPracticeArt[i];
    SCOPED_TRACE(std::string(e.folder) + "/" + e.name);
    FileSpec folder{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&folder), ERR_NONE);
    FileSpec::AppendPath(&folder, e.folder);
    SpriteBank bank{};
    ASSERT_EQ(SpriteBank::Load(&bank, &folder, e.name, 0), ERR_NONE);
    EXPECT_EQ(bank.imageCount, 18u);
    for (uint32_t f : {1u, 18u}) {
      Brush b{};
      ASSERT_EQ(SpriteBank::LoadBrush(&bank, f, &b, 0, 1), ERR_NONE);
      EXPECT_EQ(b.hotX, e.width / 2);
      EXPECT_EQ(b.hotY, e.height / 2);
      Brush::Free(&b);
    }
    SpriteBank::Free(&bank);
  }
  std::string error;
  const std::vector<ShapeImage> off = frontart(kPracticeArt[0], &error), on = frontart(kPracticeArt[1], &error);
  ASSERT_EQ(off.size(), 18u) << error;
  ASSERT_EQ(on.size(), 18u) << error;
  for (size_t f = 0; f < 18; ++f) {
    EXPECT_GT(LightPixelCount(off[f]), 20) << "hole " << f + 1 << "'s number";
    EXPECT_NE(off[f].pixels, on[f].pixels) << f;
    if (f) {
      EXPECT_NE(off[f].pixels, off[f - 1].pixels) << "numbered";
    }
  }

  std::ifstream dat(std::string(fmtest::DataDir()) + "/DATA/COURSES/MARVEN/COURSE.DAT", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(dat)), std::istreambuf_iterator<char>());
  CourseMapPos places[kCourseMapHoles] = {};
  char description[kCourseDescriptionSize] = {};
  ASSERT_EQ(ParseCourseDat(text.data(), uint32_t(text.size()), places, description), ERR_NONE);
  std::ifstream uv(std::string(fmtest::DataDir()) + "/DATA/COURSES/MARVEN/bgpract.uv", std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(uv)), std::istreambuf_iterator<char>());
  uint8_t* shape = unpackuv(file.data(), uint32_t(file.size()));
  ASSERT_NE(shape, nullptr);
  for (const CourseMapPos& at : places) {
    // The green shows around the button's 40 x 40 square.
    for (const auto& [dx, dy] : {std::pair{0, 22}, std::pair{0, -22}, std::pair{22, 0}, std::pair{-22, 0}}) {
      const int x = at.x + dx, y = at.y + dy;
      ASSERT_TRUE(x >= 0 && y >= 0 && x < kMenuWidth && y < kMenuHeight);
      const uint8_t* p = shape + 16 + (size_t(y) * kMenuWidth + x) * 4;
      EXPECT_GT(p[1], p[2] + 40) << at.x << "," << at.y << ": green over red";
      EXPECT_GT(p[1], p[0] + 40) << at.x << "," << at.y << ": green over blue";
    }
  }
  FreePtr(shape);
}

}  // namespace
}  // namespace mkdata
