// 3D buffers: a voice whose sample is marked for them plays on a buffer of
// its own, placed around the listener by azimuth and elevation; the layer
// below sets its gain and balance from that position and its volume.
//
// A patch's sample is copied once into a template buffer; each play
// duplicates the template into the voice's channel. The server's service
// frees channels whose buffer has stopped.
#include <cstring>

#include "lib/sys/fatal.h"
#include "lib/sys/fixed.h"
#include "os/audio.h"
#include "snd/core/sndcore.h"
#include "snd/drv/snddrv.h"

// Attenuation in hundredths of a decibel for each volume 0..127.
const int16_t ds3dvolume[DS3D_VOLUMES] = {
    -10000, -4286, -3868, -3572, -3342, -3154, -2995, -2858, -2736, -2628, -2529, -2440, -2357, -2281, -2210, -2143,
    -2081,  -2022, -1966, -1913, -1863, -1815, -1769, -1726, -1683, -1643, -1604, -1567, -1531, -1496, -1462, -1429,
    -1397,  -1367, -1337, -1308, -1279, -1252, -1225, -1199, -1174, -1149, -1125, -1101, -1078, -1055, -1033, -1011,
    -990,   -969,  -949,  -929,  -909,  -890,  -871,  -852,  -834,  -816,  -799,  -781,  -764,  -748,  -731,  -715,
    -699,   -683,  -668,  -652,  -637,  -622,  -608,  -593,  -579,  -565,  -551,  -538,  -524,  -511,  -498,  -485,
    -472,   -459,  -447,  -435,  -422,  -410,  -398,  -387,  -375,  -363,  -352,  -341,  -330,  -319,  -308,  -297,
    -286,   -276,  -265,  -255,  -245,  -234,  -224,  -214,  -205,  -195,  -185,  -176,  -166,  -157,  -147,  -138,
    -129,   -120,  -111,  -102,  -93,   -84,   -76,   -67,   -58,   -50,   -42,   -33,   -25,   -17,   -9,    0,
};

namespace {

// One channel per voice; the buffer also stands for its 3D interface.
os::AudioBuffer ds3dchan[SND_VOICES];

bool mode3d() { return iSNDdirectstate().mode3d != 0; }
bool validvoice(int32_t voice) { return voice >= 0 && voice < SND_VOICES; }

}  // namespace

void iSNDdirectinstall3d(bool on) {
  sndbackend.create3dbuf = on ? iSNDdirectcreate3dbuf : nullptr;
  sndbackend.removebuf = on ? iSNDdirectremovebuf : nullptr;
  sndbackend.play3d = on ? iSNDdirectplay3d : nullptr;
  sndbackend.pos3d = on ? iSNDdirectpos3d : nullptr;
  sndbackend.vol3d = on ? iSNDdirectvol : nullptr;
  sndbackend.rate3d = on ? iSNDdirectrate : nullptr;
  sndbackend.stopbuf = on ? iSNDdirectstopbuf : nullptr;
}

uint32_t iSNDdirectchannel(int32_t voice) { return validvoice(voice) ? ds3dchan[voice] : 0; }

uint32_t iSNDdirectcreate3dbuf(int32_t channels, int32_t bits, int32_t rate, int32_t frames, int32_t loopstart,
                               int32_t loopend, const uint8_t* data) {
  if (!mode3d()) {
    FATAL("iSNDdirectcreate3dbuf - 3D SUPPORT MUST FIRST BE INITIALIZED BY PASSING SND_3D_DIRECTSOUND FLAG TO "
          "SNDinit.\n");
    return 0;
  }
  if (frames <= 0 || data == nullptr) {
    FATAL("iSNDdirectcreate3dbuf - COULDN'T CREATE BUFFER.\n");
    return 0;
  }
  int32_t first = 0;
  if (loopend > 0) {
    // Only the loop is kept, clamped to the sample so that a bad loop in a
    // patch cannot make the copy read past its data.
    first = loopstart < 0 ? 0 : loopstart;
    const int32_t last = loopend < frames ? loopend : frames - 1;
    if (first <= last) frames = last - first + 1;
    else first = 0;
  }
  os::AudioFormat f{rate, channels, bits};
  const os::AudioBuffer b = os::createbuffer(f, frames, os::AUDIOBUF_3D);
  if (b == 0) {
    FATAL("iSNDdirectcreate3dbuf - COULDN'T CREATE BUFFER.\n");
    return 0;
  }
  uint32_t bytes = 0;
  uint8_t* p = os::bufferbytes(b, &bytes);
  const size_t a = size_t(f.blockalign());
  std::memcpy(p, data + size_t(first) * a, bytes);
  // Patches keep 8-bit samples signed; device buffers take them unsigned.
  if (bits == 8)
    for (uint32_t i = 0; i < bytes; ++i) p[i] ^= 0x80;
  return b;
}

