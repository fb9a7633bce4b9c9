// The in-round screen's pictures as the builder writes them into the built
// installation, read back with the game's own loaders, and what their
// pixels show.
#include "tools/mkdata/ui_archive.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/res/brush.h"
#include "app/res/vfile.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "lib/sys/memman.h"
#include "lib/sys/shape_types.h"
#include "roundui/overhead_map.h"
#include "tests/support/paths.h"

namespace {

using mkdata::kUiArchiveMemberCount;
using mkdata::kUiArchiveMembers;
using mkdata::UiLook;

class UiArchive : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/UI/ui.viv"))
        << "the data set is built by the data target";
    if (arenabase()) restorememman();
    InitMemorySystem();
    setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
    ASSERT_EQ(FileSpec::SetProgramFolder(&ui_), ERR_NONE);
    FileSpec::AppendPath(&ui_, "DATA|UI");
  }
  void TearDown() override {
    unsetenv("FAIRMOOR_HOME");
    restorememman();
  }
  FileSpec ui_{};
};

struct Stats {
  int clear = 0, opaque = 0;
  double r = 0, g = 0, b = 0;  // means over the opaque pixels, 0..1
};
Stats Measure(const mkdata::ShapeImage& img) {
  Stats s;
  for (size_t i = 0; i + 1 < img.pixels.size(); i += 2) {
    const uint16_t p = uint16_t(img.pixels[i] | img.pixels[i + 1] << 8);
    if (!p) {
      ++s.clear;
      continue;
    }
    ++s.opaque;
    s.r += (p >> 11) / 31.0, s.g += (p >> 5 & 63) / 63.0, s.b += (p & 31) / 31.0;
  }
  if (s.opaque) s.r /= s.opaque, s.g /= s.opaque, s.b /= s.opaque;
  return s;
}
uint16_t PixelAt(const mkdata::ShapeImage& img, int x, int y) {
  const size_t i = (size_t(y) * img.width + x) * 2;
  return uint16_t(img.pixels[i] | img.pixels[i + 1] << 8);
}

}  // namespace

TEST_F(UiArchive, EveryMemberLoadsFromTheArchiveAtItsSize) {
  ASSERT_EQ(PushBigFile(&ui_, mkdata::kUiArchiveName), ERR_NONE);
  for (int i = 0; i < kUiArchiveMemberCount; ++i) {
    const auto& m = kUiArchiveMembers[i];
    // The ball's banks (nine sizes each) are read by the view's figure tests.
    if (m.width == 0) continue;
    // Nothing of the archive lies loose beside it: the load is the archive's.
    EXPECT_FALSE(FileSpec::FileExists(&ui_, m.file)) << m.file;
    Brush b{};
    ASSERT_EQ(Brush::Load(&b, &ui_, m.file, BRUSH_UNPACK_ON_LOAD, 0, 0, 0), ERR_NONE) << m.file;
    EXPECT_EQ(b.loaded, 1) << m.file;
    EXPECT_EQ(b.width, m.width) << m.file;
    EXPECT_EQ(b.height, m.height) << m.file;
    EXPECT_EQ(b.bitsPerPixel, m.bits) << m.file;
    Brush::Free(&b);
  }
  PopBigFile();
}

TEST_F(UiArchive, TheHolePicturesLieLooseAndStandAtTheTopLeft) {
  for (int hole = 1; hole <= 18; ++hole) {
    char name[16];
    std::snprintf(name, sizeof name, "hole%02d.fsh", hole);
    Brush b{};
    ASSERT_EQ(Brush::Load(&b, &ui_, name, BRUSH_UNPACK_ON_LOAD, 0, 0, 0), ERR_NONE) << name;
    EXPECT_EQ(b.width, mkdata::kHolePictureWidth) << name;
    EXPECT_EQ(b.height, mkdata::kHolePictureHeight) << name;
    EXPECT_EQ(b.hotX, -mkdata::kHolePictureLeft) << name;
    EXPECT_EQ(b.hotY, -mkdata::kHolePictureTop) << name;
    Brush::Free(&b);
  }
}

TEST(UiPictures, TheBarIsAnOpaqueBlueStripLighterAtItsTop) {
  const auto bar = mkdata::uiimage(kUiArchiveMembers[0]);
  ASSERT_EQ(std::string(kUiArchiveMembers[0].file), "bluebar.fsh");
  const Stats s = Measure(bar);
  EXPECT_EQ(s.clear, 0);
  EXPECT_GT(s.b, s.r + 0.2);
  EXPECT_GT(s.b, s.g);
  // Row 1 (the rim) is lighter than the last rows, under the labels.
  EXPECT_GT(PixelAt(bar, 400, 1) & 31, PixelAt(bar, 400, 30) & 31);
}

