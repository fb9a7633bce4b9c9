// Audio output: the wave-out queue, looping buffers and the software mix,
// under SDL's dummy and disk drivers.
#include "os/audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "os/time.h"
#include "tests/support/temp_dir.h"

namespace {

// Drives the os audio layer through its public calls while real device callbacks run, then checks
// block completion, positions, gains and the samples that reach a file. Tests share a fixture that
// picks SDL's driver through the environment, which has to be set before a device is opened, and
// that closes the device afterwards. Because callbacks arrive on another thread, tests poll a
// condition with a deadline instead of assuming when a block or buffer ends. Tests of the sound
// itself write it to disk, close the device and decode the file.
template <class P>
bool waitfor(P pred, uint32_t ms = 3000) {
  const uint32_t start = os::ticks();
  while (!pred()) {
    // The predicate has just been tried when the deadline is looked at, so even a limit of 0 gives
    // it one chance.
    if (os::ticks() - start > ms) return false;
    os::sleepms(2);
  }
  return true;
}

// Holds what a test must not leave behind. The layer's state is global to the process, so an open
// device, a hold or a live buffer would carry over into the next test.
class Audio : public ::testing::Test {
 protected:
  void SetUp() override {
    // The layer starts SDL's audio when it opens a device and quits it on closing, so a driver
    // name set here takes effect at the next open.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    os::audiohold(false);
  }
  void TearDown() override {
    if (os::waveoutisopen()) os::waveoutclose();
    if (os::audioisopen()) os::audioclose();
    // Closing the device keeps its buffers, so they are released separately. An id the test has
    // already released just returns -1, which is ignored.
    for (os::AudioBuffer b : made_) os::releasebuffer(b);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  os::AudioBuffer make(const os::AudioFormat& f, int32_t frames, uint32_t flags = 0) {
    const os::AudioBuffer b = os::createbuffer(f, frames, flags);
    if (b) made_.push_back(b);
    return b;
  }
  // Call this before opening the device, since SDL's disk driver takes its file name at the open.
  // The old file is removed so that a later read finds one run's output; the directory is kept
  // between calls within a test.
  std::string usedisk() {
    if (!disk_) disk_ = std::make_unique<fmtest::TempDir>("fm-osaudio");
    path_ = *disk_ / "osaudio.raw";
    std::remove(path_.c_str());
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    return path_;
  }
  // Reads 16-bit little-endian output, with stereo samples interleaved left then right. Call it
  // after the close, when the driver has finished with the file.
  std::vector<int16_t> readdisk() const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
      s[i] = int16_t(uint16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8)));
    return s;
  }
  std::vector<os::AudioBuffer> made_;
  std::unique_ptr<fmtest::TempDir> disk_;
  std::string path_;
};

struct Done {
  std::atomic<int> count{0};
  // The device thread appends here before it raises count, so a test that has seen the new count
  // can read the entries up to it without a lock.
  std::vector<uintptr_t> order;  // written on the device's thread, read after
};
// The layer calls this with its lock held, so calling any os function that takes that lock from
// here would deadlock. The instance value carries the address of the test's Done.
void ondone(os::WaveHeader* h, uintptr_t instance) {
  Done* d = reinterpret_cast<Done*>(instance);
  d->order.push_back(h->user);
  d->count.fetch_add(1);
}

TEST_F(Audio, WaveOutReportsEachBlockInTheOrderWrittenAndCountsItsFrames) {
  Done done;
  const os::AudioFormat f{22050, 2, 16};
  ASSERT_EQ(os::waveoutopen(f, ondone, reinterpret_cast<uintptr_t>(&done)), os::MMSYSERR_NOERROR);
  EXPECT_EQ(os::waveoutopen(f, nullptr, 0), os::MMSYSERR_ALLOCATED);
  EXPECT_EQ(os::audioopen(f), -1);  // one model at a time
  // 300 stereo 16-bit frames are 1200 bytes. Blocks of 300 do not line up with callbacks of 256
  // frames, so one callback has to finish a block and go on into the next.
  std::vector<std::vector<uint8_t>> data(3, std::vector<uint8_t>(300 * 4));
  os::WaveHeader h[3];
  for (int i = 0; i < 3; ++i) {
    h[i].data = data[size_t(i)].data();
    h[i].length = uint32_t(data[size_t(i)].size());
    h[i].user = uintptr_t(10 + i);
    ASSERT_EQ(os::waveoutwrite(&h[i]), os::MMSYSERR_NOERROR);
  }
  EXPECT_EQ(os::waveoutwrite(&h[1]), os::WAVERR_STILLPLAYING);
  ASSERT_TRUE(waitfor([&] { return done.count.load() == 3; }));
  EXPECT_EQ(done.order, (std::vector<uintptr_t>{10, 11, 12}));
  // The layer swaps the queued flag for the done flag before it calls back, so the flags are
  // settled once the count reaches 3.
  for (const os::WaveHeader& x : h) EXPECT_EQ(x.flags & (os::WHDR_DONE | os::WHDR_INQUEUE), os::WHDR_DONE);
  // The device goes on (with silence), so the position is at least the blocks.
  EXPECT_GE(os::waveoutposition(), 900);
  // A finished block can be written again.
  EXPECT_EQ(os::waveoutwrite(&h[0]), os::MMSYSERR_NOERROR);
  // This wait also empties the queue before the headers and their data go out of scope; the
  // fixture closes the device only after that.
  ASSERT_TRUE(waitfor([&] { return done.count.load() == 4; }));
}

