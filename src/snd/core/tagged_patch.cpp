// Tagged patches: layers of parameter tags, each with a sample description;
// one request starts every layer that matches its key and velocity, and the
// voices so started form a group. Also the random variation of both kinds.
#include <cstring>
#include <vector>

#include "lib/sys/fatal.h"
#include "lib/sys/fixed.h"
#include "snd/core/patch_format.h"
#include "snd/core/sndcore.h"

namespace {

// Per-layer defaults; tags 0x00, 0x1B and 0x24 are kept across layers.
constexpr int32_t kDefaults[PT_PARAMS] = {
    1,   0,  127, 0,  127, -1, 0, 60, -1, 1, 0, 1, 64, 0, 127, 0, 0, 0, 0,
    0,   0,  0,   0,  0,   0,  0, 0,  15, 127, 0, 0, 0, 0, 0,  0, 0, 0};

bool keptparam(int tag) { return tag == 0x00 || tag == 0x1B || tag == 0x24; }

// One segment, held at 127: the envelope of a layer without tag 0x19.
const uint8_t kDefaultEnvelope[8] = {0xFF, 0xFF, 0xFF, 0xFF, 127, 0, 0, 0};

struct Params {
  int32_t v[PT_PARAMS];
  const uint8_t* ptr[PT_PARAMS];
};

void iSNDtaggedinitstate(Params& p) {
  p.v[0x00] = kDefaults[0x00];
  p.v[0x1B] = kDefaults[0x1B];
  p.v[0x24] = kDefaults[0x24];
}

void iSNDtaggeddefaults(Params& p) {
  for (int i = 0; i < PT_PARAMS; ++i) {
    if (!keptparam(i)) p.v[i] = kDefaults[i];
    p.ptr[i] = nullptr;
  }
}

// The address a table tag names (relative to its first data byte), or null.
const uint8_t* tableof(const Params& p, int tag) {
  if (p.v[tag] == 0 || p.ptr[tag] == nullptr) return nullptr;
  return p.ptr[tag] + p.v[tag];
}

// The layer's tables as addresses; on this machine they are never written
// back into the patch.
struct Tables {
  const uint8_t* volcurve;
  const uint8_t* pancurve;
  const uint8_t* bendcurve;
  const uint8_t* envelope;
  const uint8_t* tremolo;
  const uint8_t* vibrato;
};

Tables iSNDtaggedresolvetables(const Params& p) {
  return {tableof(p, 0x12), tableof(p, 0x15), tableof(p, 0x17),
          tableof(p, 0x19), tableof(p, 0x1D), tableof(p, 0x20)};
}

bool validperiod(int32_t period) { return period >= 1 && period <= 255; }

// Checks a sample description on its own (every one is resolved, whether
// a layer plays it or not).
bool checksample(const uint8_t* patch, uint32_t size, uint32_t at, PtSample& s) {
  if (!ptreadsample(patch, size, at, s)) return false;
  if (s.method != SNDMETHOD_MIXER && s.method != SNDMETHOD_PROLOGIC && s.method != SNDMETHOD_DS3D) return false;
  if (s.method == SNDMETHOD_PROLOGIC && s.channels != 1) return false;
  // A 3D sample needs its own mono, uncompressed buffer of the back-end;
  // without one the patch is refused here, before anything is written.
  if (s.method == SNDMETHOD_DS3D && (s.channels != 1 || s.compression != 0 || !iSND3davailable())) return false;
  return true;
}

// Checks one layer as it would be played: its tables inside the patch, an
// envelope without zero durations, and a sample that the mixer can play.
bool checklayer(const uint8_t* patch, uint32_t size, const Params& p, uint32_t sample, const uint8_t* base) {
  if (sample == 0) return false;
  const Tables t = iSNDtaggedresolvetables(p);
  for (const uint8_t* c : {t.volcurve, t.pancurve, t.bendcurve})
    if (c != nullptr && !sndinside(patch, size, c, SND_CURVE_BYTES)) return false;
  if (p.ptr[0x19] != nullptr && p.v[0x19] != 0) {
    const int32_t segments = p.v[0x09];
    if (segments < 1 || segments > 255) return false;
    if (!sndinside(patch, size, t.envelope, uint64_t(segments) * 8)) return false;
    for (int32_t s = 0; s < segments; ++s)
      if (int32_t(getle32(t.envelope + 8 * s)) == 0) return false;
  }
  if (t.tremolo != nullptr && validperiod(p.v[0x1E]) && !sndinside(patch, size, t.tremolo, uint32_t(p.v[0x1E])))
    return false;
  if (t.vibrato != nullptr && validperiod(p.v[0x21]) && !sndinside(patch, size, t.vibrato, uint32_t(p.v[0x21])))
    return false;
  PtSample s;
  if (!checksample(patch, size, sample, s)) return false;
  const int64_t off = int64_t(s.dataoffset) + (base != nullptr ? base - patch : 0);
  return sndchecksample(s.bits, s.channels, s.compression, s.rate, s.frames, s.loopstart, s.loopend, p.v[0x00],
                        off, size);
}

// Walks the whole stream the way a request does and checks every layer.
bool checkstream(const uint8_t* patch, uint32_t size, const uint8_t* base) {
  if (patch[2] != 0) return false;  // another platform's patch never plays here
  Params p{};
  iSNDtaggedinitstate(p);
  iSNDtaggeddefaults(p);
  PtReader r(patch, size);
  PtElement e;
  uint32_t sample = 0;
  bool any = false;
  while (r.next(e)) {
    if (e.marker) {
      if (e.tag == PT_SAMPLE) {
        sample = r.position();
        any = true;
        PtSample s;
        if (!checksample(patch, size, sample, s)) return false;
      } else if (e.tag == PT_LAYER_END || e.tag == PT_END) {
        if (!checklayer(patch, size, p, sample, base)) return false;
        if (e.tag == PT_END) return any;
        iSNDtaggeddefaults(p);
      }
      continue;
    }
    if (e.tag < PT_PARAMS && e.length <= 4) {
      p.v[e.tag] = iSNDreadbe(e.data, int32_t(e.length));
      p.ptr[e.tag] = e.data;
    }
  }
  return false;  // no end mark inside the patch
}

int32_t clamp127(int32_t v) { return v < 0 ? 0 : v > 127 ? 127 : v; }

int32_t sat32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

int16_t clamp16(int64_t v) { return int16_t(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v); }

// A request's value: -1 gives the default, anything else outside 0..127 is
// the caller's mistake.
int32_t defvalue(int32_t v, int32_t dflt, const char* fmt) {
  if (v == -1) return dflt;
  if (v < 0 || v > 127) FATAL(fmt, v);
  return v;
}

int32_t iSNDplaytaggedlayer(const uint8_t* patch, uint32_t size, uint32_t sample, const PlayDef* def,
                            const Params& p, int32_t key, int32_t velocity, int32_t patchpitch) {
  const Tables t = iSNDtaggedresolvetables(p);
  const int32_t volume = defvalue(def->volume, 127, "iSNDplaytaggedpatch - VOLUME OF %i OUT OF RANGE.\n");
  const int32_t pan = defvalue(def->pan, 64, "iSNDplaytaggedpatch - PAN OF %i OUT OF RANGE.\n");
  const int32_t bend = defvalue(def->bend, 64, "iSNDplaytaggedpatch - PITCH BEND OF %i OUT OF RANGE.\n");
  const int32_t fxlevel = defvalue(def->fxlevel, 127, "iSNDplaytaggedpatch - FXLEVEL0 OF %i OUT OF RANGE.\n");

  // Tag values are any 32-bit numbers: sums are taken in 64 bits.
  int64_t panvalue = p.v[0x0C];
  if (p.v[0x0D] != 0) panvalue += iSNDrandom(p.v[0x0D]);
  const int32_t layerpan = int32_t(panvalue < 0 ? 0 : panvalue > 127 ? 127 : panvalue);
  int32_t finalpan = clamp127(layerpan + pan - 64);

  int32_t handle = -1;
  const int32_t count = p.v[0x0B] < 1 ? 1 : p.v[0x0B];
  const int32_t v = iSNDallocvoices(uint32_t(p.v[0x05]), count, p.v[0x06], &handle);
  if (v < 0) return v;
  SoundVoice& sv = sndvoices[v];

  int64_t base = int64_t(p.v[0x10]) - (int64_t(p.v[0x07]) - key) * 100;
  if (p.v[0x24] != 0) base += patchpitch;
  if (p.v[0x11] != 0) base += iSNDrandom(p.v[0x11]);
  sv.basepitch = clamp16(base);
  sv.volcurve = t.volcurve;
  sv.pancurve = reinterpret_cast<const int8_t*>(t.pancurve);
  sv.bendcurve = reinterpret_cast<const int8_t*>(t.bendcurve);
  // The pan curve's entries are signed; a pan stays 0..127 whatever it says.
  if (sv.pancurve != nullptr) finalpan = clamp127(sv.pancurve[finalpan]);
  sv.playtype = uint8_t(p.v[0x00]);
  sv.bank = uint8_t(def->bank);
  sv.fadestep = 0;
  sv.fadetarget = 0;
  sv.fadelevel = volume << 16;
  int64_t vv = p.v[0x0E];
  if (p.v[0x0F] != 0) vv += iSNDrandom(p.v[0x0F]);
  sv.voicevolume = uint8_t((vv < 0 ? 0 : vv > 127 ? 127 : int32_t(vv)) * velocity / 127);
  sv.panoffset = int8_t(layerpan);
  sv.pan = uint8_t(finalpan);
  sv.bendrange = clamp16(int64_t(p.v[0x0A]) * 100);
  sv.bend = uint8_t(bend);

  // A layer without its own envelope holds at 127 for as long as it plays.
  const uint8_t* env = t.envelope != nullptr ? t.envelope : kDefaultEnvelope;
  sv.envelope = env;
  sv.envcount = uint8_t(t.envelope != nullptr ? p.v[0x09] : 1);
  sv.envindex = 0;
  sv.envlevel = sat32(int64_t(p.v[0x1C]) * 65536);
  int32_t duration = int32_t(getle32(env));
  if (duration < 0) duration = INT32_MAX;
  if (duration == 0) FATAL("iSNDplaytaggedpatch - ENVELOPE IS MALFORMED, ENCOUNTERED A DURATION OF 0.\n");
  sv.envticks = duration;
  sv.envstep = sat32((int64_t(int32_t(getle32(env + 4))) * 65536 - sv.envlevel) / duration);

  sv.tremolo = nullptr;
  sv.tremoloperiod = sv.tremolopos = 0;
  if (t.tremolo != nullptr && validperiod(p.v[0x1E])) {
    sv.tremolo = reinterpret_cast<const int8_t*>(t.tremolo);
    sv.tremoloperiod = uint8_t(p.v[0x1E]);
    sv.tremolopos = p.v[0x1F] != 0 ? uint8_t(rand32() % sv.tremoloperiod) : 0;
  }
  sv.vibrato = nullptr;
  sv.vibratoperiod = sv.vibratopos = 0;
  sv.vibratodepth = 0;
  if (t.vibrato != nullptr && validperiod(p.v[0x21])) {
    sv.vibrato = reinterpret_cast<const int8_t*>(t.vibrato);
    sv.vibratoperiod = uint8_t(p.v[0x21]);
    sv.vibratodepth = int16_t(p.v[0x22]);
    sv.vibratopos = p.v[0x23] != 0 ? uint8_t(rand32() % sv.vibratoperiod) : 0;
  }
  iSNDcalcpitch(v);
  sv.tag1b = uint8_t(p.v[0x1B]);
  sv.byte11 = uint8_t(p.v[0x08]);
  sv.fxsend = uint8_t(p.v[0x13]);
  sv.fxlevel = uint8_t(fxlevel);
  sv.patch = patch;
  iSNDcalcvol(v);

  const int32_t send = sv.fxsend * sv.fxlevel * sndstate.mastereffect / 16129;
  const int32_t follows = def->position3d == 0 ? 1 : 0;
  const int32_t r = iSNDplatformplay(patch[2], patch + sample, patch, size, sv.playtype, v, sv.pan,
                                     sv.effvolume, sv.pitch, send, def->azimuth, def->elevation, follows);
  if (r < 0) {
    iSNDvoicedone(v);
    return -1;
  }
  return handle;
}

}  // namespace

