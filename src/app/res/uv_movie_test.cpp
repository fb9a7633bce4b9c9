#include "app/res/uv_movie.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/res/testfiles.h"
#include "app/res/uv_movie_testing.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/uv.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/cpu.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "lib/sys/winthread.h"
#include "os/input.h"
#include "os/time.h"
#include "tests/support/clock_driver.h"

namespace {

using namespace uvtest;

// The 32-bit word of picture pixel (x, y) of a decoded frame: one XRGB
// pixel at scale 1, a dithered pair of 565 pixels at scale 2.
uint32_t word(const uint8_t* shape, int x, int y) {
  const int windowwidth = getle16(shape + 4);
  const int bytes = windowwidth * (shapebpp(shape) == 32 ? 4 : 2);
  return getle32(shape + SHAPE_HEADER_BYTES + size_t(y) * bytes + size_t(x) * 4);
}

// What the decoder writes for a flat block, as a reference.
uint32_t flatword(int y, int cb = 0, int cr = 0) {
  uint32_t out[256];
  uvdecodedcblock(y, y, y, y, cb, cr, out, 64);
  return out[0];
}

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    initrow();
    gUvMovie = UvMovieState{};
  }
  void TearDown() override {
    UvFreeFrames();
    releasewindow();
    termrow();
  }
  // Decodes and keeps a copy of the frame's words.
  std::vector<uint32_t> decodecopy(const Bytes& c, int w, int h) {
    const uint8_t* s = DecodeUvFrame(c.data());
    EXPECT_NE(s, nullptr);
    std::vector<uint32_t> out;
    if (!s) return out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(word(s, x, y));
    return out;
  }
};

TEST_F(Frames, FlatZeroBlockAtQuality100IsThePartsColour) {
  UvPrepareDecoder(1);
  const Bytes c = frame(16, 16, 100, flat(0));
  const uint8_t* s = DecodeUvFrame(c.data());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(shapebpp(s), 32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(word(s, x, y), 0xFF828083u) << x << "," << y;
}

TEST_F(Frames, WalkTakesEachModeInRowsAndSkipsTheOthers) {
  UvPrepareDecoder(1);
  uvsetquality(90);
  // A DCT block that holds only DC values: six times DC then one run of 63
  // zeros (type 5, n = 31), padded to the 13 bytes of a DCT mode.
  std::vector<uint8_t> dct;
  {
    int bit = 0;
    auto put = [&](uint32_t v, int n) {
      for (int i = 0; i < n; ++i, ++bit) {
        if ((bit >> 3) >= int(dct.size())) dct.push_back(0);
        if ((v >> i) & 1) dct[size_t(bit >> 3)] |= uint8_t(1 << (bit & 7));
      }
    };
    for (int k = 0; k < 6; ++k) put(uint8_t(10 * k - 20), 8), put(0xFD, 8);
    dct.resize(13, 0);
  }
  uint32_t want[6][256];
  uvdecodedcblock(12, 12, 12, 12, -3, 4, want[0], 64);
  uvdecodedcblock(-40, 30, 5, -6, 7, -8, want[1], 64);
  uvdecodedcblock(1, 2, 3, 4, 5, 6, want[2], 64);
  uvdecodeblock(dct.data(), int(dct.size()), want[3], 64);
  const Bytes blocks = cat({flat(12, -3, 4), {6, uint8_t(-40), 30, 5, uint8_t(-6), 7, uint8_t(-8)},
                            {12, 1, 99, 2, 99, 3, 99, 4, 99, 5, 99, 6, 99},
                            Bytes{uint8_t(dct.size())}, dct,
                            {5, 1, 2, 3, 4, 5},  // nothing written
                            {0}});
  const std::vector<uint32_t> got = decodecopy(frame(48, 32, 90, blocks), 48, 32);
  ASSERT_EQ(got.size(), 48u * 32u);
  for (int b = 0; b < 6; ++b)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint32_t g = got[size_t((b / 3) * 16 + y) * 48 + size_t((b % 3) * 16 + x)];
        // The windows start black, so skipped blocks show black.
        ASSERT_EQ(g, b < 4 ? want[b][y * 16 + x] : 0u) << "block " << b << " at " << x << "," << y;
      }
}

