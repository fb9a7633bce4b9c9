#include "tools/mkdata/writers/movie_writer.h"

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

constexpr uint32_t kSky = 0x4080C0, kSquare = 0xE02020;

// A soft gradient with a square that moves 2 pixels right each frame (its
// edges stay on even columns, where the colour samples of 4:2:0 change).
std::vector<uint32_t> scene(int w, int h, int frame) {
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = kSky + uint32_t(y / 4);
  const int sx = 8 + 2 * frame, sy = h / 2 - 8;
  for (int y = sy; y < sy + 16; ++y)
    for (int x = sx; x < sx + 16 && x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = kSquare;
  return px;
}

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

// ---- Builder-written movies played by the game's player ---------------------

class MoviePlayback : public SoundCoreTest {
 protected:
  void SetUp() override {
    SoundCoreTest::SetUp();
    // Another suite of this program may have left the memory system running.
    started = arenabase() == nullptr;
    if (started) initmemmansize(256, 0x1000000);
    initrow();
    char tmpl[] = "/tmp/fm_mkmovie_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    display = createwindow(640, 480, 16, 0);
    gdisplaywindow = display;
    gMovieInDialog = 0;
    cpuspeed = 300000000;
    SetMovieAudioHooks({[] { gAudioStarted = 1; }, nullptr, nullptr});
    clock.ontick = [this] {
      // The output device: one tick's frames, mixed as the clock goes.
      // 22050 / 120 frames a tick, mixed in the mixer's steps of 16.
      if (stalled) return;
      ++mixticks;
      const int n = int(mixticks * 22050 / 120 - int64_t(left.size())) / 16 * 16;
      std::vector<int16_t> out(size_t(2 * n));
      iSNDlock();
      if (n > 0) iSNDmixbuf(out.data(), n);
      iSNDunlock();
      for (int i = 0; i < n; ++i) left.push_back(out[size_t(2 * i)]);
      // Ticks of the preload come again after the clock's reset and are
      // written over.
      levelat[getticks()] = left.back();
    };
    clock.install();
  }
  void TearDown() override {
    clock.remove();
    SetMovieAudioHooks({});
    gAudioStarted = 0;
    gdisplaywindow = nullptr;
    releasewindow();
    disposewindow(display);
    termrow();
    if (sndstate.streamshutdown) SNDstreamrestore();
    if (mainstream()) delstream(mainstream());
    if (started) restorememman();
    SoundCoreTest::TearDown();
    ASSERT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
  }
  std::string write(const MovieSpec& spec, int frames, const MovieFrameSource& src) {
    const std::string path = root + "/MOVIE.UV";
    EXPECT_TRUE(writemoviefile(path, writemovie(spec, frames, src)));
    return path;
  }
  std::string root;
  bool started = false;
  Window* display = nullptr;
  uvtest::MovieClock clock;
  std::vector<int16_t> left;  // what was heard
  int64_t mixticks = 0;
  bool stalled = false;  // the output device has stopped taking sound
  std::map<uint32_t, int16_t> levelat;  // the last of it at each tick
};

TEST_F(MoviePlayback, PlaysAtItsFrameRateWithItsSoundInStep) {
  // Frame k's time carries the level 400 (k + 1), so what is heard when a
  // frame is shown tells how far the sound has gone.
  const int frames = 30;
  MovieSpec spec;
  spec.width = 64;
  spec.height = 48;
  spec.compression = PATCH_PCM;
  for (int k = 0; k < frames; ++k) spec.sound.insert(spec.sound.end(), 1470, int16_t(400 * (k + 1)));
  const std::string path = write(spec, frames, [](int i) { return scene(64, 48, i); });
  EXPECT_EQ(PlayUvMovie(0, 0, 1, 640, 480, 0, 0, path.c_str()), 0);
  EXPECT_TRUE(gUvMovie.soundon);
  EXPECT_EQ(gUvMovie.framesshown, frames);
  EXPECT_EQ(gUvMovie.framesdropped, 0);
  ASSERT_EQ(clock.shownat.size(), size_t(frames));
  for (int k = 1; k < frames; ++k) EXPECT_EQ(clock.shownat[size_t(k)], uint32_t(8 * k)) << k;

  // The mixer's gain, from the loudest level.
  int16_t top = 0;
  for (int16_t v : left) top = std::max(top, v);
  const double gain = top / (400.0 * frames);
  ASSERT_GT(gain, 0.1);
  auto levelof = [&](int16_t v) { return int(std::lround(v / gain / 400.0)); };
  // Each frame comes with its own part of the sound.
  for (int k = 1; k < frames; ++k) {
    ASSERT_TRUE(levelat.count(clock.shownat[size_t(k)])) << k;
    EXPECT_NEAR(levelof(levelat[clock.shownat[size_t(k)]]), k + 1, 1) << k;
  }
  int heard = 0;
  for (int16_t v : left) heard += v != 0;
  // All of the two seconds are heard, in order.
  EXPECT_NEAR(heard, frames * 1470, 2 * 1470);
  int last = 0;
  for (int16_t v : left) {
    if (v == 0) continue;
    const int level = levelof(v);
    ASSERT_GE(level, last);
    last = level;
  }
  EXPECT_EQ(last, frames);
  // The player returned when the sound was over, and let go of the streamer.
  EXPECT_EQ(left.back(), 0);
  EXPECT_EQ(SNDstreamstatus(), SNDERR_NOSTREAM);
  EXPECT_EQ(mainstream(), nullptr);
}

TEST_F(MoviePlayback, AStalledSoundTrackHoldsTheLastFrameForFourSecondsAtMost) {
  MovieSpec spec;
  spec.width = 32;
  spec.height = 32;
  spec.sound.assign(1470 * 30, 3000);
  const std::string path = write(spec, 30, [](int i) { return scene(32, 32, i); });
  const auto tick = clock.ontick;
  clock.ontick = [&] {
    stalled = clock.shownat.size() >= 10;
    tick();
  };
  EXPECT_EQ(PlayUvMovie(0, 0, 1, 640, 480, 0, 0, path.c_str()), 0);
  EXPECT_TRUE(gUvMovie.soundon);
  EXPECT_EQ(gUvMovie.framesshown, 30);
  // The frames run to the end on the clock (tick 232), the rest of the
  // track goes to the streamer, and the player lets it play out; it does
  // not move for four seconds, and the voice is stopped.
  EXPECT_GE(getticks(), 232u + 480u);
  EXPECT_LE(getticks(), 232u + 480u + 30u);
  EXPECT_EQ(SNDstreamstatus(), SNDERR_NOSTREAM);
}

TEST_F(MoviePlayback, WithoutSoundTheTrackIsReadAndLeftUnplayed) {
  SetMovieAudioHooks({});
  gAudioStarted = 0;
  MovieSpec spec;
  spec.width = 32;
  spec.height = 32;
  spec.sound.assign(1470 * 10, 3000);
  const std::string path = write(spec, 10, [](int i) { return scene(32, 32, i); });
  EXPECT_EQ(PlayUvMovie(0, 0, 1, 640, 480, 0, 0, path.c_str()), 0);
  EXPECT_FALSE(gUvMovie.soundon);
  EXPECT_TRUE(gUvMovie.soundended);
  EXPECT_EQ(gUvMovie.framesshown, 10);
  for (int16_t v : left) ASSERT_EQ(v, 0);
}

}  // namespace

