// Sample sources: the codec table and the PCM, block-ADPCM and IMA ADPCM
// sources.
//
// A source hands the mixer the next decoded frames of one voice: 32-bit
// floats in 16-bit units for the floating-point set, the source format
// itself (signed 8-bit or 16-bit) for the MMX set. The table has one start
// function per format, compression and play variant (0 once, 1 looped,
// 2 streamed); the installers fill their entries with the integer or the
// floating-point build.
#pragma once
#include <cstdint>

#include "snd/mix/mixer.h"

constexpr int SND_CODECS = 30;

// Table bases (add the play variant).
constexpr int CODEC_PCM8MONO = 0;
constexpr int CODEC_PCM8STEREO = 3;
constexpr int CODEC_PCM16MONO = 6;
constexpr int CODEC_PCM16STEREO = 9;
constexpr int CODEC_BLOCKMONO = 12;
constexpr int CODEC_BLOCKSTEREO = 15;
constexpr int CODEC_IMAMONO = 18;
constexpr int CODEC_IMASTEREO = 21;
constexpr int CODEC_SPEECH = 27;

extern SrcStartFn sndcodectable[SND_CODECS];

// Stream refill hook, installed by the audio streamer. state is the
// streamed source's state, which begins with a SndStreamHead: the hook
// stores the next buffer in its buffer field and that buffer's frame count
// in *frames and answers 0. Non-zero, or a null buffer, ends the stream.
extern int32_t (*sndstreamfill)(void* state, int32_t* frames);

// First fields of every streamed source's state.
struct SndStreamHead {
  const uint8_t* buffer;  // current buffer; null once the stream has ended
  const void* stream;     // the data pointer the voice was started with
};

// The installers, run in this order by iSNDmixinit. integer selects the
// integer build (for the MMX set).
void iSNDpcm8install(bool integer);
void iSNDpcm16install(bool integer);
void iSNDblockadpcminstall(bool integer);
void iSNDimainstall(bool integer);

// Conversion tables built by the installers.
extern float sndpcm8tofloat[256];         // (signed byte) * 256.0
extern float sndblockdeltafloat[16][16];  // by shift, then 4-bit code
extern int32_t sndblockdeltaint[16][16];  // the same times 256

// IMA ADPCM step table and the difference each code makes at each step.
extern const int16_t sndimasteps[89];
extern int32_t sndimadiffs[89][16];

// Block-ADPCM filters: coefficients of the previous sample and of the one
// before, scaled by 256.
extern const int32_t sndblockfilters[4][2];