// Frame A and B are flat blocks of distinct levels; frame C moves blocks of
// B by vectors, some reaching outside the frame, where the window keeps
// what it held: frame A, decoded into the same window two frames before.
class Motion : public Frames, public ::testing::WithParamInterface<int> {};

TEST_P(Motion, BlocksCopyThePreviousFrameAndKeepWhatLiesOutside) {
  UvPrepareDecoder(GetParam());
  Bytes a, b;
  for (int k = 0; k < 9; ++k) a = cat({a, flat(10 * k - 40, k, -k)}), b = cat({b, flat(45 - 10 * k, -k, 2 * k)});
  const std::vector<uint32_t> fa = decodecopy(frame(48, 48, 100, a), 48, 48);
  const std::vector<uint32_t> fb = decodecopy(frame(48, 48, 100, b), 48, 48);
  ASSERT_FALSE(fa.empty());
  ASSERT_FALSE(fb.empty());
  const int vec[9][2] = {{5, 0}, {0, 0}, {-8, 7}, {0, -8}, {4, -3}, {7, 7}, {-1, -1}, {0, 0}, {-8, -8}};
  Bytes c;
  for (auto& v : vec) c = cat({c, motion(v[0], v[1])});
  const std::vector<uint32_t> fc = decodecopy(frame(48, 48, 100, c), 48, 48);
  ASSERT_FALSE(fc.empty());
  int outside = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const int* v = vec[(y / 16) * 3 + x / 16];
      const int sx = x - v[0], sy = y - v[1];
      const bool in = sx >= 0 && sx < 48 && sy >= 0 && sy < 48;
      outside += !in;
      ASSERT_EQ(fc[size_t(y) * 48 + size_t(x)], in ? fb[size_t(sy) * 48 + size_t(sx)] : fa[size_t(y) * 48 + size_t(x)])
          << x << "," << y;
    }
  EXPECT_GT(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, Motion, ::testing::Values(1, 2));

TEST_F(Frames, ChunksThatCannotBeAFrameAreRefused) {
  UvPrepareDecoder(2);
  struct Case {
    const char* what;
    Bytes chunk;
  } cases[] = {
      {"shorter than a header", chunk("MUVf", {16, 0, 16, 0})},
      {"no width", frame(0, 16, 50, flat(0))},
      {"no height", frame(16, 0, 50, flat(0))},
      {"wider than any display", frame(UV_MAX_FRAME_WIDTH + 16, 16, 50, flat(0))},
      {"taller than any display", frame(16, 4096, 50, flat(0))},
  };
  for (const Case& c : cases) {
    gUvMovie.framesrefused = 0;
    EXPECT_EQ(DecodeUvFrame(c.chunk.data()), nullptr) << c.what;
    EXPECT_EQ(gUvMovie.framesrefused, 1) << c.what;
    EXPECT_EQ(gUvMovie.current, nullptr) << c.what;
  }
}

TEST_F(Frames, AFrameOfAnotherSizeIsRefusedAndTheWindowsStay) {
  UvPrepareDecoder(1);
  const std::vector<uint32_t> first = decodecopy(frame(32, 16, 100, repeat(flat(20), 2)), 32, 16);
  Window* cur = gUvMovie.current;
  Window* prev = gUvMovie.previous;
  EXPECT_EQ(DecodeUvFrame(frame(48, 16, 100, repeat(flat(30), 3)).data()), nullptr);
  EXPECT_EQ(DecodeUvFrame(frame(32, 32, 100, repeat(flat(30), 4)).data()), nullptr);
  EXPECT_EQ(gUvMovie.framesrefused, 2);
  EXPECT_EQ(gUvMovie.current, cur);
  EXPECT_EQ(gUvMovie.previous, prev);
  EXPECT_EQ(gUvMovie.framewidth, 32);
  // The movie goes on with frames of its own size.
  const std::vector<uint32_t> next = decodecopy(frame(32, 16, 100, repeat(flat(-20), 2)), 32, 16);
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(next[0], flatword(-20));
  EXPECT_EQ(first[0], flatword(20));
}

