// The speech encoder: 16-bit mono samples into the sound library's
// linear-prediction speech stream (compression 8), and patches that hold it.
//
// Each 432-sample frame gets 12 reflection coefficients from the frame's
// autocorrelation, quantised to the codec's table; each of its four
// sub-frames a pitch lag found in closed loop on the excitation the decoder
// has actually produced, a pitch gain, an excitation gain and 108 codes
// chosen sample by sample so that the synthesised output follows the input
// (the output error is the code's rounding and no more). The encoder keeps
// its state by running the game's decoder over every frame it writes, so
// the two cannot drift apart.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/mkdata/writers/patch_writer.h"

namespace mkdata {

constexpr int PATCH_SPEECH = 8;

// Bits least significant first, as the decoder reads them.
struct SpeechBitWriter {
  std::vector<uint8_t> bytes;
  int64_t bits = 0;
  void put(uint32_t value, int n);
  void bit(int b) {
    if ((bits & 7) == 0) bytes.push_back(0);
    bytes.back() = uint8_t(bytes.back() | (b & 1) << (bits & 7));
    ++bits;
  }
  void append(const SpeechBitWriter& other);
};

// The excitation codes of one sub-frame, at stride 1. Variable-length code:
// values of any size (beyond 6 as large values), runs of 7 or more zeros as
// run codes. Three-level code: 0, -2 and +2 only.
void putvariablecodes(SpeechBitWriter& w, const int32_t* codes, int count);
void putthreelevelcodes(SpeechBitWriter& w, const int32_t* codes, int count);

// What an encoding used, for the tests.
struct SpeechEncodeStats {
  int32_t frames = 0;
  int32_t variableFrames = 0;    // frames with the variable-length code
  int32_t threeLevelFrames = 0;  // frames with the three-level code
  int32_t zeroRuns = 0;
  int32_t largeValues = 0;
  int32_t maxFirstLag = 0;  // the largest lag value in a first sub-frame
  int32_t pitchedSubframes = 0;
};

// The stream: header, then one frame per 432 samples (the last padded with
// silence). The decoder plays samples.size() samples of it.
std::vector<uint8_t> encodespeech(const std::vector<int16_t>& samples, SpeechEncodeStats* stats = nullptr);
// The same as a patch sample.
PatchSample speechsample(const std::vector<int16_t>& samples, int rate);
// Decodes a stream with the game's decoder (floating-point build, rounded).
std::vector<int16_t> decodespeech(const std::vector<uint8_t>& stream, int32_t samples);

}  // namespace mkdata
