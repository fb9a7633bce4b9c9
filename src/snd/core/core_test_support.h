// Test fixture and patch assemblers for the sound core's tests.
//
// The fixture brings the core up the way the driver layer does, but with no
// output back-end at all: the mixer runs, nothing is serviced, so the tests
// need no audio device. Patches are assembled byte by byte here, separately
// from the data-set builder's writer, so that the two cannot share a mistake.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <list>
#include <utility>
#include <vector>

#include "lib/sys/byteorder.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "snd/core/sndcore.h"
#include "snd/mix/mixer.h"

// The core brought up without an output back-end, for the fuzz targets that
// have no fixture: the mixer runs, nothing is serviced.
inline void startsoundcore() {
  initmainthread();
  if (sndstate.mutex == nullptr) sndstate.mutex = allocmutex();
  iSNDresettables();
  sndstate.config = SND_FMT_16STEREO | SND_RATE_22050;
  sndstate.outputrate = 22050;
  iSNDmixinit(sndstate.config, iSNDvoicedone);
  timerhz = 120;
  sndstate.initialised = 1;
}

class SoundCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initmainthread();
    if (sndstate.mutex == nullptr) sndstate.mutex = allocmutex();
    iSNDresettables();
    sndbackend = SndBackend{};
    sndstate.activedriver = 0;
    sndstate.suspended = 0;
    sndstate.config = SND_FMT_16STEREO | SND_RATE_22050;
    sndstate.outputrate = 22050;
    ASSERT_EQ(iSNDmixinit(sndstate.config, iSNDvoicedone), 0);
    sethz(120);
    sndstate.initialised = 1;
  }
  void TearDown() override {
    for (const SoundVoice& v : sndvoices)
      if (v.state != SNDVOICE_FREE && v.handle >= 0) SNDstop(v.handle);
    iSNDbankremove(-1);
    sndstate.initialised = 0;
    sndbackend = SndBackend{};
  }

  static void sethz(int hz) { timerhz = hz; }

  // Runs n timer ticks through the tick hook.
  static void ticks(int n) {
    for (int i = 0; i < n; ++i) iSNDtick();
  }
  // Runs exactly n server ticks.
  static void serverticks(int n) {
    iSNDlock();
    for (int i = 0; i < n; ++i) iSNDserver();
    iSNDunlock();
  }

  // A bank with room for the given slots; its memory lives in the fixture.
  int32_t makebank(int32_t slots) {
    bankmemory_.emplace_back(size_t(SNDbanksize(slots)));
    return SNDbankcreate(slots, bankmemory_.back().data());
  }

  static int32_t add(int32_t bank, std::vector<uint8_t>& patch) {
    int32_t slot = -2;
    const int32_t r = SNDbankaddpatch(bank, &slot, patch.data(), uint32_t(patch.size()));
    return r < 0 ? r : slot;
  }

  static SoundHandle play(int32_t bank, int32_t slot, int velocity = -1, int key = -1) {
    PlayDef def;
    SNDplaysetdef(&def);
    def.bank = int8_t(bank);
    def.slot = slot;
    def.velocity = int8_t(velocity);
    def.key = int8_t(key);
    return SNDplay(&def);
  }

  static int sounding() {
    int n = 0;
    for (const SoundVoice& v : sndvoices)
      if (v.state == SNDVOICE_PLAYING && v.handle >= 0) ++n;
    return n;
  }

  // Patches live until the fixture has removed its banks.
  std::vector<uint8_t>& own(std::vector<uint8_t> p) { return patches_.emplace_back(std::move(p)); }
  std::vector<std::vector<uint8_t>>& ownall(size_t n, const std::vector<uint8_t>& p) {
    return patchsets_.emplace_back(n, p);
  }

  std::vector<std::vector<uint8_t>> bankmemory_;
  std::list<std::vector<uint8_t>> patches_;
  std::list<std::vector<std::vector<uint8_t>>> patchsets_;
};

