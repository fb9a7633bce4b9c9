#include "tools/mkdata/golfer_art.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/res/brush.h"
#include "app/res/sprite.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "app/util/memory_testing.h"
#include "lib/sys/memman.h"
#include "round/player/golfer_art.h"
#include "round/player/golfer_profiles.h"
#include "tests/support/paths.h"

namespace {

using mkdata::ShapeImage;

// The key of 8-bit shapes: the pixels no part of the figure covers.
constexpr uint8_t kClear = 255;

// The built data set's golfer art, read with the game's own loaders.
class BuiltGolferArt : public testing::Test {
 protected:
  memtest::GameMemory memory_;  // first: the members after it are made in it
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/GOLFER")) << "build the data target first";
    setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
    gInstallDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    saved_ = std::make_unique<GolferProfileTable>(gGolferProfiles);
  }
  void TearDown() override {
    gGolferProfiles = *saved_;
    gInstallDir = FileSpec{};
    unsetenv("FAIRMOOR_HOME");
  }
  FileSpec Folder(const char* sub) {
    FileSpec f = gInstallDir;
    FileSpec::AppendPath(&f, sub);
    return f;
  }
  std::unique_ptr<GolferProfileTable> saved_;
};

TEST_F(BuiltGolferArt, EveryGolferOfBothTablesHasEveryGroupInEveryFolder) {
  for (int variant = 0; variant < 2; ++variant) {
    LoadDefaultGolferProfiles();
    if (variant) gGolferProfiles = AltGolferProfiles();
    for (int32_t id = 0; id < GetProfileGolferCount(); ++id) {
      const int32_t* swing = gGolferProfiles.figure[id];
      const int32_t height = swing[kSwingFrameHeight];
      EXPECT_GE(height, 174);
      EXPECT_LE(height, 204);
      for (int group = 0; group < kSwingKinds; ++group) {
        const struct {
          const char* folder;
          int entry;
          int impact;
        } places[] = {
            {"DATA\\GOLFER", 0, swing[kSwingImpactBack]},
            {"DATA\\GOLFER", 1, swing[kSwingImpactFront]},
            {"DATA\\GOLFER\\PIP", 0, swing[kSwingImpactBack]},
            {"DATA\\GOLFER\\PIP", 1, swing[kSwingImpactFront]},
            {"DATA\\GOLFER\\SINGLE", 0, 0},
        };
        for (const auto& p : places) {
          const bool single = p.impact == 0;
          const SwingImageEntry* e = GetSwingArtEntry(id, group, p.entry);
          SCOPED_TRACE(std::string(p.folder) + "\\" + e->file + " of golfer " + std::to_string(id));
          FileSpec folder = Folder(p.folder);
          SpriteBank bank{};
          ASSERT_EQ(Sprite::LoadBank(&folder, e->file, &bank), ERR_NONE);
          if (single) {
            EXPECT_EQ(bank.imageCount, 1u);
          } else {
            EXPECT_GE(bank.imageCount, 2u);
            EXPECT_GT(int32_t(bank.imageCount), p.impact);
            // The putts' reactions follow their swings.
            EXPECT_EQ(bank.imageCount, e->frames + (group >= 3 ? mkdata::kPuttReactionFrames : 0));
          }
          EXPECT_EQ(SpriteBank::FrameEntry(&bank, 1), 1) << "the palette comes first";
          for (uint32_t f = 1; f <= bank.imageCount; f += single ? 1 : 7) {
            Brush brush{};
            ASSERT_EQ(SpriteBank::LoadFramePalette(&bank, f, &brush), ERR_NONE) << f;
            EXPECT_EQ(brush.height, height) << f;
            EXPECT_EQ(brush.bitsPerPixel, 8) << f;
            Brush::Free(&brush);
          }
          SpriteBank::Free(&bank);
        }
      }
    }
  }
}

// The club meets the ball at the impact frame: the club head is lowest
// there, on the ball's row, and well above it at the top of the swing.
TEST(GolferSwingBanks, TheClubReachesTheBallAtTheImpactFrame) {
  const int frames = 44, impact = 28, height = 188;
  const std::vector<ShapeImage> bank = mkdata::golferswingbank(0, mkdata::GolferView::front, frames, impact, height);
  ASSERT_EQ(bank.size(), size_t(frames) + 1);
  EXPECT_EQ(bank[0].name, "!pal");
  // The lowest opaque row of a frame.
  auto lowest = [](const ShapeImage& im) {
    for (int y = im.height - 1; y >= 0; --y)
      for (int x = 0; x < im.width; ++x)
        if (im.pixels[size_t(y) * im.width + x] != kClear) return y;
    return -1;
  };
  // The club head's column: opaque pixels near the ball's spot.
  auto nearBall = [](const ShapeImage& im) {
    int n = 0;
    for (int y = im.centrey - 6; y <= im.centrey + 2; ++y)
      for (int x = im.centrex - 8; x <= im.centrex + 8; ++x)
        if (y >= 0 && y < im.height && x >= 0 && x < im.width && im.pixels[size_t(y) * im.width + x] != kClear) ++n;
    return n;
  };
  const ShapeImage& atImpact = bank[impact];
  EXPECT_GT(nearBall(atImpact), 6) << "the club head at the ball";
  EXPECT_EQ(nearBall(bank[impact - 6]), 0) << "the club is up on the way down";
  EXPECT_GE(lowest(atImpact), atImpact.centrey - 3);
  for (const ShapeImage& im : std::vector<ShapeImage>(bank.begin() + 1, bank.end())) {
    EXPECT_EQ(im.height, height);
    EXPECT_TRUE(im.packed);
  }
}

