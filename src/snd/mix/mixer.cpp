// The software mixer: set-up, voice control and the mixing pass.
#include "snd/mix/mixer.h"

#include <cstring>

#include "lib/sys/cpu.h"
#include "lib/sys/fatal.h"
#include "snd/mix/codecs.h"
#include "snd/mix/reverb.h"
#include "snd/mix/speech.h"
#include "snd/mix/stages.h"

// Mixes the active voices into one shared stereo buffer and converts it to the device's format.
// iSNDmixinit has to come first: it installs the decoders and a matching set of stages, which
// iSNDmixstart then wires into a voice. Each pass takes a voice through needed, decode, resample
// and mix, with an optional second mix into the send buffer that feeds the reverb. Voices add to
// the buffers, so these must be zero when a pass begins. Buffers and voice table are shared with
// no locking here, so calls must not overlap.
MixFunctions mixfunctions;
MixVoice mixvoices[MIX_VOICES];
// Log2 of the 32-bit words in a mix frame: 1 for two floats, 0 for a packed pair of 16-bit halves.
int32_t mixshift = 1;
// Output bytes of one full block; 1024 for 16-bit stereo is 256 frames of 4 bytes.
int32_t mixblockbytes;
// Blocks since a voice last fed the reverb; it starts at the limit so that no reverb runs before
// the first send.
int32_t mixidleblocks = 500;
// Nonzero while a voice holds that speech codec instance; the voice's codecinstance is the index
// here, or -1.
int32_t codecinstances[2];
void (*mixdonecallback)(int32_t voice);

