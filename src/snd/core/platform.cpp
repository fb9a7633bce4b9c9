// Between the voices and the sound hardware: starts a voice's sample by its
// playback method (the software mixer, the mixer with a Pro-Logic matrix, or
// a 3D buffer of the back-end), routes level, pitch and stop requests, and
// services the output back-end once per server tick.
//
// With no back-end entries filled in, nothing is serviced and the mixer's
// voices simply run: the system then plays silently, as it must with no
// audio device.
#include <cmath>
#include <cstring>

#include "lib/sys/fatal.h"
#include "snd/core/patch_format.h"
#include "snd/core/sndcore.h"
#include "snd/mix/pan.h"
#include "snd/mix/mixer.h"
#include "snd/mix/speech.h"

// Playback state for each voice, indexed by voice number. iSNDplaytimbre and iSNDplatformplay fill
// an entry when a sound starts, and the pan, volume, pitch, stop and time calls then work from it
// without going back to the patch. The method in the entry decides whether such a call goes to the
// mixer or to the back-end's 3D buffer.
PlatformVoice sndplatformvoices[SND_VOICES];

namespace {

// Zero means no playable format; both start functions turn it into SNDERR_TYPE before the mixer is
// called.
int32_t formatcode(int32_t bits, int32_t channels) {
  if (bits == 16 && channels == 1) return SND_FMT_16MONO;
  if (bits == 16 && channels == 2) return SND_FMT_16STEREO;
  if (bits == 8 && channels == 1) return SND_FMT_8MONO;
  if (bits == 8 && channels == 2) return SND_FMT_8STEREO;
  return 0;
}

// Centre pan 64 maps to azimuth 0, pan 0 to -16384 and pan 127 to 16128. Stored in the unsigned
// azimuth field, -16384 becomes 49152, so readers who want the sign must cast back to 16 bits
// signed.
int32_t panazimuth(int32_t pan) { return (pan - 64) * 256; }

bool ds3davailable() { return iSND3davailable(); }

int32_t unsupported(const char* fn) {
  FATAL("%s - UNSUPPORTED 3D PLAYBACK METHOD.\n", fn);
  return SNDERR_TYPE;
}

}  // namespace

// Both conditions matter: a filled create3dbuf entry does not count while another driver is
// active.
bool iSND3davailable() {
  return sndstate.activedriver == SND_DRIVER_DIRECTSOUND && sndbackend.create3dbuf != nullptr;
}

// Starts a sample of a plain patch from its "TMpl" header. Such a sample has no playback method of
// its own, so it goes to the mixer and follows the pan. The result is that of iSNDmixstart, or an
// error code when the header is refused.
int32_t iSNDplaytimbre(const uint8_t* header, const uint8_t* data, int32_t playtype, int32_t voice, int32_t pan,
                       int32_t volume, int32_t pitch, int32_t send) {
  PlatformVoice& pv = sndplatformvoices[voice];
  // The entry may still describe a Pro-Logic or 3D sound that used this voice before, so the
  // method and position are reset before the first early return.
  pv.method = SNDMETHOD_MIXER;
  pv.followspan = 1;
  pv.azimuth = 0;
  pv.elevation = 0;
  if (std::memcmp(header, "TMpl", 4) != 0) {
    FATAL("iSNDplaytimbre - INVALID TIMBRE ID.\n");
    return SNDERR_TYPE;
  }
  if (header[4] != 0) {
    FATAL("iSNDplaytimbre - INVALID TIMBRE VERSION.\n");
    return SNDERR_VERSION;
  }
  const int32_t bits = header[5], channels = header[6];
  const int32_t format = formatcode(bits, channels);
  if (format == 0) {
    FATAL("iSNDplaytimbre - INVALID SAMPLE FORMAT.\n");
    return SNDERR_TYPE;
  }
  int32_t frames = int32_t(getle32(header + 12));
  int32_t loopstart = int32_t(getle32(header + 16));
  int32_t loopend = int32_t(getle32(header + 20));
  // This play type takes neither length nor loop from the header; iSNDplatformplay treats it alike
  // and also passes no data pointer.
  if (playtype == 2) {
    frames = 0;
    loopstart = loopend = -1;
  } else {
    if (loopstart < -1) loopstart = -1;
    if (loopend < -1) loopend = -1;
    // A loop needs a start inside the sample; none given loops from the top.
    if (loopend > 0 && loopstart < 0) loopstart = 0;
  }
  // The unbent sample rate is kept because iSNDpitchbend computes each new step from it and
  // iSNDtimeremaining divides by it.
  pv.rate = getle16(header + 10);
  pv.bits = uint8_t(bits);
  pv.channels = uint8_t(channels);
  pv.compression = header[7];
  pv.frames = uint32_t(frames);
  const uint32_t step = iSNDcalcrate(pv.rate, sndstate.outputrate, pitch);
  int32_t left = 0, right = 0;
  iSNDpanlevels(pan, volume, &left, &right);
  // The 0 before send is the priority, which iSNDplatformplay instead takes from the sample's
  // tags.
  return iSNDmixstart(voice, uint32_t(format), pv.compression, playtype, data, frames, loopstart, loopend, left,
                      right, step, 0, send);
}