TEST_F(Audio, ALoopedBlockPlaysItsCountAndResetReportsWhatIsLeft) {
  Done done;
  const os::AudioFormat f{22050, 1, 8};
  ASSERT_EQ(os::waveoutopen(f, ondone, reinterpret_cast<uintptr_t>(&done)), os::MMSYSERR_NOERROR);
  std::vector<uint8_t> a(100, 0x80), b(100, 0x80);
  os::WaveHeader looped, after;
  looped.data = a.data();
  looped.length = 100;
  looped.flags = os::WHDR_BEGINLOOP | os::WHDR_ENDLOOP;
  looped.loops = 1000;  // 100,000 frames: several seconds
  after.data = b.data();
  after.length = 100;
  ASSERT_EQ(os::waveoutwrite(&looped), os::MMSYSERR_NOERROR);
  ASSERT_EQ(os::waveoutwrite(&after), os::MMSYSERR_NOERROR);
  // One frame is one byte here, so a position past 512 means that over five passes of the
  // 100-frame block have played. Passes add to the position, but the block is reported only after
  // its last one.
  ASSERT_TRUE(waitfor([] { return os::waveoutposition() > 512; }));
  EXPECT_EQ(done.count.load(), 0);
  EXPECT_EQ(os::waveoutreset(), os::MMSYSERR_NOERROR);
  // Reset reports blocks on the calling thread before it returns, so no wait is needed. It counts
  // both the half-played loop and the block that never started.
  EXPECT_EQ(done.count.load(), 2);
  // The position moves only with frames taken from a queued block, so it stays 0 even if a
  // callback runs between the two calls.
  EXPECT_EQ(os::waveoutposition(), 0);
  EXPECT_TRUE(looped.flags & os::WHDR_DONE);
  EXPECT_EQ(os::waveoutclose(), os::MMSYSERR_NOERROR);
  EXPECT_EQ(os::waveoutposition(), -1);
  EXPECT_EQ(os::waveoutwrite(&after), os::MMSYSERR_INVALHANDLE);
}

TEST_F(Audio, AHeldDeviceMovesNoPosition) {
  ASSERT_EQ(os::waveoutopen({22050, 2, 16}, nullptr, 0), os::MMSYSERR_NOERROR);
  std::vector<uint8_t> a(4096 * 4);
  os::WaveHeader h;
  h.data = a.data();
  h.length = uint32_t(a.size());
  // The hold comes before the write, so no callback can take a frame of the block first. The 80 ms
  // sleep spans about seven callback periods of 11.6 ms.
  os::audiohold(true);
  ASSERT_EQ(os::waveoutwrite(&h), os::MMSYSERR_NOERROR);
  os::sleepms(80);
  EXPECT_EQ(os::waveoutposition(), 0);
  os::audiohold(false);
  EXPECT_TRUE(waitfor([] { return os::waveoutposition() > 0; }));
  EXPECT_EQ(os::waveoutclose(), os::MMSYSERR_NOERROR);  // before the block goes
}