int32_t iSNDrandom(int32_t range) {
  if (range < 0) range = 0;
  if (range > 65536) range = 65536;
  const int32_t r = int32_t((rand32() & 0x7FFFFFFFu) % 32768) - 16384;
  return int32_t(int64_t(r) * range / 16384);
}

uint8_t iSNDnewgroup() {
  for (;;) {
    sndstate.group = uint8_t(sndstate.group + 1);
    if (sndstate.group == 0) continue;
    bool used = false;
    for (const SoundVoice& v : sndvoices)
      if (v.state != SNDVOICE_FREE && v.group == sndstate.group) used = true;
    if (!used) return sndstate.group;
  }
}

int32_t iSNDresolvetaggedpatch(void* patch, void* base, uint32_t size) {
  uint8_t* p = static_cast<uint8_t*>(patch);
  if (size < 4 || p[0] != 'P' || p[1] != 'T') FATAL("iSNDresolvetaggedpatch - PATCH ID INCORRECT.\n");
  if (p[3] & 1) {
    // Twice into a bank is the caller's mistake; a file that merely says so
    // is damaged, and is refused like any other.
    for (SndBank* b : sndbanks)
      if (b != nullptr)
        for (int32_t i = 0; i < b->slots; ++i)
          if (b->table[i].patch == p)
            FATAL(
                "iSNDresolvetaggedpatch - PATCH IS ALREADY IN A RESOLVED STATE - DO NOT ADD TWICE WITHOUT "
                "REMOVING.\n");
    return -1;
  }
  if (!checkstream(p, size, static_cast<uint8_t*>(base))) return -1;
  const std::vector<uint8_t> saved(p, p + size);
  std::vector<uint32_t> resolved;
  int32_t r = -1;
  PtReader rd(p, size);
  PtElement e;
  while (rd.next(e)) {
    if (!e.marker) continue;
    if (e.tag == PT_END) break;
    if (e.tag == PT_SAMPLE) {
      r = iSNDplatformresolve(p + rd.position(), p, base, size);
      if (r < 0) break;
      resolved.push_back(rd.position());
    }
  }
  if (r >= 0) p[3] |= 1;
  // A table that overlaps a field just written would now read otherwise
  // than it was checked: such a patch is refused and put back as it was.
  if (r >= 0 && !checkstream(p, size, static_cast<uint8_t*>(base))) r = -1;
  if (r < 0) {
    for (uint32_t at : resolved) iSNDplatformunresolve(p + at, p, size);
    std::memcpy(p, saved.data(), size);
  }
  return r;
}

