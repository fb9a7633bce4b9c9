// Sound system start-up and shutdown, the device query, pause and resume,
// and the focus hook.
//
// The back-end is started and stopped by a handler on the library window
// thread; the caller posts the request and polls for its result. Every wait
// is bounded: a window thread or device that does not answer makes the call
// fail instead of hanging the game, and a request that was given up is
// ignored should the window thread reach it later.
#include <algorithm>
#include <atomic>

#include "lib/sys/fatal.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "lib/sys/winthread.h"
#include "os/audio.h"
#include "os/time.h"
#include "snd/core/sndcore.h"
#include "snd/drv/snddrv.h"
#include "snd/mix/mixer.h"

std::atomic<uint32_t> sndwaitlimit{5000};

namespace {

// Hand-over of one request between the caller and the window thread: its
// serial and its state in one word, so that a late handler of an abandoned
// request can never take a newer one for its own.
enum : uint64_t { REQ_IDLE, REQ_POSTED, REQ_RUNNING, REQ_DONE, REQ_ABANDONED };
std::atomic<uint64_t> request{REQ_IDLE};
std::atomic<uint32_t> reqserial{0};
std::atomic<int32_t> reqresult{0};
uint64_t reqword(uint32_t serial, uint64_t state) { return (uint64_t(serial) << 8) | state; }

int32_t requesteddriver = 0;
uint32_t requestedconfig = 0;

bool tickhooked = false;
bool activatehooked = false;
bool exitregistered = false;
// Set when a request was still running on the window thread as its wait
// ran out: the back-end may still be in use there, so the sound mutex is
// kept rather than freed under it.
std::atomic<bool> wedged{false};

void restoreatexit() { SNDrestore(); }
void activatehook(int active) { iSNDactivate(active); }

int32_t startproc() {
  sndstate.activedriver = 0;
  if (requesteddriver != SND_DRIVER_WAVEOUT && iSNDdirectprobe() > 0) {
    sndstate.activedriver = SND_DRIVER_DIRECTSOUND;
  } else {
    if (requesteddriver == SND_DRIVER_DIRECTSOUND) {
      FATAL("SNDinit - SND_DRIVER_DIRECTSOUND IS NOT A VALID DRIVER.\n");
      return SNDERR_NOTINIT;
    }
    const int32_t caps = iSNDwaveoutcaps();
    if (caps < 0) return caps;
    if (caps == 0) return SNDERR_NOTINIT;
    sndstate.activedriver = SND_DRIVER_WAVEOUT;
  }
  const int32_t rate = iSNDconfigrate(requestedconfig);
  if (rate == 0) {
    FATAL("SNDinit - NO VALID RATE PASSED IN.\n");
    return SNDERR_ARG;
  }
  sndstate.outputrate = rate;
  sndstate.config = requestedconfig;
  sndstate.suspended = 0;
  if (!exitregistered) {
    exitregistered = true;
    onexit(restoreatexit);
  }
  iSNDmixinit(requestedconfig, iSNDvoicedone);
  const int32_t r = sndstate.activedriver == SND_DRIVER_DIRECTSOUND ? iSNDdirectstart(requestedconfig)
                                                                    : iSNDwaveoutstart(requestedconfig);
  if (r < 0) return SNDERR_START;
  if (!tickhooked) {
    tickhooked = true;
    settickhook(iSNDtick);
  }
  if (!activatehooked) {
    activatehooked = true;
    setactivatehook(activatehook);
  }
  return 0;
}

int32_t stopproc() {
  if (tickhooked) {
    tickhooked = false;
    settickhook(nullptr);
  }
  if (activatehooked) {
    activatehooked = false;
    setactivatehook(nullptr);
  }
  // Under the sound lock: a server tick that began before the hook went
  // must not be servicing the device while it goes away.
  lockmutex(sndstate.mutex);
  if (sndstate.activedriver == SND_DRIVER_DIRECTSOUND) iSNDdirectstop();
  else if (sndstate.activedriver == SND_DRIVER_WAVEOUT) iSNDwaveoutstop();
  sndstate.activedriver = 0;
  sndbackend = SndBackend{};
  unlockmutex(sndstate.mutex);
  return 0;
}

int driverproc(WinDisplay*, os::hwnd, uint32_t, os::wparam wp, os::lparam lp, os::lresult*) {
  // A request the caller has given up on (or an old one) is not carried out.
  const uint32_t serial = uint32_t(wp);
  uint64_t expected = reqword(serial, REQ_POSTED);
  if (!request.compare_exchange_strong(expected, reqword(serial, REQ_RUNNING))) return 0;
  reqresult = lp == 0 ? startproc() : stopproc();
  request = reqword(serial, REQ_DONE);
  return 0;
}

// Posts a request to the window thread and waits for its result.
int32_t handover(os::lparam lp) {
  const uint32_t serial = reqserial.fetch_add(1) + 1;
  request = reqword(serial, REQ_POSTED);
  if (!sendwinmessage(WM_SND_DRIVER, lp, os::wparam(serial), 0)) {
    request = reqword(serial, REQ_IDLE);
    // With the window thread gone (the end of the program) nothing else can
    // be using the back-end: stop it here rather than leave the device on.
    if (lp != 0) return stopproc();
    return SNDERR_START;
  }
  // The handler's own waits on the device are bounded by the same limit,
  // so a device that does not answer ends them before this one gives up.
  const uint32_t limit = 2 * sndwaitlimit.load() + 1000;
  const uint32_t start = os::ticks();
  while (request.load() != reqword(serial, REQ_DONE)) {
    if (os::ticks() - start > limit) {
      uint64_t expected = reqword(serial, REQ_POSTED);
      if (request.compare_exchange_strong(expected, reqword(serial, REQ_ABANDONED))) {
        debugmsg(nullptr, 1, "iSNDdriverstart - THE WINDOW THREAD DID NOT TAKE THE REQUEST.\n");
        return SNDERR_START;
      }
      if (expected == reqword(serial, REQ_DONE)) break;
      wedged = true;
      debugmsg(nullptr, 1, "iSNDdriverstart - THE SOUND DEVICE DID NOT ANSWER.\n");
      return SNDERR_START;
    }
    threadsleep(0);
  }
  return reqresult.load();
}

}  // namespace

