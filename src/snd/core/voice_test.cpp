#include <algorithm>
#include <memory>

#include "lib/sys/fixed.h"
#include "snd/core/core_test_support.h"

namespace {

using VoiceTest = SoundCoreTest;

// Mixes n frames of output, as a back-end would.
void mix(int32_t frames) {
  std::vector<int16_t> out(size_t(frames) * 2);
  iSNDlock();
  iSNDmixbuf(out.data(), frames);
  iSNDunlock();
}

TEST_F(VoiceTest, PlayAnswersArgForBadBanksAndSlots) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(plainpatch());
  ASSERT_EQ(add(bank, p), 0);
  PlayDef def;
  SNDplaysetdef(&def);
  EXPECT_EQ(def.bank, -1);
  EXPECT_EQ(SNDplay(&def), SNDERR_ARG);  // the default bank -1
  EXPECT_EQ(play(bank, 1), SNDERR_ARG);  // empty slot
  EXPECT_EQ(play(bank, 2), SNDERR_ARG);  // past the table
  EXPECT_EQ(play(bank + 1, 0), SNDERR_ARG);
  EXPECT_GE(play(bank, 0), 0);
  EXPECT_EQ(play(bank, 0, 128 - 256), SNDERR_ARG);  // velocity -128
}

TEST_F(VoiceTest, SeventeenthPlayStealsTheOldestVoice) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(plainpatch());
  ASSERT_EQ(add(bank, p), 0);
  SoundHandle h[SND_VOICES];
  for (int i = 0; i < SND_VOICES; ++i) {
    h[i] = play(bank, 0);
    ASSERT_GE(h[i], 0) << i;
    EXPECT_EQ(h[i] & 31, i);
    serverticks(1);
  }
  // Voice 0 starts again, so voice 1 is now the oldest.
  ASSERT_EQ(SNDstop(h[0]), 0);
  EXPECT_EQ(SNDdone(h[0]), 1);
  h[0] = play(bank, 0);
  ASSERT_EQ(h[0] & 31, 0);
  serverticks(1);
  const SoundHandle seventeenth = play(bank, 0);
  ASSERT_GE(seventeenth, 0);
  EXPECT_EQ(seventeenth & 31, 1);
  EXPECT_EQ(SNDdone(h[1]), 1);
  for (int i = 0; i < SND_VOICES; ++i)
    if (i != 1) {
      EXPECT_EQ(SNDdone(h[i]), 0) << i;
    }
  EXPECT_EQ(sounding(), SND_VOICES);
}

TEST_F(VoiceTest, LowerPriorityIsRefusedAndStopsNothing) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& high = own(plainpatch({.priority = 10}));
  std::vector<uint8_t>& low = own(plainpatch({.priority = 5}));
  ASSERT_EQ(add(bank, high), 0);
  ASSERT_EQ(add(bank, low), 1);
  SoundHandle h[SND_VOICES];
  for (int i = 0; i < SND_VOICES; ++i) ASSERT_GE(h[i] = play(bank, 0), 0);
  EXPECT_EQ(play(bank, 1), SNDERR_FULL);
  for (int i = 0; i < SND_VOICES; ++i) EXPECT_EQ(SNDdone(h[i]), 0) << i;
  // Equal priority may steal.
  EXPECT_GE(play(bank, 0), 0);
}

TEST_F(VoiceTest, VoiceMaskAndCompanionVoices) {
  const int32_t bank = makebank(2);
  // Three voices out of voices 4..7: the first gets the handle, two are
  // reserved silently.
  std::vector<uint8_t>& p = own(plainpatch({.voices = 3, .mask = 0xF0}));
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(h & 31, 4);
  EXPECT_EQ(sndvoices[5].state, SNDVOICE_PLAYING);
  EXPECT_EQ(sndvoices[5].handle, -1);
  EXPECT_EQ(sndvoices[6].handle, -1);
  EXPECT_EQ(sndvoices[7].state, SNDVOICE_FREE);
  EXPECT_EQ(sounding(), 1);
  // A second request needs three of the mask's voices: 7 is free, and it
  // steals the companions and the first sound (all of equal priority).
  const SoundHandle g = play(bank, 0);
  ASSERT_GE(g, 0);
  EXPECT_EQ(g & 31, 7);
  EXPECT_EQ(SNDdone(h), 1);
}

