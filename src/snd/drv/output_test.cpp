// The output back-ends: the wave-out ring, the looping buffer's lead, the 3D
// buffers, and sound played through the whole chain to SDL's disk driver.
#include "lib/sys/fatal.h"
#include "snd/drv/drv_test_support.h"

namespace {

struct RingCase {
  int32_t rate, step;
  int32_t count, frames;
};

TEST(WaveOutRing, HoldsAbout350msInAtMost32Buffers) {
  const RingCase cases[] = {
      {22050, 1000, 8, 1008},   // 7717 / 1008 = 7, remainder 661 > 100: one more
      {44100, 160, 24, 640},    // 97 at first, halved twice
      {22050, 256, 31, 256},    // 30, remainder 37 > 25
      {22050, 7700, 3, 7712},   // at least three
      {11025, 3850, 3, 3856},   // 1, remainder 2 (not above 385): raised to three
      {44100, 16, 30, 512},     // 965, halved five times
  };
  for (const RingCase& c : cases) {
    const int32_t g = iSNDwaveoutgranularity(c.step);
    int32_t count = 0, frames = 0;
    iSNDwaveoutring(c.rate, g, &count, &frames);
    EXPECT_EQ(count, c.count) << c.rate << " / " << c.step;
    EXPECT_EQ(frames, c.frames) << c.rate << " / " << c.step;
    EXPECT_LE(count, 32);
    EXPECT_GE(count, 3);
  }
}

TEST(WaveOutRing, AnAbnormalStepIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EQ(iSNDwaveoutgranularity(65536), 65536);
  EXPECT_EQ(iSNDwaveoutgranularity(1), 16);
  EXPECT_EXIT(iSNDwaveoutgranularity(70000), testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "NUMFRAMES OF 70000 SEEMS ABNORMAL");
  EXPECT_EXIT(iSNDwaveoutgranularity(0), testing::ExitedWithCode(FATAL_EXIT_STATUS), "SEEMS ABNORMAL");
}

DirectState leadstate(int32_t frames) {
  DirectState s{};
  s.frames = frames;
  s.lead = (22050 / 30) & ~15;
  s.margin = 22050 / 25;
  return s;
}

TEST(DirectLead, SteadyPlayLeavesTheLeadAlone) {
  DirectState s = leadstate(16384);
  uint32_t p = 0;
  for (int tick = 0; tick < 400; ++tick) {
    const uint32_t l = (p + uint32_t(s.lead)) & ~15u;  // written at the last tick
    p += 220;
    iSNDdirectadapt(s, p, l);
    if (p > 8000) p -= 8000;  // stay clear of the wrap
  }
  EXPECT_EQ(s.lead, 720);
}

TEST(DirectLead, GrowsWhenPlayReachesTheWrittenDataWithinBounds) {
  DirectState s = leadstate(16384);
  iSNDdirectadapt(s, 1000, 1000);
  EXPECT_EQ(s.lead, 1072);
  for (int i = 0; i < 20; ++i) iSNDdirectadapt(s, 1000, 1000);
  EXPECT_EQ(s.lead, 8128);
}

TEST(DirectLead, ShrinksBy16AfterFiftyComfortableTicksButNotBelow64) {
  DirectState s = leadstate(16384);
  for (int i = 0; i < 50; ++i) iSNDdirectadapt(s, 1000, 3000);
  EXPECT_EQ(s.lead, 720);
  iSNDdirectadapt(s, 1000, 3000);
  EXPECT_EQ(s.lead, 704);
  for (int i = 0; i < 51 * 60; ++i) iSNDdirectadapt(s, 1000, 3000);
  EXPECT_EQ(s.lead, 64);
}

TEST(Direct3D, VolumeTableMatchesItsEnds) {
  EXPECT_EQ(ds3dvolume[0], -10000);
  EXPECT_EQ(ds3dvolume[64], -699);
  EXPECT_EQ(ds3dvolume[127], 0);
  for (int v = 1; v < DS3D_VOLUMES; ++v) EXPECT_GT(ds3dvolume[v], ds3dvolume[v - 1]) << v;
}

TEST(Direct3D, AnglesPlaceTheSoundAroundTheListener) {
  struct Case {
    int32_t azimuth, elevation;
    float x, y, z;
  } cases[] = {
      {0, 0, 0, 0, 65536},
      {0x4000, 0, 65536, 0, 0},
      {0, 0x4000, 0, 65536, 0},
      {0xC000, 0, -65536, 0, 0},
      {0x8000, 0, 0, 0, -65536},
  };
  for (const Case& c : cases) {
    float x, y, z;
    iSNDdirect3dposition(c.azimuth, c.elevation, &x, &y, &z);
    EXPECT_NEAR(x, c.x, 2.0f) << c.azimuth << "," << c.elevation;
    EXPECT_NEAR(y, c.y, 2.0f) << c.azimuth << "," << c.elevation;
    EXPECT_NEAR(z, c.z, 2.0f) << c.azimuth << "," << c.elevation;
  }
}

TEST_F(DriverTest, AThreeDTemplateKeepsOnlyTheLoop) {
  ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO | SND_3D_DIRECTSOUND, 0), 0);
  std::vector<uint8_t> data(300 * 2);
  for (int i = 0; i < 300; ++i) putle16(data.data() + 2 * i, uint16_t(i));
  const uint32_t b = iSNDdirectcreate3dbuf(1, 16, 22050, 300, 100, 199, data.data());
  ASSERT_NE(b, 0u);
  uint32_t bytes = 0;
  const uint8_t* p = os::bufferbytes(b, &bytes);
  ASSERT_EQ(bytes, 200u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(getle16(p + 2 * i), 100 + i);
  // A loop end past the sample is held to its last frame.
  const uint32_t c = iSNDdirectcreate3dbuf(1, 16, 22050, 300, 250, 999, data.data());
  ASSERT_NE(c, 0u);
  os::bufferbytes(c, &bytes);
  EXPECT_EQ(bytes, 100u);
  // 8-bit samples are signed in patches, unsigned in device buffers.
  const uint8_t eight[4] = {0x00, 0x7F, 0x80, 0xFF};
  const uint32_t d = iSNDdirectcreate3dbuf(1, 8, 11025, 4, -1, -1, eight);
  const uint8_t* q = os::bufferbytes(d, &bytes);
  ASSERT_EQ(bytes, 4u);
  EXPECT_EQ(q[0], 0x80);
  EXPECT_EQ(q[1], 0xFF);
  EXPECT_EQ(q[2], 0x00);
  EXPECT_EQ(q[3], 0x7F);
  EXPECT_EQ(iSNDdirectremovebuf(b), 0);
  EXPECT_EQ(iSNDdirectremovebuf(c), 0);
  EXPECT_EQ(iSNDdirectremovebuf(d), 0);
}