namespace {

constexpr int32_t kReverbTailBlocks = 500;

// The shared buffers, used only inside one call.
alignas(16) unsigned char mixbuffer[MIX_MIXBYTES];
alignas(16) unsigned char sendbuffer[MIX_MIXBYTES];
// Sources are given decodebuffer + 8.
alignas(16) unsigned char decodebuffer[MIX_DECODEBYTES];
alignas(16) unsigned char resamplebuffer[MIX_RESAMPLEBYTES];
float floatbuffer[MIX_BLOCKFRAMES];

OutputFn mixoutput;
// Tells runreverb which sample layout the buffers hold, so it must change together with mixshift.
bool mmxinstalled;

void* decodestart() { return decodebuffer + 8; }
// Frame 10 is word 20 in the floating-point layout and word 10 in the packed one.
uint32_t* mixat(int32_t frame) { return reinterpret_cast<uint32_t*>(mixbuffer) + (frame << mixshift); }
uint32_t* sendat(int32_t frame) { return reinterpret_cast<uint32_t*>(sendbuffer) + (frame << mixshift); }

// Levels are signed, a negative one inverting the channel; -200 becomes -127, keeping the range
// symmetrical.
int8_t clamplevel(int32_t level) {
  return static_cast<int8_t>(level < -127 ? -127 : (level > 127 ? 127 : level));
}

// The 8-bit and 16-bit slots share functions because these stages read floats whatever the
// sample's width was; only the channel count matters.
void installfloatset() {
  MixFunctions& m = mixfunctions;
  m.mixstart[MIXF_8MONO] = m.mixstart[MIXF_16MONO] = iSNDfloatmixstartmono;
  m.mixstart[MIXF_8STEREO] = m.mixstart[MIXF_16STEREO] = iSNDfloatmixstartstereo;
  m.resamplelow[MIXF_8MONO] = m.resamplelow[MIXF_16MONO] = iSNDpointstartmono;
  m.resamplelow[MIXF_8STEREO] = m.resamplelow[MIXF_16STEREO] = iSNDpointstartstereo;
  m.resamplehigh[MIXF_8MONO] = m.resamplehigh[MIXF_16MONO] = iSNDlinearstartmono;
  m.resamplehigh[MIXF_8STEREO] = m.resamplehigh[MIXF_16STEREO] = iSNDlinearstartstereo;
  m.output[MIXF_8MONO] = iSNDfloatout8mono;
  m.output[MIXF_8STEREO] = iSNDfloatout8stereo;
  m.output[MIXF_16MONO] = iSNDfloatout16mono;
  m.output[MIXF_16STEREO] = iSNDfloatout16stereo;
  m.clear = iSNDfloatclear;
  m.leavemmx = iSNDfloatleavemmx;
  mixshift = 1;
  mmxinstalled = false;
}

// Send gain: follows the target levels at once, mono.
void updatesend(MixVoice& v) {
  if (v.sendlevel == 0) {
    v.sendgain = 0;
    return;
  }
  // Send level times the mean target level, over 128: 64 with targets 127 and 100 gives (64 * 113)
  // >> 7 = 56. Small products come to 0, which turns the send off.
  int32_t g = (v.sendlevel * ((v.targetleft + v.targetright) >> 1)) >> 7;
  // An inverted (Pro-Logic) pair can sum below zero; a negative send would
  // wrap in the unsigned gain, so it sends nothing instead.
  if (g < 0) g = 0;
  v.sendgain = static_cast<uint8_t>(g);
  if (v.setsendgain) v.setsendgain(&v.sendgainstate, g, g);
}

// Moves the levels one unit a frame towards their targets, mixing frame by
// frame from frame 0; answers the frames done.
int32_t levelramp(MixVoice& v, int32_t n, bool& fed) {
  int32_t i = 0;
  // Going from 0 to 3 takes three frames, mixed at 1, 2 and 3. A side that arrives first holds its
  // level while the other goes on.
  while ((v.left != v.targetleft || v.right != v.targetright) && i < n) {
    if (v.left != v.targetleft) v.left = static_cast<int8_t>(v.left + v.stepleft);
    if (v.right != v.targetright) v.right = static_cast<int8_t>(v.right + v.stepright);
    // Must precede the use of v.mix: the floating-point set replaces that pointer whenever the
    // levels call for another loop.
    v.setgain(&v.gain, v.left, v.right);
    const int32_t need = v.needed(&v.resampler, 1);
    void* src = decodestart();
    // Frame i stays uncounted, so iSNDmixblock decodes again from there and stops the voice if
    // that fails too.
    if (v.decode(v.codecstateptr, need, &src) < 0) break;
    void* out = resamplebuffer;
    v.resample(&v.resampler, 1, src, &out);
    v.mix(&v.gain, 1, out, mixat(i));
    if (v.sendgain) {
      v.sendmix(&v.sendgainstate, 1, out, sendat(i));
      fed = true;
    }
    ++i;
  }
  return i;
}

// Folds the send buffer to mono, empties it for the next pass, runs the reverb in place and adds
// the result to both sides of the mix.
void runreverb(int32_t frames) {
  const uint32_t* send = reinterpret_cast<const uint32_t*>(sendbuffer);
  if (mmxinstalled) {
    // MMX registers overlay the x87 ones, so MMX state has to be left before any floating-point
    // work.
    mixfunctions.leavemmx();
    for (int32_t i = 0; i < frames; ++i) {
      const uint32_t w = send[i];
      floatbuffer[i] = static_cast<float>(static_cast<int16_t>(w & 0xFFFF) + static_cast<int16_t>(w >> 16));
    }
    mixfunctions.clear(sendbuffer, frames * 2);
    iSNDfxreverb(frames, floatbuffer);
    uint32_t* mix = reinterpret_cast<uint32_t*>(mixbuffer);
    for (int32_t i = 0; i < frames; ++i) {
      const int32_t r = iSNDtruncsat(floatbuffer[i]);
      const uint32_t w = mix[i];
      // Saturated, since 30000 + 5000 would otherwise wrap to -30536.
      const int32_t l = iSNDsat16(static_cast<int16_t>(w & 0xFFFF) + r);
      const int32_t h = iSNDsat16(static_cast<int16_t>(w >> 16) + r);
      // The cast to 16 bits unsigned keeps a negative left sample from spreading its sign bits
      // over the right half.
      mix[i] = (static_cast<uint32_t>(static_cast<uint16_t>(h)) << 16) | static_cast<uint16_t>(l);
    }
  } else {
    const float* s = reinterpret_cast<const float*>(sendbuffer);
    for (int32_t i = 0; i < frames; ++i) floatbuffer[i] = s[2 * i] + s[2 * i + 1];
    mixfunctions.clear(sendbuffer, frames * 2);
    iSNDfxreverb(frames, floatbuffer);
    GainState unity{};
    MixFn mix = nullptr;
    SetGainFn setgain = nullptr;
    iSNDfloatmixstartmono(&unity, &mix, &setgain);
    // Until this call mix points at a loop that does nothing; 127 on both sides selects the
    // unscaled one, through the slot kept in unity.
    setgain(&unity, 127, 127);
    mix(&unity, frames, floatbuffer, mixbuffer);
  }
}

}  // namespace

bool iSNDmixusesmmx() { return mmxinstalled; }

