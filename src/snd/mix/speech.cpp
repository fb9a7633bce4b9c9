// Speech codec decoder and its two sample sources.
#include "snd/mix/speech.h"

#include <cstring>
#include <new>

#include "snd/mix/codecs.h"
#include "snd/mix/pcmio.h"

// Entries i and 64 - i are negatives of each other, and both 0 and 32 hold zero. Every magnitude
// is below 1, which keeps the synthesis filter stable, also for values interpolated between two
// entries.
const float sndspeechrc[64] = {
    0.0f,       -0.996776f, -0.990327f, -0.983879f, -0.977431f, -0.970982f, -0.964534f, -0.958085f,
    -0.951637f, -0.930754f, -0.904960f, -0.879167f, -0.853373f, -0.827579f, -0.801786f, -0.775992f,
    -0.750198f, -0.724405f, -0.698611f, -0.670635f, -0.619048f, -0.567460f, -0.515873f, -0.464286f,
    -0.412698f, -0.361111f, -0.309524f, -0.257937f, -0.206349f, -0.154762f, -0.103175f, -0.051587f,
    0.0f,       0.051587f,  0.103175f,  0.154762f,  0.206349f,  0.257937f,  0.309524f,  0.361111f,
    0.412698f,  0.464286f,  0.515873f,  0.567460f,  0.619048f,  0.670635f,  0.698611f,  0.724405f,
    0.750198f,  0.775992f,  0.801786f,  0.827579f,  0.853373f,  0.879167f,  0.904960f,  0.930754f,
    0.951637f,  0.958085f,  0.964534f,  0.970982f,  0.977431f,  0.983879f,  0.990327f,  0.996776f,
};

int32_t sndstreambytes = -1;

namespace {

// The length registered for the next start of a sample.
const void* gLengthData = nullptr;
int32_t gLengthBytes = 0;

// Adds whole bytes above the bits still held, so the count ends between 8 and 15. Only 8 bits are
// therefore certain to be there for the next read.
void refill(SpeechBits& b) {
  while (b.count < 8) {
    const uint32_t byte = b.ptr < b.end ? *b.ptr++ : 0u;  // past the data: zeros
    b.buffer |= byte << b.count;
    b.count += 8;
  }
}

// Drops any bits left from earlier data and starts on a byte boundary. A null pointer or a length
// of 0 or less makes the end equal the start, so every bit reads as 0.
void setreader(SpeechBits& b, const uint8_t* p, int32_t bytes) {
  b.ptr = p;
  b.end = p && bytes > 0 ? p + bytes : p;
  b.buffer = 0;
  b.count = 0;
  refill(b);
}

inline uint32_t bit(SpeechState* s) { return iSNDspeechbits(s, 1); }

// A value of the variable-length code in state *table; answers the value,
// or kRun for a run of zeros (its length in *run).
constexpr int32_t kRun = 0x7FFF;

// Called after the prefix for large values: counts further ones up from 7, then takes the sign.
// The bits 1, 1, 0, 0 give 7 + 2 = 9 with a minus sign, so -9.
int32_t largevalue(SpeechState* s) {
  int32_t m = 7;
  // Bounded by the data: the zeros past its end stop the count.
  while (bit(s)) ++m;
  return bit(s) ? m : -m;
}

// The state follows the size of the last value: magnitudes of 2 and more lead to state 1, while 0,
// +-1 and runs lead back to state 0. In state 0 the larger values start with 11, in state 1 with a
// single 1, so large neighbours cost one bit less.
int32_t vlc(SpeechState* s, int* table, int32_t* run) {
  int32_t ones;  // ones after the prefix that leads into the magnitudes
  if (*table == 0) {
    if (!bit(s)) return bit(s) ? -1 : 0;
    if (!bit(s)) return 1;
    ones = 0;
    while (ones < 6 && bit(s)) ++ones;
    // ones 0..4: magnitudes 2..6; 5: large value; 6: run.
  } else {
    if (!bit(s)) {
      if (!bit(s)) {
        *table = 0;
        return 0;
      }
      *table = 0;
      return bit(s) ? 1 : -1;
    }
    int32_t j = 0;
    while (j < 6 && bit(s)) ++j;
    // j 0..4: magnitudes 2..6; 5 large; 6 run.
    ones = j;
  }
  // Six ones end the prefix without a closing 0, so the 6-bit count follows directly. Runs are 7
  // to 70 zeros long.
  if (ones == 6) {
    *table = 0;
    *run = static_cast<int32_t>(iSNDspeechbits(s, 6)) + 7;
    return kRun;
  }
  *table = 1;
  if (ones == 5) return largevalue(s);
  // The closing 0 of the prefix is already consumed, so only the sign is left. In state 0 the code
  // 1101 has no ones after its 11, which gives m = 2 and, with the last bit set, +2.
  const int32_t m = 2 + ones;
  return bit(s) ? m : -m;
}

}  // namespace