TEST_F(Frames, TheWalkStaysInsideTheChunksSize) {
  UvPrepareDecoder(1);
  uvsetquality(100);
  // The second block claims more bytes than the chunk holds.
  const std::vector<uint32_t> cut = decodecopy(frame(32, 16, 100, cat({flat(20), {200, 1, 2, 3}})), 32, 16);
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut[0], flatword(20));
  EXPECT_EQ(cut[16], 0u);
  // A size field shorter than the bytes after it: what lies past the size
  // is not the chunk's, even where it would make a block.
  Bytes c = frame(32, 16, 100, cat({flat(-30), flat(40)}));
  le(c, 4, uint32_t(c.size() - 4), 4);
  const std::vector<uint32_t> shortened = decodecopy(c, 32, 16);
  ASSERT_FALSE(shortened.empty());
  EXPECT_EQ(shortened[0], flatword(-30));
  EXPECT_EQ(shortened[16], 0u);
}

TEST_F(Frames, PartialMacroblocksAreLeftOut) {
  UvPrepareDecoder(1);
  uvsetquality(100);
  const std::vector<uint32_t> got = decodecopy(frame(40, 24, 100, cat({flat(5), flat(-5), flat(50)})), 40, 24);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], flatword(5));
  EXPECT_EQ(got[16], flatword(-5));
  EXPECT_EQ(got[32], 0u);                 // the third block is past the walk
  EXPECT_EQ(got[size_t(16) * 40], 0u);    // so is the second row
}

// ---- Showing a frame on a display window in memory -------------------------

class Show : public Frames {
 protected:
  void SetUp() override {
    Frames::SetUp();
    display_ = createwindow(640, 480, 16, 0);
    gdisplaywindow = display_;
    setwindow(display_);
    clearwindow(0x1234);
    releasewindow();
  }
  void TearDown() override {
    gdisplaywindow = nullptr;
    releasewindow();
    disposewindow(display_);
    Frames::TearDown();
  }
  // A frame of flat blocks whose levels change from block to block.
  static Bytes pattern(int w, int h) {
    Bytes b;
    for (int k = 0; k < (w / 16) * (h / 16); ++k) b = cat({b, flat((k * 37) % 200 - 100, k % 9 - 4, k % 7 - 3)});
    return frame(w, h, 100, b);
  }
  static uint16_t at(const Window* w, int x, int y) { return uint16_t(gfxtest::pixelof(w, x, y)); }
  static uint16_t at(const uint8_t* shape, int x, int y) {
    return uint16_t(getle16(shape + SHAPE_HEADER_BYTES + size_t(y) * getle16(shape + 4) * 2 + size_t(x) * 2));
  }
  Window* display_ = nullptr;
};

TEST_F(Show, A320x240MovieAtScale2FillsThe640x480Screen) {
  UvPrepareDecoder(2);
  gUvMovie.showmode = UV_SHOW_SCALED;
  const Bytes c = pattern(320, 240);
  const uint8_t* s = DecodeUvFrame(c.data());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(getle16(s + 4), 640);
  EXPECT_EQ(getle16(s + 6), 240);
  ShowUvFrame(s);
  EXPECT_EQ(gUvMovie.shownx, 0);
  EXPECT_EQ(gUvMovie.showny, 0);
  EXPECT_EQ(gUvMovie.shownwidth, 640);
  EXPECT_EQ(gUvMovie.shownheight, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(at(display_, x, y), at(s, x, y / 2)) << x << "," << y;
}

TEST_F(Show, EveryOtherRowModeLeavesTheRowsBetween) {
  UvPrepareDecoder(2);
  gUvMovie.showmode = UV_SHOW_ALTERNATE_ROWS;
  const Bytes c = pattern(320, 240);
  const uint8_t* s = DecodeUvFrame(c.data());
  ASSERT_NE(s, nullptr);
  ShowUvFrame(s);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; x += 7)
      ASSERT_EQ(at(display_, x, y), y % 2 ? 0x1234 : at(s, x, y / 2)) << x << "," << y;
  // The display window's own record is as it was.
  EXPECT_EQ(display_->pitch, 1280);
  EXPECT_EQ(display_->maxy, 480);
}