// Options of a hand-assembled plain patch with one timbre.
struct PlainSpec {
  int32_t frames = 64;
  uint16_t rate = 22050;
  uint8_t priority = 0;
  uint8_t voices = 1;
  uint32_t mask = 0xFFFF;
  uint8_t pan = 64;
  int16_t pitch = 0;  // patch pitch, cents
  int32_t loopstart = -1, loopend = -1;
  std::vector<std::pair<int32_t, int32_t>> envelope{{-1, 127}};
};

// Header (16) + one timbre (68) + envelope + 16-bit mono ramp data.
inline std::vector<uint8_t> plainpatch(const PlainSpec& s = {}) {
  std::vector<uint8_t> p(16 + 68);
  std::memcpy(p.data(), "PATl", 4);
  p[4] = 1;
  p[6] = 1;
  p[7] = 1;
  putle16(p.data() + 8, uint16_t(s.pitch));
  p[10] = 64;
  p[11] = 127;
  putle32(p.data() + 12, 4);  // the timbre table right after the field
  uint8_t* t = p.data() + 16;
  t[0] = 0, t[1] = 127, t[2] = 0, t[3] = 127;
  putle32(t + 4, s.mask);
  t[8] = s.priority;
  t[9] = 60;
  t[10] = uint8_t(s.envelope.size());
  t[12] = 64;
  t[15] = s.voices;
  t[16] = s.pan;
  t[18] = 127;
  std::memcpy(t + 40, "TMpl", 4);
  t[45] = 16;
  t[46] = 1;
  putle16(t + 50, s.rate);
  putle32(t + 52, uint32_t(s.frames));
  putle32(t + 56, uint32_t(s.loopstart));
  putle32(t + 60, uint32_t(s.loopend));
  const size_t env = p.size();
  for (auto [d, l] : s.envelope) {
    p.resize(p.size() + 8);
    putle32(p.data() + p.size() - 8, uint32_t(d));
    putle32(p.data() + p.size() - 4, uint32_t(l));
  }
  putle32(p.data() + 16 + 36, uint32_t(env - (16 + 36)));
  putle32(p.data() + 16 + 64, uint32_t(p.size()));
  for (int32_t i = 0; i < s.frames; ++i) {
    p.push_back(uint8_t(i * 64));
    p.push_back(uint8_t(i >> 2));
  }
  return p;
}

// Assembles a tag stream by hand.
struct PtBuilder {
  std::vector<uint8_t> b{'P', 'T', 0, 0};
  std::vector<size_t> slots;  // data-offset fields that done() fills

  PtBuilder& marker(uint8_t m) {
    b.push_back(m);
    return *this;
  }
  PtBuilder& raw(std::initializer_list<uint8_t> bytes) {
    b.insert(b.end(), bytes);
    return *this;
  }
  // A numeric tag in n big-endian bytes.
  PtBuilder& tag(uint8_t t, int32_t v, int n = 4) {
    b.push_back(t);
    b.push_back(uint8_t(n));
    for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  // A 16-bit mono sample description; its data offset is filled by done().
  PtBuilder& sample(int32_t frames, int32_t rate = 22050, int method = 0) {
    marker(0xFD);
    tag(0x84, rate).tag(0x85, frames);
    b.push_back(0x88);
    b.push_back(4);
    slots.push_back(b.size());
    b.insert(b.end(), 4, 0);
    if (method != 0) tag(0x92, method, 1);
    return tag(0x8A, 0);
  }
  // Appends frames of 16-bit data that every sample description plays.
  std::vector<uint8_t> done(int32_t frames) {
    const uint32_t at = uint32_t(b.size());
    for (size_t s : slots) putbe32(b.data() + s, at);
    for (int32_t i = 0; i < frames; ++i) {
      b.push_back(uint8_t(i));
      b.push_back(uint8_t(i >> 8));
    }
    return b;
  }
};
