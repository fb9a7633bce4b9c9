// The voice table: allocation with stealing by priority, the plain-patch
// player and the per-handle controls.
#include <cstring>

#include "lib/sys/fatal.h"
#include "snd/core/patch_format.h"
#include "snd/core/sndcore.h"
#include "snd/mix/mixer.h"
#include "snd/mix/speech.h"

// Owns the voice table and ties the handles callers hold to its entries. A play request goes by
// the patch's leading bytes to a player; the plain one picks a timbre, reserves voices with
// iSNDallocvoices, fills the first entry and starts it through iSNDplaytimbre. The controls turn a
// handle back into an entry and apply their change to that voice or to its whole group. A voice
// that ends goes through iSNDvoicedone, which decides whether its entry is freed or kept for the
// group's handle. Locked functions here call one another, so the lock has to allow nesting.
SoundVoice sndvoices[SND_VOICES];


namespace {

// Marks the voices picked by the latest iSNDallocvoices. After a success the marks stay until the
// next call clears them, which is what iSNDvoicechosen reads.
bool chosen[SND_VOICES];

int32_t clamp127(int32_t v) { return v < 0 ? 0 : v > 127 ? 127 : v; }

int32_t firstduration(const uint8_t* env) {
  const int32_t d = int32_t(getle32(env));
  return d < 0 ? INT32_MAX : d;  // a negative duration holds until stopped
}

// Runs fn on the handle's voice, or on every sounding voice of its group.
template <typename Fn>
void forgroup(int32_t v, Fn fn) {
  // Group 0 means the voice stands alone. In a group, reserved companions (handle -1) and a kept
  // lead are passed over, as neither is sounding.
  const uint8_t group = sndvoices[v].group;
  if (group == 0) {
    fn(v);
    return;
  }
  for (int32_t i = 0; i < SND_VOICES; ++i)
    if (sndvoices[i].group == group && sndvoices[i].state == SNDVOICE_PLAYING && sndvoices[i].handle >= 0) fn(i);
}

}  // namespace

// If the mixer's stop reports failure, the entry is retired here, so that it does not stay marked
// as playing.
void iSNDstopvoice(int32_t v) {
  if (iSNDstop(v) < 0 && sndvoices[v].state == SNDVOICE_PLAYING) iSNDvoicedone(v);
}

int32_t iSNDcheckhandle(SoundHandle handle) {
  iSNDlock();
  const int32_t index = handle & 31;
  int32_t r = SNDERR_ARG;
  // The low five bits give the voice, but the whole handle must match: 69 is serial 64 with voice
  // 5, and goes stale once voice 5 carries another handle. A kept lead still passes, since only
  // free entries are refused.
  if (handle >= 0 && index < SND_VOICES && sndvoices[index].state != SNDVOICE_FREE &&
      sndvoices[index].handle == handle)
    r = index;
  iSNDunlock();
  return r;
}

bool iSNDvoicechosen(int32_t voice) { return voice >= 0 && voice < SND_VOICES && chosen[voice]; }