TEST_F(VoiceTest, StaleHandleStaysStaleWhenItsVoiceIsReused) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(plainpatch());
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle old = play(bank, 0);
  ASSERT_EQ(SNDstop(old), 0);
  const SoundHandle now = play(bank, 0);
  EXPECT_EQ(now & 31, old & 31);
  EXPECT_NE(now, old);
  EXPECT_EQ(SNDdone(old), 1);
  EXPECT_EQ(SNDvol(old, 10), SNDERR_ARG);
  EXPECT_EQ(SNDstop(old), SNDERR_ARG);
  EXPECT_EQ(SNDdone(now), 0);
  EXPECT_EQ(SNDdone(-5), 1);
  EXPECT_EQ(SNDdone((1 << 5) | 20), 1);  // voice index 20 does not exist
  // The serial restarts at 0 rather than going negative.
  sndstate.serial = INT32_MAX - 31;
  const SoundHandle wrapped = play(bank, 0);
  EXPECT_GE(wrapped, 0);
  EXPECT_LT(wrapped, 32);
}

TEST_F(VoiceTest, ControlsCheckTheirRanges) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(plainpatch());
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  EXPECT_EQ(SNDvol(h, 128), SNDERR_ARG);
  EXPECT_EQ(SNDvol(h, -1), SNDERR_ARG);
  EXPECT_EQ(SNDpan(h, 128), SNDERR_ARG);
  EXPECT_EQ(SNDpitchbend(h, -1), SNDERR_ARG);
  EXPECT_EQ(SNDfade(h, 10, -2), SNDERR_ARG);
  EXPECT_EQ(SNDvol(h, 64), 0);
  EXPECT_EQ(SNDgetvol(h), 64);
  sndstate.initialised = 0;
  EXPECT_EQ(SNDvol(h, 64), SNDERR_NOTINIT);
  EXPECT_EQ(SNDgetvol(h), SNDERR_NOTINIT);
  EXPECT_EQ(SNDdone(h), SNDERR_NOTINIT);
  sndstate.initialised = 1;
}

TEST_F(VoiceTest, VolumeDuringAFadeEndsTheFade) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(plainpatch());
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  ASSERT_EQ(SNDfade(h, 100, 0), 0);
  serverticks(10);
  EXPECT_LT(SNDgetvol(h), 127);
  ASSERT_EQ(SNDvol(h, 90), 0);
  serverticks(20);
  EXPECT_EQ(SNDgetvol(h), 90);
  EXPECT_EQ(SNDdone(h), 0);
}

// Two layers of one request, each with its own pan offset.
std::vector<uint8_t> twolayers(int pan1, int pan2) {
  PtBuilder b;
  b.tag(0x0C, pan1, 1).sample(64).marker(0xFE);
  b.tag(0x0C, pan2, 1).marker(0xFF);
  return b.done(64);
}

TEST_F(VoiceTest, PanOfAGroupStartsEveryVoiceFromTheCallersPan) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(twolayers(64, 80));
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(sndvoices[0].pan, 64);
  EXPECT_EQ(sndvoices[1].pan, 80);
  ASSERT_EQ(SNDpan(h, 0), 0);
  EXPECT_EQ(sndvoices[0].pan, 0);
  EXPECT_EQ(sndvoices[1].pan, 16);
  // The mixer got the levels of the new pans (right falls to pan / 64).
  EXPECT_EQ(mixvoices[0].targetright, 0);
  EXPECT_EQ(mixvoices[1].targetright, 16 * 127 >> 6);
}

