// The looping-buffer output back-end: the mixer's output is written into a
// buffer that the device plays round and round, kept a little ahead of the
// play cursor by the per-tick service, which adapts how far ahead it writes.
// Plain mode plays the primary buffer itself; 3D mode plays a secondary
// streaming buffer beside which the 3D buffers of the voices play.
#include <algorithm>

#include "lib/sys/fatal.h"
#include "os/audio.h"
#include "snd/core/sndcore.h"
#include "snd/drv/snddrv.h"
#include "snd/mix/mixer.h"

namespace {

// Frames of the primary buffer the device plays in plain mode.
constexpr int32_t PRIMARY_FRAMES = 8192;
constexpr int32_t STREAM_FRAMES_3D = 16384;

DirectState ds;
int32_t probeanswer = -1;
int32_t shift = 0;
int32_t align = 1;
os::AudioBuffer stream = 0;

int32_t formatof(uint32_t config, os::AudioFormat* f) {
  if (config & SND_FMT_16STEREO) *f = {f->rate, 2, 16};
  else if (config & SND_FMT_8STEREO) *f = {f->rate, 2, 8};
  else if (config & SND_FMT_16MONO) *f = {f->rate, 1, 16};
  else if (config & SND_FMT_8MONO) *f = {f->rate, 1, 8};
  else return -1;
  return 0;
}

void writepart(uint8_t* bytes, int32_t at, int32_t frames) {
  if (frames <= 0) return;
  iSNDmixbuf(bytes + size_t(at) * size_t(align), frames);
}

}  // namespace

const DirectState& iSNDdirectstate() { return ds; }
uint32_t iSNDdirectstreambuffer() { return ds.started ? stream : 0; }
void iSNDdirectforgetprobe() { probeanswer = -1; }

int32_t iSNDdirectprobe() {
  if (probeanswer >= 0) return probeanswer;
  // No device that opens: nothing to offer, and the driver falls back.
  if (!os::bufferspresent()) {
    probeanswer = 0;
    return 0;
  }
  // Every format and rate opens here: the layer converts to what the
  // hardware takes. The device mixes 3D buffers itself, so they are offered.
  int32_t answer = int32_t(SND_3D_DIRECTSOUND | SND_FMT_16STEREO | SND_FMT_8STEREO | SND_FMT_16MONO | SND_FMT_8MONO);
  answer |= int32_t(SND_RATE_8000 | SND_RATE_11025 | SND_RATE_16000 | SND_RATE_22050 | SND_RATE_32000 |
                    SND_RATE_44100);
  probeanswer = answer;
  return answer;
}

int32_t iSNDdirectstart(uint32_t config) {
  if (ds.started) iSNDdirectstop();
  ds.mode3d = (config & SND_3D_DIRECTSOUND) ? 1 : 0;
  os::AudioFormat f;
  f.rate = 0;
  if (config & SND_RATE_22050) f.rate = 22050;
  else if (config & SND_RATE_16000) f.rate = 16000;
  else if (config & SND_RATE_32000) f.rate = 32000;
  else if (config & SND_RATE_44100) f.rate = 44100;
  else if (config & SND_RATE_11025) f.rate = 11025;
  else if (config & SND_RATE_8000) f.rate = 8000;
  if (f.rate == 0) {
    FATAL("iSNDdirectstart - NO VALID RATE SPECIFIED.\n");
    return -1;
  }
  ds.lead = (f.rate / 30) & ~15;
  ds.margin = f.rate / 25;
  ds.goodticks = 0;
  ds.lastwrite = 0;
  ds.stalls = 0;
  ds.lastplay = 0xFFFFFFFFu;
  if (formatof(config, &f) != 0) {
    FATAL("iSNDdirectstart - NO VALID FORMAT SPECIFIED.\n");
    return -1;
  }
  align = f.blockalign();
  shift = align / 2;
  // The probe found a device: one that will not open again now (gone since,
  // while the output was paused or out of focus) is played silent, at its
  // pace, and reported lost, rather than ending the game.
  if (os::audioopen(f, true) != 0) {
    FATAL("iSNDdirectstart - COULDN'T CREATE DIRECTSOUND.\n");
    return -1;
  }
  ds.frames = ds.mode3d ? STREAM_FRAMES_3D : PRIMARY_FRAMES;
  stream = os::createbuffer(f, ds.frames, 0);
  if (stream == 0) {
    FATAL(ds.mode3d ? "iSNDdirectstart - COULDN'T CREATE SECONDARY BUFFER.\n"
                    : "iSNDdirectstart - COULDN'T CREATE PRIMARY BUFFER.\n");
    os::audioclose();
    return -1;
  }
  uint32_t bytes = 0;
  uint8_t* p = os::bufferbytes(stream, &bytes);
  writepart(p, 0, ds.frames);
  if (os::playbuffer(stream, true) != 0) {
    FATAL("iSNDdirectstart - COULDN'T PLAY SECONDARY BUFFER.\n");
    os::releasebuffer(stream);
    stream = 0;
    os::audioclose();
    return -1;
  }
  if (ds.mode3d) os::setdistancefactor(0.01f);
  sndbackend.directservice = iSNDdirectservice;
  iSNDdirectinstall3d(ds.mode3d != 0);
  ds.started = 1;
  return 0;
}

int32_t iSNDdirectstop() {
  if (ds.started) {
    ds.started = 0;
    if (os::stopbuffer(stream) != 0) FATAL("iSNDdirectstop - COULDN'T STOP PRIMARY BUFFER.\n");
  }
  if (stream != 0) {
    os::releasebuffer(stream);
    stream = 0;
  }
  // Closing the device leaves the 3D templates and channels as they are, so
  // that a pause or focus change does not lose the patches' buffers.
  if (os::audioisopen()) os::audioclose();
  return 0;
}

void iSNDdirectadapt(DirectState& s, uint32_t p, uint32_t l) {
  const uint32_t frames = uint32_t(s.frames);
  if (!(l + frames / 2 > p)) return;
  if (p + uint32_t(s.margin) / 2 > l) {
    const int32_t most = int32_t((frames * 127 / 256) & ~15u);
    s.lead = std::min((s.lead * 3 / 2) & ~15, most);
    s.goodticks = 0;
  }
  if (l - p > uint32_t(s.margin)) {
    if (++s.goodticks > 50) {
      s.goodticks = 0;
      s.lead = std::max(s.lead - 16, 64);
    }
  }
}

void iSNDdirectservice() {
  if (!ds.started) return;
  if (ds.mode3d) iSNDdirectreap();
  uint32_t play = 0, write = 0;
  if (os::bufferposition(stream, &play, &write) != 0) return;
  if (play == ds.lastplay) {
    if (++ds.stalls > 50) {
      ds.stalls = 0;
      os::playbuffer(stream, true);
      return;
    }
  } else {
    ds.stalls = 0;
  }
  ds.lastplay = play;
  const uint32_t p = play >> shift;
  int32_t w = int32_t((uint32_t(ds.lead) + p) & ~15u);
  if (w >= ds.frames) w -= ds.frames;
  const int32_t l = ds.lastwrite;
  iSNDdirectadapt(ds, p, uint32_t(l));
  uint32_t bytes = 0;
  uint8_t* b = os::bufferbytes(stream, &bytes);
  if (b == nullptr) return;
  if (w >= l) {
    writepart(b, l, w - l);
  } else {
    writepart(b, l, ds.frames - l);
    writepart(b, 0, w);
  }
  ds.lastwrite = w;
}