int32_t iSNDconfigrate(uint32_t config) {
  if (config & SND_RATE_22050) return 22050;
  if (config & SND_RATE_16000) return 16000;
  if (config & SND_RATE_32000) return 32000;
  if (config & SND_RATE_44100) return 44100;
  if (config & SND_RATE_11025) return 11025;
  if (config & SND_RATE_8000) return 8000;
  return 0;
}

int32_t SNDquerydevice(int32_t driver) {
  int32_t caps;
  if (driver == SND_DRIVER_DIRECTSOUND) {
    caps = iSNDdirectprobe();
  } else if (driver == SND_DRIVER_WAVEOUT) {
    caps = iSNDwaveoutcaps();
  } else {
    caps = iSNDdirectprobe();
    if (caps == 0) caps = iSNDwaveoutcaps();
  }
  return caps == 0 ? 0 : int32_t(uint32_t(caps) | SND_DEVICE_PRESENT);
}

int32_t SNDdevicelost() { return sndstate.initialised && os::audiolost() ? 1 : 0; }

uint32_t iSNDselectconfig(uint32_t flags, int32_t driver) {
  const uint32_t caps = uint32_t(SNDquerydevice(driver));
  const uint32_t wanted = flags == 0xFFFFFFFFu ? caps : flags & caps;
  const uint32_t format = wanted & 0xFF;
  const uint32_t rate = wanted & 0xFF00;
  const uint32_t options = flags == 0xFFFFFFFFu ? 0 : wanted & 0xFF0000;
  if (format == 0) {
    FATAL("SNDinit - NO FORMAT FLAG WAS SET, OR FORMAT IS NOT SUPPORTED BY HARDWARE.\n");
    return 0;
  }
  if (rate == 0) {
    FATAL("SNDinit - NO RATE FLAG WAS SET, OR RATE IS NOT SUPPORTED BY HARDWARE.\n");
    return 0;
  }
  uint32_t config = format & SND_FMT_16STEREO   ? SND_FMT_16STEREO
                    : format & SND_FMT_8STEREO  ? SND_FMT_8STEREO
                    : format & SND_FMT_16MONO   ? SND_FMT_16MONO
                                                : SND_FMT_8MONO;
  config |= rate & SND_RATE_22050   ? SND_RATE_22050
            : rate & SND_RATE_32000 ? SND_RATE_32000
            : rate & SND_RATE_16000 ? SND_RATE_16000
            : rate & SND_RATE_44100 ? SND_RATE_44100
            : rate & SND_RATE_11025 ? SND_RATE_11025
                                    : SND_RATE_8000;
  if (options & SND_3D_DIRECTSOUND) config |= SND_3D_DIRECTSOUND;
  return config;
}