TEST_F(VoiceTest, LayersStartByVelocityAndFormAGroup) {
  const int32_t bank = makebank(4);
  // Split: 0..63 and 64..127.
  PtBuilder split;
  split.tag(0x01, 0, 1).tag(0x02, 63, 1).sample(64).marker(0xFE);
  split.tag(0x01, 64, 1).tag(0x02, 127, 1).marker(0xFF);
  std::vector<uint8_t>& sp = own(split.done(64));
  // Overlapping: both layers take every velocity.
  std::vector<uint8_t>& ov = own(twolayers(64, 64));
  // Neither layer takes key 100.
  PtBuilder none;
  none.tag(0x04, 90, 1).sample(64).marker(0xFE).tag(0x04, 80, 1).marker(0xFF);
  std::vector<uint8_t>& no = own(none.done(64));
  ASSERT_EQ(add(bank, sp), 0);
  ASSERT_EQ(add(bank, ov), 1);
  ASSERT_EQ(add(bank, no), 2);

  const SoundHandle one = play(bank, 0, 100);
  ASSERT_GE(one, 0);
  EXPECT_EQ(sounding(), 1);
  EXPECT_EQ(sndvoices[one & 31].group, 0);
  ASSERT_EQ(SNDstop(one), 0);

  const SoundHandle two = play(bank, 1);
  ASSERT_GE(two, 0);
  EXPECT_EQ(sounding(), 2);
  const SoundVoice& a = sndvoices[0];
  const SoundVoice& b = sndvoices[1];
  EXPECT_NE(a.group, 0);
  EXPECT_EQ(a.group, b.group);
  EXPECT_EQ(two & 31, 1);  // the last layer's handle
  EXPECT_EQ(b.lead, 1);
  EXPECT_EQ(a.lead, 0);
  ASSERT_EQ(SNDstop(two), 0);
  EXPECT_EQ(sounding(), 0);
  EXPECT_EQ(SNDdone(two), 1);

  EXPECT_EQ(play(bank, 2, -1, 100), SNDERR_FULL);
  EXPECT_EQ(sounding(), 0);
}

// The lead (last handle) ends first: its handle stays live until the rest
// of its group has ended.
TEST_F(VoiceTest, GroupHandleLivesUntilTheLastVoiceEnds) {
  const int32_t bank = makebank(2);
  PtBuilder b;
  b.sample(1000).marker(0xFE).sample(40).marker(0xFF);
  std::vector<uint8_t>& p = own(b.done(1000));
  ASSERT_EQ(add(bank, p), 0);
  const SoundHandle h = play(bank, 0);
  ASSERT_EQ(h & 31, 1);
  mix(512);  // the short sample ends in the second block
  EXPECT_EQ(sndvoices[1].state, SNDVOICE_KEPT);
  EXPECT_EQ(SNDdone(h), 0);
  EXPECT_GT(SNDtimeremaining(h), 0);  // from the voice still sounding
  mix(2048);
  EXPECT_EQ(SNDdone(h), 1);
  EXPECT_EQ(sndvoices[0].state, SNDVOICE_FREE);
  EXPECT_EQ(sndvoices[1].state, SNDVOICE_FREE);
}

TEST_F(VoiceTest, LayerThatFindsNoVoiceStopsTheLayersAlreadyStarted) {
  const int32_t bank = makebank(2);
  // Layer 1 takes any voice, layer 2 only voice 0, which layer 1 holds;
  // stealing it is allowed (same priority) but would end layer 1 first.
  PtBuilder b;
  b.tag(0x05, 0x1, 4).tag(0x06, 50, 1).sample(64).marker(0xFE);
  b.tag(0x05, 0x1, 4).tag(0x06, 10, 1).marker(0xFF);
  std::vector<uint8_t>& p = own(b.done(64));
  ASSERT_EQ(add(bank, p), 0);
  EXPECT_EQ(play(bank, 0), SNDERR_FULL);
  EXPECT_EQ(sounding(), 0);
}

