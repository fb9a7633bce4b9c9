// The speech codec (compression types 8 and 9): a linear-prediction decoder
// of 432-sample frames with four pitch-predicted sub-frames each, and its
// place in the mixer as the sample source of codec table entries 27 (once)
// and 29 (streamed). Two global decoder states serve at most two voices.
//
// The bitstream carries no lengths of its own, so every read is bounded by
// the byte count of the sample or chunk: bits past it read as 0, which
// decodes to silence once the filters have rung out.
#pragma once
#include <cstdint>

constexpr int SPEECH_INSTANCES = 2;
constexpr int SPEECH_STATEBYTES = 3412;
constexpr int SPEECH_FRAME = 432;
constexpr int SPEECH_SUBFRAME = 108;
constexpr int SPEECH_HISTORY = 324;
constexpr int SPEECH_ORDER = 12;
// Added to an output value in the integer build, so that the float's low
// mantissa bits hold the value rounded to the nearest integer.
constexpr float SPEECH_BIAS = 12582912.0f;

struct SpeechBits {
  const uint8_t* ptr;  // next byte to add
  const uint8_t* end;  // first byte past the data
  uint32_t buffer;
  int32_t count;       // valid bits in buffer, at least 8 after every read
};

struct SpeechState {
  SpeechBits bits;
  int32_t mode;       // 0 full-rate, 1 half-rate excitation
  int32_t threshold;  // k1 indices below it choose the variable-length code
  float gain[64];
  float k[SPEECH_ORDER];
  float memory[SPEECH_ORDER];  // last outputs, newest first
  // The excitation history (324 values) followed by the frame buffer (432):
  // the pitch predictor reads across the two.
  float x[SPEECH_HISTORY + SPEECH_FRAME];
  // Sample source fields.
  int32_t total;      // once: samples in the sample
  int32_t left;       // samples not yet delivered from the frame buffer
  int32_t delivered;
  int32_t chunkleft;  // streamed: samples left in the current chunk
  int32_t integer;    // the build: 1 gives the biased floats
};

inline float* speechframe(SpeechState* s) { return s->x + SPEECH_HISTORY; }

// Reflection coefficient table.
extern const float sndspeechrc[64];

void iSNDspeechinit(const uint8_t* bits, int32_t bytes, SpeechState* state);
void iSNDspeechframe(SpeechState* state, int32_t integer);
uint32_t iSNDspeechbits(SpeechState* state, int32_t n);
void iSNDspeechskip(SpeechState* state, int32_t n);
// Reads one sub-frame's codes into every stride-th value of destination
// (count values); code 0 is the variable-length code, 1 the three-level one.
void iSNDspeechpulses(SpeechState* state, int32_t code, float* destination, int32_t stride, int32_t count);
// Fills the uncoded positions (those of the other parity than phase) of a
// half-rate sub-frame of 108 values.
void iSNDspeechinterp(float* values, int32_t phase);
void iSNDspeechlpc(const float* k, float* a);
void iSNDspeechsynth(SpeechState* state, int32_t first, int32_t blocks, int32_t integer, const float* a);
// A 16-bit sample from a biased output value.
int32_t iSNDspeechint(float biased);

// Fills codec table entries 27 (once) and 29 (streamed); entry 28 (looped)
// stays empty, so the mixer refuses looped speech.
void iSNDspeechinstall(bool integer);

// The decoder state of an instance (0 or 1).
void* iSNDspeechstate(int instance);

// The byte count of the speech sample at data, for the next voice started
// on it (the mixer's start passes a frame count only). A speech sample
// started without one is played as silence.
void iSNDspeechsetlength(const void* data, int32_t bytes);

// Bytes of the buffer that the stream refill hook handed out last; the hook
// sets it together with the buffer. A speech stream reads no further.
extern int32_t sndstreambytes;