// Takes the low n bits, least significant first, then tops the buffer up for the next call. From a
// first byte of 0x0B, a read of 1 bit gives 1 and a following read of 4 gives 5. Callers here ask
// for at most 8 bits, which is what refill guarantees.
uint32_t iSNDspeechbits(SpeechState* s, int32_t n) {
  SpeechBits& b = s->bits;
  const uint32_t v = n >= 32 ? b.buffer : b.buffer & ((1u << n) - 1u);
  b.buffer = n >= 32 ? 0 : b.buffer >> n;
  b.count -= n;
  refill(b);
  return v;
}

// Goes in steps of at most 8 because no more bits are certain to be buffered at once.
void iSNDspeechskip(SpeechState* s, int32_t n) {
  while (n > 0) {
    const int32_t step = n > 8 ? 8 : n;
    iSNDspeechbits(s, step);
    n -= step;
  }
}

// Reads the 15-bit header and clears the filter and excitation history. The delivery counters
// (total, left, delivered, chunkleft) are untouched, so the sources set those themselves.
void iSNDspeechinit(const uint8_t* bits, int32_t bytes, SpeechState* s) {
  setreader(s->bits, bits, bytes);
  s->mode = static_cast<int32_t>(iSNDspeechbits(s, 1));
  s->threshold = 32 - static_cast<int32_t>(iSNDspeechbits(s, 4));
  const int32_t g = static_cast<int32_t>(iSNDspeechbits(s, 4));
  const int32_t r = static_cast<int32_t>(iSNDspeechbits(s, 6));
  // The gains form a geometric series: g = 3 and r = 10 start it at 32 and multiply by 1.05 at
  // each step.
  const float ratio = static_cast<float>(1.04 + 0.001 * r);
  s->gain[0] = static_cast<float>(g + 1) * 8.0f;
  for (int i = 1; i < 64; ++i) s->gain[i] = s->gain[i - 1] * ratio;
  std::memset(s->k, 0, sizeof s->k);
  std::memset(s->memory, 0, sizeof s->memory);
  std::memset(s->x, 0, sizeof s->x);
}

void iSNDspeechpulses(SpeechState* s, int32_t code, float* d, int32_t stride, int32_t count) {
  // Both codes below rely on this: the three-level code writes only its non-zero values, and a run
  // merely moves the position on.
  for (int32_t i = 0; i < count; ++i) d[i * stride] = 0.0f;
  if (code == 1) {
    for (int32_t i = 0; i < count; ++i)
      if (bit(s)) d[i * stride] = bit(s) ? 2.0f : -2.0f;
    return;
  }
  // Each sub-frame starts in state 0, whatever the last one ended in.
  int table = 0;
  for (int32_t i = 0; i < count;) {
    int32_t run = 0;
    const int32_t v = vlc(s, &table, &run);
    if (v == kRun) {
      i += run;  // the positions are already 0; cut short at the sub-frame's end
      continue;
    }
    d[i * stride] = static_cast<float>(v);
    ++i;
  }
}

// Each gap is filled from the three coded neighbours on either side, at distances 1, 3 and 5.
// Those all have the coded parity, so working in place never reads a value filled in here.
// Neighbours outside the sub-frame count as 0.
void iSNDspeechinterp(float* c, int32_t phase) {
  static const float kTaps[3] = {0.59738597f, -0.11459156f, 0.01803268f};
  auto at = [c](int32_t i) { return i >= 0 && i < SPEECH_SUBFRAME ? c[i] : 0.0f; };
  for (int32_t i = 1 - (phase & 1); i < SPEECH_SUBFRAME; i += 2) {
    float v = 0.0f;
    for (int t = 0; t < 3; ++t) v += kTaps[t] * (at(i - 1 - 2 * t) + at(i + 1 + 2 * t));
    c[i] = v;
  }
}

