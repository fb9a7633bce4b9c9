#include "tools/mkdata/writers/movie_writer.h"
#include "tools/mkdata/writers/movie_testing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/res/uv_movie.h"
#include "app/res/uv_movie_testing.h"
#include "app/ui/advmenu.h"
#include "app/util/app_globals.h"
#include "app/util/memory.h"
#include "lib/gfx/display.h"
#include "lib/gfx/grfinit.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/cpu.h"
#include "lib/sys/memman.h"
#include "lib/sys/timer.h"
#include "snd/core/core_test_support.h"
#include "snd/core/stream.h"
#include "snd/mix/mixer.h"
#include "os/display.h"

namespace {

using namespace mkdata;

struct Chunk {
  std::string tag;
  std::vector<uint8_t> bytes;
};
std::vector<Chunk> chunks(const std::vector<uint8_t>& s) {
  std::vector<Chunk> out;
  size_t at = 0;
  while (at + 8 <= s.size()) {
    const size_t n = getle32(s.data() + at + 4);
    EXPECT_GE(n, 8u);
    EXPECT_LE(at + n, s.size());
    if (n < 8 || at + n > s.size()) break;
    out.push_back({std::string(reinterpret_cast<const char*>(s.data() + at), 4),
                   std::vector<uint8_t>(s.begin() + long(at), s.begin() + long(at + n))});
    at += n;
  }
  EXPECT_EQ(at, s.size());
  return out;
}

// The mode bytes of a frame chunk's macroblocks, with the vector byte of
// motion blocks.
std::vector<std::pair<int, int>> blocks(const std::vector<uint8_t>& c, int count) {
  std::vector<std::pair<int, int>> out;
  size_t at = 16;
  for (int i = 0; i < count && at < c.size(); ++i) {
    const int m = c[at];
    out.push_back({m, m == 1 ? c[at + 1] : -1});
    at += 1 + size_t(m);
  }
  EXPECT_EQ(at, c.size());
  return out;
}

TEST(MovieWriter, FrameChunkHeaderAndMotionBlocks) {
  const int w = 64, h = 32;
  MovieStats st;
  const std::vector<uint32_t> a = scene(w, h, 0), b = scene(w, h, 1);
  const std::vector<uint8_t> first = movieframechunk(w, h, a, nullptr, 90, &st);
  ASSERT_GE(first.size(), 16u);
  EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "MUVf");
  EXPECT_EQ(getle32(first.data() + 4), first.size());
  EXPECT_EQ(getle16(first.data() + 8), w);
  EXPECT_EQ(getle16(first.data() + 10), h);
  EXPECT_EQ(first[12], 90);
  for (auto [m, v] : blocks(first, 8)) EXPECT_NE(m, 1);  // nothing to move from

  // Unchanged: every block stays.
  for (auto [m, v] : blocks(movieframechunk(w, h, a, &a, 90), 8)) EXPECT_EQ((std::pair{m, v}), (std::pair{1, 0x00}));

  // The square moved 2 right: its blocks are taken 2 pixels to the left in
  // the previous frame, dx = 2, dy = 0 (0x20). The plain sky stays put.
  st = MovieStats{};
  const std::vector<std::pair<int, int>> moved = blocks(movieframechunk(w, h, b, &a, 90, &st), 8);
  // The square is at x 10..25, y 8..23: the blocks at x 16..31 take it from
  // x 14..29; those at x 0..15 would need pixels left of the frame and are
  // coded.
  EXPECT_EQ(moved[1], (std::pair{1, 0x20}));
  EXPECT_EQ(moved[5], (std::pair{1, 0x20}));
  EXPECT_NE(moved[0].first, 1);
  EXPECT_NE(moved[4].first, 1);
  EXPECT_EQ(moved[3], (std::pair{1, 0x00}));
  EXPECT_GT(st.movedblocks, 0);
  EXPECT_GT(st.stillblocks, 0);

  EXPECT_TRUE(movieframechunk(40, 32, std::vector<uint32_t>(40 * 32), nullptr).empty());
}

TEST(MovieWriter, MovieInterleavesFramesWithTheSoundTrack) {
  MovieSpec spec;
  spec.width = 32;
  spec.height = 32;
  spec.sound.assign(22050 / 15 * 6, 1000);  // six frames' time
  spec.soundlead = 2;
  spec.compression = PATCH_PCM;
  MovieStats st;
  const std::vector<uint8_t> file = writemovie(spec, 6, [&](int i) { return scene(32, 32, i); }, &st);
  std::string order;
  for (const Chunk& c : chunks(file)) order += c.tag == "MUVf" ? "F" : c.tag == "SCDl" ? "d" : c.tag.substr(2, 1);
  // Header and section count, two chunks ahead, then one after each frame,
  // the carrier of the end mark and the end.
  EXPECT_EQ(order, "HCddFdFdFdFdFdFE");
  EXPECT_EQ(st.frames, 6);
  EXPECT_EQ(st.soundchunks, 10);
  MovieSpec odd;
  odd.width = 30;
  EXPECT_TRUE(writemovie(odd, 1, [](int) { return std::vector<uint32_t>(); }).empty());
}

// The game's decoders read what the writer wrote: a frame that stands alone
// decodes as the still-picture loader decodes it, and frames built from
// motion blocks follow their pictures.
class MovieDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    initrow();
    gUvMovie = UvMovieState{};
  }
  void TearDown() override {
    UvFreeFrames();
    termrow();
  }
};

TEST_F(MovieDecode, FramesDecodeToTheirPictures) {
  const int w = 96, h = 48;
  std::vector<uint32_t> prev;
  UvPrepareDecoder(1);
  for (int i = 0; i < 8; ++i) {
    const std::vector<uint32_t> src = scene(w, h, i);
    const std::vector<uint8_t> c = movieframechunk(w, h, src, i ? &prev : nullptr);
    const uint8_t* shape = DecodeUvFrame(c.data());
    ASSERT_NE(shape, nullptr);
    if (i == 0) {
      uint8_t* still = unpackuv(c.data(), uint32_t(c.size()));
      ASSERT_NE(still, nullptr);
      EXPECT_EQ(std::memcmp(still + 16, shape + 16, size_t(w) * h * 4), 0);
      FreePtr(still);
      UvPrepareDecoder(1);  // the loader built its own tables
    }
    double err = 0;
    int worst = 0;
    for (int p = 0; p < w * h; ++p) {
      const uint32_t got = getle32(shape + 16 + size_t(p) * 4);
      for (int k = 0; k < 24; k += 8) {
        const int d = std::abs(int((got >> k) & 255) - int((src[size_t(p)] >> k) & 255));
        err += d;
        worst = std::max(worst, d);
      }
    }
    EXPECT_LT(err / (w * h * 3), 4.0) << i;
    EXPECT_LE(worst, 48) << i;
    prev = src;
  }
}

}  // namespace