// Starts a sample of a tagged patch; tags points into the patch just after the 0xFD marker.
// iSNDplatformresolve must have run on the sample first, because its field is read here as a data
// offset or a 3D buffer number. With follows set the position comes from the pan, otherwise from
// azimuth and elevation.
int32_t iSNDplatformplay(int32_t platform, const uint8_t* tags, const uint8_t* patch, uint32_t size,
                         int32_t playtype, int32_t voice, int32_t pan, int32_t volume, int32_t pitch, int32_t send,
                         int32_t azimuth, int32_t elevation, int32_t follows) {
  PlatformVoice& pv = sndplatformvoices[voice];
  pv.method = SNDMETHOD_MIXER;
  pv.followspan = uint8_t(follows);
  pv.azimuth = uint16_t(azimuth);
  pv.elevation = int16_t(elevation);
  if (platform != 0) {
    FATAL("iSNDplatformplay - INVALID PLATFORM SUBTYPE.\n");
    return SNDERR_TYPE;
  }
  PtSample s;
  if (!ptreadsample(patch, size, uint32_t(tags - patch), s)) return SNDERR_TYPE;
  pv.method = uint8_t(s.method);
  if (playtype == 2) {
    s.frames = 0;
    s.loopstart = s.loopend = -1;
  } else if (s.loopend > 0 && s.loopstart < 0) {
    s.loopstart = 0;
  }
  pv.rate = uint16_t(s.rate);
  pv.bits = uint8_t(s.bits);
  pv.channels = uint8_t(s.channels);
  pv.compression = uint8_t(s.compression);
  pv.frames = uint32_t(s.frames);
  int32_t left = 0, right = 0;
  switch (s.method) {
    case SNDMETHOD_MIXER:
      if (follows) iSNDpanlevels(pan, volume, &left, &right);
      else iSNDposlevels(azimuth, elevation, volume, &left, &right);
      break;
    case SNDMETHOD_PROLOGIC: {
      if (s.channels != 1) {
        FATAL("iSNDplatformplay - DOLBY PRO-LOGIC SOUNDS SHOULD MUST BE MONO.\n");
        return SNDERR_TYPE;
      }
      if (follows) {
        pv.azimuth = uint16_t(panazimuth(pan));
        pv.elevation = 0;
      }
      // The new levels are worked out with the voice's previous ones as input, so every call must
      // store its result for the next, as iSNDpan and iSNDvol also do.
      iSNDprologiclevels(pv.azimuth, pv.elevation, volume, &left, &right, pv.prevleft, pv.prevright);
      pv.prevleft = int8_t(left);
      pv.prevright = int8_t(right);
      break;
    }
    case SNDMETHOD_DS3D: {
      if (s.channels != 1 || s.compression != 0) {
        FATAL("iSNDplatformplay - DIRECTSOUND 3D CAN ONLY PLAY MONO UNCOMPRESSED SOUNDS.\n");
        return SNDERR_TYPE;
      }
      if (!ds3davailable() || sndbackend.play3d == nullptr) {
        FATAL("iSNDplatformplay - CANNOT PLAY DIRECT SOUND 3D FORMAT IN EMULATION MODE.\n");
        return SNDERR_TYPE;
      }
      if (follows) {
        pv.azimuth = uint16_t(panazimuth(pan));
        pv.elevation = 0;
      }
      // Pitch is in cents, so 1200 doubles the rate: a 22050 Hz sample is started at 44100.
      const int32_t frequency = int32_t(std::lround(double(iSNDcentstoratio(pitch)) * s.rate));
      // The field holds the number that create3dbuf returned. This return leaves the function
      // before the format check and the mixer start, which concern mixed voices only.
      return sndbackend.play3d(getle32(s.field), voice, s.looped ? 1 : 0, frequency, volume, pv.azimuth,
                               pv.elevation);
    }
    default:
      return unsupported("iSNDplatformplay");
  }
  const int32_t format = formatcode(s.bits, s.channels);
  // Checked after the switch, when the voice's entry is already filled in; on failure nothing has
  // been started.
  if (format == 0) {
    FATAL("iSNDplatformplay - UNSUPPORTED SAMPLE FORMAT.\n");
    return SNDERR_TYPE;
  }
  const uint32_t step = iSNDcalcrate(s.rate, sndstate.outputrate, pitch);
  const int32_t priority = s.priority < 0 ? 0 : s.priority > 100 ? 100 : s.priority;
  // The data field holds the sample's offset from the patch start.
  const uint32_t dataoff = getle32(s.field);
  // Play type 2 gets a null pointer, which also skips the speech length below. That length falls
  // back to 0 when the offset is not below size, since the unsigned subtraction would otherwise
  // wrap to a huge value.
  const uint8_t* data = playtype == 2 ? nullptr : patch + dataoff;
  // Speech data carries no length of its own: tell the decoder where the patch ends.
  if (data != nullptr && (s.compression == MIXCOMP_SPEECH || s.compression == MIXCOMP_SPEECH2))
    iSNDspeechsetlength(data, dataoff < size ? int32_t(size - dataoff) : 0);
  return iSNDmixstart(voice, uint32_t(format), s.compression, playtype, data, s.frames, s.loopstart, s.loopend,
                      left, right, step, priority, send);
}

