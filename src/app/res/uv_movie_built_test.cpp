// Movies written by the builder, played by the game's player.
#include "app/res/uv_movie.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/audio/audio_testing.h"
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
#include "tools/mkdata/writers/movie_testing.h"
#include "tools/mkdata/writers/movie_writer.h"

namespace {

using namespace mkdata;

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
    // The game audio on a stand-in library: the movie finds it started.
    SetSoundLibrary(&lib);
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
    audiotest::ResetAudio();
    SetSoundLibrary(nullptr);
    SetDefaultPreferences();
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
  audiotest::FakeLibrary lib;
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
  gPrefs.options = 0;  // sound effects off: no game audio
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
    gPrefs.options = 0;  // sound effects off: no game audio
    clock.install();
  }
  void TearDown() override {
    clock.remove();
    audiotest::ResetAudio();
    SetDefaultPreferences();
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