TEST_F(Show, AFrameThatCannotDoubleIsCopiedPlainCentred) {
  UvPrepareDecoder(1);
  gUvMovie.showmode = UV_SHOW_SCALED;
  const Bytes c = pattern(384, 288);
  const uint8_t* s = DecodeUvFrame(c.data());
  ASSERT_NE(s, nullptr);
  ShowUvFrame(s);
  EXPECT_EQ(gUvMovie.showmode, UV_SHOW_PLAIN);
  EXPECT_EQ(gUvMovie.shownx, 128);
  EXPECT_EQ(gUvMovie.showny, 96);
  auto to565 = [](uint32_t p) { return uint16_t(((p >> 19) & 31) << 11 | ((p >> 10) & 63) << 5 | ((p >> 3) & 31)); };
  for (int y = 0; y < 288; y += 5)
    for (int x = 0; x < 384; x += 3) ASSERT_EQ(at(display_, 128 + x, 96 + y), to565(word(s, x, y))) << x << "," << y;
  EXPECT_EQ(at(display_, 127, 96), 0x1234);
  EXPECT_EQ(at(display_, 128 + 384, 96 + 287), 0x1234);
  EXPECT_EQ(at(display_, 128, 95), 0x1234);
  EXPECT_EQ(at(display_, 128, 96 + 288), 0x1234);
}

TEST_F(Show, AGivenPositionIsKept) {
  UvPrepareDecoder(1);
  gUvMovie.showmode = UV_SHOW_SCALED;
  gUvMovie.x = 10;
  gUvMovie.y = 20;
  const Bytes c = pattern(64, 48);
  const uint8_t* s = DecodeUvFrame(c.data());
  ASSERT_NE(s, nullptr);
  ShowUvFrame(s);
  EXPECT_EQ(gUvMovie.shownx, 10);
  EXPECT_EQ(gUvMovie.showny, 20);
  // Scale 1: drawn at its own size.
  EXPECT_EQ(gUvMovie.shownwidth, 64);
  EXPECT_EQ(gUvMovie.shownheight, 48);
  EXPECT_EQ(at(display_, 9, 20), 0x1234);
  EXPECT_NE(at(display_, 10, 20), 0x1234);
}

// ---- Whole movies made by hand, played with the clock the player drives ----

class MoviePlayer : public restest::TempInstall {
 protected:
  void SetUp() override {
    TempInstall::SetUp();
    initmainthread();
    initrow();
    display_ = createwindow(640, 480, 16, 0);
    gdisplaywindow = display_;
    gScreenWidth = 640;
    gScreenHeight = 480;
    const Rect screen{0, 0, 640, 480};
    ASSERT_TRUE(CreateDisplay(&screen, 16));
    gAudioStarted = 0;
    gMovieInDialog = 0;
    cpuspeed = 200000000;
    // The game audio runs on a stand-in library, and stays off (sound
    // effects off in the preferences) unless a test turns it on.
    SetSoundLibrary(&lib_);
    gPrefs.options = 0;
    clock_.install();
  }
  void TearDown() override {
    clock_.remove();
    audiotest::ResetAudio();
    SetSoundLibrary(nullptr);
    SetDefaultPreferences();
    gMovieInDialog = 0;
    DisposeDisplay();
    gdisplaywindow = nullptr;
    releasewindow();
    disposewindow(display_);
    gScreenWidth = 800;
    gScreenHeight = 600;
    termrow();
    TempInstall::TearDown();
  }
  std::string put(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_ + "/" + name;
    writefile(path, bytes);
    return path;
  }
  // n frames of 64 x 32 whose first block's level tells them apart.
  static Bytes frames(int n, int first = 0) {
    Bytes out;
    for (int i = first; i < first + n; ++i) out = cat({out, frame(64, 32, 100, cat({flat(i * 9 - 60), repeat(flat(0), 7)}))});
    return out;
  }
  int play(const std::string& path, int x = 16, int y = 8) { return PlayUvMovie(x, y, 1, 640, 480, 0, 0, path.c_str()); }