TEST_F(Audio, BuffersRefuseBadFormatsAndUnknownNames) {
  EXPECT_EQ(os::createbuffer({22050, 3, 16}, 100, 0), 0u);
  EXPECT_EQ(os::createbuffer({22050, 2, 12}, 100, 0), 0u);
  EXPECT_EQ(os::createbuffer({22050, 2, 16}, 0, 0), 0u);
  EXPECT_EQ(os::createbuffer({22050, 2, 16}, -5, 0), 0u);
  // Ids start at 1 and skip 0 when the counter wraps, so 0 never names a buffer.
  EXPECT_EQ(os::releasebuffer(0), -1);
  EXPECT_EQ(os::playbuffer(12345678, true), -1);
  EXPECT_EQ(os::bufferstatus(12345678), -1);
  EXPECT_EQ(os::bufferbytes(12345678, nullptr), nullptr);
  const os::AudioBuffer plain = make({22050, 1, 16}, 64);
  EXPECT_EQ(os::setbufferposition(plain, 1, 0, 0), -1);  // no 3D
  // Volume is attenuation only, from -10000 to 0, so a boost is refused; likewise 10 Hz is below
  // the 100 Hz minimum.
  EXPECT_EQ(os::setbuffervolume(plain, 100), -1);
  EXPECT_EQ(os::setbufferfrequency(plain, 10), -1);
  // An 8-bit buffer starts silent at the unsigned midpoint.
  uint32_t bytes = 0;
  const os::AudioBuffer eight = make({11025, 1, 8}, 16);
  const uint8_t* p = os::bufferbytes(eight, &bytes);
  ASSERT_EQ(bytes, 16u);
  for (uint32_t i = 0; i < bytes; ++i) EXPECT_EQ(p[i], 0x80);
}

// One placement of the source in position units, with factor giving metres per unit, and the gains
// expected for it.
struct GainCase {
  float x, y, z;
  int32_t volume;
  float factor;
  float left, right;
};

TEST_F(Audio, ThreeDGainsFollowVolumeDistanceAndDirection) {
  const float half = std::pow(10.0f, -600.0f / 2000.0f);
  // For half left, x / length is -0.70711, so the right gain is 1 - 0.70711 = 0.29289. At 200000
  // units, 2000 m, the gain is 1000 / 2000 = 0.5. A volume of -600 gives 10^-0.3, about 0.501.
  const GainCase cases[] = {
      {0, 0, 65536, 0, 0.01f, 1, 1},                 // ahead, 655 m: full level
      {-65536, 0, 0, 0, 0.01f, 1, 0},                // left
      {65536, 0, 0, 0, 0.01f, 0, 1},                 // right
      {-46341, 0, 46341, 0, 0.01f, 1, 0.29289f},     // half left
      {0, 65536, 0, 0, 0.01f, 1, 1},                 // above
      {0, 0, 65536, -600, 0.01f, half, half},        // -6 dB
      {0, 0, 65536, -10000, 0.01f, 0, 0},            // silence
      {0, 0, 200000, 0, 0.01f, 0.5f, 0.5f},          // 2,000 m: half
      {0, 0, 0, 0, 0.01f, 1, 1},                     // at the listener
  };
  const os::AudioBuffer b = make({22050, 1, 16}, 64, os::AUDIOBUF_3D);
  ASSERT_NE(b, 0u);
  for (const GainCase& c : cases) {
    // Each of these three setters recomputes the gains from all stored values, and every case sets
    // all three, so nothing is left over from the case before.
    os::setdistancefactor(c.factor);
    ASSERT_EQ(os::setbufferposition(b, c.x, c.y, c.z), 0);
    ASSERT_EQ(os::setbuffervolume(b, c.volume), 0);
    float l = -1, r = -1;
    ASSERT_TRUE(os::buffergains(b, &l, &r));
    EXPECT_NEAR(l, c.left, 1e-3f) << c.x << "," << c.y << "," << c.z << " " << c.volume;
    EXPECT_NEAR(r, c.right, 1e-3f) << c.x << "," << c.y << "," << c.z << " " << c.volume;
  }
  // The factor is global and also applies to buffers made later, so the default is put back for
  // other tests.
  os::setdistancefactor(1.0f);
  EXPECT_EQ(os::setbufferposition(b, NAN, 0, 0), -1);
}

