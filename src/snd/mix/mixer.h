// The software mixer: up to 16 voices mixed block by block into the
// device's format.
//
// Each voice runs a fixed pipeline per block of at most 256 frames: its
// sample source decodes frames, a resampler steps them to the output rate
// and a gain stage adds them, at the voice's levels, into the stereo mix
// buffer (and, with a send level, into the reverb's send buffer). One output
// converter then turns the mix buffer into device samples.
//
// Every stage is called through a function pointer so that one of two
// complete sets can be installed once at set-up: the floating-point set
// (32-bit float accumulators in 16-bit units) and the MMX set (packed signed
// 16-bit accumulators with saturation), chosen by cpummx.
//
// Every entry is called with the sound lock held; the mixer has no lock of
// its own.
#pragma once
#include <cstdint>

constexpr int MIX_VOICES = 16;
constexpr int MIX_BLOCKFRAMES = 256;
constexpr uint32_t MIX_MAXSTEP = 0x80000;  // 8.0 source frames per output frame

// Source and output formats: the device flags, lowest set bit wins.
constexpr uint32_t MIXFMT_8MONO = 0x1;
constexpr uint32_t MIXFMT_8STEREO = 0x2;
constexpr uint32_t MIXFMT_16MONO = 0x4;
constexpr uint32_t MIXFMT_16STEREO = 0x8;

// Index of a format in the function-set rows.
constexpr int MIXF_8MONO = 0;
constexpr int MIXF_8STEREO = 1;
constexpr int MIXF_16MONO = 2;
constexpr int MIXF_16STEREO = 3;

// Compression types.
constexpr int32_t MIXCOMP_NONE = 0;
constexpr int32_t MIXCOMP_IMA = 2;
constexpr int32_t MIXCOMP_BLOCKADPCM = 7;
constexpr int32_t MIXCOMP_SPEECH = 8;
constexpr int32_t MIXCOMP_SPEECH2 = 9;

// Play types.
constexpr int32_t MIXPLAY_MEMORY = 1;  // held in memory, once or looped
constexpr int32_t MIXPLAY_STREAM = 2;  // fed by the stream refill hook

// Result codes (the sound library's SNDERR_* values).
constexpr int32_t MIXERR_MALFORMED = -7;    // compression not made for the format
constexpr int32_t MIXERR_ARG = -8;          // no format or rate, or no such voice
constexpr int32_t MIXERR_INSTANCES = -9;    // both speech codec instances in use
constexpr int32_t MIXERR_NOTINITED = -14;   // play type, codec or stage missing
constexpr int32_t MIXERR_UNSUPPORTED = -15;  // format or compression unknown

// ---- Stage signatures -----------------------------------------------------

struct GainState;
struct ResamplerState;

// Sample source: delivers count frames. On entry *frames holds the scratch
// buffer; the source writes there or points *frames into the sample data.
// Answers 0, or -1 when the sample had ended before this call.
using SrcDecodeFn = int32_t (*)(void* state, int32_t count, void** frames);
// Frames consumed so far.
using SrcPositionFn = int32_t (*)(void* state);
// Sets a source up in state and answers the size of its state in bytes.
using SrcStartFn = int32_t (*)(void* state, const void* data, int32_t frames, int32_t loopstart,
                               int32_t loopend, SrcDecodeFn* decode, SrcPositionFn* position);

using SetGainFn = void (*)(GainState* gain, int32_t left, int32_t right);
using MixFn = void (*)(GainState* gain, int32_t frames, const void* source, void* destination);
using MixStartFn = void (*)(GainState* gain, MixFn* mixslot, SetGainFn* setgainslot);

using SetRateFn = void (*)(ResamplerState* rs, uint32_t step);
using NeededFn = int32_t (*)(ResamplerState* rs, int32_t frames);
// *output holds the resample buffer on entry; a member with nothing to do
// points it at the source instead.
using ResampleFn = void (*)(ResamplerState* rs, int32_t frames, const void* source, void** output);
using ResamplerStartFn = void (*)(ResamplerState* rs, SetRateFn* setrateslot, NeededFn* neededslot,
                                  ResampleFn* resampleslot);

using OutputFn = void (*)(int32_t frames, const void* mix, void* destination);
using ClearFn = void (*)(void* buffer, int32_t words);
using LeaveMmxFn = void (*)();

// ---- Records ---------------------------------------------------------------

// Levels of one path. The floating-point members keep float gains and the
// voice's slots (set-gain picks the mix loop and writes it there); the MMX
// members keep the level words, level * 256.
struct GainState {
  float gl, gr;
  int16_t wl, wr;
  MixFn* mixslot;
  SetGainFn* setgainslot;
};