void iSNDmixselectmmx() {
  if (!cpummx) return;
  MixFunctions& m = mixfunctions;
  m.mixstart[MIXF_8MONO] = iSNDmmxmixstart8mono;
  m.mixstart[MIXF_8STEREO] = iSNDmmxmixstart8stereo;
  m.mixstart[MIXF_16MONO] = iSNDmmxmixstart16mono;
  m.mixstart[MIXF_16STEREO] = iSNDmmxmixstart16stereo;
  const ResamplerStartFn rs[4] = {iSNDmmxresamplestart8mono, iSNDmmxresamplestart8stereo,
                                  iSNDmmxresamplestart16mono, iSNDmmxresamplestart16stereo};
  // Both qualities get the same resampler, so a voice's priority makes no difference in this set.
  for (int f = 0; f < 4; ++f) m.resamplelow[f] = m.resamplehigh[f] = rs[f];
  m.output[MIXF_8MONO] = iSNDmmxout8mono;
  m.output[MIXF_8STEREO] = iSNDmmxout8stereo;
  m.output[MIXF_16MONO] = iSNDmmxout16mono;
  m.output[MIXF_16STEREO] = iSNDmmxout16stereo;
  m.clear = iSNDmmxclear;
  m.leavemmx = iSNDmmxleavemmx;
  mixshift = 0;
  mmxinstalled = true;
}

int32_t iSNDmixinit(uint32_t flags, void (*donecallback)(int32_t voice)) {
  // Decoders must write the sample type the stages read; this and iSNDmixselectmmx both go by
  // cpummx, which keeps them in step.
  const bool integer = cpummx != 0;
  iSNDpcm8install(integer);
  iSNDpcm16install(integer);
  iSNDblockadpcminstall(integer);
  iSNDimainstall(integer);
  iSNDspeechinstall(integer);

  codecinstances[0] = codecinstances[1] = 0;
  // Built afresh on every start, so that the sources and the stages always
  // come from the same set.
  installfloatset();
  iSNDmixselectmmx();
  mixdonecallback = donecallback;

  if (flags & MIXFMT_16STEREO) {
    mixoutput = mixfunctions.output[MIXF_16STEREO];
    mixblockbytes = 1024;
  } else if (flags & MIXFMT_8STEREO) {
    mixoutput = mixfunctions.output[MIXF_8STEREO];
    mixblockbytes = 512;
  } else if (flags & MIXFMT_16MONO) {
    mixoutput = mixfunctions.output[MIXF_16MONO];
    mixblockbytes = 512;
  } else if (flags & MIXFMT_8MONO) {
    mixoutput = mixfunctions.output[MIXF_8MONO];
    mixblockbytes = 256;
  } else {
    return MIXERR_ARG;
  }
  constexpr uint32_t kRates = 0x2000 | 0x1000 | 0x800 | 0x400 | 0x200 | 0x100;
  // Some rate bit must be set, but nothing here depends on which one.
  if (!(flags & kRates)) return MIXERR_ARG;

  // A new start has no earlier sounds: a step left by the last session's
  // sound on a voice would change how the first sound on it starts.
  for (MixVoice& v : mixvoices) {
    v.active = 0;
    v.resampler = ResamplerState{};
  }
  mixfunctions.clear(mixbuffer, 512);
  mixidleblocks = kReverbTailBlocks;
  mixfunctions.clear(sendbuffer, 512);
  return 0;
}

