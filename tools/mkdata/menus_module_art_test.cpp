// The menus module's pictures as the data set holds them, read with the
// game's own loaders: every image container of the module's list and a
// portrait for every professional, in the menus palette, the titles and
// names lettered; the container of the card's lettering holds a font.
#include "tools/mkdata/menus_module_art.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/res/brush.h"
#include "app/res/van.h"
#include "app/util/file_spec.h"
#include "front/front_testing.h"
#include "round/player/golfer_profiles.h"

namespace mkdata {
namespace {

class BuiltMenusModuleArt : public fronttest::DialogTest {};

FileSpec FolderOf(MenuVanFolder f) {
  FileSpec folder{};
  EXPECT_EQ(FileSpec::SetProgramFolder(&folder), ERR_NONE);
  if (f == MenuVanFolder::menus) FileSpec::AppendPath(&folder, "DATA|MENUS");
  if (f == MenuVanFolder::course) FileSpec::AppendPath(&folder, "DATA|COURSES|MARVEN");
  return folder;
}

// Light pixels of a picture: its white lettering.
int LightPixels(Brush& b) {
  const auto* shape = static_cast<const uint8_t*>(LockHandle(b.image));
  int n = 0;
  for (int i = 0; i < b.width * b.height; ++i) {
    const uint16_t p = uint16_t(shape[16 + 2 * i] | shape[17 + 2 * i] << 8);
    n += (p >> 11) > 26 && ((p >> 5) & 0x3F) > 52 && (p & 0x1F) > 26;
  }
  UnlockHandle(b.image);
  return n;
}

TEST_F(BuiltMenusModuleArt, EveryContainerLoadsInTheMenusPaletteAndTheWordsAreThere) {
  for (const MenuVanFile& f : kMenuVanFiles) {
    SCOPED_TRACE(f.file);
    FileSpec folder = FolderOf(f.folder);
    if (f.look == MenuVanLook::font) {
      EXPECT_EQ(LoadVanFont(nullptr, &folder, f.file), 0);
      continue;
    }
    Brush b{};
    PaletteEntry colours[256] = {};
    ASSERT_EQ(LoadVanImage(&b, &folder, f.file, colours), ERR_NONE);
    // Only the menus' colours are given, and only they are used.
    for (int i = 0; i < 256; ++i) {
      if (i < kMenuPaletteFirst || i >= kMenuPaletteFirst + kMenuPaletteCount) {
        EXPECT_EQ(colours[i].red | colours[i].green | colours[i].blue, 0) << i;
      }
    }
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(menuvanpixels(f, 0, &pixels, &w, &h));
    EXPECT_EQ(b.width, w);
    EXPECT_EQ(b.height, h);
    for (uint8_t p : pixels) {
      if (p) {
        ASSERT_TRUE(p >= kMenuPaletteFirst && p < kMenuPaletteFirst + kMenuPaletteCount) << int(p);
      }
    }
    if (f.look == MenuVanLook::banner) {
      EXPECT_GT(LightPixels(b), 150) << "the title is lettered in white";
    }
    if (f.look == MenuVanLook::card) {
      EXPECT_EQ(pixels[size_t(h / 3) * w + w / 2], 0) << "an empty frame: clear inside";
    }
    Brush::Free(&b);
  }
  // The titles differ: each banner says its own words.
  std::vector<uint8_t> a, g;
  int w = 0, h = 0;
  ASSERT_TRUE(menuvanpixels(kMenuVanFiles[0], 0, &a, &w, &h));
  ASSERT_TRUE(menuvanpixels(kMenuVanFiles[1], 0, &g, &w, &h));
  EXPECT_NE(a, g);
}

TEST_F(BuiltMenusModuleArt, EveryProfessionalHasAPortraitWithTheName) {
  LoadDefaultGolferProfiles();
  FileSpec root = FolderOf(MenuVanFolder::install);
  int portraits = 0;
  for (int id = kGenericGolfers; id < GetProfileGolferCount(); ++id, ++portraits) {
    char name[16];
    ProPortraitName(id, name);
    SCOPED_TRACE(name);
    Brush b{};
    ASSERT_EQ(LoadVanImage(&b, &root, name, nullptr), ERR_NONE);
    EXPECT_EQ(b.width, kProPortraitWidth);
    EXPECT_EQ(b.height, kProPortraitHeight);
    EXPECT_GT(LightPixels(b), 60) << "the name on the portrait";
    Brush::Free(&b);
  }
  EXPECT_EQ(portraits, GetProfileGolferCount() - kGenericGolfers);
  char none[16];
  ProPortraitName(0, none);
  EXPECT_STREQ(none, "Probak01.van");
  EXPECT_FALSE(FileSpec::FileExists(&root, none)) << "the generic golfers have no portrait";
}

// The course picture is the hole seen from above: its grass, its green and
// its sand each cover a fair part of it, and two holes look different.
TEST_F(BuiltMenusModuleArt, TheCoursePictureShowsAHoleFromAbove) {
  const MenuVanFile* picture = nullptr;
  for (const MenuVanFile& f : kMenuVanFiles)
    if (f.look == MenuVanLook::aerial) picture = &f;
  ASSERT_NE(picture, nullptr);
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(menuvanpixels(*picture, 0, &pixels, &w, &h));
  EXPECT_EQ(w, kCoursePictureWidth);
  EXPECT_EQ(h, kCoursePictureHeight);
  const std::vector<uint32_t> palette = menuspalette();
  int green = 0, sand = 0;
  for (uint8_t p : pixels) {
    if (!p) continue;
    const uint32_t c = palette[size_t(p - kMenuPaletteFirst)];
    const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    green += g > r + 30 && g > b + 30;
    sand += r > 200 && g > 180 && b < 190 && b > 100;
  }
  EXPECT_GT(green, int(pixels.size() / 4)) << "grass";
  EXPECT_GT(sand, 60) << "bunkers";
  MenuVanFile other = *picture;
  other.number = 3;
  std::vector<uint8_t> third;
  ASSERT_TRUE(menuvanpixels(other, 0, &third, &w, &h));
  EXPECT_NE(pixels, third);
}

}  // namespace
}  // namespace mkdata