// The full-screen path on the real display (SDL's dummy driver): the mode
// switch, the screen cleared, the frames drawn doubled and the game's mode
// back afterwards.
class MovieOnDisplay : public SoundCoreTest {
 protected:
  void SetUp() override {
    SoundCoreTest::SetUp();
    started = arenabase() == nullptr;
    if (started) initmemmansize(512, 16 << 20);
    char tmpl[] = "/tmp/fm_mkmovie_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    displayflags = 1;
    gScreenWidth = 800;
    gScreenHeight = 600;
    gScreenDepth = 16;
    cpuspeed = 300000000;
    gAudioStarted = 0;
    SetMovieAudioHooks({});
    clock.install();
  }
  void TearDown() override {
    clock.remove();
    restoregraphics();
    displayflags = 5;
    if (mainstream()) delstream(mainstream());
    if (started) restorememman();
    SoundCoreTest::TearDown();
    ASSERT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
  }
  std::string root;
  bool started = false;
  uvtest::MovieClock clock;
};

TEST_F(MovieOnDisplay, A320x240MovieFillsThe640x480ScreenAndTheGamesModeComesBack) {
  MovieSpec spec;
  spec.width = 320;
  spec.height = 240;
  const std::string path = root + "/winner.uv";
  ASSERT_TRUE(writemoviefile(path, writemovie(spec, 6, [](int i) { return scene(320, 240, i); })));
  ASSERT_EQ(PlayUvMovie(-1, -1, 2, 640, 480, 1, 0, path.c_str()), 0);
  EXPECT_EQ(displaywidth.load(), 640);
  EXPECT_EQ(gUvMovie.framesshown, 6);
  std::vector<uint16_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(os::lastframe(&px, &w, &h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  auto rgb = [](uint16_t p) { return std::array<int, 3>{(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3}; };
  auto near = [&](int x, int y, uint32_t want) {
    const std::array<int, 3> got = rgb(px[size_t(y) * 640 + size_t(x)]);
    const int r = int(want >> 16 & 255), g = int(want >> 8 & 255), b = int(want & 255);
    return std::abs(got[0] - r) < 40 && std::abs(got[1] - g) < 40 && std::abs(got[2] - b) < 40;
  };
  // The last frame's square (picture x 18..33, y 112..127) doubled on the
  // screen, the sky all around it to the screen's corners.
  EXPECT_TRUE(near(2 * 25, 2 * 120, kSquare));
  EXPECT_TRUE(near(2 * 33 + 1, 2 * 127 + 1, kSquare));
  EXPECT_TRUE(near(0, 0, kSky));
  EXPECT_TRUE(near(639, 0, kSky + 0));
  EXPECT_TRUE(near(639, 479, kSky + 59));
  EXPECT_TRUE(near(0, 479, kSky + 59));
  EXPECT_TRUE(near(2 * 40, 2 * 120, kSky + 30));

  // Played again with the game's mode restored afterwards.
  ASSERT_EQ(PlayUvMovie(-1, -1, 2, 640, 480, 1, 1, path.c_str()), 0);
  EXPECT_EQ(displaywidth.load(), 800);
  EXPECT_EQ(displayheight.load(), 600);
}