// Prepares a tagged sample for playing by rewriting its field inside the patch. Returns 8 when the
// field now holds a data offset, 7 when it holds a 3D buffer number, and a negative value on
// failure. The field is written little-endian, as iSNDplatformplay reads it, although the tag
// stream itself is big-endian.
int32_t iSNDplatformresolve(uint8_t* tags, uint8_t* patch, void* base, uint32_t size) {
  PtSample s;
  if (!ptreadsample(patch, size, uint32_t(tags - patch), s)) return -1;
  // The data's offset from the patch start; an address does not fit the
  // field on this machine, so playing adds the patch's address.
  const int64_t off = int64_t(s.dataoffset) + (base != nullptr ? static_cast<uint8_t*>(base) - patch : 0);
  if (s.method != SNDMETHOD_DS3D) {
    // With separate sample data the offset still counts from the patch: a base 1000 bytes past the
    // patch and a data offset of 40 store 1040.
    putle32(s.field, uint32_t(off));
    return 8;
  }
  if (s.compression != 0) {
    FATAL("iSNDplatformresolve - DS 3D BUFFERS MUST NOT BE COMPRESSED.\n");
    return SNDERR_TYPE;
  }
  // Without a 3D device the patch is refused; a damaged or foreign file must
  // not end the program.
  if (!ds3davailable()) return SNDERR_TYPE;
  // The buffer is created while the patch is being resolved, not when it is played, so the driver
  // must already be active by then.
  const uint32_t buffer = sndbackend.create3dbuf(s.channels, s.bits, s.rate, s.frames, s.loopstart, s.loopend,
                                                 patch + off);
  if (buffer == 0) {
    FATAL("iSNDplatformresolve - ERROR CREATING DS 3D BUFFER.\n");
    return -1;
  }
  putle32(s.field, buffer);
  return 7;
}

