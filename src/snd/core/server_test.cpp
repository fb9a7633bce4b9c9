#include <thread>

#include "snd/core/core_test_support.h"

namespace {

using ServerTest = SoundCoreTest;

TEST_F(ServerTest, HundredServerTicksASecondAtAnyTimerRate) {
  struct Case {
    int hz, timerticks;
    uint64_t server;
  } cases[] = {{120, 1, 1}, {120, 120, 101}, {120, 240, 201}, {100, 100, 101}, {60, 60, 101}, {1000, 1000, 101}};
  for (const Case& c : cases) {
    iSNDresettables();
    sethz(c.hz);
    ticks(c.timerticks);
    EXPECT_EQ(iSNDservertickcount(), c.server) << c.hz << " Hz, " << c.timerticks << " ticks";
  }
}

TEST_F(ServerTest, RateChangeRestartsBothCounts) {
  ticks(240);
  EXPECT_EQ(iSNDservertickcount(), 201u);
  sethz(60);
  ticks(1);
  EXPECT_EQ(iSNDtimertickcount(), 1u);
  EXPECT_EQ(iSNDservertickcount(), 2u);  // 1/60 s is one hundredth and more
}

// Past 2^32 / 100 timer ticks (about four days at 120 Hz) a 32-bit product
// would wrap and the server would stall.
TEST_F(ServerTest, LongSessionKeepsTheRate) {
  const uint64_t timer = 5'000'000'000ull;
  iSNDsetcounts(timer, timer * 100 / 120 + 1);
  const uint64_t before = iSNDservertickcount();
  ticks(120);
  EXPECT_EQ(iSNDservertickcount() - before, 100u);
}

TEST_F(ServerTest, FadeOutOfFiftyTicksStopsOnItsFiftiethTick) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(plainpatch());
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  ASSERT_EQ(SNDfade(h, 50, -1), 0);
  serverticks(49);
  EXPECT_EQ(SNDdone(h), 0);
  EXPECT_GT(SNDgetvol(h), 0);
  serverticks(1);
  EXPECT_EQ(SNDdone(h), 1);
}

// The step is truncated, so a fade to 0 is 22/65536 short after 50 ticks
// and reaches 0 at the 51st; it never stops the voice.
TEST_F(ServerTest, FadeToZeroReachesItOnTheFiftyFirstTickAndKeepsPlaying) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(plainpatch());
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  ASSERT_EQ(SNDfade(h, 50, 0), 0);
  EXPECT_EQ(sndvoices[h & 31].fadestep, -(127 * 65536 / 50));
  serverticks(50);
  EXPECT_EQ(sndvoices[h & 31].fadelevel, 22);
  serverticks(1);
  EXPECT_EQ(sndvoices[h & 31].fadelevel, 0);
  EXPECT_EQ(SNDgetvol(h), 0);
  serverticks(100);
  EXPECT_EQ(SNDdone(h), 0);
}

TEST_F(ServerTest, FadeUpStopsAtItsTarget) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(plainpatch());
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  ASSERT_EQ(SNDvol(h, 10), 0);
  ASSERT_EQ(SNDfade(h, 3, 100), 0);
  serverticks(3);
  EXPECT_EQ(SNDgetvol(h), 100);
  EXPECT_EQ(sndvoices[h & 31].fadestep, 0);
}

// A tagged patch with start level 127 and the given envelope segments.
std::vector<uint8_t> enveloped(std::initializer_list<std::pair<int32_t, int32_t>> segments) {
  PtBuilder b;
  b.tag(0x09, int32_t(segments.size())).tag(0x19, 6);  // the table is the next tag's data
  b.b.push_back(0x40);
  b.b.push_back(uint8_t(segments.size() * 8));
  for (auto [d, l] : segments) {
    b.b.resize(b.b.size() + 8);
    putle32(b.b.data() + b.b.size() - 8, uint32_t(d));
    putle32(b.b.data() + b.b.size() - 4, uint32_t(l));
  }
  b.sample(64).marker(0xFF);
  return b.done(64);
}

TEST_F(ServerTest, EnvelopeThatFallsToItsEndStopsTheVoice) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(enveloped({{10, 127}, {20, 0}}));
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  ASSERT_GE(h, 0);
  serverticks(20);
  const int mid = SNDgetvol(h);
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 127);
  serverticks(10);
  EXPECT_EQ(SNDdone(h), 0);
  serverticks(1);
  EXPECT_EQ(SNDdone(h), 1);
}

TEST_F(ServerTest, EnvelopeEndingInAHoldSoundsUntilStopped) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(enveloped({{10, 127}, {-1, 127}}));
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  serverticks(1000);
  EXPECT_EQ(SNDdone(h), 0);
  EXPECT_EQ(SNDgetvol(h), 127);
  ASSERT_EQ(SNDstop(h), 0);
  EXPECT_EQ(SNDdone(h), 1);
}

TEST_F(ServerTest, PlainPatchHoldsItsFirstLevelThenMovesLinearly) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(plainpatch({.envelope = {{5, 100}, {10, 0}}}));
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  EXPECT_EQ(SNDgetvol(h), 100);
  serverticks(5);
  EXPECT_EQ(SNDgetvol(h), 100);  // the first segment only holds
  serverticks(6);
  EXPECT_LT(SNDgetvol(h), 100);
  serverticks(5);
  EXPECT_EQ(SNDdone(h), 1);
}