TEST_F(DriverTest, ThreeDCallsAnswerMinusOneOutside3DMode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO, 0), 0);
  EXPECT_EQ(iSNDdirectpos3d(0, 0, 0), -1);
  EXPECT_EQ(iSNDdirectvol(0, 100), -1);
  EXPECT_EQ(iSNDdirectrate(0, 22050), -1);
  EXPECT_EQ(iSNDdirectstopbuf(0), -1);
  EXPECT_EQ(iSNDdirectplay3d(1, 0, 0, 22050, 127, 0, 0), -1);
  EXPECT_EXIT(iSNDdirectcreate3dbuf(1, 16, 22050, 4, -1, -1, nullptr), testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "3D SUPPORT MUST FIRST BE INITIALIZED");
}

// A bank of a few slots in memory this test owns.
struct Bank {
  std::vector<uint8_t> memory;
  int32_t id = -1;
  std::vector<std::vector<uint8_t>> patches;
  explicit Bank(int32_t slots) : memory(size_t(SNDbanksize(slots))) { id = SNDbankcreate(slots, memory.data()); }
  // The bank writes into its memory when it goes, so it goes before that.
  ~Bank() {
    if (sndstate.initialised && id >= 0) iSNDbankremove(id);
  }
  int32_t add(std::vector<uint8_t> p) {
    patches.push_back(std::move(p));
    int32_t slot = -1;
    const int32_t r = SNDbankaddpatch(id, &slot, patches.back().data(), uint32_t(patches.back().size()));
    return r < 0 ? r : slot;
  }
};

