/*
 * Checks the playback routing through the public sound calls, with patches assembled in memory and
 * no audio device. Sounds are added to a bank and played, then the results are compared with the
 * per-voice platform state, the mixer's voices or the counters of a fake 3D back-end. The fake is
 * installed by the tests that need it, and the driver is chosen before a patch is added, because
 * adding already decides whether a 3D buffer is made. The fixture clears the driver and back-end
 * entries between tests.
 */
#include <cstring>

#include "snd/core/core_test_support.h"

namespace {

using PlatformTest = SoundCoreTest;

// Advances the playing voices by the given number of output frames and throws the sound away. The
// buffer has two values per frame because the fixture mixes in stereo.
void mix(int32_t frames) {
  std::vector<int16_t> out(size_t(frames) * 2);
  iSNDlock();
  iSNDmixbuf(out.data(), frames);
  iSNDunlock();
}

TEST_F(PlatformTest, TimeRemainingFollowsPositionRateAndPitch) {
  const int32_t bank = makebank(8);
  struct Case {
    int16_t pitch;
    // In hundredths of a second: 22050 frames last 100 at pitch 0, and +600 cents give 100 * 1200
    // / 1800 = 66, rounded down.
    int32_t remaining;
  } cases[] = {{0, 100}, {1200, 50}, {-1200, 200}, {600, 66}};
  // Patches stay in the bank, so each one added must land in the next slot.
  int32_t slot = 0;
  for (const Case& c : cases) {
    std::vector<uint8_t>& p = own(plainpatch({.frames = 22050, .pitch = c.pitch}));
    ASSERT_EQ(add(bank, p), slot);
    const SoundHandle h = play(bank, slot++);
    ASSERT_GE(h, 0);
    EXPECT_EQ(SNDtimeremaining(h), c.remaining) << c.pitch;
    SNDstop(h);
  }
  // Once the mixer has taken a tenth of a second, a tenth less is left.
  std::vector<uint8_t>& p = own(plainpatch({.frames = 22050}));
  ASSERT_EQ(add(bank, p), slot);
  const SoundHandle h = play(bank, slot);
  // 2208 of 22050 frames are gone, which leaves 19842 frames or 89 hundredths, within the
  // tolerance of 1.
  mix(2208);
  EXPECT_NEAR(SNDtimeremaining(h), 90, 1);
}

TEST_F(PlatformTest, LoopedSampleHasNoTimeToReport) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(plainpatch({.frames = 100, .loopstart = 10, .loopend = 99}));
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  EXPECT_LT(SNDtimeremaining(h), 0);
  // Adding 32 keeps the low five bits, and so the voice number, but makes a different handle,
  // which must be refused.
  EXPECT_EQ(SNDtimeremaining(h + 32), SNDERR_ARG);
}

TEST_F(PlatformTest, SilentChunksInTheSamplesOwnEncoding) {
  struct Case {
    const char* what;
    uint8_t bits, channels, compression;
    int32_t frames;
    size_t zeroed;
  } cases[] = {
      {"pcm 16 mono", 16, 1, 0, 10, 20},       {"pcm 8 stereo", 8, 2, 0, 10, 20},
      {"pcm 16 stereo", 16, 2, 0, 10, 40},     {"ima mono", 16, 1, 2, 5, 8 + 3},
      {"ima stereo", 16, 2, 2, 5, 8 + 5},      {"block mono", 16, 1, 7, 100, 8 + 45},
      {"block stereo", 16, 2, 7, 100, 8 + 90}, {"speech", 16, 1, 8, 432, 0},
  };
  for (const Case& c : cases) {
    // The entry is set by hand, as iSNDclearchunk needs only these three fields and no playing
    // sound.
    PlatformVoice& pv = sndplatformvoices[3];
    pv.bits = c.bits;
    pv.channels = c.channels;
    pv.compression = c.compression;
    // The filler shows where clearing stopped; 256 bytes leave room beyond the largest case of 98.
    std::vector<uint8_t> buffer(256, 0xAA);
    iSNDclearchunk(buffer.data(), c.frames, 3);
    size_t zero = 0;
    while (zero < buffer.size() && buffer[zero] == 0) ++zero;
    EXPECT_EQ(zero, c.zeroed) << c.what;
    EXPECT_EQ(buffer[c.zeroed], 0xAA) << c.what;
  }
}

TEST_F(PlatformTest, ProLogicVoiceTakesItsPositionFromThePan) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(PtBuilder().sample(64, 22050, 1).marker(0xFF).done(64));
  ASSERT_EQ(add(bank, p), 0);
  PlayDef def;
  SNDplaysetdef(&def);
  def.bank = int8_t(bank);
  def.slot = 0;
  def.pan = 0;
  const SoundHandle h = SNDplay(&def);
  ASSERT_GE(h, 0);
  const PlatformVoice& pv = sndplatformvoices[h & 31];
  EXPECT_EQ(pv.method, SNDMETHOD_PROLOGIC);
  // Pan 0 gives (0 - 64) * 256 = -16384; the cast undoes the unsigned storage.
  EXPECT_EQ(int16_t(pv.azimuth), -16384);
  EXPECT_EQ(pv.elevation, 0);
  // The stored level has to match the one the mixer was given, since the next level calculation
  // starts from it.
  EXPECT_EQ(pv.prevleft, mixvoices[h & 31].targetleft);
}