int32_t iSNDmixstart(int32_t voice, uint32_t format, int32_t compression, int32_t playtype, const void* data,
                     int32_t frames, int32_t loopstart, int32_t loopend, int32_t left, int32_t right,
                     uint32_t rate, int32_t priority, int32_t send) {
  if (voice < 0 || voice >= MIX_VOICES) return MIXERR_ARG;
  MixVoice& v = mixvoices[voice];
  // A sound replaced while it plays gives its speech codec instance back.
  if (v.active && v.codecinstance >= 0) codecinstances[v.codecinstance] = 0;
  // Stays 0 until every check has passed, so a failed start leaves the voice silent. A sound
  // replaced this way gets no done callback.
  v.active = 0;
  v.codecinstance = -1;
  v.codecstateptr = v.codecstate;

  int base, fmt;
  if (format & MIXFMT_8MONO) {
    base = CODEC_PCM8MONO, fmt = MIXF_8MONO;
  } else if (format & MIXFMT_8STEREO) {
    base = CODEC_PCM8STEREO, fmt = MIXF_8STEREO;
  } else if (format & MIXFMT_16MONO) {
    base = CODEC_PCM16MONO, fmt = MIXF_16MONO;
  } else if (format & MIXFMT_16STEREO) {
    base = CODEC_PCM16STEREO, fmt = MIXF_16STEREO;
  } else {
    FATAL("iSNDmixstart - UNSUPPORTED SAMPLE FORMAT.\n");
    return MIXERR_UNSUPPORTED;
  }
  const MixStartFn mixstart = mixfunctions.mixstart[fmt];
  const ResamplerStartFn rsstart = priority > 25 ? mixfunctions.resamplehigh[fmt] : mixfunctions.resamplelow[fmt];

  int instance = -1;
  switch (compression) {
    case MIXCOMP_NONE:
      break;
    case MIXCOMP_BLOCKADPCM:
    case MIXCOMP_IMA:
      if (fmt != MIXF_16MONO && fmt != MIXF_16STEREO) {
        FATAL("iSNDmixstart - MALFORMED SAMPLE.\n");
        return MIXERR_MALFORMED;
      }
      // Each channel layout has three entries in a row (once, looped, streamed), so stereo lies 3
      // after mono.
      base = (compression == MIXCOMP_BLOCKADPCM ? CODEC_BLOCKMONO : CODEC_IMAMONO) + (fmt == MIXF_16STEREO ? 3 : 0);
      break;
    case MIXCOMP_SPEECH:
    case MIXCOMP_SPEECH2:
      if (fmt != MIXF_16MONO) {
        FATAL("iSNDmixstart - MALFORMED SAMPLE.\n");
        return MIXERR_MALFORMED;
      }
      base = CODEC_SPEECH;
      // The last free instance found wins, so instance 1 goes first.
      for (int i = 0; i < 2; ++i)
        if (!codecinstances[i]) instance = i;
      // The chosen instance is only marked as taken at the end, so a later failure does not leak
      // it.
      if (instance < 0) {
        FATAL("iSNDmixstart - MORE THAN %i INSTANCES OF VOXEL-TONE CODEC NOT SUPPORTED AT THIS TIME.\n", 2);
        return MIXERR_INSTANCES;
      }
      v.codecstateptr = iSNDspeechstate(instance);
      break;
    default:
      FATAL("iSNDmixstart - UNSUPPORTED COMPRESSION TYPE.\n");
      return MIXERR_UNSUPPORTED;
  }

  int index;
  if (playtype == MIXPLAY_MEMORY) {
    index = base + (loopend > 0 ? 1 : 0);
  } else if (playtype == MIXPLAY_STREAM) {
    index = base + 2;
  } else {
    FATAL("iSNDmixstart - UNSUPPORTED PLAY TYPE.\n");
    return MIXERR_NOTINITED;
  }

  const SrcStartFn start = sndcodectable[index];
  if (!start) {
    FATAL("iSNDmixstart - CODEC NOT INITED.\n");
    return MIXERR_NOTINITED;
  }
  start(v.codecstateptr, data, frames, loopstart, loopend, &v.decode, &v.position);

  if (!mixstart) {
    FATAL("iSNDmixstart - MIXING FUNCTION NOT INITED.\n");
    return MIXERR_NOTINITED;
  }
  v.setgain = v.setsendgain = nullptr;
  // The gain state keeps the address of v.mix, so a started voice must not be copied or moved. The
  // send has its own state and slot because its level differs.
  mixstart(&v.gain, &v.mix, &v.setgain);
  mixstart(&v.sendgainstate, &v.sendmix, &v.setsendgain);

  if (!rsstart) {
    FATAL("iSNDmixstart - RESAMPLING FUNCTION NOT INITED.\n");
    return MIXERR_NOTINITED;
  }
  rsstart(&v.resampler, &v.setrate, &v.needed, &v.resample);
  v.setrate(&v.resampler, rate < MIX_MAXSTEP ? rate : MIX_MAXSTEP);

  // Level and target start equal, so a new sound begins at its level without a ramp.
  v.left = v.targetleft = clamplevel(left);
  v.right = v.targetright = clamplevel(right);
  v.stepleft = v.stepright = 1;
  v.sendlevel = static_cast<uint8_t>(send < 0 ? 0 : (send > 127 ? 127 : send));
  updatesend(v);
  // Needed even without a ramp: mixstart leaves the gains at zero, and levelramp sets them only
  // while levels move.
  v.setgain(&v.gain, v.left, v.right);

  if (instance >= 0) {
    codecinstances[instance] = 1;
    v.codecinstance = static_cast<int8_t>(instance);
  }
  v.active = 1;
  return 0;
}