  Window* display_ = nullptr;
  MovieClock clock_;
  audiotest::FakeLibrary lib_;
};

TEST_F(MoviePlayer, PictureModeShowsTheFirstFrameOnlyWithoutSoundAndKeepsIt) {
  gPrefs.options = PREF_SOUND_EFFECTS;
  gMovieInDialog = 1;
  SoundObject* failed = new SoundObject("missing.pat", 0, nullptr);
  failed->flags |= SOUND_LOAD_FAILED;
  const std::string path = put("hole01.uv", frames(5));
  EXPECT_EQ(play(path, 100, 50), -1);
  EXPECT_EQ(gUvMovie.framesshown, 1);
  EXPECT_FALSE(gUvMovie.soundon) << "a movie in a dialog is silent";
  // The movie starts the game audio, lets failed sounds try again, and
  // makes the sound effects.
  EXPECT_TRUE(gAudioRunning);
  EXPECT_EQ(failed->flags & SOUND_LOAD_FAILED, 0u);
  EXPECT_NE(gSfxWind22s, nullptr);
  // The picture is on the display and in the game's Drawn buffer, where the
  // next refresh keeps it; the frame windows are gone.
  Window* drawn = gOffscreens[gDrawnOffscreen].window;
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(gfxtest::pixelof(drawn, 100, 50), gfxtest::pixelof(display_, 100, 50));
  EXPECT_EQ(gfxtest::pixelof(drawn, 163, 81), gfxtest::pixelof(display_, 163, 81));
  EXPECT_NE(gfxtest::pixelof(drawn, 100, 50), gfxtest::pixelof(drawn, 99, 50));
  EXPECT_EQ(gUvMovie.current, nullptr);
  EXPECT_EQ(mainstream(), nullptr);
}

TEST_F(MoviePlayer, TheProcessorsSpeedChoosesHowScaledFramesAreDrawn) {
  struct Case {
    int64_t hz;
    int mode;
  } cases[] = {{100000000, UV_SHOW_ALTERNATE_ROWS}, {133000000, UV_SHOW_SCALED}, {0, UV_SHOW_SCALED}};
  Bytes movie;
  for (int i = 0; i < 3; ++i) movie = cat({movie, frame(160, 112, 100, repeat(flat(40 - 30 * i), 70))});
  const std::string path = put("tour.uv", movie);
  for (const Case& c : cases) {
    cpuspeed = c.hz;
    setwindow(display_);
    clearwindow(0x1234);
    releasewindow();
    breakkeyenabled = 1;
    EXPECT_EQ(PlayUvMovie(-1, -1, 2, 640, 480, 0, 0, path.c_str()), 0) << c.hz;
    EXPECT_EQ(breakkeyenabled.load(), 1);
    EXPECT_EQ(gUvMovie.showmode, c.mode) << c.hz;
    EXPECT_EQ(gUvMovie.framesshown, 3) << c.hz;
    // 320 x 112 window pixels drawn 320 x 224, centred.
    EXPECT_EQ(gUvMovie.shownx, 160);
    EXPECT_EQ(gUvMovie.showny, 128);
    const bool alternate = c.mode == UV_SHOW_ALTERNATE_ROWS;
    EXPECT_NE(gfxtest::pixelof(display_, 200, 128), 0x1234u) << c.hz;
    EXPECT_EQ(gfxtest::pixelof(display_, 200, 129) == 0x1234u, alternate) << c.hz;
  }
}