int32_t iSNDdriverstart(uint32_t config, int32_t driver) {
  requesteddriver = driver;
  requestedconfig = config;
  if (timerhz.load() == 0) {
    FATAL("SNDinit - QVK TIMER MUST BE INITIALIZED BEFORE SNDINIT.\n");
    return SNDERR_ORDER;
  }
  // The back-end runs on the display's window thread, which the graphics
  // start-up opens.
  if (windisplay.window.load() == 0) {
    FATAL("SNDinit - QVK GRAPHICS MUST BE INITIALIZED BEFORE SNDINIT.\n");
    return SNDERR_ORDER;
  }
  setmsghandler(WM_SND_DRIVER, driverproc);
  return handover(0);
}

int32_t iSNDdriverstop() {
  if (sndstate.activedriver == 0) return SNDERR_NOTINIT;
  return handover(1);
}

int32_t SNDinit(uint32_t flags, int32_t driver) {
  if (sndstate.initialised) return 0;
  // No device at all: the game runs silent, no fatal error about formats.
  if (SNDquerydevice(driver) == 0) return SNDERR_NOTINIT;
  sndstate.mutex = allocmutex();
  iSNDresettables();
  const uint32_t config = iSNDselectconfig(flags, driver);
  const int32_t r = iSNDdriverstart(config, driver);
  if (r < 0) {
    // Undo what this call made; the mutex stays only while a wedged
    // request might still reach it.
    iSNDdriverstop();
    sndstate.activedriver = 0;
    sndbackend = SndBackend{};
    if (!wedged.load()) {
      freemutex(sndstate.mutex);
      sndstate.mutex = nullptr;
    }
    return r;
  }
  sndstate.initialised = 1;
  return 0;
}

void iSNDstopall() {
  for (const SoundVoice& v : sndvoices)
    if (v.state != SNDVOICE_FREE && v.handle >= 0) SNDstop(v.handle);
}

int32_t SNDrestore() {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  iSNDstopall();
  if (sndstate.bankshutdown != nullptr) sndstate.bankshutdown(-1);
  if (sndstate.streamshutdown != nullptr) sndstate.streamshutdown();
  const int32_t r = iSNDdriverstop();
  if (r < 0) return r;  // still running: keep the state and its mutex
  sndstate.initialised = 0;
  if (!wedged.load()) {
    freemutex(sndstate.mutex);
    sndstate.mutex = nullptr;
  }
  return r;
}

int32_t SNDpause() {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (sndstate.activedriver == SND_DRIVER_DIRECTSOUND) {
    iSNDlock();
    iSNDdirectstop();
    iSNDunlock();
  } else if (sndstate.activedriver == SND_DRIVER_WAVEOUT) {
    iSNDlock();
    iSNDwaveoutstop();
    iSNDunlock();
  }
  return 0;
}

int32_t SNDresume() {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (sndstate.activedriver == SND_DRIVER_DIRECTSOUND) {
    iSNDlock();
    iSNDdirectstart(sndstate.config);
    iSNDunlock();
  } else if (sndstate.activedriver == SND_DRIVER_WAVEOUT) {
    iSNDlock();
    iSNDwaveoutstart(sndstate.config);
    iSNDunlock();
  }
  return 0;
}

void iSNDactivate(int32_t active) {
  if (sndstate.activedriver == SND_DRIVER_WAVEOUT) {
    iSNDlock();
    if (active) iSNDwaveoutstart(sndstate.config);
    else iSNDwaveoutstop();
    iSNDunlock();
  } else if (sndstate.activedriver == SND_DRIVER_DIRECTSOUND) {
    iSNDlock();
    if (sndstate.config & SND_3D_DIRECTSOUND) {
      // The 3D buffers live on, but the streaming buffer must not keep
      // looping its last mixed chunk while nothing refills it.
      const uint32_t stream = iSNDdirectstreambuffer();
      if (active) {
        if (stream != 0) {
          uint32_t bytes = 0;
          if (uint8_t* p = os::bufferbytes(stream, &bytes))
            std::fill(p, p + bytes, uint8_t((sndstate.config & (SND_FMT_16MONO | SND_FMT_16STEREO)) ? 0 : 0x80));
          os::playbuffer(stream, true);
        }
        sndstate.suspended = 0;
      } else {
        sndstate.suspended = 1;
        if (stream != 0) os::stopbuffer(stream);
      }
    } else if (active) {
      iSNDdirectstart(sndstate.config);
    } else {
      iSNDdirectstop();
    }
    iSNDunlock();
  }
}
