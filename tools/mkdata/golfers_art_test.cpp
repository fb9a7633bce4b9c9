// The golfers screen's, the golfer editor's and the clubs screen's pictures
// as the data set holds them, read with the game's own loaders: every row
// of their tables and a portrait for every golfer id of the profile table;
// the buttons carry their labels legibly.
#include "tools/mkdata/golfers_art.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/res/brush.h"
#include "app/res/sprite_bank.h"
#include "app/util/file_spec.h"
#include "front/front_testing.h"
#include "tools/mkdata/art_testing.h"
#include "round/player/golfer_profiles.h"

namespace mkdata {
namespace {

class BuiltGolfersArt : public fronttest::DialogTest {};

TEST_F(BuiltGolfersArt, EveryRowAndEveryPortraitLoads) {
  struct Table {
    const GolfersArtEntry* rows;
    int count;
  } tables[] = {{kGolfersScreenArt, kGolfersScreenArtCount},
                {kGolferEditorArt, kGolferEditorArtCount},
                {kClubsScreenArt, kClubsScreenArtCount}};
  int rows = 0;
  for (const Table& t : tables)
    for (int i = 0; i < t.count; ++i, ++rows) {
      const GolfersArtEntry& e = t.rows[i];
      SCOPED_TRACE(e.name);
      if (e.look == GolfersArtLook::buttons) {
        SpriteBank bank{};
        ASSERT_EQ(SpriteBank::Load(&bank, &gMenusDir, e.name, 0), ERR_NONE);
        EXPECT_EQ(bank.imageCount, uint32_t(e.frames));
        SpriteBank::Free(&bank);
        continue;
      }
      Brush b{};
      ASSERT_EQ(Brush::Load(&b, &gMenusDir, e.name, 0, 0, 0, 0), ERR_NONE);
      EXPECT_EQ(b.width, e.width);
      EXPECT_EQ(b.height, e.height);
      Brush::Free(&b);
    }
  EXPECT_EQ(rows, 13);
  for (const bool alt : {false, true}) {
    if (alt)
      gGolferProfiles = AltGolferProfiles();
    else
      LoadDefaultGolferProfiles();
    ASSERT_LE(GetProfileGolferCount(), kMaxProfileGolfers);
    for (int32_t id = 0; id < GetProfileGolferCount(); ++id) {
      SCOPED_TRACE(GetProfilePicture(id));
      Brush b{};
      ASSERT_EQ(Brush::Load(&b, &gMenusDir, GetProfilePicture(id), 0, 0, 0, 0), ERR_NONE);
      EXPECT_EQ(b.width, kPortraitWidth);
      EXPECT_EQ(b.hotX, 0);
      EXPECT_EQ(b.hotY, 0);
      Brush::Free(&b);
    }
  }
  LoadDefaultGolferProfiles();
}

// Light letters on every frame of the buttons, different words on
// different frames, and a figure on each portrait.
TEST(GolfersArt, ButtonsAreLetteredAndPortraitsShowTheGolfer) {
  std::string error;
  for (const GolfersArtEntry& e : {kGolfersScreenArt[0], kGolfersScreenArt[2], kGolferEditorArt[2]}) {
    const std::vector<ShapeImage> images = golfersart(e, &error);
    ASSERT_EQ(int(images.size()), e.frames) << e.name << ": " << error;
    for (const ShapeImage& image : images) {
      const int light = LightPixelCount(image);
      EXPECT_GT(light, 40) << e.name;
    }
  }
  const std::vector<ShapeImage> golfers = golfersart(kGolfersScreenArt[0], &error);
  EXPECT_NE(golfers[0].pixels, golfers[1].pixels) << "ADD and REMOVE";
  LoadDefaultGolferProfiles();
  const std::vector<PortraitArt> portraits = portraitlist();
  ASSERT_GE(int(portraits.size()), GetProfileGolferCount());
  const std::vector<ShapeImage> a = portraitart(portraits[0], &error), b = portraitart(portraits[5], &error);
  ASSERT_EQ(a.size(), 1u) << error;
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NE(a[0].pixels, b[0].pixels) << "each portrait has its own sky";
}

// A portrait belongs to a figure, which a player's golfer may share with a
// professional (the default golfer wears one): no card carries lettering
// that would name another golfer beside the player's own name. The card's
// rim aside, its lowest rows hold no light letters.
// Each portrait shows the figure its golfer swings as: the Lady Golfer
// the woman, a tall professional the tall man.
TEST(GolfersArt, PortraitsShowTheFigureTheirGolferSwingsAs) {
  LoadDefaultGolferProfiles();
  std::set<int> builds;
  for (const PortraitArt& p : portraitlist()) {
    SCOPED_TRACE(p.bank);
    const GolferProfileTable* table = p.id < GetProfileGolferCount() && p.name == gGolferProfiles.choiceNames[p.id]
                                          ? &gGolferProfiles
                                          : &AltGolferProfiles();
    EXPECT_EQ(p.build, golferbuildof(table->swings[p.id][0][1].file));
    builds.insert(int(p.build));
    if (p.name == "Lady Golfer") {
      EXPECT_EQ(p.build, GolferBuild::woman);
    }
  }
  EXPECT_EQ(builds.size(), 3u) << "every figure has its portraits";
}

TEST(GolfersArt, PortraitsNameNoGolfer) {
  std::string error;
  LoadDefaultGolferProfiles();
  for (const PortraitArt& p : portraitlist()) {
    SCOPED_TRACE(p.bank);
    const std::vector<ShapeImage> images = portraitart(p, &error);
    ASSERT_EQ(images.size(), 1u) << error;
    const ShapeImage& card = images[0];
    const uint32_t* px = reinterpret_cast<const uint32_t*>(card.pixels.data());
    int light = 0;
    for (int y = card.height - 40; y < card.height - 4; ++y)
      for (int x = 4; x < card.width - 4; ++x) {
        const uint32_t c = px[size_t(y) * card.width + x];
        light += (c >> 24) == 0xFF && ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200;
      }
    EXPECT_EQ(light, 0);
  }
}

// The clubs panel is a plain plate under the screen's club names, whose
// colour alone shows which clubs are in the bag: no empty box or mark
// inside its rim that a chosen club would never fill.
TEST(GolfersArt, TheClubsPanelHoldsNothingInsideItsRim) {
  std::string error;
  const std::vector<ShapeImage> images = golfersart(kClubsScreenArt[0], &error);
  ASSERT_EQ(images.size(), 1u) << error;
  const ShapeImage& panel = images[0];
  const uint32_t* px = reinterpret_cast<const uint32_t*>(panel.pixels.data());
  int light = 0;
  for (int y = 6; y < panel.height - 6; ++y)
    for (int x = 6; x < panel.width - 6; ++x) {
      const uint32_t p = px[size_t(y) * panel.width + x];
      light += ((p >> 16) & 0xFF) > 120 || ((p >> 8) & 0xFF) > 120 || (p & 0xFF) > 120;
    }
  EXPECT_EQ(light, 0);
}

}  // namespace
}  // namespace mkdata