// Takes free voices of the mask in index order, then steals the rest. Returns the first voice's
// index and stores its handle, or returns SNDERR_FULL.
int32_t iSNDallocvoices(uint32_t mask, int32_t count, int32_t priority, int32_t* handle_out) {
  iSNDlock();
  std::memset(chosen, 0, sizeof chosen);
  // The serial restarts at 0 where the sum would turn negative.
  const int64_t next = int64_t(sndstate.serial) + 32;
  // Steps of 32 leave the low five bits clear for the voice index. From 2147483616 the sum is
  // 2147483648, too big for 32 bits, so the serial becomes 0.
  sndstate.serial = next > INT32_MAX ? 0 : int32_t(next);
  int32_t n = 0;
  int32_t list[SND_VOICES];
  for (int32_t v = 0; v < SND_VOICES && n < count; ++v)
    if ((mask >> v & 1) && sndvoices[v].state == SNDVOICE_FREE) {
      chosen[v] = true;
      list[n++] = v;
    }
  while (n < count) {
    // Starting at 102 keeps voices of priority 103 and up out of the search.
    int32_t best = -1, bestprio = 102;
    uint64_t besttick = 0;
    for (int32_t v = 0; v < SND_VOICES; ++v) {
      if (!(mask >> v & 1) || chosen[v]) continue;
      const SoundVoice& sv = sndvoices[v];
      // The lowest priority wins, and among equals the earliest start: of priority 5 at tick 40, 5
      // at tick 30 and 9 at tick 10, the second is taken. The last clause lets a voice of exactly
      // 102 be the first candidate.
      if (sv.priority < bestprio || (best >= 0 && sv.priority == bestprio && sv.starttick < besttick) ||
          (best < 0 && sv.priority == bestprio)) {
        best = v;
        bestprio = sv.priority;
        besttick = sv.starttick;
      }
    }
    // When even the cheapest voice left outranks the request, no other will do. Equal priority may
    // be stolen.
    if (best < 0 || bestprio > priority) break;
    chosen[best] = true;
    list[n++] = best;
  }
  // All or nothing: up to here voices have only been marked, so a refusal stops no sound.
  if (n < count || n == 0) {
    std::memset(chosen, 0, sizeof chosen);
    iSNDunlock();
    return SNDERR_FULL;
  }
  const int32_t handle = sndstate.serial | list[0];
  *handle_out = handle;
  for (int32_t i = 0; i < n; ++i) {
    SoundVoice& sv = sndvoices[list[i]];
    // Stopping one sound ends its whole group, which may include later voices of the list, so the
    // state is read afresh for each.
    if (sv.state == SNDVOICE_PLAYING && sv.handle >= 0) {
      const int32_t old = sv.handle;
      SNDstop(old);
      if (!SNDdone(old)) {
        iSNDunlock();
        return SNDERR_FULL;
      }
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    SoundVoice& sv = sndvoices[list[i]];
    sv = SoundVoice{};
    sv.handle = i == 0 ? handle : -1;  // companions are reserved, silent
    sv.state = SNDVOICE_PLAYING;
    sv.starttick = iSNDservertickcount();
    sv.priority = uint8_t(priority);
  }
  iSNDunlock();
  return list[0];
}

void iSNDvoicedone(int32_t voice) {
  if (voice < 0 || voice >= SND_VOICES) return;
  iSNDlock();
  SoundVoice& sv = sndvoices[voice];
  const uint8_t group = sv.group;
  if (group == 0) {
    sv.state = SNDVOICE_FREE;
    iSNDunlock();
    return;
  }
  // Say a group of three is led by voice 2. Voice 2 ends first and is kept; voice 0 ends with a
  // count of 3 and is freed; voice 1 ends with a count of 2, and it and the lead are freed
  // together, which ends the handle.
  int32_t count = 0, lead = -1;
  for (int32_t i = 0; i < SND_VOICES; ++i) {
    const SoundVoice& o = sndvoices[i];
    if (o.group != group || o.state == SNDVOICE_FREE) continue;
    if (o.handle >= 0) ++count;
    if (o.lead) lead = i;
  }
  if (count == 1) {
    sv.state = SNDVOICE_FREE;
  } else if (lead >= 0 && lead != voice && sndvoices[lead].state == SNDVOICE_KEPT && count == 2) {
    sv.state = SNDVOICE_FREE;
    sndvoices[lead].state = SNDVOICE_FREE;
  } else if (lead == voice && sv.state == SNDVOICE_PLAYING) {
    sv.state = SNDVOICE_KEPT;  // the caller's handle stays live for the group
  } else {
    sv.state = SNDVOICE_FREE;
  }
  iSNDunlock();
}

void iSNDstoppatch(const void* patch) {
  iSNDlock();
  for (int32_t v = 0; v < SND_VOICES; ++v) {
    SoundVoice& sv = sndvoices[v];
    // The entries hold pointers into the patch, so none may stay in use once its memory goes.
    if (sv.state == SNDVOICE_PLAYING && sv.handle >= 0 && sv.patch == patch) SNDstop(sv.handle);
  }
  // A group lead kept for its handle points into the patch too.
  for (int32_t v = 0; v < SND_VOICES; ++v)
    if (sndvoices[v].state != SNDVOICE_FREE && sndvoices[v].patch == patch) sndvoices[v].state = SNDVOICE_FREE;
  iSNDunlock();
}

int32_t SNDplaysetdef(PlayDef* def) {
  if (def == nullptr) {
    FATAL("SNDplaysetdef - POINTER PASSED WAS NULL.\n");
    return SNDERR_ARG;
  }
  def->slot = -1;
  def->bank = -1;
  def->key = 60;
  def->velocity = 127;
  def->pan = 64;
  def->volume = 127;
  def->bend = 64;
  def->fxlevel = 127;
  def->position3d = 0;
  def->azimuth = 0;
  def->elevation = 0;
  return 0;
}

int32_t SNDplay(PlayDef* def) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (def == nullptr) {
    FATAL("SNDplaysetdef - POINTER PASSED WAS NULL.\n");
    return SNDERR_ARG;
  }
  uint32_t size = 0;
  // The lock spans lookup and start, so nothing else that takes it can run between the two.
  iSNDlock();
  const uint8_t* patch = iSNDbankpatch(def->bank, def->slot, &size);
  if (patch == nullptr) {
    iSNDunlock();
    return SNDERR_ARG;
  }
  const int32_t r = iSNDplaypatch(patch, def, size);
  iSNDunlock();
  return r;
}