SoundHandle play(const Bank& bank, int32_t slot, int azimuth = -1) {
  PlayDef def;
  SNDplaysetdef(&def);
  def.bank = int8_t(bank.id);
  def.slot = slot;
  if (azimuth >= 0) {
    def.position3d = 1;
    def.azimuth = uint16_t(azimuth);
    def.elevation = 0;
  }
  return SNDplay(&def);
}

// 440 Hz: 50 periods are exactly 2505.68 frames at 22,050 Hz, so a loop of
// 2506 frames keeps the tone within a fraction of a hertz.
constexpr int32_t TONE_FRAMES = 2506;
constexpr double TONE_HZ = 440.0 * 2506.0 / 2505.6818;
constexpr int16_t TONE_AMPLITUDE = 12000;

TEST_F(DriverTest, A440HzPatchReachesTheDiskDriverAsA440HzToneAtItsLevel) {
  usedisk();
  ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO, 0), 0);
  ASSERT_EQ(sndstate.activedriver, SND_DRIVER_DIRECTSOUND);
  Bank bank(4);
  ASSERT_GE(bank.id, 0);
  const int32_t slot = bank.add(sinepatch(TONE_HZ, TONE_FRAMES, TONE_AMPLITUDE, true));
  ASSERT_GE(slot, 0);
  const SoundHandle h = play(bank, slot);
  ASSERT_GE(h, 0);
  ASSERT_TRUE(waitfor([] { return os::audioframesout() > 20000; }, 5000));
  EXPECT_EQ(SNDdone(h), 0);
  EXPECT_EQ(SNDrestore(), 0);

  const std::vector<int16_t> s = readdisk();
  const size_t start = firstsound(s);
  ASSERT_LT(start + 2205 + 4410, s.size() / 2) << "too little sound in the file";
  // 200 ms from 100 ms after the tone began.
  for (int ch = 0; ch < 2; ++ch) {
    const ToneMeasure m = measure(s, start + 2205, 4410, ch, 22050);
    EXPECT_NEAR(m.hz, 440.0, 2.0) << "channel " << ch;
    // Full volume at the centre: the tone's own level.
    EXPECT_NEAR(m.rms, TONE_AMPLITUDE / std::sqrt(2.0), TONE_AMPLITUDE * 0.05) << "channel " << ch;
  }
}

TEST_F(DriverTest, WaveOutPlaysTheToneToo) {
  usedisk();
  ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO, SND_DRIVER_WAVEOUT), 0);
  Bank bank(4);
  const int32_t slot = bank.add(sinepatch(TONE_HZ, TONE_FRAMES, TONE_AMPLITUDE, true));
  ASSERT_GE(slot, 0);
  ASSERT_GE(play(bank, slot), 0);
  // Past the ring's 350 ms and the 300 ms measured.
  ASSERT_TRUE(waitfor([] { return os::audioframesout() > 20000; }, 5000));
  EXPECT_EQ(SNDrestore(), 0);
  const std::vector<int16_t> s = readdisk();
  const size_t start = firstsound(s);
  ASSERT_LT(start + 2205 + 4410, s.size() / 2) << "too little sound in the file";
  const ToneMeasure m = measure(s, start + 2205, 4410, 0, 22050);
  EXPECT_NEAR(m.hz, 440.0, 2.0);
  EXPECT_NEAR(m.rms, TONE_AMPLITUDE / std::sqrt(2.0), TONE_AMPLITUDE * 0.05);
}