// Step-up recursion from reflection to direct-form coefficients, one order at a time. prev keeps
// the lower order intact, because each new value needs two old ones from opposite ends. For k =
// 0.5, 0.25 the result is a[0] = 0.5 + 0.25 * 0.5 = 0.625 and a[1] = 0.25.
void iSNDspeechlpc(const float* k, float* a) {
  float prev[SPEECH_ORDER + 1] = {};
  for (int m = 1; m <= SPEECH_ORDER; ++m) {
    for (int i = 1; i < m; ++i) a[i - 1] = prev[i] + k[m - 1] * prev[m - i];
    a[m - 1] = k[m - 1];
    for (int i = 1; i <= m; ++i) prev[i] = a[i - 1];
  }
}

// All-pole filter, run in place: each excitation value in the frame buffer is replaced by its
// output. Blocks are 12 samples long.
void iSNDspeechsynth(SpeechState* s, int32_t first, int32_t blocks, int32_t integer, const float* a) {
  float* e = speechframe(s);
  float* y = s->memory;  // y[0] is the newest output
  for (int32_t n = first; n < first + 12 * blocks && n < SPEECH_FRAME; ++n) {
    float acc = 0.0f;
    for (int j = 0; j < SPEECH_ORDER; ++j) acc += a[j] * y[j];
    const float out = e[n] - acc;
    std::memmove(y + 1, y, (SPEECH_ORDER - 1) * sizeof(float));
    // The filter remembers the plain output, before clipping and bias, so neither feeds back into
    // later samples.
    y[0] = out;
    if (integer) {
      // Held inside the 17-bit window, where the extraction saturates.
      const float c = out > 40000.0f ? 40000.0f : (out < -40000.0f ? -40000.0f : out);
      e[n] = c + SPEECH_BIAS;
    } else {
      e[n] = out;
    }
  }
}

// The low 17 bits are a two's complement number. The outer quarters are valid 16-bit values, the
// middle two are overflow: 40000 is 0x9C40 and becomes 32767, -40000 is 0x163C0 and becomes
// -32768, while -1 is 0x1FFFF and stays -1.
int32_t iSNDspeechint(float biased) {
  uint32_t bits;
  std::memcpy(&bits, &biased, 4);
  const uint32_t v = bits & 0x1FFFFu;
  if (v <= 0x7FFF) return static_cast<int32_t>(v);
  if (v >= 0x18000) return static_cast<int32_t>(v) - 0x20000;
  return v < 0x10000 ? 32767 : -32768;
}

