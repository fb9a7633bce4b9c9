// Audio output over one SDL device: looping buffers mixed in software, or a
// queue of wave-out blocks.
#include "os/audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "os/audio_internal.h"
#include "os/thread.h"
#include "os/time.h"

namespace os {

namespace {

// The ALSA library's error handler type; set to one that says nothing. The
// library is the one SDL loads itself, so the handler holds for SDL's use.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void quietalsahandler(const char*, int, const char*, int, const char*, ...) {}

void quietalsa() {
  static const bool done = [] {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return true;  // not on this machine: nothing to quiet
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(quietalsahandler);
    return true;  // the library stays loaded, with its handler
  }();
  (void)done;
}

}  // namespace

bool startsdlaudio() {
  quietalsa();
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

namespace {

struct Buffer {
  AudioFormat format;
  uint32_t flags = 0;
  std::shared_ptr<std::vector<uint8_t>> bytes;
  int32_t frames = 0;
  bool playing = false;
  bool looping = false;
  uint64_t pos = 0;  // 32.32 frame position (the fraction carries resampling)
  int32_t volume = 0;    // hundredths of a decibel
  int32_t frequency = 0;
  float x = 0, y = 0, z = 0;
  float gl = 1, gr = 1;  // gains the mix uses, from volume and position
};

enum class Mode { closed, buffers, waveout };

// Everything below is guarded by gLock, which the device's callback takes.
// Opening and closing (which waits for the callback) happen without it.
std::mutex gLock;
std::mutex gDeviceLock;  // serialises open and close
SDL_AudioDeviceID gDevice = 0;
Mode gMode = Mode::closed;
AudioFormat gFormat;
std::map<AudioBuffer, Buffer> gBuffers;
AudioBuffer gNextBuffer = 1;
float gDistanceFactor = 1.0f;
std::deque<WaveHeader*> gQueue;
WaveDoneFn gWaveDone = nullptr;
uintptr_t gWaveInstance = 0;
int64_t gWavePosition = 0;
// The mix of one stretch of a callback, left and right. A fixed array: the
// device's thread never allocates, whatever length SDL asks for, and a
// longer request is mixed in stretches of this size.
constexpr int32_t kMixFrames = AUDIO_CALLBACK_FRAMES;
int32_t gAccumulator[2 * kMixFrames];
std::atomic<bool> gHeld{false};
// Models a test takes away, as on a system without that driver.
std::atomic<bool> gRefused[3] = {false, false, false};
std::atomic<uint64_t> gFramesOut{0};

float dbgain(int32_t hundredths) {
  if (hundredths <= -10000) return 0.0f;
  return std::pow(10.0f, float(hundredths) / 2000.0f);
}

// Gains from the volume and, for a 3D buffer, its distance and direction.
void updategains(Buffer& b) {
  float g = dbgain(b.volume);
  float gl = g, gr = g;
  if (b.flags & AUDIOBUF_3D) {
    const float len = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    const float metres = len * gDistanceFactor;
    if (metres > AUDIO_MINDISTANCE) g *= AUDIO_MINDISTANCE / metres;
    // Balance: full level at the centre, the far side fades out toward a
    // sound straight to the side.
    const float p = len > 0 ? b.x / len : 0.0f;
    gl = g * (p > 0 ? 1.0f - p : 1.0f);
    gr = g * (p < 0 ? 1.0f + p : 1.0f);
  }
  b.gl = gl;
  b.gr = gr;
}

// Sample c of frame i as a 16-bit value.
inline int32_t sample(const uint8_t* d, const AudioFormat& f, int64_t i, int c) {
  if (f.bits == 8) return (int32_t(d[i * f.channels + c]) - 128) * 256;
  const uint8_t* p = d + (i * f.channels + c) * 2;
  return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

// Kept a call of its own, so that the ThreadSanitizer tree's suppression of
// the buffers' bytes (tests/tsan.supp) names it and nothing else.
[[gnu::noinline]] void mixbuffer(Buffer& b, int32_t* acc, int32_t frames) {
  const AudioFormat& f = b.format;
  const uint8_t* d = b.bytes->data();
  const int64_t n = b.frames;
  const int32_t hz = b.frequency > 0 ? b.frequency : f.rate;
  const uint64_t step = (uint64_t(hz) << 32) / uint64_t(gFormat.rate);
  const bool exact = step == (uint64_t(1) << 32);
  for (int32_t i = 0; i < frames; ++i) {
    int64_t k = int64_t(b.pos >> 32);
    if (k >= n) {
      if (!b.looping) {
        b.playing = false;
        b.pos = uint64_t(n) << 32;
        break;
      }
      k %= n;
      b.pos = (uint64_t(k) << 32) | (b.pos & 0xFFFFFFFFu);
    }
    int32_t l, r;
    if (exact) {
      l = sample(d, f, k, 0);
      r = f.channels == 2 ? sample(d, f, k, 1) : l;
    } else {
      // Linear interpolation toward the next frame (the first one when looping).
      int64_t k2 = k + 1;
      if (k2 >= n) k2 = b.looping ? 0 : k;
      const float t = float(b.pos & 0xFFFFFFFFu) / 4294967296.0f;
      const int32_t l0 = sample(d, f, k, 0), l1 = sample(d, f, k2, 0);
      l = int32_t(float(l0) + (float(l1) - float(l0)) * t);
      if (f.channels == 2) {
        const int32_t r0 = sample(d, f, k, 1), r1 = sample(d, f, k2, 1);
        r = int32_t(float(r0) + (float(r1) - float(r0)) * t);
      } else {
        r = l;
      }
    }
    acc[2 * i] += int32_t(std::lround(float(l) * b.gl));
    acc[2 * i + 1] += int32_t(std::lround(float(r) * b.gr));
    b.pos += step;
  }
}

void finishheader(WaveHeader* h) {
  h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
  h->offset = 0;
  if (gWaveDone) gWaveDone(h, gWaveInstance);
}

void mixwaveout(int32_t* acc, int32_t frames) {
  const int32_t align = gFormat.blockalign();
  int32_t i = 0;
  while (i < frames && !gQueue.empty()) {
    WaveHeader* h = gQueue.front();
    const uint32_t total = h->length / uint32_t(align);
    while (i < frames && h->offset < total) {
      acc[2 * i] = sample(h->data, gFormat, h->offset, 0);
      acc[2 * i + 1] = gFormat.channels == 2 ? sample(h->data, gFormat, h->offset, 1) : acc[2 * i];
      ++h->offset;
      ++i;
      ++gWavePosition;
    }
    if (h->offset >= total) {
      const bool loop = (h->flags & (WHDR_BEGINLOOP | WHDR_ENDLOOP)) == (WHDR_BEGINLOOP | WHDR_ENDLOOP);
      if (loop && h->loops > 1 && total > 0) {
        --h->loops;
        h->offset = 0;
      } else {
        gQueue.pop_front();
        finishheader(h);
      }
    }
  }
}

// Mixes frames (at most kMixFrames) of every playing source into the
// accumulator and writes them to out in the device's format.
void mixstretch(uint8_t* out, int32_t frames) {
  const int32_t align = gFormat.blockalign();
  int32_t* acc = gAccumulator;
  std::fill(acc, acc + size_t(frames) * 2, 0);
  if (!gHeld) {
    if (gMode == Mode::buffers) {
      for (auto& [id, b] : gBuffers)
        if (b.playing && b.frames > 0) mixbuffer(b, acc, frames);
    } else if (gMode == Mode::waveout) {
      mixwaveout(acc, frames);
    }
    gFramesOut += uint64_t(frames);
  }
  for (int32_t i = 0; i < frames; ++i) {
    int32_t l = acc[2 * i], r = acc[2 * i + 1];
    if (gFormat.channels == 1) l = r = (l + r) / 2;
    l = std::clamp(l, -32768, 32767);
    r = std::clamp(r, -32768, 32767);
    if (gFormat.bits == 8) {
      out[i * gFormat.channels] = uint8_t((l >> 8) + 128);
      if (gFormat.channels == 2) out[i * 2 + 1] = uint8_t((r >> 8) + 128);
    } else {
      uint8_t* p = out + i * align;
      p[0] = uint8_t(l);
      p[1] = uint8_t(l >> 8);
      if (gFormat.channels == 2) {
        p[2] = uint8_t(r);
        p[3] = uint8_t(r >> 8);
      }
    }
  }
}

void callback(void*, Uint8* stream, int len) {
  std::lock_guard<std::mutex> lock(gLock);
  const int32_t align = gFormat.blockalign();
  const int32_t frames = len / align;
  for (int32_t done = 0; done < frames;) {
    const int32_t n = std::min(kMixFrames, frames - done);
    mixstretch(stream + size_t(done) * size_t(align), n);
    done += n;
  }
  // Any bytes past the last whole frame.
  std::memset(stream + frames * align, gFormat.bits == 8 ? 0x80 : 0, size_t(len - frames * align));
}

bool validformat(const AudioFormat& f) {
  return (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) && f.rate >= 1000 &&
         f.rate <= 200000;
}

void quitaudio() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// On the test clock the device is a thread of ours that takes a callback's
// frames at the pace of game time (SDL's would take them at the wall
// clock's), so that the positions and ends of the game's buffers follow
// game time like everything else.
// The same thread stands in for a device SDL will not open again (see
// openmode): off the test clock it keeps the wall clock's pace.
constexpr SDL_AudioDeviceID kClockDevice = 0x7FFFFFFF;
struct ClockDevice {
  Thread* thread = nullptr;
  std::mutex m;
  ClockCondition stopped;
  bool stop = false;
  bool running = false;  // paused until SDL_PauseAudioDevice's stand-in starts it
} gClockDevice;

void clockdevicerun(void*) {
  const AudioFormat f = audioformat();
  const uint64_t periodUs = uint64_t(AUDIO_CALLBACK_FRAMES) * 1000000 / uint64_t(f.rate);
  std::vector<uint8_t> scratch(size_t(AUDIO_CALLBACK_FRAMES) * size_t(f.blockalign()));
  uint64_t due = microseconds() + periodUs;
  std::unique_lock<std::mutex> lk(gClockDevice.m);
  while (!gClockDevice.stop) {
    if (gClockDevice.stopped.waituntil(lk, due, [] { return gClockDevice.stop; })) break;
    due += periodUs;
    if (!gClockDevice.running) continue;
    lk.unlock();
    callback(nullptr, scratch.data(), int(scratch.size()));
    lk.lock();
  }
}

void pausedevice(SDL_AudioDeviceID d, bool pause) {
  if (d != kClockDevice) {
    SDL_PauseAudioDevice(d, pause ? 1 : 0);
    return;
  }
  std::lock_guard<std::mutex> lk(gClockDevice.m);
  gClockDevice.running = !pause;
}

SDL_AudioDeviceID startclockdevice() {
  {
    std::lock_guard<std::mutex> lk(gClockDevice.m);
    gClockDevice.stop = false;
    gClockDevice.running = false;
  }
  gClockDevice.thread = startthread(clockdevicerun, nullptr, 0);
  return gClockDevice.thread ? kClockDevice : 0;
}

SDL_AudioDeviceID opendevice(const AudioFormat& f, bool withcallback) {
  if (testclock()) {
    if (!withcallback) return kClockDevice;  // a probe: the device is there
    return startclockdevice();
  }
  if (!startsdlaudio()) return 0;
  SDL_AudioSpec want{}, have{};
  want.freq = f.rate;
  want.format = f.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = uint8_t(f.channels);
  want.samples = AUDIO_CALLBACK_FRAMES;
  want.callback = withcallback ? callback : nullptr;
  // SDL converts to whatever the hardware takes, so the callback always
  // sees exactly this format.
  const SDL_AudioDeviceID d = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (d == 0) quitaudio();
  return d;
}

void closedevice(SDL_AudioDeviceID d) {
  if (d == kClockDevice) {
    if (!gClockDevice.thread) return;
    {
      std::lock_guard<std::mutex> lk(gClockDevice.m);
      gClockDevice.stop = true;
      gClockDevice.stopped.notifyall();
    }
    jointhread(gClockDevice.thread);
    gClockDevice.thread = nullptr;
    return;
  }
  SDL_CloseAudioDevice(d);
  quitaudio();
}

// Set while the open device is the stand-in for one SDL would not open
// again: the clock device's thread, at the wall clock's pace.
std::atomic<bool> gSilent{false};

// Opens the device for a model; 0 on success, MMSYSERR_* otherwise.
int32_t openmode(const AudioFormat& f, Mode mode, bool orsilent) {
  if (!validformat(f)) return MMSYSERR_INVALPARAM;
  if (gRefused[int(mode)].load()) return MMSYSERR_NODRIVER;
  std::lock_guard<std::mutex> dl(gDeviceLock);
  if (gDevice != 0) return MMSYSERR_ALLOCATED;
  {
    std::lock_guard<std::mutex> lock(gLock);
    gFormat = f;
    gMode = mode;
    gFramesOut = 0;
    gWavePosition = 0;
  }
  SDL_AudioDeviceID d = opendevice(f, true);
  if (d == 0 && orsilent && !testclock()) {
    d = startclockdevice();
    gSilent = d != 0;
  }
  if (d == 0) {
    std::lock_guard<std::mutex> lock(gLock);
    gMode = Mode::closed;
    return MMSYSERR_NODRIVER;
  }
  gDevice = d;
  pausedevice(d, false);
  return MMSYSERR_NOERROR;
}

void closemode() {
  std::lock_guard<std::mutex> dl(gDeviceLock);
  if (gDevice != 0) closedevice(gDevice);
  gDevice = 0;
  gSilent = false;
  std::lock_guard<std::mutex> lock(gLock);
  gMode = Mode::closed;
}

// Closes a device still open when the program ends, before the state its
// callback uses is destroyed (defined after that state, so destroyed first).
struct CloseAtExit {
  ~CloseAtExit() {
    if (gDevice != 0) closedevice(gDevice);
    gDevice = 0;
  }
} gCloseAtExit;

Buffer* find(AudioBuffer id) {
  auto it = gBuffers.find(id);
  return it == gBuffers.end() ? nullptr : &it->second;
}

}  // namespace

bool audiopresent() {
  std::lock_guard<std::mutex> dl(gDeviceLock);
  if (gDevice != 0) return true;
  AudioFormat f;
  const SDL_AudioDeviceID d = opendevice(f, false);
  if (d == 0) return false;
  closedevice(d);
  return true;
}

namespace {

// A model is there when it holds the device, or when the device is free and
// opens; a device the other model holds is there for this one too.
bool modelpresent(Mode mode) {
  if (gRefused[int(mode)].load()) return false;
  {
    std::lock_guard<std::mutex> lock(gLock);
    if (gMode != Mode::closed) return true;
  }
  return audiopresent();
}

}  // namespace

bool bufferspresent() { return modelpresent(Mode::buffers); }
bool waveoutpresent() { return modelpresent(Mode::waveout); }

int32_t audioopen(const AudioFormat& format, bool orsilent) {
  return openmode(format, Mode::buffers, orsilent) == 0 ? 0 : -1;
}

int32_t audioclose() {
  {
    std::lock_guard<std::mutex> lock(gLock);
    if (gMode != Mode::buffers) return -1;
  }
  closemode();
  return 0;
}

bool audioisopen() {
  std::lock_guard<std::mutex> lock(gLock);
  return gMode == Mode::buffers;
}

bool audiolost() {
  // Asked at every idle step: never wait behind an open or a probe (which
  // may take SDL a while); the next step asks again.
  if (gSilent) return true;
  std::unique_lock<std::mutex> dl(gDeviceLock, std::try_to_lock);
  if (!dl.owns_lock() || gDevice == 0 || gDevice == kClockDevice) return false;
  // SDL reports a device it has given up on as stopped (ours is unpaused as
  // it opens, so it is otherwise playing).
  return SDL_GetAudioDeviceStatus(gDevice) == SDL_AUDIO_STOPPED;
}

AudioFormat audioformat() {
  std::lock_guard<std::mutex> lock(gLock);
  return gFormat;
}

AudioBuffer createbuffer(const AudioFormat& format, int32_t frames, uint32_t flags) {
  if (!validformat(format) || frames <= 0 || frames > (1 << 24)) return 0;
  Buffer b;
  b.format = format;
  b.flags = flags;
  b.frames = frames;
  b.frequency = format.rate;
  b.bytes = std::make_shared<std::vector<uint8_t>>(size_t(frames) * format.blockalign(),
                                                   uint8_t(format.bits == 8 ? 0x80 : 0));
  updategains(b);
  std::lock_guard<std::mutex> lock(gLock);
  const AudioBuffer id = gNextBuffer++;
  if (gNextBuffer == 0) gNextBuffer = 1;
  gBuffers.emplace(id, std::move(b));
  return id;
}

AudioBuffer duplicatebuffer(AudioBuffer buffer) {
  std::lock_guard<std::mutex> lock(gLock);
  Buffer* b = find(buffer);
  if (!b) return 0;
  Buffer copy = *b;
  copy.playing = false;
  copy.pos = 0;
  const AudioBuffer id = gNextBuffer++;
  if (gNextBuffer == 0) gNextBuffer = 1;
  gBuffers.emplace(id, std::move(copy));
  return id;
}

int32_t releasebuffer(AudioBuffer buffer) {
  std::lock_guard<std::mutex> lock(gLock);
  return gBuffers.erase(buffer) ? 0 : -1;
}

uint8_t* bufferbytes(AudioBuffer buffer, uint32_t* bytes_out) {
  std::lock_guard<std::mutex> lock(gLock);
  Buffer* b = find(buffer);
  if (!b) return nullptr;
  if (bytes_out) *bytes_out = uint32_t(b->bytes->size());
  return b->bytes->data();
}

int32_t playbuffer(AudioBuffer buffer, bool looping) {
  std::lock_guard<std::mutex> lock(gLock);
  Buffer* b = find(buffer);
  if (!b) return -1;
  // A buffer played once to its end starts again from its beginning.
  if (!looping && int64_t(b->pos >> 32) >= b->frames) b->pos = 0;
  b->playing = true;
  b->looping = looping;
  return 0;
}

int32_t stopbuffer(AudioBuffer buffer) {
  std::lock_guard<std::mutex> lock(gLock);
  Buffer* b = find(buffer);
  if (!b) return -1;
  b->playing = false;
  return 0;
}

int32_t bufferstatus(AudioBuffer buffer) {
  std::lock_guard<std::mutex> lock(gLock);
  Buffer* b = find(buffer);
  return b ? (b->playing ? 1 : 0) : -1;
}

int32_t bufferposition(AudioBuffer buffer, uint32_t* play, uint32_t* write) {
  std::lock_guard<std::mutex> lock(gLock);
  Buffer* b = find(buffer);
  if (!b) return -1;
  const int64_t k = b->frames > 0 ? int64_t(b->pos >> 32) % b->frames : 0;
  const uint32_t p = uint32_t(k * b->format.blockalign());
  if (play) *play = p;
  // The device reads a whole callback's frames ahead of the play position.
  const uint32_t size = uint32_t(b->bytes->size());
  if (write) *write = (p + uint32_t(AUDIO_CALLBACK_FRAMES * b->format.blockalign())) % size;
  return 0;
}

int32_t setbufferplayposition(AudioBuffer buffer, uint32_t play) {
  std::lock_guard<std::mutex> lock(gLock);
  Buffer* b = find(buffer);
  if (!b) return -1;
  const int64_t k = int64_t(play / uint32_t(b->format.blockalign()));
  if (k >= b->frames) return -1;
  b->pos = uint64_t(k) << 32;
  return 0;
}

int32_t setbuffervolume(AudioBuffer buffer, int32_t hundredths) {
  if (hundredths < -10000 || hundredths > 0) return -1;
  std::lock_guard<std::mutex> lock(gLock);
  Buffer* b = find(buffer);
  if (!b) return -1;
  b->volume = hundredths;
  updategains(*b);
  return 0;
}

int32_t setbufferfrequency(AudioBuffer buffer, int32_t hz) {
  if (hz < 100 || hz > 100000) return -1;
  std::lock_guard<std::mutex> lock(gLock);
  Buffer* b = find(buffer);
  if (!b) return -1;
  b->frequency = hz;
  return 0;
}

int32_t setbufferposition(AudioBuffer buffer, float x, float y, float z) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return -1;
  std::lock_guard<std::mutex> lock(gLock);
  Buffer* b = find(buffer);
  if (!b || !(b->flags & AUDIOBUF_3D)) return -1;
  b->x = x;
  b->y = y;
  b->z = z;
  updategains(*b);
  return 0;
}

void setdistancefactor(float metres) {
  if (!(metres > 0) || !std::isfinite(metres)) return;
  std::lock_guard<std::mutex> lock(gLock);
  gDistanceFactor = metres;
  for (auto& [id, b] : gBuffers) updategains(b);
}

bool buffergains(AudioBuffer buffer, float* left, float* right) {
  std::lock_guard<std::mutex> lock(gLock);
  Buffer* b = find(buffer);
  if (!b) return false;
  *left = b->gl;
  *right = b->gr;
  return true;
}

int32_t waveoutopen(const AudioFormat& format, WaveDoneFn callback, uintptr_t instance, bool orsilent) {
  const int32_t r = openmode(format, Mode::waveout, orsilent);
  if (r != MMSYSERR_NOERROR) return r;
  std::lock_guard<std::mutex> lock(gLock);
  gWaveDone = callback;
  gWaveInstance = instance;
  gQueue.clear();
  return r;
}

int32_t waveoutwrite(WaveHeader* header) {
  if (header == nullptr || header->data == nullptr) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(gLock);
  if (gMode != Mode::waveout) return MMSYSERR_INVALHANDLE;
  if (header->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->flags = (header->flags & ~WHDR_DONE) | WHDR_INQUEUE;
  header->offset = 0;
  gQueue.push_back(header);
  return MMSYSERR_NOERROR;
}

int32_t waveoutreset() {
  std::lock_guard<std::mutex> lock(gLock);
  if (gMode != Mode::waveout) return MMSYSERR_INVALHANDLE;
  while (!gQueue.empty()) {
    WaveHeader* h = gQueue.front();
    gQueue.pop_front();
    finishheader(h);
  }
  gWavePosition = 0;
  return MMSYSERR_NOERROR;
}

int32_t waveoutclose() {
  if (waveoutreset() != MMSYSERR_NOERROR) return MMSYSERR_INVALHANDLE;
  closemode();
  std::lock_guard<std::mutex> lock(gLock);
  gWaveDone = nullptr;
  return MMSYSERR_NOERROR;
}

bool waveoutisopen() {
  std::lock_guard<std::mutex> lock(gLock);
  return gMode == Mode::waveout;
}

int64_t waveoutposition() {
  std::lock_guard<std::mutex> lock(gLock);
  return gMode == Mode::waveout ? gWavePosition : -1;
}

void audiohold(bool held) { gHeld = held; }

void audiorefuse(bool buffers, bool waveout) {
  gRefused[int(Mode::buffers)] = buffers;
  gRefused[int(Mode::waveout)] = waveout;
}

uint64_t audioframesout() { return gFramesOut; }

}  // namespace os
