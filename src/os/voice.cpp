/*
 * Records one buffer of mono PCM from SDL's capture device or a WAV file, and codes speech with
 * codec2. A capture runs through waveinopen, waveinaddbuffer, waveinstart, polling, waveinreset
 * and waveinclose. With SDL, capturecallback pushes the bytes from SDL's own thread; with a WAV
 * file nothing runs in the background, and wavadvance copies what the clock makes due whenever a
 * caller asks. Where both locks are needed gOpenLock is taken first, and SDL's device calls are
 * made with gLock free. The codec functions share none of the capture state.
 */
#include "os/voice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "os/audio_internal.h"
#include "os/time.h"

#if FM_HAVE_CODEC2
#include <codec2/codec2.h>
#endif

namespace os {
namespace {

// The capture state; the SDL callback and the caller meet under gLock.
std::mutex gLock;
std::mutex gOpenLock;  // serialises open and close
enum class Source { none, sdl, wav };
Source gSource = Source::none;
SDL_AudioDeviceID gDevice = 0;
AudioFormat gFormat;
uint8_t* gBuffer = nullptr;
uint32_t gLength = 0;
// Bytes of gBuffer filled so far. It stays at or below gLength, which the callback's subtraction
// relies on.
uint32_t gRecorded = 0;
bool gStarted = false;
// The WAV backend: the file's samples in the opened format, handed out as
// the clock passes from the start.
std::vector<uint8_t> gWav;
uint64_t gWavStart = 0;  // os::microseconds, so that the test clock paces it too

bool validcapture(const AudioFormat& f) {
  return f.channels == 1 && (f.bits == 8 || f.bits == 16) && f.rate >= 1000 && f.rate <= 48000;
}

// An empty variable counts as unset, so the SDL device is used.
const char* wavpath() {
  const char* p = std::getenv("FAIRMOOR_CAPTURE_WAV");
  return p && *p ? p : nullptr;
}

// The WAV file converted to the format; false when it cannot be read.
bool loadwav(const char* path, const AudioFormat& f, std::vector<uint8_t>* out) {
  // A file that is not there is told without asking SDL: its error text is
  // kept per thread, and a thread that SDL did not start (the voice record
  // thread) never frees it.
  std::FILE* probe = std::fopen(path, "rb");
  if (!probe) return false;
  std::fclose(probe);
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path, &spec, &data, &length)) return false;
  SDL_AudioCVT cvt{};
  // The result is negative on failure, 0 when the file already has the wanted format and 1 when it
  // must be converted. Only a conversion fills in len_cvt, so the length is chosen by this value
  // further down.
  const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq,
                                      f.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB, 1, f.rate);
  if (built < 0) {
    SDL_FreeWAV(data);
    return false;
  }
  // SDL converts in place, so the buffer must have room for the largest intermediate stage,
  // len_mult times the input.
  std::vector<uint8_t> work(size_t(length) * size_t(cvt.len_mult > 0 ? cvt.len_mult : 1) + 16);
  std::memcpy(work.data(), data, length);
  SDL_FreeWAV(data);
  cvt.buf = work.data();
  cvt.len = int(length);
  if (built > 0 && SDL_ConvertAudio(&cvt) != 0) return false;
  const size_t have = built > 0 ? size_t(cvt.len_cvt) : size_t(length);
  work.resize(std::min(have, work.size()));
  *out = std::move(work);
  return true;
}

void capturecallback(void*, Uint8* stream, int len) {
  std::lock_guard<std::mutex> lock(gLock);
  if (!gStarted || !gBuffer || gRecorded >= gLength || len <= 0) return;
  // Takes only what still fits; the rest of the block is dropped once the buffer is full.
  const uint32_t n = std::min(uint32_t(len), gLength - gRecorded);
  std::memcpy(gBuffer + gRecorded, stream, n);
  gRecorded += n;
}

// The WAV backend's bytes up to now; under gLock.
void wavadvance() {
  if (gSource != Source::wav || !gStarted || !gBuffer) return;
  const uint64_t ms = (microseconds() - gWavStart) / 1000;
  const uint64_t rate = uint64_t(gFormat.rate) * uint64_t(gFormat.blockalign());
  uint64_t due = uint64_t(ms) * rate / 1000;
  // Cuts back to a whole sample. At 11025 samples/s with two-byte blocks, 33 ms gives 22050 * 33 /
  // 1000 = 727 bytes, of which 726 are handed out.
  due -= due % uint64_t(gFormat.blockalign());
  const uint32_t upto = uint32_t(std::min<uint64_t>(due, gLength));
  // 8-bit samples are unsigned, so their silence is the midpoint and not zero.
  const uint8_t silence = gFormat.bits == 8 ? 0x80 : 0;
  for (uint32_t i = gRecorded; i < upto; ++i) gBuffer[i] = i < gWav.size() ? gWav[i] : silence;
  // The count never goes back, even when a second waveinstart has set the clock to zero again.
  gRecorded = std::max(gRecorded, upto);
}