int32_t iSNDplaypatch(const void* patchv, const PlayDef* def, uint32_t size) {
  const uint8_t* patch = static_cast<const uint8_t*>(patchv);
  if (patch == nullptr) return SNDERR_ARG;
  if (size >= 4 && std::memcmp(patch, "PATl", 4) == 0)
    return iSNDplayplain(patch, def->bank, def->key, def->velocity, def->pan, def->volume, def->bend, size);
  if (size >= 4 && patch[0] == 'P' && patch[1] == 'T') return iSNDplaytaggedpatch(patch, def, size);
  return SNDERR_TYPE;
}

// For key, velocity, pan, volume and bend, -1 asks for a default. Returns a handle, or a negative
// value on failure.
int32_t iSNDplayplain(const void* patchv, int32_t bank, int32_t key, int32_t velocity, int32_t pan,
                      int32_t volume, int32_t bend, uint32_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(patchv);
  if (p == nullptr) return SNDERR_ARG;
  if (size < PATL_HEADER || std::memcmp(p, "PATl", 4) != 0) return SNDERR_TYPE;
  if (p[4] != 1) return SNDERR_VERSION;
  // Only a resolved patch has had its offsets checked against its size.
  if (p[5] != 1) return SNDERR_ARG;
  if (velocity == -1) velocity = 127;
  if (velocity < 0 || velocity > 127) return SNDERR_ARG;
  if (key == -1) key = 60;
  if (key < 0 || key > 127) return SNDERR_ARG;

  // Offsets in the patch count from the field that holds them, not from the patch's start.
  const uint8_t* table = p + 12 + int32_t(getle32(p + 12));
  const uint8_t* tm = nullptr;
  for (int32_t t = 0; t < p[7]; ++t) {
    const uint8_t* c = table + t * PATL_TIMBRE;
    // The first timbre whose velocity and key ranges both fit wins, so the order of overlapping
    // timbres matters.
    if (velocity >= c[0] && velocity <= c[1] && key >= c[2] && key <= c[3]) {
      tm = c;
      break;
    }
  }
  if (tm == nullptr) return -1;
  if (volume == -1) volume = 127;
  if (pan == -1) pan = 64;
  if (volume < 0 || volume > 127 || pan < 0 || pan > 127) return SNDERR_ARG;

  auto curve = [](const uint8_t* field) -> const uint8_t* {
    const int32_t off = int32_t(getle32(field));
    return off == 0 ? nullptr : field + off;
  };
  const uint8_t* volcurve = curve(tm + 24);
  const int8_t* pancurve = reinterpret_cast<const int8_t*>(curve(tm + 28));
  const int8_t* bendcurve = reinterpret_cast<const int8_t*>(curve(tm + 32));
  const uint8_t* env = tm + 36 + int32_t(getle32(tm + 36));

  // Pans centre on 64, so each sum takes 64 off: 64 and 80 give an offset of 80, and a caller's
  // pan of 0 then gives 16.
  int32_t panoffset = p[10] + tm[16] - 64;
  if (int8_t(tm[17]) != 0) panoffset += iSNDrandom(int8_t(tm[17]));
  panoffset = clamp127(panoffset);
  int32_t finalpan = clamp127(panoffset + pan - 64);
  if (pancurve != nullptr) finalpan = clamp127(pancurve[finalpan]);
  if (bend == -1) bend = tm[12];
  // One key is 100 units: with tm[9] at 60, key 62 adds 200.
  int32_t base = int16_t(getle16(p + 8)) + int16_t(getle16(tm + 20)) - (tm[9] - key) * 100;
  if (int16_t(getle16(tm + 22)) != 0) base += iSNDrandom(int16_t(getle16(tm + 22)));

  iSNDlock();
  int32_t handle = -1;
  const int32_t v = iSNDallocvoices(getle32(tm + 4), tm[15] < 1 ? 1 : tm[15], tm[8], &handle);
  if (v < 0) {
    iSNDunlock();
    return v;
  }
  SoundVoice& sv = sndvoices[v];
  sv.volcurve = volcurve;
  sv.pancurve = pancurve;
  sv.bendcurve = bendcurve;
  sv.playtype = p[6];
  sv.group = 0;
  sv.lead = 0;
  sv.fadestep = 0;
  // Fade levels keep 16 fraction bits, so that small steps per tick add up.
  sv.fadelevel = volume << 16;
  int32_t vv = p[11] * int8_t(tm[18]) / 127;
  if (int8_t(tm[19]) != 0) vv += iSNDrandom(int8_t(tm[19]));
  sv.voicevolume = uint8_t(clamp127(vv) * velocity / 127);
  sv.panoffset = int8_t(panoffset);
  sv.pan = uint8_t(finalpan);
  sv.basepitch = int16_t(base);
  sv.bendrange = int16_t(tm[13] * 100);
  sv.bend = uint8_t(bend);
  iSNDcalcpitch(v);
  sv.envelope = env;
  sv.envstep = 0;
  sv.envticks = firstduration(env);
  // Worked in 64 bits and then limited: a level of 40000 would give 2621440000, past INT32_MAX.
  const int64_t level = int64_t(int32_t(getle32(env + 4))) * 65536;
  sv.envlevel = level > INT32_MAX ? INT32_MAX : level < INT32_MIN ? INT32_MIN : int32_t(level);
  sv.envindex = 0;
  sv.envcount = tm[10];
  sv.byte11 = tm[11];
  sv.bank = uint8_t(bank);
  sv.tag1b = 15;
  sv.patch = p;
  iSNDcalcvol(v);

  const uint8_t* header = tm + PATL_SAMPLE;
  const int32_t send = tm[14] * sndstate.mastereffect / 127;
  const uint32_t dataoff = getle32(header + 24);
  // Speech data carries no length of its own: tell the decoder where the patch ends.
  if (header[7] == MIXCOMP_SPEECH || header[7] == MIXCOMP_SPEECH2)
    iSNDspeechsetlength(p + dataoff, dataoff < size ? int32_t(size - dataoff) : 0);
  const int32_t r = iSNDplaytimbre(header, p + dataoff, sv.playtype, v, sv.pan, sv.effvolume,
                                   sv.pitch, send);
  // The group is still 0 here, so iSNDvoicedone frees the entry at once. The error takes the
  // handle's place.
  if (r < 0) {
    iSNDvoicedone(v);
    handle = r;
  }
  iSNDunlock();
  return handle;
}