// Decodes one frame in a fixed order: coefficients, the excitation of four sub-frames, saving of
// the history, then synthesis over the same buffer.
void iSNDspeechframe(SpeechState* s, int32_t integer) {
  float target[SPEECH_ORDER], step[SPEECH_ORDER];
  int32_t first = 0;
  for (int i = 0; i < SPEECH_ORDER; ++i) {
    // The 5-bit fields reach only entries 16 to 47, the middle of the table.
    const uint32_t idx = i < 4 ? iSNDspeechbits(s, 6) : 16 + iSNDspeechbits(s, 5);
    if (i == 0) first = static_cast<int32_t>(idx);
    target[i] = sndspeechrc[idx];
    step[i] = (target[i] - s->k[i]) * 0.25f;
  }
  const int32_t code = first < s->threshold ? 0 : 1;
  float* e = speechframe(s);
  for (int sub = 0; sub < 4; ++sub) {
    const int32_t v = static_cast<int32_t>(iSNDspeechbits(s, 8));
    const float p = static_cast<float>(iSNDspeechbits(s, 4)) / 15.0f;
    float gain = s->gain[iSNDspeechbits(s, 6)];
    float c[SPEECH_SUBFRAME] = {};
    if (s->mode == 0) {
      iSNDspeechpulses(s, code, c, 1, SPEECH_SUBFRAME);
    } else {
      const int32_t phase = static_cast<int32_t>(iSNDspeechbits(s, 1));
      const uint32_t nointerp = iSNDspeechbits(s, 1);
      // 54 values at every other position, starting at 0 or 1, so the last index is at most 107.
      iSNDspeechpulses(s, code, c + phase, 2, SPEECH_SUBFRAME / 2);
      if (!nointerp) {
        iSNDspeechinterp(c, phase);
        // Interpolation fills the other half of the positions, so the gain is halved to match.
        gain *= 0.5f;
      }
    }
    for (int32_t i = 0; i < SPEECH_SUBFRAME; ++i) {
      // A lag reaching before the history takes 0 there.
      const int32_t src = SPEECH_HISTORY + SPEECH_SUBFRAME * sub + i - SPEECH_SUBFRAME - v;
      // The lag is 108 + v, so the source always lies before the current sub-frame, in excitation
      // that is already complete. In sub-frame 0 with v = 255, the first index is 324 - 363 = -39
      // and gives 0.
      const float pitch = src >= 0 ? s->x[src] : 0.0f;
      e[SPEECH_SUBFRAME * sub + i] = gain * c[i] + p * pitch;
    }
  }
  // Keeps the last 324 excitation values for the next frame. This has to happen before the
  // synthesis, which overwrites them with output.
  std::memmove(s->x, e + SPEECH_SUBFRAME, SPEECH_HISTORY * sizeof(float));
  static const int32_t kStarts[4] = {0, 12, 24, 36};
  static const int32_t kBlocks[4] = {1, 1, 1, 33};
  for (int st = 0; st < 4; ++st) {
    // The coefficients move to their targets in quarters over the first 36 samples; the last stage
    // covers the other 33 * 12 = 396. It takes the target itself, so no rounding from the steps
    // carries over to the next frame.
    for (int i = 0; i < SPEECH_ORDER; ++i) s->k[i] = st == 3 ? target[i] : s->k[i] + step[i];
    float a[SPEECH_ORDER];
    iSNDspeechlpc(s->k, a);
    iSNDspeechsynth(s, kStarts[st], kBlocks[st], integer, a);
  }
}

