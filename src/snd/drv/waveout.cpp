// The wave-out output back-end: a ring of equal blocks; the device reports
// each finished block and the sound server refills and re-queues them once
// per tick. The block size follows the device's own position granularity,
// measured when the back-end starts.
#include <atomic>
#include <memory>
#include <vector>

#include "lib/sys/fatal.h"
#include "lib/sys/threads.h"
#include "os/audio.h"
#include "os/time.h"
#include "snd/core/sndcore.h"
#include "snd/drv/snddrv.h"
#include "snd/mix/mixer.h"

namespace {

constexpr uint32_t WOM_DONE = 0x3BD;
constexpr int32_t MEASURE_FRAMES = 688;

// The header points into data and the device holds the header's address while the block is queued,
// so data must keep its size, and blocks sit behind unique_ptr so that growing the vector does not
// move them.
struct Block {
  std::vector<uint8_t> data;
  os::WaveHeader header;
};

os::AudioFormat wformat;
int32_t wframes = 0;
int32_t wcount = 0;
std::vector<std::unique_ptr<Block>> blocks;
// The oldest block in the ring, refilled next. Finished blocks are only counted, not identified,
// so this relies on the device finishing them in the order they were queued.
int32_t nextindex = 0;
// The device's thread counts finished blocks; the server reads both.
std::atomic<int32_t> completed{-1};
// True from just before the first write until a stop. While it is false, finished blocks are not
// counted and the server refills nothing.
std::atomic<bool> queued{false};
// Set when the block at nextindex is already mixed but the device refused it. Mixing it again
// would overwrite that stretch of sound.
int32_t retry = 0;
bool deviceopen = false;

void iSNDwaveoutdone(uintptr_t, uint32_t message, uintptr_t, uintptr_t, uintptr_t) {
  if (message == WOM_DONE && queued.load()) completed.fetch_add(1);
}

void donecallback(os::WaveHeader* header, uintptr_t instance) {
  iSNDwaveoutdone(0, WOM_DONE, instance, reinterpret_cast<uintptr_t>(header), 0);
}

// The rate must already be set in f, as each branch carries it over. When several format flags are
// set the first match wins, 16-bit stereo ahead of the rest.
int32_t formatof(uint32_t config, os::AudioFormat* f) {
  if (config & SND_FMT_16STEREO) *f = {f->rate, 2, 16};
  else if (config & SND_FMT_8STEREO) *f = {f->rate, 2, 8};
  else if (config & SND_FMT_16MONO) *f = {f->rate, 1, 16};
  else if (config & SND_FMT_8MONO) *f = {f->rate, 1, 8};
  else return -1;
  return 0;
}

void releaseblocks() { blocks.clear(); }

}  // namespace

int32_t iSNDwaveoutcaps() {
  if (!os::waveoutpresent()) return 0;
  // The layer takes all four formats at each of the wave-out rates.
  return 0x201 | 0x202 | 0x204 | 0x208 | 0x801 | 0x802 | 0x804 | 0x808 | 0x2001 | 0x2002 | 0x2004 | 0x2008;
}

int32_t iSNDwaveoutgranularity(int64_t n) {
  if (n < 1 || n > 65536) {
    FATAL("iSNDwaveoutbufsize - NUMFRAMES OF %i SEEMS ABNORMAL.\n", int(n));
    return 1024;
  }
  // Rounds up to a multiple of 16: 1000 + 15 = 1015, and clearing the low four bits gives 1008.
  return int32_t((n + 15) & ~int64_t(15));
}

int32_t iSNDwaveoutbufsize(int32_t channels, int32_t bits, int32_t rate) {
  const os::AudioFormat f{rate, channels, bits};
  // As in the looping-buffer back-end: a device gone since the probe is
  // stood in for by a silent one (reported lost), not a fatal error.
  if (os::waveoutopen(f, nullptr, 0, true) != os::MMSYSERR_NOERROR) {
    FATAL("iSNDwaveoutbufsize - ERROR OPENING WAVEOUT.\n");
    return -1;
  }
  std::vector<uint8_t> data(size_t(MEASURE_FRAMES) * size_t(f.blockalign()));
  iSNDmixbuf(data.data(), MEASURE_FRAMES);
  os::WaveHeader h;
  h.data = data.data();
  h.length = uint32_t(data.size());
  // Begin and end flags on one header make the block loop by itself: 100 passes of 688 frames are
  // 68,800 frames, about 3.1 s at 22,050 Hz, so the position has time to move while it is polled.
  h.flags = os::WHDR_BEGINLOOP | os::WHDR_ENDLOOP;
  h.loops = 100;
  if (os::waveoutwrite(&h) != os::MMSYSERR_NOERROR) {
    FATAL("iSNDwaveoutbufsize - ERROR WRITING TO WAVEOUT.\n");
    os::waveoutclose();
    return -1;
  }
  // The first step the position takes. A device whose position never moves
  // is given up on after the wait limit instead of being waited for forever.
  const int64_t first = os::waveoutposition();
  int64_t now = first;
  const uint32_t start = os::ticks();
  while (now == first) {
    if (os::ticks() - start > sndwaitlimit.load()) {
      debugmsg(nullptr, 1, "iSNDwaveoutbufsize - THE DEVICE POSITION DOES NOT MOVE.\n");
      os::waveoutclose();
      return -1;
    }
    threadsleep(1);
    now = os::waveoutposition();
  }
  // The block may still be looping here. The device has to give it back before the close, and
  // before h and data go out of scope.
  if (os::waveoutreset() != os::MMSYSERR_NOERROR) {
    FATAL("iSNDwaveoutbufsize - ERROR RESETTING WAVEOUT.\n");
    return -1;
  }
  if (os::waveoutclose() != os::MMSYSERR_NOERROR) {
    FATAL("iSNDwaveoutbufsize - ERROR CLOSING WAVEOUT.\n");
    return -1;
  }
  return iSNDwaveoutgranularity(now - first);
}