TEST_F(DriverTest, AThreeDBufferPlacedToTheLeftIsLouderOnTheLeft) {
  usedisk();
  ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO | SND_3D_DIRECTSOUND, 0), 0);
  Bank bank(4);
  const int32_t slot = bank.add(sinepatch(TONE_HZ, TONE_FRAMES, TONE_AMPLITUDE, true, 2));
  ASSERT_GE(slot, 0);
  const SoundHandle h = play(bank, slot, 0xC000);  // a quarter turn to the left
  ASSERT_GE(h, 0);
  const uint32_t buffer = iSNDdirectchannel(h & 31);
  ASSERT_NE(buffer, 0u);
  float gl = 0, gr = 0;
  ASSERT_TRUE(os::buffergains(buffer, &gl, &gr));
  EXPECT_FLOAT_EQ(gl, 1.0f);
  EXPECT_NEAR(gr, 0.0f, 1e-4f);
  ASSERT_TRUE(waitfor([] { return os::audioframesout() > 20000; }, 5000));
  EXPECT_EQ(SNDrestore(), 0);
  const std::vector<int16_t> s = readdisk();
  const size_t start = firstsound(s);
  ASSERT_LT(start + 2205 + 4410, s.size() / 2) << "too little sound in the file";
  const ToneMeasure left = measure(s, start + 2205, 4410, 0, 22050);
  const ToneMeasure right = measure(s, start + 2205, 4410, 1, 22050);
  EXPECT_NEAR(left.hz, 440.0, 2.0);
  EXPECT_NEAR(left.rms, TONE_AMPLITUDE / std::sqrt(2.0), TONE_AMPLITUDE * 0.05);
  EXPECT_LT(right.rms, left.rms / 20);
}

TEST_F(DriverTest, AThreeDVoiceFollowsItsVolumeAndPosition) {
  ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO | SND_3D_DIRECTSOUND, 0), 0);
  Bank bank(4);
  const int32_t slot = bank.add(sinepatch(TONE_HZ, TONE_FRAMES, TONE_AMPLITUDE, true, 2));
  ASSERT_GE(slot, 0);
  const SoundHandle h = play(bank, slot, 0);  // straight ahead
  ASSERT_GE(h, 0);
  const uint32_t buffer = iSNDdirectchannel(h & 31);
  float gl = 0, gr = 0;
  ASSERT_TRUE(os::buffergains(buffer, &gl, &gr));
  EXPECT_FLOAT_EQ(gl, 1.0f);
  EXPECT_FLOAT_EQ(gr, 1.0f);
  iSNDlock();
  EXPECT_EQ(iSNDdirectvol(h & 31, 64), 0);  // -6.99 dB
  EXPECT_EQ(iSNDdirectpos3d(h & 31, 0x4000, 0), 0);  // to the right
  iSNDunlock();
  ASSERT_TRUE(os::buffergains(buffer, &gl, &gr));
  EXPECT_NEAR(gr, std::pow(10.0, -699 / 2000.0), 1e-4);
  EXPECT_NEAR(gl, 0.0f, 1e-4f);
  EXPECT_EQ(SNDstop(h), 0);
  EXPECT_EQ(iSNDdirectchannel(h & 31), 0u);
  EXPECT_EQ(SNDdone(h), 1);
}

TEST_F(DriverTest, AThreeDVoiceThatEndsByItselfIsFreedByTheServer) {
  ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO | SND_3D_DIRECTSOUND, 0), 0);
  Bank bank(4);
  const int32_t slot = bank.add(sinepatch(440, 1102, 8000, false, 2));  // 50 ms, once
  ASSERT_GE(slot, 0);
  const SoundHandle h = play(bank, slot, 0x2000);
  ASSERT_GE(h, 0);
  EXPECT_EQ(SNDdone(h), 0);
  EXPECT_NE(iSNDdirectchannel(h & 31), 0u);
  // The timer's ticks run the server, whose service reaps the channel.
  EXPECT_TRUE(waitfor([&] { return SNDdone(h) == 1; }));
  EXPECT_EQ(iSNDdirectchannel(h & 31), 0u);
  EXPECT_EQ(SNDvol(h, 50), SNDERR_ARG);
}