TEST(GolferSwingBanks, PuttsAreShortStrokes) {
  const int frames = 36, impact = 28;
  const std::vector<ShapeImage> putt = mkdata::golferswingbank(3, mkdata::GolferView::front, frames, impact, 174);
  const std::vector<ShapeImage> full = mkdata::golferswingbank(0, mkdata::GolferView::front, frames, impact, 174);
  // How far from its address pose the figure gets: the widest opaque span.
  auto span = [](const std::vector<ShapeImage>& bank) {
    int lo = 1 << 20, hi = -1;
    for (size_t i = 1; i < bank.size(); ++i)
      for (int y = 0; y < bank[i].height; ++y)
        for (int x = 0; x < bank[i].width; ++x)
          if (bank[i].pixels[size_t(y) * bank[i].width + x] != kClear) lo = std::min(lo, x), hi = std::max(hi, x);
    return hi - lo;
  };
  EXPECT_LT(span(putt) * 2, span(full));
}

// The reactions after the swing: a short putt's follows a putt that stops
// by the hole as well as one that drops, so the golfer stands with the
// putter raised and then keeps still; only the holed long putt's pumps a
// fist. Both swings before them are the same.
TEST(GolferSwingBanks, OnlyTheHoledPuttsReactionPumpsAFist) {
  const int frames = 36, impact = 28;
  for (const mkdata::GolferView view : {mkdata::GolferView::back, mkdata::GolferView::front}) {
    SCOPED_TRACE(int(view));
    const std::vector<ShapeImage> shortPutt =
        mkdata::golferswingbank(3, view, frames, impact, 174, mkdata::kPuttReactionFrames);
    const std::vector<ShapeImage> holed =
        mkdata::golferswingbank(4, view, frames, impact, 174, mkdata::kPuttReactionFrames);
    ASSERT_EQ(shortPutt.size(), size_t(frames + mkdata::kPuttReactionFrames + 1));
    ASSERT_EQ(holed.size(), shortPutt.size());
    for (int f = 1; f <= frames; ++f) EXPECT_EQ(shortPutt[f].pixels, holed[f].pixels) << "swing frame " << f;
    // Once the putter is up (the fourth frame of the reaction) the short
    // putt's golfer stands still; the holed putt's fist goes up and down.
    int moves = 0;
    for (int r = 5; r <= mkdata::kPuttReactionFrames; ++r) {
      EXPECT_EQ(shortPutt[frames + r].pixels, shortPutt[frames + 4].pixels) << "reaction frame " << r;
      moves += holed[frames + r].pixels != holed[frames + r - 1].pixels;
    }
    EXPECT_GE(moves, 6) << "the fist pumps";
  }
}

// The three figures of the art are told apart: each is dressed in its own
// colours, the tall man is the man's shape, and only the woman wears her
// hair tied back. A bank's figure is read from its name.
TEST(GolferSwingBanks, EachFigureWearsItsOwnColoursAndTheWomanHerHair) {
  using mkdata::GolferBuild;
  const struct {
    const char* name;
    GolferBuild build;
  } names[] = {
      {"mabpb.fsh", GolferBuild::man}, {"single\\wocb.fsh", GolferBuild::woman}, {"MTIF.FSH", GolferBuild::tall},
      {"wogpf.fsh", GolferBuild::woman}, {"zzcb.fsh", GolferBuild::man},          {"", GolferBuild::man},
  };
  for (const auto& n : names) EXPECT_EQ(mkdata::golferbuildof(n.name), n.build) << n.name;

  const GolferBuild builds[] = {GolferBuild::man, GolferBuild::tall, GolferBuild::woman};
  for (const mkdata::GolferView view : {mkdata::GolferView::back, mkdata::GolferView::front}) {
    SCOPED_TRACE(int(view));
    std::vector<std::vector<ShapeImage>> banks;
    for (const GolferBuild b : builds) banks.push_back(mkdata::golferswingbank(0, view, 30, 18, 188, 0, b));
    for (size_t a = 0; a < banks.size(); ++a)
      for (size_t b = a + 1; b < banks.size(); ++b)
        EXPECT_NE(banks[a][0].pixels, banks[b][0].pixels) << "the palettes of figures " << a << " and " << b;
    // The frames' pixels: the tall man's are the man's, the woman's differ
    // by her hair.
    for (size_t f = 1; f < banks[0].size(); ++f) EXPECT_EQ(banks[0][f].pixels, banks[1][f].pixels) << f;
    EXPECT_NE(banks[0][1].pixels, banks[2][1].pixels);
  }
}

}  // namespace