TEST_F(Audio, ABufferPlayedOnceStopsAtItsEndAndDuplicatesShareItsBytes) {
  const os::AudioFormat f{22050, 2, 16};
  ASSERT_EQ(os::audioopen(f), 0);
  const os::AudioBuffer b = make(f, 2000);
  const os::AudioBuffer d = os::duplicatebuffer(b);
  ASSERT_NE(d, 0u);
  // The duplicate did not come from make(), so it is registered by hand for release.
  made_.push_back(d);
  uint32_t n1 = 0, n2 = 0;
  EXPECT_EQ(os::bufferbytes(b, &n1), os::bufferbytes(d, &n2));
  EXPECT_EQ(n1, 8000u);
  ASSERT_EQ(os::playbuffer(d, false), 0);
  EXPECT_EQ(os::bufferstatus(b), 0);
  EXPECT_EQ(os::bufferstatus(d), 1);
  // The end falls inside a callback: seven take 1792 frames, and the eighth stops after the
  // remaining 208.
  EXPECT_TRUE(waitfor([&] { return os::bufferstatus(d) == 0; }));
  // The original's bytes outlive it in the duplicate.
  EXPECT_EQ(os::releasebuffer(b), 0);
  EXPECT_NE(os::bufferbytes(d, &n2), nullptr);
  // Looping goes round.
  uint32_t play = 0, write = 0;
  // A looping start does not rewind. The position is still at frame 2000, and the mixer wraps it
  // to 2000 % 2000 = 0.
  ASSERT_EQ(os::playbuffer(d, true), 0);
  os::sleepms(150);  // more than 2000 frames
  EXPECT_EQ(os::bufferstatus(d), 1);
  ASSERT_EQ(os::bufferposition(d, &play, &write), 0);
  EXPECT_LT(play, 8000u);
  EXPECT_EQ(play % 4, 0u);
  // The write offset leads by one callback, 1024 bytes, and wraps: a play offset of 7168 gives
  // 8192 % 8000 = 192.
  EXPECT_EQ(write, (play + os::AUDIO_CALLBACK_FRAMES * 4) % 8000);
}

TEST_F(Audio, TheDiskDriverGetsABufferSampleForSampleAndA3DBufferOnOneSide) {
  usedisk();
  const os::AudioFormat f{22050, 2, 16};
  ASSERT_EQ(os::audioopen(f), 0);
  // A stereo ramp in the device's format, and a mono 3D square wave at half
  // the rate, placed to the right and 6 dB down.
  const os::AudioBuffer ramp = make(f, 4096);
  uint8_t* p = os::bufferbytes(ramp, nullptr);
  for (int i = 0; i < 4096; ++i) {
    // The largest value is 4095 * 4 = 16380, well inside 16 bits. Left and right have opposite
    // signs, so swapped channels would show.
    const int16_t l = int16_t(i * 4), r = int16_t(-i * 4);
    p[4 * i] = uint8_t(l), p[4 * i + 1] = uint8_t(uint16_t(l) >> 8);
    p[4 * i + 2] = uint8_t(r), p[4 * i + 3] = uint8_t(uint16_t(r) >> 8);
  }
  ASSERT_EQ(os::playbuffer(ramp, false), 0);
  // The ramp has to end before the square wave starts, or the two would be summed in the file.
  EXPECT_TRUE(waitfor([&] { return os::bufferstatus(ramp) == 0; }));
  const os::AudioBuffer sq = make({11025, 1, 16}, 1000, os::AUDIOBUF_3D);
  uint8_t* q = os::bufferbytes(sq, nullptr);
  for (int i = 0; i < 1000; ++i) {
    const int16_t v = (i / 50) % 2 ? -8000 : 8000;
    q[2 * i] = uint8_t(v), q[2 * i + 1] = uint8_t(uint16_t(v) >> 8);
  }
  ASSERT_EQ(os::setbufferposition(sq, 1, 0, 0), 0);
  // The gain is 10^(-602 / 2000), about 0.5, so 8000 becomes 4000. At one metre there is no loss
  // by distance, and a source straight to the right leaves the left gain at 0.
  ASSERT_EQ(os::setbuffervolume(sq, -602), 0);
  ASSERT_EQ(os::playbuffer(sq, false), 0);
  EXPECT_TRUE(waitfor([&] { return os::bufferstatus(sq) == 0; }));
  ASSERT_EQ(os::audioclose(), 0);

  const std::vector<int16_t> s = readdisk();
  // The ramp: find its second frame (the first is 0) and compare every frame.
  size_t at = 0;
  while (at + 1 < s.size() && !(s[at] == 4 && s[at + 1] == -4)) at += 2;
  ASSERT_LT(at + 4096 * 2, s.size());
  // From here at counts frames instead of samples. It points at ramp frame 1, hence the i - 1 in
  // the comparisons below.
  at /= 2;
  for (int i = 1; i < 4096; ++i) {
    ASSERT_EQ(s[2 * (at + size_t(i) - 1)], int16_t(i * 4)) << i;
    ASSERT_EQ(s[2 * (at + size_t(i) - 1) + 1], int16_t(-i * 4)) << i;
  }
  // The square wave: 2000 device frames, right channel only, at half level.
  size_t sqat = at + 4096;
  while (sqat < s.size() / 2 && s[2 * sqat + 1] == 0) ++sqat;
  ASSERT_LT(sqat + 2000, s.size() / 2);
  int highs = 0;
  for (size_t i = sqat; i < sqat + 2000; ++i) {
    EXPECT_EQ(s[2 * i], 0) << i;
    // Interpolation puts one sample of 0 at each change of sign. The 20 half-waves have 19 such
    // changes, so about 1981 of the 2000 frames lie in the band.
    if (std::abs(s[2 * i + 1]) > 3900 && std::abs(s[2 * i + 1]) < 4100) ++highs;
  }
  EXPECT_GT(highs, 1900);
}