// Two layers, one with an envelope of one 5-tick segment, the other held.
std::vector<uint8_t> shortandlong(bool leadshort) {
  PtBuilder b;
  auto shortlayer = [&b] {
    b.tag(0x09, 1).tag(0x19, 6);
    b.raw({0x40, 8, 5, 0, 0, 0, 127, 0, 0, 0});
  };
  if (!leadshort) shortlayer();
  b.sample(64).marker(0xFE);
  if (leadshort) shortlayer();
  b.marker(0xFF);
  return b.done(64);
}

TEST_F(ServerTest, EnvelopeEndEndsItsOwnLayerOnly) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(shortandlong(false));
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  ASSERT_EQ(h & 31, 1);
  serverticks(6);
  EXPECT_EQ(sndvoices[0].state, SNDVOICE_FREE);
  EXPECT_EQ(sndvoices[1].state, SNDVOICE_PLAYING);
  EXPECT_EQ(SNDdone(h), 0);
}

TEST_F(ServerTest, LeadWhoseEnvelopeEndsKeepsTheHandleForTheRest) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(shortandlong(true));
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  ASSERT_EQ(h & 31, 1);
  serverticks(6);
  EXPECT_EQ(sndvoices[0].state, SNDVOICE_PLAYING);
  EXPECT_EQ(sndvoices[1].state, SNDVOICE_KEPT);
  EXPECT_EQ(SNDdone(h), 0);
  ASSERT_EQ(SNDstop(h), 0);
  EXPECT_EQ(SNDdone(h), 1);
  EXPECT_EQ(sounding(), 0);
  EXPECT_EQ(sndvoices[1].state, SNDVOICE_FREE);
}

TEST_F(ServerTest, TicksDeferredWhileTheLockIsHeldRunAfterIt) {
  const uint64_t before = iSNDservertickcount();
  iSNDlock();
  iSNDlock();  // nested
  // The timer thread must not wait for us: if it did, join would hang.
  std::thread timer([] { ticks(6); });
  timer.join();
  EXPECT_EQ(iSNDdeferredticks(), 6);
  EXPECT_EQ(iSNDservertickcount(), before);
  iSNDunlock();
  EXPECT_EQ(iSNDdeferredticks(), 6);  // still held once
  iSNDunlock();
  EXPECT_EQ(iSNDdeferredticks(), 0);
  EXPECT_EQ(iSNDtimertickcount(), 6u);
  EXPECT_EQ(iSNDservertickcount(), before + 6 * 100 / 120 + 1);
}

// The real timer thread at 120 Hz: ticks that come while the game thread
// holds the lock for 50 ms wait, and run as soon as it lets go.
TEST_F(ServerTest, TimerThreadDefersWhileTheLockIsHeld) {
  inittimer(120);
  settickhook(iSNDtick);
  threadsleep(30);
  iSNDlock();
  const uint64_t before = iSNDservertickcount();
  threadsleep(50);
  const int32_t deferred = iSNDdeferredticks();
  EXPECT_EQ(iSNDservertickcount(), before);
  iSNDunlock();
  settickhook(nullptr);
  shutdowntimer();
  EXPECT_GE(deferred, 2);   // about six
  EXPECT_LE(deferred, 30);  // a slow machine may be late, never this late
  EXPECT_EQ(iSNDdeferredticks(), 0);
  EXPECT_GT(iSNDservertickcount(), before);
  sethz(120);
}

TEST_F(ServerTest, VibratoAdvancesOneStepPerTick) {
  const int32_t bank = makebank(2);
  PtBuilder b;
  // Table of period 4 right after the depth tag: 64, 96, 64, 32.
  b.tag(0x21, 4, 1).tag(0x22, 64, 1).tag(0x20, 6);
  b.raw({0x40, 4, 64, 96, 64, 32});
  b.sample(64).marker(0xFF);
  std::vector<uint8_t>& p = own(b.done(64));
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  ASSERT_GE(h, 0);
  const SoundVoice& v = sndvoices[h & 31];
  const int pos[] = {1, 2, 3, 0, 1};
  const int pitch[] = {32, 0, -32, 0, 32};
  EXPECT_EQ(v.vibratopos, 0);
  for (int i = 0; i < 5; ++i) {
    serverticks(1);
    EXPECT_EQ(v.vibratopos, pos[i]) << i;
    EXPECT_EQ(v.pitch, pitch[i]) << i;
  }
}

TEST_F(ServerTest, EffectiveVolumeCombinesFadeVoiceEnvelopeAndCurve) {
  const int32_t bank = makebank(2);
  PtBuilder b;
  // Volume 100, then a volume curve that halves.
  b.tag(0x0E, 100, 1).tag(0x12, 6);
  b.raw({0x40, 0x80});
  for (int i = 0; i < 128; ++i) b.b.push_back(uint8_t(i / 2));
  b.sample(64).marker(0xFF);
  std::vector<uint8_t>& p = own(b.done(64));
  ASSERT_EQ(add(bank, p), 0);
  PlayDef def;
  SNDplaysetdef(&def);
  def.bank = int8_t(bank);
  def.slot = 0;
  def.volume = 90;
  def.velocity = 127;
  const SoundHandle h = SNDplay(&def);
  ASSERT_GE(h, 0);
  // 90 x 100 x 127 x 127 / 127^3 = 70, through the curve 35.
  EXPECT_EQ(SNDgetvol(h), 35);
}

}  // namespace