// ---- Per-handle controls --------------------------------------------------

int32_t SNDvol(SoundHandle handle, int32_t volume) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (volume < 0 || volume > 127) return SNDERR_ARG;
  iSNDlock();
  const int32_t v = iSNDcheckhandle(handle);
  if (v >= 0)
    forgroup(v, [volume](int32_t i) {
      sndvoices[i].fadelevel = volume << 16;
      // Without this a running fade would carry the level away from the new volume.
      sndvoices[i].fadestep = 0;
      iSNDcalcvol(i);
      iSNDvol(i, sndvoices[i].effvolume);
    });
  iSNDunlock();
  return v < 0 ? SNDERR_ARG : 0;
}

int32_t SNDpan(SoundHandle handle, int32_t pan) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (pan < 0 || pan > 127) return SNDERR_ARG;
  iSNDlock();
  const int32_t v = iSNDcheckhandle(handle);
  if (v >= 0)
    forgroup(v, [pan](int32_t i) {
      SoundVoice& sv = sndvoices[i];
      // Starts from the caller's pan, not the voice's present one, so repeated calls do not drift
      // and layers keep their spacing.
      int32_t p = clamp127(pan + sv.panoffset - 64);
      if (sv.pancurve != nullptr) p = clamp127(sv.pancurve[p]);
      sv.pan = uint8_t(p);
      iSNDpan(i, p);
    });
  iSNDunlock();
  return v < 0 ? SNDERR_ARG : 0;
}