void iSNDwaveoutring(int32_t rate, int32_t granularity, int32_t* count, int32_t* frames) {
  int32_t f = granularity;
  const int32_t total = rate * 350 / 1000;
  int32_t n = total / f;
  // A remainder above a tenth of a block earns one more. At 11,025 Hz with 1008 frames, 3858 /
  // 1008 is 3 with 834 left over, so the ring gets 4.
  if (total % f > f / 10) ++n;
  if (n < 3) n = 3;
  // Halving drops an odd block, so the ring can shrink a little: 121 blocks of 128 frames become
  // 60 of 256, then 30 of 512, which is 15,360 frames instead of 15,488.
  while (n > 32) {
    n /= 2;
    f *= 2;
  }
  *count = n;
  *frames = f;
}

int32_t iSNDwaveoutstart(uint32_t config) {
  if (queued.load()) return -1;
  os::AudioFormat f;
  f.rate = 0;
  if (config & SND_RATE_22050) f.rate = 22050;
  else if (config & SND_RATE_11025) f.rate = 11025;
  else if (config & SND_RATE_44100) f.rate = 44100;
  if (f.rate == 0) {
    FATAL("iSNDwaveoutstart - NO VALID RATE SPECIFIED.\n");
    return -1;
  }
  if (formatof(config, &f) != 0) {
    FATAL("iSNDwaveoutstart - NO VALID FORMAT SPECIFIED.\n");
    return -1;
  }
  // Measuring opens and closes the device itself, so it comes before the open that playback uses.
  const int32_t granularity = iSNDwaveoutbufsize(f.channels, f.bits, f.rate);
  if (granularity <= 0) return -1;
  iSNDwaveoutring(f.rate, granularity, &wcount, &wframes);
  wformat = f;
  nextindex = 0;
  // Starting at -1 holds one finished block back: block 0 finishing gives 0, block 1 gives 1, and
  // only then does the server refill block 0.
  completed = -1;
  retry = 0;
  if (!deviceopen) {
    if (os::waveoutopen(f, donecallback, 0, true) != os::MMSYSERR_NOERROR) {
      FATAL("iSNDwaveoutstart - ERROR OPENING WAVEOUT.\n");
      return -1;
    }
    deviceopen = true;
  }
  releaseblocks();
  for (int32_t i = 0; i < wcount; ++i) {
    auto b = std::make_unique<Block>();
    b->data.resize(size_t(wframes) * size_t(f.blockalign()));
    b->header.data = b->data.data();
    b->header.length = uint32_t(b->data.size());
    b->header.user = uintptr_t(i);
    iSNDmixbuf(b->data.data(), wframes);
    blocks.push_back(std::move(b));
  }
  sndbackend.waveoutserve = iSNDwaveoutserve;
  // Must precede the writes, since a block finishing while this is false would go uncounted and
  // its refill would be lost.
  queued = true;
  for (auto& b : blocks) {
    if (os::waveoutwrite(&b->header) != os::MMSYSERR_NOERROR) {
      FATAL("iSNDwaveoutstart - ERROR WRITING TO WAVEOUT.\n");
      return -1;
    }
  }
  return 0;
}

void iSNDwaveoutserve() {
  // Catches up on several finished blocks in one tick. The count drops only after a successful
  // write, so a refused block remains owed.
  while (completed.load() > 0 && queued.load()) {
    Block& b = *blocks[size_t(nextindex)];
    if (!retry) iSNDmixbuf(b.data.data(), wframes);
    const int32_t r = os::waveoutwrite(&b.header);
    if (r == os::MMSYSERR_NOERROR) {
      retry = 0;
      completed.fetch_sub(1);
      if (++nextindex >= wcount) nextindex = 0;
      continue;
    }
    if (r == os::WAVERR_STILLPLAYING) {
      retry = 1;
      return;
    }
    switch (r) {
      case os::MMSYSERR_INVALHANDLE:
        FATAL("iSNDwaveoutserve - ERROR WRITING TO WAVEOUT, INVALID HANDLE.\n");
        break;
      case os::MMSYSERR_NODRIVER:
        FATAL("iSNDwaveoutserve - ERROR WRITING TO WAVEOUT, NO DRIVER.\n");
        break;
      default:
        FATAL("iSNDwaveoutserve - UNKNOWN ERROR %i WRITING TO WAVEOUT.\n", r);
        break;
    }
    return;
  }
}

int32_t iSNDwaveoutstop() {
  if (queued.load()) {
    // Cleared before the reset, so blocks handed back by it are not counted as played and the
    // server's loop ends.
    queued = false;
    if (os::waveoutreset() != os::MMSYSERR_NOERROR) {
      FATAL("iSNDwaveoutstop - ERROR RESETTING WAVEOUT.\n");
      return -1;
    }
  }
  if (deviceopen) {
    if (os::waveoutclose() != os::MMSYSERR_NOERROR) {
      FATAL("iSNDwaveoutstop - ERROR CLOSING WAVEOUT.\n");
      return -1;
    }
    deviceopen = false;
    // Freed only once the device is closed, because until then it may still hold their headers.
    releaseblocks();
  }
  return 0;
}

WaveoutState iSNDwaveoutstate() {
  // The sound server moves these on the timer thread, under the sound lock.
  iSNDlock();
  const WaveoutState state{wframes, wcount, nextindex, completed.load(), retry, uint8_t(deviceopen),
                           uint8_t(queued.load())};
  iSNDunlock();
  return state;
}
