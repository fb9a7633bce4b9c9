// The sound server (100 ticks a second, run from the timer's tick hook) and
// the sound lock with its deferred ticks.
#include <cstring>

#include "lib/sys/fatal.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "snd/core/patch_format.h"
#include "snd/core/sndcore.h"

SndState sndstate;
SndBackend sndbackend;


namespace {

// Read by the timer thread without the lock, so atomics.
std::atomic<int32_t> nesting{0};
std::atomic<int32_t> deferred{0};
std::atomic<bool> running{false};

// Counts of timer ticks and server ticks since the timer rate last changed.
// 64 bits: at 120 Hz a 32-bit count times 100 would wrap within five days.
int32_t lastrate;
uint64_t timerticks;
uint64_t serverticks;

int32_t sat32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

}  // namespace

void iSNDresettables() {
  for (SoundVoice& v : sndvoices) v = SoundVoice{};
  for (PlatformVoice& v : sndplatformvoices) v = PlatformVoice{};
  iSNDresetbanks();
  timerticks = 0;
  serverticks = 0;
  lastrate = 0;
  deferred = 0;
  sndstate.mastervolume = 127;
  sndstate.mastereffect = 0;
  sndstate.serial = 0;
  sndstate.group = 0;
}

uint64_t iSNDservertickcount() { return serverticks; }
uint64_t iSNDtimertickcount() { return timerticks; }
int32_t iSNDdeferredticks() { return deferred; }
int32_t iSNDlocknesting() { return nesting; }

void iSNDsetcounts(uint64_t timer, uint64_t server) {
  lastrate = timerhz;
  timerticks = timer;
  serverticks = server;
}

void iSNDlock() {
  // Counted before waiting, so that a timer tick arriving meanwhile defers
  // instead of making the timer thread wait for this one.
  nesting.fetch_add(1);
  lockmutex(sndstate.mutex);
}

namespace {

// One timer tick: deferred while the lock is held, dropped while the server
// already runs.
void tickonce() {
  if (nesting.load() != 0) {
    deferred.fetch_add(1);
    return;
  }
  bool expected = false;
  if (!running.compare_exchange_strong(expected, true)) return;
  const int32_t hz = timerhz;
  if (hz != lastrate) {
    lastrate = hz;
    timerticks = 0;
    serverticks = 0;
  }
  ++timerticks;
  if (hz == 0) {
    FATAL("iSNDserver - TIMERHZ IS 0. QVK TIMER MUST BE PROPERLY INITED.\n");
    running = false;
    return;
  }
  const uint64_t target = timerticks * 100 / uint32_t(hz);
  lockmutex(sndstate.mutex);
  while (target >= serverticks) iSNDserver();
  unlockmutex(sndstate.mutex);
  running = false;
}

bool takedeferred() {
  int32_t d = deferred.load();
  while (d > 0)
    if (deferred.compare_exchange_weak(d, d - 1)) return true;
  return false;
}

// Runs the ticks that arrived while the lock was held. Not while the server
// itself runs (it takes the lock inside): it would drop them; whichever
// thread next finds the lock free and the server idle runs them.
void rundeferred() {
  while (nesting.load() == 0 && !running.load() && takedeferred()) tickonce();
}

}  // namespace

void iSNDunlock() {
  const int32_t now = nesting.fetch_sub(1) - 1;
  unlockmutex(sndstate.mutex);
  if (now == 0) rundeferred();
}

void iSNDtick() {
  tickonce();
  rundeferred();
}

void iSNDserver() {
  ++serverticks;
  iSNDplatformservice();
  for (int32_t v = 0; v < SND_VOICES; ++v) {
    SoundVoice& sv = sndvoices[v];
    if (sv.state != SNDVOICE_PLAYING || sv.handle < 0) continue;
    if (sv.vibrato != nullptr) {
      if (++sv.vibratopos >= sv.vibratoperiod) sv.vibratopos = 0;
      iSNDcalcpitch(v);
      iSNDpitchbend(v, sv.pitch);
    }
    bool changed = false;
    if (sv.tremolo != nullptr) {
      if (++sv.tremolopos >= sv.tremoloperiod) sv.tremolopos = 0;
      changed = true;
    }
    if (sv.fadestep != 0) {
      changed = true;
      sv.fadelevel = sat32(int64_t(sv.fadelevel) + sv.fadestep);
      if ((sv.fadestep > 0 && sv.fadelevel >= sv.fadetarget) || (sv.fadestep < 0 && sv.fadelevel <= sv.fadetarget)) {
        sv.fadelevel = sv.fadetarget;
        sv.fadestep = 0;
      }
      if (sv.fadelevel < 0) {
        iSNDstopvoice(v);
        continue;
      }
    }
    if (sv.envstep != 0) {
      sv.envlevel = sat32(int64_t(sv.envlevel) + sv.envstep);
      changed = true;
    }
    if (sv.envticks == 0) {
      // The end of this voice's envelope ends this voice only: the other
      // layers of its group go on, as they do when one's sample runs out.
      if (++sv.envindex >= sv.envcount) {
        iSNDstopvoice(v);
        continue;
      }
      const uint8_t* seg = sv.envelope + 8 * sv.envindex;
      int32_t d = int32_t(getle32(seg));
      if (d < 0) d = INT32_MAX;
      if (d == 0) FATAL("iSNDserver - ENVELOPE IS MALFORMED, ENCOUNTERED A DURATION OF 0.\n");
      sv.envticks = d;
      sv.envstep = sat32((int64_t(int32_t(getle32(seg + 4))) * 65536 - sv.envlevel) / d);
    }
    --sv.envticks;
    if (changed) {
      iSNDcalcvol(v);
      if (sv.handle >= 0) iSNDvol(v, sv.effvolume);
    }
  }
}

void iSNDcalcvol(int32_t voice) {
  SoundVoice& sv = sndvoices[voice];
  int64_t v = int64_t(sv.fadelevel / 65536) * sv.voicevolume * (sv.envlevel / 65536) * sndstate.mastervolume /
              (127 * 127 * 127);
  if (sv.tremolo != nullptr) v = sv.tremolo[sv.tremolopos] * v / 127;
  // The curve has 128 entries and the back-ends take 0..127, whatever levels
  // a patch's envelope or tremolo table asked for.
  v = v < 0 ? 0 : v > 127 ? 127 : v;
  if (sv.volcurve != nullptr) v = sv.volcurve[v] > 127 ? 127 : sv.volcurve[v];
  sv.effvolume = uint8_t(v);
}

void iSNDcalcpitch(int32_t voice) {
  SoundVoice& sv = sndvoices[voice];
  int32_t p = sv.basepitch;
  if (sv.bendrange != 0) {
    const int32_t b = sv.bendcurve != nullptr ? sv.bendcurve[sv.bend & 127] : sv.bend;
    p += ((b - 64) * sv.bendrange) >> 6;
  }
  if (sv.vibrato != nullptr) p += ((sv.vibrato[sv.vibratopos] - 64) * sv.vibratodepth) >> 6;
  sv.pitch = int16_t(p);
}