namespace {

// An instance's storage: a SndStreamHead first, for the refill hook of the
// streamed source (unused when played once), then the decoder.
struct SpeechInstance {
  SndStreamHead head;
  SpeechState s;
};

SpeechInstance gInstances[SPEECH_INSTANCES];

template <bool INT>
inline void putframe(SpeechState* s, void* out, int32_t o) {
  // left counts down from 432, so the samples come out in order from index 0. It must be above 0
  // here.
  const float v = speechframe(s)[SPEECH_FRAME - s->left];
  if (INT) putdecoded<true>(out, o, iSNDspeechint(v));
  else static_cast<float*>(out)[o] = v;
  --s->left;
}

template <bool INT>
int32_t oncedecode(void* state, int32_t n, void** outp) {
  SpeechState* s = &static_cast<SpeechInstance*>(state)->s;
  if (s->delivered >= s->total) return -1;
  if (n <= 0) return 0;
  void* out = *outp;
  int32_t o = 0;
  for (; o < n && s->delivered < s->total; ++o, ++s->delivered) {
    if (s->left <= 0) {
      iSNDspeechframe(s, INT ? 1 : 0);
      s->left = SPEECH_FRAME;
    }
    putframe<INT>(s, out, o);
  }
  PcmIo<2, 1, INT>::silence(out, o, n - o);
  // The silence counts as delivered, so the position can pass the total: 3000 asked of a
  // 2000-sample sound reports 3000, and the next call returns -1.
  s->delivered += n - o;
  return 0;
}

int32_t onceposition(void* state) { return static_cast<SpeechInstance*>(state)->s.delivered; }

template <bool INT>
int32_t oncestart(void* state, const void* data, int32_t frames, int32_t, int32_t, SrcDecodeFn* decode,
                  SrcPositionFn* position) {
  SpeechState* s = &(new (state) SpeechInstance{})->s;
  // Without a known length nothing is read: the sample plays as silence.
  const int32_t bytes = data && data == gLengthData ? gLengthBytes : 0;
  // A registered length serves one start only, even if that start was for other data.
  gLengthData = nullptr;
  iSNDspeechinit(static_cast<const uint8_t*>(data), bytes, s);
  s->total = frames < 0 ? 0 : frames;
  s->left = 0;
  s->delivered = 0;
  s->integer = INT ? 1 : 0;
  *decode = oncedecode<INT>;
  *position = onceposition;
  return sizeof(SpeechInstance);
}

template <bool INT>
int32_t streamdecode(void* state, int32_t n, void** outp) {
  SpeechInstance& ss = *static_cast<SpeechInstance*>(state);
  SpeechState* s = &ss.s;
  // A null buffer marks a stream that has ended. The call that meets the end still returns 0 with
  // silence; the next one returns -1 here.
  if (!ss.head.buffer) return -1;
  if (n <= 0) return 0;
  void* out = *outp;
  for (int32_t o = 0; o < n;) {
    if (s->chunkleft <= 0) {
      int32_t frames = 0;
      // Reset before every refill, so a hook that sets no byte count yields silence and not a read
      // with the previous chunk's length.
      sndstreambytes = -1;
      const int32_t r = sndstreamfill ? sndstreamfill(&ss, &frames) : -1;
      if (r != 0 || !ss.head.buffer) {
        ss.head.buffer = nullptr;
        PcmIo<2, 1, INT>::silence(out, o, n - o);
        return 0;
      }
      const int32_t bytes = sndstreambytes;
      if (frames <= 0 || bytes < 1) {  // nothing in it: silence now, ask again next time
        s->chunkleft = 0;
        PcmIo<2, 1, INT>::silence(out, o, n - o);
        return 0;
      }
      // The first byte of a chunk tells whether it continues the stream (0) or brings a new
      // header. On a continuation the filters, the history and undelivered samples carry over, and
      // only the bit reader moves to the new bytes.
      if (ss.head.buffer[0] == 0) {
        setreader(s->bits, ss.head.buffer + 1, bytes - 1);
      } else {
        iSNDspeechinit(ss.head.buffer + 1, bytes - 1, s);
        s->left = 0;
      }
      s->chunkleft = frames;
    }
    if (s->left <= 0) {
      iSNDspeechframe(s, INT ? 1 : 0);
      s->left = SPEECH_FRAME;
    }
    int32_t count = n - o;
    // Each pass stops at whichever ends first: the request, the chunk or the frame. A request for
    // 100 with 32 left in the chunk copies 32, then fetches the next chunk for the other 68.
    if (count > s->chunkleft) count = s->chunkleft;
    if (count > s->left) count = s->left;
    for (int32_t i = 0; i < count; ++i) putframe<INT>(s, out, o + i);
    o += count;
    s->chunkleft -= count;
    s->delivered += count;
  }
  return 0;
}

template <bool INT>
int32_t streamstart(void* state, const void* data, int32_t, int32_t, int32_t, SrcDecodeFn* decode,
                    SrcPositionFn* position) {
  auto* ss = new (state) SpeechInstance{};
  // Only a non-null marker, so that the first decode does not take the stream for ended. chunkleft
  // starts at 0, so that decode asks the hook for a chunk first.
  static const uint8_t kLive[1] = {0};
  ss->head.buffer = kLive;
  ss->head.stream = data;
  ss->s.integer = INT ? 1 : 0;
  *decode = streamdecode<INT>;
  *position = nullptr;
  return sizeof(SpeechInstance);
}

}  // namespace

// The choice applies to later starts; a voice already started keeps the decode function it was
// given.
void iSNDspeechinstall(bool integer) {
  sndcodectable[CODEC_SPEECH] = integer ? oncestart<true> : oncestart<false>;
  sndcodectable[CODEC_SPEECH + 1] = nullptr;
  sndcodectable[CODEC_SPEECH + 2] = integer ? streamstart<true> : streamstart<false>;
}

// Only the lowest bit counts, so any number stays within the two instances.
void* iSNDspeechstate(int instance) { return &gInstances[instance & 1]; }

// There is a single slot: a second call before the start replaces the first. Negative lengths
// become 0, which plays as silence.
void iSNDspeechsetlength(const void* data, int32_t bytes) {
  gLengthData = data;
  gLengthBytes = bytes < 0 ? 0 : bytes;
}
