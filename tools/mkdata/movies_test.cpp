// whole-build suite: GameMovies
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
#include "tools/mkdata/writers/movie_writer.h"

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

// Each 16 x 16 block's mean error (per channel) of a decoded frame against
// the picture it was made from.
std::vector<double> blockerrors(const uint8_t* shape, const std::vector<uint32_t>& want, int w, int h) {
  std::vector<double> out;
  for (int by = 0; by < h; by += 16)
    for (int bx = 0; bx < w; bx += 16) {
      double err = 0;
      for (int y = by; y < by + 16; ++y)
        for (int x = bx; x < bx + 16; ++x) {
          const size_t p = size_t(y) * size_t(w) + size_t(x);
          const uint32_t got = getle32(shape + 16 + 4 * p);
          for (int k = 0; k < 24; k += 8) err += std::abs(int((got >> k) & 255) - int((want[p] >> k) & 255));
        }
      out.push_back(err / (16 * 16 * 3));
    }
  return out;
}

// No part of any frame strays further from its picture than coding that
// picture afresh would: a block that the coder leaves or moves shows the
// player's own previous frame, and what the coding lost there must not be
// carried on over a picture that has changed (the tour's title left grey
// stripes over the sky as it scrolled). Every block of every decoded frame
// is held to the same frame coded on its own.
TEST_F(GameMovies, NoBlockOfAnyFrameIsWorseThanTheFrameCodedAfresh) {
  const int quality = MovieSpec{}.quality;
  for (const MovieFile& m : gamemovies()) {
    SCOPED_TRACE(m.path);
    const std::vector<uint8_t> bytes = readfile(std::filesystem::path(root) / m.path);
    ASSERT_FALSE(bytes.empty());
    // Each frame's pictures and its block errors coded on its own.
    std::vector<std::vector<uint32_t>> pictures;
    std::vector<std::vector<double>> afresh;
    for (int f = 0; f < m.frames; ++f) {
      pictures.push_back(gamemovieframe(m, f));
      const std::vector<uint8_t> alone = movieframechunk(m.width, m.height, pictures.back(), nullptr, quality);
      UvFreeFrames();
      UvPrepareDecoder(1);
      const uint8_t* shape = DecodeUvFrame(alone.data());
      ASSERT_NE(shape, nullptr);
      afresh.push_back(blockerrors(shape, pictures.back(), m.width, m.height));
    }
    UvFreeFrames();
    UvPrepareDecoder(1);
    int frame = 0, bad = 0;
    double worst = 0;
    int worstframe = -1, worstblock = -1;
    for (size_t at = 0; at + 8 <= bytes.size();) {
      const uint32_t n = getle32(bytes.data() + at + 4);
      ASSERT_GE(n, 8u);
      if (std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4) == "MUVf") {
        ASSERT_LT(frame, m.frames);
        const uint8_t* shape = DecodeUvFrame(bytes.data() + at);
        ASSERT_NE(shape, nullptr);
        const std::vector<double> err = blockerrors(shape, pictures[size_t(frame)], m.width, m.height);
        for (size_t b = 0; b < err.size(); ++b) {
          const double over = err[b] - afresh[size_t(frame)][b];
          if (over > 3) ++bad;
          if (over > worst) worst = over, worstframe = frame, worstblock = int(b);
        }
        ++frame;
      }
      at += n;
    }
    EXPECT_EQ(frame, m.frames);
    EXPECT_EQ(bad, 0) << "worst: " << worst << " more in frame " << worstframe << ", block " << worstblock % (m.width / 16) * 16
                      << "," << worstblock / (m.width / 16) * 16;
  }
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
