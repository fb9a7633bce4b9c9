// Fixture for the driver layer's tests: the timer and the window thread run
// (the back-end starts there), SDL's audio driver is chosen per test, and
// whatever a test started is shut down again.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/sys/byteorder.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "lib/sys/winthread.h"
#include "os/audio.h"
#include "os/time.h"
#include "snd/core/sndcore.h"
#include "snd/drv/snddrv.h"
#include "tests/support/temp_dir.h"

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initmainthread();
    if (!timerhz.load()) inittimer(120);
    usedriver("dummy");
    sndwaitlimit = 5000;
    os::audiohold(false);
    window_ = openmainwindow(320, 240, 0);
    ASSERT_NE(window_, 0u);
  }
  void TearDown() override {
    if (sndstate.initialised) {
      EXPECT_EQ(SNDrestore(), 0);
    }
    os::audiohold(false);
    closemainwindow();
    usedriver("dummy");
    sndwaitlimit = 5000;
  }

  // Picks SDL's audio driver for the next device opened.
  static void usedriver(const char* name) {
    setenv("SDL_AUDIODRIVER", name, 1);
    iSNDdirectforgetprobe();
  }
  // SDL's disk driver, writing the raw output to a fresh file.
  std::string usedisk() {
    if (!disk_) disk_ = std::make_unique<fmtest::TempDir>("fm-sndout");
    path_ = *disk_ / "sndout.raw";
    std::remove(path_.c_str());
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    usedriver("disk");
    return path_;
  }
  // The disk driver's file as 16-bit samples.
  std::vector<int16_t> readdisk() const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
      s[i] = int16_t(uint16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8)));
    return s;
  }

  // Waits (up to ms) until pred holds.
  template <class P>
  static bool waitfor(P pred, uint32_t ms = 3000) {
    const uint32_t start = os::ticks();
    while (!pred()) {
      if (os::ticks() - start > ms) return false;
      os::sleepms(2);
    }
    return true;
  }

  os::hwnd window_ = 0;
  std::unique_ptr<fmtest::TempDir> disk_;
  std::string path_;
};

// A 16-bit mono tagged patch of a sine wave, looped over whole periods when
// looped is set; method 2 plays it on a 3D buffer.
inline std::vector<uint8_t> sinepatch(double hz, int32_t frames, int16_t amplitude, bool looped, int method = 0,
                                      int32_t rate = 22050) {
  std::vector<uint8_t> b{'P', 'T', 0, 0};
  auto tag = [&](uint8_t t, int32_t v, int n) {
    b.push_back(t);
    b.push_back(uint8_t(n));
    for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  };
  b.push_back(0xFD);
  tag(0x84, rate, 4);
  tag(0x85, frames, 4);
  b.push_back(0x88);
  b.push_back(4);
  const size_t field = b.size();
  b.insert(b.end(), 4, 0);
  if (method != 0) tag(0x92, method, 1);
  if (looped) {
    tag(0x86, 0, 4);
    tag(0x87, frames - 1, 4);
  }
  tag(0x8A, 0, 4);
  b.push_back(0xFF);
  putbe32(b.data() + field, uint32_t(b.size()));
  for (int32_t i = 0; i < frames; ++i) {
    const int16_t v = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(uint16_t(v) >> 8));
  }
  return b;
}

// Measures of one channel of interleaved stereo samples.
struct ToneMeasure {
  double hz;   // from rising zero crossings
  double rms;
};
inline ToneMeasure measure(const std::vector<int16_t>& s, size_t first, size_t frames, int channel, int rate) {
  int crossings = 0;
  size_t firstcross = 0, lastcross = 0;
  double sum = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double v = s[2 * (first + i) + size_t(channel)];
    sum += v * v;
    if (i > 0 && s[2 * (first + i - 1) + size_t(channel)] < 0 && v >= 0) {
      if (crossings == 0) firstcross = i;
      lastcross = i;
      ++crossings;
    }
  }
  ToneMeasure m{0, std::sqrt(sum / double(frames))};
  if (crossings > 1) m.hz = double(crossings - 1) * rate / double(lastcross - firstcross);
  return m;
}

// The first frame of interleaved stereo samples where either channel is
// louder than threshold; size/2 when none is.
inline size_t firstsound(const std::vector<int16_t>& s, int threshold = 200) {
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    if (std::abs(s[i]) > threshold || std::abs(s[i + 1]) > threshold) return i / 2;
  return s.size() / 2;
}