// One frame of history in the source format of the set: two floats, two
// 16-bit or two 8-bit samples (the second unused for mono).
union MixFrame {
  float f[2];
  int16_t s[2];
  int8_t b[2];
};

struct ResamplerState {
  // Point sampling: fraction, step, held frame and hold flag.
  uint32_t fraction;  // low 16 bits meaningful
  uint32_t step;      // 16.16
  MixFrame held;
  uint8_t hold;
  // Interpolation: integer position, history frames A and B, skip count and
  // the voice's slots that set-rate fills with its mode's members.
  int32_t position;
  MixFrame a, b;
  uint8_t hasa, hasb;
  int8_t skip;
  NeededFn* neededslot;
  ResampleFn* resampleslot;
};

constexpr int MIX_CODECSTATE = 512;

struct MixVoice {
  uint8_t active;
  int8_t left, right;          // current levels, -127..127 (negative inverts)
  uint8_t sendlevel;           // reverb send level, 0 = none
  int8_t targetleft, targetright;
  int8_t stepleft, stepright;  // +1 or -1
  uint8_t sendgain;            // 0 = send stage skipped
  int8_t codecinstance;        // speech codec instance, -1 for none
  alignas(16) uint8_t codecstate[MIX_CODECSTATE];
  void* codecstateptr;         // codecstate or a global speech codec state
  ResamplerState resampler;
  GainState gain;
  SrcDecodeFn decode;
  SrcPositionFn position;      // null for looped and streamed sources
  SetRateFn setrate;
  NeededFn needed;
  ResampleFn resample;
  SetGainFn setgain;
  MixFn mix;
  GainState sendgainstate;
  SetGainFn setsendgain;
  MixFn sendmix;
};

// The installed function set. iSNDmixinit fills it with the floating-point
// set and then lets iSNDmixselectmmx overwrite every slot with the MMX set.
struct MixFunctions {
  MixStartFn mixstart[4];          // by source format
  ResamplerStartFn resamplelow[4];  // priority 25 or less
  ResamplerStartFn resamplehigh[4];
  OutputFn output[4];              // by output format
  ClearFn clear;
  LeaveMmxFn leavemmx;
};

// ---- Mixer state -----------------------------------------------------------

extern MixFunctions mixfunctions;
extern MixVoice mixvoices[MIX_VOICES];
// Frame index to 32-bit word index in the mix and send buffers: 1 in the
// floating-point set (two floats a frame), 0 in the MMX set.
extern int32_t mixshift;
extern int32_t mixblockbytes;     // device bytes per 256 frames
extern int32_t mixidleblocks;     // blocks since a voice last fed the reverb
extern int32_t codecinstances[2];  // 1 while a voice uses that speech codec instance
extern void (*mixdonecallback)(int32_t voice);

// Bytes of the shared buffers.
constexpr int MIX_MIXBYTES = 2048;
constexpr int MIX_DECODEBYTES = 16736;
constexpr int MIX_RESAMPLEBYTES = 2064;

// Whether the MMX set is installed.
bool iSNDmixusesmmx();

// ---- Entry points ----------------------------------------------------------

// Sets the mixer up for the output format and rate of the device flags;
// 0, or MIXERR_ARG when no format or no rate bit is set.
int32_t iSNDmixinit(uint32_t flags, void (*donecallback)(int32_t voice));
// Starts a sample on a voice; rate is the 16.16 source-to-output step,
// priority 0..100 chooses the resampler family, send the reverb send level.
int32_t iSNDmixstart(int32_t voice, uint32_t format, int32_t compression, int32_t playtype,
                     const void* data, int32_t frames, int32_t loopstart, int32_t loopend,
                     int32_t left, int32_t right, uint32_t rate, int32_t priority, int32_t send);
// Fades the voice out, frees it and calls the done callback; -1 when idle.
int32_t iSNDmixstop(int32_t voice);
int32_t iSNDmixsetlevels(int32_t voice, int32_t left, int32_t right);
int32_t iSNDmixsetrate(int32_t voice, uint32_t rate);
// Frames consumed so far, or -1 when the source has no position query.
int32_t iSNDmixposition(int32_t voice);
// Fills destination with frames of device output (a multiple of 16).
void iSNDmixbuf(void* destination, int32_t frames);
// One block of at most 256 frames.
void iSNDmixblock(void* destination, int32_t frames);
// Installs the MMX set when the processor has MMX.
void iSNDmixselectmmx();