TEST_F(MoviePlayer, FramesComeOnTheirTicksAndTheLastStaysUntilTheClockPassesIt) {
  const std::string path = put("tour.uv", frames(10));
  EXPECT_EQ(play(path), 0);
  EXPECT_EQ(gUvMovie.framesshown, 10);
  EXPECT_EQ(gUvMovie.framesdropped, 0);
  ASSERT_EQ(clock_.shownat.size(), 10u);
  // 120 ticks a second at 15 frames a second: frame k is due at tick 8k
  // (each try of the player takes a tick, so the first comes a little late).
  EXPECT_LE(clock_.shownat[0], 2u);
  for (size_t k = 1; k < 10; ++k) EXPECT_EQ(clock_.shownat[k], 8 * k) << k;
  // Clock frame 11 starts at tick 88.
  EXPECT_GE(getticks(), 88u);
  EXPECT_LE(getticks(), 92u);
  EXPECT_EQ(gUvMovie.ended, 1);
}

// The ticks at which the frames were shown, as the player's system tasks
// see them.
std::vector<uint32_t> gShownAt;
int RecordShown(int, int) {
  while (int(gShownAt.size()) < gUvMovie.framesshown) gShownAt.push_back(getticks());
  return 0;
}

// The program's own clock: the timer thread on the test clock, which moves
// only while every thread of the program waits. A player that loops on the
// system tasks without waiting would hold game time still, and the movie
// (a winner's, say) would never reach its next frame.
TEST_F(MoviePlayer, TheMoviePlaysOutOnTheTestClockAtItsPace) {
  clock_.remove();
  const std::string path = put("tour.uv", frames(15));
  gShownAt.clear();
  int result = 0;
  uint32_t took = 0;
  {
    fmtest::ClockDriver driver(1);
    inittimer(120);
    addsystemtask(RecordShown, 1, 0);
    // Should the movie hold the clock still, a key ends it after a while,
    // so that the run ends with a failure rather than never.
    std::atomic<bool> done{false};
    std::thread guard([&done] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!done.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!done.load()) os::setkeyheld(0x1B, true);
    });
    const uint32_t t0 = os::ticks();
    result = play(path);
    took = os::ticks() - t0;
    done.store(true);
    guard.join();
    removesystemtask(RecordShown);
    shutdowntimer();
  }
  os::setkeyheld(0x1B, false);
  EXPECT_EQ(result, 0) << "stopped by the guard's key: the clock stood still";
  EXPECT_EQ(gUvMovie.ended, 1);
  EXPECT_EQ(gUvMovie.framesshown, 15);
  EXPECT_EQ(gUvMovie.framesdropped, 0);
  // Fifteen frames at 15 a second, each on its tick (8 of the 120 a
  // second), the last held until its time is over: a second of game time
  // and more (the reader thread's end is waited for outside the clock).
  ASSERT_EQ(gShownAt.size(), 15u);
  for (size_t k = 1; k < 15; ++k) EXPECT_NEAR(double(gShownAt[k] - gShownAt[0]), 8.0 * k, 1.0) << k;
  EXPECT_GE(took, 1000u);
}

TEST_F(MoviePlayer, FramesTwoBehindTheClockAreDropped) {
  clock_.jumpafter = 5;
  clock_.jumpticks = 40;  // five frames at once
  const std::string path = put("tour.uv", frames(12));
  EXPECT_EQ(play(path), 0);
  // Frame 4 is shown at tick 32 and the clock jumps to tick 73, frame 9.
  // Every try of the player takes a tick: frames 5 to 8 come at clock 9,
  // 9, 9 and 10, two or more behind, and go; frame 9 at clock 10 is shown.
  ASSERT_GE(clock_.shownat.size(), 6u);
  EXPECT_EQ(clock_.shownat[4], 32u);
  EXPECT_EQ(gUvMovie.framesdropped, 4);
  EXPECT_EQ(gUvMovie.framesshown, 8);
  EXPECT_EQ(clock_.shownat[5], 83u);
}