// Undoes iSNDplatformresolve by releasing the 3D buffer whose number is in the field. Mixer
// samples own nothing here and give 0, as does a description that cannot be read.
int32_t iSNDplatformunresolve(uint8_t* tags, uint8_t* patch, uint32_t size) {
  PtSample s;
  if (!ptreadsample(patch, size, uint32_t(tags - patch), s)) return 0;
  if (s.method == SNDMETHOD_DS3D && sndbackend.removebuf != nullptr) return sndbackend.removebuf(getle32(s.field));
  return 0;
}

// Suspension holds back only the DirectSound service; the wave-out service runs regardless of that
// flag.
void iSNDplatformservice() {
  if (sndstate.activedriver == SND_DRIVER_DIRECTSOUND && !sndstate.suspended) {
    if (sndbackend.directservice != nullptr) sndbackend.directservice();
  } else if (sndstate.activedriver == SND_DRIVER_WAVEOUT) {
    if (sndbackend.waveoutserve != nullptr) sndbackend.waveoutserve();
  }
}

// Makes the voice follow the pan from now on, even if it was started with an explicit position.
// The pan argument is not stored here, while iSNDvol reads it from sndvoices, so the caller has to
// keep that value current.
int32_t iSNDpan(int32_t voice, int32_t pan) {
  PlatformVoice& pv = sndplatformvoices[voice];
  pv.followspan = 1;
  int32_t left = 0, right = 0;
  switch (pv.method) {
    case SNDMETHOD_MIXER:
      iSNDpanlevels(pan, sndvoices[voice].effvolume, &left, &right);
      return iSNDmixsetlevels(voice, left, right);
    case SNDMETHOD_PROLOGIC:
      iSNDprologiclevels(panazimuth(pan), 0, sndvoices[voice].effvolume, &left, &right, pv.prevleft, pv.prevright);
      pv.prevleft = int8_t(left);
      pv.prevright = int8_t(right);
      return iSNDmixsetlevels(voice, left, right);
    case SNDMETHOD_DS3D:
      return sndbackend.pos3d != nullptr ? sndbackend.pos3d(voice, panazimuth(pan), 0) : 0;
    default:
      return unsupported("iSNDpan");
  }
}

// Sets a new volume at an unchanged position. Left and right levels combine both, so they are
// recomputed from the pan or from the stored azimuth and elevation, whichever the voice follows.
int32_t iSNDvol(int32_t voice, int32_t volume) {
  PlatformVoice& pv = sndplatformvoices[voice];
  const int32_t pan = sndvoices[voice].pan;
  int32_t left = 0, right = 0;
  switch (pv.method) {
    case SNDMETHOD_MIXER:
      if (pv.followspan) iSNDpanlevels(pan, volume, &left, &right);
      else iSNDposlevels(pv.azimuth, pv.elevation, volume, &left, &right);
      return iSNDmixsetlevels(voice, left, right);
    case SNDMETHOD_PROLOGIC:
      if (pv.followspan)
        iSNDprologiclevels(panazimuth(pan), 0, volume, &left, &right, pv.prevleft, pv.prevright);
      else
        iSNDprologiclevels(pv.azimuth, pv.elevation, volume, &left, &right, pv.prevleft, pv.prevright);
      pv.prevleft = int8_t(left);
      pv.prevright = int8_t(right);
      return iSNDmixsetlevels(voice, left, right);
    case SNDMETHOD_DS3D:
      return sndbackend.vol3d != nullptr ? sndbackend.vol3d(voice, volume) : 0;
    default:
      return unsupported("iSNDvol");
  }
}

