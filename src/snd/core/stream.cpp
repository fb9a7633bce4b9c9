// The audio streamer.
#include "snd/core/stream.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "lib/sys/byteorder.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/fatal.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "os/time.h"
#include "snd/core/patch_format.h"
#include "snd/core/sndcore.h"
#include "snd/mix/codecs.h"
#include "snd/mix/speech.h"

namespace {

constexpr uint32_t TAG_SCHL = chunktag("SCHl");
constexpr uint32_t TAG_SCCL = chunktag("SCCl");
constexpr uint32_t TAG_SCDL = chunktag("SCDl");
constexpr uint32_t TAG_SCLL = chunktag("SCLl");

struct Queued {
  uint8_t* chunk;
  bool last;  // the end mark: this chunk ends the stream unplayed
};

// Every field below is guarded by the sound lock once the streamer runs.
CdStream* gStream = nullptr;
uint8_t gState = 0;  // 0 idle, 1 preloading, 2 playing
alignas(8) uint8_t gHeader[STREAM_HEADERBYTES];
uint32_t gHeaderBytes = 0;
bool gHeaderPresent = false;
int32_t gHandle = -1;
int32_t gVoice = 0;
uint8_t gRate = 0;
uint8_t gVolume = 0xFF, gPan = 0xFF, gBend = 0xFF, gEffect = 0xFF;
std::deque<Queued> gQueue;
uint8_t* gPlaying = nullptr;  // the chunk handed out last, kept until the next
int32_t gQueuedBytes = 0;
int32_t gLoaded = 0;
int32_t gPlayed = 0;
int32_t gTarget = 0;
uint8_t gEndFlag = 1;
uint8_t gSilence = 0;  // 0 normal, 1 last chunk played once, 2 starving

void freechunk(uint8_t* c) {
  if (c) freestreamchunk(gStream, c);
}

// The frames of a data chunk that its bytes really hold in the voice's
// encoding, so that no source reads past the chunk.
int32_t framesin(const uint8_t* chunk) {
  const uint32_t size = getle32(chunk + 4);
  int32_t frames = getle32s(chunk + 8);
  if (frames < 0) frames = 0;
  const PlatformVoice& pv = sndplatformvoices[gVoice];
  const int64_t avail = int64_t(size) - 12;
  if (pv.compression == 8 || pv.compression == 9) return frames;  // bounded by its byte count
  const int64_t prefix = pv.compression == 0 ? 0 : 8;
  auto fits = [&](int64_t f) {
    const int64_t b = sndsamplebytes(pv.bits, pv.channels, pv.compression, f);
    return b >= 0 && b + prefix <= avail;
  };
  if (fits(frames)) return frames;
  int64_t lo = 0, hi = frames;  // fits(lo) or lo == 0
  while (lo < hi) {
    const int64_t mid = (lo + hi + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  return int32_t(lo);
}

void take(uint8_t* c) {
  freechunk(gPlaying);
  gPlaying = c;
  gQueuedBytes -= int32_t(getle32(c + 4));
  ++gPlayed;
}

// The mixer's refill hook: the stream is ended only by a null buffer.
int32_t streamfill(void* state, int32_t* frames) {
  auto* head = static_cast<SndStreamHead*>(state);
  const uint8_t* data = nullptr;
  int32_t n = 0;
  iSNDstreamnextchunk(&data, &n);
  head->buffer = data;
  *frames = n;
  sndstreambytes = data ? int32_t(getle32(data - 12 + 4)) - 12 : -1;
  return 0;
}

// Handed out while nothing at all is queued: no frames, so the source plays
// silence and asks again.
alignas(8) const uint8_t kNothing[16] = {};

void shutdownhook() { SNDstreamrestore(); }

}  // namespace

void iSNDstreamreset() {
  sndstreamfill = streamfill;
  sndstate.streamshutdown = shutdownhook;
  gLoaded = gPlayed = 0;
  gQueuedBytes = 0;
  gQueue.clear();
  gPlaying = nullptr;
  gHandle = -1;
  gState = 0;
  gEndFlag = 1;
  gSilence = 0;
  // Added on every set-up: the restore removes it again.
  addsystemtask(iSNDstreamservice, 1, 0);
}

int32_t iSNDstreamchunk(uint8_t* chunk) {
  iSNDlock();
  const uint32_t tag = getbe32(chunk);
  const uint32_t size = getle32(chunk + 4);
  int32_t result;
  if (tag == TAG_SCDL) {
    if (size < 12) {
      freechunk(chunk);
      result = SNDERR_CHUNK;
    } else {
      gQueue.push_back({chunk, false});
      gQueuedBytes += int32_t(size);
      result = 3;
    }
  } else if (tag == TAG_SCHL) {
    // Only the buffer's worth of a longer header is used: a patch that does
    // not fit it fails to play, and the stream goes on silent.
    if (size < 8) {
      result = SNDERR_CHUNK;
    } else {
      const uint32_t n = std::min<uint32_t>(size - 8, STREAM_HEADERBYTES);
      std::memcpy(gHeader, chunk + 8, n);
      gHeaderBytes = n;
      gHeaderPresent = true;
      result = 1;
    }
    freechunk(chunk);
  } else if (tag == TAG_SCCL) {
    freechunk(chunk);
    result = 2;
  } else if (tag == TAG_SCLL) {
    if (size >= 12) loopstream(gStream, getle32(chunk + 8));
    freechunk(chunk);
    result = size >= 12 ? 4 : SNDERR_CHUNK;
  } else if (tag == TAG_SCEL) {
    if (gEndFlag == 0 && !gQueue.empty()) gQueue.back().last = true;
    freechunk(chunk);
    result = 5;
  } else {
    freechunk(chunk);
    result = SNDERR_CHUNK;
  }
  iSNDunlock();
  return result;
}

int iSNDstreamservice(int, int) {
  if (gState == 0 || !gStream) return 0;
  for (;;) {
    if (gState == 1 && gLoaded >= gTarget) break;
    const intptr_t r = getstreamchunk(gStream);
    if (r >= -9 && r <= 0) {
      if (r == STREAM_FAILED && gState == 2) {
        // The disc stream has failed: what is queued plays out, then the
        // voice ends instead of being fed silence for ever.
        iSNDlock();
        if (!gQueue.empty()) gQueue.back().last = true;
        iSNDunlock();
      }
      break;
    }
    const int32_t res = iSNDstreamchunk(reinterpret_cast<uint8_t*>(r));
    if (res < 0) {
      FATAL("iSNDstreamservice - ERROR PARSING CHUNK.");
      break;
    }
    if (gState == 1 && res == 3) ++gLoaded;
    if (gState == 2 && res == 1) break;
  }
  return 0;
}

int32_t SNDstreaminit(CdStream* stream, int32_t chunks, int32_t timeout, int32_t bufsize, uint8_t endflag) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (sndstate.streamshutdown) {
    FATAL("SNDstreaminit - AUDIO STREAMER ALREADY INITED. CALL SNDstreamrestore FIRST.");
    return SNDERR_ORDER;
  }
  if (bufsize <= 1024) {
    FATAL("SNDstreaminit - STREAMBUFSIZE %i IS TOO SMALL.  1024 BYTES MINIMUM", int(bufsize));
    return SNDERR_ARG;
  }
  if (chunks < 1) {
    FATAL("SNDstreaminit - %i IS AN INVALID NUMBER OF CHUNKS TO LOAD, MUST BE AT LEAST ONE.", int(chunks));
    return SNDERR_ARG;
  }
  if (gState != 0) {
    FATAL("SNDstreaminit - AUDIO STREAMER IS ALREADY ACTIVE.");
    return SNDERR_ORDER;
  }
  iSNDstreamreset();
  gStream = stream;
  gEndFlag = endflag;
  gTarget = chunks;
  gHeaderPresent = false;
  gState = 1;
  // The server's ticks measure the time-out; the wall clock bounds it too,
  // in case no server runs.
  const uint64_t deadline = iSNDservertickcount() + uint64_t(timeout < 0 ? 0 : timeout);
  const uint32_t start = os::ticks();
  const uint32_t wall = uint32_t(timeout < 0 ? 0 : timeout) * 10u + 100u;
  for (;;) {
    systemtask(0);
    iSNDstreamservice(0, 0);
    if (gLoaded >= gTarget || iSNDservertickcount() >= deadline || os::ticks() - start >= wall) break;
    threadsleep(1);
  }
  return gLoaded;
}

int32_t iSNDstreamplay() {
  if (gHandle != -1 && SNDdone(gHandle) == 0) return -1;
  if (!gHeaderPresent) return SNDERR_START;
  PlayDef def;
  SNDplaysetdef(&def);
  def.volume = int8_t(gVolume);
  def.pan = int8_t(gPan);
  def.bend = int8_t(gBend);
  def.fxlevel = int8_t(gEffect);
  iSNDlock();
  int32_t h = iSNDpatchresolve(gHeader, nullptr, gHeaderBytes);
  if (h >= 0) h = iSNDplaypatch(gHeader, &def, gHeaderBytes);
  if (h >= 0) {
    gHandle = h;
    gVoice = h & 31;
    gState = 2;
  }
  gHeaderPresent = false;
  iSNDunlock();
  return h;
}

int32_t SNDstreamstart(uint8_t rate, int32_t volume) {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (gState == 2) return SNDERR_START;
  gRate = rate;
  gVolume = volume < 0 ? 0xFF : uint8_t(volume > 127 ? 127 : volume);
  gPan = gBend = gEffect = 0xFF;
  return iSNDstreamplay();
}

int32_t iSNDstreamnextchunk(const uint8_t** data, int32_t* frames) {
  if (gQueue.empty()) {
    *data = kNothing + 12;
    *frames = 0;
    return gSilence == 2 ? 1 : 0;
  }
  if (gQueue.size() == 1) {
    Queued& q = gQueue.front();
    if (q.last) {
      freechunk(q.chunk);
      gQueuedBytes -= int32_t(getle32(q.chunk + 4));
      gQueue.pop_front();
      *data = nullptr;
      *frames = 0;
      return 0;
    }
    *data = q.chunk + 12;
    *frames = framesin(q.chunk);
    if (gSilence == 0) {
      gSilence = 1;
    } else if (gSilence == 1) {
      iSNDclearchunk(q.chunk + 12, *frames, gVoice);
      gSilence = 2;
    }
    return gSilence == 2 ? 1 : 0;
  }
  // The head has already been played (once, or as silence): drop it.
  if (gSilence != 0) {
    take(gQueue.front().chunk);
    gQueue.pop_front();
  }
  gSilence = 0;
  Queued q = gQueue.front();
  if (q.last && gQueue.size() == 1) return iSNDstreamnextchunk(data, frames);
  gQueue.pop_front();
  *data = q.chunk + 12;
  *frames = framesin(q.chunk);
  take(q.chunk);
  return 0;
}

void iSNDstreamflush() {
  for (const Queued& q : gQueue) freechunk(q.chunk);
  gQueue.clear();
  freechunk(gPlaying);
  gPlaying = nullptr;
  gQueuedBytes = 0;
}

int32_t iSNDstreamstop() {
  iSNDlock();
  if (gHandle >= 0) SNDstop(gHandle);
  iSNDstreamflush();
  gState = 0;
  iSNDunlock();
  removesystemtask(iSNDstreamservice);
  return 0;
}

int32_t SNDstreamstatus() {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (gState == 0) return SNDERR_NOSTREAM;
  return gPlayed;
}

int32_t SNDstreambufchunks() {
  if (gState == 0) return SNDERR_NOSTREAM;
  iSNDlock();
  const int32_t n = int32_t(gQueue.size()) - (gSilence == 2 ? 1 : 0);
  iSNDunlock();
  return n;
}

int32_t SNDstreamrestore() {
  if (!sndstate.initialised) return SNDERR_NOTINIT;
  if (!sndstate.streamshutdown) return SNDERR_NOSTREAM;
  iSNDstreamstop();
  removesystemtask(iSNDstreamservice);
  sndstate.streamshutdown = nullptr;
  gStream = nullptr;
  return 0;
}