TEST_F(DriverTest, TheServiceKeepsTheWrittenDataAheadOfPlay) {
  ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO, 0), 0);
  os::sleepms(300);
  iSNDlock();
  const DirectState s = iSNDdirectstate();
  uint32_t play = 0;
  os::bufferposition(iSNDdirectstreambuffer(), &play, nullptr);
  iSNDunlock();
  const int32_t p = int32_t(play / 4);
  int32_t ahead = s.lastwrite - p;
  if (ahead < 0) ahead += s.frames;
  EXPECT_GT(ahead, 0);
  EXPECT_LE(ahead, s.lead + 16);
  EXPECT_GE(s.lead, 64);
  EXPECT_EQ(s.lastwrite % 16, 0);
}

TEST_F(DriverTest, AStalledPlayCursorIsRestartedNotWaitedFor) {
  ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO, 0), 0);
  os::audiohold(true);
  // Half a second without movement makes the service start the buffer again
  // and go on; nothing waits on the device.
  os::sleepms(800);
  iSNDlock();
  const int32_t stalls = iSNDdirectstate().stalls;
  iSNDunlock();
  EXPECT_LE(stalls, 51);
  os::audiohold(false);
  EXPECT_TRUE(waitfor([] {
    iSNDlock();
    const int32_t n = iSNDdirectstate().stalls;
    iSNDunlock();
    return n == 0;
  }));
}

}  // namespace

namespace {

// The device is gone by the time the output starts again (a headset
// unplugged while the voice chat recorded or while the game was in the
// background): the game must not end, its sounds must still end at their
// length, and the sound system says the device is lost.
TEST_F(DriverTest, ADeviceThatWillNotOpenAgainLeavesTheOutputRunningSilentAndLost) {
  struct Case {
    const char* what;
    int32_t driver;
    bool focus;  // stopped and started by the focus hook, else by pause and resume
  };
  const Case cases[] = {{"looping buffer, resume", SND_DRIVER_DIRECTSOUND, false},
                        {"looping buffer, focus", SND_DRIVER_DIRECTSOUND, true},
                        {"wave-out, resume", SND_DRIVER_WAVEOUT, false},
                        {"wave-out, focus", SND_DRIVER_WAVEOUT, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    usedisk();
    ASSERT_EQ(SNDinit(SND_RATE_22050 | SND_FMT_16STEREO, c.driver), 0);
    ASSERT_EQ(sndstate.activedriver, c.driver);
    EXPECT_EQ(SNDdevicelost(), 0);
    if (c.focus) {
      iSNDactivate(0);
    } else {
      EXPECT_EQ(SNDpause(), 0);
    }
    setenv("SDL_DISKAUDIOFILE", (path_ + ".gone/sndout.raw").c_str(), 1);
    if (c.focus) {
      iSNDactivate(1);
    } else {
      EXPECT_EQ(SNDresume(), 0);
    }
    EXPECT_EQ(SNDdevicelost(), 1);
    {
      Bank bank(4);
      const int32_t slot = bank.add(sinepatch(TONE_HZ, TONE_FRAMES, TONE_AMPLITUDE, false));
      ASSERT_GE(slot, 0);
      const SoundHandle h = play(bank, slot);
      ASSERT_GE(h, 0);
      EXPECT_TRUE(waitfor([&] { return SNDdone(h) == 1; }, 5000));
    }
    EXPECT_EQ(SNDrestore(), 0);
    EXPECT_EQ(SNDdevicelost(), 0);
  }
}

}  // namespace