TEST_F(VoiceTest, RandomOffsetsStayInTheirRange) {
  rand32reset();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(iSNDrandom(0), 0);
  EXPECT_EQ(iSNDrandom(-50), 0);
  rand32reset();
  std::vector<int32_t> a, b;
  for (int i = 0; i < 200; ++i) a.push_back(iSNDrandom(70000));
  rand32reset();
  for (int i = 0; i < 200; ++i) b.push_back(iSNDrandom(65536));
  EXPECT_EQ(a, b);
  int32_t lo = 0, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    const int32_t r = iSNDrandom(100);
    ASSERT_GE(r, -100);
    ASSERT_LE(r, 99);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  EXPECT_LT(lo, -90);
  EXPECT_GT(hi, 90);
}

TEST_F(VoiceTest, GroupNumbersWrapAndSkipThoseStillSounding) {
  sndvoices[3].state = SNDVOICE_PLAYING;
  sndvoices[3].group = 5;
  sndvoices[4].state = SNDVOICE_KEPT;
  sndvoices[4].group = 1;
  std::vector<int> got;
  for (int i = 0; i < 256; ++i) got.push_back(iSNDnewgroup());
  EXPECT_EQ(got[0], 2);
  EXPECT_EQ(got[1], 3);
  EXPECT_EQ(got[2], 4);
  EXPECT_EQ(got[3], 6);
  EXPECT_EQ(got[252], 255);
  EXPECT_EQ(got[253], 2);  // 0 and 1 skipped
  sndvoices[3] = SoundVoice{};
  sndvoices[4] = SoundVoice{};
}

// The patch's memory is freed right after its removal; no voice may touch
// it afterwards (this is what the sanitizer build watches).
TEST_F(VoiceTest, PlayingPatchRemovedFromItsBankStopsCleanly) {
  const int32_t bank = makebank(4);
  auto plain = std::make_unique<std::vector<uint8_t>>(plainpatch({.frames = 4000, .loopstart = 0, .loopend = 3999}));
  auto tagged = std::make_unique<std::vector<uint8_t>>(twolayers(40, 90));
  std::vector<uint8_t>& other = own(plainpatch({.frames = 4000}));
  ASSERT_EQ(add(bank, *plain), 0);
  ASSERT_EQ(add(bank, *tagged), 1);
  ASSERT_EQ(add(bank, other), 2);
  const SoundHandle p1 = play(bank, 0), p2 = play(bank, 0);
  const SoundHandle g = play(bank, 1);
  const SoundHandle keep = play(bank, 2);
  ASSERT_GE(g, 0);
  ASSERT_EQ(SNDfade(p1, 500, 0), 0);
  mix(512);
  serverticks(3);
  ASSERT_EQ(SNDbankremovepatch(bank, 0), 0);
  EXPECT_EQ(SNDdone(p1), 1);
  EXPECT_EQ(SNDdone(p2), 1);
  plain.reset();
  ASSERT_EQ(SNDbankremovepatch(bank, 1), 0);
  EXPECT_EQ(SNDdone(g), 1);
  tagged.reset();
  for (const SoundVoice& v : sndvoices)
    if (v.state != SNDVOICE_FREE) {
      EXPECT_EQ(v.handle, keep);
    }
  EXPECT_EQ(SNDdone(keep), 0);
  mix(1024);
  serverticks(20);
  EXPECT_EQ(SNDdone(keep), 0);
}

TEST_F(VoiceTest, RemovingABankStopsItsVoices) {
  const int32_t a = makebank(2), b = makebank(2);
  std::vector<uint8_t>& p = own(plainpatch());
  std::vector<uint8_t>& q = own(plainpatch());
  ASSERT_EQ(add(a, p), 0);
  ASSERT_EQ(add(b, q), 0);
  const SoundHandle ha = play(a, 0), hb = play(b, 0);
  EXPECT_EQ(iSNDbankremove(a), 0);
  EXPECT_EQ(SNDdone(ha), 1);
  EXPECT_EQ(SNDdone(hb), 0);
  EXPECT_EQ(play(a, 0), SNDERR_ARG);
}

}  // namespace