// A 441 Hz tone recorded at 11025 Hz plays at its pitch and level on a
// device of any rate, width and channel count, resampled on the way.
TEST_F(Audio, AToneKeepsItsPitchAndLevelOnEveryDeviceFormat) {
  const os::AudioFormat tone{11025, 1, 16};
  const os::AudioFormat devices[] = {{11025, 1, 8},  {11025, 2, 16}, {22050, 1, 16}, {22050, 2, 8},
                                     {44100, 2, 16}, {44100, 1, 8},  {8000, 1, 16}};
  for (const os::AudioFormat& d : devices) {
    SCOPED_TRACE(testing::Message() << d.rate << " Hz, " << d.channels << " ch, " << d.bits << " bits");
    // Starting a fresh file for each format keeps the previous device's output out of the
    // measurement.
    usedisk();
    ASSERT_EQ(os::audioopen(d), 0);
    const int32_t frames = 11025 / 4;  // a quarter of a second
    const os::AudioBuffer b = make(tone, frames);
    uint8_t* p = os::bufferbytes(b, nullptr);
    for (int i = 0; i < frames; ++i) {
      const int16_t v = int16_t(std::lround(12000.0 * std::sin(2 * M_PI * 441.0 * i / 11025.0)));
      p[2 * i] = uint8_t(v), p[2 * i + 1] = uint8_t(uint16_t(v) >> 8);
    }
    ASSERT_EQ(os::playbuffer(b, false), 0);
    EXPECT_TRUE(waitfor([&] { return os::bufferstatus(b) == 0; }));
    ASSERT_EQ(os::audioclose(), 0);
    std::ifstream in(path_, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> left;  // the first channel, as -1..1
    for (size_t at = 0; at + size_t(d.blockalign()) <= bytes.size(); at += size_t(d.blockalign())) {
      const uint8_t* q = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
      // 8-bit output is unsigned around 128 and 16-bit is signed, so both are scaled to the same
      // range before they are compared.
      left.push_back(d.bits == 8 ? (int(q[0]) - 128) / 128.0 : int16_t(uint16_t(q[0] | (q[1] << 8))) / 32768.0);
    }
    // The sounding stretch: from the first to the last sample off silence.
    size_t first = 0, last = left.size();
    while (first < left.size() && std::fabs(left[first]) < 0.02) ++first;
    while (last > first && std::fabs(left[last - 1]) < 0.02) --last;
    // The tone lasts 0.25 s; asking for more than 0.2 s leaves room for the quiet samples trimmed
    // at its ends.
    ASSERT_GT(last - first, size_t(d.rate) / 5);
    int crossings = 0;
    double peak = 0;
    for (size_t i = first + 1; i < last; ++i) {
      if ((left[i - 1] < 0) != (left[i] < 0)) ++crossings;
      peak = std::max(peak, std::fabs(left[i]));
    }
    const double seconds = double(last - first) / d.rate;
    // A cycle crosses zero twice, so crossings are halved. Time is counted at the device's rate,
    // so a wrong resampling step would show up as a wrong pitch.
    EXPECT_NEAR(crossings / 2.0 / seconds, 441.0, 441.0 * 0.02);
    EXPECT_NEAR(peak, 12000.0 / 32768.0, 0.02);
  }
}

// The disk driver gives a device up when its file takes no more bytes, as
// SDL does with a device unplugged.
TEST_F(Audio, ADeviceLostWhilePlayingIsReportedAndItsPositionsGoOn) {
  // A file for the disk driver to write to, the model that plays, and whether the device should be
  // reported lost.
  struct Case {
    const char* file;
    bool waveout;
    bool lost;
  };
  usedisk();
  const std::string good = path_;
  const Case cases[] = {{"/dev/full", false, true}, {"/dev/full", true, true}, {good.c_str(), false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.waveout ? ", wave-out" : ", buffers"));
    setenv("SDL_DISKAUDIOFILE", c.file, 1);
    const os::AudioFormat f{22050, 2, 16};
    EXPECT_FALSE(os::audiolost());  // nothing open
    std::vector<uint8_t> data(size_t(f.rate) * 4);
    os::WaveHeader h;
    h.data = data.data();
    h.length = uint32_t(data.size());
    os::AudioBuffer b = 0;
    if (c.waveout) {
      ASSERT_EQ(os::waveoutopen(f, nullptr, 0), os::MMSYSERR_NOERROR);
      ASSERT_EQ(os::waveoutwrite(&h), os::MMSYSERR_NOERROR);
    } else {
      ASSERT_EQ(os::audioopen(f), 0);
      b = make(f, 4096);
      ASSERT_EQ(os::playbuffer(b, true), 0);
    }
    // A few callbacks' worth: the file fails at the first write that goes
    // past its buffer.
    const uint64_t enough = 16 * uint64_t(os::AUDIO_CALLBACK_FRAMES);
    ASSERT_TRUE(waitfor([&] { return os::audioframesout() > enough; }));
    if (c.lost) {
      EXPECT_TRUE(waitfor([] { return os::audiolost(); }));
    }
    EXPECT_EQ(os::audiolost(), c.lost);
    // The game's clocks go on: what it plays keeps moving into nothing.
    const uint64_t at = os::audioframesout();
    EXPECT_TRUE(waitfor([&] { return os::audioframesout() > at + enough; }));
    if (c.waveout) {
      // Closing resets the queue while h and data are still alive; the one-second block has
      // usually not finished by now.
      EXPECT_EQ(os::waveoutclose(), os::MMSYSERR_NOERROR);
    } else {
      EXPECT_EQ(os::audioclose(), 0);
    }
    EXPECT_FALSE(os::audiolost());
  }
}