int32_t iSNDmixsetlevels(int32_t voice, int32_t left, int32_t right) {
  if (voice < 0 || voice >= MIX_VOICES || !mixvoices[voice].active) return -1;
  MixVoice& v = mixvoices[voice];
  v.targetleft = clamplevel(left);
  v.targetright = clamplevel(right);
  // The sign must point at the target, or the ramp would run away from it: 100 to 20 steps by -1
  // for 80 frames.
  v.stepleft = v.left >= v.targetleft ? -1 : 1;
  v.stepright = v.right >= v.targetright ? -1 : 1;
  updatesend(v);
  return 0;
}

int32_t iSNDmixsetrate(int32_t voice, uint32_t rate) {
  if (voice < 0 || voice >= MIX_VOICES || !mixvoices[voice].active) return -1;
  MixVoice& v = mixvoices[voice];
  v.setrate(&v.resampler, rate < MIX_MAXSTEP ? rate : MIX_MAXSTEP);
  return 0;
}

int32_t iSNDmixposition(int32_t voice) {
  if (voice < 0 || voice >= MIX_VOICES || !mixvoices[voice].active) return -1;
  MixVoice& v = mixvoices[voice];
  // Sources without a position function, such as looped and streamed IMA, answer -1.
  return v.position ? v.position(v.codecstateptr) : -1;
}

int32_t iSNDmixstop(int32_t voice) {
  if (voice < 0 || voice >= MIX_VOICES || !mixvoices[voice].active) return -1;
  MixVoice& v = mixvoices[voice];
  iSNDmixsetlevels(voice, 0, 0);
  bool fed = false;
  // Fades out over at most 127 frames from frame 0 of the mix buffer, to be heard in the next
  // block. The zero targets have already shut the send, so fed stays false.
  levelramp(v, MIX_BLOCKFRAMES, fed);
  mixfunctions.leavemmx();
  v.active = 0;
  if (v.codecinstance >= 0) {
    codecinstances[v.codecinstance] = 0;
    v.codecinstance = -1;
  }
  // Called last, with the voice already free, so the callback can start a new sound on it.
  if (mixdonecallback) mixdonecallback(voice);
  return 0;
}

void iSNDmixblock(void* destination, int32_t frames) {
  if (frames <= 0 || !mixoutput) return;
  if (frames > MIX_BLOCKFRAMES) frames = MIX_BLOCKFRAMES;
  bool fed = false;
  for (int32_t n = 0; n < MIX_VOICES; ++n) {
    MixVoice& v = mixvoices[n];
    if (!v.active) continue;
    // The first d frames are mixed during the ramp; the rest follow in one run at a steady level.
    const int32_t d = levelramp(v, frames, fed);
    const int32_t remaining = frames - d;
    if (remaining <= 0) continue;
    const int32_t need = v.needed(&v.resampler, remaining);
    void* src = decodestart();
    if (v.decode(v.codecstateptr, need, &src) < 0) {
      iSNDmixstop(n);
      continue;
    }
    void* out = resamplebuffer;
    v.resample(&v.resampler, remaining, src, &out);
    v.mix(&v.gain, remaining, out, mixat(d));
    if (v.sendgain) {
      v.sendmix(&v.sendgainstate, remaining, out, sendat(d));
      fed = true;
    }
  }
  // The reverb's tail keeps sounding for 499 blocks after the last feed.
  if (fed) {
    mixidleblocks = 0;
    runreverb(frames);
  } else if (++mixidleblocks < kReverbTailBlocks) {
    runreverb(frames);
  } else {
    // Held at the limit so that the count cannot grow without end during silence.
    mixidleblocks = kReverbTailBlocks;
  }
  mixoutput(frames, mixbuffer, destination);
  // Cleared after output, not before mixing, because iSNDmixstop may add a fade between passes.
  // Two words a frame is the floating-point size and more than covers the packed one.
  mixfunctions.clear(mixbuffer, frames * 2);
}

void iSNDmixbuf(void* destination, int32_t frames) {
  if (frames % 16 != 0) FATAL("iSNDmixbuf - FRAMES NOT A MULTIPLE OF 16.\n");
  unsigned char* d = static_cast<unsigned char*>(destination);
  while (frames > 0) {
    // 608 frames go out as 256, 256 and 96; only the last block may be short, so stepping by a
    // full block's bytes is right.
    iSNDmixblock(d, frames < MIX_BLOCKFRAMES ? frames : MIX_BLOCKFRAMES);
    frames -= MIX_BLOCKFRAMES;
    d += mixblockbytes;
  }
}