TEST_F(MoviePlayer, AKeyOrAMouseButtonStopsTheMovie) {
  const uint32_t keys[] = {0x20, 0x1B, 0x01 /* left button */, 0x02 /* right button */};
  for (uint32_t vk : keys) {
    clock_.remove();
    clock_ = MovieClock{};
    clock_.keyafter = 3;
    clock_.keyvk = vk;
    clock_.install();
    const std::string path = put("tour.uv", frames(12));
    EXPECT_EQ(play(path), -1) << vk;
    EXPECT_EQ(gUvMovie.framesshown, 4) << vk;
    os::setkeyheld(vk, false);
  }
}

// The key that chose the movie (Enter on a list row) is often still down
// as it starts: held from before, it neither takes the still's picture
// away nor stops the play; let go and pressed again, it stops it.
TEST_F(MoviePlayer, AKeyHeldFromBeforeTheMovieDoesNotSkipIt) {
  const uint32_t keys[] = {0x0D, 0x20, 0x01 /* left button */};
  for (uint32_t vk : keys) {
    os::setkeyheld(vk, true);
    gMovieInDialog = 1;
    EXPECT_EQ(play(put("hole01.uv", frames(5)), 100, 50), -1) << vk;
    EXPECT_EQ(gUvMovie.framesshown, 1) << vk << ": the still";
    gMovieInDialog = 0;
    EXPECT_EQ(play(put("tour.uv", frames(6))), 0) << vk;
    EXPECT_EQ(gUvMovie.framesshown, 6) << vk << ": the whole movie";
    os::setkeyheld(vk, false);
  }
  // Released and pressed again during the movie: the press skips it.
  os::setkeyheld(0x0D, true);
  UvNoteHeldKeys();
  EXPECT_EQ(UvAnyKeyDown(), 0);
  os::setkeyheld(0x0D, false);
  EXPECT_EQ(UvAnyKeyDown(), 0);
  os::setkeyheld(0x0D, true);
  EXPECT_EQ(UvAnyKeyDown(), 1);
  os::setkeyheld(0x0D, false);
}

TEST_F(MoviePlayer, BadFilesEndTheMovieWithWhatCameBefore) {
  Bytes cutshort = frames(3);
  cutshort.erase(cutshort.end() - 5, cutshort.end());
  Bytes badsize = cat({frames(2), {'M', 'U', 'V', 'f', 4, 0, 0, 0}, frames(2)});
  Bytes huge = cat({frames(2), {'M', 'U', 'V', 'f', 0, 0, 0x30, 0}});
  Bytes resized = cat({frames(2), frame(128, 32, 100, repeat(flat(1), 16)), frames(2, 5)});
  Bytes junk = cat({chunk("ABCD", {1, 2, 3, 4}), chunk("MUVf", {1, 2})});
  struct Case {
    const char* what;
    Bytes bytes;
    int shown;
  } cases[] = {
      {"ends inside a frame", cutshort, 2},
      {"a chunk smaller than its header", badsize, 2},
      {"a chunk larger than the ring", huge, 2},
      {"a frame of another size", resized, 4},
      {"no frames at all", junk, 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    const std::string path = put("bad.uv", c.bytes);
    EXPECT_EQ(play(path), 0) << c.what;
    EXPECT_EQ(gUvMovie.framesshown, c.shown) << c.what;
    EXPECT_EQ(mainstream(), nullptr) << c.what;
  }
  EXPECT_EQ(play(dir_ + "/missing.uv"), 0);
  EXPECT_EQ(gUvMovie.framesshown, 0);
}

}  // namespace
