#include "tools/mkdata/movies.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/res/uv_movie.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "tools/mkdata/marven_holes.h"

namespace {

using namespace mkdata;

std::vector<uint8_t> readfile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

class GameMovies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/fm_mkmovies_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    ASSERT_TRUE(writegamemovies(root));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(root); }
  void SetUp() override {
    initrow();
    gUvMovie = UvMovieState{};
  }
  void TearDown() override {
    UvFreeFrames();
    termrow();
  }
  static std::string root;
};
std::string GameMovies::root;

// Every movie the game looks for is there, short, with its sound, and its
// frames decode in the game's player to the pictures they were made from.
TEST_F(GameMovies, EachMovieIsThereAndDecodesToItsPictures) {
  size_t total = 0;
  for (const MovieFile& m : gamemovies()) {
    const std::vector<uint8_t> bytes = readfile(std::filesystem::path(root) / m.path);
    ASSERT_FALSE(bytes.empty()) << m.path;
    total += bytes.size();
    UvFreeFrames();
    UvPrepareDecoder(1);
    int frames = 0, sound = 0, motion = 0, blocks = 0;
    double err = 0;
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
      const uint32_t n = getle32(bytes.data() + at + 4);
      ASSERT_GE(n, 8u) << m.path;
      ASSERT_LE(at + n, bytes.size()) << m.path;
      const std::string tag(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
      if (tag == "MUVf") {
        for (size_t b = at + 16; b < at + n; b += 1 + bytes[b], ++blocks) motion += bytes[b] == 1;
        const uint8_t* shape = DecodeUvFrame(bytes.data() + at);
        ASSERT_NE(shape, nullptr) << m.path;
        const std::vector<uint32_t> want = gamemovieframe(m, frames);
        for (size_t p = 0; p < want.size(); p += 7)
          for (int k = 0; k < 24; k += 8)
            err += std::abs(int((getle32(shape + 16 + 4 * p) >> k) & 255) - int((want[p] >> k) & 255));
        ++frames;
      } else {
        ASSERT_EQ(tag.substr(0, 2), "SC") << m.path;
        ++sound;
      }
      at += n;
    }
    EXPECT_EQ(at, bytes.size()) << m.path;
    EXPECT_EQ(frames, m.frames) << m.path;
    EXPECT_GT(sound, m.frames) << m.path;   // a data chunk per frame and more
    EXPECT_GT(motion, blocks / 2) << m.path;  // most of each picture stays or moves
    EXPECT_LT(err / (frames * 3.0 * (m.width * m.height / 7)), 6.0) << m.path;
  }
  EXPECT_LT(total, 4u << 20);
}

// A hole's overview shows water where the course's hole has it, and only
// there: a lake in the picture of a dry hole would tell the player of a
// hazard that is not on the course. Each pond is on its side of the route.
TEST(HoleOverviews, ShowTheWaterOfTheirHoleOnItsSide) {
  constexpr uint32_t kWater = 0x285AAA;  // rgb(40, 90, 170)
  int holes = 0;
  for (const MovieFile& m : gamemovies()) {
    if (m.path.find("/hole") == std::string::npos) continue;
    const int hole = std::stoi(m.path.substr(m.path.find("/hole") + 5, 2));
    SCOPED_TRACE(m.path);
    ++holes;
    const std::vector<uint32_t> f = gamemovieframe(m, 0);
    ASSERT_EQ(f.size(), size_t(m.width) * size_t(m.height));
    // Water, and the fairway in the rows that have water.
    constexpr uint32_t kFairway = 0x56AA46;  // rgb(86, 170, 70)
    int water = 0, fairway = 0;
    double waterX = 0, fairwayX = 0;
    for (int y = 0; y < m.height; ++y) {
      int rowWater = 0, rowFairway = 0;
      double rowFairwayX = 0;
      for (int x = 0; x < m.width; ++x) {
        const uint32_t c = f[size_t(y) * size_t(m.width) + size_t(x)];
        if (c == kWater) ++rowWater, waterX += x;
        if (c == kFairway) ++rowFairway, rowFairwayX += x;
      }
      water += rowWater;
      if (rowWater) fairway += rowFairway, fairwayX += rowFairwayX;
    }
    const HolePlan& plan = marvenplan(hole);
    if (plan.ponds.empty()) {
      EXPECT_EQ(water, 0) << "a lake on a dry hole";
      continue;
    }
    EXPECT_GT(water, 100) << "the hole's water is missing";
    // One pond well off the route lies on its side of the fairway beside it.
    if (plan.ponds.size() == 1 && std::abs(plan.ponds[0].at.side) >= 30 && water > 0 && fairway > 0) {
      EXPECT_EQ(waterX / water < fairwayX / fairway, plan.ponds[0].at.side < 0)
          << waterX / water << " against the fairway's " << fairwayX / fairway;
    }
  }
  EXPECT_EQ(holes, 18);
}

// A hole's overview bends the way the hole does: its green lies left or
// right of its tee as the course's cup lies from the back tee, both well
// inside the picture, and it shows sand for the hole's bunkers. A picture
// that swept right on a hole that doglegs left would send the player the
// wrong way.
TEST(HoleOverviews, BendTheWayTheirHoleDoes) {
  constexpr uint32_t kGreen = 0x6EC85A, kTee = 0x60B450, kSand = 0xDECE96;
  int bent = 0;
  for (const MovieFile& m : gamemovies()) {
    if (m.path.find("/hole") == std::string::npos) continue;
    const int hole = std::stoi(m.path.substr(m.path.find("/hole") + 5, 2));
    SCOPED_TRACE(m.path);
    const std::vector<uint32_t> f = gamemovieframe(m, 0);
    int green = 0, tee = 0, sand = 0;
    double greenX = 0, teeX = 0;
    for (int y = 0; y < m.height; ++y)
      for (int x = 0; x < m.width; ++x) {
        const uint32_t c = f[size_t(y) * size_t(m.width) + size_t(x)];
        if (c == kGreen) ++green, greenX += x;
        if (c == kTee) ++tee, teeX += x;
        if (c == kSand) ++sand;
      }
    ASSERT_GT(green, 200);
    ASSERT_GT(tee, 50);
    // Both ends of the hole well inside the picture, with room for what
    // lies beside them.
    for (const double x : {greenX / green, teeX / tee}) {
      EXPECT_GT(x, m.width / 6.0);
      EXPECT_LT(x, m.width * 5 / 6.0);
    }
    EXPECT_GT(sand, 40 * int(marvenplan(hole).bunkers.size()));
    const GeneratedHole gen = generatehole(hole);
    const double cupU = gen.grid.pinCells[0] % gen.grid.width, teeU = gen.grid.teeCells[3] % gen.grid.width;
    if (std::abs(cupU - teeU) < 12) continue;  // a straight hole
    ++bent;
    const double shift = greenX / green - teeX / tee;
    EXPECT_GT(std::abs(shift), 10.0);
    EXPECT_EQ(shift > 0, cupU > teeU) << "the picture's green " << shift << " px, the course's cup "
                                      << cupU - teeU << " yards across from the tee";
  }
  EXPECT_GT(bent, 3);
}

}  // namespace