int32_t iSNDunresolvetaggedpatch(void* patch, uint32_t size) {
  uint8_t* p = static_cast<uint8_t*>(patch);
  if (size < 4 || p[0] != 'P' || p[1] != 'T') FATAL("iSNDresolvetaggedpatch - PATCH ID INCORRECT.\n");
  PtReader rd(p, size);
  PtElement e;
  while (rd.next(e)) {
    if (!e.marker) continue;
    if (e.tag == PT_END) break;
    if (e.tag == PT_SAMPLE) iSNDplatformunresolve(p + rd.position(), p, size);
  }
  p[3] &= uint8_t(~1u);
  return 0;
}

int32_t iSNDplaytaggedpatch(const void* patchv, const PlayDef* def, uint32_t size) {
  const uint8_t* patch = static_cast<const uint8_t*>(patchv);
  if (patch == nullptr || def == nullptr) return SNDERR_ARG;
  if (size < 4 || patch[0] != 'P' || patch[1] != 'T') FATAL("iSNDplaytaggedpatch - PATCH ID INCORRECT.\n");
  const int32_t velocity = defvalue(def->velocity, 127, "iSNDplaytaggedpatch - VELOCITY OF %i OUT OF RANGE.\n");
  const int32_t key = defvalue(def->key, 60, "iSNDplaytaggedpatch - KEYNUM OF %i OUT OF RANGE.\n");

  Params p{};
  iSNDtaggedinitstate(p);
  iSNDtaggeddefaults(p);
  int32_t patchpitch = 0;
  uint32_t sample = 0;
  int32_t handles[SND_VOICES];
  int32_t started = 0;

  iSNDlock();
  const uint8_t group = iSNDnewgroup();
  int32_t result = SNDERR_FULL;
  PtReader rd(patch, size);
  PtElement e;
  bool error = false;
  while (!error && rd.next(e)) {
    if (!e.marker) {
      if (e.tag < PT_PARAMS && e.length <= 4) {
        p.v[e.tag] = iSNDreadbe(e.data, int32_t(e.length));
        p.ptr[e.tag] = e.data;
        if (e.tag == 0x24) patchpitch = iSNDrandom(p.v[0x24]);
      }
      continue;
    }
    if (e.tag == PT_SAMPLE) {
      sample = rd.position();
      continue;
    }
    if (e.tag == PT_NOP) continue;
    // 0xFE or 0xFF: the layer is complete.
    // More matching layers than voices cannot all sound; the first 16 do.
    if (sample != 0 && started < SND_VOICES && velocity >= p.v[0x01] && velocity <= p.v[0x02] &&
        key >= p.v[0x03] && key <= p.v[0x04]) {
      const int32_t h = iSNDplaytaggedlayer(patch, size, sample, def, p, key, velocity, patchpitch);
      if (h < 0) {
        result = h;
        error = true;
        break;
      }
      handles[started++] = h;
    }
    if (e.tag == PT_END) break;
    iSNDtaggeddefaults(p);
  }
  if (error) {
    iSNDunlock();
    for (int32_t i = 0; i < started; ++i) SNDstop(handles[i]);
    return result;
  }
  if (started == 0) {
    iSNDunlock();
    return SNDERR_FULL;
  }
  // A later layer may have stolen an earlier one's voice; only voices that
  // still hold this request's handles join the group.
  for (int32_t i = 0; i < started; ++i) {
    SoundVoice& v = sndvoices[handles[i] & 31];
    if (v.handle != handles[i]) continue;
    v.group = started == 1 ? 0 : group;
    v.lead = 0;
  }
  SoundVoice& last = sndvoices[handles[started - 1] & 31];
  if (started > 1 && last.handle == handles[started - 1]) last.lead = 1;
  iSNDunlock();
  return handles[started - 1];
}