// A 3D back-end that records what it is asked.
struct Fake3d {
  // The lambdas below capture nothing, so what they record is kept in static members; install()
  // resets the counters for each test.
  static inline int creates, removes, plays;
  static inline uint32_t removed;
  static inline int32_t azimuth, elevation, posazimuth;
  static void install() {
    creates = removes = plays = 0;
    sndbackend.create3dbuf = [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const uint8_t*) -> uint32_t {
      ++creates;
      return 77;
    };
    sndbackend.removebuf = [](uint32_t b) -> int32_t {
      ++removes;
      removed = b;
      return 0;
    };
    sndbackend.play3d = [](uint32_t b, int32_t, int32_t, int32_t, int32_t, int32_t az, int32_t el) -> int32_t {
      ++plays;
      azimuth = az;
      elevation = el;
      // Any number but the 77 handed out by create3dbuf fails, so a successful play proves that
      // the number survived in the patch's field.
      return b == 77 ? 0 : -1;
    };
    sndbackend.pos3d = [](int32_t, int32_t az, int32_t) -> int32_t {
      posazimuth = az;
      return 0;
    };
    sndbackend.stopbuf = [](int32_t voice) -> int32_t {
      // Reports the voice as finished, so that the core can release it when the sound is stopped.
      iSNDvoicedone(voice);
      return 0;
    };
  }
};

TEST_F(PlatformTest, ThreeDSampleGoesToTheBackEndsBuffer) {
  Fake3d::install();
  sndstate.activedriver = SND_DRIVER_DIRECTSOUND;
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(PtBuilder().sample(64, 22050, 2).marker(0xFF).done(64));
  int32_t slot = -1;
  // 7 is the code iSNDplatformresolve gives for a sample held in a 3D buffer.
  EXPECT_EQ(SNDbankaddpatch(bank, &slot, p.data(), uint32_t(p.size())), 7);
  EXPECT_EQ(Fake3d::creates, 1);
  PlayDef def;
  SNDplaysetdef(&def);
  def.bank = int8_t(bank);
  def.slot = slot;
  def.pan = 0;
  const SoundHandle h = SNDplay(&def);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Fake3d::plays, 1);
  EXPECT_EQ(int16_t(Fake3d::azimuth), -16384);
  EXPECT_EQ(Fake3d::elevation, 0);
  ASSERT_EQ(SNDpan(h, 64), 0);
  EXPECT_EQ(Fake3d::posazimuth, 0);
  // Removing the patch while it sounds must both end the voice and release the buffer.
  ASSERT_EQ(SNDbankremovepatch(bank, slot), 0);
  EXPECT_EQ(SNDdone(h), 1);
  EXPECT_EQ(Fake3d::removes, 1);
  EXPECT_EQ(Fake3d::removed, 77u);
}

TEST_F(PlatformTest, ThreeDSampleOnWaveOutCannotBeAdded) {
  Fake3d::install();
  sndstate.activedriver = SND_DRIVER_WAVEOUT;
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(PtBuilder().sample(64, 22050, 2).marker(0xFF).done(64));
  // Starts at a value other than -1, so the check below shows that the failed call wrote the slot.
  int32_t slot = 5;
  EXPECT_EQ(SNDbankaddpatch(bank, &slot, p.data(), uint32_t(p.size())), -1);
  EXPECT_EQ(slot, -1);
  // The create entry is installed, so it is the wave-out driver alone that keeps the buffer from
  // being made.
  EXPECT_EQ(Fake3d::creates, 0);
}

TEST_F(PlatformTest, ServiceRunsTheActiveBackEndOncePerServerTick) {
  static int direct, waveout;
  direct = waveout = 0;
  sndbackend.directservice = [] { ++direct; };
  sndbackend.waveoutserve = [] { ++waveout; };
  serverticks(3);  // no driver: nothing is serviced
  sndstate.activedriver = SND_DRIVER_WAVEOUT;
  serverticks(4);
  sndstate.activedriver = SND_DRIVER_DIRECTSOUND;
  serverticks(2);
  // The five suspended ticks must add nothing, so the DirectSound count stays at 2.
  sndstate.suspended = 1;
  serverticks(5);
  EXPECT_EQ(waveout, 4);
  EXPECT_EQ(direct, 2);
  // A driver without entries runs silent.
  sndbackend = SndBackend{};
  sndstate.suspended = 0;
  serverticks(2);
}

}  // namespace
