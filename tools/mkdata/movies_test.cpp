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

}  // namespace