int32_t iSNDdirectremovebuf(uint32_t buffer) {
  if (!mode3d()) return -1;
  if (os::releasebuffer(buffer) != 0) {
    FATAL("iSNDdirectremovebuf - COULDN'T REMOVE BUFFER.\n");
    return -1;
  }
  return 0;
}

void iSNDdirect3dposition(int32_t azimuth, int32_t elevation, float* x, float* y, float* z) {
  int32_t sa = 0, ca = 0, se = 0, ce = 0;
  fixsincos(azimuth, &sa, &ca);
  fixsincos(elevation, &se, &ce);
  // 65536 x (sin az cos el, sin el, cos az cos el), from 16.16 values.
  *x = float(sa) * float(ce) / 65536.0f;
  *y = float(se);
  *z = float(ca) * float(ce) / 65536.0f;
}

int32_t iSNDdirectpos3d(int32_t voice, int32_t azimuth, int32_t elevation) {
  if (!mode3d() || !validvoice(voice) || ds3dchan[voice] == 0) return -1;
  float x, y, z;
  iSNDdirect3dposition(azimuth, elevation, &x, &y, &z);
  if (os::setbufferposition(ds3dchan[voice], x, y, z) != 0) {
    FATAL("iSNDdirectpos3d - COULDN'T SET 3D POSITION.\n");
    return -1;
  }
  return 0;
}

int32_t iSNDdirectvol(int32_t voice, int32_t volume) {
  if (!mode3d()) return -1;
  if (!validvoice(voice)) {
    FATAL("iSNDdirectvol - CHAN %i OUT OF RANGE.\n", voice);
    return -1;
  }
  if (volume < 0 || volume > 127) {
    FATAL("iSNDdirectvol - VOL %i OUT OF RANGE.\n", volume);
    return -1;
  }
  if (ds3dchan[voice] == 0) {
    FATAL("iSNDdirectvol - ds3dchan[chan].lpdsb IS NULL.\n");
    return -1;
  }
  if (os::setbuffervolume(ds3dchan[voice], ds3dvolume[volume]) != 0) {
    FATAL("iSNDdirectvol - COULDN'T SET VOLUME.\n");
    return -1;
  }
  return 0;
}

int32_t iSNDdirectrate(int32_t voice, int32_t frequency) {
  if (!mode3d() || !validvoice(voice) || ds3dchan[voice] == 0) return -1;
  if (os::setbufferfrequency(ds3dchan[voice], frequency) != 0) {
    FATAL("iSNDdirectrate - COULDN'T SET RATE.\n");
    return -1;
  }
  return 0;
}

int32_t iSNDdirectplay3d(uint32_t buffer, int32_t voice, int32_t looped, int32_t frequency, int32_t volume,
                         int32_t azimuth, int32_t elevation) {
  if (!mode3d() || !validvoice(voice)) return -1;
  // A channel still held (its end not reaped yet) is let go first.
  if (ds3dchan[voice] != 0) {
    os::releasebuffer(ds3dchan[voice]);
    ds3dchan[voice] = 0;
  }
  const os::AudioBuffer b = os::duplicatebuffer(buffer);
  if (b == 0) {
    FATAL("iSNDdirectplay3d - COULDN'T DUPLICATE SOUND BUFFER.\n");
    return -1;
  }
  ds3dchan[voice] = b;
  iSNDdirectrate(voice, frequency);
  iSNDdirectvol(voice, volume < 0 ? 0 : volume > 127 ? 127 : volume);
  iSNDdirectpos3d(voice, azimuth, elevation);
  if (os::playbuffer(b, looped != 0) != 0) {
    FATAL("iSNDdirectplay3d - COULDN'T PLAY 3D BUFFER.\n");
    return -1;
  }
  return 0;
}

int32_t iSNDdirectstopbuf(int32_t voice) {
  // A free channel has nothing to stop; the caller finishes the voice.
  if (!mode3d() || !validvoice(voice) || ds3dchan[voice] == 0) return -1;
  if (os::stopbuffer(ds3dchan[voice]) != 0) {
    FATAL("iSNDdirectstopbuf - COULDN'T STOP BUFFER PLAYBACK.\n");
    return -1;
  }
  os::releasebuffer(ds3dchan[voice]);
  ds3dchan[voice] = 0;
  iSNDvoicedone(voice);
  return 0;
}

void iSNDdirectreap() {
  if (!mode3d()) return;
  for (int32_t v = 0; v < SND_VOICES; ++v)
    if (ds3dchan[v] != 0 && os::bufferstatus(ds3dchan[v]) != 1) iSNDdirectstopbuf(v);
}