SDL_AudioDeviceID opencapture(const AudioFormat& f) {
  if (!startsdlaudio()) return 0;
  SDL_AudioSpec want{}, have{};
  want.freq = f.rate;
  want.format = f.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = 1;
  // 512 samples are 64 ms at 8000 samples/s, so the recorded count grows in steps of about that
  // size.
  want.samples = 512;
  want.callback = capturecallback;
  // SDL converts from whatever the hardware gives, so the buffer is always
  // in the format asked for.
  const SDL_AudioDeviceID d = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  // Balances startsdlaudio when the open fails; after a successful open closecapture does it.
  if (d == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return d;
}

void closecapture(SDL_AudioDeviceID d) {
  SDL_CloseAudioDevice(d);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

bool playbackpresent() { return audioisopen() || waveoutisopen() || audiopresent(); }

bool capturepresent() {
  AudioFormat f;
  f.rate = 8000;
  f.channels = 1;
  f.bits = 16;
  if (const char* p = wavpath()) {
    std::vector<uint8_t> data;
    return loadwav(p, f, &data);
  }
  std::lock_guard<std::mutex> ol(gOpenLock);
  // A device already open proves itself, and is not opened a second time for the probe.
  if (gSource == Source::sdl) return true;
  const SDL_AudioDeviceID d = opencapture(f);
  if (d == 0) return false;
  closecapture(d);
  return true;
}

int32_t waveinopen(const AudioFormat& format) {
  if (!validcapture(format)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> ol(gOpenLock);
  if (gSource != Source::none) return MMSYSERR_ALLOCATED;
  {
    std::lock_guard<std::mutex> lock(gLock);
    gFormat = format;
    gBuffer = nullptr;
    gLength = gRecorded = 0;
    gStarted = false;
  }
  if (const char* p = wavpath()) {
    std::vector<uint8_t> data;
    // Read and converted outside gLock, so the polling functions do not wait for the file. A
    // failure leaves gSource at none, and nothing needs closing.
    if (!loadwav(p, format, &data)) return MMSYSERR_NODRIVER;
    std::lock_guard<std::mutex> lock(gLock);
    gWav = std::move(data);
    gSource = Source::wav;
    return MMSYSERR_NOERROR;
  }
  const SDL_AudioDeviceID d = opencapture(format);
  if (d == 0) return MMSYSERR_NODRIVER;
  gDevice = d;
  gSource = Source::sdl;
  return MMSYSERR_NOERROR;
}

int32_t waveinaddbuffer(uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> lock(gLock);
  if (gSource == Source::none) return MMSYSERR_INVALHANDLE;
  if (!data || length == 0) return MMSYSERR_INVALPARAM;
  gBuffer = data;
  // A tail smaller than one block could never be filled, and waveinfull would never come true.
  // With two-byte blocks, 1001 bytes become 1000.
  gLength = length - length % uint32_t(gFormat.blockalign());
  gRecorded = 0;
  return MMSYSERR_NOERROR;
}

int32_t waveinstart() {
  std::lock_guard<std::mutex> ol(gOpenLock);
  {
    std::lock_guard<std::mutex> lock(gLock);
    if (gSource == Source::none) return MMSYSERR_INVALHANDLE;
    gStarted = true;
    gWavStart = microseconds();
  }
  // gLock must be free here: SDL takes its device lock for this call and holds the same lock
  // around the callback, which itself waits for gLock. Holding both the other way round could
  // deadlock.
  if (gSource == Source::sdl) SDL_PauseAudioDevice(gDevice, 0);
  return MMSYSERR_NOERROR;
}

namespace {
// Stops the capture where it stands; a reset also gives the buffer back.
int32_t stopcapture(bool releaseBuffer) {
  std::lock_guard<std::mutex> ol(gOpenLock);
  if (gSource == Source::none) return MMSYSERR_INVALHANDLE;
  if (gSource == Source::sdl) SDL_PauseAudioDevice(gDevice, 1);
  std::lock_guard<std::mutex> lock(gLock);
  // Must come before gStarted is cleared, since wavadvance does nothing once the capture is
  // stopped and the last bytes would be lost.
  wavadvance();
  gStarted = false;
  // gLength and gRecorded are kept, so waveinrecorded and waveinfull still answer after a reset.
  if (releaseBuffer) gBuffer = nullptr;
  return MMSYSERR_NOERROR;
}
}  // namespace

int32_t waveinreset() { return stopcapture(true); }

int32_t waveinstop() {
  return stopcapture(false);
}

int32_t waveinclose() {
  std::lock_guard<std::mutex> ol(gOpenLock);
  if (gSource == Source::none) return MMSYSERR_INVALHANDLE;
  // Closing waits for SDL's audio thread, which may be inside the callback waiting for gLock, so
  // the lock is taken only afterwards.
  if (gSource == Source::sdl) closecapture(gDevice);
  gDevice = 0;
  std::lock_guard<std::mutex> lock(gLock);
  gSource = Source::none;
  gStarted = false;
  gBuffer = nullptr;
  gWav.clear();
  return MMSYSERR_NOERROR;
}

uint32_t waveinrecorded() {
  std::lock_guard<std::mutex> lock(gLock);
  wavadvance();
  return gRecorded;
}

bool waveinfull() {
  std::lock_guard<std::mutex> lock(gLock);
  wavadvance();
  // The length test keeps a device with no buffer yet from counting as full.
  return gLength > 0 && gRecorded >= gLength;
}

// ---- The voice codec ---------------------------------------------------------

#if FM_HAVE_CODEC2
namespace {
// One codec state for each direction and thread: codec2 keeps history
// between frames, and the two voice threads code at the same time.
struct Codec {
  CODEC2* c = codec2_create(CODEC2_MODE_3200);
  ~Codec() {
    if (c) codec2_destroy(c);
  }
};
}  // namespace

uint32_t Encode(const void* samples, uint32_t bytes, uint8_t* out) {
  if (!samples || !out) return 0;
  thread_local Codec codec;
  if (!codec.c) return 0;
  bytes = std::min(bytes, VOICE_MAX_AUDIO);
  const auto* in = static_cast<const uint8_t*>(samples);
  short frame[VOICE_FRAME_BYTES / 2];
  unsigned char code[VOICE_CODE_BYTES];
  uint32_t written = 0;
  for (uint32_t at = 0; at < bytes; at += VOICE_FRAME_BYTES) {
    // Counted in samples, so an odd last byte is dropped. For 322 bytes the second frame takes one
    // sample and 159 zeros, and 16 bytes of code come out.
    const uint32_t take = std::min(VOICE_FRAME_BYTES, bytes - at) / 2;
    for (uint32_t i = 0; i < VOICE_FRAME_BYTES / 2; ++i)
      frame[i] = i < take ? short(int16_t(uint16_t(in[at + 2 * i]) | uint16_t(in[at + 2 * i + 1]) << 8)) : 0;
    codec2_encode(codec.c, code, frame);
    std::memcpy(out + written, code, VOICE_CODE_BYTES);
    written += VOICE_CODE_BYTES;
  }
  return written;
}

uint32_t Decode_(const uint8_t* code, uint32_t length, void* out, uint32_t capacity) {
  if (!code || !out) return 0;
  thread_local Codec codec;
  if (!codec.c) return 0;
  auto* o = static_cast<uint8_t*>(out);
  short frame[VOICE_FRAME_BYTES / 2];
  uint32_t written = 0;
  for (uint32_t at = 0; at + VOICE_CODE_BYTES <= length; at += VOICE_CODE_BYTES) {
    // written never exceeds capacity, so this subtraction cannot wrap, as adding a frame to
    // written could. A capacity of 3360 takes ten frames and leaves 160 bytes untouched.
    if (capacity - written < VOICE_FRAME_BYTES) break;
    codec2_decode(codec.c, frame, code + at);
    for (uint32_t i = 0; i < VOICE_FRAME_BYTES / 2; ++i) {
      // Stored low byte first by hand, so the output is little-endian on any host.
      const uint16_t s = uint16_t(frame[i]);
      o[written + 2 * i] = uint8_t(s & 0xFF);
      o[written + 2 * i + 1] = uint8_t(s >> 8);
    }
    written += VOICE_FRAME_BYTES;
  }
  return written;
}
#else
// Without codec2 both directions report zero bytes and leave out untouched.
uint32_t Encode(const void*, uint32_t, uint8_t*) { return 0; }
uint32_t Decode_(const uint8_t*, uint32_t, void*, uint32_t) { return 0; }
#endif

}  // namespace os
