// The reverb: four recirculating delay stages of prime lengths with two
// one-pole low-pass filters, run by the mixer over the mono send signal of
// each block while a voice feeds it (and for a while after, for the tail).
#pragma once
#include <cstdint>

constexpr int REVERB_STAGES = 4;
constexpr int REVERB_MEMORY = 5699;  // floats, enough for 22050 Hz

struct ReverbStage {
  int32_t start;  // first float of the stage's region in the delay memory
  int32_t length;
  int32_t write, read;
  float z;        // feedback value
};

struct ReverbState {
  float memory[REVERB_MEMORY];
  ReverbStage stage[REVERB_STAGES];
  float lowpass[2];  // after stage 1 and after stage 3
  bool ready;        // set up by iSNDfxinitreverb
};

extern ReverbState reverbstate;

// Sets the reverb up for the output rate; 0, or -1 (after the fatal error)
// for a rate above 22050 Hz.
int32_t iSNDfxinitreverb(int32_t rate);
// Processes count mono samples in place.
void iSNDfxreverb(int32_t count, float* samples);
// Stage length for a delay time: the smallest prime not below rate * seconds.
int32_t iSNDfxdelaylength(int32_t rate, float seconds);