// The pitch is applied to the stored sample rate, not to the current step, so successive bends
// replace each other instead of adding up.
int32_t iSNDpitchbend(int32_t voice, int32_t pitch) {
  PlatformVoice& pv = sndplatformvoices[voice];
  switch (pv.method) {
    case SNDMETHOD_MIXER:
    case SNDMETHOD_PROLOGIC:
      return iSNDmixsetrate(voice, iSNDcalcrate(pv.rate, sndstate.outputrate, pitch));
    case SNDMETHOD_DS3D:
      return sndbackend.rate3d != nullptr
                 ? sndbackend.rate3d(voice, int32_t(std::lround(double(iSNDcentstoratio(pitch)) * pv.rate)))
                 : 0;
    default:
      return unsupported("iSNDpitchbend");
  }
}

int32_t iSNDstop(int32_t voice) {
  switch (sndplatformvoices[voice].method) {
    case SNDMETHOD_MIXER:
    case SNDMETHOD_PROLOGIC:
      return iSNDmixstop(voice);
    case SNDMETHOD_DS3D:
      // A missing stop entry is reported as -1, whereas missing position, volume and rate entries
      // count as success.
      return sndbackend.stopbuf != nullptr ? sndbackend.stopbuf(voice) : -1;
    default:
      return unsupported("iSNDstop");
  }
}

// Returns the time left in hundredths of a second, or a negative value when there is none to
// report.
int32_t iSNDtimeremaining(int32_t voice) {
  const PlatformVoice& pv = sndplatformvoices[voice];
  if (pv.method == SNDMETHOD_DS3D) {
    FATAL("iSNDtimeremaining - CAN'T REPORT TIME ON THIS TYPE OF BUFFER.\n");
    return SNDERR_TYPE;
  }
  const int32_t position = iSNDmixposition(voice);
  if (position < 0) return position;
  const int64_t remaining = int64_t(pv.frames) - position;
  // Play type 2 records 0 frames, so any position above 0 ends here with a negative result.
  if (remaining < 0) return int32_t(remaining);
  if (pv.rate == 0) return 0;
  // 64 bits are needed because the frames are multiplied by 100 before the division. 22050 frames
  // at 22050 Hz give 100.
  int64_t t = remaining * 100 / pv.rate;
  const int32_t p = sndvoices[voice].pitch;
  if (p >= 0) t = t * 1200 / (1200 + p);
  else t = t * (1200 - p) / 1200;
  return int32_t(t);
}

// Fills the buffer with a silent chunk in the voice's own encoding, so the byte count depends on
// the format. The caller's buffer must hold that many bytes.
void iSNDclearchunk(void* buffer, int32_t frames, int32_t voice) {
  const PlatformVoice& pv = sndplatformvoices[voice];
  uint8_t* b = static_cast<uint8_t*>(buffer);
  // A negative count would turn into a huge size in the casts below. Types 2 and 7 still clear
  // their 8 leading bytes at 0 frames.
  if (frames < 0) frames = 0;
  switch (pv.compression) {
    case 0:
      std::memset(b, 0, size_t(frames) * pv.channels * (pv.bits == 16 ? 2 : 1));
      break;
    case 2:
      // Mono packs two frames into a byte, rounded up, and stereo takes a byte per frame: 5 frames
      // clear 8 + 3 or 8 + 5 bytes.
      std::memset(b, 0, 8 + size_t(pv.channels == 1 ? (frames + 1) / 2 : frames));
      break;
    case 7:
      // Each 28 frames take 15 bytes per channel, and a partial block is not counted: 100 frames
      // make 3 blocks, so 8 + 45 bytes in mono and 8 + 90 in stereo.
      std::memset(b, 0, 8 + size_t(frames / 28) * 15 * (pv.channels == 1 ? 1 : 2));
      break;
    // For these two types the buffer is left as it was.
    case 8:
    case 9:
      break;
    default:
      FATAL("iSNDclearchunk - UNSUPPORTED COMPRESSION TYPE.\n");
  }
}