TEST_F(Audio, NoDeviceWhenTheDriverIsMissing) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(os::audiopresent());
  // The buffer model reduces every failure to -1, whereas wave-out passes on the reason.
  EXPECT_EQ(os::audioopen({22050, 2, 16}), -1);
  EXPECT_EQ(os::waveoutopen({22050, 2, 16}, nullptr, 0), os::MMSYSERR_NODRIVER);
  // Asked to, both models stand in a silent device for the missing one: its
  // positions move at its pace and it says it is lost until it is closed.
  const os::AudioFormat f{11025, 1, 8};
  ASSERT_EQ(os::audioopen(f, true), 0);
  EXPECT_TRUE(os::audiolost());
  const os::AudioBuffer b = make(f, 512);
  ASSERT_EQ(os::playbuffer(b, false), 0);
  // Two callbacks of 256 take all 512 frames, but the buffer is marked stopped only when a third
  // finds nothing left.
  EXPECT_TRUE(waitfor([&] { return os::bufferstatus(b) == 0; }));
  EXPECT_EQ(os::audioclose(), 0);
  EXPECT_FALSE(os::audiolost());
  Done done;
  ASSERT_EQ(os::waveoutopen(f, ondone, reinterpret_cast<uintptr_t>(&done), true), os::MMSYSERR_NOERROR);
  EXPECT_TRUE(os::audiolost());
  std::vector<uint8_t> data(700, 0x80);
  os::WaveHeader h;
  h.data = data.data();
  h.length = uint32_t(data.size());
  ASSERT_EQ(os::waveoutwrite(&h), os::MMSYSERR_NOERROR);
  EXPECT_TRUE(waitfor([&] { return done.count.load() == 1; }));
  EXPECT_EQ(os::waveoutclose(), os::MMSYSERR_NOERROR);
  EXPECT_FALSE(os::audiolost());
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The failed opens leave nothing behind that blocks a later one, so the probe succeeds as soon
  // as a working driver is named.
  EXPECT_TRUE(os::audiopresent());
}

}  // namespace
