// PCM sample sources (8-bit and 16-bit, mono and stereo; once, looped and
// streamed) and the codec table they share with the ADPCM sources.
#include <bit>
#include <cstring>
#include <new>

#include "snd/mix/codecs.h"
#include "snd/mix/pcmio.h"

// Feeds the mixer blocks of PCM frames from samples held in memory or from refilled stream
// buffers. The install functions put start functions into sndcodectable; a start function builds
// its state in the caller's memory, hands back the decode function and returns the state's size.
// Decode then answers 0 for a full block, padded with silence where data runs out, or -1 once a
// source has ended. In the integer build it may point *out into the source data instead of
// copying, so consumers must not write through it.
static_assert(std::endian::native == std::endian::little, "16-bit samples are read in the machine's order");

SrcStartFn sndcodectable[SND_CODECS];
// Answers 0 after setting the new buffer and its frame count; another answer, or no hook at all,
// ends the stream.
int32_t (*sndstreamfill)(void* state, int32_t* frames);
float sndpcm8tofloat[256];

namespace {

// Streamed sources start on this buffer so that their first decode asks the
// refill hook for data instead of reporting the end.
const uint8_t kDummyBuffer[8] = {};

template <int BYTES, int CH, bool INT>
using Io = PcmIo<BYTES, CH, INT>;

// ---- Once ---------------------------------------------------------------------

struct OnceState {
  const uint8_t* data;
  int32_t frames;
  // Counts frames asked for, so it can pass frames: 100 frames in blocks of 64 leave it at 128.
  int32_t p;
};

template <int BYTES, int CH, bool INT>
int32_t oncedecode(void* st, int32_t n, void** out) {
  OnceState& s = *static_cast<OnceState*>(st);
  using I = Io<BYTES, CH, INT>;
  if (s.p >= s.frames) return -1;
  if (n <= 0) return 0;
  const int32_t old = s.p;
  s.p = old + n;
  // A block that reaches the last frame is copied even when it fits exactly, since the sample
  // cannot supply the silence that may have to follow.
  if (s.p < s.frames) {
    if (INT)
      *out = const_cast<uint8_t*>(s.data + static_cast<size_t>(old) * I::kFrameBytes);
    else
      I::deliver(s.data, old, n, *out, 0);
    return 0;
  }
  const int32_t left = s.frames - old;
  I::deliver(s.data, old, left, *out, 0);
  I::silence(*out, left, n - left);
  return 0;
}

int32_t onceposition(void* st) { return static_cast<OnceState*>(st)->p; }

template <int BYTES, int CH, bool INT>
int32_t oncestart(void* st, const void* data, int32_t frames, int32_t, int32_t, SrcDecodeFn* decode,
                  SrcPositionFn* position) {
  new (st) OnceState{static_cast<const uint8_t*>(data), frames, 0};
  *decode = oncedecode<BYTES, CH, INT>;
  *position = onceposition;
  return sizeof(OnceState);
}

// ---- Looped -------------------------------------------------------------------

struct LoopState {
  const uint8_t* data;
  int32_t frames;
  int32_t loopstart, loopend;  // loopend is the last frame played
  int32_t p;
};

template <int BYTES, int CH, bool INT>
int32_t loopdecode(void* st, int32_t n, void** out) {
  LoopState& s = *static_cast<LoopState*>(st);
  using I = Io<BYTES, CH, INT>;
  if (n <= 0) return 0;
  if (s.loopend < 0) {  // no frames at all: a looped sample never ends
    I::silence(*out, 0, n);
    return 0;
  }
  // Only a block that does not cross the loop end is contiguous in the sample and can be handed
  // out in place.
  if (s.p + n <= s.loopend + 1) {
    if (INT)
      *out = const_cast<uint8_t*>(s.data + static_cast<size_t>(s.p) * I::kFrameBytes);
    else
      I::deliver(s.data, s.p, n, *out, 0);
    s.p += n;
    if (s.p > s.loopend) s.p = s.loopstart;
    return 0;
  }
  int32_t o = 0;
  // p stays within 0..loopend between passes, so take is at least 1 and the loop ends. With loop
  // 2..5, p = 4 and n = 10 the passes take 2, 4 and 4 frames and leave p at 2.
  while (o < n) {
    int32_t take = s.loopend + 1 - s.p;
    if (take > n - o) take = n - o;
    I::deliver(s.data, s.p, take, *out, o);
    s.p += take;
    o += take;
    if (s.p > s.loopend) s.p = s.loopstart;
  }
  return 0;
}

template <int BYTES, int CH, bool INT>
int32_t loopedstart(void* st, const void* data, int32_t frames, int32_t loopstart, int32_t loopend,
                  SrcDecodeFn* decode, SrcPositionFn* position) {
  // Loop points from a patch are kept inside the sample, so that a damaged
  // header cannot make the source read outside its data.
  if (loopend > frames - 1) loopend = frames - 1;
  // Runs after loopend is limited, since it compares with the final value: 100 frames with loop
  // 120..150 become 0..99. An empty sample gets loopend -1, which loopdecode answers with silence.
  if (loopstart < 0 || loopstart > loopend) loopstart = 0;
  new (st) LoopState{static_cast<const uint8_t*>(data), frames, loopstart, loopend, 0};
  *decode = loopdecode<BYTES, CH, INT>;
  *position = nullptr;
  return sizeof(LoopState);
}

// ---- Streamed -----------------------------------------------------------------

struct StreamState {
  // Kept first, so that the state address passed to the refill hook is also the address of the
  // head.
  SndStreamHead head;
  int32_t frames;  // frames in the current buffer
  int32_t p;       // frames of it delivered
};

template <int BYTES, int CH, bool INT>
int32_t streamdecode(void* st, int32_t n, void** out) {
  StreamState& s = *static_cast<StreamState*>(st);
  using I = Io<BYTES, CH, INT>;
  // A null buffer marks a stream that has ended; the block in which the end was met still answered
  // 0, as it may hold real frames.
  if (!s.head.buffer) return -1;
  if (n <= 0) return 0;
  if (s.p + n <= s.frames) {
    if (INT)
      *out = const_cast<uint8_t*>(s.head.buffer + static_cast<size_t>(s.p) * I::kFrameBytes);
    else
      I::deliver(s.head.buffer, s.p, n, *out, 0);
    s.p += n;
    return 0;
  }
  int32_t o = 0;
  while (o < n) {
    // The refill waits until more frames are really wanted, so a block handed out in place from
    // the old buffer is not replaced before the next decode call. With 100-frame buffers and n =
    // 64, the second call takes 36 old frames and 28 new ones.
    if (s.p >= s.frames) {
      const int32_t r = sndstreamfill ? sndstreamfill(&s, &s.frames) : -1;
      s.p = 0;
      if (r != 0 || !s.head.buffer) {
        I::silence(*out, o, n - o);
        s.head.buffer = nullptr;
        s.frames = 0;
        return 0;
      }
      // An empty buffer: silence for now, ask again on the next call.
      if (s.frames <= 0) {
        s.frames = 0;
        I::silence(*out, o, n - o);
        return 0;
      }
    }
    int32_t take = s.frames - s.p;
    if (take > n - o) take = n - o;
    I::deliver(s.head.buffer, s.p, take, *out, o);
    s.p += take;
    o += take;
  }
  return 0;
}

template <int BYTES, int CH, bool INT>
int32_t streamstart(void* st, const void* data, int32_t, int32_t, int32_t, SrcDecodeFn* decode,
                    SrcPositionFn* position) {
  // Zero frames with a non-null buffer make the first decode go straight to the refill hook; data
  // is only stored in the head.
  new (st) StreamState{{kDummyBuffer, data}, 0, 0};
  *decode = streamdecode<BYTES, CH, INT>;
  *position = nullptr;
  return sizeof(StreamState);
}

// Each base codec number needs the next two entries free for its looped and streamed forms.
template <int BYTES, int CH, bool INT>
void installgroup(int base) {
  sndcodectable[base] = oncestart<BYTES, CH, INT>;
  sndcodectable[base + 1] = loopedstart<BYTES, CH, INT>;
  sndcodectable[base + 2] = streamstart<BYTES, CH, INT>;
}

}  // namespace

// Sources already started keep the decode function they were given; a new install affects later
// starts only.
void iSNDpcm8install(bool integer) {
  if (integer) {
    installgroup<1, 1, true>(CODEC_PCM8MONO);
    installgroup<1, 2, true>(CODEC_PCM8STEREO);
  } else {
    // The byte is taken as signed and scaled to 16-bit units: 0x80 becomes -32768 and 0x7F becomes
    // 32512. The table must be filled before a floating-point 8-bit source decodes.
    for (int b = 0; b < 256; ++b) sndpcm8tofloat[b] = static_cast<float>(static_cast<int8_t>(b)) * 256.0f;
    installgroup<1, 1, false>(CODEC_PCM8MONO);
    installgroup<1, 2, false>(CODEC_PCM8STEREO);
  }
}

// No table is needed here, as 16-bit samples are converted to float directly at the scale they
// already have.
void iSNDpcm16install(bool integer) {
  if (integer) {
    installgroup<2, 1, true>(CODEC_PCM16MONO);
    installgroup<2, 2, true>(CODEC_PCM16STEREO);
  } else {
    installgroup<2, 1, false>(CODEC_PCM16MONO);
    installgroup<2, 2, false>(CODEC_PCM16STEREO);
  }
}