int32_t SNDpitchbend(SoundHandle handle, int32_t bend) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (bend < 0 || bend > 127) return SNDERR_ARG;
  iSNDlock();
  const int32_t v = iSNDcheckhandle(handle);
  if (v >= 0)
    forgroup(v, [bend](int32_t i) {
      sndvoices[i].bend = uint8_t(bend);
      iSNDcalcpitch(i);
      iSNDpitchbend(i, sndvoices[i].pitch);
    });
  iSNDunlock();
  return v < 0 ? SNDERR_ARG : 0;
}

int32_t SNDfade(SoundHandle handle, int32_t duration, int32_t volume) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (volume < -1 || volume > 127) return SNDERR_ARG;
  // Avoids a division by zero below; the single step then covers the whole distance.
  if (duration <= 0) duration = 1;
  iSNDlock();
  const int32_t v = iSNDcheckhandle(handle);
  if (v >= 0)
    forgroup(v, [duration, volume](int32_t i) {
      SoundVoice& sv = sndvoices[i];
      // Multiplied rather than shifted because volume may be -1, which puts the target below zero.
      sv.fadetarget = volume * 65536;
      // From 127 to 0 in 100 steps this is -8323072 / 100 = -83230, the remainder being dropped.
      sv.fadestep = (sv.fadetarget - sv.fadelevel) / duration;
    });
  iSNDunlock();
  return v < 0 ? SNDERR_ARG : 0;
}

int32_t SNDgetvol(SoundHandle handle) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  iSNDlock();
  const int32_t v = iSNDcheckhandle(handle);
  // Reads the handle's own voice only, even in a group.
  const int32_t r = v < 0 ? SNDERR_ARG : sndvoices[v].effvolume;
  iSNDunlock();
  return r;
}

int32_t SNDtimeremaining(SoundHandle handle) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  iSNDlock();
  const int32_t v = iSNDcheckhandle(handle);
  int32_t r = SNDERR_ARG;
  if (v >= 0) {
    if (sndvoices[v].group == 0) {
      r = iSNDtimeremaining(v);
    } else {
      // The group's answer is the longest time among its sounding voices, so a kept lead does not
      // cut it short; -1024 is the floor.
      r = -1024;
      forgroup(v, [&r](int32_t i) {
        const int32_t t = iSNDtimeremaining(i);
        if (t > r) r = t;
      });
    }
  }
  iSNDunlock();
  return r;
}

int32_t SNDstop(SoundHandle handle) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  iSNDlock();
  const int32_t v = iSNDcheckhandle(handle);
  if (v >= 0) forgroup(v, iSNDstopvoice);
  iSNDunlock();
  return v < 0 ? SNDERR_ARG : 0;
}

int32_t SNDdone(SoundHandle handle) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  // A stale, negative or never issued handle counts as done.
  return iSNDcheckhandle(handle) < 0 ? 1 : 0;
}