TEST(UiPictures, ClubHeadsAreSolidOnAClearGroundAndTurnWithTheirPose) {
  Stats wood{}, iron{};
  for (int i = 0; i < kUiArchiveMemberCount; ++i) {
    const auto& m = kUiArchiveMembers[i];
    if (m.look != UiLook::wood && m.look != UiLook::iron && m.look != UiLook::wedge && m.look != UiLook::putter)
      continue;
    const auto img = mkdata::uiimage(m);
    const Stats s = Measure(img);
    // A head of some size with its shaft, and clear around it.
    EXPECT_GT(s.opaque, 300) << m.file;
    EXPECT_GT(s.clear, s.opaque) << m.file;
    EXPECT_EQ(PixelAt(img, 0, m.height - 1), 0) << m.file;
    EXPECT_EQ(PixelAt(img, m.width - 1, m.height - 1), 0) << m.file;
    if (std::string(m.file) == "wood01.fsh") wood = s;
    if (std::string(m.file) == "iron01.fsh") iron = s;
  }
  // A wood is a dark lacquered head, an iron a bright steel blade.
  EXPECT_LT(wood.r + wood.g + wood.b, iron.r + iron.g + iron.b - 0.6);
  // The poses differ: the head turned is not the head square.
  for (const char* group : {"wood", "iron", "wedge"}) {
    const std::string base = std::string(group) + "01.fsh";
    const mkdata::UiArchiveMember* square = nullptr;
    for (int i = 0; i < kUiArchiveMemberCount; ++i)
      if (base == kUiArchiveMembers[i].file) square = &kUiArchiveMembers[i];
    ASSERT_NE(square, nullptr);
    const auto a = mkdata::uiimage(*square);
    for (int i = 0; i < kUiArchiveMemberCount; ++i) {
      const auto& m = kUiArchiveMembers[i];
      if (m.look != square->look || &m == square) continue;
      EXPECT_NE(mkdata::uiimage(m).pixels, a.pixels) << m.file;
    }
  }
}

TEST(UiPictures, AHolePictureIsItsNumberOnAPlateThatEndsAboveTheOverheadMap) {
  const auto img = mkdata::holepicture(9);
  int white = 0, plate = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint16_t p = PixelAt(img, x, y);
      const int r = p >> 11, g = p >> 5 & 63, b = p & 31;
      if (r > 28 && g > 58 && b > 28) ++white;  // the number's ink
      if (b > r + 2 && b > g / 2) ++plate;
    }
  EXPECT_GT(white, 40);
  EXPECT_GT(plate, img.width * img.height / 2);
  // The tallest map the screen builds starts below the plate, so the map
  // never covers it.
  EXPECT_LE(mkdata::kHolePictureTop + mkdata::kHolePictureHeight, kMapCentreRow - kMapMaxHeight / 2);
}

TEST(UiPictures, ThePuttTargetsRingsCentreOnTexel82AndThePinStandsOnItsFoot) {
  const mkdata::ShapeImage t = mkdata::putttargetimage();
  ASSERT_EQ(t.type, SHAPE_8BIT);
  ASSERT_EQ(t.width, mkdata::kPuttTargetSize);
  ASSERT_EQ(t.height, mkdata::kPuttTargetSize);
  ASSERT_EQ(t.cluttype, CLUT_32BIT);
  const auto at = [&](int x, int y) { return t.pixels[size_t(y) * t.width + x]; };
  const auto alpha = [&](uint8_t i) { return t.clutentries[size_t(i) * 4 + 3]; };
  const int c = mkdata::kPuttTargetCentre;
  EXPECT_EQ(at(c, c), 4);  // the centre
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(215, 215), 255);
  EXPECT_EQ(alpha(255), 0);
  // The same ring at the same distance on every side of the centre.
  for (int r : {9, 17, 25}) {
    EXPECT_NE(at(c + r, c), 3) << r;
    EXPECT_EQ(at(c + r, c), at(c - r, c)) << r;
    EXPECT_EQ(at(c, c + r), at(c, c - r)) << r;
  }
  EXPECT_EQ(at(c + 13, c), 3);  // the faint disc between the rings
  EXPECT_EQ(at(c + 40, c), 255);  // nothing beyond half a yard
  for (uint8_t i : {1, 2, 3, 4}) EXPECT_GT(alpha(i), 0x20) << int(i);

  const mkdata::ShapeImage pin = mkdata::pinimage(9, 40);
  EXPECT_EQ(pin.type, SHAPE_8BIT);
  EXPECT_EQ(pin.centrex, 0);
  EXPECT_EQ(pin.centrey, 39);
  EXPECT_EQ(pin.pixels[size_t(39) * 9], 1) << "the pole reaches the ground";
  EXPECT_EQ(pin.pixels[size_t(6) * 9 + 5], 3) << "the flag flies at the top";
  EXPECT_EQ(pin.pixels[size_t(30) * 9 + 5], 255);
}
